#pragma once
// Writing a folder onto a recordable disc, the desktop's counterpart of the
// shell's CD burning: a per-user staging folder whose content becomes the
// disc's root, written with xorriso (started with an argument vector) to an
// optical drive or into an ISO 9660 image file.
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::shell {

// xorriso on PATH; empty when it is not installed.
QString xorrisoProgramm();
// The staging folder: "Belegarium/Brennbereich" in the user's XDG data
// folder, created when missing; empty when it cannot be made.
QString brennbereich();
// The optical drives xorriso finds ("/dev/sr0" …), in its order.
QStringList optischeLaufwerke();
// Tests replace the drive search; nullptr restores xorriso's.
void setzeLaufwerkssuche(std::function<QStringList()> suche);

// A volume name as ISO 9660 takes it: upper case, A-Z 0-9 _, at most 32.
QString volumenname(const QString& name);

// Called while xorriso works; false cancels the write.
using Fortgang = std::function<bool()>;
// The folder's content as the root of a new image file; an existing file
// there is replaced only by a complete image. Throws platform::Error 57 with
// xorriso's own message when it fails, 18 when cancelled, 47601 without
// xorriso; nothing is written then.
void abbildSchreiben(const QString& ordner, const QString& datei, const QString& volumen,
                     const Fortgang& fortgang = {});
// The same onto the medium in the drive, which is ejected afterwards.
void laufwerkBeschreiben(const QString& ordner, const QString& laufwerk, const QString& volumen,
                         const Fortgang& fortgang = {});

}  // namespace platform::shell
