/*
 * Looks up numbered texts in a table read from an embedded resource. The first LoadResString()
 * call parses the resource, and later calls share the result; if it cannot be opened, the table
 * stays empty for the whole run.
 */
#include "platform/text/Texte.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

// Outside the namespace because Q_INIT_RESOURCE declares a global function and does not work
// within one.
static void initTexteResource() { Q_INIT_RESOURCE(texte); }

namespace platform::text {
namespace {

// Texte.txt: "<number><TAB><text>", UTF-8; "\n" and "\r" and "\t" escaped,
// "\\" for a backslash, so texts can keep their exact line breaks and blanks.
QHash<int, QString> ladeTexte() {
    initTexteResource();
    QHash<int, QString> texte;
    QFile f(QStringLiteral(":/belegarium/Texte.txt"));
    if (!f.open(QIODevice::ReadOnly)) return texte;
    const QString all = QString::fromUtf8(f.readAll());
    for (const QString& line : all.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        int tab = static_cast<int>(line.indexOf(QLatin1Char('\t')));
        if (tab <= 0) continue;
        bool ok = false;
        int id = line.left(tab).toInt(&ok);
        if (!ok) continue;
        QString raw = line.mid(tab + 1), text;
        for (int i = 0; i < raw.size(); ++i) {
            // Each escape is consumed as a pair, so an escaped backslash before an "n" does not
            // become a line break. An unknown escape yields its second character, and a lone
            // backslash at the end is kept.
            if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
                QChar n = raw[++i];
                text += n == QLatin1Char('n')   ? QChar('\n')
                        : n == QLatin1Char('r') ? QChar('\r')
                        : n == QLatin1Char('t') ? QChar('\t')
                                                : n;
            } else {
                text += raw[i];
            }
        }
        // When a number occurs twice, the later line wins.
        texte.insert(id, text);
    }
    return texte;
}

}  // namespace

QString LoadResString(int id) {
    static const QHash<int, QString> texte = ladeTexte();
    return texte.value(id);
}

}  // namespace platform::text
