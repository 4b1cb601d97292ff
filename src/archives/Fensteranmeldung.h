#pragma once
// The archive windows the main window opens by name: "frmDBChange",
// "frmDBChange2", "Wartung", "frmExport" (modal) and "StatistikForm" (a
// child window, one at a time).

namespace archives {

void Fenster_anmelden();

}  // namespace archives
