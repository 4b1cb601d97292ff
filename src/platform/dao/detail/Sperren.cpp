// Locks across processes beside a database file, on a side file of its own
// (".NAME-sperre" in the same folder): the engine's own locks lie on the
// database file itself, and a lock of ours there would be dropped by the
// engine's closing of its handles, or would block its byte ranges where
// whole-file locks are emulated by byte ranges (network file systems).
//
// Byte 0 tells who has the file open: every connection holds it shared for
// its life, work on the whole file holds it alone.
//
// The writers' queue: a write draws a number (under a short lock on byte 2,
// from the counter at kZaehler; numbers begin at 1) and locks the place of
// that number (one byte per place, the number written beside it) while it
// waits and writes. It is served when no place with a smaller number is
// locked: writers go in the order they drew, whatever order the kernel wakes
// them in. One that gives up, ends or is killed lets go of its place, and
// those behind no longer wait for it. The one being served raises the
// progress count at kFortschritt as the engine reads and writes for it;
// those waiting give up only when it stands still for the queue's bound. The
// wait polls in the caller's thread, so nothing is left waiting in the kernel
// when it gives up. A side file that lost its contents (truncated, shortened)
// costs no waiting: numbers that cannot have been drawn are not waited for,
// and every writer puts its own number back.
//
// Locks are open-file-description locks: per handle, not per process, so
// two connections of one process exclude each other as two processes do,
// and no closing of another handle drops them.
//
// The side file is opened only when it is a regular file and not a link
// (another member of a shared folder's group could put anything there), and
// is made only by whoever may write the database, with its group and mode.
//
// Any member of the group may also delete or replace the side file: its
// holders would keep their locks on a file nobody else sees. So each hold
// lies on the database file too (one byte far beyond any page, where the
// engine never reads or locks), and work on the whole file needs both; a
// holder whose side file is no longer the file at its path takes its hold
// again on the one there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/dao/Warteschlange.h"
#include "platform/dao/detail/Impl.h"

Q_LOGGING_CATEGORY(lcSperren, "belegarium.dao.sperren")

namespace platform::dao::detail {

namespace {

using Uhr = std::chrono::steady_clock;

constexpr off_t kOffen = 0;
constexpr off_t kNummer = 2;
constexpr off_t kZaehler = 8;
constexpr off_t kFortschritt = 16;
constexpr qint64 kGroessteNummer = qint64(1) << 62;
constexpr int kPlaetze = 1024;
constexpr off_t kPlatzSperren = 64;
constexpr off_t kPlatzNummern = kPlatzSperren + kPlaetze;
// On the database file: the byte of the holds, past the engine's lock bytes
// and beyond any archive's size.
constexpr off_t kDatenbankhalt = off_t(1) << 40;

std::atomic<int> warteschlangeMs{30000};

int sperre(int fd, short art, off_t start, off_t laenge = 1) {
    struct flock fl {};
    fl.l_type = art;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = laenge;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool belegt(int e) { return e == EAGAIN || e == EACCES; }

// A bounded wait for a lock that others hold only for a moment.
int sperreBis(int fd, short art, off_t start, Uhr::time_point bis) {
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        const int e = sperre(fd, art, start);
        if (!belegt(e)) return e;
        if (Uhr::now() >= bis) return EAGAIN;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
}

bool keineDatei(int e) { return e == ELOOP || e == EISDIR || e == ENXIO || e == ENODEV || e == ENOTDIR; }

// What the side file's mode and group should be: the database's, so that
// whoever may write the database may take its locks; for a database about
// to be made, what a file made in its folder gets.
struct Sollrechte {
    mode_t modus;
    gid_t gruppe;
    bool gruppeSetzen;
};

Sollrechte sollrechte(const QString& canonical) {
    struct stat st {};
    if (::stat(QFile::encodeName(canonical).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return {static_cast<mode_t>(st.st_mode & 0666), st.st_gid, true};
    return {modusImOrdner(QFileInfo(canonical).absolutePath()), 0, false};
}

// The side file, opened only when it is a regular file (no link followed,
// no FIFO waited on). `schreiben`: only for writing, else read-only when
// writing is not allowed.
Seitendatei seitendateiOeffnen(const QString& canonical, bool schreiben) {
    Seitendatei s;
    s.pfad = sperrdateiZu(canonical);
    const QByteArray n = QFile::encodeName(s.pfad);
    constexpr int kArt = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const Sollrechte soll = sollrechte(canonical);
    // Made only by a desk that may write the database (or, for one about
    // to be made, its folder): a desk that may only read would make it its
    // own, and the writers could no longer take its locks.
    const bool anlegen = QFileInfo::exists(canonical) ? darfSchreiben(canonical)
                                                      : darfSchreiben(QFileInfo(canonical).absolutePath());
    bool neu = false;
    int fd = -1;
    if (anlegen) {
        fd = ::open(n.constData(), O_RDWR | O_CREAT | O_EXCL | kArt, 0600);
        if (fd >= 0) neu = true;
        else if (errno == EEXIST) fd = ::open(n.constData(), O_RDWR | kArt);
    } else {
        fd = ::open(n.constData(), (schreiben ? O_RDWR : O_RDONLY) | kArt);
        if (fd < 0 && errno == ENOENT) errno = EACCES;  // not ours to make
    }
    if (fd < 0) {
        s.fehler = errno;
        if (keineDatei(s.fehler)) {
            s.grund = Seitendatei::KeineDatei;
            return s;
        }
        if (s.fehler != EACCES && s.fehler != EPERM && s.fehler != EROFS) {
            s.grund = Seitendatei::Fehler;
            return s;
        }
        s.grund = Seitendatei::KeinRecht;
        if (schreiben) return s;
        fd = ::open(n.constData(), O_RDONLY | kArt);
        if (fd < 0) {
            if (keineDatei(errno)) s.grund = Seitendatei::KeineDatei;
            return s;
        }
    } else {
        s.schreibbar = anlegen || schreiben;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        s.schreibbar = false;
        s.grund = Seitendatei::KeineDatei;
        return s;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Made now, or made by this user with other rights than the database's
    // (an older program, or one that made it where it could only read):
    // given the database's mode and group.
    if (neu || st.st_uid == ::geteuid()) {
        if (soll.gruppeSetzen && st.st_gid != soll.gruppe) (void)::fchown(fd, static_cast<uid_t>(-1), soll.gruppe);
        if ((st.st_mode & 0777) != soll.modus) ::fchmod(fd, soll.modus);
    }
    s.fd = fd;
    s.grund = Seitendatei::Offen;
    return s;
}

// Once per side file and process: what keeps it from being used.
void einmalMelden(const Seitendatei& s) {
    static std::mutex m;
    static QSet<QString> gemeldet;
    std::lock_guard g(m);
    if (gemeldet.contains(s.pfad)) return;
    gemeldet.insert(s.pfad);
    qCWarning(lcSperren).noquote() << "Sperrdatei nicht benutzbar:" << s.pfad << QString::fromLocal8Bit(std::strerror(s.fehler));
}

// One per database file and process: the handle whose byte 0 is locked,
// and the handle on the database file that holds its byte of the holds.
// Both stay open while the entry lives: closing a handle on the database
// file would drop the engine's own locks of this process on it.
struct Eintrag {
    int fd = -1;
    int datenbank = -1;
    bool datenbankGesperrt = false;
    int gemeinsam = 0;  // connections holding it shared
    int allein = 0;     // exclusive holds and the connections under them
    std::weak_ptr<DatabaseImpl> motor;  // of the exclusive hold
};

std::mutex mutex;
std::condition_variable freigegeben;
QHash<QString, Eintrag> eintraege;  // canonical database path

// Whether the open handle is the file at the path (not one that was deleted
// or replaced since it was opened).
bool dieselbeDatei(int fd, const QString& pfad) {
    struct stat offen {}, dort {};
    return ::fstat(fd, &offen) == 0 && ::lstat(QFile::encodeName(pfad).constData(), &dort) == 0 &&
           offen.st_dev == dort.st_dev && offen.st_ino == dort.st_ino;
}

// A handle on the database file for its byte of the holds; -1 when there
// is none to be had (no file yet, no right, no regular file).
int datenbankOeffnen(const QString& canonical, bool schreiben) {
    const int fd = ::open(QFile::encodeName(canonical).constData(),
                          (schreiben ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The hold on the database file itself, taken on a handle of its own
// while this process has no entry for it (so nothing of it has the file
// open, and the handle may be closed again): shared (F_RDLCK) or alone; -1
// when it is not to be had (no file yet, no right, a file system without
// locks), -2 when another handle holds it.
int datenbankHalten(const QString& canonical, short art) {
    const int fd = datenbankOeffnen(canonical, art == F_WRLCK);
    if (fd < 0) return -1;
    const int e = sperre(fd, art, kDatenbankhalt);
    if (e == 0) return fd;
    ::close(fd);
    return belegt(e) ? -2 : -1;
}

// Whether another handle holds the database file (read without taking it).
bool datenbankGehalten(const QString& canonical) {
    const int fd = datenbankOeffnen(canonical, false);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kDatenbankhalt;
    fl.l_len = 1;
    const bool gehalten = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return gehalten;
}

// A holder takes its hold again where its side file is no longer the one at
// the path, and takes the hold on the database file once it can. A handle
// on the database file opened here stays with the entry even while its
// lock is not to be had: connections of this process have the file open.
void auffrischen(const QString& canonical, Eintrag& e) {
    if (e.allein > 0) return;
    if (!e.datenbankGesperrt) {
        if (e.datenbank < 0) e.datenbank = datenbankOeffnen(canonical, false);
        if (e.datenbank >= 0) e.datenbankGesperrt = sperre(e.datenbank, F_RDLCK, kDatenbankhalt) == 0;
    }
    if (e.fd >= 0 && dieselbeDatei(e.fd, sperrdateiZu(canonical))) return;
    const Seitendatei s = seitendateiOeffnen(canonical, false);
    if (s.fd < 0) return;
    // Locked alone there: work on the whole file is starting, and is
    // refused at the hold on the database file; tried again next time.
    if (sperre(s.fd, F_RDLCK, kOffen) != 0) {
        ::close(s.fd);
        return;
    }
    if (e.fd >= 0) ::close(e.fd);
    e.fd = s.fd;
}

}  // namespace

QString sperrdateiZu(const QString& canonical) {
    const QFileInfo fi(canonical);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral("-sperre");
}

void sperrdateiFehler(const Seitendatei& s, const QString& canonical) {
    QString grund;
    switch (s.grund) {
    case Seitendatei::KeinRecht:
        grund = QStringLiteral("Ihnen fehlt die Schreibberechtigung für diese Datei. Sie muss für jeden beschreibbar "
                               "sein, der die Datenbank '%1' beschreiben darf.")
                    .arg(canonical);
        break;
    case Seitendatei::KeineDatei:
        grund = QStringLiteral("Sie ist keine gewöhnliche Datei (ein Ordner, eine Verknüpfung oder ein anderes "
                               "Objekt) und wird darum nicht benutzt. Bitte lassen Sie sie entfernen.");
        break;
    case Seitendatei::KeineSperren:
        grund = QStringLiteral("Das Dateisystem des Ordners unterstützt keine Dateisperren (%1); ohne sie kann "
                               "niemand sicherstellen, dass kein anderes Programm die Datenbank gerade benutzt.")
                    .arg(QString::fromLocal8Bit(std::strerror(s.fehler)));
        break;
    default:
        grund = QString::fromLocal8Bit(std::strerror(s.fehler)) + QLatin1Char('.');
        break;
    }
    throw platform::Error(err::CannotLock,
                          QStringLiteral("Die Sperrdatei '%1' kann nicht benutzt werden. %2 Arbeiten an der ganzen "
                                         "Datenbank (Komprimieren, Änderungen des Aufbaus, Kopien) sind so nicht "
                                         "möglich.")
                              .arg(s.pfad, grund));
}

void ohneSperrenFehler(const QString& datei, int fehler) {
    throw platform::Error(err::CannotLock,
                          QStringLiteral("Die Datenbank '%1' kann nicht benutzt werden: Das Dateisystem ihres Ordners "
                                         "unterstützt keine Dateisperren (%2). Ohne sie können Programme die Datenbank "
                                         "nicht sicher gemeinsam benutzen.")
                              .arg(datei, QString::fromLocal8Bit(std::strerror(fehler))));
}

struct Halt {
    QString datei;
    bool allein = false;
    bool leer = false;          // no lock could be taken: nothing to release
    int sperrfehler = 0;        // leer: why the lock itself failed (0: the side file could not be used)
    // Work on the whole file: the connection that holds the engine's own
    // exclusive lock on it, from before the work reads it until it ends.
    std::shared_ptr<DatabaseImpl> motor;
    ~Halt() {
        motor.reset();  // before the locks below go
        if (leer) return;
        std::lock_guard g(mutex);
        auto it = eintraege.find(datei);
        if (it == eintraege.end()) return;
        (allein ? it->allein : it->gemeinsam)--;
        if (it->allein == 0 && it->gemeinsam == 0) {
            if (it->fd >= 0) ::close(it->fd);
            if (it->datenbank >= 0) ::close(it->datenbank);
            eintraege.erase(it);
        }
        freigegeben.notify_all();
    }
};

void motorSetzen(Halt& h, std::shared_ptr<DatabaseImpl> motor) {
    std::lock_guard g(mutex);
    if (auto it = eintraege.find(h.datei); it != eintraege.end()) it->motor = motor;
    h.motor = std::move(motor);
}

std::shared_ptr<DatabaseImpl> motorZu(const QString& canonical) {
    std::lock_guard g(mutex);
    auto it = eintraege.find(canonical);
    return it == eintraege.end() ? nullptr : it->motor.lock();
}
bool ohneSperre(const Halt& h) { return h.leer; }

namespace {

std::shared_ptr<Halt> leererHalt(const QString& c, int sperrfehler = 0) {
    auto h = std::make_shared<Halt>();
    h->datei = c;
    h->leer = true;
    h->sperrfehler = sperrfehler;
    return h;
}

}  // namespace

int sperrfehlerVon(const std::shared_ptr<Halt>& h) { return h && h->leer ? h->sperrfehler : 0; }

std::shared_ptr<Halt> gemeinsamHalten(const QString& canonical, int wartenMs) {
    const auto bis = Uhr::now() + std::chrono::milliseconds(std::max(0, wartenMs));
    std::unique_lock g(mutex);
    for (;;) {
        auto it = eintraege.find(canonical);
        if (it != eintraege.end()) {
            if (it->allein == 0) {
                auffrischen(canonical, *it);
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
        const Seitendatei s = seitendateiOeffnen(canonical, false);
        // Not usable (read-only media, a folder nobody may write to, or
        // something that is no file): held without a lock. Work on the whole
        // file refuses such a side file, so nothing runs beside this one.
        // Still held on the database file itself, where it can be read.
        if (s.fd < 0) {
            if (s.grund != Seitendatei::KeinRecht) einmalMelden(s);
            const int d = datenbankHalten(canonical, F_RDLCK);
            if (d == -1) return leererHalt(canonical);
            if (d >= 0) {
                eintraege.insert(canonical, Eintrag{-1, d, true, 1, 0});
                auto h = std::make_shared<Halt>();
                h->datei = canonical;
                return h;
            }
            if (Uhr::now() >= bis) fehler(err::ExclusivelyOpen, canonical);
            g.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            g.lock();
            continue;
        }
        const int e = sperre(s.fd, F_RDLCK, kOffen);
        // Held alone on the database file by work whose side file is
        // another (this one replaced it): waited for as below.
        const int d = e == 0 ? datenbankHalten(canonical, F_RDLCK) : -1;
        if (e == 0 && d != -2) {
            eintraege.insert(canonical, Eintrag{s.fd, d, d >= 0, 1, 0});
            auto h = std::make_shared<Halt>();
            h->datei = canonical;
            return h;
        }
        ::close(s.fd);
        if (e != 0 && !belegt(e)) return leererHalt(canonical, e);  // a file system without locks
        // Another program works on the whole file.
        if (Uhr::now() >= bis) fehler(err::ExclusivelyOpen, canonical);
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g.lock();
    }
}

std::shared_ptr<Halt> alleinHalten(const QString& canonical) {
    std::lock_guard g(mutex);
    if (eintraege.contains(canonical)) fehlerInDiesemProgramm(canonical);
    // Where this user may only read, nothing can be changed anyway (the work
    // itself refuses the file); a lock is not to be had there.
    if (!darfSchreiben(canonical) || nurLesbaresMedium(canonical)) return leererHalt(canonical);
    Seitendatei s;
    // The file locked must be the one at the path: one deleted or replaced
    // between its opening and its lock would hold nobody off.
    for (int versuch = 0;; ++versuch) {
        s = seitendateiOeffnen(canonical, true);
        if (s.fd < 0) sperrdateiFehler(s, canonical);
        const int e = sperre(s.fd, F_WRLCK, kOffen);
        if (e != 0) {
            ::close(s.fd);
            if (belegt(e)) fehler(err::FileInUse, canonical);
            s.fd = -1;
            s.grund = Seitendatei::KeineSperren;
            s.fehler = e;
            sperrdateiFehler(s, canonical);
        }
        if (dieselbeDatei(s.fd, s.pfad)) break;
        ::close(s.fd);
        if (versuch == 3) fehler(err::FileInUse, canonical);
    }
    // A desk that holds a side file that was deleted or replaced since it
    // took it, or that could not read it, still holds the database file.
    const int d = datenbankHalten(canonical, F_WRLCK);
    if (d == -2) {
        ::close(s.fd);
        throw platform::Error(
            err::FileInUse,
            QStringLiteral("'%1' konnte nicht verwendet werden; Datei wird bereits verwendet. Sie ist an einem "
                           "anderen Arbeitsplatz oder in einem anderen Programm geöffnet, das die Sperrdatei '%2' "
                           "nicht sieht: Sie wurde gelöscht oder ersetzt, während die Datenbank dort geöffnet war, "
                           "oder ist dort nicht lesbar. Arbeiten an der ganzen Datenbank sind erst möglich, wenn die "
                           "Datenbank dort geschlossen ist.")
                .arg(canonical, s.pfad));
    }
    eintraege.insert(canonical, Eintrag{s.fd, d < 0 ? -1 : d, d >= 0, 0, 1});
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
    const Seitendatei s = seitendateiOeffnen(canonical, false);
    if (s.fd < 0) return datenbankGehalten(canonical);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kOffen;
    fl.l_len = 1;
    const bool anderer = ::fcntl(s.fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(s.fd);
    return anderer || datenbankGehalten(canonical);
}

QByteArray kopfLesen(const QString& canonical, int laenge) {
    std::lock_guard g(mutex);
    auto it = eintraege.find(canonical);
    if (it == eintraege.end() || it->datenbank < 0) return {};
    QByteArray b(laenge, '\0');
    const ssize_t n = ::pread(it->datenbank, b.data(), size_t(laenge), 0);
    if (n < 0) return {};
    b.resize(n);
    return b;
}

void haltErneuern(const QString& canonical) {
    std::lock_guard g(mutex);
    if (auto it = eintraege.find(canonical); it != eintraege.end()) auffrischen(canonical, *it);
}

// --- the queue of writers ---------------------------------------------------------

namespace {

// An 8-byte number at `wo`; false when the file holds no whole one there (a
// truncated or shortened side file).
bool zahlLesen(int fd, off_t wo, qint64& zahl) {
    unsigned char b[8] = {};
    if (::pread(fd, b, sizeof b, wo) != 8) return false;
    zahl = qFromLittleEndian<qint64>(b);
    return true;
}

bool zahlSchreiben(int fd, off_t wo, qint64 zahl) {
    unsigned char b[8];
    qToLittleEndian<qint64>(zahl, b);
    return ::pwrite(fd, b, sizeof b, wo) == 8;
}

// The next number to draw; 0 where the file holds none (or nonsense).
qint64 zaehlerVon(int fd) {
    qint64 z = 0;
    if (!zahlLesen(fd, kZaehler, z) || z < 0 || z > kGroessteNummer) return 0;
    return z;
}

qint64 fortschrittVon(int fd) {
    qint64 z = 0;
    return zahlLesen(fd, kFortschritt, z) ? z : 0;
}

std::function<void()> anstellpruefpunkt;

// Places of this process, per handle: a wait behind one of them can only end
// when this process goes on; those being served raise the progress count.
struct Eigener {
    QString datei;
    qint64 nummer = 0;
    int platz = -1;
    bool dran = false;
};
std::mutex eigeneMutex;
QHash<int, Eigener> eigene;  // handle -> place
std::atomic<int> bedient{0};  // of them being served

bool eigeneNummer(const QString& datei, qint64 nummer) {
    std::lock_guard g(eigeneMutex);
    for (const Eigener& e : std::as_const(eigene))
        if (e.nummer == nummer && e.datei == datei) return true;
    return false;
}

// Puts back what a damaged side file lost of this place: its number, and a
// counter that no longer lies above it (else new numbers would be drawn
// again from the start, and those behind them would wait for nothing).
void pflegen(int fd, int platz, qint64 nummer) {
    qint64 n = 0;
    if (!zahlLesen(fd, kPlatzNummern + 8 * off_t(platz), n) || n != nummer)
        (void)zahlSchreiben(fd, kPlatzNummern + 8 * off_t(platz), nummer);
    if (zaehlerVon(fd) > nummer) return;
    // Only with the drawing lock, and never waiting for it: who draws now
    // raises the counter itself.
    if (sperre(fd, F_WRLCK, kNummer) != 0) return;
    if (zaehlerVon(fd) <= nummer) (void)zahlSchreiben(fd, kZaehler, nummer + 1);
    sperre(fd, F_UNLCK, kNummer);
}

// The locked places in [von, bis) of other handles (each lock test names
// one; the ranges beside it are tested again).
void gesperrtePlaetze(int fd, off_t von, off_t bis, std::vector<int>& plaetze) {
    if (von >= bis) return;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = von;
    fl.l_len = bis - von;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return;
    const off_t a = std::max(von, fl.l_start);
    const off_t e = fl.l_len == 0 ? bis : std::min(bis, fl.l_start + fl.l_len);
    for (off_t b = a; b < e; ++b) plaetze.push_back(static_cast<int>(b - kPlatzSperren));
    gesperrtePlaetze(fd, von, a, plaetze);
    gesperrtePlaetze(fd, e, bis, plaetze);
}

struct Vorne {
    int anzahl = 0;        // waiting or writing before this number
    qint64 erste = -1;     // the smallest of them: the one being served
};

// Only numbers that can have been drawn count: a place whose number is
// gone, zero or not below the counter (a damaged side file) is not waited
// for; the engine's own lock still keeps its writer apart, and the writer
// puts its number back itself.
Vorne vorMir(int fd, qint64 nummer) {
    std::vector<int> plaetze;
    gesperrtePlaetze(fd, kPlatzSperren, kPlatzSperren + kPlaetze, plaetze);
    Vorne v;
    if (plaetze.empty()) return v;
    const qint64 zaehler = zaehlerVon(fd);
    for (int p : plaetze) {
        qint64 n = 0;
        // A place locked a moment ago may still show its former number, a
        // smaller one: waiting one round longer is all it costs.
        if (!zahlLesen(fd, kPlatzNummern + 8 * off_t(p), n) || n < 1 || n >= nummer || n >= zaehler) continue;
        ++v.anzahl;
        if (v.erste < 0 || n < v.erste) v.erste = n;
    }
    return v;
}

std::mutex begleiterMutex;
std::function<void(const Warten&)> begleiter;

// Served in turn: a writer gives up only when the one being served has made
// no progress for the queue's bound (the count it raises as it reads and
// writes stood still), or when one of this process has been served for the
// busy timeout (it goes on only once this wait ends), or when it is told to.
// Which number is first may change as a damaged side file is put right: it
// does not start the bound anew.
int warteschleife(int fd, const QString& canonical, qint64 nummer, int platz, int busyMs,
                  const std::function<bool()>& abgebrochen) {
    qint64 stand = fortschrittVon(fd);
    auto seit = Uhr::now();
    std::optional<Uhr::time_point> eigenSeit;
    for (;;) {
        const Vorne v = vorMir(fd, nummer);
        if (v.anzahl == 0) return fd;
        pflegen(fd, platz, nummer);
        const auto t = Uhr::now();
        if (const qint64 s = fortschrittVon(fd); s != stand) {
            stand = s;
            seit = t;
        }
        if (!eigeneNummer(canonical, v.erste)) eigenSeit.reset();
        else if (!eigenSeit) eigenSeit = t;
        const bool abbruch = abgebrochen();
        const bool eigenerHaelt = eigenSeit && t - *eigenSeit >= std::chrono::milliseconds(busyMs);
        const bool steht = t - seit >= std::chrono::milliseconds(std::max(busyMs, warteschlangeMs.load()));
        if (abbruch || eigenerHaelt || steht) {
            schreibrechtAbgeben(fd);
            return abbruch ? -3 : eigenerHaelt ? -4 : -2;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(300 * v.anzahl, 10000)));
    }
}

// The one being served tells those waiting that it moves on.
void weiterzaehlen(int fd) { (void)zahlSchreiben(fd, kFortschritt, fortschrittVon(fd) + 1); }

void bedienen(int fd) {
    std::lock_guard g(eigeneMutex);
    auto it = eigene.find(fd);
    if (it == eigene.end() || it->dran) return;
    it->dran = true;
    ++bedient;
    weiterzaehlen(fd);
}

}  // namespace

void fortschrittMelden() {
    if (bedient.load(std::memory_order_relaxed) == 0) return;
    // A few times a second is enough for those waiting.
    static std::atomic<qint64> zuletzt{0};
    const qint64 jetzt = std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now().time_since_epoch()).count();
    qint64 vorher = zuletzt.load(std::memory_order_relaxed);
    if (jetzt - vorher < 20 || !zuletzt.compare_exchange_strong(vorher, jetzt)) return;
    std::lock_guard g(eigeneMutex);
    for (auto it = eigene.cbegin(); it != eigene.cend(); ++it) {
        if (!it->dran) continue;
        weiterzaehlen(it.key());
        pflegen(it.key(), it->platz, it->nummer);
    }
}

int schreibrechtHolen(const QString& canonical, int busyMs, const std::function<bool()>& abgebrochen) {
    const Seitendatei s = seitendateiOeffnen(canonical, true);
    if (s.fd < 0) return -1;  // no queue: the engine's own wait alone
    const int fd = s.fd;
    const auto jetzt = Uhr::now();
    // Draw a number and lock its place.
    const int e = sperreBis(fd, F_WRLCK, kNummer, jetzt + std::chrono::milliseconds(std::max(0, busyMs)));
    if (e != 0) {
        ::close(fd);
        return belegt(e) ? -2 : -1;
    }
    // Numbers begin at 1: a place that reads 0 lost its number.
    qint64 nummer = std::max<qint64>(1, zaehlerVon(fd));
    int platz = -1;
    // A place still held by a number drawn long ago is passed over.
    for (int i = 0; i < kPlaetze; ++i, ++nummer)
        if (sperre(fd, F_WRLCK, kPlatzSperren + nummer % kPlaetze) == 0) {
            platz = int(nummer % kPlaetze);
            break;
        }
    const bool gezogen = platz >= 0 && zahlSchreiben(fd, kPlatzNummern + 8 * off_t(platz), nummer) &&
                         zahlSchreiben(fd, kZaehler, nummer + 1);
    sperre(fd, F_UNLCK, kNummer);
    if (!gezogen) {  // a full disk: the engine's own wait alone
        ::close(fd);
        return -1;
    }
    {
        std::lock_guard g(eigeneMutex);
        eigene.insert(fd, Eigener{canonical, nummer, platz, false});
    }
    if (anstellpruefpunkt) anstellpruefpunkt();
    if (vorMir(fd, nummer).anzahl == 0) {
        bedienen(fd);
        return fd;
    }
    int ergebnis = -2;
    bool gewartet = false;
    const Warten warten = [&](const std::function<bool()>& abbrechen) {
        gewartet = true;
        ergebnis = warteschleife(fd, canonical, nummer, platz, busyMs, [&] {
            return (abgebrochen && abgebrochen()) || (abbrechen && abbrechen());
        });
    };
    std::function<void(const Warten&)> b;
    {
        std::lock_guard g(begleiterMutex);
        b = begleiter;
    }
    try {
        if (b) b(warten);
        else warten({});
    } catch (...) {
        if (!gewartet || ergebnis >= 0) schreibrechtAbgeben(fd);
        throw;
    }
    if (!gewartet) {
        schreibrechtAbgeben(fd);
        return -2;
    }
    if (ergebnis >= 0) bedienen(fd);
    return ergebnis;
}

void setAnstellpruefpunkt(std::function<void()> p) { anstellpruefpunkt = std::move(p); }

void schreibrechtAbgeben(int fd) {
    if (fd < 0) return;
    {
        std::lock_guard g(eigeneMutex);
        auto it = eigene.find(fd);
        if (it != eigene.end()) {
            // Who comes next starts with a count that moved.
            if (it->dran) {
                weiterzaehlen(fd);
                --bedient;
            }
            eigene.erase(it);
        }
    }
    ::close(fd);
}

void warteschlangeAufgegeben(const QString& canonical, int grund, int busyMs) {
    if (grund == -3) fehler(err::Cancelled);
    const int sekunden = std::max(1, (std::max(busyMs, warteschlangeMs.load()) + 500) / 1000);
    const QString was =
        grund == -4 ? QStringLiteral("Eine andere Verbindung dieses Programms schreibt gerade in die Datenbank '%1'.")
                          .arg(canonical)
                    : QStringLiteral("An einem anderen Arbeitsplatz (oder in einem anderen Programm) wird gerade in "
                                     "die Datenbank '%1' gespeichert, und dieses Speichern ist seit %2 nicht "
                                     "vorangekommen.")
                          .arg(canonical,
                               sekunden == 1 ? QStringLiteral("einer Sekunde") : QStringLiteral("%1 Sekunden").arg(sekunden));
    throw platform::Error(err::RecordLocked, beschreibung(err::RecordLocked) + QLatin1Char(' ') + was);
}

}  // namespace platform::dao::detail

namespace platform::dao {
void setWarteschlangenzeit(int milliseconds) { detail::warteschlangeMs = milliseconds; }
void setWartebegleiter(std::function<void(const Warten&)> b) {
    std::lock_guard g(detail::begleiterMutex);
    detail::begleiter = std::move(b);
}
}  // namespace platform::dao
