#pragma once
// Printing the inbox document the capture form shows, before it is filed.
#include <QSize>

namespace capture {

// The page box of the capture print in dots at 600 per inch: 7.5 inches
// across, 13.5 (legal) or 10.5 inches along the long side, which stands
// upright in portrait.
QSize Druckbox(int orientation, int paperSize);
// A page of `bitmap` pixels fitted into `box` with its own proportions: the
// side that meets the box fills it, the other follows (halves to even).
QSize Druckgroesse(QSize bitmap, QSize box);

}  // namespace capture
