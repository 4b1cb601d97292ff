#pragma once
// Registers the windows of document intake with core/Fenster.h.

namespace intake {

// "frmTwainScan": the scan form, modal. "BrowsePostkorb": the inbox browser,
// modeless, owned by the main window.
void Fenster_anmelden();

}  // namespace intake
