/*
 * Registers the archive windows with core under fixed names, each with a function that opens the
 * window and returns true. Four of them are dialogs that live on the stack of their function and
 * run modally. The statistics window is different: it is not modal, exists once at a time and sits
 * in the MDI area if there is one.
 */
#include "archives/Fensteranmeldung.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "archives/Archivexport.h"
#include "archives/Speicherwartedialog.h"
#include "archives/StatistikForm.h"
#include "archives/Wartung.h"
#include "archives/frmDBChange.h"
#include "archives/frmDBChange2.h"
#include "core/Fenster.h"
#include "core/Prozeduren.h"
#include "platform/ui/Ui.h"

namespace archives {

bool Statistik_oeffnen() {
    if (StatistikForm* offen = StatistikForm::instanz()) {
        // Inside the MDI area the form's parent is its subwindow, which has to be made the active
        // one. For a form shown as a window of its own the cast gives null, and the two calls
        // below suffice.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(offen->parentWidget())) sub->mdiArea()->setActiveSubWindow(sub);
        offen->activateWindow();
        offen->raise();
        return true;
    }
    auto* form = new StatistikForm;
    QMdiArea* mdi = core::fMdiBereich();
    if (!mdi) {
        form->show();
        return true;
    }
    // Fixed size, no minimise or maximise button; the close box shows only
    // with the system menu's hint in a subwindow's title bar.
    QMdiSubWindow* sub = mdi->addSubWindow(form, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Closing the subwindow deletes it together with the form, which is its child.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    // If the form is destroyed by itself, its frame closes too and does not stay behind empty.
    QObject::connect(form, &QObject::destroyed, sub, [sub] { sub->close(); });
    sub->adjustSize();
    // The size is final before the window is centred, so the position fits it.
    sub->setFixedSize(sub->sizeHint());
    if (QWidget* hf = core::fHauptfenster()) core::Form_zentrieren(*hf, *sub);
    sub->show();
    return true;
}

void Fenster_anmelden() {
    // A save that waits for other desks shows why.
    Speicherwartedialog_einrichten();
    // The main window is looked up when the dialog opens, not at registration. The dialog is
    // destroyed when the function returns, so zeigeModal() has to block until it is closed. The
    // result is true however the user leaves it.
    core::Fenster_registrieren(QStringLiteral("frmDBChange"), [] {
        frmDBChange dlg(core::fHauptfenster());
        platform::ui::zeigeModal(dlg);
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("frmDBChange2"), [] {
        frmDBChange2 dlg(core::fHauptfenster());
        platform::ui::zeigeModal(dlg);
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("StatistikForm"), [] { return Statistik_oeffnen(); });
    core::Fenster_registrieren(QStringLiteral("Wartung"), [] {
        Wartung dlg(core::fHauptfenster());
        platform::ui::zeigeModal(dlg);
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("frmExport"), [] {
        frmExport dlg(core::fHauptfenster());
        platform::ui::zeigeModal(dlg);
        return true;
    });
}

}  // namespace archives
