/*
 * Pins down the Visual Basic rules that the functions of the same names follow: number to text,
 * rounding, reading numbers from text, and string functions that count from 1. Errors arrive as
 * platform::Error with the Visual Basic number, 6 for overflow and 13 for a type mismatch.
 */
#include <gtest/gtest.h>

#include "platform/text/Error.h"
#include "platform/text/Vb.h"

using namespace platform::text;

TEST(Vb, Str) {
    // The leading space holds the place of the sign.
    EXPECT_EQ(Str(200LL), QStringLiteral(" 200"));
    EXPECT_EQ(Str(0LL), QStringLiteral(" 0"));
    EXPECT_EQ(Str(-1LL), QStringLiteral("-1"));
    EXPECT_EQ(Str(2.5), QStringLiteral(" 2.5"));
    EXPECT_EQ(Str(0.5), QStringLiteral(" .5"));
    EXPECT_EQ(Str(-0.25), QStringLiteral("-.25"));
}

TEST(Vb, CIntUndCLngRundenZurGeradenZahl) {
    struct Fall {
        double wert;
        int erwartet;
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The range is checked after
    // rounding, so 32767.4 still fits.
    const Fall faelle[] = {{2.5, 2},         {3.5, 4},           {-2.5, -2}, {-3.5, -4}, {1.49, 1},
                           {32767.4, 32767}, {-32768.0, -32768}, {0.5, 0},   {1.5, 2}};
    for (const Fall& f : faelle) {
        EXPECT_EQ(CInt(f.wert), f.erwartet) << f.wert;
        EXPECT_EQ(CLng(f.wert), f.erwartet) << f.wert;
    }
    EXPECT_EQ(CLng(2147483647.0), 2147483647);
}

TEST(Vb, UeberlaufIstFehler6) {
    // 32767.5 rounds to 32768 and is thus just outside the 16-bit range.
    for (double v : {40000.0, 32767.5, -32769.0}) {
        try {
            CInt(v);
            // Reached only if CInt did not throw.
            ADD_FAILURE() << v;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), 6) << v;
        }
    }
    EXPECT_THROW(CLng(2147483648.0), platform::Error);
    EXPECT_NO_THROW(CLng(40000.0));
}

TEST(Vb, CIntVonTextPrueftDenTyp) {
    EXPECT_EQ(CInt(QStringLiteral(" 12 ")), 12);
    // The point is a thousands separator here, whereas Val reads it as the decimal point.
    EXPECT_EQ(CLng(QStringLiteral("1.234")), 1234);
    try {
        CInt(QStringLiteral("abc"));
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

TEST(Vb, Val) {
    struct Fall {
        const char* text;
        double erwartet;
    };
    // Val skips spaces, reads as far as the text makes a number and does not fail: "2e" has no
    // exponent digits and gives 2.
    const Fall faelle[] = {{"", 0},       {"abc", 0},   {"12abc", 12}, {" 1 2 3", 123}, {"-3.5x", -3.5}, {"1.2.3", 1.2},
                           {"&HFF", 255}, {"&o17", 15}, {"2e3", 2000}, {"2e", 2},       {"  -7", -7},    {".5", 0.5}};
    for (const Fall& f : faelle) EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(f.text)), f.erwartet) << f.text;
}

TEST(Vb, IsNumeric) {
    EXPECT_TRUE(IsNumeric(QStringLiteral("12")));
    EXPECT_TRUE(IsNumeric(QStringLiteral("-1.234,50")));
    EXPECT_FALSE(IsNumeric(QStringLiteral("")));
    EXPECT_FALSE(IsNumeric(QStringLiteral("1,2,3")));
    EXPECT_FALSE(IsNumeric(QStringLiteral("12a")));
}

TEST(Vb, GrossschreibungLaesstSzStehen) {
    // The ß stays one letter, so the length does not change.
    EXPECT_EQ(UCase(QStringLiteral("straße")), QStringLiteral("STRAßE"));
    EXPECT_EQ(UCase(QStringLiteral("äöü")), QStringLiteral("ÄÖÜ"));
    EXPECT_EQ(LCase(QStringLiteral("ÄB")), QStringLiteral("äb"));
}

TEST(Vb, TextFunktionen) {
    // Only spaces are trimmed; the tab stops it, and the space before the tab stays.
    EXPECT_EQ(Trim(QStringLiteral("  a b \t ")), QStringLiteral("a b \t"));
    EXPECT_EQ(Mid(QStringLiteral("Vellura"), 2, 3), QStringLiteral("ell"));
    EXPECT_EQ(Mid(QStringLiteral("Vellura"), 5), QStringLiteral("ura"));
    EXPECT_EQ(InStr(QStringLiteral("a.b.c"), QStringLiteral(".")), 2);
    // The search starts at position 3, but the result still counts from the start of the text.
    EXPECT_EQ(InStr(QStringLiteral("a.b.c"), QStringLiteral("."), 3), 4);
    EXPECT_EQ(InStr(QStringLiteral("abc"), QStringLiteral("x")), 0);
    EXPECT_EQ(Left(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(Right(QStringLiteral("abc"), 2), QStringLiteral("bc"));
    // Position 0 does not exist and raises an error, while a length beyond the end is simply cut.
    EXPECT_THROW(Mid(QStringLiteral("abc"), 0), platform::Error);
}

TEST(Vb, Fehlertext) {
    EXPECT_EQ(platform::fehlerText(platform::Error(53, QStringLiteral("Datei nicht gefunden"))),
              QStringLiteral("Es ist folgender Fehler aufgetreten: 53 - Datei nicht gefunden"));
}
