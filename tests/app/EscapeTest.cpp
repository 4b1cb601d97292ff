// Escape in the dialog-like windows is their "Abbruch", "Abbrechen" or
// "Schließen": the button is clicked, so the window does exactly what the
// button does (Qt's own Escape only rejects a dialog, and nothing at all in
// a window that is no dialog).
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <functional>

#include "archives/Archivexport.h"
#include "archives/DBAuswahl.h"
#include "archives/DBname.h"
#include "archives/Erstellen.h"
#include "archives/frmFormVerw.h"
#include "capture/Erfassungsumgebung.h"
#include "capture/Heften.h"
#include "core/Kennwort.h"
#include "core/Texterfassung.h"
#include "intake/BrowsePostkorb.h"
#include "intake/Fensteranmeldung.h"
#include "mail/MailDB.h"
#include "mail/Mailversand.h"
#include "mainwindow/Einstellungsdialog.h"
#include "mainwindow/Postkorb.h"
#include "mainwindow/frmMDI.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchen.h"
#include "search/Trefferliste.h"
#include "search/frmVolltext.h"

namespace {

using namespace erfassungstest;
using testhilfe::finde;
using testhilfe::klicke;

// Opens sixteen windows one after another on one main window, sends each a real Escape key press
// and checks that its cancel button was clicked once and that the window is gone. The fixture
// registers the openers, sets the rights and fetches the main window. The test itself is a table
// that pairs a button's object name with a function that brings its window up. One loop then runs
// every row the same way and cleans up by who owns the window. A window that lingered could be
// found again by a later row, so the order of steps in the loop matters.
class Escape : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        search::Fenster_anmelden();
        intake::Fenster_anmelden();
        core::globRechtSuchen = core::globRechtErfassen = true;
        core::globBenutzerDBs = QStringLiteral("TESTARCHIV\r\n");
        mainwindow::globTrefferAngedockt = false;
        mdi = mainwindow::frmMDI_instanz();
    }
    void TearDown() override {
        // subWindowList() returns a list of its own, so closing subwindows, and perhaps deleting
        // them, does not disturb the loop. A capture::Bildanzeige is still open when
        // Umgebung::TearDown() runs.
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
            if (!qobject_cast<capture::Bildanzeige*>(s->widget())) s->close();
        core::globRechtSuchen = core::globRechtErfassen = false;
        Umgebung::TearDown();
    }
    // A tool-bar button whose window asks for the archive first.
    QWidget* ueberAuswahl(const char* werkzeug, const std::function<QWidget*()>& fenster) {
        // The reply to the archive dialog is registered before the click, because fenster() looks
        // for the window as soon as click() returns.
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) {
            core::globAuswahlAbgebrochen = false;
            d.accept();
        });
        finde<QToolButton>(mdi, QString::fromLatin1(werkzeug))->click();
        return fenster();
    }
    template <typename T>
    T* kind() const {
        // Returns the first match, or null when no such window is open; the test's ASSERT on the
        // QPointer then fails.
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<T*>(s->widget())) return w;
        return nullptr;
    }
    mainwindow::frmMDI* mdi = nullptr;
};

TEST_F(Escape, SchliesstWieDerAbbruchknopf) {
    jpegSchreiben(imPostkorb(QStringLiteral("a_blatt.jpg")), 64, 48);
    struct Fall {
        const char* fenster;
        const char* knopf;
        std::function<QWidget*()> oeffnen;
    };
    // WA_DeleteOnClose makes closing free the window, which nothing else here deletes. The
    // QWidget* return type lets windows of different classes share one std::function type.
    const auto neu = [this](auto* w) -> QWidget* {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    };
    const Fall faelle[] = {
        {"Volltextsuche", "xpButton3", [&] { return ueberAuswahl("xpButton21", [&] { return kind<search::frmVolltext>(); }); }},
        {"Suchen", "xpButton3", [&] { return ueberAuswahl("xpButton2", [] { return search::Suchen_offen(); }); }},
        {"Trefferliste", "xpButton1",
         [&] {
             // Two steps: the tool-bar button brings up the search window, whose own button then
             // brings up the hit list.
             return ueberAuswahl("xpButton2", [] {
                 klicke(search::Suchen_offen(), QStringLiteral("xpButton4"));
                 return search::Trefferliste_offen();
             });
         }},
        {"DBAuswahl", "xpButton1", [&] { return neu(new archives::DBAuswahl(mdi)); }},
        {"DBname", "xpButton2", [&] { return neu(new archives::DBname(mdi)); }},
        {"Erstellen", "xpButton1", [&] { return neu(new archives::Erstellen(mdi)); }},
        {"frmFormVerw", "cmdAbbruch", [&] { return neu(new archives::frmFormVerw(mdi)); }},
        {"frmExport", "xpButton1", [&] { return neu(new archives::frmExport(mdi)); }},
        {"Postkorb", "xpButton2", [&] { return neu(new mainwindow::Postkorb(mdi)); }},
        {"BrowsePostkorb", "xpButton1", [&] { return neu(new intake::BrowsePostkorb(mdi)); }},
        {"Einstellungen", "xpButton3", [&] { return neu(new mainwindow::Einstellungen(mdi)); }},
        {"Kennwort", "xpButton1", [&] { return neu(new core::Kennwort(mdi)); }},
        {"Texterfassung", "xpButton3", [&] { return neu(new core::Texterfassung(QString(), mdi)); }},
        {"Heften", "xpButton1",
         [&]() -> QWidget* {
             klicke(oeffnen(), QStringLiteral("Buttons(14)"));
             return capture::BrowseForm::instanz();
         }},
        {"MailDB", "xpButton3", [&] { return neu(new mail::MailDB(mdi)); }},
        {"Mailversand", "xpButton8", [&] { return neu(new mail::Mailversand(mdi)); }},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.fenster);
        testhilfe::UiScript ui;  // no message on the way
        QPointer<QWidget> w = fall.oeffnen();
        ASSERT_FALSE(w.isNull());
        ASSERT_TRUE(w->isVisible());
        auto* knopf = finde<QAbstractButton>(w, QString::fromLatin1(fall.knopf));
        // The spy keeps its own record, so count() can still be read after the button has been
        // deleted with its window.
        QSignalSpy geklickt(knopf, &QAbstractButton::clicked);
        // The key goes where a user's would, to the child holding the focus, or to the window
        // itself when no child has it.
        QWidget* ziel = w->focusWidget() ? w->focusWidget() : w.data();
        QTest::keyClick(ziel, Qt::Key_Escape);
        // No event loop runs between the rows, so a pending deleteLater() has to be carried out by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(geklickt.count(), 1);
        EXPECT_TRUE(w.isNull() || !w->isVisible());
        // Only a survivor that nobody else owns is deleted: not one that deletes itself, not one
        // inside a subwindow, not the shared BrowseForm.
        if (w && !w->testAttribute(Qt::WA_DeleteOnClose) && !qobject_cast<QMdiSubWindow*>(w->parentWidget()) &&
            w != capture::BrowseForm::instanz())
            delete w;
    }
}

}  // namespace
