// Both hit-list hosts act on the archive their rows came from, also after a
// follow-up entry of another archive made that one the current archive:
// note, preview, time stamp, print, exports, all records, opening and
// deleting, read back with the sqlcipher shell.
#include <QCheckBox>
#include <QLabel>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include "archives/Archivformat.h"
#include "archives/DBAuswahl.h"
#include "archives/Testarchiv.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Session.h"
#include "core/Wiedervorlage.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/shell/Shell.h"
#include "platform/text/Datum.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchabfrage.h"
#include "search/Suchen.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "search/frmWiedervorlage.h"
#include "support/Geduld.h"
#include "viewer/Haftnotiz.h"
#include "viewer/ViewerFixture.h"
#include "viewer/frmVorschau.h"

using namespace viewertest;
using testhilfe::finde;
using testhilfe::klicke;
using viewer::BildViewer;
namespace dao = platform::dao;
namespace ui = platform::ui;

namespace {

// One line per row, as the sqlcipher shell reads the keyed file.
QStringList shell(const QString& datei, const QString& abfrage) {
    // A separate process reads the file, so the checks see what is on disk and not what the
    // program holds in memory.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sqlcipher"), {QStringLiteral("-batch"), datei});
    // Apostrophes are doubled because the key stands in an SQL string literal: a'b is sent as
    // 'a''b'. The key has to come before anything else touches the file, and the page size before
    // the first query, or the pages cannot be decrypted.
    p.write("PRAGMA key = '" + QString(testarchiv::kKennwort).replace('\'', "''").toUtf8() +
            "';\nPRAGMA cipher_page_size = 16384;\n" + abfrage.toUtf8() + ";\n");
    // End of input makes the shell quit; with the channel left open it would wait for more
    // commands and the next line would run into its timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(testhilfe::kLangeWarten));
    // Blank lines are dropped, so a row whose only value is empty gives no entry. An emptied note
    // and a missing row therefore look the same to the caller.
    QStringList z = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (!z.isEmpty() && z.first() == "ok") z.removeFirst();
    return z;
}

// Returns the text of all pages as one line. Runs of white space shrink to one blank, so an
// expected phrase matches even where the layout broke the line.
QString pdfText(const QString& datei) {
    QPdfDocument pdf;
    EXPECT_EQ(pdf.load(datei), QPdfDocument::Error::None) << datei.toStdString();
    QString t;
    for (int i = 0; i < pdf.pageCount(); ++i) t += pdf.getAllText(i).text();
    return t.simplified();
}

struct Fall {
    // Also becomes the suffix of the test's name below, so it may hold only letters, digits and
    // underscores and must be unique within one instantiation.
    const char* was;
    bool angedockt;
    bool umgeschaltet;  // a follow-up entry of the other archive was opened after the search
};
// By its name: ctest's names of these tests carry the printed value, which
// as raw bytes held an address and changed from build to build.
void PrintTo(const Fall& f, std::ostream* os) { *os << f.was; }

class EigenesArchiv : public Archiv, public ::testing::WithParamInterface<Fall> {
protected:
    void SetUp() override {
        Archiv::SetUp();
        search::Fenster_anmelden();
        // Two archives whose first records share DocID 1.
        anlegen(false, QStringLiteral("Zweit"));
        // Copied now, because the next call of anlegen sets ort to the other archive.
        b = ort;
        // Every value differs from its counterpart in A, so a command that reads the wrong archive
        // shows up in whichever field is checked.
        satz(b, QStringLiteral("Zweite AG"), QStringLiteral("Notiz B"), "Seite B",
             QStringLiteral("02.02.2022 22:22:22"), QStringLiteral("BERND"));
        anlegen(false, QStringLiteral("Belege"));
        a = ort;
        satz(a, QStringLiteral("Muster GmbH"), QStringLiteral("Notiz A"), "Seite A",
             QStringLiteral("01.01.2021 11:11:11"), QStringLiteral("ANNA"));
        core::Wiedervorlage_anlegen();
        dao::Database wv = core::Wiedervorlage_oeffnen();
        // This entry is the only route by which umschalten reaches B: it carries B's file and name
        // and is dated yesterday.
        core::Wiedervorlage_anhaengen(
            wv, {QDate::currentDate().addDays(-1), QStringLiteral("Zweit"), b.dbDatei, b.dbName, 1,
                 QStringLiteral("Notiz B"), 1, QStringLiteral("TXT"), QStringLiteral("Normal"), QStringLiteral(" ")});
        wv.close();
        core::globBenutzerDBs = QStringLiteral("BELEGE\r\nZWEIT\r\n");
        core::globRechtSuchen = core::globRechtDrucken = true;
        core::globMaxTreffer = 0;
        core::globSQLWildcards = 0;
        // The preview stays off so that setRow only moves the selection; the one step that tests
        // the preview turns it on and off again.
        core::globVorschau = 0;
        archives::globAenderungsmodus = false;
        // With no printer reported, the print step below asks for a file name, and the result can
        // be read back as a PDF.
        ui::setzeDruckerVorhanden(false);
        mainwindow::frmMDI_instanz()->show();
        aktuellesArchiv();
    }
    void TearDown() override {
        // Takes the override back, so that later tests do not inherit the missing printer.
        ui::setzeDruckerVorhanden(std::nullopt);
        core::globVorschau = 0;
        viewer::frmVorschau_entladen();
        search::Trefferliste_schliessen();
        Archiv::TearDown();
        // The value is set just for unloading the main window and put back to 0 at once, since it
        // is global and would reach the next test.
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
    }

    // Stores one record with one text file. The result must be 1 in both archives: the shared
    // DocID is what lets a command hit the wrong record unnoticed. A failed assertion here leaves
    // only this helper, but as it runs within SetUp, googletest then skips the test body.
    void satz(const archives::Archivort& o, const QString& firma, const QString& notiz, const QByteArray& inhalt,
              const QString& zeit, const QString& benutzer) {
        const QString datei = inst.datei(o.dbName + QStringLiteral(".TXT"));
        testhilfe::schreibe(datei, inhalt);
        archives::Datensatz d;
        d.werte = {firma};
        d.notizen = notiz;
        d.docTyp = QStringLiteral("TXT");
        d.zeitstempel = zeit;
        d.benutzer = benutzer;
        ASSERT_EQ(archives::Datensatz_speichern(o, testarchiv::kKennwort, d, {datei}), 1);
    }

    // A search over archive A with an empty mask, into the host of the case.
    platform::grid::DataGrid* suchen(bool angedockt) {
        // Has to be set before the search runs, as it decides which host receives the hits. The
        // grid returned below is taken from that same host, or is null if a window did not open.
        mainwindow::globTrefferAngedockt = angedockt;
        if (!core::Fenster_oeffnen(QStringLiteral("Suchen"))) return nullptr;
        search::Suchen* s = search::Suchen_offen();
        if (!s) return nullptr;
        klicke(s, QStringLiteral("xpButton4"));
        if (angedockt) return search::Trefferpanel_instanz()->grid();
        search::Trefferliste* t = search::Trefferliste_offen();
        return t ? t->grid() : nullptr;
    }

    // The follow-up list opens B's record: B becomes the current archive.
    void umschalten() {
        ASSERT_TRUE(search::frmWiedervorlage_zeigen());
        search::frmWiedervorlage* f = search::frmWiedervorlage_offen();
        ASSERT_NE(f, nullptr);
        f->grid()->setRow(1);
        const int vorher = static_cast<int>(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().size());
        klicke(f, QStringLiteral("xpButton2"));
        // The list is in order of creation, so its last entry is the window just opened. The count
        // is checked first, otherwise an older window could be taken for it.
        const auto fenster = mainwindow::frmMDI_instanz()->mdiArea()->subWindowList();
        ASSERT_EQ(fenster.size(), vorher + 1);
        auto* v = qobject_cast<BildViewer*>(fenster.last()->widget());
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->archiv().dbDatei, b.dbDatei);
        schliessen(v);
        qobject_cast<QMdiSubWindow*>(f->parentWidget())->close();
        // Closed windows may be deleted only when their deferred event is handled. Doing it here
        // keeps them out of the window counts taken later in the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing the viewer must leave B current, or the switched cases would test the same as
        // the others.
        ASSERT_EQ(core::globDBDatei, b.dbDatei);
    }

    // When docked, the buttons sit in picture6 while the check boxes are looked up through host();
    // in the floating list both are found in the list itself.
    QWidget* knoepfe(bool angedockt) {
        return angedockt ? search::Trefferpanel_instanz()->picture6()
                         : static_cast<QWidget*>(search::Trefferliste_offen());
    }
    QWidget* host(bool angedockt) {
        return angedockt ? search::Picture2() : static_cast<QWidget*>(search::Trefferliste_offen());
    }
    // The same command has a different button name in each host: the note is xpButton5 in the list
    // and xpButton9 in the panel.
    static const char* name(bool angedockt, const char* liste, const char* panel) { return angedockt ? panel : liste; }

    // With one record in the archive this is the plain note; a second row would show up as "X|Y"
    // and fail the comparison.
    QString notiz(const archives::Archivort& o) {
        return shell(o.dbDatei, "SELECT Notizen FROM Archivdaten").join('|');
    }

    archives::Archivort a, b;
};

// One run through all commands whose order matters: the note typed first, "Neu A", is expected
// again in the printout and in the viewer, and is emptied only at the end.
TEST_P(EigenesArchiv, JederBefehlWirktAufDasArchivDerZeilen) {
    const Fall f = GetParam();
    platform::grid::DataGrid* g = suchen(f.angedockt);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Rows(), 1);
    if (f.umgeschaltet) umschalten();
    // Taken after the switch: B's file in the switched cases, A's in the others. Opening a hit
    // later must not change it.
    const QString aktuell = core::globDBDatei;
    testhilfe::UiScript ui;

    // The note: A's text, and what is typed goes into A's record.
    g->setRow(1);
    klicke(knoepfe(f.angedockt), name(f.angedockt, "xpButton5", "xpButton9"));
    viewer::Haftnotiz* n = viewer::Haftnotiz_offen();
    ASSERT_NE(n, nullptr);
    auto* text = finde<QPlainTextEdit>(n, QStringLiteral("Text1"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Notiz A"));
    // With everything selected, the typed text replaces "Notiz A" instead of being added to it.
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("Neu A"));
    n->close();
    EXPECT_EQ(notiz(a), QStringLiteral("Neu A"));
    EXPECT_EQ(notiz(b), QStringLiteral("Notiz B"));
    // Kept until the last step, which checks that this same button follows the saved note.
    auto* notizKnopf = finde<QPushButton>(knoepfe(f.angedockt), name(f.angedockt, "xpButton5", "xpButton9"));

    // The preview shows A's document.
    core::globVorschau = 1;
    // Row 1 is already current; setting it again with the preview turned on is what brings the
    // preview up.
    g->setRow(1);
    ASSERT_NE(viewer::frmVorschau_offen(), nullptr);
    EXPECT_EQ(testhilfe::lies(viewer::frmVorschau_offen()->datei()), QByteArray("Seite A"));
    core::globVorschau = 0;
    viewer::frmVorschau_entladen();

    // The time stamp of A's record.
    QStringList gesehen;
    // The answer is queued before the click that opens the dialog. The labels are copied inside
    // the callback, while the dialog still exists, and the button then closes it.
    ui.dialog(f.angedockt ? QStringLiteral("Zeitstempel2") : QStringLiteral("Zeitstempel"), [&](QDialog& d) {
        for (const char* l : {"Label4", "Label5", "Label6"}) gesehen << finde<QLabel>(&d, l)->text();
        klicke(&d, QStringLiteral("Command1"));
    });
    klicke(knoepfe(f.angedockt), name(f.angedockt, "xpButton6", "xpButton20"));
    EXPECT_EQ(gesehen, (QStringList{"01.01.2021", "11:11:11", "ANNA"}));

    // The printout names A.
    const QString pdf = inst.datei(QStringLiteral("druck.pdf"));
    ui.datei({pdf});
    klicke(knoepfe(f.angedockt), name(f.angedockt, "xpButton13", "xpButton19"));
    EXPECT_TRUE(pdfText(pdf).startsWith(QStringLiteral("Archivausdruck: BELEGE vom"))) << pdfText(pdf).toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Neu A")));

    // The exports: A's rows, and the report under A's name.
    const QString ziel = inst.datei(QStringLiteral("liste"));
    // Given without a suffix; the export is expected to add ".txt" itself.
    ui.datei({ziel});
    ui.meldung(QStringLiteral("Der Export wurden in die Datei"));
    finde<QCheckBox>(host(f.angedockt), QStringLiteral("Check2"))->setChecked(true);
    klicke(knoepfe(f.angedockt), name(f.angedockt, "xpButton12", "xpButton18"));
    const QByteArray textdatei = testhilfe::lies(ziel + QStringLiteral(".txt"));
    EXPECT_TRUE(textdatei.contains("Muster GmbH|")) << textdatei.toStdString();
    EXPECT_TRUE(textdatei.contains("ANNA"));
    EXPECT_FALSE(textdatei.contains("Zweite AG"));
    // A click toggles the box, so the assertion after it also proves that it was ticked before.
    klicke(host(f.angedockt), QStringLiteral("Check1"));
    ASSERT_FALSE(finde<QCheckBox>(host(f.angedockt), QStringLiteral("Check1"))->isChecked());
    ui.datei({inst.datei(QStringLiteral("bericht.htm"))});
    klicke(knoepfe(f.angedockt), name(f.angedockt, "xpButton3", "xpButton11"));
    const QByteArray report = testhilfe::lies(inst.datei(QStringLiteral("bericht.htm")));
    EXPECT_TRUE(report.contains("<h2>BELEGE</h2>")) << report.toStdString();
    EXPECT_TRUE(report.contains("Muster GmbH"));

    // All records: A's.
    klicke(knoepfe(f.angedockt), name(f.angedockt, "xpButton4", "xpButton10"));
    // Fetched again from the host, so the checks look at the grid it shows after the reload.
    g = f.angedockt ? search::Trefferpanel_instanz()->grid() : search::Trefferliste_offen()->grid();
    ASSERT_EQ(g->Rows(), 1);
    EXPECT_EQ(g->text(1, 1), QStringLiteral("Muster GmbH"));

    // Opening the hit: a viewer of A's record; the switch stays.
    const int vorher = static_cast<int>(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().size());
    g->setRow(1);
    klicke(knoepfe(f.angedockt), name(f.angedockt, "xpButton2", "xpButton15"));
    const auto fenster = mainwindow::frmMDI_instanz()->mdiArea()->subWindowList();
    ASSERT_EQ(fenster.size(), vorher + 1);
    auto* v = qobject_cast<BildViewer*>(fenster.last()->widget());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->archiv().dbDatei, a.dbDatei);
    // The row was loaded anew and the viewer gets the text saved above, not the note the search
    // first found.
    EXPECT_EQ(v->DokNotizen, QStringLiteral("Neu A"));
    EXPECT_EQ(core::globDBDatei, aktuell);
    schliessen(v);

    // The list follows what was saved: an emptied note greys "Notiz" out.
    EXPECT_TRUE(notizKnopf->isEnabled());
    notizKnopf->click();
    n = viewer::Haftnotiz_offen();
    ASSERT_NE(n, nullptr);
    text = finde<QPlainTextEdit>(n, QStringLiteral("Text1"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Neu A"));
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Delete);
    n->close();
    // The shell drops the blank line of an empty value, so an emptied note arrives as an empty
    // string.
    EXPECT_EQ(notiz(a), QString());
    EXPECT_FALSE(notizKnopf->isEnabled());
    // No scripted answer may be left over: one that remained would mean that an expected dialog
    // never appeared.
    EXPECT_FALSE(ui.offen());
}

// The floating list's change mode (the docked panel deletes nothing): the
// deletion removes A's record only.
class EigenesArchivLoeschen : public EigenesArchiv {};

TEST_P(EigenesArchivLoeschen, LoeschenTrifftDenSatzDerListe) {
    const Fall f = GetParam();
    // Set before the search, so that the list is already in change mode when it opens. SetUp turns
    // it off again for the next test.
    archives::globAenderungsmodus = true;
    platform::grid::DataGrid* g = suchen(false);
    ASSERT_NE(g, nullptr);
    if (f.umgeschaltet) umschalten();
    g->setRow(1);
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Soll der markierte Datensatz wirklich unwideruflich gelöscht werden? "), ui::vbYes);
    klicke(search::Trefferliste_offen(), QStringLiteral("xpButton14"));
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(shell(a.dbDatei, "SELECT DocID FROM Archivdaten").isEmpty());
    // A deletion has to reach both files: the record in the archive and its document in the data
    // file beside it. B's entries carry the same number 1 and must survive in both.
    EXPECT_TRUE(shell(archives::datenDatZu(a.dbDatei), "SELECT SuchID FROM Dokumente").isEmpty());
    EXPECT_EQ(shell(b.dbDatei, "SELECT DocID FROM Archivdaten"), QStringList{"1"});
    EXPECT_EQ(shell(archives::datenDatZu(b.dbDatei), "SELECT SuchID FROM Dokumente"), QStringList{"1"});
    // The row leaves the grid already on display, without a new search.
    EXPECT_EQ(g->Rows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, EigenesArchiv,
                         ::testing::Values(Fall{"schwebend", false, false}, Fall{"schwebend_umgeschaltet", false, true},
                                           Fall{"angedockt", true, false}, Fall{"angedockt_umgeschaltet", true, true}),
                         [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.was); });
// Only floating cases, hence the fixture class of its own: parameters are bound to a fixture, and
// the four cases above include docked ones.
INSTANTIATE_TEST_SUITE_P(Liste, EigenesArchivLoeschen,
                         ::testing::Values(Fall{"schwebend", false, false},
                                           Fall{"schwebend_umgeschaltet", false, true}),
                         [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.was); });

}  // namespace
