/*
 * Turns mouse presses, drags and releases on an image control into panning, a magnifying glass or
 * a rubber band. A press picks one by precedence: automatic panning first, then the magnifier
 * while globLupeAktiv is 1, and otherwise the rubber band. The glass is shown by the press,
 * follows the drag and is hidden by the release. Zooming to the drawn rectangle is a separate call
 * that reads the band back from the control.
 */
#include "viewer/Bildmaus.h"

#include <QString>

#include <exception>

#include "platform/imaging/BildControl.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"

namespace viewer {

namespace ui = platform::ui;
using platform::imaging::BildControl;

namespace {
constexpr int kTwips = ui::kTwipsProPixel;
}  // namespace

// x and y must be in twips. The control's unit is switched for this one call and then put back,
// since callers read it to convert their own coordinates. A result of 0 means success.
int16_t Lupe_bewegen(BildControl& c, float& x, float& y) {
    const int vorher = c.ScaleMode();
    c.setScaleMode(BildControl::Twips);
    const int code = c.MoveMagnifierGlass(x, y);
    c.setScaleMode(vorher);
    return static_cast<int16_t>(code);
}

void Maus_druecken(BildControl& c, int knopf, double x, double y) {
    if (!c.hatBitmap()) return;
    try {
        if (c.AutoPan()) {
            c.setMousePointer(BildControl::ZeigerVerschieben);
            return;
        }
        if (globLupeAktiv == 1) {
            // With the magnifier mode on a press never draws a rubber band.
            c.setRubberBandEnabled(false);
            // The right button leaves magnifier mode altogether, so the next left press draws a
            // rubber band again.
            if (knopf == 2) {
                globLupeAktiv = 0;
                c.StopMagnifier();
                return;
            }
            if (knopf == 1 && c.MagnifierActive()) {
                // The event's coordinates are in the control's unit; the glass takes twips.
                float fx = static_cast<float>(c.ScaleMode() == BildControl::Twips ? x : x * kTwips);
                float fy = static_cast<float>(c.ScaleMode() == BildControl::Twips ? y : y * kTwips);
                int code = Lupe_bewegen(c, fx, fy);
                // The glass is placed before it is shown, so it appears under the pointer. If
                // placing it failed, it is not shown and that first code is the one reported.
                if (code == 0) code = c.ShowMagnifierGlass(true);
                if (code != 0) {
                    ui::MsgBox(QStringLiteral("Error while displaying Magnifying Glass, Error: ") +
                               QString::number(code));
                    return;
                }
                globCursorGesteuert = true;
                return;
            }
            c.setMousePointer(BildControl::ZeigerStandard);
            return;
        }
        if (knopf == 1) {
            c.setRubberBandEnabled(true);
            c.setMousePointer(BildControl::ZeigerKreuz);
        }
    } catch (const std::exception&) {
        c.setMousePointer(BildControl::ZeigerStandard);
    }
}

void Maus_ziehen(BildControl& c, int knopf, double x, double y) {
    // Here knopf is tested as a mask, so the glass also follows while other buttons are held with
    // the left one.
    if (!c.hatBitmap() || !(knopf & 1) || !c.MagnifierActive()) return;
    // Coordinates in any unit but twips are taken as pixels and scaled.
    float fx = static_cast<float>(c.ScaleMode() == BildControl::Twips ? x : x * kTwips);
    float fy = static_cast<float>(c.ScaleMode() == BildControl::Twips ? y : y * kTwips);
    const int code = Lupe_bewegen(c, fx, fy);
    if (code != 0) ui::MsgBox(QStringLiteral("Error while Moving Magnifying Glass, Error: ") + QString::number(code));
}

void Maus_loslassen(BildControl& c, int knopf) {
    if (!c.hatBitmap()) return;
    if (knopf == 1 && c.MagnifierActive()) {
        // The glass is only hidden; globLupeAktiv stays as it is, so the next left press can show
        // it again.
        const int code = c.ShowMagnifierGlass(false);
        if (code != 0)
            ui::MsgBox(QStringLiteral("Error while Hiding Magnifying Glass, Error: ") + QString::number(code));
        globCursorGesteuert = true;
    }
    // Takes back the panning or cross pointer set by the press, whichever mode was on.
    c.setMousePointer(BildControl::ZeigerStandard);
}

// Returns true only when the zoom and the repaint both went through; an exception is logged and
// gives false.
bool Gummiband_zoomen(BildControl& c) {
    bool gezoomt = false;
    try {
        c.setMousePointer(BildControl::ZeigerStandard);
        const auto l = static_cast<int16_t>(gerundet(c.RubberBandLeft()));
        const auto t = static_cast<int16_t>(gerundet(c.RubberBandTop()));
        const auto w = static_cast<int16_t>(gerundet(c.RubberBandWidth()));
        const auto h = static_cast<int16_t>(gerundet(c.RubberBandHeight()));
        // A click without a drag leaves a band of no width or height, and the view then stays as
        // it is.
        if (w > 0 && h > 0) {
            c.ZoomToRect(l, t, w, h);
            c.Repaint();
            gezoomt = true;
        }
        c.setMousePointer(BildControl::ZeigerStandard);
    } catch (const std::exception&) {
        platform::log::verschluckt("Auf den gezogenen Ausschnitt zoomen");
    }
    return gezoomt;
}

}  // namespace viewer
