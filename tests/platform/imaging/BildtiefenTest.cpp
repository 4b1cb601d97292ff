/*
 * Checks that a picture saved at a requested bit depth has that depth in the file and still shows
 * the right pixels when loaded. A small synthetic page of greys and red goes through
 * speichernMitTiefe into a temporary directory. The stored format is then read back independently,
 * through libtiff's tags or the raw header bytes, before ladeSeite decodes the page for the pixel
 * comparison. Expected greys are computed by the same rounding at the depth under test.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

#include "platform/imaging/Bilddatei.h"
#include "support/TestSupport.h"

using namespace platform::imaging;

namespace {

// 9 x 4: a grey ramp of black .. white in the top row, red below.
QImage probe() {
    QImage b(9, 4, QImage::Format_RGB32);
    for (int x = 0; x < 9; ++x) {
        // The last step, 8 * 32 = 256, would overflow a byte, so it is clamped to 255 and the ramp
        // ends in pure white.
        const int g = std::min(255, x * 32);
        for (int y = 0; y < 2; ++y) b.setPixel(x, y, qRgb(g, g, g));
        for (int y = 2; y < 4; ++y) b.setPixel(x, y, qRgb(255, 0, 0));
    }
    return b;
}

struct Tags {
    uint16_t kompression = 0, bps = 0, spp = 0, photo = 0;
};

// Reads the first page's directory only. If the file cannot be opened, the zeros remain and the
// comparisons in the caller fail.
Tags tags(const QString& pfad) {
    Tags t;
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif) return t;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.kompression);
    // The defaulted getter supplies the TIFF default of 1 when a writer left out the tag, as
    // bilevel files may.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.spp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photo);
    TIFFClose(tif);
    return t;
}

// Grey g as a sample of `bits` bits read back to 8 bits.
int stufe(int g, int bits) {
    const int h = (1 << bits) - 1;
    // Both divisions round to the nearest value. Grey 96 at 4 bits: h = 15, v = 1567 / 255 = 6,
    // read back as 1537 / 15 = 102. At 8 bits g comes back unchanged.
    const int v = (g * h + 127) / 255;
    return (v * 255 + h / 2) / h;
}

TEST(ScannenBildtiefen, TiffKeepsTheDepthAskedFor) {
    QTemporaryDir dir;
    const struct {
        int code, bits;
        uint16_t kompression, bps, spp, photo;
        bool farbe;  // red stays red
    } faelle[] = {
        {code::TiffLzw, 2, COMPRESSION_LZW, 2, 1, PHOTOMETRIC_MINISBLACK, false},
        {code::TiffLzw, 3, COMPRESSION_LZW, 3, 1, PHOTOMETRIC_MINISBLACK, false},
        {code::Tiff, 5, COMPRESSION_NONE, 5, 1, PHOTOMETRIC_MINISBLACK, false},
        {code::TiffPackBits, 7, COMPRESSION_PACKBITS, 7, 1, PHOTOMETRIC_MINISBLACK, false},
        {code::TiffPackBits, 4, COMPRESSION_PACKBITS, 4, 1, PHOTOMETRIC_MINISBLACK, false},
        {code::TiffLzw, 16, COMPRESSION_LZW, 16, 1, PHOTOMETRIC_MINISBLACK, false},
        {code::TiffLzw, 32, COMPRESSION_LZW, 8, 4, PHOTOMETRIC_RGB, true},
        {code::Tiff, 48, COMPRESSION_NONE, 16, 3, PHOTOMETRIC_RGB, true},
        {code::TiffLzw, 64, COMPRESSION_LZW, 16, 4, PHOTOMETRIC_RGB, true},
        {code::TiffCmyk, 24, COMPRESSION_NONE, 8, 4, PHOTOMETRIC_SEPARATED, true},
        {code::TiffJpeg, 12, COMPRESSION_JPEG, 8, 3, PHOTOMETRIC_YCBCR, true},
        {code::TiffJpeg, 8, COMPRESSION_JPEG, 8, 1, PHOTOMETRIC_MINISBLACK, false},
        {code::TiffG4, 8, COMPRESSION_CCITTFAX4, 1, 1, PHOTOMETRIC_MINISWHITE, false},
    };
    const QImage quelle = probe();
    for (const auto& f : faelle) {
        const std::string was = std::to_string(f.code) + "/" + std::to_string(f.bits);
        const QString pfad = dir.filePath(QStringLiteral("%1-%2.tif").arg(f.code).arg(f.bits));
        speichernMitTiefe(quelle, pfad, f.code, f.bits, 50, 0);
        const Tags t = tags(pfad);
        EXPECT_EQ(t.kompression, f.kompression) << was;
        EXPECT_EQ(t.bps, f.bps) << was;
        EXPECT_EQ(t.spp, f.spp) << was;
        EXPECT_EQ(t.photo, f.photo) << was;
        // The predicted depth counts the whole stored pixel, not the request: 12 bits asked of
        // TiffJpeg become 8 * 3 = 24.
        EXPECT_EQ(gespeicherteTiefe(f.code, f.bits), f.bps * f.spp) << was;

        const QImage z = ladeSeite(pfad);
        // Stops the test on a wrong size, since the pixel reads below rely on the 9 x 4 layout.
        ASSERT_EQ(z.size(), quelle.size()) << was;
        // JPEG is lossy and G4 keeps one bit per pixel, so neither can reproduce the ramp; their
        // tags and size are checked above.
        if (f.code == code::TiffJpeg || f.code == code::TiffG4) continue;
        const QColor rot = z.pixelColor(2, 3);
        if (f.farbe) {
            EXPECT_EQ(rot, QColor(Qt::red)) << was;
        } else {
            EXPECT_TRUE(rot.red() == rot.green() && rot.green() == rot.blue() && rot.red() > 0) << was;
        }
        // Colour and 16-bit pages are compared at 8 bits, the precision of qGray. Shallower greys
        // are held to their own levels: at 2 bits, grey 64 must read as about 85.
        const int bits = f.bps == 16 || f.farbe ? 8 : f.bps;
        for (int x = 0; x < 9; ++x) {
            const int g = std::min(255, x * 32);
            EXPECT_NEAR(qGray(z.pixel(x, 0)), stufe(g, bits), 1) << was << " x " << x;
        }
    }
}

TEST(ScannenBildtiefen, PagesOfOtherDepthsAppendToOneTiff) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath("mehr.tif");
    // Repeated saves to one path must add pages, not replace the file.
    for (int i = 0; i < 3; ++i) speichernMitTiefe(probe(), pfad, code::TiffLzw, 4, 50, 1);
    EXPECT_EQ(seitenzahl(pfad), 3);
    EXPECT_EQ(tags(pfad).bps, 4);
    // Pages count from 1, so this is the last one appended; its white end stays 255 at 4 bits.
    EXPECT_EQ(qGray(ladeSeite(pfad, 3).pixel(8, 0)), 255);
}

TEST(ScannenBildtiefen, BmpAndJpegDepths) {
    QTemporaryDir dir;
    const struct {
        int code, bits, kopfBits;  // bit count in the bitmap header; 0 for JPEG
        bool farbe;
        int geladen;
    } faelle[] = {
        {code::Bmp, 1, 1, false, 1},   {code::Bmp, 4, 4, false, 8},   {code::Bmp, 8, 8, false, 8},
        {code::Bmp, 16, 16, true, 24}, {code::Bmp, 24, 24, true, 24}, {code::Bmp, 32, 32, true, 24},
        {code::Jpeg, 12, 0, true, 24}, {code::Jpeg, 16, 0, true, 24}, {code::Jpeg, 24, 0, true, 24},
        {code::Jpeg, 8, 0, false, 8},
    };
    for (const auto& f : faelle) {
        const std::string was = std::to_string(f.code) + "/" + std::to_string(f.bits);
        // The name has no extension, so loading cannot depend on one.
        const QString pfad = dir.filePath(QStringLiteral("b%1-%2").arg(f.code).arg(f.bits));
        speichernMitTiefe(probe(), pfad, f.code, f.bits, 2, 0);
        const QByteArray b = testhilfe::lies(pfad);
        if (f.kopfBits) {
            ASSERT_GE(b.size(), 30) << was;
            EXPECT_TRUE(b.startsWith("BM")) << was;
            // The bit count is a little-endian 16-bit field at offset 28. The casts keep bytes
            // above 127 from turning negative.
            EXPECT_EQ(uchar(b[28]) | (uchar(b[29]) << 8), f.kopfBits) << was;
        } else {
            EXPECT_EQ(formatErkennen(b), Dateiformat::Jpeg) << was;
        }
        const QImage z = ladeSeite(pfad);
        ASSERT_EQ(z.size(), probe().size()) << was;
        EXPECT_EQ(bitsProPixel(z), f.geladen) << was;
        const QColor rot = z.pixelColor(4, 3);
        if (f.farbe) {
            // The margins leave room for JPEG loss and for 5-bit channels.
            EXPECT_GT(rot.red(), 240) << was;
            EXPECT_LT(rot.green(), 16) << was;
        } else {
            EXPECT_EQ(rot.red(), rot.green()) << was;
        }
        if (f.code == code::Bmp) {
            EXPECT_EQ(qGray(z.pixel(0, 0)), 0) << was;
            EXPECT_GE(qGray(z.pixel(8, 1)), 248) << was;  // 5 bits a channel read back as 248
            if (f.bits == 4) {
                // Grey 96 lies between the 4-bit levels 85 and 102, so an exact 102 shows that the
                // samples were really reduced.
                EXPECT_EQ(qGray(z.pixel(3, 0)), stufe(96, 4)) << was;
            }
        }
    }
    // A grey page of a 16-bit scan is written grey.
    QImage grau = probe().convertToFormat(QImage::Format_Grayscale8);
    // The colour probe at this same setting loads as 24 bits in the table above; here the grey
    // source makes the difference.
    speichernMitTiefe(grau, dir.filePath("grau.jpg"), code::Jpeg, 16, 2, 0);
    EXPECT_EQ(bitsProPixel(ladeSeite(dir.filePath("grau.jpg"))), 8);
}

}  // namespace
