/*
 * Gives search tests real archives to work on: a template folder is built once with records and
 * mails from fixed lists, and each test runs on its own copy of it. SetUpTestSuite finds or builds
 * the template, SetUp copies it, points the program's global state at the record archive and
 * fetches the main window, and TearDown takes the windows down again. The current archive lives in
 * globals, so a test switches it with belegeWaehlen and postWaehlen instead of passing it along.
 * The remaining helpers run a mask search and read a grid back as string lists for comparison.
 */
#pragma once
// A program folder with a document archive "Belege" and a mail archive
// "Post", the current archive set to one of them, and the main window.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "archives/Archivformat.h"
#include "archives/DBAuswahl.h"
#include "archives/Testarchiv.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Prozeduren.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Datum.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchabfrage.h"
#include "search/Suchen.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "support/TestSupport.h"

namespace suchtest {

namespace dao = platform::dao;

// An invalid QVariant stands for a field without a value, unlike the empty string in notizen.
struct Beleg {
    QString name;
    QVariant betrag, datum, nummer;
    QString notizen;
    QVariant volltext;
};

// DocIDs 1 to 5 in this order.
inline const QList<Beleg>& belege() {
    // The rows overlap on purpose-sized pieces: "Mai" begins both "Maier" and "Mai-Schulz", and 42
    // is also contained in 142 and 420. "O'Brien" carries a quote character, "Ämter" an umlaut,
    // and "Huber" has neither amount nor date. Changing a value or the order shifts the expected
    // hits and DocIDs of tests that use them.
    static const QList<Beleg> b{
        {"Maier", QVariant::fromValue(dao::Currency{125000}), QDate(2020, 3, 1), 42, "Rechnung Mai",
         "Wartung der Heizung"},
        {"O'Brien", QVariant::fromValue(dao::Currency{12345000}), QDate(2021, 7, 15), 142, "", QVariant()},
        {"Mai-Schulz", QVariant::fromValue(dao::Currency{9900}), QDate(2020, 12, 31), 7, "Mahnung", "Heizöl Lieferung"},
        {"Huber", QVariant(), QVariant(), 420, "", "Angebot"},
        {"Ämter", QVariant::fromValue(dao::Currency{500000}), QDate(2019, 1, 2), 5, "zweite Mahnung", "Rechnung"},
    };
    return b;
}

struct Mail {
    QString absender, betreff;
    QDate datum;
    QString uhrzeit;
    QString inhalt;
};
// Filed in this order (IDs 1 to 4); newest first is 3, 1, 4, 2.
inline const QList<Mail>& mails() {
    // Mails 1 and 3 share the date 2 May 2023, so only the time decides between them: 14:30 puts 3
    // before 1.
    static const QList<Mail> m{
        {"anna@example.org", "Angebot", QDate(2023, 5, 2), "09:15:00", "Das Angebot anbei"},
        {"bernd@example.org", "Frage", QDate(2022, 1, 10), "17:00:00", "Eine Frage"},
        {"clara@example.org", "Termin", QDate(2023, 5, 2), "14:30:00", "Termin am Montag"},
        {"dora@example.org", "Rechnung", QDate(2023, 1, 20), "08:00:00", "Rechnung Januar"},
    };
    return m;
}

// Copies a folder tree.
inline void kopieren(const QString& von, const QString& nach) {
    QDir(nach).mkpath(QStringLiteral("."));
    const QDir q(von);
    // Hidden entries are copied too. Without NoDotAndDotDot the recursion would run into the
    // folder itself and its parent.
    for (const QFileInfo& i : q.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString ziel = nach + QLatin1Char('/') + i.fileName();
        if (i.isDir())
            kopieren(i.filePath(), ziel);
        else {
            // QFile::copy does not overwrite: a file already present at the target keeps its
            // content.
            QFile::copy(i.filePath(), ziel);
            QFile::setPermissions(ziel, QFile::permissions(i.filePath()));
        }
    }
}

class Archivtest : public ::testing::Test {
protected:
    // The archives are made once (keyed databases are slow to open) and
    // copied into each test's own program folder.
    // Kept beside the test binary for the next test processes (ctest runs
    // each test in its own); bump the number when the fixture changes.
    static void SetUpTestSuite() {
        // Set before the early return, because SetUp needs the path even when the template already
        // exists.
        vorlage = QStringLiteral(BELEGARIUM_TEST_BIN "/suchvorlage-5");
        if (QFile::exists(vorlage + QStringLiteral("/fertig"))) return;
        testarchiv::Installation bau;
        vorlageBauen(bau.pfad());
        // Written only after both archives are built, so a template that has this file is
        // complete.
        testhilfe::schreibe(bau.datei(QStringLiteral("fertig")), "1");
        // The process number keeps test processes that build at the same time out of each other's
        // folder. The copy lies beside the final name, so the rename below stays within one parent
        // folder.
        const QString zwischen = vorlage + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        kopieren(bau.pfad(), zwischen);
        // The rename fails when another process has put its template there first; this process
        // then drops its own copy and uses that one.
        if (!QDir().rename(zwischen, vorlage)) QDir(zwischen).removeRecursively();
    }
    static void vorlageBauen(const QString& ort) {
        archives::Archivanlage a;
        a.ort = ort;
        a.name = QStringLiteral("Belege");
        // The order of these fields is the order in which d.werte is filled below.
        a.felder = {{QStringLiteral("Name"), QStringLiteral("Text"), 40},
                    {QStringLiteral("Betrag"), QStringLiteral("Währung"), 0},
                    {QStringLiteral("Belegdatum"), QStringLiteral("Datum"), 0},
                    {QStringLiteral("Nummer"), QStringLiteral("Zahl"), 0}};
        a.maximalSize = 1234;
        archives::Archiv_anlegen(a, core::archivkennwort(), core::verwaltungMdb());
        const QString datei = archives::archivDatei(archives::archivOrdner(ort, a.name), a.name);
        // One small text file serves as the single page of each record.
        const QString seite = ort + QStringLiteral("/seite.txt");
        testhilfe::schreibe(seite, "Seite");
        archives::Archivort o{datei, a.name, QStringLiteral("Normal"), {}, false};
        for (const Beleg& b : belege()) {
            archives::Datensatz d;
            d.werte = {b.name, b.betrag, b.datum, b.nummer};
            d.notizen = b.notizen;
            d.docTyp = QStringLiteral("TXT");
            d.zeitstempel = QStringLiteral("01.01.2024 10:00:00");
            d.benutzer = QStringLiteral("ADMIN");
            d.volltext = b.volltext;
            archives::Datensatz_speichern(o, core::archivkennwort(), d, {seite});
        }
        mailarchivAnlegen(ort);
    }

    // A field search through the mask with `name` in the first row; the
    // mask closes on it.
    void maskensuche(const QString& name = {}) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with its
        // next statement.
        ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
        search::Suchen* s = search::Suchen_offen();
        ASSERT_NE(s, nullptr);
        if (!name.isEmpty()) QTest::keyClicks(s->Text1(1), name);
        testhilfe::klicke(s, "xpButton4");
        // The mask is gone from here on, so s must not be used any more.
        ASSERT_EQ(search::Suchen_offen(), nullptr);
    }

    void SetUp() override {
        core::Fenster_abmelden();
        search::Fenster_anmelden();
        const QString ort = inst.pfad();
        // Grid layouts a test stores stay in its own folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ort + QStringLiteral("/einst"));
        // The copy includes the management data as built, so archive paths registered there still
        // name the build folder; a test that opens archives through the registration has to
        // correct them first.
        kopieren(vorlage, ort);
        belegDatei =
            archives::archivDatei(archives::archivOrdner(ort, QStringLiteral("Belege")), QStringLiteral("Belege"));
        mailDatei = ort + QStringLiteral("/Post/Post.mdb");
        // Needs belegDatei, which is set just above.
        belegeWaehlen();
        // These globals outlive a test within one process, so each one is put back to a known
        // value here.
        core::globMaxTreffer = 0;
        core::globSQLWildcards = 0;
        core::globAndockPosition = 1;
        core::globVorschau = 0;
        mainwindow::globTrefferAngedockt = false;
        archives::globAenderungsmodus = false;
        search::globSuchSQL.clear();
        search::globSuchauftrag = {};
        mdi = mainwindow::frmMDI_instanz();
        mdi->resize(1200, 900);
    }
    void TearDown() override {
        // The tests' own openers refer to their locals.
        core::Fenster_abmelden();
        search::Trefferliste_schliessen();
        // The number is set just for the unloading and goes back to 0 afterwards, so the next test
        // does not inherit it.
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
        core::Fenster_abmelden();
    }

    // Creates the mail archive directly through the database layer and returns its file path. It
    // adds no registration; a test that needs one appends it itself.
    static QString mailarchivAnlegen(const QString& ort) {
        QDir(ort).mkpath(QStringLiteral("Post"));
        const QString datei = ort + QStringLiteral("/Post/Post.mdb");
        dao::Database db = dao::createDatabase(datei, core::archivkennwort());
        dao::TableDef t = db.createTableDef(QStringLiteral("Archivdaten"));
        const auto feld = [&](const char* n, int typ, long size = 0, bool zaehler = false) {
            dao::Field f = t.createField(QString::fromUtf8(n), typ, size);
            // The attribute has to be set before the field is appended to the table.
            if (zaehler) f.setAttributes(dao::dbAutoIncrField);
            // The rows inserted below store '' in CC and Gesendet, which a text field refuses
            // unless zero length is allowed.
            f.setAllowZeroLength(typ == dao::dbText || typ == dao::dbMemo);
            t.fields().append(f);
        };
        feld("Absender", dao::dbText, 255);
        feld("AbsenderAdresse", dao::dbText, 255);
        feld("Empfänger", dao::dbText, 255);
        feld("EmpfängerAdresse", dao::dbText, 255);
        feld("CC", dao::dbText, 255);
        feld("Datum", dao::dbDate);
        feld("Uhrzeit", dao::dbText, 10);
        feld("Gesendet", dao::dbText, 20);
        feld("Betreff", dao::dbText, 255);
        feld("MailTyp", dao::dbText, 20);
        feld("InOut", dao::dbText, 10);
        // Left out of the INSERT, so the database numbers the mails 1 to 4 in the order of
        // mails().
        feld("ID", dao::dbLong, 0, true);
        feld("Anlagen", dao::dbLong);
        feld("Mailinhalt", dao::dbMemo);
        db.tableDefs().append(t);
        dao::TableDef v = db.createTableDef(QStringLiteral("Verwaltung"));
        v.fields().append(v.createField(QStringLiteral("MaximalSize"), dao::dbLong));
        db.tableDefs().append(v);
        db.execute(QStringLiteral("INSERT INTO Verwaltung (MaximalSize) VALUES (0)"));
        // Six placeholders take the values in column order; the sender's address fills both
        // Absender and AbsenderAdresse.
        for (const Mail& m : mails())
            db.execute(
                QStringLiteral("INSERT INTO Archivdaten (Absender, AbsenderAdresse, Empfänger, EmpfängerAdresse, "
                               "CC, Datum, Uhrzeit, Gesendet, Betreff, MailTyp, InOut, Anlagen, Mailinhalt) "
                               "VALUES (?, ?, 'ich', 'ich@example.org', '', ?, ?, '', ?, 'TEXT', 'In', 0, ?)"),
                {m.absender, m.absender, m.datum, m.uhrzeit, m.betreff, m.inhalt});
        db.close();
        return datei;
    }

    // The five globals describe one archive together, so they are changed together; setting only
    // some would mix two archives.
    void belegeWaehlen() {
        core::globDBDatei = belegDatei;
        core::globDBName = QStringLiteral("Belege");
        core::globTabelle = QStringLiteral("Archivdaten");
        core::globDatenbanktyp = QStringLiteral("Normal");
        core::globSchreibgeschuetzt = false;
    }
    void postWaehlen() {
        core::globDBDatei = mailDatei;
        core::globDBName = QStringLiteral("Post");
        core::globTabelle = QStringLiteral("Archivdaten");
        core::globDatenbanktyp = QStringLiteral("Mail");
        core::globSchreibgeschuetzt = false;
    }

    // The values of one column over the grid's rows, in shown order.
    static QStringList spalte(const platform::grid::DataGrid& g, const QString& feld) {
        QStringList r;
        // Columns and rows count from 1, so 0 means that no caption matched. Hidden columns are
        // found too, and of equal captions the last one wins.
        int c = 0;
        for (int i = 1; i <= g.Cols(); ++i)
            if (g.columnCaption(i) == feld) c = i;
        for (long z = 1; z <= g.Rows(); ++z) r << g.text(z, c);
        return r;
    }
    static QStringList sichtbareSpalten(const platform::grid::DataGrid& g) {
        QStringList r;
        for (int i = 1; i <= g.Cols(); ++i)
            if (g.columnVisible(i)) r << g.columnCaption(i);
        return r;
    }

    // Shared by the tests of the process, and filled by SetUpTestSuite before the first SetUp.
    static inline QString vorlage;
    // GoogleTest creates a new fixture object for each test, so each gets its own folder object,
    // which lives until after TearDown has unloaded the main window.
    testhilfe::Programmordner inst;
    QString belegDatei, mailDatei;
    // Valid from the end of SetUp until TearDown unloads the window; the fixture does not delete
    // it.
    mainwindow::frmMDI* mdi = nullptr;
};

}  // namespace suchtest
