// Column changes rebuild the table in one transaction: whatever hangs on it
// (indexes, triggers, views, full-text tables) comes back, values too long
// for a new size refuse the change, and a fault or a crash half-way leaves
// the file as it was.
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DaoFixture.h"
#include "platform/dao/detail/Impl.h"

using namespace platform::dao;
using daotest::fehlerNummer;
using daotest::kKennwort;

namespace {

// Statements through SQLCipher's own passphrase keying, past this layer,
// on one connection per file: the rows of the last statement, columns
// joined by '|'.
class Roh {
public:
    ~Roh() { schliessen(); }
    // May be called repeatedly, as closing a null handle does nothing. The next query opens the
    // file again.
    void schliessen() {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    // `path` counts only while no connection is open; later calls go to the open file whatever
    // they name, until schliessen().
    QStringList operator()(const QString& path, const QString& sql) {
        if (!db_) {
            // Without the create flag a wrong path gives an error row instead of a new empty
            // database.
            sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db_, "PRAGMA cipher_log = off", nullptr, nullptr, nullptr);
            const QByteArray k = kKennwort.toUtf8();
            sqlite3_key(db_, k.constData(), static_cast<int>(k.size()));
            // Must stand between the key and the first statement that reads the file, or the pages
            // do not decrypt.
            sqlite3_exec(db_, "PRAGMA cipher_page_size = 16384", nullptr, nullptr, nullptr);
        }
        QStringList rows;
        QByteArray all = sql.toUtf8();
        const char* tail = all.constData();
        while (tail && *tail) {
            sqlite3_stmt* st = nullptr;
            // Compiles one statement and moves `tail` behind it. If that fails, the message
            // becomes the only row and the rest of the script is not run; statements before it
            // stay in effect.
            if (sqlite3_prepare_v2(db_, tail, -1, &st, &tail) != SQLITE_OK) {
                rows = {QStringLiteral("FEHLER: ") + QString::fromUtf8(sqlite3_errmsg(db_))};
                break;
            }
            // Blank space or a comment after the last semicolon compiles to no statement; `tail`
            // has moved on, so the loop ends by itself.
            if (!st) continue;
            // Drops the rows of the statement before, so a script answers with its last one:
            // SetUp's ends in SELECT 'bereit' to show that everything before it compiled.
            rows.clear();
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList cols;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                // DocID, Nummer and Volltext of the first record give "1|10|Rechnung Nummer 1
                // Zahnrad". Null and an empty text look the same here.
                rows << cols.join(u'|');
            }
            sqlite3_finalize(st);
        }
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// An archive table with a counter, a layer index, an index, triggers and a
// view written directly in SQL, a contentless full-text table fed by
// triggers and one reading the table as its content.
class DaoRebuild : public ::testing::Test {
public:
    void SetUp() override {
        path_ = dir_.filePath(QStringLiteral("ARCHIV.mdb"));
        Database db = createDatabase(path_, kKennwort);
        TableDef td = db.createTableDef(QStringLiteral("Archivdaten"));
        daotest::feld(td, "Kunde", dbText, 30, true);
        daotest::feld(td, "Nummer", dbLong);
        daotest::feld(td, "Notizen", dbMemo, 0, true);
        daotest::feld(td, "DocID", dbLong).setAttributes(dbAutoIncrField);
        daotest::feld(td, "Volltext", dbMemo, 0, true);
        td.appendIndex({QStringLiteral("Nummer"), {QStringLiteral("Nummer")}, false, false});
        db.tableDefs().append(td);
        Recordset rs = db.openRecordset(QStringLiteral("Archivdaten"));
        for (int i = 1; i <= 4; ++i) {
            rs.addNew();
            rs.setValue(QStringLiteral("Kunde"), QStringLiteral("Kunde %1").arg(i));
            rs.setValue(QStringLiteral("Nummer"), i * 10);
            rs.setValue(QStringLiteral("Volltext"), QStringLiteral("Rechnung Nummer %1 Zahnrad").arg(i));
            rs.update();
        }
        rs.moveLast();
        // Three rows stay, while the counter stands at 4: the next record must get 5, which tells
        // a kept seed from one worked out from the highest row.
        rs.deleteCurrent();  // DocID 4 is used up
        rs.close();
        db.close();
        // The two full-text tables depend on the table differently. Textindex keeps no text and
        // knows its rows by rowid alone, so a rebuild must keep the rowids; were text_weg to fire
        // for the old rows, their entries would be gone. Kundenindex names the table and its DocID
        // column, and has no triggers, so it keeps the rows read by 'rebuild'.
        const QStringList r = roh(path_, QStringLiteral(R"(
            CREATE INDEX Nummer_absteigend ON Archivdaten (Nummer DESC) WHERE Nummer > 0;
            CREATE TABLE Protokoll (Was TEXT);
            CREATE TRIGGER neu_protokoll AFTER INSERT ON Archivdaten BEGIN
                INSERT INTO Protokoll VALUES ('neu ' || new.Kunde); END;
            CREATE TRIGGER nummer_protokoll AFTER UPDATE OF Nummer ON Archivdaten BEGIN
                INSERT INTO Protokoll VALUES ('Nummer ' || new.Nummer); END;
            CREATE VIEW Kunden AS SELECT DocID, Kunde FROM Archivdaten;
            CREATE VIRTUAL TABLE Textindex USING fts5(Volltext, content = '', contentless_delete = 1);
            INSERT INTO Textindex (rowid, Volltext) SELECT rowid, Volltext FROM Archivdaten;
            CREATE TRIGGER text_neu AFTER INSERT ON Archivdaten BEGIN
                INSERT INTO Textindex (rowid, Volltext) VALUES (new.rowid, new.Volltext); END;
            CREATE TRIGGER text_weg AFTER DELETE ON Archivdaten BEGIN
                DELETE FROM Textindex WHERE rowid = old.rowid; END;
            CREATE VIRTUAL TABLE Kundenindex USING fts5(Kunde, content = 'Archivdaten', content_rowid = 'DocID');
            INSERT INTO Kundenindex (Kundenindex) VALUES ('rebuild');
            SELECT 'bereit';)"));
        ASSERT_EQ(r, QStringList{QStringLiteral("bereit")});
        // Opened after the script, so that the layer meets the finished schema with the objects it
        // did not create itself.
        db_ = openDatabase(path_, kKennwort);
    }

    TableDef td() { return db_.tableDefs()[QStringLiteral("Archivdaten")]; }
    QStringList order() { return td().fields().names(); }
    // What hangs on the table, by kind and name.
    QStringList objects() {
        // The tables fts5 keeps for itself are of type 'table' with a plain CREATE TABLE, so they
        // drop out. Sorting by the text makes the list independent of the order in which a rebuild
        // creates the objects again.
        return roh(path_, QStringLiteral("SELECT type || ' ' || name FROM sqlite_schema WHERE type <> 'table' "
                                         "OR sql LIKE 'CREATE VIRTUAL%' ORDER BY 1"));
    }
    QStringList rowsOf(const QString& fields) {
        return roh(path_, QStringLiteral("SELECT %1 FROM Archivdaten ORDER BY rowid").arg(fields));
    }
    // Stricter than objects(): schema entries in stored order with their SQL, every row, and the
    // counters. Equal lists mean that neither a definition nor a value nor a used-up number has
    // changed.
    QStringList state() {
        QStringList s = roh(path_, QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY rowid"));
        s << rowsOf(QStringLiteral("*")) << roh(path_, QStringLiteral("SELECT * FROM sqlite_sequence"));
        return s;
    }

    QTemporaryDir dir_;
    QString path_;
    Database db_;
    // Declared last and so destroyed first: its connection closes before `dir_` removes the
    // directory.
    Roh roh;
};

// After each change everything on the table still works: the triggers
// fire, both full-text tables find their rows, the view reads, the
// counter goes on from its seed.
TEST_F(DaoRebuild, WhatHangsOnTheTableComesBackAfterEveryChange) {
    const QStringList before = objects();
    ASSERT_EQ(before.size(), 9);  // 2 indexes (layer, SQL), 4 triggers, 1 view, 2 virtual tables
    struct Schritt {
        const char* name;
        std::function<void(DaoRebuild&)> change;
        QStringList order;
    };
    // Each change starts from the table the one before left, so the orders add up: Ort comes with
    // the second and goes with the fourth. Size 12 fits, as the longest name by then is "Kunde 1"
    // with 7 characters.
    const Schritt schritte[] = {
        {"move",
         [](DaoRebuild& t) { t.td().fields()[QStringLiteral("Nummer")].setOrdinalPosition(0); },
         {"Nummer", "Kunde", "Notizen", "DocID", "Volltext"}},
        {"append placed",
         [](DaoRebuild& t) {
             Field f = t.td().createField(QStringLiteral("Ort"), dbText, 40);
             f.setAllowZeroLength(true);
             // Counted from 0: behind Nummer (0) and Kunde (1), before Notizen, which moves to 3.
             f.setOrdinalPosition(2);
             t.td().fields().append(f);
         },
         {"Nummer", "Kunde", "Ort", "Notizen", "DocID", "Volltext"}},
        {"size",
         [](DaoRebuild& t) { t.td().fields()[QStringLiteral("Kunde")].setSize(12); },
         {"Nummer", "Kunde", "Ort", "Notizen", "DocID", "Volltext"}},
        {"remove",
         [](DaoRebuild& t) { t.td().fields().remove(QStringLiteral("Ort")); },
         {"Nummer", "Kunde", "Notizen", "DocID", "Volltext"}},
        {"rename",
         [](DaoRebuild& t) { t.td().fields()[QStringLiteral("Kunde")].setName(QStringLiteral("Firma")); },
         {"Nummer", "Firma", "Notizen", "DocID", "Volltext"}},
    };
    // The last number the counter gave out. Each of the five rounds adds one record, so they get 5
    // to 9.
    int docId = 4;
    for (const Schritt& s : schritte) {
        SCOPED_TRACE(s.name);
        // These three columns exist under the same name before and after each change; Kunde is
        // renamed and Ort comes and goes.
        const QStringList werte = rowsOf(QStringLiteral("DocID, Nummer, Volltext"));
        s.change(*this);
        EXPECT_EQ(order(), s.order);
        EXPECT_EQ(objects(), before);
        EXPECT_EQ(rowsOf(QStringLiteral("DocID, Nummer, Volltext")), werte);
        EXPECT_EQ(roh(path_, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});

        // The trigger and the view were written with Kunde. After the rename they must follow to
        // Firma, or the insert below would fail in the trigger.
        const QString kunde =
            order().contains(QStringLiteral("Firma")) ? QStringLiteral("Firma") : QStringLiteral("Kunde");
        Recordset rs = db_.openRecordset(QStringLiteral("Archivdaten"));
        rs.addNew();
        rs.setValue(kunde, QStringLiteral("Neu %1").arg(docId + 1));
        rs.setValue(QStringLiteral("Volltext"), QStringLiteral("Zahnrad"));
        rs.update();
        // After update() the recordset is still on its earlier record; the bookmark leads to the
        // new one.
        rs.setBookmark(rs.lastModified());
        // Raises docId to the new record's number, on which the checks below rely.
        EXPECT_EQ(rs.value(QStringLiteral("DocID")).toInt(), ++docId);
        rs.edit();
        rs.setValue(QStringLiteral("Nummer"), docId);
        rs.update();
        rs.close();
        // The newest entry comes first: the insert logged "neu Neu 5", then the edit "Nummer 5" in
        // the first round.
        EXPECT_EQ(roh(path_, QStringLiteral("SELECT Was FROM Protokoll ORDER BY rowid DESC LIMIT 2")),
                  (QStringList{QStringLiteral("Nummer %1").arg(docId), QStringLiteral("neu Neu %1").arg(docId)}));
        // Three rows from SetUp and one per round, all with the word: after the first round docId
        // is 5 and the count 4, because number 4 was deleted.
        EXPECT_EQ(roh(path_, QStringLiteral("SELECT count(*) FROM Textindex('Zahnrad')")),
                  QStringList{QString::number(docId - 1)});
        // The view's columns compare with this layer's collation.
        EXPECT_EQ(db_.openRecordset(QStringLiteral("SELECT count(*) FROM Kunden")).value(0).toInt(), docId - 1);
        // Both words must occur, and the new records never reach this index, so row 2 is the one
        // hit.
        EXPECT_EQ(roh(path_, QStringLiteral("SELECT rowid FROM Kundenindex('Kunde 2')")),
                  QStringList{QStringLiteral("2")});
    }
}

TEST_F(DaoRebuild, ChangesThatWouldLoseSomethingAreRefusedWhole) {
    const QStringList vorher = state();
    struct Fall {
        const char* name;
        std::function<void(DaoRebuild&)> change;
        long nummer;
    };
    const Fall faelle[] = {
        // "Kunde 1" has 7 characters: 6 would cut it.
        {"size below a value", [](DaoRebuild& t) { t.td().fields()[QStringLiteral("Kunde")].setSize(6); },
         err::FieldTooSmall},
        {"size of a number", [](DaoRebuild& t) { t.td().fields()[QStringLiteral("Nummer")].setSize(8); },
         err::InvalidOperation},
        // A trigger reads it: dropping it would break every new record.
        {"remove a column a trigger names", [](DaoRebuild& t) { t.td().fields().remove(QStringLiteral("Kunde")); },
         err::TooFewParameters},
        {"remove an indexed column", [](DaoRebuild& t) { t.td().fields().remove(QStringLiteral("Nummer")); },
         err::FieldInIndex},
    };
    // One `vorher` serves all cases, so a trace left by one refusal would also show in those after
    // it.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(fehlerNummer([&] { f.change(*this); }), f.nummer);
        EXPECT_EQ(state(), vorher);
        // state() reads the file past the layer; this asks the layer, whose own picture of the
        // columns must not have moved either.
        EXPECT_EQ(order(), (QStringList{QStringLiteral("Kunde"), QStringLiteral("Nummer"), QStringLiteral("Notizen"),
                                        QStringLiteral("DocID"), QStringLiteral("Volltext")}));
    }
    // The other side of the limit: 7 is exactly the length of "Kunde 1" and is accepted.
    td().fields()[QStringLiteral("Kunde")].setSize(7);
    EXPECT_EQ(td().fields()[QStringLiteral("Kunde")].size(), 7);
}

TEST_F(DaoRebuild, AFaultAtAnyStepLeavesTheTableAsItWas) {
    const QStringList vorher = state();
    for (int schritt = 1; schritt <= 4; ++schritt) {
        SCOPED_TRACE(schritt);
        // The rebuild calls this with the number of the step it has reached. Throwing there stands
        // in for a full disk at steps 1 to 4 in turn.
        detail::setUmbaupruefpunkt([schritt](int s) {
            if (s == schritt) throw platform::Error(err::DiskFull, beschreibung(err::DiskFull));
        });
        // Also shows that the step was reached: without a call for this number the move would
        // succeed and return 0.
        EXPECT_EQ(fehlerNummer([&] { td().fields()[QStringLiteral("Nummer")].setOrdinalPosition(0); }), err::DiskFull);
        // The hook outlasts the call and would strike again in the next change.
        detail::setUmbaupruefpunkt({});
        EXPECT_EQ(state(), vorher);
        EXPECT_EQ(order().first(), QStringLiteral("Kunde"));
    }
    // The same connection can still do the move, so the four failures left no transaction open.
    td().fields()[QStringLiteral("Nummer")].setOrdinalPosition(0);
    EXPECT_EQ(order().first(), QStringLiteral("Nummer"));
}

// The process dies in the middle, after the new table has replaced the old
// one in the file: the next open rolls the journal back.
TEST_F(DaoRebuild, ACrashHalfWayIsRolledBackAtTheNextOpen) {
    {
        // More than the page cache holds, so the rebuild writes into the file.
        db_.beginTrans();
        Recordset rs = db_.openRecordset(QStringLiteral("Archivdaten"));
        for (int i = 0; i < 300; ++i) {
            rs.addNew();
            rs.setValue(QStringLiteral("Kunde"), QStringLiteral("Masse %1").arg(i));
            // 300 rows of 16000 one-byte letters come to about 4.8 million bytes.
            rs.setValue(QStringLiteral("Volltext"), QString(16000, QChar(u'a' + i % 26)));
            rs.update();
        }
        rs.close();
        db_.commitTrans();
    }
    db_.close();
    const QStringList vorher = state();
    const QByteArray hashVorher = daotest::hashOf(path_);
    // `db_` is closed already. An SQLite connection must not be carried over a fork, so this one
    // goes too; state() opens it again later.
    roh.schliessen();
    const pid_t kind = fork();
    if (kind == 0) {
        try {
            Database db = openDatabase(path_, kKennwort);
            // Set in the child's own memory, so the parent has no hook to take back.
            detail::setUmbaupruefpunkt([](int s) {
                // _exit runs no destructors, so nothing rolls the transaction back or removes the
                // test's directory. 7 marks this place for the parent.
                if (s == 3) _exit(7);
            });
            db.tableDefs()[QStringLiteral("Archivdaten")].fields()[QStringLiteral("Nummer")].setOrdinalPosition(0);
        } catch (...) {}
        // Reached if the move ended or threw before step 3. The child must leave here in either
        // case, or it would go on running the parent's tests.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7);
    // The file really holds half a change, with its journal beside it.
    ASSERT_TRUE(QFile::exists(path_ + QStringLiteral("-journal")));
    ASSERT_NE(daotest::hashOf(path_), hashVorher);

    // The first open since the crash, so it is the one that finds the journal and undoes the pages
    // already written.
    db_ = openDatabase(path_, kKennwort);
    EXPECT_EQ(order().first(), QStringLiteral("Kunde"));
    // Covers the 3 + 300 rows and the counter as well as the schema.
    EXPECT_EQ(state(), vorher);
    EXPECT_EQ(roh(path_, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
}

}  // namespace
