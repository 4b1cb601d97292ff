/*
 * Edits three lists of file extensions, each kept in a text file of its own. One index from 0 to 2
 * ties together the file name, tooltip, help text, list and entry box of a group, and the add and
 * delete buttons carry it to their methods. The constructor builds the window, reads the files
 * through Form_Load and then records the state in stand_; adding and deleting touch only the lists
 * on screen, and speichern writes all three back and records the state anew. The question about
 * unsaved changes compares the window with that record.
 */
#include "archives/frmFormVerw.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "archives/Formate.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace archives {
namespace {

using namespace platform::ui;

// The position in this array is the group number. kTipps, kErklaerungen, liste_ and eingabe_ use
// the same order, so a change here has to be made there as well.
const char* const kDateien[3] = {"Formate.txt", "MMFormate.txt", "FremdFormate.txt"};

const char* const kTipps[3] = {"Hier alle Formate eintragen, die keine Pixel-Grafik sind",
                               "Hier alle Multi-Media Formate eintragen (z.B. Sound und Videoclips)",
                               "Hier alle Formate eintragen, die nicht angezeigt werden können. Es wird dann die "
                               "Original-Anwendung gestartet (z.B. Corel Draw)."};

const char* const kErklaerungen[3] = {
    "Hier müssen alle Dateiformate eingetragen werden, die Vellura nicht als Pixelgrafik behandeln soll.",
    "In dieser Datei werden alle Formate eingetragen, bei denen es sich um Multimedia-Formate handelt  "
    "(z.B. MP3-Dateien oder Video-Clips.",
    "Hier werden Dateien eingetragen, die Vellura nicht anzeigen kann (z.B. Corel Draw). Diese Dateien "
    "können aber auch archiviert werden. Bei der Recherche wird dann die Original-Applikation gestartet "
    "und die Datei wird direkt geladen."};

QLabel* absatz(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QPushButton* knopf(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // An auto-default button takes over Enter when it gets the focus; with this off, Enter stays
    // with "Alles speichern".
    b->setAutoDefault(false);
    return b;
}

}  // namespace

frmFormVerw::frmFormVerw(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmFormVerw"));
    platform::ui::ohneMinimierenMaximieren(*this, true);
    setWindowTitle(QStringLiteral("Formatverwaltung"));
    auto* haupt = new QHBoxLayout(this);
    // The layout sets the window to its size hint and keeps it there, so the user cannot resize
    // it.
    haupt->setSizeConstraint(QLayout::SetFixedSize);
    for (int g = 0; g < 3; ++g) {
        auto* rahmen = new QGroupBox(QString::fromUtf8(kDateien[g]), this);
        rahmen->setObjectName(QStringLiteral("Frame%1").arg(g + 1));
        auto* spalte = new QVBoxLayout(rahmen);
        liste_[g] = new QListWidget(rahmen);
        liste_[g]->setObjectName(QStringLiteral("List%1").arg(g + 1));
        liste_[g]->setToolTip(QString::fromUtf8(kTipps[g]));
        liste_[g]->setFixedSize(twipsZuPixel(2400), twipsZuPixel(3600));
        eingabe_[g] = new QLineEdit(rahmen);
        eingabe_[g]->setObjectName(QStringLiteral("Text%1").arg(g + 1));
        // Sends the keys of this box through eventFilter first, which rejects the full stop.
        eingabe_[g]->installEventFilter(this);
        auto* loeschen = knopf(QStringLiteral("cmdLoeschen%1").arg(g + 1), QStringLiteral("Eintrag löschen"), rahmen);
        auto* dazu = knopf(QStringLiteral("cmdHinzufuegen%1").arg(g + 1), QStringLiteral("Eintrag hinzufügen"), rahmen);
        spalte->addWidget(liste_[g]);
        spalte->addWidget(eingabe_[g]);
        spalte->addWidget(loeschen);
        spalte->addWidget(dazu);
        haupt->addWidget(rahmen);
        // g is captured by value because the loop variable is gone by the time of a click. The
        // local button named loeschen hides the method, hence the explicit this->.
        connect(loeschen, &QPushButton::clicked, this, [this, g] { this->loeschen(g); });
        connect(dazu, &QPushButton::clicked, this, [this, g] { hinzufuegen(g); });
    }
    auto* rechts = new QVBoxLayout;
    auto* hilfeKnopf = knopf(QStringLiteral("cmdHilfe"), QStringLiteral("Hilfe"), this);
    auto* speichernKnopf = knopf(QStringLiteral("cmdSpeichern"), QStringLiteral("Alles speichern"), this);
    speichernKnopf->setDefault(true);  // Enter saves
    auto* abbruch = knopf(QStringLiteral("cmdAbbruch"), QStringLiteral("Abbruch"), this);
    rechts->addWidget(hilfeKnopf);
    rechts->addStretch();
    rechts->addWidget(speichernKnopf);
    rechts->addWidget(abbruch);
    haupt->addLayout(rechts);
    connect(hilfeKnopf, &QPushButton::clicked, this, &frmFormVerw::hilfeZeigen);
    connect(speichernKnopf, &QPushButton::clicked, this, &frmFormVerw::speichern);
    connect(abbruch, &QPushButton::clicked, this, &QDialog::reject);
    platform::ui::abbruchknopfAktivieren(*this, *abbruch);
    // Entries added or removed, or an extension typed, and not yet saved.
    platform::ui::verwerfenFragen(*this, [this] { return stand_.geaendert(*this); });

    // The help panel lies over the window until "Ausblenden".
    hilfe_ = new QFrame(this);
    // The panel belongs to no layout; hilfeZeigen gives it its place and size each time it is
    // opened.
    hilfe_->setObjectName(QStringLiteral("picHilfe"));
    // A child widget does not paint its background by itself; without this the white set below
    // would not appear and the controls underneath would show through.
    hilfe_->setAutoFillBackground(true);
    QPalette pal = hilfe_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    hilfe_->setPalette(pal);
    hilfe_->setFrameShape(QFrame::Box);
    auto* text = new QVBoxLayout(hilfe_);
    text->addWidget(absatz(
        QStringLiteral("Vellura unterstützt die Archivierung von zahlreichen Dateiformaten. Diese werden jedoch in "
                       "verschiedene Gruppen eingeteilt. Die Einteilung ist erforderlich, damit Vellura weiss, wie die "
                       "unterschiedlichen Dateiformate behandelt bzw. angezeigt werden sollen."),
        hilfe_));
    text->addWidget(absatz(
        QStringLiteral(
            "Standardmäßig geht Vellura davon aus, dass es sich bei dem anzuzeigenden Format um eine Pixelgrafik "
            "(z.B. TIF oder JPG) handelt. Sollte das nicht der Fall sein, muss dies Vellura erst mitgeteilt "
            "werden. Hierzu gibt es drei Dateien, mit denen die 'Nicht-Pixel-Formate' definiert werden:"),
        hilfe_));
    // One row per group: the file name at the left, its explanation taking the remaining width.
    for (int g = 0; g < 3; ++g) {
        auto* zeile = new QHBoxLayout;
        auto* name = new QLabel(QString::fromUtf8(kDateien[g]), hilfe_);
        name->setStyleSheet(QStringLiteral("font-weight: bold; color: blue;"));
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        zeile->addWidget(name);
        zeile->addWidget(absatz(QString::fromUtf8(kErklaerungen[g]), hilfe_), 1);
        text->addLayout(zeile);
    }
    text->addWidget(absatz(
        QStringLiteral(
            "Generell kann Vellura außer den ca. 136 verschiedenen Pixel-Formaten fast alles anzeigen, was auch im "
            "Webbrowser (eventuell über entsprechende PlugIns) angezeigt werden kann. Einfach einmal "
            "ausprobieren..."),
        hilfe_));
    auto* ausblenden = knopf(QStringLiteral("cmdAusblenden"), QStringLiteral("Ausblenden"), hilfe_);
    text->addStretch();
    text->addWidget(ausblenden, 0, Qt::AlignRight);
    connect(ausblenden, &QPushButton::clicked, hilfe_, &QWidget::hide);
    // A child that is not hidden explicitly would appear together with the dialog.
    hilfe_->hide();

    Form_Load();
    // Must follow Form_Load: recorded earlier, the entries just read would count as unsaved
    // changes.
    stand_.merken(*this);
}

// Appends to the lists without clearing them, so it may run only once per window; a second call
// would show every entry twice.
void frmFormVerw::Form_Load() {
    for (int g = 0; g < 3; ++g) liste_[g]->addItems(Formatdatei_lesen(fFormatdatei(QString::fromUtf8(kDateien[g]))));
}

// Drops a typed full stop in the three entry boxes and explains why: typing ".tif" leaves "tif".
// Other keys and events go on to the base class.
bool frmFormVerw::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->text() == QLatin1String(".")) {
        for (QLineEdit* t : eingabe_)
            if (obj == t) {
                MsgBox(QStringLiteral("Bitte die Erweiterung ohne Punkt eingeben!"), vbInformation,
                       QStringLiteral("Fehler"));
                return true;  // the full stop is dropped
            }
    }
    return QDialog::eventFilter(obj, e);
}

// Centres the window, frame included, on the free area of its screen. With an area of 1920 x 1040
// at the origin the centre is (959, 519), so a frame of 600 x 400 goes to (659, 319).
void frmFormVerw::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Without a screen the window stays where it was placed.
    if (QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

// Stores the entry in capitals, so "tif" becomes "TIF". An empty box adds nothing; an entry that
// is already listed is added again, as nothing here compares them.
void frmFormVerw::hinzufuegen(int gruppe) {
    const QString text = eingabe_[gruppe]->text();
    if (!text.isEmpty()) liste_[gruppe]->addItem(platform::text::UCase(text));
}

void frmFormVerw::loeschen(int gruppe) {
    QListWidget* l = liste_[gruppe];
    // The row is tested first because currentItem() is null when there is no current row. An item
    // can also be current without being selected; the user sees no mark then, so it is not
    // deleted.
    if (l->currentRow() < 0 || !l->currentItem()->isSelected()) {
        MsgBox(QStringLiteral("Bitte erst einen Eintrag markieren."), vbInformation, QStringLiteral("Fehler"));
        return;
    }
    // takeItem only removes the item from the list and hands over its ownership, so it has to be
    // deleted here.
    delete l->takeItem(l->currentRow());
    // Qt makes a neighbouring entry current after the removal; without this reset a second click
    // could delete that one unasked.
    l->setCurrentRow(-1);
}

// Writes the groups one after another, each in the order of its list. If the second file fails,
// the first is already written and the third is left untouched. The window stays open after
// success as well as after an error.
void frmFormVerw::speichern() {
    try {
        for (int g = 0; g < 3; ++g) {
            QStringList eintraege;
            for (int i = 0; i < liste_[g]->count(); ++i) eintraege << liste_[g]->item(i)->text();
            Formatdatei_schreiben(fFormatdatei(QString::fromUtf8(kDateien[g])), eintraege);
        }
    } catch (const platform::Error& e) {
        Fehlermeldung(e.number(), platform::Meldetext("Es ist folgender Feher aufgetreten: %1").arg(e.meldetext()),
                      vbExclamation, "Fehler");
        // Leaves before stand_ is renewed, so the changes still count as unsaved and closing asks
        // about them.
        return;
    }
    // What is on screen now becomes the new basis for comparison.
    stand_.merken(*this);
    MsgBox(QStringLiteral("Alle Dateien wurden ordnungsgemäß gespeichert."), vbInformation,
           QStringLiteral("Änderungen gespeichert"));
}

// Fits the panel to the current window size, less a margin on every side: with 3 pixels of margin
// a window 900 wide gives a panel 894 wide.
void frmFormVerw::hilfeZeigen() {
    const int rand = twipsZuPixel(50);
    hilfe_->move(rand, rand);
    hilfe_->resize(width() - 2 * rand, height() - 2 * rand);
    hilfe_->show();
    // Puts the panel above its sibling widgets, so that it covers the lists and buttons until it
    // is hidden.
    hilfe_->raise();
}

}  // namespace archives
