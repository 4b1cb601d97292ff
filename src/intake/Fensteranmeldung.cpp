#include "intake/Fensteranmeldung.h"

#include "core/Fenster.h"
#include "intake/frmTwainScan.h"

namespace intake {

void Fenster_anmelden() { core::Fenster_registrieren(QStringLiteral("frmTwainScan"), frmTwainScan_zeigen); }

}  // namespace intake
