/*
 * Runs the viewing commands of a page display: zoom, fit, turn, mirror, invert, magnifier and
 * panning. The actions made in the constructor all lead to befehl(), which updates the kept angle,
 * calls the matching method on the picture control, reports a new zoom by signal and restores
 * panning. The control has to be created with bildAnlegen() before the methods that work on it
 * directly are called. The magnifier's state is shared with the owner through an optional mode
 * variable, which is compared with the own flag before each toggle.
 */
#include "platform/imaging/Seitenansicht.h"

#include <QAbstractButton>
#include <QAction>
#include <QIcon>

#include <algorithm>

#include "platform/imaging/BildControl.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"

namespace platform::imaging {

namespace ui = platform::ui;

namespace {

// The corners a turn uncovers.
const QColor kFuellung(0, 0, 255);
// Added to the zoom factor, not multiplied: 50 becomes 55.
constexpr double kZoomSchritt = 5;

}  // namespace

// Stops at both ends instead of wrapping: Naechste on page 5 of 5 stays 5, Vorige on page 1 stays
// 1.
int Zielseite(Seitenzug zug, int seite, int blattzahl) {
    switch (zug) {
    case Seitenzug::Erste: return 1;
    case Seitenzug::Vorige: return seite < 2 ? seite : seite - 1;
    case Seitenzug::Naechste: return seite >= blattzahl ? seite : seite + 1;
    case Seitenzug::Letzte: return blattzahl;
    }
    return seite;
}

void Seite_fehlt(int seite, int blattzahl) {
    ui::mauszeigerZuruecksetzen();
    ui::MsgBox(QStringLiteral("Eine Seite %1 gibt es nicht: das Dokument hat %2.")
                   .arg(seite)
                   .arg(blattzahl == 1 ? QStringLiteral("nur eine Seite") : QStringLiteral("%1 Seiten").arg(blattzahl)),
               ui::vbExclamation, QStringLiteral("Springe zu Seite"));
}

// Returns the new factor, or nothing when the step is refused. With upper limit 100, zooming in
// from 98 gives 100 when capped and 103 when not. At the limit itself the capped form still
// returns 100, while the uncapped one refuses. Zooming out is refused at or below the lower limit
// in both forms.
std::optional<double> Zoomschritt(double zoom, bool hinein, Zoomgrenze grenze) {
    if (hinein) {
        if (grenze.kappen) return std::min(grenze.oben, zoom + kZoomSchritt);
        if (zoom < grenze.oben) return zoom + kZoomSchritt;
        return std::nullopt;
    }
    if (zoom <= grenze.unten) return std::nullopt;
    return grenze.kappen ? std::max(grenze.unten, zoom - kZoomSchritt) : zoom - kZoomSchritt;
}

Seitenansicht::Seitenansicht(QObject* fenster, Einrichtung einrichtung)
    : QObject(fenster), einrichtung_(std::move(einrichtung)) {
    // Appended in number order, because aktion() finds an action by its distance from
    // ZoomGroesser; the command numbers must stay consecutive.
    for (int nummer = ZoomGroesser; nummer <= Invertieren; ++nummer) {
        auto* a = new QAction(this);
        connect(a, &QAction::triggered, this, [this, nummer] { befehl(nummer); });
        aktionen_.append(a);
    }
}

BildControl* Seitenansicht::bildAnlegen(QWidget* eltern, const QString& name) {
    bild_ = new BildControl(eltern);
    bild_->setObjectName(name);
    return bild_;
}

BildControl& Seitenansicht::bild() const { return *bild_; }

QAction* Seitenansicht::aktion(int nummer) const {
    return istSeitenbefehl(nummer) ? aktionen_[nummer - ZoomGroesser] : nullptr;
}

void Seitenansicht::befehl(int nummer) {
    // Stands outside the try: an exception from this callback goes to the caller, not to
    // einrichtung_.fehler. It also runs when no page is loaded.
    if (einrichtung_.vorher) einrichtung_.vorher();
    const bool pan = panKnopf_ && panKnopf_->isChecked();
    try {
        // The angle counts also without a page: the next one comes up in it.
        if (nummer == DrehenLinks) {
            // Kept within 0, 90, 180 and 270: from 0 a left turn gives -90, which becomes 270;
            // from 270 a right turn gives 360, which becomes 0.
            drehwinkel = static_cast<int16_t>(drehwinkel - 90);
            if (drehwinkel < 0) drehwinkel = 270;
        } else if (nummer == DrehenRechts) {
            drehwinkel = static_cast<int16_t>(drehwinkel + 90);
            if (drehwinkel > 270) drehwinkel = 0;
        }
        if (!bild_ || !bild_->hatBitmap()) return;
        // Hidden before the view changes; panUmschalten() below shows it again.
        if (aendertAnsicht(nummer) && pan) bild_->ShowPanWindow(false);
        std::optional<double> zoom;
        {
            // The inner block ends the hourglass before zoomGesetzt reaches its receivers.
            std::optional<ui::Sanduhr> sanduhr;
            if (nummer == DrehenLinks || nummer == DrehenRechts) sanduhr.emplace();
            switch (nummer) {
            case ZoomGroesser: zoom = zoomen(true); break;
            case ZoomKleiner: zoom = zoomen(false); break;
            case Lupe: lupeUmschalten(); break;
            case DrehenLinks: drehen(-90); break;
            case DrehenRechts: drehen(90); break;
            case Drehen180: drehen(180); break;
            case Spiegeln: spiegeln(); break;
            case GanzeSeite: zoom = einpassen(BildControl::FitSeite); break;
            case GanzeBreite: zoom = einpassen(BildControl::FitBreite); break;
            case Invertieren: invertieren(); break;
            default: break;
            }
        }
        // Empty for commands that do not zoom and for a step refused at the limit, so no signal is
        // sent then.
        if (zoom) emit zoomGesetzt(*zoom, nummer);
        // Pan stays on over a command.
        if (pan && panKnopf_) {
            // Set first, since panUmschalten() reads the button's state.
            panKnopf_->setChecked(true);
            panUmschalten();
        }
        ui::mauszeigerZuruecksetzen();
    } catch (...) {
        ui::mauszeigerZuruecksetzen();
        // Called inside the handler, so the callback can still get at the current exception.
        if (einrichtung_.fehler) einrichtung_.fehler();
    }
}

void Seitenansicht::panUmschalten() {
    try {
        verschieben(panKnopf_ && panKnopf_->isChecked());
    } catch (...) {
        platform::log::verschluckt("Verschieben mit der Maus umschalten");
    }
}

void Seitenansicht::lupeUmschalten() {
    lupeAbgleichen();
    int ersatz = 0;
    int& modus = einrichtung_.lupeAktiv ? *einrichtung_.lupeAktiv : ersatz;
    // With EigenesGlas only the own flag decides; otherwise any mode but 0 counts as on. At mode 2
    // with the own glass off, the first rule starts the magnifier and the second switches the mode
    // to 0.
    const bool an = einrichtung_.lupenregel == Lupenregel::EigenesGlas ? lupeAn : modus != 0;
    if (an) {
        lupeAn = false;
        modus = 0;
        bild_->StopMagnifier();
        return;
    }
    lupeAn = true;
    modus = 1;
    const Lupenbild l = einrichtung_.lupenbild ? einrichtung_.lupenbild() : Lupenbild{};
    bild_->StartMagnifier(l.breite, l.hoehe, l.zoom, QColor(255, 0, 0), QColor(128, 128, 128), l.ellipse, 1, false,
                          l.fadenkreuz, true, true);
}

// Mode 1 belongs to this magnifier. If the owner has set another value meanwhile, the glass is
// stopped here and the owner's value is left as it is.
void Seitenansicht::lupeAbgleichen() {
    const int modus = einrichtung_.lupeAktiv ? *einrichtung_.lupeAktiv : 0;
    if (lupeAn && modus != 1) {
        lupeAn = false;
        if (bild_) bild_->StopMagnifier();
    }
}

// The mode is cleared whatever its value, but the control is only told to stop when this object's
// own glass is on.
void Seitenansicht::lupeBeenden() {
    if (einrichtung_.lupeAktiv) *einrichtung_.lupeAktiv = 0;
    if (lupeAn) {
        lupeAn = false;
        if (bild_) bild_->StopMagnifier();
    }
}

// Leaves any page or width fit first, even if the step is then refused; in that case factor and
// picture stay untouched.
std::optional<double> Seitenansicht::zoomen(bool hinein, Zoomgrenze grenze) {
    bild_->setAutoRepaint(true);
    bild_->setFitMode(BildControl::FitZoom);
    const std::optional<double> neu = Zoomschritt(bild_->ZoomFactor(), hinein, grenze);
    if (!neu) return neu;
    bild_->setZoomFactor(*neu);
    bild_->Repaint();
    return neu;
}

double Seitenansicht::einpassen(int fitMode) {
    bild_->setFitMode(fitMode);
    bild_->Repaint();
    return bild_->ZoomFactor();
}

// The control takes hundredths of a degree: -90 goes over as -9000. The angle kept in drehwinkel
// is not changed here; befehl() does that, for quarter turns only.
void Seitenansicht::drehen(int grad) {
    bild_->Rotate(grad * 100, 1, kFuellung);
    bild_->setAutoRepaint(true);
    bild_->Repaint();
}

void Seitenansicht::spiegeln() {
    // Top and bottom exchanged, then turned half round.
    bild_->Flip();
    // Together this mirrors left to right: a top left pixel goes to the bottom left by the flip
    // and to the top right by the turn. The repaint happens in here too.
    drehen(180);
}

void Seitenansicht::kippen() {
    bild_->Flip();
    bild_->Repaint();
}

void Seitenansicht::invertieren() {
    bild_->Invert();
    bild_->Repaint();
}

void Seitenansicht::verschieben(bool an) {
    bild_->setAutoPan(an);
    bild_->setMousePointer(an ? BildControl::ZeigerVerschieben : BildControl::ZeigerStandard);
    bild_->ShowPanWindow(an);
}

// Only sets the navigator up; verschieben() shows it. The paint settings are taken from the main
// picture during this call, so set those first.
void Seitenansicht::navigatorEinrichten(int links, int oben, const QIcon& icon) {
    bild_->PanWindowLeft = links;
    bild_->PanWindowTop = oben;
    bild_->PanWindowWidth = 250;
    bild_->PanWindowHeight = 200;
    bild_->PanWindowIcon = icon;
    bild_->PanWindowCaption = QStringLiteral("Navigator");
    bild_->PanWindowRectColor = 255;
    bild_->PanWindowSysMenu = true;
    bild_->PanPaintSettingC = bild_->PaintSettingC;
    bild_->PanPaintSettingB = bild_->PaintSettingB;
    bild_->PanPaintSettingD = bild_->PaintSettingD;
    bild_->PanPaintSettingA = bild_->PaintSettingA;
}

void Seitenansicht::seiteLaden(const QString& datei, int seite) { bild_->Load(datei, 0, seite, 1); }

}  // namespace platform::imaging
