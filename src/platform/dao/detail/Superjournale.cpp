// Super-journals left by commits over several files that were killed in
// their middle: removed where no journal names them any more.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dao/detail/Impl.h"
#include "platform/log/Kategorien.h"

namespace platform::dao::detail {

namespace {

QByteArray lesenAb(int fd, qint64 ab, qint64 laenge) {
    QByteArray b(laenge, '\0');
    qint64 gelesen = 0;
    while (gelesen < laenge) {
        const ssize_t n = ::pread(fd, b.data() + gelesen, size_t(laenge - gelesen), off_t(ab + gelesen));
        if (n <= 0) break;
        gelesen += n;
    }
    b.resize(gelesen);
    return b;
}

// Once per path and process: what the clean-up leaves alone and why.
void einmalMelden(const QString& pfad, const char* warum) {
    static std::mutex m;
    static QSet<QString> gemeldet;
    std::lock_guard g(m);
    if (gemeldet.contains(pfad)) return;
    gemeldet.insert(pfad);
    qCWarning(lcDatenbank).noquote() << "Superjournal bleibt liegen:" << pfad << warum;
}

// Whether a rollback journal ends with the name of this super-journal (as
// the engine writes it into each journal of a commit over several files:
// the name, its length and checksum, the journal's magic).
bool nenntSuperjournal(int fd, const QString& superjournal) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const qint64 n = st.st_size;
    if (n < 16) return false;
    const QByteArray ende = lesenAb(fd, n - 16, 16);
    static const QByteArray magie("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    if (ende.size() != 16 || ende.right(8) != magie) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(ende.constData());
    const qint64 laenge = (qint64(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    if (laenge <= 0 || laenge > n - 16) return false;
    // By name: the engine may know the folder under another path (a link).
    return QFileInfo(QFile::decodeName(lesenAb(fd, n - 16 - laenge, laenge))).fileName() ==
           QFileInfo(superjournal).fileName();
}

// A commit over several files writes a super-journal beside the main file;
// a process killed in the middle of it can leave one that no journal names
// any more, which nothing would ever remove. With the write lock held no
// commit of this main file is under way: one that no journal names is a
// leftover. One that a journal still names stays for the engine's rollback.
// Only regular files are read, and only journals in the archive's folder.
}  // namespace

void superjournaleAufraeumen(DatabaseImpl& d) {
    if (d.superjournaleGeprueft) return;
    d.superjournaleGeprueft = true;
    const QFileInfo haupt(d.canonical);
    const QDir ordner(haupt.absolutePath());
    const QString echterOrdner = QFileInfo(haupt.absolutePath()).canonicalFilePath();
    const QStringList reste =
        ordner.entryList({haupt.fileName() + QStringLiteral("-mj*")},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& rest : reste) {
        const QString pfad = ordner.filePath(rest);
        const int fd = gewoehnlichOeffnen(pfad);
        if (fd < 0) {
            einmalMelden(pfad, "(keine gewöhnliche Datei)");
            continue;
        }
        struct stat st {};
        const qint64 groesse = ::fstat(fd, &st) == 0 ? st.st_size : 0;
        // A super-journal names a few journals; anything larger is not one.
        const QByteArray inhalt = groesse <= 65536 ? lesenAb(fd, 0, groesse) : QByteArray();
        griffSchliessen(fd);
        if (groesse > 65536) {
            einmalMelden(pfad, "(zu groß für ein Superjournal)");
            continue;
        }
        bool gebraucht = false, fremd = false;
        for (const QByteArray& j : inhalt.split('\0')) {
            if (j.isEmpty()) continue;
            const QString journal = QFile::decodeName(j);
            if (QFileInfo(QFileInfo(journal).absolutePath()).canonicalFilePath() != echterOrdner) {
                fremd = true;
                continue;
            }
            const int jfd = gewoehnlichOeffnen(journal);
            if (jfd < 0) {
                if (QFileInfo(journal).isSymLink() || QFileInfo::exists(journal)) fremd = true;
                continue;
            }
            if (nenntSuperjournal(jfd, pfad)) gebraucht = true;
            griffSchliessen(jfd);
        }
        if (fremd)
            einmalMelden(pfad, "(nennt etwas außerhalb des Archivordners oder keine gewöhnliche Datei)");
        else if (!gebraucht)
            QFile::remove(pfad);
    }
}

}  // namespace platform::dao::detail
