#pragma once
// Large and crafted picture files for the tests of bounded decoding, written
// without ever holding the picture in memory, and the process's peak memory.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <tiffio.h>
#include <vector>

namespace testhilfe {

// A colour TIFF of w x h pixels at 600 dpi (LZW, bands of colour), written
// row by row.
inline bool grossesTiff(const QString& pfad, uint32_t w, uint32_t h) {
    TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 600.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 600.0f);
    std::vector<uint8_t> zeile(size_t(w) * 3);
    bool gut = true;
    for (uint32_t y = 0; y < h && gut; ++y) {
        if (y % 1000 == 0)
            for (uint32_t x = 0; x < w; ++x) {
                zeile[3 * x] = uint8_t(40 + (y / 1000) * 14);
                zeile[3 * x + 1] = uint8_t(200 - (x / 1000) * 15);
                zeile[3 * x + 2] = 120;
            }
        gut = TIFFWriteScanline(t, zeile.data(), y, 0) >= 0;
    }
    TIFFClose(t);
    return gut;
}

// A TIFF of a few bytes whose tags claim w x h colour pixels in one strip.
inline bool tiffBombe(const QString& pfad, uint32_t w, uint32_t h) {
    TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    uint8_t nichts[16] = {};
    const bool gut = TIFFWriteRawStrip(t, 0, nichts, sizeof nichts) >= 0 && TIFFWriteDirectory(t);
    TIFFClose(t);
    return gut;
}

// A PNG of a few bytes whose header claims w x h colour pixels.
inline QByteArray pngBombe(uint32_t w, uint32_t h) {
    const auto crc = [](const QByteArray& d) {
        uint32_t c = 0xFFFFFFFFu;
        for (char ch : d) {
            c ^= uint8_t(ch);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    const auto be = [](uint32_t v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const auto chunk = [&](const char* typ, const QByteArray& daten) {
        const QByteArray td = QByteArray(typ) + daten;
        return be(uint32_t(daten.size())) + td + be(crc(td));
    };
    QByteArray ihdr = be(w) + be(h);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", QByteArray("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

// The peak resident memory (VmHWM) in MB, and resetting it to what is used
// now; false where the kernel does not allow it.
inline qint64 spitzenspeicherMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith("VmHWM:")) return z.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}
inline bool spitzenspeicherZuruecksetzen() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Under AddressSanitizer the peak counts its shadow memory and quarantine
// too: a bound on what the program itself uses says nothing there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSpitzenspeicherAussagekraeftig = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSpitzenspeicherAussagekraeftig = false;
#else
inline constexpr bool kSpitzenspeicherAussagekraeftig = true;
#endif
#else
inline constexpr bool kSpitzenspeicherAussagekraeftig = true;
#endif
inline constexpr const char* kOhneSpeichergrenze =
    "Unter AddressSanitizer zählt der Spitzenspeicher dessen Schattenspeicher mit: die Speichergrenze wird nur im "
    "gewöhnlichen Build geprüft.";

}  // namespace testhilfe
