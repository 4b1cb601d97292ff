// Zone regions on the capture image: a drag in zone mode marks a region,
// its rectangle is copied into the zone control, handed to the recognition
// and removed again.
#include <QCheckBox>

#include "Erfassungsumgebung.h"
#include "capture/Bereiche.h"
#include "platform/imaging/BildControl.h"

using namespace erfassungstest;
using platform::imaging::BildControl;
using testhilfe::finde;

namespace {

// 300 x 200, every pixel its own colour.
QImage verlauf() {
    QImage b(300, 200, QImage::Format_RGB32);
    // Red repeats after 256 columns, so blue tells the two parts apart: x = 10 gives (10, y, 20),
    // x = 266 gives (10, y, 120). A copy shifted by a single pixel therefore fails the comparison.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) b.setPixel(x, y, qRgb(x % 256, y, (x / 256) * 100 + 20));
    return b;
}

class ErfassungBereiche : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        core::globZonaleOCR = 1;
    }
    void TearDown() override {
        // The tests install lambdas that capture their locals by reference. Those locals are gone
        // by now, so the callback is emptied before the base class tears down the rest.
        capture::globZonentextErkennen = {};
        core::globZonaleOCR = 0;
        Umgebung::TearDown();
    }
    capture::Bildanzeige* oeffnenMitBild() {
        // The page must lie in the inbox before the form opens. EXPECT is used because ASSERT
        // needs a function returning void.
        EXPECT_TRUE(verlauf().save(imPostkorb("a_seite.png")));
        auto* form = oeffnen();
        lead1 = finde<BildControl>(form, "LEAD1");
        lead2 = finde<BildControl>(form, "LEAD2");
        return form;
    }
    QPoint client(QPointF bild) const {
        const QRectF r = lead1->bildRechteck();
        // One scale serves both axes. With the picture drawn 600 wide from (0, 0), the 300 wide
        // original gives factor 2 and (20, 30) becomes (40, 60). The current bitmap width is read,
        // so it also fits a turned page.
        return (r.topLeft() + bild * (r.width() / lead1->BitmapWidth())).toPoint();
    }
    void ziehen(QPointF von, QPointF bis) {
        QTest::mousePress(lead1->viewport(), Qt::LeftButton, {}, client(von));
        QTest::mouseMove(lead1->viewport(), client(bis));
        QTest::mouseRelease(lead1->viewport(), Qt::LeftButton, {}, client(bis));
    }
    BildControl* lead1 = nullptr;
    BildControl* lead2 = nullptr;
};

TEST_F(ErfassungBereiche, ZonenbildIstDasRechteckDesBildes) {
    auto* form = oeffnenMitBild();
    ASSERT_TRUE(finde<QCheckBox>(form, "sevCheck2")->isChecked());
    ASSERT_FALSE(lead1->RubberBandEnabled());
    EXPECT_EQ(form->nRegionTool, 1);

    struct Fall {
        const char* was;
        double zoom;
        // Tested for non-zero and not passed on; the turn itself comes from button 5.
        int drehung;
    };
    const Fall faelle[] = {{"eingepasst", 0, 0}, {"200 %", 200, 0}, {"60 %", 60, 0}, {"rechts gedreht", 100, 9000}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // A fresh picture per case keeps a turn from carrying over. The fitted case runs first,
        // before another case switches to FitZoom.
        lead1->setBild(verlauf());
        if (f.drehung) form->Toolbar1_ButtonClick(5);
        if (f.zoom > 0) {
            lead1->setFitMode(BildControl::FitZoom);
            lead1->setZoomFactor(f.zoom);
        }
        // Taken after the turn, so the zone is compared with the page as it is shown.
        const QImage gezeigt = lead1->bild();
        QImage zone;
        QRect bereich;
        int aufrufe = 0;
        // Region and zone picture have to be read inside the callback, because the region is gone
        // once the drag returns. The lambda is set anew in each round since it refers to that
        // round's locals.
        capture::globZonentextErkennen = [&](capture::Bildanzeige&) {
            ++aufrufe;
            zone = lead2->bild();
            bereich = QRect(int(lead1->RegionLeft()), int(lead1->RegionTop()), int(lead1->RegionWidth()),
                            int(lead1->RegionHeight()));
        };
        ziehen({20, 30}, {80, 70});
        ASSERT_EQ(aufrufe, 1);
        // The drag spans 60 x 40. Mouse positions are whole viewport pixels, and at 60 % one of
        // them covers about 1.67 picture pixels, hence one pixel of tolerance for an edge and two
        // for a size.
        EXPECT_NEAR(bereich.left(), 20, 1);
        EXPECT_NEAR(bereich.top(), 30, 1);
        EXPECT_NEAR(bereich.width(), 60, 2);
        EXPECT_NEAR(bereich.height(), 40, 2);
        // Pixel for pixel the picture's rectangle, at the picture's depth.
        ASSERT_EQ(zone.size(), bereich.size());
        EXPECT_EQ(zone.convertToFormat(QImage::Format_RGB32),
                  gezeigt.copy(bereich).convertToFormat(QImage::Format_RGB32));
        // Used once and removed; the marking is off until the next press.
        EXPECT_FALSE(lead1->HasRegion());
        EXPECT_EQ(lead1->RegionMarkingMode(), 0);
        EXPECT_EQ(lead1->RegionFrameType(), 2);
    }
}

TEST_F(ErfassungBereiche, WerkzeugFormenUndLeereBereiche) {
    auto* form = oeffnenMitBild();
    int aufrufe = 0;
    capture::globZonentextErkennen = [&](capture::Bildanzeige&) { ++aufrufe; };
    // Tools 1 to 4 arm the shapes 1, 3, 2, 4; tool 0 arms none.
    struct Fall {
        int werkzeug, form;
    };
    for (const Fall f : {Fall{2, 3}, Fall{3, 2}, Fall{4, 4}, Fall{1, 1}, Fall{0, 0}}) {
        SCOPED_TRACE(f.werkzeug);
        form->SetRegionTool(f.werkzeug);
        // Cleared so that the shape armed in the previous round cannot satisfy the check; for tool
        // 0 this 0 must survive the press.
        lead1->setRegionMarkingMode(0);
        QTest::mousePress(lead1->viewport(), Qt::LeftButton, {}, client({10, 10}));
        EXPECT_EQ(lead1->RegionMarkingMode(), f.form);
        QTest::mouseRelease(lead1->viewport(), Qt::LeftButton, {}, client({10, 10}));
    }
    // Clicks without a drag leave no region and call no recognition.
    EXPECT_EQ(aufrufe, 0);

    // A region without width: the zone picture the press freed stays empty.
    form->SetRegionTool(1);
    // A picture is put in first, otherwise the press would have nothing to free and the check
    // would prove nothing.
    lead2->setBild(verlauf());
    QTest::mousePress(lead1->viewport(), Qt::LeftButton, {}, client({10, 10}));
    EXPECT_FALSE(lead2->hatBitmap());
    QTest::mouseRelease(lead1->viewport(), Qt::LeftButton, {}, client({10, 10}));
    lead1->SetRgnRect(5, 5, 0, 9);
    form->SaveBackground();
    EXPECT_FALSE(lead2->hatBitmap());

    // Without a picture the cancel does nothing.
    lead1->SetRgnRect(5, 5, 10, 10);
    // First the cancel with a picture: region, visible floater and the floater itself must all go.
    // The case without one follows after FreeBitmap.
    lead1->RegionToFloater();
    lead1->setFloaterVisible(true);
    form->CancelRegion();
    EXPECT_FALSE(lead1->HasRegion());
    EXPECT_FALSE(lead1->FloaterVisible());
    EXPECT_FALSE(lead1->hatFloater());
    lead1->FreeBitmap();
    form->CancelRegion();
    EXPECT_FALSE(lead1->hatBitmap());
}

TEST_F(ErfassungBereiche, OhneZonenmodusZoomtDerZug) {
    // Overrides SetUp before the form opens, so the same drag as in the zone test now zooms in and
    // leaves no region.
    core::globZonaleOCR = 0;
    auto* form = oeffnenMitBild();
    int aufrufe = 0;
    capture::globZonentextErkennen = [&](capture::Bildanzeige&) { ++aufrufe; };
    const double vorher = lead1->ZoomFactor();
    ziehen({20, 30}, {80, 70});
    EXPECT_EQ(aufrufe, 0);
    EXPECT_FALSE(lead1->HasRegion());
    EXPECT_GT(lead1->ZoomFactor(), vorher);
    Q_UNUSED(form);
}

}  // namespace
