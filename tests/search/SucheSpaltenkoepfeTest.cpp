// What the hit lists' column headers show a user: German words rather than
// the archive's field names, and room for the next column beside a long one.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "Suchfixture.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

class SucheSpaltenkoepfe : public Archivtest {
protected:
    void SetUp() override {
        Archivtest::SetUp();
        mdi->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    }
    // A search of every record through the mask; the grid it filled, shown
    // and fitted.
    platform::grid::DataGrid* suchen(bool angedockt) {
        mainwindow::globTrefferAngedockt = angedockt;
        if (!core::Fenster_oeffnen("Suchen") || !search::Suchen_offen()) return nullptr;
        testhilfe::klicke(search::Suchen_offen(), "xpButton4");
        platform::grid::DataGrid* g =
            angedockt ? search::Trefferpanel_instanz()->grid()
                      : (search::Trefferliste_offen() ? search::Trefferliste_offen()->grid() : nullptr);
        QApplication::processEvents();
        QApplication::processEvents();
        return g;
    }
    static QString kopf(const platform::grid::DataGrid& g, int spalte) {
        return g.view()->model()->headerData(spalte - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    void schliessen() {
        search::Trefferliste_schliessen();
        search::Trefferpanel_instanz()->Ausblenden();
        archives::globAenderungsmodus = false;
    }
};

// Names of the tables' fields that are no words a user reads.
const QStringList kFeldnamen{
    "AbsenderAdresse", "EmpfängerAdresse", "CC", "MailTyp", "InOut", "ID", "Mailinhalt", "DocID", "DocTyp"};

TEST_F(SucheSpaltenkoepfe, KoepfeSindDeutscheWorteUndDieFeldnamenBleiben) {
    struct Fall {
        const char* was;
        bool mail, angedockt, aenderung;
        int spalten;  // shown
    };
    const Fall faelle[] = {
        {"Mailliste", true, false, false, 13},
        {"Mailliste angedockt", true, true, false, 13},
        {"Mailliste im Änderungsmodus", true, false, true, 13},
        {"Belegliste", false, false, false, 4},
        {"Belegliste angedockt", false, true, false, 4},
        {"Belegliste im Änderungsmodus", false, false, true, 5},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        if (f.mail)
            postWaehlen();
        else
            belegeWaehlen();
        archives::globAenderungsmodus = f.aenderung;
        platform::grid::DataGrid* g = suchen(f.angedockt);
        ASSERT_NE(g, nullptr);
        ASSERT_GT(g->Rows(), 0);
        QStringList gezeigt;
        for (int c = 1; c <= g->Cols(); ++c) {
            if (!g->columnVisible(c)) continue;
            gezeigt << kopf(*g, c);
            EXPECT_FALSE(kFeldnamen.contains(kopf(*g, c))) << kopf(*g, c).toStdString();
            EXPECT_FALSE(kopf(*g, c).isEmpty());
        }
        EXPECT_EQ(gezeigt.size(), f.spalten) << gezeigt.join(u'|').toStdString();
        // Lookups still go by the field's name, which the header's tool tip names.
        const QString feld = f.mail ? QStringLiteral("MailTyp") : QStringLiteral("Name");
        const int c = search::Spalte(*g, feld);
        ASSERT_GT(c, 0);
        EXPECT_TRUE(g->columnVisible(c));
        EXPECT_EQ(g->columnCaption(c), feld);
        if (f.mail) {
            EXPECT_EQ(kopf(*g, c), QStringLiteral("Format"));
            EXPECT_EQ(g->view()->model()->headerData(c - 1, Qt::Horizontal, Qt::ToolTipRole).toString(), feld);
            EXPECT_EQ(search::Aktuelle_zeile(*g).value(QStringLiteral("InOut")).toString(), QStringLiteral("In"));
        }
        schliessen();
    }
}

// A first field of a few hundred characters: the list keeps the next
// column's header in view at the size its window has, cuts the long cell
// (whole in its tool tip) and scrolls sideways to what does not fit.
TEST_F(SucheSpaltenkoepfe, LangeSpalteLaesstDerNaechstenPlatz) {
    const QString lang = QStringLiteral("Stadtwerke Musterstadt Abrechnung ").repeated(7);
    {
        // An archive whose first field holds that much.
        archives::Archivanlage a;
        a.ort = inst.pfad();
        a.name = QStringLiteral("Lang");
        a.felder = {{QStringLiteral("Bezeichnung"), QStringLiteral("Text"), 255},
                    {QStringLiteral("Betrag"), QStringLiteral("Währung"), 0},
                    {QStringLiteral("Nummer"), QStringLiteral("Zahl"), 0}};
        a.maximalSize = 1234;
        archives::Archiv_anlegen(a, core::archivkennwort(), core::verwaltungMdb());
        core::globDBDatei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
        core::globDBName = a.name;
        const QString seite = inst.datei(QStringLiteral("seite.txt"));
        testhilfe::schreibe(seite, "Seite");
        const archives::Archivort o{core::globDBDatei, a.name, QStringLiteral("Normal"), {}, false};
        for (const QString& wert : {QStringLiteral("Kurz"), lang}) {
            archives::Datensatz d;
            d.werte = {wert, QVariant::fromValue(dao::Currency{125000}), 42};
            d.docTyp = QStringLiteral("TXT");
            archives::Datensatz_speichern(o, core::archivkennwort(), d, {seite});
        }
    }
    for (bool angedockt : {false, true}) {
        SCOPED_TRACE(angedockt ? "angedockt" : "schwebend");
        platform::grid::DataGrid* g = suchen(angedockt);
        ASSERT_NE(g, nullptr);
        QTableView* v = g->view();
        QHeaderView* leiste = v->horizontalHeader();
        const int platz = v->viewport()->width();
        ASSERT_GT(platz, 0);
        const int erste = leiste->logicalIndex(0), zweite = leiste->logicalIndex(1);
        ASSERT_EQ(g->columnCaption(erste + 1), QStringLiteral("Bezeichnung"));
        const QModelIndex langeZelle = v->model()->index(1, erste);
        ASSERT_EQ(langeZelle.data().toString(), lang);
        ASSERT_GT(v->sizeHintForIndex(langeZelle).width(), platz) << "the value needs more than the view";
        // The next column's header stands whole in the view.
        EXPECT_GE(leiste->sectionViewportPosition(zweite), 0);
        EXPECT_LE(leiste->sectionViewportPosition(zweite) + leiste->sectionSize(zweite), leiste->viewport()->width());
        EXPECT_GE(leiste->sectionSize(zweite), leiste->sectionSizeHint(zweite));
        EXPECT_EQ(langeZelle.data(Qt::ToolTipRole).toString(), lang);
        // No column but the last, which hides none, is wider than the view.
        QList<int> gezeigt;  // in shown order
        for (int s = 0; s < leiste->count(); ++s)
            if (!leiste->isSectionHidden(leiste->logicalIndex(s))) gezeigt << leiste->logicalIndex(s);
        int summe = 0;
        for (int c : gezeigt) summe += leiste->sectionSize(c);
        for (int c : gezeigt.first(gezeigt.size() - 1))
            EXPECT_LE(leiste->sectionSize(c), platz) << g->columnCaption(c + 1).toStdString();
        EXPECT_EQ(v->horizontalScrollBar()->isVisible(), summe > platz);
        schliessen();
    }
}

}  // namespace
}  // namespace suchtest
