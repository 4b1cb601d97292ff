#pragma once
// Escape in a window that holds typed input nobody has saved yet asks before
// the input goes: a slip of the key must not throw away a form's work.
#include <QStringList>

#include <functional>

class QWidget;

namespace platform::ui {

// What a user typed or chose in the named controls of `bereich`, to compare
// with later: the texts of the entry boxes (not the read-only ones), the
// states of the check and option boxes, the choices of the lists and
// sliders, and the rows of the lists the window fills itself (a field list,
// say). Hidden controls count too.
class Eingabestand {
public:
    void merken(const QWidget& bereich);
    bool geaendert(const QWidget& bereich) const;
    static QStringList lesen(const QWidget& bereich);

private:
    QStringList werte_;
};

// Installed on `fenster` after its own Escape handling (a cancel button
// enabled for Escape, or Qt's reject): an Escape that no control took asks
// "Wollen Sie die Eingaben verwerfen?" while `ungesichert` says so. "Ja"
// lets the window close as it would have; "Nein" keeps it open with every
// value. Buttons and the close box are not touched.
void verwerfenFragen(QWidget& fenster, std::function<bool()> ungesichert);

// The question itself: true when the user agrees to lose the input.
bool Verwerfen_bestaetigt();

}  // namespace platform::ui
