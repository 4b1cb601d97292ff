#include "platform/imaging/Miniaturen.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/imaging/Bilddatei.h"
#include "platform/text/Error.h"

namespace platform::imaging {

QImage miniatur(const QString& pfad, QSize groesse) {
    const QImage seite = ladeSeite(pfad);
    const QImage klein = seite.scaled(groesse, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return klein.isNull() ? seite : klein;
}

long miniaturenDurchsuchen(const QString& ordner, const QString& maske, QSize groesse,
                           const MiniaturBereit& bereit) {
    QDir dir(ordner);
    if (!dir.exists()) return err::DateiFehlt;
    const QString filter = (maske.isEmpty() || maske == QLatin1String("*.*")) ? QStringLiteral("*") : maske;
    const QStringList namen =
        dir.entryList({filter}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : namen) {
        const QString pfad = dir.filePath(name);
        QImage bild;
        long status = 0;
        try {
            bild = miniatur(pfad, groesse);
        } catch (const Error& e) {
            status = e.number();
        }
        if (!bereit(pfad, bild, status)) return err::Abgebrochen;
        QCoreApplication::processEvents();
    }
    return 0;
}

}  // namespace platform::imaging
