// Windows without a stored place open over their owner or the screen,
// below the main window's menu bar, and never exactly on top of another.
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Fensterplatz.h"
#include "core/Prozeduren.h"
#include "support/TestSupport.h"

namespace {

QRect frei() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class Fensterplatz : public ::testing::Test {
protected:
    // The main window as the program makes it known, with a menu bar at its top.
    std::unique_ptr<QMainWindow> hauptfenster(const QRect& wo) {
        auto h = std::make_unique<QMainWindow>();
        h->setObjectName(QStringLiteral("frmMDI"));
        core::Fensterart_anmelden(*h, core::Fensterart::Hauptfenster);
        h->menuBar()->addMenu(QStringLiteral("Datei"));
        h->setCentralWidget(new QWidget);
        h->setGeometry(wo);
        h->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(h.get()));
        return h;
    }
    static int menueUnten(QMainWindow& h) { return h.menuBar()->mapToGlobal(QPoint(0, h.menuBar()->height())).y(); }

    testhilfe::Programmordner ordner;
};

TEST_F(Fensterplatz, OhneGespeichertenPlatzUeberDemBesitzer) {
    auto h = hauptfenster(frei());
    // Two sticky notes of the same kind, opened one after the other.
    std::vector<std::unique_ptr<QWidget>> notizen;
    for (int i = 0; i < 2; ++i) {
        auto n = std::make_unique<QWidget>(h.get(), Qt::Tool);
        n->setObjectName(QStringLiteral("Haftnotiz"));
        n->resize(240, 180);
        core::Fensterposition_laden(*n);
        n->show();
        notizen.push_back(std::move(n));
    }
    const QRect erste = notizen[0]->frameGeometry();
    EXPECT_LE(std::abs(erste.center().x() - h->frameGeometry().center().x()), 2);
    EXPECT_LE(std::abs(erste.center().y() - h->frameGeometry().center().y()), 2);
    EXPECT_NE(notizen[1]->pos(), notizen[0]->pos());
    EXPECT_TRUE(frei().contains(notizen[1]->frameGeometry()));

    // A window that placed itself keeps its place.
    QWidget selbst(h.get(), Qt::Tool);
    selbst.setObjectName(QStringLiteral("Annotation"));
    selbst.setGeometry(33, 44, 100, 80);
    core::Fensterposition_laden(selbst);
    EXPECT_EQ(selbst.geometry().topLeft(), QPoint(33, 44));
}

// Too high for the room under the menu bar, or centred by the original's
// formula above the main window's top: the window still starts below the
// menu bar, and inside the free area of the screen.
TEST_F(Fensterplatz, NieUeberDerMenueleiste) {
    const QRect f = frei();
    auto h = hauptfenster(QRect(f.left(), f.top(), f.width(), 260));
    struct Fall {
        const char* name;
        QSize groesse;
        bool zentrieren;  // Form_zentrieren over the main window, else the place of its own
    };
    for (const Fall& fall :
         {Fall{"hoch", QSize(300, f.height() + 200), false}, Fall{"breit", QSize(f.width() + 50, 100), false},
          Fall{"Auswahl", QSize(545, 365), true}}) {
        SCOPED_TRACE(fall.name);
        QDialog d;
        d.setObjectName(QLatin1String(fall.name));
        d.resize(fall.groesse);
        if (fall.zentrieren)
            core::Form_zentrieren(*h, d);
        else
            core::Fenster_platzieren(d);
        EXPECT_GE(d.y(), menueUnten(*h));
        EXPECT_GE(d.x(), f.left());
        if (fall.groesse.width() <= f.width()) {
            EXPECT_LE(d.x() + d.width(), f.right() + 1);
        }
    }
}

// The frame a new window will get is taken from its owner's. While the
// window manager maximises or restores the owner, its frame already has the
// new size and its inside the old one: that is no frame to go by.
TEST(Fensterrahmen, AusDemBesitzerAuchWaehrendErSeineGroesseWechselt) {
    const QRect schirm(0, 0, 1280, 1024);
    struct Fall {
        const char* name;
        QRect rahmen, innen;
        QSize erwartet;
    } faelle[] = {
        {"mit Rand, Titel und Griff", QRect(100, 80, 802, 627), QRect(101, 100, 800, 600), QSize(2, 27)},
        {"maximiert", QRect(0, 0, 1280, 1024), QRect(0, 19, 1280, 1005), QSize(0, 19)},
        // As seen under openbox on a busy machine, while the main window maximised.
        {"beim Maximieren aus der Ecke", QRect(0, -19, 1280, 1024), QRect(0, 0, 853, 682), QSize(0, 19)},
        {"beim Maximieren aus der Mitte", QRect(0, 0, 1280, 1024), QRect(214, 190, 853, 682), QSize(0, 0)},
        {"beim Wiederherstellen", QRect(0, 0, 853, 701), QRect(0, 19, 1280, 1005), QSize(0, 19)},
        {"ohne Rahmen", QRect(10, 10, 300, 200), QRect(10, 10, 300, 200), QSize(0, 0)},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QSize r = core::Rahmen_schaetzen(f.rahmen, f.innen, schirm);
        EXPECT_EQ(r, f.erwartet) << r.width() << "x" << r.height();
    }
}

TEST_F(Fensterplatz, OhneHauptfensterAufDemBildschirm) {
    QWidget flinkor;
    flinkor.setObjectName(QStringLiteral("Flinkor"));
    flinkor.resize(400, 300);
    core::Fensterposition_laden(flinkor);
    EXPECT_LE(std::abs(flinkor.geometry().center().x() - frei().center().x()), 2);
    EXPECT_LE(std::abs(flinkor.geometry().center().y() - frei().center().y()), 2);
}

}  // namespace

// Record windows are placed by what the windows of the work area registered,
// whatever they are called: a list keeps its free areas, a record window
// before it starts a cascade; windows that registered nothing count for nothing.
TEST(Viewerplatz, NachDemAngemeldetenBedarfNichtNachDemNamen) {
    struct Fall {
        const char* was;
        bool listeMeldet;   // the list registers what it keeps free
        bool viewerMeldet;  // the window opened before registers as a record window
    };
    const Fall faelle[] = {
        {"nichts angemeldet", false, false},
        {"Liste angemeldet", true, false},
        {"Viewer davor angemeldet", false, true},
        {"beides", true, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        QMdiArea flaeche;
        flaeche.resize(1000, 700);
        flaeche.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&flaeche));
        // The names the program's own windows have: they alone change nothing.
        auto* liste = new QWidget;
        liste->setObjectName(QStringLiteral("Trefferliste"));
        QMdiSubWindow* listenplatz = flaeche.addSubWindow(liste);
        listenplatz->setGeometry(0, 0, 400, 600);
        listenplatz->show();
        if (f.listeMeldet)
            core::Platzbedarf_anmelden(
                *liste, {false, [liste](const QWidget& bezug) {
                             return QList<QRect>{QRect(liste->mapTo(&bezug, QPoint(0, 0)), liste->size())}
                                    << core::Rahmen_flaechen(*liste, bezug);
                         }});
        auto* erster = new QWidget;
        erster->setObjectName(QStringLiteral("BildViewer"));
        QMdiSubWindow* ersterPlatz = flaeche.addSubWindow(erster);
        ersterPlatz->setGeometry(450, 20, 300, 200);
        ersterPlatz->show();
        if (f.viewerMeldet) core::Platzbedarf_anmelden(*erster, {true, {}});

        auto* neu = new QWidget;
        QMdiSubWindow* sub = flaeche.addSubWindow(neu);
        core::Platzbedarf_anmelden(*neu, {true, {}});
        const QRect vorher(10, 10, 500, 400);
        sub->setGeometry(vorher);
        core::Viewer_platzieren(flaeche, *sub, false);

        EXPECT_TRUE(!f.listeMeldet || !sub->geometry().intersects(listenplatz->geometry())) << "over the list";
        if (f.viewerMeldet) {
            // A step right of and below the one before, on the same terms.
            const QPoint versatz = sub->pos() - ersterPlatz->pos();
            EXPECT_GT(versatz.x(), 0);
            EXPECT_EQ(versatz.x(), versatz.y());
        } else if (f.listeMeldet) {
            EXPECT_EQ(sub->x(), listenplatz->geometry().right() + 1 + 4) << "just right of the list";
        } else {
            EXPECT_EQ(sub->geometry(), vorher) << "over the list, where it was";
        }
    }
}

// A registered window's frame is what its sub-window has around it: the
// parts and the inside make up the sub-window, none overlapping the inside.
TEST(Viewerplatz, RahmenflaechenUmDasInnere) {
    QMdiArea flaeche;
    flaeche.resize(800, 600);
    flaeche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flaeche));
    auto* innen = new QWidget;
    QMdiSubWindow* sub = flaeche.addSubWindow(innen);
    sub->setGeometry(37, 51, 320, 240);
    sub->show();
    const QWidget& bezug = *flaeche.viewport();
    const QRect inhalt(innen->mapTo(&bezug, QPoint(0, 0)), innen->size());
    const QList<QRect> rahmen = core::Rahmen_flaechen(*innen, bezug);
    ASSERT_FALSE(rahmen.isEmpty());
    long long summe = 1LL * inhalt.width() * inhalt.height();
    for (const QRect& r : rahmen) {
        EXPECT_FALSE(r.intersects(inhalt));
        EXPECT_TRUE(sub->geometry().contains(r));
        summe += 1LL * r.width() * r.height();
    }
    // No part counted twice, nothing of the frame left out.
    EXPECT_EQ(summe, 1LL * sub->width() * sub->height());
    EXPECT_GT(inhalt.top(), sub->y()) << "the title bar is part of it";
    QWidget ohneRahmen;
    EXPECT_TRUE(core::Rahmen_flaechen(ohneRahmen, bezug).isEmpty());
}
