// Several programs filing into one archive at once, each a real process with
// its own kept connection, as several desks on a shared archive folder do.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

#include "Erfassungsumgebung.h"
#include "archives/Archivverbindung.h"
#include "archives/Volltextindex.h"
#include "support/Archivkind.h"

namespace {

namespace dao = platform::dao;
using erfassungstest::kKennwort;

class ErfassungMehrplatz : public ::testing::Test {
protected:
    void SetUp() override {
        ordner_ = inst_.pfad() + "/MEHRPLATZ";
        erfassungstest::archivBauen(ordner_, "MEHRPLATZ", {{"Firma", dao::dbText, 60}}, 0);
        datei_ = ordner_ + "/MEHRPLATZ.mdb";
    }

    testarchiv::Installation inst_;
    QString ordner_, datei_;
};

// Every save waits for the one before it instead of failing: all records are
// there with both pages, the files and the full-text index are whole.
TEST_F(ErfassungMehrplatz, AchtProzesseSpeichernGleichzeitigUndKeinSpeichernScheitert) {
    constexpr int kProzesse = 8, kSaetze = 100;
    const QString start = inst_.pfad() + "/los";
    std::vector<std::unique_ptr<testhilfe::Archivkind>> kinder;
    for (int i = 0; i < kProzesse; ++i)
        kinder.push_back(std::make_unique<testhilfe::Archivkind>(
            QStringList{"speichern", datei_, QString::number(kSaetze), start}, kKennwort));
    testhilfe::schreibe(start, "los");

    QSet<long> ids;
    for (auto& k : kinder) {
        EXPECT_EQ(k->ende(120000), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
        for (long id : k->ids()) ids.insert(id);
    }
    EXPECT_EQ(ids.size(), kProzesse * kSaetze);

    dao::Database db = dao::openDatabase(datei_, kKennwort);
    db.attach(ordner_ + "/DATEN.DAT", "daten");
    auto zahl = [&db](const QString& sql) {
        dao::Recordset rs = db.openRecordset(sql, dao::dbOpenSnapshot);
        return rs.eof() ? -1L : static_cast<long>(rs.value(0).toLongLong());
    };
    EXPECT_EQ(zahl("SELECT Count(*) FROM Archivdaten"), kProzesse * kSaetze);
    EXPECT_EQ(zahl("SELECT Count(*) FROM Archivdaten AS a WHERE "
                   "(SELECT Count(*) FROM daten.Dokumente AS d WHERE d.SuchID = a.DocID) = 2"),
              kProzesse * kSaetze);
    for (const QString& pragma :
         {QStringLiteral("PRAGMA main.integrity_check"), QStringLiteral("PRAGMA daten.integrity_check")}) {
        dao::Recordset rs = db.openRecordset(pragma, dao::dbOpenSnapshot);
        EXPECT_EQ(rs.value(0).toString(), "ok") << qPrintable(pragma);
    }
    for (const QString& t : {archives::kVolltextindex, archives::kNotizindex})
        EXPECT_NO_THROW(db.execute(QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(t)));
    const auto bedingung = archives::Indexbedingung_fuer(db, "Volltext", "*des Kindes*");
    ASSERT_TRUE(bedingung);
    dao::Recordset treffer = db.openRecordset("SELECT Count(*) FROM Archivdaten WHERE " + bedingung->sql,
                                              dao::dbOpenSnapshot, {bedingung->wert});
    EXPECT_EQ(treffer.value(0).toLongLong(), kProzesse * kSaetze);
}

// Large documents from several desks at once (two pages of 8 MB each): a
// save waits in the queue as long as the others are saving, so each one goes
// through in turn instead of being refused after the busy timeout.
TEST_F(ErfassungMehrplatz, AchtProzesseMitGrossenSeitenKommenAlleDran) {
    constexpr int kProzesse = 8, kSaetze = 2, kSeite = 8 * 1024 * 1024;
    const QString start = inst_.pfad() + "/los";
    std::vector<std::unique_ptr<testhilfe::Archivkind>> kinder;
    for (int i = 0; i < kProzesse; ++i)
        kinder.push_back(std::make_unique<testhilfe::Archivkind>(
            QStringList{"speichern", datei_, QString::number(kSaetze), start}, kKennwort,
            QStringList{QStringLiteral("ARCHIVKIND_SEITE=%1").arg(kSeite)}));
    testhilfe::schreibe(start, "los");
    QSet<long> ids;
    for (auto& k : kinder) {
        EXPECT_EQ(k->ende(300000), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
        for (long id : k->ids()) ids.insert(id);
    }
    EXPECT_EQ(ids.size(), kProzesse * kSaetze);
    dao::Database db = dao::openDatabase(datei_, kKennwort);
    db.attach(ordner_ + "/DATEN.DAT", "daten");
    dao::Recordset rs =
        db.openRecordset(QStringLiteral("SELECT Count(*) FROM daten.Dokumente WHERE length(Bilder) = %1").arg(kSeite),
                         dao::dbOpenSnapshot);
    EXPECT_EQ(rs.value(0).toLongLong(), 2 * kProzesse * kSaetze);
}

// The side files lose their contents again and again while eight desks
// file (truncated to nothing, as a clean-up by hand or a full disk leaves
// them): no save is refused, and none waits out the queue's bound.
TEST_F(ErfassungMehrplatz, GeleerteSperrdateienHaltenNiemandenAuf) {
    constexpr int kProzesse = 8, kSaetze = 60, kGrenzeMs = 30000;
    const QString start = inst_.pfad() + "/los";
    std::vector<std::unique_ptr<testhilfe::Archivkind>> kinder;
    for (int i = 0; i < kProzesse; ++i)
        kinder.push_back(std::make_unique<testhilfe::Archivkind>(
            QStringList{"speichern", datei_, QString::number(kSaetze), start}, kKennwort,
            QStringList{QStringLiteral("ARCHIVKIND_DAUER=1"),
                        QStringLiteral("ARCHIVKIND_WARTESCHLANGE=%1").arg(kGrenzeMs)}));
    testhilfe::schreibe(start, "los");
    const QStringList sperrdateien{ordner_ + "/.MEHRPLATZ.mdb-sperre", ordner_ + "/.DATEN.DAT-sperre"};
    for (int runde = 0; runde < 3 * kProzesse; ++runde) {
        // After a save of one desk after the other.
        ASSERT_FALSE(kinder[size_t(runde % kProzesse)]->warteAuf("ok ", 120000).isEmpty()) << runde;
        for (const QString& d : sperrdateien)
            ASSERT_EQ(::truncate(QFile::encodeName(d).constData(), 0), 0) << qPrintable(d);
    }
    QSet<long> ids;
    for (auto& k : kinder) {
        EXPECT_EQ(k->ende(300000), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
        for (long id : k->ids()) ids.insert(id);
        for (const QString& z : k->zeilen()) {
            if (z.startsWith(QLatin1String("dauer "))) {
                EXPECT_LT(z.mid(6).toInt(), kGrenzeMs) << qPrintable(z);
            }
        }
    }
    EXPECT_EQ(ids.size(), kProzesse * kSaetze);
}

// A desk whose save stands still while it holds its turn (the process is
// stopped): the others are refused after the queue's bound with a message
// that says that another desk is saving, and file again once it goes on.
TEST_F(ErfassungMehrplatz, AngehaltenerSchreiberGibtDieAnderenNachDerFristFrei) {
    const QStringList kurz{QStringLiteral("ARCHIVKIND_WARTESCHLANGE=1000"), QStringLiteral("ARCHIVKIND_WARTEN=1000")};
    testhilfe::Archivkind halter({"mitten", datei_}, kKennwort);
    ASSERT_EQ(halter.warteAuf("mitten"), "mitten");
    const pid_t pid = static_cast<pid_t>(halter.prozess().processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    {
        std::vector<std::unique_ptr<testhilfe::Archivkind>> andere;
        for (int i = 0; i < 3; ++i)
            andere.push_back(
                std::make_unique<testhilfe::Archivkind>(QStringList{"speichern", datei_, "1"}, kKennwort, kurz));
        for (auto& k : andere) {
            EXPECT_EQ(k->ende(), 1) << qPrintable(k->zeilen().join(u'|'));
            const QStringList f = k->fehler();
            ASSERT_EQ(f.size(), 1);
            EXPECT_TRUE(
                f[0].startsWith("fehler 3260 Aktualisieren nicht möglich; zurzeit gesperrt. An einem anderen "
                                "Arbeitsplatz"))
                << qPrintable(f[0]);
            EXPECT_TRUE(f[0].contains("/MEHRPLATZ/")) << qPrintable(f[0]);
        }
    }
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    halter.schreibe("weiter");
    EXPECT_EQ(halter.ende(), 0);
    EXPECT_EQ(halter.ids().size(), 1);
    // With the program's own bounds: a flush on a busy disk may stand still
    // for longer than the short one.
    std::vector<std::unique_ptr<testhilfe::Archivkind>> danach;
    for (int i = 0; i < 3; ++i)
        danach.push_back(std::make_unique<testhilfe::Archivkind>(QStringList{"speichern", datei_, "2"}, kKennwort));
    for (auto& k : danach) {
        EXPECT_EQ(k->ende(), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
    }
}

// A save that writes slowly (a slow disk, a busy machine) for many times
// the queue's bound: the others wait as long as it writes, and all go
// through.
TEST_F(ErfassungMehrplatz, LangsamesSpeichernWirdAbgewartet) {
    const QStringList kurz{QStringLiteral("ARCHIVKIND_WARTESCHLANGE=2000"), QStringLiteral("ARCHIVKIND_WARTEN=2000")};
    std::vector<std::unique_ptr<testhilfe::Archivkind>> andere;
    for (int i = 0; i < 3; ++i)
        andere.push_back(std::make_unique<testhilfe::Archivkind>(QStringList{"offen", datei_}, kKennwort, kurz));
    for (auto& k : andere) ASSERT_EQ(k->warteAuf("bereit"), "bereit");
    // Two pages of 4 MB, each write to a file 20 ms late: what is left of
    // the save after its record row takes ten seconds and more.
    testhilfe::Archivkind langsam(
        {"mitten", datei_}, kKennwort,
        {QStringLiteral("ARCHIVKIND_SEITE=%1").arg(4 * 1024 * 1024), QStringLiteral("ARCHIVKIND_DROSSEL=20")});
    ASSERT_EQ(langsam.warteAuf("mitten", 60000), "mitten");
    langsam.schreibe("weiter");
    for (auto& k : andere) k->schreibe("los");
    EXPECT_EQ(langsam.ende(300000), 0);
    EXPECT_EQ(langsam.fehler(), QStringList{});
    for (auto& k : andere) {
        EXPECT_EQ(k->ende(), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
    }
}

// Desks that open the archive while another desk's save of large pages
// holds it (the engine has written the pages into DATEN.DAT, which keeps
// new readers off), one connection per document as Flinkor files: each one
// waits for that save as long as it takes, as the writers' queue does, and
// then files its document; none is refused after the busy timeout.
TEST_F(ErfassungMehrplatz, WerWaehrendEinesLangenSpeichernsOeffnetWartetUndSpeichert) {
    testhilfe::Archivkind langsam(
        {"mitten", datei_}, kKennwort,
        {QStringLiteral("ARCHIVKIND_SEITE=%1").arg(4 * 1024 * 1024), QStringLiteral("ARCHIVKIND_SCHRITT=2")});
    ASSERT_EQ(langsam.warteAuf("mitten"), "mitten");
    // The save stands still until all three wait: however long a busy
    // machine takes to start them, they wait on.
    std::vector<std::unique_ptr<testhilfe::Archivkind>> andere;
    for (int i = 0; i < 3; ++i)
        andere.push_back(std::make_unique<testhilfe::Archivkind>(
            QStringList{"einzeln", datei_, "2"}, kKennwort,
            QStringList{QStringLiteral("ARCHIVKIND_WARTEN=1000"), QStringLiteral("ARCHIVKIND_WARTESCHLANGE=300000"),
                        QStringLiteral("ARCHIVKIND_WARTEN_SAGEN=1")}));
    for (auto& k : andere) ASSERT_EQ(k->warteAuf("wartet"), "wartet lesen") << qPrintable(k->zeilen().join(u'|'));
    langsam.schreibe("weiter");
    EXPECT_EQ(langsam.ende(), 0);
    QList<long> ids = langsam.ids();
    for (auto& k : andere) {
        EXPECT_EQ(k->ende(), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
        ids += k->ids();
    }
    EXPECT_EQ(ids.size(), 7);
    dao::Database db = dao::openDatabase(datei_, kKennwort);
    db.attach(ordner_ + "/DATEN.DAT", "daten");
    dao::Recordset rs = db.openRecordset(
        "SELECT Count(*) FROM Archivdaten AS a WHERE (SELECT Count(*) FROM daten.Dokumente AS d WHERE d.SuchID = "
        "a.DocID) = 2",
        dao::dbOpenSnapshot);
    EXPECT_EQ(rs.value(0).toLongLong(), 7);
}

// Desks that open the archive (a connection per save, as Flinkor files) while
// another desk saves large pages onto a slow disk for twenty seconds and more:
// each waits for that save as long as it writes, many times the queue's
// bound, and then files its documents; none is refused.
TEST_F(ErfassungMehrplatz, WerWaehrendEinesLangsamenSpeichernsOeffnetWartetUndSpeichert) {
    const QString start = inst_.pfad() + "/los";
    std::vector<std::unique_ptr<testhilfe::Archivkind>> andere;
    for (int i = 0; i < 3; ++i)
        andere.push_back(std::make_unique<testhilfe::Archivkind>(
            QStringList{"einzeln", datei_, "2", start}, kKennwort,
            QStringList{QStringLiteral("ARCHIVKIND_WARTEN=1000"), QStringLiteral("ARCHIVKIND_WARTESCHLANGE=5000"),
                        QStringLiteral("ARCHIVKIND_WARTEN_SAGEN=1")}));
    for (auto& k : andere) ASSERT_EQ(k->warteAuf("bereit"), "bereit");
    // Two pages of 8 MB, each write to a file 20 ms late: what is left of the
    // save after its record row takes twenty seconds and more.
    testhilfe::Archivkind langsam(
        {"mitten", datei_}, kKennwort,
        {QStringLiteral("ARCHIVKIND_SEITE=%1").arg(8 * 1024 * 1024), QStringLiteral("ARCHIVKIND_DROSSEL=20")});
    ASSERT_EQ(langsam.warteAuf("mitten"), "mitten");
    langsam.schreibe("weiter");
    testhilfe::schreibe(start, "los");
    EXPECT_EQ(langsam.ende(), 0);
    EXPECT_EQ(langsam.fehler(), QStringList{});
    QList<long> ids = langsam.ids();
    for (auto& k : andere) {
        EXPECT_EQ(k->ende(), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
        EXPECT_TRUE(k->zeilen().join(u'|').contains("wartet")) << qPrintable(k->zeilen().join(u'|'));
        ids += k->ids();
    }
    EXPECT_EQ(ids.size(), 7);
}

// A save into an external store whose copying of the pages (work the
// engine does not see) takes many times the queue's bound on a slow disk:
// the others wait as long as it copies, and all go through with their pages.
TEST_F(ErfassungMehrplatz, LangsamesKopierenInDenExternenSpeicherWirdAbgewartet) {
    const QString ablage = inst_.pfad() + "/Ablage";
    ASSERT_TRUE(QDir().mkpath(ablage));
    const QStringList extern_{QStringLiteral("ARCHIVKIND_ABLAGE=") + ablage,
                              QStringLiteral("ARCHIVKIND_WARTESCHLANGE=2000"),
                              QStringLiteral("ARCHIVKIND_WARTEN=2000")};
    std::vector<std::unique_ptr<testhilfe::Archivkind>> andere;
    for (int i = 0; i < 3; ++i)
        andere.push_back(std::make_unique<testhilfe::Archivkind>(QStringList{"offen", datei_}, kKennwort, extern_));
    for (auto& k : andere) ASSERT_EQ(k->warteAuf("bereit"), "bereit");
    // Two pages of 4 MB, copied in pieces of 64 kB, each write into the
    // store 50 ms late: each page takes three seconds and more.
    testhilfe::Archivkind langsam({"mitten", datei_}, kKennwort,
                                  QStringList(extern_)
                                      << QStringLiteral("ARCHIVKIND_SEITE=%1").arg(4 * 1024 * 1024)
                                      << QStringLiteral("LD_PRELOAD=") + QStringLiteral(BELEGARIUM_DATEISYSTEM)
                                      << QStringLiteral("DATEISYSTEM_LANGSAM_IN=") + ablage
                                      << QStringLiteral("DATEISYSTEM_LANGSAM_MS=50"));
    ASSERT_EQ(langsam.warteAuf("mitten", 60000), "mitten");
    langsam.schreibe("weiter");
    for (auto& k : andere) k->schreibe("los");
    EXPECT_EQ(langsam.ende(300000), 0);
    EXPECT_EQ(langsam.fehler(), QStringList{});
    QList<long> ids = langsam.ids();
    for (auto& k : andere) {
        EXPECT_EQ(k->ende(), 0);
        EXPECT_EQ(k->fehler(), QStringList{});
        ids += k->ids();
    }
    ASSERT_EQ(ids.size(), 4);
    dao::Database daten = dao::openDatabase(ordner_ + "/DATEN.DAT", kKennwort);
    for (long id : ids) {
        SCOPED_TRACE(id);
        dao::Recordset rs = daten.openRecordset("SELECT Count(*) FROM Dokumente WHERE SuchID = ?", dao::dbOpenSnapshot,
                                                {static_cast<qlonglong>(id)});
        EXPECT_EQ(rs.value(0).toLongLong(), 2);
        for (int seite : {1, 2})
            EXPECT_GT(
                QFileInfo(QStringLiteral("%1/MEHRPLATZ/%2/%3-%4.STP").arg(ablage).arg(id / 1000 + 1).arg(id).arg(seite))
                    .size(),
                0);
    }
}

// A save killed inside its commit across the archive and DATEN.DAT (the
// child dies right after the engine wrote the super-journal, or after the
// first journal names it): the next program that files into the archive
// leaves no super-journal behind, and the killed save is wholly gone.
TEST_F(ErfassungMehrplatz, EinGetoetetesSpeichernHinterlaesstNichts) {
    const auto superjournale = [this] {
        return QDir(ordner_).entryList({"*-mj*"}, QDir::Files | QDir::Hidden | QDir::System);
    };
    for (const char* punkt : {"superjournal", "journal"}) {
        SCOPED_TRACE(punkt);
        testhilfe::Archivkind k({"sterben", datei_, QString::fromLatin1(punkt)}, kKennwort);
        EXPECT_EQ(k.ende(), 9);
        EXPECT_EQ(k.ids(), QList<long>{});
        if (QByteArray(punkt) == "superjournal") {
            ASSERT_EQ(superjournale().size(), 1) << "nichts zu prüfen";
        }

        archives::Archivverbindung v;
        archives::Archivort ort;
        ort.dbDatei = datei_;
        ort.dbName = "MEHRPLATZ";
        ort.datenbanktyp = "Normal";
        archives::Datensatz d;
        d.werte = {QStringLiteral("danach")};
        const long id = capture::Erfassung_speichern(v, ort, kKennwort, d, {"Seite"});
        v.schliessen();
        EXPECT_EQ(superjournale(), QStringList{});

        dao::Database db = dao::openDatabase(datei_, kKennwort);
        db.attach(ordner_ + "/DATEN.DAT", "daten");
        dao::Recordset rs = db.openRecordset(
            "SELECT a.DocID, (SELECT Count(*) FROM daten.Dokumente AS d WHERE "
            "d.SuchID = a.DocID) FROM Archivdaten AS a",
            dao::dbOpenSnapshot);
        QList<long> ids;
        for (; !rs.eof(); rs.moveNext()) {
            ids << static_cast<long>(rs.value(0).toLongLong());
            EXPECT_GE(rs.value(1).toInt(), 1) << "ein Datensatz ohne Seiten";
        }
        EXPECT_TRUE(ids.contains(id));
        dao::Recordset ohneSatz =
            db.openRecordset("SELECT Count(*) FROM daten.Dokumente WHERE SuchID NOT IN (SELECT DocID FROM Archivdaten)",
                             dao::dbOpenSnapshot);
        EXPECT_EQ(ohneSatz.value(0).toLongLong(), 0) << "Seiten ohne Datensatz";
    }
}

}  // namespace
