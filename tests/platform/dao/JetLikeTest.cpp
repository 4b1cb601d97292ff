/*
 * Checks Jet-style LIKE matching and text comparison purely in memory, without a database. Each
 * pattern case runs through both the QString matcher and the compiled pattern on UTF-8 bytes,
 * which must agree. Escaped literals are tested by feeding them back into the matcher, and the
 * comparison by using it as a sort order.
 */
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dao/JetLike.h"

using namespace platform::dao::jet;

TEST(DaoJetLike, PatternsMatchLikeJet) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        bool match;
    };
    // Two cases worth tracing. "abcabd" against "*ab?": the first "ab" with "c" leaves "abd" over,
    // so the star must grow to "abc" before "ab?" fits the rest. "100%" against "*[?#]*" fails
    // because # inside brackets means the character itself, not a digit.
    const Case cases[] = {
        {u"Äpfel", u"äpfel", true},  // umlaut case folded
        {u"ÄPFEL", u"*pf*", true},
        {u"Apfel", u"äpfel", false},  // accents count
        {u"straße", u"STRASSE", false},
        {u"Die Straße", u"*STRAẞE*", true},
        {u"STRAẞE", u"straße", true},  // capital sharp s
        {u"Rechnung", u"r?chn*", true},
        {u"Rechnung", u"r?chn", false},
        {u"Nr. 17", u"Nr. ##", true},
        {u"Nr. 1a", u"Nr. ##", false},
        {u"Müller", u"[k-n]*", true},
        {u"Ärger", u"[a-c]*", true},  // a range takes accented letters by their letter
        {u"Zebra", u"[!a-m]*", true},
        {u"Zebra", u"[!z]*", false},
        {u"a*b", u"a[*]b", true},
        {u"axb", u"a[*]b", false},
        {u"100%", u"*[?#]*", false},
        {u"Frage?", u"*[?]", true},
        {u"", u"*", true},
        {u"", u"", true},
        {u"x", u"", false},
        {u"abcabd", u"*ab?", true},  // backtracking past the first candidate
        {u"[Kopie]", u"[[]Kopie]", true},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf16(c.text), pattern = QString::fromUtf16(c.pattern);
        SCOPED_TRACE(text.toStdString() + " LIKE " + pattern.toStdString());
        EXPECT_EQ(like(text, pattern), c.match);
        QByteArray u = text.toUtf8();
        // The length is in bytes, not characters: "Äpfel" has 5 characters but 6 bytes.
        EXPECT_EQ(LikePattern(pattern).matchesUtf8(u.constData(), static_cast<int>(u.size())), c.match);
    }
}

TEST(DaoJetLike, LiteralMatchesOnlyItself) {
    for (QString typed :
         {QStringLiteral("a*b"), QStringLiteral("Frage?"), QStringLiteral("#1"), QStringLiteral("[x]")}) {
        SCOPED_TRACE(typed.toStdString());
        // Unescaped, "#1" would ask for a digit first and "[x]" for a single x, so neither would
        // match its own text.
        EXPECT_TRUE(like(typed + QStringLiteral(" und mehr"), likeLiteral(typed) + QStringLiteral("*")));
        QString other = typed;
        other[0] = u'Q';
        EXPECT_FALSE(like(other, likeLiteral(typed)));
    }
}

TEST(DaoJetLike, SortOrderIsGermanAndCaseBlind) {
    QStringList words = {QStringLiteral("Zebra"),  QStringLiteral("Arzt"),  QStringLiteral("äpfel"),
                         QStringLiteral("Apfel"),  QStringLiteral("Ärger"), QStringLiteral("Strasse"),
                         QStringLiteral("Straße"), QStringLiteral("Strand")};
    // An umlaut sorts with its base letter and decides only a tie: "Ärger" comes before "Arzt"
    // because g precedes z, while "Apfel" precedes "äpfel". std::sort does not keep equal elements
    // in order, so the fixed result also needs "Strasse" and "Straße" to compare as different.
    std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
    EXPECT_EQ(words, (QStringList{QStringLiteral("Apfel"), QStringLiteral("äpfel"), QStringLiteral("Ärger"),
                                  QStringLiteral("Arzt"), QStringLiteral("Strand"), QStringLiteral("Strasse"),
                                  QStringLiteral("Straße"), QStringLiteral("Zebra")}));
    EXPECT_EQ(compareText(QStringLiteral("MÜLLER"), QStringLiteral("müller")), 0);
    EXPECT_NE(compareText(QStringLiteral("Muller"), QStringLiteral("Müller")), 0);
    // By plain character codes "ABCD" would come first; here the letters tie and the shorter text
    // wins.
    EXPECT_LT(compareText(QStringLiteral("abc"), QStringLiteral("ABCD")), 0);
}
