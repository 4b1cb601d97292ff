// Several desks filing into one archive: eight writer processes, each
// filing its share of 200 records through the capture save on its own kept
// connection, against one process filing all 200 (the floor), by turns, run
// by run (which goes first alternates). The writes are serialised by the
// archive's write lock, so the time per record should stay of the same
// order; what eight writers add is the waiting and the hand-over of the
// lock. Prints both medians per record and the median of the runs' ratios
// with its range, and for the eight writers of the last run each save's
// place in the order of arrival against its place in the order it was
// served (how many later ones overtook it), and the longest wait. A second
// row files large documents (two pages of 8 MB, two per writer) and prints
// the longest wait and the saves refused.
//   ./bench/bench_mehrplatz      (BENCH_LAEUFE=7 for more runs)
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "Vergleich.h"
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

qint64 jetztNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);  // one clock for every process of the machine
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The child: `anzahl` saves of two pages of `seite` bytes once `start`
// exists; for each save a line "zeit <arrival> <served>" (ns), the arrival
// taken when the save has drawn its number in the writers' queue (its first
// file's; who asks for the drawing lock a moment earlier may draw later),
// the service when its record row is written (the save holds the archive's
// write lock then). Exit 0 when all went in.
int schreiber(const QString& db, int anzahl, int seite, const QString& start) {
    archives::Archivort ort;
    ort.dbDatei = db;
    ort.dbName = QStringLiteral("BENCH");
    ort.datenbanktyp = QStringLiteral("Normal");
    archives::Archivverbindung v;
    v.mitDokumenten(ort, kKey);  // key derivation and schema read before the clock runs
    std::printf("bereit\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(start)) usleep(500);
    const QList<QByteArray> seiten{QByteArray(seite, 'a'), QByteArray(seite, 'b')};
    int fehler = 0;
    for (int i = 0; i < anzahl; ++i) {
        archives::Datensatz d;
        d.werte = {QStringLiteral("Firma %1").arg(i)};
        d.docTyp = QStringLiteral("STP");
        d.blattzahl = 2;
        d.volltext = QStringLiteral("Rechnung Nummer %1").arg(i);
        qint64 bedient = 0, ankunft = 0;
        dao::detail::setAnstellpruefpunkt([&ankunft] {
            if (ankunft == 0) ankunft = jetztNs();
        });
        try {
            capture::Erfassung_speichern(v, ort, kKey, d, seiten, std::nullopt, [&](int schritt) {
                if (schritt == 1) bedient = jetztNs();
            });
            std::printf("zeit %lld %lld\n", static_cast<long long>(ankunft), static_cast<long long>(bedient));
        } catch (...) {
            ++fehler;
            std::printf("fehler\n");
        }
        std::fflush(stdout);
    }
    return fehler == 0 ? 0 : 1;
}

struct Lauf {
    double sekundenJeSatz = 0;
    int fehler = 0;
    std::vector<std::pair<qint64, qint64>> zeiten;  // arrival, service
};

// `prozesse` writers sharing `saetze` records of two pages of `seite` bytes.
Lauf lauf(const QString& programm, int prozesse, int saetze, int seite) {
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
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(programm, {"--schreiber", ordner + "/BENCH.mdb", QString::number(saetze / prozesse),
                            QString::number(seite), start});
        p->waitForStarted();
        kinder.push_back(std::move(p));
    }
    // Every child has opened the archive and waits.
    for (auto& p : kinder)
        while (!p->canReadLine() && p->state() == QProcess::Running) p->waitForReadyRead(1000);
    for (auto& p : kinder) p->readLine();
    const auto t0 = Uhr::now();
    QFile(start).open(QIODevice::WriteOnly);
    Lauf l;
    for (auto& p : kinder) {
        p->waitForFinished(-1);
        for (const QByteArray& z : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> t = z.split(' ');
            if (t.value(0) == "zeit" && t.size() == 3)
                l.zeiten.emplace_back(t[1].toLongLong(), t[2].toLongLong());
            else if (t.value(0) == "fehler")
                ++l.fehler;
        }
        if (p->exitStatus() != QProcess::NormalExit) ++l.fehler;
    }
    l.sekundenJeSatz = std::chrono::duration<double>(Uhr::now() - t0).count() / saetze;
    return l;
}

// How many saves that arrived later were served before each one, and the
// longest wait from arrival to service.
void reihenfolgeZeigen(const Lauf& l) {
    if (l.zeiten.empty()) return;
    int meiste = 0, ueberholte = 0;
    qint64 laengste = 0;
    for (const auto& [ankunft, bedient] : l.zeiten) {
        int spaeter = 0;
        for (const auto& [a, b] : l.zeiten)
            if (a > ankunft && b < bedient) ++spaeter;
        meiste = std::max(meiste, spaeter);
        if (spaeter > 0) ++ueberholte;
        laengste = std::max(laengste, bedient - ankunft);
    }
    std::printf("  Reihenfolge: %d von %zu Speichervorgängen überholt, höchstens von %d späteren (Grenze 2)\n",
                ueberholte, l.zeiten.size(), meiste);
    std::printf("  längste Wartezeit:   %8.1f ms\n", double(laengste) / 1e6);
}

void ankunftUndBedienungZeigen(const Lauf& l) {
    // Each save's place in the order of arrival against its place in the
    // order of service.
    std::vector<size_t> nachAnkunft(l.zeiten.size());
    for (size_t i = 0; i < nachAnkunft.size(); ++i) nachAnkunft[i] = i;
    std::sort(nachAnkunft.begin(), nachAnkunft.end(),
              [&](size_t a, size_t b) { return l.zeiten[a].first < l.zeiten[b].first; });
    std::vector<size_t> nachBedienung = nachAnkunft;
    std::sort(nachBedienung.begin(), nachBedienung.end(),
              [&](size_t a, size_t b) { return l.zeiten[a].second < l.zeiten[b].second; });
    std::vector<size_t> platz(l.zeiten.size());
    for (size_t i = 0; i < nachBedienung.size(); ++i) platz[nachBedienung[i]] = i + 1;
    std::printf("  Platz nach Ankunft -> Platz nach Bedienung:");
    for (size_t i = 0; i < nachAnkunft.size(); ++i) {
        if (i % 10 == 0) std::printf("\n   ");
        std::printf(" %3zu->%-3zu", i + 1, platz[nachAnkunft[i]]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 6 && QByteArray(argv[1]) == "--schreiber")
        return schreiber(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                         QString::fromLocal8Bit(argv[5]));
    const QString programm = QCoreApplication::applicationFilePath();
    const int laeufe = bench::zahl("BENCH_LAEUFE", 3);
    std::printf("%d Datensätze mit je 2 Seiten zu %d KB durch die Erfassung, %d Läufe\n", kSaetze, kSeitenBytes / 1024,
                laeufe);
    bench::Vergleich v;
    Lauf acht;
    int fehler = 0;
    for (int i = 0; i < laeufe; ++i) {
        Lauf einer;
        if (i % 2 == 0) {
            einer = lauf(programm, 1, kSaetze, kSeitenBytes);
            acht = lauf(programm, 8, kSaetze, kSeitenBytes);
        } else {
            acht = lauf(programm, 8, kSaetze, kSeitenBytes);
            einer = lauf(programm, 1, kSaetze, kSeitenBytes);
        }
        v.lauf(acht.sekundenJeSatz, einer.sekundenJeSatz);
        fehler += einer.fehler + acht.fehler;
    }
    bench::kopf("8 ms/Satz", "1 ms/Satz");
    v.zeile("8 Schreiber gegen 1 (Boden)", 2.0);
    if (fehler > 0) std::printf("  (%d Speichervorgänge abgewiesen)\n", fehler);
    reihenfolgeZeigen(acht);
    ankunftUndBedienungZeigen(acht);

    constexpr int kGross = 8 * 1024 * 1024;
    std::printf("\nGroße Dokumente: 8 Schreiber mit je 2 Datensätzen zu 2 Seiten von %d MB\n", kGross / (1024 * 1024));
    const Lauf gross = lauf(programm, 8, 16, kGross);
    std::printf("8 Schreiber:          %8.2f ms je Datensatz, %d abgewiesen\n", gross.sekundenJeSatz * 1000,
                gross.fehler);
    reihenfolgeZeigen(gross);
    return 0;
}
