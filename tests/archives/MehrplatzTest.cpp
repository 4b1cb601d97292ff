// Work on a whole archive while another program (a real child process) has
// it open, is in the middle of a save, or opens it meanwhile: compaction and
// the structure changes are refused, or every save that was reported as a
// success is in the archive afterwards, and the archive always opens.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "archives/Speicherwartedialog.h"
#include "archives/Struktur.h"
#include "archives/Wartung.h"
#include "core/Prozeduren.h"
#include "platform/dao/Dao.h"
#include "platform/dao/Warteschlange.h"
#include "platform/text/Error.h"
#include "platform/ui/LangeArbeit.h"
#include "support/Archivkind.h"

namespace dao = platform::dao;
using namespace archives;
using testarchiv::kKennwort;
using testhilfe::Archivkind;
using testhilfe::fehlerVon;

namespace {

class Mehrplatz : public ::testing::Test {
protected:
    void SetUp() override {
        Archivanlage a;
        a.ort = inst_.datei(QStringLiteral("Archive"));
        a.name = QStringLiteral("Gemeinsam");
        a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 60}};
        ASSERT_TRUE(QDir().mkpath(a.ort));
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        ort_.dbDatei = archivDatei(archivOrdner(a.ort, a.name), a.name);
        ort_.dbName = QStringLiteral("GEMEINSAM");
        ort_.datenbanktyp = QStringLiteral("Normal");
    }
    void TearDown() override { dao::detail::setKompaktierpruefpunkt({}); }

    QStringList kind(const QString& modus) const { return {modus, ort_.dbDatei}; }
    // DocIDs with both pages, as a fresh program reads them.
    QList<long> vollstaendige() const {
        dao::Database db = dao::openDatabase(ort_.dbDatei, kKennwort);
        db.attach(datenDatZu(ort_.dbDatei), QStringLiteral("daten"));
        dao::Recordset rs = db.openRecordset(
            QStringLiteral("SELECT DocID FROM Archivdaten AS a WHERE (SELECT Count(*) FROM daten.Dokumente AS d "
                           "WHERE d.SuchID = a.DocID) = 2 ORDER BY DocID"),
            dao::dbOpenSnapshot);
        QList<long> r;
        for (; !rs.eof(); rs.moveNext()) r << static_cast<long>(rs.value(0).toLongLong());
        for (const QString& s : {QStringLiteral("main"), QStringLiteral("daten")}) {
            dao::Recordset c =
                db.openRecordset(QStringLiteral("PRAGMA %1.integrity_check").arg(s), dao::dbOpenSnapshot);
            EXPECT_EQ(c.value(0).toString(), QStringLiteral("ok")) << qPrintable(s);
        }
        return r;
    }
    void komprimieren() const { Archiv_komprimieren(ort_.dbDatei, kKennwort); }

    testarchiv::Installation inst_;
    Archivort ort_;
};

// Idle with the archive open, or in the middle of a save: the work is
// refused at once, naming the archive and the other program; the other
// program's save then goes through.
TEST_F(Mehrplatz, AnderesProgrammMitOffenemArchivVerhindertDieArbeitAmGanzenArchiv) {
    struct Arbeit {
        const char* name;
        std::function<void()> tun;
    };
    const std::vector<Arbeit> arbeiten = {
        {"Komprimieren", [this] { komprimieren(); }},
        {"Feld anfügen",
         [this] {
             Struktur_aendern(ort_.dbDatei, kKennwort, nullptr, [](dao::Database& db) {
                 Feld_einfuegen(db, QStringLiteral("Kunde"), QStringLiteral("Text"), 20);
             });
         }},
        {"Länge ändern",
         [this] {
             Struktur_aendern(ort_.dbDatei, kKennwort, nullptr, [](dao::Database& db) {
                 Feldgroesse_aendern(db, QStringLiteral("Archivdaten"), QStringLiteral("Betreff"), 80);
             });
         }},
        {"Feld verschieben",
         [this] {
             Struktur_aendern(ort_.dbDatei, kKennwort, nullptr,
                              [](dao::Database& db) { Feld_verschieben(db, QStringLiteral("Notizen"), 0); });
         }},
        {"Feld löschen",
         [this] {
             Struktur_aendern(ort_.dbDatei, kKennwort, nullptr,
                              [](dao::Database& db) { Feld_loeschen(db, QStringLiteral("Betreff")); });
         }},
    };
    for (const char* modus : {"offen", "mitten"}) {
        for (const Arbeit& a : arbeiten) {
            SCOPED_TRACE(std::string(modus) + " / " + a.name);
            const QByteArray vorher = testhilfe::lies(ort_.dbDatei);
            Archivkind k(kind(QString::fromLatin1(modus)), kKennwort);
            ASSERT_FALSE(k.warteAuf(QString::fromLatin1(modus) == "offen" ? "bereit" : "mitten").isEmpty());
            try {
                a.tun();
                ADD_FAILURE() << "nicht abgewiesen";
            } catch (const platform::Error& e) {
                EXPECT_EQ(e.number(), dao::err::FileInUse);
                EXPECT_TRUE(e.description().contains(ort_.dbDatei)) << qPrintable(e.description());
                EXPECT_TRUE(e.description().contains(QStringLiteral("anderen Programm")))
                    << qPrintable(e.description());
            }
            EXPECT_EQ(testhilfe::lies(ort_.dbDatei), vorher);
            k.schreibe(QStringLiteral("weiter"));
            EXPECT_FALSE(k.warteAuf(QStringLiteral("ok ")).isEmpty()) << qPrintable(k.zeilen().join(u'|'));
            EXPECT_EQ(k.ende(), 0);
        }
    }
    EXPECT_EQ(vollstaendige().size(), 10);
}

// A save of large pages (the engine has written pages into the files and
// holds their write locks) while the same program looks at the bytes of the
// archive's files: it checks that the document store is keyed (the viewer's
// read-ahead does so beside the capture form), asks its size for the storage
// limit, or reads or files the store itself as a document. Another program still sees the save's
// locks, so the desk that reads then cannot roll the save back; the save
// commits and every record opens whole.
TEST_F(Mehrplatz, KlartextpruefungNebenEinemSpeichernLaesstDessenSperrenStehen) {
    Archivanlage a;
    a.ort = QFileInfo(QFileInfo(ort_.dbDatei).path()).path();
    a.name = QStringLiteral("Anderes");
    a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 60}};
    Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
    Archivort anderes;
    anderes.dbDatei = archivDatei(archivOrdner(a.ort, a.name), a.name);
    anderes.dbName = QStringLiteral("ANDERES");
    anderes.datenbanktyp = QStringLiteral("Normal");
    const QString daten = datenDatZu(ort_.dbDatei);
    struct Fall {
        const char* was;
        std::function<void()> blick;
    };
    const std::vector<Fall> faelle = {
        {"Klartextprüfung", [&] { Dokumentspeicher_pruefen(ort_, kKennwort); }},
        {"Größe für die Speichergrenze", [&] { (void)core::fDateiGroesse(daten); }},
        {"gelesen wie ein Dokument der Erfassung", [&] { (void)core::fDateiLesen(daten); }},
        {"als Dokument in ein anderes Archiv",
         [&] {
             Datensatz d;
             d.werte = {QStringLiteral("Datei des Archivs")};
             d.docTyp = QStringLiteral("DAT");
             Datensatz_speichern(anderes, kKennwort, d, QStringList{daten});
         }},
    };
    QList<long> ids;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        Datensatz erster;
        erster.werte = {QStringLiteral("vorher")};
        ids << Datensatz_speichern(ort_, kKennwort, erster, QList<QByteArray>{"Seite 1", "Seite 2"}, {});
        QStringList gesehen;
        Speicherzusatz z;
        z.pruefpunkt = [&](int schritt) {
            if (schritt != 2) return;
            f.blick();
            for (const QString& datei : {ort_.dbDatei, daten}) {
                // The reader gives up at once behind the save, which stands still here.
                Archivkind k({QStringLiteral("sperrprobe"), datei}, kKennwort,
                             {QStringLiteral("ARCHIVKIND_WARTEN=100"), QStringLiteral("ARCHIVKIND_WARTESCHLANGE=100")});
                k.ende();
                gesehen << k.zeilen().value(0);
            }
        };
        Datensatz d;
        d.werte = {QStringLiteral("gross")};
        Archivverbindung v;
        ids << Datensatz_speichern(v, ort_, kKennwort, d,
                                   QList<QByteArray>{QByteArray(8 << 20, 'a'), QByteArray(8 << 20, 'b')}, z);
        v.schliessen();
        EXPECT_EQ(gesehen, (QStringList{QStringLiteral("gesperrt"), QStringLiteral("gesperrt")}));
        EXPECT_EQ(vollstaendige(), ids);
    }
}

// A program that opens the archive while it is being compacted waits until
// the compacted file is in place and files into that one.
TEST_F(Mehrplatz, WerWaehrendDesKomprimierensOeffnetSpeichertInsKomprimierteArchiv) {
    std::unique_ptr<Archivkind> k;
    dao::detail::setKompaktierpruefpunkt([&](int schritt) {
        if (schritt != 1 || k) return;
        // It waits for the compaction as long as a busy machine needs.
        k = std::make_unique<Archivkind>(kind(QStringLiteral("einzeln")), kKennwort,
                                         QStringList{QStringLiteral("ARCHIVKIND_WARTEN=120000")});
        // Long enough for the child to reach the archive and wait there.
        QThread::msleep(700);
        EXPECT_EQ(k->prozess().state(), QProcess::Running);
        EXPECT_TRUE(k->ids().isEmpty());
    });
    komprimieren();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->ende(), 0);
    EXPECT_EQ(k->fehler(), QStringList{});
    ASSERT_EQ(k->ids().size(), 1);
    EXPECT_EQ(vollstaendige(), k->ids());
}

// A program filing one record per open, as Flinkor does, while the archive
// is compacted again and again: each compaction is refused while it holds
// the archive, and every record it was told was saved is there.
TEST_F(Mehrplatz, WiederholtesKomprimierenNebenEinemSchreiberVerliertNichts) {
    Archivkind k(kind(QStringLiteral("einzeln")) << QStringLiteral("100000"), kKennwort);
    ASSERT_FALSE(k.warteAuf(QStringLiteral("ok ")).isEmpty());
    int geschafft = 0, abgewiesen = 0;
    // However long a busy machine takes: a compaction that could never get
    // its turn ends the test at its time-out, not by a count of seconds.
    while (geschafft < 5) {
        try {
            komprimieren();
            ++geschafft;
        } catch (const platform::Error& e) {
            ASSERT_EQ(e.number(), dao::err::FileInUse) << qPrintable(e.description());
            ++abgewiesen;
        }
    }
    k.toeten();
    const QList<long> gemeldet = k.ids();
    ASSERT_FALSE(gemeldet.isEmpty());
    const QList<long> da = vollstaendige();
    for (long id : gemeldet) EXPECT_TRUE(da.contains(id)) << id;
    // Killed at any moment, it may have committed one more than it could say.
    EXPECT_LE(da.size(), gemeldet.size() + 1);
    for (const QString& datei : {ort_.dbDatei, datenDatZu(ort_.dbDatei)})
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(datei).path() + "/" + QFileInfo(datei).completeBaseName() + ".$$$"));
}

// Any member of the folder's group may delete the side files while a desk
// files record after record on one kept connection (the capture form's
// way): that desk still holds the archive, so no compaction runs beside it,
// and every save it was told of is there with its pages, each under a
// DocID of its own.
TEST_F(Mehrplatz, GeloeschteSperrdateienLassenKeinKomprimierenNebenDemSchreiber) {
    Archivkind k(kind(QStringLiteral("speichern")) << QStringLiteral("300"), kKennwort);
    ASSERT_FALSE(k.warteAuf(QStringLiteral("ok ")).isEmpty());
    const QString ordner = QFileInfo(ort_.dbDatei).path();
    for (const QString& d : {ort_.dbDatei, datenDatZu(ort_.dbDatei)}) {
        const QString sperre = ordner + QStringLiteral("/.") + QFileInfo(d).fileName() + QStringLiteral("-sperre");
        ASSERT_TRUE(QFile::remove(sperre)) << qPrintable(sperre);
    }
    int abgewiesen = 0;
    for (int i = 0; i < 5; ++i) {
        try {
            komprimieren();
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), dao::err::FileInUse) << qPrintable(e.description());
            ++abgewiesen;
        }
    }
    EXPECT_EQ(k.ende(120000), 0) << qPrintable(k.fehler().mid(0, 3).join(u'|'));
    EXPECT_GT(abgewiesen, 0);
    QList<long> gemeldet = k.ids();
    EXPECT_EQ(gemeldet.size(), 300);
    std::sort(gemeldet.begin(), gemeldet.end());
    EXPECT_EQ(std::adjacent_find(gemeldet.begin(), gemeldet.end()), gemeldet.end()) << "eine DocID zweimal";
    EXPECT_EQ(vollstaendige(), gemeldet);
}

// Any member of the folder's group may also put a second name of a database
// file under its side file's name (ln -f): the desk filing on its kept
// connection writes nothing of its queue into the database (its key's salt
// lies where the queue's counter would go), its saves are refused naming the
// side file, and the archive still opens with its key, every save it was
// told of there with its pages.
TEST_F(Mehrplatz, SperrdateienAlsZweiteNamenDerDatenbankenZerstoerenNichts) {
    Archivkind k(kind(QStringLiteral("speichern")) << QStringLiteral("50"), kKennwort);
    ASSERT_FALSE(k.warteAuf(QStringLiteral("ok ")).isEmpty());
    const QString ordner = QFileInfo(ort_.dbDatei).path();
    QStringList sperren;
    for (const QString& d : {ort_.dbDatei, datenDatZu(ort_.dbDatei)}) {
        const QString sperre = ordner + QStringLiteral("/.") + QFileInfo(d).fileName() + QStringLiteral("-sperre");
        // In one step, as the desk files on.
        const QByteArray neu = QFile::encodeName(sperre + QStringLiteral(".neu"));
        ASSERT_EQ(::link(QFile::encodeName(d).constData(), neu.constData()), 0);
        ASSERT_EQ(::rename(neu.constData(), QFile::encodeName(sperre).constData()), 0);
        sperren << sperre;
    }
    k.ende();
    for (const QString& s : sperren) ASSERT_TRUE(QFile::remove(s));
    EXPECT_EQ(vollstaendige(), k.ids());
    const QStringList f = k.fehler();
    ASSERT_FALSE(f.isEmpty()) << "nichts abgewiesen";
    for (const QString& z : f) {
        EXPECT_TRUE(z.startsWith(QLatin1String("fehler 3050 "))) << qPrintable(z);
        EXPECT_TRUE(z.contains(sperren[0]) || z.contains(sperren[1])) << qPrintable(z);
    }
    EXPECT_EQ(k.ids().size() + f.size(), 50);
}

// A compaction killed at any point of its work (a desk switched off in the
// middle): the next open puts the archive back, every record with its
// pages, and no copy is left beside it.
TEST_F(Mehrplatz, GetoeteteKomprimierungLaesstAllesUndKeineKopie) {
    QList<long> ids;
    for (int i = 0; i < 30; ++i) {
        Datensatz d;
        d.werte = {QStringLiteral("Satz %1").arg(i)};
        ids << Datensatz_speichern(
            ort_, kKennwort, d, QList<QByteArray>{QByteArray(150000, char('a' + i % 26)), QByteArray(90000, 'x')}, {});
    }
    const QString ordner = QFileInfo(ort_.dbDatei).path();
    const auto kopien = [&] {
        return QDir(ordner).entryList({QStringLiteral("*.$$$*"), QStringLiteral("*.kompakt*")},
                                      QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    // How long one takes here, so that the kills fall all over it.
    QElapsedTimer uhr;
    uhr.start();
    {
        Archivkind ganz(kind(QStringLiteral("komprimieren")), kKennwort);
        ASSERT_EQ(ganz.ende(), 0);
    }
    const int dauer = static_cast<int>(std::max<qint64>(50, uhr.elapsed()));
    std::mt19937 zufall(63);
    for (int runde = 0; runde < 20; ++runde) {
        SCOPED_TRACE(runde);
        {
            Archivkind k(kind(QStringLiteral("komprimieren")), kKennwort);
            QThread::msleep(std::uniform_int_distribution<int>(0, dauer)(zufall));
            k.toeten();
        }
        EXPECT_EQ(vollstaendige(), ids);
        EXPECT_EQ(kopien(), QStringList{});
    }
}

// What a killed compaction left under the temporary name is its own and
// does not keep the next one from running.
TEST_F(Mehrplatz, ResteEinerAbgebrochenenKomprimierungBlockierenNicht) {
    Datensatz d;
    d.werte = {QStringLiteral("Bleibt")};
    const long id = Datensatz_speichern(ort_, kKennwort, d, QList<QByteArray>{"Seite 1", "Seite 2"}, {});
    const QString ordner = QFileInfo(ort_.dbDatei).path();
    testhilfe::schreibe(ordner + "/GEMEINSAM.$$$", "halbe Kopie");
    testhilfe::schreibe(ordner + "/DATEN.$$$", "halbe Kopie");
    EXPECT_EQ(fehlerVon([&] { komprimieren(); }), 0);
    EXPECT_EQ(vollstaendige(), QList<long>{id});
    EXPECT_FALSE(QFileInfo::exists(ordner + "/GEMEINSAM.$$$"));
    EXPECT_FALSE(QFileInfo::exists(ordner + "/DATEN.$$$"));
}

// A save that waits behind another desk's turn shows the long-work dialog
// once it has waited a second; "Abbrechen" gives the save up with nothing
// written, and without it the save goes through once the other desk is done.
TEST_F(Mehrplatz, WartendesSpeichernZeigtDenDialogUndLaesstSichAbbrechen) {
    Speicherwartedialog_einrichten();
    struct Ende {
        ~Ende() { dao::setWartebegleiter({}); }
    } ende;
    for (const bool abbrechen : {true, false}) {
        SCOPED_TRACE(abbrechen ? "Abbrechen" : "Warten");
        const qsizetype vorher = vollstaendige().size();
        Archivkind k(kind(QStringLiteral("mitten")), kKennwort);
        ASSERT_FALSE(k.warteAuf(QStringLiteral("mitten")).isEmpty());
        bool gesehen = false;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            QWidget* d = platform::ui::langeArbeitDialog();
            auto* knopf = d && d->isVisible() ? d->findChild<QPushButton*>(QStringLiteral("Abbrechen")) : nullptr;
            if (!knopf || gesehen) return;
            gesehen = true;
            if (abbrechen)
                knopf->click();
            else
                k.schreibe(QStringLiteral("weiter"));
        });
        t.start(20);
        Datensatz d;
        d.werte = {QStringLiteral("wartet")};
        const long nummer = fehlerVon([&] {
            Datensatz_speichern(ort_, kKennwort, d, QList<QByteArray>{"Seite 1", "Seite 2"}, {});
        });
        t.stop();
        EXPECT_TRUE(gesehen);
        EXPECT_EQ(nummer, abbrechen ? dao::err::Cancelled : 0);
        if (abbrechen) k.schreibe(QStringLiteral("weiter"));
        EXPECT_EQ(k.ende(), 0);
        EXPECT_EQ(vollstaendige().size(), vorher + (abbrechen ? 1 : 2));
    }
}

// A window that reads a record's pages while another desk's save holds the
// document store (its large pages written into it already, which keeps
// readers off) waits for that save behind the long-work dialog, once it has
// waited a second; "Abbrechen" gives the read up, and without it the pages
// come once the other desk is done.
TEST_F(Mehrplatz, WartendesLesenZeigtDenDialogUndLaesstSichAbbrechen) {
    Speicherwartedialog_einrichten();
    dao::setBusyTimeout(300);
    struct Ende {
        ~Ende() {
            dao::setWartebegleiter({});
            dao::setBusyTimeout(3000);
        }
    } ende;
    Datensatz erster;
    erster.werte = {QStringLiteral("vorher")};
    const long id = Datensatz_speichern(ort_, kKennwort, erster, QList<QByteArray>{"Seite 1", "Seite 2"}, {});
    for (const bool abbrechen : {true, false}) {
        SCOPED_TRACE(abbrechen ? "Abbrechen" : "Warten");
        Archivkind k(kind(QStringLiteral("mitten")), kKennwort,
                     {QStringLiteral("ARCHIVKIND_SEITE=%1").arg(4 << 20), QStringLiteral("ARCHIVKIND_SCHRITT=2")});
        ASSERT_FALSE(k.warteAuf(QStringLiteral("mitten")).isEmpty());
        QString text;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            QWidget* d = platform::ui::langeArbeitDialog();
            auto* knopf = d && d->isVisible() ? d->findChild<QPushButton*>(QStringLiteral("Abbrechen")) : nullptr;
            if (!knopf || !text.isEmpty()) return;
            text = d->windowTitle() + QLatin1Char('|') + d->findChild<QLabel*>(QStringLiteral("Text"))->text();
            if (abbrechen)
                knopf->click();
            else
                k.schreibe(QStringLiteral("weiter"));
        });
        t.start(20);
        QList<Dokumentzeile> seiten;
        const long nummer = fehlerVon([&] { seiten = Dokumente_lesen(ort_, kKennwort, id); });
        t.stop();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Archiv lesen|An einem anderen Arbeitsplatz"))) << qPrintable(text);
        EXPECT_EQ(nummer, abbrechen ? dao::err::Cancelled : 0);
        EXPECT_EQ(seiten.size(), abbrechen ? 0 : 2);
        if (abbrechen) k.schreibe(QStringLiteral("weiter"));
        EXPECT_EQ(k.ende(), 0);
    }
    EXPECT_EQ(vollstaendige().size(), 3);
}

// A save inside other long work (as the mail take-over files its mails)
// that waits for another desk's turn: the work's own dialog says why it
// stands, and its "Abbrechen" ends that wait too.
TEST_F(Mehrplatz, WartenInLangerArbeitEndetMitDerenAbbrechen) {
    Speicherwartedialog_einrichten();
    struct Ende {
        ~Ende() { dao::setWartebegleiter({}); }
    } ende;
    Archivkind k(kind(QStringLiteral("mitten")), kKennwort);
    ASSERT_FALSE(k.warteAuf(QStringLiteral("mitten")).isEmpty());
    QString hinweis;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        QWidget* d = platform::ui::langeArbeitDialog();
        auto* h = d ? d->findChild<QLabel*>(QStringLiteral("Hinweis")) : nullptr;
        if (!h || !h->isVisible() || !hinweis.isEmpty()) return;
        hinweis = h->text();
        d->findChild<QPushButton*>(QStringLiteral("Abbrechen"))->click();
    });
    t.start(20);
    const long nummer = fehlerVon([&] {
        platform::ui::langeArbeit(
            {nullptr, QStringLiteral("Mails archivieren"), QStringLiteral("Die Mails werden archiviert …")},
            [&](platform::ui::Fortschritt&) {
                Datensatz d;
                d.werte = {QStringLiteral("in langer Arbeit")};
                Datensatz_speichern(ort_, kKennwort, d, QList<QByteArray>{"Seite 1", "Seite 2"}, {});
            });
    });
    t.stop();
    EXPECT_TRUE(hinweis.startsWith(QStringLiteral("An anderen Arbeitsplätzen wird gerade"))) << qPrintable(hinweis);
    EXPECT_EQ(nummer, dao::err::Cancelled);
    k.schreibe(QStringLiteral("weiter"));
    EXPECT_EQ(k.ende(), 0);
    EXPECT_EQ(vollstaendige().size(), 1);
}

// On a file system whose locks fail nobody can tell whether another
// program has the archive open: opening and compacting say so, not that the
// archive is open elsewhere.
TEST_F(Mehrplatz, DateisystemOhneSperrenWirdAlsSolchesGemeldet) {
    const QByteArray vorher = testhilfe::lies(ort_.dbDatei);
    const QStringList ohne{QStringLiteral("LD_PRELOAD=") + QStringLiteral(BELEGARIUM_DATEISYSTEM),
                           QStringLiteral("DATEISYSTEM_OHNE_SPERREN=1"),
                           QStringLiteral("ASAN_OPTIONS=verify_asan_link_order=0")};
    for (const char* modus : {"zaehlen", "komprimieren", "einzeln"}) {
        SCOPED_TRACE(modus);
        Archivkind k({QString::fromLatin1(modus), ort_.dbDatei}, kKennwort, ohne);
        k.ende();
        const QStringList f = k.fehler();
        ASSERT_EQ(f.size(), 1) << qPrintable(k.zeilen().join(u'|'));
        EXPECT_TRUE(f[0].startsWith(QLatin1String("fehler 3050 "))) << qPrintable(f[0]);
        EXPECT_TRUE(f[0].contains(QLatin1String("keine Dateisperren"))) << qPrintable(f[0]);
        EXPECT_FALSE(f[0].contains(QLatin1String("anderen Arbeitsplatz"))) << qPrintable(f[0]);
    }
    EXPECT_EQ(testhilfe::lies(ort_.dbDatei), vorher);
}

// A disk that fills up while the compacted copy is written: the engine's
// number for a full disk, both files as they were, no copy left behind.
TEST_F(Mehrplatz, VolleFestplatteBeimKomprimierenLaesstDieDateien) {
    for (int i = 0; i < 6; ++i) {
        Datensatz d;
        d.werte = {QStringLiteral("Satz %1").arg(i)};
        Datensatz_speichern(ort_, kKennwort, d, QList<QByteArray>{QByteArray(1 << 20, 'x'), QByteArray(1 << 20, 'y')},
                            {});
    }
    const QString daten = datenDatZu(ort_.dbDatei);
    const QByteArray mdb = testhilfe::lies(ort_.dbDatei), dat = testhilfe::lies(daten);
    Archivkind k(
        {QStringLiteral("komprimieren"), ort_.dbDatei}, kKennwort,
        {QStringLiteral("LD_PRELOAD=") + QStringLiteral(BELEGARIUM_DATEISYSTEM),
         QStringLiteral("DATEISYSTEM_VOLL_AB=40000"), QStringLiteral("ASAN_OPTIONS=verify_asan_link_order=0")});
    k.ende();
    const QStringList f = k.fehler();
    ASSERT_EQ(f.size(), 1) << qPrintable(k.zeilen().join(u'|'));
    EXPECT_TRUE(f[0].startsWith(QLatin1String("fehler 3026 "))) << qPrintable(f[0]);
    // It says how much room the work needs: about twice its largest file,
    // even where the smaller database file is the first to fail.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("bis zu (\\d+) MB freier Speicherplatz")).match(f[0]);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(f[0]);
    EXPECT_GE(m.captured(1).toLongLong() << 20, 2 * QFileInfo(daten).size()) << qPrintable(f[0]);
    EXPECT_EQ(testhilfe::lies(ort_.dbDatei), mdb);
    EXPECT_EQ(testhilfe::lies(daten), dat);
    EXPECT_EQ(QDir(QFileInfo(daten).path())
                  .entryList({QStringLiteral("*.$$$"), QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden),
              QStringList{});
    EXPECT_EQ(vollstaendige().size(), 6);
}

}  // namespace
