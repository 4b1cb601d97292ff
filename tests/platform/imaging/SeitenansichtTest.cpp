#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/imaging/BildControl.h"
#include "platform/imaging/Seitenansicht.h"

using platform::imaging::BildControl;
using platform::imaging::Seitenansicht;
using platform::imaging::Zoomgrenze;
namespace imaging = platform::imaging;

namespace {

// A window with a page view over a shown page and a pan check box; the
// magnifier mode is shared with every other such window of the test.
struct Fenster {
    QWidget w;
    Seitenansicht* ansicht;
    BildControl* bild;
    QCheckBox* pan;
    int vorher = 0;
    int fehler = 0;

    Fenster(int& lupeAktiv, Seitenansicht::Lupenregel regel) {
        Seitenansicht::Einrichtung e;
        e.lupeAktiv = &lupeAktiv;
        e.lupenregel = regel;
        e.lupenbild = [] { return imaging::Lupenbild{40, 30, 200, false, 0}; };
        e.vorher = [this] { ++vorher; };
        e.fehler = [this] { ++fehler; };
        ansicht = new Seitenansicht(&w, std::move(e));
        bild = ansicht->bildAnlegen(&w, QStringLiteral("LEAD1"));
        bild->setGeometry(0, 0, 300, 200);
        pan = new QCheckBox(&w);
        ansicht->panKnopfSetzen(pan);
        w.resize(300, 240);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QImage seite(200, 100, QImage::Format_RGB32);
        seite.fill(Qt::white);
        bild->setBild(seite);
    }
    void befehl(int nummer) { ansicht->aktion(nummer)->trigger(); }
};

}  // namespace

TEST(Seitenansicht, ZoomschrittHaeltDieGrenzenDerFenster) {
    const Zoomgrenze werkzeug{}, viewertasten{.oben = 500}, erfassungstasten{.oben = 800, .kappen = true},
        scan{.oben = 800}, heften{.oben = 800, .unten = 10};
    struct Fall {
        const char* was;
        Zoomgrenze grenze;
        double zoom;
        bool hinein;
        std::optional<double> neu;
    };
    const Fall faelle[] = {
        {"tool bar, far in", werkzeug, 5000, true, 5005},
        {"tool bar, out above 5", werkzeug, 6, false, 1},
        {"tool bar, out at 5", werkzeug, 5, false, std::nullopt},
        {"viewer keys below 500", viewertasten, 498, true, 503},
        {"viewer keys at 500", viewertasten, 500, true, std::nullopt},
        {"capture keys end at 800", erfassungstasten, 798, true, 800},
        {"capture keys end at 5", erfassungstasten, 7, false, 5},
        {"scan form beyond 800", scan, 803, true, std::nullopt},
        {"scan form out to 2", scan, 7, false, 2},
        {"stapler out above 10", heften, 12, false, 7},
        {"stapler out at 10", heften, 10, false, std::nullopt},
        {"stapler in at 800", heften, 800, true, std::nullopt},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        EXPECT_EQ(imaging::Zoomschritt(f.zoom, f.hinein, f.grenze), f.neu);
    }
}

// The capture form's command goes by its own glass, the viewer's by the
// mode of all windows; a glass left running when the mode went off
// elsewhere is stopped before either decides.
TEST(Seitenansicht, LupeZweierFensterMitEinemModus) {
    int modus = 0;
    Fenster erfassung(modus, Seitenansicht::Lupenregel::EigenesGlas);
    Fenster viewer(modus, Seitenansicht::Lupenregel::Programmweit);

    erfassung.befehl(imaging::Lupe);
    EXPECT_EQ(modus, 1);
    EXPECT_TRUE(erfassung.ansicht->lupeAn);
    EXPECT_TRUE(erfassung.bild->MagnifierActive());

    // The mode is on: the viewer's command switches it off for all.
    viewer.befehl(imaging::Lupe);
    EXPECT_EQ(modus, 0);
    EXPECT_FALSE(viewer.bild->MagnifierActive());
    EXPECT_TRUE(erfassung.bild->MagnifierActive());  // until the form looks again
    erfassung.ansicht->lupeAbgleichen();
    EXPECT_FALSE(erfassung.ansicht->lupeAn);
    EXPECT_FALSE(erfassung.bild->MagnifierActive());

    // Its own glass does not run: the form's command switches it on again.
    viewer.befehl(imaging::Lupe);
    EXPECT_EQ(modus, 1);
    EXPECT_TRUE(viewer.bild->MagnifierActive());
    erfassung.befehl(imaging::Lupe);
    EXPECT_EQ(modus, 1);
    EXPECT_TRUE(erfassung.bild->MagnifierActive());

    // A right press in the form ends the mode; the viewer's next command
    // finds it off and starts it again.
    erfassung.ansicht->lupeBeenden();
    EXPECT_EQ(modus, 0);
    EXPECT_FALSE(erfassung.bild->MagnifierActive());
    viewer.befehl(imaging::Lupe);
    EXPECT_EQ(modus, 1);
    EXPECT_TRUE(viewer.bild->MagnifierActive());
}

TEST(Seitenansicht, BefehleOhneSeiteZaehlenNurDenWinkel) {
    int modus = 0;
    Fenster f(modus, Seitenansicht::Lupenregel::EigenesGlas);
    f.bild->FreeBitmap();
    f.bild->setFitMode(BildControl::FitZoom);
    f.bild->setZoomFactor(100);
    QSignalSpy zoom(f.ansicht, &Seitenansicht::zoomGesetzt);
    for (int n = imaging::ZoomGroesser; n <= imaging::Invertieren; ++n) f.befehl(n);
    EXPECT_EQ(f.vorher, 10);
    EXPECT_EQ(f.fehler, 0);
    EXPECT_EQ(zoom.count(), 0);
    EXPECT_DOUBLE_EQ(f.bild->ZoomFactor(), 100);
    EXPECT_EQ(modus, 0);
    EXPECT_FALSE(f.ansicht->lupeAn);
    // Left and right again: 0 - 90 wraps to 270, + 90 back to 0.
    EXPECT_EQ(f.ansicht->drehwinkel, 0);
    f.befehl(imaging::DrehenLinks);
    EXPECT_EQ(f.ansicht->drehwinkel, 270);
    f.befehl(imaging::DrehenRechts);
    f.befehl(imaging::DrehenRechts);
    EXPECT_EQ(f.ansicht->drehwinkel, 90);
}

TEST(Seitenansicht, ZoomGemeldetUndPanBleibtUeberDenBefehl) {
    int modus = 0;
    Fenster f(modus, Seitenansicht::Lupenregel::Programmweit);
    QSignalSpy zoom(f.ansicht, &Seitenansicht::zoomGesetzt);
    f.bild->setFitMode(BildControl::FitZoom);
    f.bild->setZoomFactor(5);
    // A step that stays says nothing; one that moves and a fit say their zoom.
    f.befehl(imaging::ZoomKleiner);
    EXPECT_EQ(zoom.count(), 0);
    f.befehl(imaging::ZoomGroesser);
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_DOUBLE_EQ(zoom[0][0].toDouble(), 10);
    EXPECT_EQ(zoom[0][1].toInt(), int(imaging::ZoomGroesser));
    f.befehl(imaging::GanzeBreite);
    ASSERT_EQ(zoom.count(), 2);
    EXPECT_EQ(f.bild->FitMode(), BildControl::FitBreite);
    EXPECT_DOUBLE_EQ(zoom[1][0].toDouble(), f.bild->ZoomFactor());

    f.pan->setChecked(true);
    f.ansicht->panUmschalten();
    ASSERT_TRUE(f.bild->AutoPan());
    QWidget* navigator = f.bild->panFenster();
    ASSERT_NE(navigator, nullptr);
    EXPECT_TRUE(navigator->isVisible());
    f.befehl(imaging::Drehen180);
    EXPECT_TRUE(f.pan->isChecked());
    EXPECT_TRUE(f.bild->AutoPan());
    EXPECT_TRUE(navigator->isVisible());
    EXPECT_EQ(f.bild->MousePointer(), BildControl::ZeigerVerschieben);
    f.pan->setChecked(false);
    f.ansicht->panUmschalten();
    EXPECT_FALSE(f.bild->AutoPan());
    EXPECT_FALSE(navigator->isVisible());
    EXPECT_EQ(f.fehler, 0);
}
