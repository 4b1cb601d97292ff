#pragma once

namespace search {
// Registers the search mask, the full-text window, the follow-up list
// "frmWiedervorlage" and the hit-list rows.
void Fenster_anmelden();
}  // namespace search
