#pragma once
// Registers the windows of document intake with core/Fenster.h.

namespace intake {

// "frmTwainScan": the scan form, modal.
void Fenster_anmelden();

}  // namespace intake
