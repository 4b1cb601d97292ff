// Where the windows of a record open: a viewer beside the hit list's rows,
// later viewers cascaded, the annotation window beside the sticky note.
// Run under a window manager as well (Fenstermanager* in tests/CMakeLists.txt).
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ViewerFixture.h"
#include "archives/DBAuswahl.h"
#include "core/Einstellungen.h"
#include "platform/grid/DataGrid.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchabfrage.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"
#include "support/Trefferflaeche.h"
#include "viewer/Annotation.h"
#include "viewer/Haftnotiz.h"

using namespace viewertest;
using viewer::BildViewer;

namespace {

class FenstermanagerPlatz : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        anlegen(false);
        search::Fenster_anmelden();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, inst.datei(QStringLiteral("einst")));
        core::globVorschau = 0;
        core::globMaxTreffer = 0;
        archives::globAenderungsmodus = false;
        viewer::globNeueAnnotation = false;
        mdi = mainwindow::frmMDI_instanz();
        ASSERT_NO_FATAL_FAILURE(testhilfe::arbeitsflaecheBereiten(mdi));
    }
    void TearDown() override {
        viewer::globNeueAnnotation = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<viewer::Annotation*>(w)) w->close();
        search::Trefferliste_schliessen();
        Archiv::TearDown();
    }
    // The floating hit list over every record, shown as a search shows it.
    search::Trefferliste* liste() {
        const QString sql = QStringLiteral("SELECT * FROM Archivdaten ORDER BY DocID");
        search::Suchauftrag_setzen({sql, sql, {}, false});
        search::Trefferliste* t = search::Trefferliste_laden();
        search::Trefferliste_zeigen(*t);
        QCoreApplication::processEvents();
        return t;
    }
    // The frame of the viewer shown last, in the work area.
    QRect viewerRahmen() const {
        const QList<QMdiSubWindow*> s = mdi->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        for (auto i = s.rbegin(); i != s.rend(); ++i)
            if (qobject_cast<BildViewer*>((*i)->widget())) return (*i)->geometry();
        return {};
    }
    // What a user reads of the list: the captions and the cells of its rows.
    QRect gelesen(search::Trefferliste* t) const {
        QRect r;
        for (const QRect& teil : testhilfe::gelesenAufDerListe(t, mdi->mdiArea()->viewport())) r |= teil;
        return r;
    }
    // The list's buttons a user clicks, each in the work area.
    QList<QRect> knoepfe(search::Trefferliste* t) const {
        return testhilfe::knoepfeDerListe(t, mdi->mdiArea()->viewport());
    }
    mainwindow::frmMDI* mdi = nullptr;
};

TEST_F(FenstermanagerPlatz, ViewerNebenDenTrefferzeilenUndWeitereVersetzt) {
    for (int i = 0; i < 4; ++i) speichern(QStringLiteral("PNG"), {pngBytes(musterbild(30 + i, 20))}, 1);
    testhilfe::UiScript ui;
    search::Trefferliste* t = liste();
    ASSERT_EQ(t->grid()->Rows(), 4);
    const QRect zeilen = gelesen(t);
    ASSERT_FALSE(zeilen.isEmpty());

    QList<QRect> rahmen;
    for (int zeile = 1; zeile <= 3; ++zeile) {
        SCOPED_TRACE(zeile);
        t->grid()->setRow(zeile);
        testhilfe::klicke(t, QStringLiteral("xpButton2"));
        QCoreApplication::processEvents();
        const QRect r = viewerRahmen();
        ASSERT_FALSE(r.isEmpty());
        EXPECT_TRUE(mdi->mdiArea()->viewport()->rect().contains(r));
        for (const QRect& vorher : rahmen) EXPECT_NE(r.topLeft(), vorher.topLeft());
        rahmen << r;
    }
    // The first beside the rows, at least half its designed size; the
    // others each a caption bar further.
    EXPECT_FALSE(rahmen[0].intersects(zeilen))
        << "Zeilen " << zeilen.x() << "," << zeilen.y() << " " << zeilen.width() << "x" << zeilen.height()
        << ", Viewer " << rahmen[0].x() << "," << rahmen[0].y();
    EXPECT_GE(rahmen[0].width(), 760 / 2);
    // Nor over the list's buttons ("Anzeigen" among them).
    const QList<QRect> tasten = knoepfe(t);
    ASSERT_GE(tasten.size(), 3);
    for (const QRect& v : rahmen)
        for (const QRect& k : tasten)
            EXPECT_FALSE(v.intersects(k))
                << "Knopf " << k.x() << "," << k.y() << " " << k.width() << "x" << k.height() << ", Viewer " << v.x()
                << "," << v.y() << " " << v.width() << "x" << v.height();
    for (int i = 1; i < rahmen.size(); ++i) {
        const QPoint versatz = rahmen[i].topLeft() - rahmen[i - 1].topLeft();
        EXPECT_GT(versatz.x(), 0);
        EXPECT_GT(versatz.y(), 0);
        EXPECT_LE(versatz.manhattanLength(), 120);
    }
    mdi->grab().save(QStringLiteral("/tmp/platz_viewer.png"));

    // Closed one after the other, the last one's place is stored: the next
    // viewer opens there, the one after it a step further.
    for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (qobject_cast<BildViewer*>(s->widget())) s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QRect> wieder;
    for (int zeile = 1; zeile <= 2; ++zeile) {
        t->grid()->setRow(zeile);
        testhilfe::klicke(t, QStringLiteral("xpButton2"));
        QCoreApplication::processEvents();
        wieder << viewerRahmen();
    }
    EXPECT_EQ(wieder[0], rahmen.last());
    EXPECT_GT(wieder[1].x(), wieder[0].x());
    EXPECT_GT(wieder[1].y(), wieder[0].y());
}

// The annotation window opens beside the sticky note, not over it.
TEST_F(FenstermanagerPlatz, AnnotationNebenDerHaftnotiz) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(30, 20))}, 1, QStringLiteral("Rückruf"));
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Rückruf"));
    ASSERT_NE(v, nullptr);
    QTest::keyClick(testhilfe::finde<QWidget>(v, QStringLiteral("LEAD1")), Qt::Key_F3);
    viewer::Haftnotiz* n = viewer::Haftnotiz_offen();
    ASSERT_NE(n, nullptr);
    QMenu* menue = v->knopf(16)->menu();
    ASSERT_NE(menue, nullptr);
    for (QAction* a : menue->actions())
        if (a->text() == QStringLiteral("Neue Annotation erstellen")) a->trigger();
    viewer::Annotation* a = viewer::geteilteAnnotation();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isVisible());
    // Under a window manager, with the frames it gives them.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return a->frameGeometry() != a->geometry(); }, testhilfe::kLangeWarten));
    }
    EXPECT_FALSE(a->frameGeometry().intersects(n->frameGeometry()))
        << "Notiz " << n->frameGeometry().x() << "," << n->frameGeometry().y() << " Annotation "
        << a->frameGeometry().x() << "," << a->frameGeometry().y();
    const QRect frei = n->screen()->availableGeometry();
    EXPECT_TRUE(frei.contains(a->frameGeometry()));
    schliessen(v);
}

}  // namespace
