// Table definitions: types and order survive reopening; moving, deleting and
// renaming fields keep every other value; counters are the engine's own.
#include <QDate>

#include <gtest/gtest.h>

#include "DaoFixture.h"

using namespace platform::dao;
using daotest::kKennwort;

namespace {

// Checks that changes to a table's definition leave its rows alone. Each test starts with a new
// file holding one table of six fields and three rows, which SetUp defines, appends and then fills
// through a recordset. The tests change the definition through field objects, through SQL or from
// a second connection, and compare the field order and the rows with what they expect. The helpers
// look the table up through db_ at each call, so they show its present state and not a definition
// held from before; a test that closes the file has to put a new connection into db_ before it
// uses them again.
class DaoSchema : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.filePath(QStringLiteral("ARCHIV.mdb"));
        db_ = createDatabase(path_, kKennwort);
        TableDef td = db_.createTableDef(QStringLiteral("Archivdaten"));
        daotest::feld(td, "Kunde", dbText, 20, true);
        daotest::feld(td, "Nummer", dbLong);
        daotest::feld(td, "Betrag", dbCurrency);
        daotest::feld(td, "Notizen", dbMemo, 0, true);
        // The attribute is set before the table is appended. The rows below leave DocID out, and
        // the engine numbers them 1, 2, 3.
        daotest::feld(td, "DocID", dbLong).setAttributes(dbAutoIncrField);
        daotest::feld(td, "Blattzahl", dbInteger);
        db_.tableDefs().append(td);
        Recordset rs = db_.openRecordset(QStringLiteral("Archivdaten"));
        for (int i = 1; i <= 3; ++i) {
            rs.addNew();
            rs.setValue(QStringLiteral("Kunde"), QStringLiteral("Kunde %1").arg(i));
            rs.setValue(QStringLiteral("Nummer"), i * 10);
            // The argument counts ten-thousandths: 12345 in the first row is 1.2345, and the third
            // row holds 37035, or 3.7035.
            rs.setValue(QStringLiteral("Betrag"), currencyValue(i * 12345));
            // The second row stays Null in a field that also allows empty text, so a change that
            // turned one into the other would show.
            rs.setValue(QStringLiteral("Notizen"), i == 2 ? QVariant() : QVariant(QStringLiteral("Notiz %1").arg(i)));
            rs.setValue(QStringLiteral("Blattzahl"), i);
            rs.update();
        }
    }

    QStringList order() { return db_.tableDefs()[QStringLiteral("Archivdaten")].fields().names(); }
    // Every row as "field=value;..." in the given field order.
    QStringList rows(const QStringList& fields) {
        QStringList out;
        // Values are fetched by field name, so the strings stay the same when only the columns'
        // order changes.
        Recordset rs = db_.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"));
        for (; !rs.eof(); rs.moveNext()) {
            QStringList parts;
            for (const QString& f : fields) {
                // Null is asked for first, because as text it would look like an empty string.
                // Currency is written as its whole number of ten-thousandths, which keeps rounding
                // out of the comparison.
                Value v = rs.value(f);
                parts << f + QLatin1Char('=') +
                             (v.isNull()      ? QStringLiteral("Null")
                              : isCurrency(v) ? QString::number(v.value<Currency>().zehntausendstel)
                                              : v.toString());
            }
            out << parts.join(u';');
        }
        return out;
    }
    Field field(const QString& name) { return db_.tableDefs()[QStringLiteral("Archivdaten")].fields()[name]; }

    QTemporaryDir dir_;
    QString path_;
    Database db_;
};

// The order in which SetUp appends the fields.
const QStringList kAll = {QStringLiteral("Kunde"),   QStringLiteral("Nummer"), QStringLiteral("Betrag"),
                          QStringLiteral("Notizen"), QStringLiteral("DocID"),  QStringLiteral("Blattzahl")};

TEST_F(DaoSchema, DefinitionsSurviveReopening) {
    db_.close();
    db_ = openDatabase(path_, kKennwort);
    TableDef td = db_.tableDefs()[QStringLiteral("ARCHIVDATEN")];
    struct Expected {
        const char* name;
        int type;
        long size;
        bool zl;
        long attributes;
    };
    // Text reports its declared length, a memo 0, and numbers their width in bytes, which SetUp
    // never gave. The fixed and variable flags are added by the layer too: DocID was given
    // dbAutoIncrField alone.
    const Expected expected[] = {
        {"Kunde", dbText, 20, true, dbVariableField},
        {"Nummer", dbLong, 4, false, dbFixedField},
        {"Betrag", dbCurrency, 8, false, dbFixedField},
        {"Notizen", dbMemo, 0, true, dbVariableField},
        {"DocID", dbLong, 4, false, dbFixedField | dbAutoIncrField},
        {"Blattzahl", dbInteger, 2, false, dbFixedField},
    };
    // Stops the test on a wrong count, since the loop below indexes six fields.
    ASSERT_EQ(td.fields().count(), 6);
    for (int i = 0; i < 6; ++i) {
        Field f = td.fields()[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(f.name(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(f.type(), expected[i].type);
        EXPECT_EQ(f.size(), expected[i].size);
        EXPECT_EQ(f.allowZeroLength(), expected[i].zl);
        EXPECT_EQ(f.attributes(), expected[i].attributes);
        EXPECT_EQ(f.ordinalPosition(), i);
        EXPECT_FALSE(f.required());
    }
    EXPECT_TRUE(db_.tableDefs().contains(QStringLiteral("archivDATEN")));
    EXPECT_EQ(td.recordCount(), 3);
}

TEST_F(DaoSchema, MovingAFieldReordersColumnsAndKeepsValues) {
    const QStringList before = rows(kAll);
    field(QStringLiteral("Betrag")).setOrdinalPosition(0);
    // Betrag goes from 2 to 0, Kunde and Nummer each move one on, and the last three keep their
    // places.
    EXPECT_EQ(order(), (QStringList{QStringLiteral("Betrag"), QStringLiteral("Kunde"), QStringLiteral("Nummer"),
                                    QStringLiteral("Notizen"), QStringLiteral("DocID"), QStringLiteral("Blattzahl")}));
    EXPECT_EQ(rows(kAll), before);
    // SELECT * and writes by position follow the new order.
    Recordset rs = db_.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"));
    EXPECT_EQ(rs.fields()[0].name(), QStringLiteral("Betrag"));
    rs.edit();
    // Index 0 is Betrag now. Kunde had that index before the move, so the check on it below would
    // catch a write by the old order.
    rs.setValue(0, currencyValue(1));
    rs.update();
    EXPECT_EQ(rs.value(QStringLiteral("Betrag")).value<Currency>().zehntausendstel, 1);
    EXPECT_EQ(rs.value(QStringLiteral("Kunde")).toString(), QStringLiteral("Kunde 1"));
    // An open recordset on the table would have the next move refused with TableInUse.
    rs.close();
    // Moving back behind equal positions puts it last among them.
    field(QStringLiteral("Betrag")).setOrdinalPosition(1);
    // Betrag stood at 0 and Kunde at 1. Asked for 1, Betrag lands behind Kunde, while the move to
    // 0 above put it in front of the field that held 0.
    EXPECT_EQ(order().mid(0, 3),
              (QStringList{QStringLiteral("Kunde"), QStringLiteral("Betrag"), QStringLiteral("Nummer")}));
}

TEST_F(DaoSchema, NewFieldGoesInFrontOfTheSystemFields) {
    // The archive editor's steps: shift the last three one on, append, set N - 3.
    TableDef td = db_.tableDefs()[QStringLiteral("Archivdaten")];
    const int n = td.fields().count();
    // With n = 6 this moves 5 to 6, 4 to 5 and 3 to 4. Going from the back, each field finds its
    // target already vacated, and 3 is left free for the new one.
    for (int i = n - 1; i >= n - 3; --i) td.fields()[i].setOrdinalPosition(i + 1);
    Field neu = td.createField(QStringLiteral("Ort"), dbText, 30);
    td.fields().append(neu);
    // After the append, neu stands for the field in the table: the position and the zero-length
    // setting given now are found again when the field is looked up afresh.
    neu.setOrdinalPosition(n - 3);
    neu.setAllowZeroLength(true);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("Kunde"), QStringLiteral("Nummer"), QStringLiteral("Betrag"),
                                    QStringLiteral("Ort"), QStringLiteral("Notizen"), QStringLiteral("DocID"),
                                    QStringLiteral("Blattzahl")}));
    EXPECT_TRUE(field(QStringLiteral("Ort")).allowZeroLength());
    EXPECT_EQ(
        rows({QStringLiteral("DocID"), QStringLiteral("Ort"), QStringLiteral("Blattzahl")}),
        (QStringList{QStringLiteral("DocID=1;Ort=Null;Blattzahl=1"), QStringLiteral("DocID=2;Ort=Null;Blattzahl=2"),
                     QStringLiteral("DocID=3;Ort=Null;Blattzahl=3")}));
}

TEST_F(DaoSchema, DeletingAndRenamingKeepOtherValues) {
    // Nummer is left out because rows() asks for each field by name, also after the field is gone.
    const QStringList kept = {QStringLiteral("Kunde"), QStringLiteral("Betrag"), QStringLiteral("Notizen"),
                              QStringLiteral("DocID"), QStringLiteral("Blattzahl")};
    const QStringList before = rows(kept);
    db_.tableDefs()[QStringLiteral("Archivdaten")].fields().remove(QStringLiteral("Nummer"));
    EXPECT_EQ(rows(kept), before);
    // The same removal by way of SQL. Blattzahl is part of kept, so from here on that list can no
    // longer be read.
    db_.execute(QStringLiteral("ALTER TABLE [Archivdaten] DROP COLUMN [Blattzahl]"));
    EXPECT_EQ(order(), (QStringList{QStringLiteral("Kunde"), QStringLiteral("Betrag"), QStringLiteral("Notizen"),
                                    QStringLiteral("DocID")}));
    field(QStringLiteral("Kunde")).setName(QStringLiteral("Firma"));
    EXPECT_EQ(
        rows({QStringLiteral("Firma"), QStringLiteral("Notizen")}),
        (QStringList{QStringLiteral("Firma=Kunde 1;Notizen=Notiz 1"), QStringLiteral("Firma=Kunde 2;Notizen=Null"),
                     QStringLiteral("Firma=Kunde 3;Notizen=Notiz 3")}));
}

TEST_F(DaoSchema, CountersAreNeverReused) {
    // Returns the counter of the row it adds. After update() the new row is not the current one,
    // so the bookmark leads there first. The recordset ends with the call; left open, it would
    // block the rebuild further down.
    auto addRow = [&] {
        Recordset rs = db_.openRecordset(QStringLiteral("Archivdaten"));
        rs.addNew();
        rs.setValue(QStringLiteral("Kunde"), QStringLiteral("neu"));
        rs.update();
        rs.setBookmark(rs.lastModified());
        return rs.value(QStringLiteral("DocID")).toInt();
    };
    auto deleteLast = [&] {
        Recordset rs = db_.openRecordset(QStringLiteral("Archivdaten"));
        rs.moveLast();
        rs.deleteCurrent();
    };
    deleteLast();  // 3
    EXPECT_EQ(addRow(), 4);
    deleteLast();  // 4, then a rebuild of the table
    field(QStringLiteral("Kunde")).setOrdinalPosition(3);
    // The highest DocID left in the table is 2, so counting on from the rows would give 3. Getting
    // 5 shows that the counter is kept apart from them and outlives the rebuild.
    EXPECT_EQ(addRow(), 5);
    deleteLast();  // 5, then a compaction
    // The compaction works on the whole file, so this connection is given up first and a new one
    // opened afterwards.
    db_.close();
    compactInPlace(path_, kKennwort);
    db_ = openDatabase(path_, kKennwort);
    EXPECT_EQ(addRow(), 6);
    EXPECT_EQ(daotest::fehlerNummer([&] {
                  Recordset rs = db_.openRecordset(QStringLiteral("Archivdaten"));
                  rs.edit();
                  rs.setValue(QStringLiteral("DocID"), 99);
              }),
              err::FieldNotUpdatable);
}

TEST_F(DaoSchema, ChangesWhileARecordsetReadsTheTableAreRefused) {
    Recordset rs = db_.openRecordset(QStringLiteral("Archivdaten"));
    // It takes no second connection: a recordset on the same one is enough for a refusal. Once rs
    // is closed, the same call goes through.
    EXPECT_EQ(daotest::fehlerNummer([&] { field(QStringLiteral("Nummer")).setOrdinalPosition(0); }), err::TableInUse);
    rs.close();
    field(QStringLiteral("Nummer")).setOrdinalPosition(0);
    EXPECT_EQ(order().first(), QStringLiteral("Nummer"));
}

}  // namespace

// A connection that keeps its recordsets' texts and definitions between
// statements still sees what another connection changed meanwhile: a new
// column and a new table at its next recordset, statement and table-type open,
// a dropped column also where its old definition would name it.
TEST_F(DaoSchema, AenderungenEinerAnderenVerbindungGeltenBeimNaechstenOeffnen) {
    // With 10 as the parameter all three rows match, as Nummer holds 10, 20 and 30.
    const QString abfrage = QStringLiteral("SELECT * FROM Archivdaten WHERE Nummer >= ?");
    // Hands back names only, so the recordset is gone at the end of the calling statement and does
    // not hold the table while the other connection alters it.
    const auto spalten = [&](Recordset rs) {
        QStringList n;
        for (int i = 0; i < rs.fields().count(); ++i) n << rs.fields()[i].name();
        return n;
    };
    // Warm: the texts translated, the statements prepared, the definitions read.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spalten(db_.openRecordset(abfrage, dbOpenSnapshot, {10})), kAll);
        EXPECT_EQ(spalten(db_.openRecordset(QStringLiteral("Archivdaten"), dbOpenTable)), kAll);
        // Sets Nummer to itself: a write statement is prepared and run, and the data stays as it
        // was.
        db_.execute(QStringLiteral("UPDATE Archivdaten SET Nummer = Nummer WHERE Nummer = ?"), {10});
    }
    {
        // The block ends this connection before db_ looks at the table again.
        Database zweite = openDatabase(path_, kKennwort);
        zweite.execute(QStringLiteral("ALTER TABLE Archivdaten ADD COLUMN Ort TEXT(30)"));
        zweite.execute(QStringLiteral("CREATE TABLE Neu (Name TEXT(20))"));
        zweite.execute(QStringLiteral("INSERT INTO Neu (Name) VALUES ('da')"));
    }
    // An added column goes to the end, behind Blattzahl.
    const QStringList mitOrt = kAll + QStringList{QStringLiteral("Ort")};
    EXPECT_EQ(spalten(db_.openRecordset(abfrage, dbOpenSnapshot, {10})), mitOrt);
    EXPECT_EQ(spalten(db_.openRecordset(QStringLiteral("Archivdaten"), dbOpenTable)), mitOrt);
    // Names a column that the definitions read during the warm-up do not have, and fills it in the
    // second row.
    db_.execute(QStringLiteral("UPDATE Archivdaten SET Ort = ? WHERE Nummer = ?"), {QStringLiteral("Bonn"), 20});
    EXPECT_EQ(db_.openRecordset(QStringLiteral("SELECT Ort FROM Archivdaten WHERE Nummer = 20")).value(0).toString(),
              QStringLiteral("Bonn"));
    EXPECT_EQ(db_.openRecordset(QStringLiteral("Neu"), dbOpenTable).value(QStringLiteral("Name")).toString(),
              QStringLiteral("da"));
    {
        Database zweite = openDatabase(path_, kKennwort);
        zweite.execute(QStringLiteral("ALTER TABLE Archivdaten DROP COLUMN Ort"));
    }
    EXPECT_EQ(spalten(db_.openRecordset(QStringLiteral("Archivdaten"), dbOpenTable)), kAll);
    // The text is the one that listed Ort a moment ago; a translation or statement kept from then
    // would still name the dropped column.
    EXPECT_EQ(spalten(db_.openRecordset(abfrage, dbOpenSnapshot, {10})), kAll);
}
