// Taking mails over into a mail archive, against its floor: the same
// look-ups of the duplicate test and the same inserts (the mail row and its
// attachment row, one transaction per mail) through SQLCipher's own calls on
// a connection opened before, with the same key and page size and the
// archive's own indexes; the mails' values are read before, outside the
// floor's clock. The reading of the same mail files through the mail store
// (which the floor leaves out) is timed in each run too, and the program is
// also set against floor plus reading. Three rows, program and floor interleaved run by run:
//   - the first take-over of N mails into an empty archive, its cost per
//     mail printed per tenth of the run (as the archive fills up),
//   - a re-run over the same N mails, all of them found archived,
//   - N/10 new mails into the archive of N (and more each run).
// Each prints the time per mail of both sides, the ratio of each run, their
// median and range (should stay within 2). A last row: a table-type
// recordset opened, one row added through addNew/update and closed again
// (as the take-over writes each mail) on a table of 1,000,000 rows against
// an empty table (should stay within 1.5).
//   ./bench/bench_mailuebernahme        BENCH_MAILS=n for another N
//   (default 33000, a mail folder of real size: some minutes; the archives
//   go to TMPDIR, which on a slow disk makes both sides wait for its
//   flushes), BENCH_LAEUFE=n for the number of runs (default 3),
//   BENCH_ZEILEN=n for the large table (default 1000000).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlcipher/sqlite3.h>
#include <vector>

#include "Vergleich.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Verwaltung.h"
#include "mail/Mailarchiv.h"
#include "mail/Uebernahme.h"
#include "platform/dao/Dao.h"
#include "platform/dao/JetLike.h"
#include "platform/mailstore/MailStore.h"

namespace dao = platform::dao;
namespace ms = platform::mailstore;

namespace {

const QString kKey = QStringLiteral("Bench-Kennwort");
using Uhr = std::chrono::steady_clock;

double sekunden(Uhr::time_point t0) { return std::chrono::duration<double>(Uhr::now() - t0).count(); }

int zahl(const char* name, int vorgabe) {
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : vorgabe;
}

void pruefe(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A mail as a mail server leaves it: a text and an attachment of 2 KB.
QByteArray mailBytes(int i) {
    QByteArray anlage(2048, '\0');
    for (int k = 0; k < anlage.size(); ++k) anlage[k] = static_cast<char>((i * 31 + k * 7) & 0xFF);
    const QByteArray b64 = anlage.toBase64();
    QByteArray zeilen;
    for (qsizetype k = 0; k < b64.size(); k += 76) zeilen += b64.mid(k, 76) + "\r\n";
    const QByteArray n = QByteArray::number(i);
    const int minuten = i % 60, stunden = (i / 60) % 24, tag = 1 + (i / 1440) % 28, monat = 1 + (i / 40320) % 12;
    return "From: Absender " + n + " <absender" + n +
           "@example.org>\r\n"
           "To: Anna <anna@example.org>\r\n"
           "Date: " +
           QByteArray::number(tag) + " " + QByteArray("JanFebMarAprMayJunJulAugSepOctNovDec").mid((monat - 1) * 3, 3) +
           " 2024 " + QByteArray::number(stunden).rightJustified(2, '0') + ":" +
           QByteArray::number(minuten).rightJustified(2, '0') +
           ":00 +0000\r\n"
           "Subject: Rechnung " +
           n +
           "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
           "--b\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nSehr geehrte Damen und Herren,\r\nanbei die "
           "Rechnung " +
           n +
           ".\r\nMit freundlichen Grüßen\r\n--b\r\nContent-Type: application/pdf\r\n"
           "Content-Disposition: attachment; filename=\"Rechnung" +
           n + ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + zeilen + "--b--\r\n";
}

// A Maildir of the mails `von` to `bis` - 1.
QString maildir(const QString& wurzel, int von, int bis) {
    QDir().mkpath(wurzel + "/cur");
    QDir().mkpath(wurzel + "/new");
    for (int i = von; i < bis; ++i) {
        QFile f(wurzel + QStringLiteral("/cur/%1.M%2P1.bench:2,S").arg(1700000000 + i).arg(i));
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(mailBytes(i));
    }
    return wurzel;
}

// The values the take-over writes of each mail, read before the floor's clock.
struct Werte {
    QByteArray absender, adresse, an, anAdresse, gesendet, betreff, inhalt, uhrzeit, datum;
    QList<ms::Attachment> anlagen;
};

std::vector<Werte> werteLesen(const ms::MailFolder& ordner) {
    std::vector<Werte> w;
    for (qsizetype i = ordner.Count(); i >= 1; --i) {
        const ms::MailItem m = ordner.Item(i);
        const QString zeit = mail::datumZeittext(m.ReceivedTime);
        w.push_back({m.SenderName.toUtf8(), m.ReplyAddress.toUtf8(), m.To.toUtf8(), m.Recipients.value(0).toUtf8(),
                     mail::datumZeittext(m.SentOn).toUtf8(), m.Subject.toUtf8(),
                     (m.HTMLBody.isEmpty() ? m.Body : m.HTMLBody).toUtf8(), zeit.right(8).toUtf8(),
                     zeit.left(10).toUtf8(), m.Attachments});
    }
    return w;
}

int jetVergleich(void*, int na, const void* a, int nb, const void* b) {
    return dao::jet::compareText(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

// The archive's files opened and keyed as SQLCipher's own calls do it, with
// the engine's text order the columns are declared with.
struct Boden {
    sqlite3* db = nullptr;
    sqlite3_stmt *suche = nullptr, *anlagen = nullptr, *mailzeile = nullptr, *anlagezeile = nullptr;

    explicit Boden(const QString& mdb) {
        pruefe(sqlite3_open(QFile::encodeName(mdb).constData(), &db), db);
        const QByteArray k = kKey.toUtf8();
        sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
        pruefe(sqlite3_exec(db, "PRAGMA cipher_page_size = 16384", nullptr, nullptr, nullptr), db);
        pruefe(sqlite3_create_collation(db, "JETNOCASE", SQLITE_UTF8, nullptr, jetVergleich), db);
        sqlite3_stmt* st = nullptr;
        pruefe(sqlite3_prepare_v2(db, "ATTACH ? AS anhang KEY ?", -1, &st, nullptr), db);
        const QByteArray pfad = QFile::encodeName(mail::anhangdatei(mdb));
        sqlite3_bind_text(st, 1, pfad.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, k.constData(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
        pruefe(sqlite3_step(st), db);
        sqlite3_finalize(st);
        pruefe(sqlite3_exec(db, "PRAGMA anhang.cipher_page_size = 16384", nullptr, nullptr, nullptr), db);
        pruefe(sqlite3_prepare_v2(db,
                                  "SELECT ID FROM Archivdaten WHERE Absender = ? AND Gesendet = ? AND Betreff = ? "
                                  "AND Anlagen = ? AND Mailinhalt = ?",
                                  -1, &suche, nullptr),
               db);
        pruefe(sqlite3_prepare_v2(db, "SELECT AInhalt FROM anhang.Anhang WHERE AID = ?", -1, &anlagen, nullptr), db);
        pruefe(sqlite3_prepare_v2(db,
                                  "INSERT INTO Archivdaten (Absender, AbsenderAdresse, \"Empfänger\", "
                                  "\"EmpfängerAdresse\", CC, Datum, Uhrzeit, Gesendet, Betreff, Mailinhalt, MailTyp, "
                                  "InOut, Anlagen) VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?, 'TEXT', 'In', ?)",
                                  -1, &mailzeile, nullptr),
               db);
        pruefe(sqlite3_prepare_v2(db, "INSERT INTO anhang.Anhang (AID, AName, AInhalt) VALUES (?, ?, ?)", -1,
                                  &anlagezeile, nullptr),
               db);
    }
    ~Boden() {
        for (sqlite3_stmt* s : {suche, anlagen, mailzeile, anlagezeile}) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    static void text(sqlite3_stmt* st, int i, const QByteArray& t) {
        sqlite3_bind_text(st, i, t.constData(), static_cast<int>(t.size()), SQLITE_STATIC);
    }

    bool da(const Werte& w) {
        text(suche, 1, w.absender);
        text(suche, 2, w.gesendet);
        text(suche, 3, w.betreff);
        sqlite3_bind_int64(suche, 4, w.anlagen.size());
        text(suche, 5, w.inhalt);
        qint64 bytes = 0;
        for (const ms::Attachment& a : w.anlagen) bytes += a.Size();
        bool gefunden = false;
        while (!gefunden && sqlite3_step(suche) == SQLITE_ROW) {
            sqlite3_bind_int64(anlagen, 1, sqlite3_column_int64(suche, 0));
            qint64 n = 0;
            while (sqlite3_step(anlagen) == SQLITE_ROW) n += sqlite3_column_bytes(anlagen, 0);
            sqlite3_reset(anlagen);
            gefunden = n == bytes;
        }
        sqlite3_reset(suche);
        return gefunden;
    }

    void schreiben(const Werte& w) {
        pruefe(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        const QByteArray* werte[] = {&w.absender, &w.adresse,  &w.an,      &w.anAdresse, &w.datum,
                                     &w.uhrzeit,  &w.gesendet, &w.betreff, &w.inhalt};
        for (int i = 0; i < 9; ++i) text(mailzeile, i + 1, *werte[i]);
        sqlite3_bind_int64(mailzeile, 10, w.anlagen.size());
        pruefe(sqlite3_step(mailzeile), db);
        sqlite3_reset(mailzeile);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (qsizetype k = w.anlagen.size() - 1; k >= 0; --k) {
            const QByteArray name = w.anlagen[k].FileName.toUtf8();
            sqlite3_bind_int64(anlagezeile, 1, id);
            text(anlagezeile, 2, name);
            sqlite3_bind_blob(anlagezeile, 3, w.anlagen[k].Inhalt.constData(),
                              static_cast<int>(w.anlagen[k].Inhalt.size()), SQLITE_STATIC);
            pruefe(sqlite3_step(anlagezeile), db);
            sqlite3_reset(anlagezeile);
        }
        pruefe(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
};

mail::Uebernahmeziel archiv(const QString& ort, const QString& name) {
    mail::Mailanlage a;
    a.ort = ort;
    a.name = name;
    a.maximalSize = 0;
    mail::Mailarchiv_anlegen(a, kKey, core::verwaltungMdb());
    return {mail::maildatenbank(ort, name), name.toUpper(), QStringLiteral("Mail"), QString()};
}

// `mitLesen`: the same runs against floor plus reading (empty: none).
void zeile(const char* was, const bench::Vergleich& v, double grenze, const bench::Vergleich* mitLesen = nullptr,
           const char* je = "mail") {
    std::printf("%s\n  %-6s %14s %14s %8s", was, "run", "program ms", "floor ms", "ratio");
    if (mitLesen) std::printf(" %14s %8s", "+reading ms", "ratio");
    std::printf("\n");
    const std::vector<double> f = v.faktoren();
    for (size_t i = 0; i < f.size(); ++i) {
        std::printf("  %-6zu %14.3f %14.3f %8.2f", i + 1, v.programm[i] * 1000, v.boden[i] * 1000, f[i]);
        if (mitLesen) std::printf(" %14.3f %8.2f", mitLesen->boden[i] * 1000, mitLesen->faktoren()[i]);
        std::printf("\n");
    }
    std::printf(
        "  per %s: program %.3f ms, floor %.3f ms (medians); ratio median %.2f, range %.2f - %.2f "
        "(should stay within %.1f)\n",
        je, bench::median(v.programm) * 1000, bench::median(v.boden) * 1000, v.faktor(), v.kleinster(), v.groesster(),
        grenze);
    if (mitLesen)
        std::printf("  against floor plus reading the mails: ratio median %.2f, range %.2f - %.2f\n",
                    mitLesen->faktor(), mitLesen->kleinster(), mitLesen->groesster());
}

// The cost per mail by tenth of a run of `n` mails: `weiter` after each.
struct Zehntel {
    int n;
    std::vector<double> werte;
    int k = 0;
    Uhr::time_point t = Uhr::now();
    explicit Zehntel(int mails) : n(std::max(1, mails / 10)) {}
    void weiter() {
        if (++k % n == 0) {
            werte.push_back(sekunden(t) / n);
            t = Uhr::now();
        }
    }
};

void zehntelDrucken(const char* was, const Zehntel& programm, const Zehntel& boden) {
    std::printf("  per mail by tenth of the last run (%s):\n", was);
    for (size_t i = 0; i < programm.werte.size() && i < boden.werte.size(); ++i)
        std::printf("    %8zu  program %8.3f ms   floor %8.3f ms\n", i * static_cast<size_t>(programm.n),
                    programm.werte[i] * 1000, boden.werte[i] * 1000);
}

// Reading every mail of the folder through the store: the time per mail.
double lesen(const ms::MailFolder& ordner) {
    const auto t = Uhr::now();
    for (qsizetype i = ordner.Count(); i >= 1; --i)
        if (ordner.Item(i).Attachments.isEmpty()) std::abort();
    return sekunden(t) / static_cast<double>(ordner.Count());
}

// Open, addNew, update, close, `anzahl` times: the time per row.
double zeilenAnfuegen(dao::Database& db, const QString& tabelle, int anzahl) {
    const auto t = Uhr::now();
    db.beginTrans();
    for (int i = 0; i < anzahl; ++i) {
        dao::Recordset rs = db.openRecordset(tabelle, dao::dbOpenTable);
        rs.addNew();
        rs.setValue(QStringLiteral("Name"), QStringLiteral("Neu %1").arg(i));
        rs.update();
        rs.setBookmark(rs.lastModified());
        if (rs.value(QStringLiteral("ID")).toLongLong() <= 0) std::abort();
        rs.close();
    }
    db.commitTrans();
    return sekunden(t) / anzahl;
}

}  // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows as they are done
    const int n = zahl("BENCH_MAILS", 33000);
    const int laeufe = zahl("BENCH_LAEUFE", 3);
    const int neuJeLauf = std::max(1, n / 10);
    qputenv("BELEGARIUM_HOME", dir.path().toUtf8());
    core::Installation inst;
    inst.archivkennwort = kKey;
    inst.standardbenutzer = QStringLiteral("ADMIN");
    inst.startkennwort = QStringLiteral("start");
    core::schreibeInstallation(inst);
    core::Verwaltung_erstellen(core::verwaltungMdb(), inst);

    const ms::MailStore alt(maildir(dir.filePath("Alt"), 0, n));
    const ms::MailFolder altOrdner = alt.GetDefaultFolder(ms::olFolderInbox);
    const std::vector<Werte> altWerte = werteLesen(altOrdner);
    std::vector<ms::MailFolder> neuOrdner;
    std::vector<std::vector<Werte>> neuWerte;
    for (int r = 0; r < laeufe; ++r) {
        const ms::MailStore s(
            maildir(dir.filePath(QStringLiteral("Neu%1").arg(r)), n + r * neuJeLauf, n + (r + 1) * neuJeLauf));
        neuOrdner.push_back(s.GetDefaultFolder(ms::olFolderInbox));
        neuWerte.push_back(werteLesen(neuOrdner.back()));
    }
    mail::Uebernahmeauftrag auftrag;
    auftrag.tempOrdner = dir.filePath("Temp");
    std::printf("%d mails of about %lld bytes, each with an attachment of 2 KB; %d runs\n", n,
                static_cast<long long>(mailBytes(n / 2).size()), laeufe);

    // The first take-over, into a new empty archive each run.
    bench::Vergleich erst, erstMitLesen;
    mail::Uebernahmeziel ziel;
    QString bodenMdb;
    Zehntel zehntelProgramm(n), zehntelBoden(n);
    for (int r = 0; r < laeufe; ++r) {
        ziel = archiv(dir.path(), QStringLiteral("Post%1").arg(r));
        const mail::Uebernahmeziel bz = archiv(dir.path(), QStringLiteral("Boden%1").arg(r));
        bodenMdb = bz.dbDatei;
        zehntelProgramm = Zehntel(n);
        mail::Uebernahmeschritte schritte;
        schritte.nachMail = [&] { zehntelProgramm.weiter(); };
        auto t = Uhr::now();
        const mail::Uebernahmeergebnis e = mail::Mails_uebernehmen(altOrdner, ziel, auftrag, kKey, schritte);
        const double p = sekunden(t) / n;
        if (e.archiviert != n) std::abort();
        Boden b(bodenMdb);
        t = Uhr::now();
        zehntelBoden = Zehntel(n);
        for (int i = 0; i < n; ++i) {
            if (!b.da(altWerte[static_cast<size_t>(i)])) b.schreiben(altWerte[static_cast<size_t>(i)]);
            zehntelBoden.weiter();
        }
        const double bo = sekunden(t) / n;
        erst.lauf(p, bo);
        erstMitLesen.lauf(p, bo + lesen(altOrdner));
    }
    char titel[120];
    std::snprintf(titel, sizeof titel, "First take-over of %d mails into an empty archive", n);
    zeile(titel, erst, 2, &erstMitLesen);
    zehntelDrucken("archived before it", zehntelProgramm, zehntelBoden);

    // A re-run over the same mails: every one is found archived.
    bench::Vergleich wieder, wiederMitLesen;
    for (int r = 0; r < laeufe; ++r) {
        zehntelProgramm = Zehntel(n);
        mail::Uebernahmeschritte schritte;
        schritte.nachMail = [&] { zehntelProgramm.weiter(); };
        auto t = Uhr::now();
        const mail::Uebernahmeergebnis e = mail::Mails_uebernehmen(altOrdner, ziel, auftrag, kKey, schritte);
        const double p = sekunden(t) / n;
        if (e.archiviert != 0) std::abort();
        Boden b(bodenMdb);
        t = Uhr::now();
        zehntelBoden = Zehntel(n);
        for (int i = 0; i < n; ++i) {
            if (!b.da(altWerte[static_cast<size_t>(i)])) std::abort();
            zehntelBoden.weiter();
        }
        const double bo = sekunden(t) / n;
        wieder.lauf(p, bo);
        wiederMitLesen.lauf(p, bo + lesen(altOrdner));
    }
    std::snprintf(titel, sizeof titel, "Re-run over the %d mails already archived", n);
    zeile(titel, wieder, 2, &wiederMitLesen);
    zehntelDrucken("mails looked up before it", zehntelProgramm, zehntelBoden);

    // New mails into the archive that holds them.
    bench::Vergleich neu, neuMitLesen;
    for (int r = 0; r < laeufe; ++r) {
        auto t = Uhr::now();
        const mail::Uebernahmeergebnis e =
            mail::Mails_uebernehmen(neuOrdner[static_cast<size_t>(r)], ziel, auftrag, kKey);
        const double p = sekunden(t) / neuJeLauf;
        if (e.archiviert != neuJeLauf) std::abort();
        Boden b(bodenMdb);
        t = Uhr::now();
        for (const Werte& w : neuWerte[static_cast<size_t>(r)])
            if (!b.da(w)) b.schreiben(w);
        const double bo = sekunden(t) / neuJeLauf;
        neu.lauf(p, bo);
        neuMitLesen.lauf(p, bo + lesen(neuOrdner[static_cast<size_t>(r)]));
    }
    std::snprintf(titel, sizeof titel, "%d new mails a run into the archive of %d", neuJeLauf, n);
    zeile(titel, neu, 2, &neuMitLesen);

    // addNew on a table-type recordset: a large table against an empty one.
    const int zeilen = zahl("BENCH_ZEILEN", 1000000);
    dao::Database db = dao::createDatabase(dir.filePath("Zeilen.mdb"), kKey);
    for (const char* t : {"Gross", "Leer"}) {
        dao::TableDef td = db.createTableDef(QString::fromLatin1(t));
        dao::Field id = td.createField(QStringLiteral("ID"), dao::dbLong);
        id.setAttributes(dao::dbAutoIncrField);
        td.fields().append(id);
        td.fields().append(td.createField(QStringLiteral("Name"), dao::dbText, 50));
        db.tableDefs().append(td);
    }
    db.beginTrans();
    for (int i = 0; i < zeilen; ++i)
        db.execute(QStringLiteral("INSERT INTO Gross (Name) VALUES (?)"), {QStringLiteral("Zeile %1").arg(i)});
    db.commitTrans();
    bench::Vergleich anfuegen;
    for (int r = 0; r < laeufe + 1; ++r) {
        const double gross = zeilenAnfuegen(db, QStringLiteral("Gross"), 200);
        // The empty table grows by the rows of each run: emptied again.
        db.execute(QStringLiteral("DELETE FROM Leer"));
        const double leer = zeilenAnfuegen(db, QStringLiteral("Leer"), 200);
        if (r > 0) anfuegen.lauf(gross, leer);  // the first warms up
    }
    std::snprintf(titel, sizeof titel,
                  "addNew/update on a table-type recordset: %d rows (program) against empty (floor)", zeilen);
    zeile(titel, anfuegen, 1.5, nullptr, "row");
    return 0;
}
