// The follow-up list: its three lists, row colours, opening an entry's
// record in its archive, and changing and deleting entries.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QtTest/QTest>

#include "Suchfixture.h"
#include "archives/Registrierung.h"
#include "core/Installation.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "core/Texterfassung.h"
#include "core/Wiedervorlage.h"
#include "search/frmWiedervorlage.h"

namespace {

using testhilfe::finde;
using testhilfe::klicke;
using namespace platform::ui;
namespace dao = platform::dao;

// What a viewer found when it was opened.
struct Geoeffnet {
    QString fenster, dbDatei, dbName, typ, ablage, docTyp, notizen, uebergabe;
    double docID = 0;
    long blattzahl = 0;
    bool bild = false, fremd = false, schreibgeschuetzt = false;
};

class WiedervorlageListe : public suchtest::Archivtest {
protected:
    void SetUp() override {
        Archivtest::SetUp();
        archives::Registrierung_anfuegen(core::verwaltungMdb(), core::archivkennwort(), inst.pfad() + "/Post", "Post",
                                         "Mail");
        {
            // The copied archive is registered where it was built.
            dao::Database v = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
            v.execute("UPDATE Datenbanken SET Suchpfad = ? WHERE Datenbankname = 'BELEGE'",
                      {archives::archivOrdner(inst.pfad(), "Belege")});
            v.close();
        }
        mdi->show();
        core::globBenutzerDBs = QStringLiteral("BELEGE\r\nPost\r\n");
        search::Wiedervorlage_heuteSetzen(kHeute);
        for (const char* name : {"BildViewer", "MailViewer"})
            core::Fenster_registrieren(QString::fromLatin1(name), [this, name] {
                geoeffnet.push_back({QString::fromLatin1(name), core::globDBDatei, core::globDBName,
                                     core::globDatenbanktyp, core::globAblageLaufwerk, core::globDocTyp,
                                     core::globNotizen, core::globUebergabe, core::globDocID, core::globBlattzahl,
                                     core::globIstBild, core::globIstFremdformat, core::globSchreibgeschuetzt});
                return true;
            });
        core::globFormate = {QStringLiteral("PDF"), QStringLiteral("TXT")};
        core::globAnzahlFormate = 2;
        core::globFremdformate = {QStringLiteral("ODT")};
        core::globAnzahlFremdformate = 1;
    }
    void TearDown() override {
        search::Wiedervorlage_heuteSetzen(QDate());
        core::globBenutzerDBs.clear();
        core::globUebergabe.clear();
        Archivtest::TearDown();
    }

    static inline const QDate kHeute = QDate(2030, 1, 2);

    void eintrag(int tage, const QString& stichwort, const QString& dbDatei, const QString& dbName, long docId,
                 const QString& typ = QStringLiteral("Normal"), const QString& erweiterung = QStringLiteral("TIF"),
                 const QString& notizen = QString(), long blattzahl = 1, const QString& ablage = QStringLiteral(" ")) {
        core::Wiedervorlage_anlegen();
        dao::Database db = core::Wiedervorlage_oeffnen();
        core::Wiedervorlageeintrag e{
            kHeute.addDays(tage), stichwort, dbDatei, dbName, static_cast<double>(docId), notizen, blattzahl,
            erweiterung,          typ,       ablage};
        core::Wiedervorlage_anhaengen(db, e);
        db.close();
    }
    void beleg(int tage, const QString& stichwort, long docId = 1) {
        eintrag(tage, stichwort, belegDatei, QStringLiteral("BELEGE"), docId);
    }

    // The tool-bar button "Wiedervorlage" of the main window.
    search::frmWiedervorlage* oeffnen() {
        testhilfe::finde<QToolButton>(mdi, QStringLiteral("xpButton26"))->click();
        return search::frmWiedervorlage_offen();
    }
    static platform::grid::DataGrid* grid(search::frmWiedervorlage* f) { return f->grid(); }
    // The grid row (from 1) whose keyword is this.
    static long zeile(search::frmWiedervorlage* f, const QString& stichwort) {
        const QStringList s = spalte(*f->grid(), QStringLiteral("Stichwort"));
        return s.indexOf(stichwort) + 1;
    }
    static void waehle(search::frmWiedervorlage* f, const QString& stichwort) {
        const long r = zeile(f, stichwort);
        ASSERT_GT(r, 0) << stichwort.toStdString();
        f->grid()->setRow(r);
    }
    static QColor farbe(search::frmWiedervorlage* f, long row) {
        const QAbstractItemModel* m = f->grid()->view()->model();
        return m->data(m->index(static_cast<int>(row) - 1, 0), Qt::BackgroundRole).value<QColor>();
    }
    static QList<QPair<QString, QString>> tabelle() {
        QList<QPair<QString, QString>> r;
        dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), core::archivkennwort());
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Wiedervorlage"), dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.moveNext())
            r.append({rs.value(QStringLiteral("Stichwort")).toString(),
                      platform::text::datumText(rs.value(QStringLiteral("Vorlagedatum")).toDateTime().date())});
        db.close();
        return r;
    }

    std::vector<Geoeffnet> geoeffnet;
};

// Today is 2 January 2030: a two-digit year would read the lists' dates as 1930.
TEST_F(WiedervorlageListe, DreiListenMitIhrenSpaltenUndFarben) {
    beleg(1, "morgen");
    beleg(-3, "drei");
    beleg(0, "heute");
    beleg(-5, "fuenf");
    beleg(-1, "eins");
    beleg(-4, "vier");
    testhilfe::UiScript ui;
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);

    struct Fall {
        const char* knopf;  // nullptr: as loaded
        QString titel;
        QStringList stichworte;
        QStringList spalten;
        QList<QColor> farben;
    };
    const QColor rot(0xFF, 0x80, 0x80), orange(0xFF, 0xC0, 0x80), keine;
    const QStringList zwei{"Vorlagedatum", "Stichwort"};
    const Fall faelle[] = {
        {nullptr,
         "Wiedervorlage - 02.01.2030",
         {"fuenf", "vier", "drei", "eins", "heute"},
         zwei,
         {rot, rot, orange, orange, keine}},
        {"xpButton9",
         "Wiedervorlage - Überfällige Einträge",
         {"fuenf", "vier", "drei", "eins"},
         zwei,
         {rot, rot, orange, orange}},
        {"xpButton4",
         "Wiedervorlage - Alle Einträge",
         {"fuenf", "vier", "drei", "eins", "heute", "morgen"},
         {"Vorlagedatum", "Stichwort", "Datenbanktyp", "Ablagelaufwerk"},
         {rot, rot, orange, orange, keine, keine}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.titel.toStdString());
        if (fall.knopf) {
            // A width the user dragged does not stay.
            grid(f)->setColumnWidth(1, 3000);
            klicke(f, QString::fromLatin1(fall.knopf));
        }
        EXPECT_EQ(f->windowTitle(), fall.titel);
        EXPECT_EQ(spalte(*grid(f), "Stichwort"), fall.stichworte);
        EXPECT_EQ(sichtbareSpalten(*grid(f)), fall.spalten);
        EXPECT_EQ(grid(f)->Row(), 0);
        EXPECT_NEAR(grid(f)->columnWidth(1), 1700, 15);
        EXPECT_NEAR(grid(f)->columnWidth(2), 6500, 15);
        for (long r = 1; r <= grid(f)->Rows(); ++r) EXPECT_EQ(farbe(f, r), fall.farben[r - 1]) << r;
    }
    EXPECT_FALSE(ui.offen());

    // "Anzeigen" without a chosen row opens nothing.
    klicke(f, "xpButton2");
    EXPECT_TRUE(geoeffnet.empty());
}

TEST_F(WiedervorlageListe, OhneDatenbankMeldetEsUndBleibtOffen) {
    const QString text = QStringLiteral(
        "Es existiert noch keine Wiedervorlage Datenbank.\r\n"
        "Diese wird erstellt, sobald Dokumente auf Wiedervorlage gesetzt werden.");
    testhilfe::UiScript ui;
    ui.meldung(text, 0, QStringLiteral("Fehler"), vbInformation);
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(grid(f)->Rows(), 0);
    EXPECT_EQ(f->windowTitle(), "Wiedervorlage - 02.01.2030");

    ui.meldung(text, 0, QStringLiteral("Fehler"), vbInformation);
    klicke(f, "xpButton9");
    EXPECT_EQ(f->windowTitle(), "Wiedervorlage - Überfällige Einträge");
    klicke(f, "xpButton4");  // no message
    EXPECT_EQ(f->windowTitle(), "Wiedervorlage - Alle Einträge");
    EXPECT_FALSE(ui.offen());
    for (const char* k : {"xpButton2", "xpButton3", "xpButton5", "xpButton6"}) klicke(f, QString::fromLatin1(k));
    EXPECT_FALSE(finde<QCalendarWidget>(f, "Kalender")->isVisible());
    EXPECT_TRUE(geoeffnet.empty());
    EXPECT_FALSE(QFile::exists(core::wiedervorlageMdb()));
}

TEST_F(WiedervorlageListe, EintragOeffnetSeinenSatzImEigenenArchiv) {
    eintrag(0, "beleg", belegDatei, "BELEGE", 3, "Normal", "TIF", "Mahnung", 2);
    eintrag(0, "mail", mailDatei, "Post", 2, "Mail", "MAIL", "", 1);
    eintrag(0, "fremd", belegDatei, "GEHEIM", 4);
    // The follow-up file has no password: a row that names an allowed
    // archive with another file is opened in the registered one.
    eintrag(0, "falscher Pfad", mailDatei, "BELEGE", 5, "Normal", "PDF", "", 1);
    eintrag(0, "nicht registriert", belegDatei, "Post2", 6);
    core::globBenutzerDBs += QStringLiteral("Post2\r\n");
    testhilfe::UiScript ui;
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);

    // The previous current archive and record.
    const auto vorher = [this] {
        postWaehlen();
        core::globAblageLaufwerk = "/alt/";
        core::globNotizen = "alte Notiz";
        core::globDocTyp = "ALT";
        core::globBlattzahl = 9;
        core::globUebergabe = "MDI";
    };

    vorher();
    waehle(f, "beleg");
    klicke(f, "xpButton2");
    ASSERT_EQ(geoeffnet.size(), 1u);
    Geoeffnet g = geoeffnet.back();
    EXPECT_EQ(g.fenster, "BildViewer");
    EXPECT_EQ(g.dbDatei, belegDatei);
    EXPECT_EQ(g.dbName, "BELEGE");
    EXPECT_EQ(g.typ, "Normal");
    EXPECT_EQ(g.ablage, "");  // the row's " " means no store
    EXPECT_EQ(g.docID, 3);
    EXPECT_EQ(g.notizen, "Mahnung");
    EXPECT_EQ(g.blattzahl, 2);
    EXPECT_EQ(g.docTyp, "TIF");
    EXPECT_TRUE(g.bild);
    EXPECT_FALSE(g.fremd);
    EXPECT_EQ(g.uebergabe, "MDI");

    vorher();
    belegeWaehlen();
    waehle(f, "mail");
    klicke(f, "xpButton2");
    ASSERT_EQ(geoeffnet.size(), 2u);
    g = geoeffnet.back();
    EXPECT_EQ(g.fenster, "MailViewer");
    EXPECT_EQ(g.dbDatei, mailDatei);
    EXPECT_EQ(g.dbName, "Post");
    EXPECT_EQ(g.typ, "Mail");
    EXPECT_EQ(g.docID, 2);
    EXPECT_EQ(g.uebergabe, "Wiedervorlage");
    // A mail entry leaves the record values alone.
    EXPECT_EQ(g.notizen, "alte Notiz");
    EXPECT_EQ(g.docTyp, "ALT");
    EXPECT_EQ(g.blattzahl, 9);

    vorher();
    waehle(f, "falscher Pfad");
    klicke(f, "xpButton2");
    ASSERT_EQ(geoeffnet.size(), 3u);
    EXPECT_EQ(geoeffnet.back().fenster, "BildViewer");
    EXPECT_EQ(geoeffnet.back().dbDatei, belegDatei);
    EXPECT_EQ(geoeffnet.back().docTyp, "PDF");
    EXPECT_FALSE(geoeffnet.back().bild);

    // Refused before anything is switched.
    vorher();
    waehle(f, "fremd");
    ui.meldung("Sie haben keine Rechte für den Zugriff auf diese Datenbank.", 0, QStringLiteral("Zugriff verweigert"),
               vbExclamation);
    klicke(f, "xpButton2");
    waehle(f, "nicht registriert");
    ui.meldung("Die Datenbankdatei wurde nicht gefunden.", 0, QStringLiteral("Fehler!"), vbCritical);
    klicke(f, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(geoeffnet.size(), 3u);
    EXPECT_EQ(core::globDBDatei, mailDatei);
    EXPECT_EQ(core::globNotizen, "alte Notiz");

    // A moved archive file: the message, and the switch stays.
    ASSERT_TRUE(QFile::rename(belegDatei, belegDatei + ".weg"));
    vorher();
    waehle(f, "beleg");
    ui.meldung("Die Datenbankdatei wurde nicht gefunden.", 0, QStringLiteral("Fehler!"), vbCritical);
    klicke(f, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(geoeffnet.size(), 3u);
    EXPECT_EQ(core::globDBDatei, belegDatei);
    EXPECT_EQ(core::globDBName, "BELEGE");
    ASSERT_TRUE(QFile::rename(belegDatei + ".weg", belegDatei));

    // A file with the read-only attribute is opened read-only.
    ASSERT_TRUE(QFile::setPermissions(belegDatei, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    waehle(f, "beleg");
    // The double click runs "Anzeigen" too.
    emit grid(f)->DblClick();
    ASSERT_EQ(geoeffnet.size(), 4u);
    EXPECT_TRUE(geoeffnet.back().schreibgeschuetzt);
    QFile::setPermissions(belegDatei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(WiedervorlageListe, LoeschenNeuesDatumUndStichwort) {
    beleg(-5, "fuenf");
    beleg(-1, "eins");
    beleg(-2, "zwei");
    testhilfe::UiScript ui;
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);
    klicke(f, "xpButton9");
    auto* kalender = finde<QCalendarWidget>(f, "Kalender");
    auto* panel = finde<QWidget>(f, "Picture1");
    auto* text1 = finde<QLineEdit>(f, "Text1");
    const auto aktiv = [&] {
        QString s;
        for (const char* n :
             {"Grid1", "xpButton2", "xpButton3", "xpButton4", "xpButton9", "xpButton5", "xpButton6", "xpButton1"})
            s += finde<QWidget>(f, QString::fromLatin1(n))->isEnabled() ? '1' : '0';
        return s;
    };

    // With no row chosen nothing happens, from the buttons or the menu.
    for (const char* k : {"xpButton3", "xpButton5", "xpButton6"}) klicke(f, QString::fromLatin1(k));
    for (const char* a : {"popup(3)", "popup(4)", "popup(5)"})
        f->kontextmenue()->findChild<QAction*>(QString::fromLatin1(a))->trigger();
    EXPECT_FALSE(kalender->isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(tabelle().size(), 3);

    // Deleting asks; No is the default.
    waehle(f, "zwei");
    ui.meldung("Soll der markierte Eintrag gelöscht werden?", 0, QStringLiteral("Wichtige Frage"), vbQuestion);
    klicke(f, "xpButton3");
    EXPECT_EQ(ui.meldungen().back().standardKnopf, 1);
    EXPECT_EQ(spalte(*grid(f), "Stichwort"), (QStringList{"fuenf", "zwei", "eins"}));
    ui.meldung("Soll der markierte Eintrag gelöscht werden?", vbYes);
    klicke(f, "xpButton3");
    EXPECT_EQ(spalte(*grid(f), "Stichwort"), (QStringList{"fuenf", "eins"}));
    EXPECT_EQ(tabelle().size(), 2);
    EXPECT_FALSE(grid(f)->AllowDelete());

    // The calendar: twice the button shows and hides it, writing nothing.
    waehle(f, "fuenf");
    klicke(f, "xpButton5");
    EXPECT_TRUE(kalender->isVisible());
    EXPECT_EQ(aktiv(), "00000111");
    klicke(f, "xpButton5");
    EXPECT_FALSE(kalender->isVisible());
    EXPECT_EQ(aktiv(), "11111111");
    // A day moves the overdue entry into the future: it keeps its place with
    // the grid's own colours until the list is loaded again.
    klicke(f, "xpButton5");
    emit kalender->clicked(kHeute.addDays(10));
    EXPECT_FALSE(kalender->isVisible());
    EXPECT_EQ(aktiv(), "11111111");
    EXPECT_EQ(spalte(*grid(f), "Stichwort"), (QStringList{"fuenf", "eins"}));
    EXPECT_EQ(spalte(*grid(f), "Vorlagedatum").first(), "12.01.2030");
    EXPECT_FALSE(farbe(f, 1).isValid());
    EXPECT_TRUE(tabelle().contains({"fuenf", "12.01.2030"}));
    klicke(f, "xpButton9");
    EXPECT_EQ(spalte(*grid(f), "Stichwort"), QStringList{"eins"});

    // The keyword panel opens with the entry's keyword.
    waehle(f, "eins");
    klicke(f, "xpButton6");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(text1->text(), "eins");
    EXPECT_EQ(text1->maxLength(), 100);
    EXPECT_EQ(aktiv(), "00000011");
    text1->setText("geändert");
    klicke(f, "xpButton8");  // "Abbruch"
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(aktiv(), "11111111");
    EXPECT_TRUE(tabelle().contains({"eins", "01.01.2030"}));

    // A quick text replaces the whole box, a cancelled dialog leaves it.
    klicke(f, "xpButton6");
    ui.dialog("Texterfassung", [](QDialog& d) {
        core::globSchnelltext = "Rückruf";
        d.done(1);
    });
    QTest::mouseDClick(text1, Qt::LeftButton);
    EXPECT_EQ(text1->text(), "Rückruf");
    ui.dialog("Texterfassung", [](QDialog& d) {
        core::globSchnelltext.clear();
        d.done(0);
    });
    QTest::mouseDClick(text1, Qt::LeftButton);
    EXPECT_EQ(text1->text(), "Rückruf");
    klicke(f, "xpButton7");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(spalte(*grid(f), "Stichwort"), QStringList{"Rückruf"});
    EXPECT_TRUE(tabelle().contains({"Rückruf", "01.01.2030"}));

    // "Stichwort-Feld leeren": the panel opens empty and OK stores the empty keyword.
    finde<QCheckBox>(f, "sevCheck6")->setChecked(true);
    waehle(f, "Rückruf");
    klicke(f, "xpButton6");
    EXPECT_EQ(text1->text(), "");
    klicke(f, "xpButton7");
    EXPECT_TRUE(tabelle().contains({"", "01.01.2030"}));
    EXPECT_FALSE(ui.offen());
}

// Enter in the list opens the chosen entry; Enter in the keyword box stores
// it, Escape there leaves it.
TEST_F(WiedervorlageListe, EnterOeffnetUndSpeichert) {
    beleg(-1, "eins", 1);
    beleg(-2, "zwei", 2);
    testhilfe::UiScript ui;
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);
    QTableView* liste = grid(f)->view();
    waehle(f, "eins");
    liste->setFocus();
    QTest::keyClick(liste, Qt::Key_Return);
    ASSERT_EQ(geoeffnet.size(), 1u);
    EXPECT_EQ(geoeffnet[0].docID, 1);

    waehle(f, "zwei");
    klicke(f, "xpButton6");
    auto* text1 = finde<QLineEdit>(f, "Text1");
    ASSERT_TRUE(text1->hasFocus() || f->focusWidget() == text1);
    text1->selectAll();
    QTest::keyClicks(text1, "Termin");
    QTest::keyClick(text1, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(finde<QWidget>(f, "Picture1")->isVisible());
    EXPECT_TRUE(tabelle().contains({"Termin", "31.12.2029"}));
    // Nothing was opened on the way.
    EXPECT_EQ(geoeffnet.size(), 1u);

    // Escape in the keyword box is the panel's "Abbruch" once the typed
    // keyword may go: nothing stored, the list usable again, the window
    // still open.
    waehle(f, "Termin");
    klicke(f, "xpButton6");
    QTest::keyClicks(text1, "verworfen");
    ui.meldung("Wollen Sie die Eingaben verwerfen?", vbYes);
    QTest::keyClick(text1, Qt::Key_Escape);
    EXPECT_FALSE(finde<QWidget>(f, "Picture1")->isVisible());
    EXPECT_TRUE(finde<QWidget>(f, "Grid1")->isEnabled());
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(tabelle().contains({"Termin", "31.12.2029"}));
    EXPECT_FALSE(ui.offen());
}

// The keyboard is on the rows when the window opens and after "Alles
// anzeigen" or "Überfällige anzeigen", clicked with the mouse or pressed
// with the space bar after Tab: the arrow keys choose an entry and Enter
// opens the chosen one, instead of listing all again.
TEST_F(WiedervorlageListe, EnterNachAllesAnzeigenOeffnetDenEintrag) {
    beleg(-2, "eins", 1);
    beleg(-1, "zwei", 2);
    beleg(5, "drei", 3);
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);
    f->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f->window()));
    QTableView* liste = grid(f)->view();
    EXPECT_TRUE(finde<QPushButton>(f, "xpButton2")->isDefault());
    struct Fall {
        const char* knopf;  // pressed first; nullptr: as opened
        bool maus;          // with the mouse, else Tab and the space bar
        int runter;         // presses of the down key
        double docID;       // opened by Enter
    } faelle[] = {
        {nullptr, true, 1, 1}, {"xpButton4", true, 3, 3}, {"xpButton9", false, 2, 2}, {"xpButton4", false, 1, 1}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.knopf ? fall.knopf : "geöffnet");
        geoeffnet.clear();
        if (fall.knopf) {
            auto* knopf = finde<QPushButton>(f, QString::fromLatin1(fall.knopf));
            if (fall.maus) {
                QTest::mouseClick(knopf, Qt::LeftButton);
            } else {
                knopf->setFocus(Qt::TabFocusReason);
                QTest::keyClick(knopf, Qt::Key_Space);
            }
        }
        QWidget* fokus = QApplication::focusWidget();
        ASSERT_NE(fokus, nullptr);
        EXPECT_EQ(fokus, liste) << fokus->objectName().toStdString();
        EXPECT_EQ(grid(f)->Row(), 0);
        for (int i = 1; i <= fall.runter; ++i) {
            QTest::keyClick(fokus, Qt::Key_Down);
            EXPECT_EQ(grid(f)->Row(), i);
        }
        QTest::keyClick(fokus, Qt::Key_Return);
        ASSERT_EQ(geoeffnet.size(), 1u);
        EXPECT_EQ(geoeffnet[0].docID, fall.docID);
        f->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f->window()));
    }
}

// Escape closes the list; an open calendar of "Vorlagedatum ändern" goes
// first, and leaves the list usable.
TEST_F(WiedervorlageListe, EscapeSchliesstDieListe) {
    beleg(-1, "eins", 1);
    testhilfe::UiScript ui;
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);
    waehle(f, "eins");
    klicke(f, "xpButton5");
    auto* kalender = finde<QCalendarWidget>(f, "Kalender");
    ASSERT_TRUE(kalender->isVisible());
    QTest::keyClick(kalender->findChild<QTableView*>(), Qt::Key_Escape);
    EXPECT_FALSE(kalender->isVisible());
    EXPECT_TRUE(grid(f)->isEnabled());
    ASSERT_EQ(search::frmWiedervorlage_offen(), f);

    // The keyword panel: Escape is its "Abbruch", after a question when a
    // keyword was typed; "Nein" keeps the panel with what was typed.
    auto* panel = finde<QWidget>(f, "Picture1");
    auto* text1 = finde<QLineEdit>(f, "Text1");
    klicke(f, "xpButton6");
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClick(text1, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    klicke(f, "xpButton6");
    text1->setFocus();
    QTest::keyClicks(text1, " Anruf");
    ui.meldung("Wollen Sie die Eingaben verwerfen?", vbNo, QStringLiteral("Wichtige Frage"), vbQuestion);
    QTest::keyClick(text1, Qt::Key_Escape);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(text1->text(), "eins Anruf");
    ui.meldung("Wollen Sie die Eingaben verwerfen?", vbYes);
    QTest::keyClick(text1, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(grid(f)->isEnabled());
    EXPECT_EQ(tabelle(), (QList<QPair<QString, QString>>{{"eins", "01.01.2030"}}));

    QTest::keyClick(grid(f)->view(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(search::frmWiedervorlage_offen(), nullptr);
    EXPECT_EQ(tabelle(), (QList<QPair<QString, QString>>{{"eins", "01.01.2030"}}));
    EXPECT_FALSE(ui.offen());
}

// Nothing due today but entries later: the empty list says so, and when the
// next one is; "Alles anzeigen" shows them. Without later entries, and over
// a list with rows, nothing is said.
TEST_F(WiedervorlageListe, LeereListeSagtWannDieNaechsteFaelligIst) {
    struct Fall {
        QList<int> tage;  // due in so many days
        const char* knopf;
        QString hinweis;  // empty: none shown
    } faelle[] = {
        {{21, 28},
         nullptr,
         "Heute ist nichts fällig.\n2 Einträge sind später fällig, der nächste am 23.01.2030.\n"
         "„Alles anzeigen“ zeigt sie."},
        {{21, 28}, "xpButton4", ""},
        {{0, 7},
         "xpButton9",
         "Nichts ist überfällig.\n2 Einträge sind heute oder später fällig, der nächste am 02.01.2030.\n"
         "„Alles anzeigen“ zeigt sie."},
        {{1},
         nullptr,
         "Heute ist nichts fällig.\nEin Eintrag ist später fällig, am 03.01.2030.\n„Alles anzeigen“ zeigt ihn."},
        {{0, 5}, nullptr, ""},
        {{}, nullptr, ""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.hinweis.toStdString());
        QFile::remove(core::wiedervorlageMdb());
        core::Wiedervorlage_anlegen();
        for (int t : fall.tage) beleg(t, QStringLiteral("in %1").arg(t));
        testhilfe::UiScript ui;
        search::frmWiedervorlage* f = oeffnen();
        ASSERT_NE(f, nullptr);
        if (fall.knopf) klicke(f, QString::fromLatin1(fall.knopf));
        auto* hinweis = finde<QLabel>(f, "Hinweis");
        EXPECT_EQ(hinweis->isVisible(), !fall.hinweis.isEmpty());
        if (!fall.hinweis.isEmpty()) {
            EXPECT_EQ(hinweis->text(), fall.hinweis);
            EXPECT_EQ(grid(f)->Rows(), 0);
            EXPECT_EQ(testhilfe::abgeschnitteneTexte(hinweis->parentWidget()), QStringList());
        }
        klicke(f, "xpButton1");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ui.offen());
    }
}

// "Anzeigen" given again while the entry's viewer opens (the input waits in
// the window system's queue) brings that viewer forward; given after the
// open, it opens another. By button, double click and Enter.
TEST_F(WiedervorlageListe, ZweitesAnzeigenWaehrendDesOeffnensHoltDenViewerNachVorn) {
    beleg(0, "eins", 1);
    beleg(0, "zwei", 2);
    QMdiArea* bereich = mdi->mdiArea();
    QList<QMdiSubWindow*> viewer;
    // A viewer whose pages take a while.
    core::Fenster_registrieren(QStringLiteral("BildViewer"), [&] {
        QThread::msleep(30);
        viewer << bereich->addSubWindow(new QWidget);
        viewer.back()->show();
        return true;
    });
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);
    QTableView* liste = grid(f)->view();
    enum Art { Knopf, Doppelklick, Enter };
    ulong t0 = 7000000;
    for (Art art : {Knopf, Doppelklick, Enter}) {
        SCOPED_TRACE(art);
        for (QMdiSubWindow* s : std::as_const(viewer)) delete s;
        viewer.clear();
        waehle(f, "zwei");
        QWidget* ziel = art == Knopf         ? static_cast<QWidget*>(finde<QPushButton>(f, "xpButton2"))
                        : art == Doppelklick ? liste->viewport()
                                             : static_cast<QWidget*>(liste);
        // On the chosen entry: a double click chooses the row it lands on.
        const auto geben = [&](ulong zeit, bool wartet) {
            const QPointF punkt =
                art == Doppelklick
                    ? QRectF(liste->visualRect(liste->model()->index(int(f->grid()->Row()) - 1, 0))).center()
                    : QRectF(ziel->rect()).center();
            QList<QEvent*> ereignisse;
            if (art == Enter) {
                for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    auto* e = new QKeyEvent(t, Qt::Key_Return, Qt::NoModifier);
                    e->setTimestamp(zeit++);
                    ereignisse << e;
                }
            } else {
                QList<QEvent::Type> arten = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
                if (art == Doppelklick) arten << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
                for (QEvent::Type t : arten) {
                    auto* e = new QMouseEvent(t, punkt, ziel->mapToGlobal(punkt), Qt::LeftButton,
                                              t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                              Qt::NoModifier);
                    e->setTimestamp(zeit++);
                    ereignisse << e;
                }
            }
            for (QEvent* e : ereignisse) {
                if (wartet) {
                    QCoreApplication::postEvent(ziel, e);
                } else {
                    QApplication::sendEvent(ziel, e);
                    delete e;
                }
            }
        };
        if (art == Enter) liste->setFocus();
        testhilfe::UiScript ui;
        geben(t0 + 10, true);  // given during the open, delivered after it
        geben(t0, false);
        ASSERT_EQ(viewer.size(), 1);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(viewer.size(), 1);
        EXPECT_EQ(bereich->activeSubWindow(), viewer[0]);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Another entry given during the open is no second press of this one.
        waehle(f, "eins");
        geben(t0 + 100000, false);
        waehle(f, "zwei");
        geben(t0 + 100010, true);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(viewer.size(), 3);
        // Well after the open: a viewer of its own.
        geben(t0 + 600000, false);
        EXPECT_EQ(viewer.size(), 4);
        EXPECT_FALSE(ui.offen());
        t0 += 1000000;
    }
}

TEST_F(WiedervorlageListe, FehlgeschlagenesSpeichernLaesstDenZustand) {
    beleg(-1, "eins");
    testhilfe::UiScript ui;
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);
    waehle(f, "eins");
    // Another program deletes the entry meanwhile.
    {
        dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), core::archivkennwort());
        db.execute("DELETE FROM Wiedervorlage");
        db.close();
    }
    auto* kalender = finde<QCalendarWidget>(f, "Kalender");
    klicke(f, "xpButton5");
    ui.meldung("Beschreibung: ", 0, QStringLiteral("Fehler"), vbCritical);
    emit kalender->clicked(kHeute);
    EXPECT_TRUE(kalender->isVisible());
    EXPECT_FALSE(grid(f)->isEnabled());
    klicke(f, "xpButton5");
    EXPECT_FALSE(kalender->isVisible());
    EXPECT_TRUE(grid(f)->isEnabled());

    klicke(f, "xpButton6");
    ui.meldung("Beschreibung: ", 0, QStringLiteral("Fehler"), vbCritical);
    klicke(f, "xpButton7");
    EXPECT_TRUE(finde<QWidget>(f, "Picture1")->isVisible());
    EXPECT_FALSE(grid(f)->isEnabled());
    klicke(f, "xpButton8");
    EXPECT_TRUE(grid(f)->isEnabled());

    ui.meldung("Soll der markierte Eintrag gelöscht werden?", vbYes);
    ui.meldung("Beschreibung: ", 0, QStringLiteral("Fehler"), vbCritical);
    klicke(f, "xpButton3");
    EXPECT_FALSE(grid(f)->AllowDelete());
    EXPECT_FALSE(ui.offen());
}

TEST_F(WiedervorlageListe, EinFensterSortierenUndKontextmenue) {
    beleg(-2, "b", 2);
    beleg(-1, "a", 1);
    beleg(-3, "c", 3);
    testhilfe::UiScript ui;
    search::frmWiedervorlage* f = oeffnen();
    ASSERT_NE(f, nullptr);
    klicke(f, "xpButton4");

    // Showing it again brings the one window to the front with its list.
    EXPECT_EQ(oeffnen(), f);
    EXPECT_EQ(f->windowTitle(), "Wiedervorlage - Alle Einträge");
    int fenster = 0;
    for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
        fenster += qobject_cast<search::frmWiedervorlage*>(s->widget()) != nullptr;
    EXPECT_EQ(fenster, 1);

    // A header click sorts; the next list is in date order again.
    QHeaderView* kopf = grid(f)->view()->horizontalHeader();
    emit kopf->sectionClicked(1);
    EXPECT_EQ(spalte(*grid(f), "Stichwort"), (QStringList{"a", "b", "c"}));
    klicke(f, "xpButton9");
    EXPECT_EQ(spalte(*grid(f), "Stichwort"), (QStringList{"c", "b", "a"}));

    // The right button picks the row under the pointer and pops up the menu.
    f->window()->show();
    QTableView* tabelle = grid(f)->view();
    const QRect r = tabelle->visualRect(tabelle->model()->index(1, 1));
    QTest::mousePress(tabelle->viewport(), Qt::RightButton, {}, r.center());
    QTest::mouseRelease(tabelle->viewport(), Qt::RightButton, {}, r.center());
    QTRY_VERIFY(f->kontextmenue()->isVisible());
    EXPECT_EQ(grid(f)->Row(), 2);
    QStringList texte;
    for (QAction* a : f->kontextmenue()->actions()) texte << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texte, (QStringList{"Alles Anzeigen", "Überfällige anzeigen", "Eintrag löschen", "Vorlagedatum ändern",
                                  "Stichwort ändern", "-", "Anzeigen"}));
    f->kontextmenue()->findChild<QAction*>("popup(7)")->trigger();
    f->kontextmenue()->hide();
    ASSERT_EQ(geoeffnet.size(), 1u);
    EXPECT_EQ(geoeffnet[0].docID, 2);

    // "Fertig" closes it; the next showing starts with the due list.
    klicke(f, "xpButton1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(search::frmWiedervorlage_offen(), nullptr);
    f = oeffnen();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Wiedervorlage - 02.01.2030");
    EXPECT_FALSE(ui.offen());
}

}  // namespace
