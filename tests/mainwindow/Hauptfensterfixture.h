/*
 * Starts the real main window on a prepared program folder with the shared core globals in a known
 * state. The base fixture prepares only folder and globals, so a test can still change settings
 * before it calls laden(); the derived one shows the window at once and adds what the archive
 * commands need. The fixture does not own the window: it is fetched through frmMDI_instanz(), so
 * TearDown has to unload it while the folder still exists.
 */
#pragma once
// The main window built offscreen on a program folder of its own: its
// start, and its archive commands with the chooser answered by a script.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "archives/DBAuswahl.h"
#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "mainwindow/Brennen.h"
#include "mainwindow/Menuebilder.h"
#include "mainwindow/Postkorb.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/profile/Profile.h"
#include "platform/scan/RasterTwain.h"
#include "platform/shell/Shell.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Ui.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"

namespace hauptfenstertest {

using namespace platform::ui;
using mainwindow::Archivbefehl;
using testhilfe::finde;
using testhilfe::klicke;

inline const QString kKeinPostkorb = QStringLiteral("Es wurde kein Postkorb gefunden!");
inline const QString kBeenden = QStringLiteral("Wollen Sie das Programm beenden?");

inline QString ini(const QString& sektion, const QString& schluessel) {
    // A missing key comes back as "?", so a test can tell it from a key stored with an empty
    // value.
    return platform::profile::GetPrivateProfileString(sektion, schluessel, QStringLiteral("?"), core::archivIni());
}

class Hauptfensterstart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        // These globals outlive a test, so values left by an earlier one would otherwise carry
        // over.
        core::globLupenbreite = core::globLupenhoehe = core::globZoomFaktor = core::globQualitaetsfaktor = 0;
        core::globVorschau = 0;
        core::globPostkorb.clear();
        core::globProgrammende.globUebergabeNr = 0;
        core::globBenutzerID = QStringLiteral("Admin");
        mainwindow::globTrefferAngedockt = false;
    }
    void TearDown() override {
        core::globProgrammende.globUebergabeNr = 9;  // no question when the window goes
        mainwindow::frmMDI_entladen();
        // Back to 0 only after the unloading, which needs the 9.
        core::globProgrammende.globUebergabeNr = 0;
    }
    // The caller gets a borrowed pointer; TearDown unloads the window.
    mainwindow::frmMDI* laden() {
        auto* mdi = mainwindow::frmMDI_instanz();
        mdi->zeigen();
        return mdi;
    }
    QString pfad(const QString& name) const { return QDir::toNativeSeparators(ordner.datei(name)); }
    // Opens the database anew on each call and counts by walking to the end, so the result is what
    // is stored at that moment; without a match it is 0.
    long demoZeilen() {
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        auto rs = db.openRecordset(QStringLiteral("SELECT * FROM Datenbanken WHERE Datenbankname = 'DEMO-ARCHIV'"));
        long n = 0;
        for (; !rs.eof(); rs.moveNext()) ++n;
        return n;
    }
    unsigned farbe(mainwindow::frmMDI* mdi) {
        // toUInt() also gives 0 when the button has no such property.
        return finde<QToolButton>(mdi, QStringLiteral("xpButton3"))->property("backcolor").toUInt();
    }

    // As a member it is destroyed after TearDown, so the folder outlasts the window.
    testhilfe::Programmordner ordner;
};

// The guard of the archive commands: the chooser is answered by a script
// that stands in for the user's choice (or cancel).
class Hauptfensterbefehle : public Hauptfensterstart {
protected:
    void SetUp() override {
        Hauptfensterstart::SetUp();
        // Has to exist before laden(): the start asks for a missing inbox, and no script is there
        // yet to answer.
        ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
        mdi = laden();
        core::globRechtSuchen = core::globRechtErfassen = core::globRechtAdministrator = true;
        // One archive name per line, each ended by CR LF: here ARCHIV2 and POST.
        core::globBenutzerDBs = QStringLiteral("ARCHIV2\r\nPOST\r\n");
        archivdatei = ordner.datei(QStringLiteral("post.mdb"));
        // One byte is enough for a file that exists; it holds no database.
        testhilfe::schreibe(archivdatei, "x");
        mainwindow::globOutlookVorhanden = true;
    }
    void TearDown() override {
        mainwindow::globOutlookVorhanden = false;
        core::Fenster_abmelden();
        Hauptfensterstart::TearDown();
    }
    // The chooser confirms the archive that is current.
    static testhilfe::UiScript& bestaetigen(testhilfe::UiScript& ui) {
        // Clears the cancel flag before accept(), so that the code behind the chooser sees a
        // choice. The script is returned to let a test chain further answers.
        return ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) {
            core::globAuswahlAbgebrochen = false;
            d.accept();
        });
    }
    // Valid from SetUp until the base TearDown unloads the window.
    mainwindow::frmMDI* mdi = nullptr;
    QString archivdatei;
};

}  // namespace hauptfenstertest
