// The program's writers on tables that grow, each into a large table
// against the same writer into an empty one (a few hundred rows at most: the
// rows of the earlier runs): what one write costs must not grow with the
// rows already there. Program folders, archives and tables are made by the
// program's own routines, the large tables filled by direct inserts in one
// transaction. Rows, program (large) and floor (empty) interleaved run by
// run, each printing the time per write, the median ratio and its range
// (should stay within 1.5):
//   - a follow-up entry from the viewer or the mail viewer (the follow-up
//     file opened, one row appended, closed), into a follow-up table of N,
//   - the capture form's save with a follow-up entry and the inbox origin
//     (record, page, origin and follow-up rows in one transaction), into an
//     archive of N records, N pages, N origins and a follow-up table of N,
//   - Flinkor's save (a document filed whole, with its origin),
//   - filing into an external store (the file copied, the rows written),
//     into an external archive of N records and N page rows,
//   - an annotation added to a record, beside N annotations,
//   - an archive registered in the administration database, beside 10,000
//     registered archives (a desk registers a few dozen; 10,000 is far
//     more than any installation holds),
//   - a record deleted from the hit list (its pages, annotations, origin and
//     follow-up entries with it), from the archive and follow-up table of N,
//   - a record without pages deleted by the maintenance (its annotations,
//     origin and follow-up entries with it), likewise.
// The mail take-over's writers (the mail row and its attachment rows) are in
// bench_mailuebernahme.
//   ./bench/bench_schreiber    BENCH_ZEILEN=n for N (default 1,000,000;
//   about 2 GB in TMPDIR and some minutes to build), BENCH_LAEUFE=n runs
//   (default 5, one more warms up), BENCH_JE_LAUF=n writes a side and run
//   (default 40), BENCH_NUR=text for the rows whose name holds it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Vergleich.h"
#include "archives/Annotationen.h"
#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "archives/Registrierung.h"
#include "archives/Wartung.h"
#include "capture/Erfassung.h"
#include "capture/Externablage.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Verwaltung.h"
#include "core/Wiedervorlage.h"
#include "platform/dao/Dao.h"
#include "search/Trefferbefehle.h"

namespace dao = platform::dao;

namespace {

const QString kKey = QStringLiteral("Bench-Kennwort");
using Uhr = std::chrono::steady_clock;

double sekunden(Uhr::time_point t0) { return std::chrono::duration<double>(Uhr::now() - t0).count(); }

// One side: a program folder with its administration database, a normal
// and an external archive, and the follow-up file.
struct Seite {
    QString home;
    archives::Archivort normal, extern_;
    archives::Archivverbindung erfassung, flinkor, ablage;
    dao::Database treffer;  // the hit list's connection
    long loeschen = 0;      // the next record the hit list deletes
    long wartung = 0;       // the next record without pages the maintenance deletes

    void betreten() const { qputenv("BELEGARIUM_HOME", home.toUtf8()); }
};

archives::Archivort anlegen(const QString& home, const QString& name, bool extern_) {
    archives::Archivanlage a;
    a.ort = home;
    a.name = name;
    a.felder = {{QStringLiteral("Firma"), QStringLiteral("Text"), 50},
                {QStringLiteral("Belegdatum"), QStringLiteral("Datum"), 0},
                {QStringLiteral("Betrag"), QStringLiteral("Währung"), 0}};
    a.maximalSize = 0;
    a.externerSpeicher = extern_;
    if (extern_) {
        a.laufwerk = home + QStringLiteral("/Ablage/");
        QDir().mkpath(a.laufwerk);
    }
    archives::Archiv_anlegen(a, kKey, core::verwaltungMdb());
    archives::Archivort o;
    o.dbDatei = archives::archivDatei(archives::archivOrdner(home, name), name);
    o.dbName = name;
    o.datenbanktyp = extern_ ? QStringLiteral("Extern") : QStringLiteral("Normal");
    o.ablageLaufwerk = a.laufwerk;
    return o;
}

void seiteAnlegen(Seite& s, const QString& home) {
    s.home = home;
    QDir().mkpath(home);
    s.betreten();
    core::Installation inst;
    inst.archivkennwort = kKey;
    inst.standardbenutzer = QStringLiteral("ADMIN");
    inst.startkennwort = QStringLiteral("start");
    core::schreibeInstallation(inst);
    core::Verwaltung_erstellen(core::verwaltungMdb(), inst);
    s.normal = anlegen(home, QStringLiteral("BELEGE"), false);
    s.extern_ = anlegen(home, QStringLiteral("EXTERN"), true);
    core::Wiedervorlage_anlegen();
}

core::Wiedervorlageeintrag eintrag(const archives::Archivort& o, long docId) {
    core::Wiedervorlageeintrag e;
    e.vorlagedatum = QDate(2027, 3, 1);
    e.stichwort = QStringLiteral("Rückruf");
    e.dbDatei = o.dbDatei;
    e.dbName = o.dbName;
    e.docID = docId;
    e.notizen = QStringLiteral("Notiz zum Beleg");
    e.blattzahl = 1;
    e.erweiterung = QStringLiteral("PDF");
    e.datenbanktyp = o.datenbanktyp;
    e.ablagelaufwerk = core::ablagelaufwerkFuerEintrag(o.ablageLaufwerk);
    return e;
}

archives::Datensatz satz(int i) {
    archives::Datensatz d;
    d.werte = {QStringLiteral("Firma %1").arg(i), QDate(2026, 1 + i % 12, 1 + i % 28), 12.5 + i};
    d.notizen = QStringLiteral("Notiz %1").arg(i);
    d.docTyp = QStringLiteral("PDF");
    d.zeitstempel = QStringLiteral("16.12.2026 10:00:00");
    d.benutzer = QStringLiteral("ADMIN");
    return d;
}

// The large side's tables, `n` rows each, written directly in one
// transaction per file: record i has one page, one annotation, one origin
// and one follow-up entry.
void fuellen(Seite& s, int n, int registriert) {
    s.betreten();
    const QByteArray seite(256, 'x');
    for (const archives::Archivort* o : {&s.normal, &s.extern_}) {
        dao::Database db = dao::openDatabase(o->dbDatei, kKey);
        db.attach(archives::datenDatZu(o->dbDatei), QStringLiteral("daten"));
        db.beginTrans();
        for (int i = 1; i <= n; ++i) {
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Firma, Belegdatum, Betrag, Notizen, Blattzahl, DocTyp, "
                                      "Zeitstempel, Benutzer) VALUES (?, ?, ?, ?, 1, 'PDF', ?, 'ADMIN')"),
                       {QStringLiteral("Firma %1").arg(i), QDate(2020, 1 + i % 12, 1 + i % 28), 10.0 + i,
                        QStringLiteral("Notiz %1").arg(i), QStringLiteral("01.01.2020 10:00:00")});
            if (o == &s.normal)
                db.execute(QStringLiteral("INSERT INTO daten.Dokumente (SuchID, Bilder) VALUES (?, ?)"),
                           {static_cast<qlonglong>(i), seite});
            else
                db.execute(QStringLiteral("INSERT INTO daten.Dokumente (SuchID, Dateiname) VALUES (?, ?)"),
                           {static_cast<qlonglong>(i), QStringLiteral("%1.PDF").arg(i)});
            if (o != &s.normal) continue;
            db.execute(QStringLiteral("INSERT INTO Annotationen (NoteID, NoteTxT) VALUES (?, ?)"),
                       {static_cast<qlonglong>(i), QStringLiteral("Anmerkung %1").arg(i)});
        }
        db.commitTrans();
        db.close();
    }
    // The origin table is made by the first save that records one.
    {
        QFile f(s.home + QStringLiteral("/erste.pdf"));
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4 erste");
        f.close();
        archives::Speicherzusatz z;
        z.herkunft = archives::Postkorbherkunft_von(f.fileName());
        archives::Archivverbindung v;
        archives::Datensatz_speichern(v, s.normal, kKey, satz(0), {QByteArray("%PDF")}, z);
        dao::Database db = dao::openDatabase(s.normal.dbDatei, kKey);
        db.beginTrans();
        for (int i = 1; i <= n; ++i)
            db.execute(
                QStringLiteral("INSERT INTO Postkorbherkunft (DocID, Dateiname, Groesse, Geaendert, Hash) VALUES "
                               "(?, ?, ?, ?, ?)"),
                {static_cast<qlonglong>(i), QStringLiteral("scan%1.pdf").arg(i), 20000 + i % 5000, 1700000000000LL + i,
                 QString(64, QLatin1Char('a'))});
        db.commitTrans();
        db.close();
    }
    {
        dao::Database db = core::Wiedervorlage_oeffnen();
        db.beginTrans();
        for (int i = 1; i <= n; ++i) {
            const core::Wiedervorlageeintrag e = eintrag(s.normal, i);
            db.execute(QStringLiteral("INSERT INTO Wiedervorlage (Vorlagedatum, Stichwort, DBDatei, DBName, DocID, "
                                      "Notizen, Blattzahl, Erweiterung, Datenbanktyp, Ablagelaufwerk) VALUES "
                                      "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {QDate(2020, 1 + i % 12, 1 + i % 28), e.stichwort, e.dbDatei, e.dbName, e.docID, e.notizen,
                        static_cast<qlonglong>(e.blattzahl), e.erweiterung, e.datenbanktyp, e.ablagelaufwerk});
        }
        db.commitTrans();
        db.close();
    }
    {
        dao::Database db = dao::openDatabase(core::verwaltungMdb(), kKey);
        db.beginTrans();
        for (int i = 1; i <= registriert; ++i)
            db.execute(QStringLiteral("INSERT INTO Datenbanken (Suchpfad, Datenbankname, Datenbanktyp) VALUES (?, ?, "
                                      "'Normal')"),
                       {QStringLiteral("%1/Archiv%2").arg(s.home).arg(i), QStringLiteral("ARCHIV%1").arg(i)});
        db.commitTrans();
        db.close();
    }
    s.loeschen = 1;
    s.wartung = n / 2;
}

// Takes the pages of `anzahl` records from `erste` on (outside the clock):
// records the maintenance finds without pages.
void seitenWeg(const Seite& s, long erste, int anzahl) {
    dao::Database d = dao::openDatabase(archives::datenDatZu(s.normal.dbDatei), kKey);
    d.execute(QStringLiteral("DELETE FROM Dokumente WHERE SuchID >= ? AND SuchID < ?"),
              {static_cast<qlonglong>(erste), static_cast<qlonglong>(erste + anzahl)});
}

// A record with everything the hit list's delete removes with it, filed
// into the empty side before its run (outside the clock).
long mitZubehoer(Seite& s, int i) {
    archives::Speicherzusatz z;
    QFile f(s.home + QStringLiteral("/erste.pdf"));
    z.herkunft = archives::Postkorbherkunft_von(f.fileName());
    const long id = archives::Datensatz_speichern(s.erfassung, s.normal, kKey, satz(i), {QByteArray("%PDF")}, z);
    archives::Annotation_anfuegen(s.normal, kKey, id, QStringLiteral("Anmerkung"));
    dao::Database wv = core::Wiedervorlage_oeffnen();
    core::Wiedervorlage_anhaengen(wv, eintrag(s.normal, id));
    wv.close();
    return id;
}

struct Schreiber {
    const char* name;
    std::function<void(Seite&, int)> schreiben;  // the i-th write on a side
    std::function<void(Seite&, int)> vorher;     // before a run, outside the clock
};

}  // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int n = bench::zahl("BENCH_ZEILEN", 1000000);
    const int laeufe = bench::zahl("BENCH_LAEUFE", 5);
    const int jeLauf = bench::zahl("BENCH_JE_LAUF", 40);
    const int registriert = std::min(n, 10000);

    Seite gross, leer;
    seiteAnlegen(gross, dir.filePath("Gross"));
    seiteAnlegen(leer, dir.filePath("Leer"));
    auto t = Uhr::now();
    fuellen(gross, n, registriert);
    {
        // The empty side's origin table too, as after its first save.
        leer.betreten();
        QFile f(leer.home + QStringLiteral("/erste.pdf"));
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4 erste");
        f.close();
        archives::Speicherzusatz z;
        z.herkunft = archives::Postkorbherkunft_von(f.fileName());
        archives::Archivverbindung v;
        archives::Datensatz_speichern(v, leer.normal, kKey, satz(0), {QByteArray("%PDF")}, z);
    }
    std::printf("%d rows a table on the large side, %d registered archives (%.0f s to build); %d runs of %d writes\n",
                n, registriert, sekunden(t), laeufe, jeLauf);
    for (Seite* s : {&gross, &leer}) {
        s->betreten();
        QFile f(s->home + QStringLiteral("/dokument.pdf"));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(20 * 1024, 'd'));
        f.close();
        s->treffer = dao::openDatabase(s->normal.dbDatei, kKey);
    }
    const QByteArray seite(20 * 1024, 'p');

    const std::vector<Schreiber> schreiber = {
        {"Follow-up entry from a viewer",
         [](Seite& s, int i) {
             core::Wiedervorlage_anlegen();
             dao::Database db = core::Wiedervorlage_oeffnen();
             core::Wiedervorlage_anhaengen(db, eintrag(s.normal, i));
             db.close();
         },
         {}},
        {"Capture save with follow-up and origin",
         [&seite](Seite& s, int i) {
             const archives::Postkorbherkunft h = archives::Postkorbherkunft_von(s.home + "/dokument.pdf");
             capture::Erfassung_speichern(s.erfassung, s.normal, kKey, satz(i), {seite}, eintrag(s.normal, 0), {}, h);
         },
         {}},
        {"Flinkor's save",
         [](Seite& s, int i) {
             archives::Datensatz d = satz(i);
             d.docTyp = QStringLiteral("DOC");
             d.dateinameIntern = true;
             archives::Speicherzusatz z;
             z.herkunft = archives::Postkorbherkunft_von(s.home + "/dokument.pdf");
             archives::Dateien_speichern(s.flinkor, s.normal, kKey, d, {s.home + "/dokument.pdf"}, z);
         },
         {}},
        {"Filing into an external store",
         [](Seite& s, int i) {
             capture::Extern_speichern(s.ablage, s.extern_, kKey, satz(i), s.home + "/dokument.pdf", {}, {});
         },
         {}},
        {"Annotation added",
         [](Seite& s, int i) {
             archives::Annotation_anfuegen(s.normal, kKey, 1 + i % 1000, QStringLiteral("Anmerkung %1").arg(i));
         },
         {}},
        {"Archive registered",
         [](Seite& s, int i) {
             archives::Registrierung_anfuegen(core::verwaltungMdb(), kKey, s.home + QStringLiteral("/Neu%1").arg(i),
                                              QStringLiteral("NEU%1").arg(i), QStringLiteral("Normal"));
         },
         {}},
        {"Record deleted from the hit list",
         [](Seite& s, int) { search::Datensatz_loeschen(s.treffer, s.normal, s.loeschen++, core::wiedervorlageMdb()); },
         [&leer, jeLauf](Seite& s, int) {
             if (&s != &leer) return;
             // Records to delete, each with its page, annotation, origin and follow-up entry.
             long erste = 0;
             for (int k = 0; k < jeLauf; ++k) {
                 const long id = mitZubehoer(s, k);
                 if (k == 0) erste = id;
             }
             s.loeschen = erste;
         }},
        {"Record without pages deleted (maintenance)",
         [](Seite& s, int) {
             if (archives::Datensaetze_ohne_Dokument_loeschen(s.normal.dbDatei, kKey, {s.wartung++},
                                                              core::wiedervorlageMdb()) != 1)
                 std::abort();
         },
         [&leer, jeLauf](Seite& s, int) {
             if (&s == &leer) {
                 long erste = 0;
                 for (int k = 0; k < jeLauf; ++k) {
                     const long id = mitZubehoer(s, k);
                     if (k == 0) erste = id;
                 }
                 s.wartung = erste;
             }
             seitenWeg(s, s.wartung, jeLauf);
         }},
    };

    bench::kopf("large", "empty");
    int nr = 0;
    const QByteArray nur = qgetenv("BENCH_NUR");
    for (const Schreiber& w : schreiber) {
        if (!nur.isEmpty() && !QByteArray(w.name).contains(nur)) continue;
        bench::Vergleich v;
        for (int r = 0; r <= laeufe; ++r) {
            double zeit[2] = {0, 0};
            // Which side goes first alternates from run to run.
            for (int k = 0; k < 2; ++k) {
                const int welche = (r + k) % 2;
                Seite& s = welche == 0 ? gross : leer;
                s.betreten();
                if (w.vorher) w.vorher(s, r);
                const auto t0 = Uhr::now();
                for (int i = 0; i < jeLauf; ++i) w.schreiben(s, ++nr);
                zeit[welche] = sekunden(t0) / jeLauf;
            }
            if (r > 0) v.lauf(zeit[0], zeit[1]);  // the first warms up
        }
        v.zeile(w.name, 1.5);
    }
    return 0;
}
