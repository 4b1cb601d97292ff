/*
 * Asks for a password in two fields and hands back the typed text once both agree. The result
 * holds no value until OK succeeds, which lets the caller tell a cancelled dialog from a
 * deliberately empty password. The text is returned as typed; digesting or storing it is left to
 * the caller.
 */
#include "core/Kennwort.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace core {

using namespace platform::ui;

Kennwort::Kennwort(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Kennwort"));
    platform::ui::ohneMinimierenMaximieren(*this, true);
    setWindowTitle(QStringLiteral("Kennwort ändern"));

    // Both fields come from the same helper, so they share the limit of 20 characters; with
    // different limits, a long password could never match its repetition.
    auto neuesEingabefeld = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        platform::ui::Kennwortfeld(*e);
        e->setMaxLength(20);
        return e;
    };
    text1_ = neuesEingabefeld("Text1");
    text2_ = neuesEingabefeld("Text2");
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("xpButton2"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* abbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    abbruch->setObjectName(QStringLiteral("xpButton1"));
    // Buttons in a QDialog are auto-default unless told otherwise; with that left on, this one
    // would take over the Enter key from OK while it has the focus.
    abbruch->setAutoDefault(false);

    auto* raster = new QGridLayout(this);
    raster->addWidget(new QLabel(QStringLiteral("Neues Kennwort:"), this), 0, 0);
    raster->addWidget(text1_, 0, 1);
    raster->addWidget(new QLabel(QStringLiteral("Wiederholung Kennwort:"), this), 1, 0);
    raster->addWidget(text2_, 1, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(ok);
    knoepfe->addWidget(abbruch);
    raster->addLayout(knoepfe, 2, 0, 1, 2);
    setFixedSize(sizeHint());

    connect(ok, &QPushButton::clicked, this, &Kennwort::ok);
    connect(abbruch, &QPushButton::clicked, this, &QDialog::reject);
    platform::ui::abbruchknopfAktivieren(*this, *abbruch);
    // A new password typed and not yet confirmed.
    platform::ui::verwerfenFragen(*this, [this] { return !text1_->text().isEmpty() || !text2_->text().isEmpty(); });

    // Form_Load: the login left the hourglass on.
    mauszeigerZuruecksetzen();
}

void Kennwort::ok() {
    // The comparison is exact, including case. Two empty fields also match and give an empty
    // password. After a mismatch the dialog stays open with both texts and no result.
    if (text1_->text() != text2_->text()) {
        MsgBox(QStringLiteral("Die beiden Kennwörter stimmen nicht überein.\r\n"
                              "Bitte versuchen Sie es erneut oder brechen Sie den Vorgang ab."),
               vbExclamation, QStringLiteral("Fehler"));
        return;
    }
    ergebnis_ = text1_->text();
    accept();
}

std::optional<QString> Kennwort_abfragen(QWidget* parent) {
    Kennwort dlg(parent);
    zeigeModal(dlg);
    // Returned by value, since the dialog and the result inside it end with this function.
    return dlg.ergebnis();
}

}  // namespace core
