// Filing inbox documents: inbox containers of 5 pages of about 300 KB each
// are filed as records through the capture save (the file's origin taken
// with its SHA-256, the container read, one transaction over the archive
// database and DATEN.DAT with the origin row, the inbox file deleted) into an
// archive that already holds 50,000 records. Its floor: plain SQLCipher
// calls doing the same database work with the same key and page size on a
// connection opened before, the file hashed through OpenSSL and deleted.
// Program and floor run interleaved, 40 records a side in each of 5 runs
// (after one to warm up), both with the flushes the program makes; prints
// the time per record of each, the ratio of each run, their median and
// range (the save should stay within 1.5 times of the floor). Beside it,
// once: plain calls opening, keying and attaching per record (what every
// save paid before windows kept their connection) and plain file copies.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <openssl/evp.h>
#include <optional>
#include <random>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Vergleich.h"
#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "capture/Erfassung.h"
#include "core/Prozeduren.h"
#include "intake/Stapeldatei.h"
#include "platform/dao/Dao.h"

namespace dao = platform::dao;

namespace {

const QString kKey = QStringLiteral("Bench-Kennwort");
constexpr int kLaeufe = 6;  // the first warms up
constexpr int kJeLauf = 40;
constexpr int kDokumente = kLaeufe * kJeLauf;
constexpr int kSeiten = 5;
constexpr int kSeitenBytes = 300 * 1024;
constexpr int kVorhanden = 50000;

using Uhr = std::chrono::steady_clock;

double sekunden(Uhr::time_point t0) { return std::chrono::duration<double>(Uhr::now() - t0).count(); }

void archivBauen(const QString& ordner) {
    QDir().mkpath(ordner);
    {
        dao::Database db = dao::createDatabase(ordner + "/BENCH.mdb", kKey);
        dao::TableDef td = db.createTableDef("Archivdaten");
        auto feld = [&td](const QString& n, int t, long s = 0, bool leer = false, long attr = 0) {
            td.fields().append(archives::Feld_anlegen(td, n, t, s, leer, attr));
        };
        feld("Firma", dao::dbText, 50, true);
        feld("Belegdatum", dao::dbDate);
        feld("Betrag", dao::dbCurrency);
        feld("Notizen", dao::dbMemo, 0, true);
        feld("DocID", dao::dbLong, 0, false, dao::dbAutoIncrField);
        feld("Blattzahl", dao::dbInteger);
        feld("DocTyp", dao::dbText, 0, true);
        feld("Zeitstempel", dao::dbText, 20, true);
        feld("Benutzer", dao::dbText, 50, true);
        feld("Volltext", dao::dbMemo, 0, true);
        db.tableDefs().append(td);
        db.close();
    }
    dao::Database d = dao::createDatabase(ordner + "/DATEN.DAT", kKey);
    dao::TableDef td = d.createTableDef("Dokumente");
    td.fields().append(td.createField("SuchID", dao::dbLong));
    dao::Field b = td.createField("Bilder", dao::dbMemo);
    b.setAllowZeroLength(true);
    td.fields().append(b);
    d.tableDefs().append(td);
    d.close();
}

void pruefe(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Opened and keyed with the password, DATEN.DAT attached, as SQLCipher's
// own calls do it.
sqlite3* plainOeffnen(const QString& ordner) {
    sqlite3* db = nullptr;
    pruefe(sqlite3_open(QFile::encodeName(ordner + "/BENCH.mdb").constData(), &db), db);
    const QByteArray k = kKey.toUtf8();
    sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
    pruefe(sqlite3_exec(db, "PRAGMA cipher_page_size = 16384", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    pruefe(sqlite3_prepare_v2(db, "ATTACH ? AS daten KEY ?", -1, &st, nullptr), db);
    const QByteArray pfad = QFile::encodeName(ordner + "/DATEN.DAT");
    sqlite3_bind_text(st, 1, pfad.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, k.constData(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    pruefe(sqlite3_step(st), db);
    sqlite3_finalize(st);
    pruefe(sqlite3_exec(db, "PRAGMA daten.cipher_page_size = 16384", nullptr, nullptr, nullptr), db);
    return db;
}

// The same record and pages through SQLCipher's own calls.
struct Herkunft {
    QByteArray name;
    qint64 groesse = 0, geaendertMs = 0;
    QByteArray hash;
};

// The file's name, size, time and SHA-256 through OpenSSL, in one pass.
Herkunft plainHerkunft(const QString& datei) {
    Herkunft h;
    const QByteArray pfad = QFile::encodeName(datei);
    struct stat st {};
    if (::stat(pfad.constData(), &st) != 0) std::abort();
    h.name = QFileInfo(datei).fileName().toUtf8();
    h.groesse = st.st_size;
    h.geaendertMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    FILE* f = std::fopen(pfad.constData(), "rb");
    if (!f) std::abort();
    EVP_MD_CTX* sha = EVP_MD_CTX_new();
    EVP_DigestInit_ex(sha, EVP_sha256(), nullptr);
    std::vector<char> puffer(std::size_t(1) << 18);
    for (std::size_t n; (n = std::fread(puffer.data(), 1, puffer.size(), f)) > 0;)
        EVP_DigestUpdate(sha, puffer.data(), n);
    std::fclose(f);
    unsigned char wert[EVP_MAX_MD_SIZE];
    unsigned int laenge = 0;
    EVP_DigestFinal_ex(sha, wert, &laenge);
    EVP_MD_CTX_free(sha);
    h.hash = QByteArray(reinterpret_cast<const char*>(wert), int(laenge)).toHex();
    return h;
}

void plainSpeichern(sqlite3* db, const QList<QByteArray>& seiten, const Herkunft* herkunft = nullptr) {
    sqlite3_stmt* st = nullptr;
    pruefe(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    pruefe(sqlite3_prepare_v2(db,
                              "INSERT INTO Archivdaten (Firma, Belegdatum, Betrag, Notizen, Blattzahl, DocTyp, "
                              "Zeitstempel, Benutzer) VALUES (?, '2026-12-13', 1234560000, 'Notiz', ?, 'STP', "
                              "'13.12.2026 22:38:35', 'Bench')",
                              -1, &st, nullptr),
           db);
    sqlite3_bind_text(st, 1, "Bürobedarf Krämer", -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, static_cast<int>(seiten.size()));
    pruefe(sqlite3_step(st), db);
    sqlite3_finalize(st);
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    pruefe(sqlite3_prepare_v2(db, "INSERT INTO daten.Dokumente (SuchID, Bilder) VALUES (?, ?)", -1, &st, nullptr), db);
    for (const QByteArray& s : seiten) {
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_blob(st, 2, s.constData(), static_cast<int>(s.size()), SQLITE_STATIC);
        pruefe(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (herkunft) {
        pruefe(sqlite3_prepare_v2(db,
                                  "INSERT INTO Postkorbherkunft (DocID, Dateiname, Groesse, Geaendert, Hash) "
                                  "VALUES (?, ?, ?, ?, ?)",
                                  -1, &st, nullptr),
               db);
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_text(st, 2, herkunft->name.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, herkunft->groesse);
        sqlite3_bind_int64(st, 4, herkunft->geaendertMs);
        sqlite3_bind_text(st, 5, herkunft->hash.constData(), -1, SQLITE_STATIC);
        pruefe(sqlite3_step(st), db);
        sqlite3_finalize(st);
    }
    pruefe(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// Records without pages, as an archive in use holds them.
void vorfuellen(const QString& ordner) {
    dao::Database db = dao::openDatabase(ordner + "/BENCH.mdb", kKey);
    db.beginTrans();
    for (int i = 0; i < kVorhanden; ++i)
        db.execute(QStringLiteral("INSERT INTO Archivdaten (Firma, Belegdatum, Betrag, Notizen, Blattzahl, DocTyp, "
                                  "Zeitstempel, Benutzer) VALUES (?, #12-13-2025#, 0, '', 1, 'PDF', "
                                  "'13.12.2025 10:00:00', 'Bench')"),
                   {QStringLiteral("Vorhanden %1").arg(i)});
    db.commitTrans();
}

}  // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    // The same files for both sides (hard links: the same bytes in the same
    // cache), each side deleting its own link once filed.
    const QString quelle = dir.filePath("Quelle"), postkorb = dir.filePath("Postkorb"),
                  bodenkorb = dir.filePath("Bodenkorb");
    for (const QString& o : {quelle, postkorb, bodenkorb}) QDir().mkpath(o);

    // The inbox: random (incompressible) pages, as scanned pictures are.
    std::mt19937 rng(7);
    QStringList dateien, bodendateien, quellen;
    for (int i = 0; i < kDokumente; ++i) {
        QList<QByteArray> seiten;
        for (int s = 0; s < kSeiten; ++s) {
            QByteArray b(kSeitenBytes + static_cast<int>(rng() % 4096), '\0');
            for (char& c : b) c = static_cast<char>(rng());
            seiten.append(b);
        }
        QByteArray inhalt = QByteArray::number(kSeiten) + "\r\n";
        for (const QByteArray& s : seiten) inhalt += QByteArray::number(s.size()) + "\r\n" + s + "\r\n";
        const QString name = QStringLiteral("/@%1.STP").arg(10000000000000LL + i);
        QFile f(quelle + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size()) return 1;
        f.close();
        quellen.append(quelle + name);
        dateien.append(postkorb + name);
        bodendateien.append(bodenkorb + name);
        if (::link(QFile::encodeName(quelle + name).constData(), QFile::encodeName(dateien.last()).constData()) != 0 ||
            ::link(QFile::encodeName(quelle + name).constData(), QFile::encodeName(bodendateien.last()).constData()) !=
                0)
            return 1;
    }

    // Plain file copies of the same bytes.
    const QString kopien = dir.filePath("Kopien");
    QDir().mkpath(kopien);
    auto t0 = Uhr::now();
    for (int i = 0; i < kJeLauf; ++i) QFile::copy(quellen[i], kopien + "/" + QFileInfo(quellen[i]).fileName());
    const double kopie = sekunden(t0) / kJeLauf;
    QDir(kopien).removeRecursively();

    // The floor's archive, with the origin table the program makes on first use.
    const QString plain = dir.filePath("Plain");
    archivBauen(plain);
    vorfuellen(plain);
    sqlite3* offen = plainOeffnen(plain);
    pruefe(sqlite3_exec(offen,
                        "CREATE TABLE Postkorbherkunft (DocID INTEGER NOT NULL, Dateiname TEXT NOT NULL, "
                        "Groesse INTEGER NOT NULL, Geaendert INTEGER NOT NULL, Hash TEXT NOT NULL); "
                        "CREATE INDEX [Postkorbherkunft#Datei] ON Postkorbherkunft (Dateiname, Groesse)",
                        nullptr, nullptr, nullptr),
           offen);

    // Opening, keying and attaching per record (a few: the key derivation
    // dominates anyway), into a scratch copy of the floor's archive.
    const QString jeSatz = dir.filePath("JeSatz");
    archivBauen(jeSatz);
    t0 = Uhr::now();
    for (int i = 0; i < kJeLauf / 4; ++i) {
        sqlite3* db = plainOeffnen(jeSatz);
        plainSpeichern(db, capture::Dokumentinhalt(quellen[i], true));
        sqlite3_close(db);
    }
    const double sqliteJeSatz = sekunden(t0) / (kJeLauf / 4);
    QDir(jeSatz).removeRecursively();

    // The capture save, on the connection the form keeps.
    const QString archiv = dir.filePath("BENCH");
    archivBauen(archiv);
    vorfuellen(archiv);
    archives::Archivort ort;
    ort.dbDatei = archiv + "/BENCH.mdb";
    ort.dbName = "BENCH";
    ort.datenbanktyp = "Normal";
    // Opened (and given its full-text index) when the form builds its boxes.
    archives::Archivverbindung verbindung;
    verbindung.datenbank(ort, kKey);

    const auto programm = [&](int von) {
        const auto t = Uhr::now();
        for (int i = von; i < von + kJeLauf; ++i) {
            const QString& d = dateien[i];
            archives::Datensatz satz;
            satz.werte = {QStringLiteral("Bürobedarf Krämer"), QDate(2026, 12, 13),
                          QVariant::fromValue(platform::text::Currency{1234560000})};
            satz.notizen = "Notiz";
            satz.docTyp = "STP";
            satz.zeitstempel = "13.12.2026 22:38:35";
            satz.benutzer = "Bench";
            satz.blattzahl = kSeiten;
            // As the form files: the file as it is read, its origin, its pages.
            const core::Dateikennung kennung = core::fDateikennung(d);
            std::optional<archives::Postkorbherkunft> herkunft = archives::Postkorbherkunft_von(d);
            if (herkunft->groesse < 0) std::abort();
            capture::Erfassung_speichern(verbindung, ort, kKey, satz, capture::Dokumentinhalt(d, true), std::nullopt,
                                         {}, herkunft);
            if (core::fDateiLoeschenWennGleich(d, kennung) != core::Loeschergebnis::Geloescht) std::abort();
        }
        return sekunden(t) / kJeLauf;
    };
    const auto boden = [&](int von) {
        const auto t = Uhr::now();
        for (int i = von; i < von + kJeLauf; ++i) {
            const QString& d = bodendateien[i];
            const Herkunft h = plainHerkunft(d);
            plainSpeichern(offen, capture::Dokumentinhalt(d, true), &h);
            if (::unlink(QFile::encodeName(d).constData()) != 0) std::abort();
        }
        return sekunden(t) / kJeLauf;
    };

    std::printf("%d records a side of %d pages of about %d KB, into archives of %d records\n", kJeLauf * (kLaeufe - 1),
                kSeiten, kSeitenBytes / 1024, kVorhanden);
    std::printf("%-6s %14s %14s %8s\n", "run", "save ms", "floor ms", "ratio");
    bench::Vergleich v;
    for (int lauf = 0; lauf < kLaeufe; ++lauf) {
        // Which side goes first alternates, so that neither always meets
        // the other's writes still on their way to the disk.
        double p = 0, b = 0;
        if (lauf % 2 == 0) {
            p = programm(lauf * kJeLauf);
            b = boden(lauf * kJeLauf);
        } else {
            b = boden(lauf * kJeLauf);
            p = programm(lauf * kJeLauf);
        }
        std::printf("%-6s %14.2f %14.2f %8.2f\n", lauf == 0 ? "warm" : QByteArray::number(lauf).constData(), p * 1000,
                    b * 1000, p / b);
        if (lauf > 0) v.lauf(p, b);
    }
    sqlite3_close(offen);

    std::printf("capture save                 %8.2f ms per record (median)\n", bench::median(v.programm) * 1000);
    std::printf("plain SQLite, open once      %8.2f ms per record (floor, median)\n", bench::median(v.boden) * 1000);
    std::printf("plain SQLite, open per save  %8.2f ms per record\n", sqliteJeSatz * 1000);
    std::printf("file copy                    %8.2f ms per record\n", kopie * 1000);
    std::printf("save / floor: median %.2f, range %.2f - %.2f (should stay within 1.5)\n", v.faktor(), v.kleinster(),
                v.groesster());
    return 0;
}
