// Preloaded into a child process (LD_PRELOAD): a file system that lacks
// what a test needs. DATEISYSTEM_OHNE_SPERREN=1: every lock call fails with
// ENOLCK, as where locks do not work. DATEISYSTEM_VOLL_AB=N: a write that
// would reach past byte N of a file fails with ENOSPC, as on a full disk.
// DATEISYSTEM_LANGSAM_IN=FOLDER with DATEISYSTEM_LANGSAM_MS=N: each write()
// to a file below FOLDER comes N ms late, as on a slow disk.
// Everything else goes to the C library.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Fcntl = int (*)(int, int, ...);
using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Write = ssize_t (*)(int, const void*, size_t);

bool ohneSperren() {
    static const bool an = [] {
        const char* v = std::getenv("DATEISYSTEM_OHNE_SPERREN");
        return v && *v == '1';
    }();
    return an;
}

long long vollAb() {
    static const long long ab = [] {
        const char* v = std::getenv("DATEISYSTEM_VOLL_AB");
        return v ? std::atoll(v) : -1LL;
    }();
    return ab;
}

// The pause before a write to this handle: 0 unless its file lies below the
// slow folder.
unsigned langsam(int fd) {
    static const char* ordner = std::getenv("DATEISYSTEM_LANGSAM_IN");
    static const long ms = [] {
        const char* v = std::getenv("DATEISYSTEM_LANGSAM_MS");
        return v ? std::atol(v) : 0L;
    }();
    if (!ordner || !*ordner || ms <= 0) return 0;
    char verweis[64], pfad[4096];
    std::snprintf(verweis, sizeof verweis, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(verweis, pfad, sizeof pfad - 1);
    if (n <= 0) return 0;
    pfad[n] = 0;
    const size_t l = std::strlen(ordner);
    return std::strncmp(pfad, ordner, l) == 0 && pfad[l] == '/' ? static_cast<unsigned>(ms) : 0;
}

bool sperrbefehl(int befehl) {
    return befehl == F_SETLK || befehl == F_SETLKW || befehl == F_GETLK || befehl == F_OFD_SETLK ||
           befehl == F_OFD_SETLKW || befehl == F_OFD_GETLK;
}

int weiter(int fd, int befehl, void* arg) {
    if (ohneSperren() && sperrbefehl(befehl)) {
        errno = ENOLCK;
        return -1;
    }
    static const Fcntl neu = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl64"));
    static const Fcntl alt = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
    return (neu ? neu : alt)(fd, befehl, arg);
}

ssize_t schreiben(const char* name, int fd, const void* b, size_t n, off_t wo) {
    if (vollAb() >= 0 && static_cast<long long>(wo) + static_cast<long long>(n) > vollAb()) {
        errno = ENOSPC;
        return -1;
    }
    return reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, name))(fd, b, n, wo);
}

}  // namespace

extern "C" int fcntl(int fd, int befehl, ...) {
    va_list ap;
    va_start(ap, befehl);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return weiter(fd, befehl, arg);
}

extern "C" int fcntl64(int fd, int befehl, ...) {
    va_list ap;
    va_start(ap, befehl);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return weiter(fd, befehl, arg);
}

extern "C" ssize_t pwrite(int fd, const void* b, size_t n, off_t wo) { return schreiben("pwrite", fd, b, n, wo); }
extern "C" ssize_t pwrite64(int fd, const void* b, size_t n, off_t wo) { return schreiben("pwrite64", fd, b, n, wo); }

// The engine may also seek and write.
extern "C" ssize_t write(int fd, const void* b, size_t n) {
    static const Write echt = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (const unsigned ms = langsam(fd)) usleep(ms * 1000);
    struct stat st {};
    if (vollAb() >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t wo = lseek(fd, 0, SEEK_CUR);
        if (wo >= 0 && static_cast<long long>(wo) + static_cast<long long>(n) > vollAb()) {
            errno = ENOSPC;
            return -1;
        }
    }
    return echt(fd, b, n);
}
