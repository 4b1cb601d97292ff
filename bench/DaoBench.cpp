// The database layer against plain SQLCipher calls doing the same work with
// the same key and page size: 10,000 records with a 100 KB page each through
// AddNew/Update, and a Jet LIKE '*wort*' over 100,000 rows. Prints both
// figures and their ratio; the layer should stay within 1.5 times.
#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "platform/dao/Dao.h"

using namespace platform::dao;

namespace {

const QString kKey = QStringLiteral("Bench-Kennwort");
constexpr int kRecords = 10000;
constexpr int kPageBytes = 100 * 1024;
constexpr int kRows = 100000;

QTemporaryDir& folder() {
    static QTemporaryDir d;
    return d;
}
QString file(const char* name) { return folder().filePath(QString::fromUtf8(name)); }

std::map<std::string, double>& seconds() {
    static std::map<std::string, double> m;
    return m;
}

QByteArray page() {
    QByteArray p(kPageBytes, '\0');
    std::mt19937 rng(42);
    for (auto& c : p) c = static_cast<char>(rng());
    return p;
}

// Texts of about 150 characters; every 50th holds "wort", some with umlauts.
QString text(int i) {
    static const char* words[] = {"Rechnung", "Lieferschein", "Müller", "Straße", "Übersicht",
                                  "Angebot",  "Kunde",        "Bestellung", "Größe", "Ärger"};
    std::mt19937 rng(static_cast<unsigned>(i));
    QStringList parts;
    while (parts.join(u' ').size() < 150) parts << QString::fromUtf8(words[rng() % 10]);
    if (i % 50 == 0) parts.insert(3, QStringLiteral("Antwort"));
    return parts.join(u' ');
}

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
    sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
    check(sqlite3_exec(db, "PRAGMA cipher_page_size = 16384", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), db);
    return db;
}

template <class F>
void timed(benchmark::State& state, const char* name, F work) {
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        work(state);
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(d.count());
        total += d.count();
    }
    seconds()[name] = total / static_cast<double>(state.iterations());
}

void InsertLayer(benchmark::State& state) {
    const QByteArray bytes = page();
    timed(state, "insert layer", [&](benchmark::State& s) {
        s.PauseTiming();
        QFile::remove(file("layer.mdb"));
        s.ResumeTiming();
        Database db = createDatabase(file("layer.mdb"), kKey);
        TableDef td = db.createTableDef(QStringLiteral("Dokumente"));
        td.fields().append(td.createField(QStringLiteral("SuchID"), dbLong));
        Field bilder = td.createField(QStringLiteral("Bilder"), dbMemo);
        bilder.setAllowZeroLength(true);
        td.fields().append(bilder);
        db.tableDefs().append(td);
        Recordset rs = db.openRecordset(QStringLiteral("Dokumente"));
        db.beginTrans();
        for (int i = 1; i <= kRecords; ++i) {
            rs.addNew();
            rs.setValue(QStringLiteral("SuchID"), i);
            rs.setValue(QStringLiteral("Bilder"), bytes);
            rs.update();
        }
        db.commitTrans();
        db.close();
    });
    QFile::remove(file("layer.mdb"));
}

void InsertPlain(benchmark::State& state) {
    const QByteArray bytes = page();
    timed(state, "insert plain", [&](benchmark::State& s) {
        s.PauseTiming();
        QFile::remove(file("plain.db"));
        s.ResumeTiming();
        sqlite3* db = plainOpen(file("plain.db"));
        check(sqlite3_exec(db, "CREATE TABLE Dokumente (SuchID INTEGER, Bilder BLOB)", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO Dokumente (SuchID, Bilder) VALUES (?, ?)", -1, &st, nullptr), db);
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (int i = 1; i <= kRecords; ++i) {
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_blob(st, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
            check(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_finalize(st);
        sqlite3_close(db);
    });
    QFile::remove(file("plain.db"));
}

void LikeLayer(benchmark::State& state) {
    static Database db = [] {
        Database d = createDatabase(file("texte.mdb"), kKey);
        TableDef td = d.createTableDef(QStringLiteral("Texte"));
        Field id = td.createField(QStringLiteral("DocID"), dbLong);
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
    }();
    long hits = 0;
    timed(state, "like layer", [&](benchmark::State&) {
        Recordset rs = db.openRecordset(QStringLiteral("Select * from Texte where Volltext like '*wort*'"));
        hits = 0;
        for (; !rs.eof(); rs.moveNext()) {
            benchmark::DoNotOptimize(rs.value(1));
            ++hits;
        }
    });
    state.counters["hits"] = static_cast<double>(hits);
}

void LikePlain(benchmark::State& state) {
    static sqlite3* db = [] {
        sqlite3* d = plainOpen(file("texte.db"));
        check(sqlite3_exec(d, "CREATE TABLE Texte (DocID INTEGER PRIMARY KEY AUTOINCREMENT, Volltext TEXT)",
                           nullptr, nullptr, nullptr), d);
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(d, "INSERT INTO Texte (Volltext) VALUES (?)", -1, &st, nullptr), d);
        check(sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr), d);
        for (int i = 0; i < kRows; ++i) {
            QByteArray t = text(i).toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(st), d);
            sqlite3_reset(st);
        }
        check(sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr), d);
        sqlite3_finalize(st);
        return d;
    }();
    long hits = 0;
    timed(state, "like plain", [&](benchmark::State&) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT * FROM Texte WHERE Volltext LIKE '%wort%'", -1, &st, nullptr), db);
        hits = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            ++hits;
        }
        sqlite3_finalize(st);
    });
    state.counters["hits"] = static_cast<double>(hits);
}

BENCHMARK(InsertLayer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(InsertPlain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LikeLayer)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LikePlain)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& s = seconds();
    auto line = [&](const char* what, const char* layer, const char* plain) {
        if (!s.count(layer) || !s.count(plain)) return;
        std::printf("%-40s layer %8.3f s   plain SQLCipher %8.3f s   ratio %.2f\n", what, s[layer], s[plain],
                    s[layer] / s[plain]);
    };
    line("AddNew/Update 10,000 x 100 KB", "insert layer", "insert plain");
    line("LIKE '*wort*' over 100,000 rows", "like layer", "like plain");
    return 0;
}
