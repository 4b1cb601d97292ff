/*
 * Builds the program's information dialog and, behind a small flat button, a star field with
 * rolling credits. The constructor lays everything out in twips and prepares the credit labels and
 * two stopped timers. A click on the button hides the normal contents and starts both timers: one
 * moves the stars and draws them into an off-screen image that paintEvent copies to the window,
 * the other switches the credit lines. Widgets are found again by object name, so the names given
 * in the constructor and those used later must agree. Both ways of ending the dialog stop the
 * timers.
 */
#include "core/Info.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ui.h"

namespace core {

using platform::ui::twipsZuPixel;

namespace {

// Design sizes in twips (1/1440 inch); they become pixels only through twipsZuPixel.
constexpr int kBreiteTwips = 10140, kHoeheTwips = 5685;
const QColor kDunkelblau(0, 0, 128);

QFont schrift(double punkt, bool fett) {
    QFont f;
    f.setPointSizeF(punkt);
    f.setBold(fett);
    return f;
}

// Gives window, button and button text the same colour. Child widgets without a palette of their
// own inherit it, which is why the OK button sets its text colour back. Auto-fill is needed
// because a child widget otherwise does not paint its background.
void weiss(QWidget* w, const QColor& farbe = Qt::white) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, farbe);
    p.setColor(QPalette::Button, farbe);
    p.setColor(QPalette::ButtonText, farbe);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QRect twips(int links, int oben, int breite, int hoehe) {
    return {twipsZuPixel(links), twipsZuPixel(oben), twipsZuPixel(breite), twipsZuPixel(hoehe)};
}

}  // namespace

// Joins the parts without padding: 2, 5 and 14 give "2.5.14".
QString Versionstext(int haupt, int neben, int revision) {
    return QStringLiteral("%1.%2.%3").arg(haupt).arg(neben).arg(revision);
}

// Turns depth into a grey value, near stars bright and far ones dark: z = 255 gives 1, z = 156
// gives 100. Everything at or below z = 1 is held at 255, since z = -255 would otherwise give 511,
// beyond what a colour channel takes.
int Info::helligkeit(int z) { return std::clamp(256 - z, 0, 255); }

// The object name is what the click handler and Timer2_Timer search for later. Without a parent
// given, the label belongs to the dialog.
QLabel* Info::label(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent ? parent : this);
    l->setObjectName(QLatin1String(name));
    return l;
}

Info::Info(QWidget* owner, int haupt, int neben, int revision) : QDialog(owner) {
    setObjectName(QStringLiteral("Info"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    platform::ui::ohneMinimierenMaximieren(*this, true);
    // The size stays fixed, so the image created at the start of the animation keeps matching the
    // window.
    setFixedSize(twipsZuPixel(kBreiteTwips), twipsZuPixel(kHoeheTwips));
    weiss(this);

    auto* bild1 = new QFrame(this);
    bild1->setObjectName(QStringLiteral("Picture1"));
    bild1->setGeometry(twips(0, 0, 3000, kHoeheTwips));
    weiss(bild1, QColor(0xA5, 0xC4, 0xF1));
    auto* stern = new QPushButton(bild1);
    stern->setObjectName(QStringLiteral("xpButton4"));
    stern->setFlat(true);
    // Keeps the button out of the tab order and lets a click on it leave the keyboard focus where
    // it is.
    stern->setFocusPolicy(Qt::NoFocus);
    stern->setGeometry(0, bild1->height() - twipsZuPixel(225), twipsZuPixel(390), twipsZuPixel(225));
    weiss(stern);
    connect(stern, &QPushButton::clicked, this, [this] { xpButton4_Click(); });

    auto* logo = new QFrame(this);
    logo->setObjectName(QStringLiteral("Picture4"));
    logo->setGeometry(twips(3240, 240, 720, 720));

    auto* v = label("Label7", QStringLiteral("V"));
    v->setFont(schrift(24, true));
    QPalette pv = v->palette();
    pv.setColor(QPalette::WindowText, kDunkelblau);
    v->setPalette(pv);
    v->setGeometry(twips(4080, 240, 480, 720));
    auto* rest = label("Label15", QStringLiteral("ellura"));
    rest->setFont(schrift(24, true));
    rest->setGeometry(twips(4500, 240, 3000, 720));
    auto* motto = label("Label11", QStringLiteral("Ordivento"));
    motto->setFont(schrift(12, true));
    motto->setGeometry(twips(4080, 960, 4000, 360));
    auto* vers = label("Label9", QStringLiteral("Version: "));
    vers->setFont(schrift(12, true));
    vers->setGeometry(twips(4080, 1380, 1200, 360));
    auto* versNr = label("Label10", QString());
    versNr->setFont(schrift(12, true));
    versNr->setGeometry(twips(5280, 1380, 2400, 360));

    auto* linie = new QFrame(this);
    linie->setObjectName(QStringLiteral("Line3D1"));
    linie->setFrameShape(QFrame::HLine);
    linie->setFrameShadow(QFrame::Sunken);
    linie->setGeometry(twips(3240, 1860, 6600, 60));

    auto* rechte = new QFrame(this);
    rechte->setObjectName(QStringLiteral("Picture2"));
    rechte->setGeometry(twips(3240, 2000, 6600, 1500));
    weiss(rechte);
    auto* hinweis = new QLabel(QStringLiteral("Dieses Programm ist urheberrechtlich geschützt. Unerlaubte "
                                              "Vervielfältigung oder Verbreitung ist nicht gestattet."),
                               rechte);
    hinweis->setWordWrap(true);
    hinweis->setGeometry(0, 0, rechte->width(), rechte->height());

    auto* tel = label("Label5", QStringLiteral("Telefon: +49 (0) 30 1234 5670"));
    tel->setFont(schrift(9.75, true));
    tel->setGeometry(twips(3240, 3600, 4200, 300));
    auto* fax = label("Label6", QStringLiteral("Telefax: +49 (0) 30 1234 5679"));
    fax->setFont(schrift(9.75, true));
    fax->setGeometry(twips(3240, 3900, 4200, 300));

    // The target is captured by value, because the click comes long after the constructor and its
    // strings are gone. The desktop picks the program by scheme: `mailto:` goes to the mail
    // program, `https:` to the browser.
    auto link = [this](const char* name, const QString& text, const QString& ziel, QRect r) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);
        b->setGeometry(r);
        connect(b, &QPushButton::clicked, this, [ziel] { QDesktopServices::openUrl(QUrl(ziel)); });
    };
    link("xpButton2", QStringLiteral("info@vellura.de"), QStringLiteral("mailto:info@vellura.de"),
         twips(3240, 4320, 3000, 360));
    link("xpButton3", QStringLiteral("www.vellura.de"), QStringLiteral("https://www.vellura.de"),
         twips(6360, 4320, 3000, 360));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("xpButton1"));
    // Enter triggers this button.
    ok->setDefault(true);
    {
        // The window's white button text is for the links, not for OK.
        QPalette p = ok->palette();
        p.setColor(QPalette::ButtonText, Qt::black);
        ok->setPalette(p);
    }
    ok->setGeometry(twips(8400, 4920, 1440, 420));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    const char* credits[] = {"Label12", "Label13", "Label14"};
    const QString zeilen[] = {QStringLiteral("Entwicklung: das Vellura-Team"),
                              QStringLiteral("Dank an alle, die getestet haben"),
                              QStringLiteral("Ordivento - Ordnung in jedem Beleg")};
    // The credits are white and become readable only on the black background of the animation.
    // They are hidden explicitly, since child widgets would otherwise appear together with the
    // dialog.
    for (int i = 0; i < 3; ++i) {
        auto* l = label(credits[i], zeilen[i]);
        l->setFont(schrift(13.5, false));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        l->hide();
    }

    // Neither timer starts here; xpButton4_Click sets the intervals and starts them.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(timer2_, &QTimer::timeout, this, [this] { Timer2_Timer(); });

    // Loading: caption, version, credits stacked in one place.
    setWindowTitle(QStringLiteral("Vellura Information"));
    versNr->setText(Versionstext(haupt, neben, revision));
    // These labels got no geometry above, so each takes the size of its text. Sharing one position
    // works because only one of them is visible at a time.
    for (const char* n : credits) {
        auto* l = findChild<QLabel*>(QLatin1String(n));
        l->adjustSize();
        l->move(twipsZuPixel(3000), twipsZuPixel(2560));
    }

    // Places the dialog's centre on the owner's. With the owner's centre at (800, 500) and a
    // dialog of 676 by 379 pixels, the corner goes to (463, 311). Without an owner the position is
    // left to the system.
    if (owner) {
        const QRect o = owner->frameGeometry();
        move(o.center() - rect().center());
    }
}

// Switches the dialog to the animation for the rest of its life. Hiding a frame hides its children
// too, so the notice inside `Picture2` needs no name here.
void Info::xpButton4_Click() {
    for (const char* n : {"Label5", "Label6", "Label7", "Label9", "Label10", "Label11", "Label15", "xpButton1",
                          "xpButton2", "xpButton3", "xpButton4", "Picture1", "Picture2", "Picture4", "Line3D1"}) {
        if (auto* w = findChild<QWidget*>(QLatin1String(n))) w->hide();
    }
    weiss(this, Qt::black);
    // One credit has to be visible from the start, because Timer2_Timer derives the next one from
    // the one showing.
    findChild<QLabel*>(QStringLiteral("Label12"))->show();
    geschwindigkeit_ = -5;
    massstab_ = 2038;
    // Added to a depth between -255 and 255 this gives a divisor between 1 and 511, never zero.
    tiefenversatz_ = 256;
    timer1_->setInterval(1);
    timer2_->setInterval(3000);
    // A starting depth of -256 would make the divisor zero, but the first tick moves each star it
    // draws and wraps its depth before dividing.
    std::uniform_int_distribution<int> xy(-512, 511), tiefe(-256, 255);
    for (Stern& s : sterne_) {
        s.x = xy(zufall_);
        s.y = xy(zufall_);
        s.z = tiefe(zufall_);
    }
    feld_ = QImage(size(), QImage::Format_RGB32);
    feld_.fill(Qt::black);
    // From here on paintEvent shows the image. The timers start last, when stars and image are
    // ready.
    animiert_ = true;
    timer1_->start();
    timer2_->start();
}

// Advances the field by one step. The image is not cleared as a whole: each star is blacked out at
// its last place, moved, projected and drawn again.
void Info::Timer1_Timer() {
    if (feld_.isNull()) return;
    QPainter p(&feld_);
    // Smoothed edges would leave faint rings, since painting over them in black does not fully
    // cover the blended pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    // At least one pixel, as five twips can round down to zero.
    const int r = std::max(1, twipsZuPixel(5));
    const QPointF mitte(width() / 2.0, height() / 2.0);
    for (int i = 1; i < kSterne; ++i) {
        Stern& s = sterne_[i];
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawEllipse(s.letzte, r, r);

        // The negative speed brings stars closer. One that passes the viewer starts again at the
        // far end: -253 becomes -258 and wraps to 255.
        s.z += geschwindigkeit_;
        if (s.z > 255)
            s.z = -255;
        else if (s.z < -255)
            s.z = 255;
        // Dividing by the distance gives the perspective, so stars drift outwards as they
        // approach. With x = 256 a star at d = 256 lies 2038 twips from the centre, and at d = 128
        // it lies 4076.
        s.d = s.z + tiefenversatz_;
        // The scale works in twips; the field is drawn in pixels.
        const double px = double(massstab_) * s.x / s.d / platform::ui::kTwipsProPixel;
        const double py = double(massstab_) * s.y / s.d / platform::ui::kTwipsProPixel;
        s.letzte = (mitte + QPointF(px, py)).toPoint();
        const int c = helligkeit(s.z);
        p.setPen(QColor(c, c, c));
        p.setBrush(QColor(c, c, c));
        p.drawEllipse(s.letzte, r, r);
    }
    // Only requests a repaint; paintEvent then copies the finished image.
    update();
}

// Cycles Label12, Label13, Label14 and back to Label12, using the visible label as its only state.
// `isVisibleTo` asks for the label's own state, so the cycle does not depend on the dialog itself
// being visible.
void Info::Timer2_Timer() {
    auto* l12 = findChild<QLabel*>(QStringLiteral("Label12"));
    auto* l13 = findChild<QLabel*>(QStringLiteral("Label13"));
    auto* l14 = findChild<QLabel*>(QStringLiteral("Label14"));
    QLabel* zeige = nullptr;
    if (l13->isVisibleTo(this))
        zeige = l14;
    else if (l14->isVisibleTo(this))
        zeige = l12;
    else if (l12->isVisibleTo(this))
        zeige = l13;
    if (!zeige) return;
    for (QLabel* l : {l12, l13, l14}) l->setVisible(l == zeige);
}

// Before the animation the dialog paints itself as usual. Afterwards the image fills it, and the
// credit label, being a child widget, appears on top.
void Info::paintEvent(QPaintEvent* e) {
    if (!animiert_ || feld_.isNull()) {
        QDialog::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.drawImage(0, 0, feld_);
}

void Info::Timer_aus() {
    timer1_->stop();
    timer2_->stop();
}

// OK and Escape end the dialog through here, the title bar's close button through closeEvent. Both
// stop the timers, and stopping them twice does no harm.
void Info::done(int r) {
    Timer_aus();
    QDialog::done(r);
}

void Info::closeEvent(QCloseEvent* e) {
    Timer_aus();
    QDialog::closeEvent(e);
}

// The modal dialog lives on the stack and is gone when the call returns. The other form returns at
// once, so its dialog must be on the heap and deletes itself when closed.
void Info_zeigen(QWidget* owner, bool modal) {
    if (modal) {
        Info dlg(owner);
        platform::ui::zeigeModal(dlg);
        return;
    }
    auto* dlg = new Info(owner);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    // A window manager leaves a window shown alone behind the one in use;
    // Enter and Escape are to reach this one.
    dlg->raise();
    dlg->activateWindow();
}

}  // namespace core
