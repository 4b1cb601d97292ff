/*
 * Shows one file at a time in a stack of three widgets: an empty one, one for HTML and text, one
 * for PDF pages. Navigate empties the view, chooses the display from the file's first bytes and
 * its type, and records the choice in art_. The other methods ask art_ whether pdf_ or html_ has
 * to answer, so it must match the widget in front. Pages count from 1 here and from 0 in Qt PDF.
 */
#include "platform/documents/Dokumentansicht.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrinter>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

#include "platform/documents/HtmlAnsicht.h"
#include "platform/documents/Pdf.h"
#include "platform/documents/PdfFehler.h"
#include "platform/text/Ansi.h"
#include "platform/text/Error.h"

namespace platform::documents {

namespace {

// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString alsText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call. A text with the byte 0xFC, which UTF-8 never uses, fails here and goes to fromAnsi.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s.startsWith(QChar(0xFEFF)) ? s.mid(1) : s;
    return text::fromAnsi(bytes);
}

}  // namespace

Dokumentansicht::Dokumentansicht(QWidget* parent) : QStackedWidget(parent) {
    leer_ = new QWidget(this);
    html_ = new HtmlAnsicht(this);
    pdf_ = new QPdfDocument(this);
    pdfView_ = new QPdfView(this);
    pdfView_->setDocument(pdf_);
    pdfView_->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    addWidget(leer_);
    addWidget(html_);
    addWidget(pdfView_);
    setCurrentWidget(leer_);
}

Dokumentansicht::~Dokumentansicht() = default;

Dokumentansicht::Art Dokumentansicht::Navigate(const QString& pfad, const QString& dokumenttyp, const QString& name) {
    // Unloading first means that a throw below leaves the empty widget and Art::Keine, not the
    // previous document.
    Unload();
    QFile f(pfad);
    if (!QFileInfo(pfad).isFile()) throw Error(err::FileNotFound, QStringLiteral("Datei nicht gefunden: %1").arg(pfad));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(err::PermissionDenied, QStringLiteral("Datei kann nicht gelesen werden: %1").arg(pfad));
    // peek keeps the read position at the start, so readAll below still gets the whole file. The
    // PDF mark may stand anywhere in these bytes and outranks the type: a PDF named brief.txt is
    // shown as a PDF.
    const QByteArray anfang = f.peek(1024);
    const QString typ = dokumenttyp.isEmpty() ? QFileInfo(pfad).suffix().toUpper() : dokumenttyp.toUpper();
    const QString genannt = name.isEmpty() ? QFileInfo(pfad).fileName() : name;
    const bool pdfInhalt = anfang.contains("%PDF-");
    // A PDF by its name that is none (a web page or a picture so named, a
    // broken header) would show an empty area: it is refused as damaged.
    if (!pdfInhalt && typ == QLatin1String("PDF"))
        throw Error(20009, pdfLadefehler(QPdfDocument::Error::InvalidFileFormat, genannt));
    if (pdfInhalt) {
        f.close();
        const QPdfDocument::Error fehler = pdf_->load(pfad);
        if (fehler != QPdfDocument::Error::None) {
            pdf_->close();
            throw Error(20009, pdfLadefehler(fehler, genannt));
        }
        if (pdf_->pageCount() < 1) {
            pdf_->close();
            throw Error(20009, pdfLadefehler(QPdfDocument::Error::InvalidFileFormat, genannt));
        }
        art_ = Art::Pdf;
        setCurrentWidget(pdfView_);
    } else if (typ == QLatin1String("HTM") || typ == QLatin1String("HTML")) {
        html_->zeigeHtml(alsText(f.readAll()), QUrl::fromLocalFile(QFileInfo(pfad).absoluteFilePath()));
        art_ = Art::Html;
        setCurrentWidget(html_);
    } else if (typ == QLatin1String("TXT") || typ == QLatin1String("CSV") || typ == QLatin1String("LOG") ||
               typ == QLatin1String("XML")) {
        html_->zeigeText(alsText(f.readAll()));
        art_ = Art::Text;
        setCurrentWidget(html_);
    } else {
        art_ = Art::Keine;
        return art_;
    }
    // Reached only once a widget shows the file, so datei_ stays empty for Art::Keine.
    datei_ = pfad;
    return art_;
}

void Dokumentansicht::Unload() {
    pdf_->close();
    html_->clear();
    art_ = Art::Keine;
    datei_.clear();
    setCurrentWidget(leer_);
}

int Dokumentansicht::seitenzahl() const {
    switch (art_) {
    case Art::Pdf: return pdf_->pageCount();
    case Art::Keine: return 0;
    default: return 1;
    }
}

void Dokumentansicht::seiteZeigen(int seite) {
    if (art_ != Art::Pdf || seite < 1 || seite > pdf_->pageCount()) return;
    // The empty point means the top left corner of the page; the current zoom is handed back so
    // that the jump keeps it.
    pdfView_->pageNavigator()->jump(seite - 1, QPointF(), pdfView_->pageNavigator()->currentZoom());
}

int Dokumentansicht::aktuelleSeite() const {
    return art_ == Art::Pdf ? pdfView_->pageNavigator()->currentPage() + 1 : 1;
}

void Dokumentansicht::drucken(QPrinter* drucker, int von, int bis) const {
    if (art_ != Art::Pdf) {
        if (art_ != Art::Keine) html_->drucken(drucker);
        return;
    }
    QPainter maler;
    if (!maler.begin(drucker)) throw Error(482, QStringLiteral("Druckerfehler"));
    const QRect bereich = maler.viewport();
    // Copies the printer cannot make: the range again, from its first page.
    const int kopien = eigeneKopien(*drucker);
    // One loop covers all copies: pages 3 to 5 in two copies run n from 0 to 5 and give i as 3, 4,
    // 5, 3, 4, 5. With bis below von no page is drawn.
    for (int n = 0; n < kopien * (bis - von + 1); ++n) {
        const int i = von + n % (bis - von + 1);
        if (n > 0) drucker->newPage();
        const QSizeF punkte = pdf_->pagePointSize(i - 1);
        // The sheet has already begun, so a page without a size comes out blank and the others
        // keep their places.
        if (punkte.isEmpty()) continue;
        const QSize ziel = punkte.scaled(QSizeF(bereich.size()), Qt::KeepAspectRatio).toSize();
        // Rendered at no more than 200 dpi; the printer scales it up.
        const QSize pixel = (punkte * (200.0 / 72)).toSize().boundedTo(ziel);
        // A page of 595 x 842 points is rendered at 1653 x 2339 pixels, or at the size of ziel
        // where that is smaller.
        maler.drawImage(QRect(bereich.topLeft(), ziel), pdf_->render(i - 1, pixel));
    }
    maler.end();
}

QStringList Dokumentansicht::seitentexte() const {
    // One entry per page, even an empty one, so entry i belongs to page i + 1; without a PDF the
    // list is empty.
    QStringList teile;
    if (art_ == Art::Pdf)
        for (int i = 0; i < pdf_->pageCount(); ++i) teile << pdf_->getAllText(i).text();
    return teile;
}

QString Dokumentansicht::text() const {
    switch (art_) {
    case Art::Pdf: return seitentexte().join(QStringLiteral("\r\n"));
    case Art::Keine: return {};
    default: return html_->toPlainText();
    }
}

}  // namespace platform::documents
