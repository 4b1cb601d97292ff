/*
 * Strips a window's title bar down to its title and, if wanted, a close box, and installs an event
 * filter that undoes minimising. The filter waits for the state change and restores the window
 * from the event loop.
 */
#include "platform/ui/Fensterknoepfe.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform::ui {

namespace {

class Zurueckholen : public QObject {
public:
    // As a child of the window, the filter is deleted together with it, so the reference stays
    // valid.
    explicit Zurueckholen(QWidget& fenster) : QObject(&fenster), fenster_(fenster) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &fenster_ && e->type() == QEvent::WindowStateChange && (fenster_.windowState() & Qt::WindowMinimized))
            // Once the window manager has done its part.
            QTimer::singleShot(0, this, [this] {
                // The state may have changed again before the timer fired.
                if (!(fenster_.windowState() & Qt::WindowMinimized)) return;
                // Clears just the minimised bit, keeping other states such as maximised.
                fenster_.setWindowState(fenster_.windowState() & ~Qt::WindowMinimized);
                // The owner, whether a parent or only the window it stays above.
                if (QWindow* w = fenster_.windowHandle())
                    if (QWindow* owner = w->transientParent(); owner && (owner->windowStates() & Qt::WindowMinimized))
                        owner->setWindowStates(owner->windowStates() & ~Qt::WindowMinimized);
                fenster_.raise();
                fenster_.activateWindow();
            });
        return QObject::eventFilter(o, e);
    }

private:
    QWidget& fenster_;
};

}  // namespace

void ohneMinimierenMaximieren(QWidget& fenster, bool schliessen) {
    Qt::WindowFlags f = fenster.windowFlags();
    const Qt::WindowFlags typ = f & Qt::WindowType_Mask;
    f &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint |
           Qt::WindowFullscreenButtonHint | Qt::WindowShadeButtonHint);
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (schliessen) f |= Qt::WindowCloseButtonHint;
    // A plain widget has no type bits; without Qt::Window it would not become a window of its own.
    if (!typ) f |= Qt::Window;
    // Read beforehand, because setWindowFlags hides a visible window.
    const bool sichtbar = fenster.isVisible();
    fenster.setWindowFlags(f);
    if (sichtbar) fenster.show();
    fenster.installEventFilter(new Zurueckholen(fenster));
}

}  // namespace platform::ui
