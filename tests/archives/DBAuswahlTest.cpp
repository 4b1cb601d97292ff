/*
 * Drives the archive chooser dialog the way a user would and checks what it leaves behind: the
 * core globals naming the current archive, the registry rows, the saved column widths and the
 * messages shown. Each dialog test builds real archives in a private installation, queues the
 * expected steps and answers in a UiScript, and only then opens the modal chooser, because the
 * call blocks until the dialog closes. Grid rows and columns count from 1 with row 0 meaning no
 * row, while the Qt view underneath counts from 0. Two plain tests without the fixture cover the
 * registration helpers directly: the archive kind from marker files, path splitting and the demo
 * archive.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/DBAuswahl.h"
#include "archives/Registrierung.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Error.h"

namespace dao = platform::dao;
using namespace archives;
using namespace platform::ui;
using platform::grid::DataGrid;
using testarchiv::kKennwort;

namespace {

// Expected when the database file itself is gone. An archive whose file exists but whose marker is
// missing gets a different message, a question with a No answer.
const QString kNichtGefunden = QStringLiteral(
    "Die Datenbankdatei wurde nicht gefunden.\r\nSie können die Datenbank "
    "suchen und neu registrieren oder eine neue Datenbank anlegen.");

// Gives every test a fresh installation and known globals. Tests call archiv() to create archives,
// then zeige() to open the chooser with its script; the order of the archiv() calls is the row
// order they rely on.
class DBAuswahlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before any dialog opens: the chooser saves its column widths to the user's INI
        // settings, and this sends them into the test's own folder instead of the real profile.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, inst_.datei(QStringLiteral("einst")));
        ASSERT_TRUE(QDir().mkpath(ort()));
        // "alt" is a marker value no archive here uses. A test that finds it afterwards knows the
        // chooser left the global alone; any other value must have been written by the chooser.
        core::globDBDatei = core::globDBName = core::globTabelle = core::globDatenbanktyp = QStringLiteral("alt");
        // Differs from the other globals because a store root is a path with a closing slash. A
        // Normal archive has to empty it, which only shows if it starts out filled.
        core::globAblageLaufwerk = QStringLiteral("/alt/");
        core::globSchreibgeschuetzt = false;
        core::globAuswahlAbgebrochen = false;
    }
    void TearDown() override {
        // A test may have installed a reader that captures its local variables by reference. Those
        // are gone once the test body ends, so the reader must not outlive it.
        setzeMarkerLeser(nullptr);
        mauszeigerZuruecksetzen();
    }
    QString ort() const { return inst_.datei(QStringLiteral("Archive")); }

    // Creates an archive and returns its folder. It is registered as well, so it appears as the
    // next grid row. The database file and the registered name are in capitals: "Erstes" gives a
    // folder Erstes with ERSTES.mdb in it. The parameter has a trailing underscore because extern
    // is a C++ keyword.
    QString archiv(const QString& name, bool extern_ = false) {
        Archivanlage a;
        a.ort = ort();
        a.name = name;
        a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 30}};
        a.externerSpeicher = extern_;
        // Filled in for both kinds of archive, although only an external one may later show up in
        // globAblageLaufwerk. The closing slash is part of the value the tests compare.
        a.laufwerk = inst_.datei(QStringLiteral("Speicher")) + QLatin1Char('/');
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        return archivOrdner(ort(), name);
    }

    // Expects the chooser next; `schritte` drives it while it is open.
    void erwarte(testhilfe::UiScript& ui, std::function<void(QDialog&, DataGrid&)> schritte) {
        // The steps are captured by value, since the parameter of this method no longer exists
        // when the dialog finally opens and the script calls them.
        ui.dialog(QStringLiteral("DBAuswahl"), [schritte](QDialog& d) {
            DataGrid* g = testhilfe::finde<DataGrid>(&d, QStringLiteral("Grid1"));
            if (g) schritte(d, *g);
            // Closes a dialog the steps left open, otherwise the modal call would never return. A
            // failed ASSERT inside the steps leaves only that lambda and ends up here too. Tests
            // that care whether a button closed the dialog must therefore read isVisible() inside
            // their steps.
            if (d.isVisible()) d.reject();
        });
    }
    // Blocks until the dialog is closed, so everything it is going to show has to be queued
    // beforehand.
    void oeffne(DBAuswahl::Zweck zweck = DBAuswahl::Zweck::Auswahl) {
        DBAuswahl dlg(nullptr, zweck);
        zeigeModal(dlg);
    }
    // The chooser with `schritte`; `danach` queues what it shows meanwhile.
    void zeige(testhilfe::UiScript& ui, std::function<void(QDialog&, DataGrid&)> schritte,
               DBAuswahl::Zweck zweck = DBAuswahl::Zweck::Auswahl,
               std::function<void(testhilfe::UiScript&)> danach = {}) {
        // The chooser is queued first and its messages and file dialogs after it, in the order in
        // which they will appear; opening comes last.
        erwarte(ui, std::move(schritte));
        if (danach) danach(ui);
        oeffne(zweck);
    }

    testarchiv::Installation inst_;
};

// Choosing an external archive and then a Normal one with the same script shows that the second
// choice overwrites every value of the first, including those that have to become empty.
TEST_F(DBAuswahlTest, OkSetztDasAktuelleArchiv) {
    archiv(QStringLiteral("Erstes"));
    const QString extern_ = archiv(QStringLiteral("Ablage-X"), true);
    testhilfe::UiScript ui;
    bool offen = true;
    zeige(ui, [&](QDialog& d, DataGrid& g) {
        ASSERT_EQ(g.Rows(), 2);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Registrierte Datenbank auswählen..."));
        // Column 1 holds the folder path and stays hidden until Check1 is ticked; column 2 holds
        // the name.
        EXPECT_FALSE(g.columnVisible(1));
        EXPECT_EQ(g.text(2, 2), QStringLiteral("ABLAGE-X"));
        g.setRow(2);
        testhilfe::klicke(&d, QStringLiteral("xpButton2"));
        // Read here, before the helper rejects any dialog still open, so that false proves the
        // button itself closed it.
        offen = d.isVisible();
    });
    EXPECT_FALSE(offen);
    EXPECT_FALSE(core::globAuswahlAbgebrochen);
    EXPECT_EQ(core::globDatenbanktyp, QStringLiteral("Extern"));
    EXPECT_EQ(core::globDBDatei, extern_ + QStringLiteral("/ABLAGE-X.mdb"));
    EXPECT_EQ(core::globDBName, QStringLiteral("ABLAGE-X"));
    EXPECT_EQ(core::globTabelle, QStringLiteral("Archivdaten"));
    EXPECT_EQ(core::globAblageLaufwerk, inst_.datei(QStringLiteral("Speicher")) + QLatin1Char('/'));
    EXPECT_FALSE(core::globSchreibgeschuetzt);

    // A Normal archive after an external one: no store root is left behind;
    // a read-only file is reported; a file renamed in another case is found.
    const QString erstes = ort() + QStringLiteral("/Erstes");
    QFile::rename(erstes + QStringLiteral("/ERSTES.mdb"), erstes + QStringLiteral("/Erstes.MDB"));
    // Without write permission the archive can still be chosen, but globSchreibgeschuetzt must
    // turn true. It was false after the first choice, so the check below cannot pass on a leftover
    // value.
    QFile::setPermissions(erstes + QStringLiteral("/Erstes.MDB"), QFile::ReadOwner | QFile::ReadGroup);
    zeige(ui, [&](QDialog& d, DataGrid& g) {
        g.setRow(1);
        testhilfe::klicke(&d, QStringLiteral("xpButton2"));
    });
    EXPECT_EQ(core::globDBDatei, erstes + QStringLiteral("/Erstes.MDB"));
    EXPECT_EQ(core::globDatenbanktyp, QStringLiteral("Normal"));
    EXPECT_TRUE(core::globAblageLaufwerk.isEmpty());
    EXPECT_TRUE(core::globSchreibgeschuetzt);
}

// With an empty registry there is no row to take. OK must leave the dialog open, and only the
// cancel button sets globAuswahlAbgebrochen, with the old archive name kept.
TEST_F(DBAuswahlTest, OhneZeileTutOkNichtsUndAbbruchMeldetDenAbbruch) {
    testhilfe::UiScript ui;
    bool nachOk = false;
    zeige(ui, [&](QDialog& d, DataGrid& g) {
        EXPECT_EQ(g.Rows(), 0);
        testhilfe::klicke(&d, QStringLiteral("xpButton2"));
        nachOk = d.isVisible();
        testhilfe::klicke(&d, QStringLiteral("xpButton1"));
    });
    EXPECT_TRUE(nachOk);
    EXPECT_TRUE(core::globAuswahlAbgebrochen);
    EXPECT_EQ(core::globDBName, QStringLiteral("alt"));
}

TEST_F(DBAuswahlTest, FehlendeDateienLassenDasAktuelleArchivUnveraendert) {
    const QString weg = archiv(QStringLiteral("Weg"));
    const QString ohneMarker = archiv(QStringLiteral("OhneMarker"), true);
    // Two different kinds of damage: row 1 loses its whole folder, row 2 keeps its database and
    // loses only the marker file that names the store root.
    QDir(weg).removeRecursively();
    QFile::remove(ohneMarker + QStringLiteral("/Extern.TXT"));
    testhilfe::UiScript ui;
    // Set to true beforehand so that the check at the end can tell that the chooser run cleared
    // it.
    globAenderungsmodus = true;
    zeige(
        ui,
        [&](QDialog& d, DataGrid& g) {
            g.setRow(1);
            testhilfe::klicke(&d, QStringLiteral("xpButton2"));
            EXPECT_TRUE(d.isVisible());
            g.setRow(2);
            testhilfe::klicke(&d, QStringLiteral("xpButton2"));
            EXPECT_TRUE(d.isVisible());
        },
        DBAuswahl::Zweck::Auswahl,
        [&](testhilfe::UiScript& u) {
            // The answers are used in the order of the clicks: the plain message belongs to row 1,
            // the question to row 2. Answering No avoids the search, so no file dialog has to be
            // queued.
            u.meldung(kNichtGefunden, 0, QStringLiteral("Datenbank nicht gefunden!"), vbCritical)
                .meldung(QStringLiteral("Die Datenbank wurde nicht gefunden!\r\nWollen Sie danach suchen und die "
                                        "Datenbank neu registrieren?"),
                         vbNo, QStringLiteral("Datenbank nicht gefunden!"), vbCritical);
        });
    // Looping over pointers checks the four globals as they are now; all must still hold the
    // marker value, since neither failed choice may switch the archive halfway.
    for (const QString* v : {&core::globDBDatei, &core::globDBName, &core::globDatenbanktyp, &core::globTabelle})
        EXPECT_EQ(*v, QStringLiteral("alt"));
    EXPECT_FALSE(globAenderungsmodus);
}

TEST_F(DBAuswahlTest, FehlenderDatentraegerWirdNachWiederholenGelesen) {
    archiv(QStringLiteral("CD-Archiv"), true);
    int versuche = 0;
    // Stands in for a removable disc: the first read fails with error 52, the second returns a
    // store root. The count of 2 proves that Retry reads again exactly once.
    setzeMarkerLeser([&](const QString&) -> QString {
        if (++versuche == 1) throw platform::Error(52, QStringLiteral("Dateiname oder -nummer falsch"));
        return QStringLiteral("/media/cd/");
    });
    testhilfe::UiScript ui;
    // No row is set here, so the click also relies on the chooser standing on the first row when
    // it opens.
    zeige(
        ui, [&](QDialog& d, DataGrid&) { testhilfe::klicke(&d, QStringLiteral("xpButton2")); },
        DBAuswahl::Zweck::Auswahl,
        [&](testhilfe::UiScript& u) {
            u.meldung(QStringLiteral("Bitte legen Sie die richtige CD/DVD ein."), vbRetry,
                      QStringLiteral("Datenträger nicht gefunden!"), vbCritical);
        });
    EXPECT_EQ(versuche, 2);
    EXPECT_EQ(core::globAblageLaufwerk, QStringLiteral("/media/cd/"));
    EXPECT_EQ(core::globDBName, QStringLiteral("CD-ARCHIV"));
    EXPECT_EQ(ui.meldungen().at(0).buttons, vbRetryCancel);
}

// Four file selections in a row: a foreign database, a mail archive, an archive already registered
// and a cancelled dialog. Only the mail archive may add a row, taking the grid from 1 to 2.
TEST_F(DBAuswahlTest, RegistriertArchiveMitIhrerArtUndLehntFremdeDateienAb) {
    const QString normal = archiv(QStringLiteral("Zweimal"));
    // A plain SQLite file without the archive's tables.
    const QString fremd = inst_.datei(QStringLiteral("fremd.mdb"));
    {
        // This file does have a table called Archivdaten, but with a single column A and no
        // password, so the table name alone must not be enough for acceptance. The surrounding
        // block destroys the handle before the chooser opens the file.
        dao::Database db = dao::createDatabase(fremd);
        dao::TableDef t = db.createTableDef(QStringLiteral("Archivdaten"));
        t.fields().append(t.createField(QStringLiteral("A"), dao::dbText, 10));
        db.tableDefs().append(t);
    }
    // A mail archive: Archivdaten without DocID, Verwaltung, MailDB.TXT with a store root.
    const QString mailOrdner = inst_.datei(QStringLiteral("Post"));
    QDir().mkpath(mailOrdner);
    {
        dao::Database db = dao::createDatabase(mailOrdner + QStringLiteral("/POST.mdb"), kKennwort);
        for (const char* name : {"Archivdaten", "Verwaltung"}) {
            dao::TableDef t = db.createTableDef(QString::fromLatin1(name));
            t.fields().append(t.createField(QStringLiteral("MaximalSize"), dao::dbLong));
            db.tableDefs().append(t);
        }
    }
    testhilfe::schreibe(mailOrdner + QStringLiteral("/MailDB.TXT"),
                        "/srv/mails/\r\nDiese Datenbank ist ein Mailarchiv.\r\n");
    // Both marker files now lie in the folder. The expected kind is MailExtern, so the mail marker
    // has to win over Extern.TXT.
    testhilfe::schreibe(mailOrdner + QStringLiteral("/Extern.TXT"), "/x/\r\n");

    testhilfe::UiScript ui;
    zeige(
        ui,
        [&](QDialog& d, DataGrid& g) {
            // When registering there is nothing to choose, so the OK button is hidden. isVisibleTo
            // asks about the button's own state relative to the dialog.
            EXPECT_FALSE(testhilfe::finde<QPushButton>(&d, QStringLiteral("xpButton2"))->isVisibleTo(&d));
            for (int i = 0; i < 4; ++i) testhilfe::klicke(&d, QStringLiteral("xpButton3"));
            EXPECT_EQ(g.Rows(), 2);
            // In this mode a double click chooses nothing.
            QTest::mouseDClick(g.view()->viewport(), Qt::LeftButton, {},
                               g.view()->visualRect(g.view()->model()->index(0, 1)).center());
            EXPECT_TRUE(d.isVisible());
        },
        DBAuswahl::Zweck::Registrieren,
        [&](testhilfe::UiScript& u) {
            // One entry per click on xpButton3: the foreign file with its refusal, the mail
            // archive without any message, the known archive with its notice, then the cancelled
            // file dialog.
            u.datei({fremd})
                .meldung(
                    QStringLiteral("Bei der ausgewählten Datenbank handelt es sich nicht um ein Vellura - Archiv.\r\n"
                                   "Die Datei oder Datenbank kann nicht registriert werden."),
                    0, QStringLiteral("Falsches Datenformat"), vbExclamation)
                .datei({mailOrdner + QStringLiteral("/POST.mdb")})
                .datei({normal + QStringLiteral("/ZWEIMAL.mdb")})
                .meldung(QStringLiteral("Die Datenbank ZWEIMAL ist bereits registriert."), 0,
                         QStringLiteral("Bereits registriert"), vbInformation)
                .dateiAbbrechen();
        });
    // Each entry reads folder|name|kind. The order is that of registration, so the archive made by
    // archiv() comes before the one added through the dialog.
    EXPECT_EQ(testarchiv::registry(), QStringList({normal + QStringLiteral("|ZWEIMAL|Normal"),
                                                   mailOrdner + QStringLiteral("|POST|MailExtern")}));
    ASSERT_FALSE(ui.dateiDialoge().empty());
    // Not the program folder with its own files: the user's documents.
    EXPECT_EQ(ui.dateiDialoge().front().verzeichnis, testhilfe::dokumentordner());
}

// An archive registered already, also reached through a link to its folder,
// is named and not added again; its row becomes the chosen one. A row whose
// file has gone (the archive moved) does not stop the archive's new place.
TEST_F(DBAuswahlTest, ZweimalRegistrierenSagtEsUndFuegtNichtsHinzu) {
    const QString erstes = archiv(QStringLiteral("Erstes"));
    const QString zweites = archiv(QStringLiteral("Zweites"));
    const QString verweis = inst_.datei(QStringLiteral("Verweis"));
    // Gives the same folder a second path. Comparing path strings would see a new archive here;
    // the test expects the link to be recognised.
    ASSERT_TRUE(QFile::link(zweites, verweis));
    // "Erstes" moves: its registered folder is gone.
    const QString neu = inst_.datei(QStringLiteral("Neu/Erstes"));
    ASSERT_TRUE(QDir().mkpath(inst_.datei(QStringLiteral("Neu"))));
    ASSERT_TRUE(QDir().rename(erstes, neu));
    const QString schon = QStringLiteral(
        "Die Datenbank ZWEITES ist bereits registriert.\r\n"
        "Sie wird nicht noch einmal eingetragen.");
    testhilfe::UiScript ui;
    zeige(
        ui,
        [&](QDialog& d, DataGrid& g) {
            // Back to row 1 before each attempt, so that finding row 2 afterwards shows the
            // chooser moved there by itself.
            g.setRow(1);
            testhilfe::klicke(&d, QStringLiteral("xpButton3"));
            EXPECT_EQ(g.Rows(), 2);
            EXPECT_EQ(g.Row(), 2);
            g.setRow(1);
            testhilfe::klicke(&d, QStringLiteral("xpButton3"));
            EXPECT_EQ(g.Row(), 2);
            testhilfe::klicke(&d, QStringLiteral("xpButton3"));
            // The moved archive has the same name ERSTES as the dead row 1, yet is added as a
            // third row. The old row stays, as the registry check below confirms.
            EXPECT_EQ(g.Rows(), 3);
        },
        DBAuswahl::Zweck::Registrieren,
        [&](testhilfe::UiScript& u) {
            u.datei({zweites + QStringLiteral("/ZWEITES.mdb")})
                .meldung(schon, 0, QStringLiteral("Bereits registriert"), vbInformation)
                .datei({verweis + QStringLiteral("/ZWEITES.mdb")})
                .meldung(schon, 0, QStringLiteral("Bereits registriert"), vbInformation)
                .datei({neu + QStringLiteral("/ERSTES.mdb")});
        });
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(testarchiv::registry(),
              QStringList({erstes + QStringLiteral("|ERSTES|Normal"), zweites + QStringLiteral("|ZWEITES|Normal"),
                           neu + QStringLiteral("|ERSTES|Normal")}));
}

TEST_F(DBAuswahlTest, EntfernenFragtUndLoeschtNurDieRegistrierung) {
    const QString a = archiv(QStringLiteral("Eins"));
    archiv(QStringLiteral("Zwei"));
    testhilfe::UiScript ui;
    const QString frage = QStringLiteral("Soll die markierte Datenbank aus der Registrierung entfernt werden?");
    zeige(
        ui,
        [&](QDialog& d, DataGrid& g) {
            testhilfe::klicke(&d, QStringLiteral("xpButton5"));  // default No
            EXPECT_EQ(g.Rows(), 2);
            // Row 0 means nothing is marked. Even with a Yes queued for this click, both rows must
            // remain.
            g.setRow(0);
            testhilfe::klicke(&d, QStringLiteral("xpButton5"));  // no row: nothing
            EXPECT_EQ(g.Rows(), 2);
            g.setRow(1);
            testhilfe::klicke(&d, QStringLiteral("xpButton5"));
            EXPECT_EQ(g.Rows(), 1);
            // The grid must not be left with its own row deletion switched on after the button has
            // removed a row.
            EXPECT_FALSE(g.AllowDelete());
        },
        DBAuswahl::Zweck::Auswahl,
        [&](testhilfe::UiScript& u) {
            // Three answers for three clicks. The first passes 0, which takes the default button;
            // the check on standardKnopf below shows this is index 1, the No button. The other two
            // answer Yes.
            u.meldung(frage, 0, QStringLiteral("Wichtige Frage"), vbQuestion)
                .meldung(frage, vbYes)
                .meldung(frage, vbYes);
        });
    EXPECT_EQ(ui.meldungen().at(0).standardKnopf, 1);
    EXPECT_EQ(testarchiv::registry().size(), 1);
    // Removing works on the registry alone; the archive's database must still be on disk.
    EXPECT_TRUE(QFileInfo::exists(a + QStringLiteral("/EINS.mdb")));
}

TEST_F(DBAuswahlTest, SpaltenlayoutUndSuchpfadeUndSortierung) {
    archiv(QStringLiteral("B-Archiv"));
    archiv(QStringLiteral("A-Archiv"));
    testhilfe::UiScript ui;
    zeige(ui, [&](QDialog& d, DataGrid& g) {
        // Section 1 of the Qt header is grid column 2, the name column. It is set to 200 pixels,
        // while the grid counts 15 units to the pixel: 200 * 15 = 3000, the width looked for
        // below.
        g.view()->horizontalHeader()->resizeSection(1, 200);
        testhilfe::klicke(&d, QStringLiteral("Check1"));
        EXPECT_TRUE(g.columnVisible(1));
        testhilfe::klicke(&d, QStringLiteral("Check1"));
        EXPECT_FALSE(g.columnVisible(1));
        QHeaderView* h = g.view()->horizontalHeader();
        // Clicks 5 pixels inside the left edge of the name column's header to sort by it. B-Archiv
        // was registered first, so A-ARCHIV in row 1 can only come from the sort.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
        EXPECT_EQ(g.text(1, 2), QStringLiteral("A-ARCHIV"));
    });
    // Opened after the dialog has closed, with the path set in SetUp, so it reads what the chooser
    // really wrote.
    QSettings ini(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Belegarium"),
                  QStringLiteral("Belegarium"));
    EXPECT_TRUE(ini.value(QStringLiteral("DataGrid/GridWidth")).toString().contains(QStringLiteral("2:3000")));
    // A second, newly built chooser has to restore the width from the settings; nothing is carried
    // over in memory by the first dialog object.
    zeige(ui, [&](QDialog&, DataGrid& g) { EXPECT_EQ(g.columnWidth(2), 3000); });
}

TEST(Registrierung, ArtAusDenMarkerdateien) {
    testhilfe::Programmordner p;
    struct Fall {
        const char* datei;
        const char* inhalt;
        const char* art;
    };
    // File names match in any letter case. No marker means Normal, and Extern.TXT means Extern.
    // For the mail marker the first line decides: the plain sentence gives Mail, a store root
    // gives MailExtern, even when the sentence does not follow it.
    const Fall faelle[] = {
        {nullptr, nullptr, "Normal"},
        {"Extern.TXT", "e:\\\r\n", "Extern"},
        {"extern.txt", "/srv/x/\r\n", "Extern"},
        {"MAILDB.TXT", "Diese Datenbank ist ein Mailarchiv.\r\n", "Mail"},
        {"MailDB.TXT", "e:\\\r\nDiese Datenbank ist ein Mailarchiv.\r\n", "MailExtern"},
        {"maildb.txt", "/mnt/worm/\r\n", "MailExtern"},
    };
    int n = 0;
    for (const Fall& f : faelle) {
        // A new numbered folder for each case, so that no marker from an earlier case is found
        // again.
        const QString ordner = p.datei(QString::number(++n));
        QDir().mkpath(ordner);
        if (f.datei) testhilfe::schreibe(ordner + QLatin1Char('/') + QLatin1String(f.datei), f.inhalt);
        EXPECT_EQ(Archivart_ermitteln(ordner), QLatin1String(f.art)) << n;
    }
    EXPECT_EQ(Pfad_zerlegen(QStringLiteral("/a/b.c/Ablage-2006.mdb")).ordner, QStringLiteral("/a/b.c"));
    EXPECT_EQ(Pfad_zerlegen(QStringLiteral("/a/b.c/Ablage-2006.mdb")).name, QStringLiteral("Ablage-2006"));
    // The name loses its last four characters, whatever the extension is: "abc.accdb" has nine, so
    // "abc.a" is left. That fits ".mdb" exactly, and callers must not expect longer extensions to
    // be cut cleanly.
    EXPECT_EQ(Pfad_zerlegen(QStringLiteral("/x/abc.accdb")).name, QStringLiteral("abc.a"));
}

TEST(Registrierung, DemoarchivWirdAuchOhneOrdnerEingetragen) {
    testarchiv::Installation inst;
    Demoarchiv_registrieren();
    EXPECT_EQ(testarchiv::registry(),
              QStringList({inst.datei(QStringLiteral("Demo-Archiv")) + QStringLiteral("|DEMO-ARCHIV|Normal")}));
    // With the administration database gone, the second call cannot register anything. It must
    // return without throwing, since an escaping exception would fail the test.
    QFile::remove(core::verwaltungMdb());
    Demoarchiv_registrieren();  // passes over the failure
}

// Long names and paths are shown whole, and each cell names its text as
// its tool tip.
TEST_F(DBAuswahlTest, LangeNamenUndPfadeStehenGanz) {
    const QString ordner = archiv(QStringLiteral("Ablage-Steuerberatung-Jahresabschluss"));
    const QString name = QStringLiteral("ABLAGE-STEUERBERATUNG-JAHRESABSCHLUSS");
    testhilfe::UiScript ui;
    zeige(ui, [&](QDialog& d, DataGrid& g) {
        const QFontMetrics fm(g.view()->font());
        EXPECT_GE(g.view()->horizontalHeader()->sectionSize(1), fm.horizontalAdvance(name));
        // Row 0, column 1 of the model is the name in grid row 1, column 2.
        const QModelIndex zelle = g.view()->model()->index(0, 1);
        EXPECT_EQ(zelle.data(Qt::ToolTipRole).toString(), name);
        testhilfe::klicke(&d, QStringLiteral("Check1"));
        // The path column has to fit its text or, for a path wider than the window, reach at least
        // the dialog width less 60 pixels. Without that limit the test would depend on how long
        // the temporary folder's path is.
        EXPECT_GE(g.view()->horizontalHeader()->sectionSize(0), std::min(fm.horizontalAdvance(ordner), d.width() - 60));
    });
}

}  // namespace

namespace {

// The chooser stands on the archive worked in last ([Datenbank] LastDB, as
// the capture form writes it and Flinkor reads it), also when the file name
// there has another letter case; Enter takes it. Without LastDB, or with
// one that names no registered archive, it stands on the first row.
TEST_F(DBAuswahlTest, StehtAufDemZuletztBenutztenArchiv) {
    archiv(QStringLiteral("Erstes"));
    const QString zweites = archiv(QStringLiteral("Zweites"));
    archiv(QStringLiteral("Drittes"));
    // The last case has the same file name as row 2 but lies in another folder, and row 1 is
    // expected. The whole path must match, not just the name; only letter case may differ.
    const struct {
        const char* fall;
        QString lastDB;
        long zeile;
    } faelle[] = {
        {"ohne", QString(), 1},
        {"zweites", zweites + QStringLiteral("/ZWEITES.mdb"), 2},
        {"andere Schreibung", zweites + QStringLiteral("/Zweites.MDB"), 2},
        {"unbekannt", inst_.datei(QStringLiteral("Anderswo/ZWEITES.mdb")), 1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // The result is checked only for entries that name a file; for the empty one the test
        // makes no demand on it.
        const bool gespeichert = core::LetzteDB_speichern(f.lastDB);
        if (!f.lastDB.isEmpty()) {
            ASSERT_TRUE(gespeichert);
        }
        testhilfe::UiScript ui;
        // If the steps stop early, -1 remains and the comparison with the expected row fails
        // instead of passing unnoticed.
        long zeile = -1;
        zeige(ui, [&](QDialog& d, DataGrid& g) {
            ASSERT_EQ(g.Rows(), 3);
            zeile = g.Row();
            auto* view = g.view();
            // The view's current index has to agree with the grid's row, 0-based against 1-based,
            // so that keyboard use starts from the row shown as chosen.
            EXPECT_EQ(view->currentIndex().row() + 1, zeile);
            QTest::keyClick(&d, Qt::Key_Return);
        });
        EXPECT_EQ(zeile, f.zeile);
        EXPECT_FALSE(core::globAuswahlAbgebrochen);
        // Enter takes the row the chooser stands on: row 2 is ZWEITES, and the remaining cases
        // expect row 1, ERSTES.
        EXPECT_EQ(core::globDBName, f.zeile == 2 ? QStringLiteral("ZWEITES") : QStringLiteral("ERSTES"));
    }
}

}  // namespace
