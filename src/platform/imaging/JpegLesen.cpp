// JPEG pages through libjpeg: decoded at the smallest of the coding's own
// scales (an eighth of the page, two eighths ...) that holds the size asked
// for, straight into the rows of the picture made when that scale is the
// size, otherwise band by band into a few rows that are reduced to it as
// they come: fresh memory is what a decode pays for most (a page fault per
// 4 KB), so none is touched beyond the picture of the size asked for. The
// bytes come from a file or a byte source read piece by piece. libjpeg reports failures by a long jump: the functions
// that call it hold no objects with destructors, everything lives in the
// state.
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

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

    ~JpegZustand() {
        if (angelegt) jpeg_destroy_decompress(&info);
        if (datei) std::fclose(datei);
    }
};

JpegZustand* zustand(j_common_ptr c) { return reinterpret_cast<JpegZustand*>(c->client_data); }

void fehlerAus(j_common_ptr c) { std::longjmp(zustand(c)->sprung, 1); }
void meldungAus(j_common_ptr) {}

void quelleAnfang(j_decompress_ptr) {}
boolean quelleFuellen(j_decompress_ptr d) {
    JpegZustand* z = zustand(reinterpret_cast<j_common_ptr>(d));
    const qint64 n = std::min<qint64>(kSchritt, z->bytes->groesse - z->pos);
    if (n <= 0) {
        // Past the end: the end marker, as libjpeg's own file source does.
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

// The rows, into the picture's own rows or, a band at a time, into the
// reduction. Nothing in here throws.
Ende zeilenLesen(JpegZustand& z, QImage* bild, Verkleinerer* verkl, std::vector<uint8_t>* band,
                 std::vector<JSAMPROW>* zeilen, const Abbruch* abbruch) {
    if (setjmp(z.sprung)) return Ende::Fehler;
    jpeg_start_decompress(&z.info);
    const size_t zeilenBytes = size_t(z.info.output_width) * size_t(z.info.output_components);
    while (z.info.output_scanline < z.info.output_height) {
        if (abbruch && abbruch->load(std::memory_order_relaxed)) return Ende::Abgebrochen;
        const JDIMENSION y = z.info.output_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(JDIMENSION(zeilen->size()), z.info.output_height - y);
        for (JDIMENSION i = 0; i < n; ++i)
            (*zeilen)[i] = verkl ? band->data() + i * zeilenBytes : bild->scanLine(int(y + i));
        const JDIMENSION gelesen = jpeg_read_scanlines(&z.info, zeilen->data(), n);
        if (verkl)
            for (JDIMENSION i = 0; i < gelesen; ++i) verkl->zeile(band->data() + i * zeilenBytes);
    }
    jpeg_abort_decompress(&z.info);
    return Ende::Fertig;
}

}  // namespace

QImage jpegLesen(const QString& pfad, const Bytequelle* bytes, const std::function<QSize(const QSize&)>& zielFuer,
                 const Abbruch* abbruch, QSize* masse) {
    const QString name = bytes ? bytes->name : pfad;
    auto z = std::make_unique<JpegZustand>();
    z->info.err = jpeg_std_error(&z->fehler);
    z->fehler.error_exit = fehlerAus;
    z->fehler.output_message = meldungAus;
    z->info.client_data = z.get();
    if (bytes) {
        z->bytes = bytes;
        z->puffer.resize(size_t(kSchritt));
    } else {
        z->datei = std::fopen(QFile::encodeName(pfad).constData(), "rb");
        if (!z->datei) throw Error(err::Lesefehler, QStringLiteral("Datei kann nicht gelesen werden: %1").arg(pfad));
    }
    // A header libjpeg refuses (12 bits a sample, say) is Qt's reader's to tell.
    if (!kopfLesen(*z)) {
        if (z->quellfehler) std::rethrow_exception(z->quellfehler);
        return {};
    }
    const uint32_t w = z->info.image_width, h = z->info.image_height;
    const QSize seite(int(std::min<uint32_t>(w, 0x7fffffff)), int(std::min<uint32_t>(h, 0x7fffffff)));
    if (masse) *masse = seite;
    groessePruefen(name, w, h);
    const QSize ziel = zielFuer ? zielFuer(seite) : QSize();
    // CMYK and YCCK: Qt's reader turns them into colours.
    const J_COLOR_SPACE raum = z->info.jpeg_color_space;
    if (raum != JCS_GRAYSCALE && raum != JCS_YCbCr && raum != JCS_RGB) return {};
    const bool grau = raum == JCS_GRAYSCALE;
    const bool verkleinert = ziel.isValid() && (uint32_t(ziel.width()) < w || uint32_t(ziel.height()) < h);
    // The smallest scale that holds the size asked for.
    unsigned achtel = 8;
    if (verkleinert)
        for (unsigned n = 1; n < 8; ++n)
            if ((uint64_t(w) * n + 7) / 8 >= uint64_t(ziel.width()) && (uint64_t(h) * n + 7) / 8 >= uint64_t(ziel.height())) {
                achtel = n;
                break;
            }
    const bool direktFarbe = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (!massstabSetzen(*z, achtel, grau ? JCS_GRAYSCALE : JCS_RGB)) return {};
    const int ow = int(z->info.output_width), oh = int(z->info.output_height);
    const bool nochKleiner = verkleinert && (ow > ziel.width() || oh > ziel.height());
    // Colour rows straight into the picture come in its byte order.
    const bool reduzieren = nochKleiner || (!grau && !direktFarbe);
    if (!grau && !reduzieren && !massstabSetzen(*z, achtel, JCS_EXT_BGRA)) return {};

    QImage bild;
    std::unique_ptr<Verkleinerer> verkl;
    std::vector<uint8_t> band;
    std::vector<JSAMPROW> zeilen(std::max(1, z->info.rec_outbuf_height));
    if (reduzieren) {
        verkl = std::make_unique<Verkleinerer>(ow, oh, nochKleiner ? ziel : QSize(ow, oh), grau ? 1 : 3);
        band.resize(zeilen.size() * size_t(ow) * (grau ? 1 : 3));
    } else {
        bild = QImage(ow, oh, grau ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (bild.isNull())
            throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
    }
    switch (zeilenLesen(*z, verkl ? nullptr : &bild, verkl.get(), &band, &zeilen, abbruch)) {
    case Ende::Fertig: break;
    case Ende::Abgebrochen: abbruchPruefen(abbruch); break;
    case Ende::Fehler:
        if (z->quellfehler) std::rethrow_exception(z->quellfehler);
        throw Error(err::Dateiformat,
                    QStringLiteral("Das Bild %1 ist beschädigt oder kann nicht gelesen werden.").arg(QFileInfo(name).fileName()));
    }
    if (verkl) bild = verkl->ergebnis();
    // JFIF's density, in dots per inch (1) or per centimetre (2).
    const double jeMeter = z->info.density_unit == 1 ? 1 / 0.0254 : z->info.density_unit == 2 ? 100.0 : 0;
    if (jeMeter > 0 && z->info.X_density > 0 && z->info.Y_density > 0) {
        bild.setDotsPerMeterX(qRound(z->info.X_density * jeMeter * bild.width() / w));
        bild.setDotsPerMeterY(qRound(z->info.Y_density * jeMeter * bild.height() / h));
    }
    return bild;
}

}  // namespace platform::imaging::intern
