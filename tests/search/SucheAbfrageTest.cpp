// The SQL texts of the search, exactly as the hit lists and the SQL panel
// get them, and the bound form that runs.
#include <gtest/gtest.h>

#include "search/Suchabfrage.h"
#include "support/TestSupport.h"

using search::Sucheingabe;
using search::Suchzeile;

namespace {

// Fills the boxes by position: texte[0] goes to Name and texte[3] to Nummer, and a shorter list
// leaves the remaining boxes empty. The list must not be longer than the four rows, because the
// loop indexes e.zeilen without a check.
Sucheingabe maske(QList<QString> texte, bool wildcards = false, int max = 0, QString memo = {}, QString von = {},
                  QString bis = {}) {
    // Rows of the fixture archive's layout: Name Text, Betrag Currency,
    // Belegdatum Datum, Nummer Long.
    static const QList<Suchzeile> felder{
        {"Name", "Text", {}}, {"Betrag", "Currency", {}}, {"Belegdatum", "Datum", {}}, {"Nummer", "Long", {}}};
    Sucheingabe e;
    // The input gets its own copy of the rows, so the texts written below do not reach the static
    // list and each call starts with empty boxes.
    e.zeilen = felder;
    for (int i = 0; i < texte.size(); ++i) e.zeilen[i].text = texte[i];
    e.wildcards = wildcards;
    e.maxTreffer = max;
    e.memo = memo;
    e.von = von;
    e.bis = bis;
    return e;
}

// Only filled boxes give conditions: an empty one would exclude every record
// whose field is Null.
TEST(SucheAbfrage, FeldsucheUndVorschauTexte) {
    // feld is the Jet text expected from Feldabfrage, vorschau the one from Vorschauabfrage for
    // the same input. Only the first puts field names in brackets, and for a Long row only the
    // preview wraps the value in asterisks.
    struct Fall {
        const char* was;
        Sucheingabe e;
        QString feld, vorschau;
    };
    // The double blank after Select belongs to the expected text, since the comparison below is
    // exact. The cases without any condition spell out their whole text because they have no
    // where.
    const QString kopf = QStringLiteral("Select  * from Archivdaten where ");
    // Dates are typed day first and expected month first without leading zeros: 02.03.2020 becomes
    // #3-2-2020#. A Currency box is compared with = as a number, so 1.234,50 becomes 1234.5 and
    // gets no asterisks even with wildcards on.
    const std::vector<Fall> faelle{
        {"leere Maske mit Grenze", maske({}, false, 25), "SELECT TOP  25 * from Archivdaten",
         "Select TOP  25 * from Archivdaten"},
        {"leere Maske ohne Grenze", maske({}), "SELECT  * from Archivdaten", "Select  * from Archivdaten"},
        {"Text in Zeile 1 mit Wildcards", maske({"Mai"}, true), kopf + "[Name] like '*Mai*'",
         kopf + "Name like '*Mai*'"},
        {"Zahl in Zeile 4 nie umhüllt, in der Vorschau doch", maske({"", "", "", "42"}, true),
         kopf + "[Nummer] like '42'", kopf + "Nummer like '*42*'"},
        {"Apostroph verdoppelt, ohne Wildcards", maske({"O'Brien"}), kopf + "[Name] like 'O''Brien'",
         kopf + "Name like 'O''Brien'"},
        {"Bereich und Notiz", maske({}, true, 0, "Mahnung", "01.01.2020", "31.12.2020"),
         kopf + "[Belegdatum] between #1-1-2020# AND #12-31-2020# and Notizen like '*Mahnung*'",
         kopf + "Belegdatum between #1-1-2020# AND #12-31-2020# and Notizen like '*Mahnung*'"},
        {"nur von: nach oben offen", maske({}, false, 0, {}, "02.03.2020"), kopf + "[Belegdatum] >= #3-2-2020#",
         kopf + "Belegdatum >= #3-2-2020#"},
        {"nur bis: nach unten offen", maske({"Maier"}, false, 0, {}, {}, "31.12.2020"),
         kopf + "[Name] like 'Maier' and [Belegdatum] <= #12-31-2020#",
         kopf + "Name like 'Maier' and Belegdatum <= #12-31-2020#"},
        {"Betrag in Zeile 2 mit Wildcards: als Zahl", maske({"", "1.234,50"}, true), kopf + "[Betrag] = 1234.5",
         kopf + "Betrag = 1234.5"},
        {"Betrag mit vier Stellen", maske({"", "1,2346"}), kopf + "[Betrag] = 1.2346", kopf + "Betrag = 1.2346"},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(search::Feldabfrage(f.e).jet, f.feld) << f.was;
        EXPECT_EQ(search::Vorschauabfrage(f.e), f.vorschau) << f.was;
    }
}

// Conditions follow the order of the rows, so a date row in first place puts its range before the
// text condition. The row's own text stays empty here; the range comes from von and bis alone.
TEST(SucheAbfrage, DatumszeileZuerstUndMailarchiv) {
    Sucheingabe e;
    e.zeilen = {{"Datum", "Datum", {}}, {"Betreff", "Text", "Rechnung"}};
    e.von = "01.01.2020";
    e.bis = "31.12.2020";
    e.mail = true;
    EXPECT_EQ(search::Feldabfrage(e).jet,
              "Select  * from Archivdaten where [Datum] between #1-1-2020# AND #12-31-2020# and [Betreff] like "
              "'Rechnung'");
    // With mail set, the note box searches Mailinhalt instead of Notizen, and its condition still
    // comes last.
    e.memo = "Termin";
    EXPECT_EQ(search::Feldabfrage(e).jet,
              "Select  * from Archivdaten where [Datum] between #1-1-2020# AND #12-31-2020# and [Betreff] like "
              "'Rechnung' and Mailinhalt like 'Termin'");
}

TEST(SucheAbfrage, GebundeneFormTraegtDieWerte) {
    const auto a = search::Feldabfrage(maske({"O'Brien", "", "", "42"}, false, 0, "Mai", "02.03.2020"));
    EXPECT_EQ(a.gebunden,
              "Select  * from Archivdaten where [Name] like ? and [Belegdatum] >= ? and [Nummer] like ? and "
              "Notizen like ?");
    // The checks below index four values, so a wrong count has to end the test here.
    ASSERT_EQ(a.werte.size(), 4);
    // The values stand in the order of the question marks. The bound apostrophe stays single, as
    // doubling it is only needed inside a quoted SQL text.
    EXPECT_EQ(a.werte[0].toString(), "O'Brien");
    EXPECT_EQ(a.werte[1].toDate(), QDate(2020, 3, 2));
    EXPECT_EQ(a.werte[2].toString(), "42");
    EXPECT_EQ(a.werte[3].toString(), "Mai");
    EXPECT_FALSE(a.gebunden.contains("O'"));
    // The note's pattern is the one the full-text index may narrow; an empty
    // note box gives it nothing to narrow.
    EXPECT_EQ(a.eingrenzbar, (QList<QPair<QString, QString>>{{"Notizen", "Mai"}}));
    EXPECT_TRUE(search::Feldabfrage(maske({"O'Brien"})).eingrenzbar.isEmpty());
}

// The full-text search takes no wildcard switch and is expected to wrap its text in asterisks even
// when it is empty, which gives '**'.
TEST(SucheAbfrage, VolltextUndFalscheGrenze) {
    const auto v = search::Volltextabfrage("Heiz'öl");
    EXPECT_EQ(v.jet, "Select * from Archivdaten where Volltext like '*Heiz''öl*'");
    EXPECT_EQ(v.werte.value(0).toString(), "*Heiz'öl*");
    EXPECT_EQ(search::Volltextabfrage("").jet, "Select * from Archivdaten where Volltext like '**'");
    // An impossible lower date and an upper one that is no date must both raise an error, not drop
    // the condition and find too much.
    EXPECT_NE(testhilfe::fehlerVon([] { search::Feldabfrage(maske({}, false, 0, {}, "31.02.2020")); }), 0);
    EXPECT_NE(testhilfe::fehlerVon([] { search::Vorschauabfrage(maske({}, false, 0, {}, {}, "Mai")); }), 0);
}

// Newest first once: a built query always gets the order, whatever its
// values say; a typed one only when it has none of its own outside its
// texts, names and dates.
TEST(SucheAbfrage, MailordnungNurEinmal) {
    const QString ordnung = search::kMailOrdnung;
    // Both values contain the words order by, yet the built query must still get its order
    // appended.
    Sucheingabe betreff;
    betreff.zeilen = {{"Betreff", "Text", "order by preis"}};
    betreff.memo = "Bitte Order By Datum";
    betreff.mail = true;
    const search::Abfrage gebaut = search::Feldabfrage(betreff);
    struct Fall {
        search::Abfrage a;
        QString erwartet;
    };
    const std::vector<Fall> faelle{
        {search::Getippte_abfrage("SELECT  * from Archivdaten"), "SELECT  * from Archivdaten" + ordnung},
        {search::Getippte_abfrage("select * from Archivdaten ORDER  BY Betreff"),
         "select * from Archivdaten ORDER  BY Betreff"},
        {search::Getippte_abfrage("select * from Archivdaten where Betreff like '*order by*'"),
         "select * from Archivdaten where Betreff like '*order by*'" + ordnung},
        {search::Getippte_abfrage("select [order by] from Archivdaten where Betreff = 'it''s order by'"),
         "select [order by] from Archivdaten where Betreff = 'it''s order by'" + ordnung},
        {gebaut, gebaut.jet + ordnung},
    };
    for (const Fall& f : faelle) {
        search::Suchauftrag_setzen(f.a);
        // The second call must change nothing: it meets the order appended by the first, or the
        // one the user typed.
        search::Mailordnung_anhaengen();
        search::Mailordnung_anhaengen();
        EXPECT_EQ(search::globSuchSQL, f.erwartet);
    }
}

}  // namespace
