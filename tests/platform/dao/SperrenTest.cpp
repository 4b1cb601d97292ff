// The writers' queue across processes: served in the order of arrival, a
// write that gives up leaves nothing waiting, a wait that ends when the one
// served stands still. Other programs are real child processes (fork).
#include "Sperrenumgebung.h"

namespace {

using namespace sperrtest;

// A write that gives up behind another program's turn stops waiting: no
// thread and no handle of it stays behind, and once the other program is
// done the next write goes through.
TEST_F(DaoSperren, AufgegebenesSchreibenLaesstNichtsZurueck) {
    auto h = halter();
    setBusyTimeout(20);
    setWarteschlangenzeit(20);
    const int faeden = eintraegeIn("/proc/self/task"), griffe = eintraegeIn("/proc/self/fd");
    for (int i = 0; i < 20; ++i) {
        Database db = openDatabase(datei_, kKennwort);
        EXPECT_EQ(fehlerNummer([&] { db.beginTrans(); }), err::RecordLocked) << i;
    }
    EXPECT_EQ(eintraegeIn("/proc/self/task"), faeden);
    EXPECT_EQ(eintraegeIn("/proc/self/fd"), griffe);
    h->schreibe("weiter");
    EXPECT_EQ(h->ende(), 0);
    Database db = openDatabase(datei_, kKennwort);
    db.beginTrans();
    db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('danach')"));
    db.commitTrans();
    EXPECT_EQ(namen(), (QStringList{QStringLiteral("erster"), QStringLiteral("halter"), QStringLiteral("danach")}));
}

// Writers that line up behind one that holds its turn write in the order in
// which they came, whatever order the kernel wakes them in; the one that
// held it and writes again at once comes last.
TEST_F(DaoSperren, SchreiberKommenInDerReihenfolgeIhresEintreffensDran) {
    auto h = halter(true);
    std::vector<std::unique_ptr<Kind>> wartende;
    QStringList erwartet{QStringLiteral("erster"), QStringLiteral("halter")};
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("w%1").arg(i);
        const QString datei = datei_;
        wartende.push_back(std::make_unique<Kind>([datei, name](Kind& ich) {
            detail::setAnstellpruefpunkt([&ich] { ich.sage("angestellt"); });
            Database db = openDatabase(datei, kKennwort);
            db.beginTrans();
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES (?)"), {name});
            db.commitTrans();
            return 0;
        }));
        ASSERT_EQ(wartende.back()->naechste(), "angestellt") << i;
        erwartet << name;
    }
    h->schreibe("weiter");
    EXPECT_EQ(h->ende(), 0);
    for (auto& k : wartende) EXPECT_EQ(k->ende(), 0);
    EXPECT_EQ(namen(), erwartet << QStringLiteral("nochmal"));
}

// Writes outside a transaction (a statement, a recordset's update, a new
// table) take their turn in the queue as a transaction does: beside another
// program's long save they wait for it and go through, instead of failing
// once the engine's busy timeout is over.
TEST_F(DaoSperren, SchreibenOhneTransaktionWartetInDerWarteschlange) {
    struct Fall {
        const char* was;
        std::function<void(Database&)> schreiben;
    };
    const std::vector<Fall> faelle = {
        {"execute",
         [](Database& db) { db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('execute')")); }},
        {"Recordset",
         [](Database& db) {
             Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten WHERE False"), dbOpenDynaset);
             rs.addNew();
             rs.setValue(QStringLiteral("Name"), QStringLiteral("Recordset"));
             rs.update();
         }},
        {"neue Tabelle", [](Database& db) { daotest::tabelleMitNamen(db, QStringLiteral("Neu"), {}); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        auto h = halter();
        const QString datei = datei_;
        Kind k([datei, &f](Kind& ich) {
            setBusyTimeout(200);
            detail::setAnstellpruefpunkt([&ich] { ich.sage("angestellt"); });
            Database db = openDatabase(datei, kKennwort);
            f.schreiben(db);
            ich.sage("ok");
            return 0;
        });
        ASSERT_EQ(k.naechste(), "angestellt");
        h->schreibe("weiter");
        EXPECT_EQ(h->ende(), 0);
        EXPECT_EQ(k.naechste(), "ok");
        EXPECT_EQ(k.ende(), 0);
    }
    EXPECT_EQ(namen(), (QStringList{QStringLiteral("erster"), QStringLiteral("halter"), QStringLiteral("execute"),
                                    QStringLiteral("halter"), QStringLiteral("Recordset"), QStringLiteral("halter")}));
    EXPECT_TRUE(openDatabase(datei_, kKennwort).tableDefs().contains(QStringLiteral("Neu")));
}

// A program whose save stands still while it holds its turn (stopped, hung):
// the others give up after the queue's bound, with a message that says that
// another desk is saving into the file, and write once it has gone on. One
// that waits behind a program that writes all the time waits on.
TEST_F(DaoSperren, WarteschlangeGibtNurBeiStillstandAuf) {
    auto h = halter();
    setBusyTimeout(100);
    setWarteschlangenzeit(300);
    try {
        Database db = openDatabase(datei_, kKennwort);
        db.beginTrans();
        ADD_FAILURE() << "nicht abgewiesen";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), err::RecordLocked);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Aktualisieren nicht möglich; zurzeit gesperrt. ")))
            << qPrintable(e.description());
        EXPECT_TRUE(e.description().contains(QStringLiteral("An einem anderen Arbeitsplatz")))
            << qPrintable(e.description());
        EXPECT_TRUE(e.description().contains(QFileInfo(datei_).canonicalFilePath())) << qPrintable(e.description());
    }
    h->schreibe("weiter");
    EXPECT_EQ(h->ende(), 0);

    // A writer that writes for five times the bound: each round pages that
    // the small cache hands to the file at once, until it is told to stop.
    // The one behind it has the file open before (the writer's spilled
    // pages keep new readers out).
    {
        Database db = openDatabase(datei_, kKennwort);
        TableDef td = db.createTableDef(QStringLiteral("Gross"));
        daotest::feld(td, "Inhalt", dbLongBinary);
        db.tableDefs().append(td);
    }
    const QString datei = datei_;
    // Its bound is longer than the first one's: a busy machine (or the
    // sanitizer) may hold the writer off the processor for a few hundred ms.
    Kind wartend([datei](Kind& ich) {
        setBusyTimeout(100);
        setWarteschlangenzeit(1000);
        detail::setAnstellpruefpunkt([&ich] { ich.sage("angestellt"); });
        Database db = openDatabase(datei, kKennwort);
        ich.sage("bereit");
        ich.hoere();
        db.beginTrans();
        db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('danach')"));
        db.commitTrans();
        ich.sage("ok");
        return 0;
    });
    ASSERT_EQ(wartend.naechste(), "bereit");
    Kind schreiber([datei](Kind& ich) {
        Database db = openDatabase(datei, kKennwort);
        db.execute(QStringLiteral("PRAGMA cache_size = 10"));
        db.beginTrans();
        ich.sage("mitten");
        for (;;) {
            db.execute(QStringLiteral("INSERT INTO Gross (Inhalt) VALUES (?)"), {QByteArray(256 * 1024, 'x')});
            pollfd p{ich.eingang(), POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) break;
        }
        db.commitTrans();
        return 0;
    });
    ASSERT_EQ(schreiber.naechste(), "mitten");
    wartend.schreibe("los");
    ASSERT_EQ(wartend.naechste(), "angestellt");
    // Five times the bound: what it said by then is all it says while the
    // other writes.
    EXPECT_EQ(wartend.naechste(5000), "");
    schreiber.schreibe("halt");
    EXPECT_EQ(schreiber.ende(), 0);
    EXPECT_EQ(wartend.naechste(), "ok");
    EXPECT_EQ(wartend.ende(), 0);
}

// What the one being served does not write itself is no progress of it:
// counts raised in the side file by a third program (any member of the
// group may write it) beside a writer stopped while it holds its turn, or
// reads of another thread of the writer's program while the writing thread
// stands still. Those waiting are refused once it stood still for the
// queue's bound, or (however its count moves) after the longest wait, and
// long before the moving stops.
TEST_F(DaoSperren, FortschrittZaehltNurVomSchreibendenFaden) {
    constexpr int kBund = 500;
    setBusyTimeout(100);
    setWarteschlangenzeit(kBund);
    setWartehoechstzeit(3000);
    // How long the third program's counts stood still at most (ms, the
    // moment it began to stand still counted too): a busy machine may hold
    // it off the processor for longer than the bound, and then the count
    // did stand still.
    struct Stillstand {
        std::atomic<qint64> laengster{0};
        std::atomic<qint64> rundeSeit{0};
        qint64 bisJetzt() const { return std::max(laengster.load(), msJetzt() - rundeSeit.load()); }
        static qint64 msJetzt() {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }
    };
    void* geteilt = ::mmap(nullptr, sizeof(Stillstand), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(geteilt, MAP_FAILED);
    auto* still = new (geteilt) Stillstand;
    const std::shared_ptr<void> freigeben(geteilt, [](void* p) { ::munmap(p, sizeof(Stillstand)); });
    // Moves for half a minute, then says "fertig".
    const QString sperrdatei = seitendatei();
    const auto faelscher = [sperrdatei, still](bool alle) {
        still->laengster = 0;
        still->rundeSeit = Stillstand::msJetzt();
        return std::make_unique<Kind>([sperrdatei, alle, still](Kind& ich) {
            const int fd = ::open(QFile::encodeName(sperrdatei).constData(), O_RDWR);
            qint64 vorige = Stillstand::msJetzt();
            still->rundeSeit = vorige;
            ich.sage(fd >= 0 ? "los" : "fehlt");
            for (qint64 n = 1; n <= 1500; ++n) {
                const qint64 beginn = Stillstand::msJetzt();
                unsigned char b[8];
                qToLittleEndian<qint64>(n * 1000, b);
                (void)!::pwrite(fd, b, 8, 16);  // the count everyone raises
                // and each place's own
                for (off_t platz = 0; alle && platz < 1024; ++platz)
                    (void)!::pwrite(fd, b, 8, 64 + 1024 + 8192 + 8 * platz);
                // Between two writes of one count lies at most the time from
                // the round before's beginning to this one's end.
                still->laengster = std::max(still->laengster.load(), Stillstand::msJetzt() - vorige);
                vorige = beginn;
                still->rundeSeit = beginn;
                ::usleep(20000);
            }
            ich.sage("fertig");
            ich.hoere();
            return 0;
        });
    };
    const QString datei = datei_;
    const auto leserDaneben = [datei]() {
        return std::make_unique<Kind>([datei](Kind& ich) {
            std::atomic<bool> halt{false};
            std::thread leser([&] {
                for (int i = 0; i < 3000 && !halt; ++i) {
                    Database db = openDatabase(datei, kKennwort);
                    (void)daotest::column(db.openRecordset(QStringLiteral("Archivdaten")), QStringLiteral("Name"));
                    ::usleep(10000);
                }
                ich.sage("fertig");
            });
            Database db = openDatabase(datei, kKennwort);
            db.beginTrans();
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('halter')"));
            ich.sage("mitten");
            ich.hoere();
            halt = true;
            leser.join();
            db.commitTrans();
            return 0;
        });
    };
    struct Fall {
        const char* was;
        bool angehalten;    // the writer stopped, a third program moving the counts
        bool alleZaehler;   // each place's count too, not only the shared one
        const char* grund;  // what the refusal says
    };
    const Fall faelle[] = {
        {"gemeinsamer Zähler gefälscht", true, false, "nicht vorangekommen"},
        {"jeder Zähler gefälscht", true, true, "schon"},
        {"anderer Faden liest", false, false, "nicht vorangekommen"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        std::unique_ptr<Kind> h, neben;
        if (f.angehalten) {
            h = halter();
            ASSERT_EQ(::kill(h->pid(), SIGSTOP), 0);
            neben = faelscher(f.alleZaehler);
            ASSERT_EQ(neben->naechste(), "los");
        } else {
            h = leserDaneben();
            ASSERT_EQ(h->naechste(), "mitten");
        }
        try {
            Database db = openDatabase(datei_, kKennwort);
            db.beginTrans();
            ADD_FAILURE() << "nicht abgewiesen";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), err::RecordLocked);
            EXPECT_TRUE(e.description().contains(QStringLiteral("An einem anderen Arbeitsplatz")))
                << qPrintable(e.description());
            const qint64 stand = still->bisJetzt();
            if (f.angehalten && f.alleZaehler && stand >= kBund &&
                e.description().contains(QStringLiteral("nicht vorangekommen")))
                std::printf("Die Zähler standen %lld ms still: abgewiesen nach der Frist.\n", stand);
            else
                EXPECT_TRUE(e.description().contains(QString::fromUtf8(f.grund)))
                    << qPrintable(e.description()) << " (Zähler höchstens " << stand << " ms still)";
        }
        // Refused while the counts (or the reads) still moved.
        EXPECT_EQ((neben ? neben : h)->naechste(0), "");
        if (f.angehalten) {
            ASSERT_EQ(::kill(h->pid(), SIGCONT), 0);
        }
        h->schreibe("weiter");
        EXPECT_EQ(h->ende(), 0);
    }
    EXPECT_EQ(namen().count(QStringLiteral("halter")), 3);
}

}  // namespace
