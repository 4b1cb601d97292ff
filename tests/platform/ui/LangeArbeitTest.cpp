#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#include "platform/ui/LangeArbeit.h"

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// Waits on the work's flag as a blocking call would, in small steps.
bool wartenBis(Fortschritt& f, std::chrono::milliseconds dauer) {
    const auto ende = std::chrono::steady_clock::now() + dauer;
    while (std::chrono::steady_clock::now() < ende) {
        if (f.abgebrochen()) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

QPushButton* abbrechenKnopf() {
    QWidget* d = langeArbeitDialog();
    return d ? d->findChild<QPushButton*>(QStringLiteral("Abbrechen")) : nullptr;
}

}  // namespace

TEST(LangeArbeit, ErgebnisKommtVomArbeiterUndDerDialogIstModal) {
    const auto ui = std::this_thread::get_id();
    bool modalWaehrendDerArbeit = false;
    QTimer::singleShot(50, [&] {
        modalWaehrendDerArbeit = langeArbeitLaeuft() && QApplication::activeModalWidget() == langeArbeitDialog();
    });
    const auto arbeiter = langeArbeit({nullptr, QStringLiteral("Test")}, [&](Fortschritt& f) {
        f.melde(1, 2, QStringLiteral("Halb"));
        wartenBis(f, 200ms);
        return std::this_thread::get_id();
    });
    EXPECT_NE(arbeiter, ui);
    EXPECT_TRUE(modalWaehrendDerArbeit);
    EXPECT_FALSE(langeArbeitLaeuft());
    EXPECT_EQ(langeArbeitDialog(), nullptr);
}

// A box that a timer opens while the work runs takes its answer, and the
// work still ends with its result.
TEST(LangeArbeit, EineMeldungWaehrendDerArbeitLaesstSichBeantworten) {
    bool beantwortet = false;
    QTimer::singleShot(30, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Hinweis"), QStringLiteral("Zwischendurch"),
                        QMessageBox::Ok);
        QTimer::singleShot(50, [&] {
            auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(m, nullptr);
            m->button(QMessageBox::Ok)->click();
        });
        beantwortet = box.exec() == QMessageBox::Ok;
    });
    const int r = langeArbeit({}, [](Fortschritt& f) {
        wartenBis(f, 300ms);
        return 42;
    });
    EXPECT_TRUE(beantwortet);
    EXPECT_EQ(r, 42);
}

TEST(LangeArbeit, AbbrechenErreichtDieArbeitUndDerAufrufKehrtBaldZurueck) {
    QTimer::singleShot(100, [] {
        QPushButton* k = abbrechenKnopf();
        ASSERT_NE(k, nullptr);
        k->click();
    });
    QElapsedTimer uhr;
    uhr.start();
    const bool durchgelaufen = langeArbeit({}, [](Fortschritt& f) { return wartenBis(f, 20s); });
    EXPECT_FALSE(durchgelaufen);
    EXPECT_LT(uhr.elapsed(), 2000);
}

TEST(LangeArbeit, EinFehlerDerArbeitKommtNachDemEndeDesArbeitersAn) {
    std::atomic<bool> zuEnde{false};
    EXPECT_THROW(fuehreLangeArbeitAus({},
                                      [&](Fortschritt&) {
                                          std::this_thread::sleep_for(20ms);
                                          zuEnde = true;
                                          throw std::runtime_error("kaputt");
                                      }),
                 std::runtime_error);
    EXPECT_TRUE(zuEnde);
    EXPECT_FALSE(langeArbeitLaeuft());
}

TEST(LangeArbeit, HintergrundErgebnisNurFuerEinLebendesZiel) {
    auto* lebt = new QObject;
    auto* geht = new QObject;
    std::atomic<bool> abbruchGesehen{false};
    bool angekommen = false, beimToten = false;
    imHintergrund(
        lebt, [](Fortschritt&) { return 7; },
        [&](std::optional<int> r, std::exception_ptr e) { angekommen = r == 7 && !e; });
    imHintergrund(
        geht,
        [&](Fortschritt& f) {
            abbruchGesehen = !wartenBis(f, 5s);
            return 1;
        },
        [&](std::optional<int>, std::exception_ptr) { beimToten = true; });
    delete geht;
    QElapsedTimer uhr;
    uhr.start();
    while ((!angekommen || !abbruchGesehen) && uhr.elapsed() < 3000) QTest::qWait(10);
    QTest::qWait(50);
    EXPECT_TRUE(angekommen);
    EXPECT_TRUE(abbruchGesehen);
    EXPECT_FALSE(beimToten);
    delete lebt;
}

// A long work started while another waits (from a timer) ends first; the
// outer one's dialog is the running one again afterwards.
TEST(LangeArbeit, EineInnereArbeitGibtDenDialogDerAeusserenZurueck) {
    QWidget* aussen = nullptr;
    QWidget* danach = nullptr;
    bool laeuftDanach = false;
    QTimer::singleShot(50, [&] {
        aussen = langeArbeitDialog();
        langeArbeit({}, [](Fortschritt& f) { wartenBis(f, 50ms); });
        danach = langeArbeitDialog();
        laeuftDanach = langeArbeitLaeuft();
    });
    langeArbeit({}, [](Fortschritt& f) { wartenBis(f, 400ms); });
    ASSERT_NE(aussen, nullptr);
    EXPECT_EQ(danach, aussen);
    EXPECT_TRUE(laeuftDanach);
    EXPECT_EQ(langeArbeitDialog(), nullptr);
}
