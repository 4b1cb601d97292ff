// The capture form's controls, part by part, as the form is made.
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "archives/Archivformat.h"
#include "capture/Bildanzeige.h"
#include "capture/BildanzeigeIntern.h"
#include "capture/Eingabefilter.h"
#include "capture/Erfassung.h"
#include "capture/Externablage.h"
#include "capture/Leistenbilder.h"
#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/MMedia.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "core/Wiedervorlage.h"
#include "intake/BrowsePostkorb.h"
#include "intake/Stapeldatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Seitenansicht.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture {

using platform::imaging::BildControl;
using namespace intern;

namespace {

// Builds the widgets of the capture form once, area by area, with fixed start geometry, and wires
// the buttons whose handlers need nothing more than a click. aufbauen runs the parts in a fixed
// order, because the widget members have no value until their part has run and later parts use
// what earlier ones made. The page view exists before all of them and supplies the tool bar's
// actions and the main picture. Positions are passed through px, and much starts out hidden, to be
// placed or shown as the form is used. Only the tool bar has a layout, and a small event filter
// shares out its width when room is short.
const char* const kTooltips[25] = {nullptr,
                                   "Bild vergrößern",
                                   "Bild verkleinern",
                                   "Lupe ein/aus",
                                   "Bild nach links drehen",
                                   "Bild nach recht drehen",
                                   "Bild kippen",
                                   "Bild spiegeln",
                                   "Ganze Seite anzeigen",
                                   "Bild an Fensterbreite anpassen",
                                   "Bild invertieren",
                                   "Bild Einstellungen",
                                   "Drucken",
                                   "Postkorb Inhalt zeigen",
                                   "Blätter zum Dokument heften",
                                   "Bild aus der Zwischenablage einfügen",
                                   "Bild im Postkorb speichern",
                                   "",
                                   "Stop",
                                   "Start",
                                   "Pause",
                                   "Mute",
                                   "Vollbildanzeige",
                                   "PDF-Funktionen",
                                   "Audio Mixer aufrufen"};

// Read-only rather than disabled, so the box still receives mouse events; the page number box
// relies on that for its click.
QLineEdit* gesperrt(QWidget* eltern, const QString& name, const QString& text) {
    auto* e = neu<QLineEdit>(eltern, name);
    e->setReadOnly(true);
    e->setText(text);
    return e;
}

// An empty tip leaves the button without a tooltip. Auto-default is switched off because inside a
// dialog Enter would otherwise press the button.
QPushButton* knopf(QWidget* eltern, const QString& name, const QString& text, const QString& tip = {}) {
    auto* b = neu<QPushButton>(eltern, name);
    b->setText(text);
    if (!tip.isEmpty()) b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

QCheckBox* pruefkasten(QWidget* eltern, const QString& name, const QString& text) {
    auto* c = neu<QCheckBox>(eltern, name);
    c->setText(text);
    return c;
}

// On a narrow form the tool bar's buttons give up room (down to what their
// pictures need), then the archive list (down to a short name), before the
// option boxes' captions are cut; with room all keep their designed widths.
class Leistenbreite : public QObject {
public:
    // voll is the designed width, which is also the upper limit, and schmal the smallest width the
    // part may be squeezed to.
    struct Breiten {
        int voll, schmal;
    };
    // The buttons and the list must already have their fixed widths, since einpassen reads the
    // current width back from minimumWidth. The tool bar is the parent and so deletes this object
    // with itself.
    Leistenbreite(QWidget* leiste, QList<QToolButton*> knoepfe, Breiten knopf, QWidget* liste, Breiten listenbreite)
        : QObject(leiste),
          leiste_(leiste),
          knoepfe_(std::move(knoepfe)),
          liste_(liste),
          knopf_(knopf),
          listenbreite_(listenbreite) {
        // The form's list is 1-based with a null at index 0. Only this object's own copy loses the
        // null; the caller's numbering stays as it is.
        knoepfe_.removeAll(nullptr);
        leiste->installEventFilter(this);
    }

protected:
    // Resize reports a new width of the bar, LayoutRequest a changed content such as a button
    // shown or hidden. Returning false lets the tool bar and its layout handle the event as usual.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == leiste_ && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize)) einpassen();
        return false;
    }

private:
    // Works out the shortage as if every part had its designed width, not from the present
    // squeezed state. The result therefore depends only on the bar's width and what is visible, so
    // the parts grow back when room returns and a repeated call changes nothing.
    void einpassen() {
        // Without a layout there is no size hint, and first() needs at least one button.
        if (!leiste_->layout() || knoepfe_.isEmpty()) return;
        const int jetzt = knoepfe_.first()->minimumWidth();
        int sichtbar = 0;
        // isHidden asks whether the button itself was hidden. isVisible would be false for every
        // button while the form is not yet on screen, and the count would be 0.
        for (const QToolButton* b : knoepfe_) sichtbar += b->isHidden() ? 0 : 1;
        // What is missing with every part at its designed width.
        const int fehlt = leiste_->layout()->sizeHint().width() + sichtbar * (knopf_.voll - jetzt) +
                          (listenbreite_.voll - liste_->minimumWidth()) - leiste_->width();
        // The shortage is divided among the visible buttons and rounded up. With 10 buttons of 36
        // and 25 missing, (25 + 9) / 10 gives 3, so each becomes 33; rounding down would leave 5
        // to the list. The test on sichtbar also prevents a division by zero.
        const int knopf = fehlt > 0 && sichtbar > 0
                              ? std::max(knopf_.schmal, knopf_.voll - (fehlt + sichtbar - 1) / sichtbar)
                              : knopf_.voll;
        // What the buttons could not give up. With 100 missing, 10 buttons going from 36 to their
        // floor of 28 yield 80, and rest is 20. It turns zero or negative when rounding up gave
        // more than was needed or nothing was missing.
        const int rest = fehlt - sichtbar * (knopf_.voll - knopf);
        // Only a positive rest narrows the list: a rest of 20 takes a list of 160 to 140, while -5
        // leaves it at 160. Below schmal nothing more is given up here.
        const int liste = std::max(listenbreite_.schmal, listenbreite_.voll - std::max(0, rest));
        // Hidden buttons are set too, so they have the right width when shown later. A new width
        // posts another LayoutRequest, which leads back here, finds the same values and ends.
        if (knopf != jetzt)
            for (QToolButton* b : knoepfe_) b->setFixedWidth(knopf);
        if (liste != liste_->minimumWidth()) liste_->setFixedWidth(liste);
    }

    QWidget* leiste_;
    QList<QToolButton*> knoepfe_;
    QWidget* liste_;
    Breiten knopf_, listenbreite_;
};

}  // namespace

// Create before use is the rule for this order: the parts read members such as seitenansicht_,
// buttons_ and lead1_ without a null check. Siblings made later are stacked above earlier ones, so
// the frames of rahmenAufbauen lie over the document and the entry side. The two connecting steps
// come last, when all the controls exist.
void Bildanzeige::aufbauen() {
    leisteAufbauen();
    linkeLeisteAufbauen();
    dokumentflaecheAufbauen();
    splitterAufbauen();
    eingabeseiteAufbauen();
    knopfleisteAufbauen();
    rahmenAufbauen();
    Bildleiste_verbinden();
    Eingabehilfen_verbinden();
}

// The tool bar with the archive list and two option boxes.
void Bildanzeige::leisteAufbauen() {
    toolbar1_ = neu<QWidget>(this, QStringLiteral("Toolbar1"));
    // width() is the form's width at this moment. The form has no layout of its own, so the bar
    // does not follow a later resize by itself.
    toolbar1_->setGeometry(0, px(kTT), width(), px(kTB));
    auto* zeile = new QHBoxLayout(toolbar1_);
    zeile->setContentsMargins(2, 2, 2, 2);
    zeile->setSpacing(1);
    // The null keeps list index, button number, tooltip index and action number equal, so
    // buttons_[12] is button 12.
    buttons_.append(nullptr);
    for (int i = 1; i <= 24; ++i) {
        auto* b = neu<QToolButton>(toolbar1_, QStringLiteral("Buttons(%1)").arg(i));
        // The page commands are the page view's: the button shows its action.
        if (QAction* a = seitenansicht_->aktion(i)) {
            // A button with a default action takes its icon, tooltip and enabled state from that
            // action. Both are therefore set on the action; set on the button, they would be
            // overwritten at the action's next change.
            b->setDefaultAction(a);
            a->setToolTip(QString::fromUtf8(kTooltips[i]));
            a->setIcon(Leistenbild(i));
        } else {
            // The tooltips are plain char strings with umlauts, so they are decoded explicitly as
            // UTF-8. Entry 17 is empty and gives no tooltip.
            b->setToolTip(QString::fromUtf8(kTooltips[i]));
            b->setIcon(Leistenbild(i));
        }
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        // Sets minimum and maximum together. The width is later changed by Leistenbreite, the
        // height stays.
        b->setFixedSize(px(540), px(540));
        zeile->addWidget(b);
        buttons_.append(b);
    }
    connect(buttons_[12], &QToolButton::clicked, this, [this] { Drucken(); });
    // The stretch takes the spare width, which keeps the buttons at the left and the option boxes
    // and the archive list at the right.
    zeile->addStretch(1);
    sevCheck2_ = pruefkasten(toolbar1_, QStringLiteral("sevCheck2"), QStringLiteral("Zonale OCR"));
    // A hidden widget takes no room in the layout, so the row closes up until the box is shown.
    sevCheck2_->hide();
    sevCheck3_ = pruefkasten(toolbar1_, QStringLiteral("sevCheck3"), QStringLiteral("Auto-Text"));
    combo1_ = neu<QComboBox>(toolbar1_, QStringLiteral("Combo1"));
    combo1_->setPlaceholderText(QStringLiteral("Datenbankauswahl"));
    combo1_->setFixedWidth(px(2500));
    zeile->addWidget(sevCheck2_);
    zeile->addWidget(sevCheck3_);
    // The layout may not go below the width of the captions. A shortage has to come from the
    // buttons and the list instead.
    for (QCheckBox* c : {sevCheck2_, sevCheck3_}) c->setMinimumWidth(c->sizeHint().width());
    zeile->addWidget(combo1_);
    // Comes last because it copies buttons_ and expects the fixed widths set above. The pairs
    // repeat those widths as the full size; changing 540 or 2500 in one place only would make the
    // bar jump at its first fitting.
    new Leistenbreite(toolbar1_, buttons_, {px(540), px(420)}, combo1_, {px(2500), px(1500)});
}

// The left panel: page counter, inbox buttons, pan box and zoom slider.
void Bildanzeige::linkeLeisteAufbauen() {
    frame3_ = neu<QFrame>(this, QStringLiteral("Frame3"));
    frame3_->setGeometry(0, px(kTB - 50), px(kF3), height());
    picture4_ = neu<QWidget>(frame3_, QStringLiteral("Picture4"));
    picture4_->setGeometry(px(45), px(100), px(915), px(1500));
    neu<QLabel>(picture4_, QStringLiteral("Label6"))->setText(QStringLiteral("Seite"));
    auto* label10 = neu<QLabel>(picture4_, QStringLiteral("Label10"));
    label10->setText(QStringLiteral("von"));
    text4_ = gesperrt(picture4_, QStringLiteral("Text4"), QStringLiteral("1"));
    text4_->setToolTip(QStringLiteral("Springen"));
    text5_ = gesperrt(picture4_, QStringLiteral("Text5"), QStringLiteral("0"));
    auto* xpButton4 =
        knopf(picture4_, QStringLiteral("xpButton4"), QStringLiteral("<"), QStringLiteral("Zurück blättern"));
    auto* xpButton5 =
        knopf(picture4_, QStringLiteral("xpButton5"), QStringLiteral(">"), QStringLiteral("Vor blättern"));
    // Finds the label by the object name given to neu. If the name is changed in one place only,
    // the result is null and the call on it crashes.
    picture4_->findChild<QLabel*>(QStringLiteral("Label6"))->setGeometry(0, 0, px(915), px(240));
    text4_->setGeometry(0, px(250), px(915), px(330));
    label10->setGeometry(0, px(600), px(915), px(240));
    text5_->setGeometry(0, px(850), px(915), px(330));
    // Two buttons of 450 with a gap of 15 fill the panel's width: 450 + 15 + 450 = 915.
    xpButton4->setGeometry(0, px(1200), px(450), px(300));
    xpButton5->setGeometry(px(465), px(1200), px(450), px(300));
    auto* label11 = neu<QLabel>(frame3_, QStringLiteral("Label11"));
    label11->setText(QStringLiteral("Postkorb"));
    label11->setGeometry(px(45), px(1700), px(915), px(240));
    auto* xpButton3 =
        knopf(frame3_, QStringLiteral("xpButton3"), QStringLiteral(">>"), QStringLiteral("Dokument überspringen"));
    // This pair spans 45 to 495 and 510 to 960, ending at the same right edge as Picture4 (45 +
    // 915).
    xpButton3->setGeometry(px(45), px(1950), px(450), px(330));
    auto* xpButton8 =
        knopf(frame3_, QStringLiteral("xpButton8"), QStringLiteral("R"), QStringLiteral("Postkorb zurücksetzen"));
    xpButton8->setGeometry(px(510), px(1950), px(450), px(330));
    sevCheck1_ = pruefkasten(frame3_, QStringLiteral("sevCheck1"), QStringLiteral("Pan"));
    // The page view is given the box to work with, so the box must exist by now. The page picture
    // itself is only made in the next part.
    seitenansicht_->panKnopfSetzen(sevCheck1_);
    sevCheck1_->setToolTip(QStringLiteral("Auto-Scroll Modus"));
    sevCheck1_->setGeometry(px(45), px(2350), px(915), px(255));
    sevCheck1_->hide();
    // No range is set here, so Qt's default of 0 to 99 holds until another is set.
    slider1_ = neu<QSlider>(frame3_, QStringLiteral("Slider1"));
    slider1_->setOrientation(Qt::Vertical);
    slider1_->setGeometry(px(250), px(2700), px(500), px(3000));
    text6_ = gesperrt(frame3_, QStringLiteral("Text6"), QString());
    text6_->setAlignment(Qt::AlignRight);
    text6_->setGeometry(px(45), px(6000), px(915), px(330));
    text6_->hide();
    // Naming the form as context ends the connection when the form is destroyed, so the captured
    // this is not used afterwards.
    connect(xpButton3, &QPushButton::clicked, this, [this] { xpButton3_Click(); });
    connect(xpButton8, &QPushButton::clicked, this, [this] { xpButton8_Click(); });
    connect(xpButton4, &QPushButton::clicked, this, [this] { xpButton4_Click(); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { xpButton5_Click(); });
    // QLineEdit has no clicked signal, so the form watches this box through its own eventFilter.
    text4_->installEventFilter(this);
}

// The document area: the page, the image settings, the zone page, the media box and the browser.
void Bildanzeige::dokumentflaecheAufbauen() {
    // The main picture is made by the page view, so that the view's commands have it to work on;
    // lead2_ below is a plain control made without the view.
    lead1_ = seitenansicht_->bildAnlegen(this, QStringLiteral("LEAD1"));
    lead1_->setAnzeigegrenze(BildControl::anzeigegrenzeVorgabe());
    lead1_->hide();
    // As a child of the picture this box moves and disappears with it. Its own hide() is still
    // needed, or it would appear whenever the picture is shown.
    frame2_ = neu<QGroupBox>(lead1_, QStringLiteral("Frame2"));
    frame2_->setTitle(QStringLiteral("Bildeinstellungen"));
    frame2_->setGeometry(px(200), px(200), px(3000), px(1800));
    neu<QLabel>(frame2_, QStringLiteral("Label7"))->setText(QStringLiteral("Helligkeit"));
    // The two sliders and the button of this box have no member; other code reaches them by object
    // name, so the names must stay.
    neu<QSlider>(frame2_, QStringLiteral("Slider2"))->setOrientation(Qt::Horizontal);
    neu<QLabel>(frame2_, QStringLiteral("Label8"))->setText(QStringLiteral("Kontrast"));
    neu<QSlider>(frame2_, QStringLiteral("Slider3"))->setOrientation(Qt::Horizontal);
    knopf(frame2_, QStringLiteral("xpButton6"), QStringLiteral("Ausblenden"));
    frame2_->hide();
    lead2_ = neu<BildControl>(this, QStringLiteral("LEAD2"));
    lead2_->hide();
    mmBox_ = neu<QWidget>(this, QStringLiteral("MMBox"));
    // A plain child widget does not paint its palette's background unless this is set. The white
    // WindowText passes on to the label inside, which would otherwise be dark on black.
    mmBox_->setAutoFillBackground(true);
    {
        QPalette p = mmBox_->palette();
        p.setColor(QPalette::Window, Qt::black);
        p.setColor(QPalette::WindowText, Qt::white);
        mmBox_->setPalette(p);
    }
    label5_ = neu<QLabel>(mmBox_, QStringLiteral("Label5"));
    label5_->setText(QStringLiteral("Soundfile - Keine Bildanzeige"));
    label5_->setGeometry(px(300), px(300), px(4000), px(300));
    mmBox_->hide();
    webBrowser0_ = neu<platform::documents::Dokumentansicht>(this, QStringLiteral("WebBrowser1(0)"));
    webBrowser0_->hide();
}

// The splitter between the document and the entry side.
void Bildanzeige::splitterAufbauen() {
    imgSplitter_ = neu<QWidget>(this, QStringLiteral("imgSplitter"));
    imgSplitter_->setCursor(Qt::SizeHorCursor);
    imgSplitter_->resize(px(90), height());
    // The grip is a plain widget without signals, so its mouse events reach the form through the
    // event filter.
    imgSplitter_->installEventFilter(this);
    picSplitter_ = neu<QWidget>(this, QStringLiteral("picSplitter"));
    picSplitter_->setAutoFillBackground(true);
    {
        QPalette p = picSplitter_->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        picSplitter_->setPalette(p);
    }
    // The grey bar starts hidden. Being made after imgSplitter_, it lies above the grip where the
    // two overlap.
    picSplitter_->hide();
}

// The entry side: the archive's name, the boxes, the notes, the full text and the follow-up.
void Bildanzeige::eingabeseiteAufbauen() {
    scroller1_ = neu<QScrollArea>(this, QStringLiteral("Scroller1"));
    // The bar always stands: the boxes keep one width whether it is needed or not.
    scroller1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With no horizontal bar, whatever is wider than the visible area is cut off and cannot be
    // scrolled to.
    scroller1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below puts it into the scroll area, which then owns
    // and deletes it.
    inhalt_ = new QWidget;
    inhalt_->setAutoFillBackground(true);
    {
        QPalette p = inhalt_->palette();
        p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        inhalt_->setPalette(p);
    }
    // The size has to be set before setWidget, which otherwise takes the size hint of a still
    // empty widget. The scroll area does not resize its content by default, so this height sets
    // how far it scrolls until the content is resized.
    inhalt_->resize(px(6000), px(9000));
    scroller1_->setWidget(inhalt_);
    // The band is made before the labels, its siblings, so that they are stacked above it and stay
    // readable.
    shape1_ = neu<QFrame>(inhalt_, QStringLiteral("Shape1"));
    shape1_->setAutoFillBackground(true);
    {
        QPalette p = shape1_->palette();
        p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        shape1_->setPalette(p);
    }
    // The header band is as high as its text needs.
    const int kopf = std::max(px(120), fontMetrics().height() + 6);
    shape1_->setGeometry(0, 0, px(6000), kopf);
    auto* label3 = neu<QLabel>(inhalt_, QStringLiteral("Label3"));
    label3->setText(QStringLiteral("Datenbank:"));
    // The label is at least 1000 twips wide but grows with a larger font, so the caption is not
    // cut.
    label3->setGeometry(px(120), 0, std::max(px(1000), label3->fontMetrics().horizontalAdvance(label3->text()) + 4),
                        kopf);
    label4_ = neu<QLabel>(inhalt_, QStringLiteral("Label4"));
    QFont fett = label4_->font();
    fett.setBold(true);
    label4_->setFont(fett);
    // The name starts at 1200 twips or just behind the caption, whichever is further right. A
    // caption at x 8 and 90 wide has right() = 97, since QRect counts the last pixel, so the name
    // starts no further left than 101.
    label4_->setGeometry(std::max(px(1200), label3->geometry().right() + 4), 0, px(4000), kopf);
    // Element 0 of label1_ and text1_ stays hidden and stands for no field. anzahlFelder()
    // subtracts it, so it returns 0 now and the entry boxes count from 1; without it the count
    // would be -1.
    label1_.append(neu<QLabel>(inhalt_, QStringLiteral("Label1(0)")));
    label1_[0]->setGeometry(px(120), px(195), px(2200), px(255));
    label1_[0]->hide();
    text1_.append(neu<QLineEdit>(inhalt_, QStringLiteral("Text1(0)")));
    text1_[0]->setGeometry(px(2400), px(150), px(3000), px(330));
    text1_[0]->hide();
    text2_ = neu<QPlainTextEdit>(inhalt_, QStringLiteral("Text2"));
    text2_->setGeometry(px(2400), px(585), px(3000), px(2200));
    text2_->hide();
    sevCheck4_ = pruefkasten(inhalt_, QStringLiteral("sevCheck4"), QStringLiteral("Notiz-Auto-Text"));
    sevCheck4_->setGeometry(px(120), px(3000), px(2200), px(255));
    label13_ = neu<QLabel>(inhalt_, QStringLiteral("Label13"));
    label13_->setText(QStringLiteral("Volltext-Index"));
    label13_->setGeometry(px(120), px(3500), px(2200), px(255));
    label13_->hide();
    text3_ = neu<QPlainTextEdit>(inhalt_, QStringLiteral("Text3"));
    text3_->setGeometry(px(2400), px(3450), px(3000), px(1500));
    text3_->hide();
    xpButton1_ = knopf(inhalt_, QStringLiteral("xpButton1"), QStringLiteral("Volltext-Test"));
    xpButton1_->setGeometry(px(120), px(5200), px(1800), px(375));
    xpButton1_->hide();
    sevCheck5_ = pruefkasten(inhalt_, QStringLiteral("sevCheck5"), QStringLiteral("Wiedervorlage"));
    sevCheck5_->setGeometry(px(120), px(5700), px(2200), px(255));
    kalender_ = neu<QCalendarWidget>(inhalt_, QStringLiteral("Kalender"));
    kalender_->hide();
    picture6_ = neu<QWidget>(inhalt_, QStringLiteral("Picture6"));
    picture6_->setGeometry(px(2400), px(5000), px(4000), px(3500));
    neu<QLabel>(picture6_, QStringLiteral("Label12"))->setText(QStringLiteral("Stichwort"));
    text8_ = neu<QLineEdit>(picture6_, QStringLiteral("Text8"));
    // QLineEdit applies the limit to typed, pasted and program-set text alike; a longer text is
    // cut to 100 characters.
    text8_->setMaxLength(100);
    text8_->setGeometry(px(1000), 0, px(2500), px(330));
    kalender2_ = neu<QCalendarWidget>(picture6_, QStringLiteral("Kalender2"));
    kalender2_->setGeometry(0, px(400), px(3500), px(2500));
    // The check box, the label and the X button of this panel have no member and are found by
    // object name only. They show and hide together with picture6_.
    pruefkasten(picture6_, QStringLiteral("sevCheck6"), QStringLiteral("Stichwort-Feld leeren"))
        ->setGeometry(0, px(3000), px(2500), px(255));
    knopf(picture6_, QStringLiteral("xpButton11"), QStringLiteral("X"))->setGeometry(px(3600), 0, px(330), px(330));
    picture6_->hide();
    connect(xpButton1_, &QPushButton::clicked, this, [this] { Volltext_erkennen(); });
}

// The button bar under the entry side.
void Bildanzeige::knopfleisteAufbauen() {
    picture3_ = neu<QWidget>(this, QStringLiteral("Picture3"));
    picture3_->resize(px(6000), px(600));
    xpButton2_ = knopf(picture3_, QStringLiteral("xpButton2"), QStringLiteral("Speichern und weiter... (Strg-Enter)"));
    xpButton2_->setGeometry(px(120), px(60), px(3500), px(450));
    xpButton9_ = knopf(picture3_, QStringLiteral("xpButton9"), QStringLiteral("Zurücksetzen und weiter..."));
    // Lies on exactly the same rectangle as xpButton2_. Only one of the two may be visible at a
    // time; if both were, this one, made later, would cover the save button.
    xpButton9_->setGeometry(px(120), px(60), px(3500), px(450));
    xpButton9_->hide();
    xpButton7_ = knopf(picture3_, QStringLiteral("xpButton7"), QStringLiteral("Ende (Esc)"));
    xpButton7_->setGeometry(px(3750), px(60), px(1500), px(450));
    connect(xpButton2_, &QPushButton::clicked, this, [this] { xpButton2_Click(); });
    connect(xpButton9_, &QPushButton::clicked, this, [this] { xpButton9_Click(); });
    connect(xpButton7_, &QPushButton::clicked, this, [this] { xpButton7_Click(); });
}

// The frames shown while work runs, the jump frame, the inbox list and the media timer.
void Bildanzeige::rahmenAufbauen() {
    frame1_ = neu<QGroupBox>(this, QStringLiteral("Frame1"));
    frame1_->setTitle(QStringLiteral("Archivierung läuft ...   bitte warten ..."));
    // Only a size is given to the three frames, no position. Each has to be moved into place when
    // it is shown, or it appears in the form's top left corner.
    frame1_->resize(px(4500), px(900));
    progressBar1_ = neu<QProgressBar>(frame1_, QStringLiteral("ProgressBar1"));
    progressBar1_->setGeometry(px(150), px(400), px(4200), px(300));
    frame1_->hide();
    frame5_ = neu<QGroupBox>(this, QStringLiteral("Frame5"));
    frame5_->setTitle(QStringLiteral("Texterkennung läuft ...   bitte warten ..."));
    frame5_->resize(px(4500), px(900));
    frame5_->hide();
    frame4_ = neu<QGroupBox>(this, QStringLiteral("Frame4"));
    frame4_->setTitle(QStringLiteral("Springe zu Seite"));
    frame4_->resize(px(2400), px(1000));
    text7_ = neu<QLineEdit>(frame4_, QStringLiteral("Text7"));
    // Together with the validator this limits the input to 0 to 9999. An empty box passes as well,
    // because the pattern allows zero digits.
    text7_->setMaxLength(4);
    // setValidator does not take ownership, so the box is named as parent to have the validator
    // deleted with it.
    text7_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), text7_));
    text7_->setGeometry(px(150), px(400), px(900), px(330));
    auto* xpButton10 = knopf(frame4_, QStringLiteral("xpButton10"), QStringLiteral("OK"));
    xpButton10->setGeometry(px(1150), px(400), px(600), px(330));
    auto* xpButton12 = knopf(frame4_, QStringLiteral("xpButton12"), QStringLiteral("X"));
    xpButton12->setGeometry(px(1850), px(400), px(400), px(330));
    frame4_->hide();

    file1_ = neu<QListWidget>(this, QStringLiteral("File1"));
    file1_->hide();
    // Neither an interval nor a start is set here, so the timer does not tick until it is started
    // elsewhere.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(xpButton10, &QPushButton::clicked, this, [this] { xpButton10_Click(); });
    connect(xpButton12, &QPushButton::clicked, this, [this] { xpButton12_Click(); });
    // Enter does the same as OK. The signal is sent only for input the validator accepts, which
    // includes the empty box, so the handler must expect an empty text.
    connect(text7_, &QLineEdit::returnPressed, this, [this] { xpButton10_Click(); });
}

}  // namespace capture
