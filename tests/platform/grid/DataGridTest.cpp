/*
 * Tests the data grid, both bound to a recordset and filled by hand. The fixture builds a small
 * database per test and points the settings to the same temporary directory, so a layout saved by
 * one grid can be loaded by another within the test but reaches no other test. The grid's own rows
 * and columns count from 1, while the Qt view, header and model beneath it count from 0, so many
 * checks shift by one. Painting is checked through a device that records texts instead of pixels.
 */
#include <QHeaderView>
#include <QPaintEngine>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "support/TestSupport.h"

namespace dao = platform::dao;
using platform::grid::DataGrid;

namespace {

// A paint device that keeps the texts drawn on it, with their pen.
class Textaufnahme : public QPaintDevice {
public:
    struct Text {
        QString text;
        QColor farbe;
    };
    explicit Textaufnahme(QSize groesse) : groesse_(groesse) {}
    // QPainter asks the device for its engine, so everything drawn on the device ends up in
    // `maschine_`.
    QPaintEngine* paintEngine() const override { return &maschine_; }
    const QList<Text>& texte() const { return maschine_.texte; }

protected:
    // Describes a screen of 96 dpi without scaling, so that one unit is one pixel and fonts
    // measure as on such a screen.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return groesse_.width();
        case PdmHeight: return groesse_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // Qt wants the ratio of 1 as a fixed-point number here, multiplied by its own scale.
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Maschine : QPaintEngine {
        // Claims every feature, so that QPainter hands the calls on instead of emulating them with
        // other drawing.
        Maschine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // The pen arrives as a change of state ahead of the text it applies to, so the last one is
        // kept for drawTextItem().
        void updateState(const QPaintEngineState& s) override {
            if (s.state() & QPaintEngine::DirtyPen) stift = s.pen();
        }
        // Pictures and shapes are swallowed; they do not matter for the texts.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& t) override { texte << Text{t.text(), stift.color()}; }
        Type type() const override { return QPaintEngine::User; }
        QPen stift;
        QList<Text> texte;
    };
    QSize groesse_;
    // Mutable because paintEngine() is const but must hand out an engine that can be written to.
    mutable Maschine maschine_;
};

class DataGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Must come before any QSettings object is created, as the path does not affect existing
        // ones. It also keeps the user's real settings out of the tests.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("einst")));
        db_ = dao::createDatabase(dir_.filePath(QStringLiteral("g.mdb")));
        dao::TableDef td = db_.createTableDef(QStringLiteral("Datenbanken"));
        td.fields().append(td.createField(QStringLiteral("Suchpfad"), dao::dbText, 200));
        td.fields().append(td.createField(QStringLiteral("Datenbankname"), dao::dbText, 50));
        td.fields().append(td.createField(QStringLiteral("Datenbanktyp"), dao::dbText, 20));
        db_.tableDefs().append(td);
        // The names are neither sorted nor in one case: by character code "BETA" would come before
        // "alpha", so the sorting test also shows that case is ignored.
        const char* zeilen[][3] = {{"/a", "BETA", "Normal"}, {"/b", "alpha", "Extern"}, {"/c", "Gamma", "Mail"}};
        for (const auto& z : zeilen)
            db_.execute(QStringLiteral("INSERT INTO Datenbanken VALUES (?, ?, ?)"),
                        {QString::fromUtf8(z[0]), QString::fromUtf8(z[1]), QString::fromUtf8(z[2])});
        rs_ = db_.openRecordset(QStringLiteral("SELECT * from Datenbanken"), dao::dbOpenDynaset);
    }
    void TearDown() override {
        rs_.close();
        db_.close();
    }

    // Reads a column in the order the grid shows, so the result changes with sorting.
    QStringList spalte(const DataGrid& g, int c) {
        QStringList r;
        for (long i = 1; i <= g.Rows(); ++i) r << g.text(i, c);
        return r;
    }

    QTemporaryDir dir_;
    dao::Database db_;
    dao::Recordset rs_;
};

// The grid and its recordset must agree on the current row, in both the starting position and
// after setRow(). Row 0 stands for no current row.
TEST_F(DataGridTest, ZeigtDieZeilenUndFolgtDerAktuellenZeile) {
    DataGrid g;
    g.setRecordset(rs_);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.Cols(), 3);
    EXPECT_EQ(g.columnCaption(2), QStringLiteral("Datenbankname"));
    EXPECT_EQ(spalte(g, 2), QStringList({"BETA", "alpha", "Gamma"}));
    EXPECT_EQ(g.Row(), 1);
    g.setRow(3);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Recordset().value(QStringLiteral("Datenbankname")).toString(), QStringLiteral("Gamma"));
    g.setRow(0);
    EXPECT_EQ(g.Row(), 0);
    g.setColumnVisible(1, false);
    EXPECT_FALSE(g.columnVisible(1));
    EXPECT_TRUE(g.columnVisible(2));
}

TEST_F(DataGridTest, SortiertNachSpalteUndBehaeltDenDatensatz) {
    DataGrid g;
    g.setRecordset(rs_);
    g.setRow(1);  // BETA
    g.SortByColumn(2);
    EXPECT_EQ(spalte(g, 2), QStringList({"alpha", "BETA", "Gamma"}));
    // BETA was row 1 and is row 2 after sorting: the current record is kept, not the row number.
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Recordset().value(QStringLiteral("Datenbankname")).toString(), QStringLiteral("BETA"));
    // The same column again reverses the order; a different column, as below, starts ascending.
    g.SortByColumn(2);
    EXPECT_EQ(spalte(g, 2), QStringList({"Gamma", "BETA", "alpha"}));
    g.SortByColumn(3);
    EXPECT_EQ(spalte(g, 3), QStringList({"Extern", "Mail", "Normal"}));
}

TEST_F(DataGridTest, RefreshZeigtNeueZeilenUndLoeschenNurWennErlaubt) {
    DataGrid g;
    g.setRecordset(rs_);
    dao::Recordset rs = g.Recordset();
    rs.addNew();
    rs.setValue(QStringLiteral("Datenbankname"), QStringLiteral("DELTA"));
    // The row is added behind the grid's back through the recordset, so the grid is told to read
    // again with Refresh().
    rs.update();
    g.Refresh();
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.text(4, 2), QStringLiteral("DELTA"));

    g.show();
    g.setRow(2);
    // Deleting is off unless allowed, so this key press must change nothing.
    QTest::keyClick(g.view(), Qt::Key_Delete);
    EXPECT_EQ(g.Rows(), 4) << "AllowDelete ist aus";
    g.setAllowDelete(true);
    g.setRow(2);
    QTest::keyClick(g.view(), Qt::Key_Delete);
    // Row 2 was alpha, and only that one is gone.
    EXPECT_EQ(spalte(g, 2), QStringList({"BETA", "Gamma", "DELTA"}));
    // A second recordset checks that the deletion reached the table and not just the display. By
    // the DAO rule the count is certain only once the last record has been visited.
    dao::Recordset alle = db_.openRecordset(QStringLiteral("SELECT * FROM Datenbanken"), dao::dbOpenSnapshot);
    alle.moveLast();
    EXPECT_EQ(alle.recordCount(), 3);
}

TEST_F(DataGridTest, LayoutWirdUnterAbschnittUndSchluesselGespeichert) {
    {
        DataGrid g;
        g.setRecordset(rs_);
        g.setColumnWidth(1, 3000);
        g.setColumnWidth(2, 1500);
        g.setColumnWidth(3, 900);
        // The header counts from 0, so this moves column 3 to the front.
        g.view()->horizontalHeader()->moveSection(2, 0);  // Datenbanktyp first
        g.SaveLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid"), QStringLiteral("GridWidth"));
    }
    QSettings ini(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Belegarium"),
                  QStringLiteral("Belegarium"));
    // Pairs of column number and width, listed in the order shown on screen and with columns
    // counted from 1.
    EXPECT_EQ(ini.value(QStringLiteral("DataGrid/GridWidth")).toString(), QStringLiteral("3:900;1:3000;2:1500"));

    DataGrid wieder;
    wieder.setRecordset(rs_);
    // Set up before the loading, so that any signal sent by it would be counted.
    QSignalSpy resized(&wieder, &DataGrid::ColumnResized);
    wieder.LoadLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid"), QStringLiteral("GridWidth"));
    EXPECT_EQ(resized.count(), 0) << "Laden speichert nicht gleich wieder";
    EXPECT_EQ(wieder.columnWidth(1), 3000);
    EXPECT_EQ(wieder.columnWidth(2), 1500);
    EXPECT_EQ(wieder.columnWidth(3), 900);
    // The moved column is first again, index 2 being column 3.
    EXPECT_EQ(wieder.view()->horizontalHeader()->logicalIndex(0), 2);

    DataGrid anderer;
    anderer.setRecordset(rs_);
    const int vorher = anderer.columnWidth(1);
    // Nothing was saved under this section, so widths and order must stay as they were.
    anderer.LoadLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid4"), QStringLiteral("GridWidth"));
    EXPECT_EQ(anderer.columnWidth(1), vorher);
    EXPECT_EQ(anderer.view()->horizontalHeader()->logicalIndex(0), 0);
}

TEST_F(DataGridTest, MeldetKopfklickDoppelklickUndBreitenaenderung) {
    DataGrid g;
    g.resize(500, 300);
    g.setRecordset(rs_);
    g.show();
    QSignalSpy kopf(&g, &DataGrid::HeaderClick), doppel(&g, &DataGrid::DblClick), breite(&g, &DataGrid::ColumnResized),
        zeile(&g, &DataGrid::RowChange);
    QHeaderView* h = g.view()->horizontalHeader();
    // Clicks 5 pixels into the second section. The header calls it 1, the grid reports it as 2.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    ASSERT_EQ(kopf.count(), 1);
    EXPECT_EQ(kopf.at(0).at(0).toInt(), 2);
    // Model row 2 and column 1 are the grid's row 3 and column 2.
    const QRect zelle = g.view()->visualRect(g.view()->model()->index(2, 1));
    QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, zelle.center());
    EXPECT_EQ(g.Row(), 3);
    // At least one, as the number of reports on the way to the new row is not fixed.
    EXPECT_GE(zeile.count(), 1);
    QTest::mouseDClick(g.view()->viewport(), Qt::LeftButton, {}, zelle.center());
    EXPECT_EQ(doppel.count(), 1);
    // Resizing through the header stands for the user's drag and is reported, unlike widths set by
    // the program.
    h->resizeSection(0, 150);
    ASSERT_EQ(breite.count(), 1);
    EXPECT_EQ(breite.at(0).at(0).toInt(), 1);
}

TEST_F(DataGridTest, UngebundenZeilenAlsTextMitGespeichertenBreiten) {
    {
        DataGrid g;
        g.Clear(true);
        g.AddColumn(QStringLiteral("fName"), QStringLiteral("Name"), 2500);
        g.AddColumn(QStringLiteral("fMail"), QStringLiteral("eMail Adresse"), 3500);
        // Differs from the 3500 given to AddColumn(), so that the saved width can be told from the
        // default later.
        g.setColumnWidth(2, 4200);
        g.SaveLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid5"), QStringLiteral("GridWidth"));
    }
    DataGrid g;
    // Bound first, so that Clear(true) has to remove the recordset's columns as well as its rows.
    g.setRecordset(rs_);
    QSignalSpy breite(&g, &DataGrid::ColumnResized);
    // The layout is loaded before the columns exist; it applies once they are added.
    g.Clear(true);
    EXPECT_EQ(g.Cols(), 0);
    EXPECT_EQ(g.Rows(), 0);
    g.LoadLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid5"), QStringLiteral("GridWidth"));
    g.AddColumn(QStringLiteral("fName"), QStringLiteral("Name"), 2500);
    g.AddColumn(QStringLiteral("fMail"), QStringLiteral("eMail Adresse"), 3500);
    EXPECT_EQ(breite.count(), 0) << "von Programm gesetzte Breiten sind keine Änderung des Benutzers";
    // Widths are kept in whole pixels of 15 units: 2500 / 15 gives 166 in integer division, and
    // 166 * 15 is 2490.
    EXPECT_EQ(g.columnWidth(1), 2500 / 15 * 15);  // whole pixels
    // The saved width wins over the 3500 passed to AddColumn().
    EXPECT_EQ(g.columnWidth(2), 4200);
    EXPECT_EQ(g.columnCaption(2), QStringLiteral("eMail Adresse"));
    // Tabs separate the cells. The second row has an empty last cell, and the third has one field
    // more than there are columns, which is not shown.
    for (const char* z : {"Zander, Uwe\tuz@example.org", "Abel, Ida\t", "Mann, Teil\tB\tc@example.org"})
        g.AddRow(QString::fromUtf8(z));
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(spalte(g, 1), (QStringList{"Zander, Uwe", "Abel, Ida", "Mann, Teil"}));
    EXPECT_EQ(spalte(g, 2), (QStringList{"uz@example.org", "", "B"}));
    g.setRow(2);
    EXPECT_EQ(g.Row(), 2);
    g.SortByColumn(1);
    EXPECT_EQ(spalte(g, 1), (QStringList{"Abel, Ida", "Mann, Teil", "Zander, Uwe"}));
    // Without a recordset there is nothing to read again, so the rows added by hand must survive.
    g.Refresh();
    EXPECT_EQ(g.Rows(), 3);
    // With false only the rows go and the columns stay; with true, as above, both go.
    g.Clear(false);
    EXPECT_EQ(g.Rows(), 0);
    EXPECT_EQ(g.Cols(), 2);
    // Bound again, the recordset's rows and columns are back.
    g.setRecordset(rs_);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(spalte(g, 2), (QStringList{"BETA", "alpha", "Gamma"}));
}

// What the rows show: a text whole where its column has room (the columns
// fitted to the rows as the lists fit them), cut with "…" where the user made
// it narrower, the current row in the selection's colours, and a text of two
// lines as the style draws it.
TEST_F(DataGridTest, ZellenZeigenIhrenTextGanzOderGekuerzt) {
    DataGrid g;
    g.Clear(true);
    g.AddColumn(QStringLiteral("fName"), QStringLiteral("Name"), 1500);
    g.AddColumn(QStringLiteral("fNotiz"), QStringLiteral("Notiz"), 1500);
    const QStringList namen{"Kunde 4711", "Müller-Lüdenscheidt, Ägidius", "Ärger"};
    const QStringList notizen{"Rückruf am Montag wegen der Lieferung", "kurz", "Zeile eins\nZeile zwei"};
    for (int i = 0; i < namen.size(); ++i) g.AddRow(QStringList{namen[i], notizen[i]});
    g.setSpaltenEinpassen(true);
    g.resize(900, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // The fitting comes only after the grid is shown, so the test waits for the notes column to
    // grow beyond its initial 1500.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.columnWidth(2) > 1500; })) << "die Spalten werden eingepasst";
    g.setRow(2);
    QWidget* zeilen = g.view()->viewport();
    // A fresh device each time, so the texts of an earlier painting do not mix with the new ones.
    const auto zeichnen = [&] {
        Textaufnahme blatt(zeilen->size());
        zeilen->render(&blatt);
        return blatt.texte();
    };
    const auto nurTexte = [](const QList<Textaufnahme::Text>& texte) {
        QStringList r;
        for (const Textaufnahme::Text& t : texte) r << t.text;
        return r;
    };
    {
        const QList<Textaufnahme::Text> gezeichnet = zeichnen();
        const QStringList t = nurTexte(gezeichnet);
        for (const QString& ganz : namen + QStringList{"Rückruf am Montag wegen der Lieferung", "kurz"})
            EXPECT_TRUE(t.contains(ganz)) << qPrintable(ganz) << " in " << qPrintable(t.join(u'|'));
        // The two lines may arrive as one text or as several, so the pieces are joined before
        // searching.
        EXPECT_TRUE(t.join(u' ').contains(QStringLiteral("Zeile eins"))) << qPrintable(t.join(u'|'));
        // The palette has separate colours for active and inactive windows, and whether this one
        // is active depends on the platform running the test.
        const QPalette::ColorGroup gruppe = g.view()->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
        const QColor markiert = g.view()->palette().color(gruppe, QPalette::HighlightedText);
        const QColor sonst = g.view()->palette().color(gruppe, QPalette::Text);
        // If both colours were equal, the checks below would pass without proving anything.
        ASSERT_NE(markiert, sonst);
        for (const Textaufnahme::Text& x : gezeichnet) {
            // Both texts belong to row 2, the current one; the remaining names must have the
            // normal colour.
            if (x.text == namen[1] || x.text == QStringLiteral("kurz")) {
                EXPECT_EQ(x.farbe, markiert) << qPrintable(x.text);
            } else if (namen.contains(x.text)) {
                EXPECT_EQ(x.farbe, sonst) << qPrintable(x.text);
            }
        }
    }
    // Narrowed by the user: cut, and what is left fits its cell.
    g.setColumnWidth(2, 1200);
    const QStringList schmal = nurTexte(zeichnen());
    bool gekuerzt = false;
    for (const QString& t : schmal) {
        // Only texts ending in the ellipsis count as cut. What stands before it must be the
        // beginning of one of the two long notes.
        if (!t.endsWith(QChar(0x2026))) continue;
        // Remembers that the long note itself was cut; without this the loop would also pass if
        // nothing had been shortened.
        gekuerzt = gekuerzt || notizen[0].startsWith(t.chopped(1));
        EXPECT_TRUE(notizen[0].startsWith(t.chopped(1)) || notizen[2].startsWith(t.chopped(1))) << qPrintable(t);
        // Measured in pixels with the view's font. The view's column 1 is the grid's column 2.
        EXPECT_LE(g.view()->fontMetrics().horizontalAdvance(t), g.view()->columnWidth(1)) << qPrintable(t);
    }
    EXPECT_TRUE(gekuerzt) << qPrintable(schmal.join(u'|'));
    EXPECT_FALSE(schmal.contains(notizen[0]));
    EXPECT_TRUE(schmal.contains(QStringLiteral("kurz")));
}

// A caption's width follows the header's font and the sort mark, as a header
// that measures afresh gives it.
TEST_F(DataGridTest, KopfbreitenFolgenSchriftUndSortiermarke) {
    DataGrid g;
    g.setRecordset(rs_);
    QHeaderView* kopf = g.view()->horizontalHeader();
    // Builds a new header with the same model, font and sort mark. It has nothing remembered from
    // earlier measurements, so its width is what the grid's header must also give.
    const auto frisch = [&](int c) {
        QHeaderView neu(Qt::Horizontal);
        neu.setModel(kopf->model());
        neu.setFont(kopf->font());
        neu.setSortIndicatorShown(kopf->isSortIndicatorShown());
        return neu.sectionSizeHint(c);
    };
    const int vorher = kopf->sectionSizeHint(1);
    EXPECT_EQ(vorher, frisch(1));
    QFont gross = g.view()->font();
    gross.setPointSizeF(gross.pointSizeF() * 2);
    g.setDarstellung(gross, Qt::white, Qt::white, Qt::white);
    // A width remembered from before the font change would still equal the old one and fail here.
    EXPECT_GT(kopf->sectionSizeHint(1), vorher);
    EXPECT_EQ(kopf->sectionSizeHint(1), frisch(1));
    // Taken with the larger font, so that the next comparison shows the effect of the sort mark
    // alone.
    const int ohneMarke = kopf->sectionSizeHint(1);
    g.SortByColumn(2);
    ASSERT_TRUE(kopf->isSortIndicatorShown());
    // Column 2 of the grid is section 1 here, the one that carries the mark and needs room for it.
    EXPECT_GT(kopf->sectionSizeHint(1), ohneMarke);
    EXPECT_EQ(kopf->sectionSizeHint(1), frisch(1));
}

}  // namespace
