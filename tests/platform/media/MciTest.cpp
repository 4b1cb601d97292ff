/*
 * Sends text commands to a string-driven media interface and judges it by error numbers, status
 * replies and the passing of real time. All media commands go to one alias, TempMCI, whose state
 * lives outside the test objects, so the fixture closes it after each of its tests. The fixture
 * also writes two short WAV files into a temporary folder, one with blanks in its name. Waiting is
 * done by pumping Qt events, so work that depends on this thread's event loop goes on meanwhile. A
 * last test without the fixture counts mixer devices in a folder that it fills itself.
 */
#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/Mci.h"
#include "platform/text/Vb.h"
#include "support/Ton.h"

using namespace platform::media;
using testhilfe::wavSchreiben;

namespace {

// The error number is dropped here; a failed query shows only in the reply, which the error test
// expects to stay empty.
QString status(const QString& was) {
    QString antwort;
    mciSendString("status TempMCI " + was, &antwort);
    return antwort;
}

// What the callers take from a status reply: its leading number, else 0.
long zahl(const QString& was) { return long(platform::text::Val(status(was))); }

// Until the condition holds, as long as a busy machine needs; with `ms`, at
// most that long (to let time pass).
bool warteBis(const std::function<bool()>& bedingung, int ms = -1) {
    // Without `ms` there is no way out but the condition, so a state that never comes hangs the
    // test instead of failing it.
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung() && (ms < 0 || uhr.elapsed() < ms)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, because the loop may also have ended by the time limit.
    return bedingung();
}

// Gives a test two files of different length, 600 and 300, so that it can tell by the length which
// one is open.
class Mci : public ::testing::Test {
protected:
    void SetUp() override {
        wav = dir.filePath("Ton mit Blank.wav");
        wavSchreiben(wav, 600);
        wavSchreiben(dir.filePath("kurz.wav"), 300);
    }
    // Runs even when an ASSERT has left the test early; otherwise the alias would still be taken
    // when the next test opens it. After a test that closed it already, the result does not
    // matter.
    void TearDown() override { mciSendString("close TempMCI"); }
    // The path goes in without quotes, so for "Ton mit Blank.wav" the command parser must not end
    // the path at the first blank.
    long oeffne(const QString& pfad, const QString& typ = "waveaudio") {
        return mciSendString("open " + pfad + " type " + typ + " alias TempMCI");
    }
    QTemporaryDir dir;
    QString wav;
};

}  // namespace

TEST_F(Mci, SpieltEinenTonBisZumEnde) {
    ASSERT_EQ(oeffne(wav), 0);
    EXPECT_EQ(mciSendString("set TempMCI time format milliseconds"), 0);
    // The length is checked with 30 ms of play, the position at the end (below) exactly against
    // the reported length.
    EXPECT_NEAR(zahl("length"), 600, 30);
    EXPECT_EQ(zahl("position"), 0);
    EXPECT_EQ(status("mode"), "stopped");
    EXPECT_EQ(mciSendString("play TempMCI from 0"), 0);
    EXPECT_EQ(status("mode"), "playing");
    ASSERT_TRUE(warteBis([] { return status("mode") == "stopped"; }));
    EXPECT_EQ(zahl("position"), zahl("length"));
    // Played again from a position after the end.
    EXPECT_EQ(mciSendString("play TempMCI from 300"), 0);
    EXPECT_EQ(status("mode"), "playing");
    EXPECT_TRUE(warteBis([] { return status("mode") == "stopped"; }));
    EXPECT_EQ(mciSendString("close TempMCI"), 0);
    // Nothing is open any more, so the reply holds no number and zahl() turns it into 0.
    EXPECT_EQ(zahl("position"), 0);
}

TEST_F(Mci, PauseStopUndWeiterHaltenDiePosition) {
    ASSERT_EQ(oeffne(wav), 0);
    EXPECT_EQ(mciSendString("play TempMCI from 100"), 0);
    // Waits until playback has moved at least 50 past its start at 100, so that the pause hits a
    // running sound.
    ASSERT_TRUE(warteBis([] { return zahl("position") > 150; }));
    EXPECT_EQ(mciSendString("pause TempMCI"), 0);
    EXPECT_EQ(status("mode"), "paused");
    const long angehalten = zahl("position");
    // The condition never holds, so this simply lets 150 ms pass while events are handled; a sound
    // that was not really paused would move on.
    warteBis([] { return false; }, 150);
    EXPECT_EQ(zahl("position"), angehalten);
    EXPECT_EQ(mciSendString("resume TempMCI"), 0);
    EXPECT_EQ(status("mode"), "playing");
    EXPECT_EQ(mciSendString("stop TempMCI"), 0);
    EXPECT_EQ(status("mode"), "stopped");
    EXPECT_GE(zahl("position"), angehalten);  // a stop holds, it does not rewind
    // The word "fullscreen" stands before "from" and must be accepted for a sound too.
    EXPECT_EQ(mciSendString("play TempMCI fullscreen from 50"), 0);
    EXPECT_EQ(status("mode"), "playing");
    EXPECT_EQ(mciSendString("set TempMCI audio all off"), 0);
    // The mute state is asked without an alias, so it is switched on again before the test ends.
    EXPECT_TRUE(mciTonAus());
    EXPECT_EQ(mciSendString("set TempMCI audio all on"), 0);
    EXPECT_FALSE(mciTonAus());
}

TEST_F(Mci, FehlerWieDasGeraetSieMeldet) {
    QFile kaputt(dir.filePath("kaputt.wav"));
    ASSERT_TRUE(kaputt.open(QIODevice::WriteOnly));
    // Starts with the RIFF mark but has no wave data behind it, so the file exists and is still
    // refused.
    kaputt.write("RIFF nichts als Müll");
    kaputt.close();
    struct Fall {
        QString befehl;
        long fehler;
    };
    // Nothing open yet.
    const std::vector<Fall> geschlossen = {
        {"status TempMCI position", mcierr::UngueltigesGeraet},
        {"play TempMCI from 0", mcierr::UngueltigesGeraet},
        {"open " + dir.filePath("fehlt.wav") + " type waveaudio alias TempMCI", mcierr::DateiFehlt},
        {"open " + dir.filePath("ohnepunkt") + " type  alias TempMCI", mcierr::UngueltigesGeraet},
        {"open " + kaputt.fileName() + " type waveaudio alias TempMCI", mcierr::UngueltigeDatei},
        {"spiele TempMCI", mcierr::UnbekannterBefehl},
    };
    // The status query after each command proves that a failed open leaves no half-open medium
    // behind. The case with two blanks after "type" passes an empty type for a file without an
    // extension.
    for (const Fall& f : geschlossen) {
        EXPECT_EQ(mciSendString(f.befehl), f.fehler) << f.befehl.toStdString();
        EXPECT_TRUE(status("length").isEmpty()) << f.befehl.toStdString();
    }
    ASSERT_EQ(oeffne(wav), 0);
    // Kept to show later that the failed commands, above all the second open with the shorter
    // kurz.wav, left the first medium in place.
    const long laenge = zahl("length");
    const std::vector<Fall> offen = {
        // A second open fails and the first medium stays.
        {"open " + dir.filePath("kurz.wav") + " type waveaudio alias TempMCI", mcierr::AliasVergeben},
        {"status Anderes position", mcierr::UngueltigesGeraet},
        {"status TempMCI farbe", mcierr::NichtUnterstuetzt},
        {"set TempMCI time format frames", mcierr::Zeitformat},
        {"play TempMCI from 99999", mcierr::Bereich},
        {"window TempMCI handle 987654", mcierr::KeinFenster},
        {"put TempMCI destination at 1 2", mcierr::FehlenderParameter},
    };
    for (const Fall& f : offen) EXPECT_EQ(mciSendString(f.befehl), f.fehler) << f.befehl.toStdString();
    EXPECT_EQ(zahl("length"), laenge);
    EXPECT_EQ(mciFehlerText(mcierr::AliasVergeben), "Der Alias ist bereits vergeben.");
}

TEST_F(Mci, FensterNummernUndTonOhneBild) {
    QWidget fenster;
    // A widget keeps its number when asked again, and two living widgets have different ones; the
    // number is what a command can carry as text.
    const long nummer = fensterHandle(&fenster);
    EXPECT_NE(nummer, 0);
    EXPECT_EQ(fensterHandle(&fenster), nummer);
    QWidget anderes;
    EXPECT_NE(fensterHandle(&anderes), nummer);
    // This time the path is in quotes, the other way to pass a name with blanks.
    ASSERT_EQ(mciSendString("open \"" + wav + "\" type waveaudio alias TempMCI"), 0);
    EXPECT_EQ(mciSendString("window TempMCI handle " + QString::number(nummer)), 0);
    // A sound has no picture, so no video output is put into the window.
    EXPECT_EQ(mciVideoFenster(), nullptr);
    EXPECT_EQ(mciSendString("put TempMCI destination at 0 0 100 50"), 0);
    // The rectangle may be left out altogether, but once "at" is given it needs all four numbers:
    // "at 1 2" is an error in the test above.
    EXPECT_EQ(mciSendString("put TempMCI destination"), 0);
}

TEST(Mixer, ZaehltDieSteuergeraete) {
    QTemporaryDir dir;
    EXPECT_EQ(mixerAnzahl(dir.path()), 0);
    EXPECT_EQ(mixerAnzahl(dir.filePath("fehlt")), 0);
    // Two of the four names start with "controlC", so the count is 2; the playback node and the
    // timer do not count. Opening for writing is enough to create the files.
    for (const char* name : {"controlC0", "pcmC0D0p", "controlC1", "timer"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(mixerAnzahl(dir.path()), 2);
}
