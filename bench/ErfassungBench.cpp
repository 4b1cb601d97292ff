// Filing inbox documents: 200 inbox containers of 5 pages of about 300 KB
// each are filed as records through the capture save (container read, one
// transaction over the archive database and DATEN.DAT, inbox file deleted)
// into an archive that already holds 50,000 records. Beside it: plain file
// copies of the same containers, and plain SQLCipher calls doing the same
// database work with the same key and page size, once opening, keying and
// attaching per record (what every save paid before windows kept their
// connection) and once on a connection opened before (the floor). Prints the
// time per record of each and the ratio of the save to the floor; the save
// should stay within 2 times of it.
#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "capture/Erfassung.h"
#include "intake/Stapeldatei.h"
#include "platform/dao/Dao.h"

namespace dao = platform::dao;

namespace {

const QString kKey = QStringLiteral("Bench-Kennwort");
constexpr int kDokumente = 200;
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
void plainSpeichern(sqlite3* db, const QList<QByteArray>& seiten) {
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
    const QString postkorb = dir.filePath("Postkorb");
    QDir().mkpath(postkorb);

    // The inbox: random (incompressible) pages, as scanned pictures are.
    std::mt19937 rng(7);
    QStringList dateien;
    for (int i = 0; i < kDokumente; ++i) {
        QList<QByteArray> seiten;
        for (int s = 0; s < kSeiten; ++s) {
            QByteArray b(kSeitenBytes + static_cast<int>(rng() % 4096), '\0');
            for (char& c : b) c = static_cast<char>(rng());
            seiten.append(b);
        }
        QByteArray inhalt = QByteArray::number(kSeiten) + "\r\n";
        for (const QByteArray& s : seiten) inhalt += QByteArray::number(s.size()) + "\r\n" + s + "\r\n";
        const QString datei = postkorb + QStringLiteral("/@%1.STP").arg(10000000000000LL + i);
        QFile f(datei);
        if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size()) return 1;
        dateien.append(datei);
    }

    // Plain file copies of the same bytes.
    const QString kopien = dir.filePath("Kopien");
    QDir().mkpath(kopien);
    auto t0 = Uhr::now();
    for (const QString& d : dateien) QFile::copy(d, kopien + "/" + QFileInfo(d).fileName());
    const double kopie = sekunden(t0) / kDokumente;
    QDir(kopien).removeRecursively();

    // Plain SQLite: read the container, write record and pages; opening,
    // keying and attaching per record, then on one connection.
    const QString plain = dir.filePath("Plain");
    archivBauen(plain);
    vorfuellen(plain);
    // (A fifth of the documents: the key derivation dominates anyway.)
    t0 = Uhr::now();
    for (int i = 0; i < kDokumente / 5; ++i) {
        sqlite3* db = plainOeffnen(plain);
        plainSpeichern(db, capture::Dokumentinhalt(dateien[i], true));
        sqlite3_close(db);
    }
    const double sqliteJeSatz = sekunden(t0) / (kDokumente / 5);
    sqlite3* offen = plainOeffnen(plain);
    t0 = Uhr::now();
    for (const QString& d : dateien) plainSpeichern(offen, capture::Dokumentinhalt(d, true));
    const double boden = sekunden(t0) / kDokumente;
    sqlite3_close(offen);
    QDir(plain).removeRecursively();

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
    t0 = Uhr::now();
    for (const QString& d : dateien) {
        archives::Datensatz satz;
        satz.werte = {QStringLiteral("Bürobedarf Krämer"), QDate(2026, 12, 13),
                      QVariant::fromValue(platform::text::Currency{1234560000})};
        satz.notizen = "Notiz";
        satz.docTyp = "STP";
        satz.zeitstempel = "13.12.2026 22:38:35";
        satz.benutzer = "Bench";
        satz.blattzahl = kSeiten;
        capture::Erfassung_speichern(verbindung, ort, kKey, satz, capture::Dokumentinhalt(d, true));
        QFile::remove(d);
    }
    const double speichern = sekunden(t0) / kDokumente;

    std::printf("%d records of %d pages of about %d KB, into an archive of %d records\n", kDokumente, kSeiten,
                kSeitenBytes / 1024, kVorhanden);
    std::printf("capture save                 %8.2f ms per record\n", speichern * 1000);
    std::printf("plain SQLite, open per save  %8.2f ms per record\n", sqliteJeSatz * 1000);
    std::printf("plain SQLite, open once      %8.2f ms per record (floor)\n", boden * 1000);
    std::printf("file copy                    %8.2f ms per record\n", kopie * 1000);
    std::printf("save / floor: %.2f (should stay within 2)\n", speichern / boden);
    return 0;
}
