// The whole road as a user walks it: an inbox container is filed through
// the main window's "Erfassen", found again through "Suchen" and opened from
// both hit-list hosts in the viewer, each page byte for byte.
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>

#include <optional>

#include "archives/Archivformat.h"
#include "archives/DBAuswahl.h"
#include "archives/Testarchiv.h"
#include "capture/Bildanzeige.h"
#include "capture/Fensteranmeldung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Session.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "platform/imaging/BildControl.h"
#include "platform/profile/Profile.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchen.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "viewer/ViewerFixture.h"
#include "viewer/frmVorschau.h"

using namespace viewertest;
using platform::imaging::BildControl;
using viewer::BildViewer;

namespace {

class ViewerStrasse : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        anlegen(false);
        core::globRechtErfassen = core::globRechtSuchen = true;
        core::globBenutzerDBs = ort.dbName + QStringLiteral("\r\n");
        core::globBenutzerID = QStringLiteral("Tester");
        core::globMaxTreffer = 0;
        core::globSQLWildcards = 0;
        core::globVorschau = 0;
        mainwindow::globTrefferAngedockt = false;
        archives::globAenderungsmodus = false;
        postkorbAnlegen();
        // The registry as the program's main() leaves it.
        capture::Fenster_anmelden();
        search::Fenster_anmelden();
        mainwindow::frmMDI_instanz()->show();
    }
    void TearDown() override {
        search::Trefferliste_schliessen();
        Archiv::TearDown();
        core::globProgrammende.globUebergabeNr = 9;  // no question when the main window goes
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
    }

    // The chooser answered as the user does: the archive's row, then OK.
    static void archivWaehlen(testhilfe::UiScript& ui) {
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) {
            auto* grid = testhilfe::finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
            ASSERT_GE(grid->Rows(), 1);
            grid->setRow(1);
            testhilfe::klicke(&d, QStringLiteral("xpButton2"));
        });
    }

    // "Suchen" on the main window's tool bar, then the mask's search.
    void suchen() {
        // The last mask is gone before its name could shadow the tool-bar button's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(search::Suchen_offen(), nullptr);
        testhilfe::UiScript ui;
        archivWaehlen(ui);
        testhilfe::klicke(mainwindow::frmMDI_instanz(), QStringLiteral("xpButton2"));
        ASSERT_FALSE(ui.offen());
        search::Suchen* s = search::Suchen_offen();
        ASSERT_NE(s, nullptr);
        testhilfe::klicke(s, QStringLiteral("xpButton4"));
    }

    BildViewer* letzterViewer() {
        const auto liste = mainwindow::frmMDI_instanz()->mdiArea()->subWindowList();
        for (auto it = liste.rbegin(); it != liste.rend(); ++it)
            if (auto* v = qobject_cast<BildViewer*>((*it)->widget())) return v;
        return nullptr;
    }
};

}  // namespace

TEST_F(ViewerStrasse, VomPostkorbUeberErfassenUndSuchenInDenViewer) {
    // Page 2 is no picture at all: it must still come back unchanged.
    const QList<QByteArray> seiten = {pngBytes(musterbild(4, 3, 1)), testhilfe::alleBytes() + "\r\n",
                                      pngBytes(musterbild(6, 3, 3))};
    QByteArray stapel = QByteArray::number(seiten.size()) + "\r\n";
    for (const QByteArray& s : seiten) stapel += QByteArray::number(s.size()) + "\r\n" + s + "\r\n";
    const QString eingang = core::globPostkorb + QStringLiteral("/@15122026071000.STP");
    testhilfe::schreibe(eingang, stapel);

    {
        testhilfe::UiScript ui;
        archivWaehlen(ui);
        testhilfe::klicke(mainwindow::frmMDI_instanz(), QStringLiteral("xpButton3"));
        capture::Bildanzeige* form = capture::Bildanzeige::instanz();
        ASSERT_NE(form, nullptr);
        ASSERT_FALSE(ui.offen());
        testhilfe::tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Muster GmbH"));
        testhilfe::finde<QPlainTextEdit>(form, QStringLiteral("Text2"))->setPlainText(QStringLiteral("Rückruf"));
        ui.meldung(QStringLiteral("Soll die Erfassung beendet werden?"), platform::ui::vbYes,
                   QStringLiteral("Erfassung beenden?"));
        testhilfe::klicke(form, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(QFile::exists(eingang));

    // The floating hit list's "Anzeigen".
    suchen();
    search::Trefferliste* liste = search::Trefferliste_offen();
    ASSERT_NE(liste, nullptr);
    const long nr = mainwindow::globViewerNummer;
    {
        testhilfe::UiScript ui;
        testhilfe::klicke(liste, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    BildViewer* v = letzterViewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Bildanzeige -  %1").arg(nr + 1));
    EXPECT_EQ(v->modus(), viewer::Anzeigemodus::Bild);
    EXPECT_EQ(v->DokTyp, QStringLiteral("STP"));
    EXPECT_TRUE(v->knopf(15)->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    auto* lead = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    v->satzAbwarten();  // the page file follows the page on the screen
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(testhilfe::lies(v->DokDatei), seiten[i]) << i;
        EXPECT_EQ(testhilfe::finde<QLabel>(v, QStringLiteral("StatusBar1(2)"))->text(), QString::number(i + 1));
        testhilfe::klicke(v, QStringLiteral("xpButton7"));
    }
    EXPECT_EQ(lead->bild().width(), 6);
    // The record's note stays open until another record is shown.
    v->knopf(15)->trigger();
    ASSERT_TRUE(core::globNotizOffen);
    search::Trefferliste_schliessen();

    // A Null note and a Null type count as empty: no note button, an inbox container.
    {
        platform::dao::Database db = platform::dao::openDatabase(ort.dbDatei, testarchiv::kKennwort);
        db.execute(QStringLiteral("UPDATE Archivdaten SET Notizen = NULL, DocTyp = NULL"));
    }
    mainwindow::globTrefferAngedockt = true;
    suchen();
    search::Trefferpanel* panel = search::Trefferpanel_instanz();
    ASSERT_NE(panel, nullptr);
    {
        testhilfe::UiScript ui;
        testhilfe::klicke(panel->picture6(), QStringLiteral("xpButton15"));
        EXPECT_FALSE(ui.offen());
    }
    BildViewer* w = letzterViewer();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w, v);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Bildanzeige -  %1").arg(nr + 2));
    EXPECT_FALSE(core::globNotizOffen);
    for (QWidget* t : QApplication::topLevelWidgets())
        EXPECT_FALSE(t->objectName() == QLatin1String("Haftnotiz") && t->isVisible());
    EXPECT_EQ(w->DokTyp, QStringLiteral("STP"));
    EXPECT_TRUE(w->IstBildModus);
    EXPECT_FALSE(w->knopf(15)->isVisible());
    w->satzAbwarten();
    EXPECT_EQ(testhilfe::lies(w->DokDatei), seiten[0]);
    EXPECT_EQ(testhilfe::finde<QLabel>(w, QStringLiteral("StatusBar1(4)"))->text(), QStringLiteral("3"));
}

// The capture form, each time it becomes the active window, closes the
// preview; the preview keeps the placement it had.
TEST_F(ViewerStrasse, ErfassungSchliesstDieVorschau) {
    testhilfe::schreibe(core::globPostkorb + QStringLiteral("/a.png"), pngBytes(musterbild(4, 3)));
    testhilfe::UiScript ui;
    archivWaehlen(ui);
    testhilfe::klicke(mainwindow::frmMDI_instanz(), QStringLiteral("xpButton3"));
    capture::Bildanzeige* form = capture::Bildanzeige::instanz();
    ASSERT_NE(form, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    QMdiArea* bereich = mainwindow::frmMDI_instanz()->mdiArea();
    for (int mal = 0; mal < 2; ++mal) {
        SCOPED_TRACE(mal);
        viewer::frmVorschau* p = viewer::frmVorschau_zeigen();
        ASSERT_NE(p, nullptr);
        p->resize(200 + 20 * mal, 300);
        const QString breite = QString::number(p->frameGeometry().width() * 15);
        bereich->setActiveSubWindow(nullptr);
        ASSERT_NE(viewer::frmVorschau_offen(), nullptr);
        bereich->setActiveSubWindow(sub);
        EXPECT_EQ(viewer::frmVorschau_offen(), nullptr);
        EXPECT_EQ(platform::profile::GetPrivateProfileString(QStringLiteral("frmVorschau"), QStringLiteral("Width"),
                                                             QStringLiteral("Nix"), core::archivIni()),
                  breite);
    }
    EXPECT_FALSE(ui.offen());
}

// The magnifier mode is one for the viewers and the capture form: switched
// on in one, a right press in the other ends it everywhere, and each window
// then zooms by rubber band again.
TEST_F(ViewerStrasse, LupeGiltFuerViewerUndErfassung) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(200, 150))}, 1);
    testhilfe::schreibe(core::globPostkorb + QStringLiteral("/a.png"), pngBytes(musterbild(200, 150)));
    testhilfe::UiScript ui;
    archivWaehlen(ui);
    testhilfe::klicke(mainwindow::frmMDI_instanz(), QStringLiteral("xpButton3"));
    capture::Bildanzeige* form = capture::Bildanzeige::instanz();
    ASSERT_NE(form, nullptr);
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    auto* viewerBild = testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1"));
    auto* erfassungsBild = testhilfe::finde<BildControl>(form, QStringLiteral("LEAD1"));

    v->Toolbar1_ButtonClick(3);
    EXPECT_EQ(core::globLupeAktiv, 1);
    // On in the viewer: the capture form's left press arms no rubber band.
    ASSERT_TRUE(erfassungsBild->hatBitmap());
    erfassungsBild->setRubberBandEnabled(false);
    form->LEAD1_MouseDown(1, 0, 20, 20);
    EXPECT_FALSE(erfassungsBild->RubberBandEnabled());
    // Its right press ends the mode for the viewer as well.
    form->LEAD1_MouseDown(2, 0, 20, 20);
    EXPECT_EQ(core::globLupeAktiv, 0);
    QTest::mousePress(viewerBild->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(viewerBild->RubberBandEnabled());
    EXPECT_FALSE(viewerBild->glasSichtbar());
    QTest::mouseRelease(viewerBild->viewport(), Qt::LeftButton, {}, QPoint(30, 30));

    // And the other way round.
    form->Toolbar1_ButtonClick(3);
    EXPECT_EQ(core::globLupeAktiv, 1);
    QTest::mousePress(viewerBild->viewport(), Qt::RightButton, {}, QPoint(30, 30));
    QTest::mouseRelease(viewerBild->viewport(), Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_EQ(core::globLupeAktiv, 0);
    erfassungsBild->setRubberBandEnabled(false);
    form->LEAD1_MouseDown(1, 0, 20, 20);
    EXPECT_TRUE(erfassungsBild->RubberBandEnabled());
    EXPECT_FALSE(ui.offen());
}

// The navigator draws the page with the main image's display settings.
TEST_F(ViewerStrasse, NavigatorZeichnetWieDasBild) {
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(20, 10))}, 1);
    core::globDocID = id;
    core::globBlattzahl = 1;
    core::globDocTyp = QStringLiteral("PNG");
    core::Fremdformat_pruefen();
    core::Bildformat_pruefen();
    BildViewer v;
    auto* bild = testhilfe::finde<BildControl>(&v, QStringLiteral("LEAD1"));
    bild->PaintSettingA = 2;
    bild->PaintSettingB = 3;
    bild->PaintSettingC = 4;
    bild->PaintSettingD = 5;
    ASSERT_TRUE(v.laden());
    EXPECT_EQ(
        QList<int>({bild->PanPaintSettingA, bild->PanPaintSettingB, bild->PanPaintSettingC, bild->PanPaintSettingD}),
        QList<int>({2, 3, 4, 5}));
}

namespace {
// Notes the pointer shape at the first window added to `bereich`.
struct Zeigerprobe : QObject {
    explicit Zeigerprobe(QWidget* bereich) { bereich->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded && !form)
            form = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        return false;
    }
    std::optional<Qt::CursorShape> form;
};
}  // namespace

// A second "Anzeigen" of the same record given while the first one opens
// (it waits behind the open in the window system's queue) brings that viewer
// forward; one given after the open opens a second viewer. The wait pointer
// is on while the viewer opens. Both hosts, by button and by double click.
TEST_F(ViewerStrasse, ZweitesAnzeigenWaehrendDesOeffnensHoltDenViewerNachVorn) {
    speichern(QStringLiteral("PNG"), {pngBytes(musterbild(400, 300))}, 1);
    struct Fall {
        bool angedockt, doppelklick;
        // The desk busy after the open: the queued click comes seconds late.
        bool spaet = false;
    };
    const Fall faelle[] = {{false, false}, {false, true}, {false, true, true}, {true, false}, {true, true}};
    QMdiArea* bereich = mainwindow::frmMDI_instanz()->mdiArea();
    const auto viewer = [bereich] {
        int n = 0;
        for (QMdiSubWindow* s : bereich->subWindowList()) n += qobject_cast<BildViewer*>(s->widget()) != nullptr;
        return n;
    };
    ulong t0 = 5000000;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.angedockt ? "angedockt" : "schwebend") +
                     (f.doppelklick ? ", Doppelklick" : ", Knopf") + (f.spaet ? ", spät zugestellt" : ""));
        for (QMdiSubWindow* s : bereich->subWindowList())
            if (qobject_cast<BildViewer*>(s->widget())) delete s;
        mainwindow::globTrefferAngedockt = f.angedockt;
        search::Trefferliste_schliessen();
        suchen();
        QWidget* ziel = nullptr;
        if (f.angedockt) {
            search::Trefferpanel* panel = search::Trefferpanel_instanz();
            ASSERT_NE(panel, nullptr);
            ziel = f.doppelklick ? panel->grid()->view()->viewport()
                                 : testhilfe::finde<QPushButton>(panel->picture6(), QStringLiteral("xpButton15"));
        } else {
            search::Trefferliste* liste = search::Trefferliste_offen();
            ASSERT_NE(liste, nullptr);
            ziel = f.doppelklick ? liste->grid()->view()->viewport()
                                 : testhilfe::finde<QPushButton>(liste, QStringLiteral("xpButton2"));
        }
        QPointF punkt = QRectF(ziel->rect()).center();
        if (f.doppelklick) {
            auto* tabelle = qobject_cast<QTableView*>(ziel->parentWidget());
            ASSERT_NE(tabelle, nullptr);
            punkt = QRectF(tabelle->visualRect(tabelle->model()->index(0, 0))).center();
        }
        const auto klick = [&](ulong zeit, bool wartet) {
            QList<QEvent::Type> arten = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
            if (f.doppelklick) arten << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
            for (QEvent::Type art : arten) {
                auto* e =
                    new QMouseEvent(art, punkt, ziel->mapToGlobal(punkt), Qt::LeftButton,
                                    art == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                e->setTimestamp(zeit++);
                if (wartet) {
                    QCoreApplication::postEvent(ziel, e);
                } else {
                    QApplication::sendEvent(ziel, e);
                    delete e;
                }
            }
        };
        // The pointer when the viewer's window joins the main window, before its pages load.
        Zeigerprobe zeiger(bereich->viewport());
        testhilfe::UiScript ui;
        klick(t0 + 5, true);  // given during the open, delivered after it
        klick(t0, false);
        ASSERT_EQ(viewer(), 1);
        EXPECT_EQ(zeiger.form, Qt::WaitCursor);
        BildViewer* v = letzterViewer();
        if (f.spaet) QThread::msleep(1500);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(viewer(), 1);
        EXPECT_EQ(bereich->activeSubWindow()->widget(), v);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Well after the open: a viewer of its own.
        klick(t0 + 600000, false);
        EXPECT_EQ(viewer(), 2);
        EXPECT_FALSE(ui.offen());
        t0 += 1000000;
    }
}
