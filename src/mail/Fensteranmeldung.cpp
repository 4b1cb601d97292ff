/*
 * Binds window names to lambdas, so that code which knows only a name can open a mail window
 * through core; no window is built until its lambda is called.
 */
#include "mail/Fensteranmeldung.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/Fenster.h"
#include "mail/MailDB.h"
#include "mail/MailViewer.h"
#include "mail/Mailversand.h"
#include "mail/StartBrevio.h"
#include "mainwindow/frmMDI.h"
#include "platform/ui/Ui.h"

namespace mail {

void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("MailDB"), [] {
        // The dialog lives on the lambda's stack and is gone when the modal run ends. The true
        // below means it was shown, not that an archive was created.
        MailDB dlg(mainwindow::frmMDI_instanz());
        platform::ui::zeigeModal(dlg);
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("StartBrevio"), [] {
        StartBrevio dlg(mainwindow::frmMDI_instanz());
        platform::ui::zeigeModal(dlg);
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("MailViewer"), [] { return MailViewer_oeffnen() != nullptr; });
    core::Fenster_registrieren(QStringLiteral("Mailversand"), [] { return Mailversand_zeigen() != nullptr; });
    core::Fenster_registrieren(QStringLiteral("Mailversand2"), [] {
        Mailversand2_zeigen();
        return true;
    });
}

}  // namespace mail
