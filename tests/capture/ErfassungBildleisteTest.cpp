// The capture form's image tool bar: every button on the shown page, the
// sliders, the pan window, the mouse on the image and the media buttons on
// a playing sound.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>

#include "Erfassungsumgebung.h"
#include "platform/imaging/BildControl.h"
#include "platform/media/Mci.h"

using namespace erfassungstest;
using platform::imaging::BildControl;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

const QColor kRot(255, 0, 0), kGruen(0, 255, 0), kBlau(0, 0, 255), kGelb(255, 255, 0);

// 400 x 200 with a colour in each quadrant: every turn and mirror puts a
// different one top left.
QImage viertel() {
    QImage b(400, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            b.setPixelColor(x, y, y < 100 ? (x < 200 ? kRot : kGruen) : (x < 200 ? kBlau : kGelb));
    return b;
}

struct Versteckzaehler : QObject {
    int n = 0;
    // Returning false passes the event on, so the watched window still hides as usual; the filter
    // just counts.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) ++n;
        return false;
    }
};

class ErfassungBildleiste : public Umgebung {
protected:
    capture::Bildanzeige* mitBild() {
        EXPECT_TRUE(viertel().save(imPostkorb("a_seite.png")));
        auto* form = oeffnen();
        lead1 = finde<BildControl>(form, "LEAD1");
        slider1 = finde<QSlider>(form, "Slider1");
        return form;
    }
    // Corners top left, top right, bottom left, bottom right.
    QList<QColor> ecken() const {
        // Width and height are read from the current picture, so the corners are right for a
        // turned 200 x 400 page too.
        const QImage& b = lead1->bild();
        return {b.pixelColor(0, 0), b.pixelColor(b.width() - 1, 0), b.pixelColor(0, b.height() - 1),
                b.pixelColor(b.width() - 1, b.height() - 1)};
    }
    void zoomAuf(double z) {
        lead1->setFitMode(BildControl::FitZoom);
        lead1->setZoomFactor(z);
    }
    BildControl* lead1 = nullptr;
    QSlider* slider1 = nullptr;
};

struct Bildbefehl {
    const char* was;
    int knopf;
    // Clicks in a row on the same button, to show that four quarter turns or two mirrorings give
    // the start picture back.
    int klicks;
    QSize groesse;
    QList<QColor> ecken;  // after the clicks
};

TEST_F(ErfassungBildleiste, DrehenSpiegelnInvertierenAmBild) {
    auto* form = mitBild();
    ASSERT_TRUE(lead1->hatBitmap());
    // The start is red, green over blue, yellow. A left turn makes the right column the top row:
    // green, yellow over red, blue. Button 6 is a half turn and not a plain vertical flip, since
    // yellow comes top left and blue top right. Inverting keeps the places and turns red into (0,
    // 255, 255).
    const Bildbefehl faelle[] = {
        {"links", 4, 1, {200, 400}, {kGruen, kGelb, kRot, kBlau}},
        {"rechts", 5, 1, {200, 400}, {kBlau, kRot, kGelb, kGruen}},
        {"kippen", 6, 1, {400, 200}, {kGelb, kBlau, kGruen, kRot}},
        {"spiegeln", 7, 1, {400, 200}, {kGruen, kRot, kGelb, kBlau}},
        {"invertieren",
         10,
         1,
         {400, 200},
         {QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0), QColor(0, 0, 255)}},
        {"viermal links", 4, 4, {400, 200}, {kRot, kGruen, kBlau, kGelb}},
        {"zweimal spiegeln", 7, 2, {400, 200}, {kRot, kGruen, kBlau, kGelb}},
    };
    for (const Bildbefehl& f : faelle) {
        SCOPED_TRACE(f.was);
        // Starts each row from the unturned picture, so the expected corners do not depend on the
        // rows before.
        lead1->setBild(viertel());
        for (int i = 0; i < f.klicks; ++i) klicke(form, QString("Buttons(%1)").arg(f.knopf));
        EXPECT_EQ(lead1->bild().size(), f.groesse);
        EXPECT_EQ(ecken(), f.ecken);
    }
}

struct Zoombefehl {
    const char* was;
    int knopf;
    double vorher;
    double nachher;  // < 0: the fit's own value
    // Two negative values are told apart: -1 expects the zoom rounded to a whole number, -2
    // expects the slider untouched.
    int regler;      // < 0: the rounded zoom
};

TEST_F(ErfassungBildleiste, ZoomUndEinpassen) {
    auto* form = mitBild();
    auto* vp = lead1->viewport();
    // The whole page fits when the tighter direction fits. A viewport of 800 x 300 would give
    // min(2, 1.5) * 100 = 150 percent.
    const double seite = std::min(double(vp->width()) / 400, double(vp->height()) / 200) * 100;
    // The buttons step by 5 percentage points. The zoom may leave the slider's range: 805 shows as
    // 800 and 2 as 5. From 5 the smaller button does nothing, as 0 would follow. 37.5 + 5 = 42.5
    // rounds to the even 42, not to 43.
    const Zoombefehl faelle[] = {
        {"größer", 1, 100, 105, 105},          {"größer über den Regler hinaus", 1, 800, 805, 800},
        {"kleiner", 2, 100, 95, 95},           {"kleiner bei 7", 2, 7, 2, 5},
        {"kleiner bei 5 bleibt", 2, 5, 5, -2}, {"halbe Prozente zum geraden Nachbarn", 1, 37.5, 42.5, 42},
        {"ganze Seite", 8, 100, seite, -1},
    };
    for (const Zoombefehl& f : faelle) {
        SCOPED_TRACE(f.was);
        zoomAuf(f.vorher);
        // A value no button produces, so a slider that was not updated is noticed. Setting it from
        // code leaves the zoom alone; otherwise the button would step from 333 instead of from the
        // row's start value.
        slider1->setValue(333);
        klicke(form, QString("Buttons(%1)").arg(f.knopf));
        EXPECT_NEAR(lead1->ZoomFactor(), f.nachher, 0.01);
        if (f.regler == -1) {
            EXPECT_EQ(slider1->value(), int(std::nearbyint(lead1->ZoomFactor())));
        } else if (f.regler == -2) {
            EXPECT_EQ(slider1->value(), 333);  // nothing changed, not even the slider
        } else {
            EXPECT_EQ(slider1->value(), f.regler);
        }
        // Button 8 is left out because it fits the page instead of setting a free zoom.
        if (f.knopf != 8) {
            EXPECT_EQ(lead1->FitMode(), BildControl::FitZoom);
        }
    }
    // Window width: the page fills the width (a bar may take its share).
    zoomAuf(100);
    klicke(form, "Buttons(9)");
    EXPECT_EQ(lead1->FitMode(), BildControl::FitBreite);
    EXPECT_GE(lead1->bildRechteck().width(), vp->width() - 20);
    EXPECT_LE(lead1->bildRechteck().width(), vp->width() + 1);
    EXPECT_EQ(slider1->value(), int(std::nearbyint(lead1->ZoomFactor())));

    // A click on the zoom slider's track zooms to its new value.
    slider1->setValue(200);
    // Unlike setValue, triggerAction also emits the signal of a user's action. The form is still
    // in width fit here, so the change to FitZoom shows that the handler ran.
    slider1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(lead1->FitMode(), BildControl::FitZoom);
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), slider1->value());
    EXPECT_GT(slider1->value(), 200);
}

TEST_F(ErfassungBildleiste, OhneBildTunBildbefehleNichts) {
    auto* form = mitBild();
    lead1->FreeBitmap();
    // A known zoom to compare with after each click; it can be set although the picture is gone.
    zoomAuf(100);
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        SCOPED_TRACE(k);
        klicke(form, QString("Buttons(%1)").arg(k));
        EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), 100);
        EXPECT_FALSE(form->bMagnifierOn);
        // isHidden asks for the frame's own state, so the result does not depend on whether its
        // parents are on screen.
        EXPECT_TRUE(finde<QGroupBox>(form, "Frame2")->isHidden());
    }
}

TEST_F(ErfassungBildleiste, LupeEinAusUndRechtsklick) {
    auto* form = mitBild();
    klicke(form, "Buttons(3)");
    EXPECT_TRUE(form->bMagnifierOn);
    EXPECT_TRUE(lead1->MagnifierActive());
    // A left press shows the glass under the pointer, the release hides it.
    const QPoint mitte = lead1->bildRechteck().center().toPoint();
    QTest::mousePress(lead1->viewport(), Qt::LeftButton, {}, mitte);
    EXPECT_TRUE(lead1->glasSichtbar());
    // A distance of 2 allows one pixel in each direction, as QRect rounds its centre to whole
    // pixels.
    EXPECT_LE((lead1->glasRechteck().center() - mitte).manhattanLength(), 2);
    QTest::mouseRelease(lead1->viewport(), Qt::LeftButton, {}, mitte);
    EXPECT_FALSE(lead1->glasSichtbar());
    klicke(form, "Buttons(3)");
    EXPECT_FALSE(form->bMagnifierOn);
    EXPECT_FALSE(lead1->MagnifierActive());

    klicke(form, "Buttons(3)");
    ASSERT_TRUE(lead1->MagnifierActive());
    QTest::mouseClick(lead1->viewport(), Qt::RightButton, {}, mitte);
    EXPECT_FALSE(form->bMagnifierOn);
    EXPECT_FALSE(lead1->MagnifierActive());
    // This click tests the state the right click left behind: had the form still taken the
    // magnifier for on, the button would have switched it off instead.
    klicke(form, "Buttons(3)");
    EXPECT_TRUE(lead1->MagnifierActive());
    // Without the magnifier a right press does nothing.
    klicke(form, "Buttons(3)");
    const double zoom = lead1->ZoomFactor();
    QTest::mouseClick(lead1->viewport(), Qt::RightButton, {}, mitte);
    EXPECT_FALSE(lead1->MagnifierActive());
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), zoom);
}

TEST_F(ErfassungBildleiste, EinstellungenHelligkeitUndKontrastAddierenSich) {
    QImage grau(20, 10, QImage::Format_RGB32);
    grau.fill(QColor(100, 100, 100));
    ASSERT_TRUE(grau.save(imPostkorb("a_grau.png")));
    auto* form = oeffnen();
    lead1 = finde<BildControl>(form, "LEAD1");
    auto* frame2 = finde<QGroupBox>(form, "Frame2");
    // Moved away first, so that position (0, 0) can be credited to the button.
    frame2->move(50, 60);
    klicke(form, "Buttons(11)");
    EXPECT_FALSE(frame2->isHidden());
    EXPECT_EQ(frame2->pos(), QPoint(0, 0));

    auto* hell = finde<QSlider>(frame2, "Slider2");
    EXPECT_EQ(hell->minimum(), -100);
    EXPECT_EQ(hell->maximum(), 100);
    const int vorher = lead1->bild().pixelColor(5, 5).red();
    // Two drags to +20, each let go.
    for (int i = 0; i < 2; ++i) {
        // Pressing, moving and letting go raise the slider's signals as a real drag does. The
        // slider springs back to 0 on release, so its value is a step to add and not an absolute
        // brightness: the second drag to 20 adds another 20.
        hell->setSliderDown(true);
        hell->setSliderPosition(20);
        hell->setSliderDown(false);
        EXPECT_EQ(hell->value(), 0);
    }
    const int nachZwei = lead1->bild().pixelColor(5, 5).red();
    QImage einmal = grau;
    // The expected grey is made by the control itself with two steps of 20 on the untouched
    // picture, so no pixel value has to be written down here.
    lead1->setBild(grau);
    lead1->ChangeBrightness(20);
    lead1->ChangeBrightness(20);
    EXPECT_EQ(nachZwei, lead1->bild().pixelColor(5, 5).red());
    EXPECT_GT(nachZwei, vorher);

    // A page step on the contrast slider changes the contrast by 5 at once.
    auto* kontrast = finde<QSlider>(frame2, "Slider3");
    // A dark and a light grey give the contrast something to spread; the dark one is compared
    // below.
    QImage zwei(2, 1, QImage::Format_RGB32);
    zwei.setPixelColor(0, 0, QColor(60, 60, 60));
    zwei.setPixelColor(1, 0, QColor(200, 200, 200));
    lead1->setBild(zwei);
    kontrast->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Pending events are run before the slider is read, which must be back at 0 by then.
    QApplication::processEvents();
    EXPECT_EQ(kontrast->value(), 0);
    BildControl vergleich;
    vergleich.setBild(zwei);
    vergleich.ChangeContrast(5);
    EXPECT_EQ(lead1->bild().pixelColor(0, 0), vergleich.bild().pixelColor(0, 0));
    // Without this check the comparison would also pass if neither control had changed its
    // picture.
    EXPECT_NE(lead1->bild().pixelColor(0, 0), QColor(60, 60, 60));

    // The handle drags the frame; "Ausblenden" hides it.
    auto* griff = finde<QWidget>(frame2, "Picture2");
    QTest::mousePress(griff, Qt::LeftButton, {}, QPoint(5, 5));
    // The move is built by hand: no button changed, but the left one is still held. From (5, 5) to
    // (25, 15) is a way of (20, 10), which is also the frame's new position because it started at
    // (0, 0).
    QMouseEvent zug(QEvent::MouseMove, QPointF(25, 15), griff->mapToGlobal(QPointF(25, 15)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(griff, &zug);
    EXPECT_EQ(frame2->pos(), QPoint(20, 10));
    QTest::mouseRelease(griff, Qt::LeftButton, {}, QPoint(25, 15));
    klicke(frame2, "xpButton6");
    EXPECT_TRUE(frame2->isHidden());
}

TEST_F(ErfassungBildleiste, PanFensterKommtNachDemBefehlWieder) {
    auto* form = mitBild();
    auto* pan = finde<QCheckBox>(form, "sevCheck1");
    klicke(form, "sevCheck1");
    ASSERT_TRUE(pan->isChecked());
    EXPECT_TRUE(lead1->AutoPan());
    EXPECT_EQ(lead1->MousePointer(), BildControl::ZeigerVerschieben);
    // ASSERT, because the pointer is used from here on and a null one would crash the test.
    ASSERT_NE(lead1->panFenster(), nullptr);
    EXPECT_TRUE(lead1->panFenster()->isVisible());

    // "Ganze Seite": the pan window is hidden while the page is refitted and shown again.
    Versteckzaehler verborgen;
    // The window is visible before and after the command, so its final state could not show that
    // it was hidden in between. The filter counts exactly one Hide event.
    lead1->panFenster()->installEventFilter(&verborgen);
    klicke(form, "Buttons(8)");
    EXPECT_EQ(verborgen.n, 1);
    EXPECT_TRUE(pan->isChecked());
    EXPECT_TRUE(lead1->panFenster()->isVisible());

    // Closing the pan window clears the box.
    lead1->panFenster()->close();
    EXPECT_FALSE(pan->isChecked());
    EXPECT_FALSE(lead1->AutoPan());
    EXPECT_EQ(lead1->MousePointer(), BildControl::ZeigerStandard);
}

TEST_F(ErfassungBildleiste, GummibandZoomtAufDenAusschnitt) {
    auto* form = mitBild();
    // At 100 percent a picture pixel is a viewport pixel, so picture positions only need the
    // page's top left corner added.
    zoomAuf(100);
    const QPointF o = lead1->bildRechteck().topLeft();
    // The band over the green quadrant's middle.
    QTest::mousePress(lead1->viewport(), Qt::LeftButton, {}, (o + QPointF(250, 25)).toPoint());
    EXPECT_EQ(lead1->MousePointer(), BildControl::ZeigerKreuz);
    QTest::mouseMove(lead1->viewport(), (o + QPointF(350, 75)).toPoint());
    QTest::mouseRelease(lead1->viewport(), Qt::LeftButton, {}, (o + QPointF(350, 75)).toPoint());
    EXPECT_EQ(lead1->MousePointer(), BildControl::ZeigerStandard);
    // The band covers 100 x 50 picture pixels, so above 300 percent it is drawn larger than 300 x
    // 150. The slider stops at 800 even if the zoom goes further.
    EXPECT_GT(lead1->ZoomFactor(), 300);
    EXPECT_EQ(slider1->value(), std::min(800, int(std::nearbyint(lead1->ZoomFactor()))));
    // The band lies wholly in the green quadrant, with its centre at (300, 50). Green in the
    // middle of the view shows that the right part was brought there, not just that the zoom grew.
    EXPECT_EQ(lead1->viewport()->grab().toImage().pixelColor(lead1->viewport()->rect().center()), kGruen);

    // A band without width changes nothing.
    const double zoom = lead1->ZoomFactor();
    // A marker value apart from the zoom, so that even a slider update without a zoom would be
    // noticed.
    slider1->setValue(50);
    const QPoint p = lead1->viewport()->rect().center();
    QTest::mousePress(lead1->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(lead1->viewport(), Qt::LeftButton, {}, p + QPoint(0, 20));
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), zoom);
    EXPECT_EQ(slider1->value(), 50);
    EXPECT_EQ(lead1->MousePointer(), BildControl::ZeigerStandard);

    // With no picture a press changes nothing and a release resets the pointer.
    lead1->FreeBitmap();
    // The cross is set by hand, since without a picture the press does not set it and the release
    // would have nothing to reset.
    lead1->setMousePointer(BildControl::ZeigerKreuz);
    QTest::mousePress(lead1->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(lead1->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(lead1->MousePointer(), BildControl::ZeigerStandard);
    Q_UNUSED(form);
}

TEST_F(ErfassungBildleiste, EinfuegenAusDerZwischenablage) {
    auto* form = mitBild();
    testhilfe::UiScript ui;
    QApplication::clipboard()->clear();
    // The expected message is queued before the click that raises it. With an empty clipboard the
    // old page stays, and so does its button.
    ui.meldung(
        "Datenimport aus Zwischenablage ist nicht möglich!\r\nDaten sind möglicherweise nicht kompatibel\r\n"
        "oder es sind keine Daten vorhanden.\r\nEs können nur Grafik- oder Metadaten importiert werden. ",
        0, QString("Import nicht möglich"), platform::ui::vbInformation);
    klicke(form, "Buttons(15)");
    EXPECT_EQ(lead1->bild().size(), QSize(400, 200));
    EXPECT_FALSE(finde<QPushButton>(form, "xpButton2")->isHidden());

    // A size and a colour that cannot be confused with the 400 x 200 page. After pasting,
    // xpButton2 gives way to xpButton9.
    QImage eingefuegt(7, 9, QImage::Format_RGB32);
    eingefuegt.fill(kBlau);
    QApplication::clipboard()->setImage(eingefuegt);
    ui.meldung(
        "Sie haben ein Bild aus der Zwischenablage eingefügt.\r\nErst nachdem das Bild im Postkorb "
        "abgespeichert wurde,\r\nkann es für die Datenablage indiziert werden.",
        0, QString("Hinweis"), platform::ui::vbInformation);
    klicke(form, "Buttons(15)");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(lead1->bild().size(), QSize(7, 9));
    EXPECT_EQ(lead1->bild().pixelColor(3, 3), kBlau);
    EXPECT_TRUE(finde<QPushButton>(form, "xpButton2")->isHidden());
    EXPECT_FALSE(finde<QPushButton>(form, "xpButton9")->isHidden());
    // The inbox is not touched.
    EXPECT_EQ(QDir(postkorb).entryList(QDir::Files), QStringList{"a_seite.png"});
}

TEST_F(ErfassungBildleiste, ImPostkorbSpeichernOhneZuUeberschreiben) {
    auto* form = mitBild();
    klicke(form, "Buttons(10)");  // inverted: what is saved is the shown picture
    testhilfe::UiScript ui;

    // Cancelled: nothing written, the inbox is not reset.
    zoomAuf(150);
    ui.dateiAbbrechen();
    klicke(form, "Buttons(16)");
    EXPECT_EQ(QDir(postkorb).entryList(QDir::Files), QStringList{"a_seite.png"});
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), 150);
    ASSERT_EQ(ui.dateiDialoge().size(), 1u);
    const auto& d = ui.dateiDialoge().front();
    EXPECT_EQ(d.art, platform::ui::DateiDialogArt::Speichern);
    EXPECT_EQ(d.verzeichnis, postkorb);
    EXPECT_EQ(d.dateiname, "13122026223835");
    EXPECT_EQ(d.filterIndex, 1);

    // Saved as a JPEG; a name that is taken gets a counter, the old file stays.
    testhilfe::schreibe(imPostkorb("beleg.jpg"), "alt");
    ui.datei({imPostkorb("beleg.jpg")});
    klicke(form, "Buttons(16)");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(testhilfe::lies(imPostkorb("beleg.jpg")), QByteArray("alt"));
    QImage gespeichert(imPostkorb("beleg-1.jpg"), "JPEG");
    ASSERT_FALSE(gespeichert.isNull());
    EXPECT_EQ(gespeichert.size(), QSize(400, 200));
    // Inverted red is cyan (JPEG keeps it near).
    const QColor c = gespeichert.pixelColor(3, 3);
    // Exact would be (0, 255, 255); the bounds leave 40 levels for the loss of JPEG.
    EXPECT_LT(c.red(), 40);
    EXPECT_GT(c.green(), 215);
    EXPECT_GT(c.blue(), 215);
    // No hidden work file is left, and the inbox was reset and lists the new file.
    EXPECT_EQ(QDir(postkorb).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a_seite.png", "beleg-1.jpg", "beleg.jpg"}));
    EXPECT_EQ(finde<QListWidget>(form, "File1")->count(), 3);
    // Red again, not cyan: the reset shows a_seite.png from disk, and the inversion was never
    // written to that file.
    EXPECT_EQ(lead1->bild().pixelColor(3, 3), kRot);
}

TEST_F(ErfassungBildleiste, MixerUndPdfMenue) {
    int geoeffnet = 0;
    core::Fenster_registrieren("FrmMxr", [&] {
        ++geoeffnet;
        return true;
    });
    auto* form = mitBild();
    form->Toolbar1_ButtonClick(24);
    EXPECT_EQ(geoeffnet, 1);
    auto* menue = finde<QMenu>(form, "PDF-Menue");
    // Separators count as actions. ASSERT stops the test here, because the lines below index up to
    // entry 20.
    ASSERT_EQ(menue->actions().size(), 21);
    EXPECT_TRUE(menue->actions()[4]->isSeparator());
    EXPECT_EQ(menue->actions()[6]->text(), "Bookmarks Anzeigen");
    EXPECT_EQ(menue->actions()[20]->text(), "Weiter suchen...");
    const QImage vorher = lead1->bild();
    const double zoom = lead1->ZoomFactor();
    // With an image on show, triggering the entries must change neither the picture nor the zoom.
    for (QAction* a : menue->actions()) a->trigger();
    EXPECT_EQ(lead1->bild(), vorher);
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), zoom);
}

// --- Media --------------------------------------------------------------

class ErfassungMedienleiste : public Umgebung {
protected:
    // Asks the device itself, so that the form's flags can be checked against what is really
    // playing.
    QString modus() {
        QString a;
        platform::media::mciSendString("status TempMCI mode", &a);
        return a;
    }
    // Until the device has done what was asked, however busy the machine.
    static bool bis(const std::function<bool()>& bedingung) { return QTest::qWaitFor(bedingung, 30000); }
    int bild(QWidget* form, int knopf) {
        return finde<QToolButton>(form, QString("Buttons(%1)").arg(knopf))->property("Bild").toInt();
    }
};

TEST_F(ErfassungMedienleiste, KnoepfeAmLaufendenTon) {
    // The sound must outlast the steps below; once it has ended the device no longer reports
    // playing.
    wavSchreiben(imPostkorb("a_ton.wav"), 4000);
    auto* form = oeffnen();
    ASSERT_TRUE(core::globIstMultimedia);
    auto* timer = form->findChild<QTimer*>("Timer1");
    auto* slider = finde<QSlider>(form, "Slider1");
    auto* zeit = finde<QLineEdit>(form, "Text6");
    // The loader started it; the timer shows where it is.
    EXPECT_TRUE(bis([&] { return modus() == "playing" && slider->value() > 0; }));
    EXPECT_EQ(modus(), "playing");
    EXPECT_TRUE(timer->isActive());
    EXPECT_GT(slider->value(), 0);
    // Compared with the slider and not with the device, whose position moves on between two reads.
    EXPECT_EQ(zeit->text(), core::MMTimeText(slider->value()));

    struct Schritt {
        const char* was;
        int knopf;
        const char* modus;
        bool pausiert, stumm, timerAn;
        int bild19, bild20, bild21;
    };
    // The rows are one sequence: each starts in the state the one before left, so they cannot be
    // reordered freely. Button 19 has picture 21 while playing and 20 otherwise, button 20 has 23
    // while paused and 22 otherwise, button 21 has 25 while muted and 24 otherwise. The timer runs
    // in the playing rows.
    const Schritt schritte[] = {
        {"Pause", 20, "paused", true, false, false, 20, 23, 24},
        {"Pause hebt die Pause auf", 20, "playing", false, false, true, 21, 22, 24},
        {"Ton aus", 21, "playing", false, true, true, 21, 22, 25},
        {"Ton an", 21, "playing", false, false, true, 21, 22, 24},
        {"Pause", 20, "paused", true, false, false, 20, 23, 24},
        {"Start nach Pause spielt weiter", 19, "playing", false, false, true, 21, 22, 24},
        {"Stop", 18, "stopped", false, false, false, 20, 22, 24},
        {"Start", 19, "playing", false, false, true, 21, 22, 24},
    };
    for (const Schritt& s : schritte) {
        SCOPED_TRACE(s.was);
        const int32_t vorher = core::MMGetPosition();
        form->findChild<QToolButton*>(QString("Buttons(%1)").arg(s.knopf))->click();
        // Playing again, from where it stood or from the start: once it has moved.
        const bool weiter = QString(s.was) == "Start nach Pause spielt weiter";
        const bool vonVorn = QString(s.was) == "Start";
        // The mode can change before the position does, so the two start rows also wait for
        // movement: past the old position after a pause, past 0 after a stop.
        EXPECT_TRUE(bis([&] {
            return modus() == s.modus && (!weiter || core::MMGetPosition() > vorher) &&
                   (!vonVorn || core::MMGetPosition() > 0);
        }));
        EXPECT_EQ(modus(), QString(s.modus));
        EXPECT_EQ(form->bMediaPaused, s.pausiert);
        EXPECT_EQ(form->bMediaMuted, s.stumm);
        EXPECT_EQ(platform::media::mciTonAus(), s.stumm);
        EXPECT_EQ(timer->isActive(), s.timerAn);
        EXPECT_EQ(bild(form, 19), s.bild19);
        EXPECT_EQ(bild(form, 20), s.bild20);
        EXPECT_EQ(bild(form, 21), s.bild21);
        const int32_t nachher = core::MMGetPosition();
        if (QString(s.modus) == "paused") {
            // The sound runs on a little between reading the position and the pause taking effect,
            // hence the tolerance.
            EXPECT_NEAR(nachher, vorher, 150);
        }
        if (s.knopf == 18) {
            EXPECT_EQ(slider->value(), 0);
            EXPECT_EQ(zeit->text(), "00:00");
        }
        if (vonVorn) {
            // From the beginning again.
            EXPECT_LT(nachher, 1000);
            EXPECT_GT(nachher, 0);
        }
        if (weiter) {
            EXPECT_GT(nachher, vorher);
        }
    }

    // Dragging the slider pauses; letting go plays on from there.
    slider->setSliderDown(true);
    EXPECT_EQ(modus(), "paused");
    EXPECT_FALSE(timer->isActive());
    slider->setSliderPosition(2500);
    // 2500 milliseconds are shown as whole seconds, cut off and not rounded up.
    EXPECT_EQ(slider->toolTip(), "00:02");
    slider->setSliderDown(false);
    EXPECT_TRUE(bis([&] { return modus() == "playing"; }));
    EXPECT_TRUE(timer->isActive());
    // At least 2500, not equal: the sound may already have played on when the position is read.
    EXPECT_GE(core::MMGetPosition(), 2500);
    EXPECT_EQ(bild(form, 19), 21);

    // Full screen plays on from where it is.
    const int32_t vorVollbild = core::MMGetPosition();
    form->findChild<QToolButton*>("Buttons(22)")->click();
    EXPECT_TRUE(bis([&] { return modus() == "playing"; }));
    EXPECT_GE(core::MMGetPosition(), vorVollbild);
}

}  // namespace
