/*
 * Tests the login globals for archive access and rights; on refusal two of the functions show a
 * message and return false, and the caller must end its command itself.
 */
#include "core/Session.h"

#include "platform/ui/Ui.h"

namespace core {

bool fZugriffErlaubt(const QString& datenbankname) {
    if (datenbankname.isEmpty()) return false;
    const QStringList eintraege = globBenutzerDBs.split(QStringLiteral("\r\n"));
    // Whole entries count: with "Archiv1" listed, "Archiv" is refused. The split leaves an empty
    // piece after the last CR LF, so an empty name is turned away beforehand.
    return eintraege.contains(datenbankname, Qt::CaseSensitive);
}

bool Zugriff_pruefen(const QString& datenbankname, int icon) {
    if (fZugriffErlaubt(datenbankname)) return true;
    platform::ui::MsgBox(QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank."), icon,
                         QStringLiteral("Zugriff verweigert"));
    return false;
}

bool Recht_pruefen(bool recht) {
    if (recht) return true;
    platform::ui::MsgBox(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."),
                         platform::ui::vbInformation, QStringLiteral("User-Status"));
    return false;
}

}  // namespace core
