// Size limits and blocked system commands, on top-level windows and on MDI
// children as the user drags and clicks them.
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

#include "core/MinMax.h"
#include "support/TestSupport.h"

namespace {

QSize desktop() {
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return {g.x() + g.width(), g.y() + g.height()};
}

// An MDI area with one child window of the given size.
struct Mdi {
    Mdi() {
        bereich.resize(2000, 1500);
        inhalt = new QWidget;
        sub = bereich.addSubWindow(inhalt);
        sub->resize(500, 400);
        bereich.show();
        sub->show();
        QApplication::setActiveWindow(&bereich);
        QApplication::processEvents();
    }
    QMdiArea bereich;
    QWidget* inhalt;
    QPointer<QMdiSubWindow> sub;  // the area deletes a closed child
};

// The limits are those of the outer window, frame included.
void aussenZiehen(QWidget& w, QSize aussen) { w.resize(aussen - (w.frameGeometry().size() - w.size())); }

void registrieren(QWidget& w, int minB, int minH, int maxB, int maxH, bool r = false, bool ma = false, bool mi = false,
                  bool s = false) {
    core::MinMax_setzen(w, minB, minH, maxB, maxH, r, ma, mi, s);
}

TEST(MinMax, GrenzenHaltenBeimZiehen) {
    struct Fall {
        const char* was;
        QSize gezogen, erwartet;
    };
    const Fall faelle[] = {
        {"zu schmal", {50, 250}, {200, 250}},  {"zu niedrig", {300, 20}, {300, 100}},
        {"zu klein", {1, 1}, {200, 100}},      {"zu breit", {900, 250}, {400, 250}},
        {"zu groß", {5000, 5000}, {400, 300}}, {"dazwischen", {333, 222}, {333, 222}},
    };
    QWidget oben;
    oben.resize(300, 200);
    oben.show();
    Mdi mdi;
    // The child is registered from inside, as a form registers in its Load.
    registrieren(oben, 200, 100, 400, 300);
    registrieren(*mdi.inhalt, 200, 100, 400, 300);
    for (QWidget* w : {static_cast<QWidget*>(&oben), static_cast<QWidget*>(mdi.sub)}) {
        for (const Fall& f : faelle) {
            SCOPED_TRACE(testing::Message() << f.was << (w == &oben ? " Fenster" : " MDI"));
            aussenZiehen(*w, f.gezogen);
            EXPECT_EQ(w->frameGeometry().size(), f.erwartet);
        }
    }
}

TEST(MinMax, MaximumNullIstDerDesktop) {
    QWidget w;
    w.show();
    int maxB = 0, maxH = 0;
    core::MinMax_setzen(w, 10, 10, maxB, maxH, false, false, false, false);
    EXPECT_EQ(QSize(maxB, maxH), desktop());
    aussenZiehen(w, desktop() + QSize(500, 500));
    EXPECT_EQ(w.frameGeometry().size(), desktop());
    // Only the zero one is replaced.
    int b = 0, h = 123;
    core::MinMax_setzen(w, 10, 10, b, h, false, false, false, false);
    EXPECT_EQ(b, desktop().width());
    EXPECT_EQ(h, 123);
}

TEST(MinMax, OhneGroessenNichtsRegistriert) {
    QWidget w;
    w.setMinimumSize(5, 5);
    w.show();
    int null = 0, nullH = 0;
    core::MinMax_setzen(w, 0, 0, null, nullH, false, false, false, true);
    EXPECT_EQ(null, 0);
    w.resize(6, 6);
    EXPECT_EQ(w.size(), QSize(6, 6));
    // Release of a window never hooked leaves its own limits.
    core::MinMax_freigeben(w);
    EXPECT_EQ(w.minimumSize(), QSize(5, 5));
}

TEST(MinMax, ZweiFensterJeEigeneGrenzen) {
    QWidget a, b;
    a.show();
    b.show();
    registrieren(a, 100, 100, 200, 200);
    registrieren(b, 300, 300, 600, 600);
    aussenZiehen(a, {1000, 1});
    aussenZiehen(b, {1000, 1});
    EXPECT_EQ(a.frameGeometry().size(), QSize(200, 100));
    EXPECT_EQ(b.frameGeometry().size(), QSize(600, 300));
}

// Registered twice: the second limits hold, one release gives everything back.
TEST(MinMax, ZweimalRegistriertEinmalFreigegeben) {
    Mdi mdi;
    const QSize vorherMin = mdi.sub->minimumSize(), vorherMax = mdi.sub->maximumSize();
    registrieren(*mdi.inhalt, 100, 100, 800, 800, false, false, false, true);
    registrieren(*mdi.inhalt, 450, 300, 600, 600, false, false, false, true);
    mdi.sub->resize(100, 100);
    EXPECT_EQ(mdi.sub->size(), QSize(450, 300));
    core::MinMax_freigeben(*mdi.inhalt);
    EXPECT_EQ(mdi.sub->minimumSize(), vorherMin);
    EXPECT_EQ(mdi.sub->maximumSize(), vorherMax);
    mdi.sub->resize(100, 100);
    EXPECT_EQ(mdi.sub->size(), QSize(100, 100));
    // No hook is left behind: the user's close goes through.
    mdi.sub->showSystemMenu();
    QMenu* m = mdi.sub->systemMenu();
    QList<QAction*> a;
    for (QAction* x : m->actions())
        if (!x->isSeparator()) a << x;
    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a.last()).center());
    QApplication::processEvents();
    EXPECT_TRUE(!mdi.sub || !mdi.sub->isVisible());
}

// The user's commands on an MDI child: its title bar, its system menu and
// the menu's keys. Each blocked one is swallowed, the same unblocked one acts,
// and the program itself may always do it.
TEST(MinMax, SystembefehleDesBenutzers) {
    enum Sperre { Wiederherstellen, Maximieren, Minimieren, Schliessen };
    enum Menuepunkt { mWiederherstellen = 0, mMinimieren = 3, mMaximieren = 4, mSchliessen = 7 };
    struct Fall {
        const char* was;
        Sperre sperre;
        Qt::WindowState start;
        std::function<void(QMdiSubWindow&)> befehl;
        Qt::WindowState danach;  // when not blocked; Qt::WindowNoState and hidden for a close
    };
    auto menue = [](int punkt) {
        return [punkt](QMdiSubWindow& sub) {
            sub.showSystemMenu();
            QMenu* m = sub.systemMenu();
            QAction* a = m->actions().at(punkt);
            ASSERT_TRUE(a->isVisible() && a->isEnabled()) << a->text().toStdString();
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
        };
    };
    auto titelDoppelklick = [](QMdiSubWindow& sub) {
        const QPoint p(sub.width() / 2, sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub) / 2);
        // Hovering tells the frame that the pointer is on its title bar.
        QMouseEvent schweben(QEvent::MouseMove, p, sub.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&sub, &schweben);
        QTest::mouseDClick(&sub, Qt::LeftButton, {}, p);
    };
    const Fall faelle[] = {
        {"Doppelklick auf den Titel", Maximieren, Qt::WindowNoState, titelDoppelklick, Qt::WindowMaximized},
        {"Menü Maximieren", Maximieren, Qt::WindowNoState, menue(mMaximieren), Qt::WindowMaximized},
        {"Menü Minimieren", Minimieren, Qt::WindowNoState, menue(mMinimieren), Qt::WindowMinimized},
        {"Menü Wiederherstellen aus maximiert", Wiederherstellen, Qt::WindowMaximized, menue(mWiederherstellen),
         Qt::WindowNoState},
        {"Menü Wiederherstellen aus minimiert", Wiederherstellen, Qt::WindowMinimized, menue(mWiederherstellen),
         Qt::WindowNoState},
        {"Menü Schließen", Schliessen, Qt::WindowNoState, menue(mSchliessen), Qt::WindowNoState},
        {"Strg+F4", Schliessen, Qt::WindowNoState,
         [](QMdiSubWindow& sub) { QTest::keyClick(&sub, Qt::Key_F4, Qt::ControlModifier); }, Qt::WindowNoState},
    };
    auto zustand = [](const QMdiSubWindow& sub) {
        return sub.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized);
    };
    for (const Fall& f : faelle) {
        for (const bool gesperrt : {true, false}) {
            SCOPED_TRACE(testing::Message() << f.was << (gesperrt ? " gesperrt" : " frei"));
            Mdi mdi;
            bool s[4] = {};
            s[f.sperre] = gesperrt;
            registrieren(*mdi.inhalt, 100, 100, 0, 0, s[0], s[1], s[2], s[3]);
            if (f.start == Qt::WindowMaximized) mdi.sub->showMaximized();
            if (f.start == Qt::WindowMinimized) mdi.sub->showMinimized();
            QApplication::processEvents();
            ASSERT_EQ(zustand(*mdi.sub), Qt::WindowStates(f.start));
            mdi.sub->setFocus();
            f.befehl(*mdi.sub);
            QApplication::processEvents();
            const bool schliessen = f.sperre == Schliessen;
            if (gesperrt) {
                ASSERT_TRUE(mdi.sub && mdi.sub->isVisible());
                EXPECT_EQ(zustand(*mdi.sub), Qt::WindowStates(f.start));
                // What the user cannot do, the program can.
                if (schliessen) {
                    EXPECT_TRUE(mdi.sub->close());
                } else {
                    mdi.sub->setWindowState((mdi.sub->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized)) |
                                            f.danach);
                    EXPECT_EQ(zustand(*mdi.sub), Qt::WindowStates(f.danach));
                }
            } else if (schliessen) {
                EXPECT_TRUE(!mdi.sub || !mdi.sub->isVisible());
            } else {
                EXPECT_EQ(zustand(*mdi.sub), Qt::WindowStates(f.danach));
            }
        }
    }
}

// All four sizes 0: nothing is hooked, so the blocked close is not in force.
TEST(MinMax, OhneGroessenKeinHaken) {
    Mdi mdi;
    int b = 0, h = 0;
    core::MinMax_setzen(*mdi.inhalt, 0, 0, b, h, true, true, true, true);
    mdi.sub->showSystemMenu();
    QMenu* m = mdi.sub->systemMenu();
    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions().at(7)).center());
    QApplication::processEvents();
    EXPECT_TRUE(!mdi.sub || !mdi.sub->isVisible());
}

}  // namespace
