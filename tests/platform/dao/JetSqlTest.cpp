// Jet SQL as the program and its users write it, against a small encrypted
// archive table.
#include <QDate>

#include <gtest/gtest.h>

#include "DaoFixture.h"
#include "platform/dao/Dao.h"

using namespace platform::dao;

namespace {

// One database is built for the whole suite and shared through static pointers, so a test that
// writes must put the rows back as they were. The counter numbers the rows 1 to 5 in the order
// they are inserted, and the expected lists throughout are these DocIDs.
class DaoJetSql : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        db_ = new Database(createDatabase(dir_->filePath(QStringLiteral("ARCHIV.mdb")), daotest::kKennwort));
        TableDef td = db_->createTableDef(QStringLiteral("Archivdaten"));
        daotest::feld(td, "Name", dbText, 50, true);
        daotest::feld(td, "Datum", dbDate);
        daotest::feld(td, "Betrag", dbCurrency);
        daotest::feld(td, "Zahl", dbLong);
        daotest::feld(td, "Erledigt", dbBoolean);
        daotest::feld(td, "Notizen", dbMemo, 0, true);
        daotest::feld(td, "DocID", dbLong).setAttributes(dbAutoIncrField);
        db_->tableDefs().append(td);

        struct Row {
            QVariant name, datum, betrag, zahl, erledigt, notizen;
        };
        // Amounts are given in ten-thousandths: 123400 is 12.34, 1000000 is 100, 5000 is 0.5 and
        // -30000 is -3. An empty QVariant is stored as Null, which differs from the empty text:
        // row 2 has empty Notizen, row 3 has none. Row 5 is Null in all columns set here but
        // Notizen, to show which conditions skip Null.
        const Row rows[] = {
            {u"Äpfel"_qs, QDate(2024, 1, 5), currencyValue(123400), 7, true, u"Rechnung Nr. 17"_qs},
            {u"äpfel und Birnen"_qs, QDate(2023, 12, 31), currencyValue(1000000), 12, false, u""_qs},
            {u"Müller"_qs, QDate(1999, 3, 1), currencyValue(5000), 123, {}, {}},
            {u"Zebra#1"_qs, QDate(2029, 6, 30), currencyValue(-30000), -1, {}, u"Ein Wort im Satz"_qs},
            {{}, {}, {}, {}, {}, u"wörter"_qs},
        };
        Recordset rs = db_->openRecordset(QStringLiteral("Archivdaten"));
        for (const Row& r : rows) {
            rs.addNew();
            rs.setValue(QStringLiteral("Name"), r.name);
            rs.setValue(QStringLiteral("Datum"), r.datum);
            rs.setValue(QStringLiteral("Betrag"), r.betrag);
            rs.setValue(QStringLiteral("Zahl"), r.zahl);
            rs.setValue(QStringLiteral("Erledigt"), r.erledigt);
            rs.setValue(QStringLiteral("Notizen"), r.notizen);
            rs.update();
        }
    }
    static void TearDownTestSuite() {
        // The database goes first so that its file is closed before the folder's destructor
        // deletes it.
        delete db_;
        delete dir_;
    }

    // Returns the DocIDs in the order the query delivers them, so comparing the list checks the
    // order as well as the selection. An empty result returns before any move is tried. The query
    // must select DocID.
    static QList<int> ids(const QString& sql, const QVariantList& params = {}) {
        Recordset rs = db_->openRecordset(sql, dbOpenSnapshot, params);
        QList<int> out;
        if (rs.recordCount() == 0) return out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.value(QStringLiteral("DocID")).toInt();
        return out;
    }

    static QTemporaryDir* dir_;
    static Database* db_;
};

QTemporaryDir* DaoJetSql::dir_ = nullptr;
Database* DaoJetSql::db_ = nullptr;

TEST_F(DaoJetSql, TextsReturnTheirRows) {
    struct Case {
        const char* sql;
        QList<int> expected;
    };
    // Date literals put the month first, and two-digit years fall in 1930-2029: #1-1-30# to
    // #1-1-00# means 1930 to 2000 and catches only row 3 of 1999. TOP counts after sorting, so
    // DocID DESC gives 5 and 4. NOT LIKE '*e*' finds nothing, since the four names contain an e
    // and the Null name matches neither way. 'Zebra##' fails on "Zebra#1" because # wants a digit.
    // Mod keeps the sign, so -1 Mod 2 is -1 and row 4 is missing. LIKE on a currency sees text
    // with a decimal comma: row 3 is '0,5'.
    const Case cases[] = {
        // names, strings, text comparison without case
        {"SELECT * FROM [Archivdaten] WHERE [Name] = 'ÄPFEL'", {1}},
        {"Select * from Archivdaten where Name = \"Müller\"", {3}},
        {"SELECT * FROM Archivdaten WHERE Name IS NOT NULL ORDER BY Name", {1, 2, 3, 4}},
        // date literals, both year forms and the 1930-2029 window
        {"SELECT * FROM Archivdaten WHERE Datum = #1-5-2024#", {1}},
        {"SELECT * FROM Archivdaten WHERE Datum BETWEEN #12-31-23# AND #1/5/2024#", {1, 2}},
        {"SELECT * FROM Archivdaten WHERE Datum > #1-1-30# AND Datum < #1-1-00#", {3}},
        {"SELECT * FROM Archivdaten WHERE [Datum] between #10-1-1001# AND #12-31-2220# ORDER BY Datum", {3, 2, 1, 4}},
        {"SELECT * FROM Archivdaten WHERE Datum <= #6-30-29 10:00#", {1, 2, 3, 4}},
        // TOP, also with two blanks and with ordering
        {"SELECT TOP  2 * FROM Archivdaten WHERE Zahl > 0", {1, 2}},
        {"SELECT TOP 2 * FROM Archivdaten ORDER BY DocID DESC", {5, 4}},
        // LIKE forms, Ä and ä alike, Null never matching
        {"SELECT * FROM Archivdaten WHERE Name LIKE 'äpfel*'", {1, 2}},
        {"SELECT * FROM Archivdaten WHERE Name LIKE '*PFEL'", {1}},
        {"Select * from Archivdaten where Notizen like '*WORT*'", {4}},
        {"SELECT * FROM Archivdaten WHERE Notizen LIKE '*WÖRT*'", {5}},
        {"SELECT * FROM Archivdaten WHERE Name LIKE 'M?ller'", {3}},
        {"SELECT * FROM Archivdaten WHERE Name LIKE 'Zebra[#]#'", {4}},
        {"SELECT * FROM Archivdaten WHERE Name LIKE 'Zebra##'", {}},
        {"SELECT * FROM Archivdaten WHERE Name LIKE '[a-m]*'", {1, 2, 3}},
        {"SELECT * FROM Archivdaten WHERE Name LIKE '[!a-m]*'", {4}},
        {"SELECT * FROM Archivdaten WHERE Name LIKE '*'", {1, 2, 3, 4}},
        {"SELECT * FROM Archivdaten WHERE Name NOT LIKE '*e*'", {}},
        {"SELECT * FROM Archivdaten WHERE [Zahl] like '12*'", {2, 3}},
        // Null versus the empty text
        {"SELECT * FROM Archivdaten WHERE Notizen = ''", {2}},
        {"SELECT * FROM Archivdaten WHERE Notizen IS NULL", {3}},
        // & treats Null as empty text; True/False; Mod
        {"SELECT * FROM Archivdaten WHERE Name & '-' & Notizen = 'Müller-'", {3}},
        {"SELECT * FROM Archivdaten WHERE Erledigt = True", {1}},
        {"SELECT * FROM Archivdaten WHERE Erledigt = False", {2}},
        {"SELECT * FROM Archivdaten WHERE Zahl Mod 2 = 1", {1, 3}},
        // currency compares by amount, exactly
        {"SELECT * FROM Archivdaten WHERE Betrag > 12", {1, 2}},
        {"SELECT * FROM Archivdaten WHERE Betrag = 12.34", {1}},
        {"SELECT * FROM Archivdaten WHERE Betrag * 2 < 0", {4}},
        {"SELECT * FROM Archivdaten WHERE Betrag LIKE '0,5'", {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ids(QString::fromUtf8(c.sql)), c.expected);
    }
}

TEST_F(DaoJetSql, ValuesFromUsersAreBound) {
    // The apostrophe arrives as data and needs no doubling; no row has that name. A bound LIKE
    // pattern still keeps its wildcards, so "*und*" finds row 2.
    EXPECT_EQ(ids(QStringLiteral("SELECT * FROM Archivdaten WHERE Name = ? OR Name LIKE ?"),
                  {QStringLiteral("o'Brien"), QStringLiteral("*und*")}),
              (QList<int>{2}));
    // Named parameters take the list's values in the order they appear in the text: the date goes
    // to :bis, the amount 0.5 to :ab. Row 1 is dated 5 January 2024 and drops out; row 3 has
    // exactly 0.5 and stays in.
    EXPECT_EQ(ids(QStringLiteral("SELECT * FROM Archivdaten WHERE Datum < :bis AND Betrag >= :ab"),
                  {QDate(2024, 1, 1), currencyValue(5000)}),
              (QList<int>{2, 3}));
}

TEST_F(DaoJetSql, SelectedValuesKeepTheirTypes) {
    // Plain columns come back with their declared type and size, while the computed one is an
    // ordinary number: Betrag * 2 must give 24.68, not the doubled internal value 246800.
    Recordset rs = db_->openRecordset(
        QStringLiteral("SELECT Name, Datum, Betrag, Betrag * 2 AS Doppelt, Name & '!' AS Ruf FROM Archivdaten "
                       "WHERE DocID = 1"));
    EXPECT_EQ(rs.value(QStringLiteral("Datum")).toDateTime().date(), QDate(2024, 1, 5));
    EXPECT_EQ(rs.value(QStringLiteral("Betrag")).value<Currency>().zehntausendstel, 123400);
    EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("Doppelt")).toDouble(), 24.68);
    EXPECT_EQ(rs.value(QStringLiteral("Ruf")).toString(), QStringLiteral("Äpfel!"));
    EXPECT_EQ(rs.fields()[QStringLiteral("Name")].type(), dbText);
    EXPECT_EQ(rs.fields()[QStringLiteral("Name")].size(), 50);
    EXPECT_EQ(rs.fields()[QStringLiteral("Betrag")].type(), dbCurrency);
}

TEST_F(DaoJetSql, WritesScaleCurrencyAndDates) {
    Database& db = *db_;
    db.execute(QStringLiteral("INSERT INTO Archivdaten (Name, Betrag, Datum) VALUES ('Neu', 2.5, #2-29-2024#)"));
    // The 1 must count as a whole unit: 2.5 is held as 25000 and becomes 35000, that is 3.5.
    // Adding to the raw value would give 25001. The row is stored as 'Neu' and found as 'neu', as
    // text comparison ignores case.
    db.execute(QStringLiteral("UPDATE Archivdaten SET Betrag = Betrag + 1 WHERE Name = 'neu'"));
    EXPECT_EQ(db.recordsAffected(), 1);
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten WHERE Betrag = 3.5"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("Betrag")).value<Currency>().zehntausendstel, 35000);
    EXPECT_EQ(rs.value(QStringLiteral("Datum")).toDateTime().date(), QDate(2024, 2, 29));
    // Takes the inserted row out again, because the other tests expect the five original rows in
    // the shared table. DELETE * is Jet's form of the statement.
    db.execute(QStringLiteral("DELETE * FROM Archivdaten WHERE Name = ?"), {QStringLiteral("Neu")});
    EXPECT_EQ(db.recordsAffected(), 1);
}

// In turn: a day that does not exist, a date without its closing #, TOP without a number, and
// WHERE without a condition. Each has to fail when the recordset is opened, not return an empty
// result that would look like "nothing found".
TEST_F(DaoJetSql, MalformedLiteralsAreSyntaxErrors) {
    for (const char* sql :
         {"SELECT * FROM Archivdaten WHERE Datum = #2-30-2024#", "SELECT * FROM Archivdaten WHERE Datum = #1-5-2024",
          "SELECT TOP x * FROM Archivdaten", "SELECT * FROM Archivdaten WHERE"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(daotest::fehlerNummer([&] { db_->openRecordset(QString::fromUtf8(sql)); }), err::SyntaxError);
    }
}

}  // namespace
