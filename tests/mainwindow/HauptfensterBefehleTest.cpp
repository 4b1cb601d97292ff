// The main window's archive commands: the order of their checks, tool bar
// and menu, the windows they open, the window menu.
#include "Hauptfensterfixture.h"

using namespace hauptfenstertest;

namespace {

// Calls the guard Archivbefehl_pruefen directly, without any button, so both its return value and
// the dialogs it shows can be checked. Rows that break several conditions at once show which check
// wins.
TEST_F(Hauptfensterbefehle, Pruefreihenfolge) {
    // These texts are only fragments of the messages. The script accepts a message that contains
    // the fragment, and the complete wording is compared in the next test.
    const QString kZugriff = QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank.");
    const QString kDatei = QStringLiteral("Die Datenbankdatei wurde nicht gefunden.");
    const QString kMailErf = QStringLiteral("Bei Mailarchiven können keine Daten erfasst werden.");
    const QString kVolltext = QStringLiteral("Volltextsuche ist bei Mail-Archiven nicht erforderlich.\r\n");
    const QString kSchutz = QStringLiteral("Es können keine Daten hinzugefügt werden.");
    // One call of the guard with its archive state and expected outcome. An empty meldung together
    // with erlaubt false means a silent refusal, which is what the cancelled rows expect.
    struct Fall {
        const char* was;
        Archivbefehl befehl;
        bool abbrechen;
        const char* name;
        const char* typ;
        bool schreibgeschuetzt;
        bool dateiDa;
        QString meldung;  // empty: none
        QString titel;
        bool erlaubt;
    };
    // POST is the archive name that passes the access check and ARCHIV the one that is refused.
    // "Ändern Abbruch" combines ARCHIV, a mail type, write protection and a missing file, and
    // still expects no message, because cancelling the chooser wins over all four.
    const Fall faelle[] = {
        {"Suchen ok", Archivbefehl::Suchen, false, "POST", "Normal", false, true, {}, {}, true},
        {"Suchen Teilname", Archivbefehl::Suchen, false, "ARCHIV", "Normal", false, true, kZugriff,
         QStringLiteral("Zugriff verweigert"), false},
        {"Suchen Datei fehlt", Archivbefehl::Suchen, false, "POST", "Normal", false, false, kDatei,
         QStringLiteral("Datei nicht gefunden!"), false},
        {"Suchen Abbruch vor Liste", Archivbefehl::Suchen, true, "ARCHIV", "Normal", false, true, {}, {}, false},
        // A cancelled chooser ends every command before any other check.
        {"Volltext Abbruch", Archivbefehl::Volltext, true, "ARCHIV", "Normal", false, true, {}, {}, false},
        {"Ändern Abbruch", Archivbefehl::Aendern, true, "ARCHIV", "Mail", true, false, {}, {}, false},
        {"Export Abbruch", Archivbefehl::Export, true, "ARCHIV", "Normal", false, false, {}, {}, false},
        {"Outlook Abbruch", Archivbefehl::Outlook, true, "ARCHIV", "Normal", false, true, {}, {}, false},
        {"Volltext Extern", Archivbefehl::Volltext, false, "POST", "Extern", false, true, {}, {}, true},
        {"Volltext Mail", Archivbefehl::Volltext, false, "POST", "MailExtern", false, true, kVolltext,
         QStringLiteral("Volltextsuche nicht möglich"), false},
        {"Erfassen Mail Abbruch", Archivbefehl::Erfassen, true, "POST", "Mail", false, true, {}, {}, false},
        {"Erfassen Mail", Archivbefehl::Erfassen, false, "POST", "Mail", false, true, kMailErf,
         QStringLiteral("Hinweis"), false},
        {"Erfassen Abbruch", Archivbefehl::Erfassen, true, "POST", "Normal", false, true, {}, {}, false},
        {"Erfassen schreibgeschützt", Archivbefehl::Erfassen, false, "POST", "Normal", true, true, kSchutz,
         QStringLiteral("Datenbank schreibgeschützt"), false},
        {"Erfassen ok", Archivbefehl::Erfassen, false, "POST", "Extern", false, true, {}, {}, true},
        {"Ändern Mail", Archivbefehl::Aendern, false, "POST", "Mail", false, true,
         QStringLiteral("Mailarchive können nicht mehr geändert werden. "), QStringLiteral("Abbruch"), false},
        {"Ändern schreibgeschützt", Archivbefehl::Aendern, false, "POST", "Normal", true, true,
         QStringLiteral("können Datensätze nicht geändert werden. "), QStringLiteral("Abbruch"), false},
        {"Export Datei fehlt", Archivbefehl::Export, false, "POST", "Normal", false, false, kDatei,
         QStringLiteral("Datei nicht gefunden!"), false},
        {"Outlook Normal", Archivbefehl::Outlook, false, "POST", "Normal", false, true,
         QStringLiteral("Mails können nur in Mailarchiven archiviert werden."), QStringLiteral("Fehler"), false},
        {"Outlook Mail", Archivbefehl::Outlook, false, "POST", "Mail", false, true, {}, {}, true},
    };
    for (const Fall& f : faelle) {
        // Names the row in a failure, since all rows share the same assertions.
        SCOPED_TRACE(f.was);
        // The archive current before the chooser opens.
        core::globDBName = QString::fromUtf8(f.name);
        core::globDatenbanktyp = QString::fromUtf8(f.typ);
        core::globSchreibgeschuetzt = f.schreibgeschuetzt;
        // A missing file is simulated by a path in the test folder at which no archive is
        // expected; the other rows use the fixture's archive file.
        core::globDBDatei = f.dateiDa ? archivdatei : ordner.datei(QStringLiteral("fehlt.mdb"));
        // A fresh script for each row keeps steps left over from one row out of the next.
        testhilfe::UiScript ui;
        // The handler runs while Archivbefehl_pruefen is still waiting in the chooser. It may
        // capture the row by reference because the call returns before the loop moves on.
        ui.dialog(QStringLiteral("DBAuswahl"), [&](QDialog& d) {
            if (f.abbrechen) {
                // The button is looked up in the chooser passed as d, not in the main window,
                // which has its own numbered xpButton controls.
                klicke(&d, QStringLiteral("xpButton1"));
            } else {
                // Stands for a confirmed row of the same archive.
                core::globAuswahlAbgebrochen = false;
                d.accept();
            }
        });
        // Scripted after the chooser because the refusal comes only once a selection has been
        // confirmed. The 0 stands where a question would be given its answer, such as vbYes.
        if (!f.meldung.isEmpty()) ui.meldung(f.meldung, 0, f.titel, vbExclamation);
        EXPECT_EQ(mdi->Archivbefehl_pruefen(f.befehl), f.erlaubt);
        // Fails if a scripted step was never used, for example when the guard refuses without
        // opening the chooser or leaves out the expected message.
        EXPECT_FALSE(ui.offen());
    }
}

// Each command as the user starts it, from its tool-bar button or menu item.
TEST_F(Hauptfensterbefehle, WerkzeugleisteUndMenue) {
    // From here on the texts are complete, including their line breaks and trailing blanks,
    // because the end of the loop compares them for equality.
    const QString kRecht = QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion.");
    const QString kZugriff = QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank.");
    const QString kDatei =
        QStringLiteral("Die Datenbankdatei wurde nicht gefunden. Bitte neu suchen und registrieren.");
    const QString kMailErf = QStringLiteral(
        "Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.\r\n"
        "Bei Mailarchiven können keine Daten erfasst werden.");
    const QString kVolltext = QStringLiteral(
        "Volltextsuche ist bei Mail-Archiven nicht erforderlich.\r\n"
        "Sie können bei Mails über den gesamten Text mit\r\n"
        "der normalen Suchfunktion suchen.");
    const QString kSchutz = QStringLiteral(
        "Die ausgewählte Datenbank ist schreibgeschützt.\r\n"
        "Sie befindet sich möglicherweise auf CD-ROM oder DVD.\r\n"
        "Es können keine Daten hinzugefügt werden.");
    const QString kAendernSchutz =
        QStringLiteral("Bei schreibgeschützten Archiven (CD/DVD) können Datensätze nicht geändert werden. ");
    const QString kMailSchutz =
        QStringLiteral("Bei schreibgeschützten Mailarchiven (CD/DVD) können keine Daten hinzugefügt werden. ");
    const QString kKeinMail = QStringLiteral(
        "Mails können nur in Mailarchiven archiviert werden.\r\n"
        "Bitte wählen Sie ein anderes Archiv aus.");
    const QString kUser = QStringLiteral("User-Status"), kVerweigert = QStringLiteral("Zugriff verweigert"),
                  kNichtGefunden = QStringLiteral("Datei nicht gefunden!"), kAbbruch = QStringLiteral("Abbruch");
    // One command started from its control. The single recht value is applied to three rights
    // together, and icon stays 0 in rows that expect no message.
    struct Fall {
        const char* steuerung;  // button or menu item
        bool recht;
        bool abbrechen;
        const char* name;
        const char* typ;
        bool schreibgeschuetzt;
        bool dateiDa;
        QString meldung;  // empty: none
        QString titel;
        int icon;
    };
    // The information icon belongs only to the missing user right; the refusals that depend on the
    // archive use the exclamation icon.
    const int kAus = vbExclamation, kInfo = vbInformation;
    // The export runs its guard once its window is there.
    core::Fenster_registrieren(QStringLiteral("frmExport"), [] { return true; });
    // Rows with several faults fix the order for each command. For xpButton3 a mail archive that
    // is protected and missing reports kMailErf, a normal one in the same state reports kDatei,
    // and only with the file present does kSchutz appear. Brevio(2) differs: a mail archive whose
    // file is missing passes without a message, so that command has no file check, and the wrong
    // type is reported before write protection.
    const Fall faelle[] = {
        {"xpButton2", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"xpButton2", true, false, "POST", "Normal", true, true, {}, {}, 0},
        {"xpButton2", true, false, "ARCHIV", "Normal", false, false, kZugriff, kVerweigert, kAus},
        {"xpButton2", true, false, "POST", "Mail", false, false, kDatei, kNichtGefunden, kAus},
        {"xpButton21", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"xpButton21", true, false, "POST", "Mail", false, false, kDatei, kNichtGefunden, kAus},
        {"xpButton21", true, false, "POST", "Mail", true, true, kVolltext,
         QStringLiteral("Volltextsuche nicht möglich"), kAus},
        {"xpButton21", true, true, "POST", "Mail", false, true, {}, {}, 0},
        {"xpButton3", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"xpButton3", true, false, "ARCHIV", "Mail", true, false, kZugriff, kVerweigert, kAus},
        {"xpButton3", true, false, "POST", "Mail", true, false, kMailErf, QStringLiteral("Hinweis"), kAus},
        {"xpButton3", true, false, "POST", "Normal", true, false, kDatei, kNichtGefunden, kAus},
        {"xpButton3", true, false, "POST", "Normal", true, true, kSchutz, QStringLiteral("Datenbank schreibgeschützt"),
         kAus},
        {"mnuFile(3)", true, false, "POST", "Normal", false, true, {}, {}, 0},
        {"statistik(2)", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"statistik(2)", true, true, "POST", "Mail", true, true, {}, {}, 0},
        {"statistik(2)", true, false, "POST", "Normal", true, false, kDatei, kNichtGefunden, kAus},
        {"statistik(2)", true, false, "POST", "Mail", true, true, kAendernSchutz, kAbbruch, kAus},
        {"admin(8)", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"admin(8)", true, false, "POST", "Mail", true, true, {}, {}, 0},
        {"admin(8)", true, true, "ARCHIV", "Normal", false, true, {}, {}, 0},  // cancel comes first
        {"Brevio(2)", true, true, "POST", "Normal", false, true, {}, {}, 0},
        {"Brevio(2)", true, false, "ARCHIV", "Mail", false, true, kZugriff, kVerweigert, kAus},
        {"Brevio(2)", true, false, "POST", "Normal", true, false, kKeinMail, QStringLiteral("Fehler"), kAus},
        {"Brevio(2)", true, false, "POST", "MailExtern", true, false, kMailSchutz, kAbbruch, kAus},
        {"Brevio(2)", true, false, "POST", "Mail", false, false, {}, {}, 0},
    };
    for (const Fall& f : faelle) {
        // The rows have no label of their own, so the trace spells out the inputs; several rows
        // share the same control.
        SCOPED_TRACE(testing::Message() << f.steuerung << " recht=" << f.recht << " abbrechen=" << f.abbrechen << " "
                                        << f.name << " " << f.typ << " ro=" << f.schreibgeschuetzt
                                        << " datei=" << f.dateiDa);
        // Rows with recht false otherwise describe a usable archive, POST, Normal and present, so
        // the missing right is the only possible reason for the refusal.
        core::globRechtSuchen = core::globRechtErfassen = core::globRechtAdministrator = f.recht;
        core::globDBName = QString::fromUtf8(f.name);
        core::globDatenbanktyp = QString::fromUtf8(f.typ);
        core::globSchreibgeschuetzt = f.schreibgeschuetzt;
        core::globDBDatei = f.dateiDa ? archivdatei : ordner.datei(QStringLiteral("fehlt.mdb"));
        testhilfe::UiScript ui;
        // Without the right the chooser never opens (an unexpected dialog fails).
        if (f.recht) {
            // Registered only when the right is there, in keeping with the order right, chooser,
            // archive checks.
            ui.dialog(QStringLiteral("DBAuswahl"), [&](QDialog& d) {
                if (f.abbrechen) {
                    klicke(&d, QStringLiteral("xpButton1"));
                } else {
                    core::globAuswahlAbgebrochen = false;
                    d.accept();
                }
            });
        }
        // For a row without the right this is the only scripted step; otherwise it follows the
        // chooser.
        if (!f.meldung.isEmpty()) ui.meldung(f.meldung, 0, f.titel, f.icon);
        const QString name = QString::fromUtf8(f.steuerung);
        // Tool-bar buttons are clicked as widgets, while menu items are QAction objects and have
        // to be triggered. The name prefix decides which way is taken.
        if (name.startsWith(QLatin1String("xpButton")))
            klicke(mdi, name);
        else
            finde<QAction>(mdi, name)->trigger();
        EXPECT_FALSE(ui.offen());
        // The refusal is the whole text, not only a part of it.
        QStringList texte;
        // Collects every message shown during the command, so the comparison below also catches a
        // second message or one in a row that expects none.
        for (const auto& m : ui.meldungen()) texte << m.text;
        EXPECT_EQ(texte, f.meldung.isEmpty() ? QStringList() : QStringList{f.meldung});
    }
}

// No chooser is scripted anywhere in this test, so each refusal has to come before the archive
// selection.
TEST_F(Hauptfensterbefehle, OhneRechtOderOutlookKeineAuswahl) {
    const QString kRecht = QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion.");
    core::globRechtSuchen = false;
    core::globRechtErstellen = false;
    // Stays false for the whole test. In the first part xpButton17 still reports the missing
    // right, which shows that the right is checked before the mail store.
    mainwindow::globOutlookVorhanden = false;
    testhilfe::UiScript ui;
    // One identical message for each of the three clicks below; a click that stays silent would
    // leave a step open.
    ui.meldung(kRecht, 0, QStringLiteral("User-Status"), vbInformation)
        .meldung(kRecht, 0, QStringLiteral("User-Status"), vbInformation)
        .meldung(kRecht, 0, QStringLiteral("User-Status"), vbInformation);
    klicke(mdi, QStringLiteral("xpButton2"));
    klicke(mdi, QStringLiteral("xpButton21"));
    klicke(mdi, QStringLiteral("xpButton17"));
    EXPECT_FALSE(ui.offen());

    // With the right granted, xpButton17 gets as far as the mail store check, and its message
    // changes from kRecht to kOutlook.
    core::globRechtErstellen = true;
    const QString kOutlook =
        QStringLiteral("Der Mailspeicher wurde nicht gefunden. Mailarchivierung ist nicht möglich!");
    // Two messages, one for the button and one for the direct call of the guard: both paths make
    // the same check.
    ui.meldung(kOutlook, 0, QStringLiteral("Abbruch"), vbExclamation)
        .meldung(kOutlook, 0, QStringLiteral("Abbruch"), vbExclamation);
    klicke(mdi, QStringLiteral("xpButton17"));
    EXPECT_FALSE(mdi->Archivbefehl_pruefen(Archivbefehl::Outlook));
    EXPECT_FALSE(ui.offen());
}

// After its guard each command opens the window its subsystem registered.
TEST_F(Hauptfensterbefehle, OeffnetRegistrierteFenster) {
    QStringList geoeffnet;
    // Each name gets a handler that only records it. "Dateien_schliessen" is recorded too although
    // no row expects it, so an unwanted call shows up as an extra entry.
    for (const char* n : {"Suchen", "frmVolltext", "frmTwainScan", "frmWiedervorlage", "MailDB", "StartBrevio",
                          "frmExport", "Dateien_schliessen"})
        core::Fenster_registrieren(QString::fromLatin1(n), [&geoeffnet, n] {
            // The name n is captured by value because the loop variable is gone when the handler
            // runs; it points to a string literal, which stays valid. The list is captured by
            // reference so that all handlers write to the same one.
            geoeffnet << QString::fromLatin1(n);
            return true;
        });
    core::globRechtErstellen = true;
    core::globDBName = QStringLiteral("POST");
    core::globDBDatei = archivdatei;
    core::globSchreibgeschuetzt = false;
    struct Fall {
        const char* steuerung;
        const char* typ;
        QStringList erwartet;
    };
    // Button and menu item of the same command must lead to the same window, as with xpButton2 and
    // statistik(2). Brevio(2) needs the type Mail, since its guard refuses a normal archive.
    const Fall faelle[] = {
        {"xpButton2", "Normal", {QStringLiteral("Suchen")}},
        {"statistik(2)", "Normal", {QStringLiteral("Suchen")}},
        {"xpButton21", "Extern", {QStringLiteral("frmVolltext")}},
        {"admin(8)", "Normal", {QStringLiteral("frmExport")}},
        {"Brevio(2)", "Mail", {QStringLiteral("StartBrevio")}},
        {"xpButton17", "Normal", {QStringLiteral("MailDB")}},
        {"xpButton6", "Normal", {QStringLiteral("frmTwainScan")}},
        {"mnuEdit(0)", "Normal", {QStringLiteral("frmTwainScan")}},
        {"xpButton26", "Normal", {QStringLiteral("frmWiedervorlage")}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.steuerung);
        // The handlers append to one shared list, so it has to be emptied before each row.
        geoeffnet.clear();
        core::globDatenbanktyp = QString::fromUtf8(f.typ);
        testhilfe::UiScript ui;
        const QString name = QString::fromUtf8(f.steuerung);
        // The commands without an archive open no chooser.
        if (!QStringList{QStringLiteral("xpButton17"), QStringLiteral("xpButton6"), QStringLiteral("mnuEdit(0)"),
                         QStringLiteral("xpButton26")}
                 .contains(name))
            bestaetigen(ui);
        if (name.startsWith(QLatin1String("xpButton")))
            klicke(mdi, name);
        else
            finde<QAction>(mdi, name)->trigger();
        // Comparing the whole list demands exactly one opening of the right window and nothing
        // else.
        EXPECT_EQ(geoeffnet, f.erwartet);
    }
    // Not registered: the command ends quietly after its guard.
    core::Fenster_abmelden();
    testhilfe::UiScript ui;
    bestaetigen(ui);
    klicke(mdi, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());
}

// "Erfassen" with an empty inbox asks whether to end; Yes closes the form.
TEST_F(Hauptfensterbefehle, ErfassenMitLeeremPostkorb) {
    // The two sentences are separated by a lone \r, unlike the \r\n in the refusals above; the
    // expected text has to match that.
    const QString kFrage = QStringLiteral(
        "Es befindet sich kein weiteres Dokument im Postkorb.\rSoll die Erfassung "
        "beendet werden?");
    bool dateienGeschlossen = false;
    core::Fenster_registrieren(QStringLiteral("Dateien_schliessen"), [&] {
        dateienGeschlossen = true;
        return true;
    });
    // Stands in for the real form. The object name is what formOffen searches for, and the window
    // kind is registered before the widget joins the MDI area. The widget needs no delete here, as
    // its subwindow takes ownership.
    core::Fenster_registrieren(QStringLiteral("Bildanzeige"), [this] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("Bildanzeige"));
        core::Fensterart_anmelden(*w, core::Fensterart::Erfassung);
        mdi->mdiArea()->addSubWindow(w)->show();
        return true;
    });
    // An archive that passes every check of the guard, so that the inbox question is the only
    // message that can follow the chooser.
    core::globDBName = QStringLiteral("POST");
    core::globDBDatei = archivdatei;
    core::globDatenbanktyp = QStringLiteral("Normal");
    core::globSchreibgeschuetzt = false;
    // Searches the current subwindows by object name instead of keeping a pointer, which would
    // dangle once the form is closed. A subwindow may have no widget, hence the null check.
    auto formOffen = [this] {
        for (QMdiSubWindow* w : mdi->mdiArea()->subWindowList())
            if (w->widget() && w->widget()->objectName() == QLatin1String("Bildanzeige")) return true;
        return false;
    };
    // No comes first and leaves the form open. The Yes round therefore starts with a form already
    // there and passes only if no Bildanzeige window remains at the end.
    for (const bool ja : {false, true}) {
        SCOPED_TRACE(ja);
        dateienGeschlossen = false;
        // Set again in each round, because this flag decides whether the question is asked.
        mainwindow::globDokumentGeladen = false;
        testhilfe::UiScript ui;
        bestaetigen(ui).meldung(kFrage, ja ? vbYes : vbNo, QStringLiteral("Erfassung beenden?"), vbExclamation);
        klicke(mdi, QStringLiteral("xpButton3"));
        // Lets pending window events run before the list of subwindows is read.
        QCoreApplication::processEvents();
        EXPECT_FALSE(ui.offen());
        // Yes must close the form and call "Dateien_schliessen"; No must do neither.
        EXPECT_EQ(formOffen(), !ja);
        EXPECT_EQ(dateienGeschlossen, ja);
    }
    // A document on show: no question.
    mainwindow::globDokumentGeladen = true;
    // Only the chooser is scripted, so a question would count as unexpected.
    testhilfe::UiScript ui;
    bestaetigen(ui);
    klicke(mdi, QStringLiteral("xpButton3"));
    EXPECT_FALSE(ui.offen());
    // The flag is global and outlives the test, so it is put back for those that follow.
    mainwindow::globDokumentGeladen = false;
}

// The "Fenster" menu lists the open child windows; choosing one activates
// it. (Every menu item is walked with the program's windows in tests/app.)
TEST_F(Hauptfensterbefehle, FenstermenueListetDieKinder) {
    QMdiArea* bereich = mdi->mdiArea();
    // Opens two child windows titled "Kind 0" and "Kind 1" and returns them in that order, which
    // is also the order expected in the menu.
    auto zweiFenster = [&] {
        QList<QMdiSubWindow*> l;
        for (int i = 0; i < 2; ++i) {
            auto* w = new QWidget;
            QMdiSubWindow* sub = bereich->addSubWindow(w);
            sub->setWindowTitle(QStringLiteral("Kind %1").arg(i));
            sub->show();
            l << sub;
        }
        QCoreApplication::processEvents();
        return l;
    };
    const auto l = zweiFenster();
    // Makes the first window active, so that the last check can succeed only if the menu item
    // really switched to the second.
    bereich->setActiveSubWindow(l[0]);
    QMenu* fenster = finde<QMenu>(mdi, QStringLiteral("mnuFensterliste"));
    // The signal is emitted by hand so the window list is built without popping up the menu.
    emit fenster->aboutToShow();
    QStringList liste;
    // The menu may hold fixed items as well. Only actions with the property "fensterliste" count;
    // on others the property is unset and reads as false.
    for (QAction* a : fenster->actions())
        if (a->property("fensterliste").toBool() && !a->isSeparator()) liste << a->text();
    // Numbering starts at 1 while the titles start at 0, so "Kind 0" becomes "&1 Kind 0"; the &
    // makes the digit the access key.
    EXPECT_EQ(liste, QStringList({QStringLiteral("&1 Kind 0"), QStringLiteral("&2 Kind 1")}));
    for (QAction* a : fenster->actions())
        if (a->text() == QLatin1String("&2 Kind 1")) a->trigger();
    // Compares the window itself, not its title, with the second one created.
    EXPECT_EQ(bereich->activeSubWindow(), l[1]);
}

}  // namespace
