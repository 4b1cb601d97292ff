// The windows the viewer registers by name.
#include "core/Fenster.h"

#include <QVariantMap>

#include "archives/Notiz.h"
#include "core/Einstellungen.h"
#include "core/Installation.h"
#include "core/Prozeduren.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"
#include "viewer/Haftnotiz.h"
#include "viewer/frmVorschau.h"

namespace viewer {

// The bool a lambda returns is the answer of the registry call. For windows it tells whether the
// call succeeded, while the two unload entries answer true without a check.
void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("BildViewer"), [] { return BildViewer_oeffnen(); });
    core::Fenster_registrieren(QStringLiteral("Haftnotiz_entladen"), [] {
        core::Haftnotiz_entladen();
        // Haftnotiz_zeigen sets this flag when it shows a note; unloading by name clears it here.
        core::globNotizOffen = false;
        return true;
    });
    // The hit lists hand over the row's note and where it is kept; a bare
    // text is shown only.
    core::Fenster_registrieren_mit_Wert(QStringLiteral("Haftnotiz"), [](const QVariant& wert) {
        // The type must be exactly QVariantMap. Any other value is turned into a string and shown
        // without a target, which setzen makes read-only.
        if (wert.metaType() != QMetaType::fromType<QVariantMap>()) return Haftnotiz_zeigen(wert.toString()) != nullptr;
        const QVariantMap m = wert.toMap();
        QString text = m.value(QStringLiteral("Notizen")).toString();
        std::optional<Notizziel> ziel;
        // A map without this key leaves ziel empty, so its text can be read but not edited.
        if (m.contains(QStringLiteral("DocID"))) {
            Notizziel z;
            z.ort.dbDatei = m.value(QStringLiteral("DBDatei")).toString();
            z.ort.dbName = m.value(QStringLiteral("DBName")).toString();
            z.ort.datenbanktyp = m.value(QStringLiteral("Datenbanktyp")).toString();
            z.ort.ablageLaufwerk = m.value(QStringLiteral("AblageLaufwerk")).toString();
            z.ort.schreibgeschuetzt = m.value(QStringLiteral("Schreibgeschuetzt")).toBool();
            // The password is taken now and kept in the target, so a later save uses the one the
            // note was opened with.
            z.kennwort = core::archivkennwort();
            z.docId = static_cast<long>(m.value(QStringLiteral("DocID")).toLongLong());
            ziel = z;
            // The list's row may be older than a note written since.
            try {
                // The assignment happens only when the read succeeds. After a failure the row's
                // text stands, and since ziel is already set, the note can still be edited and
                // saved.
                text = archives::Notiz_lesen(z.ort, z.kennwort, z.docId);
            } catch (const std::exception&) {
                platform::log::verschluckt("Gespeicherte Notiz des Listeneintrags lesen");
            }
        }
        // False means that an open note could not be saved and has kept its place.
        return Haftnotiz_zeigen(text, ziel) != nullptr;
    });
    core::Fenster_registrieren(QStringLiteral("frmVorschau"), [] { return frmVorschau_zeigen() != nullptr; });
    core::Fenster_registrieren(QStringLiteral("Vorschau_anzeigen"), [] { return Vorschau_anzeigen(); });
    core::Fenster_registrieren(QStringLiteral("frmVorschau_entladen"), [] {
        frmVorschau_entladen();
        return true;
    });
}

}  // namespace viewer
