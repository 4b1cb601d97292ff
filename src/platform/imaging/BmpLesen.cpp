// Windows and OS/2 bitmaps with a reader of our own: every header version
// (core, info, V2/V3 with masks, V4, V5), bit fields of any width, alpha
// bit fields, top-down rows. Qt's reader refuses the 56-byte header and
// alpha bit fields and shows 10-bit fields black. RLE stays Qt's.
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <limits>

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Lesen.h"
#include "platform/text/Error.h"

namespace platform::imaging::intern {

namespace {

// Values of the header's compression field. OS/2 2.x headers share only 0 to 2 with this list,
// which is why kopfLesen stops at higher values there.
enum Kompression { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiJpeg = 4, BiPng = 5, BiAlphaBitfields = 6 };

// What kopfLesen found in the header. The other fields may be half filled until `gueltig` is true,
// so check that first. `hoehe` ends up positive, with the row order kept in `obenNachUnten`.
struct Kopf {
    qint64 datenAnfang = 0;
    int kopfGroesse = 0;
    qint64 breite = 0, hoehe = 0;
    bool obenNachUnten = false;
    int bpp = 0;
    int kompression = BiRgb;
    qint64 farbenBenutzt = 0;
    int dpmX = 0, dpmY = 0;
    // Red, green, blue, alpha; 0 where the header gives no mask.
    uint32_t masken[4] = {0, 0, 0, 0};
    bool gueltig = false;
};

// Bytes beyond the header read as 0.
uint32_t byteAn(const QByteArray& b, int i) { return i >= 0 && i < b.size() ? uint8_t(b.at(i)) : 0u; }
uint32_t le32(const QByteArray& b, int i) {
    return byteAn(b, i) | byteAn(b, i + 1) << 8 | byteAn(b, i + 2) << 16 | byteAn(b, i + 3) << 24;
}
uint16_t le16(const QByteArray& b, int i) { return uint16_t(byteAn(b, i) | byteAn(b, i + 1) << 8); }

// Reads the fields step by step as far as the header's stated size reaches; those beyond it keep
// their defaults. Every early return leaves `gueltig` false.
Kopf kopfLesen(const QByteArray& b) {
    Kopf k;
    // 26 bytes are the file header (14) and the smallest bitmap header (12).
    if (b.size() < 26 || !b.startsWith("BM")) return k;
    k.datenAnfang = le32(b, 10);
    k.kopfGroesse = int(le32(b, 14));
    const int h = 14;
    // The core header has unsigned 16-bit sizes, so its rows cannot be marked top-down.
    if (k.kopfGroesse == 12) {
        k.breite = le16(b, h + 4);
        k.hoehe = le16(b, h + 6);
        k.bpp = le16(b, h + 10);
    } else if (k.kopfGroesse >= 16 && k.kopfGroesse <= 124 && b.size() >= h + std::min(k.kopfGroesse, 40)) {
        k.breite = int32_t(le32(b, h + 4));
        k.hoehe = int32_t(le32(b, h + 8));
        k.bpp = le16(b, h + 14);
        if (k.kopfGroesse >= 20) k.kompression = int(le32(b, h + 16));
        if (k.kopfGroesse >= 32) {
            k.dpmX = int(le32(b, h + 24));
            k.dpmY = int(le32(b, h + 28));
        }
        if (k.kopfGroesse >= 36) k.farbenBenutzt = le32(b, h + 32);
        // Masks inside a V2 (52), V3 (56), V4 (108) or V5 (124) header, or
        // right after a 40-byte one.
        const int maskenAnfang = h + 40;
        const int masken = k.kompression == BiAlphaBitfields || k.kopfGroesse >= 56 ? 4 : 3;
        // Headers of 52 bytes or more have their masks read whatever the compression; bmpLesen
        // uses them only when the compression says bit fields.
        if ((k.kompression == BiBitfields || k.kompression == BiAlphaBitfields || k.kopfGroesse >= 52) &&
            b.size() >= maskenAnfang + 4 * masken)
            for (int i = 0; i < masken; ++i) k.masken[i] = le32(b, maskenAnfang + 4 * i);
        // OS/2 2.x headers (16 or 64 bytes) number their compressions otherwise.
        if ((k.kopfGroesse == 16 || k.kopfGroesse == 64) && k.kompression > BiRle4) return k;
    } else {
        return k;
    }
    // The sign must be read before it is dropped. In 64 bits even the height -2147483648 has a
    // positive counterpart.
    k.obenNachUnten = k.hoehe < 0;
    k.hoehe = std::abs(k.hoehe);
    k.gueltig = k.breite > 0 && k.hoehe > 0;
    return k;
}

// Enough for the file header, the largest bitmap header and 16 bytes more. A file that cannot be
// opened gives no bytes, which kopfLesen reports as not valid.
QByteArray kopfBytes(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(14 + 124 + 16);
}

// Where a mask's bits lie, and their value scaled to 8 bits.
struct Feld {
    int schieben = 0;
    uint32_t hoechster = 0;
    // For the mask 0x7C00 `schieben` becomes 10 and `hoechster` 31. An empty mask returns at once,
    // because the search for its lowest bit would find none.
    explicit Feld(uint32_t maske) {
        if (!maske) return;
        while (!(maske >> schieben & 1u)) ++schieben;
        hoechster = maske >> schieben;
        // Holes in a mask are not taken apart: the run from its lowest bit.
        uint32_t lauf = 0;
        while (hoechster >> lauf & 1u) ++lauf;
        hoechster = lauf >= 32 ? 0xFFFFFFFFu : (1u << lauf) - 1;
    }
    // Scales with rounding: 16 in a 5-bit field gives (16 * 255 + 15) / 31 = 132, and 31 gives
    // 255. The product is taken in 64 bits since a wide field times 255 overflows 32.
    int wert(uint32_t v) const {
        if (!hoechster) return 0;
        return int((uint64_t((v >> schieben) & hoechster) * 255 + hoechster / 2) / hoechster);
    }
};

}  // namespace

// Needs only the file's first bytes. An invalid size is returned for a header not understood or a
// side that does not fit an int.
QSize bmpMasse(const QByteArray& anfang) {
    const Kopf k = kopfLesen(anfang);
    if (!k.gueltig || k.breite > std::numeric_limits<int>::max() || k.hoehe > std::numeric_limits<int>::max())
        return {};
    return QSize(int(k.breite), int(k.hoehe));
}

// Throws when the file is damaged or of a kind not readable, but returns a null image for RLE: the
// caller must tell the two apart and read RLE pages another way.
QImage bmpLesen(const QString& pfad) {
    const QString name = QFileInfo(pfad).fileName();
    const auto beschaedigt = [&](const QString& warum) {
        return Error(err::Dateiformat, QStringLiteral("Das Bild %1 ist beschädigt (%2).").arg(name, warum));
    };
    const Kopf k = kopfLesen(kopfBytes(pfad));
    if (!k.gueltig) throw beschaedigt(QStringLiteral("unbekannter BMP-Kopf"));
    // Done before the file is read whole, so a page refused for its size costs only the header.
    groessePruefen(pfad, quint64(k.breite), quint64(k.hoehe));
    if (k.kompression == BiRle8 || k.kompression == BiRle4) return {};
    if (k.kompression != BiRgb && k.kompression != BiBitfields && k.kompression != BiAlphaBitfields &&
        k.kompression != BiJpeg && k.kompression != BiPng)
        throw Error(err::Dateiformat,
                    QStringLiteral("Das Bild %1 ist auf eine Art gepackt, die nicht gelesen werden kann.").arg(name));

    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(err::Lesefehler, QStringLiteral("Datei kann nicht gelesen werden: %1").arg(pfad));
    const QByteArray datei = f.readAll();
    if (k.datenAnfang <= 0 || k.datenAnfang > datei.size()) throw beschaedigt(QStringLiteral("Bilddaten fehlen"));

    // A JPEG or PNG inside (printer bitmaps): that picture is the page.
    if (k.kompression == BiJpeg || k.kompression == BiPng) {
        // The embedded picture brings its own size and resolution; those of the BMP header are not
        // applied to it.
        QImage b;
        if (!b.loadFromData(datei.mid(int(k.datenAnfang)), k.kompression == BiPng ? "PNG" : "JPEG"))
            throw beschaedigt(QStringLiteral("eingebettetes Bild unlesbar"));
        return b;
    }

    const int w = int(k.breite), h = int(k.hoehe), bpp = k.bpp;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        throw Error(
            err::Dateiformat,
            QStringLiteral("Das Bild %1 hat %2 Bit je Bildpunkt; das kann nicht gelesen werden.").arg(name).arg(bpp));
    // Rows are padded to a multiple of four bytes: 10 pixels at 24 bits take 30 bytes and are
    // stored in 32.
    const qint64 zeilenLaenge = ((qint64(w) * bpp + 31) / 32) * 4;
    // The row loops below read without further checks and rely on this one.
    if (k.datenAnfang + zeilenLaenge * h > datei.size()) throw beschaedigt(QStringLiteral("unvollständig"));
    const auto* daten = reinterpret_cast<const uint8_t*>(datei.constData() + k.datenAnfang);
    // Rows are normally stored from the bottom up, so y = 0 then reads the last stored row.
    const auto zeileVon = [&](int y) { return daten + zeilenLaenge * (k.obenNachUnten ? y : h - 1 - y); };

    QImage bild;
    if (bpp <= 8) {
        // The palette follows the header (and a 40-byte header's masks).
        const int eintrag = k.kopfGroesse == 12 ? 3 : 4;
        qint64 palette = 14 + k.kopfGroesse;
        if (k.kopfGroesse == 40 && k.kompression == BiBitfields) palette += 12;
        // Only entries lying before the pixel data count: with a 40-byte header and data at 1078,
        // (1078 - 54) / 4 = 256. This also keeps the reads within the file.
        const qint64 moeglich = std::max<qint64>(0, (k.datenAnfang - palette) / eintrag);
        // A colour count of 0 stands for the full palette of the depth.
        const qint64 n = std::min<qint64>({k.farbenBenutzt > 0 ? k.farbenBenutzt : qint64(1) << bpp, 256, moeglich});
        QVector<QRgb> tabelle;
        for (qint64 i = 0; i < n; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(datei.constData() + palette + i * eintrag);
            // Entries are stored blue, green, red.
            tabelle.append(qRgb(p[2], p[1], p[0]));
        }
        while (tabelle.size() < (1 << bpp)) tabelle.append(qRgb(0, 0, 0));
        // Pixels of 2 and 4 bits are unpacked to one byte each.
        bild = QImage(w, h, bpp == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        if (bild.isNull())
            throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
        // Filled up with black above and cut here, the table has exactly one entry for each value
        // a pixel can take.
        bild.setColorTable(tabelle.mid(0, std::max(2, 1 << bpp)));
        for (int y = 0; y < h; ++y) {
            const uint8_t* q = zeileVon(y);
            uchar* z = bild.scanLine(y);
            if (bpp == 1) {
                // Both sides hold the leftmost pixel in the highest bit, so whole bytes can be
                // copied; the row padding is left out.
                std::copy_n(q, (w + 7) / 8, z);
                continue;
            }
            if (bpp == 8) {
                std::copy_n(q, w, z);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                const int bit = x * bpp;
                // The leftmost pixel sits in the highest bits: at 4 bits x = 0 shifts by 4 and x =
                // 1 by 0; at 2 bits x = 5 takes byte 1 shifted by 4.
                z[x] = uchar((q[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1));
            }
        }
    } else {
        uint32_t masken[4] = {k.masken[0], k.masken[1], k.masken[2], k.masken[3]};
        const bool felder = k.kompression == BiBitfields || k.kompression == BiAlphaBitfields;
        // Bit fields whose three colour masks are all empty get the usual layout too, 5-5-5 at 16
        // bits and 8-8-8 otherwise.
        if (!felder || !(masken[0] | masken[1] | masken[2])) {
            if (bpp == 16)
                masken[0] = 0x7C00, masken[1] = 0x03E0, masken[2] = 0x001F;
            else
                masken[0] = 0xFF0000, masken[1] = 0xFF00, masken[2] = 0xFF;
            // Without bit fields the fourth byte of 32 bits is no alpha.
            if (!felder) masken[3] = 0;
        }
        // Three bytes are all taken by colour, so an alpha mask in the header is ignored.
        if (bpp == 24) masken[3] = 0;
        const Feld rot(masken[0]), gruen(masken[1]), blau(masken[2]), alpha(masken[3]);
        bild = QImage(w, h, masken[3] ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (bild.isNull())
            throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
        bool sichtbar = false;
        const int bytes = bpp / 8;
        for (int y = 0; y < h; ++y) {
            const uint8_t* q = zeileVon(y);
            auto* z = reinterpret_cast<QRgb*>(bild.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = q + x * bytes;
                // Put together byte by byte for 24 bits, as a four-byte read would run past the
                // last pixel.
                const uint32_t v = bytes == 2   ? uint32_t(p[0] | p[1] << 8)
                                   : bytes == 3 ? uint32_t(p[0] | p[1] << 8 | p[2] << 16)
                                                : qFromLittleEndian<quint32>(p);
                const int a = masken[3] ? alpha.wert(v) : 255;
                // Stays false only if each pixel's alpha is 0, which is judged after the loop.
                sichtbar = sichtbar || a != 0;
                z[x] = qRgba(rot.wert(v), gruen.wert(v), blau.wert(v), a);
            }
        }
        // An alpha that hides everything is a writer's unused byte, not transparency.
        if (masken[3] && !sichtbar) bild.reinterpretAsFormat(QImage::Format_RGB32);
    }
    // BMP and QImage both count pixels per metre, so no conversion is needed; 0 or a negative
    // value leaves the image's default.
    if (k.dpmX > 0) bild.setDotsPerMeterX(k.dpmX);
    if (k.dpmY > 0) bild.setDotsPerMeterY(k.dpmY);
    return bild;
}

}  // namespace platform::imaging::intern
