/*
 * Collects everything a new archive needs (name, place, field list, size limit, external store)
 * and has it created. ErstellenBasis builds the controls and their behaviour; a derived window
 * arranges the frames, sets its captions and calls laden() last, which fills in the defaults and
 * remembers them as the unedited state. Fields pass through a small editor that is opened by
 * feldHinzufuegen or eintragGewaehlt, written to ListView1 by editorOk and put away by
 * editorSchliessen. speichern() takes one Archivanlage from the controls, checks it, creates the
 * archive and then enters the creator's access to it.
 */
#include "archives/Erstellen.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "archives/DBname.h"
#include "archives/Registrierung.h"
#include "core/Eingaberegeln.h"
#include "core/Installation.h"
#include "core/Pfadzeichen.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/User.h"
#include "core/Verwaltung.h"
#include "platform/text/Error.h"
#include "platform/text/Texte.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ordnerbaum.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace archives {

using namespace platform::ui;
using platform::text::LoadResString;
using platform::text::UCase;
using platform::text::Val;
using platform::text::vbCrLf;

namespace {

// The position is the id of the radio button in typGruppe_, and typGewaehlt relies on it: 0 is the
// text type, 2 the date. The same words are stored in the list and matched again in
// eintragGewaehlt, so order and spelling must agree there. They are UTF-8, which is why they are
// read with fromUtf8.
const char* const kTypen[4] = {"Text", "Zahl", "Datum", "Währung"};

// Auto-default is off because such a button would grab the Enter key on focus and undo the choice
// made by setzeStandard.
QPushButton* knopf(QWidget* eltern, const char* name, const QString& text) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* eltern, const char* name, const QString& text) {
    auto* l = new QLabel(text, eltern);
    l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

// Creates the controls and their connections but no layout for the window itself; the derived
// class places the frames. Values that depend on those connections are filled in by laden().
ErstellenBasis::ErstellenBasis(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Neue Datenbank erstellen"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);

    Frame1 = new QGroupBox(QStringLiteral("Name der neuen Datenbank - unbedingt angeben -"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(50);
    (new QVBoxLayout(Frame1))->addWidget(Text1);

    Frame2 = new QGroupBox(QStringLiteral("Speicherort"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Text2 = new QPlainTextEdit(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setMaximumHeight(48);
    Dir1 = new QTreeView(Frame2);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    dirModell_ = new QFileSystemModel(Dir1);
    // Folders and drives are shown, files are not; the loop below hides the model's other columns,
    // leaving just the name.
    dirModell_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirModell_->setRootPath(QString());
    Dir1->setModel(dirModell_);
    for (int c = 1; c < dirModell_->columnCount(); ++c) Dir1->hideColumn(c);
    Dir1->header()->hide();
    xpButton6 = knopf(Frame2, "xpButton6", QStringLiteral("Neues Verzeichnis erstellen"));
    auto* ortLayout = new QVBoxLayout(Frame2);
    ortLayout->addWidget(Text2);
    ortLayout->addWidget(Dir1, 1);
    ortLayout->addWidget(xpButton6);

    Frame3 = new QGroupBox(QStringLiteral("Felder"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    ListView1 = new QTreeWidget(Frame3);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Feldname"), QStringLiteral("Feldtyp"), QStringLiteral("Länge")});
    {
        // The type and length columns as wide as their longest entry, and
        // the list wide enough for them beside the name column: the field
        // panel beside it takes no room from them ("Währung" stays whole).
        const int rand = 2 * (ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 1);
        // Measured with the list's own font. If the longest type name takes 52 pixels and rand is
        // 4, the column needs 52 + 4 + 6 = 62, which wins over a header hint of 50. "254" stands
        // for the longest length, as that is the largest value allowed.
        const QFontMetrics fm = ListView1->fontMetrics();
        int typ = 0;
        for (const char* t : kTypen) typ = std::max(typ, fm.horizontalAdvance(QString::fromUtf8(t)));
        const int breiteTyp = std::max(ListView1->header()->sectionSizeHint(1), typ + rand + 6);
        const int breiteLaenge =
            std::max(ListView1->header()->sectionSizeHint(2), fm.horizontalAdvance(QStringLiteral("254")) + rand + 6);
        const int breiteName =
            std::max(ListView1->header()->sectionSizeHint(0), fm.horizontalAdvance(QLatin1Char('M')) * 8);
        ListView1->setColumnWidth(0, breiteName);
        ListView1->setColumnWidth(1, breiteTyp);
        ListView1->setColumnWidth(2, breiteLaenge);
        ListView1->setMinimumWidth(breiteName + breiteTyp + breiteLaenge + 2 * ListView1->frameWidth() +
                                   ListView1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView1));
    }
    xpButton3 = knopf(Frame3, "xpButton3", QStringLiteral("Feld hinzufügen"));
    xpButton4 = knopf(Frame3, "xpButton4", QStringLiteral("    Alles neu"));
    Label3 = label(Frame3, "Label3", QStringLiteral("Feldname"));
    Text3 = new QLineEdit(Frame3);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setMaxLength(30);
    Label4 = label(Frame3, "Label4", QStringLiteral("Feldtyp"));
    typGruppe_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new QRadioButton(QString::fromUtf8(kTypen[i]), Frame3);
        Option1[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        typGruppe_->addButton(Option1[i], i);
    }
    Option1[0]->setChecked(true);
    Label5 = label(Frame3, "Label5", QStringLiteral("Länge"));
    Text4 = new QLineEdit(Frame3);
    Text4->setObjectName(QStringLiteral("Text4"));
    Slider1 = new QSlider(Qt::Horizontal, Frame3);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setRange(1, 254);
    // Nothing is connected to the slider yet, so this does not reach Text4; laden() writes the
    // matching text.
    Slider1->setValue(30);
    xpButton5 = knopf(Frame3, "xpButton5", QStringLiteral("OK"));
    auto* feldLayout = new QGridLayout(Frame3);
    feldLayout->addWidget(ListView1, 0, 0, 8, 1);
    feldLayout->addWidget(xpButton3, 0, 1, 1, 2);
    feldLayout->addWidget(Label3, 1, 1);
    feldLayout->addWidget(Text3, 1, 2);
    feldLayout->addWidget(Label4, 2, 1);
    auto* typZeile = new QHBoxLayout;
    for (QRadioButton* o : Option1) typZeile->addWidget(o, 0, Qt::AlignLeft);
    feldLayout->addLayout(typZeile, 2, 2);
    feldLayout->addWidget(Label5, 3, 1);
    auto* laengeZeile = new QHBoxLayout;
    laengeZeile->addWidget(Text4);
    laengeZeile->addWidget(Slider1, 1);
    feldLayout->addLayout(laengeZeile, 3, 2);
    feldLayout->addWidget(xpButton5, 4, 2);
    feldLayout->addWidget(xpButton4, 7, 1, 1, 2);
    // Room the panel does not need goes to the list.
    feldLayout->setColumnStretch(0, 1);

    Frame4 = new QGroupBox(QStringLiteral("Größe des Datenbank-Speicherplatzes überwachen"), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    // The fourth choice has no caption because Text5 and Label6 stand beside it in the same row
    // and say what it means.
    const QString groessen[4] = {QStringLiteral("640 MB CD-ROM"), QStringLiteral("700 MB CD-ROM"),
                                 QStringLiteral("1 GB (=Maximum)"), QString()};
    auto* groesseLayout = new QGridLayout(Frame4);
    auto* groesseGruppe = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        Option2[i] = new QRadioButton(groessen[i], Frame4);
        Option2[i]->setObjectName(QStringLiteral("Option2(%1)").arg(i));
        groesseGruppe->addButton(Option2[i], i);
        groesseLayout->addWidget(Option2[i], i, 0, Qt::AlignLeft);
    }
    // 700 MB is preselected. The "640" in Text5 counts only once the fourth choice is taken.
    Option2[1]->setChecked(true);
    Text5 = new QLineEdit(QStringLiteral("640"), Frame4);
    Text5->setObjectName(QStringLiteral("Text5"));
    Text5->setMaxLength(6);
    Label6 = label(Frame4, "Label6", QStringLiteral("in MB (Maximum 1000)"));
    groesseLayout->addWidget(Text5, 3, 1);
    groesseLayout->addWidget(Label6, 3, 2);

    Frame5 = new QGroupBox(QStringLiteral("Externer Speicher"), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Check1 = new QCheckBox(QStringLiteral("Externen Speicher verwenden"), Frame5);
    Check1->setObjectName(QStringLiteral("Check1"));
    // A store root is a folder: the mounted volumes are offered, any folder
    // may be typed.
    Drive1 = new QComboBox(Frame5);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setEditable(true);
    // The volume holding the program folder is the default. It is inserted when the list of ready
    // volumes does not contain it, so the search for its index below always finds an entry.
    const QString eigenes = QStorageInfo(core::programmordner()).rootPath();
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady()) Drive1->addItem(v.rootPath());
    if (Drive1->findText(eigenes) < 0) Drive1->insertItem(0, eigenes);
    Drive1->setCurrentIndex(Drive1->findText(eigenes));
    Drive1->setVisible(false);
    auto* externLayout = new QVBoxLayout(Frame5);
    externLayout->addWidget(Check1, 0, Qt::AlignLeft);
    externLayout->addWidget(Drive1);

    xpButton1 = knopf(this, "xpButton1", QStringLiteral("Abbruch"));
    xpButton2 = knopf(this, "xpButton2", QStringLiteral("Datenbank speichern"));

    // The selection model is replaced whenever a model is set, so this connection has to come
    // after setModel.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ordnerGewaehlt(); });
    connect(xpButton6, &QPushButton::clicked, this, [this] { neuesVerzeichnis(); });
    connect(xpButton3, &QPushButton::clicked, this, [this] { feldHinzufuegen(); });
    connect(xpButton4, &QPushButton::clicked, this, [this] { allesNeu(); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { editorOk(); });
    connect(typGruppe_, &QButtonGroup::idClicked, this, [this](int id) { typGewaehlt(id); });
    connect(Text4, &QLineEdit::textChanged, this, [this](const QString& t) { laengeGeaendert(t); });
    connect(Text4, &QLineEdit::editingFinished, this, [this] { laengeAbschliessen(); });
    // Slider and text box drive each other. laengeGeaendert blocks the slider's signals when it
    // moves it, which keeps the text from being rewritten while the user types.
    connect(Slider1, &QSlider::valueChanged, this, [this](int v) { Text4->setText(QString::number(v)); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { eintragGewaehlt(item); });
    connect(Check1, &QCheckBox::toggled, Drive1, &QWidget::setVisible);
    connect(xpButton1, &QPushButton::clicked, this, &QDialog::reject);
    platform::ui::abbruchknopfAktivieren(*this, *xpButton1);
    platform::ui::verwerfenFragen(*this, [this] { return eingaben_.geaendert(*this); });
    connect(xpButton2, &QPushButton::clicked, this, [this] { speichern(); });
    Text4->installEventFilter(this);
    Text5->installEventFilter(this);
}

// To be called at the end of the derived constructor, when all controls exist and have their
// captions. globNeuerDBName must hold the name by then.
void ErstellenBasis::laden() {
    Text1->setText(globNeuerDBName);
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, Text3, Label4, Option1[0], Option1[1], Option1[2],
                                                      Option1[3], Label5, Text4, Slider1, xpButton5, xpButton4})
        w->setVisible(false);
    xpButton3->setVisible(true);
    setzeStandard(xpButton3);
    // Slider, text box and remembered length all start at 30. The box was still empty up to here.
    Text4->setText(QString::number(Slider1->value()));
    gemerkteLaenge_ = 30;
    platform::ui::Ordnerbaum_oeffnen(*Dir1, *dirModell_, core::programmordner());
    // Centred on the screen.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    platform::ui::ohneMinimierenMaximieren(*this, true);
    // What the window shows now is nobody's typing yet.
    eingaben_.merken(*this);
}

void ErstellenBasis::setzeStandard(QPushButton* k) {
    // One default in the window, the wizard's navigation included.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(b == k);
}

// Filters typed characters for the two number boxes; returning true swallows the key. In Text4
// digits, Backspace (8) and Enter (13 or 10) pass, and anything else, such as "a", is refused
// through Zahl_ablehnen. Text5 lets digits and Backspace pass and drops other characters without a
// message. Keys without a character go through in both.
bool ErstellenBasis::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() != QEvent::KeyPress || (obj != Text4 && obj != Text5)) return QDialog::eventFilter(obj, ev);
    const std::optional<QChar> taste = KeyAscii(*static_cast<QKeyEvent*>(ev));
    if (!taste) return false;  // focus, cursor and editing keys
    const QChar c = *taste;
    const bool ziffer = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (obj == Text5) return !(ziffer || c == QChar(8));
    if (ziffer || c == QChar(8)) return false;
    if (c == QChar(13) || c == QChar(10)) return false;
    core::Zahl_ablehnen();
    return true;
}

// Text2 is what anlage() later reads as the place, so the tree's choice takes effect only by being
// written here.
void ErstellenBasis::ordnerGewaehlt() { Text2->setPlainText(dirModell_->filePath(Dir1->currentIndex())); }

// A cancelled dialog leaves the place chosen so far.
void ErstellenBasis::neuesVerzeichnis() {
    DateiDialog d;
    d.art = DateiDialogArt::Ordner;
    d.titel = LoadResString(178).isEmpty() ? QStringLiteral("Verzeichnis auswählen") : LoadResString(178);
    d.verzeichnis = core::programmordner();
    const DateiDialogErgebnis r = zeigeDateiDialog(d);
    if (!r.ok || r.dateien.isEmpty() || r.dateien.first().isEmpty()) return;
    platform::ui::Ordnerbaum_oeffnen(*Dir1, *dirModell_, r.dateien.first());
    // Called directly as well, since the tree sends no change signal when the folder was already
    // the current one.
    ordnerGewaehlt();
}

void ErstellenBasis::zeigeLaenge(bool an) {
    Label5->setVisible(an);
    Text4->setVisible(an);
    Slider1->setVisible(an);
}

// Opens the field editor for a new entry. eintragGewaehlt uses it too and sets the edit mode
// afterwards; "Feld hinzufügen" itself leaves that mode as editorSchliessen reset it.
void ErstellenBasis::feldHinzufuegen() {
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, Text3, Label4, Option1[0], Option1[1], Option1[2],
                                                      Option1[3], xpButton5})
        w->setVisible(true);
    zeigeLaenge(true);
    xpButton3->setVisible(false);
    setzeStandard(xpButton5);
    Text3->setFocus();
}

// Runs on a click on a type button and is also called by hand after setChecked, because idClicked
// is not sent for a change made by the program.
void ErstellenBasis::typGewaehlt(int typ) {
    switch (typ) {
    case 0:
        Slider1->setValue(gemerkteLaenge_);
        // Written in addition to the slider: a slider that already stands at this value sends no
        // signal, and the box would keep its old text.
        Text4->setText(QString::number(gemerkteLaenge_));
        zeigeLaenge(true);
        break;
    case 1:
    case 2:
        zeigeLaenge(false);
        Text4->clear();
        // Offers "Datum" as the name when none was typed yet. Its five letters are selected, so
        // typing replaces the suggestion.
        if (typ == 2 && Text3->text().isEmpty()) {
            Text3->setText(QStringLiteral("Datum"));
            Text3->setFocus();
            Text3->setSelection(0, 5);
        }
        break;
    default: zeigeLaenge(false); break;
    }
}

// Keeps the typed length between 1 and 254 and moves the slider along. A correction calls setText,
// which enters this method again: "300" is replaced by "254", and the nested call then sets the
// slider to 254.
void ErstellenBasis::laengeGeaendert(const QString& text) {
    const double v = Val(text);
    // A box the user empties on the way (select all, Backspace, then the
    // new digits) is left empty while he types: "1" put in between would
    // turn "45" into "145". It is filled once the edit is done.
    if (text.isEmpty() && Text4->hasFocus()) return;
    if (text.isEmpty() || v == 0) {
        Text4->setText(QStringLiteral("1"));
        return;
    }
    if (v > 254) {
        Text4->setText(QStringLiteral("254"));
        return;
    }
    const int wert = static_cast<int>(std::clamp(v, 1.0, 254.0));
    if (Slider1->value() != wert) {
        // Without the blocker the slider would write its number back into the box: a typed "045"
        // would turn into "45" under the cursor.
        const QSignalBlocker sperre(Slider1);
        Slider1->setValue(wert);
    }
}

// Fills the box that laengeGeaendert left empty during typing. Hidden means the type has no
// length, and then nothing is put in.
void ErstellenBasis::laengeAbschliessen() {
    if (Text4->text().isEmpty() && Text4->isVisible()) Text4->setText(QStringLiteral("1"));
}

// Takes the word from kTypen and not from the button, whose caption Erstellen replaces with a
// resource text. checkedId() is -1 when nothing is checked, which counts as the text type.
QString ErstellenBasis::typName() const {
    const int id = typGruppe_->checkedId();
    return QString::fromUtf8(kTypen[id < 0 ? 0 : id]);
}

// Loads a list entry into the editor and notes its position, so editorOk overwrites it instead of
// adding another.
void ErstellenBasis::eintragGewaehlt(QTreeWidgetItem* item) {
    if (!item) return;
    feldHinzufuegen();
    Text3->setText(item->text(0));
    const QString laenge = item->text(2);
    // An unknown type gives index -1, which max turns into 0, the text type.
    const int typ = std::max(0, static_cast<int>(QStringList({QStringLiteral("Text"), QStringLiteral("Zahl"),
                                                              QStringLiteral("Datum"), QStringLiteral("Währung")})
                                                     .indexOf(item->text(1))));
    {
        const QSignalBlocker sperre(typGruppe_);
        // Checking by program does not run typGewaehlt, so the remembered length does not replace
        // the entry's own. It also works for the date button while that is disabled.
        Option1[typ]->setChecked(true);
    }
    zeigeLaenge(typ == 0);
    if (Val(laenge) > 0) Slider1->setValue(static_cast<int>(std::clamp(Val(laenge), 1.0, 254.0)));
    // Set after the slider, whose signal has just written its own number into the box.
    Text4->setText(laenge);
    editModus_ = true;
    editPos_ = ListView1->indexOfTopLevelItem(item);
}

// Writes the editor's content to the list. With a missing, reserved or repeated name the editor
// stays open for correction; a full list closes it.
void ErstellenBasis::editorOk() {
    // "OK" can be triggered while the length box is still empty, so the value is completed before
    // it is read.
    laengeAbschliessen();
    const QString name = Text3->text();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("Es muss zwingend ein Feldname vergeben werden!"), vbInformation,
               QStringLiteral("Feldname fehlt"));
        Text3->setFocus();
        return;
    }
    if (reservierteFeldnamen().contains(name)) {
        MsgBox(QStringLiteral("Der Feldname >") + name + QStringLiteral("< ist bereits als Systemfeld vorhanden.") +
                   vbCrLf + QStringLiteral("Er kann nicht noch einmal verwendet werden.") + vbCrLf +
                   QStringLiteral("Bitte wählen Sie einen anderen Feldnamen."),
               vbInformation, QStringLiteral("Fehler"));
        return;
    }
    const QString typ = typName();
    // Overwriting comes before the limit, so entries of a full list can still be changed. For new
    // ones the limit is 50: with 49 entries the fiftieth is taken, with 50 the next is refused.
    if (editModus_) {
        if (QTreeWidgetItem* item = ListView1->topLevelItem(editPos_)) {
            item->setText(0, name);
            item->setText(1, typ);
            item->setText(2, Text4->text());
        }
    } else if (ListView1->topLevelItemCount() >= 50) {
        MsgBox(maximalFelderText_, vbExclamation, maximalFelderTitel_);
        editorSchliessen();
        return;
    } else {
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            if (ListView1->topLevelItem(i)->text(0) == name) {
                MsgBox(QStringLiteral("Der Feldname ist bereits vorhanden. Feldnamen dürfen nur einmal je "
                                      "Datenbank vorkommen."),
                       vbExclamation, QStringLiteral("Fehler"));
                return;
            }
        }
        auto* item = new QTreeWidgetItem(ListView1);
        item->setText(0, name);
        item->setText(1, typ);
        // Other types have no length, so their column stays empty when they are added.
        if (typ == QLatin1String("Text")) item->setText(2, Text4->text());
    }
    // After a date field the date type can no longer be clicked; allesNeu makes it available
    // again.
    if (typ == QLatin1String("Datum")) Option1[2]->setEnabled(false);
    // A long field name is read whole in the list.
    const int vorher = ListView1->columnWidth(0);
    // Fitting to the contents can also narrow the column, so the old width is the lower limit:
    // from 96, a need of 70 leaves 96 and a need of 130 gives 130.
    ListView1->resizeColumnToContents(0);
    if (ListView1->columnWidth(0) < vorher) ListView1->setColumnWidth(0, vorher);
    editorSchliessen();
}

// Puts the editor away and prepares it for the next field. The length has to be remembered first,
// because typGewaehlt(0) overwrites the box; it is kept for the text type only. zeigeLaenge(false)
// has to follow typGewaehlt(0), which shows the length controls.
void ErstellenBasis::editorSchliessen() {
    if (typGruppe_->checkedId() == 0) gemerkteLaenge_ = static_cast<int>(std::clamp(Val(Text4->text()), 1.0, 254.0));
    Text3->clear();
    Option1[0]->setChecked(true);
    typGewaehlt(0);
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, Text3, Label4, Option1[0], Option1[1], Option1[2],
                                                      Option1[3], xpButton5})
        w->setVisible(false);
    zeigeLaenge(false);
    xpButton3->setVisible(true);
    setzeStandard(xpButton3);
    xpButton3->setFocus();
    xpButton4->setVisible(true);
    editModus_ = false;
}

// Empties the list and starts over. Since typGewaehlt(0) puts the remembered length back into the
// box, editorSchliessen stores that same number again: a length of 80 used last is offered for the
// next field too.
void ErstellenBasis::allesNeu() {
    ListView1->clear();
    Option1[2]->setEnabled(true);
    Text3->clear();
    Option1[0]->setChecked(true);
    typGewaehlt(0);
    editorSchliessen();
    editModus_ = false;
}

// Gives the store root with exactly one trailing slash: " /mnt/ablage " becomes "/mnt/ablage/",
// and "/" stays as it is. An empty entry stays empty; with a slash added it would count as an
// absolute path and pass the test in speichern().
QString ErstellenBasis::speicherwurzel() const {
    QString w = QDir::cleanPath(Drive1->currentText().trimmed());
    if (w.isEmpty()) return w;
    if (!w.endsWith(QLatin1Char('/'))) w += QLatin1Char('/');
    return w;
}

// Reads the controls without checking them; speichern() does that on the result.
Archivanlage ErstellenBasis::anlage() const {
    Archivanlage a;
    a.ort = Text2->toPlainText();
    a.name = Text1->text();
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        a.felder.append({item->text(0), item->text(1), static_cast<int>(Val(item->text(2)))});
    }
    // The limit counts 1000 per MB, so the 700 MB choice gives 700000 and a typed 500 gives 500 *
    // 1000 = 500000.
    if (Option2[0]->isChecked())
        a.maximalSize = 640000;
    else if (Option2[1]->isChecked())
        a.maximalSize = 700000;
    else if (Option2[2]->isChecked())
        a.maximalSize = 1000000;
    else
        a.maximalSize = static_cast<long>(Val(Text5->text())) * 1000;
    a.externerSpeicher = Check1->isChecked();
    a.laufwerk = speicherwurzel();
    return a;
}

// Enters the new archive in the signed-in user's list and then refreshes the session. Without a
// user there is nothing to enter. An error is reported and goes no further, because the archive
// already exists at this point and its creation still counts as done.
void Ersteller_freigeben(const QString& datenbankname) {
    if (core::globBenutzerID.isEmpty()) return;
    try {
        core::VerwaltungDB::oeffnen()->archivFreigeben(UCase(core::globBenutzerID), datenbankname);
        core::Sitzung_auffrischen();
    } catch (const platform::Error& e) {
        Fehlermeldung(e.number(),
                      platform::Meldetext("Der Zugriff auf die neue Datenbank konnte Ihnen nicht eingetragen "
                                          "werden:\r\n%1\r\nBitte legen Sie ihn in der Benutzerverwaltung fest.")
                          .arg(e.meldetext()),
                      vbExclamation, "Hinweis");
    }
}

// Checks from the cheap to the costly: the form's own values first, then the paths, then registry
// and disk. Every refusal returns with the window open and the entries kept.
void ErstellenBasis::speichern() {
    if (ListView1->topLevelItemCount() == 0) {
        MsgBox(LoadResString(170), vbExclamation, LoadResString(171));
        return;
    }
    // Read once, so the checks and Archiv_anlegen work on the same values.
    const Archivanlage a = anlage();
    if (a.name.isEmpty()) return;
    // The name becomes a folder, a file name and an entry of the users'
    // archive lists: nothing that leaves the place or splits a line.
    if (!fNameSicher(a.name)) {
        MsgBox(QStringLiteral("Der Datenbankname darf weder \"\\\" noch \"/\", \"..\" oder Steuerzeichen "
                              "enthalten.") +
                   vbCrLf + LoadResString(173),
               vbExclamation, LoadResString(153));
        Text1->setFocus();
        Text1->selectAll();
        return;
    }
    for (const Felddefinition& f : a.felder) {
        if (!fNameSicher(f.name)) {
            MsgBox(QStringLiteral("Der Feldname >") + f.name +
                       QStringLiteral("< darf weder \"\\\" noch \"/\", \"..\" oder Steuerzeichen enthalten."),
                   vbExclamation, LoadResString(153));
            return;
        }
    }
    if (a.ort.isEmpty()) {
        MsgBox(QStringLiteral("Bitte wählen Sie einen Speicherort aus."), vbExclamation, LoadResString(171));
        return;
    }
    // A relative path would depend on the directory the program happens to run in. An empty entry
    // is not absolute either and is caught here too.
    if (a.externerSpeicher && !QFileInfo(a.laufwerk).isAbsolute()) {
        MsgBox(QStringLiteral("Bitte wählen Sie einen Ordner für den externen Speicher aus."), vbExclamation,
               LoadResString(171));
        return;
    }
    if (!core::Pfad_speicherbar(archivDatei(archivOrdner(a.ort, a.name), a.name))) return;
    if (a.externerSpeicher && !core::Pfad_speicherbar(a.laufwerk)) return;
    try {
        // Both tests are needed: a registered archive may lie in another folder, and a folder of
        // that name may exist without being registered.
        if (Datenbankname_registriert(core::verwaltungMdb(), core::archivkennwort(), a.name) ||
            core::fVerzeichnisVorhanden(archivOrdner(a.ort, a.name))) {
            MsgBox(LoadResString(172) + vbCrLf + LoadResString(173), vbExclamation, LoadResString(174));
            Text1->setFocus();
            Text1->selectAll();
            return;
        }
        // Created after the question of the name is settled and destroyed on leaving the try
        // block, so it covers just the creation.
        Sanduhr sanduhr;
        Archiv_anlegen(a, core::archivkennwort(), core::verwaltungMdb());
    } catch (const platform::Error& e) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(
            e.number(),
            platform::Meldetext(LoadResString(179)) + platform::Meldetext("%1").arg(platform::Zahl{e.number()}) +
                platform::Meldetext(LoadResString(180)) + platform::Meldetext("\r\n- %1 -\r\n").arg(e.meldetext()) +
                platform::Meldetext(LoadResString(181)),
            vbCritical, LoadResString(182));
        return;
    }
    // A success, not a warning.
    MsgBox(LoadResString(175) + UCase(a.name) + LoadResString(176), vbInformation, LoadResString(177));
    Ersteller_freigeben(UCase(a.name));
    accept();
}

// The base constructor has already made the controls with their built-in captions; this one
// replaces most of them with resource texts and lays out the frames. The replaced type captions do
// not change what is stored, as typName reads kTypen.
Erstellen::Erstellen(QWidget* owner) : ErstellenBasis(owner) {
    setObjectName(QStringLiteral("Erstellen"));
    setFixedSize(twipsZuPixel(12300), twipsZuPixel(8355));
    setWindowTitle(LoadResString(155));
    Frame1->setTitle(LoadResString(156));
    Frame2->setTitle(LoadResString(157));
    Frame3->setTitle(LoadResString(158));
    Frame4->setTitle(LoadResString(159));
    xpButton2->setText(LoadResString(163));
    xpButton1->setText(LoadResString(151));
    xpButton6->setText(LoadResString(160));
    xpButton3->setText(LoadResString(161));
    xpButton4->setText(LoadResString(162));
    Label3->setText(LoadResString(164));
    Label4->setText(LoadResString(165));
    Label5->setText(LoadResString(169));
    Option1[1]->setText(LoadResString(166));
    Option1[2]->setText(LoadResString(167));
    Option1[3]->setText(LoadResString(168));
    Option2[2]->setText(QStringLiteral("1 GB (= Maximum)"));
    maximalFelderText_ = LoadResString(183);
    maximalFelderTitel_ = LoadResString(182);

    auto* raster = new QGridLayout(this);
    raster->addWidget(Frame1, 0, 0, 1, 3);
    raster->addWidget(Frame2, 1, 0);
    raster->addWidget(Frame3, 1, 1, 1, 2);
    raster->addWidget(Frame4, 2, 0, 1, 2);
    raster->addWidget(Frame5, 2, 2);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(xpButton1);
    knoepfe->addWidget(xpButton2);
    raster->addLayout(knoepfe, 3, 0, 1, 3);
    raster->setColumnStretch(1, 1);
    // Has to stay last: laden() remembers the state of the window, and anything changed after it
    // could look like the user's input.
    laden();
}

}  // namespace archives
