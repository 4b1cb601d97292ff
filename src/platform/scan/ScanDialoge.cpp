/*
 * Builds the scanner's modal questions and its progress window in plain Qt widgets. The two
 * questions block in ui::zeigeModal and return the user's choice, or nothing when the user
 * cancels. Lists and combo boxes show readable texts but carry the device's own values as item
 * data, and only that data goes back to the caller. The progress window does not block: its owner
 * reports page numbers to it, and its cancel button calls the function given at construction.
 * Whether that button is still enabled doubles as the record that no cancel has been asked for
 * yet.
 */
#include "platform/scan/ScanDialoge.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/ui/Ui.h"

namespace platform::scan {
namespace {

// The roles tie the buttons to the dialog: AcceptRole makes the box emit accepted, RejectRole
// rejected, and these end the dialog with the matching result. The OK button is handed out through
// `ok` so that a caller can grey it.
QDialogButtonBox* knoepfe(QDialog& dlg, QPushButton** ok) {
    auto* box = new QDialogButtonBox(&dlg);
    *ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    (*ok)->setObjectName(QStringLiteral("cmdOK"));
    (*ok)->setDefault(true);
    QPushButton* ab = box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    ab->setObjectName(QStringLiteral("cmdAbbrechen"));
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    return box;
}

// The standard values of the scanners' mode and source options under their
// German names; the device gets its own value. A value of another name
// shows as the device names it.
QString anzeigename(const QString& wert) {
    // Several device values share one German text ("ADF" and "Automatic Document Feeder"), so a
    // shown text cannot be turned back into a device value.
    static const QHash<QString, QString> namen = {
        {QStringLiteral("Color"), QStringLiteral("Farbe")},
        {QStringLiteral("Gray"), QStringLiteral("Graustufen")},
        {QStringLiteral("Lineart"), QStringLiteral("Schwarzweiß")},
        {QStringLiteral("Halftone"), QStringLiteral("Raster")},
        {QStringLiteral("Flatbed"), QStringLiteral("Flachbett")},
        {QStringLiteral("ADF"), QStringLiteral("Automatischer Einzug")},
        {QStringLiteral("Automatic Document Feeder"), QStringLiteral("Automatischer Einzug")},
        {QStringLiteral("ADF Duplex"), QStringLiteral("Automatischer Einzug, beidseitig")},
        {QStringLiteral("Transparency Adapter"), QStringLiteral("Durchlichtaufsatz")},
        {QStringLiteral("Transparency Unit"), QStringLiteral("Durchlichtaufsatz")},
    };
    return namen.value(wert, wert);
}

// Fills a combo box with German texts and keeps each device value as the item's data. An empty
// list leaves no current item, so reading the data later gives an empty string, or 0 for a number.
QComboBox* auswahl(QDialog& dlg, const QString& name, const QStringList& eintraege, const QString& vorgabe) {
    auto* c = new QComboBox(&dlg);
    c->setObjectName(name);
    for (const QString& e : eintraege) c->addItem(anzeigename(e), e);
    // The default is searched by device value, not by shown text. If this device does not offer
    // it, findData gives -1 and the first entry, current since it was added, stays chosen: a
    // remembered 600 against 150 and 300 ends at 150.
    const int i = c->findData(vorgabe);
    if (i >= 0) c->setCurrentIndex(i);
    // With one entry there is nothing to choose; the box is greyed but its value is still read on
    // OK.
    c->setEnabled(eintraege.size() > 1);
    return c;
}

}  // namespace

std::optional<QString> frageQuelle(QWidget* eltern, const QList<Quelle>& quellen, const QString& vorgabe) {
    QDialog dlg(eltern);
    dlg.setObjectName(QStringLiteral("frmQuelleWaehlen"));
    dlg.setWindowTitle(QStringLiteral("Quelle wählen"));
    auto* liste = new QListWidget(&dlg);
    liste->setObjectName(QStringLiteral("lstQuellen"));
    for (const Quelle& q : quellen) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(q.beschreibung, q.name), liste);
        // The shown text mixes description and name; the plain device name travels here and is
        // what the function returns.
        item->setData(Qt::UserRole, q.name);
        if (q.name == vorgabe) liste->setCurrentItem(item);
    }
    if (quellen.isEmpty()) {
        // Not an empty list and a greyed OK without a word: the list says why.
        auto* keine = new QListWidgetItem(QStringLiteral("Es wurde kein Scanner gefunden.\nBitte schließen Sie einen "
                                                         "Scanner an\nund schalten Sie ihn ein."),
                                          liste);
        // Nothing to choose, but written as a text to be read, not greyed.
        keine->setFlags(Qt::NoItemFlags);
        keine->setForeground(liste->palette().brush(QPalette::Active, QPalette::Text));
    } else if (!liste->currentItem()) {
        // Without a match for the default the first device is preselected, so OK works at once.
        liste->setCurrentRow(0);
    }
    QPushButton* ok = nullptr;
    auto* box = knoepfe(dlg, &ok);
    // Set by hand once, because the signal below is connected after the first selection was made
    // and reports only later changes.
    ok->setEnabled(liste->currentItem() != nullptr);
    QObject::connect(liste, &QListWidget::currentItemChanged, ok,
                     [ok](QListWidgetItem* item) { ok->setEnabled(item != nullptr); });
    QObject::connect(liste, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Quellen:"), &dlg));
    layout->addWidget(liste);
    layout->addWidget(box);
    // Accepted alone is not enough: with no current item there is no name to return, so that
    // counts as a cancel too.
    if (ui::zeigeModal(dlg) != QDialog::Accepted || !liste->currentItem()) return std::nullopt;
    return liste->currentItem()->data(Qt::UserRole).toString();
}

std::optional<ScanWahl> frageOptionen(QWidget* eltern, const ScanAngebot& angebot, const ScanWahl& vorgabe) {
    QDialog dlg(eltern);
    dlg.setObjectName(QStringLiteral("frmScanOptionen"));
    dlg.setWindowTitle(QStringLiteral("Scannen - %1").arg(angebot.geraet));
    QStringList dpis;
    // The resolutions become texts to share the combo box helper; toInt turns the chosen one back
    // into a number after OK.
    for (int d : angebot.aufloesungen) dpis << QString::number(d);
    QComboBox* modus = auswahl(dlg, QStringLiteral("cboModus"), angebot.modi, vorgabe.modus);
    QComboBox* aufl = auswahl(dlg, QStringLiteral("cboAufloesung"), dpis, QString::number(vorgabe.dpi));
    QComboBox* quelle = auswahl(dlg, QStringLiteral("cboQuelle"), angebot.quellen, vorgabe.quelle);
    auto* seiten = new QSpinBox(&dlg);
    seiten->setObjectName(QStringLiteral("txtSeiten"));
    // The range comes before setValue, which clips to it: under the spin box's default maximum of
    // 99 a remembered 200 would become 99. The minimum 0 is also the value that the special text
    // "Alle" replaces.
    seiten->setRange(0, 9999);
    seiten->setSpecialValueText(QStringLiteral("Alle"));
    seiten->setValue(vorgabe.seiten);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Modus:"), modus);
    form->addRow(QStringLiteral("Auflösung (dpi):"), aufl);
    form->addRow(QStringLiteral("Quelle:"), quelle);
    form->addRow(QStringLiteral("Seiten:"), seiten);
    QPushButton* ok = nullptr;
    auto* box = knoepfe(dlg, &ok);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(box);
    if (ui::zeigeModal(dlg) != QDialog::Accepted) return std::nullopt;
    ScanWahl w;
    w.modus = modus->currentData().toString();
    w.dpi = aufl->currentData().toInt();
    w.quelle = quelle->currentData().toString();
    w.seiten = seiten->value();
    return w;
}

ScanFortschritt::ScanFortschritt(QWidget* eltern, std::function<void()> abbrechen) : QDialog(eltern) {
    setObjectName(QStringLiteral("frmScanFortschritt"));
    setWindowTitle(QStringLiteral("Scannen"));
    // Only this window takes input while the device reads; the rest keeps painting.
    setWindowModality(Qt::ApplicationModal);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("lblFortschritt"));
    abbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen_->setObjectName(QStringLiteral("cmdAbbrechen"));
    connect(abbrechen_, &QPushButton::clicked, this, [this, abbrechen] {
        // Disabling comes first: it prevents a second request and keeps seite() from overwriting
        // the closing message.
        abbrechen_->setEnabled(false);
        text_->setText(QStringLiteral("Der Scan endet nach dieser Seite."));
        abbrechen();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(abbrechen_, 0, Qt::AlignRight);
    // Needs both the label and the button, so it comes after they are created.
    seite(1);
}

// Takes the same path as the button, so the stop is asked for at most once. QDialog::reject is
// deliberately not called: the window stays open while the current page is finished.
void ScanFortschritt::reject() {
    if (abbrechen_->isEnabled()) abbrechen_->click();
}

void ScanFortschritt::seite(int nr) {
    if (abbrechen_->isEnabled()) text_->setText(QStringLiteral("Seite %1 wird gescannt ...").arg(nr));
}

}  // namespace platform::scan
