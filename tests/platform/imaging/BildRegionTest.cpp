// Regions on the picture: marked with the mouse at any zoom and turn, read
// back in the picture's own pixels, and the picture operations on them.
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"

using platform::imaging::BildControl;

namespace {

// 100 x 60, every pixel its own colour: x in red, y in green.
QImage verlauf() {
    QImage b(100, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) b.setPixel(x, y, qRgb(x * 2, y * 4, 77));
    return b;
}

struct Ansicht {
    BildControl c;
    Ansicht() {
        c.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        c.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        c.resize(200, 200);
        c.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&c));
    }
    // Where a picture pixel lies in the control.
    QPoint client(QPointF bild) const {
        const QRectF r = c.bildRechteck();
        const double f = r.width() / c.BitmapWidth();
        return (r.topLeft() + bild * f).toPoint();
    }
    void ziehen(QPointF von, QPointF bis) {
        QTest::mousePress(c.viewport(), Qt::LeftButton, {}, client(von));
        QTest::mouseMove(c.viewport(), client((von + bis) / 2));
        QTest::mouseMove(c.viewport(), client(bis));
        QTest::mouseRelease(c.viewport(), Qt::LeftButton, {}, client(bis));
    }
};

}  // namespace

TEST(BildRegion, RechteckInBildkoordinatenBeiJedemZoomUndJederDrehung) {
    struct Fall {
        double zoom;
        int drehung;  // hundredths of a degree
        QSize bild;
    };
    const Fall faelle[] = {
        {100, 0, {100, 60}},    {200, 0, {100, 60}},     {50, 0, {100, 60}},     {300, 0, {100, 60}},
        {100, 9000, {60, 100}}, {200, -9000, {60, 100}}, {50, 18000, {100, 60}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.zoom << "% " << f.drehung);
        Ansicht a;
        a.c.setBild(verlauf());
        if (f.drehung) a.c.Rotate(f.drehung, 1, Qt::blue);
        ASSERT_EQ(a.c.bild().size(), f.bild);
        a.c.setFitMode(BildControl::FitZoom);
        a.c.setZoomFactor(f.zoom);
        a.c.setRegionMarkingMode(1);
        QSignalSpy fertig(&a.c, &BildControl::RegionDone);
        // Dragged from bottom right to top left: the same rectangle.
        a.ziehen({40, 36}, {8, 4});
        ASSERT_TRUE(a.c.HasRegion());
        EXPECT_EQ(fertig.count(), 1);
        EXPECT_NEAR(a.c.RegionLeft(), 8, 1);
        EXPECT_NEAR(a.c.RegionTop(), 4, 1);
        EXPECT_NEAR(a.c.RegionWidth(), 32, 1);
        EXPECT_NEAR(a.c.RegionHeight(), 32, 1);
        // The same region in twips; zooming does not move it on the picture.
        const double links = a.c.RegionLeft(), breite = a.c.RegionWidth();
        a.c.setScaleMode(BildControl::Twips);
        EXPECT_DOUBLE_EQ(a.c.RegionLeft(), links * 15);
        EXPECT_DOUBLE_EQ(a.c.RegionWidth(), breite * 15);
        a.c.setScaleMode(BildControl::Pixel);
        a.c.setZoomFactor(f.zoom * 1.5);
        EXPECT_DOUBLE_EQ(a.c.RegionLeft(), links);
        // A turn of the picture frees it.
        a.c.Rotate(9000, 1, Qt::blue);
        EXPECT_FALSE(a.c.HasRegion());
    }
}

TEST(BildRegion, FormenGummibandUndKlickOhneZug) {
    struct Fall {
        int modus;
        bool gummiband;
        QPointF von, bis;
        bool region;
    };
    const Fall faelle[] = {
        {1, false, {10, 10}, {50, 30}, true},
        {2, false, {10, 10}, {50, 30}, true},
        {3, false, {10, 10}, {50, 30}, true},
        // The rubber band, when armed, takes the drag.
        {1, true, {10, 10}, {50, 30}, false},
        {0, false, {10, 10}, {50, 30}, false},
        // A press without a drag marks nothing.
        {1, false, {20, 20}, {20, 20}, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << "Modus " << f.modus << (f.gummiband ? " mit Band" : ""));
        Ansicht a;
        a.c.setBild(verlauf());
        a.c.setRegionMarkingMode(f.modus);
        a.c.setRubberBandEnabled(f.gummiband);
        QSignalSpy fertig(&a.c, &BildControl::RegionDone);
        QSignalSpy band(&a.c, &BildControl::RubberBandDone);
        a.ziehen(f.von, f.bis);
        EXPECT_EQ(a.c.HasRegion(), f.region);
        EXPECT_EQ(fertig.count(), f.region ? 1 : 0);
        EXPECT_EQ(band.count(), f.gummiband ? 1 : 0);
        if (f.region) {
            EXPECT_NEAR(a.c.RegionLeft(), 10, 1);
            EXPECT_NEAR(a.c.RegionWidth(), 40, 1);
            EXPECT_NEAR(a.c.RegionHeight(), 20, 1);
            // The ellipse leaves its rectangle's corners out.
            EXPECT_EQ(a.c.region().contains(QPointF(10.5, 10.5)), f.modus == 1);
        }
    }
    // Free hand: the rectangle around the points passed.
    Ansicht a;
    a.c.setBild(verlauf());
    a.c.setRegionMarkingMode(4);
    QTest::mousePress(a.c.viewport(), Qt::LeftButton, {}, a.client({20, 10}));
    QTest::mouseMove(a.c.viewport(), a.client({60, 20}));
    QTest::mouseMove(a.c.viewport(), a.client({30, 50}));
    QTest::mouseRelease(a.c.viewport(), Qt::LeftButton, {}, a.client({30, 50}));
    EXPECT_NEAR(a.c.RegionLeft(), 20, 1);
    EXPECT_NEAR(a.c.RegionTop(), 10, 1);
    EXPECT_NEAR(a.c.RegionWidth(), 40, 1);
    EXPECT_NEAR(a.c.RegionHeight(), 40, 1);
    // The outline is drawn while shown: the pixels under the left edge are no longer the picture's.
    a.c.setRegionFrameType(2);
    const QImage gezeigt = a.c.viewport()->grab().toImage();
    a.c.setRegionFrameType(0);
    const QImage ohne = a.c.viewport()->grab().toImage();
    EXPECT_NE(gezeigt, ohne);
}

TEST(BildRegion, CombineJePixel) {
    // Destination 4 x 1 over source 4 x 1; the source's second to fourth
    // pixels go onto the destination's first to third.
    const QRgb ziel[4] = {qRgb(0x0F, 0xF0, 0x80), qRgb(200, 100, 50), qRgb(10, 20, 30), qRgb(1, 2, 3)};
    const QRgb quelle[4] = {qRgb(9, 9, 9), qRgb(0x3C, 0x3C, 0xFF), qRgb(100, 200, 250), qRgb(5, 5, 5)};
    struct Fall {
        const char* was;
        int art;
        QRgb erwartet[3];
    };
    const Fall faelle[] = {
        {"Kopie",
         BildControl::CombineQuelle | BildControl::CombineKopie,
         {qRgb(0x3C, 0x3C, 0xFF), qRgb(100, 200, 250), qRgb(5, 5, 5)}},
        {"Und", BildControl::CombineUnd, {qRgb(0x0C, 0x30, 0x80), qRgb(200 & 100, 100 & 200, 50 & 250), qRgb(0, 4, 4)}},
        {"Oder",
         BildControl::CombineOder,
         {qRgb(0x3F, 0xFC, 0xFF), qRgb(200 | 100, 100 | 200, 50 | 250), qRgb(15, 21, 31)}},
        {"Xor",
         BildControl::CombineXor,
         {qRgb(0x33, 0xCC, 0x7F), qRgb(200 ^ 100, 100 ^ 200, 50 ^ 250), qRgb(15, 17, 27)}},
        {"Addieren", BildControl::CombineAddieren, {qRgb(0x4B, 0xFF, 0xFF), qRgb(255, 255, 255), qRgb(15, 25, 35)}},
        {"Abziehen", BildControl::CombineAbziehen, {qRgb(0, 0xB4, 0), qRgb(100, 0, 0), qRgb(5, 15, 25)}},
        {"Kopie invers",
         BildControl::CombineKopie | BildControl::CombineQuelleInvers,
         {qRgb(0xC3, 0xC3, 0x00), qRgb(155, 55, 5), qRgb(250, 250, 250)}},
    };
    QImage q(4, 1, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x) q.setPixel(x, 0, quelle[x]);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        BildControl c;
        QImage z(4, 1, QImage::Format_RGB32);
        for (int x = 0; x < 4; ++x) z.setPixel(x, 0, ziel[x]);
        c.setBild(z);
        // Wider than both: what lies beyond either picture is left alone.
        c.Combine(0, 0, 9, 1, q, 1, 0, f.art);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(c.bild().pixel(x, 0), f.erwartet[x]) << x;
        EXPECT_EQ(c.bild().pixel(3, 0), ziel[3]);
    }
    // In twips, and a blank new picture of the asked size and depth.
    BildControl c;
    c.setScaleMode(BildControl::Twips);
    c.CreateBitmap(4 * 15, 2 * 15, 8);
    EXPECT_EQ(c.bild().size(), QSize(4, 2));
    EXPECT_EQ(c.BitsPerPixel(), 8);
    EXPECT_EQ(c.bild().pixelColor(0, 0), QColor(Qt::white));
    c.ConvertColors(24);
    EXPECT_EQ(c.BitsPerPixel(), 24);
    c.Combine(15, 15, 30, 15, q, 0, 0, 0x120);
    EXPECT_EQ(c.bild().pixel(1, 1), quelle[0]);
    EXPECT_EQ(c.bild().pixel(2, 1), quelle[1]);
    EXPECT_EQ(c.bild().pixel(3, 1), qRgb(255, 255, 255));
    EXPECT_EQ(c.bild().pixel(1, 0), qRgb(255, 255, 255));
}

TEST(BildRegion, FloaterUndFreigeben) {
    BildControl c;
    c.setBild(verlauf());
    c.SetRgnRect(10, 5, 20, 10);
    c.RegionToFloater();
    EXPECT_EQ(c.hatFloater(), true);
    c.setFloaterVisible(true);
    EXPECT_TRUE(c.FloaterVisible());
    c.FreeRegion();
    c.setFloaterVisible(false);
    c.setFloaterBitmap(QImage());
    EXPECT_FALSE(c.HasRegion());
    EXPECT_FALSE(c.FloaterVisible());
    EXPECT_FALSE(c.hatFloater());
    // A new picture frees the region.
    c.SetRgnRect(1, 1, 5, 5);
    c.setBild(verlauf());
    EXPECT_FALSE(c.HasRegion());
}

TEST(BildRegion, ZeichenEinstellungGlaettetOderNicht) {
    // A checkerboard at half size: smooth drawing mixes grey, fast drawing keeps black or white.
    QImage schach(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) schach.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    for (int einstellung : {0, 1, 2}) {
        SCOPED_TRACE(einstellung);
        Ansicht a;
        a.c.PaintSettingA = einstellung;
        a.c.setBild(schach);
        a.c.setFitMode(BildControl::FitZoom);
        a.c.setZoomFactor(50);
        const QImage g = a.c.viewport()->grab().toImage();
        const QColor mitte = g.pixelColor(a.c.bildRechteck().center().toPoint());
        const bool grau = mitte.red() > 40 && mitte.red() < 215;
        EXPECT_EQ(grau, einstellung != 1);
    }
}
