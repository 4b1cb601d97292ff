#pragma once
// PDF files: page count, page pictures and text through Qt PDF, and PDF
// files made from page pictures through QPdfWriter. Failures throw
// platform::Error (53 missing file, 75 path/file access, 20009 bad format).
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace platform::documents {

int pdfSeitenzahl(const QString& pfad);
// The size of page `seite` (1-based) in points.
QSizeF pdfSeitengroesse(const QString& pfad, int seite);
// Page 1-based, drawn on white at `dpi`.
QImage pdfSeite(const QString& pfad, int seite, double dpi = 150.0);
// Text of one page (1-based), or of all pages joined by CR LF when 0.
QString pdfText(const QString& pfad, int seite = 0);

// One A4 page per picture file, in list order; each picture is fitted into
// the page with its own aspect ratio (landscape pictures get a landscape
// page). The target appears only when every page was written.
void pdfAusBildern(const QStringList& bildDateien, const QString& ziel);

// The batch converter's call: the list file holds one picture path per line
// (Windows-1252, CR LF); the first `anzahl` of them become the pages.
void pdfAusStapelliste(const QString& listenDatei, const QString& ziel, int anzahl);

}  // namespace platform::documents
