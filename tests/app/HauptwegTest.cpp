// The main road as a user walks it through the main window: an inbox file
// is filed by the capture form, found by the search, opened from the hit
// list and shown by the viewer with its exact bytes. A document filed by
// Flinkor is found and opened the same way.
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>

#include "app/Hauptfensterumgebung.h"
#include "archives/DBAuswahl.h"
#include "core/Einstellungen.h"
#include "core/Session.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/profile/Profile.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"
#include "quickarchive/Flinkor.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchen.h"
#include "search/Trefferliste.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"

namespace {

using namespace erfassungstest;
using testhilfe::klicke;
using testhilfe::tippe;

class Hauptweg : public hauptfenstertest::Hauptfenster {
protected:
    void SetUp() override {
        Hauptfenster::SetUp();
        viewer::Fenster_anmelden();
        archives::globAenderungsmodus = false;
        core::globSQLWildcards = 1;  // a part of the name finds the record
    }
    void TearDown() override {
        platform::shell::setzeOeffner(nullptr);
        Hauptfenster::TearDown();
    }
    // "Suchen" on the tool bar, `name` in the first row, the hits in the floating list.
    search::Trefferliste* suchen(const QString& name) {
        testhilfe::UiScript ui;
        auswahl(ui);
        werkzeug("xpButton2");
        EXPECT_FALSE(ui.offen());
        search::Suchen* s = search::Suchen_offen();
        if (!s) return nullptr;
        QTest::keyClicks(s->Text1(1), name);
        klicke(s, QStringLiteral("xpButton4"));
        return search::Trefferliste_offen();
    }
    QList<viewer::BildViewer*> viewer() const {
        QList<viewer::BildViewer*> r;
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
            if (auto* v = qobject_cast<viewer::BildViewer*>(s->widget())) r << v;
        return r;
    }
};

TEST_F(Hauptweg, VomPostkorbUeberDieSucheInDenViewer) {
    const QList<QByteArray> seiten = {pngBytes(12, 9, Qt::red), testhilfe::alleBytes(), pngBytes(7, 5, Qt::green)};
    testhilfe::schreibe(imPostkorb(QStringLiteral("@15122026070000.STP")), container(seiten));

    {
        testhilfe::UiScript ui;
        auswahl(ui);
        // One document: after it is filed the form asks whether to end.
        ui.meldung(kEnde, platform::ui::vbYes, QStringLiteral("Erfassung beenden?"), platform::ui::vbExclamation);
        werkzeug("xpButton3");
        auto* form = capture::Bildanzeige::instanz();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(mainwindow::globDokumentGeladen);
        tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Lieferschein Weber"));
        testhilfe::finde<QPlainTextEdit>(form, QStringLiteral("Text2"))->setPlainText(QStringLiteral("eilt"));
        klicke(form, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    EXPECT_FALSE(QFile::exists(imPostkorb(QStringLiteral("@15122026070000.STP"))));
    EXPECT_EQ(datensaetze(), 1);

    search::Trefferliste* liste = suchen(QStringLiteral("Weber"));
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->grid()->Recordset().recordCount(), 1);
    klicke(liste, QStringLiteral("xpButton2"));
    const auto offen = viewer();
    ASSERT_EQ(offen.size(), 1);
    viewer::BildViewer* v = offen.first();
    EXPECT_EQ(core::globNotizen, QStringLiteral("eilt"));
    v->satzAbwarten();  // the page file follows the page on the screen
    for (int i = 0; i < seiten.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(testhilfe::lies(v->DokDatei), seiten[i]);
        klicke(v, QStringLiteral("xpButton7"));
    }

    // A name nobody filed finds nothing and opens nothing.
    liste = suchen(QStringLiteral("Niemand"));
    ASSERT_NE(liste, nullptr);
    klicke(liste, QStringLiteral("xpButton2"));
    EXPECT_EQ(viewer().size(), 1);
}

// The same road through an archive whose pages lie as files under a store
// root; a save that fails after the copy leaves nothing behind.
TEST_F(Hauptweg, ExternesArchivVomPostkorbInDenViewer) {
    const QString wurzel = inst.pfad() + QStringLiteral("/Speicher/");
    ASSERT_TRUE(QDir().mkpath(wurzel));
    testhilfe::schreibe(ordner + QStringLiteral("/Extern.TXT"), (wurzel + QStringLiteral("\r\n")).toLatin1());
    core::globDatenbanktyp = QStringLiteral("Extern");
    core::globAblageLaufwerk = wurzel;
    const QList<QByteArray> seiten = {pngBytes(12, 9, Qt::red), pngBytes(7, 5, Qt::green)};
    testhilfe::schreibe(imPostkorb(QStringLiteral("@15122026070000.STP")), container(seiten));
    const QStringList dateien = {QStringLiteral("TESTARCHIV/1/1-1.STP"), QStringLiteral("TESTARCHIV/1/1-2.STP")};
    {
        testhilfe::UiScript ui;
        auswahl(ui);
        werkzeug("xpButton3");
        auto* form = capture::Bildanzeige::instanz();
        ASSERT_NE(form, nullptr);
        tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Lieferschein Weber"));
        // The external store's save takes no empty date.
        tippe(form, QStringLiteral("Text1(5)"), QStringLiteral("15.12.2026"));
        capture::globSpeicherpruefpunkt = [](int s) {
            if (s == 2)
                throw platform::Error(3026, QStringLiteral("Nicht genügend Speicherplatz auf dem Datenträger."));
        };
        ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: 3026"), 0, QStringLiteral("Fehler"));
        klicke(form, QStringLiteral("xpButton2"));
        EXPECT_FALSE(QFile::exists(wurzel + dateien[0]));
        EXPECT_EQ(datensaetze(), 0);
        EXPECT_EQ(seitenzeilen(), 0);
        capture::globSpeicherpruefpunkt = {};
        ui.meldung(kEnde, platform::ui::vbYes, QStringLiteral("Erfassung beenden?"), platform::ui::vbExclamation);
        klicke(form, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFile::exists(imPostkorb(QStringLiteral("@15122026070000.STP"))));
    EXPECT_EQ(datensaetze(), 1);
    for (int i = 0; i < seiten.size(); ++i) EXPECT_EQ(testhilfe::lies(wurzel + dateien[i]), seiten[i]) << i;

    search::Trefferliste* liste = suchen(QStringLiteral("Weber"));
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->grid()->Recordset().recordCount(), 1);
    klicke(liste, QStringLiteral("xpButton2"));
    const auto offen = viewer();
    ASSERT_EQ(offen.size(), 1);
    viewer::BildViewer* v = offen.first();
    for (int i = 0; i < seiten.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(testhilfe::lies(v->DokDatei), seiten[i]);
        klicke(v, QStringLiteral("xpButton7"));
    }
}

TEST_F(Hauptweg, FlinkorAblageWirdGefundenUndGeoeffnet) {
    // Flinkor files the prepared document into the archive it last used.
    const QString dokument = inst.datei(QStringLiteral("temp/Archivdatei.doc"));
    QDir().mkpath(inst.datei(QStringLiteral("temp")));
    const QByteArray inhalt("DOC\0\xff Angebot", 13);
    testhilfe::schreibe(dokument, inhalt);
    ASSERT_TRUE(platform::profile::WritePrivateProfileString(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"),
                                                             dokument, core::archivIni()));
    core::LetzteDB_speichern(core::globDBDatei);
    {
        quickarchive::Flinkor f;
        f.show();
        testhilfe::finde<QLineEdit>(&f, QStringLiteral("Text1(1)"))->setText(QStringLiteral("Angebot Kaiser"));
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0, QStringLiteral("Erfolgsmeldung"),
                   platform::ui::vbInformation);
        klicke(&f, QStringLiteral("xpButton4"));
        EXPECT_FALSE(ui.offen());
    }
    EXPECT_FALSE(QFile::exists(dokument));

    // A foreign type goes to its own application with the document's bytes.
    QByteArray uebergeben;
    platform::shell::setzeOeffner([&](const QUrl& url) {
        uebergeben = testhilfe::lies(url.toLocalFile());
        return true;
    });
    search::Trefferliste* liste = suchen(QStringLiteral("Kaiser"));
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->grid()->Recordset().recordCount(), 1);
    klicke(liste, QStringLiteral("xpButton2"));
    EXPECT_EQ(core::globDocTyp, QStringLiteral("DOC"));
    EXPECT_EQ(uebergeben, inhalt);
}

}  // namespace
