#include "core/Fensterplatz.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

#include "core/Fenster.h"
#include "core/Prozeduren.h"

namespace core {

namespace {

// One step of the cascade, about a title bar's height.
constexpr int kVersatz = 28;

bool belegt(const QWidget& fenster, const QPoint& ecke) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &fenster || !w->isVisible() || Fenster_ist(w, Fensterart::Hauptfenster)) continue;
        if (w->frameGeometry().topLeft() == ecke || w->geometry().topLeft() == ecke) return true;
    }
    return false;
}

QHash<const QWidget*, Platzbedarf>& bedarfe() {
    static QHash<const QWidget*, Platzbedarf> h;
    return h;
}

const Platzbedarf* bedarf(const QMdiSubWindow& s) {
    const auto it = bedarfe().constFind(s.widget());
    return it == bedarfe().cend() ? nullptr : &*it;
}

// What the shown registered windows keep free, in the work area's coordinates.
QList<QRect> freizuhalten(QMdiArea& flaeche) {
    QList<QRect> belegt;
    for (QMdiSubWindow* s : flaeche.subWindowList()) {
        const Platzbedarf* b = s->isVisible() ? bedarf(*s) : nullptr;
        if (b && b->freihalten) belegt << b->freihalten(*flaeche.viewport());
    }
    belegt.removeIf([](const QRect& q) { return q.isEmpty(); });
    return belegt;
}

}  // namespace

void Platzbedarf_anmelden(QWidget& fenster, Platzbedarf b) {
    const QWidget* schluessel = &fenster;
    if (!bedarfe().contains(schluessel))
        QObject::connect(&fenster, &QObject::destroyed, [schluessel] { bedarfe().remove(schluessel); });
    bedarfe().insert(schluessel, std::move(b));
}

QList<QRect> Rahmen_flaechen(const QWidget& fenster, const QWidget& bezug) {
    const auto* s = qobject_cast<const QMdiSubWindow*>(fenster.parentWidget());
    if (!s) return {};
    const QRect aussen(s->mapTo(&bezug, QPoint(0, 0)), s->size());
    const QRect innen(fenster.mapTo(&bezug, QPoint(0, 0)), fenster.size());
    QList<QRect> r{QRect(aussen.topLeft(), QPoint(aussen.right(), innen.top() - 1)),
                   QRect(QPoint(aussen.left(), innen.top()), QPoint(innen.left() - 1, aussen.bottom())),
                   QRect(QPoint(innen.right() + 1, innen.top()), aussen.bottomRight()),
                   QRect(QPoint(innen.left(), innen.bottom() + 1), QPoint(innen.right(), aussen.bottom()))};
    r.removeIf([](const QRect& q) { return q.isEmpty(); });
    return r;
}

void Viewer_platzieren(QMdiArea& flaeche, QMdiSubWindow& sub, bool gespeichert) {
    if (sub.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) return;
    const QRect bereich = flaeche.viewport()->rect();
    const int schritt = std::max(16, sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub));
    QList<QMdiSubWindow*> andere;
    for (QMdiSubWindow* s : flaeche.subWindowList(QMdiArea::CreationOrder))
        if (const Platzbedarf* b = bedarf(*s); s != &sub && s->isVisible() && b && b->satzfenster) andere << s;
    const QSize soll = sub.size();
    const auto eingepasst = [&](QPoint p, const QSize& g) {
        p.setX(std::clamp(p.x(), bereich.left(), std::max(bereich.left(), bereich.right() + 1 - g.width())));
        p.setY(std::clamp(p.y(), bereich.top(), std::max(bereich.top(), bereich.bottom() + 1 - g.height())));
        return p;
    };
    const auto besetzt = [&](const QPoint& p) {
        for (QMdiSubWindow* s : andere)
            if (s->pos() == p) return true;
        return false;
    };

    QList<QRect> frei = freizuhalten(flaeche);
    // A stored place that leaves the list free is taken as it is; one over
    // the list gives way to the place a first viewer gets.
    const auto ueberDerListe = [&](const QRect& r) {
        return std::any_of(frei.cbegin(), frei.cend(), [&](const QRect& f) { return r.intersects(f); });
    };
    if (gespeichert && andere.isEmpty() && !ueberDerListe(sub.geometry())) return;
    if (frei.isEmpty()) {
        // No list to keep free: the window keeps its size, inside the work area.
        const QPoint anfang = eingepasst(sub.pos(), soll);
        QPoint ecke = anfang;
        if (!andere.isEmpty()) {
            ecke = andere.last()->pos() + QPoint(schritt, schritt);
            if (!bereich.contains(QRect(ecke, soll))) ecke = anfang;
        }
        for (int i = 0; i < 50 && besetzt(ecke); ++i) ecke = eingepasst(ecke + QPoint(schritt, schritt), soll);
        sub.setGeometry(QRect(ecke, soll));
        return;
    }

    constexpr int luecke = 4;
    for (QRect& r : frei) r.adjust(-luecke, -luecke, luecke, luecke);
    // The largest frame at `ecke`, at most the window's size, inside the
    // work area and clear of the list: where it would reach into what is to
    // stay free, it ends before it, narrower or lower, whichever keeps more.
    const auto platz = [&](const QPoint& ecke, const QSize& mindest) -> QRect {
        QRect r = QRect(ecke, soll) & bereich;
        if (r.isEmpty() || r.topLeft() != ecke) return {};
        for (bool weiter = true; weiter;) {
            weiter = false;
            for (const QRect& f : frei) {
                if (!r.intersects(f)) continue;
                QRect schmaler, niedriger;
                if (f.left() > r.left()) (schmaler = r).setRight(f.left() - 1);
                if (f.top() > r.top()) (niedriger = r).setBottom(f.top() - 1);
                const auto flaeche_ = [](const QRect& q) { return q.isEmpty() ? 0LL : 1LL * q.width() * q.height(); };
                r = flaeche_(schmaler) >= flaeche_(niedriger) ? schmaler : niedriger;
                if (r.isEmpty()) return {};
                weiter = true;
            }
        }
        if (r.width() < mindest.width() || r.height() < mindest.height()) return {};
        return r;
    };
    // The places to try: the work area's edges and just past each part of
    // the list, to its right and below it.
    QList<int> xs{bereich.left()}, ys{bereich.top()};
    for (const QRect& f : frei) {
        xs << f.right() + 1;
        ys << f.bottom() + 1;
    }
    const auto bester = [&](const QSize& mindest) {
        QRect best;
        for (int y : ys)
            for (int x : xs) {
                const QRect r = platz(QPoint(x, y), mindest);
                if (r.isEmpty()) continue;
                if (best.isEmpty() || 1LL * r.width() * r.height() > 1LL * best.width() * best.height()) best = r;
            }
        return best;
    };
    // At least half its size; else as much as it needs at least.
    QRect erster = bester(QSize(soll.width() / 2, soll.height() / 2));
    if (erster.isEmpty()) erster = bester(sub.minimumSizeHint().expandedTo(QSize(1, 1)));
    if (erster.isEmpty()) {
        // No room beside the list at all: at the work area's right edge.
        sub.setGeometry(QRect(eingepasst(QPoint(bereich.right() + 1 - soll.width(), bereich.top()), soll), soll));
        return;
    }
    const QSize mindest(std::min(erster.width(), soll.width() / 2), std::min(erster.height(), soll.height() / 2));
    QRect r = erster;
    if (!andere.isEmpty()) {
        r = platz(andere.last()->pos() + QPoint(schritt, schritt), mindest);
        if (r.isEmpty()) r = erster;
    }
    for (int i = 0; i < 50 && besetzt(r.topLeft()); ++i) {
        const QRect naechster = platz(r.topLeft() + QPoint(schritt, schritt), mindest);
        if (naechster.isEmpty()) break;
        r = naechster;
    }
    sub.setGeometry(r);
}

QSize Rahmen_schaetzen(const QRect& rahmen, const QRect& innen, const QRect& frei) {
    // No window manager draws a side a tenth of the screen thick.
    const int grenze = std::min(frei.width(), frei.height()) / 10;
    const auto seite = [grenze](int v) { return v >= 0 && v <= grenze ? v : -1; };
    const int links = seite(innen.left() - rahmen.left()), rechts = seite(rahmen.right() - innen.right());
    const int oben = seite(innen.top() - rahmen.top()), unten = seite(rahmen.bottom() - innen.bottom());
    int rand = 0;
    if (links >= 0 && rechts >= 0)
        rand = std::min(links, rechts);
    else
        rand = std::max({links, rechts, 0});
    const int kopf = oben >= 0 ? oben : rand;
    const int fuss = unten >= 0 && unten <= kopf ? unten : rand;
    return QSize(2 * rand, kopf + fuss);
}

void Fenster_platzieren(QWidget& fenster, const QWidget* besitzer) {
    Fenster_platzieren(fenster, besitzer, std::nullopt);
}

void Fenster_platzieren(QWidget& fenster, const QWidget* besitzer, std::optional<QPoint> wunsch) {
    if (!fenster.isWindow()) return;
    const QWidget* haupt = fHauptfenster();
    if (!besitzer && fenster.parentWidget()) besitzer = fenster.parentWidget()->window();
    if (besitzer && !besitzer->isVisible()) besitzer = nullptr;
    if (!besitzer && haupt && haupt->isVisible() && haupt != &fenster) besitzer = haupt;

    const QScreen* schirm = besitzer ? besitzer->screen() : fenster.screen();
    if (!schirm) schirm = QGuiApplication::primaryScreen();
    if (!schirm) return;
    const QRect frei = schirm->availableGeometry();

    // The frame the window manager will add: the owner's, before the window has one.
    QSize innen = fenster.testAttribute(Qt::WA_Resized) ? fenster.size() : fenster.sizeHint();
    innen = innen.expandedTo(fenster.minimumSize()).boundedTo(fenster.maximumSize());
    QSize rahmen = fenster.frameGeometry().size() - fenster.geometry().size();
    if (rahmen.isEmpty() && besitzer) rahmen = Rahmen_schaetzen(besitzer->frameGeometry(), besitzer->geometry(), frei);
    const QSize aussen = innen + rahmen;

    // A maximised owner stands over the free area, also while the window
    // manager has not yet given it that size.
    const bool ganz = besitzer && (besitzer->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect bezug = besitzer && !ganz ? besitzer->frameGeometry() : frei;
    QPoint ecke = wunsch ? *wunsch : bezug.center() - QPoint(aussen.width() / 2, aussen.height() / 2);

    // Below the main window's menu bar, and inside the free area.
    int oben = frei.top();
    if (haupt && haupt->isVisible() && haupt != &fenster)
        if (const auto* mw = qobject_cast<const QMainWindow*>(haupt);
            mw && mw->menuWidget() && mw->menuWidget()->isVisible())
            oben = std::max(oben, mw->menuWidget()->mapToGlobal(QPoint(0, mw->menuWidget()->height())).y());
    auto einpassen = [&](QPoint p) {
        p.setX(std::clamp(p.x(), frei.left(), std::max(frei.left(), frei.right() + 1 - aussen.width())));
        p.setY(std::clamp(p.y(), oben, std::max(oben, frei.bottom() + 1 - aussen.height())));
        return p;
    };
    ecke = einpassen(ecke);
    for (int i = 0; i < 20 && belegt(fenster, ecke); ++i) {
        QPoint weiter = einpassen(ecke + QPoint(kVersatz, kVersatz));
        // At the free area's corner the cascade starts again at its top left.
        if (weiter == ecke) weiter = einpassen(QPoint(frei.left(), oben) + QPoint(kVersatz * i, 0));
        ecke = weiter;
    }
    fenster.move(ecke);
}

}  // namespace core
