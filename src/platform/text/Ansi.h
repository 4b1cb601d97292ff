#pragma once
// Windows-1252 ("ANSI") text. The five bytes that 1252 leaves undefined
// (81 8D 8F 90 9D) map to the C1 controls of the same value, as Windows does,
// so every byte round-trips.
#include <QByteArray>
#include <QString>

namespace platform::text {

QString fromAnsi(const QByteArray& bytes);
// Characters outside 1252 become '?'.
QByteArray toAnsi(const QString& text);
// True when every character of text has a 1252 byte.
bool isAnsi(const QString& text);
// The characters of text that 1252 has no byte for, each once, in order.
QString nichtAnsi(const QString& text);

}  // namespace platform::text
