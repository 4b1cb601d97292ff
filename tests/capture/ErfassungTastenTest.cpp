// The capture form's keys and page commands on what the inbox holds: the
// function keys, F5 and F6, container pages and the jump frame, the picture
// keys.
#include "Erfassungsspeichern.h"

using namespace erfassungstest;
using platform::imaging::BildControl;
using platform::ui::vbCritical;
using platform::ui::vbExclamation;
using platform::ui::vbInformation;
using platform::ui::vbNo;
using platform::ui::vbYes;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

TEST_F(ErfassungSpeichern, FunktionstastenSteuernDieForm) {
    tiffSchreiben(imPostkorb("b_tiff.tif"), 3);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    auto* box = finde<QLineEdit>(form, "Text1(1)");
    auto* lead1 = finde<BildControl>(form, "LEAD1");
    auto* text4 = finde<QLineEdit>(form, "Text4");
    // Page 2 of this container is no picture: paging to it reports the failure.
    ui.meldung("Es ist folgender Fehler aufgetreten: 2000", 0, QString("Fehler"), vbExclamation);
    QTest::keyClick(box, Qt::Key_F5);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(core::globSeite, 2);
    QTest::keyClick(box, Qt::Key_F6);
    EXPECT_EQ(core::globSeite, 1);
    // F2 opens the archive chooser; cancelled, it changes nothing.
    ui.dialog("DBAuswahl", [](QDialog& d) { klicke(&d, "xpButton1"); });
    QTest::keyClick(box, Qt::Key_F2);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(text4->text(), "1");
    EXPECT_EQ(lead1->BitmapWidth(), 10);

    // Image keys on page 1.
    QTest::keyClick(box, Qt::Key_F7);
    EXPECT_EQ(lead1->FitMode(), BildControl::FitSeite);
    QTest::keyClick(box, Qt::Key_F12);
    EXPECT_EQ(lead1->FitMode(), BildControl::FitZoom);
    lead1->setZoomFactor(100);
    QTest::keyClick(box, Qt::Key_F12);
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), 105);
    QTest::keyClick(box, Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), 100);
    // The zoom stays inside the slider's range of 5 to 800.
    lead1->setZoomFactor(5);
    QTest::keyClick(box, Qt::Key_F11);
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), 5);
    lead1->setZoomFactor(798);
    QTest::keyClick(box, Qt::Key_F12);
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), 800);
    const QImage vorher = lead1->bild().copy();
    QTest::keyClick(box, Qt::Key_F9);
    EXPECT_EQ(lead1->bild().convertToFormat(QImage::Format_RGB32),
              vorher.mirrored(false, true).convertToFormat(QImage::Format_RGB32));
    QTest::keyClick(box, Qt::Key_F8);
    EXPECT_EQ(lead1->BitmapWidth(), 8);
    EXPECT_EQ(lead1->BitmapHeight(), 10);

    // Skip, skip: the TIFF pages with its own counter.
    QTest::keyClick(box, Qt::Key_F3);
    EXPECT_EQ(capture::globDokumentIndex, 1);
    EXPECT_EQ(lead1->BitmapWidth(), 64);
    QTest::keyClick(box, Qt::Key_F3);
    EXPECT_EQ(capture::globDokumentIndex, 2);
    for (const auto& [taste, seite, breite] : {std::tuple{Qt::Key_F5, "2", 50},
                                               {Qt::Key_F5, "3", 60},
                                               {Qt::Key_F5, "3", 60},
                                               {Qt::Key_F6, "2", 50},
                                               {Qt::Key_F6, "1", 40},
                                               {Qt::Key_F6, "1", 40}}) {
        QTest::keyClick(box, taste);
        EXPECT_EQ(text4->text(), QString::fromLatin1(seite));
        EXPECT_EQ(form->nSeite, QString::fromLatin1(seite).toInt());
        EXPECT_EQ(core::globSeite, 1);
        EXPECT_EQ(lead1->BitmapWidth(), breite);
    }
    // F4 resets to the first file; F10 and Ctrl+Enter save (here: refused).
    QTest::keyClick(box, Qt::Key_F4);
    EXPECT_EQ(capture::globDokumentIndex, 0);
    EXPECT_EQ(lead1->BitmapWidth(), 10);
    box->clear();
    ui.meldung(kLeer).meldung(kLeer);
    QTest::keyClick(box, Qt::Key_F10);
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(ui.offen());
    // Esc ends the capture from any control; files wait in the inbox.
    QTest::keyClick(finde<QWidget>(form, "Text2"), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    EXPECT_EQ(finde<QToolButton>(mainwindow::frmMDI_instanz(), "xpButton3")->property("backcolor").toUInt(),
              mainwindow::kPostkorbVoll);
}

// F1 tells what F5 and F6 do, and the keys do just that.
TEST_F(ErfassungSpeichern, F5UndF6TunWasDasHilfefensterSagt) {
    QFile::remove(imPostkorb(kStapel));
    QFile::remove(imPostkorb("a_bild.jpg"));
    tiffSchreiben(imPostkorb("a_tiff.tif"), 3);
    mainwindow::Fenster_anmelden();
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* box = finde<QLineEdit>(form, "Text1(1)");
    auto* text4 = finde<QLineEdit>(form, "Text4");
    QMap<QString, QString> sagt;  // "F5" -> "Seite vor"
    ui.dialog("Funktionstasten", [&](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>()) {
            const QString t = l->text();
            const int punkte = t.indexOf("..");
            if (punkte > 0) sagt[t.left(punkte)] = t.mid(t.lastIndexOf('.') + 1);
        }
        QTest::keyClick(&d, Qt::Key_Return);
    });
    QTest::keyClick(box, Qt::Key_F1);
    ASSERT_FALSE(ui.offen());
    const QMap<QString, int> schritt{{"Seite vor", 1}, {"Seite zurück", -1}};
    ASSERT_TRUE(schritt.contains(sagt.value("F5"))) << sagt.value("F5").toStdString();
    ASSERT_TRUE(schritt.contains(sagt.value("F6"))) << sagt.value("F6").toStdString();
    // From the middle page, so that each key can move either way.
    klicke(form, "xpButton5");
    ASSERT_EQ(text4->text(), "2");
    for (const auto& [taste, name] : {std::pair{Qt::Key_F5, "F5"}, std::pair{Qt::Key_F6, "F6"}}) {
        SCOPED_TRACE(name);
        const int vorher = text4->text().toInt();
        QTest::keyClick(box, taste);
        EXPECT_EQ(text4->text().toInt(), vorher + schritt.value(sagt.value(name)));
    }
    EXPECT_TRUE(ui.meldungen().empty());
}

TEST_F(ErfassungSpeichern, ContainerseitenUndSprungrahmen) {
    // Every page a picture, of its own width.
    testhilfe::schreibe(imPostkorb(kStapel), container({zweifarbig(10, 8), zweifarbig(20, 8), zweifarbig(30, 8)}));
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    auto* lead1 = finde<BildControl>(form, "LEAD1");
    auto* text4 = finde<QLineEdit>(form, "Text4");
    auto* box = finde<QLineEdit>(form, "Text1(1)");
    for (const auto& [taste, seite, breite] : {std::tuple{Qt::Key_F6, "1", 10},
                                               {Qt::Key_F5, "2", 20},
                                               {Qt::Key_F5, "3", 30},
                                               {Qt::Key_F5, "3", 30},
                                               {Qt::Key_F6, "2", 20}}) {
        QTest::keyClick(box, taste);
        EXPECT_EQ(text4->text(), QString::fromLatin1(seite));
        EXPECT_EQ(core::globSeite, QString::fromLatin1(seite).toInt());
        EXPECT_EQ(form->nSeite, 1);
        EXPECT_EQ(lead1->BitmapWidth(), breite);
    }
    EXPECT_EQ(testhilfe::lies(core::tempOrdner() + "/dummy.pic"), zweifarbig(20, 8));

    auto* frame4 = finde<QGroupBox>(form, "Frame4");
    QTest::mouseClick(text4, Qt::LeftButton);
    ASSERT_FALSE(frame4->isHidden());
    auto* text7 = finde<QLineEdit>(form, "Text7");
    QTest::keyClicks(text7, "a:9x");
    EXPECT_EQ(text7->text(), "9");
    // Beyond the count: said, and the frame stays open.
    ui.meldung("Eine Seite 9 gibt es nicht: das Dokument hat 3 Seiten.", 0, QString("Springe zu Seite"), vbExclamation);
    klicke(form, "xpButton10");
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(frame4->isHidden());
    text7->clear();
    klicke(form, "xpButton10");  // empty: stays open
    EXPECT_FALSE(frame4->isHidden());
    QTest::keyClicks(text7, "12345");
    EXPECT_EQ(text7->text(), "1234");
    text7->clear();
    QTest::keyClicks(text7, "3");
    QTest::keyClick(text7, Qt::Key_Return);
    EXPECT_TRUE(frame4->isHidden());
    EXPECT_EQ(text4->text(), "3");
    EXPECT_EQ(lead1->BitmapWidth(), 30);

    // After a save the next container starts at page 1.
    testhilfe::schreibe(imPostkorb("@14122026000000.STP"), container({zweifarbig(11, 8), zweifarbig(21, 8)}));
    tippe(form, "Text1(1)", "gesprungen");
    klicke(form, "xpButton2");
    EXPECT_EQ(capture::globPostkorbdatei, "@14122026000000.STP");
    EXPECT_EQ(text4->text(), "1");
    QTest::keyClick(box, Qt::Key_F5);
    EXPECT_EQ(text4->text(), "2");
    EXPECT_EQ(lead1->BitmapWidth(), 21);

    // A single page opens no jump frame.
    QTest::keyClick(box, Qt::Key_F3);
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a_bild.jpg"));
    QTest::mouseClick(text4, Qt::LeftButton);
    EXPECT_TRUE(frame4->isHidden());
}

TEST_F(ErfassungSpeichern, BildtastenNurBeiEinemBild) {
    QFile::remove(imPostkorb(kStapel));
    pdfSchreiben(imPostkorb("d_doc.pdf"));
    int hilfe = 0;
    core::Fenster_registrieren("Funktionstasten", [&] {
        ++hilfe;
        return true;
    });
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* box = finde<QLineEdit>(form, "Text1(1)");
    auto* lead1 = finde<BildControl>(form, "LEAD1");
    QTest::keyClick(box, Qt::Key_F3);
    ASSERT_EQ(capture::globPostkorbdatei, imPostkorb("d_doc.pdf"));
    // The picture of the JPEG is still in the hidden control: the keys leave it alone.
    ASSERT_TRUE(lead1->hatBitmap());
    const QImage bild = lead1->bild().copy();
    const double zoom = lead1->ZoomFactor();
    const auto modus = lead1->FitMode();
    for (const Qt::Key taste : {Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F11, Qt::Key_F12}) {
        SCOPED_TRACE(taste);
        QTest::keyClick(box, taste);
        EXPECT_EQ(lead1->bild(), bild);
        EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), zoom);
        EXPECT_EQ(lead1->FitMode(), modus);
        EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("d_doc.pdf"));
    }
    EXPECT_EQ(hilfe, 0);
    QTest::keyClick(box, Qt::Key_F1);
    EXPECT_EQ(hilfe, 1);
    EXPECT_FALSE(ui.offen());
}

}  // namespace
