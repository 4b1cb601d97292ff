/*
 * Tests the creation of a new archive through its windows, meaning the name dialog, the plain form
 * and the paged wizard, and through the functions below them that write and register an archive.
 * Small helpers find controls by object name and send them clicks and keys, while the fixture
 * gives each test an installation and a target folder. Answers to modal dialogs and messages are
 * queued in a UiScript beforehand, because the call that opens a modal window does not return
 * until it closes. Results are then read back from disk, from the archive database and from the
 * registry. The proposed name and the current user are global variables that outlive a test.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/DBname.h"
#include "archives/Erstellen.h"
#include "archives/ErstellenWIZ.h"
#include "archives/Registrierung.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "core/Verwaltung.h"
#include "platform/text/Error.h"
#include "platform/text/Texte.h"
#include "platform/text/Vb.h"
#include "platform/ui/Ui.h"
#include "support/Vorschlagsordner.h"

namespace dao = platform::dao;
using namespace archives;
using namespace platform::ui;
using platform::text::LoadResString;
using testarchiv::kKennwort;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// Callers pass the name in capitals, as the message shows it: a form filled in with "Voll" reports
// "VOLL".
QString erfolg(const QString& name) {
    return QStringLiteral("Die Datenbank > ") + name +
           QStringLiteral(" < wurde erfolgreich angelegt und im System registriert.");
}

// Adds one field through the editor.
void feld(QWidget* w, const QString& name, int typ, const QString& laenge = QString()) {
    // The editor has to be opened before its controls can be used, and xpButton5 takes the entry
    // over into the list. The type numbers are 0 for Text, 1 for Zahl, 2 for Datum and 3 for
    // Währung. If the form refuses the entry, the editor stays open and the next step of the test
    // finds it that way.
    klicke(w, QStringLiteral("xpButton3"));
    klicke(w, QStringLiteral("Option1(%1)").arg(typ));
    if (!name.isEmpty()) tippe(w, QStringLiteral("Text3"), name);
    if (!laenge.isEmpty()) {
        // The proposed length is selected first so that the typed digits replace it. Without a
        // length argument the proposal stands, which some tests rely on.
        auto* t4 = finde<QLineEdit>(w, QStringLiteral("Text4"));
        t4->selectAll();
        QTest::keyClicks(t4, laenge);
    }
    klicke(w, QStringLiteral("xpButton5"));
}

// Returns the rows of the field list in display order as "name|type|length", for example
// "docid|Text|30", so that a whole list can be compared at once.
QStringList liste(QWidget* w) {
    QStringList r;
    auto* lv = finde<QTreeWidget>(w, QStringLiteral("ListView1"));
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        r << lv->topLevelItem(i)->text(0) + QLatin1Char('|') + lv->topLevelItem(i)->text(1) + QLatin1Char('|') +
                 lv->topLevelItem(i)->text(2);
    return r;
}

// Sets the current index instead of clicking, so the branch need not be unfolded or scrolled into
// view. The folder must exist beforehand, or the model has no index for it. The cast holds as long
// as the tree uses a QFileSystemModel directly, without a proxy in between.
void waehleOrdner(QWidget* w, const QString& ordner) {
    auto* tree = finde<QTreeView>(w, QStringLiteral("Dir1"));
    auto* m = static_cast<QFileSystemModel*>(tree->model());
    tree->setCurrentIndex(m->index(ordner));
}

// GoogleTest builds a new fixture object for each test, so inst_ is set up afresh every time.
class ErstellenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(ort()));
        // The global outlives the fixture object, so it is set again here; otherwise a test would
        // start with the name its predecessor left behind.
        globNeuerDBName = QStringLiteral("Ablage 2006");
    }
    QString ort() const { return inst_.datei(QStringLiteral("Archive")); }
    testarchiv::Installation inst_;
};

// Walks the complete wizard path. Check1 in the name dialog selects the wizard, and five clicks on
// xpButton8 lead from page 1 to page 6: folder, fields, size and external store are filled in on
// pages 2 to 5. The lambdas run inside zeigeModal, so the page number is carried out in a variable
// and checked after the dialogs are gone.
TEST_F(ErstellenTest, AssistentLegtArchivMitAllenFeldtypenUndExternemSpeicherAn) {
    const QString speicher = inst_.datei(QStringLiteral("WORM"));
    QDir().mkpath(speicher);
    testhilfe::UiScript ui;
    int seitenNachWeiter = 0;
    ui.dialog(QStringLiteral("DBname"), [&](QDialog& d) {
          tippe(&d, QStringLiteral("Text1"), QStringLiteral("Ablage-2006"));
          klicke(&d, QStringLiteral("Check1"));
          klicke(&d, QStringLiteral("xpButton1"));
      }).dialog(QStringLiteral("ErstellenWIZ"), [&](QDialog& d) {
        auto& wiz = static_cast<ErstellenWIZ&>(d);
        EXPECT_EQ(wiz.seite(), 1);
        EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text1"))->text(), QStringLiteral("Ablage-2006"));
        // On the first page there is nothing to go back to, and the save button xpButton2 stays
        // hidden until the last page.
        EXPECT_FALSE(finde<QPushButton>(&d, QStringLiteral("xpButton7"))->isEnabled());
        EXPECT_FALSE(finde<QPushButton>(&d, QStringLiteral("xpButton2"))->isVisible());
        klicke(&d, QStringLiteral("xpButton8"));
        waehleOrdner(&d, ort());
        EXPECT_EQ(finde<QPlainTextEdit>(&d, QStringLiteral("Text2"))->toPlainText(), ort());
        klicke(&d, QStringLiteral("xpButton8"));
        feld(&d, QStringLiteral("Kunde"), 0, QStringLiteral("40"));
        feld(&d, QStringLiteral("Belegnummer"), 1);
        feld(&d, QString(), 2);  // "Datum" fills the empty name
        feld(&d, QStringLiteral("Betrag"), 3);
        feld(&d, QStringLiteral("Ort"), 0);  // proposed with the last Text length
        klicke(&d, QStringLiteral("xpButton8"));
        klicke(&d, QStringLiteral("Option2(3)"));
        // The letter does not get into the box, which leaves 650. The archive reads back 650000 at
        // the end, so the stored limit is the entered number times 1000.
        tippe(&d, QStringLiteral("Text5"), QStringLiteral("65x0"));
        klicke(&d, QStringLiteral("xpButton8"));
        klicke(&d, QStringLiteral("Check1"));
        EXPECT_TRUE(finde<QComboBox>(&d, QStringLiteral("Drive1"))->isVisible());
        // The store folder is put in as edit text, without a trailing slash; the marker file
        // checked below carries one.
        finde<QComboBox>(&d, QStringLiteral("Drive1"))->setEditText(speicher);
        klicke(&d, QStringLiteral("xpButton8"));
        seitenNachWeiter = wiz.seite();
        EXPECT_FALSE(finde<QPushButton>(&d, QStringLiteral("xpButton8"))->isEnabled());
        EXPECT_TRUE(finde<QPushButton>(&d, QStringLiteral("xpButton2"))->isVisible());
        klicke(&d, QStringLiteral("xpButton2"));
    });
    ui.meldung(erfolg(QStringLiteral("ABLAGE-2006")), 0, QStringLiteral("Erfolgsmeldung"), vbInformation);
    DBname name;
    zeigeModal(name);
    EXPECT_EQ(seitenNachWeiter, 6);
    EXPECT_EQ(globNeuerDBName, QStringLiteral("Ablage-2006"));

    // The folder keeps the name as typed, while the database file and the registered name are in
    // capitals.
    const QString ordner = ort() + QStringLiteral("/Ablage-2006");
    EXPECT_EQ(QDir(ordner).entryList(QDir::Files, QDir::Name),
              QStringList({"ABLAGE-2006.mdb", "DATEN.DAT", "Extern.TXT"}));
    EXPECT_EQ(ersteZeile(ordner + QStringLiteral("/Extern.TXT")), speicher + QLatin1Char('/'));
    EXPECT_EQ(testarchiv::registry(), QStringList({ordner + QStringLiteral("|ABLAGE-2006|Extern")}));
    const Archivort a{ordner + QStringLiteral("/ABLAGE-2006.mdb"), QStringLiteral("ABLAGE-2006"),
                      QStringLiteral("Extern"), speicher + QLatin1Char('/'), false};
    QStringList felder;
    // The length is compared for Text fields alone; for the other types a 0 takes its place, so
    // their stored size has no influence on the result.
    for (const Benutzerfeld& f : Benutzerfelder_lesen(a, kKennwort))
        felder << QStringLiteral("%1:%2:%3").arg(f.name).arg(f.typ).arg(f.typ == dao::dbText ? f.size : 0);
    // The second number is the DAO type: 10 is Text, 4 Long, 8 Date and 5 Currency. "Ort" was
    // added without a length and has 40, taken over from "Kunde" although three fields of other
    // types came in between.
    EXPECT_EQ(felder, QStringList({"Kunde:10:40", "Belegnummer:4:0", "Datum:8:0", "Betrag:5:0", "Ort:10:40"}));
    EXPECT_EQ(MaximalSize_lesen(a, kKennwort), 650000);
}

// Covers the way without the wizard, where Check1 stays off and the plain form follows the name
// dialog, and then the limits of the wizard's page buttons.
TEST_F(ErstellenTest, DialogOhneAssistentUndNavigationZurueck) {
    testhilfe::UiScript ui;
    // The message is queued after the name dialog although it appears while that dialog's lambda
    // is still running: the script follows the order in which windows open, and the dialog opens
    // first.
    ui.dialog(QStringLiteral("DBname"),
              [&](QDialog& d) {
                  klicke(&d, QStringLiteral("xpButton1"));  // empty name
                  EXPECT_TRUE(d.isVisible());
                  // The box cuts the input at 50 characters, so 10 of the 60 are dropped without
                  // the dialog closing.
                  tippe(&d, QStringLiteral("Text1"), QString(60, QLatin1Char('n')));
                  EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text1"))->text().size(), 50);
                  tippe(&d, QStringLiteral("Text1"), QStringLiteral("kleine Ablage"));
                  klicke(&d, QStringLiteral("xpButton1"));
              })
        .meldung(QStringLiteral("Bitte einen Datenbanknamen eingeben!"), 0, QStringLiteral("Eingabefehler"),
                 vbExclamation)
        .dialog(QStringLiteral("Erstellen"), [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Neue Datenbank erstellen"));
            EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text1"))->text(), QStringLiteral("kleine Ablage"));
            EXPECT_EQ(finde<QRadioButton>(&d, QStringLiteral("Option2(2)"))->text(),
                      QStringLiteral("1 GB (= Maximum)"));
            // The plain form has no pages, so its save button is there from the start, unlike in
            // the wizard.
            EXPECT_TRUE(finde<QPushButton>(&d, QStringLiteral("xpButton2"))->isVisible());
            // Leaves the form without saving. The chosen name stays in the global, but nothing is
            // registered.
            klicke(&d, QStringLiteral("xpButton1"));
        });
    DBname name;
    zeigeModal(name);
    EXPECT_EQ(globNeuerDBName, QStringLiteral("kleine Ablage"));
    EXPECT_TRUE(testarchiv::registry().isEmpty());

    ErstellenWIZ wiz;
    wiz.show();
    // Two clicks more than needed: five reach page 6, and the other two must have no effect there.
    for (int i = 0; i < 7; ++i) klicke(&wiz, QStringLiteral("xpButton8"));
    EXPECT_EQ(wiz.seite(), 6);
    klicke(&wiz, QStringLiteral("xpButton7"));
    EXPECT_EQ(wiz.seite(), 5);
    EXPECT_FALSE(finde<QPushButton>(&wiz, QStringLiteral("xpButton2"))->isVisible());
    EXPECT_TRUE(finde<QPushButton>(&wiz, QStringLiteral("xpButton8"))->isEnabled());
    // From page 5 four clicks reach page 1; the fifth must leave the page number at 1.
    for (int i = 0; i < 5; ++i) klicke(&wiz, QStringLiteral("xpButton7"));
    EXPECT_EQ(wiz.seite(), 1);
    EXPECT_FALSE(finde<QPushButton>(&wiz, QStringLiteral("xpButton7"))->isEnabled());
}

namespace {

// The plain form or the wizard, which share their field and folder parts.
std::unique_ptr<ErstellenBasis> neueForm(bool assistent) {
    if (assistent) return std::make_unique<ErstellenWIZ>();
    return std::make_unique<Erstellen>();
}

}  // namespace

// The folder tree opens at the proposed folder (the program folder): its
// branch unfolded and the folder chosen in view, also once the folders
// beside it have been read (here a hundred before it), not the root's.
TEST_F(ErstellenTest, OrdnerbaumOeffnetAmVorgeschlagenenOrdner) {
    testhilfe::Vorschlagsordner o;
    // A fatal assertion inside a helper ends just that helper. The wrapper makes the test itself
    // stop as well, so the forms are not checked against folders that could not be created.
    ASSERT_NO_FATAL_FAILURE(o.anlegen());
    for (bool assistent : {false, true}) {
        SCOPED_TRACE(assistent ? "ErstellenWIZ" : "Erstellen");
        const std::unique_ptr<ErstellenBasis> d = neueForm(assistent);
        d->show();
        if (assistent) klicke(d.get(), QStringLiteral("xpButton8"));  // "Speicherort bestimmen"
        ASSERT_NO_FATAL_FAILURE(o.pruefen(d.get(), QStringLiteral("Dir1")));
    }
}

// The field list shows each type whole, "Währung" the longest, also while
// the field panel beside it is open, in both forms.
TEST_F(ErstellenTest, FeldlisteZeigtDenLaengstenTypGanz) {
    // Both forms go through the same checks, and the trace names the one that failed.
    for (bool assistent : {false, true}) {
        SCOPED_TRACE(assistent ? "ErstellenWIZ" : "Erstellen");
        const std::unique_ptr<ErstellenBasis> d = neueForm(assistent);
        d->show();
        if (assistent) {
            // The field list is on the wizard's third page, two steps from the start.
            klicke(d.get(), QStringLiteral("xpButton8"));
            klicke(d.get(), QStringLiteral("xpButton8"));
        }
        // Type 3 puts "Währung" into the type column, and 254 is the greatest length the editor
        // accepts.
        feld(d.get(), QStringLiteral("Rechnungsbetrag"), 3);
        feld(d.get(), QStringLiteral("Kunde"), 0, QStringLiteral("254"));
        auto* lv = finde<QTreeWidget>(d.get(), QStringLiteral("ListView1"));
        ASSERT_EQ(lv->topLevelItemCount(), 2);
        ASSERT_TRUE(lv->isVisible());
        // The closed state is measured first, then the panel is opened in the same window. The
        // assertion on Text3 makes sure that the state named in the trace is the one on screen.
        for (bool panel : {false, true}) {
            SCOPED_TRACE(panel ? "Feldpanel offen" : "Feldpanel zu");
            if (panel) klicke(d.get(), QStringLiteral("xpButton3"));
            ASSERT_EQ(finde<QLineEdit>(d.get(), QStringLiteral("Text3"))->isVisible(), panel);
            // Lets pending layout and resize events run first; otherwise the cells might be
            // measured with the widths they had before the panel opened.
            QCoreApplication::processEvents();
            // Item views keep the focus frame margin plus one pixel free on either side of the
            // text. With a margin of 2 that makes 2 * (2 + 1) = 6 pixels that the cell needs
            // beyond the bare text.
            const int rand = 2 * (lv->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lv) + 1);
            // The name and the type of each field.
            for (int zeile = 0; zeile < lv->topLevelItemCount(); ++zeile)
                for (int spalte = 0; spalte < 2; ++spalte) {
                    SCOPED_TRACE(lv->topLevelItem(zeile)->text(spalte).toStdString());
                    // The cell lies in view, and its text fits into it.
                    const QRect zelle = lv->visualRect(lv->model()->index(zeile, spalte));
                    // visualRect is in viewport coordinates, so a cell pushed out to the right or
                    // cut off at the edge fails here even if it is wide enough for its text.
                    EXPECT_TRUE(lv->viewport()->rect().contains(zelle))
                        << zelle.x() << "+" << zelle.width() << " in " << lv->viewport()->width();
                    EXPECT_GE(zelle.width(),
                              lv->fontMetrics().horizontalAdvance(lv->topLevelItem(zeile)->text(spalte)) + rand);
                }
        }
        if (!assistent) d->grab().save(QStringLiteral("/tmp/erstellen_feldliste.png"));
    }
}

// Plays through the rules of the field editor in one session. The four messages are queued in the
// order in which the steps provoke them: empty name, system name, duplicate name, letter in the
// length box. Later steps build on the list and on the open editor that earlier ones leave, so the
// order of the steps matters.
TEST_F(ErstellenTest, FeldeditorPrueftNamenTypenUndLaengen) {
    Erstellen dlg;
    dlg.show();
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es muss zwingend ein Feldname vergeben werden!"), 0, QStringLiteral("Feldname fehlt"),
               vbInformation)
        .meldung(QStringLiteral("Der Feldname >DocID< ist bereits als Systemfeld vorhanden.\r\nEr kann nicht noch "
                                "einmal verwendet werden.\r\nBitte wählen Sie einen anderen Feldnamen."),
                 0, QStringLiteral("Fehler"), vbInformation)
        .meldung(QStringLiteral("Der Feldname ist bereits vorhanden. Feldnamen dürfen nur einmal je Datenbank "
                                "vorkommen."),
                 0, QStringLiteral("Fehler"), vbExclamation)
        .meldung(QStringLiteral("Bitte nur Ziffern eingeben!  "), 0, QStringLiteral(" Numerisches Feld! "),
                 vbInformation);
    feld(&dlg, QString(), 0);  // the editor stays open
    tippe(&dlg, QStringLiteral("Text3"), QStringLiteral("DocID"));
    klicke(&dlg, QStringLiteral("xpButton5"));
    tippe(&dlg, QStringLiteral("Text3"), QStringLiteral("docid"));  // exact comparison: accepted
    klicke(&dlg, QStringLiteral("xpButton5"));
    feld(&dlg, QStringLiteral("docid"), 1);  // refused: the editor stays open
    // The refused entries left no row, and 30 is the length the editor proposes for the first Text
    // field.
    EXPECT_EQ(liste(&dlg), QStringList({"docid|Text|30"}));

    // Length box: 0 becomes 1, 300 becomes 254, letters are refused.
    auto* t4 = finde<QLineEdit>(&dlg, QStringLiteral("Text4"));
    auto* slider = finde<QSlider>(&dlg, QStringLiteral("Slider1"));
    // The editor is still open after the refused duplicate, with Zahl selected, so switching the
    // type back to Text is enough to go on.
    klicke(&dlg, QStringLiteral("Option1(0)"));
    const std::pair<const char*, const char*> laengen[] = {{"0", "1"}, {"300", "254"}, {"77", "77"}};
    for (const auto& [ein, aus] : laengen) {
        // Selecting first makes the digits replace the old value. They arrive one at a time, so
        // 300 passes through 3 and 30 before the third digit takes it above the limit and it
        // becomes 254.
        t4->selectAll();
        QTest::keyClicks(t4, QString::fromLatin1(ein));
        EXPECT_EQ(t4->text(), QLatin1String(aus)) << ein;
    }
    // The slider follows the typed value, and the refused letter below leaves that value as it
    // was.
    EXPECT_EQ(slider->value(), 77);
    QTest::keyClicks(t4, QStringLiteral("a"));
    EXPECT_EQ(t4->text(), QStringLiteral("77"));
    tippe(&dlg, QStringLiteral("Text3"), QStringLiteral("Lang"));
    klicke(&dlg, QStringLiteral("xpButton5"));
    feld(&dlg, QStringLiteral("Proposed"), 0);
    // mid(1) skips "docid". "Proposed" was added without a length and takes the 77 of the Text
    // field before it.
    EXPECT_EQ(liste(&dlg).mid(1), QStringList({"Lang|Text|77", "Proposed|Text|77"}));

    // One date field: the option stays off after the entry is edited away.
    feld(&dlg, QStringLiteral("Am"), 2);
    auto* datum = finde<QRadioButton>(&dlg, QStringLiteral("Option1(2)"));
    EXPECT_FALSE(datum->isEnabled());
    auto* lv = finde<QTreeWidget>(&dlg, QStringLiteral("ListView1"));
    // The rows are docid, Lang, Proposed and Am, so index 3 is the date field. The click loads
    // that entry into the editor for changing. It goes to the viewport because visualItemRect
    // gives viewport coordinates.
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(lv->topLevelItem(3)).center());
    EXPECT_EQ(finde<QLineEdit>(&dlg, QStringLiteral("Text3"))->text(), QStringLiteral("Am"));
    klicke(&dlg, QStringLiteral("Option1(1)"));
    tippe(&dlg, QStringLiteral("Text3"), QStringLiteral("Lang"));  // editing skips the duplicate test
    klicke(&dlg, QStringLiteral("xpButton5"));
    // The emptied length box turns into "1" as it does whenever it is emptied.
    EXPECT_EQ(liste(&dlg).at(3), QStringLiteral("Lang|Zahl|1"));
    EXPECT_FALSE(datum->isEnabled());
    // xpButton4 empties the list, and this is what makes the date type available again.
    klicke(&dlg, QStringLiteral("xpButton4"));
    EXPECT_TRUE(liste(&dlg).isEmpty());
    EXPECT_TRUE(datum->isEnabled());
}

// Checks the upper limit of the list and that an archive with exactly 50 fields can still be
// written and read back.
TEST_F(ErstellenTest, HoechstensFuenfzigFelder) {
    Erstellen dlg;
    dlg.show();
    for (int i = 1; i <= 50; ++i) feld(&dlg, QStringLiteral("F%1").arg(i), 1);
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es können maximal 50 Felder angelegt werden!"), 0, QStringLiteral("Fehler"),
               vbExclamation)
        .meldung(erfolg(QStringLiteral("VOLL")));
    // The refusal comes when the editor is to be opened, so Text3 stays hidden and the list keeps
    // its 50 rows.
    feld(&dlg, QStringLiteral("F51"), 1);
    EXPECT_EQ(liste(&dlg).size(), 50);
    EXPECT_FALSE(finde<QLineEdit>(&dlg, QStringLiteral("Text3"))->isVisible());
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Voll"));
    waehleOrdner(&dlg, ort());
    klicke(&dlg, QStringLiteral("xpButton2"));
    // Names the archive by hand from what was entered: the folder "Voll" as typed, the file and
    // the archive name in capitals, and "Normal" with an empty store root because no external
    // store was chosen.
    const Archivort a{
        ort() + QStringLiteral("/Voll/VOLL.mdb"), QStringLiteral("VOLL"), QStringLiteral("Normal"), {}, false};
    EXPECT_EQ(Benutzerfelder_lesen(a, kKennwort).size(), 50);
}

// Saves five times with the same form. The first four attempts fail, each for a different reason,
// and the fifth succeeds; the messages are queued in that order. The form must stay usable after
// each failure, because the next attempt starts from what it still holds.
TEST_F(ErstellenTest, SpeichernPrueftUndRaeumtNachEinemFehlerAuf) {
    Erstellen dlg;
    dlg.show();
    waehleOrdner(&dlg, ort());
    // This folder exists on disk but is not registered, so the refusal of "Belegt" comes from the
    // folder itself.
    QDir().mkpath(ort() + QStringLiteral("/Belegt"));
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es muss mindestens ein Datenbank-Feld angelegt werden!"), 0, QStringLiteral("Hinweis"),
               vbExclamation)
        .meldung(QStringLiteral("Eine Datenbank mit diesem Namen ist bereits vorhanden.\r\nBitte geben Sie einen "
                                "anderen Datenbanknamen ein."),
                 0, QStringLiteral("Datenbankname bereits vorhanden"), vbExclamation)
        .meldung(QStringLiteral("Der Datenbankname darf weder"), 0, QStringLiteral("Eingabefehler"), vbExclamation)
        .meldung(QStringLiteral("Beim Anlegen der Datenbank ist ein Fehler Nr. 3191 aufgetreten.\r\n- "), 0,
                 QStringLiteral("Fehler"), vbCritical)
        .meldung(erfolg(QStringLiteral("NEU")), 0, QStringLiteral("Erfolgsmeldung"));
    klicke(&dlg, QStringLiteral("xpButton2"));  // no fields
    feld(&dlg, QStringLiteral("Betreff"), 0);
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Belegt"));
    klicke(&dlg, QStringLiteral("xpButton2"));
    // The refused name is left selected, so that typing replaces it at once.
    EXPECT_EQ(finde<QLineEdit>(&dlg, QStringLiteral("Text1"))->selectedText(), QStringLiteral("Belegt"));
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("../Neu"));
    klicke(&dlg, QStringLiteral("xpButton2"));
    // "../Neu" would lead out of the chosen folder into the installation's own folder, so that is
    // where a stray result would show up.
    EXPECT_FALSE(QFileInfo::exists(inst_.datei(QStringLiteral("Neu"))));

    // The engine refuses a second "Notizen": nothing stays behind.
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Neu"));
    // The editor compares exactly and lets the lower-case name through, whereas the engine ignores
    // case. The clash therefore appears during creation, when a folder has already been started
    // and has to be removed again.
    feld(&dlg, QStringLiteral("notizen"), 0);
    klicke(&dlg, QStringLiteral("xpButton2"));
    // The script entry holds just the beginning of this message, because the engine's own text
    // stands in the middle; the end is checked here.
    EXPECT_TRUE(ui.meldungen().back().text.endsWith(QStringLiteral(" -\r\nBitte legen Sie die Datenbank erneut an.")));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(QFileInfo::exists(ort() + QStringLiteral("/Neu")));
    EXPECT_TRUE(testarchiv::registry().isEmpty());

    // The name box still says "Neu". A folder left over from the failed attempt would now bring
    // the message about an existing database instead of success.
    klicke(&dlg, QStringLiteral("xpButton4"));
    feld(&dlg, QStringLiteral("Betreff"), 0);
    klicke(&dlg, QStringLiteral("xpButton2"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(testarchiv::registry(), QStringList({ort() + QStringLiteral("/Neu|NEU|Normal")}));
}

// Heights are compared in twips, the unit of the info panel, while the window measures itself in
// pixels; hence the conversion in each comparison.
TEST(DBname, InfoPanelKlapptAufUndZu) {
    DBname d;
    d.show();
    auto* info = finde<QPushButton>(&d, QStringLiteral("xpButton3"));
    const long zu = d.info().eingeklappteHoehe();
    EXPECT_EQ(pixelZuTwips(d.height()), zu);
    EXPECT_FALSE(d.info().InfoVisible());
    // The panel's widgets exist even while it is folded in, so unfolding does not have to create
    // them.
    for (const char* name : {"tmpLine", "tmpLbHead", "tmpLbBody"}) EXPECT_NE(d.findChild<QWidget*>(name), nullptr);
    klicke(&d, QStringLiteral("xpButton3"));
    EXPECT_TRUE(d.info().InfoVisible());
    EXPECT_EQ(info->text(), QStringLiteral("Info <<"));
    // At 15 twips to the pixel a window can take on whole multiples of 15 alone. The integer
    // division rounds down to one: 4000 / 15 * 15 gives 266 * 15 = 3990.
    EXPECT_EQ(pixelZuTwips(d.height()), d.info().ausgeklappteHoehe() / 15 * 15);
    EXPECT_GT(d.info().ausgeklappteHoehe(), zu);
    auto* body = d.findChild<QWidget*>(QStringLiteral("tmpLbBody"));
    EXPECT_LE(body->geometry().bottom(), d.height());
    // Folding in again must restore the exact starting height, so that repeated clicks do not let
    // the window grow or shrink.
    klicke(&d, QStringLiteral("xpButton3"));
    EXPECT_FALSE(d.info().InfoVisible());
    EXPECT_EQ(info->text(), QStringLiteral("Info >>"));
    EXPECT_EQ(pixelZuTwips(d.height()), zu);
}

// The number boxes filter characters only: the keys that move the focus or
// edit the text pass without the digits message.
TEST_F(ErstellenTest, ZahlenfelderLassenBearbeitungstastenDurch) {
    Erstellen dlg;
    dlg.show();
    klicke(&dlg, QStringLiteral("xpButton3"));  // the editor with the length box
    auto* t4 = finde<QLineEdit>(&dlg, QStringLiteral("Text4"));
    auto* t5 = finde<QLineEdit>(&dlg, QStringLiteral("Text5"));
    testhilfe::UiScript ui;  // no message expected
    for (QLineEdit* box : {t4, t5}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        // setText does not go through the keyboard, so the box starts with a known value whatever
        // the key filter does. Delete at the front then leaves "23", and Backspace at the end
        // leaves "2".
        box->setText(QStringLiteral("123"));
        box->setCursorPosition(0);
        QTest::keyClick(box, Qt::Key_Delete);
        EXPECT_EQ(box->text(), QStringLiteral("23"));
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QStringLiteral("2"));
        for (Qt::Key k : {Qt::Key_Left, Qt::Key_Home, Qt::Key_Right}) QTest::keyClick(box, k);
        // Tab and Backtab are judged by the focus leaving the box, so the focus is set back in
        // between.
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Backtab);
        EXPECT_FALSE(box->hasFocus());
    }
    // Esc leaves the box too: after the question for what was typed, it
    // closes the window as "Abbruch" does.
    ui.meldung(QStringLiteral("Wollen Sie die Eingaben verwerfen?"), vbYes);
    t5->setFocus();
    QTest::keyClick(t5, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    // One message in total, the question just answered: none of the editing keys above brought up
    // the digits message.
    EXPECT_EQ(ui.meldungen().size(), 1u);
}

}  // namespace

// A name the registry holds already, in any letter case, is refused before
// any folder or file is written, also when its folder lies elsewhere.
TEST_F(ErstellenTest, RegistrierterNameWirdVorDemSchreibenAbgelehnt) {
    // The registered folder lies outside ort() and is not created here. A refusal can therefore
    // come from the registry alone, not from a folder found at the target.
    Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, inst_.datei(QStringLiteral("anderswo/Neu")),
                           QStringLiteral("NEU"), QStringLiteral("Normal"));
    struct Fall {
        const char* name;
        bool abgelehnt;
    };
    // The last two rows show that whole names are compared: "Neu2" begins with the registered name
    // and "Ne" is the beginning of it, and both are free.
    const Fall faelle[] = {{"Neu", true}, {"neu", true}, {"NEU", true}, {"Neu2", false}, {"Ne", false}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString name = QString::fromUtf8(f.name);
        EXPECT_EQ(Datenbankname_registriert(core::verwaltungMdb(), kKennwort, name), f.abgelehnt);
        Archivanlage a;
        a.ort = ort();
        a.name = name;
        a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 30}};
        a.maximalSize = 0;
        if (f.abgelehnt) {
            EXPECT_THROW(Archiv_anlegen(a, kKennwort, core::verwaltungMdb()), platform::Error);
            EXPECT_FALSE(QFileInfo::exists(ort() + QLatin1Char('/') + name));
        } else {
            Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
            EXPECT_TRUE(QFileInfo::exists(ort() + QLatin1Char('/') + name));
        }
    }
    // The entry made at the start plus "Neu2" and "Ne".
    EXPECT_EQ(testarchiv::registry().size(), 3);

    // Through the windows: the name dialog refuses it and stays open, and a
    // name changed in the wizard to a registered one is refused at the save.
    const QString vorhanden = LoadResString(172) + QStringLiteral("\r\n") + LoadResString(173);
    testhilfe::UiScript ui;
    // After the refusal the lambda has to close the dialog itself with xpButton2, otherwise
    // zeigeModal would not return.
    ui.dialog(QStringLiteral("DBname"), [&](QDialog& d) {
          tippe(&d, QStringLiteral("Text1"), QStringLiteral("neu"));
          klicke(&d, QStringLiteral("xpButton1"));
          EXPECT_TRUE(d.isVisible());
          EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text1"))->selectedText(), QStringLiteral("neu"));
          klicke(&d, QStringLiteral("xpButton2"));
      }).meldung(vorhanden, 0, LoadResString(174), vbExclamation);
    DBname name;
    zeigeModal(name);

    // The plain form stands for the second check: its name box can be changed after the name
    // dialog, so the save has to look at the registry again.
    Erstellen dlg;
    dlg.show();
    waehleOrdner(&dlg, ort());
    feld(&dlg, QStringLiteral("Betreff"), 0);
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Neu"));
    ui.meldung(vorhanden, 0, LoadResString(174), vbExclamation);
    klicke(&dlg, QStringLiteral("xpButton2"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(QFileInfo::exists(ort() + QStringLiteral("/Neu")));
    EXPECT_EQ(testarchiv::registry().size(), 3);
}

// Archiv.ini keeps the archive's path and Extern.TXT the store root, both in
// Windows-1252: a place, name or root outside it is refused with a message
// before anything is written; one inside it is created and registered.
TEST_F(ErstellenTest, PfadeMuessenInsAnsiPassen) {
    struct Fall {
        QString ordner, name, speicher;  // speicher empty: no external store
        QString fremd;                   // the path the message names; empty: created
    };
    const QString ascii = ort();
    // For a bad place or name the message shows the full path of the database file, with the file
    // name in capitals; for a bad store it shows the root with its trailing slash.
    const Fall faelle[] = {
        {ascii + QStringLiteral("/Grüße €"), QStringLiteral("Maß"), {}, {}},
        {ascii, QStringLiteral("Kasse"), inst_.datei(QStringLiteral("Speicher Öl €")), {}},
        {ascii + QStringLiteral("/Łódź"),
         QStringLiteral("Ablage"),
         {},
         ascii + QStringLiteral("/Łódź/Ablage/ABLAGE.mdb")},
        {ascii, QStringLiteral("日本"), {}, ascii + QStringLiteral("/日本/日本.mdb")},
        {ascii, QStringLiteral("Post"), inst_.datei(QStringLiteral("Belege \U0001F4C4")),
         inst_.datei(QStringLiteral("Belege \U0001F4C4/"))},
    };
    QStringList registriert;
    for (const Fall& f : faelle) {
        SCOPED_TRACE((f.ordner + QLatin1Char('/') + f.name).toStdString());
        ASSERT_TRUE(QDir().mkpath(f.ordner));
        if (!f.speicher.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(f.speicher));
        }
        Erstellen dlg;
        dlg.show();
        waehleOrdner(&dlg, f.ordner);
        feld(&dlg, QStringLiteral("Betreff"), 0);
        // Typed keys know no CJK letters: the name is put in as pasted.
        finde<QLineEdit>(&dlg, QStringLiteral("Text1"))->setText(f.name);
        if (!f.speicher.isEmpty()) {
            klicke(&dlg, QStringLiteral("Check1"));
            finde<QComboBox>(&dlg, QStringLiteral("Drive1"))->setEditText(f.speicher);
        }
        // A new script per case, so that offen() below tells whether the message of this case was
        // still outstanding.
        testhilfe::UiScript ui;
        if (f.fremd.isEmpty())
            ui.meldung(erfolg(platform::text::UCase(f.name)), 0, QStringLiteral("Erfolgsmeldung"));
        else
            ui.meldung(
                QStringLiteral("Der Pfad >") + f.fremd + QStringLiteral("< enthält Zeichen, die nicht gespeichert"), 0,
                QStringLiteral("Ungültiger Pfad"), vbExclamation);
        klicke(&dlg, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
        // The form closes on success and stays open on refusal, and the archive folder exists
        // exactly when the case was accepted.
        EXPECT_EQ(dlg.isVisible(), !f.fremd.isEmpty());
        EXPECT_EQ(QFileInfo::exists(f.ordner + QLatin1Char('/') + f.name), f.fremd.isEmpty());
        if (f.fremd.isEmpty()) {
            // The expected registry grows with the accepted cases and is compared after the
            // refused ones too, which shows that those added nothing.
            registriert << f.ordner + QLatin1Char('/') + f.name + QLatin1Char('|') + platform::text::UCase(f.name) +
                               (f.speicher.isEmpty() ? QStringLiteral("|Normal") : QStringLiteral("|Extern"));
        }
        EXPECT_EQ(testarchiv::registry(), registriert);
    }
    // The store root comes back from its marker unchanged.
    EXPECT_EQ(ersteZeile(ascii + QStringLiteral("/Kasse/Extern.TXT")), inst_.datei(QStringLiteral("Speicher Öl €/")));

    // Below the form: the function refuses the same, with number 52.
    Archivanlage a;
    a.ort = ascii + QStringLiteral("/Łódź");
    a.name = QStringLiteral("Direkt");
    a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 30}};
    // Caught by hand because the error number matters as well as the throw. ADD_FAILURE covers the
    // case that no exception comes.
    try {
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        ADD_FAILURE() << "angelegt";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 52);
    }
    EXPECT_FALSE(QFileInfo::exists(a.ort + QStringLiteral("/Direkt")));
    // The registration checks the path on its own account, so a caller that bypasses
    // Archiv_anlegen cannot enter such a path either.
    EXPECT_THROW(
        Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, a.ort, QStringLiteral("X"), QStringLiteral("Normal")),
        platform::Error);
    EXPECT_EQ(testarchiv::registry(), registriert);
}

// The administrator who creates an archive may open it at once: the name
// joins that user's allowed archives in table User and in the Session.
TEST_F(ErstellenTest, ErstellerDarfDasNeueArchivSofortOeffnen) {
    // The user is given in lower case and looked up as "ADMIN" below, so the grant has to find the
    // account regardless of case. The allowed archives form one string in which each name is
    // followed by CR LF.
    core::globBenutzerID = QStringLiteral("admin");
    core::globBenutzerDBs = QStringLiteral("DEMO-ARCHIV\r\n");
    Erstellen dlg;
    dlg.show();
    waehleOrdner(&dlg, ort());
    feld(&dlg, QStringLiteral("Betreff"), 0);
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Ablage-2007"));
    testhilfe::UiScript ui;
    ui.meldung(erfolg(QStringLiteral("ABLAGE-2007")), 0, QStringLiteral("Erfolgsmeldung"));
    klicke(&dlg, QStringLiteral("xpButton2"));
    EXPECT_FALSE(dlg.isVisible());
    // Both the new name and the earlier one must pass: the grant appends to the list and does not
    // replace it.
    EXPECT_TRUE(core::fZugriffErlaubt(QStringLiteral("ABLAGE-2007")));
    EXPECT_TRUE(core::fZugriffErlaubt(QStringLiteral("DEMO-ARCHIV")));
    // Read through a newly opened database object, so the value comes from the table and not from
    // the Session global.
    const auto konto = core::VerwaltungDB::oeffnen()->benutzer(QStringLiteral("ADMIN"));
    ASSERT_TRUE(konto.has_value());
    EXPECT_EQ(konto->dbs, QStringLiteral("DEMO-ARCHIV\r\nABLAGE-2007\r\n"));
    // A second grant of the same name adds no second entry.
    EXPECT_TRUE(core::VerwaltungDB::oeffnen()->archivFreigeben(QStringLiteral("ADMIN"), QStringLiteral("ABLAGE-2007")));
    EXPECT_EQ(core::VerwaltungDB::oeffnen()->benutzer(QStringLiteral("ADMIN"))->dbs, konto->dbs);
    // These globals belong to the whole process and would otherwise carry this user over into
    // later tests.
    core::globBenutzerID.clear();
    core::globBenutzerDBs.clear();
}
