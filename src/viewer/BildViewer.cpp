/*
 * Builds the viewer window for one archive record and runs its tool bar, keys, zoom slider, layout
 * and shutdown, around free helpers that work out pages, zoom, print sizes and file names. The
 * display mode decides which surface is used: the image control, the media window or the document
 * view. Tool bar clicks, keys caught by an application-wide event filter and slider movements end
 * in the page view, the image control or the media functions, and the slider is then brought into
 * line with the result. The page view must exist before the interface is built, because the tool
 * bar takes its page commands from it. Closing runs the full unload once, while destruction
 * without a close releases just the window's own files, picture and playback.
 */
#include "viewer/BildViewer.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <cmath>
#include <future>

#include "archives/Notiz.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Fensterplatz.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/MMedia.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Errors.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/documents/Dokumentdruck.h"
#include "platform/documents/HtmlAnsicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Bildoperationen.h"
#include "platform/imaging/Seitenansicht.h"
#include "platform/log/Protokoll.h"
#include "platform/media/Mci.h"
#include "platform/print/Drucker.h"
#include "platform/shell/Shell.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"
#include "viewer/Annotation.h"
#include "viewer/BildViewerIntern.h"
#include "viewer/Bildmaus.h"
#include "viewer/Haftnotiz.h"
#include "viewer/Vorablesen.h"

namespace viewer {

namespace ui = platform::ui;
using platform::Error;
using platform::imaging::BildControl;
using namespace intern;

namespace {

// The zoom keys go closer while below 500 percent.
constexpr platform::imaging::Zoomgrenze kTastenzoom{.oben = 500};

// One entry per button, found at button number minus one: entry 11, "Bild drucken", belongs to
// button 12. The two empty entries are the separators 20 and 26 and must stay, or the later
// buttons would get the wrong tips and glyphs.
struct Knopfdaten {
    const char* tip;
    const char* glyphe;
};

// Tooltips by button number; the glyph stands in for the picture of the image list.
const Knopfdaten kKnoepfe[33] = {
    {"Bild vergrößern", "+"},
    {"Bild verkleinern", "−"},
    {"Lupe", "◎"},
    {"Drehen nach links", "↺"},
    {"Drehen nach rechts", "↻"},
    {"Bild 180 Grad drehen", "⟲"},
    {"Bild spiegeln", "⇋"},
    {"Ganze Seite anzeigen", "□"},
    {"Ganze Breite anzeigen", "↔"},
    {"Bild invertieren", "◐"},
    {"Einstellungen", "☼"},
    {"Bild drucken", "▤"},
    {"Bild in Zwischenablage kopieren", "⇉"},
    {"Bild aus Zwischenablage einfügen", "⇇"},
    {"Notiz anzeigen", "✎"},
    {"Letzte Annotation anzeigen", "✉"},
    {"Inhalt per Mail verschicken", "@"},
    {"PDF - Eine Seite pro Fenster", "▦"},
    {"An Applikation senden", "⇗"},
    {"", ""},
    {"Stop", "■"},
    {"Start", "▶"},
    {"Pause", "||"},
    {"Mute", "♪"},
    {"Vollbild", "▣"},
    {"", ""},
    {"Erste Seite", "|◀"},
    {"Rückwärts blättern", "◀"},
    {"Vorwärts blättern", "▶"},
    {"Letzte Seite", "▶|"},
    {"Audio Mixer aufrufen", "☰"},
    {"Datei im Postkorb speichern", "⇩"},
    {"Dokument auf Wiedervorlage legen", "☑"},
};

// The bar's order by button number: what a user reaches for most comes
// first (view, the media player, print and mail, note, annotation, follow-up,
// the inbox copy), so that a narrow window hides only the rarer image tools
// behind its extension button. The numbers keep their commands.
const int kLeistenfolge[33] = {1,  2,  8,  9, 4, 5, 20, 21, 22, 23, 24, 25, 26, 12, 17, 19, 15,
                               16, 33, 32, 3, 6, 7, 10, 11, 13, 14, 31, 18, 27, 28, 29, 30};

// The bar's pictures: small enough that image mode's 19 buttons fit a
// viewer of 564 px beside a hit list.
constexpr int kBildgroesse = 18;

// Text, colour and strike-through together make up the cache key. The muted note is kept as
// "♪|#000000|/" and the normal one as "♪|#000000", so neither is returned for the other.
QIcon glyphenbild(const QString& g, const QColor& farbe = Qt::black, bool gestrichen = false) {
    // Drawn once a run: every viewer window shows the same ones. Kept to
    // the end, never destroyed after the application's pixmaps are gone.
    static auto* gemalt = new QHash<QString, QIcon>;
    const QString schluessel = g + QLatin1Char('|') + farbe.name() + (gestrichen ? QStringLiteral("|/") : QString());
    if (const auto da = gemalt->constFind(schluessel); da != gemalt->constEnd()) return *da;
    QPixmap p(kBildgroesse, kBildgroesse);
    p.fill(Qt::transparent);
    QPainter m(&p);
    QFont f = m.font();
    // Glyphs of two characters such as "|◀" or "||" need the smaller font to fit the 18 pixel
    // square; single signs get 14 pixels.
    f.setPixelSize(g.size() > 1 ? 9 : 14);
    m.setFont(f);
    m.setPen(farbe);
    m.drawText(p.rect(), Qt::AlignCenter, g);
    if (gestrichen) {
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(QPen(QColor(200, 0, 0), 2));
        m.drawLine(4, kBildgroesse - 4, kBildgroesse - 4, 4);
    }
    // Painting must be over before the pixmap is copied into the icon, since a pixmap should not
    // be shared while a painter is still active on it.
    m.end();
    return *gemalt->insert(schluessel, QIcon(p));
}

// The media pictures of the image list by number: Stop, Start idle and
// playing, Pause normal and paused, sound on and off, full screen.
QIcon medienbild(int nummer) {
    switch (nummer) {
    case 19: return glyphenbild(QStringLiteral("■"));
    case 20: return glyphenbild(QStringLiteral("▶"));
    case 21: return glyphenbild(QStringLiteral("▶"), QColor(0, 140, 0));
    case 22: return glyphenbild(QStringLiteral("||"));
    case 23: return glyphenbild(QStringLiteral("||"), QColor(220, 120, 0));
    case 24: return glyphenbild(QStringLiteral("♪"));
    case 25: return glyphenbild(QStringLiteral("♪"), Qt::black, true);
    // Number 26 and every number without a case of its own end here, so an unknown number shows
    // the full-screen picture instead of an empty button.
    default: return glyphenbild(QStringLiteral("▣"));
    }
}

// The VB key code of a key press.
int tastencode(const QKeyEvent* e) {
    // Plus and minus are recognised on the number pad alone; the same signs on the main keyboard
    // fall through to 255 and so remain ordinary typing. F1 to F12 become 112 to 123, so F7 gives
    // 112 + 6 = 118.
    const int k = e->key();
    const bool block = e->modifiers() & Qt::KeypadModifier;
    if (k == Qt::Key_Escape) return 27;
    if (k == Qt::Key_Plus && block) return 107;
    if (k == Qt::Key_Minus && block) return 109;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
    // Qt's codes for A to Z and for the digits are the ASCII values, which are the wanted codes
    // already. Digits on the number pad are moved up to 96 and above: a 5 gives 53 from the main
    // row and 101 from the pad.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return block ? 96 + (k - Qt::Key_0) : k;
    switch (k) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    // 255 marks a key without an entry here. It matches no command, so the event filter decides by
    // the key's text whether it goes on to the focused control.
    default: return 255;
    }
}

// Character input still reaches the focused control after a swallowed key-down.
bool istZeicheneingabe(const QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab || k == Qt::Key_Backtab)
        return true;
    // Ctrl with a letter brings no text or a control character, neither of which is printable, so
    // such shortcuts do not count as typing.
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

}  // namespace

// Returns the page to show for a move, while `geaendert` tells the caller whether to act on it. An
// unknown action gives back `seite` with `geaendert` false. MoveFirst reports a change even on
// page 1, whereas MoveNext does so only when the target differs from the current page.
int16_t neueSeite(int aktion, int16_t seite, int16_t blattzahl, bool& geaendert) {
    using platform::imaging::Seitenzug;
    geaendert = false;
    Seitenzug zug;
    switch (aktion) {
    case MoveFirst: zug = Seitenzug::Erste; break;
    case MovePrevious: zug = Seitenzug::Vorige; break;
    case MoveNext: zug = Seitenzug::Naechste; break;
    case MoveLast: zug = Seitenzug::Letzte; break;
    default: return seite;
    }
    const int ziel = platform::imaging::Zielseite(zug, seite, blattzahl);
    // The first and the last page count as a move even when shown.
    geaendert = ziel != seite || zug == Seitenzug::Erste || zug == Seitenzug::Letzte;
    return static_cast<int16_t>(ziel);
}

// When no further step is possible the helper returns no value and the old zoom comes back
// unchanged, so the caller always has a usable number.
double zoomSchritt(double zoom, bool hinein) {
    return platform::imaging::Zoomschritt(zoom, hinein, kTastenzoom).value_or(zoom);
}

// Both limits are excluded although the slider's own range is 5 to 500. A step to 480 moves the
// slider; a step that lands on exactly 500 leaves it where it was.
bool balkenFolgt(double zoom) { return zoom > 5 && zoom < 500; }

// The order of the tests is the priority: a foreign format wins even if the file is also an image,
// and an image wins over the media list. The type is compared with case, so "PDF" gives BrowserPdf
// but "pdf" gives Browser.
Anzeigemodus anzeigemodus(bool fremdformat, bool bild, const QString& typ, const QStringList& mmFormate) {
    if (fremdformat) return Anzeigemodus::Fremd;
    if (bild) return Anzeigemodus::Bild;
    if (mmFormate.contains(typ, Qt::CaseSensitive)) return Anzeigemodus::Medien;
    if (typ != QLatin1String("PDF")) return Anzeigemodus::Browser;
    return Anzeigemodus::BrowserPdf;
}

// Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
// 4.
int gerundet(double wert) { return static_cast<int>(std::nearbyint(wert)); }

// The short side is 8 on any paper; the long side is 14 for Legal and 10 otherwise. Legal upright
// gives 8 x 14, the same sheet in landscape 14 x 8.
QSize seitenbox(int orientation, int paperSize) {
    const int lang = paperSize == platform::print::kLegal ? 14 : 10;
    return orientation == platform::print::kHochformat ? QSize(8, lang) : QSize(lang, 8);
}

// Fits the bitmap into the box with its proportions kept. A bitmap of 1000 x 500 in a box of 800 x
// 1000 compares 1,000,000 with 400,000, so the width fills the box and the result is 800 x 400.
// One of 500 x 1000 compares 500,000 with 800,000 and becomes 500 x 1000. The products are formed
// in 64 bits because large scans could overflow an int. An empty bitmap or box gives an invalid
// size, which also avoids dividing by zero.
QSize druckgroesse(QSize bitmap, QSize box) {
    if (bitmap.isEmpty() || box.isEmpty()) return {};
    // Wider than the box (in proportion): the width fills it.
    if (qint64(bitmap.width()) * box.height() >= qint64(bitmap.height()) * box.width())
        return {box.width(), gerundet(double(bitmap.height()) * box.width() / bitmap.width())};
    return {gerundet(double(bitmap.width()) * box.height() / bitmap.height()), box.height()};
}

QString postkorbName(const QDateTime& zeit, const QString& typ) {
    return platform::text::zeitstempelName(zeit) + QLatin1Char('.') + typ;
}

// Copies under a temporary dot name in the inbox first and renames afterwards, so no half-written
// file ever appears there under its final name. Returns the path really used, which can differ
// from `name` when that was taken; throws when the folder is missing, the copy fails or no name
// can be had.
QString inPostkorbKopieren(const QString& quelle, const QString& postkorb, const QString& name) {
    if (postkorb.isEmpty() || !QFileInfo(postkorb).isDir())
        throw Error(platform::err::PathNotFound, QStringLiteral("Pfad nicht gefunden"));
    const QString temp = postkorb + QStringLiteral("/.") + name + QStringLiteral(".tmp");
    // A temporary file left by an interrupted run has to go first, because QFile::copy refuses to
    // overwrite an existing file.
    QFile::remove(temp);
    if (!QFile::copy(quelle, temp)) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    const QFileInfo i(name);
    const QString endung = i.suffix().isEmpty() ? QString() : QLatin1Char('.') + i.suffix();
    // The plain name is tried first, then numbered ones: if "a.b.tif" is taken, the next tries are
    // "a.b-1.tif" and "a.b-2.tif". Trying the rename itself, rather than asking beforehand whether
    // the name is free, leaves no gap in which another program could take it.
    for (int n = 0; n < 10000; ++n) {
        const QString ziel = postkorb + QLatin1Char('/') +
                             (n == 0 ? name : i.completeBaseName() + QLatin1Char('-') + QString::number(n) + endung);
        // QFile::rename never replaces an existing file.
        if (QFile::rename(temp, ziel)) return ziel;
        // A rename that fails although the target does not exist has some other cause than a taken
        // name, so further numbers would not help and the loop ends in the error below.
        if (!QFileInfo::exists(ziel)) break;
    }
    QFile::remove(temp);
    throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
}

// Shortens Qt's names for the two formats whose type code here has three letters; others are
// passed on in capitals, for example "PNG". A file Qt does not recognise gives an empty string.
QString bildtypVon(const QString& datei) {
    const QByteArray f = QImageReader::imageFormat(datei).toUpper();
    if (f == "JPEG") return QStringLiteral("JPG");
    if (f == "TIFF") return QStringLiteral("TIF");
    return QString::fromLatin1(f);
}

// ---------------------------------------------------------------------------

BildViewer::BildViewer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BildViewer"));
    // It shows a record: another viewer opens cascaded from it.
    core::Platzbedarf_anmelden(*this, {true, {}});
    core::Fensterart_anmelden(*this, core::Fensterart::Dokumentviewer);
    // The object deletes itself after closing, so code that runs later must hold it through a
    // QPointer, as the delayed close in tasteGedrueckt does.
    setAttribute(Qt::WA_DeleteOnClose);
    // The first loop in there already asks seitenansicht_ for its actions, so that member has to
    // be set by now.
    aufbauen();
    // From here on the filter sees the events of the whole application, not just this window's.
    // That is why eventFilter checks for keys whether the receiver lies inside this viewer.
    qApp->installEventFilter(this);
    // Enter in the jump box reaches its default button.
    ui::standardknopfAktivieren(*this);
}

BildViewer::~BildViewer() {
    // Taken off first, so that events raised while things are being released no longer reach a
    // viewer that is half gone.
    qApp->removeEventFilter(this);
    // Going down with the main window, the windows around this one are being
    // destroyed: only this window's own things are let go.
    if (!entladen_) eigenesFreigeben();
}

void BildViewer::aufbauen() {
    resize(760, 560);
    Toolbar1_ = new QToolBar(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setIconSize(QSize(kBildgroesse, kBildgroesse));
    // Not in a main window's dock: a handle would only take a button's room.
    Toolbar1_->setMovable(false);
    for (int i = 1; i <= 33; ++i) {
        const Knopfdaten& k = kKnoepfe[i - 1];
        // The page commands are the page view's actions.
        QAction* a = seitenansicht_->aktion(i);
        // An action supplied by the page view keeps its own handler and is deliberately not
        // connected to Toolbar1_ButtonClick; otherwise one click would run the command twice.
        if (!a) {
            a = new QAction(Toolbar1_);
            if (i == 20 || i == 26)
                a->setSeparator(true);
            else
                connect(a, &QAction::triggered, this, [this, i] { Toolbar1_ButtonClick(i); });
        }
        if (!a->isSeparator()) {
            a->setIcon(glyphenbild(QString::fromUtf8(k.glyphe)));
            a->setText(QString::fromUtf8(k.tip));
            a->setToolTip(QString::fromUtf8(k.tip));
        }
        a->setObjectName(QStringLiteral("Toolbar1(%1)").arg(i));
        // Separator 20, the media buttons, separator 26, the paging buttons and the mixer start
        // hidden.
        a->setVisible(!(i >= 20 && i <= 31));
        knoepfe_.append(a);
    }
    // knoepfe_ stays in number order, which knopf() relies on; only the order on the bar follows
    // kLeistenfolge.
    for (int nr : kLeistenfolge) Toolbar1_->addAction(knoepfe_[nr - 1]);
    // The media buttons' pictures change with the playback state.
    for (const auto& [knopf, bild] : {std::pair{21, 19}, {22, 21}, {23, 22}, {24, 24}, {25, 26}})
        knopfbildSetzen(knopf, bild);
    // The drop-down menus; their commands belong to the annotation and PDF tools.
    auto* menu16 = new QMenu(this);
    menu16->addAction(QStringLiteral("Alle Annotationen anzeigen"));
    menu16->addAction(QStringLiteral("Alle Annotationen schließen"));
    menu16->addSeparator();
    menu16->addAction(QStringLiteral("Neue Annotation erstellen"));
    menu16->addSeparator();
    menu16->addAction(QStringLiteral("Annotation löschen"));
    knoepfe_[15]->setMenu(menu16);
    // The entry's text is the command itself, so a caption changed above must be changed in
    // Annotation_Menue as well. The record is read at the moment of the click, which makes the
    // command apply to the one shown then.
    connect(menu16, &QMenu::triggered, this, [this](QAction* a) {
        Annotation_Menue(a->text(), Annotationsziel{ort_, kennwort_, DokID});
    });
    auto* menu18 = new QMenu(this);
    for (const char* t : {"1 Seite pro Fenster",
                          "2 Seiten pro Fenster",
                          "3 Seiten pro Fenster",
                          "4 Seiten pro Fenster",
                          "-",
                          "Seitenliste anzeigen",
                          "Bookmarks anzeigen",
                          "-",
                          "Zoom Modus",
                          "Verschieben Modus",
                          "-",
                          "Schneller - Modus",
                          "Genauer - Modus",
                          "-",
                          "Bikubischer Filter",
                          "Bilinear Filter",
                          "Kein Filter",
                          "Hohe Qualität",
                          "-",
                          "Suchen...",
                          "Weiter suchen..."}) {
        if (QLatin1String(t) == QLatin1String("-"))
            menu18->addSeparator();
        else
            menu18->addAction(QString::fromUtf8(t));
    }
    knoepfe_[17]->setMenu(menu18);
    // A tool bar has a button widget for an action only after the action was added, so this must
    // come after the loop that fills the bar. The split button keeps the direct click and opens
    // the menu by its arrow.
    for (int i : {16, 18})
        if (auto* b = qobject_cast<QToolButton*>(Toolbar1_->widgetForAction(knoepfe_[i - 1])))
            b->setPopupMode(QToolButton::MenuButtonPopup);

    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1_->setToolTip(QStringLiteral("Springen"));
    StatusBar1_->setSizeGripEnabled(false);
    // Captions and values alternate: places 1, 3 and 5 start empty and take the values. Place 3
    // also shows the playing time in media mode. Object names, like the `panel` argument of
    // ausblenden, count from 1 instead.
    const char* texte[6] = {"Seite", "", "von", "", "Zoomfaktor", ""};
    for (int i = 0; i < 6; ++i) {
        panels_[i] = new QLabel(QString::fromUtf8(texte[i]), StatusBar1_);
        panels_[i]->setObjectName(QStringLiteral("StatusBar1(%1)").arg(i + 1));
        panels_[i]->setMinimumWidth(i % 2 ? 40 : 30);
        // The labels cover the bar and receive the clicks themselves, so each one is watched in
        // addition to the bar.
        panels_[i]->installEventFilter(this);
        StatusBar1_->addWidget(panels_[i]);
    }
    StatusBar1_->installEventFilter(this);

    Frame2_ = new QFrame(this);
    Frame2_->setObjectName(QStringLiteral("Frame2"));
    Frame2_->setGeometry(0, 30, px(735), 400);
    Frame2_->hide();
    const char* tips[4] = {"Erste Seite", "Seite zurückblättern", "Seite vorblättern", "Letzte Seite"};
    const char* glyphen[4] = {"|◀", "◀", "▶", "▶|"};
    for (int i = 0; i < 4; ++i) {
        xpButton_[i] = new QPushButton(QString::fromUtf8(glyphen[i]), Frame2_);
        xpButton_[i]->setObjectName(QStringLiteral("xpButton%1").arg(5 + i));
        xpButton_[i]->setToolTip(QString::fromUtf8(tips[i]));
        // Tops are 330 twips apart and each button is 300 high, so they start at 60, 390, 720 and
        // 1050 with 30 between them.
        xpButton_[i]->setGeometry(px(60), px(60 + 330 * i), px(600), px(300));
        // Without this a click on a paging button would take the keyboard away from the picture.
        xpButton_[i]->setFocusPolicy(Qt::NoFocus);
    }
    connect(xpButton_[0], &QPushButton::clicked, this, &BildViewer::xpButton5_Click);
    connect(xpButton_[1], &QPushButton::clicked, this, &BildViewer::xpButton6_Click);
    connect(xpButton_[2], &QPushButton::clicked, this, &BildViewer::xpButton7_Click);
    connect(xpButton_[3], &QPushButton::clicked, this, &BildViewer::xpButton8_Click);
    sevCheck1_ = new QCheckBox(QStringLiteral("Pan"), Frame2_);
    sevCheck1_->setObjectName(QStringLiteral("sevCheck1"));
    sevCheck1_->setToolTip(QStringLiteral("Auto-Scroll Modus"));
    sevCheck1_->setGeometry(px(30), px(275), px(700), px(240));
    sevCheck1_->hide();
    seitenansicht_->panKnopfSetzen(sevCheck1_);
    connect(sevCheck1_, &QCheckBox::toggled, this, [this] { Pan_umschalten(); });
    FlatScrollbar1_ = new QSlider(Qt::Vertical, Frame2_);
    FlatScrollbar1_->setObjectName(QStringLiteral("FlatScrollbar1"));
    FlatScrollbar1_->setRange(5, 500);
    // A vertical Qt slider normally has its minimum at the bottom; inverted, 5 is at the top and
    // the value grows downwards.
    FlatScrollbar1_->setInvertedAppearance(true);
    FlatScrollbar1_->setGeometry(px(210), px(550), px(300), px(3000));
    connect(FlatScrollbar1_, &QSlider::sliderPressed, this, &BildViewer::Balken_druecken);
    connect(FlatScrollbar1_, &QSlider::sliderReleased, this, &BildViewer::Balken_loslassen);
    connect(FlatScrollbar1_, &QSlider::sliderMoved, this, &BildViewer::Balken_ziehen);
    // Covers clicks beside the handle, the wheel and the keyboard; dragging is left out because
    // sliderMoved deals with it. At this moment Qt has updated sliderPosition() but not yet
    // value(), so reading value() would apply the previous zoom.
    connect(FlatScrollbar1_, &QSlider::actionTriggered, this, [this](int aktion) {
        if (aktion != QAbstractSlider::SliderMove && aktion != QAbstractSlider::SliderNoAction)
            Balken_klick(FlatScrollbar1_->sliderPosition());
    });

    LEAD1_ = seitenansicht_->bildAnlegen(this, QStringLiteral("LEAD1"));
    LEAD1_->setAnzeigegrenze(BildControl::anzeigegrenzeVorgabe());
    // A stored page is shown as far as it reads, and said to be damaged.
    LEAD1_->setBeschaedigtZeigen(true);
    connect(LEAD1_, &BildControl::MouseDown, this, [this](int b, int, double x, double y) { Lupe_druecken(b, x, y); });
    connect(LEAD1_, &BildControl::MouseMove, this, [this](int b, int, double x, double y) { Lupe_ziehen(b, x, y); });
    connect(LEAD1_, &BildControl::MouseUp, this, [this](int b, int, double x, double y) { Lupe_loslassen(b, x, y); });
    connect(LEAD1_, &BildControl::RubberBandDone, this, &BildViewer::Gummiband_fertig);
    // Event code 2 unticks the Pan box. If it was ticked, that emits toggled and thereby runs
    // Pan_umschalten as well.
    connect(LEAD1_, &BildControl::PanWindowEvent, this, [this](int code) {
        if (code == 2) sevCheck1_->setChecked(false);
    });

    WebBrowser1_ = new platform::documents::Dokumentansicht(this);
    WebBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
    // Without a document of its own to focus, the window takes the keyboard.
    setFocusPolicy(Qt::StrongFocus);

    MMFenster_ = new QWidget(this);
    MMFenster_->setObjectName(QStringLiteral("MMFenster"));
    // A child widget paints its palette's window colour only with this switched on; without it the
    // black background would not appear.
    MMFenster_->setAutoFillBackground(true);
    QPalette pal = MMFenster_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    MMFenster_->setPalette(pal);
    MMFenster_->setFocusPolicy(Qt::StrongFocus);
    MMFenster_->hide();
    Label4_ = new QLabel(QStringLiteral("Soundfile - Keine Bildanzeige"), MMFenster_);
    Label4_->setObjectName(QStringLiteral("Label4"));
    Label4_->move(20, 20);
    Label4_->adjustSize();
    Label4_->hide();

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1_, &QTimer::timeout, this, &BildViewer::Timer1_Timer);

    // Follow-up and image-settings panels.
    panelsAufbauen();

    // Jump frame "Springe zu Seite".
    Frame4_ = new QFrame(this);
    Frame4_->setObjectName(QStringLiteral("Frame4"));
    Frame4_->setFrameShape(QFrame::Box);
    Frame4_->setAutoFillBackground(true);
    Frame4_->resize(170, 56);
    auto* titel = new QLabel(QStringLiteral("Springe zu Seite"), Frame4_);
    titel->move(6, 4);
    Text7_ = new QLineEdit(Frame4_);
    Text7_->setObjectName(QStringLiteral("Text7"));
    // Four digits give at most 9999, which fits the 16-bit page numbers.
    Text7_->setMaxLength(4);
    Text7_->setGeometry(6, 26, 60, 22);
    Text7_->installEventFilter(this);
    xpButton9_ = new QPushButton(QStringLiteral("OK"), Frame4_);
    xpButton9_->setObjectName(QStringLiteral("xpButton9"));
    xpButton9_->setGeometry(72, 26, 50, 22);
    xpButton3_ = new QPushButton(QStringLiteral("X"), Frame4_);
    xpButton3_->setObjectName(QStringLiteral("xpButton3"));
    xpButton3_->setGeometry(128, 26, 30, 22);
    QPalette rot = xpButton3_->palette();
    rot.setColor(QPalette::ButtonText, Qt::red);
    xpButton3_->setPalette(rot);
    connect(xpButton9_, &QPushButton::clicked, this, &BildViewer::xpButton9_Click);
    connect(xpButton3_, &QPushButton::clicked, this, &BildViewer::xpButton3_Click);
    connect(Text7_, &QLineEdit::returnPressed, this, &BildViewer::xpButton9_Click);
    Frame4_->hide();
}

QAction* BildViewer::knopf(int index) const {
    return index >= 1 && index <= knoepfe_.size() ? knoepfe_[index - 1] : nullptr;
}

// Despite the name, true shows the panel and false hides it. `panel` counts from 1 and is not
// checked.
void BildViewer::ausblenden(int panel, bool sichtbar) { panels_[panel - 1]->setVisible(sichtbar); }

// The number is stored on the action because an icon cannot be asked later which picture it is;
// knopfbild reads it back. An index without a button is ignored.
void BildViewer::knopfbildSetzen(int index, int bild) {
    QAction* a = knopf(index);
    if (!a) return;
    a->setProperty("Bild", bild);
    a->setIcon(medienbild(bild));
}

// 0 means that there is no such button or that no picture number was ever set for it.
int BildViewer::knopfbild(int index) const {
    const QAction* a = knopf(index);
    return a ? a->property("Bild").toInt() : 0;
}

QString Schadenshinweis(const QString& name) {
    return QStringLiteral("Das Bild %1 ist beschädigt: es wird gezeigt, so weit es gelesen werden kann.").arg(name);
}

// Replaces the paths and file names of working copies in a message by the record's name. Whole
// paths must go first: with "/tmp/a1.tif" the other order would replace just "a1.tif", leave
// "/tmp/" standing and keep the path from matching any more. Empty entries are skipped because an
// empty search text matches at every position.
QString mitSatzname(QString text, const QStringList& dateien, const QString& satz) {
    for (const QString& d : dateien)
        if (!d.isEmpty()) text.replace(d, satz);
    for (const QString& d : dateien) {
        const QString name = QFileInfo(d).fileName();
        if (!name.isEmpty()) text.replace(name, satz);
    }
    return text;
}

QString BildViewer::satzname() {
    // The name is looked up in the archive on first use and then kept, so satzname_ must be
    // emptied before another record's name can appear. An empty result is not remembered and is
    // looked up again next time.
    if (satzname_.isEmpty()) satzname_ = archives::Satzname(ort_, kennwort_, DokID);
    return satzname_;
}

void BildViewer::schadenMelden() {
    // A picture that read completely stays silent. Otherwise the pointer is put back first, so
    // that the message is not shown under an hourglass.
    if (!LEAD1_->beschaedigt()) return;
    ui::mauszeigerZuruecksetzen();
    ui::MsgBox(Schadenshinweis(satzname()), ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Hinweis"));
}

void BildViewer::fehlerMelden(long nummer, const QString& text) {
    // An error can arrive in the middle of a long step, so the hourglass is removed before the box
    // waits for the user.
    ui::mauszeigerZuruecksetzen();
    // The window's copies of the record mean nothing to the user.
    const QString gesagt = mitSatzname(
        text, eigeneDateien_ + QStringList{DokDatei, DokPfad, mediendatei_, fremdDatei_, kopie_}, satzname());
    ui::Fehlermeldung(
        nummer,
        platform::Meldetext("Es ist der Fehler Nr. %1 - %2 aufgetreten.").arg(platform::Zahl{nummer}).arg(gesagt),
        ui::vbCritical, "Fehler");
}

// ---------------------------------------------------------------------------
// Tool bar.

platform::imaging::Seitenansicht* BildViewer::seitenansichtAnlegen() {
    platform::imaging::Seitenansicht::Einrichtung e;
    // The page view gets the address of the global flag, not a copy, so switching the magnifier
    // here switches it for everything that reads the flag.
    e.lupeAktiv = &globLupeAktiv;
    e.lupenregel = platform::imaging::Seitenansicht::Lupenregel::Programmweit;
    // Called whenever the shape is needed, so magnifier settings changed while the window is open
    // take effect without building it again.
    e.lupenbild = [] {
        return platform::imaging::Lupenbild{core::globLupenbreite, core::globLupenhoehe, core::globZoomFaktor,
                                            core::globLupenform, static_cast<int>(core::globLupenstil)};
    };
    // Page commands bypass the wait in Toolbar1_ButtonClick and therefore bring their own.
    e.vorher = [this] { satzAbwarten(); };
    e.fehler = [] { core::Befehlsfehler_melden(); };
    auto* ansicht = new platform::imaging::Seitenansicht(this, std::move(e));
    // The slider follows a zoom step inside its range, and every fit.
    connect(ansicht, &platform::imaging::Seitenansicht::zoomGesetzt, this, [this](double zoom, int nummer) {
        // A fit passes whatever its zoom is, and QSlider clamps the value: with the range 5 to
        // 500, a fit at 3 percent puts the slider on 5, while a zoom step to 3 percent leaves it
        // alone.
        if (nummer > platform::imaging::ZoomKleiner || balkenFolgt(zoom)) FlatScrollbar1_->setValue(gerundet(zoom));
    });
    return ansicht;
}

// Runs the command of a button by its number. Page commands are handed to the page view's action
// and end there. For the others, `break` goes on to the closing part, which restores Pan and the
// pointer, while `return` skips it.
void BildViewer::Toolbar1_ButtonClick(int index) {
    if (QAction* a = seitenansicht_->aktion(index)) {
        a->trigger();
        return;
    }
    satzAbwarten();
    // Remembered because a command may switch Pan off; the closing part after the switch turns it
    // on again.
    const bool panWar = sevCheck1_->isChecked();
    try {
        switch (index) {
        case 11:
            Frame1_->move(Frame2_->width() + px(10), Toolbar1_->height() + px(10));
            Frame1_->show();
            Frame1_->raise();
            break;
        case 12: drucken(); break;
        case 13:
            if (!IstBildModus) break;
            ui::sanduhr(true);
            LEAD1_->CopyToClipboard(11);
            break;
        case 14:
            if (!IstBildModus) break;
            // The first call only tests whether the clipboard holds something usable; the second
            // one really pastes it.
            if (LEAD1_->PasteFromClipboard(BildControl::PasteTest) != 0) {
                LEAD1_->PasteFromClipboard(0);
            } else {
                ui::MsgBox(QStringLiteral("Datenimport aus Zwischenablage ist nicht möglich!"), ui::vbOKOnly,
                           ui::kStandardTitel);
            }
            break;
        case 15: notizZeigen(); break;
        case 16: Letzte_Annotation_anzeigen(Annotationsziel{ort_, kennwort_, DokID}); break;
        case 17:
            if (!core::globRechtMail) {
                ui::MsgBox(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."),
                           ui::vbInformation, QStringLiteral("User-Status"));
                return;
            }
            mailen();
            break;
        case 19:
            if (modus_ != Anzeigemodus::Browser && modus_ != Anzeigemodus::BrowserPdf) break;
            anApplikation();
            // A spreadsheet's window is gone by now.
            if (DokTyp == QLatin1String("XLS")) return;
            break;
        case 21:
            if (!IstMedienModus) break;
            medienknoepfe().stoppen();
            FlatScrollbar1_->setValue(0);
            panels_[3]->setText(QStringLiteral("00:00"));
            break;
        case 22:
            if (!IstMedienModus) break;
            medienknoepfe().starten();
            break;
        case 25:
            if (IstMedienModus) core::MMPlayFullscreen(true);
            break;
        case 32: inPostkorb(); break;
        case 31:
            // The audio mixer window, where one is registered.
            core::Fenster_oeffnen(QStringLiteral("FrmMxr"));
            break;
        case 23:
            // Pause and Mute keep the pointer and the navigator as they are.
            if (!IstMedienModus) return;
            medienknoepfe().pausieren();
            return;
        case 24:
            if (!IstMedienModus) return;
            medienknoepfe().tonUmschalten();
            return;
        case 33:
            if (wiedervorlagepanel()->isVisible()) {
                Picture1_->hide();
            } else {
                Picture1_->show();
                Picture1_->raise();
                // The text at opening is the reference for Escape: only a keyword that differs
                // from it leads to the question about discarding.
                stichwortGezeigt_ = Text1_->text();
                Text1_->setFocus();
            }
            break;
        default: break;
        }
        if (panWar) {
            sevCheck1_->setChecked(true);
            // setChecked emits toggled only when the state changes. If the command left the box
            // ticked nothing would be emitted, so the pan window is brought up to date by this
            // direct call.
            Pan_umschalten();
        }
        ui::mauszeigerZuruecksetzen();
    } catch (...) {
        ui::mauszeigerZuruecksetzen();
        core::Befehlsfehler_melden();
    }
}

// ---------------------------------------------------------------------------
// Magnifier, rubber band, pan and the zoom bar.

int16_t BildViewer::Lupe_bewegen(float& x, float& y) { return viewer::Lupe_bewegen(*LEAD1_, x, y); }

void BildViewer::Lupe_druecken(int knopf, double x, double y) { Maus_druecken(*LEAD1_, knopf, x, y); }

void BildViewer::Lupe_ziehen(int knopf, double x, double y) { Maus_ziehen(*LEAD1_, knopf, x, y); }

void BildViewer::Lupe_loslassen(int knopf, double, double) { Maus_loslassen(*LEAD1_, knopf); }

void BildViewer::Gummiband_fertig() {
    // In the viewer the slider follows a zoom below 500 %.
    if (Gummiband_zoomen(*LEAD1_) && LEAD1_->ZoomFactor() < 500)
        FlatScrollbar1_->setValue(gerundet(LEAD1_->ZoomFactor()));
}

void BildViewer::Pan_umschalten() { seitenansicht_->panUmschalten(); }

// First of three steps when the position of a medium is dragged: pressing stops the timer and
// pauses, moving only shows the time as a tooltip, and letting go plays from the chosen place and
// restarts the timer. For images pressing does nothing.
void BildViewer::Balken_druecken() {
    if (!IstMedienModus) return;
    Timer1_->stop();
    core::MMPause();
}

void BildViewer::Balken_ziehen(int wert) {
    if (IstMedienModus) {
        FlatScrollbar1_->setToolTip(core::MMTimeText(wert));
        return;
    }
    try {
        // A picture follows the handle while it is being dragged; the final zoom is set once more
        // through Balken_klick on release. A failing step is logged and the drag goes on.
        LEAD1_->setZoomFactor(wert);
    } catch (const std::exception&) {
        platform::log::verschluckt("Zoom vom Schieber übernehmen");
    }
}

void BildViewer::Balken_loslassen() {
    if (IstMedienModus) {
        core::MMPlay(FlatScrollbar1_->value());
        // The slider takes the position the player reports after the start, which may differ a
        // little from the place where the handle was dropped.
        FlatScrollbar1_->setValue(static_cast<int>(core::MMGetPosition()));
        Timer1_->start(100);
        // Playback runs again after a drag even if it was paused before, so the Start button gets
        // its "playing" picture.
        knopfbildSetzen(22, 21);
        MMFenster_->setFocus();
        return;
    }
    if (IstBildModus) {
        Balken_klick(FlatScrollbar1_->value());
        LEAD1_->setFocus();
    }
}

// Sets a zoom chosen on the slider, for clicks as well as at the end of a drag. In media mode it
// does nothing, so a click beside the handle does not move the playback.
void BildViewer::Balken_klick(int wert) {
    if (!IstBildModus) return;
    try {
        LEAD1_->setAutoRepaint(true);
        // The mode goes to FitZoom before the factor is set, so that an earlier fit to page or
        // width does not compete with the chosen zoom.
        LEAD1_->setFitMode(BildControl::FitZoom);
        LEAD1_->setZoomFactor(wert);
        LEAD1_->Repaint();
    } catch (const std::exception&) {
        platform::log::verschluckt("Zoom vom Schieber übernehmen");
    }
}

void BildViewer::Timer1_Timer() {
    // While the user holds the handle its place belongs to the user; a tick must not pull it back
    // to the playing position.
    if (!IstMedienModus || FlatScrollbar1_->isSliderDown()) return;
    const long pos = core::MMGetPosition();
    panels_[3]->setText(core::MMTimeText(pos));
    FlatScrollbar1_->setValue(static_cast<int>(pos));
}

// ---------------------------------------------------------------------------
// Keys, layout, activation and unload.

void BildViewer::zoomen(bool hinein) {
    // No value means that the step was not made, and then the slider stays too.
    const std::optional<double> neu = seitenansicht_->zoomen(hinein, kTastenzoom);
    if (neu && balkenFolgt(*neu)) FlatScrollbar1_->setValue(gerundet(*neu));
}

// Runs the command for a key code; true means the key is used up, false lets it go on to the
// focused control. An exception also counts as used up and is not reported, but the pointer is put
// back.
bool BildViewer::tasteGedrueckt(int code) {
    const bool bild = LEAD1_->hatBitmap();
    try {
        switch (code) {
        case 27:
            // A follow-up keyword typed and not yet given its day.
            if (Picture1_ && Picture1_->isVisible() && Text1_->text() != stichwortGezeigt_ &&
                !ui::Verwerfen_bestaetigt())
                return true;
            // The close waits for the next turn of the event loop because this code runs inside
            // the filter for the very key event being delivered. The QPointer covers the case that
            // the viewer is gone by then. Inside the main window the frame is closed, and the
            // viewer with it.
            QTimer::singleShot(0, this, [p = QPointer<BildViewer>(this)] {
                if (!p) return;
                if (auto* sub = qobject_cast<QMdiSubWindow*>(p->parentWidget()))
                    sub->close();
                else
                    p->close();
            });
            return true;
        case 107:
        case 123:
            // Without a picture F12 is still used up, but the pad's plus returns false and can be
            // typed as a character. F11 and the pad's minus below behave the same way.
            if (!bild) return code == 123;
            zoomen(true);
            return true;
        case 109:
        case 122:
            if (!bild) return code == 122;
            zoomen(false);
            return true;
        case 112: core::Fenster_oeffnen(QStringLiteral("Funktionstasten2")); return true;
        case 113:
            if (bild) seitenansicht_->invertieren();
            return true;
        case 114: notizZeigen(); return true;
        case 118:
            // F7 and F8 are passed on when there is no picture, unlike F2 and F9, which are used
            // up in either case.
            if (!bild) return false;
            FlatScrollbar1_->setValue(gerundet(seitenansicht_->einpassen(BildControl::FitSeite)));
            return true;
        case 119:
            if (!bild) return false;
            ui::sanduhr(true);
            seitenansicht_->drehen(90);
            ui::mauszeigerZuruecksetzen();
            return true;
        case 120:
            if (bild) seitenansicht_->kippen();
            return true;
        default: return true;
        }
    } catch (const std::exception&) {
        ui::mauszeigerZuruecksetzen();
        return true;
    }
}

// Checks in a fixed order: the panels first, then the jump box, Escape, the image keys and finally
// clicks on the status bar. Returning true ends the event at that point.
bool BildViewer::eventFilter(QObject* o, QEvent* e) {
    if (panelEreignis(o, e)) return true;
    // The jump box takes digits and Backspace only.
    if (o == Text7_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        const bool ziffer = t.size() == 1 && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9');
        // Keys without text, such as the arrows, pass this test; Return must pass because it
        // triggers the jump.
        if (!t.isEmpty() && !ziffer && k->key() != Qt::Key_Backspace && k->key() != Qt::Key_Return &&
            k->key() != Qt::Key_Enter)
            return true;
    }
    // Escape closes the window in every mode, as the manual's key table says;
    // the other keys act in image mode only.
    if (e->type() == QEvent::KeyPress && !IstBildModus && !entladen_ &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && (w == this || isAncestorOf(w))) return tasteGedrueckt(27);
    }
    if (e->type() == QEvent::KeyPress && IstBildModus && !entladen_) {
        // The application filter also sees a key when it arrives at the native window object,
        // which is no QWidget. The cast gives null for it, so the command does not already run
        // there but waits for the widget.
        auto* w = qobject_cast<QWidget*>(o);
        if (w && (w == this || isAncestorOf(w))) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int code = tastencode(k);
            const bool tabelle = code == 27 || code == 107 || code == 109 || (code >= 112 && code <= 114) ||
                                 (code >= 118 && code <= 120) || code == 122 || code == 123;
            if (!tabelle) {
                // This keeps text fields usable in image mode: a digit for the jump box has code
                // 48 to 57, is no command and goes through. An arrow key is neither command nor
                // text and is swallowed.
                if (istZeicheneingabe(k)) return false;
                return true;
            }
            return tasteGedrueckt(code);
        }
    }
    if (e->type() == QEvent::MouseButtonPress &&
        (o == StatusBar1_ || (o->parent() == StatusBar1_ && qobject_cast<QLabel*>(o)))) {
        StatusBar1_PanelClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

int BildViewer::fensterHoeheTwips() const {
    // In the main window's area the outer frame with its title bar counts, not the viewer's own
    // surface. The fixed allowances in Form_Resize are taken off this larger size.
    const QWidget* r = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    return tw(r->frameGeometry().height());
}

int BildViewer::fensterBreiteTwips() const {
    const QWidget* r = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    return tw(r->frameGeometry().width());
}

void BildViewer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

// Lays out bars, navigator and the surface of the current mode from the outer frame size in twips.
// With H = 6000, tool bar 450 and status bar 300 the navigator becomes 5250 high, the surface 6000
// - (750 + 620) = 4630 and the slider, starting at 550, 6000 - (450 + 550 + 1000) = 4000.
void BildViewer::Form_Resize() {
    // Tool bar and status bar are the window's own edges.
    Toolbar1_->setGeometry(0, 0, width(), Toolbar1_->sizeHint().height());
    const int sbH = StatusBar1_->sizeHint().height();
    StatusBar1_->setGeometry(0, height() - sbH, width(), sbH);

    const int H = fensterHoeheTwips();
    const int W = fensterBreiteTwips();
    const int tb = tw(Toolbar1_->height());
    const int sb = tw(sbH);
    // Each size is set on its own; one that cannot be set leaves the last one.
    const auto hoehe = [](QWidget* w, int twips) {
        if (twips > 0) w->resize(w->width(), px(twips));
    };
    const auto breite = [](QWidget* w, int twips) {
        if (twips > 0) w->resize(px(twips), w->height());
    };
    hoehe(FlatScrollbar1_, H - (tb + tw(FlatScrollbar1_->y()) + 1000));
    // At this height or less only the bars and the slider are adjusted; navigator and surface keep
    // their last geometry.
    if (H <= 1380) return;
    const int frame2W = tw(Frame2_->width());
    if (IstBildModus || IstMedienModus) {
        Frame2_->move(0, px(tb - 70));
        hoehe(Frame2_, H - (tb + sb));
    }
    QWidget* flaeche = IstBildModus     ? static_cast<QWidget*>(LEAD1_)
                       : IstMedienModus ? MMFenster_
                                        : static_cast<QWidget*>(WebBrowser1_);
    if (IstBildModus || IstMedienModus) {
        flaeche->move(px(frame2W), px(tb + 50));
        breite(flaeche, W - 100 - frame2W);
    } else {
        // Document modes have no navigator beside them, so the view starts near the left edge and
        // takes almost the full width.
        flaeche->move(px(5), px(tb + 50));
        breite(flaeche, W - 100);
    }
    hoehe(flaeche, H - (tb + sb + 620));
    if (IstBildModus)
        LEAD1_->Repaint();
    else if (IstMedienModus)
        core::MMSetDestination(0, 0, MMFenster_->width(), MMFenster_->height());
}

void BildViewer::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The event comes for losing activation as well as for gaining it; only the gain matters here.
    if (e->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // Every MDI child hears the main window's activation; only the active
    // child is the viewer that became active.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub) return;
    Form_Activate();
}

void BildViewer::tastaturNehmen() {
    QWidget* ziel = IstBildModus     ? static_cast<QWidget*>(LEAD1_)
                    : IstMedienModus ? MMFenster_
                                     : WebBrowser1_->currentWidget();
    // The document view may have no current widget, and a hidden one or one without a focus policy
    // cannot take the keyboard. The viewer itself then takes it, so that its keys, Escape above
    // all, keep working.
    if (!ziel || ziel->isHidden() || ziel->focusPolicy() == Qt::NoFocus) ziel = this;
    ziel->setFocus(Qt::ActiveWindowFocusReason);
}

void BildViewer::Form_Activate() {
    // Only a viewer in image mode announces itself in the globals; in other modes they keep what
    // was set last.
    if (!IstBildModus || entladen_) return;
    core::globIstBild = true;
    core::globDocTyp = DokTyp;
}

void BildViewer::closeEvent(QCloseEvent* e) {
    // Unloading comes before the event is accepted, because the object is deleted after an
    // accepted close. The close is not refused here; the question about unsaved input is asked
    // earlier, at the Escape key.
    Form_Unload();
    e->accept();
}

void BildViewer::Form_Unload() {
    // Makes a second call harmless, and the flag is set before anything else: closing other
    // windows below can activate or address this one, and Form_Activate and the key handling then
    // stay out of it.
    if (entladen_) return;
    entladen_ = true;
    Timer1_->stop();
    platzSpeichern();
    core::Haftnotiz_entladen();
    core::globNotizOffen = Haftnotiz_offen() != nullptr;  // stays when its text could not be written
    // Annotation windows are found by their caption, so a changed title would leave them open.
    // Both lists walked here are copies, which allows windows to disappear during the loops.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window() && w->isVisible() && w->windowTitle().contains(QLatin1String("Annotation"))) w->close();
    // Windows inside the main window's area are children, not top-level widgets, so the loop above
    // misses them. Without such an area this part is skipped.
    if (auto* bereich = core::fMdiBereich())
        for (QMdiSubWindow* s : bereich->subWindowList())
            if (s->widget() != this && s->windowTitle().contains(QLatin1String("Annotation"))) s->close();
    eigenesFreigeben();
}

// Called at the end of Form_Unload, or by the destructor when no close came before. It touches no
// other window, which is what makes it usable while the main window is being torn down.
void BildViewer::eigenesFreigeben() {
    entladen_ = true;
    Timer1_->stop();
    // Its files are written before they are removed.
    satzleser_.reset();
    if (IstMedienModus) {
        core::MMStop();
        core::MMClose();
    }
    // The pan window shows the same picture, so it goes before the bitmap is freed.
    LEAD1_->ShowPanWindow(false);
    LEAD1_->FreeBitmap();
    // The document is let go before its file is deleted, since Windows does not remove a file that
    // is still open. A file that cannot be removed is passed over without a message.
    WebBrowser1_->Unload();
    // Only this window's own files; the others' stay where they are.
    for (const QString& d : std::as_const(eigeneDateien_)) QFile::remove(d);
}

}  // namespace viewer
