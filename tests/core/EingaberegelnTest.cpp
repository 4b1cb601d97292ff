// The rules shared by the entry boxes of the capture form and Flinkor: what a
// box takes, typed or pasted, and what the save makes of its text.
#include <gtest/gtest.h>

#include "core/Eingaberegeln.h"
#include "support/Betragstexte.h"
#include "support/Datumstexte.h"

using core::Feldart;
using core::Feldumwandlung;

namespace {

// Holds the clock at 13 December 2026, 08:00, for as long as the object lives, so that dates
// completed from the current day or year come out the same whenever the tests run. The destructor
// takes the fixed clock out again; otherwise it would stay set for the tests that follow.
struct Uhr {
    Uhr() {
        platform::text::setzeUhr([] { return QDateTime(QDate(2026, 12, 13), QTime(8, 0)); });
    }
    ~Uhr() { platform::text::setzeUhr(nullptr); }
};

}  // namespace

TEST(Eingaberegeln, BoxtexteWerdenZuDenWertenDesFeldes) {
    // Has to stand before the first conversion: the short dates take their year from it, and the
    // empty date its whole value.
    Uhr uhr;
    // Amounts are held as whole ten-thousandths: 1.234,56 is 1234 * 10000 + 5600 = 12345600.
    constexpr int64_t E = 10000;  // one unit of an amount
    struct Fall {
        const char* typ;
        const char* eingabe;
        Feldumwandlung::Fehler fehler;
        // A refused row expects the typed text back unchanged. An accepted date comes back in its
        // full form, "1.2." as "01.02.2026".
        const char* text = "";  // the box's text as filed
        QVariant wert = {};
        // Settles the empty date: with true it is filed as today, with false it is a date error.
        bool leeresDatumHeute = true;
    };
    const auto betrag = [](int64_t zehntausendstel) {
        return QVariant::fromValue(platform::text::Currency{zehntausendstel});
    };
    // Rows with a reason behind them: "1,23456" is 12345.6 ten-thousandths and rounds to 12346;
    // "-0,00005" is half a step and goes away from zero to -1. A point counts only before a group
    // of three digits, so "1.234" is 1234 and "12.5" is refused. Sixteen nines times 10000 no
    // longer fit into 64 bits. "29.2." fails because 2026 is no leap year, and a two-digit 20
    // means 2020 while 30 means 1930.
    const Fall faelle[] = {
        // German amounts, and what leaves open which amount was meant.
        {"Currency", "1.234,56", Feldumwandlung::Keiner, "1.234,56", betrag(1234 * E + 5600)},
        {"Currency", "12,5", Feldumwandlung::Keiner, "12,5", betrag(12 * E + 5000)},
        {"Currency", ",99", Feldumwandlung::Keiner, ",99", betrag(9900)},
        {"Currency", "-3", Feldumwandlung::Keiner, "-3", betrag(-3 * E)},
        {"Currency", "1.234", Feldumwandlung::Keiner, "1.234", betrag(1234 * E)},
        {"Currency", "1.234.567,", Feldumwandlung::Keiner, "1.234.567,", betrag(1234567 * E)},
        {"Currency", "1,23456", Feldumwandlung::Keiner, "1,23456", betrag(12346)},
        {"Currency", "-0,00005", Feldumwandlung::Keiner, "-0,00005", betrag(-1)},
        {"Currency", "", Feldumwandlung::Keiner, "0", betrag(0)},
        {"Currency", "12.5", Feldumwandlung::Betrag, "12.5"},
        {"Currency", "1234.56", Feldumwandlung::Betrag, "1234.56"},
        {"Currency", "1.2345", Feldumwandlung::Betrag, "1.2345"},
        {"Currency", "1.234.56", Feldumwandlung::Betrag, "1.234.56"},
        {"Currency", "1,2,3", Feldumwandlung::Betrag, "1,2,3"},
        {"Currency", "1-2", Feldumwandlung::Betrag, "1-2"},
        {"Currency", "-", Feldumwandlung::Betrag, "-"},
        {"Currency", ",", Feldumwandlung::Betrag, ","},
        {"Currency", "+5", Feldumwandlung::Betrag, "+5"},
        {"Currency", "zehn", Feldumwandlung::Betrag, "zehn"},
        {"Currency", "9999999999999999", Feldumwandlung::Ueberlauf, "9999999999999999"},
        // Dates: the short forms take the current year.
        {"Datum", "1.2.", Feldumwandlung::Keiner, "01.02.2026", QDate(2026, 2, 1)},
        {"Datum", "1.2", Feldumwandlung::Keiner, "01.02.2026", QDate(2026, 2, 1)},
        {"Datum", "24.12", Feldumwandlung::Keiner, "24.12.2026", QDate(2026, 12, 24)},
        {"Datum", "1.2.20", Feldumwandlung::Keiner, "01.02.2020", QDate(2020, 2, 1)},
        {"Datum", "1.2.30", Feldumwandlung::Keiner, "01.02.1930", QDate(1930, 2, 1)},
        {"Datum", "29.02.2024", Feldumwandlung::Keiner, "29.02.2024", QDate(2024, 2, 29)},
        {"Datum", "", Feldumwandlung::Keiner, "13.12.2026", QDate(2026, 12, 13)},
        {"Datum", "", Feldumwandlung::Datum, "", {}, false},
        {"Datum", "29.2.", Feldumwandlung::Datum, "29.2."},
        {"Datum", "31.02.2020", Feldumwandlung::Datum, "31.02.2020"},
        {"Datum", "1.", Feldumwandlung::Datum, "1."},
        {"Datum", "1.2.3.4", Feldumwandlung::Datum, "1.2.3.4"},
        {"Datum", "1.2.024", Feldumwandlung::Datum, "1.2.024"},
        {"Datum", "1.2.0099", Feldumwandlung::Datum, "1.2.0099"},
        // Numbers within their type.
        {"Integer", "", Feldumwandlung::Keiner, "0", qlonglong(0)},
        {"Long", "", Feldumwandlung::Keiner, "0", qlonglong(0)},
        {"Integer", "32767", Feldumwandlung::Keiner, "32767", qlonglong(32767)},
        {"Integer", "40000", Feldumwandlung::Ueberlauf, "40000"},
        {"Long", "40000", Feldumwandlung::Keiner, "40000", qlonglong(40000)},
        {"Long", "2147483648", Feldumwandlung::Ueberlauf, "2147483648"},
        {"Long", "12a", Feldumwandlung::Zahl, "12a"},
        {"Long", "-5", Feldumwandlung::Keiner, "-5", qlonglong(-5)},
        {"Integer", "-32768", Feldumwandlung::Keiner, "-32768", qlonglong(-32768)},
        {"Integer", "-32769", Feldumwandlung::Ueberlauf, "-32769"},
        {"Long", "5-", Feldumwandlung::Zahl, "5-"},
        {"Long", "1.000", Feldumwandlung::Zahl, "1.000"},
        {"Text", "  ", Feldumwandlung::Keiner, "  ", QString("  ")},
        {"Text", "", Feldumwandlung::Keiner, "", QString("")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.typ) + " \"" + f.eingabe + "\"");
        const Feldumwandlung u =
            core::Feld_umwandeln(QString::fromLatin1(f.typ), QString::fromLatin1(f.eingabe), f.leeresDatumHeute);
        EXPECT_EQ(u.fehler, f.fehler);
        EXPECT_EQ(u.text, QString::fromLatin1(f.text));
        // A refused input must leave the value invalid, so that no half-read number or date can be
        // filed.
        if (f.fehler != Feldumwandlung::Keiner) {
            EXPECT_FALSE(u.wert.isValid());
        } else if (f.wert.metaType() == QMetaType::fromType<platform::text::Currency>()) {
            // The types are compared first because QVariant::value gives a default-made Currency
            // for a foreign type, which could pass for the zero expected of an empty amount.
            ASSERT_EQ(u.wert.metaType(), f.wert.metaType());
            EXPECT_EQ(u.wert.value<platform::text::Currency>().zehntausendstel,
                      f.wert.value<platform::text::Currency>().zehntausendstel);
        } else {
            EXPECT_EQ(u.wert, f.wert);
        }
    }
}

// A paste is taken as a whole or refused as a whole; a forbidden character is not dropped from the
// middle.
TEST(Eingaberegeln, EingefuegterTextNurMitDenZeichenDesFeldes) {
    struct Fall {
        Feldart art;
        QString text;
        // Whether the box takes a minus sign. It matters for amounts: "-1" in a number box is
        // refused even with true.
        bool minus;
        // nullopt means the paste is refused; an empty string is an accepted paste of nothing.
        std::optional<QString> ergebnis;
    };
    // Blanks, tabs and line ends around a number or an amount are cut off, so " 123\r\n" gives
    // "123", but a blank inside, as in "1 2", refuses the paste. A text box keeps its blanks and
    // tabs as they are.
    const Fall faelle[] = {
        {Feldart::Zahl, " 123\r\n", true, "123"},
        {Feldart::Zahl, "12a", true, std::nullopt},
        {Feldart::Zahl, "1 2", true, std::nullopt},
        {Feldart::Zahl, "-1", true, std::nullopt},
        {Feldart::Betrag, "\t-1.234,56 ", true, "-1.234,56"},
        {Feldart::Betrag, "-1", false, std::nullopt},
        {Feldart::Betrag, "12 €", true, std::nullopt},
        {Feldart::Datum, "01.02.2024", true, "01.02.2024"},
        {Feldart::Datum, "2024-02-01", true, std::nullopt},
        {Feldart::Datum, "x", true, std::nullopt},
        {Feldart::Text, " a\tb ", true, " a\tb "},
        {Feldart::Zahl, "", true, ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text.toStdString());
        EXPECT_EQ(core::Einfuegetext(f.art, f.text, f.minus), f.ergebnis);
    }
}

// What an amount box shows once it is left is the amount it holds, the
// amount the save files: no decimal is rounded away by the showing.
TEST(Eingaberegeln, VerlasseneBetragsboxZeigtDenGelesenenBetrag) {
    for (const testhilfe::Betragstext& b : testhilfe::betragstexte()) {
        SCOPED_TRACE(b.getippt);
        const QString gezeigt = core::Betrag_beim_Verlassen(QString::fromUtf8(b.getippt));
        EXPECT_EQ(gezeigt.toStdString(), b.gezeigt);
        const auto wert = core::Betrag_lesen(QString::fromUtf8(b.getippt));
        // Both sides must agree on whether there is an amount before either is dereferenced below;
        // rows without one end here.
        ASSERT_EQ(wert.has_value(), b.wert.has_value());
        if (!wert) continue;
        EXPECT_EQ(wert->zehntausendstel, *b.wert);
        // The shown text reads as the same amount.
        EXPECT_EQ(core::Betrag_lesen(gezeigt)->zehntausendstel, *b.wert);
    }
    struct Fall {
        int64_t zehntausendstel;
        const char* text;
    };
    // At least two decimals are shown, and a third or fourth only where it is not zero: -10
    // ten-thousandths are "-0,001", -12345000 are "-1.234,50".
    const Fall faelle[] = {{0, "0,00"},
                           {-1, "-0,0001"},
                           {-10, "-0,001"},
                           {12345678900, "1.234.567,89"},
                           {12345678901, "1.234.567,8901"},
                           {-12345000, "-1.234,50"}};
    for (const Fall& f : faelle) EXPECT_EQ(core::Betragstext({f.zehntausendstel}).toStdString(), f.text);
    // A box left empty stays empty, although the conversion for saving makes "0" of the same text.
    EXPECT_EQ(core::Betrag_beim_Verlassen(QString()), QString());
}

// The one date reader and the date box's keys, over the rows every window
// reads alike: what the reader makes of a text is what each window files,
// finds or writes into a cell.
TEST(Eingaberegeln, DatenWieInAllenFenstern) {
    // Rows without a year are read against this fixed date.
    Uhr uhr;
    for (const testhilfe::Datumstext& t : testhilfe::datumstexte()) {
        SCOPED_TRACE(t.getippt);
        const QString text = QString::fromUtf8(t.getippt);
        EXPECT_EQ(core::Datum_lesen(text), testhilfe::datumVon(t));
        // Typing is judged one character at a time, so a text can be typable and still be no date,
        // as "31.02.2020" would be.
        bool tippbar = true;
        for (const QChar c : text) tippbar = tippbar && core::Zeichen_erlaubt(Feldart::Datum, c, true);
        EXPECT_EQ(tippbar, t.tippbar);
        // Pasting must let through the same texts as the keys do; otherwise the clipboard would be
        // a way around the key filter.
        EXPECT_EQ(core::Einfuegetext(Feldart::Datum, text, true).has_value(), t.tippbar);
        const Feldumwandlung u = core::Feld_umwandeln(QStringLiteral("Datum"), text, true);
        // The conversion for saving may accept a text exactly when the reader finds a date in it,
        // and must then file that same date.
        EXPECT_EQ(u.fehler == Feldumwandlung::Keiner, testhilfe::datumVon(t).has_value());
        if (const auto d = testhilfe::datumVon(t)) {
            EXPECT_EQ(u.wert.toDate(), *d);
        }
    }
}
