#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "mainwindow/Funktionstasten.h"
#include "mainwindow/frmMDI.h"
#include "platform/shell/Shell.h"
#include "support/TestSupport.h"

using testhilfe::finde;
using testhilfe::klicke;

namespace {

// The labels of one frame, top to bottom, with the row each stands in.
QStringList zeilen(QDialog& d, const QString& rahmen) {
    auto* f = finde<QGroupBox>(&d, rahmen);
    QList<QLabel*> labels = f->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList l;
    int zeile = 0;
    const int hoehe = labels.isEmpty() ? 1 : labels.first()->height();
    const int oben = labels.isEmpty() ? 0 : labels.first()->y();
    for (QLabel* x : labels) {
        for (; zeile < (x->y() - oben) / hoehe; ++zeile) l << QString();
        l << x->text();
        ++zeile;
    }
    return l;
}

class Funktionstastenfenster : public ::testing::Test {
protected:
    void SetUp() override {
        core::Fenster_abmelden();
        mainwindow::Fenster_anmelden();
        platform::shell::setzeOeffner([this](const QUrl& u) {
            geoeffnet << u.toLocalFile();
            return true;
        });
    }
    void handbuch() { testhilfe::schreibe(ordner.datei(QStringLiteral("handbuch_Vellura.chm")), "CHM"); }
    void TearDown() override {
        platform::shell::setzeOeffner(nullptr);
        core::Fenster_abmelden();
    }
    testhilfe::Programmordner ordner;
    QStringList geoeffnet;
};

TEST_F(Funktionstastenfenster, TastenBeiderFensterUndIhreKnoepfe) {
    struct Fall {
        const char* name;
        QStringList links, rechts;
    };
    const Fall faelle[] = {
        {"Funktionstasten",
         {"F1............Hilfe", "F2............Datenbank wechseln", "F3............Überspringen",
          "F4............Zurücksetzen", "F5............Seite zurück", "F6............Seite vor", "ESC........Ende"},
         {"F7............Vollbild anzeigen", "F8............Bild drehen", "F9............Bild kippen",
          "F11.........Bild verkleinern", "F12.........Bild vergrößern"}},
        // The viewer's ESC stands in the sixth row, below a gap.
        {"Funktionstasten2",
         {"F1............Hilfe", "F3............Notizen anzeigen", "", "", "", "ESC........Ende"},
         {"F2............Bild invertieren", "F7............Vollbild anzeigen", "F8............Bild drehen",
          "F9............Bild kippen", "F11..........Bild verkleinern", "F12..........Bild vergrößern"}},
    };
    handbuch();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        geoeffnet.clear();
        testhilfe::UiScript ui;
        ui.dialog(QLatin1String(f.name), [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral(" Funktionstasten"));
            EXPECT_EQ(d.size(), QSize(7845 / 15, 5235 / 15));
            EXPECT_EQ(finde<QGroupBox>(&d, QStringLiteral("Frame1"))->title(), QStringLiteral("Hauptfunktionen"));
            EXPECT_EQ(finde<QGroupBox>(&d, QStringLiteral("Frame2"))->title(), QStringLiteral("Bildanzeige"));
            EXPECT_EQ(zeilen(d, QStringLiteral("Frame1")), f.links);
            EXPECT_EQ(zeilen(d, QStringLiteral("Frame2")), f.rechts);
            EXPECT_EQ(finde<QPushButton>(&d, QStringLiteral("xpButton16"))->toolTip(), QStringLiteral("Hilfe aufrufen"));
            // "Hilfe" opens the manual and leaves the window open.
            klicke(&d, QStringLiteral("xpButton16"));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(geoeffnet, QStringList{ordner.datei(QStringLiteral("handbuch_Vellura.chm"))});
            // Enter presses "OK", which closes it.
            QTest::keyClick(&d, Qt::Key_Return);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_TRUE(core::Fenster_oeffnen(QLatin1String(f.name)));
        EXPECT_FALSE(ui.offen());
    }
}

// The main window's "&Hilfe": the capture form's keys while that form is
// open, the manual otherwise.
TEST_F(Funktionstastenfenster, HilfeImHauptfenster) {
    ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
    ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
    core::globBenutzerID = QStringLiteral("Admin");
    handbuch();
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->zeigen();
    testhilfe::UiScript ui;
    finde<QAction>(mdi, QStringLiteral("mnuHelp(0)"))->trigger();
    EXPECT_EQ(geoeffnet.size(), 1);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("Bildanzeige"));
    QMdiSubWindow* sub = mdi->mdiArea()->addSubWindow(form);
    sub->show();
    ui.dialog(QStringLiteral("Funktionstasten"), [](QDialog& d) { klicke(&d, QStringLiteral("xpButton1")); });
    finde<QAction>(mdi, QStringLiteral("mnuHelp(0)"))->trigger();
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(geoeffnet.size(), 1);

    core::globUebergabeNr = 9;
    mainwindow::frmMDI_entladen();
    core::globUebergabeNr = 0;
}

}  // namespace
