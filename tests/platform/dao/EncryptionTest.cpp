// The password is the key: without it the file is unreadable, compaction
// keeps it, and read-only media are only read.
#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include "DaoFixture.h"

using namespace platform::dao;
using daotest::fehlerNummer;
using daotest::kKennwort;

namespace {

// Each test gets its own temporary folder and a fresh keyed file with two rows, because GoogleTest
// builds a new fixture object and runs SetUp for each test. A test may therefore compact the file
// or restamp its version without disturbing another.
class DaoEncryption : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.filePath(QStringLiteral("ARCHIV.mdb"));
        // Local on purpose: the tests hash the file, open it raw and compact it, and compaction
        // refuses a file that is still open with FileInUse.
        Database db = createDatabase(path_, kKennwort);
        daotest::tabelleMitNamen(db, QStringLiteral("Archivdaten"),
                                 {QStringLiteral("Klartextmarke"), QStringLiteral("zweite")});
    }
    // What a plain SQLite open (no key) says about the file.
    static QString plainRead(const QString& path) {
        // Gives an empty string when the read works, otherwise SQLite's message. The open call
        // alone proves nothing, since SQLite first looks at the file's content when a statement
        // needs it; the count on the schema forces that.
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "PRAGMA cipher_log = off", nullptr, nullptr, nullptr);
        int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        // The message belongs to the connection, so it is copied into a QString before the close.
        QString msg = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return msg;
    }
    QTemporaryDir dir_;
    QString path_;
};

TEST_F(DaoEncryption, OnlyTheRightPasswordReads) {
    EXPECT_EQ(plainRead(path_), QStringLiteral("file is not a database"));
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The marker is a row's value, so finding it in the raw bytes would mean that table content
    // reached the disk unencrypted.
    EXPECT_FALSE(f.readAll().contains("Klartextmarke"));
    // Differs from the real password only in the case of its first letter: passwords are compared
    // exactly, unlike table text.
    EXPECT_EQ(fehlerNummer([&] { openDatabase(path_, QStringLiteral("geh3im!pw")); }), err::NotValidPassword);
    Database db = openDatabase(path_, kKennwort);
    EXPECT_TRUE(db.encrypted());
    EXPECT_EQ(daotest::column(db.openRecordset(QStringLiteral("Archivdaten")), QStringLiteral("Name")),
              (QStringList{QStringLiteral("Klartextmarke"), QStringLiteral("zweite")}));
}

TEST_F(DaoEncryption, WithoutPasswordTheFileIsPlainAndAnyPasswordOpensIt) {
    const QString plain = dir_.filePath(QStringLiteral("Wiedervorlage.mdb"));
    {
        Database db = createDatabase(plain);
        daotest::tabelleMitNamen(db, QStringLiteral("Wiedervorlage"), {QStringLiteral("offen")});
        EXPECT_FALSE(db.encrypted());
    }
    EXPECT_EQ(plainRead(plain), QString());
    // The file has no key, so the password given here must be ignored and not reported as wrong.
    Database db = openDatabase(plain, kKennwort);
    EXPECT_EQ(daotest::column(db.openRecordset(QStringLiteral("Wiedervorlage")), QStringLiteral("Name")),
              QStringList{QStringLiteral("offen")});
}

TEST_F(DaoEncryption, CompactedCopyKeepsTheKeyAndTheRows) {
    const QString copy = dir_.filePath(QStringLiteral("ARCHIV.$$$"));
    compactDatabase(path_, copy, kKennwort);
    EXPECT_EQ(plainRead(copy), QStringLiteral("file is not a database"));
    EXPECT_EQ(fehlerNummer([&] { openDatabase(copy, QStringLiteral("falsch")); }), err::NotValidPassword);
    Database db = openDatabase(copy, kKennwort);
    EXPECT_EQ(daotest::column(db.openRecordset(QStringLiteral("Archivdaten")), QStringLiteral("Name")),
              (QStringList{QStringLiteral("Klartextmarke"), QStringLiteral("zweite")}));
    // 50 is the default size in tabelleMitNamen. The copy has to carry the declared field size as
    // well as the rows, because the length checks on writing depend on it.
    EXPECT_EQ(db.tableDefs()[QStringLiteral("Archivdaten")].fields()[QStringLiteral("Name")].size(), 50);
    db.close();

    compactInPlace(path_, kKennwort);
    // The copy made above and the file itself are all that may remain, so compacting in place must
    // clear away any working file. entries() already leaves out the lock side file.
    EXPECT_EQ(daotest::entries(dir_.path()), (QStringList{QStringLiteral("ARCHIV.$$$"), QStringLiteral("ARCHIV.mdb")}));
    EXPECT_EQ(openDatabase(path_, kKennwort).tableDefs()[QStringLiteral("Archivdaten")].recordCount(), 2);
}

TEST_F(DaoEncryption, FailedCompactionLeavesTheOriginal) {
    const QByteArray before = daotest::hashOf(path_);
    const QString taken = dir_.filePath(QStringLiteral("belegt.mdb"));
    // Opening for writing creates an empty file, and the temporary QFile closes it again at the
    // end of the statement. Only its existence matters for the "destination exists" case.
    QFile(taken).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        QString destination;
        QString password;
        long number;
    };
    // Each case has one thing wrong and everything else right, so the number can come only from
    // that cause.
    const Case cases[] = {
        {"wrong password", dir_.filePath(QStringLiteral("a.$$$")), QStringLiteral("falsch"), err::NotValidPassword},
        {"destination exists", taken, kKennwort, err::DatabaseExists},
        {"no such folder", dir_.filePath(QStringLiteral("fehlt/a.$$$")), kKennwort, err::InvalidPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fehlerNummer([&] { compactDatabase(path_, c.destination, c.password); }), c.number);
        EXPECT_EQ(daotest::hashOf(path_), before);
    }
    EXPECT_EQ(fehlerNummer([&] { compactInPlace(path_, QStringLiteral("falsch")); }), err::NotValidPassword);
    EXPECT_EQ(daotest::hashOf(path_), before);
    // No a.$$$ is left from the failed runs; belegt.mdb is there only because the test made it.
    EXPECT_EQ(daotest::entries(dir_.path()), (QStringList{QStringLiteral("ARCHIV.mdb"), QStringLiteral("belegt.mdb")}));
    {  // Jet compacts only a closed database
        Database open = openDatabase(path_, kKennwort);
        EXPECT_EQ(fehlerNummer([&] { compactDatabase(path_, dir_.filePath(QStringLiteral("b.$$$")), kKennwort); }),
                  err::FileInUse);
    }
    {  // nor one that another file holds attached
        const QString other = dir_.filePath(QStringLiteral("ANDERES.mdb"));
        Database open = createDatabase(other, kKennwort);
        // The archive is open here only as an attachment of another database, yet that must count
        // as in use just like a direct open.
        open.attach(path_, QStringLiteral("daten"));
        EXPECT_EQ(fehlerNummer([&] { compactInPlace(path_, kKennwort); }), err::FileInUse);
        // Closed before the removal, since some platforms do not delete a file that is still open.
        open.close();
        QFile::remove(other);
    }
}

TEST_F(DaoEncryption, ReadOnlyOpenWritesNothingBesideTheFile) {
    const QByteArray before = daotest::hashOf(path_);
    const QStringList files = daotest::entries(dir_.path());
    {
        Database db = openDatabase(path_, kKennwort, {.exclusive = true, .readOnly = true});
        // Of the two names only "zweite" starts with z, hence the single record.
        Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten WHERE Name LIKE 'z*'"));
        EXPECT_EQ(rs.recordCount(), 1);
        EXPECT_FALSE(rs.updatable());
        // Looked at while the database is still open, when a journal or similar helper file would
        // show; the listing after the block catches leftovers from closing.
        EXPECT_EQ(daotest::entries(dir_.path()), files);
        EXPECT_EQ(fehlerNummer([&] { db.execute(QStringLiteral("DELETE FROM Archivdaten")); }), err::ReadOnly);
    }
    EXPECT_EQ(daotest::entries(dir_.path()), files);
    EXPECT_EQ(daotest::hashOf(path_), before);
}

// The format version of a file: kept by a compacted copy, and a file marked
// by a newer program than this one is refused with a message that says so.
TEST_F(DaoEncryption, NeueresFormatWirdMitKlarerMeldungAbgewiesen) {
    {
        Database db = openDatabase(path_, kKennwort);
        // A newly created file starts at version 1. It is then raised to the current version
        // before compaction, so the copy has a set value to carry over.
        EXPECT_EQ(formatVersion(db), 1);
        setFormatVersion(db, kFormatversion);
    }
    const QString kopie = dir_.filePath(QStringLiteral("KOPIE.mdb"));
    compactDatabase(path_, kopie, kKennwort);
    {
        Database k = openDatabase(kopie, kKennwort);
        EXPECT_EQ(formatVersion(k), kFormatversion);
        // Marks only the copy as one version too new. The connection already open is allowed to do
        // this; the refusal comes at the next open.
        setFormatVersion(k, kFormatversion + 1);
    }
    // fehlerNummer returns only the number, and the text matters here too: it must name the
    // version found, so the exception is caught by hand.
    try {
        openDatabase(kopie, kKennwort);
        ADD_FAILURE() << "geöffnet";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::UnrecognizedFormat);
        EXPECT_TRUE(
            e.description().contains(QStringLiteral("Format %1 einer neueren Programmversion").arg(kFormatversion + 1)))
            << qPrintable(e.description());
    }
}

}  // namespace
