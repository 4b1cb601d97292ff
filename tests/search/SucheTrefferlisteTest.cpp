// Where the hits go (floating list or docked panel), their columns and
// buttons, docking, the change mode, opening a hit, and long lists.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include "Suchfixture.h"
#include "core/Eingaberegeln.h"
#include "platform/dao/detail/Impl.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "search/frmVolltext.h"
#include "support/Betragstexte.h"
#include "support/Datumstexte.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using testhilfe::finde;

// Fixture for the tests of both hosts of a search result, the floating list and the docked panel.
// A test sets the global switches first, then calls suchen(), then reads whichever host took the
// hits; switches set after the search come too late for the routing.
class SucheTrefferliste : public Archivtest {
protected:
    // The base class prepares the archive first, then the wildcard switch goes on. The tests count
    // on it: "mai" has to find both "Maier" and "Mai-Schulz".
    void SetUp() override {
        Archivtest::SetUp();
        core::globSQLWildcards = 1;
    }
    // Without a name the search runs with an empty mask, which lists the whole archive: five
    // records in the document archive, four mails after postWaehlen().
    void suchen(const QString& name = {}) { maskensuche(name); }
    search::Trefferpanel* panel() { return search::Trefferpanel_instanz(); }
    // Types `text` into the cell of `feld` in `row` (change mode) and ends
    // the edit with Enter.
    static void zelleAendern(platform::grid::DataGrid& g, long row, const QString& feld, const QString& text) {
        // The grid counts rows and columns from 1, the Qt model from 0. So row 2 becomes model row
        // 1, and the result of Spalte() is lowered by one as well.
        QTableView* view = g.view();
        const int c = search::Spalte(g, feld) - 1;
        const QModelIndex i = view->model()->index(static_cast<int>(row) - 1, c);
        view->scrollTo(i);
        // Double click is the edit trigger; the editor opens on the cell.
        EXPECT_TRUE(view->editTriggers() & QAbstractItemView::DoubleClicked);
        // An editor left from an earlier edit may still wait for its deferred deletion. Destroying
        // it here keeps the search below from finding the old line edit instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The edit is started by a direct call, not by a simulated double click, so the DblClick
        // handlers of the hosts stay out of it.
        view->setCurrentIndex(i);
        view->edit(i);
        QLineEdit* editor = nullptr;
        // The editor is a child of the viewport. Hidden line edits are skipped, so the window has
        // to be on screen: a widget under a hidden parent is not visible, and the search would end
        // with nullptr.
        for (auto* e : view->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        // A failing ASSERT leaves just this helper, not the calling test. The callers therefore
        // check the stored value or the message afterwards.
        ASSERT_NE(editor, nullptr);
        // With the old text selected, the first key replaces it; an empty `text` needs the Delete
        // key, because typing no keys would leave the old value in the cell.
        editor->selectAll();
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's own item delegate commits after Enter through a queued call, so the event loop has
        // to turn before the model and the archive hold the new value.
        QTest::qWait(20);
    }
    // The button has to exist below `w`, since the result is dereferenced at once. isEnabled()
    // also gives false when a parent widget is disabled.
    bool knopfAn(QObject* w, const char* n) { return finde<QPushButton>(w, n)->isEnabled(); }
};

// The columns of a document list in their shown order. The change mode appends "Notizen" and a
// full-text search in the panel appends "Benutzer"; the tests build those lists from this one.
const QStringList kBelegSpalten{"Name", "Betrag", "Belegdatum", "Nummer"};

// Each case sets the three switches, runs the same search and checks that exactly one host got the
// hits. The change mode outranks docking, and a panel that is already visible takes the hits even
// when docking is off.
TEST_F(SucheTrefferliste, RoutingNachModusUndDocking) {
    // The three flags are the state before the search; `imPanel` and `spalten` are what must come
    // out of it.
    struct Fall {
        const char* was;
        bool aenderung, angedockt, panelSichtbar;
        bool imPanel;
        QStringList spalten;
    };
    const std::vector<Fall> faelle{
        {"schwebend", false, false, false, false, kBelegSpalten},
        {"immer angedockt", false, true, false, true, kBelegSpalten},
        {"Panel schon sichtbar", false, false, true, true, kBelegSpalten},
        {"Änderungsmodus trotz Docking", true, true, false, false, kBelegSpalten + QStringList{"Notizen"}},
    };
    for (const Fall& f : faelle) {
        // A list left from the case before would make Trefferliste_offen() non-null and hide a
        // wrong routing.
        search::Trefferliste_schliessen();
        QWidget* box = search::Picture2();
        box->setVisible(f.panelSichtbar);
        // Both switches are written before the search in every case, since the cases share these
        // globals and closing a list can change them.
        archives::globAenderungsmodus = f.aenderung;
        mainwindow::globTrefferAngedockt = f.angedockt;
        suchen("mai");
        search::Trefferliste* t = search::Trefferliste_offen();
        // The grid comes from the host the case expects. If the hits went to the panel instead of
        // an expected list, `t` is null and the ASSERT below names the case.
        const platform::grid::DataGrid* g = f.imPanel ? panel()->grid() : (t ? t->grid() : nullptr);
        ASSERT_NE(g, nullptr) << f.was;
        EXPECT_EQ(t == nullptr, f.imPanel) << f.was;
        // isHidden() reads the box's own flag, so the check holds whether or not the main window
        // is on screen; isVisible() would also depend on the parents.
        EXPECT_EQ(!box->isHidden(), f.imPanel) << f.was;
        EXPECT_EQ(spalte(*g, "Name"), (QStringList{"Maier", "Mai-Schulz"})) << f.was;
        EXPECT_EQ(sichtbareSpalten(*g), f.spalten) << f.was;
        if (t) {
            EXPECT_EQ(t->aenderungsmodus(), f.aenderung) << f.was;
            // The two buttons trade places: xpButton2 belongs to the normal list, xpButton14 to
            // the change mode.
            EXPECT_EQ(finde<QPushButton>(t, "xpButton2")->isHidden(), f.aenderung) << f.was;
            EXPECT_EQ(finde<QPushButton>(t, "xpButton14")->isHidden(), !f.aenderung) << f.was;
        }
        box->hide();
    }
    // The last case ran in the change mode, and closing its list has to switch that mode off
    // again.
    search::Trefferliste_schliessen();
    EXPECT_FALSE(archives::globAenderungsmodus);
}

// The grids' look as the hosts give it, and their key action: copy takes the
// whole hit with its captions.
TEST_F(SucheTrefferliste, SchriftFarbenUndKopieren) {
    for (bool angedockt : {false, true}) {
        SCOPED_TRACE(angedockt ? "angedockt" : "schwebend");
        mainwindow::globTrefferAngedockt = angedockt;
        // A panel that still shows would take the hits although docking is off, and
        // Trefferliste_offen() would then be null in the next lines.
        if (!angedockt) panel()->Ausblenden();
        suchen("mai");
        platform::grid::DataGrid* g = angedockt ? panel()->grid() : search::Trefferliste_offen()->grid();
        ASSERT_NE(g, nullptr);
        // The row colours alternate, so two rows are needed to see both of them.
        ASSERT_GE(g->Rows(), 2);
        QTableView* v = g->view();
        EXPECT_EQ(v->font().family(), "MS Sans Serif");
        // Font size and background differ by host: 8.25 points on the lighter grey in the panel,
        // 9.75 points on the darker grey in the floating list.
        EXPECT_DOUBLE_EQ(v->font().pointSizeF(), angedockt ? 8.25 : 9.75);
        EXPECT_TRUE(v->horizontalHeader()->font().bold());
        EXPECT_EQ(v->palette().color(QPalette::Base), angedockt ? QColor(0xE0, 0xE0, 0xE0) : QColor(0xC0, 0xC0, 0xC0));
        const QAbstractItemModel* m = v->model();
        EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xDB, 0xF3, 0xF9));
        EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xC0));

        // Row 1 is the record "Maier". The clipboard is emptied afterwards, so that the text of
        // the round before cannot satisfy the comparison.
        g->setRow(1);
        QApplication::clipboard()->clear();
        QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
        // Captions and values are two lines joined by CR LF, with a tab between the columns.
        // Hidden columns are left out, and amount and date appear as the list formats them.
        EXPECT_EQ(QApplication::clipboard()->text(),
                  "Name\tBetrag\tBelegdatum\tNummer\r\nMaier\t12,50\t01.03.2020\t42");
        search::Trefferliste_schliessen();
    }
    // A grid without the hit lists' handling copies the cell.
    platform::grid::DataGrid ohne;
    // This grid is set up by hand and belongs to no host. Its row has two cells, so a copy of the
    // whole row would show as "eins", a tab and "zwei".
    ohne.AddColumn("0", "A", 900);
    ohne.AddColumn("1", "B", 900);
    ohne.AddRow("eins\tzwei");
    ohne.setRow(1);
    QTest::keyClick(ohne.view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "eins");
}

// One full-text window: "Volltext" again brings it forward.
TEST_F(SucheTrefferliste, EinVolltextfenster) {
    // Both calls report success, also the second one, which finds the window already open.
    ASSERT_TRUE(core::Fenster_oeffnen("frmVolltext"));
    ASSERT_TRUE(core::Fenster_oeffnen("frmVolltext"));
    int fenster = 0;
    // The cast gives nullptr for other windows, so the comparison adds 1 for each full-text window
    // and 0 for the rest.
    for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
        fenster += qobject_cast<search::frmVolltext*>(s->widget()) != nullptr;
    EXPECT_EQ(fenster, 1);
}

// An archive without a record that has a full text finds nothing by it:
// the window says where full texts come from and where to switch that on.
TEST_F(SucheTrefferliste, VolltextfensterSagtWoherDerVolltextKommt) {
    // The round with full texts has to come first, because the second round empties them in the
    // archive file itself.
    for (bool mitVolltext : {true, false}) {
        SCOPED_TRACE(mitVolltext ? "mit Volltext" : "ohne Volltext");
        if (!mitVolltext) {
            // The connection lives in this block alone, so it is closed before the window reads
            // the archive.
            dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
            // Both forms of "no full text" are covered: NULL for the records 1 and 2, an empty
            // string from 3 on. Either one counted as a text would keep the hint hidden.
            db.execute("UPDATE Archivdaten SET Volltext = NULL WHERE DocID < 3");
            db.execute("UPDATE Archivdaten SET Volltext = '' WHERE DocID >= 3");
        }
        ASSERT_TRUE(core::Fenster_oeffnen("frmVolltext"));
        auto* f = mdi->findChild<search::frmVolltext*>();
        ASSERT_NE(f, nullptr);
        auto* hinweis = finde<QLabel>(f, "Label2");
        ASSERT_NE(hinweis, nullptr);
        EXPECT_EQ(hinweis->isHidden(), mitVolltext);
        if (!mitVolltext) {
            // The hint is checked by its parts, the names of the settings a user has to look for,
            // so its other wording may change freely.
            for (const char* teil : {"Texterkennung", "Einstellungen", "Weitere Einstellungen",
                                     "Automatische Volltext-Erkennung beim Datenerfassen aktivieren"})
                EXPECT_TRUE(hinweis->text().contains(QString::fromUtf8(teil))) << teil << hinweis->text().toStdString();
            // Whole in the window, below the term box and above the buttons.
            EXPECT_TRUE(f->rect().contains(hinweis->geometry())) << f->size().width() << "x" << f->size().height();
            EXPECT_GT(hinweis->y(), f->Text1()->geometry().bottom());
            EXPECT_LT(hinweis->geometry().bottom(), finde<QPushButton>(f, "xpButton4")->y());
            // An empty list means that no text in the window is cut off, which covers the other
            // labels and the buttons too.
            EXPECT_EQ(testhilfe::abgeschnitteneTexte(f), QStringList());
        }
        testhilfe::klicke(f, "xpButton3");
        QApplication::processEvents();
        // The closed window is deleted later, and processEvents() alone does not have to carry
        // that out. Without this step findChild() could return the old window in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(mdi->findChild<search::frmVolltext*>(), nullptr);
    }
}

TEST_F(SucheTrefferliste, ListeOhneTrefferUndBeschriftung) {
    // A hit limit is set, yet the title of an empty list has to speak of no hits and not of the
    // limit.
    core::globMaxTreffer = 25;
    suchen("Niemand");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->windowTitle(), "Trefferliste - Belege  (keine Treffer)");
    EXPECT_EQ(t->grid()->Rows(), 0);
    // These buttons need a hit and are off in an empty list. The three below stay on, among them
    // xpButton7, which docks the list.
    for (const char* n :
         {"xpButton3", "xpButton4", "xpButton5", "xpButton6", "xpButton8", "xpButton11", "xpButton12", "xpButton13"})
        EXPECT_FALSE(knopfAn(t, n)) << n;
    for (const char* n : {"xpButton1", "xpButton2", "xpButton7"}) EXPECT_TRUE(knopfAn(t, n)) << n;
}

// A full-text search follows the same docking switch as the mask. Its result differs from a mask
// search by one more visible column, "Benutzer".
TEST_F(SucheTrefferliste, VolltextImPanelZeigtBenutzer) {
    mainwindow::globTrefferAngedockt = true;
    ASSERT_TRUE(core::Fenster_oeffnen("frmVolltext"));
    auto* f = mdi->findChild<search::frmVolltext*>();
    ASSERT_NE(f, nullptr);
    // The term stands in the full text of two records and in neither of their names, so the hits
    // can only come from the full text.
    QTest::keyClicks(f->Text1(), "heiz");
    // Enter in the term box starts the search without a button, and the window closes itself once
    // the hits are in the panel.
    QTest::keyClick(f->Text1(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(mdi->findChild<search::frmVolltext*>(), nullptr);
    const auto* g = panel()->grid();
    EXPECT_EQ(spalte(*g, "Name"), (QStringList{"Maier", "Mai-Schulz"}));
    EXPECT_EQ(sichtbareSpalten(*g), kBelegSpalten + QStringList{"Benutzer"});
    // xpButton9 follows the note of the current row. That is the first one, "Maier", whose note is
    // not empty.
    EXPECT_TRUE(knopfAn(panel()->picture6(), "xpButton9"));
}

// Follows one mail search through both hosts: the floating list sorts it newest first, and docking
// has to take over that order and the SQL text unchanged.
TEST_F(SucheTrefferliste, MailNeuesteZuerstUndAndockenBehaeltDieReihenfolge) {
    postWaehlen();
    suchen();
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    const QStringList neuesteZuerst{"Termin", "Angebot", "Rechnung", "Frage"};
    EXPECT_EQ(spalte(*t->grid(), "Betreff"), neuesteZuerst);
    // The sort clause is part of the stored SQL. Counting it here and again after docking shows
    // that handing the search over does not append a second one.
    EXPECT_EQ(search::globSuchSQL.count("Order by", Qt::CaseInsensitive), 1);
    EXPECT_FALSE(knopfAn(t, "xpButton5"));
    EXPECT_FALSE(knopfAn(t, "xpButton13"));
    const QStringList sichtbar = sichtbareSpalten(*t->grid());
    // The mail body is among the fields but not among the shown columns.
    EXPECT_FALSE(sichtbar.contains("Mailinhalt"));
    for (const char* c : {"Absender", "Gesendet", "MailTyp", "Anlagen", "Datum", "Uhrzeit"})
        EXPECT_TRUE(sichtbar.contains(c)) << c;

    // Position 2 is the right edge. It has to be set before the click, which docks the panel at
    // the place this global names.
    core::globAndockPosition = 2;
    testhilfe::klicke(t, "xpButton7");
    QApplication::processEvents();
    EXPECT_EQ(search::Trefferliste_offen(), nullptr);
    auto* p = panel();
    EXPECT_FALSE(p->picture2()->isHidden());
    EXPECT_EQ(spalte(*p->grid(), "Betreff"), neuesteZuerst);
    EXPECT_EQ(search::globSuchSQL.count("Order by", Qt::CaseInsensitive), 1);
    // Docking sets the current row to the first hit, which the buttons checked below refer to.
    EXPECT_EQ(p->grid()->Row(), 1);
    EXPECT_FALSE(knopfAn(p->picture6(), "xpButton9"));
    EXPECT_FALSE(knopfAn(p->picture6(), "xpButton19"));
    EXPECT_FALSE(knopfAn(p->picture6(), "xpButton20"));
    EXPECT_TRUE(knopfAn(p->picture6(), "xpButton15"));
    // Docked at the right edge of the main window's work area.
    const QRect flaeche = mdi->mdiArea()->geometry();
    EXPECT_EQ(p->picture2()->geometry().right(), flaeche.right());
    // The width is given in twips at 15 to the pixel: 4875 / 15 = 325 pixels.
    EXPECT_EQ(p->picture2()->width(), 4875 / 15);

    // Searched while the panel shows, the floating list still loads first
    // and orders; always docked, the panel gets the engine's order.
    suchen();
    EXPECT_EQ(spalte(*p->grid(), "Betreff"), neuesteZuerst);
    mainwindow::globTrefferAngedockt = true;
    suchen();
    // The same four mails in a different order, so the sorting of the floating list cannot have
    // run on this path.
    EXPECT_EQ(spalte(*p->grid(), "Betreff"), (QStringList{"Angebot", "Frage", "Termin", "Rechnung"}));
}

// A typed value with the words "order by" in it (here in a pattern that
// matches every sender) leaves the mail list newest first.
TEST_F(SucheTrefferliste, MailNeuesteZuerstAuchMitOrderByImWert) {
    postWaehlen();
    // In a pattern, "[!...]" stands for one character that is not in the brackets. The value puts
    // the words "order by" into the SQL ahead of the real clause, so looking for the words alone
    // would take the value for a sort order.
    suchen("[!order by]");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(spalte(*t->grid(), "Betreff"), (QStringList{"Termin", "Angebot", "Rechnung", "Frage"}));
}

TEST_F(SucheTrefferliste, AndockenEinerLeerenListeUndPositionsknoepfe) {
    suchen("Niemand");
    // Docking works without hits as well; xpButton7 is one of the few buttons an empty list leaves
    // on.
    testhilfe::klicke(search::Trefferliste_offen(), "xpButton7");
    auto* p = panel();
    auto* block = p->picture6();
    // These buttons act on a hit or on the rows, so the docked empty list switches them off, as
    // the floating one does with its own.
    for (const char* n : {"xpButton9", "xpButton10", "xpButton11", "xpButton13", "xpButton14", "xpButton15",
                          "xpButton18", "xpButton19", "xpButton20"})
        EXPECT_FALSE(knopfAn(block, n)) << n;
    // What needs no hit stays usable: hiding the panel, a new search and the three buttons for the
    // position.
    for (const char* n : {"xpButton7", "xpButton8", "xpButton22", "xpButton23", "xpButton24"})
        EXPECT_TRUE(knopfAn(block, n)) << n;

    // xpButton24 docks at the bottom, position 3; xpButton22 further down docks at the left,
    // position 1.
    testhilfe::klicke(block, "xpButton24");
    EXPECT_EQ(core::globAndockPosition, 3);
    // The layout is computed in twips from the outer width of the main window. At 1000 pixels W is
    // 15000, the button block starts at (15000 - 4815 - 200) / 15 = 665 and the grid is (15000 -
    // 4815 - 300) / 15 = 659 wide, both cut to whole pixels.
    const int W = mdi->frameGeometry().width() * 15;
    EXPECT_EQ(block->x(), (W - 4815 - 200) / 15);
    EXPECT_EQ(p->grid()->width(), (W - 4815 - 300) / 15);
    // 2700 twips are 180 pixels.
    EXPECT_EQ(p->picture2()->height(), 2700 / 15);
    // Child windows keep clear of the box: the MDI area leaves its side free.
    EXPECT_EQ(mdi->Bereich_rand(), QMargins(0, 0, 0, p->picture2()->height()));
    const int gridBreite = p->grid()->width();
    // The grid's width is taken over at docking time and does not follow a main window that grows
    // afterwards.
    mdi->resize(mdi->width() + 150, mdi->height());
    EXPECT_EQ(p->grid()->width(), gridBreite);
    testhilfe::klicke(block, "xpButton22");
    EXPECT_EQ(core::globAndockPosition, 1);
    EXPECT_EQ(p->picture2()->x(), mdi->mdiArea()->geometry().left());
    // 5865 twips are 391 pixels. The bottom position fixes the height of the box, the left
    // position fixes the height of the grid.
    EXPECT_EQ(p->grid()->height(), 5865 / 15);
    EXPECT_EQ(mdi->Bereich_rand(), QMargins(p->picture2()->width(), 0, 0, 0));
    // The new margins reach the viewport through posted layout events, so these have to be
    // delivered before its geometry is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(mdi->mdiArea()->viewport()->geometry().left(), p->picture2()->width());
    testhilfe::klicke(block, "xpButton7");
    EXPECT_TRUE(p->picture2()->isHidden());
    // Hiding the box has to give its strip back, or child windows would keep clear of an empty
    // edge.
    EXPECT_EQ(mdi->Bereich_rand(), QMargins());
}

// A new list takes the keyboard on its rows, the first one current, so that
// Enter opens that hit as the default button "Anzeigen" promises; an empty
// list takes it too, so that Escape closes it. The docked panel's rows take
// the keyboard as well.
TEST_F(SucheTrefferliste, NeueListeNimmtDieTastatur) {
    std::vector<double> geoeffnet;
    // The registered opener stands in for the viewer and notes the record number it finds in the
    // global. The lambda holds a reference to the local vector, which is cleared before each case.
    core::Fenster_registrieren("BildViewer", [&] {
        geoeffnet.push_back(core::globDocID);
        return true;
    });
    mdi->show();
    // Qt gives the keyboard focus just to a widget in the active window, so without this wait
    // focusWidget() would be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    struct Fall {
        const char* begriff;
        bool angedockt;
        long zeilen;
    } faelle[] = {{"Maier", false, 1}, {"Niemand", false, 0}, {"Maier", true, 1}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.begriff) + (f.angedockt ? " angedockt" : ""));
        mainwindow::globTrefferAngedockt = f.angedockt;
        geoeffnet.clear();
        suchen(f.begriff);
        QApplication::processEvents();
        search::Trefferliste* t = search::Trefferliste_offen();
        // Docked means no floating list and the reverse; this also guards the use of `t` in the
        // next line.
        ASSERT_EQ(t == nullptr, f.angedockt);
        platform::grid::DataGrid* g = f.angedockt ? panel()->grid() : t->grid();
        ASSERT_EQ(g->Rows(), f.zeilen);
        QWidget* fokus = QApplication::focusWidget();
        ASSERT_NE(fokus, nullptr);
        EXPECT_EQ(fokus, g->view()) << fokus->objectName().toStdString();
        if (f.angedockt) {
            panel()->Ausblenden();
            continue;
        }
        if (f.zeilen > 0) {
            EXPECT_EQ(g->Row(), 1);
            // The key goes to the widget that really has the focus, not straight to the grid, so
            // the test follows the way a user's key takes.
            QTest::keyClick(fokus, Qt::Key_Return);
            // Exactly one entry, record 1: the hit opens once and not twice through both the row
            // and the default button.
            EXPECT_EQ(geoeffnet, std::vector<double>{1});
            // The list stays as it was: one hit.
            EXPECT_EQ(g->Rows(), 1);
            search::Trefferliste_schliessen();
        } else {
            QTest::keyClick(fokus, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(search::Trefferliste_offen(), nullptr);
            EXPECT_TRUE(geoeffnet.empty());
        }
    }
}

// Enter opens the current row also after a click on "Alles": the click does
// not take the keyboard from the rows, "Anzeigen" stays the default button.
TEST_F(SucheTrefferliste, EnterNachAllesOeffnetDieZeile) {
    // The documents are noted by record number and the mails by subject, so both kinds share one
    // vector of strings.
    std::vector<QString> geoeffnet;
    core::Fenster_registrieren("BildViewer", [&] {
        geoeffnet.push_back(QString::number(core::globDocID));
        return true;
    });
    core::Fenster_registrieren("MailViewer", [&] {
        // An empty host name asks for the current row of the floating list; the panel's row goes
        // by the name "MDI".
        geoeffnet.push_back(core::Trefferzeile({}).value("Betreff").toString());
        return true;
    });
    mdi->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    struct Fall {
        bool mail;
        QString begriff;
        long zeilen;     // after "Alles"
        QString zweite;  // what the second row opens
    } faelle[] = {{false, "Maier", 5, "2"}, {true, "anna", 4, "Angebot"}};
    // The first search leaves fewer rows than "Alles" brings. "Maier" has one hit and grows to the
    // five documents, "anna" ends with the four mails.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.mail ? "Mailarchiv" : "Belegarchiv");
        if (f.mail) postWaehlen();
        geoeffnet.clear();
        suchen(f.begriff);
        search::Trefferliste* t = search::Trefferliste_offen();
        ASSERT_NE(t, nullptr);
        QApplication::processEvents();
        testhilfe::klicke(t, "xpButton4");
        ASSERT_EQ(t->grid()->Rows(), f.zeilen);
        EXPECT_TRUE(finde<QPushButton>(t, "xpButton2")->isDefault());
        EXPECT_FALSE(finde<QPushButton>(t, "xpButton4")->hasFocus());
        // Row 2 is chosen on purpose. A list that was loaded anew would stand on another row,
        // which the check of the row after Enter would show.
        t->grid()->setRow(2);
        QWidget* fokus = QApplication::focusWidget();
        ASSERT_NE(fokus, nullptr);
        EXPECT_EQ(fokus, t->grid()->view()) << fokus->objectName().toStdString();
        QTest::keyClick(fokus, Qt::Key_Return);
        // Two entries would mean that Enter reached the viewer twice, and none that it went to a
        // different button.
        EXPECT_EQ(geoeffnet, std::vector<QString>{f.zweite});
        // "Alles" did not run again.
        EXPECT_EQ(t->grid()->Row(), 2);
        search::Trefferliste_schliessen();
    }
}

// The columns take the width their texts need while the list has room, the
// last one the rest; widths the user set stay, also in the next list.
TEST_F(SucheTrefferliste, SpaltenZeigenIhreTexteGanz) {
    {
        // The inner block closes this connection before the search opens the archive. The long
        // name makes one column need more than its usual width.
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        db.execute("UPDATE Archivdaten SET Name = ? WHERE DocID = 2",
                   {QStringLiteral("Stadtwerke Musterstadt Abrechnung")});
    }
    mdi->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    suchen();
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    // The columns are fitted through posted events, and handling those can post further ones;
    // hence two rounds before the widths are read.
    QApplication::processEvents();
    QApplication::processEvents();
    QTableView* v = t->grid()->view();
    ASSERT_EQ(t->grid()->Rows(), 5);
    QHeaderView* kopf = v->horizontalHeader();
    int summe = 0;
    for (int c = 0; c < kopf->count(); ++c) {
        // Hidden columns have no width of their own to check and must not count in the sum.
        if (kopf->isSectionHidden(c)) continue;
        SCOPED_TRACE(t->grid()->columnCaption(c + 1).toStdString());
        summe += kopf->sectionSize(c);
        EXPECT_GE(kopf->sectionSize(c), kopf->sectionSizeHint(c));
        for (int r = 0; r < 5; ++r) {
            const QModelIndex i = v->model()->index(r, c);
            // In a table view the grid line takes one pixel of the column's width, so a cell needs
            // its hint plus 1 while the grid is drawn.
            EXPECT_GE(v->columnWidth(c), v->sizeHintForIndex(i).width() + (v->showGrid() ? 1 : 0))
                << i.data().toString().toStdString();
        }
    }
    // Equal, not merely smaller: the last column fills the rest, and no gap or scroll bar remains.
    EXPECT_EQ(summe, v->viewport()->width());

    // A width the user sets stays when the list changes its size, and in the
    // next list of this archive.
    const int gesetzt = kopf->sectionSize(0) / 2;
    kopf->resizeSection(0, gesetzt);
    // The list sits in an MDI sub-window, so that parent is resized. A new size makes the columns
    // fit again, and the set width has to outlast it.
    t->parentWidget()->resize(t->parentWidget()->width() - 100, t->parentWidget()->height());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(kopf->sectionSize(0), gesetzt);
    search::Trefferliste_schliessen();
    suchen();
    t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    QApplication::processEvents();
    QApplication::processEvents();
    // The list was closed and built anew in between, so the width has to be kept outside the
    // window.
    EXPECT_EQ(t->grid()->view()->horizontalHeader()->sectionSize(0), gesetzt);
}

// Every list at the size its window gives it: no header and no drawn cell is
// cut; columns that need more than the list's width scroll sideways. The
// mail list shows thirteen columns, the change mode the notes, the docked
// panel is narrow.
TEST_F(SucheTrefferliste, JedeListeZeigtKopfUndZellenGanz) {
    {
        // The long note widens the list in the change mode, where "Notizen" is shown; the long
        // name widens the other document lists.
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        db.execute("UPDATE Archivdaten SET Notizen = ? WHERE DocID = 1",
                   {QStringLiteral("Rechnung Mai, bitte bis zum Ende des Monats überweisen; die Lieferung kam "
                                   "vollständig, der Rabatt ist schon abgezogen")});
        db.execute("UPDATE Archivdaten SET Name = ? WHERE DocID = 2",
                   {QStringLiteral("Stadtwerke Musterstadt Abrechnung")});
    }
    mdi->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    struct Fall {
        const char* was;
        bool mail, aenderung, angedockt;
        int spalten;  // shown
    };
    // Each of them needs more than its window's width.
    const Fall faelle[] = {
        {"Mailliste", true, false, false, 13},
        {"Änderungsmodus", false, true, false, 5},
        {"angedockt", false, false, true, 4},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        if (f.mail)
            postWaehlen();
        else
            belegeWaehlen();
        // Set again for each case, after the archive is chosen, because closing the list of the
        // case before ended its change mode.
        archives::globAenderungsmodus = f.aenderung;
        mainwindow::globTrefferAngedockt = f.angedockt;
        suchen();
        platform::grid::DataGrid* g =
            f.angedockt ? panel()->grid()
                        : (search::Trefferliste_offen() ? search::Trefferliste_offen()->grid() : nullptr);
        ASSERT_NE(g, nullptr);
        QApplication::processEvents();
        QApplication::processEvents();
        QTableView* v = g->view();
        QHeaderView* kopf = v->horizontalHeader();
        int summe = 0, gezeigt = 0;
        for (int c = 0; c < kopf->count(); ++c) {
            if (kopf->isSectionHidden(c)) continue;
            ++gezeigt;
            SCOPED_TRACE(g->columnCaption(c + 1).toStdString());
            summe += kopf->sectionSize(c);
            EXPECT_GE(kopf->sectionSize(c), kopf->sectionSizeHint(c));
            for (int r = 0; r < g->Rows(); ++r) {
                const QModelIndex i = v->model()->index(r, c);
                EXPECT_GE(v->columnWidth(c), v->sizeHintForIndex(i).width() + (v->showGrid() ? 1 : 0))
                    << i.data().toString().toStdString();
            }
        }
        // Counting the visible columns makes sure that the loop above has checked them and did not
        // skip one as hidden.
        EXPECT_EQ(gezeigt, f.spalten);
        // Guards the test itself: if the sample texts fitted into the window, the checks of the
        // scroll bar would say nothing about wide lists.
        EXPECT_GT(summe, v->viewport()->width());
        // What does not fit is reached by the horizontal scroll bar.
        EXPECT_EQ(v->horizontalScrollBar()->maximum() > 0, summe > v->viewport()->width());
        EXPECT_EQ(v->horizontalScrollBar()->isVisible(), summe > v->viewport()->width());
        search::Trefferliste_schliessen();
        // The panel has to go too; left visible, it would take the hits of a later case meant for
        // the floating list.
        panel()->Ausblenden();
    }
}

// A cell changed in the change mode gets the room its new text needs.
TEST_F(SucheTrefferliste, GeaenderteZelleBekommtIhrenPlatz) {
    mdi->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    // Set before the search, since a list takes its mode when it is filled, and just the change
    // mode shows the "Notizen" column.
    archives::globAenderungsmodus = true;
    suchen("Maier");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    platform::grid::DataGrid* g = t->grid();
    QApplication::processEvents();
    // Far longer than the old note, so a column that keeps its former width fails the comparison.
    const QString lang = QStringLiteral(
        "Rechnung Mai, bitte bis zum Ende des Monats zahlen, Rabatt ist abgezogen; die Lieferung kam vollstaendig an, "
        "danke");
    zelleAendern(*g, 1, "Notizen", lang);
    QApplication::processEvents();
    QApplication::processEvents();
    QTableView* v = g->view();
    const int c = search::Spalte(*g, "Notizen") - 1;
    // Makes sure that the new text has arrived. With the old short text in the cell, the width
    // check below would pass without proving anything.
    ASSERT_EQ(v->model()->index(0, c).data().toString(), lang);
    EXPECT_GE(v->columnWidth(c), v->sizeHintForIndex(v->model()->index(0, c)).width() + (v->showGrid() ? 1 : 0));
    testhilfe::klicke(t, "xpButton15");
}

// "Anzeigen" of both hosts, with openers that record what they saw.
TEST_F(SucheTrefferliste, AnzeigenFuelltDenAktuellenSatz) {
    // What a viewer finds at the moment it is called. The values are copied, because the globals
    // behind them are overwritten by the next hit.
    struct Gesehen {
        double docId;
        long blattzahl;
        QString notizen, typ, uebergabe;
        QVariantMap zeile;
    };
    std::vector<Gesehen> bild, mail;
    int vorschauZu = 0, notizZu = 0;
    // A document is handed over through the record globals, a mail through the host marker and the
    // row; fields that do not apply stay empty.
    core::Fenster_registrieren("BildViewer", [&] {
        bild.push_back({core::globDocID, core::globBlattzahl, core::globNotizen, core::globDocTyp, {}, {}});
        return true;
    });
    core::Fenster_registrieren("MailViewer", [&] {
        // The viewer picks its host by the marker: "MDI" leads to the panel's row, anything else
        // to that of the floating list.
        const QString host = core::globUebergabe == "MDI" ? "MDI" : "";
        mail.push_back({0, 0, {}, {}, core::globUebergabe, core::Trefferzeile(host)});
        return true;
    });
    core::Fenster_registrieren("frmVorschau_entladen", [&] {
        ++vorschauZu;
        return true;
    });
    core::Fenster_registrieren("Haftnotiz_entladen", [&] {
        ++notizZu;
        return true;
    });

    suchen("mai");
    search::Trefferliste* t = search::Trefferliste_offen();
    // Row 2 of this search is "Mai-Schulz" with record number 3, so row number and record number
    // cannot be mixed up unnoticed.
    t->grid()->setRow(2);
    core::globNotizOffen = true;
    testhilfe::klicke(t, "xpButton2");
    // The second click opens the same hit again. The open note was closed and its flag cleared by
    // the first click, so the counter below stays at 1.
    testhilfe::klicke(t, "xpButton2");
    ASSERT_EQ(bild.size(), 2u);
    EXPECT_EQ(bild[0].docId, 3);
    EXPECT_EQ(bild[0].blattzahl, 1);
    EXPECT_EQ(bild[0].notizen, "Mahnung");
    EXPECT_EQ(bild[0].typ, "TXT");
    EXPECT_EQ(core::globSeite, 1);
    EXPECT_EQ(notizZu, 1);
    EXPECT_FALSE(core::globNotizOffen);
    EXPECT_EQ(vorschauZu, 0);

    // Docked: the preview closes first.
    testhilfe::klicke(t, "xpButton7");
    testhilfe::klicke(panel()->picture6(), "xpButton15");
    ASSERT_EQ(bild.size(), 3u);
    EXPECT_EQ(bild[2].docId, 1);
    EXPECT_EQ(vorschauZu, 1);

    // An empty list opens nothing and says nothing.
    testhilfe::klicke(panel()->picture6(), "xpButton7");
    suchen("Niemand");
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    testhilfe::klicke(search::Trefferliste_offen(), "xpButton2");
    EXPECT_EQ(bild.size(), 3u);
    // An override cursor left behind would keep the wait cursor on screen for the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Mails: the host's marker, and each viewer reads its own host's row,
    // also while both lists are open. An open note stays open.
    postWaehlen();
    suchen();
    // The mail list moves into the panel, where row 2 of the newest-first order is "Angebot".
    testhilfe::klicke(search::Trefferliste_offen(), "xpButton7");
    panel()->grid()->setRow(2);
    // Loading and showing the list directly passes by the routing, which would send a new search
    // to the visible panel. This is how both hosts come to be open at once; row 3 here is
    // "Rechnung".
    search::Trefferliste* liste = search::Trefferliste_laden();
    search::Trefferliste_zeigen(*liste);
    liste->grid()->setRow(3);
    core::globNotizOffen = true;
    notizZu = 0;
    testhilfe::klicke(liste, "xpButton2");
    testhilfe::klicke(panel()->picture6(), "xpButton15");
    ASSERT_EQ(mail.size(), 2u);
    // Floating list first, then panel. The second call has the marker set, the first has not, and
    // each row is the one chosen in its own host.
    EXPECT_EQ(mail[0].uebergabe, "");
    EXPECT_EQ(mail[0].zeile.value("Betreff").toString(), "Rechnung");
    EXPECT_EQ(mail[1].uebergabe, "MDI");
    EXPECT_EQ(mail[1].zeile.value("Betreff").toString(), "Angebot");
    EXPECT_TRUE(core::globNotizOffen);
    EXPECT_EQ(notizZu, 0);
    // One from opening in the panel, one from hiding it and one from opening the mail there make
    // 3; the floating list adds none.
    EXPECT_EQ(vorschauZu, 3);  // "Ausblenden" closed it too
    EXPECT_EQ(bild.size(), 3u);
}

// The second hit has record number 3, so a value written by row position would land in the wrong
// record. Refused input must leave both the archive and the grid as they were.
TEST_F(SucheTrefferliste, AenderungsmodusPrueftUndSchreibtNachDocID) {
    archives::globAenderungsmodus = true;
    suchen("mai");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    platform::grid::DataGrid* g = t->grid();
    // The cell editor is looked up by its visibility, so the main window has to be shown before
    // the first edit.
    mdi->show();
    QApplication::processEvents();
    const auto bearbeiten = [&](long row, const QString& feld, const QString& text) {
        zelleAendern(*g, row, feld, text);
    };
    {
        // The script holds the one message that is expected and answers it. If offen() is still
        // true afterwards, the message did not come.
        testhilfe::UiScript ui;
        ui.meldung("Bitte nur Ziffern eingeben!  ", 0, QStringLiteral(" Numerisches Feld! "));
        bearbeiten(2, "Nummer", "7x");
        EXPECT_FALSE(ui.offen());
    }
    {
        testhilfe::UiScript ui;
        ui.meldung("Bitte nur Datum", 0, QStringLiteral(" Datums-Feld! "));
        // The shape of the text is right but the day does not exist, so a check of digits and dots
        // alone would let it pass.
        bearbeiten(1, "Belegdatum", "31.02.2020");
        EXPECT_FALSE(ui.offen());
    }
    // A valid entry in the same cell that was refused before: the refusal must not leave the cell
    // locked or the old editor open.
    bearbeiten(2, "Nummer", "77");
    bearbeiten(1, "Notizen", "neu");
    dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
    // Each call runs a new query on a connection of its own, so the values come from the archive
    // and not from the grid.
    auto wert = [&](int docId, const char* feld) {
        dao::Recordset rs = db.openRecordset("SELECT * FROM Archivdaten WHERE DocID = ?", dao::dbOpenSnapshot, {docId});
        return rs.value(QString::fromLatin1(feld));
    };
    EXPECT_EQ(wert(3, "Nummer").toInt(), 77);
    // The neighbour in row 1 keeps its number, which shows that the update is limited to one
    // record.
    EXPECT_EQ(wert(1, "Nummer").toInt(), 42);
    EXPECT_EQ(wert(1, "Notizen").toString(), "neu");
    // The refused date did not reach the record: the old value is still stored.
    EXPECT_EQ(wert(1, "Belegdatum").toDate(), QDate(2020, 3, 1));
    EXPECT_EQ(spalte(*g, "Nummer"), (QStringList{"42", "77"}));
    // A double click edits; it opens nothing.
    int geoeffnet = 0;
    core::Fenster_registrieren("BildViewer", [&] {
        ++geoeffnet;
        return true;
    });
    // The signal is sent directly, because in this mode a real double click would start an edit.
    emit g->DblClick();
    EXPECT_EQ(geoeffnet, 0);
    // xpButton15 ends the change mode: it closes the list and resets the global switch.
    testhilfe::klicke(t, "xpButton15");
    EXPECT_FALSE(archives::globAenderungsmodus);
    EXPECT_EQ(search::Trefferliste_offen(), nullptr);
}

// The amounts of the table shared with the capture form, Flinkor and the
// search mask, typed into a changed cell: the record gets the same amount,
// or the cell is refused with the same message.
TEST_F(SucheTrefferliste, BetragszelleWieInAllenFenstern) {
    archives::globAenderungsmodus = true;
    suchen("Maier");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    platform::grid::DataGrid* g = t->grid();
    mdi->show();
    QApplication::processEvents();
    dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
    // Reads the stored amount afresh for each text, so a value that exists just in the grid is not
    // taken for a saved one.
    const auto betrag = [&] {
        dao::Recordset rs = db.openRecordset("SELECT Betrag FROM Archivdaten WHERE DocID = 1", dao::dbOpenSnapshot);
        return rs.value(0);
    };
    std::vector<testhilfe::Betragstext> faelle = testhilfe::betragstexte();
    // An emptied cell holds no amount.
    faelle.push_back({"", std::nullopt, ""});
    // The last accepted amount as a scaled integer, so the comparison needs no rounding. An
    // accepted text replaces it; after a refused one the record must still hold it.
    int64_t vorher = betrag().value<dao::Currency>().zehntausendstel;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.getippt);
        // True if the first character is already the terminator, that is, for the empty text.
        const bool leer = !*f.getippt;
        testhilfe::UiScript ui;
        // Two cases have no value in the table: refused texts, which need the message, and the
        // empty text, which is accepted without one.
        if (!f.wert && !leer) ui.meldung(core::Betragsformhinweis(), 0, " Währungs-Feld! ");
        zelleAendern(*g, 1, "Betrag", QString::fromUtf8(f.getippt));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(ui.meldungen().size(), f.wert || leer ? 0u : 1u);
        const QVariant wert = betrag();
        if (leer) {
            // Emptying the cell stores NULL and not an amount of zero.
            EXPECT_TRUE(wert.isNull());
            continue;
        }
        // The stored value has to keep its currency type; a text or a floating-point number that
        // looks the same would fail here.
        ASSERT_TRUE(dao::isCurrency(wert));
        if (f.wert) vorher = *f.wert;
        EXPECT_EQ(wert.value<dao::Currency>().zehntausendstel, vorher);
    }
    testhilfe::klicke(t, "xpButton15");
}

// The dates of the table shared with the capture form, Flinkor and the
// search mask, typed into a cell of the date field: filed as that date, or
// refused with the date boxes' hint and the record keeps its date.
TEST_F(SucheTrefferliste, DatumszelleWieInAllenFenstern) {
    archives::globAenderungsmodus = true;
    suchen("Maier");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    platform::grid::DataGrid* g = t->grid();
    mdi->show();
    QApplication::processEvents();
    dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
    const auto datum = [&] {
        dao::Recordset rs = db.openRecordset("SELECT Belegdatum FROM Archivdaten WHERE DocID = 1", dao::dbOpenSnapshot);
        return rs.value(0).toDate();
    };
    // Starts with the date in the archive, so that the comparison also holds if the first text of
    // the table is refused.
    QDate vorher = datum();
    for (const auto& f : testhilfe::datumstexte()) {
        SCOPED_TRACE(f.getippt);
        testhilfe::UiScript ui;
        // The message is scripted just for texts without a value. For the others an unexpected one
        // would show in the count below.
        if (!f.wert) ui.meldung(core::Datumshinweis(), 0, core::Datumshinweis_titel());
        zelleAendern(*g, 1, "Belegdatum", QString::fromUtf8(f.getippt));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(ui.meldungen().size(), f.wert ? 0u : 1u);
        // Accepted dates become the new reference. The texts run against one record in turn, so a
        // refusal is measured against the last accepted date and not the original one.
        if (f.wert) vorher = *testhilfe::datumVon(f);
        EXPECT_EQ(datum(), vorher);
    }
    testhilfe::klicke(t, "xpButton15");
}

// A long list opens with its rows counted but reads only those it shows.
TEST_F(SucheTrefferliste, LangeListeLiestNurWasSieZeigt) {
    {
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        // One transaction for the 20000 inserts, since a commit for each row would make the test
        // very slow.
        db.beginTrans();
        for (int i = 0; i < 20000; ++i)
            db.execute(
                "INSERT INTO Archivdaten (Name, Nummer, Belegdatum, Notizen, Blattzahl, DocTyp, Volltext) "
                "VALUES (?, ?, ?, '', 1, 'TXT', ?)",
                {QStringLiteral("Serie %1").arg(i), i, QDate(2022, 1, 1), QString(200, QLatin1Char('x'))});
        db.commitTrans();
    }
    mdi->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    suchen("Serie");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    QApplication::processEvents();
    QApplication::processEvents();
    platform::grid::DataGrid* g = t->grid();
    EXPECT_EQ(g->Rows(), 20000);
    // Shown, its columns fitted to what is drawn: only the drawn rows were
    // read from the archive (the view's own measure took a thousand).
    QTableView* v = g->view();
    // rowAt() gives the row at the lowest pixel, counted from 0; plus 1 it is the number of rows
    // drawn from the top. Below the last row it would be -1, which the next check would notice as
    // 0.
    const int gezeigt = v->rowAt(v->viewport()->height() - 1) + 1;
    EXPECT_GT(gezeigt, 10);
    // Two rows of slack above the drawn ones. A measure that looks at the rows further down would
    // go far beyond it.
    EXPECT_LE(g->cachedRows(), gezeigt + 2);
    g->setRow(19000);
    // Rows count from 1 and the series from 0, so row 19000 holds "Serie 18999".
    EXPECT_EQ(search::Aktuelle_zeile(*g).value("Name").toString(), "Serie 18999");
    EXPECT_EQ(g->text(20000, 1), "Serie 19999");
    // After a jump to the far end the cache stays bounded, so scrolling through a long list does
    // not collect its rows in memory.
    EXPECT_LE(g->cachedRows(), 1024);
}

}  // namespace
}  // namespace suchtest

namespace suchtest {
namespace {

// Same base and wildcard setting as the fixture above, but with docking on from the start, so
// searches go to the panel unless a test switches it off again.
class SuchePanel : public Archivtest {
protected:
    void SetUp() override {
        Archivtest::SetUp();
        core::globSQLWildcards = 1;
        mainwindow::globTrefferAngedockt = true;
    }
};

// One panel, two modes: with the preview off a double click opens the hit, with it on a double
// click opens nothing and a change of row shows the preview.
TEST_F(SuchePanel, NotizFolgtDerZeileUndDoppelklickNachVorschau) {
    int geoeffnet = 0, vorschau = 0;
    core::Fenster_registrieren("BildViewer", [&] {
        ++geoeffnet;
        return true;
    });
    core::Fenster_registrieren("Vorschau_anzeigen", [&] {
        ++vorschau;
        return true;
    });
    ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
    // The mask is left empty, so its search button lists the five documents.
    testhilfe::klicke(search::Suchen_offen(), "xpButton4");
    auto* p = search::Trefferpanel_instanz();
    auto* g = p->grid();
    ASSERT_EQ(g->Rows(), 5);
    auto* notiz = finde<QPushButton>(p->picture6(), "xpButton9");
    g->setRow(2);  // O'Brien: empty note
    EXPECT_FALSE(notiz->isEnabled());
    g->setRow(3);
    EXPECT_TRUE(notiz->isEnabled());
    // The rows were changed twice with the preview off, and the opener for it must not have been
    // called.
    EXPECT_EQ(vorschau, 0);

    emit g->DblClick();
    EXPECT_EQ(geoeffnet, 1);
    EXPECT_EQ(core::globDocID, 3);
    core::globVorschau = 1;
    // The count stays at 1, the opening from before. The preview counter checked after the next
    // row change is 1 as well, so this double click did not add to it either.
    emit g->DblClick();
    EXPECT_EQ(geoeffnet, 1);
    // With the preview on, a row change previews that row.
    g->setRow(1);
    EXPECT_EQ(vorschau, 1);
    // The change of row also fills the record globals, which the preview reads to know its hit.
    EXPECT_EQ(core::globDocID, 1);
    EXPECT_EQ(core::globNotizen, "Rechnung Mai");

    // "Neu suchen..." opens the mask over the same archive.
    testhilfe::klicke(p->picture6(), "xpButton8");
    ASSERT_NE(search::Suchen_offen(), nullptr);
    EXPECT_EQ(finde<QLabel>(search::Suchen_offen(), "Label3")->text(), "Belege");
    testhilfe::klicke(search::Suchen_offen(), "xpButton3");
    EXPECT_EQ(search::Suchen_offen(), nullptr);
}

TEST_F(SuchePanel, SchwebendeListeBehaeltBeimVergroessernDieGewaehlteZeile) {
    // Overrides the fixture's docking, because this test is about the floating list.
    mainwindow::globTrefferAngedockt = false;
    ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
    testhilfe::klicke(search::Suchen_offen(), "xpButton4");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    mdi->show();
    QApplication::processEvents();
    // The last row is the one a smaller or rebuilt grid would lose first; a reset to row 1 shows
    // clearly.
    t->grid()->setRow(5);
    t->parentWidget()->resize(t->parentWidget()->width() + 40, t->parentWidget()->height() + 30);
    EXPECT_EQ(t->grid()->Row(), 5);
    t->parentWidget()->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(t->grid()->Row(), 5);
    t->parentWidget()->showNormal();
    QApplication::processEvents();
    // The grid's height is computed in twips and cut to whole pixels. If the window measures 6000
    // twips, it is (6000 + 400 - 2100) / 15 = 286.
    EXPECT_EQ(t->grid()->height(), (platform::ui::pixelZuTwips(t->height()) + 400 - 2100) / 15);
    // A header click sorts; the current hit stays the same record.
    platform::grid::DataGrid* g = t->grid();
    // Row 2 is "O'Brien" before the sort. In ascending order that name comes last, so the current
    // row has to move from 2 to 5 to stay on its record.
    g->setRow(2);
    emit g->HeaderClick(search::Spalte(*g, "Name"));
    // "Ämter" comes first: the order treats the umlaut like its base letter and does not put it
    // behind "Z".
    EXPECT_EQ(spalte(*g, "Name"), (QStringList{"Ämter", "Huber", "Mai-Schulz", "Maier", "O'Brien"}));
    EXPECT_EQ(search::Aktuelle_zeile(*g).value("Name").toString(), "O'Brien");
    EXPECT_EQ(g->Row(), 5);
    // A second click on the same header turns the order round.
    emit g->HeaderClick(search::Spalte(*g, "Name"));
    EXPECT_EQ(spalte(*g, "Name").first(), "O'Brien");
}

TEST_F(SuchePanel, BehaeltSeineVerbindungBisEinAnderesArchivGewaehltWird) {
    // Searches through the mask itself, so that its own opening of the archive is part of the
    // count. A failing ASSERT leaves just the lambda.
    const auto suchen = [](const QString& name) {
        ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
        if (!name.isEmpty()) QTest::keyClicks(search::Suchen_offen()->Text1(1), name);
        testhilfe::klicke(search::Suchen_offen(), "xpButton4");
        ASSERT_EQ(search::Suchen_offen(), nullptr);
    };
    // The counter runs on across the tests, so the difference to this start value is what counts.
    const long vorher = dao::detail::opensOf(belegDatei);
    suchen({});
    suchen("mai");
    EXPECT_EQ(spalte(*search::Trefferpanel_instanz()->grid(), "Name"), (QStringList{"Maier", "Mai-Schulz"}));
    // Each mask reads the fields once; the panel opened the archive for the first search only.
    EXPECT_EQ(dao::detail::opensOf(belegDatei) - vorher, 3);
    // The panel still holds its connection between searches, which is what saves the opening for
    // the second one.
    EXPECT_TRUE(dao::isOpenElsewhere(belegDatei, nullptr));

    postWaehlen();
    suchen({});
    EXPECT_EQ(search::Trefferpanel_instanz()->grid()->Rows(), 4);
    // The search in the mail archive has replaced the connection, and the document file is free
    // again.
    EXPECT_FALSE(dao::isOpenElsewhere(belegDatei, nullptr));
}

TEST_F(SuchePanel, SchreibgeschuetztesArchivWirdExklusivGeoeffnet) {
    mainwindow::globTrefferAngedockt = false;
    // Has to be set before the mask opens, as the mode of the connection is chosen when the
    // archive is opened.
    core::globSchreibgeschuetzt = true;
    ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
    testhilfe::klicke(search::Suchen_offen(), "xpButton4");
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(search::Trefferliste_offen()->grid()->Rows(), 5);
    EXPECT_TRUE(search::Trefferliste_offen()->datenbank().exclusive());
    EXPECT_TRUE(search::Trefferliste_offen()->datenbank().readOnly());
    // Docked, and searched into the panel again: one connection at a time.
    testhilfe::klicke(search::Trefferliste_offen(), "xpButton7");
    EXPECT_EQ(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(search::Trefferpanel_instanz()->grid()->Rows(), 5);
    ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
    QTest::keyClicks(search::Suchen_offen()->Text1(1), "mai");
    // The panel already holds the archive when this search runs, so it has to reuse or release
    // that connection; a failed search would not show the two names.
    testhilfe::klicke(search::Suchen_offen(), "xpButton4");
    EXPECT_EQ(search::Suchen_offen(), nullptr);
    EXPECT_EQ(spalte(*search::Trefferpanel_instanz()->grid(), "Name"), (QStringList{"Maier", "Mai-Schulz"}));
}

}  // namespace
}  // namespace suchtest

namespace suchtest {
namespace {

// No setup of its own: docking stays as the base class leaves it, and the test switches the
// wildcards on itself.
class SucheVolltext : public Archivtest {};

TEST_F(SucheVolltext, ErsetztEineOffeneListe) {
    core::globSQLWildcards = 1;
    ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
    testhilfe::klicke(search::Suchen_offen(), "xpButton4");
    // Watched, not compared by address: the new list may take the old one's memory.
    QPointer<search::Trefferliste> alt = search::Trefferliste_offen();
    // Five hits, while the full-text search below finds one, so the old and the new list can be
    // told apart by their content.
    ASSERT_NE(alt, nullptr);
    ASSERT_EQ(alt->grid()->Rows(), 5);
    ASSERT_TRUE(core::Fenster_oeffnen("frmVolltext"));
    auto* f = mdi->findChild<search::frmVolltext*>();
    QTest::keyClicks(f->Text1(), "rechnung");
    testhilfe::klicke(f, "xpButton4");
    search::Trefferliste* neu = search::Trefferliste_offen();
    ASSERT_NE(neu, nullptr);
    // The old list is destroyed, not just hidden; the pointer becomes null by itself when its
    // object goes.
    EXPECT_TRUE(alt.isNull());
    EXPECT_EQ(spalte(*neu->grid(), "Name"), QStringList{"Ämter"});
    // The wildcards are put around the term on both sides, so it is found anywhere in the text.
    EXPECT_EQ(search::globSuchSQL, "Select * from Archivdaten where Volltext like '*rechnung*'");
    // "Abbruch" closes it and ends nothing else.
    ASSERT_TRUE(core::Fenster_oeffnen("frmVolltext"));
    // The window of the first search may still wait for its deletion as a hidden child. The loop
    // passes over it and takes the one that was opened last.
    f = nullptr;
    for (auto* w : mdi->findChildren<search::frmVolltext*>())
        if (w->isVisible() || !w->isHidden()) f = w;
    ASSERT_NE(f, nullptr);
    testhilfe::klicke(f, "xpButton3");
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mdi->findChild<search::frmVolltext*>(), nullptr);
    // The same object as before: cancelling the full-text window neither closes the open list nor
    // loads it anew.
    EXPECT_EQ(search::Trefferliste_offen(), neu);
}

}  // namespace
}  // namespace suchtest
