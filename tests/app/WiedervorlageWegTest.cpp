// The follow-up road through the program: an entry written by the capture
// form, one by the document viewer for a record of an external store and
// one by the mail viewer appear in the follow-up list on their dates, open
// their records in the right viewers, and are changed and deleted there.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include "capture/Erfassungsumgebung.h"
#include "core/Installation.h"
#include "core/Wiedervorlage.h"
#include "mail/Fensteranmeldung.h"
#include "mail/MailViewer.h"
#include "mail/Mailarchiv.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/imaging/BildControl.h"
#include "search/Fensteranmeldung.h"
#include "search/frmWiedervorlage.h"
#include "support/MdiFenster.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"

namespace {

using namespace erfassungstest;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;
using namespace platform::ui;

// Adds search, viewer and mail windows to the capture environment and fixes the current day, so
// that what counts as due doesn't depend on the day of the run. TearDown takes back the
// program-wide values set here, then leaves the rest to the base class.
class Wiedervorlageweg : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        search::Fenster_anmelden();
        viewer::Fenster_anmelden();
        mail::Fenster_anmelden();
        core::globRechtSuchen = core::globRechtErfassen = true;
        // Each name ends with CR LF. EXTERN and POST are listed already, although the test creates
        // them only later.
        core::globBenutzerDBs = QStringLiteral("TESTARCHIV\r\nEXTERN\r\nPOST\r\n");
        mdi = mainwindow::frmMDI_instanz();
        // With 20 January 2027 as today, entries for 10 and 20 January are due and one for 1
        // February is not.
        search::Wiedervorlage_heuteSetzen(QDate(2027, 1, 20));
    }
    void TearDown() override {
        // subWindowList() returns a list of its own, so closing windows inside the loop doesn't
        // disturb it. The windows go before the globals are reset and the base class clears up.
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList()) s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        search::Wiedervorlage_heuteSetzen(QDate());
        core::globRechtSuchen = core::globRechtErfassen = false;
        core::globBenutzerDBs.clear();
        core::globUebergabe.clear();
        Umgebung::TearDown();
    }
    template <class T>
    QList<T*> fenster() const {
        return testhilfe::fensterIn<T>(mdi->mdiArea());
    }
    static void waehle(search::frmWiedervorlage* f, const QString& stichwort) {
        // Column 2 holds the keyword, and the first match wins. Without a match the test is marked
        // as failed but goes on, with the row selection left as it was.
        platform::grid::DataGrid* g = f->grid();
        for (long r = 1; r <= g->Rows(); ++r)
            if (g->text(r, 2) == stichwort) return g->setRow(r);
        ADD_FAILURE() << "kein Eintrag " << stichwort.toStdString();
    }
    static QStringList stichworte(search::frmWiedervorlage* f) {
        QStringList r;
        for (long z = 1; z <= f->grid()->Rows(); ++z) r << f->grid()->text(z, 2);
        return r;
    }
    mainwindow::frmMDI* mdi = nullptr;
};

TEST_F(Wiedervorlageweg, DreiSchreiberEineListeUndIhreViewer) {
    // Red at 12 by 9 here and blue at 20 by 10 for the external record: the two pages differ, so a
    // viewer showing the wrong one is noticed.
    const QByteArray seite = pngBytes(12, 9, Qt::red);
    testhilfe::schreibe(imPostkorb(QStringLiteral("brief.png")), seite);

    // 1. The capture form files the inbox document with a follow-up entry.
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) {
            core::globAuswahlAbgebrochen = false;
            d.accept();
        });
        // The only inbox document is filed below, so the form asks whether to end; Yes closes it.
        ui.meldung(kEnde, vbYes);
        finde<QToolButton>(mdi, QStringLiteral("xpButton3"))->click();
        auto* form = capture::Bildanzeige::instanz();
        ASSERT_NE(form, nullptr);
        tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Weber"));
        finde<QPlainTextEdit>(form, QStringLiteral("Text2"))->setPlainText(QStringLiteral("eilt"));
        // The check box asks for the follow-up entry and Text8 gives its keyword. No date is
        // picked for this one.
        finde<QCheckBox>(form, QStringLiteral("sevCheck5"))->setChecked(true);
        finde<QLineEdit>(form, QStringLiteral("Text8"))->setText(QStringLiteral("erfasst"));
        klicke(form, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Kept because the next steps point globDBDatei at other archives, and the list must later
    // lead back to this one.
    const QString testarchiv = core::globDBDatei;

    // 2. A record of an archive with an external store, put on follow-up in its viewer.
    archives::Archivanlage a;
    a.ort = inst.pfad();
    a.name = QStringLiteral("Extern");
    a.felder = {{QStringLiteral("Firma"), QStringLiteral("Text"), 50}};
    a.externerSpeicher = true;
    // The slash at the end belongs to the value: the viewer's path is later compared with this
    // string followed directly by "EXTERN/1/".
    a.laufwerk = inst.pfad() + QStringLiteral("/Ablage/Speicher-2027/");
    ASSERT_TRUE(QDir().mkpath(a.laufwerk));
    archives::Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
    const QString externDatei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
    archives::Archivort ort{externDatei, QStringLiteral("EXTERN"), QStringLiteral("Extern"), a.laufwerk, false};
    const QByteArray externeSeite = pngBytes(20, 10, Qt::blue);
    testhilfe::schreibe(inst.datei(QStringLiteral("extern.png")), externeSeite);
    archives::Datensatz d;
    // One value for each entry of a.felder, in the same order; here only Firma.
    d.werte = {QStringLiteral("Muster GmbH")};
    d.docTyp = QStringLiteral("PNG");
    d.notizen = QStringLiteral("extern notiert");
    const long externId = archives::Datensatz_speichern(ort, kKennwort, d, {inst.datei(QStringLiteral("extern.png"))});
    {
        testhilfe::UiScript ui;
        // Fenster_oeffnen takes nothing but a name, so the record to show is passed in these
        // program-wide values. They have to be complete before the window is opened.
        core::globDBDatei = externDatei;
        core::globDBName = QStringLiteral("EXTERN");
        // Extern is the kind of archive; EXTERN, one line up, is its registered name.
        core::globDatenbanktyp = QStringLiteral("Extern");
        core::globAblageLaufwerk = a.laufwerk;
        core::globDocID = externId;
        core::globBlattzahl = 1;
        core::globNotizen = d.notizen;
        core::globDocTyp = QStringLiteral("PNG");
        core::Fremdformat_pruefen();
        core::Bildformat_pruefen();
        ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("BildViewer")));
        viewer::BildViewer* v = fenster<viewer::BildViewer>().last();
        v->knopf(33)->trigger();
        finde<QLineEdit>(v, QStringLiteral("Text1"))->setText(QStringLiteral("extern"));
        // The keyword has to be in its box before this signal: picking the day is the last input,
        // and the entry is written without a further button.
        emit finde<QCalendarWidget>(v, QStringLiteral("Kalender"))->clicked(QDate(2027, 1, 10));
        qobject_cast<QMdiSubWindow*>(v->parentWidget())->close();
        EXPECT_FALSE(ui.offen());
    }

    // 3. A mail of the mail archive, put on follow-up in the mail viewer.
    mail::Mailanlage m;
    m.ort = inst.pfad();
    m.name = QStringLiteral("Post");
    mail::Mailarchiv_anlegen(m, kKennwort, core::verwaltungMdb());
    const QString postDatei = mail::maildatenbank(m.ort, m.name);
    {
        // The mail is written straight into the new table. Being the first record it gets number
        // 1, and globDocID below and the check of MailID rest on that.
        dao::Database db = dao::openDatabase(postDatei, kKennwort);
        db.execute(
            QStringLiteral("INSERT INTO Archivdaten (Absender, AbsenderAdresse, Empfänger, EmpfängerAdresse, CC, "
                           "Datum, Uhrzeit, Gesendet, Betreff, MailTyp, InOut, Anlagen, Mailinhalt) VALUES "
                           "('Anna', 'anna@example.org', 'ich', 'ich@example.org', '', ?, '09:15:00', '', "
                           "'Angebot Dach', 'TEXT', 'In', 0, 'Das Angebot anbei')"),
            {QDate(2027, 1, 3)});
        db.close();
    }
    {
        testhilfe::UiScript ui;
        core::globDBDatei = postDatei;
        core::globDBName = QStringLiteral("POST");
        core::globDatenbanktyp = QStringLiteral("Mail");
        // The external archive has left its folder here; a mail archive is opened without one.
        core::globAblageLaufwerk.clear();
        core::globUebergabe = QStringLiteral("Wiedervorlage");
        core::globDocID = 1;
        ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("MailViewer")));
        mail::MailViewer* mv = fenster<mail::MailViewer>().last();
        ASSERT_EQ(mv->Text4->toPlainText(), QStringLiteral("Angebot Dach"));
        klicke(mv, QStringLiteral("xpButton10"));
        mv->Text8->setText(QStringLiteral("mail"));
        // The fixed today itself, so this entry also tests the edge: an entry is due on its own
        // day.
        emit mv->Kalender->clicked(QDate(2027, 1, 20));
        qobject_cast<QMdiSubWindow*>(mv->parentWidget())->close();
        EXPECT_FALSE(ui.offen());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The file holds the records' notes and index values: keyed with the
    // installation's archive key and for its owner only, nothing of them in
    // its bytes; with the key, the three entries are there.
    const QString wv = core::wiedervorlageMdb();
    EXPECT_EQ(testhilfe::fehlerVon([&] { dao::openDatabase(wv); }), dao::err::NotValidPassword);
    EXPECT_EQ(testhilfe::modus(wv), 0600);
    const QByteArray roh = testhilfe::lies(wv);
    // An unencrypted SQLite file begins with the words "SQLite format". The other strings are a
    // note, a keyword, part of a folder path and an archive name that the entries contain.
    for (const char* klar : {"extern notiert", "erfasst", "Speicher-2027", "TESTARCHIV", "SQLite format"})
        EXPECT_FALSE(roh.contains(klar)) << klar;
    {
        dao::Database db = dao::openDatabase(wv, core::archivkennwort());
        dao::Recordset rs = db.openRecordset(
            QStringLiteral("SELECT Stichwort, Notizen, Erweiterung, DBName FROM Wiedervorlage ORDER BY Stichwort"),
            dao::dbOpenSnapshot);
        QStringList zeilen;
        for (; !rs.eof(); rs.moveNext())
            zeilen << QStringList{rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(),
                                  rs.value(3).toString()}
                          .join(QLatin1Char('|'));
        // Sorted by keyword. The mail has no notes, hence the two bars side by side in
        // "mail||MAIL|POST".
        EXPECT_EQ(zeilen,
                  (QStringList{"erfasst|eilt|PNG|TESTARCHIV", "extern|extern notiert|PNG|EXTERN", "mail||MAIL|POST"}));
        rs.close();
        db.close();
    }

    // Another archive is the current one when the list opens.
    core::globDBDatei = testarchiv;
    core::globDBName = QStringLiteral("TESTARCHIV");
    core::globDatenbanktyp = QStringLiteral("Normal");
    core::globAblageLaufwerk.clear();

    // The list from the main window's tool bar: all three are due, by date.
    testhilfe::UiScript ui;
    finde<QToolButton>(mdi, QStringLiteral("xpButton26"))->click();
    search::frmWiedervorlage* f = search::frmWiedervorlage_offen();
    ASSERT_NE(f, nullptr);
    // extern comes first with its 10 January, mail last with the 20th.
    EXPECT_EQ(stichworte(f), (QStringList{"extern", "erfasst", "mail"}));
    // xpButton4 lists all entries, due or not. Row 1 is still extern, and column 10 holds the
    // folder of its external store.
    klicke(f, QStringLiteral("xpButton4"));
    EXPECT_EQ(f->grid()->text(1, 10), a.laufwerk);

    // Each opens its record in its own viewer.
    waehle(f, QStringLiteral("erfasst"));
    klicke(f, QStringLiteral("xpButton2"));
    ASSERT_EQ(fenster<viewer::BildViewer>().size(), 1);
    viewer::BildViewer* v = fenster<viewer::BildViewer>().last();
    // The entry has to bring its own archive; the viewer isn't asked about the current one.
    EXPECT_EQ(v->archiv().dbDatei, testarchiv);
    EXPECT_EQ(v->DokNotizen, QStringLiteral("eilt"));
    v->satzAbwarten();  // the page file follows the page on the screen
    EXPECT_EQ(testhilfe::lies(v->DokDatei), seite);

    waehle(f, QStringLiteral("extern"));
    klicke(f, QStringLiteral("xpButton2"));
    // The first viewer is still open, so the count rises to 2 and last() takes the new one.
    ASSERT_EQ(fenster<viewer::BildViewer>().size(), 2);
    v = fenster<viewer::BildViewer>().last();
    EXPECT_EQ(v->archiv().datenbanktyp, QStringLiteral("Extern"));
    EXPECT_TRUE(v->DokPfad.startsWith(a.laufwerk + QStringLiteral("EXTERN/1/"))) << v->DokPfad.toStdString();
    EXPECT_EQ(testhilfe::lies(v->DokDatei), externeSeite);
    EXPECT_EQ(finde<platform::imaging::BildControl>(v, QStringLiteral("LEAD1"))->bild().size(), QSize(20, 10));
    // The switch stays: the program's current archive is the entry's.
    EXPECT_EQ(core::globDBDatei, externDatei);
    // The folder has to follow the switch as well; it was empty when the list was opened.
    EXPECT_EQ(core::globAblageLaufwerk, a.laufwerk);

    waehle(f, QStringLiteral("mail"));
    klicke(f, QStringLiteral("xpButton2"));
    ASSERT_EQ(fenster<mail::MailViewer>().size(), 1);
    EXPECT_EQ(fenster<mail::MailViewer>().last()->Text4->toPlainText(), QStringLiteral("Angebot Dach"));
    EXPECT_EQ(fenster<mail::MailViewer>().last()->MailID, 1);

    // A new date and a deletion, seen in the lists and the file.
    waehle(f, QStringLiteral("mail"));
    klicke(f, QStringLiteral("xpButton5"));
    // 1 February lies after the fixed today, so this entry stops being due. It stays visible for
    // now, because the list still shows all entries.
    emit finde<QCalendarWidget>(f, QStringLiteral("Kalender"))->clicked(QDate(2027, 2, 1));
    waehle(f, QStringLiteral("erfasst"));
    // The answer is laid down just before the click that brings up the question.
    ui.meldung(QStringLiteral("Soll der markierte Eintrag gelöscht werden?"), vbYes);
    klicke(f, QStringLiteral("xpButton3"));
    EXPECT_EQ(stichworte(f), (QStringList{"extern", "mail"}));
    // xpButton9 narrows the list to what is due: mail drops out with its 1 February, and extern
    // with 10 January remains. xpButton4 then brings mail back, which shows that it was only
    // hidden.
    klicke(f, QStringLiteral("xpButton9"));
    EXPECT_EQ(stichworte(f), QStringList{"extern"});
    klicke(f, QStringLiteral("xpButton4"));
    EXPECT_EQ(stichworte(f), (QStringList{"extern", "mail"}));
    // Column 1 shows the date as day, month and year; mail is in row 2 because its date is the
    // later one.
    EXPECT_EQ(f->grid()->text(2, 1), QStringLiteral("01.02.2027"));
    EXPECT_FALSE(ui.offen());
}

}  // namespace
