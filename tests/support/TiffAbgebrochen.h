#pragma once
// Damaged TIFF pages made in the test.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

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

// A w x h RGB page whose rows per strip claim more rows than its height
// while its one strip holds only `zeilen` of them (each byte `wert`);
// `danach` follows the file, bytes a reader must not show as the page.
// Call it in ASSERT_NO_FATAL_FAILURE.
inline void tiffKurzerStreifen(const QString& pfad, int w, int h, int zeilen, uint8_t wert, const QByteArray& danach) {
    TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(0x7FFFFFFF));
    std::vector<uint8_t> streifen(size_t(w) * 3 * size_t(zeilen), wert);
    ASSERT_GE(TIFFWriteRawStrip(t, 0, streifen.data(), tmsize_t(streifen.size())), 0);
    ASSERT_TRUE(TIFFWriteDirectory(t));
    TIFFClose(t);
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(danach);
}

}  // namespace testhilfe
