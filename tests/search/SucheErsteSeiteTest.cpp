// The floating hit list: its first page before all hits are read, and the
// kept connection it searches on.
#include <QApplication>
#include <QTableView>
#include <QTest>

#include "Suchfixture.h"
#include "platform/dao/detail/Impl.h"

namespace suchtest {
namespace {

class SucheErsteSeite : public Archivtest {
protected:
    void SetUp() override {
        Archivtest::SetUp();
        core::globSQLWildcards = 1;
    }
    void suchen(const QString& name = {}) { maskensuche(name); }
};

// A list of more hits than its page (floating or docked) shows the page first and reads the
// other hits once it is drawn, by itself: then its caption counts them all,
// in the query's order. Asked for its rows before, it has them all at once.
TEST_F(SucheErsteSeite, ErsteSeiteZuerstDannAlleTreffer) {
    {
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        db.beginTrans();
        for (int i = 0; i < 200; ++i)
            db.execute(
                "INSERT INTO Archivdaten (Name, Nummer, Notizen, Blattzahl, DocTyp, Volltext) "
                "VALUES (?, ?, '', 1, 'TXT', '')",
                {QStringLiteral("Serie %1").arg(i, 3, 10, QLatin1Char('0')), i});
        db.commitTrans();
    }
    search::Sucheingabe e;
    e.zeilen = {{"Name", "Text", "Serie"}};
    e.wildcards = true;
    QStringList alle;
    for (int i = 0; i < 200; ++i) alle << QStringLiteral("Serie %1").arg(i, 3, 10, QLatin1Char('0'));
    search::Suchauftrag_setzen(search::Feldabfrage(e));
    search::Trefferliste* t = search::Trefferliste_laden();
    platform::grid::DataGrid* g = t->grid();
    ASSERT_FALSE(g->alleZeilenBekannt());
    EXPECT_LT(g->view()->model()->rowCount(), 50);
    EXPECT_EQ(t->windowTitle(), "Trefferliste - Belege");
    EXPECT_EQ(g->Rows(), 200);
    EXPECT_TRUE(g->alleZeilenBekannt());
    search::Trefferliste_schliessen();

    mdi->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    search::Suchauftrag_setzen(search::Feldabfrage(e));
    t = search::Trefferliste_laden();
    search::Trefferliste_zeigen(*t);
    g = t->grid();
    EXPECT_FALSE(g->alleZeilenBekannt());
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->alleZeilenBekannt(); }));
    EXPECT_EQ(t->windowTitle(), "Trefferliste - Belege  (200 Treffer)");
    EXPECT_EQ(g->view()->model()->rowCount(), 200);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(spalte(*g, "Name"), alle);
    search::Trefferliste_schliessen();

    // The docked list the same.
    mainwindow::globTrefferAngedockt = true;
    maskensuche("Serie");
    platform::grid::DataGrid* p = search::Trefferpanel_instanz()->grid();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->alleZeilenBekannt(); }));
    EXPECT_EQ(p->view()->model()->rowCount(), 200);
    EXPECT_EQ(spalte(*p, "Name"), alle);
    mainwindow::globTrefferAngedockt = false;
}

// The floating list searches on the hit lists' kept connection. Closed, it
// leaves the archive open for the next search; work on the whole file in
// this program gets it at once, other desks once no list has used it for
// the idle time. While a list shows rows, such work is refused as before.
TEST_F(SucheErsteSeite, BehalteneVerbindungStehtKeinerArbeitAmGanzenArchivImWeg) {
    const auto allein = [&] {
        try {
            dao::Alleinzugriff a({belegDatei});
        } catch (const platform::Error& e) {
            return e.number();
        }
        return 0L;
    };
    const int vorher = search::globVerbindungLeerlaufMs;
    search::globVerbindungLeerlaufMs = 200;
    const long oeffnungen = dao::detail::opensOf(belegDatei);
    suchen("mai");
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(allein(), 3045);
    search::Trefferliste_schliessen();
    EXPECT_TRUE(dao::isOpenElsewhere(belegDatei, nullptr));
    suchen({});
    EXPECT_EQ(search::Trefferliste_offen()->grid()->Rows(), 5);
    // Each mask reads the fields once; the archive was opened for the first search only.
    EXPECT_EQ(dao::detail::opensOf(belegDatei) - oeffnungen, 3);
    search::Trefferliste_schliessen();
    EXPECT_EQ(allein(), 0);
    EXPECT_FALSE(dao::isOpenElsewhere(belegDatei, nullptr));
    suchen("mai");
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Name"), (QStringList{"Maier", "Mai-Schulz"}));
    search::Trefferliste_schliessen();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dao::isOpenElsewhere(belegDatei, nullptr); }));
    search::globVerbindungLeerlaufMs = vorher;
}

}  // namespace
}  // namespace suchtest
