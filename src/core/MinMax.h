#pragma once
// Size limits of a window while the user drags its border, and the system
// commands (restore, maximise, minimise, close) that the user cannot give
// it. The program itself can still resize, show and close the window.
// An MDI child is limited through its frame, a top-level window as a whole.
class QWidget;

namespace core {

// Registers the window, or changes its limits when it is registered
// already. Sizes are pixels of the outer window. Nothing happens when all
// four are 0. A maximum of 0 becomes the desktop's right or bottom edge,
// and the caller's variable receives that value.
void MinMax_setzen(QWidget& fenster, int minBreite, int minHoehe, int& maxBreite, int& maxHoehe,
                   bool sperreWiederherstellen, bool sperreMaximieren, bool sperreMinimieren, bool sperreSchliessen);
// Gives the window its former limits back and lets every command through
// again; a window that is not registered is left alone.
void MinMax_freigeben(QWidget& fenster);

// The screen's width and height in twips, as the search mask and the hit
// list pass them for a maximum that never limits.
void Bildschirm_in_Twips(const QWidget& fenster, int& breite, int& hoehe);

}  // namespace core
