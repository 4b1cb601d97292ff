// Opening a record's pages (what the viewer does for every record it shows)
// in an archive of 100,000 records against one of 100, both written as
// earlier versions wrote DATEN.DAT (no index): the first read gives the
// table its index on SuchID, the timed reads come after it. Also the same
// read in the large archive before the index, for comparison. Each row holds
// 4 KB, so a scan has real pages to read. Prints the figures and the ratio
// large / small, which should stay within 2.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "archives/Archivformat.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Verwaltung.h"
#include "platform/dao/Dao.h"

namespace dao = platform::dao;

namespace {

constexpr int kGross = 100000;
constexpr int kKlein = 100;
constexpr int kZeilenBytes = 4096;

QTemporaryDir& ordner() {
    static QTemporaryDir d;
    return d;
}

std::map<std::string, double>& sekunden() {
    static std::map<std::string, double> m;
    return m;
}

QString kennwort() {
    static const QString k = [] {
        qputenv("BELEGARIUM_HOME", ordner().path().toUtf8());
        core::Installation inst;
        inst.archivkennwort = QStringLiteral("Bench-Kennwort");
        inst.standardbenutzer = QStringLiteral("ADMIN");
        inst.startkennwort = QStringLiteral("start");
        core::schreibeInstallation(inst);
        core::Verwaltung_erstellen(core::verwaltungMdb(), inst);
        return inst.archivkennwort;
    }();
    return k;
}

// An archive whose DATEN.DAT holds `zeilen` rows, one per record, and no index.
archives::Archivort archiv(const QString& name, int zeilen) {
    const QString k = kennwort();  // sets the program folder first
    archives::Archivanlage a;
    a.ort = ordner().path();
    a.name = name;
    a.felder = {{QStringLiteral("Kunde"), QStringLiteral("Text"), 40}};
    archives::Archiv_anlegen(a, k, core::verwaltungMdb());
    archives::Archivort o;
    o.dbDatei = archives::archivDatei(archives::archivOrdner(a.ort, name), name);
    o.dbName = name.toUpper();
    o.datenbanktyp = QStringLiteral("Normal");
    const QString datenDat = archives::datenDatZu(o.dbDatei);
    QFile::remove(datenDat);
    dao::Database db = dao::createDatabase(datenDat, kennwort());
    dao::TableDef td = db.createTableDef(QStringLiteral("Dokumente"));
    td.fields().append(archives::Feld_anlegen(td, QStringLiteral("SuchID"), dao::dbLong));
    td.fields().append(archives::Feld_anlegen(td, QStringLiteral("Bilder"), dao::dbMemo, 0, true));
    td.fields().append(archives::Feld_anlegen(td, QStringLiteral("Dateiname"), dao::dbText, 200, true));
    db.tableDefs().append(td);
    QByteArray bytes(kZeilenBytes, '\0');
    std::mt19937 rng(7);
    for (auto& c : bytes) c = static_cast<char>(rng());
    db.beginTrans();
    for (int i = 1; i <= zeilen; ++i)
        db.execute(QStringLiteral("INSERT INTO Dokumente (SuchID, Bilder) VALUES (?, ?)"), {i, bytes});
    db.commitTrans();
    db.close();
    return o;
}

const archives::Archivort& gross() {
    static const archives::Archivort o = archiv(QStringLiteral("Gross"), kGross);
    return o;
}
const archives::Archivort& klein() {
    static const archives::Archivort o = archiv(QStringLiteral("Klein"), kKlein);
    return o;
}

template <class F>
void gemessen(benchmark::State& state, const char* name, F arbeit) {
    double summe = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        arbeit();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(d.count());
        summe += d.count();
    }
    sekunden()[name] = summe / static_cast<double>(state.iterations());
}

// The read as it was: the same query on the file before any index exists.
void GrossOhneIndex(benchmark::State& state) {
    const archives::Archivort& o = gross();
    dao::Database db = dao::openDatabase(archives::datenDatZu(o.dbDatei), kennwort());
    gemessen(state, "gross ohne index", [&] {
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Dokumente WHERE SuchID = ?"),
                                             dao::dbOpenSnapshot, {kGross / 2});
        benchmark::DoNotOptimize(rs.value(QStringLiteral("Bilder")));
    });
}

void Lesen(benchmark::State& state, const archives::Archivort& o, long id, const char* name) {
    archives::Dokumente_lesen(o, kennwort(), id);  // the first open makes the index
    gemessen(state, name, [&] { benchmark::DoNotOptimize(archives::Dokumente_lesen(o, kennwort(), id)); });
}

void GrossLesen(benchmark::State& state) { Lesen(state, gross(), kGross / 2, "gross"); }
void KleinLesen(benchmark::State& state) { Lesen(state, klein(), kKlein / 2, "klein"); }

BENCHMARK(GrossOhneIndex)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GrossLesen)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(KleinLesen)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& s = sekunden();
    if (s.count("gross") && s.count("klein"))
        std::printf(
            "Dokumente eines Datensatzes: 100.000 Datensaetze %8.4f s   100 Datensaetze %8.4f s   "
            "Verhaeltnis %.2f\n",
            s["gross"], s["klein"], s["gross"] / s["klein"]);
    if (s.count("gross ohne index"))
        std::printf("100.000 Datensaetze ohne Index (Abfrage allein)  %8.4f s\n", s["gross ohne index"]);
    return 0;
}
