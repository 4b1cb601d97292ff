#pragma once
// Files the program writes in Windows-1252 (the hit list's text export, the
// archive export's record files) cannot hold every character a value may
// have; such a character becomes "?" in the file. The user is asked before
// anything is written.
#include <QString>
#include <QStringList>

namespace platform::ui {

// What a run over the values to be written found: how many values hold a
// character outside Windows-1252, and in which fields.
struct Ansibefund {
    int werte = 0;
    QStringList felder;
    void pruefen(const QString& feld, const QString& wert);
};

// True when nothing would be lost, or when the user answers "Ja" to the
// question that names the number of values and their fields ("Nein" is the
// default).
bool ansiVerlustBestaetigt(const Ansibefund& befund);

}  // namespace platform::ui
