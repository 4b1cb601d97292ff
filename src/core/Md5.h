#pragma once
// MD5 message digest (RFC 1321) as hexadecimal text. Passwords are never
// stored, only the digest of their Windows-1252 bytes.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace core {

class MD5 {
public:
    MD5() { MD5Init(); }

    // State words as signed 32-bit decimal text.
    QString RegisterA() const;
    QString RegisterB() const;
    QString RegisterC() const;
    QString RegisterD() const;

    // Digest of a whole file, 32 upper-case hex digits. Open or read failures
    // throw platform::Error (53 file not found, 75 path/file access error).
    QString DigestFileToHexStr(const QString& FileName);
    // Digest of the text's Windows-1252 bytes ('?' for characters outside it).
    QString DigestStrToHexStr(const QString& SourceString);
    // The state as 32 upper-case hex digits; the digest after MD5Final.
    QString GetValues() const;

    void MD5Init();
    void MD5Final();
    // Feeds InputBuffer[0 .. InputLen-1].
    void MD5Update(int32_t InputLen, const uint8_t* InputBuffer);
    void MD5Update(const QByteArray& bytes);

    // Value rotated left by bits mod 32; the result is left in Value too and
    // bits is left holding bits mod 32.
    static int32_t LongLeftRotate(int32_t& Value, int32_t& bits);

private:
    void transform(const uint8_t* block);

    uint32_t state_[4] = {};
    uint8_t buffer_[64] = {};
    // 64 bits so that files beyond 4 GB still get their true length.
    uint64_t count_ = 0;
};

// The stored form of a password: its digest as 32 lower-case hex digits.
QString kennwortDigest(const QString& kennwort);

}  // namespace core
