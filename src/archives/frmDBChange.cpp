/*
 * Lets the user pick a registered archive, lists its user fields and then either appends a field
 * or changes the length of a text field. archivLaden reads the chosen file, fills the list and
 * sets dbDatei_, on which the later steps work. modus_ decides what ok() does: the add button sets
 * NeuesFeld, a click on a text row sets Laenge and keeps the name in gewaehltesFeld_. ok() checks
 * the input, runs the change through Struktur_aendern and reads the list again. Text4 and HScroll1
 * hold the same length and update each other.
 */
#include "archives/frmDBChange.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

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

// The position counts: it is the index into Option and the id in the button group. typGewaehlt
// relies on 0 being text, and listeFuellen and eingabeOeffnen on 2 being the date. The list's type
// column is compared with these same words.
const char* const kTypen[4] = {"Text", "Zahl", "Datum", "Währung"};

QPushButton* knopf(QWidget* eltern, const char* name, const QString& text) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default otherwise and would take Enter once focused. Here
    // Enter belongs to the button that eingabeZuruecksetzen or eingabeOeffnen makes the default.
    b->setAutoDefault(false);
    return b;
}

QLabel* beschriftung(QWidget* eltern, const char* name, const QString& text) {
    auto* l = new QLabel(text, eltern);
    l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

frmDBChange::frmDBChange(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDBChange"));
    setWindowTitle(QStringLiteral("Datenbankaufbau ändern"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setPlaceholderText(QStringLiteral("Datenbankauswahl"));
    Combo1->setMinimumWidth(twipsZuPixel(4000));

    auto* felder = new QGroupBox(QStringLiteral("Felder"), this);
    felder->setObjectName(QStringLiteral("Frame1"));
    ListView1 = new QTreeWidget(felder);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Feldname"), QStringLiteral("Feldtyp"), QStringLiteral("Länge")});
    ListView1->setColumnWidth(0, twipsZuPixel(2100));
    ListView1->setColumnWidth(1, twipsZuPixel(1000));
    ListView1->header()->setMinimumSectionSize(twipsZuPixel(600));
    xpButton4 = knopf(felder, "xpButton4", QStringLiteral("Feld hinzufügen"));
    Label1 = beschriftung(felder, "Label1", QStringLiteral("Feldname"));
    Text3 = new QLineEdit(felder);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setMaxLength(30);
    Label2 = beschriftung(felder, "Label2", QStringLiteral("Feldtyp"));
    auto* gruppe = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        Option[i] = new QRadioButton(QString::fromUtf8(kTypen[i]), felder);
        Option[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        gruppe->addButton(Option[i], i);
    }
    Option[0]->setChecked(true);
    Label3 = beschriftung(felder, "Label3", QStringLiteral("Länge"));
    Text4 = new QLineEdit(felder);
    Text4->setObjectName(QStringLiteral("Text4"));
    // Three digits cover the range up to 254; 255 to 999 can still be typed and are brought down
    // by laengeGeaendert.
    Text4->setMaxLength(3);
    Text4->setMaximumWidth(twipsZuPixel(700));
    HScroll1 = new QScrollBar(Qt::Horizontal, felder);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setRange(1, 254);
    HScroll1->setValue(30);
    xpButton5 = knopf(felder, "xpButton5", QStringLiteral("OK"));

    auto* eingabe = new QGridLayout;
    eingabe->addWidget(xpButton4, 0, 0, 1, 2);
    eingabe->addWidget(Label1, 1, 0);
    eingabe->addWidget(Text3, 1, 1);
    eingabe->addWidget(Label2, 2, 0, Qt::AlignTop);
    auto* typen = new QGridLayout;
    for (int i = 0; i < 4; ++i) typen->addWidget(Option[i], i / 2, i % 2);
    eingabe->addLayout(typen, 2, 1);
    eingabe->addWidget(Label3, 3, 0);
    auto* laenge = new QHBoxLayout;
    laenge->addWidget(Text4);
    laenge->addWidget(HScroll1, 1);
    eingabe->addLayout(laenge, 3, 1);
    eingabe->addWidget(xpButton5, 4, 1, Qt::AlignRight);
    // The empty row below the inputs takes the spare height, so the rows above stay together at
    // the top.
    eingabe->setRowStretch(5, 1);
    auto* felderLayout = new QHBoxLayout(felder);
    felderLayout->addWidget(ListView1, 3);
    felderLayout->addLayout(eingabe, 2);

    auto* hinweis = new QLabel(QStringLiteral("Möglichkeiten:\n\n- Neue Felder  hinzufügen\nDiese werden immer am "
                                              "Ende angefügt\n\n- Länge von Textfeldern ändern\nNur Textfelder können "
                                              "geändert werden"),
                               this);
    hinweis->setObjectName(QStringLiteral("Label5"));
    hinweis->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    hinweis->setWordWrap(true);
    hinweis->setFrameShape(QFrame::StyledPanel);
    hinweis->setMargin(8);
    hinweis->setFixedWidth(twipsZuPixel(2700));

    xpButton2 = knopf(this, "xpButton2", QStringLiteral("Fertig"));

    auto* oben = new QHBoxLayout;
    oben->addWidget(new QLabel(QStringLiteral("Ausgewählte Datenbank:"), this));
    oben->addWidget(Combo1, 1);
    auto* mitte = new QHBoxLayout;
    mitte->addWidget(felder, 1);
    mitte->addWidget(hinweis);
    auto* unten = new QHBoxLayout;
    unten->addStretch(1);
    unten->addWidget(xpButton2);
    auto* l = new QVBoxLayout(this);
    l->addLayout(oben);
    l->addLayout(mitte, 1);
    l->addLayout(unten);
    setFixedSize(twipsZuPixel(11400), twipsZuPixel(6300));

    // activated comes only from a choice by the user. The setCurrentIndex calls in the constructor
    // and in comboZurueck therefore load nothing.
    connect(Combo1, &QComboBox::activated, this, [this](int i) { archivLaden(i); });
    connect(xpButton4, &QPushButton::clicked, this, [this] {
        modus_ = Modus::NeuesFeld;
        eingabeOeffnen();
    });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { feldGewaehlt(item); });
    connect(gruppe, &QButtonGroup::idClicked, this, [this](int id) { typGewaehlt(id); });
    // This does not run in circles: the new text reaches laengeGeaendert, which finds the scroll
    // bar already at that value and leaves it alone.
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) { Text4->setText(QString::number(v)); });
    connect(Text4, &QLineEdit::textChanged, this, [this](const QString& t) { laengeGeaendert(t); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { ok(); });
    connect(xpButton2, &QPushButton::clicked, this, &QDialog::accept);
    Text4->installEventFilter(this);
    // A field typed and not yet added (or a length not yet changed) is asked
    // for before Escape closes the window.
    platform::ui::verwerfenFragen(*this, [this] { return !xpButton5->isHidden() && eingabe_.geaendert(*this); });
    platform::ui::ohneMinimierenMaximieren(*this, true);

    // Load: the registered archives, at most 100.
    eingabeZuruecksetzen();
    xpButton4->setVisible(false);
    try {
        archive_ = Registereintraege_lesen(core::verwaltungMdb(), core::archivkennwort());
    } catch (const platform::Error&) {
        // Without the registry the list stays empty; "Fertig" closes.
        platform::log::verschluckt("Registrierte Archive lesen");
    }
    // The entries are added in the order of archive_, so the index of a choice is also the index
    // into that list, as archivLaden expects.
    for (const Registereintrag& a : archive_) Combo1->addItem(a.name);
    // Takes back the automatic choice of the first entry, so that the placeholder shows and no
    // archive looks loaded.
    Combo1->setCurrentIndex(-1);
    // The scroll bar got its 30 before the signals were connected, so the text has to be brought
    // level once by hand.
    Text4->setText(QString::number(HScroll1->value()));
}

// The databases opened in this class carry this window as their owner, which is the key passed
// here.
frmDBChange::~frmDBChange() { dao::closeAll(this); }

void frmDBChange::fehlerMelden(const platform::Error& e) {
    Fehlermeldung(e.number(),
                  QStringLiteral("Es ist ein Fehler aufgetreten: ") + QString::number(e.number()) + QLatin1Char(' ') +
                      e.description(),
                  vbExclamation, QStringLiteral("Fehler"));
}

// Before the first successful load letzterName_ is empty; an empty name that matches no entry
// gives -1 and brings back the placeholder.
void frmDBChange::comboZurueck() {
    Combo1->setCurrentIndex(Combo1->findText(letzterName_, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void frmDBChange::archivLaden(int index) {
    // An open entry is closed before the outcome is known, so a name typed for the previous
    // archive is not carried over to the next one.
    eingabeZuruecksetzen();
    modus_ = Modus::NeuesFeld;
    if (index < 0 || index >= archive_.size()) return;
    const Registereintrag a = archive_[index];
    // A refused archive is not shown as chosen: a change would still go to
    // the one loaded before.
    bool mail = false;
    const QString pfad = Aenderbares_Archiv(a, this, &mail);
    if (pfad.isEmpty()) {
        if (mail) xpButton4->setVisible(false);
        comboZurueck();
        return;
    }
    // Read into a local list first, because listeFuellen clears the rows. It may run only when the
    // new fields are at hand.
    QList<Feldzeile> felder;
    try {
        dao::OpenOptions o;
        o.owner = this;
        dao::Database db = dao::openDatabase(pfad, core::archivkennwort(), o);
        felder = Felder_lesen(db, false);
        db.close();
    } catch (const platform::Error& e) {
        // The list and the Current archive stay those loaded before, and so
        // does the choice shown.
        fehlerMelden(e);
        comboZurueck();
        return;
    }
    // From here on nothing is expected to fail: the file ok() will change, the list, the globals
    // and the name comboZurueck returns to all move to the new archive together.
    dbDatei_ = pfad;
    listeFuellen(felder);
    xpButton4->setVisible(true);
    core::globDBDatei = pfad;
    core::globTabelle = QStringLiteral("Archivdaten");
    core::globDBName = a.name;
    letzterName_ = Combo1->currentText();
    xpButton4->setFocus();
}

void frmDBChange::listeFuellen(const QList<Feldzeile>& felder) {
    ListView1->clear();
    datum_ = false;
    for (const Feldzeile& f : felder) {
        auto* z = new QTreeWidgetItem(ListView1);
        z->setText(0, f.name);
        z->setText(1, f.typname);
        // Only text fields have a length the user can change; for the other types the column stays
        // empty.
        if (f.typname == QLatin1String("Text")) z->setText(2, QString::number(f.laenge));
        // One date field is enough to set the flag for the whole archive. It then bars the type
        // "Datum" for new fields, here and again in eingabeOeffnen.
        datum_ |= f.typname == QLatin1String("Datum");
    }
    Option[2]->setEnabled(!datum_);
}

// Fills the list from dbDatei_ and reports success. The fields are read before listeFuellen is
// entered, so on an error the old rows remain and false is returned without a message.
bool frmDBChange::listeNeuLaden() {
    try {
        dao::OpenOptions o;
        o.owner = this;
        dao::Database db = dao::openDatabase(dbDatei_, core::archivkennwort(), o);
        listeFuellen(Felder_lesen(db, false));
        return true;
    } catch (const platform::Error&) {
        return false;
    }
}

// Closes the entry and makes the add button the default again. modus_ is not touched, so callers
// set it themselves; the length in Text4 and HScroll1 also stays and is offered for the next
// field.
void frmDBChange::eingabeZuruecksetzen() {
    Text3->clear();
    Option[0]->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, Text3, Text4, HScroll1, Option[0],
                                                      Option[1], Option[2], Option[3], xpButton5})
        w->setVisible(false);
    xpButton5->setDefault(false);
    // Before an archive is loaded there is nothing to add a field to.
    xpButton4->setVisible(!dbDatei_.isEmpty());
    xpButton4->setDefault(true);
}

// Opens the entry for a new text field. feldGewaehlt calls it too and then narrows it down to a
// change of length, which is why the name and all types are enabled again here after such a
// change.
void frmDBChange::eingabeOeffnen() {
    Text3->setEnabled(true);
    Text3->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, Text3, Text4, HScroll1, Option[0],
                                                      Option[1], Option[2], Option[3], xpButton5})
        w->setVisible(true);
    xpButton4->setVisible(false);
    Option[0]->setEnabled(true);
    Option[1]->setEnabled(true);
    Option[2]->setEnabled(!datum_);
    Option[3]->setEnabled(true);
    Option[0]->setChecked(true);
    // setChecked does not raise idClicked, so the length controls have to be matched to the type
    // by a direct call.
    typGewaehlt(0);
    xpButton4->setDefault(false);
    xpButton5->setDefault(true);
    Text3->setFocus();
    // Records the untouched state, against which the question on Escape compares. It must come
    // after the fields are reset, or the reset itself would count as input.
    eingabe_.merken(*this);
}

// Prepares a change of length for the clicked row. Rows of another type just close the entry and
// leave modus_ at NeuesFeld.
void frmDBChange::feldGewaehlt(QTreeWidgetItem* item) {
    eingabeZuruecksetzen();
    modus_ = Modus::NeuesFeld;
    if (!item || item->text(1) != QLatin1String("Text")) return;
    eingabeOeffnen();
    Text3->setText(item->text(0));
    // Name and type are shown but locked, since only the length can change in this mode.
    Text3->setEnabled(false);
    Option[1]->setEnabled(false);
    Option[2]->setEnabled(false);
    Option[3]->setEnabled(false);
    const double laenge = Val(item->text(2));
    // Setting the scroll bar also updates Text4 through valueChanged. A row without a usable
    // length keeps the value shown last.
    if (laenge > 0) HScroll1->setValue(static_cast<int>(std::clamp(laenge, 1.0, 254.0)));
    gewaehltesFeld_ = item->text(0);
    modus_ = Modus::Laenge;
    // Recorded a second time, because eingabeOeffnen took the state before name and length were
    // filled in; otherwise they would pass for the user's own input.
    eingabe_.merken(*this);
}

// Hides the length for types other than text. The value behind it is kept, so switching back to
// text shows it again.
void frmDBChange::typGewaehlt(int typ) {
    const bool text = typ == 0;
    Label3->setVisible(text);
    Text4->setVisible(text);
    HScroll1->setVisible(text);
}

// Keeps the length between 1 and 254 while it is typed. "300" becomes "254" and an emptied field
// becomes "1"; each setText enters this method once more with the corrected value, which then
// moves the scroll bar.
void frmDBChange::laengeGeaendert(const QString& text) {
    const double v = Val(text);
    // A corrected value stays selected: the next digit replaces it instead
    // of being added to it ("1" and then "5" would give 15).
    if (text.isEmpty() || v < 1) {
        Text4->setText(QStringLiteral("1"));
        Text4->selectAll();
        return;
    }
    if (v > 254) {
        Text4->setText(QStringLiteral("254"));
        Text4->selectAll();
        return;
    }
    const int wert = static_cast<int>(v);
    if (HScroll1->value() != wert) {
        // Without the blocker valueChanged would write the number back into Text4 while the user
        // types: "05" would turn into "5" and the cursor would jump to the end.
        const QSignalBlocker sperre(HScroll1);
        HScroll1->setValue(wert);
    }
}

// Lets only digits, backspace and line ends through to Text4. Returning true swallows the key, so
// a refused character never reaches the field.
bool frmDBChange::eventFilter(QObject* obj, QEvent* ev) {
    if (obj != Text4 || ev->type() != QEvent::KeyPress) return QDialog::eventFilter(obj, ev);
    const std::optional<QChar> taste = KeyAscii(*static_cast<QKeyEvent*>(ev));
    if (!taste) return false;  // focus, cursor and editing keys
    const QChar c = *taste;
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8) || c == QChar(10) || c == QChar(13))
        return false;
    core::Zahl_ablehnen();
    return true;
}

QString frmDBChange::typName() const {
    for (int i = 0; i < 4; ++i)
        if (Option[i]->isChecked()) return QString::fromUtf8(kTypen[i]);
    return QStringLiteral("Text");
}

// Carries out the change modus_ stands for. Refused input leaves through an early return, before
// the archive is touched.
void frmDBChange::ok() {
    const QString name = Text3->text();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("Es muss zwingend ein Feldname vergeben werden!"), vbInformation,
               QStringLiteral("Feldname fehlt"));
        Text3->setFocus();
        return;
    }
    // Clamped again at the point of use: text without a leading number counts as 0 and becomes 1.
    // The upper limit also keeps the later cast to int16_t within range.
    const int laenge = static_cast<int>(std::clamp(Val(Text4->text()), 1.0, 254.0));
    // These checks concern new names only. For a change of length the name is in the list by
    // necessity, and the search for duplicates would refuse it.
    if (modus_ == Modus::NeuesFeld) {
        if (reservierteFeldnamen().contains(name)) {
            MsgBox(QStringLiteral("Der Feldname >") + name + QStringLiteral("< ist bereits als Systemfeld vorhanden.") +
                       vbCrLf + QStringLiteral("Er kann nicht noch einmal verwendet werden.") + vbCrLf +
                       QStringLiteral("Bitte wählen Sie einen anderen Feldnamen."),
                   vbInformation, QStringLiteral("Fehler"));
            return;
        }
        // With 49 rows one more field is accepted, with 50 none. As another name would not help,
        // the entry is closed here, while the two name checks leave it open for a correction.
        if (ListView1->topLevelItemCount() >= 50) {
            MsgBox(QStringLiteral("Es können maximal 50 Felder angelegt werden!"), vbExclamation,
                   QStringLiteral("Fehler"));
            eingabeZuruecksetzen();
            return;
        }
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            if (ListView1->topLevelItem(i)->text(0) == name) {
                MsgBox(QStringLiteral("Der Feldname ist bereits vorhanden. Feldnamen dürfen nur einmal je "
                                      "Datenbank vorkommen."),
                       vbExclamation, QStringLiteral("Fehler"));
                return;
            }
        }
    }
    try {
        sanduhr(true);
        Struktur_aendern(dbDatei_, core::archivkennwort(), this, [&](dao::Database& db) {
            // Uses the name stored by the click on the row and not the text field, so the change
            // goes to the field that was picked.
            if (modus_ == Modus::Laenge)
                Feldgroesse_aendern(db, QStringLiteral("Archivdaten"), gewaehltesFeld_, static_cast<int16_t>(laenge));
            else
                Feld_einfuegen(db, name, typName(), laenge);
        });
        // The list shows what the archive now holds.
        listeNeuLaden();
        // Reset before the entry closes; the catch branch does the same before its message, so the
        // hourglass does not stay on under the message box.
        mauszeigerZuruecksetzen();
        eingabeZuruecksetzen();
        modus_ = Modus::NeuesFeld;
    } catch (const platform::Error& e) {
        mauszeigerZuruecksetzen();
        // The entry and modus_ stay as they are after an error, so the user can correct the input
        // and press OK again.
        fehlerMelden(e);
        // Nothing changed: the list is read again from the archive.
        listeNeuLaden();
    }
}

}  // namespace archives
