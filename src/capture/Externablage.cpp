#include "capture/Externablage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include "core/Tempdatei.h"
#include "platform/text/Error.h"

namespace capture {

using platform::Error;

namespace {

void seiteSchreiben(const QString& pfad, const QByteArray& bytes) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw platform::dateifehler(EACCES);
    if (f.write(bytes) != bytes.size() || !f.flush()) throw platform::dateifehler(ENOSPC);
    f.close();
}

}  // namespace

long Extern_speichern(archives::Archivverbindung& v, const archives::Archivort& ort, const QString& kennwort,
                      const archives::Datensatz& d, const QString& datei, const QList<QByteArray>& stapelseiten,
                      const archives::Speicherzusatz& zusatz) {
    // The root is never created: a store not mounted must not fill its mount point.
    if (!QFileInfo(ort.ablageLaufwerk).isAbsolute() || !QFileInfo(ort.ablageLaufwerk).isDir())
        throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    if (stapelseiten.isEmpty()) return archives::Dateien_speichern(v, ort, kennwort, d, QStringList{datei}, zusatz);
    // The pages leave the container through a folder of this save's own in
    // TEMP, which goes with it however the save ends.
    const QString temp = core::fTempordner();
    if (!QDir().mkpath(temp)) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    QTemporaryDir ordner(temp + QStringLiteral("/ablage-XXXXXX"));
    if (!ordner.isValid()) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    QStringList dateien;
    for (int n = 0; n < stapelseiten.size(); ++n) {
        const QString pfad = ordner.filePath(QStringLiteral("dummy%1.pic").arg(n + 1));
        seiteSchreiben(pfad, stapelseiten[n]);
        dateien << pfad;
    }
    archives::Datensatz stapel = d;
    stapel.docTyp = QStringLiteral("STP");
    return archives::Dateien_speichern(v, ort, kennwort, stapel, dateien, zusatz);
}

}  // namespace capture
