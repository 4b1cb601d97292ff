// Opening and creating database files; the Database object; the registry
// of open objects. Copies and compaction of whole files: Kompaktieren.cpp.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dao/detail/Impl.h"
#include "platform/log/Kategorien.h"

namespace platform::dao {

using namespace detail;

namespace {

std::atomic<int> busyTimeoutMs{3000};

struct Registry;
Registry& registry();

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<DatabaseImpl>> databases;
    std::vector<std::weak_ptr<RecordsetImpl>> recordsets;
    QHash<QString, long> opens;  // canonical path -> opened or attached so often
};

Registry& registry() {
    static Registry r;
    return r;
}

void countOpen(const QString& canonical) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    ++r.opens[canonical];
}

template <class T>
void prune(std::vector<std::weak_ptr<T>>& v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](const auto& w) { return w.expired(); }), v.end());
}

QString canonicalPath(const QString& path) {
    QFileInfo fi(path);
    QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

// A database file is opened only when it is a regular file: a FIFO put
// under its name would keep every reader waiting.
void gewoehnlicheDateiPruefen(const QFileInfo& fi, const QString& path) {
    if (fi.isFile()) return;
    throw platform::Error(err::CannotOpen,
                          QStringLiteral("Die Datei '%1' kann nicht geöffnet werden: Sie ist keine gewöhnliche "
                                         "Datei.")
                              .arg(path));
}

[[noreturn]] void keinLeserecht(const QString& path) {
    throw platform::Error(err::NoReadPermission,
                          beschreibung(err::NoReadPermission, path) +
                              QStringLiteral(" Ihnen fehlt die Leseberechtigung für diese Datei; bitten Sie den "
                                             "Verwalter des Archivordners, sie Ihnen zu geben."));
}

// The file's first 16 bytes (the plain header or a keyed file's salt),
// read through the hold's own handle where this process holds the file, else
// through one kept beside the engine's (see Lesedatei).
QByteArray dateikopf(const QString& canonical, const QString& path) {
    QByteArray kopf = kopfLesen(canonical, kSaltSize);
    if (!kopf.isNull()) return kopf;
    return dateianfang(path, kSaltSize);
}

bool hasPlainHeader(const QByteArray& kopf) { return kopf == QByteArray("SQLite format 3\0", 16); }

// Open as the main file or attached.
bool holds(const DatabaseImpl& db, const QString& canonical) {
    return db.canonical == canonical ||
           std::find(db.attachedFiles.cbegin(), db.attachedFiles.cend(), canonical) != db.attachedFiles.cend();
}

[[noreturn]] void neueresFormat(const QString& path, int version) {
    throw platform::Error(err::UnrecognizedFormat,
                          beschreibung(err::UnrecognizedFormat, path) +
                              QStringLiteral(" Die Datei hat das Format %1 einer neueren Programmversion; "
                                             "dieses Programm kennt die Formate bis %2. Bitte öffnen Sie sie "
                                             "mit der neueren Version.")
                                  .arg(version)
                                  .arg(kFormatversion));
}

// What a compaction killed in its middle leaves beside the file: its copy
// (NAME.$$$ as the archive names it, or the layer's own NAME.kompakt) and
// the copy's journal. Removed by the next desk that opens the file for
// writing and may write its folder, while its hold keeps any compaction
// from starting; only regular files, nothing a link points to.
void kompaktierresteEntfernen(const QString& abs) {
    const QFileInfo fi(abs);
    if (!darfSchreiben(abs) || !darfSchreiben(fi.absolutePath())) return;
    // A copy opened itself is no leftover of its own.
    if (fi.suffix() == QLatin1String("$$$") || fi.suffix() == QLatin1String("kompakt")) return;
    const QString basis =
        fi.fileName().contains(u'.') ? fi.fileName().left(fi.fileName().lastIndexOf(u'.')) : fi.fileName();
    for (const QString& kopie :
         {fi.absolutePath() + QLatin1Char('/') + basis + QStringLiteral(".$$$"), abs + QStringLiteral(".kompakt")}) {
        for (const QString& p : {kopie, kopie + QStringLiteral("-journal")}) {
            struct stat st {};
            if (::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISREG(st.st_mode)) QFile::remove(p);
        }
    }
}

}  // namespace

namespace detail {

// A file that is there but out of this user's reach is named as such, not
// as missing: under a narrow umask another desk's folder or file may be
// closed to this one.
void vorhandenPruefen(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &st) == 0) return;
    if (errno != EACCES) fehler(err::FileNotFound, path);
    throw platform::Error(err::NoReadPermission,
                          beschreibung(err::NoReadPermission, path) +
                              QStringLiteral(" Ihnen fehlt das Recht, den Ordner '%1' zu lesen; bitten Sie den "
                                             "Verwalter des Archivordners, es Ihnen zu geben.")
                                  .arg(QFileInfo(path).absolutePath()));
}

// The file as an SQLite URI. Read only, it still takes the engine's locks:
// another desk may be writing it, and a reader without them would see half
// a commit and miss the changes of others. Only media nobody can write (a
// read-only mount, a burned copy) are opened immutable.
QByteArray fileUri(const QString& absPath, bool create, bool readOnly) {
    QString uri = QUrl::fromLocalFile(absPath).toString(QUrl::FullyEncoded);
    if (readOnly) {
        uri += nurLesbaresMedium(absPath) ? QStringLiteral("?mode=ro&immutable=1") : QStringLiteral("?mode=ro");
    } else {
        uri += create ? QStringLiteral("?mode=rwc") : QStringLiteral("?mode=rw");
    }
    return uri.toUtf8();
}

int rawExec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void removeDatabaseFiles(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

void registerObject(const std::shared_ptr<DatabaseImpl>& db) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    prune(r.databases);
    r.databases.push_back(db);
}

void registerObject(const std::shared_ptr<RecordsetImpl>& rs) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    prune(r.recordsets);
    r.recordsets.push_back(rs);
}

QString canonicalOf(const QString& path) { return canonicalPath(path); }

std::shared_ptr<DatabaseImpl> openImpl(const QString& path, const QString& password, bool create, bool exclusive,
                                       bool readOnly, Owner owner, const Alleinzugriff* unter, bool halten) {
    QFileInfo fi(path);
    const QString abs = fi.absoluteFilePath();
    bool plain = true;
    if (create) {
        if (fi.exists()) fehler(err::DatabaseExists);
        if (!QFileInfo(fi.absolutePath()).isDir()) fehler(err::InvalidPath, path);
    } else {
        vorhandenPruefen(path);
        if (fi.isDir()) fehler(err::InvalidPath, path);
        gewoehnlicheDateiPruefen(fi, path);
        if (!fi.isReadable()) keinLeserecht(path);
        if (fi.size() == 0) fehler(err::UnrecognizedFormat, path);
    }

    auto impl = std::make_shared<DatabaseImpl>();
    // Held open before the engine reads it: a file that another program
    // works on as a whole is opened only once that work has put it back.
    const QString kanonisch = canonicalPath(abs);
    if (unter) {
        for (const auto& [c, h] : unter->halte_) impl->unter.insert(c, h);
        if (auto it = impl->unter.find(kanonisch); it != impl->unter.end()) impl->halt = mitHalten(*it);
    }
    // Opened as part of work on the whole file, it holds the engine's own
    // exclusive lock as well for its life: no commit of another desk falls
    // between two steps of the work.
    const bool alsTeilDerArbeit = impl->halt && !ohneSperre(*impl->halt);
    if (!impl->halt && halten) impl->halt = gemeinsamHalten(kanonisch, busyTimeoutMs);
    const QByteArray kopf = create ? QByteArray() : dateikopf(kanonisch, abs);
    if (!create) {
        plain = hasPlainHeader(kopf);
        if (!plain && password.isEmpty()) fehler(err::NotValidPassword);
    }
    // A file without a password opens with any password, as in Jet.
    const bool keyed = !password.isEmpty() && (create || !plain);
    // CREATE lets ATTACH make a new file (compaction); the URI's mode keeps
    // the main file from being created on open.
    int flags = SQLITE_OPEN_URI | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    abgewiesenerPfad();
    int rc = sqlite3_open_v2(fileUri(abs, create, readOnly).constData(), &impl->db, flags, pruefendesVfs());
    if (rc != SQLITE_OK) fehler(readOnly ? err::CannotOpen : err::InvalidPath, path);
    sqlite3_extended_result_codes(impl->db, 1);
    rawExec(impl->db, "PRAGMA cipher_log = off");  // a wrong key is our error, not a log line
    // Attached files are read with this page size before any pragma can reach them.
    rawExec(impl->db, "PRAGMA cipher_default_page_size = 16384");
    QByteArray salt;
    if (keyed) {
        impl->key = password.toUtf8();
        salt = create ? newSalt() : kopf.size() == kSaltSize ? kopf : QByteArray();
        KeyText k = keyFor(impl->key, salt);
        sqlite3_key(impl->db, k.data(), k.size());
        rawExec(impl->db, "PRAGMA cipher_page_size = 16384");
    }
    sqlite3_busy_timeout(impl->db, busyTimeoutMs);
    // The key is checked by the first read; one refused behind another
    // desk's save waits for it as long as it moves on.
    do rc = rawExec(impl->db, "SELECT count(*) FROM sqlite_schema");
    while (halten && lesenWiederholen(*impl, rc, {kanonisch}));
    if (rc != SQLITE_OK) {
        int primary = rc & 0xFF;
        if (keyed && primary == SQLITE_NOTADB) forgetKey(impl->key, salt);
        const int sperrfehler = sperrfehlerVon(impl->halt);
        impl->close();
        if (primary == SQLITE_CANTOPEN) abgewiesenMelden();
        if (rc == SQLITE_READONLY_ROLLBACK) unterbrochenesSpeichern(path);
        // The engine's locks fail where ours did: no program has it open.
        if (primary == SQLITE_BUSY && sperrfehler != 0) ohneSperrenFehler(path, sperrfehler);
        if (primary == SQLITE_NOTADB) fehler(keyed ? err::NotValidPassword : err::UnrecognizedFormat, path);
        if (primary == SQLITE_BUSY) fehler(err::FileInUse, path);
        if (primary == SQLITE_CORRUPT) fehler(err::Corrupt, path);
        fehler(err::CannotOpen, path);
    }
    if (!create) {
        // A file marked by a newer program for what this one lacks.
        int version = 0;
        {
            Stmt st(*impl, "PRAGMA user_version");
            if (st.step()) version = sqlite3_column_int(st.get(), 0);
        }
        if (version > kFormatversion) {
            impl->close();
            neueresFormat(path, version);
        }
    }
    registerFunctions(impl->db);
    impl->path = path;
    impl->readOnly = readOnly;
    impl->exclusive = exclusive;
    impl->encrypted = keyed;
    impl->owner = owner;
    if (!readOnly) rawExec(impl->db, "PRAGMA journal_mode = DELETE");  // never WAL
    // Read only, the engine's locks stay those of a reader: a shared lock
    // held for good would keep every other desk from committing.
    if ((exclusive || alsTeilDerArbeit) && !readOnly) {
        rawExec(impl->db, "PRAGMA locking_mode = EXCLUSIVE");
        rc = rawExec(impl->db, "BEGIN EXCLUSIVE; COMMIT");
        if (rc != SQLITE_OK) {
            impl->close();
            fehler(err::FileInUse, path);
        }
    }
    if (create && rawExec(impl->db, "PRAGMA user_version = 1") != SQLITE_OK) {
        QString p = path;
        impl->close();
        removeDatabaseFiles(abs);
        fehler(err::InvalidPath, p);
    }
    if (create) ordnerFolgen(impl->db, "main", abs);
    if (!create && !readOnly && !alsTeilDerArbeit && impl->halt && !ohneSperre(*impl->halt))
        kompaktierresteEntfernen(abs);
    impl->canonical = canonicalPath(abs);
    impl->noteSchema();
    registerObject(impl);
    countOpen(impl->canonical);
    return impl;
}

DatabaseImpl::~DatabaseImpl() { close(); }

void DatabaseImpl::check() const {
    if (!db) fehler(err::ObjectInvalid);
}

void DatabaseImpl::close() {
    if (!db) return;
    for (auto& w : recordsets)
        if (auto rs = w.lock()) rs->close();
    recordsets.clear();
    tables.clear();
    vorlagen.clear();
    cache.clear();
    sqlite3_close_v2(db);
    db = nullptr;
    key.fill('\0');
    key.clear();
    for (int fd : schreibrechte) schreibrechtAbgeben(fd);
    schreibrechte.clear();
    amZug = false;
    anhalte.clear();
    unter.clear();
    halt.reset();
}

void DatabaseImpl::exec(const QString& sql) {
    check();
    const QByteArray s = sql.toUtf8();
    const char* rest = s.constData();
    while (rest && *rest) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, rest, -1, &st, &rest);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        if (rc != SQLITE_OK) raise(db, rc);
        if (!st) continue;  // blanks or a comment
        einzelnAnstellen(*this, st);
        do {
            do rc = sqlite3_step(st);
            while (rc == SQLITE_ROW);
        } while (lesenWiederholen(*this, rc));
        if (rc != SQLITE_DONE) {
            sqlite3_reset(st);
            einzelnAbtreten(*this);
            raise(db, rc);
        }
        einzelnAbtreten(*this);
    }
}

void DatabaseImpl::noteSchema() {
    cache.clear();  // prepared statements would still describe the old columns
    uebersetzt.clear();
    vorlagen.clear();
    cookies.clear();
    for (const QString& s : schemas) {
        Stmt st(*this, "PRAGMA " + jet::quoteIdent(s).toUtf8() + ".schema_version");
        cookies.push_back(st.step() ? sqlite3_column_int64(st.get(), 0) : 0);
    }
    datenstaende = aktuelleDatenstaende();
}

// The engine counts every change of a file it has seen, by this connection
// or another, when a read of it begins; asking costs no read.
std::vector<unsigned> DatabaseImpl::aktuelleDatenstaende() const {
    std::vector<unsigned> v;
    v.reserve(static_cast<size_t>(schemas.size()));
    for (const QString& s : schemas) {
        unsigned stand = 0;
        sqlite3_file_control(db, s.toUtf8().constData(), SQLITE_FCNTL_DATA_VERSION, &stand);
        v.push_back(stand);
    }
    return v;
}

bool DatabaseImpl::checkSchema(bool immer) {
    if (!immer && !cookies.empty() && datenstaende == aktuelleDatenstaende()) return false;
    std::vector<long long> now;
    for (const QString& s : schemas) {
        Stmt st(*this, "PRAGMA " + jet::quoteIdent(s).toUtf8() + ".schema_version");
        now.push_back(st.step() ? sqlite3_column_int64(st.get(), 0) : 0);
    }
    if (now != cookies) {
        tables.clear();
        noteSchema();
        return true;
    }
    datenstaende = aktuelleDatenstaende();
    return false;
}

bool DatabaseImpl::schemaDanachGeaendert() {
    if (datenstaende == aktuelleDatenstaende()) return false;
    return checkSchema(true);
}

std::shared_ptr<const DatabaseImpl::Uebersetzt> DatabaseImpl::uebersetzen(const QString& jetSql) {
    if (auto it = uebersetzt.find(jetSql); it != uebersetzt.end()) return *it;
    auto tr = jet::translate(jetSql, columnLookup());
    auto u = std::make_shared<Uebersetzt>();
    u->sql = std::move(tr.sql);
    u->einfach = jet::simpleSelect(tr.tokens);
    u->tokens = std::move(tr.tokens);
    // Bounded: texts built with their values in them would grow it without end.
    if (uebersetzt.size() >= 256) uebersetzt.clear();
    uebersetzt.insert(jetSql, u);
    return u;
}

std::shared_ptr<TableDefImpl> DatabaseImpl::table(const QString& schema, const QString& name) {
    const QString cacheKey = schema + QLatin1Char('/') + name.toLower();
    if (auto it = tables.find(cacheKey); it != tables.end()) return *it;
    const QByteArray qs = jet::quoteIdent(schema).toUtf8();
    QString actual;
    {
        Stmt st(*this, "SELECT name FROM " + qs + ".sqlite_schema WHERE type = 'table' AND name = ? COLLATE JETNOCASE");
        QByteArray n = name.toUtf8();
        sqlite3_bind_text(st.get(), 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        if (!st.step()) return nullptr;
        actual = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    }
    auto t = std::make_shared<TableDefImpl>();
    t->db = weak_from_this();
    t->name = actual;
    t->schema = schema;
    t->attached = true;
    QByteArray tn = actual.toUtf8(), sn = schema.toUtf8();
    auto bindNames = [&](sqlite3_stmt* s, const QByteArray& first) {
        sqlite3_bind_text(s, 1, first.constData(), static_cast<int>(first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, sn.constData(), static_cast<int>(sn.size()), SQLITE_TRANSIENT);
    };
    {
        Stmt st(*this, "SELECT name, type, \"notnull\", pk, hidden FROM pragma_table_xinfo(?, ?) ORDER BY cid");
        bindNames(st.get(), tn);
        while (st.step()) {
            if (sqlite3_column_int(st.get(), 4) != 0) continue;
            QString decl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
            auto f = std::make_shared<FieldDef>(fromDeclaredType(decl));
            f->name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            f->required = sqlite3_column_int(st.get(), 2) != 0;
            if (sqlite3_column_int(st.get(), 3) == 1 && decl.trimmed().toUpper() == QLatin1String("INTEGER")) {
                f->type = dbLong;
                f->counter = true;
                f->required = false;
            }
            f->ordinal = static_cast<int>(t->fields.size());
            f->sourceTable = actual;
            f->sourceField = f->name;
            f->table = t;
            t->fields.push_back(f);
        }
    }
    {
        std::vector<std::pair<QString, bool>> list;
        {
            Stmt st(*this, "SELECT name, \"unique\", origin FROM pragma_index_list(?, ?) ORDER BY seq DESC");
            bindNames(st.get(), tn);
            while (st.step()) {
                if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2)), "c") != 0) continue;
                list.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))),
                                  sqlite3_column_int(st.get(), 1) != 0);
            }
        }
        for (const auto& [physical, unique] : list) {
            IndexDef idx;
            idx.name = physical.section(u'#', 1);
            if (idx.name.isEmpty()) idx.name = physical;
            idx.unique = unique;
            idx.primary = idx.name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0;
            Stmt st(*this, "SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno");
            bindNames(st.get(), physical.toUtf8());
            while (st.step())
                idx.fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            t->indexes << idx;
        }
    }
    tables.insert(cacheKey, t);
    return t;
}

std::shared_ptr<TableDefImpl> DatabaseImpl::findTable(const QString& name) {
    check();
    QString n = name.trimmed();
    if (n.startsWith(u'[') && n.endsWith(u']')) n = n.mid(1, n.size() - 2);
    int dot = static_cast<int>(n.indexOf(u'.'));
    if (dot > 0) {
        QString s = n.left(dot);
        for (const QString& known : schemas)
            if (known.compare(s, Qt::CaseInsensitive) == 0) return table(known, n.mid(dot + 1));
    }
    for (const QString& s : schemas)
        if (auto t = table(s, n)) return t;
    return nullptr;
}

QStringList DatabaseImpl::tableNames(const QString& schema) {
    check();
    QStringList names;
    // Jet knows no virtual tables: they and their shadow tables (a
    // full-text index) are not among the table definitions.
    Stmt st(*this,
            "SELECT name FROM pragma_table_list WHERE schema = ? AND type = 'table' "
            "ORDER BY name COLLATE JETNOCASE");
    const QByteArray sn = schema.toUtf8();
    sqlite3_bind_text(st.get(), 1, sn.constData(), static_cast<int>(sn.size()), SQLITE_TRANSIENT);
    while (st.step()) {
        QString n = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        if (!n.startsWith(QLatin1String("sqlite_")) && !n.startsWith(QLatin1String("__umbau"))) names << n;
    }
    return names;
}

jet::ColumnLookup DatabaseImpl::columnLookup() {
    std::weak_ptr<DatabaseImpl> self = weak_from_this();
    return [self](const QString& name) {
        std::vector<jet::ColumnInfo> out;
        auto db = self.lock();
        if (!db) return out;
        if (auto t = db->findTable(name))
            for (const auto& f : t->fields) out.push_back({f->name, f->type == dbCurrency});
        return out;
    };
}

void DatabaseImpl::tableInUse(const TableDefImpl& t) {
    for (auto& w : recordsets) {
        auto rs = w.lock();
        if (rs && rs->open && rs->table && rs->table->schema == t.schema &&
            rs->table->name.compare(t.name, Qt::CaseInsensitive) == 0)
            fehler(err::TableInUse, t.name);
    }
}

void DatabaseImpl::forgetRows() {
    for (auto& w : recordsets)
        if (auto rs = w.lock()) rs->forgetRows();
}

}  // namespace detail

// --- Database -----------------------------------------------------------------

bool Database::isOpen() const { return impl_ && impl_->db; }

void Database::close() {
    if (impl_) impl_->close();
}

QString Database::name() const { return impl_ ? impl_->path : QString(); }
bool Database::readOnly() const { return impl_ && impl_->readOnly; }
bool Database::exclusive() const { return impl_ && impl_->exclusive; }
bool Database::encrypted() const { return impl_ && impl_->encrypted; }
Owner Database::owner() const { return impl_ ? impl_->owner : nullptr; }
void Database::setFreigebbar(bool an) {
    if (impl_) impl_->freigebbar = an;
}

TableDefs Database::tableDefs() const {
    if (!impl_) fehler(err::ObjectInvalid);
    impl_->check();
    impl_->checkSchema();
    TableDefs t;
    t.db_ = impl_;
    return t;
}

TableDef Database::createTableDef(const QString& name) const {
    if (!impl_) fehler(err::ObjectInvalid);
    impl_->check();
    auto t = std::make_shared<TableDefImpl>();
    t->db = impl_;
    t->name = checkName(name);
    TableDef td;
    td.impl_ = t;
    return td;
}

void Database::execute(const QString& jetSql, const QVariantList& params) {
    if (!impl_) fehler(err::ObjectInvalid);
    impl_->check();
    impl_->checkSchema();
    const auto tr = impl_->uebersetzen(jetSql);
    QByteArray sql = tr->sql.toUtf8();
    bool schemaAenderung = false;
    {
        // One statement only: checked once, then taken from the cache.
        Stmt st(*impl_, sql);
        if (!st.get()) fehler(err::InvalidStatement);
        const qsizetype erste = static_cast<qsizetype>(qstrlen(sqlite3_sql(st.get())));
        if (erste < sql.size() && sql.mid(erste).trimmed().size() > 0) fehler(err::InvalidStatement);
        bindParams(st.get(), params);
        einzelnAnstellen(*impl_, st.get());
        int rc;
        do rc = sqlite3_step(st.get());
        while (lesenWiederholen(*impl_, rc));
        if (rc != SQLITE_DONE) {
            sqlite3_reset(st.get());
            einzelnAbtreten(*impl_);
            if (rc == SQLITE_ROW) fehler(err::InvalidOperation);  // a SELECT is not executed
            raise(impl_->db, rc);
        }
        einzelnAbtreten(*impl_);
        impl_->affected = static_cast<long>(sqlite3_changes64(impl_->db));
        // Rows written change no definition; anything else may.
        if (!sqlite3_stmt_readonly(st.get())) {
            QString erstes;
            for (const jet::Token& t : tr->tokens)
                if (t.kind != jet::Token::Space) {
                    erstes = t.text.toUpper();
                    break;
                }
            schemaAenderung = erstes != QLatin1String("INSERT") && erstes != QLatin1String("UPDATE") &&
                              erstes != QLatin1String("DELETE") && erstes != QLatin1String("REPLACE");
        }
    }
    if (schemaAenderung)
        impl_->checkSchema(true);
    else
        impl_->schemaDanachGeaendert();
}

long Database::recordsAffected() const { return impl_ ? impl_->affected : 0; }

void Database::attach(const QString& path, const QString& alias) {
    if (!impl_) fehler(err::ObjectInvalid);
    impl_->check();
    checkName(alias);
    for (const QString& s : impl_->schemas)
        if (s.compare(alias, Qt::CaseInsensitive) == 0) fehler(err::InvalidArgument);
    QFileInfo fi(path);
    vorhandenPruefen(path);
    gewoehnlicheDateiPruefen(fi, path);
    if (!fi.isReadable()) keinLeserecht(path);
    if (fi.size() == 0) fehler(err::UnrecognizedFormat, path);
    const QByteArray qa = jet::quoteIdent(alias).toUtf8();
    const QString kanonisch = canonicalPath(fi.absoluteFilePath());
    std::shared_ptr<Halt> halt;
    if (auto it = impl_->unter.find(kanonisch); it != impl_->unter.end())
        halt = mitHalten(*it);
    else
        halt = gemeinsamHalten(kanonisch, busyTimeoutMs);
    const QByteArray kopf = dateikopf(kanonisch, fi.absoluteFilePath());
    const bool keyed = impl_->encrypted && !hasPlainHeader(kopf);
    const QByteArray salt = keyed && kopf.size() == kSaltSize ? kopf : QByteArray();
    if (!impl_->encrypted && !hasPlainHeader(kopf)) fehler(err::NotValidPassword);
    {
        Stmt st(*impl_, "ATTACH ? AS " + qa + " KEY ?");
        QByteArray uri = fileUri(fi.absoluteFilePath(), false, impl_->readOnly);
        sqlite3_bind_text(st.get(), 1, uri.constData(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
        KeyText k = keyed ? keyFor(impl_->key, salt) : KeyText();
        sqlite3_bind_text(st.get(), 2, keyed ? k.data() : "", keyed ? k.size() : 0, SQLITE_STATIC);
        int rc;
        do rc = sqlite3_step(st.get());
        while (lesenWiederholen(*impl_, rc, {kanonisch}));
        sqlite3_clear_bindings(st.get());
        if (rc != SQLITE_DONE) {
            if ((rc & 0xFF) == SQLITE_NOTADB) {
                if (keyed) forgetKey(impl_->key, salt);
                fehler(err::NotValidPassword);
            }
            raise(impl_->db, rc, path);
        }
    }
    if (keyed) impl_->exec(QStringLiteral("PRAGMA %1.cipher_page_size = 16384").arg(jet::quoteIdent(alias)));
    QByteArray probe = "SELECT count(*) FROM " + qa + ".sqlite_schema";
    int rc;
    do rc = rawExec(impl_->db, probe.constData());
    while (lesenWiederholen(*impl_, rc, {kanonisch}));
    if (rc != SQLITE_OK) {
        rawExec(impl_->db, ("DETACH " + qa).constData());
        if ((rc & 0xFF) == SQLITE_NOTADB) {
            if (keyed) forgetKey(impl_->key, salt);
            fehler(err::NotValidPassword);
        }
        raise(impl_->db, rc, path);
    }
    // A file marked by a newer program, as for the main file.
    int version = 0;
    {
        Stmt st(*impl_, "PRAGMA " + qa + ".user_version");
        if (st.step()) version = sqlite3_column_int(st.get(), 0);
    }
    if (version > kFormatversion) {
        rawExec(impl_->db, ("DETACH " + qa).constData());
        neueresFormat(path, version);
    }
    if (!impl_->readOnly) rawExec(impl_->db, ("PRAGMA " + qa + ".journal_mode = DELETE").constData());
    if (!impl_->readOnly && impl_->unter.isEmpty() && halt && !ohneSperre(*halt))
        kompaktierresteEntfernen(fi.absoluteFilePath());
    impl_->schemas << alias;
    impl_->anhalte.insert(alias.toLower(), halt);
    impl_->attachedFiles.insert(alias.toLower(), canonicalPath(path));
    impl_->noteSchema();
    countOpen(canonicalPath(path));
}

void Database::detach(const QString& alias) {
    if (!impl_) fehler(err::ObjectInvalid);
    impl_->check();
    auto it = std::find_if(impl_->schemas.begin() + 1, impl_->schemas.end(),
                           [&](const QString& s) { return s.compare(alias, Qt::CaseInsensitive) == 0; });
    if (it == impl_->schemas.end()) fehler(err::ItemNotFound);
    impl_->cache.clear();
    impl_->exec(QStringLiteral("DETACH %1").arg(jet::quoteIdent(*it)));
    impl_->attachedFiles.remove(it->toLower());
    impl_->anhalte.remove(it->toLower());
    impl_->schemas.erase(it);
    impl_->tables.clear();
    impl_->noteSchema();
}

void Database::setSeitenpuffer(int kilobytes) {
    if (!impl_) fehler(err::ObjectInvalid);
    impl_->check();
    for (const QString& s : std::as_const(impl_->schemas))
        rawExec(impl_->db, ("PRAGMA " + jet::quoteIdent(s).toUtf8() + ".cache_size = -" +
                            QByteArray::number(std::max(1, kilobytes)))
                               .constData());
}

namespace {

// A write transaction waits for its turn in the queues of its files, in
// one order for everyone (no two writers wait for each other).
void anstellen(DatabaseImpl& d) {
    QStringList dateien{d.canonical};
    for (const QString& a : d.attachedFiles) dateien << a;
    std::sort(dateien.begin(), dateien.end());
    dateien.erase(std::unique(dateien.begin(), dateien.end()), dateien.end());
    for (const QString& datei : dateien) {
        haltErneuern(datei);
        const int fd = schreibrechtHolen(datei, busyTimeoutMs);
        if (fd < -1) {
            for (int f : d.schreibrechte) schreibrechtAbgeben(f);
            d.schreibrechte.clear();
            warteschlangeAufgegeben(datei, fd, busyTimeoutMs);
        }
        if (fd >= 0) d.schreibrechte.push_back(fd);
    }
    // No turn to hold (no usable side file): marked all the same, so that a
    // write outside a transaction does not ask again for every statement.
    d.amZug = true;
}

void abtreten(DatabaseImpl& d) {
    for (int fd : d.schreibrechte) schreibrechtAbgeben(fd);
    d.schreibrechte.clear();
    d.amZug = false;
}

}  // namespace

namespace detail {

bool lesenWiederholen(DatabaseImpl& d, int rc, const QStringList& dateien) {
    // Only where the engine holds nothing of this connection: a wait with a
    // read lock held would keep the one being served from its commit.
    if ((rc & 0xFF) != SQLITE_BUSY || !d.db || d.amZug || sqlite3_txn_state(d.db, nullptr) != SQLITE_TXN_NONE)
        return false;
    QStringList f = dateien;
    if (f.isEmpty()) {
        f << d.canonical;
        for (const QString& a : std::as_const(d.attachedFiles)) f << a;
    }
    return lesenAbwarten(f, busyTimeoutMs, d.cancelled);
}

// Only where the engine holds no lock yet: one that waited in the queue
// while holding the read lock would keep the one being served from its
// commit.
void einzelnAnstellen(DatabaseImpl& d, sqlite3_stmt* st) {
    if (d.amZug || d.readOnly || d.transactions > 0 || !d.db || sqlite3_txn_state(d.db, nullptr) != SQLITE_TXN_NONE)
        return;
    if (sqlite3_stmt_busy(st) || sqlite3_stmt_readonly(st)) return;
    anstellen(d);
}

void einzelnAbtreten(DatabaseImpl& d) {
    if (d.amZug && d.transactions == 0 && (!d.db || sqlite3_txn_state(d.db, nullptr) == SQLITE_TXN_NONE)) abtreten(d);
}

}  // namespace detail

void Database::beginTrans() {
    if (!impl_) fehler(err::ObjectInvalid);
    if (impl_->transactions == 0 && !impl_->readOnly) {
        impl_->check();
        if (!impl_->amZug) anstellen(*impl_);
        try {
            impl_->exec(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            abtreten(*impl_);
            throw;
        }
        impl_->transactions = 1;
        if (impl_->schemas.size() > 1) superjournaleAufraeumen(*impl_);
        // The write lock is held from here to the commit: what another
        // connection changed before is seen now, nothing after.
        impl_->checkSchema();
        impl_->schreibsperreSeitBeginn = true;
        return;
    }
    // A writable transaction (above) takes the write lock at once: one that
    // began reading could not take it later while another writer waits,
    // and would fail at once instead of waiting on the busy handler.
    impl_->exec(impl_->transactions == 0 ? QStringLiteral("BEGIN")
                                         : QStringLiteral("SAVEPOINT t%1").arg(impl_->transactions));
    ++impl_->transactions;
}

void Database::commitTrans() {
    if (!impl_) fehler(err::ObjectInvalid);
    if (impl_->transactions == 0) fehler(err::NoTransaction);
    int level = impl_->transactions - 1;
    impl_->exec(level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE t%1").arg(level));
    impl_->transactions = level;
    if (level == 0) {
        if (impl_->schreibsperreSeitBeginn) impl_->eigeneAenderungenGesehen();
        impl_->schreibsperreSeitBeginn = false;
        abtreten(*impl_);
    }
}

void Database::rollback() {
    if (!impl_) fehler(err::ObjectInvalid);
    if (impl_->transactions == 0) fehler(err::NoTransaction);
    int level = impl_->transactions - 1;
    impl_->transactions = level;
    // After a full disk or an I/O error the engine has rolled the whole
    // transaction back itself: a second ROLLBACK would fail and hide the cause.
    if (sqlite3_get_autocommit(impl_->db))
        impl_->transactions = 0;
    else if (level == 0)
        impl_->exec(QStringLiteral("ROLLBACK"));
    else
        impl_->exec(QStringLiteral("ROLLBACK TO t%1; RELEASE t%1").arg(level));
    if (impl_->transactions == 0) {
        impl_->schreibsperreSeitBeginn = false;
        abtreten(*impl_);
    }
    impl_->forgetRows();
    impl_->checkSchema(true);
}

int Database::transactionLevel() const { return impl_ ? impl_->transactions : 0; }

// --- engine -------------------------------------------------------------------

Database createDatabase(const QString& path, const QString& password, Owner owner) {
    Database d;
    d.impl_ = openImpl(path, password, true, false, false, owner);
    return d;
}

Database openDatabase(const QString& path, const QString& password, const OpenOptions& o) {
    Database d;
    d.impl_ = openImpl(path, password, false, o.exclusive, o.readOnly, o.owner, o.unter);
    return d;
}

int formatVersion(Database& db) {
    Recordset rs = db.openRecordset(QStringLiteral("PRAGMA user_version"), dbOpenSnapshot);
    return rs.eof() ? 0 : rs.value(0).toInt();
}

void setFormatVersion(Database& db, int version) {
    if (!db.impl_) fehler(err::ObjectInvalid);
    db.impl_->exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QString passwordFromConnect(const QString& connect) {
    int p = static_cast<int>(connect.indexOf(QLatin1String("pwd="), 0, Qt::CaseInsensitive));
    if (p < 0 || (p > 0 && connect[p - 1] != u';')) return {};
    return connect.mid(p + 4);
}

void setBusyTimeout(int milliseconds) { busyTimeoutMs = milliseconds; }

// --- registry -------------------------------------------------------------------

void closeAll(Owner owner) {
    std::vector<std::shared_ptr<RecordsetImpl>> rs;
    std::vector<std::shared_ptr<DatabaseImpl>> dbs;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // Another thread's objects are that thread's to close: closed from
        // here they would be freed under its feet.
        const std::thread::id hier = std::this_thread::get_id();
        for (auto it = r.recordsets.rbegin(); it != r.recordsets.rend(); ++it)
            if (auto p = it->lock(); p && p->open && p->owner == owner && p->faden == hier) rs.push_back(p);
        for (auto it = r.databases.rbegin(); it != r.databases.rend(); ++it)
            if (auto p = it->lock(); p && p->db && p->owner == owner && p->faden == hier) dbs.push_back(p);
    }
    for (auto& p : rs) p->close();
    for (auto& p : dbs) p->close();
}

int openObjectCount(Owner owner) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    int n = 0;
    for (auto& w : r.recordsets)
        if (auto p = w.lock(); p && p->open && p->owner == owner) ++n;
    for (auto& w : r.databases)
        if (auto p = w.lock(); p && p->db && p->owner == owner) ++n;
    return n;
}

namespace detail {

long opensOf(const QString& path) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.opens.value(canonicalPath(path));
}

}  // namespace detail

bool isOpenInAnotherProgram(const QString& path) { return gehaltenVonAnderen(canonicalPath(path)); }

namespace detail {
void freigebbareSchliessen(const QStringList& kanonisch) {
    std::vector<std::shared_ptr<DatabaseImpl>> weg;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        const std::thread::id hier = std::this_thread::get_id();
        for (auto& w : r.databases) {
            auto p = w.lock();
            if (!p || !p->db || !p->freigebbar || p->faden != hier) continue;
            if (std::none_of(kanonisch.cbegin(), kanonisch.cend(), [&](const QString& c) { return holds(*p, c); }))
                continue;
            const bool inGebrauch = std::any_of(p->recordsets.cbegin(), p->recordsets.cend(), [](const auto& rs) {
                const auto q = rs.lock();
                return q && q->open;
            });
            if (!inGebrauch) weg.push_back(p);
        }
    }
    for (auto& p : weg) p->close();
}
}  // namespace detail

bool isOpenElsewhere(const QString& path, Owner except) {
    const QString c = canonicalPath(path);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& w : r.databases) {
        auto p = w.lock();
        if (p && p->db && p->owner != except && holds(*p, c)) return true;
    }
    return false;
}

}  // namespace platform::dao
