// Locks across processes beside a database file, on a side file of its own
// (".NAME-sperre" in the same folder): the engine's own locks lie on the
// database file itself, and a lock of ours there would be dropped by the
// engine's closing of its handles, or would block its byte ranges where
// whole-file locks are emulated by byte ranges (network file systems).
//
// Byte 0 tells who has the file open: every connection holds it shared for
// its life, work on the whole file holds it alone. Byte 1 is the queue of
// writers: a write transaction waits there in the kernel's queue, where a
// released lock goes to one who waits, not back to the one who released it
// (the engine's busy handler only polls, and a busy writer would keep the
// file to itself).
//
// Locks are open-file-description locks: per handle, not per process, so
// two connections of one process exclude each other as two processes do,
// and no closing of another handle drops them.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/dao/detail/Impl.h"

namespace platform::dao::detail {

namespace {

constexpr off_t kOffen = 0;
constexpr off_t kSchreiben = 1;

int sperre(int fd, short art, off_t byte, int befehl) {
    struct flock fl {};
    fl.l_type = art;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    int rc;
    do rc = ::fcntl(fd, befehl, &fl);
    while (rc != 0 && errno == EINTR && befehl == F_OFD_SETLKW);
    return rc;
}

bool belegt(int e) { return e == EAGAIN || e == EACCES; }

int oeffne(const QString& datei, bool schreiben) {
    const QByteArray n = QFile::encodeName(datei);
    int fd = ::open(n.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && !schreiben) fd = ::open(n.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

// One per database file and process: the handle whose byte 0 is locked.
struct Eintrag {
    int fd = -1;
    int gemeinsam = 0;  // connections holding it shared
    int allein = 0;     // exclusive holds and the connections under them
};

std::mutex mutex;
std::condition_variable freigegeben;
QHash<QString, Eintrag> eintraege;  // canonical database path

}  // namespace

QString sperrdateiZu(const QString& canonical) {
    const QFileInfo fi(canonical);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral("-sperre");
}

struct Halt {
    QString datei;
    bool allein = false;
    bool leer = false;  // no lock could be taken (read-only media): nothing to release
    ~Halt() {
        if (leer) return;
        std::lock_guard g(mutex);
        auto it = eintraege.find(datei);
        if (it == eintraege.end()) return;
        (allein ? it->allein : it->gemeinsam)--;
        if (it->allein == 0 && it->gemeinsam == 0) {
            if (it->fd >= 0) ::close(it->fd);
            eintraege.erase(it);
        }
        freigegeben.notify_all();
    }
};

namespace {

std::shared_ptr<Halt> leererHalt(const QString& c) {
    auto h = std::make_shared<Halt>();
    h->datei = c;
    h->leer = true;
    return h;
}

}  // namespace

std::shared_ptr<Halt> gemeinsamHalten(const QString& canonical, int wartenMs) {
    const auto bis = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, wartenMs));
    std::unique_lock g(mutex);
    for (;;) {
        auto it = eintraege.find(canonical);
        if (it != eintraege.end()) {
            if (it->allein == 0) {
                ++it->gemeinsam;
                auto h = std::make_shared<Halt>();
                h->datei = canonical;
                return h;
            }
            // Work on the whole file in this process: wait for its end.
            if (freigegeben.wait_until(g, bis) == std::cv_status::timeout)
                fehler(err::ExclusivelyOpen, canonical);
            continue;
        }
        const int fd = oeffne(sperrdateiZu(canonical), false);
        if (fd < 0) return leererHalt(canonical);  // a folder nobody can write to
        if (sperre(fd, F_RDLCK, kOffen, F_OFD_SETLK) == 0) {
            eintraege.insert(canonical, Eintrag{fd, 1, 0});
            auto h = std::make_shared<Halt>();
            h->datei = canonical;
            return h;
        }
        const int e = errno;
        ::close(fd);
        if (!belegt(e)) return leererHalt(canonical);  // a file system without locks
        // Another program works on the whole file.
        if (std::chrono::steady_clock::now() >= bis) fehler(err::ExclusivelyOpen, canonical);
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g.lock();
    }
}

std::shared_ptr<Halt> alleinHalten(const QString& canonical) {
    std::lock_guard g(mutex);
    if (eintraege.contains(canonical)) fehlerInDiesemProgramm(canonical);
    const int fd = oeffne(sperrdateiZu(canonical), true);
    if (fd < 0) return leererHalt(canonical);
    if (sperre(fd, F_WRLCK, kOffen, F_OFD_SETLK) != 0) {
        const int e = errno;
        ::close(fd);
        if (belegt(e)) fehler(err::FileInUse, canonical);
        return leererHalt(canonical);
    }
    eintraege.insert(canonical, Eintrag{fd, 0, 1});
    auto h = std::make_shared<Halt>();
    h->datei = canonical;
    h->allein = true;
    return h;
}

std::shared_ptr<Halt> mitHalten(const std::shared_ptr<Halt>& unter) {
    if (!unter || unter->leer) return unter;
    std::lock_guard g(mutex);
    ++eintraege[unter->datei].allein;
    auto h = std::make_shared<Halt>();
    h->datei = unter->datei;
    h->allein = true;
    return h;
}

bool gehaltenVonAnderen(const QString& canonical) {
    std::lock_guard g(mutex);
    if (eintraege.contains(canonical)) return false;
    const int fd = oeffne(sperrdateiZu(canonical), true);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kOffen;
    fl.l_len = 1;
    const bool anderer = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return anderer;
}

// --- the queue of writers ---------------------------------------------------------

namespace {

struct Wartender {
    std::mutex m;
    std::condition_variable cv;
    int fd = -1;
    int rc = 0;
    bool fertig = false;
    bool aufgegeben = false;
};

}  // namespace

int schreibrechtHolen(const QString& canonical, int wartenMs) {
    const int fd = oeffne(sperrdateiZu(canonical), true);
    if (fd < 0) return -1;
    if (sperre(fd, F_WRLCK, kSchreiben, F_OFD_SETLK) == 0) return fd;
    if (!belegt(errno)) {
        ::close(fd);
        return -1;
    }
    // Waiting in the kernel has no time limit: a thread waits there, and
    // lets go of what it gets once nobody waits for it any more.
    auto w = std::make_shared<Wartender>();
    w->fd = fd;
    std::thread([w] {
        const int rc = sperre(w->fd, F_WRLCK, kSchreiben, F_OFD_SETLKW);
        std::lock_guard g(w->m);
        if (w->aufgegeben) {
            ::close(w->fd);
            return;
        }
        w->rc = rc;
        w->fertig = true;
        w->cv.notify_one();
    }).detach();
    std::unique_lock g(w->m);
    if (!w->cv.wait_for(g, std::chrono::milliseconds(std::max(0, wartenMs)), [&] { return w->fertig; })) {
        w->aufgegeben = true;
        return -2;
    }
    if (w->rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void schreibrechtAbgeben(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace platform::dao::detail
