// The capture form's image tool bar, and what the mouse, the sliders and the
// media timer do on the shown page.
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <cmath>
#include <optional>

#include "capture/Bildanzeige.h"
#include "capture/Erfassung.h"
#include "capture/Heften.h"
#include "capture/Leistenbilder.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/MMedia.h"
#include "core/Prozeduren.h"
#include "intake/BrowsePostkorb.h"
#include "intake/Stapeldatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Seitenansicht.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture {

using platform::Error;
using platform::imaging::BildControl;
using namespace platform::ui;

namespace {

// Whole numbers with halves to the even neighbour, as the slider takes them.
int ganz(double wert) { return static_cast<int>(std::nearbyint(wert)); }

// Pictures 20 to 25 of the tool bar's list: the media buttons' states.
QIcon listenbild(int nummer) {
    // Two pictures belong to each button: 20 and 21 to button 19, 22 and 23 to button 20, 24 and
    // 25 to button 21. The odd one of each pair is the active state.
    const int knopf = nummer <= 21 ? 19 : nummer <= 23 ? 20 : 21;
    const bool aktiv = nummer == 21 || nummer == 23 || nummer == 25;
    // An inactive state is the plain picture, with nothing drawn behind it.
    if (!aktiv) return Leistenbild(knopf);
    QPixmap bild = Leistenbild(knopf).pixmap(24, 24);
    QPixmap mitRahmen(24, 24);
    mitRahmen.fill(Qt::transparent);
    QPainter p(&mitRahmen);
    // Playing, paused and muted are shown as pressed.
    p.setPen(QPen(QColor(0x2A, 0x6C, 0xB5), 1.5));
    p.setBrush(QColor(0xD6, 0xEE, 0xFB));
    // The inset is half the pen's width, so the outline just fits the picture: it runs from 0 to
    // 0.75 + 22.5 + 0.75 = 24.
    p.drawRoundedRect(QRectF(0.75, 0.75, 22.5, 22.5), 3, 3);
    // Drawn after the frame, otherwise the filled rectangle would cover it.
    p.drawPixmap(0, 0, bild);
    // Only the muted state gets a red cross, on the right beside the loudspeaker.
    if (nummer == 25) {
        p.setPen(QPen(QColor(0xD0, 0x3A, 0x2F), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 8), QPointF(21, 16));
        p.drawLine(QPointF(21, 8), QPointF(15, 16));
    }
    // The painter is ended before the pixmap is handed to the icon, since a pixmap should not be
    // copied while it is being painted on.
    p.end();
    return QIcon(mitRahmen);
}

// Dragging the handle with the left button moves the whole frame.
class Ziehgriff : public QObject {
public:
    // The second argument becomes the Qt parent and owns the filter; the frame is only pointed to
    // and must live as long as the filter.
    Ziehgriff(QWidget* rahmen, QObject* eltern) : QObject(eltern), rahmen_(rahmen) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            // 1 is passed only for a move with the left button held. A press gives 0, and so does
            // a move without that button.
            const int knopf = e->type() == QEvent::MouseButtonPress ? 0 : (m->buttons() & Qt::LeftButton ? 1 : 0);
            // In the handle's own coordinates: it moves with the frame.
            const QPointF p = m->position();
            try {
                core::Objekt_verschieben(*rahmen_, knopf, 0, p.x(), p.y());
            } catch (...) {
                // Qt does not support exceptions leaving an event handler, so a failure is logged
                // and the drag simply goes on.
                platform::log::verschlucktLeise("Rahmen mit der Maus verschieben");
            }
        }
        // The base class returns false, so the handle still gets the event itself.
        return QObject::eventFilter(o, e);
    }

private:
    QWidget* rahmen_;
};

}  // namespace

// Connects the tool bar, the picture control, the timer and the sliders to their handlers.
// Buttons, frames and sliders must exist by then, because the results of findChild are used
// unchecked. It is to be run once: a second run would connect each handler twice.
void Bildanzeige::Bildleiste_verbinden() {
    for (int i = 1; i <= 24; ++i) {
        // Printing is its own procedure; the menu button only opens its menu;
        // the page commands run through the page view's actions.
        if (i == 12 || i == 17 || i == 23 || platform::imaging::istSeitenbefehl(i)) continue;
        // i is captured by value, so each button keeps its own number after the loop has moved on.
        connect(buttons_[i], &QToolButton::clicked, this, [this, i] { Toolbar1_ButtonClick(i); });
    }
    // The three media buttons start with their inactive pictures, the even numbers.
    Leistenbild_setzen(19, 20);
    Leistenbild_setzen(20, 22);
    Leistenbild_setzen(21, 24);
    {
        // "PDF-Funktionen": the capture form has no PDF page viewer, so its
        // entries are there to be seen and change nothing.
        auto* m = new QMenu(buttons_[23]);
        m->setObjectName(QStringLiteral("PDF-Menue"));
        const char* const eintraege[] = {"1 Seite pro Fenster",
                                         "2 Seiten pro Fenster",
                                         "3 Seiten pro Fenster",
                                         "4 Seiten pro Fenster",
                                         nullptr,
                                         "Seitenliste anzeigen",
                                         "Bookmarks Anzeigen",
                                         nullptr,
                                         "Zoom Modus",
                                         "Verschieben Modus",
                                         nullptr,
                                         "Schneller Modus",
                                         "Genauer Modus",
                                         nullptr,
                                         "Bikubischer Filter",
                                         "Bilinear Filter",
                                         "Kein Filter",
                                         "Hohe Qualität",
                                         nullptr,
                                         "Suchen...",
                                         "Weiter suchen..."};
        // A null entry in the table becomes a separator.
        for (const char* t : eintraege) {
            if (t)
                m->addAction(QString::fromUtf8(t));
            else
                m->addSeparator();
        }
        buttons_[23]->setMenu(m);
        // The menu opens on the press itself; button 23 was left out of the loop above and has no
        // command of its own.
        buttons_[23]->setPopupMode(QToolButton::InstantPopup);
    }

    connect(lead1_, &BildControl::MouseDown, this, &Bildanzeige::LEAD1_MouseDown);
    connect(lead1_, &BildControl::MouseMove, this, &Bildanzeige::LEAD1_MouseMove);
    connect(lead1_, &BildControl::MouseUp, this, &Bildanzeige::LEAD1_MouseUp);
    connect(lead1_, &BildControl::RubberBandDone, this, &Bildanzeige::LEAD1_RubberBandDone);
    connect(lead1_, &BildControl::PanWindowEvent, this, &Bildanzeige::LEAD1_PanWindowEvent);
    connect(lead1_, &BildControl::RegionDone, this, &Bildanzeige::LEAD1_RegionDone);
    // clicked comes from the user only, not from setChecked. Code that sets the box must therefore
    // call sevCheck1_Click itself, as Toolbar1_ButtonClick and LEAD1_PanWindowEvent do.
    connect(sevCheck1_, &QCheckBox::clicked, this, [this] { sevCheck1_Click(); });
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    // Slider1: a press and a release of its thumb, and every move or click
    // on its track.
    connect(slider1_, &QSlider::sliderPressed, this, [this] { Slider1_Maus(true); });
    connect(slider1_, &QSlider::sliderReleased, this, [this] { Slider1_Maus(false); });
    // Emitted when the user moves the slider, not when setValue is called, so the timer and the
    // zoom display do not set it off. At this moment value() is still the old one, which is why
    // sliderPosition() is read.
    connect(slider1_, &QSlider::actionTriggered, this, [this](int aktion) {
        if (aktion == QAbstractSlider::SliderNoAction) return;
        if (dok_.istMultimedia) {
            // Dragging only shows the time under the thumb; playing goes on from there when the
            // thumb is released, in Slider1_Maus.
            if (aktion == QAbstractSlider::SliderMove) {
                // The time of the thumb's place beside it.
                const QString zeit = core::MMTimeText(slider1_->sliderPosition());
                slider1_->setToolTip(zeit);
                if (slider1_->isVisible())
                    QToolTip::showText(slider1_->mapToGlobal(QPoint(slider1_->width(), 0)), zeit, slider1_);
            } else {
                // A click on the track: play on from there.
                core::MMPlay(slider1_->sliderPosition());
                // The timer and the pressed Start picture go with playing, as after a release of
                // the thumb.
                timer1_->start();
                Leistenbild_setzen(19, 21);
            }
            // For media the slider is a position in time and must not reach the zoom below.
            return;
        }
        try {
            Slider1_Click();
        } catch (...) {
            platform::log::verschluckt("Tonposition vom Schieber übernehmen");
        }
    });
    // Both are looked up by object name, so renaming them where they are made would leave null
    // pointers here.
    auto* slider2 = frame2_->findChild<QSlider*>(QStringLiteral("Slider2"));
    auto* slider3 = frame2_->findChild<QSlider*>(QStringLiteral("Slider3"));
    for (QSlider* s : {slider2, slider3}) {
        // The middle, 0, means no change; the handlers bring the slider back to it after each use.
        s->setRange(-100, 100);
        s->setSingleStep(1);
        s->setPageStep(5);
        s->setTickInterval(10);
        s->setTickPosition(QSlider::TicksBelow);
        s->setValue(0);
        const bool hell = s == slider2;
        // hell is captured by value and chooses the handler, Slider2_Click for brightness or
        // Slider3_Click for contrast.
        auto klick = [this, hell] { hell ? Slider2_Click() : Slider3_Click(); };
        connect(s, &QSlider::sliderReleased, this, klick);
        connect(s, &QSlider::actionTriggered, this, [this, klick](int aktion) {
            // A drag counts once, when the thumb is let go.
            if (aktion == QAbstractSlider::SliderNoAction || aktion == QAbstractSlider::SliderMove) return;
            // Put off to the next turn of the event loop, because value() is updated only after
            // this signal. A click on the track from 0 has moved the position to 5, while value()
            // still says 0, and the handler would do nothing.
            QTimer::singleShot(0, this, klick);
        });
    }
    {
        // The settings frame: title, the two sliders with their labels, the
        // close button and the drag handle.
        auto* label7 = frame2_->findChild<QWidget*>(QStringLiteral("Label7"));
        auto* label8 = frame2_->findChild<QWidget*>(QStringLiteral("Label8"));
        auto* knopf = frame2_->findChild<QPushButton*>(QStringLiteral("xpButton6"));
        // The frame has a fixed size, and the places below are pixels inside it.
        frame2_->resize(260, 150);
        label7->setGeometry(10, 22, 90, 20);
        slider2->setGeometry(100, 18, 150, 30);
        label8->setGeometry(10, 58, 90, 20);
        slider3->setGeometry(100, 56, 150, 30);
        knopf->setGeometry(150, 108, 100, 28);
        auto* griff = new QWidget(frame2_);
        griff->setObjectName(QStringLiteral("Picture2"));
        griff->setGeometry(10, 104, 32, 32);
        griff->setCursor(Qt::SizeAllCursor);
        // A plain child widget does not fill its own background; without this the colour set in
        // the palette would not show.
        griff->setAutoFillBackground(true);
        QPalette pal = griff->palette();
        pal.setColor(QPalette::Window, QColor(0xB0, 0xB8, 0xC4));
        griff->setPalette(pal);
        griff->setToolTip(QStringLiteral("Verschieben"));
        // The filter belongs to the handle and the handle to the frame, so Qt deletes them
        // together.
        griff->installEventFilter(new Ziehgriff(frame2_, griff));
        // Closing only hides the frame, and the image command shows it again.
        connect(knopf, &QPushButton::clicked, frame2_, &QWidget::hide);
    }
}

// Builds the page view with the form as its parent, which owns it. The callbacks and the pointer
// in the setup link it to the shared magnifier settings, the error message and the slider.
platform::imaging::Seitenansicht* Bildanzeige::seitenansichtAnlegen() {
    platform::imaging::Seitenansicht::Einrichtung e;
    // The address is given, not the value, so the view sees the flag as it stands when other
    // windows switch the magnifier.
    e.lupeAktiv = &core::globLupeAktiv;
    // The form's magnifier command goes by its own glass.
    e.lupenregel = platform::imaging::Seitenansicht::Lupenregel::EigenesGlas;
    // The settings are read at each call, so a changed glass applies from the next one.
    e.lupenbild = [] {
        return platform::imaging::Lupenbild{core::globLupenbreite, core::globLupenhoehe, core::globZoomFaktor,
                                            core::globLupenform, static_cast<int>(core::globLupenstil)};
    };
    e.fehler = [] { core::Befehlsfehler_melden(); };
    auto* ansicht = new platform::imaging::Seitenansicht(this, std::move(e));
    // The slider shows the zoom a command gave.
    connect(ansicht, &platform::imaging::Seitenansicht::zoomGesetzt, this,
            [this](double zoom) { slider1_->setValue(ganz(zoom)); });
    return ansicht;
}

// A new object is made for each command, so nothing held only inside it lasts until the next. The
// callback adds 18 to the button's number to find it on the bar: 1 gives button 19.
core::Medienknoepfe Bildanzeige::medienknoepfe() {
    // Stop has no picture of its own: the states show on Start, Pause and Mute.
    return core::Medienknoepfe(bMediaPaused, bMediaMuted, *timer1_, timer1_->interval(),
                               [this](core::Medienknoepfe::Knopf k, int bild) { Leistenbild_setzen(18 + k, bild); });
}

void Bildanzeige::Leistenbild_setzen(int knopf, int bild) {
    buttons_[knopf]->setIcon(listenbild(bild));
    // The number is kept as a property, because an icon cannot be asked which picture it was made
    // from.
    buttons_[knopf]->setProperty("Bild", bild);
}

// Page commands go to the page view's action, which handles them completely. The others run
// through Leistenbefehl, and the pan mode is restored after them.
void Bildanzeige::Toolbar1_ButtonClick(int index) {
    if (QAction* a = seitenansicht_->aktion(index)) {
        a->trigger();
        return;
    }
    // Remembered before the command, which may load another document. If Leistenbefehl returns
    // true, a set tick is put back and its handler called by hand, since setChecked does not emit
    // clicked.
    const bool pan = sevCheck1_->isChecked();
    try {
        if (!Leistenbefehl(index)) return;
        if (pan) {
            sevCheck1_->setChecked(true);
            sevCheck1_Click();
        }
    } catch (...) {
        mauszeigerZuruecksetzen();
        core::Befehlsfehler_melden();
    }
}

// Runs one command of the bar. True lets the caller restore the pan mode; false leaves it alone,
// as when a command does not apply, when only the sound was switched, or when the capture has been
// ended.
bool Bildanzeige::Leistenbefehl(int index) {
    if (index == 11 && !lead1_->hatBitmap()) return false;
    switch (index) {
    case 11:
        frame2_->move(0, 0);
        frame2_->show();
        frame2_->raise();
        break;
    case 13:
        // The browser may delete or rename what is shown, so capture starts over.
        intake::BrowsePostkorb_zeigen(nullptr, true);
        xpButton8_Click();
        // The reset has just read the inbox again, so the count shows what is left after browsing.
        if (file1_->count() > 0) break;
        mauszeigerZuruecksetzen();
        if (MsgBox(QStringLiteral("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?"),
                   vbYesNo | vbExclamation, QStringLiteral("Erfassung beenden?")) == vbYes) {
            Dateien_schliessen();
            mainwindow::frmMDI_instanz()->Erfassen_einfaerben();
            erfassungBeenden();
            // The form is closing, so the caller must not touch its pan mode any more.
            return false;
        }
        break;
    case 14: BrowseForm_starten(); break;
    case 15: {
        if (!dok_.istBild) return false;
        // With PasteTest the clipboard is only asked whether it holds a usable picture; 0 means
        // no. The picture is taken by the second call.
        if (lead1_->PasteFromClipboard(BildControl::PasteTest) == 0) {
            mauszeigerZuruecksetzen();
            MsgBox(QStringLiteral("Datenimport aus Zwischenablage ist nicht möglich!\r\n"
                                  "Daten sind möglicherweise nicht kompatibel\r\n"
                                  "oder es sind keine Daten vorhanden.\r\n"
                                  "Es können nur Grafik- oder Metadaten importiert werden. "),
                   vbInformation, QStringLiteral("Import nicht möglich"));
            break;
        }
        lead1_->PasteFromClipboard(0);
        // Save gives way to the button that reads the inbox again, until xpButton9_Click swaps
        // them back.
        xpButton2_->hide();
        xpButton9_->show();
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Sie haben ein Bild aus der Zwischenablage eingefügt.\r\n"
                              "Erst nachdem das Bild im Postkorb abgespeichert wurde,\r\n"
                              "kann es für die Datenablage indiziert werden."),
               vbInformation, QStringLiteral("Hinweis"));
        break;
    }
    case 16: {
        // Needs a loaded document that is an image, which is what can be saved as a JPEG.
        if (!mainwindow::globDokumentGeladen || !dok_.istBild) return false;
        // Each step goes on past a failure of its own.
        DateiDialog d;
        d.art = DateiDialogArt::Speichern;
        d.verzeichnis = core::globPostkorb;
        d.filter = {QStringLiteral("Alle Dateien (*.*)"), QStringLiteral(" Bilddateien (*.JPG)")};
        d.filterIndex = 1;
        // The current time is suggested as the name.
        d.dateiname = platform::text::zeitstempelName(platform::text::jetzt());
        QString datei;
        bool gewaehlt = false;
        try {
            const DateiDialogErgebnis r = zeigeDateiDialog(d);
            if (r.ok && !r.dateien.isEmpty()) {
                datei = r.dateien.first();
                gewaehlt = true;
            }
        } catch (...) {
            platform::log::verschluckt("Dateiauswahl zeigen");
        }
        // A cancelled and a failed dialog both end here, before anything is written and without a
        // reset.
        if (!gewaehlt) break;
        try {
            // The page is written as JPEG: its name says so, or the inbox
            // could not tell what it is.
            const QString endung = QFileInfo(datei).suffix().toUpper();
            // Compared in capitals, so "scan.jpeg" stays as it is, while "scan.png" becomes
            // "scan.png.JPG".
            if (endung != QLatin1String("JPG") && endung != QLatin1String("JPEG")) datei += QStringLiteral(".JPG");
            // Into the inbox under a hidden name first, then beside what is
            // there: nothing half written is listed, nothing is replaced.
            const QFileInfo ziel(datei);
            // The temporary file lies in the target's own folder, so the rename stays on one
            // drive: "scan.JPG" is first written as ".scan.JPG.tmp".
            const QString temp = ziel.absolutePath() + QStringLiteral("/.") + ziel.fileName() + QStringLiteral(".tmp");
            // Clears away what an earlier, broken-off save may have left under this name.
            QFile::remove(temp);
            try {
                lead1_->Save(temp, platform::imaging::code::Jpeg, 24, 50, 0);
                intake::ohneUeberschreiben_umbenennen(temp, ziel.absoluteFilePath());
            } catch (...) {
                // The partial file is removed whether writing or renaming failed; the exception
                // then goes on to the outer handler.
                QFile::remove(temp);
                throw;
            }
        } catch (const Error& e) {
            // A platform error is told here and the reset below still runs. Any other exception
            // goes on to Toolbar1_ButtonClick and skips it.
            mauszeigerZuruecksetzen();
            Fehlermeldung(e.number(), platform::fehlerMeldung(e), vbCritical, "Fehler");
        }
        // Reads the inbox again, so that a file just saved there is listed, and starts from the
        // first document.
        xpButton8_Click();
        break;
    }
    case 18:
        medienknoepfe().stoppen();
        // Slider and time go back to the start together with the player.
        slider1_->setValue(0);
        text6_->setText(QStringLiteral("00:00"));
        break;
    case 19: medienknoepfe().starten(); break;
    case 20: medienknoepfe().pausieren(); break;
    case 21: medienknoepfe().tonUmschalten(); return false;
    case 22: core::MMPlayFullscreen(true); break;
    case 24: core::Fenster_oeffnen(QStringLiteral("FrmMxr")); break;
    default: break;
    }
    return true;
}

// --- Sliders ----------------------------------------------------------------

void Bildanzeige::Slider1_Click() {
    if (!mainwindow::globDokumentGeladen || !dok_.istBild || !lead1_->hatBitmap()) return;
    lead1_->setAutoRepaint(true);
    // The control is switched to the free zoom first, so that the factor set next is the one that
    // applies.
    lead1_->setFitMode(BildControl::FitZoom);
    // sliderPosition() is used because this runs from actionTriggered, before value() has changed.
    // The factor is kept at 1 or more, so position 0 gives 1.
    lead1_->setZoomFactor(std::max(1, slider1_->sliderPosition()));
    lead1_->Repaint();
}

void Bildanzeige::Slider1_Maus(bool gedrueckt) {
    if (dok_.istMultimedia) {
        if (gedrueckt) {
            // While the thumb is held the playback pauses and the timer rests.
            timer1_->stop();
            core::MMPause();
        } else {
            core::MMPlay(slider1_->value());
            // The position is read back from the player, so the slider shows where playing really
            // went on.
            slider1_->setValue(core::MMGetPosition());
            timer1_->start();
            Leistenbild_setzen(19, 21);
            mmBox_->setFocus();
        }
    }
    // After zooming with the thumb the focus goes to the picture; for media the player's box has
    // received it above.
    if (!gedrueckt && mainwindow::globDokumentGeladen && dok_.istBild) lead1_->setFocus();
}

void Bildanzeige::Slider2_Click() {
    auto* s = frame2_->findChild<QSlider*>(QStringLiteral("Slider2"));
    // Each change is applied to the picture as it now is, so +10 twice adds up. Value 0 is left
    // out, so a call after the reset to 0 changes nothing.
    if (lead1_->hatBitmap() && s->value() != 0) lead1_->ChangeBrightness(s->value());
    s->setValue(0);
}

void Bildanzeige::Slider3_Click() {
    auto* s = frame2_->findChild<QSlider*>(QStringLiteral("Slider3"));
    // Works as Slider2_Click does, for the contrast.
    if (lead1_->hatBitmap() && s->value() != 0) lead1_->ChangeContrast(s->value());
    s->setValue(0);
}

void Bildanzeige::Timer1_Timer() {
    // Read once, so that the time shown and the slider agree.
    const int32_t p = core::MMGetPosition();
    text6_->setText(core::MMTimeText(p));
    // The user holds the thumb: it stays where it is.
    if (!slider1_->isSliderDown()) slider1_->setValue(p);
}

// --- Pan, mouse -------------------------------------------------------------

void Bildanzeige::sevCheck1_Click() { seitenansicht_->panUmschalten(); }

void Bildanzeige::LEAD1_PanWindowEvent(int code) {
    // Code 2 takes the tick away. setChecked does not emit clicked, so the handler that ends the
    // pan mode is called directly.
    if (code == 2) {
        sevCheck1_->setChecked(false);
        sevCheck1_Click();
    }
}

void Bildanzeige::LEAD1_MouseDown(int button, int shift, double x, double y) {
    Q_UNUSED(shift);
    if (!lead1_->hatBitmap()) return;
    // The event's coordinates are in the unit set when it came.
    const double inTwips = lead1_->ScaleMode() == BildControl::Twips ? 1 : 15;
    try {
        // The work below is done in twips, so a pixel position of 10 is passed on as 150. Both
        // ways out of this method set the unit to pixels.
        lead1_->setScaleMode(BildControl::Twips);
        seitenansicht_->lupeAbgleichen();
        // A right press ends the magnifier mode for every image window.
        if (button == 2 && core::globLupeAktiv == 1) seitenansicht_->lupeBeenden();
        // The left button starts what the current mode calls for: marking a region, showing the
        // magnifier glass or, further down, drawing the rubber band.
        if (button == 1) {
            // Tools 1 to 4 give the shapes 1, 3, 2, 4.
            static const int formen[5] = {0, 1, 3, 2, 4};
            // Index 0 only fills the table, so that the tool number can be used directly: tool 2
            // gives shape 3. Other tool numbers leave the marking mode alone.
            if (nRegionTool >= 1 && nRegionTool <= 4) lead1_->setRegionMarkingMode(formen[nRegionTool]);
            lead2_->FreeBitmap();
            if (bMagnifierOn && lead1_->MagnifierActive()) {
                // The glass stands under the pointer while the button is held.
                if (lead1_->MoveMagnifierGlass(x * inTwips, y * inTwips) == 0) lead1_->ShowMagnifierGlass(true);
            }
        }
        // The rubber band is allowed only if panning, the zone mode and the magnifier are all off,
        // since they need the left button for themselves.
        if (!sevCheck1_->isChecked() && !bZonenModus && button == 1 && core::globLupeAktiv != 1) {
            lead1_->setRubberBandEnabled(true);
            lead1_->setMousePointer(BildControl::ZeigerKreuz);
        }
        lead1_->setScaleMode(BildControl::Pixel);
    } catch (...) {
        // A failure is not reported for a mere mouse press; pointer and unit are put back so that
        // the next press starts afresh.
        lead1_->setMousePointer(BildControl::ZeigerStandard);
        lead1_->setScaleMode(BildControl::Pixel);
    }
}

void Bildanzeige::LEAD1_MouseMove(int button, int, double x, double y) {
    // Here the button is tested as a bit mask, so the glass also follows while a second button is
    // held with the left one.
    if ((button & 1) && lead1_->glasSichtbar()) lead1_->MoveMagnifierGlass(x, y);
}

void Bildanzeige::LEAD1_MouseUp(int button, int, double, double) {
    if (!lead1_->hatBitmap()) {
        // Without a picture just the pointer is put back, in case the picture went away during a
        // drag.
        lead1_->setMousePointer(BildControl::ZeigerStandard);
        return;
    }
    if (button != 1) return;
    // The glass shows only while the button is held, so the release hides it.
    if (lead1_->glasSichtbar()) lead1_->ShowMagnifierGlass(false);
    if (lead1_->RegionMarkingMode() != 0) {
        // Marking ends with the drag; the next left press sets the mode again if a region tool is
        // still chosen.
        lead1_->setRegionMarkingMode(0);
        lead1_->setRegionFrameType(2);
    }
}

void Bildanzeige::LEAD1_RubberBandDone() {
    try {
        lead1_->setMousePointer(BildControl::ZeigerStandard);
        // Values beyond 16 bits zoom nothing.
        auto wort = [](double v) {
            const double r = std::nearbyint(v);
            // 40000 does not fit into 16 bits and throws, and the handler below then leaves the
            // zoom as it was. The check comes before the cast, which would otherwise change such a
            // value.
            if (r < -32768 || r > 32767) throw Error(6, QStringLiteral("Überlauf"));
            return static_cast<int16_t>(r);
        };
        const int16_t l = wort(lead1_->RubberBandLeft()), t = wort(lead1_->RubberBandTop());
        const int16_t w = wort(lead1_->RubberBandWidth()), h = wort(lead1_->RubberBandHeight());
        // A click without a drag gives a rectangle with no width or height and does not zoom.
        if (w > 0 && h > 0) {
            lead1_->ZoomToRect(l, t, w, h);
            lead1_->Repaint();
            // The slider takes over the zoom that resulted from the rectangle, rounded with halves
            // to even: 212.5 becomes 212.
            slider1_->setValue(ganz(lead1_->ZoomFactor()));
        }
        lead1_->setMousePointer(BildControl::ZeigerStandard);
    } catch (...) {
        // Nothing is reported; the cross pointer set in LEAD1_MouseDown must not remain after a
        // failure.
        lead1_->setMousePointer(BildControl::ZeigerStandard);
    }
}

}  // namespace capture
