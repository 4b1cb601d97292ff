// An inbox path that cannot be checked, and the inbox chooser's "Neuer Postkorb".
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "mainwindow/Postkorb.h"
#include "mainwindow/frmMDI.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Ui.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::klicke;

namespace {

const QString kKeinPostkorb = QStringLiteral("Es wurde kein Postkorb gefunden!\rSoll ein Postkorb ausgewählt werden?");
const QString kPollfehler =
    QStringLiteral("Es ist ein Problem mit dem Postkorb-Pfad aufgetreten. Bitte Postkorb neu anlegen.");

class Postkorbpruefung : public ::testing::Test {
protected:
    void SetUp() override {
        // OK puts the desktop link into the test folder, not the user's desktop.
        heim = qgetenv("HOME");
        xdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(ordner.datei(QStringLiteral("heim"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ordner.datei(QStringLiteral("heim/.config"))));
        QDir().mkpath(ordner.datei(QStringLiteral("heim/Desktop")));
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        // Not the first start: the inbox comes from the settings.
        testhilfe::schreibe(ordner.datei(QStringLiteral("Firsttime.txt")), "1\r\n");
        core::globPostkorb.clear();
        core::globProgrammende.globUebergabeNr = 0;
        core::globBenutzerID = QStringLiteral("Admin");
    }
    void TearDown() override {
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
        qputenv("HOME", heim);
        if (xdg.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg);
    }
    QString gespeichert() const {
        return platform::profile::GetPrivateProfileString(QStringLiteral("Postkorb"), QStringLiteral("Postkorb"),
                                                          QStringLiteral("Nix"), core::archivIni());
    }
    testhilfe::Programmordner ordner;
    QByteArray heim, xdg;
};

// A folder that loops back into itself cannot be checked: the start asks for
// an inbox as for a missing one, the chooser opens at the program folder, and
// the poll reports the path; nothing ends the program.
TEST_F(Postkorbpruefung, UnpruefbarerPfadGiltAlsFehlend) {
    const QString schleife = ordner.datei(QStringLiteral("Schleife"));
    ASSERT_TRUE(QFile::link(schleife, schleife));
    const QString pfad = schleife + QStringLiteral("/Postkorb");
    core::Postkorb_speichern(pfad);

    testhilfe::UiScript ui;
    ui.meldung(kKeinPostkorb, vbYes, QStringLiteral("Kein Postkorb"), vbExclamation);
    ui.dialog(QStringLiteral("Postkorb"), [&](QDialog& d) {
        EXPECT_EQ(static_cast<mainwindow::Postkorb&>(d).selectedPath(), QDir::toNativeSeparators(ordner.pfad()));
        klicke(&d, QStringLiteral("xpButton2"));
    });
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->zeigen();
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(core::globPostkorb, pfad);

    ui.meldung(kPollfehler, 0, QStringLiteral("Fehler"), vbCritical);
    mdi->Timer1_Timer();
    EXPECT_FALSE(ui.offen());

    // Chosen again from the tool bar: the chooser opens as well.
    ui.dialog(QStringLiteral("Postkorb"), [](QDialog& d) { klicke(&d, QStringLiteral("xpButton2")); });
    klicke(mdi, QStringLiteral("xpButton4"));
    EXPECT_FALSE(ui.offen());
}

// "Neuer Postkorb" proposes a folder; only OK makes it the inbox.
TEST_F(Postkorbpruefung, NeuerPostkorbGiltErstNachOk) {
    const QString alt = QDir::toNativeSeparators(ordner.datei(QStringLiteral("Postkorb")));
    ASSERT_TRUE(QDir().mkpath(alt));
    core::Postkorb_speichern(alt);
    const QString neu = ordner.datei(QStringLiteral("Eingang"));
    ASSERT_TRUE(QDir().mkpath(neu));
    auto* mdi = mainwindow::frmMDI_instanz();
    {
        testhilfe::UiScript ui;
        mdi->zeigen();
    }
    ASSERT_EQ(core::globPostkorb, alt);

    struct Fall {
        const char* knopf;  // after "Neuer Postkorb"
        QString erwartet;
    };
    const Fall faelle[] = {{"xpButton2", alt}, {"xpButton3", QDir::toNativeSeparators(neu)}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.knopf);
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("Postkorb"), [&](QDialog& d) {
            ui.datei({neu});
            klicke(&d, QStringLiteral("xpButton1"));
            EXPECT_EQ(static_cast<mainwindow::Postkorb&>(d).selectedPath(), QDir::toNativeSeparators(neu));
            klicke(&d, QString::fromLatin1(f.knopf));
        });
        klicke(mdi, QStringLiteral("xpButton4"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(core::globPostkorb, f.erwartet);
        EXPECT_EQ(gespeichert(), f.erwartet);
        EXPECT_EQ(mdi->panel(2)->text(), f.erwartet + QStringLiteral("   "));
    }
}

// Archiv.ini is Windows-1252: an inbox whose path has a character outside it
// is refused with a message naming the characters, the chooser stays open and
// the stored inbox stays; one inside it is stored and read back unchanged.
TEST_F(Postkorbpruefung, PfadMussInsAnsiPassen) {
    const QString alt = QDir::toNativeSeparators(ordner.datei(QStringLiteral("Postkorb")));
    ASSERT_TRUE(QDir().mkpath(alt));
    core::Postkorb_speichern(alt);
    auto* mdi = mainwindow::frmMDI_instanz();
    {
        testhilfe::UiScript ui;
        mdi->zeigen();
    }
    struct Fall {
        QString name;
        QString fremd;  // the characters the message names; empty: stored
    };
    const Fall faelle[] = {
        {QStringLiteral("Eingang"), {}},
        {QStringLiteral("Grüße Straße"), {}},
        {QStringLiteral("Kasse €"), {}},
        {QStringLiteral("Łódź"), QStringLiteral("„Ł“, „ź“")},
        {QStringLiteral("日本"), QStringLiteral("„日“, „本“")},
        {QStringLiteral("Belege \U0001F4C4"), QStringLiteral("„\U0001F4C4“")},
    };
    QString erwartet = alt;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name.toStdString());
        const QString neu = QDir::toNativeSeparators(ordner.datei(f.name));
        ASSERT_TRUE(QDir().mkpath(neu));
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("Postkorb"), [&](QDialog& d) {
            static_cast<mainwindow::Postkorb&>(d).setSelectedPath(neu);
            ASSERT_EQ(static_cast<mainwindow::Postkorb&>(d).selectedPath(), neu);
            if (!f.fremd.isEmpty())
                ui.meldung(QStringLiteral("Der Pfad >") + neu +
                               QStringLiteral("< enthält Zeichen, die nicht gespeichert werden können: ") + f.fremd +
                               QStringLiteral("\r\nBitte wählen Sie einen Pfad ohne diese Zeichen."),
                           0, QStringLiteral("Ungültiger Pfad"), vbExclamation);
            klicke(&d, QStringLiteral("xpButton3"));
            EXPECT_EQ(d.isVisible(), !f.fremd.isEmpty());
            if (d.isVisible()) klicke(&d, QStringLiteral("xpButton2"));
        });
        klicke(mdi, QStringLiteral("xpButton4"));
        EXPECT_FALSE(ui.offen());
        if (f.fremd.isEmpty()) erwartet = neu;
        EXPECT_EQ(core::globPostkorb, erwartet);
        EXPECT_EQ(gespeichert(), erwartet);
        EXPECT_FALSE(gespeichert().contains(QLatin1Char('?')));
    }
}

}  // namespace
