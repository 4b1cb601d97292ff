/*
 * Turns page commands into calls on a BildControl and works out page moves and zoom steps as plain
 * arithmetic. The free functions touch no picture: Zoomschritt takes a zoom and returns the next,
 * and zoomen applies it to the control. ausfuehren maps a tool-bar number to one of the methods,
 * which can also be called directly. All methods work on the same bild_, so the fit mode, zoom and
 * turns one command leaves there are what the next starts from.
 */
#include "platform/imaging/Seitenbefehle.h"

#include <algorithm>

#include "platform/imaging/BildControl.h"
#include "platform/ui/Ui.h"

namespace platform::imaging {

namespace ui = platform::ui;

namespace {

// The corners a turn uncovers.
const QColor kFuellung(0, 0, 255);
constexpr double kZoomSchritt = 5;
constexpr double kZoomUnten = 5;

}  // namespace

int Zielseite(Seitenzug zug, int seite, int blattzahl) {
    switch (zug) {
    case Seitenzug::Erste: return 1;
    // Page 1 stays 1 here, as page 3 of 3 does for Naechste, so a caller can tell a blocked move
    // by the unchanged number.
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

std::optional<double> Zoomschritt(double zoom, bool hinein, Zoomgrenze grenze) {
    if (hinein) {
        // With `oben` 100, a step from 98 gives 100 here, but 103 without `kappen`, where only the
        // starting zoom is compared.
        if (grenze.kappen) return std::min(grenze.oben, zoom + kZoomSchritt);
        if (zoom < grenze.oben) return zoom + kZoomSchritt;
        return std::nullopt;
    }
    if (zoom <= kZoomUnten) return std::nullopt;
    // From 8 a step gives 5 with `kappen` and 3 without.
    return grenze.kappen ? std::max(kZoomUnten, zoom - kZoomSchritt) : zoom - kZoomSchritt;
}

// A value comes back only from a zoom step that moved or a fit. Lupe ends in the default branch,
// as lupeStarten needs measurements that a number does not carry.
std::optional<double> Seitenbefehle::ausfuehren(int nummer) {
    switch (nummer) {
    case ZoomGroesser: return zoomen(true);
    case ZoomKleiner: return zoomen(false);
    case DrehenLinks: drehen(-90); break;
    case DrehenRechts: drehen(90); break;
    case Drehen180: drehen(180); break;
    case Spiegeln: spiegeln(); break;
    case GanzeSeite: return einpassen(BildControl::FitSeite);
    case GanzeBreite: return einpassen(BildControl::FitBreite);
    case Invertieren: invertieren(); break;
    default: break;
    }
    return std::nullopt;
}

std::optional<double> Seitenbefehle::zoomen(bool hinein, Zoomgrenze grenze) {
    bild_.setAutoRepaint(true);
    // The mode stays FitZoom even when no step follows and the method returns early.
    bild_.setFitMode(BildControl::FitZoom);
    const std::optional<double> neu = Zoomschritt(bild_.ZoomFactor(), hinein, grenze);
    if (!neu) return neu;
    bild_.setZoomFactor(*neu);
    bild_.Repaint();
    return neu;
}

double Seitenbefehle::einpassen(int fitMode) {
    bild_.setFitMode(fitMode);
    bild_.Repaint();
    // Read after the new mode is set, so that the caller gets the zoom of this fit.
    return bild_.ZoomFactor();
}

void Seitenbefehle::drehen(int grad) {
    // The angle is passed in hundredths of a degree: -90 becomes -9000.
    bild_.Rotate(grad * 100, 1, kFuellung);
    bild_.setAutoRepaint(true);
    bild_.Repaint();
}

void Seitenbefehle::spiegeln() {
    // Top and bottom exchanged, then turned half round.
    bild_.Flip();
    // The top left corner goes to the bottom left by the flip and to the top right by this turn.
    // drehen also repaints.
    drehen(180);
}

void Seitenbefehle::kippen() {
    bild_.Flip();
    bild_.Repaint();
}

void Seitenbefehle::invertieren() {
    bild_.Invert();
    bild_.Repaint();
}

void Seitenbefehle::lupeStarten(int breite, int hoehe, int zoom, bool ellipse, int fadenkreuz) {
    bild_.StartMagnifier(breite, hoehe, zoom, QColor(255, 0, 0), QColor(128, 128, 128), ellipse, 1, false, fadenkreuz,
                         true, true);
}

// The three settings change together, so a call with false takes back what true set.
void Seitenbefehle::verschieben(bool an) {
    bild_.setAutoPan(an);
    bild_.setMousePointer(an ? BildControl::ZeigerVerschieben : BildControl::ZeigerStandard);
    bild_.ShowPanWindow(an);
}

void Seitenbefehle::navigatorEinrichten(int links, int oben, const QIcon& icon) {
    bild_.PanWindowLeft = links;
    bild_.PanWindowTop = oben;
    bild_.PanWindowWidth = 250;
    bild_.PanWindowHeight = 200;
    bild_.PanWindowIcon = icon;
    bild_.PanWindowCaption = QStringLiteral("Navigator");
    bild_.PanWindowRectColor = 255;
    bild_.PanWindowSysMenu = true;
    // Taken over as they are at this call; after a later change to the main image's settings, call
    // this again.
    bild_.PanPaintSettingC = bild_.PaintSettingC;
    bild_.PanPaintSettingB = bild_.PaintSettingB;
    bild_.PanPaintSettingD = bild_.PaintSettingD;
    bild_.PanPaintSettingA = bild_.PaintSettingA;
}

void Seitenbefehle::seiteLaden(const QString& datei, int seite) { bild_.Load(datei, 0, seite, 1); }

}  // namespace platform::imaging
