#pragma once
// Internals shared by the layer's sources; not for callers.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <sqlcipher/sqlite3.h>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "platform/dao/Dao.h"
#include "platform/dao/JetSql.h"

namespace platform::dao::detail {

constexpr long kNotValidBookmark = 3159;
constexpr long kNoFields = 3264;
constexpr int kCipherPageSize = 16384;

struct TableDefImpl;

struct FieldDef {
    QString name;
    int type = dbText;  // 0: unknown (an expression of a query)
    long size = 0;
    bool counter = false;
    bool allowZeroLength = false;
    bool required = false;
    int ordinal = 0;
    bool ordinalSet = false;  // OrdinalPosition given before append
    QString sourceTable;
    QString sourceField;
    std::weak_ptr<TableDefImpl> table;  // once appended

    long attributes() const;
    long effectiveSize() const;
};

// Declared column type <-> field definition.
QString declaredType(const FieldDef& f);
FieldDef fromDeclaredType(const QString& decl);

QString checkName(const QString& name);  // 3125 for names Jet refuses

// --- values ---------------------------------------------------------------
Value readColumn(sqlite3_stmt* st, int col, int type);
// The value as the field stores it; 3421 when it cannot be converted,
// 3349 out of range, 3163 too long.
Value convertTo(const Value& v, const FieldDef& f);
// Binds a converted value; QByteArray data must live until the statement
// is reset. `asParameter`: currency binds as its amount (queries compare
// currency columns by amount).
void bindValue(sqlite3_stmt* st, int index, const Value& v, bool asParameter);
void bindParams(sqlite3_stmt* st, const QVariantList& params);
QString valueText(const Value& v);  // VB's text of a value, German

// --- errors ---------------------------------------------------------------
[[noreturn]] void raise(sqlite3* db, int rc, const QString& name = {});

void registerFunctions(sqlite3* db);

// --- statements -------------------------------------------------------------
class StatementCache {
public:
    sqlite3_stmt* acquire(sqlite3* db, const QByteArray& sql);
    void release(sqlite3_stmt* st);
    void clear();
    ~StatementCache() { clear(); }

private:
    QHash<QByteArray, std::vector<sqlite3_stmt*>> free_;
    size_t freeCount_ = 0;
};

struct DatabaseImpl;

// --- locks across processes (Sperren.cpp) -------------------------------------
// The side file that carries them: folder/.NAME-sperre.
QString sperrdateiZu(const QString& canonical);
// The side file as opened: a regular file only, never through a link.
struct Seitendatei {
    // ZweiterName: a hard link (of the database or another file); Fremd: an
    // owner outside those who may write the database.
    enum Grund { Offen, KeinRecht, KeineDatei, KeineSperren, ZweiterName, Fremd, Fehler };
    QString pfad;
    int fd = -1;
    bool schreibbar = false;
    bool vorhanden = false;  // something lies under its name (not opened: unusable)
    Grund grund = Fehler;
    int fehler = 0;  // errno
};
// The side file, opened only when it is a regular file (no link followed,
// no FIFO waited on). `schreiben`: only for writing, else read-only when
// writing is not allowed. Made only by a desk that may write the database.
Seitendatei seitendateiOeffnen(const QString& canonical, bool schreiben);
// An open-file-description lock on [start, start + laenge) of the handle,
// not waiting: 0 or the errno; belegt() tells one held by another handle.
int sperre(int fd, short art, off_t start, off_t laenge = 1);
bool belegt(int fehler);
// 3050 naming the side file, why it cannot be used and what it keeps from
// running (work on the whole file, or a save).
[[noreturn]] void sperrdateiFehler(const Seitendatei& s, const QString& canonical, bool speichern = false);
struct Halt;
// Every connection's hold on a file it has open (main or attached); waits
// up to `wartenMs` while work on the whole file holds it, then 3356. A file
// whose side file cannot be used (read-only media, no rights, not a regular
// file) is held without a lock: work on the whole file refuses it then.
std::shared_ptr<Halt> gemeinsamHalten(const QString& canonical, int wartenMs);
// For a hold without a lock: the error of the lock call when the file
// system refused locks (ENOLCK ...), else 0.
int sperrfehlerVon(const std::shared_ptr<Halt>& h);
// Work on the whole file: 3045 while another connection has it open (in
// this process: the description says so), without waiting; 3050 when the
// side file cannot be opened for writing, is no regular file or cannot be
// locked. Held without a lock only where this user may not write the file
// (the work refuses it then).
std::shared_ptr<Halt> alleinHalten(const QString& canonical);
// A connection opened under an exclusive hold: keeps it while it lives.
std::shared_ptr<Halt> mitHalten(const std::shared_ptr<Halt>& unter);
// Whether a connection of another process has the file open now (tests).
bool gehaltenVonAnderen(const QString& canonical);
// The first `laenge` bytes of a file this process holds, read through the
// hold's own handle (never one opened and closed beside the engine's);
// null when it holds no handle on it.
QByteArray kopfLesen(const QString& canonical, int laenge);
// A holder whose side file was deleted or replaced takes its hold again on
// the one at the path (before each write transaction).
void haltErneuern(const QString& canonical);
// Work on the whole file: the connection that holds the engine's exclusive
// lock on it for the work's duration, kept by the work's hold; looked up by
// the file (empty until the work takes it).
void motorSetzen(Halt& h, std::shared_ptr<DatabaseImpl> motor);
std::shared_ptr<DatabaseImpl> motorZu(const QString& canonical);
// 3051 naming the journal of an interrupted save that this desk cannot
// roll back (it may not write the file).
[[noreturn]] void unterbrochenesSpeichern(const QString& datei);
// Held without any lock (where this user may only read, read-only media).
bool ohneSperre(const Halt& h);
// --- the writers' queue (platform/dao/Warteschlange.cpp) ---------------------
// The writers' queue of the file, served in the order of arrival: a handle
// holding the turn; -1 when the file has no usable queue (nothing to wait
// for), -2 when the one being served made no progress for the bound, -3
// when `abgebrochen` said so, -4 when a turn of this very thread was served
// for the busy timeout, -5 after the longest wait. 3050 for a side file that
// lies there but cannot take this desk's place.
int schreibrechtHolen(const QString& canonical, int busyMs, const std::function<bool()>& abgebrochen = {});
void schreibrechtAbgeben(int fd);
// 3260 (3059 for -3) saying why the wait ended.
[[noreturn]] void warteschlangeAufgegeben(const QString& canonical, int grund, int busyMs);
// A read the engine refused after its busy timeout (another desk's save
// holds the files, its pages written into them already): waits, as a write
// does, for the writers in the queues of `dateien` that came before it, then
// true (to be tried again); false when none holds it up (the refusal
// stands). Throws as warteschlangeAufgegeben when the wait ends otherwise.
bool lesenAbwarten(QStringList dateien, int busyMs, const std::function<bool()>& abgebrochen = {});
// How the file layer names a database file (its canonical path) to the queue.
size_t dateikennung(const QString& canonical);
// The engine read or wrote the file for the calling thread: the turns this
// thread holds see progress when it is a file of theirs (called by the file
// layer for every read and write; 0: a file of no database).
void fortschrittMelden(size_t datei);
// After a refusal `rc` by the engine's busy timeout on a connection that
// holds no lock and no turn: waits as lesenAbwarten on its files (or
// `dateien`), true when the statement is to be tried again.
bool lesenWiederholen(DatabaseImpl& d, int rc, const QStringList& dateien = {});

// A write outside a transaction takes its turn in the queues before the
// statement's first step (nothing for statements that only read, or within
// a transaction), and gives it back once the engine's own transaction of it
// has ended.
void einzelnAnstellen(DatabaseImpl& d, sqlite3_stmt* st);
void einzelnAbtreten(DatabaseImpl& d);

// --- files in shared folders (Dateirechte.cpp) ---------------------------------
// The mode of a file made in `ordner`: 0644, group-writable where the folder
// is, less the umask.
unsigned modusImOrdner(const QString& ordner);
// A database file this layer just made (open under `schema` of `db`) takes
// its folder's mode, set on the engine's own descriptor of it, when it is
// this user's with one name.
void ordnerFolgen(sqlite3* db, const char* schema, const QString& datei);
// Sets the mode on that descriptor, never by name: a link or another file
// put under the name meanwhile keeps its own. False when the file is not
// this user's regular file with one name, or when it fails.
bool modusAmGriff(int fd, unsigned modus);
// Whether this user may write the file (not whether anyone may).
bool darfSchreiben(const QString& datei);
bool nurLesbaresMedium(const QString& pfad);
// Opened (read-only, or for writing) only when it is a regular file: nothing
// another member of a shared folder's group puts there is waited on (a FIFO,
// a device), and no link is followed unless `verknuepfungFolgen` (a path
// already resolved, opened as the engine opens it). -1 otherwise.
int gewoehnlichOeffnen(const QString& pfad, bool schreiben = false, bool verknuepfungFolgen = false);

// --- descriptors beside the engine's (Griffe.cpp) ----------------------------
// Counts the engine's own descriptors per file (once, before the first open).
void griffeEinrichten();
// Closes a descriptor of this layer, or keeps it (its own locks released)
// while the engine has the file open: closing it would drop the engine's
// locks of this process on the file.
void griffSchliessen(int fd);
// A descriptor for reading a regular file: one kept for it already, or a
// new one; -1 (errno) otherwise. Given back with griffSchliessen.
int lesegriff(const QString& pfad, bool verknuepfungFolgen);
// Whether the engine of this process has the file open.
bool vomMotorOffen(dev_t geraet, ino_t nummer);
// The descriptor the engine's last open in this thread gave (-1 after
// letztenMotorgriffVergessen, or when that open failed).
int letzterMotorgriff();
void letztenMotorgriffVergessen();

// --- the engine's file layer (Vfs.cpp) ----------------------------------------
// The default one, refusing to open journals that are no regular files or
// links, and databases that are no regular files.
const char* pruefendesVfs();
// The engine's own descriptor of its file under `schema` of `db`; -1 when
// there is none (not open, or not through this file layer).
int motorgriffVon(sqlite3* db, const char* schema);
// Whether the open handle is the file at the path (not one that was deleted
// or replaced since it was opened).
bool dieselbeDatei(int fd, const QString& pfad);
// The path it last refused in this thread (then forgotten); empty: none.
QString abgewiesenerPfad();
// 3051 naming what the file layer refused, when it refused something in
// this thread; returns otherwise.
void abgewiesenMelden();
// 3050 for a database on a file system without working locks.
[[noreturn]] void ohneSperrenFehler(const QString& datei, int fehler);

// A statement borrowed from the cache, reset and returned when done.
class Stmt {
public:
    Stmt(DatabaseImpl& db, const QByteArray& sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return st_; }
    bool step();  // true: a row; false: done; throws on errors
    void reset();

private:
    DatabaseImpl& db_;
    sqlite3_stmt* st_;
};

// --- keys -----------------------------------------------------------------
// A keyed file begins with its 16-byte salt. keyFor gives the text to key a
// file with: SQLCipher's raw form x'<key><salt>', the key derived once per
// (password, salt) and kept in memory for the process's life, or the
// password itself when the library's derivation is not one we repeat.
constexpr int kSaltSize = 16;
QByteArray fileSalt(const QString& path);  // empty when it cannot be read
QByteArray newSalt();                      // for a file about to be made

// Wiped when it goes.
class KeyText {
public:
    KeyText() = default;
    ~KeyText();
    KeyText(KeyText&& o) noexcept;
    KeyText(const KeyText&) = delete;
    KeyText& operator=(const KeyText&) = delete;
    const char* data() const { return text_.constData(); }
    int size() const { return static_cast<int>(text_.size()); }
    void wipe();

private:
    friend KeyText keyFor(const QByteArray&, const QByteArray&);
    QByteArray text_;
};
KeyText keyFor(const QByteArray& password, const QByteArray& salt);
// After the key failed: a wrong password's key is not kept.
void forgetKey(const QByteArray& password, const QByteArray& salt);
long keyDerivations();  // how many this process paid (tests)

// --- objects --------------------------------------------------------------
struct TableDefImpl : std::enable_shared_from_this<TableDefImpl> {
    std::weak_ptr<DatabaseImpl> db;
    QString name;
    QString schema = QStringLiteral("main");
    bool attached = false;
    std::vector<std::shared_ptr<FieldDef>> fields;
    QList<IndexDef> indexes;

    QByteArray qualified() const;          // "schema"."name"
    int find(const QString& field) const;  // -1 when missing
    int counterIndex() const;
    std::shared_ptr<DatabaseImpl> database() const;  // 3420 when closed

    // Statements by the set of columns written (one char per column).
    QByteArray selectSql();
    QByteArray insertSql(const QByteArray& mask);
    QByteArray updateSql(const QByteArray& mask);
    void forgetSql();

    // Applies a new column list: `fields` in their new order, `sources` the
    // old column each takes its values from (empty: a new column). Rows,
    // row ids, counter seed and indexes are kept.
    // `objects` are the definitions to update (null: make one).
    void rebuild(std::vector<FieldDef> newFields, const std::vector<QString>& sources,
                 std::vector<std::shared_ptr<FieldDef>> objects);
    void create();  // for a new table definition

private:
    QByteArray select_;
    QHash<QByteArray, QByteArray> insert_, update_;
};

struct Column {
    std::shared_ptr<FieldDef> def;
    int base = -1;  // column of the base table it reads and writes, -1: none
};

struct RecordsetImpl : std::enable_shared_from_this<RecordsetImpl> {
    std::shared_ptr<DatabaseImpl> db;
    Owner owner = nullptr;
    std::thread::id faden = std::this_thread::get_id();  // that opened it (closeAll)
    int type = dbOpenDynaset;
    QString source;
    bool open = true;
    bool updatable = false;
    std::vector<Column> cols;
    QHash<QString, int> byName;  // lower-case name -> column

    std::shared_ptr<TableDefImpl> table;  // the base table of keyed recordsets
    bool keyed = false;                   // keys are row ids of `table`
    QByteArray keySql;                    // keyed: row id first
    QByteArray keyOnlySql;                // keyed: the row ids alone, in keySql's order
    QByteArray rowSql;                    // keyed: one row by id
    QVariantList params;
    std::vector<qint64> keys;
    std::vector<std::vector<Value>> rows;  // values where known
    // A table-type recordset reads its row ids only when a caller moves
    // through them or asks for their number: opened to add rows or to go to
    // a bookmark, it costs the same on a table of any size. Until then the
    // current row is named by its row id (direkt), and `leer` says whether
    // the table had no row.
    bool tabellenart = false;
    bool schluesselOffen = false;
    std::optional<qint64> direkt;
    bool leer = false;
    bool nurSchluessel = false;  // read no values along with the keys
    // Keys only, and only the first rows' keys read so far (ErsteZeilen):
    // the others are read when a caller needs them.
    bool teilweise = false;
    qint64 memoryLimit = 0;  // bytes of rows a load may keep, 0: no limit

    enum class Pos { Bof, Row, Eof } pos = Pos::Bof;
    long index = 0;
    bool deleted = false;
    std::vector<Value> cur;
    long curIndex = -1;

    int editMode = dbEditNone;
    std::vector<Value> buf;
    std::vector<bool> dirty;
    bool hasLastModified = false;
    Bookmark lastModified = 0;
    bool noMatch = false;

    ~RecordsetImpl();
    void check() const;  // 3420 when closed
    void close();
    long count() {
        if (schluesselOffen) schluesselLesen();
        if (teilweise) restLesen();
        return bekannt();
    }
    long bekannt() const { return keyed ? static_cast<long>(keys.size()) : static_cast<long>(rows.size()); }
    // Whether `position` names a row: read as far as needed.
    bool gibtEs(long position) { return position >= 0 && (position < bekannt() || position < count()); }
    void schluesselLesen();  // the row ids, the current row kept
    // The rest of a partly read result: the query runs again (no statement
    // stays open between two calls, so no lock is held meanwhile). False
    // when the rows read first are no longer the first ones.
    bool restLesen();
    qint64 aktuelleId() const;              // row id of the current row (keyed)
    int column(const QString& name) const;  // 3265
    // Runs the query; keys only, it reads the keys of the first `erste`
    // rows only when there are more (0: all).
    void load(long erste = 0);
    const std::vector<Value>& current();  // 3021 / 3167
    Value value(int col);
    void setValue(int col, const Value& v);
    void update();
    void remove();
    void go(Pos p, long i);
    void forgetRows();
};

struct DatabaseImpl : std::enable_shared_from_this<DatabaseImpl> {
    sqlite3* db = nullptr;
    QString path;
    QString canonical;
    bool readOnly = false;
    bool exclusive = false;
    bool freigebbar = false;  // kept for later use: let go for work on the whole file
    bool encrypted = false;
    QByteArray key;
    Owner owner = nullptr;
    std::thread::id faden = std::this_thread::get_id();  // that opened it (closeAll)
    StatementCache cache;
    QHash<QString, std::shared_ptr<TableDefImpl>> tables;  // schema '/' lower name
    QStringList schemas{QStringLiteral("main")};
    QHash<QString, QString> attachedFiles;  // alias -> canonical path
    std::vector<long long> cookies;
    // The engine's data version of each file when the cookies were last
    // known to hold (see checkSchema).
    std::vector<unsigned> datenstaende;
    // Jet texts of recordsets and executed statements, translated once
    // while the schema stays (cleared with the cookies).
    struct Uebersetzt {
        QString sql;
        std::vector<jet::Token> tokens;
        std::optional<jet::SimpleSelect> einfach;
    };
    QHash<QString, std::shared_ptr<const Uebersetzt>> uebersetzt;
    // What a query's recordset is made of (its columns, the statements of a
    // keyed one), by Jet text while the schema stays: opening the same
    // query again looks up no column of it. Cleared with the translations.
    struct Abfragevorlage {
        bool keyed = false;
        std::shared_ptr<TableDefImpl> table;
        QByteArray keySql, keyOnlySql, rowSql;
        std::vector<Column> cols;  // definitions each recordset copies
        QHash<QString, int> byName;
    };
    QHash<QString, std::shared_ptr<const Abfragevorlage>> vorlagen;
    std::vector<std::weak_ptr<RecordsetImpl>> recordsets;
    int transactions = 0;
    long affected = 0;
    std::shared_ptr<Halt> halt;                     // on the main file
    QHash<QString, std::shared_ptr<Halt>> anhalte;  // alias -> hold on the attached file
    // An exclusive hold the connection was opened under, by canonical path:
    // attached files it covers ride on it too.
    QHash<QString, std::shared_ptr<Halt>> unter;
    std::vector<int> schreibrechte;  // queue places of the running write transaction
    bool amZug = false;              // it has taken its turn (schreibrechte may be empty)
    bool superjournaleGeprueft = false;
    bool schreibsperreSeitBeginn = false;  // the running transaction began with the write lock

    // While a guarded query is prepared.
    const QStringList* allowedTables = nullptr;
    QString refused;
    bool refusedRead = false;
    std::function<bool()> cancelled;

    ~DatabaseImpl();
    void check() const;  // 3420 when closed
    void close();
    void exec(const QString& sql);
    // Drops cached definitions when the schema changed; true then. Asks the
    // files only when one of them changed since the last look (or always,
    // `immer`), so that a statement costs no extra read of the files.
    bool checkSchema(bool immer = false);
    void noteSchema();  // after our own schema changes
    std::vector<unsigned> aktuelleDatenstaende() const;
    // After the statement's own read of the files: whether they changed
    // meanwhile, and then whether the schema did (cached definitions dropped).
    bool schemaDanachGeaendert();
    // After a commit of this connection's write transaction, which held the
    // write lock from its start: what it changed in the schema it noted.
    void eigeneAenderungenGesehen() { datenstaende = aktuelleDatenstaende(); }
    std::shared_ptr<const Uebersetzt> uebersetzen(const QString& jetSql);
    std::shared_ptr<TableDefImpl> table(const QString& schema, const QString& name);
    // By name (or schema.name) in the main file, then in attached ones.
    std::shared_ptr<TableDefImpl> findTable(const QString& name);
    QStringList tableNames(const QString& schema);
    jet::ColumnLookup columnLookup();
    void tableInUse(const TableDefImpl& t);  // 3211 while a recordset reads it
    void forgetRows();                       // of every recordset, after a rollback
};

std::shared_ptr<DatabaseImpl> openImpl(const QString& path, const QString& password, bool create, bool exclusive,
                                       bool readOnly, Owner owner, const Alleinzugriff* unter = nullptr,
                                       bool halten = true);  // false: a private file (a copy being checked)
QString canonicalOf(const QString& path);
// Closes this thread's connections kept for later use (setFreigebbar) that
// hold one of these files (canonical paths) and have no open recordset.
void freigebbareSchliessen(const QStringList& kanonisch);
// Throws 3024 for a missing file, 3112 for one this user may not reach.
void vorhandenPruefen(const QString& path);
QByteArray fileUri(const QString& absPath, bool create, bool readOnly);
int rawExec(sqlite3* db, const char* sql);
// The file and its journal.
void removeDatabaseFiles(const QString& path);

// Once per connection, under a write lock on its main file: removes the
// super-journals beside it that no journal names any more.
void superjournaleAufraeumen(DatabaseImpl& d);

// Tests: called at each step of a table rebuild, inside its transaction
// (1 new table filled, 2 old one dropped, 3 renamed, 4 indexes and
// triggers back); a throw there must leave the file as it was.
using Umbaupruefpunkt = std::function<void(int schritt)>;
void setUmbaupruefpunkt(Umbaupruefpunkt p);

// Registry of open objects.
void registerObject(const std::shared_ptr<DatabaseImpl>& db);
void registerObject(const std::shared_ptr<RecordsetImpl>& rs);
// How often this process opened or attached the file (tests).
long opensOf(const QString& path);

}  // namespace platform::dao::detail
