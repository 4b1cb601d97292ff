// Several programs filing into one archive at once, each a real process with
// its own kept connection, as several desks on a shared archive folder do.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "Erfassungsumgebung.h"
#include "archives/Archivverbindung.h"
#include "archives/Volltextindex.h"
#include "support/Archivkind.h"

namespace {

namespace dao = platform::dao;
using erfassungstest::kKennwort;

class ErfassungMehrplatz : public ::testing::Test {
protected:
    void SetUp() override {
        ordner_ = inst_.pfad() + "/MEHRPLATZ";
        erfassungstest::archivBauen(ordner_, "MEHRPLATZ", {{"Firma", dao::dbText, 60}}, 0);
        datei_ = ordner_ + "/MEHRPLATZ.mdb";
    }

    testarchiv::Installation inst_;
    QString ordner_, datei_;
};

// Every save waits for the one before it instead of failing: all records are
// there with both pages, the files and the full-text index are whole.
TEST_F(ErfassungMehrplatz, AchtProzesseSpeichernGleichzeitigUndKeinSpeichernScheitert) {
    constexpr int kProzesse = 8, kSaetze = 100;
    const QString start = inst_.pfad() + "/los";
    std::vector<std::unique_ptr<testhilfe::Archivkind>> kinder;
    for (int i = 0; i < kProzesse; ++i)
        kinder.push_back(std::make_unique<testhilfe::Archivkind>(
            QStringList{"speichern", datei_, QString::number(kSaetze), start}, kKennwort));
    testhilfe::schreibe(start, "los");

    QSet<long> ids;
    for (auto& k : kinder) {
        EXPECT_EQ(k->ende(120000), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
        for (long id : k->ids()) ids.insert(id);
    }
    EXPECT_EQ(ids.size(), kProzesse * kSaetze);

    dao::Database db = dao::openDatabase(datei_, kKennwort);
    db.attach(ordner_ + "/DATEN.DAT", "daten");
    auto zahl = [&db](const QString& sql) {
        dao::Recordset rs = db.openRecordset(sql, dao::dbOpenSnapshot);
        return rs.eof() ? -1L : static_cast<long>(rs.value(0).toLongLong());
    };
    EXPECT_EQ(zahl("SELECT Count(*) FROM Archivdaten"), kProzesse * kSaetze);
    EXPECT_EQ(zahl("SELECT Count(*) FROM Archivdaten AS a WHERE "
                   "(SELECT Count(*) FROM daten.Dokumente AS d WHERE d.SuchID = a.DocID) = 2"),
              kProzesse * kSaetze);
    for (const QString& pragma : {QStringLiteral("PRAGMA main.integrity_check"), QStringLiteral("PRAGMA daten.integrity_check")}) {
        dao::Recordset rs = db.openRecordset(pragma, dao::dbOpenSnapshot);
        EXPECT_EQ(rs.value(0).toString(), "ok") << qPrintable(pragma);
    }
    for (const QString& t : {archives::kVolltextindex, archives::kNotizindex})
        EXPECT_NO_THROW(db.execute(QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(t)));
    const auto bedingung = archives::Indexbedingung_fuer(db, "Volltext", "*des Kindes*");
    ASSERT_TRUE(bedingung);
    dao::Recordset treffer = db.openRecordset("SELECT Count(*) FROM Archivdaten WHERE " + bedingung->sql,
                                              dao::dbOpenSnapshot, {bedingung->wert});
    EXPECT_EQ(treffer.value(0).toLongLong(), kProzesse * kSaetze);
}

// Large documents from several desks at once (two pages of 8 MB each): a
// save waits in the queue as long as the others are saving, so each one goes
// through in turn instead of being refused after the busy timeout.
TEST_F(ErfassungMehrplatz, AchtProzesseMitGrossenSeitenKommenAlleDran) {
    constexpr int kProzesse = 8, kSaetze = 2, kSeite = 8 * 1024 * 1024;
    const QString start = inst_.pfad() + "/los";
    std::vector<std::unique_ptr<testhilfe::Archivkind>> kinder;
    for (int i = 0; i < kProzesse; ++i)
        kinder.push_back(std::make_unique<testhilfe::Archivkind>(
            QStringList{"speichern", datei_, QString::number(kSaetze), start}, kKennwort,
            QStringList{QStringLiteral("ARCHIVKIND_SEITE=%1").arg(kSeite)}));
    testhilfe::schreibe(start, "los");
    QSet<long> ids;
    for (auto& k : kinder) {
        EXPECT_EQ(k->ende(300000), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
        for (long id : k->ids()) ids.insert(id);
    }
    EXPECT_EQ(ids.size(), kProzesse * kSaetze);
    dao::Database db = dao::openDatabase(datei_, kKennwort);
    db.attach(ordner_ + "/DATEN.DAT", "daten");
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT Count(*) FROM daten.Dokumente WHERE length(Bilder) = %1").arg(kSeite), dao::dbOpenSnapshot);
    EXPECT_EQ(rs.value(0).toLongLong(), 2 * kProzesse * kSaetze);
}

// A save killed inside its commit across the archive and DATEN.DAT (the
// child dies right after the engine wrote the super-journal, or after the
// first journal names it): the next program that files into the archive
// leaves no super-journal behind, and the killed save is wholly gone.
TEST_F(ErfassungMehrplatz, EinGetoetetesSpeichernHinterlaesstNichts) {
    const auto superjournale = [this] {
        return QDir(ordner_).entryList({"*-mj*"}, QDir::Files | QDir::Hidden | QDir::System);
    };
    for (const char* punkt : {"superjournal", "journal"}) {
        SCOPED_TRACE(punkt);
        testhilfe::Archivkind k({"sterben", datei_, QString::fromLatin1(punkt)}, kKennwort);
        EXPECT_EQ(k.ende(), 9);
        EXPECT_EQ(k.ids(), QList<long>{});
        if (QByteArray(punkt) == "superjournal") {
            ASSERT_EQ(superjournale().size(), 1) << "nichts zu prüfen";
        }

        archives::Archivverbindung v;
        archives::Archivort ort;
        ort.dbDatei = datei_;
        ort.dbName = "MEHRPLATZ";
        ort.datenbanktyp = "Normal";
        archives::Datensatz d;
        d.werte = {QStringLiteral("danach")};
        const long id = capture::Erfassung_speichern(v, ort, kKennwort, d, {"Seite"});
        v.schliessen();
        EXPECT_EQ(superjournale(), QStringList{});

        dao::Database db = dao::openDatabase(datei_, kKennwort);
        db.attach(ordner_ + "/DATEN.DAT", "daten");
        dao::Recordset rs = db.openRecordset("SELECT a.DocID, (SELECT Count(*) FROM daten.Dokumente AS d WHERE "
                                             "d.SuchID = a.DocID) FROM Archivdaten AS a",
                                             dao::dbOpenSnapshot);
        QList<long> ids;
        for (; !rs.eof(); rs.moveNext()) {
            ids << static_cast<long>(rs.value(0).toLongLong());
            EXPECT_GE(rs.value(1).toInt(), 1) << "ein Datensatz ohne Seiten";
        }
        EXPECT_TRUE(ids.contains(id));
        dao::Recordset ohneSatz = db.openRecordset(
            "SELECT Count(*) FROM daten.Dokumente WHERE SuchID NOT IN (SELECT DocID FROM Archivdaten)",
            dao::dbOpenSnapshot);
        EXPECT_EQ(ohneSatz.value(0).toLongLong(), 0) << "Seiten ohne Datensatz";
    }
}

}  // namespace
