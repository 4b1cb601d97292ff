// Several desks filing into one archive: eight writer processes, each
// filing its share of 200 records through the capture save on its own kept
// connection, against one process filing all 200 (the floor). The writes
// are serialised by the archive's write lock, so the time per record should
// stay of the same order; what eight writers add is the waiting and the
// hand-over of the lock. Prints both times per record and their ratio.
//   ./bench/bench_mehrplatz
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "capture/Erfassung.h"
#include "platform/dao/Dao.h"

namespace dao = platform::dao;

namespace {

const QString kKey = QStringLiteral("Bench-Kennwort");
constexpr int kSaetze = 200;
constexpr int kSeitenBytes = 60 * 1024;

using Uhr = std::chrono::steady_clock;

void archivBauen(const QString& ordner) {
    QDir().mkpath(ordner);
    {
        dao::Database db = dao::createDatabase(ordner + "/BENCH.mdb", kKey);
        dao::TableDef td = db.createTableDef("Archivdaten");
        auto feld = [&td](const QString& n, int t, long s = 0, bool leer = false, long attr = 0) {
            td.fields().append(archives::Feld_anlegen(td, n, t, s, leer, attr));
        };
        feld("Firma", dao::dbText, 50, true);
        feld("Notizen", dao::dbMemo, 0, true);
        feld("DocID", dao::dbLong, 0, false, dao::dbAutoIncrField);
        feld("Blattzahl", dao::dbInteger);
        feld("DocTyp", dao::dbText, 0, true);
        feld("Zeitstempel", dao::dbText, 20, true);
        feld("Benutzer", dao::dbText, 50, true);
        feld("Volltext", dao::dbMemo, 0, true);
        db.tableDefs().append(td);
    }
    dao::Database d = dao::createDatabase(ordner + "/DATEN.DAT", kKey);
    dao::TableDef td = d.createTableDef("Dokumente");
    td.fields().append(td.createField("SuchID", dao::dbLong));
    dao::Field b = td.createField("Bilder", dao::dbMemo);
    b.setAllowZeroLength(true);
    td.fields().append(b);
    d.tableDefs().append(td);
}

// The child: `anzahl` saves once `start` exists; exit 0 when all went in.
int schreiber(const QString& db, int anzahl, const QString& start) {
    archives::Archivort ort;
    ort.dbDatei = db;
    ort.dbName = QStringLiteral("BENCH");
    ort.datenbanktyp = QStringLiteral("Normal");
    archives::Archivverbindung v;
    v.mitDokumenten(ort, kKey);  // key derivation and schema read before the clock runs
    while (!QFileInfo::exists(start)) usleep(500);
    const QList<QByteArray> seiten{QByteArray(kSeitenBytes, 'a'), QByteArray(kSeitenBytes, 'b')};
    for (int i = 0; i < anzahl; ++i) {
        archives::Datensatz d;
        d.werte = {QStringLiteral("Firma %1").arg(i)};
        d.docTyp = QStringLiteral("STP");
        d.blattzahl = 2;
        d.volltext = QStringLiteral("Rechnung Nummer %1").arg(i);
        try {
            capture::Erfassung_speichern(v, ort, kKey, d, seiten);
        } catch (...) {
            return 1;
        }
    }
    return 0;
}

// Seconds per record with `prozesse` writers sharing kSaetze records.
double lauf(const QString& programm, int prozesse) {
    QTemporaryDir dir;
    const QString ordner = dir.path() + "/BENCH";
    archivBauen(ordner);
    {  // the full-text index is made on the first open, not in the run
        archives::Archivort ort{ordner + "/BENCH.mdb", "BENCH", "Normal", {}, false};
        archives::Archivverbindung v;
        v.mitDokumenten(ort, kKey);
    }
    const QString start = dir.path() + "/los";
    std::vector<std::unique_ptr<QProcess>> kinder;
    for (int i = 0; i < prozesse; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(programm, {"--schreiber", ordner + "/BENCH.mdb", QString::number(kSaetze / prozesse), start});
        p->waitForStarted();
        kinder.push_back(std::move(p));
    }
    usleep(1500 * 1000);  // every child has opened the archive and waits
    const auto t0 = Uhr::now();
    QFile(start).open(QIODevice::WriteOnly);
    bool ok = true;
    for (auto& p : kinder) {
        p->waitForFinished(-1);
        ok = ok && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }
    const double s = std::chrono::duration<double>(Uhr::now() - t0).count();
    if (!ok) std::printf("  (ein Schreiber meldete einen Fehler)\n");
    return s / kSaetze;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--schreiber")
        return schreiber(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    const QString programm = QCoreApplication::applicationFilePath();
    std::printf("%d Datensätze mit je 2 Seiten zu %d KB durch die Erfassung\n", kSaetze, kSeitenBytes / 1024);
    const double einer = lauf(programm, 1);
    std::printf("1 Schreiber (Boden):  %8.2f ms je Datensatz\n", einer * 1000);
    const double acht = lauf(programm, 8);
    std::printf("8 Schreiber:          %8.2f ms je Datensatz\n", acht * 1000);
    std::printf("Verhältnis 8 : 1:     %8.2f\n", acht / einer);
    return 0;
}
