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

// The work folder (an existing "Temp" is used as it is spelled). Documents
// lie there decrypted: the folder is kept at mode 0700 and every file
// written into it gets 0600.
QString fTempordner();
// A folder in or under TEMP, created (with its parents) at mode 0700;
// an existing one of ours is set to 0700. False when that fails.
bool Tempordner_sichern(const QString& ordner);
// Writes a file in TEMP, replacing one of that name, mode 0600. Failures by
// their cause (61 disk full, 70 no permission ...); a half file is removed.
void Tempdatei_anlegen(const QString& pfad, const QByteArray& inhalt);
// Makes a copy in TEMP (replacing one of that name), mode 0600.
void Tempkopie_anlegen(const QString& quelle, const QString& ziel);
// Removes everything in TEMP, subfolders included, but the files in
// `verschonen`: leftovers of a run that ended without emptying it (a crash,
// a kill). Returns how many entries were removed. Only under the checks of
// Tempreste_entfernen (Programmstart.h): another running program may use it.
int Tempordner_leeren(const QStringList& verschonen = {});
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
