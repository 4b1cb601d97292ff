// The sticky note as a user meets it in the viewer: F3 opens the record's
// note, what is typed there reaches the record, and nothing typed is lost.
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "ViewerFixture.h"
#include "archives/DBAuswahl.h"
#include "core/Einstellungen.h"
#include "platform/grid/DataGrid.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchabfrage.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "support/TestSupport.h"
#include "viewer/Haftnotiz.h"

using namespace viewertest;
using viewer::BildViewer;

namespace {

class Notiz : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        anlegen(false);
    }

    // The record's note as the archive holds it, read past the program.
    QVariant gespeichert(long docId) const {
        platform::dao::Database db = platform::dao::openDatabase(ort.dbDatei, testarchiv::kKennwort);
        platform::dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT Notizen FROM Archivdaten WHERE DocID = ?"),
                             platform::dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
        return rs.eof() ? QVariant(QStringLiteral("<kein Satz>")) : rs.value(QStringLiteral("Notizen"));
    }

    static viewer::Haftnotiz* f3(BildViewer* v) {
        QTest::keyClick(testhilfe::finde<QWidget>(v, QStringLiteral("LEAD1")), Qt::Key_F3);
        viewer::Haftnotiz* n = viewer::Haftnotiz_offen();
        EXPECT_NE(n, nullptr);
        EXPECT_TRUE(core::globNotizOffen);
        return n;
    }
    static QPlainTextEdit* text1(QWidget* n) { return testhilfe::finde<QPlainTextEdit>(n, QStringLiteral("Text1")); }
    static void tippen(QWidget* n, const QString& t) {
        QPlainTextEdit* e = text1(n);
        e->moveCursor(QTextCursor::End);
        QTest::keyClicks(e, t);
    }
};

// Typed, closed by each way a user closes it, opened again from a fresh
// viewer whose hit list still holds the old note: the new text is there.
TEST_F(Notiz, GetippterTextErreichtDenSatz) {
    enum class Weg { Schliessfeld, ViewerSchliessen, AndererSatz };
    const long zweiter = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(2, 2))}, 1, QStringLiteral("B"));
    for (Weg weg : {Weg::Schliessfeld, Weg::ViewerSchliessen, Weg::AndererSatz}) {
        SCOPED_TRACE(int(weg));
        const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Alt"));
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Alt"));
        ASSERT_NE(v, nullptr);
        viewer::Haftnotiz* n = f3(v);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(text1(n)->toPlainText(), QStringLiteral("Alt"));
        tippen(n, QStringLiteral(" und neu"));
        QTest::keyClick(text1(n), Qt::Key_Return);
        tippen(n, QStringLiteral("Zeile 2"));
        switch (weg) {
        case Weg::Schliessfeld: n->close(); break;
        case Weg::ViewerSchliessen: break;
        case Weg::AndererSatz: {
            // Another record's note takes over the same window.
            BildViewer* w = oeffnen(zweiter, 1, QStringLiteral("PNG"), QStringLiteral("B"));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(f3(w), n);
            EXPECT_EQ(text1(n)->toPlainText(), QStringLiteral("B"));
            schliessen(w);
            break;
        }
        }
        schliessen(v);
        EXPECT_EQ(viewer::Haftnotiz_offen(), nullptr);
        EXPECT_FALSE(core::globNotizOffen);
        EXPECT_EQ(gespeichert(id).toString(), QStringLiteral("Alt und neu\nZeile 2"));
        EXPECT_EQ(gespeichert(zweiter).toString(), QStringLiteral("B"));  // only the edited one is written

        BildViewer* wieder = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Alt"));
        ASSERT_NE(wieder, nullptr);
        EXPECT_EQ(text1(f3(wieder))->toPlainText(), QStringLiteral("Alt und neu\nZeile 2"));
        schliessen(wieder);
        EXPECT_TRUE(ui.meldungen().empty());
    }
}

// Run under a window manager as well (Fenstermanager* in tests/CMakeLists.txt).
class FenstermanagerNotiz : public Notiz {};

// F3 as a user presses it, then typing: the note has the keyboard, and
// what is typed is in it.
TEST_F(FenstermanagerNotiz, F3DannTippenFuelltDieNotiz) {
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->show();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Alt"));
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Alt"));
    ASSERT_NE(v, nullptr);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget()->window(), mdi);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    viewer::Haftnotiz* n = viewer::Haftnotiz_offen();
    ASSERT_NE(n, nullptr);
    // A tool window counts as active while its owner is: wait for the
    // window system's focus itself.
    ASSERT_TRUE(QTest::qWaitFor([n] { return QGuiApplication::focusWindow() == n->windowHandle(); }));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), text1(n)) << QApplication::focusWidget()->objectName().toStdString();
    // Typing goes after the note, and Escape closes it with the text written.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" getippt"));
    EXPECT_EQ(text1(n)->toPlainText(), QStringLiteral("Alt getippt"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(viewer::Haftnotiz_offen(), nullptr);
    EXPECT_FALSE(core::globNotizOffen);
    EXPECT_EQ(gespeichert(id).toString(), QStringLiteral("Alt getippt"));
    EXPECT_TRUE(ui.meldungen().empty());
    schliessen(v);
}

// A record without a note gets one: the viewer's note button appears; a
// note emptied again is stored empty and the button goes.
TEST_F(Notiz, NotizknopfFolgtDemGespeichertenText) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->knopf(15)->isVisible());
    viewer::Haftnotiz* n = f3(v);
    text1(n)->insertPlainText(QStringLiteral("Rückruf"));  // as an input method writes it
    n->close();
    EXPECT_TRUE(v->knopf(15)->isVisible());
    EXPECT_EQ(gespeichert(id).toString(), QStringLiteral("Rückruf"));

    n = f3(v);
    text1(n)->selectAll();
    QTest::keyClick(text1(n), Qt::Key_Delete);
    n->close();
    EXPECT_FALSE(v->knopf(15)->isVisible());
    EXPECT_EQ(gespeichert(id), QVariant(QString()));
}

// A write that fails is reported, the window stays open with the text, and
// nothing is written; a write-protected archive's note cannot be edited.
TEST_F(Notiz, NichtsGehtVerloren) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Alt"));
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Alt"));
    ASSERT_NE(v, nullptr);
    viewer::Haftnotiz* n = f3(v);
    tippen(n, QStringLiteral("!"));
    // The record is deleted elsewhere meanwhile.
    platform::dao::openDatabase(ort.dbDatei, testarchiv::kKennwort)
        .execute(QStringLiteral("DELETE FROM Archivdaten WHERE DocID = ?"), {static_cast<qlonglong>(id)});
    ui.meldung(QStringLiteral("Die Notiz konnte nicht gespeichert werden."), 0, QStringLiteral("Notiz speichern"),
               platform::ui::vbExclamation);
    n->close();
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(viewer::Haftnotiz_offen(), n);
    EXPECT_EQ(text1(n)->toPlainText(), QStringLiteral("Alt!"));
    EXPECT_EQ(gespeichert(id).toString(), QStringLiteral("<kein Satz>"));
    n->setzen(QString(), std::nullopt);  // the user gives up on it
    n->close();
    schliessen(v);

    const long zweiter = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Fest"));
    ort.schreibgeschuetzt = true;
    core::globSchreibgeschuetzt = true;
    BildViewer* g = oeffnen(zweiter, 1, QStringLiteral("PNG"), QStringLiteral("Fest"));
    ASSERT_NE(g, nullptr);
    n = f3(g);
    tippen(n, QStringLiteral("xy"));
    EXPECT_EQ(text1(n)->toPlainText(), QStringLiteral("Fest"));
    schliessen(g);
    EXPECT_EQ(viewer::Haftnotiz_offen(), nullptr);
}

// Semi-transparent, opaque while the user writes in it; caption and colour.
TEST_F(Notiz, FensterUndDeckkraft) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Text"));
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Text"));
    ASSERT_NE(v, nullptr);
    viewer::Haftnotiz* n = f3(v);
    EXPECT_EQ(n->windowTitle(), QStringLiteral(" Haftnotiz"));
    EXPECT_TRUE(n->windowFlags() & Qt::Tool);
    EXPECT_FALSE(n->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(text1(n)->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x93));
    EXPECT_NEAR(n->windowOpacity(), 120.0 / 255.0, 0.01);
    QFocusEvent rein(QEvent::FocusIn), raus(QEvent::FocusOut);
    QCoreApplication::sendEvent(text1(n), &rein);
    EXPECT_DOUBLE_EQ(n->windowOpacity(), 1.0);
    QCoreApplication::sendEvent(text1(n), &raus);
    EXPECT_NEAR(n->windowOpacity(), 120.0 / 255.0, 0.01);
    // The text box follows the window's size.
    n->resize(400, 300);
    EXPECT_GT(text1(n)->width(), 350);
    EXPECT_GT(text1(n)->height(), 250);
    n->grab().save(QStringLiteral("/tmp/notes_haftnotiz.png"));
    schliessen(v);
}

}  // namespace

// From both hit lists the note of the current row opens for editing and
// what is typed reaches that record; opened again it shows the stored text,
// though the list's row still holds the old one. The floating list keeps its
// own archive when another one is chosen meanwhile.
TEST_F(Notiz, AusDenTrefferlistenBearbeitbar) {
    search::Fenster_anmelden();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, inst.datei(QStringLiteral("einst")));
    core::globVorschau = 0;
    core::globMaxTreffer = 0;
    archives::globAenderungsmodus = false;
    core::globAndockPosition = 1;
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Alt"));
    const long anderer = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(2, 2))}, 1, QStringLiteral("B"));
    QString erwartet = QStringLiteral("Alt");
    for (bool angedockt : {false, true}) {
        SCOPED_TRACE(angedockt ? "angedockt" : "schwebend");
        aktuellesArchiv();
        const QString sql = QStringLiteral("SELECT * FROM Archivdaten ORDER BY DocID");
        search::Suchauftrag_setzen({sql, sql, {}, false});
        search::Trefferliste* t = search::Trefferliste_laden();
        search::Trefferliste_zeigen(*t);
        platform::grid::DataGrid* g = t->grid();
        QWidget* knoepfe = t;
        if (angedockt) {
            t->Andocken();
            g = search::Trefferpanel_instanz()->grid();
            knoepfe = search::Trefferpanel_instanz()->picture6();
        } else {
            // Another archive chosen after the list was loaded.
            core::globDBDatei = inst.datei(QStringLiteral("ANDERES.mdb"));
        }
        const char* knopf = angedockt ? "xpButton9" : "xpButton5";
        testhilfe::UiScript ui;
        g->setRow(1);
        for (int mal = 0; mal < 2; ++mal) {
            testhilfe::klicke(knoepfe, QString::fromLatin1(knopf));
            viewer::Haftnotiz* n = viewer::Haftnotiz_offen();
            ASSERT_NE(n, nullptr);
            EXPECT_FALSE(text1(n)->isReadOnly());
            EXPECT_EQ(text1(n)->toPlainText(), erwartet);
            tippen(n, QStringLiteral(" +"));
            erwartet += QStringLiteral(" +");
            n->close();
            EXPECT_EQ(viewer::Haftnotiz_offen(), nullptr);
            EXPECT_EQ(gespeichert(id).toString(), erwartet);
        }
        EXPECT_EQ(gespeichert(anderer).toString(), QStringLiteral("B"));
        EXPECT_TRUE(ui.meldungen().empty());
        search::Trefferliste_schliessen();
    }
}
