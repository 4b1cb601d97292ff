// The engine's files go through the default file layer, with one check in
// front of each open: a journal or super-journal beside a database is opened
// only when it is a regular file and no link, and a database file only when
// it is a regular file. Anything another member of a shared folder's group
// may put there under such a name (a FIFO, on which an open would wait for
// good; a link that would make the engine write where it points) is refused
// as a file that cannot be opened, and its name is kept for the message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <mutex>

#include "platform/dao/detail/Impl.h"

namespace platform::dao::detail {

namespace {

sqlite3_vfs* unten = nullptr;
sqlite3_vfs pruefend{};
thread_local QString abgewiesen;

// A journal is looked at through a handle of its own, opened without
// following a link and without waiting on a FIFO: what is checked is what
// was opened, not what lay under the name a moment before.
bool journalAbweisen(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP;  // missing or not ours to read: the engine's own open decides
    struct stat st {};
    const bool keineDatei = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    ::close(fd);
    return keineDatei;
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    if (name) {
        const bool nebendatei = (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL)) != 0;
        const bool haupt = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        // The database file itself is only looked at by name: a handle of
        // ours on it, closed again, would drop the engine's locks that other
        // connections of this process hold on it.
        struct stat st {};
        const bool abweisen = nebendatei ? journalAbweisen(name)
                                         : haupt && ::stat(name, &st) == 0 && !S_ISREG(st.st_mode);
        if (abweisen) {
            abgewiesen = QFile::decodeName(name);
            f->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
    }
    return unten->xOpen(unten, name, f, flags, out);
}

}  // namespace

const char* pruefendesVfs() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        unten = sqlite3_vfs_find(nullptr);
        pruefend = *unten;
        pruefend.zName = "belegarium";
        pruefend.xOpen = xOpen;
        sqlite3_vfs_register(&pruefend, 0);
    });
    return pruefend.zName;
}

QString abgewiesenerPfad() {
    QString p;
    std::swap(p, abgewiesen);
    return p;
}

void abgewiesenMelden() {
    const QString p = abgewiesenerPfad();
    if (p.isEmpty()) return;
    throw platform::Error(err::CannotOpen,
                          QStringLiteral("Die Datei '%1' kann nicht geöffnet werden: Sie ist keine gewöhnliche Datei "
                                         "(eine Verknüpfung, ein Ordner oder ein anderes Objekt) und wird darum nicht "
                                         "benutzt. Bitte lassen Sie sie entfernen.")
                              .arg(p));
}

}  // namespace platform::dao::detail
