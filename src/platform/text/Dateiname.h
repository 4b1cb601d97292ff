#pragma once
// Names that come from outside (attachment file names, typed names, names in
// a zip) before they become part of a path.
#include <QString>

#include <functional>

namespace platform::text {

// A plain file name that stays inside whatever folder it is joined to: only
// the part after the last "/", "\" or ":", no control characters, none of
// <>"|?*, no trailing dots or blanks, no "." or "..", Windows device names
// (CON, NUL, COM1 …) with a "_" in front, at most 255 UTF-8 bytes (the
// extension kept). Nothing left: `ersatz`.
QString sichererDateiname(const QString& name, const QString& ersatz = QStringLiteral("Anhang"));

// True when `name` is already such a name and needs no change.
bool istSichererDateiname(const QString& name);

// `name`, or "name (2).ext", "name (3).ext" … : the first that `vergeben`
// does not report as taken.
QString eindeutigerDateiname(const QString& name, const std::function<bool(const QString&)>& vergeben);

}  // namespace platform::text
