#include "platform/documents/HtmlAnsicht.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>

namespace platform::documents {

QString ohneSkripte(const QString& html) {
    static const QRegularExpression bloecke(
        QStringLiteral("<(script|style|iframe|frame|frameset|object|embed|applet)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression einzeln(
        QStringLiteral("<(script|iframe|frame|object|embed|applet|meta|link|base)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = html;
    s.remove(bloecke);
    s.remove(einzeln);
    return s;
}

HtmlAnsicht::HtmlAnsicht(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

void HtmlAnsicht::zeigeHtml(const QString& html, const QUrl& basis) {
    abgelehnt_.clear();
    document()->setBaseUrl(basis);
    setHtml(ohneSkripte(html));
}

void HtmlAnsicht::zeigeText(const QString& text) {
    abgelehnt_.clear();
    document()->setBaseUrl(QUrl());
    setPlainText(text);
}

QVariant HtmlAnsicht::loadResource(int typ, const QUrl& name) {
    const QUrl url = document()->baseUrl().resolved(name);
    if (url.scheme() == QLatin1String("data")) return QTextBrowser::loadResource(typ, name);
    if (typ == QTextDocument::ImageResource && url.isLocalFile()) {
        QFile f(url.toLocalFile());
        if (QFileInfo(f).isFile() && f.open(QIODevice::ReadOnly)) return f.readAll();
        return {};
    }
    abgelehnt_ << url;
    return {};
}

}  // namespace platform::documents
