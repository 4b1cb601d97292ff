#pragma once
// TIFF pages stored in each of the eight orientations the ORIENTATION tag
// names, written through libtiff: the samples are laid out so that the
// page turned and mirrored as the tag says is always the same upright
// picture, 40 x 30 pixels of 2 x 2 blocks, each block of its own colour
// (left half reddish, right half bluish, darker towards the bottom).
#include <QColor>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <tiffio.h>
#include <vector>

namespace testhilfe {

constexpr int kAufrechtW = 40, kAufrechtH = 30;

// The upright picture's colour at (x, y).
inline QColor aufrechteFarbe(int x, int y) {
    const int bx = x / 2, by = y / 2;
    return x < kAufrechtW / 2 ? QColor(200 + bx * 5, 10 + by * 12, 20 + bx * 3)
                              : QColor(10 + by * 12, 60 + bx * 4, 150 + by * 6);
}

// Where stored pixel (x, y) of a w x h stored page shows on the upright one.
inline void aufrechtAus(uint16_t ausrichtung, int w, int h, int x, int y, int& ux, int& uy) {
    switch (ausrichtung) {
    case ORIENTATION_TOPRIGHT: ux = w - 1 - x, uy = y; break;
    case ORIENTATION_BOTRIGHT: ux = w - 1 - x, uy = h - 1 - y; break;
    case ORIENTATION_BOTLEFT: ux = x, uy = h - 1 - y; break;
    case ORIENTATION_LEFTTOP: ux = y, uy = x; break;
    case ORIENTATION_RIGHTTOP: ux = h - 1 - y, uy = x; break;
    case ORIENTATION_RIGHTBOT: ux = h - 1 - y, uy = w - 1 - x; break;
    case ORIENTATION_LEFTBOT: ux = y, uy = w - 1 - x; break;
    default: ux = x, uy = y; break;
    }
}

// Writes the upright picture stored in that orientation, at 300 dpi across
// and 200 dpi down the stored rows: RGB with LZW, or (`ycbcr`) as
// uncompressed YCbCr samples, a layout only libtiff's RGBA reader reads.
inline bool tiffAusgerichtet(const QString& pfad, uint16_t ausrichtung, bool ycbcr = false) {
    const bool quer = ausrichtung >= ORIENTATION_LEFTTOP;
    const int w = quer ? kAufrechtH : kAufrechtW, h = quer ? kAufrechtW : kAufrechtH;
    TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ausrichtung);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(4));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0f);
    if (ycbcr) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(1), uint16_t(1));
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    }
    std::vector<uint8_t> zeile(size_t(w) * 3);
    bool gut = true;
    for (int y = 0; y < h && gut; ++y) {
        for (int x = 0; x < w; ++x) {
            int ux = 0, uy = 0;
            aufrechtAus(ausrichtung, w, h, x, y, ux, uy);
            const QColor c = aufrechteFarbe(ux, uy);
            uint8_t* p = &zeile[size_t(x) * 3];
            if (ycbcr) {
                // ITU-R BT.601, libtiff's default coefficients and full range.
                const double r = c.red(), g = c.green(), b = c.blue();
                const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
                const auto byte = [](double v) { return uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); };
                p[0] = byte(luma), p[1] = byte((b - luma) / 1.772 + 128), p[2] = byte((r - luma) / 1.402 + 128);
            } else {
                p[0] = uint8_t(c.red()), p[1] = uint8_t(c.green()), p[2] = uint8_t(c.blue());
            }
        }
        gut = TIFFWriteScanline(t, zeile.data(), uint32_t(y), 0) >= 0;
    }
    gut = gut && TIFFWriteDirectory(t);
    TIFFClose(t);
    return gut;
}

}  // namespace testhilfe
