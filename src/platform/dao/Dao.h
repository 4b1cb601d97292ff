#pragma once
// The Jet databases of the original, reached as through DAO 3.6, here on
// SQLCipher. A database with a password is encrypted with it as the key;
// one without is a plain SQLite file.
//
// Objects are handles: copies refer to the same open object, as object
// variables do. An object closes when its last handle goes or on close();
// every open object is listed per owner (see closeAll).
//
// Storage: rows keep the order they were added in (row id). Field types,
// sizes, AllowZeroLength and Required live in the columns' declared types
// and constraints, so they travel with the file. Dates are stored as text
// "yyyy-MM-dd[ HH:mm:ss]" (sorts and compares as dates), Currency as whole
// ten-thousandths, Yes/No as -1/0, Memo as text or, when bytes were
// assigned, as the bytes themselves. Text compares without regard to case,
// umlauts included; LIKE takes Jet's patterns.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/dao/Errors.h"
#include "platform/dao/Types.h"

namespace platform::dao {

namespace detail {
struct DatabaseImpl;
struct TableDefImpl;
struct RecordsetImpl;
struct FieldDef;
}  // namespace detail

// A field of a table definition or a column of a recordset.
class Field {
public:
    Field() = default;
    bool isValid() const { return def_ != nullptr; }

    QString name() const;
    // Renames the column of an appended field; indexes, triggers and views
    // that name it are rewritten with it.
    void setName(const QString& name);
    int type() const;
    void setType(int type);  // before append only
    long size() const;
    // Before append any field; once appended a Text field only (3219 else):
    // the table is rebuilt, and a stored value longer than the new size
    // refuses the change (3163) - nothing is cut.
    void setSize(long size);
    long attributes() const;
    void setAttributes(long attributes);  // before append only
    bool allowZeroLength() const;
    void setAllowZeroLength(bool allow);
    bool required() const;
    void setRequired(bool required);
    // Writing it moves the column: columns stand in the order of their
    // positions; among equal ones the moved field goes first when it moved
    // forward, last when backward. Once columns moved, all positions are
    // renumbered 0..n-1. Set before append, it places the new field there
    // (in front of one at the same position).
    int ordinalPosition() const;
    void setOrdinalPosition(int position);
    QString sourceTable() const;
    QString sourceField() const;

    // Recordset columns: the current record's value.
    Value value() const;
    void setValue(const Value& v);
    bool isNull() const { return value().isNull(); }

private:
    friend class Fields;
    friend class TableDef;
    friend class Recordset;
    std::shared_ptr<detail::FieldDef> def_;
    std::shared_ptr<detail::RecordsetImpl> rs_;
    int index_ = -1;
};

// Fields of a table definition or a recordset, in column order.
class Fields {
public:
    int count() const;
    Field operator[](int index) const;            // 3265 when out of range
    Field operator[](const QString& name) const;  // case-insensitive; 3265
    bool contains(const QString& name) const;
    QStringList names() const;
    // Table definitions: add a field made by createField (3191 for a name
    // that is taken) and Fields.Delete (3265, 3280 for an indexed field).
    // A change of an appended table's columns rebuilds it in one
    // transaction: rows, row ids and the counter seed stay, and so does what
    // hangs on it (indexes, triggers, views, full-text tables); a change that
    // would leave a trigger or view naming a missing column is refused.
    void append(const Field& field);
    void remove(const QString& name);

private:
    friend class TableDef;
    friend class Recordset;
    std::shared_ptr<detail::TableDefImpl> table_;
    std::shared_ptr<detail::RecordsetImpl> rs_;
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    bool primary = false;
};

class TableDef {
public:
    TableDef() = default;
    bool isValid() const { return impl_ != nullptr; }
    QString name() const;
    Fields fields() const;
    // A new field, appended with fields().append(). Text without a size
    // gets 50; names are checked (3125), types too (3259).
    Field createField(const QString& name, int type, long size = 0) const;
    QList<IndexDef> indexes() const;
    void appendIndex(const IndexDef& index);
    long recordCount() const;
    bool isAttached() const;

private:
    friend class TableDefs;
    friend class Database;
    std::shared_ptr<detail::TableDefImpl> impl_;
};

// The tables of the database file (not of attached files); names compare
// without regard to case.
class TableDefs {
public:
    int count() const;
    TableDef operator[](int index) const;
    TableDef operator[](const QString& name) const;  // 3265
    bool contains(const QString& name) const;
    QStringList names() const;
    void append(const TableDef& table);  // creates it: 3010 when it exists
    void remove(const QString& name);
    void refresh();

private:
    friend class Database;
    std::shared_ptr<detail::DatabaseImpl> db_;
};

class Recordset {
public:
    Recordset() = default;
    bool isOpen() const;
    void close();
    int type() const;
    bool updatable() const;
    QString name() const;

    Fields fields() const;
    Field operator[](int index) const { return fields()[index]; }
    Field operator[](const QString& name) const { return fields()[name]; }
    Value value(int index) const;
    Value value(const QString& name) const;
    void setValue(int index, const Value& v);
    void setValue(const QString& name, const Value& v);

    bool eof() const;
    bool bof() const;
    long recordCount() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(long rows);
    long absolutePosition() const;  // 0-based, -1 without a current record
    void setAbsolutePosition(long position);
    // The values of the record at a 0-based position, read without moving
    // the current record (for views that show rows as they are drawn);
    // 3021 out of range, 3167 when another connection deleted it.
    QList<Value> valuesAt(long position) const;
    Bookmark bookmark() const;
    void setBookmark(Bookmark b);
    Bookmark lastModified() const;  // the record last added or changed

    int editMode() const;
    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    void deleteCurrent();
    void requery();

    // The first / next record whose field matches a Jet LIKE pattern, in
    // the recordset's order; without one the position stays and noMatch().
    bool findFirst(const QString& field, const QString& likePattern);
    bool findNext(const QString& field, const QString& likePattern);
    bool noMatch() const;

private:
    friend class Database;
    friend class Field;
    std::shared_ptr<detail::RecordsetImpl> impl_;
};

struct OpenOptions {
    bool exclusive = false;
    bool readOnly = false;  // read-only media: no journal, no side files
    Owner owner = nullptr;
};

class Database {
public:
    Database() = default;
    bool isOpen() const;
    void close();  // closes its recordsets too
    QString name() const;
    bool readOnly() const;
    bool exclusive() const;
    bool encrypted() const;
    Owner owner() const;

    TableDefs tableDefs() const;
    TableDef createTableDef(const QString& name) const;

    // A table name opens a table-type recordset (dbOpenDefault or
    // dbOpenTable), anything else is Jet SQL; parameters bind to ? or :name.
    Recordset openRecordset(const QString& source, int type = dbOpenDefault,
                            const QVariantList& params = {}) const;
    Recordset openRecordset(const QString& source, int type, const QVariantList& params,
                            Owner owner) const;
    void execute(const QString& jetSql, const QVariantList& params = {});
    long recordsAffected() const;

    // For typed SQL (open the database read-only for it): one SELECT that
    // reads only the listed tables; anything else fails with 3129, a read
    // of another table with 3112, before it runs. `cancelled` is asked
    // while it runs (3059). With `memoryLimit` (bytes) a query whose rows
    // or whose work in the engine (sorting, grouping) need more ends with
    // 3035 instead of taking the machine's memory.
    Recordset openGuardedQuery(const QString& jetSql, const QStringList& tables,
                               std::function<bool()> cancelled = {}, qint64 memoryLimit = 0) const;

    // Another database file with this one's key, under `alias`; a
    // transaction then spans both files.
    void attach(const QString& path, const QString& alias);
    void detach(const QString& alias);

    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionLevel() const;

private:
    friend Database createDatabase(const QString&, const QString&, Owner);
    friend Database openDatabase(const QString&, const QString&, const OpenOptions&);
    friend class DataControl;
    std::shared_ptr<detail::DatabaseImpl> impl_;
};

// 3204 when the file exists, 3044 when its folder does not.
Database createDatabase(const QString& path, const QString& password = {}, Owner owner = nullptr);
// 3024 missing file, 3031 wrong or missing password, 3045 in use. A file
// without a password opens whatever password is given, as in Jet.
Database openDatabase(const QString& path, const QString& password = {},
                      const OpenOptions& options = {});
// A compacted copy with the same key; the source is only read, and a
// failure leaves no destination behind. 3204 when the destination exists.
void compactDatabase(const QString& source, const QString& destination,
                     const QString& password = {});
// Compacts into a copy beside the file, checks it, then puts it in the
// file's place in one rename.
void compactInPlace(const QString& path, const QString& password = {});

// While one lives, recordsets opened (and their requeries) keep only the
// keys of their rows and read a row when it is asked for: for lists that
// show rows as they are drawn, so that memory does not grow with the hits.
class NurSchluessel {
public:
    NurSchluessel();
    ~NurSchluessel();
    NurSchluessel(const NurSchluessel&) = delete;
    NurSchluessel& operator=(const NurSchluessel&) = delete;

private:
    bool vorher_;
};

// ";pwd=geheim" -> "geheim" (everything after pwd= is the password).
QString passwordFromConnect(const QString& connect);

// How long an open or a write waits for another connection's lock.
void setBusyTimeout(int milliseconds);

// Closes the recordsets, then the databases, that `owner` opened.
void closeAll(Owner owner);
int openObjectCount(Owner owner);
// Whether an object of another owner holds the file open (also attached).
bool isOpenElsewhere(const QString& path, Owner except);

}  // namespace platform::dao
