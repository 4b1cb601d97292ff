/*
 * Checks Ed25519 signatures with OpenSSL. The file variant maps or reads the whole file and hands
 * its bytes to the byte variant, which alone decides; failures along the way count as not
 * verified.
 */
#include "platform/net/Signatur.h"

#include <QFile>

#include <memory>
#include <openssl/evp.h>

namespace platform::net {

bool ed25519Pruefen(const QByteArray& daten, const QByteArray& signatur, const QByteArray& schluessel) {
    if (schluessel.size() != 32 || signatur.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(schluessel.constData()), 32),
        EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL refuses one here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means verified; 0 (mismatch) and negative values (error) both give false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signatur.constData()),
                            static_cast<size_t>(signatur.size()),
                            reinterpret_cast<const unsigned char*>(daten.constData()),
                            static_cast<size_t>(daten.size())) == 1;
}

bool ed25519DateiPruefen(const QString& datei, const QByteArray& signatur, const QByteArray& schluessel) {
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Ed25519 signs the message as a whole: map the file rather than copy it.
    const qint64 n = f.size();
    // An empty file cannot be mapped.
    if (n == 0) return ed25519Pruefen(QByteArray(), signatur, schluessel);
    uchar* p = f.map(0, n);
    if (!p) return ed25519Pruefen(f.readAll(), signatur, schluessel);
    // fromRawData does not copy, so the check must be over before the unmap.
    const bool ok = ed25519Pruefen(QByteArray::fromRawData(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)),
                                   signatur, schluessel);
    f.unmap(p);
    return ok;
}

}  // namespace platform::net
