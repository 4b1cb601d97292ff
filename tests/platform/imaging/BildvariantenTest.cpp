// Less common but valid pictures are read with the colours their samples
// mean, whole and reduced; refused ones say why.
#include <QPdfDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/documents/Pdf.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/text/Error.h"
#include "support/Bildvarianten.h"
#include "support/JpegVarianten.h"
#include "support/PngVarianten.h"
#include "support/TestSupport.h"
#include "support/TiffAbgebrochen.h"
#include "support/TiffAusrichtung.h"

using namespace platform::imaging;
using testhilfe::BmpArt;
using testhilfe::JpegArt;
using testhilfe::PngArt;
using testhilfe::TiffArt;

namespace {

constexpr int kW = 40, kH = 30;

// Pixels that differ from the expected colour by more than rounding.
int abweichungen(const QImage& b, const std::function<QColor(int, int)>& soll, QString& erste) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QColor ist = b.pixelColor(x, y), s = soll(x, y);
            if (std::abs(ist.red() - s.red()) > 2 || std::abs(ist.green() - s.green()) > 2 ||
                std::abs(ist.blue() - s.blue()) > 2) {
                if (n++ == 0) erste = QStringLiteral("(%1,%2) ist %3 statt %4").arg(x).arg(y).arg(ist.name(), s.name());
            }
        }
    return n;
}

// The mean of the 2 x 2 block that output pixel (x, y) covers.
QColor mittel(const std::function<QColor(int, int)>& soll, int x, int y) {
    int r = 0, g = 0, b = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const QColor c = soll(2 * x + dx, 2 * y + dy);
            r += c.red(), g += c.green(), b += c.blue();
        }
    return QColor((r + 2) / 4, (g + 2) / 4, (b + 2) / 4);
}

void pruefeGanzUndHalb(const QString& pfad, const std::function<QColor(int, int)>& soll, int w, int h, int seite = 1) {
    QString erste;
    const QImage ganz = ladeSeite(pfad, seite);
    ASSERT_EQ(ganz.size(), QSize(w, h));
    EXPECT_EQ(abweichungen(ganz, soll, erste), 0) << qPrintable(erste);
    const QImage halb = ladeSeiteVerkleinert(pfad, seite, 0, QSize(w / 2, h / 2));
    ASSERT_EQ(halb.size(), QSize(w / 2, h / 2));
    EXPECT_EQ(abweichungen(
                  halb, [&](int x, int y) { return mittel(soll, x, y); }, erste),
              0)
        << qPrintable(erste);
    // A part at the file's pixels (zoom beyond a reduced copy), with the page's resolution.
    const QRect teil(w / 3, h / 4, w / 2, h / 2);
    const QImage stueck = platform::imaging::ladeAusschnitt(pfad, seite, 0, teil);
    ASSERT_EQ(stueck.size(), teil.size());
    EXPECT_EQ(abweichungen(
                  stueck, [&](int x, int y) { return soll(x + teil.x(), y + teil.y()); }, erste),
              0)
        << qPrintable(erste);
    EXPECT_EQ(stueck.dotsPerMeterX(), ganz.dotsPerMeterX());
}

}  // namespace

// Grey and colour of 1 to 32 bits, CMYK of 8 and 16, palettes, alpha over
// white, tiles, planes, both byte orders and the compressions libtiff has.
TEST(Bildvarianten, TiffSeitenZeigenIhreFarben) {
    QTemporaryDir dir;
    const uint16_t kontig = PLANARCONFIG_CONTIG;
    const TiffArt arten[] = {
        {"grau8"},
        {"grau12", 12},
        {"grau16", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW},
        {"grau16 big-endian", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, kontig, true},
        {"grau32", 32},
        {"grau4 min-is-white", 4, 1, PHOTOMETRIC_MINISWHITE},
        {"grau1 G4", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4},
        {"grau8 mit Alpha", 8, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, kontig, false,
         EXTRASAMPLE_ASSOCALPHA},
        {"rgb8 LZW", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW},
        {"rgb12", 12, 3, PHOTOMETRIC_RGB},
        {"rgb16 Deflate", 16, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE},
        {"rgba8", 8, 4, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, false, kontig, false, EXTRASAMPLE_UNASSALPHA},
        {"rgba16 Ebenen", 16, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE, false, PLANARCONFIG_SEPARATE, false,
         EXTRASAMPLE_UNASSALPHA},
        {"cmyk8", 8, 4, PHOTOMETRIC_SEPARATED},
        {"cmyk16 LZW", 16, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW},
        {"palette8", 8, 1, PHOTOMETRIC_PALETTE},
        {"palette4", 4, 1, PHOTOMETRIC_PALETTE},
        {"kacheln rgb8", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, true},
        {"kacheln grau12", 12, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, true},
        {"ebenen rgb8", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, false, PLANARCONFIG_SEPARATE},
        {"zstd", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ZSTD},
        {"lzma grau", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZMA},
        {"icc-lab", 8, 3, PHOTOMETRIC_ICCLAB},
        {"photometrisch 77, 3 Proben", 8, 3, 77},
    };
    for (const TiffArt& a : arten) {
        SCOPED_TRACE(a.name);
        const QString pfad = dir.filePath("bild.tif");
        ASSERT_TRUE(testhilfe::tiffVariante(pfad, a, kW, kH));
        pruefeGanzUndHalb(
            pfad, [&](int x, int y) { return testhilfe::tiffFarbe(a, x, y); }, kW, kH);
        const QImage b = ladeSeite(pfad);
        EXPECT_NEAR(b.dotsPerMeterX(), 11811, 1);  // 300 x 200 dpi, as written
        EXPECT_NEAR(b.dotsPerMeterY(), 7874, 1);
    }
    // Rows handed on for the reduction as they are stored: strips of a few
    // rows, of more rows than the hand-over takes at once, and a last strip
    // cut by the page's end.
    for (const uint32_t zeilen : {1u, 3u, 70u}) {
        for (TiffArt a : {TiffArt{"grau8"}, TiffArt{"rgb8 LZW", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW}}) {
            a.zeilenJeStreifen = zeilen;
            SCOPED_TRACE(std::string(a.name) + " " + std::to_string(zeilen));
            const QString pfad = dir.filePath("streifen.tif");
            ASSERT_TRUE(testhilfe::tiffVariante(pfad, a, 48, 70));
            pruefeGanzUndHalb(
                pfad, [&](int x, int y) { return testhilfe::tiffFarbe(a, x, y); }, 48, 70);
        }
    }
    // One-bit rows that end inside a byte.
    const TiffArt bw{"grau1", 1, 1, PHOTOMETRIC_MINISBLACK};
    ASSERT_TRUE(testhilfe::tiffVariante(dir.filePath("schmal.tif"), bw, 37, 5));
    QString erste;
    EXPECT_EQ(
        abweichungen(
            ladeSeite(dir.filePath("schmal.tif")), [&](int x, int y) { return testhilfe::tiffFarbe(bw, x, y); }, erste),
        0)
        << qPrintable(erste);
    // Later pages of the rarer depths too.
    const TiffArt zwoelf{"grau12", 12};
    ASSERT_TRUE(testhilfe::tiffVariante(dir.filePath("seiten.tif"), zwoelf, kW, kH, 3));
    EXPECT_EQ(seitenzahl(dir.filePath("seiten.tif")), 3);
    pruefeGanzUndHalb(
        dir.filePath("seiten.tif"), [&](int x, int y) { return testhilfe::tiffFarbe(zwoelf, x, y); }, kW, kH, 3);
}

// A TIFF page shows upright in each of the eight orientations its tag may
// name, the four that swap width and height (a quarter turn, mirrored or
// not) as well as the flips: whole, reduced, in part, as the windows show
// it first and as its larger copy, read piece by piece as the viewer reads
// a stored file; its resolution follows its axes. The same through
// libtiff's RGBA reader, which reads the layouts the rows reader does not.
TEST(Bildvarianten, TiffSeitenJederAusrichtungStehenAufrecht) {
    QTemporaryDir dir;
    constexpr int w = testhilfe::kAufrechtW, h = testhilfe::kAufrechtH;
    const QRect teil(6, 4, 20, 14);
    for (const bool ycbcr : {false, true})
        for (uint16_t ausrichtung = ORIENTATION_TOPLEFT; ausrichtung <= ORIENTATION_LEFTBOT; ++ausrichtung) {
            SCOPED_TRACE(std::string(ycbcr ? "YCbCr " : "RGB ") + std::to_string(ausrichtung));
            const QString pfad = dir.filePath(QStringLiteral("seite%1.tif").arg(ausrichtung));
            ASSERT_TRUE(testhilfe::tiffAusgerichtet(pfad, ausrichtung, ycbcr));
            const auto soll = [](int x, int y) { return testhilfe::aufrechteFarbe(x, y); };
            EXPECT_EQ(seitenmasse(pfad), QSize(w, h));
            pruefeGanzUndHalb(pfad, soll, w, h);
            // 300 dpi along the stored rows, 200 down: across the upright
            // page when the page is turned a quarter, the other way round.
            const bool quer = ausrichtung >= ORIENTATION_LEFTTOP;
            const QImage ganz = ladeSeite(pfad);
            EXPECT_NEAR(ganz.dotsPerMeterX(), quer ? 7874 : 11811, 1);
            EXPECT_NEAR(ganz.dotsPerMeterY(), quer ? 11811 : 7874, 1);
            QString erste;
            const auto halb = [&](int x, int y) { return mittel(soll, x, y); };
            const Anzeigeseite z = ladeZumZeigen(pfad, 1, 0, QSize(w / 2, h / 2), QSize(4096, 4096));
            EXPECT_EQ(z.masse, QSize(w, h));
            ASSERT_EQ(z.bild.size(), QSize(w / 2, h / 2));
            EXPECT_EQ(abweichungen(z.bild, halb, erste), 0) << qPrintable(erste);
            EXPECT_NEAR(z.bild.dotsPerMeterX(), (quer ? 7874 : 11811) / 2, 2);
            ASSERT_TRUE(z.groesser);
            std::atomic<bool> abbruch{false};
            EXPECT_EQ(abweichungen(z.groesser(abbruch), soll, erste), 0) << qPrintable(erste);
            const QByteArray bytes = testhilfe::lies(pfad);
            Bytequelle quelle;
            quelle.name = QStringLiteral("seite.tif");
            quelle.groesse = bytes.size();
            quelle.lesen = [&](qint64 pos, char* ziel, qint64 n) {
                std::memcpy(ziel, bytes.constData() + pos, size_t(n));
            };
            const Anzeigeseite v = ladeZumZeigen(
                quelle, 1, 0, [](const QSize&) { return QSize(w / 2, h / 2); }, QSize(4096, 4096));
            EXPECT_EQ(v.masse, QSize(w, h));
            ASSERT_EQ(v.bild.size(), QSize(w / 2, h / 2));
            EXPECT_EQ(abweichungen(v.bild, halb, erste), 0) << qPrintable(erste);
            const QImage stueck = ladeAusschnitt(pfad, 1, 0, teil);
            ASSERT_EQ(stueck.size(), teil.size());
            EXPECT_EQ(abweichungen(
                          stueck, [&](int x, int y) { return soll(x + teil.x(), y + teil.y()); }, erste),
                      0)
                << qPrintable(erste);
        }
}

// Every header version, bit fields of any width and with alpha, palettes
// and top-down rows.
TEST(Bildvarianten, BmpKoepfeUndBitfelder) {
    QTemporaryDir dir;
    const uint32_t argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const BmpArt arten[] = {
        {"info 24"},
        {"info 32"},
        {"info 16 (5-5-5)", 40, 16},
        {"info 16 Bitfelder 5-6-5", 40, 16, 3, {0xF800, 0x07E0, 0x001F}},
        {"V3 Alpha-Bitfelder", 56, 32, 3, {argb[0], argb[1], argb[2], argb[3]}},
        {"info Alpha-Bitfelder", 40, 32, 6, {argb[0], argb[1], argb[2], argb[3]}},
        {"V4 5-6-5", 108, 16, 3, {0xF800, 0x07E0, 0x001F}},
        {"V5 32 Bitfelder", 124, 32, 3, {argb[0], argb[1], argb[2], argb[3]}},
        {"V5 10-10-10", 124, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
        {"V5 24", 124, 24},
        {"von oben 24", 40, 24, 0, {}, true},
        {"von oben 8", 40, 8, 0, {}, true},
        {"V5 von oben, Masken vertauscht", 124, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000, 0}, true},
        {"core 24", 12, 24},
        {"core 8", 12, 8},
        {"palette 1", 40, 1},
        {"palette 4", 40, 4},
    };
    for (const BmpArt& a : arten) {
        SCOPED_TRACE(a.name);
        const QString pfad = dir.filePath("bild.bmp");
        testhilfe::schreibe(pfad, testhilfe::bmpVariante(a, kW, kH));
        EXPECT_EQ(seitenmasse(pfad), QSize(kW, kH));
        pruefeGanzUndHalb(
            pfad, [&](int x, int y) { return testhilfe::bmpFarbe(a, x, y); }, kW, kH);
    }
}

// Every colour type and depth, palettes of every size (grey ones too),
// transparency by alpha or by a tRNS chunk (over white), interlaced rows;
// a grey page is read as grey (with transparency as colour, as always), one
// bit whole as one bit.
TEST(Bildvarianten, PngSeitenZeigenIhreFarben) {
    QTemporaryDir dir;
    const int grau = PNG_COLOR_TYPE_GRAY, grauAlpha = PNG_COLOR_TYPE_GRAY_ALPHA, rgb = PNG_COLOR_TYPE_RGB,
              rgba = PNG_COLOR_TYPE_RGB_ALPHA, palette = PNG_COLOR_TYPE_PALETTE;
    struct Fall {
        PngArt art;
        int bits;  // of the page read whole
    };
    const Fall faelle[] = {
        {{"grau1", grau, 1}, 1},
        {{"grau2", grau, 2}, 8},
        {{"grau4", grau, 4}, 8},
        {{"grau8", grau, 8}, 8},
        {{"grau16", grau, 16}, 8},
        {{"grau8 tRNS", grau, 8, true}, 24},
        {{"grau1 tRNS", grau, 1, true}, 24},
        {{"grau8 mit Alpha", grauAlpha, 8}, 24},
        {{"grau16 mit Alpha", grauAlpha, 16}, 24},
        {{"rgb8", rgb, 8}, 24},
        {{"rgb16", rgb, 16}, 24},
        {{"rgb8 tRNS", rgb, 8, true}, 24},
        {{"rgba8", rgba, 8}, 24},
        {{"rgba16", rgba, 16}, 24},
        {{"palette1", palette, 1}, 1},
        {{"palette2", palette, 2}, 24},
        {{"palette4 tRNS", palette, 4, true}, 24},
        {{"palette8", palette, 8}, 24},
        {{"graue palette8", palette, 8, false, true}, 8},
        {{"rgb8 interlaced", rgb, 8, false, false, true}, 24},
        {{"grau8 mit Alpha interlaced", grauAlpha, 8, false, false, true}, 24},
    };
    for (const Fall& f : faelle) {
        const PngArt& a = f.art;
        SCOPED_TRACE(a.name);
        const QString pfad = dir.filePath("bild.png");
        ASSERT_TRUE(testhilfe::pngVariante(pfad, a, kW, kH));
        EXPECT_EQ(seitenmasse(pfad), QSize(kW, kH));
        pruefeGanzUndHalb(
            pfad, [&](int x, int y) { return testhilfe::pngFarbe(a, x, y); }, kW, kH);
        const QImage b = ladeSeite(pfad);
        EXPECT_EQ(bitsProPixel(b), f.bits);
        EXPECT_NEAR(b.dotsPerMeterX(), 11811, 1);  // 300 x 200 dpi, as written
        EXPECT_NEAR(b.dotsPerMeterY(), 7874, 1);
        // Shown at a quarter of its size, the resolution tells the pixels shown.
        const Anzeigeseite z = ladeZumZeigen(pfad, 1, 0, QSize(kW / 4, kH / 4 + 1), QSize());
        EXPECT_EQ(z.masse, QSize(kW, kH));
        EXPECT_EQ(z.bild.size(), QSize(kW / 4, kH / 4 + 1));
        EXPECT_NEAR(z.bild.dotsPerMeterX(), 11811 / 4, 2);
        ASSERT_TRUE(z.groesser);
        std::atomic<bool> abbruch{false};
        QString erste;
        EXPECT_EQ(abweichungen(
                      z.groesser(abbruch), [&](int x, int y) { return testhilfe::pngFarbe(a, x, y); }, erste),
                  0)
            << qPrintable(erste);
    }
}

// Colour, grey, progressive and CMYK JPEGs whole, at the scales of their
// coding and at sizes between them, from a file and piece by piece from a
// byte source (as the viewer reads a stored file): every block shows its
// colour, the resolution tells the pixels made.
TEST(Bildvarianten, JpegSeitenZeigenIhreFarben) {
    QTemporaryDir dir;
    constexpr int w = 256, h = 192;
    const JpegArt arten[] = {{"farbe"}, {"grau", JCS_GRAYSCALE}, {"progressiv", JCS_RGB, true}, {"cmyk", JCS_CMYK}};
    for (const JpegArt& a : arten) {
        SCOPED_TRACE(a.name);
        const QByteArray bytes = testhilfe::jpegVariante(a, w, h);
        ASSERT_FALSE(bytes.isEmpty());
        const QString pfad = dir.filePath("bild.jpg");
        testhilfe::schreibe(pfad, bytes);
        // Each block's centre, wherever it lies in a picture of that size.
        const auto pruefen = [&](const QImage& b, const QSize& soll) {
            ASSERT_EQ(b.size(), soll);
            for (int by = 0; by < h / testhilfe::kJpegBlock; ++by)
                for (int bx = 0; bx < w / testhilfe::kJpegBlock; ++bx) {
                    const int x = bx * testhilfe::kJpegBlock + testhilfe::kJpegBlock / 2;
                    const int y = by * testhilfe::kJpegBlock + testhilfe::kJpegBlock / 2;
                    const QColor ist = b.pixelColor(x * b.width() / w, y * b.height() / h);
                    const QColor s = testhilfe::jpegBlockfarbe(a, x, y);
                    ASSERT_LE(std::abs(ist.red() - s.red()) + std::abs(ist.green() - s.green()) +
                                  std::abs(ist.blue() - s.blue()),
                              12)
                        << "Block " << bx << "," << by << " bei " << b.width() << " x " << b.height() << ": "
                        << qPrintable(ist.name()) << " statt " << qPrintable(s.name());
                }
            // (CMYK is written without the JFIF header that carries it.)
            if (a.raum == JCS_CMYK) return;
            EXPECT_NEAR(b.dotsPerMeterX(), 11811.0 * b.width() / w, 2);
            EXPECT_NEAR(b.dotsPerMeterY(), 7874.0 * b.height() / h, 2);
        };
        const QImage ganz = ladeSeite(pfad);
        pruefen(ganz, QSize(w, h));
        EXPECT_EQ(bitsProPixel(ganz), a.raum == JCS_GRAYSCALE ? 8 : 24);
        for (const QSize ziel : {QSize(128, 96), QSize(64, 48), QSize(32, 24), QSize(100, 75), QSize(45, 34)}) {
            SCOPED_TRACE(ziel.width());
            pruefen(ladeSeiteVerkleinert(pfad, 1, 0, ziel), ziel);
        }
        // As the windows show it: at the size shown first, then the larger copy.
        const Anzeigeseite z = ladeZumZeigen(pfad, 1, 0, QSize(100, 75), QSize(4096, 4096));
        EXPECT_EQ(z.masse, QSize(w, h));
        pruefen(z.bild, QSize(100, 75));
        ASSERT_TRUE(z.groesser);
        std::atomic<bool> abbruch{false};
        pruefen(z.groesser(abbruch), QSize(w, h));
        // Read piece by piece, CMYK too.
        Bytequelle quelle;
        quelle.name = QStringLiteral("bild.jpg");
        quelle.groesse = bytes.size();
        qint64 gelesen = 0;
        quelle.lesen = [&](qint64 pos, char* ziel, qint64 n) {
            std::memcpy(ziel, bytes.constData() + pos, size_t(n));
            gelesen = std::max(gelesen, pos + n);
        };
        const auto gezeigt = [](const QSize&) { return QSize(100, 75); };
        const Anzeigeseite v = ladeZumZeigen(quelle, 1, 0, gezeigt, QSize(4096, 4096));
        EXPECT_EQ(v.masse, QSize(w, h));
        pruefen(v.bild, QSize(100, 75));
        EXPECT_EQ(gelesen, bytes.size());
    }
}

namespace {

// A PDF whose security handler wants a password the reader does not have.
QByteArray geschuetztePdf() {
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> stellen;
    const QList<QByteArray> objekte = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + QByteArray(64, '7') + "> /U <" + QByteArray(64, '3') + "> >>",
    };
    for (int i = 0; i < objekte.size(); ++i) {
        stellen << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objekte[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (int s : stellen) pdf += QByteArray::number(s).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<" + QByteArray(32, 'a') + "> <" + QByteArray(32, 'a') +
           ">] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

// A refused file says why: too big, damaged, protected, of an unknown type,
// or of a depth the JPEG library cannot decode.
TEST(Bildvarianten, AbgewieseneSagenWarum) {
    QTemporaryDir dir;
    QByteArray riesig = testhilfe::bmpVariante(BmpArt{"x"}, 4, 4);
    qToLittleEndian<qint32>(100000, riesig.data() + 18);
    qToLittleEndian<qint32>(-100000, riesig.data() + 22);
    const QByteArray bmp = testhilfe::bmpVariante(BmpArt{"x"}, 40, 30);
    ASSERT_TRUE(testhilfe::tiffVariante(dir.filePath("ganz.tif"),
                                        TiffArt{"rgb", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW}, kW, kH));
    const QByteArray tif = testhilfe::lies(dir.filePath("ganz.tif"));
    // The strips come before the directory that libtiff writes last.
    QByteArray verdorben = tif;
    for (int i = 8; i < tif.size() / 2; ++i) verdorben[i] = char(0xFF);
    ASSERT_TRUE(testhilfe::pngVariante(dir.filePath("ganz.png"), PngArt{"rgb"}, kW, kH));
    const QByteArray png = testhilfe::lies(dir.filePath("ganz.png"));
    // A byte of the image data changed: its chunk's checksum no longer holds.
    QByteArray pruefsumme = png;
    pruefsumme[pruefsumme.indexOf("IDAT") + 40] ^= 0x10;
    // Pages whose writer stopped after 10 of their 30 rows.
    ASSERT_TRUE(testhilfe::tiffAbgebrochen(dir.filePath("ab.tif"), kW, kH, 10, COMPRESSION_NONE));
    ASSERT_TRUE(testhilfe::tiffAbgebrochen(dir.filePath("ab-lzw.tif"), kW, kH, 10, COMPRESSION_LZW));
    // A 12-bit frame (extended sequential): precision 12 in its SOF1 segment.
    const QByteArray jpeg12("\xFF\xD8\xFF\xC1\x00\x0B\x0C\x00\x10\x00\x10\x01\x01\x11\x00\xFF\xD9", 17);
    struct Fall {
        const char* datei;
        QByteArray inhalt;
        long nummer;
        QString meldung;
    };
    const Fall faelle[] = {
        {"riesig.bmp", riesig, err::KeinSpeicher,
         "Das Bild riesig.bmp ist mit 100000 × 100000 Bildpunkten zu groß und wird nicht geöffnet."},
        {"halb.bmp", bmp.left(bmp.size() / 2), err::Dateiformat, "Das Bild halb.bmp ist beschädigt (unvollständig)."},
        {"halb.tif", tif.left(tif.size() * 2 / 3), err::Dateiformat, "Die TIFF-Datei halb.tif ist beschädigt."},
        {"verdorben.tif", verdorben, err::Lesefehler,
         "Die TIFF-Datei verdorben.tif ist beschädigt: eine Seite kann nicht gelesen werden."},
        {"geschuetzt.pdf", geschuetztePdf(), err::Dateiformat,
         "Die PDF-Datei geschuetzt.pdf ist mit einem Kennwort geschützt und kann nicht geöffnet werden."},
        {"text.dat", QByteArray("Nur ein Text, kein Bild.\n"), err::Dateiformat,
         "Die Datei text.dat hat einen unbekannten Dateityp und kann nicht angezeigt werden."},
        // Named as a picture, but no picture's signature: damaged, not of an unknown type.
        {"kaputt.jpg", QByteArray(64, '\0'), err::Dateiformat,
         "Die Datei kaputt.jpg ist keine lesbare JPG-Datei: sie ist beschädigt oder hat eine falsche Endung."},
        {"kaputt.PNG", QByteArray("PK\x03\x04 kein Bild"), err::Dateiformat,
         "Die Datei kaputt.PNG ist keine lesbare PNG-Datei: sie ist beschädigt oder hat eine falsche Endung."},
        {"halb.png", png.left(png.size() / 2), err::Dateiformat,
         "Das Bild halb.png ist beschädigt oder kann nicht gelesen werden."},
        {"pruefsumme.png", pruefsumme, err::Dateiformat,
         "Das Bild pruefsumme.png ist beschädigt oder kann nicht gelesen werden."},
        {"tief.jpg", jpeg12, err::Dateiformat,
         "Das Bild tief.jpg ist ein JPEG mit 12 Bit je Farbwert; solche Bilder können nicht gelesen werden."},
        {"abgebrochen.tif", testhilfe::lies(dir.filePath("ab.tif")), err::Lesefehler,
         "Die TIFF-Datei abgebrochen.tif ist beschädigt: eine Seite kann nicht gelesen werden."},
        {"abgebrochen-lzw.tif", testhilfe::lies(dir.filePath("ab-lzw.tif")), err::Lesefehler,
         "Die TIFF-Datei abgebrochen-lzw.tif ist beschädigt: eine Seite kann nicht gelesen werden."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        const QString pfad = dir.filePath(f.datei);
        testhilfe::schreibe(pfad, f.inhalt);
        try {
            seitenzahl(pfad);
            ladeSeite(pfad);
            ADD_FAILURE() << "nicht abgewiesen";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), f.nummer);
            EXPECT_EQ(e.description(), f.meldung);
        }
        // Shown reduced, as the windows show a page, the same.
        try {
            ladeZumZeigen(pfad, 1, 0, QSize(10, 10), QSize(4096, 4096));
            ADD_FAILURE() << "verkleinert nicht abgewiesen";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.description(), f.meldung);
        }
        // Read piece by piece, as the viewer reads a stored TIFF, the same,
        // whole and reduced.
        if (formatErkennen(f.inhalt) != Dateiformat::Tiff) continue;
        Bytequelle quelle;
        quelle.name = QString::fromLatin1(f.datei);
        quelle.groesse = f.inhalt.size();
        quelle.lesen = [&](qint64 pos, char* ziel, qint64 n) {
            std::memcpy(ziel, f.inhalt.constData() + pos, size_t(n));
        };
        for (const QSize gezeigt : {QSize(), QSize(10, 10)}) try {
                ladeZumZeigen(
                    quelle, 1, 0, [gezeigt](const QSize&) { return gezeigt; }, QSize(4096, 4096));
                ADD_FAILURE() << "stückweise nicht abgewiesen";
            } catch (const platform::Error& e) {
                EXPECT_EQ(e.description(), f.meldung);
            }
    }
    // The document layer says the same of the protected PDF.
    try {
        platform::documents::pdfSeitenzahl(dir.filePath("geschuetzt.pdf"));
        ADD_FAILURE() << "nicht abgewiesen";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.description(), faelle[4].meldung);
    }
}
