// The full-text index narrows LIKE without changing what it finds: the same
// records in the same order, for every kind of text and pattern; it stays
// whole through saves, changes, deletes, compaction, structure changes and a
// process killed in the middle of a save.
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <signal.h>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "archives/Volltextindex.h"
#include "platform/dao/detail/Impl.h"

namespace dao = platform::dao;
using namespace archives;
using testarchiv::kKennwort;

namespace {

// One record of the fixture. volltext is a QVariant because a row may hold a string, raw bytes or
// nothing; notizen is a string in each row, though it may be empty.
struct Text {
    QVariant volltext;
    QString notizen;
};

// DocIDs 1 to n in this order.
const QList<Text>& texte() {
    // The expected lists in the tests name these rows by position, so a row put in the middle
    // shifts the later DocIDs, and even one at the end changes what "*" must find. Row 6 has no
    // Volltext and so does not match "*" there, while the empty Notizen of row 3 still match "*"
    // in that column.
    static const QList<Text> t{
        {QStringLiteral("Rechnung der Müller GmbH, Straße 5"), QStringLiteral("Mahnung folgt")},
        {QStringLiteral("RECHNUNG MÜLLER STRASSE"), QStringLiteral("erste Mahnung")},
        {QStringLiteral("Übersicht über Größen und Maße"), QStringLiteral("")},
        {QStringLiteral("ſtraße in alter Schrift, \u212Aelvin und \u1E9Ee"), QStringLiteral("Notiz am Ende")},
        {QStringLiteral("Angebot"), QStringLiteral("Anfang der Notiz")},
        {QVariant(), QStringLiteral("ohne Volltext")},
        {QByteArray("Lieferschein M\xfcller (ANSI)"), QStringLiteral("Bytes")},
        {QStringLiteral("Zitat \"in Anführung\" und O'Brien's [Klammer] 100% * ? #"), QStringLiteral("Zeichen")},
        {QStringLiteral("Endet mit Heizöl"), QStringLiteral("Maier")},
    };
    return t;
}

// Each test starts with a fresh program folder, one archive "Belege" in it and the nine records of
// texte(). The tests then compare the plain LIKE search with the one narrowed by the index and
// finish with ganz().
class VolltextindexTest : public ::testing::Test {
protected:
    // The order counts: the constructor of inst_ has already made the registry database that
    // Archiv_anlegen is given, the folder must exist before the archive goes into it, and ort_
    // must be filled before the first speichern().
    void SetUp() override {
        Archivanlage a;
        a.ort = inst_.datei(QStringLiteral("Archive"));
        QDir().mkpath(a.ort);
        a.name = QStringLiteral("Belege");
        a.felder = {{QStringLiteral("Kunde"), QStringLiteral("Text"), 40}};
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        ort_.dbDatei = archivDatei(archivOrdner(a.ort, a.name), a.name);
        ort_.dbName = QStringLiteral("BELEGE");
        ort_.datenbanktyp = QStringLiteral("Normal");
        // Saving in list order through one connection gives the DocIDs 1 to 9 that the
        // expectations use.
        for (const Text& t : texte()) speichern(t);
    }
    // Saves through v_, the same connection the searches use, and returns the DocID the new record
    // got. Only notizen and volltext differ between records; the other values are fixed.
    long speichern(const Text& t) {
        Datensatz d;
        d.werte = {QStringLiteral("Kunde")};
        d.notizen = t.notizen;
        d.docTyp = QStringLiteral("TXT");
        d.zeitstempel = QStringLiteral("01.02.2026 10:00:00");
        d.volltext = t.volltext;
        return Datensatz_speichern(v_, ort_, kKennwort, d, {QByteArray("Seite")}, {});
    }
    // Asks v_ for the database at each call instead of keeping it. After v_.schliessen() the next
    // db() therefore opens the archive again, which is how the tests set off the work done on
    // opening.
    dao::Database& db() { return v_.datenbank(ort_, kKennwort); }

    // The DocIDs `[spalte] like muster` finds, in the order the query gives
    // them, with the index's condition when `eingegrenzt`.
    static QList<long> treffer(dao::Database& db, const QString& spalte, const QString& muster, bool eingegrenzt) {
        // The column name is part of the statement, since a name cannot be bound; the pattern is
        // bound. There is no ORDER BY, so comparing two results also compares the order the query
        // itself gives.
        QString sql = QStringLiteral("SELECT DocID FROM Archivdaten WHERE [%1] like ?").arg(spalte);
        QVariantList werte{muster};
        if (eingegrenzt) {
            const auto b = Indexbedingung_fuer(db, spalte, muster);
            // No record has the DocID -1, so a missing condition cannot pass for an empty result.
            // With {} it would go unnoticed where nothing is expected, as for "*zahnarzt*".
            if (!b) return {-1};
            sql += QStringLiteral(" and ") + b->sql;
            // The condition's placeholder follows the one of the LIKE, so its value has to be
            // appended after muster.
            werte << b->wert;
        }
        dao::Recordset rs = db.openRecordset(sql, dao::dbOpenDynaset, werte);
        QList<long> r;
        for (; !rs.eof(); rs.moveNext()) r << static_cast<long>(rs.value(0).toLongLong());
        return r;
    }
    // Index and table agree: the engine's and the index's own checks, and
    // one index entry for every record.
    static void ganz(dao::Database& db) {
        dao::Recordset c = db.openRecordset(QStringLiteral("PRAGMA integrity_check"), dao::dbOpenSnapshot);
        EXPECT_EQ(c.value(0).toString(), QStringLiteral("ok"));
        c.close();
        QList<long> zeilen;
        for (dao::Recordset rs =
                 db.openRecordset(QStringLiteral("SELECT DocID FROM Archivdaten ORDER BY DocID"), dao::dbOpenSnapshot);
             !rs.eof(); rs.moveNext())
            zeilen << static_cast<long>(rs.value(0).toLongLong());
        // The same DocIDs must appear in both index tables. That includes DocID 6, which has no
        // Volltext: an empty field still has its entry.
        for (const QString& t : {kVolltextindex, kNotizindex}) {
            SCOPED_TRACE(t.toStdString());
            // For SQLite's full-text tables, an insert into the column named like the table is a
            // command and stores no row. This one lets the index check itself and fails with an
            // error, hence the check for a throw.
            EXPECT_NO_THROW(db.execute(QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(t)));
            QList<long> eintraege;
            for (dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(t),
                                                      dao::dbOpenSnapshot);
                 !rs.eof(); rs.moveNext())
                eintraege << static_cast<long>(rs.value(0).toLongLong());
            EXPECT_EQ(eintraege, zeilen);
        }
    }

    // Declared before v_ and so destroyed after it: the connection goes first, then the program
    // folder its files lie in.
    testarchiv::Installation inst_;
    Archivort ort_;
    Archivverbindung v_;
};

// Each case is checked three ways: the plain scan against the list written by hand, whether the
// index offers a condition at all, and the narrowed search against the scan. A mistake in LIKE
// itself thus shows apart from one in the index.
TEST_F(VolltextindexTest, FindetGenauWasLikeFindet) {
    struct Fall {
        const char* spalte;
        const char* muster;
        QList<long> erwartet;
        bool eingegrenzt;  // the index takes part
    };
    const std::vector<Fall> faelle = {
        {"Volltext", "*müller*", {1, 2, 7}, true},  // case and umlauts, bytes read as ANSI
        {"Volltext", "*MÜLLER*", {1, 2, 7}, true},
        {"Volltext", "*straße*", {1, 4}, true},  // ß is not ss; long s is s
        {"Volltext", "*strasse*", {2}, true},
        {"Volltext", "*kelvin*", {4}, true},  // the Kelvin sign is a k
        {"Volltext", "*und ßE*", {4}, true},  // capital ß
        {"Volltext", "*ßE*", {1, 3, 4}, false},
        {"Volltext", "*Rechnung*", {1, 2}, true},  // at the start
        {"Volltext", "*heizöl*", {9}, true},       // at the end
        {"Volltext", "Angebot", {5}, true},        // the whole text
        {"Volltext", "Rech*", {1, 2}, true},
        {"Volltext", "*r?chnung*", {1, 2}, true},      // runs around a wildcard
        {"Volltext", "*[mM]üller*", {1, 2, 7}, true},  // a set is no literal
        {"Volltext", "*\"in An*", {8}, true},          // quotes reach the index query as text
        {"Volltext", "*o'brien's*", {8}, true},
        {"Volltext", "*[[]Klammer]*", {8}, true},
        {"Volltext", "*100[%]*", {8}, true},
        {"Volltext", "*zahnarzt*", {}, true},
        {"Volltext", "*öl*", {9}, false},  // two characters: the scan
        {"Volltext", "*ü?e*", {3}, false},
        {"Volltext", "*", {1, 2, 3, 4, 5, 7, 8, 9}, false},
        {"Notizen", "*mahnung*", {1, 2}, true},
        {"Notizen", "Anfang*", {5}, true},
        {"Notizen", "*ende", {4}, true},
        {"Notizen", "Maier", {9}, true},
        {"Notizen", "*", {1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
    };
    for (const Fall& f : faelle) {
        // The patterns hold umlauts and ß and are read as UTF-8; the column names are plain ASCII.
        const QString spalte = QString::fromLatin1(f.spalte), muster = QString::fromUtf8(f.muster);
        SCOPED_TRACE(f.muster);
        const QList<long> scan = treffer(db(), spalte, muster, false);
        EXPECT_EQ(scan, f.erwartet);
        // In this table a condition is expected just where the pattern has three literal
        // characters in a row. "*r?chnung*" has the run "chnung" and qualifies; "*ü?e*" has only
        // two runs of one character and "*ßE*" one of two, so they are left to the scan.
        EXPECT_EQ(Indexbedingung_fuer(db(), spalte, muster).has_value(), f.eingegrenzt);
        if (f.eingegrenzt) {
            // Asked only where a condition exists, as treffer() would otherwise return its -1
            // marker.
            EXPECT_EQ(treffer(db(), spalte, muster, true), scan);
        }
    }
    ganz(db());
}

TEST_F(VolltextindexTest, GespeichertGeaendertGeloeschtSofortImIndex) {
    // The query demands both the LIKE and the index condition, so a hit proves that the entry is
    // there. An entry too many would be hidden by the LIKE, which looks at the record's present
    // text; that is what ganz() at the end looks for.
    const auto findet = [this](const char* wort) {
        return treffer(db(), QStringLiteral("Volltext"), QString::fromUtf8(wort), true);
    };
    const long id = speichern({QStringLiteral("Zahnarztpraxis Dr. Kühn"), QStringLiteral("neu")});
    EXPECT_EQ(findet("*zahnarzt*"), QList<long>{id});
    // Plain SQL that goes past Datensatz_speichern, so the index can follow only through the
    // triggers on the table.
    db().execute(QStringLiteral("UPDATE Archivdaten SET Volltext = 'Tierarztpraxis' WHERE DocID = ?"),
                 {static_cast<qlonglong>(id)});
    EXPECT_EQ(findet("*zahnarzt*"), QList<long>{});
    EXPECT_EQ(findet("*tierarzt*"), QList<long>{id});
    // A change of another field leaves the entry as it is.
    db().execute(QStringLiteral("UPDATE Archivdaten SET Kunde = 'anders' WHERE DocID = ?"),
                 {static_cast<qlonglong>(id)});
    EXPECT_EQ(findet("*tierarzt*"), QList<long>{id});
    db().execute(QStringLiteral("DELETE FROM Archivdaten WHERE DocID = ?"), {static_cast<qlonglong>(id)});
    EXPECT_EQ(findet("*tierarzt*"), QList<long>{});
    ganz(db());
}

// Pieces of the index are dropped, records are written without them, and the archive is closed and
// opened again. Until then no condition may be offered; afterwards the index must hold what was
// written in between.
TEST_F(VolltextindexTest, AltesArchivBekommtDenIndexBeimErstenOeffnen) {
    struct Fall {
        const char* was;
        QStringList weg;  // pieces taken away before the archive is opened again
    };
    const std::vector<Fall> faelle = {
        {"an archive from before the index",
         {"TRIGGER Volltextindex_neu", "TRIGGER Volltextindex_weg", "TRIGGER Volltextindex_aenderung",
          "TABLE Volltextindex", "TABLE Notizindex"}},
        {"a trigger missing: the index may be stale", {"TRIGGER Volltextindex_weg"}},
    };
    // The cases share one archive: the second starts from the index that reopening built in the
    // first.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        for (const QString& w : f.weg) db().execute(QStringLiteral("DROP ") + w);
        // Records written while the index is not whole.
        db().execute(QStringLiteral("DELETE FROM Archivdaten WHERE DocID = 9"));
        // DocID 9 was the only record with Heizöl, so this one gives the search something to find
        // that came in while the index was incomplete.
        speichern({QStringLiteral("Nachtrag Heizöl"), QStringLiteral("")});
        EXPECT_FALSE(Volltextindex_bereit(db()));
        // Without a condition a search falls back to the scan, which is slower but complete. A
        // condition from a stale index would hide records.
        EXPECT_FALSE(Indexbedingung_fuer(db(), QStringLiteral("Volltext"), QStringLiteral("*heizöl*")));
        // The index is made when the archive is opened, so the connection has to be given up
        // first; the db() in the next check opens it anew.
        v_.schliessen();
        EXPECT_TRUE(Volltextindex_bereit(db()));
        const QList<long> scan = treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*heizöl*"), false);
        // Two empty results would agree as well, so the scan must have found something before the
        // comparison means anything.
        EXPECT_FALSE(scan.isEmpty());
        EXPECT_EQ(treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*heizöl*"), true), scan);
        ganz(db());
    }
    // A write-protected archive is only read: it goes without.
    db().execute(QStringLiteral("DROP TRIGGER Volltextindex_weg"));
    v_.schliessen();
    Archivort nurLesen = ort_;
    nurLesen.schreibgeschuetzt = true;
    // A connection object of its own, so that the archive is opened as write-protected and not
    // through v_, whose next opening would put the trigger back.
    Archivverbindung lesen;
    EXPECT_FALSE(Volltextindex_bereit(lesen.datenbank(nurLesen, kKennwort)));
    EXPECT_FALSE(Indexbedingung_fuer(lesen.datenbank(nurLesen, kKennwort), QStringLiteral("Volltext"),
                                     QStringLiteral("*müller*")));
}

TEST_F(VolltextindexTest, UeberstehtVerdichtenUndUmbauUndBleibtUnsichtbar) {
    // The index tables exist at this point, yet the list of tables must name only the archive's
    // own three.
    const QStringList tabellen = db().tableDefs().names();
    EXPECT_EQ(tabellen, (QStringList{QStringLiteral("Annotationen"), QStringLiteral("Archivdaten"),
                                     QStringLiteral("Verwaltung")}));
    EXPECT_EQ(dao::formatVersion(db()), kArchivformatMitIndex);
    // Compaction puts a new file in the place of the old one, so the connection has to let go of
    // it first.
    v_.schliessen();
    dao::compactInPlace(ort_.dbDatei, kKennwort);
    EXPECT_TRUE(Volltextindex_bereit(db()));
    EXPECT_EQ(dao::formatVersion(db()), kArchivformatMitIndex);
    // A structure change rebuilds the table; the triggers come with it.
    dao::TableDef td = db().tableDefs()[QStringLiteral("Archivdaten")];
    dao::Field ort = Feld_anlegen(td, QStringLiteral("Ort"), dao::dbText, 20, true);
    td.fields().append(ort);
    // Moving the new field to the front is the change that needs the table rebuilt. Checks and the
    // save that follow use the same open connection, so the index must be whole at once and not
    // only after reopening.
    td.fields()[QStringLiteral("Ort")].setOrdinalPosition(0);
    EXPECT_EQ(td.fields()[0].name(), QStringLiteral("Ort"));
    EXPECT_TRUE(Volltextindex_bereit(db()));
    const long id = speichern({QStringLiteral("nach dem Umbau"), QStringLiteral("")});
    const QList<long> scan = treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*umbau*"), false);
    EXPECT_EQ(scan, QList<long>{id});
    EXPECT_EQ(treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*müller*"), true),
              treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*müller*"), false));
    EXPECT_EQ(treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*umbau*"), true), scan);
    ganz(db());
}

TEST_F(VolltextindexTest, AbgebrochenerProzessLaesstIndexUndTabelleGanz) {
    // In this style the child is forked from the running test and works on the same archive files.
    // The "threadsafe" style would start the test again in a new process, with a folder of its
    // own.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString ordner = QFileInfo(ort_.dbDatei).absolutePath();
    for (int schritt : {1, 2}) {
        SCOPED_TRACE(schritt);
        // Closed before the fork, because an SQLite connection must not be carried into a child
        // process.
        v_.schliessen();
        EXPECT_EXIT(
            {
                Archivverbindung v;
                Datensatz d;
                d.werte = {QStringLiteral("Kunde")};
                d.docTyp = QStringLiteral("TXT");
                d.volltext = QStringLiteral("Zahnarztpraxis");
                Speicherzusatz z;
                z.pruefpunkt = [schritt](int s) {
                    // SIGKILL cannot be caught, so no destructor and no rollback runs in the
                    // child, and the files stay as they are in the middle of the save.
                    if (s == schritt) raise(SIGKILL);
                };
                Datensatz_speichern(v, ort_, kKennwort, d, {QByteArray("Seite")}, z);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        // The journal left behind holds neither password nor key.
        QStringList journale;
        for (const QString& n : QDir(ordner).entryList(QDir::Files))
            if (n.endsWith(QLatin1String("-journal"))) journale << n;
        // A journal left behind shows that the kill hit an open transaction; without one the
        // rollback checks below would prove nothing.
        EXPECT_FALSE(journale.isEmpty());
        const QByteArray pw = kKennwort.toUtf8();
        for (const QString& datei : {ort_.dbDatei, datenDatZu(ort_.dbDatei)}) {
            // The key is derived here once more from the password and the file's own salt, for the
            // archive and the document store separately, so that its bytes can be looked for in
            // the journals.
            const QByteArray salt = dao::detail::fileSalt(datei);
            QByteArray key(32, '\0');
            PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                              int(salt.size()), 256000, EVP_sha512(), 32, reinterpret_cast<unsigned char*>(key.data()));
            for (const QString& j : journale) {
                const QByteArray inhalt = testhilfe::lies(ordner + QLatin1Char('/') + j);
                // Three forms are looked for: the password as UTF-8, the raw 32 bytes of the key
                // and the key in hexadecimal.
                for (const QByteArray& g : {pw, key, key.toHex()}) EXPECT_FALSE(inhalt.contains(g)) << j.toStdString();
            }
        }
        // Opened again, the engine rolls the half save back.
        EXPECT_EQ(treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*zahnarzt*"), false), QList<long>{});
        EXPECT_EQ(treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*zahnarzt*"), true), QList<long>{});
        EXPECT_EQ(treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*müller*"), true),
                  treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*müller*"), false));
        ganz(db());
    }
}

}  // namespace

namespace {

// A script through the sqlcipher shell, keyed as README tells: exit code
// and output.
std::pair<int, QString> shell(const QString& datei, const QString& befehle) {
    QProcess p;
    // Errors go to the other output channel; merged, their text reaches the caller, which looks
    // for the missing function in it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), QStringLiteral("-bail"), datei});
    if (!p.waitForStarted()) return {-1, QStringLiteral("sqlcipher fehlt")};
    QString k = kKennwort;
    // The password stands in a quoted SQL literal, where a single quote is written twice.
    k.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Key and page size have to come before the first statement that reads the file, hence ahead
    // of the caller's commands.
    p.write((QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 16384;\n").arg(k) + befehle).toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

}  // namespace

// Another writer of Archivdaten (the shell) fails on the index's triggers;
// with the triggers dropped, as README says, it writes, and the next open
// by this program makes the index again, with the shell's record in it,
// and marks the archive for it again.
TEST_F(VolltextindexTest, AndererSchreiberUndDieMarkeDesArchivs) {
    EXPECT_EQ(dao::formatVersion(db()), kArchivformatMitIndex);
    v_.schliessen();
    const QString einfuegen =
        QStringLiteral("INSERT INTO Archivdaten (Kunde, Volltext) VALUES ('Shell', 'Reparatur');\n");
    // The insert fires the index's trigger, which calls jet_fold. The shell does not know that
    // function, so the statement fails, and -bail turns the error into an exit code other than 0.
    const auto ohne = shell(ort_.dbDatei, einfuegen);
    EXPECT_NE(ohne.first, 0);
    EXPECT_TRUE(ohne.second.contains(QStringLiteral("no such function: jet_fold"))) << qPrintable(ohne.second);
    // Besides the triggers the version mark is set back to 1, so that the formatVersion check
    // below can tell that opening wrote it again.
    const auto mit = shell(ort_.dbDatei, QStringLiteral("DROP TRIGGER Volltextindex_neu;\nDROP TRIGGER "
                                                        "Volltextindex_weg;\nDROP TRIGGER Volltextindex_aenderung;\n"
                                                        "PRAGMA user_version = 1;\n") +
                                             einfuegen);
    EXPECT_EQ(mit.first, 0) << qPrintable(mit.second);
    EXPECT_TRUE(Volltextindex_bereit(db()));
    EXPECT_EQ(dao::formatVersion(db()), kArchivformatMitIndex);
    // Exactly one record: the first, failed insert left nothing behind, and the second came into
    // the index although no trigger saw it.
    EXPECT_EQ(treffer(db(), QStringLiteral("Volltext"), QStringLiteral("*reparatur*"), true).size(), 1);
    ganz(db());
}
