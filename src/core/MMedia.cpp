/*
 * Turns playback calls into MCI command strings for the one device alias TempMCI, and keeps a
 * window's media buttons in step with it. Opening derives the device type from the extension, sets
 * the time unit and then attaches the picture to a window; the other commands address the alias,
 * so they need an opened medium. The button class holds references to its window's flags and
 * timer, which must outlive it.
 */
#include "core/MMedia.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

#include "platform/media/Mci.h"
#include "platform/text/Vb.h"

namespace core {

using platform::media::mciSendString;

namespace {

int32_t statusZahl(const QString& was) {
    QString antwort;
    mciSendString(QStringLiteral("status TempMCI ") + was, &antwort);
    const double v = platform::text::Val(antwort);
    // The range is checked before the conversion, because a double outside the int32_t range has
    // no defined result when cast.
    if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return 0;
    return static_cast<int32_t>(std::llround(v));
}

}  // namespace

QString MMDeviceType(const QString& datei, bool& bild) {
    bild = false;
    // Only the last dot counts: "a.b.MP4" gives "mp4". A name without a dot gets an empty type,
    // while one ending in a dot has an empty extension and falls through to the last return.
    const int punkt = datei.lastIndexOf(QLatin1Char('.'));
    if (punkt < 0) return {};
    const QString e = datei.mid(punkt + 1).toLower();
    auto ist = [&e](std::initializer_list<const char*> liste) {
        for (const char* s : liste)
            if (e == QLatin1String(s)) return true;
        return false;
    };
    if (ist({"mid", "midi", "rmi"})) return QStringLiteral("Sequencer");
    if (ist({"wav"})) return QStringLiteral("waveaudio");
    if (ist({"cda"})) return QStringLiteral("CDAudio");
    if (ist({"wma"})) return QStringLiteral("MPEGVideo2");
    // The video containers of today play with their picture too.
    if (ist({"mpeg", "mpg", "m1v", "mp2", "mpa", "mpe", "wmv", "mp4", "m4v", "mov", "qt", "mkv", "webm", "ogv",
             "3gp"})) {
        bild = true;
        return QStringLiteral("MPEGVideo");
    }
    if (ist({"avi"})) {
        bild = true;
        return QStringLiteral("AVIVideo");
    }
    // Other extensions get this type too, but without a picture; MMOpen() then asks the opened
    // medium.
    return QStringLiteral("MPEGVideo");
}

void MMOpen(const QString& datei, long fensterHandle) {
    // There are no short names here: the path goes in quotes, blanks and all.
    bool bild = false;
    // Only the file name is examined: in "v1.2/ton" the dot of the folder would otherwise yield
    // the extension "2/ton".
    const QString typ = MMDeviceType(QFileInfo(datei).fileName(), bild);
    globMMVideo = bild;
    // The two-argument arg() fills both places in one pass, so a "%2" within the path is left
    // alone.
    mciSendString(QStringLiteral("open \"%1\" type %2 alias TempMCI").arg(datei, typ));
    QCoreApplication::processEvents();
    // Start, position and length are milliseconds from here on, as MMTimeText() expects.
    mciSendString(QStringLiteral("set TempMCI time format milliseconds"));
    QCoreApplication::processEvents();
    // The extension does not always tell: an Ogg holds a Theora film as well
    // as sound only, and any container may carry a picture. The opened
    // medium does tell.
    if (!bild && platform::media::mciHatBild()) globMMVideo = bild = true;
    if (bild && fensterHandle != 0) mciSendString(QStringLiteral("window TempMCI handle %1").arg(fensterHandle));
}

void MMOpen(const QString& datei, QWidget* fenster) {
    MMOpen(datei, fenster ? platform::media::fensterHandle(fenster) : 0L);
}

void MMPlay(int32_t start) {
    mciSendString(QStringLiteral("play TempMCI from %1").arg(start));
    mciSendString(QStringLiteral("put TempMCI destination"));
}

void MMPause() { mciSendString(QStringLiteral("pause TempMCI")); }

void MMResume() {
    mciSendString(QStringLiteral("resume TempMCI"));
    mciSendString(QStringLiteral("put TempMCI destination"));
}

void MMStop() { mciSendString(QStringLiteral("stop TempMCI")); }
void MMClose() { mciSendString(QStringLiteral("close TempMCI")); }

int32_t MMGetPosition() { return statusZahl(QStringLiteral("position")); }
int32_t MMGetLength() { return statusZahl(QStringLiteral("length")); }

void MMPlayFullscreen(bool vollbild) {
    // Read first, so that switching the view plays on from the current place; an unreadable
    // position gives 0 and thus the beginning.
    const int32_t pos = MMGetPosition();
    mciSendString(
        (vollbild ? QStringLiteral("play TempMCI fullscreen from %1") : QStringLiteral("play TempMCI window from %1"))
            .arg(pos));
}

void MMSetDestination(int32_t x, int32_t y, int32_t breite, int32_t hoehe) {
    mciSendString(QStringLiteral("put TempMCI destination at %1 %2 %3 %4").arg(x).arg(y).arg(breite).arg(hoehe));
}

void MMMute(bool stumm) {
    mciSendString(stumm ? QStringLiteral("set TempMCI audio all off") : QStringLiteral("set TempMCI audio all on"));
}

// Fractions of a second are cut off and minutes do not roll over into hours: 3725000 ms are 3725
// s, hence 62 minutes and 5 seconds, "62:05".
QString MMTimeText(int32_t ms) {
    int32_t sekunden = ms / 1000;
    const int32_t minuten = sekunden / 60;
    sekunden -= minuten * 60;
    return QStringLiteral("%1:%2").arg(minuten, 2, 10, QLatin1Char('0')).arg(sekunden, 2, 10, QLatin1Char('0'));
}

void Medienknoepfe::stoppen() {
    MMStop();
    // Without this reset the next start would try to resume instead of playing from 0.
    pausiert_ = false;
    bild_(Start, 20);
    timer_.stop();
}

void Medienknoepfe::starten() {
    if (pausiert_) {
        MMResume();
        pausiert_ = false;
    } else {
        MMPlay(0);
    }
    bild_(Start, 21);
    bild_(Pause, 22);
    timer_.start(intervall_);
}

void Medienknoepfe::pausieren() {
    // The same button pauses and resumes, so the flag decides. The timer runs only while the
    // medium plays, and the start picture changes along with the pause picture.
    if (pausiert_) {
        pausiert_ = false;
        MMResume();
        bild_(Pause, 22);
        bild_(Start, 21);
        timer_.start(intervall_);
    } else {
        pausiert_ = true;
        MMPause();
        bild_(Pause, 23);
        bild_(Start, 20);
        timer_.stop();
    }
}

void Medienknoepfe::tonUmschalten() {
    MMMute(!stumm_);
    stumm_ = !stumm_;
    // Chosen after the flag has flipped, so the picture shows the new state.
    bild_(Ton, stumm_ ? 25 : 24);
}

}  // namespace core
