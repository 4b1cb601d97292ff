#pragma once
// Text recognition in the capture form: the page shown into the full-text
// box, a marked zone into the entry box that had the focus last. The engine
// runs on a worker thread behind the long-work dialog with "Abbrechen".
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace capture {

// The entry box that had the focus last: i for Text1(i), 98 the notes box,
// 99 the full-text box, 0 none yet.
inline int globFokusFeld = 0;

// Tests: the language data the engine loads.
inline QString globOcrSprache = QStringLiteral("deu");

inline const QString kTexterkennungFehler =
    QStringLiteral("Es ist ein Fehler aufgetreten. Die Texterkennung kann nicht durchgeführt werden.");

// Writes `bild` as the one-bit work file `arbeitsdatei`, makes one engine and
// reads the page on a worker thread, while `eltern` waits behind the
// application-modal progress dialog (a box opened meanwhile still takes its
// answer). nullopt when stopped with "Abbrechen"; throws platform::Error.
std::optional<QString> Bild_erkennen(QWidget* eltern, const QImage& bild, const QString& arbeitsdatei);

// One page of a document to read: `bild` when it is given (the page shown,
// with the edits made), else page `seite` (1-based) of the file `datei`,
// decoded by the work (a PDF page drawn at `pdfDpi` when that is given).
struct Erkennungsseite {
    QImage bild;
    QString datei;
    int seite = 1;
    double pdfDpi = 0;
};

// The resolution a PDF page without text is drawn at to be read.
constexpr double kErkennungDpi = 300;

// The pages read one after another by one engine, their texts joined in
// page order; the progress dialog names the page it reads. nullopt when
// stopped with "Abbrechen"; throws platform::Error.
std::optional<QString> Seiten_erkennen(QWidget* eltern, const QList<Erkennungsseite>& seiten,
                                       const QString& arbeitsdatei);
// The same, each page's text on its own.
std::optional<QStringList> Seitentexte_erkennen(QWidget* eltern, const QList<Erkennungsseite>& seiten,
                                                const QString& arbeitsdatei);
// The full text of the PDF `pdf` whose pages' text layers are `seitentexte`:
// those, and a page without one (a scanned page) read as a picture.
// nullopt when stopped; throws platform::Error.
std::optional<QString> Pdf_erkennen(QWidget* eltern, const QString& pdf, QStringList seitentexte,
                                    const QString& arbeitsdatei);

// Removes the work files of the recognition from TEMP.
void Erkennungsdateien_entfernen();

// A zone's text for a single-line entry box: one trailing LF, then one
// trailing CR removed.
QString ohneZeilenende(QString text);

}  // namespace capture
