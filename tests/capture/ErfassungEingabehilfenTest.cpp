// The capture form's entry aids, the key filter of its boxes and its archive list.
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableView>

#include "Erfassungsumgebung.h"
#include "capture/Eingabehilfen.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Wiedervorlage.h"
#include "platform/grid/DataGrid.h"
#include "platform/profile/Profile.h"

using namespace erfassungstest;
using platform::ui::vbExclamation;
using platform::ui::vbInformation;
using platform::ui::vbNo;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// Clicks the day's cell of a shown calendar, as the user does.
void klickeTag(QCalendarWidget* k, const QDate& tag) {
    // A failed ASSERT leaves only this helper and the calling test runs on, so callers check the
    // outcome of the click themselves.
    ASSERT_TRUE(k->isVisible());
    // Makes the day's cell the current one in the calendar's table, which is where the click
    // position is taken from below.
    k->setSelectedDate(tag);
    // This is the name Qt itself gives the table inside the calendar. It is no documented
    // interface, hence the check that the table was found.
    auto* ansicht = k->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(ansicht, nullptr);
    const QModelIndex zelle = ansicht->selectionModel()->currentIndex();
    ASSERT_TRUE(zelle.isValid());
    QTest::mouseClick(ansicht->viewport(), Qt::LeftButton, {}, ansicht->visualRect(zelle).center());
}

// Chooses a list item from the opened list, as the user does.
void waehle(QComboBox* c, const QString& text) {
    // findText gives -1 for a missing entry; stopping here avoids a click on an invalid row.
    const int ziel = c->findText(text);
    ASSERT_GE(ziel, 0) << text.toStdString();
    c->showPopup();
    QAbstractItemView* v = c->view();
    ASSERT_TRUE(v->isVisible());
    const QModelIndex zeile = v->model()->index(ziel, 0);
    // An entry outside the visible part of the list would have a rectangle beyond the viewport,
    // and the click would miss it.
    v->scrollTo(zeile);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(zeile).center());
    // The list closes only when the click was taken as a choice.
    EXPECT_FALSE(v->isVisible());
}

// Gives the tests a form with two pictures in the inbox and one permitted archive. The entry boxes
// are named Text1(1) to Text1(6), counted from 1. Permitted archives, completion options and
// remembered entries are globals that outlive a form, so SetUp puts them into a known state before
// the form is opened.
class ErfassungEingabehilfen : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        // Two documents, so the form still has one to show after the first is filed. Filing the
        // second as well brings up the question kEnde, which a test then has to expect.
        jpegSchreiben(imPostkorb("a.jpg"), 64, 48);
        jpegSchreiben(imPostkorb("b.jpg"), 64, 48);
        // The permitted archives stand in one string, each name ended by a carriage return and
        // line feed.
        core::globBenutzerDBs = "TESTARCHIV\r\n";
        // Completion starts switched off, so typed text stays as typed unless a test ticks the
        // option.
        core::globAutoText = 0;
        core::globNotizAutoText = 0;
        // Remembered entries belong to the run, not to the form; without clearing them Ctrl+T
        // would bring back a value from an earlier test.
        capture::globLetzteEingaben.clear();
    }
    void TearDown() override {
        Umgebung::TearDown();
        core::globBenutzerDBs.clear();
    }
    // The form with the focus in its window, as the user has it.
    capture::Bildanzeige* aktiv() {
        auto* form = oeffnen();
        auto* hf = mainwindow::frmMDI_instanz();
        hf->activateWindow();
        // QApplication::focusWidget() is null as long as no window of the program is active, so
        // the focus checks depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(hf));
        return form;
    }
    // Stores the quick texts in the administration database. Each text is bound as a parameter, so
    // one with an apostrophe, such as O'Brien GmbH, needs no quoting.
    void schnelltexte(const QStringList& texte) {
        dao::Database db = dao::openDatabase(core::verwaltungMdb(), kKennwort);
        for (const QString& t : texte)
            db.execute("INSERT INTO Texterfassung (Texteintrag, Favorit) VALUES (?, '0')", {t});
    }
    QLineEdit* box(QWidget* form, int i) { return finde<QLineEdit>(form, QStringLiteral("Text1(%1)").arg(i)); }
};

// Special keys in a typed sequence.
constexpr QChar kBack = QChar(0x08), kEntf = QChar(0x7f), kEnter = QChar(0x0d), kTab = QChar(0x09),
                kStrgT = QChar(0x14), kPos1 = QChar(0x01), kStrgV = QChar(0x16);

// Sends one real key press per character, so the form's key handling sees each of them as if
// typed. All keys go to the given widget, even when one of them has moved the focus on. Characters
// outside Latin-1 would be lost in the conversion, so sequences keep to Latin-1.
void tasten(QWidget* w, const QString& folge) {
    for (QChar c : folge) {
        if (c == kBack)
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (c == kEntf)
            QTest::keyClick(w, Qt::Key_Delete);
        else if (c == kEnter)
            QTest::keyClick(w, Qt::Key_Return);
        else if (c == kTab)
            QTest::keyClick(w, Qt::Key_Tab);
        else if (c == kStrgT)
            QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
        else if (c == kPos1)
            QTest::keyClick(w, Qt::Key_Home);
        else if (c == kStrgV)
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(w, c.toLatin1());
    }
}

// Runs each case on the same form: preset the box, send the keys, then compare the text, the
// messages in their order and, where one is named, the box that has the focus.
TEST_F(ErfassungEingabehilfen, JedesFeldNimmtNurSeineZeichen) {
    // Boxes: 1 Name (Text), 2 Anzahl (Integer), 3 Nummer (Long), 4 Betrag
    // (Currency), 5 Datum, 6 Bemerkung (Text, the last box).
    const QString zahl = "Bitte nur Ziffern eingeben!  ", geld = "Bitte nur Ziffern, Punkt oder Komma eingeben!  ",
                  datum = "Bitte nur Datum im Format tt.mm.jjjj eingeben!  ";
    // An empty `fokus` means the focus is not checked. The clipboard text matters only for
    // sequences with Ctrl+V.
    struct Fall {
        int box;
        QString vorher;
        QString folge;
        QString nachher;
        QStringList meldungen;  // in order
        QString fokus;          // the box with the focus afterwards
        QString ablage = {};    // on the clipboard for Ctrl+V
    };
    // Each refused key brings its own message: "-7,5:" in the Long box loses the minus, the comma
    // and the colon, three messages, and leaves 75. In the date box a small x replaces the content
    // with 13.12.2026, while capital X and Y are refused. A refused paste is dropped whole with a
    // single message, so "7" stays "7" after pasting "12a". The Integer box takes five digits; a
    // sixth is cut off without a message.
    const QList<Fall> faelle = {
        {2, "", "12a", "12", {zahl}, ""},
        {3, "", "-7,5:", "75", {zahl, zahl, zahl}, ""},
        {2, "", QString("9") + kStrgT, "9", {zahl}, ""},
        {4, "", "-1.234,5", "-1.234,5", {}, ""},
        {4, "", "3a:", "3", {geld, geld}, ""},
        {5, "", "1.2.20", "1.2.20", {}, ""},
        {5, "", "3,-:XY", "3", {datum, datum, datum, datum, datum}, ""},
        {5, "1.1.2000", "x", "13.12.2026", {}, ""},
        {1, "", "ab-,1x:y", "ab-,1x:y", {}, ""},
        {6, "", "Z9", "Z9", {}, ""},
        // Editing keys work in every box.
        {1, "abc", QString(kBack) + kPos1 + kEntf, "b", {}, ""},
        {2, "123", QString(kBack) + kPos1 + kEntf, "2", {}, ""},
        {3, "456", QString(kBack) + kPos1 + kEntf, "5", {}, ""},
        {4, "7,50", QString(kBack) + kPos1 + kEntf, ",5", {}, ""},
        {5, "1.2.20", QString(kBack) + kPos1 + kEntf, ".2.2", {}, ""},
        // Enter and Tab move on; from the last box into the notes.
        {1, "", QString("a") + kEnter, "a", {}, "Text1(2)"},
        {2, "", QString("1") + kTab, "1", {}, "Text1(3)"},
        {3, "", QString(kEnter), "", {}, "Text1(4)"},
        {5, "", QString(kTab), "", {}, "Text1(6)"},
        {6, "", QString(kEnter), "", {}, "Text2"},
        {6, "", QString(kTab), "", {}, "Text2"},
        // A currency amount is shown formatted once it is left.
        {4, "", QString("1234,5") + kTab, "1.234,50", {}, "Text1(5)"},
        // As the save reads it: the four decimals an amount holds (none
        // rounded away by the showing), and an amount whose point separates
        // no thousands is left for the user to mend.
        {4, "", QString("1,23456") + kTab, "1,2346", {}, "Text1(5)"},
        {4, "", QString("12.5") + kTab, "12.5", {}, "Text1(5)"},
        // Pasted text is filtered like typed text, without the blanks and
        // line end a copied value brings along.
        {2, "", QString("1") + kStrgV, "123", {}, "", " 23\r\n"},
        {2, "7", QString(kStrgV), "7", {zahl}, "", "12a"},
        {3, "4", QString(kStrgV), "4", {zahl}, "", "-5"},
        {2, "", QString(kStrgV), "12345", {}, "", "123456"},
        {4, "", QString(kStrgV), "-1.234,56", {}, "", "-1.234,56"},
        {4, "", QString(kStrgV), "", {geld}, "", "12 €"},
        {5, "", QString(kStrgV), "01.02.2027", {}, "", "01.02.2027"},
        {5, "", QString(kStrgV), "", {datum}, "", "2027-02-01"},
        {5, "", QString(kStrgV), "", {datum}, "", "x"},
        {1, "", QString(kStrgV), "a-1:x", {}, "", "a-1:x"},
    };
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(QString("Text1(%1) %2").arg(f.box).arg(f.folge).toStdString());
        // A fresh script for each case, so messages recorded for one case are not counted in the
        // next.
        testhilfe::UiScript ui;
        // The two whole-number boxes share one title; the text boxes expect no messages, so the
        // title they get here is never used.
        const QString titel = f.box == 4 ? " Währungs-Feld! " : f.box == 5 ? " Datums-Feld! " : " Numerisches Feld! ";
        for (const QString& m : f.meldungen) ui.meldung(m, 0, titel, vbInformation);
        // Set for every case, empty ones too, so no text is left over from the case before.
        QApplication::clipboard()->setText(f.ablage);
        QLineEdit* b = box(form, f.box);
        b->setFocus();
        // setText leaves the cursor at the end, which the editing cases count on: "123" loses its
        // 3 to Backspace, then Home and Delete take the 1 and leave "2".
        b->setText(f.vorher);
        tasten(b, f.folge);
        EXPECT_EQ(b->text(), f.nachher);
        EXPECT_FALSE(ui.offen());
        for (size_t n = 0; n < ui.meldungen().size(); ++n) EXPECT_EQ(ui.meldungen()[n].text, f.meldungen[int(n)]);
        if (!f.fokus.isEmpty()) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), f.fokus);
        }
        b->clear();
    }
}

TEST_F(ErfassungEingabehilfen, KalenderUndHeuteSetzenDasDatum) {
    testhilfe::UiScript ui;
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    auto* kalender = finde<QCalendarWidget>(form, "Kalender");
    QLineEdit* datum = box(form, 5);
    datum->setFocus();
    // In a date box y is a command: it opens the calendar and is not entered as text.
    QTest::keyClick(datum, 'y');
    EXPECT_EQ(datum->text(), "");
    ASSERT_TRUE(kalender->isVisible());
    // The form notes which box opened the calendar. The picked day goes to that box, wherever the
    // focus is by then.
    EXPECT_EQ(capture::globFeldwahl.globUebergabeNr, 5);
    // Under the box, within the visible width of the entry side.
    EXPECT_EQ(kalender->y(), datum->y() + 30);
    EXPECT_LE(kalender->x(), datum->x());
    // The calendar may start left of its box, so that its right edge does not run past the visible
    // width.
    EXPECT_LE(kalender->geometry().right(), finde<QScrollArea>(form, "Scroller1")->viewport()->width());
    // Takes the focus away on purpose: the pick below must still fill box 5 and bring the focus
    // back to it.
    box(form, 1)->setFocus();
    klickeTag(kalender, QDate(2027, 3, 9));
    EXPECT_FALSE(kalender->isVisible());
    EXPECT_EQ(datum->text(), "09.03.2027");
    EXPECT_EQ(core::globKalenderDatum, "09.03.2027");
    EXPECT_EQ(QApplication::focusWidget(), datum);
    EXPECT_EQ(capture::globFokusFeld, 5);

    // The picked date is filed.
    tippe(form, "Text1(1)", "mit Datum");
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
    dao::Recordset rs = db.openRecordset("SELECT Datum FROM Archivdaten", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs.eof());
    // Compared as a date, not as text, which shows that 09.03.2027 was read as day, month, year.
    EXPECT_EQ(rs.value(0).toDate(), QDate(2027, 3, 9));
}

TEST_F(ErfassungEingabehilfen, WiedervorlageFragtNachIhremDatum) {
    // 30 December 1899 is day zero of the date count used by Access databases. Here it stands for
    // no date chosen yet, so a value from an earlier test cannot satisfy the check for a date.
    core::globVorlagedatum = QDate(1899, 12, 30);
    testhilfe::UiScript ui;
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    auto* wv = finde<QCheckBox>(form, "sevCheck5");
    auto* panel = finde<QWidget>(form, "Picture6");
    auto* stichwort = finde<QLineEdit>(form, "Text8");
    auto* kalender2 = finde<QCalendarWidget>(form, "Kalender2");
    // Leftover text in the keyword box, so that its being emptied by the tick can be seen.
    stichwort->setText("vom letzten Mal");
    tippe(form, "Text1(1)", "Mahnung");

    wv->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(stichwort->text(), "");  // "Stichwort-Feld leeren" is ticked
    EXPECT_EQ(QApplication::focusWidget(), stichwort);
    stichwort->insert("Rückruf");

    // Ticked without a date: nothing is filed, the panel asks for the date.
    panel->hide();
    ui.meldung("Bitte wählen Sie im Kalender das Datum der Wiedervorlage.", 0, QString("Wiedervorlage"), vbExclamation);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 0);
    // The refusal comes before anything is written: neither a record in the archive nor a
    // follow-up database exists.
    EXPECT_FALSE(QFile::exists(core::wiedervorlageMdb()));
    EXPECT_TRUE(panel->isVisible());
    // Opening the panel again after the refusal keeps the keyword; only ticking the box empties
    // it.
    EXPECT_EQ(stichwort->text(), "Rückruf");

    // Picking the day finishes the entry: the panel closes, the box stays ticked and its label
    // carries the date.
    klickeTag(kalender2, QDate(2027, 2, 3));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(wv->isChecked());
    EXPECT_EQ(wv->text(), "Wiedervorlage  (03.02.2027)");
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 1);
    // Filing uses up the follow-up. Tick and date are reset, so the next document does not inherit
    // them.
    EXPECT_FALSE(wv->isChecked());
    EXPECT_EQ(wv->text(), "Wiedervorlage");
    {
        // The follow-up database opens with archivkennwort(), not with the password constant used
        // for the archives.
        dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), core::archivkennwort());
        dao::Recordset rs =
            db.openRecordset("SELECT Vorlagedatum, Stichwort, DocID FROM Wiedervorlage", dao::dbOpenSnapshot);
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.value(0).toDate(), QDate(2027, 2, 3));
        EXPECT_EQ(rs.value(1).toString(), "Rückruf");
        // The follow-up points to its document by this number; globDocID still holds the one just
        // filed.
        EXPECT_EQ(rs.value(2).toLongLong(), static_cast<long long>(core::globDocID));
    }

    // "X" drops the follow-up; with "Stichwort-Feld leeren" clear the keyword stays.
    wv->click();
    EXPECT_TRUE(panel->isVisible());
    klicke(form, "xpButton11");
    EXPECT_FALSE(wv->isChecked());
    EXPECT_FALSE(panel->isVisible());
    stichwort->setText("bleibt");
    // Takes out the tick that has the keyword emptied, so the next opening must leave "bleibt"
    // alone.
    finde<QCheckBox>(form, "sevCheck6")->click();
    wv->click();
    EXPECT_EQ(stichwort->text(), "bleibt");
    // A second click on the box takes the follow-up back, with the same effect as the "X" button:
    // the panel closes and the label is plain again.
    wv->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(wv->text(), "Wiedervorlage");
}

TEST_F(ErfassungEingabehilfen, EinFeldWirdAufDasStichwortGezogen) {
    testhilfe::UiScript ui;
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    auto* stichwort = finde<QLineEdit>(form, "Text8");
    stichwort->setText("alt");
    // What a drag of a box carries, entering the keyword and dropped there.
    QMimeData feld;
    feld.setData("application/x-belegarium-feldtext", QString("Müller & Söhne").toUtf8());
    // The events are sent straight to the box without a real drag, so accepting the entry and
    // accepting the drop are checked one by one.
    QDragEnterEvent hinein(QPoint(5, 5), Qt::CopyAction, &feld, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stichwort, &hinein);
    EXPECT_TRUE(hinein.isAccepted());
    QDropEvent ablage(QPointF(5, 5), Qt::CopyAction, &feld, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stichwort, &ablage);
    EXPECT_TRUE(ablage.isAccepted());
    // The dropped text replaces the old keyword; nothing of "alt" remains.
    EXPECT_EQ(stichwort->text(), "Müller & Söhne");
}

TEST_F(ErfassungEingabehilfen, SchnelltexteFuellenDieFelder) {
    // Entered before the form opens. Each text serves a check below: one with an umlaut, one with
    // an apostrophe, one for the notes, and one starting with a digit for the number box.
    schnelltexte({"Rechnung Müller", "O'Brien GmbH", "Notiz: bitte prüfen", "1 Karton"});
    testhilfe::UiScript ui;
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    QLineEdit* name = box(form, 1);

    // Completion is off until its box is ticked, which is stored at once.
    tippe(form, "Text1(1)", "rech");
    EXPECT_EQ(name->text(), "rech");
    finde<QCheckBox>(form, "sevCheck3")->click();
    EXPECT_EQ(core::globAutoText, 1);
    // The option is in the INI file right after the click, without closing the form.
    EXPECT_EQ(platform::profile::GetPrivateProfileString("frmMDI", "AutoText", "", core::archivIni()), "1");

    // The match ignores case and takes over the stored spelling, so "rech" becomes "Rechnung
    // Müller". The part added is selected, so the next key overwrites it: typing n leaves "Rechn"
    // as typed and selects "ung Müller".
    tippe(form, "Text1(1)", "rech");
    EXPECT_EQ(name->text(), "Rechnung Müller");
    EXPECT_EQ(name->selectedText(), "nung Müller");
    QTest::keyClick(name, 'n');
    EXPECT_EQ(name->text(), "Rechnung Müller");
    EXPECT_EQ(name->selectedText(), "ung Müller");
    // Backspace deletes without the completion filling in again.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), "Rechn");
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), "Rech");
    // An apostrophe is a letter, a star no wildcard, blanks search nothing.
    tippe(form, "Text1(1)", "o'");
    EXPECT_EQ(name->text(), "O'Brien GmbH");
    // As a wildcard the star would find "Rechnung Müller"; it has to stay as typed.
    tippe(form, "Text1(1)", "R*");
    EXPECT_EQ(name->text(), "R*");
    tippe(form, "Text1(1)", "  ");
    EXPECT_EQ(name->text(), "  ");
    // Number boxes never complete.
    tippe(form, "Text1(2)", "1");
    EXPECT_EQ(box(form, 2)->text(), "1");

    // The notes complete with their own box.
    auto* notiz = finde<QPlainTextEdit>(form, "Text2");
    // The notes have an option of their own, separate from that of the boxes.
    finde<QCheckBox>(form, "sevCheck4")->click();
    EXPECT_EQ(core::globNotizAutoText, 1);
    QTest::keyClicks(notiz, "noti");
    EXPECT_EQ(notiz->toPlainText(), "Notiz: bitte prüfen");
    EXPECT_EQ(notiz->textCursor().selectedText(), "z: bitte prüfen");

    // A double click offers the dialog with the box's text; the choice lands in the box.
    finde<QCheckBox>(form, "sevCheck3")->click();
    name->setText("Re");
    QString gewaehlt;
    // The handler runs while the double click is still being processed, so `gewaehlt` is filled by
    // the time mouseDClick returns.
    ui.dialog("Texterfassung", [&](QDialog& d) {
        EXPECT_EQ(finde<QLineEdit>(&d, "Text1")->text(), "Re");
        finde<platform::grid::DataGrid>(&d, "Grid1")->setRow(1);
        klicke(&d, "xpButton2");
        // The dialog leaves its choice in this global. It is read right after confirming, to
        // compare it with what arrives in the box.
        gewaehlt = core::globSchnelltext;
    });
    QTest::mouseDClick(name, Qt::LeftButton);
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(gewaehlt.isEmpty());
    // For this box the choice is cut to 40 characters, while the notes further down take it whole.
    EXPECT_EQ(name->text(), gewaehlt.left(40));
    // The dialog has gone; the window's focus is on the next box.
    EXPECT_EQ(form->window()->focusWidget(), box(form, 2));
    // Cancelled: the box keeps its text.
    ui.dialog("Texterfassung", [](QDialog& d) { klicke(&d, "xpButton3"); });
    QTest::mouseDClick(box(form, 6), Qt::LeftButton);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(box(form, 6)->text(), "");
    // No dialog for a number box (an unexpected one fails the test).
    QTest::mouseDClick(box(form, 2), Qt::LeftButton);
    // The notes take the choice in place of their text.
    notiz->setPlainText("xyz");
    ui.dialog("Texterfassung", [&](QDialog& d) {
        finde<platform::grid::DataGrid>(&d, "Grid1")->setRow(1);
        klicke(&d, "xpButton2");
        gewaehlt = core::globSchnelltext;
    });
    // A text area receives its mouse events at the viewport, so the double click goes there and
    // not to the widget itself.
    QTest::mouseDClick(notiz->viewport(), Qt::LeftButton);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(notiz->toPlainText(), gewaehlt);
}

TEST_F(ErfassungEingabehilfen, OptionenWerdenSofortGespeichert) {
    testhilfe::UiScript ui;
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    // Ties a check box to its key in the INI file and to the global it drives, so one loop can
    // check that all three agree.
    struct Option {
        const char* box;
        const char* schluessel;
        uint8_t* wert;
    };
    const Option optionen[] = {{"sevCheck2", "ZonaleOCR", &core::globZonaleOCR},
                               {"sevCheck3", "AutoText", &core::globAutoText},
                               {"sevCheck4", "NotizAutotext", &core::globNotizAutoText}};
    for (const Option& o : optionen) {
        SCOPED_TRACE(o.box);
        auto* c = finde<QCheckBox>(form, o.box);
        // Both values are worked out before the first click: first the opposite of the present
        // state, then the state itself. For a box that starts unticked this is on, then off, so
        // every option ends as it began.
        for (const bool an : {!c->isChecked(), c->isChecked()}) {
            c->click();
            EXPECT_EQ(*o.wert, an ? 1 : 0);
            EXPECT_EQ(platform::profile::GetPrivateProfileString("frmMDI", o.schluessel, "", core::archivIni()),
                      an ? "1" : "0");
            // Zonal reading also switches a mode of the open form, which has to follow at once and
            // not only after the next opening.
            if (c->objectName() == "sevCheck2") {
                EXPECT_EQ(form->bZonenModus, an);
            }
        }
    }
}

TEST_F(ErfassungEingabehilfen, StrgTHoltDenLetztenWertZurueck) {
    testhilfe::UiScript ui;
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    // Never left in this run: the box is emptied.
    QLineEdit* name = box(form, 1);
    name->setFocus();
    QTest::keyClicks(name, "nie");
    // With nothing remembered for this box, Ctrl+T even removes what has just been typed.
    QTest::keyClick(name, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "");

    QLineEdit* bemerkung = box(form, 6);
    bemerkung->setFocus();
    QTest::keyClicks(bemerkung, "Meier");
    // Leaving the box is what stores its value; without the Tab, "Meier" would not be remembered
    // for it.
    QTest::keyClick(bemerkung, Qt::Key_Tab);
    tippe(form, "Text1(1)", "erster");
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    // Filing has emptied the box, so the text found after Ctrl+T can only come from the remembered
    // entry.
    ASSERT_EQ(bemerkung->text(), "");
    bemerkung->setFocus();
    QTest::keyClick(bemerkung, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(bemerkung->text(), "Meier");
    // The cursor stands behind the fifth and last letter, so typing can go on from there.
    EXPECT_EQ(bemerkung->cursorPosition(), 5);
}

// Adds the archives that switching is tried with: ZWEITES with other fields than the first
// archive, POST as a mail archive, and ZWEITES2, a second name registered for the folder of
// ZWEITES. The base SetUp has to run first, because it sets the list of permitted archives that is
// replaced here.
class ErfassungArchivwechsel : public ErfassungEingabehilfen {
protected:
    void SetUp() override {
        ErfassungEingabehilfen::SetUp();
        zweites = inst.pfad() + "/ZWEITES";
        archivBauen(zweites, "ZWEITES", {{"Kunde", dao::dbText, 30}, {"Jahr", dao::dbInteger}}, 0);
        archives::Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, zweites, "ZWEITES", "Normal");
        const QString mail = inst.pfad() + "/POST";
        archivBauen(mail, "POST", {{"Betreff", dao::dbText, 50}}, 0);
        testhilfe::schreibe(mail + "/MAILDB.TXT", "");
        archives::Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, mail, "POST", "Mail");
        archives::Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, zweites, "ZWEITES2", "Normal");
        // ZWEITES22 is permitted but ZWEITES2 is not. A check that merely looks for the name
        // somewhere in this string would let ZWEITES2 through, so names have to be compared whole.
        core::globBenutzerDBs = "TESTARCHIV\r\nZWEITES\r\nPOST\r\nZWEITES22\r\n";
    }
    QString zweites;
};

TEST_F(ErfassungArchivwechsel, DasNaechsteDokumentGehtInsGewaehlteArchiv) {
    testhilfe::UiScript ui;
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    auto* liste = finde<QComboBox>(form, "Combo1");
    EXPECT_EQ(liste->currentText(), "TESTARCHIV");
    // Remembered because switching archives must keep the document on show; it is compared again
    // after the switch and after filing.
    const QString dokument = capture::globPostkorbdatei;
    tippe(form, "Text1(1)", "halb erfasst");
    finde<QPlainTextEdit>(form, "Text2")->setPlainText("Notiz davor");

    // Refused: a mail archive, and a name that is only the start of an allowed one.
    ui.meldung(
        "Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.\r\n"
        "Bei Mailarchiven können keine Daten erfasst werden.",
        0, QString("Hinweis"), vbExclamation);
    waehle(liste, "POST");
    ui.meldung("Sie haben keine Rechte für den Zugriff auf diese Datenbank.", 0, QString("Zugriff verweigert"),
               vbExclamation);
    waehle(liste, "ZWEITES2");
    EXPECT_FALSE(ui.offen());
    // A refused choice puts the list back to the archive still open, and neither the typed text
    // nor the boxes are touched.
    EXPECT_EQ(liste->currentText(), "TESTARCHIV");
    EXPECT_EQ(box(form, 1)->text(), "halb erfasst");
    EXPECT_NE(form->findChild<QLineEdit*>("Text1(6)"), nullptr);

    // A successful switch rebuilds the entry side for the new fields. The half-entered text and
    // the note are dropped, and with two fields no third box may remain from the old archive.
    waehle(liste, "ZWEITES");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(finde<QLabel>(form, "Label4")->text(), "ZWEITES");
    EXPECT_EQ(liste->currentText(), "ZWEITES");
    EXPECT_EQ(box(form, 1)->text(), "");
    EXPECT_EQ(finde<QLabel>(form, "Label1(1)")->text(), "Kunde");
    EXPECT_EQ(finde<QLabel>(form, "Label1(2)")->text(), "Jahr");
    // Searched with findChild, because here a missing box is the expected result.
    EXPECT_EQ(form->findChild<QLineEdit*>("Text1(3)"), nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("Label1(4)"), nullptr);
    EXPECT_EQ(finde<QPlainTextEdit>(form, "Text2")->toPlainText(), "");
    EXPECT_TRUE(finde<QPlainTextEdit>(form, "Text2")->isVisible());
    EXPECT_EQ(capture::globPostkorbdatei, dokument);
    EXPECT_EQ(core::globDBName, "ZWEITES");
    // The new boxes filter by their own types.
    ui.meldung("Bitte nur Ziffern eingeben!  ", 0, QString(" Numerisches Feld! "));
    // Box 2 was Anzahl before and is Jahr now, again a whole number: 2026 goes in and the a brings
    // the message.
    tippe(form, "Text1(2)", "2026a");
    EXPECT_FALSE(ui.offen());
    tippe(form, "Text1(1)", "Schulze");
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());

    EXPECT_EQ(datensaetze(), 1);
    // Counted in the first archive's own file, to show that the document went only to the chosen
    // archive.
    EXPECT_EQ(zeilen(ordner + "/TESTARCHIV.mdb", "SELECT COUNT(*) FROM Archivdaten"), 0);
    {
        dao::Database db = dao::openDatabase(zweites + "/ZWEITES.mdb", kKennwort);
        dao::Recordset rs = db.openRecordset("SELECT Kunde, Jahr, DocTyp FROM Archivdaten", dao::dbOpenSnapshot);
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.value(0).toString(), "Schulze");
        EXPECT_EQ(rs.value(1).toInt(), 2026);
        EXPECT_EQ(rs.value(2).toString(), "JPG");
    }
    // The document itself is kept in DATEN.DAT, apart from the record with its fields, so both are
    // checked.
    EXPECT_EQ(zeilen(zweites + "/DATEN.DAT", "SELECT COUNT(*) FROM Dokumente"), 1);
    EXPECT_FALSE(QFile::exists(dokument));

    // Back again: the next document goes into the first archive with its fields.
    waehle(liste, "TESTARCHIV");
    tippe(form, "Text1(1)", "wieder hier");
    // Box 3 is back with the first archive's fields; it is the Long field Nummer, by which the
    // record is found below.
    tippe(form, "Text1(3)", "42");
    // This files the second and last picture of the inbox, so the closing question comes up and is
    // answered with No.
    ui.meldung(kEnde, vbNo);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(zeilen(ordner + "/TESTARCHIV.mdb", "SELECT COUNT(*) FROM Archivdaten WHERE Nummer = 42"), 1);
    // Still one record: the second filing did not reach the archive chosen before.
    EXPECT_EQ(zeilen(zweites + "/ZWEITES.mdb", "SELECT COUNT(*) FROM Archivdaten"), 1);
}

TEST_F(ErfassungArchivwechsel, EinArchivDasNichtAufgehtLaesstDieFormWieSieWar) {
    // Only the database file goes. The archive stays registered and permitted, so it can still be
    // chosen and fails only on opening.
    QFile::remove(zweites + "/ZWEITES.mdb");
    testhilfe::UiScript ui;
    auto* form = aktiv();
    ASSERT_NE(form, nullptr);
    tippe(form, "Text1(1)", "bleibt");
    ui.meldung("Die Datenbank ZWEITES kann nicht geöffnet werden.", 0, QString("Fehler"), vbExclamation);
    waehle(finde<QComboBox>(form, "Combo1"), "ZWEITES");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(finde<QLabel>(form, "Label4")->text(), "TESTARCHIV");
    EXPECT_EQ(finde<QComboBox>(form, "Combo1")->currentText(), "TESTARCHIV");
    // The failed opening must not leave the new name behind, since the next filing relies on the
    // archive that is still open.
    EXPECT_EQ(core::globDBName, "TESTARCHIV");
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    // Finding "bleibt" in the first archive proves that both the typed text and the connection to
    // that archive outlived the failed switch.
    EXPECT_EQ(zeilen(ordner + "/TESTARCHIV.mdb", "SELECT COUNT(*) FROM Archivdaten WHERE Name = 'bleibt'"), 1);
}

}  // namespace
