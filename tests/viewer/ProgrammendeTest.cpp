// "Programm beenden" while a viewer still reads its record whole on a thread
// of its own: the windows close first and wait for their readers, then the
// connections go; the reader's connection is never closed under it (in the
// sanitizer build that would also be reported as a use after free).
#include <QAction>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "ViewerFixture.h"
#include "archives/Archivformat.h"
#include "core/Programmordner.h"
#include "support/TestSupport.h"
#include "viewer/Vorablesen.h"

using namespace viewertest;

namespace {

const QString kBeenden = QStringLiteral("Wollen Sie das Programm beenden?");

// Tells when its window is about to close (on the UI thread, before the
// window's own handling).
class Schliessmelder : public QObject {
public:
    explicit Schliessmelder(std::function<void()> melden) : melden_(std::move(melden)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close && melden_) std::exchange(melden_, nullptr)();
        return false;
    }

private:
    std::function<void()> melden_;
};

class Programmende : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        archivMitPostkorb();
    }
    void TearDown() override {
        viewer::detail::setSatzleserPruefpunkt(nullptr);
        core::globProgrammende.globUebergabeNr = 9;  // no question when the window goes
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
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

    // The reader opens its connection to the document store, as it does to
    // read the record, and waits there until the program's end reaches the
    // viewer; then it reads on. Its connection must still be open then.
    std::mutex m;
    std::condition_variable cv;
    bool viewerSchliesst = false;
    std::atomic<bool> imLeser{false};
    bool offenBeimSchliessen = false;
    QString gelesen;
    viewer::detail::setSatzleserPruefpunkt([&] {
        platform::dao::Database db =
            platform::dao::openDatabase(archives::datenDatZu(ort.dbDatei), testarchiv::kKennwort);
        imLeser = true;
        {
            std::unique_lock<std::mutex> l(m);
            // (Bounded, so that a test that failed before does not hang.)
            cv.wait_for(l, std::chrono::minutes(2), [&] { return viewerSchliesst; });
        }
        offenBeimSchliessen = db.isOpen();
        if (!offenBeimSchliessen) return;
        platform::dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT SuchID FROM Dokumente"));
        gelesen = rs.value(0).toString();
        rs.close();
        db.close();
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

    Schliessmelder melder([&] {
        std::lock_guard<std::mutex> l(m);
        viewerSchliesst = true;
        cv.notify_all();
    });
    v->installEventFilter(&melder);
    ui.meldung(kBeenden, platform::ui::vbYes, QStringLiteral("Programmende"));
    testhilfe::finde<QAction>(mdi, QStringLiteral("mnuFile(5)"))->trigger();
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(mdi->isVisible());
    EXPECT_TRUE(offenBeimSchliessen);
    EXPECT_EQ(gelesen, QString::number(id));
    // The reader had ended before TEMP was emptied: it left nothing there.
    EXPECT_FALSE(QFileInfo::exists(datei));
    EXPECT_TRUE(QDir(core::tempOrdner()).entryList(QDir::Files).isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
