// Reading pages: the format by content, page counts and sizes from the
// headers, and decoding a page whole, reduced, or for showing (first at the
// size shown, the larger copy afterwards).
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPdfDocument>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <tiffio.h>

#include "platform/documents/PdfFehler.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Lesen.h"
#include "platform/text/Error.h"

namespace platform::imaging {

namespace intern {

namespace {

// libtiff reports through global handlers; keep the last text for our error
// and keep its warnings off stderr.
thread_local QString tiffMeldung;
// libtiff found a directory's strip byte counts bogus (a single strip too
// short for the rows it must hold) and made up its own from the page's
// size: it then reads whatever bytes follow the strip.
thread_local bool tiffGeschaetzt = false;

void tiffFehler(const char* modul, const char* fmt, va_list ap) {
    char puffer[512];
    std::vsnprintf(puffer, sizeof puffer, fmt, ap);
    tiffMeldung = QString::fromLocal8Bit(puffer);
    Q_UNUSED(modul);
}
void tiffWarnung(const char*, const char* fmt, va_list ap) {
    char puffer[512];
    std::vsnprintf(puffer, sizeof puffer, fmt, ap);
    const QByteArray text(puffer);
    if (text.startsWith("Bogus ") && text.contains("StripByteCounts")) tiffGeschaetzt = true;
}

void tiffHandlerSetzen() {
    static const bool gesetzt = [] {
        TIFFSetErrorHandler(tiffFehler);
        TIFFSetWarningHandler(tiffWarnung);
        return true;
    }();
    Q_UNUSED(gesetzt);
}

// The same handlers for each file of ours: the process-wide ones are
// anyone's (the text recognition's library sets its own when it reads its
// work file), and a warning lost there would let a page with made-up strip
// sizes through.
int tiffFehlerHier(TIFF*, void*, const char* modul, const char* fmt, va_list ap) {
    tiffFehler(modul, fmt, ap);
    return 1;
}
int tiffWarnungHier(TIFF*, void*, const char* modul, const char* fmt, va_list ap) {
    tiffWarnung(modul, fmt, ap);
    return 1;
}

struct TiffOptionen {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TiffOptionen() {
        TIFFOpenOptionsSetErrorHandlerExtR(o, tiffFehlerHier, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(o, tiffWarnungHier, nullptr);
    }
    ~TiffOptionen() { TIFFOpenOptionsFree(o); }
    TiffOptionen(const TiffOptionen&) = delete;
    TiffOptionen& operator=(const TiffOptionen&) = delete;
};

constexpr qint64 kGrenzeVorgabe = qint64(1) << 30;
std::atomic<qint64> grenze{kGrenzeVorgabe};

}  // namespace

TiffDatei::TiffDatei(const QString& pfad, const char* modus) {
    tiffHandlerSetzen();
    tiffMeldung.clear();
    tiffGeschaetzt = false;
    const TiffOptionen optionen;
    t = TIFFOpenExt(QFile::encodeName(pfad).constData(), modus, optionen.o);
    zaehlerGeschaetzt = tiffGeschaetzt;
}

bool TiffDatei::verzeichnis(tdir_t n) {
    tiffGeschaetzt = false;
    const bool gut = TIFFSetDirectory(t, n) != 0;
    zaehlerGeschaetzt = tiffGeschaetzt;
    return gut;
}

// Where libtiff stands in a source read on demand, and the first failure
// of its reads (libtiff itself only sees a short read).
struct TiffDatei::Strom {
    const Bytequelle* quelle = nullptr;
    qint64 pos = 0;
    std::exception_ptr fehler;
};

namespace {

tmsize_t stromLesen(thandle_t h, void* ziel, tmsize_t n) {
    auto* s = static_cast<TiffDatei::Strom*>(h);
    if (s->fehler || n < 0) return -1;
    const qint64 m = std::clamp<qint64>(s->quelle->groesse - s->pos, 0, n);
    try {
        s->quelle->lesen(s->pos, static_cast<char*>(ziel), m);
    } catch (...) {
        s->fehler = std::current_exception();
        return -1;
    }
    s->pos += m;
    return tmsize_t(m);
}
tmsize_t stromSchreiben(thandle_t, void*, tmsize_t) { return -1; }
toff_t stromSuchen(thandle_t h, toff_t wohin, int woher) {
    auto* s = static_cast<TiffDatei::Strom*>(h);
    const qint64 basis = woher == SEEK_CUR ? s->pos : woher == SEEK_END ? s->quelle->groesse : 0;
    const qint64 neu = basis + qint64(wohin);
    if (neu < 0) return toff_t(-1);
    s->pos = neu;
    return toff_t(neu);
}
int stromSchliessen(thandle_t) { return 0; }
toff_t stromGroesse(thandle_t h) { return toff_t(static_cast<TiffDatei::Strom*>(h)->quelle->groesse); }
int stromAbbilden(thandle_t, void**, toff_t*) { return 0; }
void stromFreigeben(thandle_t, void*, toff_t) {}

}  // namespace

TiffDatei::TiffDatei(const Bytequelle& quelle) : strom(std::make_unique<Strom>()) {
    tiffHandlerSetzen();
    tiffMeldung.clear();
    strom->quelle = &quelle;
    tiffGeschaetzt = false;
    // "m": no mapping, every byte comes through the reads.
    const TiffOptionen optionen;
    t = TIFFClientOpenExt(QFile::encodeName(quelle.name).constData(), "rm", strom.get(), stromLesen, stromSchreiben,
                          stromSuchen, stromSchliessen, stromGroesse, stromAbbilden, stromFreigeben, optionen.o);
    zaehlerGeschaetzt = tiffGeschaetzt;
}

void TiffDatei::quellfehlerWerfen() const {
    if (strom && strom->fehler) std::rethrow_exception(strom->fehler);
}

TiffDatei::~TiffDatei() {
    if (t) TIFFClose(t);
}

namespace {
[[noreturn]] void zuGross(const QString& pfad, quint64 w, quint64 h) {
    throw Error(err::KeinSpeicher, QStringLiteral("Das Bild %1 ist mit %2 × %3 Bildpunkten zu groß und wird nicht "
                                                  "geöffnet.")
                                       .arg(QFileInfo(pfad).fileName())
                                       .arg(w)
                                       .arg(h));
}
}  // namespace

void groessePruefen(const QString& pfad, quint64 w, quint64 h) {
    const QString name = QFileInfo(pfad).fileName();
    if (w == 0 || h == 0)
        throw Error(err::Dateiformat, QStringLiteral("Das Bild %1 hat eine ungültige Größe.").arg(name));
    if (w > quint64(std::numeric_limits<int>::max()) || h > quint64(std::numeric_limits<int>::max()) ||
        w * h > quint64(grenze.load()) / 4)
        zuGross(pfad, w, h);
}

void speicherPruefen(const QString& pfad, quint64 w, quint64 h, quint64 bytes) {
    if (bytes > quint64(grenze.load())) zuGross(pfad, w, h);
}

}  // namespace intern

namespace {

using intern::Abbruch;
using intern::groessePruefen;
using intern::TiffDatei;

[[noreturn]] void fehler(long nummer, const QString& text) { throw Error(nummer, text); }

QString dateiname(const QString& pfad) { return QFileInfo(pfad).fileName(); }

[[noreturn]] void unbekannt(const QString& pfad) {
    // A name that promises a picture the content does not hold is a damaged
    // file (or a wrongly named one), which "unknown type" would hide.
    static const QStringList bildendungen{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                          QStringLiteral("png"), QStringLiteral("bmp"),  QStringLiteral("dib"),
                                          QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("gif"),
                                          QStringLiteral("pdf")};
    const QString endung = QFileInfo(pfad).suffix();
    if (bildendungen.contains(endung.toLower()))
        fehler(
            err::Dateiformat,
            QStringLiteral("Die Datei %1 ist keine lesbare %2-Datei: sie ist beschädigt oder hat eine falsche Endung.")
                .arg(dateiname(pfad), endung.toUpper()));
    fehler(err::Dateiformat,
           QStringLiteral("Die Datei %1 hat einen unbekannten Dateityp und kann nicht angezeigt werden.")
               .arg(dateiname(pfad)));
}

// Qt's readers refuse what is beyond their own limit (128 MB unless told):
// they get ours, so an honest large scan is read.
void leserGrenzeSetzen() {
    QImageReader::setAllocationLimit(int(std::min<qint64>(speichergrenze() >> 20, std::numeric_limits<int>::max())));
}

QByteArray anfangLesen(const QString& pfad) {
    QFile f(pfad);
    if (!QFileInfo(pfad).isFile()) fehler(err::DateiFehlt, QStringLiteral("Datei nicht gefunden: %1").arg(pfad));
    if (!f.open(QIODevice::ReadOnly))
        fehler(err::Lesefehler, QStringLiteral("Datei kann nicht gelesen werden: %1").arg(pfad));
    return f.read(1024);
}

int tiffSeiten(const QString& pfad) {
    TiffDatei tif(pfad, "r");
    if (!tif.t) fehler(err::Dateiformat, QStringLiteral("Die TIFF-Datei %1 ist beschädigt.").arg(dateiname(pfad)));
    return int(TIFFNumberOfDirectories(tif.t));
}

// Opens the file at page `seite` (1-based) and reads its dimensions as
// stored and its orientation. The readers then read the rows as stored
// (the tag is set to the first orientation for them) and the result is
// turned upright.
struct TiffSeite : TiffDatei {
    uint32_t w = 0, h = 0;
    uint16_t ausrichtung = ORIENTATION_TOPLEFT;
    TiffSeite(const QString& pfad, int seite) : TiffDatei(pfad, "r") { aufSeite(pfad, seite); }
    TiffSeite(const Bytequelle& quelle, int seite) : TiffDatei(quelle) { aufSeite(quelle.name, seite); }
    // A quarter turn: the upright page is h wide and w high.
    bool quer() const { return intern::vierteldrehung(ausrichtung); }
    // The upright page's size.
    QSize aufrecht() const {
        const auto kappen = [](uint32_t v) {
            return int(std::min<uint32_t>(v, uint32_t(std::numeric_limits<int>::max())));
        };
        return quer() ? QSize(kappen(h), kappen(w)) : QSize(kappen(w), kappen(h));
    }
    void wieGespeichertLesen() {
        if (ausrichtung != ORIENTATION_TOPLEFT) TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    }

private:
    void aufSeite(const QString& pfad, int seite) {
        quellfehlerWerfen();
        if (!t) fehler(err::Dateiformat, QStringLiteral("Die TIFF-Datei %1 ist beschädigt.").arg(dateiname(pfad)));
        // The first page is the one open: counting the pages would read the
        // directories of all of them.
        if (seite > 1 && (seite > int(TIFFNumberOfDirectories(t)) || !verzeichnis(static_cast<tdir_t>(seite - 1)))) {
            quellfehlerWerfen();
            fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
        }
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &ausrichtung);
        if (ausrichtung < ORIENTATION_TOPLEFT || ausrichtung > ORIENTATION_LEFTBOT) ausrichtung = ORIENTATION_TOPLEFT;
    }
};

bool labArt(uint16_t photo) {
    return photo == PHOTOMETRIC_CIELAB || photo == PHOTOMETRIC_ICCLAB || photo == PHOTOMETRIC_ITULAB;
}

// The upright page's resolution, times the shown pixels per file pixel
// (across and down the upright page): a page turned a quarter has the
// stored rows' resolution down.
void aufloesungSetzen(const TiffSeite& tif, QImage& bild, double quer, double hoch) {
    float xres = 0, yres = 0;
    uint16_t einheit = RESUNIT_INCH;
    if (TIFFGetField(tif.t, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif.t, TIFFTAG_YRESOLUTION, &yres) &&
        xres > 0 && yres > 0) {
        TIFFGetFieldDefaulted(tif.t, TIFFTAG_RESOLUTIONUNIT, &einheit);
        const double faktor = einheit == RESUNIT_CENTIMETER ? 100.0 : 100.0 / 2.54;
        if (tif.quer()) std::swap(xres, yres);
        bild.setDotsPerMeterX(qRound(xres * faktor * quer));
        bild.setDotsPerMeterY(qRound(yres * faktor * hoch));
    }
}

// `ziel` valid: the upright page reduced to that size.
QImage tiffSeite(TiffSeite& tif, const QString& pfad, QSize zielAufrecht, const Abbruch* abbruch) {
    const uint32_t w = tif.w, h = tif.h;
    groessePruefen(pfad, w, h);
    tif.wieGespeichertLesen();
    const QSize ziel = tif.quer() ? zielAufrecht.transposed() : zielAufrecht;
    uint16_t bps = 1, spp = 1, photo = PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif.t, TIFFTAG_PHOTOMETRIC, &photo);
    const QString name = dateiname(pfad);
    intern::streifenPruefen(tif.t, name, tif.zaehlerGeschaetzt);
    QImage bild;
    try {
        bild = intern::tiffZeilenweise(tif.t, w, h, ziel, abbruch, name);
    } catch (const Error&) {
        tif.quellfehlerWerfen();
        throw;
    }
    if (bild.isNull()) {
        char warum[1024] = {};
        if (TIFFRGBAImageOK(tif.t, warum)) {
            // The raster is read into the picture's own memory (RGBA bytes
            // are RGBA8888) and laid over white in place; libtiff reads a
            // strip or tile at a time beside it.
            uint16_t ebenen = PLANARCONFIG_CONTIG;
            TIFFGetFieldDefaulted(tif.t, TIFFTAG_PLANARCONFIG, &ebenen);
            const quint64 stueck = quint64(TIFFIsTiled(tif.t) ? TIFFTileSize64(tif.t) : TIFFStripSize64(tif.t)) *
                                   (ebenen == PLANARCONFIG_SEPARATE ? spp : 1);
            intern::speicherPruefen(pfad, w, h,
                                    quint64(w) * h * 4 + stueck +
                                        (ziel.isValid() ? quint64(ziel.width()) * quint64(ziel.height()) * 4 : 0));
            bild = QImage(int(w), int(h), QImage::Format_RGBX8888);
            if (bild.isNull() || bild.bytesPerLine() != qsizetype(w) * 4)
                fehler(err::KeinSpeicher, QStringLiteral("Für das Bild %1 ist nicht genug Speicher frei.").arg(name));
            if (!TIFFReadRGBAImageOriented(tif.t, w, h, reinterpret_cast<uint32_t*>(bild.bits()), ORIENTATION_TOPLEFT,
                                           0)) {
                tif.quellfehlerWerfen();
                fehler(err::Lesefehler,
                       QStringLiteral("Die TIFF-Datei %1 ist beschädigt: eine Seite kann nicht gelesen werden.")
                           .arg(name));
            }
            uint16_t extra = 0;
            uint16_t* arten = nullptr;
            // libtiff hands alpha over associated (colour times alpha).
            if (TIFFGetFieldDefaulted(tif.t, TIFFTAG_EXTRASAMPLES, &extra, &arten) && extra > 0)
                bild.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
            bild = ziel.isValid() ? intern::verkleinern(std::move(bild), ziel, abbruch)
                                  : intern::aufWeiss(std::move(bild));
        } else if (labArt(photo)) {
            // Colours of a kind nothing here converts: the lightness alone.
            bild = intern::tiffZeilenweise(tif.t, w, h, ziel, abbruch, name, true);
        }
        tif.quellfehlerWerfen();
        if (bild.isNull())
            fehler(err::Dateiformat,
                   QStringLiteral("Die TIFF-Datei %1 enthält eine Seite in einer Form, die nicht gelesen werden kann.")
                       .arg(name));
    }
    // A strip that could not be read leaves its rows blank in some layouts.
    tif.quellfehlerWerfen();
    const double quer = double(bild.width()) / w, hoch = double(bild.height()) / h;
    bild = intern::aufrichten(std::move(bild), tif.ausrichtung);
    aufloesungSetzen(tif, bild, tif.quer() ? hoch : quer, tif.quer() ? quer : hoch);
    // Reduced black and white reads better in grey.
    const bool schwarzWeiss =
        spp == 1 && bps == 1 && (photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE);
    if (schwarzWeiss && !ziel.isValid()) return mitTiefe(bild, 1);
    return bild;
}

constexpr double kPdfDpi = 150.0;

QSize pdfMasse(QPdfDocument& doc, const QString& pfad, int seite) {
    const QPdfDocument::Error e = doc.load(pfad);
    if (e != QPdfDocument::Error::None) fehler(err::Dateiformat, documents::pdfLadefehler(e, dateiname(pfad)));
    if (seite > doc.pageCount())
        fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
    const QSizeF punkte = doc.pagePointSize(seite - 1);
    const double w = std::clamp(punkte.width() * kPdfDpi / 72, 1.0, 1e9),
                 h = std::clamp(punkte.height() * kPdfDpi / 72, 1.0, 1e9);
    return QSize(int(std::min(w, 2e9)), int(std::min(h, 2e9)));
}

// `ziel` valid: rendered at that size instead of 150 dpi.
QImage pdfSeite(const QString& pfad, int seite, const QSize& ziel) {
    QPdfDocument doc;
    const QSize masse = pdfMasse(doc, pfad, seite);
    groessePruefen(pfad, quint64(masse.width()), quint64(masse.height()));
    const QSize groesse = ziel.isValid() ? ziel : masse;
    QImage bild = doc.render(seite - 1, groesse);
    if (bild.isNull()) fehler(err::Lesefehler, QStringLiteral("PDF-Seite kann nicht gezeichnet werden."));
    bild.setDotsPerMeterX(qRound(kPdfDpi / 0.0254 * groesse.width() / masse.width()));
    bild.setDotsPerMeterY(qRound(kPdfDpi / 0.0254 * groesse.height() / masse.height()));
    return intern::aufWeiss(std::move(bild));
}

// The sample precision of a JPEG's frame, 0 when none is found.
int jpegGenauigkeit(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray b = f.read(1 << 16);
    for (int i = 2; i + 9 < b.size();) {
        if (uint8_t(b[i]) != 0xFF) return 0;
        const int marker = uint8_t(b[i + 1]);
        const int laenge = (uint8_t(b[i + 2]) << 8) | uint8_t(b[i + 3]);
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) return uint8_t(b[i + 4]);
        i += 2 + laenge;
    }
    return 0;
}

[[noreturn]] void unlesbar(const QString& pfad, Dateiformat format) {
    const QString name = dateiname(pfad);
    const int bits = format == Dateiformat::Jpeg ? jpegGenauigkeit(pfad) : 0;
    if (bits > 8)
        fehler(err::Dateiformat, QStringLiteral("Das Bild %1 ist ein JPEG mit %2 Bit je Farbwert; solche Bilder können "
                                                "nicht gelesen werden.")
                                     .arg(name)
                                     .arg(bits));
    // The reader's own text is English and says no more than this.
    fehler(err::Dateiformat, QStringLiteral("Das Bild %1 ist beschädigt oder kann nicht gelesen werden.").arg(name));
}

// The bytes a pixel takes in the picture Qt's reader makes of the whole
// page (an interlaced PNG, a GIF, a compressed BMP), and in the copy the
// layer's form of it takes where it cannot be made in place: Qt reads 16
// bits a sample as 64 bits a pixel, whatever the page shows.
quint64 qtBytesJePixel(const QString& pfad, Dateiformat format) {
    constexpr quint64 kopie = 4;
    const QByteArray a = anfangLesen(pfad);
    switch (format) {
    case Dateiformat::Png: {
        if (a.size() < 26) return 4;
        const int tiefe = uint8_t(a[24]), farbtyp = uint8_t(a[25]);
        const bool grau = farbtyp == 0 || farbtyp == 3;
        const bool transparenz = a.contains("tRNS");
        if (tiefe == 16) return grau && !transparenz ? 2 + 1 : 8 + kopie;
        return grau && !transparenz ? 1 + kopie : 4;
    }
    case Dateiformat::Bmp: return a.size() > 29 && uint8_t(a[28]) <= 8 ? 1 + kopie : 4;
    default: return 4;
    }
}

// A one-page picture decoded whole, as its reader gives it (alpha kept);
// `ziel` asks a JPEG to decode at that size through its scaled coding.
// `daneben`: the bytes of what the caller makes of it beside it (its
// reduced copies), counted with it against the memory limit.
QImage einzelbild(const QString& pfad, Dateiformat format, int seite, const QSize& ziel = {}, quint64 daneben = 0) {
    if (seite > 1) fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
    if (format == Dateiformat::Bmp) {
        QImage b = intern::bmpLesen(pfad);
        if (!b.isNull()) return b;
    }
    QImageReader leser(pfad);
    leser.setDecideFormatFromContent(true);
    leser.setAutoTransform(false);
    const QSize masse = leser.size();
    if (masse.isValid()) {
        groessePruefen(pfad, quint64(masse.width()), quint64(masse.height()));
        // What the reader will allocate, checked before it does: a page
        // beyond it is refused as too large, not left to the reader's own
        // limit, which would make it look damaged.
        if (format != Dateiformat::Jpeg)
            intern::speicherPruefen(
                pfad, quint64(masse.width()), quint64(masse.height()),
                quint64(masse.width()) * quint64(masse.height()) * qtBytesJePixel(pfad, format) + daneben);
    }
    leserGrenzeSetzen();
    const bool skaliert = format == Dateiformat::Jpeg && ziel.isValid() && masse.isValid() && ziel != masse;
    if (skaliert) leser.setScaledSize(ziel);
    QImage bild = leser.read();
    if (bild.isNull()) unlesbar(pfad, format);
    if (skaliert) {
        bild.setDotsPerMeterX(qRound(bild.dotsPerMeterX() * double(bild.width()) / masse.width()));
        bild.setDotsPerMeterY(qRound(bild.dotsPerMeterY() * double(bild.height()) / masse.height()));
    }
    return bild;
}

// A PNG or JPEG read row by row, reduced to `ziel` when valid; a null
// image for what Qt's reader is to read whole.
QImage zeilenweise(const QString& pfad, Dateiformat format, int seite, const QSize& ziel, const Abbruch* abbruch,
                   bool* beschaedigt) {
    if (format != Dateiformat::Png && format != Dateiformat::Jpeg) return {};
    if (seite > 1) fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
    return format == Dateiformat::Png
               ? intern::pngLesen(pfad, ziel, abbruch, dateiname(pfad))
               : intern::jpegLesen(
                     pfad, nullptr, [ziel](const QSize&) { return ziel; }, abbruch, nullptr, beschaedigt);
}

// `ziel` valid: the page reduced to that size. `beschaedigt` given: a
// damaged JPEG is read as far as it goes and says so there.
QImage laden(const QString& pfad, Dateiformat format, int seite, int bits, const QSize& ziel,
             const Abbruch* abbruch = nullptr, bool* beschaedigt = nullptr) {
    QImage bild;
    switch (format) {
    case Dateiformat::Tiff: {
        TiffSeite tif(pfad, seite);
        bild = tiffSeite(tif, pfad, ziel, abbruch);
        break;
    }
    case Dateiformat::Pdf: bild = pdfSeite(pfad, seite, ziel); break;
    case Dateiformat::Unbekannt: unbekannt(pfad);
    default: {
        bild = zeilenweise(pfad, format, seite, ziel, abbruch, beschaedigt);
        if (!bild.isNull()) break;
        bild = einzelbild(pfad, format, seite, ziel,
                          ziel.isValid() ? quint64(ziel.width()) * quint64(ziel.height()) * 4 : 0);
        bild = ziel.isValid() && bild.size() != ziel ? intern::verkleinern(std::move(bild), ziel, abbruch)
                                                     : intern::aufWeiss(std::move(bild));
    }
    }
    return bits > 0 ? mitTiefe(bild, bits) : bild;
}

// What the file is now, to tell whether it was written again meanwhile.
struct Dateistand {
    qint64 groesse = -1, zeit = 0, knoten = 0;
    static Dateistand von(const QString& pfad) {
        struct stat s {};
        Dateistand d;
        if (::stat(QFile::encodeName(pfad).constData(), &s) != 0) return d;
        d.groesse = s.st_size;
        d.zeit = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
        d.knoten = qint64(s.st_ino);
        return d;
    }
    bool operator==(const Dateistand&) const = default;
};

}  // namespace

Dateiformat formatErkennen(const QByteArray& a) {
    if (a.startsWith(QByteArray("II*\0", 4)) || a.startsWith(QByteArray("MM\0*", 4))) return Dateiformat::Tiff;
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
        const QPdfDocument::Error e = doc.load(pfad);
        if (e != QPdfDocument::Error::None) fehler(err::Dateiformat, documents::pdfLadefehler(e, dateiname(pfad)));
        return doc.pageCount();
    }
    case Dateiformat::Unbekannt: unbekannt(pfad);
    default: return 1;
    }
}

qint64 speichergrenze() { return intern::grenze.load(); }

void setzeSpeichergrenze(qint64 bytes) { intern::grenze = bytes > 0 ? bytes : intern::kGrenzeVorgabe; }

namespace {

QSize masseVon(const QString& pfad, Dateiformat format, int seite) {
    if (seite <= 0) seite = 1;
    switch (format) {
    case Dateiformat::Tiff: return TiffSeite(pfad, seite).aufrecht();
    case Dateiformat::Pdf: {
        QPdfDocument doc;
        return pdfMasse(doc, pfad, seite);
    }
    case Dateiformat::Unbekannt: unbekannt(pfad);
    case Dateiformat::Bmp: {
        const QSize s = intern::bmpMasse(anfangLesen(pfad));
        if (s.isValid()) return s;
        break;
    }
    // The size the reader that decodes the file reads, not Qt's (which
    // refuses a PNG above a million pixels a side).
    case Dateiformat::Png: {
        const QSize s = intern::pngMasse(anfangLesen(pfad));
        if (s.isValid()) return s;
        break;
    }
    case Dateiformat::Jpeg: {
        const QSize s = intern::jpegMasse(pfad);
        if (s.isValid()) return s;
        break;
    }
    default: break;
    }
    QImageReader leser(pfad);
    leser.setDecideFormatFromContent(true);
    return leser.size();
}

QImage laden(const QString& pfad, int seite, int bits, const QSize& ziel, const Abbruch* abbruch = nullptr,
             bool* beschaedigt = nullptr) {
    return laden(pfad, formatErkennen(pfad), seite, bits, ziel, abbruch, beschaedigt);
}

// A picture whose size no header told, larger than `hoechstens`: reduced to
// fit it once decoded; then at the depth asked for.
QImage eingepasst(QImage bild, const QSize& hoechstens, int bits, const Abbruch* abbruch) {
    if (!bild.isNull() && hoechstens.isValid() &&
        (bild.width() > hoechstens.width() || bild.height() > hoechstens.height())) {
        const QSize ziel = bild.size().scaled(hoechstens, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        bild = intern::verkleinern(std::move(bild), ziel, abbruch);
    }
    return bits > 0 ? mitTiefe(bild, bits) : bild;
}

}  // namespace

QSize seitenmasse(const QString& pfad, int seite) { return masseVon(pfad, formatErkennen(pfad), seite); }

QImage ladeSeite(const QString& pfad, int seite, int bits, bool* beschaedigt) {
    if (seite < 0) fehler(err::Parameter, QStringLiteral("Ungültige Seitenzahl %1.").arg(seite));
    return laden(pfad, seite == 0 ? 1 : seite, bits, {}, nullptr, beschaedigt);
}

QImage ladeSeiteVerkleinert(const QString& pfad, int seite, int bits, const QSize& hoechstens,
                            const std::atomic<bool>* abbruch, bool* beschaedigt) {
    if (seite < 0) fehler(err::Parameter, QStringLiteral("Ungültige Seitenzahl %1.").arg(seite));
    if (seite == 0) seite = 1;
    const QSize masse = seitenmasse(pfad, seite);
    if (!masse.isValid()) return eingepasst(laden(pfad, seite, 0, {}, abbruch, beschaedigt), hoechstens, bits, abbruch);
    if (!hoechstens.isValid() || (masse.width() <= hoechstens.width() && masse.height() <= hoechstens.height()))
        return laden(pfad, seite, bits, {}, abbruch, beschaedigt);
    groessePruefen(pfad, quint64(masse.width()), quint64(masse.height()));
    return laden(pfad, seite, bits, masse.scaled(hoechstens, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)), abbruch,
                 beschaedigt);
}

QImage ladeAusschnitt(const QString& pfad, int seite, int bits, const QRect& teil, const std::atomic<bool>* abbruch,
                      bool* beschaedigt) {
    if (seite < 0) fehler(err::Parameter, QStringLiteral("Ungültige Seitenzahl %1.").arg(seite));
    if (seite == 0) seite = 1;
    const Dateiformat format = formatErkennen(pfad);
    const QSize masse = masseVon(pfad, format, seite);
    const QRect r = masse.isValid() ? teil.intersected(QRect(QPoint(0, 0), masse)) : teil;
    if (r.isEmpty()) fehler(err::Parameter, QStringLiteral("Der Ausschnitt liegt nicht auf der Seite."));
    QImage bild;
    if (format == Dateiformat::Tiff) {
        TiffSeite tif(pfad, seite);
        groessePruefen(pfad, tif.w, tif.h);
        intern::streifenPruefen(tif.t, dateiname(pfad), tif.zaehlerGeschaetzt);
        tif.wieGespeichertLesen();
        bild =
            intern::tiffAusschnitt(tif.t, tif.w, tif.h, intern::gespeichertesRechteck(r, tif.w, tif.h, tif.ausrichtung),
                                   abbruch, dateiname(pfad));
        if (!bild.isNull()) {
            bild = intern::aufrichten(std::move(bild), tif.ausrichtung);
            aufloesungSetzen(tif, bild, 1, 1);
        }
    }
    // A PNG's and a JPEG's rows are read as far as the part goes, and only
    // its columns kept.
    if (format == Dateiformat::Png || format == Dateiformat::Jpeg) {
        if (seite > 1) fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
        bild = format == Dateiformat::Png ? intern::pngAusschnitt(pfad, r, abbruch, dateiname(pfad))
                                          : intern::jpegAusschnitt(pfad, r, abbruch, beschaedigt);
    }
    // The others are decoded whole; only the part is kept.
    if (bild.isNull()) {
        const QImage ganz = laden(pfad, format, seite, 0, {}, abbruch, beschaedigt);
        bild = ganz.copy(r);
        bild.setDotsPerMeterX(ganz.dotsPerMeterX());
        bild.setDotsPerMeterY(ganz.dotsPerMeterY());
    }
    return bits > 0 ? mitTiefe(bild, bits) : bild;
}

Anzeigeseite ladeZumZeigen(const QString& pfad, int seite, int bits, const QSize& gezeigt, const QSize& grenze,
                           bool soweitLesbar) {
    return ladeZumZeigen(
        pfad, seite, bits, [gezeigt](const QSize&) { return gezeigt; }, grenze, soweitLesbar);
}

Anzeigeseite ladeZumZeigen(const QString& pfad, int seite, int bits, const Anzeigegroesse& anzeige, const QSize& grenze,
                           bool soweitLesbar) {
    if (seite < 0) fehler(err::Parameter, QStringLiteral("Ungültige Seitenzahl %1.").arg(seite));
    if (seite == 0) seite = 1;
    const Dateistand stand = Dateistand::von(pfad);
    const Dateiformat format = formatErkennen(pfad);
    Anzeigeseite a;
    bool* schaden = soweitLesbar ? &a.beschaedigt : nullptr;
    a.masse = masseVon(pfad, format, seite);
    if (!a.masse.isValid()) {
        // Its size is known once it is decoded; only a copy within the
        // bound is kept.
        QImage ganz = laden(pfad, format, seite, 0, {}, nullptr, schaden);
        a.masse = ganz.size();
        a.bild = eingepasst(std::move(ganz), grenze, bits, nullptr);
        return a;
    }
    groessePruefen(pfad, quint64(a.masse.width()), quint64(a.masse.height()));
    const bool passt = !grenze.isValid() || (a.masse.width() <= grenze.width() && a.masse.height() <= grenze.height());
    const QSize gross = passt ? a.masse : a.masse.scaled(grenze, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QSize gezeigt = anzeige ? anzeige(a.masse) : QSize();
    const QSize klein =
        gezeigt.isValid() ? a.masse.scaled(gezeigt, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)) : gross;
    // Not worth a second copy below two thirds of the larger one (and PDF
    // pages are drawn once, at the larger size).
    if (format == Dateiformat::Pdf || qint64(klein.width()) * 3 > qint64(gross.width()) * 2 ||
        qint64(klein.height()) * 3 > qint64(gross.height()) * 2) {
        a.bild = laden(pfad, format, seite, bits, passt ? QSize() : gross, nullptr, schaden);
        return a;
    }
    const QSize grossZiel = passt ? QSize() : gross;
    const auto tiefe = [bits](QImage b) { return bits > 0 ? mitTiefe(b, bits) : b; };
    if (format == Dateiformat::Tiff || format == Dateiformat::Jpeg ||
        (format == Dateiformat::Png && intern::pngZeilenweiseLesbar(anfangLesen(pfad)))) {
        // Each decodes at the size shown for a fraction of the whole, without
        // the page at its full size; the larger copy reads the file again,
        // unless it was written meanwhile.
        a.bild = laden(pfad, format, seite, bits, klein, nullptr, schaden);
        const auto pruefen = [pfad, stand] {
            if (!(Dateistand::von(pfad) == stand))
                fehler(err::Lesefehler, QStringLiteral("Die Datei %1 wurde inzwischen geändert.").arg(dateiname(pfad)));
        };
        a.groesser = [pfad, format, seite, bits, grossZiel, pruefen, soweitLesbar](const std::atomic<bool>& abbruch) {
            pruefen();
            bool schaden = false;
            QImage g = laden(pfad, format, seite, bits, grossZiel, &abbruch, soweitLesbar ? &schaden : nullptr);
            pruefen();
            return g;
        };
        a.neuZeigen = [pfad, format, seite, bits, masse = a.masse, gross, pruefen, soweitLesbar](const QSize& gezeigt) {
            QSize ziel = masse.scaled(gezeigt, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            if (ziel.width() > gross.width() || ziel.height() > gross.height()) ziel = gross;
            pruefen();
            bool schaden = false;
            QImage b = laden(pfad, format, seite, bits, ziel == masse ? QSize() : ziel, nullptr,
                             soweitLesbar ? &schaden : nullptr);
            pruefen();
            return b;
        };
        return a;
    }
    // Other pictures are decoded whole once; both copies are made from it.
    const auto bytes = [](const QSize& g) { return quint64(g.width()) * quint64(g.height()) * 4; };
    auto voll = std::make_shared<QImage>(
        einzelbild(pfad, format, seite, {}, bytes(klein) + (grossZiel.isValid() ? bytes(grossZiel) : 0)));
    // Alpha multiplied in once, in place: both copies then reduce without a copy.
    if (voll->format() == QImage::Format_ARGB32) voll->convertTo(QImage::Format_ARGB32_Premultiplied);
    a.bild = tiefe(intern::verkleinern(*voll, klein));
    a.groesser = [voll, grossZiel, tiefe](const std::atomic<bool>& abbruch) {
        // The only owner of the pixels now: alpha goes over white in place.
        QImage b = std::move(*voll);
        return tiefe(grossZiel.isValid() ? intern::verkleinern(std::move(b), grossZiel, &abbruch)
                                         : intern::aufWeiss(std::move(b)));
    };
    return a;
}

namespace {

// The size a page is decoded at for showing from a byte source: the size
// shown, or within `grenze` when that is not much larger (as from a file,
// a second copy is not worth it below two thirds of the larger one).
QSize vorabZiel(const QSize& masse, const Anzeigegroesse& anzeige, const QSize& grenze) {
    const bool passt = !grenze.isValid() || (masse.width() <= grenze.width() && masse.height() <= grenze.height());
    const QSize gross = passt ? masse : masse.scaled(grenze, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QSize gezeigt = anzeige ? anzeige(masse) : QSize();
    const QSize ziel = gezeigt.isValid() ? masse.scaled(gezeigt, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)) : gross;
    if (qint64(ziel.width()) * 3 > qint64(gross.width()) * 2 || qint64(ziel.height()) * 3 > qint64(gross.height()) * 2)
        return gross;
    return ziel;
}

}  // namespace

Anzeigeseite ladeZumZeigen(const Bytequelle& quelle, int seite, int bits, const Anzeigegroesse& anzeige,
                           const QSize& grenze, bool soweitLesbar) {
    if (seite < 0) fehler(err::Parameter, QStringLiteral("Ungültige Seitenzahl %1.").arg(seite));
    if (seite == 0) seite = 1;
    QByteArray anfang(int(std::min<qint64>(quelle.groesse, 4)), '\0');
    quelle.lesen(0, anfang.data(), anfang.size());
    if (formatErkennen(anfang) == Dateiformat::Jpeg) {
        if (seite > 1) fehler(err::Bereich, QStringLiteral("Seite %1 ist in der Datei nicht vorhanden.").arg(seite));
        Anzeigeseite a;
        QImage bild = intern::jpegLesen(
            quelle.name, &quelle,
            [&](const QSize& masse) {
                const QSize ziel = vorabZiel(masse, anzeige, grenze);
                return ziel == masse ? QSize() : ziel;
            },
            nullptr, &a.masse, soweitLesbar ? &a.beschaedigt : nullptr);
        if (bild.isNull())
            fehler(err::Dateiformat,
                   QStringLiteral("Das Bild %1 kann erst gezeigt werden, wenn es ganz gelesen ist.").arg(quelle.name));
        a.bild = bits > 0 ? mitTiefe(bild, bits) : bild;
        return a;
    }
    TiffSeite tif(quelle, seite);
    Anzeigeseite a;
    a.masse = tif.aufrecht();
    groessePruefen(quelle.name, tif.w, tif.h);
    const QSize ziel = vorabZiel(a.masse, anzeige, grenze);
    QImage bild = tiffSeite(tif, quelle.name, ziel == a.masse ? QSize() : ziel, nullptr);
    a.bild = bits > 0 ? mitTiefe(bild, bits) : bild;
    return a;
}

}  // namespace platform::imaging
