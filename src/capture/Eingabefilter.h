#pragma once
// The key filter of the capture form's entry boxes: what one typed
// character or one pasted text does in a box of a given field type. The
// characters each type takes are the rules the save reads the box with
// (core/Eingaberegeln.h).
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
    // Durchlassen after a paste: what goes into the box.
    QString text;
};

// `k` is the character code as the box's KeyPress sees it (8 Backspace,
// 10 Ctrl+Enter, 13 Enter, 20 Ctrl+T ...); `feldtyp` one of "Integer",
// "Long", "Currency", "Datum", "Text".
Tastenentscheid Taste_pruefen(const QString& feldtyp, int k);
// A text pasted into a box: Durchlassen with the text the box takes (the
// blanks and line ends around it dropped), or Verschlucken with the type's
// message when a character does not belong there.
Tastenentscheid Einfuegen_pruefen(const QString& feldtyp, const QString& text);
// The type's refusal (message and title) of the key filter: also what the
// save says of a number or amount box whose text it cannot read.
Tastenentscheid Typmeldung(const QString& feldtyp);

// The character code of a key press; nullopt for the keys that type nothing
// (Tab, Delete, cursor keys, the Ctrl editing keys ...): they always reach
// the box. Paste is not among them: the box takes it through Einfuegen_pruefen.
std::optional<int> Tastencode(const QKeyEvent& e);

}  // namespace capture
