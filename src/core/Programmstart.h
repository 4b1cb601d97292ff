#pragma once
// Start-up of Belegarium: one instance per user, the wait window, the login.
#include <QString>
#include <QStringList>

#include <functional>

namespace core {

// What the login needs of the main window, which lives in a later layer.
class Hauptfenster {
public:
    virtual ~Hauptfenster() = default;
    // First time: runs its Load event; afterwards only brings it to the front.
    virtual void zeigen() = 0;
    // Status bar panel 4.
    virtual void setzeBenutzerAnzeige(const QString& benutzer) = 0;
};
void setzeHauptfenster(Hauptfenster* fenster);
Hauptfenster* hauptfenster();

// The program loads the windows after the login (and with them the main
// window's registration) while the login window shows. A login that
// succeeds calls Fenster_nachladen() before it asks for the main window, so
// that they are there however fast the user was. Without a loader (tests,
// other programs) it does nothing.
void setzeFensterLader(std::function<void()> laden);
void Fenster_nachladen();

// The user's runtime folder: $XDG_RUNTIME_DIR, else a private 0700 folder
// under /tmp named after the uid. Empty when no safe folder is at hand.
QString laufzeitOrdner();
// Takes the per-user instance lock in `ordner`. False when another running
// process holds it. The operating system frees it when the process ends,
// so a crashed run never blocks the next one.
bool Instanz_sperren(const QString& ordner = laufzeitOrdner());
void Instanz_freigeben();
// Decrypted pages left in TEMP by a run that was killed: removed, unless a
// Belegarium of this user runs now (whose windows use them) or another
// running program of the installation uses TEMP (Flinkor's prepared
// document may lie there). Every program that calls it holds TEMP (shared)
// from then on for its life, so that no other one empties it meanwhile; the
// files in `verschonen` stay. Called by Belegarium (at its start and when
// the main window starts) and Flinkor at their start, before anything is
// decrypted. False when they stay.
bool Tempreste_entfernen(const QStringList& verschonen = {});
// A follow-up file of an older version without a key taken over into a
// keyed one (Wiedervorlage_uebernehmen), under the instance lock as above.
// Called by Belegarium and Flinkor at their start. False when it stays.
bool Wiedervorlage_beimStart();

// Ends the program at once, without the main window's closing steps.
[[noreturn]] void sofortBeendenStandard();
void sofortBeenden();
// Tests replace the ending; nullptr restores it.
void setzeSofortBeenden(std::function<void()> ende);

// The entry point. Returns true when a login succeeded and the main window
// is open, so the caller runs the event loop; false when the program ends.
bool Programmstart();

}  // namespace core
