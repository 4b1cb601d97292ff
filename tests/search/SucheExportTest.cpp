// The exports of both hit lists: what each host asks, which columns go out,
// the file opened afterwards, progress and cancel.
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>

#include "Suchfixture.h"
#include "core/Programmordner.h"
#include "platform/shell/Shell.h"
#include "platform/zip/Zip.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "search/Trefferexport.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using testhilfe::finde;
using testhilfe::klicke;
namespace ui = platform::ui;

// Drives the exports of the floating and the docked hit list through their own buttons and reads
// the written files back. A test gets its grid from liste(), which runs a search in the mask, then
// clicks the button that text(), tabelle() or report() names for that host. Answers to file
// dialogs and messages are queued in a UiScript before the click, because the click returns only
// when the export has ended. Files go to the folder "Ausgabe" of the test's installation, and an
// opener set in SetUp() records in geoeffnet what would have been opened.
class SucheExport : public Archivtest {
protected:
    // The opener stands in for the desktop, so no export starts a program. Its true counts as "a
    // program took the file"; with false the success message gets a second sentence, which one
    // test checks with an opener of its own.
    void SetUp() override {
        Archivtest::SetUp();
        core::globSQLWildcards = 1;
        QDir().mkpath(inst.datei("Ausgabe"));
        platform::shell::setzeOeffner([this](const QUrl& u) {
            geoeffnet << u.toLocalFile();
            return true;
        });
    }
    // The opener holds this fixture's pointer, so it is taken out before the fixture is torn down.
    void TearDown() override {
        platform::shell::setzeOeffner(nullptr);
        Archivtest::TearDown();
    }
    // Opens the search mask, types the name if there is one, searches and returns the grid of the
    // host asked for. The docking flag has to be set before the search, which shows its hits in
    // the host that flag selects. An empty name leaves the mask blank, which finds every record.
    // The result is null when the mask does not open or no floating list came up, so callers
    // assert it first.
    platform::grid::DataGrid* liste(bool angedockt, const QString& name = {}) {
        mainwindow::globTrefferAngedockt = angedockt;
        if (!angedockt) search::Trefferpanel_instanz()->Ausblenden();
        if (!core::Fenster_oeffnen("Suchen")) return nullptr;
        search::Suchen* s = search::Suchen_offen();
        if (!name.isEmpty()) QTest::keyClicks(s->Text1(1), name);
        klicke(s, "xpButton4");
        if (angedockt) return search::Trefferpanel_instanz()->grid();
        search::Trefferliste* t = search::Trefferliste_offen();
        return t ? t->grid() : nullptr;
    }
    // The parent in which the export buttons are looked up. Docked, they sit in a block of the
    // panel, apart from the settings that host() leads to; floating, both are the list itself.
    QWidget* knoepfe(bool angedockt) {
        return angedockt ? search::Trefferpanel_instanz()->picture6()
                         : static_cast<QWidget*>(search::Trefferliste_offen());
    }
    QWidget* host(bool angedockt) {
        return angedockt ? search::Picture2() : static_cast<QWidget*>(search::Trefferliste_offen());
    }
    // Button names of the three exports per host.
    static const char* text(bool angedockt) { return angedockt ? "xpButton18" : "xpButton12"; }
    // A button name means something only together with its host: "xpButton11" is the docked report
    // but opens the settings in the floating list, and "xpButton12" is the floating text export
    // but closes the docked settings.
    static const char* tabelle(bool angedockt) { return angedockt ? "xpButton14" : "xpButton8"; }
    static const char* report(bool angedockt) { return angedockt ? "xpButton11" : "xpButton3"; }
    // Takes the column heads from the first row of an export read back. A text file's cell is a
    // plain string, a workbook's cell an array with the value first and its number format second,
    // so both shapes are accepted.
    static QStringList kopf(const QJsonObject& o) {
        QStringList r;
        for (const QJsonValue& v : o["zeilen"].toArray().first().toArray())
            r << (v.isArray() ? v.toArray().first().toString() : v.toString());
        return r;
    }
    // Where the user puts the exports: not the program folder.
    QString ausgabe(const QString& name) const { return inst.datei("Ausgabe/" + name); }
    QString daten() const { return ausgabe("Daten.xls"); }
    // Local paths in the order they were opened. It grows over all exports of a test unless the
    // test clears it, so later checks count on from the earlier entries.
    QStringList geoeffnet;
};

// One list serves all exports here, because the folder offered depends on the export before. The
// order of the cases matters for the same reason, and because the second needs the file the first
// wrote.
TEST_F(SucheExport, TextexportHaengtTxtNurAnWoEsFehltUndMeldetDieDatei) {
    platform::grid::DataGrid* g = liste(false, "mai");
    ASSERT_NE(g, nullptr);
    struct Fall {
        QString gewaehlt, geschrieben;
        bool vorhanden = false;  // asked before it is replaced
    };
    // ".txt" goes on only where the chosen name does not end in it.
    const Fall faelle[] = {{ausgabe("liste"), ausgabe("liste.txt")},
                           {ausgabe("liste.txt"), ausgabe("liste.txt"), true},
                           {ausgabe("BERICHT.TXT"), ausgabe("BERICHT.TXT")},
                           {ausgabe("liste.txt.alt"), ausgabe("liste.txt.alt.txt")}};
    // The first export offers the user's documents, the next the folder of the one before.
    QString ordner = testhilfe::dokumentordner();
    // The first case turns "liste" into "liste.txt"; the second chooses that very name and so must
    // be asked before replacing it. "BERICHT.TXT" shows that the ending is compared without regard
    // to case, "liste.txt.alt" that only the end of the name counts.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.gewaehlt.toStdString());
        testhilfe::UiScript ui;
        ui.datei({f.gewaehlt});
        if (f.vorhanden)
            ui.meldung(f.geschrieben + " ist bereits vorhanden", ui::vbYes, QStringLiteral("Datei vorhanden"));
        // Titled as the two other exports say theirs.
        ui.meldung("Der Export wurden in die Datei " + f.geschrieben + " geschrieben.", 0, QStringLiteral("Export"),
                   ui::vbInformation);
        klicke(search::Trefferliste_offen(), "xpButton12");
        EXPECT_FALSE(ui.offen());
        ASSERT_EQ(ui.dateiDialoge().size(), 1u);
        const ui::DateiDialog& d = ui.dateiDialoge()[0];
        EXPECT_EQ(d.verzeichnis, ordner);
        EXPECT_NE(d.verzeichnis, core::programmordner());
        // From the second round on the dialog has to start in the folder of the export just made.
        ordner = inst.datei("Ausgabe");
        EXPECT_EQ(d.filter, (QStringList{"Alle Dateien (*)", " Textdateien (*.txt)"}));
        EXPECT_EQ(d.filterIndex, 1);
        const QJsonObject o = testhilfe::liesExport("text", f.geschrieben);
        // Three lines are the heads and the two hits for "mai", Maier and Mai-Schulz.
        EXPECT_EQ(o["zeilen"].toArray().size(), 3);
        EXPECT_EQ(kopf(o), (QStringList{"Name", "Betrag", "Belegdatum", "Nummer"}));
    }
    EXPECT_FALSE(QFileInfo::exists(ausgabe("liste.txt.txt")));
    // The file "liste.txt" is there now: choosing "liste" again asks first.
    testhilfe::UiScript ui;
    // The chosen name "liste" itself does not exist, so the question can come only if the check
    // uses the name with its ending added. After "Nein" no success message is queued, as nothing
    // is written.
    ui.datei({ausgabe("liste")});
    ui.meldung("ist bereits vorhanden", ui::vbNo, QStringLiteral("Datei vorhanden"));
    klicke(search::Trefferliste_offen(), "xpButton12");
    // Cancelling the dialog writes and shows nothing.
    testhilfe::UiScript abbrechen;
    abbrechen.dateiAbbrechen();
    klicke(search::Trefferliste_offen(), "xpButton12");
    // The progress panel must not be left showing when the export ends at the dialog.
    EXPECT_TRUE(finde<QWidget>(search::Trefferliste_offen(), "Scroller1")->isHidden());
}

// The text file is Windows-1252: values it cannot hold are named before
// anything is written, and "Nein" writes nothing.
TEST_F(SucheExport, ZeichenAusserhalbVon1252WerdenVorherGenannt) {
    {
        // The inner scope gives the connection back before the list searches the same archive.
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        db.execute("UPDATE Archivdaten SET Name = ? WHERE DocID = 1", {QStringLiteral("Łódź 日本")});
    }
    struct Fall {
        const char* was;
        bool notizAuch;
        int antwort;
        QString frage;
    };
    // The cases build on each other: the changed name stays in the archive, and the second adds a
    // note. Values are counted, not characters, so the name with its four characters outside the
    // code page is one value, and with the note there are two.
    const Fall faelle[] = {
        {"Nein", false, ui::vbNo, "Ein Wert im Feld Name enthält Zeichen, die die Exportdatei (Windows-1252) nicht"},
        {"zwei Felder, Ja", true, ui::vbYes, "2 Werte in den Feldern Name, Notizen enthalten Zeichen, die"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        if (f.notizAuch) {
            dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
            db.execute("UPDATE Archivdaten SET Notizen = ? WHERE DocID = 2", {QStringLiteral("Grüße nach Gdańsk")});
        }
        platform::grid::DataGrid* g = liste(false);
        ASSERT_NE(g, nullptr);
        // The notes column is hidden and goes out only with Check2 ticked. Unticked, a note that
        // does not fit would not be asked about.
        finde<QCheckBox>(host(false), "Check2")->setChecked(f.notizAuch);
        const QString ziel = ausgabe("liste.txt");
        // With the target gone, no question about replacing it comes in between, and its existence
        // afterwards proves that this round wrote it.
        QFile::remove(ziel);
        testhilfe::UiScript ui;
        ui.datei({ausgabe("liste")});
        ui.meldung(f.frage, f.antwort, QStringLiteral("Zeichen nicht exportierbar"), ui::vbQuestion);
        if (f.antwort == ui::vbYes) ui.meldung("Der Export wurden in die Datei ");
        klicke(search::Trefferliste_offen(), "xpButton12");
        EXPECT_FALSE(ui.offen());
        // "Nein" is the default button, so a quick Enter does not lose characters.
        EXPECT_EQ(ui.meldungen()[0].standardAntwort(), ui::vbNo);
        EXPECT_EQ(QFileInfo::exists(ziel), f.antwort == ui::vbYes);
        if (f.antwort == ui::vbYes) {
            const QJsonArray z = testhilfe::liesExport("text", ziel)["zeilen"].toArray();
            EXPECT_EQ(z[1].toArray().first().toString(), "?ód? ??");
        }
        // Closed so that the next round searches again and its list reads the changed note.
        search::Trefferliste_schliessen();
    }
    // The workbook holds every character: no question.
    platform::grid::DataGrid* g = liste(false);
    ASSERT_NE(g, nullptr);
    testhilfe::UiScript ui;
    ui.datei({daten()});
    ui.meldung("Die Tabelle wurde in die Datei ");
    klicke(search::Trefferliste_offen(), "xpButton8");
    // The indexes are row, column and part of the cell: row 1 is the first hit below the heads,
    // column 0 the name, part 0 the value.
    EXPECT_EQ(testhilfe::liesExport("tabelle", daten())["zeilen"].toArray()[1][0][0].toString(), "Łódź 日本");
}

// A text longer than a cell is named before the workbook is written; it is
// cut only when the user says so.
TEST_F(SucheExport, ZuLangerTextFuerEineZelleWirdVorherGenannt) {
    // 40,000 letters are 7,233 more than a cell's 32,767. They are plain ASCII, so characters and
    // stored units are the same number.
    const QString lang = QString(40000, QLatin1Char('n'));
    {
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        db.execute("UPDATE Archivdaten SET Notizen = ? WHERE DocID = 3", {lang});
    }
    platform::grid::DataGrid* g = liste(false);
    ASSERT_NE(g, nullptr);
    finde<QCheckBox>(host(false), "Check2")->setChecked(true);
    // The message counts hits, not sheet rows: the record is the third hit, which stands in the
    // sheet's fourth row because the first holds the heads.
    const QString frage =
        "Ein Text im Feld Notizen (zuerst in Zeile 3) ist länger, als eine Zelle der Tabelle "
        "aufnehmen kann (32.767 Zeichen).";
    {
        testhilfe::UiScript ui;
        ui.datei({daten()});
        ui.meldung(frage, ui::vbNo, QStringLiteral("Excel Export"), ui::vbQuestion);
        klicke(search::Trefferliste_offen(), "xpButton8");
        EXPECT_FALSE(ui.offen());
        // "Nein" ends the export before anything is created, so there is neither a file nor
        // anything to open.
        EXPECT_FALSE(QFileInfo::exists(daten()));
        EXPECT_TRUE(geoeffnet.isEmpty());
    }
    testhilfe::UiScript ui;
    ui.datei({daten()});
    ui.meldung(frage, ui::vbYes);
    ui.meldung("Die Tabelle wurde in die Datei ");
    klicke(search::Trefferliste_offen(), "xpButton8");
    EXPECT_FALSE(ui.offen());
    const QJsonArray z = testhilfe::liesExport("tabelle", daten())["zeilen"].toArray();
    int notizen = -1;
    // The column is looked up by its head, since its place depends on which hidden columns go out.
    // It stays -1 if the column is missing, and the check below stops the test before that is used
    // as an index.
    for (int i = 0; i < z[0].toArray().size(); ++i)
        if (z[0][i][0].toString() == "Notizen") notizen = i;
    ASSERT_GE(notizen, 0);
    // Row 3 of the workbook is hit 3, as row 0 holds the heads. The text is cut at exactly the
    // limit, not rejected or split.
    EXPECT_EQ(z[3][notizen][0].toString(), lang.left(32767));
}

// Pins which hidden columns Check2 adds for each host, kind of export and kind of archive, and
// that an export leaves the list's columns hidden again.
TEST_F(SucheExport, VersteckteFelderJeHostExportUndArchivart) {
    struct Fall {
        const char* was;
        bool angedockt, mail;
        int art;  // 0 text, 1 spreadsheet, 2 report
        QStringList dabei, nicht;
    };
    // The hosts differ on purpose in what they let out: the full text goes out from the floating
    // list but not from the docked one, and the docked list gives the mail text to a text file but
    // not to a spreadsheet. A change that makes the hosts alike fails here.
    const std::vector<Fall> faelle{
        {"schwebend, Text", false, false, 0, {"Notizen", "Benutzer", "Volltext"}, {}},
        {"angedockt, Text", true, false, 0, {"Notizen", "Benutzer"}, {"Volltext"}},
        {"angedockt, Report", true, false, 2, {"DocID", "Zeitstempel"}, {"Volltext"}},
        {"schwebend, Mail, Tabelle", false, true, 1, {"Mailinhalt"}, {}},
        {"angedockt, Mail, Tabelle", true, true, 1, {}, {"Mailinhalt"}},
        {"angedockt, Mail, Text", true, true, 0, {"Mailinhalt"}, {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // The archive is chosen before the search, which runs on the chosen one.
        if (f.mail)
            postWaehlen();
        else
            belegeWaehlen();
        platform::grid::DataGrid* g = liste(f.angedockt);
        ASSERT_NE(g, nullptr);
        finde<QCheckBox>(host(f.angedockt), "Check2")->setChecked(true);
        // Visible before the export, hidden again after it all the same.
        const QString vorher = f.dabei.value(0);
        // The first expected column is shown by hand beforehand. Were it hidden already, the check
        // after the export could not tell an export that hides it from one that leaves it alone.
        // Cases without an expected column skip this.
        if (!vorher.isEmpty()) search::Spalte_zeigen(*g, vorher, true);
        // A row other than the first, so that staying on it and jumping to row 1 can be told apart
        // afterwards.
        g->setRow(2);
        const QString ziel = f.art == 0 ? ausgabe("x.txt") : f.art == 1 ? daten() : ausgabe("report.htm");
        testhilfe::UiScript ui;
        ui.datei({f.art == 0 ? ausgabe("x") : ziel});
        // Expected messages are given as parts of the text. " wurde in die Datei " fits both the
        // spreadsheet's and the report's message.
        ui.meldung(f.art == 0 ? "Der Export wurden in die Datei " : " wurde in die Datei ");
        // Several cases write to the same name; a file left from an earlier one would bring up the
        // question about replacing it.
        QFile::remove(ziel);
        klicke(knoepfe(f.angedockt), f.art == 0   ? text(f.angedockt)
                                     : f.art == 1 ? tabelle(f.angedockt)
                                                  : report(f.angedockt));
        const QStringList spalten = kopf(testhilfe::liesExport(f.art == 0   ? "text"
                                                               : f.art == 1 ? "tabelle"
                                                                            : "html",
                                                               ziel));
        for (const QString& s : f.dabei) EXPECT_TRUE(spalten.contains(s)) << s.toStdString();
        for (const QString& s : f.nicht) EXPECT_FALSE(spalten.contains(s)) << s.toStdString();
        if (!vorher.isEmpty()) {
            EXPECT_FALSE(sichtbareSpalten(*g).contains(vorher));
        }
        // The floating list makes its first row current; the docked one stays.
        EXPECT_EQ(g->Row(), f.angedockt ? 2 : 1);
        search::Trefferliste_schliessen();
    }
}

// A single script runs through all exports of this test, so its dialogs add up and the newest is
// the last. The opened files add up too: the spreadsheet first, the report second, and none after
// that.
TEST_F(SucheExport, TabelleWirdGeoeffnetReportImBrowserOderInDerEigenenAnzeige) {
    platform::grid::DataGrid* g = liste(false, "mai");
    ASSERT_NE(g, nullptr);
    QWidget* t = search::Trefferliste_offen();
    testhilfe::UiScript ui;
    ui.datei({daten()});
    ui.meldung("Die Tabelle wurde in die Datei " + daten() + " geschrieben.", 0, QStringLiteral("Export"),
               ui::vbInformation);
    klicke(t, "xpButton8");
    ASSERT_EQ(ui.dateiDialoge().size(), 1u);
    EXPECT_EQ(ui.dateiDialoge()[0].dateiname, "Daten.xls");
    EXPECT_EQ(geoeffnet, QStringList{daten()});
    // "PK" is how a zip archive begins: the workbook is a zip container in spite of its ".xls"
    // name.
    EXPECT_TRUE(testhilfe::lies(daten()).startsWith("PK"));
    EXPECT_FALSE(QFileInfo::exists(core::imProgrammordner("Daten.xls")));

    // Check1 ticked (as loaded): the desktop's browser.
    const QString report = inst.datei("Berichte/liste.htm");
    QDir().mkpath(inst.datei("Berichte"));
    ui.datei({report});
    ui.meldung("Der WEB-Report wurde in die Datei " + report + " geschrieben.", 0, QStringLiteral("Export"),
               ui::vbInformation);
    klicke(t, "xpButton3");
    EXPECT_EQ(ui.dateiDialoge().back().dateiname, "report.htm");
    // value(1) gives an empty string if the report was not opened, so the check fails instead of
    // reading past the list's end.
    EXPECT_EQ(geoeffnet.value(1), report);
    const QJsonObject o = testhilfe::liesExport("html", report);
    EXPECT_EQ(o["ueberschriften"].toArray(), QJsonArray({"Belegarium WebReport", "Belege"}));
    EXPECT_EQ(g->ReportViewValue, 100);
    // Unticked: the grid's own display at 150 percent.
    klicke(t, "xpButton11");
    // Check1 lies in the settings panel, so the panel is opened first, and the click then reaches
    // a visible box.
    klicke(finde<QWidget>(t, "Picture2"), "Check1");
    ui.datei({report});
    ui.meldung("ist bereits vorhanden", ui::vbYes, QStringLiteral("Datei vorhanden"));
    klicke(t, "xpButton3");
    // Still two: the report shown in the grid's own display is not handed to the desktop.
    EXPECT_EQ(geoeffnet.size(), 2);
    EXPECT_EQ(g->ReportViewValue, 150);
    ASSERT_NE(g->reportAnzeige(), nullptr);
    EXPECT_FALSE(g->reportAnzeige()->isHidden());
    g->reportAnzeige()->close();

    // Without a program for the file the message says so.
    platform::shell::setzeOeffner([](const QUrl&) { return false; });
    ui.datei({ausgabe("ohne.xls")});
    ui.meldung("Die Tabelle wurde in die Datei " + ausgabe("ohne.xls") +
                   " geschrieben.\r\nEs ist kein Programm eingerichtet, das diese Datei öffnen kann.",
               0, QStringLiteral("Export"), ui::vbExclamation);
    klicke(t, "xpButton8");
    // A missing program affects only the opening; the file itself is written and stays.
    EXPECT_TRUE(QFileInfo::exists(ausgabe("ohne.xls")));

    // A spreadsheet that cannot be written: the message, nothing opened.
    QFile::remove(daten());
    // A folder with the target's name makes the writing fail. It also counts as existing, so the
    // question about replacing comes first and the error after it.
    QDir().mkpath(daten());
    ui.datei({daten()});
    ui.meldung("ist bereits vorhanden", ui::vbYes, QStringLiteral("Datei vorhanden"));
    ui.meldung("Fehler beim Exportieren der Daten!\r\nRow=", 0, ui::kStandardTitel, 0);
    klicke(t, "xpButton8");
    EXPECT_EQ(geoeffnet.size(), 2);
    EXPECT_FALSE(ui.offen());
}

// Runs the same export three times: cancelled and confirmed, cancelled but answered "Nein", and,
// for 0, without a cancel click. The last two must end alike, with the file written and opened.
TEST_F(SucheExport, AbbruchStopptDenExportNeinLaesstIhnDurchlaufen) {
    platform::grid::DataGrid* g = liste(false);
    ASSERT_NE(g, nullptr);
    QWidget* t = search::Trefferliste_offen();
    QList<bool> panelSichtbar;
    // isHidden() asks for the panel's own state, so it gives the right answer even if the list's
    // window is not on the screen.
    QObject::connect(g, &platform::grid::DataGrid::ExportProgress,
                     [&] { panelSichtbar << !finde<QWidget>(t, "Scroller1")->isHidden(); });
    for (int antwort : {int(ui::vbYes), int(ui::vbNo), 0}) {
        SCOPED_TRACE(antwort);
        // File and record are cleared each round, so a result of the round before cannot pass for
        // this one's.
        QFile::remove(daten());
        geoeffnet.clear();
        testhilfe::UiScript ui;
        ui.datei({daten()});
        if (antwort) {
            // The question and the click that leads to it are both set up before the export
            // starts, because the export's own click does not return until it is over.
            ui.meldung("Exportvorgang abbrechen?", antwort, ui::kStandardTitel, 0);
            // "Abbruch" clicked while the export runs.
            QTimer::singleShot(0, t, [t] { klicke(t, "xpButton9"); });
        }
        if (antwort != ui::vbYes) ui.meldung("Die Tabelle wurde in die Datei ");
        klicke(t, "xpButton8");
        const bool fertig = antwort != ui::vbYes;
        EXPECT_EQ(QFileInfo::exists(daten()), fertig);
        EXPECT_EQ(geoeffnet.size(), fertig ? 1 : 0);
        EXPECT_TRUE(finde<QWidget>(t, "Scroller1")->isHidden());
        if (antwort) {
            EXPECT_EQ(ui.meldungen()[0].standardAntwort(), ui::vbYes);
        }
    }
    EXPECT_TRUE(panelSichtbar.first());
    EXPECT_EQ(finde<QLabel>(t, "Label1")->text(), "Excel - Export wird erstellt...");
}

// The window stays usable while an export runs. Closed, searched again or
// read anew at the export's first progress step, it stops the export there:
// nothing is written (no half file either), and where the window is still
// there it says so.
TEST_F(SucheExport, FensterGehtOderZeilenWerdenNeuGelesenWaehrendDesExports) {
    {
        // Rows enough for several of the grid's steps.
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        // One transaction for all rows, so the 700 inserts are not committed one by one.
        db.beginTrans();
        for (int i = 1; i <= 700; ++i)
            db.execute("INSERT INTO Archivdaten (Name, Nummer, Notizen, DocTyp, Blattzahl) VALUES (?, ?, '', 'TXT', 1)",
                       {QStringLiteral("Zeile %1").arg(i), i});
        db.commitTrans();
    }
    enum class Eingriff { Schliessen, NeueSuche, Alles, Sortieren };
    struct Fall {
        const char* was;
        bool angedockt;
        int art;  // 0 text, 1 spreadsheet, 2 report
        Eingriff eingriff;
    };
    // A docked case may only use a new search or sorting: closing and "Alles" go through the
    // floating window's pointer, which is null for the docked list.
    const Fall faelle[] = {
        {"schwebend, Text, Schließen", false, 0, Eingriff::Schliessen},
        {"schwebend, Tabelle, Schließen", false, 1, Eingriff::Schliessen},
        {"schwebend, Report, Schließen", false, 2, Eingriff::Schliessen},
        {"schwebend, Text, neue Suche", false, 0, Eingriff::NeueSuche},
        {"schwebend, Tabelle, neue Suche", false, 1, Eingriff::NeueSuche},
        {"schwebend, Report, neue Suche", false, 2, Eingriff::NeueSuche},
        {"schwebend, Tabelle, Alles", false, 1, Eingriff::Alles},
        {"schwebend, Text, Sortieren", false, 0, Eingriff::Sortieren},
        {"angedockt, Text, neue Suche", true, 0, Eingriff::NeueSuche},
        {"angedockt, Tabelle, neue Suche", true, 1, Eingriff::NeueSuche},
        {"angedockt, Report, Sortieren", true, 2, Eingriff::Sortieren},
    };
    const QDir ausgabeOrdner(inst.datei("Ausgabe"));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        platform::grid::DataGrid* g = liste(f.angedockt);
        ASSERT_NE(g, nullptr);
        // Asking for the rows also makes the list read all its hits, so the reading is finished
        // before the export starts. The fixture's own records bring the number above 700.
        ASSERT_GT(g->Rows(), 700);
        // The pointer turns null by itself when the window is deleted, which is how the round
        // finds out whether it is still there.
        const QPointer<QWidget> fenster = f.angedockt ? nullptr : search::Trefferliste_offen();
        const QString ziel = f.art == 0 ? ausgabe("x.txt") : f.art == 1 ? daten() : ausgabe("report.htm");
        int gemeldet = 0;
        // Counts every progress step but steps in only at the first. The action is queued, so it
        // does not run inside the grid's signal but when the export next lets events through. It
        // holds the round's variables by reference, so it has to run before the round ends.
        const auto eingreifen = [&] {
            if (++gemeldet > 1) return;
            // As the user's click comes: between two of the export's steps.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    switch (f.eingriff) {
                    case Eingriff::Schliessen: fenster->parentWidget()->close(); break;
                    case Eingriff::NeueSuche:
                        // The assertion leaves only this inner function; the round goes on and its
                        // later checks report the rest.
                        ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
                        klicke(search::Suchen_offen(), "xpButton4");
                        break;
                    case Eingriff::Alles: klicke(fenster, "xpButton4"); break;
                    case Eingriff::Sortieren: g->SortByColumn(1); break;
                    }
                },
                Qt::QueuedConnection);
        };
        // Both signals lead to the same counter, so one handler serves all three kinds. With the
        // grid as context, the connection ends when the grid is deleted.
        QObject::connect(g, &platform::grid::DataGrid::ExportProgress, g, eingreifen);
        QObject::connect(g, &platform::grid::DataGrid::ReportProgress, g, eingreifen);
        // Whether the list's window outlives the action. A new search closes a floating list and
        // opens another, while the docked panel stays and takes the new rows. Only a window that
        // stays can say that the export was stopped.
        const bool bleibt = f.angedockt || f.eingriff == Eingriff::Alles || f.eingriff == Eingriff::Sortieren;
        testhilfe::UiScript ui;
        ui.datei({f.art == 0 ? ausgabe("x") : ziel});
        if (bleibt)
            ui.meldung(
                "Die Trefferliste wurde während des Exports neu gelesen. Der Export wurde abgebrochen; die Datei " +
                    ziel + " wurde nicht geschrieben.",
                0, QStringLiteral("Export"), ui::vbExclamation);
        klicke(knoepfe(f.angedockt), f.art == 0   ? text(f.angedockt)
                                     : f.art == 1 ? tabelle(f.angedockt)
                                                  : report(f.angedockt));
        EXPECT_FALSE(ui.offen());
        // Stopped at the step after the first progress, not run to its end.
        EXPECT_GE(gemeldet, 1);
        EXPECT_LT(gemeldet, 700);
        // Hidden files count as well, so a temporary file left behind would be found. The folder
        // is empty before each round because none of these exports finishes.
        EXPECT_TRUE(ausgabeOrdner.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << ausgabeOrdner.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
        EXPECT_TRUE(geoeffnet.isEmpty());
        if (!f.angedockt) {
            // Gone exactly in the cases where it should be: after closing and after a new search,
            // not after "Alles" or sorting.
            EXPECT_EQ(fenster.isNull(), !bleibt);
            if (fenster) {
                EXPECT_TRUE(finde<QWidget>(fenster, "Scroller1")->isHidden());
            }
        } else {
            EXPECT_TRUE(finde<QProgressBar>(knoepfe(true), "ProgressBar1")->isHidden());
        }
        search::Trefferliste_schliessen();
        search::Trefferpanel_instanz()->freigeben();
    }
}

// The program ended from its main window (the user says yes) while a hit
// list exports, at the export's first progress step: the windows and the
// archive's connections go under the export, which stops there; nothing is
// written, nothing opened and nothing more is said.
TEST_F(SucheExport, ProgrammendeWaehrendDesExports) {
    {
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        db.beginTrans();
        for (int i = 1; i <= 700; ++i)
            db.execute("INSERT INTO Archivdaten (Name, Nummer, Notizen, DocTyp, Blattzahl) VALUES (?, ?, '', 'TXT', 1)",
                       {QStringLiteral("Zeile %1").arg(i), i});
        db.commitTrans();
    }
    // The main window loaded, as the program runs it: its close ends the program.
    ASSERT_TRUE(QDir(inst.pfad()).mkpath(QStringLiteral("Postkorb")));
    {
        testhilfe::UiScript ui;
        mdi->zeigen();
    }
    ASSERT_TRUE(mdi->geladen());
    const QDir ausgabeOrdner(inst.datei("Ausgabe"));
    // Six rounds, each host with each kind of export. Every round ends the program, so the end of
    // each has to bring the main window back.
    for (const bool angedockt : {true, false}) {
        for (int art = 0; art < 3; ++art) {
            SCOPED_TRACE(std::string(angedockt ? "angedockt, " : "schwebend, ") + (art == 0   ? "Text"
                                                                                   : art == 1 ? "Tabelle"
                                                                                              : "Report"));
            platform::grid::DataGrid* g = liste(angedockt);
            ASSERT_NE(g, nullptr);
            ASSERT_GT(g->Rows(), 700);
            int gemeldet = 0;
            bool zu = false;
            const auto beenden = [&] {
                // Later steps are only counted; a second close would ask again, and the script
                // holds a single answer.
                if (++gemeldet > 1) return;
                QMetaObject::invokeMethod(
                    qApp, [&] { zu = mdi->close(); }, Qt::QueuedConnection);
            };
            QObject::connect(g, &platform::grid::DataGrid::ExportProgress, g, beenden);
            QObject::connect(g, &platform::grid::DataGrid::ReportProgress, g, beenden);
            testhilfe::UiScript ui;
            ui.datei({art == 0 ? ausgabe("x") : art == 1 ? daten() : ausgabe("report.htm")});
            // The only message expected. A success message or a word about the stopped export
            // would be one too many, as its window is gone.
            ui.meldung(QStringLiteral("Wollen Sie das Programm beenden?"), ui::vbYes);
            klicke(knoepfe(angedockt), art == 0 ? text(angedockt) : art == 1 ? tabelle(angedockt) : report(angedockt));
            EXPECT_FALSE(ui.offen());
            // Set by the queued close, so it also proves that the close ran during the export and
            // was accepted.
            EXPECT_TRUE(zu);
            // Stopped at the step after the first progress, not run to its end.
            EXPECT_GE(gemeldet, 1);
            EXPECT_LT(gemeldet, 700);
            EXPECT_TRUE(ausgabeOrdner.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                << ausgabeOrdner.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                       .join(' ')
                       .toStdString();
            EXPECT_TRUE(geoeffnet.isEmpty());
            search::Trefferliste_schliessen();
            search::Trefferpanel_instanz()->freigeben();
            // The close took windows and connections with it, so the main window is shown and the
            // archive chosen again for the next round.
            mdi->show();
            belegeWaehlen();
        }
    }
}

// No record has the name "Niemand", so the docked list is there but has no rows.
TEST_F(SucheExport, LeereAngedockteListeSchreibtNichts) {
    platform::grid::DataGrid* g = liste(true, "Niemand");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Rows(), 0);
    QWidget* block = knoepfe(true);
    auto* balken = finde<QProgressBar>(block, "ProgressBar1");
    int gezeigt = 0;
    QObject::connect(g, &platform::grid::DataGrid::ExportProgress, [&] { ++gezeigt; });
    testhilfe::UiScript ui;  // no dialog, no message
    // The buttons are disabled for an empty list; the commands guard themselves too.
    auto* e = search::Picture2()->findChild<search::Trefferexport*>();
    // The three commands are called directly, since a click on a disabled button would not reach
    // them.
    ASSERT_NE(e, nullptr);
    e->ASCII_Export();
    e->Excel_Export();
    e->WEB_Report();
    EXPECT_TRUE(balken->isHidden());
    EXPECT_EQ(gezeigt, 0);
    EXPECT_FALSE(QFileInfo::exists(daten()));
    EXPECT_TRUE(geoeffnet.isEmpty());
}

// Checks for both hosts where the settings panel appears, how its boxes stand at first, that its
// handle moves it and that its button closes it.
TEST_F(SucheExport, EinstellungenAnIhremPlatzUndVerschiebbar) {
    for (bool angedockt : {false, true}) {
        SCOPED_TRACE(angedockt);
        ASSERT_NE(liste(angedockt, "mai"), nullptr);
        // "Picture3" is the panel itself when docked but the handle inside the panel when
        // floating, so neither name may be looked up without regard to the host.
        QWidget* panel = finde<QWidget>(host(angedockt), angedockt ? "Picture3" : "Picture2");
        EXPECT_TRUE(panel->isHidden());
        klicke(knoepfe(angedockt), angedockt ? "xpButton13" : "xpButton11");
        EXPECT_FALSE(panel->isHidden());
        // The divisions are whole-number ones: the docked panel stands at (6, 45), the floating
        // one at (33, 33).
        EXPECT_EQ(panel->pos(), angedockt ? QPoint(100 / 15, 680 / 15) : QPoint(500 / 15, 500 / 15));
        EXPECT_TRUE(finde<QCheckBox>(panel, "Check1")->isChecked());
        EXPECT_FALSE(finde<QCheckBox>(panel, "Check2")->isChecked());
        QWidget* griff = finde<QWidget>(panel, angedockt ? "Picture4" : "Picture3");
        const QPoint start = panel->pos();
        QTest::mousePress(griff, Qt::LeftButton, {}, QPoint(2, 2));
        // The move is built by hand so that it carries the left button as held. The event's own
        // button is none, because a move presses nothing.
        QMouseEvent zug(QEvent::MouseMove, QPointF(12, 7), griff->mapToGlobal(QPointF(12, 7)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(griff, &zug);
        // Pressed at (2, 2) and moved to (12, 7), the handle has gone 10 to the right and 5 down,
        // and the panel must have moved by the same.
        EXPECT_EQ(panel->pos(), start + QPoint(10, 5));
        klicke(panel, angedockt ? "xpButton12" : "xpButton10");
        EXPECT_TRUE(panel->isHidden());
        search::Trefferliste_schliessen();
    }
}

// Amounts with three or four decimals are shown as stored in the list, its
// exports and the cell editor; what is shown, typed into the search mask,
// finds its record.
TEST_F(SucheExport, BetraegeMitIhrenStellenUndWiedergefunden) {
    // The amount is given in ten-thousandths, so 12346 is 1.2346 and 50 is 0.005, with no rounding
    // on its way into the archive.
    struct Fall {
        qint64 zehntausendstel;
        QString gezeigt;
        QString imBlatt;       // the workbook's XML number
        QStringList gefunden;  // by that amount, in the archive's order
    };
    // 12,50 shows that a zero is added to reach two decimals in the list but not in the sheet's
    // number. Searching for it also finds Maier, whose record already has that amount.
    const std::vector<Fall> faelle{{12346, "1,2346", "1.2346", {"Stellen 1"}},
                                   {50, "0,005", "0.005", {"Stellen 2"}},
                                   {125000, "12,50", "12.5", {"Maier", "Stellen 3"}}};
    {
        dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
        for (size_t i = 0; i < faelle.size(); ++i)
            db.execute("INSERT INTO Archivdaten (Name, Betrag, Notizen, Blattzahl, DocTyp) VALUES (?, ?, '', 1, 'TXT')",
                       {QStringLiteral("Stellen %1").arg(i + 1), dao::currencyValue(faelle[i].zehntausendstel)});
    }
    // One list of readings for each amount, filled in turn from the list, the text file and the
    // cell editor.
    QList<QStringList> texte(static_cast<int>(faelle.size()));
    platform::grid::DataGrid* g = liste(false, "Stellen");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Rows(), 3);
    // Rows and columns of the grid count from 1, those of its Qt model from 0, hence the
    // subtractions further down.
    const int betrag = search::Spalte(*g, "Betrag");
    for (long r = 1; r <= 3; ++r) texte[r - 1] << g->text(r, betrag);
    {
        testhilfe::UiScript ui;
        ui.datei({ausgabe("betraege")});
        ui.meldung("Der Export wurden in die Datei ");
        klicke(search::Trefferliste_offen(), "xpButton12");
        EXPECT_FALSE(ui.offen());
        const QJsonArray z = testhilfe::liesExport("text", ausgabe("betraege.txt"))["zeilen"].toArray();
        ASSERT_EQ(z.size(), 4);
        for (int r = 1; r <= 3; ++r) texte[r - 1] << z[r][1].toString();
    }
    {
        testhilfe::UiScript ui;
        ui.datei({daten()});
        ui.meldung("Die Tabelle wurde in die Datei ");
        klicke(search::Trefferliste_offen(), "xpButton8");
        EXPECT_FALSE(ui.offen());
        // The sheet's own bytes, written on the export's thread under the
        // desktop's German locale: each amount an XML number, as stored.
        const QString blatt = QString::fromUtf8(platform::zip::zipLesen(daten(), "xl/worksheets/sheet1.xml"));
        for (int r = 1; r <= 3; ++r) {
            // Hit r stands in sheet row r + 1 below the heads, and the amount in column B. The
            // pattern passes over the cell's other attributes; without a match the captured text
            // is empty and the comparison fails.
            const QRegularExpression zelle(QStringLiteral(R"re(<c r="B%1"[^>]*><v>([^<]*)</v>)re").arg(r + 1));
            EXPECT_EQ(zelle.match(blatt).captured(1), faelle[r - 1].imBlatt) << r;
        }
        const QJsonArray z = testhilfe::liesExport("tabelle", daten())["zeilen"].toArray();
        ASSERT_EQ(z.size(), 4);
        for (int r = 1; r <= 3; ++r) {
            // The sheet stores a floating-point number, so it is compared within rounding: 12346 /
            // 10000.0 is 1.2346.
            EXPECT_DOUBLE_EQ(z[r][1][0].toDouble(), faelle[r - 1].zehntausendstel / 10000.0);
            // Two decimals at least, the third and fourth where the amount has them.
            EXPECT_EQ(z[r][1][1].toString(), "#,##0.00##");
        }
    }
    search::Trefferliste_schliessen();
    // The cell editor of the change mode starts from the same text.
    archives::globAenderungsmodus = true;
    // The window has to be shown, since the editor is found below by being visible.
    mdi->show();
    g = liste(false, "Stellen");
    ASSERT_NE(g, nullptr);
    QApplication::processEvents();
    for (long r = 1; r <= 3; ++r) {
        QTableView* view = g->view();
        const QModelIndex i = view->model()->index(static_cast<int>(r) - 1, betrag - 1);
        view->setCurrentIndex(i);
        view->edit(i);
        QLineEdit* editor = nullptr;
        // Editors closed in earlier rounds may still be children of the viewport until Qt deletes
        // them; the visible one belongs to this cell.
        for (auto* e : view->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr);
        texte[r - 1] << editor->text();
        // Escape closes the editor without storing anything, so the amounts stay as they were for
        // the searches below.
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    search::Trefferliste_schliessen();
    archives::globAenderungsmodus = false;
    for (size_t i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        // All three readings must be the same text, which is then typed into the mask's amount
        // field as it stands.
        EXPECT_EQ(texte[static_cast<int>(i)], QStringList(3, f.gezeigt)) << "Liste, Textdatei, Zelleditor";
        ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
        QTest::keyClicks(search::Suchen_offen()->Text1(2), f.gezeigt);
        klicke(search::Suchen_offen(), "xpButton4");
        ASSERT_NE(search::Trefferliste_offen(), nullptr);
        EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Name"), f.gefunden) << f.gezeigt.toStdString();
        search::Trefferliste_schliessen();
    }
}

}  // namespace
}  // namespace suchtest
