// Where a viewer stands: its stored place, read as it loads and written as
// it closes, and the place a new viewer opens at in the work area, by the
// rule the core keeps for every window that shows a record.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "core/Fensterplatz.h"
#include "core/Prozeduren.h"
#include "mainwindow/frmMDI.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"
#include "viewer/Vorablesen.h"

namespace viewer {

namespace ui = platform::ui;

void BildViewer::platzLaden() {
    try {
        core::Fensterposition_laden(*this);
    } catch (const platform::Error&) {
        platform::log::verschluckt("Fensterplatz des Viewers laden");
    }
}

void BildViewer::platzSpeichern() {
    try {
        if (nummer_ != 0) core::Fensterposition_speichern(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz des Viewers speichern");
    }
}

bool BildViewer_oeffnen() {
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    // The record's first part is read while the window is built.
    std::unique_ptr<Vorabstart> frueh = BildViewer::vorabStarten();
    auto* v = new BildViewer;
    v->vorabUebernehmen(std::move(frueh));
    QMdiSubWindow* sub = mdi->mdiArea()->addSubWindow(v);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The designed size until a stored placement says otherwise: the frame
    // alone would open as a bare title bar.
    sub->resize(v->size() + (sub->size() - sub->contentsRect().size()));
    QPointer<BildViewer> p(v);
    if (!v->laden()) {
        ui::mauszeigerZuruecksetzen();
        if (p) sub->deleteLater();
        return false;
    }
    QObject::connect(mdi->mdiArea(), &QMdiArea::subWindowActivated, v, [v, sub](QMdiSubWindow* aktiv) {
        if (aktiv == sub) v->Form_Activate();
    });
    // A stored placement has been applied by the load.
    core::Viewer_platzieren(*mdi->mdiArea(), *sub, core::Fensterposition_gespeichert(*v));
    sub->show();
    v->show();
    mdi->mdiArea()->setActiveSubWindow(sub);
    v->tastaturNehmen();
    return true;
}

}  // namespace viewer
