/*
 * Runs the page operations on tiny images built in memory and compares the results with values
 * worked out by hand, so no file is read. Turns, flips and inversion are checked pixel by pixel
 * through a small page of six distinct colours, which shows any misplaced pixel. Further cases
 * cover one-bit pages, the fill colour around a freely turned page, the limits of brightness and
 * contrast, and the byte order of colour numbers.
 */
#include <gtest/gtest.h>

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Bildoperationen.h"

using namespace platform::imaging;

namespace {

// 3 x 2 page, every pixel its own grey-free colour:
//   a b c
//   d e f
const QRgb a = qRgb(10, 0, 0), b = qRgb(20, 0, 0), c = qRgb(30, 0, 0);
const QRgb d = qRgb(0, 40, 0), e = qRgb(0, 50, 0), f = qRgb(0, 60, 0);

QImage probe() {
    QImage img(3, 2, QImage::Format_RGB32);
    const QRgb werte[2][3] = {{a, b, c}, {d, e, f}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) img.setPixel(x, y, werte[y][x]);
    return img;
}

// Reads through pixel(), which resolves a colour table, so one-bit and 32-bit images compare by
// the colours seen, not by their stored bits.
std::vector<std::vector<QRgb>> zeilen(const QImage& img) {
    std::vector<std::vector<QRgb>> z(size_t(img.height()));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) z[size_t(y)].push_back(img.pixel(x, y));
    return z;
}

using Raster = std::vector<std::vector<QRgb>>;

}  // namespace

TEST(Bildoperationen, DrehenKippenSpiegelnPixelgenau) {
    const QColor blau(0, 0, 255);
    struct Fall {
        const char* was;
        QImage ergebnis;
        Raster erwartet;
    };
    // Angles are hundredths of a degree, positive clockwise: 9000 turns the 3 x 2 page into 2 x 3,
    // and its left column read upwards (d, a) becomes the top row. 27000 must equal -9000.
    const std::vector<Fall> faelle = {
        {"rechts 90", drehen(probe(), 9000, true, blau), {{d, a}, {e, b}, {f, c}}},
        {"links 90", drehen(probe(), -9000, true, blau), {{c, f}, {b, e}, {a, d}}},
        {"270", drehen(probe(), 27000, true, blau), {{c, f}, {b, e}, {a, d}}},
        {"180", drehen(probe(), 18000, true, blau), {{f, e, d}, {c, b, a}}},
        {"180 ohne Vergrößern", drehen(probe(), 18000, false, blau), {{f, e, d}, {c, b, a}}},
        {"360", drehen(probe(), 36000, true, blau), {{a, b, c}, {d, e, f}}},
        {"kippen", kippen(probe()), {{d, e, f}, {a, b, c}}},
        {"spiegeln", spiegeln(probe()), {{c, b, a}, {f, e, d}}},
        // The tool bars mirror by flipping and turning by 180 degrees.
        {"kippen + 180", drehen(kippen(probe()), 18000, true, blau), {{c, b, a}, {f, e, d}}},
        {"invertieren",
         invertieren(probe()),
         {{qRgb(245, 255, 255), qRgb(235, 255, 255), qRgb(225, 255, 255)},
          {qRgb(255, 215, 255), qRgb(255, 205, 255), qRgb(255, 195, 255)}}},
    };
    for (const Fall& fall : faelle) EXPECT_EQ(zeilen(fall.ergebnis), fall.erwartet) << fall.was;
}

TEST(Bildoperationen, SchwarzweissBleibtEinBitUndExakt) {
    QImage mono(3, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // On a one-bit image fill and setPixel take colour table indexes, here 1 for white and 0 for
    // black.
    mono.fill(1u);
    mono.setPixel(0, 0, 0u);  // black top left
    const QRgb s = qRgb(0, 0, 0), w = qRgb(255, 255, 255);
    const QImage rechts = drehen(mono, 9000, true, Qt::blue);
    EXPECT_EQ(bitsProPixel(rechts), 1);
    EXPECT_EQ(zeilen(rechts), (Raster{{w, s}, {w, w}, {w, w}}));
    const QImage inv = invertieren(mono);
    EXPECT_EQ(bitsProPixel(inv), 1);
    EXPECT_EQ(zeilen(inv), (Raster{{w, s, s}, {s, s, s}}));
    EXPECT_EQ(bitsProPixel(spiegeln(mono)), 1);
}

TEST(Bildoperationen, FreierWinkelFuelltDieEcken) {
    QImage weiss(40, 20, QImage::Format_RGB32);
    weiss.fill(Qt::white);
    const QColor blau(0, 0, 255);
    const QImage gross = drehen(weiss, 4500, true, blau);
    // 45 degrees: the box holding the turned page is (40 + 20) / sqrt(2) on each side.
    EXPECT_NEAR(gross.width(), 43, 1);
    EXPECT_NEAR(gross.height(), 43, 1);
    EXPECT_EQ(gross.pixelColor(0, 0), blau);
    EXPECT_EQ(gross.pixelColor(gross.width() / 2, gross.height() / 2), QColor(Qt::white));
    const QImage gleich = drehen(weiss, 4500, false, blau);
    EXPECT_EQ(gleich.size(), weiss.size());
    // The corner is only just outside the page: it lies 20 and 10 from the centre, which along the
    // turned long side is 30 / sqrt(2) = 21.2, past the half length of 20.
    EXPECT_EQ(gleich.pixelColor(0, 0), blau);
}

TEST(Bildoperationen, HelligkeitUndKontrastBegrenzt) {
    QImage grau(1, 1, QImage::Format_Grayscale8);
    auto wert = [](const QImage& img) { return qGray(img.pixel(0, 0)); };
    struct Fall {
        int start, betrag, hell, kontr;
    };
    // Brightness adds the percentage of 255: 100 + 51 = 151. Contrast scales the distance from
    // 128, divided by 0.8 for 20 (-28 becomes -35, giving 93) and multiplied by 0.8 for -20
    // (105.6, giving 106). Results stop at 0 and 255.
    const std::vector<Fall> faelle = {
        // grey value, amount, after brightness, after contrast
        {100, 20, 151, 93}, {100, -20, 49, 106},  {200, 50, 255, 255},
        {50, -100, 0, 128}, {140, 100, 255, 255}, {100, 0, 100, 100},
    };
    for (const Fall& f : faelle) {
        grau.fill(uint(f.start));
        EXPECT_EQ(wert(helligkeit(grau, f.betrag)), f.hell) << f.start << " " << f.betrag;
        EXPECT_EQ(wert(kontrast(grau, f.betrag)), f.kontr) << f.start << " " << f.betrag;
    }
    EXPECT_EQ(bitsProPixel(helligkeit(grau, 10)), 8);
}

// Red sits in the lowest byte and blue in the third: 0x93FFFF has blue 0x93 = 147.
TEST(Bildoperationen, FarbeAusBgr) {
    EXPECT_EQ(farbeAusBgr(255), QColor(255, 0, 0));
    EXPECT_EQ(farbeAusBgr(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(farbeAusBgr(0x93FFFF), QColor(255, 255, 147));
}
