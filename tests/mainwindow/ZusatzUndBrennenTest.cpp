/*
 * Drives two parts of the main window's menu from the click to the result on disk: external
 * programs that are registered and then started, and an archive that is copied to a staging folder
 * and written by xorriso to an image or a drive. Dialogs and messages are answered by a UiScript,
 * which has to be filled before the action is triggered. The burn tests reduce a folder to a map
 * of paths and contents, take it once before the burn, and compare it with the archive and with
 * what xorriso extracts again. Their fixture builds on the menu fixture and redirects the staging
 * folder and the drive search, which its TearDown puts back.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "mainwindow/Brennen.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "platform/shell/CdBrennen.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Ui.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// The rows of every table of a database file, as text.
QByteArray tabellen(const QString& datei) {
    namespace dao = platform::dao;
    // Opened for reading only, so that taking the comparison does not change the archive being
    // compared.
    dao::OpenOptions o;
    o.readOnly = true;
    dao::Database db = dao::openDatabase(datei, core::archivkennwort(), o);
    // One line per table: its name, a colon, then the values with a bar after each. The archive
    // made below gives "Archivdaten:Steuer 2026|1|".
    QByteArray r;
    for (const QString& t : db.tableDefs().names()) {
        r += t.toUtf8() + ":";
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM [%1]").arg(t), dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.moveNext())
            for (int i = 0; i < rs.fields().count(); ++i) r += rs.value(i).toByteArray() + "|";
        r += "\n";
    }
    return r;
}

// Every file below a folder, by its path relative to it, with its content;
// a database file with its rows (a copy through the database layer is
// another file with the same rows). The side files of the database layer
// are not part of an archive.
QMap<QString, QByteArray> dateien(const QString& ordner) {
    // QMap sorts by path, so two folders compare equal whatever order the file system lists them
    // in. A folder that does not exist gives an empty map.
    QMap<QString, QByteArray> m;
    // Hidden files are asked for explicitly, as the archive contains one. Folders themselves are
    // not listed, so an empty one makes no difference.
    QDirIterator it(ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.endsWith(QLatin1String("-sperre"))) continue;
        // Lower case, so that DATEN.DAT is also read as a database.
        const QString endung = QFileInfo(p).suffix().toLower();
        m.insert(QDir(ordner).relativeFilePath(p),
                 endung == QLatin1String("mdb") || endung == QLatin1String("dat") ? tabellen(p) : testhilfe::lies(p));
    }
    return m;
}

// Records which windows were shown by name.
class Gezeigt : public QObject {
public:
    // A filter on the application sees the events of its widgets, so a window that opens and
    // closes again within one call is still recorded. A look afterwards could not tell that it had
    // been there.
    Gezeigt() { qApp->installEventFilter(this); }
    ~Gezeigt() override { qApp->removeEventFilter(this); }
    QStringList namen;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The cast relies on the isWidgetType check before it; isWindow leaves out child widgets,
        // which get Show events too.
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            namen << o->objectName();
        // The event is passed on, since this object just listens.
        return false;
    }
};

// Shows the main window over a fresh program folder without a login: the user name and the
// administrator right are set by hand.
class Zusatzmenue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
        core::globBenutzerID = QStringLiteral("Admin");
        core::globProgrammende.globUebergabeNr = 0;
        mdi = mainwindow::frmMDI_instanz();
        mdi->zeigen();
        core::globRechtAdministrator = true;
    }
    void TearDown() override {
        core::Fenster_abmelden();
        core::globProgrammende.globUebergabeNr = 9;  // no question when the window goes
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
        core::globRechtAdministrator = false;
    }
    // The texts of the menu in order, with "-" for a separator, so that a single comparison covers
    // entries, order and separators.
    QStringList zusatzmenue() {
        QStringList l;
        for (QAction* a : finde<QMenu>(mdi, QStringLiteral("Zusatz_Main(0)"))->actions())
            l << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return l;
    }

    testhilfe::Programmordner ordner;
    mainwindow::frmMDI* mdi = nullptr;
};

}  // namespace

// Registered through the window: the entries appear in the menu at once, a
// desktop entry's with its icon, and each starts its program with the
// arguments given.
TEST_F(Zusatzmenue, ZusatzprogrammEinbindenUndStarten) {
    // The script writes its arguments, one per line, to a ".teil" file and then renames it. The
    // log therefore appears complete, and waiting for its existence is enough before reading it.
    const QString protokoll = ordner.datei(QStringLiteral("argumente.txt"));
    // The blank in the file name makes sure that quoted program paths are kept together.
    const QString skript = ordner.datei(QStringLiteral("mein werkzeug.sh"));
    testhilfe::schreibe(
        skript,
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.teil'\nmv '%1.teil' '%1'\n").arg(protokoll).toUtf8());
    // Without the execute bit the script could not be started.
    QFile::setPermissions(skript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString symbol = ordner.datei(QStringLiteral("werkzeug.png"));
    QImage bild(32, 32, QImage::Format_ARGB32);
    bild.fill(Qt::red);
    ASSERT_TRUE(bild.save(symbol));
    const QString eintrag = ordner.datei(QStringLiteral("werkzeug.desktop"));
    // "erstes Argument" must arrive as one argument despite its blank. %f is the placeholder of
    // desktop entries for a file; none is given here, so it has to vanish instead of reaching the
    // program.
    testhilfe::schreibe(eintrag, QStringLiteral("[Desktop Entry]\nType=Application\nName=Werkzeug\n"
                                                "Exec=\"%1\" \"erstes Argument\" %f\nIcon=%2\n")
                                     .arg(skript, symbol)
                                     .toUtf8());

    testhilfe::UiScript ui;
    // The second field takes either the path of a desktop entry or a command line. xpButton3 adds
    // the entry, xpButton2 closes with OK.
    ui.dialog(QStringLiteral("Zusatzmodule"), [&](QDialog& d) {
        tippe(&d, QStringLiteral("Text1"), QStringLiteral("Werkzeug"));
        tippe(&d, QStringLiteral("Text2"), eintrag);
        klicke(&d, QStringLiteral("xpButton3"));
        tippe(&d, QStringLiteral("Text1"), QStringLiteral("Direkt"));
        tippe(&d, QStringLiteral("Text2"), QStringLiteral("\"%1\" --zweites").arg(skript));
        klicke(&d, QStringLiteral("xpButton3"));
        klicke(&d, QStringLiteral("xpButton2"));
    });
    finde<QAction>(mdi, QStringLiteral("Zusatz(1)"))->trigger();
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(zusatzmenue(), QStringList({QStringLiteral("Zusatzprogramme einbinden"), QStringLiteral("-"),
                                          QStringLiteral("Werkzeug"), QStringLiteral("Direkt")}));
    // The first registered program is Zusatz(3). The red 32 by 32 picture is asked for at 16 by 16
    // and checked at its centre, away from edges that scaling might blur; the conversion gives
    // both sides the same pixel format.
    const QImage gezeigt = finde<QAction>(mdi, QStringLiteral("Zusatz(3)"))->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(gezeigt.isNull());
    EXPECT_EQ(gezeigt.convertToFormat(QImage::Format_ARGB32).pixel(8, 8), QColor(Qt::red).rgba());

    // One line per argument: had the blank split the first one, or had %f been passed on, there
    // would be more than one line.
    const std::pair<const char*, QByteArray> starts[] = {{"Zusatz(3)", "erstes Argument\n"},
                                                         {"Zusatz(4)", "--zweites\n"}};
    for (const auto& [item, erwartet] : starts) {
        SCOPED_TRACE(item);
        // Removes the log of the previous start, so that its existence proves this one.
        QFile::remove(protokoll);
        finde<QAction>(mdi, QLatin1String(item))->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(protokoll); }, 60000));
        EXPECT_EQ(testhilfe::lies(protokoll), erwartet);
    }

    // All deleted and OK: only the first item stays, without separator.
    testhilfe::UiScript weg;
    weg.dialog(QStringLiteral("Zusatzmodule"), [&](QDialog& d) {
        auto* grid = finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
        // Row 1 is deleted twice, because the second entry moves up after the first is gone.
        for (int i = 0; i < 2; ++i) {
            grid->setRow(1);
            klicke(&d, QStringLiteral("xpButton4"));
        }
        klicke(&d, QStringLiteral("xpButton2"));
    });
    // The questions come while the dialog is open, one per deletion. Part of the text is enough
    // for the script to recognise a message.
    for (int i = 0; i < 2; ++i) weg.meldung(QStringLiteral("Soll der markierte Eintrag gelöscht"), vbYes);
    finde<QAction>(mdi, QStringLiteral("Zusatz(1)"))->trigger();
    EXPECT_FALSE(weg.offen());
    EXPECT_EQ(zusatzmenue(), QStringList{QStringLiteral("Zusatzprogramme einbinden")});
    EXPECT_TRUE(mainwindow::globZusatzprogramme.isEmpty());
}

namespace {

// Adds an archive with two databases, a binary file and a hidden file to the menu fixture, and
// keeps the burn away from the user's data and from real drives.
class Brennsequenz : public Zusatzmenue {
protected:
    void SetUp() override {
        Zusatzmenue::SetUp();
        // Kept for TearDown, because the variable belongs to the whole test process.
        vorherXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", ordner.datei(QStringLiteral("xdg")).toUtf8());
        // The staging folder follows XDG_DATA_HOME, so it now lies inside the test folder and can
        // be inspected and emptied.
        bereich = ordner.datei(QStringLiteral("xdg/Belegarium/Brennbereich"));
        // Reports no drive, whatever the machine has, so the burn goes to an image file unless a
        // test sets another search.
        platform::shell::setzeLaufwerkssuche([] { return QStringList(); });
        mainwindow::Brennen_anmelden();

        archiv = ordner.datei(QStringLiteral("Archive/Steuer 2026"));
        ASSERT_TRUE(QDir().mkpath(archiv + QStringLiteral("/Bilder/alt")));
        {
            namespace dao = platform::dao;
            // The block closes both databases at its end, before they are read for comparison and
            // before a burn; an archive that is still open makes the burn fail with error 3045.
            dao::Database db = dao::createDatabase(archiv + QStringLiteral("/steuer.mdb"), core::archivkennwort());
            db.execute(
                QStringLiteral("CREATE TABLE Archivdaten (Betreff TEXT, DocID INTEGER PRIMARY KEY AUTOINCREMENT)"));
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Betreff) VALUES ('Steuer 2026')"));
            dao::Database d = dao::createDatabase(archiv + QStringLiteral("/DATEN.DAT"), core::archivkennwort());
            d.execute(QStringLiteral("CREATE TABLE Dokumente (SuchID INTEGER, Bilder BLOB)"));
            d.execute(QStringLiteral("INSERT INTO Dokumente (SuchID, Bilder) VALUES (1, ?)"), {testhilfe::alleBytes()});
        }
        // Umlaut, binary content, a nested folder and a hidden name are what a copy or an image is
        // most likely to lose.
        testhilfe::schreibe(archiv + QStringLiteral("/Bilder/Übersicht.tif"), testhilfe::alleBytes().repeated(300));
        testhilfe::schreibe(archiv + QStringLiteral("/Bilder/alt/.versteckt"), "v");
        // Taken after the archive is finished and before any burn.
        vorher = dateien(archiv);
        // The choice is made here and not in the dialog, since auswahl just closes the chooser.
        // The name differs from the folder name "Steuer 2026" on purpose: the image holds the
        // archive under /STEUER.
        core::globDBName = QStringLiteral("STEUER");
        core::globDBDatei = archiv + QStringLiteral("/steuer.mdb");
        // The archives the user may open, one per line.
        core::globBenutzerDBs = QStringLiteral("POST\r\nSTEUER\r\n");
    }
    void TearDown() override {
        platform::shell::setzeLaufwerkssuche(nullptr);
        // If the variable was not set before, it comes back empty, which the XDG rules treat the
        // same way.
        qputenv("XDG_DATA_HOME", vorherXdg);
        Zusatzmenue::TearDown();
    }
    // The chooser, confirmed or cancelled as the user would.
    static void auswahl(testhilfe::UiScript& ui, bool ok) {
        ui.dialog(QStringLiteral("DBAuswahl"), [ok](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Zu brennende Datenbank auswählen..."));
            // Set before the dialog closes, because the burn reads it as soon as the chooser
            // returns.
            core::globAuswahlAbgebrochen = !ok;
            if (ok)
                d.accept();
            else
                d.reject();
        });
    }
    void brennen() { finde<QAction>(mdi, QStringLiteral("admin(7)"))->trigger(); }
    // Looks for the notice among the existing top-level windows without asking whether it is
    // visible, so a notice that was merely hidden would count as open.
    static bool hinweisOffen() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Brennhinweis")) return true;
        return false;
    }

    QByteArray vorherXdg;
    QString bereich, archiv;
    QMap<QString, QByteArray> vorher;
};

// Runs the tool and returns its output, with an error on a time-out of 60 seconds or an exit code
// other than 0. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
QString xorriso(const QStringList& argumente) {
    QProcess p;
    p.start(QStringLiteral("xorriso"), argumente);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Without a drive the staged archive folder goes into an image the user
// names; everything reads back byte for byte and the archive stays as it was.
TEST_F(Brennsequenz, InEinAbbild) {
    const QString abbild = ordner.datei(QStringLiteral("steuer.iso"));
    // Created before the burn, since it records just what is shown during its lifetime.
    Gezeigt fenster;
    testhilfe::UiScript ui;
    auswahl(ui, true);
    ui.datei({abbild});
    ui.meldung(QStringLiteral("Das CD-Abbild wurde geschrieben:\r\n") + abbild, 0,
               QStringLiteral("Datenbank auf CD brennen"), vbInformation);
    brennen();
    EXPECT_FALSE(ui.offen());
    // Guards the two accesses to the first entry that follow.
    ASSERT_FALSE(ui.dateiDialoge().empty());
    EXPECT_EQ(ui.dateiDialoge()[0].art, DateiDialogArt::Speichern);
    // The suggested file name comes from the archive's name, not from its folder.
    EXPECT_EQ(ui.dateiDialoge()[0].dateiname, QStringLiteral("STEUER.iso"));
    EXPECT_TRUE(fenster.namen.contains(QStringLiteral("Brennhinweis")));
    EXPECT_FALSE(hinweisOffen());

    const QString liste = xorriso({QStringLiteral("-indev"), abbild, QStringLiteral("-find"), QStringLiteral("/"),
                                   QStringLiteral("-type"), QStringLiteral("f")});
    QStringList gefunden;
    // xorriso prints paths in single quotes, and other lines of its output are skipped.
    // '/STEUER/steuer.mdb' with its quotes becomes /STEUER/steuer.mdb.
    for (QString z : liste.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        z = z.trimmed();
        if (z.startsWith(QLatin1Char('\'')) && z.endsWith(QLatin1Char('\''))) gefunden << z.mid(1, z.size() - 2);
    }
    QStringList erwartet;
    for (const QString& rel : vorher.keys()) erwartet << QStringLiteral("/STEUER/") + rel;
    gefunden.sort();
    erwartet.sort();
    // The list from the image is not filtered, unlike the map from dateien, so this also shows
    // that no "-sperre" file was burned along.
    EXPECT_EQ(gefunden, erwartet);

    const QString zurueck = ordner.datei(QStringLiteral("zurueck"));
    // "-osirrox on" is what permits xorriso to copy from the image to the disk.
    xorriso({QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), abbild,
             QStringLiteral("-extract"), QStringLiteral("/"), zurueck});
    EXPECT_EQ(dateien(zurueck + QStringLiteral("/STEUER")), vorher);
    EXPECT_EQ(dateien(archiv), vorher);
    // Written: nothing waits in the staging folder any more.
    EXPECT_TRUE(QDir(bereich).isEmpty());
    // A second burn of the same archive now works again, and replaces the image.
    testhilfe::schreibe(archiv + QStringLiteral("/neu.txt"), "neu");
    testhilfe::UiScript nochmal;
    auswahl(nochmal, true);
    nochmal.datei({abbild});
    nochmal.meldung(QStringLiteral("Das CD-Abbild wurde geschrieben:"));
    brennen();
    EXPECT_FALSE(nochmal.offen());
    // A folder of its own, so that files from the first extraction cannot hide a gap in the second
    // image.
    const QString zweites = ordner.datei(QStringLiteral("zurueck2"));
    xorriso({QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), abbild,
             QStringLiteral("-extract"), QStringLiteral("/"), zweites});
    EXPECT_EQ(dateien(zweites + QStringLiteral("/STEUER")), dateien(archiv));
}

// Refusals and failures: nothing of the archive is staged or written, and
// the notice window is closed.
TEST_F(Brennsequenz, VerweigertOderGescheitert) {
    // Put back after each run, because one case hides xorriso by changing it.
    const QByteArray pfad = qgetenv("PATH");
    const QString kSchonDa = QStringLiteral("Die Daten sind bereits zum Brennen vorgemerkt.");
    // Declared outside the table, so that the case "anderswo offen" can hold the archive open for
    // the whole burn; the loop closes it afterwards.
    platform::dao::Database offen;
    // `vorher` here is the preparation of a case, not the snapshot of the fixture with the same
    // name. `bleibt` lists files, not folders.
    struct Fall {
        const char* was;
        bool ok;
        std::function<void()> vorher;
        std::function<void(testhilfe::UiScript&)> danach;  // what follows the chooser
        bool hinweis;                                      // the notice was shown
        QStringList bleibt;                                // what the staging folder holds afterwards
    };
    const Fall faelle[] = {
        {"abgebrochen", false, {}, {}, false, {}},
        {"nicht erlaubt",
         true,
         [] { core::globBenutzerDBs = QStringLiteral("POST\r\nSTEUER2\r\n"); },
         [](testhilfe::UiScript& ui) {
             // The list holds STEUER2 but not STEUER, so the name has to match a whole line; a
             // mere search for the text would let it through.
             ui.meldung(QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank."), 0,
                        QStringLiteral("Zugriff verweigert"), vbExclamation);
         },
         false,
         {}},
        {"schon vorgemerkt, behalten",
         true,
         [&] {
             QDir().mkpath(bereich + QStringLiteral("/STEUER"));
             // With "No" this older copy must stay as it is and nothing is burned, which `bleibt`
             // checks.
             testhilfe::schreibe(bereich + QStringLiteral("/STEUER/alt.txt"), "alt");
         },
         [&](testhilfe::UiScript& ui) {
             ui.meldung(kSchonDa + QStringLiteral("\r\n\r\nIm Brennbereich liegt noch eine Kopie"), vbNo,
                        QStringLiteral("Datenbank auf CD brennen"), vbQuestion);
         },
         true,
         {QStringLiteral("STEUER/alt.txt")}},
        {"Ordner nicht anzulegen",
         true,
         [&] {
             // 300 characters exceed the 255 that common file systems allow for one name, so
             // creating the folder fails whatever rights the test runs with. The name is also put
             // on the user's list, otherwise the refusal of access would come first.
             core::globDBName = QString(300, QLatin1Char('S'));
             core::globBenutzerDBs = core::globDBName + QStringLiteral("\r\n");
         },
         [&](testhilfe::UiScript& ui) {
             ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: \r\n76  Der Ordner ") + bereich + "/SSS",
                        0, QStringLiteral("Fehler"), vbExclamation);
         },
         true,
         {}},
        {"anderswo offen",
         true,
         [&] { offen = platform::dao::openDatabase(core::globDBDatei, core::archivkennwort()); },
         [&](testhilfe::UiScript& ui) {
             // The text stops at the opening quote, so the check does not depend on which path
             // follows. What was staged until then has to be gone afterwards.
             ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: \r\n3045  '"), 0, QStringLiteral("Fehler"),
                        vbExclamation);
         },
         true,
         {}},
        {"ohne xorriso",
         true,
         [] { qputenv("PATH", "/nirgends"); },
         [](testhilfe::UiScript& ui) {
             ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: \r\n47601  Failed to instantiate CDBurn "
                                       "implementation"),
                        0, QStringLiteral("Fehler"), vbExclamation);
         },
         true,
         {}},
        {"Abbild nicht gewählt", true, {}, [](testhilfe::UiScript& ui) { ui.dateiAbbrechen(); }, true, {}},
        {"Abbild im Brennbereich",
         true,
         {},
         [&](testhilfe::UiScript& ui) {
             // The image is not accepted inside the folder it is made from, and the staged copy is
             // cleaned up as after the other failures.
             ui.datei({bereich + QStringLiteral("/steuer.iso")});
             ui.meldung(QStringLiteral("Das CD-Abbild kann nicht im Brennbereich abgelegt werden"), 0, {},
                        vbExclamation);
         },
         true,
         {}},
        {"Abbild nicht schreibbar",
         true,
         {},
         [&](testhilfe::UiScript& ui) {
             // The folder "fehlt" does not exist, so the file cannot be created there.
             ui.datei({ordner.datei(QStringLiteral("fehlt/steuer.iso"))});
             ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: \r\n70  "), 0, QStringLiteral("Fehler"));
         },
         true,
         {}},
        // Last: a folder of the archive that cannot be made in the staging folder
        // (its path there is too long) is named as it is, not taken for a
        // copy already waiting.
        {"Unterordner nicht anzulegen",
         true,
         [&] {
             // Steps of 201 characters, a slash and 200 letters, until at most 201 are left up to
             // 4090.
             QString tief = archiv;
             while (tief.size() < 4090 - 201) tief += QLatin1Char('/') + QString(200, QLatin1Char('t'));
             // Fills up to exactly 4090: from 3900, a slash and 189 letters. Linux allows 4095
             // characters in a path, so the folder can be made in the archive. Below the test
             // folder the archive's path takes 19 characters and the staged one 34, which makes
             // 4105 there, too long.
             tief += QLatin1Char('/') + QString(4090 - tief.size() - 1, QLatin1Char('u'));
             // The folders stay in the archive, which would make later cases fail too. The
             // comparison with the snapshot still holds, because dateien lists files and these are
             // empty.
             ASSERT_TRUE(QDir().mkpath(tief));
         },
         [&](testhilfe::UiScript& ui) {
             ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: \r\n75  Der Ordner ") + bereich +
                            QStringLiteral("/STEUER/ttt"),
                        0, QStringLiteral("Fehler"), vbExclamation);
         },
         true,
         {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // Each case starts without a staging folder, so what is found there afterwards comes from
        // this case.
        QDir(bereich).removeRecursively();
        // Before the preparation, which may replace the list again.
        core::globBenutzerDBs = QStringLiteral("POST\r\nSTEUER\r\n");
        if (f.vorher) f.vorher();
        Gezeigt fenster;
        testhilfe::UiScript ui;
        auswahl(ui, f.ok);
        if (f.danach) f.danach(ui);
        brennen();
        // PATH, the open database and the name are put back before the checks, since dateien opens
        // the archive's databases and the next case expects the usual name.
        qputenv("PATH", pfad);
        offen.close();
        core::globDBName = QStringLiteral("STEUER");
        EXPECT_FALSE(ui.offen());
        // Shows how far the burn got: a cancelled choice or a refused access ends before the
        // notice, the other cases after it.
        EXPECT_EQ(fenster.namen.contains(QStringLiteral("Brennhinweis")), f.hinweis);
        EXPECT_FALSE(hinweisOffen());
        EXPECT_EQ(QStringList(dateien(bereich).keys()), f.bleibt);
        // No failure may touch the archive itself.
        EXPECT_EQ(dateien(archiv), vorher);
    }
}

// A copy left in the staging folder by a burn that never ended is offered
// for removal; the new copy then goes onto the image, without the old one.
TEST_F(Brennsequenz, ResteImBrennbereichWerdenVerworfen) {
    // Recreates the state of an interrupted burn by hand: a folder with the archive's name and a
    // file the archive does not have.
    QDir().mkpath(bereich + QStringLiteral("/STEUER"));
    testhilfe::schreibe(bereich + QStringLiteral("/STEUER/alt.txt"), "alt");
    const QString abbild = ordner.datei(QStringLiteral("steuer.iso"));
    testhilfe::UiScript ui;
    auswahl(ui, true);
    // The same question as in the case "schon vorgemerkt, behalten", recognised by a later part of
    // its text and answered with yes.
    ui.meldung(QStringLiteral("Soll sie verworfen und das Archiv neu kopiert werden?"), vbYes);
    ui.datei({abbild});
    ui.meldung(QStringLiteral("Das CD-Abbild wurde geschrieben:"));
    brennen();
    EXPECT_FALSE(ui.offen());
    const QString zurueck = ordner.datei(QStringLiteral("zurueck"));
    xorriso({QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), abbild,
             QStringLiteral("-extract"), QStringLiteral("/"), zurueck});
    // The maps must be equal, so a leftover alt.txt in the image would fail here.
    EXPECT_EQ(dateien(zurueck + QStringLiteral("/STEUER")), vorher);
    EXPECT_TRUE(QDir(bereich).isEmpty());
}

// With a drive the same folder goes onto its medium (xorriso's stdio drive
// stands in for a disc here).
TEST_F(Brennsequenz, AufDasLaufwerk) {
    const QString medium = ordner.datei(QStringLiteral("medium.iso"));
    // Replaces the empty search from SetUp. xorriso treats an address with the prefix "stdio:" as
    // a drive whose medium is an ordinary file.
    platform::shell::setzeLaufwerkssuche([&] { return QStringList{QStringLiteral("stdio:") + medium}; });
    testhilfe::UiScript ui;
    auswahl(ui, true);
    ui.meldung(QStringLiteral("Die CD im Laufwerk stdio:%1 wurde geschrieben.").arg(medium), 0,
               QStringLiteral("Datenbank auf CD brennen"), vbInformation);
    brennen();
    EXPECT_FALSE(ui.offen());
    // With a drive present, no file name may be asked for.
    EXPECT_TRUE(ui.dateiDialoge().empty());
    const QString zurueck = ordner.datei(QStringLiteral("zurueck"));
    // The medium is a plain file, so it is read back in the same way as an image.
    xorriso({QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), medium,
             QStringLiteral("-extract"), QStringLiteral("/"), zurueck});
    EXPECT_EQ(dateien(zurueck + QStringLiteral("/STEUER")), vorher);
    EXPECT_TRUE(QDir(bereich).isEmpty());
}
