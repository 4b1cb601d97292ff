#pragma once
// Edits of a page image in memory, as the viewer and capture tool bars call
// them. Each returns the changed image and keeps its depth (1, 8 or 24 bits).
#include <QColor>
#include <QImage>

namespace platform::imaging {

// Angle in hundredths of a degree, positive turns clockwise. With
// `vergroessern` the image grows to hold the whole turned page; otherwise it
// keeps its size. Uncovered corners take the fill colour.
QImage drehen(const QImage& bild, int hundertstelGrad, bool vergroessern, const QColor& fuellfarbe);
// Upside down (top row becomes the bottom row).
QImage kippen(const QImage& bild);
// Left to right.
QImage spiegeln(const QImage& bild);
QImage invertieren(const QImage& bild);
// Amounts -100 .. 100 (percent), relative to the image as it is.
QImage helligkeit(const QImage& bild, int betrag);
QImage kontrast(const QImage& bild, int betrag);

// A colour as the platform writes it: &HBBGGRR (red in the low byte).
QColor farbeAusBgr(long bgr);

}  // namespace platform::imaging
