#include "platform/ui/Meldungstext.h"

#include <QStringList>

namespace platform::ui {

QString ohneEinzelwort(const QString& text) {
    QStringList zeilen = text.split(QLatin1Char('\n'));
    for (QString& z : zeilen) {
        // Blanks at the ends (the original's texts have some) stay as they are.
        const QString innen = z.trimmed();
        if (innen.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() < 3) continue;
        const qsizetype anfang = z.indexOf(innen);
        z[anfang + innen.lastIndexOf(QLatin1Char(' '))] = QChar(0x00A0);
    }
    return zeilen.join(QLatin1Char('\n'));
}

}  // namespace platform::ui
