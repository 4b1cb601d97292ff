// Recordsets: moving, editing, the edit buffer, bytes and Null.
#include <QDate>

#include <gtest/gtest.h>

#include "DaoFixture.h"
#include "platform/dao/JetLike.h"

using namespace platform::dao;
using daotest::fehlerNummer;

namespace {

class DaoRecordsets : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = createDatabase(dir_.filePath(QStringLiteral("t.mdb")), daotest::kKennwort);
        daotest::tabelleMitNamen(db_, QStringLiteral("Texte"),
                                 {QStringLiteral("Cäsar"), QStringLiteral("anton"), QStringLiteral("Berta")});
    }
    QTemporaryDir dir_;
    Database db_;
};

TEST_F(DaoRecordsets, RowsComeInInsertionOrderAndMoveLikeDao) {
    for (const char* source : {"Texte", "SELECT * FROM Texte", "SELECT Name, DocID FROM Texte WHERE DocID > 0"}) {
        SCOPED_TRACE(source);
        Recordset rs = db_.openRecordset(QString::fromUtf8(source));
        EXPECT_EQ(daotest::column(rs, QStringLiteral("name")),
                  (QStringList{QStringLiteral("Cäsar"), QStringLiteral("anton"), QStringLiteral("Berta")}));
        EXPECT_EQ(rs.recordCount(), 3);
        EXPECT_TRUE(rs.eof());
        EXPECT_EQ(fehlerNummer([&] { rs.moveNext(); }), err::NoCurrent);
        rs.movePrevious();
        EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("Berta"));
        rs.move(-2);
        EXPECT_EQ(rs.absolutePosition(), 0);
        rs.movePrevious();
        EXPECT_TRUE(rs.bof());
        EXPECT_FALSE(rs.eof());
        EXPECT_EQ(fehlerNummer([&] { rs.value(0); }), err::NoCurrent);
        rs.setAbsolutePosition(1);
        EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("anton"));
    }
    Recordset leer = db_.openRecordset(QStringLiteral("SELECT * FROM Texte WHERE DocID > 99"));
    EXPECT_TRUE(leer.bof() && leer.eof());
    EXPECT_EQ(leer.recordCount(), 0);
    EXPECT_EQ(fehlerNummer([&] { leer.moveFirst(); }), err::NoCurrent);
}

TEST_F(DaoRecordsets, AddNewEditDeleteAndTheEditBuffer) {
    Recordset rs = db_.openRecordset(QStringLiteral("Texte"));
    rs.moveLast();
    rs.addNew();
    EXPECT_EQ(rs.editMode(), dbEditAdd);
    rs.setValue(QStringLiteral("Name"), QStringLiteral("Dora"));
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("Dora"));  // the buffer
    rs.update();
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("Berta"));  // still current
    EXPECT_EQ(rs.recordCount(), 4);
    rs.setBookmark(rs.lastModified());
    EXPECT_EQ(rs.value(QStringLiteral("DocID")).toInt(), 4);

    rs.edit();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("verworfen"));
    rs.cancelUpdate();
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("Dora"));
    rs.edit();
    rs.setValue(1, QStringLiteral("Doris"));
    rs.update();
    EXPECT_EQ(daotest::column(db_.openRecordset(QStringLiteral("SELECT Name FROM Texte WHERE DocID = 4")),
                              QStringLiteral("Name")),
              QStringList{QStringLiteral("Doris")});

    rs.moveFirst();
    rs.deleteCurrent();
    EXPECT_EQ(fehlerNummer([&] { rs.value(0); }), err::RecordDeleted);
    EXPECT_EQ(fehlerNummer([&] { rs.edit(); }), err::RecordDeleted);
    rs.moveNext();
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("anton"));
    EXPECT_EQ(rs.recordCount(), 3);
}

TEST_F(DaoRecordsets, DynasetSeesChangesAndRequerySeesNewRows) {
    Recordset rs = db_.openRecordset(QStringLiteral("SELECT * FROM Texte"), dbOpenDynaset);
    Recordset snap = db_.openRecordset(QStringLiteral("SELECT * FROM Texte"), dbOpenSnapshot);
    EXPECT_EQ(fehlerNummer([&] { snap.edit(); }), err::ReadOnly);
    db_.execute(QStringLiteral("INSERT INTO Texte (Name) VALUES ('Emil')"));
    db_.execute(QStringLiteral("DELETE FROM Texte WHERE Name = 'anton'"));
    EXPECT_EQ(rs.recordCount(), 3);
    rs.requery();
    EXPECT_EQ(daotest::column(rs, QStringLiteral("Name")),
              (QStringList{QStringLiteral("Cäsar"), QStringLiteral("Berta"), QStringLiteral("Emil")}));
}

TEST_F(DaoRecordsets, QueryColumnsWriteBackToTheirTable) {
    // The field-size change copies a column through a query of two columns.
    TableDef td = db_.tableDefs()[QStringLiteral("Texte")];
    Field tmp = td.createField(QStringLiteral("Name_tmp"), dbText, 100);
    tmp.setAllowZeroLength(true);
    td.fields().append(tmp);
    Recordset rs = db_.openRecordset(QStringLiteral("SELECT [Name], [Name_tmp] FROM [Texte]"), dbOpenDynaset);
    for (; !rs.eof(); rs.moveNext()) {
        rs.edit();
        rs.setValue(1, rs.value(0));
        rs.update();
    }
    rs.close();
    EXPECT_EQ(daotest::column(db_.openRecordset(QStringLiteral("Texte")), QStringLiteral("Name_tmp")),
              (QStringList{QStringLiteral("Cäsar"), QStringLiteral("anton"), QStringLiteral("Berta")}));
    Recordset summe = db_.openRecordset(QStringLiteral("SELECT Count(*) AS n, Max(DocID) FROM Texte"));
    EXPECT_EQ(summe.value(QStringLiteral("n")).toInt(), 3);
    EXPECT_EQ(summe.value(1).toInt(), 3);
    EXPECT_FALSE(summe.updatable());
}

// A query opened again is made from what its first open found out about
// its columns, yet each recordset has columns of its own: an expression
// takes the type of the values it delivers this time, and a change of the
// table is seen.
TEST_F(DaoRecordsets, DieselbeAbfrageZweimalGeoeffnetHatEigeneSpalten) {
    const QString sql = QStringLiteral("SELECT ? AS Wert, Name FROM Texte WHERE DocID = 1");
    Recordset zahl = db_.openRecordset(sql, dbOpenSnapshot, {qlonglong(7)});
    EXPECT_EQ(zahl.fields()[QStringLiteral("Wert")].type(), dbLong);
    Recordset text = db_.openRecordset(sql, dbOpenSnapshot, {QStringLiteral("sieben")});
    EXPECT_EQ(text.fields()[QStringLiteral("Wert")].type(), dbText);
    EXPECT_EQ(text.value(QStringLiteral("Wert")).toString(), QStringLiteral("sieben"));
    EXPECT_EQ(zahl.value(QStringLiteral("Wert")).toLongLong(), 7);
    // Keyed: the rows of this open's parameters, the table's columns as they are now.
    const QString schluessel = QStringLiteral("SELECT * FROM Texte WHERE DocID > ?");
    EXPECT_EQ(db_.openRecordset(schluessel, dbOpenDynaset, {qlonglong(1)}).recordCount(), 2);
    TableDef td = db_.tableDefs()[QStringLiteral("Texte")];
    td.fields().append(td.createField(QStringLiteral("Neu"), dbText, 20));
    Recordset danach = db_.openRecordset(schluessel, dbOpenDynaset, {qlonglong(2)});
    EXPECT_EQ(danach.recordCount(), 1);
    EXPECT_TRUE(danach.fields().contains(QStringLiteral("Neu")));
    EXPECT_EQ(daotest::column(danach, QStringLiteral("Name")), QStringList{QStringLiteral("Berta")});
}

TEST_F(DaoRecordsets, BytesNullAndEmptyComeBackExactly) {
    TableDef td = db_.createTableDef(QStringLiteral("Dokumente"));
    for (auto [name, type] : {std::pair{"Bilder", dbMemo}, std::pair{"Roh", dbLongBinary}, std::pair{"Text", dbMemo}}) {
        Field f = td.createField(QString::fromUtf8(name), type);
        f.setAllowZeroLength(true);
        td.fields().append(f);
    }
    db_.tableDefs().append(td);
    QByteArray all;
    for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
    Recordset rs = db_.openRecordset(QStringLiteral("Dokumente"));
    rs.addNew();
    rs.setValue(QStringLiteral("Bilder"), all);
    rs.setValue(QStringLiteral("Roh"), all + all);
    rs.setValue(QStringLiteral("Text"), QString(""));
    rs.update();
    rs.addNew();
    rs.update();  // every field Null
    db_.execute(QStringLiteral("INSERT INTO Dokumente (Bilder, Text) VALUES (?, ?)"), {all, QStringLiteral("a'b")});

    Recordset back = db_.openRecordset(QStringLiteral("SELECT * FROM Dokumente"));
    EXPECT_EQ(back.value(QStringLiteral("Bilder")).toByteArray(), all);
    EXPECT_EQ(back.value(QStringLiteral("Roh")).toByteArray(), all + all);
    EXPECT_FALSE(back.value(QStringLiteral("Text")).isNull());
    EXPECT_EQ(back.value(QStringLiteral("Text")).toString(), QString());
    back.moveNext();
    EXPECT_TRUE(back.value(QStringLiteral("Text")).isNull());
    EXPECT_TRUE(back.value(QStringLiteral("Bilder")).isNull());
    back.moveNext();
    EXPECT_EQ(back.value(QStringLiteral("Bilder")).toByteArray(), all);
    EXPECT_EQ(back.value(QStringLiteral("Text")).toString(), QStringLiteral("a'b"));
}

TEST_F(DaoRecordsets, ValuesAreConvertedToTheFieldType) {
    TableDef td = db_.createTableDef(QStringLiteral("Werte"));
    for (auto [name, type] : {std::pair{"Datum", dbDate}, std::pair{"Betrag", dbCurrency}, std::pair{"Zahl", dbLong},
                              std::pair{"Ja", dbBoolean}}) {
        td.fields().append(td.createField(QString::fromUtf8(name), type));
    }
    db_.tableDefs().append(td);
    Recordset rs = db_.openRecordset(QStringLiteral("Werte"));
    rs.addNew();
    rs.setValue(QStringLiteral("Datum"), QStringLiteral("5.1.24"));
    rs.setValue(QStringLiteral("Betrag"), QStringLiteral("1.234,56"));
    rs.setValue(QStringLiteral("Zahl"), 2.5);  // rounds half to even
    rs.setValue(QStringLiteral("Ja"), -1);
    rs.update();
    rs.moveFirst();
    EXPECT_EQ(rs.value(QStringLiteral("Datum")).toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_EQ(rs.value(QStringLiteral("Betrag")).value<Currency>().zehntausendstel, 12345600);
    EXPECT_EQ(rs.value(QStringLiteral("Zahl")).toInt(), 2);
    EXPECT_EQ(rs.value(QStringLiteral("Ja")).toBool(), true);
}

TEST_F(DaoRecordsets, FindFirstMatchesAPatternInTableOrder) {
    Recordset rs = db_.openRecordset(QStringLiteral("Texte"), dbOpenDynaset);
    EXPECT_TRUE(rs.findFirst(QStringLiteral("Name"), QStringLiteral("C*")));
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("Cäsar"));
    EXPECT_TRUE(rs.findFirst(QStringLiteral("Name"), QStringLiteral("*a*")));
    EXPECT_EQ(rs.absolutePosition(), 0);
    EXPECT_TRUE(rs.findNext(QStringLiteral("Name"), QStringLiteral("*a*")));
    EXPECT_EQ(rs.absolutePosition(), 1);
    // A typed prefix with a wildcard character in it matches literally.
    EXPECT_FALSE(rs.findFirst(QStringLiteral("Name"), jet::likeLiteral(QStringLiteral("C*")) + u'*'));
    EXPECT_TRUE(rs.noMatch());
    EXPECT_EQ(rs.absolutePosition(), 1);
}

}  // namespace

// A table-type recordset opened to add rows, or to go to a bookmark, reads
// no row ids of the rest of its table: the pages it reads do not grow with
// the table. Moving through it reads them then, and it moves, counts, edits
// and deletes as a recordset that read them at the start.
TEST(DaoTabellenart, LiestZeilenkennungenErstBeimBlaettern) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("gross.mdb"));
    constexpr int kZeilen = 30000;
    {
        Database db = createDatabase(pfad, daotest::kKennwort);
        daotest::tabelleMitNamen(db, QStringLiteral("Texte"), {});
        db.beginTrans();
        for (int i = 1; i <= kZeilen; ++i)
            db.execute(QStringLiteral("INSERT INTO Texte (Name) VALUES (?)"),
                       {QStringLiteral("Zeile %1 ").arg(i).leftJustified(40, u'x')});
        db.commitTrans();
    }
    Database db = openDatabase(pfad, daotest::kKennwort);
    const long vorher = detail::seitenGelesen(db);
    Recordset rs = db.openRecordset(QStringLiteral("Texte"), dbOpenTable);
    EXPECT_FALSE(rs.eof());
    EXPECT_FALSE(rs.bof());
    EXPECT_EQ(rs.value(QStringLiteral("DocID")).toInt(), 1);
    for (const char* name : {"Neu 1", "Neu 2"}) {
        rs.addNew();
        rs.setValue(QStringLiteral("Name"), QString::fromUtf8(name));
        rs.update();
    }
    rs.setBookmark(rs.lastModified());
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("Neu 2"));
    rs.edit();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("Neu 2 geändert"));
    rs.update();
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("Neu 2 geändert"));
    const Bookmark zweite = rs.bookmark();
    rs.setBookmark(kZeilen / 2);
    EXPECT_EQ(rs.value(QStringLiteral("DocID")).toInt(), kZeilen / 2);
    EXPECT_EQ(fehlerNummer([&] { rs.setBookmark(kZeilen * 10); }), 3159);
    // A few pages of the tree's path, not the table's hundreds.
    const long gelesen = detail::seitenGelesen(db) - vorher;
    EXPECT_LT(gelesen, 16);

    // Moving from there reads the ids: the place and the new rows are kept.
    rs.moveNext();
    EXPECT_EQ(rs.value(QStringLiteral("DocID")).toInt(), kZeilen / 2 + 1);
    EXPECT_EQ(rs.absolutePosition(), kZeilen / 2);
    EXPECT_EQ(rs.recordCount(), kZeilen + 2);
    EXPECT_GT(detail::seitenGelesen(db) - vorher, 10 * gelesen);
    rs.moveLast();
    EXPECT_EQ(rs.bookmark(), zweite);
    EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("Neu 2 geändert"));

    // Delete at a bookmark before the ids are read: the next move goes on
    // after it.
    Recordset zweites = db.openRecordset(QStringLiteral("Texte"), dbOpenTable);
    zweites.setBookmark(100);
    zweites.deleteCurrent();
    EXPECT_EQ(fehlerNummer([&] { zweites.value(0); }), err::RecordDeleted);
    zweites.moveNext();
    EXPECT_EQ(zweites.value(QStringLiteral("DocID")).toInt(), 101);
    EXPECT_EQ(zweites.recordCount(), kZeilen + 1);

    // An empty table: at its end at once, and a row added is found by its bookmark.
    daotest::tabelleMitNamen(db, QStringLiteral("Leer"), {});
    Recordset leer = db.openRecordset(QStringLiteral("Leer"), dbOpenTable);
    EXPECT_TRUE(leer.eof() && leer.bof());
    EXPECT_EQ(fehlerNummer([&] { leer.value(0); }), err::NoCurrent);
    leer.addNew();
    leer.setValue(QStringLiteral("Name"), QStringLiteral("erste"));
    leer.update();
    EXPECT_TRUE(leer.eof());
    EXPECT_FALSE(leer.bof());
    leer.moveFirst();
    EXPECT_EQ(leer.value(QStringLiteral("Name")).toString(), QStringLiteral("erste"));
    EXPECT_EQ(leer.recordCount(), 1);
}

// A list shows its first page before its query has gone through all hits:
// only the first rows' keys are read, the others when asked for, by the
// query run again. No statement stays open in between, so another
// connection saves meanwhile without waiting; what it changed is seen, and
// whether the first rows stayed where they were is said.
TEST(DaoErsteZeilen, ErsteSeiteZuerstUndDerRestOhneOffeneSperre) {
    const struct {
        const char* sql;   // what another connection saves in between
        bool geblieben;    // the first rows read are still the first
        long zeilen;       // all rows then
        const char* name;  // the current record then ("" : deleted)
    } faelle[] = {
        {"", true, 100, "N004"},
        {"DELETE FROM Texte WHERE Name = 'N050'", true, 99, "N004"},
        {"INSERT INTO Texte (Name) VALUES ('N100')", true, 101, "N004"},
        {"DELETE FROM Texte WHERE Name = 'N002'", false, 99, "N004"},
        {"DELETE FROM Texte WHERE Name = 'N004'", false, 99, ""},
    };
    setBusyTimeout(200);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.sql);
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("t.mdb"));
        Database db = createDatabase(pfad, daotest::kKennwort);
        QStringList namen;
        for (int i = 0; i < 100; ++i) namen << QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0'));
        daotest::tabelleMitNamen(db, QStringLiteral("Texte"), namen);
        const QString sql = QStringLiteral("SELECT * FROM Texte WHERE DocID > 0");
        Recordset rs;
        {
            NurSchluessel k;
            ErsteZeilen erste(10);
            rs = db.openRecordset(sql, dbOpenDynaset);
        }
        EXPECT_FALSE(rs.vollstaendig());
        EXPECT_EQ(rs.bekannteZeilen(), 11);
        // Rows of the first page and moving among them read no further.
        EXPECT_EQ(rs.valuesAt(10).value(1).toString(), "N010");
        rs.setAbsolutePosition(4);
        EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), "N004");
        EXPECT_FALSE(rs.vollstaendig());
        if (*f.sql) {
            Database zweite = openDatabase(pfad, daotest::kKennwort);
            EXPECT_EQ(fehlerNummer([&] { zweite.execute(QString::fromLatin1(f.sql)); }), 0);
        }
        EXPECT_EQ(rs.alleZeilenLesen(), f.geblieben);
        EXPECT_TRUE(rs.vollstaendig());
        EXPECT_EQ(rs.recordCount(), f.zeilen);
        if (*f.name)
            EXPECT_EQ(rs.value(QStringLiteral("Name")).toString(), f.name);
        else
            EXPECT_EQ(fehlerNummer([&] { rs.value(QStringLiteral("Name")); }), err::RecordDeleted);
        // Every other call reads all rows first.
        Recordset nochmal;
        {
            NurSchluessel k;
            ErsteZeilen erste(10);
            nochmal = db.openRecordset(sql, dbOpenDynaset);
        }
        EXPECT_EQ(nochmal.recordCount(), f.zeilen);
        nochmal.moveLast();
        EXPECT_TRUE(nochmal.vollstaendig());
        // Without keys only, a result is read whole as before.
        ErsteZeilen erste(10);
        EXPECT_TRUE(db.openRecordset(sql, dbOpenDynaset).vollstaendig());
    }
}
