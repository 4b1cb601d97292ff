/*
 * Runs the scanner class against the test device of SANE, so real scans happen without hardware.
 * konfiguriere() writes the device's settings first, then a session is started and Acquire() runs;
 * it returns only when the run is over, while pages come in through an event during the call.
 * Empfang collects these pages, and a UiScript prepared beforehand answers the dialogs that would
 * otherwise block. Acquire(1) goes through the options dialog, Acquire(0) scans with the device's
 * own settings. The remaining tests cover cancelling, remembering a source, parallel sessions and
 * calls made from inside a running scan.
 */
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "platform/profile/Profile.h"
#include "platform/scan/RasterTwain.h"
#include "support/TestSupport.h"

using namespace platform::scan;
using testhilfe::UiScript;

namespace {

// The sources and modes as the options dialog names them.
const QString kEinzug = QStringLiteral("Automatischer Einzug");
const QString kFlachbett = QStringLiteral("Flachbett");

// SANE takes its configuration folder once per process, so all tests share
// one private folder and rewrite its files. Never the system's: its backends
// probe the machine.
void konfiguriere(bool mitTestgeraet, const QByteArray& zusatz = {}) {
    // Static, so the folder lives as long as the process; the path given to SANE must not vanish
    // between tests.
    static QTemporaryDir ordner;
    // The initialiser of a static runs once, at the first call. That is why a test calls
    // konfiguriere() before it starts a session.
    static const bool gesetzt = [] {
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(ordner.path()));
        return true;
    }();
    (void)gesetzt;
    // This file lists the backends to load: with the test backend alone there are just its
    // devices, with an empty list there are none.
    testhilfe::schreibe(ordner.filePath("dll.conf"), mitTestgeraet ? "test\n" : "");
    // Later lines of test.conf win over the copied defaults.
    testhilfe::schreibe(ordner.filePath("test.conf"), testhilfe::lies("/etc/sane.d/test.conf") + "\n" + zusatz);
}

// Collects the pages of one scanner object. The connection holds `this`, so the object must stay
// where it is and must outlive every scan; the tests declare it right after the scanner.
struct Empfang {
    std::vector<QImage> seiten;
    // Once a page has arrived on another thread this stays false, whatever follows.
    bool imUiThread = true;
    std::function<void(int)> beiSeite;

    explicit Empfang(RasterTwain& t) {
        QObject::connect(&t, &RasterTwain::AcquirePageEvent, [this](const QImage& b) {
            seiten.push_back(b);
            imUiThread = imUiThread && QThread::currentThread() == qApp->thread();
            // Called after the page is stored, with its number counted from 1. It runs inside
            // Acquire(), which lets a test act in the middle of a scan.
            if (beiSeite) beiSeite(static_cast<int>(seiten.size()));
        });
    }
};

// Selects an entry by its visible text. A failed ASSERT leaves only this function, not the caller,
// but it still marks the test as failed.
void waehle(QDialog& d, const char* name, const QString& text) {
    auto* c = testhilfe::finde<QComboBox>(&d, name);
    ASSERT_TRUE(c);
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << name << " bietet nicht " << text.toStdString();
    c->setCurrentIndex(i);
}

// Answers the options dialog; `titel` receives its caption.
std::function<void(QDialog&)> optionen(QString modus, int dpi, QString quelle, int seiten, QString* titel = nullptr) {
    // Everything is captured by value, because the answer runs later, when the dialog opens. Only
    // `titel` is a pointer and must still be valid then.
    return [=](QDialog& d) {
        if (titel) *titel = d.windowTitle();
        waehle(d, "cboModus", modus);
        waehle(d, "cboAufloesung", QString::number(dpi));
        waehle(d, "cboQuelle", quelle);
        if (auto* s = testhilfe::finde<QSpinBox>(&d, "txtSeiten")) {
            // Selected first, so that the typed digits replace the preset number instead of being
            // added to it.
            s->selectAll();
            QTest::keyClicks(s, QString::number(seiten));
        }
        testhilfe::klicke(&d, "cmdOK");
    };
}

// Finds the progress window only while it is visible; a hidden or closed one counts as none.
QWidget* fortschrittsfenster() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmScanFortschritt") && w->isVisible()) return w;
    return nullptr;
}

// The test device scans 80 x 100 mm.
void pruefeGroesse(const QImage& b, int dpi) {
    // At 100 dpi the width is 80 / 25.4 * 100 = 314.96 pixels; the tolerance allows for one pixel
    // of rounding.
    EXPECT_NEAR(b.width(), 80 / 25.4 * dpi, 1.01);
    EXPECT_NEAR(b.height(), 100 / 25.4 * dpi, 1.01);
    // The image stores whole dots per metre, so the resolution does not come back exactly: 100 dpi
    // are 3937, and 3937 * 0.0254 = 99.9998.
    EXPECT_NEAR(b.dotsPerMeterX() * 0.0254, dpi, 0.5);
}

TEST(RasterTwain, PagesArriveOnePerEventAtTheChosenSettings) {
    // `seitenWahl` is what is typed into the dialog, `seiten` what must arrive. They differ only
    // for 0, which stands for "Alle": 1 page from the flatbed, 10 from the feeder.
    const struct {
        const char* modus;
        int dpi;
        QString quelle;
        int seitenWahl;
        size_t seiten;
        QImage::Format format;
    } faelle[] = {
        {"Graustufen", 100, kEinzug, 3, 3, QImage::Format_Grayscale8},
        {"Farbe", 75, kEinzug, 3, 3, QImage::Format_RGB888},
        {"Schwarzweiß", 50, kFlachbett, 3, 3, QImage::Format_Mono},
        {"Graustufen", 50, kFlachbett, 0, 1, QImage::Format_Grayscale8},  // "Alle" from a flatbed: one sheet
        {"Farbe", 50, kEinzug, 0, 10, QImage::Format_RGB888},             // "Alle": until the feeder is empty
    };
    konfiguriere(true);
    QWidget fenster;
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.modus) + " " + std::to_string(f.dpi) + " " + f.quelle.toStdString());
        RasterTwain twain;
        Empfang empfang(twain);
        bool fensterWaehrendScan = true;
        // Set before the scan and kept false once the window was missing at any page.
        empfang.beiSeite = [&](int) { fensterWaehrendScan = fensterWaehrendScan && fortschrittsfenster(); };
        ASSERT_TRUE(twain.IsAvailable(&fenster));
        ASSERT_EQ(twain.StartSession(&fenster), kScanOk);
        {
            // The script must exist before Acquire(), which does not return until the dialog has
            // been answered.
            UiScript ui;
            ui.dialog("frmScanOptionen", optionen(f.modus, f.dpi, f.quelle, f.seitenWahl));
            EXPECT_EQ(twain.Acquire(1), kScanOk);
        }
        ASSERT_EQ(empfang.seiten.size(), f.seiten);
        EXPECT_TRUE(empfang.imUiThread);
        EXPECT_TRUE(fensterWaehrendScan);
        // The progress window is gone again as soon as Acquire() has returned.
        EXPECT_EQ(fortschrittsfenster(), nullptr);
        for (const QImage& b : empfang.seiten) {
            EXPECT_EQ(b.format(), f.format);
            pruefeGroesse(b, f.dpi);
            EXPECT_EQ(b.pixel(b.width() / 2, b.height() / 2), qRgb(0, 0, 0));  // "Solid black"
        }
        twain.EndSession();
    }
}

// The options dialog names the device's standard modes and sources in
// German; the choice reaches the device under its own name (the table above
// scans by these names).
TEST(RasterTwain, OptionenHeissenDeutsch) {
    konfiguriere(true);
    QWidget fenster;
    RasterTwain twain;
    ASSERT_EQ(twain.StartSession(&fenster), kScanOk);
    QStringList modi, quellen;
    {
        UiScript ui;
        // Only reads the two lists and then cancels, so no page is scanned and Acquire() reports
        // the cancellation.
        ui.dialog("frmScanOptionen", [&](QDialog& d) {
            auto* m = testhilfe::finde<QComboBox>(&d, "cboModus");
            auto* q = testhilfe::finde<QComboBox>(&d, "cboQuelle");
            for (int i = 0; m && i < m->count(); ++i) modi << m->itemText(i);
            for (int i = 0; q && i < q->count(); ++i) quellen << q->itemText(i);
            testhilfe::klicke(&d, "cmdAbbrechen");
        });
        EXPECT_EQ(twain.Acquire(1), kScanAbgebrochen);
    }
    // The order counts as well as the names.
    EXPECT_EQ(modi, QStringList({"Graustufen", "Farbe", "Schwarzweiß"}));
    EXPECT_EQ(quellen, QStringList({"Flachbett", "Automatischer Einzug"}));
    twain.EndSession();
}

// What the device is set to before the scan, without our dialog.
TEST(RasterTwain, FramesOfEveryKindBecomeImages) {
    // In a three-pass scan the colours come as separate frames that must end up in one image.
    // Colour with 1 bit per channel is widened to 8, and colour with 16 bits is held in a format
    // with a fourth, unused channel, as Qt has none with three 16-bit channels.
    const struct {
        const char* konfiguration;
        QImage::Format format;
        QRgb farbe;
    } faelle[] = {
        {"mode Color\nthree-pass true\n", QImage::Format_RGB888, qRgb(0, 0, 0)},
        {"mode Color\nthree-pass true\ntest-picture \"Solid white\"\n", QImage::Format_RGB888, qRgb(255, 255, 255)},
        {"depth 16\n", QImage::Format_Grayscale16, qRgb(0, 0, 0)},
        {"depth 16\ntest-picture \"Solid white\"\n", QImage::Format_Grayscale16, qRgb(255, 255, 255)},
        {"depth 1\ntest-picture \"Solid white\"\n", QImage::Format_Mono, qRgb(255, 255, 255)},
        {"mode Color\ndepth 1\n", QImage::Format_RGB888, qRgb(0, 0, 0)},
        {"mode Color\ndepth 16\ntest-picture \"Solid white\"\n", QImage::Format_RGBX64, qRgb(255, 255, 255)},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.konfiguration);
        // Written anew before each session, since these settings are read from the file and not
        // chosen in a dialog.
        konfiguriere(true, f.konfiguration);
        RasterTwain twain;
        Empfang empfang(twain);
        ASSERT_EQ(twain.StartSession(nullptr), kScanOk);
        EXPECT_EQ(twain.Acquire(0), kScanOk);
        // Without the dialog a run delivers a single page.
        ASSERT_EQ(empfang.seiten.size(), 1u);
        const QImage& b = empfang.seiten.front();
        EXPECT_EQ(b.format(), f.format);
        pruefeGroesse(b, 50);
        // First and last pixel together show that the picture is filled to its end and that black
        // and white are not swapped.
        EXPECT_EQ(b.pixel(0, 0), f.farbe);
        EXPECT_EQ(b.pixel(b.width() - 1, b.height() - 1), f.farbe);
        twain.EndSession();
    }
}

TEST(RasterTwain, HandScannerWithoutKnownHeight) {
    konfiguriere(true, "hand-scanner true\n");
    RasterTwain twain;
    Empfang empfang(twain);
    ASSERT_EQ(twain.StartSession(nullptr), kScanOk);
    EXPECT_EQ(twain.Acquire(0), kScanOk);
    ASSERT_EQ(empfang.seiten.size(), 1u);
    // 110 / 25.4 * 50 = 216.5 pixels. The height is known only once the data has ended, so below
    // it is merely required to be more than none.
    EXPECT_NEAR(empfang.seiten[0].width(), 110 / 25.4 * 50, 1.01);  // fixed 11 cm
    EXPECT_GT(empfang.seiten[0].height(), 0);
}

// Lines whose last bytes are unused must not shift the picture.
TEST(RasterTwain, PaddedLinesKeepThePicture) {
    for (const char* modus : {"", "mode Color\n", "depth 1\n"}) {
        SCOPED_TRACE(modus);
        // The same grid is scanned twice, first with full lines and then with 7 unused pixels at
        // the end of each.
        QImage bild[2];
        for (int i = 0; i < 2; ++i) {
            // The loss is added only in the second round; `modus` repeats both for grey, colour
            // and 1-bit data, whose lines have different byte lengths.
            konfiguriere(true, QByteArray("test-picture Grid\nresolution 75\n") + modus + (i ? "ppl-loss 7\n" : ""));
            RasterTwain twain;
            Empfang empfang(twain);
            ASSERT_EQ(twain.StartSession(nullptr), kScanOk);
            ASSERT_EQ(twain.Acquire(0), kScanOk);
            ASSERT_EQ(empfang.seiten.size(), 1u);
            bild[i] = empfang.seiten[0];
        }
        // The unused pixels must be missing from the image, not filled with anything.
        ASSERT_EQ(bild[1].width(), bild[0].width() - 7);
        ASSERT_EQ(bild[1].height(), bild[0].height());
        // Makes sure that there is a pattern at all: on a plain area a shifted line would look the
        // same and the comparison below would prove nothing.
        EXPECT_NE(bild[0].pixel(0, 0), bild[0].pixel(bild[0].width() / 2, 0)) << "kein Gitter";
        // Counted instead of checked one by one, so that a shifted picture gives one failure and
        // not thousands.
        int abweichend = 0;
        for (int y = 0; y < bild[1].height(); ++y)
            for (int x = 0; x < bild[1].width(); ++x) abweichend += bild[0].pixel(x, y) != bild[1].pixel(x, y);
        EXPECT_EQ(abweichend, 0);
    }
}

TEST(RasterTwain, NoDeviceGivesNoScanner) {
    konfiguriere(false);
    QWidget fenster;
    RasterTwain twain;
    Empfang empfang(twain);
    // Starting a session succeeds without any device; the lack of one is reported only when
    // something is to be scanned or chosen.
    ASSERT_EQ(twain.StartSession(&fenster), kScanOk);
    {
        UiScript ui;  // no options dialog either
        EXPECT_EQ(twain.Acquire(1), kKeinScanner);
        // Added only after Acquire(), because that call must fail without opening a window, while
        // SelectSource() does show its dialog.
        ui.dialog("frmQuelleWaehlen", [](QDialog& d) {
            auto* liste = testhilfe::finde<QListWidget>(&d, "lstQuellen");
            auto* ok = testhilfe::finde<QAbstractButton>(&d, "cmdOK");
            // The list says that there is none; nothing in it can be chosen.
            ASSERT_TRUE(liste && liste->count() == 1);
            EXPECT_EQ(
                liste->item(0)->text().toStdString(),
                "Es wurde kein Scanner gefunden.\nBitte schließen Sie einen Scanner an\nund schalten Sie ihn ein.");
            EXPECT_FALSE(liste->item(0)->flags() & Qt::ItemIsSelectable);
            EXPECT_EQ(liste->currentItem(), nullptr);
            EXPECT_TRUE(ok && !ok->isEnabled());
            testhilfe::klicke(&d, "cmdAbbrechen");
        });
        EXPECT_EQ(twain.SelectSource(), kKeinScanner);
    }
    EXPECT_TRUE(empfang.seiten.empty());
}

TEST(RasterTwain, WithoutSessionNothingIsScanned) {
    konfiguriere(true);
    RasterTwain twain;
    Empfang empfang(twain);
    // Holds no answers, as no dialog is expected from the calls below.
    UiScript ui;
    EXPECT_EQ(twain.Acquire(1), kKeinScanner);
    EXPECT_EQ(twain.SelectSource(), kKeinScanner);
    ASSERT_EQ(twain.StartSession(nullptr), kScanOk);
    twain.EndSession();
    // An ended session behaves like one that was never started.
    EXPECT_EQ(twain.Acquire(1), kKeinScanner);
    EXPECT_TRUE(empfang.seiten.empty());
}

TEST(RasterTwain, CancelStopsAfterTheCurrentPage) {
    konfiguriere(true);
    QWidget fenster;
    for (bool ueberKnopf : {true, false}) {
        SCOPED_TRACE(ueberKnopf ? "Knopf" : "Abbrechen()");
        RasterTwain twain;
        Empfang empfang(twain);
        // Stops the run at page 2 of 5, once by the button in the progress window and once by a
        // direct call; both must have the same effect.
        empfang.beiSeite = [&](int nr) {
            if (nr != 2) return;
            if (!ueberKnopf) return twain.Abbrechen();
            QWidget* f = fortschrittsfenster();
            ASSERT_TRUE(f);
            testhilfe::klicke(f, "cmdAbbrechen");
        };
        ASSERT_EQ(twain.StartSession(&fenster), kScanOk);
        {
            UiScript ui;
            ui.dialog("frmScanOptionen", optionen("Graustufen", 50, kEinzug, 5));
            EXPECT_EQ(twain.Acquire(1), kScanAbgebrochen);
        }
        // The page at which the run was stopped has been delivered and is kept, and no further one
        // comes.
        EXPECT_EQ(empfang.seiten.size(), 2u);
        EXPECT_EQ(fortschrittsfenster(), nullptr);
        // The next run starts afresh.
        empfang.beiSeite = nullptr;
        {
            UiScript ui;
            ui.dialog("frmScanOptionen", optionen("Graustufen", 50, kEinzug, 1));
            EXPECT_EQ(twain.Acquire(1), kScanOk);
        }
        // 2 pages from the stopped run and 1 from this one. A wish to stop left over from before
        // would have ended the new run as well.
        EXPECT_EQ(empfang.seiten.size(), 3u);
    }
}

TEST(RasterTwain, CancelledOptionsDialogScansNothing) {
    konfiguriere(true);
    RasterTwain twain;
    Empfang empfang(twain);
    ASSERT_EQ(twain.StartSession(nullptr), kScanOk);
    UiScript ui;
    ui.dialog("frmScanOptionen", [](QDialog& d) { testhilfe::klicke(&d, "cmdAbbrechen"); });
    // Reported as cancelled and not as a missing scanner, so that a caller can tell the two apart.
    EXPECT_EQ(twain.Acquire(1), kScanAbgebrochen);
    EXPECT_TRUE(empfang.seiten.empty());
}

TEST(RasterTwain, ChosenSourceIsRememberedAndUsed) {
    testhilfe::Programmordner ordner;
    const QString ini = ordner.datei("Archiv.ini");
    konfiguriere(true);  // two test devices
    // The file is a setting of the whole process and not of `twain`; that is why the test clears
    // it at the end.
    setQuellenDatei(ini);
    RasterTwain twain;
    ASSERT_EQ(twain.StartSession(nullptr), kScanOk);
    QString titel;
    {
        UiScript ui;
        // The answers are used in the order of the calls below: first choose the second device,
        // then open the dialog again and cancel it, then scan.
        ui.dialog("frmQuelleWaehlen", [](QDialog& d) {
            auto* liste = testhilfe::finde<QListWidget>(&d, "lstQuellen");
            ASSERT_TRUE(liste);
            ASSERT_EQ(liste->count(), 2);
            EXPECT_TRUE(liste->item(1)->text().contains("test:1"));
            liste->setCurrentRow(1);
            testhilfe::klicke(&d, "cmdOK");
        });
        ui.dialog("frmQuelleWaehlen", [](QDialog& d) {
            auto* liste = testhilfe::finde<QListWidget>(&d, "lstQuellen");
            // The source chosen before is already marked when the dialog opens again.
            EXPECT_TRUE(liste && liste->currentRow() == 1);
            // Moves to the other device and then cancels; the scan below must still use "test:1".
            liste->setCurrentRow(0);
            testhilfe::klicke(&d, "cmdAbbrechen");
        });
        ui.dialog("frmScanOptionen", optionen("Graustufen", 50, kFlachbett, 1, &titel));
        EXPECT_EQ(twain.SelectSource(), kScanOk);
        EXPECT_EQ(twain.SelectSource(), kScanAbgebrochen);
        EXPECT_EQ(twain.Acquire(1), kScanOk);
    }
    // The caption of the options dialog ends with the device name and so shows which source was
    // really used.
    EXPECT_TRUE(titel.endsWith("test:1")) << titel.toStdString();
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Scanner", "Quelle", "", ini), "test:1");

    // A later run reads the choice back; a source that has gone falls back to the first.
    setQuellenDatei(QString());
    // With no file there is no choice either, so the "test:1" below can only come from the file
    // and not from memory.
    EXPECT_EQ(gewaehlteQuelle(), "");
    setQuellenDatei(ini);
    EXPECT_EQ(gewaehlteQuelle(), "test:1");
    // Written past the scanner class, as if the device had been unplugged since; there are only
    // test:0 and test:1.
    platform::profile::WritePrivateProfileString("Scanner", "Quelle", "test:7", ini);
    // Naming the file again makes the changed entry count.
    setQuellenDatei(ini);
    {
        UiScript ui;
        ui.dialog("frmScanOptionen", optionen("Graustufen", 50, kFlachbett, 1, &titel));
        EXPECT_EQ(twain.Acquire(1), kScanOk);
    }
    EXPECT_TRUE(titel.endsWith("test:0")) << titel.toStdString();
    setQuellenDatei(QString());
}

// The main window and the scan form hold sessions at the same time.
TEST(RasterTwain, EndingOneSessionLeavesTheOtherWorking) {
    konfiguriere(true);
    RasterTwain hauptfenster, scanform;
    Empfang empfang(scanform);
    ASSERT_EQ(hauptfenster.StartSession(nullptr), kScanOk);
    ASSERT_EQ(scanform.StartSession(nullptr), kScanOk);
    // SANE is started and shut down for the whole process, and shutting it down closes all its
    // devices. The end of one session must therefore not do so while another is open, nor may the
    // second call here count as the end of that other one.
    hauptfenster.EndSession();
    hauptfenster.EndSession();
    EXPECT_FALSE(hauptfenster.SitzungAktiv());
    EXPECT_EQ(scanform.Acquire(0), kScanOk);
    EXPECT_EQ(empfang.seiten.size(), 1u);
}

TEST(RasterTwain, WindowStaysResponsiveWhileTheDeviceReads) {
    // Small, delayed reads stretch the scan, so that there is time for the timer to fire while
    // data is still coming in.
    konfiguriere(true, "read-limit true\nread-limit-size 2048\nread-delay true\nread-delay-duration 1000\n");
    RasterTwain twain;
    Empfang empfang(twain);
    ASSERT_EQ(twain.StartSession(nullptr), kScanOk);
    int ticks = 0;
    QTimer timer;
    // Fires only if events of this thread are handled while Acquire() is running.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    // Stays -1 if no page arrives, which also fails the check at the end.
    int ticksBeiSeite1 = -1;
    empfang.beiSeite = [&](int nr) {
        if (nr == 1) ticksBeiSeite1 = ticks;
    };
    EXPECT_EQ(twain.Acquire(0), kScanOk);
    EXPECT_EQ(empfang.seiten.size(), 1u);
    EXPECT_GT(ticksBeiSeite1, 0);  // while the first page was being read
}

// A run that is asked to end its session finishes first.
TEST(RasterTwain, EndSessionDuringAScanWaitsForIt) {
    konfiguriere(true);
    RasterTwain twain;
    Empfang empfang(twain);
    ASSERT_EQ(twain.StartSession(nullptr), kScanOk);
    // Runs inside Acquire(), so both calls below hit a scan that is still going on.
    empfang.beiSeite = [&](int nr) {
        if (nr == 1) twain.EndSession();
        // A second run is refused with its own code instead of being nested in the first.
        EXPECT_EQ(twain.Acquire(0), kScanLaeuft);
    };
    UiScript ui;
    ui.dialog("frmScanOptionen", optionen("Graustufen", 50, kEinzug, 4));
    // The request to end the session stops the run after the current page, 1 of the 4 asked for,
    // and the session is closed by the time Acquire() has returned.
    EXPECT_EQ(twain.Acquire(1), kScanAbgebrochen);
    EXPECT_EQ(empfang.seiten.size(), 1u);
    EXPECT_FALSE(twain.SitzungAktiv());
}

}  // namespace
