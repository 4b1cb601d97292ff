// Files made in a folder that several user accounts share: they take the
// folder's way (a setgid folder gives its group, the kernel sees to that; a
// group-writable folder makes them group-writable, as far as the umask lets
// it), so that every desk of the group can write what one desk made.
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dao/detail/Impl.h"

namespace platform::dao::detail {

namespace {

// Read without changing it: umask() itself sets it, and another thread could
// create a file in between.
mode_t aktuelleUmask() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly)) {
        for (QByteArray z = f.readLine(); !z.isEmpty(); z = f.readLine())
            if (z.startsWith("Umask:")) {
                bool ok = false;
                const uint m = z.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return static_cast<mode_t>(m & 0777);
            }
    }
    static std::mutex m;
    std::lock_guard g(m);
    const mode_t alt = ::umask(022);
    ::umask(alt);
    return alt;
}

}  // namespace

unsigned modusImOrdner(const QString& ordner) {
    struct stat st {};
    mode_t gruppe = 0;
    if (::stat(QFile::encodeName(ordner).constData(), &st) == 0) gruppe = st.st_mode & S_IWGRP;
    return (0644 | gruppe) & ~aktuelleUmask();
}

bool modusAmGriff(int fd, unsigned modus) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
           ::fchmod(fd, static_cast<mode_t>(modus)) == 0;
}

void ordnerFolgen(sqlite3* db, const char* schema, const QString& datei) {
    (void)modusAmGriff(motorgriffVon(db, schema), modusImOrdner(QFileInfo(datei).absolutePath()));
}

bool darfSchreiben(const QString& datei) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(datei).constData(), W_OK, AT_EACCESS) == 0;
}

bool nurLesbaresMedium(const QString& pfad) {
    struct statvfs s {};
    return ::statvfs(QFile::encodeName(pfad).constData(), &s) == 0 && (s.f_flag & ST_RDONLY) != 0;
}

int gewoehnlichOeffnen(const QString& pfad, bool schreiben, bool verknuepfungFolgen) {
    const int fd =
        ::open(QFile::encodeName(pfad).constData(),
               (schreiben ? O_RDWR : O_RDONLY) | (verknuepfungFolgen ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace platform::dao::detail

namespace platform::dao {

bool dateimodusSetzen(const Database& db, unsigned modus) {
    return db.impl_ && db.impl_->db && detail::modusAmGriff(detail::motorgriffVon(db.impl_->db, "main"), modus);
}

}  // namespace platform::dao
