#pragma once
// Detached Ed25519 signatures: a downloaded file is trusted only when its
// signature verifies against the public key the installation keeps.
#include <QByteArray>
#include <QString>

namespace platform::net {

// `schluessel`: the raw 32-byte public key; `signatur`: the raw 64 bytes.
bool ed25519Pruefen(const QByteArray& daten, const QByteArray& signatur, const QByteArray& schluessel);
// The same over a whole file; false when it cannot be read.
bool ed25519DateiPruefen(const QString& datei, const QByteArray& signatur, const QByteArray& schluessel);

}  // namespace platform::net
