/*
 * Lets the user pick the inbox folder in a directory tree and puts the choice into force. The
 * constructor builds the tree over a file system model and selects the current inbox;
 * neuerPostkorb only moves that selection, and ok reads it back through selectedPath. Nothing
 * outside the dialog's own tree takes the new inbox until ok has checked the path. It then updates
 * the global path, the status panel, the stored setting and the desktop link, in that order.
 */
#include "mainwindow/Postkorb.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/Einstellungen.h"
#include "core/Fensterplatz.h"
#include "core/Globals.h"
#include "core/Pfadzeichen.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/clsFileOperations.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ordnerbaum.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

using namespace platform::ui;

// The empty path is sorted out before the disk is asked. Any exception from the check becomes
// false, so callers need no try block of their own.
bool Postkorb_vorhanden(const QString& pfad) {
    try {
        return !pfad.isEmpty() && core::fVerzeichnisVorhanden(pfad);
    } catch (...) {
        return false;
    }
}

// The label is borrowed, not owned: it must outlive the dialog if it is given, since ok writes to
// it.
Postkorb::Postkorb(QWidget* owner, QLabel* panel2) : QDialog(owner), panel2_(panel2) {
    setObjectName(QStringLiteral("Postkorb"));
    setWindowTitle(QStringLiteral("Postkorb auswählen"));
    // A fixed size, as the other choosers have.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    platform::ui::ohneMinimierenMaximieren(*this, true);
    // At 1440 twips to the inch and 96 dpi, 7620 by 6600 twips come to 508 by 440 pixels.
    setFixedSize(twipsZuPixel(7620), twipsZuPixel(6600));
    core::Fenster_platzieren(*this, owner);

    modell_ = new QFileSystemModel(this);
    // AllDirs without a file flag keeps files out of the tree; Hidden adds hidden folders, so an
    // inbox inside one can be selected too.
    modell_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    modell_->setRootPath(QString());
    ExplorerTreeView1 = new QTreeView(this);
    ExplorerTreeView1->setObjectName(QStringLiteral("ExplorerTreeView1"));
    ExplorerTreeView1->setModel(modell_);
    // Column 0 holds the folder name and stays; the further columns, such as size and date, are
    // hidden.
    for (int c = 1; c < modell_->columnCount(); ++c) ExplorerTreeView1->hideColumn(c);
    ExplorerTreeView1->setHeaderHidden(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("xpButton3"));
    ok->setDefault(true);
    auto* neu = new QPushButton(QStringLiteral("Neuer Postkorb"), this);
    neu->setObjectName(QStringLiteral("xpButton1"));
    auto* abbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    abbruch->setObjectName(QStringLiteral("xpButton2"));
    connect(ok, &QPushButton::clicked, this, &Postkorb::ok);
    connect(neu, &QPushButton::clicked, this, &Postkorb::neuerPostkorb);
    connect(abbruch, &QPushButton::clicked, this, &QDialog::reject);
    platform::ui::abbruchknopfAktivieren(*this, *abbruch);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(neu);
    knoepfe->addStretch();
    knoepfe->addWidget(ok);
    knoepfe->addWidget(abbruch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ExplorerTreeView1);
    layout->addLayout(knoepfe);

    // Each opening starts from the current inbox, or the program folder.
    const QString& pk = core::globPostkorb;
    // This comes last because it works on the tree and its model, which must exist and be joined
    // by then.
    setSelectedPath(Postkorb_vorhanden(pk) ? pk : core::programmordner());
}

// Follows the tree's current item and gives an empty string when there is none, which ok then
// rejects as not existing. Separators are turned to the platform's form here and back to slashes
// in setSelectedPath.
QString Postkorb::selectedPath() const {
    const QModelIndex i = ExplorerTreeView1->currentIndex();
    return i.isValid() ? QDir::toNativeSeparators(modell_->filePath(i)) : QString();
}

void Postkorb::setSelectedPath(const QString& pfad) {
    platform::ui::Ordnerbaum_oeffnen(*ExplorerTreeView1, *modell_, QDir::fromNativeSeparators(pfad));
}

// Both early returns leave the dialog open with the old inbox untouched, so the user can choose
// again.
void Postkorb::ok() {
    const QString pfad = selectedPath();
    if (!Postkorb_vorhanden(pfad)) {
        MsgBox(QStringLiteral("Der ausgewählte Postkorb >") + pfad +
                   QStringLiteral("< ist kein gültiges Verzeichnis!\r\n") +
                   QStringLiteral("Es handelt sich eventuell nur um eine Verknüpfung zu einem Verzeichnis.\r\n") +
                   QStringLiteral("Ein Postkorb muss mit einem Laufwerksbuchstaben beginnen."),
               vbExclamation, QStringLiteral("Ungültiger Postkorb"));
        return;
    }
    if (!core::Pfad_speicherbar(pfad)) return;
    core::globPostkorb = pfad;
    // Without a panel the inbox changes all the same; only the display is left out.
    if (panel2_) panel2_->setText(pfad + QStringLiteral("   "));
    core::Postkorb_speichern(pfad);
    // The new inbox stays in force even when the desktop cannot take the link.
    try {
        const QString desktop = core::fSpezialordner(0);
        if (!desktop.isEmpty())
            core::Verknuepfung_erstellen(pfad, QDir(core::programmordner()).filePath(QStringLiteral("Postkorb.ico")),
                                         QDir(desktop).filePath(QStringLiteral("Postkorb.lnk")), QString(), QString(),
                                         QString());
    } catch (...) {
        // The failure is logged and goes no further, so accept below is still reached.
        platform::log::verschluckt("Verknüpfung zum Postkorb auf dem Schreibtisch anlegen");
    }
    accept();
}

void Postkorb::neuerPostkorb() {
    // The folder dialog names and creates the new folder; it is selected in
    // the tree, and OK makes it the inbox. "Abbruch" keeps the stored one.
    core::globUebergabe.clear();
    core::clsFileOperations f;
    const QString neu = f.SelectFolder(this, core::programmordner(), QStringLiteral("Verzeichnis auswählen"));
    // An empty or missing folder ends the step here, and the tree keeps its earlier selection.
    if (!Postkorb_vorhanden(neu)) return;
    setSelectedPath(neu);
}

}  // namespace mainwindow
