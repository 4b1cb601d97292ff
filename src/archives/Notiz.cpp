/*
 * Reads and replaces the note of one archive record, and builds the text by which messages name a
 * record. Each call opens the archive database for itself and holds nothing afterwards. Reading
 * works on write-protected archives too, while saving refuses them before the database is opened.
 */
#include "archives/Notiz.h"

#include "platform/dao/Dao.h"
#include "platform/dao/Errors.h"
#include "platform/log/Protokoll.h"

namespace archives {

namespace dao = platform::dao;

QString Notiz_lesen(const Archivort& ort, const QString& kennwort, long docId) {
    dao::OpenOptions o;
    // A write-protected archive is opened read-only and exclusively; for others both flags are
    // off.
    o.exclusive = ort.schreibgeschuetzt;
    o.readOnly = ort.schreibgeschuetzt;
    dao::Database db = dao::openDatabase(ort.dbDatei, kennwort, o);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT Notizen FROM Archivdaten WHERE DocID = ?"),
                                         dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
    if (rs.eof()) dao::fehler(dao::err::NoCurrent);
    const QVariant n = rs.value(QStringLiteral("Notizen"));
    return n.isNull() ? QString() : n.toString();
}

void Notiz_speichern(const Archivort& ort, const QString& kennwort, long docId, const QString& text) {
    if (ort.schreibgeschuetzt) dao::fehler(dao::err::ReadOnly);
    dao::Database db = dao::openDatabase(ort.dbDatei, kennwort);
    // One statement: the note and its index entry change together or not at all.
    db.execute(QStringLiteral("UPDATE Archivdaten SET Notizen = ? WHERE DocID = ?"),
               {text, static_cast<qlonglong>(docId)});
    // An UPDATE that matches no row is not an error in SQL, so the count of changed rows is what
    // reveals a missing record.
    if (db.recordsAffected() == 0) dao::fehler(dao::err::NoCurrent);
}

QString Satzname(const Archivort& ort, const QString& kennwort, long docId) {
    QString wert;
    // The name goes into other messages, so a failure to read it must not replace them: it is
    // logged, wert stays empty and the number alone is returned.
    try {
        dao::OpenOptions o;
        o.exclusive = ort.schreibgeschuetzt;
        o.readOnly = ort.schreibgeschuetzt;
        dao::Database db = dao::openDatabase(ort.dbDatei, kennwort, o);
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten WHERE DocID = ?"),
                                             dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
        // The user fields stand first.
        if (!rs.eof()) wert = rs.value(0).toString().simplified();
    } catch (const std::exception&) {
        platform::log::verschluckt("Ersten Wert des Datensatzes für eine Meldung lesen");
    }
    // The value is appended with + and not through arg(), so a percent sign in it stays as it is.
    const QString nummer = QStringLiteral("des Datensatzes %1").arg(docId);
    return wert.isEmpty() ? nummer : nummer + QStringLiteral(" (") + wert + QLatin1Char(')');
}

}  // namespace archives
