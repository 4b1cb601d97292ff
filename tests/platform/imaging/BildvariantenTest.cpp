// Less common but valid pictures are read with the colours their samples
// mean, whole and reduced; refused ones say why.
#include <QPdfDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/Bildvarianten.h"
#include "support/TestSupport.h"
#include "platform/documents/Pdf.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/text/Error.h"

using namespace platform::imaging;
using testhilfe::BmpArt;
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
                if (n++ == 0)
                    erste = QStringLiteral("(%1,%2) ist %3 statt %4").arg(x).arg(y).arg(ist.name(), s.name());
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
    EXPECT_EQ(abweichungen(halb, [&](int x, int y) { return mittel(soll, x, y); }, erste), 0) << qPrintable(erste);
    // A part at the file's pixels (zoom beyond a reduced copy), with the page's resolution.
    const QRect teil(w / 3, h / 4, w / 2, h / 2);
    const QImage stueck = platform::imaging::ladeAusschnitt(pfad, seite, 0, teil);
    ASSERT_EQ(stueck.size(), teil.size());
    EXPECT_EQ(abweichungen(stueck, [&](int x, int y) { return soll(x + teil.x(), y + teil.y()); }, erste), 0)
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
        {"grau8 mit Alpha", 8, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, kontig, false, EXTRASAMPLE_ASSOCALPHA},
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
        pruefeGanzUndHalb(pfad, [&](int x, int y) { return testhilfe::tiffFarbe(a, x, y); }, kW, kH);
        const QImage b = ladeSeite(pfad);
        EXPECT_NEAR(b.dotsPerMeterX(), 11811, 1);  // 300 x 200 dpi, as written
        EXPECT_NEAR(b.dotsPerMeterY(), 7874, 1);
    }
    // One-bit rows that end inside a byte.
    const TiffArt bw{"grau1", 1, 1, PHOTOMETRIC_MINISBLACK};
    ASSERT_TRUE(testhilfe::tiffVariante(dir.filePath("schmal.tif"), bw, 37, 5));
    QString erste;
    EXPECT_EQ(abweichungen(ladeSeite(dir.filePath("schmal.tif")), [&](int x, int y) { return testhilfe::tiffFarbe(bw, x, y); },
                           erste),
              0)
        << qPrintable(erste);
    // Later pages of the rarer depths too.
    const TiffArt zwoelf{"grau12", 12};
    ASSERT_TRUE(testhilfe::tiffVariante(dir.filePath("seiten.tif"), zwoelf, kW, kH, 3));
    EXPECT_EQ(seitenzahl(dir.filePath("seiten.tif")), 3);
    pruefeGanzUndHalb(dir.filePath("seiten.tif"), [&](int x, int y) { return testhilfe::tiffFarbe(zwoelf, x, y); },
                      kW, kH, 3);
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
        pruefeGanzUndHalb(pfad, [&](int x, int y) { return testhilfe::bmpFarbe(a, x, y); }, kW, kH);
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
    pdf += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<" + QByteArray(32, 'a') + "> <" +
           QByteArray(32, 'a') + ">] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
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
    ASSERT_TRUE(testhilfe::tiffVariante(dir.filePath("ganz.tif"), TiffArt{"rgb", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW},
                                        kW, kH));
    const QByteArray tif = testhilfe::lies(dir.filePath("ganz.tif"));
    // The strips come before the directory that libtiff writes last.
    QByteArray verdorben = tif;
    for (int i = 8; i < tif.size() / 2; ++i) verdorben[i] = char(0xFF);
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
        {"tief.jpg", jpeg12, err::Dateiformat,
         "Das Bild tief.jpg ist ein JPEG mit 12 Bit je Farbwert; solche Bilder können nicht gelesen werden."},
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
    }
    // The document layer says the same of the protected PDF.
    try {
        platform::documents::pdfSeitenzahl(dir.filePath("geschuetzt.pdf"));
        ADD_FAILURE() << "nicht abgewiesen";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.description(), faelle[4].meldung);
    }
}
