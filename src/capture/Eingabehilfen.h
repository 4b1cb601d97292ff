#pragma once
// State of the capture form's entry aids that other parts of the form read.
#include <QStringList>

// globFokusFeld, set here, read by the recognition.
#include "capture/Texterkennung.h"

namespace capture {

// The last text of each "Text" entry box, by box index, written when the box
// loses the focus and brought back with Ctrl+T; it lives for the program run,
// across documents and archives.
inline QStringList globLetzteEingaben;

// The index of the entry box that receives the calendar's date, or whose
// text is being dragged onto the keyword.
struct Feldwahl {
    long globUebergabeNr = 0;
};
inline Feldwahl globFeldwahl;

}  // namespace capture
