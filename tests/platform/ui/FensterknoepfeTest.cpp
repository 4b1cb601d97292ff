// Windows of fixed size ask for no minimise or maximise button, and come
// back, with their owner, when a window manager minimises them all the same
// (openbox offers it for every window and takes the whole program along).
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/LangeArbeit.h"

using namespace platform::ui;

namespace {

// Waits for `bedingung` in turns of the event loop, without a fixed sleep
// the work would have to outlast.
bool bis(const std::function<bool()>& bedingung) {
    for (int i = 0; i < 2000 && !bedingung(); ++i) QTest::qWait(5);
    return bedingung();
}

// Minimised as the window manager does it: owner and window together.
void minimieren(QWidget& fenster, QWidget* besitzer) {
    if (besitzer) besitzer->setWindowState(besitzer->windowState() | Qt::WindowMinimized);
    fenster.setWindowState(fenster.windowState() | Qt::WindowMinimized);
}

TEST(Fensterknoepfe, OhneMinimierenUndMaximierenUndKommtZurueck) {
    const struct {
        const char* fall;
        Qt::WindowFlags vorher;
        bool schliessen;
    } faelle[] = {
        {"Dialog mit Schliessfeld", Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint, true},
        {"Dialog ohne Systemfeld", Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint, false},
        {"Qts Vorgabe", Qt::Dialog, true},
        {"Werkzeugfenster", Qt::Tool | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        QWidget besitzer;
        besitzer.resize(400, 300);
        besitzer.show();
        QDialog d(&besitzer, f.vorher);
        d.setFixedSize(200, 100);
        ohneMinimierenMaximieren(d, f.schliessen);
        const Qt::WindowFlags k = d.windowFlags();
        EXPECT_EQ(k & Qt::WindowType_Mask, f.vorher & Qt::WindowType_Mask);
        EXPECT_TRUE(k & Qt::CustomizeWindowHint);
        EXPECT_TRUE(k & Qt::WindowTitleHint);
        EXPECT_FALSE(k & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(k & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(k & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(bool(k & Qt::WindowCloseButtonHint), f.schliessen);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        minimieren(d, &besitzer);
        EXPECT_TRUE(bis([&] { return !(d.windowState() & Qt::WindowMinimized); }));
        EXPECT_TRUE(bis([&] { return !(besitzer.windowState() & Qt::WindowMinimized); }));
        EXPECT_TRUE(d.isVisible());
    }
}

// The wait dialog of long work: minimised while the work runs, it is back
// at once, and with it the window it stands over.
TEST(Fensterknoepfe, WartedialogBleibtStehen) {
    QWidget haupt;
    haupt.resize(400, 300);
    haupt.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&haupt));
    bool flagsOhne = false, zurueck = false, hauptZurueck = false;
    std::atomic<bool> fertig{false};
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(bis([] { return langeArbeitDialog() && langeArbeitDialog()->isVisible(); }));
        QWidget* d = langeArbeitDialog();
        flagsOhne = !(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        minimieren(*d, &haupt);
        zurueck = bis([&] { return !(d->windowState() & Qt::WindowMinimized) && d->isVisible(); });
        hauptZurueck = bis([&] { return !(haupt.windowState() & Qt::WindowMinimized); });
        fertig = true;
    });
    LangeArbeitOptionen o;
    o.eltern = &haupt;
    o.verzoegerungMs = 0;
    fuehreLangeArbeitAus(o, [&](Fortschritt& f) {
        while (!fertig && !f.abgebrochen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(flagsOhne);
    EXPECT_TRUE(zurueck);
    EXPECT_TRUE(hauptZurueck);
}

}  // namespace

#include "platform/ui/Meldungstext.h"

namespace {

// The last word of each line of a message keeps to the word before it.
TEST(Meldungstext, LetztesWortBleibtBeimVorigen) {
    const QChar nb(0x00A0);
    const struct {
        QString ein, aus;
    } faelle[] = {
        {QStringLiteral("Das Feld nimmt ganze Zahlen bis 2.147.483.647 auf.\nBitte Feld korrigieren."),
         QStringLiteral("Das Feld nimmt ganze Zahlen bis 2.147.483.647") + nb + QStringLiteral("auf.\nBitte Feld") +
             nb + QStringLiteral("korrigieren.")},
        {QStringLiteral(" Es wurde kein Scanner gefunden. "),
         QStringLiteral(" Es wurde kein Scanner") + nb + QStringLiteral("gefunden. ")},
        {QStringLiteral("Zwei Worte"), QStringLiteral("Zwei Worte")},
        {QStringLiteral("Eines\n\nBitte  warten"), QStringLiteral("Eines\n\nBitte  warten")},
    };
    for (const auto& f : faelle) EXPECT_EQ(ohneEinzelwort(f.ein), f.aus) << f.ein.toStdString();
}

}  // namespace
