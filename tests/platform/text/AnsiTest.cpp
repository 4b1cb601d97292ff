/*
 * Checks the conversion between QString and Windows-1252 bytes in both directions, and the texts
 * that LoadResString finds by number. A character without a place in the code page turns into "?",
 * which isAnsi reports beforehand.
 */
#include <gtest/gtest.h>

#include "platform/text/Ansi.h"
#include "platform/text/Texte.h"

using namespace platform::text;

TEST(Ansi, AlleBytesUeberlebenHinUndZurueck) {
    QByteArray alle;
    // Includes bytes to which 1252 assigns no character, such as 0x81; they map to the code point
    // of the same value.
    for (int b = 0; b < 256; ++b) alle.append(static_cast<char>(b));
    const QString text = fromAnsi(alle);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), alle);
    EXPECT_TRUE(isAnsi(text));
}

TEST(Ansi, Zeichen) {
    struct Fall {
        QString text;
        QByteArray bytes;
    };
    const Fall faelle[] = {
        {QStringLiteral("ä€"), QByteArray("\xE4\x80", 2)},
        {QStringLiteral("ßÄÖÜ"), QByteArray("\xDF\xC4\xD6\xDC", 4)},
        {QStringLiteral("„“–"), QByteArray("\x84\x93\x96", 3)},
        {QStringLiteral("Ł"), QByteArray("?")},  // not in 1252
        {QString(QChar(0x81)), QByteArray("\x81", 1)},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(toAnsi(f.text), f.bytes) << f.text.toStdString();
        // The replacement "?" has lost its character, so there is no way back to compare.
        if (f.bytes != "?") {
            EXPECT_EQ(fromAnsi(f.bytes), f.text);
        }
    }
    EXPECT_FALSE(isAnsi(QStringLiteral("Łódź")));
}

TEST(Texte, NummerGibtDenTextGenauSoWieGespeichert) {
    EXPECT_EQ(LoadResString(114), QStringLiteral("&Neue Datenbank erstellen"));
    EXPECT_EQ(LoadResString(148), QStringLiteral("Alle Sub-Fenster schließen"));
    EXPECT_EQ(LoadResString(101), LoadResString(101));
    EXPECT_TRUE(LoadResString(999999).isEmpty());
}
