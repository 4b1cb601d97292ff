// Searching an archive of 100,000 records (BENCH_SAETZE=1000000 for a
// million): a rare and a common word in the full text, field values and all
// records, timed from the start of the search to the first shown page of the
// floating hit list (its rows drawn; the list reads its other hits after
// that), beside the same condition on a connection opened
// before (SQLCipher's own calls, same key and page size, every column of
// every row read: for a full-text word the full-text index's condition, for
// a field its LIKE; the list should stay within 1.5 times of it for the rare
// word, within 2 for the others) and run by the sqlcipher shell (which pays
// opening and keying each time, all rows written to /dev/null). The three
// run by turns, run by run. Prints the medians, the median of the runs'
// ratios to the open connection and to the shell with their ranges, and the
// process's resident memory after each list: it must not grow with the
// number of hits. Then the follow-up list's "Alles anzeigen" over 100,000
// entries (BENCH_VORLAGEN) against its query on an open connection, and the
// full-text index against a scan.
//   taskset -c 2 ./bench/bench_suche      (BENCH_LAEUFE=9 for more runs,
//   BENCH_NUR=Zahnarzt for the parts whose names hold that text)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sqlcipher/sqlite3.h>

#include "Vergleich.h"
#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "archives/Volltextindex.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Verwaltung.h"
#include "core/Wiedervorlage.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "search/Suchabfrage.h"
#include "search/Trefferliste.h"
#include "search/frmWiedervorlage.h"

namespace dao = platform::dao;

namespace {

// Whether the rows of a list were drawn (its table's paint has begun; the
// processEvents that delivered it returns when it is done).
struct Gezeichnet : QObject {
    bool ja = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ja = true;
        return false;
    }
};

// BENCH_NUR=Zahnarzt runs only the parts whose names hold that text.
bool laufen(const char* was) {
    return !qEnvironmentVariableIsSet("BENCH_NUR") || QByteArray(was).contains(qgetenv("BENCH_NUR"));
}

double jetzt() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith("VmRSS:")) return z.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// About 150 characters; every 50th holds "Antwort".
QString volltext(int i) {
    static const char* woerter[] = {"Rechnung", "Lieferschein", "Müller",     "Straße", "Übersicht",
                                    "Angebot",  "Kunde",        "Bestellung", "Größe",  "Ärger"};
    std::mt19937 rng(static_cast<unsigned>(i));
    QStringList teile;
    while (teile.join(u' ').size() < 150) teile << QString::fromUtf8(woerter[rng() % 10]);
    if (i % 50 == 0) teile.insert(3, QStringLiteral("Antwort"));
    return teile.join(u' ');
}

double shell(const QString& datei, const QString& kennwort, const QString& sql) {
    QProcess p;
    const double t0 = jetzt();
    p.start(QStringLiteral("sqlcipher"), {datei});
    if (!p.waitForStarted()) return -1;
    QString k = kennwort;
    k.replace(QLatin1Char('\''), QStringLiteral("''"));
    p.write(QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 16384;\n.output /dev/null\n%2;\n.quit\n")
                .arg(k, sql)
                .toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return jetzt() - t0;
}

// A full-text word over an archive of 200,000 records (BENCH_SAETZE sets
// another number): the search as it runs, narrowed by the full-text index,
// against the same query as a LIKE scan over every record, by turns; both
// through the database layer, timed to all hits known and the first page
// read. The hits must be the same, in the same order; the index should take
// under a tenth of the scan's time.
void millionen(const QString& ordner, const QString& kennwort, int laeufe) {
    const int saetze =
        qEnvironmentVariableIsSet("BENCH_SAETZE") ? qEnvironmentVariableIntValue("BENCH_SAETZE") : 200000;
    archives::Archivanlage a;
    a.ort = ordner;
    a.name = QStringLiteral("Million");
    a.felder = {{QStringLiteral("Name"), QStringLiteral("Text"), 60}};
    archives::Archiv_anlegen(a, kennwort, core::verwaltungMdb());
    const QString datei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
    dao::Database db = dao::openDatabase(datei, kennwort);
    // Written as an archive from before the index, which then gets it as
    // on its first open.
    for (const char* t : {"TRIGGER Volltextindex_neu", "TRIGGER Volltextindex_weg", "TRIGGER Volltextindex_aenderung",
                          "TABLE Volltextindex", "TABLE Notizindex"})
        db.execute(QStringLiteral("DROP ") + QLatin1String(t));
    double t0 = jetzt();
    db.beginTrans();
    for (int i = 0; i < saetze; ++i) {
        QString text = volltext(i);
        // A rare word: a hundred records in a million.
        if (i % 10000 == 4711) text += QStringLiteral(" Zahnarztpraxis");
        db.execute(QStringLiteral("INSERT INTO Archivdaten (Name, Notizen, Blattzahl, DocTyp, Zeitstempel, "
                                  "Benutzer, Volltext) VALUES (?, '', 1, 'TXT', '01.01.2024 10:00:00', 'ADMIN', ?)"),
                   {QStringLiteral("Kunde %1").arg(i), text});
    }
    db.commitTrans();
    const double schreiben = jetzt() - t0;
    const qint64 ohne = QFileInfo(datei).size();
    t0 = jetzt();
    archives::Archiv_aktualisieren(db);
    if (!archives::Volltextindex_bereit(db)) {
        std::printf("no full-text index\n");
        std::exit(1);
    }
    std::printf("\n%d records written in %.1f s (%lld MB); the index made on first open in %.1f s (+%lld MB)\n", saetze,
                schreiben, ohne / 1000000, jetzt() - t0, (QFileInfo(datei).size() - ohne) / 1000000);
    bench::kopf("Index ms", "Scan ms");
    for (const char* wort : {"Zahnarztpraxis", "Antwort"}) {
        QList<qlonglong> treffer[2];
        bench::Vergleich v;
        const auto suche = [&](int art, bool merken) {
            search::Abfrage abfrage = search::Volltextabfrage(QString::fromUtf8(wort));
            if (art == 1) abfrage.eingrenzbar.clear();
            search::Suchauftrag_setzen(abfrage);
            const double t1 = jetzt();
            dao::Recordset rs = search::Suche_oeffnen(db, search::globSuchSQL, datei, kennwort);
            const long n = rs.recordCount();
            for (long z = 0; z < std::min(n, 40L); ++z) rs.valuesAt(z);
            const double t = jetzt() - t1;
            const int docId = rs.fields()[QStringLiteral("DocID")].ordinalPosition();
            if (merken)
                for (long z = 0; z < n; ++z) treffer[art] << rs.valuesAt(z).value(docId).toLongLong();
            return t;
        };
        for (int lauf = 0; lauf < laeufe; ++lauf) {
            double index = 0, scan = 0;
            if (lauf % 2 == 0) {
                index = suche(0, lauf == 0);
                scan = suche(1, lauf == 0);
            } else {
                scan = suche(1, false);
                index = suche(0, false);
            }
            v.lauf(index, scan);
        }
        if (treffer[0] != treffer[1]) {
            std::printf("'%s': the index gives other hits than the scan (%lld against %lld)\n", wort,
                        static_cast<long long>(treffer[0].size()), static_cast<long long>(treffer[1].size()));
            std::exit(1);
        }
        const QByteArray name = "'" + QByteArray(wort) + "', " + QByteArray::number(treffer[0].size()) + " Treffer";
        // The bound is for the rare word; a common one reads most pages either way.
        v.zeile(name.constData(), QByteArray(wort) == "Zahnarztpraxis" ? 0.1 : 1e9);
    }
    std::printf("(the index should take under a tenth of the scan for a rare word)\n");
}

// The query on a keyed connection opened before, every column of every row
// read; `wert` bound to its one parameter where it has one.
double offen(sqlite3* db, const QString& sql, const QByteArray& wert = {}) {
    const double t0 = jetzt();
    sqlite3_stmt* st = nullptr;
    const QByteArray q = sql.toUtf8();
    if (sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr) != SQLITE_OK) return -1;
    if (sqlite3_bind_parameter_count(st) > 0)
        sqlite3_bind_text(st, 1, wert.constData(), static_cast<int>(wert.size()), SQLITE_TRANSIENT);
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < n; ++i) sqlite3_column_text(st, i);
    sqlite3_finalize(st);
    return jetzt() - t0;
}

// The follow-up list over `eintraege` entries (due dates spread over forty
// years): "Alles anzeigen", timed to its first page drawn, against its query
// on a keyed connection opened before with every column of every row read,
// by turns.
void wiedervorlage(const QString& kennwort, int laeufe) {
    const int eintraege = bench::zahl("BENCH_VORLAGEN", 100000);
    core::Wiedervorlage_anlegen();
    {
        dao::Database db = core::Wiedervorlage_oeffnen();
        std::mt19937 rng(7);
        db.beginTrans();
        for (int i = 0; i < eintraege; ++i) {
            core::Wiedervorlageeintrag e;
            e.vorlagedatum = QDate(2000, 1, 1).addDays(static_cast<int>(rng() % 14600));
            e.stichwort = QStringLiteral("Rückfrage %1").arg(i);
            e.dbDatei = QStringLiteral("/srv/archive/GROSS/GROSS.mdb");
            e.dbName = QStringLiteral("GROSS");
            e.docID = i + 1;
            e.notizen = volltext(i);
            e.blattzahl = 1;
            e.erweiterung = QStringLiteral("TXT");
            e.datenbanktyp = QStringLiteral("Normal");
            e.ablagelaufwerk = QStringLiteral(" ");
            core::Wiedervorlage_anhaengen(db, e);
        }
        db.commitTrans();
    }
    if (!search::frmWiedervorlage_zeigen() || !search::frmWiedervorlage_offen()) {
        std::printf("no follow-up list\n");
        std::exit(1);
    }
    search::frmWiedervorlage* w = search::frmWiedervorlage_offen();
    QApplication::processEvents();
    sqlite3* plain = nullptr;
    sqlite3_open_v2(QFile::encodeName(core::wiedervorlageMdb()).constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray k = kennwort.toUtf8();
    sqlite3_key(plain, k.constData(), static_cast<int>(k.size()));
    sqlite3_exec(plain, "PRAGMA cipher_page_size = 16384", nullptr, nullptr, nullptr);
    sqlite3_exec(plain, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    const QString sql = QStringLiteral("SELECT * FROM Wiedervorlage ORDER BY Vorlagedatum");
    bench::Vergleich v;
    const auto alles = [&] {
        const double t0 = jetzt();
        w->xpButton4_Click();
        QApplication::processEvents();
        QApplication::processEvents();
        return jetzt() - t0;
    };
    for (int lauf = 0; lauf <= laeufe; ++lauf) {
        double liste = 0, o = 0;
        if (lauf % 2 == 0) {
            liste = alles();
            o = offen(plain, sql);
        } else {
            o = offen(plain, sql);
            liste = alles();
        }
        if (lauf > 0) v.lauf(liste, o);
    }
    sqlite3_close(plain);
    std::printf("\nWiedervorlage \"Alles anzeigen\", %d Einträge\n", eintraege);
    bench::kopf("Liste ms", "Boden ms");
    v.zeile("  gegen die offene Verbindung", 1.5);
    w->close();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir ordner;
    qputenv("BELEGARIUM_HOME", ordner.path().toUtf8());
    core::Installation inst;
    inst.archivkennwort = core::zufallsKennwort(16);
    inst.standardbenutzer = QStringLiteral("ADMIN");
    inst.startkennwort = QStringLiteral("start");
    core::schreibeInstallation(inst);
    core::Verwaltung_erstellen(core::verwaltungMdb(), inst);
    const QString kennwort = core::archivkennwort();

    const int saetze = bench::zahl("BENCH_SAETZE", 100000);
    archives::Archivanlage a;
    a.ort = ordner.path();
    a.name = QStringLiteral("Gross");
    a.felder = {{QStringLiteral("Name"), QStringLiteral("Text"), 60},
                {QStringLiteral("Ort"), QStringLiteral("Text"), 30},
                {QStringLiteral("Nummer"), QStringLiteral("Zahl"), 0}};
    archives::Archiv_anlegen(a, kennwort, core::verwaltungMdb());
    const QString datei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
    dao::Database db = dao::openDatabase(datei, kennwort);
    {
        // Written without the index's triggers, which the first open for
        // work then makes from the records (quicker than row by row).
        for (const char* t : {"TRIGGER Volltextindex_neu", "TRIGGER Volltextindex_weg",
                              "TRIGGER Volltextindex_aenderung", "TABLE Volltextindex", "TABLE Notizindex"})
            db.execute(QStringLiteral("DROP ") + QLatin1String(t));
        static const char* orte[] = {"Berlin", "Hamburg", "München", "Köln"};
        const double t0 = jetzt();
        db.beginTrans();
        for (int i = 0; i < saetze; ++i) {
            QString text = volltext(i);
            // A rare word: ten records in 100,000.
            if (i % 10000 == 4711) text += QStringLiteral(" Zahnarztpraxis");
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Name, Ort, Nummer, Notizen, Blattzahl, DocTyp, "
                                      "Zeitstempel, Benutzer, Volltext) VALUES (?, ?, ?, '', 1, 'TXT', "
                                      "'01.01.2024 10:00:00', 'ADMIN', ?)"),
                       {QStringLiteral("Kunde %1").arg(i), QString::fromUtf8(orte[i % 4]), i, text});
        }
        db.commitTrans();
        archives::Archiv_aktualisieren(db);
        std::printf("%d records with their full-text index written in %.1f s (%lld MB)\n", saetze, jetzt() - t0,
                    QFileInfo(datei).size() / 1000000);
    }
    core::globDBDatei = datei;
    core::globDBName = a.name;
    core::globTabelle = QStringLiteral("Archivdaten");
    core::globDatenbanktyp = QStringLiteral("Normal");
    core::globMaxTreffer = 0;
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->resize(1200, 900);
    mdi->show();
    QApplication::processEvents();

    struct Fall {
        const char* was;
        search::Abfrage abfrage;
        QString sql;      // the floor's condition, on the open connection and in the shell
        QByteArray wert;  // its parameter, where it has one
        double grenze;
    };
    // The full-text index's own condition for a word, as the list narrows by it.
    const auto index = [&](const char* wort) {
        const auto b = archives::Indexbedingung_fuer(db, QStringLiteral("Volltext"),
                                                     QStringLiteral("*%1*").arg(QString::fromUtf8(wort)));
        if (!b) {
            std::printf("no full-text index for '%s'\n", wort);
            std::exit(1);
        }
        return b->wert.toUtf8();
    };
    const QString indexSql = QStringLiteral(
        "SELECT * FROM Archivdaten WHERE rowid IN (SELECT rowid FROM Volltextindex WHERE Volltextindex MATCH ?)");
    search::Sucheingabe ort;
    ort.zeilen = {{"Name", "Text", {}}, {"Ort", "Text", "Berlin"}, {"Nummer", "Long", {}}};
    search::Sucheingabe kunde = ort;
    kunde.zeilen[1].text.clear();
    kunde.zeilen[0].text = QStringLiteral("Kunde 4711");
    const std::vector<Fall> faelle{
        {"Volltext 'Zahnarztpraxis' (selten)", search::Volltextabfrage(QStringLiteral("Zahnarztpraxis")), indexSql,
         index("Zahnarztpraxis"), 1.5},
        {"Volltext 'Antwort' (jeder 50.)", search::Volltextabfrage(QStringLiteral("Antwort")), indexSql,
         index("Antwort"), 2.0},
        {"Feld Name = 'Kunde 4711' (1 Treffer)",
         search::Feldabfrage(kunde),
         "SELECT * FROM Archivdaten WHERE Name LIKE 'Kunde 4711'",
         {},
         2.0},
        {"Feld Ort = 'Berlin' (jeder 4.)",
         search::Feldabfrage(ort),
         "SELECT * FROM Archivdaten WHERE Ort LIKE 'Berlin'",
         {},
         2.0},
        {"Volltext '' (alle)",
         search::Volltextabfrage(QString()),
         "SELECT * FROM Archivdaten WHERE Volltext LIKE '%'",
         {},
         2.0},
    };
    db.close();
    sqlite3* plain = nullptr;
    sqlite3_open_v2(QFile::encodeName(datei).constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray k = kennwort.toUtf8();
    sqlite3_key(plain, k.constData(), static_cast<int>(k.size()));
    sqlite3_exec(plain, "PRAGMA cipher_page_size = 16384", nullptr, nullptr, nullptr);
    sqlite3_exec(plain, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);

    const int laeufe = bench::zahl("BENCH_LAEUFE", 5);
    const long rss0 = rssKb();
    std::printf("%d Läufe, Liste, offene Verbindung und Shell abwechselnd\n", laeufe);
    bench::kopf("Liste ms", "Boden ms");
    for (const Fall& f : faelle) {
        if (!laufen(f.was)) continue;
        bench::Vergleich offenV, shellV;
        long treffer = 0, rss = 0;
        // One run of each warms up first.
        for (int lauf = 0; lauf <= laeufe; ++lauf) {
            const auto listeZeigen = [&] {
                const double t0 = jetzt();
                search::Suchauftrag_setzen(f.abfrage);
                search::Trefferliste* t = search::Trefferliste_laden();
                search::Trefferliste_zeigen(*t);
                // Shown, its columns fitted and its rows drawn.
                Gezeichnet gezeichnet;
                t->grid()->view()->viewport()->installEventFilter(&gezeichnet);
                for (int i = 0; i < 100 && !gezeichnet.ja; ++i) QApplication::processEvents();
                const double zeit = jetzt() - t0;
                if (!gezeichnet.ja) {
                    std::printf("the list's rows were not drawn\n");
                    std::exit(1);
                }
                // The hits all read, as the list reads them after its first page.
                QApplication::processEvents();
                treffer = t->grid()->Rows();
                rss = std::max(rss, rssKb() - rss0);
                search::Trefferliste_schliessen();
                QApplication::processEvents();
                return zeit;
            };
            // By turns, so that neither side always finds the other's pages cached.
            double liste = 0, o = 0;
            if (lauf % 2 == 0) {
                liste = listeZeigen();
                o = offen(plain, f.sql, f.wert);
            } else {
                o = offen(plain, f.sql, f.wert);
                liste = listeZeigen();
            }
            QString mitWert = f.sql;
            if (!f.wert.isEmpty())
                mitWert.replace(
                    QLatin1Char('?'),
                    QLatin1Char('\'') + QString::fromUtf8(f.wert).replace(QLatin1Char('\''), "''") + QLatin1Char('\''));
            const double sh = shell(datei, kennwort, mitWert);
            if (lauf == 0) continue;
            offenV.lauf(liste, o);
            shellV.lauf(liste, sh);
        }
        std::printf("%s (%ld Zeilen, RSS +%ld kB)\n", f.was, treffer, rss);
        offenV.zeile("  gegen die offene Verbindung", f.grenze);
        shellV.zeile("  gegen die sqlcipher-Shell (ohne Grenze)", 1e9);
    }
    sqlite3_close(plain);
    if (laufen("Wiedervorlage")) wiedervorlage(kennwort, laeufe);
    if (laufen("Index gegen Scan")) millionen(ordner.path(), kennwort, laeufe);
    core::globProgrammende.globUebergabeNr = 9;
    mainwindow::frmMDI_entladen();
    return 0;
}
