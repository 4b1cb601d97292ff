#include "platform/imaging/Bilddatei.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <tiffio.h>
#include <vector>

#include "platform/text/Error.h"

namespace platform::imaging {

namespace {

// libtiff reports through global handlers; keep the last text for our error
// and keep its warnings off stderr.
thread_local QString tiffMeldung;

void tiffFehler(const char* modul, const char* fmt, va_list ap) {
    char puffer[512];
    std::vsnprintf(puffer, sizeof puffer, fmt, ap);
    tiffMeldung = QString::fromLocal8Bit(puffer);
    Q_UNUSED(modul);
}
void tiffWarnung(const char*, const char*, va_list) {}

void tiffHandlerSetzen() {
    static const bool gesetzt = [] {
        TIFFSetErrorHandler(tiffFehler);
        TIFFSetWarningHandler(tiffWarnung);
        return true;
    }();
    Q_UNUSED(gesetzt);
}

[[noreturn]] void fehler(long nummer, const QString& text) { throw Error(nummer, text); }

constexpr qint64 kGrenzeVorgabe = qint64(1) << 30;
qint64 grenze = kGrenzeVorgabe;

// Qt's readers refuse what is beyond their own limit (128 MB unless told):
// they get ours, so an honest large scan is read.
void leserGrenzeSetzen() {
    QImageReader::setAllocationLimit(int(std::min<qint64>(grenze >> 20, std::numeric_limits<int>::max())));
}

// Refuses a page whose header claims more than the limit allows, before any
// of it is decoded.
void groessePruefen(const QString& pfad, quint64 w, quint64 h) {
    if (w == 0 || h == 0) fehler(err::Dateiformat, QStringLiteral("Das Bild %1 hat eine ungültige Größe.").arg(QFileInfo(pfad).fileName()));
    if (w > quint64(std::numeric_limits<int>::max()) || h > quint64(std::numeric_limits<int>::max()) ||
        w * h > quint64(grenze) / 4)
        fehler(err::KeinSpeicher, QStringLiteral("Das Bild %1 ist mit %2 × %3 Bildpunkten zu groß und wird nicht "
                                                 "geöffnet.")
                                      .arg(QFileInfo(pfad).fileName())
                                      .arg(w)
                                      .arg(h));
}

struct TiffDatei {
    TIFF* t = nullptr;
    explicit TiffDatei(const QString& pfad, const char* modus) {
        tiffHandlerSetzen();
        tiffMeldung.clear();
        t = TIFFOpen(QFile::encodeName(pfad).constData(), modus);
    }
    ~TiffDatei() {
        if (t) TIFFClose(t);
    }
    TiffDatei(const TiffDatei&) = delete;
    TiffDatei& operator=(const TiffDatei&) = delete;
};

QByteArray anfangLesen(const QString& pfad) {
    QFile f(pfad);
    if (!QFileInfo(pfad).isFile()) fehler(err::DateiFehlt, QStringLiteral("Datei nicht gefunden: %1").arg(pfad));
    if (!f.open(QIODevice::ReadOnly)) fehler(err::Lesefehler, QStringLiteral("Datei kann nicht gelesen werden: %1").arg(pfad));
    return f.read(1024);
}

QVector<QRgb> grauTabelle() {
    QVector<QRgb> t(256);
    for (int i = 0; i < 256; ++i) t[i] = qRgb(i, i, i);
    return t;
}

// Loaded pictures come in three forms only: Mono, Grayscale8, RGB32.
QImage normalisieren(QImage bild) {
    if (bild.isNull()) return bild;
    if (bild.depth() == 1) return bild.convertToFormat(QImage::Format_Mono);
    if (bild.format() == QImage::Format_Grayscale8) return bild;
    if (bild.format() == QImage::Format_Indexed8) {
        bool grau = true;
        for (QRgb c : bild.colorTable()) grau = grau && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
        if (grau) return bild.convertToFormat(QImage::Format_Grayscale8);
    }
    if (bild.hasAlphaChannel()) {
        QImage weiss(bild.size(), QImage::Format_RGB32);
        weiss.fill(Qt::white);
        weiss.setDotsPerMeterX(bild.dotsPerMeterX());
        weiss.setDotsPerMeterY(bild.dotsPerMeterY());
        QPainter p(&weiss);
        p.drawImage(0, 0, bild);
        return weiss;
    }
    return bild.convertToFormat(QImage::Format_RGB32);
}

int tiffSeiten(const QString& pfad) {
    TiffDatei tif(pfad, "r");
    if (!tif.t) fehler(err::Dateiformat, QStringLiteral("Die TIFF-Datei %1 ist beschädigt.").arg(QFileInfo(pfad).fileName()));
    return int(TIFFNumberOfDirectories(tif.t));
}

// Grey samples of a depth that libtiff's RGBA reader refuses (3, 5, 6, 7 bits).
bool tiffGrauEinlesen(TIFF* t, uint32_t w, uint32_t h, uint16_t bps, uint16_t photo, QImage& bild) {
    if (TIFFIsTiled(t) || bps < 2 || bps > 8) return false;
    const tmsize_t groesse = TIFFScanlineSize(t);
    if (groesse < tmsize_t((quint64(w) * bps + 7) / 8)) return false;
    std::vector<uint8_t> zeile(static_cast<size_t>(groesse));
    bild = QImage(int(w), int(h), QImage::Format_Grayscale8);
    const int hoechster = (1 << bps) - 1;
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(t, zeile.data(), y, 0) < 0) return false;
        uchar* z = bild.scanLine(int(y));
        for (uint32_t x = 0; x < w; ++x) {
            unsigned wert = 0;
            for (int b = 0; b < bps; ++b) {
                const quint64 bit = quint64(x) * bps + uint32_t(b);
                wert = (wert << 1) | ((zeile[size_t(bit / 8)] >> (7 - bit % 8)) & 1u);
            }
            int grau = int((wert * 255 + unsigned(hoechster) / 2) / unsigned(hoechster));
            z[x] = uchar(photo == PHOTOMETRIC_MINISWHITE ? 255 - grau : grau);
        }
    }
    return true;
}

// Opens the file at page `seite` (1-based) and reads its dimensions.
struct TiffSeite : TiffDatei {
    uint32_t w = 0, h = 0;
    TiffSeite(const QString& pfad, int seite) : TiffDatei(pfad, "r") {
        if (!t) fehler(err::Dateiformat, QStringLiteral("Die TIFF-Datei %1 ist beschädigt.").arg(QFileInfo(pfad).fileName()));
        if (seite > int(TIFFNumberOfDirectories(t)) || !TIFFSetDirectory(t, static_cast<tdir_t>(seite - 1)))
            fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    }
};

// A stripped page reduced row by row into `ziel` (box average): grey at 1 or
// 8 bits and RGB(A) at 8 bits a sample, the forms of scans. False for other
// layouts, which are read whole.
bool tiffVerkleinertEinlesen(TIFF* t, uint32_t w, uint32_t h, const QSize& ziel, QImage& bild) {
    uint16_t bps = 1, spp = 1, photo = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG,
             kompression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &kompression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
    if (TIFFIsTiled(t) || planar != PLANARCONFIG_CONTIG) return false;
    const bool grau =
        spp == 1 && (photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE) && (bps == 1 || bps == 8);
    const bool farbe = (spp == 3 || spp == 4) && bps == 8 &&
                       (photo == PHOTOMETRIC_RGB || (photo == PHOTOMETRIC_YCBCR && kompression == COMPRESSION_JPEG));
    if (!grau && !farbe) return false;
    if (photo == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const tmsize_t groesse = TIFFScanlineSize(t);
    if (groesse < tmsize_t((quint64(w) * bps * spp + 7) / 8)) return false;

    const int tw = ziel.width(), th = ziel.height(), k = grau ? 1 : 3;
    std::vector<int> spalte(w);
    std::vector<uint32_t> proSpalte(size_t(tw), 0);
    for (uint32_t x = 0; x < w; ++x) ++proSpalte[size_t(spalte[x] = int(quint64(x) * uint32_t(tw) / w))];
    std::vector<uint64_t> summe(size_t(tw) * k, 0);
    std::vector<uint8_t> zeile(static_cast<size_t>(groesse));
    bild = QImage(tw, th, grau ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    int zielZeile = 0;
    uint32_t zeilen = 0;
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(t, zeile.data(), y, 0) < 0)
            fehler(err::Lesefehler, QStringLiteral("Die TIFF-Seite kann nicht gelesen werden."));
        if (grau && bps == 1) {
            for (uint32_t x = 0; x < w; ++x) {
                const bool gesetzt = (zeile[x / 8] >> (7 - x % 8)) & 1u;
                summe[size_t(spalte[x])] += (gesetzt == (photo == PHOTOMETRIC_MINISBLACK)) ? 255 : 0;
            }
        } else if (grau) {
            for (uint32_t x = 0; x < w; ++x)
                summe[size_t(spalte[x])] += photo == PHOTOMETRIC_MINISWHITE ? 255u - zeile[x] : zeile[x];
        } else {
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* q = zeile.data() + size_t(x) * spp;
                uint64_t* z = summe.data() + size_t(spalte[x]) * 3;
                z[0] += q[0];
                z[1] += q[1];
                z[2] += q[2];
            }
        }
        ++zeilen;
        const int naechste = int(quint64(y + 1) * uint32_t(th) / h);
        if (naechste == zielZeile && y + 1 < h) continue;
        uchar* aus = bild.scanLine(zielZeile);
        for (int x = 0; x < tw; ++x) {
            const uint64_t n = uint64_t(proSpalte[size_t(x)]) * zeilen;
            if (n == 0) continue;
            if (grau) {
                aus[x] = uchar(summe[size_t(x)] / n);
            } else {
                const uint64_t* z = summe.data() + size_t(x) * 3;
                reinterpret_cast<QRgb*>(aus)[x] = qRgb(int(z[0] / n), int(z[1] / n), int(z[2] / n));
            }
        }
        std::fill(summe.begin(), summe.end(), 0);
        zeilen = 0;
        zielZeile = std::min(naechste, th - 1);
    }
    return true;
}

// `ziel` valid: the page reduced to that size.
QImage tiffSeite(const QString& pfad, int seite, const QSize& ziel = {}) {
    TiffSeite tif(pfad, seite);
    const uint32_t w = tif.w, h = tif.h;
    groessePruefen(pfad, w, h);
    uint16_t bps = 1, spp = 1, photo = PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif.t, TIFFTAG_PHOTOMETRIC, &photo);
    const bool grau = spp == 1 && (photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE);
    QImage bild;
    const bool verkleinert = ziel.isValid() && tiffVerkleinertEinlesen(tif.t, w, h, ziel, bild);
    char warum[1024] = {};
    if (verkleinert) {
    } else if (!(grau && !TIFFRGBAImageOK(tif.t, warum) && tiffGrauEinlesen(tif.t, w, h, bps, photo, bild))) {
        // The raster is read into the picture's own memory (RGBA bytes are
        // RGBX8888) and converted in place: one page's memory, not two.
        bild = QImage(int(w), int(h), QImage::Format_RGBX8888);
        if (bild.isNull() || bild.bytesPerLine() != qsizetype(w) * 4)
            fehler(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(QFileInfo(pfad).fileName()));
        if (!TIFFReadRGBAImageOriented(tif.t, w, h, reinterpret_cast<uint32_t*>(bild.bits()), ORIENTATION_TOPLEFT, 0))
            fehler(err::Lesefehler, QStringLiteral("Die TIFF-Seite kann nicht gelesen werden."));
        bild.convertTo(QImage::Format_RGB32);
    }
    if (ziel.isValid() && bild.size() != ziel)
        bild = bild.scaled(ziel, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    float xres = 0, yres = 0;
    uint16_t einheit = RESUNIT_INCH;
    if (TIFFGetField(tif.t, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif.t, TIFFTAG_YRESOLUTION, &yres) &&
        xres > 0 && yres > 0) {
        TIFFGetFieldDefaulted(tif.t, TIFFTAG_RESOLUTIONUNIT, &einheit);
        const double faktor = einheit == RESUNIT_CENTIMETER ? 100.0 : 100.0 / 2.54;
        bild.setDotsPerMeterX(qRound(xres * faktor * bild.width() / double(w)));
        bild.setDotsPerMeterY(qRound(yres * faktor * bild.height() / double(h)));
    }
    // Reduced black and white reads better in grey.
    if (grau && bps == 1 && !ziel.isValid()) return mitTiefe(bild, 1);
    if (grau) return mitTiefe(bild, 8);
    return bild;
}

constexpr double kPdfDpi = 150.0;

QSize pdfMasse(QPdfDocument& doc, const QString& pfad, int seite) {
    if (doc.load(pfad) != QPdfDocument::Error::None)
        fehler(err::Dateiformat, QStringLiteral("Die PDF-Datei %1 kann nicht gelesen werden.").arg(QFileInfo(pfad).fileName()));
    if (seite > doc.pageCount())
        fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
    const QSizeF punkte = doc.pagePointSize(seite - 1);
    const double w = std::clamp(punkte.width() * kPdfDpi / 72, 1.0, 1e9), h = std::clamp(punkte.height() * kPdfDpi / 72, 1.0, 1e9);
    return QSize(int(std::min(w, 2e9)), int(std::min(h, 2e9)));
}

// `ziel` valid: rendered at that size instead of 150 dpi.
QImage pdfSeite(const QString& pfad, int seite, const QSize& ziel = {}) {
    QPdfDocument doc;
    const QSize masse = pdfMasse(doc, pfad, seite);
    groessePruefen(pfad, quint64(masse.width()), quint64(masse.height()));
    const QSize groesse = ziel.isValid() ? ziel : masse;
    QImage bild = doc.render(seite - 1, groesse);
    if (bild.isNull()) fehler(err::Lesefehler, QStringLiteral("PDF-Seite kann nicht gezeichnet werden."));
    bild.setDotsPerMeterX(qRound(kPdfDpi / 0.0254 * groesse.width() / masse.width()));
    bild.setDotsPerMeterY(qRound(kPdfDpi / 0.0254 * groesse.height() / masse.height()));
    return normalisieren(bild);
}

// Bilevel rows, 1 = black (min-is-white, the fax convention).
std::vector<uint8_t> bilevelZeile(const QImage& grau, int y) {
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
        const unsigned wert = unsigned((q[x] * hoechster + 127) / 255);
        for (int b = 0; b < bps; ++b)
            if (wert & (1u << (bps - 1 - b))) {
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
    case code::TiffG4: kompression = COMPRESSION_CCITTFAX4; tiefe = 1; break;
    case code::TiffJpeg: kompression = COMPRESSION_JPEG; tiefe = tiefe == 8 ? 8 : 24; break;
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
    TIFFSetField(tif.t, TIFFTAG_COMPRESSION, kompression);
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
        if (spp == 3) TIFFSetField(tif.t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tif.t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    } else {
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
            zeile.assign(reinterpret_cast<const uint8_t*>(werte.data()),
                         reinterpret_cast<const uint8_t*>(werte.data()) + werte.size() * 2);
        } else if (tiefe == 32 && cmyk) {
            zeile.assign(size_t(w) * 4, 0);
            const uchar* q = bild.constScanLine(int(y));
            for (uint32_t x = 0; x < w; ++x) {
                const int r = q[3 * x], g = q[3 * x + 1], b = q[3 * x + 2];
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
            zeile.assign(q, q + size_t(w) * spp);
        }
        if (TIFFWriteScanline(tif.t, zeile.data(), y, 0) < 0)
            fehler(err::Schreibfehler, QStringLiteral("Die TIFF-Datei kann nicht geschrieben werden."));
    }
    if (!TIFFWriteDirectory(tif.t))
        fehler(err::Schreibfehler, QStringLiteral("Die TIFF-Datei kann nicht geschrieben werden."));
}

void qtSchreiben(const QString& pfad, const QImage& quelle, int formatCode, int tiefe, int qualitaet) {
    QImage bild;
    QImageWriter schreiber(pfad, formatCode == code::Jpeg ? "jpeg" : "bmp");
    if (formatCode == code::Jpeg) {
        bild = tiefe == 8 ? quelle.convertToFormat(QImage::Format_Grayscale8) : quelle.convertToFormat(QImage::Format_RGB32);
        schreiber.setQuality(jpegQualitaet(qualitaet));
    } else if (tiefe == 1) {
        bild = mitTiefe(quelle, 1);
    } else if (tiefe == 8) {
        bild = quelle.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8, grauTabelle());
    } else {
        bild = quelle.convertToFormat(QImage::Format_RGB32);
    }
    if (!schreiber.write(bild))
        fehler(err::Schreibfehler, QStringLiteral("Das Bild kann nicht geschrieben werden."));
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
        const int g = farben == 1 ? 0 : i * 255 / (farben - 1);
        b.append(char(g)).append(char(g)).append(char(g)).append('\0');
    }
    const QImage grau = quelle.convertToFormat(QImage::Format_Grayscale8);
    const QImage farbe = quelle.convertToFormat(QImage::Format_RGB32);
    QByteArray zeile(int(zeilenLaenge), '\0');
    for (int y = h - 1; y >= 0; --y) {
        zeile.fill('\0');
        auto* z = reinterpret_cast<uint8_t*>(zeile.data());
        const uchar* g = grau.constScanLine(y);
        const auto* c = reinterpret_cast<const QRgb*>(farbe.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (tiefe) {
            case 1: if (g[x] >= 128) z[x / 8] |= uint8_t(0x80 >> (x % 8)); break;
            case 4: z[x / 2] |= uint8_t(((g[x] * 15 + 127) / 255) << (x % 2 ? 0 : 4)); break;
            case 8: z[x] = g[x]; break;
            case 16: {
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
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(b) != b.size() || !f.flush())
        fehler(err::Schreibfehler, QStringLiteral("Bild kann nicht geschrieben werden: %1").arg(pfad));
}

bool istTiffCode(int c) {
    return c == code::Tiff || c == code::TiffJpeg || c == code::TiffLzw || c == code::TiffG4 ||
           c == code::TiffCmyk || c == code::TiffPackBits;
}

}  // namespace

Dateiformat formatErkennen(const QByteArray& a) {
    if (a.startsWith(QByteArray("II*\0", 4)) || a.startsWith(QByteArray("MM\0*", 4)))
        return Dateiformat::Tiff;
    if (a.startsWith("\xFF\xD8\xFF")) return Dateiformat::Jpeg;
    if (a.startsWith("BM") && a.size() >= 14) return Dateiformat::Bmp;
    if (a.startsWith("\x89PNG\r\n\x1A\n")) return Dateiformat::Png;
    if (a.startsWith("GIF87a") || a.startsWith("GIF89a")) return Dateiformat::Gif;
    if (a.left(1024).contains("%PDF-")) return Dateiformat::Pdf;
    return Dateiformat::Unbekannt;
}

Dateiformat formatErkennen(const QString& pfad) {
    const QByteArray anfang = anfangLesen(pfad);
    const Dateiformat f = formatErkennen(anfang);
    if (f != Dateiformat::Unbekannt) return f;
    QImageReader leser(pfad);
    leser.setDecideFormatFromContent(true);
    return leser.canRead() ? Dateiformat::Andere : Dateiformat::Unbekannt;
}

int seitenzahl(const QString& pfad) {
    switch (formatErkennen(pfad)) {
    case Dateiformat::Tiff: return tiffSeiten(pfad);
    case Dateiformat::Pdf: {
        QPdfDocument doc;
        if (doc.load(pfad) != QPdfDocument::Error::None)
            fehler(err::Dateiformat, QStringLiteral("PDF-Datei kann nicht gelesen werden: %1").arg(pfad));
        return doc.pageCount();
    }
    case Dateiformat::Unbekannt:
        fehler(err::Dateiformat, QStringLiteral("Unbekanntes Dateiformat: %1").arg(pfad));
    default: return 1;
    }
}

qint64 speichergrenze() { return grenze; }

void setzeSpeichergrenze(qint64 bytes) { grenze = bytes > 0 ? bytes : kGrenzeVorgabe; }

QSize seitenmasse(const QString& pfad, int seite) {
    if (seite <= 0) seite = 1;
    switch (formatErkennen(pfad)) {
    case Dateiformat::Tiff: {
        const TiffSeite tif(pfad, seite);
        const auto kappen = [](uint32_t v) { return int(std::min<uint32_t>(v, uint32_t(std::numeric_limits<int>::max()))); };
        return QSize(kappen(tif.w), kappen(tif.h));
    }
    case Dateiformat::Pdf: {
        QPdfDocument doc;
        return pdfMasse(doc, pfad, seite);
    }
    case Dateiformat::Unbekannt: fehler(err::Dateiformat, QStringLiteral("Unbekanntes Dateiformat: %1").arg(pfad));
    default: {
        QImageReader leser(pfad);
        leser.setDecideFormatFromContent(true);
        return leser.size();
    }
    }
}

namespace {

// `ziel` valid: the page reduced to that size.
QImage laden(const QString& pfad, int seite, int bits, const QSize& ziel) {
    QImage bild;
    switch (formatErkennen(pfad)) {
    case Dateiformat::Tiff: bild = tiffSeite(pfad, seite, ziel); break;
    case Dateiformat::Pdf: bild = pdfSeite(pfad, seite, ziel); break;
    case Dateiformat::Unbekannt: fehler(err::Dateiformat, QStringLiteral("Unbekanntes Dateiformat: %1").arg(pfad));
    default: {
        if (seite > 1) fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
        QImageReader leser(pfad);
        leser.setDecideFormatFromContent(true);
        leser.setAutoTransform(false);
        const QSize masse = leser.size();
        if (masse.isValid()) groessePruefen(pfad, quint64(masse.width()), quint64(masse.height()));
        leserGrenzeSetzen();
        if (ziel.isValid()) leser.setScaledSize(ziel);
        bild = normalisieren(leser.read());
        // The reader's own text is English and says no more than this.
        if (bild.isNull())
            fehler(err::Dateiformat,
                   QStringLiteral("Das Bild %1 ist beschädigt oder kann nicht gelesen werden.").arg(QFileInfo(pfad).fileName()));
        if (ziel.isValid() && masse.isValid()) {
            bild.setDotsPerMeterX(qRound(bild.dotsPerMeterX() * double(bild.width()) / masse.width()));
            bild.setDotsPerMeterY(qRound(bild.dotsPerMeterY() * double(bild.height()) / masse.height()));
        }
    }
    }
    return bits > 0 ? mitTiefe(bild, bits) : bild;
}

}  // namespace

QImage ladeSeite(const QString& pfad, int seite, int bits) {
    if (seite < 0) fehler(err::Parameter, QStringLiteral("Ungültige Seitenzahl %1.").arg(seite));
    return laden(pfad, seite == 0 ? 1 : seite, bits, {});
}

QImage ladeSeiteVerkleinert(const QString& pfad, int seite, int bits, const QSize& hoechstens) {
    if (seite < 0) fehler(err::Parameter, QStringLiteral("Ungültige Seitenzahl %1.").arg(seite));
    if (seite == 0) seite = 1;
    const QSize masse = seitenmasse(pfad, seite);
    if (!masse.isValid() || !hoechstens.isValid() ||
        (masse.width() <= hoechstens.width() && masse.height() <= hoechstens.height()))
        return laden(pfad, seite, bits, {});
    groessePruefen(pfad, quint64(masse.width()), quint64(masse.height()));
    return laden(pfad, seite, bits, masse.scaled(hoechstens, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
}

namespace {

void schreiben(const QImage& bild, const QString& pfad, int formatCode, int bits, int qualitaet, int modus,
               bool genau) {
    if (bild.isNull()) fehler(err::KeinBild, QStringLiteral("Es ist kein Bild geladen."));
    const bool tiff = istTiffCode(formatCode);
    if (!tiff && formatCode != code::Jpeg && formatCode != code::Bmp)
        fehler(err::Dateiformat, QStringLiteral("Unbekanntes Speicherformat %1.").arg(formatCode));
    if (modus != 0 && modus != 1) fehler(err::Parameter, QStringLiteral("Ungültiger Speichermodus %1.").arg(modus));
    const int tiefe = genau ? gespeicherteTiefe(formatCode, bits) : effektiveTiefe(bits);
    if (modus == 1) {
        if (!tiff) fehler(err::NichtUnterstuetzt, QStringLiteral("Dieses Format kann keine weiteren Seiten aufnehmen."));
        const bool vorhanden = QFileInfo::exists(pfad);
        if (vorhanden && formatErkennen(pfad) != Dateiformat::Tiff)
            fehler(err::Dateiformat, QStringLiteral("Die vorhandene Datei ist keine TIFF-Datei: %1").arg(pfad));
        tiffSchreiben(pfad, vorhanden ? "a" : "w", bild, formatCode, tiefe, qualitaet);
        return;
    }
    // Written beside the target and renamed, so no reader sees half a file.
    const QFileInfo ziel(pfad);
    QTemporaryFile temp(ziel.absolutePath() + QStringLiteral("/.bild-XXXXXX.tmp"));
    if (!temp.open()) fehler(err::Schreibfehler, QStringLiteral("Datei kann nicht geschrieben werden: %1").arg(pfad));
    temp.close();
    if (tiff) tiffSchreiben(temp.fileName(), "w", bild, formatCode, tiefe, qualitaet);
    else if (genau && formatCode == code::Bmp) bmpSchreiben(temp.fileName(), bild, tiefe);
    else qtSchreiben(temp.fileName(), bild, formatCode, tiefe, qualitaet);
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(pfad).constData()) != 0)
        fehler(err::Schreibfehler, QStringLiteral("Datei kann nicht geschrieben werden: %1").arg(pfad));
    QFile::setPermissions(pfad, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

}  // namespace

void speichern(const QImage& bild, const QString& pfad, int formatCode, int bits, int qualitaet, int modus) {
    schreiben(bild, pfad, formatCode, bits, qualitaet, modus, false);
}

void speichernMitTiefe(const QImage& bild, const QString& pfad, int formatCode, int bits, int qualitaet,
                       int modus) {
    schreiben(bild, pfad, formatCode, bits, qualitaet, modus, true);
}

int gespeicherteTiefe(int formatCode, int bits) {
    switch (formatCode) {
    case code::TiffG4: return 1;
    // Eight-bit JPEG coding: grey below 24 bits (12 and 16 too), else colour.
    case code::Jpeg:
    case code::TiffJpeg: return bits < 24 ? 8 : 24;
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
        for (int t : {16, 24, 32, 48}) if (bits <= t) return t;
        return 64;
    }
}

int jpegQualitaet(int qf) {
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
        mono.setDotsPerMeterX(bild.dotsPerMeterX());
        mono.setDotsPerMeterY(bild.dotsPerMeterY());
        for (int y = 0; y < grau.height(); ++y) {
            const uchar* q = grau.constScanLine(y);
            for (int x = 0; x < grau.width(); ++x) mono.setPixel(x, y, q[x] >= 128 ? 1u : 0u);
        }
        return mono;
    }
    case 8: return bild.convertToFormat(QImage::Format_Grayscale8);
    default: return bild.convertToFormat(QImage::Format_RGB32);
    }
}

int bitsProPixel(const QImage& bild) {
    if (bild.isNull()) return 0;
    if (bild.depth() == 1) return 1;
    if (bild.format() == QImage::Format_Grayscale8) return 8;
    return 24;
}

}  // namespace platform::imaging
