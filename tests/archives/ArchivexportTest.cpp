// The archive export driven through its window: the files it writes are
// compared byte for byte with what they must hold (Windows-1252, CR LF, the
// stored page bytes), for all records, for marked ones, after a stop, and
// when files of the same names are already there.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "Testarchiv.h"
#include "archives/Archivexport.h"
#include "archives/Archivformat.h"
#include "core/Globals.h"
#include "platform/grid/DataGrid.h"

namespace dao = platform::dao;
using namespace archives;
using namespace platform::ui;
using platform::grid::DataGrid;
using testarchiv::kKennwort;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// Each pair is a stored value and the bytes the export must write for it. Numbers end in a space
// and keep a leading place for the sign, so 42 gives " 42 " and -7 gives "-7 ". Currency counts in
// ten-thousandths: 12345000 is 1234.5 and comes out as " 1234,5 ", with a decimal comma and no
// padding zeros. A date at midnight loses its time, and a time on 30.12.1899, the zero day of such
// date values, loses its date. Null becomes the word Null, while an empty string stays empty.
TEST(Exportwert, WieDieDateiIhnHaelt) {
    const std::pair<QVariant, QByteArray> faelle[] = {
        {QVariant(), "Null"},
        {QStringLiteral("Müller & Söhne"), "M\xfcller & S\xf6hne"},
        {QStringLiteral("Zeile 1\r\nZeile 2"), "Zeile 1\r\nZeile 2"},
        {QString(), ""},
        {42, " 42 "},
        {-7, "-7 "},
        {0, " 0 "},
        {qlonglong(3000000000), " 3000000000 "},
        {dao::currencyValue(12345000), " 1234,5 "},
        {dao::currencyValue(-20000), "-2 "},
        {dao::currencyValue(1), " 0,0001 "},
        {2.25, " 2,25 "},
        {QDateTime(QDate(2020, 3, 1), QTime(0, 0)), "01.03.2020"},
        {QDateTime(QDate(2021, 12, 24), QTime(14, 5, 9)), "24.12.2021 14:05:09"},
        {QDateTime(QDate(1899, 12, 30), QTime(8, 30)), "08:30:00"},
        {QByteArray("\x00\xff", 2), QByteArray("\x00\xff", 2)},
    };
    for (const auto& [wert, text] : faelle) {
        SCOPED_TRACE(wert.toString().toStdString());
        EXPECT_EQ(Exportwert(wert), text);
    }
}

// The columns are the document type, the replacement extension and the expected result. STP in
// capitals and an empty type give way to the replacement, while "stp" is kept as it stands. Dots
// and slashes are dropped, so "../x" becomes "x" and "a/b" becomes "ab"; "/" leaves nothing and so
// takes the replacement too.
TEST(Exportendung, TypOderErsatz) {
    const char* faelle[][3] = {
        {"PDF", "JPG", "PDF"}, {"STP", "JPG", "JPG"}, {"", "TIF", "TIF"},   {"stp", "JPG", "stp"},
        {"../x", "JPG", "x"},  {"/", "JPG", "JPG"},   {"a/b", "JPG", "ab"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Exportendung(QString::fromLatin1(f[0]), QString::fromLatin1(f[1])), QString::fromLatin1(f[2]))
            << f[0];
}

// Builds one archive with three records and an empty target folder for each test. The records are
// saved in a fixed order, so their DocIDs are 1, 2 and 3; text(), erwartet() and the grid rows
// used in the tests rely on that order.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(inst_.datei(QStringLiteral("Archive"))));
        ASSERT_TRUE(QDir().mkpath(ziel()));
        Archivanlage a;
        a.ort = inst_.datei(QStringLiteral("Archive"));
        a.name = QStringLiteral("Ablage");
        // The order of these fields is the order of the first four lines in every record file, and
        // speichern() takes its values in the same order.
        a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 80},
                    {QStringLiteral("Nummer"), QStringLiteral("Zahl"), 0},
                    {QStringLiteral("Betrag"), QStringLiteral("Währung"), 0},
                    {QStringLiteral("Datum"), QStringLiteral("Datum"), 0}};
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        ort_ = {archivDatei(archivOrdner(a.ort, a.name), a.name),
                QStringLiteral("ABLAGE"),
                QStringLiteral("Normal"),
                {},
                false};
        // 1: an inbox container of three pages; 2: a PDF; 3: a TIFF.
        seiten_ = {{QByteArray("erste\r\n\x00", 8), QByteArray("zweite"), testhilfe::alleBytes()},
                   {testhilfe::alleBytes().repeated(3)},
                   {QByteArray("II*\x00", 4)}};
        // Three pages under the type STP, so the page files take the extension from Text3. The
        // note holds a CR LF of its own, which the record file keeps, so this one value covers two
        // lines there.
        speichern({QStringLiteral("Rechnung Müller"), 42, dao::currencyValue(12345000), QDate(2020, 3, 1)},
                  QStringLiteral("Zeile 1\r\nZeile 2"), QStringLiteral("STP"), QStringLiteral("ADMIN"), {}, seiten_[0]);
        // The negative values test the sign place, and the euro sign in the full text must come
        // out as the single byte 0x80 of Windows-1252. The missing user becomes Null.
        speichern({QStringLiteral("Gutschrift"), -7, dao::currencyValue(-20000),
                   QDateTime(QDate(2021, 12, 24), QTime(14, 5, 9))},
                  QStringLiteral("kurz"), QStringLiteral("PDF"), {}, QStringLiteral("Voll €"), seiten_[1]);
        // Amount and date are null here, and both must appear as the word Null, not as an empty
        // line or a zero.
        speichern({QStringLiteral("Brief"), 0, QVariant(), QVariant()}, QStringLiteral("n"), QStringLiteral("TIF"),
                  QStringLiteral("B"), {}, seiten_[2]);
        // The window takes its archive from these globals, so they have to be set before a test
        // constructs frmExport.
        core::globDBDatei = ort_.dbDatei;
        core::globDBName = ort_.dbName;
        core::globDatenbanktyp = QStringLiteral("Normal");
    }
    void speichern(const QVariantList& werte, const QString& notizen, const QString& typ, const QVariant& benutzer,
                   const QVariant& volltext, const QList<QByteArray>& seiten) {
        Datensatz d;
        d.werte = werte;
        d.notizen = notizen;
        d.docTyp = typ;
        d.zeitstempel = QStringLiteral("01.03.2020 10:00:00");
        d.benutzer = benutzer;
        d.volltext = volltext;
        // The sheet count follows from the page list and is written to the record file as well, so
        // record 1 with its three pages gets the line " 3 ". The time stamp above is fixed to keep
        // the files comparable byte for byte.
        d.blattzahl = static_cast<int>(seiten.size());
        Datensatz_speichern(ort_, kKennwort, d, seiten, {});
    }
    QString ziel() const { return inst_.datei(QStringLiteral("Ziel")); }
    // The record files as they must be, by DocID.
    static QByteArray text(int docId) {
        // After the four user fields come notes, DocID, sheet count, document type, time stamp,
        // user and full text, each ended by CR LF. For record 1 the lines " 1 " and " 3 " are
        // therefore its DocID and its three sheets.
        switch (docId) {
        case 1:
            return "Rechnung M\xfcller\r\n 42 \r\n 1234,5 \r\n01.03.2020\r\nZeile 1\r\nZeile 2\r\n 1 \r\n 3 \r\nSTP\r\n"
                   "01.03.2020 10:00:00\r\nADMIN\r\nNull\r\n";
        case 2:
            return "Gutschrift\r\n-7 \r\n-2 \r\n24.12.2021 14:05:09\r\nkurz\r\n 2 \r\n 1 \r\nPDF\r\n"
                   "01.03.2020 10:00:00\r\nNull\r\nVoll \x80\r\n";
        default:
            return "Brief\r\n 0 \r\nNull\r\nNull\r\nn\r\n 3 \r\n 1 \r\nTIF\r\n01.03.2020 10:00:00\r\nB\r\nNull\r\n";
        }
    }
    // Every file of the target folder with its bytes.
    QMap<QString, QByteArray> dateien() const {
        // Keyed by name, so a comparison with erwartet() does not depend on the listing order and
        // also fails on a file too many. Subfolders are not listed.
        QMap<QString, QByteArray> r;
        for (const QString& n : QDir(ziel()).entryList(QDir::Files)) r.insert(n, testhilfe::lies(ziel() + u'/' + n));
        return r;
    }
    // What an export of these DocIDs, numbered in this order, must write.
    QMap<QString, QByteArray> erwartet(const QList<int>& docIds, const QString& stp = QStringLiteral("JPG")) const {
        // Indexed by DocID - 1. Just the first record is of type STP, so its extension alone
        // changes with the replacement the test typed.
        const QString endung[] = {stp, QStringLiteral("PDF"), QStringLiteral("TIF")};
        QMap<QString, QByteArray> r;
        for (int i = 1; i <= docIds.size(); ++i) {
            // File names count by export position, but the content belongs to the DocID. With {3,
            // 1}, record 3 becomes 1-1.TIF and 1.TXT, whose text still says DocID 3, and record 1
            // becomes 2-1 to 2-3 and 2.TXT.
            const int id = docIds[i - 1];
            for (int j = 1; j <= seiten_[id - 1].size(); ++j)
                r.insert(QStringLiteral("%1-%2.%3").arg(i).arg(j).arg(endung[id - 1]), seiten_[id - 1][j - 1]);
            r.insert(QStringLiteral("%1.TXT").arg(i), text(id));
        }
        return r;
    }
    // Has to be called before the click that starts the export, since the message comes up while
    // that click is still being handled. ui.offen() is asked afterwards to see that no expected
    // message is left over.
    void erfolg(testhilfe::UiScript& ui) {
        ui.meldung(QStringLiteral("Alle Daten wurden erfolgreich in das Verzeichnis > ") + ziel() +
                       QStringLiteral(" < exportiert."),
                   0, QStringLiteral("Export erfolgreich"), vbInformation);
    }
    // A child widget counts as visible only while its window is shown, so the window must have
    // been shown before this is used.
    static bool sichtbar(QWidget& w, const char* name) {
        return finde<QWidget>(&w, QString::fromLatin1(name))->isVisible();
    }
    // The state outside an export: the four working buttons are there, the stop button xpButton4
    // and the progress bar are hidden. Tests call it after a run too, to see that success, refusal
    // and stop all lead back here.
    static void idle(QWidget& f) {
        for (const char* n : {"xpButton1", "xpButton2", "xpButton3", "xpButton5"}) EXPECT_TRUE(sichtbar(f, n)) << n;
        EXPECT_FALSE(sichtbar(f, "xpButton4"));
        EXPECT_FALSE(sichtbar(f, "ProgressBar1"));
    }

    testarchiv::Installation inst_;
    Archivort ort_;
    // Page bytes by DocID - 1, kept so that erwartet() compares with exactly what was stored.
    QList<QList<QByteArray>> seiten_;
};

TEST_F(ExportTest, AllesUndMarkiertByteGenau) {
    frmExport f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Datenbank-Export"));
    EXPECT_EQ(finde<QLineEdit>(&f, QStringLiteral("Text1"))->text(), ort_.dbDatei);
    EXPECT_EQ(finde<QLineEdit>(&f, QStringLiteral("Text3"))->text(), QStringLiteral("JPG"));
    EXPECT_EQ(finde<QPushButton>(&f, QStringLiteral("xpButton2"))->text(), QStringLiteral("    Alles exportieren"));
    idle(f);
    tippe(&f, QStringLiteral("Text2"), ziel());
    {
        testhilfe::UiScript ui;
        erfolg(ui);
        klicke(&f, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    EXPECT_EQ(dateien(), erwartet({1, 2, 3}));
    // The bar, though hidden again, keeps its last value: one step for each of the three records.
    EXPECT_EQ(finde<QProgressBar>(&f, QStringLiteral("ProgressBar1"))->value(), 3);
    idle(f);

    // Rows 3 and 1 marked, in that order: numbered in the order of marking.
    QDir(ziel()).removeRecursively();
    // A fresh folder, because files of the first run would bring up the question about existing
    // files and would also show up in the comparison.
    ASSERT_TRUE(QDir().mkpath(ziel()));
    tippe(&f, QStringLiteral("Text3"), QStringLiteral("TIF"));
    QTableView* v = finde<DataGrid>(&f, QStringLiteral("Grid1"))->view();
    v->selectionModel()->clearSelection();
    // Select without Clear adds to the selection, so row 2 is marked first and row 0 second. The
    // export has to follow this order and not the order of the rows, hence {3, 1} below.
    for (int r : {2, 0})
        v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    {
        testhilfe::UiScript ui;
        erfolg(ui);
        klicke(&f, QStringLiteral("xpButton5"));
        EXPECT_FALSE(ui.offen());
    }
    EXPECT_EQ(dateien(), erwartet({3, 1}, QStringLiteral("TIF")));
    // The export must leave the marking as it was.
    EXPECT_EQ(v->selectionModel()->selectedRows().size(), 2);
}

// A container's pages are named by what their bytes are; pages that tell
// nothing take the replacement extension.
TEST_F(ExportTest, SeitenEinesContainersNachIhremTyp) {
    // The first three begin with the signatures of their formats: the PNG header, %PDF, and FF D8
    // FF for JPEG. "roh" has none, so it falls back to the BIN typed into Text3.
    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12), pdf("%PDF-1.4 x"), jpeg("\xFF\xD8\xFF\xE0jfif");
    speichern({QStringLiteral("Heft"), 1, QVariant(), QVariant()}, QString(), QStringLiteral("STP"), {}, {},
              {png, pdf, jpeg, QByteArray("roh")});
    frmExport f;
    f.show();
    tippe(&f, QStringLiteral("Text2"), ziel());
    tippe(&f, QStringLiteral("Text3"), QStringLiteral("BIN"));
    QTableView* v = finde<DataGrid>(&f, QStringLiteral("Grid1"))->view();
    v->selectionModel()->clearSelection();
    // Row 3 is the record just saved. As the only marked one it is number 1 in the export, which
    // gives the names 1-1 to 1-4.
    v->selectionModel()->select(v->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    testhilfe::UiScript ui;
    erfolg(ui);
    klicke(&f, QStringLiteral("xpButton5"));
    QMap<QString, QByteArray> d = dateien();
    d.remove(QStringLiteral("1.TXT"));
    EXPECT_EQ(d,
              (QMap<QString, QByteArray>{{"1-1.PNG", png}, {"1-2.PDF", pdf}, {"1-3.JPG", jpeg}, {"1-4.BIN", "roh"}}));
}

// The record files are Windows-1252: what they cannot hold is named first,
// and "Nein" writes nothing.
TEST_F(ExportTest, ZeichenAusserhalbVon1252WerdenVorherGenannt) {
    speichern({QStringLiteral("Łódź"), 1, QVariant(), QVariant()}, QStringLiteral("日本"), QStringLiteral("PDF"), {},
              {}, {QByteArray("%PDF")});
    frmExport f;
    f.show();
    tippe(&f, QStringLiteral("Text2"), ziel());
    // The question counts values, not characters: the subject and the note make 2, although four
    // characters are affected. The ó in the subject exists in Windows-1252 and is no cause for
    // complaint.
    const QString frage = QStringLiteral(
        "2 Werte in den Feldern Betreff, Notizen enthalten Zeichen, die die "
        "Exportdatei (Windows-1252) nicht aufnehmen kann.");
    {
        testhilfe::UiScript ui;
        ui.meldung(frage, vbNo, QStringLiteral("Zeichen nicht exportierbar"), vbQuestion);
        klicke(&f, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    EXPECT_TRUE(dateien().isEmpty());
    idle(f);
    testhilfe::UiScript ui;
    // The messages are listed in the order they must appear: first the question, answered with yes
    // this time, then the success message.
    ui.meldung(frage, vbYes);
    erfolg(ui);
    klicke(&f, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(dateien()
                    .value(QStringLiteral("4.TXT"))
                    .startsWith("?\xf3"
                                "d?\r\n 1 \r\nNull\r\nNull\r\n??\r\n"));
}

TEST_F(ExportTest, StoppNachDemLaufendenSatz) {
    frmExport f;
    f.show();
    tippe(&f, QStringLiteral("Text2"), ziel());
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Die Funktion wurde abgebrochen."), 0, QStringLiteral("Hinweis"), vbInformation);
    // Pressed while the first record is under way.
    QTimer::singleShot(0, &f, [&] {
        // The zero timer is set before the click but fires only once the export lets events
        // through, so these checks run in the middle of it. The buttons must then be the reverse
        // of idle().
        EXPECT_TRUE(sichtbar(f, "xpButton4"));
        EXPECT_FALSE(sichtbar(f, "xpButton1"));
        klicke(&f, QStringLiteral("xpButton4"));
    });
    klicke(&f, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());
    // The record under way is finished with its three pages and its text file; nothing of the
    // second one may exist.
    EXPECT_EQ(dateien(), erwartet({1}));
    idle(f);
}

// The window has no close box; closed another way (Escape, the window
// manager) at the export's first progress step it stays until the export
// has ended, and every file is whole.
TEST_F(ExportTest, SchliessenWartetBisDerExportZuEndeIst) {
    frmExport f;
    f.show();
    tippe(&f, QStringLiteral("Text2"), ziel());
    auto* balken = finde<QProgressBar>(&f, QStringLiteral("ProgressBar1"));
    bool blieb = false;
    // The signal is delivered directly, so the lambda runs inside the export, between two of its
    // steps.
    const auto verbindung = QObject::connect(balken, &QProgressBar::valueChanged, &f, [&](int wert) {
        if (wert != 1) return;
        // Without a focused widget the key goes to the window itself. Escape and close() are two
        // separate ways to close, and both are tried at the same moment.
        QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_Escape);
        f.close();
        // Noted here and checked later, because only at this point is the export still running.
        blieb = f.isVisible();
    });
    testhilfe::UiScript ui;
    erfolg(ui);
    klicke(&f, QStringLiteral("xpButton2"));
    QObject::disconnect(verbindung);
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(blieb);
    EXPECT_EQ(dateien(), erwartet({1, 2, 3}));
    // Its buttons count as visible only in a shown window, so this also proves that the earlier
    // attempt to close is not carried out after the export.
    idle(f);
    // Idle, it closes.
    f.close();
    EXPECT_FALSE(f.isVisible());
}

// Files already there are replaced only when the user agrees.
TEST_F(ExportTest, VorhandeneDateienNurNachFrage) {
    // 1-1.JPG is the name of the first page of record 1, while fremd.txt matches no name the
    // export uses and must survive both runs.
    testhilfe::schreibe(ziel() + QStringLiteral("/1-1.JPG"), "alt");
    testhilfe::schreibe(ziel() + QStringLiteral("/fremd.txt"), "bleibt");
    frmExport f;
    f.show();
    tippe(&f, QStringLiteral("Text2"), ziel());
    const QString frage = QStringLiteral("Im Zielverzeichnis ist die Datei > 1-1.JPG < bereits vorhanden.");
    {
        testhilfe::UiScript ui;
        ui.meldung(frage, vbNo, QStringLiteral("Datei vorhanden"), vbQuestion);
        ui.meldung(QStringLiteral("Die Funktion wurde abgebrochen."));
        klicke(&f, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    EXPECT_EQ(testhilfe::lies(ziel() + QStringLiteral("/1-1.JPG")), QByteArray("alt"));
    // After the no there are still just the two files from before: the question comes before the
    // first file is written.
    EXPECT_EQ(dateien().size(), 2);
    {
        testhilfe::UiScript ui;
        ui.meldung(frage, vbYes);
        erfolg(ui);
        klicke(&f, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    QMap<QString, QByteArray> soll = erwartet({1, 2, 3});
    soll.insert(QStringLiteral("fremd.txt"), "bleibt");
    EXPECT_EQ(dateien(), soll);
}

TEST_F(ExportTest, AbweisungenUndFehler) {
    frmExport f;
    f.show();
    // Target folder, replacement extension, and the text and title of the refusal expected for
    // them.
    struct Fall {
        QString ziel, stp, meldung, titel;
    };
    const Fall faelle[] = {
        {{},
         QStringLiteral("JPG"),
         QStringLiteral("Bitte erst Export-Verzeichnis auswählen."),
         QStringLiteral("Verzeichnis auswählen")},
        {ziel() + QStringLiteral("/fehlt"), QStringLiteral("JPG"),
         QStringLiteral("Das angegebene Export-Zielverzeichnis existiert nicht."),
         QStringLiteral("Verzeichnis nicht vorhanden")},
        {ziel(), QStringLiteral("../"), QStringLiteral("eine Dateiendung aus Buchstaben und Ziffern"),
         QStringLiteral("Dateiendung")},
    };
    // Every refusal has to come before the first file is written and leave the window ready for
    // another try. The "../" of the last case has no letter or digit in it.
    for (const Fall& c : faelle) {
        SCOPED_TRACE(c.meldung.toStdString());
        tippe(&f, QStringLiteral("Text2"), c.ziel);
        tippe(&f, QStringLiteral("Text3"), c.stp);
        testhilfe::UiScript ui;
        ui.meldung(c.meldung, 0, c.titel, vbExclamation);
        klicke(&f, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
        idle(f);
        EXPECT_TRUE(dateien().isEmpty());
    }

    // A record without pages ends the export, named with the way out; what
    // was written before stays, and the window can go on.
    dao::openDatabase(datenDatZu(ort_.dbDatei), kKennwort)
        .execute(QStringLiteral("DELETE FROM Dokumente WHERE SuchID = 2"));
    // The last refused case left "../" in this field. The target folder it typed is valid and
    // stays in use.
    tippe(&f, QStringLiteral("Text3"), QStringLiteral("JPG"));
    testhilfe::UiScript ui;
    const QString meldung =
        QStringLiteral(
            "Der Datensatz mit der DocID 2 (\"Gutschrift\") hat kein gespeichertes Dokument; der Export "
            "wurde bei ihm beendet.\r\nDie bis dahin exportierten Dateien bleiben im Verzeichnis > ") +
        ziel() +
        QStringLiteral(
            " <.\r\n\r\nDatensätze ohne Dokument findet und entfernt der Datenbank Wartungs-Assistent "
            "(Menü Administration) mit \"Fehleranalyse starten\".");
    ui.meldung(meldung, 0, QStringLiteral("Datensatz ohne Dokument"), vbExclamation);
    klicke(&f, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(ui.meldungen().size(), 1u);
    EXPECT_EQ(ui.meldungen()[0].text, meldung);
    // Record 1 was complete before the export met record 2, so its files stay. Record 3 is not
    // reached, although it has a page.
    EXPECT_EQ(dateien(), erwartet({1}));
    idle(f);
    // The other records go out as marked rows.
    QDir(ziel()).removeRecursively();
    QDir().mkpath(ziel());
    auto* grid = finde<platform::grid::DataGrid>(&f, QStringLiteral("Grid1"));
    grid->view()->selectionModel()->clearSelection();
    grid->view()->selectionModel()->select(grid->view()->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    testhilfe::UiScript weiter;
    erfolg(weiter);
    klicke(&f, QStringLiteral("xpButton5"));
    EXPECT_FALSE(weiter.offen());
    EXPECT_EQ(dateien(), erwartet({3}));
}

// An archive whose documents lie in the external store: text files only.
TEST_F(ExportTest, ExternNurTexte) {
    Archivanlage a;
    a.ort = inst_.datei(QStringLiteral("Archive"));
    a.name = QStringLiteral("Extern");
    a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 80}};
    a.externerSpeicher = true;
    a.laufwerk = inst_.datei(QStringLiteral("Speicher")) + QLatin1Char('/');
    Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
    const Archivort e{archivDatei(archivOrdner(a.ort, a.name), a.name), QStringLiteral("EXTERN"),
                      QStringLiteral("Extern"), a.laufwerk, false};
    const QString seite = inst_.datei(QStringLiteral("brief.pdf"));
    testhilfe::schreibe(seite, "%PDF");
    Datensatz d;
    d.werte = {QStringLiteral("Außen")};
    d.docTyp = QStringLiteral("PDF");
    d.zeitstempel = QStringLiteral("z");
    // This call passes page files by path, whereas the fixture's speichern() passes their bytes.
    Datensatz_speichern(e, kKennwort, d, QStringList{seite});
    core::globDBDatei = e.dbDatei;
    core::globDatenbanktyp = QStringLiteral("Extern");
    frmExport f;
    f.show();
    tippe(&f, QStringLiteral("Text2"), ziel());
    testhilfe::UiScript ui;
    erfolg(ui);
    klicke(&f, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());
    // One user field, then an empty line for the empty note, DocID 1, sheet count 1, type, time
    // stamp and two Nulls for user and full text. No 1-1.PDF may be there, since the map is
    // compared whole. The literal is split so that the e is not taken into the hex escape.
    const QMap<QString, QByteArray> soll = {{QStringLiteral("1.TXT"),
                                             "Au\xdf"
                                             "en\r\n\r\n 1 \r\n 1 \r\nPDF\r\nz\r\nNull\r\nNull\r\n"}};
    EXPECT_EQ(dateien(), soll);
}

}  // namespace

namespace {
// The record list shows short values whole, so that a user can tell the
// records apart before marking them; a long one is cut at a third of the window.
TEST_F(ExportTest, SpaltenZeigenIhreWerteGanz) {
    // The 80 letters go into the Betreff column, which also holds the short "Rechnung Müller", so
    // one column shows both the fitting and the limit.
    speichern({QString(80, QLatin1Char('L')), 1, QVariant(), QVariant()}, QStringLiteral("n"), QStringLiteral("PDF"),
              {}, {}, {QByteArray("x")});
    frmExport f;
    f.show();
    QTableView* v = finde<DataGrid>(&f, QStringLiteral("Grid1"))->view();
    QHeaderView* kopf = v->horizontalHeader();
    for (int c : {0, 3}) {  // Betreff, Datum
        SCOPED_TRACE(c);
        // Column 3 is measured in row 1, because that record's date carries a time of day and so
        // needs more room than the plain date in row 0.
        const QModelIndex zelle = v->model()->index(c == 0 ? 0 : 1, c);
        const int noetig = v->fontMetrics().horizontalAdvance(zelle.data().toString());
        EXPECT_GT(kopf->sectionSize(c), noetig);
    }
    EXPECT_LE(kopf->sectionSize(0), f.width() / 3);
}
}  // namespace
