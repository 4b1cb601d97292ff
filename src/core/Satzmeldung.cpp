/*
 * Provides the one shared notifier object and decides whether two paths lead to the same file.
 */
#include "core/Satzmeldung.h"

#include <QFileInfo>

namespace core {

Satzmeldungen& Satzmeldungen::instanz() {
    static Satzmeldungen m;
    return m;
}

bool dieselbeDatei(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QString ka = QFileInfo(a).canonicalFilePath(), kb = QFileInfo(b).canonicalFilePath();
    // A missing file has an empty canonical path, so the absolute spellings decide then.
    if (!ka.isEmpty() && !kb.isEmpty()) return ka == kb;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace core
