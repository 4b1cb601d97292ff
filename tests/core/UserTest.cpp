// The user administration driven through its controls, on a real
// Verwaltung.mdb of a fresh program folder.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Installation.h"
#include "core/Md5.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "core/User.h"
#include "core/Verwaltung.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

const QString kDoppelt = QStringLiteral(
    "Die eingegebene UserID ist bereits vorhanden.\r\nUserID's müssen immer "
    "eindeutig sein.");
const QString kFrage = QStringLiteral("Soll der markierte Eintrag entfernt werden?");

// Gives the tests a fresh program folder with two archives and a session logged in as the standard
// user. The helpers reach the window's controls by name, while konto(), neu() and zeilen() open
// the database anew per call, so they show what was stored and not what the window holds.
class Benutzerverwaltung : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        // Must follow the setup: the installation read here names the standard user, the one
        // account that exists at the start.
        inst = core::ladeInstallation();
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        for (const char* n : {"POST", "ABLAGE"})
            db.execute(
                QStringLiteral("INSERT INTO Datenbanken (Suchpfad, Datenbankname, Datenbanktyp) VALUES (?, ?, ?)"),
                {ordner.pfad(), QString::fromLatin1(n), QStringLiteral("Normal")});
        db.close();
        core::globBenutzerID = inst.standardbenutzer;
        // "DEMO-ARCHIV" is in the session's list but not among the archives inserted above, so it
        // is absent from the drop-down list.
        core::globBenutzerDBs = QStringLiteral("DEMO-ARCHIV\r\n");
        // The rights all start as granted, so a test can see one being withdrawn.
        core::globRechtAdministrator = core::globRechtErstellen = core::globRechtSuchen = true;
        core::globRechtErfassen = core::globRechtDrucken = core::globRechtMail = true;
    }
    void TearDown() override {
        // The window is destroyed first, while the session values and the program folder still
        // exist.
        fenster.reset();
        core::globBenutzerID.clear();
        core::globBenutzerDBs.clear();
    }

    // The window as the main window shows it, driven while it is open.
    core::User& oeffnen() {
        // A second call destroys the window opened before. References returned earlier are then
        // invalid, which is why later steps use fenster or a new reference.
        fenster = std::make_unique<core::User>();
        fenster->show();
        // Focus checks such as hasFocus() need an active window, and the events must run before
        // the controls are used.
        QApplication::setActiveWindow(fenster.get());
        QApplication::processEvents();
        return *fenster;
    }
    // Stores an account without the window's checks, so it can hold an ID in mixed case or an odd
    // archive list. An open window does not learn of it; the tests call this before oeffnen().
    void neu(const core::Benutzerkonto& k) { core::VerwaltungDB::oeffnen()->benutzerHinzufuegen(k); }
    std::optional<core::Benutzerkonto> konto(const QString& id) { return core::VerwaltungDB::oeffnen()->benutzer(id); }
    // Counts the rows of the table itself, so it can be compared with the grid's own count.
    long zeilen() {
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        return db.openRecordset(QStringLiteral("User")).recordCount();
    }

    platform::grid::DataGrid* grid() { return finde<platform::grid::DataGrid>(fenster.get(), QStringLiteral("Grid1")); }
    QLineEdit* box(const char* n) { return finde<QLineEdit>(fenster.get(), QString::fromLatin1(n)); }
    // i runs from 1 to 6. The accounts stored below show that 1 is administrator, 3 suchen, 5 mail
    // and 6 erfassen.
    QCheckBox* recht(int i) { return finde<QCheckBox>(fenster.get(), QStringLiteral("sevCheck%1").arg(i)); }
    QListWidget* liste() { return finde<QListWidget>(fenster.get(), QStringLiteral("List1")); }
    bool sichtbar(const char* n) { return finde<QWidget>(fenster.get(), QString::fromLatin1(n))->isVisible(); }
    QStringList eintraege() {
        QStringList l;
        for (int i = 0; i < liste()->count(); ++i) l << liste()->item(i)->text();
        return l;
    }
    QList<bool> rechte() {
        QList<bool> r;
        for (int i = 1; i <= 6; ++i) r << recht(i)->isChecked();
        return r;
    }
    // A click on the user's row of the list, as the user chooses it.
    void waehlen(const QString& id) {
        // Column 2 holds the user ID and is compared exactly, so the stored spelling is needed.
        // The grid counts rows from 1 and the model from 0, hence r - 1.
        platform::grid::DataGrid* g = grid();
        for (long r = 1; r <= g->Rows(); ++r) {
            if (g->text(r, 2) != id) continue;
            QTableView* v = g->view();
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(r - 1, 1)).center());
            // Later steps act on the current row, so the click must really have moved it.
            ASSERT_EQ(g->Row(), r);
            return;
        }
        // FAIL leaves this helper but not the calling test, which goes on without a chosen row.
        FAIL() << "Keine Zeile " << id.toStdString();
    }
    // The user picks an archive from the drop-down list.
    void archiv(const QString& name) {
        auto* c = finde<QComboBox>(fenster.get(), QStringLiteral("Combo1"));
        const int i = c->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // it is sent by hand. That also allows the same entry to be chosen twice.
        emit c->activated(i);
    }
    // Into the password box (which masks and selects what it holds), then typing.
    void kennwort(const QString& text) {
        QLineEdit* t = box("Text3");
        t->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Selects all the box holds, so the new text replaces the marker or an earlier password.
        // An empty text is entered by deleting the selection.
        QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(t, Qt::Key_Delete);
        else
            t->insert(text);
    }

    testhilfe::Programmordner ordner;
    core::Installation inst;
    std::unique_ptr<core::User> fenster;
};

TEST_F(Benutzerverwaltung, NeuerBenutzerMitZweiRechtenUndEinemArchiv) {
    auto& w = oeffnen();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Benutzerverwaltung"));
    EXPECT_EQ(w.size(), QSize(twipsZuPixel(12435), twipsZuPixel(7935)));
    // Loaded: the list filled, the boxes covered, only "hinzufügen" and OK.
    EXPECT_TRUE(sichtbar("Frame3"));
    EXPECT_FALSE(sichtbar("xpButton3"));
    EXPECT_FALSE(sichtbar("xpButton1"));
    // Rows count from 1; 0 means that none is chosen.
    EXPECT_EQ(grid()->Row(), 0);
    QStringList angebot;
    auto* combo = finde<QComboBox>(&w, QStringLiteral("Combo1"));
    for (int i = 0; i < combo->count(); ++i) angebot << combo->itemText(i);
    // The caption entry comes first, then the archives in the order in which SetUp inserted them.
    EXPECT_EQ(angebot,
              QStringList({QStringLiteral("Datenbankauswahl"), QStringLiteral("POST"), QStringLiteral("ABLAGE")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Datenbankauswahl"));
    // Only user ID and name are shown; the digest never is.
    QList<int> gezeigt;
    for (int c = 1; c <= grid()->Cols(); ++c)
        if (grid()->columnVisible(c)) gezeigt << c;
    EXPECT_EQ(gezeigt, QList<int>({2, 4}));
    // Under German headings, not the table's field names.
    EXPECT_EQ(grid()->columnCaption(2), QStringLiteral("Benutzername"));
    EXPECT_EQ(grid()->columnCaption(4), QStringLiteral("Name"));

    // xpButton4 starts the add mode: Frame3, which covers the boxes, goes away, the save button
    // xpButton3 appears and the focus moves to Text1.
    klicke(&w, QStringLiteral("xpButton4"));
    EXPECT_TRUE(w.hinzufuegemodus());
    EXPECT_FALSE(sichtbar("Frame3"));
    EXPECT_TRUE(sichtbar("xpButton3"));
    EXPECT_TRUE(box("Text1")->hasFocus());
    tippe(&w, QStringLiteral("Text1"), QStringLiteral("Lea Leser"));
    // Typed in lower case; the save turns it into "LESER", the ID looked up below.
    tippe(&w, QStringLiteral("Text2"), QStringLiteral("leser"));
    kennwort(QStringLiteral("Lesen!"));
    EXPECT_EQ(box("Text3")->echoMode(), QLineEdit::Password);
    // One mask character for each of the six characters typed.
    EXPECT_EQ(box("Text3")->displayText(), QStringLiteral("******"));
    recht(3)->click();
    recht(6)->click();
    archiv(QStringLiteral("POST"));
    archiv(QStringLiteral("POST"));              // a second choice adds nothing
    archiv(QStringLiteral("Datenbankauswahl"));  // nor does the caption entry
    EXPECT_EQ(eintraege(), QStringList{QStringLiteral("POST")});
    klicke(&w, QStringLiteral("xpButton3"));

    const auto k = konto(QStringLiteral("LESER"));
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->userName, QStringLiteral("Lea Leser"));
    // The digest is what gets stored, not the password.
    EXPECT_EQ(k->passwort, core::kennwortDigest(QStringLiteral("Lesen!")));
    EXPECT_EQ(QList<bool>({k->administrator, k->erstellen, k->suchen, k->drucken, k->mail, k->erfassen}),
              QList<bool>({false, false, true, false, false, true}));
    // Every archive name is closed by CR LF, the form that the access check on globBenutzerDBs
    // splits again.
    EXPECT_EQ(k->dbs, QStringLiteral("POST\r\n"));
    // Back to the state without a chosen row.
    EXPECT_FALSE(w.hinzufuegemodus());
    EXPECT_FALSE(sichtbar("xpButton3"));
    EXPECT_FALSE(sichtbar("xpButton1"));
    EXPECT_TRUE(box("Text1")->text().isEmpty() && box("Text2")->text().isEmpty() && box("Text3")->text().isEmpty());
    EXPECT_TRUE(eintraege().isEmpty());
    EXPECT_EQ(rechte(), QList<bool>(6, false));
    // The standard user from the setup and the new one.
    EXPECT_EQ(grid()->Rows(), 2);
    EXPECT_EQ(grid()->Row(), 0);

    // Choosing the row shows it, the password as the marker, unmasked.
    waehlen(QStringLiteral("LESER"));
    EXPECT_EQ(box("Text1")->text(), QStringLiteral("Lea Leser"));
    // The stored digest cannot be shown as a password, so the box holds a marker. Saving with it
    // untouched keeps the digest, as the next test shows.
    EXPECT_EQ(box("Text3")->text(), core::kKennwortBehalten);
    EXPECT_EQ(box("Text3")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(rechte(), QList<bool>({false, false, true, false, false, true}));
    EXPECT_EQ(eintraege(), QStringList{QStringLiteral("POST")});
    EXPECT_TRUE(sichtbar("xpButton3"));
    EXPECT_TRUE(sichtbar("xpButton1"));
}

// Changing an existing user: what each kind of password box and list does.
TEST_F(Benutzerverwaltung, AendernBehaeltOderSetztKennwort) {
    core::Benutzerkonto leser;
    leser.userId = QStringLiteral("LESER");
    leser.userName = QStringLiteral("Lea Leser");
    leser.passwort = core::kennwortDigest(QStringLiteral("alt"));
    leser.suchen = true;
    leser.dbs = QStringLiteral("POST\r\n\r\nABLAGE\r\n");  // read up to the first empty entry
    neu(leser);
    struct Fall {
        const char* was;
        // Runs between choosing the row and saving, and stands for what the user does in the form.
        std::function<void()> eingeben;
        QString digest;
        QString dbs;
    };
    // The cases run in sequence on one account, so each starts from what the last one saved; the
    // final case therefore expects the digest of "Neu-1". Typing the marker's text by hand does
    // not keep the password but is saved like an empty one. The list loads as "POST" alone, so
    // even a save that leaves it untouched rewrites dbs and drops "ABLAGE".
    const QString alt = core::kennwortDigest(QStringLiteral("alt"));
    const Fall faelle[] = {
        {"Kennwort unberührt", [] {}, alt, QStringLiteral("POST\r\n")},
        {"Feld geleert", [&] { kennwort({}); }, core::kennwortDigest(QString()), QStringLiteral("POST\r\n")},
        {"Markierung getippt", [&] { kennwort(core::kKennwortBehalten); }, core::kennwortDigest(QString()),
         QStringLiteral("POST\r\n")},
        {"neues Kennwort", [&] { kennwort(QStringLiteral("Neu-1")); }, core::kennwortDigest(QStringLiteral("Neu-1")),
         QStringLiteral("POST\r\n")},
        {"Eintrag entfernt",
         [&] {
             // The entry must be selected, since xpButton5 removes the current one.
             liste()->setCurrentRow(0);
             klicke(fenster.get(), QStringLiteral("xpButton5"));
         },
         core::kennwortDigest(QStringLiteral("Neu-1")), QString()},
    };
    auto& w = oeffnen();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // Chosen again in every round, because a successful save empties the boxes and leaves no
        // row current.
        waehlen(QStringLiteral("LESER"));
        f.eingeben();
        klicke(&w, QStringLiteral("xpButton3"));
        const auto k = konto(QStringLiteral("LESER"));
        ASSERT_TRUE(k.has_value());
        EXPECT_EQ(k->passwort, f.digest);
        EXPECT_EQ(k->dbs, f.dbs);
        EXPECT_TRUE(k->suchen);
        // A change rewrites the existing row; it does not add one.
        EXPECT_EQ(zeilen(), 2);
    }

    // "Administrator" checks the other five and unchecks them; they stay free one by one.
    waehlen(QStringLiteral("LESER"));
    recht(1)->click();
    EXPECT_EQ(rechte(), QList<bool>(6, true));
    recht(1)->click();
    EXPECT_EQ(rechte(), QList<bool>(6, false));
    recht(5)->click();
    // Changing the ID renames the account of the chosen row: "LESER" is gone afterwards and "LEA"
    // carries its data.
    tippe(&w, QStringLiteral("Text2"), QStringLiteral("lea"));
    klicke(&w, QStringLiteral("xpButton3"));
    EXPECT_FALSE(konto(QStringLiteral("LESER")).has_value());
    const auto k = konto(QStringLiteral("LEA"));
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(QList<bool>({k->administrator, k->erstellen, k->suchen, k->drucken, k->mail, k->erfassen}),
              QList<bool>({false, false, false, false, true, false}));

    // An empty full name saves nothing and says nothing.
    waehlen(QStringLiteral("LEA"));
    tippe(&w, QStringLiteral("Text1"), QString());
    recht(3)->click();
    klicke(&w, QStringLiteral("xpButton3"));
    // Right 3 was ticked in the form, so a stored false proves that nothing was saved. The save
    // button remains, as the entry is still open.
    EXPECT_FALSE(konto(QStringLiteral("LEA"))->suchen);
    EXPECT_TRUE(sichtbar("xpButton3"));
}

// Saves that are refused: the boxes keep what was typed, the table stays.
TEST_F(Benutzerverwaltung, VerweigerteSpeicherungen) {
    core::Benutzerkonto klein;
    klein.userId = QStringLiteral("Gast");  // written by another program, not upper case
    klein.userName = QStringLiteral("Gast");
    klein.passwort = core::kennwortDigest(QStringLiteral("g"));
    neu(klein);
    // Account IDs are saved in upper case, so this spelling is the one to look for in the grid.
    const QString admin = inst.standardbenutzer.toUpper();
    struct Fall {
        const char* was;
        bool hinzufuegen;
        QString zeile;  // chosen before (add mode survives a row choice)
        QString id;
        // No value leaves the password box as it is, which differs from a value holding an empty
        // text.
        std::optional<QString> kennwortText;
        bool adminAus;
        QString meldung, titel;
    };
    // Changes first: a refused add keeps the add mode on, also over a row choice.
    const Fall faelle[] = {
        {"umbenannt auf andere",
         false,
         admin,
         QStringLiteral("gast"),
         {},
         false,
         kDoppelt,
         QStringLiteral("UserID bereits vorhanden")},
        {"letzter Administrator",
         false,
         admin,
         admin,
         {},
         true,
         QStringLiteral("Dies ist der letzte Benutzer mit dem Recht \"Administrator\"."),
         QStringLiteral("Änderung nicht möglich")},
        {"gleiche ID",
         true,
         {},
         admin.toLower(),
         QStringLiteral("x"),
         false,
         kDoppelt,
         QStringLiteral("UserID bereits vorhanden")},
        {"nur Schreibweise anders",
         true,
         {},
         QStringLiteral("GAST"),
         QStringLiteral("x"),
         false,
         kDoppelt,
         QStringLiteral("UserID bereits vorhanden")},
        {"leere ID",
         true,
         {},
         QStringLiteral("  "),
         QStringLiteral("x"),
         false,
         QStringLiteral("Bitte geben Sie einen Benutzernamen (User ID) ein."),
         QStringLiteral("UserID fehlt")},
        {"neuer Benutzer ohne eigenes Kennwort",
         true,
         QStringLiteral("Gast"),
         QStringLiteral("NEU"),
         {},
         false,
         QStringLiteral("Bitte geben Sie für den Benutzer ein Kennwort ein."),
         QStringLiteral("Kennwort fehlt")},
    };
    auto& w = oeffnen();
    // Taken before the first attempt and compared after each one, so a refused save that still
    // wrote the password would show.
    const auto vorher = konto(admin);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        if (!f.hinzufuegen)
            waehlen(f.zeile);
        else
            klicke(&w, QStringLiteral("xpButton4"));
        // In add mode the row fills the boxes, the password marker included. A new account has no
        // stored digest to keep, so the marker is refused and a password demanded.
        if (f.hinzufuegen && !f.zeile.isEmpty()) waehlen(f.zeile);
        // The full name is needed: without it the save ends silently and the expected message
        // would not appear.
        if (f.hinzufuegen && f.zeile.isEmpty()) tippe(&w, QStringLiteral("Text1"), QStringLiteral("Jemand"));
        tippe(&w, QStringLiteral("Text2"), f.id);
        if (f.kennwortText) kennwort(*f.kennwortText);
        if (f.adminAus) recht(1)->click();
        testhilfe::UiScript ui;
        ui.meldung(f.meldung, 0, f.titel, vbExclamation);
        klicke(&w, QStringLiteral("xpButton3"));
        EXPECT_FALSE(ui.offen());
        // The ID stays exactly as typed, in lower case or as two blanks; neither case change nor
        // trimming reaches the box when the save is refused.
        EXPECT_EQ(box("Text2")->text(), f.id);
        EXPECT_EQ(w.hinzufuegemodus(), f.hinzufuegen);
        EXPECT_EQ(zeilen(), 2);
        const auto jetzt = konto(admin);
        ASSERT_TRUE(jetzt.has_value());
        EXPECT_TRUE(jetzt->administrator);
        EXPECT_EQ(jetzt->passwort, vorher->passwort);
        // The lookup ignores case, so "GAST" finds the row stored as "Gast". For the same reason
        // "gast" and "GAST" count as duplicates above.
        EXPECT_EQ(konto(QStringLiteral("GAST"))->userId, QStringLiteral("Gast"));
    }
}

TEST_F(Benutzerverwaltung, Loeschen) {
    const QString admin = inst.standardbenutzer.toUpper();
    core::Benutzerkonto gast;
    gast.userId = QStringLiteral("GAST");
    gast.userName = QStringLiteral("Gast");
    gast.passwort = core::kennwortDigest(QStringLiteral("g"));
    gast.dbs = QStringLiteral("POST\r\n");
    neu(gast);
    auto& w = oeffnen();
    struct Fall {
        const char* was;
        QString zeile;
        int antwort;
        QString meldung;  // after the question; empty for none
        long bleiben;
    };
    // The order matters, as each case works on what the one before left. While GAST exists, the
    // standard user is refused as the last administrator. Once GAST is deleted, the same click
    // meets the check for the last user, whose message then comes instead.
    const Fall faelle[] = {
        {"Nein", QStringLiteral("GAST"), vbNo, {}, 2},
        {"letzter Administrator", admin, vbYes, QStringLiteral("Er kann nicht gelöscht werden!"), 2},
        {"Ja", QStringLiteral("GAST"), vbYes, {}, 1},
        {"letzter Benutzer", admin, vbYes, QStringLiteral("Der letzte Benutzer kann nicht gelöscht werden!"), 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        waehlen(f.zeile);
        testhilfe::UiScript ui;
        // The question is queued first because the refusal appears only after it has been answered
        // with "Yes".
        ui.meldung(kFrage, f.antwort, QStringLiteral("Frage"), vbQuestion);
        if (!f.meldung.isEmpty()) ui.meldung(f.meldung, 0, QStringLiteral("Löschen nicht möglich"), vbExclamation);
        klicke(&w, QStringLiteral("xpButton1"));
        EXPECT_FALSE(ui.offen());
        // No is the default; every answer empties the boxes.
        EXPECT_EQ(ui.meldungen().front().standardKnopf, 1);
        // The table and the grid must agree, so the list is reloaded after a deletion.
        EXPECT_EQ(zeilen(), f.bleiben);
        EXPECT_EQ(grid()->Rows(), f.bleiben);
        EXPECT_TRUE(box("Text1")->text().isEmpty());
        EXPECT_EQ(rechte(), QList<bool>(6, false));
        EXPECT_FALSE(sichtbar("xpButton1"));
        EXPECT_FALSE(sichtbar("xpButton3"));
    }
    EXPECT_FALSE(konto(QStringLiteral("GAST")).has_value());
}

// OK reads the logged-in user's row again; the close box leaves the Session.
TEST_F(Benutzerverwaltung, EigeneAenderungenGeltenSofort) {
    core::globBenutzerID = inst.standardbenutzer.toLower();  // as typed at the login
    const QString admin = inst.standardbenutzer.toUpper();
    auto& w = oeffnen();
    waehlen(admin);
    // The standard user starts with this right, so the click takes it away.
    recht(6)->click();
    archiv(QStringLiteral("ABLAGE"));
    klicke(&w, QStringLiteral("xpButton3"));
    EXPECT_TRUE(core::globRechtErfassen);  // not before OK
    // The change is already in the database, but closing the window this way does not carry it
    // into the session.
    w.close();
    EXPECT_TRUE(core::globRechtErfassen);
    EXPECT_EQ(core::globBenutzerDBs, QStringLiteral("DEMO-ARCHIV\r\n"));

    oeffnen();
    // Nothing is changed in this second window. OK reads the stored row, so the change saved in
    // the first one takes effect now.
    klicke(fenster.get(), QStringLiteral("xpButton2"));
    EXPECT_FALSE(fenster->isVisible());
    EXPECT_FALSE(core::globRechtErfassen);
    EXPECT_TRUE(core::globRechtAdministrator && core::globRechtSuchen && core::globRechtDrucken);
    // The account came with "DEMO-ARCHIV" from the setup, and the added archive is appended behind
    // it.
    EXPECT_EQ(core::globBenutzerDBs, QStringLiteral("DEMO-ARCHIV\r\nABLAGE\r\n"));
    // The row was found although the login spelling differs in case, and that spelling stays in
    // the session.
    EXPECT_EQ(core::globBenutzerID, inst.standardbenutzer.toLower());

    // With a second administrator one may give up the right, or the account.
    core::Benutzerkonto zweiter;
    zweiter.userId = QStringLiteral("CHEF");
    zweiter.userName = QStringLiteral("Chef");
    zweiter.passwort = core::kennwortDigest(QStringLiteral("c"));
    // With this account in the table, the refusal for the last administrator no longer applies to
    // the standard user.
    zweiter.administrator = true;
    neu(zweiter);
    auto& w2 = oeffnen();
    waehlen(admin);
    recht(1)->click();
    klicke(&w2, QStringLiteral("xpButton3"));
    EXPECT_FALSE(konto(admin)->administrator);
    waehlen(admin);
    testhilfe::UiScript ui;
    ui.meldung(kFrage, vbYes);
    klicke(&w2, QStringLiteral("xpButton1"));
    EXPECT_FALSE(konto(admin).has_value());
    // The row of the logged-in user no longer exists, so OK finds nothing to load and clears the
    // rights and the archive list.
    klicke(&w2, QStringLiteral("xpButton2"));
    // The deleted account keeps nothing.
    EXPECT_FALSE(core::globRechtAdministrator || core::globRechtErstellen || core::globRechtSuchen ||
                 core::globRechtErfassen || core::globRechtDrucken || core::globRechtMail);
    EXPECT_TRUE(core::globBenutzerDBs.isEmpty());
}

}  // namespace
