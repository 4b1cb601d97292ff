/*
 * Converts between Windows-1252 bytes and Unicode text through one table for 0x80 to 0x9F; outside
 * that range byte and code point are equal. Decoding indexes the table, and the other functions
 * search it backwards through byteOf.
 */
#include "platform/text/Ansi.h"

#include <QList>

#include <array>

namespace platform::text {
namespace {

// 0x80-0x9F; the undefined five keep their own value as C1 controls.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives -1 when there is no byte. The euro sign 0x20AC is entry 0 and gives 0x80; U+0080 itself is
// not in the table and gives -1.
int byteOf(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[static_cast<size_t>(i)] == c) return 0x80 + i;
    return -1;
}

}  // namespace

QString fromAnsi(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b)));
    }
    return out;
}

QByteArray toAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so a character beyond U+FFFF becomes two question marks.
    for (QChar c : text) {
        int b = byteOf(c.unicode());
        out.append(static_cast<char>(b < 0 ? '?' : b));
    }
    return out;
}

bool isAnsi(const QString& text) {
    for (QChar c : text)
        if (byteOf(c.unicode()) < 0) return false;
    return true;
}

QString nichtAnsi(const QString& text) {
    QString out;
    for (char32_t c : text.toUcs4()) {
        // The range test must precede the cast, which would cut U+10041 down to 0x41, an "A".
        if (c <= 0xFFFF && byteOf(static_cast<char16_t>(c)) >= 0) continue;
        const QString zeichen = QString::fromUcs4(&c, 1);
        if (!out.contains(zeichen)) out += zeichen;
    }
    return out;
}

}  // namespace platform::text
