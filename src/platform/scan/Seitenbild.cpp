/*
 * Turns the raw frames of one scanned page into a single QImage. The number of frames picks the
 * path: one frame holds the whole page, three frames hold one colour each and are woven together.
 * Both paths first work out how many full lines the data holds, then copy or convert line by line,
 * and give a null image when the frames cannot be used. The resolution is attached at the end, to
 * a valid image only.
 */
#include "platform/scan/Seitenbild.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::scan {
namespace {

// The frame type as the backend sent it: backends send types the enum does
// not list (compressed frames), and reading such a value as the enum is
// undefined.
int rahmenart(const SANE_Parameters& p) {
    static_assert(sizeof(p.format) == sizeof(int));
    int v;
    std::memcpy(&v, &p.format, sizeof v);
    return v;
}

// Only an RGB frame interleaves three samples per pixel; grey and the single-colour frames carry
// one.
int kanaeleVon(int f) { return f == SANE_FRAME_RGB ? 3 : 1; }

// Lines that the data fills completely; 0 when the frame cannot be read.
int zeilenVon(const Rahmen& r) {
    const SANE_Parameters& p = r.parameter;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return 0;
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0) return 0;
    // Bytes one line needs at least, rounded up to whole bytes and computed in 64 bit: 2550 pixels
    // at 1 bit grey need (2550 + 7) / 8 = 319. A device may send wider lines, but not narrower
    // ones.
    const qint64 noetig = (qint64(p.pixels_per_line) * kanaeleVon(rahmenart(p)) * p.depth + 7) / 8;
    if (p.bytes_per_line < noetig) return 0;
    qint64 zeilen = r.daten.size() / p.bytes_per_line;
    // A negative height means the device did not know it, so the data alone decides: 1000 bytes at
    // 300 per line give 3 lines, and the last 100 bytes are dropped.
    if (p.lines >= 0) zeilen = std::min<qint64>(zeilen, p.lines);
    return static_cast<int>(zeilen);
}

// Steps by the device's line length, padding included. y must be below zeilenVon(r), or the
// pointer leaves the data.
const uchar* zeile(const Rahmen& r, int y) {
    return reinterpret_cast<const uchar*>(r.daten.constData()) + qint64(y) * r.parameter.bytes_per_line;
}

// Sample c of pixel x in a line of interleaved colour channels, scaled to
// 16 bit. At 1 bit a set bit is a lit channel (grey line art is the other way
// round and copied as it is).
quint16 probe(const uchar* z, int x, int c, int kanaele, int tiefe) {
    // Samples are counted across the whole line. At 1 bit, pixel 3, channel 1 of 3 is sample 10:
    // byte 1, mask 0x80 >> 2 = 0x20.
    const int i = x * kanaele + c;
    switch (tiefe) {
    case 1: return (z[i >> 3] & (0x80 >> (i & 7))) ? 0xFFFF : 0;
    // 257 spreads 0..255 over the full 0..65535 (255 * 257 = 65535), and a later shift by 8 gives
    // the same byte back.
    case 8: return static_cast<quint16>(z[i] * 257);
    default: {
        quint16 v;
        std::memcpy(&v, z + 2 * i, 2);  // SANE sends 16 bit in host order
        return v;
    }
    }
}

QImage einRahmen(const Rahmen& r) {
    const SANE_Parameters& p = r.parameter;
    const int h = zeilenVon(r);
    const int w = p.pixels_per_line;
    if (h <= 0) return {};
    if (rahmenart(p) == SANE_FRAME_GRAY) {
        const QImage::Format f = p.depth == 1   ? QImage::Format_Mono
                                 : p.depth == 8 ? QImage::Format_Grayscale8
                                                : QImage::Format_Grayscale16;
        QImage bild(w, h, f);
        if (bild.isNull()) return {};
        // In SANE line art a set bit is black, so index 0 is white and index 1 black; the bits can
        // then be copied unchanged.
        if (p.depth == 1) bild.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        const qsizetype bytes = (qsizetype(w) * p.depth + 7) / 8;
        // Line by line, because the strides differ: QImage pads lines to 4 bytes, so 319 data
        // bytes occupy 320.
        for (int y = 0; y < h; ++y) std::memcpy(bild.scanLine(y), zeile(r, y), bytes);
        return bild;
    }
    if (rahmenart(p) != SANE_FRAME_RGB) return {};
    if (p.depth == 8) {
        QImage bild(w, h, QImage::Format_RGB888);
        if (bild.isNull()) return {};
        for (int y = 0; y < h; ++y) std::memcpy(bild.scanLine(y), zeile(r, y), qsizetype(w) * 3);
        return bild;
    }
    // Depth 8 has returned above and zeilenVon lets only 1, 8 and 16 through, so this is 16 or 1
    // bit.
    const bool tief = p.depth == 16;
    QImage bild(w, h, tief ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (bild.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        const uchar* z = zeile(r, y);
        if (tief) {
            auto* ziel = reinterpret_cast<QRgba64*>(bild.scanLine(y));
            for (int x = 0; x < w; ++x)
                ziel[x] = qRgba64(probe(z, x, 0, 3, 16), probe(z, x, 1, 3, 16), probe(z, x, 2, 3, 16), 0xFFFF);
        } else {
            uchar* ziel = bild.scanLine(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) ziel[3 * x + c] = static_cast<uchar>(probe(z, x, c, 3, 1) >> 8);
        }
    }
    return bild;
}

// Three-pass scanners send red, green and blue as separate frames.
QImage dreiRahmen(const std::vector<Rahmen>& rahmen) {
    std::array<const Rahmen*, 3> band{};
    for (const Rahmen& r : rahmen) {
        // Red, green and blue follow each other in the SANE enum, giving index 0 to 2 whatever
        // order they arrive in. Another type or a repeated colour rejects the page.
        const int i = rahmenart(r.parameter) - SANE_FRAME_RED;
        if (i < 0 || i > 2 || band[i]) return {};
        band[i] = &r;
    }
    // The caller passes exactly three frames, and three different colours fill each slot, so no
    // pointer is null here.
    const SANE_Parameters& p0 = band[0]->parameter;
    int h = zeilenVon(*band[0]);
    for (const Rahmen* r : band) {
        if (r->parameter.pixels_per_line != p0.pixels_per_line || r->parameter.depth != p0.depth) return {};
        // The shortest colour sets the height, as a line needs all three.
        h = std::min(h, zeilenVon(*r));
    }
    const int w = p0.pixels_per_line;
    if (h <= 0) return {};
    const bool tief = p0.depth == 16;
    QImage bild(w, h, tief ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (bild.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        const uchar* z[3] = {zeile(*band[0], y), zeile(*band[1], y), zeile(*band[2], y)};
        if (tief) {
            auto* ziel = reinterpret_cast<QRgba64*>(bild.scanLine(y));
            for (int x = 0; x < w; ++x)
                ziel[x] = qRgba64(probe(z[0], x, 0, 1, 16), probe(z[1], x, 0, 1, 16), probe(z[2], x, 0, 1, 16), 0xFFFF);
        } else {
            uchar* ziel = bild.scanLine(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) ziel[3 * x + c] = static_cast<uchar>(probe(z[c], x, 0, 1, p0.depth) >> 8);
        }
    }
    return bild;
}

}  // namespace

QImage seitenbild(const std::vector<Rahmen>& rahmen, double dpi) {
    QImage bild;
    if (rahmen.size() == 1)
        bild = einRahmen(rahmen.front());
    else if (rahmen.size() == 3)
        bild = dreiRahmen(rahmen);
    if (!bild.isNull() && dpi > 0) {
        // QImage wants dots per metre: 300 dpi / 0.0254 = 11811.
        const int dpm = qRound(dpi / 0.0254);
        bild.setDotsPerMeterX(dpm);
        bild.setDotsPerMeterY(dpm);
    }
    return bild;
}

}  // namespace platform::scan
