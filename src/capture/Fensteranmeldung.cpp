#include "capture/Fensteranmeldung.h"

#include "capture/Bildanzeige.h"
#include "core/Fenster.h"
#include "core/MMedia.h"

namespace capture {

void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("Bildanzeige"), [] { return Bildanzeige_oeffnen(); });
    // Closes what the capture form holds open: the medium and the browser element.
    core::Fenster_registrieren(QStringLiteral("Dateien_schliessen"), [] {
        if (Bildanzeige* b = Bildanzeige::instanz()) {
            b->Dateien_schliessen();
        } else {
            core::MMStop();
            core::MMClose();
        }
        return true;
    });
}

}  // namespace capture
