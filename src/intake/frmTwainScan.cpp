/*
 * Builds the modal scan dialog, takes pages from a Twain source and saves them to the inbox. Each
 * page arrives by signal in Seite_empfangen and is kept in LEAD1's bitmap list, which is the store
 * as well as the display until a save or a new scan clears it. Speichern copies the format
 * settings and runs Scanseiten_speichern on a worker, which comes back to the UI thread for each
 * page, the progress and the cancel flag. The settings panel writes straight into the shared
 * globals that Speichern reads, and its OK button stores them. Form_Load needs the finished
 * widgets and their connections, so the constructor calls it last.
 */
#include "intake/frmTwainScan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Session.h"
#include "core/clsFileOperations.h"
#include "mainwindow/frmMDI.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Seitenbefehle.h"
#include "platform/log/Protokoll.h"
#include "platform/scan/RasterTwain.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace intake {

using namespace platform::ui;
using platform::imaging::BildControl;
using platform::text::vbCrLf;

namespace {

// The value in the trailing note has blue first and red last (BBGGRR), so its bytes are reversed
// here: A5 is red, C4 green, F1 blue.
const QColor kFormfarbe(0xA5, 0xC4, 0xF1);  // &H00F1C4A5&

// Colours through the palette. A child widget does not normally paint its own background, so
// without autoFillBackground the new Window colour would not show on the frames and on Picture2.
void faerben(QWidget* w, const QColor& farbe) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, farbe);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QPushButton* knopf(QWidget* eltern, const char* name, const QString& text, QRect r) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    // Push buttons inside a QDialog are auto-default, so Enter in the quality box would otherwise
    // click one of them.
    b->setAutoDefault(false);
    b->setGeometry(r);
    return b;
}

QGroupBox* rahmen(QWidget* eltern, const char* name, const QString& text, QRect r) {
    auto* g = new QGroupBox(text, eltern);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(r);
    return g;
}

QLabel* beschriftung(QWidget* eltern, const QString& text, QRect r, const char* name = nullptr) {
    auto* l = new QLabel(text, eltern);
    if (name) l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    // The constructor sizes two of these labels with heightForWidth(), which counts wrapped lines
    // only while word wrap is on.
    l->setWordWrap(true);
    return l;
}

// The number a text begins with (0 without digits); stops counting above 999.
int fuehrendeZahl(const QString& text) {
    int wert = 0;
    for (const QChar c : text) {
        // The limit is tested before the next digit is added, so the result never passes 9999 and
        // cannot overflow: "12345" gives 1234. A blank, sign or letter in front ends the loop at
        // once and gives 0.
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || wert > 999) break;
        wert = wert * 10 + (c.unicode() - '0');
    }
    return wert;
}

// Trapped failures of the scan commands end them without a message.
using platform::log::still;

}  // namespace

// Works in three stages: create the widgets, connect them, load the settings. Signals raised while
// widgets are being set up reach no handler yet, for example when setRange(2, 255) lifts the
// scroll bar from 0 to 2. With the connections made earlier, that step would overwrite the quality
// setting before it is loaded.
frmTwainScan::frmTwainScan(QWidget* eltern) : QDialog(eltern) {
    setObjectName(QStringLiteral("frmTwainScan"));
    setWindowTitle(QStringLiteral("Twain-Scannen"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    platform::ui::ohneMinimierenMaximieren(*this, true);
    setFixedSize(twipsZuPixel(10770), twipsZuPixel(6915));
    faerben(this, kFormfarbe);

    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(8, 8, 470, 445);
    faerben(Picture1, QColor(0x80, 0x80, 0x80));
    // Holds the scanned pages, not just the visible one. Counting, paging and saving work on its
    // bitmap list, so clearing that list discards the pages.
    LEAD1 = new BildControl(Picture1);
    LEAD1->setObjectName(QStringLiteral("LEAD1"));

    const int x = 490, b = 220;
    xpButton1 = knopf(this, "xpButton1", QStringLiteral("   Twain-Quelle wählen "), {x, 16, b, 28});

    sevFrame2 = rahmen(this, "sevFrame2", QStringLiteral("Scannen"), {x, 50, b, 112});
    xpButton18 = knopf(sevFrame2, "xpButton18", QStringLiteral("Scannen"), {10, 20, 200, 26});
    xpButton21 = knopf(sevFrame2, "xpButton21", QStringLiteral("Scannen fortsetzen  "), {10, 50, 200, 26});
    Label2 = beschriftung(sevFrame2, QStringLiteral("Aktuelle Bildanzahl"), {10, 84, 125, 20}, "Label2");
    Text2 = new QLineEdit(QStringLiteral("0"), sevFrame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setAlignment(Qt::AlignRight);
    Text2->setGeometry(140, 82, 70, 22);

    sevFrame1 = rahmen(this, "sevFrame1", QStringLiteral("Ansicht"), {x, 168, b, 60});
    xpButton19 = knopf(sevFrame1, "xpButton19", QStringLiteral("Zurück"), {10, 22, 62, 26});
    xpButton20 = knopf(sevFrame1, "xpButton20", QStringLiteral("Vor"), {76, 22, 62, 26});
    xpButton23 = knopf(sevFrame1, "xpButton23", QStringLiteral("-"), {142, 22, 32, 26});
    xpButton24 = knopf(sevFrame1, "xpButton24", QStringLiteral("+"), {178, 22, 32, 26});
    Ansicht_freigeben(false);

    sevFrame3 = rahmen(this, "sevFrame3", QStringLiteral("Speichern"), {x, 234, b, 160});
    xpButton25 = knopf(sevFrame3, "xpButton25", QStringLiteral("Als Einzelblätter    "), {10, 20, 200, 26});
    // Lies exactly on top of xpButton25. Option_Click shows one of the two, depending on whether
    // the chosen format puts several pages into one file.
    xpButton7 = knopf(sevFrame3, "xpButton7", QStringLiteral("Als MultiPage       "), {10, 20, 200, 26});
    xpButton7->hide();
    xpButton26 = knopf(sevFrame3, "xpButton26", QStringLiteral("Als Dokument       "), {10, 50, 200, 26});
    xpButton8 = knopf(sevFrame3, "xpButton8", QStringLiteral("        Einstellungen"), {10, 80, 200, 26});
    xpButton3 = knopf(sevFrame3, "xpButton3", QStringLiteral("Abbrechen    "), {10, 110, 200, 22});
    xpButton3->hide();
    ProgressBar1 = new QProgressBar(sevFrame3);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(10, 136, 140, 18);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    Label6 = beschriftung(sevFrame3, QStringLiteral("Fortschritt"), {155, 136, 60, 18}, "Label6");
    Label6->hide();

    xpButton2 = knopf(this, "xpButton2", QStringLiteral("  Ende"), {x, 428, b, 26});

    // Looks like empty form area; a click reveals the test functions.
    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(width() - 21, 1, twipsZuPixel(285), twipsZuPixel(180));
    faerben(Picture2, kFormfarbe);
    // A plain QWidget has no clicked signal, so eventFilter() watches for the mouse release.
    Picture2->installEventFilter(this);
    LEAD2 = new BildControl(this);
    LEAD2->setObjectName(QStringLiteral("LEAD2"));
    LEAD2->setGeometry(10, 380, 90, 70);
    LEAD2->hide();
    xpButton4 = knopf(this, "xpButton4", QStringLiteral("Bild laden"), {x, 400, 106, 24});
    xpButton5 = knopf(this, "xpButton5", QStringLiteral("Übertragen"), {x + 114, 400, 106, 24});
    xpButton4->hide();
    xpButton5->hide();

    // Settings panel over the right half, and as far left as its right
    // column needs for its texts whole (placed below, once measured).
    Picture3 = new QFrame(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setFrameShape(QFrame::Box);
    faerben(Picture3, kFormfarbe);
    Picture3->hide();
    QLabel* titel = beschriftung(Picture3, QStringLiteral("Auswahl der Speicherformate"), {10, 6, 330, 20});
    QFont fett = titel->font();
    fett.setBold(true);
    titel->setFont(fett);
    sevFrame4 = rahmen(Picture3, "sevFrame4", QStringLiteral("Bildformate"), {10, 30, 200, 300});
    for (const Scanformat& f : Scanformate()) {
        auto* o = new QRadioButton(QString::fromUtf8(f.text), sevFrame4);
        o->setObjectName(QLatin1String(f.option));
        // Format numbers start at 1 and rows are 25 pixels apart: number 3 sits at 20 + 2 * 25 =
        // 70.
        o->move(10, 20 + (f.nummer - 1) * 25);
        o->resize(o->sizeHint());  // a click hits the box and its caption only
        const int nr = f.nummer;
        // The clicked signal comes from the user only. Option_waehlen, which checks a button by
        // program, therefore has to call Option_Click itself. The number is captured as a copy
        // because f ends with the loop.
        connect(o, &QRadioButton::clicked, this, [this, nr] { Option_Click(nr); });
        // The position in this list stands for the format number: entry i belongs to number i + 1.
        // Option_waehlen and Einstellungen_OK count on it, so Scanformate() must deliver its
        // entries in the order 1, 2, 3 and so on.
        Optionen << o;
    }
    // The right column: as wide as the compression frame's title needs.
    sevFrame6 = rahmen(Picture3, "sevFrame6", QStringLiteral("JPEG Kompressionsstufe"), {});
    const int spalte = std::max(130, sevFrame6->fontMetrics().horizontalAdvance(sevFrame6->title()) + 24);
    sevFrame5 = rahmen(Picture3, "sevFrame5", QStringLiteral("Farbtiefe"), {220, 30, spalte, 60});
    beschriftung(sevFrame5, QStringLiteral("Bits/Pixel"), {8, 26, 60, 20});
    xpCombo1 = new QComboBox(sevFrame5);
    xpCombo1->setObjectName(QStringLiteral("xpCombo1"));
    xpCombo1->setGeometry(68, 24, 54, 24);
    FlatScrollBar1 = new QScrollBar(Qt::Vertical, sevFrame6);
    FlatScrollBar1->setObjectName(QStringLiteral("FlatScrollBar1"));
    FlatScrollBar1->setRange(2, 255);
    // The labels beside the scroll bar as high as their wrapped lines.
    const int textbreite = spalte - 40;
    QLabel* oben = beschriftung(sevFrame6, QStringLiteral("Höchste Qualität niedrigste Kompression"), {});
    // The text starts at 32, to the right of the scroll bar, and ends 8 pixels before the frame's
    // edge: a column of 170 leaves 130 for the lines.
    oben->setGeometry(32, 20, textbreite, oben->heightForWidth(textbreite));
    int y = oben->geometry().bottom() + 8;
    beschriftung(sevFrame6, QStringLiteral("Aktuell"), {32, y, textbreite, 18});
    QLabel* bereich = beschriftung(sevFrame6, QStringLiteral("2 - 255"), {32, y + 18, textbreite, 18});
    QPalette blau = bereich->palette();
    blau.setColor(QPalette::WindowText, Qt::blue);
    bereich->setPalette(blau);
    Text1 = new QLineEdit(sevFrame6);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(3);
    Text1->setGeometry(32, y + 38, 50, 22);
    Text1->installEventFilter(this);
    QLabel* unten = beschriftung(sevFrame6, QStringLiteral("Niedrichste Qualität höchste Kompression"), {});
    unten->setGeometry(32, y + 68, textbreite, unten->heightForWidth(textbreite));
    const int hoehe = std::max(214, unten->geometry().bottom() + 8);
    sevFrame6->setGeometry(220, 96, spalte, hoehe);
    FlatScrollBar1->setGeometry(8, 22, 18, hoehe - 30);
    // Covers at least the right half, more if the two columns need it. With a form 718 wide and a
    // column of 170, half is 359 but the columns take 220 + 170 + 9 = 399, so the panel starts at
    // 319.
    const int breite = std::max(width() - width() / 2, 220 + spalte + 9);
    Picture3->setGeometry(width() - breite, 0, breite, height());
    // The format frame ends at 330, so 340 keeps a gap of 10 below it. A compression frame 250
    // high reaches down to 345 and pushes this row to 355.
    const int unterste = std::max(340, sevFrame6->geometry().bottom() + 10);
    sevFrame7 = rahmen(Picture3, "sevFrame7", QStringLiteral("Ausgabe alsSonderformat"), {10, unterste, 200, 56});
    Check1 = new QCheckBox(QStringLiteral("PDF-Datei"), sevFrame7);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->move(10, 24);
    Check1->resize(Check1->sizeHint());
    xpButton6 = knopf(Picture3, "xpButton6", QStringLiteral("OK"), {220, unterste + 20, spalte, 30});

    connect(xpButton1, &QPushButton::clicked, this, &frmTwainScan::Quelle_waehlen);
    connect(xpButton18, &QPushButton::clicked, this, &frmTwainScan::Scannen);
    connect(xpButton21, &QPushButton::clicked, this, &frmTwainScan::Scannen_fortsetzen);
    connect(xpButton19, &QPushButton::clicked, this, &frmTwainScan::Zurueck);
    connect(xpButton20, &QPushButton::clicked, this, &frmTwainScan::Vor);
    connect(xpButton23, &QPushButton::clicked, this, [this] { Zoom(-5); });
    connect(xpButton24, &QPushButton::clicked, this, [this] { Zoom(5); });
    connect(xpButton25, &QPushButton::clicked, this, [this] { Speichern(Speicherart::Einzelblaetter); });
    connect(xpButton7, &QPushButton::clicked, this, [this] { Speichern(Speicherart::Mehrseitig); });
    // The PDF box is read at the moment of the click, so one button serves both kinds of document.
    connect(xpButton26, &QPushButton::clicked, this,
            [this] { Speichern(Check1->isChecked() ? Speicherart::PdfDokument : Speicherart::Dokument); });
    connect(xpButton8, &QPushButton::clicked, this, [this] {
        Picture3->show();
        Picture3->raise();
    });
    // Only raises the flag. The worker asks for it through schritte.weiter, so the save ends at
    // its next such check and not in the middle of a step.
    connect(xpButton3, &QPushButton::clicked, this, [] { AbbruchAngefordert = true; });
    // While pages are saved, Escape is their "Abbrechen".
    platform::ui::abbruchknopfAktivieren(*this, *xpButton3);
    connect(xpButton2, &QPushButton::clicked, this, &QDialog::close);
    connect(xpButton4, &QPushButton::clicked, this, &frmTwainScan::Bild_laden);
    connect(xpButton5, &QPushButton::clicked, this, &frmTwainScan::Uebertragen);
    connect(LEAD1, &BildControl::MouseDown, this, [this](int, int, double, double) {
        // Each press arms the rubber band. The rectangle drawn with it comes back through
        // RubberBandDone to Gummiband_fertig.
        LEAD1->setRubberBandEnabled(true);
        LEAD1->setMousePointer(BildControl::ZeigerKreuz);
    });
    connect(LEAD1, &BildControl::MouseUp, this,
            [this](int, int, double, double) { LEAD1->setMousePointer(BildControl::ZeigerStandard); });
    connect(LEAD1, &BildControl::RubberBandDone, this, &frmTwainScan::Gummiband_fertig);
    // The activated signal is sent for a choice by the user, not for setCurrentIndex().
    // Tiefe_zeigen and the refilling of the list can therefore change the box without touching
    // globFarbtiefe.
    connect(xpCombo1, qOverload<int>(&QComboBox::activated), this, &frmTwainScan::Tiefe_gewaehlt);
    connect(FlatScrollBar1, &QScrollBar::valueChanged, this, &frmTwainScan::Qualitaet_Scroll);
    connect(Text1, &QLineEdit::textChanged, this, &frmTwainScan::Qualitaet_Change);
    // Completes Qualitaet_Change, which leaves a value below 2 standing while the box has the
    // focus. Leaving the box or pressing Enter puts the 2 in.
    connect(Text1, &QLineEdit::editingFinished, this, [this] {
        const int zahl = Text1->text().isEmpty() ? 0 : fuehrendeZahl(Text1->text());
        if (zahl < 2) Text1->setText(QStringLiteral("2"));
    });
    connect(Check1, &QCheckBox::toggled, this, &frmTwainScan::PDF_Schalter);
    connect(xpButton6, &QPushButton::clicked, this, &frmTwainScan::Einstellungen_OK);

    // Has to stay last: loading the settings runs the handlers connected above, and they reach
    // into widgets of both the form and the panel.
    Form_Load();
}

frmTwainScan::~frmTwainScan() = default;

// Gives the settings functions the window they work on. Without a main window, one bare widget
// with the main window's object name is made on first use and kept by the form, so loading and
// saving get the same one.
QWidget& frmTwainScan::Einstellungsfenster() {
    // The settings block belongs to the main window's section [frmMDI].
    if (core::globHauptfensterGeladen) return *mainwindow::frmMDI_instanz();
    if (!einstellungsfenster_) {
        einstellungsfenster_ = std::make_unique<QWidget>();
        einstellungsfenster_->setObjectName(QStringLiteral("frmMDI"));
    }
    return *einstellungsfenster_;
}

// Any exception ends the loading at that step and is passed to the log, so the dialog still opens
// when Twain cannot be started.
void frmTwainScan::Form_Load() {
    TwainSitzungAktiv = false;
    try {
        core::Fensterposition_laden(*this);
        core::Einstellungen_laden(Einstellungsfenster());
        // A key never saved reads as 0: the start's defaults again, or a
        // fresh folder's zoom factor, magnifier and desktop colour were 0
        // from here on (and saved so by the next settings write).
        core::Einstellungen_Vorgaben(Einstellungsfenster());
        xpCombo1->clear();
        // A first filling only. Einstellungen_anwenden goes through Option_Click, which replaces
        // the list by the depths of the stored format.
        xpCombo1->addItems({QStringLiteral("8"), QStringLiteral("12"), QStringLiteral("16"), QStringLiteral("24")});
        Tiefe_zeigen(24);
        const int rand = twipsZuPixel(70);
        LEAD1->setGeometry(0, 0, Picture1->width() - rand, Picture1->height() - rand);
        RasterTwain = std::make_unique<platform::scan::RasterTwain>();
        TwainHilfsobjekt1 = std::make_unique<platform::scan::TwainHilfsobjekt>();
        connect(RasterTwain.get(), &platform::scan::RasterTwain::AcquirePageEvent, this,
                &frmTwainScan::Seite_empfangen);
        TwainHilfsobjekt1->StartUp(1);
        RasterTwain->Initialize(0);
        if (RasterTwain->IsAvailable(this)) {
            if (RasterTwain->StartSession(this) != 0)
                MsgBox(QStringLiteral("Bei der Twain Initialisierung ist ein Fehler aufgetreten. "), vbExclamation,
                       QStringLiteral("Abbruch"));
            TwainSitzungAktiv = true;
        }
        LEAD1->setFitMode(BildControl::FitSeite);
        Einstellungen_anwenden();
    } catch (...) {
        platform::log::verschluckt("Scanfenster laden");
    }
}

// --- Scanning ---------------------------------------------------------------

void frmTwainScan::Quelle_waehlen() {
    // Replaces both Twain objects by new ones before the source is chosen. The flag stays false
    // until a session has been started on the new object, because done() ends a session only while
    // it is set.
    TwainSitzungAktiv = false;
    still([&] {
        RasterTwain = std::make_unique<platform::scan::RasterTwain>();
        TwainHilfsobjekt1 = std::make_unique<platform::scan::TwainHilfsobjekt>();
        // Assigning the new object destroyed the previous one together with its connection.
        // Without connecting again, scanned pages would no longer reach the form.
        connect(RasterTwain.get(), &platform::scan::RasterTwain::AcquirePageEvent, this,
                &frmTwainScan::Seite_empfangen);
        TwainHilfsobjekt1->StartUp(1);
    });
    // Each step has its own trap, so a failed start of the session does not keep the source
    // selection below from being tried.
    still([&] {
        RasterTwain->Initialize(0);
        if (RasterTwain->IsAvailable(this)) {
            if (RasterTwain->StartSession(this) != 0) MsgBox(QStringLiteral("Error Initializing Twain"), vbExclamation);
            TwainSitzungAktiv = true;
        }
    });
    still([&] { RasterTwain->SelectSource(); });
    activateWindow();
}

void frmTwainScan::Scannen() {
    still([&] {
        if (LEAD1->BitmapListCount() > 0) {
            const QString frage = QStringLiteral("Es befinden sich noch Bilder im Speicher!") + vbCrLf +
                                  QStringLiteral("Wenn Sie jetzt Scannen, gehen diese Bilder verloren.") + vbCrLf +
                                  QStringLiteral("Sie sollten diese Bilder erst speichern. ") + vbCrLf + vbCrLf +
                                  QStringLiteral("Wollen Sie wirklich mit dem Scannen fortfahren? ");
            // The second button, No, is the default, so a careless Enter keeps the pages. The
            // return leaves only the lambda; the window is still activated afterwards.
            if (MsgBox(frage, vbYesNo + vbDefaultButton2 + vbExclamation, QStringLiteral("Achtung")) == vbNo) return;
        }
        BilderGespeichert = false;
        // The list is emptied only after the question and before Erfassen, because Seite_empfangen
        // appends to whatever is in it.
        LEAD1->BitmapListClear();
        Text2->setText(QStringLiteral("0"));
        Bildanzahl = 0;
        Ansicht_freigeben(false);
        Erfassen();
    });
    activateWindow();
}

// Same capture as Scannen but without clearing: new pages go behind the existing ones and
// Bildanzahl counts on, so 3 pages and 2 more show 5. The saved flag is dropped first, since after
// an earlier save done() would otherwise let the new pages go without asking.
void frmTwainScan::Scannen_fortsetzen() {
    still([&] {
        BilderGespeichert = false;
        Erfassen();
    });
    activateWindow();
}

// The result code serves only to report a missing scanner; the pages themselves come through
// Seite_empfangen. RasterTwain is null when Form_Load failed before creating it, and then nothing
// happens.
void frmTwainScan::Erfassen() {
    if (!RasterTwain) return;
    const int ergebnis = RasterTwain->Acquire(1);
    activateWindow();
    if (ergebnis == platform::scan::kKeinScanner)
        MsgBox(QStringLiteral(" Es wurde kein Scanner gefunden. ") + vbCrLf +
                   QStringLiteral("Der Vorgang wurde abgebrochen. "),
               vbInformation, QStringLiteral("Fehler"));
}

// Index -1 appends, so the newest page is the one at count - 1. Paging and zoom are switched on
// here because Scannen switched them off with the empty list.
void frmTwainScan::Seite_empfangen(const QImage& pBitmap) {
    LEAD1->InsertBitmap(-1, pBitmap);
    ++Bildanzahl;
    if (LEAD1->BitmapListCount() > 0) {
        Ansicht_freigeben(true);
        Text2->setText(QString::number(Bildanzahl));
        // The view follows the newest page, also after paging back: one
        // "Vor" from page 3 of 5 would leave it on page 4.
        still([&] { LEAD1->setBitmapListIndex(LEAD1->BitmapListCount() - 1); });
    }
}

void frmTwainScan::Ansicht_freigeben(bool an) {
    for (QPushButton* b : {xpButton19, xpButton20, xpButton23, xpButton24}) b->setEnabled(an);
}

void frmTwainScan::Zurueck() {
    still([&] {
        if (LEAD1->BitmapListIndex() > 0) LEAD1->setBitmapListIndex(LEAD1->BitmapListIndex() - 1);
    });
}

void frmTwainScan::Vor() {
    still([&] {
        // Indexes start at 0: with 5 pages the last is 4, and there the button does nothing, as
        // Zurueck does at 0.
        if (LEAD1->BitmapListIndex() < LEAD1->BitmapListCount() - 1)
            LEAD1->setBitmapListIndex(LEAD1->BitmapListIndex() + 1);
    });
}

// Only the sign of the step counts: 5 and -5 mean closer and further, and Zoomschritt works out
// the new factor. The mode changes from fitting the page to FitZoom, so that the factor decides
// the size. If Zoomschritt returns nothing, the factor stays as it is.
void frmTwainScan::Zoom(int schritt) {
    if (!LEAD1->hatBitmap()) return;
    LEAD1->setAutoRepaint(true);
    LEAD1->setFitMode(BildControl::FitZoom);
    // The image windows' step, closer while below 800 percent.
    if (const auto z = platform::imaging::Zoomschritt(LEAD1->ZoomFactor(), schritt > 0, {.oben = 800})) {
        LEAD1->setZoomFactor(*z);
        LEAD1->Repaint();
    }
}

void frmTwainScan::Gummiband_fertig() {
    LEAD1->setMousePointer(BildControl::ZeigerStandard);
    const double links = qRound(LEAD1->RubberBandLeft()), oben = qRound(LEAD1->RubberBandTop());
    const double breite = qRound(LEAD1->RubberBandWidth()), hoehe = qRound(LEAD1->RubberBandHeight());
    // A click without dragging leaves no area: a width of 0.4 has been rounded to 0, and the view
    // stays unchanged.
    if (breite <= 0 || hoehe <= 0) return;
    LEAD1->ZoomToRect(links, oben, breite, hoehe);
    LEAD1->Repaint();
    LEAD1->setMousePointer(BildControl::ZeigerStandard);
}

// --- Test functions -----------------------------------------------------------

void frmTwainScan::Testfunktionen_zeigen() {
    xpButton4->show();
    xpButton5->show();
    LEAD2->show();
    LEAD2->raise();
}

void frmTwainScan::Bild_laden() {
    try {
        const QString datei =
            core::clsFileOperations().ShowOpen(this, QStringLiteral("Bilder (*.JPG)|*.JPG"), QString(), QString());
        // An empty name means that no file was chosen. The picture goes into LEAD2 only; it joins
        // the pages when Uebertragen is clicked.
        if (!datei.isEmpty()) LEAD2->Load(datei, 0, 0, 1);
    } catch (const platform::Error& e) {
        Fehlermeldung(e.number(), platform::fehlerMeldung(e), vbExclamation, "Fehler");
    }
}

void frmTwainScan::Uebertragen() {
    Ansicht_freigeben(true);
    if (!LEAD2->hatBitmap()) return;
    // Puts ten copies of the loaded picture into the page list, which gives pages to turn and save
    // without a scanner.
    for (int i = 1; i <= 10; ++i) LEAD1->InsertBitmap(i, LEAD2->bild());
}

// --- Saving -------------------------------------------------------------------

void frmTwainScan::Bedienung_sperren(bool gesperrt) {
    // Names single buttons of the saving frame instead of the frame itself: Qt disables children
    // along with their parent, and xpButton3, the way to cancel, lies in that frame. Disabling
    // sevFrame2 covers both scan buttons in the same way.
    const std::initializer_list<QWidget*> bedienung = {xpButton1,  sevFrame2, xpButton25, xpButton7,
                                                       xpButton26, xpButton8, xpButton2,  Picture3};
    for (QWidget* w : bedienung) w->setEnabled(!gesperrt);
}

void frmTwainScan::Speichern(Speicherart art) {
    const int anzahl = LEAD1->BitmapListCount();
    if (anzahl == 0) return;
    // Must be reset before the run, or a cancel left from an earlier save would stop this one at
    // its first check.
    AbbruchAngefordert = false;
    xpButton3->show();
    ProgressBar1->setRange(0, anzahl);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    Label6->show();

    // The settings are copied here on the UI thread, so the worker uses one fixed set from the
    // first page to the last.
    Speicherziel ziel;
    ziel.postkorb = core::globPostkorb;
    ziel.formatCode = globSpeicherformat;
    ziel.endung = globDateiendung;
    ziel.farbtiefe = core::globFarbtiefe;
    ziel.qualitaet = core::globQualitaetsfaktor;
    // The pages are written on a worker. What belongs to the form (the
    // page shown and taken, the progress, its "Abbrechen") is done on the
    // UI thread between the pages; the form shows it all itself.
    LangeArbeitOptionen o;
    o.eltern = this;
    o.eigeneAnzeige = true;
    // Scanning, closing and a second save wait until this one has ended.
    speichertGerade_ = true;
    Bedienung_sperren(true);
    Speicherergebnis ergebnis;
    QString fehler;
    // The worker counts on this local copy. It is written back after success and in both catch
    // branches, so numbers already used up stay used when a save breaks off.
    int zaehler = Speicherzaehler;
    try {
        ergebnis = langeArbeit(o, [&](Fortschritt& f) {
            Speicherschritte schritte;
            schritte.weiter = [&f] {
                bool weiter = false;
                // The flag is read on the same thread that sets it and so needs no lock. The
                // result returns through a reference, which relies on imUiFaden waiting until the
                // function has run.
                f.imUiFaden([&weiter] { weiter = !AbbruchAngefordert; });
                return weiter && !f.abgebrochen();
            };
            schritte.seite = [this, &f](int i) {
                QImage bild;
                // Selecting and fetching the page form one call on the UI thread. The paging
                // buttons stay usable during a save, and a click on them cannot slip in between
                // and swap the page.
                f.imUiFaden([&] {
                    LEAD1->setBitmapListIndex(i);
                    bild = LEAD1->bild();
                });
                return bild;
            };
            schritte.geschrieben = [this, &f](int n) { f.imUiFaden([&] { ProgressBar1->setValue(n); }); };
            return Scanseiten_speichern(art, anzahl, ziel, zaehler, schritte);
        });
        Speicherzaehler = zaehler;
    } catch (const platform::Error& e) {
        Speicherzaehler = zaehler;
        fehler = e.description() + QStringLiteral("  ") + QString::number(e.number());
    } catch (const std::exception& e) {
        Speicherzaehler = zaehler;
        // A standard exception carries no error number, so that of InvalidProcedureCall is shown
        // to keep the message in the same form.
        fehler = QString::fromLocal8Bit(e.what()) + QStringLiteral("  ") +
                 QString::number(platform::err::InvalidProcedureCall);
    }
    // Comes before the message boxes and the early returns, so the controls work again after
    // success, cancel and failure alike.
    Bedienung_sperren(false);
    speichertGerade_ = false;
    // A failure text always holds at least the two blanks and a number, even with an empty
    // description. A null string therefore means that nothing was thrown.
    if (!fehler.isNull()) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Es ist ein Fehler aufgetreten. ") + vbCrLf + fehler, vbCritical,
               QStringLiteral("Fehler"));
        return;
    }
    // The pages stay in LEAD1 and BilderGespeichert is not set, so the save can be repeated and
    // closing still asks about them.
    if (ergebnis.abgebrochen) {
        xpButton3->hide();
        MsgBox(QStringLiteral("Der Vorgang wurde abgebrochen. "), vbInformation, QStringLiteral("Vorgang abgebrochen"));
        return;
    }
    BilderGespeichert = true;
    LEAD1->BitmapListClear();
    Text2->setText(QStringLiteral("0"));
    Bildanzahl = 0;
    xpButton3->hide();
    ProgressBar1->hide();
    Label6->hide();
    if (Speicherzaehler > 0) {
        const bool dokument = art == Speicherart::Dokument || art == Speicherart::PdfDokument;
        MsgBox(dokument
                   ? QStringLiteral("Die gescannten Bilder wurden als Dokument im aktuellen Postkorb gespeichert. ")
                   : QStringLiteral("Die gescannten Bilder wurden im aktuellen Postkorb gespeichert. "),
               vbInformation, QStringLiteral("Hinweis"));
    }
}

// --- Settings panel -------------------------------------------------------------

void frmTwainScan::Option_Click(int nummer) {
    const Scanformat* f = Scanformat_nr(nummer);
    if (!f) return;
    xpCombo1->clear();
    for (int t : f->tiefen) xpCombo1->addItem(QString::number(t));
    // Adding the first entry to an empty combo box selects it. Clearing the selection makes the
    // user name a depth, and Einstellungen_OK refuses to close the panel until there is one.
    xpCombo1->setCurrentIndex(-1);
    sevFrame6->setVisible(f->qualitaet);
    globSpeicherformat = f->formatCode;
    globDateiendung = QString::fromLatin1(f->endung);
    xpButton25->setVisible(!f->mehrseitig);
    xpButton26->setVisible(!f->mehrseitig);
    xpButton7->setVisible(f->mehrseitig);
    // A format with 1 bit as its only depth leaves no choice, so the depth is set at once. With
    // other formats globFarbtiefe keeps its old value until the user picks one.
    if (f->tiefen == QList<int>{1}) {
        core::globFarbtiefe = 1;
        Tiefe_zeigen(1);
    }
}

void frmTwainScan::Option_waehlen(int nummer) {
    if (nummer < 1 || nummer > Optionen.size()) return;
    Optionen[nummer - 1]->setChecked(true);
    Option_Click(nummer);
}

// A depth missing from the current list gives index -1 and so an empty box. With the entries 8 and
// 24, depth 24 gives index 1.
void frmTwainScan::Tiefe_zeigen(int tiefe) { xpCombo1->setCurrentIndex(xpCombo1->findText(QString::number(tiefe))); }

void frmTwainScan::Tiefe_gewaehlt(int index) {
    if (index < 0) return;
    core::globFarbtiefe = static_cast<int16_t>(qRound(xpCombo1->itemText(index).toDouble()));
}

// Scroll bar and text box set each other, and QualitaetWirdGesetzt breaks the circle. Dragging to
// 80 writes "80" into the box; typing 80 moves the bar with the flag set, so the box is not
// rewritten and the cursor stays where the user has it.
void frmTwainScan::Qualitaet_Scroll(int wert) {
    core::globQualitaetsfaktor = static_cast<int16_t>(wert);
    if (!QualitaetWirdGesetzt) Text1->setText(QString::number(wert));
}

void frmTwainScan::Qualitaet_Change() {
    const QString text = Text1->text();
    const int zahl = text.isEmpty() ? 0 : fuehrendeZahl(text);
    // While the user types, "1" is the start of "12": the lower limit goes
    // into the box once the box is left (the setting holds it already).
    if (zahl < 2 && Text1->hasFocus()) {
        core::globQualitaetsfaktor = 2;
        // Without the flag, moving the bar to 2 would write "2" over the "1" just typed, and 12
        // could not be entered.
        QualitaetWirdGesetzt = true;
        FlatScrollBar1->setValue(2);
        QualitaetWirdGesetzt = false;
        return;
    }
    // Putting a limit into the box runs these steps again on the new text.
    if (text.isEmpty()) return Text1->setText(QStringLiteral("2"));
    if (zahl < 2) return Text1->setText(QStringLiteral("2"));
    // "300" becomes "255". The nested call stores the value and moves the bar, so this outer call
    // has nothing left to do.
    if (zahl > 255) return Text1->setText(QStringLiteral("255"));
    QualitaetWirdGesetzt = true;
    core::globQualitaetsfaktor = static_cast<int16_t>(Qualitaet_aus_Text(text));
    FlatScrollBar1->setValue(core::globQualitaetsfaktor);
    QualitaetWirdGesetzt = false;
}

void frmTwainScan::PDF_Schalter(bool an) {
    if (an) {
        // Comes first because Option_Click shows xpButton25 again and empties the depth selection;
        // the lines below then hide the button and set 24 bits. The format frame is locked so that
        // no other format can be chosen while PDF is on.
        Option_waehlen(1);
        sevFrame4->setEnabled(false);
        xpButton25->hide();
        Tiefe_zeigen(24);
        core::globFarbtiefe = 24;
        xpButton26->setText(QStringLiteral("Als PDF-Dokument"));
        core::globPDFScannen = 1;
    } else {
        sevFrame4->setEnabled(true);
        xpButton25->show();
        xpButton26->setText(QStringLiteral("Als Dokument"));
        core::globPDFScannen = 0;
    }
}

// Most choices took effect when they were clicked; here the format number is recorded and the
// settings are stored. With no depth selected the panel stays open and nothing is saved.
void frmTwainScan::Einstellungen_OK() {
    for (int i = 0; i < Optionen.size(); ++i)
        if (Optionen[i]->isChecked()) core::globBildformat = static_cast<int16_t>(i + 1);
    if (xpCombo1->currentIndex() < 0) {
        MsgBox(QStringLiteral("Bitte geben Sie die Farbtiefe an."), vbExclamation, QStringLiteral("Eingabe fehlt"));
        return;
    }
    Picture3->hide();
    Tiefe_zeigen(core::globFarbtiefe);
    core::Einstellungen_speichern(Einstellungsfenster());
}

void frmTwainScan::Einstellungen_anwenden() {
    if (core::globQualitaetsfaktor == 0) core::globQualitaetsfaktor = 50;
    // A copy is needed because moving the bar runs Qualitaet_Scroll, which overwrites the global.
    // A stored 300 puts the bar at 255, and Qualitaet_Change then turns the 300 in the box into
    // 255 as well.
    const int qualitaet = core::globQualitaetsfaktor;
    FlatScrollBar1->setValue(qBound(2, qualitaet, 255));
    Text1->setText(QString::number(qualitaet));

    int nummer = core::globBildformat == 0 ? 1 : core::globBildformat;
    // A stored number that matches no format falls back to 1, which the lookups further down need,
    // as they use the result without testing it.
    if (!Scanformat_nr(nummer)) nummer = 1;
    // Has to come before the depth is corrected: it refills the depth list and sets globFarbtiefe
    // to 1 for a format that knows only 1 bit, so a stored 24 becomes 1 there.
    Option_waehlen(nummer);
    // A stored depth of 1 that the option cannot write becomes colour.
    if (core::globFarbtiefe == 1 && !Scanformat_nr(nummer)->tiefen.contains(1)) core::globFarbtiefe = 24;

    if (core::globFarbtiefe == 0) core::globFarbtiefe = 24;
    Tiefe_zeigen(core::globFarbtiefe);

    if (core::globPDFScannen == 1) {
        Check1->setChecked(true);
        // If the box was already checked, setChecked() sends no toggled signal, so the handler is
        // called directly. Running it twice leads to the same state.
        PDF_Schalter(true);
    } else {
        Check1->setChecked(false);
        sevFrame4->setEnabled(true);
        xpButton26->setText(QStringLiteral("Als Dokument"));
        if (!Scanformat_nr(nummer)->mehrseitig) xpButton25->show();
    }
}

// --- Events ---------------------------------------------------------------------

bool frmTwainScan::eventFilter(QObject* o, QEvent* e) {
    if (o == Picture2 && e->type() == QEvent::MouseButtonRelease) {
        Testfunktionen_zeigen();
        return true;
    }
    if (o == Text1 && e->type() == QEvent::KeyPress) {
        const std::optional<QChar> taste = KeyAscii(*static_cast<QKeyEvent*>(e));
        if (!taste) return false;  // focus, cursor and editing keys
        const char16_t c = taste->unicode();
        // Digits, backspace, line feed and return pass; other characters are swallowed. Text
        // pasted from the box's menu brings no key press, so Qualitaet_Change does the bounding:
        // "abc" counts as 0 and ends up as 2.
        if ((c >= u'0' && c <= u'9') || c == 8 || c == 10 || c == 13) return false;
        core::Zahl_ablehnen();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Escape, the title bar's close button and "Ende" all arrive here through QDialog. While a save
// runs the dialog must stay, because the worker still fetches pages from LEAD1. Unsaved pages are
// given up only on an explicit Yes.
void frmTwainScan::done(int r) {
    if (speichertGerade_) return;
    if (LEAD1->BitmapListCount() > 0 && !BilderGespeichert &&
        MsgBox(QStringLiteral("Wollen Sie abbrechen, ohne die gescannten Bilder zu speichern? "),
               vbYesNo + vbDefaultButton2 + vbExclamation, QStringLiteral("Achtung")) != vbYes)
        return;
    // Failures while ending Twain are trapped, so the window closes in spite of them. The session
    // is ended only if one was marked as started.
    still([&] {
        if (TwainHilfsobjekt1) TwainHilfsobjekt1->ShutDown();
        if (TwainSitzungAktiv && RasterTwain) RasterTwain->EndSession();
    });
    TwainSitzungAktiv = false;
    // Saved while the window is still open, before QDialog::done() hides it, and trapped
    // separately so that a failure here does not block closing either.
    still([&] { core::Fensterposition_speichern(*this); });
    QDialog::done(r);
}

// Runs the dialog with the main window as parent, or with none when that is not loaded. The dialog
// is a local object, so pages still in LEAD1 go with it on return. The result is true however it
// was closed.
bool frmTwainScan_zeigen() {
    QWidget* eltern = core::globHauptfensterGeladen ? mainwindow::frmMDI_instanz() : nullptr;
    frmTwainScan dlg(eltern);
    zeigeModal(dlg);
    return true;
}

}  // namespace intake
