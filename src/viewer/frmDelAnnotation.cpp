/*
 * Lets the user page through the annotations of one record and delete the one on display. The
 * constructor builds the widgets and ends with Form_Load(), which fills zeilen_ and puts pos_ on
 * the first row. The arrows go through Data1_bewegen(), which only moves pos_ within that list,
 * and zeigen() paints the text and the position from the two. A deletion goes to the archive
 * first; the list is then read afresh instead of being patched in memory, so it also shows what
 * other windows have changed.
 */
#include "viewer/frmDelAnnotation.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/dao/Errors.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"

namespace viewer {

namespace ui = platform::ui;

// The annotations are read as the last step, when Text1_ and Data1_ exist for zeigen() to fill. A
// platform::Error from that read is not caught here, so it leaves the constructor and whoever
// creates the dialog has to handle it.
frmDelAnnotation::frmDelAnnotation(const Notizziel& ziel, QWidget* parent) : QDialog(parent), ziel_(ziel) {
    setObjectName(QStringLiteral("frmDelAnnotation"));
    setWindowTitle(QStringLiteral("Annotation löschen"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(p);
    setAutoFillBackground(true);

    auto* rahmen = new QGroupBox(QStringLiteral(" Annotationen "), this);
    rahmen->setObjectName(QStringLiteral("Frame1"));
    auto* innen = new QVBoxLayout(rahmen);

    // The data bar: four arrows around the position of the shown annotation.
    auto* leiste = new QWidget(rahmen);
    leiste->setObjectName(QStringLiteral("Data1"));
    auto* zeile = new QHBoxLayout(leiste);
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->setSpacing(1);
    const char* pfeile[] = {"|◀", "◀", "▶", "▶|"};
    const char* tipps[] = {"Erste Annotation", "Vorige Annotation", "Nächste Annotation", "Letzte Annotation"};
    const char* namen[] = {"Data1_MoveFirst", "Data1_MovePrevious", "Data1_MoveNext", "Data1_MoveLast"};
    // Each arrow sends i + 1, so 1 to 4 in the order of the three arrays above; the Move cases in
    // Data1_bewegen() have to match that order. The caption is inserted just before the third
    // arrow, which gives first, previous, caption, next, last.
    for (int i = 0; i < 4; ++i) {
        pfeile_[i] = new QToolButton(leiste);
        pfeile_[i]->setObjectName(QString::fromLatin1(namen[i]));
        pfeile_[i]->setText(QString::fromUtf8(pfeile[i]));
        pfeile_[i]->setToolTip(QString::fromUtf8(tipps[i]));
        connect(pfeile_[i], &QToolButton::clicked, this, [this, i] { Data1_bewegen(i + 1); });
        if (i == 2) {
            Data1_ = new QLabel(leiste);
            Data1_->setObjectName(QStringLiteral("Data1_Caption"));
            Data1_->setAlignment(Qt::AlignCenter);
            Data1_->setFrameShape(QFrame::StyledPanel);
            Data1_->setAutoFillBackground(true);
            QPalette w = Data1_->palette();
            w.setColor(QPalette::Window, Qt::white);
            Data1_->setPalette(w);
            zeile->addWidget(Data1_, 1);
        }
        zeile->addWidget(pfeile_[i]);
    }
    innen->addWidget(leiste);

    Text1_ = new QPlainTextEdit(rahmen);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setReadOnly(true);
    Text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette g = Text1_->palette();
    g.setColor(QPalette::Base, QColor(0xC0, 0xFF, 0xC0));
    g.setColor(QPalette::Text, Qt::black);
    Text1_->setPalette(g);
    QFont f = Text1_->font();
    f.setPointSize(12);
    Text1_->setFont(f);
    innen->addWidget(Text1_, 1);

    xpButton2_ = new QPushButton(QStringLiteral("Annotation löschen"), rahmen);
    xpButton2_->setObjectName(QStringLiteral("xpButton2"));
    // A push button in a QDialog is auto-default unless told otherwise and would take the Enter
    // key while it has the focus. Switched off here, Enter stays with the OK button and does not
    // start a deletion.
    xpButton2_->setAutoDefault(false);
    connect(xpButton2_, &QPushButton::clicked, this, &frmDelAnnotation::xpButton2_Click);
    innen->addWidget(xpButton2_);

    xpButton1_ = new QPushButton(QStringLiteral("OK"), this);
    xpButton1_->setObjectName(QStringLiteral("xpButton1"));
    xpButton1_->setDefault(true);
    connect(xpButton1_, &QPushButton::clicked, this, &QDialog::accept);

    auto* aussen = new QVBoxLayout(this);
    aussen->addWidget(rahmen, 1);
    auto* unten = new QHBoxLayout;
    unten->addStretch(1);
    unten->addWidget(xpButton1_);
    aussen->addLayout(unten);

    resize(ui::twipsZuPixel(4935), ui::twipsZuPixel(6915));
    // Has to follow resize(), because rect() supplies the half width and height that are taken off
    // the screen's centre.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    Form_Load();
}

// Replaces the whole list and returns to the first row, or to -1 when the record has no
// annotations. If the read throws, zeilen_ and pos_ keep their old values and the error goes on to
// the caller.
void frmDelAnnotation::Form_Load() {
    zeilen_ = archives::Annotationen_lesen(ziel_.ort, ziel_.kennwort, ziel_.docId);
    pos_ = zeilen_.isEmpty() ? -1 : 0;
    zeigen();
}

// Any position outside the list, -1 included, empties both the text and the caption. The caption
// counts from one: pos_ 1 in a list of three rows reads "2 von 3".
void frmDelAnnotation::zeigen() {
    const bool da = pos_ >= 0 && pos_ < zeilen_.size();
    Text1_->setPlainText(da ? zeilen_[pos_].text : QString());
    Data1_->setText(da ? QStringLiteral("%1 von %2").arg(pos_ + 1).arg(zeilen_.size()) : QString());
}

// Steps past either end stay on the end row: with three rows, forward from pos_ 2 gives min(2, 3)
// = 2. An empty list returns early, since letzte would be -1 and the last-row case would rely on
// it. An unknown action leaves the row as it is and merely repaints.
void frmDelAnnotation::Data1_bewegen(int aktion) {
    if (zeilen_.isEmpty()) return;
    const int letzte = static_cast<int>(zeilen_.size()) - 1;
    switch (aktion) {
    case MoveFirst: pos_ = 0; break;
    case MovePrevious: pos_ = std::max(0, pos_ - 1); break;
    case MoveNext: pos_ = std::min(letzte, pos_ + 1); break;
    case MoveLast: pos_ = letzte; break;
    default: break;
    }
    zeigen();
}

// Asks first, deletes by the id of the shown row and then reads the list again, which puts the
// display back on the first remaining annotation.
void frmDelAnnotation::xpButton2_Click() {
    if (pos_ < 0 || pos_ >= zeilen_.size()) return;  // nothing left to delete
    if (ui::MsgBox(QStringLiteral("Wollen Sie die Annotation löschen?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton1,
                   QStringLiteral("Annotation löschen")) != ui::vbYes)
        return;
    try {
        archives::Annotation_entfernen(ziel_.ort, ziel_.kennwort, ziel_.docId, zeilen_[pos_].id);
    } catch (const platform::Error& e) {
        // Gone already (another window deleted it): the list below shows so.
        if (e.number() != platform::dao::err::NoCurrent) {
            ui::mauszeigerZuruecksetzen();
            ui::Fehlermeldung(
                e.number(),
                platform::Meldetext("Die Annotation konnte nicht gelöscht werden.\r\n\r\n%1").arg(e.meldetext()),
                ui::vbExclamation, "Annotation löschen");
            return;
        }
    }
    // When the reload fails, the old rows can no longer be relied on, as one of them has just
    // gone. The list is emptied without a message, and pos_ at -1 makes further clicks on the
    // delete button return at once.
    try {
        Form_Load();
    } catch (const platform::Error&) {
        zeilen_.clear();
        pos_ = -1;
        zeigen();
    }
}

}  // namespace viewer
