#pragma once
// The document type of an inbox file, as the capture form files it and the
// inbox browser previews it.
#include <QString>

namespace intake {

// The upper-case extension of the file's name, never of its folder, where
// that can serve as a type (1 to 10 letters or digits, not digits alone, as
// in "Rechnung 12.03.2024"); otherwise what its
// content shows, where it is a kind the program shows: a picture ("JPG",
// "TIF", "PNG" ...), "PDF" or "TXT". Neither: throws platform::Error 20009
// naming the file and the reason.
QString Dokumenttyp(const QString& pfad);

}  // namespace intake
