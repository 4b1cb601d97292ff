/*
 * Writes a folder to a disc image or an optical drive by running the external program xorriso, and
 * lists the drives it finds. Both writing functions pass their arguments to one runner, which
 * waits for the process, polls the caller's progress function and throws an Error on failure or
 * cancel. Listing drives takes another way: it throws no Error itself and gives an empty list when
 * xorriso is missing or does not finish. An image is first built under a temporary name and
 * renamed only when complete.
 */
#include "platform/shell/CdBrennen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/text/Error.h"

namespace platform::shell {

namespace {

// When set, it replaces the xorriso search in optischeLaufwerke; an empty function brings the
// search back.
std::function<QStringList()> laufwerkssuche;

// Runs xorriso to its end; its last complaint becomes the error's text.
void xorriso(const QStringList& argumente, const Fortgang& fortgang) {
    const QString programm = xorrisoProgramm();
    if (programm.isEmpty()) throw Error(47601, QStringLiteral("Failed to instantiate CDBurn implementation"));
    QProcess p;
    // Merged, so that complaints written to stderr are found in the output read below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, argumente);
    if (!p.waitForStarted(10000)) throw Error(47601, QStringLiteral("Failed to instantiate CDBurn implementation"));
    bool abgebrochen = false;
    // Each wait lasts at most 100 ms, so the progress function is asked about ten times a second.
    // Returning false from it kills the process; without a progress function the run cannot be
    // cancelled.
    while (!p.waitForFinished(100)) {
        // waitForFinished also returns false for a process that has already ended; without this
        // check the loop could go on for ever.
        if (p.state() == QProcess::NotRunning) break;
        if (fortgang && !fortgang()) {
            abgebrochen = true;
            p.kill();
            p.waitForFinished(10000);
            break;
        }
    }
    const QString ausgabe = QString::fromLocal8Bit(p.readAll());
    // Comes before the exit check, since a killed process would otherwise be reported as a failed
    // one.
    if (abgebrochen) throw Error(18, QStringLiteral("Das Schreiben wurde abgebrochen."));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString grund;
        // Each match overwrites the one before, so the last complaint wins; if there is none, the
        // exit code is named instead.
        for (const QString& z : ausgabe.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (z.contains(QLatin1String("FAILURE")) || z.contains(QLatin1String("SORRY")) ||
                z.contains(QLatin1String("FATAL")))
                grund = z.trimmed();
        if (grund.isEmpty()) grund = QStringLiteral("xorriso endete mit %1").arg(p.exitCode());
        throw Error(57, grund);
    }
}

}  // namespace

QString xorrisoProgramm() { return QStandardPaths::findExecutable(QStringLiteral("xorriso")); }

QString brennbereich() {
    const QString basis = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (basis.isEmpty()) return {};
    const QString pfad = basis + QStringLiteral("/Belegarium/Brennbereich");
    // mkpath also succeeds when the folder exists. An empty result means there is no usable
    // folder.
    return QDir().mkpath(pfad) ? pfad : QString();
}

QStringList optischeLaufwerke() {
    if (laufwerkssuche) return laufwerkssuche();
    const QString programm = xorrisoProgramm();
    if (programm.isEmpty()) return {};
    QProcess p;
    p.start(programm, {QStringLiteral("-devices")});
    // False after a minute without an end, but also when the program could not be started; both
    // give an empty list.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    QStringList laufwerke;
    static const QRegularExpression zeile(QStringLiteral("-dev '([^']+)'"));
    // Takes the text between the quotes: -dev '/dev/sr0' gives /dev/sr0.
    for (auto it = zeile.globalMatch(QString::fromLocal8Bit(p.readAllStandardOutput())); it.hasNext();)
        laufwerke << it.next().captured(1);
    return laufwerke;
}

void setzeLaufwerkssuche(std::function<QStringList()> suche) { laufwerkssuche = std::move(suche); }

// Reduces a name to A-Z, 0-9 and underscore, at most 32 characters: "Büro 7" becomes "B_RO_7".
// Only an empty name gets the fixed default; "!!" becomes "__".
QString volumenname(const QString& name) {
    QString v;
    for (QChar c : name.toUpper()) {
        if (v.size() == 32) break;
        v += (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                 ? c
                 : QLatin1Char('_');
    }
    return v.isEmpty() ? QStringLiteral("VELLURA") : v;
}

void abbildSchreiben(const QString& ordner, const QString& datei, const QString& volumen, const Fortgang& fortgang) {
    const QFileInfo ziel(datei);
    // A fresh file beside the target: xorriso would add a session to an
    // existing image instead of replacing it.
    QTemporaryFile teil(ziel.absolutePath() + QStringLiteral("/.") + ziel.fileName() + QStringLiteral(".XXXXXX"));
    if (!teil.open())
        throw Error(70, QStringLiteral("In den Ordner %1 kann nicht geschrieben werden.").arg(ziel.absolutePath()));
    const QString teilname = teil.fileName();
    teil.close();
    // Only the unique name is wanted; the file must be gone so that xorriso starts a new image
    // under it.
    QFile::remove(teilname);
    try {
        xorriso({QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"), QStringLiteral("-o"),
                 teilname, QStringLiteral("-V"), volumen, QStringLiteral("-J"), QStringLiteral("-joliet-long"),
                 QStringLiteral("-R"), ordner},
                fortgang);
    } catch (...) {
        // Covers a cancel as well as a failure: the half-written image goes, the old target stays
        // untouched, and the caller gets the same error.
        QFile::remove(teilname);
        throw;
    }
    // One rename puts the new image in the old one's place: there is always
    // one whole image under the name.
    if (::rename(QFile::encodeName(teilname).constData(), QFile::encodeName(datei).constData()) != 0) {
        // Saved first, because removing the file may change errno before the message is built.
        const int e = errno;
        QFile::remove(teilname);
        throw Error(70, QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                            .arg(datei, QString::fromLocal8Bit(std::strerror(e))));
    }
}

void laufwerkBeschreiben(const QString& ordner, const QString& laufwerk, const QString& volumen,
                         const Fortgang& fortgang) {
    // xorriso works through these commands in order: choose the drive, set the volume name and
    // Joliet, map the folder to the disc's root, then write and eject.
    xorriso({QStringLiteral("-outdev"), laufwerk, QStringLiteral("-volid"), volumen, QStringLiteral("-joliet"),
             QStringLiteral("on"), QStringLiteral("-map"), ordner, QStringLiteral("/"), QStringLiteral("-commit_eject"),
             QStringLiteral("all")},
            fortgang);
}

}  // namespace platform::shell
