/*
 * Round-trip tests for reading and writing pictures: most tests write pages with speichern, with
 * Qt or as raw bytes into a temporary folder, read them back through the imaging layer and compare
 * pixels, depth, size or error number. Where the stored form itself matters, libtiff reads the
 * tags directly, so a mistake shared by writer and reader still shows. The tests on large scans
 * and PNG pages measure peak memory, which has to be reset before each baseline is taken. The
 * memory limit is set by a free function and outlives a single call, so the test that lowers it
 * also puts it back.
 */
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Miniaturen.h"
#include "platform/text/Error.h"
#include "support/Grossbild.h"
#include "support/PngVarianten.h"
#include "support/TestSupport.h"

using namespace platform::imaging;

namespace {

// 8 x 6 colour page: four quadrants red, green, blue, white.
QImage quadranten() {
    // The split lies at x = 4 and y = 3: (0,0) is red, (7,0) green, (0,5) blue and (7,5) white.
    // Tests that scale the picture rely on this placing when they probe single points.
    QImage b(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            b.setPixel(
                x, y,
                y < 3 ? (x < 4 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : (x < 4 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    return b;
}

// One colour over the whole page lets a single probed pixel tell which page was loaded.
QImage einfarbig(QColor c, int w = 10, int h = 10) {
    QImage b(w, h, QImage::Format_RGB32);
    b.fill(c);
    return b;
}

using testhilfe::fehlerVon;

// The tags of one TIFF page as stored in the file. The zeros remain when the file cannot be
// opened, so a comparison with seiten = 1 then fails visibly.
struct TiffTags {
    uint16_t kompression = 0, bps = 0, spp = 0, photo = 0;
    int seiten = 0;
};

// Asks libtiff instead of ladeSeite, so the result shows what was written and not how the layer
// interprets it. Pages count from 1 here, as in ladeSeite.
TiffTags tagsLesen(const QString& pfad, int seite = 1) {
    TiffTags t;
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif) return t;
    t.seiten = TIFFNumberOfDirectories(tif);
    // libtiff counts directories from 0: page 2 is directory 1. The directory has to be chosen
    // before the tags are fetched, since they belong to the current one.
    TIFFSetDirectory(tif, tdir_t(seite - 1));
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.kompression);
    // A TIFF may leave out these two tags when they hold their default of 1. The defaulted call
    // then gives 1, where the plain one would leave the 0 from the struct.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.spp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photo);
    TIFFClose(tif);
    return t;
}

// Compares colours rather than storage: pixel() resolves a palette, so an indexed or bilevel
// picture can equal an RGB one. The size check comes first and keeps b.pixel() within range.
bool gleichePixel(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

}  // namespace

TEST(Bilddatei, FormatKommtAusDemInhaltNichtAusDerEndung) {
    QTemporaryDir dir;
    const QImage b = quadranten();
    // The numeric code decides what is written, and the ending of the name plays no part. That is
    // how these deliberately mismatched names come about.
    speichern(b, dir.filePath("jpeg.tif"), code::Jpeg, 24, 50, 0);
    speichern(b, dir.filePath("tiff.jpg"), code::TiffLzw, 24, 50, 0);
    speichern(b, dir.filePath("bmp.png"), code::Bmp, 24, 50, 0);
    b.save(dir.filePath("png.bmp"), "PNG");
    b.save(dir.filePath("gif.dat"), "GIF");
    // Only the opening bytes are those of a PDF and no readable document follows. Recognition
    // therefore has to work from the start of the content, without parsing the rest.
    testhilfe::schreibe(dir.filePath("pdf.jpg"), "%PDF-1.4\n%garbage");
    testhilfe::schreibe(dir.filePath("text.jpg"), "Nur ein Text, kein Bild.\r\n");
    const std::vector<std::pair<const char*, Dateiformat>> faelle = {
        {"jpeg.tif", Dateiformat::Jpeg}, {"tiff.jpg", Dateiformat::Tiff}, {"bmp.png", Dateiformat::Bmp},
        {"png.bmp", Dateiformat::Png},   {"pdf.jpg", Dateiformat::Pdf},   {"text.jpg", Dateiformat::Unbekannt},
    };
    for (const auto& [name, erwartet] : faelle) EXPECT_EQ(formatErkennen(dir.filePath(name)), erwartet) << name;
    // A TIFF under a JPEG name still loads as TIFF.
    EXPECT_TRUE(gleichePixel(ladeSeite(dir.filePath("tiff.jpg")), b));
}

TEST(Bilddatei, FehlerTragenDieNummernDesBildcontrols) {
    QTemporaryDir dir;
    // A little-endian TIFF signature followed by a directory offset of 0xEEEEEEEE, far beyond the
    // 24 bytes of the file. The explicit length 4 keeps the NUL byte that belongs to the
    // signature.
    testhilfe::schreibe(dir.filePath("kaputt.tif"), QByteArray("II*\0", 4) + QByteArray(20, '\xEE'));
    testhilfe::schreibe(dir.filePath("text.txt"), "kein Bild");
    speichern(quadranten(), dir.filePath("eine.tif"), code::Tiff, 24, 50, 0);
    speichern(quadranten(), dir.filePath("b.jpg"), code::Jpeg, 24, 50, 0);
    EXPECT_EQ(fehlerVon([&] { ladeSeite(dir.filePath("fehlt.jpg")); }), err::DateiFehlt);
    EXPECT_EQ(fehlerVon([&] { ladeSeite(dir.filePath("text.txt")); }), err::Dateiformat);
    EXPECT_EQ(fehlerVon([&] { ladeSeite(dir.filePath("kaputt.tif")); }), err::Dateiformat);
    // The file is sound but has one page, so asking for page 2 is a range error and not a format
    // error.
    EXPECT_EQ(fehlerVon([&] { ladeSeite(dir.filePath("eine.tif"), 2); }), err::Bereich);
    EXPECT_EQ(fehlerVon([&] { speichern(QImage(), dir.filePath("x.jpg"), code::Jpeg, 24, 50, 0); }), err::KeinBild);
    EXPECT_EQ(fehlerVon([&] { speichern(quadranten(), dir.filePath("x.xyz"), 99, 24, 50, 0); }), err::Dateiformat);
    // Appending needs a multi-page format, and an existing TIFF to grow.
    EXPECT_EQ(fehlerVon([&] { speichern(quadranten(), dir.filePath("b.jpg"), code::Jpeg, 24, 50, 1); }),
              err::NichtUnterstuetzt);
    // Here the code would allow appending, but b.jpg holds a JPEG. The existing content is refused
    // with Dateiformat, whereas the JPEG code above is refused with NichtUnterstuetzt.
    EXPECT_EQ(fehlerVon([&] { speichern(quadranten(), dir.filePath("b.jpg"), code::TiffLzw, 24, 50, 1); }),
              err::Dateiformat);
    // The folder fehlt does not exist, so the target cannot be created.
    EXPECT_EQ(fehlerVon([&] { speichern(quadranten(), dir.filePath("fehlt/x.tif"), code::Tiff, 24, 50, 0); }),
              err::Schreibfehler);
}

TEST(Bilddatei, TiffCodesSchreibenKompressionUndTiefe) {
    QTemporaryDir dir;
    // code and bits are what is asked for; kompression, bps and spp are what the file must then
    // contain; geladen is the depth ladeSeite gives back. verlustfrei decides whether pixels can
    // be compared exactly.
    struct Fall {
        int code, bits;
        uint16_t kompression, bps, spp;
        int geladen;
        bool verlustfrei;
    };
    // The asked depth is not always the stored one: 4 bits become one sample of 8, 48 bits become
    // three samples of 8, and G4 stores 1 bit even when 24 are asked for. CMYK stores four samples
    // but loads back as 24 bits.
    const std::vector<Fall> faelle = {
        {code::Tiff, 24, COMPRESSION_NONE, 8, 3, 24, true},
        {code::Tiff, 1, COMPRESSION_NONE, 1, 1, 1, true},
        {code::TiffPackBits, 1, COMPRESSION_PACKBITS, 1, 1, 1, true},
        {code::TiffPackBits, 8, COMPRESSION_PACKBITS, 8, 1, 8, true},
        {code::TiffPackBits, 4, COMPRESSION_PACKBITS, 8, 1, 8, true},
        {code::TiffLzw, 24, COMPRESSION_LZW, 8, 3, 24, true},
        {code::TiffLzw, 48, COMPRESSION_LZW, 8, 3, 24, true},
        {code::TiffG4, 24, COMPRESSION_CCITTFAX4, 1, 1, 1, true},
        {code::TiffJpeg, 24, COMPRESSION_JPEG, 8, 3, 24, false},
        {code::TiffJpeg, 8, COMPRESSION_JPEG, 8, 1, 8, false},
        {code::TiffCmyk, 24, COMPRESSION_NONE, 8, 4, 24, true},
    };
    const QImage quelle = quadranten();
    int n = 0;
    for (const Fall& f : faelle) {
        // A running number names the files because codes repeat in the table, and each case needs
        // a file of its own.
        const QString pfad = dir.filePath(QStringLiteral("%1.tif").arg(n++));
        speichern(quelle, pfad, f.code, f.bits, 50, 0);
        const TiffTags t = tagsLesen(pfad);
        const std::string was = "Code " + std::to_string(f.code) + " / " + std::to_string(f.bits);
        EXPECT_EQ(t.kompression, f.kompression) << was;
        EXPECT_EQ(t.bps, f.bps) << was;
        EXPECT_EQ(t.spp, f.spp) << was;
        EXPECT_EQ(t.seiten, 1) << was;
        const QImage zurueck = ladeSeite(pfad);
        EXPECT_EQ(bitsProPixel(zurueck), f.geladen) << was;
        if (f.verlustfrei) {
            // The source goes through mitTiefe to the loaded depth first. Otherwise a G4 page
            // would be compared with the coloured original and differ through the reduction alone.
            EXPECT_TRUE(gleichePixel(zurueck, mitTiefe(quelle, f.geladen))) << was;
        } else {
            EXPECT_EQ(zurueck.size(), quelle.size()) << was;
        }
    }
}

TEST(Bilddatei, MehrseitigesTiffWaechstSeiteUmSeite) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath("mehr.tif");
    const QList<QColor> farben = {Qt::red, Qt::green, Qt::blue};
    // The last argument 1 appends. On the first pass the file does not exist yet and is created,
    // so no separate first call is needed: three calls give three pages.
    for (const QColor& c : farben) speichern(einfarbig(c), pfad, code::TiffLzw, 24, 50, 1);
    EXPECT_EQ(seitenzahl(pfad), 3);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(ladeSeite(pfad, s).pixelColor(5, 5), farben[s - 1]) << s;
    EXPECT_EQ(ladeSeite(pfad, 0).pixelColor(5, 5), QColor(Qt::red));  // 0 = first page
    EXPECT_EQ(fehlerVon([&] { ladeSeite(pfad, 4); }), err::Bereich);
    // Mode 0 replaces the whole file by one page.
    speichern(einfarbig(Qt::white), pfad, code::TiffLzw, 24, 50, 0);
    EXPECT_EQ(seitenzahl(pfad), 1);
    // Bilevel pages in G4 append as well.
    const QString g4 = dir.filePath("g4.tif");
    speichern(einfarbig(Qt::black), g4, code::TiffG4, 1, 50, 1);
    speichern(einfarbig(Qt::white), g4, code::TiffG4, 1, 50, 1);
    // Page 2 is checked because it is the appended one: it must carry the G4 compression too, not
    // only the page that started the file.
    EXPECT_EQ(tagsLesen(g4, 2).kompression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(ladeSeite(g4, 2).pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(ladeSeite(g4, 1).pixelColor(1, 1), QColor(Qt::black));
}

TEST(Bilddatei, JpegUndBmpMitQualitaetUndTiefe) {
    QTemporaryDir dir;
    // Gradients with a busy blue channel give JPEG something to lose, so that the quality setting
    // shows clearly in the file size.
    QImage verlauf(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) verlauf.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    // The fifth argument runs against intuition: a small value means high quality. 2 maps to
    // quality 100 and 255 to quality 1, hence the larger file for 2.
    speichern(verlauf, dir.filePath("gut.jpg"), code::Jpeg, 24, 2, 0);
    speichern(verlauf, dir.filePath("klein.jpg"), code::Jpeg, 24, 255, 0);
    EXPECT_GT(QFileInfo(dir.filePath("gut.jpg")).size(), QFileInfo(dir.filePath("klein.jpg")).size());
    // Readable for others, whatever the umask (the temporary file it is
    // written as is the user's alone).
    EXPECT_EQ(QFileInfo(dir.filePath("gut.jpg")).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                                    QFile::WriteUser | QFile::ReadGroup |
                                                                    QFile::ReadOther);
    // Values outside 2 to 255 are held at the ends: 1 gives 100 and 300 gives 1. Between them 50
    // gives 81, which fits a straight line: 100 - 48 * 99 / 253 is about 81.2.
    const std::vector<std::pair<int, int>> qualitaet = {{2, 100}, {1, 100}, {255, 1}, {300, 1}, {50, 81}};
    for (auto [qf, q] : qualitaet) EXPECT_EQ(jpegQualitaet(qf), q) << qf;

    const std::vector<std::tuple<int, int, int>> tiefen = {
        // code, requested, loaded back
        {code::Jpeg, 8, 8}, {code::Jpeg, 12, 24}, {code::Jpeg, 24, 24},
        {code::Bmp, 1, 1},  {code::Bmp, 8, 8},    {code::Bmp, 32, 24},
    };
    for (auto [c, bits, geladen] : tiefen) {
        // The name has no ending, so loading again depends on the content alone.
        const QString pfad = dir.filePath(QStringLiteral("t%1-%2").arg(c).arg(bits));
        speichern(quadranten(), pfad, c, bits, 50, 0);
        const QImage z = ladeSeite(pfad);
        EXPECT_EQ(bitsProPixel(z), geladen) << c << "/" << bits;
        // JPEG changes pixels, so an exact comparison is possible for BMP only. A BMP asked for at
        // 32 bits is compared at the 24 it loads with.
        if (c == code::Bmp) {
            EXPECT_TRUE(gleichePixel(z, mitTiefe(quadranten(), geladen))) << bits;
        }
    }
}

TEST(Bilddatei, LadenMitTiefeUndPdfSeiten) {
    QTemporaryDir dir;
    speichern(quadranten(), dir.filePath("farbe.tif"), code::Tiff, 24, 50, 0);
    // Page 0 means the first page; the third argument is the depth wanted, converted on loading
    // from the 24 bits stored.
    EXPECT_EQ(bitsProPixel(ladeSeite(dir.filePath("farbe.tif"), 0, 1)), 1);
    EXPECT_EQ(bitsProPixel(ladeSeite(dir.filePath("farbe.tif"), 0, 8)), 8);

    const QString pdf = dir.filePath("zwei.pdf");
    {
        // The block ends the painter before the writer, in reverse order of declaration, and the
        // PDF is complete only after that. Reading it inside the block would find an unfinished
        // file.
        QPdfWriter w(pdf);
        w.setPageSize(QPageSize(QPageSize::A5));
        QPainter p(&w);
        p.fillRect(QRect(0, 0, w.width(), w.height()), Qt::red);
        w.newPage();
        p.fillRect(QRect(0, 0, w.width(), w.height()), Qt::blue);
    }
    EXPECT_EQ(seitenzahl(pdf), 2);
    const QImage zweite = ladeSeite(pdf, 2);
    EXPECT_GT(zweite.height(), zweite.width());
    // Blue in the centre shows that the second page was rendered; the first is red throughout.
    EXPECT_EQ(zweite.pixelColor(zweite.width() / 2, zweite.height() / 2), QColor(Qt::blue));
    EXPECT_EQ(fehlerVon([&] { ladeSeite(pdf, 3); }), err::Bereich);
}

TEST(Miniaturen, LaufLiefertJedeDateiInNamensfolge) {
    QTemporaryDir dir;
    speichern(einfarbig(Qt::red, 400, 200), dir.filePath("b.jpg"), code::Jpeg, 24, 50, 0);
    speichern(einfarbig(Qt::blue, 100, 300), dir.filePath("A.tif"), code::Tiff, 24, 50, 0);
    testhilfe::schreibe(dir.filePath("c.txt"), "kein Bild");
    testhilfe::schreibe(dir.filePath("ohnepunkt"), "kein Bild");
    struct Eintrag {
        QString name;
        QSize groesse;
        long status;
    };
    // Collects what the callback is handed, in order of delivery. Returning true from the callback
    // keeps the run going.
    std::vector<Eintrag> geliefert;
    const long r =
        miniaturenDurchsuchen(dir.path(), "*.*", QSize(100, 100), [&](const QString& p, const QImage& b, long s) {
            geliefert.push_back({QFileInfo(p).fileName(), b.size(), s});
            return true;
        });
    EXPECT_EQ(r, 0);
    // Stops the test here when entries are lacking, as the indexing below would run past the end.
    // Four entries also show that "*.*" takes in a name without a dot.
    ASSERT_EQ(geliefert.size(), 4u);
    EXPECT_EQ(geliefert[0].name, "A.tif");
    // The proportions are kept within 100 x 100: 100 x 300 shrinks by 3 to 33 x 100, and 400 x 200
    // by 4 to 100 x 50.
    EXPECT_EQ(geliefert[0].groesse, QSize(33, 100));
    EXPECT_EQ(geliefert[1].name, "b.jpg");
    EXPECT_EQ(geliefert[1].groesse, QSize(100, 50));
    EXPECT_EQ(geliefert[1].status, 0);
    // A file that is no picture is still delivered, with its error as status. It does not end the
    // run, which returned 0 above.
    EXPECT_EQ(geliefert[2].status, err::Dateiformat);
    EXPECT_EQ(geliefert[3].name, "ohnepunkt");

    int aufrufe = 0;
    // The callback returns true at the first call and false at the second. The run must stop
    // there, with two of the four files left undelivered.
    EXPECT_EQ(miniaturenDurchsuchen(dir.path(), "*.*", QSize(50, 50), [&](auto&&...) { return ++aufrufe < 2; }),
              err::Abgebrochen);
    EXPECT_EQ(aufrufe, 2);
    EXPECT_EQ(miniaturenDurchsuchen(dir.filePath("fehlt"), "*.*", QSize(50, 50), [](auto&&...) { return true; }),
              err::DateiFehlt);
}

// A large scan becomes a thumbnail without ever being whole in memory.
TEST(Miniaturen, GrosserScanWirdVerkleinertGelesen) {
    QTemporaryDir dir;
    ASSERT_TRUE(testhilfe::grossesTiff(dir.filePath("scan.tif"), 6000, 8000));  // 192 MB decoded
    // The counter holds the highest use so far. Without the reset, an earlier peak in the same
    // process could hide what the thumbnail costs.
    ASSERT_TRUE(testhilfe::spitzenspeicherZuruecksetzen());
    const qint64 vorher = testhilfe::spitzenspeicherMB();
    const QImage m = miniatur(dir.filePath("scan.tif"), QSize(96, 96));
    // The height decides: 96 / 8000 = 0.012, and 6000 * 0.012 = 72.
    EXPECT_EQ(m.size(), QSize(72, 96));
    EXPECT_LT(testhilfe::spitzenspeicherMB() - vorher, 60);
}

// A large PNG page (192 MB decoded) is shown, reduced and given its larger
// copy for zoom without ever being decoded whole: its rows are reduced as
// they come, in colour and with alpha alike.
TEST(Bilddatei, GrossesPngWirdZeilenweiseVerkleinert) {
    QTemporaryDir dir;
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        const QString pfad = dir.filePath(alpha ? "rgba.png" : "rgb.png");
        ASSERT_TRUE(testhilfe::grossesPng(pfad, 6000, 8000, alpha));
        // Maps a point of the reduced picture back to the full page and asks for the colour due
        // there. Point (20, 520) of 450 x 600 stands for (266, 6933). The three channels together
        // may differ by 3, which leaves room for averaging and rounding.
        const auto farbePruefen = [](const QImage& b, int x, int y) {
            const QColor soll = testhilfe::grossesPngFarbe(x * 6000 / b.width(), y * 8000 / b.height());
            const QColor ist = b.pixelColor(x, y);
            EXPECT_LE(std::abs(ist.red() - soll.red()) + std::abs(ist.green() - soll.green()) +
                          std::abs(ist.blue() - soll.blue()),
                      3)
                << x << "," << y;
        };
        ASSERT_TRUE(testhilfe::spitzenspeicherZuruecksetzen());
        qint64 vorher = testhilfe::spitzenspeicherMB();
        const QImage klein = ladeSeiteVerkleinert(pfad, 1, 0, QSize(600, 600));
        EXPECT_EQ(klein.size(), QSize(450, 600));
        farbePruefen(klein, 20, 520);
        EXPECT_LT(testhilfe::spitzenspeicherMB() - vorher, 40);

        ASSERT_TRUE(testhilfe::spitzenspeicherZuruecksetzen());
        vorher = testhilfe::spitzenspeicherMB();
        // Gives three things at once: the full measurements of the page, a picture reduced to the
        // first bound, and groesser, a function that produces the larger copy for the second bound
        // when called.
        Anzeigeseite a = ladeZumZeigen(pfad, 1, 0, QSize(600, 800), QSize(4096, 4096));
        EXPECT_EQ(a.masse, QSize(6000, 8000));
        EXPECT_EQ(a.bild.size(), QSize(600, 800));
        farbePruefen(a.bild, 590, 790);
        EXPECT_LT(testhilfe::spitzenspeicherMB() - vorher, 40);
        // The larger copy (48 MB) alone, not the page whole (192 MB) beside it.
        ASSERT_TRUE(a.groesser);
        // Handed to groesser by reference and left false throughout, so the larger copy is made to
        // the end.
        std::atomic<bool> abbruch{false};
        const QImage gross = a.groesser(abbruch);
        // 4096 / 8000 = 0.512, and 6000 * 0.512 = 3072.
        EXPECT_EQ(gross.size(), QSize(3072, 4096));
        farbePruefen(gross, 3000, 100);
        // The baseline still dates from before ladeZumZeigen, so the bound covers the shown
        // picture and the larger copy together.
        EXPECT_LT(testhilfe::spitzenspeicherMB() - vorher, 100);
    }
}

// A page larger than the bound shown is read reduced to fit it in every
// format, its content where it was and its resolution telling the reduced
// pixels; a page within the bound comes whole.
TEST(Bilddatei, VerkleinertGeladenInJedemFormat) {
    QTemporaryDir dir;
    // Each quadrant becomes 600 x 450. The default scaling does not smooth, so the borders stay
    // sharp and the areas pure.
    QImage gross = quadranten().scaled(1200, 900);
    gross.setDotsPerMeterX(11811);  // 300 dpi
    gross.setDotsPerMeterY(11811);
    struct Fall {
        const char* datei;
        int code;
        int bits;
        bool farbig;
    };
    const Fall faelle[] = {
        {"lzw.tif", code::TiffLzw, 24, true},       {"jpeg.tif", code::TiffJpeg, 24, true},
        {"grau.tif", code::TiffPackBits, 8, false}, {"sw.tif", code::TiffG4, 1, false},
        {"bild.jpg", code::Jpeg, 24, true},         {"bild.bmp", code::Bmp, 24, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        const QString pfad = dir.filePath(f.datei);
        speichern(gross, pfad, f.code, f.bits, 20, 0);
        // The measurements are those of the stored page, independent of any reduction.
        EXPECT_EQ(seitenmasse(pfad), QSize(1200, 900));
        const QImage b = ladeSeiteVerkleinert(pfad, 1, 0, QSize(300, 300));
        ASSERT_EQ(b.size(), QSize(300, 225));
        // A quarter of the pixels over the same paper length means a quarter of the resolution:
        // about 2952 dots per metre.
        EXPECT_NEAR(b.dotsPerMeterX(), 11811 / 4, 3);
        // In the 300 x 225 result the quadrants meet near (150, 112), so both points lie well
        // inside theirs, away from mixed colours at the borders.
        const QColor links = b.pixelColor(60, 50), rechts = b.pixelColor(240, 170);
        // The grey and bilevel files keep no red to check; for them only the white quadrant
        // counts.
        if (f.farbig) {
            EXPECT_GT(links.red(), 200);
            EXPECT_LT(links.green(), 60);
        }
        EXPECT_GT(rechts.lightness(), 200);  // the white quadrant
        // A bound larger than the page must not enlarge it.
        EXPECT_EQ(ladeSeiteVerkleinert(pfad, 1, 0, QSize(2000, 2000)).size(), QSize(1200, 900));
    }
    QPdfWriter w(dir.filePath("seite.pdf"));
    w.setPageSize(QPageSize(QPageSize::A4));
    {
        // The painter has to end before the PDF is read, hence the block around it. The writer
        // itself may live on.
        QPainter p(&w);
        p.fillRect(0, 0, w.width() / 2, w.height() / 2, Qt::red);
    }
    const QSize a4 = seitenmasse(dir.filePath("seite.pdf"));
    // A4 is 210 mm wide, which at 150 dpi makes 210 / 25.4 * 150, about 1240 pixels.
    EXPECT_NEAR(a4.width(), 1240, 2);  // 150 dpi
    const QImage pdf = ladeSeiteVerkleinert(dir.filePath("seite.pdf"), 1, 0, QSize(310, 310));
    // On a portrait page the height reaches the bound of 310 first; the width follows at about
    // 219, so (20, 20) lies inside the red upper left quarter.
    EXPECT_EQ(pdf.height(), 310);
    EXPECT_GT(pdf.pixelColor(20, 20).red(), 200);
    EXPECT_LT(pdf.pixelColor(20, 20).green(), 60);
}

// Qt's readers alone refuse an honest picture over 128 MB decoded (with an
// English text); the layer reads it within its own limit, and refuses by
// that limit, in German, naming the file, before decoding.
TEST(Bilddatei, SpeichergrenzeStattDerGrenzeDerLeser) {
    QTemporaryDir dir;
    {
        QImage b(6000, 6000, QImage::Format_RGB32);  // 144 MB
        b.fill(Qt::darkCyan);
        ASSERT_TRUE(b.save(dir.filePath("gross.png"), "PNG"));
    }
    EXPECT_EQ(ladeSeite(dir.filePath("gross.png")).size(), QSize(6000, 6000));
    const QImage klein = ladeSeiteVerkleinert(dir.filePath("gross.png"), 1, 0, QSize(600, 600));
    EXPECT_EQ(klein.size(), QSize(600, 600));
    EXPECT_EQ(klein.pixelColor(3, 3), QColor(Qt::darkCyan));

    // 100 << 20 is 104,857,600 bytes, below the 144,000,000 the picture needs decoded. The same
    // file that loaded above must now be refused.
    setzeSpeichergrenze(100 << 20);
    try {
        ladeSeite(dir.filePath("gross.png"));
        // Reached only when ladeSeite does not throw; without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "nicht abgewiesen";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::KeinSpeicher);
        EXPECT_EQ(e.description(),
                  "Das Bild gross.png ist mit 6000 × 6000 Bildpunkten zu groß und wird nicht geöffnet.");
    }
    // 0 brings back the default, 1 GiB as the next line checks. Left at 100 MiB, the limit would
    // carry over into whatever loads pictures later in the same process.
    setzeSpeichergrenze(0);
    EXPECT_EQ(speichergrenze(), qint64(1) << 30);

    // A damaged picture is said in German; the reader's text is not the message.
    testhilfe::schreibe(dir.filePath("kaputt.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, '\x11'));
    // The bytes begin like a JPEG, so the file is recognised as one and fails only in decoding.
    // The number is the same Dateiformat as for a file that is no picture, and the message names
    // the file.
    try {
        ladeSeite(dir.filePath("kaputt.jpg"));
        ADD_FAILURE() << "nicht abgewiesen";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::Dateiformat);
        EXPECT_EQ(e.description(), "Das Bild kaputt.jpg ist beschädigt oder kann nicht gelesen werden.");
    }
}
