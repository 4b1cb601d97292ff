#pragma once
// Registers with the window registry (core/Fenster.h): "BildViewer" (a new
// viewer for the current record), "Haftnotiz_entladen", "frmVorschau" (shows
// the one preview window; the hit list fills its `LEAD1`, `WebBrowser1` and
// `MMFenster`, found by name among the top-level widgets) and
// "frmVorschau_entladen".
namespace viewer {
void Fenster_anmelden();
}  // namespace viewer
