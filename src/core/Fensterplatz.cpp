#include "core/Fensterplatz.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "core/Prozeduren.h"

namespace core {

namespace {

// One step of the cascade, about a title bar's height.
constexpr int kVersatz = 28;

bool belegt(const QWidget& fenster, const QPoint& ecke) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &fenster || !w->isVisible() || w->objectName() == QLatin1String("frmMDI")) continue;
        if (w->frameGeometry().topLeft() == ecke || w->geometry().topLeft() == ecke) return true;
    }
    return false;
}

}  // namespace

void Fenster_platzieren(QWidget& fenster, const QWidget* besitzer) { Fenster_platzieren(fenster, besitzer, std::nullopt); }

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
    if (rahmen.isEmpty() && besitzer) rahmen = besitzer->frameGeometry().size() - besitzer->geometry().size();
    const QSize aussen = innen + rahmen;

    // A maximised owner stands over the free area, also while the window
    // manager has not yet given it that size.
    const bool ganz = besitzer && (besitzer->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect bezug = besitzer && !ganz ? besitzer->frameGeometry() : frei;
    QPoint ecke = wunsch ? *wunsch : bezug.center() - QPoint(aussen.width() / 2, aussen.height() / 2);

    // Below the main window's menu bar, and inside the free area.
    int oben = frei.top();
    if (haupt && haupt->isVisible() && haupt != &fenster)
        if (const auto* mw = qobject_cast<const QMainWindow*>(haupt); mw && mw->menuWidget() && mw->menuWidget()->isVisible())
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
