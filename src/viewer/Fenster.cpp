// The small windows of the viewer: the function-key overview and the sticky note.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Prozeduren.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"
#include "viewer/frmVorschau.h"

namespace viewer {

void Funktionstasten2_zeigen(QWidget* besitzer) {
    QDialog d(besitzer);
    d.setObjectName(QStringLiteral("Funktionstasten2"));
    d.setWindowTitle(QStringLiteral("Funktionstasten"));
    auto* l = new QVBoxLayout(&d);
    auto* text = new QLabel(QStringLiteral("Esc\tAnzeige schließen\n"
                                           "F1\tDiese Übersicht\n"
                                           "F2\tBild invertieren\n"
                                           "F3\tNotiz anzeigen\n"
                                           "F7\tGanze Seite anzeigen\n"
                                           "F8\tBild um 90 Grad drehen\n"
                                           "F9\tBild kippen\n"
                                           "F11 / -\tBild verkleinern\n"
                                           "F12 / +\tBild vergrößern"),
                            &d);
    text->setObjectName(QStringLiteral("Label1"));
    l->addWidget(text);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    knoepfe->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    l->addWidget(knoepfe);
    platform::ui::zeigeModal(d);
}

void Haftnotiz_zeigen(const QString& notizen) {
    core::Haftnotiz_entladen();
    auto* n = new core::Haftnotiz(core::fHauptfenster());
    n->setWindowTitle(QStringLiteral(" Haftnotiz"));
    auto* l = new QVBoxLayout(n);
    l->setContentsMargins(0, 0, 0, 0);
    auto* text = new QPlainTextEdit(n);
    text->setObjectName(QStringLiteral("Text1"));
    // Shown, not edited: nothing typed here would be stored.
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    QPalette p = text->palette();
    p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0x93));
    text->setPalette(p);
    QFont f = text->font();
    f.setPointSize(12);
    text->setFont(f);
    text->setPlainText(notizen);
    l->addWidget(text);
    n->resize(300, 200);
    try {
        core::Fensterposition_laden(*n);
    } catch (...) {
    }
    n->show();
    core::globNotizOffen = true;
}

void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("BildViewer"), [] { return BildViewer_oeffnen(); });
    core::Fenster_registrieren(QStringLiteral("Haftnotiz_entladen"), [] {
        core::Haftnotiz_entladen();
        core::globNotizOffen = false;
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("frmVorschau"), [] { return frmVorschau_zeigen() != nullptr; });
    core::Fenster_registrieren(QStringLiteral("frmVorschau_entladen"), [] {
        frmVorschau_entladen();
        return true;
    });
}

}  // namespace viewer
