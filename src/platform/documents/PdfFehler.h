/*
 * Turns a Qt PDF load error into a German message naming the file, shared by the view and the PDF
 * functions so that both report alike.
 */
#pragma once
// Why Qt PDF refused a file, in words a user can act on.
#include <QPdfDocument>
#include <QString>

namespace platform::documents {

inline QString pdfLadefehler(QPdfDocument::Error fehler, const QString& name) {
    switch (fehler) {
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("Die PDF-Datei %1 ist mit einem Kennwort geschützt und kann nicht geöffnet werden.")
            .arg(name);
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral(
                   "Die PDF-Datei %1 ist mit einem Schutz versehen, der nicht unterstützt wird, und kann "
                   "nicht geöffnet werden.")
            .arg(name);
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("Die PDF-Datei %1 wurde nicht gefunden.").arg(name);
    // Takes every other value, also the InvalidFileFormat that Navigate passes for a PDF without
    // pages.
    default: return QStringLiteral("Die PDF-Datei %1 ist beschädigt und kann nicht gelesen werden.").arg(name);
    }
}

}  // namespace platform::documents
