/*
 * Computes MD5 digests piece by piece: initialising sets the state words, updates take chunks of
 * any length, and finalising pads the message so that the state becomes the digest. Full 64-byte
 * blocks go through the transform at once, while a remainder waits in the buffer for later data.
 * After finalising, the state must be initialised again before new input; the text and file
 * digests do this themselves, so one object can serve repeatedly.
 */
#include "core/Md5.h"

#include <QFile>

#include <algorithm>

#include "platform/text/Ansi.h"
#include "platform/text/Error.h"

namespace core {
namespace {

// One additive constant for each of the 64 steps, indexed by step number; a single changed value
// alters the digests, those of passwords included.
constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Rotation amounts by step: within each group of 16 steps the same four values repeat.
constexpr int kS[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// Zero is handled apart because shifting a 32-bit value by 32 is undefined. n must lie in 0 to 31.
inline uint32_t rotl(uint32_t x, int n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }

// Words with the top bit set come out negative: 0xffffffff becomes "-1".
QString signiert(uint32_t w) { return QString::number(static_cast<int32_t>(w)); }

}  // namespace

QString MD5::RegisterA() const { return signiert(state_[0]); }
QString MD5::RegisterB() const { return signiert(state_[1]); }
QString MD5::RegisterC() const { return signiert(state_[2]); }
QString MD5::RegisterD() const { return signiert(state_[3]); }

void MD5::MD5Init() {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    // The fill level of the buffer is derived from this count, so zero also discards leftover
    // bytes.
    count_ = 0;
}

void MD5::transform(const uint8_t* block) {
    uint32_t m[16];
    // Words are assembled low byte first whatever the host's byte order: 01 02 03 04 becomes
    // 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each group of 16 steps has its own mixing function and order of message words: step 16
        // takes word 1, step 32 word 5 and step 48 word 0.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d is saved because it becomes the next a, and d is overwritten first. The sum
        // below still needs the old a and b, so a is replaced last.
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kK[i] + m[g], kS[i]);
        a = t;
    }
    // Adding to the previous state, modulo 2^32, chains this block to those before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void MD5::MD5Update(int32_t InputLen, const uint8_t* InputBuffer) {
    if (InputLen <= 0) return;
    // Taken before the count rises, since it tells how many bytes already wait in the buffer.
    size_t voll = static_cast<size_t>(count_ % 64);
    count_ += static_cast<uint32_t>(InputLen);
    size_t i = 0;
    const size_t n = static_cast<size_t>(InputLen);
    if (voll > 0) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 end up at
        // the start of the buffer.
        const size_t fehlt = 64 - voll;
        if (n < fehlt) {
            std::copy(InputBuffer, InputBuffer + n, buffer_ + voll);
            return;
        }
        std::copy(InputBuffer, InputBuffer + fehlt, buffer_ + voll);
        transform(buffer_);
        i = fehlt;
    }
    for (; i + 64 <= n; i += 64) transform(InputBuffer + i);
    std::copy(InputBuffer + i, InputBuffer + n, buffer_);
}

void MD5::MD5Update(const QByteArray& bytes) {
    MD5Update(static_cast<int32_t>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.constData()));
}

void MD5::MD5Final() {
    // Taken before padding, because MD5Update() counts the padding bytes as well.
    const uint64_t bits = count_ * 8;
    uint8_t pad[72] = {0x80};
    const size_t rest = static_cast<size_t>(count_ % 64);
    // Fills up to 56 modulo 64 and adds at least one byte: a rest of 55 needs 1, a rest of 56
    // needs 64. With the 8 length bytes that makes at most 72, the size of pad.
    const size_t padLen = rest < 56 ? 56 - rest : 120 - rest;
    for (int i = 0; i < 8; ++i) pad[padLen + i] = static_cast<uint8_t>(bits >> (8 * i));
    MD5Update(static_cast<int32_t>(padLen + 8), pad);
}

QString MD5::GetValues() const {
    static const char* hex = "0123456789ABCDEF";
    QString s;
    s.reserve(32);
    for (uint32_t w : state_)
        for (int i = 0; i < 4; ++i) {
            // Low byte first again: a word 0x67452301 prints as "01234567".
            const uint8_t b = static_cast<uint8_t>(w >> (8 * i));
            s += QLatin1Char(hex[b >> 4]);
            s += QLatin1Char(hex[b & 15]);
        }
    return s;
}

QString MD5::DigestStrToHexStr(const QString& SourceString) {
    MD5Init();
    MD5Update(platform::text::toAnsi(SourceString));
    MD5Final();
    return GetValues();
}

QString MD5::DigestFileToHexStr(const QString& FileName) {
    QFile f(FileName);
    if (!f.exists()) throw platform::Error(platform::err::FileNotFound, QStringLiteral("Datei nicht gefunden"));
    if (!f.open(QIODevice::ReadOnly)) throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    MD5Init();
    while (!f.atEnd()) {
        const QByteArray block = f.read(64 * 1024);
        // An empty block alone is harmless, but with an error set the digest would cover only part
        // of the file.
        if (block.isEmpty() && f.error() != QFileDevice::NoError)
            throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
        MD5Update(block);
    }
    MD5Final();
    return GetValues();
}

int32_t MD5::LongLeftRotate(int32_t& Value, int32_t& bits) {
    // The remainder keeps its sign in C++: -3 stays -3 in bits, while n becomes 29, a rotation to
    // the right by 3.
    bits %= 32;
    const int n = (bits + 32) % 32;
    Value = static_cast<int32_t>(rotl(static_cast<uint32_t>(Value), n));
    return Value;
}

QString kennwortDigest(const QString& kennwort) {
    MD5 md5;
    // GetValues() writes A to F in upper case, the stored form has them in lower case.
    return md5.DigestStrToHexStr(kennwort).toLower();
}

}  // namespace core
