#pragma once
// Where a window opens that has no stored place of its own.
#include <QPoint>
#include <optional>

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

}  // namespace core
