/*
 * Shows HTML or plain text in a text browser and decides in loadResource which resources a
 * document gets. HTML passes through ohneSkripte before it is set; whatever it then asks for is
 * served from data: URLs or local pictures, or noted in abgelehnt_, which starts empty with each
 * document.
 */
#include "platform/documents/HtmlAnsicht.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>

namespace platform::documents {

QString ohneSkripte(const QString& html) {
    static const QRegularExpression bloecke(
        QStringLiteral("<(script|style|iframe|frame|frameset|object|embed|applet)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression einzeln(
        QStringLiteral("<(script|iframe|frame|object|embed|applet|meta|link|base)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = html;
    // Blocks go first, together with their content. Were the single tags removed first, a script
    // would lose its tags and its code would stay behind as visible text.
    s.remove(bloecke);
    s.remove(einzeln);
    return s;
}

int eigeneKopien(const QPrinter& drucker) {
    return drucker.supportsMultipleCopies() ? 1 : std::max(1, drucker.copyCount());
}

void HtmlAnsicht::drucken(QPrinter* drucker) const {
    const int kopien = eigeneKopien(*drucker);
    if (kopien == 1) {
        document()->print(drucker);
        return;
    }
    // The copies one after the other in one document, each from a new page.
    std::unique_ptr<QTextDocument> alle(document()->clone());
    // Taken from the shown document, not from the growing clone, so each pass adds exactly one
    // copy. The clone already holds the first: three copies need two passes.
    const QTextDocumentFragment einmal(document());
    QTextCursor c(alle.get());
    for (int k = 1; k < kopien; ++k) {
        c.movePosition(QTextCursor::End);
        QTextBlockFormat neueSeite;
        neueSeite.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(neueSeite);
        c.insertFragment(einmal);
    }
    alle->print(drucker);
}

HtmlAnsicht::HtmlAnsicht(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

void HtmlAnsicht::zeigeHtml(const QString& html, const QUrl& basis) {
    abgelehnt_.clear();
    // The base must stand before the text is set, because loadResource resolves relative picture
    // names against it.
    document()->setBaseUrl(basis);
    setHtml(ohneSkripte(html));
}

void HtmlAnsicht::zeigeText(const QString& text) {
    abgelehnt_.clear();
    // Clears the folder of an HTML document shown before.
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
