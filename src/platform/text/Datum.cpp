/*
 * Turns dates, times and fixed-point currency into German text and back, and supplies the current
 * time. The readers match the whole text against a pattern, then let QDate, QTime or a range check
 * judge the numbers, and bad input comes back as nullopt. The combined date-and-time functions are
 * built on the separate ones. The clock is shared by the whole process: a replaceable function
 * behind a mutex, which heute() reaches through jetzt().
 */
#include "platform/text/Datum.h"

#include <QRegularExpression>

#include <cmath>
#include <mutex>

namespace platform::text {
namespace {

std::mutex uhrMutex;
std::function<QDateTime()> uhrFn;

}  // namespace

QString datumText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
QString zeitText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }
QString datumZeitText(const QDateTime& dt) { return datumText(dt.date()) + QLatin1Char(' ') + zeitText(dt.time()); }
QString zeitstempelName(const QDateTime& dt) { return dt.toString(QStringLiteral("ddMMyyyyHHmmss")); }

// 29 becomes 2029 and 30 becomes 1930; a year outside 0 to 99 comes back unchanged.
int vierstelligesJahr(int year) {
    if (year >= 0 && year < 100) return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

std::optional<QDate> datumAusText(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})[.\\-/](\\d{1,2})[.\\-/](\\d{2}|\\d{4})\\s*$"));
    auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    int y = m.captured(3).toInt();
    // The typed length decides, not the value: "05" becomes 2005, while "0005" stays the year 5.
    if (m.captured(3).size() == 2) y = vierstelligesJahr(y);
    QDate d(y, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::optional<QTime> zeitAusText(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // Without seconds they count as 0. The pattern lets "24:00" through; QTime then finds it
    // invalid.
    QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!t.isValid()) return std::nullopt;
    return t;
}

std::optional<QDateTime> datumZeitAusText(const QString& text) {
    QString t = text.trimmed();
    int blank = static_cast<int>(t.indexOf(QLatin1Char(' ')));
    if (blank < 0) {
        auto d = datumAusText(t);
        if (!d) return std::nullopt;
        return QDateTime(*d, QTime(0, 0));
    }
    // Cut at the first blank; further blanks before the time do no harm, since the time pattern
    // skips them.
    auto d = datumAusText(t.left(blank));
    auto z = zeitAusText(t.mid(blank + 1));
    if (!d || !z) return std::nullopt;
    return QDateTime(*d, *z);
}

Currency Currency::fromDouble(double v) { return Currency{static_cast<int64_t>(std::llround(v * 10000.0))}; }

QString waehrungText(Currency c) {
    // Every stored decimal, at least two: a value shown rounded would not
    // be found when typed back into the search.
    const int64_t v = c.zehntausendstel;
    // Negated as unsigned, because the smallest int64_t has no positive counterpart.
    const uint64_t a = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    QString ganz = QString::number(a / 10000);
    // Works from the right so that the positions still to come do not shift: "1234567" becomes
    // "1234.567", then "1.234.567".
    for (int i = static_cast<int>(ganz.size()) - 3; i > 0; i -= 3) ganz.insert(i, QLatin1Char('.'));
    // Padded to four digits, or leading zeros would be lost: 50 gives "0050", cut to "005", shown
    // as "0,005".
    QString rest = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    while (rest.size() > 2 && rest.endsWith(QLatin1Char('0'))) rest.chop(1);
    return (v < 0 ? QStringLiteral("-") : QString()) + ganz + QLatin1Char(',') + rest;
}

std::optional<Currency> waehrungAusText(const QString& text) {
    // Dots must group exactly three digits: "1.234" is 1234, "1.23" is refused.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([-+]?)(\\d{1,3}(?:\\.\\d{3})+|\\d+)?(?:,(\\d{0,4}))?\\s*$"));
    auto m = re.match(text);
    // Both number parts are optional in the pattern, so an empty text, "-" and "," have to be
    // refused here.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return std::nullopt;
    QString ganz = m.captured(2);
    ganz.remove(QLatin1Char('.'));
    QString frac = m.captured(3).leftJustified(4, QLatin1Char('0'));
    bool ok = true;
    int64_t g = ganz.isEmpty() ? 0 : ganz.toLongLong(&ok);
    if (!ok || g > 922337203685477LL) return std::nullopt;
    int64_t v = g * 10000 + frac.toLongLong();
    return Currency{m.captured(1) == QLatin1String("-") ? -v : v};
}

QDateTime jetzt() {
    // Held while uhrFn runs, so a clock function must not itself call jetzt(), heute() or
    // setzeUhr().
    std::lock_guard lock(uhrMutex);
    return uhrFn ? uhrFn() : QDateTime::currentDateTime();
}

QDate heute() { return jetzt().date(); }

void setzeUhr(std::function<QDateTime()> uhr) {
    std::lock_guard lock(uhrMutex);
    uhrFn = std::move(uhr);
}

}  // namespace platform::text
