// Video records play with their picture in the viewer. The films are made
// here with GStreamer's own tools; the frames must reach the viewer's window.
#include <QLabel>
#include <QProcess>
#include <QSet>

#include "core/MMedia.h"
#include "platform/media/Mci.h"
#include "viewer/ViewerFixture.h"

using namespace viewertest;
using viewer::BildViewer;

namespace {

// Two seconds of colour bars, 160 x 120, through `kette` (encoder ! muxer).
QByteArray film(const QString& datei, const QString& kette) {
    QProcess p;
    QStringList args{QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=20"),
                     QStringLiteral("pattern=smpte"), QStringLiteral("!"),
                     QStringLiteral("video/x-raw,width=160,height=120,framerate=10/1"), QStringLiteral("!")};
    args << kette.split(QLatin1Char(' ')) << QStringLiteral("!") << QStringLiteral("filesink")
         << QStringLiteral("location=") + datei;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    EXPECT_TRUE(p.waitForFinished(30000)) << "gst-launch-1.0 fehlt? (scripts/setup)";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return testhilfe::lies(datei);
}

int farben(const QImage& b) {
    QSet<QRgb> f;
    for (int y = 0; y < b.height(); y += 4)
        for (int x = 0; x < b.width(); x += 4) f.insert(b.pixel(x, y));
    return static_cast<int>(f.size());
}

class ViewerVideo : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        anlegen(false);
        mainwindow::frmMDI_instanz()->show();
        for (const char* t : {"MOV", "WEBM"}) {
            core::globFormate << QString::fromLatin1(t);
            core::globMMFormate << QString::fromLatin1(t);
        }
        core::globAnzahlFormate = static_cast<int16_t>(core::globFormate.size());
        core::globAnzahlMMFormate = static_cast<int16_t>(core::globMMFormate.size());
    }
    void TearDown() override {
        core::MMStop();
        core::MMClose();
        Archiv::TearDown();
    }
};

TEST_F(ViewerVideo, FilmeZeigenIhrBild) {
    struct Fall {
        const char* typ;
        const char* kette;
    };
    const Fall faelle[] = {{"MOV", "jpegenc ! qtmux"}, {"WEBM", "vp8enc ! webmmux"}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.typ);
        const QString typ = QString::fromLatin1(f.typ);
        const QByteArray inhalt = film(inst.datei(QStringLiteral("film.") + typ.toLower()), QString::fromLatin1(f.kette));
        ASSERT_FALSE(inhalt.isEmpty());
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(speichern(typ, {inhalt}, 1), 1, typ);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->IstMedienModus);
        EXPECT_TRUE(v->knopf(25)->isVisible());  // "Vollbild" for a picture
        EXPECT_FALSE(testhilfe::finde<QLabel>(v, QStringLiteral("Label4"))->isVisible());
        QWidget* bild = platform::media::mciVideoFenster();
        ASSERT_NE(bild, nullptr);
        EXPECT_TRUE(testhilfe::finde<QWidget>(v, QStringLiteral("MMFenster"))->isAncestorOf(bild));
        // Colour bars, not one flat colour.
        QTRY_VERIFY_WITH_TIMEOUT(farben(bild->grab().toImage()) > 4, 10000);
        schliessen(v);
        EXPECT_EQ(platform::media::mciVideoFenster(), nullptr);
    }
}

}  // namespace
