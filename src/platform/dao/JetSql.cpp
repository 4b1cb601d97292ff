/*
 * Translation runs as a chain of passes over one token vector: text is cut into tokens, keywords
 * are rewritten, currency columns are scaled, runs of & are rebuilt, and the result is rendered as
 * SQLite text. Each pass returns a new vector and finds structure by looking at keywords, commas
 * and parenthesis depth; no syntax tree is built. Quoted names carry their own token kind from the
 * start, so no later pass mistakes [Order] for a keyword. The translated tokens are returned
 * beside the text, and the single-table analysis at the end reads those, with TOP already turned
 * into a trailing LIMIT.
 */
#include "platform/dao/JetSql.h"

#include <QRegularExpression>
#include <QSet>

#include <map>

#include "platform/dao/Errors.h"
#include "platform/text/Datum.h"

namespace platform::dao::jet {
namespace {

using Tokens = std::vector<Token>;

// Matches only unquoted words, in any case: from and FROM are the keyword, while [From] is an
// Ident and stays a name.
bool isWord(const Token& t, const char* w) {
    return t.kind == Token::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isOp(const Token& t, const char* o) { return t.kind == Token::Op && t.text == QLatin1String(o); }

// Letters are Unicode letters, so a name such as Größe is one word. A digit or $ can continue a
// name but not start one.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

[[noreturn]] void syntax(const QString& near) { fehler(err::SyntaxError, near); }

// Takes the text between the # signs and returns the stored date text. The \2 in the pattern
// demands the same separator twice: 3/4/98 passes, 3/4-98 does not. Month and day are not
// range-checked by the pattern; QDate does that afterwards, so 13/1/2020 matches and is then
// refused as a syntax error.
QString parseDate(const QString& body) {
    static const QRegularExpression dateRe(
        QStringLiteral("^(\\d{1,4})([-/.])(\\d{1,2})\\2(\\d{1,4})"
                       "(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(AM|PM)?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression timeRe(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(AM|PM)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString t = body.trimmed();
    // Shared by both literal forms. With AM or PM the hour must be 1 to 12, and the remainder maps
    // 12 to 0 first: 12 AM gives 0, 12 PM gives 0 + 12 = 12, 3 PM gives 15. Without the suffix
    // QTime checks the range, so 24:00 is refused.
    auto clock = [&](const QString& h, const QString& m, const QString& s, const QString& ap) {
        int hh = h.toInt();
        if (!ap.isEmpty()) {
            if (hh < 1 || hh > 12) syntax(QLatin1Char('#') + body + QLatin1Char('#'));
            hh = hh % 12 + (ap.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ? 12 : 0);
        }
        QTime time(hh, m.toInt(), s.isEmpty() ? 0 : s.toInt());
        if (!time.isValid()) syntax(QLatin1Char('#') + body + QLatin1Char('#'));
        return time;
    };
    // A time without a date is placed on 30 December 1899, day zero of Jet's date type: #3:15 PM#
    // becomes 1899-12-30 15:15:00.
    if (auto m = timeRe.match(t); m.hasMatch())
        return dateText(QDate(1899, 12, 30), clock(m.captured(1), m.captured(2), m.captured(3), m.captured(4)));
    auto m = dateRe.match(t);
    if (!m.hasMatch()) syntax(QLatin1Char('#') + body + QLatin1Char('#'));
    int y, mo, d;
    // Four digits in the first group decide the order, whatever the separator: 2024/3/5 is read
    // year first, 3/5/2024 month first.
    if (m.captured(1).size() == 4) {  // ISO order
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
    } else {  // Jet's literals are month first
        mo = m.captured(1).toInt();
        d = m.captured(3).toInt();
        y = m.captured(4).toInt();
        // Only years written with one or two digits are expanded; a longer one is taken as it
        // stands.
        if (m.captured(4).size() <= 2) y = text::vierstelligesJahr(y);
    }
    QDate date(y, mo, d);
    if (!date.isValid()) syntax(QLatin1Char('#') + body + QLatin1Char('#'));
    QTime time(0, 0);
    if (!m.captured(5).isEmpty()) time = clock(m.captured(5), m.captured(6), m.captured(7), m.captured(8));
    return dateText(date, time);
}

// Cuts the statement into tokens. Dates and both kinds of string literal end up as String tokens,
// bracketed and backquoted names as Ident, so rendering needs one quoting rule for each. A
// character that starts nothing else becomes an Op, so odd input is passed on instead of refused
// here.
Tokens lex(const QString& s) {
    Tokens out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Reads from the opening quote at i and leaves i just past the closing one. With
    // doubledEscapes a doubled quote stands for one: 'it''s' yields it's. Names and dates have no
    // such escape and end at the first closing character.
    auto quoted = [&](QChar close, bool doubledEscapes) {
        QString v;
        qsizetype j = i + 1;
        for (;;) {
            // Leaving the loop at the end of the text depends on syntax() throwing; the message
            // shows up to 40 characters from the opening quote.
            if (j >= n) syntax(s.mid(i, 40));
            if (s[j] == close) {
                if (doubledEscapes && j + 1 < n && s[j + 1] == close) {
                    v += close;
                    j += 2;
                    continue;
                }
                break;
            }
            v += s[j++];
        }
        i = j + 1;
        return v;
    };
    while (i < n) {
        QChar c = s[i];
        if (c.isSpace()) {
            qsizetype j = i;
            while (j < n && s[j].isSpace()) ++j;
            // Any run of blanks, tabs and line breaks shrinks to one blank. It is kept as a token
            // because rendering adds no separators between words.
            out.push_back({Token::Space, QStringLiteral(" ")});
            i = j;
        } else if (c == u'[') {
            out.push_back({Token::Ident, quoted(u']', false)});
        } else if (c == u'`') {
            out.push_back({Token::Ident, quoted(u'`', false)});
        } else if (c == u'\'') {
            out.push_back({Token::String, quoted(u'\'', true)});
        } else if (c == u'"') {
            out.push_back({Token::String, quoted(u'"', true)});
        } else if (c == u'#') {
            // The date is checked and normalised here, so later passes treat it as an ordinary
            // string.
            out.push_back({Token::String, parseDate(quoted(u'#', false))});
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == u'.') {
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            // The exponent is taken only when a digit follows: 1e5 and 1e-5 are single numbers,
            // while 1else gives the number 1 and the word else. A sign in front of a number is not
            // part of it but an Op of its own.
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit()) ++k;
                    j = k;
                }
            }
            out.push_back({Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (isIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isIdentPart(s[j])) ++j;
            out.push_back({Token::Word, s.mid(i, j - i)});
            i = j;
        } else if (c == u'?') {
            out.push_back({Token::Param, QStringLiteral("?")});
            ++i;
        } else if ((c == u':' || c == u'@') && i + 1 < n && isIdentStart(s[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdentPart(s[j])) ++j;
            // :name and @name both become :name, so a parameter written either way has one
            // spelling in the result.
            out.push_back({Token::Param, QLatin1Char(':') + s.mid(i + 1, j - i - 1)});
            i = j;
        } else {
            static const char* two[] = {"<>", "<=", ">=", "!=", "||"};
            // Starts as the single character and grows to two if the pair is listed. Without the
            // pairs, <> would reach later passes as < and >, which compare whole operator texts.
            QString op(c);
            for (const char* t : two) {
                if (s.mid(i, 2) == QLatin1String(t)) op = QLatin1String(t);
            }
            out.push_back({Token::Op, op});
            i += op.size();
        }
    }
    return out;
}

// Returns t.size() when only blanks remain, so callers compare the result with the size before
// they index.
size_t nextSig(const Tokens& t, size_t i) {
    while (i < t.size() && t[i].kind == Token::Space) ++i;
    return i;
}
size_t prevSig(const Tokens& t, size_t i) {  // index of the significant token before i, or npos
    while (i > 0) {
        --i;
        if (t[i].kind != Token::Space) return i;
    }
    return SIZE_MAX;
}

// True/False, Mod, DISTINCTROW, DELETE *, TOP n, trailing semicolons.
Tokens keywords(Tokens t) {
    while (!t.empty() && (t.back().kind == Token::Space || isOp(t.back(), ";"))) t.pop_back();
    Tokens out;
    // TOP stands at the front of a SELECT but LIMIT at its end, so the count waits here with the
    // depth of its SELECT. As a stack it serves nested queries: the innermost waiting count is the
    // first to be written.
    std::vector<std::pair<int, QString>> limits;  // depth, count
    int depth = 0;
    auto closeLimit = [&](int d) {
        if (!limits.empty() && limits.back().first == d) {
            out.push_back({Token::Space, QStringLiteral(" ")});
            out.push_back({Token::Word, QStringLiteral("LIMIT")});
            out.push_back({Token::Space, QStringLiteral(" ")});
            out.push_back({Token::Number, limits.back().second});
            limits.pop_back();
        }
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        if (isWord(tok, "TRUE")) {
            out.push_back({Token::Number, QStringLiteral("-1")});
        } else if (isWord(tok, "FALSE")) {
            out.push_back({Token::Number, QStringLiteral("0")});
        } else if (isWord(tok, "MOD")) {
            out.push_back({Token::Op, QStringLiteral("%")});
        } else if (isWord(tok, "DISTINCTROW")) {
            out.push_back({Token::Word, QStringLiteral("DISTINCT")});
        } else if (isWord(tok, "DELETE")) {
            out.push_back(tok);
            // Drops the star only directly after DELETE, as SQLite's DELETE takes no column list;
            // DELETE * FROM t becomes DELETE FROM t.
            size_t j = nextSig(t, i + 1);
            if (j < t.size() && isOp(t[j], "*")) i = j;
        } else if (isWord(tok, "SELECT")) {
            out.push_back(tok);
            size_t j = nextSig(t, i + 1);
            // The word after SELECT is handled here because TOP may follow it: SELECT DISTINCT TOP
            // 5 a gives SELECT DISTINCT a with 5 waiting for the end. Moving i to j keeps the main
            // loop from writing the word again.
            if (j < t.size() && (isWord(t[j], "DISTINCT") || isWord(t[j], "DISTINCTROW") || isWord(t[j], "ALL"))) {
                out.push_back({Token::Space, QStringLiteral(" ")});
                out.push_back(isWord(t[j], "ALL") ? t[j] : Token{Token::Word, QStringLiteral("DISTINCT")});
                i = j;
                j = nextSig(t, j + 1);
            }
            if (j < t.size() && isWord(t[j], "TOP")) {
                size_t k = nextSig(t, j + 1);
                // LIMIT needs a plain row count, so 2.5, 1e3, a parameter and PERCENT are refused
                // with a syntax error instead of being translated to something else.
                bool whole = k < t.size() && t[k].kind == Token::Number && !t[k].text.contains(u'.') &&
                             !t[k].text.contains(u'e', Qt::CaseInsensitive);
                size_t after = nextSig(t, k + 1);
                if (!whole || (after < t.size() && isWord(t[after], "PERCENT"))) syntax(QStringLiteral("TOP"));
                limits.emplace_back(depth, t[k].text);
                i = k;
            }
        } else if (isOp(tok, "(")) {
            ++depth;
            out.push_back(tok);
        } else if (isOp(tok, ")")) {
            // Must run before the depth drops: the SELECT inside recorded the depth after its
            // opening parenthesis, and its LIMIT has to land in front of the closing one. (SELECT
            // TOP 1 a FROM t) becomes (SELECT a FROM t LIMIT 1).
            closeLimit(depth);
            --depth;
            out.push_back(tok);
        } else {
            out.push_back(tok);
        }
    }
    closeLimit(0);
    return out;
}

// Tells where an operand of & ends: at keywords and at the comparison operators, which bind looser
// than &. Arithmetic signs are absent, so a & b + 1 joins a with b + 1. LEFT is absent too, which
// keeps Left(a, 1) & b together as a function call and its neighbour.
bool isConcatBoundary(const Token& t) {
    static const QSet<QString> words = {
        QStringLiteral("AND"),     QStringLiteral("OR"),       QStringLiteral("NOT"),    QStringLiteral("LIKE"),
        QStringLiteral("BETWEEN"), QStringLiteral("IS"),       QStringLiteral("IN"),     QStringLiteral("SELECT"),
        QStringLiteral("FROM"),    QStringLiteral("WHERE"),    QStringLiteral("AS"),     QStringLiteral("ORDER"),
        QStringLiteral("BY"),      QStringLiteral("GROUP"),    QStringLiteral("HAVING"), QStringLiteral("ON"),
        QStringLiteral("JOIN"),    QStringLiteral("SET"),      QStringLiteral("VALUES"), QStringLiteral("INTO"),
        QStringLiteral("THEN"),    QStringLiteral("ELSE"),     QStringLiteral("WHEN"),   QStringLiteral("CASE"),
        QStringLiteral("END"),     QStringLiteral("UNION"),    QStringLiteral("LIMIT"),  QStringLiteral("ASC"),
        QStringLiteral("DESC"),    QStringLiteral("DISTINCT"), QStringLiteral("ALL"),    QStringLiteral("ESCAPE"),
        QStringLiteral("UPDATE"),  QStringLiteral("DELETE"),   QStringLiteral("INSERT")};
    static const QSet<QString> ops = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                      QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">="),
                                      QStringLiteral("!="), QStringLiteral(","),  QStringLiteral(";")};
    if (t.kind == Token::Word) return words.contains(t.text.toUpper());
    if (t.kind == Token::Op) return ops.contains(t.text);
    return false;
}

// Jet's & binds looser than arithmetic and treats Null as "": each run of
// operands joined by & at one level becomes COALESCE(..,'') || ...
void concatLevel(const Tokens& t, size_t& i, Tokens& out) {
    // One entry for each operand since the last boundary; there is always at least one, so back()
    // is valid. More than one means that an & was seen.
    std::vector<Tokens> operands(1);
    auto flush = [&] {
        if (operands.size() > 1) {
            out.push_back({Token::Op, QStringLiteral("(")});
            for (size_t k = 0; k < operands.size(); ++k) {
                if (k) out.push_back({Token::Op, QStringLiteral(" || ")});
                out.push_back({Token::Word, QStringLiteral("COALESCE")});
                // The double parenthesis and the closing text stay single Op tokens on purpose:
                // they cancel each other out, and code counting single parentheses or looking for
                // commas sees neither. The inner pair keeps an operand such as a + 1 whole inside
                // COALESCE.
                out.push_back({Token::Op, QStringLiteral("((")});
                for (auto& tok : operands[k]) out.push_back(tok);
                out.push_back({Token::Op, QStringLiteral("),'')")});
            }
            out.push_back({Token::Op, QStringLiteral(")")});
        } else {
            for (auto& tok : operands[0]) out.push_back(tok);
        }
        operands.assign(1, {});
    };
    while (i < t.size()) {
        const Token& tok = t[i];
        // The inside is translated first by recursion, then added with its parentheses to the
        // current operand. A function name just before it is already there, so Trim(a & b) & c has
        // Trim(...) as its first operand.
        if (isOp(tok, "(")) {
            Tokens inner;
            ++i;
            concatLevel(t, i, inner);
            operands.back().push_back(tok);
            for (auto& x : inner) operands.back().push_back(x);
            if (i < t.size()) operands.back().push_back(t[i++]);  // the ')'
        } else if (isOp(tok, ")")) {
            // The closing parenthesis is left for the caller, which owns the matching opening one;
            // the pending operands are still flushed below.
            break;
        } else if (isOp(tok, "&")) {
            operands.emplace_back();
            ++i;
        } else if (isConcatBoundary(tok)) {
            flush();
            out.push_back(tok);
            ++i;
        } else {
            operands.back().push_back(tok);
            ++i;
        }
    }
    flush();
}

// Restarts after a closing parenthesis without a partner, so the text behind it is translated as
// well and the stray token reaches SQLite unchanged.
Tokens concat(const Tokens& t) {
    Tokens out;
    size_t i = 0;
    while (i < t.size()) {
        concatLevel(t, i, out);
        if (i < t.size()) out.push_back(t[i++]);  // an unmatched ')'
    }
    return out;
}

// --- currency scaling -------------------------------------------------------

bool isName(const Token& t) { return t.kind == Token::Word || t.kind == Token::Ident; }

// Words that end a table reference or an expression, and that therefore cannot be an alias: in
// FROM a INNER JOIN b, INNER is not taken as a's alias.
bool isClauseWord(const Token& t) {
    static const QSet<QString> words = {
        QStringLiteral("WHERE"),     QStringLiteral("ORDER"),  QStringLiteral("GROUP"),   QStringLiteral("HAVING"),
        QStringLiteral("LIMIT"),     QStringLiteral("UNION"),  QStringLiteral("JOIN"),    QStringLiteral("INNER"),
        QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),  QStringLiteral("OUTER"),   QStringLiteral("ON"),
        QStringLiteral("SET"),       QStringLiteral("VALUES"), QStringLiteral("SELECT"),  QStringLiteral("FROM"),
        QStringLiteral("AS"),        QStringLiteral("CROSS"),  QStringLiteral("NATURAL"), QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("WINDOW"), QStringLiteral("DEFAULT")};
    return t.kind == Token::Word && words.contains(t.text.toUpper());
}

// Reads a possibly qualified name at i; returns the index after it.
size_t readName(const Tokens& t, size_t i, QString& last) {
    last = t[i].text;
    size_t end = i + 1;
    for (;;) {
        size_t d = nextSig(t, end);
        if (d < t.size() && isOp(t[d], ".")) {
            size_t n = nextSig(t, d + 1);
            if (n < t.size() && isName(t[n])) {
                last = t[n].text;
                end = n + 1;
                continue;
            }
        }
        return end;
    }
}

// Collects tables from the whole statement, subqueries included, because the scan passes over each
// token and does not stop at parentheses. Only FROM can introduce a comma list; after JOIN, UPDATE
// and INTO one name is read. Schema prefixes are dropped and duplicates kept.
std::vector<QString> statementTables(const Tokens& t) {
    std::vector<QString> tables;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!(isWord(t[i], "FROM") || isWord(t[i], "JOIN") || isWord(t[i], "UPDATE") || isWord(t[i], "INTO"))) continue;
        bool list = isWord(t[i], "FROM");
        size_t j = nextSig(t, i + 1);
        while (j < t.size() && isName(t[j]) && !isClauseWord(t[j])) {
            QString name;
            j = readName(t, j, name);
            tables.push_back(name);
            if (!list) break;
            // skip an alias, then continue after a comma
            j = nextSig(t, j);
            if (j < t.size() && isWord(t[j], "AS")) j = nextSig(t, j + 1);
            if (j < t.size() && isName(t[j]) && !isClauseWord(t[j])) j = nextSig(t, j + 1);
            if (j < t.size() && isOp(t[j], ",")) {
                j = nextSig(t, j + 1);
                continue;
            }
            break;
        }
    }
    return tables;
}

// Marks the places to change in one walk over the tokens and inserts the texts afterwards, so
// indexes stay valid throughout. Without a lookup, or when no table has a currency column, the
// tokens come back unchanged. Columns are recognised by name alone, in any case, in one set for
// the whole statement.
Tokens currency(const Tokens& t, const ColumnLookup& lookup) {
    if (!lookup) return t;
    QSet<QString> cur;
    std::map<QString, std::vector<ColumnInfo>> byTable;
    for (const QString& table : statementTables(t)) {
        auto cols = lookup(table);
        for (const auto& c : cols)
            if (c.currency) cur.insert(c.name.toLower());
        byTable[table.toLower()] = std::move(cols);
    }
    if (cur.isEmpty()) return t;

    // The clause decides what a currency name needs. In Where it is scaled; in SelectList only
    // inside an expression; in Order it stays raw, since the stored integers sort and group just
    // as their values do. Set, Into and Values handle assignment.
    enum State { Other, SelectList, Where, Order, Set, Into, Values };
    // One state for each open parenthesis level. A subquery changes only the top entry, so after
    // its closing parenthesis the outer clause resumes where it was.
    std::vector<State> st{Other};
    // Text to put before / after a token: openers outermost first.
    std::vector<QString> before(t.size() + 1), after(t.size() + 1);
    // Adds its text on the inside of what is already there. The divisor is written 10000.0 to
    // force real division: a stored 12345 gives 1.2345, where integer division would give 1.
    auto scale = [&](size_t a, size_t b) {  // tokens [a, b)
        before[a] += QLatin1Char('(');
        after[b - 1] = QStringLiteral("/10000.0)") + after[b - 1];
    };
    // Adds its text on the outside, the opposite of scale, so the two nest properly in either
    // order. SET preis = preis becomes CAST(round(((preis/10000.0))*10000) AS INTEGER) on the
    // right, and an assigned 12.5 is stored as 125000. Rounding before the cast matters because
    // the cast alone cuts off fractions.
    auto wrap = [&](size_t a, size_t b) {
        before[a] = QStringLiteral("CAST(round((") + before[a];
        after[b - 1] += QStringLiteral(")*10000) AS INTEGER)");
    };
    // End of an expression starting at a: the next ',' or ')' at its level,
    // or a clause word at its level.
    auto exprEnd = [&](size_t a) {
        int depth = 0;
        // Remembers the last token that is not a blank, so the closing text goes directly behind
        // the expression and not behind trailing blanks.
        size_t last = a;
        for (size_t k = a; k < t.size(); ++k) {
            if (isOp(t[k], "("))
                ++depth;
            else if (isOp(t[k], ")")) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && (isOp(t[k], ",") || isClauseWord(t[k])))
                break;
            if (t[k].kind != Token::Space) last = k;
        }
        return last + 1;
    };
    // Filled from the table's columns in lookup order when INTO is met, and replaced if the
    // statement names its own column list. VALUES matches its expressions to it by position.
    std::vector<bool> insertCurrency;  // per column of an INSERT
    QString intoTable;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        State& s = st.back();
        if (isOp(tok, "(")) {
            // The column list of INSERT INTO t (...) or one tuple of VALUES.
            if (s == Into) {
                insertCurrency.clear();
                size_t k = i + 1;
                for (;;) {
                    k = nextSig(t, k);
                    if (k >= t.size() || !isName(t[k])) break;
                    insertCurrency.push_back(cur.contains(t[k].text.toLower()));
                    k = nextSig(t, k + 1);
                    if (k < t.size() && isOp(t[k], ","))
                        ++k;
                    else
                        break;
                }
                // The list is skipped as a whole: its names are targets and must not be scaled,
                // and as its opening parenthesis was not pushed, its closing one must not pop a
                // state.
                i = k;  // past the ')'
                continue;
            }
            if (s == Values) {
                size_t k = i + 1;
                // With flags {false, true}, VALUES (7, 12.5) wraps only the second expression.
                // Expressions beyond the known columns stay as they are.
                for (size_t col = 0;; ++col) {
                    size_t a = nextSig(t, k);
                    size_t b = exprEnd(a);
                    if (a >= t.size() || b <= a) break;
                    if (col < insertCurrency.size() && insertCurrency[col]) wrap(a, b);
                    size_t c = nextSig(t, b);
                    if (c < t.size() && isOp(t[c], ","))
                        k = c + 1;
                    else
                        break;
                }
            }
            // Inside a tuple the state is Where, so a parenthesis within an expression is not
            // taken for another tuple. The closing one brings Values back, ready for the next
            // tuple after a comma.
            st.push_back(s == Values ? Where : s);
            continue;
        }
        if (isOp(tok, ")")) {
            if (st.size() > 1) st.pop_back();
            continue;
        }
        if (tok.kind == Token::Word) {
            QString w = tok.text.toUpper();
            if (w == QLatin1String("SELECT"))
                s = SelectList;
            else if (w == QLatin1String("FROM"))
                s = Other;
            else if (w == QLatin1String("WHERE") || w == QLatin1String("HAVING") || w == QLatin1String("ON"))
                s = Where;
            else if (w == QLatin1String("ORDER") || w == QLatin1String("GROUP"))
                s = Order;
            else if (w == QLatin1String("SET"))
                s = Set;
            else if (w == QLatin1String("LIMIT"))
                s = Other;
            else if (w == QLatin1String("INTO")) {
                s = Into;
                size_t k = nextSig(t, i + 1);
                if (k < t.size() && isName(t[k])) {
                    size_t e = readName(t, k, intoTable);
                    insertCurrency.clear();
                    // An INSERT without a column list assigns in table order, so that order is the
                    // default; an unknown table gives no flags and nothing is wrapped.
                    for (const auto& c : byTable[intoTable.toLower()]) insertCurrency.push_back(c.currency);
                    i = e - 1;
                }
                continue;
            } else if (w == QLatin1String("VALUES"))
                s = Values;
        }
        if (!isName(tok) || !cur.contains(tok.text.toLower())) {
            if (isName(tok)) {  // a qualifier: handled with its chain below
                size_t n = nextSig(t, i + 1);
                // The name and its qualifier are scaled as one unit, giving (t.preis/10000.0); an
                // opening parenthesis after the dot would not be valid SQL.
                if (n < t.size() && isOp(t[n], ".")) {
                    QString last;
                    size_t e = readName(t, i, last);
                    if (cur.contains(last.toLower())) {
                        // fall through with the chain [i, e)
                        size_t p = prevSig(t, i), q = nextSig(t, e);
                        bool whole = (p == SIZE_MAX || isWord(t[p], "SELECT") || isWord(t[p], "DISTINCT") ||
                                      isWord(t[p], "ALL") || isOp(t[p], ",")) &&
                                     (q >= t.size() || isOp(t[q], ",") || isWord(t[q], "FROM") || isWord(t[q], "AS") ||
                                      isOp(t[q], ")"));
                        if (s == Where || (s == SelectList && !whole)) scale(i, e);
                    }
                    // Moves to the end of the chain, so its last part is not met again as an
                    // unqualified column and scaled twice.
                    i = e - 1;
                }
            }
            continue;
        }
        size_t n = nextSig(t, i + 1);
        if (n < t.size() && isOp(t[n], "(")) continue;  // a function of that name
        size_t p = prevSig(t, i);
        switch (s) {
        case Where: scale(i, i + 1); break;
        case SelectList: {
            bool whole =
                (p == SIZE_MAX || isWord(t[p], "SELECT") || isWord(t[p], "DISTINCT") || isWord(t[p], "ALL") ||
                 isOp(t[p], ",")) &&
                (n >= t.size() || isOp(t[n], ",") || isWord(t[n], "FROM") || isWord(t[n], "AS") || isOp(t[n], ")"));
            if (!whole) scale(i, i + 1);
            break;
        }
        case Set:
            // A name after SET or a comma and before an equals sign is the target: it stays bare
            // and the right side is wrapped. Elsewhere in SET the name is being read and is
            // scaled; such names on the right side are met later in this same walk.
            if (p != SIZE_MAX && (isWord(t[p], "SET") || isOp(t[p], ",")) && n < t.size() && isOp(t[n], "=")) {
                size_t a = nextSig(t, n + 1);
                size_t b = exprEnd(a);
                if (b > a) wrap(a, b);
            } else {
                scale(i, i + 1);
            }
            break;
        default: break;
        }
    }
    // Every parenthesis its own token: what reads the clauses of the result
    // (an ORDER BY after a scaled WHERE) counts their depth.
    Tokens out;
    // Cuts inserted text at its parentheses: /10000.0) becomes the tokens /10000.0 and ). The &
    // pass, which runs next, pairs parentheses by single tokens too. Empty text adds nothing.
    auto einfuegen = [&out](const QString& text) {
        QString stueck;
        for (const QChar c : text) {
            if (c != QLatin1Char('(') && c != QLatin1Char(')')) {
                stueck += c;
                continue;
            }
            if (!stueck.isEmpty()) out.push_back({Token::Op, stueck});
            stueck.clear();
            out.push_back({Token::Op, QString(c)});
        }
        if (!stueck.isEmpty()) out.push_back({Token::Op, stueck});
    };
    for (size_t i = 0; i < t.size(); ++i) {
        einfuegen(before[i]);
        out.push_back(t[i]);
        einfuegen(after[i]);
    }
    return out;
}

}  // namespace

QString dateText(const QDate& d, const QTime& t) {
    QString s = d.toString(QStringLiteral("yyyy-MM-dd"));
    // An invalid time counts as no time, so a default QTime gives the date alone.
    if (t.isValid() && t != QTime(0, 0)) s += t.toString(QStringLiteral(" HH:mm:ss"));
    return s;
}

QString quoteIdent(const QString& name) {
    QString n = name;
    // Doubling the quote keeps a name such as a"b one identifier, "a""b"; quoteString does the
    // same for apostrophes in values.
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString quoteString(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Writes the tokens in [begin, end), with end cut to the vector's size. Quotes removed by the
// lexer are put back here in SQLite's form. Everything else is written as it stands, so separating
// blanks must already be among the tokens.
QString render(const Tokens& t, size_t begin, size_t end) {
    QString out;
    for (size_t i = begin; i < end && i < t.size(); ++i) {
        const Token& tok = t[i];
        switch (tok.kind) {
        case Token::Ident: out += quoteIdent(tok.text); break;
        case Token::String: out += quoteString(tok.text); break;
        case Token::Op:
            // Never let two operators form an SQL comment.
            if (!out.isEmpty() && ((out.endsWith(u'-') && tok.text.startsWith(u'-')) ||
                                   (out.endsWith(u'/') && tok.text.startsWith(u'*'))))
                out += QLatin1Char(' ');
            out += tok.text;
            break;
        default: out += tok.text; break;
        }
    }
    return out;
}

Translation translate(const QString& jetSql, const ColumnLookup& columns) {
    // The order matters. Keywords go first, so currency sees DISTINCT and LIMIT in their final
    // form. Currency precedes concat because it needs the commas and parentheses as written, and
    // because a scaled column has to be complete before it is enclosed in COALESCE.
    Tokens t = concat(currency(keywords(lex(jetSql)), columns));
    Translation r;
    r.sql = render(t, 0, t.size()).trimmed();
    r.tokens = std::move(t);
    return r;
}

// Expects tokens from translate() and gives nullopt as soon as something breaks the row-to-row
// match. On success each clause is rendered separately, so a caller can combine them anew.
std::optional<SimpleSelect> simpleSelect(const Tokens& t) {
    size_t i = nextSig(t, 0);
    if (i >= t.size() || !isWord(t[i], "SELECT")) return std::nullopt;
    i = nextSig(t, i + 1);
    if (i < t.size() && isWord(t[i], "DISTINCT")) return std::nullopt;
    if (i < t.size() && isWord(t[i], "ALL")) i = nextSig(t, i + 1);
    size_t listBegin = i;
    int depth = 0;
    static const QSet<QString> aggregates = {
        QStringLiteral("COUNT"), QStringLiteral("SUM"),   QStringLiteral("AVG"),         QStringLiteral("MIN"),
        QStringLiteral("MAX"),   QStringLiteral("TOTAL"), QStringLiteral("GROUP_CONCAT")};
    for (; i < t.size(); ++i) {
        if (isOp(t[i], "("))
            ++depth;
        else if (isOp(t[i], ")"))
            --depth;
        else if (depth == 0 && isWord(t[i], "FROM"))
            break;
        else if (t[i].kind == Token::Word && aggregates.contains(t[i].text.toUpper())) {
            // Only a call counts: a column named Count passes, Count(*) does not. The test applies
            // at every depth of the select list, so an aggregate in a subquery there also gives
            // nullopt.
            size_t n = nextSig(t, i + 1);
            if (n < t.size() && isOp(t[n], "(")) return std::nullopt;
        }
    }
    if (i >= t.size()) return std::nullopt;
    SimpleSelect s;
    s.selectList = render(t, listBegin, i).trimmed();
    size_t fromBegin = nextSig(t, i + 1);
    size_t k = fromBegin;
    if (k >= t.size() || !isName(t[k]) || isClauseWord(t[k])) return std::nullopt;
    s.table = t[k].text;
    QString tableText = render(t, k, k + 1);
    size_t d = nextSig(t, k + 1);
    if (d < t.size() && isOp(t[d], ".")) {
        size_t n = nextSig(t, d + 1);
        if (n >= t.size() || !isName(t[n])) return std::nullopt;
        s.schema = s.table;
        s.table = t[n].text;
        tableText = render(t, k, n + 1);
        k = n;
    }
    // The qualifier starts as the table as written, with any schema, and an alias replaces it
    // below, because SQLite knows an aliased table only by its alias.
    s.qualifier = tableText;
    k = nextSig(t, k + 1);
    if (k < t.size() && isWord(t[k], "AS")) k = nextSig(t, k + 1);
    if (k < t.size() && isName(t[k]) && !isClauseWord(t[k]) && !isWord(t[k], "LIMIT")) {
        s.qualifier = render(t, k, k + 1);
        k = nextSig(t, k + 1);
    }
    s.from = render(t, fromBegin, k).trimmed();
    size_t where = SIZE_MAX, order = SIZE_MAX, limit = SIZE_MAX;
    depth = 0;
    for (size_t j = k; j < t.size(); ++j) {
        if (isOp(t[j], "("))
            ++depth;
        else if (isOp(t[j], ")"))
            --depth;
        // Clauses inside parentheses belong to subqueries: in WHERE id IN (SELECT x FROM u ORDER
        // BY x) neither the inner ORDER nor a comma there is considered.
        if (depth != 0) continue;
        if (isOp(t[j], ",")) {
            // Before WHERE or ORDER a comma means a second table; after them it merely separates
            // items, as in ORDER BY a, b.
            if (where == SIZE_MAX && order == SIZE_MAX) return std::nullopt;  // a join
        } else if (isWord(t[j], "WHERE") && where == SIZE_MAX && j == k) {
            where = j;
        } else if (isWord(t[j], "ORDER")) {
            order = j;
        } else if (isWord(t[j], "LIMIT")) {
            limit = j;
        } else if (isWord(t[j], "GROUP") || isWord(t[j], "HAVING") || isWord(t[j], "UNION") || isWord(t[j], "EXCEPT") ||
                   isWord(t[j], "INTERSECT") || isWord(t[j], "WINDOW") || isWord(t[j], "JOIN")) {
            return std::nullopt;
        } else if (j == k && !isWord(t[j], "WHERE")) {
            return std::nullopt;  // anything else right after the table
        }
    }
    size_t end = t.size();
    // Each clause runs to the start of the next one present. With WHERE at 10, no ORDER BY and
    // LIMIT at 20 of 24 tokens, orderEnd and whereEnd are both 20 and the limit takes 20 to 24.
    size_t orderEnd = limit != SIZE_MAX ? limit : end;
    size_t whereEnd = order != SIZE_MAX ? order : orderEnd;
    if (where != SIZE_MAX) s.where = render(t, where, whereEnd).trimmed();
    if (order != SIZE_MAX) s.orderBy = render(t, order, orderEnd).trimmed();
    if (limit != SIZE_MAX) s.limit = render(t, limit, end).trimmed();
    return s;
}

}  // namespace platform::dao::jet
