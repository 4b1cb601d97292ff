#pragma once
// The registry of archives (table Datenbanken of Verwaltung.mdb) and the
// kinds told by the marker files in an archive's folder.
#include <QString>

namespace archives {

// "Mail"/"MailExtern" when the folder holds MAILDB.TXT (its first line a
// store root: "MailExtern"), else "Extern" with Extern.TXT, else "Normal".
// Names are found without regard to case.
QString Archivart_ermitteln(const QString& ordner);
// A first line that names a store root: a drive root ("e:\") or an
// absolute folder.
bool istSpeicherwurzel(const QString& ersteZeile);

// A chosen archive file split at its last separator: the folder, and the
// file name less its last four characters.
struct Dateiteile {
    QString ordner;
    QString name;
};
Dateiteile Pfad_zerlegen(const QString& pfad);

// Appends one registry row. Throws platform::Error.
void Registrierung_anfuegen(const QString& verwaltungMdb, const QString& kennwort, const QString& suchpfad,
                            const QString& datenbankname, const QString& datenbanktyp);

// Whether a registry row carries this archive name (names are stored in
// upper case, so the name is compared so). Throws platform::Error.
bool Datenbankname_registriert(const QString& verwaltungMdb, const QString& kennwort, const QString& name);

// Whether the file is a document archive database: it holds the tables
// Archivdaten and Verwaltung. Throws platform::Error when it cannot be opened.
bool istArchivdatenbank(const QString& datei, const QString& kennwort);

// Registers `programmordner`/Demo-Archiv as DEMO-ARCHIV, kind "Normal",
// without looking whether it exists, unless a row already names that folder
// and name: the setup registers the demo archive it makes, so that Flinkor
// lists it before the main program ever ran. Throws platform::Error.
void Demoarchiv_eintragen(const QString& programmordner, const QString& verwaltungMdb, const QString& kennwort);
// First start: the demo archive of this program folder registered (as
// above). Failures are passed over.
void Demoarchiv_registrieren();

// Whether this user cannot change the archive: its database file or the
// DATEN.DAT beside it carries the read-only attribute (no write permission
// for anyone) or lies on a read-only medium (CD/DVD), or this user may not
// write them or their folder.
bool fSchreibgeschuetzt(const QString& datei);
// For the refusal of a read-only archive: the file (or folder) and what
// keeps this user from writing it; empty when nothing does.
QString Schreibschutz_grund(const QString& datei);
// The refusal's own text, and on a line of its own that reason where there
// is one.
QString mitSchreibschutzgrund(const QString& meldung, const QString& datei);

}  // namespace archives
