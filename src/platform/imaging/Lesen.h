#pragma once
// Inside the image layer: reducing decoded rows to the size shown, alpha
// over white, and the readers of our own for TIFF and BMP layouts that Qt
// and libtiff's RGBA reader refuse or read wrongly.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <tiffio.h>
#include <vector>

#include "platform/imaging/Bilddatei.h"

namespace platform::imaging::intern {

// Set from another thread when the result is no longer wanted; the readers
// look at it between bands of rows and then stop with Abgebrochen.
using Abbruch = std::atomic<bool>;
void abbruchPruefen(const Abbruch* abbruch);

// A TIFF file open through libtiff, whose messages go to our handlers
// (the last error text is kept, warnings stay off stderr).
struct TiffDatei {
    TIFF* t = nullptr;
    TiffDatei(const QString& pfad, const char* modus);
    // Read through `quelle` on demand; a failure of its reads (a changed
    // source, say) is thrown by `quellfehlerWerfen` once libtiff gave up.
    explicit TiffDatei(const Bytequelle& quelle);
    void quellfehlerWerfen() const;
    // Reads directory n (0-based), as TIFFSetDirectory.
    bool verzeichnis(tdir_t n);
    // The directory read last had strip byte counts libtiff found bogus
    // and replaced with its own estimate.
    bool zaehlerGeschaetzt = false;
    struct Strom;
    std::unique_ptr<Strom> strom;
    ~TiffDatei();
    TiffDatei(const TiffDatei&) = delete;
    TiffDatei& operator=(const TiffDatei&) = delete;
};

// Refuses a page whose header claims more than the memory limit allows,
// before any of it is decoded.
void groessePruefen(const QString& pfad, quint64 w, quint64 h);
// Refuses the w x h page of `pfad` with the same words when its reader would
// need more than the memory limit: its rows, what its library keeps beside
// them and the picture it makes, `bytes` in all.
void speicherPruefen(const QString& pfad, quint64 w, quint64 h, quint64 bytes);

// Rows handed to `nehmen` on a thread of its own, some at a time, so that
// what takes them (a reduction) goes on beside what makes them (a decode)
// on a second processor. The maker asks for room, writes rows there and
// says how many; nothing of that throws or allocates (a decoder that long
// jumps out of its calls may call it).
class Zeilenfaden {
public:
    static constexpr unsigned kZeilen = 32;  // rows of a piece at most
    static constexpr unsigned kStuecke = 3;  // pieces: one written, the others taken
    // Rows wider than this are taken where they are made: a piece of them
    // would cost more memory than the thread saves time.
    static constexpr size_t kBreiteste = size_t(1) << 20;
    static bool lohnt(size_t zeilenBytes) { return zeilenBytes > 0 && zeilenBytes <= kBreiteste; }
    // Rows of a piece: some hundred KB.
    static unsigned zeilenJeStueck(size_t zeilenBytes) {
        return unsigned(std::clamp<size_t>((size_t(512) << 10) / std::max<size_t>(1, zeilenBytes), 1, kZeilen));
    }
    Zeilenfaden(size_t zeilenBytes, std::function<void(const uint8_t*, unsigned)> nehmen);
    // Stops the thread where it is and waits for it.
    ~Zeilenfaden();
    Zeilenfaden(const Zeilenfaden&) = delete;
    Zeilenfaden& operator=(const Zeilenfaden&) = delete;
    // The memory of its pieces.
    static quint64 bedarf(size_t zeilenBytes) { return quint64(zeilenBytes) * zeilenJeStueck(zeilenBytes) * kStuecke; }
    // Room for `n` rows (at most zeilenJeStueck) after those written; waits
    // while every other piece is still being taken.
    uint8_t* platz(unsigned n);
    void geschrieben(unsigned n);
    // Hands on the last rows and waits until they are taken.
    void ende();

private:
    void abgeben();  // the piece being written goes to the thread
    void laufen();

    struct Stueck {
        std::vector<uint8_t> bytes;
        unsigned erste = 0, anzahl = 0;
    };
    size_t zeilenBytes_;
    unsigned zeilen_;  // of a piece
    std::function<void(const uint8_t*, unsigned)> nehmen_;
    std::vector<Stueck> stuecke_;
    std::mutex sperre_;
    std::condition_variable gefuellt_, geleert_;
    std::vector<unsigned> voll_, frei_;  // pieces by index, in order
    int aktuell_ = -1;                   // the piece being written
    unsigned naechsteZeile_ = 0;
    bool schluss_ = false, halt_ = false;
    std::thread faden_;
};

// Box average: each output pixel is the mean of the input pixels it covers,
// so text and thin lines stay readable at any reduction. Rows come in order;
// the rows of one output row are summed as they come (a loop the compiler
// runs on vectors) and reduced across once for all of them.
class Verkleinerer {
public:
    // `kanaele` 1 (grey) or 3 (red, green, blue bytes).
    Verkleinerer(int breite, int hoehe, QSize ziel, int kanaele);
    // The bytes it takes, the picture made included.
    static quint64 bedarf(int breite, QSize ziel, int kanaele);
    void zeile(const uint8_t* q);
    // Grayscale8 or RGB32 of the target size.
    QImage ergebnis();

private:
    void ausgeben();

    int w_, h_, tw_, th_, k_;
    std::vector<int> anfang_;        // first input column of each output column, and the end
    std::vector<double> kehrwert_;   // 1 / input columns of each output column
    std::vector<uint32_t> spalten_;  // the current output row's input rows, summed per sample
    std::vector<uint32_t> zweite_;   // per output column: all bits when it takes two input columns
    bool bisZwei_ = false;           // no output column takes more than two
    // A row too wide for a sum per sample is summed across as it comes,
    // into one sum per output sample.
    bool breit_ = false;
    std::vector<uint64_t> summen_;
    int y_ = 0, zeilen_ = 0, zielZeile_ = 0, grenze_ = 0;
    QImage bild_;
};

// A decoded picture as the layer keeps pictures: Mono, Grayscale8 or
// RGB32, transparency laid over white (in place where the format allows).
QImage aufWeiss(QImage bild);
// A decoded picture reduced to `ziel` by area average, transparency over
// white; given the only handle of a picture with alpha, without a
// full-size copy.
QImage verkleinern(QImage bild, QSize ziel, const Abbruch* abbruch = nullptr);

// The page at the directory `t` stands on, read row by row: grey or colour
// at 8 bits a sample whatever the file's bits, palette, CMYK, alpha (over
// white), tiles or planes; reduced to `ziel` when it is valid. A null image
// when the layout is none of these (the caller then asks libtiff's RGBA
// reader). `nurGrauAusErsterProbe` reads the first sample alone as grey
// (the lightness of Lab colours nothing here converts). Throws
// platform::Error on read errors.
QImage tiffZeilenweise(TIFF* t, uint32_t w, uint32_t h, const QSize& ziel, const Abbruch* abbruch, const QString& name,
                       bool nurGrauAusErsterProbe = false);

// Refuses the page at the directory `t` stands on when a strip or tile it
// needs has no bytes or lies beyond the file's end (a writer that stopped
// early leaves such a page), when an uncompressed one holds fewer bytes
// than its rows, or when libtiff replaced its byte counts with a guess
// (`geschaetzt`; a rows per strip beyond what the strip holds). libtiff
// refuses some of these as it reads from a file it maps, but reads them as
// blank or stray rows from a source read piece by piece, and reads a guess
// from either; checked first, the page is refused alike however it is read.
void streifenPruefen(TIFF* t, const QString& name, bool geschaetzt);

// The rectangle `teil` of that page at its own pixels, reading only the
// rows it covers; a null image when the layout is none tiffZeilenweise
// reads. Throws platform::Error on read errors.
QImage tiffAusschnitt(TIFF* t, uint32_t w, uint32_t h, const QRect& teil, const Abbruch* abbruch, const QString& name);

// Whether a PNG with this beginning is read row by row (it is not
// interlaced: those rows come in seven passes over the whole page).
bool pngZeilenweiseLesbar(const QByteArray& anfang);
// Width and height from a PNG's header (its first chunk); invalid when it
// is none.
QSize pngMasse(const QByteArray& anfang);
// A PNG read row by row: grey or colour at 8 bits a sample whatever the
// file's depth, palette or transparency (over white), one bit of grey shown
// whole as black and white; reduced to `ziel` as the rows come when it is
// valid and smaller, otherwise the whole page straight into the picture's
// rows. A null image for an interlaced file. Throws platform::Error for a
// damaged one; `name` names it.
QImage pngLesen(const QString& pfad, const QSize& ziel, const Abbruch* abbruch, const QString& name);
// The same through `quelle`, read in order as libpng asks for it (a file
// kept in a database, say); a failure of its reads is thrown as it was.
QImage pngLesen(const Bytequelle& quelle, const QSize& ziel, const Abbruch* abbruch);
// The rectangle `teil` of such a PNG at its own pixels, from the rows it
// covers (the rows before it are decoded and dropped, none after it); a
// null image for an interlaced file.
QImage pngAusschnitt(const QString& pfad, const QRect& teil, const Abbruch* abbruch, const QString& name);

// A JPEG from the file `pfad`, or through `bytes` read piece by piece when
// given. The size asked for, `zielFuer` the page's own size, valid and
// smaller: decoded at the smallest of the coding's scales (n/8 of the page)
// that holds it, straight into the picture's rows when that scale is the
// size, otherwise reduced to it as the rows come. Grayscale8 or RGB32, the
// resolution telling the pixels made; `masse` gets the page's own size;
// CMYK inks are turned into colours as Qt's reader turns them. A null
// image for what Qt's reader is to tell (a header libjpeg refuses without
// a sign of damage, 12 bits a sample, say). Throws platform::Error for a damaged
// file (data cut short or corrupt, as libjpeg warns of it) and the source's
// own failures; given `beschaedigt`, a damaged file is read as far as it
// goes instead (libjpeg fills the rest grey) and *beschaedigt set.
// Refused when its decode would need more than the memory limit (a file in
// several scans keeps the whole page's coefficients, at any scale).
QImage jpegLesen(const QString& pfad, const Bytequelle* bytes, const std::function<QSize(const QSize&)>& zielFuer,
                 const Abbruch* abbruch, QSize* masse = nullptr, bool* beschaedigt = nullptr);
// The page's size from its header; invalid when libjpeg reads none.
QSize jpegMasse(const QString& pfad);
// The rectangle `teil` of the page at its own pixels, from the rows and
// columns it covers; as jpegLesen for damage and what it reads.
QImage jpegAusschnitt(const QString& pfad, const QRect& teil, const Abbruch* abbruch, bool* beschaedigt);

// TIFF orientations (the tag's 1-8): whether the page is stored turned a
// quarter (5-8: the upright page's width is the stored height); the page
// as stored turned and mirrored upright; and the rectangle `teil` of the
// upright page as a rectangle of the page as stored (w x h as stored).
inline bool vierteldrehung(uint16_t ausrichtung) { return ausrichtung >= 5 && ausrichtung <= 8; }
QImage aufrichten(QImage wieGespeichert, uint16_t ausrichtung);
QRect gespeichertesRechteck(const QRect& teil, uint32_t w, uint32_t h, uint16_t ausrichtung);

// Width and height from a BMP's header; invalid when it is none we know.
QSize bmpMasse(const QByteArray& kopf);
// A BMP with its own reader (every header version, bit fields, top-down
// rows); a null image for the compressed kinds Qt reads (RLE). Throws
// platform::Error for a damaged file.
QImage bmpLesen(const QString& pfad);

}  // namespace platform::imaging::intern
