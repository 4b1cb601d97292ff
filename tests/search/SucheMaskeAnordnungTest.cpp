// The search mask as it opens on a program folder without stored places:
// the notes box whole in the field area, the SQL panel below the rows with
// its captions whole, and the keys that reach the search.
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "Suchfixture.h"
#include "core/Programmordner.h"
#include "search/Suchen.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using testhilfe::finde;

class SucheMaskeAnordnung : public Archivtest {
protected:
    void SetUp() override {
        Archivtest::SetUp();
        mdi->show();
    }
    // A document archive with `n` text fields, the current archive.
    void archivMitFeldern(int n) {
        archives::Archivanlage a;
        a.ort = inst.pfad();
        a.name = QStringLiteral("Felder%1").arg(n);
        for (int i = 1; i <= n; ++i) a.felder.append({QStringLiteral("Feld %1").arg(i), QStringLiteral("Text"), 40});
        archives::Archiv_anlegen(a, core::archivkennwort(), core::verwaltungMdb());
        core::globDBDatei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
        core::globDBName = a.name;
    }
    search::Suchen* oeffnen() {
        EXPECT_TRUE(core::Fenster_oeffnen("Suchen"));
        QCoreApplication::processEvents();
        return search::Suchen_offen();
    }
    // `w` in the scroll area's visible part, in the viewport's coordinates.
    static QRect imBild(search::Suchen* s, QWidget* w) {
        auto* bereich = finde<QScrollArea>(s, "Scroller1");
        return QRect(w->mapTo(bereich->viewport(), QPoint(0, 0)), w->size());
    }
    static QRect sichtbar(search::Suchen* s) { return finde<QScrollArea>(s, "Scroller1")->viewport()->rect(); }
};

// 4 fields (the test archive), 5 (the demo archive's layout), 8: the notes
// box opens whole in view; with 40 fields the mask stays in the work area
// and the field area scrolls to it.
TEST_F(SucheMaskeAnordnung, NotizenGanzImFeldbereich) {
    for (int felder : {4, 5, 8, 40}) {
        SCOPED_TRACE(felder);
        testhilfe::schreibe(core::archivIni(), "");
        if (felder != 4) archivMitFeldern(felder);
        search::Suchen* s = oeffnen();
        ASSERT_NE(s, nullptr);
        auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
        EXPECT_TRUE(mdi->mdiArea()->viewport()->rect().contains(sub->geometry()));
        auto* notiz = finde<QPlainTextEdit>(s, "Text2");
        if (felder < 40) {
            EXPECT_TRUE(sichtbar(s).contains(imBild(s, notiz)))
                << imBild(s, notiz).bottom() << " unter " << sichtbar(s).bottom();
            for (int i = 1; i <= s->zeilenzahl(); ++i) EXPECT_TRUE(sichtbar(s).contains(imBild(s, s->Text1(i)))) << i;
        } else {
            EXPECT_GT(imBild(s, notiz).bottom(), sichtbar(s).bottom());
        }
        // Closed and opened again, it keeps the size it had.
        const QSize groesse = sub->size();
        s->entladen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s = oeffnen();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(qobject_cast<QMdiSubWindow*>(s->parentWidget())->size(), groesse);
        s->entladen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// "SQL" shows its panel below the rows, the notes and the date range, in
// view, never over a caption or a box; its buttons show their captions whole.
TEST_F(SucheMaskeAnordnung, SqlPanelUnterDenZeilen) {
    for (int felder : {4, 8}) {
        SCOPED_TRACE(felder);
        if (felder != 4) archivMitFeldern(felder);
        search::Suchen* s = oeffnen();
        ASSERT_NE(s, nullptr);
        testhilfe::klicke(s, "xpButton5");
        auto* panel = finde<QWidget>(s, "Frame1");
        ASSERT_TRUE(panel->isVisible());
        QWidget* felderflaeche = panel->parentWidget();
        for (QWidget* w : felderflaeche->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == panel || !w->isVisible()) continue;
            EXPECT_FALSE(panel->geometry().intersects(w->geometry())) << w->objectName().toStdString();
        }
        EXPECT_TRUE(sichtbar(s).contains(imBild(s, panel)));
        EXPECT_EQ(testhilfe::abgeschnitteneTexte(panel), QStringList());
        // "Suche starten..." ends inside the panel, clear of its edge.
        auto* start = finde<QPushButton>(panel, "xpButton2");
        EXPECT_LT(start->geometry().right(), panel->contentsRect().right() - 2);
        s->grab().save(QStringLiteral("/tmp/suchen_sql_%1.png").arg(felder));
        s->entladen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Enter goes on to the next box as it always did; the search is reached by
// Ctrl+Enter, by Enter in the full-text box, and by Enter on "Suchen..."
// reached with Tab.
TEST_F(SucheMaskeAnordnung, EnterImVolltextUndAufDemKnopfSucht) {
    testhilfe::UiScript ui;
    search::Suchen* s = oeffnen();
    ASSERT_NE(s, nullptr);
    QTest::keyClicks(s->Text1(1), "Maier");
    QTest::keyClick(s->Text1(1), Qt::Key_Return);
    EXPECT_EQ(search::Suchen_offen(), s);
    EXPECT_FALSE(s->Text1(1)->hasFocus());
    auto* suchen = finde<QPushButton>(s, "xpButton4");
    EXPECT_TRUE(suchen->toolTip().contains("Strg+Enter"));
    suchen->setFocus(Qt::TabFocusReason);
    QTest::keyClick(suchen, Qt::Key_Return);
    EXPECT_EQ(search::Suchen_offen(), nullptr);
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Name"), QStringList{"Maier"});
    search::Trefferliste_schliessen();

    s = oeffnen();
    ASSERT_NE(s, nullptr);
    auto* volltext = finde<QLineEdit>(s, "Text6");
    volltext->setFocus();
    QTest::keyClicks(volltext, "Heizung");
    QTest::keyClick(volltext, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(search::Suchen_offen(), nullptr);
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Name"), QStringList{"Maier"});
    EXPECT_FALSE(ui.offen());
}

}  // namespace
}  // namespace suchtest
