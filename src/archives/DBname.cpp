/*
 * Asks for the name of a new archive and passes it on to one of two creation windows. ok() refuses
 * an empty or already registered name, stores the text in globNeuerDBName and then runs
 * ErstellenWIZ or Erstellen modally, depending on Check1. The creation window fetches the name
 * from that global while it is being built, so the global must be set before the window is
 * constructed. The archive itself is not created here.
 */
#include "archives/DBname.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "archives/Erstellen.h"
#include "archives/ErstellenWIZ.h"
#include "archives/Registrierung.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/text/Texte.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace archives {

using namespace platform::ui;
using platform::text::LoadResString;
using platform::text::vbCrLf;

DBname::DBname(QWidget* hauptfenster) : QDialog(hauptfenster), hauptfenster_(hauptfenster) {
    setObjectName(QStringLiteral("DBname"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    platform::ui::ohneMinimierenMaximieren(*this, false);
    setFixedSize(twipsZuPixel(8640), twipsZuPixel(1890));
    // Without a main window there is nothing to centre on, and the position is left to the
    // platform.
    if (hauptfenster) core::Form_zentrieren(*hauptfenster, *this);
    setWindowTitle(LoadResString(154));

    auto* label = new QLabel(LoadResString(149), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(12, 14, 110, 20);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(50);
    Text1->setGeometry(124, 12, 300, 24);
    Check1 = new QCheckBox(LoadResString(150), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->move(124, 44);
    Check1->adjustSize();
    xpButton1 = new QPushButton(QStringLiteral("OK"), this);
    xpButton1->setObjectName(QStringLiteral("xpButton1"));
    xpButton1->setDefault(true);
    xpButton1->setGeometry(440, 10, 120, 26);
    xpButton2 = new QPushButton(LoadResString(151), this);
    xpButton2->setObjectName(QStringLiteral("xpButton2"));
    // Keeps Enter with "OK" even when this button has the focus.
    xpButton2->setAutoDefault(false);
    xpButton2->setGeometry(440, 42, 120, 26);
    xpButton3 = new QPushButton(QStringLiteral("Info >>"), this);
    xpButton3->setObjectName(QStringLiteral("xpButton3"));
    xpButton3->setAutoDefault(false);
    xpButton3->setGeometry(440, 80, 120, 26);

    info_ = std::make_unique<clsDlgInfo>();
    info_->setHeadLine(QStringLiteral("Datenbankname vergeben"));
    info_->setNewsBody(
        QStringLiteral("Um eine neue Datenbank anlegen zu können, ist es erforderlich, zuerst einen Namen für die") +
        vbCrLf +
        QStringLiteral("Datenbank zu vergeben. Verwenden Sie möglichst keine Leerzeichen, besser sind Bindestriche") +
        vbCrLf + QStringLiteral("z.B. 'ABLAGE-2006'.") + vbCrLf +
        QStringLiteral("Durch Anklicken von 'Erstellen mit Hilfe' starten Sie einen Assistenten, der Sie durch das") +
        vbCrLf + QStringLiteral("Anlegen einer neuen Datenbank führt."));
    info_->InitInfo(this);

    connect(xpButton1, &QPushButton::clicked, this, [this] { ok(); });
    connect(xpButton2, &QPushButton::clicked, this, &QDialog::reject);
    platform::ui::abbruchknopfAktivieren(*this, *xpButton2);
    // A name typed and not yet taken on with "OK".
    platform::ui::verwerfenFragen(*this, [this] { return !Text1->text().isEmpty(); });
    connect(xpButton3, &QPushButton::clicked, this, [this] { infoUmschalten(); });
}

// The caption follows the state the panel reports after the toggle, so button and panel cannot
// drift apart as they could with a flag kept here.
void DBname::infoUmschalten() {
    info_->InfoToggle();
    xpButton3->setText(info_->InfoVisible() ? QStringLiteral("Info <<") : QStringLiteral("Info >>"));
}

// The registry test is an early courtesy. If it throws, vergeben stays false and the user goes on,
// because ErstellenBasis::speichern tests the name again before anything is created.
void DBname::ok() {
    if (Text1->text().isEmpty()) {
        MsgBox(LoadResString(152), vbExclamation, LoadResString(153));
        return;
    }
    // A name already registered is refused here, before anything is asked.
    bool vergeben = false;
    try {
        vergeben = Datenbankname_registriert(core::verwaltungMdb(), core::archivkennwort(), Text1->text());
    } catch (const platform::Error&) {
        // The save step tests again and reports what fails.
        platform::log::verschluckt("Prüfen, ob der Archivname vergeben ist");
    }
    if (vergeben) {
        MsgBox(LoadResString(172) + vbCrLf + LoadResString(173), vbExclamation, LoadResString(174));
        // The refused name is selected whole, so typing replaces it.
        Text1->setFocus();
        Text1->selectAll();
        return;
    }
    // Hidden rather than closed: this method still has to run on until the creation window
    // returns. That window gets the main window as its owner, not this hidden dialog.
    hide();
    globNeuerDBName = Text1->text();
    if (Check1->isChecked()) {
        ErstellenWIZ wiz(hauptfenster_);
        zeigeModal(wiz);
    } else {
        Erstellen dlg(hauptfenster_);
        zeigeModal(dlg);
    }
    // Reached whichever way the creation window ended, so an accepted DBname does not mean that an
    // archive was created.
    accept();
}

}  // namespace archives
