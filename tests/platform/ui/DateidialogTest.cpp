// Where the file dialogs start, and that Qt's own file dialog speaks German.
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <utime.h>

#include "platform/print/Drucker.h"
#include "platform/ui/Ui.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"

using namespace platform::ui;

namespace {

// A home of its own whose XDG documents folder is "Dokumente".
class Dateidialog : public ::testing::Test {
protected:
    // The members' temporary folders already exist when this runs, so the environment can point
    // into them. The old values are read first, because the lines below overwrite them.
    void SetUp() override {
        vorher = qgetenv("HOME");
        vorherXdg = qgetenv("XDG_CONFIG_HOME");
        vorherProgramm = qgetenv("BELEGARIUM_HOME");
        qputenv("HOME", QFile::encodeName(heim.path()));
        // With this variable unset, the XDG lookup falls back to .config under HOME, which is
        // where the user-dirs.dirs written below lies. A value left over from the real session
        // would lead to that session's folders.
        qunsetenv("XDG_CONFIG_HOME");
        QDir(heim.path()).mkpath(QStringLiteral(".config"));
        QDir(heim.path()).mkpath(QStringLiteral("Dokumente"));
        testhilfe::schreibe(heim.filePath(QStringLiteral(".config/user-dirs.dirs")),
                            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        qputenv("BELEGARIUM_HOME", QFile::encodeName(programm.path()));
        // Comes last, once the new environment stands. The folder choices live beyond a single
        // dialog, so without this call a choice from an earlier test could decide the start folder
        // here.
        Dateiordner_vergessen();
    }
    void TearDown() override {
        Dateiordner_vergessen();
        qputenv("HOME", vorher);
        // qgetenv gives an empty array for an unset variable as well as for an empty one.
        // Unsetting it here brings back the fallback to .config.
        if (vorherXdg.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", vorherXdg);
        qputenv("BELEGARIUM_HOME", vorherProgramm);
    }
    QString dokumente() const { return heim.filePath(QStringLiteral("Dokumente")); }

    // One folder each for the home, the program and a place that is neither. They are deleted with
    // the fixture, after TearDown.
    QTemporaryDir heim, programm, anderswo;
    QByteArray vorher, vorherXdg, vorherProgramm;
};

// The rows run in table order and build on each other: a choice made in one row is what a later
// row expects as its start folder. Moving or removing a row changes what the ones after it should
// see.
TEST_F(Dateidialog, StartordnerDokumenteOderDerZuletztGewaehlte) {
    const QString csv = QStringLiteral("Text (*.csv)");
    struct Fall {
        const char* was;
        DateiDialogArt art;
        // vorschlag is the folder the caller asks for; erwartet is the one the dialog must really
        // start in.
        QString titel, filter, vorschlag;
        QString erwartet;
        QString gewaehlt;  // what the user then chooses (empty: cancels)
    };
    // Only the folder part of this path counts for the next dialog, so the file itself is not
    // created.
    const QString gewaehlteDatei = anderswo.filePath(QStringLiteral("Liste.csv"));
    const QString ordnerWahl = anderswo.filePath(QStringLiteral("Archive"));
    QDir().mkpath(ordnerWahl);
    // Two file dialogs are of one kind when their filter is the same, even if one saves and the
    // other opens: row 1 chooses Liste.csv, so row 2 starts in anderswo, while the "Programme"
    // filter of row 3 still gets Dokumente. Folder dialogs are told apart by their title, and the
    // chosen folder itself is the next start, not its parent. The program folder and the working
    // directory do not count as a suggestion; another folder does, as in "eigener Vorschlag".
    const Fall faelle[] = {
        {"Programmordner", DateiDialogArt::Speichern, {}, csv, programm.path(), dokumente(), gewaehlteDatei},
        {"gleiche Art: wo zuletzt gewählt", DateiDialogArt::Oeffnen, {}, csv, programm.path(), anderswo.path(), {}},
        {"andere Art", DateiDialogArt::Oeffnen, {}, QStringLiteral("Programme (*)"), {}, dokumente(), {}},
        {"Arbeitsordner",
         DateiDialogArt::Oeffnen,
         {},
         QStringLiteral("Bilder (*.png)"),
         QDir::currentPath(),
         dokumente(),
         {}},
        {"eigener Vorschlag",
         DateiDialogArt::Oeffnen,
         {},
         QStringLiteral("Bilder (*.png)"),
         anderswo.path(),
         anderswo.path(),
         {}},
        {"Ordner",
         DateiDialogArt::Ordner,
         QStringLiteral("Verzeichnis auswählen"),
         {},
         programm.path(),
         dokumente(),
         ordnerWahl},
        {"Ordner wieder",
         DateiDialogArt::Ordner,
         QStringLiteral("Verzeichnis auswählen"),
         {},
         programm.path(),
         ordnerWahl,
         {}},
        {"Ordner anderer Zweck",
         DateiDialogArt::Ordner,
         QStringLiteral("Zielordner"),
         {},
         programm.path(),
         dokumente(),
         {}},
    };
    // One session: what one dialog chose, the next one of its kind sees.
    testhilfe::UiScript ui;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // The answer has to be queued before the dialog is shown, since zeigeDateiDialog takes it
        // from the script during the call.
        if (f.gewaehlt.isEmpty())
            ui.dateiAbbrechen();
        else
            ui.datei({f.gewaehlt});
        DateiDialog d;
        d.art = f.art;
        d.titel = f.titel;
        d.verzeichnis = f.vorschlag;
        if (!f.filter.isEmpty()) d.filter = {f.filter};
        // The script lives through all rows, so its record grows by one per row and the check
        // below compares with the count from before the call.
        const std::size_t vorher = ui.dateiDialoge().size();
        zeigeDateiDialog(d);
        // Stops here if no dialog was recorded; back() would otherwise read the previous row's
        // dialog or an empty list.
        ASSERT_EQ(ui.dateiDialoge().size(), vorher + 1);
        EXPECT_EQ(ui.dateiDialoge().back().verzeichnis, f.erwartet);
    }
    EXPECT_FALSE(ui.offen());
}

// The original's filter texts are English; the dialog shows them in German,
// and "*.*" lists every file, also one without a dot.
TEST_F(Dateidialog, FiltertexteDeutsch) {
    testhilfe::UiScript ui;
    ui.dateiAbbrechen();
    DateiDialog d;
    // The first two differ only in their capitals and must give the same German entry. The third
    // has its own wording and pattern and must come through unchanged, capitals included.
    d.filter = {QStringLiteral("All Files (*.*)"), QStringLiteral("all files (*.*)"), QStringLiteral("Bilder (*.JPG)")};
    zeigeDateiDialog(d);
    ASSERT_EQ(ui.dateiDialoge().size(), 1u);
    EXPECT_EQ(ui.dateiDialoge()[0].filter,
              (QStringList{QStringLiteral("Alle Dateien (*)"), QStringLiteral("Alle Dateien (*)"),
                           QStringLiteral("Bilder (*.JPG)")}));
}

// Qt's own file dialog: sizes and dates read German (the test program starts
// with the German system locale, as the programs do; the translated captions
// come with qtbase_de, see core's SpracheTest).
TEST_F(Dateidialog, QtsDateidialogDeutsch) {
    const QString datei = anderswo.filePath(QStringLiteral("brief"));
    // Six bytes, which the size column must show as "6 Bytes".
    testhilfe::schreibe(datei, "123456");
    // The moment is 10:00 UTC, so the local date is the 5th in nearly every time zone and the test
    // does not depend on the machine's.
    const utimbuf zeit{1701770400, 1701770400};  // 5 December 2023
    ASSERT_EQ(::utime(QFile::encodeName(datei).constData(), &zeit), 0);
    QFileDialog d(nullptr, QStringLiteral("Öffnen"), anderswo.path());
    // A native dialog would have no Qt child widgets, and the model and the combo box looked up
    // below could not be found.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    d.setNameFilter(QStringLiteral("Alle Dateien (*)"));
    d.show();
    auto* modell = d.findChild<QFileSystemModel*>();
    ASSERT_NE(modell, nullptr);
    // QFileSystemModel reads folders in a thread of its own, so its entries come some time after
    // show().
    ASSERT_TRUE(QTest::qWaitFor([&] { return modell->index(datei).isValid(); }, testhilfe::kLangeWarten));
    const QModelIndex i = modell->index(datei);
    // Column 1 holds the size and column 3 the date of change; both are read from the row of the
    // file found above.
    const QString groesse = modell->index(i.row(), 1, i.parent()).data().toString();
    const QString datum = modell->index(i.row(), 3, i.parent()).data().toString();
    EXPECT_EQ(groesse, QStringLiteral("6 Bytes"));
    // Only the start is compared, because the time of day follows the date.
    EXPECT_TRUE(datum.startsWith(QStringLiteral("05.12.23"))) << datum.toStdString();
    auto* typen = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(typen, nullptr);
    EXPECT_EQ(typen->itemText(0), QStringLiteral("Alle Dateien (*)"));
    // The program's dialogs have room for it: every column and place whole.
    Dateidialog_einrichten(d);
    // Lets pending layout and resize events take effect before the texts are measured against
    // their widgets.
    QCoreApplication::processEvents();
    EXPECT_EQ(testhilfe::abgeschnitteneTexte(&d).join(QLatin1Char('\n')).toStdString(), "");
}

// Printing into a PDF file proposes the name of the window that prints, in
// the folder of the last PDF, never the file another window wrote.
TEST_F(Dateidialog, PdfNameDesDruckendenFensters) {
    // Without a printer, zeigeDruckDialog asks for a PDF file through the file dialog, which the
    // script can answer. The setting outlives the test and is taken back on its last line.
    setzeDruckerVorhanden(false);
    QMainWindow haupt;
    auto* bereich = new QMdiArea(&haupt);
    haupt.setCentralWidget(bereich);
    auto* kind = new QLineEdit;
    QMdiSubWindow* sub = bereich->addSubWindow(kind);
    sub->setWindowTitle(QStringLiteral("Rechnung 4711: Müller/Schmidt"));
    haupt.show();
    haupt.activateWindow();
    // Keyboard focus takes effect only in an active window, and the focus in the child is what
    // marks sub as the window that prints.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&haupt));
    sub->show();
    kind->setFocus();
    const QString letzte = anderswo.filePath(QStringLiteral("Andere Liste.pdf"));
    testhilfe::UiScript ui;
    {
        ui.datei({letzte});
        QPrinter p;
        ASSERT_TRUE(zeigeDruckDialog(p, {}));
        ASSERT_EQ(ui.dateiDialoge().size(), 1u);
        // Characters that do not belong in a file name go, without leaving double blanks: "4711:
        // Müller/Schmidt" becomes "4711 Müller Schmidt".
        EXPECT_EQ(ui.dateiDialoge()[0].dateiname, QStringLiteral("Rechnung 4711 Müller Schmidt.pdf"));
    }
    // With a new title the proposal must follow the window, while the folder stays that of "Andere
    // Liste.pdf", chosen just before.
    sub->setWindowTitle(QStringLiteral("Trefferliste"));
    ui.dateiAbbrechen();
    QPrinter p;
    EXPECT_FALSE(zeigeDruckDialog(p, {}));
    ASSERT_EQ(ui.dateiDialoge().size(), 2u);
    EXPECT_EQ(ui.dateiDialoge()[1].dateiname, QStringLiteral("Trefferliste.pdf"));
    EXPECT_EQ(ui.dateiDialoge()[1].verzeichnis, anderswo.path());

    // The viewers' printer choice: the last PDF was another window's.
    platform::print::aktuellerDrucker().Ausgabedatei = letzte;
    testhilfe::UiScript wahl;
    // The handler returns false, which cancels the choice; the script has recorded by then what
    // was proposed.
    wahl.druckerwahl([](Druckerwahl&) { return false; });
    Druckerwahl dw;
    EXPECT_FALSE(druckerAuswaehlen(dw));
    ASSERT_EQ(wahl.druckerwahlen().size(), 1u);
    // Of the path set above only the folder may remain; the name comes from the printing window
    // again.
    EXPECT_EQ(wahl.druckerwahlen()[0].Ausgabedatei, anderswo.filePath(QStringLiteral("Trefferliste.pdf")));
    // The current printer is shared by the whole process, so later tests would otherwise inherit
    // this file.
    platform::print::aktuellerDrucker().Ausgabedatei.clear();
    setzeDruckerVorhanden(std::nullopt);
}

}  // namespace
