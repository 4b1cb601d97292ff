// Opening a record in the viewer: display modes, caption, pages from the
// store, temporary files per window, the page counter, keys and layout.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <functional>

#include "core/MMedia.h"
#include "intake/Stapeldatei.h"
#include "mainwindow/Funktionstasten.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/documents/Pdf.h"
#include "platform/imaging/BildControl.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Ui.h"
#include "support/Grossbild.h"
#include "support/Seitenkopie.h"
#include "viewer/ViewerFixture.h"

using namespace viewertest;
using platform::imaging::BildControl;
using viewer::BildViewer;

namespace {

// Both ends are included, so bereich(1, 17) has 17 entries; when von is greater than bis the list
// is empty.
QList<int> bereich(int von, int bis) {
    QList<int> r;
    for (int i = von; i <= bis; ++i) r << i;
    return r;
}

// All pages go to one path, so a leftover file is removed first to keep its pages out of the
// result. Page i is 4 + i pixels wide and carries the seed 10 * i, so three pages have the widths
// 4, 5 and 6.
QByteArray tiffMehrseitig(const QString& pfad, int seiten) {
    QFile::remove(pfad);
    for (int i = 0; i < seiten; ++i)
        platform::imaging::speichern(musterbild(4 + i, 3, 10 * i), pfad, platform::imaging::code::Tiff, 24, 0, 1);
    return testhilfe::lies(pfad);
}

// The widths 4, 5 and 6 identify the pages, which lets the paging tests recognise the page on
// display from its width alone. The seeds differ as well, so gleich would notice a page mixed up
// with another.
QList<QByteArray> dreiSeiten() {
    return {pngBytes(musterbild(4, 3, 1)), pngBytes(musterbild(5, 3, 2)), pngBytes(musterbild(6, 3, 3))};
}

// The main window is shown before any record is opened, because isVisible is true only when all
// ancestors are visible too. The archive is of kind "Normal", so documents lie in the archive's
// own store rather than in an external folder.
class ViewerOeffnen : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        mainwindow::frmMDI_instanz()->show();
        anlegen(false);
    }
};

}  // namespace

// ---------------------------------------------------------------------------

TEST(ViewerSeitenzaehler, TabelleAnDenGrenzen) {
    // The counter is a pure function of action, page and sheet count. At the ends it stays and
    // reports no change. A page already beyond the count is not pulled back: MoveNext on 5 of 3
    // leaves 5.
    struct Fall {
        int aktion;
        int16_t seite, blattzahl, erwartet;
        bool geaendert;
    };
    const Fall faelle[] = {
        {viewer::MoveFirst, 3, 3, 1, true},    {viewer::MovePrevious, 1, 3, 1, false},
        {viewer::MovePrevious, 2, 3, 1, true}, {viewer::MoveNext, 3, 3, 3, false},
        {viewer::MoveNext, 2, 3, 3, true},     {viewer::MoveNext, 5, 3, 5, false},
        {viewer::MoveLast, 1, 7, 7, true},     {viewer::MoveAndere, 2, 3, 2, false},
    };
    for (const Fall& f : faelle) {
        // Starts with the opposite of the expected value, so a call that does not write its output
        // parameter fails the check.
        bool geaendert = !f.geaendert;
        EXPECT_EQ(viewer::neueSeite(f.aktion, f.seite, f.blattzahl, geaendert), f.erwartet) << f.aktion;
        EXPECT_EQ(geaendert, f.geaendert) << f.aktion << " " << f.seite;
    }
}

TEST(ViewerZoom, SchritteUndBalkenAnDenGrenzen) {
    // A step is 5, and the limit is tested on the value before the step. So 497 still goes to 502
    // and 8 to 3, while 502, 5 and 3 stay. The bar has a narrower range than the zoom: it follows
    // at 495 and 10 but no longer at 500 and 5.
    struct Fall {
        double zoom;
        bool hinein;
        double erwartet;
        bool balken;
    };
    const Fall faelle[] = {{497, true, 502, false}, {502, true, 502, false}, {495, true, 500, false},
                           {490, true, 495, true},  {8, false, 3, false},    {3, false, 3, false},
                           {10, false, 5, false},   {15, false, 10, true},   {5, false, 5, false}};
    for (const Fall& f : faelle) {
        const double neu = viewer::zoomSchritt(f.zoom, f.hinein);
        EXPECT_DOUBLE_EQ(neu, f.erwartet) << f.zoom;
        EXPECT_EQ(viewer::balkenFolgt(neu), f.balken) << f.zoom;
    }
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. std::lround would give 3
    // for the first, so the two are not interchangeable.
    EXPECT_EQ(viewer::gerundet(2.5), 2);
    EXPECT_EQ(viewer::gerundet(3.5), 4);
}

TEST(ViewerModus, ReihenfolgeDerTests) {
    // The same type runs through all branches to fix their precedence: the foreign flag beats the
    // picture flag, which beats the media list. The list is compared with exact case, so "wav" is
    // not found in a list holding "WAV" and ends in the browser.
    const QStringList mm = {QStringLiteral("WAV")};
    using M = viewer::Anzeigemodus;
    EXPECT_EQ(viewer::anzeigemodus(true, true, QStringLiteral("WAV"), mm), M::Fremd);
    EXPECT_EQ(viewer::anzeigemodus(false, true, QStringLiteral("WAV"), mm), M::Bild);
    EXPECT_EQ(viewer::anzeigemodus(false, false, QStringLiteral("WAV"), mm), M::Medien);
    EXPECT_EQ(viewer::anzeigemodus(false, false, QStringLiteral("wav"), mm), M::Browser);
    EXPECT_EQ(viewer::anzeigemodus(false, false, QStringLiteral("PDF"), mm), M::BrowserPdf);
}

TEST_F(ViewerOeffnen, ContainerImBildmodusMitPagingUndTitel) {
    const auto seiten = dreiSeiten();
    const long id = speichern(QStringLiteral("STP"), seiten, 3, QStringLiteral("Rückruf"));
    testhilfe::UiScript ui;
    // The window number counts on through the whole process, so the expected titles are relative
    // to the value read before opening. Absolute numbers would depend on which tests ran earlier.
    const long nr = mainwindow::globViewerNummer;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"), QStringLiteral("Rückruf"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Bildanzeige -  %1").arg(nr + 1));
    EXPECT_EQ(v->modus(), viewer::Anzeigemodus::Bild);
    // Button 15 belongs to this list because the record is opened with a note. The second viewer
    // below shows the same record without one and hides the button.
    const QList<int> erwartet = bereich(1, 17) + QList<int>{32, 33};
    EXPECT_EQ(knoepfe(v), erwartet);
    EXPECT_TRUE(testhilfe::finde<QWidget>(v, QStringLiteral("Frame2"))->isVisible());
    for (int i = 5; i <= 8; ++i)
        EXPECT_TRUE(testhilfe::finde<QWidget>(v, QStringLiteral("xpButton%1").arg(i))->isVisible());
    // Positions are given in twips, 15 to a pixel: 1750 / 15 is 116.67 and rounds to 117. With
    // several sheets the slider sits below the paging buttons; for a single sheet it moves up to
    // 550 twips.
    EXPECT_EQ(testhilfe::finde<QWidget>(v, QStringLiteral("FlatScrollbar1"))->y(), std::lround(1750 / 15.0));
    EXPECT_FALSE(testhilfe::finde<QWidget>(v, QStringLiteral("WebBrowser1"))->isVisible());
    EXPECT_EQ(panel(v, 2), QStringLiteral("1"));
    EXPECT_EQ(panel(v, 4), QStringLiteral("3"));
    EXPECT_TRUE(testhilfe::finde<QWidget>(v, QStringLiteral("StatusBar1(4)"))->isVisible());
    EXPECT_FALSE(testhilfe::finde<QWidget>(v, QStringLiteral("StatusBar1(5)"))->isVisible());
    EXPECT_FALSE(testhilfe::finde<QWidget>(v, QStringLiteral("StatusBar1(6)"))->isVisible());
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    EXPECT_TRUE(gleich(lead->bild(), musterbild(4, 3, 1)));
    // The picture can be on the screen before its file has been written, so reading DokDatei
    // without this wait could find it missing or incomplete.
    v->satzAbwarten();  // the page file follows the page on the screen
    EXPECT_EQ(testhilfe::lies(v->DokDatei), seiten[0]);

    // The next viewer counts on, also for the same record.
    BildViewer* w = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Bildanzeige -  %1").arg(nr + 2));
    // oeffnen put an empty note into the globals this time, so the note button depends on the
    // value at opening and not on the stored record.
    EXPECT_FALSE(w->knopf(15)->isVisible());
}

TEST_F(ViewerOeffnen, LeererTypIstEinContainer) {
    // The record is stored as STP but opened with an empty type, and the viewer must fill in STP
    // by itself. With one sheet the paging buttons are hidden and the slider moves up to 550
    // twips, which is 37 pixels after rounding.
    const long id = speichern(QStringLiteral("STP"), {pngBytes(musterbild(3, 2))}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QString());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->DokTyp, QStringLiteral("STP"));
    EXPECT_TRUE(v->IstBildModus);
    EXPECT_FALSE(testhilfe::finde<QWidget>(v, QStringLiteral("xpButton5"))->isVisible());
    EXPECT_EQ(testhilfe::finde<QWidget>(v, QStringLiteral("FlatScrollbar1"))->y(), std::lround(550 / 15.0));
}

TEST_F(ViewerOeffnen, DreiseitigeTiffInEinerZeile) {
    // The record counts one sheet, but its single file holds three pages. The total shown must
    // come from the file, which is why DokBlattzahl becomes 3 although oeffnen passed 1. The row
    // button xpButton7 stays hidden all the same.
    const QByteArray tif = tiffMehrseitig(inst.datei(QStringLiteral("drei.tif")), 3);
    const long id = speichern(QStringLiteral("TIF"), {tif}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("TIF"));
    ASSERT_NE(v, nullptr);
    v->satzAbwarten();  // the whole file follows its first page
    EXPECT_TRUE(v->DateiMehrseitig);
    EXPECT_EQ(v->DokBlattzahl, 3);
    EXPECT_EQ(v->DateiSeite, 1);
    EXPECT_FALSE(testhilfe::finde<QWidget>(v, QStringLiteral("xpButton7"))->isVisible());
    // The window number is part of the file name, so viewer 12 uses V12Datei.TIF and two windows
    // showing the same record do not overwrite each other's copy.
    EXPECT_EQ(QFileInfo(v->DokDatei).fileName(), QStringLiteral("V%1Datei.TIF").arg(v->nummer()));
    EXPECT_EQ(testhilfe::lies(v->DokDatei), tif);
    // The decrypted page and the window's copy are the user's alone.
    EXPECT_EQ(testhilfe::modus(v->DokDatei), 0600);
    EXPECT_EQ(testhilfe::modus(core::fTempordner() + QStringLiteral("/Bild%1.TIF").arg(v->nummer())), 0600);
    EXPECT_EQ(testhilfe::modus(core::fTempordner()), 0700);
    EXPECT_EQ(panel(v, 4), QStringLiteral("3"));
}

// A filed scan of 10,000 x 14,000 in colour is shown fitted to the width
// from a reduced copy; memory stays near what is shown.
TEST_F(ViewerOeffnen, GrossesBildVerkleinertGezeigt) {
    // The test rests on the process's peak memory, so it is skipped where that figure says
    // nothing, rather than passing or failing by chance.
    if (!testhilfe::kSpitzenspeicherAussagekraeftig) GTEST_SKIP() << testhilfe::kOhneSpeichergrenze;
    const QString quelle = inst.datei(QStringLiteral("scan.tif"));
    ASSERT_TRUE(testhilfe::grossesTiff(quelle, 10000, 14000));
    const long id = speichern(QStringLiteral("TIF"), {testhilfe::lies(quelle)}, 1);
    QFile::remove(quelle);
    // The peak is reset only after the scan has been made, read and stored, since those steps hold
    // the whole file in memory and would otherwise count against the viewer.
    ASSERT_TRUE(testhilfe::spitzenspeicherZuruecksetzen());
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("TIF"));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(ui.offen());
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    ASSERT_TRUE(lead->hatBitmap());
    // At four bytes a pixel the full picture would need 560 million bytes, so staying below 400 MB
    // shows that it was not decoded whole at that depth.
    EXPECT_LT(testhilfe::spitzenspeicherMB(), 400);
    // BitmapWidth keeps reporting the width of the file, 10000, while bild() returns the reduced
    // copy. Code that computes with page coordinates must not mix the two.
    EXPECT_EQ(lead->BitmapWidth(), 10000);
    EXPECT_LE(lead->bild().height(), 4096);
    // One pixel of tolerance absorbs rounding when the page is scaled to the width of the
    // viewport.
    EXPECT_LE(lead->bildRechteck().width(), lead->viewport()->width() + 1);
}

// A page much larger than the window is decoded at the size the viewer
// shows it; the larger copy follows, and a zoom to 100 % then shows the
// file's pixels 1:1.
TEST_F(ViewerOeffnen, GrosseSeiteErstInFenstergroesse) {
    const QImage seite = musterbild(1600, 2200);
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(seite)}, 1);
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    // Checked straight after opening, before the test waits for anything: the page is already
    // displayed while the larger copy is still on its way. Even then BitmapWidth gives the full
    // 1600, so zoom figures do not depend on which copy is loaded.
    EXPECT_TRUE(lead->kopieAusstehend());
    EXPECT_EQ(lead->BitmapWidth(), 1600);
    EXPECT_LE(lead->bildRechteck().width(), lead->viewport()->width() + 1);
    ASSERT_TRUE(testhilfe::warteAufKopie(*lead));
    // A 1:1 view needs the larger copy, so this comes after the wait. With the fit switched to a
    // fixed zoom of 100, page and screen pixels coincide and can be compared directly; zero means
    // that none of the compared ones differ.
    lead->setFitMode(BildControl::FitZoom);
    lead->setZoomFactor(100);
    const QImage gezeigt = lead->viewport()->grab().toImage();
    EXPECT_EQ(testhilfe::fremdePixel(gezeigt, 0, 10, seite.convertToFormat(QImage::Format_RGB32), 0, 10, 300), 0);
}

// An A4 page scanned at 600 dpi is first drawn from a copy at least as
// large as the page is shown, not from a smaller one scaled up until the
// larger copy arrives: here the viewer opens maximised, as beside a
// maximised window (the capture form), larger than it was when the page
// was read. The first paint is made here (a grab) before any event could
// bring that copy in.
TEST_F(ViewerOeffnen, ErstesBildNichtHochskaliert) {
    // A maximised neighbour makes the viewer open maximised as well, so the window grows between
    // reading the page and painting it. It stays open for both formats and is removed at the end.
    QMdiSubWindow* anderes = mainwindow::frmMDI_instanz()->mdiArea()->addSubWindow(new QWidget);
    anderes->showMaximized();
    QImage seite(4960, 7016, QImage::Format_RGB32);
    seite.fill(Qt::white);
    {
        QPainter p(&seite);
        p.setPen(QPen(Qt::black, 3));
        for (int y = 200; y < seite.height(); y += 37) p.drawLine(300, y, 4600, y);
    }
    struct Fall {
        QString typ;
        const char* format;
    };
    // JPEG and PNG are both tried, because a decoder may reduce a picture while reading it in one
    // format and not in the other; the size rule must hold for either.
    for (const Fall& f : {Fall{QStringLiteral("JPG"), "JPEG"}, Fall{QStringLiteral("PNG"), "PNG"}}) {
        SCOPED_TRACE(f.format);
        QByteArray bytes;
        QBuffer puffer(&bytes);
        puffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(seite.save(&puffer, f.format));
        const long id = speichern(f.typ, {bytes}, 1);
        BildViewer* v = oeffnen(id, 1, f.typ);
        ASSERT_NE(v, nullptr);
        auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
        // grab paints synchronously without running the event loop, so this is the first paint,
        // made from whatever copy was ready at that moment.
        v->window()->grab();
        // Still pending after the paint, which proves that the sizes below belong to the first
        // copy. Without this the test could pass on the larger one.
        ASSERT_TRUE(lead->kopieAusstehend());
        // bildRechteck is in logical pixels, while the drawn copy is in device pixels, so the
        // ratio is applied before comparing. At a ratio of 2, a page 700 wide on the screen needs
        // a copy about 1400 wide.
        const QSizeF gezeigt = lead->bildRechteck().size() * lead->devicePixelRatioF();
        const QSize gezeichnet = lead->gezeichneteGroesse();
        EXPECT_GE(gezeichnet.width() + 1, gezeigt.width()) << gezeichnet.width() << " " << gezeigt.width();
        EXPECT_GE(gezeichnet.height() + 1, gezeigt.height()) << gezeichnet.height() << " " << gezeigt.height();
        schliessen(v);
    }
    // Removed at once rather than left to TearDown, so the maximised state does not linger in the
    // main window.
    anderes->close();
    delete anderes;
}

TEST_F(ViewerOeffnen, BrowserUndMedienZeigenIhreKnoepfe) {
    const QString png = inst.datei(QStringLiteral("s.png"));
    musterbild(20, 30).save(png);
    const QString pdf = inst.datei(QStringLiteral("s.pdf"));
    platform::documents::pdfAusBildern({png}, pdf);
    struct Fall {
        QString typ;
        QByteArray inhalt;
        QString notiz;
        viewer::Anzeigemodus modus;
        QList<int> knoepfe;
    };
    // The expected buttons follow the mode and the note. Only the PDF has a note, so only its list
    // contains 15. The text has 12 where the PDF does not, and the sound adds the playback group
    // from 20 on. The lists are ascending because knoepfe counts upwards.
    const QList<Fall> faelle = {
        {QStringLiteral("TXT"),
         QByteArray("Hallo Welt"),
         QString(),
         viewer::Anzeigemodus::Browser,
         {12, 16, 17, 19, 32, 33}},
        {QStringLiteral("PDF"),
         testhilfe::lies(pdf),
         QStringLiteral("n"),
         viewer::Anzeigemodus::BrowserPdf,
         {15, 16, 17, 19, 32, 33}},
        {QStringLiteral("WAV"),
         wavBytes(),
         QString(),
         viewer::Anzeigemodus::Medien,
         {16, 17, 20, 21, 22, 23, 24, 26, 31, 32, 33}},
    };
    for (const Fall& f : faelle) {
        const long id = speichern(f.typ, {f.inhalt}, 1, f.notiz);
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(id, 1, f.typ, f.notiz);
        ASSERT_NE(v, nullptr) << f.typ.toStdString();
        EXPECT_EQ(v->modus(), f.modus) << f.typ.toStdString();
        EXPECT_EQ(knoepfe(v), f.knoepfe) << f.typ.toStdString();
        const bool medien = f.modus == viewer::Anzeigemodus::Medien;
        EXPECT_EQ(testhilfe::finde<QWidget>(v, QStringLiteral("Frame2"))->isVisible(), medien);
        EXPECT_EQ(testhilfe::finde<QWidget>(v, QStringLiteral("MMFenster"))->isVisible(), medien);
        EXPECT_EQ(testhilfe::finde<QWidget>(v, QStringLiteral("WebBrowser1"))->isVisible(), !medien);
        EXPECT_FALSE(testhilfe::finde<QWidget>(v, QStringLiteral("LEAD1"))->isVisible());
        EXPECT_EQ(testhilfe::finde<QWidget>(v, QStringLiteral("StatusBar1(1)"))->isVisible(), medien);
        if (medien) {
            EXPECT_EQ(panel(v, 1), QStringLiteral("Dauer"));
            // The 4000 bytes last 500 ms, and the time text drops fractions of a second, so the
            // duration reads 00:00.
            EXPECT_EQ(panel(v, 2), QStringLiteral("00:00"));
            EXPECT_TRUE(testhilfe::finde<QWidget>(v, QStringLiteral("Label4"))->isVisible());
        } else {
            // The browsed file and the window's own copy hold the stored bytes.
            EXPECT_EQ(testhilfe::lies(v->DokDatei), f.inhalt);
            // Besides DokDatei the window keeps a second copy named after its number and type,
            // such as 12Datei2.TXT for viewer 12. Both must match the stored bytes exactly.
            const QString kopie = core::fTempordner() + QStringLiteral("/%1Datei2.%2").arg(v->nummer()).arg(f.typ);
            EXPECT_EQ(testhilfe::lies(kopie), f.inhalt);
        }
        // Closed inside the loop, so each case finds the main window without an older viewer.
        schliessen(v);
    }
}

// Escape, as a user presses it on the window, closes a viewer in every mode
// (the manual's key table: "Esc Fenster schließen").
TEST_F(ViewerOeffnen, EscSchliesstInJederArt) {
    const QString png = inst.datei(QStringLiteral("s.png"));
    musterbild(20, 30).save(png);
    const QString pdf = inst.datei(QStringLiteral("s.pdf"));
    platform::documents::pdfAusBildern({png}, pdf);
    const struct {
        QString typ;
        QByteArray inhalt;
    } faelle[] = {{QStringLiteral("PNG"), testhilfe::lies(png)},
                  {QStringLiteral("PDF"), testhilfe::lies(pdf)},
                  {QStringLiteral("TXT"), QByteArray("Hallo Welt")},
                  {QStringLiteral("WAV"), wavBytes()}};
    auto* mdi = mainwindow::frmMDI_instanz();
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.typ.toStdString());
        const long id = speichern(f.typ, {f.inhalt}, 1);
        testhilfe::UiScript ui;
        // The QPointer becomes null when the viewer is destroyed, which lets the test observe the
        // closing without touching a dangling pointer.
        QPointer<BildViewer> v = oeffnen(id, 1, f.typ);
        ASSERT_NE(v, nullptr);
        mdi->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
        // Where the window system delivers the key: the focus, else the active window.
        QWidget* fokus = QApplication::focusWidget();
        // Focus must already lie inside the viewer without a click. Otherwise the key would go to
        // another widget, and the viewer might not see it.
        EXPECT_TRUE(fokus && v->isAncestorOf(fokus)) << (fokus ? fokus->objectName().toStdString() : "kein Fokus");
        QTest::keyClick(fokus ? fokus : QApplication::activeWindow(), Qt::Key_Escape);
        // Closing leads to a deferred deletion, which is delivered explicitly on each round. The
        // wait ends as soon as the pointer is null.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return v.isNull();
        }));
        // Reached with a live viewer only when Escape did not close it; removing it keeps the next
        // format from being tested beside a leftover window.
        if (v) schliessen(v);
    }
}

TEST_F(ViewerOeffnen, FremdesFormatGehtAnSeineAnwendungUndAusfuehrbaresNie) {
    // The replacement opener records the address and reports success, so no real application
    // starts. It holds a reference to this local list and therefore has to be taken out again
    // before the test ends.
    QList<QUrl> geoeffnet;
    platform::shell::setzeOeffner([&geoeffnet](const QUrl& u) {
        geoeffnet << u;
        return true;
    });
    const QByteArray odt = QByteArrayLiteral("PK\x03\x04 Textdokument");
    const long id = speichern(QStringLiteral("ODT"), {odt}, 1);
    {
        testhilfe::UiScript ui;
        // Null is the expected result here: the file is handed over and no viewer window remains.
        // oeffnen also checks that the number of windows is unchanged.
        EXPECT_EQ(oeffnen(id, 1, QStringLiteral("ODT")), nullptr);
    }
    ASSERT_EQ(geoeffnet.size(), 1);
    EXPECT_EQ(testhilfe::lies(geoeffnet[0].toLocalFile()), odt);

    // SH is in the list of foreign formats just like ODT, so the list alone does not decide. The
    // script must end in a message, and the opener's list stays at one entry.
    const long skript = speichern(QStringLiteral("SH"), {QByteArray("#!/bin/sh\necho boese\n")}, 1);
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("nicht geöffnet"), 0, QStringLiteral("Hinweis"));
        EXPECT_EQ(oeffnen(skript, 1, QStringLiteral("SH")), nullptr);
    }
    EXPECT_EQ(geoeffnet.size(), 1);
    platform::shell::setzeOeffner(nullptr);
}

TEST_F(ViewerOeffnen, OhneDokumentzeileMeldetFehler3021) {
    // Expected messages are entered before the action that raises them. No record has the id 4711,
    // so reading its document row fails, yet the window still opens, just without a picture.
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es ist der Fehler Nr. 3021 - "), 0, QStringLiteral("Fehler"), platform::ui::vbCritical);
    BildViewer* v = oeffnen(4711, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"))->hatBitmap());
    EXPECT_TRUE(ui.meldungen().at(0).text.endsWith(QStringLiteral(" aufgetreten.")));
}

TEST_F(ViewerOeffnen, ZweiViewerBehaltenIhreSeitenUndDateien) {
    // The two records differ in page count, widths and seeds, so a page or file taken from the
    // wrong window shows up in the comparison.
    const long a = speichern(QStringLiteral("STP"), dreiSeiten(), 3);
    const QList<QByteArray> andere = {pngBytes(musterbild(7, 2, 90)), pngBytes(musterbild(8, 2, 91))};
    const long b = speichern(QStringLiteral("STP"), andere, 2);
    testhilfe::UiScript ui;
    BildViewer* va = oeffnen(a, 3, QStringLiteral("STP"));
    BildViewer* vb = oeffnen(b, 2, QStringLiteral("STP"));
    ASSERT_TRUE(va && vb);
    // The current archive changes; the open windows keep theirs.
    core::globDBDatei = inst.datei(QStringLiteral("anderswo.mdb"));
    auto* leadA = testhilfe::finde<BildControl>(va, QStringLiteral("LEAD1"));
    auto* leadB = testhilfe::finde<BildControl>(vb, QStringLiteral("LEAD1"));
    // The clicks are interleaved: the first viewer goes forward twice to page 3, the second once
    // to page 2. A page position shared between windows would give other pictures.
    testhilfe::klicke(va, QStringLiteral("xpButton7"));
    testhilfe::klicke(vb, QStringLiteral("xpButton7"));
    testhilfe::klicke(va, QStringLiteral("xpButton7"));
    EXPECT_TRUE(gleich(leadA->bild(), musterbild(6, 3, 3)));
    EXPECT_TRUE(gleich(leadB->bild(), musterbild(8, 2, 91)));
    EXPECT_EQ(testhilfe::lies(vb->DokDatei), andere[1]);
    EXPECT_NE(va->DokDatei, vb->DokDatei);

    // (A file kept for paging is made only for a file of several pages.)
    QStringList dateienB;
    // eigeneDateien also lists names whose file may not have been made, so only the existing ones
    // can be expected to survive the other window's closing.
    for (const QString& d : vb->eigeneDateien())
        if (QFileInfo::exists(d)) dateienB << d;
    ASSERT_FALSE(dateienB.isEmpty());
    // Taken before closing, since the viewer can no longer be asked afterwards.
    const QStringList dateienA = va->eigeneDateien();
    ASSERT_FALSE(dateienA.isEmpty());
    schliessen(va);
    for (const QString& d : dateienA) EXPECT_FALSE(QFileInfo::exists(d)) << d.toStdString();
    for (const QString& d : dateienB) EXPECT_TRUE(QFileInfo::exists(d)) << d.toStdString();
    // Going back to the first page shows that the second viewer can still read its store after the
    // other one has closed.
    testhilfe::klicke(vb, QStringLiteral("xpButton5"));
    EXPECT_TRUE(gleich(leadB->bild(), musterbild(7, 2, 90)));
}

TEST_F(ViewerOeffnen, ZaehlerFolgtDenSeitenknoepfenAnDenEnden) {
    const long id = speichern(QStringLiteral("STP"), dreiSeiten(), 3);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    struct Schritt {
        const char* knopf;
        const char* panel;
        int breite;  // width of the page shown
    };
    // Each row names the button, the counter in panel 2 and the width of the page on display. The
    // steps build on one another, so their order matters: after the last page, another step
    // forward must not push the position so far that stepping back fails to reach page 2.
    const Schritt schritte[] = {
        {"xpButton6", "1", 4},                         // back on page 1: the counter and the page stay
        {"xpButton7", "2", 5},                         // forward from before the start: page 2
        {"xpButton8", "3", 6}, {"xpButton7", "3", 6},  // past the end: the page stays
        {"xpButton6", "2", 5},                         // back from past the end: the page before the last
        {"xpButton5", "1", 4},
    };
    for (const Schritt& s : schritte) {
        testhilfe::klicke(v, QString::fromLatin1(s.knopf));
        EXPECT_EQ(panel(v, 2), QString::fromLatin1(s.panel)) << s.knopf;
        EXPECT_EQ(lead->bild().width(), s.breite) << s.knopf;
    }
}

TEST_F(ViewerOeffnen, LetzteZeileZaehltDieBlattzahlAuchMitWenigerZeilen) {
    // Two rows are stored but five sheets claimed. The jump to the end takes the counter from the
    // sheet count, as MoveLast does in the counter table, so the panel reads 5 and not 2.
    const long id = speichern(QStringLiteral("STP"), dreiSeiten().mid(0, 2), 5);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 5, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    testhilfe::klicke(v, QStringLiteral("xpButton8"));
    EXPECT_EQ(panel(v, 2), QStringLiteral("5"));
}

TEST_F(ViewerOeffnen, ZoomtastenHaltenAnDenGrenzen) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(30, 20))}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    auto* balken = testhilfe::finde<QSlider>(v, QStringLiteral("FlatScrollbar1"));
    struct Fall {
        double start;
        Qt::Key taste;
        Qt::KeyboardModifiers mod;
        double erwartet;
        bool balkenFolgt;
    };
    // Keypad plus and F12 zoom in, keypad minus and F11 zoom out, all by the same step of 5. The
    // limits match the pure function: 497 reaches 502, 502 stays, 8 drops to 3 and 3 stays.
    const Fall faelle[] = {
        {497, Qt::Key_Plus, Qt::KeypadModifier, 502, false}, {502, Qt::Key_Plus, Qt::KeypadModifier, 502, false},
        {490, Qt::Key_F12, Qt::NoModifier, 495, true},       {8, Qt::Key_Minus, Qt::KeypadModifier, 3, false},
        {3, Qt::Key_F11, Qt::NoModifier, 3, false},          {20, Qt::Key_F11, Qt::NoModifier, 15, true},
    };
    for (const Fall& f : faelle) {
        lead->setFitMode(BildControl::FitZoom);
        lead->setZoomFactor(f.start);
        // 100 is none of the expected zoom values, so a bar still at 100 after the key was not
        // moved. For 490 the bar must go to 495; for 497 it has to stay at 100.
        balken->setValue(100);
        // The key is sent to the picture control, not to the viewer, so this also covers the path
        // from the focused child to the window's key handling.
        QTest::keyClick(lead, f.taste, f.mod);
        EXPECT_DOUBLE_EQ(lead->ZoomFactor(), f.erwartet) << f.start;
        EXPECT_EQ(lead->FitMode(), int(BildControl::FitZoom));
        EXPECT_EQ(balken->value(), f.balkenFolgt ? int(f.erwartet) : 100) << f.start;
    }
}

TEST_F(ViewerOeffnen, FunktionstastenNurImBildmodus) {
    const long bild = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Die Notiz"));
    const long text = speichern(QStringLiteral("TXT"), {QByteArray("abc")}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(bild, 1, QStringLiteral("PNG"), QStringLiteral("Die Notiz"));
    ASSERT_NE(v, nullptr);
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    // SetUp registers the viewer's windows only; the main window's are added here, before F1 asks
    // for the key help.
    mainwindow::Fenster_anmelden();
    // The answer is scripted beforehand because a modal dialog would block the test inside
    // keyClick. Afterwards offen() must be false, meaning the dialog really appeared.
    ui.dialog(QStringLiteral("Funktionstasten2"), [](QDialog& d) { d.accept(); });
    QTest::keyClick(lead, Qt::Key_F1);
    EXPECT_FALSE(ui.offen());

    // F8 turns the shown page only; F2 inverts it.
    QTest::keyClick(lead, Qt::Key_F8);
    // A quarter turn swaps the sides, so 3 x 2 becomes 2 x 3. Drehwinkel stays 0 because the turn
    // applies to the displayed page and is not kept as the viewer's angle.
    EXPECT_EQ(lead->bild().size(), QSize(2, 3));
    EXPECT_EQ(v->Drehwinkel, 0);

    // F3: the note window with the record's note.
    QTest::keyClick(lead, Qt::Key_F3);
    EXPECT_TRUE(core::globNotizOffen);
    // The note is a top-level window rather than a child of the viewer, so it is searched by
    // object name. Visibility is tested too, since a hidden instance may still exist.
    QWidget* notiz = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Haftnotiz") && w->isVisible()) notiz = w;
    ASSERT_NE(notiz, nullptr);
    EXPECT_EQ(notiz->windowTitle(), QStringLiteral(" Haftnotiz"));
    auto* notiztext = testhilfe::finde<QPlainTextEdit>(notiz, QStringLiteral("Text1"));
    EXPECT_EQ(notiztext->toPlainText(), QStringLiteral("Die Notiz"));

    // Cursor keys and Delete are swallowed before the jump box; digits arrive.
    auto* sprung = testhilfe::finde<QLineEdit>(v, QStringLiteral("Text7"));
    // The cursor stands after the 2. If Left and Delete got through, the cursor would move before
    // the 2, the 2 would vanish and typing 3 would give "13"; "123" shows that the keys were held
    // back.
    sprung->setText(QStringLiteral("12"));
    sprung->setCursorPosition(2);
    QTest::keyClick(sprung, Qt::Key_Left);
    QTest::keyClick(sprung, Qt::Key_Delete);
    QTest::keyClick(sprung, Qt::Key_3);
    EXPECT_EQ(sprung->text(), QStringLiteral("123"));

    // In browser mode keys pass and F1 shows nothing (the script would fail).
    BildViewer* t = oeffnen(text, 1, QStringLiteral("TXT"));
    ASSERT_NE(t, nullptr);
    QTest::keyClick(t->findChild<platform::documents::Dokumentansicht*>(QStringLiteral("WebBrowser1")), Qt::Key_F1);

    // Esc closes the image viewer.
    QTest::keyClick(lead, Qt::Key_Escape);
    // Events are processed first so that the closing can run, then the deferred deletion it leaves
    // is delivered. One window remains, the text viewer, since Escape concerned the picture viewer
    // alone.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().size(), 1);
}

TEST_F(ViewerOeffnen, NiedrigesFensterSetztNurDenBalken) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
    // The height of 500 pixels is enough for the normal layout, and the control takes the space
    // right of Frame2. The width follows from 700 * 15 - 100 = 10400 twips, or 693 whole pixels,
    // less the width of Frame2.
    sub->resize(700, 500);
    QCoreApplication::processEvents();
    auto* lead = testhilfe::finde<QWidget>(v, QStringLiteral("LEAD1"));
    const QRect vorher = lead->geometry();
    EXPECT_EQ(lead->x(), testhilfe::finde<QWidget>(v, QStringLiteral("Frame2"))->width());
    EXPECT_EQ(lead->width(),
              (700 * 15 - 100 - testhilfe::finde<QWidget>(v, QStringLiteral("Frame2"))->width() * 15) / 15);
    // Below this height the picture control keeps its last geometry instead of being given a tiny
    // or negative size. The rectangle saved above therefore has to be unchanged.
    sub->resize(700, 80);  // 1200 twips
    QCoreApplication::processEvents();
    EXPECT_EQ(lead->geometry(), vorher);
}

TEST_F(ViewerOeffnen, ExterneAblageMitUndOhneDatei) {
    // A second archive, with external storage.
    anlegen(true, QStringLiteral("Extern1"));
    // The second anlegen has already made the external archive current and pointed ort at it, so
    // this record goes to the external folder and not to the archive made in SetUp.
    const QByteArray seite = pngBytes(musterbild(5, 4, 33));
    const long id = speichern(QStringLiteral("PNG"), {seite}, 1);
    // The stored file is named after the record's id and type, for example 12.PNG for record 12,
    // in a folder derived from the storage path, the upper-case archive name and the id.
    const QString datei = archives::ablageOrdner(ablage, ort.dbName, id) + QStringLiteral("/%1.PNG").arg(id);
    ASSERT_TRUE(QFileInfo::exists(datei));
    {
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
        ASSERT_NE(v, nullptr);
        // With external storage DokDatei is the stored file itself, not a copy in the temporary
        // folder. Clean-up on closing must therefore leave this path alone.
        EXPECT_EQ(v->DokDatei, datei);
        EXPECT_TRUE(gleich(testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"))->bild(), musterbild(5, 4, 33)));
        schliessen(v);
        EXPECT_TRUE(QFileInfo::exists(datei));  // the store is never a window's temporary file
    }
    // Now the row exists but its file does not. The viewer asks for the right medium and then
    // gives up, so oeffnen returns null and checks that no window was left behind.
    QFile::remove(datei);
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Das extern gespeicherte Dokument wurde nicht gefunden!\r\nBitte legen Sie den richtigen "
                              "Datenträger ein."),
               0, QStringLiteral("Dokument nicht gefunden"), platform::ui::vbExclamation);
    EXPECT_EQ(oeffnen(id, 1, QStringLiteral("PNG")), nullptr);
}

TEST_F(ViewerOeffnen, VomPostkorbBisZumViewerByteGenau) {
    // An inbox container of three pages, filed page by page as the capture form files it.
    const QString postkorb = inst.datei(QStringLiteral("Postkorb"));
    QDir().mkpath(postkorb);
    QList<QByteArray> seiten = dreiSeiten();
    // With these bytes in front, page 2 also exercises every byte value on the way through
    // container, archive and temporary file.
    seiten[1] = testhilfe::alleBytes() + seiten[1];  // not a picture: must still come back byte for byte
    QString container;
    {
        intake::Stapeldatei_Schreiber s(postkorb, 3, QDateTime(QDate(2026, 12, 15), QTime(6, 30, 0)));
        for (const QByteArray& b : seiten) s.seiteAnhaengen(b);
        container = s.abschliessen();
    }
    QStringList dateien;
    // Pages in the container are numbered from 1, and the number is part of each output name, so
    // the three files stay apart and in order.
    for (int i = 1; i <= intake::Stapeldatei_Seitenzahl(container); ++i)
        dateien << intake::Stapeldatei_Seite_ausgeben(container, i, inst.datei(QStringLiteral("seite%1.pic").arg(i)));
    // The record is built here rather than through speichern, because the pages already exist as
    // files taken from the container and are to be stored as they are.
    archives::Datensatz d;
    d.werte = {QStringLiteral("Muster GmbH")};
    d.docTyp = QStringLiteral("STP");
    d.blattzahl = 3;
    const long id = archives::Datensatz_speichern(ort, testarchiv::kKennwort, d, dateien);

    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    v->satzAbwarten();  // the page file follows the page on the screen
    // The page is compared before the click, so the file must belong to the page just reached. The
    // unreadable second page counts as well: its bytes have to be in DokDatei although nothing new
    // can be drawn.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(testhilfe::lies(v->DokDatei), seiten[i]) << i;
        testhilfe::klicke(v, QStringLiteral("xpButton7"));
    }
}

TEST_F(ViewerOeffnen, AktivierungZeigtDieTypwerteAufDasAktiveBild) {
    const long png = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    const long txt = speichern(QStringLiteral("TXT"), {QByteArray("abc")}, 1);
    const long tif = speichern(QStringLiteral("TIF"), {tiffMehrseitig(inst.datei(QStringLiteral("e.tif")), 1)}, 1);
    testhilfe::UiScript ui;
    BildViewer* a = oeffnen(png, 1, QStringLiteral("PNG"));
    BildViewer* t = oeffnen(txt, 1, QStringLiteral("TXT"));
    BildViewer* b = oeffnen(tif, 1, QStringLiteral("TIF"));
    ASSERT_TRUE(a && t && b);
    QMdiArea* bereich = mainwindow::frmMDI_instanz()->mdiArea();
    // The TIF viewer was opened last, so the globals change only if activating the first window
    // sets them again.
    bereich->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    EXPECT_EQ(core::globDocTyp, QStringLiteral("PNG"));
    EXPECT_TRUE(core::globIstBild);
    // A browser window leaves them as they are.
    core::globIstBild = false;
    bereich->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(t->parentWidget()));
    EXPECT_EQ(core::globDocTyp, QStringLiteral("PNG"));
    EXPECT_FALSE(core::globIstBild);
    bereich->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
    EXPECT_EQ(core::globDocTyp, QStringLiteral("TIF"));
    EXPECT_TRUE(core::globIstBild);
}

TEST(ViewerMedien, Zeittext) {
    // Milliseconds are cut down to whole seconds, so 59999 is still 00:59. There is no hour field:
    // 6000000 ms are 6000 s and read 100:00.
    const std::pair<long, const char*> faelle[] = {
        {0, "00:00"}, {999, "00:00"}, {59999, "00:59"}, {61000, "01:01"}, {6000000, "100:00"}};
    for (const auto& [ms, text] : faelle) EXPECT_EQ(core::MMTimeText(ms), QString::fromLatin1(text)) << ms;
}

TEST_F(ViewerOeffnen, PositionsbalkenPausiertZeigtDieZeitUndSpieltWeiter) {
    const long id = speichern(QStringLiteral("WAV"), {wavBytes()}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("WAV"));
    ASSERT_NE(v, nullptr);
    auto* timer = v->findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* balken = testhilfe::finde<QSlider>(v, QStringLiteral("FlatScrollbar1"));
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_EQ(balken->minimum(), 0);
    // The slider counts in milliseconds. The sound lasts 500 ms, and the looser bound leaves room
    // for the length the decoder reports.
    EXPECT_GT(balken->maximum(), 400);
    // Pressing the slider stops the timer, otherwise the next tick would pull the handle back to
    // the playing position while the user drags it. Releasing it starts the timer again.
    balken->setSliderDown(true);
    EXPECT_FALSE(timer->isActive());
    // Moves the handle as a drag does, which updates the tool tip. 250 ms is below one second and
    // therefore reads 00:00.
    balken->setSliderPosition(250);
    EXPECT_EQ(balken->toolTip(), QStringLiteral("00:00"));
    balken->setSliderDown(false);
    EXPECT_TRUE(timer->isActive());
    // "Audio Mixer aufrufen" opens the mixer window where one is registered.
    int mixer = 0;
    core::Fenster_registrieren(QStringLiteral("FrmMxr"), [&mixer] { return ++mixer > 0; });
    v->knopf(31)->trigger();
    EXPECT_EQ(mixer, 1);
    schliessen(v);
}

TEST_F(ViewerOeffnen, BildtastenDrehenKippenUndInvertierenPixelGenau) {
    const QImage q = musterbild(3, 2);
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(q)}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    struct Fall {
        Qt::Key taste;
        QSize groesse;
        std::function<QColor(int, int)> erwartet;  // result pixel (x, y)
    };
    const auto inv = [](QColor c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); };
    // Each function names the source pixel for a result pixel. For the clockwise turn, result (0,
    // 0) comes from source (0, 1), the lower left corner, and the size changes from 3 x 2 to 2 x
    // 3.
    const QList<Fall> faelle = {
        {Qt::Key_F2, {3, 2}, [&](int x, int y) { return inv(q.pixelColor(x, y)); }},
        {Qt::Key_F9, {3, 2}, [&](int x, int y) { return q.pixelColor(x, 1 - y); }},  // upside down
        {Qt::Key_F8, {2, 3}, [&](int x, int y) { return q.pixelColor(y, 1 - x); }},  // 90 degrees clockwise
    };
    for (const Fall& f : faelle) {
        // The original is put back before each key, so the effects do not add up and each result
        // can be compared with q directly.
        lead->setBild(q);
        QTest::keyClick(lead, f.taste);
        const QImage r = lead->bild();
        ASSERT_EQ(r.size(), f.groesse) << f.taste;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) EXPECT_EQ(r.pixelColor(x, y), f.erwartet(x, y)) << f.taste;
    }
    EXPECT_EQ(v->Drehwinkel, 0);

    // F7: the whole page, and the bar shows the fitted zoom.
    lead->setBild(musterbild(60, 400));
    lead->setFitMode(BildControl::FitZoom);
    lead->setZoomFactor(100);
    auto* balken = testhilfe::finde<QSlider>(v, QStringLiteral("FlatScrollbar1"));
    balken->setValue(450);
    QTest::keyClick(lead, Qt::Key_F7);
    EXPECT_EQ(lead->FitMode(), int(BildControl::FitSeite));
    // The bar takes over a zoom only within its own range. This check comes first because the
    // comparison of bar and zoom below would mean nothing outside it.
    ASSERT_TRUE(viewer::balkenFolgt(lead->ZoomFactor())) << lead->ZoomFactor();
    EXPECT_NE(lead->ZoomFactor(), 100.0);
    EXPECT_EQ(balken->value(), viewer::gerundet(lead->ZoomFactor()));
}

TEST_F(ViewerOeffnen, UnlesbareSeiteLaesstBlaetternUndZeigerIntakt) {
    QList<QByteArray> seiten = dreiSeiten();
    // The row exists and can be fetched, but its content is not a picture, so the failure lies in
    // decoding and not in finding the page.
    seiten[1] = QByteArray("kein Bild");
    const long id = speichern(QStringLiteral("STP"), seiten, 3);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    struct Schritt {
        const char* knopf;
        const char* panel;
        int breite;  // the page shown stays when the row cannot be read
    };
    // The counter moves with the row while the picture waits for a readable one: forward to 2
    // keeps width 4, forward to 3 shows 6, back to 2 keeps 6, and the first page shows 4 again.
    const Schritt schritte[] = {
        {"xpButton7", "2", 4}, {"xpButton7", "3", 6}, {"xpButton6", "2", 6}, {"xpButton5", "1", 4}};
    for (const Schritt& s : schritte) {
        testhilfe::klicke(v, QString::fromLatin1(s.knopf));
        EXPECT_EQ(panel(v, 2), QString::fromLatin1(s.panel)) << s.knopf;
        EXPECT_EQ(lead->bild().width(), s.breite) << s.knopf << " " << s.panel;
        // A wait cursor set while loading has to be taken back on the failure path too, or it
        // would stay over the whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << s.knopf;
    }
    EXPECT_FALSE(ui.offen());
}

// The main window's activation reaches every MDI child; only the active
// viewer may point the shared type values at its document.
TEST_F(ViewerOeffnen, HauptfensterAktivierungZeigtAufDenAktivenViewer) {
    const long png = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    const long tif = speichern(QStringLiteral("TIF"), {tiffMehrseitig(inst.datei(QStringLiteral("e.tif")), 1)}, 1);
    testhilfe::UiScript ui;
    BildViewer* a = oeffnen(png, 1, QStringLiteral("PNG"));
    BildViewer* b = oeffnen(tif, 1, QStringLiteral("TIF"));
    ASSERT_TRUE(a && b);
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    mdi->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    ASSERT_EQ(core::globDocTyp, QStringLiteral("PNG"));
    // isActiveWindow is about the top-level window, so it is true for the inactive viewer as well.
    // It cannot tell the viewers apart; the active MDI subwindow has to decide.
    ASSERT_TRUE(b->isActiveWindow());
    // The event goes to both viewers as the main window would spread it, the inactive one last. If
    // that viewer reacted, the type would end as TIF.
    for (BildViewer* v : {a, b}) {
        QEvent e(QEvent::ActivationChange);
        QApplication::sendEvent(v, &e);
    }
    EXPECT_EQ(core::globDocTyp, QStringLiteral("PNG"));
}

TEST_F(ViewerOeffnen, FehlenderDokumentspeicherMeldetUndLegtNichtsAn) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    // The document data lies in a file of its own beside the database. Only this one is removed,
    // so the record is still found and the failure comes when its content is read.
    const QString daten = archives::datenDatZu(ort.dbDatei);
    ASSERT_TRUE(QFile::remove(daten));
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es ist der Fehler Nr. "), 0, QStringLiteral("Fehler"), platform::ui::vbCritical);
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"))->hatBitmap());
    // Opening for reading must not create an empty store in place of the lost one, which would
    // hide the loss and leave a file without the documents.
    EXPECT_FALSE(QFileInfo::exists(daten));
    // The error path has to restore the normal cursor as well, although no page was loaded.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ViewerOeffnen, SchliessenSpeichertDiePlatzierungUndSchliesstNotizUndAnnotationen) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Notiz"));
    ASSERT_NE(v, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
    // Given in pixels, but stored in twips: 600 * 15 = 9000 for the width and 30 * 15 = 450 for
    // the left edge, the two values looked for in the ini file below.
    sub->setGeometry(30, 20, 600, 450);
    // Opens the note through its tool-bar button, so that closing the viewer has a note window to
    // take along.
    v->knopf(15)->trigger();
    ASSERT_TRUE(core::globNotizOffen);
    // These windows live on the stack, so closing the viewer may close them but must not delete
    // them. They are plain widgets, recognised by their titles alone.
    QWidget annotation, anderes;
    annotation.setWindowTitle(QStringLiteral(" Annotation - 1"));
    anderes.setWindowTitle(QStringLiteral("annotation klein"));  // exact case only
    annotation.show();
    anderes.show();
    schliessen(v);
    EXPECT_FALSE(core::globNotizOffen);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QLatin1String("Haftnotiz") && w->isVisible());
    EXPECT_FALSE(annotation.isVisible());
    EXPECT_TRUE(anderes.isVisible());
    // Read after the viewer has closed, because the placement is written on closing. The space
    // after the equals sign is part of the stored form.
    const QString ini = QString::fromLatin1(testhilfe::lies(core::archivIni()));
    EXPECT_TRUE(ini.contains(QStringLiteral("[BildViewer]"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Width= 9000"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Left= 450"))) << ini.toStdString();
}

TEST_F(ViewerOeffnen, LayoutJeModus) {
    const long txt = speichern(QStringLiteral("TXT"), {QByteArray("abc")}, 1);
    const long wav = speichern(QStringLiteral("WAV"), {wavBytes()}, 1);
    testhilfe::UiScript ui;
    struct Fall {
        long id;
        QString typ;
        QString flaeche;
        bool nebenFrame2;  // left edge at Frame2's width, else at 5 twips
    };
    // The text surface fills the width from 5 twips on, while the media surface begins beside
    // Frame2. The last field chooses between these two layouts.
    const QList<Fall> faelle = {{txt, QStringLiteral("TXT"), QStringLiteral("WebBrowser1"), false},
                                {wav, QStringLiteral("WAV"), QStringLiteral("MMFenster"), true}};
    for (const Fall& f : faelle) {
        BildViewer* v = oeffnen(f.id, 1, f.typ);
        ASSERT_NE(v, nullptr);
        auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
        sub->resize(700, 500);
        QCoreApplication::processEvents();
        auto* w = testhilfe::finde<QWidget>(v, f.flaeche);
        // Heights and widths are turned into twips first and rounded to pixels only once at the
        // end, since rounding each part separately could be one pixel off.
        const int frame2 = testhilfe::finde<QWidget>(v, QStringLiteral("Frame2"))->width() * 15;
        const int tb = testhilfe::finde<QWidget>(v, QStringLiteral("Toolbar1"))->height() * 15;
        const int sb = testhilfe::finde<QWidget>(v, QStringLiteral("StatusBar1"))->height() * 15;
        // 5 twips round to pixel 0. For the text the width is (10500 - 100) / 15 = 693 pixels; for
        // the sound the width of Frame2 is taken off as well.
        const int links = f.nebenFrame2 ? frame2 : 5;
        EXPECT_EQ(w->x(), std::lround(links / 15.0)) << f.typ.toStdString();
        EXPECT_EQ(w->y(), std::lround((tb + 50) / 15.0)) << f.typ.toStdString();
        EXPECT_EQ(w->width(), std::lround((700 * 15 - 100 - (f.nebenFrame2 ? frame2 : 0)) / 15.0))
            << f.typ.toStdString();
        // Tool bar, status bar and a fixed 620 twips are taken from the window height of 7500
        // twips. Without the bars that would leave 6880 / 15, about 459 pixels.
        EXPECT_EQ(w->height(), std::lround((500 * 15 - (tb + sb + 620)) / 15.0)) << f.typ.toStdString();
        schliessen(v);
    }
}

// The main window can go with viewers still open; each takes only its own files.
TEST_F(ViewerOeffnen, HauptfensterGehtMitOffenenViewern) {
    const long id = speichern(QStringLiteral("STP"), dreiSeiten(), 3);
    const long txt = speichern(QStringLiteral("TXT"), {QByteArray("abc")}, 1);
    testhilfe::UiScript ui;
    BildViewer* a = oeffnen(id, 3, QStringLiteral("STP"));
    BildViewer* b = oeffnen(txt, 1, QStringLiteral("TXT"));
    ASSERT_TRUE(a && b);
    // The names are collected while both viewers are alive. They are destroyed together with the
    // main window, so neither pointer may be used after it has been unloaded.
    const QStringList dateien = a->eigeneDateien() + b->eigeneDateien();
    ASSERT_GE(dateien.size(), 2);
    core::globProgrammende.globUebergabeNr = 9;  // no question when the window goes
    mainwindow::frmMDI_entladen();
    // The value is global and suppresses the question at program end, so it is put back for the
    // tests that follow.
    core::globProgrammende.globUebergabeNr = 0;
    for (const QString& d : dateien) EXPECT_FALSE(QFileInfo::exists(d)) << d.toStdString();
}

TEST_F(ViewerOeffnen, SchreibgeschuetztesArchivZeigtSeineSeiten) {
    const long id = speichern(QStringLiteral("STP"), dreiSeiten(), 3);
    // Write permission is withdrawn only after the record has been stored. Both the database and
    // the data file are covered, so opening either of them for writing fails for an ordinary user.
    for (const QString& d : {ort.dbDatei, archives::datenDatZu(ort.dbDatei)})
        ASSERT_TRUE(QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    core::globSchreibgeschuetzt = true;
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(ui.offen());
    // The viewer takes the flag over into its own archive values at opening, along with the path,
    // and so does not depend on the global afterwards.
    EXPECT_TRUE(v->archiv().schreibgeschuetzt);
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    EXPECT_TRUE(gleich(lead->bild(), musterbild(4, 3, 1)));
    // Paging reads the store again, so this checks that later pages need no write access either.
    testhilfe::klicke(v, QStringLiteral("xpButton8"));
    EXPECT_TRUE(gleich(lead->bild(), musterbild(6, 3, 3)));
    core::globSchreibgeschuetzt = false;
}

// The viewer opens at a usable size: its designed size the first time, and
// also over a placement that was stored as a bare title bar.
TEST_F(ViewerOeffnen, OeffnetInBrauchbarerGroesse) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    testhilfe::UiScript ui;
    // The first state has no placement at all. The second stores a height of 450 twips, which is
    // only 30 pixels; in that case the stored width of 9000 twips is not used either, and the
    // designed size applies.
    for (const char* stand : {"", "[BildViewer]\r\nWS= 0\r\nLeft= 300\r\nTop= 300\r\nWidth= 9000\r\nHeight= 450\r\n"}) {
        SCOPED_TRACE(stand);
        // Written anew before each opening, because closing the previous viewer has stored its own
        // placement in the same file.
        testhilfe::schreibe(core::archivIni(), stand);
        BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
        ASSERT_NE(v, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(v->size(), QSize(760, 560));
        schliessen(v);
    }
}

// A sound of 1.2 s playing: the slider and panel 4 follow the device's
// position tick by tick, reach the end with it and then stand still.
TEST_F(ViewerOeffnen, PositionsanzeigeFolgtDemTonUndHaeltMitIhm) {
    // 9600 bytes at 8000 bytes a second last 1.2 s, long enough for several ticks of the 100 ms
    // timer before the end.
    const long id = speichern(QStringLiteral("WAV"), {wavBytes(9600)}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("WAV"));
    ASSERT_NE(v, nullptr);
    auto* balken = testhilfe::finde<QSlider>(v, QStringLiteral("FlatScrollbar1"));
    auto* anzeige = testhilfe::finde<QLabel>(v, QStringLiteral("StatusBar1(4)"));
    const int laenge = balken->maximum();
    // The length comes from the decoder, so it may be off by up to 50 ms. All later checks use the
    // measured maximum instead of 1200.
    EXPECT_NEAR(laenge, 1200, 50);
    EXPECT_EQ(panel(v, 2), QStringLiteral("00:01"));
    // Looked at right after each of the window's ticks (connected after
    // its own handler): what the tick read from the device, whatever the
    // machine's load did to the time between ticks.
    QList<int> gesehen;
    int tickeAmEnde = 0;
    auto* timer1 = v->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer1, nullptr);
    // Direct slots run in the order they were connected, so the window's own handler has already
    // moved the slider when this one looks. With v as context, the connection also ends with the
    // viewer.
    const QMetaObject::Connection nachTick = QObject::connect(timer1, &QTimer::timeout, v, [&] {
        const int wert = balken->value();
        const long jetzt = core::MMGetPosition();
        // The tick read the position a little earlier than this line does, so the slider may lag
        // by up to 400 ms but must not be ahead of the device.
        EXPECT_LE(wert, jetzt);
        EXPECT_GE(wert + 400, jetzt);
        EXPECT_EQ(anzeige->text(), core::MMTimeText(wert));
        // Repeated values are left out, so a tick without progress does not break the strict rise
        // checked later.
        if (gesehen.isEmpty() || gesehen.last() != wert) gesehen << wert;
        if (wert == laenge) ++tickeAmEnde;
    });
    // Ended: the display stands at the end while the timer goes on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tickeAmEnde >= 3; }, 60000));
    // The handler refers to local variables of this test, so it is disconnected before the checks
    // below; a further tick could otherwise still change the list.
    QObject::disconnect(nachTick);
    ASSERT_FALSE(gesehen.isEmpty());
    // Rising through the sound up to its end.
    EXPECT_GE(gesehen.size(), 2) << gesehen.size();
    // Strictly rising values rule out a jump back to the start, for instance when the sound ends
    // and the device resets its position.
    for (int i = 1; i < gesehen.size(); ++i) EXPECT_GT(gesehen[i], gesehen[i - 1]);
    EXPECT_EQ(gesehen.last(), laenge);
    EXPECT_EQ(balken->value(), laenge);
    EXPECT_EQ(anzeige->text(), QStringLiteral("00:01"));
    // The end of the sound does not stop the timer, so the display holds its value because the
    // position stays put and not because the updates have ceased.
    EXPECT_TRUE(timer1->isActive());
    schliessen(v);
}
