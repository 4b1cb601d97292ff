#pragma once
// The three format lists of the program folder: Formate.txt (types that are
// not pixel images), MMFormate.txt (sound and video) and FremdFormate.txt
// (types opened with their own application). Windows-1252, one extension a
// line, CR LF. The lists in memory live with the type tests in core.
#include <QString>
#include <QStringList>

#include <cstdint>

#include "core/Tempdatei.h"

namespace archives {

// The program reads at most this many entries of each list.
constexpr int kMaxFormate = 49;

// The file's items: a line end or a comma ends one; blanks around an item and
// a pair of double quotes are dropped. At most `hoechstens` items (-1: all);
// a missing or unreadable file gives none.
QStringList Formatdatei_lesen(const QString& pfad, int hoechstens = -1);
// Replaces the file as a whole, one entry a line; a failure (platform::Error)
// leaves the old file as it was.
void Formatdatei_schreiben(const QString& pfad, const QStringList& eintraege);
// A list file in the program folder, found without regard to case.
QString fFormatdatei(const QString& name);

// One list as the main window loads it: from position 0, up to 49 entries.
void Formatliste_laden(const QString& pfad, QStringList& liste, int16_t& anzahl);
// FremdFormate.txt, Formate.txt, MMFormate.txt, in this order, into their lists.
void Formatlisten_laden();

enum class Anzeigeart { Fremdformat, Pixelbild, Medien, Browser };
// Who asks: the document viewer looks for media among Formate.txt only; the
// capture form also takes a type of MMFormate.txt alone as media; the inbox
// browser never opens foreign formats and compares media without regard to case.
enum class Anzeigeregel { Dokumentanzeige, Erfassung, Postkorb };
// How a document type (upper case) is shown; the first match wins.
Anzeigeart fAnzeigeart(const QString& typ, Anzeigeregel regel = Anzeigeregel::Dokumentanzeige);

}  // namespace archives
