/*
 * Lets the user pick a registered archive, lists the fields of its table, and moves or deletes one
 * of them. Picking an archive runs archivLaden, which fills the list and keeps the path in
 * dbDatei_; a click on a row copies the field name into Text1, and verschieben and loeschen both
 * start from that path and that name. They pass their change to Struktur_aendern as a function
 * that receives the open database, then read the fields again so that the list follows the table.
 * Until an archive is loaded and a field is clicked, both buttons only show a message.
 */
#include "archives/frmDBChange2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Eingaberegeln.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace archives {

namespace dao = platform::dao;
using namespace platform::ui;
using platform::text::Val;
using platform::text::vbCrLf;

namespace {

QPushButton* knopf(QWidget* eltern, const char* name, const QString& text) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    // QDialog makes its push buttons auto-default; left that way, Enter in the position box could
    // press one of them.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* feld(QWidget* eltern, const char* name, bool gesperrt) {
    auto* t = new QLineEdit(eltern);
    t->setObjectName(QLatin1String(name));
    t->setReadOnly(gesperrt);
    return t;
}

void allgemeinerFehler(const platform::Error& e) {
    Fehlermeldung(
        e.number(),
        platform::Meldetext("Es ist ein Fehler aufgetreten: %1 %2").arg(platform::Zahl{e.number()}).arg(e.meldetext()),
        vbExclamation, "Fehler");
}

// The owner travels in the open options, so the destructor can close by owner whatever this dialog
// still has open.
dao::Database oeffne(const QString& pfad, dao::Owner owner) {
    dao::OpenOptions o;
    o.owner = owner;
    return dao::openDatabase(pfad, core::archivkennwort(), o);
}

}  // namespace

frmDBChange2::frmDBChange2(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDBChange2"));
    setWindowTitle(QStringLiteral(" Feldreihenfolge ändern"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setPlaceholderText(QStringLiteral("Datenbankauswahl"));

    auto* felder = new QGroupBox(QStringLiteral("Felder"), this);
    felder->setObjectName(QStringLiteral("Frame1"));
    ListView1 = new QTreeWidget(felder);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Feldname"), QStringLiteral("Feldtyp"), QStringLiteral("Länge")});
    // Sizes are given in twips, 1/1440 inch: 2400 twips are 160 pixels at 96 dpi.
    ListView1->setColumnWidth(0, twipsZuPixel(2400));
    ListView1->setColumnWidth(1, twipsZuPixel(1100));
    (new QVBoxLayout(felder))->addWidget(ListView1);

    Text1 = feld(this, "Text1", true);
    Text3 = feld(this, "Text3", true);
    Text3->setAlignment(Qt::AlignRight);
    Text4 = feld(this, "Text4", false);
    Text4->setAlignment(Qt::AlignRight);
    Text4->setMaxLength(3);
    xpButton5 = knopf(this, "xpButton5", QStringLiteral("OK"));
    xpButton1 = knopf(this, "xpButton1", QStringLiteral("Feld löschen"));
    Check1 = new QCheckBox(QStringLiteral("Notfalloption"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    xpButton2 = knopf(this, "xpButton2", QStringLiteral("Fertig"));

    auto* rechts = new QGridLayout;
    auto beschriftet = [&](int zeile, const char* name, const QString& text, QWidget* w) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        rechts->addWidget(l, zeile, 0);
        rechts->addWidget(w, zeile, 1);
    };
    beschriftet(0, "Label2", QStringLiteral("Ausgewähltes Feld"), Text1);
    beschriftet(1, "Label1", QStringLiteral("Bisherige Feldposition"), Text3);
    beschriftet(2, "Label3", QStringLiteral("Neue Feldposition"), Text4);
    rechts->addWidget(xpButton5, 3, 1, Qt::AlignRight);
    // The empty row 4 keeps "Feld löschen" apart from "OK"; the stretch in row 6 pushes the check
    // box to the bottom.
    rechts->setRowMinimumHeight(4, twipsZuPixel(300));
    rechts->addWidget(xpButton1, 5, 1, Qt::AlignRight);
    rechts->setRowStretch(6, 1);
    rechts->addWidget(Check1, 7, 0, 1, 2, Qt::AlignLeft);

    auto* oben = new QHBoxLayout;
    oben->addWidget(new QLabel(QStringLiteral("Ausgewählte Datenbank:"), this));
    oben->addWidget(Combo1, 1);
    auto* mitte = new QHBoxLayout;
    mitte->addWidget(felder, 3);
    mitte->addLayout(rechts, 2);
    auto* unten = new QHBoxLayout;
    unten->addStretch(1);
    unten->addWidget(xpButton2);
    auto* l = new QVBoxLayout(this);
    l->addLayout(oben);
    l->addLayout(mitte, 1);
    l->addLayout(unten);
    setFixedSize(twipsZuPixel(10200), twipsZuPixel(6000));

    // activated comes only from a choice by the user, so the setCurrentIndex calls in comboZurueck
    // and below load nothing. It also comes when the same entry is picked again, which is how a
    // changed Check1 takes effect, as the box has no handler of its own.
    connect(Combo1, &QComboBox::activated, this, [this](int i) { archivLaden(i); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { feldGewaehlt(item); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { verschieben(); });
    connect(xpButton1, &QPushButton::clicked, this, [this] { loeschen(); });
    connect(xpButton2, &QPushButton::clicked, this, &QDialog::accept);
    Text4->installEventFilter(this);
    // A new position typed and not yet applied.
    platform::ui::verwerfenFragen(*this, [this] { return !Text4->text().isEmpty(); });
    platform::ui::ohneMinimierenMaximieren(*this, true);

    try {
        archive_ = Registereintraege_lesen(core::verwaltungMdb(), core::archivkennwort());
    } catch (const platform::Error&) {
        // Without the registry the list stays empty; "Fertig" closes.
        platform::log::verschluckt("Registrierte Archive lesen");
    }
    // Entries go in unsorted, so a row in Combo1 is also the index into archive_; archivLaden
    // depends on this.
    for (const Registereintrag& a : archive_) Combo1->addItem(a.name);
    // No archive is chosen at the start: the placeholder shows and dbDatei_ stays empty until the
    // first successful load.
    Combo1->setCurrentIndex(-1);
}

frmDBChange2::~frmDBChange2() { dao::closeAll(this); }

// Puts the box back to the last archive that loaded after a refused or failed choice. Without a
// match findText gives -1, which leaves nothing selected.
void frmDBChange2::comboZurueck() {
    Combo1->setCurrentIndex(Combo1->findText(letzterName_, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Reads the fields first and changes the dialog's state afterwards, so a refusal or an error
// leaves the previous archive loaded, with its list and its entry in the box. Only the two
// position boxes are already empty by then.
void frmDBChange2::archivLaden(int index) {
    Text3->clear();
    Text4->clear();
    if (index < 0 || index >= archive_.size()) return;
    const Registereintrag a = archive_[index];
    // An empty path means that this archive is not to be changed now.
    const QString pfad = Aenderbares_Archiv(a, this);
    if (pfad.isEmpty()) {
        comboZurueck();
        return;
    }
    QList<Feldzeile> felder;
    try {
        dao::Database db = oeffne(pfad, this);
        felder = Felder_lesen(db, Check1->isChecked());
    } catch (const platform::Error& e) {
        allgemeinerFehler(e);
        comboZurueck();
        return;
    }
    // A field chosen in another archive is not this archive's field.
    if (pfad != dbDatei_) Text1->clear();
    // Set only after the comparison above, which needs the old path: reloading the same archive
    // keeps the chosen field, another archive drops it.
    dbDatei_ = pfad;
    listeFuellen(felder);
    // From here on the rest of the program sees this archive as the current one too; these shared
    // values change only after a successful read.
    core::globDBDatei = pfad;
    core::globTabelle = QStringLiteral("Archivdaten");
    core::globDBName = a.name;
    letzterName_ = Combo1->currentText();
}

// Rebuilds the list from scratch. clear() deletes the old items, so no item pointer may be kept
// across this call; the dialog keeps only the texts in its boxes.
void frmDBChange2::listeFuellen(const QList<Feldzeile>& felder) {
    ListView1->clear();
    for (const Feldzeile& f : felder) {
        auto* z = new QTreeWidgetItem(ListView1);
        z->setText(0, f.name);
        z->setText(1, f.typname);
        // Only text fields show a length; for other types the column stays blank.
        if (f.typname == QLatin1String("Text")) z->setText(2, QString::number(f.laenge));
    }
}

void frmDBChange2::feldGewaehlt(QTreeWidgetItem* item) {
    if (!item) return;
    // Rows count from 0, positions from 1: the third row shows 3. Text3 is for display only; the
    // move works with the name in Text1.
    Text3->setText(QString::number(ListView1->indexOfTopLevelItem(item) + 1));
    Text1->setText(item->text(0));
}

// Lets only digits and the control characters backspace, line feed and carriage return through to
// Text4. Returning true swallows a key, returning false hands it on to the box.
bool frmDBChange2::eventFilter(QObject* obj, QEvent* ev) {
    if (obj != Text4 || ev->type() != QEvent::KeyPress) return QDialog::eventFilter(obj, ev);
    const std::optional<QChar> taste = KeyAscii(*static_cast<QKeyEvent*>(ev));
    if (!taste) return false;  // focus, cursor and editing keys
    const QChar c = *taste;
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8) || c == QChar(10) || c == QChar(13))
        return false;
    core::Zahl_ablehnen();
    return true;
}

// Precondition of verschieben and loeschen: a loaded archive and a chosen field. It shows the
// message itself, so callers just return on false.
bool frmDBChange2::feldGewaehltPruefen() {
    if (!dbDatei_.isEmpty() && !Text1->text().isEmpty()) return true;
    MsgBox(QStringLiteral("Bitte erst ein Feld auswählen."), vbExclamation, QStringLiteral("Fehler"));
    return false;
}

void frmDBChange2::verschieben() {
    if (!feldGewaehltPruefen()) return;
    const QString name = Text1->text();
    // Values are written by position: a system field among the user fields
    // would take what the boxes hold.
    if (systemfelder().contains(name)) {
        MsgBox(QStringLiteral("Das Feld <") + name +
                   QStringLiteral("> ist ein Systemfeld. Es kann nicht verschoben werden!"),
               vbExclamation, QStringLiteral("Systemfeld!"));
        return;
    }
    try {
        const int p = static_cast<int>(Val(Text4->text()));
        int zahl = 0, hoechste = 0;
        {
            // This connection lives only in the inner block, so it is gone before Struktur_aendern
            // works on the same file.
            dao::Database db = oeffne(dbDatei_, this);
            zahl = db.tableDefs()[QStringLiteral("Archivdaten")].fields().count();
            hoechste = Hoechste_Feldposition(db, name);
        }
        // zahl counts all fields of the table, hoechste is the limit for this field. With 12
        // fields and a limit of 9, entering 10 brings the message and keeps the entry for
        // correction, 9 is carried out, and 0 or 13 changes nothing but still reloads the list
        // below.
        if (p > 0 && p <= zahl) {
            if (p > hoechste) {
                MsgBox(QStringLiteral("Die neue Feldposition kann nicht höher sein, als die Anzahl der Felder."),
                       vbExclamation, QStringLiteral("Fehler"));
                return;
            }
            sanduhr(true);
            // The user counts from 1, Feld_verschieben gets the position counted from 0: an entry
            // of 3 is passed as 2.
            Struktur_aendern(dbDatei_, core::archivkennwort(), this,
                             [&](dao::Database& db) { Feld_verschieben(db, name, p - 1); });
            mauszeigerZuruecksetzen();
        }
        dao::Database db = oeffne(dbDatei_, this);
        listeFuellen(Felder_lesen(db, false));
        Text3->clear();
        Text4->clear();
    } catch (const platform::Error& e) {
        // Also reached when the change itself throws, which skips the reset above; the wait
        // pointer must be gone before the message appears.
        mauszeigerZuruecksetzen();
        allgemeinerFehler(e);
    }
}

// Checks the choice and the system fields, asks, deletes, then reloads through archivLaden. If the
// deletion throws, the list and the chosen field stay as they were.
void frmDBChange2::loeschen() {
    if (!feldGewaehltPruefen()) return;
    const QString name = Text1->text();
    if (systemfelder().contains(name)) {
        MsgBox(QStringLiteral("Das Feld <") + name +
                   QStringLiteral("> ist ein Systemfeld. Es kann nicht gelöscht werden!"),
               vbExclamation, QStringLiteral("Systemfeld!"));
        return;
    }
    // "Nein" is the preset button, so a hasty Enter does not delete; any answer but "Ja" ends
    // here.
    if (MsgBox(QStringLiteral("Wollen Sie das Feld <") + name + QStringLiteral("> unwiederbringlich löschen?") +
                   vbCrLf + QStringLiteral("Dabei geht der eventuelle Inhalt des Feldes verloren!") + vbCrLf +
                   QStringLiteral("Sind Sie wirklich sicher?"),
               vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Feld endgültig löschen")) != vbYes)
        return;
    try {
        sanduhr(true);
        Struktur_aendern(dbDatei_, core::archivkennwort(), this, [&](dao::Database& db) { Feld_loeschen(db, name); });
        mauszeigerZuruecksetzen();
    } catch (const platform::Error& e) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(e.number(), platform::Meldetext("%1").arg(e.meldetext()));
        return;
    }
    // archivLaden keeps Text1 when the path is unchanged, as it is here, so the name of the
    // deleted field has to be cleared by hand.
    Text1->clear();
    archivLaden(Combo1->currentIndex());
}

}  // namespace archives
