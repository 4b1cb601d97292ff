/*
 * Keeps the work folder private to its owner and writes documents and copies into it.
 * Tempdatei_schreiben settles the type, checks the name parts, raises the counter, secures the
 * folder and hands the bytes to Tempdatei_anlegen, which Tempkopie_anlegen uses too. File names
 * are built from globDocTyp, globIstBild and globDateiZaehler, so fTempdateiPfad names the file
 * just written only while these stay unchanged. Bildformat_pruefen therefore has to run for the
 * current type before the document is written.
 */
#include "core/Tempdatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"

namespace core {

QString fTempordner() {
    const QString gefunden = platform::shell::findeOhneGross(programmordner(), QStringLiteral("TEMP"));
    if (gefunden.isEmpty()) return imProgrammordner(QStringLiteral("TEMP"));
    // The result is not looked at here; Tempdatei_schreiben secures the folder again and throws
    // when that fails.
    Tempordner_sichern(gefunden);
    return gefunden;
}

bool Tempordner_sichern(const QString& ordner) {
    // cleanPath drops a trailing slash, with which lstat would follow a link instead of describing
    // the link itself.
    const QByteArray pfad = QFile::encodeName(QDir::cleanPath(ordner));
    struct stat st {};
    if (::lstat(pfad.constData(), &st) == 0) {
        // lstat reports a link as a link, so one standing in the folder's place is refused like a
        // plain file.
        if (!S_ISDIR(st.st_mode)) return false;
        if ((st.st_mode & 07777) == 0700) return true;
        return st.st_uid == ::geteuid() && ::chmod(pfad.constData(), 0700) == 0;
    }
    // Missing folders above it are made the same way (TEMP above a window's folder).
    const QString selbst = QFile::decodeName(pfad);
    const QString eltern = QFileInfo(selbst).path();
    // The recursion ends at the first existing parent, or at a path that is its own parent, such
    // as "/".
    if (eltern != selbst && !QFileInfo::exists(eltern) && !Tempordner_sichern(eltern)) return false;
    // mkdir's mode passes the umask; chmod makes it exact.
    if (::mkdir(pfad.constData(), 0700) != 0 && errno != EEXIST) return false;
    return ::chmod(pfad.constData(), 0700) == 0;
}

void Tempdatei_anlegen(const QString& pfad, const QByteArray& inhalt) {
    const QByteArray name = QFile::encodeName(pfad);
    // Never through a link someone left in the folder.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw platform::dateifehler(errno);
    // The mode given to open counts only for a new file; this sets an existing one to 0600 before
    // the first byte is written.
    int fehler = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    const char* p = inhalt.constData();
    qsizetype rest = inhalt.size();
    while (fehler == 0 && rest > 0) {
        // write may take fewer bytes than offered, so p and rest move on by n; an interrupted call
        // (EINTR) is simply repeated.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(rest));
        if (n < 0) {
            if (errno != EINTR) fehler = errno;
            continue;
        }
        p += n;
        rest -= n;
    }
    // close can report a write failure late; an earlier error is kept, as it is the cause.
    if (::close(fd) != 0 && fehler == 0) fehler = errno;
    if (fehler != 0) {
        ::unlink(name.constData());
        throw platform::dateifehler(fehler);
    }
}

void Tempkopie_anlegen(const QString& quelle, const QString& ziel) {
    QFile q(quelle);
    if (!q.exists()) throw platform::Error(platform::err::FileNotFound, QStringLiteral("Datei nicht gefunden"));
    if (!q.open(QIODevice::ReadOnly)) throw platform::dateifehler(EACCES);
    // The source is read completely first, so a read error leaves an existing target untouched.
    const QByteArray inhalt = q.readAll();
    if (q.error() != QFileDevice::NoError) throw platform::dateifehler(EIO);
    Tempdatei_anlegen(ziel, inhalt);
}

int Tempordner_leeren(const QStringList& verschonen) {
    const QString gefunden = platform::shell::findeOhneGross(programmordner(), QStringLiteral("TEMP"));
    if (gefunden.isEmpty()) return 0;
    QDir temp(gefunden);
    // Spared files are recognised by device and inode, so another spelling of the path still
    // matches, and so does a file whose size or time has changed since.
    QList<Dateikennung> bleibt;
    for (const QString& v : verschonen)
        if (const Dateikennung k = fDateikennung(v); k.gueltig()) bleibt << k;
    const QFileInfoList eintraege =
        temp.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int entfernt = 0;
    for (const QFileInfo& e : eintraege) {
        const Dateikennung k = fDateikennung(e.absoluteFilePath());
        if (std::any_of(bleibt.cbegin(), bleibt.cend(),
                        [&](const Dateikennung& b) { return b.geraet == k.geraet && b.knoten == k.knoten; }))
            continue;
        // A link to a folder is removed as a link; removeRecursively would empty the folder it
        // points to.
        if (e.isDir() && !e.isSymLink())
            QDir(e.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(e.absoluteFilePath());
        ++entfernt;
    }
    return entfernt;
}

namespace {

bool buchstabenUndZiffern(const QString& s) {
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))) return false;
    }
    return true;
}

}  // namespace

bool fDokumenttypZulaessig(const QString& typ) {
    // The archive keeps at most ten characters of a type.
    return !typ.isEmpty() && typ.size() <= 10 && buchstabenUndZiffern(typ);
}

QString fTempdateiName(const QString& fenster) {
    const QString typ = globDocTyp.isEmpty() ? QStringLiteral("STP") : globDocTyp;
    // With counter 3 and type "DOC" a non-image is "3Datei.DOC"; an image of type "TIF" for window
    // "A" is "BildA.TIF". Only image names carry the window part.
    if (globIstBild || globDocTyp.isEmpty()) return QStringLiteral("Bild") + fenster + QLatin1Char('.') + typ;
    return QString::number(globDateiZaehler) + QStringLiteral("Datei.") + typ;
}

QString fTempdateiPfad(const QString& fenster) { return fTempordner() + QLatin1Char('/') + fTempdateiName(fenster); }

QString Tempdatei_schreiben(const QByteArray& dokument, const QString& fenster) {
    if (globDocTyp.isEmpty()) {
        globDocTyp = QStringLiteral("STP");
        globIstBild = true;
    }
    if (!fDokumenttypZulaessig(globDocTyp) || fenster.size() > 20 || !buchstabenUndZiffern(fenster))
        throw platform::Error(platform::err::BadFileNameOrNumber, QStringLiteral("Dateiname oder -nummer falsch"));
    // Raised before the name is built, so each non-image document of a run gets a number of its
    // own.
    if (!globIstBild) ++globDateiZaehler;
    const QString ordner = fTempordner();
    if (!Tempordner_sichern(ordner))
        throw platform::Error(platform::err::PathNotFound, QStringLiteral("Pfad nicht gefunden"));
    const QString pfad = ordner + QLatin1Char('/') + fTempdateiName(fenster);
    Tempdatei_anlegen(pfad, dokument);
    return pfad;
}

void Bildformat_pruefen() {
    globIstBild = true;
    // Both the count and the list's real length bound the loop. A type not found is an image, so
    // with an empty list every type is one.
    for (qsizetype i = 0; i < globAnzahlFormate && i < globFormate.size(); ++i)
        if (globFormate[i] == globDocTyp) {
            globIstBild = false;
            break;
        }
}

void Fremdformat_pruefen() {
    globIstFremdformat = false;
    for (qsizetype i = 0; i < globAnzahlFremdformate && i < globFremdformate.size(); ++i)
        if (globFremdformate[i] == globDocTyp) {
            globIstFremdformat = true;
            break;
        }
}

}  // namespace core
