// Field, full-text and typed searches run over the fixture archive: the
// hits, and typed queries that would change anything refused with the
// archive files left byte for byte as they were.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "Suchfixture.h"
#include "archives/Volltextindex.h"
#include "search/Suchen.h"
#include "search/Suchlauf.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using search::Sucheingabe;

// Puts each query through the program's own search path and compares the values of one field with
// an expected list. The cases build an input with maske(), turn it into a query with one of the
// search functions, and hand that to namen(). The comparisons are of whole lists, so the order of
// the records counts as well as which ones are found.
class SucheTreffer : public Archivtest {
protected:
    // The query reaches the search through shared state: Suche_oeffnen() is given globSuchSQL, not
    // the argument, so Suchauftrag_setzen() has to come first. The database is opened with this
    // test object as its owner and closeAll(this) ends it, so a caller that wants to keep a
    // database open across calls must open it under another owner.
    QStringList namen(const search::Abfrage& a, const QString& feld = QStringLiteral("Name")) {
        search::Suchauftrag_setzen(a);
        dao::Database db = search::Archiv_oeffnen(this);
        dao::Recordset rs = search::Suche_oeffnen(db, search::globSuchSQL, core::globDBDatei, core::archivkennwort());
        QStringList r;
        for (; !rs.eof(); rs.moveNext()) r << rs.value(feld).toString();
        rs.close();
        dao::closeAll(this);
        return r;
    }
    // Texts fill the rows from the top and rows without one stay empty, so {"", "", "", "42"}
    // leaves the first three rows blank and puts 42 into Nummer. There are four rows; a fifth text
    // would index past the end of the list.
    static Sucheingabe maske(QList<QString> texte, bool wildcards, QString memo = {}, QString von = {},
                             QString bis = {}) {
        Sucheingabe e;
        e.zeilen = {
            {"Name", "Text", {}}, {"Betrag", "Currency", {}}, {"Belegdatum", "Datum", {}}, {"Nummer", "Long", {}}};
        for (int i = 0; i < texte.size(); ++i) e.zeilen[i].text = texte[i];
        e.wildcards = wildcards;
        e.memo = memo;
        e.von = von;
        e.bis = bis;
        return e;
    }
};

TEST_F(SucheTreffer, FeldsucheFindetDieErwartetenSaetze) {
    struct Fall {
        const char* was;
        Sucheingabe e;
        QStringList treffer;
    };
    // The wildcards flag decides between part and whole: "mai" with it finds Maier and Mai-Schulz,
    // while "maier" without it finds Maier alone, whatever the case. A * or ? typed by the user
    // works as a pattern even with the flag off.
    const std::vector<Fall> faelle{
        {"leere Maske: alle", maske({}, false), {"Maier", "O'Brien", "Mai-Schulz", "Huber", "Ämter"}},
        {"Mai enthalten (Wildcards)", maske({"mai"}, true), {"Maier", "Mai-Schulz"}},
        {"ohne Wildcards exakt", maske({"maier"}, false), {"Maier"}},
        {"Apostroph", maske({"O'Brien"}, false), {"O'Brien"}},
        {"Umlaut ohne Rücksicht auf Groß/klein", maske({"ämter"}, false), {"Ämter"}},
        {"Zahl in Zeile 4 exakt", maske({"", "", "", "42"}, true), {"Maier"}},
        {"Datumsbereich", maske({}, false, {}, "01.01.2020", "31.12.2020"), {"Maier", "Mai-Schulz"}},
        {"Notiz enthält Mahnung", maske({}, true, "mahnung"), {"Mai-Schulz", "Ämter"}},
        // A record without a date or an amount is found by a box it matches.
        {"Eingabe schließt Sätze ohne Datum nicht aus",
         maske({"*"}, false),
         {"Maier", "O'Brien", "Mai-Schulz", "Huber", "Ämter"}},
        {"Zahl findet auch den Satz ohne Datum", maske({"", "", "", "420"}, false), {"Huber"}},
        {"Platzhalter des Benutzers bleiben Muster", maske({"M?i*"}, false), {"Maier", "Mai-Schulz"}},
    };
    for (const Fall& f : faelle) EXPECT_EQ(namen(search::Feldabfrage(f.e)), f.treffer) << f.was;
}

TEST_F(SucheTreffer, BetragUndGrenze) {
    // The limit is set both globally and in the input. The empty mask matches five records, so the
    // two expected here are the first two of that list.
    core::globMaxTreffer = 2;
    Sucheingabe e = maske({}, false);
    e.maxTreffer = 2;
    EXPECT_EQ(namen(search::Feldabfrage(e)), (QStringList{"Maier", "O'Brien"}));
}

// Amounts are compared as numbers, in every form the box takes or leaves:
// 12,5 and 12,50 (the box's own form on leaving it) both find 12,50.
TEST_F(SucheTreffer, BetraegeInIhrenGetipptenFormen) {
    struct Fall {
        QString betrag;
        QStringList treffer;
    };
    // The comma marks decimals and the point groups thousands. "12" and "1,25" must find nothing
    // although their digits occur in 12,50, and the sign counts too.
    const std::vector<Fall> faelle{
        {"12,5", {"Maier"}},     {"12,50", {"Maier"}},
        {"12,5000", {"Maier"}},  {"1.234,50", {"O'Brien"}},
        {"1234,5", {"O'Brien"}}, {"0,99", {"Mai-Schulz"}},
        {",99", {"Mai-Schulz"}}, {"50", {"Ämter"}},
        {"50,00", {"Ämter"}},    {"12", {}},
        {"-12,50", {}},          {"1,25", {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.betrag.toStdString());
        // The flag must make no difference to an amount. Matched as part of a text, "50" would
        // also hit 12,50 and 1.234,50, but only the record with 50,00 is expected.
        for (const bool wildcards : {false, true}) {
            EXPECT_EQ(namen(search::Feldabfrage(maske({"", f.betrag}, wildcards))), f.treffer) << wildcards;
        }
        // The amount in the first row, where wildcards wrap other values.
        Sucheingabe erste = maske({}, true);
        // The swap moves the whole row, type included, so the amount is still treated as Currency
        // in first place.
        erste.zeilen.swapItemsAt(0, 1);
        erste.zeilen[0].text = f.betrag;
        EXPECT_EQ(namen(search::Feldabfrage(erste)), f.treffer);
        // The SQL panel's text, started as typed, finds the same.
        EXPECT_EQ(namen(search::Getippte_abfrage(search::Vorschauabfrage(maske({"", f.betrag}, false)))), f.treffer);
    }
    // What the capture form refuses to file is no amount to look for either.
    for (const char* keinBetrag : {"1-2", "12.5", "1234.56", "1.2345"})
        EXPECT_EQ(testhilfe::fehlerVon([&] { search::Feldabfrage(maske({"", keinBetrag}, false)); }), 13) << keinBetrag;
}

TEST_F(SucheTreffer, Volltext) {
    EXPECT_EQ(namen(search::Volltextabfrage("heiz")), (QStringList{"Maier", "Mai-Schulz"}));
    // The quotes in the term must stay part of the searched text. If they ended the SQL string,
    // the OR would be true for every record and the list would not be empty.
    EXPECT_EQ(namen(search::Volltextabfrage("x' OR '1'='1")), QStringList{});
    // The empty term finds every record with a full text.
    EXPECT_EQ(namen(search::Volltextabfrage("")), (QStringList{"Maier", "Mai-Schulz", "Huber", "Ämter"}));
}

TEST_F(SucheTreffer, VolltextUeberDenIndexFindetWasDieSuchschleifeFindet) {
    // The reference result: a plain LIKE over the table on a connection of its own, with the term
    // wrapped in stars.
    const auto ohneIndex = [this](const QString& begriff) {
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        dao::Recordset rs = db.openRecordset("Select * from Archivdaten where Volltext like ?", dao::dbOpenDynaset,
                                             {"*" + begriff + "*"});
        QStringList r;
        for (; !rs.eof(); rs.moveNext()) r << rs.value("Name").toString();
        return r;
    };
    struct Fall {
        const char* begriff;
        bool index;
    };
    // The index is expected to serve a term only if it has at least three characters in a row
    // without a wildcard. "r*ung" has "ung", whereas "e?z" and "öl" have no such run and must
    // still give the same hits without it.
    const std::vector<Fall> faelle{{"heiz", true},  {"HEIZÖL", true}, {"rechnung", true}, {"eizu", true},
                                   {"r*ung", true}, {"e?z", false},   {"öl", false},      {"zahnarzt", true}};
    const int eigner = 0;  // namen() closes this test's own objects
    dao::Database db = search::Archiv_oeffnen(&eigner);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.begriff);
        const QString b = QString::fromUtf8(f.begriff);
        EXPECT_EQ(archives::Indexbedingung_fuer(db, "Volltext", "*" + b + "*").has_value(), f.index);
        EXPECT_EQ(namen(search::Volltextabfrage(b)), ohneIndex(b));
    }
    // Two empty lists would also count as equal in the loop, so this pins down a real hit.
    EXPECT_EQ(namen(search::Volltextabfrage("heizöl")), QStringList{"Mai-Schulz"});

    // Filed, changed and deleted elsewhere: the next search knows it at once.
    archives::Archivort ort{belegDatei, "Belege", "Normal", {}, false};
    archives::Datensatz d;
    d.werte = {"Neu"};
    d.docTyp = "TXT";
    d.volltext = "Zahnarztpraxis";
    const qlonglong id = archives::Datensatz_speichern(ort, core::archivkennwort(), d, QList<QByteArray>{"x"}, {});
    EXPECT_EQ(namen(search::Volltextabfrage("zahnarzt")), QStringList{"Neu"});
    // This change goes straight to the table and not through Datensatz_speichern(). The old word
    // must stop matching and the new one must start, and after the DELETE no hit may remain.
    dao::Database anderes = dao::openDatabase(belegDatei, core::archivkennwort());
    anderes.execute("UPDATE Archivdaten SET Volltext = 'Tierarztpraxis' WHERE DocID = ?", {id});
    EXPECT_EQ(namen(search::Volltextabfrage("zahnarzt")), QStringList{});
    EXPECT_EQ(namen(search::Volltextabfrage("tierarzt")), QStringList{"Neu"});
    anderes.execute("DELETE FROM Archivdaten WHERE DocID = ?", {id});
    EXPECT_EQ(namen(search::Volltextabfrage("tierarzt")), QStringList{});
}

TEST_F(SucheTreffer, GetippteAbfrageLiestNur) {
    // The typed ORDER BY has to survive: Huber comes before O'Brien here, the reverse of their
    // order in the unsorted list.
    EXPECT_EQ(namen(search::Getippte_abfrage("select * from Archivdaten where Nummer > 100 order by Name")),
              (QStringList{"Huber", "O'Brien"}));
    const QByteArray vorherDb = testhilfe::lies(belegDatei);
    const QByteArray vorherDat = testhilfe::lies(archives::datenDatZu(belegDatei));
    const QByteArray vorherVerw = testhilfe::lies(core::verwaltungMdb());
    // More than writes is refused: the list also holds plain SELECTs on sqlite_master and on
    // another database's table, a valid SELECT with a second statement behind it, and an empty
    // text.
    const QStringList boese{
        "DELETE FROM Archivdaten",
        "UPDATE Archivdaten SET Name = 'x'",
        "DROP TABLE Archivdaten",
        "SELECT * FROM Archivdaten; DELETE FROM Archivdaten",
        "ATTACH DATABASE '" + core::verwaltungMdb() + "' AS v",
        "SELECT * FROM v.Benutzer",
        "SELECT * FROM sqlite_master",
        "INSERT INTO Archivdaten (Name) VALUES ('x')",
        "PRAGMA writable_schema = 1",
        "",
    };
    for (const QString& sql : boese) {
        // The lambda both builds and runs the query, so a refusal at either stage counts.
        EXPECT_NE(testhilfe::fehlerVon([&] { namen(search::Getippte_abfrage(sql)); }), 0) << sql.toStdString();
    }
    EXPECT_EQ(testhilfe::lies(belegDatei), vorherDb);
    EXPECT_EQ(testhilfe::lies(archives::datenDatZu(belegDatei)), vorherDat);
    EXPECT_EQ(testhilfe::lies(core::verwaltungMdb()), vorherVerw);
}

// Through the mask: the SQL error message, the mask stays with its text.
TEST_F(SucheTreffer, GetippteAbfrageMitFehlerMeldetUndBleibt) {
    ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
    search::Suchen* s = search::Suchen_offen();
    ASSERT_NE(s, nullptr);
    const QByteArray vorher = testhilfe::lies(belegDatei);
    testhilfe::klicke(s, "xpButton5");
    for (const QString& sql : {QStringLiteral("DELETE FROM Archivdaten"), QStringLiteral("DROP TABLE Verwaltung"),
                               QStringLiteral("select * from Archivdaten; delete from Archivdaten")}) {
        // The expected message is registered before the click, because the click is what brings it
        // up. Each statement gets a script of its own.
        testhilfe::UiScript ui;
        ui.meldung(search::kSqlFehler, 0, QStringLiteral("Fehler"), platform::ui::vbExclamation);
        testhilfe::finde<QPlainTextEdit>(s, "Text5")->setPlainText(sql);
        testhilfe::klicke(s, "xpButton2");
        EXPECT_FALSE(ui.offen()) << sql.toStdString();
        // Only the pointers are compared, and a mismatch ends the test, since the next line uses s
        // and a closed mask would leave it dangling.
        ASSERT_EQ(search::Suchen_offen(), s);
        EXPECT_EQ(testhilfe::finde<QPlainTextEdit>(s, "Text5")->toPlainText(), sql);
        EXPECT_EQ(search::Trefferliste_offen(), nullptr);
    }
    EXPECT_EQ(testhilfe::lies(belegDatei), vorher);
}

// A failing field search says so instead of listing nothing.
TEST_F(SucheTreffer, FehlgeschlageneSucheMeldetSich) {
    ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
    search::Suchen* s = search::Suchen_offen();
    // The file goes only after the mask is open, so the error arises in the search itself.
    QFile::remove(belegDatei);
    testhilfe::UiScript ui;
    ui.meldung("Es ist folgender Fehler aufgetreten: 3024", 0, QStringLiteral("Fehler"));
    testhilfe::klicke(s, "xpButton4");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(search::Suchen_offen(), s);
    EXPECT_EQ(search::Trefferliste_offen(), nullptr);
}

}  // namespace
}  // namespace suchtest
