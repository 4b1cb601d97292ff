#pragma once
// JPEG files of the kinds a reader meets (colour, grey, progressive, CMYK
// as Adobe's programs write it), written through libjpeg in the test: a
// page of 16 x 16 blocks of one colour each, so that every scale of the
// coding and every reduction shows each block's colour at its centre.
#include <QByteArray>
#include <QColor>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace testhilfe {

struct JpegArt {
    const char* name;
    J_COLOR_SPACE raum = JCS_RGB;  // JCS_RGB (stored as YCbCr), JCS_GRAYSCALE or JCS_CMYK
    bool progressiv = false;
};

constexpr int kJpegBlock = 16;

// The colour of the block holding pixel (x, y).
inline QColor jpegBlockfarbe(const JpegArt& a, int x, int y) {
    const int bx = x / kJpegBlock, by = y / kJpegBlock;
    const QColor c((bx * 70 + by * 30) % 256, (bx * 20 + by * 90 + 60) % 256, (bx * 110 + by * 50 + 120) % 256);
    if (a.raum != JCS_GRAYSCALE) return c;
    const int g = (c.red() * 3 + c.green() * 6 + c.blue()) / 10;
    return QColor(g, g, g);
}

namespace intern {
struct JpegFehler {
    jpeg_error_mgr mgr;
    std::jmp_buf sprung;
};
inline void jpegAbbruch(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegFehler*>(c->err)->sprung, 1); }

// libjpeg between setjmp and its long jump: the rows live outside.
inline bool jpegKodieren(jpeg_compress_struct& c, JpegFehler& f, const JpegArt& a, int w, int h,
                         std::vector<JSAMPLE>& zeilen, unsigned char** daten, unsigned long* groesse) {
    if (setjmp(f.sprung)) return false;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, daten, groesse);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = a.raum == JCS_GRAYSCALE ? 1 : a.raum == JCS_CMYK ? 4 : 3;
    c.in_color_space = a.raum;
    jpeg_set_defaults(&c);
    // CMYK is written without conversion, with Adobe's marker.
    if (a.raum == JCS_CMYK) jpeg_set_colorspace(&c, JCS_CMYK);
    jpeg_set_quality(&c, 95, TRUE);
    if (a.progressiv) jpeg_simple_progression(&c);
    c.density_unit = 1;  // 300 x 200 dpi
    c.X_density = 300;
    c.Y_density = 200;
    jpeg_start_compress(&c, TRUE);
    const size_t zeile = size_t(w) * size_t(c.input_components);
    while (c.next_scanline < c.image_height) {
        JSAMPROW z = &zeilen[c.next_scanline * zeile];
        jpeg_write_scanlines(&c, &z, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}
}  // namespace intern

// A w x h page of that layout as JPEG bytes; empty when libjpeg failed.
inline QByteArray jpegVariante(const JpegArt& a, int w, int h) {
    const int k = a.raum == JCS_GRAYSCALE ? 1 : a.raum == JCS_CMYK ? 4 : 3;
    std::vector<JSAMPLE> zeilen(size_t(w) * size_t(h) * size_t(k));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c = jpegBlockfarbe(a, x, y);
            JSAMPLE* p = &zeilen[(size_t(y) * size_t(w) + size_t(x)) * size_t(k)];
            if (k == 1) {
                p[0] = JSAMPLE(c.red());
            } else if (k == 3) {
                p[0] = JSAMPLE(c.red()), p[1] = JSAMPLE(c.green()), p[2] = JSAMPLE(c.blue());
            } else {
                // Inverted inks, as Adobe's programs store them: no black,
                // each ink the colour's own channel.
                p[0] = JSAMPLE(c.red()), p[1] = JSAMPLE(c.green()), p[2] = JSAMPLE(c.blue()), p[3] = 255;
            }
        }
    jpeg_compress_struct c{};
    intern::JpegFehler f{};
    c.err = jpeg_std_error(&f.mgr);
    f.mgr.error_exit = intern::jpegAbbruch;
    unsigned char* daten = nullptr;
    unsigned long groesse = 0;
    const bool gut = intern::jpegKodieren(c, f, a, w, h, zeilen, &daten, &groesse);
    jpeg_destroy_compress(&c);
    QByteArray r = gut ? QByteArray(reinterpret_cast<const char*>(daten), qsizetype(groesse)) : QByteArray();
    std::free(daten);
    return r;
}

// Where a JPEG's entropy-coded data begins: after its first scan header.
inline qsizetype jpegScanAnfang(const QByteArray& j) {
    const qsizetype sos = j.indexOf("\xFF\xDA");
    if (sos < 0) return -1;
    return sos + 2 + ((uint8_t(j[sos + 2]) << 8) | uint8_t(j[sos + 3]));
}

// A sound JPEG made damaged the ways a file gets so: cut right after its
// header, cut part-way, scan bytes overwritten with bits no code has (a
// run of ones) or with a marker that has no place there. Name and bytes.
inline std::vector<std::pair<const char*, QByteArray>> beschaedigteJpegs(const QByteArray& j) {
    const qsizetype anfang = jpegScanAnfang(j);
    const qsizetype daten = j.size() - anfang;
    QByteArray einsen = j, marke = j;
    for (int i = 0; i < 64; ++i) {
        einsen[anfang + daten / 3 + 2 * i] = char(0xFF);
        einsen[anfang + daten / 3 + 2 * i + 1] = 0;
    }
    marke[anfang + daten / 2] = char(0xFF);
    marke[anfang + daten / 2 + 1] = char(0xD3);
    return {{"nach dem Kopf", j.left(anfang)},
            {"bei 10 %", j.left(anfang + daten / 10)},
            {"bei 50 %", j.left(anfang + daten / 2)},
            {"bei 95 %", j.left(anfang + daten * 95 / 100)},
            {"Einsen im Scan", einsen},
            {"Marke im Scan", marke}};
}

// A sound JPEG with bytes beside the picture that libjpeg warns of but that
// leave it whole, as files from scanners and editors have them: five stray
// bytes before a marker, an Adobe (APP14) and a Photoshop (APP13) segment
// whose length ends before their content does. Name and bytes; each decodes
// as the original.
inline std::vector<std::pair<const char*, QByteArray>> heileJpegsMitBeiwerk(const QByteArray& j) {
    const qsizetype dqt = j.indexOf("\xFF\xDB");
    if (dqt < 0) return {};
    const auto davor = [&](const QByteArray& einschub) { return j.left(dqt) + einschub + j.mid(dqt); };
    const QByteArray adobe = QByteArray(
                                 "\xFF\xEE\x00\x07"
                                 "Adobe",
                                 9) +
                             QByteArray("\x00\x64\x00\x00\x00\x00\x01", 7);
    const QByteArray photoshop = QByteArray(
                                     "\xFF\xED\x00\x10"
                                     "Photoshop 3.0\0",
                                     18) +
                                 QByteArray("8BIM\x04\x04\x00\x00\x00\x00\x00\x07\x00\x00", 14);
    return {{"fünf Bytes zwischen Marken", davor(QByteArray("\x01\x02\x03\x04\x05", 5))},
            {"gekürzte APP14", davor(adobe)},
            {"kaputte Photoshop-Daten", davor(photoshop)}};
}

}  // namespace testhilfe
