#pragma once
// Long work off the UI thread. The work runs on a worker thread; the window
// waits behind an application-modal progress dialog with "Abbrechen" (Qt's
// own modality, so a message box opened meanwhile still takes its answer),
// cancellation reaches the work through `Fortschritt::abgebrochen`, and the
// worker is always joined before the call returns.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;
class QWidget;

namespace platform::ui {

struct LangeArbeitOptionen;

// What the work sees. Thread-safe.
class Fortschritt {
public:
    bool abgebrochen() const { return abgebrochen_.load(std::memory_order_relaxed); }
    void abbrechen() { abgebrochen_.store(true, std::memory_order_relaxed); }
    // Position `wert` of `maximum` (maximum 0: busy, no position); `text`
    // replaces the dialog's label when not empty.
    void melde(long long wert, long long maximum = 100, const QString& text = {});
    // A line under the label while it is set (empty: none): why the work
    // stands meanwhile (it waits for another desk, say).
    void hinweis(const QString& text);

    // Read by the dialog on the UI thread.
    struct Stand {
        long long wert = 0;
        long long maximum = 0;
        QString text;
        bool neu = false;
        QString hinweis;
        bool hinweisNeu = false;
    };
    Stand abholen();

    // Runs `schritt` on the UI thread and returns once it has run: the
    // window's part of the work (reading its controls and rows, a question
    // to the user, its own progress display). An exception from `schritt`
    // is rethrown here. False, without running it, when the call that owns
    // the work is ending (or there is no such call: background work).
    bool imUiFaden(const std::function<void()>& schritt);

private:
    friend void fuehreLangeArbeitAus(const LangeArbeitOptionen&, const std::function<void(Fortschritt&)>&);
    friend void langeArbeitenBeenden();
    void schrittAusfuehren(unsigned long long nr);
    void aufgeben();

    std::atomic<bool> abgebrochen_{false};
    std::mutex sperre_;
    Stand stand_;
    // The step handed to the UI thread; `kontext_` lives there for the call.
    std::condition_variable erledigt_;
    QObject* kontext_ = nullptr;
    bool aufgegeben_ = false;
    const std::function<void()>* schritt_ = nullptr;
    unsigned long long auftrag_ = 0, fertig_ = 0;
    std::exception_ptr schrittFehler_;
};

struct LangeArbeitOptionen {
    QWidget* eltern = nullptr;
    QString titel;           // the dialog's caption
    QString text;            // its label
    bool abbrechbar = true;  // shows "Abbrechen"
    // The dialog shows after this long, so short work does not flash one.
    // Input to the program's windows waits from the start either way.
    int verzoegerungMs = 250;
    // A window's own wait dialog: its object name, the label's and the
    // button's names and the button's caption (empty: the defaults).
    QString name, textName, knopfName, knopf;
    // The wait pointer goes when the dialog shows, so that its button reads
    // as one to click.
    bool normalerZeiger = false;
    // The caller is a modal window with a cancel button of its own, which
    // stays usable beside the dialog: the dialog blocks no window itself
    // (the rest of the program waits behind the caller's modality); it stays
    // above the windows.
    bool fensterBedienbar = false;
    // The caller's window shows the progress and takes the cancel itself,
    // through `Fortschritt::imUiFaden`: no dialog. For a modal window that
    // locks its own controls meanwhile, or a window that stays usable: when
    // `eltern` goes while the work runs (here and with `fensterBedienbar`),
    // the work is cancelled and its steps no longer run. The caller's code
    // after the call must then not touch the window (a QPointer tells).
    bool eigeneAnzeige = false;
};

// True while a long work's dialog is up (timers that would open message
// boxes wait for its end).
bool langeArbeitLaeuft();
// The long work whose worker is the calling thread, null on any other
// thread: what a layer below asks (for a wait of its own inside the work)
// whether the user gave up, and tells why the work stands.
Fortschritt* laufendeArbeit();
// The dialog of the running long work (tests click its "Abbrechen").
QWidget* langeArbeitDialog();
// The program ends: every running long work is told to stop, and none of
// its steps runs on the windows and connections that go now. Each call
// returns once its worker has ended, as always.
void langeArbeitenBeenden();

// Runs `arbeit` and returns when it has ended. An exception from the work is
// rethrown here, after the worker was joined.
void fuehreLangeArbeitAus(const LangeArbeitOptionen& o, const std::function<void(Fortschritt&)>& arbeit);

template <class F>
auto langeArbeit(const LangeArbeitOptionen& o, F&& arbeit) {
    using R = std::invoke_result_t<F&, Fortschritt&>;
    if constexpr (std::is_void_v<R>) {
        fuehreLangeArbeitAus(o, [&](Fortschritt& f) { arbeit(f); });
    } else {
        std::optional<R> ergebnis;
        fuehreLangeArbeitAus(o, [&](Fortschritt& f) { ergebnis.emplace(arbeit(f)); });
        return std::move(*ergebnis);
    }
}

// Work whose result a window takes when it arrives, without waiting for it
// (a larger copy of a page, say). `fertig` runs on the UI thread, and only
// while `ziel` lives; `arbeit` is told through its flag once `ziel` is gone.
// The worker belongs to the global thread pool, which joins it at exit.
void imHintergrundAus(QObject* ziel, std::function<void(Fortschritt&)> arbeit, std::function<void()> fertig);

template <class F, class G>
void imHintergrund(QObject* ziel, F arbeit, G fertig) {
    using R = std::invoke_result_t<F&, Fortschritt&>;
    auto ergebnis = std::make_shared<std::optional<R>>();
    auto fehler = std::make_shared<std::exception_ptr>();
    imHintergrundAus(
        ziel,
        [ergebnis, fehler, arbeit = std::move(arbeit)](Fortschritt& f) mutable {
            try {
                ergebnis->emplace(arbeit(f));
            } catch (...) {
                *fehler = std::current_exception();
            }
        },
        [ergebnis, fehler, fertig = std::move(fertig)]() mutable { fertig(std::move(*ergebnis), *fehler); });
}

}  // namespace platform::ui
