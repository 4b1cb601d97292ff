// PNG pages row by row through libpng: each row is turned into 8-bit grey
// or colour (whatever the file's depth, palette or transparency, which goes
// over white) and goes either into the reduction, so that a page shown
// reduced never exists at its full size, or straight into the rows of the
// whole page; a part of the page is taken from the rows it covers. libpng
// reports failures by a long jump: the functions that
// call it hold no objects with destructors, everything lives in the state.
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <png.h>
#include <vector>

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Lesen.h"
#include "platform/text/Error.h"

namespace platform::imaging::intern {

namespace {

enum class Art { Grau, Farbe, Palette, Mono };

struct PngZustand {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* datei = nullptr;
    char meldung[256] = {};
    png_uint_32 w = 0, h = 0;
    int tiefe = 0, farbtyp = 0, zeilensprung = 0;
    bool transparenz = false;  // a tRNS chunk
    Art art = Art::Farbe;
    int kanaele = 3;             // of the picture made: 1 grey, 3 colour (grey with transparency too)
    int probenJePixel = 0;       // of the rows libpng hands over
    bool alpha = false;          // their last sample is alpha
    bool direkt = false;         // rows go straight into the picture's rows
    std::vector<uint8_t> karte;  // palette: grey or r, g, b over white per index
    QRgb zweiFarben[2] = {qRgb(0, 0, 0), qRgb(255, 255, 255)};  // of one bit shown whole

    ~PngZustand() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (datei) std::fclose(datei);
    }
};

void pngFehler(png_structp png, png_const_charp text) {
    auto* z = static_cast<PngZustand*>(png_get_error_ptr(png));
    std::snprintf(z->meldung, sizeof z->meldung, "%s", text ? text : "");
    png_longjmp(png, 1);
}
void pngWarnung(png_structp, png_const_charp) {}

// The header, up to the layout of the rows libpng will hand over. False on
// a libpng failure.
bool kopfLesen(PngZustand& z) {
    if (setjmp(png_jmpbuf(z.png))) return false;
    png_init_io(z.png, z.datei);
    // Our own limit stands; libpng's default would refuse pages above a
    // million pixels a side only, and ancillary chunks are of no interest.
    png_set_user_limits(z.png, 0x7fffffff, 0x7fffffff);
    png_read_info(z.png, z.info);
    png_get_IHDR(z.png, z.info, &z.w, &z.h, &z.tiefe, &z.farbtyp, &z.zeilensprung, nullptr, nullptr);
    z.transparenz = png_get_valid(z.png, z.info, PNG_INFO_tRNS) != 0;
    return true;
}

// Transformations asked of libpng; false on a libpng failure.
bool umformen(PngZustand& z, bool ganz) {
    if (setjmp(png_jmpbuf(z.png))) return false;
    if (z.tiefe == 16) png_set_scale_16(z.png);
    switch (z.art) {
    case Art::Mono: break;  // the packed bits as they are
    case Art::Palette: png_set_packing(z.png); break;
    case Art::Grau:
        if (z.tiefe < 8) png_set_expand_gray_1_2_4_to_8(z.png);
        if (z.transparenz) png_set_tRNS_to_alpha(z.png);
        break;
    case Art::Farbe:
        if (z.transparenz) png_set_tRNS_to_alpha(z.png);
        // The whole page in RGB32's own byte order, a filler or the alpha
        // in the fourth byte.
        if (ganz && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            png_set_bgr(z.png);
            if (!(z.farbtyp & PNG_COLOR_MASK_ALPHA) && !z.transparenz) png_set_filler(z.png, 0xFF, PNG_FILLER_AFTER);
        }
        break;
    }
    png_read_update_info(z.png, z.info);
    z.probenJePixel = png_get_channels(z.png, z.info);
    return true;
}

// v * a / 255 + (255 - a), rounded: colour over white.
inline uint8_t ueberWeiss(int v, int a) {
    const int t = v * a + 255 * (255 - a) + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

enum class Ende { Fertig, Fehler, Abgebrochen };

// Where the rows go and how each is turned; nothing in here throws.
struct Ziel {
    QImage* bild = nullptr;         // the whole page, or
    Verkleinerer* verkl = nullptr;  // its reduction,
    Zeilenfaden* faden = nullptr;   // on a thread of its own
    std::vector<uint8_t>* roh = nullptr;
    std::vector<uint8_t>* aus = nullptr;
    const Abbruch* abbruch = nullptr;
};

// A row from libpng in `roh` as 8-bit grey or colour bytes (in `aus`, or
// `roh` itself when it is that already).
const uint8_t* umwandeln(const PngZustand& z, const uint8_t* q, std::vector<uint8_t>* aus) {
    const uint32_t w = z.w;
    const int k = z.kanaele;
    if (z.art == Art::Palette) {
        uint8_t* a = aus->data();
        for (uint32_t x = 0; x < w; ++x) std::memcpy(a + size_t(x) * k, &z.karte[size_t(q[x]) * k], size_t(k));
        return a;
    }
    if (z.alpha) {
        uint8_t* a = aus->data();
        const int n = z.probenJePixel;
        const bool grau = n < 3;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = q + size_t(x) * n;
            const int al = p[n - 1];
            uint8_t* o = a + size_t(x) * k;
            if (al == 0) {
                std::memset(o, 255, size_t(k));
            } else {
                for (int c = 0; c < k; ++c) o[c] = al == 255 ? p[grau ? 0 : c] : ueberWeiss(p[grau ? 0 : c], al);
            }
        }
        return a;
    }
    return q;
}

// One row from libpng (in `roh`, or already in the picture's row) into the
// picture or the reduction.
void zeileAbgeben(const PngZustand& z, const Ziel& ziel, uint32_t y) {
    const uint32_t w = z.w;
    uint8_t* q = ziel.bild && z.direkt ? ziel.bild->scanLine(int(y)) : ziel.roh->data();
    if (z.direkt && ziel.bild) {
        if (z.alpha) {
            // BGRA in place: alpha over white.
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = q + 4 * x;
                const int a = p[3];
                if (a == 255) continue;
                for (int c = 0; c < 3; ++c) p[c] = ueberWeiss(p[c], a);
                p[3] = 255;
            }
        }
        return;
    }
    const uint8_t* zeile = umwandeln(z, q, ziel.aus);
    if (ziel.verkl) {
        ziel.verkl->zeile(zeile);
        return;
    }
    uchar* b = ziel.bild->scanLine(int(y));
    if (z.kanaele == 1) {
        std::memcpy(b, zeile, w);
    } else {
        auto* p = reinterpret_cast<QRgb*>(b);
        for (uint32_t x = 0; x < w; ++x) p[x] = qRgb(zeile[3 * x], zeile[3 * x + 1], zeile[3 * x + 2]);
    }
}

Ende zeilenLesen(PngZustand& z, const Ziel& ziel) {
    if (setjmp(png_jmpbuf(z.png))) return Ende::Fehler;
    for (uint32_t y = 0; y < z.h; ++y) {
        if (y % 64 == 0 && ziel.abbruch && ziel.abbruch->load(std::memory_order_relaxed)) return Ende::Abgebrochen;
        if (ziel.faden) {
            png_read_row(z.png, ziel.faden->platz(1), nullptr);
            ziel.faden->geschrieben(1);
            continue;
        }
        png_bytep zeile = ziel.bild && z.direkt ? ziel.bild->scanLine(int(y)) : ziel.roh->data();
        png_read_row(z.png, zeile, nullptr);
        zeileAbgeben(z, ziel, y);
    }
    return Ende::Fertig;
}

// The rows of `r` into `bild`, its columns only; libpng stops after them.
// Nothing in here throws.
Ende teilLesen(PngZustand& z, const QRect& r, QImage& bild, std::vector<uint8_t>& roh, std::vector<uint8_t>& aus,
               const Abbruch* abbruch) {
    if (setjmp(png_jmpbuf(z.png))) return Ende::Fehler;
    const int k = z.kanaele;
    for (uint32_t y = 0; y <= uint32_t(r.bottom()); ++y) {
        if (y % 64 == 0 && abbruch && abbruch->load(std::memory_order_relaxed)) return Ende::Abgebrochen;
        png_read_row(z.png, roh.data(), nullptr);
        if (y < uint32_t(r.top())) continue;
        const uint8_t* q = umwandeln(z, roh.data(), &aus) + size_t(r.left()) * size_t(k);
        uchar* a = bild.scanLine(int(y) - r.top());
        if (k == 1) {
            std::memcpy(a, q, size_t(r.width()));
        } else {
            auto* p = reinterpret_cast<QRgb*>(a);
            for (int x = 0; x < r.width(); ++x) p[x] = qRgb(q[3 * x], q[3 * x + 1], q[3 * x + 2]);
        }
    }
    return Ende::Fertig;
}

[[noreturn]] void beschaedigt(const QString& name) {
    throw Error(err::Dateiformat,
                QStringLiteral("Das Bild %1 ist beschädigt oder kann nicht gelesen werden.").arg(name));
}

// Opens the file and reads its header; null for an interlaced file, whose
// rows come in seven passes over the whole page.
std::unique_ptr<PngZustand> oeffnen(const QString& pfad, const QString& name) {
    auto z = std::make_unique<PngZustand>();
    z->datei = std::fopen(QFile::encodeName(pfad).constData(), "rb");
    if (!z->datei) throw Error(err::Lesefehler, QStringLiteral("Datei kann nicht gelesen werden: %1").arg(pfad));
    z->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, z.get(), pngFehler, pngWarnung);
    if (z->png) z->info = png_create_info_struct(z->png);
    if (!z->png || !z->info)
        throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
    if (!kopfLesen(*z)) beschaedigt(name);
    if (z->zeilensprung != PNG_INTERLACE_NONE) return nullptr;
    groessePruefen(pfad, z->w, z->h);
    return z;
}

// Whether the rows of a page read whole get a filler byte from libpng: a
// colour page without alpha, in RGB32's byte order.
bool mitFueller(const PngZustand& z, bool ganz) {
    return ganz && z.art == Art::Farbe && QSysInfo::ByteOrder == QSysInfo::LittleEndian &&
           !(z.farbtyp & PNG_COLOR_MASK_ALPHA) && !z.transparenz;
}

// The bytes libpng allocates for its rows as the transformations are set
// up: the row being read and the one before it, each at the widest its
// samples get on the way (16-bit colour with alpha or a filler: 64 bits a
// pixel), over a width rounded up to whole bytes of eight pixels.
quint64 libpngZeilen(const PngZustand& z, bool ganz) {
    int kanaele = z.farbtyp == PNG_COLOR_TYPE_PALETTE
                      ? 1
                      : (z.farbtyp & PNG_COLOR_MASK_COLOR ? 3 : 1) + (z.farbtyp & PNG_COLOR_MASK_ALPHA ? 1 : 0);
    if (z.transparenz && z.farbtyp != PNG_COLOR_TYPE_PALETTE) ++kanaele;
    if (mitFueller(z, ganz)) ++kanaele;
    const quint64 bits = std::max<quint64>(quint64(kanaele) * quint64(std::max(z.tiefe, 8)), 32);
    return 2 * (((quint64(z.w) + 7) / 8) * bits + 64);
}

// libpng's rows and ours beside them (a row turned into grey or colour
// bytes for a palette or alpha).
quint64 zeilenSpeicher(const PngZustand& z, bool ganz) {
    const bool umgewandelt = z.art == Art::Palette || (z.farbtyp & PNG_COLOR_MASK_ALPHA) || z.transparenz;
    return libpngZeilen(z, ganz) + quint64(z.w) * 4 + (umgewandelt ? quint64(z.w) * quint64(z.kanaele) : 0);
}

// Palette, kind of rows and libpng's transformations for a page read
// whole (`ganz`: straight into the picture's rows where they fit) or
// turned into 8-bit bytes row by row. `pruefen` is called with the kind
// known and before libpng allocates its rows: it refuses a page whose
// reading would pass the memory limit.
void vorbereiten(PngZustand& z, bool ganz, const QString& name, const std::function<void()>& pruefen) {
    const int farbtyp = z.farbtyp;
    if (farbtyp == PNG_COLOR_TYPE_PALETTE) {
        png_colorp farben = nullptr;
        int anzahl = 0;
        png_bytep alphas = nullptr;
        int mitAlpha = 0;
        png_get_PLTE(z.png, z.info, &farben, &anzahl);
        if (z.transparenz) png_get_tRNS(z.png, z.info, &alphas, &mitAlpha, nullptr);
        // Grey only without transparency: a page with any is colour, as
        // Qt's reader has always given it.
        bool grau = mitAlpha == 0;
        for (int i = 0; i < anzahl; ++i)
            grau = grau && farben[i].red == farben[i].green && farben[i].green == farben[i].blue;
        // Two colours, shown whole, stay one bit with their two colours.
        z.art = z.tiefe == 1 && mitAlpha == 0 && ganz ? Art::Mono : Art::Palette;
        z.kanaele = grau ? 1 : 3;
        for (int i = 0; i < 2; ++i)
            z.zweiFarben[i] = i < anzahl ? qRgb(farben[i].red, farben[i].green, farben[i].blue) : qRgb(0, 0, 0);
        // Indices beyond the palette show black (the map's entries past it
        // stay 0).
        z.karte.assign(size_t(256) * size_t(z.kanaele), 0);
        for (int i = 0; i < anzahl && i < 256; ++i) {
            const int a = i < mitAlpha ? alphas[i] : 255;
            const uint8_t rgb[3] = {farben[i].red, farben[i].green, farben[i].blue};
            for (int c = 0; c < z.kanaele; ++c)
                z.karte[size_t(i) * size_t(z.kanaele) + size_t(c)] = ueberWeiss(rgb[c], a);
        }
    } else if (!(farbtyp & PNG_COLOR_MASK_COLOR)) {
        // One bit of grey, shown whole, stays black and white.
        z.art = z.tiefe == 1 && !z.transparenz && ganz ? Art::Mono : Art::Grau;
        z.kanaele = (farbtyp & PNG_COLOR_MASK_ALPHA) || z.transparenz ? 3 : 1;
    } else {
        z.art = Art::Farbe;
        z.kanaele = 3;
    }
    pruefen();
    if (!umformen(z, ganz)) beschaedigt(name);
    z.alpha = (z.art == Art::Grau && z.probenJePixel == 2) ||
              (z.art == Art::Farbe && ((farbtyp & PNG_COLOR_MASK_ALPHA) || z.transparenz));
    const bool bgrx =
        ganz && z.art == Art::Farbe && QSysInfo::ByteOrder == QSysInfo::LittleEndian && z.probenJePixel == 4;
    z.direkt = ganz && (bgrx || z.art == Art::Mono || (z.art == Art::Grau && z.probenJePixel == 1));
}

// pHYs in pixels a metre, times the pixels made per file pixel; within
// what QImage holds.
int proMeter(png_uint_32 wert, double faktor) {
    return qRound(std::clamp(double(wert) * faktor, 0.0, double(std::numeric_limits<int>::max() / 2)));
}

void aufloesungSetzen(const PngZustand& z, QImage& bild, double quer, double hoch) {
    png_uint_32 xres = 0, yres = 0;
    int einheit = 0;
    if (png_get_pHYs(z.png, z.info, &xres, &yres, &einheit) && einheit == PNG_RESOLUTION_METER && xres > 0 &&
        yres > 0) {
        bild.setDotsPerMeterX(proMeter(xres, quer));
        bild.setDotsPerMeterY(proMeter(yres, hoch));
    }
}

}  // namespace

QSize pngMasse(const QByteArray& a) {
    if (a.size() < 24 || !a.startsWith("\x89PNG\r\n\x1A\n") || a.mid(12, 4) != "IHDR") return {};
    const quint32 w = qFromBigEndian<quint32>(a.constData() + 16), h = qFromBigEndian<quint32>(a.constData() + 20);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return {};
    return QSize(int(w), int(h));
}

bool pngZeilenweiseLesbar(const QByteArray& anfang) {
    // The IHDR chunk stands first, its interlace byte at 28.
    return anfang.size() > 28 && anfang.startsWith("\x89PNG\r\n\x1A\n") && anfang.mid(12, 4) == "IHDR" &&
           anfang.at(28) == 0;
}

QImage pngLesen(const QString& pfad, const QSize& ziel, const Abbruch* abbruch, const QString& name) {
    const auto z = oeffnen(pfad, name);
    if (!z) return {};
    const bool verkleinert = ziel.isValid() && (uint32_t(ziel.width()) < z->w || uint32_t(ziel.height()) < z->h);
    const auto bild8 = [&] {
        return verkleinert ? Verkleinerer::bedarf(int(z->w), ziel, z->kanaele)
                           : quint64(z->w) * quint64(z->h) * (z->kanaele == 1 ? 1 : 4);
    };
    // Rows handed over after the transformations: at most four 8-bit samples a pixel.
    const size_t hoechstens = size_t(z->w) * 4 + 16;
    vorbereiten(*z, !verkleinert, name, [&] {
        const bool faden = verkleinert && Zeilenfaden::lohnt(hoechstens);
        speicherPruefen(pfad, z->w, z->h,
                        zeilenSpeicher(*z, !verkleinert) + bild8() + (faden ? Zeilenfaden::bedarf(hoechstens) : 0));
    });
    const size_t rohBytes = png_get_rowbytes(z->png, z->info) + 16;
    const bool nebenher = verkleinert && Zeilenfaden::lohnt(rohBytes);

    const auto speicherFehlt = [&] {
        throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
    };
    QImage bild;
    std::unique_ptr<Verkleinerer> verkl;
    if (verkleinert) {
        verkl = std::make_unique<Verkleinerer>(int(z->w), int(z->h), ziel, z->kanaele);
    } else {
        const QImage::Format f = z->art == Art::Mono ? QImage::Format_Mono
                                 : z->kanaele == 1   ? QImage::Format_Grayscale8
                                                     : QImage::Format_RGB32;
        bild = QImage(int(z->w), int(z->h), f);
        if (bild.isNull()) speicherFehlt();
        if (z->art == Art::Mono) bild.setColorTable({z->zweiFarben[0], z->zweiFarben[1]});
    }
    std::vector<uint8_t> roh(z->direkt || nebenher ? 0 : rohBytes);
    std::vector<uint8_t> aus(z->art == Art::Palette || z->alpha ? size_t(z->w) * size_t(z->kanaele) + 16 : 0);
    // The reduction takes the rows on a thread of its own, beside libpng.
    std::unique_ptr<Zeilenfaden> faden;
    if (nebenher)
        faden = std::make_unique<Zeilenfaden>(
            rohBytes, [&z, &aus, v = verkl.get()](const uint8_t* q, unsigned) { v->zeile(umwandeln(*z, q, &aus)); });
    Ziel ende{verkleinert ? nullptr : &bild, verkl.get(), faden.get(), &roh, &aus, abbruch};
    const Ende e = zeilenLesen(*z, ende);
    if (faden) {
        if (e == Ende::Fertig) faden->ende();
        faden.reset();
    }
    switch (e) {
    case Ende::Fertig: break;
    case Ende::Abgebrochen: abbruchPruefen(abbruch); break;
    case Ende::Fehler: beschaedigt(name);
    }
    if (verkl) bild = verkl->ergebnis();
    aufloesungSetzen(*z, bild, double(bild.width()) / z->w, double(bild.height()) / z->h);
    return bild;
}

QImage pngAusschnitt(const QString& pfad, const QRect& teil, const Abbruch* abbruch, const QString& name) {
    const auto z = oeffnen(pfad, name);
    if (!z) return {};
    const QRect r = teil.intersected(QRect(0, 0, int(z->w), int(z->h)));
    if (r.isEmpty()) return {};
    vorbereiten(*z, false, name, [&] {
        speicherPruefen(pfad, z->w, z->h, zeilenSpeicher(*z, false) + quint64(r.width()) * quint64(r.height()) * 4);
    });
    const int k = z->kanaele;
    QImage bild(r.size(), k == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (bild.isNull())
        throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
    std::vector<uint8_t> roh(png_get_rowbytes(z->png, z->info) + 16);
    std::vector<uint8_t> aus(z->art == Art::Palette || z->alpha ? size_t(z->w) * size_t(k) + 16 : 0);
    if (teilLesen(*z, r, bild, roh, aus, abbruch) == Ende::Fehler) beschaedigt(name);
    abbruchPruefen(abbruch);
    aufloesungSetzen(*z, bild, 1, 1);
    return bild;
}

}  // namespace platform::imaging::intern
