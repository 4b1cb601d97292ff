/*
 * Shows one archived mail in a window of the MDI area, with side panels for attachments and
 * follow-up. MailViewer_oeffnen builds the widget, puts it into a subwindow and calls Form_Load,
 * which copies the current archive from the core globals into members, restores the splitter and
 * fills the fields. From then on the window works with its own copies, so several viewers can show
 * mails of different archives. Form_Resize computes the layout from the splitter position and from
 * which panels are hidden, and has to run after either changes. closeEvent stores the position and
 * removes the temporary copies.
 */
#include "mail/MailViewer.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "archives/Archivformat.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Fensterplatz.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "core/Texterfassung.h"
#include "core/Wiedervorlage.h"
#include "mail/Mailarchiv.h"
#include "mainwindow/frmMDI.h"
#include "platform/documents/HtmlAnsicht.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/profile/Profile.h"
#include "platform/text/Ansi.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace mail {

namespace dao = platform::dao;
using namespace platform::ui;
using platform::Error;
using platform::text::vbCrLf;

namespace {

// Height of the blue header. The constructor sizes the header with it, and Form_Resize starts the
// mail body, the splitter and the attachment panel at the same height, so they move together when
// it changes.
constexpr int kHeaderTwips = 2310;

// Positions in this window are written in twips, 1440 to the inch. At 96 dpi that is 15 to the
// pixel, so the header's 2310 twips are 154 pixels.
int px(int twips) { return twipsZuPixel(twips); }

// A failing step is passed over; the window stays usable.
using platform::log::still;

// A missing column and a Null both come back as an empty string, so callers can pass the result
// straight to a control.
QString text(const QVariantMap& z, const QString& feld) {
    const QVariant v = z.value(feld);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Position and size are twips. The box is read-only but can still take the focus, which is why
// Escape has to be caught for it in eventFilter.
QPlainTextEdit* kopffeld(QWidget* eltern, const char* name, int links, int oben, int breite, int hoehe) {
    auto* t = new QPlainTextEdit(eltern);
    t->setObjectName(QLatin1String(name));
    t->setReadOnly(true);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A one-line box has no room for a horizontal scroll bar (it stayed over
    // the text after the box had been narrow while the window opened): an
    // address longer than the box breaks into the next line.
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // One line fits the box's design height without a scroll bar.
    t->document()->setDocumentMargin(1);
    t->setGeometry(px(links), px(oben), px(breite), px(hoehe));
    return t;
}

// Only the position is set here. A caller that changes the font afterwards calls adjustSize, so
// that the geometry matches the new text.
QLabel* beschriftung(QWidget* eltern, const char* name, const QString& text, int links, int oben) {
    auto* l = new QLabel(text, eltern);
    l->setObjectName(QLatin1String(name));
    l->move(px(links), px(oben));
    return l;
}

enum class Knopfbild { Drucken, Weiterleiten, Wiedervorlage, Anlagen };

// The header buttons' pictures, drawn on a 32 x 32 grid.
QPixmap knopfbild(Knopfbild art, int groesse) {
    QPixmap pm(groesse, groesse);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below use coordinates from 0 to 32 whatever the target size: with groesse 28 the
    // factor is 0.875, and a point at 16 lands on pixel 14.
    p.scale(groesse / 32.0, groesse / 32.0);
    const QColor umriss(0x30, 0x3A, 0x48);
    p.setPen(QPen(umriss, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (art) {
    case Knopfbild::Drucken:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));  // the sheet going in
        p.setBrush(QColor(0x56, 0x7E, 0xB4));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 20, 16, 9));  // the printed sheet
        p.drawLine(QPointF(11, 24), QPointF(21, 24));
        p.drawLine(QPointF(11, 26.5), QPointF(18, 26.5));
        p.setBrush(QColor(0x3C, 0xB0, 0x4A));
        p.drawEllipse(QRectF(24, 15, 3, 3));
        break;
    case Knopfbild::Weiterleiten: {
        p.setBrush(QColor(0xFF, 0xF4, 0xD6));
        p.drawRect(QRectF(2, 8, 21, 15));
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(12.5, 17), QPointF(23, 8)}));
        QPainterPath pfeil;
        pfeil.moveTo(15, 20);
        pfeil.lineTo(23, 20);
        pfeil.lineTo(23, 15);
        pfeil.lineTo(31, 23);
        pfeil.lineTo(23, 31);
        pfeil.lineTo(23, 26);
        pfeil.lineTo(15, 26);
        pfeil.closeSubpath();
        p.setBrush(QColor(0x2E, 0x9E, 0x3E));
        p.drawPath(pfeil);
        break;
    }
    case Knopfbild::Wiedervorlage:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 24, 23));
        p.setBrush(QColor(0xD2, 0x3C, 0x32));
        p.drawRect(QRectF(3, 5, 24, 6));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(9, 2.5), QPointF(9, 7.5));
        p.drawLine(QPointF(21, 2.5), QPointF(21, 7.5));
        p.setBrush(QColor(0xFF, 0xF4, 0xD6));
        p.drawEllipse(QRectF(15, 15, 15, 15));  // the clock of the due date
        p.drawLine(QPointF(22.5, 22.5), QPointF(22.5, 17.5));
        p.drawLine(QPointF(22.5, 22.5), QPointF(26, 24));
        break;
    case Knopfbild::Anlagen: {
        // A paper clip: three straight runs joined by half turns.
        QPainterPath klammer;
        klammer.moveTo(13, 10);
        klammer.lineTo(13, 23);
        // arcTo counts degrees counter-clockwise from three o'clock. Starting at 180 with a sweep
        // of 180 it runs through the bottom, here from (13, 23) to (21, 23); the arc that starts
        // at 0 runs over the top instead.
        klammer.arcTo(QRectF(13, 19, 8, 8), 180, 180);
        klammer.lineTo(21, 6);
        klammer.arcTo(QRectF(8, 1, 13, 10), 0, 180);
        klammer.lineTo(8, 25);
        klammer.arcTo(QRectF(8, 20, 17, 11), 180, 180);
        klammer.lineTo(25, 9);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x2F, 0x6D, 0xC0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(klammer);
        break;
    }
    }
    return pm;
}

QPushButton* kopfknopf(QWidget* eltern, const char* name, const char* label, const QString& text, int links, int oben,
                       Knopfbild art) {
    // The button itself has neither icon nor text. Picture and caption are two child labels, which
    // kopfknopfBreite and Kopfknoepfe_einpassen find again through findChildren.
    auto* b = new QPushButton(eltern);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(px(links), px(oben), px(750), px(750));
    // The picture above the caption.
    auto* bild = new QLabel(b);
    bild->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Leaves 22 pixels for the caption, but never makes the picture smaller than 16: a button 50
    // pixels high gets a picture of 28.
    const int seite = std::max(16, b->height() - 22);
    bild->setPixmap(knopfbild(art, seite));
    bild->setGeometry(0, 3, b->width(), seite);
    // Without this attribute the label would take the mouse clicks and the button beneath would
    // not react; the same holds for the caption.
    bild->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* l = new QLabel(text, b);
    l->setObjectName(QLatin1String(label));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    l->setGeometry(0, 0, b->width(), b->height() - 2);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

// The caption in the window's own type: a button too narrow for it widens,
// its picture and caption with it.
int kopfknopfBreite(QPushButton* b) {
    int breite = b->width();
    // The picture label has no text and is skipped. A caption 60 pixels wide needs 68 with its
    // margin, so a button of 50 would report 68.
    for (const QLabel* l : b->findChildren<QLabel*>())
        if (!l->text().isEmpty()) breite = std::max(breite, l->fontMetrics().horizontalAdvance(l->text()) + 8);
    return breite;
}

}  // namespace

// Builds the controls only; no mail is read here. The window becomes usable through Form_Load,
// which MailViewer_oeffnen calls after the subwindow exists.
MailViewer::MailViewer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MailViewer"));
    // It shows a record: another viewer opens cascaded from it.
    core::Platzbedarf_anmelden(*this, {true, {}});
    setWindowTitle(QStringLiteral("Mail-Viewer"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    resize(px(14775), px(9855));

    Picture2 = new QFrame(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setAutoFillBackground(true);
    QPalette kopf = Picture2->palette();
    kopf.setColor(QPalette::Window, QColor(0xA5, 0xC4, 0xF1));
    Picture2->setPalette(kopf);
    Picture2->setGeometry(0, 0, px(13785), px(kHeaderTwips));
    xpButton1 = kopfknopf(Picture2, "xpButton1", "Label13", QStringLiteral("Drucken"), 120, 60, Knopfbild::Drucken);
    xpButton9 =
        kopfknopf(Picture2, "xpButton9", "Label12", QStringLiteral("Weiterleiten"), 1125, 60, Knopfbild::Weiterleiten);
    xpButton10 = kopfknopf(Picture2, "xpButton10", "Label14", QStringLiteral("Wiedervorlage"), 120, 1080,
                           Knopfbild::Wiedervorlage);
    xpButton2 = kopfknopf(Picture2, "xpButton2", "Label15", QStringLiteral("Anlagen"), 1125, 1095, Knopfbild::Anlagen);
    // kopfknopf returns only the button, so its caption is looked up by name.
    Label15 = xpButton2->findChild<QLabel*>(QStringLiteral("Label15"));
    xpButton2->setVisible(false);
    // Hidden explicitly, so it does not reappear when its button is shown. That is why fuellen has
    // to switch button and label both.
    Label15->setVisible(false);
    auto* linie = new QFrame(Picture2);
    linie->setObjectName(QStringLiteral("Line3D1"));
    linie->setFrameShape(QFrame::VLine);
    linie->setFrameShadow(QFrame::Sunken);
    linie->setGeometry(px(1965), 0, px(180), px(2370));

    Text1 = kopffeld(Picture2, "Text1", 3420, 120, 3780, 360);
    Text2 = kopffeld(Picture2, "Text2", 8265, 150, 5310, 360);
    Text6 = kopffeld(Picture2, "Text6", 3420, 540, 3780, 360);
    Text7 = kopffeld(Picture2, "Text7", 8265, 555, 5310, 360);
    Text3 = kopffeld(Picture2, "Text3", 3420, 975, 10155, 375);
    Text4 = kopffeld(Picture2, "Text4", 3420, 1395, 10155, 375);
    beschriftung(Picture2, "Label1", QStringLiteral("Absender"), 2300, 160);
    beschriftung(Picture2, "Label2", QStringLiteral("Adresse"), 7350, 190);
    beschriftung(Picture2, "Label5", QStringLiteral("Empfänger"), 2300, 580);
    beschriftung(Picture2, "Label6", QStringLiteral("Adresse"), 7350, 595);
    beschriftung(Picture2, "Label3", QStringLiteral("CC"), 2300, 1015);
    beschriftung(Picture2, "Label4", QStringLiteral("Betreff"), 2300, 1435);
    Label8 = beschriftung(Picture2, "Label8", QStringLiteral("Gesendet:"), 10680, 1875);
    Label9 = new QLabel(Picture2);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for a full date and time in the label's own font, so that a larger font does not
    // cut off the seconds.
    Label9->setGeometry(
        px(11805), px(1875),
        std::max(px(1725), Label9->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 6),
        px(300));

    // Must run after the last child of the header has been created: it moves the children it
    // finds, and one added later would stay under the widened buttons.
    Kopfknoepfe_einpassen(linie);

    WebBrowser1 = new platform::documents::HtmlAnsicht(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    Text5 = new QPlainTextEdit(this);
    Text5->setObjectName(QStringLiteral("Text5"));
    Text5->setReadOnly(true);
    // Filled piece by piece: no undo steps kept of it.
    Text5->setUndoRedoEnabled(false);

    Picture3 = new QFrame(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setAutoFillBackground(true);
    Picture3->setCursor(Qt::SizeHorCursor);
    Picture3->setGeometry(px(7410), px(2295), px(90), px(5235));
    Picture3->setPalette(pal);
    // With tracking on, move events also arrive while no button is pressed, so eventFilter has to
    // test the left button itself.
    Picture3->setMouseTracking(true);
    Picture3->installEventFilter(this);
    // Splitter and attachment panel start hidden, and Form_Resize then gives the body the full
    // width.
    Picture3->setVisible(false);

    Anlagenpanel_aufbauen(kopf);
    Wiedervorlagepanel_aufbauen();
    Statusleiste_aufbauen();
    // Has to be last: it installs the Escape filter on the controls that exist at this moment, so
    // one created afterwards would not close the window.
    Befehle_verbinden();
}

// The four buttons stand in two columns left of the line; where their
// captions need more room the columns widen and everything right of the
// line moves on by as much, the window with it.
void MailViewer::Kopfknoepfe_einpassen(const QFrame* linie) {
    // The four buttons start with the same width, so the first one can serve as the measure for
    // them all.
    const QList<QPushButton*> knoepfe = {xpButton1, xpButton9, xpButton10, xpButton2};
    int breite = 0;
    for (QPushButton* b : knoepfe) breite = std::max(breite, kopfknopfBreite(b));
    // With columns of 50 pixels and a widest caption needing 74, mehr is 24: the right column
    // moves by 24, and what stands at or right of the line by 48, because both columns grew.
    const int mehr = breite - xpButton1->width();
    if (mehr > 0) {
        // Noted before the loop because the line is itself one of the widgets moved. Compared with
        // its new place, fields close to it would no longer count as right of it and would be left
        // behind.
        const int linieX = linie->x();
        // Direct children only, since the labels inside the buttons have coordinates relative to
        // their button.
        for (QWidget* w : Picture2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->x() >= linieX) w->move(w->x() + 2 * mehr, w->y());
        for (QPushButton* b : knoepfe) {
            // Only the right column moves. xpButton1 stands in the left one and keeps its place,
            // so the comparison holds throughout the loop.
            if (b->x() > xpButton1->x()) b->move(b->x() + mehr, b->y());
            b->resize(breite, b->height());
            // The labels grow with the button, otherwise their centred text would sit left of its
            // middle.
            for (QLabel* l : b->findChildren<QLabel*>()) l->resize(breite, l->height());
        }
        Picture2->resize(Picture2->width() + 2 * mehr, Picture2->height());
        resize(width() + 2 * mehr, height());
    }
}

// The attachment panel: list, its commands and the zip archive's contents.
void MailViewer::Anlagenpanel_aufbauen(const QPalette& kopf) {
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    Picture1->setPalette(kopf);
    Picture1->setGeometry(px(7485), px(2310), px(6285), px(5910));
    Picture1->setVisible(false);
    auto* label7 = beschriftung(Picture1, "Label7", QStringLiteral("Anlagen"), 165, 45);
    QFont f7 = label7->font();
    f7.setBold(true);
    f7.setPointSize(12);
    label7->setFont(f7);
    // anlagenpanelEinpassen decides by the right edge of this title whether "Ausblenden" fits
    // beside it, so the label must have the size of its bold text.
    label7->adjustSize();
    Grid1 = new platform::grid::DataGrid(Picture1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setGeometry(px(135), px(405), px(4965), px(2760));
    // The attachment names alone: no header with the table's field name.
    Grid1->view()->horizontalHeader()->hide();
    sevFrame1 = new QGroupBox(Picture1);
    sevFrame1->setObjectName(QStringLiteral("sevFrame1"));
    sevFrame1->setGeometry(px(90), px(3180), px(2835), px(1845));
    auto knopf = [](QWidget* eltern, const char* name, const QString& t) {
        auto* b = new QPushButton(t, eltern);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    xpButton3 = knopf(sevFrame1, "xpButton3", QStringLiteral("Anzeigen"));
    xpButton3->setGeometry(px(90), px(225), px(2625), px(465));
    xpButton4 = knopf(sevFrame1, "xpButton4", QStringLiteral("Anlage speichern "));
    xpButton4->setGeometry(px(90), px(750), px(2625), px(465));
    xpButton6 = knopf(sevFrame1, "xpButton6", QStringLiteral("Alle Anlagen speichern "));
    xpButton6->setGeometry(px(105), px(1290), px(2610), px(465));
    xpButton5 = knopf(Picture1, "xpButton5", QStringLiteral("Ausblenden"));
    xpButton5->setGeometry(px(210), px(5085), px(1695), px(465));
    // A plain container for the list of the zip and its two buttons. Its layout arranges them, so
    // Form_Resize only has to set the outer rectangle.
    WebBrowser2 = new QWidget(Picture1);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    WebBrowser2->setGeometry(px(15), px(390), px(4260), px(4560));
    lstZip = new QListWidget(WebBrowser2);
    lstZip->setObjectName(QStringLiteral("lstZip"));
    cmdZipOeffnen = knopf(WebBrowser2, "cmdZipOeffnen", QStringLiteral("Öffnen"));
    cmdZipSpeichern = knopf(WebBrowser2, "cmdZipSpeichern", QStringLiteral("Speichern unter ..."));
    auto* zipLayout = new QVBoxLayout(WebBrowser2);
    zipLayout->setContentsMargins(0, 0, 0, 0);
    zipLayout->addWidget(lstZip, 1);
    auto* zipKnoepfe = new QHBoxLayout;
    zipKnoepfe->addWidget(cmdZipOeffnen);
    zipKnoepfe->addWidget(cmdZipSpeichern);
    zipLayout->addLayout(zipKnoepfe);
    WebBrowser2->setVisible(false);
}

// The follow-up panel: keyword, due date, closed with its "X".
void MailViewer::Wiedervorlagepanel_aufbauen() {
    Picture4 = new QFrame(this);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    Picture4->setAutoFillBackground(true);
    QPalette wv = Picture4->palette();
    wv.setColor(QPalette::Window, QColor(0xBF, 0xDA, 0xEA));
    Picture4->setPalette(wv);
    Picture4->setFrameShape(QFrame::Box);
    Picture4->setGeometry(px(1200), px(2550), px(5745), px(3600));
    Picture4->setVisible(false);
    auto* label10 = beschriftung(Picture4, "Label10", QStringLiteral("Wiedervorlage - Einstellungen"), 60, 90);
    QFont f10 = label10->font();
    f10.setPointSizeF(13.5);
    label10->setFont(f10);
    label10->adjustSize();
    beschriftung(Picture4, "Label11", QStringLiteral("Stichwort"), 75, 645);
    Text8 = new QLineEdit(Picture4);
    Text8->setObjectName(QStringLiteral("Text8"));
    Text8->setMaxLength(100);
    Text8->setGeometry(px(1035), px(585), px(4560), px(345));
    // Needed for the double click, which eventFilter turns into the larger text entry.
    Text8->installEventFilter(this);
    Kalender = new QCalendarWidget(Picture4);
    Kalender->setObjectName(QStringLiteral("Kalender"));
    // The calendar gets at least the size its style and font ask for; the twip values are only the
    // lower limit.
    Kalender->setGeometry(px(1035), px(1050), std::max(px(2490), Kalender->sizeHint().width()),
                          std::max(px(2370), Kalender->sizeHint().height()));
    xpButton8 = new QPushButton(QStringLiteral("X"), Picture4);
    xpButton8->setObjectName(QStringLiteral("xpButton8"));
    xpButton8->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: red;"));
    xpButton8->setGeometry(px(5415), px(30), px(255), px(270));
    Picture5 = new QLabel(QStringLiteral("✥"), Picture4);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setCursor(Qt::SizeAllCursor);
    Picture5->setGeometry(px(60), px(2955), px(480), px(480));
    Picture5->setMouseTracking(true);
    Picture5->installEventFilter(this);
    // Widens the panel where the calendar came out larger than designed, with a margin of 150
    // twips to its right and below.
    Picture4->resize(std::max(Picture4->width(), Kalender->geometry().right() + px(150)),
                     std::max(Picture4->height(), Kalender->geometry().bottom() + px(150)));
    // The wanted place and the full calendar height are noted once the final size is set.
    // wiedervorlageEinpassen starts from these two and not from the current geometry, so a panel
    // squeezed by a small window recovers when the window grows.
    wiedervorlageOrt_ = Picture4->pos();
    kalenderHoehe_ = Kalender->height();
}

void MailViewer::Statusleiste_aufbauen() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const QString texte[4] = {QStringLiteral("Mail empfangen"), QString(), QStringLiteral("um"), QString()};
    // Fields 0 and 2 hold fixed words, while 1 and 3 receive date and time in fuellen. The object
    // names count from 1, as panel() does.
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(texte[i], StatusBar1);
        panels_[i]->setObjectName(QStringLiteral("Panel(%1)").arg(i + 1));
        StatusBar1->addWidget(panels_[i]);
    }
    StatusBar1->setFixedHeight(px(405));
}

// Connects the buttons with their handlers; a double click in the attachment list does the same as
// "Anzeigen". The loop at the end installs the event filter on the focusable controls. For Text8
// this is a second time, which Qt treats as a single installation, so its events are not handled
// twice.
void MailViewer::Befehle_verbinden() {
    connect(xpButton1, &QPushButton::clicked, this, [this] { xpButton1_Click(); });
    connect(xpButton9, &QPushButton::clicked, this, [this] { xpButton9_Click(); });
    connect(xpButton2, &QPushButton::clicked, this, [this] { xpButton2_Click(); });
    connect(xpButton3, &QPushButton::clicked, this, [this] { xpButton3_Click(); });
    connect(Grid1, &platform::grid::DataGrid::DblClick, this, [this] { xpButton3_Click(); });
    connect(xpButton4, &QPushButton::clicked, this, [this] { xpButton4_Click(); });
    connect(xpButton6, &QPushButton::clicked, this, [this] { xpButton6_Click(); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { xpButton5_Click(); });
    connect(xpButton10, &QPushButton::clicked, this, [this] { xpButton10_Click(); });
    connect(xpButton8, &QPushButton::clicked, this, [this] { Picture4->setVisible(false); });
    connect(Kalender, &QCalendarWidget::clicked, this, [this](const QDate& d) { Kalender_DateClick(d); });
    connect(cmdZipOeffnen, &QPushButton::clicked, this, [this] { zipOeffnen(); });
    connect(lstZip, &QListWidget::itemDoubleClicked, this, [this] { zipOeffnen(); });
    connect(cmdZipSpeichern, &QPushButton::clicked, this, [this] { zipSpeichern(); });
    // Escape reaches the window from every control that can hold the focus.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(this);
}

MailViewer::~MailViewer() = default;

void MailViewer::schliessen() {
    // Inside the MDI area the frame has to be closed, not just its content. QMdiSubWindow closes
    // the inner widget on the way, so closeEvent runs in both branches.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// Handles Escape when the key reaches the window itself; for the focusable children eventFilter
// does it first. If the user wants to keep a changed keyword, the window stays open.
void MailViewer::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (stichwortVerwerfen()) schliessen();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Counts from 1: panel(2) is panels_[1], the date. An index outside 1 to 4 gives nullptr, so the
// caller has to check the result.
QLabel* MailViewer::panel(int i) const { return i >= 1 && i <= 4 ? panels_[i - 1] : nullptr; }

// The viewer's number keeps the files of several open windows apart, for example Mail3.HTML for
// the third. It is assigned in Form_Load, so the path is only meaningful after that.
QString MailViewer::bodyDatei() const {
    return core::tempOrdner() + QStringLiteral("/Mail") + QString::number(nummer_) + QStringLiteral(".HTML");
}

// Belongs to this window alone and is deleted with its contents in closeEvent, so nothing lasting
// may be put there.
QString MailViewer::anlagenOrdner() const {
    return core::tempOrdner() + QStringLiteral("/Mail") + QString::number(nummer_) + QStringLiteral("-Anlagen");
}

// The position is stored in twips, the unit Form_Load expects when it reads the value back.
int MailViewer::trennerTwips() const { return pixelZuTwips(Picture3->x()); }

// Relies on MailID, so it names the right file only after fuellen has run. Callers have to reckon
// with an empty result.
QString MailViewer::zipDatei() const {
    // Without a store root there is nothing to look for, least of all beside the working folder.
    if (!QFileInfo(ablageLaufwerk_).isAbsolute()) return {};
    return zipPfad(ablageLaufwerk_, dbName_, MailID);
}

// The order matters: archive data first, because reading the mail needs them, then window place
// and splitter, then the content, and the layout last, because it depends on the kind of mail and
// the splitter.
void MailViewer::Form_Load() {
    // The archive of this mail, kept for the window's life.
    dbDatei_ = core::globDBDatei;
    dbName_ = core::globDBName;
    datenbanktyp_ = core::globDatenbanktyp;
    ablageLaufwerk_ = core::globAblageLaufwerk;
    schreibgeschuetzt_ = core::globSchreibgeschuetzt;
    // An archive with external store but no root given takes it from the first line of MAILDB.TXT
    // beside the database file. If that cannot be read, the root stays blank and zipDatei returns
    // an empty path.
    if (datenbanktyp_ == QLatin1String("MailExtern") && ablageLaufwerk_.trimmed().isEmpty())
        still([&] {
            ablageLaufwerk_ =
                archives::ersteZeile(archives::imOrdner(QFileInfo(dbDatei_).path(), QStringLiteral("MAILDB.TXT")));
        });
    // Tells where the window was opened from and so decides below how the mail is found.
    const QString marker = core::globUebergabe;

    // A window never placed before keeps its design size.
    still([&] {
        // This return leaves only the lambda; loading goes on with the splitter.
        if (platform::profile::ProfileKeyNames(objectName(), core::archivIni()).isEmpty()) return;
        core::Fensterposition_laden(*this);
    });
    // Only the splitter position is read again, not the whole option block.
    still([&] {
        // "Nix" is the default for a missing key, which separates "never stored" from a stored 0.
        // In the first case the value already held in globMailTrenner remains.
        const QString t = platform::profile::GetPrivateProfileString(
            QStringLiteral("frmMDI"), QStringLiteral("MailTrenner"), QStringLiteral("Nix"), core::archivIni());
        if (t == QLatin1String("Nix")) return;
        // A value that does not fit the 32-bit setting counts as 0 (not set).
        const double v = platform::text::Val(t);
        // The range is tested before the cast because converting a double too large for int32_t is
        // undefined. "3000000000" therefore becomes 0, and the default position below applies.
        core::globMailTrenner = std::fabs(v) <= 2147483647.0 ? static_cast<int32_t>(v) : 0;
    });
    // Must come before the content is filled in: for an HTML mail fuellen writes the file named by
    // bodyDatei(), which contains this number.
    nummer_ = ++mainwindow::globViewerNummer;
    setWindowTitle(QStringLiteral("Mail-Viewer - ") + QString::number(nummer_));
    still([&] {
        const QWidget& aussen = parentWidget() ? *parentWidget() : *this;
        // Without a stored position the splitter goes to three quarters of the outer width: 14775
        // twips give 11081.25, rounded to 11081.
        const double links = core::globMailTrenner != 0
                                 ? core::globMailTrenner
                                 : static_cast<double>(pixelZuTwips(aussen.width())) / 100.0 * 75.0;
        Picture3->move(px(static_cast<int>(std::lround(links))), Picture3->y());
    });

    // A follow-up carries only the document number, so the mail is read from the archive. In the
    // other cases the row comes from the hit list, and the argument selects which one.
    if (marker == QLatin1String("Wiedervorlage")) {
        Create_Mail();
    } else {
        QVariantMap zeile;
        still([&] { zeile = core::Trefferzeile(marker == QLatin1String("MDI") ? QStringLiteral("MDI") : QString()); });
        fuellen(zeile);
    }
    // Needed even if no row was found, because the empty window still has to be laid out.
    Form_Resize();
}

void MailViewer::Create_Mail() {
    // If reading fails, the window stays open with empty fields, since fuellen is then not
    // reached.
    still([&] {
        fuellen(Mail_lesen(dbDatei_, core::archivkennwort(), static_cast<long>(core::globDocID), schreibgeschuetzt_));
    });
}

// Each field is set in a step of its own, so one that fails leaves the others filled. An empty row
// changes nothing, and MailID then keeps its old value.
void MailViewer::fuellen(const QVariantMap& z) {
    if (z.isEmpty()) return;
    still([&] { Text1->setPlainText(text(z, QStringLiteral("Absender"))); });
    still([&] { Text2->setPlainText(text(z, QStringLiteral("AbsenderAdresse"))); });
    still([&] { Text3->setPlainText(text(z, QStringLiteral("CC"))); });
    still([&] { Text4->setPlainText(text(z, QStringLiteral("Betreff"))); });
    still([&] { Text6->setPlainText(text(z, QStringLiteral("Empfänger"))); });
    still([&] { Text7->setPlainText(text(z, QStringLiteral("EmpfängerAdresse"))); });
    still([&] { Label9->setText(text(z, QStringLiteral("Gesendet"))); });
    still([&] { MailID = static_cast<long>(z.value(QStringLiteral("ID")).toLongLong()); });
    // A value other than "In" or "Out" leaves the text set when the status bar was built.
    still([&] {
        const QString io = text(z, QStringLiteral("InOut"));
        if (io == QLatin1String("In"))
            panels_[0]->setText(QStringLiteral(" Mail empfangen am"));
        else if (io == QLatin1String("Out"))
            panels_[0]->setText(QStringLiteral(" Mail gesendet am"));
    });
    still([&] {
        // A missing or Null count converts to 0, so the attachment button stays hidden in that
        // case.
        const bool anlagen = z.value(QStringLiteral("Anlagen")).toLongLong() > 0;
        xpButton2->setVisible(anlagen);
        Label15->setVisible(anlagen);
    });
    still([&] {
        const QString inhalt = text(z, QStringLiteral("Mailinhalt"));
        // Only the exact value "HTML" selects the browser; other types are shown as plain text.
        // Form_Resize uses the same flag to choose the body widget, so it has to be set before the
        // layout.
        HTMLModus = text(z, QStringLiteral("MailTyp")) == QLatin1String("HTML");
        WebBrowser1->setVisible(HTMLModus);
        Text5->setVisible(!HTMLModus);
        if (HTMLModus) {
            // Has its own guard inside the outer one: if the temporary file cannot be written, the
            // mail is still displayed.
            still([&] { core::Tempdatei_anlegen(bodyDatei(), htmlDatei(inhalt + vbCrLf)); });
            // No base: relative references of the mail lead nowhere.
            WebBrowser1->zeigeHtml(inhalt);
        } else {
            textZeigen(inhalt);
        }
    });
    still([&] {
        const QVariant d = z.value(QStringLiteral("Datum"));
        panels_[1]->setText(d.isValid() && !d.isNull() ? platform::text::datumText(d.toDateTime().date()) : QString());
    });
    still([&] { panels_[3]->setText(text(z, QStringLiteral("Uhrzeit"))); });
}

// Recomputes the layout from the current state and may be called as often as needed. Sizes are
// held at 1 or more, so that a very small window does not lead to negative ones.
void MailViewer::Form_Resize() {
    // W and H are the window's outer size, as the layout rules take them.
    const QWidget* aussen = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    const int W = aussen->width();
    const int H = aussen->height();
    const int SB = StatusBar1->height();
    const int HP = px(kHeaderTwips);
    StatusBar1->setGeometry(0, height() - SB, width(), SB);
    Picture2->resize(std::max(1, W - px(70)), Picture2->height());
    // isHidden asks whether the splitter was hidden explicitly. isVisible would also be false
    // while the window itself has not been shown, and the layout made during loading would come
    // out wrong.
    if (!Picture3->isHidden())
        Picture3->setGeometry(Picture3->x(), HP, Picture3->width(), std::max(1, StatusBar1->y() - HP));
    // The attachment panel starts where the splitter ends, so dragging the splitter sets the
    // panel's left edge and thereby its width.
    Picture1->move(Picture3->x() + Picture3->width(), HP);
    if (!Picture1->isHidden()) {
        Picture1->resize(std::max(1, W - Picture1->x()), std::max(1, H - (SB + HP + px(560))));
        Grid1->resize(std::max(1, Picture1->width() - px(550)), Grid1->height());
        still([&] {
            if (Grid1->Cols() >= 2) Grid1->setColumnWidth(2, pixelZuTwips(Grid1->width()));
        });
    }
    // Two widgets share the body area. The one that does not fit the mail type is hidden each
    // time, so they never overlap.
    QWidget* body = HTMLModus ? static_cast<QWidget*>(WebBrowser1) : static_cast<QWidget*>(Text5);
    QWidget* anderer = HTMLModus ? static_cast<QWidget*>(Text5) : static_cast<QWidget*>(WebBrowser1);
    anderer->setVisible(false);
    body->setVisible(true);
    // With the attachment panel open the body ends at the splitter, otherwise near the right edge
    // of the window.
    body->setGeometry(0, HP, std::max(1, !Picture1->isHidden() ? Picture3->x() : W - px(90)),
                      std::max(1, H - (SB + HP + px(550))));
    // These boxes reach to the right edge and grow with the window. Text1 and Text6 have another
    // column beside them and keep their width.
    for (QPlainTextEdit* t : {Text2, Text3, Text4, Text7}) t->resize(std::max(1, W - t->x() - px(350)), t->height());
    // The date is aligned from the right, and its caption is then placed relative to it, so Label9
    // has to move first.
    Label9->move(W - (Label9->width() + px(380)), Label9->y());
    Label8->move(Label9->x() - px(1100), Label8->y());
    // For this archive type the zip list takes the room above "Ausblenden", and its height follows
    // from that button's place, which is why the button is moved first.
    if (datenbanktyp_ == QLatin1String("MailExtern")) {
        xpButton5->move(xpButton5->x(), std::max(0, H - px(4500)));
        WebBrowser2->setGeometry(WebBrowser2->x(), WebBrowser2->y(), std::max(1, Picture1->width() - px(200)),
                                 std::max(1, xpButton5->y() - WebBrowser2->y() - px(60)));
    } else if (!Picture1->isHidden()) {
        anlagenpanelEinpassen();
    }
    wiedervorlageEinpassen();
    // The follow-up panel floats over the body and must stay in front of the widgets just laid
    // out.
    Picture4->raise();
}

// The buttons keep their place above the panel's lower edge, at any height
// of the window: "Ausblenden" at the bottom, the frame of the three
// commands above it; the list takes what is left. A panel lower than
// designed draws the commands closer together and puts "Ausblenden" beside
// its title, so that the list still shows rows.
void MailViewer::anlagenpanelEinpassen() {
    // Works on the height Form_Resize has just given the panel, so it must run after that. Frame
    // and "Ausblenden" are placed first, and the list is sized last from what remains.
    const int PH = Picture1->height();
    const int abstand = px(60);
    const bool kompakt = PH < px(5910);
    const QList<QPushButton*> befehle = {xpButton3, xpButton4, xpButton6};
    const int hb = xpButton3->height();
    // At 15 twips per pixel a button is 31 high and the gap 4, so the compact frame is 3 * 31 + 4
    // * 4 = 109 instead of 123. The buttons then start at 4, 39 and 74, and the last ends at 105
    // with one gap below it.
    const int rahmen = kompakt ? 3 * hb + 4 * abstand : px(1845);
    sevFrame1->resize(sevFrame1->width(), rahmen);
    const int designOben[] = {px(225), px(750), px(1290)};
    for (int i = 0; i < 3; ++i)
        befehle[i]->move(befehle[i]->x(), kompakt ? abstand + i * (hb + abstand) : designOben[i]);
    const QLabel* titel = Picture1->findChild<QLabel*>(QStringLiteral("Label7"));
    const int neben = titel ? titel->geometry().right() + px(150) : 0;
    // The panel may reach past the window's inside (its width is taken from the outer one).
    const int breite = std::min(Picture1->width(), width() - Picture1->x());
    // The button moves up only if title, button and margin fit side by side; in a narrow panel it
    // stays at the bottom even when the height is short.
    const bool obenRechts = kompakt && neben + xpButton5->width() + px(90) <= breite;
    int unten = PH;  // what the frame stands on
    if (obenRechts) {
        xpButton5->move(breite - xpButton5->width() - px(90), px(15));
        // The list starts below the button moved to the top, but never higher than its designed
        // place.
        Grid1->move(Grid1->x(), std::max(px(405), xpButton5->geometry().bottom() + abstand));
        // The lower margin is a twentieth of the height, held between one gap and 360 twips. At 15
        // twips per pixel, a height of 300 gives 15, and one of 600 gives 24 instead of 30.
        unten = PH - std::min(px(360), std::max(abstand, PH / 20));
    } else {
        xpButton5->move(px(210), std::max(0, PH - std::min(px(360), std::max(abstand, PH / 20)) - xpButton5->height()));
        Grid1->move(Grid1->x(), px(405));
        unten = xpButton5->y() - abstand;
    }
    sevFrame1->move(sevFrame1->x(), std::max(0, unten - sevFrame1->height()));
    // Uses the final places of list and frame, so both moves have to be done by now. If nothing is
    // left between them, the height is 1.
    Grid1->resize(Grid1->width(), std::max(1, sevFrame1->y() - abstand - Grid1->y()));
}

// The follow-up panel stays inside the window above the status line: at
// the place it is wanted where that fits, moved up and in where not, and
// its calendar no taller than the room there is (its full height again
// once the window has grown).
void MailViewer::wiedervorlageEinpassen() {
    const int unten = StatusBar1->y();
    const int ueber = Picture4->height() - Kalender->height();  // above and below the calendar
    // With the status bar at 250 and 90 taken by the rest of the panel, 160 remain for a calendar
    // whose full height is 200. The lower limit is itself capped by the full height, because
    // std::clamp requires that it not exceed the upper one.
    const int kalender =
        std::clamp(unten - ueber, std::min(kalenderHoehe_, Kalender->minimumSizeHint().height()), kalenderHoehe_);
    Kalender->resize(Kalender->width(), kalender);
    Picture4->resize(Picture4->width(), ueber + kalender);
    // The outer max keeps the upper limit at 0 when the panel is wider than the window, so it then
    // starts at the left edge. The wanted place is only read here, never overwritten.
    const int x = std::clamp(wiedervorlageOrt_.x(), 0, std::max(0, width() - Picture4->width()));
    const int y = std::clamp(wiedervorlageOrt_.y(), 0, std::max(0, unten - Picture4->height()));
    Picture4->move(x, y);
}

// Keeps the whole text in a member and inserts only the beginning now. A long mail appears at
// once, and textWeiter adds the rest from the event loop, continuing at textPos_.
void MailViewer::textZeigen(const QString& text) {
    textinhalt_ = text;
    textPos_ = 0;
    Text5->clear();
    textWeiter();
}

void MailViewer::textWeiter() {
    // Pieces of some thousand characters, cut after a line end where one
    // is near, for at most about 20 ms before the window's next events.
    constexpr qsizetype kStueck = 16384;
    QElapsedTimer uhr;
    uhr.start();
    // A cursor of its own, set to the end anew for each run, appends the text without using the
    // cursor of the widget.
    QTextCursor c(Text5->document());
    c.movePosition(QTextCursor::End);
    const qsizetype n = textinhalt_.size();
    while (textPos_ < n) {
        // With 40000 characters the first piece would end at 16384. If the next line feed is at
        // 16500, the cut moves to 16501, so the line feed still belongs to this piece.
        qsizetype bis = std::min(n, textPos_ + kStueck);
        if (bis < n) {
            const qsizetype lf = textinhalt_.indexOf(QLatin1Char('\n'), bis);
            // A line feed further away than another 16384 characters is ignored, which limits a
            // piece to 32768. Without one nearby, the cut must not fall between the two halves of
            // a surrogate pair, so it moves back by one character.
            if (lf >= 0 && lf < bis + kStueck)
                bis = lf + 1;
            else if (textinhalt_.at(bis - 1).isHighSurrogate())
                --bis;
        }
        c.insertText(QStringView(textinhalt_).sliced(textPos_, bis - textPos_).toString());
        textPos_ = bis;
        // Tested after the insertion, so each run gets at least one piece further and the text is
        // finished in the end.
        if (uhr.elapsed() >= 20) break;
    }
    // A timer of 0 lets waiting events run first. Because this is the context object, Qt drops the
    // call if the window is destroyed in the meantime.
    if (textPos_ < n) QTimer::singleShot(0, this, [this] { textWeiter(); });
}

void MailViewer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The constructor's own resize does not lead here too early: Qt holds back the resize event of
    // a hidden widget until it is shown, and by then the controls exist.
    Form_Resize();
}

bool MailViewer::eventFilter(QObject* obj, QEvent* ev) {
    // Escape closes the window from whichever box has the focus (its
    // read-only boxes pass the key on to no one); in the follow-up panel it
    // closes the panel.
    if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(ev)->modifiers() == Qt::NoModifier) {
        auto* w = qobject_cast<QWidget*>(obj);
        if (w && (w == this || isAncestorOf(w))) {
            // The user chose to keep the changed keyword. The key is swallowed all the same, so
            // that nothing else reacts to it.
            if (!stichwortVerwerfen()) return true;
            // The focus decides: inside the follow-up panel Escape closes just the panel,
            // elsewhere the whole window, even if the panel is open.
            if (Picture4->isVisible() && (w == Picture4 || Picture4->isAncestorOf(w)))
                Picture4->setVisible(false);
            else
                schliessen();
            return true;
        }
    }
    // Pressing darkens the splitter, moving shifts it alone, and only the release lays out the
    // window again. The body is therefore not redrawn for each pixel of the drag.
    if (obj == Picture3) {
        if (ev->type() == QEvent::MouseButtonPress) {
            QPalette p = Picture3->palette();
            p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
            Picture3->setPalette(p);
        } else if (ev->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(ev);
            // Sideways only: the splitter's own top stands for the y position.
            core::Objekt_verschieben(*Picture3, (m->buttons() & Qt::LeftButton) ? 1 : 0, 0, m->position().x(),
                                     Picture3->y());
        } else if (ev->type() == QEvent::MouseButtonRelease) {
            QPalette p = Picture3->palette();
            p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
            Picture3->setPalette(p);
            Form_Resize();
        }
    } else if (obj == Picture5 && ev->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(ev);
        core::Objekt_verschieben(*Picture4, (m->buttons() & Qt::LeftButton) ? 1 : 0, 0, m->position().x(),
                                 m->position().y());
        // Only a drag with the left button sets a new wanted place; moves without a button must
        // not change it.
        if (m->buttons() & Qt::LeftButton) wiedervorlageOrt_ = Picture4->pos();
    } else if (obj == Text8 && ev->type() == QEvent::MouseButtonDblClick) {
        Text8_DblClick();
        // Swallowed, so the line edit does not also select the word under the mouse.
        return true;
    }
    return QWidget::eventFilter(obj, ev);
}

void MailViewer::closeEvent(QCloseEvent* e) {
    still([&] { core::Fensterposition_speichern(*this); });
    still([&] {
        // Kept in the global as well as in the settings file, so that both hold the position of
        // the viewer closed last.
        core::globMailTrenner = trennerTwips();
        // Only this value of the option block: the others are the main window's.
        platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("MailTrenner"),
                                                     platform::text::Str(static_cast<long long>(core::globMailTrenner)),
                                                     core::archivIni());
    });
    still([&] {
        if (!Anlagenkopie.isEmpty()) QFile::remove(Anlagenkopie);
        // The window's own folder of display copies: the program's exit
        // empties TEMP but leaves its folders.
        QDir(anlagenOrdner()).removeRecursively();
    });
    // The grid gives up its recordset before the database behind it is closed; in the other order
    // it would still refer to a closed database.
    Grid1->setRecordset(dao::Recordset());
    anhangDb_.close();
    e->accept();
}

// --- forwarding -----------------------------------------------------------

void MailViewer::xpButton9_Click() {
    if (!core::globRechtMail) {
        MsgBox(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."), vbInformation,
               QStringLiteral("User-Status"));
        return;
    }
    // Must be filled before the window is opened, since Fenster_oeffnen passes on nothing but a
    // name. The archive data are this window's own copies, so the right mail is forwarded even if
    // another archive has become current.
    globWeiterleitung = {MailID,
                         HTMLModus,
                         nummer_,
                         QStringLiteral("WG: ") + Text4->toPlainText(),
                         {dbDatei_, dbName_, datenbanktyp_, ablageLaufwerk_, schreibgeschuetzt_}};
    core::Fenster_oeffnen(QStringLiteral("Mailversand2"));
}

// --- follow-up ------------------------------------------------------------

void MailViewer::xpButton10_Click() {
    // The button works as a switch: a second click hides the panel again, and the keyword stays in
    // its box.
    if (Picture4->isVisible()) {
        Picture4->setVisible(false);
        return;
    }
    Picture4->setVisible(true);
    Picture4->raise();
    // The text at opening is the baseline for stichwortVerwerfen, so a keyword left over from last
    // time does not count as a change.
    stichwortGezeigt_ = Text8->text();
    Text8->setFocus();
}

bool MailViewer::stichwortVerwerfen() {
    // True means the keyword may be dropped. The question comes last and only if the panel is open
    // and the text differs: opened with "Rechnung" and now "Rechnung 2" asks, an unchanged text
    // does not.
    return !Picture4->isVisible() || Text8->text() == stichwortGezeigt_ || platform::ui::Verwerfen_bestaetigt();
}

void MailViewer::Text8_DblClick() {
    const QString t = core::Texterfassung_zeigen(Text8->text(), this);
    // An empty answer leaves the old keyword in place, so this way cannot be used to clear it.
    if (!t.isEmpty()) Text8->setText(t);
}

// Clicking a day saves the follow-up at once; there is no separate save button. The keyword
// therefore has to be entered before the date.
void MailViewer::Kalender_DateClick(const QDate& tag) {
    try {
        core::Wiedervorlage_anlegen();
        core::Wiedervorlageeintrag e;
        e.vorlagedatum = tag;
        e.stichwort = Text8->text();
        // Archive file, name and type come from the members and not from the globals, so the entry
        // points to the archive this mail was opened from.
        e.dbDatei = dbDatei_;
        e.dbName = dbName_;
        e.docID = MailID;
        e.notizen = QString();
        e.blattzahl = 1;
        e.erweiterung = QStringLiteral("MAIL");
        e.datenbanktyp = datenbanktyp_;
        e.ablagelaufwerk = core::ablagelaufwerkFuerEintrag(ablageLaufwerk_);
        dao::Database db = core::Wiedervorlage_oeffnen();
        core::Wiedervorlage_anhaengen(db, e);
        db.close();
    } catch (const Error& f) {
        Fehlermeldung(f.number(), platform::Meldetext("Beschreibung: %1").arg(f.meldetext()), vbCritical, "Fehler");
        // The panel stays open after an error, with the keyword intact for another try.
        return;
    }
    Picture4->setVisible(false);
}

MailViewer* MailViewer_oeffnen() {
    QMdiArea* mdi = mainwindow::frmMDI_instanz()->mdiArea();
    // Created without a parent; addSubWindow then takes it into the subwindow, which owns it from
    // there on.
    auto* v = new MailViewer;
    v->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi->addSubWindow(v);
    // The subwindow needs the size of its frame on top. The difference between its outer size and
    // its contents is added, so that the viewer itself gets its designed size.
    sub->resize(v->size() + (sub->size() - sub->contentsRect().size()));
    // Placed as the document viewer is; without a stored place before the
    // load, which lays the splitter out on the width the window opens with.
    const bool gespeichert = core::Fensterposition_gespeichert(*v);
    if (!gespeichert) core::Viewer_platzieren(*mdi, *sub, false);
    // Comes after the viewer is in its subwindow, because the default splitter position is
    // computed from the width of the parent.
    v->Form_Load();
    if (gespeichert) core::Viewer_platzieren(*mdi, *sub, true);
    sub->show();
    // Showing can still change the size, so the layout is made once more with the final one.
    v->Form_Resize();
    // The pointer is valid only as long as the window is open: with WA_DeleteOnClose the viewer
    // deletes itself on closing.
    return v;
}

}  // namespace mail
