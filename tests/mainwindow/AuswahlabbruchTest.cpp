// The archive chooser left without a choice, and what the commands that
// use it leave behind.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include "archives/DBAuswahl.h"
#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "mainwindow/frmMDI.h"
#include "platform/ui/Ui.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

// Each command under test ends in a window registered here by name, and that registration only
// writes the name to geoeffnet. The list therefore shows whether a command got past the chooser.
// SetUp grants the three rights and makes POST an allowed, existing and writable archive, so a
// test has to spoil one of these itself to see a command stop.
class Auswahlabbruch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
        core::globProgrammende.globUebergabeNr = 0;
        core::globBenutzerID = QStringLiteral("Admin");
        {
            // This script lives only while the main window comes up; each test builds its own
            // afterwards.
            testhilfe::UiScript ui;
            mdi = mainwindow::frmMDI_instanz();
            mdi->zeigen();
        }
        core::globRechtSuchen = core::globRechtErfassen = core::globRechtAdministrator = true;
        core::globBenutzerDBs = QStringLiteral("POST\r\n");
        mainwindow::globOutlookVorhanden = true;
        // The archive current before the chooser opens: allowed, present, writable.
        core::globDBName = QStringLiteral("POST");
        core::globDBDatei = ordner.datei(QStringLiteral("post.mdb"));
        // The file holds one byte and is no database. The tests need it to exist, not to be
        // readable as an archive.
        testhilfe::schreibe(core::globDBDatei, "x");
        core::globSchreibgeschuetzt = false;
        // The lambdas keep the pointer n beyond the loop, which works because it points to string
        // literals. They return true, as a window that opened would.
        for (const char* n : {"Suchen", "frmVolltext", "Bildanzeige", "frmExport", "StartBrevio"})
            core::Fenster_registrieren(QString::fromLatin1(n), [this, n] {
                geoeffnet << QString::fromLatin1(n);
                return true;
            });
        // The burn sequence reads the chooser's cancel flag itself.
        core::Fenster_registrieren(QStringLiteral("Brennen"), [this] {
            // This callback may run after a cancel as well, so it logs its name only when the flag
            // is off. Otherwise a cancelled chooser would look like a started burn.
            if (!core::globAuswahlAbgebrochen) geoeffnet << QStringLiteral("Brennen");
            return true;
        });
    }
    // The globals outlive the fixture, so what the tests switched on is switched off here. The
    // registered lambdas hold this and must be gone before the fixture is. globUebergabeNr is 9
    // only while the main window is unloaded.
    void TearDown() override {
        mainwindow::globOutlookVorhanden = false;
        archives::globAenderungsmodus = false;
        core::Fenster_abmelden();
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
    }
    // Names that begin with xpButton are clicked as buttons; other names, such as mnuFile(1) or
    // admin(6), are looked up as a QAction and triggered.
    void ausloesen(const QString& name) {
        if (name.startsWith(QLatin1String("xpButton")))
            klicke(mdi, name);
        else
            finde<QAction>(mdi, name)->trigger();
    }

    testhilfe::Programmordner ordner;
    mainwindow::frmMDI* mdi = nullptr;
    QStringList geoeffnet;
};

// Esc and closing the window are "Abbruch": every command that uses the
// chooser ends silently, on the archive the user just backed out of too.
TEST_F(Auswahlabbruch, EscUndSchliessenBeendenJedenBefehlStill) {
    struct Befehl {
        const char* steuerung;
        const char* typ;  // a kind the command accepts
    };
    const Befehl befehle[] = {{"xpButton2", "Normal"},  {"xpButton21", "Normal"}, {"xpButton3", "Normal"},
                              {"mnuFile(1)", "Normal"}, {"mnuFile(3)", "Normal"}, {"statistik(2)", "Normal"},
                              {"admin(6)", "Normal"},   {"admin(7)", "Normal"},   {"admin(8)", "Normal"},
                              {"Brevio(2)", "Mail"}};
    enum class Weg { Esc, Schliessen };
    for (const Befehl& b : befehle) {
        for (Weg weg : {Weg::Esc, Weg::Schliessen}) {
            SCOPED_TRACE(testing::Message() << b.steuerung << (weg == Weg::Esc ? " Esc" : " Schließen"));
            // The current archive gets a kind the command accepts, so that the command cannot end
            // early because of the kind and pass for the wrong reason.
            core::globDatenbanktyp = QString::fromUtf8(b.typ);
            geoeffnet.clear();
            testhilfe::UiScript ui;
            ui.dialog(QStringLiteral("DBAuswahl"), [weg](QDialog& d) {
                if (weg == Weg::Esc)
                    QTest::keyClick(&d, Qt::Key_Escape);
                else
                    d.close();
            });
            ausloesen(QString::fromLatin1(b.steuerung));
            // Nothing scripted may be left over: the chooser must really have come up. A command
            // that ended before it would otherwise satisfy the checks on messages and windows too.
            EXPECT_FALSE(ui.offen());
            EXPECT_TRUE(core::globAuswahlAbgebrochen);
            EXPECT_TRUE(ui.meldungen().empty());
            EXPECT_EQ(geoeffnet, QStringList());
            EXPECT_FALSE(archives::globAenderungsmodus);
        }
    }
}

// "Datenbank Einträge ändern" that does not open leaves change mode off, so
// the next hit list is an ordinary one.
TEST_F(Auswahlabbruch, AendernOhneFensterLaesstKeinenAenderungsmodus) {
    struct Fall {
        const char* was;
        bool abbrechen;
        const char* name;
        const char* typ;
        bool schreibgeschuetzt;
        bool dateiDa;
        const char* meldung;  // nullptr: none
    };
    // Each row differs in one point from a choice that would open: not cancelled, POST, Normal,
    // writable, file present. The message therefore belongs to that one point.
    const Fall faelle[] = {
        {"Abbruch", true, "POST", "Normal", false, true, nullptr},
        {"kein Zugriff", false, "ANDERES", "Normal", false, true, "Sie haben keine Rechte"},
        {"Datei fehlt", false, "POST", "Normal", false, false, "Die Datenbankdatei wurde nicht gefunden."},
        {"schreibgeschützt", false, "POST", "Normal", true, true, "Bei schreibgeschützten Archiven"},
        {"Mailarchiv", false, "POST", "Mail", false, true, "Mailarchive können nicht mehr geändert werden. "},
    };
    // The loop points globDBDatei at a file that does not exist in one row, so the good path is
    // kept for the rows after it and for the last part.
    const QString datei = core::globDBDatei;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        core::globDBName = QString::fromUtf8(f.name);
        core::globDatenbanktyp = QString::fromUtf8(f.typ);
        core::globSchreibgeschuetzt = f.schreibgeschuetzt;
        core::globDBDatei = f.dateiDa ? datei : ordner.datei(QStringLiteral("fehlt.mdb"));
        geoeffnet.clear();
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBAuswahl"), [&f](QDialog& d) {
            if (f.abbrechen) {
                klicke(&d, QStringLiteral("xpButton1"));
            } else {
                // The script makes the choice by clearing the cancel flag and accepting. The
                // archive chosen is then the one the globals above describe.
                core::globAuswahlAbgebrochen = false;
                d.accept();
            }
        });
        // The message must be scripted before the command runs. The cancelled row scripts none,
        // since a cancel is silent.
        if (f.meldung) ui.meldung(QString::fromUtf8(f.meldung), 0, {}, vbExclamation);
        ausloesen(QStringLiteral("statistik(2)"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(geoeffnet, QStringList());
        EXPECT_FALSE(archives::globAenderungsmodus);
    }
    // Opened, the search window works in change mode.
    core::globDBName = QStringLiteral("POST");
    // All points the rows varied are back at their good values here.
    core::globDatenbanktyp = QStringLiteral("Normal");
    core::globSchreibgeschuetzt = false;
    core::globDBDatei = datei;
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) {
        core::globAuswahlAbgebrochen = false;
        d.accept();
    });
    // This is the counterpart to the loop: it shows that the same command does switch change mode
    // on, without which the checks for false above would prove little. TearDown switches it off
    // again.
    ausloesen(QStringLiteral("statistik(2)"));
    EXPECT_EQ(geoeffnet, QStringList({QStringLiteral("Suchen")}));
    EXPECT_TRUE(archives::globAenderungsmodus);
}

}  // namespace
