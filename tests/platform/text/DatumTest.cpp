/*
 * Checks the German text forms of dates, times and currency amounts in both directions, and the
 * clock that can be replaced for tests. Readers return an empty optional for input they refuse, so
 * the tables mark refusal with an invalid QDate or nullopt.
 */
#include <gtest/gtest.h>

#include "platform/text/Datum.h"

using namespace platform::text;

TEST(Datum, GetippteDaten) {
    struct Fall {
        const char* text;
        QDate erwartet;  // invalid: refused
    };
    // Two-digit years up to 29 belong to the 2000s, from 30 on to the 1900s. Days that do not
    // exist are refused rather than moved into the next month.
    const Fall faelle[] = {
        {"1.2.20", QDate(2020, 2, 1)},
        {"01.02.2020", QDate(2020, 2, 1)},
        {"31.12.29", QDate(2029, 12, 31)},
        {"1.1.30", QDate(1930, 1, 1)},
        {"15-06-1999", QDate(1999, 6, 15)},
        {"29.02.2024", QDate(2024, 2, 29)},
        {"31.02.2020", QDate()},
        {"29.02.2023", QDate()},
        {"1.13.2020", QDate()},
        {"", QDate()},
        {"1.2.", QDate()},
        {"x", QDate()},
        {"1.2.123", QDate()},
    };
    for (const Fall& f : faelle) {
        auto d = datumAusText(QString::fromUtf8(f.text));
        if (f.erwartet.isValid()) {
            ASSERT_TRUE(d.has_value()) << f.text;
            EXPECT_EQ(*d, f.erwartet) << f.text;
        } else {
            EXPECT_FALSE(d.has_value()) << f.text;
        }
    }
}

TEST(Datum, Texte) {
    QDateTime dt(QDate(2020, 2, 1), QTime(9, 5, 7));
    EXPECT_EQ(datumText(dt.date()), QStringLiteral("01.02.2020"));
    EXPECT_EQ(zeitText(dt.time()), QStringLiteral("09:05:07"));
    EXPECT_EQ(datumZeitText(dt), QStringLiteral("01.02.2020 09:05:07"));
    EXPECT_EQ(zeitstempelName(dt), QStringLiteral("01022020090507"));
    auto back = datumZeitAusText(QStringLiteral("01.02.2020 09:05:07"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, dt);
    EXPECT_FALSE(datumZeitAusText(QStringLiteral("01.02.2020 25:00:00")));
}

TEST(Datum, Waehrung) {
    struct Fall {
        // Amount in ten-thousandths: 12345600 is 1234.56. Zeros at the end are dropped down to two
        // decimals, so 125000 gives 12,50 and 12340 gives 1,234. INT64_MIN has no positive
        // counterpart in int64_t, so simply negating it would overflow.
        int64_t wert;
        const char* text;
    };
    // The decimals it holds, at least two: what the lists show is what was stored.
    const Fall faelle[] = {{12345600, "1.234,56"},
                           {0, "0,00"},
                           {-12345600, "-1.234,56"},
                           {50, "0,005"},
                           {-49, "-0,0049"},
                           {125000, "12,50"},
                           {12346, "1,2346"},
                           {12340, "1,234"},
                           {10000000000000, "1.000.000.000,00"},
                           {INT64_MIN, "-922.337.203.685.477,5808"},
                           {1234567, "123,4567"}};
    for (const Fall& f : faelle) EXPECT_EQ(waehrungText(Currency{f.wert}), QString::fromUtf8(f.text)) << f.wert;

    struct Lesen {
        const char* text;
        std::optional<int64_t> wert;
    };
    // The point only groups thousands, so 12.34 is refused instead of being read as 1234, and more
    // than four decimals do not fit the type.
    const Lesen lesen[] = {{"1.234,56", 12345600}, {"1234,5", 12345000},     {"-12", -120000},
                           {",5", 5000},           {"12.34", std::nullopt},  {"abc", std::nullopt},
                           {"", std::nullopt},     {"1,23456", std::nullopt}};
    for (const Lesen& l : lesen) {
        auto c = waehrungAusText(QString::fromUtf8(l.text));
        if (l.wert) {
            ASSERT_TRUE(c) << l.text;
            EXPECT_EQ(c->zehntausendstel, *l.wert) << l.text;
        } else {
            EXPECT_FALSE(c) << l.text;
        }
    }
}

TEST(Datum, UhrLaesstSichStellen) {
    const QDateTime fest(QDate(2001, 9, 3), QTime(12, 0));
    setzeUhr([fest] { return fest; });
    EXPECT_EQ(jetzt(), fest);
    EXPECT_EQ(heute(), fest.date());
    // Brings back the system clock; otherwise later tests in the same process would live in 2001.
    // The checks above use EXPECT, so this line is reached even if they fail.
    setzeUhr(nullptr);
    EXPECT_NE(heute(), fest.date());
}
