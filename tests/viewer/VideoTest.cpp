// Video records play with their picture in the viewer. The films are made
// here with GStreamer's own tools; the frames must reach the viewer's window.
#include <QLabel>
#include <QProcess>
#include <QSet>

#include "core/MMedia.h"
#include "platform/media/Mci.h"
#include "support/Geduld.h"
#include "viewer/ViewerFixture.h"

using namespace viewertest;
using viewer::BildViewer;

namespace {

// A film made by GStreamer's own tools: two seconds of colour bars, 160 x
// 120, through `bild` (encoder), and half a second of a tone through `ton`,
// both into `muxer`. Either part may be empty.
QByteArray film(const QString& datei, const QString& bild, const QString& ton, const QString& muxer) {
    const QStringList teile{
        bild.isEmpty() ? QString()
                       : QStringLiteral("videotestsrc num-buffers=20 pattern=smpte ! "
                                        "video/x-raw,width=160,height=120,framerate=10/1 ! %1 ! m.")
                             .arg(bild),
        ton.isEmpty() ? QString() : QStringLiteral("audiotestsrc num-buffers=20 ! audioconvert ! %1 ! m.").arg(ton),
        QStringLiteral("%1 name=m ! filesink").arg(muxer)};
    QStringList args{QStringLiteral("-q")};
    for (const QString& t : teile) args << t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    args << QStringLiteral("location=") + datei;
    QProcess p;
    p.start(QStringLiteral("gst-launch-1.0"), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "gst-launch-1.0 fehlt? (scripts/setup)";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return testhilfe::lies(datei);
}

// The GStreamer elements of `ketten` ("a ! b prop=1 ! c") this machine lacks.
QStringList fehlendeElemente(const QStringList& ketten) {
    QStringList fehlen;
    for (const QString& kette : ketten)
        for (const QString& glied : kette.split(QLatin1Char('!'), Qt::SkipEmptyParts)) {
            const QString name = glied.trimmed().section(QLatin1Char(' '), 0, 0);
            if (name.isEmpty() || name.contains(QLatin1Char('/'))) continue;
            QProcess p;
            p.start(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("--exists"), name});
            if (!p.waitForStarted(60000)) ADD_FAILURE() << "gst-inspect-1.0 fehlt (scripts/setup)";
            if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                fehlen << name;
        }
    return fehlen;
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
        for (const char* t : {"MOV", "WEBM", "MP4", "OGG"}) {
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
        const char* bild;  // video encoder, empty for sound only
        const char* ton;   // audio encoder, empty for a silent film
        const char* muxer;
    };
    // MP4 with H.264/AAC is what most films are; an Ogg holds Theora as well
    // as sound only, so its extension cannot tell whether there is a picture.
    const Fall faelle[] = {{"MOV", "jpegenc", "", "qtmux"},
                           {"WEBM", "vp8enc", "", "webmmux"},
                           {"MP4", "x264enc", "avenc_aac", "mp4mux"},
                           {"OGG", "theoraenc", "vorbisenc", "oggmux"},
                           {"OGG", "", "vorbisenc", "oggmux"}};
    QStringList uebersprungen;
    int n = 0;
    for (const Fall& f : faelle) {
        const QString typ = QString::fromLatin1(f.typ), bildkette = QString::fromLatin1(f.bild),
                      tonkette = QString::fromLatin1(f.ton), muxer = QString::fromLatin1(f.muxer);
        const bool mitBild = !bildkette.isEmpty();
        const QString name = QStringLiteral("%1 %2/%3").arg(typ, bildkette, tonkette);
        SCOPED_TRACE(name.toStdString());
        const QStringList fehlen = fehlendeElemente({bildkette, tonkette, muxer});
        if (!fehlen.isEmpty()) {
            uebersprungen << name + QStringLiteral(" (") + fehlen.join(QStringLiteral(", ")) + QLatin1Char(')');
            continue;
        }
        const QByteArray inhalt =
            film(inst.datei(QStringLiteral("film%1.%2").arg(++n).arg(typ.toLower())), bildkette, tonkette, muxer);
        ASSERT_FALSE(inhalt.isEmpty());
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(speichern(typ, {inhalt}, 1), 1, typ);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->IstMedienModus);
        EXPECT_GT(core::MMGetLength(), 0) << "Decoder fehlt? (scripts/setup)";
        EXPECT_EQ(v->knopf(25)->isVisible(), mitBild);  // "Vollbild" for a picture
        EXPECT_EQ(testhilfe::finde<QLabel>(v, QStringLiteral("Label4"))->isVisible(), !mitBild);
        QWidget* bild = platform::media::mciVideoFenster();
        if (!mitBild) {
            EXPECT_EQ(bild, nullptr);
        } else {
            ASSERT_NE(bild, nullptr) << "Decoder fehlt? (scripts/setup)";
            EXPECT_TRUE(testhilfe::finde<QWidget>(v, QStringLiteral("MMFenster"))->isAncestorOf(bild));
            // Colour bars, not one flat colour.
            QTRY_VERIFY_WITH_TIMEOUT(farben(bild->grab().toImage()) > 4, testhilfe::kLangeWarten);
        }
        schliessen(v);
        EXPECT_EQ(platform::media::mciVideoFenster(), nullptr);
    }
    if (!uebersprungen.isEmpty())
        GTEST_SKIP() << "GStreamer-Kodierer fehlen, scripts/setup installiert sie: "
                     << uebersprungen.join(QStringLiteral("; ")).toStdString();
}

}  // namespace
