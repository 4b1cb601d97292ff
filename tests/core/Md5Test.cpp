/*
 * Pins the MD5 class and core::kennwortDigest() to known digests and checks the steps beneath
 * them: feeding data in pieces, the registers after the start, file input and bit rotation. The
 * class keeps a running state across MD5Update() calls; MD5Final() closes it, and GetValues() then
 * gives the digest. The class writes its hex in upper case, kennwortDigest() in lower case.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/Md5.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

using core::MD5;

namespace {

struct Fall {
    QString eingabe;
    // Lower-case hex, compared as it stands with kennwortDigest() and in upper case with the
    // class.
    const char* digest;
};

// RFC 1321 appendix A.5, then lengths around the padding boundary.
const std::vector<Fall>& faelle() {
    // Padding adds at least 9 bytes, a marker and an 8-byte length. With 55 bytes that just fills
    // one 64-byte block (55 + 9 = 64); from 56 on a second block is needed.
    static const std::vector<Fall> f = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("a"), "0cc175b9c0f1b6a831c399e269772661"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("message digest"), "f96b697d7cb7938d525a2f31aaf161d0"},
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b"},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {QStringLiteral("1234567890").repeated(8), "57edf4a22be3c955ac49da2e2107b67a"},
        {QStringLiteral("x").repeated(55), "04364420e25c512fd958a70738aa8f72"},
        {QStringLiteral("x").repeated(56), "668a72d5ba17f08e62dabcafad6db14b"},
        {QStringLiteral("x").repeated(57), "693037871c4a9d3d8685018905cb530a"},
        {QStringLiteral("x").repeated(63), "7dc2ca208106a2f703567bdff99d8981"},
        {QStringLiteral("x").repeated(64), "c1bb4f81d892b2d57947682aeb252456"},
        {QStringLiteral("x").repeated(65), "1bc932052302d074bdec39795fe00cf6"},
        // One Windows-1252 byte 0xE4, not the two UTF-8 bytes.
        {QStringLiteral("ä"), "c15bcc5577f9fade4b4a3256190a59b0"},
        // Outside the code page: digested as "?".
        {QStringLiteral("Ł"), "d1457b72c3fb323a2671125aef3eab5d"},
    };
    return f;
}

}  // namespace

TEST(Md5, DigestsDerTestfaelleInGrossbuchstaben) {
    MD5 md5;  // one object for every case: each digest starts afresh
    for (const Fall& f : faelle()) {
        const QString erwartet = QString::fromLatin1(f.digest);
        EXPECT_EQ(md5.DigestStrToHexStr(f.eingabe).toStdString(), erwartet.toUpper().toStdString())
            << f.eingabe.size() << " Zeichen";
        EXPECT_EQ(core::kennwortDigest(f.eingabe).toStdString(), f.digest);
    }
}

TEST(Md5, StueckweiseGefuettertWieAmStueck) {
    // Three full blocks of 64 and 16 bytes left over, so MD5Final() also has buffered data to pad.
    const QByteArray daten = QStringLiteral("0123456789abcdef").repeated(13).toLatin1();  // 208 bytes
    MD5 ganz;
    ganz.MD5Update(daten);
    ganz.MD5Final();
    // Sizes around the block length: 1 and 7 fill a block over many calls, 64 matches it exactly,
    // 65 crosses a boundary with each full piece.
    for (int stueck : {1, 7, 55, 63, 64, 65}) {
        MD5 teile;
        // mid() shortens the last piece: with 55 the fourth one starts at 165 and has 43 bytes.
        for (qsizetype i = 0; i < daten.size(); i += stueck) teile.MD5Update(daten.mid(i, stueck));
        teile.MD5Final();
        EXPECT_EQ(teile.GetValues(), ganz.GetValues()) << "Stücke zu " << stueck;
    }
}

// The registers read as signed 32-bit decimals, so B, 0xEFCDAB89, appears as -271733879.
// GetValues() writes each register low byte first: A, 0x67452301, becomes "01234567".
TEST(Md5, RegisterNachInitVorzeichenbehaftet) {
    MD5 md5;
    md5.MD5Init();
    EXPECT_EQ(md5.RegisterA(), QStringLiteral("1732584193"));
    EXPECT_EQ(md5.RegisterB(), QStringLiteral("-271733879"));
    EXPECT_EQ(md5.RegisterC(), QStringLiteral("-1732584194"));
    EXPECT_EQ(md5.RegisterD(), QStringLiteral("271733878"));
    EXPECT_EQ(md5.GetValues(), QStringLiteral("0123456789ABCDEFFEDCBA9876543210"));
}

TEST(Md5, DateiDigest) {
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("bytes.bin"));
    QByteArray alle;
    // Covers each byte value, zero included, so a reader that stops at a zero byte or alters line
    // ends gives another digest.
    for (int i = 0; i < 300; ++i) alle.append(static_cast<char>(i % 256));
    testhilfe::schreibe(pfad, alle);
    MD5 datei, text;
    text.MD5Update(alle);
    text.MD5Final();
    EXPECT_EQ(datei.DigestFileToHexStr(pfad), text.GetValues());

    try {
        // A missing file must raise an error, not yield the digest of empty input.
        datei.DigestFileToHexStr(dir.filePath(QStringLiteral("fehlt.bin")));
        FAIL() << "kein Fehler";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

TEST(Md5, LongLeftRotate) {
    struct R {
        int32_t wert, bits, ergebnis, bitsDanach;
    };
    // The bit count is taken modulo 32. Rotating 0x80000001 by 33 is rotating by 1: the top bit
    // wraps round to the bottom, which gives 3 and leaves 1 in bits.
    const R faelle[] = {
        {1, 1, 2, 1},
        {static_cast<int32_t>(0x80000001u), 33, 3, 1},
        {0x12345678, 0, 0x12345678, 0},
        {0x12345678, 32, 0x12345678, 0},
        {static_cast<int32_t>(0x80000000u), 4, 8, 4},
    };
    for (const R& r : faelle) {
        // Both arguments are changed by the call, the value to the result and the count to its
        // remainder, so the constant table is copied first.
        int32_t v = r.wert, b = r.bits;
        EXPECT_EQ(MD5::LongLeftRotate(v, b), r.ergebnis);
        EXPECT_EQ(v, r.ergebnis);
        EXPECT_EQ(b, r.bitsDanach);
    }
}
