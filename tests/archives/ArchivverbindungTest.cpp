// A window's connection: opened once for many saves, opened anew only when
// it must be, and the files let go when it closes.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "platform/dao/detail/Impl.h"

namespace dao = platform::dao;
using namespace archives;
using testarchiv::kKennwort;

namespace {

// Some helpers write through the connection under test, while kunden and seite read back without
// it. A save that landed in a file no longer at its path therefore shows up as a missing record.
class ArchivverbindungTest : public ::testing::Test {
protected:
    // Creates a real archive with one text field, Kunde, in the installation's Archive folder. The
    // returned Archivort derives its file path from the same folder and name. Use a different name
    // for each archive within a test.
    Archivort anlegen(const QString& name) {
        Archivanlage a;
        a.ort = inst_.datei(QStringLiteral("Archive"));
        QDir().mkpath(a.ort);
        a.name = name;
        a.felder = {{QStringLiteral("Kunde"), QStringLiteral("Text"), 40}};
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        Archivort o;
        o.dbDatei = archivDatei(archivOrdner(a.ort, name), name);
        o.dbName = name.toUpper();
        o.datenbanktyp = QStringLiteral("Normal");
        return o;
    }
    // werte holds one entry because anlegen defines one field; a further field there needs a
    // further value here.
    static Datensatz satz(const QString& kunde) {
        Datensatz d;
        d.werte = {kunde};
        d.docTyp = QStringLiteral("PDF");
        d.zeitstempel = QStringLiteral("01.02.2026 10:00:00");
        return d;
    }
    // The page bytes contain the customer name, so a page can be matched to its record: "drei" is
    // stored as "%PDF drei".
    static long speichern(Archivverbindung& v, const Archivort& o, const QString& kunde, const Speicherzusatz& z = {}) {
        return Datensatz_speichern(v, o, kKennwort, satz(kunde), {QByteArray("%PDF ") + kunde.toUtf8()}, z);
    }
    // Read afresh from the files at their paths.
    static QStringList kunden(const Archivort& o) {
        dao::Database db = dao::openDatabase(o.dbDatei, kKennwort);
        // Sorting by DocID lets the tests compare the list in order and take last() as the record
        // with the highest DocID.
        dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT Kunde FROM Archivdaten ORDER BY DocID"), dao::dbOpenSnapshot);
        QStringList r;
        for (; !rs.eof(); rs.moveNext()) r << rs.value(0).toString();
        return r;
    }
    static QByteArray seite(const Archivort& o, long docId) {
        const QList<Dokumentzeile> z = Dokumente_lesen(o, kKennwort, docId);
        // With no document the result is empty, so the caller's comparison fails instead of
        // indexing into an empty list.
        return z.isEmpty() ? QByteArray() : z[0].bilder;
    }
    // What another program's compaction does: a copy put in the file's place.
    static void ersetzen(const QString& pfad) {
        const QString kopie = pfad + QStringLiteral(".kopie");
        ASSERT_TRUE(QFile::copy(pfad, kopie));
        // On POSIX systems std::rename puts the copy over the existing file, which QFile::rename
        // refuses to do. A handle opened earlier still refers to the old file, and that is the
        // situation the test needs. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(std::rename(QFile::encodeName(kopie).constData(), QFile::encodeName(pfad).constData()), 0);
    }
    // Only the address matters: it stands for the window, and closeAll must be given the same
    // address as the connection.
    const int fenster_ = 0;
    testarchiv::Installation inst_;
};

TEST_F(ArchivverbindungTest, EinmalGeoeffnetFuerJedeSpeicherungDesFensters) {
    const Archivort o = anlegen(QStringLiteral("Rechnung"));
    const QString daten = datenDatZu(o.dbDatei);
    const QString extra = inst_.datei(QStringLiteral("Extra.mdb"));
    dao::createDatabase(extra).execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    Speicherzusatz z;
    // The alias given here is the one the SQL in danach uses, as extra.T.
    z.anhaengen = {{extra, QStringLiteral("extra")}};
    z.danach = [](dao::Database& db, long id) {
        db.execute(QStringLiteral("INSERT INTO extra.T (A) VALUES (?)"), {static_cast<qlonglong>(id)});
    };
    // Taken after anlegen, so opens made while creating the archive do not count; only the
    // differences are checked.
    const long archiv0 = dao::detail::opensOf(o.dbDatei), daten0 = dao::detail::opensOf(daten);
    QList<long> ids;
    {
        Archivverbindung v(&fenster_);
        // Reading the fields goes through the same connection, so this call and the three saves
        // together may account for just one open.
        EXPECT_EQ(Benutzerfelder_lesen(v, o, kKennwort).size(), 1);
        for (const char* k : {"eins", "zwei", "drei"}) {
            ids << speichern(v, o, QString::fromLatin1(k), z);
            // What one save attached goes with it; the archive stays held.
            EXPECT_FALSE(dao::isOpenElsewhere(extra, nullptr));
            EXPECT_TRUE(dao::isOpenElsewhere(o.dbDatei, nullptr));
            EXPECT_TRUE(dao::isOpenElsewhere(daten, nullptr));
        }
        // Must come before kunden and seite, which read without this connection and could raise
        // the counts.
        EXPECT_EQ(dao::detail::opensOf(o.dbDatei) - archiv0, 1);
        EXPECT_EQ(dao::detail::opensOf(daten) - daten0, 1);
        // Each save ran danach once, so three saves leave three rows.
        EXPECT_EQ(dao::openDatabase(extra).openRecordset(QStringLiteral("T")).recordCount(), 3);
    }
    EXPECT_EQ(kunden(o), (QStringList{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}));
    EXPECT_EQ(seite(o, ids[2]), QByteArray("%PDF drei"));
    // Released with the window: the file can be taken exclusively again.
    EXPECT_FALSE(dao::isOpenElsewhere(o.dbDatei, nullptr));
    EXPECT_FALSE(dao::isOpenElsewhere(daten, nullptr));
    EXPECT_NO_THROW(dao::compactInPlace(o.dbDatei, kKennwort));
}

TEST_F(ArchivverbindungTest, OeffnetNeuWennEsSeinMuss) {
    const Archivort o = anlegen(QStringLiteral("Rechnung"));
    const Archivort zweites = anlegen(QStringLiteral("Lager"));
    // One case: what happens between two saves, and which archive the second save goes to.
    struct Fall {
        const char* was;
        std::function<void(Archivverbindung&)> dazwischen;
        Archivort ziel;
    };
    const std::vector<Fall> faelle = {
        {"the window's objects were closed", [this](Archivverbindung&) { dao::closeAll(&fenster_); }, o},
        {"the archive file was replaced", [&](Archivverbindung&) { ersetzen(o.dbDatei); }, o},
        {"DATEN.DAT was replaced", [&](Archivverbindung&) { ersetzen(datenDatZu(o.dbDatei)); }, o},
        {"another archive", [](Archivverbindung&) {}, zweites},
    };
    // Shared by all cases, so each one starts from the state the previous one left.
    Archivverbindung v(&fenster_);
    int n = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // Makes the connection hold the first archive before it is disturbed; otherwise the second
        // save would be a plain first open.
        speichern(v, o, QStringLiteral("vorher"));
        f.dazwischen(v);
        // The counter keeps names distinct, "danach 1" to "danach 4", so a record from an earlier
        // case cannot satisfy the check.
        const QString kunde = QStringLiteral("danach %1").arg(++n);
        const long id = speichern(v, f.ziel, kunde);
        // Written into the files that stand at the paths now.
        EXPECT_EQ(kunden(f.ziel).last(), kunde);
        EXPECT_EQ(seite(f.ziel, id), QByteArray("%PDF ") + kunde.toUtf8());
    }
}

// A record's annotations and inbox origin are found through indexes on its
// DocID, not by reading every row (each delete of a record looks them up):
// in a new archive, and in one made before the indexes, which gets them at
// the next open for work. The format version stays, so older programs open
// the file as before.
TEST_F(ArchivverbindungTest, ZubehoerEinesSatzesUeberIndizes) {
    const QStringList abfragen = {QStringLiteral("DELETE FROM Annotationen WHERE NoteID = ?"),
                                  QStringLiteral("SELECT ID, NoteTxT FROM Annotationen WHERE NoteID = ? ORDER BY ID"),
                                  QStringLiteral("DELETE FROM [Postkorbherkunft] WHERE DocID = ?")};
    int n = 0;
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "Archiv ohne Indizes" : "neues Archiv");
        const Archivort o = anlegen(QStringLiteral("Beleg%1").arg(++n));
        {
            QFile f(inst_.datei(QStringLiteral("scan%1.pdf").arg(n)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF scan");
            // Closed before the origin is taken from the path, so the written bytes are in the
            // file by then.
            f.close();
            Archivverbindung v;
            Speicherzusatz z;
            z.herkunft = Postkorbherkunft_von(f.fileName());
            speichern(v, o, QStringLiteral("Kunde"), z);
        }
        // Returns one string per query, its plan steps joined by "; ". EXPLAIN QUERY PLAN only
        // describes a statement, so the DELETEs remove nothing. Opening anew on each call shows
        // the indexes as they are at that moment.
        const auto plaene = [&] {
            dao::Database db = dao::openDatabase(o.dbDatei, kKennwort);
            QStringList r;
            for (const QString& sql : abfragen) {
                dao::Recordset rs =
                    db.openRecordset(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, dao::dbOpenSnapshot, {1});
                QStringList plan;
                for (; !rs.eof(); rs.moveNext()) plan << rs.value(QStringLiteral("detail")).toString();
                r << plan.join(QStringLiteral("; "));
            }
            return r;
        };
        int version = 0;
        {
            dao::Database db = dao::openDatabase(o.dbDatei, kKennwort);
            version = dao::formatVersion(db);
            if (alt) {
                // The brackets are needed because the index name contains a #.
                db.execute(QStringLiteral("DROP INDEX [Annotationen#NoteID]"));
                db.execute(QStringLiteral("DROP INDEX [Postkorbherkunft#DocID]"));
            }
        }
        if (alt) {
            // Confirms that the dropped indexes really lead to full scans; without this the check
            // after reopening would prove nothing.
            for (const QString& p : plaene()) EXPECT_TRUE(p.contains(QStringLiteral("SCAN"))) << p.toStdString();
            Archivverbindung v;
            // Called for its effect alone: opening the archive for work puts the missing indexes
            // back.
            v.datenbank(o, kKennwort);
        }
        for (const QString& p : plaene()) {
            EXPECT_TRUE(p.contains(QStringLiteral("USING INDEX"))) << p.toStdString();
            // Needed besides the check above: a joined plan with one indexed step and one scan
            // would pass that one.
            EXPECT_FALSE(p.contains(QStringLiteral("SCAN"))) << p.toStdString();
        }
        dao::Database db = dao::openDatabase(o.dbDatei, kKennwort);
        EXPECT_EQ(dao::formatVersion(db), version);
    }
}

}  // namespace
