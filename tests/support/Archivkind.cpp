// A second program on an archive, for the tests of several programs at once:
// started by a test as a real child process, it files records through the
// capture save, keeps the archive open or a save half done, as the test
// tells it. Every line it prints is flushed at once:
//   "bereit"          it has the archive open (modes that wait)
//   "mitten"          a save stands between its record row and its commit
//   "ok <DocID>"      a save was committed
//   "fehler <n> <t>"  a save failed with engine number n
// The archive password comes in ARCHIVKIND_KENNWORT. ARCHIVKIND_UID and
// ARCHIVKIND_GID make it run as that user with that one group (a second
// desk's account; the test runs as root), ARCHIVKIND_UMASK (octal) sets its
// umask, ARCHIVKIND_SEITE the bytes of each page it saves, and
// ARCHIVKIND_DATEIGRENZE the largest file it may write (a full disk; the
// signal for it is ignored), ARCHIVKIND_WARTEN how long (ms) it waits for
// another program's work on the whole file before giving up,
// ARCHIVKIND_WARTESCHLANGE the bound (ms) of its wait in the writers' queue
// while the one served stands still, ARCHIVKIND_HOECHSTZEIT its longest wait,
// ARCHIVKIND_DROSSEL a pause (ms) before each write to a database file (a
// slow disk), ARCHIVKIND_WARTEN_SAGEN makes it say "wartet lesen" or "wartet
// speichern" when a read or save of it begins to wait for another desk,
// with ARCHIVKIND_DAUER set each save is followed by "dauer <ms>", the
// time it took, and ARCHIVKIND_ABLAGE (a folder) makes the archive one with
// an external store there: the pages are filed as files into it.
//
//   archivkind speichern DB ANZAHL [STARTDATEI]
//       ANZAHL saves on one kept connection (the capture form's way), once
//       STARTDATEI exists (it says "bereit" before it looks for it); exits 0
//       only when every save was committed.
//   archivkind einzeln DB ANZAHL [STARTDATEI]
//       ANZAHL saves, each on a connection of its own (Flinkor's way); a
//       failed one is reported and the next one tried.
//   archivkind offen DB
//       opens the archive, says "bereit", waits for a line on stdin, then
//       saves once.
//   archivkind mitten DB
//       begins a save, says "mitten" after the record row (with
//       ARCHIVKIND_SCHRITT=2 after its pages: the engine has written them
//       into the file and keeps readers off), waits for a line on stdin, then
//       commits.
//   archivkind ersetzen DB DOCID DATEI
//       stores DATEI as the file of the record's first page row, in one
//       write transaction (another program filing the record anew).
//   archivkind anlegen ORT NAME
//       makes the archive ORT/NAME (one text field Betreff), registered in a
//       Verwaltung.mdb of its own in $HOME.
//   archivkind komprimieren DB
//       compacts the archive: "ok 0" or "fehler ...".
//   archivkind zaehlen DB
//       "ok <DocID>" for every record that has both its pages.
//   archivkind angestellt DB
//       begins a save and says "angestellt" once it has its place in the
//       writers' queue, then saves.
//   archivkind lesen DB STOPDATEI [frisch]
//       a desk that may only read: reads the archive read-only, round after
//       round, on one kept connection (with "frisch" on a connection of its
//       own per round) until STOPDATEI exists, saying "runde <n> <ohne>"
//       whenever the number of records n or of records without both their
//       pages changed, "fehler ..." for a failed round; then "ende <n> <ohne>"
//       from one more round.
//   archivkind aufbau DB NAME
//       adds the text field NAME to the archive (a change of its structure):
//       "ok 0" or "fehler ...".
//   archivkind schreibschutz DB
//       "ja <Grund>" when this user cannot change the archive, else "nein".
//   archivkind sperrprobe DATEI
//       "gesperrt" or "frei": whether another program holds the engine's
//       write lock on DATEI (any database file), then a desk that may write
//       opens DATEI and reads its tables: "ok <n>" or "fehler ...".
//   archivkind sterben DB PUNKT
//       saves and dies (_exit 9) inside the commit: PUNKT "superjournal"
//       right after the super-journal is written, "journal" after the first
//       journal names it.
// The child's files are never flushed to the disk (see xSync).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <sqlcipher/sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "archives/Registrierung.h"
#include "archives/Struktur.h"
#include "archives/Wartung.h"
#include "capture/Erfassung.h"
#include "core/Installation.h"
#include "core/Verwaltung.h"
#include "platform/dao/Dao.h"
#include "platform/dao/Warteschlange.h"
#include "platform/text/Error.h"

namespace {

void sage(const QString& zeile) {
    std::fputs(zeile.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

archives::Datensatz satz(int i) {
    archives::Datensatz d;
    d.werte = {QStringLiteral("Kind %1 Satz %2").arg(::getpid()).arg(i)};
    d.notizen = QStringLiteral("Notiz %1").arg(i);
    d.volltext = QStringLiteral("Volltext des Kindes %1 Nummer %2").arg(::getpid()).arg(i);
    d.docTyp = QStringLiteral("STP");
    d.blattzahl = 2;
    d.zeitstempel = QStringLiteral("01.02.2026 10:00:00");
    return d;
}

QList<QByteArray> seiten(int i) {
    const int groesse = qEnvironmentVariableIntValue("ARCHIVKIND_SEITE");
    if (groesse > 0) return {QByteArray(groesse, char('a' + i % 26)), QByteArray(groesse, char('A' + i % 26))};
    return {QByteArray(3000, char('a' + i % 26)), QByteArray(5000, char('A' + i % 26))};
}

// One record as the capture form files it; into an external store the
// pages go as files.
long satzSpeichern(archives::Archivverbindung& v, const archives::Archivort& ort, const QString& kennwort, int i,
                   const std::function<void(int)>& pruefpunkt = {}) {
    if (ort.datenbanktyp != QLatin1String("Extern"))
        return capture::Erfassung_speichern(v, ort, kennwort, satz(i), seiten(i), std::nullopt, pruefpunkt);
    static QTemporaryDir ablage;
    QStringList dateien;
    const QList<QByteArray> s = seiten(i);
    for (int n = 0; n < s.size(); ++n) {
        QFile f(ablage.filePath(QStringLiteral("seite%1").arg(n)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(s[n]) != s[n].size())
            throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
        dateien << f.fileName();
    }
    return archives::Dateien_speichern(v, ort, kennwort, satz(i), dateien,
                                       capture::Speicherzusatz_fuer(std::nullopt, pruefpunkt, std::nullopt));
}

// Becomes the desk's own user before anything else runs.
void benutzerWechseln() {
    bool okU = false, okG = false, okM = false;
    const uint uid = qEnvironmentVariable("ARCHIVKIND_UID").toUInt(&okU);
    const uint gid = qEnvironmentVariable("ARCHIVKIND_GID").toUInt(&okG);
    const uint maske = qEnvironmentVariable("ARCHIVKIND_UMASK").toUInt(&okM, 8);
    if (okM) ::umask(static_cast<mode_t>(maske));
    if (okG) {
        const gid_t g = gid;
        if (::setgroups(1, &g) != 0 || ::setresgid(g, g, g) != 0) std::_Exit(7);
    }
    if (okU && ::setresuid(uid, uid, uid) != 0) std::_Exit(7);
    bool okF = false;
    const qlonglong grenze = qEnvironmentVariable("ARCHIVKIND_DATEIGRENZE").toLongLong(&okF);
    if (okF) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{static_cast<rlim_t>(grenze), static_cast<rlim_t>(grenze)};
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
}

// --- dying inside the commit ----------------------------------------------------
// A VFS over the default one that ends the process at a chosen step of a
// commit across several files.
sqlite3_vfs* unten = nullptr;
std::string punkt;
bool superjournalGeschrieben = false;

struct Datei {
    sqlite3_file basis;  // first: SQLite's view
    sqlite3_file* echt;
    bool superjournal;
    bool journal;
};
sqlite3_io_methods methoden{};

sqlite3_file* echt(sqlite3_file* f) { return reinterpret_cast<Datei*>(f)->echt; }

int xClose(sqlite3_file* f) {
    int rc = echt(f)->pMethods ? echt(f)->pMethods->xClose(echt(f)) : SQLITE_OK;
    sqlite3_free(echt(f));
    return rc;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return echt(f)->pMethods->xRead(echt(f), b, n, o); }
int drossel = 0;

int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    auto* d = reinterpret_cast<Datei*>(f);
    if (drossel > 0) QThread::msleep(static_cast<unsigned long>(drossel));
    const int rc = echt(f)->pMethods->xWrite(echt(f), b, n, o);
    // The journal's header gets the super-journal's name written at its end.
    if (d->journal && superjournalGeschrieben && punkt == "journal") _exit(9);
    return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) { return echt(f)->pMethods->xTruncate(echt(f), s); }
int xSync(sqlite3_file* f, int flags) {
    auto* d = reinterpret_cast<Datei*>(f);
    // Nothing here must outlive a power cut: the locking is what is tested,
    // and the disk's flushes would only make the tests slow.
    const int rc = SQLITE_OK;
    (void)flags;
    if (d->superjournal) {
        superjournalGeschrieben = true;
        if (punkt == "superjournal") _exit(9);
    }
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return echt(f)->pMethods->xFileSize(echt(f), s); }
int xLock(sqlite3_file* f, int l) { return echt(f)->pMethods->xLock(echt(f), l); }
int xUnlock(sqlite3_file* f, int l) { return echt(f)->pMethods->xUnlock(echt(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) { return echt(f)->pMethods->xCheckReservedLock(echt(f), r); }
int xFileControl(sqlite3_file* f, int op, void* a) { return echt(f)->pMethods->xFileControl(echt(f), op, a); }
int xSectorSize(sqlite3_file* f) { return echt(f)->pMethods->xSectorSize(echt(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return echt(f)->pMethods->xDeviceCharacteristics(echt(f)); }

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* d = reinterpret_cast<Datei*>(f);
    d->echt = static_cast<sqlite3_file*>(sqlite3_malloc(unten->szOsFile));
    std::memset(d->echt, 0, unten->szOsFile);
    d->superjournal = (flags & SQLITE_OPEN_SUPER_JOURNAL) != 0;
    d->journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    const int rc = unten->xOpen(unten, name, d->echt, flags, out);
    if (rc != SQLITE_OK) {
        sqlite3_free(d->echt);
        d->echt = nullptr;
        f->pMethods = nullptr;
        return rc;
    }
    if (methoden.iVersion == 0) {
        methoden = *d->echt->pMethods;
        methoden.iVersion = 1;  // no shared memory: rollback journals only
        methoden.xClose = xClose;
        methoden.xRead = xRead;
        methoden.xWrite = xWrite;
        methoden.xTruncate = xTruncate;
        methoden.xSync = xSync;
        methoden.xFileSize = xFileSize;
        methoden.xLock = xLock;
        methoden.xUnlock = xUnlock;
        methoden.xCheckReservedLock = xCheckReservedLock;
        methoden.xFileControl = xFileControl;
        methoden.xSectorSize = xSectorSize;
        methoden.xDeviceCharacteristics = xDeviceCharacteristics;
    }
    f->pMethods = &methoden;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int) { return unten->xDelete(unten, name, 0); }

sqlite3_vfs kindVfs{};

// Every file of the child goes through it; `p` names where it dies.
void vfsEinsetzen(const std::string& p) {
    punkt = p;
    unten = sqlite3_vfs_find(nullptr);
    kindVfs = *unten;
    kindVfs.zName = "archivkind";
    kindVfs.szOsFile = static_cast<int>(sizeof(Datei));
    kindVfs.xOpen = xOpen;
    kindVfs.xDelete = xDelete;
    sqlite3_vfs_register(&kindVfs, 1);
}

// ---------------------------------------------------------------------------------

int speichernSchleife(archives::Archivverbindung& v, const archives::Archivort& ort, const QString& kennwort,
                      int anzahl, bool jedesMalNeu) {
    int fehler = 0;
    const bool dauer = !qEnvironmentVariableIsEmpty("ARCHIVKIND_DAUER");
    for (int i = 0; i < anzahl; ++i) {
        QElapsedTimer uhr;
        uhr.start();
        try {
            if (jedesMalNeu) v.schliessen();
            const long id = satzSpeichern(v, ort, kennwort, i);
            sage(QStringLiteral("ok %1").arg(id));
        } catch (const platform::Error& e) {
            ++fehler;
            sage(QStringLiteral("fehler %1 %2").arg(e.number()).arg(e.description()));
        }
        if (dauer) sage(QStringLiteral("dauer %1").arg(uhr.elapsed()));
        if (jedesMalNeu) {
            v.schliessen();
            QThread::msleep(2);  // a user files the next one a moment later
        }
    }
    return fehler == 0 ? 0 : 1;
}

void zeileAbwarten() {
    std::string z;
    std::getline(std::cin, z);
}

}  // namespace

int main(int argc, char** argv) {
    benutzerWechseln();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const std::string modus = argv[1];
    archives::Archivort ort;
    ort.dbDatei = QString::fromLocal8Bit(argv[2]);
    ort.dbName = QFileInfo(ort.dbDatei).completeBaseName();
    ort.datenbanktyp = QStringLiteral("Normal");
    if (const QString ablage = qEnvironmentVariable("ARCHIVKIND_ABLAGE"); !ablage.isEmpty()) {
        ort.datenbanktyp = QStringLiteral("Extern");
        ort.ablageLaufwerk = ablage;
    }
    const QString kennwort = qEnvironmentVariable("ARCHIVKIND_KENNWORT");
    vfsEinsetzen(modus == "sterben" && argc > 3 ? argv[3] : "");
    if (const int warten = qEnvironmentVariableIntValue("ARCHIVKIND_WARTEN"); warten > 0)
        platform::dao::setBusyTimeout(warten);
    if (const int bis = qEnvironmentVariableIntValue("ARCHIVKIND_WARTESCHLANGE"); bis > 0)
        platform::dao::setWarteschlangenzeit(bis);
    if (const int bis = qEnvironmentVariableIntValue("ARCHIVKIND_HOECHSTZEIT"); bis > 0)
        platform::dao::setWartehoechstzeit(bis);
    drossel = qEnvironmentVariableIntValue("ARCHIVKIND_DROSSEL");
    if (!qEnvironmentVariableIsEmpty("ARCHIVKIND_WARTEN_SAGEN"))
        platform::dao::setWartebegleiter([](const platform::dao::Warten& w, platform::dao::Wartegrund g) {
            sage(g == platform::dao::Wartegrund::Lesen ? QStringLiteral("wartet lesen")
                                                       : QStringLiteral("wartet speichern"));
            w({});
        });
    archives::Archivverbindung v;
    try {
        if (modus == "speichern" || modus == "einzeln") {
            const int anzahl = argc > 3 ? std::atoi(argv[3]) : 1;
            if (argc > 4) {
                const QString start = QString::fromLocal8Bit(argv[4]);
                sage(QStringLiteral("bereit"));
                while (!QFileInfo::exists(start)) QThread::msleep(2);
            }
            return speichernSchleife(v, ort, kennwort, anzahl, modus == "einzeln");
        }
        if (modus == "offen") {
            v.mitDokumenten(ort, kennwort);
            sage(QStringLiteral("bereit"));
            zeileAbwarten();
            return speichernSchleife(v, ort, kennwort, 1, false);
        }
        if (modus == "mitten") {
            const int schritt = std::max(1, qEnvironmentVariableIntValue("ARCHIVKIND_SCHRITT"));
            const long id = satzSpeichern(v, ort, kennwort, 0, [schritt](int s) {
                if (s != schritt) return;
                sage(QStringLiteral("mitten"));
                zeileAbwarten();
            });
            sage(QStringLiteral("ok %1").arg(id));
            return 0;
        }
        if (modus == "ersetzen" && argc > 4) {
            QFile f(QString::fromLocal8Bit(argv[4]));
            if (!f.open(QIODevice::ReadOnly)) return 2;
            const long id = std::atol(argv[3]);
            platform::dao::Database db = platform::dao::openDatabase(archives::datenDatZu(ort.dbDatei), kennwort);
            db.beginTrans();
            db.execute(QStringLiteral("UPDATE Dokumente SET Bilder = ? WHERE SuchID = ?"),
                       {f.readAll(), static_cast<qlonglong>(id)});
            db.commitTrans();
            sage(QStringLiteral("ok %1").arg(id));
            return 0;
        }
        if (modus == "anlegen" && argc > 3) {
            core::Installation inst;
            inst.archivkennwort = kennwort;
            inst.standardbenutzer = QStringLiteral("ADMIN");
            inst.startkennwort = QStringLiteral("start");
            const QString verwaltung = qEnvironmentVariable("HOME") + QStringLiteral("/Verwaltung.mdb");
            if (!QFileInfo::exists(verwaltung)) core::Verwaltung_erstellen(verwaltung, inst);
            archives::Archivanlage a;
            a.ort = QString::fromLocal8Bit(argv[2]);
            a.name = QString::fromLocal8Bit(argv[3]);
            a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 60}};
            archives::Archiv_anlegen(a, kennwort, verwaltung);
            sage(QStringLiteral("ok 0"));
            return 0;
        }
        if (modus == "komprimieren") {
            archives::Archiv_komprimieren(ort.dbDatei, kennwort);
            sage(QStringLiteral("ok 0"));
            return 0;
        }
        if (modus == "zaehlen") {
            platform::dao::Database db = platform::dao::openDatabase(ort.dbDatei, kennwort);
            db.attach(archives::datenDatZu(ort.dbDatei), QStringLiteral("daten"));
            platform::dao::Recordset rs = db.openRecordset(
                QStringLiteral("SELECT DocID FROM Archivdaten AS a WHERE (SELECT Count(*) FROM daten.Dokumente AS d "
                               "WHERE d.SuchID = a.DocID AND length(d.Bilder) > 0) = 2 ORDER BY DocID"),
                platform::dao::dbOpenSnapshot);
            for (; !rs.eof(); rs.moveNext()) sage(QStringLiteral("ok %1").arg(rs.value(0).toLongLong()));
            return 0;
        }
        if (modus == "lesen" && argc > 3) {
            const QString stop = QString::fromLocal8Bit(argv[3]);
            const bool frisch = argc > 4 && std::string(argv[4]) == "frisch";
            platform::dao::OpenOptions o;
            o.readOnly = true;
            platform::dao::Database db;
            const auto runde = [&] {
                if (frisch || !db.isOpen()) {
                    db.close();
                    db = platform::dao::openDatabase(ort.dbDatei, kennwort, o);
                    db.attach(archives::datenDatZu(ort.dbDatei), QStringLiteral("daten"));
                }
                platform::dao::Recordset rs = db.openRecordset(
                    QStringLiteral(
                        "SELECT a.DocID, (SELECT Count(*) FROM daten.Dokumente AS d WHERE d.SuchID = a.DocID "
                        "AND length(d.Bilder) > 0) AS Seiten FROM Archivdaten AS a"),
                    platform::dao::dbOpenSnapshot);
                long n = 0, ohne = 0;
                for (; !rs.eof(); rs.moveNext(), ++n)
                    if (rs.value(1).toLongLong() != 2) ++ohne;
                return std::pair{n, ohne};
            };
            std::pair<long, long> zuletzt{-1, -1};
            while (!QFileInfo::exists(stop)) {
                try {
                    const auto r = runde();
                    if (r != zuletzt) sage(QStringLiteral("runde %1 %2").arg(r.first).arg(r.second));
                    zuletzt = r;
                } catch (const platform::Error& e) {
                    sage(QStringLiteral("fehler %1 %2").arg(e.number()).arg(e.description()));
                }
            }
            const auto r = runde();
            sage(QStringLiteral("ende %1 %2").arg(r.first).arg(r.second));
            return 0;
        }
        if (modus == "aufbau" && argc > 3) {
            const QString name = QString::fromLocal8Bit(argv[3]);
            archives::Struktur_aendern(ort.dbDatei, kennwort, nullptr, [&](platform::dao::Database& db) {
                archives::Feld_einfuegen(db, name, QStringLiteral("Text"), 20);
            });
            sage(QStringLiteral("ok 0"));
            return 0;
        }
        if (modus == "angestellt") {
            platform::dao::detail::setAnstellpruefpunkt([] { sage(QStringLiteral("angestellt")); });
            return speichernSchleife(v, ort, kennwort, 1, false);
        }
        if (modus == "schreibschutz") {
            sage(archives::fSchreibgeschuetzt(ort.dbDatei)
                     ? QStringLiteral("ja ") + archives::Schreibschutz_grund(ort.dbDatei)
                     : QStringLiteral("nein"));
            return 0;
        }
        if (modus == "sperrprobe") {
            const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = 0x40000001;  // the engine's reserved byte
            fl.l_len = 1;
            sage(fd >= 0 && ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK ? QStringLiteral("gesperrt")
                                                                                   : QStringLiteral("frei"));
            // The look above ends with the process: no handle of it is closed
            // beside the connection below.
            platform::dao::Database db = platform::dao::openDatabase(ort.dbDatei, kennwort);
            platform::dao::Recordset rs =
                db.openRecordset(QStringLiteral("SELECT Count(*) FROM sqlite_schema"), platform::dao::dbOpenSnapshot);
            sage(QStringLiteral("ok %1").arg(rs.value(0).toLongLong()));
            return 0;
        }
        if (modus == "sterben" && argc > 3) {
            capture::Erfassung_speichern(v, ort, kennwort, satz(0), seiten(0));
            return 3;  // it should not have got here
        }
    } catch (const platform::Error& e) {
        sage(QStringLiteral("fehler %1 %2").arg(e.number()).arg(e.description()));
        return 1;
    }
    return 2;
}
