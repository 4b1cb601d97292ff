// Damaged JPEGs and crafted headers against every reader: a damaged file is
// refused, or read as far as it goes when asked, and said to be so; a page
// whose decode would pass the memory bound is refused from its header, any
// other is read within it (measured in a process of its own), at the size
// asked for.
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Miniaturen.h"
#include "platform/text/Error.h"
#include "support/Grossbild.h"
#include "support/JpegVarianten.h"
#include "support/PngVarianten.h"
#include "support/TestSupport.h"
#include "support/TiffAbgebrochen.h"

using namespace platform::imaging;

namespace {

long fehlerNummer(const std::function<void()>& f, QString* text = nullptr) {
    try {
        f();
    } catch (const platform::Error& e) {
        if (text) *text = e.description();
        return e.number();
    }
    return 0;
}

}  // namespace

// Every reader that a file taken in goes through refuses a damaged JPEG as
// damaged; asked to read as far as it goes, each gives the whole page's
// size and says it is damaged (a part at the file's pixels, read only for
// a page shown already, the part's size). A sound file says nothing.
TEST(BeschaedigteJpegs, AbgewiesenOderSoweitLesbar) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath("seite.jpg");
    for (const bool progressiv : {false, true}) {
        const QByteArray heil = testhilfe::jpegVariante({"farbe", JCS_RGB, progressiv}, 640, 480);
        ASSERT_FALSE(heil.isEmpty());
        auto faelle = testhilfe::beschaedigteJpegs(heil);
        faelle.push_back({"heil", heil});
        for (const auto& [name, bytes] : faelle) {
            SCOPED_TRACE(std::string(progressiv ? "progressiv " : "") + name);
            const bool kaputt = bytes != heil;
            testhilfe::schreibe(pfad, bytes);
            Bytequelle quelle;
            quelle.name = QStringLiteral("seite.jpg");
            quelle.groesse = bytes.size();
            quelle.lesen = [&](qint64 pos, char* ziel, qint64 n) {
                std::memcpy(ziel, bytes.constData() + pos, size_t(n));
            };
            const auto gezeigt = [](const QSize&) { return QSize(160, 120); };
            const QString meldung = QStringLiteral("Das Bild seite.jpg ist beschädigt oder kann nicht gelesen werden.");
            const std::vector<std::pair<const char*, std::function<void()>>> streng = {
                {"ladeSeite", [&] { ladeSeite(pfad); }},
                {"verkleinert", [&] { ladeSeiteVerkleinert(pfad, 1, 0, QSize(100, 100)); }},
                {"zeigen", [&] { ladeZumZeigen(pfad, 1, 0, QSize(160, 120), QSize(4096, 4096)); }},
                {"vorab", [&] { ladeZumZeigen(quelle, 1, 0, gezeigt, QSize(4096, 4096)); }},
                {"miniatur", [&] { miniatur(pfad, QSize(64, 64)); }},
            };
            for (const auto& [wie, lesen] : streng) {
                SCOPED_TRACE(wie);
                QString text;
                EXPECT_EQ(fehlerNummer(lesen, &text), kaputt ? err::Dateiformat : 0);
                if (kaputt) {
                    EXPECT_EQ(text, meldung);
                }
            }
            // Read as far as it goes.
            bool schaden = false;
            EXPECT_EQ(ladeSeite(pfad, 1, 0, &schaden).size(), QSize(640, 480));
            EXPECT_EQ(schaden, kaputt);
            const Anzeigeseite a = ladeZumZeigen(pfad, 1, 0, QSize(160, 120), QSize(4096, 4096), true);
            EXPECT_EQ(a.bild.size(), QSize(160, 120));
            EXPECT_EQ(a.beschaedigt, kaputt);
            const Anzeigeseite v = ladeZumZeigen(quelle, 1, 0, gezeigt, QSize(4096, 4096), true);
            EXPECT_EQ(v.bild.size(), QSize(160, 120));
            EXPECT_EQ(v.beschaedigt, kaputt);
            // A part reads the rows it covers only: damage below it is not seen.
            schaden = false;
            EXPECT_EQ(ladeAusschnitt(pfad, 1, 0, QRect(100, 200, 300, 100), nullptr, &schaden).size(), QSize(300, 100));
        }
    }
}

// Stray bytes between markers and segments cut short beside the picture
// leave the picture whole: every reader shows it, pixel for pixel as the
// sound file, and none calls it damaged.
TEST(BeschaedigteJpegs, BeiwerkNebenDemBildIstKeinSchaden) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath("seite.jpg");
    for (const bool progressiv : {false, true}) {
        const QByteArray heil = testhilfe::jpegVariante({"farbe", JCS_RGB, progressiv}, 320, 240);
        testhilfe::schreibe(pfad, heil);
        const QImage soll = ladeSeite(pfad);
        const auto faelle = testhilfe::heileJpegsMitBeiwerk(heil);
        ASSERT_EQ(faelle.size(), 3u);
        for (const auto& [name, bytes] : faelle) {
            SCOPED_TRACE(std::string(progressiv ? "progressiv " : "") + name);
            testhilfe::schreibe(pfad, bytes);
            Bytequelle quelle;
            quelle.name = QStringLiteral("seite.jpg");
            quelle.groesse = bytes.size();
            quelle.lesen = [&](qint64 pos, char* ziel, qint64 n) {
                std::memcpy(ziel, bytes.constData() + pos, size_t(n));
            };
            QImage ganz;
            EXPECT_EQ(fehlerNummer([&] { ganz = ladeSeite(pfad); }), 0);
            EXPECT_EQ(ganz, soll);
            EXPECT_EQ(fehlerNummer([&] { ladeSeiteVerkleinert(pfad, 1, 0, QSize(100, 100)); }), 0);
            EXPECT_EQ(fehlerNummer([&] { miniatur(pfad, QSize(64, 64)); }), 0);
            const auto gezeigt = [](const QSize&) { return QSize(160, 120); };
            Anzeigeseite v;
            EXPECT_EQ(fehlerNummer([&] { v = ladeZumZeigen(quelle, 1, 0, gezeigt, QSize(4096, 4096), true); }), 0);
            EXPECT_FALSE(v.beschaedigt);
            bool schaden = false;
            EXPECT_EQ(ladeSeite(pfad, 1, 0, &schaden), soll);
            EXPECT_FALSE(schaden);
        }
    }
}

namespace {

struct Kind {
    QStringList zeilen;
    long spitze = -1;
    QString zeile(const QString& anfang) const {
        for (const QString& z : zeilen)
            if (z.startsWith(anfang)) return z;
        return {};
    }
};

// One read in a process of its own (tests/support/Bildkind.cpp).
Kind imKind(const QStringList& argumente) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(BELEGARIUM_BILDKIND), argumente);
    Kind k;
    if (!p.waitForFinished(240000)) {
        ADD_FAILURE() << "Kind hängt: " << qPrintable(argumente.join(u' '));
        p.kill();
        p.waitForFinished();
        return k;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << qPrintable(argumente.join(u' '));
    k.zeilen = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString s = k.zeile(QStringLiteral("spitze "));
    if (!s.isEmpty()) k.spitze = s.mid(7).toLong();
    return k;
}

QSize okGroesse(const QString& zeile) {
    const QStringList t = zeile.split(u' ');
    return t.size() == 3 ? QSize(t[1].toInt(), t[2].toInt()) : QSize();
}

}  // namespace

// Pages whose header claims more than a reader's memory can hold: each is
// refused with the message from its header, or read within the bound, as
// the windows read it (fitted, its larger copy), as a thumbnail and as a
// part; thumbnails and parts come at the size asked for, a page for showing
// within the windows' bound. The peak of a process that only reads the page
// stays below 1 GB.
TEST(Speichergrenze, JederLeserInnerhalbDerGrenze) {
    if (!testhilfe::kSpitzenspeicherAussagekraeftig) GTEST_SKIP() << testhilfe::kOhneSpeichergrenze;
    QTemporaryDir dir;
    const auto datei = [&](const char* n) { return dir.filePath(QString::fromLatin1(n)); };
    ASSERT_TRUE(testhilfe::pngGestreamt(datei("breit8.png"), 60000000, 1, PNG_COLOR_TYPE_RGB, 8));
    ASSERT_TRUE(testhilfe::pngGestreamt(datei("breit16.png"), 60000000, 1, PNG_COLOR_TYPE_RGB, 16));
    ASSERT_TRUE(testhilfe::pngGestreamt(datei("breitrgba16.png"), 60000000, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16));
    ASSERT_TRUE(testhilfe::pngGestreamt(datei("hoch.png"), 1, 60000000, PNG_COLOR_TYPE_GRAY, 8));
    const QByteArray prog = testhilfe::jpegVariante({"p", JCS_RGB, true}, 64, 64);
    const QByteArray progGross = testhilfe::jpegMitMassen(prog, 16000, 16000);
    ASSERT_FALSE(progGross.isEmpty());
    testhilfe::schreibe(datei("progressiv.jpg"), progGross.left(progGross.size() / 2));
    const QByteArray basis = testhilfe::jpegMitMassen(testhilfe::jpegVariante({"b"}, 64, 64), 65500, 65500);
    ASSERT_FALSE(basis.isEmpty());
    testhilfe::schreibe(datei("basis.jpg"), basis);
    // Strips of 1, 2 and 4 GB decoded, of a few bytes each.
    ASSERT_TRUE(testhilfe::tiffStreifenBombe(datei("streifen1.tif"), 16000, 16000, 4, 8));
    ASSERT_TRUE(testhilfe::tiffStreifenBombe(datei("streifen2.tif"), 16000, 16000, 4, 16));
    ASSERT_TRUE(testhilfe::tiffStreifenBombe(datei("streifen4.tif"), 16000, 16000, 4, 32));
    struct Fall {
        const char* datei;
        bool gelesen;              // read within the bound; otherwise refused
        bool beschaedigt = false;  // then read only as far as it goes
    };
    const Fall faelle[] = {{"breit8.png", true},     {"breit16.png", true},          {"breitrgba16.png", false},
                           {"hoch.png", true},       {"progressiv.jpg", true, true}, {"basis.jpg", false},
                           {"streifen1.tif", false}, {"streifen2.tif", false},       {"streifen4.tif", false}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        const QString pfad = datei(f.datei);
        const QStringList arten[] = {{"zeigen", pfad, "800", "800", "soweit"},
                                     {"miniatur", pfad, "200", "200"},
                                     {"ausschnitt", pfad, "0", "0", "300", "200", "soweit"}};
        for (const QStringList& art : arten) {
            SCOPED_TRACE(art[0].toStdString());
            const Kind k = imKind(art);
            ASSERT_GT(k.spitze, 0) << qPrintable(k.zeilen.join(u'\n'));
            EXPECT_LT(k.spitze, 1024) << qPrintable(k.zeilen.join(u'\n'));
            const QString ok = k.zeile(QStringLiteral("ok ")), fehler = k.zeile(QStringLiteral("fehler "));
            if (f.beschaedigt && art.last() != QLatin1String("soweit")) {
                EXPECT_EQ(fehler, QStringLiteral("fehler %1 Das Bild %2 ist beschädigt oder kann nicht gelesen werden.")
                                      .arg(err::Dateiformat)
                                      .arg(QString::fromLatin1(f.datei)));
                continue;
            }
            if (!f.gelesen) {
                EXPECT_TRUE(ok.isEmpty()) << qPrintable(ok);
                EXPECT_TRUE(fehler.startsWith(QStringLiteral("fehler %1 ").arg(err::KeinSpeicher)) ||
                            fehler.startsWith(QStringLiteral("fehler %1 ").arg(err::Dateiformat)))
                    << qPrintable(fehler);
                EXPECT_TRUE(fehler.contains(QString::fromLatin1(f.datei))) << qPrintable(fehler);
                continue;
            }
            ASSERT_FALSE(ok.isEmpty()) << qPrintable(fehler);
            const QSize s = okGroesse(ok);
            if (art[0] == QLatin1String("miniatur")) {
                EXPECT_TRUE(s.width() <= 200 && s.height() <= 200) << qPrintable(ok);
            }
            if (art[0] == QLatin1String("zeigen")) {
                EXPECT_TRUE(s.width() <= 4096 && s.height() <= 4096) << qPrintable(ok);
            }
            if (art[0] == QLatin1String("ausschnitt")) {
                const QSize teil =
                    QSize(300, 200).boundedTo(QSize(f.datei[0] == 'h' ? 1 : 300, f.datei[0] == 'b' ? 1 : 200));
                EXPECT_EQ(s, teil) << qPrintable(ok);
            }
        }
    }
    // The progressive page cut short is damaged, read as far as it goes.
    EXPECT_FALSE(imKind({"zeigen", datei("progressiv.jpg"), "800", "800", "soweit"}).zeile("schaden").isEmpty());
}

// The bound holds before a decoder allocates, counted at the bytes a pixel
// it takes: libpng's rows of a page a few hundred million pixels wide,
// pages Qt's readers decode whole (interlaced PNG and GIF, 16 bits a sample
// taking 64 bits a pixel there), a fax page claiming thousands of samples a
// pixel. Each is read within the bound or refused, a page too large for it
// with the size message, never as damaged; the process stays below 1 GB
// (the fax page below 100 MB: it is refused from its tags).
TEST(Speichergrenze, VorDemAnlegenGeprueft) {
    if (!testhilfe::kSpitzenspeicherAussagekraeftig) GTEST_SKIP() << testhilfe::kOhneSpeichergrenze;
    QTemporaryDir dir;
    const auto datei = [&](const char* n) { return dir.filePath(QString::fromLatin1(n)); };
    ASSERT_TRUE(testhilfe::pngGestreamt(datei("breit268.png"), 268000000, 1, PNG_COLOR_TYPE_RGB, 16));
    ASSERT_TRUE(testhilfe::pngGestreamt(datei("breit130.png"), 130000000, 1, PNG_COLOR_TYPE_RGB, 16));
    ASSERT_TRUE(testhilfe::pngGestreamt(datei("zeilensprung.png"), 16000, 16000, PNG_COLOR_TYPE_RGB, 8, true));
    ASSERT_TRUE(testhilfe::pngGestreamt(datei("zeilensprung16.png"), 12000, 12000, PNG_COLOR_TYPE_RGB, 16, true));
    ASSERT_TRUE(testhilfe::gifGestreamt(datei("zeilensprung.gif"), 16000, 16000, true));
    const QByteArray fax = testhilfe::tiffFaxMitProben(23, 4352, 4801);
    ASSERT_LT(fax.size(), 200);
    testhilfe::schreibe(datei("fax.tif"), fax);
    enum Ausgang { Abgelehnt, GelesenOderZuGross, Beschaedigt };
    struct Fall {
        const char* datei;
        Ausgang ausgang;
        long hoechstensMB;
    };
    const Fall faelle[] = {{"breit268.png", Abgelehnt, 1024},
                           {"breit130.png", Abgelehnt, 1024},
                           {"zeilensprung.png", GelesenOderZuGross, 1024},
                           {"zeilensprung16.png", GelesenOderZuGross, 1024},
                           {"zeilensprung.gif", GelesenOderZuGross, 1024},
                           {"fax.tif", Beschaedigt, 100}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        const QString pfad = datei(f.datei);
        const QString zuGross = QStringLiteral("fehler %1 Das Bild %2 ist mit ").arg(err::KeinSpeicher).arg(f.datei);
        for (const QStringList& art :
             {QStringList{"zeigen", pfad, "800", "800"}, QStringList{"miniatur", pfad, "200", "200"}}) {
            SCOPED_TRACE(art[0].toStdString());
            const Kind k = imKind(art);
            ASSERT_GT(k.spitze, 0) << qPrintable(k.zeilen.join(u'\n'));
            EXPECT_LT(k.spitze, f.hoechstensMB) << qPrintable(k.zeilen.join(u'\n'));
            const QString ok = k.zeile(QStringLiteral("ok ")), fehler = k.zeile(QStringLiteral("fehler "));
            switch (f.ausgang) {
            case Abgelehnt:
                EXPECT_TRUE(ok.isEmpty()) << qPrintable(ok);
                EXPECT_TRUE(fehler.startsWith(zuGross)) << qPrintable(fehler);
                break;
            case GelesenOderZuGross:
                if (ok.isEmpty()) {
                    EXPECT_TRUE(fehler.startsWith(zuGross)) << qPrintable(fehler);
                } else {
                    const QSize s = okGroesse(ok);
                    EXPECT_TRUE(s.width() <= 800 && s.height() <= 800) << qPrintable(ok);
                }
                break;
            case Beschaedigt:
                EXPECT_EQ(fehler, QStringLiteral("fehler %1 Die TIFF-Datei fax.tif ist beschädigt: eine Seite kann "
                                                 "nicht gelesen werden.")
                                      .arg(err::Lesefehler));
                break;
            }
        }
    }
}

// Zoomed to 100 and 400 percent, a large page (10,000 x 14,000) takes less
// than half as much memory again as shown fitted: the part shown is decoded
// from the rows it covers, never the page whole at its full size (560 MB).
TEST(Speichergrenze, ZoomInnerhalbDerGrenze) {
    if (!testhilfe::kSpitzenspeicherAussagekraeftig) GTEST_SKIP() << testhilfe::kOhneSpeichergrenze;
    QTemporaryDir dir;
    ASSERT_TRUE(testhilfe::grossesPng(dir.filePath("gross.png"), 10000, 14000, false));
    ASSERT_TRUE(testhilfe::grossesJpeg(dir.filePath("gross.jpg"), 10000, 14000));
    for (const char* name : {"gross.png", "gross.jpg"}) {
        SCOPED_TRACE(name);
        const Kind k = imKind({"zoom", dir.filePath(QString::fromLatin1(name)), "1000", "800"});
        const QString gezeigt = k.zeile(QStringLiteral("gezeigt "));
        ASSERT_FALSE(gezeigt.isEmpty()) << qPrintable(k.zeilen.join(u'\n'));
        const long eingepasst = gezeigt.mid(8).toLong();
        ASSERT_GT(eingepasst, 0);
        EXPECT_EQ(k.zeile(QStringLiteral("zoom 100")), QStringLiteral("zoom 100 1"));
        EXPECT_EQ(k.zeile(QStringLiteral("zoom 400")), QStringLiteral("zoom 400 1"));
        EXPECT_LT(double(k.spitze), 1.5 * double(eingepasst))
            << eingepasst << " MB eingepasst, " << k.spitze << " MB gezoomt";
    }
}

// A TIFF page whose rows per strip claim more rows than its strips' bytes
// hold (beyond the page's height) is refused with the same words from a
// file and from a source read piece by piece (as the viewer reads a stored
// file), not shown from whatever bytes follow the strip.
TEST(Bilddatei, StreifenMitZuWenigBytenWieAusDerDatei) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath("seite.tif");
    {
        // The one strip holds 8 of the 48 rows; coloured bytes follow it.
        QByteArray rauschen(64 * 3 * 48, '\0');
        for (qsizetype i = 0; i < rauschen.size(); ++i) rauschen[i] = char((i * 37) % 251);
        ASSERT_NO_FATAL_FAILURE(testhilfe::tiffKurzerStreifen(pfad, 64, 48, 8, 200, rauschen));
    }
    const QByteArray bytes = testhilfe::lies(pfad);
    // Alike once another library in the process (the text recognition's)
    // has put its own handlers, or none, in place of libtiff's global ones.
    for (const bool fremdeHandler : {false, true}) {
        SCOPED_TRACE(fremdeHandler);
        if (fremdeHandler) {
            TIFFSetWarningHandler(nullptr);
            TIFFSetErrorHandler(nullptr);
        }
        QString ausDatei, ausQuelle;
        EXPECT_EQ(fehlerNummer([&] { ladeSeite(pfad); }, &ausDatei), err::Lesefehler);
        EXPECT_EQ(ausDatei, "Die TIFF-Datei seite.tif ist beschädigt: eine Seite kann nicht gelesen werden.");
        Bytequelle quelle;
        quelle.name = QStringLiteral("seite.tif");
        quelle.groesse = bytes.size();
        quelle.lesen = [&](qint64 pos, char* ziel, qint64 n) { std::memcpy(ziel, bytes.constData() + pos, size_t(n)); };
        EXPECT_EQ(fehlerNummer(
                      [&] {
                          ladeZumZeigen(
                              quelle, 1, 0, [](const QSize& m) { return m; }, QSize(4096, 4096));
                      },
                      &ausQuelle),
                  err::Lesefehler);
        EXPECT_EQ(ausQuelle, ausDatei);
    }
}

// A PNG's resolution of 4,294,967,295 pixels a metre (the chunk's largest)
// becomes the largest QImage holds, not an overflow.
TEST(Bilddatei, PngAufloesungBegrenzt) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath("dicht.png");
    ASSERT_TRUE(testhilfe::pngSchreiben(pfad, [](png_structp png, png_infop info) {
        png_set_IHDR(png, info, 4, 2, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_pHYs(png, info, 0xFFFFFFFFu, 0xFFFFFFFFu, PNG_RESOLUTION_METER);
        png_write_info(png, info);
        png_byte zeile[4] = {1, 2, 3, 4};
        png_write_row(png, zeile);
        png_write_row(png, zeile);
    }));
    const QImage b = ladeSeite(pfad);
    EXPECT_EQ(b.size(), QSize(4, 2));
    EXPECT_GT(b.dotsPerMeterX(), 1000000000);
    EXPECT_GT(b.dotsPerMeterY(), 1000000000);
}
