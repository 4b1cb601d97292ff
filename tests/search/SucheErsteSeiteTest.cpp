// The floating hit list: its first page before all hits are read, the
// kept connection it searches on, and the window made ready for the next.
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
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

// The list window made ready while the program waits, not while a list is
// open: the next search shows its rows in it, as in a window built for it
// (a list in change mode before leaves nothing behind). It goes with the
// main window.
TEST_F(SucheErsteSeite, NaechstesListenfensterLiegtBereitUndIstWieNeu) {
    const auto bereit = []() -> search::Trefferliste* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && !sub->isVisible())
                if (auto* t = qobject_cast<search::Trefferliste*>(sub->widget())) return t;
        return nullptr;
    };
    const auto sichtbar = [](search::Trefferliste* t, const char* name) {
        QWidget* w = t->findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisibleTo(t);
    };
    mdi->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    archives::globAenderungsmodus = true;
    suchen("mai");
    // A search while a list is open closes that one: the new one is then open.
    archives::globAenderungsmodus = true;
    suchen("mai");
    search::Trefferliste* erste = search::Trefferliste_offen();
    ASSERT_NE(erste, nullptr);
    ASSERT_TRUE(erste->aenderungsmodus());
    ASSERT_FALSE(sichtbar(erste, "xpButton2"));
    QApplication::processEvents();
    EXPECT_EQ(bereit(), nullptr) << "nicht, solange eine Liste offen ist";
    search::Trefferliste_schliessen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bereit() != nullptr; }));
    const QPointer<search::Trefferliste> vorrat = bereit();

    suchen("mai");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_EQ(t, vorrat.data());
    EXPECT_EQ(bereit(), nullptr);
    EXPECT_FALSE(t->aenderungsmodus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->isVisible() && t->grid()->alleZeilenBekannt(); }));
    for (const char* k : {"xpButton1", "xpButton2", "xpButton4", "xpButton7", "xpButton8"})
        EXPECT_TRUE(sichtbar(t, k)) << k;
    for (const char* k : {"xpButton14", "xpButton15", "Label3"}) EXPECT_FALSE(sichtbar(t, k)) << k;
    EXPECT_EQ(spalte(*t->grid(), "Name"), (QStringList{"Maier", "Mai-Schulz"}));
    EXPECT_EQ(t->windowTitle(), "Trefferliste - Belege  (2 Treffer)");
    EXPECT_TRUE(testhilfe::abgeschnitteneTexte(t).isEmpty())
        << qPrintable(testhilfe::abgeschnitteneTexte(t).join(u'\n'));
    search::Trefferliste_schliessen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bereit() != nullptr; }));
    const QPointer<search::Trefferliste> naechster = bereit();
    mainwindow::frmMDI_entladen();
    mdi = nullptr;
    EXPECT_TRUE(naechster.isNull());
}

}  // namespace
}  // namespace suchtest
