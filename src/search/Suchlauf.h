#pragma once
// The search commands: the field search and the typed query of the mask,
// the SQL preview, the full-text search, and where their hits go.
#include <QString>

class QWidget;

namespace search {

class Suchen;

// "Suchen..." (getippt false) and "Suche starten..." (true).
void Suchen_Click(Suchen& maske, bool getippt);
// "SQL": the built query into the SQL panel.
void SQL_Click(Suchen& maske);
// The full-text search from the mask or frmVolltext; `suchfenster` closes
// when the hits are listed.
void Volltextsuche(const QString& begriff, QWidget& suchfenster);

}  // namespace search
