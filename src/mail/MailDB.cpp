/*
 * Builds the dialog that collects the data of a new mail archive and hands them to
 * Mailarchiv_anlegen. The constructor creates the controls, presets them and stores that state as
 * the baseline for the question about discarded input. The folder tree writes its selection into
 * Text2, and the creation step reads the place from there. anlegen checks the name first, then
 * gathers size and store root, and closes the dialog only after success; after an error it stays
 * open with its input.
 */
#include "mail/MailDB.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

#include "archives/Archivformat.h"
#include "archives/Erstellen.h"
#include "archives/Registrierung.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "mail/Mailarchiv.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ordnerbaum.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace mail {

using namespace platform::ui;
using platform::text::UCase;
using platform::text::vbCrLf;

// The text counts only for an option other than 1 to 3: option 2 with "250" gives 700000, option 0
// with "250" gives 250 * 1000 = 250000.
long Groesse_berechnen(int option, const QString& text) {
    switch (option) {
    case 1: return 640000;
    case 2: return 700000;
    case 3: return 1000000;
    default: break;
    }
    const double v = platform::text::Val(text);
    // The fraction is cut before the multiplication, so 12.7 gives 12000 and not 12700. Six
    // digits, the most Text3 takes, give at most 999999000, which still fits a 32-bit long.
    return static_cast<long>(std::floor(v)) * 1000;
}

MailDB::MailDB(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("MailDB"));
    setWindowTitle(QStringLiteral("Neue Mail-Datenbank erstellen"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // In a dialog a push button is an auto-default by itself and would take over Enter when it has
    // the focus. Switching that off leaves Enter to xpButton1, set as default further down.
    auto knopf = [this](QWidget* eltern, const char* name, const QString& text) {
        auto* b = new QPushButton(text, eltern);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };

    Label2 = new QLabel(
        QStringLiteral(
            "Erstellung einer neuen Datenbank zur automatischen Archivierung von Mails aus dem Mailspeicher"),
        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    QFont f = Label2->font();
    f.setBold(true);
    f.setPointSize(12);
    Label2->setFont(f);

    auto* frameName = new QGroupBox(QStringLiteral("Datenbank-Name"), this);
    auto* labelName = new QLabel(QStringLiteral("Datenbankname"), frameName);
    Text1 = new QLineEdit(frameName);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(50);
    auto* nameLayout = new QHBoxLayout(frameName);
    nameLayout->addWidget(labelName);
    nameLayout->addWidget(Text1, 1);

    auto* frameOrt = new QGroupBox(QStringLiteral("Speicherort"), this);
    Text2 = new QPlainTextEdit(frameOrt);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text2->setMaximumHeight(48);
    ExplorerTreeView1 = new QTreeView(frameOrt);
    ExplorerTreeView1->setObjectName(QStringLiteral("ExplorerTreeView1"));
    // The tree is the parent of the model, so the model is freed with it and modell_ must not be
    // deleted separately.
    modell_ = new QFileSystemModel(ExplorerTreeView1);
    modell_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    modell_->setRootPath(QString());
    ExplorerTreeView1->setModel(modell_);
    // Column 0 holds the folder name; size, type and date are of no use for choosing a place.
    for (int c = 1; c < modell_->columnCount(); ++c) ExplorerTreeView1->hideColumn(c);
    ExplorerTreeView1->header()->hide();
    xpButton2 = knopf(frameOrt, "xpButton2", QStringLiteral("Neues Verzeichnis erstellen"));
    auto* ortLayout = new QVBoxLayout(frameOrt);
    ortLayout->addWidget(Text2);
    ortLayout->addWidget(ExplorerTreeView1, 1);
    ortLayout->addWidget(xpButton2);

    auto* frameGroesse = new QGroupBox(QStringLiteral("Größe des Datenbank-Speicherplatzes überwachen"), this);
    Option5 = new QRadioButton(QStringLiteral("640 MB CD-ROM"), frameGroesse);
    Option5->setObjectName(QStringLiteral("Option5"));
    Option6 = new QRadioButton(QStringLiteral("700 MB CD-ROM"), frameGroesse);
    Option6->setObjectName(QStringLiteral("Option6"));
    Option7 = new QRadioButton(QStringLiteral("1 GB (=Maximum)"), frameGroesse);
    Option7->setObjectName(QStringLiteral("Option7"));
    Option1 = new QRadioButton(frameGroesse);
    Option1->setObjectName(QStringLiteral("Option1"));
    // One radio button is checked from the start, so anlegen finds a choice even if the user
    // touches none: 700000 kB.
    Option6->setChecked(true);
    Text3 = new QLineEdit(QStringLiteral("640"), frameGroesse);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setMaxLength(6);
    // Sends the key presses of this box through eventFilter, which lets only digits through as
    // characters.
    Text3->installEventFilter(this);
    auto* groesseLayout = new QGridLayout(frameGroesse);
    groesseLayout->addWidget(Option5, 0, 0, 1, 3);
    groesseLayout->addWidget(Option6, 1, 0, 1, 3);
    groesseLayout->addWidget(Option7, 2, 0, 1, 3);
    groesseLayout->addWidget(Option1, 3, 0);
    groesseLayout->addWidget(Text3, 3, 1);
    groesseLayout->addWidget(new QLabel(QStringLiteral("in MB (Maximum 1000)"), frameGroesse), 3, 2);

    auto* frameExtern = new QGroupBox(QStringLiteral("Externer Speicher"), this);
    Check1 = new QCheckBox(QStringLiteral("Externen Speicher verwenden"), frameExtern);
    Check1->setObjectName(QStringLiteral("Check1"));
    // A store root is a folder here: a folder of the program folder first
    // (the root of its volume is seldom writable), then the mounted
    // volumes; any folder may be typed.
    Drive1 = new QComboBox(frameExtern);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setEditable(true);
    Drive1->addItem(standardwurzel());
    // Volumes that are not ready are left out, and findText keeps a path from being listed twice.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && Drive1->findText(v.rootPath()) < 0) Drive1->addItem(v.rootPath());
    // Entry 0 is the proposed folder added before the volumes, so it is what gets used when the
    // user only ticks Check1.
    Drive1->setCurrentIndex(0);
    Drive1->setVisible(false);
    auto* externLayout = new QVBoxLayout(frameExtern);
    externLayout->addWidget(Check1);
    externLayout->addWidget(Drive1);
    externLayout->addStretch(1);

    xpButton1 = knopf(this, "xpButton1", QStringLiteral("     Datenbank anlegen"));
    xpButton3 = knopf(this, "xpButton3", QStringLiteral("Abbruch"));

    auto* raster = new QGridLayout(this);
    raster->addWidget(Label2, 0, 0, 1, 2);
    raster->addWidget(frameName, 1, 0, 1, 2);
    raster->addWidget(frameOrt, 2, 0, 2, 1);
    raster->addWidget(frameGroesse, 2, 1);
    raster->addWidget(frameExtern, 3, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(xpButton3);
    knoepfe->addWidget(xpButton1);
    raster->addLayout(knoepfe, 4, 0, 1, 2);
    resize(720, 520);

    // setModel created this selection model, so the connection has to come after it. Giving the
    // tree another model later would replace the selection model, and Text2 would no longer follow
    // the tree.
    connect(ExplorerTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ordnerGewaehlt(); });
    connect(xpButton2, &QPushButton::clicked, this, [this] { neuesVerzeichnis(); });
    connect(Check1, &QCheckBox::toggled, Drive1, &QWidget::setVisible);
    connect(xpButton3, &QPushButton::clicked, this, &QDialog::reject);
    platform::ui::abbruchknopfAktivieren(*this, *xpButton3);
    // The callback runs later, when the dialog is about to be left, and compares the controls with
    // the state stored at the end of this constructor.
    platform::ui::verwerfenFragen(*this, [this] { return eingaben_.geaendert(*this); });
    connect(xpButton1, &QPushButton::clicked, this, [this] { anlegen(); });
    // Enter creates the archive, its one action.
    xpButton1->setDefault(true);

    // Load: centred over the main window, the program folder selected.
    if (QWidget* h = core::fHauptfenster()) core::Form_zentrieren(*h, *this);
    setSelectedPath(core::programmordner());
    platform::ui::ohneMinimierenMaximieren(*this, true);
    // Has to stay last: the baseline must contain the preset folder, size and store root, or the
    // untouched dialog would count as changed.
    eingaben_.merken(*this);
}

// If the folder cannot be opened in the tree, the method returns early and Text2 keeps the
// previous path. The direct call of ordnerGewaehlt covers the case that the folder was already
// current, for which the tree sends no currentChanged.
void MailDB::setSelectedPath(const QString& pfad) {
    // Its branch unfolded and in view, also while the model reads the folders on the way.
    if (!platform::ui::Ordnerbaum_oeffnen(*ExplorerTreeView1, *modell_, pfad)) return;
    ordnerGewaehlt();
}

// Keeps Text2 in step with the tree. Without a valid current entry the last path stays, so a place
// once chosen is not wiped.
void MailDB::ordnerGewaehlt() {
    const QModelIndex i = ExplorerTreeView1->currentIndex();
    if (i.isValid()) Text2->setPlainText(modell_->filePath(i));
}

// The folder dialog does the work here; its first result is then selected in the tree and so
// reaches Text2. Cancelling changes nothing.
void MailDB::neuesVerzeichnis() {
    DateiDialog d;
    d.art = DateiDialogArt::Ordner;
    d.titel = QStringLiteral("Verzeichnis auswählen");
    d.verzeichnis = core::programmordner();
    const DateiDialogErgebnis r = zeigeDateiDialog(d);
    if (!r.ok || r.dateien.isEmpty()) return;
    setSelectedPath(r.dateien.first());
}

bool MailDB::eventFilter(QObject* obj, QEvent* ev) {
    // Digits and backspace only; keys without a character pass.
    if (obj == Text3 && ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Backspace) return false;
        const QString t = k->text();
        // Returning true swallows the key. "7" passes, "," is swallowed, and an arrow key passes
        // because its text is empty.
        if (!t.isEmpty() && !(t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9'))) return true;
    }
    return QDialog::eventFilter(obj, ev);
}

QString MailDB::standardwurzel() { return core::programmordner() + QStringLiteral("/Mailablage/"); }

// Brings the typed store root into one form with exactly one slash at the end: " D:/Ablage// "
// becomes "D:/Ablage/", while "D:/" stays as it is. An empty entry is returned empty, because an
// added slash would turn it into the root of a volume.
QString MailDB::speicherwurzel() const {
    QString w = QDir::cleanPath(Drive1->currentText().trimmed());
    if (w.isEmpty()) return w;
    if (!w.endsWith(QLatin1Char('/'))) w += QLatin1Char('/');
    return w;
}

// Runs the checks from cheap to costly and stops at the first one that fails, with the dialog
// still open. Nothing is written to disk before the try block near the end.
void MailDB::anlegen() {
    if (Text1->text().isEmpty()) {
        MsgBox(QStringLiteral("Bitte einen Datenbanknamen eingeben."), vbExclamation, QStringLiteral("Fehler"));
        return;
    }
    Mailanlage a;
    a.name = Text1->text();
    a.ort = Text2->toPlainText();
    // Has to come before the lookup and the creation, since both are given the name as it was
    // typed.
    if (!archives::fNameSicher(a.name)) {
        MsgBox(QStringLiteral("Der Datenbankname darf weder \"\\\" noch \"/\", \"..\" oder Steuerzeichen "
                              "enthalten.") +
                   vbCrLf + QStringLiteral("Bitte legen Sie die Datenbank erneut an."),
               vbExclamation, QStringLiteral("Fehler"));
        return;
    }
    // Stays false when the lookup throws, so the creation is still tried.
    bool vergeben = false;
    try {
        vergeben = archives::Datenbankname_registriert(core::verwaltungMdb(), core::archivkennwort(), a.name);
    } catch (const platform::Error&) {
        // The creation reports what fails.
        platform::log::verschluckt("Prüfen, ob der Archivname vergeben ist");
    }
    if (vergeben) {
        MsgBox(QStringLiteral("Eine Datenbank mit diesem Namen ist bereits vorhanden.") + vbCrLf +
                   QStringLiteral("Bitte geben Sie einen anderen Datenbanknamen ein."),
               vbExclamation, QStringLiteral("Datenbankname bereits vorhanden"));
        Text1->setFocus();
        // The rejected name is selected, so typing replaces it at once.
        Text1->selectAll();
        return;
    }
    // 0 stands for Option1, the free size, and is what remains when none of the three fixed sizes
    // is checked.
    int option = 0;
    if (Option5->isChecked())
        option = 1;
    else if (Option6->isChecked())
        option = 2;
    else if (Option7->isChecked())
        option = 3;
    if (platform::text::Val(Text3->text()) > 1000000) Text3->setText(QStringLiteral("1000000"));
    a.maximalSize = Groesse_berechnen(option, Text3->text());
    a.externerSpeicher = Check1->isChecked();
    // With the box unticked the root is empty, whatever Drive1 still holds from an earlier choice.
    a.laufwerk = a.externerSpeicher ? speicherwurzel() : QString();
    // The proposed folder is made when it is used; it goes again when the
    // archive could not be created.
    const bool neueWurzel = a.externerSpeicher && QDir::cleanPath(a.laufwerk) == QDir::cleanPath(standardwurzel()) &&
                            !QFileInfo::exists(a.laufwerk);
    try {
        Sanduhr s;
        // Throwing here sends a folder that cannot be made through the same clean-up and message
        // as a failed creation.
        if (neueWurzel && !QDir().mkpath(a.laufwerk)) throw platform::Error(76, QStringLiteral("Pfad nicht gefunden"));
        Mailarchiv_anlegen(a, core::archivkennwort(), core::verwaltungMdb());
    } catch (const platform::Error& e) {
        // rmdir removes only an empty folder, so files already written into it are not lost. A
        // folder that existed before, or one the user typed, is not touched.
        if (neueWurzel) QDir().rmdir(a.laufwerk);
        mauszeigerZuruecksetzen();
        Fehlermeldung(e.number(),
                      QStringLiteral("Beim Anlegen der Datenbank ist ein Fehler aufgetreten.") + vbCrLf +
                          QStringLiteral("Bitte legen Sie die Datenbank erneut an."),
                      vbCritical, QStringLiteral("Fehler: ") + e.description());
        // Leaves without accept, so the user can correct the input and try again.
        return;
    }
    MsgBox(QStringLiteral("Die Datenbank > ") + UCase(a.name) +
               QStringLiteral(" < wurde erfolgreich angelegt und im System registriert."),
           vbInformation, QStringLiteral("Erfolgsmeldung"));
    // Reached only after a successful creation. The name is passed in upper case here, as in the
    // message, whereas Mailarchiv_anlegen got it as typed.
    archives::Ersteller_freigeben(UCase(a.name));
    accept();
}

}  // namespace mail
