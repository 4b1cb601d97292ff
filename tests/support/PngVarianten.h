#pragma once
// PNG files of every colour type and depth, written row by row through
// libpng in the test, each with the colour a reader should show for every
// pixel; and a large colour PNG written without holding the picture.
#include <QColor>
#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>
#include <png.h>
#include <vector>

#include "support/Bildvarianten.h"

namespace testhilfe {

// A PNG layout: colour type, bits a sample, a tRNS chunk (one transparent
// grey or colour, or alpha for palette entries), a grey palette, interlace.
struct PngArt {
    const char* name;
    int farbtyp = PNG_COLOR_TYPE_RGB;
    int tiefe = 8;
    bool trns = false;
    bool grauePalette = false;
    bool zeilensprung = false;
};

inline int pngKanaele(const PngArt& a) {
    switch (a.farbtyp) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette
    }
}

// Palette entry i and its alpha (entries of the first half partly transparent).
inline QColor pngPalette(const PngArt& a, int i) {
    return a.grauePalette ? QColor((i * 37) % 256, (i * 37) % 256, (i * 37) % 256)
                          : QColor((i * 37) % 256, (i * 91) % 256, (i * 53) % 256);
}
inline int pngPalettenAlpha(const PngArt& a, int i) {
    const int n = 1 << a.tiefe;
    return a.trns && i < (n + 1) / 2 ? (i * 67 + 20) % 256 : 255;
}

// The pixel whose grey or colour the tRNS chunk makes transparent.
constexpr int kPngDurchsichtigX = 3, kPngDurchsichtigY = 2;

// The colour a pixel of that layout should show (alpha over white).
inline QColor pngFarbe(const PngArt& a, int x, int y) {
    auto s = [&](int c) { return acht(probe(x, y, c, a.tiefe), a.tiefe); };
    const auto ueber = [](int v, int al) { return (v * al + 255 * (255 - al) + 127) / 255; };
    if (a.farbtyp == PNG_COLOR_TYPE_PALETTE) {
        const int i = int(probe(x, y, 0, a.tiefe));
        const QColor c = pngPalette(a, i);
        const int al = pngPalettenAlpha(a, i);
        return QColor(ueber(c.red(), al), ueber(c.green(), al), ueber(c.blue(), al));
    }
    const int k = pngKanaele(a);
    const bool farbe = k >= 3;
    int r = s(0), g = farbe ? s(1) : r, b = farbe ? s(2) : r;
    if (k == 2 || k == 4) {
        const int al = s(k - 1);
        return QColor(ueber(r, al), ueber(g, al), ueber(b, al));
    }
    if (a.trns) {
        bool gleich = true;
        for (int c = 0; c < k; ++c)
            gleich = gleich && probe(x, y, c, a.tiefe) == probe(kPngDurchsichtigX, kPngDurchsichtigY, c, a.tiefe);
        if (gleich) return QColor(255, 255, 255);
    }
    return QColor(r, g, b);
}

// libpng between setjmp and its long jump: the caller's data lives outside.
inline bool pngDurchschreiben(png_structp png, png_infop info, FILE* f,
                              const std::function<void(png_structp, png_infop)>& schreiben) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    schreiben(png, info);
    png_write_end(png, nullptr);
    return true;
}

// A PNG file at `pfad`, its header and rows written by `schreiben`.
inline bool pngSchreiben(const QString& pfad, const std::function<void(png_structp, png_infop)>& schreiben) {
    FILE* f = std::fopen(QFile::encodeName(pfad).constData(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool gut = info && pngDurchschreiben(png, info, f, schreiben);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::fclose(f) == 0 && gut;
}

// Writes a w x h page of that layout at 300 x 200 dpi.
inline bool pngVariante(const QString& pfad, const PngArt& a, int w, int h) {
    // Everything made before libpng may jump back here.
    const int k = pngKanaele(a);
    std::vector<png_color> farben;
    std::vector<png_byte> alphas;
    for (int i = 0; a.farbtyp == PNG_COLOR_TYPE_PALETTE && i < (1 << a.tiefe); ++i) {
        const QColor c = pngPalette(a, i);
        farben.push_back({png_byte(c.red()), png_byte(c.green()), png_byte(c.blue())});
        alphas.push_back(png_byte(pngPalettenAlpha(a, i)));
    }
    png_color_16 durchsichtig{};
    const auto v = [&](int c) { return png_uint_16(probe(kPngDurchsichtigX, kPngDurchsichtigY, c, a.tiefe)); };
    durchsichtig.gray = durchsichtig.red = v(0);
    durchsichtig.green = k >= 3 ? v(1) : 0;
    durchsichtig.blue = k >= 3 ? v(2) : 0;
    std::vector<std::vector<png_byte>> zeilen(static_cast<size_t>(h));
    std::vector<png_bytep> zeiger;
    for (int y = 0; y < h; ++y) {
        std::vector<png_byte>& z = zeilen[size_t(y)];
        z.assign(size_t((int64_t(w) * k * a.tiefe + 7) / 8), 0);
        int64_t bit = 0;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < k; ++c) {
                const uint32_t wert = probe(x, y, c, a.tiefe);
                if (a.tiefe == 16) {
                    z[size_t(bit / 8)] = png_byte(wert >> 8);
                    z[size_t(bit / 8) + 1] = png_byte(wert);
                    bit += 16;
                } else {
                    for (int b = a.tiefe - 1; b >= 0; --b, ++bit)
                        if (wert >> b & 1u) z[size_t(bit / 8)] |= png_byte(0x80 >> (bit % 8));
                }
            }
        zeiger.push_back(z.data());
    }
    return pngSchreiben(pfad, [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), a.tiefe, a.farbtyp,
                     a.zeilensprung ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_pHYs(png, info, 11811, 7874, PNG_RESOLUTION_METER);
        if (!farben.empty()) png_set_PLTE(png, info, farben.data(), int(farben.size()));
        if (a.trns && !alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
        if (a.trns && alphas.empty()) png_set_tRNS(png, info, nullptr, 0, &durchsichtig);
        png_write_info(png, info);
        png_write_image(png, zeiger.data());
    });
}

// The colour of pixel (x, y) of grossesPng: bands every 1000 rows and columns.
inline QColor grossesPngFarbe(int x, int y) { return QColor(40 + (y / 1000) * 14, 200 - (x / 1000) * 15, 120); }

// A colour PNG of w x h pixels (with `alpha` opaque RGBA), written row by row.
inline bool grossesPng(const QString& pfad, uint32_t w, uint32_t h, bool alpha) {
    const int k = alpha ? 4 : 3;
    std::vector<png_byte> zeile(size_t(w) * size_t(k));
    return pngSchreiben(pfad, [&](png_structp png, png_infop info) {
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < h; ++y) {
            if (y % 1000 == 0)
                for (uint32_t x = 0; x < w; ++x) {
                    const QColor c = grossesPngFarbe(int(x), int(y));
                    png_byte* p = &zeile[size_t(x) * size_t(k)];
                    p[0] = png_byte(c.red()), p[1] = png_byte(c.green()), p[2] = png_byte(c.blue());
                    if (alpha) p[3] = 255;
                }
            png_write_row(png, zeile.data());
        }
    });
}

}  // namespace testhilfe
