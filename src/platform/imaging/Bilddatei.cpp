/*
 * Writes pictures to TIFF, JPEG and BMP files and converts them between colour depths. Both public
 * save calls lead to one routine that checks the arguments, settles the depth and picks a writer:
 * libtiff, Qt's image writer, or a hand-built bitmap for exact depths. A replaced file is first
 * written under a temporary name and then renamed over the target, while a further TIFF page is
 * appended to the file itself. One depth rule narrows to 1, 8 or 24 bits, the other keeps what the
 * format can store. Failures are thrown as Error.
 */
#include "platform/imaging/Bilddatei.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <tiffio.h>
#include <vector>

#include "platform/imaging/Lesen.h"
#include "platform/text/Error.h"

namespace platform::imaging {

namespace {

using intern::TiffDatei;

[[noreturn]] void fehler(long nummer, const QString& text) { throw Error(nummer, text); }

// Entry i is grey i, so an 8-bit grey picture converted with this table keeps its values as
// indexes.
QVector<QRgb> grauTabelle() {
    QVector<QRgb> t(256);
    for (int i = 0; i < 256; ++i) t[i] = qRgb(i, i, i);
    return t;
}

// Bilevel rows, 1 = black (min-is-white, the fax convention).
std::vector<uint8_t> bilevelZeile(const QImage& grau, int y) {
    // Rounded up to whole bytes: 10 pixels take 2, and pixel 9 is bit 0x40 of the second. The
    // image must be 8-bit grey, as one byte a pixel is read.
    std::vector<uint8_t> z(size_t((grau.width() + 7) / 8), 0);
    const uchar* q = grau.constScanLine(y);
    for (int x = 0; x < grau.width(); ++x)
        if (q[x] < 128) z[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    return z;
}

// Grey rows of 2 to 7 bits a sample, packed from the high bit on.
std::vector<uint8_t> gepackteZeile(const QImage& grau, int y, int bps) {
    std::vector<uint8_t> z(size_t((grau.width() * bps + 7) / 8), 0);
    const uchar* q = grau.constScanLine(y);
    const int hoechster = (1 << bps) - 1;
    for (int x = 0; x < grau.width(); ++x) {
        // Scales 0 to 255 onto the sample's range with rounding: at 4 bits, 128 gives (128 * 15 +
        // 127) / 255 = 8 and 255 gives 15.
        const unsigned wert = unsigned((q[x] * hoechster + 127) / 255);
        for (int b = 0; b < bps; ++b)
            if (wert & (1u << (bps - 1 - b))) {
                // Bits are placed singly because a sample may straddle two bytes: at 3 bits, pixel
                // 2 takes bits 6 to 8.
                const int bit = x * bps + b;
                z[size_t(bit / 8)] |= uint8_t(0x80 >> (bit % 8));
            }
    }
    return z;
}

void tiffSchreiben(const QString& pfad, const char* modus, const QImage& quelle, int formatCode, int tiefe,
                   int qualitaet) {
    TiffDatei tif(pfad, modus);
    if (!tif.t) fehler(err::Schreibfehler, QStringLiteral("TIFF-Datei kann nicht geschrieben werden: %1").arg(pfad));
    uint16_t kompression = COMPRESSION_NONE;
    switch (formatCode) {
    case code::TiffPackBits: kompression = COMPRESSION_PACKBITS; break;
    case code::TiffLzw: kompression = COMPRESSION_LZW; break;
    case code::TiffG4:
        kompression = COMPRESSION_CCITTFAX4;
        // Group 4 fax coding knows only black and white, so the depth asked for is overridden.
        tiefe = 1;
        break;
    case code::TiffJpeg:
        kompression = COMPRESSION_JPEG;
        tiefe = tiefe == 8 ? 8 : 24;
        break;
    case code::TiffCmyk: tiefe = 32; break;
    default: break;
    }
    const bool cmyk = formatCode == code::TiffCmyk;
    const uint32_t w = uint32_t(quelle.width()), h = uint32_t(quelle.height());
    TIFFSetField(tif.t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif.t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif.t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif.t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Has to come before the JPEG quality and colour mode below: libtiff knows those tags only
    // once the codec is chosen.
    TIFFSetField(tif.t, TIFFTAG_COMPRESSION, kompression);
    // A picture without a resolution gets 3780 dots a metre; times 0.0254 that is about 96 dpi.
    const int dpmX = quelle.dotsPerMeterX() > 0 ? quelle.dotsPerMeterX() : 3780;
    const int dpmY = quelle.dotsPerMeterY() > 0 ? quelle.dotsPerMeterY() : 3780;
    TIFFSetField(tif.t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif.t, TIFFTAG_XRESOLUTION, float(dpmX * 0.0254));
    TIFFSetField(tif.t, TIFFTAG_YRESOLUTION, float(dpmY * 0.0254));

    QImage bild;
    uint16_t spp = 1, bps = 8;
    const uint16_t opak[] = {EXTRASAMPLE_UNASSALPHA};
    if (tiefe == 1) {
        bild = quelle.convertToFormat(QImage::Format_Grayscale8);
        bps = 1;
        // Min-is-white matches bilevelZeile, which sets a bit for black. The grey depths below are
        // min-is-black, with high samples light.
        TIFFSetField(tif.t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    } else if (tiefe >= 2 && tiefe <= 8) {
        bild = quelle.convertToFormat(QImage::Format_Grayscale8);
        bps = uint16_t(tiefe);
        TIFFSetField(tif.t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else if (tiefe == 16) {
        bild = quelle.convertToFormat(QImage::Format_Grayscale16);
        bps = 16;
        TIFFSetField(tif.t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else if (tiefe == 32 && !cmyk) {
        bild = quelle.convertToFormat(QImage::Format_RGBA8888);
        spp = 4;
        TIFFSetField(tif.t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif.t, TIFFTAG_EXTRASAMPLES, uint16_t(1), opak);
    } else if (tiefe == 48 || tiefe == 64) {
        bild = quelle.convertToFormat(tiefe == 48 ? QImage::Format_RGBX64 : QImage::Format_RGBA64);
        bps = 16;
        spp = tiefe == 48 ? 3 : 4;
        TIFFSetField(tif.t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        if (spp == 4) TIFFSetField(tif.t, TIFFTAG_EXTRASAMPLES, uint16_t(1), opak);
    } else if (tiefe == 32) {
        // The picture stays RGB here; the four inks are worked out row by row below.
        bild = quelle.convertToFormat(QImage::Format_RGB888);
        spp = 4;
        TIFFSetField(tif.t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tif.t, TIFFTAG_INKSET, INKSET_CMYK);
    } else {
        bild = quelle.convertToFormat(QImage::Format_RGB888);
        spp = 3;
        TIFFSetField(tif.t, TIFFTAG_PHOTOMETRIC, kompression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
    }
    TIFFSetField(tif.t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif.t, TIFFTAG_SAMPLESPERPIXEL, spp);
    if (kompression == COMPRESSION_JPEG) {
        TIFFSetField(tif.t, TIFFTAG_JPEGQUALITY, jpegQualitaet(qualitaet));
        // The file holds YCbCr, but the rows handed over are RGB; this mode makes libtiff convert
        // them. Grey needs no conversion.
        if (spp == 3) TIFFSetField(tif.t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        // A JPEG strip has to hold whole coding blocks, and with libtiff's default 2 by 2 chroma
        // subsampling a block is 16 rows high.
        TIFFSetField(tif.t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    } else {
        // The default is worked out from the length of a row, so width, bits and samples must be
        // set by now.
        TIFFSetField(tif.t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.t, 0));
    }

    std::vector<uint8_t> zeile;
    for (uint32_t y = 0; y < h; ++y) {
        if (tiefe == 1) {
            zeile = bilevelZeile(bild, int(y));
        } else if (bps < 8) {
            zeile = gepackteZeile(bild, int(y), bps);
        } else if (bps == 16) {
            // Grey16 is one sample a pixel, RGBX64/RGBA64 four; 48 bits drop the fourth.
            const auto* q = reinterpret_cast<const uint16_t*>(bild.constScanLine(int(y)));
            const int proPixel = spp == 1 ? 1 : 4;
            std::vector<uint16_t> werte(size_t(w) * spp);
            for (uint32_t x = 0; x < w; ++x)
                for (uint16_t k = 0; k < spp; ++k) werte[size_t(x) * spp + k] = q[size_t(x) * proPixel + k];
            // The samples are passed in the machine's byte order; libtiff swaps them if the file
            // uses the other one.
            zeile.assign(reinterpret_cast<const uint8_t*>(werte.data()),
                         reinterpret_cast<const uint8_t*>(werte.data()) + werte.size() * 2);
        } else if (tiefe == 32 && cmyk) {
            zeile.assign(size_t(w) * 4, 0);
            const uchar* q = bild.constScanLine(int(y));
            for (uint32_t x = 0; x < w; ++x) {
                const int r = q[3 * x], g = q[3 * x + 1], b = q[3 * x + 2];
                // Black takes what the brightest channel lacks, and the inks share the rest. RGB
                // (200, 100, 50) gives k = 55, rest = 200 and inks 0, 127, 191. Pure black has
                // rest 0, which would divide by zero, so its inks are 0.
                const int k = 255 - qMax(r, qMax(g, b));
                const int rest = 255 - k;
                auto anteil = [&](int c) { return rest == 0 ? 0 : (rest - c) * 255 / rest; };
                zeile[4 * x] = uint8_t(anteil(r));
                zeile[4 * x + 1] = uint8_t(anteil(g));
                zeile[4 * x + 2] = uint8_t(anteil(b));
                zeile[4 * x + 3] = uint8_t(k);
            }
        } else {
            const uchar* q = bild.constScanLine(int(y));
            // Copies only the pixels' bytes, because QImage pads its rows to four bytes.
            zeile.assign(q, q + size_t(w) * spp);
        }
        if (TIFFWriteScanline(tif.t, zeile.data(), y, 0) < 0)
            fehler(err::Schreibfehler, QStringLiteral("Die TIFF-Datei kann nicht geschrieben werden."));
    }
    // Completes the page: the rows become readable through the directory written here.
    if (!TIFFWriteDirectory(tif.t))
        fehler(err::Schreibfehler, QStringLiteral("Die TIFF-Datei kann nicht geschrieben werden."));
}

void qtSchreiben(const QString& pfad, const QImage& quelle, int formatCode, int tiefe, int qualitaet) {
    QImage bild;
    // The format is named outright because the path may be a temporary name ending in .tmp, which
    // tells the writer nothing.
    QImageWriter schreiber(pfad, formatCode == code::Jpeg ? "jpeg" : "bmp");
    if (formatCode == code::Jpeg) {
        bild = tiefe == 8 ? quelle.convertToFormat(QImage::Format_Grayscale8)
                          : quelle.convertToFormat(QImage::Format_RGB32);
        schreiber.setQuality(jpegQualitaet(qualitaet));
    } else if (tiefe == 1) {
        bild = mitTiefe(quelle, 1);
    } else if (tiefe == 8) {
        // Going through grey first makes the palette an even grey ramp, with each index equal to
        // its grey value.
        bild =
            quelle.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8, grauTabelle());
    } else {
        bild = quelle.convertToFormat(QImage::Format_RGB32);
    }
    if (!schreiber.write(bild)) fehler(err::Schreibfehler, QStringLiteral("Das Bild kann nicht geschrieben werden."));
}

void le16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void le32(QByteArray& b, qint64 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// Windows bitmap, uncompressed, bottom-up rows padded to four bytes; 1, 4
// and 8 bits carry grey palettes (1 bit: black and white).
void bmpSchreiben(const QString& pfad, const QImage& quelle, int tiefe) {
    const int w = quelle.width(), h = quelle.height();
    const int farben = tiefe <= 8 ? 1 << tiefe : 0;
    // Rounded up to 32-bit units: 10 pixels at 24 bits are 240 bits, so 8 units or 32 bytes, of
    // which 30 carry pixels.
    const qint64 zeilenLaenge = ((qint64(w) * tiefe + 31) / 32) * 4;
    const qint64 datenAnfang = 14 + 40 + qint64(farben) * 4;
    QByteArray b;
    b.reserve(int(datenAnfang + zeilenLaenge * h));
    b.append("BM");
    le32(b, datenAnfang + zeilenLaenge * h);
    le32(b, 0);
    le32(b, datenAnfang);
    le32(b, 40);
    le32(b, w);
    // A positive height means bottom-up rows, which is why the loop below starts at the last one.
    le32(b, h);
    le16(b, 1);
    le16(b, tiefe);
    le32(b, 0);  // BI_RGB
    le32(b, zeilenLaenge * h);
    le32(b, quelle.dotsPerMeterX() > 0 ? quelle.dotsPerMeterX() : 3780);
    le32(b, quelle.dotsPerMeterY() > 0 ? quelle.dotsPerMeterY() : 3780);
    le32(b, farben);
    le32(b, 0);
    for (int i = 0; i < farben; ++i) {
        // Spreads the entries evenly from black to white: 16 colours go in steps of 17, two are 0
        // and 255.
        const int g = farben == 1 ? 0 : i * 255 / (farben - 1);
        b.append(char(g)).append(char(g)).append(char(g)).append('\0');
    }
    const QImage grau = quelle.convertToFormat(QImage::Format_Grayscale8);
    const QImage farbe = quelle.convertToFormat(QImage::Format_RGB32);
    QByteArray zeile(int(zeilenLaenge), '\0');
    for (int y = h - 1; y >= 0; --y) {
        // The 1-bit and 4-bit cases only OR bits in, so the last row's must be gone; padding and
        // the fourth byte at 32 bits also rely on these zeros.
        zeile.fill('\0');
        auto* z = reinterpret_cast<uint8_t*>(zeile.data());
        const uchar* g = grau.constScanLine(y);
        const auto* c = reinterpret_cast<const QRgb*>(farbe.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (tiefe) {
            case 1:
                // A set bit is palette entry 1, white, the reverse of the bilevel TIFF rows.
                if (g[x] >= 128) z[x / 8] |= uint8_t(0x80 >> (x % 8));
                break;
            // Even pixels go into the high half of the byte, odd ones into the low half.
            case 4: z[x / 2] |= uint8_t(((g[x] * 15 + 127) / 255) << (x % 2 ? 0 : 4)); break;
            case 8: z[x] = g[x]; break;
            case 16: {
                // Five bits a channel with the top bit left 0: pure red gives 31 << 10 = 0x7C00,
                // stored low byte first.
                const int v = ((qRed(c[x]) >> 3) << 10) | ((qGreen(c[x]) >> 3) << 5) | (qBlue(c[x]) >> 3);
                z[2 * x] = uint8_t(v & 0xFF);
                z[2 * x + 1] = uint8_t(v >> 8);
                break;
            }
            default: {
                const int n = tiefe / 8;
                z[n * x] = uint8_t(qBlue(c[x]));
                z[n * x + 1] = uint8_t(qGreen(c[x]));
                z[n * x + 2] = uint8_t(qRed(c[x]));
            }
            }
        }
        b.append(zeile);
    }
    QFile f(pfad);
    // The flush is part of the test because a write may only reach the buffer, and a full disk
    // would show up there.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(b) != b.size() || !f.flush())
        fehler(err::Schreibfehler, QStringLiteral("Bild kann nicht geschrieben werden: %1").arg(pfad));
}

bool istTiffCode(int c) {
    return c == code::Tiff || c == code::TiffJpeg || c == code::TiffLzw || c == code::TiffG4 || c == code::TiffCmyk ||
           c == code::TiffPackBits;
}

}  // namespace

namespace {

void schreiben(const QImage& bild, const QString& pfad, int formatCode, int bits, int qualitaet, int modus,
               bool genau) {
    // The checks on picture, format and mode run before a file is opened, so a refused call leaves
    // the target untouched.
    if (bild.isNull()) fehler(err::KeinBild, QStringLiteral("Es ist kein Bild geladen."));
    const bool tiff = istTiffCode(formatCode);
    if (!tiff && formatCode != code::Jpeg && formatCode != code::Bmp)
        fehler(err::Dateiformat, QStringLiteral("Unbekanntes Speicherformat %1.").arg(formatCode));
    if (modus != 0 && modus != 1) fehler(err::Parameter, QStringLiteral("Ungültiger Speichermodus %1.").arg(modus));
    int tiefe = genau ? gespeicherteTiefe(formatCode, bits) : effektiveTiefe(bits);
    // JPEG codes 8 bits a sample: a scan of 12 or 16 bits keeps its colours,
    // and only a grey page is written grey.
    const bool jpeg = formatCode == code::Jpeg || formatCode == code::TiffJpeg;
    // gespeicherteTiefe answers 24 for JPEG above 8 bits; this takes a grey 12-bit scan back to 8.
    // From 24 bits on the caller has asked for colour and gets it.
    if (genau && jpeg && bits > 8 && bits < 24 && (bild.isGrayscale() || bitsProPixel(bild) < 24)) tiefe = 8;
    if (modus == 1) {
        if (!tiff)
            fehler(err::NichtUnterstuetzt, QStringLiteral("Dieses Format kann keine weiteren Seiten aufnehmen."));
        // A missing file is created, so the first page can be saved in this mode too. An existing
        // file of another format is refused before libtiff opens it.
        const bool vorhanden = QFileInfo::exists(pfad);
        if (vorhanden && formatErkennen(pfad) != Dateiformat::Tiff)
            fehler(err::Dateiformat, QStringLiteral("Die vorhandene Datei ist keine TIFF-Datei: %1").arg(pfad));
        tiffSchreiben(pfad, vorhanden ? "a" : "w", bild, formatCode, tiefe, qualitaet);
        return;
    }
    // Written beside the target and renamed, so no reader sees half a file.
    const QFileInfo ziel(pfad);
    // Placed in the target's own directory because a rename works only within one file system.
    QTemporaryFile temp(ziel.absolutePath() + QStringLiteral("/.bild-XXXXXX.tmp"));
    if (!temp.open()) fehler(err::Schreibfehler, QStringLiteral("Datei kann nicht geschrieben werden: %1").arg(pfad));
    // Readable for others, set on the open file (the writers below keep it):
    // a mode set by name after the rename would follow a link put there
    // meanwhile.
    (void)::fchmod(temp.handle(), 0644);
    // The writers open the file again by name. It is removed when temp is destroyed, so nothing is
    // left behind if one of them throws.
    temp.close();
    if (tiff)
        tiffSchreiben(temp.fileName(), "w", bild, formatCode, tiefe, qualitaet);
    else if (genau && formatCode == code::Bmp)
        bmpSchreiben(temp.fileName(), bild, tiefe);
    else
        qtSchreiben(temp.fileName(), bild, formatCode, tiefe, qualitaet);
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(pfad).constData()) != 0)
        fehler(err::Schreibfehler, QStringLiteral("Datei kann nicht geschrieben werden: %1").arg(pfad));
}

}  // namespace

// Narrows the depth to 1, 8 or 24 bits: a TIFF asked for with 16 bits is written with 24, where
// speichernMitTiefe keeps 16.
void speichern(const QImage& bild, const QString& pfad, int formatCode, int bits, int qualitaet, int modus) {
    schreiben(bild, pfad, formatCode, bits, qualitaet, modus, false);
}

void speichernMitTiefe(const QImage& bild, const QString& pfad, int formatCode, int bits, int qualitaet, int modus) {
    schreiben(bild, pfad, formatCode, bits, qualitaet, modus, true);
}

// The depth a format really stores for the one asked for, rounded up where it has no exact match.
// BMP turns 2 into 4 and 12 into 16; the plain TIFF codes keep 2 to 8 as they are and turn 12 into
// 16 and 33 into 48.
int gespeicherteTiefe(int formatCode, int bits) {
    switch (formatCode) {
    case code::TiffG4: return 1;
    // Eight-bit JPEG coding: grey at 8 bits and below; 12 and 16 bits are
    // more than JPEG holds a sample and keep the page's colours.
    case code::Jpeg:
    case code::TiffJpeg: return bits <= 8 ? 8 : 24;
    case code::TiffCmyk: return 32;
    case code::Bmp:
        if (bits <= 1) return 1;
        if (bits <= 4) return 4;
        if (bits <= 8) return 8;
        if (bits <= 16) return 16;
        return bits <= 24 ? 24 : 32;
    default:
        if (bits <= 1) return 1;
        if (bits <= 8) return bits;
        for (int t : {16, 24, 32, 48})
            if (bits <= t) return t;
        return 64;
    }
}

int jpegQualitaet(int qf) {
    // The scale runs backwards, from 2 as the best to 255 as the worst: 2 gives 100, 128 gives 51
    // and 255 gives 1. Values outside are clamped, so 0 also gives 100.
    qf = qBound(2, qf, 255);
    return 100 - ((qf - 2) * 99 + 126) / 253;
}

int effektiveTiefe(int bits) {
    if (bits <= 1) return 1;
    if (bits <= 8) return 8;
    return 24;
}

QImage mitTiefe(const QImage& bild, int bits) {
    if (bild.isNull()) return bild;
    switch (effektiveTiefe(bits)) {
    case 1: {
        if (bild.format() == QImage::Format_Mono) return bild;
        const QImage grau = bild.convertToFormat(QImage::Format_Grayscale8);
        QImage mono(bild.size(), QImage::Format_Mono);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // A new QImage does not take over the resolution; without these lines the writers would
        // lose the page's real size.
        mono.setDotsPerMeterX(bild.dotsPerMeterX());
        mono.setDotsPerMeterY(bild.dotsPerMeterY());
        for (int y = 0; y < grau.height(); ++y) {
            const uchar* q = grau.constScanLine(y);
            // A fixed threshold, where Qt's own conversion to mono would dither by default.
            // bilevelZeile splits at the same 128, so a picture reduced here keeps its pixels when
            // saved.
            for (int x = 0; x < grau.width(); ++x) mono.setPixel(x, y, q[x] >= 128 ? 1u : 0u);
        }
        return mono;
    }
    case 8: return bild.convertToFormat(QImage::Format_Grayscale8);
    default: return bild.convertToFormat(QImage::Format_RGB32);
    }
}

// Answers in the depths mitTiefe produces, so the two can be paired to restore a picture's depth,
// as Combine does. Formats other than 1-bit and Grayscale8 count as 24, 16-bit grey included.
int bitsProPixel(const QImage& bild) {
    if (bild.isNull()) return 0;
    if (bild.depth() == 1) return 1;
    if (bild.format() == QImage::Format_Grayscale8) return 8;
    return 24;
}

}  // namespace platform::imaging
