// Each engine error number from a real failing call.
#include <gtest/gtest.h>

#include <functional>

#include "DaoFixture.h"

using namespace platform::dao;
using daotest::fehlerNummer;
using daotest::kKennwort;

// Builds one small database, then runs a table of calls that must each fail. fehlerNummer turns
// the thrown error into its number. The calls share the database and run in table order, so a case
// that changes data has to undo it or leave something no later case trips over.
TEST(DaoErrors, EachFailureCarriesTheEngineNumber) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Verwaltung.mdb"));
    {
        Database db = createDatabase(path, kKennwort);
        daotest::tabelleMitNamen(db, QStringLiteral("User"), {QStringLiteral("admin")}, 10);
        // Looked up as "user" although it was created as "User": table names are found without
        // regard to case.
        TableDef user = db.tableDefs()[QStringLiteral("user")];
        // The duplicate case below relies on this index being unique.
        user.appendIndex({QStringLiteral("UserIndex"), {QStringLiteral("Name")}, true});
        // Zero length is not allowed for this field, which the empty-text case needs. The Name
        // field cannot serve, because tabelleMitNamen allows empty text there.
        Field streng = user.createField(QStringLiteral("Pflicht"), dbText, 5);
        user.fields().append(streng);
        // Stays without rows, so a recordset on it has no current record from the start.
        TableDef leer = db.createTableDef(QStringLiteral("Leer"));
        leer.fields().append(leer.createField(QStringLiteral("X"), dbLong));
        db.tableDefs().append(leer);
    }
    Database db = openDatabase(path, kKennwort);
    // Opens a new recordset for each use, so no case inherits another's position or pending edit.
    auto user = [&] { return db.openRecordset(QStringLiteral("User")); };

    struct Case {
        const char* what;
        long number;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"missing file", err::FileNotFound,
         [&] { openDatabase(dir.filePath(QStringLiteral("fehlt.mdb")), kKennwort); }},
        {"wrong password", err::NotValidPassword, [&] { openDatabase(path, QStringLiteral("falsch")); }},
        {"no password", err::NotValidPassword, [&] { openDatabase(path); }},
        {"create over a file", err::DatabaseExists, [&] { createDatabase(path, kKennwort); }},
        {"field of an empty recordset", err::NoCurrent, [&] { db.openRecordset(QStringLiteral("Leer")).value(0); }},
        {"move past the end", err::NoCurrent,
         [&] {
             // The table has one row. The first moveNext steps from it to the end, which is
             // allowed; the second has nowhere to go and raises the error.
             Recordset rs = user();
             rs.moveLast();
             rs.moveNext();
             rs.moveNext();
         }},
        {"deleted record", err::RecordDeleted,
         [&] {
             // The row is deleted inside a transaction because the duplicate case after it still
             // needs "admin". The read below throws, so the rollback sits in a destructor that
             // runs during unwinding. It is declared after the recordset and so runs while that
             // still exists.
             db.beginTrans();
             Recordset rs = user();
             rs.deleteCurrent();
             struct Undo {
                 Database& d;
                 ~Undo() { d.rollback(); }
             } undo{db};
             rs.value(QStringLiteral("Name"));
         }},
        {"duplicate in a unique index", err::Duplicate,
         [&] {
             Recordset rs = user();
             rs.addNew();
             // Collides with the stored "admin", as the index compares text without case.
             rs.setValue(QStringLiteral("Name"), QStringLiteral("ADMIN"));
             rs.update();
         }},
        {"text longer than its size", err::FieldTooSmall,
         [&] {
             Recordset rs = user();
             rs.edit();
             // 11 characters against a size of 10. There is no update() here, so the error has to
             // come before the record is saved.
             rs.setValue(QStringLiteral("Name"), QStringLiteral("elf Zeichen"));
         }},
        {"text too long through SQL", err::FieldTooSmall,
         [&] { db.execute(QStringLiteral("UPDATE [User] SET Name = 'elf Zeichen'")); }},
        {"empty text where none is allowed", err::ZeroLengthNotAllowed,
         [&] {
             Recordset rs = user();
             rs.edit();
             // Built from "" to give a string that is empty but not null.
             rs.setValue(QStringLiteral("Pflicht"), QString(""));
             rs.update();
         }},
        {"write on a read-only database", err::ReadOnly,
         [&] {
             Database ro = openDatabase(path, kKennwort, {.readOnly = true});
             ro.openRecordset(QStringLiteral("User")).addNew();
         }},
        {"SQL write on a read-only database", err::ReadOnly,
         [&] {
             Database ro = openDatabase(path, kKennwort, {.readOnly = true});
             ro.execute(QStringLiteral("DELETE FROM [User]"));
         }},
        {"illegal field name", err::InvalidName,
         [&] { db.tableDefs()[QStringLiteral("User")].createField(QStringLiteral("Feld.Name"), dbText); }},
        {"field defined twice", err::FieldDefinedTwice,
         [&] {
             TableDef t = db.tableDefs()[QStringLiteral("User")];
             // Same name as the existing "Name" apart from case, which is enough to clash.
             t.fields().append(t.createField(QStringLiteral("NAME"), dbLong));
         }},
        {"field not in the collection", err::ItemNotFound, [&] { user().fields()[QStringLiteral("Fehlt")]; }},
        {"table exists", err::TableExists,
         [&] {
             TableDef t = db.createTableDef(QStringLiteral("USER"));
             t.fields().append(t.createField(QStringLiteral("X"), dbLong));
             db.tableDefs().append(t);
         }},
        {"update without edit", err::UpdateWithoutEdit, [&] { user().update(); }},
        {"commit without a transaction", err::NoTransaction, [&] { db.commitTrans(); }},
        {"number too large for Integer", err::NumericOverflow,
         [&] {
             TableDef t = db.createTableDef(QStringLiteral("Zahlen"));
             t.fields().append(t.createField(QStringLiteral("Kurz"), dbInteger));
             db.tableDefs().append(t);
             Recordset rs = db.openRecordset(QStringLiteral("Zahlen"));
             rs.addNew();
             // An Integer field holds 16 bits, at most 32767, so 40000 does not fit. The table
             // created for this stays in the database for the remaining cases.
             rs.setValue(0, 40000);
         }},
        {"text that is no number", err::ConversionError,
         [&] {
             Recordset rs = db.openRecordset(QStringLiteral("Leer"));
             rs.addNew();
             rs.setValue(0, QStringLiteral("zwölf"));
         }},
        {"closed recordset", err::ObjectInvalid,
         [&] {
             Recordset rs = user();
             rs.close();
             rs.moveFirst();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A call that throws nothing yields 0 and so shows up as a mismatch. fehlerNummer also
        // checks that the error text does not reveal the password.
        EXPECT_EQ(fehlerNummer(c.call), c.number);
    }
}
