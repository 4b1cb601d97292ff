#include "capture/Eingabefilter.h"

#include <QKeyEvent>

#include "platform/ui/Ui.h"

namespace capture {

namespace {

bool ziffer(int k) { return k >= '0' && k <= '9'; }

Tastenentscheid abgelehnt(const char* meldung, const char* titel) {
    return {Tastenentscheid::Verschlucken, QString::fromUtf8(meldung), QString::fromUtf8(titel)};
}

}  // namespace

Tastenentscheid Taste_pruefen(const QString& feldtyp, int k) {
    if (k == 10) return {Tastenentscheid::Nichts};
    if (k == 13) return {Tastenentscheid::Weiter};
    if (feldtyp == QLatin1String("Long") || feldtyp == QLatin1String("Integer")) {
        if (k == 8 || ziffer(k)) return {};
        return abgelehnt("Bitte nur Ziffern eingeben!  ", " Numerisches Feld! ");
    }
    if (feldtyp == QLatin1String("Currency")) {
        if (k == 8 || k == ',' || k == '-' || k == '.' || ziffer(k)) return {};
        return abgelehnt("Bitte nur Ziffern, Punkt oder Komma eingeben!  ", " Währungs-Feld! ");
    }
    if (feldtyp == QLatin1String("Datum")) {
        if (k == 'x') return {Tastenentscheid::Heute};
        if (k == 'y') return {Tastenentscheid::Kalender};
        if (k == '.' || k == 8 || ziffer(k)) return {};
        return abgelehnt("Bitte nur Datum im Format tt.mm.jjjj eingeben!  ", " Datums-Feld! ");
    }
    if (k == 20 && feldtyp == QLatin1String("Text")) return {Tastenentscheid::LetzterWert};
    return {};
}

std::optional<int> Tastencode(const QKeyEvent& e) {
    const bool strg = e.modifiers() & Qt::ControlModifier;
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return strg ? 10 : 13;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    // Ctrl+T brings the last value back; the other Ctrl keys (copy, paste,
    // undo, select all ...) edit and reach every box.
    if (strg) return e.key() == Qt::Key_T ? std::optional<int>(20) : std::nullopt;
    const std::optional<QChar> c = platform::ui::KeyAscii(e);
    if (!c) return std::nullopt;
    return c->unicode();
}

}  // namespace capture
