#pragma once
// Process-wide state shared by every subsystem, under the names the program's
// logic uses. One user-interface thread reads and writes them.
#include <QString>
#include <QStringList>

namespace core {

// Current archive: set by the archive chooser (kind, file, read-only, name,
// table, external store root) and by the field builders (size limit, types).
inline QString globDBDatei;
inline QString globDBName;
inline QString globTabelle;
inline QString globDatenbanktyp;  // "Normal", "Extern", "Mail", "MailExtern"
inline bool globSchreibgeschuetzt = false;
inline QString globAblageLaufwerk;
inline long globMaximalSize = 0;  // kB, 0 = unlimited
inline QStringList globFeldtypen;
inline bool globAuswahlAbgebrochen = false;

// Current record: set before a viewer opens.
inline double globDocID = 0;
inline long globBlattzahl = 0;
inline long globSeite = 0;
inline QString globNotizen;
inline QString globDocTyp;
inline bool globIstBild = false;
inline bool globIstFremdformat = false;
inline bool globIstMultimedia = false;

// Hand-over values between a dialog and its caller. The hand-over number has
// one type for each thing it carries, beside the windows that use it: the
// quit code here, the mail to forward (mail::globWeiterleitung), the box a
// calendar fills (capture::globFeldwahl, search::globKalenderziel).
inline QString globUebergabe;
// The main window closes without the quit question when the number is 9
// (set by the online update before it ends the program, 0 otherwise).
struct Programmende {
    static constexpr long ohneFrage = 9;
    long globUebergabeNr = 0;
};
inline Programmende globProgrammende;
inline QString globSchnelltext;
inline QString globKalenderDatum;
// The file the mailing dialog attaches: set by a viewer's mail command.
inline QString globMailAnlage;

}  // namespace core
