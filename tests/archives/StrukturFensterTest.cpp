// The two structure editors driven through their controls: frmDBChange adds
// fields and changes text lengths, frmDBChange2 moves and deletes fields.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/frmDBChange.h"
#include "archives/frmDBChange2.h"
#include "core/Globals.h"
#include "core/Session.h"

namespace dao = platform::dao;
using namespace archives;
using namespace platform::ui;
using testarchiv::kKennwort;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// The seven columns expected behind the user fields, in their stored order. Tests append this list
// to the user field names and compare it with spalten(), so a system field that changed its place
// would fail as surely as a missing one.
const QStringList kSystem = {"Notizen", "DocID", "Blattzahl", "DocTyp", "Zeitstempel", "Benutzer", "Volltext"};

// Gives a test its own installation with an archive folder, and offers helpers that work the
// windows by control name and read the result back from the archive file. An expectation can
// therefore compare what the window shows with what was really stored.
class StrukturFenster : public ::testing::Test {
protected:
    // The globals have to stand before a window is built or an archive is loaded. globBenutzerDBs
    // names the archives this user may open, in upper case and ended by CR LF; GEHEIM is not among
    // them, which AbgewieseneArchive relies on. The value "alt" lets a test see that loading
    // replaces globDBDatei.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(ort()));
        core::globBenutzerDBs = QStringLiteral("ABLAGE\r\nPOST\r\nCD\r\nVIELE\r\n");
        core::globDBDatei = QStringLiteral("alt");
    }
    QString ort() const { return inst_.datei(QStringLiteral("Archive")); }
    // Creates the archive under ort() with the shared password, passes the administration database
    // along and returns the path of the archive's database file. The name is given as "Ablage",
    // but the windows offer it as "ABLAGE", so laden() needs the upper-case form.
    QString anlegen(const QString& name, const QList<Felddefinition>& felder) {
        Archivanlage a;
        a.ort = ort();
        a.name = name;
        a.felder = felder;
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        return archivDatei(archivOrdner(ort(), name), name);
    }
    // ABLAGE: Betreff (Text 30), Nummer (Zahl), Betrag (Währung), one record.
    QString ablage() {
        const QString datei =
            anlegen(QStringLiteral("Ablage"), {{QStringLiteral("Betreff"), QStringLiteral("Text"), 30},
                                               {QStringLiteral("Nummer"), QStringLiteral("Zahl"), 0},
                                               {QStringLiteral("Betrag"), QStringLiteral("Währung"), 0}});
        // The text is exactly 12 characters long ("Zwölf", a space, "Zeiche"). The length test
        // depends on that: 50 has room for it, 10 has not.
        dao::Database db = dao::openDatabase(datei, kKennwort);
        db.execute(QStringLiteral("INSERT INTO Archivdaten (Betreff, Nummer, Betrag) VALUES ('Zwölf Zeiche', 7, 2)"));
        return datei;
    }
    // Opens the file anew on each call, so the answer comes from the stored table and not from the
    // state of a window. The names come in column order.
    static QStringList spalten(const QString& datei) {
        return dao::openDatabase(datei, kKennwort).tableDefs()[QStringLiteral("Archivdaten")].fields().names();
    }
    static long groesse(const QString& datei, const QString& feld) {
        return dao::openDatabase(datei, kKennwort).tableDefs()[QStringLiteral("Archivdaten")].fields()[feld].size();
    }
    // The list as "name|type|length" rows.
    static QStringList liste(QWidget& w) {
        // Column 2 is empty for types without a length, which is why a number field reads
        // "Nummer|Zahl|" with nothing behind the last bar.
        QStringList r;
        auto* l = finde<QTreeWidget>(&w, QStringLiteral("ListView1"));
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* z = l->topLevelItem(i);
            r << z->text(0) + QLatin1Char('|') + z->text(1) + QLatin1Char('|') + z->text(2);
        }
        return r;
    }
    // Selects by exact, case-sensitive text. A missing name ends this helper with a fatal failure,
    // but the calling test runs on, because an ASSERT returns from its own function and no
    // further.
    static void laden(QWidget& w, const QString& name) {
        auto* c = finde<QComboBox>(&w, QStringLiteral("Combo1"));
        const int i = c->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so it is sent by hand. This also loads an archive again when its entry is already
        // the current one.
        emit c->activated(i);
    }
    // The row counts from 0. The click goes to the viewport because that is the widget receiving
    // an item view's mouse events, and visualItemRect() gives its coordinates relative to it.
    static void zeileKlicken(QWidget& w, int zeile) {
        auto* l = finde<QTreeWidget>(&w, QStringLiteral("ListView1"));
        QTreeWidgetItem* z = l->topLevelItem(zeile);
        ASSERT_NE(z, nullptr);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(z).center());
    }
    // isVisible() is true only if the parents are shown too, so the window must have been shown
    // first; otherwise every control would count as hidden.
    static bool sichtbar(QWidget& w, const char* name) {
        return finde<QWidget>(&w, QString::fromLatin1(name))->isVisible();
    }

    testarchiv::Installation inst_;
};

// Follows one window through two additions: xpButton4 opens the entry, xpButton5 stores it, and
// the buttons then return to their state after loading. The new columns must land at index 3 and
// then 4, directly in front of Notizen.
TEST_F(StrukturFenster, FeldHinzufuegenKommtVorDieSystemfelder) {
    const QString datei = ablage();
    frmDBChange f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Datenbankaufbau ändern"));
    EXPECT_FALSE(sichtbar(f, "xpButton4"));
    EXPECT_FALSE(sichtbar(f, "xpButton5"));
    laden(f, QStringLiteral("ABLAGE"));
    EXPECT_EQ(liste(f), QStringList({"Betreff|Text|30", "Nummer|Zahl|", "Betrag|Währung|"}));
    // Loading replaced "alt" with the path of the archive file; the two globals tell the rest of
    // the program which archive is current.
    EXPECT_EQ(core::globDBDatei, datei);
    EXPECT_EQ(core::globDBName, QStringLiteral("ABLAGE"));
    EXPECT_TRUE(sichtbar(f, "xpButton4"));

    klicke(&f, QStringLiteral("xpButton4"));
    EXPECT_FALSE(sichtbar(f, "xpButton4"));
    EXPECT_TRUE(sichtbar(f, "Text3"));
    EXPECT_TRUE(finde<QRadioButton>(&f, QStringLiteral("Option1"))->isChecked());
    EXPECT_EQ(finde<QLineEdit>(&f, QStringLiteral("Text4"))->text(), QStringLiteral("30"));
    tippe(&f, QStringLiteral("Text3"), QStringLiteral("Belegdatum"));
    // A date has no length, so choosing this type must take the length field away, and the list
    // row later ends with an empty third part.
    klicke(&f, QStringLiteral("Option3"));
    EXPECT_FALSE(sichtbar(f, "Text4"));
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_EQ(liste(f).last(), QStringLiteral("Belegdatum|Datum|"));
    EXPECT_EQ(spalten(datei), QStringList({"Betreff", "Nummer", "Betrag", "Belegdatum"}) + kSystem);
    // After storing, the type choice is locked and the store button gone until xpButton4 opens the
    // next entry.
    EXPECT_FALSE(finde<QRadioButton>(&f, QStringLiteral("Option3"))->isEnabled());
    EXPECT_FALSE(sichtbar(f, "xpButton5"));

    // A text field with the length from the scroll bar.
    klicke(&f, QStringLiteral("xpButton4"));
    tippe(&f, QStringLiteral("Text3"), QStringLiteral("Kunde"));
    // Changes the length without touching Text4. The 77 has to reach both the list row and the
    // column size in the file, which shows that the scroll bar feeds the stored value.
    finde<QScrollBar>(&f, QStringLiteral("HScroll1"))->setValue(77);
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_EQ(liste(f).last(), QStringLiteral("Kunde|Text|77"));
    EXPECT_EQ(groesse(datei, QStringLiteral("Kunde")), 77);
    // Betreff, Nummer, Betrag and Belegdatum take indexes 0 to 3, so the second new field follows
    // the first one.
    EXPECT_EQ(spalten(datei).indexOf(QStringLiteral("Kunde")), 4);
}

// Runs the refused names through one and the same window, so a refusal must also leave it ready
// for the next attempt. The list has to stay at three rows after each case, and the columns in the
// file are compared once at the end.
TEST_F(StrukturFenster, FeldnamenDieAbgewiesenWerden) {
    const QString datei = ablage();
    const QStringList vorher = spalten(datei);
    struct Fall {
        const char* name;
        const char* meldung;
        const char* titel;
    };
    // "Bild" is refused as a system field although it is no column of Archivdaten. "Notizen" and
    // "notizen" differ in case alone: the first is caught by the window, the second gets as far as
    // the engine and comes back as error 3191.
    const std::vector<Fall> faelle = {
        {"", "Es muss zwingend ein Feldname vergeben werden!", "Feldname fehlt"},
        {"Notizen",
         "Der Feldname >Notizen< ist bereits als Systemfeld vorhanden.\r\nEr kann nicht noch einmal verwendet "
         "werden.\r\nBitte wählen Sie einen anderen Feldnamen.",
         "Fehler"},
        {"Bild", "Der Feldname >Bild< ist bereits als Systemfeld vorhanden.", "Fehler"},
        {"Betreff", "Der Feldname ist bereits vorhanden. Feldnamen dürfen nur einmal je Datenbank vorkommen.",
         "Fehler"},
        // Passes the window's tests; the engine refuses it.
        {"notizen", "Es ist ein Fehler aufgetreten: 3191 ", "Fehler"},
    };
    frmDBChange f;
    f.show();
    laden(f, QStringLiteral("ABLAGE"));
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        testhilfe::UiScript ui;
        // The expected message is registered before the click, because the message box opens while
        // the click is still being handled. offen() must be false afterwards, meaning that no
        // expected message is left over.
        ui.meldung(QString::fromUtf8(fall.meldung), 0, QString::fromUtf8(fall.titel));
        klicke(&f, QStringLiteral("xpButton4"));
        tippe(&f, QStringLiteral("Text3"), QString::fromUtf8(fall.name));
        klicke(&f, QStringLiteral("xpButton5"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(liste(f).size(), 3);
    }
    EXPECT_EQ(spalten(datei), vorher);
}

// Checks both sides of the limit: with 49 fields present, F50 is still accepted and F51 is
// refused.
TEST_F(StrukturFenster, HoechstensFuenfzigBenutzerfelder) {
    QList<Felddefinition> felder;
    for (int i = 1; i <= 49; ++i) felder.append({QStringLiteral("F%1").arg(i), QStringLiteral("Zahl"), 0});
    const QString datei = anlegen(QStringLiteral("Viele"), felder);
    frmDBChange f;
    f.show();
    laden(f, QStringLiteral("VIELE"));
    klicke(&f, QStringLiteral("xpButton4"));
    tippe(&f, QStringLiteral("Text3"), QStringLiteral("F50"));
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_EQ(liste(f).size(), 50);
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es können maximal 50 Felder angelegt werden!"), 0, QStringLiteral("Fehler"),
               vbExclamation);
    klicke(&f, QStringLiteral("xpButton4"));
    tippe(&f, QStringLiteral("Text3"), QStringLiteral("F51"));
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_FALSE(ui.offen());
    // 50 user fields and 7 system fields make 57, so F51 did not reach the file.
    EXPECT_EQ(spalten(datei).size(), 57);
    EXPECT_FALSE(sichtbar(f, "xpButton5"));
}

// A length change goes through the same xpButton5 as an addition, but starts with a click on a
// text row. Name and type are locked then, leaving the length as the one thing to change.
TEST_F(StrukturFenster, LaengeAendernBehaeltWerteUndSchneidetNichts) {
    const QString datei = ablage();
    frmDBChange f;
    f.show();
    laden(f, QStringLiteral("ABLAGE"));
    zeileKlicken(f, 1);  // Zahl: nothing to change
    EXPECT_FALSE(sichtbar(f, "Text3"));

    zeileKlicken(f, 0);
    auto* name = finde<QLineEdit>(&f, QStringLiteral("Text3"));
    EXPECT_EQ(name->text(), QStringLiteral("Betreff"));
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(finde<QRadioButton>(&f, QStringLiteral("Option2"))->isEnabled());
    EXPECT_EQ(finde<QScrollBar>(&f, QStringLiteral("HScroll1"))->value(), 30);
    tippe(&f, QStringLiteral("Text4"), QStringLiteral("50"));
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_EQ(liste(f).first(), QStringLiteral("Betreff|Text|50"));
    EXPECT_EQ(groesse(datei, QStringLiteral("Betreff")), 50);
    // The longer field must still be the first column; a change that added a new column and
    // dropped the old one would have moved it.
    EXPECT_EQ(spalten(datei).first(), QStringLiteral("Betreff"));

    // 12 characters stand in the record: refused, the list shows what is.
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es ist ein Fehler aufgetreten: 3163 "), 0, QStringLiteral("Fehler"), vbExclamation);
    zeileKlicken(f, 0);
    tippe(&f, QStringLiteral("Text4"), QStringLiteral("10"));
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_FALSE(ui.offen());
    // The rejected 10 must not remain in the list: the row shows 50, the length the file still
    // has.
    EXPECT_EQ(liste(f).first(), QStringLiteral("Betreff|Text|50"));
    EXPECT_EQ(groesse(datei, QStringLiteral("Betreff")), 50);
    EXPECT_EQ(spalten(datei), QStringList({"Betreff", "Nummer", "Betrag"}) + kSystem);
    dao::Database db = dao::openDatabase(datei, kKennwort);
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT Betreff FROM Archivdaten")).value(0).toString(),
              QStringLiteral("Zwölf Zeiche"));
}

// The length field and the scroll bar correct each other without an archive being loaded. 300 is
// cut to 254, while 0 and an empty text become 1; the last pair leaves 75 behind, which the letter
// check below needs.
TEST_F(StrukturFenster, LaengenfeldBleibtZwischenEinsUnd254) {
    frmDBChange f;
    f.show();
    auto* text4 = finde<QLineEdit>(&f, QStringLiteral("Text4"));
    auto* scroll = finde<QScrollBar>(&f, QStringLiteral("HScroll1"));
    const std::vector<std::pair<const char*, const char*>> faelle = {
        {"300", "254"}, {"", "1"}, {"0", "1"}, {"75", "75"}};
    for (const auto& [ein, aus] : faelle) {
        SCOPED_TRACE(ein);
        tippe(&f, QStringLiteral("Text4"), QString::fromLatin1(ein));
        // There is no key to press for an empty text, so the field is cleared directly; the window
        // answers by writing 1 back.
        if (!*ein) text4->clear();
        EXPECT_EQ(text4->text(), QString::fromLatin1(aus));
        EXPECT_EQ(scroll->value(), QString::fromLatin1(aus).toInt());
    }
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Bitte nur Ziffern eingeben!  "), 0, QStringLiteral(" Numerisches Feld! "),
               vbInformation);
    // The letter brings up the message and is not taken over, so the 75 from the last pair stays.
    QTest::keyClick(text4, Qt::Key_A);
    EXPECT_EQ(text4->text(), QStringLiteral("75"));
}

// Mail archives, read-only archives and archives the user may not open are
// refused; the window stays on the archive loaded before.
TEST_F(StrukturFenster, AbgewieseneArchive) {
    const QString ablageDatei = ablage();
    const QString post = anlegen(QStringLiteral("Post"), {{QStringLiteral("Von"), QStringLiteral("Text"), 30}});
    // The file MAILDB.TXT beside the database is what makes POST a mail archive; its content plays
    // no part in the expectation.
    testhilfe::schreibe(QFileInfo(post).path() + QStringLiteral("/MAILDB.TXT"), "x");
    const QString cd = anlegen(QStringLiteral("Cd"), {{QStringLiteral("Titel"), QStringLiteral("Text"), 30}});
    // Leaves the owner nothing but the right to read, so the archive counts as write-protected.
    QFile::setPermissions(cd, QFile::ReadOwner);
    // GEHEIM appears in the combo, since laden() finds it there, yet it is not in globBenutzerDBs.
    // The refusal therefore comes on loading and not from a missing entry.
    anlegen(QStringLiteral("Geheim"), {{QStringLiteral("X"), QStringLiteral("Text"), 30}});
    struct Fall {
        const char* archiv;
        const char* meldung;
        const char* titel;
    };
    const std::vector<Fall> faelle = {
        {"POST",
         "Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.\r\nMailarchive können nicht verändert "
         "werden.",
         "Hinweis"},
        {"CD", "Die Datenbank ist schreibgeschützt und kann nicht verändert werden.", "Schreibgeschützte Datenbank"},
        {"GEHEIM", "Sie haben keine Rechte für den Zugriff auf diese Datenbank.", "Zugriff verweigert"},
    };
    // Both windows must refuse in the same way. They share the control names Combo1 and ListView1,
    // so the helpers work on either through the QDialog pointer, and the first window is destroyed
    // before the second is built.
    for (int fenster = 0; fenster < 2; ++fenster) {
        std::unique_ptr<QDialog> f;
        if (fenster == 0)
            f = std::make_unique<frmDBChange>();
        else
            f = std::make_unique<frmDBChange2>();
        f->show();
        auto* combo = finde<QComboBox>(f.get(), QStringLiteral("Combo1"));
        // Before any archive was loaded the combo falls back to its caption.
        {
            testhilfe::UiScript ui;
            ui.meldung(QString::fromUtf8(faelle[0].meldung), 0, QString::fromUtf8(faelle[0].titel), vbExclamation);
            laden(*f, QStringLiteral("POST"));
            EXPECT_EQ(combo->currentText(), QString());
        }
        laden(*f, QStringLiteral("ABLAGE"));
        for (const Fall& fall : faelle) {
            SCOPED_TRACE(std::to_string(fenster) + fall.archiv);
            testhilfe::UiScript ui;
            ui.meldung(QString::fromUtf8(fall.meldung), 0, QString::fromUtf8(fall.titel), vbExclamation);
            // laden() has already switched the combo to the refused archive, so finding ABLAGE in
            // it afterwards proves that the window set it back itself.
            laden(*f, QString::fromUtf8(fall.archiv));
            EXPECT_FALSE(ui.offen());
            EXPECT_EQ(combo->currentText(), QStringLiteral("ABLAGE"));
            EXPECT_EQ(liste(*f).size(), 3);
            EXPECT_EQ(core::globDBDatei, ablageDatei);
        }
    }
}

// Adds an archive with three short field names of different types. The base SetUp() has to run
// first, because anlegen() needs the folder it creates.
class Reihenfolge : public StrukturFenster {
protected:
    void SetUp() override {
        StrukturFenster::SetUp();
        datei = anlegen(QStringLiteral("Ablage"), {{QStringLiteral("A"), QStringLiteral("Text"), 30},
                                                   {QStringLiteral("B"), QStringLiteral("Zahl"), 0},
                                                   {QStringLiteral("C"), QStringLiteral("Datum"), 0}});
        dao::Database db = dao::openDatabase(datei, kKennwort);
        // The date literal is read as month, day, year: #3-5-2024# comes back as 5 March 2024 in
        // the move test.
        db.execute(QStringLiteral("INSERT INTO Archivdaten (A, B, C) VALUES ('eins', 1, #3-5-2024#)"));
    }
    QString datei;
};

// Positions in this window count from 1, so the row at index 2 shows a 3. The targets fall into
// three groups: outside the table, inside it but behind the user fields, and among the user
// fields.
TEST_F(Reihenfolge, FeldVerschiebenNurInnerhalbDerBenutzerfelder) {
    frmDBChange2 f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral(" Feldreihenfolge ändern"));
    laden(f, QStringLiteral("ABLAGE"));
    EXPECT_EQ(liste(f), QStringList({"A|Text|30", "B|Zahl|", "C|Datum|"}));
    zeileKlicken(f, 2);
    EXPECT_EQ(finde<QLineEdit>(&f, QStringLiteral("Text1"))->text(), QStringLiteral("C"));
    EXPECT_EQ(finde<QLineEdit>(&f, QStringLiteral("Text3"))->text(), QStringLiteral("3"));

    // Out of range: nothing moves; behind the user fields: the message.
    for (const char* p : {"0", "", "11"}) {
        // The table has 3 + 7 = 10 columns. 0 and an empty text lie before the first, 11 lies
        // behind the last; no message is expected for them.
        SCOPED_TRACE(p);
        tippe(&f, QStringLiteral("Text4"), QString::fromLatin1(p));
        klicke(&f, QStringLiteral("xpButton5"));
        EXPECT_EQ(spalten(datei), QStringList({"A", "B", "C"}) + kSystem);
    }
    for (const char* p : {"4", "10"}) {
        SCOPED_TRACE(p);
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Die neue Feldposition kann nicht höher sein, als die Anzahl der Felder."), 0,
                   QStringLiteral("Fehler"), vbExclamation);
        // 4 is the first position behind the user fields and 10 the last column, so both ends of
        // the refused range are covered. The rejected number stays in Text4.
        zeileKlicken(f, 2);
        tippe(&f, QStringLiteral("Text4"), QString::fromLatin1(p));
        klicke(&f, QStringLiteral("xpButton5"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(finde<QLineEdit>(&f, QStringLiteral("Text4"))->text(), QString::fromLatin1(p));
        EXPECT_EQ(spalten(datei), QStringList({"A", "B", "C"}) + kSystem);
    }

    zeileKlicken(f, 2);
    // Moving C from 3 to 1 pushes A and B back by one place, giving C, A, B.
    tippe(&f, QStringLiteral("Text4"), QStringLiteral("1"));
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_EQ(spalten(datei), QStringList({"C", "A", "B"}) + kSystem);
    EXPECT_EQ(liste(f), QStringList({"C|Datum|", "A|Text|30", "B|Zahl|"}));
    EXPECT_TRUE(finde<QLineEdit>(&f, QStringLiteral("Text3"))->text().isEmpty());
    EXPECT_TRUE(finde<QLineEdit>(&f, QStringLiteral("Text4"))->text().isEmpty());
    // The field stays chosen: it moves again.
    tippe(&f, QStringLiteral("Text4"), QStringLiteral("2"));
    // No row is clicked in between. C goes from 1 to 2 and A closes up, giving A, C, B.
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_EQ(spalten(datei), QStringList({"A", "C", "B"}) + kSystem);
    dao::Database db = dao::openDatabase(datei, kKennwort);
    // SELECT * delivers the columns in table order, so index 1 is now C. Finding the date there
    // shows that the values moved along with their columns.
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"));
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("eins"));
    EXPECT_EQ(rs.value(1).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(rs.value(QStringLiteral("DocID")).toInt(), 1);
}

// Deletes two columns: one that stands behind the system fields and is listed only with Check1
// set, and then an ordinary user field. One UiScript serves the whole test, so messages are
// registered in the order in which the clicks bring them up.
TEST_F(Reihenfolge, FeldLoeschenMitNotfalloption) {
    {
        dao::Database db = dao::openDatabase(datei, kKennwort);
        // append() puts A_tmp at the very end, behind Volltext. That makes it column 11 and, with
        // all columns listed, row 10.
        dao::TableDef td = db.tableDefs()[QStringLiteral("Archivdaten")];
        td.fields().append(td.createField(QStringLiteral("A_tmp"), dao::dbText, 10));
    }
    frmDBChange2 f;
    f.show();
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Bitte erst ein Feld auswählen."), 0, QStringLiteral("Fehler"), vbExclamation);
    klicke(&f, QStringLiteral("xpButton1"));
    EXPECT_FALSE(ui.offen());

    laden(f, QStringLiteral("ABLAGE"));
    EXPECT_EQ(liste(f).size(), 3);
    klicke(&f, QStringLiteral("Check1"));
    // Loaded again so that the list follows Check1: 3 user fields, 7 system fields and A_tmp are
    // 11 rows, where 3 were shown before.
    laden(f, QStringLiteral("ABLAGE"));
    ASSERT_EQ(liste(f).size(), 11);
    EXPECT_EQ(liste(f).last(), QStringLiteral("A_tmp|Text|10"));

    // System fields stay: not deleted, not moved among the user fields.
    zeileKlicken(f, 3);
    ui.meldung(QStringLiteral("Das Feld <Notizen> ist ein Systemfeld. Es kann nicht gelöscht werden!"), 0,
               QStringLiteral("Systemfeld!"), vbExclamation);
    klicke(&f, QStringLiteral("xpButton1"));
    ui.meldung(QStringLiteral("Das Feld <Notizen> ist ein Systemfeld."), 0, QStringLiteral("Systemfeld!"));
    tippe(&f, QStringLiteral("Text4"), QStringLiteral("1"));
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_FALSE(ui.offen());

    const QString frage = QStringLiteral(
        "Wollen Sie das Feld <A_tmp> unwiederbringlich löschen?\r\nDabei geht der eventuelle Inhalt des Feldes "
        "verloren!\r\nSind Sie wirklich sicher?");
    zeileKlicken(f, 10);
    // Answering No must leave all 11 columns in place. The row stays chosen, so the next click
    // asks the same question again without another selection.
    ui.meldung(frage, vbNo, QStringLiteral("Feld endgültig löschen"), vbQuestion);
    klicke(&f, QStringLiteral("xpButton1"));
    EXPECT_EQ(spalten(datei).size(), 11);
    ui.meldung(frage, vbYes);
    klicke(&f, QStringLiteral("xpButton1"));
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(spalten(datei), QStringList({"A", "B", "C"}) + kSystem);
    // Check1 is still set, so 3 user fields and 7 system fields remain listed.
    EXPECT_EQ(liste(f).size(), 10);
    EXPECT_TRUE(finde<QLineEdit>(&f, QStringLiteral("Text1"))->text().isEmpty());

    // A user field with its values; the record keeps its number.
    klicke(&f, QStringLiteral("Check1"));
    laden(f, QStringLiteral("ABLAGE"));
    zeileKlicken(f, 0);
    // A piece of the question is enough to match it; here the field name in its brackets shows
    // that the right field is meant.
    ui.meldung(QStringLiteral("<A>"), vbYes);
    klicke(&f, QStringLiteral("xpButton1"));
    EXPECT_EQ(liste(f), QStringList({"B|Zahl|", "C|Datum|"}));
    dao::Database db = dao::openDatabase(datei, kKennwort);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"));
    EXPECT_EQ(rs.value(QStringLiteral("DocID")).toInt(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("B")).toInt(), 1);
    EXPECT_FALSE(rs.fields().contains(QStringLiteral("A")));
}

}  // namespace
