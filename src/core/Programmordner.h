#pragma once
// The program folder (App.Path): the executable's folder, or BELEGARIUM_HOME
// when set. Every shared file of the installation lives here.
#include <QString>

namespace core {

QString programmordner();
// A file or folder in the program folder ("Archiv.ini", "Verwaltung.mdb").
QString imProgrammordner(const QString& name);
QString archivIni();      // Archiv.ini
QString verwaltungMdb();  // Verwaltung.mdb
QString tempOrdner();     // TEMP, created on first use

}  // namespace core
