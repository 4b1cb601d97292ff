/*
 * Creates mail archives on disk and reads single mails, attachments and settings back from them.
 * Creation checks its input first, then builds the folder, the two databases and the marker file,
 * and registers the archive as the last step; a failure on the way removes the folder. The read
 * functions share no open handle: each opens the database it needs, copies the result out and lets
 * the handle go on return. The index and Mailkennung functions look before they create, so they
 * serve new archives and can be run on existing ones. Small helpers derive the paths and turn
 * stored names and HTML into files.
 */
#include "mail/Mailarchiv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Pfadzeichen.h"
#include "platform/dao/Dao.h"
#include "platform/text/Ansi.h"
#include "platform/text/Dateiname.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"

namespace mail {

namespace dao = platform::dao;
using platform::Error;
using platform::text::UCase;
using platform::text::vbCrLf;

// The comparison is exact, including upper and lower case.
bool istMailarchiv(const QString& datenbanktyp) {
    return datenbanktyp == QLatin1String("Mail") || datenbanktyp == QLatin1String("MailExtern");
}

QString maildatenbank(const QString& ort, const QString& name) {
    return archives::archivDatei(archives::archivOrdner(ort, name), name);
}

// Cuts the last four characters without checking that they are ".mdb": "X/ABC.mdb" becomes
// "X/ABC.DAT". The lower bound of 0 covers a path shorter than four characters, which gives just
// ".DAT".
QString anhangdatei(const QString& dbDatei) {
    return dbDatei.left(std::max<qsizetype>(0, dbDatei.size() - 4)) + QStringLiteral(".DAT");
}

QString zipPfad(const QString& wurzel, const QString& dbName, long id) {
    return archives::ablageOrdner(wurzel, dbName, id) + QLatin1Char('/') + QString::number(id) + QStringLiteral(".zip");
}

// A stored name comes from a mail and may hold characters that mean something in a path, so the
// viewer puts it through here before it builds a file path from it.
QString Anlagenname(const QString& aname) { return platform::text::sichererDateiname(aname); }

// Rewrites the declared encodings in the text first, then checks whether one stands early enough,
// and converts to UTF-8 at the very end, so that the declarations and the bytes agree.
QByteArray htmlDatei(const QString& html) {
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Group 1 keeps "charset=" and an opening quote; the old name after it is replaced. In
    // content="text/html; charset=iso-8859-1" the match ends at the closing quote, which stays.
    static const QRegularExpression wert(QStringLiteral("(charset\\s*=\\s*[\"']?)\\s*[^\"'\\s;/>]*"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Anchored at the start of the text, where an XML declaration has to stand; an encoding="..."
    // further down is left alone.
    static const QRegularExpression xml(QStringLiteral("^(\\s*<\\?xml\\b[^>]*?encoding\\s*=\\s*[\"'])[^\"']*"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The word boundary keeps a <header> tag from being taken for <head>.
    static const QRegularExpression kopf(QStringLiteral("<head\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QString h = html;
    h.replace(xml, QStringLiteral("\\1utf-8"));
    qsizetype ersteErklaerung = -1;
    for (qsizetype ab = 0;;) {
        const QRegularExpressionMatch m = meta.match(h, ab);
        if (!m.hasMatch()) break;
        QString tag = m.captured();
        if (tag.contains(wert)) {
            // The position of the first declaration stays valid, because later replacements happen
            // behind it.
            if (ersteErklaerung < 0) ersteErklaerung = m.capturedStart();
            tag.replace(wert, QStringLiteral("\\1utf-8"));
            h.replace(m.capturedStart(), m.capturedLength(), tag);
        }
        // Continues behind the tag as it now stands in h. The rewritten tag can be shorter or
        // longer than the match, so the old end would skip text or land inside the tag.
        ab = m.capturedStart() + tag.size();
    }
    // Readers look for the declaration in the first 1024 bytes only.
    if (ersteErklaerung < 0 || h.left(ersteErklaerung).toUtf8().size() > 900) {
        const QRegularExpressionMatch k = kopf.match(h);
        // Measured in UTF-8 bytes, since an umlaut is one character but two bytes. The limit of
        // 900 leaves room for the declaration itself below 1024. With no <head>, or one that ends
        // too late, it goes to the very start.
        const qsizetype an = k.hasMatch() && h.left(k.capturedEnd()).toUtf8().size() < 900 ? k.capturedEnd() : 0;
        h.insert(an, QStringLiteral("<meta charset=\"utf-8\">"));
    }
    return h.toUtf8();
}

namespace {

// Tried rather than judged from the mode bits: the superuser writes past
// them, and a read-only medium refuses whatever they say.
bool fOrdnerBeschreibbar(const QString& ordner) {
    // The probe file is removed again when the object goes out of scope.
    QTemporaryFile probe(QDir(ordner).filePath(QStringLiteral(".schreibprobe-XXXXXX")));
    return probe.open();
}

void maildatenAnlegen(dao::Database& db, long maximalSize) {
    dao::TableDef td = db.createTableDef(QStringLiteral("Archivdaten"));
    auto text = [&](const QString& name, long size) {
        td.fields().append(archives::Feld_anlegen(td, name, dao::dbText, size, true));
    };
    text(QStringLiteral("Absender"), 255);
    text(QStringLiteral("AbsenderAdresse"), 255);
    text(QStringLiteral("Empfänger"), 255);
    text(QStringLiteral("EmpfängerAdresse"), 255);
    text(QStringLiteral("CC"), 255);
    td.fields().append(archives::Feld_anlegen(td, QStringLiteral("Datum"), dao::dbDate));
    text(QStringLiteral("Uhrzeit"), 10);
    text(QStringLiteral("Gesendet"), 20);
    text(QStringLiteral("Betreff"), 255);
    text(QStringLiteral("MailTyp"), 20);
    text(QStringLiteral("InOut"), 10);
    // The database numbers the mails itself; the attachment rows refer to this number in AID.
    td.fields().append(archives::Feld_anlegen(td, QStringLiteral("ID"), dao::dbLong, 0, false, dao::dbAutoIncrField));
    td.fields().append(archives::Feld_anlegen(td, QStringLiteral("Anlagen"), dao::dbLong));
    td.fields().append(archives::Feld_anlegen(td, QStringLiteral("Mailinhalt"), dao::dbMemo, 0, true));
    db.tableDefs().append(td);

    dao::TableDef v = db.createTableDef(QStringLiteral("Verwaltung"));
    v.fields().append(archives::Feld_anlegen(v, QStringLiteral("MaximalSize"), dao::dbLong));
    v.fields().append(archives::Feld_anlegen(v, QStringLiteral("ActualSize"), dao::dbLong));
    db.tableDefs().append(v);

    // Verwaltung gets its one row here, and MaximalSize_lesen reads the first row. The table has
    // to be appended before it can be opened.
    dao::Recordset rs = db.openRecordset(QStringLiteral("Verwaltung"), dao::dbOpenTable);
    rs.addNew();
    rs.setValue(QStringLiteral("MaximalSize"), static_cast<qlonglong>(maximalSize));
    rs.setValue(QStringLiteral("ActualSize"), 0);
    rs.update();
    rs.close();
}

void anhangAnlegen(dao::Database& db) {
    dao::TableDef a = db.createTableDef(QStringLiteral("Anhang"));
    a.fields().append(archives::Feld_anlegen(a, QStringLiteral("AID"), dao::dbLong));
    a.fields().append(archives::Feld_anlegen(a, QStringLiteral("AName"), dao::dbText, 100, true));
    // A memo field holds text, which is why alsBytes has to turn the content back into bytes when
    // it is read.
    a.fields().append(archives::Feld_anlegen(a, QStringLiteral("AInhalt"), dao::dbMemo, 0, true));
    db.tableDefs().append(a);
}

// An index on exactly these fields, by whatever name, is enough.
void indexAnlegen(dao::Database& db, const QString& tabelle, const QString& name, const QStringList& felder) {
    dao::TableDef td = db.tableDefs()[tabelle];
    for (const dao::IndexDef& i : td.indexes()) {
        // Same number, same order, names compared without regard to case. An index on Absender and
        // Gesendet does not count for Absender, Datum and Uhrzeit.
        if (i.fields.size() != felder.size()) continue;
        bool gleich = true;
        for (qsizetype k = 0; k < felder.size(); ++k)
            gleich = gleich && i.fields[k].compare(felder[k], Qt::CaseInsensitive) == 0;
        if (gleich) return;
    }
    td.appendIndex({name, felder, false, false});
}

// The one switch sets both options: a write-protected archive is opened read-only and exclusive,
// any other with neither.
dao::Database oeffne(const QString& datei, const QString& kennwort, bool schreibgeschuetzt) {
    dao::OpenOptions o;
    o.exclusive = schreibgeschuetzt;
    o.readOnly = schreibgeschuetzt;
    return dao::openDatabase(datei, kennwort, o);
}

QByteArray alsBytes(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    if (v.metaType() == QMetaType::fromType<QByteArray>()) return v.toByteArray();
    return platform::text::toAnsi(v.toString());
}

}  // namespace

void Mailindizes_anlegen(dao::Database& maildb) {
    indexAnlegen(maildb, QStringLiteral("Archivdaten"), QStringLiteral("AbsenderGesendet"),
                 {QStringLiteral("Absender"), QStringLiteral("Gesendet")});
    indexAnlegen(maildb, QStringLiteral("Archivdaten"), QStringLiteral("AbsenderDatum"),
                 {QStringLiteral("Absender"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit")});
}

void Mailkennungen_anlegen(dao::Database& maildb) {
    // The index is checked outside this condition, so a table that exists without its index still
    // gets it.
    if (!maildb.tableDefs().contains(QStringLiteral("Mailkennung"))) {
        dao::TableDef k = maildb.createTableDef(QStringLiteral("Mailkennung"));
        k.fields().append(archives::Feld_anlegen(k, QStringLiteral("Pruefsumme"), dao::dbText, 64));
        k.fields().append(archives::Feld_anlegen(k, QStringLiteral("ID"), dao::dbLong));
        k.fields().append(archives::Feld_anlegen(k, QStringLiteral("Zeilenwert"), dao::dbText, 64));
        maildb.tableDefs().append(k);
    }
    indexAnlegen(maildb, QStringLiteral("Mailkennung"), QStringLiteral("Pruefsumme"), {QStringLiteral("Pruefsumme")});
}

void Anhangindex_anlegen(dao::Database& anhangdb) {
    indexAnlegen(anhangdb, QStringLiteral("Anhang"), QStringLiteral("AID"), {QStringLiteral("AID")});
}

// Up to the mkdir the checks leave nothing behind, so they can throw without cleanup. From then on
// the folder belongs to this call and the catch block removes it whole.
void Mailarchiv_anlegen(const Mailanlage& a, const QString& kennwort, const QString& verwaltungMdb) {
    // The name becomes a folder and a file name: nothing that leaves the place.
    if (!archives::fNameSicher(a.name))
        throw Error(dao::err::InvalidName, dao::beschreibung(dao::err::InvalidName, a.name));
    if (a.ort.isEmpty() || !QFileInfo(a.ort).isDir()) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    // Archiv.ini keeps the archive's path as the last one used.
    core::Pfad_speicherbar_pruefen(archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name));
    // The store root must be there: the takeover never makes it.
    if (a.externerSpeicher && !(QFileInfo(a.laufwerk).isAbsolute() && QFileInfo(a.laufwerk).isDir()))
        throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    // Every mail's zip file is written there.
    if (a.externerSpeicher && !fOrdnerBeschreibbar(a.laufwerk))
        throw Error(70, QStringLiteral("Der Speicherort ist nicht beschreibbar"));
    // MAILDB.TXT keeps it as one ANSI line that readers trim: a root that
    // would not come back the same is refused, not stored half.
    if (a.externerSpeicher && (a.laufwerk != a.laufwerk.trimmed() || a.laufwerk.contains(QLatin1Char('\n')) ||
                               a.laufwerk.contains(QLatin1Char('\r')) ||
                               platform::text::fromAnsi(platform::text::toAnsi(a.laufwerk)) != a.laufwerk))
        throw Error(76, QStringLiteral("Der Speicherort kann nicht im Mailarchiv vermerkt werden"));
    if (archives::Datenbankname_registriert(verwaltungMdb, kennwort, a.name))
        throw Error(58, QStringLiteral("Eine Datenbank mit diesem Namen ist bereits registriert."));
    const QString ordner = archives::archivOrdner(a.ort, a.name);
    // An existing folder is someone else's: refused, and never removed.
    if (QFileInfo::exists(ordner)) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    // mkdir makes a single level; the place above it has been checked to exist.
    if (!QDir().mkdir(ordner)) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    try {
        const QString mdb = archives::archivDatei(ordner, a.name);
        {
            // The inner blocks end each database's scope before the next step, and an exception
            // unwinds them before the catch block deletes the folder with the files in it.
            dao::Database db = dao::createDatabase(mdb, kennwort);
            maildatenAnlegen(db, a.maximalSize);
            Mailindizes_anlegen(db);
            Mailkennungen_anlegen(db);
            db.close();
        }
        {
            dao::Database db = dao::createDatabase(anhangdatei(mdb), kennwort);
            anhangAnlegen(db);
            Anhangindex_anlegen(db);
            db.close();
        }
        QString inhalt;
        // With an external store the root is the first of three lines; otherwise the file has just
        // the two fixed lines.
        if (a.externerSpeicher) inhalt += a.laufwerk + vbCrLf;
        inhalt += QStringLiteral("Diese Datenbank ist ein Mailarchiv.") + vbCrLf +
                  QStringLiteral("Diese Textdatei darf nicht gelöscht werden!") + vbCrLf;
        const QByteArray bytes = platform::text::toAnsi(inhalt);
        QFile f(ordner + QStringLiteral("/MAILDB.TXT"));
        // NewOnly refuses a file that already exists. The flush brings a write error out here,
        // while it can still stop the registration.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush())
            throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
        f.close();
        // Registered last: a registered archive is always complete.
        archives::Registrierung_anfuegen(verwaltungMdb, kennwort, ordner, UCase(a.name),
                                         a.externerSpeicher ? QStringLiteral("MailExtern") : QStringLiteral("Mail"));
    } catch (...) {
        // Also reached when the registration itself throws, so no unregistered folder is left. The
        // exception goes on to the caller unchanged.
        QDir(ordner).removeRecursively();
        throw;
    }
}

long MaximalSize_lesen(const QString& dbDatei, const QString& kennwort, bool schreibgeschuetzt) {
    dao::Database db = oeffne(dbDatei, kennwort, schreibgeschuetzt);
    dao::Recordset rs = db.openRecordset(QStringLiteral("Verwaltung"), dao::dbOpenTable);
    // An empty table goes to dao::fehler with NoCurrent before the value is read.
    if (rs.eof()) dao::fehler(dao::err::NoCurrent);
    return static_cast<long>(rs.value(QStringLiteral("MaximalSize")).toLongLong());
}

// Returns nothing; getting through is the result. The file must open with the password and must
// contain the table Anhang.
void Anhangdatei_pruefen(const QString& dbDatei, const QString& kennwort, bool schreibgeschuetzt) {
    dao::Database db = oeffne(anhangdatei(dbDatei), kennwort, schreibgeschuetzt);
    db.openRecordset(QStringLiteral("Anhang"), dao::dbOpenTable).close();
}

QVariantMap Mail_lesen(const QString& dbDatei, const QString& kennwort, long id, bool schreibgeschuetzt) {
    dao::Database db = oeffne(dbDatei, kennwort, schreibgeschuetzt);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten WHERE ID = ?"), dao::dbOpenSnapshot,
                                         {static_cast<qlonglong>(id)});
    QVariantMap m;
    if (rs.eof()) return m;
    const dao::Fields fs = rs.fields();
    for (int i = 0; i < fs.count(); ++i) {
        const QVariant v = rs.value(i);
        // A null of whatever type is stored as an invalid QVariant, so callers need one test for
        // it. The key is still there, unlike for a field the table does not have.
        m.insert(fs[i].name(), v.isNull() ? QVariant() : v);
    }
    return m;
}

// The rows are copied into the list with their content, so the result outlives the database handle
// closed on return. A mail without rows gives an empty list, a null name an empty string.
QList<Anlage> Anlagen_lesen(const QString& dbDatei, const QString& kennwort, long id, bool schreibgeschuetzt) {
    dao::Database db = oeffne(anhangdatei(dbDatei), kennwort, schreibgeschuetzt);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Anhang WHERE AID = ?"), dao::dbOpenSnapshot,
                                         {static_cast<qlonglong>(id)});
    QList<Anlage> r;
    while (!rs.eof()) {
        const QVariant n = rs.value(QStringLiteral("AName"));
        r.append({n.isNull() ? QString() : n.toString(), alsBytes(rs.value(QStringLiteral("AInhalt")))});
        rs.moveNext();
    }
    return r;
}

}  // namespace mail
