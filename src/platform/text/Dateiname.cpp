/*
 * Turns any text into a file name that both Windows and Linux accept, and finds a free variant
 * when a name is taken. Cleaning drops the path, replaces or removes forbidden characters, defuses
 * device names and finally limits the length.
 */
#include "platform/text/Dateiname.h"

#include <QRegularExpression>

#include <algorithm>

namespace platform::text {

namespace {

bool istGeraetename(const QString& name) {
    // Windows opens a device for these whatever the extension.
    static const QRegularExpression geraet(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The stem ends at the first dot, so "nul.tar.gz" counts as a device while "COM10" does not.
    const QString stamm = name.section(QLatin1Char('.'), 0, 0).trimmed();
    return geraet.match(stamm).hasMatch();
}

// Cuts the stem so the UTF-8 form fits; the extension stays when it is short.
QString kuerzen(const QString& name, int maxBytes) {
    if (name.toUtf8().size() <= maxBytes) return name;
    const int punkt = name.lastIndexOf(QLatin1Char('.'));
    // The limit of 16 includes the dot; a leading dot as in ".profile" starts no extension.
    QString endung = punkt > 0 && name.size() - punkt <= 16 ? name.mid(punkt) : QString();
    QString stamm = name.left(name.size() - endung.size());
    const int platz = maxBytes - static_cast<int>(endung.toUtf8().size());
    while (!stamm.isEmpty() && stamm.toUtf8().size() > platz) {
        stamm.chop(1);
        // A high surrogate at the end has just lost its second half and must go too.
        if (!stamm.isEmpty() && stamm.back().isHighSurrogate()) stamm.chop(1);
    }
    return stamm + endung;
}

}  // namespace

QString sichererDateiname(const QString& name, const QString& ersatz) {
    QString s = name;
    // "C:\tmp\a.txt" and "C:a.txt" both leave "a.txt".
    const int trenner =
        std::max({s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')), s.lastIndexOf(QLatin1Char(':'))});
    if (trenner >= 0) s = s.mid(trenner + 1);

    QString sauber;
    sauber.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) continue;
        if (QStringLiteral("<>\"|?*").contains(c)) {
            sauber += QLatin1Char('_');
            continue;
        }
        sauber += c;
    }
    while (!sauber.isEmpty() && (sauber.back() == QLatin1Char('.') || sauber.back().isSpace())) sauber.chop(1);
    while (!sauber.isEmpty() && sauber.front().isSpace()) sauber.remove(0, 1);

    // The replacement is returned as given, without cleaning.
    if (sauber.isEmpty()) return ersatz;
    // Done before shortening, so the added character counts towards the 255 bytes.
    if (istGeraetename(sauber)) sauber.prepend(QLatin1Char('_'));
    return kuerzen(sauber, 255);
}

// A name passes when cleaning changes nothing, so both functions keep the same rules.
bool istSichererDateiname(const QString& name) { return !name.isEmpty() && sichererDateiname(name, QString()) == name; }

// "Brief.pdf" becomes "Brief (2).pdf", then "Brief (3).pdf". The loop has no upper limit, so
// vergeben must at some point return false.
QString eindeutigerDateiname(const QString& name, const std::function<bool(const QString&)>& vergeben) {
    if (!vergeben(name)) return name;
    const int punkt = name.lastIndexOf(QLatin1Char('.'));
    const QString stamm = punkt > 0 ? name.left(punkt) : name;
    const QString endung = punkt > 0 ? name.mid(punkt) : QString();
    for (int n = 2;; ++n) {
        const QString kandidat = QStringLiteral("%1 (%2)%3").arg(stamm).arg(n).arg(endung);
        if (!vergeben(kandidat)) return kandidat;
    }
}

}  // namespace platform::text
