/*
 * Maps errno values to the program's numbered errors and puts numbered errors into one message
 * sentence, either as a plain string or as a Meldetext whose parts stay apart.
 */
#include "platform/text/Error.h"

#include <cerrno>

namespace platform {

Error dateifehler(int e) {
    switch (e) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Error(err::DiskFull, "Datenträger voll");
    case EACCES:
    case EPERM:
    case EROFS: return Error(err::PermissionDenied, "Zugriff verweigert");
    case EIO: return Error(57, "Fehler beim Lesen oder Schreiben auf dem Datenträger");
    case ENOENT:
    case ENOTDIR: return Error(err::PathNotFound, "Pfad nicht gefunden");
    default: return Error(err::FileAccess, "Fehler beim Zugriff auf Pfad/Datei");
    }
}

QString fehlerText(long number, const QString& description) {
    return QStringLiteral("Es ist folgender Fehler aufgetreten: ") + QString::number(number) + QStringLiteral(" - ") +
           description;
}

Meldetext fehlerMeldung(long number, const Meldetext& description) {
    // The number fills %1 first, leaving %2 for the description, which keeps its own wording and
    // values for the log.
    return Meldetext("Es ist folgender Fehler aufgetreten: %1 - %2").arg(Zahl{number}).arg(description);
}

}  // namespace platform
