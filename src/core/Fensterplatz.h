#pragma once
// Where a window opens that has no stored place of its own.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace core {

// Centres the top-level window `fenster` on its owner (given, or the window
// it belongs to, or the main window while that is shown), else on the
// screen. It stays inside the screen's free area and below the main
// window's menu bar, and it never covers another open window of the
// program exactly: it moves on by a step instead. Uses the window's size
// as it will show (its size hint while it has not been resized).
void Fenster_platzieren(QWidget& fenster, const QWidget* besitzer = nullptr);
// The same rules for a place the caller computed (`Form_zentrieren`).
void Fenster_platzieren(QWidget& fenster, const QWidget* besitzer, std::optional<QPoint> wunsch);

// The width and height the window manager's frame adds to a window, from
// the frame `rahmen` and the inside `innen` of a framed window, on a screen
// whose free area is `frei`. While the manager resizes that window (it
// maximises the main window after it shows), the frame already has the new
// size and the inside the old one for a moment: a side that thick, or
// thinner than nothing, counts as thick as the window's side border.
QSize Rahmen_schaetzen(const QRect& rahmen, const QRect& innen, const QRect& frei);

// What a window in the work area asks of the place a window that shows a
// record opens at. The windows come from later folders: each registers
// what it needs, so that the placement knows none of their classes.
struct Platzbedarf {
    // The window shows a record: another such window opens cascaded from it.
    bool satzfenster = false;
    // What of the window a user reads or clicks and a record window must
    // leave free, in the coordinates of `bezug` (the work area's viewport);
    // empty when nothing, as while it shows no content.
    std::function<QList<QRect>(const QWidget& bezug)> freihalten;
};
// Holds for `fenster` (the widget inside its sub-window) until it is destroyed.
void Platzbedarf_anmelden(QWidget& fenster, Platzbedarf bedarf);
// The frame of the sub-window around `fenster` (its title bar with its
// buttons, the sides and the foot a user drags), in `bezug`'s coordinates.
QList<QRect> Rahmen_flaechen(const QWidget& fenster, const QWidget& bezug);

// Where a window that shows a record (the document viewer, the mail viewer)
// opens in the work area. A stored place (`gespeichert`) is kept while it
// covers nothing that the registered windows keep free (the floating hit
// list: the captions with the rows shown, the scroll bar, every button of
// the list and its frame with the title bar). Without a stored place, or
// over that, the window opens where it covers none of it:
// right of or below them, at the largest place that keeps at least half its
// size (else the largest it fits into at all), narrower or lower than
// designed where it has to. One opened while other such windows are open
// lies a caption bar's height right of and below the last one, on the same
// terms, so that none lies exactly on another; a cascade that runs out of
// room starts again at the first one's place.
void Viewer_platzieren(QMdiArea& flaeche, QMdiSubWindow& sub, bool gespeichert);

}  // namespace core
