// The viewer's tool bar, the magnifier and the pan window, paging inside a
// multi-page file and from the external store, and the page jump.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "core/Einstellungen.h"
#include "platform/dao/Dao.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "viewer/ViewerFixture.h"

using namespace viewertest;
using platform::imaging::BildControl;
using viewer::BildViewer;

namespace {

// Stores records in a fresh archive and opens viewers on them inside the main window. The helpers
// work the viewer as a user would: by its tool bar actions, the page box and the status bar.
class ViewerWerkzeugleiste : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        // Many tests ask isVisible, which Qt answers with true only when the parents are shown
        // too.
        mainwindow::frmMDI_instanz()->show();
        anlegen(false);
    }

    // The page count is given apart from the stored pages, because the two may differ: a TIFF with
    // three pages is one row with count 1, and a test may announce 3 pages but store only 2.
    BildViewer* bildViewer(const QList<QByteArray>& seiten, int blattzahl, const QString& typ = QStringLiteral("STP")) {
        const long id = speichern(typ, seiten, blattzahl);
        return oeffnen(id, blattzahl, typ);
    }

    static BildControl* lead(BildViewer* v) { return testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1")); }
    // Triggers the action and not its widget, so it also works for a button that has moved behind
    // the bar's extension.
    static void knopf(BildViewer* v, int i) { v->knopf(i)->trigger(); }
    // The jump frame must be open already, usually through statusKlick. The box is emptied first
    // because typed keys are added to its text, and typing lets its input rules apply.
    static void springe(BildViewer* v, const QString& text) {
        auto* box = testhilfe::finde<QLineEdit>(v, QStringLiteral("Text7"));
        box->clear();
        QTest::keyClicks(box, text);
        testhilfe::klicke(v, QStringLiteral("xpButton9"));
    }
    // A click on this status panel opens the jump frame when the document has more than one page.
    static void statusKlick(BildViewer* v) {
        QTest::mouseClick(testhilfe::finde<QLabel>(v, QStringLiteral("StatusBar1(2)")), Qt::LeftButton);
    }
};

// The widths 4, 5 and 6 identify the pages: page n is n + 3 pixels wide, and all are 3 high.
QList<QByteArray> seiten3() {
    return {pngBytes(musterbild(4, 3, 1)), pngBytes(musterbild(5, 3, 2)), pngBytes(musterbild(6, 3, 3))};
}

QColor farbe(const QImage& b, int x, int y) { return b.pixelColor(x, y); }

}  // namespace

// At the width a viewer gets beside a hit list (564 px with its frame) the
// bar shows every button of image mode, and nothing behind its extension
// button "»"; narrower still, what goes there first are the rare image tools,
// never the follow-up, inbox copy, note, annotations, mail or print.
TEST_F(ViewerWerkzeugleiste, SchmalesFensterZeigtDieHaeufigenKnoepfe) {
    testhilfe::UiScript ui;
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Rückruf"));
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Rückruf"));
    ASSERT_NE(v, nullptr);
    // The viewer sits inside an MDI sub-window. Resizing that one sets the width with its frame,
    // which is what the 564 pixels mean.
    auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
    auto* leiste = testhilfe::finde<QToolBar>(v, QStringLiteral("Toolbar1"));
    const QList<int> bildmodus{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 32, 33};
    ASSERT_EQ(knoepfe(v), bildmodus);
    // Shown on the bar itself, whole, not in the extension's menu.
    const auto aufDerLeiste = [&](int nr) {
        // A button moved to the extension is hidden, and one cut off at the edge is not fully
        // inside the bar's rectangle; both count as missing.
        QWidget* b = leiste->widgetForAction(v->knopf(nr));
        return b && b->isVisible() && leiste->rect().contains(b->geometry());
    };
    const auto erweiterung = [&] {
        // Qt gives its extension button this internal object name, and QToolBar has no public call
        // that returns it.
        auto* e = leiste->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        return e && e->isVisible();
    };
    // Used twice: these must stay on the bar at both widths, and their order here is the expected
    // order from left to right.
    const QList<int> haeufig{1, 2, 8, 9, 4, 5, 12, 17, 15, 16, 33, 32};
    for (const int breite : {564, 420}) {
        SCOPED_TRACE(breite);
        sub->resize(breite, sub->height());
        // The bar arranges its buttons anew while events are processed; measured earlier, the
        // positions would be those of the old width.
        QCoreApplication::processEvents();
        // Collects the missing numbers first, so that a failure names them together.
        QStringList versteckt;
        for (int nr : bildmodus)
            if (!aufDerLeiste(nr)) versteckt << QString::number(nr);
        // A picture for looking at the bar by eye. Its result is not checked, so a failed save
        // does not fail the test.
        sub->grab().save(QStringLiteral("/tmp/viewer_leiste_%1.png").arg(breite));
        if (breite == 564) {
            EXPECT_TRUE(versteckt.isEmpty()) << versteckt.join(' ').toStdString();
            EXPECT_FALSE(erweiterung());
        } else {
            EXPECT_TRUE(erweiterung());
        }
        for (int nr : haeufig) EXPECT_TRUE(aufDerLeiste(nr)) << v->knopf(nr)->toolTip().toStdString();
    }
    // The most used come first, in this order.
    int links = -1;
    // Measured at 420 pixels, the last width of the loop. Each x must be greater than the one
    // before, and the start at -1 lets the first button sit at 0.
    for (int nr : haeufig) {
        const int x = leiste->widgetForAction(v->knopf(nr))->x();
        EXPECT_GT(x, links) << nr;
        links = x;
    }
    schliessen(v);
}

TEST_F(ViewerWerkzeugleiste, DrehenSpiegelnUndInvertierenPixelGenau) {
    testhilfe::UiScript ui;
    // With unequal sides a quarter turn changes the size, and a turn in the wrong direction puts
    // other pixels in the corners.
    const QImage q = musterbild(3, 2);
    BildViewer* v = bildViewer({pngBytes(q)}, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    struct Fall {
        int knopf;
        QSize groesse;
        std::function<QPoint(int, int)> quelle;  // the source pixel of result pixel (x, y)
        bool invertiert;
    };
    // Each function maps back from the result to the source. For the right turn, result pixel (0,
    // 0) comes from (0, 1), so the bottom left corner moves to the top left; for the left turn it
    // comes from (2, 0), the top right corner.
    const QList<Fall> faelle = {
        {5, {2, 3}, [](int x, int y) { return QPoint(y, 1 - x); }, false},      // right: clockwise
        {4, {2, 3}, [](int x, int y) { return QPoint(2 - y, x); }, false},      // left
        {6, {3, 2}, [](int x, int y) { return QPoint(2 - x, 1 - y); }, false},  // 180
        {7, {3, 2}, [](int x, int y) { return QPoint(2 - x, y); }, false},      // mirror left to right
        {10, {3, 2}, [](int x, int y) { return QPoint(x, y); }, true},
    };
    for (const Fall& f : faelle) {
        // Each case starts from the untouched picture; otherwise the turns would add up.
        lead(v)->setBild(q);
        knopf(v, f.knopf);
        const QImage r = lead(v)->bild();
        // Stops here on a wrong size, because the loop below would then compute source positions
        // outside q.
        ASSERT_EQ(r.size(), f.groesse) << f.knopf;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const QPoint p = f.quelle(x, y);
                QColor e = farbe(q, p.x(), p.y());
                // Inverting takes each channel from 255, so 0 becomes 255 and 200 becomes 55.
                if (f.invertiert) e = QColor(255 - e.red(), 255 - e.green(), 255 - e.blue());
                EXPECT_EQ(farbe(r, x, y), e) << f.knopf << " at " << x << "," << y;
            }
    }
}

TEST_F(ViewerWerkzeugleiste, DrehwinkelGiltFuerDieNaechstenSeiten) {
    testhilfe::UiScript ui;
    BildViewer* v = bildViewer(seiten3(), 3);
    ASSERT_NE(v, nullptr);
    // The angle counts clockwise, so a left turn takes off 90: from 0 it goes to 270, and four
    // turns lead back to 0.
    const QList<int16_t> links = {270, 180, 90, 0};
    for (int16_t w : links) {
        knopf(v, 4);
        EXPECT_EQ(v->Drehwinkel, w);
    }
    knopf(v, 5);
    EXPECT_EQ(v->Drehwinkel, 90);
    // 180 and mirror turn the page without being kept.
    knopf(v, 6);
    knopf(v, 7);
    EXPECT_EQ(v->Drehwinkel, 90);
    // Goes to the next stored page, which is loaded fresh and then turned by the kept angle.
    testhilfe::klicke(v, QStringLiteral("xpButton7"));
    EXPECT_EQ(lead(v)->bild().size(), QSize(3, 5));  // page 2 (5 x 3), turned by the kept 90 degrees
    // Turned clockwise, the top left pixel of the 5 x 3 page lands at the top right, which is x =
    // 2 in a page 3 wide.
    EXPECT_EQ(farbe(lead(v)->bild(), 2, 0), farbe(musterbild(5, 3, 2), 0, 0));
    // A jump shows the page unturned.
    statusKlick(v);
    springe(v, QStringLiteral("3"));
    EXPECT_EQ(lead(v)->bild().size(), QSize(6, 3));
    // Three right turns lead from 90 over 180 and 270 to 0. The jump thus left the kept angle
    // alone, though it did not apply it; from 0 they would end at 270.
    knopf(v, 5);
    knopf(v, 5);
    knopf(v, 5);
    EXPECT_EQ(v->Drehwinkel, 0);  // 270 + 90 wraps to 0
}

TEST_F(ViewerWerkzeugleiste, ZoomknoepfeAnDenGrenzen) {
    testhilfe::UiScript ui;
    BildViewer* v = bildViewer({pngBytes(musterbild(30, 20))}, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    auto* balken = testhilfe::finde<QSlider>(v, QStringLiteral("FlatScrollbar1"));
    struct Fall {
        double start;
        int knopf;
        double erwartet;
        int balken;  // -1: keeps 100
    };
    // A step is 5. The slider follows inside its range, as with 305 and 45, but stays put when the
    // new factor is 500 or more or has come down to 5. The factor itself may pass 500, while 5 is
    // its lower end.
    const Fall faelle[] = {{495, 1, 500, -1}, {500, 1, 505, -1}, {300, 1, 305, 305},
                           {10, 2, 5, -1},    {5, 2, 5, -1},     {50, 2, 45, 45}};
    for (const Fall& f : faelle) {
        lead(v)->setFitMode(BildControl::FitZoom);
        lead(v)->setZoomFactor(f.start);
        // Set after the factor on purpose: moving the slider by code must not zoom, or the step
        // would start from 100. No case expects 100 as a new position, so an unmoved slider is
        // easy to tell.
        balken->setValue(100);
        knopf(v, f.knopf);
        EXPECT_DOUBLE_EQ(lead(v)->ZoomFactor(), f.erwartet) << f.start;
        EXPECT_EQ(balken->value(), f.balken < 0 ? 100 : f.balken) << f.start;
    }
    // Fit modes and the slider's own zoom.
    knopf(v, 8);
    EXPECT_EQ(lead(v)->FitMode(), int(BildControl::FitSeite));
    knopf(v, 9);
    EXPECT_EQ(lead(v)->FitMode(), int(BildControl::FitBreite));
    // triggerAction behaves like a user's click in the slider's groove, unlike setValue, and so
    // reaches the zoom. The step size is not assumed; the factor is compared with wherever the
    // slider ends up.
    balken->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(lead(v)->FitMode(), int(BildControl::FitZoom));
    EXPECT_DOUBLE_EQ(lead(v)->ZoomFactor(), balken->value());
}

// Buttons that need a picture must do nothing without one, while the settings frame and the
// keyword area still open.
TEST_F(ViewerWerkzeugleiste, OhneBildTunDieBildknoepfeNichts) {
    testhilfe::UiScript ui;
    // The expected message is announced before the viewer opens, because opening the missing
    // record 999 already raises it.
    ui.meldung(QStringLiteral("Fehler Nr. 3021"));
    BildViewer* v = oeffnen(999, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    // Button 5 is left out because its right turn would cancel the left turn of button 4: 270 + 90
    // wraps to 0, and the angle checked below would prove nothing.
    for (int i = 1; i <= 10; ++i)
        if (i != 5) knopf(v, i);
    EXPECT_EQ(viewer::globLupeAktiv, 0);
    EXPECT_EQ(v->Drehwinkel, 270);  // the angle is kept before the image test
    knopf(v, 11);
    auto* einstellungen = testhilfe::finde<QWidget>(v, QStringLiteral("Frame1"));
    EXPECT_TRUE(einstellungen->isVisible());
    // The settings frame stands one pixel to the right of Frame2.
    EXPECT_EQ(einstellungen->x(), testhilfe::finde<QWidget>(v, QStringLiteral("Frame2"))->width() + 1);
    knopf(v, 33);
    EXPECT_TRUE(testhilfe::finde<QWidget>(v, QStringLiteral("Picture1"))->isVisible());
    QWidget* stichwort = testhilfe::finde<QWidget>(v, QStringLiteral("Text1"));
    // Asks the window which widget has its focus and not hasFocus, which also needs the window to
    // be the active one; a test run cannot count on that.
    EXPECT_EQ(stichwort->window()->focusWidget(), stichwort);
    // The same button closes the area again.
    knopf(v, 33);
    EXPECT_FALSE(testhilfe::finde<QWidget>(v, QStringLiteral("Picture1"))->isVisible());
}

TEST_F(ViewerWerkzeugleiste, PanBleibtUeberEinenBefehlUndNavigatorSchliessenHebtPanAuf) {
    testhilfe::UiScript ui;
    BildViewer* v = bildViewer({pngBytes(musterbild(40, 30))}, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    auto* pan = testhilfe::finde<QCheckBox>(v, QStringLiteral("sevCheck1"));
    // A click and not setChecked, so that the box also reports being clicked, as it does for a
    // user.
    pan->click();
    ASSERT_TRUE(lead(v)->AutoPan());
    QWidget* nav = lead(v)->panFenster();
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->isVisible());
    EXPECT_EQ(nav->windowTitle(), QStringLiteral("Navigator"));
    EXPECT_EQ(lead(v)->MousePointer(), int(BildControl::ZeigerVerschieben));
    // Inverting stands for any ordinary command here; it changes the picture while pan mode and
    // its window stay.
    knopf(v, 10);
    EXPECT_TRUE(nav->isVisible());
    EXPECT_TRUE(pan->isChecked());
    // Closing the pan window by hand ends pan mode as a whole: the box, the control's mode and the
    // pointer all go back.
    nav->close();
    EXPECT_FALSE(pan->isChecked());
    EXPECT_FALSE(lead(v)->AutoPan());
    EXPECT_EQ(lead(v)->MousePointer(), int(BildControl::ZeigerStandard));
}

TEST_F(ViewerWerkzeugleiste, LupeFolgtDerMausUndRechtsklickSchaltetSieUeberallAus) {
    // Width and height differ, so swapped sides would be noticed. They are set before the viewers
    // open and the magnifier is switched on.
    core::globLupenbreite = 40;
    core::globLupenhoehe = 30;
    core::globZoomFaktor = 200;
    testhilfe::UiScript ui;
    BildViewer* a = bildViewer({pngBytes(musterbild(200, 150))}, 1, QStringLiteral("PNG"));
    BildViewer* b = bildViewer({pngBytes(musterbild(200, 150))}, 1, QStringLiteral("PNG"));
    ASSERT_TRUE(a && b);
    // Switched on in window a only, but the flag is shared by both windows; the rest of the test
    // relies on that.
    knopf(a, 3);
    EXPECT_EQ(viewer::globLupeAktiv, 1);
    // Mouse events go to the viewport, the inner area that receives them, and not to the control
    // around it.
    QWidget* flaeche = lead(a)->viewport();
    QTest::mousePress(flaeche, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_TRUE(lead(a)->glasSichtbar());
    EXPECT_EQ(lead(a)->glasRechteck().size(), QSize(40, 30));  // the settings' size
    // A rectangle with even sides has no pixel exactly in its middle, so the centre may be off by
    // one in each direction.
    EXPECT_LE((lead(a)->glasRechteck().center() - QPoint(50, 40)).manhattanLength(), 2);
    QMouseEvent zug(QEvent::MouseMove, QPointF(80, 60), flaeche->mapToGlobal(QPointF(80, 60)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(flaeche, &zug);
    EXPECT_LE((lead(a)->glasRechteck().center() - QPoint(80, 60)).manhattanLength(), 2);
    QTest::mouseRelease(flaeche, Qt::LeftButton, {}, QPoint(80, 60));
    EXPECT_FALSE(lead(a)->glasSichtbar());
    EXPECT_EQ(lead(a)->MousePointer(), int(BildControl::ZeigerStandard));

    // The second window never started a glass: a left press only resets the pointer.
    QTest::mousePress(lead(b)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // The magnifier flag is still set, and it keeps the press from starting a rubber band.
    EXPECT_FALSE(lead(b)->RubberBandEnabled());
    EXPECT_FALSE(lead(b)->glasSichtbar());
    QTest::mouseRelease(lead(b)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // A right press there switches the mode off for every window.
    QTest::mousePress(lead(b)->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(viewer::globLupeAktiv, 0);
    QTest::mouseRelease(lead(b)->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    // With the mode off a left press arms the rubber band.
    QTest::mousePress(lead(b)->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(lead(b)->RubberBandEnabled());
    EXPECT_EQ(lead(b)->MousePointer(), int(BildControl::ZeigerKreuz));
    QTest::mouseRelease(lead(b)->viewport(), Qt::LeftButton, {}, QPoint(10, 10));  // zero size: no zoom
    // Still the mode the viewer opened with.
    EXPECT_EQ(lead(b)->FitMode(), int(BildControl::FitBreite));
    // A drawn band zooms to its rectangle; the slider follows below 500 %.
    auto* balken = testhilfe::finde<QSlider>(b, QStringLiteral("FlatScrollbar1"));
    // An arbitrary mark that shows whether the slider was moved.
    balken->setValue(77);
    QTest::mousePress(lead(b)->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent band(QEvent::MouseMove, QPointF(110, 80), lead(b)->viewport()->mapToGlobal(QPointF(110, 80)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lead(b)->viewport(), &band);
    QTest::mouseRelease(lead(b)->viewport(), Qt::LeftButton, {}, QPoint(110, 80));
    EXPECT_EQ(lead(b)->FitMode(), int(BildControl::FitZoom));
    const double zoom = lead(b)->ZoomFactor();
    // The band is 100 x 70 pixels, but the factor it leads to depends on the size of the window.
    // Both outcomes are therefore allowed: the rounded factor below 500, else the mark of 77.
    EXPECT_EQ(balken->value(), zoom < 500 ? viewer::gerundet(zoom) : 77) << zoom;
    EXPECT_EQ(lead(b)->MousePointer(), int(BildControl::ZeigerStandard));
}

TEST_F(ViewerWerkzeugleiste, SprungrahmenUndSeitenAusEinerMehrseitigenDatei) {
    const QString pfad = inst.datei(QStringLiteral("m.tif"));
    // Saving to the same path again adds a page, so the file ends up with three pages, 4, 5 and 6
    // pixels wide.
    for (int i = 0; i < 3; ++i)
        platform::imaging::speichern(musterbild(4 + i, 3, i), pfad, platform::imaging::code::Tiff, 24, 0, 1);
    testhilfe::UiScript ui;
    // One row and page count 1: the pages exist only inside the file, so the viewer counts them in
    // DateiSeite.
    BildViewer* v = bildViewer({testhilfe::lies(pfad)}, 1, QStringLiteral("TIF"));
    ASSERT_NE(v, nullptr);
    auto* rahmen = testhilfe::finde<QWidget>(v, QStringLiteral("Frame4"));
    // Paging buttons are hidden for a one-row record, but the file's pages can be jumped to.
    statusKlick(v);
    ASSERT_TRUE(rahmen->isVisible());
    // 650 twips are 43 whole pixels.
    EXPECT_EQ(rahmen->x(), 650 / 15);
    // QRect::bottom is the last row inside the rectangle, so one more is the first row below it,
    // where the status bar begins.
    EXPECT_EQ(rahmen->geometry().bottom() + 1, testhilfe::finde<QStatusBar>(v, QStringLiteral("StatusBar1"))->y());
    struct Sprung {
        QString eingabe;
        bool offen;
        int seite;
        int breite;
    };
    // 0 lies before the first page, 4 behind the last, and x never gets into the box. All three
    // leave the frame open and page 1 in place; only 3 jumps and closes the frame.
    const QList<Sprung> spruenge = {{QStringLiteral("0"), true, 1, 4},
                                    {QStringLiteral("4"), true, 1, 4},
                                    {QStringLiteral("x"), true, 1, 4},
                                    {QStringLiteral("3"), false, 3, 6}};
    for (const Sprung& s : spruenge) {
        // Past the last page it says so, and the frame stays for another number.
        if (s.eingabe == QLatin1String("4"))
            ui.meldung(QStringLiteral("Eine Seite 4 gibt es nicht: das Dokument hat 3 Seiten."), 0,
                       QStringLiteral("Springe zu Seite"), platform::ui::vbExclamation);
        springe(v, s.eingabe);
        EXPECT_FALSE(ui.offen()) << s.eingabe.toStdString();
        EXPECT_EQ(rahmen->isVisible(), s.offen) << s.eingabe.toStdString();
        EXPECT_EQ(v->DateiSeite, s.seite) << s.eingabe.toStdString();
        EXPECT_EQ(lead(v)->bild().width(), s.breite) << s.eingabe.toStdString();
    }
    EXPECT_EQ(panel(v, 2), QStringLiteral("3"));
    // The box takes four digits at most and no letters.
    statusKlick(v);
    auto* box = testhilfe::finde<QLineEdit>(v, QStringLiteral("Text7"));
    // The letters a and b are dropped and 1, 2, 3 and 4 are taken; the 5 would be a fifth digit
    // and is refused.
    QTest::keyClicks(box, QStringLiteral("1a2b345"));
    EXPECT_EQ(box->text(), QStringLiteral("1234"));
    // The box still holds 1234 and no message is announced, so this button has to close the frame
    // without trying the jump.
    testhilfe::klicke(v, QStringLiteral("xpButton3"));
    EXPECT_FALSE(rahmen->isVisible());
    // Enter in the box jumps, as its default button does.
    statusKlick(v);
    // Removes any digits left from the last use before the new number is typed.
    box->clear();
    QTest::keyClicks(box, QStringLiteral("2"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(rahmen->isVisible());
    EXPECT_EQ(v->DateiSeite, 2);
    EXPECT_EQ(panel(v, 2), QStringLiteral("2"));

    // Paging inside the file, without turning.
    struct Schritt {
        int knopf;
        int seite;
    };
    // Starts on page 2: button 5 goes to the first page, 6 one back, 7 one on and 8 to the last.
    // At either end a further step stays where it is, as 6 on page 1 and 7 on page 3 show.
    const Schritt schritte[] = {{5, 1}, {6, 1}, {7, 2}, {8, 3}, {7, 3}, {6, 2}};
    knopf(v, 5);  // a turn is kept but never applied inside a file
    for (const Schritt& s : schritte) {
        // The paging buttons are hidden for this record, so their handlers are called directly.
        // The viewer lives in the same thread, which makes the call run at once, before the checks
        // below.
        QMetaObject::invokeMethod(v, [v, s] {
            switch (s.knopf) {
            case 5: v->xpButton5_Click(); break;
            case 6: v->xpButton6_Click(); break;
            case 7: v->xpButton7_Click(); break;
            default: v->xpButton8_Click(); break;
            }
        });
        EXPECT_EQ(v->DateiSeite, s.seite) << s.knopf;
        EXPECT_EQ(panel(v, 2), QString::number(s.seite)) << s.knopf;
        // Page n is 3 + n pixels wide and 3 high. Had the kept turn been applied, width and height
        // would be swapped.
        EXPECT_EQ(lead(v)->bild().size(), QSize(3 + s.seite, 3)) << s.knopf;
    }
}

// The counterpart for pages stored as separate rows: the position is now in DokSeite, and a jump
// has to load another row.
TEST_F(ViewerWerkzeugleiste, SprungAufGespeicherteSeiten) {
    testhilfe::UiScript ui;
    BildViewer* v = bildViewer(seiten3(), 3);
    ASSERT_NE(v, nullptr);
    auto* rahmen = testhilfe::finde<QWidget>(v, QStringLiteral("Frame4"));
    statusKlick(v);
    // Announced before the jump, since the message comes up while the button's click is still
    // being handled.
    ui.meldung(QStringLiteral("Eine Seite 4 gibt es nicht: das Dokument hat 3 Seiten."), 0,
               QStringLiteral("Springe zu Seite"), platform::ui::vbExclamation);
    springe(v, QStringLiteral("4"));
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(rahmen->isVisible());
    springe(v, QStringLiteral("2"));
    EXPECT_FALSE(rahmen->isVisible());
    EXPECT_EQ(panel(v, 2), QStringLiteral("2"));
    EXPECT_EQ(v->DokSeite, 2);
    // The flag may be set only while the jump runs; left on, later paging would be treated as part
    // of a jump.
    EXPECT_FALSE(v->SprungAktiv);
    EXPECT_EQ(lead(v)->bild().width(), 5);
    // Paging goes on from the jumped-to row.
    testhilfe::klicke(v, QStringLiteral("xpButton7"));
    // The jump moved the stored position as well as the picture, so the next page is 3 and not the
    // one after the page shown before.
    EXPECT_EQ(panel(v, 2), QStringLiteral("3"));
    EXPECT_EQ(lead(v)->bild().width(), 6);
}

TEST_F(ViewerWerkzeugleiste, EinseitigerDatensatzOeffnetKeinenSprungrahmen) {
    testhilfe::UiScript ui;
    BildViewer* v = bildViewer({pngBytes(musterbild(3, 3))}, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    // With one row and one page in its file there is nowhere to jump to.
    statusKlick(v);
    EXPECT_FALSE(testhilfe::finde<QWidget>(v, QStringLiteral("Frame4"))->isVisible());
}

TEST_F(ViewerWerkzeugleiste, ExterneAblageDocId1000LiegtInOrdner2) {
    anlegen(true, QStringLiteral("Extern1"));
    // The viewer reads the record's rows only; the row names its file in the store.
    const QString ordner = ablage + QStringLiteral("EXTERN1/2");
    QDir().mkpath(ordner);
    // The files end in STP but hold PNG data. The format has to be named, because Qt would
    // otherwise go by the ending and find none it knows.
    for (int i = 1; i <= 2; ++i) musterbild(3 + i, 2, i).save(ordner + QStringLiteral("/1000-%1.STP").arg(i), "PNG");
    {
        // Kept in its own block, so the connection is closed before the viewer reads the rows.
        platform::dao::Database db =
            platform::dao::openDatabase(archives::datenDatZu(ort.dbDatei), testarchiv::kKennwort);
        // The rows carry only the file name and no page data, so a picture can come from nowhere
        // but the store.
        for (int i = 1; i <= 2; ++i)
            db.execute(QStringLiteral("INSERT INTO Dokumente (SuchID, Dateiname) VALUES (?, ?)"),
                       {1000, QStringLiteral("1000-%1.STP").arg(i)});
    }
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(1000, 2, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    // The viewer opens the store's file itself, under its full path.
    EXPECT_EQ(v->DokDatei, ordner + QStringLiteral("/1000-1.STP"));
    EXPECT_EQ(lead(v)->bild().width(), 4);
    // Another archive chosen meanwhile never redirects the window's paging.
    core::globDBName = QStringLiteral("ANDERS");
    // A folder with none of these files in it: paging by the current globals instead of the
    // window's own values would find nothing.
    core::globAblageLaufwerk = inst.datei(QStringLiteral("nirgends")) + QLatin1Char('/');
    core::globDatenbanktyp = QStringLiteral("Normal");
    testhilfe::klicke(v, QStringLiteral("xpButton7"));
    EXPECT_EQ(v->DokDatei, ordner + QStringLiteral("/1000-2.STP"));
    EXPECT_EQ(panel(v, 2), QStringLiteral("2"));
    // The second file is 3 + 2 pixels wide.
    EXPECT_EQ(lead(v)->bild().width(), 5);
    statusKlick(v);
    springe(v, QStringLiteral("1"));
    EXPECT_EQ(lead(v)->bild().width(), 4);
    // Pages from the store are shown in place, so paging and jumping have added no files of the
    // window's own.
    EXPECT_TRUE(v->eigeneDateien().isEmpty());
}

TEST_F(ViewerWerkzeugleiste, FehlgeschlagenerSprungLaesstDasBlaetternBenutzbar) {
    testhilfe::UiScript ui;
    // Blattzahl 3, but only two rows: the jump to 3 finds no row.
    BildViewer* v = bildViewer(seiten3().mid(0, 2), 3);
    ASSERT_NE(v, nullptr);
    statusKlick(v);
    // 3 is within the announced page count, so the range check lets it through and only the search
    // for the row fails.
    springe(v, QStringLiteral("3"));
    EXPECT_TRUE(testhilfe::finde<QWidget>(v, QStringLiteral("Frame4"))->isVisible());
    // Flag and wait cursor must be put back on the failing path too, or the window would stay
    // stuck in the jump.
    EXPECT_FALSE(v->SprungAktiv);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Back to the first page and one on, 4 and then 5 pixels wide: the failed jump has not upset
    // the position in the rows.
    testhilfe::klicke(v, QStringLiteral("xpButton5"));
    EXPECT_EQ(lead(v)->bild().width(), 4);
    testhilfe::klicke(v, QStringLiteral("xpButton7"));
    EXPECT_EQ(lead(v)->bild().width(), 5);
    EXPECT_EQ(panel(v, 2), QStringLiteral("2"));
}

TEST_F(ViewerWerkzeugleiste, BlaetternMitPanZeigtDenNavigatorNurBeiGespeichertenSeitenWieder) {
    testhilfe::UiScript ui;
    // Two pages in one file, to be set against three pages stored as rows.
    const QString pfad = inst.datei(QStringLiteral("p.tif"));
    for (int i = 0; i < 2; ++i)
        platform::imaging::speichern(musterbild(40 + i, 30, i), pfad, platform::imaging::code::Tiff, 24, 0, 1);
    struct Fall {
        QList<QByteArray> seiten;
        int blattzahl;
        QString typ;
        bool navigatorDanach;
    };
    // After paging between stored rows the pan window is shown again; after paging inside a file
    // it stays hidden.
    const QList<Fall> faelle = {{seiten3(), 3, QStringLiteral("STP"), true},
                                {{testhilfe::lies(pfad)}, 1, QStringLiteral("TIF"), false}};
    for (const Fall& f : faelle) {
        BildViewer* v = bildViewer(f.seiten, f.blattzahl, f.typ);
        ASSERT_NE(v, nullptr);
        auto* pan = testhilfe::finde<QCheckBox>(v, QStringLiteral("sevCheck1"));
        pan->click();
        // Fetched before paging, so that the same window is checked afterwards.
        QWidget* nav = lead(v)->panFenster();
        ASSERT_TRUE(nav && nav->isVisible());
        // Called directly because the button is hidden for the one-row TIFF.
        v->xpButton7_Click();
        EXPECT_EQ(nav->isVisible(), f.navigatorDanach) << f.typ.toStdString();
        // Pan stays chosen in both cases. A pan window hidden by paging is thus not treated like
        // one closed by the user, which would clear the box.
        EXPECT_TRUE(pan->isChecked()) << f.typ.toStdString();
        EXPECT_EQ(panel(v, 2), QStringLiteral("2")) << f.typ.toStdString();
    }
}
