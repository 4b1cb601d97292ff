#pragma once
// Image files: format by content, page count, loading one page, saving in the
// format codes the scan and save commands hand over, and depth conversions.
// Failures throw platform::Error with 20000 + the imaging control's own code,
// the numbers the original control raised (20009 bad format, 20010 missing
// file, 20100 aborted ...).
#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>

namespace platform::imaging {

namespace err {
constexpr long KeinSpeicher = 20001;       // not enough memory for the page
constexpr long KeinBild = 20002;           // no bitmap
constexpr long Schreibfehler = 20005;      // file write
constexpr long Lesefehler = 20007;         // file read
constexpr long Dateiformat = 20009;        // unknown or broken format
constexpr long DateiFehlt = 20010;         // file not found
constexpr long Bereich = 20011;            // page beyond the file
constexpr long Parameter = 20013;          // invalid argument
constexpr long NichtUnterstuetzt = 20016;  // format cannot do this
constexpr long Abgebrochen = 20100;        // user abort (thumbnail run)
}  // namespace err

// Format codes of Save.
namespace code {
constexpr int Bmp = 6;
constexpr int Tiff = 3;  // uncompressed
constexpr int Jpeg = 10;
constexpr int TiffJpeg = 11;
constexpr int TiffLzw = 17;
constexpr int TiffG4 = 29;  // CCITT group 4, always 1 bit
constexpr int TiffCmyk = 85;
constexpr int TiffPackBits = 87;
}  // namespace code

enum class Dateiformat { Unbekannt, Jpeg, Tiff, Bmp, Png, Gif, Pdf, Andere };

// Decided by the first bytes, never by the extension. "Andere" is a picture
// that Qt recognises by content; "Unbekannt" is no picture at all.
Dateiformat formatErkennen(const QString& pfad);
Dateiformat formatErkennen(const QByteArray& anfang);

// Number of pages: TIFF directories, PDF pages, 1 for other pictures.
int seitenzahl(const QString& pfad);

// The bytes a page may take decoded (four a pixel), a setting of the
// machine; default 1 GB. A page beyond it is refused from its header, before
// anything is decoded (a crafted file claiming huge dimensions).
qint64 speichergrenze();
void setzeSpeichergrenze(qint64 bytes);  // 0 or less: the default

// Width and height of page `seite` as the file's header gives them, without
// decoding the page; invalid when the format does not tell.
QSize seitenmasse(const QString& pfad, int seite = 0);

// A damaged page (a JPEG whose data is cut short or corrupt, as its decoder
// warns) is refused with error 20009 by every reader below, as a file taken
// in must be. Where a reader takes `beschaedigt`, given, such a page is read
// as far as it goes instead (the decoder fills the rest grey) and
// *beschaedigt set: a page stored already is shown, and said to be damaged.
// Every reader reads the page's size itself and refuses, from the header
// and with error 20001, a page whose decode would take more than the memory
// limit (its rows and what its library keeps beside them included).

// Loads page `seite` (1-based; 0 means the first). `bits` 0 keeps the file's
// depth, otherwise the page is converted to 1, 8 (grey) or 24 bits.
QImage ladeSeite(const QString& pfad, int seite = 0, int bits = 0, bool* beschaedigt = nullptr);
// The same for showing: a page larger than `hoechstens` is decoded reduced to
// fit it, with its aspect ratio (a TIFF strip by strip, a JPEG at a scale of
// its coding), so that memory stays near the size shown. Its resolution
// tells the reduced pixels, so the page keeps its size on paper.
// A page whose format tells no size before it is decoded is reduced once
// decoded: the result always fits `hoechstens`.
QImage ladeSeiteVerkleinert(const QString& pfad, int seite, int bits, const QSize& hoechstens,
                            const std::atomic<bool>* abbruch = nullptr, bool* beschaedigt = nullptr);

// A page for showing. `bild` is decoded at the size shown (`gezeigt`, the
// page fitted into it), so a window can paint at once; `groesser` makes the
// larger copy that zoom and the magnifier need (the page fitted into
// `grenze`, whole when it fits) and may run on another thread. A page not
// much larger than shown is decoded once: `bild` is then that copy and
// `groesser` is empty. Each copy's resolution tells its pixels, so the page
// keeps its size on paper.
struct Anzeigeseite {
    QImage bild;
    QSize masse;  // the file page's pixels
    // Read as far as it goes, asked for with `soweitLesbar`: the page is
    // damaged (otherwise it is refused).
    bool beschaedigt = false;
    // Ends with error 20100 once `abbruch` is set, and with 20007 when the
    // file changed since `bild` was read (its page is then another).
    std::function<QImage(const std::atomic<bool>& abbruch)> groesser;
    // While `groesser` is being made: the page decoded again at another
    // size shown (fitted into it), for a window that grew before the larger
    // copy came; 20007 as there. Empty where the page is not read again.
    std::function<QImage(const QSize& gezeigt)> neuZeigen;
};
Anzeigeseite ladeZumZeigen(const QString& pfad, int seite, int bits, const QSize& gezeigt, const QSize& grenze,
                           bool soweitLesbar = false);
// The same where the size shown follows from the page's own size (a zoom
// factor, a fit to the width): `gezeigt` gets the file page's pixels.
using Anzeigegroesse = std::function<QSize(const QSize& masse)>;
Anzeigeseite ladeZumZeigen(const QString& pfad, int seite, int bits, const Anzeigegroesse& gezeigt, const QSize& grenze,
                           bool soweitLesbar = false);

// A file's bytes read on demand, for a file not (yet) on disk (one kept in a
// database, say): `lesen` fills `n` bytes from `pos` or throws
// platform::Error. `name` names the file in messages.
struct Bytequelle {
    QString name;
    qint64 groesse = 0;
    std::function<void(qint64 pos, char* ziel, qint64 n)> lesen;
};
// A TIFF, JPEG or PNG page for showing, read through `quelle` only as far
// as the page needs (a TIFF's directory and its strips; for the first page
// of a file written page by page, the file's first part; a JPEG's and a
// PNG's bytes in order, as they are decoded). `bild` is decoded at the
// size shown, or within `grenze` when that is not much larger; `groesser`
// stays empty: the larger copy is made from the whole file once it is
// there. A failure of the source's reads is thrown as it was; a JPEG of a
// kind only Qt's reader reads (a header libjpeg refuses) and an interlaced
// PNG throw too, to be told once the file is there.
Anzeigeseite ladeZumZeigen(const Bytequelle& quelle, int seite, int bits, const Anzeigegroesse& gezeigt,
                           const QSize& grenze, bool soweitLesbar = false);
// The bytes a file's first part must hold for stueckweiseLesbar.
constexpr int kKopfFuerStueckweise = 33;
// Whether a file that begins with `anfang` (its first kKopfFuerStueckweise
// bytes, or all it has) is of a kind that ladeZumZeigen reads through a
// byte source: a TIFF, a JPEG, a PNG that is not interlaced.
bool stueckweiseLesbar(const QByteArray& anfang);

// The rectangle `teil` of page `seite` at the file's own pixels (the part
// of a page shown reduced that zoom or the magnifier shows closer), always
// of the size of `teil` within the page; a TIFF, a PNG (not interlaced) and
// a JPEG read only the rows it covers and keep only its columns, other
// formats are decoded whole. Ends with error 20100 once `abbruch` is set.
QImage ladeAusschnitt(const QString& pfad, int seite, int bits, const QRect& teil,
                      const std::atomic<bool>* abbruch = nullptr, bool* beschaedigt = nullptr);

// Save modes: 0 writes a one-page file replacing an existing one; 1 appends
// a page (TIFF codes only) and creates the file when missing. `qualitaet` is
// the quality factor 2 (best) .. 255 (smallest file), used by the JPEG codes.
void speichern(const QImage& bild, const QString& pfad, int formatCode, int bitsProPixel, int qualitaet, int modus);

// Like speichern, but the file gets the depth asked for wherever its format
// can hold it (the scan form's save depths): TIFF 1 to 8 bits grey (2 to 7
// packed), 16 grey, 24 RGB, 32 RGBA, 48 and 64 RGB(A) at 16 bits a sample;
// BMP 1, 4, 8 (grey palettes), 16 (5-5-5), 24 and 32. JPEG, TIFF with JPEG
// compression and CCITT G4 hold what their coding allows, CMYK four inks.
void speichernMitTiefe(const QImage& bild, const QString& pfad, int formatCode, int bitsProPixel, int qualitaet,
                       int modus);
// The bits per pixel a file of that format code gets from speichernMitTiefe
// (JPEG codes at 12 or 16 bits: 24, or 8 for a grey page).
int gespeicherteTiefe(int formatCode, int bitsProPixel);

// JPEG quality 100 .. 1 for the quality factor 2 .. 255.
int jpegQualitaet(int qualitaetsfaktor);

// Depths the layer keeps: 1 (black and white), 8 (grey), 24 (colour). Other
// requested depths map to the nearest of these: 2..8 -> 8, above 8 -> 24.
int effektiveTiefe(int bitsProPixel);
QImage mitTiefe(const QImage& bild, int bitsProPixel);
// 1, 8 or 24 for a loaded image.
int bitsProPixel(const QImage& bild);

}  // namespace platform::imaging
