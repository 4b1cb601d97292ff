/*
 * Drives the login dialog and checks what the main window and the session hold afterwards, at the
 * first start and at later user changes. Answers are queued in a UiScript before the login is
 * triggered, because the dialog takes them while that call is still running. The fixture gives the
 * test its own program folder and turns the immediate program end into a counter. The steps of the
 * test build on each other: the user and panel text left by one are what the next compares with.
 */
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Initialisierung.h"
#include "core/Installation.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "core/frmLogin.h"
#include "mainwindow/frmMDI.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

const QString kFehlschlag = QStringLiteral("Der Benutzer ist nicht im System registriert.");

class Hauptfenster : public ::testing::Test {
protected:
    void SetUp() override {
        const auto e = core::Programmordner_einrichten(ordner.pfad());
        ASSERT_EQ(e.ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        // The first start's inbox exists, so the start asks nothing.
        ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
        inst = core::ladeInstallation();
        // Counts instead of ending the test process. The handler holds this fixture's pointer, so
        // TearDown has to take it out again.
        core::setzeSofortBeenden([this] { ++beendet; });
        mainwindow::Hauptfenster_anmelden();
        // The user ID is a global and would otherwise carry over from an earlier test in the same
        // process.
        core::globBenutzerID.clear();
    }
    void TearDown() override {
        mainwindow::frmMDI_entladen();
        core::setzeHauptfenster(nullptr);
        core::setzeSofortBeenden(nullptr);
        core::Initialisierung_entladen();
    }
    // Captures both strings by value, since the returned function runs later, when the dialog is
    // up.
    std::function<void(QDialog&)> anmeldung(const QString& id, const QString& kennwort) {
        return [id, kennwort](QDialog& d) {
            tippe(&d, QStringLiteral("Text1"), id);
            tippe(&d, QStringLiteral("Text2"), kennwort);
            klicke(&d, QStringLiteral("xpButton2"));
        };
    }
    QString panel4() { return mainwindow::frmMDI_instanz()->panel(4)->text(); }
    void benutzerwechsel() {
        auto* mdi = mainwindow::frmMDI_instanz();
        auto* eintrag = finde<QAction>(mdi, QStringLiteral("admin(1)"));
        ASSERT_NE(eintrag, nullptr);
        EXPECT_EQ(eintrag->text(), QStringLiteral("Benutzerwechsel"));
        eintrag->trigger();
    }

    testhilfe::Programmordner ordner;
    core::Installation inst;
    int beendet = 0;
};

TEST_F(Hauptfenster, ErsterLoginUndBenutzerwechsel) {
    testhilfe::UiScript ui;
    // Lower case on purpose: the login has to accept it, and panel 4 must show it as typed.
    const QString klein = inst.standardbenutzer.toLower();
    ui.dialog(QStringLiteral("frmLogin"), anmeldung(klein, inst.startkennwort));
    core::Initialisierung_laden();
    ASSERT_TRUE(core::frmLogin_zeigen());

    auto* mdi = mainwindow::frmMDI_instanz();
    EXPECT_TRUE(mdi->isVisible());
    EXPECT_TRUE(mdi->geladen());
    EXPECT_EQ(mdi->stat()->objectName(), QStringLiteral("stat"));
    EXPECT_EQ(panel4(), klein);
    EXPECT_EQ(core::Initialisierung_instanz(), nullptr);
    EXPECT_TRUE(QDir(ordner.datei(QStringLiteral("TEMP"))).exists());

    // A user change writes panel 4 as typed and leaves no wait window.
    const QString gemischt = QStringLiteral("aDmIn");
    // Differs from the registered name in case only, so the same password fits, while the new
    // spelling makes the change of panel 4 visible.
    ASSERT_EQ(gemischt.toUpper(), inst.standardbenutzer.toUpper());
    ui.dialog(QStringLiteral("frmLogin"), anmeldung(gemischt, inst.startkennwort));
    benutzerwechsel();
    EXPECT_EQ(panel4(), gemischt);
    EXPECT_EQ(core::globBenutzerID, gemischt);
    EXPECT_EQ(core::Initialisierung_instanz(), nullptr);
    EXPECT_TRUE(mdi->isVisible());

    // Cancel keeps the previous Session and panel.
    ui.dialog(QStringLiteral("frmLogin"), [](QDialog& d) {
        // A name is typed before the cancel, so that taking it over by mistake would show in the
        // panel or the session.
        tippe(&d, QStringLiteral("Text1"), QStringLiteral("jemand"));
        klicke(&d, QStringLiteral("xpButton1"));
    });
    benutzerwechsel();
    EXPECT_EQ(panel4(), gemischt);
    EXPECT_EQ(core::globBenutzerID, gemischt);
    EXPECT_EQ(beendet, 0);

    // The third failure ends the program at a user change too.
    ui.dialog(QStringLiteral("frmLogin"), [](QDialog& d) {
        // All three attempts happen in one dialog, which stays open after a failure; each click
        // uses up one of the messages queued below.
        for (int i = 0; i < 3; ++i) {
            tippe(&d, QStringLiteral("Text1"), QStringLiteral("admin"));
            tippe(&d, QStringLiteral("Text2"), QStringLiteral("falsch"));
            klicke(&d, QStringLiteral("xpButton2"));
        }
    });
    ui.meldung(kFehlschlag).meldung(kFehlschlag).meldung(kFehlschlag);
    benutzerwechsel();
    // The count goes from 0 to 1: three failures end the program once, not once per failure.
    EXPECT_EQ(beendet, 1);
    EXPECT_EQ(panel4(), gemischt);
}

}  // namespace
