// JPEG pages through libjpeg: decoded at the smallest of the coding's own
// scales (an eighth of the page, two eighths ...) that holds the size asked
// for, straight into the rows of the picture made when that scale is the
// size, otherwise band by band into a few rows that are reduced to it as
// they come: fresh memory is what a decode pays for most (a page fault per
// 4 KB), so none is touched beyond the picture of the size asked for. A part
// of the page is decoded from the rows and columns it covers. The bytes
// come from a file or a byte source read piece by piece. What libjpeg warns
// of as picture data cut short or corrupt makes the file damaged. libjpeg reports
// failures by a long jump: the functions that call it hold no objects with
// destructors, everything lives in the state.
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it; jerror.h its
// configuration (which codings it has) before it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Lesen.h"
#include "platform/text/Error.h"

namespace platform::imaging::intern {

namespace {

// Bytes of the source asked for at a time.
constexpr qint64 kSchritt = 64 * 1024;

struct JpegZustand {
    jpeg_decompress_struct info{};
    jpeg_error_mgr fehler{};
    std::jmp_buf sprung{};
    bool angelegt = false;
    // Read through a byte source, or from a file.
    jpeg_source_mgr quelle{};
    const Bytequelle* bytes = nullptr;
    qint64 pos = 0;
    std::vector<JOCTET> puffer;
    std::exception_ptr quellfehler;
    FILE* datei = nullptr;
    const JOCTET ende[2] = {0xFF, JPEG_EOI};
    // A warning of damaged data came; `streng`: the decode stops there.
    bool schaden = false;
    bool streng = true;

    ~JpegZustand() {
        if (angelegt) jpeg_destroy_decompress(&info);
        if (datei) std::fclose(datei);
    }
};

JpegZustand* zustand(j_common_ptr c) { return reinterpret_cast<JpegZustand*>(c->client_data); }

void fehlerAus(j_common_ptr c) { std::longjmp(zustand(c)->sprung, 1); }
void meldungAus(j_common_ptr) {}
// The warnings (level -1) that mean picture data missing or corrupt: the
// file ends early, a segment is cut short, the entropy data is broken, a
// restart marker is missing. Others are about what stands beside the
// picture (stray bytes between markers, metadata libjpeg does not know) and
// leave it whole; trace messages (0 and up) are none.
bool bildschaden(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC: return true;
    default: return false;
    }
}

void meldung(j_common_ptr c, int stufe) {
    if (stufe >= 0) return;
    ++c->err->num_warnings;
    if (!bildschaden(c->err->msg_code)) return;
    JpegZustand* z = zustand(c);
    z->schaden = true;
    if (z->streng) std::longjmp(z->sprung, 1);
}

void quelleAnfang(j_decompress_ptr) {}
boolean quelleFuellen(j_decompress_ptr d) {
    JpegZustand* z = zustand(reinterpret_cast<j_common_ptr>(d));
    const qint64 n = std::min<qint64>(kSchritt, z->bytes->groesse - z->pos);
    if (n <= 0) {
        // Past the end: warned of, and the end marker, as libjpeg's own
        // file source does.
        WARNMS(d, JWRN_JPEG_EOF);
        d->src->next_input_byte = z->ende;
        d->src->bytes_in_buffer = 2;
        return TRUE;
    }
    bool gelesen = false;
    try {
        z->bytes->lesen(z->pos, reinterpret_cast<char*>(z->puffer.data()), n);
        gelesen = true;
    } catch (...) {
        z->quellfehler = std::current_exception();
    }
    if (!gelesen) std::longjmp(z->sprung, 1);
    z->pos += n;
    d->src->next_input_byte = z->puffer.data();
    d->src->bytes_in_buffer = size_t(n);
    return TRUE;
}
void quelleUeberspringen(j_decompress_ptr d, long n) {
    jpeg_source_mgr* q = d->src;
    if (n <= 0) return;
    if (size_t(n) <= q->bytes_in_buffer) {
        q->next_input_byte += n;
        q->bytes_in_buffer -= size_t(n);
        return;
    }
    JpegZustand* z = zustand(reinterpret_cast<j_common_ptr>(d));
    z->pos = std::min(z->bytes->groesse, z->pos + qint64(n) - qint64(q->bytes_in_buffer));
    q->bytes_in_buffer = 0;
    q->next_input_byte = nullptr;
}
void quelleSchluss(j_decompress_ptr) {}

// Opens the decoder and reads the header; false on a libjpeg failure.
bool kopfLesen(JpegZustand& z) {
    if (setjmp(z.sprung)) return false;
    jpeg_create_decompress(&z.info);
    z.angelegt = true;
    if (z.datei) {
        jpeg_stdio_src(&z.info, z.datei);
    } else {
        z.quelle.init_source = quelleAnfang;
        z.quelle.fill_input_buffer = quelleFuellen;
        z.quelle.skip_input_data = quelleUeberspringen;
        z.quelle.resync_to_restart = jpeg_resync_to_restart;
        z.quelle.term_source = quelleSchluss;
        z.info.src = &z.quelle;
    }
    jpeg_read_header(&z.info, TRUE);
    return true;
}

// The output size at scale n/8; false on a libjpeg failure.
bool massstabSetzen(JpegZustand& z, unsigned achtel, J_COLOR_SPACE farbraum) {
    if (setjmp(z.sprung)) return false;
    z.info.scale_num = achtel;
    z.info.scale_denom = 8;
    z.info.out_color_space = farbraum;
    z.info.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&z.info);
    return true;
}

enum class Ende { Fertig, Fehler, Abgebrochen };

// Where the rows go: the picture's own rows, or a band handed row by row
// (turned into grey or colour bytes first) to `abgeben`.
struct Zeilenziel {
    QImage* bild = nullptr;
    // Or rows handed on to a thread of their own, as they are written.
    Zeilenfaden* faden = nullptr;
    std::vector<uint8_t>* band = nullptr;
    std::vector<JSAMPROW>* zeilen = nullptr;
    std::function<void(const uint8_t*, JDIMENSION)>* abgeben = nullptr;
    const Abbruch* abbruch = nullptr;
    // A part: the first row and the rows wanted, the columns set with
    // jpeg_crop_scanline.
    JDIMENSION erste = 0, anzahl = 0;
    bool teil = false;
};

// The rows; nothing in here throws.
Ende zeilenLesen(JpegZustand& z, const Zeilenziel& ziel, JDIMENSION* xAnfang, JDIMENSION* xBreite) {
    if (setjmp(z.sprung)) return Ende::Fehler;
    jpeg_start_decompress(&z.info);
    JDIMENSION bis = z.info.output_height;
    if (ziel.teil) {
        jpeg_crop_scanline(&z.info, xAnfang, xBreite);
        if (ziel.erste > 0) jpeg_skip_scanlines(&z.info, ziel.erste);
        bis = std::min(bis, ziel.erste + ziel.anzahl);
    }
    const size_t zeilenBytes = size_t(z.info.output_width) * size_t(z.info.output_components);
    std::vector<JSAMPROW>& zeilen = *ziel.zeilen;
    while (z.info.output_scanline < bis) {
        if (ziel.abbruch && ziel.abbruch->load(std::memory_order_relaxed)) return Ende::Abgebrochen;
        const JDIMENSION y = z.info.output_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(JDIMENSION(zeilen.size()), bis - y);
        uint8_t* band = ziel.faden ? ziel.faden->platz(n) : ziel.bild ? nullptr : ziel.band->data();
        for (JDIMENSION i = 0; i < n; ++i)
            zeilen[i] = ziel.bild ? ziel.bild->scanLine(int(y + i)) : band + i * zeilenBytes;
        const JDIMENSION gelesen = jpeg_read_scanlines(&z.info, zeilen.data(), n);
        if (ziel.faden)
            ziel.faden->geschrieben(gelesen);
        else if (!ziel.bild)
            for (JDIMENSION i = 0; i < gelesen; ++i) (*ziel.abgeben)(band + i * zeilenBytes, y + i);
    }
    // The rest of the file is read to its end marker, so that damage there
    // is seen too; a part stops at its last row.
    if (!ziel.teil && z.info.output_scanline >= z.info.output_height)
        jpeg_finish_decompress(&z.info);
    else
        jpeg_abort_decompress(&z.info);
    return Ende::Fertig;
}

[[noreturn]] void beschaedigt(const QString& name) {
    throw Error(
        err::Dateiformat,
        QStringLiteral("Das Bild %1 ist beschädigt oder kann nicht gelesen werden.").arg(QFileInfo(name).fileName()));
}

// The decoder open on the file or source, its header read; null for a
// header libjpeg refuses without a sign of damage (12 bits a sample, say),
// which is Qt's reader's to tell.
std::unique_ptr<JpegZustand> oeffnen(const QString& pfad, const Bytequelle* bytes, bool streng) {
    const QString name = bytes ? bytes->name : pfad;
    auto z = std::make_unique<JpegZustand>();
    z->streng = streng;
    z->info.err = jpeg_std_error(&z->fehler);
    z->fehler.error_exit = fehlerAus;
    z->fehler.output_message = meldungAus;
    z->fehler.emit_message = meldung;
    z->info.client_data = z.get();
    if (bytes) {
        z->bytes = bytes;
        z->puffer.resize(size_t(kSchritt));
    } else {
        z->datei = std::fopen(QFile::encodeName(pfad).constData(), "rb");
        if (!z->datei) throw Error(err::Lesefehler, QStringLiteral("Datei kann nicht gelesen werden: %1").arg(pfad));
    }
    if (!kopfLesen(*z)) {
        if (z->quellfehler) std::rethrow_exception(z->quellfehler);
        // Cut off before the picture's data, say.
        if (z->schaden) beschaedigt(name);
        return nullptr;
    }
    return z;
}

// The bytes libjpeg keeps beside the rows: the whole page's coefficients
// when the file comes in several scans (progressive), whatever the scale.
quint64 dekoderSpeicher(const jpeg_decompress_struct& info) {
    quint64 n = 0;
    const bool ganz = jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)) || info.buffered_image;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& k = info.comp_info[c];
        const auto auf = [](quint64 v, quint64 m) { return m ? (v + m - 1) / m * m : v; };
        const quint64 breite = auf(k.width_in_blocks, quint64(k.h_samp_factor));
        const quint64 hoehe = ganz ? auf(k.height_in_blocks, quint64(k.v_samp_factor)) : quint64(k.v_samp_factor) * 3;
        n += breite * hoehe * sizeof(JBLOCK);
    }
    // The rows of one band, before and after the colours are made.
    return n + quint64(info.image_width) * quint64(std::max(1, info.num_components)) * 16 * 3;
}

// Refuses a page whose decode would need more than the memory limit (the
// coefficients, the rows and the picture made), and lets libjpeg know the
// limit too.
void speicherFuer(JpegZustand& z, const QString& name, quint64 bild) {
    const quint64 bedarf = dekoderSpeicher(z.info) + bild;
    speicherPruefen(name, z.info.image_width, z.info.image_height, bedarf);
    z.info.mem->max_memory_to_use = long(std::min<quint64>(quint64(speichergrenze()), 0x7fffffffffffffffULL) - bild);
}

// The colour the rows come in, and how they become grey or colour bytes.
struct Farben {
    J_COLOR_SPACE aus = JCS_RGB;
    int kanaele = 3;    // of the bytes handed on: 1 grey, 3 colour
    bool cmyk = false;  // rows of four inks, turned into colour here
};

bool farbenFuer(const jpeg_decompress_struct& info, Farben& f) {
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE: f = {JCS_GRAYSCALE, 1, false}; return true;
    case JCS_YCbCr:
    case JCS_RGB: f = {JCS_RGB, 3, false}; return true;
    // Inks as Adobe's programs store them (inverted), as Qt's reader takes
    // every CMYK JPEG: each colour the ink times the black.
    case JCS_CMYK:
    case JCS_YCCK: f = {JCS_CMYK, 3, true}; return true;
    default: return false;
    }
}

void cmykZuFarbe(const uint8_t* q, uint8_t* a, JDIMENSION w) {
    for (JDIMENSION x = 0; x < w; ++x, q += 4, a += 3) {
        const int k = q[3];
        a[0] = uint8_t(k * q[0] / 255);
        a[1] = uint8_t(k * q[1] / 255);
        a[2] = uint8_t(k * q[2] / 255);
    }
}

void aufloesungSetzen(const jpeg_decompress_struct& info, QImage& bild, double quer, double hoch) {
    // JFIF's density, in dots per inch (1) or per centimetre (2).
    const double jeMeter = info.density_unit == 1 ? 1 / 0.0254 : info.density_unit == 2 ? 100.0 : 0;
    if (jeMeter > 0 && info.X_density > 0 && info.Y_density > 0) {
        bild.setDotsPerMeterX(qRound(info.X_density * jeMeter * quer));
        bild.setDotsPerMeterY(qRound(info.Y_density * jeMeter * hoch));
    }
}

void endeAuswerten(JpegZustand& z, Ende e, const QString& name, const Abbruch* abbruch, bool* beschaedigtGefunden) {
    switch (e) {
    case Ende::Fertig: break;
    case Ende::Abgebrochen: abbruchPruefen(abbruch); break;
    case Ende::Fehler:
        if (z.quellfehler) std::rethrow_exception(z.quellfehler);
        beschaedigt(name);
    }
    if (z.schaden) {
        if (!beschaedigtGefunden) beschaedigt(name);
        *beschaedigtGefunden = true;
    }
}

}  // namespace

QSize jpegMasse(const QString& pfad) {
    try {
        const auto z = oeffnen(pfad, nullptr, false);
        if (!z) return {};
        return QSize(int(std::min<JDIMENSION>(z->info.image_width, 0x7fffffff)),
                     int(std::min<JDIMENSION>(z->info.image_height, 0x7fffffff)));
    } catch (const Error&) {
        // A header cut short is told by the decode.
        return {};
    }
}

QImage jpegLesen(const QString& pfad, const Bytequelle* bytes, const std::function<QSize(const QSize&)>& zielFuer,
                 const Abbruch* abbruch, QSize* masse, bool* beschaedigtGefunden) {
    const QString name = bytes ? bytes->name : pfad;
    const auto z = oeffnen(pfad, bytes, beschaedigtGefunden == nullptr);
    if (!z) return {};
    const uint32_t w = z->info.image_width, h = z->info.image_height;
    const QSize seite(int(std::min<uint32_t>(w, 0x7fffffff)), int(std::min<uint32_t>(h, 0x7fffffff)));
    if (masse) *masse = seite;
    groessePruefen(name, w, h);
    const QSize ziel = zielFuer ? zielFuer(seite) : QSize();
    Farben farben;
    if (!farbenFuer(z->info, farben)) return {};
    const bool grau = farben.kanaele == 1;
    const bool verkleinert = ziel.isValid() && (uint32_t(ziel.width()) < w || uint32_t(ziel.height()) < h);
    // The smallest scale that holds the size asked for.
    unsigned achtel = 8;
    if (verkleinert)
        for (unsigned n = 1; n < 8; ++n)
            if ((uint64_t(w) * n + 7) / 8 >= uint64_t(ziel.width()) &&
                (uint64_t(h) * n + 7) / 8 >= uint64_t(ziel.height())) {
                achtel = n;
                break;
            }
    const bool direktFarbe = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (!massstabSetzen(*z, achtel, farben.aus)) return {};
    const int ow = int(z->info.output_width), oh = int(z->info.output_height);
    const bool nochKleiner = verkleinert && (ow > ziel.width() || oh > ziel.height());
    // Colour rows straight into the picture come in its byte order.
    const bool reduzieren = nochKleiner || farben.cmyk || (!grau && !direktFarbe);
    if (!grau && !reduzieren && !massstabSetzen(*z, achtel, JCS_EXT_BGRA)) return {};
    const QSize gross = nochKleiner ? ziel : QSize(ow, oh);
    const int k = int(z->info.out_color_components);
    const size_t zeilenBytes = size_t(ow) * size_t(k);
    speicherFuer(*z, name,
                 quint64(gross.width()) * quint64(gross.height()) * (grau ? 1 : 4) +
                     (reduzieren ? Verkleinerer::bedarf(ow, gross, farben.kanaele) +
                                       (Zeilenfaden::lohnt(zeilenBytes) ? Zeilenfaden::bedarf(zeilenBytes)
                                                                        : quint64(zeilenBytes) * 16)
                                 : 0));

    QImage bild;
    std::unique_ptr<Verkleinerer> verkl;
    std::vector<uint8_t> band, farbe;
    const bool nebenher = reduzieren && Zeilenfaden::lohnt(zeilenBytes);
    std::vector<JSAMPROW> zeilen(
        std::max<size_t>(1, std::min<size_t>(size_t(std::max(1, z->info.rec_outbuf_height)),
                                             nebenher ? Zeilenfaden::zeilenJeStueck(zeilenBytes) : size_t(16))));
    std::function<void(const uint8_t*, JDIMENSION)> abgeben;
    // The reduction takes the rows on a thread of its own, beside the decode.
    std::unique_ptr<Zeilenfaden> faden;
    if (reduzieren) {
        verkl = std::make_unique<Verkleinerer>(ow, oh, gross, farben.kanaele);
        if (farben.cmyk) farbe.resize(size_t(ow) * 3);
        abgeben = [&, v = verkl.get()](const uint8_t* q, JDIMENSION) {
            if (farben.cmyk) {
                cmykZuFarbe(q, farbe.data(), JDIMENSION(ow));
                q = farbe.data();
            }
            v->zeile(q);
        };
        if (nebenher)
            faden = std::make_unique<Zeilenfaden>(zeilenBytes, [&](const uint8_t* q, unsigned y) { abgeben(q, y); });
        else
            band.resize(zeilen.size() * zeilenBytes);
    } else {
        bild = QImage(ow, oh, grau ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (bild.isNull())
            throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
    }
    Zeilenziel ablage{verkl ? nullptr : &bild, faden.get(), &band, &zeilen, &abgeben, abbruch};
    JDIMENSION x = 0, b = 0;
    const Ende e = zeilenLesen(*z, ablage, &x, &b);
    if (faden) {
        if (e == Ende::Fertig) faden->ende();
        faden.reset();
    }
    endeAuswerten(*z, e, name, abbruch, beschaedigtGefunden);
    if (verkl) bild = verkl->ergebnis();
    aufloesungSetzen(z->info, bild, double(bild.width()) / w, double(bild.height()) / h);
    return bild;
}

QImage jpegAusschnitt(const QString& pfad, const QRect& teil, const Abbruch* abbruch, bool* beschaedigtGefunden) {
    const auto z = oeffnen(pfad, nullptr, beschaedigtGefunden == nullptr);
    if (!z) return {};
    const uint32_t w = z->info.image_width, h = z->info.image_height;
    groessePruefen(pfad, w, h);
    const QRect r =
        teil.intersected(QRect(0, 0, int(std::min<uint32_t>(w, 0x7fffffff)), int(std::min<uint32_t>(h, 0x7fffffff))));
    if (r.isEmpty()) return {};
    Farben farben;
    if (!farbenFuer(z->info, farben)) return {};
    if (!massstabSetzen(*z, 8, farben.aus)) return {};
    const bool grau = farben.kanaele == 1;
    const int k = int(z->info.out_color_components);
    speicherFuer(*z, pfad, quint64(r.width()) * quint64(r.height()) * 4 + quint64(w) * quint64(k) * 16);
    QImage bild(r.size(), grau ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (bild.isNull())
        throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(pfad));
    // The decoder starts the columns at the edge of a block: x0 is where
    // they then begin, the part's own columns follow from there.
    JDIMENSION x0 = JDIMENSION(r.left()), breite = JDIMENSION(r.width());
    std::vector<uint8_t> band;
    std::vector<JSAMPROW> zeilen(std::max(1, z->info.rec_outbuf_height));
    band.resize(zeilen.size() * (size_t(w) + 64) * size_t(k));
    std::vector<uint8_t> farbe(farben.cmyk ? (size_t(w) + 64) * 3 : 0);
    const int links = r.left();
    std::function<void(const uint8_t*, JDIMENSION)> abgeben = [&](const uint8_t* q, JDIMENSION y) {
        const int zeile = int(y) - r.top();
        if (zeile < 0 || zeile >= r.height()) return;
        const size_t versatz = size_t(links) - x0;
        if (farben.cmyk) {
            cmykZuFarbe(q + versatz * 4, farbe.data(), JDIMENSION(r.width()));
            q = farbe.data();
        } else {
            q += versatz * size_t(k);
        }
        uchar* a = bild.scanLine(zeile);
        if (grau) {
            std::memcpy(a, q, size_t(r.width()));
            return;
        }
        auto* p = reinterpret_cast<QRgb*>(a);
        for (int i = 0; i < r.width(); ++i) p[i] = qRgb(q[3 * i], q[3 * i + 1], q[3 * i + 2]);
    };
    Zeilenziel ende{nullptr, nullptr, &band, &zeilen, &abgeben, abbruch, JDIMENSION(r.top()), JDIMENSION(r.height()),
                    true};
    endeAuswerten(*z, zeilenLesen(*z, ende, &x0, &breite), pfad, abbruch, beschaedigtGefunden);
    aufloesungSetzen(z->info, bild, 1, 1);
    return bild;
}

}  // namespace platform::imaging::intern
