#pragma once
// The title-bar buttons of a window of fixed size.
class QWidget;

namespace platform::ui {

// `fenster` asks the window manager for its title and, where it has one
// (`schliessen`), its close box: no minimise and no maximise button, no
// help button. Some window managers offer minimising all the same, and
// openbox then takes the owner and the whole program along with a dialog:
// such a window comes back at once, and with it its owner.
void ohneMinimierenMaximieren(QWidget& fenster, bool schliessen);

}  // namespace platform::ui
