#include "platform/text/Error.h"

#include <cerrno>

namespace platform {

Error dateifehler(int e) {
    switch (e) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Error(err::DiskFull, QStringLiteral("Datenträger voll"));
    case EACCES:
    case EPERM:
    case EROFS: return Error(err::PermissionDenied, QStringLiteral("Zugriff verweigert"));
    case EIO: return Error(57, QStringLiteral("Fehler beim Lesen oder Schreiben auf dem Datenträger"));
    case ENOENT:
    case ENOTDIR: return Error(err::PathNotFound, QStringLiteral("Pfad nicht gefunden"));
    default: return Error(err::FileAccess, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    }
}

QString fehlerText(long number, const QString& description) {
    return QStringLiteral("Es ist folgender Fehler aufgetreten: ") + QString::number(number) + QStringLiteral(" - ") +
           description;
}

}  // namespace platform
