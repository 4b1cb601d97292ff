#pragma once
// Pages shown first at the size shown: waiting for the larger copy, and
// comparing what a control draws with the file's own pixels.
#include <QImage>
#include <QSignalSpy>

#include "platform/imaging/BildControl.h"

namespace testhilfe {

// Waits until the control's larger copy of the page shown has arrived.
inline bool warteAufKopie(platform::imaging::BildControl& c) {
    if (!c.kopieAusstehend()) return true;
    QSignalSpy da(&c, &platform::imaging::BildControl::KopieDa);
    return da.wait(10000) || !c.kopieAusstehend();
}

// What the control shows once the part at the file's own pixels that its
// paint asked for has arrived.
inline QImage gezeigtNaeher(platform::imaging::BildControl& c) {
    const QImage vorher = c.viewport()->grab().toImage();
    if (!c.ausschnittAusstehend()) return vorher;
    QSignalSpy da(&c, &platform::imaging::BildControl::AusschnittDa);
    da.wait(10000);
    return c.viewport()->grab().toImage();
}

// Pixels of the grab at (x0 + i, y) that are not the file's (x1 + i, yf), i in [0, n).
inline int fremdePixel(const QImage& grab, int x0, int y, const QImage& datei, int x1, int yf, int n) {
    int fremd = 0;
    for (int i = 0; i < n; ++i)
        if (grab.pixelColor(x0 + i, y) != datei.pixelColor(x1 + i, yf)) ++fremd;
    return fremd;
}

}  // namespace testhilfe
