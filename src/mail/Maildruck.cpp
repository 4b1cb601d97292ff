/*
 * Prints the mail shown in the viewer. HTML goes through the browser control and the preview;
 * plain text is set line by line by PrintMultilineText, which wraps it and works in millimetres
 * against the Textdrucker interface. Seitendrucker implements that interface on a real print job
 * and turns millimetres into device dots. The two share the current position: each printed line
 * moves y down, and the next line starts there.
 */
#include "mail/Maildruck.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>

#include <cmath>

#include "core/Session.h"
#include "mail/MailViewer.h"
#include "platform/documents/HtmlAnsicht.h"
#include "platform/log/Protokoll.h"
#include "platform/print/Drucker.h"
#include "platform/ui/Ui.h"

namespace mail {
namespace {

// Rounds halves to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
long ganz(double v) { return static_cast<long>(std::nearbyint(v)); }

// True for an empty string too; a tab does not count as a blank.
bool nurBlanks(const QString& s) {
    for (QChar c : s)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

// Text in millimetres on a print job's page, set in one font at a time.
class Seitendrucker final : public Textdrucker {
public:
    // Keeps a reference to the print job, which must outlive this object. The painter is a pointer
    // because each new page brings another one.
    Seitendrucker(platform::print::Druckausgabe& ausgabe, QPainter& maler)
        : ausgabe_(ausgabe), maler_(&maler), ppm_(ausgabe.punkteProMm()) {
        bereich_ = ausgabe.druckbereichMm();
    }
    void setSchrift(const QString& familie, double punkte) {
        QFont f(familie);
        f.setPointSizeF(punkte);
        maler_->setFont(f);
    }
    double textbreite(const QString& z) const override {
        // Measured with the metrics of the print device, not the screen, so that wrapping fits the
        // paper.
        return QFontMetricsF(maler_->font(), maler_->device()).horizontalAdvance(z) / ppm_;
    }
    double texthoehe(const QString&) const override {
        return QFontMetricsF(maler_->font(), maler_->device()).height() / ppm_;
    }
    double druckbreite() const override { return bereich_.width(); }
    double druckhoehe() const override { return bereich_.height(); }
    double x() const override { return x_; }
    double y() const override { return y_; }
    void setY(double y) override { y_ = y; }
    void drucke(double x, const QString& z) override {
        const QFontMetricsF m(maler_->font(), maler_->device());
        // y_ is the top of the line but drawText expects the baseline, hence the ascent. At 12
        // dots per mm an x of 20 becomes dot 240.
        maler_->drawText(QPointF(x * ppm_, y_ * ppm_ + m.ascent()), z);
        x_ = 0;
        y_ += m.height() / ppm_;
    }
    void neueSeite() override {
        // The font is taken before the page is closed and set on the new painter; otherwise the
        // text would go on in another font than the one it was measured in.
        const QFont f = maler_->font();
        ausgabe_.dokumentEnde();
        maler_ = &ausgabe_.neueSeite();
        maler_->setFont(f);
        x_ = 0;
        y_ = 0;
    }

private:
    platform::print::Druckausgabe& ausgabe_;
    QPainter* maler_;
    double ppm_;
    QSizeF bereich_;
    double x_ = 0;
    double y_ = 0;
};

}  // namespace

// A position of 0 means the current one. A MaxWidth or MaxHeight above 0 is a size; 0 or less is a
// margin kept from the far edge. Without sUmbruch the first line that no longer fits ends the
// call.
void PrintMultilineText(Textdrucker& d, const QString& sText, long xPos, long yPos, long MaxWidth, long MaxHeight,
                        bool sUmbruch, int tAlign) {
    if (xPos == 0) xPos = ganz(d.x());
    if (yPos == 0)
        yPos = ganz(d.y());
    else
        d.setY(yPos);
    const long breite = ganz(d.druckbreite());
    const long hoehe = ganz(d.druckhoehe());
    // On a page 190 wide, xPos 20 and MaxWidth -20 leave 190 - 20 - 20 = 150.
    const double W = MaxWidth > 0 ? MaxWidth : breite - xPos + MaxWidth;
    long rest = MaxHeight > 0 ? MaxHeight : hoehe - yPos + MaxHeight;

    const auto raum = [&](const QString& zeile) {
        const long h = ganz(d.texthoehe(zeile));
        if (h > rest) {
            if (!sUmbruch) return false;
            d.neueSeite();
            // After the page change a fixed MaxHeight no longer counts, only a bottom margin given
            // as a negative value.
            rest = hoehe - ganz(d.y()) + std::min(MaxHeight, 0L);
        }
        rest -= h;
        return true;
    };
    const auto setzen = [&](const QString& zeile) {
        const double w = d.textbreite(zeile);
        // 1 sets right, 2 centred, anything else left. With xPos 20, W 150 and a text 30 wide, x
        // is 140, 80 or 20.
        const double x = tAlign == 1 ? xPos + W - w : tAlign == 2 ? xPos + (W - w) / 2 : double(xPos);
        d.drucke(x, zeile);
    };
    // Only CR LF separates lines. Empty lines in between are kept and take up their height, while
    // an empty text prints nothing.
    const QStringList zeilen = sText.isEmpty() ? QStringList() : sText.split(QStringLiteral("\r\n"));
    for (QString zeile : zeilen) {
        if (d.textbreite(zeile) <= W) {
            if (!raum(zeile)) return;
            setzen(zeile);
            continue;
        }
        for (;;) {
            QString folge;
            // Moves characters from the end to folge until the line fits.
            while (!zeile.isEmpty() && d.textbreite(zeile) > W) {
                folge.prepend(zeile.back());
                zeile.chop(1);
            }
            // The cut fell inside a word, so it moves back to just after the last break character.
            // With a blank as one, "Guten Ta" and "g" become "Guten " and "Tag".
            if (!folge.isEmpty() && !kUmbruchzeichen.contains(folge.front())) {
                QString wort = zeile;
                QString wortFolge = folge;
                while (!wort.isEmpty() && !kUmbruchzeichen.contains(wort.back())) {
                    wortFolge.prepend(wort.back());
                    wort.chop(1);
                }
                // A word wider than the line is cut where the width runs out.
                if (!wort.isEmpty()) {
                    zeile = wort;
                    folge = wortFolge;
                }
            }
            // Not even one character fits: print it anyway, to get on.
            if (zeile.isEmpty()) {
                zeile = folge.left(1);
                folge.remove(0, 1);
            }
            if (!raum(zeile)) return;
            setzen(zeile);
            zeile = folge;
            // A remainder of blanks alone is dropped, as it would print an empty line.
            if (zeile.isEmpty() || nurBlanks(zeile)) break;
        }
    }
}

namespace {

namespace pr = platform::print;
namespace ui = platform::ui;

}  // namespace

void MailViewer::xpButton1_Click() {
    if (!core::globRechtDrucken) {
        ui::MsgBox(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."),
                   ui::vbInformation, QStringLiteral("User-Status"));
        return;
    }
    try {
        if (HTMLModus) {
            htmlDrucken();
            return;
        }
        ui::Druckerwahl dlg;
        dlg.Flags = 268;
        if (!ui::druckerAuswaehlen(dlg)) return;
        // Created after the dialog, so that it takes the printer just chosen.
        pr::Druckausgabe ausgabe(pr::aktuellerDrucker());
        Seitendrucker d(ausgabe, ausgabe.neueSeite());
        d.setSchrift(QStringLiteral("Arial"), 12);
        struct Posten {
            QString text;
            long x, y;
        };
        const Posten posten[] = {
            {QStringLiteral("Ausdruck aus ") + dbName_, 20, 20},
            {QStringLiteral("Absender:"), 20, 25},
            {Text1->toPlainText(), 70, 25},
            {QStringLiteral("Absender Mail-Adresse:"), 20, 30},
            {Text2->toPlainText(), 70, 30},
            {QStringLiteral("CC:"), 20, 35},
            {Text3->toPlainText(), 70, 35},
            {QStringLiteral("Betreff:"), 20, 40},
            {Text4->toPlainText(), 70, 40},
            {QStringLiteral("Mail Inhalt:"), 20, 50},
        };
        // Labels start at 20 mm and values at 70 mm, both with a right margin of 20 mm.
        for (const Posten& p : posten) PrintMultilineText(d, p.text, p.x, p.y, -20, 0, false, 0);
        d.setSchrift(QStringLiteral("Arial"), 10);
        // The whole text, also while the box still fills.
        QString body = Textinhalt();
        // First everything to LF, then to CR LF. Replacing LF directly would turn an existing CR
        // LF into CR CR LF.
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        PrintMultilineText(d, body, 20, 55, -20, 0, false, 0);
        ausgabe.dokumentEnde();
        ausgabe.abschliessen();
    } catch (const std::exception&) {
        // A failed print ends without a message.
        platform::log::verschluckt("Mail drucken");
    }
}

// The shown HTML as the browser prints it: the print dialog, then the preview.
void MailViewer::htmlDrucken() {
    WebBrowser1->setFocus();
    ui::Druckerwahl dlg;
    // A cancelled dialog ends it here. An exception from this method is caught in xpButton1_Click.
    if (!ui::druckerAuswaehlen(dlg)) return;
    ui::druckenUndVorschau(this, [this](QPrinter* p, bool) { WebBrowser1->drucken(p); });
}

}  // namespace mail
