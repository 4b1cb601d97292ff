#include "mainwindow/frmMDI.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

#include "core/Globals.h"
#include "core/Initialisierung.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "core/frmLogin.h"

namespace mainwindow {
namespace {

QPointer<frmMDI> instanz;

class MdiHauptfenster final : public core::Hauptfenster {
public:
    void zeigen() override { frmMDI_instanz()->zeigen(); }
    void setzeBenutzerAnzeige(const QString& benutzer) override {
        frmMDI_instanz()->panel(4)->setText(benutzer);
    }
};
MdiHauptfenster adapter;

}  // namespace

frmMDI::frmMDI(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(QStringLiteral("Vellura"));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(mdi_);

    stat_ = new QStatusBar(this);
    stat_->setObjectName(QStringLiteral("stat"));
    setStatusBar(stat_);
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(stat_);
        panels_[i]->setObjectName(QStringLiteral("Panels(%1)").arg(i + 1));
        stat_->addPermanentWidget(panels_[i], i == 1 ? 1 : 0);
    }
    panels_[3]->setText(QStringLiteral("Benutzer"));

    QMenu* administration = menuBar()->addMenu(QStringLiteral("Administration"));
    administration->setObjectName(QStringLiteral("mnuAdmin"));
    auto* wechsel = administration->addAction(QStringLiteral("Benutzerwechsel"));
    wechsel->setObjectName(QStringLiteral("admin(1)"));
    connect(wechsel, &QAction::triggered, this, [this] { admin_Click(1); });
}

frmMDI::~frmMDI() = default;

QLabel* frmMDI::panel(int i) const { return i >= 1 && i <= 4 ? panels_[i - 1] : nullptr; }

void frmMDI::zeigen() {
    if (!geladen_) {
        Form_Load();
        show();
    } else {
        if (isMinimized()) showNormal();
        else show();
    }
    raise();
    activateWindow();
}

void frmMDI::Form_Load() {
    geladen_ = true;
    // From here on a login is a user change.
    core::globHauptfensterGeladen = true;
    panels_[3]->setText(core::globBenutzerID);
    core::tempOrdner();
    core::Initialisierung_entladen();
}

void frmMDI::admin_Click(int index) {
    switch (index) {
    case 1:  // Benutzerwechsel: every user may
        core::frmLogin_zeigen(this);
        break;
    default: break;
    }
}

frmMDI* frmMDI_instanz() {
    if (!instanz) instanz = new frmMDI();
    return instanz;
}

void frmMDI_entladen() {
    delete instanz.data();
    instanz = nullptr;
    core::globHauptfensterGeladen = false;
}

void Hauptfenster_anmelden() { core::setzeHauptfenster(&adapter); }

}  // namespace mainwindow
