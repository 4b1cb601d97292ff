#include "platform/text/Error.h"

namespace platform {

QString fehlerText(long number, const QString& description) {
    return QStringLiteral("Es ist folgender Fehler aufgetreten: ") + QString::number(number) +
           QStringLiteral(" - ") + description;
}

}  // namespace platform
