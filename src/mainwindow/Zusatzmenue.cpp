// The add-on entries of the menu "Zusatzprogramme", built at start-up and
// again when the add-on window is left with OK.
#include <QAction>
#include <QLabel>
#include <QMenu>

#include "archives/IconExtract.h"
#include "archives/Zusatzmodule.h"
#include "core/Prozeduren.h"
#include "mainwindow/frmMDI.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

void frmMDI::Zusatzmenue_aufbauen(const QList<archives::Zusatzprogramm>& programme) {
    // Everything below "Zusatzprogramme einbinden" goes, whatever it was.
    for (QAction* a : zusatz_->actions())
        if (a->objectName() != QLatin1String("Zusatz(1)")) {
            zusatz_->removeAction(a);
            delete a;
        }
    globZusatzprogramme.clear();
    if (programme.isEmpty()) return;
    zusatz_->addSeparator()->setObjectName(QStringLiteral("Zusatz(2)"));
    int i = 3;
    for (const archives::Zusatzprogramm& p : programme) {
        auto* a = zusatz_->addAction(p.bezeichnung);
        a->setObjectName(QStringLiteral("Zusatz(%1)").arg(i));
        globZusatzprogramme.append(p.programm);
        // Started as a program with its arguments, never through a shell
        // command line; a missing file gives no message.
        connect(a, &QAction::triggered, this, [n = i - 3] {
            if (n < globZusatzprogramme.size()) archives::Zusatzprogramm_starten(globZusatzprogramme.at(n));
        });
        // Fresh surfaces per row: a program without an icon gets no picture.
        QLabel klein, gross;
        try {
            archives::Icon_zeichnen(archives::Zusatzprogramm_datei(p.programm), 0, &klein, &gross);
        } catch (...) {
            platform::log::verschluckt("Symbol des Zusatzprogramms zeichnen");
        }
        // On this entry only: a caption may also be another menu's.
        if (!klein.pixmap().isNull()) a->setIcon(QIcon(klein.pixmap()));
        ++i;
    }
}

void frmMDI::Zusatzmodule_zeigen() {
    archives::Zusatzmodule dlg(nullptr, [this](const QList<archives::Zusatzprogramm>& p) { Zusatzmenue_aufbauen(p); });
    platform::ui::zeigeModal(dlg);
}

}  // namespace mainwindow
