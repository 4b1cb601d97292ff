#pragma once
// Large and crafted picture files for the tests of bounded decoding, written
// without ever holding the picture in memory, and the process's peak memory.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <tiffio.h>
#include <vector>
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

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

namespace intern {
inline QByteArray pngChunk(const char* typ, const QByteArray& daten) {
    const auto be = [](uint32_t v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const QByteArray td = QByteArray(typ) + daten;
    return be(uint32_t(daten.size())) + td +
           be(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(td.constData()), uInt(td.size()))));
}
}  // namespace intern

// A PNG of w x h black pixels of that colour type and depth, its rows
// compressed as they are made: never a row in memory, whatever its width;
// `zeilensprung`: interlaced, its seven passes one after another.
inline bool pngGestreamt(const QString& pfad, uint32_t w, uint32_t h, int farbtyp, int tiefe,
                         bool zeilensprung = false) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const int kanaele = farbtyp == 2 ? 3 : farbtyp == 6 ? 4 : farbtyp == 4 ? 2 : 1;
    const auto zeile = [&](quint64 breite) { return (breite * quint64(kanaele) * quint64(tiefe) + 7) / 8 + 1; };
    quint64 rest = zeile(w) * h;
    if (zeilensprung) {
        // Adam7: start and step across and down of each pass; an empty pass has no rows.
        const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
        const int y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
        rest = 0;
        for (int p = 0; p < 7; ++p) {
            const quint64 spalten = w > uint32_t(x0[p]) ? (w - x0[p] + dx[p] - 1) / dx[p] : 0;
            const quint64 zeilen = h > uint32_t(y0[p]) ? (h - y0[p] + dy[p] - 1) / dy[p] : 0;
            if (spalten > 0) rest += zeilen * zeile(spalten);
        }
    }
    QByteArray ihdr(13, '\0');
    qToBigEndian(w, ihdr.data());
    qToBigEndian(h, ihdr.data() + 4);
    ihdr[8] = char(tiefe);
    ihdr[9] = char(farbtyp);
    ihdr[12] = char(zeilensprung ? 1 : 0);
    f.write(QByteArray("\x89PNG\r\n\x1A\n", 8) + intern::pngChunk("IHDR", ihdr));
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) return false;
    std::vector<Bytef> nullen(1 << 20, 0), aus(1 << 20);
    bool gut = true;
    for (int fluss = Z_NO_FLUSH; gut && fluss != Z_FINISH;) {
        const quint64 n = std::min<quint64>(rest, nullen.size());
        rest -= n;
        fluss = rest == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = nullen.data();
        z.avail_in = uInt(n);
        do {
            z.next_out = aus.data();
            z.avail_out = uInt(aus.size());
            const int r = deflate(&z, fluss);
            gut = r != Z_STREAM_ERROR;
            const qsizetype m = qsizetype(aus.size() - z.avail_out);
            if (m > 0) f.write(intern::pngChunk("IDAT", QByteArray(reinterpret_cast<const char*>(aus.data()), m)));
        } while (gut && z.avail_out == 0);
    }
    deflateEnd(&z);
    f.write(intern::pngChunk("IEND", {}));
    return gut && f.flush();
}

// A GIF of w x h black pixels (two colours), `zeilensprung` interlaced, its
// LZW codes written as they are made.
inline bool gifGestreamt(const QString& pfad, uint16_t w, uint16_t h, bool zeilensprung) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const auto le = [](uint16_t v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); };
    f.write(QByteArray("GIF89a") + le(w) + le(h) + QByteArray("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9));
    f.write(QByteArray(1, ',') + le(0) + le(0) + le(w) + le(h) + QByteArray(1, char(zeilensprung ? 0x40 : 0)) +
            QByteArray(1, char(2)));
    // Codes packed from the lowest bit, in blocks of 255 bytes.
    QByteArray block;
    uint32_t bits = 0;
    int anzahl = 0;
    const auto ausgeben = [&](int code, int breite) {
        bits |= uint32_t(code) << anzahl;
        anzahl += breite;
        while (anzahl >= 8) {
            block.append(char(bits & 0xFF));
            bits >>= 8;
            anzahl -= 8;
            if (block.size() == 255) {
                f.write(QByteArray(1, char(255)) + block);
                block.clear();
            }
        }
    };
    constexpr int kLoeschen = 4, kEnde = 5;
    std::vector<int> nachNull(4096, -1);  // the code of (code, pixel 0), as every pixel is 0
    int naechster = 6, breite = 3;
    ausgeben(kLoeschen, breite);
    int praefix = 0;
    for (quint64 i = 1; i < quint64(w) * h; ++i) {
        if (nachNull[size_t(praefix)] >= 0) {
            praefix = nachNull[size_t(praefix)];
            continue;
        }
        ausgeben(praefix, breite);
        if (naechster < 4096) {
            if (naechster == (1 << breite)) ++breite;
            nachNull[size_t(praefix)] = naechster++;
        } else {
            ausgeben(kLoeschen, breite);
            std::fill(nachNull.begin(), nachNull.end(), -1);
            naechster = 6;
            breite = 3;
        }
        praefix = 0;
    }
    ausgeben(praefix, breite);
    ausgeben(kLoeschen, breite);
    ausgeben(kEnde, 3);
    if (anzahl > 0) ausgeben(0, 8 - anzahl);
    if (!block.isEmpty()) f.write(QByteArray(1, char(block.size())) + block);
    f.write(QByteArray("\x00\x3B", 2));
    return f.flush();
}

// A fax-coded (CCITT G4) TIFF page of w x h that claims `proben` samples a
// pixel, with neither RowsPerStrip nor StripByteCounts: a few hundred bytes.
inline QByteArray tiffFaxMitProben(uint16_t w, uint16_t h, uint16_t proben) {
    QByteArray t("II*\x00\x08\x00\x00\x00", 8);
    const auto u16 = [&](uint16_t v) { t.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
    const struct {
        uint16_t tag, typ;
        uint32_t wert;
    } eintraege[] = {{256, 3, w},     {257, 3, h}, {258, 3, 1}, {259, 3, 4}, {262, 3, 0}, {273, 4, 8 + 2 + 7 * 12 + 4},
                     {277, 3, proben}};
    u16(7);
    for (const auto& e : eintraege) {
        u16(e.tag);
        u16(e.typ);
        u32(1);
        if (e.typ == 3) {
            u16(uint16_t(e.wert));
            u16(0);
        } else {
            u32(e.wert);
        }
    }
    u32(0);
    // White rows in G4: a vertical mode code (1) a row, then the end mark.
    t.append(QByteArray(64, char(0xFF)));
    t.append(QByteArray("\x00\x10\x01", 3));
    return t;
}

namespace intern {
struct JpegSchreibfehler {
    jpeg_error_mgr mgr;
    std::jmp_buf sprung;
};
inline void jpegSchreibAbbruch(j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegSchreibfehler*>(c->err)->sprung, 1);
}
inline bool jpegDurchschreiben(jpeg_compress_struct& c, JpegSchreibfehler& f, FILE* datei, uint32_t w, uint32_t h,
                               std::vector<JSAMPLE>& zeile) {
    if (setjmp(f.sprung)) return false;
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, datei);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        const uint32_t y = c.next_scanline;
        if (y % 1000 == 0)
            for (uint32_t x = 0; x < w; ++x) {
                zeile[3 * x] = JSAMPLE(40 + (y / 1000) * 14);
                zeile[3 * x + 1] = JSAMPLE(200 - (x / 1000) * 15);
                zeile[3 * x + 2] = 120;
            }
        JSAMPROW z = zeile.data();
        jpeg_write_scanlines(&c, &z, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}
}  // namespace intern

// A baseline colour JPEG of w x h pixels with the bands of grossesTiff,
// written row by row.
inline bool grossesJpeg(const QString& pfad, uint32_t w, uint32_t h) {
    FILE* datei = std::fopen(QFile::encodeName(pfad).constData(), "wb");
    if (!datei) return false;
    jpeg_compress_struct c{};
    intern::JpegSchreibfehler f{};
    c.err = jpeg_std_error(&f.mgr);
    f.mgr.error_exit = intern::jpegSchreibAbbruch;
    std::vector<JSAMPLE> zeile(size_t(w) * 3);
    const bool gut = intern::jpegDurchschreiben(c, f, datei, w, h, zeile);
    jpeg_destroy_compress(&c);
    return std::fclose(datei) == 0 && gut;
}

// The JPEG `jpeg` with the size its frame header claims set to w x h.
inline QByteArray jpegMitMassen(QByteArray jpeg, uint16_t w, uint16_t h) {
    for (qsizetype i = 2; i + 9 < jpeg.size();) {
        const int marker = uint8_t(jpeg[i + 1]);
        const int laenge = (uint8_t(jpeg[i + 2]) << 8) | uint8_t(jpeg[i + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            jpeg[i + 5] = char(h >> 8), jpeg[i + 6] = char(h & 0xFF);
            jpeg[i + 7] = char(w >> 8), jpeg[i + 8] = char(w & 0xFF);
            return jpeg;
        }
        i += 2 + laenge;
    }
    return {};
}

// A TIFF of a few bytes whose one strip claims w x h pixels of `proben`
// samples of `bits` each (LZW): its decoded strip is what it claims.
inline bool tiffStreifenBombe(const QString& pfad, uint32_t w, uint32_t h, uint16_t proben, uint16_t bits) {
    TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, proben);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, proben >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    if (proben == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    uint8_t nichts[16] = {};
    const bool gut = TIFFWriteRawStrip(t, 0, nichts, sizeof nichts) >= 0 && TIFFWriteDirectory(t);
    TIFFClose(t);
    return gut;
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
