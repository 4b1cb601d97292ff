#pragma once
// Registers with the window registry (core/Fenster.h): "BildViewer" (a new
// viewer for the current record), "Haftnotiz" (the sticky note with the text
// given), "Haftnotiz_entladen", "frmVorschau" (shows the one preview window
// as it is), "Vorschau_anzeigen" (fills it for the current record; both hit
// lists ask for it) and "frmVorschau_entladen".
namespace viewer {
void Fenster_anmelden();
}  // namespace viewer
