#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <openssl/evp.h>
#include <sys/stat.h>

#include "core/Installation.h"
#include "platform/dao/Dao.h"
#include "platform/profile/Profile.h"
#include "support/TestSupport.h"

namespace {

QString einrichten(const QString& ordner, int* exitCode = nullptr) {
    QProcess p;
    p.start(QStringLiteral(BELEGARIUM_SETUP_EXE), {ordner});
    EXPECT_TRUE(p.waitForFinished(60000));
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

QByteArray pruefsumme(const QString& pfad) {
    return QCryptographicHash::hash(testhilfe::lies(pfad), QCryptographicHash::Sha256);
}

// A program folder, a private runtime folder and a message log per test.
class Programm : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        int rc = -1;
        einrichten(home.path(), &rc);
        ASSERT_EQ(rc, 0);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("BELEGARIUM_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), laufzeit.path());
        env.insert(QStringLiteral("BELEGARIUM_MELDUNGSPROTOKOLL"), protokoll());
        env.insert(QStringLiteral("XDG_STATE_HOME"), laufzeit.filePath(QStringLiteral("state")));
    }
    // The program's log (platform/log) in the test's state folder.
    QString log(const QString& programm) const {
        return QString::fromUtf8(
            testhilfe::lies(laufzeit.filePath(QStringLiteral("state/Belegarium/%1.log").arg(programm))));
    }
    // Waits for a condition on the child as long as a busy machine needs
    // (the test's time-out ends a wait that never ends).
    static bool bald(const std::function<bool()>& bedingung) {
        while (!bedingung()) QThread::msleep(20);
        return true;
    }
    QString protokoll() const { return laufzeit.filePath(QStringLiteral("meldungen.txt")); }
    void starte(QProcess& p, const QString& programm = QStringLiteral(BELEGARIUM_EXE)) {
        p.setProcessEnvironment(env);
        p.start(programm, {});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // The running instance writes its process ID into the lock file.
    bool haeltSperre(QProcess& p) {
        const QString datei = laufzeit.filePath(QStringLiteral("Belegarium.lock"));
        for (;;) {
            if (p.state() != QProcess::Running) return false;
            if (testhilfe::lies(datei).trimmed() == QByteArray::number(p.processId())) return true;
            // (Waiting on the process also notices its end.)
            p.waitForFinished(50);
        }
    }

    QTemporaryDir home, laufzeit;
    QProcessEnvironment env;
};

TEST_F(Programm, ZweiteInstanzMeldetSichUndEndet) {
    QProcess erste;
    starte(erste);
    ASSERT_TRUE(haeltSperre(erste));

    QProcess zweite;
    starte(zweite);
    ASSERT_TRUE(zweite.waitForFinished(20000));
    EXPECT_EQ(zweite.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(testhilfe::lies(protokoll()),
              QStringLiteral("Anwendung läuft bereits\tDie Anwendung kann nur einmal gestartet werden.\n").toUtf8());
    EXPECT_EQ(erste.state(), QProcess::Running);

    // Killed, the first frees its lock with its process: a new start runs.
    erste.kill();
    ASSERT_TRUE(erste.waitForFinished(10000));
    QProcess dritte;
    starte(dritte);
    EXPECT_TRUE(haeltSperre(dritte));
    QThread::msleep(300);
    EXPECT_EQ(dritte.state(), QProcess::Running);
    dritte.kill();
    dritte.waitForFinished(10000);
    EXPECT_EQ(testhilfe::lies(protokoll()).count('\n'), 1);
}

// Pages that a run decrypted into TEMP, left there when it was killed
// (SIGKILL), are gone at the next start of Belegarium (before its login
// window shows) or of Flinkor; a Flinkor started while Belegarium runs
// leaves them to it.
TEST_F(Programm, TempdateienEinesGetoetetenLaufsGehenBeimNaechstenStart) {
    const QString temp = home.filePath(QStringLiteral("TEMP"));
    const QStringList reste = {QStringLiteral("Bild1.JPG"), QStringLiteral("Bild2.TIF"), QStringLiteral("3Datei.PDF"),
                               QStringLiteral("Mail1-Anlagen/rechnung.pdf")};
    const auto tempLeer = [&] {
        return QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    };
    const auto fensterGeladen = [](const QProcess& p) {
        return testhilfe::lies(QStringLiteral("/proc/%1/maps").arg(p.processId())).contains("/belegarium_fenster.so");
    };
    for (const bool mitFlinkor : {false, true}) {
        SCOPED_TRACE(mitFlinkor ? "Flinkor" : "Belegarium");
        // A run past its login window, whose viewer wrote its pages, then killed.
        QProcess lauf;
        starte(lauf);
        ASSERT_TRUE(bald([&] { return lauf.state() != QProcess::Running || fensterGeladen(lauf); }));
        ASSERT_EQ(lauf.state(), QProcess::Running);
        for (const QString& r : reste) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(temp + QLatin1Char('/') + r).path()));
            testhilfe::schreibe(temp + QLatin1Char('/') + r, "entschluesselt");
        }
        if (mitFlinkor) {
            // Beside the running program, Flinkor leaves its files alone.
            QProcess daneben;
            starte(daneben, QStringLiteral(FLINKOR_EXE));
            EXPECT_TRUE(bald([&] { return log(QStringLiteral("Flinkor")).contains(QStringLiteral("TEMP bleibt")); }));
            daneben.kill();
            daneben.waitForFinished(10000);
            EXPECT_FALSE(tempLeer());
        }
        ::kill(static_cast<pid_t>(lauf.processId()), SIGKILL);
        ASSERT_TRUE(lauf.waitForFinished(10000));
        ASSERT_FALSE(tempLeer());

        const QString entfernt = QStringLiteral("Reste eines abgebrochenen Laufs aus TEMP entfernt: 4");
        QProcess naechster;
        if (mitFlinkor) {
            starte(naechster, QStringLiteral(FLINKOR_EXE));
            // It says so once it is done.
            EXPECT_TRUE(bald([&] { return log(QStringLiteral("Flinkor")).contains(entfernt); }));
            EXPECT_TRUE(tempLeer());
            naechster.kill();
            naechster.waitForFinished(10000);
        } else {
            // Ends as soon as its login window is drawn: TEMP is empty by then.
            env.insert(QStringLiteral("BELEGARIUM_STARTMESSUNG"), QStringLiteral("1"));
            starte(naechster);
            env.remove(QStringLiteral("BELEGARIUM_STARTMESSUNG"));
            ASSERT_TRUE(naechster.waitForFinished(20000));
            EXPECT_EQ(QString::fromLatin1(naechster.readAllStandardOutput()).trimmed(), QStringLiteral("angezeigt"));
            EXPECT_TRUE(tempLeer());
            EXPECT_TRUE(log(QStringLiteral("Belegarium")).contains(entfernt));
        }
    }
}

// A follow-up file of an older version, without a key and holding a
// record's note, is taken over at the next start of Flinkor or of
// Belegarium (before its login window shows) into one keyed with the
// installation's archive key, mode 0600: the rows are there with the key,
// the note is in no file of the program folder any more.
TEST_F(Programm, AlteWiedervorlageWirdBeimStartVerschluesselt) {
    namespace dao = platform::dao;
    const QString wv = home.filePath(QStringLiteral("Wiedervorlage.mdb"));
    const QString notiz = QStringLiteral("Notiz-Marke-0815");
    const QString kennwort = core::ladeInstallation(home.filePath(QStringLiteral("Installation.ini"))).archivkennwort;
    const auto mitMarke = [&] {
        QStringList r;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString d = it.next(); testhilfe::lies(d).contains(notiz.toUtf8())) r << d;
        return r;
    };
    for (const bool mitFlinkor : {true, false}) {
        SCOPED_TRACE(mitFlinkor ? "Flinkor" : "Belegarium");
        QFile::remove(wv);
        {
            dao::Database db = dao::createDatabase(wv);
            dao::TableDef td = db.createTableDef(QStringLiteral("Wiedervorlage"));
            const std::pair<const char*, int> felder[] = {
                {"Vorlagedatum", dao::dbDate},  {"Stichwort", dao::dbText},   {"DBDatei", dao::dbText},
                {"DBName", dao::dbText},        {"DocID", dao::dbLong},       {"Notizen", dao::dbMemo},
                {"Blattzahl", dao::dbInteger},  {"Erweiterung", dao::dbText}, {"Datenbanktyp", dao::dbText},
                {"Ablagelaufwerk", dao::dbText}};
            for (const auto& [name, typ] : felder)
                td.fields().append(td.createField(QString::fromLatin1(name), typ, typ == dao::dbText ? 100 : 0));
            db.tableDefs().append(td);
            for (int i = 1; i <= 2; ++i)
                db.execute(
                    QStringLiteral("INSERT INTO Wiedervorlage VALUES (?, 'alt', '/a/A.mdb', 'A', ?, ?, 1, 'TIF', "
                                   "'Normal', ' ')"),
                    {QDate(2027, 1, i), i, notiz});
            db.close();
        }
        ASSERT_EQ(mitMarke(), QStringList{wv});
        QProcess lauf;
        if (mitFlinkor) {
            starte(lauf, QStringLiteral(FLINKOR_EXE));
            const QString uebernommen = QStringLiteral("Wiedervorlage.mdb verschlüsselt übernommen");
            EXPECT_TRUE(bald([&] { return log(QStringLiteral("Flinkor")).contains(uebernommen); }));
            lauf.kill();
            lauf.waitForFinished(10000);
        } else {
            env.insert(QStringLiteral("BELEGARIUM_STARTMESSUNG"), QStringLiteral("1"));
            starte(lauf);
            env.remove(QStringLiteral("BELEGARIUM_STARTMESSUNG"));
            ASSERT_TRUE(lauf.waitForFinished(20000));
            EXPECT_EQ(QString::fromLatin1(lauf.readAllStandardOutput()).trimmed(), QStringLiteral("angezeigt"));
        }
        EXPECT_EQ(mitMarke(), QStringList{});
        EXPECT_EQ(testhilfe::modus(wv), 0600);
        EXPECT_EQ(testhilfe::fehlerVon([&] { dao::openDatabase(wv).close(); }), dao::err::NotValidPassword);
        dao::Database db = dao::openDatabase(wv, kennwort);
        dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT DocID, Notizen FROM Wiedervorlage"), dao::dbOpenSnapshot);
        QStringList zeilen;
        for (; !rs.eof(); rs.moveNext()) zeilen << rs.value(0).toString() + QLatin1Char('|') + rs.value(1).toString();
        EXPECT_EQ(zeilen, (QStringList{"1|" + notiz, "2|" + notiz}));
        rs.close();
        db.close();
    }
}

// The windows after the login are a module that the program loads while
// its login window shows; a program folder without it gets a message that
// names the file and why, and the program ends, its lock freed.
TEST_F(Programm, FenstermodulLaedtHinterDerAnmeldung) {
    const QString modul =
        QFileInfo(QStringLiteral(BELEGARIUM_EXE)).absolutePath() + QStringLiteral("/belegarium_fenster.so");
    ASSERT_TRUE(QFileInfo::exists(modul));
    const auto geladen = [](const QProcess& p) {
        return testhilfe::lies(QStringLiteral("/proc/%1/maps").arg(p.processId())).contains("/belegarium_fenster.so");
    };
    QProcess mit;
    starte(mit);
    while (mit.state() == QProcess::Running && !geladen(mit)) mit.waitForFinished(20);
    EXPECT_TRUE(geladen(mit));
    EXPECT_EQ(mit.state(), QProcess::Running);
    mit.kill();
    mit.waitForFinished(10000);
    EXPECT_EQ(testhilfe::lies(protokoll()), QByteArray());

    // The program and its shared library, copied without the module.
    QTemporaryDir ohneModul;
    const QString programm = ohneModul.filePath(QStringLiteral("Belegarium"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BELEGARIUM_EXE), programm));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BELEGARIUM_BASIS),
                            ohneModul.filePath(QFileInfo(QStringLiteral(BELEGARIUM_BASIS)).fileName())));
    QProcess ohne;
    starte(ohne, programm);
    ASSERT_TRUE(ohne.waitForFinished(20000));
    EXPECT_EQ(ohne.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ohne.exitCode(), 1);
    // The log writes a line break as "\r\n".
    const QString meldung = QString::fromUtf8(testhilfe::lies(protokoll()));
    EXPECT_TRUE(meldung.startsWith(QStringLiteral("Fehler\tDie Programmdatei ") +
                                   ohneModul.filePath(QStringLiteral("belegarium_fenster.so")) +
                                   QStringLiteral(" kann nicht geladen werden:\\r\\n")))
        << meldung.toStdString();
    // The loader's own reason follows, in the desktop's language.
    EXPECT_TRUE(meldung.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << meldung.toStdString();
    EXPECT_FALSE(QFileInfo::exists(laufzeit.filePath(QStringLiteral("Belegarium.lock"))));
}

TEST_F(Programm, EinrichtungLaesstEinenFertigenOrdnerStehen) {
    const QString ini = home.filePath(QStringLiteral("Installation.ini"));
    const QString mdb = home.filePath(QStringLiteral("Verwaltung.mdb"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const core::Installation inst = core::ladeInstallation(ini);
    EXPECT_EQ(inst.archivkennwort.size(), 32);
    EXPECT_FALSE(inst.startkennwort.isEmpty());
    // Verwaltung.mdb is keyed: its bytes are no plain SQLite file.
    EXPECT_FALSE(testhilfe::lies(mdb).startsWith("SQLite format 3"));

    const QByteArray vorherIni = pruefsumme(ini), vorherMdb = pruefsumme(mdb);
    int rc = -1;
    const QString ausgabe = einrichten(home.path(), &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(pruefsumme(ini), vorherIni);
    EXPECT_EQ(pruefsumme(mdb), vorherMdb);
    EXPECT_FALSE(ausgabe.contains(inst.archivkennwort));
    EXPECT_FALSE(ausgabe.contains(inst.startkennwort));

    // A fresh folder: the tool names where the first access is, never the secrets.
    QTemporaryDir neu;
    const QString ordner = neu.filePath(QStringLiteral("prog"));
    const QString text = einrichten(ordner, &rc);
    EXPECT_EQ(rc, 0);
    const core::Installation frisch = core::ladeInstallation(ordner + QStringLiteral("/Installation.ini"));
    EXPECT_TRUE(text.contains(QStringLiteral("Installation.ini"))) << text.toStdString();
    EXPECT_FALSE(text.contains(frisch.startkennwort));
    EXPECT_FALSE(text.contains(frisch.archivkennwort));
    EXPECT_NE(frisch.archivkennwort, inst.archivkennwort);
}

TEST_F(Programm, EinrichtungBringtFormatlistenUndDemoarchivMit) {
    const core::Installation inst = core::ladeInstallation(home.filePath(QStringLiteral("Installation.ini")));
    for (const char* liste : {"Formate.txt", "MMFormate.txt", "FremdFormate.txt", "tips.tip"})
        EXPECT_FALSE(testhilfe::lies(home.filePath(QLatin1String(liste))).isEmpty()) << liste;
    // The demo archive opens with the installation's archive password and holds records.
    auto db =
        platform::dao::openDatabase(home.filePath(QStringLiteral("Demo-Archiv/DEMO-ARCHIV.mdb")), inst.archivkennwort);
    auto rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"));
    EXPECT_GT(rs.recordCount(), 0);

    // A list the user edited survives a second run of the tool.
    QTemporaryDir neu;
    const QString ordner = neu.filePath(QStringLiteral("prog"));
    QDir().mkpath(ordner);
    testhilfe::schreibe(ordner + QStringLiteral("/Formate.txt"), "PDF\r\n");
    int rc = -1;
    einrichten(ordner, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testhilfe::lies(ordner + QStringLiteral("/Formate.txt")), QByteArray("PDF\r\n"));
    EXPECT_FALSE(testhilfe::lies(ordner + QStringLiteral("/MMFormate.txt")).isEmpty());
}

// The manual of every "Hilfe" and the inbox's desktop picture come with the
// setup; a manual left from an older program is replaced by the current one.
TEST_F(Programm, EinrichtungBringtHandbuchUndPostkorbsymbolMit) {
    const QByteArray handbuch = testhilfe::lies(home.filePath(QStringLiteral("handbuch_Vellura.html")));
    for (const char* kapitel : {"Anmeldung", "Erfassung", "Suchen", "Trefferlisten", "Dokumentanzeige", "Wiedervorlage",
                                "Mail-Archiv", "Administration", "Flinkor"})
        EXPECT_TRUE(handbuch.contains(QByteArray(". ") + kapitel + "</h2>")) << kapitel;
    EXPECT_FALSE(handbuch.contains("<script"));
    const QImage symbol(home.filePath(QStringLiteral("Postkorb.ico")));
    EXPECT_FALSE(symbol.isNull());

    testhilfe::schreibe(home.filePath(QStringLiteral("handbuch_Vellura.html")), "<html>alt</html>");
    int rc = -1;
    einrichten(home.path(), &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testhilfe::lies(home.filePath(QStringLiteral("handbuch_Vellura.html"))), handbuch);
}

// The archive password and the keys derived from it live only in the
// installation file and in memory: not in the command line or environment
// of a program that holds an archive open, and in no other file of the
// program folder, its TEMP or the message log, even after a kill.
TEST_F(Programm, KennwortUndSchluesselNurInDerInstallation) {
    const QString ini = home.filePath(QStringLiteral("Installation.ini"));
    const core::Installation inst = core::ladeInstallation(ini);
    const QString demo = QFileInfo(home.filePath(QStringLiteral("Demo-Archiv/DEMO-ARCHIV.mdb"))).canonicalFilePath();
    ASSERT_FALSE(demo.isEmpty());
    // Flinkor opens the archive it filed into last at its start, and keeps it.
    ASSERT_TRUE(platform::profile::WritePrivateProfileString(QStringLiteral("Datenbank"), QStringLiteral("LastDB"),
                                                             demo, home.filePath(QStringLiteral("Archiv.ini"))));
    QProcess flinkor;
    flinkor.setProcessEnvironment(env);
    flinkor.start(QStringLiteral(FLINKOR_EXE), {});
    ASSERT_TRUE(flinkor.waitForStarted(10000));
    const QString proc = QStringLiteral("/proc/%1/").arg(flinkor.processId());
    bool offen = false;
    while (!offen && flinkor.state() == QProcess::Running) {
        for (const QFileInfo& fd : QDir(proc + QStringLiteral("fd")).entryInfoList(QDir::Files | QDir::System))
            offen |= fd.symLinkTarget() == demo;
        if (!offen) flinkor.waitForFinished(50);
    }
    ASSERT_TRUE(offen);
    const QByteArray aufruf = testhilfe::lies(proc + QStringLiteral("cmdline"));
    const QByteArray umgebung = testhilfe::lies(proc + QStringLiteral("environ"));
    ASSERT_FALSE(umgebung.isEmpty());
    flinkor.kill();
    ASSERT_TRUE(flinkor.waitForFinished(10000));

    QStringList dateien;
    for (const QString& wurzel : {home.path(), laufzeit.path()}) {
        QDirIterator it(wurzel, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) dateien << it.next();
    }
    dateien.removeAll(ini);
    const QByteArray pw = inst.archivkennwort.toUtf8();
    QList<QByteArray> geheim{
        pw, inst.startkennwort.toUtf8(),
        QByteArray(reinterpret_cast<const char*>(inst.archivkennwort.utf16()), inst.archivkennwort.size() * 2)};
    int verschluesselt = 0;
    for (const QString& d : dateien) {
        const QByteArray kopf = testhilfe::lies(d).left(16);
        if (kopf.size() < 16 || kopf.startsWith("SQLite format 3") || d.endsWith(QLatin1String("-journal"))) continue;
        if (!d.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive) &&
            !d.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
            continue;
        // SQLCipher's key of the file: the password through PBKDF2 with the file's salt.
        QByteArray key(32, '\0');
        ASSERT_EQ(
            PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(kopf.constData()),
                              16, 256000, EVP_sha512(), 32, reinterpret_cast<unsigned char*>(key.data())),
            1);
        geheim << key << key.toHex() << key.toHex().toUpper();
        ++verschluesselt;
    }
    EXPECT_GE(verschluesselt, 3);  // the administration, the demo archive and its DATEN.DAT
    for (const QByteArray& g : geheim) {
        EXPECT_FALSE(aufruf.contains(g));
        EXPECT_FALSE(umgebung.contains(g));
        for (const QString& d : dateien) EXPECT_FALSE(testhilfe::lies(d).contains(g)) << d.toStdString();
    }
}

}  // namespace
