/*
 * Tests the information dialog core::Info in its normal state, during its star animation with
 * credits, and when closed from a modal and a non-modal showing. The animation test starts through
 * the button, then overwrites the star data and calls the timer methods by hand, so that each tick
 * has an exact result. The normal state and the animation are checked against one shared list of
 * widget names.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "core/Fenster.h"
#include "core/Info.h"
#include "platform/ui/Ui.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"

using testhilfe::finde;
using testhilfe::klicke;

namespace {

// isVisibleTo asks whether the widget would show if the dialog did, so this also works on a dialog
// that was never shown; isVisible would be false for every widget there.
bool sichtbar(core::Info& info, const char* name) {
    return finde<QWidget>(&info, QLatin1String(name))->isVisibleTo(&info);
}

// Visible in the normal state and hidden as a group during the animation; both tests walk this
// list.
const char* const kNormal[] = {"Label5",    "Label6",   "Label7",    "Label9",    "Label10",
                               "Label11",   "Label15",  "xpButton1", "xpButton2", "xpButton3",
                               "xpButton4", "Picture1", "Picture2",  "Picture4",  "Line3D1"};

TEST(Info, NormalzustandNachLaden) {
    struct Fall {
        int haupt, neben, revision;
        const char* text;
    };
    const Fall faelle[] = {{1, 0, 0, "1.0.0"}, {2, 13, 4, "2.13.4"}, {0, 0, 7, "0.0.7"}};
    for (const Fall& f : faelle) {
        core::Info info(nullptr, f.haupt, f.neben, f.revision);
        EXPECT_EQ(finde<QLabel>(&info, QStringLiteral("Label10"))->text(), QLatin1String(f.text));
        EXPECT_EQ(info.windowTitle(), QStringLiteral("Vellura Information"));
    }
    core::Info info;
    EXPECT_EQ(info.size(), QSize(platform::ui::twipsZuPixel(10140), platform::ui::twipsZuPixel(5685)));
    EXPECT_TRUE(info.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(info.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // The name is split over two labels and reads correctly only when they are joined in this
    // order.
    EXPECT_EQ(finde<QLabel>(&info, QStringLiteral("Label7"))->text() +
                  finde<QLabel>(&info, QStringLiteral("Label15"))->text(),
              QStringLiteral("Vellura"));
    EXPECT_EQ(finde<QLabel>(&info, QStringLiteral("Label11"))->text(), QStringLiteral("Ordivento"));
    EXPECT_TRUE(finde<QPushButton>(&info, QStringLiteral("xpButton1"))->isDefault());
    for (const char* n : kNormal) EXPECT_TRUE(sichtbar(info, n)) << n;
    // The credits lie on top of each other, hidden.
    for (const char* n : {"Label12", "Label13", "Label14"}) {
        EXPECT_FALSE(sichtbar(info, n)) << n;
        EXPECT_EQ(finde<QLabel>(&info, QLatin1String(n))->pos(),
                  QPoint(platform::ui::twipsZuPixel(3000), platform::ui::twipsZuPixel(2560)));
    }
    EXPECT_FALSE(info.timer1()->isActive());
    EXPECT_FALSE(info.timer2()->isActive());
}

TEST(Info, AnimationSterneUndAbspann) {
    core::Info info;
    info.setzeZufall(7);
    info.show();
    klicke(&info, QStringLiteral("xpButton4"));
    ASSERT_TRUE(info.animiert());
    for (const char* n : kNormal) EXPECT_FALSE(sichtbar(info, n)) << n;
    EXPECT_EQ(info.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(info.timer1()->interval(), 1);
    EXPECT_EQ(info.timer2()->interval(), 3000);
    EXPECT_TRUE(info.timer1()->isActive());
    for (const core::Stern& s : info.sterne()) {
        EXPECT_TRUE(s.x >= -512 && s.x <= 511 && s.y >= -512 && s.y <= 511);
        EXPECT_TRUE(s.z >= -256 && s.z <= 255);
    }

    // Depth moves by -5 and wraps at both ends; near stars white, far dark.
    struct Fall {
        int z, danach, grau;
    };
    // The grey is 256 - z after the move, capped at 255: 100 moves to 95 and gives 161, while 0
    // moves to -5, which would give 261 and so gives 255. From -252 the move leads to -257, below
    // the lowest depth of -256, so the star starts again at 255, almost black.
    const Fall faelle[] = {{100, 95, 161}, {-252, 255, 1}, {-255, 255, 1}, {258, 253, 3}, {0, -5, 255}};
    // A reference, so the values set here are the ones the dialog's next tick works on.
    auto& sterne = info.sterne();
    // Cases go to stars 1 to 5, as star 0 is not moved. With x and y at 0 they all project onto
    // the centre; star 1 gets a place of its own below.
    for (int i = 0; i < 5; ++i) {
        sterne[i + 1].x = 0;
        sterne[i + 1].y = 0;
        sterne[i + 1].z = faelle[i].z;
    }
    sterne[0].z = 10;
    // Star 1 on its own in a quarter that no other star reaches this tick.
    sterne[1].x = 200;
    sterne[1].y = 200;
    // The remaining stars go up and to the left of the centre, so none can paint over the pixel of
    // star 1, which lies down and to the right.
    for (int i = 6; i < core::Info::kSterne; ++i) sterne[i].x = sterne[i].y = -500;
    // No event loop runs between these calls, so the 1 ms timer cannot slip in a tick and move the
    // stars a second time.
    info.Timer1_Timer();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sterne[i + 1].z, faelle[i].danach) << faelle[i].z;
        EXPECT_EQ(sterne[i + 1].d, faelle[i].danach + 256);
        EXPECT_EQ(core::Info::helligkeit(sterne[i + 1].z), faelle[i].grau) << faelle[i].z;
    }
    EXPECT_EQ(sterne[0].z, 10);  // star 0 is never moved
    // Position: centre plus scale * x / d (in twips).
    const int dx = 2038 * 200 / (95 + 256) / platform::ui::kTwipsProPixel;
    // Copied, since the next tick stores a new place there and the old one is needed afterwards.
    const QPoint p1 = sterne[1].letzte;
    // x and y are both 200, so one offset serves both axes: 2038 * 200 / 351 is 1161 twips, then
    // turned into pixels. Both divisions cut off the remainder, hence the tolerance of 1.
    EXPECT_NEAR(p1.x(), info.width() / 2 + dx, 1);
    EXPECT_NEAR(p1.y(), info.height() / 2 + dx, 1);
    EXPECT_EQ(info.feld().pixelColor(p1), QColor(161, 161, 161));
    // The next tick erases the old place (the star itself goes elsewhere).
    sterne[1].x = sterne[1].y = -200;
    // With the star now on the opposite side nothing repaints the old pixel, so black there means
    // the tick cleared it.
    info.Timer1_Timer();
    EXPECT_EQ(info.feld().pixelColor(p1), QColor(Qt::black));

    // Credits 12, 13, 14, 12.
    const char* folge[] = {"Label13", "Label14", "Label12", "Label13"};
    EXPECT_TRUE(sichtbar(info, "Label12"));
    // Checking all three labels after each step shows that exactly one is visible, and that
    // Label14 is followed by Label12 again.
    for (const char* erwartet : folge) {
        info.Timer2_Timer();
        for (const char* n : {"Label12", "Label13", "Label14"})
            EXPECT_EQ(sichtbar(info, n), qstrcmp(n, erwartet) == 0) << erwartet << " " << n;
    }

    // Closing stops the timers; a new showing starts normal.
    info.close();
    EXPECT_FALSE(info.timer1()->isActive());
    EXPECT_FALSE(info.timer2()->isActive());
    core::Info neu;
    EXPECT_FALSE(neu.animiert());
    EXPECT_TRUE(sichtbar(neu, "xpButton1"));
}

TEST(Info, ModalSchliesstMitOk) {
    testhilfe::UiScript ui;
    bool gezeigt = false;
    // The handler has to be queued first: a modal Info_zeigen returns only once the dialog is
    // closed, and the click in here closes it.
    ui.dialog(QStringLiteral("Info"), [&](QDialog& d) {
        gezeigt = true;
        klicke(&d, QStringLiteral("xpButton1"));
        EXPECT_FALSE(d.isVisible());
    });
    core::Info_zeigen(nullptr, true);
    EXPECT_TRUE(gezeigt);
    EXPECT_FALSE(ui.offen());
}

// "Programm Info" from the menu opens in front of the main window with the
// keyboard, so Enter is its "OK" (run under a window manager as well).
TEST(FenstermanagerInfo, OhneModalAktivUndEnterSchliesst) {
    QWidget haupt;
    haupt.setObjectName(QStringLiteral("frmMDI"));
    core::Fensterart_anmelden(haupt, core::Fensterart::Hauptfenster);
    haupt.resize(640, 480);
    haupt.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&haupt, testhilfe::kLangeWarten));
    core::Info_zeigen(&haupt, false);
    // Found as a child of the main window. The QPointer turns null when the dialog is destroyed,
    // which is how the end of this test recognises the closing.
    QPointer<core::Info> info = haupt.findChild<core::Info*>();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return info && QGuiApplication::focusWindow() == info->windowHandle(); },
                                testhilfe::kLangeWarten));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Sent to whatever holds the focus, not to the OK button, so it closes the dialog only if
    // Enter really arrives there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return info.isNull(); }, testhilfe::kLangeWarten));
}

}  // namespace
