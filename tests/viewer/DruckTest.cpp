// Printing the shown record from the viewer's tool bar into a PDF file,
// read back page by page.
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>

#include "core/Session.h"
#include "platform/imaging/BildControl.h"
#include "platform/print/Drucker.h"
#include "support/GedrucktePdf.h"
#include "support/TiffAusrichtung.h"
#include "viewer/ViewerFixture.h"

using namespace viewertest;
using testhilfe::Gedruckt;
using testhilfe::pdfLesen;
using viewer::BildViewer;

namespace {

// A page filled with one colour can be recognised in the finished PDF by that colour alone, so the
// tests know which page was printed and in what order.
QImage flaeche(int breite, int hoehe, QColor farbe) {
    QImage b(breite, hoehe, QImage::Format_RGB32);
    b.fill(farbe);
    return b;
}

// Fixture for a user who may print, with a printer in its default state and a PDF path of its own.
// A test opens a record, queues the answer to the print dialog, triggers tool bar button 12 and
// reads the PDF back at once, so printing has to be finished when the trigger returns.
class ViewerDruck : public Archiv {
protected:
    // The answers made by antwort() read this path only when the dialog opens, so a test that
    // wants another file must change it before the trigger.
    QString pdf;

    void SetUp() override {
        Archiv::SetUp();
        mainwindow::frmMDI_instanz()->show();
        anlegen(false);
        core::globRechtDrucken = true;
        // The current printer is shared state that remembers the last choice, such as the output
        // file. Without this reset a test would start with the settings of the one before it.
        platform::print::aktuellerDrucker() = platform::print::Drucker{};
        pdf = inst.datei(QStringLiteral("Ausdruck.pdf"));
    }
    void TearDown() override {
        // The right is a global and would otherwise stay granted for tests that run later in the
        // same process.
        core::globRechtDrucken = false;
        Archiv::TearDown();
    }

    // Three pages: red and wide, green and tall, blue and square.
    BildViewer* dreiSeiten() {
        // Each page differs in colour and also in its ratio of width to height (2, 0.5 and 1), so
        // a page drawn with the proportions of its neighbour is noticed.
        const QList<QByteArray> seiten = {pngBytes(flaeche(40, 20, Qt::red)), pngBytes(flaeche(20, 40, Qt::green)),
                                          pngBytes(flaeche(30, 30, Qt::blue))};
        return oeffnen(speichern(QStringLiteral("STP"), seiten, 3), 3, QStringLiteral("STP"));
    }

    // The dialog answered with a range, copies and orientation into the PDF file.
    std::function<bool(platform::ui::Druckerwahl&)> antwort(int von, int bis, int kopien = 1, int lage = 1) {
        // The numbers are copied into the lambda, since it runs after this method has returned;
        // pdf is reached through this. Returning true accepts the dialog, while false would cancel
        // it.
        return [=, this](platform::ui::Druckerwahl& d) {
            d.PrinterName.clear();
            d.Ausgabedatei = pdf;
            d.FromPage = von;
            d.ToPage = bis;
            d.Copies = kopien;
            d.Orientation = lage;
            return true;
        };
    }
};

// The same colour, give or take the PDF's rounding.
bool gleicheFarbe(const QColor& a, const QColor& b) {
    // Each channel may be off by up to 7 of 255, far less than the distance between any two of the
    // pure colours used for the pages.
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

// Checks the place and proportions of one printed picture, in inches; bild is the size of the
// source in pixels, of which only the ratio counts.
void seitentreu(const Gedruckt& g, QSize bild) {
    const double soll = double(bild.width()) / bild.height();
    // The tolerance is 4 % of the expected ratio, so it is equally strict for wide and tall pages:
    // 40 x 20 must give 2 within 0.08, 20 x 40 must give 0.5 within 0.02.
    EXPECT_NEAR(g.bildZoll.width() / g.bildZoll.height(), soll, 0.04 * soll);
    // On the paper, at its top left, filling the box's width or height.
    EXPECT_LE(g.bildZoll.right(), g.papierZoll.width());
    EXPECT_LE(g.bildZoll.bottom(), g.papierZoll.height());
    EXPECT_LT(g.bildZoll.left(), 1.0);
    EXPECT_LT(g.bildZoll.top(), 1.0);
    // In the 8 x 10 inch box of upright A4 the 40 x 20 page becomes 8 x 4 inches, the 20 x 40 page
    // 5 x 10 and the square one 8 x 8. The longer side is thus at least 8, and a picture printed
    // at its small pixel size fails here.
    EXPECT_GT(std::max(g.bildZoll.width(), g.bildZoll.height()), 7.0);
}

}  // namespace

// Plain calculations without a viewer or an archive, hence no fixture: seitenbox() gives the
// printable box in whole inches, druckgroesse() the largest size of a picture inside a box.
TEST(ViewerDruckgroesse, SeitenboxUndEinpassenMitEigenemSeitenverhaeltnis) {
    struct Box {
        int lage, papier;
        QSize zoll;
    };
    // Orientation 2 is landscape and swaps the sides of the same paper's box.
    for (const Box& b : {Box{1, platform::print::kA4, {8, 10}}, Box{1, platform::print::kLegal, {8, 14}},
                         Box{2, platform::print::kA4, {10, 8}}, Box{2, platform::print::kLegal, {14, 8}}})
        EXPECT_EQ(viewer::seitenbox(b.lage, b.papier), b.zoll) << b.lage << " " << b.papier;
    struct Fall {
        QSize bild, box, soll;
    };
    // The first case traced: filling the width of 4800 would need a height of 9600, so the height
    // of 6000 decides and the width becomes 3000. In the strip of 100 x 30000 the width is 6000 *
    // 100 / 30000 = 20. A picture without width yields a default QSize, which is invalid, instead
    // of a division by zero.
    const Fall faelle[] = {
        {{1000, 2000}, {4800, 6000}, {3000, 6000}},  // tall: the height fills the box, never beyond it
        {{2000, 1000}, {6000, 4800}, {6000, 3000}},
        {{4, 1}, {10, 10}, {10, 2}},               // 2.5 to the even neighbour
        {{4, 3}, {10, 10}, {10, 8}},               // 7.5 likewise
        {{10000, 100}, {4800, 6000}, {4800, 48}},  // an extreme strip stays in range
        {{100, 30000}, {4800, 6000}, {20, 6000}},
        {{0, 10}, {4800, 6000}, {}},
    };
    for (const Fall& f : faelle) EXPECT_EQ(viewer::druckgroesse(f.bild, f.box), f.soll) << f.bild.width();
}

TEST_F(ViewerDruck, BereichUndKopienJeSeiteMitIhremSeitenverhaeltnis) {
    testhilfe::UiScript ui;
    BildViewer* v = dreiSeiten();
    ASSERT_NE(v, nullptr);
    struct Fall {
        int von, bis, kopien, lage;
        QList<QColor> farben;
    };
    // Copies come page by page (2, 2, 3, 3), not set by set. A range reaching past the record ends
    // at its last page, and a start of 0 counts as page 1.
    const QList<Fall> faelle = {
        {2, 3, 2, 1, {Qt::green, Qt::green, Qt::blue, Qt::blue}},
        {1, 999, 1, 1, {Qt::red, Qt::green, Qt::blue}},
        {0, 1, 1, 2, {Qt::red}},  // while page 3 is shown; landscape
    };
    // Finds the source size by the expected colour, as the printed pages themselves carry no page
    // number.
    const QMap<QRgb, QSize> groessen = {
        {QColor(Qt::red).rgb(), {40, 20}}, {QColor(Qt::green).rgb(), {20, 40}}, {QColor(Qt::blue).rgb(), {30, 30}}};
    for (const Fall& f : faelle) {
        // Start and end packed into one number for the failure message: pages 2 to 3 show as 2003.
        SCOPED_TRACE(f.von * 1000 + f.bis);
        // A PDF left from the previous case could otherwise pass for the result of a run that
        // printed nothing.
        QFile::remove(pdf);
        ui.druckerwahl(antwort(f.von, f.bis, f.kopien, f.lage));
        v->knopf(12)->trigger();
        EXPECT_FALSE(ui.offen());
        const QList<Gedruckt> seiten = pdfLesen(pdf);
        ASSERT_EQ(seiten.size(), f.farben.size());
        for (int i = 0; i < seiten.size(); ++i) {
            EXPECT_TRUE(gleicheFarbe(seiten[i].farbe, f.farben[i])) << i << " " << seiten[i].farbe.name().toStdString();
            seitentreu(seiten[i], groessen.value(QColor(f.farben[i]).rgb()));
            EXPECT_EQ(seiten[i].papierZoll.width() > seiten[i].papierZoll.height(), f.lage == 2) << i;
        }
        // The viewer stays on the last printed page.
        EXPECT_EQ(panel(v, 2), QString::number(f.von == 2 ? 3 : f.bis == 999 ? 3 : 1));
        // The page number in the panel and the picture must agree, so the displayed pixel is
        // checked as well as the label.
        EXPECT_EQ(testhilfe::finde<platform::imaging::BildControl>(v, QStringLiteral("LEAD1"))->bild().pixelColor(0, 0),
                  f.farben.last());
    }
    // What the program put into the dialog.
    ASSERT_FALSE(ui.druckerwahlen().empty());
    // The dialogs are recorded as the program offered them, before the answer changes them: the
    // first one holds 1 to 3 although its answer was 2 to 3.
    const platform::ui::Druckerwahl& d = ui.druckerwahlen().front();
    EXPECT_EQ(d.Flags, 6);
    EXPECT_EQ(d.MaxPage, 999);
    EXPECT_EQ(d.FromPage, 1);
    EXPECT_EQ(d.ToPage, 3);
    // The chosen file is offered again next time.
    EXPECT_EQ(ui.druckerwahlen().back().Ausgabedatei, pdf);
}

// Three dialogs lead to no output: one cancelled, one with its range reversed (3 to 2) and one
// wholly beyond the three pages (4 to 5). None of them leaves a file or shows a message.
TEST_F(ViewerDruck, OhneRechtAbgebrochenOderLeererBereichDrucktNichts) {
    testhilfe::UiScript ui;
    BildViewer* v = dreiSeiten();
    ASSERT_NE(v, nullptr);
    ui.druckerwahl([](platform::ui::Druckerwahl&) { return false; });
    v->knopf(12)->trigger();
    ui.druckerwahl(antwort(3, 2));
    v->knopf(12)->trigger();
    ui.druckerwahl(antwort(4, 5));
    v->knopf(12)->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(ui.meldungen().empty());

    // The right is taken away while the viewer is already open, so it has to be looked up at each
    // click and not just when the viewer opens.
    core::globRechtDrucken = false;
    ui.meldung(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."), 0,
               QStringLiteral("User-Status"), platform::ui::vbInformation);
    v->knopf(12)->trigger();
    EXPECT_FALSE(ui.offen());
    // Still the three dialogs from above: without the right the message comes instead of the
    // dialog, not after it.
    EXPECT_EQ(ui.druckerwahlen().size(), 3u);
    EXPECT_FALSE(QFile::exists(pdf));
}

// A page that cannot be loaded is reported with the tool bar's message and
// printed neither as itself nor as the page before it; so is a page number
// the record's stored pages do not reach.
TEST_F(ViewerDruck, UnlesbareSeiteWirdGemeldetUndNichtErsetzt) {
    struct Fall {
        const char* was;
        QList<QByteArray> seiten;
        int blattzahl;
    };
    // Both cases fail at page 2 for different reasons. In the first the stored bytes begin like a
    // PNG but cannot be decoded; in the second the record claims two pages and holds one.
    const QList<Fall> faelle = {
        {"zweite Seite kaputt",
         {pngBytes(flaeche(40, 20, Qt::red)), QByteArray("\x89PNG kaputt"), pngBytes(flaeche(30, 30, Qt::blue))},
         3},
        {"Blattzahl über den Seiten", {pngBytes(flaeche(40, 20, Qt::red))}, 2},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        QFile::remove(pdf);
        testhilfe::UiScript ui;
        BildViewer* v =
            oeffnen(speichern(QStringLiteral("STP"), f.seiten, f.blattzahl), f.blattzahl, QStringLiteral("STP"));
        ASSERT_NE(v, nullptr);
        ui.druckerwahl(antwort(1, f.blattzahl));
        ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: 481 - Die Seite 2 kann nicht geladen werden."),
                   0, QStringLiteral("Fehler"));
        v->knopf(12)->trigger();
        EXPECT_FALSE(ui.offen());
        const QList<Gedruckt> gedruckt = pdfLesen(pdf);
        // Page 1 stays in the PDF, and the job ends at the failing page: the readable blue page 3
        // of the first case is not printed either.
        ASSERT_EQ(gedruckt.size(), 1);
        EXPECT_TRUE(gleicheFarbe(gedruckt[0].farbe, Qt::red));
        schliessen(v);
    }
}

// Every paper size Qt knows reaches the pages, not only those with a code of
// their own in the program.
TEST_F(ViewerDruck, PapiergroesseWieGewaehlt) {
    testhilfe::UiScript ui;
    BildViewer* v = dreiSeiten();
    ASSERT_NE(v, nullptr);
    // The code must lead back to the same paper size, or the choice made in the dialog would be
    // lost on its way to the printer. Code 0 means that a size has no code.
    for (QPageSize::PageSizeId id : {QPageSize::B5, QPageSize::Letter, QPageSize::A5, QPageSize::Executive}) {
        SCOPED_TRACE(QPageSize::name(id).toStdString());
        const int code = platform::print::papiercode(QPageSize(id));
        ASSERT_NE(code, 0);
        EXPECT_EQ(platform::print::papier(code).id(), id);
        QFile::remove(pdf);
        // Takes the usual answer for page 1 and adds the paper size, which antwort() leaves alone.
        ui.druckerwahl([=, this](platform::ui::Druckerwahl& d) {
            antwort(1, 1)(d);
            d.PaperSize = code;
            return true;
        });
        v->knopf(12)->trigger();
        QPdfDocument doc;
        ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
        // Points are 1/72 inch, so the tolerance of 1.5 is about half a millimetre.
        const QSizeF soll = QPageSize(id).size(QPageSize::Point);
        EXPECT_NEAR(doc.pagePointSize(0).width(), soll.width(), 1.5);
        EXPECT_NEAR(doc.pagePointSize(0).height(), soll.height(), 1.5);
    }
    EXPECT_FALSE(ui.offen());
}

TEST_F(ViewerDruck, SeitenEinerMehrseitigenDatei) {
    const QString tif = inst.datei(QStringLiteral("m.tif"));
    const QColor farben[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta, Qt::cyan};
    // Each call adds a page to the same file. The widths grow by 10 from 20, so page 4 is 50 wide
    // and page 5 is 60, which the proportions checked below rely on.
    for (int i = 0; i < 5; ++i)
        platform::imaging::speichern(flaeche(20 + 10 * i, 30, farben[i]), tif, platform::imaging::code::Tiff, 24, 0, 1);
    testhilfe::UiScript ui;
    // The record counts one sheet, but that sheet is a file of five pages. The print range 4 to 5
    // therefore has to mean pages inside the file.
    BildViewer* v = oeffnen(speichern(QStringLiteral("TIF"), {testhilfe::lies(tif)}, 1), 1, QStringLiteral("TIF"));
    ASSERT_NE(v, nullptr);
    ui.druckerwahl(antwort(4, 5));
    v->knopf(12)->trigger();
    const QList<Gedruckt> seiten = pdfLesen(pdf);
    ASSERT_EQ(seiten.size(), 2);
    EXPECT_TRUE(gleicheFarbe(seiten[0].farbe, Qt::magenta));
    seitentreu(seiten[0], {50, 30});
    EXPECT_TRUE(gleicheFarbe(seiten[1].farbe, Qt::cyan));
    seitentreu(seiten[1], {60, 30});
    EXPECT_EQ(v->DateiSeite, 5);
    EXPECT_EQ(panel(v, 2), QStringLiteral("5"));
}

// A TIFF page stored in any of the eight orientations its tag names is
// shown and printed upright: turned a quarter, mirrored or both as the tag
// says, wide as the upright page is.
TEST_F(ViewerDruck, TiffJederAusrichtungAufrechtGezeigtUndGedruckt) {
    const QString tif = inst.datei(QStringLiteral("gedreht.tif"));
    constexpr int w = testhilfe::kAufrechtW, h = testhilfe::kAufrechtH;
    // The tag's values run from 1 to 8 without a gap. From 5 on, rows and columns are exchanged,
    // so the stored width is the upright height.
    for (uint16_t ausrichtung = ORIENTATION_TOPLEFT; ausrichtung <= ORIENTATION_LEFTBOT; ++ausrichtung) {
        SCOPED_TRACE(ausrichtung);
        ASSERT_TRUE(testhilfe::tiffAusgerichtet(tif, ausrichtung));
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(speichern(QStringLiteral("TIF"), {testhilfe::lies(tif)}, 1), 1, QStringLiteral("TIF"));
        ASSERT_NE(v, nullptr);
        const QImage gezeigt = testhilfe::finde<platform::imaging::BildControl>(v, QStringLiteral("LEAD1"))->bild();
        // Stops the case here on a wrong size, because the loop below would then read pixels
        // outside the picture.
        ASSERT_EQ(gezeigt.size(), QSize(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(gezeigt.pixelColor(x, y), testhilfe::aufrechteFarbe(x, y)) << x << "," << y;

        QFile::remove(pdf);
        ui.druckerwahl(antwort(1, 1));
        v->knopf(12)->trigger();
        EXPECT_FALSE(ui.offen());
        const QList<Gedruckt> seiten = pdfLesen(pdf);
        ASSERT_EQ(seiten.size(), 1);
        seitentreu(seiten[0], QSize(w, h));
        // The centre of each block, where it lies in the printed picture.
        QPdfDocument doc;
        ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
        // Half of the 72 points per inch, so the page is rendered at half its size in points. The
        // picture's place in inches times the same value gives its pixels in that rendering.
        constexpr double dpi = 36;
        const QImage seite = doc.render(0, (doc.pagePointSize(0) * dpi / 72).toSize());
        const QRectF bild(seiten[0].bildZoll.topLeft() * dpi, seiten[0].bildZoll.size() * dpi);
        for (int y = 1; y < h; y += 4)
            for (int x = 1; x < w; x += 4) {
                // The half pixel aims at the middle of a source pixel: x = 5 lies 5.5 / w of the
                // picture's width from its left edge. Near the edge of a block the rendering may
                // blend two colours.
                const QPointF p(bild.left() + (x + 0.5) * bild.width() / w, bild.top() + (y + 0.5) * bild.height() / h);
                EXPECT_TRUE(gleicheFarbe(seite.pixelColor(p.toPoint()), testhilfe::aufrechteFarbe(x, y)))
                    << x << "," << y << ": " << qPrintable(seite.pixelColor(p.toPoint()).name()) << " statt "
                    << qPrintable(testhilfe::aufrechteFarbe(x, y).name());
            }
        schliessen(v);
    }
}

TEST_F(ViewerDruck, NichtSchreibbareDateiMeldetDenFehler) {
    testhilfe::UiScript ui;
    BildViewer* v = dreiSeiten();
    ASSERT_NE(v, nullptr);
    // The folder does not exist, so the file cannot be created. The path is set before the trigger
    // because the answer reads it from there.
    pdf = inst.datei(QStringLiteral("fehlt/Ordner/x.pdf"));
    ui.druckerwahl(antwort(1, 1));
    ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: 482"), 0, QStringLiteral("Fehler"));
    v->knopf(12)->trigger();
    EXPECT_FALSE(ui.offen());
}

// A text or HTML document in browser mode: the print dialog, then the
// preview; the whole document reaches the PDF file, over as many pages as
// it needs, with its umlauts, and an HTML page's script never runs.
TEST_F(ViewerDruck, TextUndHtmlImBrowsermodus) {
    QByteArray lang;
    // The literal is split after \xFC because the following f is a hex digit and would be read as
    // part of the escape. The 150 lines are more than one page can take.
    for (int i = 1; i <= 150; ++i)
        lang += "Zeile " + QByteArray::number(i) +
                " der Pr\xFC"
                "fung\r\n";
    struct Fall {
        QString typ;
        QByteArray inhalt;
        QStringList erwartet;  // in this order, the first on page 1, the last on the last page
        bool mehrseitig;
    };
    // The text files hold single bytes in Windows-1252, where 0x80 is the euro sign, while the
    // HTML page declares UTF-8. Both must arrive as the same kind of readable text. The script
    // would write its words into the page if it ran.
    const QList<Fall> faelle = {
        {QStringLiteral("TXT"),
         QByteArray("Pr\xFC"
                    "fbericht f\xFCr K\xF6ln\r\nStra\xDF"
                    "e \x80 12,50\r\n"),
         {QStringLiteral("Prüfbericht für Köln"), QStringLiteral("Straße € 12,50")},
         false},
        {QStringLiteral("HTM"),
         QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h1>Grüße aus Köln</h1>"
                        "<p>Maß &amp; Öl</p><script>document.write('Skript lief')</script></body></html>")
             .toUtf8(),
         {QStringLiteral("Grüße aus Köln"), QStringLiteral("Maß & Öl")},
         false},
        {QStringLiteral("TXT"),
         lang,
         {QStringLiteral("Zeile 1 der Prüfung"), QStringLiteral("Zeile 150 der Prüfung")},
         true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.erwartet.first().toStdString());
        QFile::remove(pdf);
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(speichern(f.typ, {f.inhalt}, 1), 1, f.typ);
        ASSERT_NE(v, nullptr);
        // Makes sure that the document is shown in browser mode, as a page shown as a picture
        // would take the other way of printing.
        ASSERT_FALSE(v->IstBildModus);
        bool vorschau = false;
        ui.druckerwahl(antwort(1, 1));
        ui.dialog(QStringLiteral("Druckvorschau"), [&](QDialog& d) {
            vorschau = true;
            // The preview is closed by rejecting it, and the PDF is expected all the same, so the
            // output does not hang on accepting the preview.
            d.reject();
        });
        v->knopf(12)->trigger();
        EXPECT_FALSE(ui.offen());
        EXPECT_TRUE(vorschau);
        QPdfDocument doc;
        ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
        QStringList seiten;
        for (int i = 0; i < doc.pageCount(); ++i) seiten << doc.getAllText(i).text();
        ASSERT_FALSE(seiten.isEmpty());
        EXPECT_EQ(seiten.size() > 1, f.mehrseitig);
        EXPECT_TRUE(seiten.first().contains(f.erwartet.first())) << seiten.first().toStdString();
        EXPECT_TRUE(seiten.last().contains(f.erwartet.last())) << seiten.last().toStdString();
        // Searches all pages together, which catches both the script's output and its source
        // printed as text.
        EXPECT_FALSE(seiten.join(QString()).contains(QStringLiteral("Skript")));
        schliessen(v);
    }
}
