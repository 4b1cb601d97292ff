#pragma once
// Prepares a program folder for a first start: Installation.ini with fresh
// secrets and Verwaltung.mdb with the default administrator account. A folder
// that already holds Verwaltung.mdb is left exactly as it is.
#include <QString>

namespace core {

enum class Einrichtungsergebnis {
    Eingerichtet,  // files written
    Vorhanden,     // Verwaltung.mdb was there: nothing touched
    Fehler,        // see meldung
};

struct Einrichtung {
    Einrichtungsergebnis ergebnis = Einrichtungsergebnis::Fehler;
    QString meldung;  // never contains a secret
};

// The default administrator's user ID written into a new Installation.ini.
inline const QString kStandardbenutzerVorgabe = QStringLiteral("Admin");

Einrichtung Programmordner_einrichten(const QString& ordner);

}  // namespace core
