/*
 * Reads page counts, sizes, pictures and text out of PDF files, and builds PDF files from
 * pictures. Each reading function opens the file anew through Geladen, checks the page number and
 * then counts from 0 for Qt PDF. Writing goes through a temporary file that is renamed to the
 * target as the last step; every failure leaves by way of fehler as an exception.
 */
#include "platform/documents/Pdf.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cstdio>
#include <sys/stat.h>

#include "platform/documents/PdfFehler.h"
#include "platform/text/Ansi.h"
#include "platform/text/Error.h"

namespace platform::documents {

namespace {

constexpr long kFormat = 20009;
constexpr long kZugriff = 75;

[[noreturn]] void fehler(long nummer, const QString& text) { throw Error(nummer, text); }

// Once constructed, it holds a loaded document; otherwise the constructor has thrown. The file is
// looked for first, so that a missing one is reported as such and not as a bad format.
struct Geladen {
    QPdfDocument doc;
    explicit Geladen(const QString& pfad) {
        if (!QFileInfo(pfad).isFile()) fehler(err::FileNotFound, QStringLiteral("Datei nicht gefunden: %1").arg(pfad));
        const QPdfDocument::Error e = doc.load(pfad);
        if (e != QPdfDocument::Error::None) fehler(kFormat, pdfLadefehler(e, QFileInfo(pfad).fileName()));
    }
};

// Must run before seite - 1 is used as an index; it rejects 0 and negative numbers too.
void seitePruefen(const QPdfDocument& doc, int seite) {
    if (seite < 1 || seite > doc.pageCount())
        fehler(err::InvalidProcedureCall, QStringLiteral("Seite %1 ist nicht vorhanden.").arg(seite));
}

}  // namespace

int pdfSeitenzahl(const QString& pfad) {
    Geladen g(pfad);
    return g.doc.pageCount();
}

QSizeF pdfSeitengroesse(const QString& pfad, int seite) {
    Geladen g(pfad);
    seitePruefen(g.doc, seite);
    return g.doc.pagePointSize(seite - 1);
}

QImage pdfSeite(const QString& pfad, int seite, double dpi) {
    Geladen g(pfad);
    seitePruefen(g.doc, seite);
    const QSizeF pt = g.doc.pagePointSize(seite - 1);
    // Points are 1/72 inch: 595 x 842 points at 150 dpi give 1240 x 1754 pixels. At least 1 pixel
    // each way keeps the image valid for very small pages or resolutions.
    const QSize groesse(qMax(1, qRound(pt.width() * dpi / 72)), qMax(1, qRound(pt.height() * dpi / 72)));
    const QImage roh = g.doc.render(seite - 1, groesse);
    // Qt PDF leaves unpainted areas transparent, so the page is laid over a white image without an
    // alpha channel.
    QImage bild(groesse, QImage::Format_RGB32);
    bild.fill(Qt::white);
    QPainter p(&bild);
    p.drawImage(0, 0, roh);
    return bild;
}

QString pdfText(const QString& pfad, int seite) {
    Geladen g(pfad);
    if (seite != 0) {
        seitePruefen(g.doc, seite);
        return g.doc.getAllText(seite - 1).text();
    }
    QStringList teile;
    for (int i = 0; i < g.doc.pageCount(); ++i) teile << g.doc.getAllText(i).text();
    return teile.join(QStringLiteral("\r\n"));
}

void pdfAusBildern(const QStringList& dateien, const QString& ziel) {
    if (dateien.isEmpty()) fehler(err::InvalidProcedureCall, QStringLiteral("Keine Seiten für die PDF-Datei."));
    // All pictures first: a bad one must not leave half a PDF behind.
    QList<QImage> bilder;
    for (const QString& d : dateien) {
        if (!QFileInfo(d).isFile()) fehler(err::FileNotFound, QStringLiteral("Datei nicht gefunden: %1").arg(d));
        QImageReader leser(d);
        // The content decides the format, so a picture with the wrong extension can still be read.
        leser.setDecideFormatFromContent(true);
        QImage b = leser.read();
        if (b.isNull()) fehler(kFormat, QStringLiteral("Bild kann nicht gelesen werden: %1").arg(d));
        bilder << b;
    }
    const QFileInfo info(ziel);
    // Placed in the target's folder because rename cannot move a file to another file system. If
    // anything below throws, the destructor removes it.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.pdf-XXXXXX.tmp"));
    if (!temp.open()) fehler(kZugriff, QStringLiteral("Die PDF-Datei kann nicht angelegt werden: %1").arg(ziel));
    {
        QPdfWriter writer(&temp);
        writer.setCreator(QStringLiteral("Belegarium"));
        writer.setResolution(300);
        auto layoutFuer = [](const QImage& b) {
            return QPageLayout(QPageSize(QPageSize::A4),
                               b.width() > b.height() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
        };
        // The first page takes its layout when the painter begins, each later one at newPage, so
        // the layout is set before either call.
        writer.setPageLayout(layoutFuer(bilder.first()));
        QPainter p;
        if (!p.begin(&writer))
            fehler(kZugriff, QStringLiteral("Die PDF-Datei kann nicht geschrieben werden: %1").arg(ziel));
        for (int i = 0; i < bilder.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutFuer(bilder[i]));
                if (!writer.newPage())
                    fehler(kZugriff, QStringLiteral("Die PDF-Datei kann nicht geschrieben werden: %1").arg(ziel));
            }
            // Measured for every page, since width and height change places with the orientation.
            // In a box of 2000 x 3000 a square picture becomes 2000 x 2000 and starts at y = 500.
            const QRectF box(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
            const QSizeF s = QSizeF(bilder[i].size()).scaled(box.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s), bilder[i]);
        }
        if (!p.end()) fehler(kZugriff, QStringLiteral("Die PDF-Datei kann nicht geschrieben werden: %1").arg(ziel));
    }
    // Flushing brings out write errors still waiting in the buffer, such as a full disk, before
    // the target is touched.
    if (!temp.flush() || temp.error() != QFileDevice::NoError)
        fehler(kZugriff, QStringLiteral("Die PDF-Datei kann nicht geschrieben werden: %1").arg(ziel));
    // Readable for others, set on the open file: a mode set by name after
    // the rename would follow a link put there meanwhile.
    (void)::fchmod(temp.handle(), 0644);
    temp.close();
    // Replaces an existing target in one step; until then the old file stays as it was.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(ziel).constData()) != 0)
        fehler(kZugriff, QStringLiteral("Die PDF-Datei kann nicht geschrieben werden: %1").arg(ziel));
}

void pdfAusStapelliste(const QString& listenDatei, const QString& ziel, int anzahl) {
    QFile f(listenDatei);
    if (!f.open(QIODevice::ReadOnly))
        fehler(err::FileNotFound, QStringLiteral("Datei nicht gefunden: %1").arg(listenDatei));
    QStringList dateien;
    for (const QByteArray& zeile : f.readAll().split('\n')) {
        // Trimming also takes off the CR of each line end. Blank lines are skipped and do not
        // count towards anzahl.
        const QString pfad = text::fromAnsi(zeile).trimmed();
        if (!pfad.isEmpty()) dateien << pfad;
    }
    // A longer list is accepted, a shorter one is not: of five paths, 3 takes the first three and
    // 6 throws.
    if (anzahl < 1 || anzahl > dateien.size())
        fehler(err::InvalidProcedureCall,
               QStringLiteral("Die Liste nennt %1 Seiten, erwartet sind %2.").arg(dateien.size()).arg(anzahl));
    pdfAusBildern(dateien.mid(0, anzahl), ziel);
}

}  // namespace platform::documents
