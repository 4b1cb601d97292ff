#pragma once
// The on-disk form of a document archive: its folder, the archive database
// (<NAME>.mdb with Archivdaten, Verwaltung, Annotationen), the document store
// DATEN.DAT (Dokumente), the marker Extern.TXT and the external store; and the
// record and page reading and writing that every subsystem shares.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace platform::dao {
class Blob;
class Database;
class Field;
class TableDef;
}  // namespace platform::dao

namespace archives {

class Archivverbindung;

// A new field of a table definition: `leerErlaubt` allows the empty text,
// `attribute` are the field's attribute bits.
platform::dao::Field Feld_anlegen(const platform::dao::TableDef& td, const QString& name, int typ, long size = 0,
                                  bool leerErlaubt = false, long attribute = 0);

// The seven system fields behind the user fields, in this order.
const QStringList& systemfelder();
// System names and the reserved "Bild", compared without regard to case as
// readers do.
bool istSystemname(const QString& feld);
// The names the field editor refuses, compared exactly.
const QStringList& reservierteFeldnamen();

// A name that becomes part of a path: no separators, no "..", no control
// characters, not empty.
bool fNameSicher(const QString& name);

struct Felddefinition {
    QString name;
    QString typ;     // "Text", "Zahl", "Datum", "Währung"
    int laenge = 0;  // Text only, 1 to 254
};

struct Archivanlage {
    QString ort;   // the chosen place (folder)
    QString name;  // as typed
    QList<Felddefinition> felder;
    long maximalSize = 700000;  // kB, 0 = no limit
    bool externerSpeicher = false;
    QString laufwerk;  // store root, an absolute folder ending in "/"
};

// ort/name, the archive's folder.
QString archivOrdner(const QString& ort, const QString& name);
// ordner/NAME.mdb.
QString archivDatei(const QString& ordner, const QString& name);
// DATEN.DAT beside the archive database, found without regard to case.
QString datenDatZu(const QString& dbDatei);
// The folder's entry of this name without regard to case, else ordner/name.
QString imOrdner(const QString& ordner, const QString& name);

// Builds the archive (folder, both databases, Verwaltung row, Extern.TXT)
// and appends its registry row to `verwaltungMdb`. Throws platform::Error;
// on any failure everything this call created is removed again.
void Archiv_anlegen(const Archivanlage& a, const QString& kennwort, const QString& verwaltungMdb);

// The store root from a marker file: its first line, trimmed; empty when
// the file cannot be read.
QString ersteZeile(const QString& datei);

// External store: root + name + "/" + (Int(DocID / 1000) + 1).
QString ablageOrdner(const QString& wurzel, const QString& dbName, long docId);
// DocID.TYP, or DocID-seite.TYP for the pages of a container (seite from 1).
QString ablageDateiname(long docId, const QString& docTyp, int seite = 0);
// An empty type is an inbox container.
QString docTypOderStp(const QVariant& docTyp);
// A document type that may become part of a file name: letters and digits.
bool fDocTypSicher(const QString& docTyp);

// Size limit: refuse a further document once round(size of DATEN.DAT / 1000)
// is at least MaximalSize * 0.95; 0 means no limit.
bool fSpeichergrenzeErreicht(qint64 datenDatBytes, long maximalSize);
bool fSpeichergrenzeErreicht(const QString& datenDat, long maximalSize);

// The archive a reader or writer works on (the Current archive or a
// window's own copy of it).
struct Archivort {
    QString dbDatei;         // full path of <NAME>.mdb
    QString dbName;          // Datenbankname
    QString datenbanktyp;    // "Normal" or "Extern"
    QString ablageLaufwerk;  // store root for "Extern"
    bool schreibgeschuetzt = false;
};

struct Benutzerfeld {
    QString name;
    int typ = 0;  // DAO type number
    long size = 0;
};
// The user fields of Archivdaten in table order.
QList<Benutzerfeld> Benutzerfelder_lesen(const Archivort& ort, const QString& kennwort);
QList<Benutzerfeld> Benutzerfelder_lesen(Archivverbindung& v, const Archivort& ort, const QString& kennwort);
// MaximalSize of the first Verwaltung row (0 when there is none).
long MaximalSize_lesen(const Archivort& ort, const QString& kennwort);

struct Datensatz {
    QList<QVariant> werte;  // user fields by position
    QString notizen;
    QString docTyp;  // empty becomes "STP"
    QString zeitstempel;
    QVariant benutzer;  // null: not written
    QVariant volltext;  // null: not written
    int blattzahl = 1;
    bool dateinameIntern = false;  // the quick-archive tool names the file in every kind
};

// Stores a record with its document in one transaction over the archive
// database and DATEN.DAT: `dateien` are the page files of a container
// (docTyp "STP") or the one file of any other document. For kind "Extern"
// the files are copied into the store first and removed again when the
// commit fails. Returns the new DocID, taken from the insert itself.
long Datensatz_speichern(const Archivort& ort, const QString& kennwort, const Datensatz& d, const QStringList& dateien);
// The same on a window's connection (see Archivverbindung).
long Datensatz_speichern(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const Datensatz& d,
                         const QStringList& dateien);

// What a caller adds to one save: further database files attached (path,
// alias) before the transaction begins, and work done inside it after the
// page rows, before the commit (the follow-up row). `pruefpunkt` (tests) is
// called after the record row (1) and after the page rows (2).
// The inbox file a record was filed from, as taken before it was read: name,
// size, modification time (ms) and the SHA-256 of its bytes.
struct Postkorbherkunft {
    QString dateiname;
    qint64 groesse = -1;
    qint64 geaendertMs = 0;
    QByteArray hash;
};
// Taken from the file at `pfad`; groesse -1 when it cannot be read.
Postkorbherkunft Postkorbherkunft_von(const QString& pfad);

struct Speicherzusatz {
    QList<QPair<QString, QString>> anhaengen;
    std::function<void(platform::dao::Database& db, long docId)> danach;
    std::function<void(int schritt)> pruefpunkt;
    // Called after each page is written (1-based), for a progress display.
    std::function<void(int seite)> seiteGeschrieben;
    // Written in the save's transaction (table Postkorbherkunft, made on
    // first use), so that a file whose record is committed is known again.
    std::optional<Postkorbherkunft> herkunft;
};
// The DocID of a record of the archive filed from just this file (name,
// size, time and bytes), 0 when there is none (or the archive has no such
// table yet). A record deleted since does not count.
long Postkorbherkunft_finden(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const QString& pfad);
// A file whose record the archive already holds (the program ended between
// the commit and the delete) is deleted, as long as it is still the file
// that was looked up. Returns that record's DocID, 0 when the file stays.
long Archivierte_Datei_entfernen(Archivverbindung& v, const Archivort& ort, const QString& kennwort,
                                 const QString& pfad);
// Inside the caller's transaction on the archive database: removes what
// belongs to record `docId` beside its Archivdaten row there (its
// annotations and the inbox origin it was filed from), each table only
// where the archive has it.
void Satzzubehoer_loeschen(platform::dao::Database& db, long docId);

// Gives Annotationen and Postkorbherkunft, where the archive has them, their
// index on the record's DocID where it is missing (new archives have it,
// older ones get it at an open for work).
void Zubehoerindizes_anlegen(platform::dao::Database& db);
// The same for kind "Normal" from the page bytes in memory. The files of
// `zusatz.anhaengen` are detached again when the save ends.
long Datensatz_speichern(const Archivort& ort, const QString& kennwort, const Datensatz& d,
                         const QList<QByteArray>& seiten, const Speicherzusatz& zusatz);
long Datensatz_speichern(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const Datensatz& d,
                         const QList<QByteArray>& seiten, const Speicherzusatz& zusatz);
// The same from files, for every kind (the external store included).
long Dateien_speichern(Archivverbindung& v, const Archivort& ort, const QString& kennwort, const Datensatz& d,
                       const QStringList& dateien, const Speicherzusatz& zusatz);

// Before DATEN.DAT is opened or attached: refuses (3343) a DATEN.DAT that
// opens without a key beside a keyed archive database (it was replaced or
// tampered with).
void Dokumentspeicher_pruefen(const Archivort& ort, const QString& kennwort);
// On a writable connection to DATEN.DAT (`schema` "main", or the alias it is
// attached under): gives the Dokumente table of an older archive its index
// on SuchID, once per file and run.
void Suchindex_sichern(platform::dao::Database& db, const QString& datenDat,
                       const QString& schema = QStringLiteral("main"));

struct Dokumentzeile {
    QByteArray bilder;  // the stored file (kind "Normal")
    QString dateiname;  // the file in the external store (kind "Extern")
};
// The Dokumente rows of a record in page order.
QList<Dokumentzeile> Dokumente_lesen(const Archivort& ort, const QString& kennwort, long docId);
// The stored file of a record's first row (kind "Normal") to be read piece
// by piece: on `db` (DATEN.DAT) when it is open, else on a connection of its
// own that closes with it. 3021 when the record has no row, 3219 when the
// row holds no bytes.
platform::dao::Blob Erste_Datei_oeffnen(const Archivort& ort, const QString& kennwort, long docId,
                                        platform::dao::Database* db = nullptr);
// The stored file of one page: bytes from DATEN.DAT or from the store.
QByteArray Seite_lesen(const Archivort& ort, const Dokumentzeile& z, long docId);

// A folder with a few fields and records, for the first start.
void Demoarchiv_anlegen(const QString& ordner, const QString& kennwort);

}  // namespace archives
