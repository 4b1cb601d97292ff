// The files beside a database: a side file or journal that another member
// of the folder's group replaced, the rights of files this layer makes,
// what an interrupted save leaves. Other programs are real child processes
// (fork).

#include "Sperrenumgebung.h"

namespace {

using namespace sperrtest;

// A side file that another member of the folder's group replaced by
// something else (a folder, a FIFO, a link, a second name of the database or
// of another file, a file of an owner outside the database's group): work on
// the whole file and saves are refused, naming the side file, nothing is
// written into it, followed or created where it points, and connections
// still open and read.
TEST_F(DaoSperren, UnbrauchbareSperrdateiVerhindertArbeitAmGanzenFileUndSpeichern) {
    QTemporaryDir draussen;
    const QString fremd = draussen.filePath(QStringLiteral("fremd.txt"));
    const QString fehlt = draussen.filePath(QStringLiteral("fehlt.txt"));
    {
        QFile f(fremd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("unberührt");
    }
    const auto verknuepfen = [](const QString& ziel, const QString& p) {
        ASSERT_EQ(::link(QFile::encodeName(ziel).constData(), QFile::encodeName(p).constData()), 0);
    };
    struct Fall {
        const char* was;
        std::function<void(const QString&)> legen;
        bool nurAlsRoot = false;
    };
    const std::vector<Fall> faelle = {
        {"Ordner", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }},
        {"FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0666), 0); }},
        {"Verknüpfung auf eine Datei", [&](const QString& p) { ASSERT_TRUE(QFile::link(fremd, p)); }},
        {"Verknüpfung ins Leere", [&](const QString& p) { ASSERT_TRUE(QFile::link(fehlt, p)); }},
        {"zweiter Name der Datenbank", [&](const QString& p) { verknuepfen(datei_, p); }},
        {"zweiter Name einer anderen Datei", [&](const QString& p) { verknuepfen(fremd, p); }},
        {"Datei eines Fremden",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 61239, 61239), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0666), 0);
         },
         true},
    };
    const QByteArray anfang = testhilfe::lies(datei_).left(4096);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        if (f.nurAlsRoot && ::geteuid() != 0) continue;
        QFile::remove(seitendatei());
        QDir(seitendatei()).removeRecursively();
        f.legen(seitendatei());
        for (const bool ganz : {true, false}) {
            try {
                if (ganz) {
                    compactInPlace(datei_, kKennwort);
                } else {
                    Database db = openDatabase(datei_, kKennwort);
                    EXPECT_EQ(daotest::column(db.openRecordset(QStringLiteral("Archivdaten")), QStringLiteral("Name")),
                              QStringList{QStringLiteral("erster")});
                    db.beginTrans();
                    db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('trotzdem')"));
                    db.commitTrans();
                }
                ADD_FAILURE() << (ganz ? "komprimiert" : "gespeichert");
            } catch (const platform::Error& e) {
                EXPECT_EQ(e.number(), err::CannotLock);
                EXPECT_TRUE(e.description().contains(seitendatei())) << qPrintable(e.description());
                EXPECT_TRUE(e.description().contains(ganz ? QStringLiteral("Komprimieren")
                                                          : QStringLiteral("Speichern ist so nicht möglich")))
                    << qPrintable(e.description());
            }
        }
        EXPECT_EQ(daotest::hashOf(fremd), QCryptographicHash::hash("unberührt", QCryptographicHash::Sha256));
        EXPECT_FALSE(QFileInfo::exists(fehlt));
        EXPECT_EQ(QDir(draussen.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("fremd.txt")});
        // Nothing of the queue in the database's first pages (its key's salt).
        EXPECT_EQ(testhilfe::lies(datei_).left(4096), anfang);
    }
    QFile::remove(seitendatei());
    EXPECT_EQ(namen(), QStringList{QStringLiteral("erster")});
}

// Files made here take their folder's way: group-writable in a
// group-writable folder as far as the umask lets them, the group of a
// setgid folder; the side file takes the database's mode. A compaction
// keeps owner, group and mode of the file.
TEST_F(DaoSperren, DateienFolgenDemOrdnerUndBehaltenIhreRechte) {
    if (::geteuid() != 0) GTEST_SKIP() << "nur als root: Dateien bekommen fremde Besitzer und Gruppen";
    constexpr gid_t kGruppe = 61236;
    struct Fall {
        mode_t ordner, umask, erwartet;
    };
    const Fall faelle[] = {{02775, 002, 0664}, {0755, 002, 0644}, {02775, 022, 0644}, {02770, 007, 0660}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(QStringLiteral("Ordner %1, umask %2").arg(f.ordner, 0, 8).arg(f.umask, 0, 8).toStdString());
        const QString ordner = dir_.filePath(QStringLiteral("o%1%2").arg(f.ordner, 0, 8).arg(f.umask, 0, 8));
        ASSERT_TRUE(QDir().mkdir(ordner));
        const QByteArray o = QFile::encodeName(ordner);
        ASSERT_EQ(::chown(o.constData(), 0, kGruppe), 0);
        ASSERT_EQ(::chmod(o.constData(), f.ordner), 0);
        const mode_t alt = ::umask(f.umask);
        const QString neu = ordner + QStringLiteral("/NEU.mdb");
        {
            Database db = createDatabase(neu, kKennwort);
            daotest::tabelleMitNamen(db, QStringLiteral("T"), {QStringLiteral("a")});
        }
        compactDatabase(neu, ordner + QStringLiteral("/KOPIE.mdb"), kKennwort);
        ::umask(alt);
        for (const QString& d :
             {neu, ordner + QStringLiteral("/KOPIE.mdb"), ordner + QStringLiteral("/.NEU.mdb-sperre")}) {
            SCOPED_TRACE(d.toStdString());
            EXPECT_EQ(modusVon(d), f.erwartet);
            EXPECT_EQ(QFileInfo(d).groupId(), (f.ordner & S_ISGID) ? kGruppe : 0u);
        }
    }
    // The side file of an existing database: writable by whoever may write it.
    ASSERT_EQ(::chmod(QFile::encodeName(datei_).constData(), 0660), 0);
    QFile::remove(seitendatei());
    openDatabase(datei_, kKennwort).close();
    EXPECT_EQ(modusVon(seitendatei()), 0660u);

    // Compaction of another desk's file.
    {
        Database db = openDatabase(datei_, kKennwort);
        db.beginTrans();
        for (int i = 0; i < 2000; ++i)
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES (?)"), {QString(50, QChar(u'x'))});
        db.commitTrans();
        db.execute(QStringLiteral("DELETE FROM Archivdaten WHERE Name <> 'erster'"));
    }
    const QByteArray n = QFile::encodeName(datei_);
    ASSERT_EQ(::chown(n.constData(), 61234, kGruppe), 0);
    ASSERT_EQ(::chmod(n.constData(), 0640), 0);
    const qint64 vorher = QFileInfo(datei_).size();
    compactInPlace(datei_, kKennwort, dir_.filePath(QStringLiteral("ARCHIV.$$$")));
    struct stat st {};
    ASSERT_EQ(::stat(n.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 61234u);
    EXPECT_EQ(st.st_gid, kGruppe);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_LT(QFileInfo(datei_).size(), vorher);
    EXPECT_EQ(namen(), QStringList{QStringLiteral("erster")});
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("ARCHIV.$$$"))));
}

// What another member of the folder's group puts in place of the
// compaction's copy once the engine has written it (a symbolic link, a
// second name of another file, a file of the compacting user moved there):
// no file of the user changes its mode through it, nothing of it is
// removed, and the compaction is refused with the file as it was.
TEST_F(DaoSperren, VerknuepfungStattDerKopieAendertKeineRechte) {
    const QString privat = dir_.filePath(QStringLiteral("privat"));
    const QString kopie = dir_.filePath(QStringLiteral("ARCHIV.$$$"));
    struct Fall {
        const char* was;
        std::function<int(const char*, const char*)> legen;
        QString danach;  // where the private file is afterwards
    };
    const std::vector<Fall> faelle = {{"Verknüpfung", ::symlink, privat},
                                      {"zweiter Name", ::link, privat},
                                      {"eigene Datei dorthin verschoben", ::rename, kopie}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        testhilfe::schreibe(privat, "geheim");
        ASSERT_EQ(::chmod(QFile::encodeName(privat).constData(), 0600), 0);
        detail::setKompaktierpruefpunkt([&](int schritt) {
            if (schritt != 0) return;
            const QByteArray k = QFile::encodeName(kopie);
            ASSERT_EQ(::rename(k.constData(), (k + ".weg").constData()), 0);
            ASSERT_EQ(f.legen(QFile::encodeName(privat).constData(), k.constData()), 0);
        });
        const QByteArray vorher = testhilfe::lies(datei_);
        EXPECT_NE(fehlerNummer([&] { compactInPlace(datei_, kKennwort, kopie); }), 0);
        detail::setKompaktierpruefpunkt({});
        EXPECT_EQ(testhilfe::lies(datei_), vorher);
        EXPECT_EQ(modusVon(f.danach), 0600u);
        EXPECT_EQ(testhilfe::lies(f.danach), QByteArray("geheim"));
        QFile::remove(kopie);
        QFile::remove(kopie + QStringLiteral(".weg"));
    }
    EXPECT_EQ(namen(), QStringList{QStringLiteral("erster")});
}

// What lies under the names of the engine's journals but is no regular file
// (a FIFO would keep an open waiting for good, a link would make the engine
// write where it points): saves and their clean-up never wait on it, and a
// journal that cannot be used is named.
TEST_F(DaoSperren, JournaleDieKeineDateienSindHaltenNichtAuf) {
    const QString daten = dir_.filePath(QStringLiteral("DATEN.DAT"));
    {
        Database d = createDatabase(daten, kKennwort);
        daotest::tabelleMitNamen(d, QStringLiteral("Dokumente"), {});
    }
    QTemporaryDir draussen;
    const QString fifoDraussen = draussen.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoDraussen).constData(), 0666), 0);
    const QString fifoHier = dir_.filePath(QStringLiteral("ARCHIV.mdb-journal-x"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoHier).constData(), 0666), 0);
    auto superjournal = [&](const QString& name, const QByteArray& inhalt) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    };
    // Named like super-journals: a FIFO, a link to one, and files that name
    // a FIFO beside the archive and one outside its folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.filePath(QStringLiteral("ARCHIV.mdb-mj0A1B2C3D"))).constData(), 0666), 0);
    ASSERT_TRUE(QFile::link(fifoDraussen, dir_.filePath(QStringLiteral("ARCHIV.mdb-mj11111111"))));
    superjournal(QStringLiteral("ARCHIV.mdb-mj22222222"), QFile::encodeName(fifoHier) + '\0');
    superjournal(QStringLiteral("ARCHIV.mdb-mj33333333"), QFile::encodeName(fifoDraussen) + '\0');
    superjournal(QStringLiteral("ARCHIV.mdb-mj44444444"),
                 QFile::encodeName(dir_.filePath(QStringLiteral("weg-journal"))) + '\0');
    {
        Database db = openDatabase(datei_, kKennwort);
        db.attach(daten, QStringLiteral("daten"));
        db.beginTrans();
        db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('gespeichert')"));
        db.execute(QStringLiteral("INSERT INTO daten.Dokumente (Name) VALUES ('seite')"));
        db.commitTrans();
    }
    EXPECT_EQ(namen(), (QStringList{QStringLiteral("erster"), QStringLiteral("gespeichert")}));
    // The leftover that names nothing is cleaned up; the rest is left alone.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*-mj*")}, QDir::AllEntries | QDir::System),
              (QStringList{QStringLiteral("ARCHIV.mdb-mj0A1B2C3D"), QStringLiteral("ARCHIV.mdb-mj11111111"),
                           QStringLiteral("ARCHIV.mdb-mj22222222"), QStringLiteral("ARCHIV.mdb-mj33333333")}));

    // The rollback journal itself.
    const QString fremd = draussen.filePath(QStringLiteral("fremd"));
    {
        QFile f(fremd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("unberührt");
    }
    const QString journal = datei_ + QStringLiteral("-journal");
    struct Fall {
        const char* was;
        std::function<void()> legen;
    };
    const std::vector<Fall> faelle = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0666), 0); }},
        {"Verknüpfung ins Leere",
         [&] { ASSERT_TRUE(QFile::link(draussen.filePath(QStringLiteral("nichts")), journal)); }},
        {"Verknüpfung auf eine Datei", [&] { ASSERT_TRUE(QFile::link(fremd, journal)); }},
        // A second name of the database itself: played back or emptied as a
        // journal, it would take the database with it.
        {"zweiter Name der Datenbank",
         [&] { ASSERT_EQ(::link(QFile::encodeName(datei_).constData(), QFile::encodeName(journal).constData()), 0); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        f.legen();
        try {
            Database db = openDatabase(datei_, kKennwort);
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('nicht')"));
            ADD_FAILURE() << "geschrieben";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), err::CannotOpen);
            EXPECT_TRUE(e.description().contains(journal)) << qPrintable(e.description());
        }
        EXPECT_FALSE(QFileInfo::exists(draussen.filePath(QStringLiteral("nichts"))));
        EXPECT_EQ(daotest::hashOf(fremd), QCryptographicHash::hash("unberührt", QCryptographicHash::Sha256));
        QFile::remove(journal);
    }
    EXPECT_EQ(namen(), (QStringList{QStringLiteral("erster"), QStringLiteral("gespeichert")}));
}

// A file out of this user's reach (under a narrow umask another desk's
// folder or file may be closed to this one) is named as unreadable, not as
// missing.
TEST_F(DaoSperren, FehlendesLeserechtWirdAlsSolchesGemeldet) {
    if (::geteuid() != 0) GTEST_SKIP() << "nur als root: das Kind läuft unter einem eigenen Benutzer";
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    const QString zu = dir_.filePath(QStringLiteral("zu"));
    ASSERT_TRUE(QDir().mkdir(zu));
    createDatabase(zu + QStringLiteral("/ZU.mdb"), kKennwort).close();
    ASSERT_EQ(::chmod(QFile::encodeName(zu).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(datei_).constData(), 0600), 0);
    const QString offen = dir_.filePath(QStringLiteral("OFFEN.mdb"));
    createDatabase(offen, kKennwort).close();
    ASSERT_EQ(::chmod(QFile::encodeName(offen).constData(), 0644), 0);
    for (const QString& datei : {zu + QStringLiteral("/ZU.mdb"), datei_}) {
        for (const bool angehaengt : {false, true}) {
            SCOPED_TRACE(datei.toStdString() + (angehaengt ? " angehängt" : " geöffnet"));
            Kind k([datei, offen, angehaengt](Kind&) {
                if (::setresgid(61238, 61238, 61238) != 0 || ::setresuid(61238, 61238, 61238) != 0) return 7;
                if (angehaengt)
                    openDatabase(offen, kKennwort).attach(datei, QStringLiteral("daten"));
                else
                    openDatabase(datei, kKennwort).close();
                return 0;
            });
            const std::string z = k.naechste();
            EXPECT_EQ(z.rfind("fehler 3112 ", 0), 0u) << z;
            EXPECT_NE(z.find(datei.toStdString()), std::string::npos) << z;
        }
    }
}

// What lies under the name of a compaction's copy or of its journal: a
// leftover file of a killed compaction is removed by the next desk that
// opens the file for writing; anything else is named by the compaction
// that it keeps from running, and left alone.
TEST_F(DaoSperren, ResteUnterDemNamenDerKopieWerdenEntferntOderGenannt) {
    const QString kopie = dir_.filePath(QStringLiteral("ARCHIV.$$$"));
    const QStringList reste{kopie, kopie + QStringLiteral("-journal"), datei_ + QStringLiteral(".kompakt"),
                            datei_ + QStringLiteral(".kompakt-journal")};
    for (const QString& r : reste) {
        QFile f(r);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("halbe Kopie");
    }
    openDatabase(datei_, kKennwort).close();
    for (const QString& r : reste) EXPECT_FALSE(QFileInfo::exists(r)) << qPrintable(r);

    QTemporaryDir draussen;
    const QString fremd = draussen.filePath(QStringLiteral("fremd"));
    {
        QFile f(fremd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("unberührt");
    }
    struct Fall {
        const char* was;
        QString pfad;
        std::function<void(const QString&)> legen;
    };
    const auto ordner = [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); };
    const auto fifo = [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0666), 0); };
    const std::vector<Fall> faelle = {
        {"Ordner als Kopie", kopie, ordner},
        {"FIFO als Kopie", kopie, fifo},
        {"Verknüpfung als Kopie", kopie, [&](const QString& p) { ASSERT_TRUE(QFile::link(fremd, p)); }},
        {"Ordner als Journal der Kopie", kopie + QStringLiteral("-journal"), ordner},
        {"FIFO als Journal der Kopie", kopie + QStringLiteral("-journal"), fifo},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        f.legen(f.pfad);
        openDatabase(datei_, kKennwort).close();
        try {
            compactInPlace(datei_, kKennwort, kopie);
            ADD_FAILURE() << "komprimiert";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), err::CannotOpen);
            EXPECT_TRUE(e.description().contains(f.pfad)) << qPrintable(e.description());
        }
        EXPECT_TRUE(QFileInfo(f.pfad).exists() || QFileInfo(f.pfad).isSymLink());
        EXPECT_EQ(daotest::hashOf(fremd), QCryptographicHash::hash("unberührt", QCryptographicHash::Sha256));
        if (!QFile::remove(f.pfad)) QDir(f.pfad).removeRecursively();
    }
    EXPECT_NO_THROW(compactInPlace(datei_, kKennwort, kopie));
    EXPECT_EQ(namen(), QStringList{QStringLiteral("erster")});
}

// A journal left by an interrupted save beside a file that this desk opens
// only for reading: it cannot roll it back, and the message names the
// journal instead of calling the file damaged; a desk that may write rolls
// it back at its next open.
TEST_F(DaoSperren, UnterbrochenesSpeichernWirdBeimLesenGenannt) {
    const QString kopie = dir_.filePath(QStringLiteral("KOPIE.mdb"));
    {
        Database db = openDatabase(datei_, kKennwort);
        db.beginTrans();
        // Until the engine has written pages into the file itself: from then
        // on the journal is needed to put the file back.
        const QString journal = datei_ + QStringLiteral("-journal");
        const QByteArray magie("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
        const auto anfang = [&] {
            QFile f(journal);
            return f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray();
        };
        for (int i = 0; i < 200000 && (i % 500 != 0 || anfang() != magie); ++i)
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES (?)"),
                       {QString(50, QChar(u'a' + i % 26))});
        ASSERT_EQ(anfang(), magie);
        // The file and its journal as a desk switched off now leaves them.
        ASSERT_TRUE(QFile::copy(datei_, kopie));
        ASSERT_TRUE(QFile::copy(datei_ + QStringLiteral("-journal"), kopie + QStringLiteral("-journal")));
        db.rollback();
    }
    OpenOptions lesen;
    lesen.readOnly = true;
    try {
        openDatabase(kopie, kKennwort, lesen);
        ADD_FAILURE() << "geöffnet";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::CannotOpen);
        EXPECT_TRUE(e.description().contains(kopie + QStringLiteral("-journal"))) << qPrintable(e.description());
    }
    openDatabase(kopie, kKennwort).close();
    EXPECT_FALSE(QFileInfo::exists(kopie + QStringLiteral("-journal")));
    EXPECT_EQ(daotest::column(openDatabase(kopie, kKennwort, lesen).openRecordset(QStringLiteral("Archivdaten")),
                              QStringLiteral("Name")),
              QStringList{QStringLiteral("erster")});
}

// An interrupted save of a document store attached to a database whose
// journal merely lies there (empty at its head, as a killed compaction's
// exclusive lock leaves it): a desk that may only read names the journal of
// the interrupted save.
TEST_F(DaoSperren, UnterbrochenesSpeichernNenntDasHeisseJournal) {
    const QString daten = dir_.filePath(QStringLiteral("DATEN.DAT"));
    const QString kopie = dir_.filePath(QStringLiteral("KOPIE.DAT"));
    {
        Database d = createDatabase(daten, kKennwort);
        daotest::tabelleMitNamen(d, QStringLiteral("Dokumente"), {});
        d.beginTrans();
        const QByteArray magie("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
        for (int i = 0; i < 200000 && (i % 500 != 0 || testhilfe::lies(daten + "-journal").left(8) != magie); ++i)
            d.execute(QStringLiteral("INSERT INTO Dokumente (Name) VALUES (?)"), {QString(50, QChar(u'a' + i % 26))});
        ASSERT_EQ(testhilfe::lies(daten + "-journal").left(8), magie);
        ASSERT_TRUE(QFile::copy(daten, kopie));
        ASSERT_TRUE(QFile::copy(daten + QStringLiteral("-journal"), kopie + QStringLiteral("-journal")));
        d.rollback();
    }
    testhilfe::schreibe(datei_ + QStringLiteral("-journal"), QByteArray(4096, '\0'));
    OpenOptions lesen;
    lesen.readOnly = true;
    try {
        Database db = openDatabase(datei_, kKennwort, lesen);
        db.attach(kopie, QStringLiteral("daten"));
        daotest::column(db.openRecordset(QStringLiteral("daten.Dokumente")), QStringLiteral("Name"));
        ADD_FAILURE() << "gelesen";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::CannotOpen);
        EXPECT_TRUE(e.description().contains(kopie + QStringLiteral("-journal"))) << qPrintable(e.description());
        EXPECT_FALSE(e.description().contains(datei_ + QStringLiteral("-journal"))) << qPrintable(e.description());
    }
}

// A side file deleted under a program that holds the database (any member
// of a shared folder's group may do so): work on the whole file is still
// refused while that program has it open, naming the side file, and once
// the holder has written again it holds the new side file too.
TEST_F(DaoSperren, GeloeschteSperrdateiLaesstKeineArbeitNebenDemHalter) {
    const QString datei = datei_;
    Kind k([datei](Kind& ich) {
        Database db = openDatabase(datei, kKennwort);
        ich.sage("offen");
        for (;;) {
            if (ich.hoere() != "schreiben") return 0;
            db.beginTrans();
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('kind')"));
            db.commitTrans();
            ich.sage("geschrieben");
        }
    });
    ASSERT_EQ(k.naechste(), "offen");
    ASSERT_TRUE(QFile::remove(seitendatei()));
    try {
        compactInPlace(datei_, kKennwort);
        ADD_FAILURE() << "komprimiert neben dem Halter";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::FileInUse);
        EXPECT_TRUE(e.description().contains(seitendatei())) << qPrintable(e.description());
    }
    EXPECT_TRUE(isOpenInAnotherProgram(datei_));
    ASSERT_TRUE(QFile::remove(seitendatei()));
    k.schreibe("schreiben");
    ASSERT_EQ(k.naechste(), "geschrieben");
    // Its hold lies on the side file that is there now.
    try {
        compactInPlace(datei_, kKennwort);
        ADD_FAILURE() << "komprimiert neben dem Halter";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::FileInUse);
        EXPECT_FALSE(e.description().contains(seitendatei())) << qPrintable(e.description());
    }
    k.schreibe("ende");
    EXPECT_EQ(k.ende(), 0);
    EXPECT_NO_THROW(compactInPlace(datei_, kKennwort));
    EXPECT_EQ(namen(), (QStringList{QStringLiteral("erster"), QStringLiteral("kind")}));
}

// Another connection of this program opening or attaching a file that a
// write transaction holds, or a look at the file's bytes (its header, a copy
// of it), leaves that transaction's engine locks in place (a handle opened
// and closed on the file would drop them for the whole process, and another
// program could write in the middle of it or roll it back).
TEST_F(DaoSperren, ZweiteVerbindungLaesstDieSperrenDerErstenStehen) {
    const QString daten = dir_.filePath(QStringLiteral("DATEN.DAT"));
    {
        Database d = createDatabase(daten, kKennwort);
        daotest::tabelleMitNamen(d, QStringLiteral("Dokumente"), {});
    }
    createDatabase(dir_.filePath(QStringLiteral("ANDERE.mdb")), kKennwort).close();
    // Whether another process sees the engine's write lock on the file.
    const auto gesperrt = [](const QString& datei) {
        Kind k([datei](Kind& ich) {
            const int fd = ::open(QFile::encodeName(datei).constData(), O_RDONLY);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = 0x40000001;  // the engine's reserved byte
            fl.l_len = 1;
            ich.sage(fd >= 0 && ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK ? "gesperrt" : "frei");
            return 0;
        });
        return k.naechste();
    };
    const QString kopie = dir_.filePath(QStringLiteral("kopie"));
    struct Fall {
        const char* was;
        std::function<void()> blick;
    };
    const std::vector<Fall> faelle = {
        {"geöffnet", [&] { openDatabase(datei_, kKennwort).close(); }},
        {"angehängt",
         [&] {
             Database b = openDatabase(dir_.filePath(QStringLiteral("ANDERE.mdb")), kKennwort);
             b.attach(daten, QStringLiteral("daten"));
         }},
        {"Dateianfang",
         [&] {
             EXPECT_EQ(dateianfang(datei_, 16).size(), 16);
             EXPECT_FALSE(istKlartextdatenbank(daten));
         }},
        {"Kopie",
         [&] {
             QFile::remove(kopie);
             EXPECT_TRUE(dateiKopieren(daten, kopie));
             Lesedatei l(datei_);
             EXPECT_EQ(l.groesse(), QFileInfo(datei_).size());
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        Database a = openDatabase(datei_, kKennwort);
        a.attach(daten, QStringLiteral("daten"));
        a.beginTrans();
        a.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('a')"));
        a.execute(QStringLiteral("INSERT INTO daten.Dokumente (Name) VALUES ('a')"));
        ASSERT_EQ(gesperrt(datei_), "gesperrt");
        ASSERT_EQ(gesperrt(daten), "gesperrt");
        for (int i = 0; i < 3; ++i) f.blick();  // again: a handle kept from the first time
        EXPECT_EQ(gesperrt(datei_), "gesperrt");
        EXPECT_EQ(gesperrt(daten), "gesperrt");
        a.rollback();
    }
    // Nothing of the looks stays open once the connections are gone.
    const int griffe = eintraegeIn("/proc/self/fd");
    {
        Database a = openDatabase(datei_, kKennwort);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(dateianfang(datei_, 16).size(), 16);
    }
    EXPECT_EQ(eintraegeIn("/proc/self/fd"), griffe);
}

// A document store marked by a newer program is refused when it is attached,
// as a main file is.
TEST_F(DaoSperren, NeueresFormatEinerAngehaengtenDateiWirdAbgewiesen) {
    const QString daten = dir_.filePath(QStringLiteral("DATEN.DAT"));
    {
        Database d = createDatabase(daten, kKennwort);
        setFormatVersion(d, kFormatversion + 1);
    }
    Database db = openDatabase(datei_, kKennwort);
    try {
        db.attach(daten, QStringLiteral("daten"));
        ADD_FAILURE() << "angehängt";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::UnrecognizedFormat);
        EXPECT_TRUE(e.description().contains(daten)) << qPrintable(e.description());
    }
    // Nothing of it stays attached.
    const QString andere = dir_.filePath(QStringLiteral("ANDERE.DAT"));
    createDatabase(andere, kKennwort).close();
    EXPECT_NO_THROW(db.attach(andere, QStringLiteral("daten")));
}

}  // namespace
