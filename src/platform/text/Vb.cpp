/*
 * Rebuilds Visual Basic's conversions and string functions on QString, with positions counted from
 * 1. Text passed to CInt and CLng goes through IsNumeric() and German number reading, then through
 * the same rounding and range check as a double. Val() has a parser of its own with "." as the
 * decimal sign, so the two ways can read one text differently: "1.234" is 1234 for CLng and 1.234
 * for Val. Failures are thrown as Error with the engine's number.
 */
#include "platform/text/Vb.h"

#include <cmath>
#include <limits>

#include "platform/text/Error.h"

namespace platform::text {
namespace {

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
double bankers(double v) {
    return std::nearbyint(v);  // default rounding mode is to-nearest-even
}

[[noreturn]] void overflow() { throw Error(err::Overflow, QStringLiteral("Überlauf")); }

// Throws error 13 unless IsNumeric() accepts the text; "1.234,5" becomes "1234.5" before it is
// converted.
double numericOrMismatch(const QString& value) {
    if (!IsNumeric(value)) throw Error(err::TypeMismatch, QStringLiteral("Typen unverträglich"));
    QString t = Trim(value);
    // German input: "." groups thousands, "," is the decimal sign.
    t.remove(QLatin1Char('.'));
    // Must follow the removal of the dots, or the new decimal point would be removed with them.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

}  // namespace

QString Str(long long value) {
    return value >= 0 ? QStringLiteral(" ") + QString::number(value) : QString::number(value);
}

QString Str(double value) {
    // VB prints up to 15 significant digits, without trailing zeros.
    QString s = QString::number(value, 'g', 15);
    // VB leaves out the zero before the point: 0.5 becomes " .5" and -0.5 becomes "-.5".
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return value >= 0 ? QStringLiteral(" ") + s : s;
}

int16_t CInt(double value) {
    double r = bankers(value);
    // Checked after rounding: 32767.4 passes, 32767.5 becomes 32768 and overflows. Written as a
    // negated range so that NaN fails too.
    if (!(r >= -32768.0 && r <= 32767.0)) overflow();
    return static_cast<int16_t>(r);
}

int32_t CLng(double value) {
    double r = bankers(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) overflow();
    return static_cast<int32_t>(r);
}

int16_t CInt(const QString& value) { return CInt(numericOrMismatch(value)); }
int32_t CLng(const QString& value) { return CLng(numericOrMismatch(value)); }

double Val(const QString& text) {
    QString s;
    // Blanks go everywhere, even between digits: "12 34" reads as 1234.
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) ||
        s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        int base = s[1].toUpper() == QLatin1Char('H') ? 16 : 8;
        qlonglong v = 0;
        int i = 2;
        for (; i < s.size(); ++i) {
            int d = s[i].isDigit() ? s[i].digitValue()
                    : (base == 16 && s[i].toUpper() >= QLatin1Char('A') && s[i].toUpper() <= QLatin1Char('F'))
                        ? s[i].toUpper().unicode() - 'A' + 10
                        : -1;
            // Stops at the first character that is no digit of the base: "&HFF" gives 255, "&O18"
            // gives 1.
            if (d < 0 || d >= base) break;
            v = v * base + d;
        }
        return static_cast<double>(v);
    }
    int i = 0;
    QString num;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) num += s[i++];
    bool dot = false, digits = false;
    // A second point or a comma ends the number: "1.2.3" gives 1.2 and "1,5" gives 1.
    for (; i < s.size(); ++i) {
        if (s[i].isDigit() && s[i].unicode() < 128) {
            num += s[i];
            digits = true;
        } else if (s[i] == QLatin1Char('.') && !dot) {
            num += s[i];
            dot = true;
        } else
            break;
    }
    if (digits && i < s.size() && (s[i].toUpper() == QLatin1Char('E') || s[i].toUpper() == QLatin1Char('D'))) {
        QString ex = QStringLiteral("e");
        int j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+'))) ex += s[j++];
        bool exDigits = false;
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) {
            ex += s[j++];
            exDigits = true;
        }
        // An exponent without digits is dropped: "12E+" still gives 12.
        if (exDigits) num += ex;
    }
    if (!digits) return 0.0;
    bool ok = false;
    double v = num.toDouble(&ok);
    // A number too large for a double, such as "1E999", gives 0.
    return ok ? v : 0.0;
}

// Dots may stand anywhere before the comma, whatever the grouping, but not after it: "1.2.3"
// counts, "1,2.3" does not. At least one digit is needed, and exponents are refused.
bool IsNumeric(const QString& text) {
    QString t = Trim(text);
    if (t.isEmpty()) return false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ++i;
    bool digits = false, comma = false;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128)
            digits = true;
        else if (c == QLatin1Char('.') && !comma)
            continue;
        else if (c == QLatin1Char(',') && !comma)
            comma = true;
        else
            return false;
    }
    return digits;
}

QString UCase(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = c.toUpper();
    return out;
}

QString LCase(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = c.toLower();
    return out;
}

QString LTrim(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    return text.mid(i);
}

QString RTrim(const QString& text) {
    int n = static_cast<int>(text.size());
    while (n > 0 && text[n - 1] == QLatin1Char(' ')) --n;
    return text.left(n);
}

QString Trim(const QString& text) { return LTrim(RTrim(text)); }

// A negative count gives an empty text; QString::left would return the whole text for it.
QString Left(const QString& text, int n) { return text.left(std::max(0, n)); }
QString Right(const QString& text, int n) { return text.right(std::max(0, n)); }

QString Mid(const QString& text, int start, int length) {
    if (start < 1)
        throw Error(err::InvalidProcedureCall, QStringLiteral("Unzulässiger Prozeduraufruf oder ungültiges Argument"));
    // A negative length means up to the end; a start beyond the end gives an empty text.
    return text.mid(start - 1, length < 0 ? -1 : length);
}

int InStr(const QString& text, const QString& what, int start) {
    if (start < 1)
        throw Error(err::InvalidProcedureCall, QStringLiteral("Unzulässiger Prozeduraufruf oder ungültiges Argument"));
    if (start > text.size()) return 0;
    // indexOf reports -1 when nothing is found, which the added 1 turns into VB's 0.
    return static_cast<int>(text.indexOf(what, start - 1)) + 1;
}

QString Replace(const QString& text, const QString& what, const QString& with) {
    // QString::replace would insert the new text around every character if the search text were
    // empty.
    if (what.isEmpty()) return text;
    QString out = text;
    return out.replace(what, with);
}

}  // namespace platform::text
