// TIFF pages row by row: the strips or tiles of a band are decoded by
// libtiff (every compression it has), the samples of whatever depth are
// turned into 8-bit grey or colour, and each row goes either into the whole
// page or into the reduction. libtiff's RGBA reader refuses 12-bit samples
// and 16-bit CMYK and puts alpha over black; this reader does neither.
#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Lesen.h"
#include "platform/text/Error.h"

namespace platform::imaging::intern {

namespace {

// Bands above this are not read (a crafted tile size).
constexpr tmsize_t kBandGrenze = tmsize_t(512) << 20;

enum class Art { Grau, Farbe, Palette, Cmyk };

[[noreturn]] void seiteUnlesbar(const QString& name) {
    throw Error(err::Lesefehler,
                QStringLiteral("Die TIFF-Datei %1 ist beschädigt: eine Seite kann nicht gelesen werden.").arg(name));
}

class TiffZeilen {
public:
    TiffZeilen(TIFF* t, uint32_t w, uint32_t h, const QString& name) : t_(t), w_(w), h_(h), name_(name) {}

    // False when the layout is none this reader knows. Refuses a page whose
    // bands would take, with the `bild` bytes of the picture made, more
    // than the memory limit, before they are allocated.
    bool pruefen(bool nurGrauAusErsterProbe, quint64 bild);
    int kanaele() const { return art_ == Art::Grau ? 1 : 3; }
    // Row y, rows asked for in order: w pixels of 1 or 3 bytes.
    const uint8_t* zeile(uint32_t y, const Abbruch* abbruch);

private:
    void bandLesen(uint32_t band);
    uint32_t probe(const uint8_t* z, uint64_t index) const;
    uint8_t acht(uint32_t roh) const;
    [[noreturn]] void lesefehler() const { seiteUnlesbar(name_); }

    TIFF* t_;
    uint32_t w_, h_;
    QString name_;
    uint16_t bps_ = 1, spp_ = 1, photo_ = PHOTOMETRIC_MINISBLACK, planar_ = PLANARCONFIG_CONTIG,
             format_ = SAMPLEFORMAT_UINT;
    Art art_ = Art::Grau;
    bool weissNull_ = false;  // min-is-white
    int alpha_ = -1;          // sample index of the alpha, -1 none
    bool assoziiert_ = false;
    bool kacheln_ = false;
    uint32_t bandHoehe_ = 0, kachelBreite_ = 0;
    int ebenen_ = 1, proPixel_ = 1;
    tmsize_t zeilenBytes_ = 0;  // of one plane
    std::vector<std::vector<uint8_t>> band_;
    std::vector<uint8_t> kachel_;
    int64_t bandNr_ = -1;
    std::vector<uint8_t> tabelle_;  // raw sample -> 8 bits (up to 16 bits)
    std::vector<uint8_t> karte_;    // palette: r, g, b per index
    std::vector<uint8_t> aus_;
    std::vector<uint8_t> bitTabelle_;  // one-bit rows: 8 grey bytes for each byte value
};

bool TiffZeilen::pruefen(bool nurGrau, quint64 bild) {
    TIFFGetFieldDefaulted(t_, TIFFTAG_BITSPERSAMPLE, &bps_);
    TIFFGetFieldDefaulted(t_, TIFFTAG_SAMPLESPERPIXEL, &spp_);
    TIFFGetFieldDefaulted(t_, TIFFTAG_PLANARCONFIG, &planar_);
    TIFFGetFieldDefaulted(t_, TIFFTAG_SAMPLEFORMAT, &format_);
    uint16_t kompression = COMPRESSION_NONE, orientierung = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t_, TIFFTAG_COMPRESSION, &kompression);
    TIFFGetFieldDefaulted(t_, TIFFTAG_ORIENTATION, &orientierung);
    const bool hatPhoto = TIFFGetField(t_, TIFFTAG_PHOTOMETRIC, &photo_) == 1;
    if (!hatPhoto) photo_ = spp_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (spp_ < 1 || w_ == 0 || h_ == 0) return false;
    // The caller reads other orientations as stored and turns the result;
    // the old JPEG coding is libtiff's to decode.
    if (orientierung != ORIENTATION_TOPLEFT || kompression == COMPRESSION_OJPEG) return false;
    const bool ganzzahl = format_ == SAMPLEFORMAT_UINT || format_ == SAMPLEFORMAT_INT;
    if (!((ganzzahl && (bps_ <= 16 || bps_ == 32)) || (format_ == SAMPLEFORMAT_IEEEFP && bps_ == 32))) return false;

    uint16_t extra = 0;
    uint16_t* extraArten = nullptr;
    TIFFGetFieldDefaulted(t_, TIFFTAG_EXTRASAMPLES, &extra, &extraArten);
    const int farben = int(spp_) - int(extra);

    if (nurGrau) {
        art_ = Art::Grau;
    } else {
        switch (photo_) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK: art_ = Art::Grau; break;
        case PHOTOMETRIC_RGB: art_ = spp_ >= 3 ? Art::Farbe : Art::Grau; break;
        case PHOTOMETRIC_PALETTE:
            if (bps_ > 16 || !ganzzahl) return false;
            art_ = Art::Palette;
            break;
        case PHOTOMETRIC_SEPARATED: {
            uint16_t tinte = INKSET_CMYK;
            TIFFGetFieldDefaulted(t_, TIFFTAG_INKSET, &tinte);
            if (spp_ < 4 || tinte != INKSET_CMYK) return false;
            art_ = Art::Cmyk;
            break;
        }
        case PHOTOMETRIC_YCBCR:
            // The JPEG coding gives us RGB; other subsampled layouts are libtiff's.
            if (kompression != COMPRESSION_JPEG || bps_ != 8 || spp_ != 3 || planar_ != PLANARCONFIG_CONTIG)
                return false;
            TIFFSetField(t_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            art_ = Art::Farbe;
            break;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
        case PHOTOMETRIC_LOGL:
        case PHOTOMETRIC_LOGLUV:
        case PHOTOMETRIC_CFA: return false;
        default:
            // A value no reader knows: the samples say what the page is.
            art_ = spp_ >= 3 ? Art::Farbe : Art::Grau;
            break;
        }
    }
    weissNull_ = photo_ == PHOTOMETRIC_MINISWHITE && art_ == Art::Grau;
    const int noetig = art_ == Art::Grau || art_ == Art::Palette ? 1 : art_ == Art::Farbe ? 3 : 4;
    if (farben < noetig && !(nurGrau && spp_ >= 1)) return false;
    // The fax codings hold black and white pages, one sample of one bit: a
    // page that claims more is damaged (libtiff takes the samples beyond
    // the colour as extra ones, and every row would count all of them).
    const bool fax = kompression == COMPRESSION_CCITTRLE || kompression == COMPRESSION_CCITTFAX3 ||
                     kompression == COMPRESSION_CCITTFAX4 || kompression == COMPRESSION_CCITTRLEW;
    if (fax && (spp_ != 1 || bps_ != 1)) lesefehler();
    for (uint16_t i = 0; i < extra && extraArten; ++i)
        if (extraArten[i] == EXTRASAMPLE_ASSOCALPHA || extraArten[i] == EXTRASAMPLE_UNASSALPHA) {
            alpha_ = farben + i;
            assoziiert_ = extraArten[i] == EXTRASAMPLE_ASSOCALPHA;
            break;
        }
    if (nurGrau) alpha_ = -1;

    kacheln_ = TIFFIsTiled(t_);
    ebenen_ = planar_ == PLANARCONFIG_SEPARATE ? spp_ : 1;
    if (ebenen_ > 8) return false;
    proPixel_ = planar_ == PLANARCONFIG_SEPARATE ? 1 : spp_;
    zeilenBytes_ = tmsize_t((uint64_t(w_) * proPixel_ * bps_ + 7) / 8);
    if (kacheln_) {
        uint32_t kh = 0;
        if (!TIFFGetField(t_, TIFFTAG_TILEWIDTH, &kachelBreite_) || !TIFFGetField(t_, TIFFTAG_TILELENGTH, &kh) ||
            kachelBreite_ == 0 || kh == 0 || (uint64_t(kachelBreite_) * proPixel_ * bps_) % 8 != 0)
            return false;
        bandHoehe_ = kh;
        const tmsize_t k = TIFFTileSize(t_);
        if (k <= 0 || k > kBandGrenze) return false;
    } else {
        uint32_t rps = h_;
        TIFFGetFieldDefaulted(t_, TIFFTAG_ROWSPERSTRIP, &rps);
        bandHoehe_ = std::clamp<uint32_t>(rps, 1, h_);
    }
    if (uint64_t(zeilenBytes_) * bandHoehe_ > uint64_t(kBandGrenze)) return false;
    const quint64 kachel = kacheln_ ? quint64(TIFFTileSize64(t_)) : 0;
    speicherPruefen(name_, w_, h_,
                    (quint64(zeilenBytes_) * bandHoehe_ + 8) * quint64(ebenen_) + kachel + quint64(w_) * 3 + bild);
    if (kacheln_) kachel_.resize(size_t(kachel));
    // Each plane's band made where it stays, never as a copy of another.
    band_.resize(size_t(ebenen_));
    for (std::vector<uint8_t>& b : band_) b.assign(size_t(zeilenBytes_) * bandHoehe_ + 8, 0);

    if (bps_ <= 16 && format_ != SAMPLEFORMAT_IEEEFP) {
        const uint32_t n = 1u << bps_, hoechster = n - 1;
        tabelle_.resize(n);
        for (uint32_t v = 0; v < n; ++v) tabelle_[v] = uint8_t((uint64_t(v) * 255 + hoechster / 2) / hoechster);
    }
    if (art_ == Art::Palette) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(t_, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return false;
        const size_t n = size_t(1) << bps_;
        // Some writers put 8-bit values into the 16-bit map.
        bool achtBit = true;
        for (size_t i = 0; i < n; ++i) achtBit = achtBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
        karte_.resize(n * 3);
        for (size_t i = 0; i < n; ++i) {
            karte_[3 * i] = uint8_t(achtBit ? r[i] : r[i] >> 8);
            karte_[3 * i + 1] = uint8_t(achtBit ? g[i] : g[i] >> 8);
            karte_[3 * i + 2] = uint8_t(achtBit ? b[i] : b[i] >> 8);
        }
    }
    aus_.resize(size_t(w_) * size_t(kanaele()));
    return true;
}

void TiffZeilen::bandLesen(uint32_t band) {
    const uint32_t y0 = band * bandHoehe_;
    const uint32_t zeilen = std::min(bandHoehe_, h_ - y0);
    for (int e = 0; e < ebenen_; ++e) {
        uint8_t* ziel = band_[size_t(e)].data();
        if (!kacheln_) {
            const tstrip_t streifen = TIFFComputeStrip(t_, y0, uint16_t(e));
            const tmsize_t soll = zeilenBytes_ * zeilen;
            if (TIFFReadEncodedStrip(t_, streifen, ziel, soll) < 0) lesefehler();
            continue;
        }
        const tmsize_t kachelZeile = tmsize_t(uint64_t(kachelBreite_) * proPixel_ * bps_ / 8);
        for (uint32_t x0 = 0; x0 < w_; x0 += kachelBreite_) {
            const ttile_t k = TIFFComputeTile(t_, x0, y0, 0, uint16_t(e));
            if (TIFFReadEncodedTile(t_, k, kachel_.data(), tmsize_t(kachel_.size())) < 0) lesefehler();
            const tmsize_t versatz = tmsize_t(uint64_t(x0) * proPixel_ * bps_ / 8);
            const tmsize_t laenge = std::min(kachelZeile, zeilenBytes_ - versatz);
            for (uint32_t r = 0; r < zeilen; ++r)
                std::memcpy(ziel + tmsize_t(r) * zeilenBytes_ + versatz, kachel_.data() + tmsize_t(r) * kachelZeile,
                            size_t(laenge));
        }
    }
    bandNr_ = band;
}

uint32_t TiffZeilen::probe(const uint8_t* z, uint64_t i) const {
    switch (bps_) {
    case 8: return z[i];
    case 16: {
        uint16_t v;
        std::memcpy(&v, z + 2 * i, 2);
        return v;
    }
    case 32: {
        uint32_t v;
        std::memcpy(&v, z + 4 * i, 4);
        return v;
    }
    default: {
        const uint64_t bit = i * bps_;
        uint32_t v = 0;
        for (int b = 0; b < bps_; ++b) {
            const uint64_t p = bit + uint64_t(b);
            v = (v << 1) | ((z[p >> 3] >> (7 - (p & 7))) & 1u);
        }
        return v;
    }
    }
}

uint8_t TiffZeilen::acht(uint32_t v) const {
    if (format_ == SAMPLEFORMAT_IEEEFP) {
        float f;
        std::memcpy(&f, &v, 4);
        if (!(f > 0)) return 0;
        return f >= 1 ? 255 : uint8_t(f * 255 + 0.5f);
    }
    if (format_ == SAMPLEFORMAT_INT) v ^= 1u << (bps_ - 1);  // signed: zero in the middle
    if (bps_ == 32) return uint8_t(v >> 24);
    return tabelle_[v];
}

const uint8_t* TiffZeilen::zeile(uint32_t y, const Abbruch* abbruch) {
    const uint32_t band = y / bandHoehe_;
    if (int64_t(band) != bandNr_) {
        abbruchPruefen(abbruch);
        bandLesen(band);
    }
    const size_t versatz = size_t(y - band * bandHoehe_) * size_t(zeilenBytes_);
    const uint8_t* ebene[8] = {};
    for (int e = 0; e < ebenen_ && e < 8; ++e) ebene[e] = band_[size_t(e)].data() + versatz;
    const uint8_t* z = ebene[0];
    const bool einfach = bps_ == 8 && format_ == SAMPLEFORMAT_UINT && alpha_ < 0 && ebenen_ == 1;
    // The forms of scans go straight through.
    if (einfach && art_ == Art::Grau && spp_ == 1 && !weissNull_) return z;
    if (einfach && art_ == Art::Farbe && spp_ == 3) return z;
    uint8_t* aus = aus_.data();
    if (art_ == Art::Grau && bps_ == 1 && spp_ == 1 && format_ == SAMPLEFORMAT_UINT) {
        // Eight pixels a byte, from a table of what each byte shows.
        if (bitTabelle_.empty()) {
            bitTabelle_.resize(256 * 8);
            const uint8_t an = weissNull_ ? 0 : 255, sonst = weissNull_ ? 255 : 0;
            for (int v = 0; v < 256; ++v)
                for (int b = 0; b < 8; ++b) bitTabelle_[size_t(v) * 8 + size_t(b)] = (v >> (7 - b)) & 1 ? an : sonst;
        }
        const uint32_t ganze = w_ / 8;
        for (uint32_t i = 0; i < ganze; ++i) std::memcpy(aus + 8 * i, &bitTabelle_[size_t(z[i]) * 8], 8);
        for (uint32_t x = ganze * 8; x < w_; ++x) aus[x] = bitTabelle_[size_t(z[x >> 3]) * 8 + (x & 7)];
        return aus;
    }
    // Sample c of pixel x, wherever its plane is.
    auto roh = [&](uint32_t x, int c) {
        return ebenen_ == 1 ? probe(z, uint64_t(x) * spp_ + uint64_t(c)) : probe(ebene[c], x);
    };
    const int k = kanaele();
    for (uint32_t x = 0; x < w_; ++x) {
        int wert[3];
        switch (art_) {
        case Art::Grau: {
            const int g = acht(roh(x, 0));
            wert[0] = weissNull_ ? 255 - g : g;
            break;
        }
        case Art::Farbe:
            for (int c = 0; c < 3; ++c) wert[c] = acht(roh(x, c));
            break;
        case Art::Palette: {
            const uint8_t* p = &karte_[size_t(roh(x, 0)) * 3];
            wert[0] = p[0], wert[1] = p[1], wert[2] = p[2];
            break;
        }
        case Art::Cmyk: {
            const int schwarz = 255 - acht(roh(x, 3));
            for (int c = 0; c < 3; ++c) wert[c] = ((255 - acht(roh(x, c))) * schwarz + 127) / 255;
            break;
        }
        }
        if (alpha_ >= 0) {
            const int a = acht(roh(x, alpha_)), weiss = 255 - a;
            for (int c = 0; c < k; ++c)
                wert[c] = assoziiert_ ? std::min(255, wert[c] + weiss) : (wert[c] * a + 255 * weiss + 127) / 255;
        }
        for (int c = 0; c < k; ++c) aus[size_t(x) * size_t(k) + size_t(c)] = uint8_t(wert[c]);
    }
    return aus;
}

}  // namespace

QImage aufrichten(QImage b, uint16_t ausrichtung) {
    if (b.isNull()) return b;
    // Stored (x, y) shows at: 2 (w-1-x, y), 3 (w-1-x, h-1-y), 4 (x, h-1-y),
    // 5 (y, x), 6 (h-1-y, x), 7 (h-1-y, w-1-x), 8 (y, w-1-x).
    const auto drehen = [](const QImage& q, int grad) {
        QImage r = q.transformed(QTransform().rotate(grad));
        r.setDotsPerMeterX(q.dotsPerMeterY());
        r.setDotsPerMeterY(q.dotsPerMeterX());
        return r;
    };
    switch (ausrichtung) {
    case ORIENTATION_TOPRIGHT: b.mirror(true, false); break;
    case ORIENTATION_BOTRIGHT: b.mirror(true, true); break;
    case ORIENTATION_BOTLEFT: b.mirror(false, true); break;
    case ORIENTATION_LEFTTOP:
        b = drehen(b, 90);
        b.mirror(true, false);
        break;
    case ORIENTATION_RIGHTTOP: b = drehen(b, 90); break;
    case ORIENTATION_RIGHTBOT:
        b = drehen(b, 270);
        b.mirror(true, false);
        break;
    case ORIENTATION_LEFTBOT: b = drehen(b, 270); break;
    default: break;
    }
    return b;
}

QRect gespeichertesRechteck(const QRect& t, uint32_t w, uint32_t h, uint16_t ausrichtung) {
    const int sw = int(std::min<uint32_t>(w, uint32_t(std::numeric_limits<int>::max())));
    const int sh = int(std::min<uint32_t>(h, uint32_t(std::numeric_limits<int>::max())));
    switch (ausrichtung) {
    case ORIENTATION_TOPRIGHT: return QRect(sw - t.x() - t.width(), t.y(), t.width(), t.height());
    case ORIENTATION_BOTRIGHT: return QRect(sw - t.x() - t.width(), sh - t.y() - t.height(), t.width(), t.height());
    case ORIENTATION_BOTLEFT: return QRect(t.x(), sh - t.y() - t.height(), t.width(), t.height());
    case ORIENTATION_LEFTTOP: return QRect(t.y(), t.x(), t.height(), t.width());
    case ORIENTATION_RIGHTTOP: return QRect(t.y(), sh - t.x() - t.width(), t.height(), t.width());
    case ORIENTATION_RIGHTBOT: return QRect(sw - t.y() - t.height(), sh - t.x() - t.width(), t.height(), t.width());
    case ORIENTATION_LEFTBOT: return QRect(sw - t.y() - t.height(), t.x(), t.height(), t.width());
    default: return t;
    }
}

void streifenPruefen(TIFF* t, const QString& name, bool geschaetzt) {
    if (geschaetzt) seiteUnlesbar(name);
    uint16_t kompression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &kompression);
    // Old-style JPEG pages may keep their data outside the strips.
    if (kompression == COMPRESSION_OJPEG) return;
    const toff_t groesse = TIFFGetSizeProc(t)(TIFFClientdata(t));
    const bool kacheln = TIFFIsTiled(t);
    const uint32_t n = kacheln ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    // Uncompressed, a strip holds all its rows' bytes: one that holds fewer
    // (its rows per strip claim more rows than its bytes hold, beyond the
    // page's height, say) is read from a mapped file as an error but from
    // a source read piece by piece as whatever bytes follow it.
    uint32_t h = 0, rps = 0;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
    rps = std::clamp<uint32_t>(rps, 1, std::max<uint32_t>(h, 1));
    const uint32_t jeEbene = std::max<uint32_t>(1, uint32_t((uint64_t(h) + rps - 1) / rps));
    const uint64_t kachel = kacheln && kompression == COMPRESSION_NONE ? TIFFTileSize64(t) : 0;
    for (uint32_t s = 0; s < n; ++s) {
        const uint64_t laenge = TIFFGetStrileByteCount(t, s), anfang = TIFFGetStrileOffset(t, s);
        if (laenge == 0 || anfang > groesse || laenge > groesse - anfang) seiteUnlesbar(name);
        if (kompression != COMPRESSION_NONE) continue;
        uint64_t soll = kachel;
        if (!kacheln) {
            const uint64_t erste = uint64_t(s % jeEbene) * rps;
            soll = erste < h ? TIFFVStripSize64(t, uint32_t(std::min<uint64_t>(rps, h - erste))) : 0;
        }
        if (laenge < soll) seiteUnlesbar(name);
    }
}

QImage tiffAusschnitt(TIFF* t, uint32_t w, uint32_t h, const QRect& teil, const Abbruch* abbruch, const QString& name) {
    const auto kappen = [](uint32_t v) {
        return int(std::min<uint32_t>(v, uint32_t(std::numeric_limits<int>::max())));
    };
    const QRect r = teil.intersected(QRect(0, 0, kappen(w), kappen(h)));
    if (r.isEmpty()) return {};
    TiffZeilen leser(t, w, h, name);
    if (!leser.pruefen(false, quint64(r.width()) * quint64(r.height()) * 4)) return {};
    const int k = leser.kanaele();
    QImage bild(r.size(), k == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (bild.isNull())
        throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
    // Only the strips or tiles of these rows are decoded.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uint8_t* q = leser.zeile(uint32_t(y), abbruch) + size_t(r.left()) * size_t(k);
        uchar* z = bild.scanLine(y - r.top());
        if (k == 1) {
            std::memcpy(z, q, size_t(r.width()));
        } else {
            auto* p = reinterpret_cast<QRgb*>(z);
            for (int x = 0; x < r.width(); ++x) p[x] = qRgb(q[3 * x], q[3 * x + 1], q[3 * x + 2]);
        }
    }
    return bild;
}

QImage tiffZeilenweise(TIFF* t, uint32_t w, uint32_t h, const QSize& ziel, const Abbruch* abbruch, const QString& name,
                       bool nurGrauAusErsterProbe) {
    const bool verkleinert = ziel.isValid() && (uint32_t(ziel.width()) < w || uint32_t(ziel.height()) < h);
    TiffZeilen leser(t, w, h, name);
    const bool nebenher = verkleinert && Zeilenfaden::lohnt(size_t(w) * 3);
    if (!leser.pruefen(nurGrauAusErsterProbe, verkleinert ? Verkleinerer::bedarf(int(w), ziel, 3) +
                                                                (nebenher ? Zeilenfaden::bedarf(size_t(w) * 3) : 0)
                                                          : quint64(w) * h * 4))
        return {};
    const int k = leser.kanaele();
    if (verkleinert) {
        Verkleinerer v(int(w), int(h), ziel, k);
        if (!nebenher) {
            for (uint32_t y = 0; y < h; ++y) v.zeile(leser.zeile(y, abbruch));
            return v.ergebnis();
        }
        // The reduction takes the rows on a thread of its own, beside libtiff.
        const size_t zeilenBytes = size_t(w) * size_t(k);
        Zeilenfaden faden(zeilenBytes, [&v](const uint8_t* q, unsigned) { v.zeile(q); });
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* q = leser.zeile(y, abbruch);
            std::memcpy(faden.platz(1), q, zeilenBytes);
            faden.geschrieben(1);
        }
        faden.ende();
        return v.ergebnis();
    }
    QImage bild(int(w), int(h), k == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (bild.isNull())
        throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* q = leser.zeile(y, abbruch);
        uchar* z = bild.scanLine(int(y));
        if (k == 1) {
            std::memcpy(z, q, w);
        } else {
            auto* p = reinterpret_cast<QRgb*>(z);
            for (uint32_t x = 0; x < w; ++x) p[x] = qRgb(q[3 * x], q[3 * x + 1], q[3 * x + 2]);
        }
    }
    return bild;
}

}  // namespace platform::imaging::intern
