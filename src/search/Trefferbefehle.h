#pragma once
// The record commands of both hit-list hosts besides opening a hit: all
// records, the note, the time stamp, printing and, in the floating list's
// change mode, deleting the current record.
#include <QString>
#include <QStringList>

#include "archives/Archivformat.h"
#include "platform/dao/Dao.h"
#include "search/Trefferexport.h"

class QPrinter;

namespace platform::grid {
class DataGrid;
}

namespace search {

class Trefferliste;
class Trefferpanel;

// Wires the host's buttons to the commands.
void Trefferbefehle_verbinden(Trefferliste& liste);
void Trefferbefehle_verbinden(Trefferpanel& panel);

// "Alles": the query that lists every record of an archive of this kind.
QString Allesabfrage(const QString& datenbanktyp);

// The commands below act on the archive the host's rows came from, `ort`,
// whatever archive is current by now.

// "Notiz": the current row's note in the sticky-note window, where it can be
// edited and is written back to that record of `ort`.
void Notiz_zeigen(const platform::grid::DataGrid& grid, const archives::Archivort& ort);
// "Zeitstempel": the host's dialog for the current row.
void Zeitstempel_zeigen(const platform::grid::DataGrid& grid, Trefferhost host, const archives::Archivort& ort);

// Deletes a record of a document archive with its pages (DATEN.DAT), its
// files in the external store, its annotations and its follow-up entries
// (Wiedervorlage.mdb, by archive file and DocID). The archive database and
// DATEN.DAT change in one transaction on `db`; the follow-up rows go in a
// transaction of their own, held open across it and committed after it;
// the store's files are moved aside first and removed after both commits.
// A failure before the archive's commit leaves everything as it was.
// Throws platform::Error.
void Datensatz_loeschen(platform::dao::Database& db, const archives::Archivort& ort, long docId,
                        const QString& wiedervorlageMdb);

// "Drucken": the index data and note of the current row.
void Treffer_drucken(const platform::grid::DataGrid& grid, const archives::Archivort& ort);
// The printed lines: the archive's name and today's date, every index field
// (the columns before `Notizen`) with its name, then the note, whose line
// breaks start new lines.
QStringList Druckzeilen(const QString& dbName, const QDate& heute, const QStringList& felder,
                        const QList<QVariant>& werte);
// What the print is called (job and proposed PDF file): "Archivausdruck",
// the archive, and the record's first index value that is not blank.
QString Druckname(const QString& dbName, const QStringList& felder, const QList<QVariant>& werte);
// Prints the lines in Arial 12 from the top left of the printable area,
// going on to a new page when a page is full. False when printing failed.
bool Zeilen_drucken(QPrinter& drucker, const QStringList& zeilen);

}  // namespace search
