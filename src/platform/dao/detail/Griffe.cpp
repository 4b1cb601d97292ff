// Descriptors on files that the engine may have open. The engine's locks
// are POSIX record locks: they belong to the process and the file, and
// closing any descriptor of that file, wherever it was opened, drops every
// one of them (also another connection's in the middle of its commit, and
// another desk may then roll that commit back). So the engine's own opens
// and closes are counted here (its file layer calls them through us), and a
// descriptor this program opened itself is closed only once the engine has
// no descriptor of that file left; until then it waits here, without locks
// of its own, and serves the next look at the same file.
#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dao/detail/Impl.h"

namespace platform::dao::detail {

namespace {

struct Knoten {
    dev_t geraet = 0;
    ino_t nummer = 0;
    bool operator==(const Knoten&) const = default;
};

size_t qHash(const Knoten& k, size_t seed = 0) noexcept {
    return ::qHash(quint64(k.geraet) * 31 + quint64(k.nummer), seed);
}

bool knotenVon(int fd, Knoten& k) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    k = {st.st_dev, st.st_ino};
    return true;
}

using OpenFn = int (*)(const char*, int, int);
using CloseFn = int (*)(int);
OpenFn echtesOpen = nullptr;
CloseFn echtesClose = nullptr;

std::mutex mutex;
QHash<int, Knoten> motorgriffe;           // the engine's descriptors
QHash<Knoten, int> motorzahl;             // how many of them per file
QHash<Knoten, std::vector<int>> geparkt;  // ours, kept until the engine lets go
thread_local int letzter = -1;

int motorOpen(const char* pfad, int flags, int modus) {
    const int fd = echtesOpen(pfad, flags, modus);
    letzter = fd;
    Knoten k;
    if (fd >= 0 && knotenVon(fd, k)) {
        std::lock_guard g(mutex);
        motorgriffe.insert(fd, k);
        ++motorzahl[k];
    }
    return fd;
}

int motorClose(int fd) {
    std::lock_guard g(mutex);
    std::vector<int> frei;
    if (auto it = motorgriffe.find(fd); it != motorgriffe.end()) {
        const Knoten k = *it;
        motorgriffe.erase(it);
        if (auto z = motorzahl.find(k); z != motorzahl.end() && --*z <= 0) {
            motorzahl.erase(z);
            frei = geparkt.take(k);
        }
    }
    const int rc = echtesClose(fd);
    for (int f : frei) ::close(f);
    return rc;
}

}  // namespace

void griffeEinrichten() {
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        if (!unix || unix->iVersion < 3 || !unix->xSetSystemCall) return;
        echtesOpen = reinterpret_cast<OpenFn>(unix->xGetSystemCall(unix, "open"));
        echtesClose = reinterpret_cast<CloseFn>(unix->xGetSystemCall(unix, "close"));
        if (!echtesOpen || !echtesClose) return;
        // Every file layer of the unix kind shares these calls.
        unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(motorOpen));
        unix->xSetSystemCall(unix, "close", reinterpret_cast<sqlite3_syscall_ptr>(motorClose));
    });
}

void griffSchliessen(int fd) {
    if (fd < 0) return;
    Knoten k;
    std::lock_guard g(mutex);
    if (knotenVon(fd, k) && motorzahl.value(k) > 0) {
        // Its own locks (the holds on the file) go now; the engine's stay.
        struct flock fl {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        (void)::fcntl(fd, F_OFD_SETLK, &fl);
        geparkt[k].push_back(fd);
        return;
    }
    ::close(fd);
}

int lesegriff(const QString& pfad, bool verknuepfungFolgen) {
    griffeEinrichten();
    const QByteArray n = QFile::encodeName(pfad);
    struct stat st {};
    if ((verknuepfungFolgen ? ::stat(n.constData(), &st) : ::lstat(n.constData(), &st)) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    {
        std::lock_guard g(mutex);
        if (auto it = geparkt.find(Knoten{st.st_dev, st.st_ino}); it != geparkt.end() && !it->empty()) {
            const int fd = it->back();
            it->pop_back();
            return fd;
        }
    }
    return gewoehnlichOeffnen(pfad, false, verknuepfungFolgen);
}

int letzterMotorgriff() { return letzter; }

void letztenMotorgriffVergessen() { letzter = -1; }

bool vomMotorOffen(dev_t geraet, ino_t nummer) {
    std::lock_guard g(mutex);
    return motorzahl.value(Knoten{geraet, nummer}) > 0;
}

}  // namespace platform::dao::detail

namespace platform::dao {

Lesedatei::Lesedatei(const QString& pfad) : fd_(detail::lesegriff(pfad, true)), fehler_(fd_ < 0 ? errno : 0) {}

Lesedatei::~Lesedatei() { detail::griffSchliessen(fd_); }

qint64 Lesedatei::groesse() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : -1;
}

qint64 Lesedatei::lesen(char* in, qint64 laenge, qint64 ab) const {
    if (fd_ < 0) return -1;
    qint64 gelesen = 0;
    while (gelesen < laenge) {
        const ssize_t n = ::pread(fd_, in + gelesen, size_t(laenge - gelesen), off_t(ab + gelesen));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        gelesen += n;
    }
    return gelesen;
}

QByteArray dateianfang(const QString& pfad, qint64 laenge) {
    const Lesedatei d(pfad);
    QByteArray b(laenge, '\0');
    const qint64 n = d.lesen(b.data(), laenge, 0);
    if (n < 0) return {};
    b.resize(n);
    return b;
}

bool istKlartextdatenbank(const QString& pfad) { return dateianfang(pfad, 16) == QByteArray("SQLite format 3\0", 16); }

bool dateiKopieren(const QString& von, const QString& nach) {
    const Lesedatei q(von);
    if (!q.offen()) return false;
    const QByteArray z = QFile::encodeName(nach);
    const int fd = ::open(z.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<char> puffer(size_t(1) << 18);
    bool ok = true;
    for (qint64 ab = 0; ok;) {
        const qint64 n = q.lesen(puffer.data(), qint64(puffer.size()), ab);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (qint64 weg = 0; ok && weg < n;) {
            const ssize_t w = ::write(fd, puffer.data() + weg, size_t(n - weg));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            weg += w;
        }
        ab += n;
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(z.constData());
    return ok;
}

}  // namespace platform::dao
