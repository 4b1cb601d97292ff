#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/text/Error.h"
#include "support/Seitenkopie.h"

using platform::imaging::BildControl;
namespace code = platform::imaging::code;

namespace {

QImage einfarbig(QColor c, int w, int h) {
    QImage b(w, h, QImage::Format_RGB32);
    b.fill(c);
    return b;
}

// Left half red, right half blue, a 4 x 4 black square around (150, 100).
QImage zweiHaelften() {
    QImage b(200, 200, QImage::Format_RGB32);
    b.fill(Qt::red);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x) b.setPixel(x, y, qRgb(0, 0, 255));
    for (int y = 98; y < 102; ++y)
        for (int x = 148; x < 152; ++x) b.setPixel(x, y, qRgb(0, 0, 0));
    return b;
}

// A shown control whose viewport is exactly w x h pixels.
struct Ansicht {
    BildControl c;
    Ansicht(int w, int h, bool leisten = false) {
        if (!leisten) {
            c.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            c.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        c.resize(w, h);
        c.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&c));
    }
    QWidget* vp() { return c.viewport(); }
    QColor pixel(QPoint p) { return c.viewport()->grab().toImage().pixelColor(p); }
};

}  // namespace

TEST(BildControl, FitModesSetzenDenZoomfaktor) {
    Ansicht a(220, 120, true);
    const int leiste = a.c.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &a.c);
    struct Fall {
        QSize bild;
        int modus;
        double zoom;
    };
    const std::vector<Fall> faelle = {
        {{400, 100}, BildControl::FitBreite, 55.0},
        {{400, 100}, BildControl::FitSeite, 55.0},
        {{100, 400}, BildControl::FitSeite, 30.0},
        // Fit to width leaves room for the vertical scroll bar a tall page needs.
        {{100, 400}, BildControl::FitBreite, (220.0 - leiste)},
    };
    for (const Fall& f : faelle) {
        a.c.setBild(einfarbig(Qt::white, f.bild.width(), f.bild.height()));
        a.c.setFitMode(f.modus);
        EXPECT_NEAR(a.c.ZoomFactor(), f.zoom, 0.01) << f.bild.width() << "x" << f.bild.height() << " " << f.modus;
    }
    // Zoom mode takes over the zoom the fit gave; steps of 5 go from there.
    a.c.setFitMode(BildControl::FitSeite);
    a.c.setFitMode(BildControl::FitZoom);
    EXPECT_NEAR(a.c.ZoomFactor(), 30.0, 0.01);
    a.c.setZoomFactor(a.c.ZoomFactor() + 5);
    EXPECT_NEAR(a.c.bildRechteck().height(), 140.0, 0.01);
    EXPECT_THROW(a.c.setZoomFactor(0), platform::Error);
}

TEST(BildControl, SeitenLadenSpeichernUndBearbeiten) {
    QTemporaryDir dir;
    const QString tif = dir.filePath("drei.tif");
    const QList<QColor> farben = {Qt::red, Qt::green, Qt::blue};
    for (const QColor& f : farben)
        platform::imaging::speichern(einfarbig(f, 30, 10), tif, code::TiffPackBits, 24, 50, 1);
    BildControl c;
    EXPECT_FALSE(c.hatBitmap());
    c.GetFileInfo(tif, 0, 1);
    EXPECT_EQ(c.FilePageCount(), 3);
    c.Load(tif, 0, 2, 1);
    EXPECT_EQ(c.bild().pixelColor(0, 0), QColor(Qt::green));
    c.Rotate(9000, 1, QColor(0, 0, 255));
    EXPECT_EQ(c.BitmapWidth(), 10);
    EXPECT_EQ(c.BitmapHeight(), 30);
    c.Invert();
    EXPECT_EQ(c.bild().pixelColor(0, 0), QColor(255, 0, 255));
    EXPECT_EQ(c.BitsPerPixel(), 24);

    // Page list: the selected page is shown, edited and saved.
    c.BitmapListClear();
    for (const QColor& f : farben) c.InsertBitmap(-1, einfarbig(f, 4, 2));
    c.InsertBitmap(0, einfarbig(Qt::black, 4, 2));
    EXPECT_EQ(c.BitmapListCount(), 4);
    c.setBitmapListIndex(2);
    EXPECT_EQ(c.bild().pixelColor(0, 0), QColor(Qt::green));
    c.Rotate(9000, 1, Qt::blue);
    c.Save(dir.filePath("seite.jpg"), code::Jpeg, 24, 2, 0);
    EXPECT_EQ(platform::imaging::ladeSeite(dir.filePath("seite.jpg")).size(), QSize(2, 4));
    c.setBitmapListIndex(3);
    EXPECT_EQ(c.BitmapWidth(), 4);
    EXPECT_THROW(c.setBitmapListIndex(4), platform::Error);
    c.FreeBitmap();
    EXPECT_FALSE(c.hatBitmap());
    EXPECT_EQ(c.BitmapListCount(), 0);
    EXPECT_THROW(c.Load(dir.filePath("fehlt.tif")), platform::Error);
}

// With a bound a large page is shown from a reduced copy, but fit, zoom and
// size are those of the file's page, and saving writes the whole page with
// the edits made since.
TEST(BildControl, VerkleinertGezeigtGanzGespeichert) {
    QTemporaryDir dir;
    const QString tif = dir.filePath("gross.tif");
    platform::imaging::speichern(zweiHaelften().scaled(1000, 600), tif, code::TiffLzw, 24, 50, 0);
    Ansicht a(250, 150);
    a.c.setAnzeigegrenze(QSize(200, 200));
    a.c.Load(tif, 0, 0, 1);
    EXPECT_TRUE(a.c.verkleinert());
    EXPECT_EQ(a.c.bild().size(), QSize(200, 120));
    EXPECT_EQ(a.c.BitmapWidth(), 1000);
    EXPECT_EQ(a.c.BitmapHeight(), 600);
    a.c.setFitMode(BildControl::FitSeite);
    EXPECT_DOUBLE_EQ(a.c.ZoomFactor(), 25.0);
    EXPECT_EQ(a.c.bildRechteck().size(), QSizeF(250, 150));
    EXPECT_EQ(a.pixel({10, 75}), QColor(Qt::red));
    EXPECT_EQ(a.pixel({240, 75}), QColor(Qt::blue));

    a.c.Rotate(9000, 1, Qt::white);
    EXPECT_EQ(a.c.BitmapWidth(), 600);
    EXPECT_EQ(a.c.BitmapHeight(), 1000);
    a.c.Save(dir.filePath("gedreht.tif"), code::TiffLzw, 24, 50, 0);
    const QImage gespeichert = platform::imaging::ladeSeite(dir.filePath("gedreht.tif"));
    ASSERT_EQ(gespeichert.size(), QSize(600, 1000));
    // Turned clockwise: the red left half is on top.
    EXPECT_EQ(gespeichert.pixelColor(300, 100), QColor(Qt::red));
    EXPECT_EQ(gespeichert.pixelColor(300, 900), QColor(Qt::blue));

    // A page within the bound, or without one, comes whole.
    a.c.setAnzeigegrenze(QSize());
    a.c.Load(tif, 0, 0, 1);
    EXPECT_FALSE(a.c.verkleinert());
    EXPECT_EQ(a.c.bild().size(), QSize(1000, 600));
}

TEST(BildControl, GummibandZoomtAufDasRechteck) {
    struct Fall {
        int scaleMode;
        QPoint von, bis;
        double links, oben, breite, hoehe, zoom;
    };
    const std::vector<Fall> faelle = {
        {BildControl::Pixel, {50, 50}, {150, 100}, 50, 50, 100, 50, 200},
        {BildControl::Twips, {50, 50}, {150, 100}, 750, 750, 1500, 750, 200},
        // Dragged up and left: the same rectangle.
        {BildControl::Pixel, {150, 100}, {50, 50}, 50, 50, 100, 50, 200},
        // A click without drag reports an empty band, which zooms nothing.
        {BildControl::Pixel, {70, 70}, {70, 70}, 70, 70, 0, 0, 100},
    };
    for (const Fall& f : faelle) {
        Ansicht a(200, 200);
        a.c.setBild(zweiHaelften());
        a.c.setScaleMode(f.scaleMode);
        // As the forms do: the press arms the band.
        QObject::connect(&a.c, &BildControl::MouseDown, &a.c, [&](int knopf, int, double, double) {
            if (knopf == 1) {
                a.c.setRubberBandEnabled(true);
                a.c.setMousePointer(BildControl::ZeigerKreuz);
            }
        });
        int fertig = 0;
        QObject::connect(&a.c, &BildControl::RubberBandDone, &a.c, [&] {
            ++fertig;
            a.c.ZoomToRect(a.c.RubberBandLeft(), a.c.RubberBandTop(), a.c.RubberBandWidth(), a.c.RubberBandHeight());
        });
        QTest::mousePress(a.vp(), Qt::LeftButton, {}, f.von);
        QTest::mouseMove(a.vp(), f.bis);
        QTest::mouseRelease(a.vp(), Qt::LeftButton, {}, f.bis);
        EXPECT_EQ(fertig, 1);
        EXPECT_DOUBLE_EQ(a.c.RubberBandLeft(), f.links);
        EXPECT_DOUBLE_EQ(a.c.RubberBandTop(), f.oben);
        EXPECT_DOUBLE_EQ(a.c.RubberBandWidth(), f.breite);
        EXPECT_DOUBLE_EQ(a.c.RubberBandHeight(), f.hoehe);
        EXPECT_NEAR(a.c.ZoomFactor(), f.zoom, 0.01);
        if (f.breite > 0) {
            EXPECT_EQ(a.c.FitMode(), BildControl::FitZoom);
            const QPointF mitte = a.c.sichtbarerTeil().center();
            EXPECT_NEAR(mitte.x(), 100, 1);
            EXPECT_NEAR(mitte.y(), 75, 1);
        }
    }
}

TEST(BildControl, OhneScharfesGummibandOderBeiPanKeinBand) {
    Ansicht a(200, 200);
    a.c.setBild(zweiHaelften());
    a.c.setZoomFactor(200);
    QSignalSpy band(&a.c, &BildControl::RubberBandDone);
    QTest::mousePress(a.vp(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseRelease(a.vp(), Qt::LeftButton, {}, {80, 80});
    EXPECT_EQ(band.count(), 0);
    // Auto-scroll drags the page instead, even with the band armed.
    a.c.setRubberBandEnabled(true);
    a.c.setAutoPan(true);
    const int x0 = a.c.horizontalScrollBar()->value(), y0 = a.c.verticalScrollBar()->value();
    QTest::mousePress(a.vp(), Qt::LeftButton, {}, {150, 150});
    QTest::mouseMove(a.vp(), {100, 120});
    QTest::mouseRelease(a.vp(), Qt::LeftButton, {}, {100, 120});
    EXPECT_EQ(band.count(), 0);
    EXPECT_EQ(a.c.horizontalScrollBar()->value(), x0 + 50);
    EXPECT_EQ(a.c.verticalScrollBar()->value(), y0 + 30);
}

TEST(BildControl, LupeFolgtDerMausUndVergroessert) {
    Ansicht a(200, 200);
    a.c.setBild(zweiHaelften());
    EXPECT_NE(a.c.MoveMagnifierGlass(10, 10), 0);  // not started
    a.c.StartMagnifier(40, 30, 400, Qt::red, Qt::gray, false, 1, false, 0, true, true);
    EXPECT_TRUE(a.c.MagnifierActive());
    // The viewer's handlers: a left press shows the glass, moves carry it.
    QObject::connect(&a.c, &BildControl::MouseDown, &a.c, [&](int knopf, int, double x, double y) {
        if (knopf == 1 && a.c.MoveMagnifierGlass(x, y) == 0) a.c.ShowMagnifierGlass(true);
    });
    QObject::connect(&a.c, &BildControl::MouseMove, &a.c, [&](int, int, double x, double y) {
        if (a.c.glasSichtbar()) a.c.MoveMagnifierGlass(x, y);
    });
    QObject::connect(&a.c, &BildControl::MouseUp, &a.c, [&](int knopf, int, double, double) {
        if (knopf == 1) a.c.ShowMagnifierGlass(false);
    });
    QTest::mousePress(a.vp(), Qt::LeftButton, {}, {50, 100});
    EXPECT_TRUE(a.c.glasSichtbar());
    EXPECT_EQ(a.c.glasRechteck(), QRect(30, 85, 40, 30));
    EXPECT_EQ(a.vp()->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(a.pixel({50, 100}), QColor(Qt::red));
    QTest::mouseMove(a.vp(), {150, 100});
    EXPECT_EQ(a.c.glasRechteck().center(), QPoint(149, 99));
    // Four times: the 4 px square fills 16 px of the glass; beside it in the
    // plain page lies the blue half.
    EXPECT_EQ(a.pixel({156, 100}), QColor(Qt::black));
    QTest::mouseRelease(a.vp(), Qt::LeftButton, {}, {150, 100});
    EXPECT_FALSE(a.c.glasSichtbar());
    EXPECT_EQ(a.pixel({156, 100}), QColor(0, 0, 255));
    EXPECT_NE(a.vp()->cursor().shape(), Qt::BlankCursor);

    a.c.setScaleMode(BildControl::Twips);
    EXPECT_EQ(a.c.MoveMagnifierGlass(750, 1500), 0);
    EXPECT_EQ(a.c.glasRechteck(), QRect(30, 85, 40, 30));
    a.c.StopMagnifier();
    EXPECT_FALSE(a.c.MagnifierActive());
    EXPECT_NE(a.c.ShowMagnifierGlass(true), 0);
}

TEST(BildControl, NavigatorZeigtUndMeldetSeinSchliessen) {
    Ansicht a(200, 200);
    a.c.setBild(zweiHaelften());
    a.c.setZoomFactor(400);
    a.c.PanWindowLeft = 110;
    a.c.PanWindowTop = 320;
    a.c.PanWindowCaption = QStringLiteral("Navigator");
    QSignalSpy ereignis(&a.c, &BildControl::PanWindowEvent);
    a.c.ShowPanWindow(true);
    QWidget* nav = a.c.panFenster();
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->isVisible());
    EXPECT_EQ(nav->windowTitle(), QStringLiteral("Navigator"));
    EXPECT_EQ(nav->geometry(), QRect(110, 320, 250, 200));
    // A press in the navigator brings that part of the page into view.
    QTest::mouseClick(nav, Qt::LeftButton, {}, {225, 190});
    EXPECT_GT(a.c.sichtbarerTeil().center().x(), 150);
    EXPECT_GT(a.c.sichtbarerTeil().center().y(), 150);
    // Hidden from code: no event; closed by the user: code 2.
    a.c.ShowPanWindow(false);
    EXPECT_FALSE(nav->isVisible());
    EXPECT_EQ(ereignis.count(), 0);
    a.c.ShowPanWindow(true);
    nav->close();
    ASSERT_EQ(ereignis.count(), 1);
    EXPECT_EQ(ereignis.at(0).at(0).toInt(), 2);
}

TEST(BildControl, MauszeigerUndZwischenablage) {
    BildControl c;
    const std::vector<std::pair<int, Qt::CursorShape>> zeiger = {
        {BildControl::ZeigerKreuz, Qt::CrossCursor},
        {BildControl::ZeigerVerschieben, Qt::SizeAllCursor},
        {BildControl::ZeigerSanduhr, Qt::WaitCursor},
        {BildControl::ZeigerStandard, Qt::ArrowCursor},
    };
    for (auto [wert, form] : zeiger) {
        c.setMousePointer(wert);
        EXPECT_EQ(c.viewport()->cursor().shape(), form) << wert;
    }

    QApplication::clipboard()->setText(QStringLiteral("nur Text"));
    EXPECT_EQ(c.PasteFromClipboard(BildControl::PasteTest), 0);
    EXPECT_THROW(c.PasteFromClipboard(0), platform::Error);
    c.setBild(zweiHaelften());
    c.Rotate(18000, 1, Qt::blue);
    c.CopyToClipboard(11);
    BildControl ziel;
    EXPECT_NE(ziel.PasteFromClipboard(BildControl::PasteTest), 0);
    EXPECT_EQ(ziel.PasteFromClipboard(0), 0);
    EXPECT_EQ(ziel.bild().pixelColor(0, 0), QColor(0, 0, 255));  // as shown: turned
    EXPECT_EQ(ziel.BitmapWidth(), 200);
}

namespace {

// Every pixel its own colour: any reduction shows as a blur.
QImage feinmuster(int w, int h, bool alpha = false) {
    QImage b(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y,
                       qRgba((x * 37 + y * 11) % 256, (x * 13 + y * 71) % 256, (x * y + 5 * x) % 256,
                             alpha ? (x / 7 + y) % 256 : 255));
    b.setDotsPerMeterX(11811);  // 300 dpi
    b.setDotsPerMeterY(11811);
    return b;
}

using testhilfe::fremdePixel;
using testhilfe::warteAufKopie;

}  // namespace

// A page much larger than shown is decoded at the size shown first; once
// the larger copy has arrived the magnifier shows the file's own pixels, a
// zoom to 100 % shows them 1:1, and the page keeps its size on paper.
TEST(BildControl, ErstInGezeigterGroesseDannDieGroessereKopie) {
    QTemporaryDir dir;
    const QImage muster = feinmuster(800, 1100);
    struct Fall {
        const char* datei;
        std::function<void(const QString&)> schreiben;
        int seite;
    };
    const Fall faelle[] = {
        {"rgb.png", [&](const QString& p) { muster.save(p, "PNG"); }, 1},
        {"rgba.png", [&](const QString& p) { feinmuster(800, 1100, true).save(p, "PNG"); }, 1},
        {"bild.jpg", [&](const QString& p) { muster.save(p, "JPEG", 90); }, 1},
        {"bild.bmp", [&](const QString& p) { muster.save(p, "BMP"); }, 1},
        {"seiten.tif",
         [&](const QString& p) {
             for (int i = 0; i < 3; ++i)
                 platform::imaging::speichern(i == 1 ? muster : muster.mirrored(), p, code::TiffLzw, 24, 0, 1);
         },
         2},
        {"grau.tif", [&](const QString& p) { platform::imaging::speichern(muster, p, code::TiffPackBits, 8, 0, 0); },
         1},
        {"sw.tif", [&](const QString& p) { platform::imaging::speichern(muster, p, code::TiffG4, 1, 0, 0); }, 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        const QString pfad = dir.filePath(f.datei);
        f.schreiben(pfad);
        // The file's own pixels, as the layer decodes the whole page.
        const QImage datei = platform::imaging::ladeSeite(pfad, f.seite).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(datei.size(), QSize(800, 1100));

        Ansicht a(200, 150);
        a.c.setAnzeigegrenze(BildControl::anzeigegrenzeVorgabe());
        a.c.setZoomFactor(25);
        a.c.Load(pfad, 0, f.seite, 1);
        EXPECT_TRUE(a.c.kopieAusstehend());
        EXPECT_EQ(a.c.BitmapWidth(), 800);
        ASSERT_TRUE(warteAufKopie(a.c));

        // At 25 % a glass of four times shows the page 1:1 around (300, 400).
        a.c.StartMagnifier(80, 80, 400, Qt::red, Qt::gray, false, 0, false, 0, true, true);
        ASSERT_EQ(a.c.MoveMagnifierGlass(75, 100), 0);
        ASSERT_EQ(a.c.ShowMagnifierGlass(true), 0);
        const QImage glas = a.vp()->grab().toImage();
        int besteFremde = 60;
        for (int d = -1; d <= 1; ++d)
            besteFremde = std::min(besteFremde, fremdePixel(glas, 45, 100, datei, 270 + d, 400, 60));
        EXPECT_LE(besteFremde, 2);
        a.c.StopMagnifier();

        a.c.setZoomFactor(100);
        const QImage voll = a.vp()->grab().toImage();
        for (int y : {0, 75, 149}) EXPECT_EQ(fremdePixel(voll, 0, y, datei, 0, y, 200), 0) << "Zeile " << y;

        // Its size on paper is the file's, also from a copy reduced for a bound.
        const double zoll = datei.width() / (datei.dotsPerMeterX() * 0.0254);
        EXPECT_NEAR(a.c.bild().width() / (a.c.bild().dotsPerMeterX() * 0.0254), zoll, 0.02);
        a.c.setAnzeigegrenze(QSize(500, 500));
        a.c.setZoomFactor(10);
        a.c.Load(pfad, 0, f.seite, 1);
        ASSERT_TRUE(warteAufKopie(a.c));
        EXPECT_EQ(a.c.bild().height(), 500);
        EXPECT_NEAR(a.c.bild().width() / (a.c.bild().dotsPerMeterX() * 0.0254), zoll, 0.02);

        // Beyond the bound, 100 % and the glass still show the file's own
        // pixels, at the top and in the middle of the page.
        a.c.setZoomFactor(100);
        const QImage oben = testhilfe::gezeigtNaeher(a.c);
        for (int y : {0, 149}) EXPECT_EQ(fremdePixel(oben, 0, y, datei, 0, y, 200), 0) << "oben, Zeile " << y;
        a.c.zentriereAuf(QPointF(400, 550));
        const QImage mitte = testhilfe::gezeigtNaeher(a.c);
        for (int y : {0, 149}) EXPECT_EQ(fremdePixel(mitte, 0, y, datei, 300, 475 + y, 200), 0) << "Mitte, Zeile " << y;
        a.c.setZoomFactor(25);
        a.c.zentriereAuf(QPointF(0, 0));
        a.c.StartMagnifier(80, 80, 400, Qt::red, Qt::gray, false, 0, false, 0, true, true);
        ASSERT_EQ(a.c.MoveMagnifierGlass(75, 100), 0);
        ASSERT_EQ(a.c.ShowMagnifierGlass(true), 0);
        const QImage naeher = testhilfe::gezeigtNaeher(a.c);
        besteFremde = 60;
        for (int d = -1; d <= 1; ++d)
            besteFremde = std::min(besteFremde, fremdePixel(naeher, 45, 100, datei, 270 + d, 400, 60));
        EXPECT_LE(besteFremde, 2) << "Lupe";
        a.c.StopMagnifier();
    }
}

// Scrolled on while a part at the file's pixels is decoded: one part is
// made at a time, and the one for where the view now stands follows.
TEST(BildControl, AusschnittFolgtDemBlaettern) {
    QTemporaryDir dir;
    const QImage muster = feinmuster(800, 3000);
    const QString tif = dir.filePath("lang.tif");
    platform::imaging::speichern(muster, tif, code::TiffLzw, 24, 0, 0);
    Ansicht a(200, 150);
    a.c.setAnzeigegrenze(QSize(500, 500));
    a.c.setZoomFactor(10);
    a.c.Load(tif, 0, 1, 1);
    ASSERT_TRUE(warteAufKopie(a.c));
    a.c.setZoomFactor(100);
    a.vp()->grab();
    EXPECT_TRUE(a.c.ausschnittAusstehend());
    a.c.zentriereAuf(QPointF(400, 2500));
    a.vp()->grab();  // asks for the bottom while the top is being made
    const QImage unten = testhilfe::gezeigtNaeher(a.c);
    EXPECT_FALSE(a.c.ausschnittAusstehend());
    for (int y : {0, 149}) EXPECT_EQ(fremdePixel(unten, 0, y, muster, 300, 2425 + y, 200), 0) << "Zeile " << y;
}

// What happens to the page before its larger copy arrives holds for that
// copy too; a copy of a page no longer shown never replaces the one shown.
TEST(BildControl, GroessereKopieFolgtDenAenderungen) {
    QTemporaryDir dir;
    const QImage muster = feinmuster(800, 1100);
    const QString tif = dir.filePath("seiten.tif");
    platform::imaging::speichern(muster, tif, code::TiffLzw, 24, 0, 1);
    platform::imaging::speichern(muster.mirrored(true, false), tif, code::TiffLzw, 24, 0, 1);
    Ansicht a(200, 150);
    a.c.setAnzeigegrenze(BildControl::anzeigegrenzeVorgabe());
    a.c.setZoomFactor(25);
    a.c.Load(tif, 0, 1, 1);
    a.c.Load(tif, 0, 2, 1);
    a.c.Rotate(9000, 1, Qt::white);
    ASSERT_TRUE(warteAufKopie(a.c));
    EXPECT_EQ(a.c.BitmapWidth(), 1100);
    EXPECT_EQ(a.c.BitmapHeight(), 800);
    const QImage soll = muster.mirrored(true, false).transformed(QTransform().rotate(90));
    a.c.setZoomFactor(100);
    const QImage voll = a.vp()->grab().toImage();
    for (int y : {0, 149}) EXPECT_EQ(fremdePixel(voll, 0, y, soll, 0, y, 200), 0) << "Zeile " << y;
    // Saved, the page is the file's whole page with the turn.
    a.c.Save(dir.filePath("gedreht.tif"), code::TiffLzw, 24, 0, 0);
    EXPECT_EQ(platform::imaging::ladeSeite(dir.filePath("gedreht.tif")).convertToFormat(QImage::Format_RGB32), soll);

    // Reduced for a bound and turned: 100 % shows the turned file pixels.
    a.c.setAnzeigegrenze(QSize(500, 500));
    a.c.setZoomFactor(25);
    a.c.Load(tif, 0, 2, 1);
    a.c.Rotate(9000, 1, Qt::white);
    ASSERT_TRUE(warteAufKopie(a.c));
    a.c.setZoomFactor(100);
    a.c.zentriereAuf(QPointF(550, 400));
    const QImage naeher = testhilfe::gezeigtNaeher(a.c);
    for (int y : {0, 149}) EXPECT_EQ(fremdePixel(naeher, 0, y, soll, 450, 325 + y, 200), 0) << "Zeile " << y;
}
