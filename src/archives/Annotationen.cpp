/*
 * Reads, appends and deletes rows of the table Annotationen; each call opens its own connection to
 * the archive database and keeps nothing for the next. Both writers refuse a write-protected
 * archive before they open it, while the reader still opens one, exclusively and read-only,
 * through the helper all three share.
 */
#include "archives/Annotationen.h"

#include "platform/dao/Dao.h"
#include "platform/dao/Errors.h"

namespace archives {

namespace dao = platform::dao;

namespace {
dao::Database oeffnen(const Archivort& ort, const QString& kennwort, bool lesen) {
    dao::OpenOptions o;
    o.exclusive = lesen && ort.schreibgeschuetzt;
    o.readOnly = lesen && ort.schreibgeschuetzt;
    return dao::openDatabase(ort.dbDatei, kennwort, o);
}
}  // namespace

QList<Annotation> Annotationen_lesen(const Archivort& ort, const QString& kennwort, long docId) {
    dao::Database db = oeffnen(ort, kennwort, true);
    dao::Recordset rs =
        db.openRecordset(QStringLiteral("SELECT ID, NoteTxT FROM Annotationen WHERE NoteID = ? ORDER BY ID"),
                         dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
    QList<Annotation> liste;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant t = rs.value(QStringLiteral("NoteTxT"));
        liste.append(
            {static_cast<long>(rs.value(QStringLiteral("ID")).toLongLong()), t.isNull() ? QString() : t.toString()});
    }
    return liste;
}

long Annotation_anfuegen(const Archivort& ort, const QString& kennwort, long docId, const QString& text) {
    if (ort.schreibgeschuetzt) dao::fehler(dao::err::ReadOnly);
    dao::Database db = oeffnen(ort, kennwort, false);
    // The condition matches no row, so the recordset loads nothing and only serves to take the new
    // one.
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Annotationen WHERE False"), dao::dbOpenDynaset);
    rs.addNew();
    rs.setValue(QStringLiteral("NoteID"), static_cast<qlonglong>(docId));
    rs.setValue(QStringLiteral("NoteTxT"), text);
    rs.update();
    // After the update the new row is not the current one; the bookmark moves there so that its ID
    // can be read.
    rs.setBookmark(rs.lastModified());
    return static_cast<long>(rs.value(QStringLiteral("ID")).toLongLong());
}

void Annotation_entfernen(const Archivort& ort, const QString& kennwort, long docId, long id) {
    if (ort.schreibgeschuetzt) dao::fehler(dao::err::ReadOnly);
    dao::Database db = oeffnen(ort, kennwort, false);
    db.execute(QStringLiteral("DELETE FROM Annotationen WHERE ID = ? AND NoteID = ?"),
               {static_cast<qlonglong>(id), static_cast<qlonglong>(docId)});
    // No row matched both numbers: the annotation is gone or belongs to another record.
    if (db.recordsAffected() == 0) dao::fehler(dao::err::NoCurrent);
}

}  // namespace archives
