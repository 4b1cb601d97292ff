#pragma once
// Zip files of the mail store: one per mail, the attachments as entries.
// Entry names are UTF-8, plain file names (no folders), unique in their zip;
// contents are deflated. Failures throw platform::Error: 53 a zip, entry or
// source file that does not exist, 76 a missing folder, 75 a zip that cannot
// be read or written.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::zip {

// Adds the file `datei` to the zip at `zipPfad` (created when missing) under
// `eintrag`, or under the file's own name when `eintrag` is empty. The name
// goes through text::sichererDateiname and gets " (2)" … when the zip already
// holds it, so an earlier entry is never replaced. Returns the entry name used.
QString ZipFile(const QString& zipPfad, const QString& datei, const QString& eintrag = {});
// The same with the contents in memory.
QString zipDaten(const QString& zipPfad, const QString& eintrag, const QByteArray& daten);
// Several files in one go, each under its own name; returns the entry names.
QStringList zipDateien(const QString& zipPfad, const QStringList& dateien);

// The entry names in the order of the zip's directory, as stored.
QStringList zipEintraege(const QString& zipPfad);
// The bytes of all entries together, unpacked (read from the directory).
qint64 zipGroesse(const QString& zipPfad);
// The bytes of one entry, by its stored name.
QByteArray zipLesen(const QString& zipPfad, const QString& eintrag);
// Writes every entry into `zielOrdner` (which must exist) under a safe name,
// unique within this run; an existing file of that name is replaced.
// Returns the paths written, in entry order.
QStringList zipEntpacken(const QString& zipPfad, const QString& zielOrdner);

}  // namespace platform::zip
