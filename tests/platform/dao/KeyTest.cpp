// The derived key: the same key SQLCipher derives from the password, paid
// once per file and password in a process, and never written anywhere.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sqlcipher/sqlite3.h>

#include "DaoFixture.h"
#include "platform/dao/detail/Impl.h"

using namespace platform::dao;
using daotest::fehlerNummer;
using daotest::kKennwort;

namespace {

// Looks at encrypted files from two sides: through the DAO layer and through a helper that hands
// the password straight to SQLCipher. SetUp makes an archive and a data file anew for each test,
// and this already derives both keys, so the counting test expects later opens to cost nothing.
// The tests compare contents, salts, error numbers and the derivation counter, and the last one
// computes the keys itself to search the files' bytes for them.
class DaoKeys : public ::testing::Test {
protected:
    void SetUp() override {
        archiv_ = dir_.filePath(QStringLiteral("ARCHIV.mdb"));
        daten_ = dir_.filePath(QStringLiteral("DATEN.DAT"));
        Database db = createDatabase(archiv_, kKennwort);
        daotest::tabelleMitNamen(db, QStringLiteral("Archivdaten"), {QStringLiteral("eins")});
        Database d = createDatabase(daten_, kKennwort);
        daotest::tabelleMitNamen(d, QStringLiteral("Dokumente"), {QStringLiteral("Seite")});
    }
    // The first value of `sql` through SQLCipher's own passphrase keying;
    // empty when the file does not open with `password`.
    static QString plainKeyed(const QString& path, const QString& password, const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "PRAGMA cipher_log = off", nullptr, nullptr, nullptr);
        const QByteArray k = password.toUtf8();
        // A wrong password is not reported here; it shows when the first statement reads the
        // schema. Text of the form x'...' with 64 hex digits is taken as the key itself, which the
        // last test relies on.
        sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
        // Has to come after the key and before the first read, and to match the size the files
        // were written with; otherwise the first page does not decrypt and the result is empty.
        sqlite3_exec(db, "PRAGMA cipher_page_size = 16384", nullptr, nullptr, nullptr);
        QString out;
        sqlite3_stmt* st = nullptr;
        // One statement, one step: CREATE and INSERT take effect but deliver no row, so they
        // return an empty string just as a failure does.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The statement goes first, since sqlite3_close refuses while one is open; finalizing a
        // null statement does nothing.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    QTemporaryDir dir_;
    QString archiv_, daten_;
};

TEST_F(DaoKeys, FilesReadTheSameThroughSqlcipherOwnKeying) {
    // Ours, read by the library from the password alone.
    EXPECT_EQ(plainKeyed(archiv_, kKennwort, "SELECT Name FROM Archivdaten"), QStringLiteral("eins"));
    EXPECT_EQ(plainKeyed(daten_, kKennwort, "SELECT Name FROM Dokumente"), QStringLiteral("Seite"));
    const QString kopie = dir_.filePath(QStringLiteral("KOPIE.mdb"));
    compactDatabase(archiv_, kopie, kKennwort);
    EXPECT_EQ(plainKeyed(kopie, kKennwort, "SELECT Name FROM Archivdaten"), QStringLiteral("eins"));
    // Every new file has a salt of its own.
    EXPECT_NE(detail::fileSalt(archiv_), detail::fileSalt(daten_));
    EXPECT_NE(detail::fileSalt(archiv_), detail::fileSalt(kopie));

    // The library's, opened and attached by us.
    const QString fremd = dir_.filePath(QStringLiteral("FREMD.DAT"));
    // Empty is also what a failure would give; the SELECT two calls further down shows that table
    // and row exist.
    EXPECT_TRUE(plainKeyed(fremd, kKennwort, "CREATE TABLE T (Name TEXT)").isEmpty());
    plainKeyed(fremd, kKennwort, "INSERT INTO T VALUES ('von sqlcipher')");
    EXPECT_EQ(plainKeyed(fremd, kKennwort, "SELECT Name FROM T"), QStringLiteral("von sqlcipher"));
    EXPECT_EQ(openDatabase(fremd, kKennwort).openRecordset(QStringLiteral("T")).value(0).toString(),
              QStringLiteral("von sqlcipher"));
    Database db = openDatabase(archiv_, kKennwort);
    // No password is passed: the attached file has the archive's password but a salt, and so a
    // key, of its own.
    db.attach(fremd, QStringLiteral("fremd"));
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT Name FROM fremd.T")).value(0).toString(),
              QStringLiteral("von sqlcipher"));
}

TEST_F(DaoKeys, DerivedOncePerFileAndPassword) {
    struct Step {
        const char* what;
        std::function<void()> call;
        long number;       // error expected
        long derivations;  // paid by this step
    };
    // The inner lambda holds `pw` by value, because the temporary it came from is gone when the
    // step runs.
    const auto oeffnen = [this](const QString& pw) { return [this, pw] { openDatabase(archiv_, pw); }; };
    const auto anhaengen = [this] {
        Database db = openDatabase(archiv_, kKennwort);
        db.attach(daten_, QStringLiteral("daten"));
    };
    // Creating the files in SetUp paid for both.
    const std::vector<Step> steps = {
        {"open again", oeffnen(kKennwort), 0, 0},
        {"open with attached store", anhaengen, 0, 0},
        {"wrong password", oeffnen(QStringLiteral("falsch")), err::NotValidPassword, 1},
        {"wrong password again: its key was not kept", oeffnen(QStringLiteral("falsch")), err::NotValidPassword, 1},
        {"right one after a wrong one", oeffnen(kKennwort), 0, 0},
        {"compacted copy gets a new salt", [this] { compactDatabase(archiv_, archiv_ + ".neu", kKennwort); }, 0, 1},
        {"the copy opens on that key", [this] { openDatabase(archiv_ + ".neu", kKennwort); }, 0, 0},
    };
    // The order matters: each row relies on the keys and files left by those before it, and the
    // last opens the copy made just above it.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Only the difference counts, since SetUp has already raised the counter.
        const long vorher = detail::keyDerivations();
        EXPECT_EQ(fehlerNummer(s.call), s.number);
        EXPECT_EQ(detail::keyDerivations() - vorher, s.derivations);
    }
}

TEST_F(DaoKeys, NeitherPasswordNorKeyIsWrittenToAnyFile) {
    {  // a write with a journal, a compaction, a failed attach
        Database db = openDatabase(archiv_, kKennwort);
        db.attach(daten_, QStringLiteral("daten"));
        db.beginTrans();
        db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('zwei')"));
        db.execute(QStringLiteral("INSERT INTO daten.Dokumente (Name) VALUES ('zwei')"));
        db.commitTrans();
        EXPECT_EQ(fehlerNummer([&] { db.attach(archiv_ + "-fehlt", QStringLiteral("x")); }), err::FileNotFound);
    }
    // Done before the keys are computed, so that they come from the salts the files end up with.
    compactInPlace(daten_, kKennwort);
    // The password as UTF-8 and as UTF-16, two bytes for each code unit.
    QList<QByteArray> geheim{kKennwort.toUtf8(),
                             QByteArray(reinterpret_cast<const char*>(kKennwort.utf16()), kKennwort.size() * 2)};
    for (const QString& name : daotest::entries(dir_.path())) {
        const QByteArray salt = detail::fileSalt(dir_.filePath(name));
        QByteArray key(32, '\0');
        const QByteArray pw = kKennwort.toUtf8();
        // SQLCipher's own derivation repeated by hand: PBKDF2 with HMAC-SHA512, 256000 rounds, 32
        // bytes of key; OpenSSL returns 1 on success.
        ASSERT_EQ(
            PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                              int(salt.size()), 256000, EVP_sha512(), 32, reinterpret_cast<unsigned char*>(key.data())),
            1);
        // It is the file's key: the raw form opens it.
        EXPECT_FALSE(plainKeyed(dir_.filePath(name), QString::fromLatin1("x'" + key.toHex() + "'"),
                                "SELECT count(*) FROM sqlite_schema")
                         .isEmpty());
        geheim << key << key.toHex() << key.toHex().toUpper();
    }
    // A second pass, so that each file is searched for the keys of the others too: two files give
    // 2 + 2 * 3 = 8 patterns.
    for (const QString& name : daotest::entries(dir_.path())) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray inhalt = f.readAll();
        for (const QByteArray& g : geheim) EXPECT_FALSE(inhalt.contains(g)) << name.toStdString();
    }
}

}  // namespace
