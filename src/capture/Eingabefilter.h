#pragma once
// The key filter of the capture form's entry boxes: what one typed
// character does in a box of a given field type.
#include <QString>
#include <optional>

class QKeyEvent;

namespace capture {

struct Tastenentscheid {
    enum Art {
        Durchlassen,   // the box takes the key
        Verschlucken,  // refused: the message below is shown
        Weiter,        // Enter: on to the next box
        Heute,         // today's date into the box
        Kalender,      // the calendar under the box
        LetzterWert,   // the box's last value back (Ctrl+T)
        Nichts,        // swallowed here, acted on elsewhere (Ctrl+Enter saves)
    } art = Durchlassen;
    QString meldung;
    QString titel;
};

// `k` is the character code as the box's KeyPress sees it (8 Backspace,
// 10 Ctrl+Enter, 13 Enter, 20 Ctrl+T ...); `feldtyp` one of "Integer",
// "Long", "Currency", "Datum", "Text".
Tastenentscheid Taste_pruefen(const QString& feldtyp, int k);

// The character code of a key press; nullopt for the keys that type nothing
// (Tab, Delete, cursor keys, the Ctrl editing keys ...): they always reach
// the box.
std::optional<int> Tastencode(const QKeyEvent& e);

}  // namespace capture
