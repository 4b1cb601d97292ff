#pragma once
// The on-disk form of a mail archive: its folder with the mail database
// (<NAME>.mdb: Archivdaten, Verwaltung), the attachment database <NAME>.DAT
// (Anhang), the marker MAILDB.TXT and, for kind "MailExtern", one zip file
// per mail below the store root.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace platform::dao {
class Database;
}

namespace mail {

// The date choice of the archiving dialog, shared by every opening of it.
inline QDate globMaildatum;  // null: none picked yet
inline int globBeachten = 0;

// The archive of a mail, as its viewer keeps it.
struct Mailort {
    QString dbDatei, dbName, datenbanktyp, ablageLaufwerk;
    bool schreibgeschuetzt = false;
};
// Hand-over of a mail viewer to the forwarding dialog ("Mailversand2"),
// set before the dialog is opened.
struct Weiterleitung {
    long globUebergabeNr = 0;  // the mail's ID
    bool globMailIstHTML = false;
    long viewerNummer = 0;  // finds the viewer's body file in TEMP
    QString betreff;        // "WG: " and the subject as the viewer shows it
    Mailort ort;
};
inline Weiterleitung globWeiterleitung;

struct Mailanlage {
    QString ort;                // the chosen place (folder)
    QString name;               // as typed
    long maximalSize = 700000;  // kB, 0 = no limit
    bool externerSpeicher = false;
    QString laufwerk;  // store root, an absolute folder ending in "/"
};

// ort/name/NAME.mdb and NAME.DAT beside it.
QString maildatenbank(const QString& ort, const QString& name);
// The attachment database of a mail database: its path less ".mdb", then ".DAT".
QString anhangdatei(const QString& dbDatei);
// root + NAME + "/" + (Int(ID / 1000) + 1) + "/" + ID + ".zip".
QString zipPfad(const QString& wurzel, const QString& dbName, long id);

// Builds the folder, both databases, the Verwaltung row and MAILDB.TXT,
// then appends the registry row. Throws platform::Error; a failure leaves
// nothing of what this call created (and registers nothing).
void Mailarchiv_anlegen(const Mailanlage& a, const QString& kennwort, const QString& verwaltungMdb);

// The indexes the take-over's duplicate test looks mails up by (Archivdaten
// by sender and sent time, by sender, date and time) and their attachments
// (Anhang by AID), made where they are missing. Plain indexes on the
// tables: the format version stays, older programs open and write the files
// as before. Throws platform::Error.
void Mailindizes_anlegen(platform::dao::Database& maildb);
void Anhangindex_anlegen(platform::dao::Database& anhangdb);
// The table Mailkennung (checksums of the mail files taken over and of the
// rows made of them, so that a run knows a mail again without taking it
// apart) with its index; made where it is missing. Older programs pass
// over it.
void Mailkennungen_anlegen(platform::dao::Database& maildb);

// MaximalSize of the first Verwaltung row (0 when there is none).
long MaximalSize_lesen(const QString& dbDatei, const QString& kennwort, bool schreibgeschuetzt);

// Opens the attachment database beside `dbDatei` and its table Anhang, as
// the archiving dialog binds it; throws platform::Error (3024 when missing).
void Anhangdatei_pruefen(const QString& dbDatei, const QString& kennwort, bool schreibgeschuetzt);

// One Archivdaten row by its ID, field name to value; empty when there is
// no such row. Throws platform::Error when the database cannot be read.
QVariantMap Mail_lesen(const QString& dbDatei, const QString& kennwort, long id, bool schreibgeschuetzt);

struct Anlage {
    QString name;       // AName as stored
    QByteArray inhalt;  // AInhalt, the file's bytes (empty in "MailExtern")
};
// The Anhang rows of a mail in stored order.
QList<Anlage> Anlagen_lesen(const QString& dbDatei, const QString& kennwort, long id, bool schreibgeschuetzt);

// A stored attachment name as a plain file name for a folder of ours.
QString Anlagenname(const QString& aname);

// An HTML text as the bytes of a file: UTF-8, with every charset it declares
// (meta, XML declaration) saying utf-8, and a declaration near the start
// where it has none that a reader finds.
QByteArray htmlDatei(const QString& html);

// "Mail" or "MailExtern".
bool istMailarchiv(const QString& datenbanktyp);

}  // namespace mail
