// Filing from the capture form into an archive whose documents lie as files
// under a store root.
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "Erfassungsumgebung.h"
#include "platform/text/Error.h"

using namespace erfassungstest;
using platform::ui::vbExclamation;
using platform::ui::vbNo;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// Files documents through the capture form into an archive whose records sit in the database while
// the page bytes lie as files under a store root. The fixture turns the base archive external and
// lists what is stored. The tests press the form's save button and compare store, records, page
// rows and inbox after a success, a refused date and a failure in mid-save. Answers to message
// boxes are scripted before the click that raises them, because the boxes appear while the click
// is still running.
const QString kEnde = QStringLiteral("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?");

class ErfassungExtern : public Umgebung {
protected:
    // Runs after the base set-up because it builds on its inst, ordner and current archive. The
    // archive becomes external in two places that must agree: Extern.TXT in its folder, with the
    // root as first line, and the session globals.
    void SetUp() override {
        Umgebung::SetUp();
        wurzel = inst.pfad() + "/Speicher/";
        ASSERT_TRUE(QDir().mkpath(wurzel));
        testhilfe::schreibe(ordner + "/Extern.TXT",
                            (wurzel + "\r\nDiese Datenbank ist ein externes Archiv.\r\n").toLatin1());
        core::globDatenbanktyp = "Extern";
        core::globAblageLaufwerk = wurzel;
    }
    // Describes the current archive from the session globals at the time of the call, so that
    // stored rows can be read back through the archives code and not just through SQL.
    archives::Archivort ort() const {
        archives::Archivort o;
        o.dbDatei = core::globDBDatei;
        o.dbName = core::globDBName;
        o.datenbanktyp = "Extern";
        o.ablageLaufwerk = wurzel;
        return o;
    }
    // Every file under the store root, relative to it.
    QStringList gespeichert() const {
        // The root ends in a slash, so cutting off its length leaves "TESTARCHIV/1/1.JPG" without
        // a leading slash. Directory iteration has no fixed order, hence the sort; a missing root
        // gives an empty list.
        QStringList r;
        QDirIterator it(wurzel, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) r << it.next().mid(wurzel.size());
        r.sort();
        return r;
    }
    QString wurzel;
};

TEST_F(ErfassungExtern, JedeArtLiegtUnterIhremNamenImSpeicher) {
    // The second page ends in CR LF, so a filing that trimmed or converted line ends would fail
    // the byte comparison below.
    const QList<QByteArray> seiten = {pngBytes(10, 8), testhilfe::alleBytes() + "\r\n", pngBytes(30, 8, Qt::red)};
    testhilfe::schreibe(imPostkorb("@13122026223005.STP"), container(seiten));
    tiffSchreiben(imPostkorb("b_tiff.tif"), 4);
    pdfSchreiben(imPostkorb("d_doc.pdf"));
    wavSchreiben(imPostkorb("e_ton.wav"), 300);
    testhilfe::schreibe(imPostkorb("g_brief.doc"), "kein Bild");
    {
        // Records up to 998 exist: the first filed one closes folder 1.
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        db.execute("INSERT INTO Archivdaten (DocID, Blattzahl) VALUES (998, 1)");
    }
    struct Fall {
        const char* datei;
        long docId;
        QStringList dateien;
        const char* docTyp;
        int blattzahl;
    };
    // Rows stand in the order in which the form reaches the files, which is why the inbox names
    // start with rising characters. The folder follows from the number as DocID / 1000 + 1 in
    // whole numbers: 999 gives 1, while 1000 to 1003 give 2. Only the STP container is split into
    // one file per page; the four-page TIF stays one file with Blattzahl 4.
    const Fall faelle[] = {
        {"@13122026223005.STP",
         999,
         {"TESTARCHIV/1/999-1.STP", "TESTARCHIV/1/999-2.STP", "TESTARCHIV/1/999-3.STP"},
         "STP",
         3},
        {"b_tiff.tif", 1000, {"TESTARCHIV/2/1000.TIF"}, "TIF", 4},
        {"d_doc.pdf", 1001, {"TESTARCHIV/2/1001.PDF"}, "PDF", 1},
        {"e_ton.wav", 1002, {"TESTARCHIV/2/1002.WAV"}, "WAV", 1},
        {"g_brief.doc", 1003, {"TESTARCHIV/2/1003.DOC"}, "DOC", 1},
    };
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    QStringList alle;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        // Read before the click, because a successful filing removes the inbox file. For the
        // container the expected bytes are its single pages, for the others the whole file.
        const QByteArray bytes = testhilfe::lies(imPostkorb(f.datei));
        const QList<QByteArray> erwartet = f.dateien.size() > 1 ? seiten : QList<QByteArray>{bytes};
        tippe(form, "Text1(1)", QString::fromLatin1(f.datei));
        tippe(form, "Text1(5)", "1.2.20");
        // The loop variable is a reference, so comparing addresses finds the last row. Filing it
        // empties the inbox and raises the question; "Nein" keeps the form.
        if (&f == &faelle[4]) ui.meldung(kEnde, vbNo);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        // Stops the test on a wrong number, since the rows and the record below are looked up by
        // f.docId.
        ASSERT_EQ(core::globDocID, f.docId);
        EXPECT_FALSE(QFile::exists(imPostkorb(f.datei)));

        const QList<archives::Dokumentzeile> z = archives::Dokumente_lesen(ort(), kKennwort, f.docId);
        ASSERT_EQ(z.size(), f.dateien.size());
        for (int i = 0; i < z.size(); ++i) {
            EXPECT_EQ(z[i].dateiname, QFileInfo(f.dateien[i]).fileName());
            // The row of an external document carries a file name and no image data.
            EXPECT_TRUE(z[i].bilder.isEmpty());
            EXPECT_EQ(testhilfe::lies(wurzel + f.dateien[i]), erwartet[i]);
        }
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        dao::Recordset rs = db.openRecordset("SELECT Name, DocTyp, Blattzahl FROM Archivdaten WHERE DocID = ?",
                                             dao::dbOpenSnapshot, {static_cast<qlonglong>(f.docId)});
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.value(0).toString(), QString::fromLatin1(f.datei));
        EXPECT_EQ(rs.value(1).toString(), QString::fromLatin1(f.docTyp));
        EXPECT_EQ(rs.value(2).toInt(), f.blattzahl);
        alle << f.dateien;
    }
    alle.sort();
    EXPECT_EQ(gespeichert(), alle);
    // Three rows for the container pages and one for each of the other four files make 7; the TIF
    // counts once despite its four sheets.
    EXPECT_EQ(seitenzeilen(), 7);
}

TEST_F(ErfassungExtern, OhneGueltigesDatumWirdNichtsAbgelegt) {
    jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    tippe(form, "Text1(1)", "Weber");
    // Unlike the document store's save, an empty date is no date here.
    for (const QString& datum : {QString(), QString("31.02.2020")}) {
        SCOPED_TRACE(datum.toStdString());
        // 31.02.2020 has the right form but names no real day, so the check has to go beyond the
        // pattern.
        tippe(form, "Text1(5)", datum);
        ui.meldung("Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren.", 0,
                   QString("Format-Fehler"), vbExclamation);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(datensaetze(), 0);
        EXPECT_EQ(seitenzeilen(), 0);
        EXPECT_EQ(gespeichert(), QStringList());
        EXPECT_TRUE(QFile::exists(imPostkorb("a_bild.jpg")));
        // The refused text stays in the box for the user to correct.
        EXPECT_EQ(finde<QLineEdit>(form, "Text1(5)")->text(), datum);
    }
    // A date without a year is accepted, and the record is expected in 2026. The SQL date literal
    // puts the month first, so #2-1-2026# is 1 February. The file name 1.JPG also shows that the
    // two refused attempts used up no document number.
    tippe(form, "Text1(5)", "1.2.");
    ui.meldung(kEnde, vbNo);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(gespeichert(), QStringList({"TESTARCHIV/1/1.JPG"}));
    EXPECT_EQ(zeilen(core::globDBDatei, "SELECT COUNT(*) FROM Archivdaten WHERE Datum = #2-1-2026#"), 1);
}

TEST_F(ErfassungExtern, FehlschlagHinterlaesstWederDateienNochZeilen) {
    const QList<QByteArray> seiten = {pngBytes(10, 8), pngBytes(20, 8)};
    const QString stapel = "@13122026223005.STP";
    testhilfe::schreibe(imPostkorb(stapel), container(seiten));
    jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    tippe(form, "Text1(1)", "Weber");
    tippe(form, "Text1(5)", "1.2.20");
    auto* wv = testhilfe::finde<QCheckBox>(form, "sevCheck5");
    for (const int schritt : {1, 2}) {
        SCOPED_TRACE(schritt);
        // The hook is called with a step number during saving and throws at the chosen one, so the
        // undoing is tried from two different points. It captures the step by value because it is
        // kept in a global.
        capture::globSpeicherpruefpunkt = [schritt](int s) {
            if (s == schritt) throw platform::Error(3026, "Nicht genügend Speicherplatz auf dem Datenträger.");
        };
        // The filings after the loop do not tick the box again, so the one follow-up entry
        // expected at the end also shows that the tick outlasts failed attempts.
        wv->setChecked(true);
        ui.meldung("Es ist folgender Fehler aufgetreten: 3026 - Nicht genügend Speicherplatz", 0, QString("Fehler"),
                   vbExclamation);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(gespeichert(), QStringList());
        // Checked apart from the file list, which would not show an empty folder left behind.
        EXPECT_FALSE(QFileInfo::exists(wurzel + "TESTARCHIV"));
        EXPECT_EQ(datensaetze(), 0);
        EXPECT_EQ(seitenzeilen(), 0);
        EXPECT_EQ(zeilen(core::wiedervorlageMdb(), "SELECT COUNT(*) FROM Wiedervorlage"), 0);
        EXPECT_EQ(testhilfe::lies(imPostkorb(stapel)), container(seiten));
        EXPECT_EQ(finde<QLineEdit>(form, "Text1(1)")->text(), "Weber");
    }
    // The hook is global and would otherwise make the last filing fail at step 2 again.
    capture::globSpeicherpruefpunkt = {};

    // A store root that is not there (a drive not mounted) is never made.
    ASSERT_TRUE(QDir().rename(wurzel, inst.pfad() + "/weg"));
    ui.meldung("Es ist folgender Fehler aufgetreten: 76 - Pfad nicht gefunden", 0, QString("Fehler"), vbExclamation);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(QFileInfo::exists(wurzel));
    EXPECT_EQ(datensaetze(), 0);
    ASSERT_TRUE(QDir().rename(inst.pfad() + "/weg", wurzel));

    // A file left at a new record's name by an earlier failure is replaced.
    ASSERT_TRUE(QDir().mkpath(wurzel + "TESTARCHIV/1"));
    testhilfe::schreibe(wurzel + "TESTARCHIV/1/1-2.STP", "alt");
    // No question is scripted, as a_bild.jpg still waits and the form moves on to it. The number
    // is 1 because none of the failed attempts left a record, which is what makes the planted
    // 1-2.STP collide with the second page.
    klicke(form, "xpButton2");
    EXPECT_EQ(core::globDocID, 1);
    EXPECT_EQ(gespeichert(), QStringList({"TESTARCHIV/1/1-1.STP", "TESTARCHIV/1/1-2.STP"}));
    EXPECT_EQ(testhilfe::lies(wurzel + "TESTARCHIV/1/1-2.STP"), seiten[1]);
    EXPECT_EQ(datensaetze(), 1);
    EXPECT_EQ(seitenzeilen(), 2);
    // The ticked follow-up box gives its entry here as in any archive.
    EXPECT_EQ(zeilen(core::wiedervorlageMdb(), "SELECT COUNT(*) FROM Wiedervorlage"), 1);
    EXPECT_FALSE(QFile::exists(imPostkorb(stapel)));
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a_bild.jpg"));
}

}  // namespace
