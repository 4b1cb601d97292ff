/*
 * Drives the quick-text dialog core::Texterfassung through its controls on a freshly set up
 * Verwaltung.mdb, and tests Schnelltexte_lesen, the reader of its import format, by itself. Tests
 * seed rows with eintrag(), operate the dialog, then compare tabelle(), what is stored, with
 * liste(), what the grid shows. Message boxes and file dialogs are answered by a UiScript, so an
 * answer must be queued before the click that needs it. The chosen text leaves the dialog through
 * core::globSchnelltext.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

#include "core/Einrichtung.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Texterfassung.h"
#include "core/Verwaltung.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Ui.h"
#include "support/TestSupport.h"

using namespace testhilfe;
using platform::grid::DataGrid;
namespace dao = platform::dao;
namespace ui = platform::ui;

namespace {

TEST(SchnelltexteLesen, ListInputRules) {
    // A comma, CR, LF or CR LF ends an item, and blanks around an unquoted item are dropped: "a,
    // b\n c\rd" gives a, b, c, d. A comma before the line end yields one more, empty item. Inside
    // quotes, commas and line breaks belong to the text and a doubled quote stands for one. Bytes
    // above 127 are read in a single-byte encoding, where C4 is "Ä".
    struct Fall {
        const char* inhalt;
        QStringList items;
    } faelle[] = {
        {"", {}},
        {"Apfel\r\n1\r\nBirne\r\n0\r\n", {"Apfel", "1", "Birne", "0"}},
        {"a, b\n c\rd", {"a", "b", "c", "d"}},
        {"\"x, y\"  ,z\r\n", {"x, y", "z"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a,\r\n", {"a", ""}},
        {"ende  \r\n", {"ende"}},
        {"\xC4pfel\r\n", {QStringLiteral("Äpfel")}},
        {"\"er sagte \"\"ja\"\", dann\"\r\n\"\"\"\"\r\n", {"er sagte \"ja\", dann", "\""}},
        {"\"zwei\r\nZeilen\"\r\n", {"zwei\r\nZeilen"}},
    };
    for (const auto& f : faelle) EXPECT_EQ(core::Schnelltexte_lesen(QByteArray(f.inhalt)), f.items) << f.inhalt;
}

class Schnelltext : public ::testing::Test {
protected:
    void SetUp() override {
        // Setup creates Verwaltung.mdb, so it must succeed before the database can be opened.
        const core::Einrichtung e = core::Programmordner_einrichten(ordner.pfad());
        ASSERT_EQ(e.ergebnis, core::Einrichtungsergebnis::Eingerichtet) << e.meldung.toStdString();
        db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        // A value no test expects: an empty result later proves that the dialog cleared the
        // global, not that it was empty from the start.
        core::globSchnelltext = QStringLiteral("alt");
    }
    void TearDown() override { db.close(); }

    // Writes past the dialog, with bound parameters, so commas, quotes, blanks and empty texts
    // arrive unchanged.
    void eintrag(const QString& text, const QString& favorit) {
        db.execute(QStringLiteral("INSERT INTO Texterfassung (Texteintrag, Favorit) VALUES (?, ?)"), {text, favorit});
    }
    // Texteintrag=Favorit of every row, ordered by text.
    QStringList tabelle() {
        // Sorting by Favorit as well gives rows with equal texts a fixed order, so the lists can
        // be compared directly.
        QStringList r;
        dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT * from Texterfassung order by Texteintrag, Favorit"));
        for (; !rs.eof(); rs.moveNext())
            r << rs.value(QStringLiteral("Texteintrag")).toString() + "=" +
                     rs.value(QStringLiteral("Favorit")).toString();
        return r;
    }
    // Reads the grid and not the table, so it shows what the current tab lists. Rows and columns
    // of the grid count from 1; the text is in column 2.
    static QStringList liste(QWidget& d) {
        auto* g = finde<DataGrid>(&d, "Grid1");
        QStringList r;
        for (long i = 1; i <= g->Rows(); ++i) r << g->text(i, 2);
        return r;
    }
    // zeile counts from 1, the view's model from 0: row 3 is model row 2, and model column 1 is
    // grid column 2. The row must be visible in the view, since the click goes to its place on
    // screen.
    static void zeileKlicken(QWidget& d, int zeile, bool doppelt = false) {
        auto* v = finde<DataGrid>(&d, "Grid1")->view();
        const QRect rect = v->visualRect(v->model()->index(zeile - 1, 1));
        if (doppelt) {
            // A plain click comes first, so the row is already current when the double click
            // arrives.
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
        }
    }
    static QTabBar* tabs(QWidget& d) { return finde<QTabBar>(&d, "TabStrip1"); }

    // Declared before db, so it is destroyed after the connection.
    Programmordner ordner;
    dao::Database db;
};

TEST_F(Schnelltext, EmptyTableOpensOnAllWithPrefillAndOkGivesNothing) {
    UiScript ui;
    // The callback is queued first, because Texterfassung_zeigen returns only after the dialog has
    // closed; xpButton2, OK, closes it.
    ui.dialog("Texterfassung", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Text-Schnellerfassung");
        EXPECT_EQ(tabs(d)->currentIndex(), 0);
        // Tab 0 lists everything, 1 to 26 are the letters A to Z and 27 holds the favourites.
        EXPECT_EQ(tabs(d)->count(), 28);
        EXPECT_EQ(tabs(d)->tabText(27), "Favoriten");
        EXPECT_TRUE(liste(d).isEmpty());
        EXPECT_EQ(finde<QLineEdit>(&d, "Text1")->text(), "Vorgabe");
        klicke(&d, "xpButton2");
    });
    // OK hands back the chosen row, not the content of Text1: the pre-fill is lost when no row is
    // current.
    EXPECT_EQ(core::Texterfassung_zeigen(QStringLiteral("Vorgabe")), QString());
    EXPECT_FALSE(ui.offen());
}

// The list shows its one column, Texteintrag, over the whole width: a
// text of 100 characters is not cut beside free room.
TEST_F(Schnelltext, TexteintragSoBreitWieDieListe) {
    eintrag(QString(100, QLatin1Char('W')), "0");
    core::Texterfassung d({});
    d.show();
    // The column width is settled by layout and resize events, which must have run before it is
    // measured.
    QCoreApplication::processEvents();
    auto* v = finde<DataGrid>(&d, "Grid1")->view();
    QList<int> gezeigt;
    // Hidden columns still count in the model, so they are filtered out here.
    for (int c = 0; c < v->model()->columnCount(); ++c)
        if (!v->isColumnHidden(c)) gezeigt << c;
    ASSERT_EQ(gezeigt.size(), 1);
    EXPECT_EQ(v->columnWidth(gezeigt[0]), v->viewport()->width());
}

TEST_F(Schnelltext, FavouritesFirstLettersFilterAndChoice) {
    eintrag("Birne", "1");
    eintrag("apfel", "0");
    eintrag("Avocado", "0");
    eintrag("1 Zahl", "0");
    core::Texterfassung d(QStringLiteral("Vorgabe"));
    d.show();
    // One favourite is enough to open the dialog on the last tab instead of tab 0.
    EXPECT_EQ(tabs(d)->currentIndex(), 27);
    EXPECT_EQ(liste(d), QStringList({"Birne"}));
    EXPECT_EQ(finde<QLineEdit>(&d, "Text1")->text(), "Vorgabe");

    tabs(d)->setCurrentIndex(1);  // "A"
    // The letter filter and the order ignore case: "apfel" is found under "A" and stands before
    // "Avocado".
    EXPECT_EQ(liste(d), QStringList({"apfel", "Avocado"}));
    tabs(d)->setCurrentIndex(0);
    EXPECT_EQ(liste(d), QStringList({"1 Zahl", "apfel", "Avocado", "Birne"}));

    // Ticking the flag stores it at once; the row's text comes back on a double click.
    zeileKlicken(d, 3);
    auto* check = finde<QCheckBox>(&d, "Check1");
    EXPECT_FALSE(check->isChecked());
    // The click goes near the left edge, onto the box itself; the middle of a wide check box may
    // lie beyond its caption.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    // Row 3 of "1 Zahl", "apfel", "Avocado", "Birne" was clicked, so the flag belongs to
    // "Avocado".
    EXPECT_TRUE(tabelle().contains("Avocado=1"));
    zeileKlicken(d, 4);
    // The box follows the current row: "Birne" in row 4 was stored as a favourite.
    EXPECT_TRUE(check->isChecked());
    zeileKlicken(d, 3, true);
    EXPECT_EQ(core::globSchnelltext, "Avocado");
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(Schnelltext, ClearingFlagKeepsRowUntilReloadAndCancelReturnsNothing) {
    eintrag("Birne", "1");
    core::Texterfassung d({});
    d.show();
    zeileKlicken(d, 1);
    auto* check = finde<QCheckBox>(&d, "Check1");
    ASSERT_TRUE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    // The table changes at once, but the favourites tab is not reloaded, so "Birne" stays listed
    // although its flag is now 0.
    EXPECT_EQ(tabelle(), QStringList({"Birne=0"}));
    EXPECT_EQ(liste(d), QStringList({"Birne"}));
    klicke(&d, "xpButton3");
    // A row is current here, and still Cancel yields an empty text.
    EXPECT_EQ(core::globSchnelltext, QString());
}

TEST_F(Schnelltext, NewEntryLeavesNoRowCurrentSoOkAndDeleteDoNothing) {
    UiScript ui;
    core::Texterfassung d({});
    d.show();
    // Text1 is the source of a new entry; saving clears it and reloads the list in sorted order.
    klicke(&d, "xpButton1");  // empty Text1: nothing
    EXPECT_TRUE(tabelle().isEmpty());
    tippe(&d, "Text1", "Zwetschge");
    klicke(&d, "xpButton1");
    tippe(&d, "Text1", "Apfel");
    klicke(&d, "xpButton1");
    EXPECT_EQ(tabelle(), QStringList({"Apfel=0", "Zwetschge=0"}));
    EXPECT_EQ(liste(d), QStringList({"Apfel", "Zwetschge"}));
    EXPECT_EQ(finde<QLineEdit>(&d, "Text1")->text(), QString());

    // The question appears although no row is current. Even "Yes" then removes nothing, and OK
    // below returns an empty text.
    ui.meldung("Soll der markierte Eintrag entfernt werden?", ui::vbYes, QStringLiteral("Frage"), ui::vbQuestion);
    klicke(&d, "xpButton4");
    EXPECT_EQ(tabelle().size(), 2);
    klicke(&d, "xpButton2");
    EXPECT_EQ(core::globSchnelltext, QString());
}

TEST_F(Schnelltext, DeleteOneAndDeleteAll) {
    eintrag("Apfel", "0");
    eintrag(" ", "0");
    eintrag("Birne", "1");
    UiScript ui;
    core::Texterfassung d({});
    d.show();
    // "Birne" is a favourite, so the dialog opened on tab 27; the row numbers below refer to the
    // full list.
    tabs(d)->setCurrentIndex(0);
    zeileKlicken(d, 3);  // "Birne" after the blank text and "Apfel"
    ui.meldung("Soll der markierte Eintrag entfernt werden?", ui::vbNo);
    klicke(&d, "xpButton4");
    EXPECT_EQ(tabelle().size(), 3);
    // The row is chosen afresh, so the second attempt does not rely on what "No" left current.
    zeileKlicken(d, 3);
    ui.meldung("Soll der markierte Eintrag entfernt werden?", ui::vbYes);
    klicke(&d, "xpButton4");
    EXPECT_EQ(tabelle(), QStringList({" =0", "Apfel=0"}));

    tabs(d)->setCurrentIndex(27);
    ui.meldung("Sollen wirklich alle Einträge entfernt werden?", ui::vbNo, QStringLiteral("Frage"));
    klicke(&d, "xpButton7");
    // Deleting all concerns the whole table, so the dialog shows tab 0; it stays there after "No",
    // with both entries listed.
    EXPECT_EQ(tabs(d)->currentIndex(), 0);
    EXPECT_EQ(liste(d).size(), 2);
    ui.meldung("Sollen wirklich alle Einträge entfernt werden?", ui::vbYes);
    klicke(&d, "xpButton7");
    EXPECT_TRUE(tabelle().isEmpty());
    EXPECT_FALSE(ui.offen());
}

TEST_F(Schnelltext, ExportWritesPairsAndBothImportsReadThem) {
    eintrag("Birne", "0");
    eintrag("Apfel", "1");
    const QString datei = ordner.datei("SchnellTexte.txt");
    UiScript ui;
    core::Texterfassung d({});
    d.show();
    ui.datei({datei});
    klicke(&d, "xpButton6");
    ASSERT_EQ(ui.dateiDialoge().size(), 1u);
    EXPECT_EQ(ui.dateiDialoge()[0].dateiname, "SchnellTexte.txt");
    // "Apfel" is a favourite, so the dialog opened on tab 27. The export changes to tab 0, which
    // is why the file also holds "Birne".
    EXPECT_EQ(tabs(d)->currentIndex(), 0);
    // Two lines per entry, first the text, then its flag, in the order of the list.
    EXPECT_EQ(lies(datei), QByteArray("Apfel\r\n1\r\nBirne\r\n0\r\n"));

    ui.datei({datei});
    klicke(&d, "xpButton5");
    // xpButton5 takes every item as a text of its own with flag 0 and adds to what is there. The
    // file's four items "Apfel", "1", "Birne" and "0" join the two old rows, which makes six.
    EXPECT_EQ(tabelle(), QStringList({"0=0", "1=0", "Apfel=0", "Apfel=1", "Birne=0", "Birne=0"}));
    db.execute(QStringLiteral("DELETE FROM Texterfassung"));
    ui.datei({datei});
    // xpButton8 reads the same file in pairs of text and flag, so the original two rows return.
    klicke(&d, "xpButton8");
    EXPECT_EQ(tabelle(), QStringList({"Apfel=1", "Birne=0"}));

    // A cancelled file dialog leaves the table as it was.
    ui.dateiAbbrechen();
    klicke(&d, "xpButton5");
    EXPECT_EQ(tabelle().size(), 2);
    EXPECT_FALSE(ui.offen());
}

// What the export writes, "Import Vellura" reads back as it was: texts with
// commas (one sorting first), quotes, blanks around them and an empty text,
// each with its flag.
TEST_F(Schnelltext, ExportUndPaarimportGebenDieTabelleZurueck) {
    // Different reasons for quoting: a comma, quotes inside or at the start, and blanks at the
    // ends, which the reader would otherwise drop. "Apfel" and "Grüße" need none.
    const QList<QPair<QString, QString>> eintraege{
        {"Aa, bb", "1"},
        {"Rot, gelb", "0"},
        {"Er sagte \"Hallo\"", "1"},
        {"\"Zitat\", sagt er", "0"},
        {"", "0"},
        {" vorn und hinten ", "1"},
        {"Apfel", "1"},
        {"Grüße", "0"},
    };
    for (const auto& [text, favorit] : eintraege) eintrag(text, favorit);
    // Taken through the sorted query, so the comparison at the end does not depend on the order in
    // which rows were inserted.
    const QStringList vorher = tabelle();
    const QString datei = ordner.datei("SchnellTexte.txt");
    UiScript ui;
    core::Texterfassung d({});
    d.show();
    ui.datei({datei});
    klicke(&d, "xpButton6");
    const QByteArray roh = lies(datei);
    // Only what the reader would change is quoted; plain texts stay as they were written before.
    for (const char* zeilen :
         {"\r\n\"Aa, bb\"\r\n1\r\n", "\r\n\"\"\"Zitat\"\", sagt er\"\r\n0\r\n", "\r\n\" vorn und hinten \"\r\n1\r\n",
          "\r\nApfel\r\n1\r\n", "\r\n\"Er sagte \"\"Hallo\"\"\"\r\n1\r\n"})
        EXPECT_TRUE(roh.contains(zeilen)) << zeilen;
    // The empty text sorts first and is written as an empty line. That is why the searches above
    // may begin with CR LF: no other text stands at the very start of the file.
    EXPECT_TRUE(roh.startsWith("\r\n0\r\n")) << "der leere Text zuerst";
    // FC and DF are "ü" and "ß" in the file's single-byte encoding. The literal is split because a
    // following "e" would be taken as another digit of the hex escape.
    EXPECT_TRUE(
        roh.contains("\r\nGr\xFC\xDF"
                     "e\r\n0\r\n"));
    db.execute(QStringLiteral("DELETE FROM Texterfassung"));
    ui.datei({datei});
    klicke(&d, "xpButton8");
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(ui.meldungen().empty());
    EXPECT_EQ(tabelle(), vorher);
}

TEST_F(Schnelltext, ExportOfEmptyListDoesNothing) {
    eintrag("Birne", "0");
    UiScript ui;  // no file dialog expected
    core::Texterfassung d({});
    d.show();
    // The table has an entry but none under "Z". The export looks at the shown list first and ends
    // before it would change to tab 0 or ask for a file.
    tabs(d)->setCurrentIndex(26);  // "Z"
    klicke(&d, "xpButton6");
    EXPECT_EQ(tabs(d)->currentIndex(), 26);
}

TEST_F(Schnelltext, ImportSplitsAtCommaAndReportsIncompletePair) {
    const QString datei = ordner.datei("liste.txt");
    // Read as "Rot", "gelb", an empty item and "Blau". This import stores the empty one as a
    // single blank, whereas the pair import keeps it empty.
    schreibe(datei, "Rot, gelb\r\n\r\nBlau\r\n");
    UiScript ui;
    core::Texterfassung d({});
    d.show();
    ui.datei({datei});
    klicke(&d, "xpButton5");
    EXPECT_EQ(tabelle(), QStringList({" =0", "Blau=0", "gelb=0", "Rot=0"}));

    db.execute(QStringLiteral("DELETE FROM Texterfassung"));
    // Three items: the first pair is stored, then "Zwei" has no partner and the message appears.
    // The pair already written stays; the import is not rolled back.
    schreibe(datei, "Eins\r\n1\r\nZwei\r\n");
    ui.datei({datei});
    ui.meldung("Beim Import ist ein Fehler aufgetreten", 0, QStringLiteral("62"), ui::vbExclamation);
    klicke(&d, "xpButton8");
    EXPECT_EQ(tabelle(), QStringList({"Eins=1"}));

    // A file that does not exist ends in the same message; the title carries the error number and
    // tells the cases apart.
    ui.datei({ordner.datei("fehlt.txt")});
    ui.meldung("Beim Import ist ein Fehler aufgetreten", 0, QStringLiteral("53"));
    klicke(&d, "xpButton5");
    EXPECT_FALSE(ui.offen());
}

// The pair import stores what the file holds: an empty text stays empty, and
// a text with a comma shifts the pairing of everything after it.
TEST_F(Schnelltext, PaarimportNimmtLeereTexteUndVerschobenePaare) {
    const QString datei = ordner.datei("paare.txt");
    // In "verschoben" the comma makes five items: Apfel, rot, 1, Birne, 0. The pairs are Apfel=rot
    // and 1=Birne, and the 0 left over causes the message. "langer Wert" splits into three items,
    // so one pair is stored and one item remains. An even number of items raises no message,
    // whatever the flag's text is.
    struct Fall {
        const char* was;
        const char* inhalt;
        QStringList tabelle;
        bool meldung;  // the odd item at the end
    };
    const Fall faelle[] = {
        {"leerer Text", "\r\n1\r\nBirne\r\n0\r\n", {"=1", "Birne=0"}, false},
        {"verschoben", "Apfel, rot\r\n1\r\nBirne\r\n0\r\n", {"1=Birne", "Apfel=rot"}, true},
        {"langer Wert", "Eins\r\nein Wert, der kein Favorit ist\r\n", {"Eins=ein Wert"}, true},
        {"Wert ohne Komma", "Zwei\r\nkein Favorit\r\n", {"Zwei=kein Favorit"}, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        db.execute(QStringLiteral("DELETE FROM Texterfassung"));
        schreibe(datei, f.inhalt);
        UiScript ui;
        // A new dialog per case, so no list or selection carries over from the one before.
        core::Texterfassung d({});
        d.show();
        ui.datei({datei});
        if (f.meldung) ui.meldung("Beim Import ist ein Fehler aufgetreten", 0, QStringLiteral("62"), ui::vbExclamation);
        klicke(&d, "xpButton8");
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(tabelle(), f.tabelle);
    }
}

// A Verwaltung.mdb made before the quick-text table took every pair is widened
// in place; its texts stay.
TEST_F(Schnelltext, AlteSchnelltexttabelleWirdErweitert) {
    // The fixture's connection is closed while the table is replaced and opened again after the
    // update.
    db.close();
    {
        dao::Database alt = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        // The present table is replaced by the narrow layout: 100 characters for the text and one
        // for the flag.
        alt.tableDefs().remove(QStringLiteral("Texterfassung"));
        dao::TableDef td = alt.createTableDef(QStringLiteral("Texterfassung"));
        dao::Field n = td.createField(QStringLiteral("Nummer"), dao::dbLong);
        n.setAttributes(dao::dbAutoIncrField);
        td.fields().append(n);
        td.fields().append(td.createField(QStringLiteral("Texteintrag"), dao::dbText, 100));
        td.fields().append(td.createField(QStringLiteral("Favorit"), dao::dbText, 1));
        alt.tableDefs().append(td);
        alt.execute(QStringLiteral("INSERT INTO Texterfassung (Texteintrag, Favorit) VALUES ('Apfel', '1')"));
        alt.close();
    }
    {
        dao::Database v = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        core::Verwaltung_aktualisieren(v);
        core::Verwaltung_aktualisieren(v);  // a second run changes nothing
        v.close();
    }
    db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
    const dao::Fields fs = db.tableDefs()[QStringLiteral("Texterfassung")].fields();
    // Widening keeps the fields in their old order, so code that addresses grid columns by number
    // still fits.
    EXPECT_EQ(fs.names(), QStringList({"Nummer", "Texteintrag", "Favorit"}));
    EXPECT_TRUE(fs[QStringLiteral("Texteintrag")].allowZeroLength());
    EXPECT_EQ(fs[QStringLiteral("Favorit")].size(), 255);
    // This row needs both changes: an empty text, and a flag of ten characters where one was the
    // limit.
    eintrag("", "verschoben");
    EXPECT_EQ(tabelle(), QStringList({"=verschoben", "Apfel=1"}));
}

// Escape asks only for a new text typed and not saved as an entry: the
// caller's pre-fill untouched, or a text just saved, closes at once. "Nein"
// keeps the dialog with the typed text.
TEST_F(Schnelltext, EscapeFragtNurNachUngespeichertemText) {
    const QString frage = QStringLiteral("Wollen Sie die Eingaben verwerfen?");
    const struct {
        const char* fall;
        const char* vorgabe;
        const char* tippen;  // nullptr: nothing typed
        bool speichern;
        bool fragt;
    } faelle[] = {
        {"Vorgabe unberührt", "Miete", nullptr, false, false},
        {"nichts getippt", "", nullptr, false, false},
        {"neuer Text", "", "Mietvertrag", false, true},
        {"Vorgabe geändert", "Miete", "Mietvertrag", false, true},
        {"gespeichert", "", "Mietvertrag", true, false},
    };
    // Each case builds its own dialog, because Escape closes it at the end.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        core::Texterfassung d(QString::fromUtf8(f.vorgabe));
        d.show();
        auto* text1 = finde<QLineEdit>(&d, "Text1");
        if (f.tippen) tippe(&d, "Text1", f.tippen);
        // Saving empties Text1, so nothing unsaved remains to ask about.
        if (f.speichern) klicke(&d, "xpButton1");
        UiScript ui;
        if (f.fragt) {
            // "No" is tried first and must leave dialog and text alone; the "Yes" queued after it
            // answers the Escape below.
            ui.meldung(frage, ui::vbNo, QStringLiteral("Wichtige Frage"), ui::vbQuestion);
            QTest::keyClick(text1, Qt::Key_Escape);
            EXPECT_FALSE(ui.offen());
            ASSERT_TRUE(d.isVisible());
            EXPECT_EQ(text1->text(), QString::fromUtf8(f.tippen));
            ui.meldung(frage, ui::vbYes);
        }
        // For the cases that ask, this is the second Escape; for the others it is the first and
        // closes without a question.
        QTest::keyClick(text1, Qt::Key_Escape);
        EXPECT_FALSE(ui.offen());
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(core::globSchnelltext, QString());
    }
}

}  // namespace
