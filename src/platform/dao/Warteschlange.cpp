// The writers' queue of an archive, on its side file (".NAME-sperre", see
// detail/Sperren.cpp for the holds on its byte 0).
//
// A write draws a number (under a short lock on byte 2, from the counter at
// kZaehler; numbers begin at 1) and locks the place of that number (one byte
// per place, the number written beside it) while it waits and writes. It is served when no place with a smaller number
// is locked: writers go in the order they drew, whatever order the kernel wakes them in. One that gives up, ends or is
// killed lets go of its place, and those behind no longer wait for it. The one being served raises the progress count
// at kFortschritt as the engine reads and writes for it; those waiting give up only when it stands still for the
// queue's bound. The wait polls in the caller's thread, so nothing is left waiting in the kernel when it gives up. A
// side file that lost its contents (truncated, shortened) costs no waiting: numbers that cannot have been drawn are not
// waited for, and every writer puts its own number back. The locks are the holds' kind: open-file-description locks,
// per handle.
#include "platform/dao/Warteschlange.h"

#include <QHash>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

#include "platform/dao/detail/Impl.h"

namespace platform::dao::detail {

namespace {

using Uhr = std::chrono::steady_clock;

constexpr off_t kNummer = 2;
constexpr off_t kZaehler = 8;
constexpr off_t kFortschritt = 16;
constexpr qint64 kGroessteNummer = qint64(1) << 62;
constexpr int kPlaetze = 1024;
constexpr off_t kPlatzSperren = 64;
constexpr off_t kPlatzNummern = kPlatzSperren + kPlaetze;

std::atomic<int> warteschlangeMs{30000};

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
QHash<int, Eigener> eigene;   // handle -> place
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
    int anzahl = 0;     // waiting or writing before this number
    qint64 erste = -1;  // the smallest of them: the one being served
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
        if (!eigeneNummer(canonical, v.erste))
            eigenSeit.reset();
        else if (!eigenSeit)
            eigenSeit = t;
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
    if (s.fd < 0) {
        // One that lies there but cannot take this desk's place is named:
        // beside others' saves this one would be refused anyway, and nothing
        // is written into a second name of another file. Where this user may
        // not write the database, or nothing lies there that is not to be
        // made, or the file system has no locks, the engine's own wait alone
        // (and its own refusal of a write).
        if (s.vorhanden && s.grund != Seitendatei::Fehler && darfSchreiben(canonical))
            sperrdateiFehler(s, canonical, true);
        return -1;
    }
    const int fd = s.fd;
    const auto jetzt = Uhr::now();
    // Draw a number and lock its place.
    const int e = sperreBis(fd, F_WRLCK, kNummer, jetzt + std::chrono::milliseconds(std::max(0, busyMs)));
    if (e != 0) {
        griffSchliessen(fd);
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
        griffSchliessen(fd);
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
        ergebnis = warteschleife(fd, canonical, nummer, platz, busyMs,
                                 [&] { return (abgebrochen && abgebrochen()) || (abbrechen && abbrechen()); });
    };
    std::function<void(const Warten&)> b;
    {
        std::lock_guard g(begleiterMutex);
        b = begleiter;
    }
    try {
        if (b)
            b(warten);
        else
            warten({});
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
    griffSchliessen(fd);
}

void warteschlangeAufgegeben(const QString& canonical, int grund, int busyMs) {
    if (grund == -3) fehler(err::Cancelled);
    const int sekunden = std::max(1, (std::max(busyMs, warteschlangeMs.load()) + 500) / 1000);
    const QString was =
        grund == -4 ? QStringLiteral("Eine andere Verbindung dieses Programms schreibt gerade in die Datenbank '%1'.")
                          .arg(canonical)
                    : QStringLiteral(
                          "An einem anderen Arbeitsplatz (oder in einem anderen Programm) wird gerade in "
                          "die Datenbank '%1' gespeichert, und dieses Speichern ist seit %2 nicht "
                          "vorangekommen.")
                          .arg(canonical, sekunden == 1 ? QStringLiteral("einer Sekunde")
                                                        : QStringLiteral("%1 Sekunden").arg(sekunden));
    throw platform::Error(err::RecordLocked, beschreibung(err::RecordLocked) + QLatin1Char(' ') + was);
}

}  // namespace platform::dao::detail

namespace platform::dao {
void setWarteschlangenzeit(int milliseconds) { detail::warteschlangeMs = milliseconds; }
void speichernGehtVoran() { detail::fortschrittMelden(); }
void setWartebegleiter(std::function<void(const Warten&)> b) {
    std::lock_guard g(detail::begleiterMutex);
    detail::begleiter = std::move(b);
}
}  // namespace platform::dao
