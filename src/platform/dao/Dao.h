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

class Alleinzugriff;
class Database;
namespace detail {
struct BlobImpl;
struct DatabaseImpl;
struct TableDefImpl;
struct RecordsetImpl;
struct FieldDef;
struct Halt;
std::shared_ptr<DatabaseImpl> openImpl(const QString& path, const QString& password, bool create, bool exclusive,
                                       bool readOnly, Owner owner, const Alleinzugriff* unter, bool halten);
long seitenGelesen(const Database& db);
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

// The stored bytes of one value of a row, read piece by piece: the part
// asked for is read, not the whole value (a long file kept in a table).
// While it is open its connection holds a read of the file, so read what is
// needed and close it. A change of the row by anyone meanwhile ends it:
// reads then fail with 3197, and the row is to be read again whole.
class Blob {
public:
    Blob() = default;
    bool isOpen() const;
    qint64 size() const;
    // `n` bytes from `offset`; 3001 beyond the end.
    void read(qint64 offset, char* into, qint64 n) const;
    void close();

private:
    friend class Recordset;
    std::shared_ptr<detail::BlobImpl> impl_;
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
    // Opened under ErsteZeilen: the rows known so far, without reading
    // more; whether those are all; and reading the others, false when the
    // first ones read are no longer the first (changed meanwhile: a view
    // shows all anew). Every other call reads all rows first where it needs
    // them; valuesAt and setAbsolutePosition read nothing more for a
    // position among the rows known, and all rows for one past them.
    long bekannteZeilen() const;
    bool vollstaendig() const;
    bool alleZeilenLesen();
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
    // The current row's value of `field` to be read piece by piece; for a
    // recordset over one table (3219 else), and a field of that table.
    Blob openBlob(const QString& field) const;

    bool findFirst(const QString& field, const QString& likePattern);
    bool findNext(const QString& field, const QString& likePattern);
    bool noMatch() const;

private:
    friend class Database;
    friend class Field;
    std::shared_ptr<detail::RecordsetImpl> impl_;
};

// Several programs on one file (several desks on a shared folder): every
// connection holds its files open across processes, and a write transaction
// waits for the one before it in a queue. Work on whole files (compaction,
// changes of structure, copies) takes them to itself with an Alleinzugriff:
// refused at once with 3045 while any connection has one of them open,
// another program's (its description says which) or one of this program,
// and while it lives every other opener waits up to the busy timeout and is
// then refused with 3356. Connections opened under it (OpenOptions::unter)
// are its own. Kept in a side file ".NAME-sperre" beside each file.
class Alleinzugriff {
public:
    explicit Alleinzugriff(const QStringList& dateien);
    ~Alleinzugriff();
    Alleinzugriff(const Alleinzugriff&) = delete;
    Alleinzugriff& operator=(const Alleinzugriff&) = delete;
    bool umfasst(const QString& datei) const;

private:
    friend std::shared_ptr<detail::DatabaseImpl> detail::openImpl(const QString&, const QString&, bool, bool, bool,
                                                                  Owner, const Alleinzugriff*, bool);
    friend class Database;
    QList<QPair<QString, std::shared_ptr<detail::Halt>>> halte_;  // canonical path, hold
};

struct OpenOptions {
    bool exclusive = false;
    bool readOnly = false;  // read-only media: no journal, no side files
    Owner owner = nullptr;
    const Alleinzugriff* unter = nullptr;  // opened as part of work on the whole file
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
    // A connection kept only for later use: work on the whole file in this
    // process (Alleinzugriff) closes it, on its thread, while none of its
    // recordsets is open, instead of being refused because of it.
    void setFreigebbar(bool an);

    TableDefs tableDefs() const;
    TableDef createTableDef(const QString& name) const;

    // A table name opens a table-type recordset (dbOpenDefault or
    // dbOpenTable), anything else is Jet SQL; parameters bind to ? or :name.
    Recordset openRecordset(const QString& source, int type = dbOpenDefault, const QVariantList& params = {}) const;
    Recordset openRecordset(const QString& source, int type, const QVariantList& params, Owner owner) const;
    void execute(const QString& jetSql, const QVariantList& params = {});
    long recordsAffected() const;

    // For typed SQL (open the database read-only for it): one SELECT that
    // reads only the listed tables; anything else fails with 3129, a read
    // of another table with 3112, before it runs. `cancelled` is asked
    // while it runs (3059). With `memoryLimit` (bytes) a query whose rows
    // or whose work in the engine (sorting, grouping) need more ends with
    // 3035 instead of taking the machine's memory.
    Recordset openGuardedQuery(const QString& jetSql, const QStringList& tables, std::function<bool()> cancelled = {},
                               qint64 memoryLimit = 0) const;

    // Another database file with this one's key, under `alias`; a
    // transaction then spans both files.
    void attach(const QString& path, const QString& alias);
    void detach(const QString& alias);
    // The engine's page cache for each of its files (the main one and those
    // attached so far), in KB: long work over large indexes keeps them in
    // memory instead of decrypting their pages again and again.
    void setSeitenpuffer(int kilobytes);

    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionLevel() const;

private:
    friend Database createDatabase(const QString&, const QString&, Owner);
    friend Database openDatabase(const QString&, const QString&, const OpenOptions&);
    friend class DataControl;
    friend void setFormatVersion(Database&, int);
    friend long detail::seitenGelesen(const Database&);
    friend bool dateimodusSetzen(const Database&, unsigned);
    std::shared_ptr<detail::DatabaseImpl> impl_;
};

// 3204 when the file exists, 3044 when its folder does not.
Database createDatabase(const QString& path, const QString& password = {}, Owner owner = nullptr);
// 3024 missing file, 3031 wrong or missing password, 3045 in use. A file
// without a password opens whatever password is given, as in Jet.
Database openDatabase(const QString& path, const QString& password = {}, const OpenOptions& options = {});
struct Kopieroptionen {
    // Work on the whole file already holding it; without one the call takes
    // the source to itself for its duration (3045 while it is open anywhere).
    const Alleinzugriff* unter = nullptr;
    std::function<bool()> abgebrochen;                                   // asked while it copies: 3059
    std::function<void(qint64 geschrieben, qint64 gesamt)> fortschritt;  // bytes of the copy so far
    // Work over several files one after the other: the size of the largest;
    // a compaction that runs out of room names the room that one needs.
    qint64 groessteDatei = 0;
};
// A compacted copy with the same key and format version, checked whole; the
// source is only read, and a failure or a cancel leaves no destination
// behind. 3204 when the destination exists.
void compactDatabase(const QString& source, const QString& destination, const QString& password = {},
                     const Kopieroptionen& wie = {});
// Compacts the file in place: a copy into `zwischendatei` (beside the file;
// empty: the file's name and ".kompakt"), checked, then written back into
// the file through the engine's journal, so that the file keeps its owner,
// group and mode; the file held to itself from before the copy until the
// copy is removed again. 3027 for a file this user may not write. A failure,
// a cancel or a kill leaves the file as it was (a killed write-back is rolled
// back at the next open). A leftover of a killed compaction under that name
// is removed first.
void compactInPlace(const QString& path, const QString& password = {}, const QString& zwischendatei = {},
                    const Kopieroptionen& wie = {});

// While one lives, recordsets opened on its thread (and their requeries) keep only the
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

// While one lives, keys-only recordsets opened on its thread (under
// NurSchluessel) read the keys of their first `zeilen` rows only and the
// others when asked for them: a list shows its first page before the query
// has gone through all hits.
class ErsteZeilen {
public:
    explicit ErsteZeilen(long zeilen);
    ~ErsteZeilen();
    ErsteZeilen(const ErsteZeilen&) = delete;
    ErsteZeilen& operator=(const ErsteZeilen&) = delete;

private:
    long vorher_;
};

// ";pwd=geheim" -> "geheim" (everything after pwd= is the password).
QString passwordFromConnect(const QString& connect);

// How long an open or a write waits for another connection's lock.
void setBusyTimeout(int milliseconds);
// How long a write (or a read refused behind a save) waits in the writers'
// queue for the one being served (at least the busy timeout) while it makes
// no progress: as long as the queue moves, it waits on, up to the longest
// wait (default five minutes), after which it is refused in any case.
void setWarteschlangenzeit(int milliseconds);
void setWartehoechstzeit(int milliseconds);
// Work of a write that the engine does not see (files copied into an
// external store inside the save's transaction): those waiting in the
// writers' queue see that it moves on. Cheap; called as the work moves.
void speichernGehtVoran();

// Files beside the engine's: closing any descriptor of a file drops every
// lock this program's connections hold on it (another desk could then roll
// a commit in the middle back). A look at the bytes of a database file (or
// of anything in an archive's folder) goes through a Lesedatei: opened only
// when it is a regular file, and closed only once no connection of this
// program has the file open (until then it is kept for the next look).
class Lesedatei {
public:
    explicit Lesedatei(const QString& pfad);  // a link is followed, as the engine's path is
    ~Lesedatei();
    Lesedatei(const Lesedatei&) = delete;
    Lesedatei& operator=(const Lesedatei&) = delete;
    bool offen() const { return fd_ >= 0; }
    int fehler() const { return fehler_; }  // errno of the open
    qint64 groesse() const;
    // Up to `laenge` bytes from `ab` (fewer at the end); -1 on an error.
    qint64 lesen(char* in, qint64 laenge, qint64 ab) const;

private:
    int fd_;
    int fehler_;
};
// The first `laenge` bytes of a file read so; null when it cannot be read.
QByteArray dateianfang(const QString& pfad, qint64 laenge);
// Whether the file is a database without a key (a plain SQLite header).
bool istKlartextdatenbank(const QString& pfad);
// A copy of a file read so, into a new file (never through a link); false
// when it could not be read or written whole (nothing is left then).
bool dateiKopieren(const QString& von, const QString& nach);
// Sets the mode of the database's file on the engine's own descriptor of
// it, and only on this user's regular file with one name: false otherwise,
// or when it fails. Never by name: in a folder others may write, a link or
// another file put there meanwhile would get the mode.
bool dateimodusSetzen(const Database& db, unsigned modus);

// Closes the recordsets, then the databases, that `owner` opened on the
// calling thread.
void closeAll(Owner owner);
int openObjectCount(Owner owner);
// Whether an object of another owner holds the file open (also attached).
bool isOpenElsewhere(const QString& path, Owner except);
// Whether a connection of another program has the file open now.
bool isOpenInAnotherProgram(const QString& path);

// The format version of a database file (PRAGMA user_version): a file made
// by this layer is 1; a program marks files that need what older programs
// lack with a higher one. A file of a higher version than kFormatversion
// is refused at open with 3343.
constexpr int kFormatversion = 2;
int formatVersion(Database& db);
void setFormatVersion(Database& db, int version);

namespace detail {
// Tests: called by compactInPlace with the file held, after the engine
// wrote the copy (0, also for compactDatabase), after the copy is checked
// (1) and after it took the file's place (2).
using Kompaktierpruefpunkt = std::function<void(int schritt)>;
void setKompaktierpruefpunkt(Kompaktierpruefpunkt p);
// Tests: called by a write transaction once it has its place in the
// writers' queue of a file, before it waits for its turn.
void setAnstellpruefpunkt(std::function<void()> p);
// Tests: the pages the connection has read from its files since it opened.
long seitenGelesen(const Database& db);
}  // namespace detail

}  // namespace platform::dao
