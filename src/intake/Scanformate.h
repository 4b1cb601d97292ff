#pragma once
// The scan form's save formats and how scanned pages reach the inbox: the
// eleven format options, the quality factor's limits, the output names and
// the four saves (single sheets, one multi-page TIFF, one inbox container,
// one PDF). No window here: the form hands in its pages and its cancel flag.
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace intake {

// Not stored: they follow the chosen format option.
inline int globSpeicherformat = 10;
inline QString globDateiendung = QStringLiteral("JPG");

struct Scanformat {
    int nummer;          // value of globBildformat
    const char* option;  // objectName of the option box
    const char* text;    // its caption
    int formatCode;      // handed to Save
    const char* endung;  // without the dot
    QList<int> tiefen;   // bits per pixel offered, in list order
    bool qualitaet;      // the JPEG quality frame is shown
    bool mehrseitig;     // "Als MultiPage" instead of single sheets and document
};

// The eleven options, numbered 1 to 11.
const QList<Scanformat>& Scanformate();
// nullptr outside 1 to 11.
const Scanformat* Scanformat_nr(int nummer);

// The quality factor a text in the quality box stands for: its leading
// digits, limited to 2 .. 255 (an empty text or none gives 2).
int Qualitaet_aus_Text(const QString& text);

// "n-ddmmyyyyhhnnss.EXT" and "ddmmyyyyhhnnss.EXT".
QString Einzelblatt_Name(int n, const QDateTime& zeit, const QString& endung);
QString Mehrseiten_Name(const QDateTime& zeit, const QString& endung);

enum class Speicherart { Einzelblaetter, Mehrseitig, Dokument, PdfDokument };

struct Speicherziel {
    QString postkorb;
    int formatCode = 10;
    QString endung = QStringLiteral("JPG");
    int farbtiefe = 24;
    int qualitaet = 50;
};

// The form's side of a save, called on the thread that writes. `weiter`
// runs before every page and answers false once "Abbrechen" was clicked.
// `seite` shows page i (0-based) and returns it; `geschrieben` follows each
// written page.
struct Speicherschritte {
    std::function<bool()> weiter;
    std::function<QImage(int)> seite;
    std::function<void(int)> geschrieben;
};

struct Speicherergebnis {
    bool abgebrochen = false;
    QStringList dateien;  // what reached the inbox, in order
};

// Writes `anzahl` pages. Speicherzaehler starts at 0 for single sheets and
// the multi-page file, and counts on for the document saves. Every output
// appears in the inbox only when it is whole and never replaces a file
// there (a counter goes before the extension). A cancel keeps the single
// sheets and the multi-page pages written so far and drops a container; a
// cancelled PDF is not converted. Failures throw platform::Error; finished
// single sheets stay, an unfinished output is removed.
Speicherergebnis Scanseiten_speichern(Speicherart art, int anzahl, const Speicherziel& ziel, int& Speicherzaehler,
                                      const Speicherschritte& schritte);

}  // namespace intake
