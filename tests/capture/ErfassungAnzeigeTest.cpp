/*
 * Runs the capture form against an inbox filled with pictures, page containers, documents, sound
 * and damaged files. A test writes its files, queues the expected messages in a UiScript and calls
 * oeffnen(), which loads the first file by name; from there it clicks the form's buttons. Results
 * are read from the widgets, from the globals the form shares with the main window, and from the
 * INI file and database it writes. Loops that open the form repeatedly close it with xpButton7 and
 * then deliver the pending deferred deletes, because the form exists once. The media tests drive
 * the program-wide sound device without a form.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>

#include <functional>
#include <optional>

#include "Erfassungsumgebung.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/profile/Profile.h"
#include "support/Geduld.h"
#include "support/Grossbild.h"
#include "support/JpegVarianten.h"

using namespace erfassungstest;
using platform::documents::Dokumentansicht;
using platform::imaging::BildControl;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

// Adds to the environment an inbox with one file of each kind and a compact way to compare the
// tool bar.
class ErfassungAnzeige : public Umgebung {
protected:
    // The names sort in the order the test walks through them, with "@" ahead of the letters. The
    // container's pages are 10, 20 and 30 pixels wide, so the width alone tells which page is
    // shown.
    void postkorbFuellen() {
        testhilfe::schreibe(imPostkorb("@13122026223005.STP"),
                            container({pngBytes(10, 8), pngBytes(20, 8), pngBytes(30, 8)}));
        jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
        tiffSchreiben(imPostkorb("b_tiff.tif"), 3);
        pdfSchreiben(imPostkorb("d_doc.pdf"));
        wavSchreiben(imPostkorb("e_ton.wav"), 600);
        testhilfe::schreibe(imPostkorb("f_seite.htm"), "<html><body><p>Lieferschein</p></body></html>");
        testhilfe::schreibe(imPostkorb("g_brief.doc"), "kein Bild");
    }
    // The 24 tool-bar buttons as '1' shown / '0' hidden.
    static QString knoepfe(QWidget* form) {
        // Position n of the string, counted from 1, is Buttons(n): "000000000000110000000000"
        // shows just buttons 13 and 14. isHidden() looks at the button's own state, so a parent
        // that is not on the screen does not turn the result into zeros.
        QString s;
        for (int i = 1; i <= 24; ++i)
            s += finde<QToolButton>(form, QString("Buttons(%1)").arg(i))->isHidden() ? '0' : '1';
        return s;
    }
};

// What the form and the globals must show while one inbox file is open.
struct Ansicht {
    const char* datei;
    const char* anzeige;  // LEAD1, MMBox, Pdf, Html
    // Expected both in globBlattzahl and as the text of Text5.
    int seiten;
    // mehrseitig is true for the three-page TIFF but not for the three-page container, although
    // both report three pages.
    bool bild, medium, fremd, mehrseitig;
    // The extension in capitals; empty for a container.
    const char* docTyp;
    const char* knoepfe;
    int bildbreite;  // width of the page shown in LEAD1, 0: not checked
};

TEST_F(ErfassungAnzeige, ZeigtJedeDateiNachIhrerArt) {
    postkorbFuellen();
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);

    // In inbox order; the buttons follow the previous document where the
    // view leaves them alone.
    const Ansicht erwartet[] = {
        {"@13122026223005.STP", "LEAD1", 3, true, false, false, false, "", "111111111111111100000000", 10},
        {"a_bild.jpg", "LEAD1", 1, true, false, false, false, "JPG", "111111111111111100000000", 64},
        {"b_tiff.tif", "LEAD1", 3, true, false, false, true, "TIF", "111111111111111100000000", 40},
        {"d_doc.pdf", "Pdf", 1, false, false, false, false, "PDF", "000000000000110000000000", 0},
        {"e_ton.wav", "MMBox", 1, false, true, false, false, "WAV", "000000000000100001111001", 0},
        {"f_seite.htm", "Html", 1, false, false, false, false, "HTM", "000000000000100000000000", 0},
        {"g_brief.doc", "LEAD1", 1, false, false, true, false, "DOC", "000000000000100000000000", 0},
    };
    for (const Ansicht& a : erwartet) {
        SCOPED_TRACE(a.datei);
        ASSERT_TRUE(mainwindow::globDokumentGeladen);
        const QString anzeige = QString::fromLatin1(a.anzeige);
        auto* lead1 = finde<BildControl>(form, "LEAD1");
        // Looked up with findChild because the viewer is absent for the other kinds of file, and
        // the null result is itself part of the check.
        auto* browser = form->findChild<Dokumentansicht*>("WebBrowser1(1)");
        EXPECT_EQ(!lead1->isHidden(), anzeige == "LEAD1");
        EXPECT_EQ(!finde<QWidget>(form, "MMBox")->isHidden(), anzeige == "MMBox");
        EXPECT_EQ(browser != nullptr, anzeige == "Pdf" || anzeige == "Html");
        if (browser) {
            EXPECT_FALSE(browser->isHidden());
            EXPECT_EQ(browser->art(), anzeige == "Pdf" ? Dokumentansicht::Art::Pdf : Dokumentansicht::Art::Html);
            // Both sides are made absolute, so a different spelling of the same path does not
            // matter.
            EXPECT_EQ(QFileInfo(browser->datei()).absoluteFilePath(),
                      QFileInfo(imPostkorb(a.datei)).absoluteFilePath());
            if (anzeige == "Html") {
                EXPECT_TRUE(browser->text().contains("Lieferschein"));
            }
        }
        if (a.bildbreite) {
            EXPECT_EQ(lead1->BitmapWidth(), a.bildbreite);
        }
        EXPECT_EQ(core::globBlattzahl, a.seiten);
        EXPECT_EQ(finde<QLineEdit>(form, "Text5")->text(), QString::number(a.seiten));
        EXPECT_EQ(core::globIstBild, a.bild);
        EXPECT_EQ(core::globIstMultimedia, a.medium);
        EXPECT_EQ(core::globIstFremdformat, a.fremd);
        EXPECT_EQ(capture::globMehrseitig, a.mehrseitig);
        EXPECT_EQ(core::globDocTyp, QString::fromLatin1(a.docTyp));
        EXPECT_EQ(knoepfe(form), QString::fromLatin1(a.knoepfe));
        // A container is recorded under its bare name, other files with their full path. The
        // status bar shows the same string followed by two blanks.
        const bool stapel = QString::fromLatin1(a.datei).startsWith('@');
        const QString datei = stapel ? QString::fromLatin1(a.datei) : imPostkorb(a.datei);
        EXPECT_EQ(capture::globPostkorbdatei, datei);
        EXPECT_EQ(mainwindow::frmMDI_instanz()->panel(6)->text(), datei + "  ");
        EXPECT_FALSE(mainwindow::frmMDI_instanz()->panel(6)->isHidden());
        // Paging and zoom belong to pictures; the position display to media.
        EXPECT_EQ(!finde<QWidget>(form, "Picture4")->isHidden(),
                  anzeige != "MMBox" && anzeige != "Pdf" && anzeige != "Html");
        EXPECT_EQ(!finde<QWidget>(form, "Text6")->isHidden(), anzeige == "MMBox");
        EXPECT_EQ(!finde<QCheckBox>(form, "sevCheck1")->isHidden(), a.bild);
        // The slider follows pictures and media; the foreign placeholder leaves it as it was.
        EXPECT_EQ(!finde<QSlider>(form, "Slider1")->isHidden(), a.bild || a.medium);
        if (a.bild) {
            EXPECT_EQ(finde<QSlider>(form, "Slider1")->maximum(), 800);
        }
        if (stapel) {
            // Page 1 lies behind the two header lines (positions from 1).
            const qsizetype kopf = QByteArray("3\r\n").size() + QByteArray::number(pngBytes(10, 8).size()).size() + 2;
            EXPECT_EQ(capture::globSeitenPosition, int32_t(kopf + 1));
            EXPECT_EQ(testhilfe::lies(core::tempOrdner() + "/dummy.pic"), pngBytes(10, 8));
        } else {
            // The container skipped, its page's copy in TEMP is gone.
            EXPECT_FALSE(QFile::exists(core::tempOrdner() + "/dummy.pic"));
        }
        if (a.medium) {
            // The 600 ms tone is open and its length is the slider's range.
            EXPECT_NEAR(core::MMGetLength(), 600, 50);
            EXPECT_EQ(finde<QSlider>(form, "Slider1")->maximum(), core::MMGetLength());
            EXPECT_FALSE(finde<QLabel>(form, "Label5")->isHidden());
        }
        // What the media view opened is closed before the next document.
        if (&a == &erwartet[5]) {
            // Row 5 is the HTML page, the document straight after the sound file, so a length of 0
            // shows that the device was closed on the way.
            EXPECT_EQ(core::MMGetLength(), 0);
        }
        // Queued just before the click on the seventh file, the one that finds no further
        // document.
        if (&a == &erwartet[6])
            ui.meldung(
                "Es befindet sich kein weiteres Dokument im Postkorb.\r\nDer Postkorb-Reset erfolgt jetzt "
                "automatisch.",
                0, QString("Kein weiteres Dokument"), platform::ui::vbInformation);
        klicke(form, "xpButton3");
    }
    // Past the last file the inbox starts again.
    EXPECT_FALSE(ui.offen());
    // The automatic reset has loaded the container again: index 0 and its three pages.
    EXPECT_EQ(capture::globDokumentIndex, 0);
    EXPECT_EQ(capture::globPostkorbdatei, "@13122026223005.STP");
    EXPECT_EQ(finde<QLineEdit>(form, "Text5")->text(), "3");
}

// After a save and after a skip the next page is read and painted under
// the wait pointer too: it ends once the page is on the screen.
TEST_F(ErfassungAnzeige, SanduhrBisDieNaechsteSeiteGemaltIst) {
    // Three files give both steps a successor: saving the first leads to b_bild.jpg, skipping that
    // one to c_bild.jpg.
    for (const char* n : {"a_bild.jpg", "b_bild.jpg", "c_bild.jpg"}) jpegSchreiben(imPostkorb(n), 640, 480);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // On the screen, as the user sees it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->window(), testhilfe::kLangeWarten));
    // Installed on the application, it sees the events of every object in the main thread. It
    // reports paints and hands the event on, so the painting itself still takes place.
    struct Seitenmaler : QObject {
        std::function<void(QObject*)> gemalt;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) gemalt(o);
            return QObject::eventFilter(o, e);
        }
    } seitenmaler;
    // Holds the pointer at the first matching paint. It stays empty if the page was not painted at
    // all, which the loop treats as a failure of its own.
    std::optional<Qt::CursorShape> zeigerBeimMalen;
    QString naechste;
    seitenmaler.gemalt = [&](QObject* o) {
        // A scroll area is painted through its viewport, so a direct child of LEAD1 counts as well
        // as LEAD1 itself.
        const bool seite =
            o->objectName() == QLatin1String("LEAD1") || (o->parent() && o->parent()->objectName() == "LEAD1");
        // The next file's page, not one still due of the file before.
        if (zeigerBeimMalen || !seite || !form->isAncestorOf(qobject_cast<QWidget*>(o)) ||
            capture::globPostkorbdatei != naechste || !finde<BildControl>(form, "LEAD1")->hatBitmap())
            return;
        // Without an override pointer the arrow is recorded, which then fails the comparison with
        // the wait pointer.
        zeigerBeimMalen = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    };
    const struct {
        const char* knopf;
        const char* danach;
    } schritte[] = {{"xpButton2", "b_bild.jpg"}, {"xpButton3", "c_bild.jpg"}};
    for (const auto& s : schritte) {
        SCOPED_TRACE(s.knopf);
        testhilfe::tippe(form, "Text1(1)", "Beleg");
        // The recorder and the expected file are set before the click, because the paint can
        // already happen inside it.
        zeigerBeimMalen.reset();
        naechste = imPostkorb(s.danach);
        qApp->installEventFilter(&seitenmaler);
        klicke(form, s.knopf);
        // A page not painted within the click is painted when events are next handled.
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&seitenmaler);
        EXPECT_FALSE(ui.offen());
        ASSERT_EQ(capture::globPostkorbdatei, imPostkorb(s.danach));
        ASSERT_TRUE(zeigerBeimMalen.has_value());
        EXPECT_EQ(*zeigerBeimMalen, Qt::WaitCursor);
        // Once the page is painted no override may be left, or the wait pointer would stay over
        // the whole program.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(ErfassungAnzeige, LeererPostkorbZeigtNichts) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // With no file waiting, the form opens all the same, but without a document, picture or file
    // name in the status bar.
    EXPECT_FALSE(mainwindow::globDokumentGeladen);
    EXPECT_TRUE(finde<QWidget>(form, "LEAD1")->isHidden());
    EXPECT_TRUE(mainwindow::frmMDI_instanz()->panel(6)->text().isEmpty());
    // Skipping says so and leaves the form without a document; the reset asks nothing.
    ui.meldung("Es befindet sich kein weiteres Dokument im Postkorb.\r\nDer Postkorb-Reset erfolgt jetzt automatisch.",
               0, QString("Kein weiteres Dokument"), platform::ui::vbInformation);
    klicke(form, "xpButton3");
    klicke(form, "xpButton8");
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(mainwindow::globDokumentGeladen);
    ASSERT_NE(capture::Bildanzeige::instanz(), nullptr);
}

TEST_F(ErfassungAnzeige, SplitterUndVolltextfeld) {
    // Set before the form opens, since the full-text box, its label and its button are expected to
    // be visible from the start.
    core::globVolltexterkennung = 1;
    jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
    jpegSchreiben(imPostkorb("b_bild.jpg"), 64, 48);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* text3 = finde<QPlainTextEdit>(form, "Text3");
    EXPECT_FALSE(text3->isHidden());
    EXPECT_FALSE(finde<QWidget>(form, "Label13")->isHidden());
    EXPECT_FALSE(finde<QWidget>(form, "xpButton1")->isHidden());
    // Without a stored position the splitter started at its default, which
    // is the form's own and not a setting.
    EXPECT_EQ(core::globErfassSplitter, 0);
    EXPECT_GE(finde<QWidget>(form, "imgSplitter")->x(), form->width() / 2);
    text3->setPlainText("erkannt");
    // Skipping to the second file empties the recognised text, so it cannot end up with the wrong
    // document.
    klicke(form, "xpButton3");
    EXPECT_EQ(text3->toPlainText(), "");

    // Dragged to the far left it ends at 2500 twips, and the position is stored.
    auto* splitter = finde<QWidget>(form, "imgSplitter");
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 2));
    // Mouse positions are relative to the splitter, so minus its own x and another 50 lands 50
    // pixels left of its parent's edge.
    QTest::mouseMove(splitter, QPoint(-splitter->x() - 50, 2));
    // While dragging, the marker picSplitter moves in place of the splitter and stops at 500
    // twips. The splitter follows on release and has the wider limit of 2500.
    EXPECT_NEAR(finde<QWidget>(form, "picSplitter")->x() * 15, 500, 15);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(-splitter->x() - 50, 2));
    // 2500 twips are 166.67 pixels, which no whole pixel meets, so one pixel of 15 twips is
    // allowed.
    EXPECT_NEAR(splitter->x() * 15, 2500, 15);
    EXPECT_TRUE(finde<QWidget>(form, "picSplitter")->isHidden());
    EXPECT_EQ(core::globErfassSplitter, splitter->x() * 15);
    // The default "Nix" would come back if the entry had not been written, so it cannot be taken
    // for a stored number.
    EXPECT_EQ(platform::profile::GetPrivateProfileString("frmMDI", "ErfassSplitter", "Nix", core::archivIni()),
              QString::number(splitter->x() * 15));
    // The entry side starts 40 twips right of the splitter, which is again a fraction of a pixel.
    EXPECT_NEAR(finde<QWidget>(form, "Scroller1")->x() * 15, splitter->x() * 15 + 40, 15);
    // The boxes follow the entry side's width, ending inside its visible
    // part beside the scroll bar.
    auto* scroller = finde<QScrollArea>(form, "Scroller1");
    const int seite = scroller->width() * 15;
    for (const char* box : {"Text1(1)", "Text2"}) {
        QWidget* b = finde<QWidget>(form, box);
        // The boxes take the width of the entry side less 2600 twips, within 300 twips, or 20
        // pixels.
        EXPECT_NEAR(b->width() * 15, seite - 2600, 300) << box;
        EXPECT_LE(b->x() + b->width(), scroller->viewport()->width()) << box;
    }

    // The form exists once: opening it again brings the same window forward.
    EXPECT_TRUE(core::Fenster_oeffnen("Bildanzeige"));
    EXPECT_EQ(capture::Bildanzeige::instanz(), form);
    EXPECT_EQ(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().size(), 1);

    // The unload keeps the splitter in Verwaltung.mdb.
    const int links = splitter->x() * 15;
    // Closing triggers the write to the database, so the table is opened after this click.
    klicke(form, "xpButton7");
    dao::Database db = dao::openDatabase(core::verwaltungMdb(), kKennwort);
    dao::Recordset rs = db.openRecordset("Bildanzeige", dao::dbOpenTable);
    ASSERT_FALSE(rs.eof());
    EXPECT_DOUBLE_EQ(rs.value("SplitterPos").toDouble(), links);
    // Files were waiting: "Erfassen" shows it.
    EXPECT_EQ(finde<QToolButton>(mainwindow::frmMDI_instanz(), "xpButton3")->property("backcolor").toUInt(),
              mainwindow::kPostkorbVoll);
}

TEST_F(ErfassungAnzeige, BeschaedigterStapelMeldetFehler) {
    // The count promises three pages, the file holds one and a half.
    QByteArray kaputt = container({pngBytes(10, 8), pngBytes(20, 8)});
    // The first byte is the page count, changed here from 2 to 3. Cutting 40 bytes afterwards
    // damages the second page and leaves the first whole.
    kaputt.replace(0, 1, "3");
    kaputt.chop(40);
    testhilfe::schreibe(imPostkorb("@01012026000000.STP"), kaputt);
    testhilfe::UiScript ui;
    ui.meldung("Es ist folgender Fehler aufgetreten: 321 - ", 0, QString("Fehler"), platform::ui::vbCritical);
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(ui.offen());
    // No page is shown, not even the intact first one.
    EXPECT_FALSE(finde<BildControl>(form, "LEAD1")->hatBitmap());
}

TEST_F(ErfassungAnzeige, EinEingabefeldJeBenutzerfeld) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // One expected entry box, in field order. The field type decides the length limit and the tool
    // tip; for text fields the limit is the field's own size.
    struct Box {
        const char* caption;
        const char* typ;
        int maxLaenge;
        const char* tooltip;
    };
    // Bild, Erledigt (Yes/No) and Gewicht (Double) get no box and use up no index.
    const Box boxen[] = {
        {"Name", "Text", 40, "Doppelklick für Text-Schnellerfassung"},
        {"Anzahl", "Integer", 5, ""},
        {"Nummer", "Long", 10, ""},
        {"Betrag", "Currency", 16, "Währungsfeld - Beträge mit zwei Dezimalstellen"},
        {"Datum", "Datum", 10, "Datumsfeld - Datum im Format TT.MM.JJJJ"},
        {"Bemerkung", "Text", 30, "Doppelklick für Text-Schnellerfassung"},
    };
    int i = 0;
    for (const Box& b : boxen) {
        ++i;
        SCOPED_TRACE(b.caption);
        auto* box = finde<QLineEdit>(form, QString("Text1(%1)").arg(i));
        auto* label = finde<QLabel>(form, QString("Label1(%1)").arg(i));
        // Both pointers are used below, so a missing widget has to end the test here.
        ASSERT_TRUE(box && label);
        EXPECT_EQ(label->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(box->maxLength(), b.maxLaenge);
        EXPECT_EQ(box->toolTip(), QString::fromUtf8(b.tooltip));
        // Field types are stored under the number of the box, not the position of the field in the
        // table.
        EXPECT_EQ(core::globFeldtypen.value(i), QString::fromLatin1(b.typ));
        EXPECT_FALSE(box->isHidden());
        // 585 and 630 twips for the first row, 435 twips further per row.
        EXPECT_EQ(box->y() * 15, 585 + (i - 1) * 435);
        EXPECT_EQ(label->y() * 15, 630 + (i - 1) * 435);
    }
    // After six boxes, label 7 belongs to the notes field, which takes the place of a seventh row
    // at 585 + 6 * 435 = 3195 twips.
    EXPECT_EQ(form->findChild<QLineEdit*>("Text1(7)"), nullptr);
    EXPECT_EQ(finde<QLabel>(form, "Label1(7)")->text(), "Notizen");
    auto* text2 = finde<QPlainTextEdit>(form, "Text2");
    EXPECT_FALSE(text2->isHidden());
    EXPECT_EQ(text2->y() * 15, 585 + 6 * 435);
    EXPECT_EQ(core::globMaximalSize, 700000);
    EXPECT_EQ(finde<QLabel>(form, "Label4")->text(), "TESTARCHIV");
    EXPECT_EQ(finde<QComboBox>(form, "Combo1")->count(), 1);
}

// The same tests' environment with an archive that has no user fields.
class ErfassungOhneFelder : public ErfassungAnzeige {
protected:
    QList<Feld> felder() const override { return {}; }
};

// With no boxes above it, the notes field moves up to the first row and its label takes number 1.
TEST_F(ErfassungOhneFelder, NurDasNotizfeld) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLineEdit*>("Text1(1)"), nullptr);
    EXPECT_EQ(finde<QLabel>(form, "Label1(1)")->text(), "Notizen");
    EXPECT_EQ(finde<QPlainTextEdit>(form, "Text2")->y() * 15, 585);
}

TEST_F(ErfassungAnzeige, MenuesUndLeisteNurAusserhalbDerErfassung) {
    struct Fall {
        bool leisteAn;     // tool bar visible when capture begins
        bool leisteMenue;  // "Funktionsleiste eingeschaltet" ticked
    };
    const char* const menues[] = {"mnuFileTop",    "mnuEditTop",     "mnuAnsicht", "mnuAdministration",
                                  "mnuMailarchiv", "mnuHilfsmittel", "mnuHelpTop", "mnuFensterliste"};
    // The tool bar's menu item starts ticked.
    EXPECT_TRUE(finde<QAction>(mainwindow::frmMDI_instanz(), "Leiste(1)")->isChecked());
    // The two flags act at different times. The tool bar's visibility on opening decides whether
    // the menus are hidden during capture; the tick decides whether the bar is shown afterwards.
    // In the second case a bar that was hidden before is therefore visible after closing.
    for (const Fall f : {Fall{true, true}, Fall{false, true}, Fall{true, false}}) {
        SCOPED_TRACE(testing::Message() << f.leisteAn << f.leisteMenue);
        auto* hf = mainwindow::frmMDI_instanz();
        auto* picture1 = finde<QWidget>(hf, "Picture1");
        // The form evaluates this state when it opens, so it is set first.
        picture1->setVisible(f.leisteAn);
        finde<QAction>(hf, "Leiste(1)")->setChecked(f.leisteMenue);
        testhilfe::UiScript ui;
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(capture::globErfassungOffen);
        EXPECT_TRUE(picture1->isHidden());
        for (const char* m : menues) EXPECT_EQ(finde<QMenu>(hf, m)->menuAction()->isVisible(), !f.leisteAn) << m;
        klicke(form, "xpButton7");
        // Deferred deletes are normally carried out by the event loop. Here they are delivered by
        // hand, so that the form is really gone before instanz() is checked and the next case
        // opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
        EXPECT_FALSE(capture::globErfassungOffen);
        EXPECT_EQ(!picture1->isHidden(), f.leisteMenue);
        for (const char* m : menues) EXPECT_TRUE(finde<QMenu>(hf, m)->menuAction()->isVisible()) << m;
        EXPECT_TRUE(hf->panel(6)->isHidden());
    }
}

TEST(ErfassungMedien, GeraetetypNachEndung) {
    struct Fall {
        const char* datei;
        const char* typ;
        bool bild;
    };
    // Upper and lower case count the same. An unknown extension falls back to MPEGVideo without a
    // picture, and a name without a dot gives an empty type.
    const Fall faelle[] = {{"a.mp3", "MPEGVideo", false},  {"a.WAV", "waveaudio", false}, {"a.mid", "Sequencer", false},
                           {"a.wma", "MPEGVideo2", false}, {"a.avi", "AVIVideo", true},   {"a.mpeg", "MPEGVideo", true},
                           {"a.wmv", "MPEGVideo", true},   {"a.MP4", "MPEGVideo", true},  {"a.mov", "MPEGVideo", true},
                           {"a.webm", "MPEGVideo", true},  {"a.xyz", "MPEGVideo", false}, {"ohnepunkt", "", false}};
    for (const Fall& f : faelle) {
        // Preset to the opposite of the expected value, so a function that never wrote to it would
        // fail.
        bool bild = !f.bild;
        EXPECT_EQ(core::MMDeviceType(f.datei, bild), QString::fromLatin1(f.typ)) << f.datei;
        EXPECT_EQ(bild, f.bild) << f.datei;
    }
    // Parts of a second are dropped: 83500 ms are 83 s, shown as 01:23, and 59999 ms stay at
    // 00:59. Minutes run on past 59, so 6000000 ms give 100:00.
    for (const auto& [ms, text] :
         {std::pair{83500, "01:23"}, {0, "00:00"}, {59999, "00:59"}, {60000, "01:00"}, {6000000, "100:00"}})
        EXPECT_EQ(core::MMTimeText(ms), QString::fromLatin1(text));
    core::MMClose();
    EXPECT_EQ(core::MMGetPosition(), 0);
}

}  // namespace

namespace {

TEST_F(ErfassungAnzeige, HoechstensHundertArchiveImArchivfeld) {
    {
        // The block releases the connection before the form opens the same database.
        dao::Database db = dao::openDatabase(core::verwaltungMdb(), kKennwort);
        // One transaction commits the 101 inserts together.
        db.beginTrans();
        for (int i = 0; i < 101; ++i)
            db.execute("INSERT INTO Datenbanken (Suchpfad, Datenbankname, Datenbanktyp) VALUES (?, ?, 'Normal')",
                       {QString("/nirgends/A%1").arg(i), QString("A%1").arg(i)});
        db.commitTrans();
    }
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* combo = finde<QComboBox>(form, "Combo1");
    // With TESTARCHIV there are 102 archives. The first entry is TESTARCHIV and entry n is A(n-1),
    // so the hundredth, at index 99, is A98.
    ASSERT_EQ(combo->count(), 100);
    EXPECT_EQ(combo->itemText(0), "TESTARCHIV");
    EXPECT_EQ(combo->itemText(99), "A98");
    // The path list runs parallel to the combo box, so index 1 is the path of A0.
    EXPECT_EQ(form->DBPfade.value(1), "/nirgends/A0");
}

TEST_F(ErfassungAnzeige, ZuruecksetzenNachEinfuegen) {
    jpegSchreiben(imPostkorb("b_bild.jpg"), 64, 48);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // As the paste from the clipboard leaves the button bar.
    finde<QWidget>(form, "xpButton2")->hide();
    finde<QWidget>(form, "xpButton9")->show();
    // Arrives while the form is open and sorts ahead of the file shown, so it appears only if the
    // reset reads the inbox again.
    jpegSchreiben(imPostkorb("a_eingefuegt.jpg"), 32, 16);
    klicke(form, "xpButton9");
    EXPECT_FALSE(finde<QWidget>(form, "xpButton2")->isHidden());
    EXPECT_TRUE(finde<QWidget>(form, "xpButton9")->isHidden());
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a_eingefuegt.jpg"));
    // A width of 32 proves that the new picture itself was loaded, since the earlier one is 64
    // wide.
    EXPECT_EQ(finde<BildControl>(form, "LEAD1")->BitmapWidth(), 32);
}

TEST_F(ErfassungAnzeige, HauptfensterKommtZurueckAuchWennDasEntladenScheitert) {
    auto* hf = mainwindow::frmMDI_instanz();
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(finde<QWidget>(hf, "Picture1")->isHidden());
    // Verwaltung.mdb gone: the splitter position cannot be stored.
    dao::closeAll(form);
    const QString verwaltung = core::verwaltungMdb();
    ASSERT_TRUE(QFile::rename(verwaltung, verwaltung + ".weg"));
    klicke(form, "xpButton7");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(QFile::rename(verwaltung + ".weg", verwaltung));
    EXPECT_FALSE(ui.offen());
    // The failed write must not stop the rest of the unload: the form is gone, the capture flag is
    // cleared, and tool bar, menus and status bar are as they are outside capture.
    EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    EXPECT_FALSE(capture::globErfassungOffen);
    EXPECT_FALSE(finde<QWidget>(hf, "Picture1")->isHidden());
    for (const char* m : {"mnuFileTop", "mnuHelpTop", "mnuFensterliste"})
        EXPECT_TRUE(finde<QMenu>(hf, m)->menuAction()->isVisible()) << m;
    EXPECT_TRUE(hf->panel(6)->isHidden());
}

TEST_F(ErfassungAnzeige, OptionsfelderNachDenEinstellungen) {
    struct Fall {
        int zonal, auto_, notiz;
    };
    // These settings are program-wide globals and outlive the test, so their values are kept and
    // put back at the end.
    const int vorher[] = {core::globZonaleOCR, core::globAutoText, core::globNotizAutoText};
    // The second case is the reverse of the first, so each box is seen both ticked and cleared.
    for (const Fall f : {Fall{1, 0, 1}, Fall{0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << f.zonal << f.auto_ << f.notiz);
        core::globZonaleOCR = f.zonal;
        core::globAutoText = f.auto_;
        core::globNotizAutoText = f.notiz;
        testhilfe::UiScript ui;
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(finde<QCheckBox>(form, "sevCheck2")->isChecked(), f.zonal == 1);
        EXPECT_EQ(finde<QCheckBox>(form, "sevCheck3")->isChecked(), f.auto_ == 1);
        EXPECT_EQ(finde<QCheckBox>(form, "sevCheck4")->isChecked(), f.notiz == 1);
        klicke(form, "xpButton7");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    core::globZonaleOCR = vorher[0];
    core::globAutoText = vorher[1];
    core::globNotizAutoText = vorher[2];
}

// An archive whose text field "bild" differs from the system field "Bild" in case alone, next to a
// Single field, which gets no box.
class ErfassungNamensfelder : public ErfassungAnzeige {
protected:
    QList<Feld> felder() const override {
        // The engine's names ignore case, so "bild" stands for the lower-case spellings.
        return {{"bild", dao::dbText, 20}, {"Wert", dao::dbSingle}, {"Lang", dao::dbText, 254}};
    }
};

// System names are matched exactly, so "bild" gets a box. "Wert" gets none and uses up no number,
// which makes "Lang" the second box and the notes label the third.
TEST_F(ErfassungNamensfelder, NurDieGenauenSystemnamenEntfallen) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(finde<QLabel>(form, "Label1(1)")->text(), "bild");
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(1)")->maxLength(), 20);
    EXPECT_EQ(finde<QLabel>(form, "Label1(2)")->text(), "Lang");
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(2)")->maxLength(), 254);
    EXPECT_EQ(form->findChild<QLineEdit*>("Text1(3)"), nullptr);
    EXPECT_EQ(finde<QLabel>(form, "Label1(3)")->text(), "Notizen");
}

TEST_F(ErfassungAnzeige, UnlesbareDateienMeldenFehler) {
    struct Fall {
        const char* datei;
        QByteArray inhalt;
        const char* meldung;
    };
    // The queued texts are beginnings of the real messages. An empty container is reported as
    // error 321; for the broken JPEG no number is fixed here.
    const Fall faelle[] = {
        {"@01012026000000.STP", QByteArray(), "Es ist folgender Fehler aufgetreten: 321 - "},
        {"kaputt.jpg", QByteArray("kein JPEG"), "Es ist folgender Fehler aufgetreten: "},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        testhilfe::schreibe(imPostkorb(f.datei), f.inhalt);
        testhilfe::UiScript ui;
        ui.meldung(f.meldung, 0, QString("Fehler"), platform::ui::vbCritical);
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(ui.offen());
        EXPECT_FALSE(finde<BildControl>(form, "LEAD1")->hatBitmap());
        // The file stays in the inbox and the form goes on.
        EXPECT_TRUE(QFile::exists(imPostkorb(f.datei)));
        klicke(form, "xpButton7");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
        // Removed so that the next case finds its own file as the only one in the inbox.
        QFile::remove(imPostkorb(f.datei));
    }
}

// A JPEG whose data is cut short or corrupt (cut right after its header,
// part-way, scan bytes overwritten) is refused with the message a damaged
// picture gets, as a damaged PNG is: no page shown, the inbox file as it
// was.
TEST_F(ErfassungAnzeige, BeschaedigteJpegsWerdenAbgewiesen) {
    for (const bool progressiv : {false, true}) {
        // The undamaged picture from which the broken variants are made, once as a baseline and
        // once as a progressive JPEG.
        const QByteArray heil = testhilfe::jpegVariante({"farbe", JCS_RGB, progressiv}, 480, 360);
        ASSERT_FALSE(heil.isEmpty());
        for (const auto& [name, bytes] : testhilfe::beschaedigteJpegs(heil)) {
            SCOPED_TRACE(std::string(progressiv ? "progressiv " : "") + name);
            testhilfe::schreibe(imPostkorb("kaputt.jpg"), bytes);
            testhilfe::UiScript ui;
            ui.meldung("Das Bild kaputt.jpg ist beschädigt oder kann nicht gelesen werden.", 0, QString("Fehler"),
                       platform::ui::vbCritical);
            auto* form = oeffnen();
            ASSERT_NE(form, nullptr);
            EXPECT_FALSE(ui.offen());
            EXPECT_FALSE(finde<BildControl>(form, "LEAD1")->hatBitmap());
            // The file must still hold the same damaged bytes: refusing it neither repairs nor
            // truncates it.
            EXPECT_EQ(testhilfe::lies(imPostkorb("kaputt.jpg")), bytes);
            klicke(form, "xpButton7");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QFile::remove(imPostkorb("kaputt.jpg"));
        }
    }
}

// A large honest scan (10,000 x 14,000 in colour, 560 MB decoded) is shown,
// fitted, from a copy reduced for the screen: memory stays near what is
// shown. Zoom and coordinates stay those of the file's page.
TEST_F(ErfassungAnzeige, GrossesBildWirdVerkleinertGezeigt) {
    // The test depends on a meaningful reading of peak memory and is skipped where the build
    // cannot give one.
    if (!testhilfe::kSpitzenspeicherAussagekraeftig) GTEST_SKIP() << testhilfe::kOhneSpeichergrenze;
    ASSERT_TRUE(testhilfe::grossesTiff(imPostkorb("a_scan.tif"), 10000, 14000));
    // Reset after the file is written, so that producing it does not count towards the peak.
    ASSERT_TRUE(testhilfe::spitzenspeicherZuruecksetzen());
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(ui.offen());
    auto* lead = finde<BildControl>(form, "LEAD1");
    ASSERT_TRUE(lead->hatBitmap());
    // Decoding the whole page at four bytes per pixel would take 560 MB, so staying below 400
    // rules that out.
    EXPECT_LT(testhilfe::spitzenspeicherMB(), 400);
    // BitmapWidth and BitmapHeight give the size in the file, while bild() is the reduced copy, at
    // most 4096 pixels high.
    EXPECT_EQ(lead->BitmapWidth(), 10000);
    EXPECT_EQ(lead->BitmapHeight(), 14000);
    EXPECT_LE(lead->bild().height(), 4096);
    // One pixel is allowed for rounding when the page is fitted to the view.
    EXPECT_LE(lead->bildRechteck().width(), lead->viewport()->width() + 1);
    EXPECT_LT(lead->ZoomFactor(), 10);
    // The bands of the page are where they are in the file.
    const QColor oben = lead->bild().pixelColor(5, 5), unten = lead->bild().pixelColor(5, lead->bild().height() - 5);
    EXPECT_NEAR(oben.red(), 40, 3);
    EXPECT_NEAR(oben.green(), 200, 3);
    // The last band has a red value of 40 + 13 * 14 = 222 against 40 at the top, so a page shown
    // upside down would fail. The margin of 3 covers the rescaling.
    EXPECT_NEAR(unten.red(), 40 + 13 * 14, 3);
}

// A crafted file of a few bytes claiming 100,000 x 100,000 pixels is refused
// from its header with a message that names it, before anything large is
// allocated, and stays in the inbox as it was.
TEST_F(ErfassungAnzeige, BildbombeWirdAbgewiesen) {
    if (!testhilfe::kSpitzenspeicherAussagekraeftig) GTEST_SKIP() << testhilfe::kOhneSpeichergrenze;
    struct Fall {
        const char* datei;
        // Creates the file at the given path and reports success, so that writers with and without
        // a result fit into one table.
        std::function<bool(const QString&)> schreiben;
    };
    const Fall faelle[] = {
        {"bombe.tif", [](const QString& p) { return testhilfe::tiffBombe(p, 100000, 100000); }},
        {"bombe.png",
         [](const QString& p) {
             testhilfe::schreibe(p, testhilfe::pngBombe(100000, 100000));
             return true;
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        ASSERT_TRUE(f.schreiben(imPostkorb(f.datei)));
        const QByteArray vorher = testhilfe::lies(imPostkorb(f.datei));
        ASSERT_TRUE(testhilfe::spitzenspeicherZuruecksetzen());
        testhilfe::UiScript ui;
        ui.meldung(QString(f.datei) + " ist mit 100000 × 100000 Bildpunkten zu groß und wird nicht geöffnet.", 0,
                   QString("Fehler"), platform::ui::vbCritical);
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(ui.offen());
        // At four bytes per pixel the claimed size would need 40 GB; the limit shows that the
        // refusal came before decoding.
        EXPECT_LT(testhilfe::spitzenspeicherMB(), 400);
        EXPECT_FALSE(finde<BildControl>(form, "LEAD1")->hatBitmap());
        EXPECT_EQ(testhilfe::lies(imPostkorb(f.datei)), vorher);
        klicke(form, "xpButton7");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(imPostkorb(f.datei));
    }
}

TEST(ErfassungMedien, EinGeraetFuerDasGanzeProgramm) {
    QTemporaryDir dir;
    const QString kurz = dir.filePath("kurz.wav"), lang = dir.filePath("lang.wav");
    wavSchreiben(kurz, 400);
    wavSchreiben(lang, 1200);
    // The device is shared by the whole process, so anything an earlier test left open is closed
    // first.
    core::MMClose();
    core::MMOpen(kurz, 0L);
    EXPECT_NEAR(core::MMGetLength(), 400, 50);
    EXPECT_FALSE(core::globMMVideo);
    // A second open while one is open fails; the first stays.
    core::MMOpen(lang, 0L);
    EXPECT_NEAR(core::MMGetLength(), 400, 50);
    core::MMPlay(0);
    core::MMPause();
    core::MMStop();
    // Play, pause and stop run back to back, so the exact position is not predictable; it just may
    // not lie beyond the tone's 400 ms.
    EXPECT_LE(core::MMGetPosition(), 400);
    core::MMClose();
    EXPECT_EQ(core::MMGetLength(), 0);
    // After the close, the file refused before can be opened, so the earlier refusal was due to
    // the busy device and not to the file.
    core::MMOpen(lang, 0L);
    EXPECT_NEAR(core::MMGetLength(), 1200, 50);
    core::MMClose();
    // A file that cannot be played leaves nothing open.
    testhilfe::schreibe(dir.filePath("kaputt.wav"), "kein Ton");
    core::MMOpen(dir.filePath("kaputt.wav"), 0L);
    EXPECT_EQ(core::MMGetLength(), 0);
    core::MMOpen(dir.filePath("fehlt.wav"), 0L);
    EXPECT_EQ(core::MMGetLength(), 0);
    core::MMClose();
}

TEST_F(ErfassungAnzeige, SplitterAufBreitemBildschirmBleibtImZahlbereich) {
    // 2400 pixels are 36,000 twips: more than the stored whole number holds.
    mainwindow::frmMDI_instanz()->resize(2400, 900);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // Makes sure that the target at 2250 pixels lies inside the form; otherwise the drag would
    // test a different limit.
    ASSERT_GT(form->width(), 2300);
    auto* splitter = finde<QWidget>(form, "imgSplitter");
    // Relative to the splitter's position before the drag. The goal of 2250 pixels is 33,750
    // twips, beyond the 32,767 a signed 16-bit number can hold.
    const int ziel = 2250 - splitter->x();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(splitter, QPoint(ziel, 2));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(ziel, 2));
    // The splitter itself goes where it was dragged. Only the stored value is capped, in the
    // global as well as in the INI file.
    EXPECT_GT(splitter->x() * 15, 32767);
    EXPECT_EQ(core::globErfassSplitter, 32767);
    EXPECT_EQ(platform::profile::GetPrivateProfileString("frmMDI", "ErfassSplitter", "Nix", core::archivIni()),
              "32767");
}

}  // namespace
