#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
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

// What a work waits for until the test has seen what it looks at while the
// work runs: the work lasts exactly as long as the test needs, whatever the
// machine's speed.
class Riegel {
public:
    void oeffnen() {
        std::lock_guard<std::mutex> l(m_);
        offen_ = true;
        cv_.notify_all();
    }
    // True once opened, false when the work was cancelled first.
    bool warten(Fortschritt& f) {
        std::unique_lock<std::mutex> l(m_);
        while (!offen_) {
            if (f.abgebrochen()) return false;
            cv_.wait_for(l, 5ms);
        }
        return true;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool offen_ = false;
};

QPushButton* abbrechenKnopf() {
    QWidget* d = langeArbeitDialog();
    return d ? d->findChild<QPushButton*>(QStringLiteral("Abbrechen")) : nullptr;
}

}  // namespace

TEST(LangeArbeit, ErgebnisKommtVomArbeiterUndDerDialogIstModal) {
    const auto ui = std::this_thread::get_id();
    bool modalWaehrendDerArbeit = false;
    Riegel angesehen;
    QTimer::singleShot(0, [&] {
        modalWaehrendDerArbeit = langeArbeitLaeuft() && QApplication::activeModalWidget() == langeArbeitDialog();
        angesehen.oeffnen();
    });
    const auto arbeiter = langeArbeit({nullptr, QStringLiteral("Test")}, [&](Fortschritt& f) {
        f.melde(1, 2, QStringLiteral("Halb"));
        angesehen.warten(f);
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
    Riegel beantwortetRiegel;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Hinweis"), QStringLiteral("Zwischendurch"),
                        QMessageBox::Ok);
        QTimer::singleShot(0, [&] {
            auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(m, nullptr);
            m->button(QMessageBox::Ok)->click();
        });
        beantwortet = box.exec() == QMessageBox::Ok;
        beantwortetRiegel.oeffnen();
    });
    const int r = langeArbeit({}, [&](Fortschritt& f) {
        beantwortetRiegel.warten(f);
        return 42;
    });
    EXPECT_TRUE(beantwortet);
    EXPECT_EQ(r, 42);
}

// The work ends through the cancel, not by running out: it would wait for
// good otherwise.
TEST(LangeArbeit, AbbrechenErreichtDieArbeitUndDerAufrufKehrtBaldZurueck) {
    QTimer::singleShot(0, [] {
        QPushButton* k = abbrechenKnopf();
        ASSERT_NE(k, nullptr);
        k->click();
    });
    Riegel nie;
    const bool durchgelaufen = langeArbeit({}, [&](Fortschritt& f) { return nie.warten(f); });
    EXPECT_FALSE(durchgelaufen);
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
    // Never opened: the work ends by the cancellation alone, however late
    // a busy machine lets it see it.
    Riegel nie;
    imHintergrund(
        lebt, [](Fortschritt&) { return 7; },
        [&](std::optional<int> r, std::exception_ptr e) { angekommen = r == 7 && !e; });
    imHintergrund(
        geht,
        [&](Fortschritt& f) {
            abbruchGesehen = !nie.warten(f);
            return 1;
        },
        [&](std::optional<int>, std::exception_ptr) { beimToten = true; });
    delete geht;
    // Both workers done, and what they handed to the UI thread delivered.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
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
    Riegel innenFertig;
    QTimer::singleShot(0, [&] {
        aussen = langeArbeitDialog();
        langeArbeit({}, [](Fortschritt& f) { wartenBis(f, 50ms); });
        danach = langeArbeitDialog();
        laeuftDanach = langeArbeitLaeuft();
        innenFertig.oeffnen();
    });
    langeArbeit({}, [&](Fortschritt& f) { innenFertig.warten(f); });
    ASSERT_NE(aussen, nullptr);
    EXPECT_EQ(danach, aussen);
    EXPECT_TRUE(laeuftDanach);
    EXPECT_EQ(langeArbeitDialog(), nullptr);
}

// The caller's window deleted by code while the work runs (and its dialog
// shows over it): the dialog is no child of it, the call returns with the
// work's result.
TEST(LangeArbeit, DasFensterDesAufrufersDarfWaehrendDerArbeitGehen) {
    for (const bool sichtbar : {false, true}) {
        SCOPED_TRACE(sichtbar ? "sichtbar" : "verborgen");
        auto* fenster = new QWidget;
        fenster->resize(400, 300);
        if (sichtbar) fenster->show();
        QPointer<QWidget> weg(fenster);
        Riegel geloescht;
        QTimer::singleShot(0, [&] {
            delete fenster;
            geloescht.oeffnen();
        });
        const int r = langeArbeit({fenster, QStringLiteral("Test")}, [&](Fortschritt& f) {
            geloescht.warten(f);
            return 7;
        });
        EXPECT_EQ(r, 7);
        EXPECT_TRUE(weg.isNull());
        EXPECT_FALSE(langeArbeitLaeuft());
    }
}

// A window that shows the work itself stays usable, and may go while the
// work runs (its close, a new search): the work is told to stop, and a step
// it hands to the window afterwards does not run. A window that waits
// behind a dialog keeps its work as before.
TEST(LangeArbeit, GehtDasFensterDerEigenenAnzeigeEndetSeineArbeit) {
    for (const bool eigene : {true, false}) {
        SCOPED_TRACE(eigene ? "eigene Anzeige" : "mit Dialog");
        auto* fenster = new QWidget;
        LangeArbeitOptionen o;
        o.eltern = fenster;
        o.eigeneAnzeige = eigene;
        Riegel geloescht;
        bool schrittLief = false, abgebrochen = false, zugestellt = true;
        const QPointer<QWidget> weg(fenster);
        langeArbeit(o, [&](Fortschritt& f) {
            // The window goes between two of the work's steps, as a click comes.
            f.imUiFaden([&] {
                QTimer::singleShot(0, [&] {
                    delete fenster;
                    geloescht.oeffnen();
                });
            });
            geloescht.warten(f);
            abgebrochen = f.abgebrochen();
            zugestellt = f.imUiFaden([&] { schrittLief = weg.isNull(); });
        });
        EXPECT_TRUE(weg.isNull());
        EXPECT_EQ(abgebrochen, eigene);
        EXPECT_EQ(zugestellt, !eigene);
        EXPECT_EQ(schrittLief, !eigene);
    }
}

// At the program's end every running work is told to stop, the one behind
// a dialog and a window's own alike, also one started inside another: a
// step it hands to the UI thread afterwards no longer runs.
TEST(LangeArbeit, ProgrammendeBeendetJedeLaufendeArbeit) {
    for (const bool eigene : {true, false}) {
        SCOPED_TRACE(eigene ? "eigene Anzeige" : "mit Dialog");
        QWidget fenster;
        LangeArbeitOptionen o;
        o.eltern = &fenster;
        o.eigeneAnzeige = eigene;
        Riegel beendet;
        bool innenAbgebrochen = false, innenZugestellt = true, aussenAbgebrochen = false, aussenZugestellt = true;
        langeArbeit(o, [&](Fortschritt& aussen) {
            aussen.imUiFaden([&] {
                LangeArbeitOptionen innen;
                innen.eigeneAnzeige = true;
                langeArbeit(innen, [&](Fortschritt& f) {
                    f.imUiFaden([&] {
                        QTimer::singleShot(0, [&] {
                            langeArbeitenBeenden();
                            beendet.oeffnen();
                        });
                    });
                    beendet.warten(f);
                    innenAbgebrochen = f.abgebrochen();
                    innenZugestellt = f.imUiFaden([] {});
                });
            });
            aussenAbgebrochen = aussen.abgebrochen();
            aussenZugestellt = aussen.imUiFaden([] {});
        });
        EXPECT_TRUE(innenAbgebrochen);
        EXPECT_FALSE(innenZugestellt);
        EXPECT_TRUE(aussenAbgebrochen);
        EXPECT_FALSE(aussenZugestellt);
        EXPECT_FALSE(langeArbeitLaeuft());
    }
}

// A window that shows the work's progress itself: no dialog, the work's
// steps for the window run on the UI thread while the work waits for them,
// and what a step throws reaches the work. Background work has no such
// call to run them in.
TEST(LangeArbeit, SchritteDerArbeitLaufenImUiFadenOhneDialog) {
    const auto ui = std::this_thread::get_id();
    LangeArbeitOptionen o;
    o.eigeneAnzeige = true;
    struct Gesehen {
        bool gelaufen = false, dialog = true, laeuft = false, fehlerAngekommen = false;
        std::thread::id faden;
    } g;
    int schritte = 0;
    langeArbeit(o, [&](Fortschritt& f) {
        g.gelaufen = f.imUiFaden([&] {
            g.faden = std::this_thread::get_id();
            g.dialog = langeArbeitDialog() != nullptr;
            g.laeuft = langeArbeitLaeuft();
            ++schritte;
        });
        try {
            f.imUiFaden([] { throw std::runtime_error("im Fenster"); });
        } catch (const std::runtime_error&) {
            g.fehlerAngekommen = true;
        }
    });
    EXPECT_TRUE(g.gelaufen);
    EXPECT_EQ(g.faden, ui);
    EXPECT_FALSE(g.dialog);
    EXPECT_TRUE(g.laeuft);
    EXPECT_TRUE(g.fehlerAngekommen);
    EXPECT_EQ(schritte, 1);

    bool imHintergrundGelaufen = false, ergebnis = true;
    auto* ziel = new QObject;
    imHintergrund(
        ziel, [&](Fortschritt& f) { return f.imUiFaden([&] { imHintergrundGelaufen = true; }); },
        [&](std::optional<bool> r, std::exception_ptr) { ergebnis = r.value_or(true); });
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ergebnis);
    EXPECT_FALSE(imHintergrundGelaufen);
    delete ziel;
}

// A window's own wait dialog carries its names and caption; its button is
// the cancel that reaches the work.
TEST(LangeArbeit, EigenerWartedialogMitSeinenNamen) {
    LangeArbeitOptionen o;
    o.name = QStringLiteral("Eigenes");
    o.textName = QStringLiteral("Label1");
    o.knopfName = QStringLiteral("xpButton1");
    o.knopf = QStringLiteral("Abbruch");
    o.text = QStringLiteral("Läuft");
    QString name, text, knopf;
    QTimer::singleShot(0, [&] {
        QWidget* d = langeArbeitDialog();
        ASSERT_NE(d, nullptr);
        name = d->objectName();
        if (auto* l = d->findChild<QWidget*>(QStringLiteral("Label1"))) text = l->property("text").toString();
        auto* k = d->findChild<QPushButton*>(QStringLiteral("xpButton1"));
        ASSERT_NE(k, nullptr);
        knopf = k->text();
        k->click();
    });
    Riegel nie;
    EXPECT_FALSE(langeArbeit(o, [&](Fortschritt& f) { return nie.warten(f); }));
    EXPECT_EQ(name, "Eigenes");
    EXPECT_EQ(text, "Läuft");
    EXPECT_EQ(knopf, "Abbruch");
}
