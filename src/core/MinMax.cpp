#include "core/MinMax.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <vector>

#include "platform/ui/Ui.h"

namespace core {

namespace {

enum Sperre { Wiederherstellen, Maximieren, Minimieren, Schliessen };

class Haken;

// One registered window. Entries are never removed: a released window keeps
// its entry, and a destroyed one leaves an entry that no window matches.
struct Eintrag {
    QPointer<QWidget> fenster;
    QPointer<Haken> haken;  // null while released
    QSize vorherMin, vorherMax;
    int minBreite = 0, minHoehe = 0, maxBreite = 0, maxHoehe = 0;
    bool sperre[4] = {};
};

std::vector<Eintrag>& eintraege() {
    static std::vector<Eintrag> e;
    return e;
}

Eintrag* eintragVon(const QWidget* fenster) {
    if (!fenster) return nullptr;
    for (Eintrag& e : eintraege())
        if (e.fenster == fenster) return &e;
    return nullptr;
}

// The window whose border the user drags.
QWidget* rahmenVon(QWidget& w) {
    if (w.isWindow()) return &w;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget())) return sub;
    return w.window();
}

bool istEingabe(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut: return true;
    default: return false;
    }
}

// Stands where the window procedure stood. A top-level window hears the
// user's commands as spontaneous events from the window system. An MDI
// child hears them through its own title bar, its system menu and the
// buttons it puts into the main window's menu bar: input to those is
// delivered from here, so that what it sets off is known to come from the
// user.
class Haken : public QObject {
public:
    explicit Haken(QWidget* rahmen) : QObject(rahmen), rahmen_(rahmen) {
        beobachten(rahmen);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(rahmen)) {
            if (QMenu* m = sub->systemMenu()) {
                beobachten(m);
                for (QAction* a : m->actions()) beobachten(a);
            }
            menueleisteBeobachten();
        }
    }
    ~Haken() override { loesen(); }

    // Stops listening at once; the object itself may still be delivering an
    // event (a close that releases the window from its own handler).
    void loesen() {
        for (const QPointer<QObject>& o : beobachtet_)
            if (o) o->removeEventFilter(this);
        beobachtet_.clear();
        geloest_ = true;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e == durchgereicht_) return false;
        const bool mdi = qobject_cast<QMdiSubWindow*>(rahmen_) != nullptr;
        if (mdi && istEingabe(e->type())) {
            QEvent* vorher = durchgereicht_;
            durchgereicht_ = e;
            ++benutzer_;
            o->event(e);
            --benutzer_;
            durchgereicht_ = vorher;
            return true;
        }
        if (o != rahmen_) return false;
        const Eintrag* ein = eintragVon(rahmen_);
        if (!ein) return false;
        const bool vomBenutzer = benutzer_ > 0 || e->spontaneous();
        if (e->type() == QEvent::Close) {
            if (vomBenutzer && ein->sperre[Schliessen]) {
                e->ignore();
                return true;
            }
            return false;
        }
        if (e->type() == QEvent::WindowStateChange) {
            if (zurueck_) return true;
            const auto* z = static_cast<const QWindowStateChangeEvent*>(e);
            const Qt::WindowStates alt = z->oldState();
            const Qt::WindowStates neu = rahmen_->windowState();
            if (mdi) QTimer::singleShot(0, this, [this] { menueleisteBeobachten(); });
            if (!vomBenutzer || !gesperrt(*ein, alt, neu)) return false;
            if (mdi) {
                // The frame has not laid itself out for the new state yet:
                // the old state goes back before it does.
                zurueck_ = true;
                rahmen_->overrideWindowState(alt);
                zurueck_ = false;
                return true;
            }
            QPointer<QWidget> r = rahmen_;
            QTimer::singleShot(0, this, [r, alt] {
                if (r) r->setWindowState(alt);
            });
            return false;
        }
        return false;
    }

private:
    static bool gesperrt(const Eintrag& ein, Qt::WindowStates alt, Qt::WindowStates neu) {
        const bool warMin = alt.testFlag(Qt::WindowMinimized), warMax = alt.testFlag(Qt::WindowMaximized);
        const bool istMin = neu.testFlag(Qt::WindowMinimized), istMax = neu.testFlag(Qt::WindowMaximized);
        if (istMin && !warMin) return ein.sperre[Minimieren];
        if (warMin && !istMin) return ein.sperre[Wiederherstellen];
        if (istMax && !warMax) return ein.sperre[Maximieren];
        if (warMax && !istMax) return ein.sperre[Wiederherstellen];
        return false;
    }

    void beobachten(QObject* o) {
        if (!o || geloest_) return;
        for (const QPointer<QObject>& b : beobachtet_)
            if (b == o) return;
        o->installEventFilter(this);
        beobachtet_.push_back(o);
    }

    // A maximised child shows its buttons in the main window's menu bar.
    void menueleisteBeobachten() {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(rahmen_.data())) {
            if (QWidget* k = sub->maximizedButtonsWidget()) {
                beobachten(k);
                for (QWidget* c : k->findChildren<QWidget*>()) beobachten(c);
            }
            beobachten(sub->maximizedSystemMenuIconWidget());
        }
    }

    QPointer<QWidget> rahmen_;
    std::vector<QPointer<QObject>> beobachtet_;
    QEvent* durchgereicht_ = nullptr;
    int benutzer_ = 0;
    bool zurueck_ = false;
    bool geloest_ = false;
};

void grenzenAnwenden(const Eintrag& e) {
    QWidget* f = e.fenster;
    // Limits are given for the outer window; Qt limits a top-level window's inside.
    QSize rand(0, 0);
    if (f->isWindow()) rand = f->frameGeometry().size() - f->geometry().size();
    const int minB = std::max(0, e.minBreite - rand.width());
    const int minH = std::max(0, e.minHoehe - rand.height());
    const int maxB = std::clamp(e.maxBreite - rand.width(), minB, QWIDGETSIZE_MAX);
    const int maxH = std::clamp(e.maxHoehe - rand.height(), minH, QWIDGETSIZE_MAX);
    f->setMinimumSize(minB, minH);
    f->setMaximumSize(maxB, maxH);
}

}  // namespace

void MinMax_setzen(QWidget& fenster, int minBreite, int minHoehe, int& maxBreite, int& maxHoehe,
                   bool sperreWiederherstellen, bool sperreMaximieren, bool sperreMinimieren, bool sperreSchliessen) {
    if (minBreite == 0 && minHoehe == 0 && maxBreite == 0 && maxHoehe == 0) return;
    QWidget* rahmen = rahmenVon(fenster);
    Eintrag* e = eintragVon(rahmen);
    if (!e) {
        eintraege().push_back(Eintrag{});
        e = &eintraege().back();
        e->fenster = rahmen;
    }
    if (!e->haken) {
        e->vorherMin = rahmen->minimumSize();
        e->vorherMax = rahmen->maximumSize();
        e->haken = new Haken(rahmen);
    }
    if (maxBreite == 0 || maxHoehe == 0) {
        const QScreen* s = rahmen->screen() ? rahmen->screen() : QGuiApplication::primaryScreen();
        const QRect desktop = s ? s->geometry() : QRect();
        if (maxBreite == 0) maxBreite = desktop.x() + desktop.width();
        if (maxHoehe == 0) maxHoehe = desktop.y() + desktop.height();
    }
    e->sperre[Wiederherstellen] = sperreWiederherstellen;
    e->sperre[Maximieren] = sperreMaximieren;
    e->sperre[Minimieren] = sperreMinimieren;
    e->sperre[Schliessen] = sperreSchliessen;
    e->minBreite = minBreite;
    e->minHoehe = minHoehe;
    e->maxBreite = maxBreite;
    e->maxHoehe = maxHoehe;
    grenzenAnwenden(*e);
}

void MinMax_freigeben(QWidget& fenster) {
    Eintrag* e = eintragVon(rahmenVon(fenster));
    if (!e || !e->haken) return;
    e->haken->loesen();
    e->haken->deleteLater();
    e->haken = nullptr;
    e->fenster->setMinimumSize(e->vorherMin);
    e->fenster->setMaximumSize(e->vorherMax);
}

void Bildschirm_in_Twips(const QWidget& fenster, int& breite, int& hoehe) {
    const QScreen* s = fenster.screen() ? fenster.screen() : QGuiApplication::primaryScreen();
    const QSize g = s ? s->geometry().size() : QSize();
    breite = platform::ui::pixelZuTwips(g.width());
    hoehe = platform::ui::pixelZuTwips(g.height());
}

}  // namespace core
