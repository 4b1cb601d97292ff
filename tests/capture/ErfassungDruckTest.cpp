// Printing the shown inbox document from the capture form into a PDF file,
// read back page by page.
#include <QFile>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QToolButton>

#include "Erfassungsumgebung.h"
#include "capture/Erfassungsdruck.h"
#include "core/Session.h"
#include "platform/imaging/BildControl.h"
#include "platform/print/Drucker.h"
#include "support/GedrucktePdf.h"

using namespace erfassungstest;
using testhilfe::finde;
using testhilfe::Gedruckt;
using testhilfe::klicke;
using testhilfe::pdfLesen;

namespace {

// Every page is one plain colour, so a page read back from the PDF can be told by its colour and
// its picture measured by the edges of that colour.
QByteArray flaeche(int breite, int hoehe, QColor farbe) { return pngBytes(breite, hoehe, farbe); }

// Each channel may be off by at most 7, so a page whose colour shifts slightly on its way through
// the PDF still matches, while red, green and blue stay far apart.
bool gleicheFarbe(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

// Each test queues an answer for the printer dialog, clicks the form's print button and reads back
// the file at `pdf`. The print right and the current printer are globals shared by the whole test
// program, so the fixture sets both before a test and takes the right away after it.
class ErfassungDruck : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        core::globRechtDrucken = true;
        // The function hands out the one shared printer object. Assigning a fresh one keeps a
        // choice made in an earlier test from deciding where this one prints.
        platform::print::aktuellerDrucker() = platform::print::Drucker{};
        pdf = inst.pfad() + "/Ausdruck.pdf";
    }
    void TearDown() override {
        core::globRechtDrucken = false;
        Umgebung::TearDown();
    }
    std::function<bool(platform::ui::Druckerwahl&)> antwort(int von, int bis, int kopien = 1, int lage = 1) {
        // The handler runs only when the dialog comes up, after antwort has returned, so the
        // numbers are copied. The file name is read through the fixture at that moment. Returning
        // true confirms the dialog; a handler returning false cancels it.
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
    // The dialog is answered inside this click, so the answer has to be queued before the call,
    // and the PDF can be read right after it.
    void drucken(capture::Bildanzeige* form) { finde<QToolButton>(form, "Buttons(12)")->click(); }
    QString pdf;
};

}  // namespace

TEST(ErfassungDruckgroesse, SeitenboxUndEigenesSeitenverhaeltnis) {
    namespace pr = platform::print;
    struct Fall {
        int lage, papier;
        QSize bild, soll;
    };
    // The picture is scaled by the smaller of the two ratios of box to picture. For 500 by 1000 on
    // legal paper these are 4500/500 = 9 and 8100/1000 = 8.1, so 8.1 wins and gives 4050 by 8100.
    // Small pictures are enlarged the same way. A picture without width gives the default QSize,
    // which is invalid (-1 by -1) and not 0 by 0.
    const Fall faelle[] = {
        {pr::kHochformat, pr::kLegal, {1000, 500}, {4500, 2250}},  // wide: the width fills
        {pr::kHochformat, pr::kLegal, {500, 1000}, {4050, 8100}},  // tall: the height fills
        {pr::kHochformat, pr::kA4, {1000, 500}, {4500, 2250}},
        {pr::kHochformat, pr::kA4, {500, 1000}, {3150, 6300}},
        {pr::kQuerformat, pr::kLegal, {500, 1000}, {2250, 4500}},  // landscape: the sides swap
        {pr::kQuerformat, pr::kA4, {2000, 500}, {6300, 1575}},
        {pr::kHochformat, pr::kA4, {4500, 6300}, {4500, 6300}},
        {pr::kHochformat, pr::kA4, {8, 3}, {4500, 1688}},  // 1687.5 to the even neighbour
        {pr::kHochformat, pr::kA4, {0, 10}, {}},
    };
    for (const Fall& f : faelle) {
        const QSize box = capture::Druckbox(f.lage, f.papier);
        EXPECT_EQ(capture::Druckgroesse(f.bild, box), f.soll) << f.lage << " " << f.papier << " " << f.bild.width();
    }
    // The box is in units of 1/600 inch: 4500 by 8100 is 7.5 by 13.5 inches. Landscape exchanges
    // the two sides.
    EXPECT_EQ(capture::Druckbox(pr::kHochformat, pr::kLegal), QSize(4500, 8100));
    EXPECT_EQ(capture::Druckbox(pr::kQuerformat, pr::kA4), QSize(6300, 4500));
}

TEST_F(ErfassungDruck, SeitenDesStapelsMitIhremSeitenverhaeltnis) {
    testhilfe::schreibe(imPostkorb("@13122026223005.STP"),
                        container({flaeche(40, 20, Qt::red), flaeche(20, 40, Qt::green), flaeche(30, 30, Qt::blue)}));
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* lead1 = finde<platform::imaging::BildControl>(form, "LEAD1");
    auto* text4 = finde<QLineEdit>(form, "Text4");
    // Looks up a page's pixel size by its colour. The entries repeat the container built above and
    // have to change together with it.
    const QMap<QRgb, QSizeF> groessen = {
        {QColor(Qt::red).rgb(), {40, 20}}, {QColor(Qt::green).rgb(), {20, 40}}, {QColor(Qt::blue).rgb(), {30, 30}}};
    struct Fall {
        int von, bis, kopien, lage;
        QList<QColor> farben;
    };
    // The second range reaches past both ends of the batch and is cut to its three pages. Copies
    // of a page follow each other directly: red, red, green, green, blue, blue.
    const Fall faelle[] = {
        {2, 2, 1, 1, {Qt::green}},
        {0, 999, 2, 1, {Qt::red, Qt::red, Qt::green, Qt::green, Qt::blue, Qt::blue}},
        {1, 1, 1, 2, {Qt::red}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.von * 1000 + f.bis);
        // Without this, a print that writes nothing would pass on the file left by the case
        // before.
        QFile::remove(pdf);
        ui.druckerwahl(antwort(f.von, f.bis, f.kopien, f.lage));
        drucken(form);
        EXPECT_FALSE(ui.offen());
        EXPECT_TRUE(ui.meldungen().empty());
        const QList<Gedruckt> seiten = pdfLesen(pdf);
        ASSERT_EQ(seiten.size(), f.farben.size());
        for (int i = 0; i < seiten.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(gleicheFarbe(seiten[i].farbe, f.farben[i])) << seiten[i].farbe.name().toStdString();
            const QSizeF soll = groessen.value(QColor(f.farben[i]).rgb());
            const double verhaeltnis = soll.width() / soll.height();
            EXPECT_NEAR(seiten[i].bildZoll.width() / seiten[i].bildZoll.height(), verhaeltnis, 0.04 * verhaeltnis);
            // Filling the page box (7.5 by 10.5 inches) at its width or its height.
            const QSize box = capture::Druckbox(f.lage, platform::print::kA4);
            // Worked through for the red page, 40 by 20 in portrait: the box of 4500 by 6300 gives
            // 4500 by 2250, which is 7.5 by 3.75 inches.
            const QSizeF zoll = QSizeF(capture::Druckgroesse(soll.toSize(), box)) / 600;
            EXPECT_NEAR(seiten[i].bildZoll.width(), zoll.width(), 0.1);
            EXPECT_NEAR(seiten[i].bildZoll.height(), zoll.height(), 0.1);
            // The longer side is 10.5 inches for a tall picture in portrait and 7.5 for a wide or
            // square one. The landscape part holds because its one case prints a picture twice as
            // wide as high; a square one would stop at the 7.5 inches of height.
            EXPECT_NEAR(std::max(zoll.width(), zoll.height()), verhaeltnis < 1 || f.lage == 2 ? 10.5 : 7.5, 0.01);
            EXPECT_EQ(seiten[i].papierZoll.width() > seiten[i].papierZoll.height(), f.lage == 2);
        }
        // The last printed page stays shown.
        const int zuletzt = std::min(f.bis, 3);
        EXPECT_EQ(text4->text(), QString::number(zuletzt));
        EXPECT_EQ(core::globSeite, zuletzt);
        EXPECT_EQ(lead1->bild().pixelColor(0, 0), f.farben.last());
    }
    ASSERT_EQ(ui.druckerwahlen().size(), 3u);
    // The record keeps what the form offered, not what the handler put in: the first case answered
    // with pages 2 to 2, yet 1 to 3 stands here.
    const platform::ui::Druckerwahl& d = ui.druckerwahlen().front();
    EXPECT_EQ(d.Flags, 6);
    EXPECT_EQ(d.MaxPage, 999);
    EXPECT_EQ(d.FromPage, 1);
    EXPECT_EQ(d.ToPage, 3);
}

TEST_F(ErfassungDruck, OhneRechtOderAbgebrochenDrucktNichts) {
    jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // Cancelling has to end the printing without a file and without a message.
    ui.druckerwahl([](platform::ui::Druckerwahl&) { return false; });
    drucken(form);
    EXPECT_FALSE(QFile::exists(pdf));

    core::globRechtDrucken = false;
    ui.meldung("Sie haben nicht genügend Benutzerprivilegien für diese Funktion.", 0, QString("User-Status"),
               platform::ui::vbInformation);
    drucken(form);
    EXPECT_FALSE(ui.offen());
    // Still the one dialog from the cancelled attempt: without the right, the message comes in
    // place of the printer dialog.
    EXPECT_EQ(ui.druckerwahlen().size(), 1u);

    // One image, whatever range is asked: one page.
    core::globRechtDrucken = true;
    ui.druckerwahl(antwort(2, 5));
    drucken(form);
    const QList<Gedruckt> seiten = pdfLesen(pdf);
    ASSERT_EQ(seiten.size(), 1);
    EXPECT_NEAR(seiten[0].bildZoll.width() / seiten[0].bildZoll.height(), 64.0 / 48, 0.05);
    EXPECT_EQ(ui.druckerwahlen().back().ToPage, 1);
}

// A document shown in the browser view goes into the PDF file as often as
// copies are asked for, each copy from its first page; the preview shows one.
TEST_F(ErfassungDruck, BrowserdokumentInSovielenKopienWieGewaehlt) {
    {
        // A PDF is printed as pictures of its pages: told apart by colour.
        QPdfWriter w(imPostkorb("a_zwei.pdf"));
        // The painter is declared after the writer and so ends before it. Both end with this
        // block, which finishes the PDF before the form opens the inbox.
        QPainter p(&w);
        p.fillRect(QRect(0, 0, 4000, 4000), Qt::red);
        w.newPage();
        p.fillRect(QRect(0, 0, 4000, 4000), Qt::blue);
    }
    testhilfe::schreibe(imPostkorb("b_brief.txt"), "Lieferschein Weber\r\n");
    struct Fall {
        int kopien;
        QList<QColor> farben;  // of each page, for the PDF
        QStringList texte;     // a part of each page's text, for the text
    };
    // The cases follow the order in which the form shows the documents, the PDF first. Copies come
    // as whole sets here, red, blue, red, blue, unlike the pages of a batch, which are repeated
    // one by one.
    const Fall faelle[] = {
        {3, {Qt::red, Qt::blue, Qt::red, Qt::blue, Qt::red, Qt::blue}, {}},
        {2, {}, {"Lieferschein Weber", "Lieferschein Weber"}},
    };
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.kopien);
        QFile::remove(pdf);
        int vorschauSeiten = 0;
        ui.druckerwahl(antwort(1, 99, f.kopien));
        // Counts the pages while the preview is open, then closes it. If the dialog holds no
        // preview widget, the count stays 0 and the comparison at the end of the case fails.
        ui.dialog("Druckvorschau", [&](QDialog& d) {
            if (auto* s = d.findChild<QPrintPreviewWidget*>()) vorschauSeiten = s->pageCount();
            d.reject();
        });
        drucken(form);
        EXPECT_FALSE(ui.offen());
        // Each case fills just one of its two lists, so the longer one gives the number of pages
        // expected.
        const qsizetype seiten = std::max(f.farben.size(), f.texte.size());
        if (!f.farben.isEmpty()) {
            const QList<Gedruckt> gedruckt = pdfLesen(pdf);
            ASSERT_EQ(gedruckt.size(), seiten);
            for (int i = 0; i < gedruckt.size(); ++i) EXPECT_TRUE(gleicheFarbe(gedruckt[i].farbe, f.farben[i])) << i;
        } else {
            QPdfDocument doc;
            ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
            ASSERT_EQ(doc.pageCount(), seiten);
            for (int i = 0; i < doc.pageCount(); ++i) EXPECT_TRUE(doc.getAllText(i).text().contains(f.texte[i])) << i;
        }
        // The preview leaves out the copies: 6 pages for 3 copies make 2, and 2 pages for 2 copies
        // make 1.
        EXPECT_EQ(vorschauSeiten, seiten / f.kopien);
        // Moves the form on to the text document for the second case. The loop variable is a
        // reference into the array, so comparing addresses tells the first case.
        if (&f == &faelle[0]) klicke(form, "xpButton3");
    }
}
