// The engine's files go through the default file layer, with one check in
// front of each open: a journal or super-journal beside a database is opened
// only when it is a regular file and no link, and a database file only when
// it is a regular file. Anything another member of a shared folder's group
// may put there under such a name (a FIFO, on which an open would wait for
// good; a link that would make the engine write where it points) is refused
// as a file that cannot be opened, and its name is kept for the message.
//
// Each file it opens lies in a shell of its own in front of the default
// layer's: reads and writes of a database file or its journal tell the
// writers' queue that the calling thread moves on with the turns it holds
// on that database.
#include <QFile>

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // A second name of another file (the database itself, say) is no journal
    // of it: the engine would play it back into the file, or empty it.
    const bool keineDatei = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1;
    griffSchliessen(fd);
    return keineDatei;
}

// The shell; the default layer's file follows it in the same allocation.
struct Huelle {
    sqlite3_file basis;  // first: the engine's view
    sqlite3_file* echt;
    size_t datei;  // the database it belongs to (dateikennung), 0: none
    int fd;        // the default layer's descriptor of it, -1: not known
};
constexpr int kHuelle = static_cast<int>((sizeof(Huelle) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                         alignof(std::max_align_t));

sqlite3_file* echt(sqlite3_file* f) { return reinterpret_cast<Huelle*>(f)->echt; }
size_t dateiVon(sqlite3_file* f) { return reinterpret_cast<Huelle*>(f)->datei; }
const sqlite3_io_methods& m(sqlite3_file* f) { return *echt(f)->pMethods; }

int xClose(sqlite3_file* f) { return m(f).xClose(echt(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    fortschrittMelden(dateiVon(f));
    return m(f).xRead(echt(f), b, n, o);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    fortschrittMelden(dateiVon(f));
    return m(f).xWrite(echt(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) { return m(f).xTruncate(echt(f), s); }
int xSync(sqlite3_file* f, int flags) {
    const int rc = m(f).xSync(echt(f), flags);
    fortschrittMelden(dateiVon(f));  // a flush may take long
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return m(f).xFileSize(echt(f), s); }
int xLock(sqlite3_file* f, int l) { return m(f).xLock(echt(f), l); }
int xUnlock(sqlite3_file* f, int l) { return m(f).xUnlock(echt(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) { return m(f).xCheckReservedLock(echt(f), r); }
int xFileControl(sqlite3_file* f, int op, void* a) { return m(f).xFileControl(echt(f), op, a); }
int xSectorSize(sqlite3_file* f) { return m(f).xSectorSize(echt(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return m(f).xDeviceCharacteristics(echt(f)); }
int xShmMap(sqlite3_file* f, int i, int g, int e, void volatile** p) { return m(f).xShmMap(echt(f), i, g, e, p); }
int xShmLock(sqlite3_file* f, int o, int n, int fl) { return m(f).xShmLock(echt(f), o, n, fl); }
void xShmBarrier(sqlite3_file* f) { m(f).xShmBarrier(echt(f)); }
int xShmUnmap(sqlite3_file* f, int d) { return m(f).xShmUnmap(echt(f), d); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return m(f).xFetch(echt(f), o, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return m(f).xUnfetch(echt(f), o, p); }

// One shell table per table of the default layer (it has one per locking
// way), of the same version.
const sqlite3_io_methods* huellmethoden(const sqlite3_io_methods* innen) {
    static std::mutex mx;
    static std::vector<std::pair<const sqlite3_io_methods*, sqlite3_io_methods*>> tabellen;
    std::lock_guard g(mx);
    for (const auto& [i, h] : tabellen)
        if (i == innen) return h;
    auto* h = new sqlite3_io_methods{};  // lives as long as the process
    h->iVersion = innen->iVersion;
    h->xClose = xClose;
    h->xRead = xRead;
    h->xWrite = xWrite;
    h->xTruncate = xTruncate;
    h->xSync = xSync;
    h->xFileSize = xFileSize;
    h->xLock = xLock;
    h->xUnlock = xUnlock;
    h->xCheckReservedLock = xCheckReservedLock;
    h->xFileControl = xFileControl;
    h->xSectorSize = xSectorSize;
    h->xDeviceCharacteristics = xDeviceCharacteristics;
    if (innen->iVersion >= 2) {
        h->xShmMap = innen->xShmMap ? xShmMap : nullptr;
        h->xShmLock = innen->xShmLock ? xShmLock : nullptr;
        h->xShmBarrier = innen->xShmBarrier ? xShmBarrier : nullptr;
        h->xShmUnmap = innen->xShmUnmap ? xShmUnmap : nullptr;
    }
    if (innen->iVersion >= 3) {
        h->xFetch = innen->xFetch ? xFetch : nullptr;
        h->xUnfetch = innen->xUnfetch ? xUnfetch : nullptr;
    }
    tabellen.emplace_back(innen, h);
    return h;
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    if (name) {
        const bool nebendatei = (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL)) != 0;
        const bool haupt = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        // The database file itself is only looked at by name: a handle of
        // ours on it, closed again, would drop the engine's locks that other
        // connections of this process hold on it.
        struct stat st {};
        const bool abweisen =
            nebendatei ? journalAbweisen(name) : haupt && ::stat(name, &st) == 0 && !S_ISREG(st.st_mode);
        if (abweisen) {
            abgewiesen = QFile::decodeName(name);
            f->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
    }
    auto* h = reinterpret_cast<Huelle*>(f);
    h->echt = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kHuelle);
    h->echt->pMethods = nullptr;
    h->datei = 0;
    letztenMotorgriffVergessen();
    const int rc = unten->xOpen(unten, name, h->echt, flags, out);
    // Its descriptor is the last one the default layer opened here (none
    // when it took one it kept from an earlier close of the same file).
    h->fd = rc == SQLITE_OK ? letzterMotorgriff() : -1;
    f->pMethods = h->echt->pMethods ? huellmethoden(h->echt->pMethods) : nullptr;
    // Named once it is there (a new file has no canonical path before).
    if (rc == SQLITE_OK && name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) != 0) {
        const char* datenbank = (flags & SQLITE_OPEN_MAIN_DB) != 0 ? name : sqlite3_filename_database(name);
        h->datei = dateikennung(canonicalOf(QFile::decodeName(datenbank)));
    }
    return rc;
}

}  // namespace

const char* pruefendesVfs() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        griffeEinrichten();
        unten = sqlite3_vfs_find(nullptr);
        pruefend = *unten;
        pruefend.zName = "belegarium";
        pruefend.szOsFile = kHuelle + unten->szOsFile;
        pruefend.xOpen = xOpen;
        sqlite3_vfs_register(&pruefend, 0);
    });
    return pruefend.zName;
}

int motorgriffVon(sqlite3* db, const char* schema) {
    sqlite3_vfs* vfs = nullptr;
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || vfs != &pruefend) return -1;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods) return -1;
    return reinterpret_cast<Huelle*>(f)->fd;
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
