// The viewer's sticky note and the windows it registers by name.
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Prozeduren.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"
#include "viewer/frmVorschau.h"

namespace viewer {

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
    core::Fenster_registrieren_mit_Wert(QStringLiteral("Haftnotiz"), [](const QVariant& notizen) {
        Haftnotiz_zeigen(notizen.toString());
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("frmVorschau"), [] { return frmVorschau_zeigen() != nullptr; });
    core::Fenster_registrieren(QStringLiteral("Vorschau_anzeigen"), [] { return Vorschau_anzeigen(); });
    core::Fenster_registrieren(QStringLiteral("frmVorschau_entladen"), [] {
        frmVorschau_entladen();
        return true;
    });
}

}  // namespace viewer
