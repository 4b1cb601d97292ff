#include "capture/Bildanzeige.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "archives/Archivformat.h"
#include "capture/Eingabefilter.h"
#include "capture/Erfassung.h"
#include "capture/Externablage.h"
#include "capture/Leistenbilder.h"
#include "core/Eingaberegeln.h"
#include "core/MMedia.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "intake/BrowsePostkorb.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "core/Wiedervorlage.h"
#include "intake/Stapeldatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Seitenbefehle.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture {

namespace dao = platform::dao;
using platform::Error;
using platform::imaging::BildControl;
using namespace platform::ui;

namespace {

QPointer<Bildanzeige> g_instanz;

constexpr int kTB = 600;   // tool bar height, twips
constexpr int kTT = 0;     // tool bar top
constexpr int kF3 = 1005;  // width of the left panel
constexpr int kSplitterMin = 2500;  // twips from either edge

int px(double twips) { return static_cast<int>(std::lround(twips / 15.0)); }
double tw(int pixel) { return pixel * 15.0; }

// The stored splitter position is a 16-bit whole number: a wide screen must
// not wrap it round to a negative position.
int16_t splitterWert(double twips) { return static_cast<int16_t>(std::clamp(std::lround(twips), 0L, 32767L)); }

// The splitter without a stored position: three quarters of the width, but
// never less than half, and the entry side keeps room for its captions and
// boxes (6000 twips) where the width allows.
double splitterVorgabe(double breite) {
    return std::round(std::max(breite / 2, std::min(breite * 0.75, breite - 6000)));
}

void setzeLinks(QWidget* w, double t) { w->move(px(t), w->y()); }
void setzeOben(QWidget* w, double t) { w->move(w->x(), px(t)); }
void setzeBreite(QWidget* w, double t) { w->resize(std::max(0, px(t)), w->height()); }
void setzeHoehe(QWidget* w, double t) { w->resize(w->width(), std::max(0, px(t))); }

// Every step of a layout passes over its own failure.
using platform::log::still;

// The failure of a command in its box.
void fehlerMelden(int icon) {
    mauszeigerZuruecksetzen();
    try {
        throw;
    } catch (const Error& e) {
        Fehlermeldung(e.number(), platform::fehlerText(e), icon, QStringLiteral("Fehler"));
    } catch (const std::exception& e) {
        Fehlermeldung(5, platform::fehlerText(5, QString::fromLocal8Bit(e.what())), icon, QStringLiteral("Fehler"));
    }
}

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

template <typename T>
T* neu(QWidget* eltern, const QString& name) {
    auto* w = new T(eltern);
    w->setObjectName(name);
    return w;
}

QLineEdit* gesperrt(QWidget* eltern, const QString& name, const QString& text) {
    auto* e = neu<QLineEdit>(eltern, name);
    e->setReadOnly(true);
    e->setText(text);
    return e;
}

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
    struct Breiten {
        int voll, schmal;
    };
    Leistenbreite(QWidget* leiste, QList<QToolButton*> knoepfe, Breiten knopf, QWidget* liste, Breiten listenbreite)
        : QObject(leiste), leiste_(leiste), knoepfe_(std::move(knoepfe)), liste_(liste), knopf_(knopf),
          listenbreite_(listenbreite) {
        knoepfe_.removeAll(nullptr);
        leiste->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == leiste_ && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize)) einpassen();
        return false;
    }

private:
    void einpassen() {
        if (!leiste_->layout() || knoepfe_.isEmpty()) return;
        const int jetzt = knoepfe_.first()->minimumWidth();
        int sichtbar = 0;
        for (const QToolButton* b : knoepfe_) sichtbar += b->isHidden() ? 0 : 1;
        // What is missing with every part at its designed width.
        const int fehlt = leiste_->layout()->sizeHint().width() + sichtbar * (knopf_.voll - jetzt) +
                          (listenbreite_.voll - liste_->minimumWidth()) - leiste_->width();
        const int knopf = fehlt > 0 && sichtbar > 0
                              ? std::max(knopf_.schmal, knopf_.voll - (fehlt + sichtbar - 1) / sichtbar)
                              : knopf_.voll;
        const int rest = fehlt - sichtbar * (knopf_.voll - knopf);
        const int liste = std::max(listenbreite_.schmal, listenbreite_.voll - std::max(0, rest));
        if (knopf != jetzt)
            for (QToolButton* b : knoepfe_) b->setFixedWidth(knopf);
        if (liste != liste_->minimumWidth()) liste_->setFixedWidth(liste);
    }

    QWidget* leiste_;
    QList<QToolButton*> knoepfe_;
    QWidget* liste_;
    Breiten knopf_, listenbreite_;
};

mainwindow::frmMDI* hauptfenster() { return mainwindow::frmMDI_instanz(); }

// The eight top menus that capture hides, by the names the main window gives them.
const QStringList& obermenues() {
    static const QStringList n = {QStringLiteral("mnuFileTop"),     QStringLiteral("mnuEditTop"),
                                  QStringLiteral("mnuAnsicht"),     QStringLiteral("mnuAdministration|mnuAdmin"),
                                  QStringLiteral("mnuMailarchiv"),  QStringLiteral("mnuHilfsmittel"),
                                  QStringLiteral("mnuHelpTop"),     QStringLiteral("mnuFensterliste|mnuFenster")};
    return n;
}

QMenu* obermenue(QWidget* hf, const QString& namen) {
    for (const QString& n : namen.split(QLatin1Char('|')))
        if (auto* m = hf->findChild<QMenu*>(n)) return m;
    return nullptr;
}

QWidget* leisteVon(QWidget* picture1) {
    return picture1 ? qobject_cast<QToolBar*>(picture1->parentWidget()) : nullptr;
}

}  // namespace

Bildanzeige::Bildanzeige(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Bildanzeige"));
    setWindowTitle(QStringLiteral("Daten erfassen..."));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    resize(px(15555), px(10185));
    aufbauen();
    g_instanz = this;
    // Key preview: the form sees every key before its controls.
    qApp->installEventFilter(this);
}

Bildanzeige::~Bildanzeige() {
    qApp->removeEventFilter(this);
    if (!entladen_) {
        still([&] { Form_Unload(false); });
    }
    // The entry aids' filter calls back into the form: it goes before
    // ~QWidget deletes the boxes it watches (their last events would reach
    // a half-destroyed form).
    delete eingabehilfen_;
    eingabehilfen_ = nullptr;
}

Bildanzeige* Bildanzeige::instanz() { return g_instanz.data(); }

void Bildanzeige::aufbauen() {
    // Tool bar with the archive list and two option boxes.
    toolbar1_ = neu<QWidget>(this, QStringLiteral("Toolbar1"));
    toolbar1_->setGeometry(0, px(kTT), width(), px(kTB));
    auto* zeile = new QHBoxLayout(toolbar1_);
    zeile->setContentsMargins(2, 2, 2, 2);
    zeile->setSpacing(1);
    buttons_.append(nullptr);
    for (int i = 1; i <= 24; ++i) {
        auto* b = neu<QToolButton>(toolbar1_, QStringLiteral("Buttons(%1)").arg(i));
        b->setToolTip(QString::fromUtf8(kTooltips[i]));
        b->setIcon(Leistenbild(i));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setFixedSize(px(540), px(540));
        zeile->addWidget(b);
        buttons_.append(b);
    }
    connect(buttons_[12], &QToolButton::clicked, this, [this] { Drucken(); });
    zeile->addStretch(1);
    sevCheck2_ = pruefkasten(toolbar1_, QStringLiteral("sevCheck2"), QStringLiteral("Zonale OCR"));
    sevCheck2_->hide();
    sevCheck3_ = pruefkasten(toolbar1_, QStringLiteral("sevCheck3"), QStringLiteral("Auto-Text"));
    combo1_ = neu<QComboBox>(toolbar1_, QStringLiteral("Combo1"));
    combo1_->setPlaceholderText(QStringLiteral("Datenbankauswahl"));
    combo1_->setFixedWidth(px(2500));
    zeile->addWidget(sevCheck2_);
    zeile->addWidget(sevCheck3_);
    for (QCheckBox* c : {sevCheck2_, sevCheck3_}) c->setMinimumWidth(c->sizeHint().width());
    zeile->addWidget(combo1_);
    new Leistenbreite(toolbar1_, buttons_, {px(540), px(420)}, combo1_, {px(2500), px(1500)});

    // Left panel.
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
    auto* xpButton4 = knopf(picture4_, QStringLiteral("xpButton4"), QStringLiteral("<"), QStringLiteral("Zurück blättern"));
    auto* xpButton5 = knopf(picture4_, QStringLiteral("xpButton5"), QStringLiteral(">"), QStringLiteral("Vor blättern"));
    picture4_->findChild<QLabel*>(QStringLiteral("Label6"))->setGeometry(0, 0, px(915), px(240));
    text4_->setGeometry(0, px(250), px(915), px(330));
    label10->setGeometry(0, px(600), px(915), px(240));
    text5_->setGeometry(0, px(850), px(915), px(330));
    xpButton4->setGeometry(0, px(1200), px(450), px(300));
    xpButton5->setGeometry(px(465), px(1200), px(450), px(300));
    auto* label11 = neu<QLabel>(frame3_, QStringLiteral("Label11"));
    label11->setText(QStringLiteral("Postkorb"));
    label11->setGeometry(px(45), px(1700), px(915), px(240));
    auto* xpButton3 = knopf(frame3_, QStringLiteral("xpButton3"), QStringLiteral(">>"), QStringLiteral("Dokument überspringen"));
    xpButton3->setGeometry(px(45), px(1950), px(450), px(330));
    auto* xpButton8 = knopf(frame3_, QStringLiteral("xpButton8"), QStringLiteral("R"), QStringLiteral("Postkorb zurücksetzen"));
    xpButton8->setGeometry(px(510), px(1950), px(450), px(330));
    sevCheck1_ = pruefkasten(frame3_, QStringLiteral("sevCheck1"), QStringLiteral("Pan"));
    sevCheck1_->setToolTip(QStringLiteral("Auto-Scroll Modus"));
    sevCheck1_->setGeometry(px(45), px(2350), px(915), px(255));
    sevCheck1_->hide();
    slider1_ = neu<QSlider>(frame3_, QStringLiteral("Slider1"));
    slider1_->setOrientation(Qt::Vertical);
    slider1_->setGeometry(px(250), px(2700), px(500), px(3000));
    text6_ = gesperrt(frame3_, QStringLiteral("Text6"), QString());
    text6_->setAlignment(Qt::AlignRight);
    text6_->setGeometry(px(45), px(6000), px(915), px(330));
    text6_->hide();

    // Document area.
    lead1_ = neu<BildControl>(this, QStringLiteral("LEAD1"));
    lead1_->setAnzeigegrenze(BildControl::anzeigegrenzeVorgabe());
    lead1_->hide();
    frame2_ = neu<QGroupBox>(lead1_, QStringLiteral("Frame2"));
    frame2_->setTitle(QStringLiteral("Bildeinstellungen"));
    frame2_->setGeometry(px(200), px(200), px(3000), px(1800));
    neu<QLabel>(frame2_, QStringLiteral("Label7"))->setText(QStringLiteral("Helligkeit"));
    neu<QSlider>(frame2_, QStringLiteral("Slider2"))->setOrientation(Qt::Horizontal);
    neu<QLabel>(frame2_, QStringLiteral("Label8"))->setText(QStringLiteral("Kontrast"));
    neu<QSlider>(frame2_, QStringLiteral("Slider3"))->setOrientation(Qt::Horizontal);
    knopf(frame2_, QStringLiteral("xpButton6"), QStringLiteral("Ausblenden"));
    frame2_->hide();
    lead2_ = neu<BildControl>(this, QStringLiteral("LEAD2"));
    lead2_->hide();
    mmBox_ = neu<QWidget>(this, QStringLiteral("MMBox"));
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

    // Splitter.
    imgSplitter_ = neu<QWidget>(this, QStringLiteral("imgSplitter"));
    imgSplitter_->setCursor(Qt::SizeHorCursor);
    imgSplitter_->resize(px(90), height());
    imgSplitter_->installEventFilter(this);
    picSplitter_ = neu<QWidget>(this, QStringLiteral("picSplitter"));
    picSplitter_->setAutoFillBackground(true);
    {
        QPalette p = picSplitter_->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        picSplitter_->setPalette(p);
    }
    picSplitter_->hide();

    // Entry side.
    scroller1_ = neu<QScrollArea>(this, QStringLiteral("Scroller1"));
    // The bar always stands: the boxes keep one width whether it is needed or not.
    scroller1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inhalt_ = new QWidget;
    inhalt_->setAutoFillBackground(true);
    {
        QPalette p = inhalt_->palette();
        p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        inhalt_->setPalette(p);
    }
    inhalt_->resize(px(6000), px(9000));
    scroller1_->setWidget(inhalt_);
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
    label3->setGeometry(px(120), 0, std::max(px(1000), label3->fontMetrics().horizontalAdvance(label3->text()) + 4),
                        kopf);
    label4_ = neu<QLabel>(inhalt_, QStringLiteral("Label4"));
    QFont fett = label4_->font();
    fett.setBold(true);
    label4_->setFont(fett);
    label4_->setGeometry(std::max(px(1200), label3->geometry().right() + 4), 0, px(4000), kopf);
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
    text8_->setMaxLength(100);
    text8_->setGeometry(px(1000), 0, px(2500), px(330));
    kalender2_ = neu<QCalendarWidget>(picture6_, QStringLiteral("Kalender2"));
    kalender2_->setGeometry(0, px(400), px(3500), px(2500));
    pruefkasten(picture6_, QStringLiteral("sevCheck6"), QStringLiteral("Stichwort-Feld leeren"))
        ->setGeometry(0, px(3000), px(2500), px(255));
    knopf(picture6_, QStringLiteral("xpButton11"), QStringLiteral("X"))->setGeometry(px(3600), 0, px(330), px(330));
    picture6_->hide();

    // Button bar.
    picture3_ = neu<QWidget>(this, QStringLiteral("Picture3"));
    picture3_->resize(px(6000), px(600));
    xpButton2_ = knopf(picture3_, QStringLiteral("xpButton2"), QStringLiteral("Speichern und weiter... (Strg-Enter)"));
    xpButton2_->setGeometry(px(120), px(60), px(3500), px(450));
    xpButton9_ = knopf(picture3_, QStringLiteral("xpButton9"), QStringLiteral("Zurücksetzen und weiter..."));
    xpButton9_->setGeometry(px(120), px(60), px(3500), px(450));
    xpButton9_->hide();
    xpButton7_ = knopf(picture3_, QStringLiteral("xpButton7"), QStringLiteral("Ende (Esc)"));
    xpButton7_->setGeometry(px(3750), px(60), px(1500), px(450));

    // Frames shown while work runs, and the jump frame.
    frame1_ = neu<QGroupBox>(this, QStringLiteral("Frame1"));
    frame1_->setTitle(QStringLiteral("Archivierung läuft ...   bitte warten ..."));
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
    text7_->setMaxLength(4);
    text7_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), text7_));
    text7_->setGeometry(px(150), px(400), px(900), px(330));
    auto* xpButton10 = knopf(frame4_, QStringLiteral("xpButton10"), QStringLiteral("OK"));
    xpButton10->setGeometry(px(1150), px(400), px(600), px(330));
    auto* xpButton12 = knopf(frame4_, QStringLiteral("xpButton12"), QStringLiteral("X"));
    xpButton12->setGeometry(px(1850), px(400), px(400), px(330));
    frame4_->hide();

    file1_ = neu<QListWidget>(this, QStringLiteral("File1"));
    file1_->hide();
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));

    connect(xpButton2_, &QPushButton::clicked, this, [this] { xpButton2_Click(); });
    connect(xpButton3, &QPushButton::clicked, this, [this] { xpButton3_Click(); });
    connect(xpButton8, &QPushButton::clicked, this, [this] { xpButton8_Click(); });
    connect(xpButton9_, &QPushButton::clicked, this, [this] { xpButton9_Click(); });
    connect(xpButton7_, &QPushButton::clicked, this, [this] { xpButton7_Click(); });
    connect(xpButton4, &QPushButton::clicked, this, [this] { xpButton4_Click(); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { xpButton5_Click(); });
    connect(xpButton10, &QPushButton::clicked, this, [this] { xpButton10_Click(); });
    connect(xpButton1_, &QPushButton::clicked, this, [this] { Volltext_erkennen(); });
    connect(xpButton12, &QPushButton::clicked, this, [this] { xpButton12_Click(); });
    connect(text7_, &QLineEdit::returnPressed, this, [this] { xpButton10_Click(); });
    text4_->installEventFilter(this);
    Bildleiste_verbinden();
    Eingabehilfen_verbinden();
}

// --- Load, activation, layout, unload ---------------------------------------

void Bildanzeige::Form_Load() {
    still([] { globErfassungOffen = true; });
    still([&] { timer1_->setInterval(100); });
    still([&] {
        globDokumentIndex = 0;
        core::globBlattzahl = 0;
        nSeite = 1;
        core::globSeite = 1;
    });
    still([&] {
        kalender_->setSelectedDate(platform::text::heute());
        kalender2_->setSelectedDate(platform::text::heute());
    });
    still([&] {
        if (!isMaximized()) resize(px(17900), px(12600));
    });
    still([&] {
        nRegionTool = 1;
        lead1_->setAutoPan(false);
        bZonenModus = true;
        lead1_->setRubberBandEnabled(true);
    });
    still([&] {
        dao::OpenOptions o;
        o.owner = this;
        Db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort(), o);
        RS = Db.openRecordset(QStringLiteral("Texterfassung"), dao::dbOpenDynaset, {}, this);
    });
    still([&] {
        sevCheck2_->setChecked(core::globZonaleOCR == 1);
        sevCheck3_->setChecked(core::globAutoText == 1);
        sevCheck4_->setChecked(core::globNotizAutoText == 1);
    });
    still([&] {
        // The zone mode follows its box from the start: ticked by the
        // settings, a drag marks a zone instead of zooming.
        bZonenModus = sevCheck2_->isChecked();
        lead1_->setRubberBandEnabled(!bZonenModus);
    });
    still([&] {
        // Without a stored position the splitter stands at three quarters of
        // the width the form ends up with, not of its size while it opens.
        // The default is the form's own and never stored: a pass through a
        // narrow size while the window opens, written by the next save of the
        // settings, would stand for good. A drag never stores less than 2500.
        splitterVorgabe_ = core::globErfassSplitter < kSplitterMin;
        splitterSoll_ = splitterVorgabe_ ? splitterVorgabe(tw(width())) : core::globErfassSplitter;
        setzeLinks(imgSplitter_, splitterSoll_);
    });
    still([&] {
        if (core::globVolltexterkennung == 1) {
            text3_->show();
            label13_->show();
            xpButton1_->show();
        }
    });
    still([&] {
        DBNamen.clear();
        DBPfade.clear();
        combo1_->clear();
        // The form's own connection serves: every open of a keyed file costs the key derivation.
        dao::Database v = Db;
        if (!v.isOpen()) {
            dao::OpenOptions o;
            o.owner = this;
            v = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort(), o);
        }
        dao::Recordset rs = v.openRecordset(QStringLiteral("Datenbanken"), dao::dbOpenTable, {}, this);
        for (int i = 0; !rs.eof() && i < 100; ++i, rs.moveNext()) {
            DBNamen.append(rs.value(QStringLiteral("Datenbankname")).toString());
            DBPfade.append(rs.value(QStringLiteral("Suchpfad")).toString());
            combo1_->addItem(DBNamen.last());
        }
        rs.close();
        if (!Db.isOpen()) v.close();
        combo1_->setCurrentIndex(combo1_->findText(core::globDBName));
    });
    try {
        seitenbefehle().navigatorEinrichten(x() + 100, y() + 300, windowIcon());
        File1_lesen();
        label4_->setText(core::globDBName);
        Erfassungsfelder_aufbauen(core::globDBDatei, core::globTabelle);
        fokusErstesFeld();
        // The first page is shown fitted to the width: it is decoded for that.
        lead1_->setFitMode(BildControl::FitBreite);
        if (globVorDerErstenSeite) globVorDerErstenSeite();
        Postkorbdatei_anzeigen();
        if (core::globIstBild && lead1_->hatBitmap()) bildEinpassen();
        mauszeigerZuruecksetzen();
    } catch (...) {
        fehlerMelden(vbCritical);
    }
}

void Bildanzeige::Form_Activate() {
    still([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmVorschau")) w->close();
    });
    auto* hf = hauptfenster();
    auto* p1 = hf->findChild<QWidget*>(QStringLiteral("Picture1"));
    QWidget* leiste = leisteVon(p1);
    if (p1 && !p1->isHidden() && !(leiste && leiste->isHidden())) {
        p1->hide();
        if (leiste) leiste->hide();
        for (const QString& n : obermenues())
            if (QMenu* m = obermenue(hf, n)) m->menuAction()->setVisible(false);
    }
    Form_Resize();
}

void Bildanzeige::Form_Resize() {
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    still([&] {
        if (sub && sub->isMinimized()) sub->showNormal();
    });
    still([&] {
        if (tw(width()) < 3000) resize(px(3000), height());
    });
    const double H = tw(height());
    toolbar1_->setGeometry(0, px(kTT), width(), px(kTB));
    still([&] {
        setzeOben(frame3_, kTB - 50);
        setzeHoehe(frame3_, H - kTB);
    });
    still([&] { picture3_->hide(); });
    still([&] { setzeHoehe(scroller1_, H - (kTB + 1600)); });
    still([&] { setzeHoehe(slider1_, H - (tw(slider1_->y()) + kTB + 1000)); });
    still([&] { setzeOben(text6_, tw(slider1_->height()) + tw(mmBox_->y()) + 1900); });
    still([&] {
        for (QWidget* w : {imgSplitter_, picSplitter_}) {
            setzeOben(w, kTB);
            setzeHoehe(w, H);
        }
    });
    still([&] {
        // The wanted position, clamped for this width only: a pass through a
        // narrow size while the window opens must not move it for good.
        if (splitterVorgabe_) splitterSoll_ = splitterVorgabe(tw(width()));
        double x = splitterSoll_;
        SizeControls(x);
    });
    still([&] {
        const double sh = tw(scroller1_->height());
        setzeOben(xpButton1_, sh - (tw(xpButton1_->height()) + 100));
        setzeOben(sevCheck5_, sh - (tw(sevCheck5_->height()) + 450));
    });
}

void Bildanzeige::SizeControls(double& x) {
    const double W = tw(width());
    const double scaleH = tw(height());
    still([&] {
        if (x < kSplitterMin) x = kSplitterMin;
        if (x > W - kSplitterMin) x = W - kSplitterMin;
    });
    still([&] {
        setzeLinks(imgSplitter_, x);
        // Over the entry side's frame: the whole bar shows.
        imgSplitter_->raise();
    });
    still([&] { setzeLinks(scroller1_, x + 40); });
    const double hoehe = scaleH - (kTB + kTT) - 50;
    for (QWidget* w : {static_cast<QWidget*>(mmBox_), static_cast<QWidget*>(lead1_),
                       static_cast<QWidget*>(browser())}) {
        if (!w) continue;
        still([&] { w->setGeometry(px(kF3 + 20), px(kTB + 50), std::max(0, px(x - (kF3 + 50))), std::max(0, px(hoehe))); });
    }
    still([&] { setzeOben(scroller1_, kTB + 50); });
    still([&] { setzeBreite(scroller1_, W - x - 150); });
    const double sw = tw(scroller1_->width());
    // What the entry side shows beside its scroll bar; a box ends inside it.
    const int sichtbar = scroller1_->width() - 2 * scroller1_->frameWidth() -
                         scroller1_->verticalScrollBar()->sizeHint().width();
    auto boxBreite = [&](QWidget* box) {
        box->resize(std::max(0, std::min(px(sw - 2600), sichtbar - box->x() - 4)), box->height());
    };
    still([&] {
        for (int i = 1; i < text1_.size(); ++i) boxBreite(text1_[i]);
        boxBreite(text2_);
    });
    still([&] {
        if (!text3_->isHidden()) {
            setzeOben(text3_, tw(text2_->y()) + tw(text2_->height()) + 100);
            boxBreite(text3_);
            // Below the notes' option box, which stands level with the notes' lower edge.
            setzeOben(label13_, std::max(tw(text3_->y()) + 50, tw(sevCheck4_->y() + sevCheck4_->height()) + 60));
        }
    });
    still([&] { setzeBreite(shape1_, sw); });
    still([&] {
        // The boxes end inside the visible part of the entry side.
        // At least as high as the visible part: the follow-up box stands at its foot.
        inhalt_->resize(std::max(1, std::max(px(sw - 300), sichtbar)),
                        std::max({inhalt_->height(), px(9000), scroller1_->viewport()->height()}));
        picture3_->move(scroller1_->x(), px(tw(scroller1_->height()) + 700));
        setzeBreite(picture3_, sw - 130);
        picture3_->show();
        picture3_->raise();
    });
}

void Bildanzeige::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void Bildanzeige::closeEvent(QCloseEvent* e) {
    if (!entladen_) Form_Unload(true);
    e->accept();
}

void Bildanzeige::Form_Unload(bool geschlossen) {
    entladen_ = true;
    still([] {
        if (core::globIstMultimedia) {
            core::MMStop();
            core::MMClose();
        }
    });
    if (!geschlossen) {
        // Destroyed without being closed (with the main window, say): the
        // main window is no longer there to restore.
        still([&] { dao::closeAll(this); });
        globErfassungOffen = false;
        return;
    }
    auto* hf = hauptfenster();
    still([&] {
        hf->panel(5)->hide();
        hf->panel(6)->hide();
    });
    still([&] {
        // The shipped database holds the row; without it nothing is stored.
        dao::Database v = Db;
        if (!v.isOpen()) {
            dao::OpenOptions o;
            o.owner = this;
            v = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort(), o);
        }
        dao::Recordset rs = v.openRecordset(QStringLiteral("Bildanzeige"), dao::dbOpenTable, {}, this);
        if (!rs.eof()) {
            rs.edit();
            rs.setValue(QStringLiteral("SplitterPos"), static_cast<double>(tw(imgSplitter_->x())));
            rs.update();
        }
        rs.close();
        v.close();
    });
    // Only this form's own database objects: other windows keep theirs.
    still([&] { dao::closeAll(this); });
    still([&] { browserEntladen(); });
    still([&] { core::Fenster_ueberlappen(*hf); });
    still([&] {
        auto* leiste1 = hf->findChild<QAction*>(QStringLiteral("Leiste(1)"));
        if (leiste1 && leiste1->isChecked()) {
            auto* p1 = hf->findChild<QWidget*>(QStringLiteral("Picture1"));
            if (QWidget* l = leisteVon(p1)) l->show();
            if (p1) {
                p1->show();
                p1->update();
            }
        }
    });
    for (const QString& n : obermenues())
        still([&] {
            if (QMenu* m = obermenue(hf, n)) m->menuAction()->setVisible(true);
        });
    globErfassungOffen = false;
}

// --- Showing the current inbox document -------------------------------------

void Bildanzeige::File1_lesen() {
    file1_->clear();
    ausgelassen_ = 0;
    const QString& pk = core::globPostkorb;
    if (pk.isEmpty() || !QDir(pk).exists()) return;
    QHash<QString, Uebersprungen> geblieben;
    for (const QString& n : QDir(pk).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        if (nichtGeloescht_.contains(n)) continue;
        // Passed over while it is the file it was then; changed, it comes back.
        const auto u = uebersprungen_.constFind(n);
        if (u != uebersprungen_.cend() && u->kennung.gleich(core::fDateikennung(pk + QLatin1Char('/') + n))) {
            geblieben.insert(n, *u);
            ++ausgelassen_;
            continue;
        }
        file1_->addItem(n);
    }
    uebersprungen_ = geblieben;
}

platform::documents::Dokumentansicht* Bildanzeige::browser() const {
    return findChild<platform::documents::Dokumentansicht*>(QStringLiteral("WebBrowser1(1)"),
                                                            Qt::FindDirectChildrenOnly);
}

platform::documents::Dokumentansicht* Bildanzeige::browserLaden() {
    if (auto* b = browser()) return b;
    auto* b = neu<platform::documents::Dokumentansicht>(this, QStringLiteral("WebBrowser1(1)"));
    b->setGeometry(webBrowser0_->geometry());
    b->hide();
    return b;
}

void Bildanzeige::browserEntladen() {
    if (auto* b = browser()) {
        b->Unload();
        delete b;
    }
}

void Bildanzeige::knoepfe(int von, int bis, bool sichtbar) {
    for (int i = von; i <= bis; ++i) buttons_[i]->setVisible(sichtbar);
}

// A file whose record the archive already holds (the program ended between
// the commit and the delete) is removed from the inbox with a note instead
// of being offered again.
void Bildanzeige::Archivierte_entfernen() {
    while (file1_->count() > globDokumentIndex && !archiv_.dbDatei.isEmpty()) {
        const QString name = aktuelleDatei();
        const QString pfad = core::globPostkorb + QLatin1Char('/') + name;
        const long docId = archives::Archivierte_Datei_entfernen(verbindung_, archiv_, core::archivkennwort(), pfad);
        if (docId == 0) return;
        File1_lesen();
        mauszeigerZuruecksetzen();
        still([&] { statuszeileSetzen(name); });
        MsgBox(QStringLiteral("Die Datei %1 ist bereits als Datensatz %2 archiviert und wurde aus dem Postkorb "
                              "entfernt.")
                   .arg(name)
                   .arg(docId),
               vbInformation, QStringLiteral("Hinweis"));
    }
}

void Bildanzeige::Postkorbdatei_anzeigen() {
    // A file that cannot be shown is passed over when the user says so, for
    // the rest of the session, and the next one is shown.
    for (;;) {
        const QString name = Postkorbdatei_laden();
        if (name.isEmpty() || !unlesbareDatei(name)) return;
        uebergehen(name, true);
        ++globDokumentIndex;
        nSeite = 1;
        core::globSeite = 1;
        text4_->setText(QStringLiteral("1"));
        still([&] { dokumentFreigeben(); });
    }
}

QString Bildanzeige::Postkorbdatei_laden() {
    using core::globDocTyp;
    angezeigt_ = false;
    unlesbar_.clear();
    QString name;
    try {
        Archivierte_entfernen();
        sevCheck1_->setChecked(false);
        sevCheck1_->hide();
        sevCheck2_->hide();
        buttons_[24]->hide();
        timer1_->stop();
        text6_->hide();
        picture4_->show();
        slider1_->setTickInterval(20);
        core::globIstBild = true;
        globDocTyp.clear();
        core::globIstMultimedia = false;
        globMehrseitig = false;
        core::globIstFremdformat = false;

        if (file1_->count() == 0) {
            mainwindow::globDokumentGeladen = false;
            mauszeigerZuruecksetzen();
            return {};
        }
        name = aktuelleDatei();
        const QString pfad = core::globPostkorb + QLatin1Char('/') + name;
        // Named before it is read: a message about it comes with its name
        // in the status bar, not the previous file's.
        statuszeileSetzen(name);
        if (name.startsWith(QLatin1Char('@'))) {
            knoepfe(1, 16, true);
            knoepfe(17, 23, false);
            slider1_->setRange(5, 800);
            slider1_->show();
            picture4_->show();
            sevCheck1_->show();
            sevCheck2_->show();
            browserEntladen();
            mmBox_->hide();
            lead1_->show();
            // The whole container is checked before a page is shown.
            const QList<intake::StapelSeite> seiten = intake::Stapeldatei_Seiten(pfad);
            globSeitenPosition = static_cast<int32_t>(seiten.first().anfang + 1);
            core::globBlattzahl = seiten.size();
            text5_->setText(QString::number(seiten.size()));
            const QString dummy = intake::Stapeldatei_Seite_ausgeben(pfad, 1);
            lead1_->Load(dummy, 0, 0, 1);
            mainwindow::globDokumentGeladen = true;
            globPostkorbdatei = name;
        } else {
            core::globBlattzahl = 1;
            text4_->setText(QStringLiteral("1"));
            text5_->setText(QStringLiteral("1"));
            globPostkorbdatei = pfad;
            globDocTyp = Dokumenttyp(pfad);
            core::Fremdformat_pruefen();
            if (core::globIstFremdformat) {
                core::globIstBild = false;
                // The placeholder must not lie under the previous document's browser.
                browserEntladen();
                mmBox_->hide();
                lead1_->show();
                const QString platzhalter = core::imProgrammordner(QStringLiteral("Fremd.jpg"));
                if (QFileInfo(platzhalter).isFile()) {
                    lead1_->Load(platzhalter, 0, 0, 1);
                } else {
                    // Without the placeholder file a drawn one says the same.
                    QImage bild(600, 400, QImage::Format_RGB32);
                    bild.fill(Qt::white);
                    QPainter p(&bild);
                    p.drawText(bild.rect(), Qt::AlignCenter,
                               QStringLiteral("Fremdformat: %1\nwird mit der eigenen Anwendung geöffnet").arg(globDocTyp));
                    p.end();
                    lead1_->setBild(bild);
                }
                mainwindow::globDokumentGeladen = true;
            } else {
                core::Bildformat_pruefen();
                for (int i = 0; i < core::globAnzahlMMFormate && i < core::globMMFormate.size(); ++i)
                    if (core::globMMFormate[i] == globDocTyp) {
                        core::globIstMultimedia = true;
                        core::globIstBild = false;
                        break;
                    }
                if (core::globIstBild) {
                    slider1_->setRange(5, 800);
                    sevCheck1_->show();
                    sevCheck2_->show();
                    knoepfe(1, 16, true);
                    knoepfe(17, 23, false);
                    slider1_->setTickPosition(QSlider::TicksBothSides);
                    slider1_->show();
                    browserEntladen();
                    mmBox_->hide();
                    lead1_->show();
                    lead1_->GetFileInfo(pfad, 0, 1);
                    core::globBlattzahl = lead1_->FilePageCount();
                    if (core::globBlattzahl > 1) globMehrseitig = true;
                    text5_->setText(QString::number(core::globBlattzahl));
                    lead1_->Load(pfad, 0, 0, 1);
                    lead1_->Repaint();
                    mainwindow::globDokumentGeladen = true;
                } else if (core::globIstMultimedia) {
                    browserEntladen();
                    knoepfe(1, 16, false);
                    knoepfe(18, 22, true);
                    buttons_[13]->show();
                    buttons_[23]->hide();
                    buttons_[24]->show();
                    picture4_->hide();
                    text6_->show();
                    mainwindow::globDokumentGeladen = true;
                    core::globBlattzahl = 1;
                    lead1_->hide();
                    mmBox_->show();
                    core::MMOpen(pfad, mmBox_);
                    label5_->setVisible(!core::globMMVideo);
                    buttons_[22]->setVisible(core::globMMVideo);
                    timer1_->start();
                    const int32_t laenge = core::MMGetLength();
                    slider1_->setMaximum(laenge);
                    slider1_->setMinimum(0);
                    slider1_->setTickInterval(static_cast<int>(std::nearbyint(laenge / 33.0)));
                    slider1_->show();
                    core::MMPlay(0);
                } else {
                    const bool pdf = globDocTyp == QLatin1String("PDF");
                    if (!pdf) {
                        knoepfe(1, 11, false);
                        knoepfe(15, 23, false);
                    } else {
                        knoepfe(1, 12, false);
                        knoepfe(15, 16, false);
                    }
                    picture4_->hide();
                    slider1_->hide();
                    lead1_->hide();
                    mmBox_->hide();
                    auto* b = browserLaden();
                    double x = tw(imgSplitter_->x());
                    SizeControls(x);
                    // The type the name or the content gave: the name may have none.
                    b->Navigate(pfad, globDocTyp);
                    mainwindow::globDokumentGeladen = true;
                    b->show();
                    b->raise();
                }
            }
        }
        angezeigt_ = true;
        mauszeigerZuruecksetzen();
    } catch (...) {
        fehlerMelden(vbCritical);
        return name;
    }
    return {};
}

bool Bildanzeige::unlesbareDatei(const QString& name) {
    unlesbar_ = name;
    still([&] { statuszeileSetzen(name); });
    const long weitere = file1_->count() - globDokumentIndex - 1;
    if (weitere < 1) {
        // Nothing left to file: the callers' end question comes.
        mainwindow::globDokumentGeladen = false;
        return false;
    }
    mauszeigerZuruecksetzen();
    return MsgBox(QStringLiteral("Die Datei \"%1\" kann nicht angezeigt werden und wird nicht archiviert.\r\n"
                                 "Im Postkorb %2.\r\nSoll sie übersprungen werden?")
                      .arg(name, weitere == 1 ? QStringLiteral("wartet noch ein weiteres Dokument")
                                              : QStringLiteral("warten noch %1 weitere Dokumente").arg(weitere)),
                  vbYesNo | vbQuestion, QStringLiteral("Datei nicht lesbar")) == vbYes;
}

// The inbox file `name` in the main window's "Aktuelle Datei" panels: a
// container by its bare name, any other file by its full path.
void Bildanzeige::statuszeileSetzen(const QString& name) {
    auto* hf = hauptfenster();
    hf->panel(5)->show();
    hf->panel(6)->show();
    hf->panel(6)->setText((name.startsWith(QLatin1Char('@')) ? name : core::globPostkorb + QLatin1Char('/') + name) +
                          QStringLiteral("  "));
}

void Bildanzeige::uebergehen(const QString& name, bool unlesbar) {
    uebersprungen_.insert(name, {core::fDateikennung(core::globPostkorb + QLatin1Char('/') + name), unlesbar});
}

// --- Entry fields -----------------------------------------------------------

void Bildanzeige::Erfassungsfelder_aufbauen(const QString& dbPfad, const QString& tabelle) {
    archives::Archivort ort;
    ort.dbDatei = dbPfad;
    ort.dbName = core::globDBName;
    ort.datenbanktyp = core::globDatenbanktyp;
    ort.ablageLaufwerk = core::globAblageLaufwerk;
    ort.schreibgeschuetzt = core::globSchreibgeschuetzt;
    const Archivfelder a = Erfassungsfelder_lesen(verbindung_, ort, tabelle, core::archivkennwort());
    core::globMaximalSize = a.maximalSize;
    archiv_ = ort;
    archivMaximalSize_ = a.maximalSize;
    if (core::globFeldtypen.isEmpty()) core::globFeldtypen.append(QString());
    int i = 0;
    for (const Eingabefeld& f : a.felder) {
        ++i;
        QLineEdit* vorige = text1_.last();
        const int oben = vorige->y() + vorige->height();
        auto* label = neu<QLabel>(inhalt_, QStringLiteral("Label1(%1)").arg(i));
        label->setGeometry(label1_[0]->geometry());
        label->setFont(label1_[0]->font());
        label->move(label1_[0]->x(), oben + px(150));
        label->setText(f.name);
        label->show();
        label1_.append(label);
        if (f.notizen()) {
            text2_->move(text2_->x(), oben + px(105));
            text2_->show();
            sevCheck4_->move(sevCheck4_->x(), label->y() + px(2400));
            continue;
        }
        while (core::globFeldtypen.size() <= i) core::globFeldtypen.append(QString());
        core::globFeldtypen[i] = f.typname;
        auto* box = neu<QLineEdit>(inhalt_, QStringLiteral("Text1(%1)").arg(i));
        box->setGeometry(text1_[0]->geometry());
        box->setFont(text1_[0]->font());
        box->move(text1_[0]->x(), oben + px(105));
        box->setMaxLength(f.maxLaenge);
        box->setToolTip(f.tooltip);
        box->setProperty("feldtyp", f.typname);
        box->setProperty("feldname", f.name);
        box->setProperty("position", f.position);
        box->show();
        text1_.append(box);
    }
    inhalt_->resize(inhalt_->width(), std::max(inhalt_->height(), sevCheck4_->y() + px(3500)));
    Eingabefelder_verbinden();
}

void Bildanzeige::fokusErstesFeld() {
    if (anzahlFelder() >= 1) text1_[1]->setFocus();
}

void Bildanzeige::bildEinpassen() {
    lead1_->setFitMode(BildControl::FitBreite);
    lead1_->Repaint();
    slider1_->setValue(static_cast<int>(std::lround(lead1_->ZoomFactor())));
}

void Bildanzeige::dokumentFreigeben() {
    browserEntladen();
    if (core::globIstMultimedia) {
        core::MMStop();
        core::MMClose();
    }
}

void Bildanzeige::Dateien_schliessen() {
    still([&] {
        core::MMStop();
        core::MMClose();
    });
    still([&] { browserEntladen(); });
}

// --- Saving -----------------------------------------------------------------

void Bildanzeige::xpButton2_Click() {
    try {
        if (!speichern()) return;
    } catch (...) {
        frame1_->hide();
        fehlerMelden(vbExclamation);
        return;
    }
    // Next document, or the question at the end of the inbox.
    try {
        Postkorbdatei_anzeigen();
        fokusErstesFeld();
        double x = tw(imgSplitter_->x());
        SizeControls(x);
        if (!mainwindow::globDokumentGeladen) {
            mauszeigerZuruecksetzen();
            if (MsgBox(QStringLiteral("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?"),
                       vbYesNo | vbExclamation, QStringLiteral("Erfassung beenden?")) == vbYes) {
                Dateien_schliessen();
                hauptfenster()->Erfassen_einfaerben();
                erfassungBeenden();
                return;
            }
        }
        mauszeigerZuruecksetzen();
        for (int i = 1; i < text1_.size(); ++i) text1_[i]->clear();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

bool Bildanzeige::speichern() {
    nSeite = 1;
    if (!unlesbar_.isEmpty()) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden und wird nicht archiviert.\r\n"
                              "Bitte überspringen Sie sie.")
                   .arg(unlesbar_),
               vbExclamation, QStringLiteral("Fehler"));
        return false;
    }
    if (!angezeigt_) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Es ist kein Dokument für die Archivierung vorhanden!"), vbExclamation,
               QStringLiteral("Fehler"));
        return false;
    }
    if (core::globBlattzahl <= 0) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Es ist kein Dokument für die Archivierung vorhanden!"), vbExclamation,
               QStringLiteral("Fehler"));
        return false;
    }
    QString alle;
    for (int i = 1; i < text1_.size(); ++i) alle += text1_[i]->text();
    if (alle.isEmpty()) {
        MsgBox(QStringLiteral("Leere Datensätze können nicht gespeichert werden. \r\n"
                              "Es muss außer dem Notizfeld mindestens ein weiteres Feld ausgefüllt sein. "),
               vbExclamation, QStringLiteral("Fehler"));
        return false;
    }
    if (!Wiedervorlage_bereit()) return false;
    Sanduhr sanduhr;
    const QString datenDat = archives::datenDatZu(archiv_.dbDatei);
    if (archivMaximalSize_ > 0 && fSpeicherendeErreicht(datenDat, archivMaximalSize_)) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Die Maximalgröße des eingestellten Plattenplatzes ist erreicht.\r"
                              "Es kann keine Dokument mehr gespreichert werden.\r"
                              "Bitte legen Sie eine neue Datenbank an."),
               vbCritical, QStringLiteral("Speicherende erreicht"));
        return false;
    }

    // Reports its own failures; the record is filed with what Text3 holds.
    if (core::globVolltexterkennung == 1) Volltext_erkennen();

    archives::Datensatz d;
    const bool extern_ = archiv_.datenbanktyp == QLatin1String("Extern");
    for (int p = 0; p < anzahlFelder(); ++p) {
        QLineEdit* box = text1_[p + 1];
        // The box's own type: another window may have rebuilt globFeldtypen for its archive.
        const QString typ = box->property("feldtyp").toString();
        // The external store's save takes no empty date for today.
        const core::Feldumwandlung u = core::Feld_umwandeln(typ, box->text(), !extern_);
        if (u.fehler != core::Feldumwandlung::Keiner) {
            Feld_ablehnen(box, u.fehler);
            return false;
        }
        if (typ != QLatin1String("Text")) box->setText(u.text);
        // Each box goes into its own column; fields without a box stay Null.
        const int pos = box->property("position").toInt();
        while (d.werte.size() <= pos) d.werte.append(QVariant());
        d.werte[pos] = u.wert;
    }
    if (core::globDocTyp.isEmpty()) core::globDocTyp = QStringLiteral("STP");
    d.notizen = text2_->toPlainText();
    d.blattzahl = core::globDocTyp == QLatin1String("PDF") ? 1 : text5_->text().toInt();
    d.docTyp = core::globDocTyp;
    d.zeitstempel = platform::text::datumZeitText(platform::text::jetzt());
    d.benutzer = core::globBenutzerID;
    if (core::globVolltexterkennung == 1) d.volltext = text3_->toPlainText();

    const QString name = aktuelleDatei();
    const QString pfad = core::globPostkorb + QLatin1Char('/') + name;
    const bool stapel = name.startsWith(QLatin1Char('@'));
    // The file as it is read: only this one is deleted after the commit, and
    // the record remembers it, so that after a crash before the delete it is
    // not filed a second time.
    const core::Dateikennung kennung = core::fDateikennung(pfad);
    std::optional<archives::Postkorbherkunft> herkunft = archives::Postkorbherkunft_von(pfad);
    if (herkunft->groesse < 0) herkunft.reset();
    QList<QByteArray> seiten;
    if (stapel) {
        frame1_->move((width() - frame1_->width()) / 2, (height() - frame1_->height()) / 2);
        progressBar1_->setMaximum(int(core::globBlattzahl));
        progressBar1_->setValue(0);
        frame1_->show();
        frame1_->raise();
        repaint();
        seiten = Dokumentinhalt(pfad, true);
        const QList<intake::StapelSeite> lage = intake::Stapeldatei_Seiten(pfad);
        if (!lage.isEmpty()) globSeitenPosition = static_cast<int32_t>(lage.last().anfang + 1);
    } else {
        if (core::globIstMultimedia) {
            core::MMStop();
            core::MMClose();
        }
        // The external store copies the file itself.
        if (!extern_) seiten = Dokumentinhalt(globPostkorbdatei, false);
    }

    core::globNotizen = d.notizen;
    core::globStichwort = text8_->text();
    core::globBlattzahl = d.blattzahl;
    std::optional<core::Wiedervorlageeintrag> wv;
    if (sevCheck5_->isChecked()) {
        wv = core::Wiedervorlage_ausGlobals();
        wv->dbDatei = archiv_.dbDatei;
        wv->dbName = archiv_.dbName;
        wv->datenbanktyp = archiv_.datenbanktyp;
        wv->ablagelaufwerk = core::ablagelaufwerkFuerEintrag(archiv_.ablageLaufwerk);
    }

    archives::Speicherzusatz zusatz = Speicherzusatz_fuer(wv, globSpeicherpruefpunkt, herkunft);
    if (stapel) {
        // The bar follows the pages as they are written; the work runs here,
        // so the bar is painted at once.
        zusatz.seiteGeschrieben = [this](int n) {
            progressBar1_->setValue(n);
            progressBar1_->repaint();
        };
    }
    const long docId =
        extern_ ? Extern_speichern(verbindung_, archiv_, core::archivkennwort(), d, globPostkorbdatei,
                                   stapel ? seiten : QList<QByteArray>{}, zusatz)
                : archives::Datensatz_speichern(verbindung_, archiv_, core::archivkennwort(), d, seiten, zusatz);
    frame1_->hide();

    // Committed: only now the inbox file goes.
    if (!stapel && !core::globIstBild && !core::globIstFremdformat && !core::globIstMultimedia) browserEntladen();
    const core::Loeschergebnis loeschung =
        globPostkorbLoeschen ? globPostkorbLoeschen(pfad, kennung) : core::fDateiLoeschenWennGleich(pfad, kennung);
    const bool geloescht = loeschung != core::Loeschergebnis::Fehlgeschlagen;
    // Filed but left in the inbox: never offered again while the form is open.
    if (!geloescht) nichtGeloescht_ << name;

    core::globDocID = docId;
    if (wv) sevCheck5_->setChecked(false);
    text2_->clear();
    text3_->clear();
    core::LetzteDB_speichern(archiv_.dbDatei);
    core::globBlattzahl = 0;
    globDokumentIndex = 0;
    core::globSeite = 1;
    File1_lesen();
    text4_->setText(QStringLiteral("1"));
    text5_->setText(QStringLiteral("1"));
    lead1_->FreeBitmap();
    lead1_->Repaint();
    if (loeschung == core::Loeschergebnis::Ersetzt) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Der Datensatz wurde gespeichert. Die Datei %1 wurde während der Archivierung ersetzt "
                              "und bleibt im Postkorb.")
                   .arg(name),
               vbInformation, QStringLiteral("Hinweis"));
    }
    // The record stands: say so, and go on with the next document.
    if (!geloescht) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(75, platform::fehlerText(Error(75, QStringLiteral("Der Datensatz wurde gespeichert, die Datei %1 kann aber "
                                                                        "nicht aus dem Postkorb gelöscht werden.")
                                                             .arg(name))),
                      vbExclamation, QStringLiteral("Fehler"));
    }
    return true;
}

void Bildanzeige::Feld_ablehnen(QLineEdit* box, int fehler) {
    mauszeigerZuruecksetzen();
    switch (fehler) {
    case core::Feldumwandlung::Datum: core::Datum_ablehnen(); break;
    case core::Feldumwandlung::Betrag: core::Betragsform_ablehnen(); break;
    case core::Feldumwandlung::Ueberlauf:
        core::Bereich_ablehnen(box->property("feldname").toString(), box->property("feldtyp").toString());
        break;
    default: {
        // What the key filter would have refused: its message.
        const Tastenentscheid t = Typmeldung(box->property("feldtyp").toString());
        MsgBox(t.meldung, vbInformation, t.titel);
        break;
    }
    }
    box->setFocus();
}

// --- Skip, reset, end -------------------------------------------------------

void Bildanzeige::xpButton3_Click() {
    try {
        sanduhr(true);
        if (!text3_->isHidden()) text3_->clear();
        nSeite = 1;
        text4_->setText(QStringLiteral("1"));
        if (globDokumentIndex < file1_->count()) {
            const QString name = aktuelleDatei();
            uebergehen(name, name == unlesbar_);
            ++globDokumentIndex;
        }
        core::globSeite = 1;
        text4_->setText(QStringLiteral("1"));
        core::MMStop();
        core::MMClose();
        if (globDokumentIndex > file1_->count() - 1) {
            mauszeigerZuruecksetzen();
            MsgBox(QStringLiteral("Es befindet sich kein weiteres Dokument im Postkorb.\r\n"
                                  "Der Postkorb-Reset erfolgt jetzt automatisch."),
                   vbInformation, QStringLiteral("Kein weiteres Dokument"));
            if (globDokumentIndex > 0)
                xpButton8_Click();
            else
                mainwindow::globDokumentGeladen = false;
            // Only files that cannot be shown are left.
            if (!mainwindow::globDokumentGeladen && ausgelassen_ > 0) erfassungBeendenFragen();
            return;
        }
        browserEntladen();
        Postkorbdatei_anzeigen();
        double x = tw(imgSplitter_->x());
        SizeControls(x);
        if (core::globIstBild && lead1_->hatBitmap()) bildEinpassen();
        mauszeigerZuruecksetzen();
        fokusErstesFeld();
        if (!mainwindow::globDokumentGeladen) erfassungBeendenFragen();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

void Bildanzeige::erfassungBeendenFragen() {
    mauszeigerZuruecksetzen();
    if (MsgBox(QStringLiteral("Es befindet sich kein weiteres Dokument im Postkorb.\r"
                              "Soll die Erfassung beendet werden?"),
               vbYesNo | vbExclamation, QStringLiteral("Erfassung beenden?")) == vbYes) {
        Dateien_schliessen();
        erfassungBeenden();
    }
}

void Bildanzeige::xpButton8_Click() {
    try {
        sanduhr(true);
        if (!text3_->isHidden()) text3_->clear();
        nSeite = 1;
        text4_->setText(QStringLiteral("1"));
        dokumentFreigeben();
        // From the first file again: what was passed over by choice comes
        // back, what could not be shown stays passed over.
        uebersprungen_.removeIf([](const auto& e) { return !e.value().unlesbar; });
        File1_lesen();
        globDokumentIndex = 0;
        core::globSeite = 1;
        text4_->setText(QStringLiteral("1"));
        lead1_->FreeBitmap();
        Postkorbdatei_anzeigen();
        double x = tw(imgSplitter_->x());
        SizeControls(x);
        if (core::globIstBild && lead1_->hatBitmap()) {
            bildEinpassen();
            fokusErstesFeld();
        }
        mauszeigerZuruecksetzen();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

void Bildanzeige::xpButton9_Click() {
    try {
        File1_lesen();
        xpButton2_->show();
        xpButton9_->hide();
        globDokumentIndex = 0;
        Postkorbdatei_anzeigen();
        if (lead1_->hatBitmap()) bildEinpassen();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

void Bildanzeige::xpButton7_Click() {
    if (!hauptfenster()->Erfassen_einfaerben()) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Es ist ein Problem mit dem Postkorb-Pfad aufgetreten. Bitte Postkorb neu anlegen."),
               vbCritical, QStringLiteral("Fehler"));
        return;
    }
    erfassungBeenden();
}

void Bildanzeige::erfassungBeenden() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// --- Paging -----------------------------------------------------------------

QString Bildanzeige::aktuelleDatei() const {
    QListWidgetItem* eintrag = file1_->item(int(globDokumentIndex));
    if (!eintrag) throw Error(52, QStringLiteral("Dateiname oder -nummer falsch"));
    return eintrag->text();
}

QString Bildanzeige::stapelPfad() const { return core::globPostkorb + QLatin1Char('/') + aktuelleDatei(); }

void Bildanzeige::Bild_blaettern(int seite) {
    nSeite = seite;
    seitenbefehle().seiteLaden(globPostkorbdatei, nSeite);
    text4_->setText(QString::number(nSeite));
}

void Bildanzeige::Stapelseite_zeigen(int n) {
    if (sevCheck1_->isChecked()) seitenbefehle().verschieben(false);
    core::globSeite = n;
    const QString pfad = stapelPfad();
    const QList<intake::StapelSeite> seiten = intake::Stapeldatei_Seiten(pfad);
    if (n < 1 || n > seiten.size())
        throw Error(platform::err::InvalidProcedureCall, QStringLiteral("Seite %1 gibt es nicht.").arg(n));
    globSeitenPosition = static_cast<int32_t>(seiten[n - 1].anfang + 1);
    lead1_->Load(intake::Stapeldatei_Seite_ausgeben(pfad, n), 0, 0, 1);
    text4_->setText(QString::number(core::globSeite));
    seitenbefehle().verschieben(sevCheck1_->isChecked());
}

// One page on through the file's pages, or else the batch's.
void Bildanzeige::blaettern(platform::imaging::Seitenzug zug) {
    try {
        Sanduhr sanduhr;
        if (globMehrseitig) {
            const int ziel = platform::imaging::Zielseite(zug, nSeite, core::globBlattzahl);
            if (ziel != nSeite) Bild_blaettern(ziel);
            return;
        }
        const int seite = int(core::globSeite);
        const int ziel = platform::imaging::Zielseite(zug, seite, core::globBlattzahl);
        if (ziel != seite) Stapelseite_zeigen(ziel);
        fokusErstesFeld();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

void Bildanzeige::xpButton4_Click() { blaettern(platform::imaging::Seitenzug::Vorige); }

void Bildanzeige::xpButton5_Click() { blaettern(platform::imaging::Seitenzug::Naechste); }

void Bildanzeige::Text4_Click() {
    if (text5_->text().toInt() > 1 || core::globDocTyp == QLatin1String("PDF")) {
        frame4_->move(frame3_->width(), px(kTB));
        frame4_->show();
        frame4_->raise();
        text7_->clear();
        text7_->setFocus();
    }
}

void Bildanzeige::xpButton10_Click() {
    if (sevCheck1_->isChecked()) lead1_->ShowPanWindow(false);
    const int p = text7_->text().toInt();
    if (text7_->text().isEmpty() || p == 0) return;
    if (p > core::globBlattzahl) return;
    try {
        if (core::globDocTyp == QLatin1String("PDF")) {
            // A PDF has no pages here to jump to: the frame just closes.
        } else if (globMehrseitig) {
            Sanduhr sanduhr;
            Bild_blaettern(p);
        } else {
            Sanduhr sanduhr;
            Stapelseite_zeigen(p);
        }
    } catch (...) {
        fehlerMelden(vbExclamation);
        return;
    }
    frame4_->hide();
    if (sevCheck1_->isChecked()) lead1_->ShowPanWindow(true);
    fokusErstesFeld();
}

void Bildanzeige::xpButton12_Click() {
    mauszeigerZuruecksetzen();
    frame4_->hide();
    fokusErstesFeld();
}

// --- Keys -------------------------------------------------------------------

bool Bildanzeige::Form_KeyDown(int taste) {
    const bool bild = core::globIstBild && lead1_->hatBitmap();
    switch (taste) {
    case Qt::Key_Escape:
        xpButton7_Click();
        return true;
    case Qt::Key_F1:
        core::Fenster_oeffnen(QStringLiteral("Funktionstasten"));
        return true;
    case Qt::Key_F3:
        xpButton3_Click();
        return true;
    case Qt::Key_F4:
        xpButton8_Click();
        return true;
    case Qt::Key_F5:
        xpButton5_Click();
        return true;
    case Qt::Key_F6:
        xpButton4_Click();
        return true;
    case Qt::Key_F7:
        if (!bild) return false;
        slider1_->setValue(static_cast<int>(std::lround(seitenbefehle().einpassen(BildControl::FitSeite))));
        return true;
    case Qt::Key_F8:
        if (!bild) return false;
        {
            Sanduhr sanduhr;
            seitenbefehle().drehen(90);
        }
        return true;
    case Qt::Key_F9:
        if (bild) seitenbefehle().kippen();
        return true;
    case Qt::Key_F10:
        xpButton2_Click();
        return true;
    case Qt::Key_F11:
    case Qt::Key_F12:
        if (!bild) return false;
        // The keys keep to the slider's range, which is the zoom's range.
        if (seitenbefehle().zoomen(taste == Qt::Key_F12, {800, true}))
            slider1_->setValue(static_cast<int>(std::lround(lead1_->ZoomFactor())));
        return true;
    default:
        return false;
    }
}

bool Bildanzeige::eventFilter(QObject* o, QEvent* e) {
    if (o == imgSplitter_) {
        if (e->type() == QEvent::Paint) {
            splitterMalen();
            return true;
        }
        splitterMaus(e);
        return QWidget::eventFilter(o, e);
    }
    if (o == text4_ && e->type() == QEvent::MouseButtonRelease) {
        Text4_Click();
        return false;
    }
    if (e->type() == QEvent::KeyPress && o->isWidgetType() && !entladen_) {
        auto* w = static_cast<QWidget*>(o);
        if (w == this || isAncestorOf(w)) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool strg = k->modifiers() & Qt::ControlModifier;
            if (strg && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                xpButton2_Click();
                return true;
            }
            // A key the form acts on does not reach the control as well.
            if (!k->isAutoRepeat() || k->key() != Qt::Key_Escape) {
                QPointer<Bildanzeige> selbst(this);
                const bool erledigt = Form_KeyDown(k->key());
                if (erledigt || !selbst) return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// A raised bar with a grip in its middle, so that it is seen as a handle.
void Bildanzeige::splitterMalen() {
    QPainter p(imgSplitter_);
    const QRect r = imgSplitter_->rect();
    const QPalette& pal = imgSplitter_->palette();
    p.fillRect(r, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topRight(), r.bottomRight());
    const int mitte = r.height() / 2;
    for (int i = -3; i <= 3; ++i) p.fillRect(r.width() / 2 - 1, mitte + i * 6 - 1, 2, 3, pal.color(QPalette::Shadow));
}

void Bildanzeige::splitterMaus(QEvent* e) {
    const double W = tw(width());
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        picSplitter_->setGeometry(imgSplitter_->x(), imgSplitter_->y(), std::max(1, imgSplitter_->width() - 2),
                                  std::max(1, imgSplitter_->height() - 2));
        picSplitter_->show();
        picSplitter_->raise();
        bSplitterZiehen = true;
        break;
    case QEvent::MouseMove:
        if (bSplitterZiehen) {
            const double p = tw(imgSplitter_->x()) + tw(static_cast<QMouseEvent*>(e)->position().toPoint().x());
            setzeLinks(picSplitter_, p < 500 ? 500 : (p > W - 500 ? W - 500 : p));
        }
        break;
    case QEvent::MouseButtonRelease:
        if (bSplitterZiehen) {
            double x = tw(picSplitter_->x());
            SizeControls(x);
            picSplitter_->hide();
            bSplitterZiehen = false;
            splitterVorgabe_ = false;
            splitterSoll_ = tw(imgSplitter_->x());
            core::globErfassSplitter = splitterWert(tw(imgSplitter_->x()));
            still([] { core::Einstellungen_speichern(*hauptfenster()); });
        }
        break;
    default:
        break;
    }
}

// --- Opening ----------------------------------------------------------------

bool Bildanzeige_oeffnen() {
    if (Bildanzeige* offen = Bildanzeige::instanz()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(offen->parentWidget())) sub->mdiArea()->setActiveSubWindow(sub);
        offen->Form_Activate();
        return true;
    }
    auto* hf = mainwindow::frmMDI_instanz();
    auto* form = new Bildanzeige;
    QMdiSubWindow* sub = hf->mdiArea()->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    QObject::connect(hf->mdiArea(), &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* w) {
        if (w == sub) form->Form_Activate();
    });
    {
        // The chooser gone from the screen and the wait pointer shown before
        // the first page is read: a large scan takes a moment.
        Sanduhr warten;
        hf->repaint();
        form->Form_Load();
    }
    if (!Bildanzeige::instanz()) return false;
    sub->showMaximized();
    form->Form_Activate();
    return true;
}

}  // namespace capture
