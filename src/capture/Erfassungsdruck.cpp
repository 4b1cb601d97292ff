/*
 * Prints the shown inbox document before it is filed. An image passes through the print dialog and
 * is then drawn page by page: each page is loaded into the image control, read back from there,
 * fitted into a box counted in 1/600 inch and sent once for every copy. Any other document is
 * handed to the browser element's own printing. Because the control is the source of the pixels, a
 * page has to be shown before it can be printed.
 */
#include "capture/Erfassungsdruck.h"

#include <QLineEdit>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "capture/Bildanzeige.h"
#include "capture/Erfassung.h"
#include "core/Globals.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "mainwindow/frmMDI.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/documents/Dokumentdruck.h"
#include "platform/imaging/BildControl.h"
#include "platform/print/Drucker.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture {

namespace pr = platform::print;
namespace ui = platform::ui;
using platform::Error;

// Every paper size except legal gets the short box, and every orientation except portrait counts
// as landscape.
QSize Druckbox(int orientation, int paperSize) {
    const int kurz = 4500;
    const int lang = paperSize == pr::kLegal ? 8100 : 6300;
    return orientation == pr::kHochformat ? QSize(kurz, lang) : QSize(lang, kurz);
}

QSize Druckgroesse(QSize bitmap, QSize box) {
    if (bitmap.isEmpty() || box.isEmpty()) return {};
    const auto gerundet = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    // Cross-multiplying compares the proportions without division, in 64 bits because the products
    // can exceed an int. Example: 1700 x 2200 pixels in a box of 4500 x 6300 gives 10,710,000
    // against 9,900,000, so the width fills the box and the height becomes 2200 * 4500 / 1700 =
    // 5823.5, rounded to 5824.
    if (qint64(bitmap.width()) * box.height() >= qint64(bitmap.height()) * box.width())
        return {box.width(), std::max(1, gerundet(double(bitmap.height()) * box.width() / bitmap.width()))};
    // The lower bound of 1 keeps a very thin strip printable: 1 x 20000 pixels in 4500 x 6300
    // would give a width of 0.3, which rounds to 0.
    return {std::max(1, gerundet(double(bitmap.width()) * box.height() / bitmap.height())), box.height()};
}

// Button "Drucken" of the tool bar: the shown image page by page through the
// print dialog, every copy of every page a document of its own; a browsed
// document through the dialog and then the print preview.
void Bildanzeige::Drucken() {
    try {
        if (!core::globRechtDrucken) {
            ui::MsgBox(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."),
                       ui::vbInformation, QStringLiteral("User-Status"));
            return;
        }
        if (!mainwindow::globDokumentGeladen) return;
        if (!dok_.istBild) {
            browserDrucken();
            return;
        }
        ui::Druckerwahl dlg;
        if (!platform::documents::Seitendruck_waehlen(dlg, int(dok_.blattzahl))) return;
        pr::Drucker& drucker = pr::aktuellerDrucker();
        // Copies are made here, one document each.
        const int kopien = std::max(1, dlg.Copies);
        // The printer has to stay at one copy, or the loop below would be multiplied: 3 copies
        // here times 3 in the printer would make 9.
        drucker.Copies = 1;

        // Several pages: the chosen range, cut back to the document.
        const bool seitenweise = dok_.blattzahl > 1;
        // The dialog's range counts only for documents of several pages. With 5 pages, a choice of
        // 3 to 9 prints 3 to 5.
        const int von = seitenweise ? std::max(1, dlg.FromPage) : 1;
        const int bis = seitenweise ? std::min(dlg.ToPage, int(dok_.blattzahl)) : 1;
        // A range wholly behind the document, such as 7 to 9 of 5 pages, ends here, before the
        // hourglass and the print output are started.
        if (von > bis) return;

        repaint();
        ui::sanduhr(true);
        pr::Druckausgabe ausgabe(drucker);
        // The box never reaches beyond the printable area (1/600 in, from 1,1).
        const QSizeF bereich = ausgabe.druckbereichMm() * (600.0 / 25.4);
        const QSize soll = Druckbox(drucker.Orientation, drucker.PaperSize);
        // One dot is taken off the printable area because the image is drawn from (1, 1) and not
        // from (0, 0).
        const QSize box(std::min(soll.width(), int(bereich.width()) - 1),
                        std::min(soll.height(), int(bereich.height()) - 1));
        // Converts 1/600 inch into device dots, so the drawing below can use box units: a 300 dpi
        // printer gives 0.5, a 600 dpi printer 1.
        const double skala = ausgabe.punkteProMm() * 25.4 / 600.0;
        const auto seiteDrucken = [&] {
            const QImage seite = lead1_->bild();
            if (seite.isNull()) throw Error(481, QStringLiteral("Ungültiges Bild"));
            const QSize groesse = Druckgroesse(seite.size(), box);
            for (int k = 0; k < kopien; ++k) {
                QPainter& maler = ausgabe.neueSeite();
                maler.scale(skala, skala);
                maler.setRenderHint(QPainter::SmoothPixmapTransform);
                maler.drawImage(QRect(QPoint(1, 1), groesse), seite);
                ausgabe.dokumentEnde();
            }
        };
        if (seitenweise) {
            for (int n = von; n <= bis; ++n) {
                // Image files with several pages and inbox containers load a page in different
                // ways; either call must come before seiteDrucken, which takes whatever the
                // control holds.
                if (globMehrseitig)
                    Bild_blaettern(n);
                else
                    Stapelseite_zeigen(n);
                seiteDrucken();
            }
            // The last printed page stays shown.
            seiteSetzen(bis);
            text4_->setText(QString::number(bis));
        } else {
            seiteDrucken();
        }
        // Reached only when every page went through; an exception on the way skips it and lands in
        // the handler below.
        ausgabe.abschliessen();
        ui::mauszeigerZuruecksetzen();
    } catch (...) {
        ui::mauszeigerZuruecksetzen();
        core::Befehlsfehler_melden();
    }
}

void Bildanzeige::browserDrucken() {
    if (platform::documents::Dokumentansicht* b = browser()) platform::documents::Dokument_drucken(*b, this);
}

}  // namespace capture
