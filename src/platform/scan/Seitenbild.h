#pragma once
// Turns the frames a SANE device sends for one page into a QImage.
#include <QByteArray>
#include <QImage>

#include <sane/sane.h>
#include <vector>

namespace platform::scan {

struct Rahmen {
    SANE_Parameters parameter{};
    QByteArray daten;  // every byte read for this frame
};

// One frame (grey or RGB) or three single-colour frames. Lines that the data
// does not fill completely are dropped (hand scanners send no height). Grey
// 1 bit becomes a mono image, 8 bit grey/RGB stays 8 bit, 16 bit stays 16 bit.
// A null image for frames that are not image data or do not fit together.
QImage seitenbild(const std::vector<Rahmen>& rahmen, double dpi);

}  // namespace platform::scan
