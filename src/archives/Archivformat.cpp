/*
 * Creates archives on disk, saves records with their pages into them and reads the pages back. An
 * archive is a folder with a record database and a second one, DATEN.DAT, whose rows hold the page
 * bytes or, for an external archive, the names of files under a store root. The public save
 * functions all lead to speichern, which runs one transaction over both databases and returns the
 * new DocID; that number ties pages, annotations and inbox origin to the record. Folders and
 * copied files lie outside any transaction, so creating and saving remove them by hand when a step
 * throws. The path helpers at the top serve both writing and reading, so changing one cuts off
 * files already stored.
 */
#include "archives/Archivformat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

#include "archives/Archivverbindung.h"
#include "archives/Registrierung.h"
#include "archives/Volltextindex.h"
#include "core/Feldtyp.h"
#include "core/Pfadzeichen.h"
#include "core/Prozeduren.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/shell/Shell.h"
#include "platform/text/Ansi.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"

namespace archives {

namespace dao = platform::dao;
using platform::Error;
using platform::text::UCase;
using platform::text::vbCrLf;

// The columns archivdatenAnlegen appends behind the user's fields, in the same order. Bild is not
// among them; istSystemname adds it.
const QStringList& systemfelder() {
    static const QStringList s = {QStringLiteral("Notizen"), QStringLiteral("DocID"),       QStringLiteral("Blattzahl"),
                                  QStringLiteral("DocTyp"),  QStringLiteral("Zeitstempel"), QStringLiteral("Benutzer"),
                                  QStringLiteral("Volltext")};
    return s;
}

// Compares without case, so a column "docid" counts as a system field too. Benutzerfelder_lesen
// relies on this to sort out the columns that are not the user's.
bool istSystemname(const QString& feld) {
    return systemfelder().contains(feld, Qt::CaseInsensitive) ||
           feld.compare(QLatin1String("Bild"), Qt::CaseInsensitive) == 0;
}

// Holds the same eight names that istSystemname accepts, in another order. A system column added
// to one place has to be added to the other.
const QStringList& reservierteFeldnamen() {
    static const QStringList s = {QStringLiteral("Volltext"), QStringLiteral("Benutzer"), QStringLiteral("Zeitstempel"),
                                  QStringLiteral("DocTyp"),   QStringLiteral("Bild"),     QStringLiteral("Blattzahl"),
                                  QStringLiteral("DocID"),    QStringLiteral("Notizen")};
    return s;
}

// Accepts a name that can stand as a single path component. Any ".." inside is refused, so "A..B"
// fails while "A.B" passes. Besides archive and field names, Seite_lesen puts the file names
// stored in DATEN.DAT through it before they become part of a path.
bool fNameSicher(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String(".."))) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) return false;
        // The category test adds the control characters 0x80 to 0x9f to those compared by number.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) return false;
    }
    return true;
}

// Trailing slashes are dropped, but a lone "/" stays: "/daten//" and "Test" give "/daten/Test",
// "/" and "Test" give "/Test".
QString archivOrdner(const QString& ort, const QString& name) {
    QString o = ort;
    while (o.size() > 1 && o.endsWith(QLatin1Char('/'))) o.chop(1);
    return o == QLatin1String("/") ? o + name : o + QLatin1Char('/') + name;
}

// The folder keeps the spelling of the name, the file gets capitals with a small extension: "Test"
// in "/daten/Test" becomes "/daten/Test/TEST.mdb".
QString archivDatei(const QString& ordner, const QString& name) {
    return ordner + QLatin1Char('/') + UCase(name) + QStringLiteral(".mdb");
}

QString imOrdner(const QString& ordner, const QString& name) { return platform::shell::pfadOhneGross(ordner, name); }

// The document database is found from the record database alone, since both lie in one folder; no
// path to it is stored.
QString datenDatZu(const QString& dbDatei) { return imOrdner(QFileInfo(dbDatei).path(), QStringLiteral("DATEN.DAT")); }

// A file that cannot be opened and an empty first line both give an empty string, so the caller
// cannot tell them apart. The bytes are decoded as ANSI, the encoding in which
// archivdateienAnlegen writes Extern.TXT with the store root as its first line.
QString ersteZeile(const QString& datei) {
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray z = f.readLine();
    while (z.endsWith('\n') || z.endsWith('\r')) z.chop(1);
    return platform::text::fromAnsi(z).trimmed();
}

// Spreads the external store over numbered folders of at most 1000 DocIDs each: 999 goes to folder
// 1, 1000 to folder 2, 2500 to folder 3. Rows hold only the file name, so Seite_lesen computes
// this folder again from the DocID.
QString ablageOrdner(const QString& wurzel, const QString& dbName, long docId) {
    QString w = wurzel;
    if (!w.endsWith(QLatin1Char('/'))) w += QLatin1Char('/');
    return w + dbName + QLatin1Char('/') + QString::number(docId / 1000 + 1);
}

// Page 0 means a file without a page number: DocID 17 gives "17.JPG" for page 0 and "17-2.STP" for
// page 2.
QString ablageDateiname(long docId, const QString& docTyp, int seite) {
    const QString nr = seite > 0 ? QStringLiteral("%1-%2").arg(docId).arg(seite) : QString::number(docId);
    return nr + QLatin1Char('.') + docTyp;
}

// Null and the empty string are treated alike. speichern stores the result, so a record saved
// without a type carries STP in its DocTyp column.
QString docTypOderStp(const QVariant& docTyp) {
    const QString t = docTyp.isNull() ? QString() : docTyp.toString();
    return t.isEmpty() ? QStringLiteral("STP") : t;
}

// The type becomes a file extension in the external store, hence one to ten ASCII letters or
// digits and nothing else. An umlaut counts as a letter for Qt and is turned away by the limit of
// 0x80.
bool fDocTypSicher(const QString& docTyp) {
    if (docTyp.isEmpty() || docTyp.size() > 10) return false;
    for (const QChar c : docTyp)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80)) return false;
    return true;
}

// The limit counts in thousands of bytes and is reached at 95 percent of it. With maximalSize
// 700000 that is 665000, so a file of 665,000,000 bytes reaches it. Zero or a negative limit means
// no limit.
bool fSpeichergrenzeErreicht(qint64 datenDatBytes, long maximalSize) {
    if (maximalSize <= 0) return false;
    const double kb = std::round(static_cast<double>(datenDatBytes) / 1000.0);
    return kb >= static_cast<double>(maximalSize) * 0.95;
}

// A missing file has size 0 here and so does not reach a positive limit.
bool fSpeichergrenzeErreicht(const QString& datenDat, long maximalSize) {
    return fSpeichergrenzeErreicht(QFileInfo(datenDat).size(), maximalSize);
}

// Builds the field without adding it to the table; the caller still has to append it. Attribute 0
// leaves the field's attributes untouched.
dao::Field Feld_anlegen(const dao::TableDef& td, const QString& name, int typ, long size, bool leerErlaubt,
                        long attribute) {
    dao::Field f = td.createField(name, typ, size);
    if (attribute) f.setAttributes(attribute);
    if (leerErlaubt) f.setAllowZeroLength(true);
    return f;
}

namespace {

// The user's fields have to come first and Notizen directly behind them: speichern writes the
// values by position and takes the place of Notizen as their upper bound.
void archivdatenAnlegen(dao::Database& db, const QList<Felddefinition>& felder) {
    dao::TableDef td = db.createTableDef(QStringLiteral("Archivdaten"));
    for (const Felddefinition& f : felder) {
        const core::Feldtyp* typ = core::Feldtyp_zum_Anlegen(f.typ);
        // The table definition is appended to the database only at the end, so an unknown type
        // leaves no partial table behind.
        if (!typ) throw Error(dao::err::InvalidFieldType, dao::beschreibung(dao::err::InvalidFieldType));
        // Only text columns take the length and allow empty strings; for other types the given
        // length is dropped.
        if (typ->daoTyp == dao::dbText)
            td.fields().append(Feld_anlegen(td, f.name, dao::dbText, f.laenge, true));
        else
            td.fields().append(Feld_anlegen(td, f.name, typ->daoTyp));
    }
    td.fields().append(Feld_anlegen(td, QStringLiteral("Notizen"), dao::dbMemo, 0, true));
    // The engine assigns this number on saving. speichern reads it back and uses it as SuchID in
    // DATEN.DAT and as the base of external file names.
    td.fields().append(Feld_anlegen(td, QStringLiteral("DocID"), dao::dbLong, 0, false, dao::dbAutoIncrField));
    td.fields().append(Feld_anlegen(td, QStringLiteral("Blattzahl"), dao::dbInteger));
    td.fields().append(Feld_anlegen(td, QStringLiteral("DocTyp"), dao::dbText, 0, true));
    td.fields().append(Feld_anlegen(td, QStringLiteral("Zeitstempel"), dao::dbText, 20, true));
    td.fields().append(Feld_anlegen(td, QStringLiteral("Benutzer"), dao::dbText, 50, true));
    td.fields().append(Feld_anlegen(td, QStringLiteral("Volltext"), dao::dbMemo, 0, true));
    db.tableDefs().append(td);
}

// Makes Verwaltung, whose single row archivdateienAnlegen fills in, and Annotationen, whose NoteID
// holds the DocID of the record a note belongs to.
void verwaltungAnlegen(dao::Database& db) {
    dao::TableDef v = db.createTableDef(QStringLiteral("Verwaltung"));
    v.fields().append(Feld_anlegen(v, QStringLiteral("MaximalSize"), dao::dbLong));
    v.fields().append(Feld_anlegen(v, QStringLiteral("ActualSize"), dao::dbLong));
    // A store root is a folder here, not "E:\": room for a whole path.
    v.fields().append(Feld_anlegen(v, QStringLiteral("Laufwerk"), dao::dbText, 255, true));
    v.fields().append(Feld_anlegen(v, QStringLiteral("Archivart"), dao::dbText, 30, true));
    db.tableDefs().append(v);

    dao::TableDef a = db.createTableDef(QStringLiteral("Annotationen"));
    a.fields().append(Feld_anlegen(a, QStringLiteral("ID"), dao::dbLong, 0, false, dao::dbAutoIncrField));
    a.fields().append(Feld_anlegen(a, QStringLiteral("NoteID"), dao::dbLong));
    a.fields().append(Feld_anlegen(a, QStringLiteral("NoteTxT"), dao::dbMemo, 0, true));
    db.tableDefs().append(a);
    // Has to follow the append of Annotationen, as a table that does not exist yet is passed over
    // without an error.
    Zubehoerindizes_anlegen(db);
}

// A record's pages are found by SuchID: without an index every opening
// reads the whole document store.
void suchIdIndexAnlegen(dao::Database& db) {
    dao::TableDef td = db.tableDefs()[QStringLiteral("Dokumente")];
    // An index on SuchID alone is enough under whatever name it has; one over several fields does
    // not count.
    for (const dao::IndexDef& i : td.indexes())
        if (i.fields.size() == 1 && i.fields[0].compare(QLatin1String("SuchID"), Qt::CaseInsensitive) == 0) return;
    td.appendIndex({QStringLiteral("SuchID"), {QStringLiteral("SuchID")}, false, false});
}

// Not through a handle of its own: closed again beside a save of this
// program, it would drop that save's locks (see dao::Lesedatei).
bool klartextDatei(const QString& pfad) { return dao::istKlartextdatenbank(pfad); }

// Which columns get filled depends on the archive: speichern sets Bilder in a normal one,
// Dateiname in an external one, and both in a normal one when dateinameIntern is set. Laufwerk,
// Pfad and VolID are not touched by it.
void dokumenteAnlegen(dao::Database& db) {
    dao::TableDef d = db.createTableDef(QStringLiteral("Dokumente"));
    d.fields().append(Feld_anlegen(d, QStringLiteral("SuchID"), dao::dbLong));
    d.fields().append(Feld_anlegen(d, QStringLiteral("Bilder"), dao::dbMemo, 0, true));
    d.fields().append(Feld_anlegen(d, QStringLiteral("Laufwerk"), dao::dbText, 5, true));
    d.fields().append(Feld_anlegen(d, QStringLiteral("Pfad"), dao::dbText, 200, true));
    d.fields().append(Feld_anlegen(d, QStringLiteral("Dateiname"), dao::dbText, 200, true));
    d.fields().append(Feld_anlegen(d, QStringLiteral("VolID"), dao::dbText, 30, true));
    db.tableDefs().append(d);
    suchIdIndexAnlegen(db);
}

void schreibeDatei(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    // NewOnly makes an existing file an error instead of overwriting it. The flush brings out a
    // write error, such as a full disk, that would otherwise stay hidden in Qt's buffer until the
    // file is closed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(inhalt) != inhalt.size() || !f.flush())
        throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
}

// Steps 4 to 9 and 11 of the save: the folder with both databases and the
// marker. The folder must not exist; it is removed again on failure.
void archivdateienAnlegen(const QString& ordner, const QString& name, const Archivanlage& a, const QString& kennwort) {
    // Stands before the try on purpose: the handler removes the whole folder, so it may be reached
    // only with a folder made by this call.
    if (QFileInfo::exists(ordner)) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    // Creates one level only; the parent folder has to exist.
    if (!QDir().mkdir(ordner)) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    try {
        {
            // The inner block ends the life of this database before DATEN.DAT is made, and on an
            // exception before the handler deletes the folder.
            dao::Database db = dao::createDatabase(archivDatei(ordner, name), kennwort);
            archivdatenAnlegen(db, a.felder);
            Volltextindex_anlegen(db);
            verwaltungAnlegen(db);
            dao::Recordset rs = db.openRecordset(QStringLiteral("Verwaltung"), dao::dbOpenTable);
            rs.addNew();
            rs.setValue(QStringLiteral("MaximalSize"), static_cast<qlonglong>(a.maximalSize));
            rs.setValue(QStringLiteral("ActualSize"), 0);
            rs.setValue(QStringLiteral("Laufwerk"), a.laufwerk);
            // The spelling matters: the save and read functions compare an archive's type with
            // exactly "Extern", and Archiv_anlegen registers the same two words.
            rs.setValue(QStringLiteral("Archivart"),
                        a.externerSpeicher ? QStringLiteral("Extern") : QStringLiteral("Normal"));
            rs.update();
            rs.close();
            db.close();
        }
        {
            dao::Database daten = dao::createDatabase(ordner + QStringLiteral("/DATEN.DAT"), kennwort);
            dokumenteAnlegen(daten);
            daten.close();
        }
        // The marker before the registry row: a registered external archive
        // always has its store root.
        if (a.externerSpeicher) {
            schreibeDatei(ordner + QStringLiteral("/Extern.TXT"),
                          platform::text::toAnsi(
                              a.laufwerk + vbCrLf + QStringLiteral("Diese Datenbank ist ein externes Archiv.") +
                              vbCrLf + QStringLiteral("Diese Textdatei darf nicht gelöscht werden!") + vbCrLf));
        }
    } catch (...) {
        // Leaves the disk as it was, so that a second attempt under the same name does not fail at
        // the test for an existing folder.
        QDir(ordner).removeRecursively();
        throw;
    }
}

// Runs before anything is created, so a refusal here needs no cleanup. The archive name is tested
// first because the paths checked further down are built from it.
void pruefeAnlage(const Archivanlage& a) {
    if (!fNameSicher(a.name)) throw Error(dao::err::InvalidName, dao::beschreibung(dao::err::InvalidName, a.name));
    for (const Felddefinition& f : a.felder)
        if (!fNameSicher(f.name)) throw Error(dao::err::InvalidName, dao::beschreibung(dao::err::InvalidName, f.name));
    // A relative store root would depend on the working directory of the process that opens the
    // archive; speichern demands an absolute one as well.
    if (a.externerSpeicher && !QFileInfo(a.laufwerk).isAbsolute())
        throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    // Archiv.ini keeps the archive's path and Extern.TXT the store root.
    core::Pfad_speicherbar_pruefen(archivDatei(archivOrdner(a.ort, a.name), a.name));
    if (a.externerSpeicher) core::Pfad_speicherbar_pruefen(a.laufwerk);
}

// A write-protected archive is opened exclusively and read-only, with both options set together as
// in Dokumente_lesen and Erste_Datei_oeffnen.
dao::Database oeffne(const Archivort& ort, const QString& kennwort) {
    dao::OpenOptions o;
    o.exclusive = ort.schreibgeschuetzt;
    o.readOnly = ort.schreibgeschuetzt;
    return dao::openDatabase(ort.dbDatei, kennwort, o);
}

// Whatever file it is (a database of this program, say), no handle of it is
// closed beside the engine's (see dao::Lesedatei).
QByteArray dateiLesen(const QString& pfad) {
    // Tested apart so that a missing file gives error 53, while one that exists but cannot be read
    // gives 75.
    if (!QFileInfo::exists(pfad)) throw Error(53, QStringLiteral("Datei nicht gefunden"));
    const dao::Lesedatei f(pfad);
    const qint64 groesse = f.groesse();
    if (!f.offen() || groesse < 0) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    QByteArray inhalt(groesse, Qt::Uninitialized);
    const qint64 n = f.lesen(inhalt.data(), groesse, 0);
    if (n < 0) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    // The file may yield fewer bytes than its size promised. Cutting the array to what was read
    // keeps the uninitialised rest out of the result.
    inhalt.resize(n);
    return inhalt;
}

// Bilder is a memo column, so a value can come back as text as well as bytes. Bytes pass
// unchanged, text is turned into ANSI bytes, and Null gives an empty array.
QByteArray alsBytes(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<QByteArray>()) return v.toByteArray();
    return platform::text::toAnsi(v.toString());
}

}  // namespace

// The registration comes last, so an archive is listed only once its folder is complete. If
// registering fails, the folder goes again and nothing of the attempt remains.
void Archiv_anlegen(const Archivanlage& a, const QString& kennwort, const QString& verwaltungMdb) {
    pruefeAnlage(a);
    // Two registrations of one name could not be told apart by the users'
    // archive lists.
    if (Datenbankname_registriert(verwaltungMdb, kennwort, a.name))
        throw platform::Error(58, QStringLiteral("Eine Datenbank mit diesem Namen ist bereits registriert."));
    const QString ordner = archivOrdner(a.ort, a.name);
    // Kept outside the try: this call cleans up after itself, and when it fails because the folder
    // already exists, the handler below would delete an archive that was there before.
    archivdateienAnlegen(ordner, a.name, a, kennwort);
    try {
        Registrierung_anfuegen(verwaltungMdb, kennwort, ordner, UCase(a.name),
                               a.externerSpeicher ? QStringLiteral("Extern") : QStringLiteral("Normal"));
    } catch (...) {
        QDir(ordner).removeRecursively();
        throw;
    }
}

QList<Benutzerfeld> Benutzerfelder_lesen(const Archivort& ort, const QString& kennwort) {
    Archivverbindung v;
    return Benutzerfelder_lesen(v, ort, kennwort);
}

// The fields come in table order. For a table made by archivdatenAnlegen this is also the order in
// which Datensatz.werte has to be filled, because speichern assigns the values by index.
QList<Benutzerfeld> Benutzerfelder_lesen(Archivverbindung& v, const Archivort& ort, const QString& kennwort) {
    dao::Database& db = v.datenbank(ort, kennwort);
    const dao::Fields fs = db.tableDefs()[QStringLiteral("Archivdaten")].fields();
    QList<Benutzerfeld> r;
    for (int i = 0; i < fs.count(); ++i) {
        const dao::Field f = fs[i];
        if (istSystemname(f.name())) continue;
        r.append({f.name(), f.type(), f.size()});
    }
    return r;
}

// Without a row in Verwaltung the result is 0, which fSpeichergrenzeErreicht takes as no limit.
long MaximalSize_lesen(const Archivort& ort, const QString& kennwort) {
    dao::Database db = oeffne(ort, kennwort);
    dao::Recordset rs = db.openRecordset(QStringLiteral("Verwaltung"), dao::dbOpenTable);
    if (rs.eof()) return 0;
    return static_cast<long>(rs.value(QStringLiteral("MaximalSize")).toLongLong());
}

namespace {

// Declared here because the public save functions stand before its body. With seiten set, the
// pages come from memory and dateien is ignored; with nullptr they come from the named files.
long speichern(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const Datensatz& d,
               const QStringList& dateien, const QList<QByteArray>* seiten, const Speicherzusatz& zusatz);

}  // namespace

// The connection lives for this one call. To save many records, the overload taking an
// Archivverbindung lets them share one.
long Datensatz_speichern(const Archivort& ort, const QString& kennwort, const Datensatz& d,
                         const QStringList& dateien) {
    Archivverbindung v;
    return speichern(v, ort, kennwort, d, dateien, nullptr, {});
}

long Datensatz_speichern(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const Datensatz& d,
                         const QStringList& dateien) {
    return speichern(v, ort, kennwort, d, dateien, nullptr, {});
}

long Datensatz_speichern(const Archivort& ort, const QString& kennwort, const Datensatz& d,
                         const QList<QByteArray>& seiten, const Speicherzusatz& zusatz) {
    Archivverbindung v;
    return Datensatz_speichern(v, ort, kennwort, d, seiten, zusatz);
}

long Datensatz_speichern(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const Datensatz& d,
                         const QList<QByteArray>& seiten, const Speicherzusatz& zusatz) {
    // An external archive gets its pages by copying the files in dateien, and that list is empty
    // on this path, so pages from memory are refused.
    if (ort.datenbanktyp == QLatin1String("Extern"))
        throw Error(dao::err::InvalidArgument, dao::beschreibung(dao::err::InvalidArgument));
    return speichern(v, ort, kennwort, d, {}, &seiten, zusatz);
}

// Unlike the overload for pages in memory, this one accepts external archives too, since it passes
// on file names.
long Dateien_speichern(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const Datensatz& d,
                       const QStringList& dateien, const Speicherzusatz& zusatz) {
    return speichern(v, ort, kennwort, d, dateien, nullptr, zusatz);
}

namespace {

// Detaches what one save attached, however the save ends.
struct Anhaenge {
    dao::Database& db;
    QStringList aliase;
    ~Anhaenge() {
        for (const QString& a : aliase) {
            // An exception leaving a destructor would end the program. Catching inside the loop
            // also lets the remaining aliases be detached after one has failed.
            try {
                db.detach(a);
            } catch (...) {
                platform::log::verschluckt("Angehängte Datenbank lösen");
            }
        }
    }
};

// A page into the external store, failing by its cause (a full disk, no
// permission); a partial copy is removed. The engine sees none of it: the
// save tells those waiting in the queue that it moves on, so that a large
// page on a slow disk does not get them refused.
void ablageKopieren(const QString& quelle, const QString& ziel) {
    const dao::Lesedatei q(quelle);
    if (!q.offen()) throw platform::dateifehler(q.fehler());
    // O_EXCL fails on a name that exists, even a symbolic link, so the copy cannot write into
    // another file. speichern therefore removes a leftover of the same name first.
    const int z = ::open(QFile::encodeName(ziel).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (z < 0) throw platform::dateifehler(errno);
    char puffer[1 << 16];
    int fehler = 0;
    for (qint64 ab = 0;;) {
        const qint64 n = q.lesen(puffer, sizeof puffer, ab);
        if (n <= 0) {
            if (n < 0) fehler = errno;
            break;
        }
        ab += n;
        // A write may take only part of the buffer: of 65536 bytes with 40000 written, the next
        // round writes the remaining 25536 from offset 40000. A call interrupted by a signal is
        // simply repeated.
        for (qint64 weg = 0; weg < n && fehler == 0;) {
            const ssize_t w = ::write(z, puffer + weg, size_t(n - weg));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0)
                fehler = errno;
            else
                weg += w;
            dao::speichernGehtVoran();
        }
        if (fehler) break;
    }
    // The bytes have to reach the disk before speichern commits the row that names this file;
    // otherwise a power failure could leave a record pointing at an empty file.
    if (fehler == 0 && ::fsync(z) != 0) fehler = errno;
    dao::speichernGehtVoran();
    // A failing close counts as a failed copy, but an earlier error keeps its place as the cause
    // reported.
    if (::close(z) != 0 && fehler == 0) fehler = errno;
    if (fehler) {
        ::unlink(QFile::encodeName(ziel).constData());
        throw platform::dateifehler(fehler);
    }
}

// Creates its table on first use, so an archive that has taken nothing from an inbox has none; the
// functions that look for or delete origins allow for that. It runs inside the transaction of
// speichern, and a rollback takes the new table back as well.
void herkunftSchreiben(dao::Database& db, long docId, const Postkorbherkunft& h) {
    db.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS [Postkorbherkunft] ([DocID] INTEGER NOT NULL, "
                       "[Dateiname] TEXT NOT NULL, [Groesse] INTEGER NOT NULL, [Geaendert] INTEGER NOT NULL, "
                       "[Hash] TEXT NOT NULL)"));
    // Serves the search in Postkorbherkunft_finden, which asks for file name and size before it
    // hashes anything.
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS [Postkorbherkunft#Datei] ON [Postkorbherkunft] "
                       "([Dateiname], [Groesse])"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS [Postkorbherkunft#DocID] ON [Postkorbherkunft] ([DocID])"));
    // The hash is stored as lower-case hex text. Postkorbherkunft_finden compares it as a string
    // and has to form it the same way.
    db.execute(
        QStringLiteral("INSERT INTO [Postkorbherkunft] ([DocID], [Dateiname], [Groesse], [Geaendert], [Hash]) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {static_cast<qlonglong>(docId), h.dateiname, h.groesse, h.geaendertMs, QString::fromLatin1(h.hash.toHex())});
}

// Does the work of every save: checks, reads or verifies the sources, opens both databases, then
// writes the record, its pages and the extras in one transaction. Returns the new DocID, or throws
// after undoing rows, copied files and new folders.
long speichern(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const Datensatz& d,
               const QStringList& dateien, const QList<QByteArray>* seiten, const Speicherzusatz& zusatz) {
    if (ort.schreibgeschuetzt) throw Error(dao::err::ReadOnly, dao::beschreibung(dao::err::ReadOnly));
    const QString typ = docTypOderStp(d.docTyp);
    if (!fDocTypSicher(typ)) throw Error(dao::err::InvalidArgument, dao::beschreibung(dao::err::InvalidArgument));
    const bool extern_ = ort.datenbanktyp == QLatin1String("Extern");
    if (extern_ && !QFileInfo(ort.ablageLaufwerk).isAbsolute()) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    // Every page is read before anything is written.
    QList<QByteArray> inhalte;
    if (seiten)
        inhalte = *seiten;
    else if (!extern_)
        for (const QString& datei : dateien) inhalte.append(dateiLesen(datei));
    else
        for (const QString& datei : dateien)
            if (!QFileInfo(datei).isFile()) throw Error(53, QStringLiteral("Datei nicht gefunden"));

    dao::Database& db = v.mitDokumenten(ort, kennwort);
    // Declared outside the try, so the databases are detached after commit or rollback: SQLite
    // refuses to detach one that a transaction still uses.
    Anhaenge anhaenge{db, {}};
    for (const auto& [pfad, alias] : zusatz.anhaengen) {
        db.attach(pfad, alias);
        // Noted only after a successful attach, so the destructor does not try to detach an alias
        // that was never there.
        anhaenge.aliase.append(alias);
    }
    QStringList kopiert;
    QStringList angelegt;  // folders of the store made by this save, innermost first
    db.beginTrans();
    try {
        // An empty view of the table takes the new row: a table-type
        // recordset would read every key of the archive first.
        dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten WHERE False"), dao::dbOpenDynaset);
        const int notizen = rs.fields()[QStringLiteral("Notizen")].ordinalPosition();
        // The values go in by index, so more of them than there are columns before Notizen would
        // run on into Notizen and DocID. Fewer are allowed; the remaining fields stay unset.
        if (d.werte.size() > notizen) throw Error(dao::err::ItemNotFound, dao::beschreibung(dao::err::ItemNotFound));
        rs.addNew();
        for (int i = 0; i < d.werte.size(); ++i) rs.setValue(i, d.werte[i]);
        rs.setValue(QStringLiteral("Notizen"), d.notizen);
        rs.setValue(QStringLiteral("Blattzahl"), d.blattzahl);
        rs.setValue(QStringLiteral("DocTyp"), typ);
        rs.setValue(QStringLiteral("Zeitstempel"), d.zeitstempel);
        // A null string leaves the column unset, while an empty one that is not null is written as
        // empty text. The same holds for Volltext.
        if (!d.benutzer.isNull()) rs.setValue(QStringLiteral("Benutzer"), d.benutzer);
        if (!d.volltext.isNull()) rs.setValue(QStringLiteral("Volltext"), d.volltext);
        rs.update();
        // After an update the recordset does not stand on the new row. The bookmark moves it
        // there, so that the DocID just assigned can be read.
        rs.setBookmark(rs.lastModified());
        const long docId = static_cast<long>(rs.value(QStringLiteral("DocID")).toLongLong());
        rs.close();
        // Reports stage 1, the record written but no page yet; stage 2 follows after the last page
        // and before the commit. An exception from either call rolls the save back.
        if (zusatz.pruefpunkt) zusatz.pruefpunkt(1);

        // STP numbers its pages from 1, so DocID 17 gives 17-1.STP and 17-2.STP; another type
        // gives a name without a page number, such as 17.JPG.
        const bool seitenweise = typ == QLatin1String("STP");
        const qsizetype anzahl = seiten ? inhalte.size() : dateien.size();
        // The engine names no file when a page of DATEN.DAT is damaged.
        const auto inDokumente = [&](const QString& sql, const QVariantList& werte) {
            try {
                db.execute(sql, werte);
            } catch (const Error& e) {
                if (e.number() != dao::err::Corrupt) throw;
                throw Error(dao::err::Corrupt, dao::beschreibung(dao::err::Corrupt, datenDatZu(ort.dbDatei)));
            }
        };
        for (int i = 0; i < anzahl; ++i) {
            if (extern_) {
                const QString ziel = ablageOrdner(ort.ablageLaufwerk, ort.dbName, docId);
                const QString name = ablageDateiname(docId, typ, seitenweise ? i + 1 : 0);
                QStringList fehlend;
                // Walks up until a folder exists or the root is reached. With only /ablage
                // present, /ablage/TEST/3 yields /ablage/TEST and then /ablage/TEST/3, outermost
                // first, the order in which mkdir needs them.
                for (QString o = ziel; !QFileInfo(o).isDir() && o != QFileInfo(o).path(); o = QFileInfo(o).path())
                    fehlend.prepend(o);
                for (const QString& o : fehlend) {
                    // A failed mkdir is accepted if the folder is there now: another save may have
                    // made it since the search above.
                    if (!QDir().mkdir(o) && !QFileInfo(o).isDir())
                        throw Error(76, QStringLiteral("Pfad nicht gefunden"));
                    angelegt.prepend(o);
                }
                const QString pfad = ziel + QLatin1Char('/') + name;
                // The DocID is new, so no committed record owns a file of this
                // name: one found there is left over and is replaced.
                const QFileInfo alt(pfad);
                // A link whose target is gone is no file for isFile, yet it would still block the
                // exclusive create, hence the second test.
                if ((alt.isFile() || alt.isSymLink()) && !QFile::remove(pfad))
                    throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
                ablageKopieren(dateien[i], pfad);
                // Recorded only after a complete copy; a broken one has already been removed by
                // ablageKopieren.
                kopiert.append(pfad);
                inDokumente(QStringLiteral("INSERT INTO daten.Dokumente (SuchID, Dateiname) VALUES (?, ?)"),
                            {static_cast<qlonglong>(docId), name});
            } else if (d.dateinameIntern) {
                inDokumente(
                    QStringLiteral("INSERT INTO daten.Dokumente (SuchID, Bilder, Dateiname) VALUES (?, ?, ?)"),
                    {static_cast<qlonglong>(docId), inhalte[i], ablageDateiname(docId, typ, seitenweise ? i + 1 : 0)});
            } else {
                inDokumente(QStringLiteral("INSERT INTO daten.Dokumente (SuchID, Bilder) VALUES (?, ?)"),
                            {static_cast<qlonglong>(docId), inhalte[i]});
            }
            if (zusatz.seiteGeschrieben) zusatz.seiteGeschrieben(i + 1);
        }
        if (zusatz.pruefpunkt) zusatz.pruefpunkt(2);
        // Gets the open connection and the new DocID inside the transaction, so what it writes
        // there is committed or rolled back together with the record.
        if (zusatz.danach) zusatz.danach(db, docId);
        if (zusatz.herkunft) herkunftSchreiben(db, docId, *zusatz.herkunft);
        db.commitTrans();
        return docId;
    } catch (...) {
        // The cause is what the user learns, not a failing rollback.
        try {
            // The transaction may already have ended when the commit itself threw; a rollback
            // without one would only add a second error.
            if (db.transactionLevel() > 0) db.rollback();
        } catch (...) {
            platform::log::verschluckt("Speichern des Datensatzes zurücknehmen");
        }
        for (const QString& k : kopiert) QFile::remove(k);
        // Innermost first, so that a parent is empty when its turn comes. rmdir removes only empty
        // folders, so one that another save has meanwhile filled stays.
        for (const QString& o : angelegt) QDir().rmdir(o);
        throw;
    }
}

}  // namespace

// The fields are set only after the whole file has been hashed. Every failure returns the object
// in its default state instead of throwing, and Postkorbherkunft_finden accepts a result only with
// groesse of at least 0.
Postkorbherkunft Postkorbherkunft_von(const QString& pfad) {
    Postkorbherkunft h;
    const QFileInfo info(pfad);
    // Whatever the file is, no handle of it is closed beside the engine's.
    const dao::Lesedatei f(pfad);
    if (!info.isFile() || !f.offen()) return h;
    // OpenSSL's SHA-256 in one pass over the file: several times as fast as
    // Qt's own on a scanned page, and the file is read once.
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) return h;
    std::vector<char> puffer(std::size_t(1) << 18);
    // Reads in blocks of up to 262144 bytes; a file of 600000 needs two full ones and one of
    // 75712. The offset advances by what was really read, so a short read loses nothing.
    for (qint64 ab = 0;;) {
        const qint64 n = f.lesen(puffer.data(), qint64(puffer.size()), ab);
        if (n < 0) return h;
        if (n == 0) break;
        ab += n;
        if (EVP_DigestUpdate(sha.get(), puffer.data(), std::size_t(n)) != 1) return h;
    }
    unsigned char wert[EVP_MAX_MD_SIZE];
    unsigned int laenge = 0;
    if (EVP_DigestFinal_ex(sha.get(), wert, &laenge) != 1) return h;
    h.dateiname = info.fileName();
    h.groesse = info.size();
    h.geaendertMs = info.lastModified().toMSecsSinceEpoch();
    h.hash = QByteArray(reinterpret_cast<const char*>(wert), int(laenge));
    return h;
}

// Can be run repeatedly: a missing table and an existing index on the field are both passed over.
// For Postkorbherkunft it covers a table that was made without the index on DocID.
void Zubehoerindizes_anlegen(dao::Database& db) {
    // A record's annotations and origin are found by its DocID: without an
    // index every delete (and every look at its annotations) reads them all.
    const auto anlegen = [&db](const QString& tabelle, const QString& feld) {
        if (!db.tableDefs().contains(tabelle)) return;
        dao::TableDef td = db.tableDefs()[tabelle];
        for (const dao::IndexDef& i : td.indexes())
            if (i.fields.size() == 1 && i.fields[0].compare(feld, Qt::CaseInsensitive) == 0) return;
        td.appendIndex({feld, {feld}, false, false});
    };
    anlegen(QStringLiteral("Annotationen"), QStringLiteral("NoteID"));
    anlegen(QStringLiteral("Postkorbherkunft"), QStringLiteral("DocID"));
}

// Deletes only what hangs on the record, not the record or its pages, and opens no transaction; a
// caller who wants all of it to go together has to provide one. Either table may be missing, so
// the table names are read first.
void Satzzubehoer_loeschen(dao::Database& db, long docId) {
    const qlonglong id = docId;
    const QStringList tabellen = db.tableDefs().names();
    const auto hat = [&tabellen](const QString& t) { return tabellen.contains(t, Qt::CaseInsensitive); };
    if (hat(QStringLiteral("Annotationen")))
        db.execute(QStringLiteral("DELETE FROM Annotationen WHERE NoteID = ?"), {id});
    if (hat(QStringLiteral("Postkorbherkunft")))
        db.execute(QStringLiteral("DELETE FROM [Postkorbherkunft] WHERE DocID = ?"), {id});
}

// Searches in two stages: name, size and modification time are compared in the database, and only
// if a row fits is the file read and hashed. A copy with a new modification time is therefore not
// found, even with the same content. The result 0 means no match.
long Postkorbherkunft_finden(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const QString& pfad) {
    const QFileInfo info(pfad);
    if (!info.isFile()) return 0;
    QList<long> kandidaten;
    QStringList hashes;
    try {
        dao::Database& db = v.datenbank(ort, kennwort);
        // The join drops origins whose record is no longer in Archivdaten, so a deleted record
        // does not pass for an archived file.
        dao::Recordset rs = db.openRecordset(
            QStringLiteral("SELECT h.DocID, h.Hash FROM Postkorbherkunft AS h INNER JOIN Archivdaten AS a ON "
                           "a.DocID = h.DocID WHERE h.Dateiname = ? AND h.Groesse = ? AND h.Geaendert = ?"),
            dao::dbOpenSnapshot, {info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch()});
        for (; !rs.eof(); rs.moveNext()) {
            kandidaten << static_cast<long>(rs.value(0).toLongLong());
            hashes << rs.value(1).toString();
        }
    } catch (const Error&) {
        return 0;  // an archive that has never recorded an inbox file
    }
    if (kandidaten.isEmpty()) return 0;
    const Postkorbherkunft h = Postkorbherkunft_von(pfad);
    const QString hash = QString::fromLatin1(h.hash.toHex());
    // One file may have been archived several times; the first row with the same hash decides.
    for (int i = 0; i < kandidaten.size(); ++i)
        if (h.groesse >= 0 && hashes[i] == hash) return kandidaten[i];
    return 0;
}

// Returns the DocID only when the file was found in the archive and really deleted. The result 0
// covers both other cases, not archived and not deleted.
long Archivierte_Datei_entfernen(Archivverbindung& v, const Archivort& ort, const QString& kennwort,
                                 const QString& pfad) {
    // Taken before the search, because hashing a large file takes time: the delete is then given
    // the state from before the hashing and not a later one.
    const core::Dateikennung kennung = core::fDateikennung(pfad);
    const long docId = Postkorbherkunft_finden(v, ort, kennwort, pfad);
    if (docId == 0 || core::fDateiLoeschenWennGleich(pfad, kennung) != core::Loeschergebnis::Geloescht) return 0;
    return docId;
}

void Dokumentspeicher_pruefen(const Archivort& ort, const QString& kennwort) {
    const QString datenDat = datenDatZu(ort.dbDatei);
    // Refuses only the mixed case, a plain DATEN.DAT beside an encrypted record database. Without
    // a password, or with both files plain, the archive is accepted.
    if (!kennwort.isEmpty() && klartextDatei(datenDat) && QFileInfo(ort.dbDatei).isFile() &&
        !klartextDatei(ort.dbDatei))
        throw Error(dao::err::UnrecognizedFormat,
                    QStringLiteral("Die Dokumentdatenbank %1 ist nicht verschlüsselt, das Archiv aber schon. Sie "
                                   "wurde ersetzt oder verändert und wird nicht verwendet.")
                        .arg(QDir::toNativeSeparators(datenDat)));
}

void Suchindex_sichern(dao::Database& db, const QString& datenDat, const QString& schema) {
    if (db.readOnly()) return;
    // Once per file and run; a file that cannot take the index now (locked,
    // full) is still read, only slower.
    // (The viewers read a record's rows on a thread of their own too.)
    static std::mutex sperre;
    static QSet<QString> geprueft;
    // The canonical path gives one key to a file reached through different links. It is empty for
    // a file that does not exist, and then there is nothing to index.
    const QString schluessel = QFileInfo(datenDat).canonicalFilePath();
    {
        // The lock covers only the look into the set, not the database work, so one slow archive
        // does not hold up threads reading another. Two threads may then both get as far as
        // creating the index, which IF NOT EXISTS allows.
        std::lock_guard<std::mutex> l(sperre);
        if (schluessel.isEmpty() || geprueft.contains(schluessel)) return;
    }
    try {
        // Made only where it is missing: a write waits for its turn behind
        // other desks' saves, a look does not.
        dao::Recordset da = db.openRecordset(
            QStringLiteral("SELECT count(*) FROM [%1].sqlite_schema WHERE type = 'index' AND name = 'Dokumente#SuchID'")
                .arg(schema),
            dao::dbOpenSnapshot);
        const bool vorhanden = da.value(0).toLongLong() > 0;
        da.close();
        if (!vorhanden)
            db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS [%1].[Dokumente#SuchID] ON [Dokumente] ([SuchID])")
                           .arg(schema));
        std::lock_guard<std::mutex> l(sperre);
        // Entered only after success, so an attempt that failed on a locked file is repeated at
        // the next reading.
        geprueft.insert(schluessel);
    } catch (const Error& e) {
        // Given up in the writers' queue: so is what the index was made for.
        if (e.number() == dao::err::Cancelled) throw;
        platform::log::verschluckt("Suchindex der Dokumentdatenbank anlegen");
    }
}

// Gives one entry per stored page, with the bytes of all pages loaded at once. For an external
// archive the entry carries only the file name, and Seite_lesen has to fetch the content.
QList<Dokumentzeile> Dokumente_lesen(const Archivort& ort, const QString& kennwort, long docId) {
    Dokumentspeicher_pruefen(ort, kennwort);
    dao::OpenOptions o;
    o.exclusive = ort.schreibgeschuetzt;
    o.readOnly = ort.schreibgeschuetzt;
    const QString datenDat = datenDatZu(ort.dbDatei);
    dao::Database db = dao::openDatabase(datenDat, kennwort, o);
    Suchindex_sichern(db, datenDat);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Dokumente WHERE SuchID = ?"),
                                         dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
    QList<Dokumentzeile> r;
    while (!rs.eof()) {
        const QVariant n = rs.value(QStringLiteral("Dateiname"));
        r.append({alsBytes(rs.value(QStringLiteral("Bilder"))), n.isNull() ? QString() : n.toString()});
        rs.moveNext();
    }
    return r;
}

// Uses the caller's database if it is open, otherwise one opened here. For a database handed in,
// neither the encryption check nor the index check is run; both remain with the caller.
dao::Blob Erste_Datei_oeffnen(const Archivort& ort, const QString& kennwort, long docId, dao::Database* db) {
    dao::Database eigene;
    if (!db || !db->isOpen()) {
        Dokumentspeicher_pruefen(ort, kennwort);
        dao::OpenOptions o;
        o.exclusive = ort.schreibgeschuetzt;
        o.readOnly = ort.schreibgeschuetzt;
        const QString datenDat = datenDatZu(ort.dbDatei);
        eigene = dao::openDatabase(datenDat, kennwort, o);
        Suchindex_sichern(eigene, datenDat);
        db = &eigene;
    }
    dao::NurSchluessel nurSchluessel;
    dao::Recordset rs = db->openRecordset(QStringLiteral("SELECT * FROM Dokumente WHERE SuchID = ?"),
                                          dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
    // A record without a stored page is an error here, whereas Dokumente_lesen returns an empty
    // list for it.
    if (rs.eof()) dao::fehler(dao::err::NoCurrent);
    return rs.openBlob(QStringLiteral("Bilder"));
}

// The DocID has to be that of the record the row was read for, as it selects the folder: 2500 with
// "2500.JPG" is read from folder 3 of the archive. In a normal archive the bytes are already in
// the row and the DocID is not used.
QByteArray Seite_lesen(const Archivort& ort, const Dokumentzeile& z, long docId) {
    if (ort.datenbanktyp != QLatin1String("Extern")) return z.bilder;
    // The name comes from the database and is joined to a path, so one with a separator or ".."
    // must not get through.
    if (!fNameSicher(z.dateiname)) throw Error(52, QStringLiteral("Dateiname oder -nummer falsch"));
    return dateiLesen(ablageOrdner(ort.ablageLaufwerk, ort.dbName, docId) + QLatin1Char('/') + z.dateiname);
}

// Takes the same checks and the same creation as Archiv_anlegen but makes no registry entry. The
// folder must not exist yet, its parent must. The sample records then pass through the ordinary
// save.
void Demoarchiv_anlegen(const QString& ordner, const QString& kennwort) {
    const QString name = QFileInfo(ordner).fileName();
    Archivanlage a;
    a.ort = QFileInfo(ordner).path();
    a.name = name;
    a.felder = {{QStringLiteral("Firma"), QStringLiteral("Text"), 50},
                {QStringLiteral("Betreff"), QStringLiteral("Text"), 80},
                {QStringLiteral("Belegdatum"), QStringLiteral("Datum"), 0},
                {QStringLiteral("Betrag"), QStringLiteral("Währung"), 0},
                {QStringLiteral("Belegnummer"), QStringLiteral("Zahl"), 0}};
    a.maximalSize = 700000;
    pruefeAnlage(a);
    archivdateienAnlegen(ordner, name, a, kennwort);
    try {
        struct Beleg {
            const char* firma;
            const char* betreff;
            QDate datum;
            qint64 cent;
            int nummer;
        };
        const Beleg belege[] = {
            {"Bürobedarf Krämer", "Rechnung Druckerpapier", QDate(2006, 3, 14), 4795, 1001},
            {"Stadtwerke Nordheim", "Abschlag Strom März", QDate(2006, 3, 1), 8600, 1002},
            {"Autohaus Weber", "Inspektion Firmenwagen", QDate(2006, 4, 7), 31250, 1003},
        };
        // Holds the page images only until they are saved; the archive is a normal one, so their
        // bytes end up in DATEN.DAT and the folder can vanish at the end of the block.
        QTemporaryDir tmp;
        if (!tmp.isValid()) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
        Archivort ort{archivDatei(ordner, name), UCase(name), QStringLiteral("Normal"), QString(), false};
        int n = 0;
        for (const Beleg& b : belege) {
            QImage seite(620, 877, QImage::Format_RGB32);
            seite.fill(Qt::white);
            {
                // The block ends the painter before the image is saved, so that all drawing is
                // finished by then.
                QPainter p(&seite);
                QFont f = p.font();
                f.setPointSize(18);
                p.setFont(f);
                p.drawText(QRect(40, 40, 540, 120), Qt::TextWordWrap, QString::fromUtf8(b.firma));
                f.setPointSize(12);
                p.setFont(f);
                p.drawText(QRect(40, 180, 540, 400), Qt::TextWordWrap,
                           QString::fromUtf8(b.betreff) + QStringLiteral("\n\n") +
                               b.datum.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("\nBetrag: ") +
                               platform::text::waehrungText(platform::text::Currency{b.cent * 100}) +
                               QStringLiteral(" EUR"));
            }
            const QString datei = tmp.filePath(QStringLiteral("%1.JPG").arg(++n));
            if (!seite.save(datei, "JPG")) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
            Datensatz d;
            // The order follows a.felder above. An invalid QTime gives midnight, which makes the
            // value a plain date. Currency counts in ten-thousandths, hence cents times 100: 4795
            // becomes 479500 and stands for 47.95.
            d.werte = {QString::fromUtf8(b.firma), QString::fromUtf8(b.betreff), QDateTime(b.datum, QTime()),
                       dao::currencyValue(b.cent * 100), b.nummer};
            d.docTyp = QStringLiteral("JPG");
            d.zeitstempel = platform::text::datumZeitText(QDateTime(b.datum, QTime(9, 30, 0)));
            d.benutzer = QStringLiteral("DEMO");
            Datensatz_speichern(ort, kennwort, d, {datei});
        }
    } catch (...) {
        // A demo archive with only some of its records is not kept; the folder goes as a whole,
        // and the call can be repeated.
        QDir(ordner).removeRecursively();
        throw;
    }
}

}  // namespace archives
