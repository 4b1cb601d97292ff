/*
 * Checks Ed25519 verification against signatures made on the spot with OpenSSL, so no key or
 * signature is stored with the tests. One table of good and spoiled inputs runs through both entry
 * points, the one for data in memory and the one for a file, and both must give the same verdict.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <openssl/evp.h>

#include "platform/net/Signatur.h"
#include "support/TestSupport.h"

using platform::net::ed25519DateiPruefen;
using platform::net::ed25519Pruefen;

namespace {

// A fresh key pair that signs and hands out its raw public key; it owns the OpenSSL key and frees
// it at the end.
struct Paar {
    Paar() : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
    QByteArray oeffentlich() const {
        unsigned char b[32];
        // In: the size of the buffer; out: the bytes written, 32 for an Ed25519 public key.
        size_t n = sizeof b;
        EVP_PKEY_get_raw_public_key(key.get(), b, &n);
        return QByteArray(reinterpret_cast<char*>(b), static_cast<qsizetype>(n));
    }
    QByteArray signieren(const QByteArray& d) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // No digest is named, because Ed25519 does its own hashing; for the same reason the data
        // is signed in a single call instead of piece by piece.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        unsigned char s[64];
        size_t n = sizeof s;
        EVP_DigestSign(ctx.get(), s, &n, reinterpret_cast<const unsigned char*>(d.constData()),
                       static_cast<size_t>(d.size()));
        return QByteArray(reinterpret_cast<char*>(s), static_cast<qsizetype>(n));
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
};

TEST(Signatur, NurDieEchteSignaturPasst) {
    const Paar paar, fremd;
    const QByteArray daten = testhilfe::alleBytes().repeated(40);
    const QByteArray sig = paar.signieren(daten);
    QByteArray gekippt = daten;
    // One flipped bit in the middle. The index needs at least 126 bytes from alleBytes(), as 40 *
    // 126 = 5040.
    gekippt[5000] = static_cast<char>(gekippt[5000] ^ 1);
    QByteArray sigGekippt = sig;
    sigGekippt[0] = static_cast<char>(sigGekippt[0] ^ 0x80);
    struct Fall {
        const char* name;
        QByteArray daten, sig, schluessel;
        bool ok;
    };
    // Empty data with its own signature is valid, while an empty key or a 63-byte signature gives
    // false like any mismatch.
    const Fall faelle[] = {
        {"echt", daten, sig, paar.oeffentlich(), true},
        {"ein Bit anders", gekippt, sig, paar.oeffentlich(), false},
        {"abgeschnitten", daten.left(daten.size() - 1), sig, paar.oeffentlich(), false},
        {"Signatur verdorben", daten, sigGekippt, paar.oeffentlich(), false},
        {"fremder Schluessel", daten, sig, fremd.oeffentlich(), false},
        {"Signatur zu kurz", daten, sig.left(63), paar.oeffentlich(), false},
        {"kein Schluessel", daten, sig, QByteArray(), false},
        {"leere Daten", QByteArray(), paar.signieren(QByteArray()), paar.oeffentlich(), true},
    };
    QTemporaryDir dir;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(ed25519Pruefen(f.daten, f.sig, f.schluessel), f.ok);
        // The case name serves as file name, so no case reads another's data.
        const QString datei = dir.filePath(QString::fromUtf8(f.name));
        testhilfe::schreibe(datei, f.daten);
        EXPECT_EQ(ed25519DateiPruefen(datei, f.sig, f.schluessel), f.ok);
    }
    EXPECT_FALSE(ed25519DateiPruefen(dir.filePath(QStringLiteral("fehlt")), sig, paar.oeffentlich()));
}

}  // namespace
