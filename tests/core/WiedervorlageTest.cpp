/*
 * Exercises the reminder file of the program against a real database file in a program folder that
 * belongs to one test. The usual path runs from an Aktuell through setzen() into the core globals,
 * from there through core::Wiedervorlage_eintragen() into the table, and back through zeilen(),
 * which opens the file with the installation's key. Other tests hand a filled entry to an open
 * transaction or begin with a file of the older layout written by alteDateiSchreiben(). The
 * globals are shared state, so they must be set before the call under test, and the fixture resets
 * them afterwards.
 */
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Wiedervorlage.h"
#include "platform/dao/Dao.h"
#include "support/TestSupport.h"

namespace dao = platform::dao;
using namespace platform::ui;

namespace {

// The current archive and record as the capture form leaves them.
struct Aktuell {
    QString dbDatei, dbName, datenbanktyp, ablage;
    // A double, so that a number beyond 32 bits such as 3e9 reaches the engine unchanged and is
    // refused there.
    double docID;
    QString notizen;
    long blattzahl;
    QString docTyp;
    QDate datum;
    QString stichwort;
    // Writes all ten globals, so nothing is left over from an earlier case. The struct is filled
    // by position in normal() and TearDown(), so a new or moved field has to be followed there
    // too.
    void setzen() const {
        core::globDBDatei = dbDatei;
        core::globDBName = dbName;
        core::globDatenbanktyp = datenbanktyp;
        core::globAblageLaufwerk = ablage;
        core::globDocID = docID;
        core::globNotizen = notizen;
        core::globBlattzahl = blattzahl;
        core::globDocTyp = docTyp;
        core::globVorlagedatum = datum;
        core::globStichwort = stichwort;
    }
};

// Holds a blank and a letter outside ASCII, so the key's way through the installation file and
// into the database is tested with both.
const QString kSchluessel = QStringLiteral("Wieder-Schl\u00fcssel 3");

// The file of an older version: no key, the archive path in 200 characters,
// the store root in five; four rows.
void alteDateiSchreiben(const QString& notiz = QStringLiteral("n")) {
    // Created without a key, which leaves the content readable in the file. The takeover test
    // depends on that when it looks for the note in the raw bytes.
    dao::Database db = dao::createDatabase(core::wiedervorlageMdb());
    dao::TableDef td = db.createTableDef("Wiedervorlage");
    const struct {
        const char* n;
        int t;
        long g;
        bool leer;
    } alt[] = {{"Vorlagedatum", dao::dbDate, 0, false},  {"Stichwort", dao::dbText, 100, true},
               {"DBDatei", dao::dbText, 200, false},     {"DBName", dao::dbText, 100, false},
               {"DocID", dao::dbLong, 0, false},         {"Notizen", dao::dbMemo, 0, true},
               {"Blattzahl", dao::dbInteger, 0, false},  {"Erweiterung", dao::dbText, 10, false},
               {"Datenbanktyp", dao::dbText, 20, false}, {"Ablagelaufwerk", dao::dbText, 5, false}};
    for (const auto& f : alt) {
        dao::Field fld = td.createField(f.n, f.t, f.g);
        // Ablagelaufwerk refuses an empty text, which is why a missing store root is kept as a
        // single blank in the rows below.
        fld.setAllowZeroLength(f.leer);
        td.fields().append(fld);
    }
    db.tableDefs().append(td);
    const char* wurzeln[] = {"E:\\", " ", "e:\\", " "};
    // The dates fall while the numbers rise: i = 0 gives 4 January with DocID 10, i = 3 gives 1
    // January with DocID 13. A conversion that sorted the rows by date would therefore be noticed.
    for (int i = 0; i < 4; ++i)
        db.execute("INSERT INTO Wiedervorlage VALUES (?, ?, '/a/A.mdb', 'A', ?, ?, 1, 'TIF', 'Extern', ?)",
                   {QDate(2020, 1, 4 - i), QStringLiteral("alt %1").arg(i), 10 + i, notiz, wurzeln[i]});
    // The file must not stay open here, since Wiedervorlage_uebernehmen() declines while another
    // connection holds it.
    db.close();
}

// Every file under `ordner` whose bytes hold the text (UTF-8 or UTF-16LE).
QStringList dateienMit(const QString& ordner, const QString& text) {
    // The text must not be empty, because an empty byte sequence is contained in every file.
    const QByteArray utf8 = text.toUtf8();
    // QString holds two bytes for each UTF-16 unit, so "bezahlt" with 7 units becomes 14 bytes, in
    // the byte order of the machine.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QStringList r;
    // Hidden and system files and subfolders are included, so that side files left next to the
    // database are searched as well.
    QDirIterator it(ordner, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString d = it.next();
        const QByteArray b = testhilfe::lies(d);
        if (b.contains(utf8) || b.contains(utf16)) r << d;
    }
    return r;
}

class Wiedervorlage : public ::testing::Test {
protected:
    // The member ordner is constructed before SetUp() runs, so the program folder is in place when
    // the installation is written. If the write fails, the ASSERT keeps the test body from running
    // without a key.
    void SetUp() override {
        core::Installation i;
        i.archivkennwort = kSchluessel;
        ASSERT_TRUE(core::schreibeInstallation(i));
    }
    // The globals outlive the fixture object. Without this reset the next test would start with
    // the archive and record of the one before.
    void TearDown() override { Aktuell{{}, {}, {}, {}, 0, {}, 0, {}, QDate(1899, 12, 30), {}}.setzen(); }
    // Returns a fresh copy with values the table accepts, so a test can change one field and put
    // any different result down to that field.
    static Aktuell normal() {
        return {"/daten/ABLAGE-2006/ABLAGE-2006.mdb",
                "ABLAGE-2006",
                "Normal",
                "",
                17,
                "Rechnung\r\nbezahlt",
                3,
                "TIF",
                QDate(2027, 3, 1),
                "Mahnung"};
    }
    struct Zeile {
        QDate datum;
        QString stichwort, dbDatei, dbName;
        qlonglong docID;
        QString notizen;
        qlonglong blattzahl;
        QString erweiterung, typ, ablage;
    };
    // Reads the whole table over a connection of its own and keeps the order in which the rows
    // arrive; several tests rely on the newest one being last. The file has to exist and open with
    // kSchluessel, otherwise opening fails before a row is read.
    static std::vector<Zeile> zeilen() {
        std::vector<Zeile> z;
        dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), kSchluessel);
        dao::Recordset rs = db.openRecordset("Wiedervorlage");
        for (; !rs.eof(); rs.moveNext())
            z.push_back({rs.value("Vorlagedatum").toDateTime().date(), rs.value("Stichwort").toString(),
                         rs.value("DBDatei").toString(), rs.value("DBName").toString(), rs.value("DocID").toLongLong(),
                         rs.value("Notizen").toString(), rs.value("Blattzahl").toLongLong(),
                         rs.value("Erweiterung").toString(), rs.value("Datenbanktyp").toString(),
                         rs.value("Ablagelaufwerk").toString()});
        // Both are closed before returning, so the next step of a test does not meet a file held
        // by this helper.
        rs.close();
        db.close();
        return z;
    }
    // GoogleTest builds a new fixture object for each test, so no reminder file is carried over
    // from one test to another.
    testhilfe::Programmordner ordner;
};

TEST_F(Wiedervorlage, ErsterEintragLegtDatenbankMitTabelleAn) {
    normal().setzen();
    ASSERT_FALSE(QFile::exists(ordner.datei("Wiedervorlage.mdb")));
    core::Wiedervorlage_eintragen();
    ASSERT_TRUE(QFile::exists(ordner.datei("Wiedervorlage.mdb")));

    // Keyed with the installation's archive key, for its owner only: the note
    // is nowhere in its bytes.
    EXPECT_EQ(testhilfe::fehlerVon([&] { dao::openDatabase(ordner.datei("Wiedervorlage.mdb")); }),
              dao::err::NotValidPassword);
    // Octal: read and write for the owner, nothing for group and others.
    EXPECT_EQ(testhilfe::modus(ordner.datei("Wiedervorlage.mdb")), 0600);
    EXPECT_EQ(dateienMit(ordner.pfad(), QStringLiteral("bezahlt")), QStringList{});
    dao::Database db = dao::openDatabase(ordner.datei("Wiedervorlage.mdb"), kSchluessel);
    EXPECT_TRUE(db.encrypted());
    ASSERT_EQ(db.tableDefs().names(), QStringList{"Wiedervorlage"});
    const dao::Fields f = db.tableDefs()["Wiedervorlage"].fields();
    struct Soll {
        const char* name;
        int typ;
        long groesse;
        bool leer;
    };
    const Soll soll[] = {
        {"Vorlagedatum", dao::dbDate, 0, false},  {"Stichwort", dao::dbText, 100, true},
        {"DBDatei", dao::dbText, 255, false},     {"DBName", dao::dbText, 100, false},
        {"DocID", dao::dbLong, 0, false},         {"Notizen", dao::dbMemo, 0, true},
        {"Blattzahl", dao::dbInteger, 0, false},  {"Erweiterung", dao::dbText, 10, false},
        {"Datenbanktyp", dao::dbText, 20, false}, {"Ablagelaufwerk", dao::dbText, 255, false},
    };
    ASSERT_EQ(f.count(), 10);
    // The position is checked along with the name, because rows are also inserted by position, as
    // in alteDateiSchreiben().
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(soll[i].name);
        EXPECT_EQ(f[i].name(), QString::fromLatin1(soll[i].name));
        EXPECT_EQ(f[i].type(), soll[i].typ);
        // Only text fields have a length worth comparing; the 0 given for the other types is a
        // filler and is not checked.
        if (soll[i].typ == dao::dbText) {
            EXPECT_EQ(f[i].size(), soll[i].groesse);
        }
        EXPECT_EQ(f[i].allowZeroLength(), soll[i].leer);
        // Separate from the zero-length rule: DBName refuses an empty text although the field is
        // not marked as required.
        EXPECT_FALSE(f[i].required());
    }
    db.close();

    const auto z = zeilen();
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].datum, QDate(2027, 3, 1));
    EXPECT_EQ(z[0].stichwort, "Mahnung");
    EXPECT_EQ(z[0].dbDatei, "/daten/ABLAGE-2006/ABLAGE-2006.mdb");
    EXPECT_EQ(z[0].dbName, "ABLAGE-2006");
    EXPECT_EQ(z[0].docID, 17);
    EXPECT_EQ(z[0].notizen, "Rechnung\r\nbezahlt");
    EXPECT_EQ(z[0].blattzahl, 3);
    EXPECT_EQ(z[0].erweiterung, "TIF");
}

TEST_F(Wiedervorlage, ArchivartenUndStoreWurzel) {
    struct Fall {
        QString typ, ablage, docTyp, notizen;
        long blattzahl;
        QString gespeichert;
    };
    // The last column is what the table must hold. An empty root becomes one blank, any other is
    // stored as given, including the lower case of "e:\\".
    const Fall faelle[] = {
        {"Normal", "", "STP", "x", 2, " "},
        {"Extern", "E:\\", "PDF", "", 1, "E:\\"},
        {"Mail", "", "MAIL", "", 1, " "},
        {"MailExtern", "e:\\", "MAIL", "", 1, "e:\\"},
        // A store root is a folder, longer than a drive root.
        {"Extern", "/srv/ablage/belege-2024/", "TIF", "", 3, "/srv/ablage/belege-2024/"},
    };
    for (const Fall& f : faelle) {
        Aktuell a = normal();
        a.datenbanktyp = f.typ;
        a.ablage = f.ablage;
        a.docTyp = f.docTyp;
        a.notizen = f.notizen;
        a.blattzahl = f.blattzahl;
        a.setzen();
        core::Wiedervorlage_eintragen();
        // The current archive keeps its own root: empty still means no store.
        EXPECT_EQ(core::globAblageLaufwerk, f.ablage);
        // The file is kept between the cases and fills up, so the row of the current case is the
        // last one. The ASSERT guards back(), which is undefined on an empty vector.
        const auto z = zeilen();
        ASSERT_FALSE(z.empty());
        EXPECT_EQ(z.back().typ, f.typ);
        EXPECT_EQ(z.back().ablage, f.gespeichert);
        EXPECT_EQ(z.back().erweiterung, f.docTyp);
        EXPECT_EQ(z.back().notizen, f.notizen);
        EXPECT_EQ(z.back().blattzahl, f.blattzahl);
        // The way back: the stored blank must turn into an empty root again, and a real root must
        // come out unchanged.
        EXPECT_EQ(core::ablagelaufwerkAusEintrag(z.back().ablage), f.ablage);
    }
    // Each call adds its own row, the same record too.
    EXPECT_EQ(zeilen().size(), 5u);
}

// A file of the earlier layout: the archive path held 200 characters, the
// store root five.
TEST_F(Wiedervorlage, AlteDateiWirdVerbreitertOhneZeilenZuVerlieren) {
    // Wiedervorlage_uebernehmen() is not called in this test, so the entry itself has to cope with
    // the old file.
    alteDateiSchreiben();
    Aktuell a = normal();
    a.datenbanktyp = "Extern";
    a.ablage = "/srv/ablage/";
    // An archive deep in a folder tree.
    a.dbDatei = "/srv/" + QString(229, 'd') + "/A.mdb";
    ASSERT_EQ(a.dbDatei.size(), 240);
    a.setzen();
    testhilfe::UiScript ui;  // no message
    core::Wiedervorlage_eintragen();

    const auto z = zeilen();
    ASSERT_EQ(z.size(), 5u);
    const QString erwartet[] = {"E:\\", " ", "e:\\", " "};
    // The old rows must come first and in their old order, with the blanks for a missing root
    // intact; the new row follows at index 4.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(z[i].stichwort, QStringLiteral("alt %1").arg(i));
        EXPECT_EQ(z[i].datum, QDate(2020, 1, 4 - i));
        EXPECT_EQ(z[i].docID, 10 + i);
        EXPECT_EQ(z[i].ablage, erwartet[i]);
        EXPECT_EQ(z[i].dbDatei, "/a/A.mdb");
    }
    EXPECT_EQ(z[4].ablage, "/srv/ablage/");
    EXPECT_EQ(z[4].dbDatei, a.dbDatei);

    dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), kSchluessel);
    const dao::Fields f = db.tableDefs()["Wiedervorlage"].fields();
    ASSERT_EQ(f.count(), 10);
    // Both widened fields must keep their places, third and last of ten, and still refuse an empty
    // text.
    for (int i : {2, 9}) {
        EXPECT_EQ(f[i].name(), i == 2 ? "DBDatei" : "Ablagelaufwerk");
        EXPECT_EQ(f[i].size(), 255);
        EXPECT_FALSE(f[i].allowZeroLength());
    }
    db.close();
}

TEST_F(Wiedervorlage, OhneDatumklickGiltDasNulldatum) {
    Aktuell a = normal();
    // Day zero of the DAO date type. It has to be stored as a real date: a null would read back as
    // an invalid QDate and fail the comparison below.
    a.datum = QDate(1899, 12, 30);
    a.setzen();
    core::Wiedervorlage_eintragen();
    core::Wiedervorlage_eintragen();
    const auto z = zeilen();
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[1].datum, QDate(1899, 12, 30));
}

TEST_F(Wiedervorlage, AbgewieseneWerteMeldenUndSchreibenNichts) {
    struct Fall {
        const char* was;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // only on the Aktuell they are given.
        void (*aendern)(Aktuell&);
        QString text;  // the engine's own description
    };
    const QString zuKlein = dao::beschreibung(dao::err::FieldTooSmall);
    const QString ueberlauf = dao::beschreibung(dao::err::NumericOverflow);
    // The lengths lie just past the limits: 256 characters for 255, 101 for 100, 21 for 20. 40000
    // exceeds the 32767 of a 16-bit integer, and 3e9 exceeds the 2147483647 of a 32-bit one.
    const Fall faelle[] = {
        {"Pfad zu lang", [](Aktuell& a) { a.dbDatei = "/" + QString(255, 'a'); }, zuKlein},
        {"Name leer", [](Aktuell& a) { a.dbName.clear(); },
         dao::beschreibung(dao::err::ZeroLengthNotAllowed, "Wiedervorlage.DBName")},
        {"Name zu lang", [](Aktuell& a) { a.dbName = QString(101, 'N'); }, zuKlein},
        {"Typ leer", [](Aktuell& a) { a.docTyp.clear(); },
         dao::beschreibung(dao::err::ZeroLengthNotAllowed, "Wiedervorlage.Erweiterung")},
        {"Archivart zu lang", [](Aktuell& a) { a.datenbanktyp = QString(21, 'x'); }, zuKlein},
        {"Wurzel zu lang", [](Aktuell& a) { a.ablage = "/" + QString(255, 'w'); }, zuKlein},
        {"Seitenzahl zu gross", [](Aktuell& a) { a.blattzahl = 40000; }, ueberlauf},
        {"Nummer zu gross", [](Aktuell& a) { a.docID = 3e9; }, ueberlauf},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        Aktuell a = normal();
        f.aendern(a);
        a.setzen();
        testhilfe::UiScript ui;
        // The message has to be announced before the call that raises it. Only its start is given
        // here; the full text is compared further down.
        ui.meldung("Beschreibung: ", 0, QStringLiteral("Fehler"), vbCritical);
        core::Wiedervorlage_eintragen();
        EXPECT_FALSE(ui.offen());
        ASSERT_EQ(ui.meldungen().size(), 1u);
        EXPECT_EQ(ui.meldungen()[0].text, "Beschreibung: " + f.text);
        // The file and its table exist even after a refused entry, since zeilen() can open them.
        // As the cases share the file, a row left by one of them would also fail those after it.
        EXPECT_TRUE(zeilen().empty());
        // The error path must close its connection too, or the file would stay held after the
        // message.
        EXPECT_FALSE(dao::isOpenElsewhere(core::wiedervorlageMdb(), nullptr));
    }
}

TEST_F(Wiedervorlage, DateiOhneTabelleMeldetFehler) {
    // The file exists but has no table, so the entry cannot take the path that sets up a new file.
    dao::createDatabase(ordner.datei("Wiedervorlage.mdb")).close();
    normal().setzen();
    testhilfe::UiScript ui;
    ui.meldung("Beschreibung: ", 0, QStringLiteral("Fehler"), vbCritical);
    core::Wiedervorlage_eintragen();
    EXPECT_FALSE(ui.offen());
    // The failed entry must not delete the file it found.
    EXPECT_TRUE(QFile::exists(ordner.datei("Wiedervorlage.mdb")));
}

TEST_F(Wiedervorlage, ZeileInDerTransaktionDesAufrufers) {
    // The reminder file has to exist with its table before it is attached, because the appending
    // call below only adds a row.
    core::Wiedervorlage_anlegen();
    const QString archiv = ordner.datei("archiv.mdb");
    // The archives are keyed with the same installation key.
    dao::Database db = dao::createDatabase(archiv, kSchluessel);
    db.attach(core::wiedervorlageMdb(), "wv");
    core::Wiedervorlageeintrag e;
    e.vorlagedatum = QDate(2027, 1, 4);
    e.dbDatei = archiv;
    e.dbName = "ARCHIV";
    e.docID = 5;
    e.blattzahl = 1;
    e.erweiterung = "STP";
    e.datenbanktyp = "Normal";
    // Turns the empty root into the blank that the field accepts; the check at the end expects
    // exactly that.
    e.ablagelaufwerk = core::ablagelaufwerkFuerEintrag("");

    // The appended row must belong to the caller's transaction. If the call committed by itself,
    // DocID 5 would survive the rollback.
    db.beginTrans();
    core::Wiedervorlage_anhaengen(db, e, "wv");
    db.rollback();
    db.beginTrans();
    core::Wiedervorlageeintrag leer = e;
    leer.erweiterung.clear();
    // A refused row must throw and still leave the transaction usable, as the valid row with DocID
    // 6 is added and committed after it.
    EXPECT_THROW(core::Wiedervorlage_anhaengen(db, leer, "wv"), platform::Error);
    // The last argument is the name under which the file was attached; a text that is not such a
    // name must end in an error.
    EXPECT_THROW(core::Wiedervorlage_anhaengen(db, e, "wv; DROP"), platform::Error);
    e.docID = 6;
    core::Wiedervorlage_anhaengen(db, e, "wv");
    db.commitTrans();
    db.close();

    // DocID 5 was rolled back and the two refused calls added nothing, so 6 is the only row.
    const auto z = zeilen();
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].docID, 6);
    EXPECT_EQ(z[0].ablage, " ");
    EXPECT_EQ(z[0].datum, QDate(2027, 1, 4));
}

// A file of an older version without a key: taken over at the start into a
// keyed one with the same rows in their order and the wider fields; nothing
// of its rows is left in the clear. While another connection holds it, it
// stays as it is and is taken over at a later start. (The programs' starts,
// under the instance lock, are in the program tests.)
TEST_F(Wiedervorlage, AlteDateiOhneSchluesselWirdBeimStartUebernommen) {
    const QString notiz = QStringLiteral("Notiz-Marke-4711");
    alteDateiSchreiben(notiz);
    // Shows that the search does find the note in the old file. Without this, the empty result
    // after the takeover would prove nothing.
    ASSERT_EQ(dateienMit(ordner.pfad(), notiz).size(), 1);
    {
        dao::Database offen = dao::openDatabase(core::wiedervorlageMdb());
        EXPECT_FALSE(core::Wiedervorlage_uebernehmen());
        offen.close();
    }
    // An unencrypted SQLite file starts with these 15 characters, so the declined takeover has
    // left the old file in place.
    EXPECT_EQ(testhilfe::lies(core::wiedervorlageMdb()).left(15), QByteArray("SQLite format 3"));
    EXPECT_FALSE(QFile::exists(core::wiedervorlageMdb() + ".neu"));

    EXPECT_TRUE(core::Wiedervorlage_uebernehmen());
    EXPECT_EQ(testhilfe::fehlerVon([] { dao::openDatabase(core::wiedervorlageMdb()); }), dao::err::NotValidPassword);
    EXPECT_EQ(testhilfe::modus(core::wiedervorlageMdb()), 0600);
    // The whole folder is searched, so a leftover copy of the old file under another name would be
    // found as well.
    EXPECT_EQ(dateienMit(ordner.pfad(), notiz), QStringList{});
    EXPECT_EQ(dateienMit(ordner.pfad(), QStringLiteral("/a/A.mdb")), QStringList{});
    const auto z = zeilen();
    ASSERT_EQ(z.size(), 4u);
    const QString wurzeln[] = {"E:\\", " ", "e:\\", " "};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(z[i].datum, QDate(2020, 1, 4 - i));
        EXPECT_EQ(z[i].stichwort, QStringLiteral("alt %1").arg(i));
        EXPECT_EQ(z[i].dbDatei, "/a/A.mdb");
        EXPECT_EQ(z[i].docID, 10 + i);
        EXPECT_EQ(z[i].notizen, notiz);
        EXPECT_EQ(z[i].blattzahl, 1);
        EXPECT_EQ(z[i].erweiterung, "TIF");
        EXPECT_EQ(z[i].typ, "Extern");
        EXPECT_EQ(z[i].ablage, wurzeln[i]);
    }
    {
        dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), kSchluessel);
        EXPECT_EQ(db.tableDefs()["Wiedervorlage"].fields()["Ablagelaufwerk"].size(), 255);
        db.close();
    }
    // The next start finds nothing to do, and the entries go on.
    const QByteArray vorher = testhilfe::lies(core::wiedervorlageMdb());
    EXPECT_TRUE(core::Wiedervorlage_uebernehmen());
    EXPECT_EQ(testhilfe::lies(core::wiedervorlageMdb()), vorher);
    normal().setzen();
    testhilfe::UiScript ui;
    core::Wiedervorlage_eintragen();
    EXPECT_EQ(zeilen().size(), 5u);
}

}  // namespace

// A deleted record's entries are found through an index on DocID, not by
// reading the whole table: in a new file, in a plain file taken over at the
// start, and in a keyed file made before the index, which gets it at its
// next open.
TEST_F(Wiedervorlage, EintraegeEinesSatzesUeberIndexGefunden) {
    // EXPLAIN QUERY PLAN only describes the DELETE and does not run it, so the rows stay. The file
    // is opened directly through dao, which leaves a missing index missing.
    const auto plan = [] {
        dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), kSchluessel);
        dao::Recordset rs = db.openRecordset(
            QStringLiteral("EXPLAIN QUERY PLAN DELETE FROM Wiedervorlage WHERE DocID = ? AND DBDatei = ?"),
            dao::dbOpenSnapshot, {17, QStringLiteral("/a/A.mdb")});
        QStringList p;
        for (; !rs.eof(); rs.moveNext()) p << rs.value(QStringLiteral("detail")).toString();
        return p.join(QStringLiteral("; "));
    };
    for (const char* weg : {"neu", "uebernommen", "ohne Index"}) {
        SCOPED_TRACE(weg);
        // Each way starts without a file, so an index from the previous pass cannot help the next
        // one.
        QFile::remove(core::wiedervorlageMdb());
        if (QByteArray(weg) == "neu") {
            core::Wiedervorlage_anlegen();
        } else {
            alteDateiSchreiben();
            ASSERT_TRUE(core::Wiedervorlage_uebernehmen());
        }
        if (QByteArray(weg) == "ohne Index") {
            {
                dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), kSchluessel);
                // The brackets are needed because # is not allowed in a bare SQL name. The block
                // ends the connection before the plan is read.
                db.execute(QStringLiteral("DROP INDEX [Wiedervorlage#DocID]"));
            }
            // Confirms the starting point: without the index the table is read in full, so the
            // later result is due to Wiedervorlage_oeffnen().
            EXPECT_TRUE(plan().contains(QStringLiteral("SCAN"))) << plan().toStdString();
            core::Wiedervorlage_oeffnen().close();
        }
        const QString p = plan();
        EXPECT_TRUE(p.contains(QStringLiteral("USING INDEX"))) << p.toStdString();
        // Needed besides the check above, because SQLite can also report a full pass over an index
        // as a SCAN that uses an index.
        EXPECT_FALSE(p.contains(QStringLiteral("SCAN"))) << p.toStdString();
    }
}
