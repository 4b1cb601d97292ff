/*
 * Drives mail archiving through the main window, from its buttons and menu actions to the windows
 * they open. The dialogs and messages a click will raise are scripted in a UiScript beforehand,
 * because their handlers run before the click returns. One test checks that the mail command
 * follows the presence of the configured store. The other walks creating, taking over, searching
 * and showing as one chain, in which a step needs what the step before it left. Both share one
 * main window instance and global flags, so a completed pass ends by unloading the window and
 * deregistering the forms.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "mail/Fensteranmeldung.h"
#include "mail/MailDB.h"
#include "mail/MailViewer.h"
#include "mainwindow/frmMDI.h"
#include "platform/documents/HtmlAnsicht.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Datum.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"

using testhilfe::finde;

namespace {

// The main window's start decides from the configured store whether the
// mail commands open their dialogs.
bool startMitSpeicher(testhilfe::Programmordner& ordner, bool vorhanden) {
    const QString wurzel = ordner.datei(QStringLiteral("Maildir"));
    if (vorhanden) QDir().mkpath(wurzel + QStringLiteral("/cur"));
    // The path is saved in both cases, so the negative case is a store that is configured but
    // missing on disk, not one that was never set.
    core::Mailspeicher_speichern(wurzel);
    // Preset to the opposite of the expected outcome, so a start that left the flag alone would be
    // noticed: with vorhanden true it goes in as false and has to come back as true.
    mainwindow::globOutlookVorhanden = !vorhanden;
    mainwindow::frmMDI_instanz()->zeigen();
    return mainwindow::globOutlookVorhanden;
}

}  // namespace

// Runs the same command with the store present and with it missing. A pass has its own program
// folder and main window, so nothing found in the first pass can answer for the second.
TEST(MailHauptfensterTest, MailspeicherStehtFuerOutlook) {
    for (const bool vorhanden : {true, false}) {
        testhilfe::Programmordner ordner;
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
        mail::Fenster_anmelden();
        EXPECT_EQ(startMitSpeicher(ordner, vorhanden), vorhanden);

        core::globRechtErstellen = true;
        // The expectation has to be in place before the click, because the dialog or message comes
        // up inside click() and the scripted handler is what ends it.
        testhilfe::UiScript ui;
        bool gezeigt = false;
        if (vorhanden)
            ui.dialog(QStringLiteral("MailDB"), [&](QDialog& d) {
                // Records that the handler really ran; without it a click that opened nothing
                // would go unnoticed by the checks inside the handler.
                gezeigt = true;
                EXPECT_EQ(d.parentWidget(), mainwindow::frmMDI_instanz());
                d.reject();
            });
        else
            ui.meldung(QStringLiteral("Der Mailspeicher wurde nicht gefunden. Mailarchivierung ist nicht möglich!"), 0,
                       QStringLiteral("Abbruch"));
        finde<QToolButton>(mainwindow::frmMDI_instanz(), QStringLiteral("xpButton17"))->click();
        EXPECT_EQ(gezeigt, vorhanden);
        if (!vorhanden) {
            // A store made after the start is found when the command starts.
            ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Maildir/cur"))));
            ui.dialog(QStringLiteral("MailDB"), [&](QDialog& d) {
                gezeigt = true;
                d.reject();
            });
            // In this pass gezeigt was still expected to be false after the first click, so a true
            // here comes from the handler scripted just above. The main window has not been
            // restarted in between.
            finde<QToolButton>(mainwindow::frmMDI_instanz(), QStringLiteral("xpButton17"))->click();
            EXPECT_TRUE(gezeigt);
            EXPECT_FALSE(ui.offen());
        }
        // The flag is global and outlives the window, so it is taken back before the window and
        // the registered forms go and the next pass sets everything up anew.
        core::globRechtErstellen = false;
        mainwindow::frmMDI_entladen();
        core::Fenster_abmelden();
    }
}

namespace {

// The row of the chooser's grid that names this archive, then OK.
void archivWaehlen(QDialog& d, const QString& name) {
    // Rows and columns count from 1, which leaves 0 free to mean "not found". The outer loop stops
    // after the first row with a match.
    auto* g = finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
    long zeile = 0;
    for (long r = 1; r <= g->Rows() && !zeile; ++r)
        for (int c = 1; c <= g->Cols(); ++c)
            if (g->text(r, c) == name) zeile = r;
    // ASSERT needs a function returning void and leaves only this helper. On a miss OK is not
    // pressed, and the failure is recorded for the calling test.
    ASSERT_GT(zeile, 0);
    g->setRow(zeile);
    testhilfe::klicke(&d, QStringLiteral("xpButton2"));
}

// Sub-windows come in the order of their creation, so last() on the result is the viewer opened
// most recently. Sub-windows holding other widgets are skipped.
QList<mail::MailViewer*> mailViewer() {
    QList<mail::MailViewer*> r;
    for (QMdiSubWindow* s : mainwindow::frmMDI_instanz()->mdiArea()->subWindowList())
        if (auto* v = qobject_cast<mail::MailViewer*>(s->widget())) r << v;
    return r;
}

// Aktuelle_zeile reads the current row, so the search has to move it. That is also of use to the
// callers: on a hit the grid stays on the row found, and the "Anzeigen" clicked next acts on it.
// Returns 0 if no row matches, with the grid then left on its last row.
long zeileMitBetreff(platform::grid::DataGrid* g, const QString& betreff) {
    for (long r = 1; r <= g->Rows(); ++r) {
        g->setRow(r);
        if (search::Aktuelle_zeile(*g).value(QStringLiteral("Betreff")).toString() == betreff) return r;
    }
    return 0;
}

// Expected times are built from UTC through the machine's local time, so the comparison holds in
// any time zone.
QString ortszeit(const QDateTime& utc) { return platform::text::datumZeitText(utc.toLocalTime()); }

}  // namespace

// The road of a mail as a user walks it: the tool-bar button creates the
// archive, the mail menu takes the inbox over into the archive picked in the
// chooser, the search lists it, and "Anzeigen" of both hit lists opens it;
// with and without an external store.
class MailHauptweg : public ::testing::TestWithParam<bool> {};

TEST_P(MailHauptweg, VomNeuenArchivBisZumMailViewer) {
    const bool extern_ = GetParam();
    testhilfe::Programmordner ordner;
    ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
    ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
    const QString wurzel = ordner.datei(QStringLiteral("Maildir"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MAIL_FIXTURE), wurzel});
    // False if the script could not be started or ran too long; the exit code checked next means
    // something only once the process has finished.
    ASSERT_TRUE(py.waitForFinished(testhilfe::kLangeWarten));
    ASSERT_EQ(py.exitCode(), 0);
    core::Mailspeicher_speichern(wurzel);
    mail::Fenster_anmelden();
    search::Fenster_anmelden();
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    mdi->zeigen();
    // The store had to be filled and saved before zeigen(), because the start sets this flag. The
    // mail steps below depend on it.
    ASSERT_TRUE(mainwindow::globOutlookVorhanden);
    core::globRechtErstellen = core::globRechtSuchen = true;
    core::globBenutzerDBs = QStringLiteral("POST\r\n");
    // The hits are to open as a window of their own first; docking is tried later through the
    // list's button.
    mainwindow::globTrefferAngedockt = false;
    core::globVorschau = 0;
    if (extern_) {
        // A store root entered by hand has to exist already, otherwise the dialog refuses to
        // create the archive.
        ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Ablage"))));
    }
    // The viewer number runs on through the whole process, so titles are checked relative to it:
    // with 3 before, the first viewer here is number 4.
    const int nummerVorher = static_cast<int>(mainwindow::globViewerNummer);

    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("MailDB"), [&](QDialog& d) {
            testhilfe::tippe(&d, QStringLiteral("Text1"), QStringLiteral("Post"));
            // The new archive gets a folder below this one. "Post" keeps its typed spelling for
            // the folder, while the database inside becomes POST.mdb.
            static_cast<mail::MailDB&>(d).setSelectedPath(ordner.pfad());
            if (extern_) {
                testhilfe::klicke(&d, QStringLiteral("Check1"));
                finde<QComboBox>(&d, QStringLiteral("Drive1"))->setEditText(ordner.datei(QStringLiteral("Ablage")));
            }
            testhilfe::klicke(&d, QStringLiteral("xpButton1"));
        });
        ui.meldung(QStringLiteral("Die Datenbank > POST < wurde erfolgreich angelegt und im System registriert."), 0,
                   QStringLiteral("Erfolgsmeldung"));
        finde<QToolButton>(mdi, QStringLiteral("xpButton17"))->click();
        EXPECT_FALSE(ui.offen());
    }
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) { archivWaehlen(d, QStringLiteral("POST")); });
        QString protokoll;
        ui.dialog(QStringLiteral("StartBrevio"), [&](QDialog& d) {
            EXPECT_EQ(d.parentWidget(), mdi);
            testhilfe::klicke(&d, QStringLiteral("xpButton2"));
            // Read after the run and before the second button, while the dialog and its text field
            // are certain to exist.
            protokoll = finde<QPlainTextEdit>(&d, QStringLiteral("Text1"))->toPlainText();
            testhilfe::klicke(&d, QStringLiteral("xpButton1"));
        });
        ui.meldung(QStringLiteral("Die Mails wurden erfolgreich archiviert."), 0, QStringLiteral("Fertig"));
        mdi->findChild<QAction*>(QStringLiteral("Brevio(2)"))->trigger();
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(core::globDBDatei, ordner.datei(QStringLiteral("Post/POST.mdb")));
        EXPECT_EQ(core::globDatenbanktyp, extern_ ? QStringLiteral("MailExtern") : QStringLiteral("Mail"));
        // The root was typed without a slash at the end and comes back with one; an archive
        // without an external store leaves the value empty.
        EXPECT_EQ(core::globAblageLaufwerk, extern_ ? ordner.datei(QStringLiteral("Ablage/")) : QString());
        EXPECT_TRUE(protokoll.startsWith(QStringLiteral("4 Mails insgesamt im Ordner Posteingang.")));
        EXPECT_TRUE(protokoll.endsWith(QStringLiteral("4 Mails erfolgreich archiviert.")));
    }
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) { archivWaehlen(d, QStringLiteral("POST")); });
        finde<QToolButton>(mdi, QStringLiteral("xpButton2"))->click();
        EXPECT_FALSE(ui.offen());
    }
    search::Suchen* s = search::Suchen_offen();
    ASSERT_NE(s, nullptr);
    // No search term is entered, so the list has to hold all four mails taken over above.
    testhilfe::klicke(s, QStringLiteral("xpButton4"));
    search::Trefferliste* liste = search::Trefferliste_offen();
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->grid()->Rows(), 4);

    // This does more than check: it leaves the grid on the mail that the next click opens.
    ASSERT_GT(zeileMitBetreff(liste->grid(), QStringLiteral("Rechnung für März")), 0);
    testhilfe::klicke(liste, QStringLiteral("xpButton2"));
    ASSERT_EQ(mailViewer().size(), 1);
    mail::MailViewer* t = mailViewer().last();
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Mail-Viewer - %1").arg(nummerVorher + 1));
    const QString empfangen = ortszeit(QDateTime(QDate(2004, 12, 24), QTime(12, 30), QTimeZone::utc()));
    // Gathered into one list so that a single failure shows all header fields together. The last
    // entry is a day and a half hour earlier than the time in the status line, so mixing up the
    // two would show.
    const QStringList kopf = {t->Text1->toPlainText(), t->Text2->toPlainText(), t->Text6->toPlainText(),
                              t->Text7->toPlainText(), t->Text3->toPlainText(), t->Text4->toPlainText(),
                              t->Label9->text()};
    EXPECT_EQ(kopf, (QStringList{QStringLiteral("Anna O'Brien"), "anna@example.org", "Bernd", "bernd@example.net",
                                 "carla@example.net", QStringLiteral("Rechnung für März"),
                                 ortszeit(QDateTime(QDate(2004, 12, 23), QTime(12, 0), QTimeZone::utc()))}));
    const QStringList status = {t->panel(1)->text(), t->panel(2)->text(), t->panel(3)->text(), t->panel(4)->text()};
    EXPECT_EQ(status, (QStringList{" Mail empfangen am", empfangen.left(10), "um", empfangen.right(8)}));
    EXPECT_FALSE(t->HTMLModus);
    EXPECT_EQ(t->Text5->toPlainText(), QStringLiteral("Grüße aus Köln\n"));
    EXPECT_FALSE(t->xpButton2->isVisible());

    // Docked: the panel's "Anzeigen" opens the mail of its own current row.
    testhilfe::klicke(liste, QStringLiteral("xpButton7"));
    search::Trefferpanel* panel = search::Trefferpanel_instanz();
    ASSERT_NE(panel, nullptr);
    ASSERT_GT(zeileMitBetreff(panel->grid(), QStringLiteral("Unterlagen")), 0);
    testhilfe::klicke(panel->picture6(), QStringLiteral("xpButton15"));
    // The second mail gets a viewer of its own instead of replacing the content of the first, and
    // the new one is last in the list.
    ASSERT_EQ(mailViewer().size(), 2);
    mail::MailViewer* h = mailViewer().last();
    EXPECT_EQ(h->Text4->toPlainText(), QStringLiteral("Unterlagen"));
    EXPECT_TRUE(h->HTMLModus);
    EXPECT_EQ(h->WebBrowser1->toPlainText().trimmed(), QStringLiteral("Anbei die Unterlagen."));
    EXPECT_TRUE(h->xpButton2->isVisible());
    testhilfe::klicke(h, QStringLiteral("xpButton2"));
    // Both kinds of archive have to offer the same six entries, in different controls. The path of
    // the zip follows from the mail's ID: 2 / 1000 + 1 gives folder 1, file 2.zip.
    if (extern_) {
        EXPECT_EQ(h->lstZip->count(), 6);
        EXPECT_TRUE(QFileInfo(ordner.datei(QStringLiteral("Ablage/POST/1/2.zip"))).isFile());
    } else {
        EXPECT_EQ(h->Grid1->Rows(), 6);
    }
    // The first viewer still shows its own mail.
    EXPECT_EQ(t->Text4->toPlainText(), QStringLiteral("Rechnung für März"));

    // subWindowList() returns a copy, so deleting windows does not disturb the loop. The viewer
    // pointers t and h are dangling from here on.
    for (QMdiSubWindow* w : mdi->mdiArea()->subWindowList()) delete w;
    core::globRechtErstellen = core::globRechtSuchen = false;
    search::Trefferliste_schliessen();
    mainwindow::frmMDI_entladen();
    core::Fenster_abmelden();
}

// The instance ending in /0 runs without an external store, the one ending in /1 with it.
INSTANTIATE_TEST_SUITE_P(MailArten, MailHauptweg, ::testing::Values(false, true));
