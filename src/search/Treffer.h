#pragma once
// What both hit-list hosts share: columns by name, the current row, and
// opening the current hit.
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>

#include "archives/Archivformat.h"

class QWidget;

namespace platform::grid {
class DataGrid;
}

namespace search {

// Column from 1 by its field name (case-insensitive), 0 when missing.
int Spalte(const platform::grid::DataGrid& grid, const QString& feld);
void Spalte_zeigen(platform::grid::DataGrid& grid, const QString& feld, bool sichtbar);
// What the hit lists' headers show for the field names of an archive of
// this kind that are no plain words (field name -> header text). Only the
// headers change: lookups, queries, exports and copies keep the names.
QHash<QString, QString> Spaltentitel(const QString& datenbanktyp);
// The current row as field name -> value (Null: invalid QVariant); empty
// without a current row.
QVariantMap Aktuelle_zeile(const platform::grid::DataGrid& grid);
// Whether the current row's Notizen holds text (Null counts as empty);
// nullopt-like false with `lesbar` false when there is no current row.
bool Notiz_vorhanden(const platform::grid::DataGrid& grid, bool* lesbar = nullptr);

// The current archive is `ort` while this lives, and what it was again
// after: a window made for a hit takes its archive from the current one
// while it loads, and the archive a follow-up entry switched to stays the
// current one for later commands.
class Archiv_leihen {
public:
    explicit Archiv_leihen(const archives::Archivort& ort);
    ~Archiv_leihen();
    Archiv_leihen(const Archiv_leihen&) = delete;
    Archiv_leihen& operator=(const Archiv_leihen&) = delete;

private:
    archives::Archivort vorher_;
};

// The input that starts "Anzeigen" on this widget (a press, a double click,
// a key) is noted with its time. Opening a record blocks the window while
// its pages load; an "Anzeigen" of the same record that the user gave in
// that time, and that waited behind the open, brings the viewer just opened
// to the front instead of opening a second one.
void Ausloeser_beobachten(QWidget* w);

// Opens the viewer of record `satz` (its archive file and DocID) through
// `oeffnen`, or brings forward the one that record's open just made when this
// "Anzeigen" was given while it opened. False when nothing was opened.
bool Viewer_einmal_oeffnen(const QString& satz, const std::function<bool()>& oeffnen);

// "Anzeigen" of a host whose rows came from `ort`: `angedockt` true for the
// panel docked in the main window, false for the floating list.
void Treffer_anzeigen(platform::grid::DataGrid& grid, bool angedockt, const archives::Archivort& ort);
// The preview of a host's current row: the sticky note closes, the row
// becomes the current record and the preview window shows it from `ort`;
// the focus goes back to the grid.
void Treffer_vorschauen(platform::grid::DataGrid& grid, const archives::Archivort& ort);
// The current-record values of a hit row, and the two format tests on its type.
void Aktuellen_satz_setzen(const QVariantMap& zeile);

}  // namespace search
