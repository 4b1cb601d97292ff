// The maintenance wizard driven through its controls, opened by name as the
// main window opens it: the analysis finds exactly the records without a
// stored document, the cleaning deletes them, and the compaction keeps every
// record and page while giving back the space of deleted ones.
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/Fensteranmeldung.h"
#include "archives/Wartung.h"
#include "core/Fenster.h"
#include "core/Session.h"
#include "core/Wiedervorlage.h"
#include "platform/dao/detail/Impl.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/LangeArbeit.h"

namespace dao = platform::dao;
using namespace archives;
using namespace platform::ui;
using platform::grid::DataGrid;
using testarchiv::kKennwort;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

// Exit code and first result line of a script run by the sqlcipher shell.
std::pair<int, QString> shell(const QString& datei, const QString& skript) {
    // The channels stay apart here: only standard output is read, so an error text cannot be taken
    // for a result line.
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), QStringLiteral("-bail"), datei});
    if (!p.waitForStarted()) return {-1, {}};
    p.write(skript.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    const QStringList zeilen =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return {p.exitCode(), zeilen.value(1)};
}

// The password made ready for a single-quoted SQL literal: a'b would become a''b.
QString schluessel() {
    QString k = kKennwort;
    return k.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// Gives each test its own program folder and the registered windows. The helpers make and damage
// archives through the database layer, while the window under test is driven only by its controls.
class WartungTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(ort()));
        // The archives the user may open, one name per line. FREMD is left out on purpose:
        // ArtenUndVerweigerungen expects it to be refused.
        core::globBenutzerDBs = QStringLiteral("ABLAGE\r\nSAUBER\r\nEXTERN\r\nPOST\r\nCD\r\n");
        // Removes what may still be registered before registering anew, so that the tests do not
        // depend on what ran before them.
        core::Fenster_abmelden();
        archives::Fenster_anmelden();
    }
    void TearDown() override { core::Fenster_abmelden(); }
    QString ort() const { return inst_.datei(QStringLiteral("Archive")); }
    // Makes an archive and returns where it lies. The folder and file are derived from the name as
    // given, while the entry in the window's list is in capitals: "Ablage" is picked as "ABLAGE".
    Archivort anlegen(const QString& name, bool extern_ = false) {
        Archivanlage a;
        a.ort = ort();
        a.name = name;
        a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 80}};
        a.externerSpeicher = extern_;
        a.laufwerk = inst_.datei(QStringLiteral("Speicher")) + QLatin1Char('/');
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        const QString ordner = archivOrdner(ort(), name);
        return {archivDatei(ordner, name), name.toUpper(),
                extern_ ? QStringLiteral("Extern") : QStringLiteral("Normal"), a.laufwerk, false};
    }
    // Records "Satz 1" .. "Satz n", each with `seiten` pages of distinct bytes.
    // With `herkunft` each is filed from an inbox file, which the archive keeps.
    static void fuellen(const Archivort& a, int n, int seiten = 1, int groesse = 2000, bool herkunft = false) {
        // The pages differ by their last digits: page 1 of record 3 ends in 31. That number is
        // unique for up to ten pages per record. With groesse 2000 the byte pattern before it is
        // repeated 2000 / 256 + 1 = 8 times.
        for (int i = 1; i <= n; ++i) {
            Datensatz d;
            d.werte = {QStringLiteral("Satz %1").arg(i)};
            d.docTyp = QStringLiteral("PDF");
            d.notizen = QString(groesse, QChar(u'a' + i % 26));
            QList<QByteArray> s;
            for (int j = 0; j < seiten; ++j)
                s << testhilfe::alleBytes().repeated(groesse / 256 + 1) + QByteArray::number(i * 10 + j);
            Speicherzusatz z;
            // Left unset otherwise, so that the record is saved as one that did not come from an
            // inbox.
            if (herkunft)
                z.herkunft =
                    Postkorbherkunft{QStringLiteral("satz%1.pdf").arg(i), 100 + i, 1000 * i, QByteArray(32, char(i))};
            Datensatz_speichern(a, kKennwort, d, s, z);
        }
    }
    static void seitenLoeschen(const Archivort& a, long docId) {
        // Deletes only in the document store. The record in the archive file stays, now without a
        // page, which is the state the analysis has to find.
        dao::openDatabase(datenDatZu(a.dbDatei), kKennwort)
            .execute(QStringLiteral("DELETE FROM Dokumente WHERE SuchID = ?"), {qlonglong(docId)});
    }
    static QList<long> docIds(const Archivort& a) {
        dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT DocID FROM Archivdaten"), dao::dbOpenSnapshot);
        QList<long> r;
        for (; !rs.eof(); rs.moveNext()) r << static_cast<long>(rs.value(0).toLongLong());
        return r;
    }
    // Every record's values and every page's bytes, in table order.
    static QList<QVariantList> inhalt(const Archivort& a) {
        QList<QVariantList> r;
        // Rows of the archive file come first, then those of the document store. As they are read
        // without sorting, comparing two results covers number, order and every value.
        for (const QString& datei : {a.dbDatei, datenDatZu(a.dbDatei)}) {
            dao::Database db = dao::openDatabase(datei, kKennwort);
            const QString tabelle = datei == a.dbDatei ? QStringLiteral("Archivdaten") : QStringLiteral("Dokumente");
            dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM ") + tabelle, dao::dbOpenSnapshot);
            for (; !rs.eof(); rs.moveNext()) {
                QVariantList z;
                for (int i = 0; i < rs.fields().count(); ++i) z << rs.value(i);
                r << z;
            }
        }
        return r;
    }
    // Opens the window as the main window does and hands it to `tun`.
    void oeffnen(testhilfe::UiScript& ui, std::function<void(QDialog&)> tun) {
        // The script is handed over before the window is opened, because it has to be waiting when
        // the dialog appears. xpButton1 is clicked after tun in any case, even when tun has closed
        // the window itself.
        ui.dialog(QStringLiteral("Wartung"), [tun](QDialog& d) {
            tun(d);
            klicke(&d, QStringLiteral("xpButton1"));
        });
        ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("Wartung")));
        // Nothing scripted may be left over, so an expected message that never came makes the test
        // fail here.
        EXPECT_FALSE(ui.offen());
    }
    static void waehlen(QDialog& d, const QString& name) {
        auto* g = finde<DataGrid>(&d, QStringLiteral("Grid1"));
        // The grid's rows count from 1, and column 2 holds the archive's name.
        for (long r = 1; r <= g->Rows(); ++r)
            if (g->text(r, 2) == name) g->setRow(r);
        // A failed ASSERT leaves only this helper, not the test that called it; the failure is
        // recorded all the same.
        ASSERT_EQ(g->text(g->Row(), 2), name);
    }
    // Splitting an empty text gives a list with one empty string, not an empty list. Tests that
    // expect no log therefore compare with a list holding a single empty string.
    static QStringList log(QDialog& d) {
        return finde<QPlainTextEdit>(&d, QStringLiteral("Text1"))->toPlainText().split(QLatin1Char('\n'));
    }
    // isVisible is also false for a control whose parent is hidden, so the answer is what the user
    // would see and not just the control's own setting.
    static bool sichtbar(QDialog& d, const char* name) {
        return finde<QWidget>(&d, QString::fromLatin1(name))->isVisible();
    }

    testarchiv::Installation inst_;
};

// Records 2 and 4 lose their pages. What hangs on records is set up for one that goes and one that
// stays, so the end of the test can tell whether the cleaning took exactly the right rows along.
TEST_F(WartungTest, FindetGenauDieSaetzeOhneSeitenUndBereinigtSie) {
    const Archivort a = anlegen(QStringLiteral("Ablage"));
    fuellen(a, 5, 2, 2000, true);
    seitenLoeschen(a, 2);
    seitenLoeschen(a, 4);
    {  // A page row without record is no finding; an annotation and follow-ups hang on records.
        dao::openDatabase(datenDatZu(a.dbDatei), kKennwort)
            .execute(QStringLiteral("INSERT INTO Dokumente (SuchID, Bilder) VALUES (99, 'x')"));
        dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
        // Record 2 will be deleted and record 3 kept, so both a leftover and a loss would show.
        // The follow-ups below use the same pair.
        for (int id : {2, 3})
            db.execute(QStringLiteral("INSERT INTO Annotationen (NoteID, NoteTxT) VALUES (?, 'n')"), {id});
        core::Wiedervorlage_anlegen();
        dao::Database wv = core::Wiedervorlage_oeffnen();
        for (int id : {2, 3}) {
            core::Wiedervorlageeintrag e;
            e.vorlagedatum = QDate(2030, 1, 1);
            // A follow-up lies in a database of its own and points to its record by the archive's
            // file, name and DocID. The cleaning has to reach it there.
            e.dbDatei = a.dbDatei;
            e.dbName = a.dbName;
            e.docID = id;
            e.stichwort = e.notizen = QStringLiteral("x");
            e.erweiterung = QStringLiteral("PDF");
            e.datenbanktyp = QStringLiteral("Normal");
            e.ablagelaufwerk = QStringLiteral(" ");
            e.blattzahl = 1;
            core::Wiedervorlage_anhaengen(wv, e);
        }
    }
    testhilfe::UiScript ui;
    oeffnen(ui, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Datenbank Wartungs-Assistent"));
        EXPECT_FALSE(sichtbar(d, "sevFrame3"));
        waehlen(d, QStringLiteral("ABLAGE"));
        klicke(&d, QStringLiteral("xpButton2"));
        auto* fehler = finde<DataGrid>(&d, QStringLiteral("Grid3"));
        // The row count is asserted before cells are read, since the checks below need both rows
        // to be there.
        ASSERT_EQ(fehler->Rows(), 2);
        EXPECT_EQ(fehler->columnCaption(1), QStringLiteral("Beschreibung"));
        EXPECT_EQ(fehler->columnCaption(2), QStringLiteral("Doc-ID"));
        EXPECT_EQ(fehler->text(1, 1), QStringLiteral("Fehler - keine Bilddaten vorhanden"));
        EXPECT_EQ(QStringList({fehler->text(1, 2), fehler->text(2, 2)}), QStringList({"2", "4"}));
        // The second grid lists all records, not just the findings: five now, three after the
        // cleaning.
        EXPECT_EQ(finde<DataGrid>(&d, QStringLiteral("Grid2"))->Rows(), 5);
        EXPECT_EQ(log(d), QStringList{QStringLiteral("2 Fehler gefunden - ABLAGE")});
        EXPECT_TRUE(sichtbar(d, "sevFrame3"));
        // While a decision about the findings is open, neither a new analysis nor a compaction can
        // be started.
        EXPECT_FALSE(sichtbar(d, "xpButton2"));
        EXPECT_FALSE(sichtbar(d, "xpButton6"));
        EXPECT_FALSE(sichtbar(d, "ProgressBar1"));

        klicke(&d, QStringLiteral("xpButton3"));
        klicke(&d, QStringLiteral("xpButton4"));
        // The line about the findings is gone; the text now begins with an empty line, followed by
        // the result of the cleaning.
        EXPECT_EQ(log(d), QStringList({QString(), QStringLiteral("Fehlerbereinigung durchgeführt - ABLAGE")}));
        EXPECT_EQ(fehler->Rows(), 0);
        EXPECT_EQ(finde<DataGrid>(&d, QStringLiteral("Grid2"))->Rows(), 3);
        EXPECT_FALSE(sichtbar(d, "sevFrame3"));
        EXPECT_TRUE(sichtbar(d, "xpButton2"));

        // Analysed again: nothing left to find.
        klicke(&d, QStringLiteral("xpButton2"));
        // Only the last line is compared, so lines of the earlier steps may still stand above it.
        EXPECT_EQ(log(d).last(), QStringLiteral("Keine Fehler gefunden - ABLAGE"));
        EXPECT_FALSE(sichtbar(d, "sevFrame3"));
    });
    EXPECT_EQ(docIds(a), QList<long>({1, 3, 5}));
    dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
    // The note on record 2 was inserted first and would come first if it were still there, so
    // reading 3 in the first row shows that it is gone.
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT NoteID FROM Annotationen"), dao::dbOpenSnapshot).value(0).toInt(),
              3);
    QList<long> herkunft;
    for (dao::Recordset h =
             db.openRecordset(QStringLiteral("SELECT DocID FROM Postkorbherkunft ORDER BY DocID"), dao::dbOpenSnapshot);
         !h.eof(); h.moveNext())
        herkunft << static_cast<long>(h.value(0).toLongLong());
    // The inbox origins of the deleted records are gone and those of the kept ones are still
    // there.
    EXPECT_EQ(herkunft, QList<long>({1, 3, 5}));
    dao::Database wv = core::Wiedervorlage_oeffnen();
    dao::Recordset rs = wv.openRecordset(QStringLiteral("SELECT DocID FROM Wiedervorlage"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.value(0).toInt(), 3);
}

// The analysis runs through without giving the window's events their turn: a
// close given at its first progress step comes after it, its findings whole.
TEST_F(WartungTest, SchliessenWaehrendDerAnalyseKommtNachIhr) {
    const Archivort a = anlegen(QStringLiteral("Ablage"));
    fuellen(a, 5, 2, 2000);
    seitenLoeschen(a, 2);
    seitenLoeschen(a, 4);
    testhilfe::UiScript ui;
    // Stays -1 until the queued close has run, which tells "not run yet" apart from "ran and saw 0
    // findings".
    long befundBeimSchliessen = -1;
    oeffnen(ui, [&](QDialog& d) {
        waehlen(d, QStringLiteral("ABLAGE"));
        const auto verbindung = QObject::connect(
            finde<QProgressBar>(&d, QStringLiteral("ProgressBar1")), &QProgressBar::valueChanged, &d, [&](int wert) {
                // Reacts to the first step alone, so the close is queued once and as early as
                // possible in the analysis.
                if (wert != 1) return;
                // A direct call would close the window inside the progress signal. Queued, it
                // waits like a user's click until events are handled.
                QMetaObject::invokeMethod(
                    &d,
                    [&] {
                        befundBeimSchliessen = finde<DataGrid>(&d, QStringLiteral("Grid3"))->Rows();
                        d.close();
                    },
                    Qt::QueuedConnection);
            });
        klicke(&d, QStringLiteral("xpButton2"));
        QObject::disconnect(verbindung);
        // The click has returned, so the analysis is done, and the queued close has still not had
        // its turn. A value of 0 or 1 here would mean that events were handled in the middle of
        // it.
        EXPECT_EQ(befundBeimSchliessen, -1);
        EXPECT_EQ(log(d), QStringList{QStringLiteral("2 Fehler gefunden - ABLAGE")});
        // Delivers the waiting call now instead of at some later moment. Queued calls travel as
        // MetaCall events, so nothing else is let through.
        QCoreApplication::sendPostedEvents(&d, QEvent::MetaCall);
        EXPECT_EQ(befundBeimSchliessen, 2);
        EXPECT_FALSE(d.isVisible());
    });
    // Closing the window with findings open deletes none of the records.
    EXPECT_EQ(docIds(a), QList<long>({1, 2, 3, 4, 5}));
}

// "Nichts machen" keeps the findings; a record that got a page meanwhile is
// not deleted by the cleaning.
TEST_F(WartungTest, NichtsMachenUndSeiteInzwischenDa) {
    const Archivort a = anlegen(QStringLiteral("Ablage"));
    fuellen(a, 3);
    seitenLoeschen(a, 1);
    seitenLoeschen(a, 3);
    testhilfe::UiScript ui;
    oeffnen(ui, [&](QDialog& d) {
        waehlen(d, QStringLiteral("ABLAGE"));
        klicke(&d, QStringLiteral("xpButton2"));
        // After this answer the frame with the choices goes and the compaction button returns, but
        // the list of findings and the log stay as they were.
        klicke(&d, QStringLiteral("xpButton5"));
        EXPECT_FALSE(sichtbar(d, "sevFrame3"));
        EXPECT_TRUE(sichtbar(d, "xpButton6"));
        EXPECT_EQ(finde<DataGrid>(&d, QStringLiteral("Grid3"))->Rows(), 2);
        EXPECT_EQ(log(d), QStringList{QStringLiteral("2 Fehler gefunden - ABLAGE")});
        // A second analysis brings the choices back, this time with records 1 and 3 as findings.
        klicke(&d, QStringLiteral("xpButton2"));
        // Comes between analysis and cleaning, so the finding for record 3 is out of date when the
        // cleaning starts. It must look at the pages again and not trust its list: record 1 goes,
        // record 3 stays.
        dao::openDatabase(datenDatZu(a.dbDatei), kKennwort)
            .execute(QStringLiteral("INSERT INTO Dokumente (SuchID, Bilder) VALUES (3, 'spät')"));
        klicke(&d, QStringLiteral("xpButton4"));
    });
    EXPECT_EQ(docIds(a), QList<long>({2, 3}));
}

// A cleaning the archive refuses deletes nothing and says so; the findings stay.
TEST_F(WartungTest, ScheiterndeBereinigungWirdGemeldet) {
    const Archivort a = anlegen(QStringLiteral("Ablage"));
    fuellen(a, 2);
    seitenLoeschen(a, 2);
    testhilfe::UiScript ui;
    oeffnen(ui, [&](QDialog& d) {
        waehlen(d, QStringLiteral("ABLAGE"));
        klicke(&d, QStringLiteral("xpButton2"));
        ASSERT_TRUE(sichtbar(d, "sevFrame3"));
        // The trigger is added after the analysis, by another program, so that only the deletion
        // fails. RAISE(ABORT) undoes the statement and gives its text as the error, which the
        // window has to show.
        const auto [code, ausgabe] =
            shell(a.dbDatei, QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 16384;\n"
                                            "CREATE TRIGGER nein BEFORE DELETE ON Archivdaten "
                                            "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;\n")
                                 .arg(schluessel()));
        ASSERT_EQ(code, 0) << ausgabe.toStdString();
        // Scripted before the click, because the message appears while the click is still being
        // handled.
        ui.meldung(QStringLiteral("gesperrt"), 0, QStringLiteral("Fehler"), vbCritical);
        klicke(&d, QStringLiteral("xpButton4"));
        // The log still tells of the finding and does not claim a cleaning was carried out.
        EXPECT_EQ(log(d), QStringList{QStringLiteral("1 Fehler gefunden - ABLAGE")});
        EXPECT_TRUE(sichtbar(d, "sevFrame3"));
        EXPECT_EQ(finde<DataGrid>(&d, QStringLiteral("Grid3"))->Rows(), 1);
    });
    EXPECT_EQ(docIds(a), QList<long>({1, 2}));
}

// Archives the analysis refuses or has nothing to look at in.
TEST_F(WartungTest, ArtenUndVerweigerungen) {
    fuellen(anlegen(QStringLiteral("Sauber")), 2);
    const Archivort e = anlegen(QStringLiteral("Extern"), true);
    // A record without a page in an archive with external storage. The analysis must not count it
    // as an error, as the expected log for EXTERN shows.
    dao::openDatabase(e.dbDatei, kKennwort)
        .execute(QStringLiteral("INSERT INTO Archivdaten (Betreff) VALUES ('ohne')"));
    // Created and registered like the others but missing from the user's list, so that only the
    // permission stands in the way.
    anlegen(QStringLiteral("Fremd"));
    const Archivort cd = anlegen(QStringLiteral("CD"));
    // Taking away the right to write is all that makes this archive count as write-protected; its
    // type is Normal like that of Ablage.
    ASSERT_TRUE(QFile::setPermissions(cd.dbDatei, QFile::ReadOwner));
    {
        dao::Database v = dao::openDatabase(core::verwaltungMdb(), kKennwort);
        // A mail archive exists here only as a row in the registry. No files are made for it,
        // since it has to be turned away by its type.
        v.execute(QStringLiteral(
                      "INSERT INTO Datenbanken (Suchpfad, Datenbankname, Datenbanktyp) VALUES (?, 'POST', 'Mail')"),
                  {ort()});
    }
    // An empty meldung means that the analysis runs without a message. For the refused archives
    // log is empty instead.
    struct Fall {
        const char* name;
        QString meldung, titel;
        int icon;
        QString log;
        long zeileDanach;  // -1: unchanged
    };
    const Fall faelle[] = {
        {"SAUBER", {}, {}, 0, QStringLiteral("Keine Fehler gefunden - SAUBER"), -1},
        {"EXTERN", {}, {}, 0, QStringLiteral("Keine Fehler gefunden - EXTERN"), -1},
        {"POST",
         QStringLiteral("Mail-Archiv - Es ist keine Wartung erforderlich."),
         QStringLiteral("Abbruch"),
         vbInformation,
         {},
         -1},
        {"FREMD",
         QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank."),
         QStringLiteral("Zugriff verweigert"),
         vbExclamation,
         {},
         0},
        {"CD",
         QStringLiteral("Bei schreibgeschützten Archiven (CD/DVD) ist eine Wartung nicht möglich. "),
         QStringLiteral("Abbruch"),
         vbExclamation,
         {},
         -1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        testhilfe::UiScript ui;
        oeffnen(ui, [&](QDialog& d) {
            waehlen(d, QString::fromLatin1(f.name));
            const long vorher = finde<DataGrid>(&d, QStringLiteral("Grid1"))->Row();
            if (!f.meldung.isEmpty()) ui.meldung(f.meldung, 0, f.titel, f.icon);
            klicke(&d, QStringLiteral("xpButton2"));
            EXPECT_EQ(log(d), QStringList{f.log});
            EXPECT_FALSE(sichtbar(d, "sevFrame3"));
            // A refusal for lack of rights also takes the selection away (row 0); in the other
            // cases the chosen row stays chosen.
            EXPECT_EQ(finde<DataGrid>(&d, QStringLiteral("Grid1"))->Row(), f.zeileDanach < 0 ? vorher : f.zeileDanach);
        });
    }
    QFile::setPermissions(cd.dbDatei, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(WartungTest, KomprimierenBehaeltAllesUndGibtPlatzZurueck) {
    const Archivort a = anlegen(QStringLiteral("Ablage"));
    // Enough records that what stays (one page per table and index) is far
    // below half of the file.
    fuellen(a, 16, 2, 40000);
    {  // Most records deleted with their pages.
        dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
        // Thirteen of sixteen records go, but deleting does not make the files smaller: SQLite
        // keeps the freed pages for later use. Giving them back is what the compaction is tested
        // for.
        db.execute(QStringLiteral("DELETE FROM Archivdaten WHERE DocID > 3"));
        dao::openDatabase(datenDatZu(a.dbDatei), kKennwort)
            .execute(QStringLiteral("DELETE FROM Dokumente WHERE SuchID > 3"));
    }
    // Taken after the deletion, as this is the state that the compaction has to keep.
    const QList<QVariantList> vorher = inhalt(a);
    // Three records with two pages each give 3 + 6 = 9 rows. The check makes sure that the
    // comparison below is not one between two empty lists.
    ASSERT_EQ(vorher.size(), 3 + 6);
    const qint64 mdb = QFileInfo(a.dbDatei).size(), daten = QFileInfo(datenDatZu(a.dbDatei)).size();
    testhilfe::UiScript ui;
    oeffnen(ui, [&](QDialog& d) {
        waehlen(d, QStringLiteral("ABLAGE"));
        // The record list of an analysis does not keep the file from being replaced.
        klicke(&d, QStringLiteral("xpButton2"));
        ui.meldung(QStringLiteral("Komprimierung erfolgreich abgeschlossen!"), 0, QStringLiteral("Information"),
                   vbInformation);
        klicke(&d, QStringLiteral("xpButton6"));
        // The record list is filled again from the compacted file and shows the three records that
        // are left.
        EXPECT_EQ(finde<DataGrid>(&d, QStringLiteral("Grid2"))->Rows(), 3);
    });
    EXPECT_EQ(inhalt(a), vorher);
    // Both files have to shrink, so the document store must have been compacted along with the
    // archive file.
    EXPECT_LT(QFileInfo(a.dbDatei).size(), mdb / 2);
    EXPECT_LT(QFileInfo(datenDatZu(a.dbDatei)).size(), daten / 2);
    // The working copy made during compaction must not stay beside the archive.
    EXPECT_FALSE(QFileInfo::exists(archivOrdner(ort(), QStringLiteral("Ablage")) + QStringLiteral("/ABLAGE.$$$")));
    // Still the archive password and 16 KB pages, as the sqlcipher shell reads them.
    for (const QString& datei : {a.dbDatei, datenDatZu(a.dbDatei)}) {
        SCOPED_TRACE(datei.toStdString());
        const QString tabelle = datei == a.dbDatei ? QStringLiteral("Archivdaten") : QStringLiteral("Dokumente");
        auto mit = [&](const QString& pragmas) {
            return shell(
                datei,
                QStringLiteral("PRAGMA key = '%1';\n%2SELECT count(*) FROM %3;\n").arg(schluessel(), pragmas, tabelle));
        };
        EXPECT_EQ(mit(QStringLiteral("PRAGMA cipher_page_size = 16384;\n")).second,
                  datei == a.dbDatei ? QStringLiteral("3") : QStringLiteral("6"));
        EXPECT_NE(mit(QString()).first, 0);
        // A wrong password has to fail as well; a copy written without encryption would not pass
        // for an encrypted one.
        EXPECT_NE(shell(datei, QStringLiteral("PRAGMA key = 'falsch';\nPRAGMA cipher_page_size = 16384;\n"
                                              "SELECT count(*) FROM %1;\n")
                                   .arg(tabelle))
                      .first,
                  0);
    }
}

// A failing compaction says why and leaves the file as it was.
TEST_F(WartungTest, KomprimierenScheitertOhneSchaden) {
    const Archivort a = anlegen(QStringLiteral("Ablage"));
    fuellen(a, 2);
    // vorher brings about the obstacle and nachher removes it, so that the cases can share one
    // archive.
    struct Fall {
        const char* was;
        std::function<void()> vorher, nachher;
        QString meldung;
    };
    // Declared outside the cases because the connection opened by vorher has to stay open until
    // nachher closes it.
    dao::Database offen;
    const std::vector<Fall> faelle = {
        {"open elsewhere", [&] { offen = dao::openDatabase(a.dbDatei, kKennwort); }, [&] { offen.close(); },
         QStringLiteral("(3045)")},
        {"write-protected", [&] { QFile::setPermissions(a.dbDatei, QFile::ReadOwner); },
         [&] { QFile::setPermissions(a.dbDatei, QFile::ReadOwner | QFile::WriteOwner); }, QStringLiteral("(3027)")},
        {"file gone", [&] { QFile::rename(a.dbDatei, a.dbDatei + QStringLiteral(".weg")); },
         [&] { QFile::rename(a.dbDatei + QStringLiteral(".weg"), a.dbDatei); },
         QStringLiteral("Datenbank ") + a.dbDatei + QStringLiteral(" nicht gefunden!")},
    };
    const QByteArray original = testhilfe::lies(a.dbDatei);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        f.vorher();
        testhilfe::UiScript ui;
        oeffnen(ui, [&](QDialog& d) {
            waehlen(d, QStringLiteral("ABLAGE"));
            ui.meldung(f.meldung, 0, QStringLiteral("Fehler"), vbCritical);
            klicke(&d, QStringLiteral("xpButton6"));
        });
        // The obstacle has to go before the file is read: in the case "file gone" it lies under
        // another name until then.
        f.nachher();
        // Compared byte by byte, so even a change that leaves the records alone would be noticed.
        EXPECT_EQ(testhilfe::lies(a.dbDatei), original);
    }
    EXPECT_EQ(docIds(a), QList<long>({1, 2}));
}

// "Abbrechen" of the progress dialog while the copy is made: the archive
// stays as it was and no copy is left beside it.
TEST_F(WartungTest, AbgebrocheneKomprimierungLaesstAllesWieEsWar) {
    const Archivort a = anlegen(QStringLiteral("Ablage"));
    fuellen(a, 3);
    const QString ordner = archivOrdner(ort(), QStringLiteral("Ablage"));
    const QByteArray mdb = testhilfe::lies(a.dbDatei);
    bool geklickt = false;
    // The hook is called while the compaction runs and stops it at a known step, so the cancel
    // does not depend on timing.
    dao::detail::setKompaktierpruefpunkt([&](int schritt) {
        if (schritt != 1) return;
        // The copy is made; the user cancels before it takes the file's place.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // Runs in the thread of qApp, where widgets may be touched, while the compacting
                // thread waits. BlockingQueuedConnection needs two different threads; called from
                // the same one it would wait for itself for ever.
                QWidget* d = langeArbeitDialog();
                auto* k = d ? d->findChild<QPushButton*>(QStringLiteral("Abbrechen")) : nullptr;
                if (k) k->click();
                // If dialog or button is not found, nothing is clicked and geklickt stays false,
                // so the test fails with a clear cause.
                geklickt = k != nullptr;
            },
            Qt::BlockingQueuedConnection);
    });
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Die Komprimierung wurde abgebrochen."), 0, QStringLiteral("Information"), vbInformation);
    EXPECT_FALSE(fDatenbankKomprimieren(a.dbDatei));
    // The hook refers to local variables of this test and has to be taken out before they go, or a
    // later compaction would call into them.
    dao::detail::setKompaktierpruefpunkt({});
    EXPECT_TRUE(geklickt);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(testhilfe::lies(a.dbDatei), mdb);
    // Hidden files are listed too, so a copy with a hidden name would also be found.
    EXPECT_EQ(QDir(ordner).entryList({QStringLiteral("*.$$$")}, QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_EQ(docIds(a), QList<long>({1, 2, 3}));
}

}  // namespace

// An archive whose files are missing or cannot be read is reported, and the
// analysis leaves everything as it was: no file made, none changed, no
// findings that a cleaning could act on.
TEST_F(WartungTest, UnlesbaresArchivWirdGemeldet) {
    // Record 2 has no page from the start, so a sound archive would give one finding. An empty
    // list in the cases below therefore comes from the failed analysis and not from a lack of
    // errors.
    const Archivort a = anlegen(QStringLiteral("Ablage"));
    fuellen(a, 2);
    seitenLoeschen(a, 2);
    const QString daten = datenDatZu(a.dbDatei);
    // Both files are kept in memory, because each case destroys one of them and the next needs the
    // archive whole.
    const QByteArray mdb = testhilfe::lies(a.dbDatei), dat = testhilfe::lies(daten);
    // Puts a proper database under a different password in the file's place: the file itself is in
    // order, only the archive password does not open it.
    auto fremdSchluessel = [](const QString& datei) {
        QFile::remove(datei);
        dao::createDatabase(datei, QStringLiteral("anderer Schlüssel"))
            .execute(QStringLiteral("CREATE TABLE Archivdaten (DocID INTEGER)"));
    };
    struct Fall {
        const char* was;
        QString datei;  // replaced or removed for the case
        std::function<void()> vorher;
        QString meldung, titel;
    };
    const Fall faelle[] = {
        {"archive file missing", a.dbDatei, [&] { QFile::remove(a.dbDatei); },
         QStringLiteral("Die Datenbankdatei wurde nicht gefunden.\r\n") + a.dbDatei,
         QStringLiteral("Datenbank nicht gefunden!")},
        // An encrypted file's garbage cannot be told from a wrong key.
        {"archive file damaged", a.dbDatei, [&] { testhilfe::schreibe(a.dbDatei, QByteArray(40000, 'x')); },
         QStringLiteral("Es ist folgender Fehler aufgetreten: 3031 - "), QStringLiteral("Fehler")},
        {"archive file with another key", a.dbDatei, [&] { fremdSchluessel(a.dbDatei); },
         QStringLiteral("Es ist folgender Fehler aufgetreten: 3031 - "), QStringLiteral("Fehler")},
        {"document store missing", daten, [&] { QFile::remove(daten); },
         QStringLiteral("Es ist folgender Fehler aufgetreten: 3024 - "), QStringLiteral("Fehler")},
        {"document store with another key", daten, [&] { fremdSchluessel(daten); },
         QStringLiteral("Es ist folgender Fehler aufgetreten: 3031 - "), QStringLiteral("Fehler")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        f.vorher();
        // Noted after vorher, since the damaged state, and not the original one, is what the
        // analysis must leave untouched.
        const bool da = QFileInfo::exists(f.datei);
        const QByteArray stand = da ? testhilfe::lies(f.datei) : QByteArray();
        testhilfe::UiScript ui;
        oeffnen(ui, [&](QDialog& d) {
            waehlen(d, QStringLiteral("ABLAGE"));
            ui.meldung(f.meldung, 0, f.titel, vbCritical);
            klicke(&d, QStringLiteral("xpButton2"));
            // Checked while the window is still open: the message must already have come during
            // the click on the analysis.
            EXPECT_FALSE(ui.offen());
            EXPECT_EQ(log(d), QStringList{QString()});
            EXPECT_FALSE(sichtbar(d, "sevFrame3"));
            // The progress bar must be hidden after a failure too, not only when the analysis runs
            // to its end.
            EXPECT_FALSE(sichtbar(d, "ProgressBar1"));
            // Both lists have to be empty. A document store that cannot be opened must not make
            // records look as if they had no pages, since the cleaning would then delete them.
            EXPECT_EQ(finde<DataGrid>(&d, QStringLiteral("Grid3"))->Rows(), 0);
            EXPECT_EQ(finde<DataGrid>(&d, QStringLiteral("Grid2"))->Rows(), 0);
        });
        // A missing file must still be missing: SQLite can create an empty database when it opens
        // a path that does not exist.
        EXPECT_EQ(QFileInfo::exists(f.datei), da);
        if (da) {
            EXPECT_EQ(testhilfe::lies(f.datei), stand);
        }
        // Both files are written back after each case, whichever of them it touched.
        testhilfe::schreibe(a.dbDatei, mdb);
        testhilfe::schreibe(daten, dat);
    }
    // Whole again, the archive shows its record without pages.
    testhilfe::UiScript ui;
    // Counter-check with the restored files: the same steps now give the one finding, so the empty
    // results above came from the damage.
    oeffnen(ui, [&](QDialog& d) {
        waehlen(d, QStringLiteral("ABLAGE"));
        klicke(&d, QStringLiteral("xpButton2"));
        EXPECT_EQ(log(d), QStringList{QStringLiteral("1 Fehler gefunden - ABLAGE")});
    });
}
