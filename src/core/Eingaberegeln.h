#pragma once
// What an entry box of a field type takes, typed or pasted, and how its text
// becomes the value that is filed. The capture form and Flinkor both use
// these rules, so that whatever a box lets in is what the save can take;
// each program keeps its own messages.
#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

#include "platform/text/Datum.h"

namespace core {

// The field types as the field builders name them: "Integer" and "Long"
// are numbers, "Currency" an amount, "Datum" a date, anything else text.
enum class Feldart { Zahl, Betrag, Datum, Text };
Feldart Feldart_von(const QString& typname);

// A character a box of this kind takes: digits for numbers; digits, ",",
// "." and (unless `minusImBetrag` is false, as in Flinkor) "-" for amounts;
// digits and "." for dates; anything for text.
bool Zeichen_erlaubt(Feldart art, QChar c, bool minusImBetrag = true);
// A text pasted into such a box, as the box takes it: the blanks and line
// ends around it dropped (text boxes take it unchanged). nullopt when one
// of its characters is not allowed there.
std::optional<QString> Einfuegetext(Feldart art, const QString& text, bool minusImBetrag = true);

// An amount typed by a user, the one reading of the capture form, Flinkor,
// the search mask and a changed hit-list cell: digits with at most one
// decimal comma ("12,5", ",99", "-3"), points only between groups of three
// digits ("1.234,56", "1.234"). More than four decimals are rounded to the
// four an amount holds. A point that cannot separate thousands ("12.5",
// "1234.56", "1.2345") leaves open what was meant - the same user would
// mean 1234 by "1.234" - so it is refused like anything else that is no
// amount: nullopt. `zuGross` (when given) tells an amount beyond the range.
std::optional<platform::text::Currency> Betrag_lesen(const QString& text, bool* zuGross = nullptr);

// An amount as an amount box shows it once it is left: digit groups and
// two decimals ("1.234,50"), the third and fourth where the amount has them
// ("12,3457"), so that the box never shows another amount than it holds.
QString Betragstext(platform::text::Currency betrag);
// The text an amount box takes when it is left: the amount Betrag_lesen
// reads, as Betragstext; an empty text or one that is no amount stays.
QString Betrag_beim_Verlassen(const QString& text);

// A date as typed, the one reading of the capture form, Flinkor, the search
// mask's range and a changed hit-list cell: d.m.yyyy and d.m.yy (the window
// 1930-2029), and the short forms d.m. and d.m, which take the current year.
// nullopt for anything that is no real date (31.02.2020), carries a time or
// lies outside the years 100-9999 a date field holds.
std::optional<QDate> Datum_lesen(const QString& text);

// One entry box prepared for the save.
struct Feldumwandlung {
    enum Fehler { Keiner, Zahl, Betrag, Datum, Ueberlauf };
    Fehler fehler = Keiner;
    // The box's text as filed: "0" for an empty number or amount, a date in
    // its short form (01.02.2020), everything else as typed.
    QString text;
    // The value for the record; invalid while `fehler` is set.
    QVariant wert;
};
// `leeresDatumHeute`: an empty date box files today (false: it is refused
// like any text that is no date).
Feldumwandlung Feld_umwandeln(const QString& typname, const QString& text, bool leeresDatumHeute = true);

// The save's refusal of a date box whose text is no date, the same message
// in both programs; the caller puts the focus back into the box.
void Datum_ablehnen();

// A key refused in a number box: the same hint in the capture form, the
// search mask, a hit-list cell and the forms' digit boxes.
QString Zahlenhinweis();
QString Zahlenhinweis_titel();
void Zahl_ablehnen();
// A key or text refused in a date box: the same hint in the capture form,
// the search mask and a hit-list cell. The search mask shows it in a plain
// OK box without icon.
QString Datumshinweis();
QString Datumshinweis_titel();
void Datumseingabe_ablehnen();
// Flinkor shows these hints without their two trailing blanks.

// A key refused in an amount box: the same hint in the capture form and
// the search mask.
QString Betragshinweis();
QString Betragshinweis_titel();
void Betrag_ablehnen();
// A text that Betrag_lesen refuses (but not for its size): the same message
// wherever an amount is typed, saying how an amount is written.
QString Betragsformhinweis();
void Betragsform_ablehnen();

// A number or amount beyond what its field holds (Feldumwandlung::Ueberlauf):
// the message names the field and its range, the same in both programs;
// the caller puts the focus back into the box.
QString Bereichsmeldung(const QString& feldname, const QString& typname);
void Bereich_ablehnen(const QString& feldname, const QString& typname);

}  // namespace core
