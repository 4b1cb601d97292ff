// Recordsets. A recordset over one table keeps the row ids of its rows
// (Jet's dynaset keyset) and reads a row when it becomes current, unless
// the query already delivered it; any other query is read whole.
#include "platform/dao/JetLike.h"
#include "platform/dao/detail/Impl.h"

namespace platform::dao {

using namespace detail;

namespace {

// Values read along with the row ids, up to this much; later rows are read
// when they become current.
constexpr qint64 kPrefetchBytes = 32 * 1024 * 1024;

// Per thread: a worker's opens do not take the UI thread's scope, nor race it.
thread_local bool g_nurSchluessel = false;
// Zero means no bound. load() honours a positive value only when keys alone are read, so it has an
// effect only while the flag above is set too.
thread_local long g_ersteZeilen = 0;

int authorize(void* p, int action, const char* a1, const char* a2, const char*, const char*);

// Decides by the first characters, ignoring case, and expects trimmed text: a leading blank would
// hide the keyword. A true result makes openRecordset skip the table lookup and hand the text to
// setupSql.
bool looksLikeSql(const QString& s) {
    static const char* words[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "TRANSFORM", "PARAMETERS", "WITH", "("};
    for (const char* w : words)
        if (s.startsWith(QLatin1String(w), Qt::CaseInsensitive)) return true;
    return false;
}

// An estimate for the prefetch budget and the memory limit, not an exact size. Text counts two
// bytes per UTF-16 unit, so "abc" counts 6; numbers and nulls count a flat 16.
qint64 valueBytes(const Value& v) {
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().size() * 2;
    case QMetaType::QByteArray: return v.toByteArray().size();
    default: return 16;
    }
}

// Describes the result columns from offset on; offset 1 skips the row id in front. A column's
// definition comes from the table field it originates from, else from its declared type, else it
// gets type 0. rs.table must be set before the call, because only columns of that very table get a
// base index, and without one setValue() refuses the column.
void setupColumns(RecordsetImpl& rs, sqlite3_stmt* st, int offset) {
    rs.cols.clear();
    rs.byName.clear();
    int n = sqlite3_column_count(st);
    for (int i = offset; i < n; ++i) {
        Column c;
        QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        const char* schema = sqlite3_column_database_name(st, i);
        std::shared_ptr<TableDefImpl> t;
        int idx = -1;
        if (table && origin && schema) {
            t = rs.db->table(QString::fromUtf8(schema), QString::fromUtf8(table));
            if (t) idx = t->find(QString::fromUtf8(origin));
        }
        if (idx >= 0) {
            c.def = std::make_shared<FieldDef>(*t->fields[static_cast<size_t>(idx)]);
            c.def->table.reset();
            if (t == rs.table) c.base = idx;
        } else if (const char* decl = sqlite3_column_decltype(st, i)) {
            c.def = std::make_shared<FieldDef>(fromDeclaredType(QString::fromUtf8(decl)));
        } else {
            c.def = std::make_shared<FieldDef>();
            c.def->type = 0;  // known from the values
        }
        c.def->name = name;
        c.def->ordinal = i - offset;
        // Of two columns with the same name the first keeps the name; the later one can be reached
        // by index only.
        if (!rs.byName.contains(name.toLower())) rs.byName.insert(name.toLower(), i - offset);
        rs.cols.push_back(std::move(c));
    }
}

// Prepares nothing: columns and statements come straight from the table definition. Result column
// i is field i, so selectSql() has to deliver the fields in this order. The ascending row ids
// matter later, since schluesselLesen() finds the current row by binary search.
void setupTable(RecordsetImpl& rs, const std::shared_ptr<TableDefImpl>& t) {
    rs.table = t;
    rs.keyed = true;
    rs.tabellenart = true;
    rs.keySql = "SELECT rowid FROM " + t->qualified() + " ORDER BY rowid";
    rs.rowSql = t->selectSql();
    rs.cols.clear();
    rs.byName.clear();
    for (size_t i = 0; i < t->fields.size(); ++i) {
        Column c;
        c.def = std::make_shared<FieldDef>(*t->fields[i]);
        c.def->table.reset();
        c.base = static_cast<int>(i);
        rs.byName.insert(c.def->name.toLower(), static_cast<int>(i));
        rs.cols.push_back(std::move(c));
    }
}

// Each recordset has definitions of its own: a query's columns take their
// type from its values, and callers may set a column's properties.
std::vector<Column> eigeneSpalten(const std::vector<Column>& vorlage) {
    std::vector<Column> cols;
    cols.reserve(vorlage.size());
    for (const Column& c : vorlage) cols.push_back({std::make_shared<FieldDef>(*c.def), c.base});
    return cols;
}

// Works out the statements and columns but reads no rows; load() does that. A simple select over
// one known table becomes keyed, anything else is kept as one statement to be read whole. A
// guarded query neither takes a template nor leaves one, so its text is prepared under the
// authorizer on every call.
void setupSql(RecordsetImpl& rs, const QString& jetSql, bool guarded) {
    DatabaseImpl& db = *rs.db;
    if (!guarded)
        if (const auto it = db.vorlagen.constFind(jetSql); it != db.vorlagen.constEnd()) {
            const DatabaseImpl::Abfragevorlage& v = **it;
            rs.keyed = v.keyed;
            rs.table = v.table;
            rs.keySql = v.keySql;
            rs.keyOnlySql = v.keyOnlySql;
            rs.rowSql = v.rowSql;
            rs.cols = eigeneSpalten(v.cols);
            rs.byName = v.byName;
            return;
        }
    const auto tr = db.uebersetzen(jetSql);
    if (guarded) {
        // The typed text itself, prepared afresh under the authorizer; what
        // we derive from it below reads the same tables.
        QByteArray sql = tr->sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        // The authorizer belongs to the connection, so it is installed for this one prepare and
        // removed before anything below can raise. It reads db.allowedTables, which the caller has
        // to set first.
        sqlite3_set_authorizer(db.db, authorize, &db);
        int rc = sqlite3_prepare_v2(db.db, sql.constData(), static_cast<int>(sql.size()), &st, &tail);
        sqlite3_set_authorizer(db.db, nullptr, nullptr);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        if (rc != SQLITE_OK) raise(db.db, rc);
        // Empty text prepares without error but gives no statement. Text left over in tail would
        // be a second statement, which is refused, as is a statement that writes.
        if (!st || QByteArray(tail).trimmed().size() > 0 || !sqlite3_stmt_readonly(st)) fehler(err::InvalidStatement);
    }
    const std::optional<jet::SimpleSelect>& simple = tr->einfach;
    std::shared_ptr<TableDefImpl> base;
    // A parameter in the select list rules out the keyed form: the row statement repeats that
    // list, and the parameter would take place 1, where the row id is bound.
    if (simple && !simple->selectList.contains(u'?') && !simple->selectList.contains(u':'))
        base =
            db.findTable(simple->schema.isEmpty() ? simple->table : simple->schema + QLatin1Char('.') + simple->table);
    if (base) {
        const QString q = simple->qualifier;
        // The where, orderBy and limit parts are appended as they stand, so each brings its own
        // keyword. With list "a, b", source T and qualifier T, the key statement becomes SELECT
        // T.rowid, a, b FROM T ORDER BY T.rowid, and the row statement SELECT a, b FROM T WHERE
        // T.rowid = ?.
        QString rest = QStringLiteral("%1 FROM %2").arg(simple->selectList, simple->from);
        if (!simple->where.isEmpty()) rest += QLatin1Char(' ') + simple->where;
        // Without an order of its own the query is sorted by row id. restLesen() compares an
        // earlier key list with a new one position by position, which needs a repeatable order.
        rest += QLatin1Char(' ') +
                (simple->orderBy.isEmpty() ? QStringLiteral("ORDER BY %1.rowid").arg(q) : simple->orderBy);
        if (!simple->limit.isEmpty()) rest += QLatin1Char(' ') + simple->limit;
        rs.keyed = true;
        rs.table = base;
        rs.keySql = QStringLiteral("SELECT %1.rowid, %2").arg(q, rest).toUtf8();
        // Keys alone: the engine leaves the other columns of the inner
        // query unread (a long value would otherwise be read for each row,
        // and again when the row is asked for).
        rs.keyOnlySql = QStringLiteral("SELECT \"schluessel#\" FROM (SELECT %1.rowid AS \"schluessel#\", %2)")
                            .arg(q, rest)
                            .toUtf8();
        // Carries neither the condition nor the limit. A row that stops matching the query after
        // its id was read can therefore still be read through that id.
        rs.rowSql =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3.rowid = ?").arg(simple->selectList, simple->from, q).toUtf8();
        // Prepared for its column descriptions only and not stepped here.
        Stmt st(db, rs.keySql);
        setupColumns(rs, st.get(), 1);
    } else {
        rs.keyed = false;
        rs.keySql = tr->sql.toUtf8();
        Stmt st(db, rs.keySql);
        setupColumns(rs, st.get(), 0);
    }
    if (guarded) return;
    // Bounded as the translations are.
    if (db.vorlagen.size() >= 256) db.vorlagen.clear();
    // Stored before load() has run, so an expression column is still of type 0 in the template,
    // and each recordset made from it settles the type from its own rows.
    db.vorlagen.insert(
        jetSql, std::make_shared<const DatabaseImpl::Abfragevorlage>(DatabaseImpl::Abfragevorlage{
                    rs.keyed, rs.table, rs.keySql, rs.keyOnlySql, rs.rowSql, eigeneSpalten(rs.cols), rs.byName}));
}

// SQLite calls this while preparing a guarded statement, once for each thing the statement wants
// to do. Selecting is allowed, reading a column only if its table is in allowedTables, and
// whatever the switch does not allow ends in the denial at the bottom. A denial makes the prepare
// fail; refused and refusedRead keep the reason for openGuardedQuery.
int authorize(void* p, int action, const char* a1, const char* a2, const char*, const char*) {
    auto* d = static_cast<DatabaseImpl*>(p);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_READ: {
        QString t = QString::fromUtf8(a1);
        for (const QString& allowed : *d->allowedTables)
            if (allowed.compare(t, Qt::CaseInsensitive) == 0) return SQLITE_OK;
        d->refused = t;
        d->refusedRead = true;
        return SQLITE_DENY;
    }
    case SQLITE_FUNCTION: {
        QString f = QString::fromUtf8(a2).toLower();
        if (f.startsWith(QLatin1String("sqlcipher")) || f.startsWith(QLatin1String("sqlite_")) ||
            f == QLatin1String("load_extension") || f == QLatin1String("fts3_tokenizer"))
            break;
        return SQLITE_OK;
    }
    default: break;
    }
    // Sets this refusal apart from a refused table: with refusedRead false the caller passes the
    // plain error on instead of reporting a missing read permission.
    d->refusedRead = false;
    return SQLITE_DENY;
}

// Runs periodically while a statement executes; a result other than 0 makes SQLite break the
// statement off. An empty cancelled function means that the query simply runs on.
int progress(void* p) {
    auto* d = static_cast<DatabaseImpl*>(p);
    return d->cancelled && d->cancelled() ? 1 : 0;
}

}  // namespace

// --- RecordsetImpl --------------------------------------------------------------

namespace detail {

RecordsetImpl::~RecordsetImpl() = default;

void RecordsetImpl::check() const {
    if (!open || !db || !db->db) fehler(err::ObjectInvalid);
}

// A second call does nothing. Afterwards check() raises ObjectInvalid, but the source text is
// kept, so Recordset::name() still answers.
void RecordsetImpl::close() {
    if (!open) return;
    open = false;
    keys.clear();
    rows.clear();
    cur.clear();
    buf.clear();
    table.reset();
    db.reset();
}

int RecordsetImpl::column(const QString& name) const {
    auto it = byName.find(name.toLower());
    if (it == byName.end()) fehler(err::ItemNotFound);
    return *it;
}

// Starts over from the statements that setup left behind, which is why requery() needs nothing
// else. There are three ways: a table reads just its first row id, a keyed query reads its ids and
// perhaps values, and any other query reads all its rows. Pending edits and the old position are
// dropped first.
void RecordsetImpl::load(long erste) {
    check();
    keys.clear();
    rows.clear();
    cur.clear();
    curIndex = -1;
    editMode = dbEditNone;
    deleted = false;
    direkt.reset();
    schluesselOffen = false;
    teilweise = false;
    if (tabellenart) {
        // The first row only; the others' ids when a caller moves.
        Stmt st(*db, "SELECT rowid FROM " + table->qualified() + " ORDER BY rowid LIMIT 1");
        // Remembered so that eof() and bof() can answer for an empty table while the ids are still
        // unread.
        leer = !st.step();
        schluesselOffen = true;
        if (leer) {
            go(Pos::Eof, 0);
        } else {
            go(Pos::Row, 0);
            // Set after go(), which clears it.
            direkt = sqlite3_column_int64(st.get(), 0);
        }
        return;
    }
    Stmt st(*db, keyed && nurSchluessel && !keyOnlySql.isEmpty() ? keyOnlySql : keySql);
    bindParams(st.get(), params);
    const int n = static_cast<int>(cols.size());
    if (keyed) {
        // Values come along only if the statement delivers the id plus every column; the statement
        // for keys alone has a single column. The budget is tested before each row, so a row begun
        // with 100 bytes left is still kept whole. Rows after that get an empty vector, which
        // current() takes as not yet read.
        const bool prefetch = !nurSchluessel && sqlite3_column_count(st.get()) == n + 1;
        qint64 budget = kPrefetchBytes;
        while (st.step()) {
            keys.push_back(sqlite3_column_int64(st.get(), 0));
            // One past the first rows says that there are more.
            if (nurSchluessel && erste > 0 && static_cast<long>(keys.size()) > erste) {
                teilweise = true;
                break;
            }
            // Each key is charged 64 bytes, as a rough figure that includes its row entry. With a
            // limit of 6400 the 101st key raises the error, and the lists are released before
            // that.
            if (memoryLimit > 0 && static_cast<qint64>(keys.size()) * 64 > memoryLimit) {
                keys.clear();
                keys.shrink_to_fit();
                rows.clear();
                fehler(err::OutOfMemory);
            }
            std::vector<Value> row;
            if (prefetch && budget > 0) {
                row.reserve(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    row.push_back(readColumn(st.get(), i + 1, cols[static_cast<size_t>(i)].def->type));
                    budget -= valueBytes(row.back());
                }
            }
            // Keys only: no row vector at all (rows stays empty).
            if (!nurSchluessel) rows.push_back(std::move(row));
        }
    } else {
        qint64 used = 0;
        while (st.step()) {
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                row.push_back(readColumn(st.get(), i, cols[static_cast<size_t>(i)].def->type));
                used += valueBytes(row.back()) + static_cast<qint64>(sizeof(Value));
            }
            rows.push_back(std::move(row));
            if (memoryLimit > 0 && used > memoryLimit) {
                rows.clear();
                rows.shrink_to_fit();
                fehler(err::OutOfMemory);
            }
        }
        // Expressions take the type of what they delivered.
        for (int i = 0; i < n; ++i) {
            // Only columns still of type 0 are settled here, by their first value that is not
            // null: null, 7, 2.5 gives dbLong. If all values are null, or there are no rows, text
            // of size 255 remains. A later load() finds the type set and keeps it.
            auto& def = *cols[static_cast<size_t>(i)].def;
            if (def.type != 0) continue;
            def.type = dbText;
            def.size = 255;
            for (const auto& row : rows) {
                const Value& v = row[static_cast<size_t>(i)];
                if (v.isNull()) continue;
                if (v.typeId() == QMetaType::LongLong)
                    def.type = dbLong;
                else if (v.typeId() == QMetaType::Double)
                    def.type = dbDouble;
                else if (v.typeId() == QMetaType::QByteArray)
                    def.type = dbLongBinary;
                break;
            }
        }
    }
    if (bekannt() > 0)
        go(Pos::Row, 0);
    else
        go(Pos::Eof, 0);
}

// Moving discards a pending edit without saving it, and also the deleted mark and the direct row
// id. curIndex is left alone, because a row cached under its index stays valid when the position
// changes.
void RecordsetImpl::go(Pos p, long i) {
    editMode = dbEditNone;
    deleted = false;
    pos = p;
    index = i;
    direkt.reset();
}

// Turns a table recordset that knows only its current row into one with the full key list. It
// binds no parameters, as the table statement has none. The limit counts 8 bytes per key here, the
// bare size of an id, since no row entries are kept beside them.
void RecordsetImpl::schluesselLesen() {
    schluesselOffen = false;
    keys.clear();
    Stmt st(*db, keySql);
    while (st.step()) {
        keys.push_back(sqlite3_column_int64(st.get(), 0));
        if (memoryLimit > 0 && static_cast<qint64>(keys.size()) * 8 > memoryLimit) {
            keys.clear();
            keys.shrink_to_fit();
            fehler(err::OutOfMemory);
        }
    }
    // No row values are kept for them (rows stays empty).
    rows.clear();
    // Without a direct id the recordset stands on no row, so there is no place to look up.
    if (!direkt) return;
    // The current row keeps its place; one gone meanwhile is deleted, and
    // the next move goes on from where it was.
    const auto it = std::lower_bound(keys.begin(), keys.end(), *direkt);
    // Keys 3, 7, 9 with current id 7 give index 1. If 7 is gone, the keys are 3, 9 and the search
    // still gives 1, now naming 9; the row is marked deleted, and a move forward by one lands on
    // 9.
    index = static_cast<long>(it - keys.begin());
    if (it == keys.end() || *it != *direkt) deleted = true;
    // The value -2 marks cur as read by direct id. It becomes the real index, so the row need not
    // be read again.
    if (curIndex == -2) curIndex = deleted ? -1 : index;
    direkt.reset();
}

// Completes a partial key list by running the query again from its start. True means the keys
// known so far still lead the list, so positions already in use hold. The new keys are gathered
// apart, so that running out of memory leaves the old list and its state unchanged.
bool RecordsetImpl::restLesen() {
    Stmt st(*db, keyOnlySql.isEmpty() ? keySql : keyOnlySql);
    bindParams(st.get(), params);
    std::vector<qint64> alle;
    alle.reserve(keys.size());
    while (st.step()) {
        alle.push_back(sqlite3_column_int64(st.get(), 0));
        if (memoryLimit > 0 && static_cast<qint64>(alle.size()) * 64 > memoryLimit) fehler(err::OutOfMemory);
    }
    teilweise = false;
    const bool geblieben = alle.size() >= keys.size() && std::equal(keys.begin(), keys.end(), alle.begin());
    // Known keys 3, 7, 9 may come back as 3, 9, 12. If 9 was current, its index changes from 2 to
    // 1. If 7 was current, index 1 stays, now naming 9, and the record counts as deleted.
    if (!geblieben && pos == Pos::Row && !deleted && static_cast<size_t>(index) < keys.size()) {
        // Changed meanwhile by another: the current record keeps its row id.
        const auto it = std::find(alle.begin(), alle.end(), keys[static_cast<size_t>(index)]);
        if (it != alle.end())
            index = static_cast<long>(it - alle.begin());
        else if (alle.empty())
            go(Pos::Eof, 0);
        else
            deleted = true;  // stays current until the next move
        // The cached row was filed under the old numbering.
        curIndex = -1;
    }
    keys = std::move(alle);
    return geblieben;
}

// Callers must stand on a row of a keyed recordset; the index is not checked here. The direct id
// goes first because keys may still be empty while it is set.
qint64 RecordsetImpl::aktuelleId() const { return direkt ? *direkt : keys[static_cast<size_t>(index)]; }

// Finds the values in the cheapest place: rows kept by load(), then the row cached in cur, then a
// read by row id. The reference points into rows or cur, so it holds only until the next read or
// change of the recordset; edit() therefore takes a copy.
const std::vector<Value>& RecordsetImpl::current() {
    check();
    if (pos != Pos::Row) fehler(err::NoCurrent);
    if (deleted) fehler(err::RecordDeleted);
    const auto i = static_cast<size_t>(index);
    if (direkt) {
        if (curIndex == -2) return cur;
    } else {
        // Rows of a query without keys are complete, even with no columns filled. For a keyed one
        // an empty vector means that the values were not prefetched or were dropped after a
        // change.
        if (!keyed || (i < rows.size() && !rows[i].empty())) return rows[i];
        if (curIndex == index) return cur;
    }
    Stmt st(*db, rowSql);
    sqlite3_bind_int64(st.get(), 1, aktuelleId());
    if (!st.step()) fehler(err::RecordDeleted);  // deleted by another
    cur.clear();
    for (size_t c = 0; c < cols.size(); ++c)
        cur.push_back(readColumn(st.get(), static_cast<int>(c), cols[c].def->type));
    curIndex = direkt ? -2 : index;
    return cur;
}

Value RecordsetImpl::value(int col) {
    check();
    if (col < 0 || col >= static_cast<int>(cols.size())) fehler(err::ItemNotFound);
    // During an edit the buffer answers, so callers see what they have set. After addNew() it
    // holds nulls until a value is set.
    if (editMode != dbEditNone) return buf[static_cast<size_t>(col)];
    return current()[static_cast<size_t>(col)];
}

void RecordsetImpl::setValue(int col, const Value& v) {
    check();
    if (col < 0 || col >= static_cast<int>(cols.size())) fehler(err::ItemNotFound);
    if (editMode == dbEditNone) fehler(err::UpdateWithoutEdit);
    const Column& c = cols[static_cast<size_t>(col)];
    // Columns without a base field, such as expressions, have nothing to write to, and a counter
    // gets its value from the engine.
    if (c.base < 0 || c.def->counter) fehler(err::FieldNotUpdatable, c.def->name);
    buf[static_cast<size_t>(col)] = convertTo(v, *c.def);
    // update() writes only the columns marked here; the others keep their stored values.
    dirty[static_cast<size_t>(col)] = true;
}

// Checks all values before it writes, and leaves edit mode only at the end. When a check or the
// statement raises, the buffer and the mode are still there, so the caller can correct a value and
// try again, or cancel.
void RecordsetImpl::update() {
    check();
    if (editMode == dbEditNone) fehler(err::UpdateWithoutEdit);
    const bool adding = editMode == dbEditAdd;
    const size_t nBase = table->fields.size();
    // Maps table fields back to result columns, which may be fewer and in another order. With
    // fields a, b, c, a result of c, a and only c set, this holds -1, -1, 0 and the mask becomes
    // 001.
    std::vector<int> colForBase(nBase, -1);
    for (size_t c = 0; c < cols.size(); ++c)
        if (dirty[c] && cols[c].base >= 0) colForBase[static_cast<size_t>(cols[c].base)] = static_cast<int>(c);
    QByteArray mask(static_cast<qsizetype>(nBase), '0');
    for (size_t b = 0; b < nBase; ++b) {
        const FieldDef& f = *table->fields[b];
        const int c = colForBase[b];
        if (c < 0) {
            // A new row must supply its required fields, apart from a counter. In an edit a field
            // that was not set keeps its value, so there is nothing to check.
            if (adding && f.required && !f.counter)
                fehler(err::NullNotAllowed, table->name + QLatin1Char('.') + f.name);
            continue;
        }
        mask[static_cast<qsizetype>(b)] = '1';
        const Value& v = buf[static_cast<size_t>(c)];
        if (v.isNull()) {
            if (f.required) fehler(err::NullNotAllowed, table->name + QLatin1Char('.') + f.name);
        } else if ((f.type == dbText || f.type == dbMemo) && !f.allowZeroLength &&
                   ((v.typeId() == QMetaType::QString && v.toString().isEmpty()) ||
                    (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty()))) {
            fehler(err::ZeroLengthNotAllowed, table->name + QLatin1Char('.') + f.name);
        }
    }
    // Binds in table order, which has to be the order of the placeholders built from the mask. It
    // returns the next free place: for mask 101 it fills 1 and 2 and returns 3, where the update
    // binds the row id.
    auto bindAll = [&](Stmt& st) {
        int k = 1;
        for (size_t b = 0; b < nBase; ++b)
            if (colForBase[b] >= 0) bindValue(st.get(), k++, buf[static_cast<size_t>(colForBase[b])], false);
        return k;
    };
    if (adding) {
        // The new row goes after all the others.
        if (teilweise) restLesen();
        Stmt st(*db, table->insertSql(mask));
        bindAll(st);
        st.step();
        // This is the connection's latest insert, so it has to be fetched before another insert
        // runs. The position does not move to the new row; lastModified leads there.
        const qint64 id = sqlite3_last_insert_rowid(db->db);
        if (schluesselOffen) {
            leer = false;  // read with the others when they are read
        } else {
            keys.push_back(id);
            // rows is either empty (keys only) or one entry per key.
            if (rows.size() + 1 == keys.size()) rows.emplace_back();
        }
        lastModified = id;
    } else if (mask.contains('1')) {
        Stmt st(*db, table->updateSql(mask));
        int k = bindAll(st);
        const qint64 id = aktuelleId();
        sqlite3_bind_int64(st.get(), k, id);
        st.step();
        // No row changed means that no row has this id any more.
        if (sqlite3_changes(db->db) == 0) fehler(err::RecordDeleted);
        // The kept values are outdated now. Emptying the entry and forgetting the cached row makes
        // current() read what the table really holds.
        if (static_cast<size_t>(index) < rows.size()) rows[static_cast<size_t>(index)].clear();
        curIndex = -1;
        lastModified = id;
    } else {
        // Nothing was set, so no statement runs, yet the row still counts as the last one
        // modified.
        lastModified = aktuelleId();
    }
    hasLastModified = true;
    editMode = dbEditNone;
}

void RecordsetImpl::remove() {
    check();
    // Called for its effect, as the result is not used: the code below indexes keys directly, so
    // the ids must have been read by then.
    count();
    if (!updatable) fehler(err::ReadOnly);
    if (pos != Pos::Row) fehler(err::NoCurrent);
    if (deleted) fehler(err::RecordDeleted);
    const auto i = static_cast<size_t>(index);
    Stmt st(*db, "DELETE FROM " + table->qualified() + " WHERE rowid = ?");
    sqlite3_bind_int64(st.get(), 1, keys[i]);
    st.step();
    if (sqlite3_changes(db->db) == 0) fehler(err::RecordDeleted);
    // Both lists shrink together to stay parallel. Deleting 7 from keys 3, 7, 9 at index 1 leaves
    // 3, 9 with index 1 on 9; since the row is marked deleted, current() raises until the next
    // move.
    keys.erase(keys.begin() + static_cast<long>(i));
    if (i < rows.size()) rows.erase(rows.begin() + static_cast<long>(i));
    curIndex = -1;
    editMode = dbEditNone;
    deleted = true;  // stays current until the next move; index names the next row
}

// Drops values but keeps ids and position, so each row is read afresh when needed. Without keys
// there is no way to read a single row again, and those rows stay.
void RecordsetImpl::forgetRows() {
    if (!keyed) return;
    for (auto& r : rows) r.clear();
    curIndex = -1;
}

}  // namespace detail

// --- Database::openRecordset ------------------------------------------------------

NurSchluessel::NurSchluessel() : vorher_(g_nurSchluessel) { g_nurSchluessel = true; }
NurSchluessel::~NurSchluessel() { g_nurSchluessel = vorher_; }
// Keeps the former value and puts it back at the end, so scopes can be nested. A negative number
// becomes 0, which means no bound.
ErsteZeilen::ErsteZeilen(long zeilen) : vorher_(g_ersteZeilen) { g_ersteZeilen = std::max(0L, zeilen); }
ErsteZeilen::~ErsteZeilen() { g_ersteZeilen = vorher_; }

Recordset Database::openRecordset(const QString& source, int type, const QVariantList& params) const {
    return openRecordset(source, type, params, impl_ ? impl_->owner : nullptr);
}

// Resolves the source to a table or a query, sets up the statements and loads. The recordset is
// entered in the database's list only after that has succeeded, so a failed open leaves no entry
// behind.
Recordset Database::openRecordset(const QString& source, int type, const QVariantList& params, Owner owner) const {
    if (!impl_) fehler(err::ObjectInvalid);
    impl_->check();
    impl_->checkSchema();
    auto rs = std::make_shared<RecordsetImpl>();
    rs->db = impl_;
    rs->owner = owner;
    rs->source = source;
    rs->params = params;
    rs->nurSchluessel = g_nurSchluessel;
    const QString s = source.trimmed();
    // The lambda overwrites type when it resolves the default. A second run has to start from what
    // the caller asked for, because the name may then resolve differently.
    const int gewuenscht = type;
    const auto oeffnen = [&] {
        type = gewuenscht;
        std::shared_ptr<TableDefImpl> t = looksLikeSql(s) ? nullptr : impl_->findTable(s);
        if (type == dbOpenDefault) type = t ? dbOpenTable : dbOpenDynaset;
        if (type == dbOpenTable) {
            if (!t) fehler(err::TableNotFound, s);
            setupTable(*rs, t);
        } else {
            // A table name opened as something other than a table goes through the same path as a
            // query, as a select of all its columns.
            setupSql(*rs, t ? QStringLiteral("SELECT * FROM [%1].[%2]").arg(t->schema, t->name) : s, false);
        }
        rs->type = type;
        // Writing needs a row id to aim at, so a query without keys is read-only whatever type was
        // asked for.
        rs->updatable = rs->keyed && (type == dbOpenTable || type == dbOpenDynaset) && !impl_->readOnly;
        rs->load(g_ersteZeilen);
    };
    // Another connection changed the schema before this read (the engine
    // saw it, and refused a statement of the old one): once more with the
    // definitions as they are now.
    try {
        oeffnen();
    } catch (const platform::Error&) {
        if (!impl_->schemaDanachGeaendert()) throw;
        oeffnen();
    }
    // An open that raised nothing may still have used old definitions, so the question is asked
    // again after success.
    if (impl_->schemaDanachGeaendert()) oeffnen();
    impl_->recordsets.push_back(rs);
    registerObject(rs);
    Recordset r;
    r.impl_ = rs;
    return r;
}

// Runs a query under a list of permitted tables, a cancel function and a memory limit. These are
// set on the shared connection for the duration of this call and taken off on each way out. The
// result is a snapshot and refuses edits.
Recordset Database::openGuardedQuery(const QString& jetSql, const QStringList& tables, std::function<bool()> cancelled,
                                     qint64 memoryLimit) const {
    if (!impl_) fehler(err::ObjectInvalid);
    impl_->check();
    impl_->checkSchema(true);  // typed, seldom: asked every time
    auto rs = std::make_shared<RecordsetImpl>();
    rs->db = impl_;
    rs->owner = impl_->owner;
    rs->source = jetSql;
    rs->type = dbOpenSnapshot;
    rs->nurSchluessel = g_nurSchluessel;
    // Only borrowed from the caller, so uninstall() must clear it before this call ends.
    impl_->allowedTables = &tables;
    impl_->refused.clear();
    impl_->refusedRead = false;
    impl_->cancelled = std::move(cancelled);
    rs->memoryLimit = memoryLimit;
    sqlite3_progress_handler(impl_->db, 1000, progress, impl_.get());
    // The engine's own memory (sorter, temporary b-trees) is bounded for the
    // query's run: what the process uses now plus the limit.
    const sqlite3_int64 heapBefore = sqlite3_hard_heap_limit64(-1);
    if (memoryLimit > 0) sqlite3_hard_heap_limit64(sqlite3_memory_used() + memoryLimit);
    auto uninstall = [&] {
        sqlite3_progress_handler(impl_->db, 0, nullptr, nullptr);
        if (memoryLimit > 0) sqlite3_hard_heap_limit64(heapBefore);
        impl_->allowedTables = nullptr;
        impl_->cancelled = nullptr;
    };
    try {
        setupSql(*rs, jetSql, true);
        rs->load();
    } catch (const platform::Error& e) {
        uninstall();
        // A denied table surfaces as a general statement error; refusedRead tells that case apart,
        // so that the message can name the table.
        if (e.number() == err::InvalidStatement && impl_->refusedRead) fehler(err::NoReadPermission, impl_->refused);
        throw;
    } catch (...) {
        uninstall();
        throw;
    }
    uninstall();
    rs->updatable = false;
    impl_->recordsets.push_back(rs);
    registerObject(rs);
    Recordset r;
    r.impl_ = rs;
    return r;
}

// --- Recordset ------------------------------------------------------------------

namespace {
// Entry check for the public methods: raises ObjectInvalid for an empty handle or a closed
// recordset or database. isOpen() tests the same conditions without raising.
RecordsetImpl& live(const std::shared_ptr<RecordsetImpl>& p) {
    if (!p) fehler(err::ObjectInvalid);
    p->check();
    return *p;
}
}  // namespace

bool Recordset::isOpen() const { return impl_ && impl_->open && impl_->db && impl_->db->db; }
void Recordset::close() {
    if (impl_) impl_->close();
}
int Recordset::type() const { return live(impl_).type; }
bool Recordset::updatable() const { return live(impl_).updatable; }
QString Recordset::name() const { return impl_ ? impl_->source : QString(); }

Fields Recordset::fields() const {
    live(impl_);
    Fields f;
    f.rs_ = impl_;
    return f;
}

Value Recordset::value(int index) const { return live(impl_).value(index); }
Value Recordset::value(const QString& name) const {
    auto& r = live(impl_);
    return r.value(r.column(name));
}
void Recordset::setValue(int index, const Value& v) { live(impl_).setValue(index, v); }
void Recordset::setValue(const QString& name, const Value& v) {
    auto& r = live(impl_);
    r.setValue(r.column(name), v);
}

bool Recordset::eof() const {
    auto& r = live(impl_);
    // As long as only one row id is known, position and leer are enough for an answer, without
    // asking for a count.
    if (r.schluesselOffen) return r.pos == RecordsetImpl::Pos::Eof || r.leer;
    return r.pos == RecordsetImpl::Pos::Eof || r.count() == 0;
}
bool Recordset::bof() const {
    auto& r = live(impl_);
    if (r.schluesselOffen) return r.pos == RecordsetImpl::Pos::Bof || r.leer;
    return r.pos == RecordsetImpl::Pos::Bof || r.count() == 0;
}
long Recordset::recordCount() const { return live(impl_).count(); }
long Recordset::bekannteZeilen() const {
    auto& r = live(impl_);
    if (r.schluesselOffen) r.schluesselLesen();
    return r.bekannt();
}
bool Recordset::vollstaendig() const { return !live(impl_).teilweise; }
bool Recordset::alleZeilenLesen() {
    auto& r = live(impl_);
    // True also when nothing was left to read; false means that the known rows have shifted, and
    // positions held by the caller no longer fit.
    return !r.teilweise || r.restLesen();
}

void Recordset::moveFirst() {
    auto& r = live(impl_);
    if (r.count() == 0) fehler(err::NoCurrent);
    r.go(RecordsetImpl::Pos::Row, 0);
}

void Recordset::moveLast() {
    auto& r = live(impl_);
    if (r.count() == 0) fehler(err::NoCurrent);
    r.go(RecordsetImpl::Pos::Row, r.count() - 1);
}

void Recordset::moveNext() { move(1); }
void Recordset::movePrevious() { move(-1); }

void Recordset::move(long rows) {
    auto& r = live(impl_);
    using Pos = RecordsetImpl::Pos;
    const long n = r.count();
    // Stepping from the last row to the end is allowed; going on from there raises, as does moving
    // in an empty recordset.
    if ((rows > 0 && (r.pos == Pos::Eof || n == 0)) || (rows < 0 && (r.pos == Pos::Bof || n == 0)))
        fehler(err::NoCurrent);
    // Moving by 0 only makes sure that the current row can be read, and raises if there is none or
    // it was deleted.
    if (rows == 0) {
        r.current();
        return;
    }
    // The ends count as places just outside the rows. With 5 rows the end is 5, so -1 leads to 4;
    // the beginning is -1, so 1 leads to 0.
    long from = r.pos == Pos::Bof ? -1 : r.pos == Pos::Eof ? n : r.index;
    // After a delete the index already names the next row.
    if (r.pos == Pos::Row && r.deleted && rows > 0) --from;
    long to = from + rows;
    if (to < 0)
        r.go(Pos::Bof, 0);
    else if (to >= n)
        r.go(Pos::Eof, n);
    else
        r.go(Pos::Row, to);
}

long Recordset::absolutePosition() const {
    auto& r = live(impl_);
    if (r.schluesselOffen) r.schluesselLesen();
    return r.pos == RecordsetImpl::Pos::Row && !r.deleted ? r.index : -1;
}

void Recordset::setAbsolutePosition(long position) {
    auto& r = live(impl_);
    if (!r.gibtEs(position)) fehler(err::InvalidArgument);
    r.go(RecordsetImpl::Pos::Row, position);
}

// Reads a row without moving: position, pending edit and cached row stay as they are. Values come
// from the same places as in current(), but an edit buffer is not consulted.
QList<Value> Recordset::valuesAt(long position) const {
    auto& r = live(impl_);
    if (!r.gibtEs(position)) fehler(err::NoCurrent);
    const auto i = static_cast<size_t>(position);
    QList<Value> out;
    out.reserve(static_cast<qsizetype>(r.cols.size()));
    if (!r.keyed || (i < r.rows.size() && !r.rows[i].empty())) {
        for (const Value& v : r.rows[i]) out.append(v);
        return out;
    }
    if (r.curIndex == position) {
        for (const Value& v : r.cur) out.append(v);
        return out;
    }
    Stmt st(*r.db, r.rowSql);
    sqlite3_bind_int64(st.get(), 1, r.keys[i]);
    if (!st.step()) fehler(err::RecordDeleted);
    for (size_t c = 0; c < r.cols.size(); ++c)
        out.append(readColumn(st.get(), static_cast<int>(c), r.cols[c].def->type));
    return out;
}

Bookmark Recordset::bookmark() const {
    auto& r = live(impl_);
    if (r.pos != RecordsetImpl::Pos::Row) fehler(err::NoCurrent);
    if (r.deleted) fehler(err::RecordDeleted);
    // A row id still finds its row after the list has been read again. For a query without keys
    // the bookmark is a mere position and fits only the rows as loaded now.
    return r.keyed ? r.aktuelleId() : r.index;
}

void Recordset::setBookmark(Bookmark b) {
    auto& r = live(impl_);
    long i = -1;
    if (r.schluesselOffen) {
        // Found by its row id, without the others.
        Stmt st(*r.db, r.rowSql);
        sqlite3_bind_int64(st.get(), 1, b);
        if (!st.step()) fehler(kNotValidBookmark);
        r.go(RecordsetImpl::Pos::Row, 0);
        r.direkt = b;
        // go() does not reset this. A leftover -2 would make current() return the row read for the
        // previous direct id.
        r.curIndex = -1;
        return;
    }
    if (r.keyed) {
        r.count();
        auto it = std::find(r.keys.begin(), r.keys.end(), b);
        if (it != r.keys.end()) i = static_cast<long>(it - r.keys.begin());
    } else if (b >= 0 && b < r.count()) {
        i = static_cast<long>(b);
    }
    if (i < 0) fehler(kNotValidBookmark);
    r.go(RecordsetImpl::Pos::Row, i);
}

Bookmark Recordset::lastModified() const {
    auto& r = live(impl_);
    if (!r.hasLastModified) fehler(err::NoCurrent);
    return r.lastModified;
}

int Recordset::editMode() const { return live(impl_).editMode; }

void Recordset::addNew() {
    auto& r = live(impl_);
    if (!r.updatable) fehler(err::ReadOnly);
    // The position stays where it was; the buffer starts with nulls and nothing is marked as set.
    r.buf.assign(r.cols.size(), Value());
    r.dirty.assign(r.cols.size(), false);
    r.editMode = dbEditAdd;
}

void Recordset::edit() {
    auto& r = live(impl_);
    if (!r.updatable) fehler(err::ReadOnly);
    // Read before the mode changes, so a missing or deleted row raises and no edit begins.
    r.buf = r.current();
    r.dirty.assign(r.cols.size(), false);
    r.editMode = dbEditInProgress;
}

void Recordset::update() { live(impl_).update(); }

void Recordset::cancelUpdate() {
    auto& r = live(impl_);
    if (r.editMode == dbEditNone) fehler(err::UpdateWithoutEdit);
    r.editMode = dbEditNone;
}

void Recordset::deleteCurrent() { live(impl_).remove(); }

void Recordset::requery() { live(impl_).load(); }

namespace {
// Tests rows from start on and stays on the first match. It moves with go(), so a pending edit is
// lost as soon as one row is tested. A null does not match, whatever the pattern.
bool findFrom(RecordsetImpl& r, const QString& field, const QString& likePattern, long start) {
    r.noMatch = true;
    const int col = r.column(field);
    const jet::LikePattern pattern(likePattern);
    const auto savedPos = r.pos;
    const long savedIndex = r.index;
    const bool savedDeleted = r.deleted;
    for (long i = start; i < r.count(); ++i) {
        r.go(RecordsetImpl::Pos::Row, i);
        const Value v = r.current()[static_cast<size_t>(col)];
        if (!v.isNull() && pattern.matches(valueText(v))) {
            r.noMatch = false;
            return true;
        }
    }
    // Restored field by field, since go() would clear the deleted mark of the row the search
    // started from.
    r.pos = savedPos;
    r.index = savedIndex;
    r.deleted = savedDeleted;
    return false;
}
}  // namespace

bool Recordset::findFirst(const QString& field, const QString& likePattern) {
    return findFrom(live(impl_), field, likePattern, 0);
}

bool Recordset::findNext(const QString& field, const QString& likePattern) {
    auto& r = live(impl_);
    // The search begins after the current row. If that row was deleted, its index already names
    // the following one, which must not be skipped. At the end the start equals the count, and
    // nothing is tested.
    long start = r.pos == RecordsetImpl::Pos::Row   ? (r.deleted ? r.index : r.index + 1)
                 : r.pos == RecordsetImpl::Pos::Bof ? 0
                                                    : r.count();
    return findFrom(r, field, likePattern, start);
}

bool Recordset::noMatch() const { return live(impl_).noMatch; }

}  // namespace platform::dao
