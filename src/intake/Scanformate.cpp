/*
 * Holds the table of save formats and writes scanned pages to the inbox in one of four ways. For
 * each page the save asks the form whether to go on, fetches the picture, has the image layer
 * write it and reports it as written. Sheets and multi-page files grow under a hidden name and are
 * then renamed without replacing anything, while containers and PDFs leave that to
 * Stapeldatei_Schreiber and PdfStapel.
 */
#include "intake/Scanformate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "intake/Stapeldatei.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"

namespace intake {

namespace code = platform::imaging::code;

namespace {

// The depth lists are shared between the single-page and multi-page rows of the table, so a change
// here alters both.
const QList<int> kJpegTiefen = {8, 12, 16, 24};
const QList<int> kLzwTiefen = {1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 48, 64};
const QList<int> kOhneTiefen = {1, 2, 3, 4, 5, 6, 7, 8, 24, 32, 48, 64};

// Beside its target in the inbox, hidden, so no listing takes it for a
// document while it is written.
QString versteckt(const QString& ziel) {
    // For "1-x.JPG" this gives ".1-x.JPG.tmp" in the same folder, so the later rename needs no
    // copy across file systems.
    const QFileInfo i(ziel);
    return i.absolutePath() + QStringLiteral("/.") + i.fileName() + QStringLiteral(".tmp");
}

void ordnerPruefen(const QString& ordner) {
    // The empty path is refused explicitly because QDir would take it for the working directory.
    if (ordner.isEmpty() || !QFileInfo(ordner).isDir())
        throw platform::Error(platform::err::PathNotFound, QStringLiteral("Pfad nicht gefunden: %1").arg(ordner));
}

// The format code is a parameter of its own because the PDF save writes JPEG pages whatever the
// target's format is. Mode 1 appends the page to the file, mode 0 writes a file for one page.
void speichern(const QImage& bild, const QString& pfad, const Speicherziel& z, int formatCode, int modus) {
    platform::imaging::speichernMitTiefe(bild, pfad, formatCode, z.farbtiefe, z.qualitaet, modus);
}

}  // namespace

const QList<Scanformat>& Scanformate() {
    // Scanformat_nr finds a row by its position, so row n must carry number n and new rows belong
    // at the end. Rows 9 to 11 repeat the codes and depths of rows 2, 5 and 6 and add the
    // multi-page flag. The list is built once and stays, so pointers into it remain valid.
    static const QList<Scanformat> formate = {
        {1, "Option5", "JPEG", code::Jpeg, "JPG", kJpegTiefen, true, false},
        {2, "Option6", "TIFF mit JPEG Kompression", code::TiffJpeg, "TIF", kJpegTiefen, true, false},
        {3, "Option7", "TIFF CCITT Gruppe 4", code::TiffG4, "TIF", {1}, false, false},
        {4, "Option8", "TIFF PackBits", code::TiffPackBits, "TIF", {1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32}, false, false},
        {5, "Option9", "TIFF LZW Kompression", code::TiffLzw, "TIF", kLzwTiefen, false, false},
        {6, "Option10", "TIFF ohne Kompression", code::Tiff, "TIF", kOhneTiefen, false, false},
        {7, "Option11", "TIFF CMYK", code::TiffCmyk, "TIF", {24, 32}, false, false},
        {8, "Option12", "BMP", code::Bmp, "BMP", {1, 4, 8, 16, 24, 32}, false, false},
        {9, "Option13", "MultiPage TIFF (JPEG)", code::TiffJpeg, "TIF", kJpegTiefen, true, true},
        {10, "Option14", "MultiPage TIFF (LZW)", code::TiffLzw, "TIF", kLzwTiefen, false, true},
        {11, "Option15", "MultiPage TIFF (ohne)", code::Tiff, "TIF", kOhneTiefen, false, true},
    };
    return formate;
}

const Scanformat* Scanformat_nr(int nummer) {
    if (nummer < 1 || nummer > Scanformate().size()) return nullptr;
    return &Scanformate()[nummer - 1];
}

int Qualitaet_aus_Text(const QString& text) {
    int wert = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        wert = wert * 10 + (c.unicode() - '0');
        // Stopping above 255 keeps a long row of digits from overflowing the int. "300" leaves the
        // loop at 300 and is limited to 255, "80%" stops at the sign with 80, and "abc" gives 0,
        // raised to 2.
        if (wert > 255) break;
    }
    return qBound(2, wert, 255);
}

QString Einzelblatt_Name(int n, const QDateTime& zeit, const QString& endung) {
    return QString::number(n) + QLatin1Char('-') + platform::text::zeitstempelName(zeit) + QLatin1Char('.') + endung;
}

QString Mehrseiten_Name(const QDateTime& zeit, const QString& endung) {
    return platform::text::zeitstempelName(zeit) + QLatin1Char('.') + endung;
}

Speicherergebnis Scanseiten_speichern(Speicherart art, int anzahl, const Speicherziel& ziel, int& Speicherzaehler,
                                      const Speicherschritte& schritte) {
    Speicherergebnis ergebnis;
    // With no pages the counter stays untouched and the folder is not even checked.
    if (anzahl <= 0) return ergebnis;
    ordnerPruefen(ziel.postkorb);
    const QDir postkorb(ziel.postkorb);

    switch (art) {
    case Speicherart::Einzelblaetter: {
        Speicherzaehler = 0;
        for (int i = 0; i < anzahl; ++i) {
            // Asked before the page is fetched, so a cancel costs no further page and the sheets
            // already renamed stay listed in the result.
            if (!schritte.weiter()) {
                ergebnis.abgebrochen = true;
                return ergebnis;
            }
            ++Speicherzaehler;
            const QImage bild = schritte.seite(i);
            // The stamp of each page is its own time.
            const QString name =
                postkorb.filePath(Einzelblatt_Name(Speicherzaehler, platform::text::jetzt(), ziel.endung));
            const QString temp = versteckt(name);
            try {
                speichern(bild, temp, ziel, ziel.formatCode, 0);
                // The list takes the name the rename returns, which carries a counter when the
                // wanted name was taken.
                ergebnis.dateien << ohneUeberschreiben_umbenennen(temp, name);
            } catch (...) {
                // Only the current sheet is dropped; earlier ones already have their final names.
                QFile::remove(temp);
                throw;
            }
            schritte.geschrieben(i + 1);
        }
        return ergebnis;
    }
    case Speicherart::Mehrseitig: {
        Speicherzaehler = 0;
        const QString name = postkorb.filePath(Mehrseiten_Name(platform::text::jetzt(), ziel.endung));
        const QString temp = versteckt(name);
        // Pages are appended to this file, so one left under the same name would put its old pages
        // in front of the new ones.
        QFile::remove(temp);
        int seiten = 0;
        try {
            for (int i = 0; i < anzahl; ++i) {
                if (!schritte.weiter()) {
                    ergebnis.abgebrochen = true;
                    break;
                }
                ++Speicherzaehler;
                speichern(schritte.seite(i), temp, ziel, ziel.formatCode, 1);
                // Counts pages really written, unlike Speicherzaehler, which is raised before the
                // write. A cancel before the first page leaves it at 0, and then there is no file
                // to rename.
                ++seiten;
                schritte.geschrieben(i + 1);
            }
            // Cancelled, the pages appended so far still make a whole file.
            if (seiten > 0) ergebnis.dateien << ohneUeberschreiben_umbenennen(temp, name);
        } catch (...) {
            QFile::remove(temp);
            throw;
        }
        return ergebnis;
    }
    case Speicherart::Dokument: {
        // The writer puts the page count at the head of the container at once, so a cancelled
        // batch cannot be kept with fewer pages and is discarded below.
        Stapeldatei_Schreiber stapel(ziel.postkorb, anzahl, platform::text::jetzt());
        // The page file goes through a hidden name too, unlike a visible
        // 1@@@XYZT that a listing of the inbox could pick up.
        const QString seitendatei = versteckt(postkorb.filePath(QStringLiteral("1@@@XYZT.") + ziel.endung));
        try {
            for (int i = 0; i < anzahl; ++i) {
                if (!schritte.weiter()) {
                    stapel.abbrechen();
                    ergebnis.abgebrochen = true;
                    return ergebnis;
                }
                ++Speicherzaehler;
                speichern(schritte.seite(i), seitendatei, ziel, ziel.formatCode, 0);
                stapel.seiteAusDatei(seitendatei);
                QFile::remove(seitendatei);
                schritte.geschrieben(i + 1);
            }
        } catch (...) {
            // Only the page file needs removing here; the unfinished container goes when the
            // writer's destructor runs.
            QFile::remove(seitendatei);
            throw;
        }
        ergebnis.dateien << stapel.abschliessen();
        return ergebnis;
    }
    case Speicherart::PdfDokument: {
        PdfStapel pdf(ziel.postkorb, platform::text::jetzt());
        for (int i = 0; i < anzahl; ++i) {
            if (!schritte.weiter()) {
                ergebnis.abgebrochen = true;
                break;
            }
            // The counter goes on from the caller's value: starting at 4, the first page here
            // becomes 5.jpg.
            const QString seite = pdf.naechsteSeite(Speicherzaehler);
            speichern(schritte.seite(i), seite, ziel, code::Jpeg, 0);
            pdf.seiteEintragen(seite);
            schritte.geschrieben(i + 1);
        }
        // Called after a cancel too, because it closes the page list; it then returns an empty
        // name, and nothing is added to the result.
        const QString datei = pdf.abschliessen(ergebnis.abgebrochen);
        if (!datei.isEmpty()) ergebnis.dateien << datei;
        return ergebnis;
    }
    }
    return ergebnis;
}

}  // namespace intake
