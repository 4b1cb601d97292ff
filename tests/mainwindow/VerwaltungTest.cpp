// The Administration menu from the main window, and the road of a new
// account: created in the user administration, logged in through the login
// window, and held to its rights and archives by the main window's guards.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "core/Verwaltung.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// The two refusals come at different stages: kRecht appears before any chooser opens, because a
// right is missing, while kZugriff appears after an archive was picked that is not in the user's
// list.
const QString kRecht = QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion.");
const QString kZugriff = QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank.");
// Expected when an administrator, or for the statistics any user, picks an item whose window
// nobody has registered.
const QString kFehlt = QStringLiteral("Diese Funktion steht in dieser Version noch nicht zur Verfügung.");

// The session lives in globals of the core, so SetUp sets the ones these tests depend on and
// TearDown undoes what would leak into the next test. A failed ASSERT in SetUp skips the test
// body, but TearDown still runs.
class Verwaltungsmenue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
        // Read after the folder has been set up. The tests take the default user's name and start
        // password from here instead of spelling them out.
        inst = core::ladeInstallation();
        // Two archives whose files are there; the chooser checks them.
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        // The row holds folder and name separately, and the file is the name plus ".mdb". One byte
        // of content is enough, because the windows that would open the archive are replaced by
        // recorders in these tests.
        for (const char* n : {"POST", "ABLAGE"}) {
            db.execute(
                QStringLiteral("INSERT INTO Datenbanken (Suchpfad, Datenbankname, Datenbanktyp) VALUES (?, ?, ?)"),
                {ordner.pfad(), QString::fromLatin1(n), QStringLiteral("Normal")});
            testhilfe::schreibe(ordner.datei(QString::fromLatin1(n) + QStringLiteral(".mdb")), "x");
        }
        db.close();
        // Logged in as the default administrator.
        const auto admin = core::VerwaltungDB::oeffnen()->benutzer(inst.standardbenutzer.toUpper());
        // Stops before admin->dbs is read from an empty optional.
        ASSERT_TRUE(admin.has_value());
        // The account is looked up in upper case, but the session keeps the spelling of the
        // installation; later checks compare with that spelling.
        core::globBenutzerID = inst.standardbenutzer;
        core::globBenutzerDBs = admin->dbs;
        // The rights are set directly, without a login. Tests that need fewer take single ones
        // away, and a real login overwrites them.
        core::globRechtAdministrator = core::globRechtErstellen = core::globRechtSuchen = true;
        core::globRechtErfassen = core::globRechtDrucken = core::globRechtMail = true;
        core::globProgrammende.globUebergabeNr = 0;
        core::globPostkorb.clear();
        mainwindow::Hauptfenster_anmelden();
        mdi = mainwindow::frmMDI_instanz();
        mdi->zeigen();
    }
    void TearDown() override {
        core::Fenster_abmelden();
        // With 9 the main window unloads without a question, which no script would be there to
        // answer. The 0 afterwards restores normal closing for the next test.
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
        // Cleared after the unload, so that the core does not carry this window into the next
        // test.
        core::setzeHauptfenster(nullptr);
        // Benutzerweg sets this to true and has no TearDown of its own, so it is reset here.
        mainwindow::globDokumentGeladen = false;
    }

    // Starts a control of the main window by its name: names with the prefix "xpButton" are tool
    // buttons, other names are menu actions. Dialogs and messages come up during this call, so the
    // UiScript that answers them has to be filled before it.
    void ausloesen(const QString& name) {
        if (name.startsWith(QLatin1String("xpButton")))
            finde<QToolButton>(mdi, name)->click();
        else
            finde<QAction>(mdi, name)->trigger();
    }
    // Opens and records a window of a later part of the program.
    void fenster(const char* name) {
        // The callback keeps the bare pointer and `this`. Names must therefore be string literals,
        // and the registrations have to go before the fixture does, which TearDown sees to.
        core::Fenster_registrieren(QString::fromLatin1(name), [this, name] {
            geoeffnet << QString::fromLatin1(name);
            return true;
        });
    }

    testhilfe::Programmordner ordner;
    core::Installation inst;
    mainwindow::frmMDI* mdi = nullptr;
    // Names of the recorded windows in the order they were opened; cleared by the tests between
    // two commands.
    QStringList geoeffnet;
};

// Each item as an administrator and as a user without that right: its
// window, the chooser prepared for it, or a message, never nothing.
TEST_F(Verwaltungsmenue, JederEintragOeffnetOderMeldet) {
    using Handler = std::function<void(testhilfe::UiScript&)>;
    // The helpers return a function instead of filling a script, because the table below is built
    // once while each case gets a fresh UiScript.
    auto dialog = [](const char* name, std::function<void(QDialog&)> tun) {
        return [name, tun](testhilfe::UiScript& ui) { ui.dialog(QString::fromLatin1(name), tun); };
    };
    // The 0 is the answer given to the message; it stands where nothing has to be chosen, in
    // contrast to vbYes or vbNo.
    auto meldung = [](QString text, QString titel, int icon) {
        return [text, titel, icon](testhilfe::UiScript& ui) { ui.meldung(text, 0, titel, icon); };
    };
    const Handler verweigert = meldung(kRecht, QStringLiteral("User-Status"), vbInformation);
    const Handler fehlt = meldung(kFehlt, QStringLiteral("Hinweis"), vbInformation);
    // Checks how the chooser was prepared, then leaves it with xpButton1. `ok` stands for
    // xpButton2, `registrieren` for xpButton3 and xpButton5 together: admin(6) shows just the
    // latter pair, admin(7) just xpButton2, admin(8) all three. isHidden asks for the button's own
    // state, whether or not its parent is on screen yet.
    auto auswahl = [](const char* titel, bool ok, bool registrieren) {
        return [=](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8(titel));
            EXPECT_EQ(!finde<QPushButton>(&d, QStringLiteral("xpButton2"))->isHidden(), ok);
            EXPECT_EQ(!finde<QPushButton>(&d, QStringLiteral("xpButton3"))->isHidden(), registrieren);
            EXPECT_EQ(!finde<QPushButton>(&d, QStringLiteral("xpButton5"))->isHidden(), registrieren);
            klicke(&d, QStringLiteral("xpButton1"));
        };
    };
    // An empty `erwartet` means that neither dialog nor message may appear; an omitted `oeffnet`
    // means that no recorder may be called.
    struct Fall {
        const char* eintrag;
        bool admin;
        bool spaeterDa;  // the later windows are registered
        Handler erwartet;
        QStringList oeffnet;
    };
    // Two cases look alike but differ: admin(7) calls Brennen even though the chooser was
    // cancelled, so that window has to deal with the cancelled choice itself, while admin(8) opens
    // nothing after the same cancel. admin(1) appears with and without the right, since logging in
    // must be possible for anyone.
    const Fall faelle[] = {
        {"admin(0)", true, false,
         dialog("User",
                [](QDialog& d) {
                    EXPECT_EQ(d.windowTitle(), QStringLiteral("Benutzerverwaltung"));
                    klicke(&d, QStringLiteral("xpButton2"));
                })},
        {"admin(1)", true, false, dialog("frmLogin", [](QDialog& d) { klicke(&d, QStringLiteral("xpButton1")); })},
        {"admin(1)", false, false, dialog("frmLogin", [](QDialog& d) { klicke(&d, QStringLiteral("xpButton1")); })},
        {"admin(3)", true, false, fehlt},
        {"admin(3)", true, true, {}, {QStringLiteral("Wartung")}},
        {"admin(5)", true, false, fehlt},
        {"admin(5)", true, true, {}, {QStringLiteral("frmDBChange")}},
        {"admin(6)", true, false,
         dialog("DBAuswahl", auswahl("Zu registrierende Datenbank auswählen...", false, true))},
        {"admin(7)", true, false, fehlt},
        {"admin(7)",
         true,
         true,
         dialog("DBAuswahl", auswahl("Zu brennende Datenbank auswählen...", true, false)),
         {QStringLiteral("Brennen")}},
        {"admin(8)", true, false, fehlt},
        {"admin(8)", true, true, dialog("DBAuswahl", auswahl("Registrierte Datenbank auswählen...", true, true))},
        {"admin(9)", true, false, fehlt},
        {"admin(9)", true, true, {}, {QStringLiteral("frmDBChange2")}},
        {"admin(10)", true, false, dialog("frmFormVerw", [](QDialog& d) { d.reject(); })},
        {"statistik(1)", false, false, fehlt},
        {"statistik(1)", false, true, {}, {QStringLiteral("StatistikForm")}},
        {"Zusatz(1)", true, false,
         dialog("Zusatzmodule",
                [](QDialog& d) {
                    EXPECT_EQ(d.windowTitle(), QStringLiteral("Zusatzprogramme einbinden"));
                    klicke(&d, QStringLiteral("xpButton2"));
                })},
        {"Zusatz(1)", false, true, verweigert},
    };
    // admin(1) is left out because it needs no right. The eight items run with and without
    // registered windows, 16 runs in all, to show that the right is checked before the window is
    // looked for: the answer is kRecht both times and not kFehlt.
    QStringList ohneRecht;
    for (int i : {0, 3, 5, 6, 7, 8, 9, 10}) ohneRecht << QStringLiteral("admin(%1)").arg(i);
    for (bool da : {false, true}) {
        for (const QString& e : ohneRecht) {
            SCOPED_TRACE(testing::Message() << e.toStdString() << " ohne Recht, da=" << da);
            // Drops the registrations of the previous run, so that da=false really means no
            // window.
            core::Fenster_abmelden();
            if (da)
                for (const char* n : {"Wartung", "frmDBChange", "frmDBChange2", "frmExport", "Brennen"}) fenster(n);
            core::globRechtAdministrator = false;
            testhilfe::UiScript ui;
            verweigert(ui);
            ausloesen(e);
            EXPECT_FALSE(ui.offen());
            EXPECT_TRUE(geoeffnet.isEmpty());
        }
    }
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.eintrag << " admin=" << f.admin << " da=" << f.spaeterDa);
        core::Fenster_abmelden();
        geoeffnet.clear();
        if (f.spaeterDa)
            for (const char* n :
                 {"Wartung", "frmDBChange", "frmDBChange2", "frmExport", "Brennen", "StatistikForm", "Zusatzmodule"})
                fenster(n);
        // Only this right changes; the others keep their values from SetUp.
        core::globRechtAdministrator = f.admin;
        testhilfe::UiScript ui;
        // Calling an empty std::function would throw, and the cases that go straight to a window
        // have none.
        if (f.erwartet) f.erwartet(ui);
        ausloesen(QString::fromLatin1(f.eintrag));
        // A scripted step that was not reached would still be open here, so this also catches an
        // item that silently does nothing.
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(geoeffnet, f.oeffnet);
    }
}

// One error handler for the whole menu.
TEST_F(Verwaltungsmenue, FehlerEinesEintrags) {
    // Both throw from inside the opening of a window: admin(3) directly, admin(7) after its
    // chooser. The text shown is the error number, two spaces and the description, and after the
    // first error the menu must still work for the second.
    core::Fenster_registrieren(QStringLiteral("Wartung"),
                               []() -> bool { throw platform::Error(3024, QStringLiteral("Datei nicht gefunden.")); });
    core::Fenster_registrieren(QStringLiteral("Brennen"), []() -> bool {
        throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    });
    // One script serves both items, so its steps stand in the order in which the two calls reach
    // them.
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: \r\n3024  Datei nicht gefunden."), 0,
               QStringLiteral("Fehler"), vbExclamation);
    ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) { klicke(&d, QStringLiteral("xpButton1")); });
    ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: \r\n75  Fehler beim Zugriff auf Pfad/Datei"), 0,
               QStringLiteral("Fehler"), vbExclamation);
    ausloesen(QStringLiteral("admin(3)"));
    ausloesen(QStringLiteral("admin(7)"));
    EXPECT_FALSE(ui.offen());
}

// The road of one account: it is created with two rights and one archive,
// logs in through the login window, and the guards hold it to exactly that;
// then it is changed, the administrator changes his own rights, and the
// account is deleted.
class Benutzerweg : public Verwaltungsmenue {
protected:
    // The base comes first, as it creates the window and the archives. Suchen and Bildanzeige are
    // then replaced by recorders; DBname is not, so pruefen has to script its dialog.
    void SetUp() override {
        Verwaltungsmenue::SetUp();
        fenster("Suchen");
        fenster("Bildanzeige");
        // The capture stand-in shows a document: no "end capture" question.
        mainwindow::globDokumentGeladen = true;
    }
    // The chooser as the user works it: the archive's row, then OK.
    static std::function<void(QDialog&)> waehle(const QString& name) {
        // The name is captured by value, because the function runs long after waehle has returned.
        // Grid rows count from 1 and column 2 holds the archive name.
        return [name](QDialog& d) {
            auto* g = finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
            for (long r = 1; r <= g->Rows(); ++r)
                if (g->text(r, 2) == name) g->setRow(r);
            // Without this check a missing archive would leave another row selected, and OK would
            // silently take that one.
            ASSERT_EQ(g->text(g->Row(), 2), name);
            klicke(&d, QStringLiteral("xpButton2"));
        };
    }
    // Logs in over the current session; no logout is needed before it. The user name stays as
    // typed: "leser" and "LESER" reach the same account, and both the session and the panel show
    // the spelling used.
    void anmelden(const QString& id, const QString& kennwort) {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("frmLogin"), [&](QDialog& d) {
            tippe(&d, QStringLiteral("Text1"), id);
            tippe(&d, QStringLiteral("Text2"), kennwort);
            klicke(&d, QStringLiteral("xpButton2"));
        });
        ausloesen(QStringLiteral("admin(1)"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(core::globBenutzerID, id);
        EXPECT_EQ(mdi->panel(4)->text(), id);
    }
    // The user administration, driven by `tun` and closed with OK.
    void verwalten(std::function<void(QDialog&)> tun, std::function<void(testhilfe::UiScript&)> darin = {}) {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("User"), [tun](QDialog& d) {
            tun(d);
            klicke(&d, QStringLiteral("xpButton2"));
        });
        // Messages that come up while the dialog is open, such as the question before deleting,
        // are queued after the dialog itself.
        if (darin) darin(ui);
        ausloesen(QStringLiteral("admin(0)"));
        EXPECT_FALSE(ui.offen());
    }
    // Selects an account with a real mouse click, so that the form fills its fields as it does for
    // a user.
    static void zeile(QDialog& d, const QString& id) {
        auto* g = finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
        for (long r = 1; r <= g->Rows(); ++r) {
            if (g->text(r, 2) != id) continue;
            QTableView* v = g->view();
            // The grid counts rows and columns from 1, its model from 0: the account in grid row
            // 3, column 2 is model index (2, 1).
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(r - 1, 1)).center());
        }
        // Proves that the click loaded this account. Otherwise the following changes would go to
        // whichever account the form shows.
        ASSERT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text2"))->text(), id);
    }
    static void archiv(QDialog& d, const QString& name) {
        auto* c = finde<QComboBox>(&d, QStringLiteral("Combo1"));
        c->setCurrentIndex(c->findText(name));
        // QComboBox emits activated for user input, not for setCurrentIndex, so the signal is sent
        // by hand.
        emit c->activated(c->currentIndex());
    }
    // A click toggles, so the same call grants a right or takes it away, depending on the account
    // loaded: 6 gives "Erfassen" when the account is created and removes it in the later change.
    static void recht(QDialog& d, int i) { finde<QCheckBox>(&d, QStringLiteral("sevCheck%1").arg(i))->click(); }

    // A `meldung` of "DBname" is no message text but a marker: it makes pruefen expect that dialog
    // and reject it.
    struct Befehl {
        const char* steuerung;
        QString archiv;   // chosen in the chooser; empty: no chooser
        QString meldung;  // empty: the window opens
        QString oeffnet;
    };
    // Each command as the logged-in user starts it.
    void pruefen(std::initializer_list<Befehl> befehle) {
        for (const Befehl& b : befehle) {
            SCOPED_TRACE(testing::Message()
                         << core::globBenutzerID.toStdString() << " " << b.steuerung << " " << b.archiv.toStdString());
            geoeffnet.clear();
            testhilfe::UiScript ui;
            // The chooser is scripted before the message, since access to an archive is judged
            // after it has been picked.
            if (!b.archiv.isEmpty()) ui.dialog(QStringLiteral("DBAuswahl"), waehle(b.archiv));
            if (b.meldung == QLatin1String("DBname"))
                ui.dialog(QStringLiteral("DBname"), [](QDialog& d) { d.reject(); });
            else if (!b.meldung.isEmpty())
                ui.meldung(b.meldung, 0);
            ausloesen(QString::fromLatin1(b.steuerung));
            EXPECT_FALSE(ui.offen());
            EXPECT_EQ(geoeffnet, b.oeffnet.isEmpty() ? QStringList() : QStringList{b.oeffnet});
        }
    }
};

TEST_F(Benutzerweg, AnlegenAnmeldenAendernLoeschen) {
    const QString admin = inst.standardbenutzer;
    verwalten([](QDialog& d) {
        // xpButton4 begins a new account and xpButton3 saves it; verwalten then closes the window.
        // The user name is typed in small letters and found as LESER further down.
        klicke(&d, QStringLiteral("xpButton4"));
        tippe(&d, QStringLiteral("Text1"), QStringLiteral("Lea Leser"));
        tippe(&d, QStringLiteral("Text2"), QStringLiteral("leser"));
        tippe(&d, QStringLiteral("Text3"), QStringLiteral("Lesen!"));
        recht(d, 3);  // Suchen
        recht(d, 6);  // Erfassen
        archiv(d, QStringLiteral("POST"));
        klicke(&d, QStringLiteral("xpButton3"));
    });

    anmelden(QStringLiteral("leser"), QStringLiteral("Lesen!"));
    // SetUp had set both to true, so this shows that the login replaces the rights of the session
    // instead of adding to them.
    EXPECT_FALSE(core::globRechtDrucken || core::globRechtMail);
    // "Suchen" admits xpButton2 and "Erfassen" admits xpButton3, both for POST alone. The last
    // three lines name no archive because the refusal comes before a chooser.
    pruefen({
        {"xpButton2", QStringLiteral("POST"), {}, QStringLiteral("Suchen")},
        {"xpButton2", QStringLiteral("ABLAGE"), kZugriff, {}},
        {"xpButton3", QStringLiteral("POST"), {}, QStringLiteral("Bildanzeige")},
        {"xpButton3", QStringLiteral("ABLAGE"), kZugriff, {}},
        {"xpButton1", {}, kRecht, {}},
        {"admin(0)", {}, kRecht, {}},
        {"statistik(2)", {}, kRecht, {}},
    });

    // The administrator changes the account: another archive, "Erstellen"
    // instead of "Erfassen".
    anmelden(admin, inst.startkennwort);
    verwalten([](QDialog& d) {
        zeile(d, QStringLiteral("LESER"));
        recht(d, 6);
        recht(d, 2);
        archiv(d, QStringLiteral("ABLAGE"));
        klicke(&d, QStringLiteral("xpButton3"));
    });
    anmelden(QStringLiteral("LESER"), QStringLiteral("Lesen!"));
    // xpButton3 is now refused without a chooser, because "Erfassen" is gone; xpButton1 gets as
    // far as its dialog, because "Erstellen" was added.
    pruefen({
        {"xpButton2", QStringLiteral("ABLAGE"), {}, QStringLiteral("Suchen")},
        {"xpButton3", {}, kRecht, {}},
        {"xpButton1", {}, QStringLiteral("DBname"), {}},
    });

    // His own change is in force at once, without a new login.
    anmelden(admin, inst.startkennwort);
    // The administrator right does not replace the archive list: he may search, but POST is not
    // yet in his list.
    pruefen({{"xpButton2", QStringLiteral("POST"), kZugriff, {}}});
    verwalten([&](QDialog& d) {
        zeile(d, admin.toUpper());
        recht(d, 3);  // no more "Suchen"
        archiv(d, QStringLiteral("POST"));
        klicke(&d, QStringLiteral("xpButton3"));
    });
    EXPECT_EQ(core::globBenutzerID, admin);
    // Without "Suchen" the chooser no longer opens for xpButton2, while the untouched "Erfassen"
    // together with the newly added POST lets xpButton3 through.
    pruefen({{"xpButton2", {}, kRecht, {}}, {"xpButton3", QStringLiteral("POST"), {}, QStringLiteral("Bildanzeige")}});

    // Deleted, the account no longer logs in.
    verwalten(
        [](QDialog& d) {
            zeile(d, QStringLiteral("LESER"));
            klicke(&d, QStringLiteral("xpButton1"));
        },
        [](testhilfe::UiScript& ui) {
            ui.meldung(QStringLiteral("Soll der markierte Eintrag entfernt werden?"), vbYes);
        });
    // Asks the database itself, so that a row removed just from the grid would not pass.
    EXPECT_FALSE(core::VerwaltungDB::oeffnen()->benutzer(QStringLiteral("LESER")).has_value());
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("frmLogin"), [](QDialog& d) {
        tippe(&d, QStringLiteral("Text1"), QStringLiteral("leser"));
        tippe(&d, QStringLiteral("Text2"), QStringLiteral("Lesen!"));
        // The failed login must leave the dialog open, otherwise the click on xpButton1 that ends
        // it could not follow.
        klicke(&d, QStringLiteral("xpButton2"));
        klicke(&d, QStringLiteral("xpButton1"));
    });
    ui.meldung(QStringLiteral("Der Benutzer ist nicht im System registriert."), 0,
               QStringLiteral("Anmeldung fehlgeschlagen"));
    ausloesen(QStringLiteral("admin(1)"));
    EXPECT_FALSE(ui.offen());
    // The failed attempt leaves the running session as it was, including its rights.
    EXPECT_EQ(core::globBenutzerID, admin);
    EXPECT_TRUE(core::globRechtAdministrator);
}

}  // namespace
