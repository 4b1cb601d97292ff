/*
 * Builds the search mask as a sub-window of the main window, with input rows made at run time from
 * the archive table's columns. Suchen_oeffnen() closes an open mask, creates a new one and calls
 * laden(), which has Suchfelder_aufbauen() read the columns and add the rows. The number of a row
 * links its box with its type name in core::globFeldtypen, and element 0 is a dummy in both lists,
 * so types and rows must be rebuilt together. Keys, focus changes and mouse drags pass through
 * eventFilter(), which hands them to the row, date or calendar code, while eingabe() gathers the
 * boxes' contents for a query.
 */
#include "search/Suchen.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Feldtyp.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/MinMax.h"
#include "core/Prozeduren.h"
#include "core/Texterfassung.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"
#include "search/Suchlauf.h"

namespace search {

namespace dao = platform::dao;
namespace ui = platform::ui;
using ui::twipsZuPixel;

namespace {

// Twips, not pixels. The top of -60 belongs to the hidden row 0; each row lies kZeileHoehe + 105 =
// 495 twips below the one before, so row 1 starts at 435 and row 2 at 930.
constexpr int kZeileLinks = 3285, kZeileBreite = 5475, kZeileHoehe = 390, kZeileOben = -60;
constexpr int kLabelLinks = 105, kLabelBreite = 2805, kLabelHoehe = 300;

// Turns null by itself when the mask is deleted, so Suchen_offen() cannot hand out a dangling
// pointer.
QPointer<Suchen> g_offen;

// The colour carries red in its lowest byte: 0x00C0FFFF gives red 255, green 255 and blue 192, a
// light yellow. Both roles are set because a plain widget fills itself with Window and a line edit
// with Base.
void farbe(QWidget* w, unsigned bgr) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    p.setColor(QPalette::Base, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    w->setPalette(p);
}

void platz(QWidget* w, int l, int t, int b, int h) {
    w->setGeometry(twipsZuPixel(l), twipsZuPixel(t), twipsZuPixel(b), twipsZuPixel(h));
}

QPushButton* knopf(QWidget* eltern, const char* name, const QString& text) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    return b;
}

// value() gives an empty string for an index outside the list, so a row without a recorded type
// reads as having no type name instead of failing.
QString typVon(int i) { return core::globFeldtypen.value(i); }
bool istDatum(int i) { return core::Feldart_von(typVon(i)) == core::Feldart::Datum; }

}  // namespace

// Creates the fixed controls once; the rows follow in laden(), when the columns are known.
// Positions given here are start values, and anordnen() replaces those that depend on the window's
// size.
Suchen::Suchen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Suchen"));
    core::Fensterart_anmelden(*this, core::Fensterart::Suchmaske);
    setAttribute(Qt::WA_DeleteOnClose);
    farbe(this, 0x00E0E0E0);
    resize(twipsZuPixel(9360), twipsZuPixel(8385));

    shape1_ = new QWidget(this);
    shape1_->setObjectName(QStringLiteral("Shape1"));
    farbe(shape1_, 0x00C0C0C0);
    platz(shape1_, 0, 0, 9360, 705);
    auto* kopf = new QLabel(QStringLiteral("Datenbank: "), shape1_);
    kopf->setObjectName(QStringLiteral("Label2"));
    platz(kopf, 120, 200, 1200, 300);
    label3_ = new QLabel(shape1_);
    label3_->setObjectName(QStringLiteral("Label3"));
    QFont fett = label3_->font();
    fett.setBold(true);
    label3_->setFont(fett);
    platz(label3_, 1320, 200, 4000, 300);
    check1_ = new QCheckBox(QStringLiteral("Wildcards"), shape1_);
    check1_->setObjectName(QStringLiteral("Check1"));
    platz(check1_, 6600, 200, 1500, 300);
    xpButton5_ = knopf(shape1_, "xpButton5", QStringLiteral("SQL"));
    platz(xpButton5_, 8560, 150, 700, 400);

    scroller1_ = new QScrollArea(this);
    scroller1_->setObjectName(QStringLiteral("Scroller1"));
    scroller1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll area must leave the size of feld_ alone: its width comes from anordnen(), its
    // height from the rows and from the room made for the SQL panel.
    scroller1_->setWidgetResizable(false);
    feld_ = new QWidget;
    feld_->setObjectName(QStringLiteral("Felder"));
    feld_->resize(twipsZuPixel(9200), twipsZuPixel(3000));
    scroller1_->setWidget(feld_);
    platz(scroller1_, 0, 690, 9270, 5285);

    // Element 0 of the row arrays: the hidden templates.
    auto* l0 = new QLabel(feld_);
    l0->setObjectName(QStringLiteral("Label1(0)"));
    l0->setFont(fett);
    platz(l0, kLabelLinks, kZeileOben + 45, kLabelBreite, kLabelHoehe);
    l0->hide();
    auto* t0 = new QLineEdit(feld_);
    t0->setObjectName(QStringLiteral("Text1(0)"));
    platz(t0, kZeileLinks, kZeileOben, kZeileBreite, kZeileHoehe);
    t0->hide();
    // With one entry in each list the first real row gets index 1. The templates stay in use
    // though never shown: later labels copy the font of label 0, and anordnen() derives the width
    // of the date boxes from text box 0.
    label1_ << l0;
    text1_ << t0;
    obenTwips_ << kZeileOben;

    text2_ = new QPlainTextEdit(feld_);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    platz(text2_, kZeileLinks, 0, kZeileBreite, 2400);
    text2_->hide();
    // Mouse events of a text edit arrive at its viewport, key and focus events at the edit itself,
    // so a double-click and Ctrl+Enter are both seen only with the filter on both.
    text2_->viewport()->installEventFilter(this);
    text2_->installEventFilter(this);
    text3_ = new QLineEdit(feld_);
    text3_->setObjectName(QStringLiteral("Text3"));
    text4_ = new QLineEdit(feld_);
    text4_->setObjectName(QStringLiteral("Text4"));
    label5_ = new QLabel(QStringLiteral("von"), feld_);
    label5_->setObjectName(QStringLiteral("Label5"));
    label4_ = new QLabel(QStringLiteral("bis"), feld_);
    label4_->setObjectName(QStringLiteral("Label4"));
    // The date range stays hidden until laden() finds a column of a date type.
    for (QWidget* w : {static_cast<QWidget*>(text3_), static_cast<QWidget*>(text4_), static_cast<QWidget*>(label5_),
                       static_cast<QWidget*>(label4_)})
        w->hide();
    text3_->installEventFilter(this);
    text4_->installEventFilter(this);
    kalender_ = new QCalendarWidget(feld_);
    kalender_->setObjectName(QStringLiteral("Kalender"));
    platz(kalender_, 0, 0, 2595, 2370);
    kalender_->hide();
    // Reacts to a click on a day only; the date preset by laden() does not run the handler.
    connect(kalender_, &QCalendarWidget::clicked, this, [this] { kalenderGeklickt(); });

    frame1_ = new QGroupBox(QStringLiteral(" Direkteingabe SQL "), feld_);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    QFont gross = frame1_->font();
    gross.setPointSize(12);
    frame1_->setFont(gross);
    platz(frame1_, 90, 75, 6885, 2730);
    text5_ = new QPlainTextEdit(frame1_);
    text5_->setObjectName(QStringLiteral("Text5"));
    text5_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    platz(text5_, 120, 360, 6645, 1600);
    text5_->installEventFilter(this);
    auto* aus = knopf(frame1_, "xpButton1", QStringLiteral("Ausblenden"));
    platz(aus, 120, 2040, 1800, 450);
    auto* start = knopf(frame1_, "xpButton2", QStringLiteral("Suche starten..."));
    platz(start, 4900, 2040, 1865, 450);
    picture2_ = new QWidget(frame1_);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setCursor(Qt::SizeAllCursor);
    platz(picture2_, 3200, 2040, 480, 480);
    {
        // The panel's large font: each caption with the button's own margins,
        // "Suche starten..." at the panel's right edge, the panel as high as
        // its buttons need.
        const int hoehe = std::max({aus->height(), aus->sizeHint().height(), start->sizeHint().height()});
        aus->resize(std::max(aus->width(), aus->sizeHint().width()), hoehe);
        start->resize(std::max(start->width(), start->sizeHint().width()), hoehe);
        // right() is the last pixel inside the box, hence the + 1 to make both right edges meet.
        start->move(text5_->geometry().right() + 1 - start->width(), start->y());
        frame1_->resize(frame1_->width(), std::max(frame1_->height(), start->geometry().bottom() + twipsZuPixel(150)));
    }
    picture2_->installEventFilter(this);
    frame1_->hide();
    connect(aus, &QPushButton::clicked, this, [this] {
        frame1_->hide();
        // The room made for the panel goes with it.
        if (feldhoehe_ > 0) feld_->resize(feld_->width(), feldhoehe_);
        // Zero marks that no room is on loan, so hiding the panel again leaves the height of feld_
        // as it is.
        feldhoehe_ = 0;
    });
    // Escape in the panel hides the panel, not the mask.
    platform::ui::abbruchknopfAktivieren(*frame1_, *aus);
    connect(start, &QPushButton::clicked, this, [this] { Suchen_Click(*this, true); });

    picture1_ = new QWidget(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    auto* vt = new QLabel(QStringLiteral("...oder alternativ Volltextsuche..."), picture1_);
    vt->setObjectName(QStringLiteral("Label6"));
    platz(vt, 200, 60, 4000, 300);
    text6_ = new QLineEdit(kOhneSuchbegriff, picture1_);
    text6_->setObjectName(QStringLiteral("Text6"));
    text6_->setAlignment(Qt::AlignCenter);
    farbe(text6_, 0x00C0FFFF);
    platz(text6_, 200, 420, 8960, 390);
    text6_->installEventFilter(this);
    platz(picture1_, 0, 5985, 9360, 900);

    xpButton3_ = knopf(this, "xpButton3", QStringLiteral("Abbruch"));
    xpButton4_ = knopf(this, "xpButton4", QStringLiteral("Suchen..."));
    platz(xpButton3_, 240, 7235, 1815, 600);
    platz(xpButton4_, 6500, 7235, 1815, 600);
    // Enter goes on to the next box; the search is Ctrl+Enter from anywhere.
    xpButton4_->setToolTip(QStringLiteral("Suche starten (Strg+Enter)"));

    // clicked comes from the user alone. With toggled, the setChecked() in laden() would already
    // save the settings each time it changed the box.
    connect(check1_, &QCheckBox::clicked, this, [this] {
        core::globSQLWildcards = check1_->isChecked() ? 1 : 0;
        core::Einstellungen_speichern(*mainwindow::frmMDI_instanz());
    });
    connect(xpButton5_, &QPushButton::clicked, this, [this] { SQL_Click(*this); });
    connect(xpButton4_, &QPushButton::clicked, this, [this] { Suchen_Click(*this, false); });
    connect(xpButton3_, &QPushButton::clicked, this, [this] {
        // The main window's tool bar, not this mask's own full-text panel.
        for (QWidget* leiste : mainwindow::frmMDI_instanz()->findChildren<QWidget*>(QStringLiteral("Picture1")))
            if (!isAncestorOf(leiste)) leiste->update();
        entladen();
    });
    // The calendar is made of several child widgets that receive the mouse themselves, so dragging
    // it works only if each of them is filtered too.
    kalender_->installEventFilter(this);
    for (QWidget* w : kalender_->findChildren<QWidget*>()) w->installEventFilter(this);
    platform::ui::abbruchknopfAktivieren(*this, *xpButton3_);
    platform::ui::verwerfenFragen(*this, [this] { return eingabenGetippt(); });
    // Enter on a button reached by Tab clicks it.
    platform::ui::standardknopfAktivieren(*this);
    // Seen before the cancel button's Escape: an open calendar goes first.
    installEventFilter(this);
}

Suchen::~Suchen() = default;

// Runs once the mask sits in its sub-window and before it is shown. An exception skips the
// remaining steps of the block, but the layout and the cursor reset after it still run, so rows
// already made are placed properly.
void Suchen::laden() {
    try {
        core::Fensterposition_laden(*this);
        int maxB = 0, maxH = 0;
        core::Bildschirm_in_Twips(*this, maxB, maxH);
        core::MinMax_setzen(*this, 380, 180, maxB, maxH, false, false, false, false);
        setWindowTitle(QStringLiteral("Daten suchen..."));
        kalender_->setSelectedDate(platform::text::heute());
        check1_->setChecked(core::globSQLWildcards == 1);
        label3_->setText(core::globDBName);
        // Done before the layout. volltextbegriff() returns an empty string from here on, and
        // anordnen() tests the same archive type to give the panel's room to the rows.
        if (istMailarchiv(core::globDatenbanktyp)) picture1_->hide();
        Suchfelder_aufbauen(core::globDBDatei, core::globTabelle, *this);
        for (int i = 1; i <= zeilenzahl(); ++i) {
            if (!istDatum(i)) continue;
            // The box is hidden but stays in text1_, so the row numbers still match the types.
            // eingabe() therefore reports the date row with an empty text and the dates separately
            // in von and bis.
            text1_[i]->hide();
            datumszeile_ = i;
            text3_->setGeometry(text1_[i]->geometry());
            text3_->show();
            // Both boxes start on the same spot; the anordnen() call below gives each about half
            // of the row and sets the captions in front of them.
            text4_->setGeometry(text3_->x(), text3_->y(), text3_->width(), text3_->height());
            text4_->show();
            label4_->show();
            label5_->show();
        }
    } catch (const std::exception&) {
        // The mask opens with what was built.
        platform::log::verschluckt("Suchmaske aufbauen");
    }
    anordnen();
    ui::mauszeigerZuruecksetzen();
}

// Grows the sub-window so that all rows show without scrolling, as far as the main window has
// room. It never shrinks it, and does nothing for a mask that is not in an MDI area.
void Suchen::hoeheEinpassen() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !sub->mdiArea()) return;
    const bool mail = istMailarchiv(core::globDatenbanktyp);
    const int rand = 2 * scroller1_->frameWidth();
    // The inverse of the scroller height in anordnen(), so 1950 and 3100 must be the same numbers
    // in both places.
    const int innen = feld_->height() + rand + twipsZuPixel(mail ? 1950 : 3100);
    // The smaller of what the rows lack and what is free below the sub-window. If 200 pixels are
    // missing and 120 are free, it grows by 120; a zero or negative result changes nothing.
    const int mehr = std::min(innen - height(), sub->mdiArea()->viewport()->height() - sub->y() - sub->height());
    if (mehr > 0) sub->resize(sub->width(), sub->height() + mehr);
}

// The sub-window is the frame around the mask. Closing it closes the mask in turn, so closeEvent()
// runs on both paths.
void Suchen::entladen() {
    if (g_offen == this) g_offen = nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void Suchen::closeEvent(QCloseEvent* e) {
    // Compares first, so that a mask which closes late cannot clear the entry of a newer one.
    if (g_offen == this) g_offen = nullptr;
    core::Fensterposition_speichern(*this);
    core::MinMax_freigeben(*this);
    e->accept();
}

// Adds a row below the last one and returns its box. The caller must append the matching type name
// to core::globFeldtypen, since typVon() looks it up by the same index.
QLineEdit* Suchen::zeileAnlegen(const QString& feld, int maxLaenge, const QString& tip) {
    const int i = static_cast<int>(text1_.size());
    const int oben = obenTwips_.last() + kZeileHoehe + 105;
    auto* l = new QLabel(feld, feld_);
    l->setObjectName(QStringLiteral("Label1(%1)").arg(i));
    l->setFont(label1_[0]->font());
    platz(l, kLabelLinks, oben + 45, kLabelBreite, kLabelHoehe);
    auto* t = new QLineEdit(feld_);
    t->setObjectName(QStringLiteral("Text1(%1)").arg(i));
    platz(t, kZeileLinks, oben, kZeileBreite, kZeileHoehe);
    // At least 1, because a maximum length of 0 would let nothing be typed.
    t->setMaxLength(std::max(1, maxLaenge));
    t->setToolTip(tip);
    t->installEventFilter(this);
    label1_ << l;
    text1_ << t;
    obenTwips_ << oben;
    l->show();
    t->show();
    // The field area only grows here. Row 10 starts at 4890 twips and so asks for 4890 + 390 + 200
    // = 5480, while the first rows fit into the initial 3000.
    feld_->resize(feld_->width(), std::max(feld_->height(), twipsZuPixel(oben + kZeileHoehe + 200)));
    return t;
}

// Places the one shared note box below the last row. It adds a label but no entry to text1_ or
// obenTwips_, so labels and boxes share their index only for rows created before the note field.
void Suchen::memoAnlegen(const QString& feld) {
    const int i = static_cast<int>(label1_.size());
    const int oben = obenTwips_.last() + kZeileHoehe + 105;
    auto* l = new QLabel(feld, feld_);
    l->setObjectName(QStringLiteral("Label1(%1)").arg(i));
    l->setFont(label1_[0]->font());
    platz(l, kLabelLinks, oben + 45, kLabelBreite, kLabelHoehe);
    label1_ << l;
    text2_->move(twipsZuPixel(kZeileLinks), twipsZuPixel(oben));
    l->show();
    text2_->show();
    feld_->resize(feld_->width(), std::max(feld_->height(), twipsZuPixel(oben + 2400 + 200)));
}

// Takes a snapshot of the mask; later changes to the boxes do not reach it. Row 0 is left out
// because it is only the template.
Sucheingabe Suchen::eingabe() const {
    Sucheingabe e;
    for (int i = 1; i <= zeilenzahl(); ++i) e.zeilen.append({label1_[i]->text(), typVon(i), text1_[i]->text()});
    e.memo = text2_->toPlainText();
    e.von = text3_->text();
    e.bis = text4_->text();
    e.wildcards = check1_->isChecked();
    e.maxTreffer = core::globMaxTreffer;
    e.mail = istMailarchiv(core::globDatenbanktyp);
    return e;
}

// Asks isHidden() rather than isVisible(), because the latter is also false for a panel that is
// merely inside a window not shown yet.
QString Suchen::volltextbegriff() const { return picture1_->isHidden() ? QString() : text6_->text(); }
QString Suchen::getippteAbfrage() const { return text5_->toPlainText(); }
void Suchen::setzeGetippteAbfrage(const QString& text) {
    text5_->setPlainText(text);
    // Reads the text back from the box instead of keeping the argument, since the editor may
    // normalise line breaks. Otherwise a query the program wrote itself could count as typed in
    // eingabenGetippt().
    abfrageGeschrieben_ = text5_->toPlainText();
}

// Decides whether closing would lose input. The placeholder in the full-text box, a hidden
// full-text panel and an SQL text set by the program do not count.
bool Suchen::eingabenGetippt() const {
    for (int i = 1; i <= zeilenzahl(); ++i)
        if (!text1_[i]->text().isEmpty()) return true;
    const QString begriff = text6_->text();
    return !text2_->toPlainText().isEmpty() || !text3_->text().isEmpty() || !text4_->text().isEmpty() ||
           (!picture1_->isHidden() && !begriff.isEmpty() && begriff != kOhneSuchbegriff) ||
           text5_->toPlainText() != abfrageGeschrieben_;
}
void Suchen::zeigeSqlPanel() {
    // Below the rows and the notes, never over their labels: the field area
    // grows by the panel and scrolls to it.
    if (frame1_->isHidden()) {
        // Looks for the lowest edge among the shown direct children. The calendar is left out
        // because it floats over the rows and has no fixed place.
        int unten = 0;
        for (QWidget* w : feld_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != frame1_ && w != kalender_ && !w->isHidden()) unten = std::max(unten, w->geometry().bottom());
        frame1_->move(twipsZuPixel(90), unten + twipsZuPixel(150));
        // Saved only when the panel was hidden. A second call with the panel open would otherwise
        // store the enlarged height, and hiding the panel could no longer restore the old one.
        feldhoehe_ = feld_->height();
        feld_->resize(feld_->width(), std::max(feld_->height(), frame1_->geometry().bottom() + 1 + twipsZuPixel(150)));
    }
    frame1_->show();
    frame1_->raise();
    scroller1_->ensureWidgetVisible(frame1_, 0, twipsZuPixel(75));
    text5_->setFocus();
}

// Twips of the window, as the layout table gives them; each step by itself.
void Suchen::anordnen() {
    const int W = ui::pixelZuTwips(width());
    const int H = ui::pixelZuTwips(height());
    if (W <= 0 || H <= 0) return;
    const bool mail = istMailarchiv(core::globDatenbanktyp);
    const int scrollerBreite = W - 90;
    // At the initial height of 8385 twips the area is 8385 - 3100 = 5285 high and ends at 5975,
    // just above the full-text panel at 5985. A mail archive has no such panel, and the area then
    // reaches down to just above the buttons.
    scroller1_->setGeometry(0, twipsZuPixel(690), twipsZuPixel(scrollerBreite),
                            std::max(0, twipsZuPixel(H - (mail ? 1950 : 3100))));
    // Leaves room for the vertical scroll bar, which is always shown, and 4 pixels more, so that
    // no horizontal bar appears.
    feld_->resize(std::max(1, twipsZuPixel(scrollerBreite) - scroller1_->verticalScrollBar()->sizeHint().width() - 4),
                  feld_->height());
    shape1_->resize(twipsZuPixel(W), shape1_->height());
    picture1_->setGeometry(0, twipsZuPixel(H - 2400), twipsZuPixel(W), picture1_->height());
    text6_->resize(std::max(1, twipsZuPixel(W - 400)), text6_->height());
    // Keeps the left edge and leaves 400 twips free on the right. With a width of 9360 the area
    // has 9270, so a box at 3285 becomes 9270 - 3685 = 5585 twips wide.
    const auto boxBreite = [&](QWidget* w) {
        w->resize(std::max(1, twipsZuPixel(scrollerBreite - (ui::pixelZuTwips(w->x()) + 400))), w->height());
    };
    for (QLineEdit* t : std::as_const(text1_)) boxBreite(t);
    boxBreite(text2_);
    xpButton3_->move(xpButton3_->x(), twipsZuPixel(H - 1150));
    xpButton4_->move(twipsZuPixel(W - ui::pixelZuTwips(xpButton4_->width()) - 800), twipsZuPixel(H - 1150));
    xpButton5_->move(twipsZuPixel(W - 800), xpButton5_->y());
    check1_->move(xpButton5_->x() - check1_->width() - twipsZuPixel(100), check1_->y());
    // Must follow the loop over text1_, which has just given the template box its new width. From
    // 5585 twips each date box gets about 2592.
    text3_->resize(std::max(1, text1_[0]->width() / 2 - twipsZuPixel(200)), text3_->height());
    const int bisBreite = label4_->fontMetrics().horizontalAdvance(label4_->text());
    // The gap is 130 twips plus the measured width of the caption, so the caption fits between the
    // boxes in any font.
    text4_->setGeometry(text3_->x() + text3_->width() + twipsZuPixel(130) + bisBreite, text3_->y(), text3_->width(),
                        text3_->height());
    label4_->move(text4_->x() - twipsZuPixel(320), text4_->y() + twipsZuPixel(65));
    label5_->move(text3_->x() - twipsZuPixel(370), text4_->y() + twipsZuPixel(65));
}

void Suchen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    anordnen();
}

void Suchen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Put off to the next turn of the event loop, when showing is complete and a focus set then
    // will stay. Bound to this, the call is dropped if the mask is deleted first.
    QTimer::singleShot(0, this, [this] { aktivieren(); });
}

// Ctrl+Enter that no box took (the check box, a button) still searches.
void Suchen::keyPressEvent(QKeyEvent* k) {
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
        Suchen_Click(*this, false);
        return;
    }
    QWidget::keyPressEvent(k);
}

void Suchen::aktivieren() {
    // A mask closed meanwhile (a search started at once) takes no focus.
    if (zeilenzahl() < 1 || !isVisible()) return;
    // While the SQL panel is shown, what is typed goes into its box (also
    // after a typed search's wait window or message).
    if (frame1_->isVisible()) {
        text5_->setFocus();
        return;
    }
    // The box of a date row is hidden and cannot take the focus, so the first date box stands in
    // for it.
    if (istDatum(1))
        text3_->setFocus();
    else
        text1_[1]->setFocus();
}

// Follows Qt's focus chain to the next control that is shown and can be reached by Tab. The chain
// is a ring, so the search ends at its start: the result is von itself when nothing else
// qualifies, which callers may simply focus again.
QWidget* Suchen::naechstesFeld(QWidget* von) const {
    QWidget* w = von->nextInFocusChain();
    while (w && w != von && (!w->isVisibleTo(const_cast<Suchen*>(this)) || !(w->focusPolicy() & Qt::TabFocus)))
        w = w->nextInFocusChain();
    return w;
}

// Returning true swallows the event, false lets the control handle it as usual. The mask itself is
// dealt with first, as the branches below are meant for its controls.
bool Suchen::eventFilter(QObject* o, QEvent* e) {
    if (o == this) {
        // An Escape no control took: it closes the calendar when it is open.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            kalender_->isVisible()) {
            kalender_->hide();
            return true;
        }
        return false;
    }
    // The filter also sees the note and other boxes: only a real line edit
    // is looked for among the rows.
    auto* zeile = qobject_cast<QLineEdit*>(o);
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && (k->modifiers() & Qt::ControlModifier)) {
            Suchen_Click(*this, false);
            return true;
        }
        const int i = zeile ? int(text1_.indexOf(zeile)) : -1;
        // Index 0 is the template and -1 means not found, so only real rows pass.
        if (i > 0) return zeilentaste(i, k);
        if (o == text3_ || o == text4_) return datumstaste(zeile, k);
        // The full-text term is complete with Enter: it is searched for.
        if (o == text6_ && enter && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Suchen_Click(*this, false);
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::FocusOut) {
        const int i = zeile ? int(text1_.indexOf(zeile)) : -1;
        if (i > 0) {
            // As the capture form shows it: the amount the search looks for.
            const QString t = core::Feldtyp_von(typVon(i)).beimVerlassen(text1_[i]->text());
            // Written back only if the text differs, as setText() would otherwise move the cursor
            // and drop the undo steps for nothing.
            if (t != text1_[i]->text()) text1_[i]->setText(t);
        }
        return false;
    }
    // Every entry into the box empties it, not only while it holds the placeholder, so a term must
    // be typed anew after the focus was elsewhere.
    if (e->type() == QEvent::FocusIn && o == text6_) {
        text6_->clear();
        return false;
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        const int i = zeile ? int(text1_.indexOf(zeile)) : -1;
        // Swallowed for every row, even where zeileDoppelklick() does nothing, so a double-click
        // never selects a word in these boxes.
        if (i > 0) {
            zeileDoppelklick(i);
            return true;
        }
        if (o == text2_ || o == text2_->viewport()) {
            memoDoppelklick();
            return true;
        }
        return false;
    }
    if (o == picture2_ && (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress)) {
        // The handle moves the panel by the mouse's way, in pixels.
        auto* m = static_cast<QMouseEvent*>(e);
        // A press passes 0 and hands over the position where the drag begins; a move passes 1 only
        // while the left button is held.
        const int knopf = e->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton) ? 1 : 0;
        core::Objekt_verschieben(*frame1_, knopf, 0, m->position().x(), m->position().y());
        return false;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (w && (w == kalender_ || kalender_->isAncestorOf(w)) &&
        (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress ||
         e->type() == QEvent::MouseButtonRelease)) {
        // Dragging inside the calendar moves it; a drag picks no date.
        auto* m = static_cast<QMouseEvent*>(e);
        // The event's position is relative to the child under the mouse. Mapped to the calendar,
        // positions from different children can be compared during one drag.
        const QPointF p = w->mapTo(kalender_, m->position().toPoint());
        if (e->type() == QEvent::MouseButtonPress) {
            kalenderGezogen_ = false;
            core::Objekt_verschieben(*kalender_, 0, 0, p.x(), p.y());
            // The press still goes on to the calendar, so a click without movement picks a day as
            // usual.
            return false;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            // The flag is reset on every release, and the release is swallowed only after a drag,
            // which keeps the calendar from taking it as a click on a day.
            const bool gezogen = kalenderGezogen_;
            kalenderGezogen_ = false;
            return gezogen;
        }
        if (!(m->buttons() & Qt::LeftButton)) return false;
        core::Objekt_verschieben(*kalender_, 1, 0, p.x(), p.y());
        kalenderGezogen_ = true;
        return true;
    }
    return false;
}

// Handles Enter and refuses characters that do not suit a number or amount row. Returns true when
// the key is used up.
bool Suchen::zeilentaste(int i, QKeyEvent* k) {
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Three ways on: from the last row to the note box; to the first date box if the next row
        // is a date, since that row's own box is hidden; otherwise along the focus chain. With a
        // date in row 3, Enter in row 2 goes to text3_.
        if (i == zeilenzahl())
            text2_->setFocus();
        else if (istDatum(i + 1) && !text3_->isHidden())
            text3_->setFocus();
        else if (QWidget* n = naechstesFeld(text1_[i]))
            n->setFocus(Qt::TabFocusReason);
        return true;
    }
    const QString t = k->text();
    // Arrow keys have no text and shortcuts such as Ctrl+C yield a control character, so both go
    // through unchecked, as Backspace does.
    if (t.isEmpty() || k->key() == Qt::Key_Backspace || !t[0].isPrint()) return false;
    const core::Feldtyp& typ = core::Feldtyp_von(typVon(i));
    if (typ.art != core::Feldart::Zahl && typ.art != core::Feldart::Betrag) return false;
    // hinweis and hinweistitel come with the type, so each kind of field explains its own rule to
    // the user.
    if (typ.zeichenErlaubt(t[0])) return false;
    platform::ui::MsgBox(typ.hinweis, platform::ui::vbInformation, typ.hinweistitel);
    return true;
}

// Like zeilentaste(), but for the two date boxes, where two letters serve as commands and never
// appear in the text.
bool Suchen::datumstaste(QLineEdit* box, QKeyEvent* k) {
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (QWidget* n = naechstesFeld(box)) n->setFocus(Qt::TabFocusReason);
        return true;
    }
    const QString t = k->text();
    if (t.isEmpty() || k->key() == Qt::Key_Backspace || !t[0].isPrint()) return false;
    const QChar c = t[0];
    // Fills in today's date and replaces what the box held. Only the small letter counts; a
    // capital X goes to the character check below.
    if (c == u'x') {
        box->setText(platform::text::datumText(platform::text::heute()));
        return true;
    }
    if (c == u'y') {
        kalender_->move(box->x(), box->y() + twipsZuPixel(450));
        // Remembers which box opened the calendar, 1 for von and 2 for bis. kalenderGeklickt()
        // reads it, so it must be set before a day can be clicked.
        globKalenderziel.globUebergabeNr = box == text3_ ? 1 : 2;
        kalender_->show();
        kalender_->raise();
        return true;
    }
    // The filter runs before the box sees the key, so a refused character never reaches the text.
    if (core::Feldtyp_von(platform::dao::dbDate).zeichenErlaubt(c)) return false;
    core::Datumseingabe_ablehnen();
    return true;
}

void Suchen::kalenderGeklickt() {
    const QDate d = kalender_->selectedDate();
    core::globKalenderDatum = platform::text::datumText(d);
    kalender_->hide();
    const long nr = globKalenderziel.globUebergabeNr;
    // Any other number means that neither date box asked: the date is then only left in
    // core::globKalenderDatum and no box changes.
    QLineEdit* ziel = nr == 1 ? text3_ : nr == 2 ? text4_ : nullptr;
    if (!ziel) return;
    ziel->setText(platform::text::datumText(d));
    ziel->setFocus();
}

// Opens the larger editor with the row's text, for text columns only. An empty result leaves the
// box as it was, so a row cannot be emptied this way.
void Suchen::zeileDoppelklick(int i) {
    if (typVon(i) != QLatin1String("Text")) return;
    core::globUebergabe = text1_[i]->text();
    const QString s = core::Texterfassung_zeigen(core::globUebergabe, this);
    if (s.isEmpty()) return;
    text1_[i]->setText(s);
    if (QWidget* n = naechstesFeld(text1_[i])) n->setFocus(Qt::TabFocusReason);
}

void Suchen::memoDoppelklick() {
    core::globUebergabe.clear();
    // Unlike a row, the note is not handed over: the editor starts empty, and a text that comes
    // back replaces the whole note.
    const QString s = core::Texterfassung_zeigen(QString(), this);
    if (s.isEmpty()) return;
    text2_->setPlainText(s);
    text2_->moveCursor(QTextCursor::End);
}

// ---------------------------------------------------------------------------

void Suchfelder_aufbauen(const QString& dbDatei, const QString& tabelle, Suchen& form) {
    dao::OpenOptions o;
    o.exclusive = o.readOnly = core::globSchreibgeschuetzt;
    o.owner = &form;
    dao::Database db = dao::openDatabase(dbDatei, core::archivkennwort(), o);
    dao::Recordset v = db.openRecordset(QStringLiteral("Verwaltung"));
    // If the table has no record, the limit set earlier stays in force.
    if (!v.eof()) core::globMaximalSize = v.value(QStringLiteral("MaximalSize")).toLongLong();
    v.close();
    // Only the columns are wanted, not the rows.
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM ") + tabelle + QStringLiteral(" WHERE False"));
    static const QStringList ausgelassen{QStringLiteral("Volltext"),    QStringLiteral("Benutzer"),
                                         QStringLiteral("Zeitstempel"), QStringLiteral("DocTyp"),
                                         QStringLiteral("Bild"),        QStringLiteral("Blattzahl"),
                                         QStringLiteral("DocID")};
    // Starts again with one empty entry for row 0, so types of a previous mask cannot shift the
    // numbering.
    core::globFeldtypen = QStringList{QString()};
    const dao::Fields felder = rs.fields();
    for (int f = 0; f < felder.count(); ++f) {
        const dao::Field feld = felder[f];
        const QString name = feld.name();
        if (ausgelassen.contains(name)) continue;
        const core::Feldtyp& typ = core::Feldtyp_von(feld.type());
        // Columns that are neither an input field nor a note are passed over. Columns Datum,
        // Betrag and a note give the list "", "Datum", "Currency" if Betrag is a currency column:
        // the note adds no type, because it is no numbered row.
        if (typ.eingabefeld()) {
            form.zeileAnlegen(name, typ.boxlaenge(core::Programm::Belegarium, feld.size()), typ.tooltip);
            core::globFeldtypen << typ.typname;
        } else if (feld.type() == dao::dbMemo) {
            form.memoAnlegen(name);
        }
    }
    rs.close();
    db.close();
}

// Null when no mask is open, so callers must check the result.
Suchen* Suchen_offen() { return g_offen.data(); }

bool Suchen_oeffnen() {
    // One mask at a time, built for the archive it searches.
    if (Suchen* alt = g_offen.data()) alt->entladen();
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    auto* s = new Suchen;
    QMdiSubWindow* sub = mdi->mdiArea()->addSubWindow(s);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    sub->resize(twipsZuPixel(9360), twipsZuPixel(8385));
    g_offen = s;
    // Only a mask without a stored position is fitted to its rows further down; otherwise the size
    // the user chose would be overwritten.
    const bool gespeichert = core::Fensterposition_gespeichert(*s);
    s->laden();
    sub->showNormal();
    s->show();
    if (!gespeichert) s->hoeheEinpassen();
    // Every activation starts in the first row, not where the focus was left.
    QObject::connect(mdi->mdiArea(), &QMdiArea::subWindowActivated, s, [s, sub](QMdiSubWindow* aktiv) {
        if (aktiv == sub) s->aktivieren();
    });
    mdi->mdiArea()->setActiveSubWindow(sub);
    return true;
}

}  // namespace search
