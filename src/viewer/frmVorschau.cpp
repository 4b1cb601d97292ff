#include "viewer/frmVorschau.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

#include "core/Einstellungen.h"
#include "core/Prozeduren.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bildoperationen.h"
#include "platform/ui/Ui.h"
#include "viewer/Bildmaus.h"

namespace viewer {

using platform::imaging::BildControl;

namespace {

constexpr int kTwips = platform::ui::kTwipsProPixel;
constexpr int kMinBreite = 1800;  // twips
constexpr int kMinHoehe = 2500;

// The one window; cleared when it closes (its deletion follows later).
QPointer<frmVorschau> instanz;

}  // namespace

frmVorschau::frmVorschau(QWidget* besitzer) : QWidget(besitzer, Qt::Tool) {
    setObjectName(QStringLiteral("frmVorschau"));
    setWindowTitle(QStringLiteral("Vorschau"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    core::setzeFensterHintergrund(*this, 0x00E0E0E0u);
    resize(4890 / kTwips, 6240 / kTwips);

    LEAD1_ = new BildControl(this);
    LEAD1_->setObjectName(QStringLiteral("LEAD1"));
    WebBrowser1_ = new platform::documents::Dokumentansicht(this);
    WebBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
    MMFenster_ = new QWidget(this);
    MMFenster_->setObjectName(QStringLiteral("MMFenster"));
    MMFenster_->hide();

    // The viewer's mouse tools; no magnifier is ever started here and no slider follows.
    connect(LEAD1_, &BildControl::MouseDown, this,
            [this](int b, int, double x, double y) { Maus_druecken(*LEAD1_, b, x, y); });
    connect(LEAD1_, &BildControl::MouseMove, this,
            [this](int b, int, double x, double y) { Maus_ziehen(*LEAD1_, b, x, y); });
    connect(LEAD1_, &BildControl::MouseUp, this, [this](int b, int, double, double) { Maus_loslassen(*LEAD1_, b); });
    connect(LEAD1_, &BildControl::RubberBandDone, this, [this] { Gummiband_zoomen(*LEAD1_); });
}

void frmVorschau::Form_Load() {
    try {
        core::Fensterposition_laden(*this);
    } catch (...) {
    }
    const QSize rahmen = frameGeometry().size() - size();
    if ((frameGeometry().width()) * kTwips < kMinBreite) resize(kMinBreite / kTwips - rahmen.width(), height());
    if ((frameGeometry().height()) * kTwips < kMinHoehe) resize(width(), kMinHoehe / kTwips - rahmen.height());
    Form_Resize();
}

void frmVorschau::Form_Resize() {
    const int breite = frameGeometry().width() * kTwips - 110;
    const int hoehe = frameGeometry().height() * kTwips - 430;
    // A window too small for the elements leaves them as they were.
    if (breite <= 0 || hoehe <= 0) return;
    for (QWidget* w : {static_cast<QWidget*>(LEAD1_), static_cast<QWidget*>(WebBrowser1_), MMFenster_})
        w->setGeometry(0, 0, breite / kTwips, hoehe / kTwips);
}

void frmVorschau::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void frmVorschau::closeEvent(QCloseEvent* e) {
    try {
        core::Fensterposition_speichern(*this);
    } catch (...) {
    }
    LEAD1_->ShowPanWindow(false);
    WebBrowser1_->Unload();
    if (instanz == this) instanz = nullptr;
    e->accept();
}

frmVorschau* frmVorschau_offen() { return instanz.data(); }

frmVorschau* frmVorschau_zeigen() {
    frmVorschau* v = frmVorschau_offen();
    if (v) {
        v->show();
        return v;
    }
    instanz = v = new frmVorschau(core::fHauptfenster());
    // Placed once shown, when the frame's size is known.
    v->show();
    v->Form_Load();
    return v;
}

void frmVorschau_entladen() {
    if (frmVorschau* v = frmVorschau_offen()) {
        v->close();
    }
}

}  // namespace viewer
