// "Programm beenden" while a viewer still reads its record whole on a thread
// of its own: the windows close first and wait for their readers, then the
// connections go. Run in the sanitizer build, a connection freed under the
// reader would be reported.
#include <QAction>
#include <QDir>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include "ViewerFixture.h"
#include "core/Programmordner.h"
#include "support/TestSupport.h"
#include "viewer/Vorablesen.h"

using namespace viewertest;

namespace {

const QString kBeenden = QStringLiteral("Wollen Sie das Programm beenden?");

class Programmende : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        archivMitPostkorb();
    }
    void TearDown() override {
        viewer::detail::setSatzleserPruefpunkt(nullptr);
        core::globUebergabeNr = 9;  // no question when the window goes
        mainwindow::frmMDI_entladen();
        core::globUebergabeNr = 0;
        Archiv::TearDown();
    }
};

}  // namespace

TEST_F(Programmende, WartetAufDenLeserDesViewers) {
    // A multi-page TIFF of some megabytes: its first page shows from the
    // file's first part, the rest is read on the reader's connection.
    const QString tif = inst.datei(QStringLiteral("gross.tif"));
    for (int i = 0; i < 6; ++i)
        platform::imaging::speichern(musterbild(900, 700, i), tif, platform::imaging::code::Tiff, 24, 0, 1);
    const long id = speichern(QStringLiteral("TIF"), {testhilfe::lies(tif)}, 1);

    // The reader waits at its start until the program is asked to end, and
    // then reads while the program ends.
    std::mutex m;
    std::condition_variable cv;
    bool gefragt = false;
    std::atomic<bool> imLeser{false};
    viewer::detail::setSatzleserPruefpunkt([&] {
        imLeser = true;
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return gefragt; });
    });

    testhilfe::UiScript ui;
    // The main window as the login leaves it: loaded.
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->zeigen();
    ASSERT_TRUE(mdi->geladen());
    viewer::BildViewer* v = oeffnen(id, 1, QStringLiteral("TIF"));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return imLeser.load(); }, 60000));
    const QString datei = v->DokDatei;

    ui.beiMeldung = [&](const platform::ui::Meldung& meldung) {
        if (!meldung.text.contains(kBeenden)) return;
        std::lock_guard<std::mutex> l(m);
        gefragt = true;
        cv.notify_all();
    };
    ui.meldung(kBeenden, platform::ui::vbYes, QStringLiteral("Programmende"));
    testhilfe::finde<QAction>(mdi, QStringLiteral("mnuFile(5)"))->trigger();
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(mdi->isVisible());
    // The reader had ended before TEMP was emptied: it left nothing there.
    EXPECT_FALSE(QFileInfo::exists(datei));
    EXPECT_TRUE(QDir(core::tempOrdner()).entryList(QDir::Files).isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
