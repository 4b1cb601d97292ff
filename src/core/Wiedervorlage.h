#pragma once
// The follow-up database: Wiedervorlage.mdb in the program folder, one table
// Wiedervorlage, keyed with the installation's archive password (it holds
// records' notes and index values) and readable by its owner only. Writers
// only ever append rows; the follow-up list reads, changes and deletes them.
#include <QDate>
#include <QString>

namespace platform::dao {
class Database;
}

namespace core {

// Set by the capture form: the date clicked in its follow-up calendar (the
// zero date until one is clicked) and the keyword of its follow-up box.
inline QDate globVorlagedatum = QDate(1899, 12, 30);
inline QString globStichwort;

// One row of the table, field by field.
struct Wiedervorlageeintrag {
    QDate vorlagedatum;
    QString stichwort;
    QString dbDatei;
    QString dbName;
    double docID = 0;
    QString notizen;
    long blattzahl = 0;
    QString erweiterung;
    QString datenbanktyp;
    QString ablagelaufwerk;  // " " stands for "no external store"
};

// Program folder & "\Wiedervorlage.mdb".
QString wiedervorlageMdb();

// The stored store root of an archive: the field refuses empty text, so an
// archive without external store is written as " ". The reverse mapping
// gives back the empty root the rest of the program expects.
QString ablagelaufwerkFuerEintrag(const QString& ablageLaufwerk);
QString ablagelaufwerkAusEintrag(const QString& gespeichert);

// Creates the file with its table when it is missing (keyed, mode 0600), and
// widens an older file (see Wiedervorlage_oeffnen). A file whose table could
// not be made is removed again, so the next write starts afresh. Failures
// throw platform::Error.
void Wiedervorlage_anlegen();

// An older file without a key is replaced by a keyed one (mode 0600) with
// the same rows in the same order; the plain file's bytes are overwritten
// and it is gone. Run at the start of the programs under the instance lock.
// A file that another program holds open, or an installation without a
// key, leaves it as it is until the next start: false, and said in the log.
// True when there is nothing (more) to take over.
bool Wiedervorlage_uebernehmen();

// Opens the file shared and writable, with the installation's key. An older file whose
// DBDatei holds only 200 characters or whose Ablagelaufwerk holds only five
// (a drive root) gets the fields widened to 255 first, its rows and their
// order kept; a failure changes nothing. 3024 when the file is missing.
platform::dao::Database Wiedervorlage_oeffnen();
void Wiedervorlage_erweitern(platform::dao::Database& db);
// Gives the table its index on DocID where it is missing (new files have
// it; Wiedervorlage_oeffnen calls this). A file that cannot take it now is
// used without it: said in the log, no error.
void Wiedervorlage_indexSichern(platform::dao::Database& db);

// Appends one row to the table in `db`; `schema` names the alias under which
// the follow-up file is attached (empty: the table is in `db` itself). Runs
// inside whatever transaction the caller holds. Failures throw.
void Wiedervorlage_anhaengen(platform::dao::Database& db, const Wiedervorlageeintrag& e, const QString& schema = {});

// The entry for the current record of the current archive.
Wiedervorlageeintrag Wiedervorlage_ausGlobals();

// Creates the database when missing and appends one entry for the current
// record. A failure shows "Beschreibung: " & the engine's text and writes no
// row; the caller goes on.
void Wiedervorlage_eintragen();

}  // namespace core
