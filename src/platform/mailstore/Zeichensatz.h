#pragma once
// The charset names of mail parts and vCard lines, read the one way.
#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::mailstore {

// True for the names read as ANSI (Windows-1252, which holds ISO-8859-1 and
// US-ASCII): senders label Windows text with any of them. Case and the
// blanks around the name do not count.
bool ansiZeichensatz(const QByteArray& name);

// `roh` in the charset `name`: an ANSI name as ANSI (US-ASCII over bytes
// that read as UTF-8 as UTF-8: it holds no 8-bit byte), any other name the
// converter knows through it. nullopt for an empty or an unknown name; the
// caller decides what such a text is.
std::optional<QString> inZeichensatz(const QByteArray& roh, const QByteArray& name);

}  // namespace platform::mailstore
