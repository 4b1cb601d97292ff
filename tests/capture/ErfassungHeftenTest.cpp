// The sheet stapler: thumbnails of the inbox's pictures, stapling marked
// sheets in list order into one container that the capture form shows, and
// no sheet lost when the container cannot be completed.
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "Erfassungsumgebung.h"
#include "capture/Heften.h"
#include "intake/Stapeldatei.h"
#include "platform/imaging/BildControl.h"

using namespace erfassungstest;
using platform::imaging::BildControl;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

QImage muster(int w, int h, int saat) {
    QImage b(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setPixel(x, y, qRgb((x * 7 + saat) % 256, (y * 5 + saat * 3) % 256, saat));
    return b;
}

class ErfassungHeften : public Umgebung {
protected:
    void TearDown() override {
        capture::globHeftpruefpunkt = {};
        Umgebung::TearDown();
    }
    // Three pictures of three kinds, a container and a document that is no picture.
    void postkorbFuellen() {
        ASSERT_TRUE(muster(40, 30, 10).save(imPostkorb("a_blatt.png"), "PNG"));
        ASSERT_TRUE(muster(50, 20, 20).save(imPostkorb("b_blatt.bmp"), "BMP"));
        platform::imaging::speichern(muster(30, 60, 30), imPostkorb("c_blatt.tif"), platform::imaging::code::TiffLzw,
                                     24, 0, 0);
        testhilfe::schreibe(imPostkorb("@01012026101010.STP"), container({pngBytes(10, 8)}));
        pdfSchreiben(imPostkorb("d_beleg.pdf"));
        for (const char* n : {"a_blatt.png", "b_blatt.bmp", "c_blatt.tif"}) vorher[n] = testhilfe::lies(imPostkorb(n));
    }
    capture::BrowseForm* heftenOeffnen(capture::Bildanzeige* form) {
        klicke(form, "Buttons(14)");
        auto* b = capture::BrowseForm::instanz();
        EXPECT_NE(b, nullptr);
        if (b) liste = finde<QListWidget>(b, "LEADImgList1");
        return b;
    }
    QStringList texte() const {
        QStringList t;
        for (int i = 0; i < liste->count(); ++i) t << liste->item(i)->text();
        return t;
    }
    QStringList postkorbInhalt() const { return QDir(postkorb).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QMap<QString, QByteArray> vorher;
    QListWidget* liste = nullptr;
};

TEST_F(ErfassungHeften, DreiBlaetterWerdenEinDokumentInListenfolge) {
    postkorbFuellen();
    auto* form = oeffnen();
    // The caption the window manager shows: the main window's with the
    // maximised form's own.
    const QString titel = "Vellura - [Daten erfassen...]";
    ASSERT_EQ(form->window()->windowTitle(), titel);
    auto* b = heftenOeffnen(form);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    // A dialog of the main window, so that a window manager keeps it in front
    // of the capture form when that is clicked.
    ASSERT_NE(b->windowHandle(), nullptr);
    EXPECT_EQ(b->windowHandle()->transientParent(), mainwindow::frmMDI_instanz()->windowHandle());
    EXPECT_EQ(b->windowType(), Qt::Dialog);
    EXPECT_EQ(b->windowTitle(), postkorb);
    EXPECT_FALSE(b->gbBrowsing);
    // A thumbnail per picture; the container and the PDF count all the same.
    EXPECT_EQ(texte(), (QStringList{"a_blatt.png", "b_blatt.bmp", "c_blatt.tif"}));
    EXPECT_EQ(capture::globThumbZaehler, 5);
    EXPECT_EQ(finde<QListWidget>(b, "HiddenList")->count(), 3);

    // One marked sheet: nothing, not even a message.
    testhilfe::UiScript ui;
    liste->item(1)->setSelected(true);
    klicke(b, "xpButton2");
    EXPECT_EQ(postkorbInhalt().size(), 5);

    // All three, marked out of order: the container takes the list's order.
    liste->item(2)->setSelected(true);
    liste->item(0)->setSelected(true);
    ui.meldung("Die Blätter wurden erfolgreich zum Dokument geheftet.", 0, QString("Dokument erstellt"),
               platform::ui::vbInformation);
    QPointer<capture::BrowseForm> gefenster(b);
    klicke(b, "xpButton2");
    EXPECT_FALSE(ui.offen());
    // Stapled: the stapler is gone, the capture form in front.
    ASSERT_TRUE(gefenster.isNull() || !gefenster->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gefenster.isNull());
    EXPECT_EQ(capture::BrowseForm::instanz(), nullptr);
    EXPECT_EQ(form->windowTitle(), "Daten erfassen...");
    EXPECT_EQ(form->window()->windowTitle(), titel);
    const QString neu = "@13122026223835.STP";
    EXPECT_EQ(postkorbInhalt(), (QStringList{"@01012026101010.STP", neu, "d_beleg.pdf"}));
    ASSERT_EQ(intake::Stapeldatei_Seitenzahl(imPostkorb(neu)), 3);
    const char* reihe[] = {"a_blatt.png", "b_blatt.bmp", "c_blatt.tif"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(intake::Stapeldatei_Seite(imPostkorb(neu), i + 1), vorher[reihe[i]]) << i;

    // The capture form shows the new document at once; its pages show the
    // sheets' pictures.
    EXPECT_EQ(capture::globDokumentIndex, 1);
    ASSERT_EQ(capture::globPostkorbdatei, neu);
    EXPECT_EQ(finde<QLineEdit>(form, "Text5")->text(), "3");
    auto* lead1 = finde<BildControl>(form, "LEAD1");
    EXPECT_TRUE(lead1->isVisible());
    const QImage erwartet[] = {muster(40, 30, 10), muster(50, 20, 20), muster(30, 60, 30)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lead1->bild().convertToFormat(QImage::Format_RGB32), erwartet[i]);
        klicke(form, "xpButton5");
    }
}

TEST_F(ErfassungHeften, FehlerVorDemUmbenennenLaesstDieBlaetter) {
    postkorbFuellen();
    auto* form = oeffnen();
    auto* b = heftenOeffnen(form);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 3; ++i) liste->item(i)->setSelected(true);
    int gerufen = 0;
    capture::globHeftpruefpunkt = [&] {
        ++gerufen;
        // All pages are written by now, under a name the inbox does not list.
        EXPECT_EQ(QDir(postkorb).entryList(QDir::Files, QDir::Name).size(), 5);
        throw platform::Error(61, "Datenträger voll");
    };
    testhilfe::UiScript ui;
    ui.meldung("Es ist folgender Fehler aufgetreten: 61 - Datenträger voll", 0, QString("Fehler"),
               platform::ui::vbExclamation);
    klicke(b, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(gerufen, 1);
    // The three sheets as they were, no container, no work file.
    EXPECT_EQ(postkorbInhalt(),
              (QStringList{"@01012026101010.STP", "a_blatt.png", "b_blatt.bmp", "c_blatt.tif", "d_beleg.pdf"}));
    for (auto it = vorher.cbegin(); it != vorher.cend(); ++it)
        EXPECT_EQ(testhilfe::lies(imPostkorb(it.key())), it.value()) << it.key().toStdString();
    EXPECT_EQ(texte().size(), 3);
    Q_UNUSED(form);
}

TEST_F(ErfassungHeften, VorschauUndZoom) {
    postkorbFuellen();
    auto* form = oeffnen();
    auto* b = heftenOeffnen(form);
    ASSERT_NE(b, nullptr);
    auto* lead1 = finde<BildControl>(b, "LEAD1");
    EXPECT_TRUE(lead1->isHidden());
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(1)).center());
    EXPECT_FALSE(lead1->isHidden());
    EXPECT_EQ(lead1->bild().size(), QSize(50, 20));
    EXPECT_EQ(lead1->FitMode(), BildControl::FitBreite);

    struct Fall {
        const char* knopf;
        double vorher, nachher;
    };
    for (const Fall& f : {Fall{"xpButton3", 12, 7}, Fall{"xpButton3", 10, 10}, Fall{"xpButton4", 798, 803},
                          Fall{"xpButton4", 800, 800}}) {
        SCOPED_TRACE(testing::Message() << f.knopf << " " << f.vorher);
        lead1->setFitMode(BildControl::FitZoom);
        lead1->setZoomFactor(f.vorher);
        klicke(b, f.knopf);
        EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), f.nachher);
        EXPECT_FALSE(b->bEinpassen);
    }
    // A band without width or height leaves zoom and fitting alone.
    const double zoom = lead1->ZoomFactor();
    const QPoint p = lead1->viewport()->rect().center();
    QTest::mousePress(lead1->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(lead1->viewport(), Qt::LeftButton, {}, p + QPoint(30, 0));
    EXPECT_DOUBLE_EQ(lead1->ZoomFactor(), zoom);
    EXPECT_EQ(lead1->MousePointer(), BildControl::ZeigerStandard);

    // "Vollbild": the whole page, and the next sheet is fitted to the width.
    klicke(b, "xpButton5");
    EXPECT_EQ(lead1->FitMode(), BildControl::FitSeite);
    EXPECT_TRUE(b->bEinpassen);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(2)).center());
    EXPECT_EQ(lead1->bild().size(), QSize(30, 60));
    EXPECT_EQ(lead1->FitMode(), BildControl::FitBreite);
    klicke(b, "xpButton6");
    EXPECT_FALSE(b->bEinpassen);
    Q_UNUSED(form);
}

TEST_F(ErfassungHeften, AbbruchWaehrendDesLaufsSchliesstOhneMeldung) {
    postkorbFuellen();
    auto* form = oeffnen();
    testhilfe::UiScript ui;
    // Pressed while the first thumbnails come in.
    QTimer::singleShot(0, [] {
        if (auto* b = capture::BrowseForm::instanz()) klicke(b, "xpButton1");
    });
    klicke(form, "Buttons(14)");
    EXPECT_TRUE(ui.meldungen().empty());
    QPointer<capture::BrowseForm> b = capture::BrowseForm::instanz();
    ASSERT_FALSE(b.isNull());
    EXPECT_LT(capture::globThumbZaehler, 5);
    EXPECT_FALSE(b->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull());
}

TEST_F(ErfassungHeften, FehlenderPostkorbMeldetDenCode) {
    jpegSchreiben(imPostkorb("a.jpg"), 20, 20);
    auto* form = oeffnen();
    core::globPostkorb = inst.pfad() + "/fehlt";
    testhilfe::UiScript ui;
    ui.meldung("Es ist ein Fehler aufgetreten, Fehler: 20010", 0, QString("Belegarium"));
    klicke(form, "Buttons(14)");
    EXPECT_FALSE(ui.offen());
    ASSERT_NE(capture::BrowseForm::instanz(), nullptr);
    EXPECT_TRUE(capture::BrowseForm::instanz()->isHidden());
}

}  // namespace

// Without an extension a file is what its content shows, as the capture
// form shows it: a picture is a sheet, a PDF or a text is none.
namespace {
TEST_F(ErfassungHeften, OhneEndungZaehltDerInhalt) {
    ASSERT_TRUE(muster(40, 30, 10).save(imPostkorb("a_blatt"), "PNG"));
    pdfSchreiben(imPostkorb("b_beleg"));
    testhilfe::schreibe(imPostkorb("c_notiz"), "Notiz ohne Endung");
    auto* form = oeffnen();
    auto* b = heftenOeffnen(form);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(texte(), QStringList{"a_blatt"});
    EXPECT_EQ(capture::globThumbZaehler, 3);
    klicke(b, "xpButton1");
}
}  // namespace
