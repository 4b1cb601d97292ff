#pragma once
// The two function-key windows: `Funktionstasten` lists the keys of the
// capture form, `Funktionstasten2` those of the document viewer.
#include <QDialog>

namespace mainwindow {

class Funktionstasten : public QDialog {
    Q_OBJECT
public:
    // `viewer` false: the capture form's keys; true: the viewer's.
    Funktionstasten(bool viewer, QWidget* besitzer);

private:
    void xpButton16_Click();  // "Hilfe": the manual; the window stays open
};

// Shows the window modally, owned by the main window.
void Funktionstasten_zeigen(bool viewer);

// Registers the windows that later subsystems open by name: the two
// function-key windows and the audio mixer.
void Fenster_anmelden();

}  // namespace mainwindow
