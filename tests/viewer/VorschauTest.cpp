// The preview window: placement with its minimum size, layout, mouse tools.
#include <QApplication>
#include <QMouseEvent>

#include "core/Fenster.h"
#include "core/Programmordner.h"
#include "platform/imaging/BildControl.h"
#include "platform/profile/Profile.h"
#include "support/TestSupport.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"
#include "viewer/frmVorschau.h"

using platform::imaging::BildControl;

namespace {

class ViewerVorschau : public ::testing::Test {
protected:
    testhilfe::Programmordner ordner;
    void SetUp() override {
        core::Fenster_abmelden();
        viewer::Fenster_anmelden();
        viewer::globLupeAktiv = 0;
    }
    void TearDown() override {
        core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::Fenster_abmelden();
    }
    static QSize twips(const QWidget* w) { return w->frameGeometry().size() * 15; }
};

}  // namespace

TEST_F(ViewerVorschau, MindestgroesseUndGespeichertePlatzierung) {
    testhilfe::schreibe(core::archivIni(),
                        "[frmVorschau]\r\nWS= 0\r\nLeft= 1500\r\nTop= 1500\r\nWidth= 1000\r\nHeight= 3000\r\n");
    ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("frmVorschau")));
    viewer::frmVorschau* v = viewer::frmVorschau_offen();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Vorschau"));
    EXPECT_EQ(twips(v), QSize(1800, 3000));
    // Every element fills the window less 110 x 430 twips.
    for (const char* name : {"LEAD1", "WebBrowser1", "MMFenster"}) {
        auto* w = testhilfe::finde<QWidget>(v, QString::fromLatin1(name));
        EXPECT_EQ(w->geometry(), QRect(0, 0, (1800 - 110) / 15, (3000 - 430) / 15)) << name;
    }
    // Opening again shows the same window.
    ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("frmVorschau")));
    EXPECT_EQ(viewer::frmVorschau_offen(), v);
    v->resize(300, 250);
    const QByteArray breite = "Width= " + QByteArray::number(twips(v).width());
    core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
    EXPECT_EQ(viewer::frmVorschau_offen(), nullptr);
    EXPECT_NE(testhilfe::lies(core::archivIni()).indexOf(breite), -1) << breite.toStdString();
}

TEST_F(ViewerVorschau, GummibandZoomtUndRechtsklickBeendetDieLupe) {
    viewer::frmVorschau* v = viewer::frmVorschau_zeigen();
    BildControl* lead = v->LEAD1();
    // No image: a press changes nothing, not even the pointer.
    lead->setMousePointer(BildControl::ZeigerText);
    QTest::mousePress(lead->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(lead->MousePointer(), int(BildControl::ZeigerText));
    QTest::mouseRelease(lead->viewport(), Qt::LeftButton, {}, QPoint(5, 5));

    QImage bild(200, 150, QImage::Format_RGB32);
    bild.fill(Qt::white);
    lead->setBild(bild);
    lead->setFitMode(BildControl::FitSeite);
    QTest::mousePress(lead->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent zug(QEvent::MouseMove, QPointF(60, 50), lead->viewport()->mapToGlobal(QPointF(60, 50)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lead->viewport(), &zug);
    QTest::mouseRelease(lead->viewport(), Qt::LeftButton, {}, QPoint(60, 50));
    EXPECT_EQ(lead->FitMode(), int(BildControl::FitZoom));
    EXPECT_EQ(lead->MousePointer(), int(BildControl::ZeigerStandard));

    viewer::globLupeAktiv = 1;
    QTest::mousePress(lead->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(viewer::globLupeAktiv, 0);
}
