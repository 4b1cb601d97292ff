// Where the windows of a record open: a viewer beside the hit list's rows,
// later viewers cascaded, the annotation window beside the sticky note.
// Run under a window manager as well (Fenstermanager* in tests/CMakeLists.txt).
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ViewerFixture.h"
#include "archives/DBAuswahl.h"
#include "core/Einstellungen.h"
#include "core/Programmordner.h"
#include "platform/grid/DataGrid.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchabfrage.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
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
    QList<QRect> listenrahmen(search::Trefferliste* t) const {
        return testhilfe::rahmenDerListe(t, mdi->mdiArea()->viewport());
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
    // Nor over the list's buttons ("Anzeigen" among them), nor over its
    // frame: its title bar with the close button, its edges.
    const QList<QRect> tasten = knoepfe(t);
    ASSERT_GE(tasten.size(), 3);
    for (const QRect& v : rahmen)
        for (const QRect& k : tasten)
            EXPECT_FALSE(v.intersects(k))
                << "Knopf " << k.x() << "," << k.y() << " " << k.width() << "x" << k.height() << ", Viewer " << v.x()
                << "," << v.y() << " " << v.width() << "x" << v.height();
    for (const QRect& v : rahmen) EXPECT_EQ(testhilfe::ueberdeckt(v, listenrahmen(t)), "");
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

// A viewer's place stored over a list of 20 rows (the last viewer was
// moved there) is not taken while such a list is open: the viewer opens
// beside the list as a first one would, clear of its rows, scroll bar,
// buttons and frame. A stored place clear of the list stays as it was.
TEST_F(FenstermanagerPlatz, GespeicherterPlatzUeberDerListeWeichtIhr) {
    for (int i = 0; i < 20; ++i) speichern(QStringLiteral("PNG"), {pngBytes(musterbild(30 + i, 20))}, 1);
    testhilfe::UiScript ui;
    search::Trefferliste* t = liste();
    ASSERT_EQ(t->grid()->Rows(), 20);
    // As the user left it: narrower, with room beside it.
    t->parentWidget()->setGeometry(0, 0, 620, 640);
    QCoreApplication::processEvents();
    QWidget* flaeche = mdi->mdiArea()->viewport();
    QList<QRect> frei = testhilfe::gelesenAufDerListe(t, flaeche);
    ASSERT_GT(gelesen(t).bottom(), 400) << "Zeilen bis unten";
    frei << knoepfe(t) << listenrahmen(t);
    if (t->grid()->view()->verticalScrollBar()->isVisible())
        frei << QRect(t->grid()->view()->verticalScrollBar()->mapTo(flaeche, QPoint(0, 0)),
                      t->grid()->view()->verticalScrollBar()->size());

    struct Fall {
        const char* ini;  // the stored place, twips
        bool bleibt;      // taken as stored
    } faelle[] = {
        // Over rows 3 to 20 and the row numbers, as the user met it.
        {"[BildViewer]\r\nWS= 0\r\nLeft= 0\r\nTop= 5970\r\nWidth= 11400\r\nHeight= 8400\r\n", false},
        // Over the list's right edge and its title bar's close button only.
        {"[BildViewer]\r\nWS= 0\r\nLeft= 9000\r\nTop= 0\r\nWidth= 8460\r\nHeight= 6000\r\n", false},
        // Clear of the list.
        {"[BildViewer]\r\nWS= 0\r\nLeft= 9600\r\nTop= 600\r\nWidth= 7500\r\nHeight= 6000\r\n", true},
    };
    int nr = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.ini);
        testhilfe::schreibe(core::archivIni(), f.ini);
        t->grid()->setRow(5);
        testhilfe::klicke(t, QStringLiteral("xpButton2"));
        QCoreApplication::processEvents();
        const QRect r = viewerRahmen();
        ASSERT_FALSE(r.isEmpty());
        EXPECT_TRUE(flaeche->rect().contains(r));
        EXPECT_EQ(testhilfe::ueberdeckt(r, frei), "");
        if (f.bleibt) {
            // Where it was stored, give or take the frame's margins.
            EXPECT_LE((r.topLeft() - QPoint(640, 40)).manhattanLength(), 16) << r.x() << "," << r.y();
        }
        EXPECT_GE(r.width(), 760 / 2);
        mdi->grab().save(QStringLiteral("/tmp/platz_gespeichert_%1.png").arg(++nr));
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (qobject_cast<BildViewer*>(s->widget())) s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return a->frameGeometry() != a->geometry(); }));
    }
    EXPECT_FALSE(a->frameGeometry().intersects(n->frameGeometry()))
        << "Notiz " << n->frameGeometry().x() << "," << n->frameGeometry().y() << " Annotation "
        << a->frameGeometry().x() << "," << a->frameGeometry().y();
    const QRect frei = n->screen()->availableGeometry();
    EXPECT_TRUE(frei.contains(a->frameGeometry()));
    schliessen(v);
}

}  // namespace
