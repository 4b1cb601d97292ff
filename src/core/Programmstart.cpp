#include "core/Programmstart.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Initialisierung.h"
#include "core/Tempdatei.h"
#include "core/Wiedervorlage.h"
#include "core/frmLogin.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"

namespace core {
namespace {

Hauptfenster* hauptfenster_ = nullptr;
std::function<void()> fensterLader_;
std::function<void()> ende_;
int sperrDatei = -1;
QByteArray sperrPfad;

// A folder only this user may enter: ours, a real folder, no access for others.
bool sichererOrdner(const QByteArray& pfad) {
    struct stat st {};
    if (::lstat(pfad.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

void setzeHauptfenster(Hauptfenster* fenster) { hauptfenster_ = fenster; }
Hauptfenster* hauptfenster() { return hauptfenster_; }

void setzeFensterLader(std::function<void()> laden) { fensterLader_ = std::move(laden); }

void Fenster_nachladen() {
    if (fensterLader_) fensterLader_();
}

QString laufzeitOrdner() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && sichererOrdner(xdg)) return QFile::decodeName(xdg);
    const QByteArray tmp = QByteArray("/tmp/belegarium-") + QByteArray::number(::getuid());
    if (::mkdir(tmp.constData(), 0700) != 0 && errno != EEXIST) return QString();
    return sichererOrdner(tmp) ? QFile::decodeName(tmp) : QString();
}

bool Instanz_sperren(const QString& ordner) {
    if (sperrDatei >= 0) return true;
    if (ordner.isEmpty()) return true;  // no safe place for a lock: do not block the start
    sperrPfad = QFile::encodeName(ordner + QStringLiteral("/Belegarium.lock"));
    int fd = -1;
    for (int versuch = 0;; ++versuch) {
        // O_CLOEXEC: programs started from here must not inherit the lock.
        fd = ::open(sperrPfad.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return true;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool belegt = errno == EWOULDBLOCK;
            ::close(fd);
            return !belegt;
        }
        // The holder before removes the file when it ends: a lock on a file
        // no longer at its path holds nothing.
        struct stat offen {
        }, amOrt{};
        if (::fstat(fd, &offen) == 0 && ::stat(sperrPfad.constData(), &amOrt) == 0 && offen.st_ino == amOrt.st_ino &&
            offen.st_dev == amOrt.st_dev)
            break;
        ::close(fd);
        if (versuch >= 100) return true;
    }
    // The holder's process ID, for whoever wonders which process it is.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), static_cast<size_t>(pid.size())) < 0) {
        // The lock is what counts, not the note.
    }
    sperrDatei = fd;
    return true;
}

void Instanz_freigeben() {
    if (sperrDatei < 0) return;
    ::unlink(sperrPfad.constData());
    ::close(sperrDatei);
    sperrDatei = -1;
}

namespace {

// Work on the program folder's files that no running Belegarium may meet:
// under the instance lock, held already or taken for the moment (no
// Belegarium starts meanwhile). False when the lock is not to be had.
bool unterInstanzsperre(const std::function<void()>& tun) {
    const bool gehalten = sperrDatei >= 0;
    if (!gehalten && (laufzeitOrdner().isEmpty() || !Instanz_sperren() || sperrDatei < 0)) return false;
    tun();
    if (!gehalten) Instanz_freigeben();
    return true;
}

}  // namespace

namespace {

// The program folder's TEMP, held (flock) by every running program of the
// installation that calls Tempreste_entfernen, shared, for its life: it is
// emptied only by one that holds it alone.
int tempHalt = -1;

void tempBelegen() {
    if (tempHalt >= 0) return;
    const QString ordner = fTempordner();
    if (!Tempordner_sichern(ordner)) return;
    const int fd = ::open(QFile::encodeName(ordner).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // Another program empties it just now: a moment.
    for (int versuch = 0; ::flock(fd, LOCK_SH | LOCK_NB) != 0; ++versuch) {
        if (errno != EWOULDBLOCK || versuch >= 500) {
            ::close(fd);
            return;
        }
        ::usleep(10000);
    }
    tempHalt = fd;
}

// Alone with TEMP: no other running program of the installation holds it.
// A conversion that fails has let go of the shared hold: taken again.
bool tempAllein() {
    if (tempHalt < 0) return false;
    if (::flock(tempHalt, LOCK_EX | LOCK_NB) == 0) return true;
    ::flock(tempHalt, LOCK_SH);
    return false;
}

}  // namespace

bool Tempreste_entfernen(const QStringList& verschonen) {
    tempBelegen();
    int reste = 0;
    bool allein = false;
    const bool instanz = unterInstanzsperre([&] {
        allein = tempAllein();
        if (!allein) return;
        reste = Tempordner_leeren(verschonen);
        ::flock(tempHalt, LOCK_SH);
    });
    if (!instanz || !allein) {
        if (instanz)
            platform::log::info("TEMP bleibt, wie es ist: ein anderes Programm benutzt es");
        else
            platform::log::info("TEMP bleibt, wie es ist: Vellura läuft oder ist nicht festzustellen");
        return false;
    }
    if (reste > 0)
        platform::log::info(
            platform::Meldetext("Reste eines abgebrochenen Laufs aus TEMP entfernt: %1").arg(platform::Zahl{reste}));
    else
        platform::log::debug("TEMP war leer");
    return true;
}

bool Wiedervorlage_beimStart() {
    bool ok = false;
    if (!unterInstanzsperre([&] { ok = Wiedervorlage_uebernehmen(); })) {
        // A running Belegarium took it over at its own start.
        platform::log::debug("Wiedervorlage.mdb: Vellura läuft, keine Übernahme");
        return false;
    }
    return ok;
}

void sofortBeendenStandard() {
    std::fflush(nullptr);
    std::_Exit(0);
}

void sofortBeenden() {
    if (ende_)
        ende_();
    else
        sofortBeendenStandard();
}

void setzeSofortBeenden(std::function<void()> ende) { ende_ = std::move(ende); }

bool Programmstart() {
    using namespace platform::ui;
    if (!Instanz_sperren()) {
        MsgBox(QStringLiteral("Die Anwendung kann nur einmal gestartet werden."), vbExclamation,
               QStringLiteral("Anwendung läuft bereits"));
        return false;
    }
    Tempreste_entfernen();
    Wiedervorlage_beimStart();
    Initialisierung_laden();
    return frmLogin_zeigen();
}

}  // namespace core
