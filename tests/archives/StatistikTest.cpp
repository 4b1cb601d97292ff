// The statistics window: figures of the archive clicked in its grid,
// compared with what the sqlcipher shell and the file system count.
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>

#include <gtest/gtest.h>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/StatistikForm.h"
#include "core/Einstellungen.h"
#include "core/Session.h"
#include "platform/grid/DataGrid.h"

namespace dao = platform::dao;
using namespace archives;
using namespace platform::ui;
using platform::grid::DataGrid;
using testarchiv::kKennwort;
using testhilfe::finde;

namespace {

// One query through the sqlcipher shell, keyed with the archive password.
QString shell(const QString& datei, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), datei});
    if (!p.waitForStarted()) return {};
    QString schluessel = kKennwort;
    // The password goes into a quoted SQL literal, so a quote inside it is doubled: a'b becomes
    // a''b.
    schluessel.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The key has to come before the first statement that reads the file, and the page size has to
    // match the one the archive was written with, or the shell cannot decrypt it.
    p.write(
        QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 16384;\n%2;\n").arg(schluessel, sql).toUtf8());
    // End of input makes the shell quit; without it waitForFinished would sit out its time-out.
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1);
}

// Sets up an installation with an inbox of known content and a list of archives the user may open.
// Tests create their archives before they show the form, then click grid rows and read the
// numbered text fields.
class StatistikTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(ort()));
        core::globPostkorb = inst_.datei(QStringLiteral("Postkorb"));
        ASSERT_TRUE(QDir().mkpath(core::globPostkorb + QStringLiteral("/Ordner")));
        int n = 0;
        // Three files of 1000 bytes together, which the window has to show as 3 files and 1 kB.
        for (int groesse : {400, 300, 300})
            testhilfe::schreibe(core::globPostkorb + QStringLiteral("/scan%1.tif").arg(++n), QByteArray(groesse, 'x'));
        // Counting this hidden file would give 4 files and 6 kB, and counting the subfolder would
        // also give 4 entries, so either mistake changes the figures.
        testhilfe::schreibe(core::globPostkorb + QStringLiteral("/.versteckt"), QByteArray(5000, 'x'));
        // The names are upper case and separated by line breaks. GEHEIM is absent, which is what
        // makes the click on that archive fail with the refusal message.
        core::globBenutzerDBs = QStringLiteral("ABLAGE\r\nLEER\r\nEXTERN\r\nPOST\r\n");
    }
    QString ort() const { return inst_.datei(QStringLiteral("Archive")); }
    // Creates the archive, enters it in the administration database and returns its folder. A
    // maximalSize of 0 stands for no limit; laufwerk is filled in even for archives that keep
    // their documents inside.
    QString anlegen(const QString& name, long maximalSize = 700000, bool extern_ = false) {
        Archivanlage a;
        a.ort = ort();
        a.name = name;
        a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 30}};
        a.maximalSize = maximalSize;
        a.externerSpeicher = extern_;
        a.laufwerk = inst_.datei(QStringLiteral("speicher")) + QLatin1Char('/');
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        return archivOrdner(ort(), name);
    }
    // Clicks row `zeile` of the grid as a user does.
    static void klicken(StatistikForm& f, int zeile) {
        auto* g = finde<DataGrid>(&f, QStringLiteral("Grid1"));
        QTableView* v = g->view();
        // Grid rows count from 1 and model rows from 0. The click goes to model column 1 because
        // the grid's first column is hidden and has no area to hit.
        const QModelIndex i = v->model()->index(zeile - 1, 1);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
        QCoreApplication::processEvents();
    }
    static QString text(StatistikForm& f, int i) {
        return finde<QLineEdit>(&f, QStringLiteral("Text%1").arg(i))->text();
    }
    static bool sichtbar(StatistikForm& f, const char* name) {
        return finde<QWidget>(&f, QString::fromLatin1(name))->isVisible();
    }

    testarchiv::Installation inst_;
};

TEST_F(StatistikTest, ZahlenGleichDenUnabhaengigGezaehlten) {
    const QString ordner = anlegen(QStringLiteral("Ablage"));
    Archivort a{ordner + QStringLiteral("/ABLAGE.mdb"), QStringLiteral("ABLAGE"), QStringLiteral("Normal"), {}, false};
    for (int i = 0; i < 4; ++i) {
        Datensatz d;
        d.werte = {QStringLiteral("Satz %1").arg(i)};
        d.docTyp = QStringLiteral("PDF");
        Datensatz_speichern(a, kKennwort, d, QList<QByteArray>{QByteArray(30000 + i, 'p')}, {});
    }
    // Removing a record from the middle separates two figures that would otherwise both be 4: the
    // count drops to 3 while the highest DocID stays 4.
    dao::openDatabase(a.dbDatei, kKennwort).execute(QStringLiteral("DELETE FROM Archivdaten WHERE DocID = 3"));
    anlegen(QStringLiteral("Leer"), 0);

    StatistikForm f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Statistik"));
    // No figures and no chart before a click.
    EXPECT_TRUE(text(f, 3).isEmpty());
    EXPECT_FALSE(sichtbar(f, "Shape1"));
    auto* g = finde<DataGrid>(&f, QStringLiteral("Grid1"));
    ASSERT_EQ(g->Rows(), 2);
    EXPECT_FALSE(g->columnVisible(1));

    klicken(f, 1);
    const QString daten = ordner + QStringLiteral("/DATEN.DAT");
    EXPECT_EQ(text(f, 1), ordner + QLatin1Char('/'));
    EXPECT_EQ(text(f, 2), QStringLiteral("ABLAGE.mdb"));
    EXPECT_EQ(text(f, 7), QStringLiteral("Nein"));
    EXPECT_EQ(text(f, 13), QStringLiteral("Normal"));
    EXPECT_EQ(text(f, 3), shell(a.dbDatei, QStringLiteral("SELECT count(*) FROM Archivdaten")));
    // The literal backs up the comparison above, which would also hold if the window and the shell
    // both returned nothing.
    EXPECT_EQ(text(f, 3), QStringLiteral("3"));
    EXPECT_EQ(text(f, 5), shell(a.dbDatei, QStringLiteral("SELECT max(DocID) FROM Archivdaten")));
    EXPECT_EQ(text(f, 5), QStringLiteral("4"));
    const qint64 bytes = QFileInfo(daten).size();
    // The four stored pages come to 120006 bytes before any overhead of the database file.
    ASSERT_GT(bytes, 120000);
    // A kB is 1000 bytes here and the rest is cut off: a file of 147456 bytes shows 147, which
    // leaves 699853 of the 700000.
    EXPECT_EQ(text(f, 8), QString::number(bytes / 1000));
    EXPECT_EQ(text(f, 6), QStringLiteral("700000"));
    EXPECT_EQ(text(f, 9), QString::number(700000 - bytes / 1000));
    EXPECT_EQ(text(f, 10), core::globPostkorb + QLatin1Char('/'));
    EXPECT_EQ(text(f, 11), QStringLiteral("3"));
    EXPECT_EQ(text(f, 12), QStringLiteral("1"));
    EXPECT_FALSE(sichtbar(f, "Label16"));
    EXPECT_FALSE(sichtbar(f, "Text4"));
    // Bars of 0.004 twips per kB standing on the base line.
    auto* gesamt = finde<QFrame>(&f, QStringLiteral("Shape1"));
    auto* belegt = finde<QFrame>(&f, QStringLiteral("Shape2"));
    auto* frei = finde<QFrame>(&f, QStringLiteral("Shape3"));
    EXPECT_TRUE(gesamt->isVisible());
    // The limit of 700000 kB times 0.004 is 2800 twips; at 15 twips to the pixel that is 186.67,
    // rounded to 187.
    EXPECT_EQ(gesamt->height(), qRound(2800 / 15.0));
    EXPECT_EQ(gesamt->geometry().bottom(), frei->geometry().bottom());
    EXPECT_EQ(gesamt->geometry().bottom(), belegt->geometry().bottom());
    EXPECT_LT(belegt->height(), gesamt->height() / 10);

    // An empty archive without a limit.
    klicken(f, 2);
    EXPECT_EQ(text(f, 3), QStringLiteral("0"));
    // max(DocID) over an empty table is NULL, which the window has to show as 0.
    EXPECT_EQ(text(f, 5), QStringLiteral("0"));
    EXPECT_EQ(text(f, 6), QStringLiteral("0"));
    // Without a limit the free space stays 0 instead of going negative by the size of the store.
    EXPECT_EQ(text(f, 9), QStringLiteral("0"));
}

TEST_F(StatistikTest, ExterneUndMailarchive) {
    anlegen(QStringLiteral("Extern"), 700000, true);
    const QString post = anlegen(QStringLiteral("Post"));
    {
        // The block closes this connection before the form reads the archive types.
        dao::Database v = dao::openDatabase(core::verwaltungMdb(), kKennwort);
        v.execute(QStringLiteral("UPDATE Datenbanken SET Datenbanktyp = 'Mail' WHERE Datenbankname = 'POST'"));
    }
    StatistikForm f;
    f.show();
    klicken(f, 1);
    EXPECT_TRUE(sichtbar(f, "Label16"));
    EXPECT_EQ(finde<QLabel>(&f, QStringLiteral("Label16"))->text(), QStringLiteral("Externes Archiv"));
    EXPECT_EQ(finde<QLabel>(&f, QStringLiteral("Label4"))->text(),
              QStringLiteral("Externer Speicherort für Dokumente:"));
    // The path is the drive in upper case followed by a folder named after the archive.
    EXPECT_EQ(text(f, 4), inst_.datei(QStringLiteral("speicher")).toUpper() + QStringLiteral("/EXTERN/"));

    klicken(f, 2);
    EXPECT_FALSE(sichtbar(f, "Label16"));
    EXPECT_FALSE(sichtbar(f, "Text4"));
    // A mail archive shows dashes in place of a highest DocID, and its size is taken from the mdb
    // file, not from DATEN.DAT.
    EXPECT_EQ(text(f, 5), QStringLiteral("------------"));
    EXPECT_EQ(text(f, 8), QString::number(QFileInfo(post + QStringLiteral("/POST.mdb")).size() / 1000));
}

TEST_F(StatistikTest, VerweigerteUndFehlendeArchive) {
    anlegen(QStringLiteral("Ablage"));
    anlegen(QStringLiteral("Geheim"));
    const QString leer = anlegen(QStringLiteral("Leer"));
    StatistikForm f;
    f.show();
    auto* g = finde<DataGrid>(&f, QStringLiteral("Grid1"));
    testhilfe::UiScript ui;
    const QString verweigert = QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank.");
    // An expected message is announced before the click that raises it.
    ui.meldung(verweigert, 0, QStringLiteral("Zugriff verweigert"), vbExclamation);
    klicken(f, 2);
    // A refused click takes the selection back to where it was: row 0 as nothing was chosen yet,
    // and further down row 1 with its figures still shown.
    EXPECT_EQ(g->Row(), 0);
    EXPECT_TRUE(text(f, 3).isEmpty());
    klicken(f, 1);
    ui.meldung(verweigert);
    klicken(f, 2);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(text(f, 2), QStringLiteral("ABLAGE.mdb"));

    // The archive stays registered and listed in the grid; only its file is gone.
    QFile::remove(leer + QStringLiteral("/LEER.mdb"));
    ui.meldung(QStringLiteral("Die Datenbank ist nicht im System vorhanden.\r\nBitte den entsprechenden Datenträger "
                              "einlegen\r\noder die Datenbank neu registrieren"),
               0, QStringLiteral("Datenbank nicht gefunden!"), vbExclamation);
    klicken(f, 3);
    // What was found of the new archive, and nothing of the one before.
    EXPECT_EQ(text(f, 2), QStringLiteral("LEER.mdb"));
    for (int i : {3, 5, 6, 8, 9, 10, 11, 12}) EXPECT_TRUE(text(f, i).isEmpty()) << i;

    // A missing inbox: the archive's figures are there, then the message.
    QDir(core::globPostkorb).removeRecursively();
    ui.meldung(QStringLiteral("Die Datenbank wurde nicht gefunden!"), vbYes,
               QStringLiteral("Datenbank nicht gefunden!"), vbCritical);
    klicken(f, 1);
    // No announced message may be left over, so each one really appeared.
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(text(f, 3), QStringLiteral("0"));
    // The inbox path is still shown though the folder is gone; only its count and size stay empty.
    EXPECT_EQ(text(f, 10), core::globPostkorb + QLatin1Char('/'));
    EXPECT_TRUE(text(f, 11).isEmpty());
    EXPECT_TRUE(text(f, 12).isEmpty());

    // "OK" is the default button: Enter closes the window (kept, it lives here).
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    // The focus sits in the grid, so Enter has to get past it to reach the default button.
    g->view()->setFocus();
    QTest::keyClick(g->view(), Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
