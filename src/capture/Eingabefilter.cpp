/*
 * Turns one key press or one pasted text into a decision about an entry box, based on the box's
 * field type. Tastencode reduces the Qt event to a character code, Taste_pruefen judges that code,
 * and Einfuegen_pruefen judges a whole text. Refusals in both come from Typmeldung. The functions
 * keep no state and touch no box, so the caller has to carry the decision out.
 */
#include "capture/Eingabefilter.h"

#include <QKeyEvent>

#include "core/Eingaberegeln.h"
#include "core/Feldtyp.h"
#include "platform/ui/Ui.h"

namespace capture {

Tastenentscheid Typmeldung(const QString& feldtyp) {
    // The type's own hint; text boxes refuse nothing.
    const core::Feldtyp& typ = core::Feldtyp_von(feldtyp);
    if (typ.art == core::Feldart::Text || typ.hinweis.isEmpty()) return {};
    return {Tastenentscheid::Verschlucken, typ.hinweis, typ.hinweistitel};
}

// Enter and Ctrl+Enter are decided before the type is looked up, so they act alike in every box.
Tastenentscheid Taste_pruefen(const QString& feldtyp, int k) {
    if (k == 10) return {Tastenentscheid::Nichts};
    if (k == 13) return {Tastenentscheid::Weiter};
    const core::Feldart art = core::Feldart_von(feldtyp);
    if (art == core::Feldart::Datum) {
        if (k == 'x') return {Tastenentscheid::Heute};
        if (k == 'y') return {Tastenentscheid::Kalender};
    }
    if (art != core::Feldart::Text) {
        // The range test comes before QChar, which holds a single 16-bit unit.
        if (k == 8 || (k > 0 && k < 0x10000 && core::Zeichen_erlaubt(art, QChar(k)))) return {};
        return Typmeldung(feldtyp);
    }
    if (k == 20 && feldtyp == QLatin1String("Text")) return {Tastenentscheid::LetzterWert};
    return {};
}

Tastenentscheid Einfuegen_pruefen(const QString& feldtyp, const QString& text) {
    const std::optional<QString> t = core::Einfuegetext(core::Feldart_von(feldtyp), text);
    if (!t) return Typmeldung(feldtyp);
    Tastenentscheid r;
    r.text = *t;
    return r;
}

std::optional<int> Tastencode(const QKeyEvent& e) {
    const bool strg = e.modifiers() & Qt::ControlModifier;
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return strg ? 10 : 13;
    case Qt::Key_Backspace: return 8;
    default: break;
    }
    // Ctrl+T brings the last value back; the other Ctrl keys (copy, undo,
    // select all ...) edit and reach every box.
    if (strg) return e.key() == Qt::Key_T ? std::optional<int>(20) : std::nullopt;
    const std::optional<QChar> c = platform::ui::KeyAscii(e);
    if (!c) return std::nullopt;
    return c->unicode();
}

}  // namespace capture
