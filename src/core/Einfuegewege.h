#pragma once
// The ways text is pasted into an entry box: Ctrl+V and Shift+Insert, the
// box's own menu, a drop and the middle button. A box that filters what it
// takes sends each of them through its filter, as it does typed keys.
#include <QString>

#include <functional>

class QEvent;
class QLineEdit;

namespace core {

// When `e` (an event for `box`) pastes text, `einfuegen` is called with that
// text in its place and true is returned: the box itself takes nothing.
// A drop puts the cursor where it lands first.
bool Einfuegeereignis(QLineEdit& box, QEvent* e, const std::function<void(const QString&)>& einfuegen);

}  // namespace core
