// Table definitions and fields: creating tables, and changing their columns
// by rebuilding the table with rows, row ids and counter seed kept.
#include <algorithm>
#include <numeric>

#include "platform/dao/detail/Impl.h"

namespace platform::dao {

using namespace detail;

namespace {

// A counter column returns at once, so NOT NULL, size and range checks are never written for it.
// PRIMARY KEY AUTOINCREMENT ties the column to SQLite's row id, and rebuild() counts on that when
// it fills a counter from rowid.
QString columnSql(const FieldDef& f) {
    const QString q = jet::quoteIdent(f.name);
    QString s = q + QLatin1Char(' ') + declaredType(f);
    if (f.counter) return s + QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    if (f.required) s += QStringLiteral(" NOT NULL");
    if (f.type == dbText || f.type == dbMemo) s += QStringLiteral(" COLLATE JETNOCASE");
    // Named constraints: the name carries the engine's error number.
    if (f.type == dbText)
        s += QStringLiteral(" CONSTRAINT jet3163 CHECK (length(%1) <= %2)").arg(q).arg(f.effectiveSize());
    // SQLite accepts a CHECK whose result is NULL, so this one refuses only the empty string.
    // Whether a null may be stored is decided by NOT NULL alone; the length and range checks let a
    // null through in the same way.
    if ((f.type == dbText || f.type == dbMemo) && !f.allowZeroLength)
        s += QStringLiteral(" CONSTRAINT jet3315 CHECK (%1 <> '')").arg(q);
    auto range = [&](qint64 lo, qint64 hi) {
        s += QStringLiteral(" CONSTRAINT jet3349 CHECK (%1 BETWEEN %2 AND %3)").arg(q).arg(lo).arg(hi);
    };
    if (f.type == dbByte) range(0, 255);
    if (f.type == dbInteger) range(-32768, 32767);
    if (f.type == dbLong) range(-2147483648LL, 2147483647LL);
    return s;
}

QString createSql(const QString& schema, const QString& name, const std::vector<FieldDef>& fields) {
    QStringList cols;
    for (const auto& f : fields) cols << columnSql(f);
    // The three-argument arg() fills all places in one pass, so a percent sign inside a quoted
    // name or a CHECK text is not taken for another placeholder.
    return QStringLiteral("CREATE TABLE %1.%2 (%3)")
        .arg(jet::quoteIdent(schema), jet::quoteIdent(name), cols.join(QStringLiteral(", ")));
}

// SQLite keeps index names unique across a whole schema, not per table, so the table name goes in
// front: index "Key" on table "Orte" becomes "Orte#Key". rebuild() recognises its own indexes by
// this form, so the two must change together. The schema stands before the index name because
// SQLite's syntax does not allow it before the table.
QString indexSql(const QString& schema, const QString& table, const IndexDef& idx) {
    QStringList cols;
    for (const QString& f : idx.fields) cols << jet::quoteIdent(f);
    return QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
        .arg(idx.unique || idx.primary ? QStringLiteral("UNIQUE ") : QString(), jet::quoteIdent(schema),
             jet::quoteIdent(table + QLatin1Char('#') + idx.name), jet::quoteIdent(table),
             cols.join(QStringLiteral(", ")));
}

// Each field is compared with those before it, so the error names the later of two equal names;
// "Ort" and "ORT" count as equal. A counter must be dbLong, and a second one is refused because a
// table can have only one AUTOINCREMENT key.
void checkFields(const std::vector<FieldDef>& fields) {
    int counters = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].counter) {
            if (fields[i].type != dbLong) fehler(err::InvalidFieldType);
            if (++counters > 1) fehler(err::InvalidOperation);
        }
        for (size_t k = 0; k < i; ++k)
            if (fields[k].name.compare(fields[i].name, Qt::CaseInsensitive) == 0)
                fehler(err::FieldDefinedTwice, fields[i].name);
    }
}

// Copies the definitions out of the shared objects. A caller can alter the copies and hand them to
// rebuild() while the Field handles still show the old state, which matters if the rebuild fails.
std::vector<FieldDef> fieldValues(const std::vector<std::shared_ptr<FieldDef>>& fields) {
    std::vector<FieldDef> v;
    for (const auto& f : fields) v.push_back(*f);
    return v;
}
std::vector<QString> fieldNames(const std::vector<std::shared_ptr<FieldDef>>& fields) {
    std::vector<QString> v;
    for (const auto& f : fields) v.push_back(f->name);
    return v;
}

// Runs `work` in a savepoint: all of it or nothing.
template <class F>
void atomically(DatabaseImpl& db, F work) {
    db.exec(QStringLiteral("SAVEPOINT umbau"));
    try {
        work();
        db.exec(QStringLiteral("RELEASE umbau"));
    } catch (...) {
        // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to follow. The
        // plain sqlite3_exec ignores its result on purpose of the flow here: the exception being
        // handled is the one that must reach the caller.
        sqlite3_exec(db.db, "ROLLBACK TO umbau; RELEASE umbau", nullptr, nullptr, nullptr);
        einzelnAbtreten(db);
        throw;
    }
}

Umbaupruefpunkt& pruefpunktFn() {
    static Umbaupruefpunkt p;
    return p;
}

// Does nothing while no function is set. rebuild() calls it with 1 to 4 between its steps, inside
// the savepoint, so an exception thrown by the function rolls the whole rebuild back.
void pruefpunkt(int schritt) {
    if (pruefpunktFn()) pruefpunktFn()(schritt);
}

// An index or trigger of a table as sqlite_schema holds it.
struct SchemaObject {
    QString type, name, sql;
    bool layer = false;  // an index this layer made (table#name)
};

// Compiles the statement without running it, so no row is touched. The statement is finalized
// before the result is looked at, which leaves nothing open when raise() is reached; finalizing a
// null statement after a failed compile has no effect.
void prepareOrRaise(DatabaseImpl& d, const QString& sql) {
    const QByteArray s = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(d.db, s.constData(), static_cast<int>(s.size()), &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) raise(d.db, rc);
}

}  // namespace

namespace detail {

void setUmbaupruefpunkt(Umbaupruefpunkt p) { pruefpunktFn() = std::move(p); }

QByteArray TableDefImpl::qualified() const {
    return (jet::quoteIdent(schema) + QLatin1Char('.') + jet::quoteIdent(name)).toUtf8();
}

// Returns the position in `fields`, not the ordinal, and -1 if there is no such name. The two can
// differ, since ordinals may have gaps.
int TableDefImpl::find(const QString& field) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->name.compare(field, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int TableDefImpl::counterIndex() const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->counter) return static_cast<int>(i);
    return -1;
}

// The table holds its database only weakly. A database object that is gone and one whose
// connection is closed give the same error, and the returned pointer keeps the object alive while
// the caller works with it.
std::shared_ptr<DatabaseImpl> TableDefImpl::database() const {
    auto d = db.lock();
    if (!d || !d->db) fehler(err::ObjectInvalid);
    return d;
}

// The columns are listed in the order of `fields`, so result column n belongs to fields[n]. The
// text is built once and kept until forgetSql().
QByteArray TableDefImpl::selectSql() {
    if (select_.isEmpty()) {
        QStringList cols;
        for (const auto& f : fields) cols << jet::quoteIdent(f->name);
        select_ = "SELECT " + cols.join(QStringLiteral(", ")).toUtf8() + " FROM " + qualified() + " WHERE rowid = ?";
    }
    return select_;
}

// The mask has one character per field, and '1' takes the field in. With fields A, B, C the mask
// "101" gives columns A and C with two parameters, to be bound in field order. It must be at least
// as long as `fields`, as it is read by position.
QByteArray TableDefImpl::insertSql(const QByteArray& mask) {
    auto it = insert_.find(mask);
    if (it != insert_.end()) return *it;
    QStringList cols, marks;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (mask[static_cast<qsizetype>(i)] != '1') continue;
        cols << jet::quoteIdent(fields[i]->name);
        marks << QStringLiteral("?");
    }
    // SQLite has no INSERT with an empty column list, so a mask without any '1' uses DEFAULT
    // VALUES instead.
    QByteArray sql = cols.isEmpty() ? "INSERT INTO " + qualified() + " DEFAULT VALUES"
                                    : "INSERT INTO " + qualified() + " (" + cols.join(QStringLiteral(", ")).toUtf8() +
                                          ") VALUES (" + marks.join(QStringLiteral(", ")).toUtf8() + ")";
    insert_.insert(mask, sql);
    return sql;
}

// Uses the same mask as insertSql(), but needs at least one '1', since SET cannot be empty. The
// row id is the last parameter: the mask "101" binds A as 1, C as 2 and the row id as 3.
QByteArray TableDefImpl::updateSql(const QByteArray& mask) {
    auto it = update_.find(mask);
    if (it != update_.end()) return *it;
    QStringList sets;
    for (size_t i = 0; i < fields.size(); ++i)
        if (mask[static_cast<qsizetype>(i)] == '1') sets << jet::quoteIdent(fields[i]->name) + QStringLiteral(" = ?");
    QByteArray sql = "UPDATE " + qualified() + " SET " + sets.join(QStringLiteral(", ")).toUtf8() + " WHERE rowid = ?";
    update_.insert(mask, sql);
    return sql;
}

// The kept statements name columns, and their masks count by position. They are wrong as soon as a
// column is renamed, added, dropped or moved, so every such change to an attached table has to end
// here.
void TableDefImpl::forgetSql() {
    select_.clear();
    insert_.clear();
    update_.clear();
}

void TableDefImpl::create() {
    auto d = database();
    // Fields with equal ordinals keep the order in which they were appended.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return a->ordinal < b->ordinal; });
    std::vector<FieldDef> v = fieldValues(fields);
    if (v.empty()) fehler(kNoFields);
    checkFields(v);
    if (d->findTable(name)) fehler(err::TableExists, name);
    // The table and its indexes are made together or not at all. `attached` and the field links
    // are set only afterwards, so a failure here leaves the definition unattached and it can be
    // corrected and appended again.
    atomically(*d, [&] {
        d->exec(createSql(schema, name, v));
        for (const auto& idx : indexes) d->exec(indexSql(schema, name, idx));
    });
    attached = true;
    auto self = shared_from_this();
    // Ordinals are renumbered without gaps to match the real column order: 1, 5, 5 become 0, 1, 2.
    // Setting the table link makes later changes to these fields go through the attached path.
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i]->ordinal = static_cast<int>(i);
        fields[i]->table = self;
        fields[i]->sourceTable = name;
        fields[i]->sourceField = fields[i]->name;
    }
    // The key is the schema, a slash and the name in lower case. TableDefs::remove() builds the
    // same key to take the entry out.
    d->tables.insert(schema + QLatin1Char('/') + name.toLower(), self);
    d->noteSchema();
}

void TableDefImpl::rebuild(std::vector<FieldDef> newFields, const std::vector<QString>& sources,
                           std::vector<std::shared_ptr<FieldDef>> objects) {
    // The three lists run in parallel: sources[i] is the old column that fills newFields[i], or
    // empty for a new column, and objects[i] is the shared definition to update, or null for a
    // fresh one. All SQL runs first in one savepoint; the members of this object change only after
    // it succeeded, so an exception leaves them as they were.
    auto d = database();
    if (newFields.empty()) fehler(kNoFields);
    checkFields(newFields);
    d->tableInUse(*this);
    // Indexes follow their columns; a dropped column may not be indexed.
    auto newName = [&](const QString& old) -> QString {
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i].compare(old, Qt::CaseInsensitive) == 0) return newFields[i].name;
        return {};
    };
    // Works on a copy, so that an error further down leaves `indexes` alone. A column that appears
    // in no source is being dropped, and if an index still uses it the change is refused before
    // any SQL has run.
    QList<IndexDef> newIndexes = indexes;
    for (auto& idx : newIndexes) {
        for (QString& f : idx.fields) {
            QString n = newName(f);
            if (n.isEmpty()) fehler(err::FieldInIndex, f);
            f = n;
        }
    }
    const QString tmp = QStringLiteral("__umbau_") + name;
    const QString qs = jet::quoteIdent(schema);
    const QString qt = QString::fromUtf8(qualified());
    const QString qtmp = qs + QLatin1Char('.') + jet::quoteIdent(tmp);
    bool hasCounter = false;
    QStringList dest, src;
    // Pairs each new column with what fills it. For a counter Id, a kept Ort and a new Plz, `dest`
    // is Id, Ort and `src` is rowid, Ort; Plz is left out and gets no value from the copy. A
    // counter added to an existing table takes the row ids as its numbers.
    for (size_t i = 0; i < newFields.size(); ++i) {
        const bool counter = newFields[i].counter;
        hasCounter |= counter;
        if (sources[i].isEmpty() && !counter) continue;
        dest << jet::quoteIdent(newFields[i].name);
        src << (sources[i].isEmpty() || counter ? QStringLiteral("rowid") : jet::quoteIdent(sources[i]));
    }
    // Without a counter no column stands for the row id, so it is copied by name. Otherwise SQLite
    // would number the rows afresh and close the gaps left by deleted ones.
    if (!hasCounter) {
        dest.prepend(QStringLiteral("rowid"));
        src.prepend(QStringLiteral("rowid"));
    }
    // The indexes and triggers on the table, read from the file itself.
    auto objectsOn = [&](DatabaseImpl& db) {
        std::vector<SchemaObject> out;
        // Indexes that SQLite makes itself for a constraint have no SQL text and are skipped, as
        // they come back with the constraint. Ordering by rowid gives the objects back in the
        // order they were stored.
        Stmt st(db, "SELECT type, name, sql FROM " + qs.toUtf8() +
                        ".sqlite_schema WHERE tbl_name = ? COLLATE NOCASE AND type IN ('index', 'trigger') "
                        "AND sql IS NOT NULL ORDER BY rowid");
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st.get(), 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        while (st.step()) {
            SchemaObject o;
            o.type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            o.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
            o.sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2)));
            if (o.type == QLatin1String("index"))
                for (const auto& idx : indexes)
                    o.layer |= o.name.compare(name + QLatin1Char('#') + idx.name, Qt::CaseInsensitive) == 0;
            out.push_back(o);
        }
        return out;
    };
    // Tells whether a definition had a real index in the file. Only those are made again, so a
    // definition whose index is not there does not gain one through a rebuild.
    auto layerIndex = [&](const std::vector<SchemaObject>& objs, const IndexDef& idx) {
        for (const SchemaObject& o : objs)
            if (o.layer && o.name.compare(name + QLatin1Char('#') + idx.name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    auto checkUsable = [&](DatabaseImpl& db, const std::vector<FieldDef>& cols) {
        // Setting every column to itself names them all, so triggers limited to certain columns
        // are compiled too. WHERE 0 plays no part in compiling, and none of these statements is
        // ever run.
        QStringList sets;
        for (const auto& f : cols) sets << jet::quoteIdent(f.name) + QStringLiteral(" = ") + jet::quoteIdent(f.name);
        prepareOrRaise(db, QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qt));
        prepareOrRaise(db, QStringLiteral("UPDATE %1 SET %2 WHERE 0").arg(qt, sets.join(QStringLiteral(", "))));
        prepareOrRaise(db, QStringLiteral("DELETE FROM %1 WHERE 0").arg(qt));
        QStringList views;
        {
            Stmt st(db, "SELECT name FROM " + qs.toUtf8() + ".sqlite_schema WHERE type = 'view'");
            while (st.step())
                views << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        }
        // Takes all views of the schema, not just those on this table, so a view that fails to
        // compile for any other reason also stops the change.
        for (const QString& v : views)
            prepareOrRaise(db, QStringLiteral("SELECT * FROM %1.%2").arg(qs, jet::quoteIdent(v)));
    };
    atomically(*d, [&] {
        // Whatever hangs on the table goes with the old one and is made again
        // on the new one: indexes of this layer from their definitions (they
        // follow renamed columns), every other index and every trigger as it
        // was written. Views and virtual tables (a full-text index) stay;
        // row ids are kept, so what they hold still fits.
        const std::vector<SchemaObject> hanging = objectsOn(*d);
        d->exec(createSql(schema, tmp, newFields));
        // The copy puts every old row through the new constraints. A text of 25 characters breaks
        // a new limit of 20, and a null breaks a new NOT NULL; the error then undoes the whole
        // rebuild.
        d->exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                    .arg(qtmp, dest.join(QStringLiteral(", ")), src.join(QStringLiteral(", ")), qt));
        if (hasCounter) {
            // The counter goes on from the old seed: numbers of deleted rows stay used.
            const QString seq = qs + QStringLiteral(".sqlite_sequence");
            // Must be read before the DROP below, because SQLite deletes a table's sqlite_sequence
            // row along with the table. A table that had no counter or never had a row gives 0.
            const QString oldSeq =
                QStringLiteral("coalesce((SELECT seq FROM %1 WHERE name = %2), 0)").arg(seq, jet::quoteString(name));
            // SQLite writes the sequence row only at the first insert, so after copying an empty
            // table there is none yet and the UPDATE below would find nothing to change.
            d->exec(QStringLiteral("INSERT INTO %1 (name, seq) SELECT %2, 0 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM %1 WHERE name = %2)")
                        .arg(seq, jet::quoteString(tmp)));
            // If the old seed is 12 and the highest row left is 9, the copy has set 9 and this
            // raises it to 12, so the next number is 13. The rename below carries the row over to
            // the final name.
            d->exec(QStringLiteral("UPDATE %1 SET seq = max(seq, %2) WHERE name = %3")
                        .arg(seq, oldSeq, jet::quoteString(tmp)));
        }
        pruefpunkt(1);
        d->exec(QStringLiteral("DROP TABLE %1").arg(qt));
        pruefpunkt(2);
        // Views that read the table would refuse the rename while it is gone;
        // the legacy rename leaves them alone, and they read the new table.
        d->exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        try {
            d->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(qtmp, jet::quoteIdent(name)));
        } catch (...) {
            sqlite3_exec(d->db, "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
            throw;
        }
        d->exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        pruefpunkt(3);
        for (const auto& idx : newIndexes)
            if (layerIndex(hanging, idx)) d->exec(indexSql(schema, name, idx));
        for (const SchemaObject& o : hanging)
            if (!o.layer) d->exec(o.sql);  // as stored: no schema named, the main file
        pruefpunkt(4);
        // A trigger or view that names a column no longer there would fail
        // only when it runs: compiling what fires them finds it now.
        checkUsable(*d, newFields);
    });
    auto self = shared_from_this();
    std::vector<std::shared_ptr<FieldDef>> result;
    for (size_t i = 0; i < newFields.size(); ++i) {
        // Reusing the shared object keeps the Field handles of callers pointing at their column.
        // Ordinals are taken from newFields as given; a caller that wants them renumbered does so
        // beforehand.
        auto obj = objects[i] ? objects[i] : std::make_shared<FieldDef>();
        *obj = newFields[i];
        obj->table = self;
        obj->sourceTable = name;
        obj->sourceField = obj->name;
        result.push_back(obj);
    }
    fields = std::move(result);
    indexes = newIndexes;
    forgetSql();
    d->noteSchema();
}

}  // namespace detail

// --- TableDefs ------------------------------------------------------------------

int TableDefs::count() const { return static_cast<int>(names().size()); }

// Goes by way of the name list, so an index is good only as long as the set of tables stays the
// same.
TableDef TableDefs::operator[](int index) const {
    QStringList n = names();
    if (index < 0 || index >= n.size()) fehler(err::ItemNotFound);
    return (*this)[n[index]];
}

TableDef TableDefs::operator[](const QString& name) const {
    db_->check();
    auto t = db_->table(QStringLiteral("main"), name);
    if (!t) fehler(err::ItemNotFound);
    TableDef td;
    td.impl_ = t;
    return td;
}

bool TableDefs::contains(const QString& name) const {
    db_->check();
    return db_->table(QStringLiteral("main"), name) != nullptr;
}

QStringList TableDefs::names() const { return db_->tableNames(QStringLiteral("main")); }

// Takes only a table that is not yet attached and that belongs to this same database; create()
// does the rest.
void TableDefs::append(const TableDef& table) {
    if (!table.impl_ || table.impl_->attached) fehler(err::InvalidOperation);
    db_->check();
    if (table.impl_->db.lock() != db_) fehler(err::InvalidOperation);
    table.impl_->create();
}

void TableDefs::remove(const QString& name) {
    db_->check();
    auto t = db_->table(QStringLiteral("main"), name);
    if (!t) fehler(err::ItemNotFound);
    db_->tableInUse(*t);
    // SQLite drops the table's indexes and triggers with it.
    db_->exec(QStringLiteral("DROP TABLE %1").arg(QString::fromUtf8(t->qualified())));
    db_->tables.remove(QStringLiteral("main/") + t->name.toLower());
    // TableDef handles still held share this object. They now report isAttached() as false, and
    // recordCount() raises an error instead of querying a table that is gone.
    t->attached = false;
    db_->noteSchema();
}

// Empties only the table cache. Handles already given out keep the definition object they hold.
void TableDefs::refresh() {
    db_->check();
    db_->tables.clear();
    db_->noteSchema();
}

// --- TableDef -------------------------------------------------------------------

QString TableDef::name() const { return impl_ ? impl_->name : QString(); }

Fields TableDef::fields() const {
    if (!impl_) fehler(err::ObjectInvalid);
    Fields f;
    f.table_ = impl_;
    return f;
}

// The field is not tied to this table until Fields::append(). A text size of 0 means the default
// size and 256 is refused; for every other type the size given is dropped and stored as 0.
Field TableDef::createField(const QString& name, int type, long size) const {
    checkName(name);
    static const int valid[] = {dbBoolean, dbByte, dbInteger, dbLong,       dbCurrency, dbSingle,
                                dbDouble,  dbDate, dbText,    dbLongBinary, dbMemo};
    if (std::find(std::begin(valid), std::end(valid), type) == std::end(valid)) fehler(err::InvalidFieldType);
    if (type == dbText && (size < 0 || size > 255)) fehler(err::InvalidArgument);
    Field f;
    f.def_ = std::make_shared<FieldDef>();
    f.def_->name = name;
    f.def_->type = type;
    f.def_->size = type == dbText ? (size > 0 ? size : kDefaultTextSize) : 0;
    return f;
}

QList<IndexDef> TableDef::indexes() const { return impl_ ? impl_->indexes : QList<IndexDef>{}; }

void TableDef::appendIndex(const IndexDef& index) {
    if (!impl_) fehler(err::ObjectInvalid);
    checkName(index.name);
    if (index.fields.isEmpty()) fehler(err::InvalidArgument);
    for (const auto& existing : impl_->indexes)
        if (existing.name.compare(index.name, Qt::CaseInsensitive) == 0) fehler(err::InvalidOperation);
    IndexDef idx = index;
    for (QString& f : idx.fields) {
        int i = impl_->find(f);
        if (i < 0) fehler(err::ItemNotFound);
        // Takes over the column's own spelling in place of the caller's.
        f = impl_->fields[static_cast<size_t>(i)]->name;
    }
    // On an attached table the index is made at once, and it is added to the list only afterwards,
    // so a unique index refused because of duplicate rows leaves no definition behind. Before the
    // append it is only noted, and create() makes it.
    if (impl_->attached) {
        auto d = impl_->database();
        d->exec(indexSql(impl_->schema, impl_->name, idx));
        d->noteSchema();
    }
    impl_->indexes << idx;
}

long TableDef::recordCount() const {
    if (!impl_ || !impl_->attached) fehler(err::ObjectInvalid);
    auto d = impl_->database();
    Stmt st(*d, "SELECT count(*) FROM " + impl_->qualified());
    st.step();
    return static_cast<long>(sqlite3_column_int64(st.get(), 0));
}

bool TableDef::isAttached() const { return impl_ && impl_->attached; }

// --- Fields ---------------------------------------------------------------------

int Fields::count() const {
    if (rs_) {
        rs_->check();
        return static_cast<int>(rs_->cols.size());
    }
    return table_ ? static_cast<int>(table_->fields.size()) : 0;
}

Field Fields::operator[](int index) const {
    if (index < 0 || index >= count()) fehler(err::ItemNotFound);
    Field f;
    if (rs_) {
        f.def_ = rs_->cols[static_cast<size_t>(index)].def;
        f.rs_ = rs_;
    } else {
        f.def_ = table_->fields[static_cast<size_t>(index)];
    }
    f.index_ = index;
    return f;
}

Field Fields::operator[](const QString& name) const {
    if (rs_) {
        rs_->check();
        return (*this)[rs_->column(name)];
    }
    int i = table_ ? table_->find(name) : -1;
    if (i < 0) fehler(err::ItemNotFound);
    return (*this)[i];
}

bool Fields::contains(const QString& name) const {
    if (rs_) return rs_->byName.contains(name.toLower());
    return table_ && table_->find(name) >= 0;
}

QStringList Fields::names() const {
    QStringList n;
    for (int i = 0; i < count(); ++i) n << (*this)[i].name();
    return n;
}

void Fields::append(const Field& field) {
    if (!table_ || !field.def_ || !field.def_->table.expired()) fehler(err::InvalidOperation);
    if (table_->find(field.def_->name) >= 0) fehler(err::FieldDefinedTwice, field.def_->name);
    // One past the highest ordinal rather than the number of fields, as there can be gaps: 0, 1, 5
    // gives 6.
    int next = 0;
    for (const auto& f : table_->fields) next = std::max(next, f->ordinal + 1);
    // An OrdinalPosition given before the append places the field there.
    const bool placed = field.def_->ordinalSet;
    if (!table_->attached) {
        if (!placed) field.def_->ordinal = next;
        field.def_->table = table_;
        table_->fields.push_back(field.def_);
        return;
    }
    std::vector<std::shared_ptr<FieldDef>> objects = table_->fields;
    objects.push_back(field.def_);
    // The position is set on a copy, so the caller's field stays unchanged and unattached if the
    // rebuild fails.
    FieldDef added = *field.def_;
    added.ordinal = placed ? field.def_->ordinal : next;
    // By position; the new field goes in front of one at the same position.
    std::vector<size_t> order(objects.size());
    std::iota(order.begin(), order.end(), 0);
    const size_t neu = objects.size() - 1;
    // With ordinals 0, 1, 2 and a new field placed at 1, the keys are (0,1,0), (1,1,1), (2,1,2)
    // and (1,0,3). Sorted, the new field comes second, and the loop below renumbers all four as 0
    // to 3. Without a given position the ordinals stay as they are.
    auto key = [&](size_t i) {
        return std::tuple(i == neu ? added.ordinal : objects[i]->ordinal, i == neu ? 0 : 1, i);
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<FieldDef> v;
    std::vector<QString> src;
    std::vector<std::shared_ptr<FieldDef>> sorted;
    for (size_t i : order) {
        v.push_back(i == neu ? added : *objects[i]);
        if (placed) v.back().ordinal = static_cast<int>(v.size() - 1);
        v.back().ordinalSet = false;
        // The empty source tells rebuild() that no old column fills this one.
        src.push_back(i == neu ? QString() : objects[i]->name);
        sorted.push_back(objects[i]);
    }
    table_->rebuild(std::move(v), src, std::move(sorted));
}

void Fields::remove(const QString& name) {
    if (!table_) fehler(err::InvalidOperation);
    int i = table_->find(name);
    if (i < 0) fehler(err::ItemNotFound);
    if (!table_->attached) {
        table_->fields[static_cast<size_t>(i)]->table.reset();
        table_->fields.erase(table_->fields.begin() + i);
        return;
    }
    auto objects = table_->fields;
    auto removed = objects[static_cast<size_t>(i)];
    objects.erase(objects.begin() + i);
    // The other fields keep their ordinals, so taking the middle one out of 0, 1, 2 leaves 0 and
    // 2. An indexed field or the last one left is refused by rebuild().
    table_->rebuild(fieldValues(objects), fieldNames(objects), objects);
    // Only after the rebuild succeeded is the field free again, which is what append() asks of it.
    removed->table.reset();
}

// --- Field ----------------------------------------------------------------------

namespace {

// The attached table a definition change applies to, or null before append.
std::shared_ptr<TableDefImpl> attachedTable(const std::shared_ptr<FieldDef>& def,
                                            const std::shared_ptr<RecordsetImpl>& rs) {
    if (!def) fehler(err::ObjectInvalid);
    if (rs) fehler(err::InvalidOperation);  // a recordset's column
    // Null covers both a field never appended and one in a table not yet created. The setters then
    // just write to the definition; otherwise they have to change the table itself.
    auto t = def->table.lock();
    return t && t->attached ? t : nullptr;
}

// Rebuilds `t` with `def` changed by `change`.
template <class F>
void changeField(const std::shared_ptr<TableDefImpl>& t, const std::shared_ptr<FieldDef>& def, F change) {
    // The change is made to a copy and reaches the shared definition only when rebuild() has
    // succeeded. The field is found by its object, not by its name.
    auto v = fieldValues(t->fields);
    auto src = fieldNames(t->fields);
    for (size_t i = 0; i < t->fields.size(); ++i)
        if (t->fields[i] == def) change(v[i]);
    t->rebuild(std::move(v), src, t->fields);
}

}  // namespace

QString Field::name() const { return def_ ? def_->name : QString(); }

void Field::setName(const QString& name) {
    auto t = attachedTable(def_, rs_);
    checkName(name);
    if (!t) {
        def_->name = name;
        return;
    }
    // Finding the field itself is allowed, so a change of case alone, "ort" to "Ort", goes
    // through.
    int other = t->find(name);
    if (other >= 0 && t->fields[static_cast<size_t>(other)] != def_) fehler(err::FieldDefinedTwice, name);
    if (def_->name == name) return;
    // The engine's own rename: indexes, triggers and views that name the
    // column are rewritten with it.
    auto d = t->database();
    d->tableInUse(*t);
    d->exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                .arg(QString::fromUtf8(t->qualified()), jet::quoteIdent(def_->name), jet::quoteIdent(name)));
    // Has to run before def_->name is overwritten, since it looks for the old name. Index names do
    // not contain column names and stay as they are.
    for (auto& idx : t->indexes)
        for (QString& f : idx.fields)
            if (f.compare(def_->name, Qt::CaseInsensitive) == 0) f = name;
    def_->name = name;
    def_->sourceField = name;
    t->forgetSql();
    d->noteSchema();
}

// A type of 0, not set yet, is reported as dbText.
int Field::type() const { return def_ ? (def_->type ? def_->type : dbText) : 0; }

void Field::setType(int type) {
    if (attachedTable(def_, rs_)) fehler(err::InvalidOperation);
    def_->type = type;
}

long Field::size() const { return def_ ? def_->effectiveSize() : 0; }

void Field::setSize(long size) {
    auto t = attachedTable(def_, rs_);
    if (def_->type == dbText && (size < 1 || size > 255)) fehler(err::InvalidArgument);
    if (!t) {
        def_->size = size;
        return;
    }
    // Only a text field's size can change once it is in the table; a value
    // longer than the new size refuses the change (3163), nothing is cut.
    if (def_->type != dbText) fehler(err::InvalidOperation);
    // Compares the effective size, so setting the size already in force costs no rebuild.
    if (def_->effectiveSize() != size) changeField(t, def_, [&](FieldDef& f) { f.size = size; });
}

long Field::attributes() const { return def_ ? def_->attributes() : 0; }

void Field::setAttributes(long attributes) {
    if (attachedTable(def_, rs_)) fehler(err::InvalidOperation);
    // Only the dbAutoIncrField bit is taken over; other bits are ignored.
    def_->counter = (attributes & dbAutoIncrField) != 0;
}

bool Field::allowZeroLength() const { return def_ && def_->allowZeroLength; }

void Field::setAllowZeroLength(bool allow) {
    auto t = attachedTable(def_, rs_);
    if (!t) {
        def_->allowZeroLength = allow;
        return;
    }
    if (def_->type != dbText && def_->type != dbMemo) fehler(err::InvalidOperation);
    // Turning this off fails, and changes nothing, if a row already holds an empty string.
    if (def_->allowZeroLength != allow) changeField(t, def_, [&](FieldDef& f) { f.allowZeroLength = allow; });
}

bool Field::required() const { return def_ && def_->required; }

void Field::setRequired(bool required) {
    auto t = attachedTable(def_, rs_);
    if (!t) {
        def_->required = required;
        return;
    }
    // Turning this on fails if a row holds a null in the field, and the definition then stays as
    // it was.
    if (def_->required != required) changeField(t, def_, [&](FieldDef& f) { f.required = required; });
}

int Field::ordinalPosition() const {
    if (!def_) return 0;
    return rs_ ? index_ : def_->ordinal;
}

void Field::setOrdinalPosition(int position) {
    auto t = attachedTable(def_, rs_);
    if (!t) {
        def_->ordinal = position;
        def_->ordinalSet = true;
        return;
    }
    // Columns stand in the order of their positions; among equal positions
    // the moved field goes first when it moved forward, last when backward.
    const int old = def_->ordinal;
    const size_t n = t->fields.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Take A, B, C, D at 0 to 3. Moving D to 1 gives it the key (1,-1,3), ahead of B's (1,0,1): A,
    // D, B, C. Moving A to 2 gives (2,1,0), behind C's (2,0,2): B, C, A, D. Either way the moved
    // field ends up at the position asked for.
    auto key = [&](size_t i) {
        const bool moved = t->fields[i] == def_;
        int pos = moved ? position : t->fields[i]->ordinal;
        int tie = moved ? (position < old ? -1 : 1) : 0;
        return std::tuple(pos, tie, i);
    };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    bool same = true;
    for (size_t i = 0; i < n; ++i) same &= order[i] == i;
    // The columns already stand in this order, as when the last field goes from 3 to 7. The number
    // is kept in the definition and the table is not rebuilt.
    if (same) {
        def_->ordinal = position;
        return;
    }
    // Once the columns moved, positions are renumbered to match them.
    std::vector<FieldDef> v;
    std::vector<QString> src;
    std::vector<std::shared_ptr<FieldDef>> objects;
    for (size_t i : order) {
        v.push_back(*t->fields[i]);
        v.back().ordinal = static_cast<int>(v.size() - 1);
        src.push_back(t->fields[i]->name);
        objects.push_back(t->fields[i]);
    }
    t->rebuild(std::move(v), src, std::move(objects));
}

QString Field::sourceTable() const { return def_ ? def_->sourceTable : QString(); }
QString Field::sourceField() const { return def_ ? def_->sourceField : QString(); }

// Values exist only on a field taken from a recordset; one from a table definition has no row to
// read. index_ is the column's place in the recordset.
Value Field::value() const {
    if (!rs_) fehler(err::InvalidOperation);
    return rs_->value(index_);
}

void Field::setValue(const Value& v) {
    if (!rs_) fehler(err::InvalidOperation);
    rs_->setValue(index_, v);
}

}  // namespace platform::dao
