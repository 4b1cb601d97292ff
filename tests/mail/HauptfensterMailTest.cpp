#include <QDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Session.h"
#include "mail/Fensteranmeldung.h"
#include "mainwindow/frmMDI.h"
#include "support/TestSupport.h"

using testhilfe::finde;

namespace {

// The main window's start decides from the configured store whether the
// mail commands open their dialogs.
bool startMitSpeicher(testhilfe::Programmordner& ordner, bool vorhanden) {
    const QString wurzel = ordner.datei(QStringLiteral("Maildir"));
    if (vorhanden) QDir().mkpath(wurzel + QStringLiteral("/cur"));
    core::Mailspeicher_speichern(wurzel);
    mainwindow::globOutlookVorhanden = !vorhanden;
    mainwindow::frmMDI_instanz()->zeigen();
    return mainwindow::globOutlookVorhanden;
}

}  // namespace

TEST(MailHauptfensterTest, MailspeicherStehtFuerOutlook) {
    for (const bool vorhanden : {true, false}) {
        testhilfe::Programmordner ordner;
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
        mail::Fenster_anmelden();
        EXPECT_EQ(startMitSpeicher(ordner, vorhanden), vorhanden);

        core::globRechtErstellen = true;
        testhilfe::UiScript ui;
        bool gezeigt = false;
        if (vorhanden)
            ui.dialog(QStringLiteral("MailDB"), [&](QDialog& d) {
                gezeigt = true;
                EXPECT_EQ(d.parentWidget(), mainwindow::frmMDI_instanz());
                d.reject();
            });
        else
            ui.meldung(QStringLiteral("Outlook wurde nicht gefunden. Mailarchivierung ist nicht möglich!"), 0,
                       QStringLiteral("Abbruch"));
        finde<QToolButton>(mainwindow::frmMDI_instanz(), QStringLiteral("xpButton17"))->click();
        EXPECT_EQ(gezeigt, vorhanden);
        core::globRechtErstellen = false;
        mainwindow::frmMDI_entladen();
        core::Fenster_abmelden();
    }
}
