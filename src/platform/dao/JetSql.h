#pragma once
// Turns Jet SQL, as the program and the user write it, into SQLite SQL:
//   [names] and `names`   -> "names"
//   "text"                -> 'text'
//   #m-d-yyyy#, #m/d/yy# (optionally with a time) -> the stored date text
//   SELECT TOP n          -> LIMIT n
//   a & b                 -> Null-safe concatenation
//   True / False          -> -1 / 0
//   Mod, DISTINCTROW, DELETE * FROM
// LIKE keeps its word: the connection's like() is Jet's pattern match.
// Currency columns hold ten-thousandths; where they take part in an
// expression they are scaled to their value, and values assigned to them
// in SET or VALUES are scaled back.
#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <vector>

namespace platform::dao::jet {

struct Token {
    enum Kind { Space, Word, Ident, String, Number, Param, Op } kind;
    QString text;  // Ident and String: without quotes
};

struct ColumnInfo {
    QString name;
    bool currency = false;
};
// Columns of a table by name, empty when unknown.
using ColumnLookup = std::function<std::vector<ColumnInfo>(const QString& table)>;

struct Translation {
    QString sql;
    std::vector<Token> tokens;
};

// Throws platform::Error 3075 for a malformed date literal or TOP.
Translation translate(const QString& jetSql, const ColumnLookup& columns = {});

QString quoteIdent(const QString& name);
QString quoteString(const QString& value);
QString render(const std::vector<Token>& tokens, size_t begin, size_t end);

// A SELECT over one table without grouping, joins or aggregates: its rows
// map one to one onto rows of that table, so it can be read by row id and
// written back.
struct SimpleSelect {
    QString selectList;  // SQLite text
    QString from;        // as written, with alias
    QString table;       // table name, schema prefix removed
    QString schema;      // empty when not written
    QString qualifier;   // what to put before .rowid
    QString where;       // "WHERE ..." or empty
    QString orderBy;     // "ORDER BY ..." or empty
    QString limit;       // "LIMIT ..." or empty
};
std::optional<SimpleSelect> simpleSelect(const std::vector<Token>& tokens);

// The date text stored for a date/time: "yyyy-MM-dd", with " HH:mm:ss" when
// the time is not midnight. It sorts and compares as the date does.
QString dateText(const QDate& d, const QTime& t);

}  // namespace platform::dao::jet
