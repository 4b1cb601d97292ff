// Values read piece by piece, through SQLite's incremental blob reading.
#include "platform/dao/detail/Impl.h"

namespace platform::dao {

namespace detail {

// Copies of a Blob share one of these through impl_, and the handle is closed at the latest when
// the last copy goes. The db pointer keeps the DatabaseImpl object alive for that time.
struct BlobImpl {
    std::shared_ptr<DatabaseImpl> db;
    sqlite3_blob* blob = nullptr;
    qint64 size = 0;
    ~BlobImpl() { close(); }
    // Can run twice, since both pointers are null afterwards. The SQLite handle goes first,
    // because resetting db may drop the last reference to the connection's object.
    void close() {
        if (blob) sqlite3_blob_close(blob);
        blob = nullptr;
        db.reset();
    }
};

// Counts page cache misses; the final 0 leaves SQLite's counter running, so the difference of two
// calls gives the misses between them.
long seitenGelesen(const Database& d) {
    if (!d.impl_ || !d.impl_->db) return 0;
    int jetzt = 0, hoechst = 0;
    sqlite3_db_status(d.impl_->db, SQLITE_DBSTATUS_CACHE_MISS, &jetzt, &hoechst, 0);
    return jetzt;
}

}  // namespace detail

using namespace detail;

Blob Recordset::openBlob(const QString& field) const {
    if (!impl_) fehler(err::ObjectInvalid);
    RecordsetImpl& r = *impl_;
    r.check();
    const int c = r.column(field);
    const Column& spalte = r.cols[static_cast<size_t>(c)];
    // SQLite opens a value by table, column and row id, so a column without a base field cannot be
    // read this way.
    if (!r.keyed || !r.table || spalte.base < 0) fehler(err::InvalidOperation);
    if (r.pos != RecordsetImpl::Pos::Row) fehler(err::NoCurrent);
    if (r.deleted) fehler(err::RecordDeleted);
    const qint64 id = r.aktuelleId();
    const QByteArray schema = r.table->schema.toUtf8();
    const QByteArray tabelle = r.table->name.toUtf8();
    const QByteArray name = r.table->fields[static_cast<size_t>(spalte.base)]->name.toUtf8();
    auto b = std::make_shared<BlobImpl>();
    b->db = r.db;
    int rc;
    do {
        // A repeated attempt first gives back whatever handle the previous one left.
        if (b->blob) sqlite3_blob_close(b->blob);
        b->blob = nullptr;
        rc = sqlite3_blob_open(r.db->db, schema.constData(), tabelle.constData(), name.constData(), id, 0, &b->blob);
    } while (lesenWiederholen(*r.db, rc));
    if (rc != SQLITE_OK) {
        // A row gone since the keys were read; a value that is no bytes
        // (NULL, a number) has nothing to read piece by piece.
        const QString text = QString::fromUtf8(sqlite3_errmsg(r.db->db));
        // The message was copied above because closing a handle can replace the connection's error
        // text.
        if (b->blob) sqlite3_blob_close(b->blob);
        b->blob = nullptr;
        if (text.contains(QLatin1String("no such rowid"))) fehler(err::RecordDeleted);
        if (text.contains(QLatin1String("cannot open value of type"))) fehler(err::InvalidOperation);
        raise(r.db->db, rc);
    }
    b->size = sqlite3_blob_bytes(b->blob);
    Blob blob;
    blob.impl_ = std::move(b);
    return blob;
}

// The connection can be closed while a Blob still holds its DatabaseImpl, hence the last test.
bool Blob::isOpen() const { return impl_ && impl_->blob && impl_->db && impl_->db->db; }

qint64 Blob::size() const {
    if (!isOpen()) fehler(err::ObjectInvalid);
    return impl_->size;
}

void Blob::read(qint64 offset, char* into, qint64 n) const {
    if (!isOpen()) fehler(err::ObjectInvalid);
    // With 10 bytes stored, offset 8 and n 2 pass, n 3 is refused; offset 10 with n 0 passes and
    // reads nothing.
    if (offset < 0 || n < 0 || offset + n > impl_->size) fehler(err::InvalidArgument);
    if (n == 0) return;
    const int rc = sqlite3_blob_read(impl_->blob, into, static_cast<int>(n), static_cast<int>(offset));
    if (rc == SQLITE_ABORT) fehler(err::DataChanged);
    if (rc != SQLITE_OK) raise(impl_->db->db, rc);
}

// Ends reading for every copy of this Blob, as they share impl_.
void Blob::close() {
    if (impl_) impl_->close();
}

}  // namespace platform::dao
