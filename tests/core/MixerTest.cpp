#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/FrmMxr.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;

namespace {

TEST(Mixerrechnung, BalanceUndPegel) {
    struct Balance {
        int32_t v;
        int p;
        int32_t links, rechts;
    };
    for (const Balance& b :
         {Balance{65535, 50, 32768, 65535}, Balance{65535, 0, 65535, 65535}, Balance{40000, -100, 40000, 0},
          Balance{40000, 100, 0, 40000}, Balance{32767, 50, 16384, 32767}, Balance{1, -50, 1, 0}}) {
        int32_t l = -1, r = -1;
        core::Balance_berechnen(b.v, b.p, l, r);
        EXPECT_EQ(l, b.links) << b.v << " " << b.p;
        EXPECT_EQ(r, b.rechts) << b.v << " " << b.p;
    }
    struct Pegel {
        int32_t spitze;
        int hoehe;
    };
    for (const Pegel& p : {Pegel{0, 69}, Pegel{1, 61}, Pegel{6445, 61}, Pegel{6446, 54}, Pegel{-20000, 26},
                           Pegel{30260, 5}, Pegel{30261, 0}, Pegel{32767, 0}})
        EXPECT_EQ(core::Pegelhoehe(p.spitze), p.hoehe) << p.spitze;
}

// Points the sound client at `server` while it lives.
struct Tonadresse {
    explicit Tonadresse(const QString& server) : vorher(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", server.toLocal8Bit());
    }
    ~Tonadresse() {
        if (vorher.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", vorher);
    }
    QByteArray vorher;
};

TEST(Mixer, OhneTonserverNurDieMeldung) {
    QTemporaryDir dir;
    Tonadresse adresse(QStringLiteral("unix:") + dir.filePath(QStringLiteral("fehlt")));
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Unable to detect a mixer."), 0, QStringLiteral("Audio Mixer - Error"), vbCritical);
    EXPECT_FALSE(core::StartMixer());
    EXPECT_FALSE(ui.offen());
    // The program goes on: no "Terminating...", no window.
    EXPECT_FALSE(ui.meldungen().front().text.contains(QStringLiteral("Terminating")));
    EXPECT_EQ(core::FrmMxr_instanz(), nullptr);
}

// A server that takes the connection and never answers (a stopped sound
// server whose socket remains): the message comes within the time limit.
TEST(Mixer, StummerServerGibtNachDerFristDieMeldung) {
    QTemporaryDir dir;
    const QByteArray pfad = QFile::encodeName(dir.filePath(QStringLiteral("native")));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, pfad.constData(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(s, 4), 0);
    Tonadresse adresse(QStringLiteral("unix:") + QString::fromLocal8Bit(pfad));
    core::globMixerWartezeitMs = 500;
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Unable to detect a mixer."), 0, QStringLiteral("Audio Mixer - Error"), vbCritical);
    // Without the mixer's wait the call would hang for good (the test's
    // time-out catches that); how long it takes is the machine's affair.
    EXPECT_FALSE(core::StartMixer());
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(core::FrmMxr_instanz(), nullptr);
    core::globMixerWartezeitMs = 0;
    ::close(s);
}

// A private sound server with one null output, and a mono stream playing
// a loud tone into it.
class Tonserver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        socket = dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("pulse")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        daemon.setProcessEnvironment(env);
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        daemon.setStandardOutputFile(dir.filePath(QStringLiteral("log")));
        daemon.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
             QStringLiteral("module-null-sink sink_name=testsink sink_properties=device.description=Testausgabe"),
             QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        adresse = std::make_unique<Tonadresse>(QStringLiteral("unix:") + socket);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pactl({QStringLiteral("info")}).contains("testsink"); }, 10000));
        // 20 seconds of a square wave at half the full scale.
        QByteArray ton;
        for (int i = 0; i < 8000 * 20; ++i) {
            const int16_t s = (i / 20) % 2 ? 16000 : -16000;
            ton.append(reinterpret_cast<const char*>(&s), 2);
        }
        testhilfe::schreibe(dir.filePath(QStringLiteral("ton.raw")), ton);
        spieler.start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"),
                       QStringLiteral("--property=application.name=Testton"), dir.filePath(QStringLiteral("ton.raw"))});
        ASSERT_TRUE(spieler.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).contains("Testton");
            },
            10000));
    }
    void TearDown() override {
        if (core::FrmMxr_instanz()) core::FrmMxr_instanz()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spieler.kill();
        spieler.waitForFinished();
        daemon.kill();
        daemon.waitForFinished();
    }
    QByteArray pactl(const QStringList& argumente) {
        QProcess p;
        // Its answers are read by their English words.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pactl"), argumente);
        p.waitForFinished(5000);
        return p.readAllStandardOutput();
    }
    // The sink input's block of `pactl list sink-inputs`.
    QByteArray eingang() { return pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}); }

    QTemporaryDir dir;
    QString socket;
    QProcess daemon, spieler;
    std::unique_ptr<Tonadresse> adresse;
};

TEST_F(Tonserver, LautstaerkeBalanceUndStummAmServer) {
    testhilfe::UiScript ui;
    ASSERT_TRUE(core::StartMixer());
    core::FrmMxr* w = core::FrmMxr_instanz();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Audio Mixer - (Testausgabe)"));
    // The output and its one stream, side by side.
    EXPECT_TRUE(finde<QFrame>(w, QStringLiteral("Fra(0)"))->isVisible());
    EXPECT_TRUE(finde<QFrame>(w, QStringLiteral("Fra(1)"))->isVisible());
    EXPECT_FALSE(finde<QFrame>(w, QStringLiteral("Fra(2)"))->isVisible());
    EXPECT_EQ(w->width(), 92 * 1 + 134);
    EXPECT_EQ(finde<QLabel>(w, QStringLiteral("LblName(1)"))->text(), QStringLiteral("Testton"));
    EXPECT_EQ(finde<QCheckBox>(w, QStringLiteral("ChkMute(0)"))->text(), QStringLiteral("Mute All"));
    // The fresh server stands at 100 %: the slider at the top.
    EXPECT_EQ(finde<QSlider>(w, QStringLiteral("SldrVol(0)"))->value(), 0);
    // A mono stream has no balance.
    EXPECT_TRUE(finde<QSlider>(w, QStringLiteral("SldrPan(0)"))->isEnabled());
    EXPECT_FALSE(finde<QSlider>(w, QStringLiteral("SldrPan(1)"))->isEnabled());

    // Volume at half (65535 is the server's 100 %), then the balance to the right by half.
    finde<QSlider>(w, QStringLiteral("SldrVol(0)"))->setValue(32768);
    EXPECT_TRUE(
        pactl({QStringLiteral("get-sink-volume"), QStringLiteral("testsink")}).contains("front-left: 32767 /  50%"));
    finde<QSlider>(w, QStringLiteral("SldrPan(0)"))->setValue(50);
    const QByteArray v = pactl({QStringLiteral("get-sink-volume"), QStringLiteral("testsink")});
    EXPECT_TRUE(v.contains("front-left: 16384 /  25%")) << v.toStdString();
    EXPECT_TRUE(v.contains("front-right: 32767 /  50%")) << v.toStdString();
    finde<QSlider>(w, QStringLiteral("SldrVol(1)"))->setValue(65535 - 16384);
    EXPECT_TRUE(eingang().contains("mono: 16384 /  25%")) << eingang().toStdString();

    finde<QCheckBox>(w, QStringLiteral("ChkMute(0)"))->click();
    EXPECT_EQ(pactl({QStringLiteral("get-sink-mute"), QStringLiteral("testsink")}).trimmed(), QByteArray("Mute: yes"));
    finde<QCheckBox>(w, QStringLiteral("ChkMute(1)"))->click();
    EXPECT_TRUE(eingang().contains("Mute: yes"));
    finde<QCheckBox>(w, QStringLiteral("ChkMute(0)"))->click();
    EXPECT_EQ(pactl({QStringLiteral("get-sink-mute"), QStringLiteral("testsink")}).trimmed(), QByteArray("Mute: no"));

    // Activating again keeps the sliders where the user left them.
    w->Form_Activate();
    EXPECT_EQ(finde<QSlider>(w, QStringLiteral("SldrVol(0)"))->value(), 32768);
    EXPECT_TRUE(pactl({QStringLiteral("get-sink-volume"), QStringLiteral("testsink")}).contains("front-left: 16384"));
    EXPECT_FALSE(ui.offen());
}

// The stream's level reaches its meter; closed and opened again, the
// meters run again.
TEST_F(Tonserver, PegelUndWiederoeffnen) {
    for (int runde = 0; runde < 2; ++runde) {
        SCOPED_TRACE(runde);
        ASSERT_TRUE(core::StartMixer());
        core::FrmMxr* w = core::FrmMxr_instanz();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->meterLaufen());
        EXPECT_EQ(w->meter(), std::vector<int>({0, 1}));
        EXPECT_TRUE(finde<QWidget>(w, QStringLiteral("PicLed(1)"))->isVisible());
        // Half the full scale, with the resampler's overshoot: five to seven LEDs.
        auto mittel = [&](int j) { return w->pegelhoehe(j) >= 19 && w->pegelhoehe(j) <= 33; };
        EXPECT_TRUE(QTest::qWaitFor([&] { return mittel(1); }, 5000)) << w->pegelhoehe(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return mittel(0); }, 5000)) << w->pegelhoehe(0);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(core::FrmMxr_instanz(), nullptr);
    }
}

// The server stops while the window is open: the next slider move waits
// only up to the limit, says so once, and closes the mixer window.
TEST_F(Tonserver, AngehaltenerServerSchliesstNurDasFenster) {
    core::globMixerWartezeitMs = 500;
    testhilfe::UiScript ui;
    ASSERT_TRUE(core::StartMixer());
    QPointer<core::FrmMxr> w = core::FrmMxr_instanz();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(::kill(static_cast<pid_t>(daemon.processId()), SIGSTOP), 0);
    ui.meldung(QStringLiteral("Unable to detect a mixer."), 0, QStringLiteral("Audio Mixer - Error"), vbCritical);
    finde<QSlider>(w, QStringLiteral("SldrVol(0)"))->setValue(30000);
    EXPECT_FALSE(ui.offen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // Opened again while the server still stands: its message again.
    ui.meldung(QStringLiteral("Unable to detect a mixer."), 0, QStringLiteral("Audio Mixer - Error"), vbCritical);
    EXPECT_FALSE(core::StartMixer());
    EXPECT_FALSE(ui.offen());
    ::kill(static_cast<pid_t>(daemon.processId()), SIGCONT);
    core::globMixerWartezeitMs = 0;
}

}  // namespace
