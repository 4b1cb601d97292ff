#include "platform/ui/LangeArbeit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ui.h"

namespace platform::ui {

void Fortschritt::melde(long long wert, long long maximum, const QString& text) {
    std::lock_guard<std::mutex> g(sperre_);
    stand_.wert = wert;
    stand_.maximum = maximum;
    if (!text.isEmpty()) stand_.text = text;
    stand_.neu = true;
}

void Fortschritt::hinweis(const QString& text) {
    std::lock_guard<std::mutex> g(sperre_);
    stand_.hinweis = text;
    stand_.hinweisNeu = true;
}

Fortschritt::Stand Fortschritt::abholen() {
    std::lock_guard<std::mutex> g(sperre_);
    Stand s = stand_;
    stand_.neu = false;
    stand_.hinweisNeu = false;
    return s;
}

bool Fortschritt::imUiFaden(const std::function<void()>& schritt) {
    std::unique_lock<std::mutex> l(sperre_);
    if (!kontext_ || aufgegeben_) return false;
    if (QThread::currentThread() == kontext_->thread()) {
        l.unlock();
        schritt();
        return true;
    }
    const unsigned long long nr = ++auftrag_;
    schritt_ = &schritt;
    schrittFehler_ = nullptr;
    QMetaObject::invokeMethod(
        kontext_, [this, nr] { schrittAusfuehren(nr); }, Qt::QueuedConnection);
    erledigt_.wait(l, [&] { return fertig_ == nr || aufgegeben_; });
    schritt_ = nullptr;
    if (fertig_ != nr) return false;
    if (schrittFehler_) std::rethrow_exception(std::exchange(schrittFehler_, nullptr));
    return true;
}

// On the UI thread. A step that the worker no longer waits for is dropped.
void Fortschritt::schrittAusfuehren(unsigned long long nr) {
    const std::function<void()>* schritt = nullptr;
    {
        std::lock_guard<std::mutex> l(sperre_);
        if (aufgegeben_ || nr != auftrag_ || !schritt_) return;
        schritt = schritt_;
    }
    std::exception_ptr fehler;
    try {
        (*schritt)();
    } catch (...) {
        fehler = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> l(sperre_);
        fertig_ = nr;
        schrittFehler_ = fehler;
    }
    erledigt_.notify_all();
}

// Before the worker is joined: a step it waits for will not run any more.
void Fortschritt::aufgeben() {
    {
        std::lock_guard<std::mutex> l(sperre_);
        aufgegeben_ = true;
    }
    erledigt_.notify_all();
}

namespace {

// The running works of the UI thread, innermost last.
std::vector<Fortschritt*> laufende;
QPointer<QWidget> offenerDialog;
thread_local Fortschritt* eigeneArbeit = nullptr;  // of the worker thread

// Closing the window or Esc asks to stop; the dialog itself stays until the
// work has ended, so its modality holds as long as the work runs. It has no
// parent: code that deletes the caller's window meanwhile must not take the
// dialog (a local of the waiting call) with it. It is placed over that
// window and kept above it through a guarded transient parent.
class Wartedialog final : public QDialog {
public:
    Wartedialog(const LangeArbeitOptionen& o, Fortschritt& f) : QDialog(nullptr), f_(f), eltern_(o.eltern) {
        setObjectName(o.name.isEmpty() ? QStringLiteral("LangeArbeit") : o.name);
        setWindowTitle(o.titel.isEmpty() ? QStringLiteral("Bitte warten") : o.titel);
        setWindowModality(o.fensterBedienbar ? Qt::NonModal : Qt::ApplicationModal);
        // No minimising of its own: the window manager would take the whole
        // program along, and the dialog it waits behind would be gone.
        ohneMinimierenMaximieren(*this, true);
        // Not modal itself, it would go under its modal window at a click
        // there (a window manager keeps a modal window above its group).
        if (o.fensterBedienbar) setWindowFlag(Qt::WindowStaysOnTopHint);
        auto* lay = new QVBoxLayout(this);
        text_ = new QLabel(o.text.isEmpty() ? QStringLiteral("Bitte warten …") : o.text, this);
        text_->setObjectName(o.textName.isEmpty() ? QStringLiteral("Text") : o.textName);
        text_->setWordWrap(true);
        text_->setMinimumWidth(320);
        lay->addWidget(text_);
        hinweis_ = new QLabel(this);
        hinweis_->setObjectName(QStringLiteral("Hinweis"));
        hinweis_->setWordWrap(true);
        hinweis_->hide();
        lay->addWidget(hinweis_);
        balken_ = new QProgressBar(this);
        balken_->setObjectName(QStringLiteral("Fortschritt"));
        balken_->setRange(0, 0);
        lay->addWidget(balken_);
        auto* knoepfe = new QHBoxLayout;
        knoepfe->addStretch();
        abbrechen_ = new QPushButton(o.knopf.isEmpty() ? QStringLiteral("Abbrechen") : o.knopf, this);
        abbrechen_->setObjectName(o.knopfName.isEmpty() ? QStringLiteral("Abbrechen") : o.knopfName);
        abbrechen_->setVisible(o.abbrechbar);
        abbrechen_->setAutoDefault(false);
        knoepfe->addWidget(abbrechen_);
        lay->addLayout(knoepfe);
        connect(abbrechen_, &QPushButton::clicked, this, [this] { reject(); });
        abbrechbar_ = o.abbrechbar;
    }

    void reject() override {
        if (!abbrechbar_ || f_.abgebrochen()) return;
        f_.abbrechen();
        abbrechen_->setEnabled(false);
        text_->setText(QStringLiteral("Wird abgebrochen …"));
    }

    void aktualisieren() {
        const Fortschritt::Stand s = f_.abholen();
        if (s.hinweisNeu) {
            hinweis_->setText(s.hinweis);
            hinweis_->setVisible(!s.hinweis.isEmpty());
            if (isVisible()) adjustSize();
        }
        if (!s.neu) return;
        // QProgressBar counts in int: large totals are scaled.
        long long wert = s.wert, max = s.maximum;
        while (max > 1000000000LL) {
            wert /= 1024;
            max /= 1024;
        }
        balken_->setRange(0, static_cast<int>(std::max(0LL, max)));
        if (max > 0) balken_->setValue(static_cast<int>(std::clamp(wert, 0LL, max)));
        if (!s.text.isEmpty() && !f_.abgebrochen()) text_->setText(s.text);
    }

    bool fertig = false;

    // Over the caller's window, if it is still there.
    void platzieren() {
        QWidget* ueber = eltern_ ? eltern_->window() : nullptr;
        if (!ueber || !ueber->isVisible()) return;
        adjustSize();
        move(ueber->frameGeometry().center() - rect().center());
        winId();
        if (QWindow* w = windowHandle(); w && ueber->windowHandle()) w->setTransientParent(ueber->windowHandle());
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        if (fertig) return QDialog::closeEvent(e);
        e->ignore();
        reject();
    }

private:
    Fortschritt& f_;
    QLabel* text_;
    QLabel* hinweis_;
    QProgressBar* balken_;
    QPushButton* abbrechen_;
    bool abbrechbar_ = true;
    QPointer<QWidget> eltern_;
};

}  // namespace

bool langeArbeitLaeuft() { return !laufende.empty(); }
Fortschritt* laufendeArbeit() { return eigeneArbeit; }
QWidget* langeArbeitDialog() { return offenerDialog; }

void langeArbeitenBeenden() {
    for (Fortschritt* f : laufende) {
        f->abbrechen();
        f->aufgeben();
    }
}

void fuehreLangeArbeitAus(const LangeArbeitOptionen& o, const std::function<void(Fortschritt&)>& arbeit) {
    Fortschritt f;
    // Where the work's steps for the UI thread run; gone before `f` is.
    QObject kontext;
    f.kontext_ = &kontext;
    std::exception_ptr fehler;
    QEventLoop warten;
    std::atomic<bool> beendet{false};
    std::thread worker([&] {
        eigeneArbeit = &f;
        try {
            arbeit(f);
        } catch (...) {
            fehler = std::current_exception();
        }
        eigeneArbeit = nullptr;
        beendet = true;
        QMetaObject::invokeMethod(&warten, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Whatever leaves this function, the worker is joined first.
    struct Verbinden {
        std::thread& t;
        Fortschritt& f;
        ~Verbinden() {
            if (t.joinable()) {
                f.abbrechen();
                f.aufgeben();
                t.join();
            }
        }
    } verbinden{worker, f};

    // A window that shows the work itself stays usable and may go while the
    // work runs (its close, a new search): the work is told to stop, and
    // none of its steps runs on what is gone.
    if (o.eltern && (o.eigeneAnzeige || o.fensterBedienbar))
        QObject::connect(o.eltern, &QObject::destroyed, &kontext, [&f] {
            f.abbrechen();
            f.aufgeben();
        });

    laufende.push_back(&f);
    struct Abmeldung {
        Fortschritt* f;
        ~Abmeldung() { laufende.erase(std::find(laufende.begin(), laufende.end(), f)); }
    } abmeldung{&f};

    // A work started from a timer while another waits ends first; then the
    // outer one's dialog is the running one again.
    const QPointer<QWidget> aussen = offenerDialog;
    std::unique_ptr<Wartedialog> dialog;
    QTimer sichtbar, stand;
    if (!o.eigeneAnzeige) {
        dialog = std::make_unique<Wartedialog>(o, f);
        Wartedialog* d = dialog.get();
        // Modal from the start; visible only once the work takes a moment.
        d->setWindowOpacity(0.0);
        d->platzieren();
        d->show();
        sichtbar.setSingleShot(true);
        QObject::connect(&sichtbar, &QTimer::timeout, d, [d, zeiger = o.normalerZeiger] {
            d->setWindowOpacity(1.0);
            if (zeiger) mauszeigerZuruecksetzen();
        });
        sichtbar.start(std::max(0, o.verzoegerungMs));
        QObject::connect(&stand, &QTimer::timeout, d, [d] { d->aktualisieren(); });
        stand.start(100);
    }
    offenerDialog = dialog.get();

    if (!beendet) warten.exec();
    f.aufgeben();
    worker.join();
    if (dialog) {
        dialog->fertig = true;
        dialog->hide();
    }
    offenerDialog = aussen;
    if (fehler) std::rethrow_exception(fehler);
}

void imHintergrundAus(QObject* ziel, std::function<void(Fortschritt&)> arbeit, std::function<void()> fertig) {
    auto f = std::make_shared<Fortschritt>();
    QPointer<QObject> z(ziel);
    if (ziel) QObject::connect(ziel, &QObject::destroyed, [f] { f->abbrechen(); });
    QThreadPool::globalInstance()->start([f, z, arbeit = std::move(arbeit), fertig = std::move(fertig)]() mutable {
        arbeit(*f);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [z, f, fertig = std::move(fertig)] {
                if (z && !f->abgebrochen()) fertig();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace platform::ui
