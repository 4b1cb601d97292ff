/*
 * Decides which characters and pasted texts an entry box takes and turns the box's text into the
 * value for the record. Feldart_von reduces a type name to a kind, and both the character filter
 * and Feld_umwandeln branch on that kind. The filter judges single characters, not their order, so
 * "1,,2" passes for an amount and is refused only when Betrag_lesen reads the whole text. The
 * remaining functions word and show the refusals. No state is kept between calls.
 */
#include "core/Eingaberegeln.h"

#include <QRegularExpression>

#include <limits>

#include "core/Feldtyp.h"
#include "platform/ui/Ui.h"

namespace core {

namespace text = platform::text;

Feldart Feldart_von(const QString& typname) { return Feldtyp_von(typname).art; }

bool Zeichen_erlaubt(Feldart art, QChar c, bool minusImBetrag) {
    // Only the ten ASCII digits count. QChar::isDigit would also let in digits of other scripts,
    // which the \d of the patterns below does not match.
    const bool ziffer = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    switch (art) {
    case Feldart::Zahl: return ziffer;
    case Feldart::Betrag:
        return ziffer || c == QLatin1Char(',') || c == QLatin1Char('.') || (minusImBetrag && c == QLatin1Char('-'));
    case Feldart::Datum: return ziffer || c == QLatin1Char('.');
    case Feldart::Text: return true;
    }
    // Reached only by a value outside the enum, since each kind returns within the switch.
    return true;
}

std::optional<QString> Einfuegetext(Feldart art, const QString& text, bool minusImBetrag) {
    if (art == Feldart::Text) return text;
    const QString t = text.trimmed();
    // One refused character refuses the whole text: "12 34" has a blank inside and gives nullopt
    // for a number. A text of blanks alone passes and comes back empty, which is not nullopt.
    for (const QChar c : t)
        if (!Zeichen_erlaubt(art, c, minusImBetrag)) return std::nullopt;
    return t;
}

std::optional<text::Currency> Betrag_lesen(const QString& eingabe, bool* zuGross) {
    if (zuGross) *zuGross = false;
    // Group 2 takes either point-separated groups of three or plain digits, group 3 the decimals:
    // "1.234,56" gives "1.234" and "56", while "12.5" fits neither form. Both may be empty, so "-"
    // and "," match here and are refused by the check on empty groups.
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d{1,3}(?:\\.\\d{3})+|\\d*)(?:,(\\d*))?$"));
    const QRegularExpressionMatch m = re.match(eingabe.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    QString ganz = m.captured(2);
    const QString bruch = m.captured(3);
    if (ganz.isEmpty() && bruch.isEmpty()) return std::nullopt;
    ganz.remove(QLatin1Char('.'));
    // Ten-thousandths: four decimals, the fifth rounds half away from zero.
    constexpr qint64 kGrenze = std::numeric_limits<qint64>::max() / 10000;
    // Leading zeros go so that the length check sees only digits that count. The lookahead keeps
    // the last digit: "000" becomes "0".
    ganz.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
    bool ok = true;
    const qint64 g = ganz.isEmpty() ? 0 : ganz.toLongLong(&ok);
    // The limit shuts out even 922337203685477 itself, so that g * 10000 plus 9999 plus one for
    // rounding cannot overflow qint64.
    if (!ok || ganz.size() > 18 || g >= kGrenze) {
        if (zuGross) *zuGross = true;
        return std::nullopt;
    }
    // Short decimals are filled up on the right: "12,5" gives 120000 + 5000 = 125000
    // ten-thousandths.
    qint64 v = g * 10000 + bruch.left(4).leftJustified(4, QLatin1Char('0')).toLongLong();
    // Rounding comes before the sign, so "0,00005" and "-0,00005" give 1 and -1. A carry runs into
    // the whole part: "0,99995" gives 9999 + 1 = 10000, which is 1.
    if (bruch.size() > 4 && bruch.at(4) >= QLatin1Char('5')) ++v;
    return text::Currency{m.captured(1).isEmpty() ? v : -v};
}

QString Betragstext(text::Currency betrag) { return text::waehrungText(betrag); }

QString Betrag_beim_Verlassen(const QString& text) {
    if (text.isEmpty()) return text;
    // In `text::Currency` the parameter `text` does not hide the namespace, since only namespaces
    // and types are looked up before `::`. An amount beyond the range also stays as typed.
    const std::optional<text::Currency> c = Betrag_lesen(text);
    return c ? Betragstext(*c) : text;
}

std::optional<QDate> Datum_lesen(const QString& eingabe) {
    const QString t = eingabe.trimmed();
    static const QRegularExpression kurz(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.?$"));
    std::optional<QDate> d;
    if (const QRegularExpressionMatch m = kurz.match(t); m.hasMatch()) {
        // A text in the short form is not handed on to datumAusText when the day does not exist:
        // "31.2." ends as nullopt, and "29.2." is a date only while the current year is a leap
        // year.
        const QDate tag(text::heute().year(), m.captured(2).toInt(), m.captured(1).toInt());
        if (tag.isValid()) d = tag;
    } else {
        d = text::datumAusText(t);
    }
    if (!d || d->year() < 100 || d->year() > 9999) return std::nullopt;
    return d;
}

// Callers must test `fehler` before using `wert`. On an error `text` still holds what was typed,
// because the date is rewritten only after it has been read.
Feldumwandlung Feld_umwandeln(const QString& typname, const QString& eingabe, bool leeresDatumHeute) {
    Feldumwandlung r;
    r.text = eingabe;
    switch (Feldart_von(typname)) {
    case Feldart::Zahl: {
        if (r.text.isEmpty()) r.text = QStringLiteral("0");
        // The key filter takes no minus; one put in otherwise (a recognised
        // zone) is filed as the field's type allows.
        const Zahlwert z = Zahl_lesen(Feldtyp_von(typname), r.text);
        if (z.fehler != Zahlwert::Keiner) {
            r.fehler = z.fehler == Zahlwert::Ueberlauf ? Feldumwandlung::Ueberlauf : Feldumwandlung::Zahl;
            return r;
        }
        r.wert = z.wert;
        return r;
    }
    case Feldart::Betrag: {
        if (r.text.isEmpty()) r.text = QStringLiteral("0");
        bool zuGross = false;
        const std::optional<text::Currency> c = Betrag_lesen(r.text, &zuGross);
        if (!c) {
            r.fehler = zuGross ? Feldumwandlung::Ueberlauf : Feldumwandlung::Betrag;
            return r;
        }
        r.wert = QVariant::fromValue(*c);
        return r;
    }
    case Feldart::Datum: {
        const std::optional<QDate> d =
            r.text.isEmpty() && leeresDatumHeute ? std::optional<QDate>(text::heute()) : Datum_lesen(r.text);
        if (!d) {
            r.fehler = Feldumwandlung::Datum;
            return r;
        }
        r.text = text::datumText(*d);
        r.wert = *d;
        return r;
    }
    case Feldart::Text: r.wert = r.text; return r;
    }
    return r;
}

void Datum_ablehnen() {
    platform::ui::MsgBox(QStringLiteral("Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren."),
                         platform::ui::vbExclamation, QStringLiteral("Format-Fehler"));
}

QString Zahlenhinweis() { return Feldtyp_von(platform::dao::dbLong).hinweis; }
QString Zahlenhinweis_titel() { return Feldtyp_von(platform::dao::dbLong).hinweistitel; }

void Zahl_ablehnen() { platform::ui::MsgBox(Zahlenhinweis(), platform::ui::vbInformation, Zahlenhinweis_titel()); }

QString Datumshinweis() { return Feldtyp_von(platform::dao::dbDate).hinweis; }
QString Datumshinweis_titel() { return Feldtyp_von(platform::dao::dbDate).hinweistitel; }

void Datumseingabe_ablehnen() { platform::ui::MsgBox(Datumshinweis(), platform::ui::vbOKOnly, Datumshinweis_titel()); }

QString Betragshinweis() { return Feldtyp_von(platform::dao::dbCurrency).hinweis; }
QString Betragshinweis_titel() { return Feldtyp_von(platform::dao::dbCurrency).hinweistitel; }

void Betrag_ablehnen() { platform::ui::MsgBox(Betragshinweis(), platform::ui::vbInformation, Betragshinweis_titel()); }

QString Betragsformhinweis() {
    return QStringLiteral(
        "Der Text ist kein Betrag.\r\nBitte mit Komma vor den Dezimalstellen eingeben, z. B. "
        "1.234,56 oder 12,5; ein Punkt steht nur zwischen Tausendern.\r\nMehr als vier "
        "Dezimalstellen werden gerundet.");
}

void Betragsform_ablehnen() {
    platform::ui::MsgBox(Betragsformhinweis(), platform::ui::vbInformation, Betragshinweis_titel());
}

QString Bereichsmeldung(const QString& feldname, const QString& typname) {
    const Feldtyp& typ = typname == QLatin1String("Byte") ? Feldtyp_von(platform::dao::dbByte) : Feldtyp_von(typname);
    // A type without a range of its own reads as Long, as before.
    const QString bereich = typ.bereich.isEmpty() ? Feldtyp_von(platform::dao::dbLong).bereich : typ.bereich;
    // Both values go into one arg call, which replaces the markers in a single pass: a field name
    // that itself contains "%2" is shown as it is.
    return QStringLiteral(
               "Der Wert im Feld \"%1\" liegt außerhalb des zulässigen Bereichs.\r\nDas Feld nimmt %2 "
               "auf.\r\nBitte Feld korrigieren.")
        .arg(feldname, bereich);
}

void Bereich_ablehnen(const QString& feldname, const QString& typname) {
    platform::ui::MsgBox(Bereichsmeldung(feldname, typname), platform::ui::vbExclamation,
                         QStringLiteral("Bereich überschritten"));
}

}  // namespace core
