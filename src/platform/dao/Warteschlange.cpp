// The writers' queue of an archive, on its side file (".NAME-sperre", see
// detail/Sperren.cpp for the holds on its byte 0).
//
// A write draws a number (under a short lock on byte 2, from the counter at
// kZaehler; numbers begin at 1) and locks the place of that number (one byte
// per place, the number written beside it) while it waits and writes. It is
// served when no place with a smaller number is locked: writers go in the
// order they drew, whatever order the kernel wakes them in. One that gives
// up, ends or is killed lets go of its place, and those behind no longer
// wait for it.
//
// The one being served counts its progress in its place's own count (and in
// the shared one at kFortschritt, which older programs watch) as the engine
// reads and writes its files for the thread that holds the turn, and as that
// thread reports work the engine does not see; another thread of the same
// program reading meanwhile is no progress of it. Those waiting give up when
// the count of the one being served stands still for the queue's bound, and
// in any case after the longest wait: any member of the folder's group may
// write the side file, so a moving count proves nothing for good.
//
// A read that the engine refused behind a save (whose pages it has written
// into the file already) waits the same way, without a place of its own, for
// the writers that were in the queue before it.
//
// The wait polls in the caller's thread, so nothing is left waiting in the
// kernel when it gives up. A side file that lost its contents (truncated,
// shortened) costs no waiting: numbers that cannot have been drawn are not
// waited for, and every writer puts its own number back. The locks are the
// holds' kind: open-file-description locks, per handle.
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
constexpr off_t kPlatzFortschritt = kPlatzNummern + 8 * kPlaetze;

std::atomic<int> warteschlangeMs{30000};
std::atomic<int> hoechstMs{300000};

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

qint64 zahlOderNull(int fd, off_t wo) {
    qint64 z = 0;
    return zahlLesen(fd, wo, z) ? z : 0;
}

off_t fortschrittDes(int platz) { return kPlatzFortschritt + 8 * off_t(platz); }

std::function<void()> anstellpruefpunkt;

// Places of this process, per handle: the thread that holds one being served
// is the one whose work is its progress; a wait behind a place of the
// waiting thread itself can only end when that thread goes on.
struct Eigener {
    QString datei;
    size_t kennung = 0;  // of the file, as the file layer names it (dateikennung)
    qint64 nummer = 0;
    int platz = -1;
    bool dran = false;
    std::thread::id faden;
    qint64 stand = 0;  // its own count
};
std::mutex eigeneMutex;
QHash<int, Eigener> eigene;   // handle -> place
std::atomic<int> bedient{0};  // of them being served

bool vonFaden(const QString& datei, qint64 nummer, std::thread::id faden) {
    std::lock_guard g(eigeneMutex);
    for (const Eigener& e : std::as_const(eigene))
        if (e.nummer == nummer && e.datei == datei) return e.dran && e.faden == faden;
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
    int anzahl = 0;       // waiting or writing before this number
    qint64 erste = -1;    // the smallest of them: the one being served
    int erstePlatz = -1;  // its place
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
        if (v.erste < 0 || n < v.erste) {
            v.erste = n;
            v.erstePlatz = p;
        }
    }
    return v;
}

std::mutex begleiterMutex;
std::function<void(const Warten&, Wartegrund)> begleiter;

// The wait behind those before `nummer` (`platz` -1: a read without a place
// of its own). It ends when none of them is left (the handle), when the one
// being served made no progress for the queue's bound (-2: its own count
// stood still and no other one came to be served), when told to (-3), when
// the one being served is a place of this very thread, held for the busy
// timeout (-4: it goes on only once this wait ends), or after the longest
// wait (-5). Which number is first may change as a damaged side file is put
// right. `wartender`: the thread whose write or read waits (the wait itself
// may poll on a companion's thread).
int warteschleife(int fd, const QString& canonical, qint64 nummer, int platz, int busyMs, Uhr::time_point beginn,
                  std::thread::id wartender, const std::function<bool()>& abgebrochen) {
    qint64 erste = -1, stand = 0;
    auto seit = Uhr::now();
    std::optional<Uhr::time_point> eigenSeit;
    const auto bund = std::chrono::milliseconds(std::max(busyMs, warteschlangeMs.load()));
    const auto hoechst =
        std::chrono::milliseconds(std::max(hoechstMs.load(), std::max(busyMs, warteschlangeMs.load())));
    for (;;) {
        const Vorne v = vorMir(fd, nummer);
        if (v.anzahl == 0) return fd;
        if (platz >= 0) pflegen(fd, platz, nummer);
        const auto t = Uhr::now();
        if (const qint64 s = zahlOderNull(fd, fortschrittDes(v.erstePlatz)); v.erste != erste || s != stand) {
            erste = v.erste;
            stand = s;
            seit = t;
        }
        if (!vonFaden(canonical, v.erste, wartender))
            eigenSeit.reset();
        else if (!eigenSeit)
            eigenSeit = t;
        const int grund = abgebrochen()                                                      ? -3
                          : eigenSeit && t - *eigenSeit >= std::chrono::milliseconds(busyMs) ? -4
                          : t - beginn >= hoechst                                            ? -5
                          : t - seit >= bund                                                 ? -2
                                                                                             : 0;
        if (grund != 0) {
            if (platz >= 0) schreibrechtAbgeben(fd);
            return grund;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(300 * v.anzahl, 10000)));
    }
}

// Runs `warte` as the companion says (its dialog, its cancel): in
// `ergebnis` its result, in `gewartet` whether it ran at all (a companion
// may give up first); both are set also when the companion throws.
void begleitet(Wartegrund grund, const std::function<bool()>& abgebrochen,
               const std::function<int(const std::function<bool()>&)>& warte, int& ergebnis, bool& gewartet) {
    ergebnis = -2;
    gewartet = false;
    const Warten warten = [&](const std::function<bool()>& abbrechen) {
        gewartet = true;
        ergebnis = warte([&] { return (abgebrochen && abgebrochen()) || (abbrechen && abbrechen()); });
    };
    std::function<void(const Warten&, Wartegrund)> b;
    {
        std::lock_guard g(begleiterMutex);
        b = begleiter;
    }
    if (b)
        b(warten, grund);
    else
        warten({});
    if (!gewartet) ergebnis = -2;
}

// The one being served tells those waiting that it moves on: in its own
// place and in the shared count.
void weiterzaehlen(int fd, Eigener& e) {
    (void)zahlSchreiben(fd, fortschrittDes(e.platz), ++e.stand);
    (void)zahlSchreiben(fd, kFortschritt, zahlOderNull(fd, kFortschritt) + 1);
}

void bedienen(int fd) {
    std::lock_guard g(eigeneMutex);
    auto it = eigene.find(fd);
    if (it == eigene.end() || it->dran) return;
    it->dran = true;
    it->faden = std::this_thread::get_id();
    ++bedient;
    weiterzaehlen(fd, *it);
}

qint64 jetztMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now().time_since_epoch()).count();
}

}  // namespace

size_t dateikennung(const QString& canonical) { return canonical.isEmpty() ? 0 : qHash(canonical) | 1; }

void fortschrittMelden(size_t datei) {
    if (bedient.load(std::memory_order_relaxed) == 0 || datei == 0) return;
    // A few times a second is enough for those waiting.
    thread_local qint64 zuletzt = 0;
    const qint64 jetzt = jetztMs();
    if (jetzt - zuletzt < 20) return;
    zuletzt = jetzt;
    const std::thread::id hier = std::this_thread::get_id();
    std::lock_guard g(eigeneMutex);
    // Work on a file of the turns this thread holds moves all of them on:
    // one transaction writes them all.
    bool seine = false;
    for (const Eigener& e : std::as_const(eigene)) seine = seine || (e.dran && e.faden == hier && e.kennung == datei);
    if (!seine) return;
    for (auto it = eigene.begin(); it != eigene.end(); ++it) {
        if (!it->dran || it->faden != hier) continue;
        weiterzaehlen(it.key(), *it);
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
    const auto beginn = Uhr::now();
    const std::thread::id hier = std::this_thread::get_id();
    // Draw a number and lock its place.
    const int e = sperreBis(fd, F_WRLCK, kNummer, beginn + std::chrono::milliseconds(std::max(0, busyMs)));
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
        // Its count goes on from what the place shows: a count that moves is what
        // those behind look for, whatever it was.
        eigene.insert(
            fd,
            Eigener{
                canonical, dateikennung(canonical), nummer, platz, false, {}, zahlOderNull(fd, fortschrittDes(platz))});
    }
    if (anstellpruefpunkt) anstellpruefpunkt();
    if (vorMir(fd, nummer).anzahl == 0) {
        bedienen(fd);
        return fd;
    }
    int ergebnis = -2;
    bool gewartet = false;
    try {
        begleitet(
            Wartegrund::Speichern, abgebrochen,
            [&](const std::function<bool()>& abbrechen) {
                return warteschleife(fd, canonical, nummer, platz, busyMs, beginn, hier, abbrechen);
            },
            ergebnis, gewartet);
    } catch (...) {
        // A wait that gave up has let go of its place already.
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

bool lesenAbwarten(QStringList dateien, int busyMs, const std::function<bool()>& abgebrochen) {
    std::sort(dateien.begin(), dateien.end());
    dateien.erase(std::unique(dateien.begin(), dateien.end()), dateien.end());
    const auto beginn = Uhr::now();
    const std::thread::id hier = std::this_thread::get_id();
    bool gewartet = false;
    for (const QString& datei : std::as_const(dateien)) {
        const Seitendatei s = seitendateiOeffnen(datei, false);
        if (s.fd < 0) continue;
        // Those in the queue now came before this read; who comes later is
        // not waited for.
        const qint64 bis = zaehlerVon(s.fd);
        if (vorMir(s.fd, bis).anzahl == 0) {
            griffSchliessen(s.fd);
            continue;
        }
        int ergebnis = -2;
        bool lief = false;
        try {
            begleitet(
                Wartegrund::Lesen, abgebrochen,
                [&](const std::function<bool()>& abbrechen) {
                    return warteschleife(s.fd, datei, bis, -1, busyMs, beginn, hier, abbrechen);
                },
                ergebnis, lief);
        } catch (...) {
            griffSchliessen(s.fd);
            throw;
        }
        griffSchliessen(s.fd);
        if (ergebnis < 0) warteschlangeAufgegeben(datei, ergebnis, busyMs);
        gewartet = true;
    }
    return gewartet;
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
                weiterzaehlen(fd, *it);
                --bedient;
            }
            eigene.erase(it);
        }
    }
    griffSchliessen(fd);
}

namespace {

QString dauerText(int ms) {
    const int sekunden = std::max(1, (ms + 500) / 1000);
    if (sekunden < 120)
        return sekunden == 1 ? QStringLiteral("einer Sekunde") : QStringLiteral("%1 Sekunden").arg(sekunden);
    return QStringLiteral("%1 Minuten").arg((sekunden + 30) / 60);
}

}  // namespace

void warteschlangeAufgegeben(const QString& canonical, int grund, int busyMs) {
    if (grund == -3) fehler(err::Cancelled);
    const int bund = std::max(busyMs, warteschlangeMs.load());
    const QString anderer = QStringLiteral(
                                "An einem anderen Arbeitsplatz (oder in einem anderen Programm) wird gerade in "
                                "die Datenbank '%1' gespeichert")
                                .arg(canonical);
    const QString was =
        grund == -4 ? QStringLiteral("Eine andere Verbindung dieses Programms schreibt gerade in die Datenbank '%1'.")
                          .arg(canonical)
        : grund == -5
            ? anderer +
                  QStringLiteral(", und darauf wurde schon %1 lang gewartet; länger wartet dieses Programm nicht.")
                      .arg(dauerText(std::max(hoechstMs.load(), bund)))
            : anderer + QStringLiteral(", und dieses Speichern ist seit %1 nicht vorangekommen.").arg(dauerText(bund));
    throw platform::Error(err::RecordLocked, beschreibung(err::RecordLocked) + QLatin1Char(' ') + was);
}

}  // namespace platform::dao::detail

namespace platform::dao {
void setWarteschlangenzeit(int milliseconds) { detail::warteschlangeMs = milliseconds; }
void setWartehoechstzeit(int milliseconds) { detail::hoechstMs = milliseconds; }
void speichernGehtVoran() {
    // Work of the turns this thread holds that the engine does not see.
    if (detail::bedient.load(std::memory_order_relaxed) == 0) return;
    const std::thread::id hier = std::this_thread::get_id();
    size_t kennung = 0;
    {
        std::lock_guard g(detail::eigeneMutex);
        for (const detail::Eigener& e : std::as_const(detail::eigene))
            if (e.dran && e.faden == hier) kennung = e.kennung;
    }
    detail::fortschrittMelden(kennung);
}
void setWartebegleiter(std::function<void(const Warten&, Wartegrund)> b) {
    std::lock_guard g(detail::begleiterMutex);
    detail::begleiter = std::move(b);
}
}  // namespace platform::dao
