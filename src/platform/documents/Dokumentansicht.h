#pragma once
// The document view beside the page image: PDF through Qt PDF, HTML and
// text through HtmlAnsicht. Other types have no view here; their callers
// open them in their own application.
#include <QStackedWidget>
#include <QStringList>

class QPdfDocument;
class QPdfView;
class QPrinter;

namespace platform::documents {

class HtmlAnsicht;

class Dokumentansicht : public QStackedWidget {
    Q_OBJECT
public:
    enum class Art { Keine, Pdf, Html, Text };

    explicit Dokumentansicht(QWidget* parent = nullptr);
    ~Dokumentansicht() override;

    // Shows the file by its content (PDF) or its type (HTM/HTML, TXT and
    // other text): `typ` where the caller knows it (a file without a usable
    // extension recognised by its content), else the file's extension.
    // Throws platform::Error for a missing or unreadable file, and 20009 for
    // a PDF that shows nothing (not one, damaged, no pages), naming it
    // `name` where given (a temporary copy's own name means nothing to the
    // user); Art::Keine means the type has no view here.
    Art Navigate(const QString& pfad, const QString& typ = {}, const QString& name = {});
    // Lets go of the file.
    void Unload();

    Art art() const { return art_; }
    QString datei() const { return datei_; }
    int seitenzahl() const;
    // A PDF scrolled to page `seite` (1-based); the page at the top.
    void seiteZeigen(int seite);
    int aktuelleSeite() const;
    // Everything the view shows as text (for the full-text index).
    QString text() const;
    // A PDF's text layer page by page (empty for a scanned page).
    QStringList seitentexte() const;
    // Prints what is shown: text and HTML flow over the pages; pages `von`
    // to `bis` of a PDF, each fitted into the printable area with its own
    // proportions. Throws platform::Error 482 when the printer refuses.
    void drucken(QPrinter* drucker, int von, int bis) const;

    HtmlAnsicht* htmlAnsicht() const { return html_; }
    QPdfView* pdfAnsicht() const { return pdfView_; }

private:
    Art art_ = Art::Keine;
    QString datei_;
    QPdfDocument* pdf_ = nullptr;
    QPdfView* pdfView_ = nullptr;
    HtmlAnsicht* html_ = nullptr;
    QWidget* leer_ = nullptr;
};

}  // namespace platform::documents
