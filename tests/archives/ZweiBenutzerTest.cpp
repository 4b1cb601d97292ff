// Two user accounts sharing one archive folder, as desks of one group on a
// shared folder do: each desk is a real child process running as a user of
// its own (two unused user IDs and one group; the test runs as root and is
// skipped otherwise). The archive made by one desk is used by the other,
// whole-archive work runs only under its lock, and what another member of
// the group can put into the folder neither redirects a desk nor loses a save.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "platform/dao/Dao.h"
#include "support/Archivkind.h"

namespace dao = platform::dao;
using testarchiv::kKennwort;
using testhilfe::Archivkind;

namespace {

constexpr uid_t kA = 61234, kB = 61235, kC = 61237;  // kC: a third member of the group
constexpr gid_t kGruppe = 61236;

struct Rechte {
    uid_t eigner;
    gid_t gruppe;
    mode_t modus;
    bool operator==(const Rechte&) const = default;
};

void PrintTo(const Rechte& r, std::ostream* os) {
    *os << r.eigner << ':' << r.gruppe << ' ' << std::oct << r.modus << std::dec;
}

Rechte rechteVon(const QString& pfad) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(pfad).constData(), &st), 0) << qPrintable(pfad);
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

void rechteSetzen(const QString& pfad, uid_t u, gid_t g, mode_t m) {
    const QByteArray n = QFile::encodeName(pfad);
    ASSERT_EQ(::lchown(n.constData(), u, g), 0) << qPrintable(pfad);
    if (!QFileInfo(pfad).isSymLink()) {
        ASSERT_EQ(::chmod(n.constData(), m), 0) << qPrintable(pfad);
    }
}

class ZweiBenutzer : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "nur als root: die Kinder laufen unter zwei eigenen Benutzern";
        }
        if (::getpwuid(kA) || ::getpwuid(kB) || ::getpwuid(kC) || ::getgrgid(kGruppe)) {
            GTEST_SKIP() << "die Benutzer- und Gruppennummern der Prüfung sind vergeben";
        }
        ASSERT_TRUE(basis_.isValid());
        rechteSetzen(basis_.path(), 0, 0, 0755);
        ordner_ = basis_.filePath(QStringLiteral("gemeinsam"));
        ASSERT_TRUE(QDir().mkdir(ordner_));
        rechteSetzen(ordner_, 0, kGruppe, 02775);
        for (auto [u, name] : {std::pair{kA, "a"}, std::pair{kB, "b"}}) {
            const QString h = basis_.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkdir(h));
            rechteSetzen(h, u, kGruppe, 0700);
        }
        datei_ = ordner_ + QStringLiteral("/Gruppe/GRUPPE.mdb");
        daten_ = ordner_ + QStringLiteral("/Gruppe/DATEN.DAT");
    }

    QString heim(uid_t u) const { return basis_.filePath(u == kA ? QStringLiteral("a") : QStringLiteral("b")); }
    // A desk's program as user `u`.
    std::unique_ptr<Archivkind> als(uid_t u, const QStringList& argumente, const QString& umask = QStringLiteral("002"),
                                    QStringList mehr = {}) const {
        mehr << QStringLiteral("ARCHIVKIND_UID=%1").arg(u) << QStringLiteral("ARCHIVKIND_GID=%1").arg(kGruppe)
             << QStringLiteral("ARCHIVKIND_UMASK=") + umask << QStringLiteral("HOME=") + heim(u)
             << QStringLiteral("XDG_RUNTIME_DIR=") + heim(u);
        return std::make_unique<Archivkind>(argumente, kKennwort, mehr);
    }
    // Runs to its end; its lines.
    QStringList lauf(uid_t u, const QStringList& argumente, const QString& umask = QStringLiteral("002")) const {
        auto k = als(u, argumente, umask);
        k->ende(120000);
        return k->zeilen();
    }
    void anlegen(const QString& umask) const {
        EXPECT_EQ(lauf(kA, {QStringLiteral("anlegen"), ordner_, QStringLiteral("Gruppe")}, umask),
                  QStringList{QStringLiteral("ok 0")});
    }
    QList<long> vollstaendige(uid_t u) const {
        auto k = als(u, {QStringLiteral("zaehlen"), datei_});
        EXPECT_EQ(k->ende(), 0) << qPrintable(k->zeilen().join(u'|'));
        return k->ids();
    }

    QTemporaryDir basis_;
    QString ordner_, datei_, daten_;
};

// Whether an archive is read-only is asked for the user at the desk: a
// desk whose user may not write the archive's files or folder (0644 of
// another account) is told so, naming the file or folder; one that may
// write them (the owner, a member of a group-writable folder) is not.
TEST_F(ZweiBenutzer, SchreibschutzGiltFuerDenBenutzerAmArbeitsplatz) {
    anlegen(QStringLiteral("022"));
    const QString archivordner = QFileInfo(datei_).absolutePath();
    struct Fall {
        const char* was;
        mode_t archiv, daten, ordner;
        uid_t wer;
        QString erwartet;  // "nein", or the path "ja" names
    };
    const std::vector<Fall> faelle = {
        {"Dateien 0644 eines anderen", 0644, 0644, 02775, kB, datei_},
        {"DATEN.DAT 0644 eines anderen", 0664, 0644, 02775, kB, daten_},
        {"Ordner ohne Schreibrecht der Gruppe", 0664, 0664, 02755, kB, archivordner},
        {"alles für die Gruppe beschreibbar", 0664, 0664, 02775, kB, QStringLiteral("nein")},
        {"der Eigentümer selbst", 0644, 0644, 02755, kA, QStringLiteral("nein")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        rechteSetzen(datei_, kA, kGruppe, f.archiv);
        rechteSetzen(daten_, kA, kGruppe, f.daten);
        rechteSetzen(archivordner, kA, kGruppe, f.ordner);
        const QStringList z = lauf(f.wer, {QStringLiteral("schreibschutz"), datei_});
        ASSERT_EQ(z.size(), 1) << qPrintable(z.join(u'|'));
        if (f.erwartet == QLatin1String("nein")) {
            EXPECT_EQ(z[0], QStringLiteral("nein"));
        } else {
            EXPECT_TRUE(z[0].startsWith(QStringLiteral("ja Ihnen fehlt die Schreibberechtigung für ")))
                << qPrintable(z[0]);
            EXPECT_TRUE(z[0].contains(QStringLiteral("'%1'").arg(f.erwartet))) << qPrintable(z[0]);
        }
    }
}

// A group folder with the setgid bit, umask 002: what A made, B files into
// and A finds; B's compaction is refused while A has the archive open and
// otherwise keeps both files as A's, group-writable, and A files on.
TEST_F(ZweiBenutzer, EinArchivImGruppenordnerDienenBeideArbeitsplaetze) {
    anlegen(QStringLiteral("002"));
    const Rechte sollDatei{kA, kGruppe, 0664};
    for (const QString& d : {datei_, daten_}) EXPECT_EQ(rechteVon(d), sollDatei) << qPrintable(d);

    auto b = als(kB, {QStringLiteral("speichern"), datei_, QStringLiteral("3")});
    EXPECT_EQ(b->ende(), 0) << qPrintable(b->zeilen().join(u'|'));
    const QList<long> vonB = b->ids();
    EXPECT_EQ(vonB.size(), 3);
    EXPECT_EQ(vollstaendige(kA), vonB);
    for (const QString& s : {QStringLiteral("/Gruppe/.GRUPPE.mdb-sperre"), QStringLiteral("/Gruppe/.DATEN.DAT-sperre")})
        EXPECT_EQ(rechteVon(ordner_ + s).modus & 0660, 0660u) << qPrintable(s);

    {  // A has it open: refused.
        auto a = als(kA, {QStringLiteral("offen"), datei_});
        ASSERT_FALSE(a->warteAuf(QStringLiteral("bereit")).isEmpty());
        const QStringList z = lauf(kB, {QStringLiteral("komprimieren"), datei_});
        ASSERT_EQ(z.size(), 1);
        EXPECT_TRUE(z[0].startsWith(QLatin1String("fehler 3045 "))) << qPrintable(z[0]);
        a->schreibe(QStringLiteral("weiter"));
        EXPECT_EQ(a->ende(), 0);
    }
    EXPECT_EQ(lauf(kB, {QStringLiteral("komprimieren"), datei_}), QStringList{QStringLiteral("ok 0")});
    for (const QString& d : {datei_, daten_}) EXPECT_EQ(rechteVon(d), sollDatei) << qPrintable(d);

    auto a = als(kA, {QStringLiteral("speichern"), datei_, QStringLiteral("2")});
    EXPECT_EQ(a->ende(), 0) << qPrintable(a->zeilen().join(u'|'));
    EXPECT_EQ(vollstaendige(kB).size(), 6);
}

// Under umask 022 the files stay A's own: B's save is refused naming the
// file and the missing right, B's compaction is refused, nothing is lost.
TEST_F(ZweiBenutzer, UnterUmask022WirdNurAbgewiesen) {
    anlegen(QStringLiteral("022"));
    EXPECT_EQ(rechteVon(datei_).modus, 0644u);
    auto a = als(kA, {QStringLiteral("speichern"), datei_, QStringLiteral("2")}, QStringLiteral("022"));
    EXPECT_EQ(a->ende(), 0);
    const QByteArray mdb = testhilfe::lies(datei_), dat = testhilfe::lies(daten_);

    const QStringList gespeichert =
        lauf(kB, {QStringLiteral("speichern"), datei_, QStringLiteral("1")}, QStringLiteral("022"));
    ASSERT_EQ(gespeichert.size(), 1);
    EXPECT_TRUE(gespeichert[0].startsWith(QLatin1String("fehler 3027 "))) << qPrintable(gespeichert[0]);
    EXPECT_TRUE(gespeichert[0].contains(QLatin1String("Schreibberechtigung"))) << qPrintable(gespeichert[0]);
    EXPECT_TRUE(gespeichert[0].contains(datei_) || gespeichert[0].contains(daten_)) << qPrintable(gespeichert[0]);

    const QStringList komprimiert = lauf(kB, {QStringLiteral("komprimieren"), datei_}, QStringLiteral("022"));
    ASSERT_EQ(komprimiert.size(), 1);
    EXPECT_TRUE(komprimiert[0].startsWith(QLatin1String("fehler 3027 "))) << qPrintable(komprimiert[0]);
    EXPECT_TRUE(komprimiert[0].contains(QLatin1String("Schreibberechtigung")) && komprimiert[0].contains(datei_))
        << qPrintable(komprimiert[0]);
    EXPECT_EQ(testhilfe::lies(datei_), mdb);
    EXPECT_EQ(testhilfe::lies(daten_), dat);
    EXPECT_EQ(vollstaendige(kA), a->ids());
}

// The side file replaced by what another member of the group can put
// there: A's saves and B's compactions are refused at once, naming the side
// file and what to do (not A's saves after the busy timeout behind B's), and
// nothing outside the archive's folder is made or changed. A side file of
// A's own with other rights is given the database's: B's compactions beside
// A's saves are refused then, and every save A was told of is there.
TEST_F(ZweiBenutzer, UnbrauchbareSperrdateiWirdBeimSpeichernUndKomprimierenGenannt) {
    anlegen(QStringLiteral("002"));
    const QString sperre = ordner_ + QStringLiteral("/Gruppe/.GRUPPE.mdb-sperre");
    const QString privat = heim(kA) + QStringLiteral("/privat.txt");     // a file only A may reach
    const QString offen = basis_.filePath(QStringLiteral("offen.txt"));  // one B may write
    const QString fehlt = heim(kB) + QStringLiteral("/neu.txt");         // where B could make one
    for (const QString& d : {privat, offen}) testhilfe::schreibe(d, "unberührt");
    rechteSetzen(privat, kA, kGruppe, 0600);
    rechteSetzen(offen, kB, kGruppe, 0666);
    struct Fall {
        const char* was;
        std::function<void()> legen;
        // The writer owns it and gives it the database's rights: from then on
        // the lock works, and a compaction between two saves may run.
        bool repariert = false;
    };
    const std::vector<Fall> faelle = {
        {"Ordner", [&] { ASSERT_TRUE(QDir().mkdir(sperre)); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(sperre).constData(), 0666), 0); }},
        {"Verknüpfung auf eine Datei", [&] { ASSERT_TRUE(QFile::link(offen, sperre)); }},
        {"Verknüpfung ins Leere", [&] { ASSERT_TRUE(QFile::link(fehlt, sperre)); }},
        {"Verknüpfung auf eine Datei eines anderen", [&] { ASSERT_TRUE(QFile::link(privat, sperre)); }},
        {"0444 eines anderen",
         [&] {
             testhilfe::schreibe(sperre, {});
             rechteSetzen(sperre, kC, kGruppe, 0444);
         }},
        {"0644 eines anderen",
         [&] {
             testhilfe::schreibe(sperre, {});
             rechteSetzen(sperre, kC, kGruppe, 0644);
         }},
        {"0644 des Schreibers",
         [&] {
             testhilfe::schreibe(sperre, {});
             rechteSetzen(sperre, kA, kGruppe, 0644);
         },
         true},
    };
    const auto draussen = [&] {
        return QStringList{QString::fromLatin1(testhilfe::lies(privat).toHex()),
                           QString::fromLatin1(testhilfe::lies(offen).toHex())} +
               QDir(heim(kB)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) +
               QDir(basis_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        QFile::remove(sperre);
        QDir(sperre).removeRecursively();
        f.legen();
        const QStringList vorher = draussen();
        if (!f.repariert) {
            for (const auto& [u, modus] :
                 {std::pair{kA, QStringLiteral("einzeln")}, std::pair{kB, QStringLiteral("komprimieren")}}) {
                const QStringList z = lauf(u, {modus, datei_});
                ASSERT_FALSE(z.isEmpty()) << qPrintable(modus);
                for (const QString& zeile : z) {
                    EXPECT_TRUE(zeile.startsWith(QLatin1String("fehler 3050 ")) && zeile.contains(sperre))
                        << qPrintable(zeile);
                    EXPECT_TRUE(zeile.contains(modus == QLatin1String("einzeln") ? QStringLiteral("Speichern ist so")
                                                                                 : QStringLiteral("Komprimieren")))
                        << qPrintable(zeile);
                }
            }
            EXPECT_EQ(vollstaendige(kA), QList<long>{});
            EXPECT_EQ(draussen(), vorher);
            EXPECT_FALSE(QFileInfo::exists(fehlt));
            continue;
        }
        // It waits out each compaction, however long a busy machine takes
        // for it (the program's few seconds are the user's, not the test's).
        auto schreiber = als(kA, {QStringLiteral("einzeln"), datei_, QStringLiteral("100000")}, QStringLiteral("002"),
                             {QStringLiteral("ARCHIVKIND_WARTEN=120000")});
        ASSERT_FALSE(schreiber->warteAuf(QStringLiteral("ok ")).isEmpty())
            << qPrintable(schreiber->zeilen().mid(0, 3).join(u'|'));
        for (int i = 0; i < 5; ++i) {
            const QStringList z = lauf(kB, {QStringLiteral("komprimieren"), datei_});
            ASSERT_EQ(z.size(), 1);
            EXPECT_TRUE(z[0] == QLatin1String("ok 0") || z[0].startsWith(QLatin1String("fehler 3045 ")))
                << qPrintable(z[0]);
        }
        schreiber->toeten();
        const QList<long> gemeldet = schreiber->ids();
        const QStringList fehler = schreiber->fehler();
        EXPECT_TRUE(fehler.isEmpty()) << fehler.size() << ": " << qPrintable(fehler.mid(0, 3).join(u'|'));
        const QList<long> da = vollstaendige(kA);
        for (long id : gemeldet) EXPECT_TRUE(da.contains(id)) << id;
        EXPECT_EQ(draussen(), vorher);
        EXPECT_FALSE(QFileInfo::exists(fehlt));
    }
}

// Under umask 077 A's archive folder is closed to B: B's search, save and
// compaction name the missing read permission, not a missing file.
TEST_F(ZweiBenutzer, UnterUmask077FehltDasLeserecht) {
    anlegen(QStringLiteral("077"));
    for (const QString& modus :
         {QStringLiteral("zaehlen"), QStringLiteral("speichern"), QStringLiteral("komprimieren")}) {
        SCOPED_TRACE(modus.toStdString());
        const QStringList z = lauf(kB, {modus, datei_}, QStringLiteral("077"));
        ASSERT_EQ(z.size(), 1);
        EXPECT_TRUE(z[0].startsWith(QLatin1String("fehler 3112 ")) && z[0].contains(datei_)) << qPrintable(z[0]);
    }
}

// Files 0644 of A: B may only read them. B reads in a loop, on one kept
// connection and on a fresh one per round, while A files records and
// compacts: B never sees a record without its pages nor a "damaged" file,
// and the kept connection sees what A committed.
TEST_F(ZweiBenutzer, NurLesenderArbeitsplatzSiehtJedenGespeichertenSatzGanz) {
    anlegen(QStringLiteral("022"));
    const QString stop = basis_.filePath(QStringLiteral("stop"));
    auto behalten = als(kB, {QStringLiteral("lesen"), datei_, stop});
    auto frisch = als(kB, {QStringLiteral("lesen"), datei_, stop, QStringLiteral("frisch")});
    for (Archivkind* k : {behalten.get(), frisch.get()})
        ASSERT_EQ(k->warteAuf(QStringLiteral("runde ")), QStringLiteral("runde 0 0"))
            << qPrintable(k->zeilen().join(u'|'));
    auto schreiber = als(kA, {QStringLiteral("speichern"), datei_, QStringLiteral("300")}, QStringLiteral("022"));
    ASSERT_FALSE(schreiber->warteAuf(QStringLiteral("ok ")).isEmpty()) << qPrintable(schreiber->zeilen().join(u'|'));
    // Beside the kept connection each compaction is refused.
    for (int i = 0; i < 2; ++i) {
        const QStringList z = lauf(kA, {QStringLiteral("komprimieren"), datei_}, QStringLiteral("022"));
        ASSERT_EQ(z.size(), 1);
        EXPECT_TRUE(z[0].startsWith(QLatin1String("fehler 3045 "))) << qPrintable(z[0]);
    }
    EXPECT_EQ(schreiber->ende(120000), 0) << qPrintable(schreiber->fehler().mid(0, 3).join(u'|'));
    ASSERT_EQ(schreiber->ids().size(), 300);
    EXPECT_EQ(behalten->warteAuf(QStringLiteral("runde 300 ")), QStringLiteral("runde 300 0"));
    // Beside fresh connections alone a compaction runs between two rounds.
    behalten->toeten();
    int gelaufen = 0;
    for (int i = 0; i < 40 && gelaufen < 2; ++i) {
        const QStringList z = lauf(kA, {QStringLiteral("komprimieren"), datei_}, QStringLiteral("022"));
        ASSERT_EQ(z.size(), 1);
        if (z[0] == QLatin1String("ok 0")) {
            ++gelaufen;
        } else {
            EXPECT_TRUE(z[0].startsWith(QLatin1String("fehler 3045 "))) << qPrintable(z[0]);
        }
    }
    testhilfe::schreibe(stop, {});
    EXPECT_EQ(frisch->ende(), 0);
    for (Archivkind* k : {behalten.get(), frisch.get()}) {
        for (const QString& z : k->zeilen()) {
            if (z.startsWith(QLatin1String("runde ")) || z.startsWith(QLatin1String("ende "))) {
                EXPECT_TRUE(z.endsWith(QLatin1String(" 0"))) << qPrintable(z);
            } else if (z.startsWith(QLatin1String("fehler "))) {
                // Only a wait for the compaction that ran out; never a damaged file.
                EXPECT_TRUE(z.startsWith(QLatin1String("fehler 3356 ")) || z.startsWith(QLatin1String("fehler 3260 ")))
                    << qPrintable(z);
            }
        }
    }
    EXPECT_EQ(frisch->zeilen().constLast(), QStringLiteral("ende 300 0"));
    EXPECT_EQ(vollstaendige(kA).size(), 300);
}

// B may only read and opens first, with no side files there (a hand copy,
// a restore): it makes none, so A's compaction, structure change and saves
// of four processes at once all go through.
TEST_F(ZweiBenutzer, NurLesenderOhneSperrdateienSperrtDenEigentuemerNichtAus) {
    anlegen(QStringLiteral("022"));
    const QString gruppe = ordner_ + QStringLiteral("/Gruppe");
    // The folder is the group's to write, the files are A's alone.
    rechteSetzen(gruppe, kA, kGruppe, 02775);
    const auto sperrdateien = [&] {
        return QDir(gruppe).entryList({QStringLiteral(".*-sperre")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    for (const QString& s : sperrdateien()) ASSERT_TRUE(QFile::remove(gruppe + QLatin1Char('/') + s));
    const QString stop = basis_.filePath(QStringLiteral("stop"));
    testhilfe::schreibe(stop, {});
    EXPECT_EQ(lauf(kB, {QStringLiteral("lesen"), datei_, stop}), QStringList{QStringLiteral("ende 0 0")});
    EXPECT_EQ(lauf(kB, {QStringLiteral("zaehlen"), datei_}), QStringList{});
    for (const QString& s : sperrdateien())
        EXPECT_NE(rechteVon(gruppe + QLatin1Char('/') + s).eigner, kB) << qPrintable(s);

    EXPECT_EQ(lauf(kA, {QStringLiteral("komprimieren"), datei_}, QStringLiteral("022")),
              QStringList{QStringLiteral("ok 0")});
    EXPECT_EQ(lauf(kA, {QStringLiteral("aufbau"), datei_, QStringLiteral("Neu")}, QStringLiteral("022")),
              QStringList{QStringLiteral("ok 0")});
    std::vector<std::unique_ptr<Archivkind>> schreiber;
    for (int i = 0; i < 4; ++i)
        schreiber.push_back(
            als(kA, {QStringLiteral("einzeln"), datei_, QStringLiteral("8")}, QStringLiteral("022"),
                {QStringLiteral("ARCHIVKIND_SEITE=%1").arg(2 << 20), QStringLiteral("ARCHIVKIND_WARTEN=120000")}));
    QList<long> alle;
    for (auto& k : schreiber) {
        EXPECT_EQ(k->ende(180000), 0) << qPrintable(k->fehler().mid(0, 3).join(u'|'));
        alle += k->ids();
    }
    EXPECT_EQ(alle.size(), 32);
    std::sort(alle.begin(), alle.end());
    EXPECT_EQ(vollstaendige(kA), alle);
}

}  // namespace
