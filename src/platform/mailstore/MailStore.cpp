/*
 * Reads mails from a Maildir on disk and marks them as read. GetDefaultFolder lists cur/ and new/
 * once into a sorted snapshot, and later calls address mails by their 1-based place in it. Because
 * other programs may rename files meanwhile, each mail is known by the part of its name before the
 * flags, and a path that no longer fits is looked up again by that part. Reading goes in two
 * steps, first the bytes under a size limit, then the parsing. Failures leave as numbered errors
 * whose text lesegrund can take apart again.
 */
#include "platform/mailstore/MailStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mailstore/MimeLeser.h"
#include "platform/text/Error.h"

namespace platform::mailstore {

namespace {

// Puts the path behind the text after ": ". lesegrund searches for exactly this join, so a change
// here has to be made there too.
[[noreturn]] void fehler(long nummer, const QString& text, const QString& pfad = {}) {
    throw Error(nummer, pfad.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, QDir::toNativeSeparators(pfad)));
}

// The start of a mail's error 75 that names why it is no mail.
const QString kNichtLesbar = QStringLiteral("Die Mail kann nicht gelesen werden (");

// Maildir names: "<time>.<unique>.<host>:2,<flags>".
QString eindeutigerTeil(const QString& datei) {
    // "1700000000.M1.host:2,FS" has the unique part "1700000000.M1.host" and the flags "FS". A
    // name without ":2,", as is usual in new/, is unique as a whole and has no flags.
    const int info = datei.indexOf(QStringLiteral(":2,"));
    return info >= 0 ? datei.left(info) : datei;
}
QString flags(const QString& datei) {
    const int info = datei.indexOf(QStringLiteral(":2,"));
    return info >= 0 ? datei.mid(info + 3) : QString();
}

}  // namespace

void Attachment::SaveAsFile(const QString& pfad) const {
    // Asked first, so that a missing folder is told apart from a file that cannot be written,
    // which gives 75.
    if (!QFileInfo(pfad).absoluteDir().exists()) fehler(err::PathNotFound, QStringLiteral("Pfad nicht gefunden"), pfad);
    QFile f(pfad);
    // flush belongs to the condition: write may only fill a buffer, and a full disk then shows
    // itself when the buffer is written out. A file written in part stays behind.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Inhalt) != Inhalt.size() || !f.flush()) {
        f.close();
        fehler(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"), pfad);
    }
}

QString lesegrund(const Error& e) {
    const QString& d = e.description();
    if (d.startsWith(kNichtLesbar)) {
        // The reason ends at the first "): " after the fixed start: "Die Mail kann nicht gelesen
        // werden (leere Datei): /m/cur/1" gives "leere Datei". Texts of error 75 in another form
        // get the general reason below.
        const qsizetype ende = d.indexOf(QStringLiteral("): "), kNichtLesbar.size());
        if (ende > 0) return d.mid(kNichtLesbar.size(), ende - kNichtLesbar.size());
    }
    return e.number() == 75 ? QStringLiteral("Datei nicht lesbar") : QString();
}

QString MailStore::standardWurzel() { return QDir::home().filePath(QStringLiteral("Maildir")); }

QString MailStore::standardKontakteOrdner(const QString& wurzel) {
    return QDir::cleanPath(QFileInfo(wurzel).absolutePath() + QStringLiteral("/Kontakte"));
}

bool MailStore::vorhanden(const QString& wurzel) {
    const QFileInfo f(wurzel);
    // The right to execute is needed on a folder to reach the files in it; reading alone would
    // only list names.
    return !wurzel.isEmpty() && f.isDir() && f.isReadable() && f.isExecutable();
}

MailStore::MailStore(const QString& wurzel, QString kontakteOrdner)
    : wurzel_(QDir::cleanPath(wurzel)), kontakte_(std::move(kontakteOrdner)) {
    if (!vorhanden(wurzel)) fehler(err::PathNotFound, QStringLiteral("Der Mailspeicher wurde nicht gefunden"), wurzel);
    // Takes the cleaned root: with a slash at the end, QFileInfo would name the root itself as the
    // parent, and the contacts folder would be sought inside the store.
    if (kontakte_.isEmpty()) kontakte_ = standardKontakteOrdner(wurzel_);
}

void MailStore::setGesendetOrdner(const QString& name) {
    gesendet_ = name.trimmed().isEmpty() ? standardGesendetOrdner() : name.trimmed();
}

MailFolder MailStore::GetDefaultFolder(int nummer) const {
    MailFolder f;
    if (nummer == olFolderInbox) {
        f.name_ = QStringLiteral("INBOX");
        f.ordner_ = wurzel_;
    } else if (nummer == olFolderSentMail) {
        f.name_ = gesendet_;
        // filePath returns an absolute name unchanged, so the sent folder may also lie outside the
        // root.
        f.ordner_ = QDir::cleanPath(QDir(wurzel_).filePath(gesendet_));
        if (!QFileInfo(f.ordner_).isDir())
            fehler(err::PathNotFound, QStringLiteral("Der Ordner der gesendeten Mails wurde nicht gefunden"),
                   f.ordner_);
    } else {
        fehler(err::InvalidProcedureCall, QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument"));
    }
    for (const QString& unter : {QStringLiteral("cur"), QStringLiteral("new")}) {
        const QDir d(f.ordner_ + QLatin1Char('/') + unter);
        // A missing cur/ or new/ counts as empty, but one that cannot be read is an error, since
        // it would otherwise look like a folder without mails.
        if (!d.exists()) continue;
        if (!QFileInfo(d.path()).isReadable())
            fehler(err::PermissionDenied, QStringLiteral("Zugriff verweigert"), d.path());
        // Names with a leading dot are a client's own files, not mails.
        for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
            MailFolder::Eintrag e;
            e.unter = unter;
            e.datei = fi.fileName();
            e.eindeutig = eindeutigerTeil(e.datei);
            bool ok = false;
            e.zeit = e.datei.section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
            // Names that do not start with a number are placed by the file's modification time, so
            // they still find a spot in the order.
            if (!ok) e.zeit = fi.lastModified().toSecsSinceEpoch();
            f.eintraege_.push_back(std::move(e));
        }
    }
    // Ties go by the unique part and not by the full name, so a changed flag does not move a mail
    // when the folder is listed again.
    std::sort(f.eintraege_.begin(), f.eintraege_.end(), [](const auto& a, const auto& b) {
        return a.zeit != b.zeit ? a.zeit < b.zeit : a.eindeutig < b.eindeutig;
    });
    return f;
}

QString MailFolder::pfadVon(const Eintrag& e) const {
    return ordner_ + QLatin1Char('/') + e.unter + QLatin1Char('/') + e.datei;
}

// Turns the 1-based index into a place in the vector and throws 9 outside 1 to Count(). The
// reference points into the vector and holds only as long as the entry is not replaced.
const MailFolder::Eintrag& MailFolder::eintrag(qsizetype index) const {
    if (index < 1 || index > Count()) fehler(9, QStringLiteral("Index außerhalb des gültigen Bereichs"));
    return eintraege_[static_cast<size_t>(index - 1)];
}

// Another mail client may have moved the mail to cur/ or changed its flags
// since the folder was listed: it is found again by its unique part.
QString MailFolder::finde(const Eintrag& e) const {
    const QString pfad = pfadVon(e);
    // The listed path is tried first; the two folders are searched only when it no longer fits.
    if (QFileInfo(pfad).isFile()) return pfad;
    for (const QString& unter : {QStringLiteral("cur"), QStringLiteral("new")}) {
        const QDir d(ordner_ + QLatin1Char('/') + unter);
        for (const QString& n : d.entryList(QDir::Files | QDir::NoDotAndDotDot))
            if (eindeutigerTeil(n) == e.eindeutig) return d.filePath(n);
    }
    return {};
}

QString MailFolder::Datei(qsizetype index) const { return finde(eintrag(index)); }

MailItem MailFolder::Item(qsizetype index) const { return Item(index, Roh(index)); }

namespace {

// A regular file opened for reading, else -1 (also for a FIFO or a folder
// under the name, which are never waited on or read).
int regulaerOeffnen(const QString& pfad, struct stat& st) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once instead of hanging, and
    // O_NOCTTY keeps a terminal from becoming the program's own.
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    // Asked of the open descriptor and not of the path, so the answer holds for the very file that
    // is read next.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Rohmail MailFolder::Roh(qsizetype index) const {
    const Eintrag& e = eintrag(index);
    // Where the folder was listed first; a file moved since is looked for.
    QString pfad = pfadVon(e);
    struct stat st {};
    int fd = regulaerOeffnen(pfad, st);
    if (fd < 0) {
        pfad = finde(e);
        if (pfad.isEmpty()) fehler(err::FileNotFound, QStringLiteral("Datei nicht gefunden"), pfadVon(e));
        fd = regulaerOeffnen(pfad, st);
        if (fd < 0) fehler(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"), pfad);
    }
    // Closes the descriptor on every way out, also when one of the errors below is thrown.
    const struct Schliessen {
        int fd;
        ~Schliessen() { ::close(fd); }
    } schliessen{fd};
    // The size is checked before the bytes are taken, and again on what was
    // read (the file may grow meanwhile).
    const auto zuGross = [&] {
        // The shift by 20 turns bytes into MB, here 256. The closing bracket is the one lesegrund
        // looks for.
        fehler(75, kNichtLesbar + QStringLiteral("größer als %1 MB)").arg(kGroessteMail >> 20), pfad);
    };
    if (st.st_size > kGroessteMail) zuGross();
    Rohmail r;
    r.datei = pfad;
    // Read straight into the buffer, in pieces of at most 1 MB.
    qsizetype n = 0;
    // One byte more than the size leaves room for the read that reports the end: a mail of 5000
    // bytes gets 5001, is filled with 5000, and the next read returns 0 without the buffer
    // growing.
    r.bytes.resize(std::min<qint64>(qint64(st.st_size) + 1, qint64(1) << 20));
    for (;;) {
        // Doubles up to 1 MB and then grows by 1 MB each time. The buffer starts with at least one
        // byte, so n is above 0 here and the next read has room; a read of length 0 would look
        // like the end of the file.
        if (n == r.bytes.size()) r.bytes.resize(n + std::min<qsizetype>(n, qsizetype(1) << 20));
        const ssize_t gelesen = ::read(fd, r.bytes.data() + n, static_cast<size_t>(r.bytes.size() - n));
        if (gelesen < 0 && errno == EINTR) continue;
        // A read that fails part-way is no mail read.
        if (gelesen < 0) fehler(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"), pfad);
        if (gelesen == 0) break;
        n += gelesen;
        if (n > kGroessteMail) zuGross();
    }
    // Cuts off the spare room, since the parser and Size take the length of the buffer as that of
    // the mail.
    r.bytes.truncate(n);
    const QFileInfo fi(pfad);
    r.UnRead = fi.dir().dirName() == QLatin1String("new") || !flags(fi.fileName()).contains(QLatin1Char('S'));
    return r;
}

// The index and the bytes must belong to the same mail, which is not checked: EntryID and the
// fallback time come from the entry, the rest from the bytes.
MailItem MailFolder::Item(qsizetype index, const Rohmail& roh) const {
    const Eintrag& e = eintrag(index);
    MailItem m;
    QString grund;
    if (!detail::mailLesen(roh.bytes, m, grund)) fehler(75, kNichtLesbar + grund + QLatin1Char(')'), roh.datei);
    m.EntryID = name_ + QLatin1Char('/') + e.eindeutig;
    m.Size = roh.bytes.size();
    m.UnRead = roh.UnRead;
    // Without a usable Received header the time from the file name serves, and when that is not
    // above 0, the file's modification time.
    if (!m.ReceivedTime.isValid())
        m.ReceivedTime = e.zeit > 0 ? QDateTime::fromSecsSinceEpoch(e.zeit) : QFileInfo(roh.datei).lastModified();
    return m;
}

void MailFolder::alsGelesenMarkieren(qsizetype index) {
    const Eintrag& alt = eintrag(index);
    const QString pfad = finde(alt);
    if (pfad.isEmpty()) fehler(err::FileNotFound, QStringLiteral("Datei nicht gefunden"), pfadVon(alt));
    const QString datei = QFileInfo(pfad).fileName();
    QString f = flags(datei);
    if (!f.contains(QLatin1Char('S'))) f += QLatin1Char('S');
    std::sort(f.begin(), f.end());  // Maildir wants the flags in ASCII order
    // A copy, so the listed entry stays as it was until the rename has succeeded.
    Eintrag neu = alt;
    neu.unter = QStringLiteral("cur");
    // "new/170.M1.host" becomes "cur/170.M1.host:2,S", and flags "FR" become "FRS".
    neu.datei = alt.eindeutig + QStringLiteral(":2,") + f;
    const QString ziel = pfadVon(neu);
    // A mail that already has this name in cur/ is not touched; only its entry is brought up to
    // date.
    if (ziel != pfad) {
        QDir().mkpath(QFileInfo(ziel).path());
        // An existing target is an error and is not overwritten, as it could be another mail.
        if (QFileInfo::exists(ziel) || !QFile::rename(pfad, ziel))
            fehler(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"), pfad);
    }
    // The entry is replaced in its place, so the indexes of all mails in this listing stay the
    // same.
    eintraege_[static_cast<size_t>(index - 1)] = neu;
}

}  // namespace platform::mailstore
