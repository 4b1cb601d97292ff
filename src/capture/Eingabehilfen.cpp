// The entry aids of the capture form: the key filter of the entry boxes,
// completion from the quick texts, the quick-text dialog, the calendars, the
// follow-up panel and the option boxes.
#include "capture/Eingabehilfen.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

#include <cmath>
#include <memory>

#include "capture/Bildanzeige.h"
#include "capture/Eingabefilter.h"
#include "core/Einfuegewege.h"
#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Feldtyp.h"
#include "core/Globals.h"
#include "core/Prozeduren.h"
#include "core/Texterfassung.h"
#include "core/Wiedervorlage.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/JetLike.h"
#include "platform/imaging/BildControl.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/ui/Ui.h"

namespace capture {

using namespace platform::ui;

namespace {

// A box dragged onto the keyword; other drop targets do not know the type.
const QString kFeldtextMime = QStringLiteral("application/x-belegarium-feldtext");

int px(double twips) { return static_cast<int>(std::lround(twips / 15.0)); }

// An invalid date and 30 December 1899, day zero of the OLE date count, both mean that no date was
// chosen. Wiedervorlage_bereit relies on this.
bool nullDatum(const QDate& d) { return !d.isValid() || d == QDate(1899, 12, 30); }

// The follow-up panel near the foot of the entry side's visible part.
void panelZeigen(QWidget* panel, QScrollArea* scroller) {
    // The position counts from the top of the scrolled content, so the scroll value is added. With
    // a viewport 600 high, a panel of 227 and the view scrolled by 100, the top is 600 - (227 +
    // 13) + 100 = 460. A viewport shorter than the panel gives 0 instead of a negative offset,
    // which keeps the panel's top in view.
    panel->move(px(1500), std::max(0, scroller->viewport()->height() - (panel->height() + px(200))) +
                              scroller->verticalScrollBar()->value());
    QWidget* inhalt = scroller->widget();
    // QRect's bottom() is top + height - 1, hence the + 1. The content is only made taller here,
    // so that the scroll area can reach the whole panel.
    if (inhalt->height() < panel->geometry().bottom() + 1)
        inhalt->resize(inhalt->width(), panel->geometry().bottom() + 1);
    panel->show();
    panel->raise();
}

// Hands the events of the watched widgets to the form's Eingabehilfen_Ereignis; a true from there
// keeps the event from the widget. The form is the parent and so deletes the filter, which keeps
// form_ valid while the filter lives.
class Hilfsfilter : public QObject {
public:
    explicit Hilfsfilter(Bildanzeige* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* o, QEvent* e) override { return form_->Eingabehilfen_Ereignis(o, e); }

private:
    Bildanzeige* form_;
};

// The stock text that begins with `text` (case aside), in the table's order.
std::optional<QString> Schnelltext_finden(platform::dao::Recordset& rs, const QString& text) {
    // Without an open table there is simply no completion.
    if (!rs.isOpen()) return std::nullopt;
    // The star stands for any remainder: "Rech" is searched as "Rech*" and can find "Rechnung".
    if (!rs.findFirst(QStringLiteral("Texteintrag"), platform::dao::jet::likeLiteral(text) + QLatin1Char('*')))
        return std::nullopt;
    return rs.value(QStringLiteral("Texteintrag")).toString();
}

}  // namespace

// Sets up the widgets that stay with the form. It has to run before Eingabefelder_verbinden, which
// installs eingabehilfen_ on the entry boxes, and only once, because a second run would connect
// every handler twice.
void Bildanzeige::Eingabehilfen_verbinden() {
    auto* filter = new Hilfsfilter(this);
    eingabehilfen_ = filter;
    // A QPlainTextEdit gets keys and focus itself, but mouse events arrive at its viewport, so
    // both are watched.
    for (QObject* o : {static_cast<QObject*>(text2_), static_cast<QObject*>(text2_->viewport()),
                       static_cast<QObject*>(text3_), static_cast<QObject*>(text8_)})
        o->installEventFilter(filter);
    connect(text2_, &QPlainTextEdit::textChanged, this, [this] { Text2_Change(); });

    // The follow-up panel: its colour, a grip to move it, the keyword box
    // that takes a dragged box.
    picture6_->setAutoFillBackground(true);
    QPalette p = picture6_->palette();
    p.setColor(QPalette::Window, QColor(0xBF, 0xDA, 0xEA));
    picture6_->setPalette(p);
    if (auto* l = picture6_->findChild<QLabel*>(QStringLiteral("Label12"))) {
        l->setObjectName(QStringLiteral("Label14"));
        l->setGeometry(px(450), px(30), px(900), px(300));
    }
    auto* griff = new QLabel(picture6_);
    // Eingabehilfen_Ereignis recognises the grip by this object name, since no member points to
    // it. Renaming it here alone would stop the panel from being moved.
    griff->setObjectName(QStringLiteral("Picture7"));
    griff->setText(QStringLiteral("\u2725"));
    griff->setAlignment(Qt::AlignCenter);
    griff->setCursor(Qt::SizeAllCursor);
    // With tracking on, moves arrive without a pressed button too; the event handler passes those
    // on as button 0.
    griff->setMouseTracking(true);
    griff->setGeometry(px(30), px(30), px(330), px(330));
    griff->installEventFilter(filter);
    text8_->setGeometry(px(1350), px(30), px(2200), px(330));
    text8_->setAcceptDrops(true);
    kalender2_->setGeometry(px(30), px(420), px(3900), px(2550));
    // sevCheck6 and, below, xpButton11 are used without a null test, so the panel must already
    // contain both under these names.
    auto* leeren = picture6_->findChild<QCheckBox*>(QStringLiteral("sevCheck6"));
    leeren->setChecked(true);
    leeren->setToolTip(QStringLiteral("Stichwortfeld immer leer anzeigen"));
    leeren->setGeometry(px(30), px(3030), px(3000), px(300));
    auto* x = picture6_->findChild<QPushButton*>(QStringLiteral("xpButton11"));
    x->setGeometry(px(3600), px(30), px(330), px(330));
    picture6_->resize(px(4000), px(3400));

    // The calendars speak German whatever the system's language.
    for (QCalendarWidget* k : {kalender_, kalender2_}) {
        k->setLocale(QLocale(QLocale::German, QLocale::Germany));
        k->setFirstDayOfWeek(Qt::Monday);
        k->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    }
    // Sized now because the date key in Text1_KeyPress needs the calendar's width to place it
    // before it is first shown.
    kalender_->resize(kalender_->sizeHint());
    kalender_->setMouseTracking(true);
    kalender_->installEventFilter(filter);
    // clicked covers the mouse, activated also covers Enter on the selected day.
    connect(kalender_, &QCalendarWidget::clicked, this, [this](const QDate& d) { Kalender_DateClick(d); });
    connect(kalender_, &QCalendarWidget::activated, this, [this](const QDate& d) { Kalender_DateClick(d); });
    connect(kalender2_, &QCalendarWidget::clicked, this, [this](const QDate& d) { Kalender2_DateClick(d); });
    connect(kalender2_, &QCalendarWidget::activated, this, [this](const QDate& d) { Kalender2_DateClick(d); });
    // toggled also fires when code changes the box, so the setChecked(false) in xpButton11_Click
    // runs sevCheck5_Click as well.
    connect(sevCheck5_, &QCheckBox::toggled, this, [this] { sevCheck5_Click(); });
    connect(x, &QPushButton::clicked, this, [this] { xpButton11_Click(); });
    // clicked, unlike toggled, stays silent on setChecked, so presetting these boxes from code
    // does not save the settings.
    for (QCheckBox* c : {sevCheck2_, sevCheck3_, sevCheck4_})
        connect(c, &QCheckBox::clicked, this, [this, c] { Optionen_Click(c); });
    connect(combo1_, &QComboBox::activated, this, [this] { Combo1_Click(); });
}

// Can be run again whenever the entry boxes change: the "eingabehilfen" property marks boxes
// already wired, so no handler is connected twice, while the tab order is rebuilt on each run.
// Entry boxes start at index 1; index 0 is left out here and in the event handling.
void Bildanzeige::Eingabefelder_verbinden() {
    QWidget* vorige = nullptr;
    for (int i = 1; i < text1_.size(); ++i) {
        QLineEdit* box = text1_[i];
        if (!box->property("eingabehilfen").toBool()) {
            box->setProperty("eingabehilfen", true);
            box->installEventFilter(eingabehilfen_);
            connect(box, &QLineEdit::textChanged, this, [this, box] {
                // The index is looked up when the signal comes, not captured, so it stays right if
                // the list is rearranged. A box no longer in the list gives -1 and is ignored.
                const int n = int(text1_.indexOf(box));
                if (n > 0) Text1_Change(n);
            });
        }
        if (vorige) QWidget::setTabOrder(vorige, box);
        vorige = box;
    }
    // The notes follow the last entry box, the same way Enter leads in Text1_KeyPress.
    if (vorige) QWidget::setTabOrder(vorige, text2_);
}

// The central event handler, sorted by the widget the event was meant for. True means the event is
// used up and the widget never sees it; false lets the widget handle it as usual.
bool Bildanzeige::Eingabehilfen_Ereignis(QObject* o, QEvent* e) {
    const QEvent::Type typ = e->type();
    if (o == text2_ || o == text2_->viewport()) {
        if (typ == QEvent::KeyPress && o == text2_) {
            const auto k = Tastencode(*static_cast<QKeyEvent*>(e));
            // Backspace clears zeichenOK so that Text2_Change does not at once complete what was
            // just deleted. Ctrl+Enter and keys without a character code leave the flag as it was.
            if (k && *k != 10) zeichenOK = *k != 8;
        } else if (typ == QEvent::FocusIn && o == text2_) {
            // The focus marker is 98 for the notes and 99 for text3_; an entry box stores its own
            // index.
            globFokusFeld = 98;
        } else if (typ == QEvent::MouseButtonDblClick && o == text2_->viewport()) {
            Text2_DblClick();
            return true;
        } else if (o == text2_->viewport() && (typ == QEvent::MouseButtonPress || typ == QEvent::MouseMove)) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The press only records the starting point. A drag begins once the sum of the
            // horizontal and vertical distance reaches Qt's threshold: from (10,10) to (14,17) is
            // 4 + 7 = 11, enough for a threshold of 10.
            if (typ == QEvent::MouseButtonPress)
                ziehStart_ = m->position().toPoint();
            else if (sevCheck5_->isChecked() && m->buttons() != Qt::NoButton &&
                     (m->position().toPoint() - ziehStart_).manhattanLength() >= QApplication::startDragDistance()) {
                // Qt disposes of the drag object after exec, and the drag owns its mime data, so
                // neither is deleted here.
                auto* drag = new QDrag(text2_);
                auto* daten = new QMimeData;
                daten->setData(kFeldtextMime, text2_->toPlainText().toUtf8());
                drag->setMimeData(daten);
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
        return false;
    }
    if (o == text3_) {
        if (typ == QEvent::FocusIn) globFokusFeld = 99;
        return false;
    }
    if (o == text8_) {
        if (typ == QEvent::MouseButtonDblClick) {
            Text8_DblClick();
            return true;
        }
        if (typ == QEvent::DragEnter || typ == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Data without
            // the private format is left to the line edit's own handling.
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (!d->mimeData()->hasFormat(kFeldtextMime)) return false;
            d->acceptProposedAction();
            return true;
        }
        if (typ == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            if (!d->mimeData()->hasFormat(kFeldtextMime)) return false;
            text8_->setText(QString::fromUtf8(d->mimeData()->data(kFeldtextMime)));
            d->acceptProposedAction();
            return true;
        }
        return false;
    }
    if (o->objectName() == QLatin1String("Picture7") || o == kalender_) {
        if (typ == QEvent::MouseMove || typ == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            // Only a move with the left button held is passed as 1; the press and plain moves are
            // passed as 0. The position is relative to the watched widget, and the event still
            // goes on to it, so the calendar keeps its normal clicks.
            core::Objekt_verschieben(o == kalender_ ? *static_cast<QWidget*>(kalender_) : *picture6_,
                                     (m->buttons() & Qt::LeftButton) && typ == QEvent::MouseMove ? 1 : 0, 0,
                                     m->position().x(), m->position().y());
        }
        return false;
    }
    auto* box = qobject_cast<QLineEdit*>(o);
    const int i = box ? int(text1_.indexOf(box)) : -1;
    // Drops index 0, objects that are not line edits, and boxes no longer in text1_, all before
    // the index is used.
    if (i < 1) return false;
    // A paste (keys, context menu, drop, middle button) is filtered like typing.
    if (box->property("feldtyp").toString() != QLatin1String("Text") && Text1_Einfuegeereignis(i, e)) return true;
    switch (typ) {
    case QEvent::KeyPress: {
        const auto k = Tastencode(*static_cast<QKeyEvent*>(e));
        if (!k) return false;
        // Text1_KeyPress says whether the box may have the key, while the filter says whether to
        // swallow it, hence the negation.
        return !Text1_KeyPress(i, *k);
    }
    case QEvent::FocusIn: globFokusFeld = i; return false;
    case QEvent::FocusOut: {
        // A message box or a menu takes the focus only for a while.
        const Qt::FocusReason grund = static_cast<QFocusEvent*>(e)->reason();
        if (grund != Qt::ActiveWindowFocusReason && grund != Qt::PopupFocusReason) Text1_LostFocus(i);
        return false;
    }
    // Only boxes of type "Text" open the quick-text dialog; in the others a double click keeps its
    // usual effect.
    case QEvent::MouseButtonDblClick:
        if (box->property("feldtyp").toString() != QLatin1String("Text")) return false;
        Text1_DblClick(i);
        return true;
    case QEvent::MouseButtonPress: ziehStart_ = static_cast<QMouseEvent*>(e)->position().toPoint(); return false;
    case QEvent::MouseMove: {
        // While a follow-up is wanted a box can be dragged onto its keyword.
        auto* m = static_cast<QMouseEvent*>(e);
        if (!sevCheck5_->isChecked() || m->buttons() == Qt::NoButton ||
            (m->position().toPoint() - ziehStart_).manhattanLength() < QApplication::startDragDistance())
            return false;
        globFeldwahl.globUebergabeNr = i;
        auto* drag = new QDrag(box);
        auto* daten = new QMimeData;
        daten->setData(kFeldtextMime, box->text().toUtf8());
        drag->setMimeData(daten);
        drag->exec(Qt::CopyAction);
        return true;
    }
    default: return false;
    }
}

// Returns true when the box should process the key itself; otherwise the key's action has been
// carried out here. zeichenOK is set before the box changes, because Text1_Change reads it as soon
// as the new text arrives.
bool Bildanzeige::Text1_KeyPress(int index, int k) {
    if (k == 10) return false;
    zeichenOK = k != 8;
    QLineEdit* box = text1_[index];
    const Tastenentscheid t = Taste_pruefen(box->property("feldtyp").toString(), k);
    switch (t.art) {
    case Tastenentscheid::Durchlassen: return true;
    case Tastenentscheid::Nichts: return false;
    case Tastenentscheid::Verschlucken:
        mauszeigerZuruecksetzen();
        MsgBox(t.meldung, vbInformation, t.titel);
        return false;
    case Tastenentscheid::Weiter:
        // With six entries in text1_ the boxes are 1 to 5: Enter in box 4 leads to box 5, Enter in
        // box 5 to the notes.
        if (index < text1_.size() - 1)
            text1_[index + 1]->setFocus(Qt::TabFocusReason);
        else
            text2_->setFocus(Qt::TabFocusReason);
        return false;
    case Tastenentscheid::Heute: box->setText(platform::text::datumText(platform::text::heute())); return false;
    case Tastenentscheid::Kalender: {
        // Under the box, kept inside the visible width of the entry side.
        const int rechts = scroller1_->viewport()->width() - kalender_->width();
        kalender_->move(std::max(0, std::min(box->x(), rechts)), box->y() + px(450));
        if (inhalt_->height() < kalender_->geometry().bottom() + 1)
            inhalt_->resize(inhalt_->width(), kalender_->geometry().bottom() + 1);
        // Remembers the box that asked; Kalender_DateClick writes the chosen date there.
        globFeldwahl.globUebergabeNr = index;
        kalender_->show();
        kalender_->raise();
        scroller1_->ensureWidgetVisible(kalender_, 0, 0);
        return false;
    }
    case Tastenentscheid::LetzterWert:
        // The list grows only as boxes are left, so it may be shorter than the index; the box is
        // then emptied.
        box->setText(index < globLetzteEingaben.size() ? globLetzteEingaben[index] : QString());
        box->end(false);
        return false;
    }
    return true;
}

// The callback does the checking and inserting. A true result tells Eingabehilfen_Ereignis that
// the event is used up.
bool Bildanzeige::Text1_Einfuegeereignis(int index, QEvent* e) {
    return core::Einfuegeereignis(*text1_[index], e, [this, index](const QString& t) { Text1_Einfuegen(index, t); });
}

void Bildanzeige::Text1_Einfuegen(int index, const QString& text) {
    QLineEdit* box = text1_[index];
    // A paste is taken whole or not at all: on a refusal the box keeps its text.
    const Tastenentscheid t = Einfuegen_pruefen(box->property("feldtyp").toString(), text);
    if (t.art == Tastenentscheid::Verschlucken) {
        mauszeigerZuruecksetzen();
        MsgBox(t.meldung, vbInformation, t.titel);
        return;
    }
    zeichenOK = true;
    // insert puts the text at the cursor and replaces a selection, as an ordinary paste does.
    box->insert(t.text);
}

// Completes a text box from the quick texts while typing. It needs the option switched on, a last
// key other than Backspace, and a stock text beginning with the box's entire content. The Tag
// "NoAction" blocks the nested call that setText causes through textChanged.
void Bildanzeige::Text1_Change(int index) {
    QLineEdit* box = text1_[index];
    if (box->property("feldtyp").toString() != QLatin1String("Text") || core::globAutoText != 1 || !zeichenOK) return;
    if (box->text().trimmed().isEmpty() || box->property("Tag").toString() == QLatin1String("NoAction")) return;
    try {
        // Read before setText, which moves the cursor to the end.
        const int s = box->cursorPosition();
        const std::optional<QString> treffer = Schnelltext_finden(RS, box->text());
        if (!treffer) return;
        box->setProperty("Tag", QStringLiteral("NoAction"));
        // Cut first, so that the selection below is counted on the text the box really holds.
        const QString text = box->maxLength() > 0 ? treffer->left(box->maxLength()) : *treffer;
        box->setText(text);
        // The negative length selects backwards and leaves the cursor where typing stopped. After
        // "Re" and the hit "Rechnung" this is setSelection(8, -6): "chnung" is selected, and the
        // next character typed replaces it.
        box->setSelection(text.size(), s - int(text.size()));
        box->setProperty("Tag", QString());
    } catch (...) {
        // Without this reset a failure after the Tag was set would leave completion off for this
        // box. The error itself does not interrupt typing.
        box->setProperty("Tag", QString());
    }
}

// The same completion for the notes, with its own option. The whole note is compared, so
// suggestions end once it no longer matches the beginning of a stock text.
void Bildanzeige::Text2_Change() {
    if (core::globNotizAutoText != 1 || !zeichenOK) return;
    const QString jetzt = text2_->toPlainText();
    if (jetzt.trimmed().isEmpty() || text2_->property("Tag").toString() == QLatin1String("NoAction")) return;
    try {
        // setPlainText puts the cursor back to the start, so the position is saved first.
        const int s = text2_->textCursor().position();
        const std::optional<QString> treffer = Schnelltext_finden(RS, jetzt);
        if (!treffer) return;
        text2_->setProperty("Tag", QStringLiteral("NoAction"));
        text2_->setPlainText(*treffer);
        QTextCursor c = text2_->textCursor();
        // The anchor goes to the end and the cursor back to the typing position: after "Da" and
        // the hit "Danke" the anchor is 5, the cursor 2, and "nke" is selected.
        c.setPosition(int(treffer->size()));
        c.setPosition(std::min(s, int(treffer->size())), QTextCursor::KeepAnchor);
        text2_->setTextCursor(c);
        text2_->setProperty("Tag", QString());
    } catch (...) {
        text2_->setProperty("Tag", QString());
    }
}

void Bildanzeige::Text1_DblClick(int index) {
    QLineEdit* box = text1_[index];
    if (box->property("feldtyp").toString() != QLatin1String("Text")) return;
    core::globUebergabe = box->text();
    // An empty result leaves the box and the focus as they are, so the dialog cannot be used to
    // clear a box.
    const QString s = core::Texterfassung_zeigen(box->text(), this);
    if (s.isEmpty()) return;
    box->setText(box->maxLength() > 0 ? s.left(box->maxLength()) : s);
    // On to the next box, as a Tab would.
    if (index < text1_.size() - 1)
        text1_[index + 1]->setFocus(Qt::TabFocusReason);
    else
        text2_->setFocus(Qt::TabFocusReason);
}

void Bildanzeige::Text2_DblClick() {
    core::globUebergabe = text2_->toPlainText();
    const QString s = core::Texterfassung_zeigen(text2_->toPlainText(), this);
    if (s.isEmpty()) return;
    // Unlike the entry boxes, the notes are not cut to a length and the focus does not move on.
    text2_->setPlainText(s);
    text2_->moveCursor(QTextCursor::End);
}

void Bildanzeige::Text8_DblClick() {
    core::globUebergabe = text8_->text();
    const QString s = core::Texterfassung_zeigen(text8_->text(), this);
    if (!s.isEmpty()) text8_->setText(s.left(text8_->maxLength()));
}

// Brings the box into its final form when it is left and remembers text entries for Ctrl+T. The
// event handler skips this when only a message box or menu takes the focus.
void Bildanzeige::Text1_LostFocus(int index) {
    QLineEdit* box = text1_[index];
    const QString name = box->property("feldtyp").toString();
    const core::Feldtyp& typ = core::Feldtyp_von(name);
    // Read as the save reads it: what is shown is what is filed.
    const QString t = typ.beimVerlassen(box->text());
    // Writing only a real difference avoids a needless change signal and cursor jump.
    if (t != box->text()) box->setText(t);
    // What was typed into a text field (the notes have no type name).
    if (typ.art == core::Feldart::Text && typ.typname == name) {
        while (globLetzteEingaben.size() <= index) globLetzteEingaben.append(QString());
        globLetzteEingaben[index] = box->text();
    }
}

void Bildanzeige::Kalender_DateClick(const QDate& tag) {
    // The date is kept here even if the box that asked for it no longer exists.
    core::globKalenderDatum = platform::text::datumText(tag);
    kalender_->hide();
    // The box may be gone since another archive was chosen.
    const int i = int(globFeldwahl.globUebergabeNr);
    if (i < 1 || i >= text1_.size()) return;
    text1_[i]->setText(platform::text::datumText(tag));
    text1_[i]->setFocus();
}

// Runs on every change of the check mark, by mouse or by code. The keyword is cleared on opening
// only while sevCheck6 is ticked; otherwise the previous one stays for the next follow-up.
void Bildanzeige::sevCheck5_Click() {
    if (sevCheck5_->isChecked()) {
        panelZeigen(picture6_, scroller1_);
        if (picture6_->findChild<QCheckBox*>(QStringLiteral("sevCheck6"))->isChecked()) text8_->clear();
        text8_->setFocus();
    } else {
        picture6_->hide();
        sevCheck5_->setText(QStringLiteral("Wiedervorlage"));
    }
}

// Stores the date and closes the panel but leaves sevCheck5_ ticked; the tick together with the
// date is what Wiedervorlage_bereit accepts.
void Bildanzeige::Kalender2_DateClick(const QDate& tag) {
    core::globVorlagedatum = tag;
    sevCheck5_->setText(QStringLiteral("Wiedervorlage  (%1)").arg(platform::text::datumText(tag)));
    // The date is read whole.
    sevCheck5_->resize(std::max(sevCheck5_->width(), sevCheck5_->sizeHint().width()), sevCheck5_->height());
    picture6_->hide();
}

void Bildanzeige::xpButton11_Click() {
    sevCheck5_->setChecked(false);
    // When the box was ticked, sevCheck5_Click has already done this and the hiding. toggled is
    // not sent if it was unticked, and then these two lines do the work.
    sevCheck5_->setText(QStringLiteral("Wiedervorlage"));
    picture6_->hide();
}

// True when no follow-up is wanted or its date is set. Otherwise it shows the message, reopens the
// panel, which may be hidden, and returns false so that the caller can stop.
bool Bildanzeige::Wiedervorlage_bereit() {
    if (!sevCheck5_->isChecked() || !nullDatum(core::globVorlagedatum)) return true;
    // Never a follow-up row without its date: the panel asks for it.
    mauszeigerZuruecksetzen();
    MsgBox(QStringLiteral("Bitte wählen Sie im Kalender das Datum der Wiedervorlage."), vbExclamation,
           QStringLiteral("Wiedervorlage"));
    panelZeigen(picture6_, scroller1_);
    kalender2_->setFocus();
    return false;
}

// Serves all three option boxes; whatever is neither sevCheck2_ nor sevCheck3_ counts as the notes
// option. The new value applies at once, and each click then saves the settings.
void Bildanzeige::Optionen_Click(QCheckBox* box) {
    const bool an = box->isChecked();
    if (box == sevCheck2_) {
        // Zone mode swaps the rubber band for the region tool. Leaving it cancels the region and
        // brings the rubber band back; auto-pan is off either way.
        if (an) {
            SetRegionTool(1);
            lead1_->setAutoPan(false);
            lead1_->setRubberBandEnabled(false);
            bZonenModus = true;
        } else {
            bZonenModus = false;
            CancelRegion();
            lead1_->setRubberBandEnabled(true);
            lead1_->setAutoPan(false);
        }
        core::globZonaleOCR = an ? 1 : 0;
    } else if (box == sevCheck3_) {
        core::globAutoText = an ? 1 : 0;
    } else {
        core::globNotizAutoText = an ? 1 : 0;
    }
    try {
        // Without a main window nothing is saved. If saving fails, it is logged and the option
        // still holds in memory.
        if (auto* hf = mainwindow::frmMDI_instanz()) core::Einstellungen_speichern(*hf);
    } catch (...) {
        platform::log::verschluckt("Einstellungen speichern");
    }
}

}  // namespace capture
