/*
 * Sets up a program folder in a fixed order: folder, Installation.ini, then Verwaltung.mdb. The
 * database comes last because its presence marks the folder as set up. Each early return on
 * failure leaves `ergebnis` at its default, Fehler, and fills only `meldung`.
 */
#include "core/Einrichtung.h"

#include <QDir>
#include <QFile>

#include "core/Installation.h"
#include "core/Verwaltung.h"
#include "platform/text/Error.h"

namespace core {

Einrichtung Programmordner_einrichten(const QString& ordner) {
    Einrichtung r;
    if (!QDir().mkpath(ordner)) {
        r.meldung = QStringLiteral("Der Programmordner %1 kann nicht angelegt werden.").arg(ordner);
        return r;
    }
    const QString ini = QDir(ordner).filePath(QStringLiteral("Installation.ini"));
    const QString mdb = QDir(ordner).filePath(QStringLiteral("Verwaltung.mdb"));
    if (QFile::exists(mdb)) {
        r.ergebnis = Einrichtungsergebnis::Vorhanden;
        r.meldung = QFile::exists(ini) ? QStringLiteral("Der Programmordner %1 ist bereits eingerichtet.").arg(ordner)
                                       : QStringLiteral(
                                             "Verwaltung.mdb ist vorhanden, Installation.ini fehlt: "
                                             "nichts geändert.");
        return r;
    }

    // A half-finished earlier run may have left its secrets: keep them.
    Installation inst = ladeInstallation(ini);
    // Each value is filled in by itself, so a file holding only some of them keeps those and gains
    // the rest.
    if (inst.archivkennwort.isEmpty()) inst.archivkennwort = zufallsKennwort(32);
    if (inst.standardbenutzer.isEmpty()) inst.standardbenutzer = kStandardbenutzerVorgabe;
    if (inst.startkennwort.isEmpty()) inst.startkennwort = zufallsKennwort(12);
    // Written before the database is created from the same values: otherwise a failure here would
    // leave a database whose generated passwords are recorded nowhere.
    if (!schreibeInstallation(inst, ini)) {
        r.meldung = QStringLiteral("Installation.ini kann nicht geschrieben werden.");
        return r;
    }
    try {
        Verwaltung_erstellen(mdb, inst);
    } catch (const platform::Error& e) {
        // A partly written database would make the next run report Vorhanden. Installation.ini
        // stays, and the next run takes its passwords over. Exceptions of other types pass through
        // to the caller.
        QFile::remove(mdb);
        r.meldung =
            QStringLiteral("Verwaltung.mdb kann nicht angelegt werden: %1 - %2").arg(e.number()).arg(e.description());
        return r;
    }
    r.ergebnis = Einrichtungsergebnis::Eingerichtet;
    r.meldung = QStringLiteral(
                    "Programmordner %1 eingerichtet. Erstzugang: Benutzername und "
                    "Startkennwort stehen in %2.")
                    .arg(ordner, ini);
    return r;
}

}  // namespace core
