/*
 * Scans pages through SANE and hands them as images to the UI thread. StartSession() must come
 * before SelectSource() and Acquire(); a process-wide count of sessions decides when SANE is
 * started and left. Acquire() picks a device and passes it to scanne(), which opens it, optionally
 * asks for settings, and lets a reader thread fetch page after page while a nested event loop
 * runs. Reader and UI meet in a shared Lauf, which outlives the object if that is deleted during
 * the scan. Since nested loops run here, the object may be gone after any of them.
 */
#include "platform/scan/RasterTwain.h"

#include <QEventLoop>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <thread>
#include <vector>

#include "platform/profile/Profile.h"
#include "platform/scan/ScanDialoge.h"
#include "platform/scan/Seitenbild.h"
#include "platform/ui/Ui.h"

namespace platform::scan {

// SANE itself exists once per process, while the main window and the scan
// form each hold a session: the last one to end it leaves SANE.
namespace {

int gSitzungen = 0;
QString gQuelle;
// Empty means that the chosen device is not saved.
QString gQuellenDatei;
QHash<QString, ScanWahl> gLetzteWahl;  // per device, like a source keeps its settings

const QString kLineart = QStringLiteral("Lineart");

// A failed start leaves the count alone, so the next session tries again. Each success needs one
// saneFreigeben().
bool saneAnfangen() {
    if (gSitzungen == 0) {
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return false;
    }
    ++gSitzungen;
    return true;
}

void saneFreigeben() {
    if (gSitzungen > 0 && --gSitzungen == 0) sane_exit();
}

// Waits for a blocking SANE call that cannot be cancelled (listing the
// devices, opening one): it runs on a thread of its own while a nested event
// loop keeps the windows painting and holds user input back until it ends.
template <typename F>
void saneAufrufAbwarten(F&& arbeit) {
    QEventLoop loop;
    std::thread t([&] {
        arbeit();
        // Queued, because the work may finish before exec() has started; a direct quit() would
        // then be lost and the loop would never end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits. The thread uses references to this frame, so
    // it must finish before the function returns.
    t.join();
}

// The strings are copied at once, as SANE's own list is valid only until the next query or
// sane_exit(). A failed query gives an empty list, just like no device.
QList<Quelle> geraeteListe() {
    QList<Quelle> quellen;
    saneAufrufAbwarten([&] {
        const SANE_Device** liste = nullptr;
        if (sane_get_devices(&liste, SANE_FALSE) != SANE_STATUS_GOOD || !liste) return;
        for (int i = 0; liste[i]; ++i) {
            const SANE_Device* d = liste[i];
            quellen.append({QString::fromUtf8(d->name),
                            QStringLiteral("%1 %2").arg(QString::fromUtf8(d->vendor), QString::fromUtf8(d->model))});
        }
    });
    return quellen;
}

// --- options of an open device ---

struct Option {
    SANE_Int index = -1;
    const SANE_Option_Descriptor* d = nullptr;
    explicit operator bool() const { return d != nullptr; }
};

// Looked up again before every use: setting one option may rebuild the others.
Option option(SANE_Handle h, const char* name) {
    SANE_Int anzahl = 0;
    // Option 0 of a SANE device holds the number of options, itself included; the search therefore
    // starts at 1. Inactive options count as missing.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &anzahl, nullptr) != SANE_STATUS_GOOD) return {};
    for (SANE_Int i = 1; i < anzahl; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (d && d->name && qstrcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) return {i, d};
    }
    return {};
}

QStringList texte(const Option& o) {
    QStringList l;
    if (o && o.d->type == SANE_TYPE_STRING && o.d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* s = o.d->constraint.string_list; *s; ++s) l << QString::fromUtf8(*s);
    return l;
}

// SANE's fixed-point words carry 16 fraction bits: 19660800 stands for 300.
double alsZahl(const Option& o, SANE_Word w) { return o.d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : w; }

QList<int> zahlen(const Option& o) {
    QList<int> l;
    if (!o || (o.d->type != SANE_TYPE_INT && o.d->type != SANE_TYPE_FIXED)) return l;
    if (o.d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* w = o.d->constraint.word_list;
        // The first word of the list is the number of values that follow.
        for (SANE_Word i = 1; i <= w[0]; ++i) l << qRound(alsZahl(o, w[i]));
    } else if (o.d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const double lo = alsZahl(o, o.d->constraint.range->min), hi = alsZahl(o, o.d->constraint.range->max);
        // A range is offered as the usual steps within it: 75 to 600 gives 75, 100, 150, 200, 300,
        // 400 and 600.
        for (int d : {50, 75, 100, 150, 200, 300, 400, 600, 1200, 2400})
            if (d >= lo && d <= hi) l << d;
    }
    return l;
}

QString textWert(SANE_Handle h, const Option& o) {
    if (!o || o.d->type != SANE_TYPE_STRING || o.d->size <= 0) return {};
    QByteArray b(o.d->size, '\0');
    if (sane_control_option(h, o.index, SANE_ACTION_GET_VALUE, b.data(), nullptr) != SANE_STATUS_GOOD) return {};
    return QString::fromUtf8(b.constData());
}

double zahlWert(SANE_Handle h, const Option& o) {
    if (!o || (o.d->type != SANE_TYPE_INT && o.d->type != SANE_TYPE_FIXED)) return 0;
    // An option can be an array, and its size is given in bytes. The buffer must hold all of it,
    // although only the first word is used.
    std::vector<SANE_Word> w(std::max<size_t>(1, size_t(o.d->size) / sizeof(SANE_Word)));
    if (sane_control_option(h, o.index, SANE_ACTION_GET_VALUE, w.data(), nullptr) != SANE_STATUS_GOOD) return 0;
    return alsZahl(o, w[0]);
}

bool setzeText(SANE_Handle h, const char* name, const QString& wert) {
    const Option o = option(h, name);
    if (!o || !SANE_OPTION_IS_SETTABLE(o.d->cap) || o.d->type != SANE_TYPE_STRING) return false;
    QByteArray b = wert.toUtf8();
    // The size includes the closing zero byte: an option of 8 bytes takes "Lineart" with its 7,
    // but no longer text. The rest is filled with zeros because the backend may read the full
    // size.
    if (b.size() >= o.d->size) return false;
    b.resize(o.d->size, '\0');
    return sane_control_option(h, o.index, SANE_ACTION_SET_VALUE, b.data(), nullptr) == SANE_STATUS_GOOD;
}

bool setzeZahl(SANE_Handle h, const char* name, double wert) {
    const Option o = option(h, name);
    if (!o || !SANE_OPTION_IS_SETTABLE(o.d->cap)) return false;
    if (o.d->type != SANE_TYPE_INT && o.d->type != SANE_TYPE_FIXED) return false;
    const SANE_Word w = o.d->type == SANE_TYPE_FIXED ? SANE_FIX(wert) : SANE_Word(qRound(wert));
    // In an array option each element gets the same value. The device may round what it is given,
    // so scanne() reads the resolution back afterwards.
    std::vector<SANE_Word> werte(std::max<size_t>(1, size_t(o.d->size) / sizeof(SANE_Word)), w);
    return sane_control_option(h, o.index, SANE_ACTION_SET_VALUE, werte.data(), nullptr) == SANE_STATUS_GOOD;
}

// Halftone counts as well, since it also delivers one bit per dot.
bool istStrich(const QString& modus) {
    return modus.contains(QLatin1String("lineart"), Qt::CaseInsensitive) ||
           modus.contains(QLatin1String("binary"), Qt::CaseInsensitive) ||
           modus.contains(QLatin1String("halftone"), Qt::CaseInsensitive);
}

QString grauModus(const QStringList& modi) {
    for (const QString& m : modi)
        if (m.contains(QLatin1String("gray"), Qt::CaseInsensitive) ||
            m.contains(QLatin1String("grey"), Qt::CaseInsensitive))
            return m;
    return {};
}

// A device without a line-art mode of its own (grey at 1 bit instead) still
// gets "Lineart" in the list.
bool lineartErsatz(SANE_Handle h, const QStringList& modi) {
    // Applies only if no one-bit mode exists, there is a grey mode, and the bit depths include 1.
    if (std::any_of(modi.begin(), modi.end(), istStrich) || grauModus(modi).isEmpty()) return false;
    return zahlen(option(h, SANE_NAME_BIT_DEPTH)).contains(1);
}

// Collects the choices for the dialog and puts the device's present settings into `aktuell`, which
// serve as defaults and as the settings of a scan without dialog.
ScanAngebot angebotVon(SANE_Handle h, const QString& geraet, ScanWahl& aktuell) {
    ScanAngebot a;
    a.geraet = geraet;
    const Option modus = option(h, SANE_NAME_SCAN_MODE);
    a.modi = texte(modus);
    const bool ersatz = lineartErsatz(h, a.modi);
    if (ersatz) a.modi << kLineart;
    const Option aufl = option(h, SANE_NAME_SCAN_RESOLUTION);
    a.aufloesungen = zahlen(aufl);
    a.quellen = texte(option(h, SANE_NAME_SCAN_SOURCE));

    aktuell.modus = textWert(h, modus);
    // Grey at 1 bit is what wende() sets for the substitute, so it is shown under that name again.
    if (ersatz && qRound(zahlWert(h, option(h, SANE_NAME_BIT_DEPTH))) == 1) aktuell.modus = kLineart;
    aktuell.dpi = qRound(zahlWert(h, aufl));
    // The present value may lie between the usual steps, say 240; it is sorted into the list so
    // that the dialog can show it.
    if (aktuell.dpi > 0 && !a.aufloesungen.contains(aktuell.dpi)) {
        a.aufloesungen << aktuell.dpi;
        std::sort(a.aufloesungen.begin(), a.aufloesungen.end());
    }
    aktuell.quelle = textWert(h, option(h, SANE_NAME_SCAN_SOURCE));
    return a;
}

// Empty texts and a resolution of 0 leave the device's setting alone. The first refused value ends
// the call, and what was set before it stays set. The mode comes first, as it can change which
// other options are available.
bool wende(SANE_Handle h, const ScanWahl& w) {
    if (!w.modus.isEmpty()) {
        const QStringList modi = texte(option(h, SANE_NAME_SCAN_MODE));
        // "Lineart" is translated only where the device does not offer a mode of exactly that
        // name.
        if (w.modus == kLineart && !modi.contains(kLineart) && lineartErsatz(h, modi)) {
            if (!setzeText(h, SANE_NAME_SCAN_MODE, grauModus(modi)) || !setzeZahl(h, SANE_NAME_BIT_DEPTH, 1))
                return false;
        } else {
            if (!setzeText(h, SANE_NAME_SCAN_MODE, w.modus)) return false;
            // Back to 8 bit after a line-art scan made of grey at 1 bit.
            if (!istStrich(w.modus) && zahlen(option(h, SANE_NAME_BIT_DEPTH)).contains(8) &&
                !setzeZahl(h, SANE_NAME_BIT_DEPTH, 8))
                return false;
        }
    }
    if (!w.quelle.isEmpty() && !setzeText(h, SANE_NAME_SCAN_SOURCE, w.quelle)) return false;
    if (w.dpi > 0 && !setzeZahl(h, SANE_NAME_SCAN_RESOLUTION, w.dpi)) return false;
    return true;
}

// Judged by the source's name: "ADF Duplex" and "Automatic Document Feeder" match, "Flatbed" does
// not.
bool istEinzug(const QString& quelle) {
    for (const char* s : {"adf", "feeder", "duplex", "einzug"})
        if (quelle.contains(QLatin1String(s), Qt::CaseInsensitive)) return true;
    return false;
}

int fehlerVon(SANE_Status st) {
    switch (st) {
    case SANE_STATUS_CANCELLED: return kScanAbgebrochen;
    default: return kScanFehler;
    }
}

// One page: one frame, or three for three-pass scanners. kScanOk with a
// null image when the feeder has run empty.
int leseSeite(SANE_Handle h, double dpi, QImage& bild) {
    std::vector<Rahmen> rahmen;
    for (;;) {
        SANE_Status s = sane_start(h);
        // Only before the first frame does this mean an empty feeder; between the frames of one
        // page it is an error.
        if (s == SANE_STATUS_NO_DOCS && rahmen.empty()) return kScanOk;
        if (s != SANE_STATUS_GOOD) return fehlerVon(s);
        Rahmen r;
        if (sane_get_parameters(h, &r.parameter) != SANE_STATUS_GOOD) return kScanFehler;
        // The number of lines is -1 when the device does not know the length in advance; the
        // buffer then simply grows.
        if (r.parameter.lines > 0 && r.parameter.bytes_per_line > 0)
            r.daten.reserve(qsizetype(r.parameter.lines) * r.parameter.bytes_per_line);
        constexpr int kStueck = 256 * 1024;
        for (;;) {
            const qsizetype alt = r.daten.size();
            r.daten.resize(alt + kStueck);
            SANE_Int gelesen = 0;
            s = sane_read(h, reinterpret_cast<SANE_Byte*>(r.daten.data()) + alt, kStueck, &gelesen);
            // Cuts the block back to the bytes really read. At the end of the frame, or on an
            // error, nothing of this block is kept.
            r.daten.resize(alt + (s == SANE_STATUS_GOOD ? std::clamp<SANE_Int>(gelesen, 0, kStueck) : 0));
            if (s == SANE_STATUS_EOF) break;
            if (s != SANE_STATUS_GOOD) return fehlerVon(s);
        }
        const bool letzter = r.parameter.last_frame;
        rahmen.push_back(std::move(r));
        if (letzter || rahmen.size() >= 3) break;
    }
    bild = seitenbild(rahmen, dpi);
    // An image that could not be built becomes an error here, so that a null image with kScanOk
    // keeps its one meaning, the empty feeder.
    return bild.isNull() ? kScanFehler : kScanOk;
}

// Reads up to `seiten` pages (0: until the feeder is empty); `liefere` hands
// a page over and answers false when the run is to stop after it.
int leseSeiten(SANE_Handle h, int seiten, double dpi, const std::function<bool(QImage, int)>& liefere) {
    int ergebnis = kScanOk;
    for (int nr = 1; seiten == 0 || nr <= seiten; ++nr) {
        QImage bild;
        ergebnis = leseSeite(h, dpi, bild);
        if (ergebnis != kScanOk) break;
        if (bild.isNull()) {
            // An empty feeder is an error only at the first page. With three sheets and `seiten` 0
            // the fourth attempt finds it empty and the run ends with kScanOk.
            if (nr == 1) ergebnis = kEinzugLeer;
            break;
        }
        if (!liefere(std::move(bild), nr)) break;
    }
    // SANE wants this after the last page, whether the run succeeded or not. It stands outside the
    // loop because between pages it would end the feeder's batch.
    sane_cancel(h);
    return ergebnis;
}

}  // namespace

// `m` guards the acknowledgement and the wish to give up, on which the reader waits through `cv`;
// `abbrechen` is atomic and can be set without the lock. `loop` points to a local of scanne() and
// is set only while that loop exists.
struct RasterTwain::Lauf {
    std::atomic<bool> abbrechen{false};
    std::mutex m;
    std::condition_variable cv;
    bool quittiert = false;
    bool aufgeben = false;          // the object is going away: stop waiting for the UI
    bool sitzungFreigeben = false;  // ... and left its session to the running scan
    QEventLoop* loop = nullptr;
    std::thread thread;
};

RasterTwain::RasterTwain(QObject* parent) : QObject(parent) {}

// This can run inside scanne()'s own event loop, for instance when a page's receiver deletes the
// object. The reader is released and joined here; scanne() then finds its QPointer null, closes
// the device and gives up the session.
RasterTwain::~RasterTwain() {
    if (std::shared_ptr<Lauf> lauf = lauf_) {
        lauf->abbrechen = true;
        {
            std::lock_guard lk(lauf->m);
            lauf->aufgeben = true;
            lauf->sitzungFreigeben = sitzung_;
        }
        // The reader may be waiting for a page to be acknowledged, which would block the join
        // below.
        lauf->cv.notify_all();
        if (lauf->thread.joinable()) lauf->thread.join();
        if (lauf->loop) lauf->loop->quit();
        sitzung_ = false;  // the scan closes its device first, then frees SANE
    }
    sitzungBeenden();
}

int RasterTwain::Initialize(int) { return kScanOk; }

bool RasterTwain::IsAvailable(QWidget*) {
    // With a session open SANE is known to work, and the trial below must not run: its sane_exit()
    // would close the devices of that session.
    if (gSitzungen > 0) return true;
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return false;
    sane_exit();
    return true;
}

int RasterTwain::StartSession(QWidget* fenster) {
    // Taken over even if the session is already open, so later dialogs belong to the latest
    // window.
    fenster_ = fenster;
    if (sitzung_) return kScanOk;
    if (!saneAnfangen()) return kScanFehler;
    sitzung_ = true;
    endeNachScan_ = false;
    return kScanOk;
}

// During a scan the device is still open, so the end is only noted and the scan cancelled;
// scanne() ends the session once the device is closed.
void RasterTwain::EndSession() {
    if (lauf_) {
        endeNachScan_ = true;
        Abbrechen();
        return;
    }
    sitzungBeenden();
}

void RasterTwain::sitzungBeenden() {
    if (!sitzung_) return;
    // Cleared first, so this object gives back its share of the count only once.
    sitzung_ = false;
    saneFreigeben();
}

// Sets a flag that the reader checks after handing over a page. A page being read is therefore
// completed and still delivered.
void RasterTwain::Abbrechen() {
    if (lauf_) lauf_->abbrechen = true;
}

int RasterTwain::SelectSource() {
    if (lauf_) return kScanLaeuft;
    if (!sitzung_) return kKeinScanner;
    QList<Quelle> quellen;
    {
        ui::Sanduhr sanduhr;
        quellen = geraeteListe();
    }
    const std::optional<QString> wahl = frageQuelle(fenster_, quellen, gewaehlteQuelle());
    // Without a device there was nothing to choose, so this is reported as a missing scanner
    // rather than as a cancel.
    if (!wahl) return quellen.isEmpty() ? kKeinScanner : kScanAbgebrochen;
    gQuelle = *wahl;
    if (!gQuellenDatei.isEmpty())
        profile::WritePrivateProfileString(QStringLiteral("Scanner"), QStringLiteral("Quelle"), gQuelle, gQuellenDatei);
    return kScanOk;
}

int RasterTwain::Acquire(int zeigeDialog) {
    if (lauf_) return kScanLaeuft;
    if (!sitzung_) return kKeinScanner;
    QList<Quelle> quellen;
    {
        ui::Sanduhr sanduhr;
        quellen = geraeteListe();
    }
    if (quellen.isEmpty()) return kKeinScanner;
    // The first device stands in when the remembered one is not connected or none was chosen.
    QString geraet = quellen.front().name;
    for (const Quelle& q : quellen)
        if (q.name == gewaehlteQuelle()) geraet = q.name;
    endeNachScan_ = false;
    return scanne(geraet, zeigeDialog);
}

int RasterTwain::scanne(const QString& geraet, int zeigeDialog) {
    // Held here as well as in lauf_, because the object can vanish while this function is still
    // running.
    auto lauf = std::make_shared<Lauf>();
    lauf_ = lauf;
    QPointer<RasterTwain> selbst(this);

    SANE_Handle h = nullptr;
    SANE_Status st = SANE_STATUS_GOOD;
    {
        ui::Sanduhr sanduhr;
        const QByteArray name = geraet.toUtf8();
        saneAufrufAbwarten([&] { st = sane_open(name.constData(), &h); });
    }
    // Members must not be touched any more. The device is closed before the session is released,
    // as sane_exit() may follow from that.
    if (!selbst) {
        if (st == SANE_STATUS_GOOD) sane_close(h);
        if (lauf->sitzungFreigeben) saneFreigeben();
        return kScanAbgebrochen;
    }
    // The common way out after opening: close the device, release a session left behind by the
    // destructor, and only then touch members, if the object still exists. lauf_ is cleared before
    // a postponed EndSession() is carried out.
    auto ende = [&](int ergebnis) -> int {
        if (h) sane_close(h);
        if (lauf->sitzungFreigeben) saneFreigeben();
        if (!selbst) return kScanAbgebrochen;
        lauf_.reset();
        if (endeNachScan_) sitzungBeenden();
        return ergebnis;
    };
    if (st != SANE_STATUS_GOOD) {
        h = nullptr;
        return ende(kScanFehler);
    }

    ScanWahl aktuell;
    const ScanAngebot angebot = angebotVon(h, geraet, aktuell);
    ScanWahl wahl = aktuell;
    if (zeigeDialog) {
        // The last choice for this device takes precedence over its present settings in the
        // dialog.
        const auto letzte = gLetzteWahl.constFind(geraet);
        const std::optional<ScanWahl> w =
            frageOptionen(fenster_, angebot, letzte != gLetzteWahl.constEnd() ? *letzte : aktuell);
        if (!selbst || !w) return ende(kScanAbgebrochen);
        wahl = *w;
        if (!wende(h, wahl)) return ende(kScanFehler);
        // Remembered only after the device has accepted all of it.
        gLetzteWahl.insert(geraet, wahl);
    }
    // Read back from the device, which may have rounded the wish; the chosen value serves only if
    // it reports none.
    double dpi = zahlWert(h, option(h, SANE_NAME_SCAN_RESOLUTION));
    if (dpi <= 0) dpi = wahl.dpi;
    const bool einzug = istEinzug(textWert(h, option(h, SANE_NAME_SCAN_SOURCE)));
    // A given page count wins. Otherwise a feeder runs until it is empty (0) and any other source
    // gives one page.
    const int seiten = wahl.seiten > 0 ? wahl.seiten : (einzug ? 0 : 1);

    // Becomes null by itself if the window is deleted during the scan.
    QPointer<ScanFortschritt> fortschritt;
    if (zeigeDialog) {
        fortschritt = new ScanFortschritt(fenster_, [selbst] {
            if (selbst) selbst->Abbrechen();
        });
        fortschritt->show();
    }

    QEventLoop loop;
    lauf->loop = &loop;
    int ergebnis = kScanOk;
    // Each page is handed to the UI thread and the next one starts only once
    // its event has run, so a cancel from the event stops right there.
    auto liefere = [&loop, lauf, selbst, fortschritt](QImage bild, int nr) {
        {
            std::lock_guard lk(lauf->m);
            if (lauf->aufgeben) return false;
            // Must be reset before the event is posted, or the previous page's acknowledgement
            // would end the wait at once.
            lauf->quittiert = false;
        }
        QMetaObject::invokeMethod(
            &loop,
            [lauf, selbst, fortschritt, bild = std::move(bild), nr] {
                if (selbst) {
                    // The page just delivered is `nr`, so the window shows the next one.
                    if (fortschritt) fortschritt->seite(nr + 1);
                    emit selbst->AcquirePageEvent(bild);
                }
                {
                    std::lock_guard lk(lauf->m);
                    lauf->quittiert = true;
                }
                lauf->cv.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lk(lauf->m);
        // `aufgeben` is needed because the event never runs once the loop has ended.
        lauf->cv.wait(lk, [&] { return lauf->quittiert || lauf->aufgeben; });
        return !lauf->aufgeben && !lauf->abbrechen;
    };
    lauf->thread = std::thread([&, h] {
        ergebnis = leseSeiten(h, seiten, dpi, liefere);
        // Cancelling between pages looks like a normal end to leseSeiten(), so it is turned into
        // its own result here.
        if (ergebnis == kScanOk && lauf->abbrechen) ergebnis = kScanAbgebrochen;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // With the progress window input must get through, or its cancel could not be used; without it
    // the windows stay blocked.
    loop.exec(fortschritt ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits: release the reader first.
    lauf->abbrechen = true;
    {
        std::lock_guard lk(lauf->m);
        lauf->aufgeben = true;
    }
    lauf->cv.notify_all();
    // The reader uses `loop`, `ergebnis` and `liefere` of this frame, so it must end first. After
    // a normal run `ergebnis` was settled before the loop was told to quit, so the cancel flag set
    // above does not alter it. If the destructor has already joined the thread, it is no longer
    // joinable.
    if (lauf->thread.joinable()) lauf->thread.join();
    lauf->loop = nullptr;
    delete fortschritt.data();
    return ende(ergebnis);
}

// Loads the remembered device from the file at once. An empty path forgets the choice and turns
// saving off.
void setQuellenDatei(const QString& iniDatei) {
    gQuellenDatei = iniDatei;
    gQuelle = iniDatei.isEmpty() ? QString()
                                 : profile::GetPrivateProfileString(QStringLiteral("Scanner"), QStringLiteral("Quelle"),
                                                                    QString(), iniDatei);
}

QString gewaehlteQuelle() { return gQuelle; }

}  // namespace platform::scan
