#pragma once
// The mouse tools on a page image, shared by the viewer and the preview:
// the magnifying glass, the pan pointer and the rubber-band zoom. The
// magnifier mode is one for every image window of the program.
#include <cstdint>

namespace platform::imaging {
class BildControl;
}

namespace viewer {

// Moves the glass to (x, y) in twips of the control's client area and
// returns the control's code (0 = success).
int16_t Lupe_bewegen(platform::imaging::BildControl& c, float& x, float& y);
// The control's press, move and release (x, y in its ScaleMode unit).
void Maus_druecken(platform::imaging::BildControl& c, int knopf, double x, double y);
void Maus_ziehen(platform::imaging::BildControl& c, int knopf, double x, double y);
void Maus_loslassen(platform::imaging::BildControl& c, int knopf);
// Zooms to the finished band; false when it had no width or height.
bool Gummiband_zoomen(platform::imaging::BildControl& c);

}  // namespace viewer
