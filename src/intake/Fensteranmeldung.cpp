/*
 * Ties two window names to the functions that open them; the browser's lambda asks for the main
 * window at opening time, not at registration.
 */
#include "intake/Fensteranmeldung.h"

#include "core/Fenster.h"
#include "core/Prozeduren.h"
#include "intake/BrowsePostkorb.h"
#include "intake/frmTwainScan.h"

namespace intake {

void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("frmTwainScan"), frmTwainScan_zeigen);
    core::Fenster_registrieren(QStringLiteral("BrowsePostkorb"),
                               [] { return BrowsePostkorb_zeigen(core::fHauptfenster(), false); });
}

}  // namespace intake
