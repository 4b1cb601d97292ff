// The preview window: placement with its minimum size, layout, mouse tools,
// and how it follows the current hit of both hit lists.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSettings>

#include "ViewerFixture.h"
#include "archives/DBAuswahl.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/MMedia.h"
#include "core/Programmordner.h"
#include "mainwindow/frmMDI.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/documents/Pdf.h"
#include "platform/grid/DataGrid.h"
#include "platform/imaging/BildControl.h"
#include "platform/media/Mci.h"
#include "platform/profile/Profile.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchabfrage.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "support/Seitenkopie.h"
#include "support/TestSupport.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"
#include "viewer/frmVorschau.h"

using platform::imaging::BildControl;

namespace {

// Drives the preview window alone, with no archive or hit list behind it. Windows are opened by
// name, so SetUp first drops registrations left by earlier tests and then adds the viewer's own.
class ViewerVorschau : public ::testing::Test {
protected:
    // As a member it exists before SetUp runs and is destroyed after TearDown. It has to last that
    // long because unloading the window in TearDown still writes its placement to the ini file.
    testhilfe::Programmordner ordner;
    void SetUp() override {
        core::Fenster_abmelden();
        viewer::Fenster_anmelden();
        // The flag is a global shared by the whole test process, so a test that stopped halfway
        // could otherwise leave the magnifier on for the next one.
        viewer::globLupeAktiv = 0;
    }
    void TearDown() override {
        // Unloading also goes through the registered name, so it has to come before
        // Fenster_abmelden.
        core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
        // Objects given to deleteLater are normally freed by the event loop, and none is running
        // here. Sending the deferred deletes by hand frees the window before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::Fenster_abmelden();
    }
    // One pixel counts as 15 twips. The size includes the window frame, and the result is a
    // multiple of 15.
    static QSize twips(const QWidget* w) { return w->frameGeometry().size() * 15; }
};

}  // namespace

// The stored width of 1000 lies below the minimum of 1800 and is raised, while the stored height
// of 3000 is large enough and is kept. The second half checks that unloading writes the changed
// size back.
TEST_F(ViewerVorschau, MindestgroesseUndGespeichertePlatzierung) {
    // The section must be in the file before the window opens, because opening reads it. The blank
    // after each equals sign is the same form the test looks for when the width has been written
    // back.
    testhilfe::schreibe(core::archivIni(),
                        "[frmVorschau]\r\nWS= 0\r\nLeft= 1500\r\nTop= 1500\r\nWidth= 1000\r\nHeight= 3000\r\n");
    ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("frmVorschau")));
    viewer::frmVorschau* v = viewer::frmVorschau_offen();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Vorschau"));
    // 1800 x 3000 twips are 120 x 200 pixels.
    EXPECT_EQ(twips(v), QSize(1800, 3000));
    // Every element fills the window less 110 x 430 twips.
    for (const char* name : {"LEAD1", "WebBrowser1", "MMFenster"}) {
        auto* w = testhilfe::finde<QWidget>(v, QString::fromLatin1(name));
        // Whole-number division cuts off the remainder: 1690 / 15 gives 112 and 2570 / 15 gives
        // 171 pixels.
        EXPECT_EQ(w->geometry(), QRect(0, 0, (1800 - 110) / 15, (3000 - 430) / 15)) << name;
    }
    // Opening again shows the same window.
    ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("frmVorschau")));
    EXPECT_EQ(viewer::frmVorschau_offen(), v);
    v->resize(300, 250);
    // Taken before the window is unloaded, since v must not be used afterwards. The frame counts
    // as well; without one, 300 pixels give "Width= 4500".
    const QByteArray breite = "Width= " + QByteArray::number(twips(v).width());
    core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
    EXPECT_EQ(viewer::frmVorschau_offen(), nullptr);
    EXPECT_NE(testhilfe::lies(core::archivIni()).indexOf(breite), -1) << breite.toStdString();
}

TEST_F(ViewerVorschau, GummibandZoomtUndRechtsklickBeendetDieLupe) {
    viewer::frmVorschau* v = viewer::frmVorschau_zeigen();
    // Held for the whole test; the preview stays open until TearDown.
    BildControl* lead = v->LEAD1();
    // No image: a press changes nothing, not even the pointer.
    lead->setMousePointer(BildControl::ZeigerText);
    QTest::mousePress(lead->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(lead->MousePointer(), int(BildControl::ZeigerText));
    // Ends the press so that the next one does not start with the button still down.
    QTest::mouseRelease(lead->viewport(), Qt::LeftButton, {}, QPoint(5, 5));

    QImage bild(200, 150, QImage::Format_RGB32);
    bild.fill(Qt::white);
    lead->setBild(bild);
    // Starts from a fit mode, so that the change to zoom mode can only come from the drag.
    lead->setFitMode(BildControl::FitSeite);
    QTest::mousePress(lead->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    // A move has no button that caused it, hence NoButton; the held left button is given in the
    // mask after it. Building the event by hand makes sure the control sees a drag and not a plain
    // hover.
    QMouseEvent zug(QEvent::MouseMove, QPointF(60, 50), lead->viewport()->mapToGlobal(QPointF(60, 50)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the band has its size of 50 x 40 pixels before the release
    // ends it.
    QApplication::sendEvent(lead->viewport(), &zug);
    QTest::mouseRelease(lead->viewport(), Qt::LeftButton, {}, QPoint(60, 50));
    EXPECT_EQ(lead->FitMode(), int(BildControl::FitZoom));
    EXPECT_EQ(lead->MousePointer(), int(BildControl::ZeigerStandard));
    // A band without height or width changes nothing.
    for (const QPoint ende : {QPoint(60, 10), QPoint(10, 50)}) {
        // Set again for each case, because the drag above left the control in zoom mode. The end
        // point (60, 10) gives a band 50 wide and 0 high, (10, 50) one 0 wide and 40 high.
        lead->setFitMode(BildControl::FitSeite);
        QTest::mousePress(lead->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QMouseEvent flach(QEvent::MouseMove, QPointF(ende), lead->viewport()->mapToGlobal(QPointF(ende)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(lead->viewport(), &flach);
        QTest::mouseRelease(lead->viewport(), Qt::LeftButton, {}, ende);
        EXPECT_EQ(lead->FitMode(), int(BildControl::FitSeite)) << ende.x() << "," << ende.y();
    }

    // Set directly, as if a viewer had switched the magnifier on; a right press in the preview has
    // to clear the same global flag.
    viewer::globLupeAktiv = 1;
    QTest::mousePress(lead->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(viewer::globLupeAktiv, 0);
}

// Without a stored placement the window opens at its smallest size; made
// smaller than its display elements need, they stay as they were.
TEST_F(ViewerVorschau, OhnePlatzierungKleinsteGroesseUndZuKleinBleibtAlles) {
    // No ini section is written in this test, so only the minimum size can apply.
    ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("frmVorschau")));
    viewer::frmVorschau* v = viewer::frmVorschau_offen();
    ASSERT_NE(v, nullptr);
    // 2500 twips are 166 2/3 pixels: the next whole pixel.
    EXPECT_EQ(twips(v), QSize(1800, 2505));
    // 1690 / 15 gives 112 pixels in width, 2075 / 15 gives 138 in height.
    const QRect erwartet(0, 0, (1800 - 110) / 15, (2505 - 430) / 15);
    for (const char* name : {"LEAD1", "WebBrowser1", "MMFenster"})
        EXPECT_EQ(testhilfe::finde<QWidget>(v, QString::fromLatin1(name))->geometry(), erwartet) << name;
    // Without a frame, 4 x 20 pixels are 60 x 300 twips. Taking off 110 x 430 would leave negative
    // sizes, so the layout has to be skipped.
    v->resize(4, 20);
    for (const char* name : {"LEAD1", "WebBrowser1", "MMFenster"})
        EXPECT_EQ(testhilfe::finde<QWidget>(v, QString::fromLatin1(name))->geometry(), erwartet) << name;
}

// ---------------------------------------------------------------------------
// The preview following the current hit of both hit lists.

namespace {

using platform::documents::Dokumentansicht;

// Puts a hit list over a test archive in front of the preview. A test stores records, switches the
// option, moves the current row and then reads from the window's elements what is shown.
class VorschauTreffer : public viewertest::Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        search::Fenster_anmelden();
        // Points the user settings into the test's own directory, so that the real ones are
        // neither read nor changed. It needs inst, which is why the base SetUp runs first.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, inst.datei(QStringLiteral("einst")));
        core::globVorschau = 0;
        core::globMaxTreffer = 0;
        archives::globAenderungsmodus = false;
        core::globAndockPosition = 1;
    }
    void TearDown() override {
        search::Trefferliste_schliessen();
        core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
        // The medium goes by one alias for the whole process, so it is stopped and closed here and
        // not left to the next test.
        core::MMStop();
        core::MMClose();
        core::globVorschau = 0;
        Archiv::TearDown();
        // Set only while the main window unloads and put back to 0 right after, as the global
        // outlives the test.
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
    }
    // Every record of the current archive in the floating list, or docked.
    platform::grid::DataGrid* liste(bool angedockt) {
        const QString sql = QStringLiteral("SELECT * FROM Archivdaten");
        search::Suchauftrag_setzen({sql, sql, {}, false});
        search::Trefferliste* t = search::Trefferliste_laden();
        // The list is shown floating first in both cases; docking starts from the shown list.
        search::Trefferliste_zeigen(*t);
        if (!angedockt) return t->grid();
        // Docking moves the display to the panel, so the grid must be fetched from there
        // afterwards. Setting a row in the list's own grid would test the wrong one.
        t->Andocken();
        return search::Trefferpanel_instanz()->grid();
    }
    // With no medium open there is no mode to report, so callers compare only with "playing" and
    // expect no other particular word.
    static QString mciModus() {
        QString antwort;
        platform::media::mciSendString(QStringLiteral("status TempMCI mode"), &antwort);
        return antwort;
    }
    // Which element shows what: "bild", "pdf", "medium", or "leer".
    static QString zeigt(viewer::frmVorschau* v) {
        // The order decides: the medium wins over the document view, and the image counts only
        // when both are hidden. isHidden asks for the widget's own state, so the answer does not
        // depend on whether its parents are on screen.
        if (!v->MMFenster()->isHidden()) return QStringLiteral("medium");
        if (!v->WebBrowser1()->isHidden())
            return v->WebBrowser1()->art() == Dokumentansicht::Art::Pdf ? QStringLiteral("pdf")
                                                                        : QStringLiteral("browser");
        return v->LEAD1()->bild().isNull() ? QStringLiteral("leer") : QStringLiteral("bild");
    }
};

// The five records are stored in the order of the rows visited below, so row 1 is the PNG and row
// 5 the container.
TEST_F(VorschauTreffer, FolgtDerAktuellenZeileBeiderListen) {
    anlegen(false);
    // Two pictures of different size, so that one can never pass for the other.
    const QImage bild = viewertest::musterbild(6, 4, 1), seite1 = viewertest::musterbild(5, 5, 2);
    const QString png = inst.datei(QStringLiteral("p.png"));
    bild.save(png);
    const QString pdf = inst.datei(QStringLiteral("p.pdf"));
    platform::documents::pdfAusBildern({png}, pdf);
    speichern(QStringLiteral("PNG"), {viewertest::pngBytes(bild)}, 1);
    speichern(QStringLiteral("PDF"), {testhilfe::lies(pdf)}, 1);
    speichern(QStringLiteral("WAV"), {viewertest::wavBytes()}, 1);
    speichern(QStringLiteral("ODT"), {QByteArray("fremd")}, 1);
    // The second page is the picture of row 1. Showing the wrong page would therefore fail the
    // comparison with seite1.
    speichern(QStringLiteral("STP"), {viewertest::pngBytes(seite1), viewertest::pngBytes(bild)}, 2);

    for (bool angedockt : {false, true}) {
        SCOPED_TRACE(angedockt ? "angedockt" : "schwebend");
        // Set before the list is built, since docking already looks at the option.
        core::globVorschau = 1;
        platform::grid::DataGrid* g = liste(angedockt);
        ASSERT_NE(g, nullptr);
        // "Andocken" shows the window; a row change fills it.
        g->setRow(1);
        viewer::frmVorschau* v = viewer::frmVorschau_offen();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(zeigt(v), QStringLiteral("bild"));
        EXPECT_TRUE(viewertest::gleich(v->LEAD1()->bild(), bild));
        g->setRow(2);
        EXPECT_EQ(zeigt(v), QStringLiteral("pdf"));
        g->setRow(3);
        EXPECT_EQ(zeigt(v), QStringLiteral("medium"));
        EXPECT_EQ(mciModus(), QStringLiteral("playing"));
        // A foreign document: nothing of the last one stays, and its medium stops.
        g->setRow(4);
        EXPECT_EQ(zeigt(v), QStringLiteral("leer"));
        EXPECT_NE(mciModus(), QStringLiteral("playing"));
        // A container shows its first page.
        g->setRow(5);
        EXPECT_TRUE(viewertest::gleich(v->LEAD1()->bild(), seite1));
        // A null override cursor means that each wait cursor set while loading was taken back.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // List and preview are closed after each round, so the docked round cannot pass on a
        // window left over from the floating one.
        search::Trefferliste_schliessen();
        core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
    }
    // With the option off a row change leaves the window closed.
    core::globVorschau = 0;
    platform::grid::DataGrid* g = liste(true);
    g->setRow(2);
    EXPECT_EQ(viewer::frmVorschau_offen(), nullptr);
}

// The preview decodes a large page at its own size, not whole at every row
// change; the larger copy for its zoom follows.
TEST_F(VorschauTreffer, GrosseSeiteInEigenerGroesse) {
    anlegen(false);
    // Far larger than the preview window, so showing it whole is not needed at first.
    const QImage seite = viewertest::musterbild(1600, 2200);
    speichern(QStringLiteral("PNG"), {viewertest::pngBytes(seite)}, 1);
    core::globVorschau = 1;
    platform::grid::DataGrid* g = liste(true);
    g->setRow(1);
    viewer::frmVorschau* v = viewer::frmVorschau_offen();
    ASSERT_NE(v, nullptr);
    BildControl* lead = v->LEAD1();
    // Right after the row change the full copy is still pending, yet the control already reports
    // the page's real width of 1600.
    EXPECT_TRUE(lead->kopieAusstehend());
    EXPECT_EQ(lead->BitmapWidth(), 1600);
    // The pixels can be compared only once the full copy has arrived; until then the control holds
    // a smaller picture.
    ASSERT_TRUE(testhilfe::warteAufKopie(*lead));
    EXPECT_TRUE(viewertest::gleich(lead->bild(), seite));
}

TEST_F(VorschauTreffer, ExterneAblageUndFehlendeDateiZeigenNichtsAltes) {
    anlegen(true);
    const QImage bild = viewertest::musterbild(4, 4, 3);
    speichern(QStringLiteral("PNG"), {viewertest::pngBytes(bild)}, 1);
    // The id is kept because the store's folder and file name are both built from it.
    const long zweiter = speichern(QStringLiteral("PNG"), {viewertest::pngBytes(viewertest::musterbild(3, 3))}, 1);
    // Only the file goes; the record stays in the list, so its row can still be chosen.
    QFile::remove(archives::ablageOrdner(ablage, ort.dbName, zweiter) + QLatin1Char('/') +
                  archives::ablageDateiname(zweiter, QStringLiteral("PNG")));
    core::globVorschau = 1;
    platform::grid::DataGrid* g = liste(true);
    g->setRow(1);
    viewer::frmVorschau* v = viewer::frmVorschau_offen();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(viewertest::gleich(v->LEAD1()->bild(), bild));
    // The store's own file, not a copy.
    EXPECT_TRUE(v->datei().startsWith(ablage));
    // The picture of row 1 must go even though nothing could be loaded in its place.
    g->setRow(2);
    EXPECT_EQ(zeigt(v), QStringLiteral("leer"));
}

TEST_F(VorschauTreffer, MenuepunktVorschauZeigtOderSchliesstDasFenster) {
    anlegen(false);
    speichern(QStringLiteral("PNG"), {viewertest::pngBytes(viewertest::musterbild(2, 2))}, 1);
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    // The menu item is found by its object name, index included; triggering it runs the same path
    // as a click.
    QAction* vorschau = mdi->findChild<QAction*>(QStringLiteral("Leiste(4)"));
    ASSERT_NE(vorschau, nullptr);
    // The panel hidden: the option changes, the window does not open.
    vorschau->trigger();
    EXPECT_EQ(core::globVorschau, 1);
    EXPECT_EQ(viewer::frmVorschau_offen(), nullptr);
    // Puts the option back to 0, so that the first trigger with the docked list is again the one
    // that switches on.
    vorschau->trigger();
    EXPECT_EQ(core::globVorschau, 0);
    // Docked: on opens the (empty) window, off closes it.
    liste(true);
    vorschau->trigger();
    ASSERT_NE(viewer::frmVorschau_offen(), nullptr);
    // Still empty because no row change has followed since the window opened.
    EXPECT_EQ(zeigt(viewer::frmVorschau_offen()), QStringLiteral("leer"));
    vorschau->trigger();
    EXPECT_EQ(viewer::frmVorschau_offen(), nullptr);
    // A mail archive has no preview.
    core::globDatenbanktyp = QStringLiteral("Mail");
    // The trigger before left the option off, so this is the step that opened the window a moment
    // ago; the archive type alone must stop it.
    vorschau->trigger();
    EXPECT_EQ(viewer::frmVorschau_offen(), nullptr);
}

}  // namespace
