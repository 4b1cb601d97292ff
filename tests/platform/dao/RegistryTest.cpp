// Open objects per owner, the guarded query for typed SQL, the data control.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "DaoFixture.h"
#include "platform/dao/DataControl.h"
#include "platform/dao/detail/Impl.h"

using namespace platform::dao;
using daotest::fehlerNummer;
using daotest::kKennwort;

namespace {

// Runs the data access layer against a password-protected file that is created anew for each test,
// with one row in each of its two tables. The fixture keeps only the path: the connection that
// SetUp fills the file with ends there, so a test counts and closes just the handles it opened
// itself. The tests follow those handles through closing by owner and by thread, hold a guarded
// query to its table list and limits, and drive a data control through its refreshes. Failures are
// compared by error number.
class DaoObjects : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.filePath(QStringLiteral("Verwaltung.mdb"));
        Database db = createDatabase(path_, kKennwort);
        daotest::tabelleMitNamen(db, QStringLiteral("Datenbanken"), {QStringLiteral("DEMO-ARCHIV")});
        daotest::tabelleMitNamen(db, QStringLiteral("User"), {QStringLiteral("admin")});
    }
    QTemporaryDir dir_;
    QString path_;
};

TEST_F(DaoObjects, CloseAllClosesOnlyTheOwnersObjects) {
    // An owner is told apart by its address alone: both variables hold 0 and still stand for two
    // owners.
    const int fensterA = 0, fensterB = 0;
    Database a = openDatabase(path_, kKennwort, {.owner = &fensterA});
    Recordset ra = a.openRecordset(QStringLiteral("User"));
    Database b = openDatabase(path_, kKennwort, {.owner = &fensterB});
    Recordset rb = b.openRecordset(QStringLiteral("Datenbanken"));
    // The owner given here outranks that of the connection it is opened on. So A counts 2 (a, ra)
    // and B counts 3 (b, rb, rbOnA), while ra and rb, opened without an owner, go with their
    // database.
    Recordset rbOnA = a.openRecordset(QStringLiteral("Datenbanken"), dbOpenDynaset, {}, &fensterB);
    EXPECT_EQ(openObjectCount(&fensterA), 2);
    EXPECT_EQ(openObjectCount(&fensterB), 3);

    closeAll(&fensterB);
    EXPECT_FALSE(b.isOpen());
    EXPECT_FALSE(rb.isOpen());
    EXPECT_FALSE(rbOnA.isOpen());
    EXPECT_TRUE(a.isOpen());
    EXPECT_EQ(ra.value(QStringLiteral("Name")).toString(), QStringLiteral("admin"));
    // The owner passed in is left out of the search: a and ra still hold the file, so it is open
    // elsewhere as seen from B, but not from A.
    EXPECT_TRUE(isOpenElsewhere(path_, &fensterB));
    EXPECT_FALSE(isOpenElsewhere(path_, &fensterA));
    EXPECT_EQ(fehlerNummer([&] { rb.moveFirst(); }), err::ObjectInvalid);

    closeAll(&fensterA);
    EXPECT_EQ(openObjectCount(&fensterA), 0);
    EXPECT_FALSE(ra.isOpen());
}

// A reader on a thread of its own (the viewer's, the login's) keeps its
// connection while the UI thread closes the objects of the same owner: they
// are closed by the thread that uses them, never from under it.
TEST_F(DaoObjects, CloseAllLeavesTheObjectsOfOtherThreads) {
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m. 1: the reader has its objects open, or has failed; 2: the UI side has called
    // closeAll.
    int schritt = 0;
    auto warten = [&](int bis) {
        std::unique_lock<std::mutex> l(m);
        // The comparison with >= lets a step that was set before the wait began count as reached.
        cv.wait(l, [&] { return schritt >= bis; });
    };
    auto weiter = [&](int nach) {
        std::lock_guard<std::mutex> l(m);
        schritt = nach;
        cv.notify_all();
    };
    // Written by the reader without a lock; the test reads them only after join().
    bool offenDanach = false;
    QString gelesen;
    long fehler = 0;
    std::thread leser([&] {
        try {
            Database db = openDatabase(path_, kKennwort);
            Recordset rs = db.openRecordset(QStringLiteral("User"));
            weiter(1);
            warten(2);
            offenDanach = db.isOpen() && rs.isOpen();
            gelesen = rs.value(QStringLiteral("Name")).toString();
            rs.close();
            db.close();
        } catch (const platform::Error& e) {
            // An exception leaving the thread's function would end the whole process. Step 1 is
            // still announced, or the test would wait for good after a failed open.
            fehler = e.number();
            weiter(1);
        }
    });
    warten(1);
    // Opened without an owner, as the reader's objects are, so the thread is all that separates
    // what is closed from what stays.
    Database eigene = openDatabase(path_, kKennwort);
    closeAll(nullptr);
    EXPECT_FALSE(eigene.isOpen());
    weiter(2);
    leser.join();
    EXPECT_EQ(fehler, 0);
    EXPECT_TRUE(offenDanach);
    EXPECT_EQ(gelesen, QStringLiteral("admin"));
}

TEST_F(DaoObjects, GuardedQueryOnlyReadsTheListedTables) {
    const QByteArray before = daotest::hashOf(path_);
    Database db = openDatabase(path_, kKennwort, {.readOnly = true});
    const QStringList erlaubt = {QStringLiteral("Datenbanken")};
    // The pattern uses * as its wildcard and ignores case: 'demo*' finds DEMO-ARCHIV.
    Recordset rs = db.openGuardedQuery(QStringLiteral("SELECT * FROM [Datenbanken] WHERE Name LIKE 'demo*'"), erlaubt);
    EXPECT_EQ(rs.recordCount(), 1);
    struct Case {
        const char* sql;
        long number;
    };
    // Two refusals: InvalidStatement for what is more than a single plain read, NoReadPermission
    // for a SELECT that reaches a table outside the list, also from within a subquery.
    const Case attacks[] = {
        {"DELETE FROM Datenbanken", err::InvalidStatement},
        {"UPDATE Datenbanken SET Name = 'x'", err::InvalidStatement},
        {"DROP TABLE Datenbanken", err::InvalidStatement},
        {"ATTACH 'x.db' AS x", err::InvalidStatement},
        {"PRAGMA rekey = 'neu'", err::InvalidStatement},
        {"SELECT * FROM Datenbanken; DELETE FROM Datenbanken", err::InvalidStatement},
        {"SELECT * FROM [User]", err::NoReadPermission},
        {"SELECT * FROM Datenbanken WHERE Name IN (SELECT Name FROM [User])", err::NoReadPermission},
        {"SELECT * FROM sqlite_schema", err::NoReadPermission},
        {"SELECT sqlcipher_export('main')", err::InvalidStatement},
    };
    for (const auto& c : attacks) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(fehlerNummer([&] { db.openGuardedQuery(QString::fromUtf8(c.sql), erlaubt); }), c.number);
    }
    // The guard ends with the query: the connection reads as before.
    EXPECT_EQ(db.openRecordset(QStringLiteral("User")).recordCount(), 1);
    // The recursion has no end of its own. The callback answers false three times and true at the
    // fourth call, which cancels the query.
    int asked = 0;
    EXPECT_EQ(fehlerNummer([&] {
                  db.openGuardedQuery(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                                     "FROM n) SELECT * FROM n, Datenbanken"),
                                      erlaubt, [&] { return ++asked > 3; });
              }),
              err::Cancelled);
    // A query that runs away with memory ends at its limit, whether the rows
    // pile up in the recordset or in the engine's sorter.
    for (const char* sql : {"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x, 'Zeile' "
                            "FROM n, Datenbanken",
                            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n "
                            "ORDER BY x DESC"}) {
        SCOPED_TRACE(sql);
        // The limit is 16 * 1048576 = 16777216. The callback is left empty, so nothing but the
        // limit can end these queries.
        EXPECT_EQ(fehlerNummer([&] { db.openGuardedQuery(QString::fromUtf8(sql), erlaubt, {}, 16 << 20); }),
                  err::OutOfMemory);
    }
    // A negative argument only asks for the limit, and 0 means none. It holds for the whole
    // process, so one left behind would hit other connections too.
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), 0);
    EXPECT_EQ(db.openGuardedQuery(QStringLiteral("SELECT * FROM Datenbanken"), erlaubt, {}, 16 << 20).recordCount(), 1);
    db.close();
    EXPECT_EQ(daotest::hashOf(path_), before);
}

TEST_F(DaoObjects, DataControlOpensItsSourceWithTheConnectPassword) {
    const int form = 0;
    DataControl data1(&form);
    data1.setDatabaseName(path_);
    data1.setConnect(QStringLiteral(";pwd=") + kKennwort);
    data1.setRecordSource(QStringLiteral("Datenbanken"));
    data1.refresh();
    Recordset rs = data1.recordset();
    EXPECT_EQ(rs.type(), dbOpenDynaset);
    rs.addNew();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("ABLAGE-2006"));
    rs.update();
    data1.setRecordSource(QStringLiteral("SELECT * FROM Datenbanken ORDER BY Name"));
    data1.refresh();
    EXPECT_EQ(daotest::column(data1.recordset(), QStringLiteral("Name")),
              (QStringList{QStringLiteral("ABLAGE-2006"), QStringLiteral("DEMO-ARCHIV")}));
    // Still two after two refreshes, although rs from the first is in scope: a refresh replaces
    // the control's open objects and does not add to them.
    EXPECT_EQ(openObjectCount(&form), 2);
    data1.setConnect(QStringLiteral(";pwd=falsch"));
    EXPECT_EQ(fehlerNummer([&] { data1.refresh(); }), err::NotValidPassword);
    // The keyword is found in either case, and the password runs to the end of the text, so a
    // semicolon may be part of it.
    EXPECT_EQ(passwordFromConnect(QStringLiteral(";PWD=a;b")), QStringLiteral("a;b"));
}

}  // namespace
