/*
 * Builds the paths of the installation from one base folder, which is worked out anew on each
 * call, so a changed BELEGARIUM_HOME counts from the next call on.
 */
#include "core/Programmordner.h"

#include <QCoreApplication>
#include <QDir>

#include "core/Tempdatei.h"

namespace core {

QString programmordner() {
    const QByteArray home = qgetenv("BELEGARIUM_HOME");
    // A variable that is set but empty counts as not set.
    if (!home.isEmpty()) return QDir::cleanPath(QFile::decodeName(home));
    return QCoreApplication::applicationDirPath();
}

QString imProgrammordner(const QString& name) { return programmordner() + QLatin1Char('/') + name; }

QString archivIni() { return imProgrammordner(QStringLiteral("Archiv.ini")); }
QString verwaltungMdb() { return imProgrammordner(QStringLiteral("Verwaltung.mdb")); }

QString tempOrdner() {
    const QString t = fTempordner();
    Tempordner_sichern(t);
    return t;
}

}  // namespace core
