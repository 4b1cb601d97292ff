// Every item of every menu of the main window, walked as the program
// registers its windows: each item has its key and the separator before it
// that the menus carry, and each one opens its window, changes or saves
// something, or asks its question.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/Programmfenster.h"
#include "archives/DBAuswahl.h"
#include "archives/Erstellen.h"
#include "archives/ErstellenWIZ.h"
#include "archives/frmDBChange.h"
#include "archives/frmDBChange2.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "core/Sprache.h"
#include "intake/frmTwainScan.h"
#include "mail/Mailarchiv.h"
#include "mainwindow/Funktionstasten.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "platform/profile/Profile.h"
#include "platform/shell/Shell.h"
#include "support/TestSupport.h"

namespace {

using testhilfe::finde;
using testhilfe::klicke;
using namespace platform::ui;

// The chooser as the user answers it: the row of this archive, then OK.
void archivWaehlen(QDialog& d, const QString& name) {
    // Rows and columns count from 1 here, so 0 can stand for "not found" in zeile, and the outer
    // loop ends once a row has matched. The name may stand in any column.
    auto* g = finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
    long zeile = 0;
    for (long r = 1; r <= g->Rows() && !zeile; ++r)
        for (int c = 1; c <= g->Cols(); ++c)
            if (g->text(r, c) == name) zeile = r;
    // A fatal check in a helper leaves only the helper, so on an unknown name the row stays as it
    // was and OK is not clicked.
    ASSERT_GT(zeile, 0) << name.toStdString();
    g->setRow(zeile);
    klicke(&d, QStringLiteral("xpButton2"));
}

// A window of the program that is open without being modal: a top-level
// window or a child window of the main window.
QWidget* offenesFenster(const QString& name) {
    // Qt lists hidden top-level widgets too, so a window that was built but never shown must not
    // count as open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    // For a child window the frame is returned, not the widget inside it, so that the caller's
    // close() shuts the frame together with its content.
    if (QMdiArea* bereich = mainwindow::frmMDI_instanz()->mdiArea())
        for (QMdiSubWindow* s : bereich->subWindowList())
            if (s->widget() && s->widget()->objectName() == name) return s;
    return nullptr;
}

// Each test gets a program folder, a runtime folder and a SANE configuration of its own. They are
// handed over through environment variables, which belong to the whole process, so the old values
// are kept here and put back in TearDown.
class Menueweg : public ::testing::Test {
protected:
    // The order counts: the setup program fills the folder first, then the variables point to it,
    // and only then are the language and the windows set up, so that nothing of the program starts
    // on the user's own folder.
    void SetUp() override {
        ordner = tmp.filePath(QStringLiteral("prog"));
        QProcess setup;
        setup.start(QStringLiteral(BELEGARIUM_SETUP_EXE), {ordner});
        // This is also false when the setup program cannot be started at all; the exit code is
        // worth reading only after a finished run.
        ASSERT_TRUE(setup.waitForFinished(60000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        heimVorher = qgetenv("BELEGARIUM_HOME");
        laufzeitVorher = qgetenv("XDG_RUNTIME_DIR");
        saneVorher = qgetenv("SANE_CONFIG_DIR");
        qputenv("BELEGARIUM_HOME", QFile::encodeName(ordner));
        // The XDG rules want the runtime folder open to its owner alone, and these three rights
        // amount to mode 0700.
        QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(laufzeit.path()));
        // The scan form asks SANE's test device only, not the machine's scanners.
        testhilfe::schreibe(sane.filePath(QStringLiteral("dll.conf")), "test\n");
        // SANE reads a backend's options from a file named after it in the configuration folder.
        // As SANE_CONFIG_DIR below has no trailing colon, the default folders are not searched any
        // more, so test.conf has to lie beside dll.conf.
        QFile::copy(QStringLiteral("/etc/sane.d/test.conf"), sane.filePath(QStringLiteral("test.conf")));
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane.path()));
        core::Deutsch_einrichten();
        // As the program's start registers them.
        app::Programmfenster_anmelden();
    }
    void TearDown() override {
        // The starter and the opener of the menu test hold references to local lists of the test
        // body, which are gone by now. They are taken out before the main window unloads, so that
        // no late call can reach them.
        platform::shell::setzeStarter(nullptr);
        platform::shell::setzeOeffner(nullptr);
        // The number is set for the unloading only and goes back to 0 straight after, because it
        // is global and would carry over into the next test.
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
        // The registration is undone only after the main window is gone, the reverse of the order
        // in which they came up.
        core::Fenster_abmelden();
        core::Instanz_freigeben();
        qputenv("BELEGARIUM_HOME", heimVorher);
        qputenv("XDG_RUNTIME_DIR", laufzeitVorher);
        qputenv("SANE_CONFIG_DIR", saneVorher);
    }

    // These folders are deleted when the fixture is destroyed, which is after TearDown, so the
    // program folder still exists while the main window unloads.
    QTemporaryDir tmp, laufzeit, sane;
    // Lies inside tmp and is therefore removed with it. SetUp only names the path and leaves it to
    // the setup program to fill it.
    QString ordner;
    QByteArray heimVorher, laufzeitVorher, saneVorher;
};

// Works from a table: each row names an item, what it must bring up and how that is answered. The
// table is first compared with the real menu bar, then walked row by row on one and the same main
// window, so each row has to leave that window fit for the next.
TEST_F(Menueweg, JederMenuepunktMitTasteUndTrenner) {
    // Two add-on programs, and a mail archive beside the demo archive.
    {
        // The rows go in before the main window is first asked for. They are the programs that
        // Zusatz(3) and Zusatz(4) are expected to start, as /opt/Rechner and /opt/Karten; neither
        // has to exist, because the starter set below only notes the path.
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        for (const char* n : {"Rechner", "Karten"})
            db.execute(QStringLiteral("INSERT INTO Zusatzmodule (Bezeichnung, Programm) VALUES (?, ?)"),
                       {QString::fromUtf8(n), QStringLiteral("/opt/") + QString::fromUtf8(n)});
        db.close();
    }
    // Created under the name "Post", but the list of the user's archives and the row for Brevio(2)
    // both use "POST", the spelling that archivWaehlen looks for in the grid.
    mail::Mailanlage post;
    post.ort = ordner;
    post.name = QStringLiteral("Post");
    mail::Mailarchiv_anlegen(post, core::archivkennwort(), core::verwaltungMdb());
    core::globBenutzerID = QStringLiteral("Admin");
    core::globRechtAdministrator = core::globRechtErstellen = core::globRechtSuchen = core::globRechtErfassen = true;
    // One archive name per line, each ended by CR LF, the last one included.
    core::globBenutzerDBs = QStringLiteral("DEMO-ARCHIV\r\nPOST\r\n");

    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    {
        // Showing the main window brings up the tips, which have to be answered for the test to go
        // on. The block ends this script before the loop makes its own.
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("frmTipps"), [](QDialog& d) { d.reject(); });
        mdi->zeigen();
    }
    mainwindow::globOutlookVorhanden = true;
    QMdiArea* bereich = mdi->mdiArea();

    QStringList gestartet;
    // Returning true reports a successful start although nothing is launched; only the program's
    // path is kept, not its arguments or folder.
    platform::shell::setzeStarter([&](const QString& p, const QStringList&, const QString&) {
        gestartet << p;
        return true;
    });
    QStringList geoeffnet;
    // The URL is kept as a local path, so that a row can compare it with a path in the program
    // folder.
    platform::shell::setzeOeffner([&](const QUrl& u) {
        geoeffnet << u.toLocalFile();
        return true;
    });

    // Clears the area and puts in two windows of the same place and size. Because they start out
    // identical, a difference in position or a new size afterwards must come from the arranging
    // item.
    auto zweiFenster = [&] {
        bereich->closeAllSubWindows();
        QCoreApplication::processEvents();
        QList<QMdiSubWindow*> l;
        for (int i = 0; i < 2; ++i) {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("Kind%1").arg(i));
            QMdiSubWindow* sub = bereich->addSubWindow(w);
            sub->setWindowTitle(QStringLiteral("Kind %1").arg(i));
            sub->setGeometry(10, 10, 200, 150);
            sub->show();
            l << sub;
        }
        QCoreApplication::processEvents();
        return l;
    };
    // Read afresh at each call. Qt lists the windows in order of creation unless told otherwise,
    // so l[0] is "Kind 0" and l[1] is "Kind 1" in the checks below.
    auto kinder = [&] { return bereich->subWindowList(); };
    auto flaeche = [&] { return bereich->viewport()->rect(); };
    // Works as a pair with leeren: that one writes "?" and this one also answers "?" for a missing
    // key. Any other value therefore proves that the item under test has written the key.
    auto ini = [](const char* schluessel) {
        return platform::profile::GetPrivateProfileString(QStringLiteral("frmMDI"), QLatin1String(schluessel),
                                                          QStringLiteral("?"), core::archivIni());
    };
    auto leeren = [](const char* schluessel) {
        platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QLatin1String(schluessel),
                                                     QStringLiteral("?"), core::archivIni());
    };
    // Each dialog is left the way its own buttons leave it.
    auto abbrechen = [](QDialog& d) {
        // These two are left by a click, because a plain reject() would pass by whatever their
        // buttons do before closing.
        if (d.objectName() == QLatin1String("Texterfassung"))
            klicke(&d, QStringLiteral("xpButton3"));
        else if (d.objectName() == QLatin1String("Zusatzmodule"))
            klicke(&d, QStringLiteral("xpButton2"));
        else
            d.reject();
    };

    // Rows are filled by position, so a row may stop early but has to fill every field before the
    // last one it needs. At least one of dialog, fenster, meldung and pruefen must be given, or
    // the loop reports that no effect was checked.
    struct Fall {
        const char* eintrag;
        const char* taste = "";         // its key, as the menu shows it
        bool trenner = false;           // a separator stands right before it
        const char* archiv = nullptr;   // chosen in the archive chooser first
        const char* dialog = nullptr;   // the modal dialog it shows (left again)
        const char* fenster = nullptr;  // the window it leaves open (closed again)
        QString meldung = {};           // the message it shows
        // Used only together with meldung, as the button with which that message is answered.
        int antwort = 0;
        // Runs before the script is set up and the item chosen, to bring about a state that the
        // item must visibly change.
        std::function<void()> vorher = {};
        // Runs after the item and its pending events, but before the window named in fenster is
        // closed.
        std::function<void()> pruefen = {};
    };
    // The order is that of the menu bar, and the comparison below relies on it.
    const std::vector<Fall> faelle = {
        {"mnuFile(0)", "", false, nullptr, "DBname"},
        {"mnuFile(1)", "Ctrl+S", false, "DEMO-ARCHIV", nullptr, "Suchen"},
        // An empty inbox: the capture form asks whether to end; "Nein" keeps it open.
        {"mnuFile(3)", "Ctrl+E", true, "DEMO-ARCHIV", nullptr, "Bildanzeige",
         QStringLiteral("Es befindet sich kein weiteres Dokument im Postkorb."), vbNo},
        {"mnuFile(5)",
         "",
         true,
         nullptr,
         nullptr,
         nullptr,
         QStringLiteral("Wollen Sie das Programm beenden?"),
         vbNo,
         {},
         [&] { EXPECT_TRUE(mdi->isVisible()); }},
        // The scan window reads the settings block again; on a folder that has
        // none saved yet the start's defaults stay in force.
        {"mnuEdit(0)",
         "Ctrl+Z",
         false,
         nullptr,
         "frmTwainScan",
         nullptr,
         {},
         0,
         {},
         [&] {
             EXPECT_EQ(core::fensterHintergrund(*mdi), 12632256u);
             EXPECT_EQ(core::globLupenbreite, 200);
             EXPECT_EQ(core::globZoomFaktor, 400);
         }},
        {"mnuEdit(2)", "", true, nullptr, "Postkorb"},
        {"mnuEdit(3)", "", false, nullptr, nullptr, "BrowsePostkorb"},
        {"mnuEdit(5)", "Ctrl+X", true, nullptr, "frmQuelleWaehlen"},
        {"Brevio(1)", "", false, nullptr, "MailDB"},
        {"Brevio(2)", "", false, "POST", "StartBrevio"},
        {"Leiste(1)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         {},
         [&] {
             // The loop has already triggered the item once, which hides the tool bar. Triggering
             // it again tests the way back and leaves the bar visible for the rows that follow.
             // isVisibleTo() asks about the bar's own state, whether or not the main window is on
             // the screen.
             EXPECT_FALSE(finde<QWidget>(mdi, QStringLiteral("Picture1"))->isVisibleTo(mdi));
             finde<QAction>(mdi, QStringLiteral("Leiste(1)"))->trigger();
             EXPECT_TRUE(finde<QWidget>(mdi, QStringLiteral("Picture1"))->isVisibleTo(mdi));
         }},
        {"Leiste(2)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         [] { mainwindow::globTrefferAngedockt = false; },
         [] { EXPECT_TRUE(mainwindow::globTrefferAngedockt); }},
        {"Leiste(3)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         [&] { leeren("SplashScreen"); },
         [&] { EXPECT_NE(ini("SplashScreen"), QStringLiteral("?")); }},
        // All settings at once, not only the key of the item.
        {"Leiste(4)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         [&] {
             // Two keys are blanked so that an item which saved just one of them would be caught.
             leeren("Vorschau");
             leeren("Lupenbreite");
         },
         [&] {
             EXPECT_NE(ini("Vorschau"), QStringLiteral("?"));
             EXPECT_NE(ini("Lupenbreite"), QStringLiteral("?"));
         }},
        {"admin(0)", "", false, nullptr, "User"},
        {"admin(1)", "", false, nullptr, "frmLogin"},
        {"admin(3)", "", true, nullptr, "Wartung"},
        {"admin(5)", "", false, nullptr, "frmDBChange"},
        {"admin(6)", "", false, nullptr, "DBAuswahl"},
        {"admin(7)", "", false, nullptr, "DBAuswahl"},
        {"admin(8)", "", false, "DEMO-ARCHIV", "frmExport"},
        {"admin(9)", "", false, nullptr, "frmDBChange2"},
        {"admin(10)", "", false, nullptr, "frmFormVerw"},
        {"statistik(1)", "", false, nullptr, nullptr, "StatistikForm"},
        {"statistik(2)",
         "",
         false,
         "DEMO-ARCHIV",
         nullptr,
         "Suchen",
         {},
         0,
         {},
         [] { EXPECT_TRUE(archives::globAenderungsmodus); }},
        {"statistik(3)",
         "",
         false,
         nullptr,
         "Texterfassung",
         nullptr,
         {},
         0,
         [] { core::globUebergabe = QStringLiteral("alt"); },
         [] { EXPECT_EQ(core::globUebergabe, QString()); }},
        {"statistik(5)", "", true, nullptr, "Einstellungen"},
        {"Zusatz(1)",
         "",
         false,
         nullptr,
         "Zusatzmodule",
         nullptr,
         {},
         0,
         {},
         [] { EXPECT_EQ(mainwindow::globZusatzprogramme.size(), 2); }},
        {"Zusatz(3)",
         "",
         true,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         {},
         [&] { EXPECT_EQ(gestartet, QStringList{QStringLiteral("/opt/Rechner")}); }},
        {"Zusatz(4)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         {},
         [&] { EXPECT_EQ(gestartet, QStringList{QStringLiteral("/opt/Karten")}); }},
        {"uberlappen(1)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         [&] { zweiFenster(); },
         [&] {
             const auto l = kinder();
             ASSERT_EQ(l.size(), 2);
             EXPECT_NE(l[0]->pos(), l[1]->pos());
             // Both shifts must point the same way: a second window 20 to the right and 20 below
             // gives true on both sides, 20 to the left and 20 above gives false on both, but 20
             // to the right and 20 above fails.
             EXPECT_EQ(l[1]->x() - l[0]->x() > 0, l[1]->y() - l[0]->y() > 0);
         }},
        {"hoizon(2)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         [&] { zweiFenster(); },
         [&] {
             const auto l = kinder();
             ASSERT_EQ(l.size(), 2);
             for (auto* w : l) EXPECT_EQ(w->width(), flaeche().width());
             // The windows lie one below the other without a gap: if the first is 300 high and
             // starts at 0, the second starts at 300. The vertical case checks the same with x and
             // width.
             EXPECT_EQ(l[1]->y(), l[0]->height());
         }},
        {"vertikal(3)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         [&] { zweiFenster(); },
         [&] {
             const auto l = kinder();
             ASSERT_EQ(l.size(), 2);
             for (auto* w : l) EXPECT_EQ(w->height(), flaeche().height());
             EXPECT_EQ(l[1]->x(), l[0]->width());
         }},
        {"anordnen(4)",
         "",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         [&] {
             // Both minimised windows are piled on one spot away from the bottom edge, so the item
             // has to move them and also set them apart.
             for (auto* w : zweiFenster()) {
                 w->showMinimized();
                 w->move(50, 20);
             }
         },
         [&] {
             const auto l = kinder();
             ASSERT_EQ(l.size(), 2);
             // QRect's bottom is the last row inside, top + height - 1. An area 600 high ends at
             // 599, and so does a window 30 high at y = 570.
             for (auto* w : l) EXPECT_EQ(w->geometry().bottom(), flaeche().bottom());
             EXPECT_NE(l[0]->x(), l[1]->x());
         }},
        {"schliessen(5)",
         "",
         true,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         [&] { zweiFenster(); },
         [&] {
             QCoreApplication::processEvents();
             EXPECT_TRUE(kinder().isEmpty());
         }},
        // The manual that belegarium-setup put into the program folder.
        {"mnuHelp(0)",
         "F1",
         false,
         nullptr,
         nullptr,
         nullptr,
         {},
         0,
         {},
         [&] { EXPECT_EQ(geoeffnet, QStringList{ordner + QStringLiteral("/handbuch_Vellura.html")}); }},
        {"mnuHelp(1)", "", false, nullptr, nullptr, "Info"},
        {"mnuHelp(3)", "", true, nullptr, "frmTipps"},
        {"mnuHelp(5)", "", true, nullptr, "frmUpdater"},
    };

    // The table holds exactly the items the menu bar carries.
    QStringList imMenue, inTabelle;
    // Goes one level deep and expects a menu behind every entry of the bar. Lists are compared, so
    // a missing, added or moved item fails until the table has its row in the same place.
    for (QAction* oben : mdi->menuBar()->actions())
        for (QAction* a : oben->menu()->actions())
            if (!a->isSeparator()) imMenue << a->objectName();
    for (const Fall& f : faelle) inTabelle << QString::fromLatin1(f.eintrag);
    EXPECT_EQ(imMenue, inTabelle);

    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.eintrag);
        QAction* a = finde<QAction>(mdi, QString::fromLatin1(f.eintrag));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut().toString(), QLatin1String(f.taste));
        // The action's first associated object is taken to be the menu it stands in; its actions,
        // separators included, show what comes right before the item.
        const QList<QAction*> geschwister = a->associatedObjects().isEmpty()
                                                ? QList<QAction*>{}
                                                : qobject_cast<QMenu*>(a->associatedObjects().first())->actions();
        const qsizetype i = geschwister.indexOf(a);
        // i > 0 covers two cases: the first item, which has nothing before it, and -1 for an item
        // not found. An item at index 2 is compared with the action at index 1.
        EXPECT_EQ(i > 0 && geschwister[i - 1]->isSeparator(), f.trenner);

        // Emptied for each row, so that Zusatz(4) finds /opt/Karten alone and not also the program
        // that Zusatz(3) started.
        geoeffnet.clear();
        gestartet.clear();
        if (f.vorher) f.vorher();
        testhilfe::UiScript ui;
        if (f.archiv) {
            const QString name = QString::fromLatin1(f.archiv);
            // The name is captured by value, because the dialog appears only when the item is
            // chosen, after this block and its local string have ended. Rows that name DBAuswahl
            // as their dialog instead have the chooser cancelled.
            ui.dialog(QStringLiteral("DBAuswahl"), [name](QDialog& d) { archivWaehlen(d, name); });
        }
        if (f.dialog) ui.dialog(QString::fromLatin1(f.dialog), abbrechen);
        if (!f.meldung.isEmpty()) ui.meldung(f.meldung, f.antwort);
        // An item with a key is chosen by its key, as the user does.
        if (*f.taste) {
            mdi->activateWindow();
            // Qt delivers a window shortcut only while its window is active, so the key must not
            // be sent earlier.
            ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
            bereich->setFocus();
            QTest::keySequence(mdi, a->shortcut());
        } else {
            a->trigger();
        }
        // Effects that were only posted have to take place before the checks look for them.
        QCoreApplication::processEvents();
        EXPECT_FALSE(ui.offen());
        // Guards the table itself: a row that expects nothing would otherwise pass without testing
        // anything.
        EXPECT_TRUE(f.dialog || f.fenster || !f.meldung.isEmpty() || f.pruefen) << "no effect checked";
        if (f.pruefen) f.pruefen();
        if (f.fenster) {
            QWidget* w = offenesFenster(QString::fromLatin1(f.fenster));
            ASSERT_NE(w, nullptr) << f.fenster;
            // Processing events by hand does not carry out deleteLater(), hence the explicit
            // DeferredDelete. Without it a closed window could live on into a later row that opens
            // the same one, as mnuFile(1) and statistik(2) both do with "Suchen".
            w->close();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Switched on by statistik(2); being global, it would outlast this test.
    archives::globAenderungsmodus = false;

    // A hidden top menu (the capture form hides eight) takes its keys along:
    // Ctrl+S reaches the focused window and opens no chooser.
    QMenu* datei = finde<QMenu>(mdi, QStringLiteral("mnuFileTop"));
    datei->menuAction()->setVisible(false);
    {
        // Nothing is scripted here, since the key must not bring up anything to answer.
        testhilfe::UiScript ui;
        mdi->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
        bereich->setFocus();
        QTest::keyClick(mdi, Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui.meldungen().empty());
    }
    // Shown again, the menu must still have its key: hiding may only suspend a shortcut, not
    // remove it.
    datei->menuAction()->setVisible(true);
    EXPECT_EQ(finde<QAction>(mdi, QStringLiteral("mnuFile(1)"))->shortcut().toString(), QStringLiteral("Ctrl+S"));
}

// Ctrl+A, C, X, V and Z edit every number box of the administration and
// scan windows as they edit any box: none of them brings the "Numerisches
// Feld!" message (the capture form and Flinkor have the same rule).
TEST_F(Menueweg, BearbeitungstastenInJedemZahlenfeld) {
    struct Fall {
        const char* fenster;
        const char* feld;
        // Builds the window only when its row is reached, so each row has a fresh one, even where
        // two rows test boxes of the same window. The caller owns the result.
        std::function<QDialog*()> machen;
    };
    const std::vector<Fall> faelle = {
        {"Erstellen", "Text4", [] { return new archives::Erstellen; }},
        {"Erstellen", "Text5", [] { return new archives::Erstellen; }},
        {"ErstellenWIZ", "Text4", [] { return new archives::ErstellenWIZ; }},
        {"ErstellenWIZ", "Text5", [] { return new archives::ErstellenWIZ; }},
        {"frmDBChange", "Text4", [] { return new archives::frmDBChange; }},
        {"frmDBChange2", "Text4", [] { return new archives::frmDBChange2; }},
        {"frmTwainScan", "Text1", [] { return new intake::frmTwainScan; }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.fenster << " " << f.feld);
        testhilfe::UiScript ui;  // a message would fail the test
        std::unique_ptr<QDialog> d(f.machen());
        // Shown rather than executed, so that no modal loop holds up the key strokes below.
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
        auto* box = finde<QLineEdit>(d.get(), QLatin1String(f.feld));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // Typed over what the box holds (the length box is never empty).
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("12"));
        QCoreApplication::processEvents();
        ASSERT_EQ(box->text(), QStringLiteral("12"));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(box->selectedText(), QStringLiteral("12"));
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12"));
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        // Not compared with an empty text, because a box that is never empty may fill itself again
        // after the cut.
        EXPECT_NE(box->text(), QStringLiteral("12"));
        QCoreApplication::processEvents();
        // Selects again whatever the box holds by now, so that the paste replaces it. If the box
        // had put back a 1, pasting beside it would give 112 or 121 instead of 12.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), QStringLiteral("12"));
        const QString vorher = box->text();
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        // Asks only that undo changes the text, not which earlier text comes back.
        EXPECT_NE(box->text(), vorher);
        // A letter is still refused.
        if (QLatin1String(f.feld) != QLatin1String("Text5") ||
            QLatin1String(f.fenster) == QLatin1String("frmTwainScan"))
            ui.meldung(QStringLiteral("Bitte nur Ziffern eingeben!"), 0, QStringLiteral(" Numerisches Feld! "));
        // In this table, Text5 of Erstellen and ErstellenWIZ is the box for which no message is
        // entered: there the letter has to be dropped silently. Without a modifier the key types a
        // small q, which is what the next check looks for.
        QTest::keyClick(box, Qt::Key_Q);
        EXPECT_FALSE(box->text().contains(QLatin1Char('q')));
        EXPECT_FALSE(ui.offen());
        d->close();
    }
}

}  // namespace
