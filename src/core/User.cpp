/*
 * Lets an administrator edit the accounts of table User in a dialog and copies the logged-in
 * user's own account into the session globals. Choosing a grid row fills the boxes, and saving or
 * deleting works on the grid's own recordset, so grid row and recordset position have to agree
 * before a write. imAufbau_ mutes the row handler while the code itself moves or refreshes the
 * grid. hinzufuegen_ decides whether saving adds a row or edits the chosen one. stand_ holds the
 * boxes as last filled, which is how unsaved typing is noticed on closing.
 */
#include "core/User.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "core/Verwaltung.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace core {

namespace dao = platform::dao;
using namespace platform::ui;
using platform::text::UCase;
using platform::text::vbCrLf;

namespace {

const QString kApp = QStringLiteral("Belegarium");
const QString kSection = QStringLiteral("DataGrid4");
const QString kKey = QStringLiteral("GridWidth");
const QString kAuswahl = QStringLiteral("Datenbankauswahl");

// The table's fields behind the six check boxes, in the boxes' order.
const char* const kRechtfelder[6] = {"Administrator", "Erstellen", "Suchen", "Drucken", "Mail", "Erfassen"};

void fehlerMelden(const platform::Error& e) {
    Fehlermeldung(e.number(), platform::fehlerText(e), vbExclamation, QStringLiteral("Fehler"));
}

// Shown from two places: the check before saving and the Duplicate error that update() itself may
// raise.
void kennungDoppelt() {
    MsgBox(QStringLiteral("Die eingegebene UserID ist bereits vorhanden.") + vbCrLf +
               QStringLiteral("UserID's müssen immer eindeutig sein."),
           vbExclamation, QStringLiteral("UserID bereits vorhanden"));
}

// The values of every row but the one at `ausser` (0-based; -1 for none),
// read without moving the current record.
template <typename F>
bool andereZeile(const dao::Recordset& rs, long ausser, const QString& feld, F&& passt) {
    const int spalte = rs.fields().names().indexOf(feld, 0);
    // A missing column counts as "no match": an ID then looks free, and no further administrator
    // is found.
    if (spalte < 0) return false;
    const long n = rs.recordCount();
    for (long i = 0; i < n; ++i) {
        if (i == ausser) continue;
        if (passt(rs.valuesAt(i).value(spalte))) return true;
    }
    return false;
}

// A user ID that differs from another row's only in letter case counts as
// the same: two such accounts could not be told apart at the login.
bool kennungVergeben(const dao::Recordset& rs, long ausser, const QString& kennung) {
    return andereZeile(rs, ausser, QStringLiteral("UserID"),
                       [&](const QVariant& v) { return v.toString().compare(kennung, Qt::CaseInsensitive) == 0; });
}

// Callers pass the row about to lose the right or be deleted; false therefore means that nobody
// would be left to administer. Any non-zero value counts as the right.
bool weitererAdministrator(const dao::Recordset& rs, long ausser) {
    return andereZeile(rs, ausser, QStringLiteral("Administrator"), [](const QVariant& v) { return v.toInt() != 0; });
}

}  // namespace

// {"A", "B"} becomes "A\r\nB\r\n"; the end mark after the last name lets further names simply be
// appended.
QString DBs_zusammensetzen(const QStringList& eintraege) {
    QString dbs;
    for (const QString& e : eintraege) dbs += e + vbCrLf;
    return dbs;
}

// "A\r\nB\r\n" splits into "A", "B" and an empty part, which ends the loop. A last name without
// its CR LF is still returned, while names behind a blank line are not: "A\r\n\r\nB" gives only
// "A".
QStringList DBs_zerlegen(const QString& dbs) {
    QStringList r;
    if (dbs.isEmpty()) return r;
    for (const QString& teil : dbs.split(vbCrLf)) {
        if (teil.isEmpty()) break;
        r << teil;
    }
    return r;
}

bool Sitzung_auffrischen() {
    std::optional<Benutzerkonto> k;
    try {
        // The temporary VerwaltungDB closes its database at the end of this statement; the account
        // is a copy and outlives it. The ID is upper-cased because that is how accounts are
        // stored.
        k = VerwaltungDB::oeffnen()->benutzer(UCase(globBenutzerID));
    } catch (const platform::Error&) {
        // Left before any global is written, so a failed read cannot leave a mixture of old and
        // new rights.
        return false;
    }
    // benutzer() also returns nothing when several rows match, so an ambiguous ID loses its rights
    // as well.
    if (!k) {
        // The account is gone: nothing of it may stay in force.
        globRechtAdministrator = globRechtErstellen = globRechtSuchen = false;
        globRechtErfassen = globRechtDrucken = globRechtMail = false;
        globBenutzerDBs.clear();
        return true;
    }
    globRechtAdministrator = k->administrator;
    globRechtErstellen = k->erstellen;
    globRechtSuchen = k->suchen;
    globRechtErfassen = k->erfassen;
    globRechtDrucken = k->drucken;
    globRechtMail = k->mail;
    globBenutzerDBs = k->dbs;
    return true;
}

// Builds the widgets, loads grid and archive names, and only then connects the signals, so nothing
// emitted while loading reaches the handlers. A failed load is reported, but the dialog still
// opens; the handlers therefore have to cope with a missing row or a closed recordset.
User::User(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("User"));
    setWindowTitle(QStringLiteral("Benutzerverwaltung"));

    // The user list.
    auto* liste = new QGroupBox(QStringLiteral("Benutzerliste"), this);
    liste->setObjectName(QStringLiteral("Frame1"));
    Grid1 = new platform::grid::DataGrid(liste);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    (new QVBoxLayout(liste))->addWidget(Grid1);

    // Name, user ID and password, covered by Frame3 until a row is chosen.
    auto* konto = new QGroupBox(QStringLiteral("Benutzerdaten"), this);
    konto->setObjectName(QStringLiteral("Frame2"));
    auto* stapel = new QStackedLayout(konto);
    // StackAll keeps both pages visible with the current one on top, so Frame3 covers the input
    // boxes until it is hidden.
    stapel->setStackingMode(QStackedLayout::StackAll);
    eingaben_ = new QWidget(konto);
    auto* raster = new QGridLayout(eingaben_);
    auto zeile = [this, raster](int r, const char* name, const QString& beschriftung, int laenge) {
        auto* l = new QLabel(beschriftung, eingaben_);
        auto* t = new QLineEdit(eingaben_);
        t->setObjectName(QLatin1String(name));
        t->setMaxLength(laenge);
        l->setBuddy(t);
        // Each entry takes two grid rows, label above box: r = 1 uses rows 2 and 3.
        raster->addWidget(l, r * 2, 0);
        raster->addWidget(t, r * 2 + 1, 0);
        return t;
    };
    // The limits of 50 and 20 characters equal the widths of UserName and UserID in the table that
    // Verwaltung_erstellen creates.
    Text1 = zeile(0, "Text1", QStringLiteral("Vollständiger Vor- und Nachname des Benutzers"), 50);
    Text2 = zeile(1, "Text2", QStringLiteral("Benutzername (User ID)"), 20);
    // The limit must not fall below the 15 characters of kKennwortBehalten. setText() cuts at the
    // maximum length, and a shortened marker would no longer compare equal when saving, so it
    // would be stored as a new password.
    Text3 = zeile(2, "Text3", QStringLiteral("Passwort"), 20);
    Text3->installEventFilter(this);
    Frame3 = new QFrame(konto);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setFrameShape(QFrame::NoFrame);
    // Without a filled background the boxes beneath would show through the hint.
    Frame3->setAutoFillBackground(true);
    auto* hinweis = new QLabel(QStringLiteral("Wählen Sie einen Benutzer aus der Liste oder klicken Sie auf "
                                              "\"Benutzer hinzufügen\"."),
                               Frame3);
    hinweis->setWordWrap(true);
    hinweis->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(Frame3))->addWidget(hinweis);
    stapel->addWidget(eingaben_);
    stapel->addWidget(Frame3);
    stapel->setCurrentWidget(Frame3);
    // Covering the boxes does not stop the Tab key from reaching them; disabling them does.
    eingaben_->setEnabled(false);

    // The six rights.
    auto* rechteRahmen = new QGroupBox(QStringLiteral("Rechte"), this);
    rechteRahmen->setObjectName(QStringLiteral("Frame4"));
    auto* rechteRaster = new QGridLayout(rechteRahmen);
    // Same order as kRechtfelder: box i is loaded from and saved to field i, so both arrays may
    // only be reordered together.
    const char* const beschriftungen[6] = {
        "Administrator", "Erstellen neuer Datenbanken", "Suchen", "Drucken", "Mailversand", "Erfassen"};
    for (int i = 0; i < 6; ++i) {
        sevCheck[i] = new QCheckBox(QString::fromUtf8(beschriftungen[i]), rechteRahmen);
        sevCheck[i]->setObjectName(QStringLiteral("sevCheck%1").arg(i + 1));
        // Fills column by column, three boxes each: i = 4 lands in row 1, column 1.
        rechteRaster->addWidget(sevCheck[i], i % 3, i / 3);
    }

    // The archives the user may open.
    auto* archive = new QGroupBox(QStringLiteral("Datenbanken"), this);
    archive->setObjectName(QStringLiteral("Frame5"));
    auto* archivRaster = new QGridLayout(archive);
    Combo1 = new QComboBox(archive);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // The first entry is only a prompt; archivGewaehlt() ignores it by its text.
    Combo1->addItem(kAuswahl);
    List1 = new QListWidget(archive);
    List1->setObjectName(QStringLiteral("List1"));
    xpButton5 = new QPushButton(QStringLiteral("Eintrag entfernen"), archive);
    xpButton5->setObjectName(QStringLiteral("xpButton5"));
    auto* erlaubt = new QLabel(QStringLiteral("Zugriff erlaubt für:"), archive);
    erlaubt->setBuddy(List1);
    archivRaster->addWidget(Combo1, 0, 0);
    archivRaster->addWidget(erlaubt, 1, 0);
    archivRaster->addWidget(List1, 2, 0);
    archivRaster->addWidget(xpButton5, 3, 0, Qt::AlignRight);

    auto knopf = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    xpButton4 = knopf("xpButton4", QStringLiteral("Benutzer hinzufügen "));
    xpButton3 = knopf("xpButton3", QStringLiteral("Benutzer speichern  "));
    xpButton1 = knopf("xpButton1", QStringLiteral("Benutzer löschen   "));
    xpButton2 = knopf("xpButton2", QStringLiteral("OK"));
    xpButton3->setDefault(true);
    xpButton3->hide();
    xpButton1->hide();

    auto* rechts = new QVBoxLayout;
    rechts->addWidget(konto);
    rechts->addWidget(rechteRahmen);
    rechts->addWidget(archive, 1);
    auto* oben = new QHBoxLayout;
    oben->addWidget(liste, 1);
    oben->addLayout(rechts, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(xpButton4);
    knoepfe->addWidget(xpButton3);
    knoepfe->addWidget(xpButton1);
    knoepfe->addStretch();
    knoepfe->addWidget(xpButton2);
    auto* ganz = new QVBoxLayout(this);
    ganz->addLayout(oben, 1);
    ganz->addLayout(knoepfe);
    setFixedSize(twipsZuPixel(12435), twipsZuPixel(7935));
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }

    // Load.
    imAufbau_ = true;
    try {
        db_ = dao::openDatabase(verwaltungMdb(), archivkennwort());
        // This dynaset is more than the display source: saving and deleting fetch it back from the
        // grid and write through it.
        Grid1->setRecordset(db_.openRecordset(QStringLiteral("SELECT * FROM [User]"), dao::dbOpenDynaset));
        Grid1->SetRedraw(true);
        Grid1->setColumnWidth(2, 1800);
        Grid1->setColumnWidth(4, 3300);
        Grid1->LoadLayout(kApp, kSection, kKey);
        // Columns count from 1, so of the eleven fields only 2 (UserID) and 4 (UserName) stay
        // visible; the password digest in 3 is among the hidden ones. This runs after LoadLayout
        // so that it has the last word over a stored layout.
        for (int spalte : {1, 3, 5, 6, 7, 8, 9, 10, 11}) Grid1->setColumnVisible(spalte, false);
        // The user ID under its German name, as the box labels it.
        Grid1->setColumnCaption(2, QStringLiteral("Benutzername"));
        Grid1->setColumnCaption(4, QStringLiteral("Name"));
        Grid1->SetRedraw(false);
        // Row 0 means that no user is chosen; the handlers take rows from 1 upwards as real ones.
        Grid1->setRow(0);
        dao::Recordset dbn = db_.openRecordset(QStringLiteral("Datenbanken"));
        for (; !dbn.eof(); dbn.moveNext()) Combo1->addItem(dbn.value(QStringLiteral("Datenbankname")).toString());
        dbn.close();
    } catch (const platform::Error& e) {
        // Without the database only "OK" acts.
        fehlerMelden(e);
    }
    imAufbau_ = false;

    connect(Grid1, &platform::grid::DataGrid::RowChange, this, [this] { zeileGewaehlt(); });
    connect(Grid1, &platform::grid::DataGrid::HeaderClick, this, [this](int c) {
        // Sorting can move the current row. With the flag set, a RowChange it causes does not
        // overwrite what is being typed in the boxes.
        imAufbau_ = true;
        Grid1->SortByColumn(c);
        imAufbau_ = false;
    });
    connect(Grid1, &platform::grid::DataGrid::ColumnResized, this, [this] { Grid1->SaveLayout(kApp, kSection, kKey); });
    // clicked, not toggled: setChecked() does not emit it, so loading a row whose Administrator
    // box is set does not switch on the other five rights.
    connect(sevCheck[0], &QCheckBox::clicked, this, [this] { administratorGeklickt(); });
    // activated comes only from a choice by the user, not from filling the list in code.
    connect(Combo1, &QComboBox::activated, this, [this](int i) { archivGewaehlt(i); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { eintragEntfernen(); });
    connect(xpButton4, &QPushButton::clicked, this, [this] { benutzerHinzufuegen(); });
    connect(xpButton3, &QPushButton::clicked, this, [this] { benutzerSpeichern(); });
    connect(xpButton1, &QPushButton::clicked, this, [this] { benutzerLoeschen(); });
    connect(xpButton2, &QPushButton::clicked, this, [this] { ok(); });
    // An account typed or changed and not yet saved.
    platform::ui::verwerfenFragen(*this, [this] { return !xpButton3->isHidden() && stand_.geaendert(*this); });
    platform::ui::ohneMinimierenMaximieren(*this, true);
}

// The database stays open as long as the dialog, since the grid's recordset works on it.
User::~User() { db_.close(); }

QList<QCheckBox*> User::rechte() const { return {sevCheck, sevCheck + 6}; }

bool User::eventFilter(QObject* o, QEvent* e) {
    // Typing replaces the marker; what is typed is never shown.
    if (o == Text3 && e->type() == QEvent::FocusIn) {
        platform::ui::Kennwortfeld(*Text3);
        // Selecting waits for the event loop: a mouse click that brings the focus goes on to place
        // the cursor and would undo a selection made here. With all text selected, the first key
        // replaces the whole marker. Text3 as context drops the call if the box is gone by then.
        QTimer::singleShot(0, Text3, [t = Text3] { t->selectAll(); });
    }
    return QDialog::eventFilter(o, e);
}

// Loads the chosen row into the boxes. Nothing happens for row 0 or while the code itself is
// moving the grid.
void User::zeileGewaehlt() {
    if (imAufbau_ || Grid1->Row() < 1) return;
    List1->clear();
    Frame3->hide();
    eingaben_->setEnabled(true);
    try {
        dao::Recordset rs = Grid1->Recordset();
        Text1->setText(rs.value(QStringLiteral("UserName")).toString());
        Text2->setText(rs.value(QStringLiteral("UserID")).toString());
        // The marker is meant to be readable, so the box returns to plain text here; eventFilter()
        // changes it again once the box gets the focus.
        Text3->setEchoMode(QLineEdit::Normal);
        Text3->setText(kKennwortBehalten);
        // Kept only so that saving can tell whether there is a password to keep; the digest itself
        // is not displayed.
        gespeicherterDigest_ = rs.value(QStringLiteral("Passwort")).toString();
        for (int i = 0; i < 6; ++i)
            sevCheck[i]->setChecked(rs.value(QString::fromLatin1(kRechtfelder[i])).toInt() != 0);
        const QString dbs = rs.value(QStringLiteral("DBs")).toString();
        // Reached only if the reads above succeeded; an error jumps past both buttons.
        xpButton1->show();
        xpButton3->show();
        List1->addItems(DBs_zerlegen(dbs));
    } catch (const platform::Error&) {
        // A row that cannot be read fills what it can.
        platform::log::verschluckt("Benutzerzeile in die Felder lesen");
    }
    // Taken after filling, and after a failed read too, so that values set by the code do not
    // count as the user's changes.
    stand_.merken(*this);
}

// Works both ways: setting Administrator grants the other five rights, clearing it withdraws them.
// Each of them can still be changed singly afterwards.
void User::administratorGeklickt() {
    const bool an = sevCheck[0]->isChecked();
    for (int i = 1; i < 6; ++i) sevCheck[i]->setChecked(an);
}

void User::archivGewaehlt(int index) {
    const QString name = Combo1->itemText(index);
    // An archive already listed is not added twice. The comparison is exact, so names differing
    // only in letter case are separate entries.
    if (name == kAuswahl || !List1->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) return;
    List1->addItem(name);
}

void User::eintragEntfernen() {
    // A list can have a current item that is not selected; only a visibly marked one is removed.
    // Deleting a QListWidgetItem also takes it out of its list.
    if (QListWidgetItem* i = List1->currentItem(); i && i->isSelected()) delete i;
}

// Empties the boxes for a new account and switches saving to addNew(). The password box is left
// empty rather than holding the marker, because there is no stored password to keep.
void User::benutzerHinzufuegen() {
    List1->clear();
    Frame3->hide();
    eingaben_->setEnabled(true);
    Text1->clear();
    Text2->clear();
    Text3->clear();
    for (QCheckBox* c : rechte()) c->setChecked(false);
    xpButton3->show();
    Text1->setFocus();
    hinzufuegen_ = true;
    // Has to follow the clearing: the empty boxes are the state against which typing is compared.
    stand_.merken(*this);
}

void User::felderLeeren() {
    Text1->clear();
    Text2->clear();
    Text3->clear();
    List1->clear();
    for (QCheckBox* c : rechte()) c->setChecked(false);
}

// Setting the grid to the row it already shows brings the recordset back to it. The flag matters:
// otherwise zeileGewaehlt() could reload the boxes and wipe the edits about to be saved.
void User::zeileAnsteuern() {
    if (Grid1->Row() < 1) return;
    imAufbau_ = true;
    Grid1->setRow(Grid1->Row());
    imAufbau_ = false;
}

// The boxes keep their contents, as the row handler is muted; callers clear them afterwards.
void User::listeNeu() {
    imAufbau_ = true;
    Grid1->Refresh();
    Grid1->setRow(0);
    imAufbau_ = false;
}

// Runs every check before the recordset enters edit mode, so a refusal leaves the row untouched
// and the boxes as typed. An empty full name ends the save without a message.
void User::benutzerSpeichern() {
    if (Text1->text().isEmpty()) return;
    dao::Recordset rs = Grid1->Recordset();
    // The recordset is not open if loading failed in the constructor.
    if (!rs.isOpen()) return;
    // IDs are stored in upper case, the form in which Sitzung_auffrischen() looks them up.
    const QString kennung = UCase(Text2->text());
    if (kennung.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("Bitte geben Sie einen Benutzernamen (User ID) ein."), vbExclamation,
               QStringLiteral("UserID fehlt"));
        Text2->setFocus();
        return;
    }
    // The row the list shows as chosen is the one that is changed.
    if (!hinzufuegen_) zeileAnsteuern();
    // For a new account -1 excludes no row from the comparisons. For an existing one its own
    // position is left out: saving row 2 unchanged compares its ID with rows 0, 1, 3 and so on,
    // and does not report itself as a duplicate.
    const long aktuell = hinzufuegen_ ? -1 : rs.absolutePosition();
    if (!hinzufuegen_ && aktuell < 0) return;
    try {
        if (kennungVergeben(rs, aktuell, kennung)) {
            kennungDoppelt();
            return;
        }
        const bool behalten = Text3->text() == kKennwortBehalten;
        // An account never goes without a password digest.
        if (behalten && (hinzufuegen_ || gespeicherterDigest_.isEmpty())) {
            MsgBox(QStringLiteral("Bitte geben Sie für den Benutzer ein Kennwort ein."), vbExclamation,
                   QStringLiteral("Kennwort fehlt"));
            Text3->setFocus();
            return;
        }
        // The program must stay administrable.
        if (!hinzufuegen_ && !sevCheck[0]->isChecked() && rs.value(QStringLiteral("Administrator")).toInt() != 0 &&
            !weitererAdministrator(rs, aktuell)) {
            MsgBox(QStringLiteral("Dies ist der letzte Benutzer mit dem Recht \"Administrator\".") + vbCrLf +
                       QStringLiteral("Das Recht kann ihm nicht entzogen werden."),
                   vbExclamation, QStringLiteral("Änderung nicht möglich"));
            return;
        }
    } catch (const platform::Error& e) {
        fehlerMelden(e);
        return;
    }

    QStringList eintraege;
    for (int i = 0; i < List1->count(); ++i) eintraege << List1->item(i)->text();
    try {
        if (hinzufuegen_)
            rs.addNew();
        else
            rs.edit();
        rs.setValue(QStringLiteral("UserName"), Text1->text());
        rs.setValue(QStringLiteral("UserID"), kennung);
        // With the marker still in the box the field is not set at all, so edit() keeps the old
        // digest. The hex form of an MD5 digest has 32 characters, the width of the Passwort
        // column.
        if (Text3->text() != kKennwortBehalten)
            rs.setValue(QStringLiteral("Passwort"), md5_.DigestStrToHexStr(Text3->text()).toLower());
        for (int i = 0; i < 6; ++i) rs.setValue(QString::fromLatin1(kRechtfelder[i]), sevCheck[i]->isChecked() ? 1 : 0);
        rs.setValue(QStringLiteral("DBs"), DBs_zusammensetzen(eintraege));
        rs.update();
    } catch (const platform::Error& e) {
        // A failed update can leave the recordset in edit or add mode, which is cancelled here.
        // The inner try keeps a second error from hiding the first, which is still to be reported.
        try {
            if (rs.editMode() != dao::dbEditNone) rs.cancelUpdate();
        } catch (const platform::Error&) {
            platform::log::verschluckt("Geänderte Benutzerzeile verwerfen");
        }
        // The boxes keep their values for a correction.
        if (e.number() == dao::err::Duplicate)
            kennungDoppelt();
        else
            fehlerMelden(e);
        // hinzufuegen_ stays as it was, so the next attempt is again an add or an edit like this
        // one.
        return;
    }
    // From here on the row is stored. The list is left without a current row and the boxes are
    // emptied, so another edit starts with a new choice.
    listeNeu();
    hinzufuegen_ = false;
    xpButton1->hide();
    xpButton3->hide();
    felderLeeren();
}

// The clearing at the end runs whatever happened: after a deletion, a "No", a refusal or an error
// the list has no chosen row and the text boxes are empty.
void User::benutzerLoeschen() {
    const int antwort = MsgBox(QStringLiteral("Soll der markierte Eintrag entfernt werden?"),
                               vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Frage"));
    if (antwort == vbYes) {
        dao::Recordset rs = Grid1->Recordset();
        try {
            // Must precede the position and Administrator reads below, or they could refer to a
            // row other than the marked one.
            zeileAnsteuern();
            const long aktuell = rs.isOpen() ? rs.absolutePosition() : -1;
            // Tested before the administrator rule, so a sole remaining account gets the message
            // about the last user even if it is an administrator.
            if (rs.isOpen() && rs.recordCount() <= 1) {
                MsgBox(QStringLiteral("Es muss mindestens ein Benutzer vorhanden sein.") + vbCrLf +
                           QStringLiteral("Der letzte Benutzer kann nicht gelöscht werden!"),
                       vbExclamation, QStringLiteral("Löschen nicht möglich"));
            } else if (aktuell >= 0 && rs.value(QStringLiteral("Administrator")).toInt() != 0 &&
                       !weitererAdministrator(rs, aktuell)) {
                MsgBox(QStringLiteral("Dies ist der letzte Benutzer mit dem Recht \"Administrator\".") + vbCrLf +
                           QStringLiteral("Er kann nicht gelöscht werden!"),
                       vbExclamation, QStringLiteral("Löschen nicht möglich"));
            } else if (aktuell >= 0) {
                // Deleting is permitted only around this call; the reset stands behind the catch
                // so that an error cannot leave it switched on.
                Grid1->setAllowDelete(true);
                rs.deleteCurrent();
                List1->clear();
            }
        } catch (const platform::Error& e) {
            fehlerMelden(e);
        }
    }
    Grid1->setAllowDelete(false);
    listeNeu();
    Text1->clear();
    Text2->clear();
    Text3->clear();
    for (QCheckBox* c : rechte()) c->setChecked(false);
    xpButton1->hide();
    xpButton3->hide();
}

void User::ok() {
    // The administrator may have changed their own account, so its rights are reloaded before
    // closing. The result is ignored: if the read fails, the session simply keeps its present
    // rights.
    Sitzung_auffrischen();
    accept();
}

void User_zeigen() {
    User dlg;
    zeigeModal(dlg);
}

}  // namespace core
