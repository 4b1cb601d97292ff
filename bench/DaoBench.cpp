// The database layer against plain SQLCipher calls doing the same work with
// the same key and page size: records with a 100 KB page each through
// AddNew/Update into a new file, and a Jet LIKE '*wort*' over 100,000 rows.
// Layer and floor run by turns, run by run (which goes first alternates), so
// that a change of the machine's load meets both; prints both medians and
// the median of the runs' ratios with its range. The layer should stay
// within 1.5 times.
//   ./bench/bench_dao       (BENCH_SAETZE=10000 BENCH_LAEUFE=9 for more)
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <sqlcipher/sqlite3.h>

#include "Vergleich.h"
#include "platform/dao/Dao.h"

using namespace platform::dao;

namespace {

const QString kKey = QStringLiteral("Bench-Kennwort");
// With the 16384-byte page size set in plainOpen, one record of 102400 bytes spans more than six
// database pages.
constexpr int kPageBytes = 100 * 1024;
// Row numbers run from 0 to 99999 and each multiple of 50 gets the search word, so both LIKE
// queries should count 100000 / 50 = 2000 hits.
constexpr int kRows = 100000;

// Made at the first call and deleted with its contents when the static is destroyed at exit, so
// main closes its databases before it returns.
QTemporaryDir& folder() {
    static QTemporaryDir d;
    return d;
}
QString file(const char* name) { return folder().filePath(QString::fromUtf8(name)); }

double seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The fixed seed gives the same bytes in each start of the program, and random bytes leave nothing
// for a compression to gain.
QByteArray page() {
    QByteArray p(kPageBytes, '\0');
    std::mt19937 rng(42);
    for (auto& c : p) c = static_cast<char>(rng());
    return p;
}

// Texts of about 150 characters; every 50th holds "wort", some with umlauts.
QString text(int i) {
    static const char* words[] = {"Rechnung", "Lieferschein", "Müller",     "Straße", "Übersicht",
                                  "Angebot",  "Kunde",        "Bestellung", "Größe",  "Ärger"};
    std::mt19937 rng(static_cast<unsigned>(i));
    QStringList parts;
    while (parts.join(u' ').size() < 150) parts << QString::fromUtf8(words[rng() % 10]);
    // Index 3 exists for any row: the longest word has 12 letters, so reaching 150 characters
    // takes at least 12 words. None of the ten words contains "wort" itself, which keeps the hits
    // to these rows.
    if (i % 50 == 0) parts.insert(3, QStringLiteral("Antwort"));
    return parts.join(u' ');
}

// SQLITE_ROW and SQLITE_DONE are the successful results of sqlite3_step, so one check serves both
// steps and plain calls. Anything else ends the program before a figure from a failed run can be
// printed.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

sqlite3* plainOpen(const QString& path) {
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    QByteArray k = kKey.toUtf8();
    // The key has to come before anything touches the file, and the page size after the key but
    // before the first page is read or written; in another order SQLCipher would not apply them to
    // this file.
    sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
    check(sqlite3_exec(db, "PRAGMA cipher_page_size = 16384", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), db);
    return db;
}

// Each call starts from a new file, so later runs do not write into a growing one. Creating the
// file, its table and closing it are part of the time, as in insertPlain.
void insertLayer(const QByteArray& bytes, int records) {
    QFile::remove(file("layer.mdb"));
    Database db = createDatabase(file("layer.mdb"), kKey);
    TableDef td = db.createTableDef(QStringLiteral("Dokumente"));
    td.fields().append(td.createField(QStringLiteral("SuchID"), dbLong));
    Field bilder = td.createField(QStringLiteral("Bilder"), dbMemo);
    bilder.setAllowZeroLength(true);
    td.fields().append(bilder);
    db.tableDefs().append(td);
    Recordset rs = db.openRecordset(QStringLiteral("Dokumente"));
    // One transaction around all records, matching BEGIN and COMMIT in insertPlain; a commit per
    // record would measure mostly disk syncs.
    db.beginTrans();
    for (int i = 1; i <= records; ++i) {
        rs.addNew();
        rs.setValue(QStringLiteral("SuchID"), i);
        rs.setValue(QStringLiteral("Bilder"), bytes);
        rs.update();
    }
    db.commitTrans();
    db.close();
}

void insertPlain(const QByteArray& bytes, int records) {
    QFile::remove(file("plain.db"));
    sqlite3* db = plainOpen(file("plain.db"));
    check(sqlite3_exec(db, "CREATE TABLE Dokumente (SuchID INTEGER, Bilder BLOB)", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO Dokumente (SuchID, Bilder) VALUES (?, ?)", -1, &st, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int i = 1; i <= records; ++i) {
        sqlite3_bind_int(st, 1, i);
        // SQLITE_STATIC spares SQLite a copy of the page; this holds because the caller's bytes
        // outlive the statement.
        sqlite3_bind_blob(st, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        check(sqlite3_step(st), db);
        // Without the reset, the next binds would be refused with SQLITE_MISUSE.
        sqlite3_reset(st);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    // Finalized before the close, since sqlite3_close refuses with SQLITE_BUSY while a statement
    // is left.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

Database likeLayerFile() {
    Database d = createDatabase(file("texte.mdb"), kKey);
    TableDef td = d.createTableDef(QStringLiteral("Texte"));
    Field id = td.createField(QStringLiteral("DocID"), dbLong);
    // The loop below sets only Volltext; DocID is numbered by the database, as by AUTOINCREMENT in
    // likePlainFile.
    id.setAttributes(dbAutoIncrField);
    td.fields().append(id);
    td.fields().append(td.createField(QStringLiteral("Volltext"), dbMemo));
    d.tableDefs().append(td);
    Recordset rs = d.openRecordset(QStringLiteral("Texte"));
    d.beginTrans();
    for (int i = 0; i < kRows; ++i) {
        rs.addNew();
        rs.setValue(QStringLiteral("Volltext"), text(i));
        rs.update();
    }
    d.commitTrans();
    return d;
}

sqlite3* likePlainFile() {
    sqlite3* d = plainOpen(file("texte.db"));
    check(sqlite3_exec(d, "CREATE TABLE Texte (DocID INTEGER PRIMARY KEY AUTOINCREMENT, Volltext TEXT)", nullptr,
                       nullptr, nullptr),
          d);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(d, "INSERT INTO Texte (Volltext) VALUES (?)", -1, &st, nullptr), d);
    check(sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr), d);
    for (int i = 0; i < kRows; ++i) {
        QByteArray t = text(i).toUtf8();
        // The text dies at the end of each pass, so SQLite takes its own copy. That costs no
        // measured time, as the file is built outside the timing.
        sqlite3_bind_text(st, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), d);
        sqlite3_reset(st);
    }
    check(sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr), d);
    sqlite3_finalize(st);
    return d;
}

long likeLayer(const Database& db) {
    Recordset rs = db.openRecordset(QStringLiteral("Select * from Texte where Volltext like '*wort*'"));
    long hits = 0;
    for (; !rs.eof(); rs.moveNext()) {
        // Column 1 is Volltext. It is fetched and dropped so that the layer pays for delivering
        // the text, as sqlite3_column_text does in likePlain.
        rs.value(1);
        ++hits;
    }
    return hits;
}

long likePlain(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT * FROM Texte WHERE Volltext LIKE '%wort%'", -1, &st, nullptr), db);
    long hits = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sqlite3_column_int64(st, 0);
        sqlite3_column_text(st, 1);
        ++hits;
    }
    sqlite3_finalize(st);
    return hits;
}

// `runs` runs of both, by turns, after one run of each that only warms up.
bench::Vergleich interleaved(int runs, const std::function<void()>& layer, const std::function<void()>& plain) {
    bench::Vergleich v;
    // Runs once more than asked, as pass 0 is not counted. With 5 runs the plain side goes first
    // in passes 1, 3 and 5, the layer in 2 and 4.
    for (int i = 0; i <= runs; ++i) {
        double l = 0, p = 0;
        if (i % 2 == 0) {
            l = seconds(layer);
            p = seconds(plain);
        } else {
            p = seconds(plain);
            l = seconds(layer);
        }
        if (i > 0) v.lauf(l, p);
    }
    return v;
}

}  // namespace

int main() {
    const int records = bench::zahl("BENCH_SAETZE", 1000);
    const int runs = bench::zahl("BENCH_LAEUFE", 5);
    const QByteArray bytes = page();
    std::printf("%d runs of each, layer and plain SQLCipher by turns\n", runs);
    bench::kopf("Schicht ms", "SQLCipher ms");
    char was[80];
    std::snprintf(was, sizeof was, "AddNew/Update %d x 100 KB", records);
    interleaved(
        runs, [&] { insertLayer(bytes, records); }, [&] { insertPlain(bytes, records); })
        .zeile(was, 1.5);
    // At 1000 records each of these files holds about 98 MB, which the LIKE part does not need.
    QFile::remove(file("layer.mdb"));
    QFile::remove(file("plain.db"));

    // Both files are filled once and stay open for all runs, so only the query is timed, not
    // opening or filling.
    Database layerDb = likeLayerFile();
    sqlite3* plainDb = likePlainFile();
    long hitsLayer = 0, hitsPlain = 0;
    const bench::Vergleich like = interleaved(
        runs, [&] { hitsLayer = likeLayer(layerDb); }, [&] { hitsPlain = likePlain(plainDb); });
    like.zeile("LIKE '*wort*' over 100,000 rows", 1.5);
    // The counts are those of the last run. If they differ, the two sides did different work and
    // their ratio says nothing.
    if (hitsLayer != hitsPlain) std::printf("  hits differ: layer %ld, plain %ld\n", hitsLayer, hitsPlain);
    layerDb.close();
    sqlite3_close(plainDb);
    return 0;
}
