#pragma once
// Enter in a window that is no dialog. Qt hands Enter to a default button
// only inside a QDialog; the forms that live as MDI children or tool
// windows mark their default buttons all the same and expect Enter to
// reach them. Escape likewise: Qt hands it to QDialog::reject only, which
// is not always what the window's own cancel button does.
class QAbstractButton;
class QWidget;

namespace platform::ui {

// Installed on `fenster`: an Enter or Return that no control took clicks a
// button. A focused push button is clicked itself; otherwise the default
// button nearest the focus: the first visible, enabled one inside the
// focus widget's container, then inside the containers around it up to
// `fenster`. Nothing happens when there is none.
void standardknopfAktivieren(QWidget& fenster);

// The push buttons inside `bereich` take the keyboard by Tab only, not by a
// click: after a click on one ("Alles", say) Enter still goes to the default
// button the window shows, and the keys to the control that had them.
void knoepfeOhneKlickfokus(QWidget& bereich);

// Installed on a window or a panel: an Escape that no control inside took
// clicks `knopf` (its "Abbruch", "Abbrechen" or "Schließen"), so that it
// does exactly what the button does. While the button is disabled Escape
// does nothing, also in a dialog; while it is hidden (a "Vorgang
// abbrechen" shown only during a run) the window handles Escape as before.
void abbruchknopfAktivieren(QWidget& bereich, QAbstractButton& knopf);

}  // namespace platform::ui
