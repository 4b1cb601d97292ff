/*
 * Shows the two modal key lists and registers them, together with the audio mixer and the CD
 * burning, as windows that can be opened by name. One constructor serves both lists: it picks
 * constant text tables, and rahmen turns each table into a group box of labels measured with the
 * font in use. The frames, the buttons and finally the window are placed from those measured
 * sizes, so each step builds on the one before. Fenster_anmelden has to run before these windows
 * are opened by name.
 */
#include "mainwindow/Funktionstasten.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "core/Fenster.h"
#include "core/FrmMxr.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "mainwindow/Brennen.h"
#include "mainwindow/Handbuch.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

namespace {

using platform::ui::twipsZuPixel;

// The design sizes serve as lower limits: the window and the rows grow beyond them when the font
// needs more room.
constexpr int kBreite = 7845;  // twips
constexpr int kHoehe = 5235;
constexpr int kZeile = 360;  // one key line in the frames

// The key lines, top to bottom; an empty text leaves its row free. F5
// pages forward and F6 back, as the capture form's keys do.
const char* const kErfassungLinks[] = {"F1............Hilfe",
                                       "F2............Datenbank wechseln",
                                       "F3............Überspringen",
                                       "F4............Zurücksetzen",
                                       "F5............Seite vor",
                                       "F6............Seite zurück",
                                       "ESC........Ende"};
const char* const kErfassungRechts[] = {"F7............Vollbild anzeigen", "F8............Bild drehen",
                                        "F9............Bild kippen", "F11.........Bild verkleinern",
                                        "F12.........Bild vergrößern"};
// The empty texts put ESC into the sixth row, level with the last line of the frame on the right.
const char* const kViewerLinks[] = {"F1............Hilfe", "F3............Notizen anzeigen", "", "", "",
                                    "ESC........Ende"};
const char* const kViewerRechts[] = {"F2............Bild invertieren", "F7............Vollbild anzeigen",
                                     "F8............Bild drehen",      "F9............Bild kippen",
                                     "F11..........Bild verkleinern",  "F12..........Bild vergrößern"};

// The number of rows comes from the array type, so a table can grow without a separate count.
// `label` runs on across both frames of a window: the capture form's left frame uses Label1 to
// Label7 and its right one starts at Label8, while the viewer's left frame has three texts and its
// right one starts at Label4.
template <size_t N>
QGroupBox* rahmen(QWidget* eltern, const QString& name, const QString& titel, const char* const (&zeilen)[N],
                  int& label, int x) {
    auto* f = new QGroupBox(titel, eltern);
    f->setObjectName(name);
    QFont schrift(QStringLiteral("MS Sans Serif"));
    schrift.setStyleHint(QFont::SansSerif);
    schrift.setPointSize(12);
    const QFontMetrics fm(schrift);
    // The design's row and column; a font that runs wider or higher than
    // the original's widens the rows, so that no key text is cut.
    int breite = twipsZuPixel(3645 - 210);
    // The tables hold UTF-8 with umlauts, so the texts are decoded before measuring, just as they
    // are for display; counting raw bytes as characters would give wrong widths.
    for (const char* z : zeilen) breite = std::max(breite, fm.horizontalAdvance(QString::fromUtf8(z)) + 4);
    const int zeile = std::max(twipsZuPixel(kZeile), fm.height() + 2);
    const int oben = twipsZuPixel(360);
    for (size_t i = 0; i < N; ++i) {
        // The row index still advances, so the gap stays visible, but no label number is used up.
        if (!*zeilen[i]) continue;
        auto* l = new QLabel(QString::fromUtf8(zeilen[i]), f);
        l->setObjectName(QStringLiteral("Label%1").arg(++label));
        l->setFont(schrift);
        l->setGeometry(twipsZuPixel(150), oben + static_cast<int>(i) * zeile, breite, zeile);
    }
    // Empty rows count towards the height as well. Seven rows at design size need 360 + 7 * 360 +
    // 180 = 3060 twips, so the 3660 of the design hold until a larger font makes the rows higher.
    f->setGeometry(twipsZuPixel(x), twipsZuPixel(120), std::max(twipsZuPixel(3645), breite + twipsZuPixel(210)),
                   std::max(twipsZuPixel(3660), oben + static_cast<int>(N) * zeile + twipsZuPixel(180)));
    return f;
}

}  // namespace

Funktionstasten::Funktionstasten(bool viewer, QWidget* besitzer)
    : QDialog(besitzer, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(viewer ? QStringLiteral("Funktionstasten2") : QStringLiteral("Funktionstasten"));
    setWindowTitle(QStringLiteral(" Funktionstasten"));
    platform::ui::ohneMinimierenMaximieren(*this, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);

    int label = 0;
    QGroupBox* links =
        viewer ? rahmen(this, QStringLiteral("Frame1"), QStringLiteral("Hauptfunktionen"), kViewerLinks, label, 120)
               : rahmen(this, QStringLiteral("Frame1"), QStringLiteral("Hauptfunktionen"), kErfassungLinks, label, 120);
    QGroupBox* rechts =
        viewer ? rahmen(this, QStringLiteral("Frame2"), QStringLiteral("Bildanzeige"), kViewerRechts, label, 3960)
               : rahmen(this, QStringLiteral("Frame2"), QStringLiteral("Bildanzeige"), kErfassungRechts, label, 3960);
    const int rand = twipsZuPixel(120);
    // Moves the right frame only when the left one has grown. At design size the left frame ends
    // at 120 + 3645 = 3765 twips, and with the gap of 195 that is exactly the right frame's own
    // 3960. QRect::right() is the last pixel inside, hence the + 1.
    rechts->move(std::max(rechts->x(), links->geometry().right() + 1 + twipsZuPixel(195)), rechts->y());
    const int hoehe = std::max(links->height(), rechts->height());
    links->resize(links->width(), hoehe);
    rechts->resize(rechts->width(), hoehe);
    const int breite = std::max(twipsZuPixel(kBreite), rechts->geometry().right() + 1 + rand);
    // Keeps the buttons below the frames: at design size 120 + 3660 + 120 = 3900 twips, so the
    // design's 3960 wins.
    const int knopfOben = std::max(twipsZuPixel(3960), links->geometry().bottom() + 1 + rand);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("xpButton1"));
    ok->setDefault(true);
    ok->setGeometry((breite - twipsZuPixel(1455)) / 2, knopfOben, twipsZuPixel(1455), twipsZuPixel(495));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* hilfe = new QPushButton(QStringLiteral("Hilfe"), this);
    hilfe->setObjectName(QStringLiteral("xpButton16"));
    hilfe->setToolTip(QStringLiteral("Hilfe aufrufen"));
    // Leaves Enter with OK even while this button has the focus.
    hilfe->setAutoDefault(false);
    // Measured from the right edge so that it follows a widened window; 240 twips stay free beside
    // it.
    hilfe->setGeometry(breite - twipsZuPixel(120 + 1215), knopfOben, twipsZuPixel(1095), twipsZuPixel(495));
    connect(hilfe, &QPushButton::clicked, this, &Funktionstasten::xpButton16_Click);

    // The height is set when the window loads; the width is the design's.
    setFixedSize(breite, std::max(twipsZuPixel(kHoehe), knopfOben + twipsZuPixel(495) + 2 * rand));
    // Centres on the screen area left free by task bars, not on the owner window.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    ok->setFocus();
}

void Funktionstasten::xpButton16_Click() { Handbuch_oeffnen(this); }

// The window lives on the stack, which is enough because zeigeModal returns only after it has been
// closed.
void Funktionstasten_zeigen(bool viewer) {
    Funktionstasten dlg(viewer, core::fHauptfenster());
    platform::ui::zeigeModal(dlg);
}

// The key windows report true once they have been closed, whereas the mixer's entry passes on what
// StartMixer returns.
void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("Funktionstasten"), [] {
        Funktionstasten_zeigen(false);
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("Funktionstasten2"), [] {
        Funktionstasten_zeigen(true);
        return true;
    });
    // The audio mixer of the capture form's and the viewer's tool bars.
    core::Fenster_registrieren(QStringLiteral("FrmMxr"), [] { return core::StartMixer(); });
    // Adds the two names that the administration menu uses for burning and for closing the burn
    // notice.
    Brennen_anmelden();
}

}  // namespace mainwindow
