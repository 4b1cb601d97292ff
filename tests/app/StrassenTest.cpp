// A new user's first sitting, every step through the windows: a folder
// fresh from belegarium-setup, the login, a new archive made with the
// wizard, two inbox files captured past an unreadable one, the search, both
// hits opened from a maximised hit list, and mails archived into a new mail
// archive.
#include <QAction>
#include <QBuffer>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "capture/Bildanzeige.h"
#include "capture/Fensteranmeldung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "core/Sprache.h"
#include "mail/Fensteranmeldung.h"
#include "mail/MailDB.h"
#include "mainwindow/Funktionstasten.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "search/Trefferliste.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"

namespace {

using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;
using namespace platform::ui;

QToolButton* knopf(QWidget* mdi, const char* name) { return finde<QToolButton>(mdi, QLatin1String(name)); }

// The chooser as the user answers it: the row of this archive, then OK.
void archivWaehlen(QDialog& d, const QString& name) {
    // Grid rows count from 1, so 0 can stand for "not found" and also ends the outer loop at the
    // first matching row.
    auto* g = finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
    long zeile = 0;
    for (long r = 1; r <= g->Rows() && !zeile; ++r)
        for (int c = 1; c <= g->Cols(); ++c)
            if (g->text(r, c) == name) zeile = r;
    // ASSERT leaves only this helper, not the test: when the archive is missing, OK is not pressed
    // and the failure names the archive sought.
    ASSERT_GT(zeile, 0) << name.toStdString();
    g->setRow(zeile);
    klicke(&d, QStringLiteral("xpButton2"));
}

// A click on a row of a grid, as the mouse gives it.
void zeileKlicken(platform::grid::DataGrid* g, int zeile) {
    QTableView* v = g->view();
    // The grid counts its rows from 1 and the Qt model from 0, so grid row 2 is model index 1.
    // visualRect gives viewport coordinates, which is why the click goes to the viewport and not
    // to the view itself.
    const QRect r = v->visualRect(v->model()->index(zeile - 1, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
}

QByteArray pngBytes(int breite, int hoehe, QColor farbe) {
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    bild.fill(farbe);
    // Declared ahead of the buffer that points to it, so the byte array outlives its writer.
    QByteArray b;
    QBuffer puffer(&b);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return b;
}

// Counts only sub-windows whose widget is a BildViewer; the hit list and the search mask lie in
// the same area and are passed over.
QList<viewer::BildViewer*> viewer(QMdiArea* bereich) {
    QList<viewer::BildViewer*> r;
    for (QMdiSubWindow* s : bereich->subWindowList())
        if (auto* v = qobject_cast<viewer::BildViewer*>(s->widget())) r << v;
    return r;
}

// One field through the wizard's editor.
void feld(QWidget* w, const QString& name, int typ) {
    klicke(w, QStringLiteral("xpButton3"));
    // typ is the index within the option group: 3 presses Option1(3). The option is pressed and
    // the name typed before xpButton5, which ends the entry of this field.
    klicke(w, QStringLiteral("Option1(%1)").arg(typ));
    tippe(w, QStringLiteral("Text3"), name);
    klicke(w, QStringLiteral("xpButton5"));
}

// Gives the test an installation of its own, made by running the real setup program, and points
// the process at it through environment variables. The windows are registered afterwards; TearDown
// unloads the main window first and puts the environment back last, so that the unloading still
// sees this installation.
class Strasse : public ::testing::Test {
protected:
    void SetUp() override {
        ordner = tmp.filePath(QStringLiteral("prog"));
        QProcess setup;
        setup.start(QStringLiteral(BELEGARIUM_SETUP_EXE), {ordner});
        // A fatal failure in SetUp keeps the test body from running, so a setup that hangs for 60
        // seconds or ends with an error is reported here and not as a failed login.
        ASSERT_TRUE(setup.waitForFinished(60000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        // Both values are read before they are overwritten, because the environment belongs to the
        // whole test process and TearDown has to put them back.
        heimVorher = qgetenv("BELEGARIUM_HOME");
        laufzeitVorher = qgetenv("XDG_RUNTIME_DIR");
        qputenv("BELEGARIUM_HOME", QFile::encodeName(ordner));
        // The XDG specification wants the runtime directory open to its owner alone, which is mode
        // 0700.
        QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(laufzeit.path()));
        core::Deutsch_einrichten();
        mainwindow::Hauptfenster_anmelden();
        mainwindow::Fenster_anmelden();
        capture::Fenster_anmelden();
        search::Fenster_anmelden();
        viewer::Fenster_anmelden();
        mail::Fenster_anmelden();
    }
    void TearDown() override {
        // The value applies only while the main window is unloaded. It goes back to 0 at once, as
        // it is program-wide and would otherwise reach the next test.
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
        core::Fenster_abmelden();
        core::Instanz_freigeben();
        qputenv("BELEGARIUM_HOME", heimVorher);
        qputenv("XDG_RUNTIME_DIR", laufzeitVorher);
    }
    QString postkorb(const QString& name) const { return ordner + QStringLiteral("/Postkorb/") + name; }
    // The values of one field of every record, in the order of `schluessel`.
    QStringList werte(const QString& datei, const QString& feld,
                      const QString& schluessel = QStringLiteral("DocID")) const {
        platform::dao::Database db = platform::dao::openDatabase(datei, core::archivkennwort());
        // Column names can't be bound as SQL parameters, so they are set into the text in
        // brackets; the callers pass fixed names.
        platform::dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT [%1] FROM Archivdaten ORDER BY [%2]").arg(feld, schluessel),
                             platform::dao::dbOpenSnapshot);
        QStringList r;
        for (; !rs.eof(); rs.moveNext()) r << rs.value(0).toString();
        return r;
    }

    // Both folders are removed with their contents when the fixture is destroyed, which is after
    // TearDown. The program folder lies one level below tmp, so the Maildir made later can stand
    // beside it.
    QTemporaryDir tmp, laufzeit;
    QString ordner;
    QByteArray heimVorher, laufzeitVorher;
};

TEST_F(Strasse, VomNeuenArchivBisZumMailarchiv) {
    // User name and start password are read from the file that the setup wrote, so the login below
    // uses what this installation really got.
    const core::Installation inst = core::ladeInstallation(ordner + QStringLiteral("/Installation.ini"));
    {
        // The answers are laid down before the call that needs them, because a modal dialog
        // returns control only once it is closed. offen() then tells whether an expected window
        // never came.
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("frmLogin"), [&](QDialog& d) {
            tippe(&d, QStringLiteral("Text1"), inst.standardbenutzer);
            tippe(&d, QStringLiteral("Text2"), inst.startkennwort);
            klicke(&d, QStringLiteral("xpButton2"));
        });
        ui.dialog(QStringLiteral("frmTipps"), [&](QDialog& d) { klicke(&d, QStringLiteral("cmdOK")); });
        ASSERT_TRUE(core::Programmstart());
        EXPECT_FALSE(ui.offen());
    }
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    mdi->resize(1280, 960);
    QMdiArea* bereich = mdi->mdiArea();

    // "Neue DB" with the wizard: two fields, the program folder as place.
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBname"), [&](QDialog& d) {
              tippe(&d, QStringLiteral("Text1"), QStringLiteral("Belege"));
              klicke(&d, QStringLiteral("Check1"));
              klicke(&d, QStringLiteral("xpButton1"));
          }).dialog(QStringLiteral("ErstellenWIZ"), [&](QDialog& d) {
            klicke(&d, QStringLiteral("xpButton8"));
            auto* tree = finde<QTreeView>(&d, QStringLiteral("Dir1"));
            // index() with a path finds the folder's node directly, so the tree needn't be opened
            // level by level. The cast rests on Dir1 showing a QFileSystemModel.
            auto* m = static_cast<QFileSystemModel*>(tree->model());
            tree->setCurrentIndex(m->index(ordner));
            klicke(&d, QStringLiteral("xpButton8"));
            // The order of these two calls fixes the numbers of the boxes in the capture form:
            // Kunde becomes Text1(1) and Betrag Text1(2).
            feld(&d, QStringLiteral("Kunde"), 0);
            feld(&d, QStringLiteral("Betrag"), 3);
            for (int i = 0; i < 3; ++i) klicke(&d, QStringLiteral("xpButton8"));
            klicke(&d, QStringLiteral("xpButton2"));
        });
        ui.meldung(QStringLiteral("Die Datenbank > BELEGE < wurde erfolgreich angelegt und im System registriert."), 0,
                   QStringLiteral("Erfolgsmeldung"), vbInformation);
        // This one click runs the name dialog, the wizard and the final message, and returns only
        // after the last of them.
        knopf(mdi, "xpButton1")->click();
        EXPECT_FALSE(ui.offen());
    }
    // The folder keeps the spelling typed by the user, while the file and the registered name are
    // in capitals: "Belege" gives Belege/BELEGE.mdb.
    const QString belege = ordner + QStringLiteral("/Belege/BELEGE.mdb");
    ASSERT_TRUE(QFileInfo(belege).isFile());

    // Three inbox files, the first unreadable: the two others are filed,
    // the unreadable one stays.
    testhilfe::schreibe(postkorb(QStringLiteral("a_kaputt.jpg")), "kein Bild");
    // The prefixes a_, b_ and c_ fix the order in which the form meets the files, so that the
    // unreadable one has to be passed before anything can be filed.
    testhilfe::schreibe(postkorb(QStringLiteral("b_weber.png")), pngBytes(40, 30, Qt::red));
    testhilfe::schreibe(postkorb(QStringLiteral("c_schulz.png")), pngBytes(30, 40, Qt::blue));
    {
        const QString frage = QStringLiteral("Die Datei \"a_kaputt.jpg\" kann nicht angezeigt werden");
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) { archivWaehlen(d, QStringLiteral("BELEGE")); });
        // The broken file brings two messages, the error and then a question. After Yes the form
        // goes on to b_weber.png, as the status panel shows.
        ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: "), 0, QStringLiteral("Fehler"), vbCritical)
            .meldung(frage, vbYes, QStringLiteral("Datei nicht lesbar"));
        knopf(mdi, "xpButton3")->click();
        EXPECT_FALSE(ui.offen());
        capture::Bildanzeige* form = capture::Bildanzeige::instanz();
        ASSERT_NE(form, nullptr);
        // The panel text is compared whole, with the two spaces that follow the path.
        EXPECT_EQ(mdi->panel(6)->text(), postkorb(QStringLiteral("b_weber.png")) + QStringLiteral("  "));
        tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Weber"));
        tippe(form, QStringLiteral("Text1(2)"), QStringLiteral("12,50"));
        // The skipped file stays skipped.
        klicke(form, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
        // Filing b_weber.png moves on to c_schulz.png; the form doesn't start again at
        // a_kaputt.jpg, although that file still lies in the folder.
        EXPECT_EQ(mdi->panel(6)->text(), postkorb(QStringLiteral("c_schulz.png")) + QStringLiteral("  "));
        tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Schulz"));
        tippe(form, QStringLiteral("Text1(2)"), QStringLiteral("7"));
        // Only the unreadable file is left: nothing more to file.
        ui.meldung(QStringLiteral("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?"),
                   platform::ui::vbNo, QStringLiteral("Erfassung beenden?"));
        klicke(form, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
        // The answer No has kept the form open, so its own button closes it. The deletion is only
        // posted, and sendPostedEvents carries it out now; without that instanz() could still
        // return the form.
        klicke(form, QStringLiteral("xpButton7"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    }
    // Sorted by DocID, so the list also proves the order of filing: Weber before Schulz.
    EXPECT_EQ(werte(belege, QStringLiteral("Kunde")), (QStringList{"Weber", "Schulz"}));
    EXPECT_EQ(QDir(ordner + QStringLiteral("/Postkorb")).entryList(QDir::Files), QStringList{"a_kaputt.jpg"});

    // The search over the new archive; its calendar speaks German.
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) { archivWaehlen(d, QStringLiteral("BELEGE")); });
        knopf(mdi, "xpButton2")->click();
        EXPECT_FALSE(ui.offen());
    }
    search::Suchen* s = search::Suchen_offen();
    ASSERT_NE(s, nullptr);
    auto* kalender = s->findChild<QCalendarWidget*>();
    ASSERT_NE(kalender, nullptr);
    EXPECT_EQ(kalender->locale().monthName(3), QStringLiteral("März"));
    // QLocale counts weekdays from Monday as 1, so day 1 has to read "Mo.".
    EXPECT_EQ(kalender->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("Mo."));
    // No criterion was entered, so the search returns both filed records.
    klicke(s, QStringLiteral("xpButton4"));
    search::Trefferliste* liste = search::Trefferliste_offen();
    ASSERT_NE(liste, nullptr);
    platform::grid::DataGrid* g = liste->grid();
    ASSERT_EQ(g->Rows(), 2);

    // Maximised, the second row first: each "Anzeigen" opens the row chosen,
    // also after a viewer was closed.
    liste->parentWidget()->showMaximized();
    // Lets the maximised layout settle first, since zeileKlicken works out its click position from
    // the rows as laid out.
    QCoreApplication::processEvents();
    // Row 2 comes first so that a list which simply opens its first row fails; row 1 then shows
    // that the next choice counts after a viewer was closed.
    for (const int zeile : {2, 1}) {
        SCOPED_TRACE(zeile);
        zeileKlicken(g, zeile);
        ASSERT_EQ(g->Row(), zeile);
        // Read before the viewer opens, so that the expected DocID comes from the chosen row.
        const QVariantMap gewaehlt = search::Aktuelle_zeile(*g);
        klicke(liste, QStringLiteral("xpButton2"));
        const auto offen = viewer(bereich);
        // Exactly one viewer may be open, which is why each round ends by closing its own and
        // having it deleted.
        ASSERT_EQ(offen.size(), 1);
        viewer::BildViewer* v = offen.first();
        EXPECT_EQ(v->DokID, gewaehlt.value(QStringLiteral("DocID")).toInt());
        QWidget* rahmen = v->parentWidget();
        EXPECT_GE(rahmen->height(), 300);
        EXPECT_GE(rahmen->width(), 400);
        // QMdiArea by default maximises a window activated while another is maximised. The size is
        // therefore measured again in the normal state, this time on the viewer inside the frame.
        rahmen->showNormal();
        QCoreApplication::processEvents();
        EXPECT_GE(v->height(), 300);
        rahmen->close();
        QCoreApplication::processEvents();
        // From here on v and rahmen point to deleted objects and must not be used; only the grid
        // is asked again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(g->Row(), zeile);
    }
    search::Trefferliste_schliessen();

    // Qt's own dialogs speak German too.
    {
        QFileDialog d(mdi);
        // Only Qt's own dialog has a QDialogButtonBox among its children; a native one would leave
        // nothing to check. The dialog needn't be shown for this.
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setFileMode(QFileDialog::ExistingFile);
        auto* knoepfe = d.findChild<QDialogButtonBox*>();
        ASSERT_NE(knoepfe, nullptr);
        EXPECT_EQ(knoepfe->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    }

    // Mails: the store is set up after the start and found when the user
    // makes the mail archive and archives into it.
    const QString wurzel = tmp.filePath(QStringLiteral("Maildir"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MAIL_FIXTURE), wurzel});
    ASSERT_TRUE(py.waitForFinished(testhilfe::kLangeWarten));
    ASSERT_EQ(py.exitCode(), 0);
    core::Mailspeicher_speichern(wurzel);
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("MailDB"), [&](QDialog& d) {
            tippe(&d, QStringLiteral("Text1"), QStringLiteral("Post"));
            // The folder is given through the dialog's setter. The cast holds because the dialog
            // scripted under the name MailDB is of that class.
            static_cast<mail::MailDB&>(d).setSelectedPath(ordner);
            klicke(&d, QStringLiteral("xpButton1"));
        });
        ui.meldung(QStringLiteral("Die Datenbank > POST < wurde erfolgreich angelegt und im System registriert."), 0,
                   QStringLiteral("Erfolgsmeldung"));
        mdi->findChild<QAction*>(QStringLiteral("Brevio(1)"))->trigger();
        EXPECT_FALSE(ui.offen());
    }
    {
        testhilfe::UiScript ui;
        QString protokoll;
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) { archivWaehlen(d, QStringLiteral("POST")); });
        ui.dialog(QStringLiteral("StartBrevio"), [&](QDialog& d) {
            klicke(&d, QStringLiteral("xpButton2"));
            // The log is copied between the two clicks, because the dialog is gone by the time the
            // test compares the text.
            protokoll = finde<QPlainTextEdit>(&d, QStringLiteral("Text1"))->toPlainText();
            klicke(&d, QStringLiteral("xpButton1"));
        });
        ui.meldung(QStringLiteral("Die Mails wurden erfolgreich archiviert."), 0, QStringLiteral("Fertig"));
        mdi->findChild<QAction*>(QStringLiteral("Brevio(2)"))->trigger();
        EXPECT_FALSE(ui.offen());
        EXPECT_TRUE(protokoll.endsWith(QStringLiteral("4 Mails erfolgreich archiviert."))) << protokoll.toStdString();
    }
    // Mail archives are sorted by ID here, not by the default DocID; only the number of records
    // matters, one for each of the 4 mails in the log.
    EXPECT_EQ(werte(ordner + QStringLiteral("/Post/POST.mdb"), QStringLiteral("Betreff"), QStringLiteral("ID")).size(),
              4);
}

}  // namespace
