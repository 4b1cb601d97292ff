// Field definitions, value conversion, errors and SQL functions.
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

#include "platform/dao/JetLike.h"
#include "platform/dao/detail/Impl.h"
#include "platform/text/Datum.h"

namespace platform::dao::detail {

// --- field definitions ----------------------------------------------------

long FieldDef::attributes() const {
    // Whatever is not text, memo or long binary counts as fixed, including the type 0 that
    // fromDeclaredType gives a column without a declared type.
    long a = (type == dbText || type == dbMemo || type == dbLongBinary) ? dbVariableField : dbFixedField;
    if (counter) a |= dbAutoIncrField;
    return a;
}

// Bytes for the fixed types, characters for dbText. 0 stands for memo, long binary and untyped
// columns, for which convertTo checks no length.
long FieldDef::effectiveSize() const {
    switch (type) {
    case dbBoolean:
    case dbByte: return 1;
    case dbInteger: return 2;
    case dbLong:
    case dbSingle: return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate: return 8;
    case dbText: return size > 0 ? size : kDefaultTextSize;
    default: return 0;
    }
}

// The declared type carries the Jet type, the text size and AllowZeroLength
// ("ZL"); each is chosen so that SQLite's type affinity keeps the values as
// they were bound (TEXT for text, none that turns "0123" into a number).
QString declaredType(const FieldDef& f) {
    // The mark stands before the size, as in "TEXT ZL(50)" or "LONGTEXT ZL", so fromDeclaredType
    // finds it as a word of its own.
    const QString zl = f.allowZeroLength ? QStringLiteral(" ZL") : QString();
    switch (f.type) {
    case dbBoolean: return QStringLiteral("BIT");
    case dbByte: return QStringLiteral("BYTE");
    case dbInteger: return QStringLiteral("SHORT");
    // SQLite makes a primary key an alias of the row number, and so numbers it by itself, for the
    // exact word INTEGER; LONG would leave the key an ordinary column.
    case dbLong: return f.counter ? QStringLiteral("INTEGER") : QStringLiteral("LONG");
    // This word gives SQLite's NUMERIC affinity, so the scaled integers from bindValue stay
    // integers. A word with REAL, FLOA or DOUB in it would turn them into floats, and readColumn
    // would multiply them by 10000 again.
    case dbCurrency: return QStringLiteral("CURRENCY");
    case dbSingle: return QStringLiteral("SINGLE");
    case dbDouble: return QStringLiteral("DOUBLE");
    case dbDate: return QStringLiteral("DATETIME");
    // The size is written out even when the default applies: without one, fromDeclaredType would
    // read the column back as memo.
    case dbText: return QStringLiteral("TEXT%1(%2)").arg(zl).arg(f.effectiveSize());
    case dbLongBinary: return QStringLiteral("LONGBLOB");
    default: return QStringLiteral("LONGTEXT") + zl;
    }
}

// The reverse of declaredType, which also takes other common spellings. The first word picks the
// type, and ZL may stand anywhere after it: "TEXT ZL(50)" gives dbText, size 50, allowZeroLength
// set; "varchar(20)" gives dbText, size 20.
FieldDef fromDeclaredType(const QString& decl) {
    // Letters, underscores and blanks, then an optional size of which the first number counts:
    // "NUMERIC(10,2)" captures 10. A declaration that does not match leaves both captures empty
    // and ends as type 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_ ]*?)\\s*(?:\\(\\s*(\\d+)[^)]*\\))?\\s*$"));
    FieldDef f;
    auto m = re.match(decl);
    QStringList words = m.captured(1).toUpper().split(u' ', Qt::SkipEmptyParts);
    long size = m.captured(2).toLong();
    f.allowZeroLength = words.contains(QStringLiteral("ZL"));
    QString w = words.value(0);
    if (w.isEmpty()) {
        // No usable type, as with a computed column: readColumn then goes by the storage class of
        // each value, and convertTo passes values through unchanged.
        f.type = 0;
    } else if (w == QLatin1String("BIT") || w == QLatin1String("YESNO") || w == QLatin1String("BOOLEAN") ||
               w == QLatin1String("LOGICAL")) {
        f.type = dbBoolean;
    } else if (w == QLatin1String("BYTE") || w == QLatin1String("TINYINT")) {
        f.type = dbByte;
    } else if (w == QLatin1String("SHORT") || w == QLatin1String("SMALLINT")) {
        f.type = dbInteger;
    } else if (w == QLatin1String("LONG") || w == QLatin1String("INT") || w == QLatin1String("INTEGER") ||
               w == QLatin1String("COUNTER") || w == QLatin1String("AUTOINCREMENT")) {
        f.type = dbLong;
        // INTEGER, which declaredType writes for a counter, reads back as a plain dbLong; the word
        // alone does not tell a counter from another key.
        f.counter = w == QLatin1String("COUNTER") || w == QLatin1String("AUTOINCREMENT");
    } else if (w == QLatin1String("CURRENCY") || w == QLatin1String("MONEY")) {
        f.type = dbCurrency;
    } else if (w == QLatin1String("SINGLE") || w == QLatin1String("REAL")) {
        f.type = dbSingle;
    } else if (w == QLatin1String("DOUBLE") || w == QLatin1String("FLOAT") || w == QLatin1String("NUMERIC")) {
        f.type = dbDouble;
    } else if (w == QLatin1String("DATETIME") || w == QLatin1String("DATE") || w == QLatin1String("TIME")) {
        f.type = dbDate;
    } else if ((w == QLatin1String("TEXT") || w == QLatin1String("VARCHAR") || w == QLatin1String("CHAR")) &&
               size > 0) {
        f.type = dbText;
        f.size = size;
    } else if (w == QLatin1String("LONGBLOB") || w == QLatin1String("LONGBINARY") || w == QLatin1String("BLOB") ||
               w == QLatin1String("IMAGE") || w == QLatin1String("OLEOBJECT")) {
        f.type = dbLongBinary;
    } else {
        // Unknown words end here, and so does TEXT, VARCHAR or CHAR without a positive size, since
        // such a column has no length to enforce.
        f.type = dbMemo;
    }
    return f;
}

// Returns the name unchanged so that it can be used inside an expression; a bad one raises
// InvalidName. 64 UTF-16 units pass, 65 do not. The prefix "sqlite_" is refused because SQLite
// keeps it for its own tables.
QString checkName(const QString& name) {
    bool bad = name.isEmpty() || name.size() > 64 || name.startsWith(u' ') ||
               name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
    for (QChar c : name) {
        if (c.unicode() < 32 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') bad = true;
    }
    if (bad) fehler(err::InvalidName, name);
    return name;
}

// --- values -----------------------------------------------------------------

namespace {

// Decimal comma and no thousands separators in output: 1234.5 becomes "1234,5". Built once, on
// first use.
const QLocale& german() {
    static const QLocale l = [] {
        QLocale g(QLocale::German, QLocale::Germany);
        g.setNumberOptions(QLocale::OmitGroupSeparator);
        return g;
    }();
    return l;
}

// Day 0 of OLE dates. A time without a date is kept on this day, and valueText shows a value on it
// as a time alone.
const QDate kZeroDate(1899, 12, 30);

// Reads "2024-03-05", with or without a time after a blank or a T. Only the start is anchored, so
// fractions of a second or other text behind it are ignored. An impossible date such as 2024-02-30
// gives nothing.
std::optional<QDateTime> parseStoredDate(const QString& s) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?"));
    auto m = re.match(s);
    if (!m.hasMatch()) return std::nullopt;
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Parts that are absent capture as empty and convert to 0: a date alone means midnight,
    // "14:30" means 14:30:00.
    QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return std::nullopt;
    return QDateTime(d, t);
}

// Whole days count from kZeroDate and the fraction is the time of day: 2.25 is 1900-01-01 06:00.
QDateTime fromOleDate(double v) {
    double days = std::floor(v);
    qint64 ms = std::llround((v - days) * 86400000.0);
    // The time is added to midnight and not built as a QTime, since a fraction just under 1 may
    // round to the full 86400000 ms; the addition then rolls over into the next day.
    return QDateTime(kZeroDate.addDays(static_cast<qint64>(days)), QTime(0, 0)).addMSecs(ms);
}

// Bool and Currency are not among these, so callers must deal with them first: true counts as -1,
// and a Currency is scaled.
bool isIntegral(const Value& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}
bool isFloating(const Value& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

// A number from whatever was assigned; strings are read the German way.
double number(const Value& v) {
    // True is -1 as in VB, the same value bindValue writes.
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
    if (isCurrency(v)) return static_cast<double>(v.value<Currency>().zehntausendstel) / 10000.0;
    if (isIntegral(v) || isFloating(v)) return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        bool ok = false;
        double d = german().toDouble(s, &ok);
        if (!ok) {
            QLocale grouped(QLocale::German, QLocale::Germany);
            d = grouped.toDouble(s, &ok);
        }
        if (ok) return d;
    }
    // Reached by text that is no number and by types with no numeric reading here, such as dates
    // and byte arrays. fehler throws, so no value need be returned.
    fehler(err::ConversionError);
}

// Integers are compared as they are, without a detour through double, which would lose digits
// beyond 2^53. Anything else is rounded first and then checked: for a dbByte, 255.4 becomes 255
// and passes, 255.5 becomes 256 and raises NumericOverflow.
qint64 wholeNumber(const Value& v, qint64 lo, qint64 hi) {
    qint64 r;
    if (isIntegral(v)) {
        r = v.toLongLong();
    } else {
        double d = std::nearbyint(number(v));  // VB rounds half to even
        // Checked before the cast, because casting a double outside the range of qint64 is
        // undefined. The negated form also catches NaN, for which both comparisons are false.
        if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) fehler(err::NumericOverflow);
        r = static_cast<qint64>(d);
    }
    if (r < lo || r > hi) fehler(err::NumericOverflow);
    return r;
}

}  // namespace

// The text a user sees for a value; convertTo also uses it when other types are put into text
// fields. Null gives an empty string.
QString valueText(const Value& v) {
    if (v.isNull()) return {};
    if (isCurrency(v)) {
        double d = static_cast<double>(v.value<Currency>().zehntausendstel) / 10000.0;
        // Four decimals, then the trailing zeros go, and the comma with them if nothing is left
        // behind it: "12,5000" becomes "12,5" and "100,0000" becomes "100". The zeros of 100 stay
        // because the match must reach the end.
        return german().toString(d, 'f', 4).remove(QRegularExpression(QStringLiteral(",?0+$")));
    }
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case QMetaType::Double:
    // 15 significant digits hide binary noise: 0.1 + 0.2 shows as "0,3".
    case QMetaType::Float: return german().toString(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        // Tested before midnight, so that 00:00 on the zero date shows as a time and not as a day
        // in 1899.
        if (dt.date() == kZeroDate) return text::zeitText(dt.time());
        if (dt.time() == QTime(0, 0)) return text::datumText(dt.date());
        return text::datumZeitText(dt);
    }
    case QMetaType::QDate: return text::datumText(v.toDate());
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

// `type` is the declared type of the column, 0 if there is none. SQLite may hold another storage
// class than declared, so the branches look at both. Null comes back as an empty Value whatever
// the type.
Value readColumn(sqlite3_stmt* st, int col, int type) {
    // Asked before any value is fetched: the text and blob calls may convert the column in place,
    // after which its type is undefined.
    int storage = sqlite3_column_type(st, col);
    if (storage == SQLITE_NULL) return {};
    auto text = [&] {
        // Pointer first, length second: sqlite3_column_bytes then counts the converted UTF-8.
        // Passing the length also keeps text that contains a zero character whole.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(st, col));
    };
    auto bytes = [&] {
        const void* p = sqlite3_column_blob(st, col);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, col));
    };
    auto integer = [&]() -> Value {
        // A float in an integer column is rounded, not cut off: 2.7 reads as 3.
        qint64 v = storage == SQLITE_FLOAT ? static_cast<qint64>(std::nearbyint(sqlite3_column_double(st, col)))
                                           : sqlite3_column_int64(st, col);
        // Values that fit come back as int, the type convertTo yields for these fields; larger
        // ones stay 64 bits wide instead of being cut.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
        return v;
    };
    switch (type) {
    case dbBoolean: return sqlite3_column_int64(st, col) != 0;
    case dbByte:
    case dbInteger:
    case dbLong: return integer();
    case dbCurrency:
        // A float holds the plain amount and an integer holds ten-thousandths: 12.5 and 125000
        // both read as 12.50.
        if (storage == SQLITE_FLOAT) return currencyValue(std::llround(sqlite3_column_double(st, col) * 10000.0));
        return currencyValue(sqlite3_column_int64(st, col));
    case dbSingle: return static_cast<float>(sqlite3_column_double(st, col));
    case dbDouble: return sqlite3_column_double(st, col);
    case dbDate:
        if (storage == SQLITE_TEXT) {
            // Text that is no date is handed out as it stands, so one odd entry does not make the
            // row unreadable. Numbers are taken as OLE day counts below.
            if (auto d = parseStoredDate(text())) return *d;
            return text();
        }
        return fromOleDate(sqlite3_column_double(st, col));
    case dbLongBinary: return bytes();
    case dbText:
    case dbMemo:
        // Bytes in a text column stay bytes, since decoding them as UTF-8 could lose some;
        // convertTo lets them into text fields likewise.
        if (storage == SQLITE_BLOB) return bytes();
        return text();
    default:
        // Without a declared type the storage class decides. Integers are 64 bits wide here even
        // when small, unlike in the typed columns above.
        switch (storage) {
        case SQLITE_INTEGER: return static_cast<qlonglong>(sqlite3_column_int64(st, col));
        case SQLITE_FLOAT: return sqlite3_column_double(st, col);
        case SQLITE_BLOB: return bytes();
        default: return text();
        }
    }
}

// Turns an assigned value into the one the field keeps, or raises ConversionError, NumericOverflow
// or FieldTooSmall. Only type, range and length are checked: Null passes for any field, and so
// does an empty string for text.
Value convertTo(const Value& v, const FieldDef& f) {
    if (v.isNull() || !v.isValid()) return {};
    switch (f.type) {
    case dbBoolean:
        if (v.typeId() == QMetaType::Bool) return v.toBool();
        if (v.typeId() == QMetaType::QString) {
            // The words come before number(), which would raise on them. Other text must be a
            // number: "0" is false, "-1" is true, "vielleicht" raises.
            QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("wahr") || s == QLatin1String("true") || s == QLatin1String("ja")) return true;
            if (s == QLatin1String("falsch") || s == QLatin1String("false") || s == QLatin1String("nein")) return false;
        }
        return number(v) != 0;
    case dbByte: return static_cast<int>(wholeNumber(v, 0, 255));
    case dbInteger: return static_cast<int>(wholeNumber(v, -32768, 32767));
    case dbLong:
        return static_cast<int>(wholeNumber(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    case dbCurrency: {
        // Passed on untouched, as a trip through double could change the last digits of a large
        // amount.
        if (isCurrency(v)) return v;
        if (v.typeId() == QMetaType::QString) {
            if (auto c = text::waehrungAusText(v.toString())) return QVariant::fromValue(*c);
            fehler(err::ConversionError);
        }
        // The largest whole amount whose ten-thousandths fit into 64 bits: 922337203685477 * 10000
        // is still below 2^63, one more is not. The check must come before the multiplication,
        // whose signed overflow is undefined.
        constexpr qint64 kMax = 922337203685477LL;
        if (isIntegral(v)) {
            qint64 n = v.toLongLong();
            if (n > kMax || n < -kMax) fehler(err::NumericOverflow);
            return currencyValue(n * 10000);
        }
        double d = number(v);
        // Negated so that NaN is refused as well.
        if (!(std::fabs(d) <= static_cast<double>(kMax))) fehler(err::NumericOverflow);
        // Rounded to the nearest ten-thousandth: 2.71828 is kept as 27183.
        return currencyValue(std::llround(d * 10000.0));
    }
    case dbSingle: {
        double d = number(v);
        // Finite values beyond the range of float are refused; infinity and NaN pass, since float
        // can hold them.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) fehler(err::NumericOverflow);
        return static_cast<float>(d);
    }
    case dbDouble: return number(v);
    case dbDate:
        switch (v.typeId()) {
        case QMetaType::QDateTime: return v.toDateTime();
        case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
        case QMetaType::QTime: return QDateTime(kZeroDate, v.toTime());
        case QMetaType::QString: {
            QString s = v.toString();
            // A date is tried first, then a time alone, which lands on the zero date, and last the
            // form in which dates are stored. Text that none of them takes raises ConversionError.
            if (auto d = text::datumZeitAusText(s)) return *d;
            if (auto t = text::zeitAusText(s)) return QDateTime(kZeroDate, *t);
            if (auto d = parseStoredDate(s.trimmed())) return *d;
            fehler(err::ConversionError);
        }
        default: return fromOleDate(number(v));
        }
    case dbLongBinary:
        if (v.typeId() == QMetaType::QByteArray) return v;
        return v.toString().toUtf8();
    case dbText:
    case dbMemo: {
        // Strings and bytes stay as they are; other values are written the way they are shown, so
        // 12.5 becomes "12,5" and true becomes "Wahr".
        Value out = v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QString ? v : Value(valueText(v));
        if (f.type == dbText) {
            // Counted in UTF-16 units for strings and in bytes for byte arrays. Text that is too
            // long raises and is not shortened.
            qsizetype n = out.typeId() == QMetaType::QByteArray ? out.toByteArray().size() : out.toString().size();
            if (n > f.effectiveSize()) fehler(err::FieldTooSmall);
        }
        return out;
    }
    default: return v;
    }
}

// `i` counts from 1, as SQLite does. `asParameter` matters for Currency alone: 12.50 is bound as
// 12.5 for a query parameter and as the integer 125000 for a column value.
void bindValue(sqlite3_stmt* st, int i, const Value& v, bool asParameter) {
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(st, i);
        return;
    }
    if (isCurrency(v)) {
        qint64 z = v.value<Currency>().zehntausendstel;
        if (asParameter)
            sqlite3_bind_double(st, i, static_cast<double>(z) / 10000.0);
        else
            sqlite3_bind_int64(st, i, z);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(st, i, v.toBool() ? -1 : 0); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); return;
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        // `s` dies at the end of this block, hence SQLITE_TRANSIENT: the engine takes its own copy
        // before the call returns. The same holds for the other texts here.
        QByteArray s = jet::dateText(dt.date(), dt.time()).toUtf8();
        sqlite3_bind_text(st, i, s.constData(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate: {
        QByteArray s = jet::dateText(v.toDate(), QTime(0, 0)).toUtf8();
        sqlite3_bind_text(st, i, s.constData(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QTime: {
        QByteArray s = jet::dateText(kZeroDate, v.toTime()).toUtf8();
        sqlite3_bind_text(st, i, s.constData(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        // Points at the array inside the variant instead of taking it out, so that a large blob is
        // not copied. The engine reads this memory while stepping: `v` must stay alive and
        // unchanged until the statement is done or its bindings are cleared.
        const auto* b = static_cast<const QByteArray*>(v.constData());
        sqlite3_bind_blob64(st, i, b->constData(), static_cast<sqlite3_uint64>(b->size()), SQLITE_STATIC);
        return;
    }
    default:
        if (isIntegral(v)) {
            sqlite3_bind_int64(st, i, v.toLongLong());
        } else {
            // An empty string is bound as empty text, not as Null, since constData() gives a valid
            // pointer even then.
            QByteArray s = v.toString().toUtf8();
            sqlite3_bind_text(st, i, s.constData(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
    }
}

// Surplus values are ignored; too few raise TooFewParameters with the number needed. Blobs are
// bound without a copy, so `params` must outlive the stepping.
void bindParams(sqlite3_stmt* st, const QVariantList& params) {
    int n = sqlite3_bind_parameter_count(st);
    if (params.size() < n) fehler(err::TooFewParameters, QString::number(n));
    for (int i = 0; i < n; ++i) bindValue(st, i + 1, params[i], true);
}

// --- errors -----------------------------------------------------------------

namespace {

// Which of the connection's files cannot be written, and why: this user's
// rights, or a read-only medium. Returns when none of them says so.
void schreibschutzMelden(sqlite3* db) {
    // Goes through main, temp and the attached databases until SQLite has no further name to give.
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
        if (sqlite3_db_readonly(db, schema) != 1) continue;
        const char* datei = sqlite3_db_filename(db, schema);
        // In-memory and temporary databases have no file to report on.
        if (!datei || !*datei) continue;
        const QString pfad = QFile::decodeName(datei);
        // The medium is asked before the rights: where both stand in the way, asking for
        // permission would not help the user.
        if (nurLesbaresMedium(pfad))
            throw platform::Error(err::ReadOnly,
                                  beschreibung(err::ReadOnly) + QStringLiteral(" Die Datei '%1' liegt auf einem "
                                                                               "schreibgeschützten Datenträger.")
                                                                    .arg(pfad));
        if (!darfSchreiben(pfad))
            throw platform::Error(
                err::ReadOnly,
                beschreibung(err::ReadOnly) + QStringLiteral(" Ihnen fehlt die Schreibberechtigung für die Datei '%1'; "
                                                             "bitten Sie den Verwalter des Archivordners, sie Ihnen zu "
                                                             "geben.")
                                                  .arg(pfad));
    }
}

// Whether the journal holds an interrupted save: its header begins with the
// engine's magic (one that a finished save left behind is empty, or its
// header zeroed, as under an exclusive lock).
bool heissesJournal(const QString& journal) {
    static const QByteArray magie("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    return dateianfang(journal, 8) == magie;
}

// The file whose journal is left from an interrupted save: `name` (the file
// the failed step was about) or one of the connection's, the one whose
// journal is hot before one whose journal merely lies there; the main file
// when none is found.
QString mitJournal(sqlite3* db, const QString& name) {
    if (!name.isEmpty() && heissesJournal(name + QStringLiteral("-journal"))) return name;
    // Without a connection there are no other files to look at; `name` is returned even if it is
    // empty.
    if (!db) return name;
    QString erste, mitDatei;
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
        const char* datei = sqlite3_db_filename(db, schema);
        if (!datei || !*datei) continue;
        const QString pfad = QFile::decodeName(datei);
        if (erste.isEmpty()) erste = pfad;
        const QString journal = pfad + QStringLiteral("-journal");
        if (heissesJournal(journal)) return pfad;
        if (mitDatei.isEmpty() && QFileInfo::exists(journal)) mitDatei = pfad;
    }
    // Empty if no database of the connection has a file.
    return mitDatei.isEmpty() ? erste : mitDatei;
}

QString hauptdatei(sqlite3* db) {
    const char* datei = db ? sqlite3_db_filename(db, "main") : nullptr;
    return datei ? QFile::decodeName(datei) : QString();
}

}  // namespace

// Always throws; raise counts on that, or it would go on to report a plain write protection.
void unterbrochenesSpeichern(const QString& datei) {
    throw platform::Error(err::CannotOpen,
                          QStringLiteral("Die Datenbank '%1' kann zurzeit nicht gelesen werden: Neben ihr liegt das "
                                         "Journal '%1-journal' eines unterbrochenen Speicherns, und nur ein "
                                         "Arbeitsplatz, der die Datenbank beschreiben darf, kann es zurücksetzen. "
                                         "Das geschieht, sobald ein solcher Arbeitsplatz das Archiv öffnet; versuchen "
                                         "Sie es danach erneut.")
                              .arg(datei));
}

// Turns an engine error into one of the program's own and never returns. `name` is the table or
// file the failed step was about, empty if not known. Code and text are read at once, because they
// belong to the latest call on the connection and later calls may replace them.
void raise(sqlite3* db, int rc, const QString& name) {
    int ext = db ? sqlite3_extended_errcode(db) : rc;
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // What follows `prefix` in the message: "NOT NULL constraint failed: T.F" with "failed:" gives
    // "T.F". Empty if the prefix is absent.
    auto after = [&](const char* prefix) {
        int p = static_cast<int>(msg.indexOf(QLatin1String(prefix)));
        return p < 0 ? QString() : msg.mid(p + static_cast<int>(qstrlen(prefix))).trimmed();
    };
    // The engine's export and other work of its own report a full disk in
    // their text only.
    if (msg.contains(QLatin1String("database or disk is full"))) fehler(err::DiskFull);
    // The low byte is the primary code, the bits above it the detail: SQLITE_READONLY_ROLLBACK is
    // 776, and 776 & 0xFF is 8, SQLITE_READONLY. The cases need no break, as fehler throws.
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) fehler(err::Duplicate);
        if (ext == SQLITE_CONSTRAINT_NOTNULL) fehler(err::NullNotAllowed, after("failed:"));
        if (ext == SQLITE_CONSTRAINT_CHECK) {
            // A check constraint carries its error number in its name: if one called jet1234
            // fails, error 1234 is raised.
            static const QRegularExpression re(QStringLiteral("jet(\\d+)"));
            auto m = re.match(msg);
            if (m.hasMatch()) fehler(m.captured(1).toLong(), name);
        }
        fehler(err::Reserved, msg);
    case SQLITE_READONLY:
        // From the particular to the general: a journal left behind first, then a file that cannot
        // be written with its reason, and the bare error if neither explains it.
        if (ext == SQLITE_READONLY_ROLLBACK) unterbrochenesSpeichern(mitJournal(db, name));
        if (db) schreibschutzMelden(db);
        fehler(err::ReadOnly);
    case SQLITE_BUSY: fehler(err::RecordLocked);
    case SQLITE_LOCKED: fehler(err::TableInUse, name);
    case SQLITE_NOTADB: fehler(err::UnrecognizedFormat, name.isEmpty() ? hauptdatei(db) : name);
    case SQLITE_CORRUPT: fehler(err::Corrupt, name.isEmpty() ? hauptdatei(db) : name);
    case SQLITE_FULL: fehler(err::DiskFull);
    case SQLITE_INTERRUPT: fehler(err::Cancelled);
    case SQLITE_NOMEM: fehler(err::OutOfMemory);
    case SQLITE_AUTH: fehler(err::InvalidStatement);
    // abgewiesenMelden throws if the file layer refused a path on this thread, and returns
    // otherwise. The refused path is kept per thread, so raise must run on the thread that did the
    // open.
    case SQLITE_CANTOPEN: abgewiesenMelden(); fehler(err::CannotOpen, name);
    case SQLITE_PERM: fehler(err::CannotOpen, name);
    default: break;
    }
    // What is left is mostly the engine's general error, whose kind shows in its English text
    // alone.
    if (msg.startsWith(QLatin1String("not authorized"))) fehler(err::InvalidStatement);
    if (msg.startsWith(QLatin1String("no such table:"))) fehler(err::TableNotFound, after("table:"));
    // Jet takes a name it does not know for a parameter without a value, so an unknown column is
    // reported as a missing parameter.
    if (msg.startsWith(QLatin1String("no such column:"))) fehler(err::TooFewParameters, after("column:"));
    if (msg.contains(QLatin1String("already exists")) && msg.startsWith(QLatin1String("table")))
        fehler(err::TableExists, msg.section(u' ', 1, 1));
    if (msg.startsWith(QLatin1String("duplicate column name:"))) fehler(err::FieldDefinedTwice, after("name:"));
    if (msg.contains(QLatin1String("syntax error")) || msg.startsWith(QLatin1String("incomplete input")))
        fehler(err::SyntaxError, msg);
    fehler(err::Reserved, msg);
}

// --- SQL functions ----------------------------------------------------------

namespace {

// SQLite calls this for `value LIKE pattern` with the pattern as the first argument.
void likeFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;  // Null: no match either way
    // The compiled pattern is kept with the statement, so a constant pattern is compiled once and
    // not again for each row.
    auto* pattern = static_cast<jet::LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        pattern = new jet::LikePattern(jet::LikePattern::fromUtf8(p, sqlite3_value_bytes(argv[0])));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* x) { delete static_cast<jet::LikePattern*>(x); });
        // Fetched anew because SQLite may drop the data at once, for instance when memory runs
        // out, and then has already deleted it; the old pointer would dangle.
        pattern = static_cast<jet::LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    bool hit;
    if (sqlite3_value_type(argv[1]) == SQLITE_FLOAT) {
        // Numbers are matched as the user sees them: 12.5 is compared as "12,5", where the
        // engine's own conversion would give "12.5".
        QByteArray s = german().toString(sqlite3_value_double(argv[1]), 'g', 15).toUtf8();
        hit = pattern->matchesUtf8(s.constData(), static_cast<int>(s.size()));
    } else {
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        hit = pattern->matchesUtf8(s, sqlite3_value_bytes(argv[1]));
    }
    sqlite3_result_int(ctx, hit ? 1 : 0);
}

// The value as like() reads it, folded (see jet::foldedUtf8): what a
// full-text index stores so that it narrows LIKE exactly.
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    QByteArray f;
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        // Must stay the same formatting as in likeFunction, or an index over the folded text would
        // miss rows that LIKE finds.
        const QByteArray s = german().toString(sqlite3_value_double(argv[0]), 'g', 15).toUtf8();
        f = jet::foldedUtf8(s.constData(), static_cast<int>(s.size()));
    } else {
        f = jet::foldedUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    }
    sqlite3_result_text(ctx, f.constData(), static_cast<int>(f.size()), SQLITE_TRANSIENT);
}

// The texts are not zero-terminated, hence the lengths. Indexes built with this collation are
// sorted by it, so a change in the order would leave existing ones wrong.
int collate(void*, int na, const void* a, int nb, const void* b) {
    return jet::compareText(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

}  // namespace

void registerFunctions(sqlite3* db) {
    // Replaces the LIKE operator on this connection. SQLite then no longer narrows LIKE through
    // ordinary indexes, as it does not know how the new function matches.
    sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr,
                               nullptr, nullptr);
    sqlite3_create_collation_v2(db, "JETNOCASE", SQLITE_UTF8, nullptr, collate, nullptr);
    // Innocuous: triggers in the file may call it.
    sqlite3_create_function_v2(db, "jet_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               foldFunction, nullptr, nullptr, nullptr);
}

// --- statements -------------------------------------------------------------

sqlite3_stmt* StatementCache::acquire(sqlite3* db, const QByteArray& sql) {
    auto it = free_.find(sql);
    if (it != free_.end() && !it->empty()) {
        // The statement leaves the free list while in use, so two Stmt with the same SQL at one
        // time get two statements and do not disturb each other's rows.
        sqlite3_stmt* st = it->back();
        it->pop_back();
        --freeCount_;
        return st;
    }
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc =
        sqlite3_prepare_v3(db, sql.constData(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
    if (rc != SQLITE_OK) {
        // Does nothing for a null pointer, which is what a failed prepare leaves.
        sqlite3_finalize(st);
        raise(db, rc);
    }
    return st;
}

void StatementCache::release(sqlite3_stmt* st) {
    // SQL that is empty or just a comment prepares to null without an error.
    if (!st) return;
    sqlite3_reset(st);
    // Drops the pointers to blobs bound without a copy; they may be dead by the time the statement
    // is used again.
    sqlite3_clear_bindings(st);
    // The limit counts free statements over all SQL texts together; beyond it a returned one is
    // finalized instead of kept.
    if (freeCount_ >= 256) {
        sqlite3_finalize(st);
        return;
    }
    free_[QByteArray(sqlite3_sql(st))].push_back(st);
    ++freeCount_;
}

// Covers the free statements alone; those a Stmt still holds come back through release. SQLite
// refuses to close a connection with sqlite3_close while statements remain.
void StatementCache::clear() {
    for (auto& list : free_)
        for (sqlite3_stmt* st : list) sqlite3_finalize(st);
    free_.clear();
    freeCount_ = 0;
}

// If preparing fails, acquire throws and the destructor does not run, so nothing is released. The
// database must outlive this object.
Stmt::Stmt(DatabaseImpl& db, const QByteArray& sql) : db_(db), st_(db.cache.acquire(db.db, sql)) {}

Stmt::~Stmt() {
    // The statement is reset first, which ends its hold on the database, and einzelnAbtreten
    // follows; step and reset keep the same order.
    db_.cache.release(st_);
    einzelnAbtreten(db_);
}

bool Stmt::step() {
    einzelnAnstellen(db_, st_);
    int rc;
    do rc = sqlite3_step(st_);
    while (lesenWiederholen(db_, rc));
    // With a row at hand the statement stays active, so einzelnAbtreten waits for the end of the
    // rows, a reset or the destructor.
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        einzelnAbtreten(db_);
        return false;
    }
    // The reset leaves the error code and text on the connection, where raise reads them.
    sqlite3_reset(st_);
    einzelnAbtreten(db_);
    raise(db_.db, rc);
}

void Stmt::reset() {
    // Bindings survive a reset, so the statement can be stepped again with the same values.
    sqlite3_reset(st_);
    einzelnAbtreten(db_);
}

}  // namespace platform::dao::detail
