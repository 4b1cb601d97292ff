// The engine's files go through the default file layer, with one check in
// front of each open: a journal or super-journal beside a database is opened
// only when it is a regular file and no link, and a database file only when
// it is a regular file. Anything another member of a shared folder's group
// may put there under such a name (a FIFO, on which an open would wait for
// good; a link that would make the engine write where it points) is refused
// as a file that cannot be opened, and its name is kept for the message.
#include <sys/stat.h>

#include <QFile>
#include <mutex>

#include "platform/dao/detail/Impl.h"

namespace platform::dao::detail {

namespace {

sqlite3_vfs* unten = nullptr;
sqlite3_vfs pruefend{};
thread_local QString abgewiesen;

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    if (name) {
        struct stat st {};
        const bool nebendatei = (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL)) != 0;
        const bool haupt = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        const int rc = nebendatei ? ::lstat(name, &st) : haupt ? ::stat(name, &st) : -1;
        if (rc == 0 && !S_ISREG(st.st_mode)) {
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
