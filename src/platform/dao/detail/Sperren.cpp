// Locks across processes beside a database file, on a side file of its own
// (".NAME-sperre" in the same folder): the engine's own locks lie on the
// database file itself, and a lock of ours there would be dropped by the
// engine's closing of its handles, or would block its byte ranges where
// whole-file locks are emulated by byte ranges (network file systems).
//
// Byte 0 tells who has the file open: every connection holds it shared for
// its life, work on the whole file holds it alone. The bytes from 2 on carry
// the writers' queue (platform/dao/Warteschlange.cpp).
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
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/dao/detail/Impl.h"
#include "platform/log/Kategorien.h"

namespace platform::dao::detail {

namespace {

using Uhr = std::chrono::steady_clock;

constexpr off_t kOffen = 0;
// On the database file: the byte of the holds, past the engine's lock bytes
// and beyond any archive's size.
constexpr off_t kDatenbankhalt = off_t(1) << 40;

bool keineDatei(int e) { return e == ELOOP || e == EISDIR || e == ENXIO || e == ENODEV || e == ENOTDIR; }

// What the side file's mode and group should be: the database's, so that
// whoever may write the database may take its locks; for a database about
// to be made, what a file made in its folder gets.
struct Sollrechte {
    mode_t modus;
    gid_t gruppe;
    bool gruppeSetzen;
};

// The owner and group of the database, asked at most once a second per file:
// every write transaction of a desk whose side file another desk made comes here.
bool besitzVon(const QString& canonical, uid_t& besitzer, gid_t& gruppe) {
    struct Stand {
        uid_t besitzer = 0;
        gid_t gruppe = 0;
        std::chrono::steady_clock::time_point wann;
    };
    static std::mutex m;
    static QHash<QString, Stand> bekannt;
    const auto jetzt = std::chrono::steady_clock::now();
    {
        std::lock_guard g(m);
        if (auto it = bekannt.find(canonical); it != bekannt.end() && jetzt - it->wann < std::chrono::seconds(1)) {
            besitzer = it->besitzer;
            gruppe = it->gruppe;
            return true;
        }
    }
    struct stat st {};
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0) return false;
    std::lock_guard g(m);
    if (bekannt.size() > 256) bekannt.clear();
    bekannt.insert(canonical, {st.st_uid, st.st_gid, jetzt});
    besitzer = st.st_uid;
    gruppe = st.st_gid;
    return true;
}

// Whether the opened file may carry the locks of the database: a regular
// file with this one name (not a second name of the database or of any
// other file: the queue would write into it), of an owner among those who
// may write the database (this user, its owner, root) or of its group.
Seitendatei::Grund taugt(const struct stat& st, const QString& canonical) {
    if (!S_ISREG(st.st_mode)) return Seitendatei::KeineDatei;
    if (st.st_nlink != 1 || vomMotorOffen(st.st_dev, st.st_ino)) return Seitendatei::ZweiterName;
    if (st.st_uid == ::geteuid() || st.st_uid == 0) return Seitendatei::Offen;
    uid_t besitzer = 0;
    gid_t gruppe = 0;
    if (!besitzVon(canonical, besitzer, gruppe)) return Seitendatei::Offen;  // no database yet: nothing to guard
    return st.st_uid == besitzer || st.st_gid == gruppe ? Seitendatei::Offen : Seitendatei::Fremd;
}

Sollrechte sollrechte(const QString& canonical) {
    struct stat st {};
    if (::stat(QFile::encodeName(canonical).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return {static_cast<mode_t>(st.st_mode & 0666), st.st_gid, true};
    return {modusImOrdner(QFileInfo(canonical).absolutePath()), 0, false};
}

}  // namespace

int sperre(int fd, short art, off_t start, off_t laenge) {
    struct flock fl {};
    fl.l_type = art;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = laenge;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool belegt(int e) { return e == EAGAIN || e == EACCES; }

bool dieselbeDatei(int fd, const QString& pfad) {
    struct stat offen {
    }, dort{};
    return ::fstat(fd, &offen) == 0 && ::lstat(QFile::encodeName(pfad).constData(), &dort) == 0 &&
           offen.st_dev == dort.st_dev && offen.st_ino == dort.st_ino;
}

Seitendatei seitendateiOeffnen(const QString& canonical, bool schreiben) {
    Seitendatei s;
    s.pfad = sperrdateiZu(canonical);
    const QByteArray n = QFile::encodeName(s.pfad);
    constexpr int kArt = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool neu = false, anlegen = false;
    int fd = -1, fehler = ENOENT;
    // For writing, one that is there is opened as it is, whoever may make
    // it: every write transaction comes here, and asks nothing twice.
    if (schreiben) {
        fd = ::open(n.constData(), O_RDWR | kArt);
        if (fd < 0) fehler = errno;
    }
    if (fd < 0 && fehler == ENOENT) {
        // Made only by a desk that may write the database (or, for one about
        // to be made, its folder): a desk that may only read would make it its
        // own, and the writers could no longer take its locks.
        anlegen = QFileInfo::exists(canonical) ? darfSchreiben(canonical)
                                               : darfSchreiben(QFileInfo(canonical).absolutePath());
        if (anlegen) {
            fd = ::open(n.constData(), O_RDWR | O_CREAT | O_EXCL | kArt, 0600);
            if (fd >= 0)
                neu = true;
            else if (errno == EEXIST)
                fd = ::open(n.constData(), O_RDWR | kArt);
            if (fd < 0) fehler = errno;
        } else if (schreiben) {
            fehler = EACCES;  // not ours to make
        } else {
            fd = ::open(n.constData(), O_RDONLY | kArt);
            if (fd < 0) fehler = errno == ENOENT ? EACCES : errno;  // not ours to make
        }
    }
    if (fd < 0) {
        s.fehler = fehler;
        struct stat l {};
        s.vorhanden = ::lstat(n.constData(), &l) == 0;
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
    const Seitendatei::Grund g = ::fstat(fd, &st) != 0 ? Seitendatei::KeineDatei : taugt(st, canonical);
    if (g != Seitendatei::Offen) {
        griffSchliessen(fd);  // a second name of a database: kept while the engine has it
        s.schreibbar = false;
        s.vorhanden = true;
        s.grund = g;
        return s;
    }
    // O_NONBLOCK stays: it changes nothing for a regular file.
    // Made now, or made by this user with other rights than the database's
    // (an older program, or one that made it where it could only read):
    // given the database's mode and group.
    if (neu || st.st_uid == ::geteuid()) {
        const Sollrechte soll = sollrechte(canonical);
        if (soll.gruppeSetzen && st.st_gid != soll.gruppe) (void)::fchown(fd, static_cast<uid_t>(-1), soll.gruppe);
        if ((st.st_mode & 0777) != soll.modus) ::fchmod(fd, soll.modus);
    }
    s.fd = fd;
    s.grund = Seitendatei::Offen;
    return s;
}

namespace {

// Once per side file and process: what keeps it from being used.
void einmalMelden(const Seitendatei& s) {
    static std::mutex m;
    static QSet<QString> gemeldet;
    std::lock_guard g(m);
    if (gemeldet.contains(s.pfad)) return;
    gemeldet.insert(s.pfad);
    const QString warum = s.grund == Seitendatei::ZweiterName  ? QStringLiteral("ein zweiter Name einer anderen Datei")
                          : s.grund == Seitendatei::Fremd      ? QStringLiteral("gehört einem Fremden")
                          : s.grund == Seitendatei::KeineDatei ? QStringLiteral("keine gewöhnliche Datei")
                                                               : QString::fromLocal8Bit(std::strerror(s.fehler));
    qCWarning(lcSperren).noquote() << "Sperrdatei nicht benutzbar:" << s.pfad << warum;
}

// One per database file and process: the handle whose byte 0 is locked,
// and the handle on the database file that holds its byte of the holds
// (given back through griffSchliessen: closed while the engine has the file
// open, it would drop the engine's own locks of this process on it).
struct Eintrag {
    int fd = -1;
    int datenbank = -1;
    bool datenbankGesperrt = false;
    int gemeinsam = 0;                  // connections holding it shared
    int allein = 0;                     // exclusive holds and the connections under them
    std::weak_ptr<DatabaseImpl> motor;  // of the exclusive hold
};

std::mutex mutex;
std::condition_variable freigegeben;
QHash<QString, Eintrag> eintraege;  // canonical database path

// A handle on the database file for its byte of the holds, on the file the
// engine opens; -1 when there is none to be had (no file yet, no right, no
// regular file).
int datenbankOeffnen(const QString& canonical, bool schreiben) {
    return gewoehnlichOeffnen(canonical, schreiben, /*verknuepfungFolgen=*/true);
}

// The hold on the database file itself, taken on a handle of its own
// while this process has no entry for it: shared (F_RDLCK) or alone; -1
// when it is not to be had (no file yet, no right, a file system without
// locks), -2 when another handle holds it.
int datenbankHalten(const QString& canonical, short art) {
    const int fd = datenbankOeffnen(canonical, art == F_WRLCK);
    if (fd < 0) return -1;
    const int e = sperre(fd, art, kDatenbankhalt);
    if (e == 0) return fd;
    griffSchliessen(fd);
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
    griffSchliessen(fd);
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
        griffSchliessen(s.fd);
        return;
    }
    if (e.fd >= 0) griffSchliessen(e.fd);
    e.fd = s.fd;
}

}  // namespace

QString sperrdateiZu(const QString& canonical) {
    const QFileInfo fi(canonical);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral("-sperre");
}

void sperrdateiFehler(const Seitendatei& s, const QString& canonical, bool speichern) {
    QString grund;
    switch (s.grund) {
    case Seitendatei::KeinRecht:
        grund = QStringLiteral(
                    "Ihnen fehlt die Schreibberechtigung für diese Datei. Sie muss für jeden beschreibbar "
                    "sein, der die Datenbank '%1' beschreiben darf; bitte lassen Sie ihr die Rechte der "
                    "Datenbank geben oder sie entfernen.")
                    .arg(canonical);
        break;
    case Seitendatei::KeineDatei:
        grund = QStringLiteral(
            "Sie ist keine gewöhnliche Datei (ein Ordner, eine Verknüpfung oder ein anderes "
            "Objekt) und wird darum nicht benutzt. Bitte lassen Sie sie entfernen.");
        break;
    case Seitendatei::ZweiterName:
        grund = QStringLiteral(
            "Sie ist ein zweiter Name einer anderen Datei (ein harter Link, etwa auf die Datenbank "
            "selbst) und wird darum nicht benutzt; es wird nichts in sie geschrieben. Bitte lassen Sie "
            "sie entfernen (die Datei, auf die sie zeigt, bleibt dabei erhalten).");
        break;
    case Seitendatei::Fremd:
        grund = QStringLiteral(
                    "Sie gehört weder einem Benutzer, der die Datenbank '%1' beschreiben darf, noch deren "
                    "Gruppe, und wird darum nicht benutzt. Bitte lassen Sie sie entfernen.")
                    .arg(canonical);
        break;
    case Seitendatei::KeineSperren:
        grund = QStringLiteral(
                    "Das Dateisystem des Ordners unterstützt keine Dateisperren (%1); ohne sie kann "
                    "niemand sicherstellen, dass kein anderes Programm die Datenbank gerade benutzt.")
                    .arg(QString::fromLocal8Bit(std::strerror(s.fehler)));
        break;
    default: grund = QString::fromLocal8Bit(std::strerror(s.fehler)) + QLatin1Char('.'); break;
    }
    const QString folge =
        speichern ? QStringLiteral(
                        "In ihr warten die Arbeitsplätze, die in die Datenbank speichern, aufeinander: Speichern "
                        "ist so nicht möglich, bis sie entfernt oder in Ordnung gebracht ist.")
                  : QStringLiteral(
                        "Arbeiten an der ganzen Datenbank (Komprimieren, Änderungen des Aufbaus, Kopien) sind so "
                        "nicht möglich.");
    throw platform::Error(
        err::CannotLock,
        QStringLiteral("Die Sperrdatei '%1' kann nicht benutzt werden. %2 %3").arg(s.pfad, grund, folge));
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
    bool leer = false;    // no lock could be taken: nothing to release
    int sperrfehler = 0;  // leer: why the lock itself failed (0: the side file could not be used)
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
            if (it->fd >= 0) griffSchliessen(it->fd);
            if (it->datenbank >= 0) griffSchliessen(it->datenbank);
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
            if (freigegeben.wait_until(g, bis) == std::cv_status::timeout) fehler(err::ExclusivelyOpen, canonical);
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
        griffSchliessen(s.fd);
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
            griffSchliessen(s.fd);
            if (belegt(e)) fehler(err::FileInUse, canonical);
            s.fd = -1;
            s.grund = Seitendatei::KeineSperren;
            s.fehler = e;
            sperrdateiFehler(s, canonical);
        }
        if (dieselbeDatei(s.fd, s.pfad)) break;
        griffSchliessen(s.fd);
        if (versuch == 3) fehler(err::FileInUse, canonical);
    }
    // A desk that holds a side file that was deleted or replaced since it
    // took it, or that could not read it, still holds the database file.
    const int d = datenbankHalten(canonical, F_WRLCK);
    if (d == -2) {
        griffSchliessen(s.fd);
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
    griffSchliessen(s.fd);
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

}  // namespace platform::dao::detail
