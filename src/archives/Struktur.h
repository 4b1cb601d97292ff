#pragma once
// Changes of an archive's record table Archivdaten, as the two structure
// editors make them: a user field added in front of the seven system
// fields, a text field's size, a field's position, a field deleted. Each
// change is one transaction on the archive database: the archive is wholly
// before or wholly after it, every DocID and every page row stays.
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

#include "platform/dao/Dao.h"

namespace archives {

// The registered archives as the editors offer them: the first `hoechstens`
// rows of Datenbanken in table order.
struct Registereintrag {
    QString name;      // Datenbankname
    QString suchpfad;  // Suchpfad
};
QList<Registereintrag> Registereintraege_lesen(const QString& verwaltungMdb, const QString& kennwort,
                                               int hoechstens = 100);

// "Text", "Zahl" (Integer and Long), "Datum", "Währung"; other types show
// as "Memo", "Ja/Nein" ... so that the emergency list names every field.
QString Feldtypname(int daoTyp);

struct Feldzeile {
    QString name;
    QString typname;
    long laenge = 0;  // Text fields only, else 0
};
// The fields of Archivdaten in table order: up to Notizen (the user
// fields), or every field with `alle`.
QList<Feldzeile> Felder_lesen(platform::dao::Database& db, bool alle);

// What both editors refuse before they load an archive for a change, each
// with its message: no access, a mail archive, a write-protected file. The
// editor's own database objects are closed on the way. Gives the archive
// database's path, or an empty one after a refusal (`mailarchiv` says
// whether it was the mail archive).
QString Aenderbares_Archiv(const Registereintrag& a, platform::dao::Owner eigener, bool* mailarchiv = nullptr);

// Runs a structure change on the archive database with the file to itself
// across processes until the change is done: refused (3045, naming the
// archive file and whether another program or another window of this one
// has it open) before anything changes. Another window reading the table
// would find its columns moved under it, and a form writing values by
// position would write them into the wrong fields. The connection it opens
// for `aenderung` belongs to `eigener`; the caller's own connections to the
// file are closed before.
void Struktur_aendern(const QString& dbDatei, const QString& kennwort, platform::dao::Owner eigener,
                      const std::function<void(platform::dao::Database&)>& aenderung);

// Adds a user field as the last one, directly in front of Notizen: "Text"
// with `laenge` (1 to 254) and the empty text allowed, "Zahl" (Long),
// "Datum", "Währung".
void Feld_einfuegen(platform::dao::Database& db, const QString& name, const QString& typname, int laenge);

// The new size of a text field, its name, position and values kept, the
// empty text allowed. A stored value longer than `size` refuses the change
// (3163): nothing is cut.
void Feldgroesse_aendern(platform::dao::Database& db, const QString& tabelle, const QString& feld, int16_t size);

// The positions a field may be given (from 1): up to the number of fields
// in front of Notizen, one more for a field standing behind it (it then
// comes directly in front of Notizen).
int Hoechste_Feldposition(platform::dao::Database& db, const QString& feld);
// Gives the field OrdinalPosition `position` (from 0); the others keep
// their order.
void Feld_verschieben(platform::dao::Database& db, const QString& feld, int position);

// Deletes the column with its values.
void Feld_loeschen(platform::dao::Database& db, const QString& feld);

}  // namespace archives
