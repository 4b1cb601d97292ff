// Archives that have lived: fields added and moved after the first records
// leave those records with Null in them, and a record may have no note. A
// search finds every record by each box it matches, whatever its other
// fields hold.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "Suchfixture.h"
#include "archives/Struktur.h"
#include "search/Suchen.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using testhilfe::finde;
using testhilfe::klicke;

// Typed key by key, umlauts too (QTest's own clicks take ASCII only).
void eintippen(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class SucheLeereFelder : public Archivtest {
protected:
    // "Akten": first Nummer (Zahl) and Ort (Text); two records; then the
    // date field Belegdatum; a record without a note; then the text field
    // Kunde, moved to the first place; one more record.
    // DocIDs: 1 (42, Köln), 2 (7, Bonn), 3 (42, Köln, 15.06.2020, no note),
    // 4 (Maier, 5, Köln, 10.01.2020).
    void aktenAnlegen() {
        archives::Archivanlage a;
        a.ort = inst.pfad();
        a.name = QStringLiteral("Akten");
        a.felder = {{QStringLiteral("Nummer"), QStringLiteral("Zahl"), 0},
                    {QStringLiteral("Ort"), QStringLiteral("Text"), 30}};
        archives::Archiv_anlegen(a, core::archivkennwort(), core::verwaltungMdb());
        const QString datei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
        const QString seite = inst.datei(QStringLiteral("seite.txt"));
        testhilfe::schreibe(seite, "Seite");
        const archives::Archivort ort{datei, a.name, QStringLiteral("Normal"), {}, false};
        const auto speichern = [&](QList<QVariant> werte, const QString& notiz) {
            archives::Datensatz d;
            d.werte = std::move(werte);
            d.notizen = notiz;
            d.docTyp = QStringLiteral("TXT");
            d.zeitstempel = QStringLiteral("01.01.2024 10:00:00");
            d.benutzer = QStringLiteral("ADMIN");
            return archives::Datensatz_speichern(ort, core::archivkennwort(), d, {seite});
        };
        const auto aendern = [&](const std::function<void(dao::Database&)>& f) {
            archives::Struktur_aendern(datei, core::archivkennwort(), this, f);
        };
        speichern({42, QStringLiteral("Köln")}, QStringLiteral("Rechnung Mai"));
        speichern({7, QStringLiteral("Bonn")}, QStringLiteral("Mahnung"));
        aendern([](dao::Database& db) { archives::Feld_einfuegen(db, "Belegdatum", "Datum", 0); });
        const long ohneNotiz = speichern({42, QStringLiteral("Köln"), QDate(2020, 6, 15)}, QString());
        {
            dao::Database db = dao::openDatabase(datei, core::archivkennwort());
            db.execute(QStringLiteral("UPDATE Archivdaten SET Notizen = NULL WHERE DocID = ?"), {qlonglong(ohneNotiz)});
        }
        aendern([](dao::Database& db) {
            archives::Feld_einfuegen(db, "Kunde", "Text", 40);
            archives::Feld_verschieben(db, "Kunde", 0);
        });
        speichern({QStringLiteral("Maier"), 5, QStringLiteral("Köln"), QDate(2020, 1, 10)},
                  QStringLiteral("Rechnung Juni"));
        dao::closeAll(this);
        core::globDBDatei = datei;
        core::globDBName = a.name;
    }

    // One column of the hits (DocID) after a search typed into the mask's boxes.
    QStringList suchen(const QList<QPair<const char*, QString>>& boxen, const QString& notiz, bool wildcards,
                       const QString& feld = QStringLiteral("DocID")) {
        EXPECT_TRUE(core::Fenster_oeffnen("Suchen"));
        search::Suchen* s = search::Suchen_offen();
        if (!s) return {QStringLiteral("keine Maske")};
        finde<QCheckBox>(s, "Check1")->setChecked(wildcards);
        for (const auto& [box, text] : boxen) eintippen(finde<QLineEdit>(s, box), text);
        finde<QPlainTextEdit>(s, "Text2")->setPlainText(notiz);
        klicke(s, "xpButton4");
        search::Trefferliste* t = search::Trefferliste_offen();
        if (!t) return {QStringLiteral("keine Liste")};
        QStringList ids = spalte(*t->grid(), feld);
        search::Trefferliste_schliessen();
        return ids;
    }
};

TEST_F(SucheLeereFelder, JedeBoxFindetIhreDatensaetze) {
    aktenAnlegen();
    struct Fall {
        const char* was;
        QList<QPair<const char*, QString>> boxen;  // Text1(1) Kunde, (2) Nummer, (3) Ort; Text3/Text4 the date
        QString notiz;
        bool wildcards;
        QStringList treffer;
    };
    const std::vector<Fall> faelle{
        {"Zahl, erstes Feld und Datum leer", {{"Text1(2)", "42"}}, {}, false, {"1", "3"}},
        {"Text, erstes Feld und Datum leer", {{"Text1(3)", "Köln"}}, {}, false, {"1", "3", "4"}},
        {"Text mit Wildcards", {{"Text1(3)", "öl"}}, {}, true, {"1", "3", "4"}},
        {"zwei Boxen", {{"Text1(2)", "42"}, {"Text1(3)", "Köln"}}, {}, false, {"1", "3"}},
        {"das später vorn eingefügte Feld", {{"Text1(1)", "Maier"}}, {}, false, {"4"}},
        {"Zeitraum", {{"Text3", "01.01.2020"}, {"Text4", "31.12.2020"}}, {}, false, {"3", "4"}},
        {"nur von", {{"Text3", "01.06.2020"}}, {}, false, {"3"}},
        {"nur bis", {{"Text4", "31.01.2020"}}, {}, false, {"4"}},
        {"Notiz, ein Datensatz ohne Notiz", {}, "Rechnung", true, {"1", "4"}},
        {"Zahl und Notiz", {{"Text1(2)", "7"}}, "Mahnung", false, {"2"}},
        {"leere Maske", {}, {}, false, {"1", "2", "3", "4"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        EXPECT_EQ(suchen(f.boxen, f.notiz, f.wildcards), f.treffer);
    }
}

// The SQL panel shows the same conditions, and run as typed the text finds
// the same records.
TEST_F(SucheLeereFelder, SqlVorschauFindetDasselbe) {
    aktenAnlegen();
    EXPECT_TRUE(core::Fenster_oeffnen("Suchen"));
    search::Suchen* s = search::Suchen_offen();
    ASSERT_NE(s, nullptr);
    QTest::keyClicks(s->Text1(2), "42");
    klicke(s, "xpButton5");
    auto* sql = finde<QPlainTextEdit>(s, "Text5");
    EXPECT_EQ(sql->toPlainText(), "Select  * from Archivdaten where Nummer like '42'");
    klicke(s, "xpButton2");
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "DocID"), (QStringList{"1", "3"}));
}

// A mail without a date (a header the take-over could not read) is found by
// its sender and subject.
TEST_F(SucheLeereFelder, MailOhneDatum) {
    {
        dao::Database db = dao::openDatabase(mailDatei, core::archivkennwort());
        db.execute(QStringLiteral("INSERT INTO Archivdaten (Absender, Betreff, Mailinhalt) VALUES (?, ?, ?)"),
                   {QStringLiteral("emil@example.org"), QStringLiteral("Termin"), QStringLiteral("ohne Datum")});
    }
    postWaehlen();
    // Rows: (1) Absender ... (9) Betreff.
    EXPECT_EQ(suchen({{"Text1(9)", "Termin"}}, {}, false, "Absender"),
              (QStringList{"clara@example.org", "emil@example.org"}));
    EXPECT_EQ(suchen({{"Text1(1)", "emil@example.org"}}, {}, false, "Betreff"), QStringList{"Termin"});
    EXPECT_EQ(suchen({}, "ohne*", false, "Betreff"), QStringList{"Termin"});
}

}  // namespace
}  // namespace suchtest
