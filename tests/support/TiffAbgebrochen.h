#pragma once
// Damaged TIFF pages made in the test.
#include <QFile>
#include <QString>
#include <cstdint>
#include <tiffio.h>
#include <vector>

namespace testhilfe {

// A page whose writer stopped early, as a scanner that lost its connection
// leaves it: its header claims w x h grey pixels, only the first `zeilen`
// rows were written (the strips after them have no bytes).
inline bool tiffAbgebrochen(const QString& pfad, int w, int h, int zeilen, uint16_t kompression) {
    TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), "wl");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_COMPRESSION, kompression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(4));
    std::vector<uint8_t> zeile(static_cast<size_t>(w));
    bool gut = true;
    for (int y = 0; y < zeilen && gut; ++y) {
        for (int x = 0; x < w; ++x) zeile[size_t(x)] = uint8_t((x * 7 + y * 3) % 256);
        gut = TIFFWriteScanline(t, zeile.data(), uint32_t(y), 0) >= 0;
    }
    gut = gut && TIFFWriteDirectory(t);
    TIFFClose(t);
    return gut;
}

}  // namespace testhilfe
