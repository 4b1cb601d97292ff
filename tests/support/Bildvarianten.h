/*
 * Computes test pictures from pixel coordinates alone, so the expected colour of a pixel is known
 * without decoding the file. For TIFF, tiffVariante packs the samples that probe yields, and
 * tiffFarbe calls the same probe to work out the colour a reader should arrive at. For BMP,
 * bmpVariante and bmpFarbe share bmpProbe in the same way. Palettes, index formulas and default
 * masks are written out separately in writer and expectation, so a change to one side needs the
 * same change on the other. tiffVariante writes to a path and reports success, while bmpVariante
 * returns the bytes of the file and leaves saving them to the caller.
 */
#pragma once
// Small picture files of the less common kinds, written sample by sample in
// the test (TIFF through libtiff, BMP byte by byte), each with the colour a
// reader should show for every pixel.
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tiffio.h>
#include <vector>

namespace testhilfe {

// A TIFF layout: bits and samples a pixel, photometric, compression, tiles,
// planes, byte order and extra (alpha) samples.
struct TiffArt {
    const char* name;
    uint16_t bps = 8, spp = 1, photo = PHOTOMETRIC_MINISBLACK;
    uint16_t kompression = COMPRESSION_NONE;
    bool kacheln = false;
    uint16_t planar = PLANARCONFIG_CONTIG;
    bool bigEndian = false;
    uint16_t alpha = 0;  // EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA: the last sample
    // Only sets the tag: tiffVariante packs the samples as unsigned integers whatever stands here,
    // and tiffFarbe does not look at it.
    uint16_t format = SAMPLEFORMAT_UINT;
    // Has no effect when kacheln is set.
    uint32_t zeilenJeStreifen = 3;
};

// Sample c of pixel (x, y), spread over the whole range of `bps` bits.
inline uint32_t probe(int x, int y, int c, int bps) {
    // 64 bits, because at 32 bits a sample the modulus below is 2^32, which would wrap to 0 in
    // 32-bit arithmetic.
    const uint64_t hoechster = (uint64_t(1) << bps) - 1;
    const uint32_t h = uint32_t((x + 1) * 2654435761u) ^ uint32_t((y + 3) * 40503u) ^ uint32_t((c + 5) * 97u);
    return uint32_t((uint64_t(h) * 2654435761u >> 7) % (hoechster + 1));
}

// Scales a sample of `bps` bits to 0..255, rounded to nearest: at 2 bits, 1 gives (255 + 1) / 3 =
// 85; at 16 bits, 32768 gives 128. The product is formed in 64 bits, as a 32-bit sample times 255
// would overflow.
inline int acht(uint32_t wert, int bps) {
    const uint64_t hoechster = (uint64_t(1) << bps) - 1;
    return int((uint64_t(wert) * 255 + hoechster / 2) / hoechster);
}

// The colour a pixel of that layout should show (alpha over white).
// Unknown photometric values are read by their samples (grey or colour).
inline QColor tiffFarbe(const TiffArt& a, int x, int y) {
    auto s = [&](int c) { return acht(probe(x, y, c, a.bps), a.bps); };
    int r = 0, g = 0, b = 0;
    // Colour samples without the alpha one: grey with alpha has spp 2 and must count as one
    // colour, not fall into the RGB branch.
    const int farben = a.spp - (a.alpha ? 1 : 0);
    if (a.photo == PHOTOMETRIC_PALETTE) {
        const int i = int(probe(x, y, 0, a.bps));
        // Must stay the same formula as the colour map in tiffVariante. The index is the raw
        // sample, not scaled by acht.
        return QColor((i * 37) % 256, (i * 91) % 256, (i * 53) % 256);
    } else if (a.photo == PHOTOMETRIC_SEPARATED) {
        // Black darkens what each ink leaves over: with cyan 51 and black 51, red is 255 * 0.8 *
        // 0.8 = 163.2, so 163.
        const double k = 1 - s(3) / 255.0;
        r = int(std::lround(255 * (1 - s(0) / 255.0) * k));
        g = int(std::lround(255 * (1 - s(1) / 255.0) * k));
        b = int(std::lround(255 * (1 - s(2) / 255.0) * k));
    } else if (a.photo == PHOTOMETRIC_CIELAB || a.photo == PHOTOMETRIC_ICCLAB || a.photo == PHOTOMETRIC_ITULAB) {
        // Lab colours are not converted: the lightness shows as grey.
        r = g = b = s(0);
    } else if (farben >= 3) {
        r = s(0), g = s(1), b = s(2);
    } else {
        // With MINISWHITE a sample of 0 is white, hence the inversion.
        r = g = b = a.photo == PHOTOMETRIC_MINISWHITE ? 255 - s(0) : s(0);
    }
    if (a.alpha) {
        const int al = s(a.spp - 1);
        auto ueber = [&](int v) {
            // Associated alpha: the colour already carries its share.
            const int farbe = a.alpha == EXTRASAMPLE_ASSOCALPHA ? v : v * al / 255;
            // Over white, 255 - al of the background shows through. Unassociated, v = 100 and al =
            // 51 give 20 + 204 = 224. Associated samples come from probe independently of alpha,
            // so the colour may exceed it: 100 + 204 is cut to 255.
            return std::min(255, farbe + (255 - al));
        };
        r = ueber(r), g = ueber(g), b = ueber(b);
    }
    return QColor(r, g, b);
}

// Writes a w x h page of that layout (pages > 1: as many directories).
inline bool tiffVariante(const QString& pfad, const TiffArt& a, int w, int h, int seiten = 1) {
    TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), a.bigEndian ? "wb" : "wl");
    if (!t) return false;
    bool gut = true;
    // Interleaved RGB has three samples a pixel in one plane; with separate planes it is one
    // sample a pixel in three planes.
    const int proPixel = a.planar == PLANARCONFIG_CONTIG ? a.spp : 1;
    const int ebenen = a.planar == PLANARCONFIG_CONTIG ? 1 : a.spp;
    // TIFFWriteDirectory closes a page and begins an empty directory, so the tags are set anew on
    // each round. The samples do not depend on `seite`: all pages show the same picture.
    for (int seite = 0; seite < seiten && gut; ++seite) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, a.bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, a.spp);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, a.format);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, a.photo);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, a.planar);
        TIFFSetField(t, TIFFTAG_COMPRESSION, a.kompression);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0f);
        if (seiten > 1) TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        if (a.photo == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
        if (a.alpha) {
            const uint16_t art[] = {a.alpha};
            // libtiff checks this count against SAMPLESPERPIXEL, which therefore has to be set
            // before.
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), art);
        }
        std::vector<uint16_t> karte[3];
        if (a.photo == PHOTOMETRIC_PALETTE) {
            const int n = 1 << a.bps;
            for (int i = 0; i < n; ++i) {
                // Map entries have 16 bits; times 257 spreads 0..255 over the full range (255 *
                // 257 = 65535) and keeps the 8-bit value in the high byte.
                karte[0].push_back(uint16_t(((i * 37) % 256) * 257));
                karte[1].push_back(uint16_t(((i * 91) % 256) * 257));
                karte[2].push_back(uint16_t(((i * 53) % 256) * 257));
            }
            // libtiff takes 2^bps entries from each array, so BITSPERSAMPLE must already be set.
            // It copies them, and `karte` may end with the page.
            TIFFSetField(t, TIFFTAG_COLORMAP, karte[0].data(), karte[1].data(), karte[2].data());
        }
        // TIFF tile sides must be multiples of 16.
        const int kw = 16, kh = 16;
        if (a.kacheln) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(kw));
            TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(kh));
        } else {
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, a.zeilenJeStreifen);
        }
        // One row (or tile row) of packed samples for plane p.
        auto packen = [&](int y, int x0, int breite, int p) {
            // Rounded up to whole bytes, so each row starts on a byte: 5 pixels of 3 samples at 4
            // bits are 60 bits, 8 bytes.
            std::vector<uint8_t> z(size_t((int64_t(breite) * proPixel * a.bps + 7) / 8), 0);
            int64_t bit = 0;
            for (int x = x0; x < x0 + breite; ++x)
                for (int c = 0; c < proPixel; ++c) {
                    // Tiles at the right and bottom edge are written at full size. With w = 20 the
                    // tile at x = 16 reaches to 31, and pixels 20 to 31 are filled with 0.
                    const uint32_t v = x < w && y < h ? probe(x, y, ebenen > 1 ? p : c, a.bps) : 0;
                    // 16- and 32-bit samples go in as the host orders them; libtiff swaps them
                    // when the file has the other byte order.
                    if (a.bps == 16) {
                        const uint16_t v16 = uint16_t(v);
                        std::memcpy(&z[size_t(bit / 8)], &v16, 2);
                    } else if (a.bps == 32) {
                        const uint32_t v32 = v;
                        std::memcpy(&z[size_t(bit / 8)], &v32, 4);
                    } else {
                        // Highest bit first, across byte borders if need be (12 bits, for
                        // example). This loop advances `bit` itself, so the `continue` skips the
                        // step below.
                        for (int b = a.bps - 1; b >= 0; --b, ++bit)
                            if (v >> b & 1u) z[size_t(bit / 8)] |= uint8_t(0x80 >> (bit % 8));
                        continue;
                    }
                    bit += a.bps;
                }
            return z;
        };
        for (int p = 0; p < ebenen && gut; ++p) {
            if (a.kacheln) {
                for (int ty = 0; ty < h && gut; ty += kh)
                    for (int tx = 0; tx < w && gut; tx += kw) {
                        std::vector<uint8_t> kachel;
                        for (int y = ty; y < ty + kh; ++y) {
                            const auto z = packen(y, tx, kw, p);
                            kachel.insert(kachel.end(), z.begin(), z.end());
                        }
                        gut = TIFFWriteTile(t, kachel.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p)) >= 0;
                    }
            } else {
                for (int y = 0; y < h && gut; ++y) {
                    // Not const: libtiff may swap the bytes inside the buffer it is given.
                    auto z = packen(y, 0, w, p);
                    gut = TIFFWriteScanline(t, z.data(), uint32_t(y), uint16_t(p)) >= 0;
                }
            }
        }
        gut = gut && TIFFWriteDirectory(t);
    }
    // Also reached after a failed write, so the handle is released either way.
    TIFFClose(t);
    return gut;
}

// A BMP layout: header size (12 core, 40 info, 108 V4, 124 V5), bits a
// pixel, compression (0 RGB, 3 bit fields, 6 alpha bit fields), the masks of
// bit fields, and top-down rows (negative height).
struct BmpArt {
    const char* name;
    int kopf = 40;
    int bpp = 24;
    int kompression = 0;
    uint32_t masken[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    // Needs a header of 40 bytes or more: the 12-byte one is written without the negative height
    // that marks this order.
    bool obenNachUnten = false;
};

inline QColor bmpProbe(int x, int y) {
    return QColor((x * 53 + y * 7) % 256, (x * 11 + y * 71) % 256, (x * 29 + y * 43) % 256);
}

// The colour that pixel shows after its masks (or palette) took it.
inline QColor bmpFarbe(const BmpArt& a, int x, int y) {
    const QColor c = bmpProbe(x, y);
    if (a.bpp <= 8) {
        const int n = 1 << a.bpp;
        const int i = (x + y) % n;
        // A ramp, red rising and green falling: with 4 colours, index 1 is (85, 170, 128).
        // bmpVariante writes the same palette and the same index (x + y) % n.
        return QColor(i * 255 / (n - 1), (n - 1 - i) * 255 / (n - 1), 128);
    }
    uint32_t m[3] = {a.masken[0], a.masken[1], a.masken[2]};
    if (a.kompression == 0) {
        if (a.bpp == 16)
            m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
        else
            return c;
    }
    // Repeats the loss of the narrower field: red 200 in 5 bits is stored as 200 * 31 / 255 = 24
    // and comes back as (24 * 255 + 15) / 31 = 197. The first division truncates exactly as in
    // bmpVariante. Each colour mask needs at least one bit, since `hoechster` is a divisor.
    const int werte[3] = {c.red(), c.green(), c.blue()};
    int aus[3];
    for (int k = 0; k < 3; ++k) {
        int bits = 0;
        for (uint32_t v = m[k]; v; v >>= 1) bits += v & 1u;
        const int hoechster = (1 << bits) - 1;
        const int q = werte[k] * hoechster / 255;
        aus[k] = (q * 255 + hoechster / 2) / hoechster;
    }
    return QColor(aus[0], aus[1], aus[2]);
}

inline QByteArray bmpVariante(const BmpArt& a, int w, int h) {
    QByteArray kopf, daten;
    auto le16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    // Takes 64 bits signed so that a negative height comes out in two's complement: -2 becomes FE
    // FF FF FF.
    auto le32 = [](QByteArray& b, int64_t v) {
        for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
    };
    const int farben = a.bpp <= 8 ? 1 << a.bpp : 0;
    if (a.kopf == 12) {
        le32(kopf, 12);
        le16(kopf, w);
        le16(kopf, h);
        le16(kopf, 1);
        le16(kopf, a.bpp);
    } else {
        le32(kopf, a.kopf);
        le32(kopf, w);
        le32(kopf, a.obenNachUnten ? -h : h);
        le16(kopf, 1);
        le16(kopf, a.bpp);
        le32(kopf, a.kompression);
        le32(kopf, 0);
        le32(kopf, 11811);  // 300 dpi
        le32(kopf, 11811);
        le32(kopf, farben);
        le32(kopf, 0);
        // Each step fills the header up to the next size: 40 + 12 = 52, + 4 = 56, + 52 = 108, + 16
        // = 124. The bytes appended must add up to a.kopf, which the first field announces.
        if (a.kopf >= 52)
            for (int k = 0; k < 3; ++k) le32(kopf, a.masken[k]);
        if (a.kopf >= 56) le32(kopf, a.masken[3]);
        if (a.kopf >= 108) {
            le32(kopf, 0x73524742);  // 'sRGB'
            kopf.append(QByteArray(36 + 12, '\0'));
        }
        if (a.kopf >= 124) {
            le32(kopf, 4);  // intent
            le32(kopf, 0);
            le32(kopf, 0);
            le32(kopf, 0);
        }
    }
    // Bit fields of a 40-byte header follow it.
    QByteArray masken;
    if (a.kopf == 40 && (a.kompression == 3 || a.kompression == 6))
        for (int k = 0; k < (a.kompression == 6 ? 4 : 3); ++k) le32(masken, a.masken[k]);
    QByteArray palette;
    for (int i = 0; i < farben; ++i) {
        const QColor c(i * 255 / (farben - 1), (farben - 1 - i) * 255 / (farben - 1), 128);
        palette.append(char(c.blue())).append(char(c.green())).append(char(c.red()));
        // Entries are blue, green, red; only the 12-byte header goes without the fourth, empty
        // byte.
        if (a.kopf != 12) palette.append('\0');
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and fill 16.
    const int zeile = ((w * a.bpp + 31) / 32) * 4;
    for (int i = 0; i < h; ++i) {
        // BMP rows normally run from the bottom up: with h = 3 the file holds rows 2, 1, 0.
        const int y = a.obenNachUnten ? i : h - 1 - i;
        QByteArray z(zeile, '\0');
        for (int x = 0; x < w; ++x) {
            const QColor c = bmpProbe(x, y);
            if (a.bpp <= 8) {
                const int idx = (x + y) % farben;
                const int bit = x * a.bpp;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 is shifted by 4 and
                // x = 1 by 0. The OR relies on the row starting as zeros.
                z[bit / 8] = char(uint8_t(z[bit / 8]) | uint8_t(idx << (8 - a.bpp - bit % 8)));
                continue;
            }
            uint32_t m[4] = {a.masken[0], a.masken[1], a.masken[2], a.masken[3]};
            if (a.kompression == 0 && a.bpp == 16) m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F, m[3] = 0;
            uint32_t v = 0;
            if (a.kompression == 0 && a.bpp != 16) {
                const int n = a.bpp / 8;
                z[n * x] = char(c.blue());
                z[n * x + 1] = char(c.green());
                z[n * x + 2] = char(c.red());
                // Padding, not alpha: bmpFarbe expects the plain colour for these pixels.
                if (n == 4) z[n * x + 3] = char(0);
                continue;
            }
            // Alpha is full for every pixel, which is why bmpFarbe can leave the fourth mask out.
            const int werte[4] = {c.red(), c.green(), c.blue(), 255};
            for (int k = 0; k < 4; ++k) {
                // An absent mask must be skipped, or the search for its lowest set bit would find
                // none.
                if (!m[k]) continue;
                int schieben = 0, bits = 0;
                while (!(m[k] >> schieben & 1u)) ++schieben;
                // Counts one unbroken run, while bmpFarbe counts all set bits; the two agree only
                // for masks without gaps. Green 200 under 0x07E0 has shift 5 and 6 bits: 200 * 63
                // / 255 = 49, stored as 49 << 5.
                for (uint32_t q = m[k] >> schieben; q & 1u; q >>= 1) ++bits;
                v |= uint32_t(werte[k] * ((1 << bits) - 1) / 255) << schieben;
            }
            for (int b = 0; b < a.bpp / 8; ++b) z[a.bpp / 8 * x + b] = char((v >> (8 * b)) & 0xFF);
        }
        daten += z;
    }
    QByteArray datei("BM");
    // The pixel data begin after the 14-byte file header and all that follows it: 14 + 40 = 54 for
    // plain 24 bits, 66 with three masks behind the header.
    const int anfang = 14 + kopf.size() + masken.size() + palette.size();
    le32(datei, anfang + daten.size());
    le32(datei, 0);
    le32(datei, anfang);
    return datei + kopf + masken + palette + daten;
}

}  // namespace testhilfe
