#pragma once
// A view for HTML and plain text that runs no scripts and loads nothing from
// the network: only pictures embedded as data: URLs or lying as local files
// beside the document are shown; links are not followed.
#include <QTextBrowser>
#include <QUrl>

namespace platform::documents {

class HtmlAnsicht : public QTextBrowser {
    Q_OBJECT
public:
    explicit HtmlAnsicht(QWidget* parent = nullptr);

    // HTML with its scripts, styles sheets and frames removed.
    void zeigeHtml(const QString& html, const QUrl& basis = {});
    void zeigeText(const QString& text);

    // Requests refused while the last document was shown (remote pictures).
    const QList<QUrl>& abgelehnt() const { return abgelehnt_; }

    QVariant loadResource(int typ, const QUrl& name) override;

private:
    QList<QUrl> abgelehnt_;
};

// Scripts, event attributes, frames and objects out of an HTML text.
QString ohneSkripte(const QString& html);

}  // namespace platform::documents
