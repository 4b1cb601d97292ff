#pragma once
// What both hit-list hosts share: columns by name, the current row, and
// opening the current hit.
#include <QString>
#include <QVariantMap>

namespace platform::grid {
class DataGrid;
}

namespace search {

// Column from 1 by its field name (case-insensitive), 0 when missing.
int Spalte(const platform::grid::DataGrid& grid, const QString& feld);
void Spalte_zeigen(platform::grid::DataGrid& grid, const QString& feld, bool sichtbar);
// The current row as field name -> value (Null: invalid QVariant); empty
// without a current row.
QVariantMap Aktuelle_zeile(const platform::grid::DataGrid& grid);
// Whether the current row's Notizen holds text (Null counts as empty);
// nullopt-like false with `lesbar` false when there is no current row.
bool Notiz_vorhanden(const platform::grid::DataGrid& grid, bool* lesbar = nullptr);

// "Anzeigen" of a host: `angedockt` true for the panel docked in the main
// window, false for the floating list.
void Treffer_anzeigen(platform::grid::DataGrid& grid, bool angedockt);
// The preview of a host's current row: the sticky note closes, the row
// becomes the current record and the preview window shows it; the focus
// goes back to the grid.
void Treffer_vorschauen(platform::grid::DataGrid& grid);
// The current-record values of a hit row, and the two format tests on its type.
void Aktuellen_satz_setzen(const QVariantMap& zeile);

}  // namespace search
