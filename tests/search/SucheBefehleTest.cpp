// The record commands of both hit lists: all records, note, time stamp,
// printing, and deleting a record in change mode with everything that
// belongs to it.
#include <QCheckBox>
#include <QDirIterator>
#include <QHeaderView>
#include <QLabel>
#include <QPdfDocument>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

#include "Suchfixture.h"
#include "archives/Archivverbindung.h"
#include "core/Session.h"
#include "core/Wiedervorlage.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "search/Trefferbefehle.h"
#include "search/Zeitstempel.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using testhilfe::finde;
using testhilfe::klicke;
namespace ui = platform::ui;

// The columns a document archive shows at once; those in kSystem are expected only after Check2 is
// set.
const QStringList kBelegSpalten{"Name", "Betrag", "Belegdatum", "Nummer"};
const QStringList kSystem{"Notizen", "DocID", "Blattzahl", "DocTyp", "Zeitstempel", "Benutzer", "Volltext"};

// What the sqlcipher shell reads from a file, one line per row (keyed with
// the archive password unless `schluessel` is false).
QStringList shell(const QString& datei, const QString& abfrage, bool schluessel = true) {
    // The key has to come before the first statement that reads the file, and the page size has to
    // be set before that too, or an encrypted archive cannot be read. An apostrophe in the
    // password is doubled because it stands inside a quoted text.
    QByteArray skript;
    if (schluessel)
        skript = "PRAGMA key = '" + QString(core::archivkennwort()).replace('\'', "''").toUtf8() +
                 "';\nPRAGMA cipher_page_size = 16384;\n";
    skript += abfrage.toUtf8() + ";\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sqlcipher"), {QStringLiteral("-batch"), datei});
    p.write(skript);
    // End of input is what makes the shell finish; with the channel left open the wait below would
    // run into its time limit.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(testhilfe::kLangeWarten));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Empty lines are dropped, so a query without rows gives an empty list.
    QStringList zeilen = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (schluessel && !zeilen.isEmpty() && zeilen.first() == "ok") zeilen.removeFirst();
    return zeilen;
}

// Sets the global switches the commands read and offers one way to reach either list, so that a
// test can run the same steps on the floating list and the docked panel.
class SucheBefehle : public Archivtest {
protected:
    void SetUp() override {
        Archivtest::SetUp();
        core::globSQLWildcards = 1;
        core::globRechtDrucken = true;
        // Without a printer, printing asks for a PDF file; tests of the printer dialog switch this
        // on for themselves and off again.
        ui::setzeDruckerVorhanden(false);
        // The sticky note stands for itself: which text it was given, and for which record.
        core::Fenster_registrieren_mit_Wert("Haftnotiz", [this](const QVariant& v) {
            const QVariantMap m = v.toMap();
            notizen << m.value("Notizen").toString();
            ziele << m.value("DBDatei").toString() + '|' + m.value("DocID").toString();
            return true;
        });
    }
    // Undoes the printer setting and the print right before the base class takes its own set-up
    // down, in the reverse order of SetUp.
    void TearDown() override {
        ui::setzeDruckerVorhanden(std::nullopt);
        core::globRechtDrucken = false;
        Archivtest::TearDown();
    }
    // The ASSERTs leave only this function, so callers have to check the list they get afterwards.
    // An empty name types nothing and searches without a condition on the name.
    void suchen(const QString& name = {}) {
        ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
        search::Suchen* s = search::Suchen_offen();
        ASSERT_NE(s, nullptr);
        if (!name.isEmpty()) QTest::keyClicks(s->Text1(1), name);
        testhilfe::klicke(s, "xpButton4");
    }
    // A search into the floating list, or into the docked panel.
    platform::grid::DataGrid* liste(bool angedockt, const QString& name = {}) {
        // This switch decides where the search puts its hits, so it has to be set before suchen
        // runs.
        mainwindow::globTrefferAngedockt = angedockt;
        // A shown panel takes every search.
        if (!angedockt) search::Trefferpanel_instanz()->Ausblenden();
        suchen(name);
        if (angedockt) return search::Trefferpanel_instanz()->grid();
        // Null when the search opened no floating list; the tests check for that before they use
        // the grid.
        search::Trefferliste* t = search::Trefferliste_offen();
        return t ? t->grid() : nullptr;
    }
    // The widget that holds the command buttons. It differs from host() only when docked, where
    // the buttons sit in picture6 and Check2 is looked for in Picture2. The casts give both
    // branches of the conditional the same type.
    QWidget* knoepfe(bool angedockt) {
        return angedockt ? search::Trefferpanel_instanz()->picture6()
                         : static_cast<QWidget*>(search::Trefferliste_offen());
    }
    QWidget* host(bool angedockt) {
        return angedockt ? search::Picture2() : static_cast<QWidget*>(search::Trefferliste_offen());
    }
    QStringList notizen, ziele;
};

TEST_F(SucheBefehle, AllesNachArchivartUndVersteckteFelder) {
    struct Fall {
        const char* was;
        bool angedockt, mail, versteckte;
        QStringList sichtbar, unsichtbar;
    };
    // Mailinhalt stays hidden in both mail cases, even in the one that shows the hidden fields.
    const std::vector<Fall> faelle{
        {"schwebend", false, false, false, kBelegSpalten, kSystem},
        {"schwebend, versteckte Felder", false, false, true, kBelegSpalten + kSystem, {}},
        {"angedockt", true, false, false, kBelegSpalten, kSystem},
        {"angedockt, versteckte Felder", true, false, true, kBelegSpalten + kSystem, {}},
        {"schwebend, Mail", false, true, false, {"Datum", "Uhrzeit", "Gesendet"}, {"Mailinhalt"}},
        {"angedockt, Mail", true, true, true, {"MailTyp", "Datum", "Uhrzeit"}, {"Mailinhalt"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        if (f.mail)
            postWaehlen();
        else
            belegeWaehlen();
        // A document archive is first searched for "mai", so the command below has to replace that
        // query; the query text and the five names show that it did.
        platform::grid::DataGrid* g = liste(f.angedockt, f.mail ? QString() : QStringLiteral("mai"));
        ASSERT_NE(g, nullptr);
        // Set before the click, so the reload has to respect the box as it stands.
        finde<QCheckBox>(host(f.angedockt), "Check2")->setChecked(f.versteckte);
        klicke(knoepfe(f.angedockt), f.angedockt ? "xpButton10" : "xpButton4");
        // The grid is fetched again, so the checks look at the list that is there after the
        // command.
        g = f.angedockt ? search::Trefferpanel_instanz()->grid() : search::Trefferliste_offen()->grid();
        if (f.mail) {
            // A mail archive gets the newest-first order appended, a document archive keeps the
            // plain query. The order of the subjects below follows from it.
            EXPECT_EQ(search::globSuchSQL, "SELECT * from Archivdaten Order by Datum DESC, Uhrzeit DESC");
            EXPECT_EQ(spalte(*g, "Betreff"), (QStringList{"Termin", "Angebot", "Rechnung", "Frage"}));
        } else {
            EXPECT_EQ(search::globSuchSQL, "SELECT * from Archivdaten");
            EXPECT_EQ(spalte(*g, "Name"), (QStringList{"Maier", "O'Brien", "Mai-Schulz", "Huber", "Ämter"}));
        }
        // The floating list says it shows the whole table now.
        if (!f.angedockt) {
            EXPECT_EQ(search::Trefferliste_offen()->windowTitle(), f.mail
                                                                       ? "Trefferliste - Post  (alle 4 Datensätze)"
                                                                       : "Trefferliste - Belege  (alle 5 Datensätze)");
        }
        const QStringList sichtbar = sichtbareSpalten(*g);
        for (const QString& s : f.sichtbar) EXPECT_TRUE(sichtbar.contains(s)) << s.toStdString();
        for (const QString& s : f.unsichtbar) EXPECT_FALSE(sichtbar.contains(s)) << s.toStdString();
        EXPECT_EQ(g->Row(), 1);
        // Both lists go before the next case, because a panel left showing would take the next
        // search.
        search::Trefferliste_schliessen();
        search::Trefferpanel_instanz()->Ausblenden();
    }
}

TEST_F(SucheBefehle, AllesInEinemLeerenArchivWaehltKeineZeile) {
    platform::grid::DataGrid* g = liste(false, "mai");
    ASSERT_NE(g, nullptr);
    {
        // The records vanish through a separate connection while the list still shows its hits.
        // The block closes that connection before the command reads the archive again.
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        db.execute("DELETE FROM Archivdaten");
    }
    klicke(search::Trefferliste_offen(), "xpButton4");
    EXPECT_EQ(g->Rows(), 0);
    // Rows count from 1, so 0 means that no row is current.
    EXPECT_EQ(g->Row(), 0);
}

TEST_F(SucheBefehle, NotizZeigtDieNotizDerAktuellenZeileBeiMailsEinHinweis) {
    for (bool angedockt : {false, true}) {
        SCOPED_TRACE(angedockt ? "angedockt" : "schwebend");
        belegeWaehlen();
        platform::grid::DataGrid* g = liste(angedockt);
        ASSERT_NE(g, nullptr);
        // The same fixture serves both passes; without this the second pass would also see the
        // note of the first.
        notizen.clear();
        ziele.clear();
        g->setRow(3);
        klicke(knoepfe(angedockt), angedockt ? "xpButton9" : "xpButton5");
        EXPECT_EQ(notizen, QStringList{"Mahnung"});
        // The note window must get the archive file and the DocID of the current row, not just the
        // right text, since that pair names the record it belongs to.
        EXPECT_EQ(ziele, QStringList{core::globDBDatei + '|' + search::Aktuelle_zeile(*g).value("DocID").toString()});
        // No wait cursor may be left behind by the command.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        search::Trefferliste_schliessen();
    }
    // Mail archive: the command itself refuses (its button is disabled there).
    postWaehlen();
    platform::grid::DataGrid* g = liste(false);
    ASSERT_NE(g, nullptr);
    testhilfe::UiScript ui;
    ui.meldung("Bei Mail-Archiven gibt es keine Notizen.", 0, QStringLiteral("Hinweis"), ui::vbInformation);
    notizen.clear();
    search::Notiz_zeigen(*g, search::Trefferliste_offen()->archivort());
    EXPECT_TRUE(notizen.isEmpty());
}

TEST(SucheZeitstempel, DatumUndUhrzeitVorUndNachDemLetztenLeerzeichen) {
    struct Fall {
        QString text, datum, uhrzeit;
        bool geteilt;
    };
    // Without a blank nothing is split: "13.12.2026" alone gives two empty parts and geteilt
    // false, not a date with a missing time.
    const Fall faelle[] = {
        {"13.12.2026 21:17:04", "13.12.2026", "21:17:04", true},
        // A short time: the date is still the text before the blank.
        {"1.2.2024 9:05:00", "1.2.2024", "9:05:00", true},
        {"13.12.2026", "", "", false},
        {"", "", "", false},
    };
    for (const Fall& f : faelle) {
        const search::Zeitstempelteile z = search::Zeitstempel_teilen(f.text);
        EXPECT_EQ(z.datum, f.datum) << f.text.toStdString();
        EXPECT_EQ(z.uhrzeit, f.uhrzeit) << f.text.toStdString();
        EXPECT_EQ(z.geteilt, f.geteilt) << f.text.toStdString();
    }
}

TEST_F(SucheBefehle, ZeitstempelDialogDerBeidenListen) {
    for (bool angedockt : {false, true}) {
        SCOPED_TRACE(angedockt ? "angedockt" : "schwebend");
        platform::grid::DataGrid* g = liste(angedockt, "maier");
        ASSERT_NE(g, nullptr);
        testhilfe::UiScript ui;
        QStringList gesehen;
        // The dialog has its own object name for each list, while its title and contents are
        // expected to be the same. The handler is set up before the click, as it has to answer the
        // dialog during it.
        ui.dialog(angedockt ? "Zeitstempel2" : "Zeitstempel", [&](QDialog& d) {
            gesehen << d.windowTitle();
            for (const char* n : {"Label4", "Label5", "Label6"}) gesehen << finde<QLabel>(&d, n)->text();
            EXPECT_EQ(finde<QPushButton>(&d, "Command1")->text(), "OK     ");
            // The sizes work out to 313 by 183.
            EXPECT_EQ(d.size(), QSize(4695 / 15, 2745 / 15));
            klicke(&d, "Command1");
        });
        klicke(knoepfe(angedockt), angedockt ? "xpButton20" : "xpButton6");
        // One title and three labels. The list would be empty if the dialog had not come up, so
        // this also proves that the handler ran.
        EXPECT_EQ(gesehen, (QStringList{"Zeitstempel", "01.01.2024", "10:00:00", "ADMIN"}));
        search::Trefferliste_schliessen();
    }
    postWaehlen();
    platform::grid::DataGrid* g = liste(false);
    ASSERT_NE(g, nullptr);
    testhilfe::UiScript ui;
    ui.meldung("Bei Mail-Archiven gibt es keinen Zeitstempel.", 0, QStringLiteral("Hinweis"), ui::vbInformation);
    // Called directly, like the note command above, to reach the refusal in the command itself.
    search::Zeitstempel_zeigen(*g, search::Trefferhost::Liste, search::Trefferliste_offen()->archivort());
}

// ---------------------------------------------------------------------------
// Printing

QStringList pdfZeilen(const QString& datei) {
    // Gives the text of all pages as one list in page order, so a test need not know where a page
    // breaks.
    QPdfDocument pdf;
    EXPECT_EQ(pdf.load(datei), QPdfDocument::Error::None) << datei.toStdString();
    QStringList z;
    for (int i = 0; i < pdf.pageCount(); ++i) z << pdf.getAllText(i).text().split('\n');
    // The text layer gives runs of blanks as one.
    for (QString& s : z) s = s.simplified();
    // Runs after the lines are simplified, so lines made only of blanks go as well.
    z.removeAll(QString());
    return z;
}

TEST_F(SucheBefehle, DruckenSchreibtIndexdatenUndNotizInsPdf) {
    // The print carries the current date in its heading; the fixed clock makes that 04.03.2025.
    // The last line of the test gives the clock back.
    platform::text::setzeUhr([] { return QDateTime(QDate(2025, 3, 4), QTime(12, 0)); });
    QStringList seiten;
    for (bool angedockt : {false, true}) {
        SCOPED_TRACE(angedockt ? "angedockt" : "schwebend");
        platform::grid::DataGrid* g = liste(angedockt, "maier");
        ASSERT_NE(g, nullptr);
        // A note of three lines; and a moved column changes nothing in the print.
        {
            dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
            // The note mixes both kinds of line end, and the print must still give three lines
            // without a stray carriage return.
            db.execute("UPDATE Archivdaten SET Notizen = ? WHERE DocID = 1",
                       {QString("Erste Zeile\r\nZweite\nDritte")});
        }
        // The grid was filled before the update, so it has to read the record again to hold the
        // new note.
        g->Refresh();
        QHeaderView* kopf = g->view()->horizontalHeader();
        // Moves the column with logical index 3 to the front of the view only. The expected print
        // keeps Name, Betrag, Belegdatum, Nummer in the archive's order.
        kopf->moveSection(kopf->visualIndex(3), 0);
        const QString pdf = inst.datei(angedockt ? "angedockt.pdf" : "schwebend.pdf");
        testhilfe::UiScript ui;
        ui.datei({pdf});
        klicke(knoepfe(angedockt), angedockt ? "xpButton19" : "xpButton13");
        // Guards the access to the first dialog in the next line.
        ASSERT_EQ(ui.dateiDialoge().size(), 1u);
        EXPECT_EQ(ui.dateiDialoge()[0].filter, QStringList{"PDF-Dateien (*.pdf)"});
        const QStringList z = pdfZeilen(pdf);
        EXPECT_EQ(z,
                  (QStringList{"Archivausdruck: Belege vom 04.03.2025", "Indexdaten:", "Name: Maier", "Betrag: 12,50",
                               "Belegdatum: 01.03.2020", "Nummer: 42", "Notiz:", "Erste Zeile", "Zweite", "Dritte"}));
        seiten << z.join('|');
        search::Trefferliste_schliessen();
    }
    // The docked panel and the floating list must print the same lines for the same record.
    EXPECT_EQ(seiten[0], seiten[1]);
    platform::text::setzeUhr(nullptr);
}

// The proposed file names the record printed, not the list it stands in
// ("Trefferliste - Belege  (alle 5 Datensätze)"); with a printer the same
// name is the print job's.
TEST_F(SucheBefehle, DruckenSchlaegtDenNamenDesGedrucktenSatzesVor) {
    {
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        // This name holds characters a Windows file name cannot have: slash, colon and asterisk.
        // The record below gets a name of blanks only, which must count as no name.
        db.execute("UPDATE Archivdaten SET Name = ? WHERE DocID = 4", {QString("Huber/Söhne: Lager *2*")});
        db.execute("UPDATE Archivdaten SET Name = ? WHERE DocID = 5", {QString("  ")});
    }
    struct Fall {
        QString name;  // the record's Name, as the row is found
        QString datei;
    };
    // In the third case the slash becomes a blank, colon and asterisks go, and no double blanks
    // remain: "Huber/Söhne: Lager *2*" gives "Huber Söhne Lager 2".
    const std::vector<Fall> faelle{
        {"Maier", "Archivausdruck Belege - Maier.pdf"},
        {"O'Brien", "Archivausdruck Belege - O'Brien.pdf"},
        {"Huber/Söhne: Lager *2*", "Archivausdruck Belege - Huber Söhne Lager 2.pdf"},
        // No name: the record's first value that says something.
        {"  ", "Archivausdruck Belege - 50,00.pdf"},
    };
    platform::grid::DataGrid* g = liste(false);
    ASSERT_NE(g, nullptr);
    klicke(search::Trefferliste_offen(), "xpButton4");
    ASSERT_EQ(g->Rows(), 5);
    // Makes sure the list really has the title that must not end up in the file name.
    ASSERT_TRUE(search::Trefferliste_offen()->windowTitle().contains("alle 5"));
    // Columns count from 1 and rowValues from 0, hence the minus one below. A result of 0 means
    // the column was not found, which the ASSERT catches.
    int nameSpalte = 0;
    for (int c = 1; c <= g->Cols(); ++c)
        if (g->columnCaption(c) == "Name") nameSpalte = c;
    ASSERT_GT(nameSpalte, 0);
    // Looks the row up by its exact value and gives 0 when there is none. The 0L is needed because
    // both returns of the lambda must have the same type, long.
    const auto zeileVon = [&](const QString& name) {
        for (long r = 1; r <= g->Rows(); ++r)
            if (g->rowValues(r).value(nameSpalte - 1).toString() == name) return r;
        return 0L;
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name.toStdString());
        const long r = zeileVon(f.name);
        ASSERT_GT(r, 0);
        g->setRow(r);
        testhilfe::UiScript ui;
        // Cancelling is enough here: the dialog's proposed name is recorded although no file is
        // written.
        ui.dateiAbbrechen();
        klicke(search::Trefferliste_offen(), "xpButton13");
        ASSERT_EQ(ui.dateiDialoge().size(), 1u);
        EXPECT_EQ(ui.dateiDialoge()[0].dateiname, f.datei);
    }
    ui::setzeDruckerVorhanden(true);
    g->setRow(zeileVon("Maier"));
    testhilfe::UiScript ui;
    ui.druckdialog(inst.datei("drucker.pdf"));
    klicke(search::Trefferliste_offen(), "xpButton13");
    ASSERT_EQ(ui.druckDialoge().size(), 1u);
    // The job name is the proposed file name without its extension.
    EXPECT_EQ(ui.druckDialoge()[0].dokument, "Archivausdruck Belege - Maier");
    ui::setzeDruckerVorhanden(false);
    search::Trefferliste_schliessen();
}

TEST_F(SucheBefehle, DruckenOhneRechtBeiMailsUndAbgebrochen) {
    platform::grid::DataGrid* g = liste(false);
    ASSERT_NE(g, nullptr);
    {
        // Taken away for this block only; the later blocks need the right again to get as far as
        // their dialogs.
        core::globRechtDrucken = false;
        testhilfe::UiScript ui;
        ui.meldung("Sie haben nicht genügend Benutzerprivilegien für diese Funktion.", 0, QStringLiteral("User-Status"),
                   ui::vbInformation);
        klicke(search::Trefferliste_offen(), "xpButton13");
        core::globRechtDrucken = true;
    }
    {
        // Cancelled: no file, no message.
        testhilfe::UiScript ui;
        ui.dateiAbbrechen();
        klicke(search::Trefferliste_offen(), "xpButton13");
    }
    {
        // With printers installed the printer dialog asks, and its choice stays the program's printer.
        ui::setzeDruckerVorhanden(true);
        testhilfe::UiScript ui;
        ui.druckdialog(inst.datei("drucker.pdf"));
        klicke(search::Trefferliste_offen(), "xpButton13");
        ASSERT_EQ(ui.druckDialoge().size(), 1u);
        EXPECT_TRUE(ui.druckDialoge()[0].alsStandard);
        // The job was sent to this file, so readable lines in it show that the chosen printer was
        // really used.
        EXPECT_FALSE(pdfZeilen(inst.datei("drucker.pdf")).isEmpty());
        ui::setzeDruckerVorhanden(false);
    }
    search::Trefferliste_schliessen();
    postWaehlen();
    g = liste(false);
    ASSERT_NE(g, nullptr);
    testhilfe::UiScript ui;
    ui.meldung("Bei Mail-Archiven gibt es keine Notizen, die gedruckt werden können.", 0, QStringLiteral("Hinweis"),
               ui::vbInformation);
    // The command is called directly, so the refusal of a mail archive is tested apart from any
    // button.
    search::Treffer_drucken(*g, search::Trefferliste_offen()->archivort());
    // Covers the whole test: the missing right, the cancelled dialog and the mail archive wrote no
    // PDF, only the printer dialog did.
    EXPECT_EQ(QDir(inst.pfad()).entryList({"*.pdf"}), QStringList{"drucker.pdf"});
}

// ---------------------------------------------------------------------------
// Deleting a record

// An archive with its documents in an external store: record 1 a container
// of two pages, 2 and 3 one file each; each with an annotation and a
// follow-up entry.
class SucheSatzLoeschen : public SucheBefehle {
protected:
    void SetUp() override {
        SucheBefehle::SetUp();
        archives::Archivanlage a;
        a.ort = inst.pfad();
        a.name = "Fremd";
        a.felder = {{"Firma", "Text", 40}};
        a.externerSpeicher = true;
        // The path ends in a slash because the tests append relative names such as FREMD/1/1-2.STP
        // straight to it.
        ablage = inst.datei("Ablage") + '/';
        QDir().mkpath(ablage);
        a.laufwerk = ablage;
        archives::Archiv_anlegen(a, core::archivkennwort(), core::verwaltungMdb());
        // The location the document store and the delete command work with. Its name is the
        // upper-case FREMD, which returns in the file paths and the follow-up entries expected
        // below.
        ort = {archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name), "FREMD", "Extern", ablage, false};
        const QString q1 = inst.datei("s1.TIF"), q2 = inst.datei("s2.TIF"), q3 = inst.datei("b.JPG");
        testhilfe::schreibe(q1, "seite1");
        testhilfe::schreibe(q2, "seite2");
        testhilfe::schreibe(q3, "bild");
        // Files one record and returns its DocID. The page count comes from the number of files:
        // two give a container with 1-1.STP and 1-2.STP, a single one gives a file such as 2.JPG.
        const auto satz = [&](const char* firma, const char* typ, const QStringList& dateien) {
            archives::Datensatz d;
            d.werte = {QString(firma)};
            d.docTyp = typ;
            d.blattzahl = static_cast<int>(dateien.size());
            d.zeitstempel = "01.01.2024 10:00:00";
            // Each filed from the inbox, which the archive remembers.
            archives::Speicherzusatz z;
            z.herkunft = archives::Postkorbherkunft_von(dateien.first());
            archives::Archivverbindung v;
            return archives::Dateien_speichern(v, ort, core::archivkennwort(), d, dateien, z);
        };
        // The tests rely on the numbers 1, 2 and 3 for paths, annotations and follow-ups, so they
        // are checked here.
        EXPECT_EQ(satz("Eins", "STP", {q1, q2}), 1);
        EXPECT_EQ(satz("Zwei", "JPG", {q3}), 2);
        EXPECT_EQ(satz("Drei", "JPG", {q3}), 3);
        {
            dao::Database db = dao::openDatabase(ort.dbDatei, core::archivkennwort());
            // Record 2 gets two annotations, so deleting it has to remove both, not only the first
            // one found.
            for (int id : {1, 2, 3, 2})
                db.execute("INSERT INTO Annotationen (NoteID, NoteTxT) VALUES (?, ?)",
                           {id, QString("Notiz %1").arg(id)});
        }
        core::Wiedervorlage_anlegen();
        dao::Database wv = dao::openDatabase(core::wiedervorlageMdb(), core::archivkennwort());
        for (int id : {1, 2, 3}) {
            core::Wiedervorlageeintrag e;
            e.vorlagedatum = QDate(2025, 1, id);
            e.dbDatei = ort.dbDatei;
            e.dbName = ort.dbName;
            e.docID = id;
            e.blattzahl = 1;
            e.erweiterung = "JPG";
            e.datenbanktyp = "Extern";
            e.ablagelaufwerk = " ";
            core::Wiedervorlage_anhaengen(wv, e);
        }
        // Another archive's record 2 keeps its entry.
        core::Wiedervorlageeintrag fremd;
        // Same DocID, other archive: this entry is lost if follow-ups are deleted by number alone.
        fremd.vorlagedatum = QDate(2025, 2, 1);
        fremd.dbDatei = belegDatei;
        fremd.dbName = "Belege";
        fremd.docID = 2;
        fremd.erweiterung = "TXT";
        fremd.datenbanktyp = "Normal";
        fremd.ablagelaufwerk = " ";
        core::Wiedervorlage_anhaengen(wv, fremd);
        wv.close();

        // The list and its commands take the current archive from these globals, so they are set
        // before the list is loaded.
        core::globDBDatei = ort.dbDatei;
        core::globDBName = ort.dbName;
        core::globDatenbanktyp = "Extern";
        core::globAblageLaufwerk = ablage;
        archives::globAenderungsmodus = true;
        search::Suchauftrag_setzen({"SELECT * FROM Archivdaten", "SELECT * FROM Archivdaten", {}, false});
        t = search::Trefferliste_laden();
        search::Trefferliste_zeigen(*t);
    }

    // This and the next readers go through the external shell, not through the program's own
    // connection, so they see what was really written to the files.
    QStringList docIds() { return shell(ort.dbDatei, "SELECT DocID FROM Archivdaten ORDER BY DocID"); }
    QStringList annotationen() { return shell(ort.dbDatei, "SELECT NoteID FROM Annotationen ORDER BY ID"); }
    QStringList herkunft() { return shell(ort.dbDatei, "SELECT DocID FROM Postkorbherkunft ORDER BY rowid"); }
    // The pages lie in a separate data file beside the archive's own; each row reads "DocID:file
    // name".
    QStringList seiten() {
        return shell(archives::datenDatZu(ort.dbDatei),
                     "SELECT SuchID || ':' || Dateiname FROM Dokumente ORDER BY rowid");
    }
    QStringList wiedervorlagen() {
        return shell(core::wiedervorlageMdb(), "SELECT DBName || ':' || DocID FROM Wiedervorlage ORDER BY rowid");
    }
    QStringList dateien() {
        QStringList r;
        QDirIterator it(ablage, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) r << QDir(ablage).relativeFilePath(it.next());
        // The directory iterator promises no order, so the names are sorted to be comparable with
        // fixed lists.
        r.sort();
        return r;
    }
    // Deletes the row with the given number, counted from 1, and answers the question with
    // antwort. It expects exactly one message, so it does not suit a deletion that fails.
    void loeschen(long zeile, int antwort) {
        t->grid()->setRow(zeile);
        testhilfe::UiScript ui;
        ui.meldung("Soll der markierte Datensatz wirklich unwideruflich gelöscht werden? ", antwort,
                   QStringLiteral("Warnung"), ui::vbQuestion);
        klicke(t, "xpButton14");
        ASSERT_EQ(ui.meldungen().size(), 1u);
        EXPECT_EQ(ui.meldungen()[0].buttons, ui::vbYesNo);
        // No is the default, so a stray Enter deletes nothing.
        EXPECT_EQ(ui.meldungen()[0].standardAntwort(), ui::vbNo);
        // Whatever the answer, the grid must not be left open for deleting.
        EXPECT_FALSE(t->grid()->AllowDelete());
    }

    archives::Archivort ort;
    QString ablage;
    search::Trefferliste* t = nullptr;
};

// In sorted order, as dateien() returns it.
const QStringList kAlleDateien{"FREMD/1/1-1.STP", "FREMD/1/1-2.STP", "FREMD/1/2.JPG", "FREMD/1/3.JPG"};

TEST_F(SucheSatzLoeschen, NeinLaesstAllesUndWaehltDieErsteZeile) {
    loeschen(2, ui::vbNo);
    EXPECT_EQ(t->grid()->Rows(), 3);
    // The marked row was 2, but after a No the first row is current although nothing was deleted.
    EXPECT_EQ(t->grid()->Row(), 1);
    EXPECT_EQ(docIds(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(herkunft(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(dateien(), kAlleDateien);
}

TEST_F(SucheSatzLoeschen, JaLoeschtGenauDenSatzMitSeitenDateienAnnotationenUndWiedervorlagen) {
    loeschen(1, ui::vbYes);
    EXPECT_EQ(spalte(*t->grid(), "Firma"), (QStringList{"Zwei", "Drei"}));
    EXPECT_EQ(t->grid()->Row(), 1);
    EXPECT_EQ(docIds(), (QStringList{"2", "3"}));
    EXPECT_EQ(seiten(), (QStringList{"2:2.JPG", "3:3.JPG"}));
    // The annotations were entered for 1, 2, 3, 2; without record 1 the list reads 2, 3, 2.
    EXPECT_EQ(annotationen(), (QStringList{"2", "3", "2"}));
    EXPECT_EQ(herkunft(), (QStringList{"2", "3"}));
    EXPECT_EQ(wiedervorlagen(), (QStringList{"FREMD:2", "FREMD:3", "Belege:2"}));
    EXPECT_EQ(dateien(), (QStringList{"FREMD/1/2.JPG", "FREMD/1/3.JPG"}));

    // The next: record 2, and at last the only one left.
    loeschen(1, ui::vbYes);
    // The rows move up after each deletion, so row 1 is now record 3.
    loeschen(1, ui::vbYes);
    EXPECT_EQ(t->grid()->Rows(), 0);
    EXPECT_EQ(t->grid()->Row(), 0);
    EXPECT_TRUE(docIds().isEmpty());
    EXPECT_TRUE(seiten().isEmpty());
    EXPECT_TRUE(annotationen().isEmpty());
    EXPECT_TRUE(herkunft().isEmpty());
    // Deleting FREMD's record 2 has left the entry for record 2 of Belege alone.
    EXPECT_EQ(wiedervorlagen(), QStringList{"Belege:2"});
    EXPECT_TRUE(dateien().isEmpty());
}

TEST_F(SucheSatzLoeschen, EinFehlerImArchivLaesstDenSatzGanz) {
    // The document store refuses to give up its rows.
    shell(archives::datenDatZu(ort.dbDatei),
          "CREATE TRIGGER nein BEFORE DELETE ON Dokumente BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    // The steps of loeschen() are repeated here because a second message, the error, follows the
    // question. The two are scripted in the order they appear.
    t->grid()->setRow(1);
    testhilfe::UiScript ui;
    ui.meldung("Soll der markierte Datensatz wirklich unwideruflich gelöscht werden? ", ui::vbYes);
    ui.meldung("Es ist folgender Fehler aufgetreten: ", 0, QStringLiteral("Fehler"));
    klicke(t, "xpButton14");
    EXPECT_EQ(t->grid()->Rows(), 3);
    // The failure hits only the document store, yet record, pages, annotations, origin and
    // follow-ups must all still be there, so no part may be deleted for good before the others
    // succeed.
    EXPECT_EQ(docIds(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(seiten(), (QStringList{"1:1-1.STP", "1:1-2.STP", "2:2.JPG", "3:3.JPG"}));
    EXPECT_EQ(annotationen(), (QStringList{"1", "2", "3", "2"}));
    EXPECT_EQ(herkunft(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(wiedervorlagen(), (QStringList{"FREMD:1", "FREMD:2", "FREMD:3", "Belege:2"}));
    EXPECT_EQ(dateien(), kAlleDateien);
    // Compares the content too, since a file that was emptied or created anew would still pass the
    // check by name.
    EXPECT_EQ(testhilfe::lies(ablage + "FREMD/1/1-2.STP"), QByteArray("seite2"));
}

}  // namespace
}  // namespace suchtest
