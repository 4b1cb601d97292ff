#pragma once
// Pictures of the capture form's tool-bar buttons `Buttons(1)` to
// `Buttons(24)`, drawn by the program itself.
#include <QIcon>

namespace capture {

// The picture of button i (1 to 24); a null icon for the empty slot 17.
QIcon Leistenbild(int i);

}  // namespace capture
