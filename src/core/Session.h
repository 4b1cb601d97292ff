#pragma once
// The Session: who is logged in and what that user may do. Set by every
// successful login; rights are tested when a command is invoked.
#include <QString>

namespace core {

inline QString globBenutzerID;   // as typed in the login window
inline QString globBenutzerDBs;  // allowed archive names, each followed by CR LF
inline bool globRechtAdministrator = false;
inline bool globRechtErstellen = false;
inline bool globRechtSuchen = false;
inline bool globRechtErfassen = false;
inline bool globRechtDrucken = false;
inline bool globRechtMail = false;

// True once the main window has run its Load event: a later login is a user
// change. Kept apart from the magnifier settings, which may read 0 from the file.
inline bool globHauptfensterGeladen = false;

// The access rule: the archive's name equals one whole entry of
// globBenutzerDBs (split at CR LF, exact comparison).
bool fZugriffErlaubt(const QString& datenbankname);
// The same, showing "Sie haben keine Rechte …" (title "Zugriff verweigert")
// when refused.
bool Zugriff_pruefen(const QString& datenbankname, int icon = 48 /* vbExclamation */);
// A right tested at the moment its command runs; a missing one shows the
// "User-Status" message.
bool Recht_pruefen(bool recht);

}  // namespace core
