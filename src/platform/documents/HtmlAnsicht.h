#pragma once
// A view for HTML and plain text that runs no scripts and loads nothing from
// the network: only pictures embedded as data: URLs or lying as local files
// beside the document are shown; links are not followed.
#include <QTextBrowser>
#include <QUrl>

class QPrinter;

namespace platform::documents {

class HtmlAnsicht : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlAnsicht(QWidget* parent = nullptr);

    // HTML with its scripts, styles sheets and frames removed.
    void zeigeHtml(const QString& html, const QUrl& basis = {});
    void zeigeText(const QString& text);
    // Prints what is shown, flowing over the pages, as many times as the
    // printer's copies ask for where it cannot make them itself (a PDF
    // file), each copy from a page of its own.
    void drucken(QPrinter* drucker) const;

    // Requests refused while the last document was shown (remote pictures).
    const QList<QUrl>& abgelehnt() const { return abgelehnt_; }

    QVariant loadResource(int typ, const QUrl& name) override;

private:
    QList<QUrl> abgelehnt_;
};

// The copies a print has to draw itself: those a printer that cannot make
// copies (a PDF file) is asked for, else 1.
int eigeneKopien(const QPrinter& drucker);

// Scripts, event attributes, frames and objects out of an HTML text.
QString ohneSkripte(const QString& html);

}  // namespace platform::documents
