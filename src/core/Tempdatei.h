#pragma once
// A stored document is written back to a file in the work folder TEMP before
// it is shown; its type decides how. The format lists in memory are filled
// once at start by the archives' list loader.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/Globals.h"

namespace core {

// Types that are not pixel images, media types, and types opened with their
// own application: upper-case extensions at positions 0 to count - 1.
inline QStringList globFormate;
inline int16_t globAnzahlFormate = 0;
inline QStringList globMMFormate;
inline int16_t globAnzahlMMFormate = 0;
inline QStringList globFremdformate;
inline int16_t globAnzahlFremdformate = 0;

// Running number of the non-image temporary files of this run.
inline long globDateiZaehler = 0;

// The work folder (an existing "Temp" is used as it is spelled).
QString fTempordner();
// Letters and digits only: anything else never becomes part of a file name.
bool fDokumenttypZulaessig(const QString& typ);
// The file the current document is written to: "Bild." & type for images,
// counter & "Datei." & type otherwise. `fenster` tells apart the files of
// windows that show documents side by side ("" for the shared name).
QString fTempdateiName(const QString& fenster = QString());
QString fTempdateiPfad(const QString& fenster = QString());

// Writes the document's bytes unchanged; an empty type becomes "STP" (an
// image); a non-image raises the counter first. Returns the path written.
// Failures (also a type that is not letters and digits) go to the caller.
QString Tempdatei_schreiben(const QByteArray& dokument, const QString& fenster = QString());
// globIstBild: the type is not in Formate.txt.
void Bildformat_pruefen();
// globIstFremdformat: the type is in FremdFormate.txt.
void Fremdformat_pruefen();

}  // namespace core
