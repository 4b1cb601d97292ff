#include "platform/mailstore/Zeichensatz.h"

#include <QStringDecoder>

#include <array>

#include "platform/text/Ansi.h"

namespace platform::mailstore {

namespace {

const std::array<QByteArray, 4> ansiNamen{"iso-8859-1", "windows-1252", "us-ascii", "latin1"};

}  // namespace

bool ansiZeichensatz(const QByteArray& name) {
    const QByteArray n = name.trimmed().toLower();
    for (const QByteArray& a : ansiNamen)
        if (n == a) return true;
    return false;
}

std::optional<QString> inZeichensatz(const QByteArray& roh, const QByteArray& name) {
    const QByteArray n = name.trimmed().toLower();
    if (n.isEmpty()) return std::nullopt;
    // US-ASCII holds no 8-bit byte: such bytes under that label are the
    // sender's own charset, UTF-8 where they read as it.
    if (n == "us-ascii" || n == "ascii") {
        QStringDecoder utf(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString s = utf.decode(roh);
        if (!utf.hasError()) return s;
    }
    if (ansiZeichensatz(n)) return text::fromAnsi(roh);
    QStringDecoder dec(n.constData());
    if (!dec.isValid()) return std::nullopt;
    return dec.decode(roh);
}

}  // namespace platform::mailstore
