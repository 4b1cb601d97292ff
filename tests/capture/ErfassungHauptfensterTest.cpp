// "Erfassen" as the user reaches it: the main window's tool-bar button, the
// archive chooser, then the capture form in the MDI area.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <functional>
#include <optional>

#include "Erfassungsumgebung.h"
#include "core/Session.h"
#include "platform/grid/DataGrid.h"

using namespace erfassungstest;
using platform::ui::vbExclamation;
using platform::ui::vbNo;
using platform::ui::vbYes;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// Drives capture from the main window: a click on the tool-bar button runs the archive chooser,
// then opens the form as an MDI child and reads the first inbox file. The fixture begins with a
// different, nonexistent archive as current, so a test can tell whether the chooser's result was
// taken over. Dialog and message answers are queued in UiScript before the click, since the whole
// path runs inside it. A closed form goes through a deferred delete, so tests flush those events
// before they expect the instance to be gone.
class ErfassungHauptfenster : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        core::globRechtErfassen = true;
        // The user's list holds archive names, each ended by CR LF; TESTARCHIV has to be in it for
        // the choice to be allowed.
        core::globBenutzerDBs = "TESTARCHIV\r\n";
        // Only the chooser makes TESTARCHIV the current archive.
        core::globDBDatei = "/nirgends/ALT.mdb";
        core::globDBName = "ALT";
        core::globAuswahlAbgebrochen = false;
    }
    // These globals outlive the fixture, so the right and the list are taken back for whatever
    // test runs next.
    void TearDown() override {
        core::globRechtErfassen = false;
        core::globBenutzerDBs.clear();
        Umgebung::TearDown();
    }
    // The chooser answered as the user does: the archive's row, then OK.
    static void waehleTestarchiv(testhilfe::UiScript& ui) {
        // The lambda runs later, when the chooser opens during the click. Grid rows count from 1,
        // and the check for exactly one row is what makes row 1 certain to be TESTARCHIV.
        ui.dialog("DBAuswahl", [](QDialog& d) {
            auto* grid = finde<platform::grid::DataGrid>(&d, "Grid1");
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(grid->Rows(), 1);
            grid->setRow(1);
            klicke(&d, "xpButton2");
        });
    }
    // Searched inside Picture1 because the name alone is ambiguous: the capture form has an
    // xpButton3 of its own.
    QToolButton* erfassen() const {
        return finde<QToolButton>(finde<QWidget>(mainwindow::frmMDI_instanz(), "Picture1"), "xpButton3");
    }
};

TEST_F(ErfassungHauptfenster, ErfassenOeffnetDieFormUndSpeichert) {
    jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
    auto* hf = mainwindow::frmMDI_instanz();
    testhilfe::UiScript ui;
    waehleTestarchiv(ui);
    QTest::mouseClick(erfassen(), Qt::LeftButton);
    EXPECT_FALSE(ui.offen());

    auto* form = capture::Bildanzeige::instanz();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(core::globDBName, "TESTARCHIV");
    EXPECT_EQ(core::globDBDatei, ordner + "/TESTARCHIV.mdb");
    // The form itself is the content of an MDI subwindow, so title and maximized state are checked
    // on its parent.
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(hf->mdiArea()->subWindowList().contains(sub));
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->windowTitle(), "Daten erfassen...");
    EXPECT_TRUE(capture::globErfassungOffen);
    EXPECT_TRUE(finde<QWidget>(hf, "Picture1")->isHidden());
    // A QMenu widget is hidden whenever it is not popped up, so its menu action is what tells
    // whether the menu bar offers it.
    EXPECT_FALSE(finde<QMenu>(hf, "mnuFileTop")->menuAction()->isVisible());
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a_bild.jpg"));
    // The panel shows the full path followed by two blanks, which the comparison has to include.
    EXPECT_EQ(hf->panel(6)->text(), imPostkorb("a_bild.jpg") + "  ");

    // Filed with F10; the empty inbox then ends the capture on Yes.
    tippe(form, "Text1(1)", "Lieferung");
    ui.meldung("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?", vbYes,
               QString("Erfassung beenden?"), vbExclamation);
    QTest::keyClick(finde<QLineEdit>(form, "Text1(1)"), Qt::Key_F10);
    EXPECT_FALSE(ui.offen());
    // The test runs no event loop of its own, so the pending delete has to be carried out here
    // before the instance and the subwindow list are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    EXPECT_TRUE(hf->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(datensaetze(), 1);
    EXPECT_EQ(seitenzeilen(), 1);
    EXPECT_FALSE(QFile::exists(imPostkorb("a_bild.jpg")));
    // Ending the capture must also undo what opening it did to the main window: button colour,
    // tool bar and menu.
    EXPECT_EQ(erfassen()->property("backcolor").toUInt(), mainwindow::kLeistenfarbe);
    EXPECT_FALSE(finde<QWidget>(hf, "Picture1")->isHidden());
    EXPECT_TRUE(finde<QMenu>(hf, "mnuFileTop")->menuAction()->isVisible());
}

// After OK in the chooser the screen shows the main window where the
// chooser stood, and the wait pointer, from before the first page is read
// (a large scan takes a moment) until it is painted in the form.
TEST_F(ErfassungHauptfenster, SanduhrUndKeinAuswahldialogBevorDieErsteSeiteGelesenWird) {
    jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
    auto* hf = mainwindow::frmMDI_instanz();
    bool auswahlZu = false;
    int gemaltNachAuswahl = 0;
    // Calls back on each paint event and passes the event on unchanged. Installed on the main
    // window, it sees that window's own paints and not those of its children.
    struct Maler : QObject {
        std::function<void()> gemalt;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) gemalt();
            return QObject::eventFilter(o, e);
        }
    } maler;
    // Adds 1 when the chooser is already gone and 0 before that.
    maler.gemalt = [&] { gemaltNachAuswahl += auswahlZu; };
    hf->installEventFilter(&maler);
    std::optional<Qt::CursorShape> zeiger;
    // Starts at -1 so that a hook that was never called differs from one that found no paint (0).
    int gemaltBeimLesen = -1;
    // Called just before the first page is read; it takes down the pointer and the paint count at
    // that moment. Without an override cursor the arrow is recorded, so the optional stays empty
    // only if the hook never ran.
    capture::globVorDerErstenSeite = [&] {
        zeiger = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        gemaltBeimLesen = gemaltNachAuswahl;
    };
    // The pointer when the page is first painted in the shown form.
    std::optional<Qt::CursorShape> zeigerBeimMalen;
    struct Seitenmaler : QObject {
        std::function<void(QObject*)> gemalt;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) gemalt(o);
            return QObject::eventFilter(o, e);
        }
    } seitenmaler;
    seitenmaler.gemalt = [&](QObject* o) {
        auto* form = capture::Bildanzeige::instanz();
        auto* w = qobject_cast<QWidget*>(o);
        // The page counts as painted when the event goes to LEAD1 itself or to a direct child of
        // it, since a viewer may draw in an inner widget.
        const bool seite =
            o->objectName() == QLatin1String("LEAD1") || (o->parent() && o->parent()->objectName() == "LEAD1");
        // Keeps the first hit and drops later ones. Paints before the form exists or is visible,
        // and those of widgets outside it, say nothing about what the user sees.
        if (zeigerBeimMalen || !form || !w || !seite || !form->isAncestorOf(w) || !form->isVisible()) return;
        zeigerBeimMalen = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    };
    // A filter on the application sees the events of widgets that do not exist yet, which is
    // needed because the form is created during the click.
    qApp->installEventFilter(&seitenmaler);
    testhilfe::UiScript ui;
    ui.dialog("DBAuswahl", [&](QDialog& d) {
        finde<platform::grid::DataGrid>(&d, "Grid1")->setRow(1);
        // Counted from the chooser's end: paints inside its own event loop
        // come before the form starts and show nothing of it.
        QObject::connect(&d, &QObject::destroyed, [&] { auswahlZu = true; });
        klicke(&d, "xpButton2");
        EXPECT_FALSE(d.isVisible());
    });
    QTest::mouseClick(erfassen(), Qt::LeftButton);
    // Delivers paints still pending after the click; the page may not have been drawn before this.
    QCoreApplication::processEvents();
    // Filters and hook refer to locals of this test, and the hook sits in a global. They are
    // removed ahead of the first ASSERT because a failing ASSERT leaves the function at once.
    qApp->removeEventFilter(&seitenmaler);
    capture::globVorDerErstenSeite = {};
    hf->removeEventFilter(&maler);
    // Until the page is on the screen.
    ASSERT_TRUE(zeigerBeimMalen.has_value());
    EXPECT_EQ(*zeigerBeimMalen, Qt::WaitCursor);
    EXPECT_FALSE(ui.offen());
    ASSERT_TRUE(auswahlZu);
    ASSERT_TRUE(zeiger.has_value());
    EXPECT_EQ(*zeiger, Qt::WaitCursor);
    // At least one main window paint must lie between the chooser's end and the reading; 0 would
    // mean that the chooser's picture could still be on screen.
    EXPECT_GT(gemaltBeimLesen, 0);
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a_bild.jpg"));
    // The wait pointer has to be taken back once the page is shown.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ErfassungHauptfenster, LeererPostkorbFragtNachDemEnde) {
    // "Ja" comes first because it closes the form, so the second round starts clean. "Nein" leaves
    // the form open with an empty inbox.
    for (const int antwort : {vbYes, vbNo}) {
        SCOPED_TRACE(antwort);
        testhilfe::UiScript ui;
        waehleTestarchiv(ui);
        ui.meldung("Es befindet sich kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?", antwort,
                   QString("Erfassung beenden?"), vbExclamation);
        QTest::mouseClick(erfassen(), Qt::LeftButton);
        EXPECT_FALSE(ui.offen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(capture::Bildanzeige::instanz() != nullptr, antwort == vbNo);
        EXPECT_EQ(capture::globErfassungOffen, antwort == vbNo);
    }
}

TEST_F(ErfassungHauptfenster, AbgebrochenerAuswahldialogOeffnetNichts) {
    testhilfe::UiScript ui;
    ui.dialog("DBAuswahl", [](QDialog& d) { klicke(&d, "xpButton1"); });
    QTest::mouseClick(erfassen(), Qt::LeftButton);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    // Cancelling must leave the previous archive current, not merely open no form.
    EXPECT_EQ(core::globDBName, "ALT");
}

// An unreadable file first in the inbox: its error, no claim of an empty
// inbox, the offer to skip it while another file waits; it is never filed,
// and the status bar names the file on display.
TEST_F(ErfassungHauptfenster, UnlesbareDateiVornWirdGemeldetUndNieAbgelegt) {
    testhilfe::schreibe(imPostkorb("a_kaputt.jpg"), "kein JPEG");
    jpegSchreiben(imPostkorb("b_bild.jpg"), 64, 48);
    const QString frage =
        "Die Datei \"a_kaputt.jpg\" kann nicht angezeigt werden und wird nicht archiviert.\r\n"
        "Im Postkorb wartet noch ein weiteres Dokument.\r\nSoll sie übersprungen werden?";
    auto* hf = mainwindow::frmMDI_instanz();
    // Neither round files or removes anything, so both start with the same two files. With "Nein"
    // the form stays on the unreadable file, and with "Ja" it goes straight on to b_bild.jpg.
    for (const int antwort : {vbNo, vbYes}) {
        SCOPED_TRACE(antwort);
        testhilfe::UiScript ui;
        waehleTestarchiv(ui);
        ui.meldung("Es ist folgender Fehler aufgetreten: ", 0, QString("Fehler"), platform::ui::vbCritical)
            .meldung(frage, antwort, QString("Datei nicht lesbar"), platform::ui::vbQuestion);
        QTest::mouseClick(erfassen(), Qt::LeftButton);
        EXPECT_FALSE(ui.offen());
        auto* form = capture::Bildanzeige::instanz();
        ASSERT_NE(form, nullptr);
        if (antwort == vbNo) {
            EXPECT_EQ(hf->panel(6)->text(), imPostkorb("a_kaputt.jpg") + "  ");
            tippe(form, "Text1(1)", "Lieferung");
            // Saving by hand is refused as well: no record is written and the file stays in the
            // inbox.
            ui.meldung("Die Datei \"a_kaputt.jpg\" konnte nicht gelesen werden und wird nicht archiviert.", 0,
                       QString("Fehler"), vbExclamation);
            klicke(form, "xpButton2");
            EXPECT_FALSE(ui.offen());
            EXPECT_EQ(datensaetze(), 0);
            EXPECT_TRUE(QFile::exists(imPostkorb("a_kaputt.jpg")));
            klicke(form, "xpButton3");  // skipped by hand
        }
        // Both ways meet here: skipped by the question or by the button, the readable file is now
        // the current one.
        EXPECT_EQ(hf->panel(6)->text(), imPostkorb("b_bild.jpg") + "  ");
        EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("b_bild.jpg"));
        // Ends the capture without filing, so b_bild.jpg is still there for the next round, which
        // needs to start with no form open.
        klicke(form, "xpButton7");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(capture::Bildanzeige::instanz(), nullptr);
    }
    EXPECT_EQ(datensaetze(), 0);
    EXPECT_TRUE(QFile::exists(imPostkorb("b_bild.jpg")));
}

// While a file's error or question is on screen, the status bar names that
// file, not the one filed before it.
TEST_F(ErfassungHauptfenster, StatuszeileNenntDieDateiDerMeldung) {
    jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
    testhilfe::schreibe(imPostkorb("b_kaputt.jpg"), "kein JPEG");
    jpegSchreiben(imPostkorb("c_bild.jpg"), 64, 48);
    auto* hf = mainwindow::frmMDI_instanz();
    testhilfe::UiScript ui;
    QStringList neben;
    // Runs for each message and notes what the status bar shows at that moment; a check after the
    // click would see just the final state.
    ui.beiMeldung = [&](const platform::ui::Meldung&) { neben << hf->panel(6)->text(); };
    waehleTestarchiv(ui);
    QTest::mouseClick(erfassen(), Qt::LeftButton);
    auto* form = capture::Bildanzeige::instanz();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(hf->panel(6)->text(), imPostkorb("a_bild.jpg") + "  ");

    tippe(form, "Text1(1)", "Lieferung");
    // Filing a_bild.jpg brings up b_kaputt.jpg, which raises the error and then the question. "Ja"
    // skips it and leads to c_bild.jpg.
    ui.meldung("Es ist folgender Fehler aufgetreten: ", 0, QString("Fehler"), platform::ui::vbCritical)
        .meldung("Die Datei \"b_kaputt.jpg\" kann nicht angezeigt werden", vbYes, QString("Datei nicht lesbar"));
    QTest::keyClick(finde<QLineEdit>(form, "Text1(1)"), Qt::Key_F10);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 1);
    // Two messages give two entries, both naming b_kaputt.jpg. Joining them with "|" checks
    // number, order and text in one comparison.
    EXPECT_EQ(neben.join('|').toStdString(),
              (imPostkorb("b_kaputt.jpg") + "  |" + imPostkorb("b_kaputt.jpg") + "  ").toStdString());
    EXPECT_EQ(hf->panel(6)->text(), imPostkorb("c_bild.jpg") + "  ");
    klicke(form, "xpButton7");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
