// The windows the viewer registers by name.
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Prozeduren.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"
#include "viewer/Haftnotiz.h"
#include "viewer/frmVorschau.h"

namespace viewer {

void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("BildViewer"), [] { return BildViewer_oeffnen(); });
    core::Fenster_registrieren(QStringLiteral("Haftnotiz_entladen"), [] {
        core::Haftnotiz_entladen();
        core::globNotizOffen = false;
        return true;
    });
    core::Fenster_registrieren_mit_Wert(QStringLiteral("Haftnotiz"), [](const QVariant& notizen) {
        // Shown only: the hit list does not hand over where the note is kept.
        return Haftnotiz_zeigen(notizen.toString()) != nullptr;
    });
    core::Fenster_registrieren(QStringLiteral("frmVorschau"), [] { return frmVorschau_zeigen() != nullptr; });
    core::Fenster_registrieren(QStringLiteral("Vorschau_anzeigen"), [] { return Vorschau_anzeigen(); });
    core::Fenster_registrieren(QStringLiteral("frmVorschau_entladen"), [] {
        frmVorschau_entladen();
        return true;
    });
}

}  // namespace viewer
