#pragma once
// Archiv.ini and the marker files are Windows-1252: a path with a character
// outside that set would come back with "?" in its place and name another
// file. Such a path is refused before it is written, and the old value stays.
#include <QString>

namespace core {

// True when the path can be written into a Windows-1252 file unchanged.
bool fPfadSpeicherbar(const QString& pfad);
// "Der Pfad >…< enthält Zeichen, die nicht gespeichert werden können: …"
QString Pfadzeichen_Meldung(const QString& pfad);
// Shows the message and returns false for a path that cannot be stored.
bool Pfad_speicherbar(const QString& pfad);
// Throws platform::Error 52 with the message for a path that cannot be stored.
void Pfad_speicherbar_pruefen(const QString& pfad);

}  // namespace core
