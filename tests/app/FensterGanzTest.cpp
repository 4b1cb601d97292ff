// The windows a user meets, at the size they open in, show every caption
// whole: measured with the fonts they are drawn in, on an archive whose
// field names are as long as a real one's; they carry the program's own
// picture, and Escape in them does what their cancel button does.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionTitleBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <functional>
#include <memory>

#include "app/Hauptfensterumgebung.h"
#include "archives/Archivexport.h"
#include "archives/DBAuswahl.h"
#include "archives/DBname.h"
#include "archives/Erstellen.h"
#include "archives/Fensteranmeldung.h"
#include "archives/frmFormVerw.h"
#include "capture/Heften.h"
#include "core/Fenster.h"
#include "core/Kennwort.h"
#include "core/Texterfassung.h"
#include "core/User.h"
#include "core/frmLogin.h"
#include "intake/BrowsePostkorb.h"
#include "intake/Fensteranmeldung.h"
#include "mail/MailDB.h"
#include "mail/Mailversand.h"
#include "mainwindow/Einstellungsdialog.h"
#include "mainwindow/Postkorb.h"
#include "mainwindow/Werkzeugbilder.h"
#include "mainwindow/frmMDI.h"
#include "platform/ui/Verwerfen.h"
#include "quickarchive/Flinkor.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchen.h"
#include "search/Trefferliste.h"
#include "search/frmVolltext.h"
#include "search/frmWiedervorlage.h"
#include "support/Flinkordokument.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"

namespace {

using namespace erfassungstest;
using testhilfe::abgeschnitteneTexte;
using testhilfe::finde;
using testhilfe::klicke;

// Opens the program's windows with realistic content and checks what the user sees and what the
// keyboard does. The first test is one long sequence in which later blocks use the record filed by
// an earlier one, so its blocks cannot be reordered freely. The derived Escape fixture reuses the
// same main window and archive for three tests: Escape clicks the cancel button, it asks before
// typed input is lost, and it closes the statistics window. Messages and modal dialogs are
// answered by a UiScript, whose replies are registered before the action that triggers them.
class FensterGanz : public hauptfenstertest::Hauptfenster {
protected:
    void SetUp() override {
        Hauptfenster::SetUp();
        intake::Fenster_anmelden();
        viewer::Fenster_anmelden();
        // This right is a global that outlives the fixture, so TearDown() takes it back before the
        // base class cleans up.
        core::globRechtErstellen = true;
    }
    void TearDown() override {
        core::globRechtErstellen = false;
        Hauptfenster::TearDown();
    }
    // Replaces the base fixture's field list with long names, so that the captions made from them
    // put the layouts to the test. The third value is the length of a text field; date and
    // currency fields leave it out.
    QList<Feld> felder() const override {
        return {{"Rechnungsdatum", dao::dbDate},
                {"Rechnungsnummer", dao::dbText, 20},
                {"Lieferantenname", dao::dbText, 50},
                {"Rechnungsbetrag", dao::dbCurrency},
                {"Bemerkung", dao::dbText, 100}};
    }
    // The ASSERT macros need a void function and leave only that function: a null window ends this
    // check, but the calling test goes on.
    static void ganz(QWidget* w, const char* was) {
        ASSERT_NE(w, nullptr) << was;
        // Pending show and layout events are handled first; otherwise the captions could be
        // measured against sizes that are not final.
        QCoreApplication::processEvents();
        // Comparing the joined list with an empty string, rather than testing a count, makes a
        // failure print the very captions that are cut off, one to a line.
        EXPECT_EQ(abgeschnitteneTexte(w).join(QLatin1Char('\n')).toStdString(), "") << was;
    }
    // The window's caption bar shows the program's own picture, whether or
    // not the program set one for the whole application (the tests do not).
    static void mitProgrammbild(QWidget* w, const char* was) {
        ASSERT_NE(w, nullptr) << was;
        const QImage erwartet = mainwindow::Programmbild().pixmap(32).toImage();
        // Two null images compare equal, so without this check a missing program picture would
        // match a window that has none either.
        ASSERT_FALSE(erwartet.isNull());
        EXPECT_EQ(w->windowIcon().pixmap(32).toImage(), erwartet) << was;
    }
};

TEST_F(FensterGanz, JedesFensterZeigtSeineTexteGanz) {
    // A widget without an icon of its own reports the application's icon. Were one set here,
    // mitProgrammbild() could pass for a window that never set its picture.
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    ganz(mdi, "Hauptfenster");
    mitProgrammbild(mdi, "Hauptfenster");
    {
        // The dialogs built directly in this test sit in blocks of their own, so each is destroyed
        // before the next window is opened and measured.
        core::frmLogin d;
        d.show();
        ganz(&d, "frmLogin");
    }
    {
        archives::DBAuswahl d;
        d.show();
        ganz(&d, "DBAuswahl");
    }
    {
        archives::Erstellen d;
        d.show();
        // The typed name and the button put one row into the list, and the ASSERT confirms it, so
        // the dialog is measured with content and not empty.
        testhilfe::tippe(&d, QStringLiteral("Text3"), QStringLiteral("Rechnungsdatum"));
        klicke(&d, QStringLiteral("xpButton5"));
        ASSERT_EQ(testhilfe::finde<QTreeWidget>(&d, QStringLiteral("ListView1"))->topLevelItemCount(), 1);
        ganz(&d, "Erstellen");
    }
    {
        // The picture is written before the dialog is constructed, and its long name gives the
        // dialog a long text to find room for.
        testhilfe::schreibe(imPostkorb(QStringLiteral("Rechnung Mueller Lieferung Dezember.png")),
                            pngBytes(40, 30, Qt::blue));
        intake::BrowsePostkorb d;
        d.show();
        // Runs the event loop for 50 ms, so that work the dialog puts off until after show(), such
        // as a short timer, can happen before the measurement.
        QTest::qWait(50);
        ganz(&d, "BrowsePostkorb");
    }
    {
        testhilfe::UiScript ui;
        // Registers the answer to the archive question; it must come before werkzeug(), whose
        // click raises that question.
        auswahl(ui);
        werkzeug("xpButton3");
        capture::Bildanzeige* form = capture::Bildanzeige::instanz();
        ganz(form, "Bildanzeige");
        // A follow-up date chosen: the box names it.
        testhilfe::finde<QCheckBox>(form, QStringLiteral("sevCheck5"))->click();
        // Emitting clicked() stands in for a mouse click on a day and leaves the calendar's own
        // selection as it was. The form takes the date from the signal: QDate(2026, 12, 22)
        // becomes "22.12.2026" in the caption of the box.
        emit testhilfe::finde<QCalendarWidget>(form, QStringLiteral("Kalender2"))->clicked(QDate(2026, 12, 22));
        ASSERT_EQ(testhilfe::finde<QCheckBox>(form, QStringLiteral("sevCheck5"))->text(),
                  QStringLiteral("Wiedervorlage  (22.12.2026)"));
        ganz(form, "Bildanzeige mit Wiedervorlage");
        // Filed with its follow-up, for the viewer and the follow-up list below.
        testhilfe::tippe(form, QStringLiteral("Text1(2)"), QStringLiteral("RE-4711"));
        // The answer has to be in place before the click on the next line, because the message
        // appears while that click is being handled.
        ui.meldung(kEnde, platform::ui::vbYes);
        klicke(form, QStringLiteral("xpButton2"));
        ASSERT_FALSE(ui.offen());
        // The hit list, the viewer and the follow-up list need this record. The ASSERT stops the
        // test here, where the cause is, rather than in one of the later blocks.
        ASSERT_EQ(datensaetze(), 1);
    }
    {
        testhilfe::UiScript ui;
        auswahl(ui);
        werkzeug("xpButton2");
        search::Suchen* s = search::Suchen_offen();
        ganz(s, "Suchen");
        // Searches without any criterion typed, which is enough to bring up the hit list.
        klicke(s, QStringLiteral("xpButton4"));
        search::Trefferliste* liste = search::Trefferliste_offen();
        ganz(liste, "Trefferliste");
        // The viewer is opened from the hit list and not constructed here, so kind() has to find
        // it among the main window's subwindows.
        klicke(liste, QStringLiteral("xpButton2"));
        ganz(kind<viewer::BildViewer>(), "BildViewer");
        mitProgrammbild(kind<viewer::BildViewer>(), "BildViewer");
    }
    {
        // The list opens with the entry filed above: without one its load
        // would say so in a box.
        testhilfe::UiScript ui;
        ASSERT_TRUE(search::frmWiedervorlage_zeigen());
        ganz(kind<search::frmWiedervorlage>(), "frmWiedervorlage");
        EXPECT_FALSE(ui.offen());
    }
    {
        testhilfe::UiScript ui;
        // The checks run inside the handler because the dialog exists only while it is being
        // answered. The handler must end it, here with reject(), or the click on the tool-bar
        // button would not return.
        ui.dialog(QStringLiteral("DBname"), [](QDialog& d) {
            ganz(&d, "DBname");
            mitProgrammbild(&d, "DBname");
            // The help panel below, opened.
            klicke(&d, QStringLiteral("xpButton3"));
            ganz(&d, "DBname mit Info");
            d.reject();
        });
        werkzeug("xpButton1");
        EXPECT_FALSE(ui.offen());
    }
    {
        // The document must exist before Flinkor is constructed and shown.
        testhilfe::flinkorDokumentAnlegen();
        testhilfe::UiScript ui;
        quickarchive::Flinkor f;
        f.show();
        auto* liste = testhilfe::finde<QComboBox>(&f, QStringLiteral("Combo1"));
        ASSERT_EQ(liste->count(), 1);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user, so the signal is emitted by hand. The ASSERT above guarantees that index 0 exists.
        liste->setCurrentIndex(0);
        emit liste->activated(0);
        ganz(&f, "Flinkor");
        mitProgrammbild(&f, "Flinkor");
        // Its quick-text dialog (a double click in a box).
        ui.dialog(QStringLiteral("Texterfassung"), [](QDialog& d) {
            mitProgrammbild(&d, "Texterfassung aus Flinkor");
            klicke(&d, QStringLiteral("xpButton3"));
        });
        // The double click opens the dialog whose handler was registered just above; ui.offen()
        // then shows whether that handler was used.
        QTest::mouseDClick(testhilfe::finde<QLineEdit>(&f, QStringLiteral("Text1(2)")), Qt::LeftButton);
        EXPECT_FALSE(ui.offen());
    }
    {
        testhilfe::UiScript ui;
        auswahl(ui);
        werkzeug("xpButton21");
        ganz(kind<search::frmVolltext>(), "frmVolltext");
    }
}

// Escape in the dialog-like windows is their "Abbruch", "Abbrechen" or
// "Schließen": the button is clicked, so the window does exactly what the
// button does (Qt's own Escape only rejects a dialog, and nothing at all in
// a window that is no dialog).
class Escape : public FensterGanz {
protected:
    // A tool-bar button whose window asks for the archive first.
    QWidget* ueberAuswahl(const char* knopf, const std::function<QWidget*()>& fenster) {
        // The script lives until fenster() has returned, so it also covers clicks made in there,
        // such as the one that leads from the search window to the hit list.
        testhilfe::UiScript ui;
        auswahl(ui);
        werkzeug(knopf);
        return fenster();
    }
};

TEST_F(Escape, SchliesstWieDerAbbruchknopf) {
    jpegSchreiben(imPostkorb(QStringLiteral("a_blatt.jpg")), 64, 48);
    struct Fall {
        const char* fenster;
        const char* knopf;
        std::function<QWidget*()> oeffnen;
    };
    // Windows made here belong to the main window as their parent, yet have to go as soon as they
    // close, so that no closed window piles up from row to row.
    const auto neu = [this](auto* w) -> QWidget* {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    };
    // The rows hold lambdas that capture locals by reference, and nothing is opened until the loop
    // calls them. They must not outlive this test body.
    const Fall faelle[] = {
        {"Volltextsuche", "xpButton3",
         [&] { return ueberAuswahl("xpButton21", [&] { return kind<search::frmVolltext>(); }); }},
        {"Suchen", "xpButton3", [&] { return ueberAuswahl("xpButton2", [] { return search::Suchen_offen(); }); }},
        {"Trefferliste", "xpButton1",
         [&] {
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
             // This window cannot be constructed directly: a button on the form that oeffnen()
             // returns brings it up, and instanz() then hands out the shared object.
             klicke(oeffnen(), QStringLiteral("Buttons(14)"));
             return capture::BrowseForm::instanz();
         }},
        {"MailDB", "xpButton3", [&] { return neu(new mail::MailDB(mdi)); }},
        {"Mailversand", "xpButton8", [&] { return neu(new mail::Mailversand(mdi)); }},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.fenster);
        testhilfe::UiScript ui;  // no message on the way
        // Escape may delete the window. A QPointer turns null when that happens, where a plain
        // pointer would dangle in the checks below.
        QPointer<QWidget> w = fall.oeffnen();
        ASSERT_FALSE(w.isNull());
        ASSERT_TRUE(w->isVisible());
        auto* knopf = finde<QAbstractButton>(w, QString::fromLatin1(fall.knopf));
        QSignalSpy geklickt(knopf, &QAbstractButton::clicked);
        // A child that ignores the key passes it up to its parent, so this also tests that no
        // focused box swallows Escape.
        QWidget* ziel = w->focusWidget() ? w->focusWidget() : w.data();
        QTest::keyClick(ziel, Qt::Key_Escape);
        // Carries out a deleteLater() left by the close; without it the window would still exist
        // when the next row starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(geklickt.count(), 1);
        EXPECT_TRUE(w.isNull() || !w->isVisible());
        // Windows made by neu() carry the attribute and never reach the delete. It is meant for a
        // survivor outside the MDI area, since a subwindow owns its content and BrowseForm is
        // shared.
        if (w && !w->testAttribute(Qt::WA_DeleteOnClose) && !qobject_cast<QMdiSubWindow*>(w->parentWidget()) &&
            w != capture::BrowseForm::instanz())
            delete w;
    }
}

// Escape in a window with typed input nobody saved asks first: "Nein"
// keeps the window with what was typed, "Ja" closes it as before. Enter
// does the window's one action.
TEST_F(Escape, FragtVorDemVerwerfenGetippterEingaben) {
    struct Fall {
        const char* fenster;
        std::function<QWidget*()> oeffnen;
        std::function<void(QWidget*)> tippen;
        const char* box;  // what must survive "Nein"
    };
    // These windows free themselves once "Ja" closes them. That matters above all for User, which
    // is constructed without a parent that could delete it.
    const auto neu = [](auto* w) -> QWidget* {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    };
    const Fall faelle[] = {
        {"Einstellungen", [&] { return neu(new mainwindow::Einstellungen(mdi)); },
         [](QWidget* w) { klicke(w, QStringLiteral("Check2")); }, "Check2"},
        {"MailDB", [&] { return neu(new mail::MailDB(mdi)); },
         [](QWidget* w) { testhilfe::tippe(w, QStringLiteral("Text1"), QStringLiteral("Mails-2026")); }, "Text1"},
        {"DBname", [&] { return neu(new archives::DBname(mdi)); },
         [](QWidget* w) { testhilfe::tippe(w, QStringLiteral("Text1"), QStringLiteral("Ablage-2026")); }, "Text1"},
        {"Kennwort", [&] { return neu(new core::Kennwort(mdi)); },
         [](QWidget* w) { testhilfe::tippe(w, QStringLiteral("Text1"), QStringLiteral("geheim")); }, "Text1"},
        {"User", [&] { return neu(new core::User); },
         [](QWidget* w) {
             // User needs this button clicked before the name is typed; the other rows change
             // their one box straight away.
             klicke(w, QStringLiteral("xpButton4"));
             testhilfe::tippe(w, QStringLiteral("Text1"), QStringLiteral("Erika Mustermann"));
         },
         "Text1"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.fenster);
        QPointer<QWidget> w = fall.oeffnen();
        ASSERT_FALSE(w.isNull());
        fall.tippen(w);
        // Taken after the typing and before Escape, so it is the state that "Nein" has to bring
        // back unchanged.
        const QStringList stand = platform::ui::Eingabestand::lesen(*w);
        testhilfe::UiScript ui;
        // The first reply is "Nein". Should the window close without asking, the reply stays
        // unused and ui.offen() reports it.
        ui.meldung(QStringLiteral("Wollen Sie die Eingaben verwerfen?"), platform::ui::vbNo,
                   QStringLiteral("Wichtige Frage"));
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.data(), Qt::Key_Escape);
        EXPECT_FALSE(ui.offen());
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(platform::ui::Eingabestand::lesen(*w), stand);
        // Makes the comparison above mean something: were the typed box not part of the snapshot,
        // both readings could be equal although the input was lost. With "Text1" it looks for
        // entries containing "Text1=".
        EXPECT_NE(stand.filter(QString::fromLatin1(fall.box) + QLatin1Char('=')), QStringList());
        // The same window is asked a second time, now with "Ja". This reply is registered only
        // after the first has been used up, so the two cannot be mixed.
        ui.meldung(QStringLiteral("Wollen Sie die Eingaben verwerfen?"), platform::ui::vbYes);
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.data(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ui.offen());
        EXPECT_TRUE(w.isNull() || !w->isVisible());
    }
    // The one action is the default button.
    mainwindow::Einstellungen e(mdi);
    e.show();
    // Sent to the dialog itself and not to a focused child, since QDialog answers Return by
    // clicking its default button. The dialog lives on the stack, so result() can still be read
    // after it has closed.
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(e.result(), QDialog::Accepted);
    mail::MailDB m(mdi);
    // Here only the default mark is checked; the button is not clicked and the dialog is not even
    // shown.
    EXPECT_TRUE(finde<QPushButton>(&m, QStringLiteral("xpButton1"))->isDefault());
}

// "Statistik" closes on Escape, and its title bar shows the close box.
TEST_F(Escape, StatistikSchliesstUndHatIhrX) {
    // The window is opened by its name below, so its opener has to be registered first.
    archives::Fenster_anmelden();
    ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("StatistikForm")));
    QMdiSubWindow* statistik = nullptr;
    // Fenster_oeffnen() gives back no window, so the subwindow is recognised by the object name of
    // the form inside it.
    for (QMdiSubWindow* s : mdi->findChildren<QMdiSubWindow*>())
        if (s->widget() && s->widget()->objectName() == QLatin1String("StatistikForm")) statistik = s;
    ASSERT_NE(statistik, nullptr);
    // The title bar is not a widget that could be searched for a close button. The test describes
    // the bar to the style, with the subwindow's real flags and width, and asks where the close
    // box would be; an empty rectangle means there is none.
    QStyleOptionTitleBar opt;
    opt.initFrom(statistik);
    opt.titleBarFlags = statistik->windowFlags();
    opt.subControls = QStyle::SC_All;
    opt.titleBarState = Qt::WindowActive;
    opt.rect =
        QRect(0, 0, statistik->width(), statistik->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, statistik));
    const QRect x =
        statistik->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, statistik);
    EXPECT_FALSE(x.isEmpty());
    // Neither flag may be set: a single one, minimise or maximise, already makes the masked value
    // non-zero.
    EXPECT_FALSE(statistik->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    QPointer<QMdiSubWindow> zu(statistik);
    testhilfe::UiScript ui;  // nothing asked
    QWidget* form = statistik->widget();
    // The key goes to the form or its focused child, not to the subwindow, so closing the frame
    // has to follow from the form's own handling of Escape.
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(zu.isNull() || !zu->isVisible());
}

}  // namespace
