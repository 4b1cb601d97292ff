// The search mask and the floating hit list keep their size limits while
// the user drags their frames.
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>

#include "Suchfixture.h"
#include "search/Suchen.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

class SucheFenstergroesse : public Archivtest {};

TEST_F(SucheFenstergroesse, GrenzenHaltenBeimZiehen) {
    mdi->show();
    // The maximum is the screen measured in twips: in effect none.
    const QSize bildschirm = QGuiApplication::primaryScreen()->geometry().size() * 15;
    struct Fall {
        const char* was;
        std::function<QWidget*()> oeffnen;
        QSize minimum;
    };
    const Fall faelle[] = {
        {"Suchen",
         [] {
             EXPECT_TRUE(core::Fenster_oeffnen("Suchen"));
             return static_cast<QWidget*>(search::Suchen_offen());
         },
         {380, 180}},
        {"Trefferliste",
         [] {
             // The hits of an empty mask: every record.
             EXPECT_TRUE(core::Fenster_oeffnen("Suchen"));
             testhilfe::klicke(search::Suchen_offen(), "xpButton4");
             return static_cast<QWidget*>(search::Trefferliste_offen());
         },
         {410, 240}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        QWidget* w = f.oeffnen();
        ASSERT_NE(w, nullptr);
        auto* rahmen = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(rahmen, nullptr);
        rahmen->resize(50, 50);
        EXPECT_EQ(rahmen->size(), f.minimum);
        rahmen->resize(600, 500);
        EXPECT_EQ(rahmen->size(), QSize(600, 500));
        rahmen->resize(bildschirm + QSize(100, 100));
        EXPECT_EQ(rahmen->size(), bildschirm);
        rahmen->close();
    }
}

}  // namespace
}  // namespace suchtest
