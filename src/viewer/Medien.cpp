/*
 * Drives one medium by sending MCI command strings that all name the same alias. MMOpen comes
 * first, since it binds the alias the other calls refer to, and MMClose releases it. Position and
 * length are read back through zahlAus, and globMMVideo holds whether the opened medium has a
 * picture.
 */
#include "viewer/Medien.h"

#include <QFileInfo>

#include "platform/media/Mci.h"

namespace viewer {

namespace mci = platform::media;

namespace {

const QString kAlias = QStringLiteral("TempMCI");

// The device type by the file's extension, as the MCI registry names them.
QString geraetetyp(const QString& datei) {
    // The suffix is what follows the last dot, compared in upper case: "a.b.Mid" gives MID and so
    // the sequencer. A file without an extension falls through to mpegvideo.
    const QString ext = QFileInfo(datei).suffix().toUpper();
    if (ext == QLatin1String("WAV")) return QStringLiteral("waveaudio");
    if (ext == QLatin1String("MID") || ext == QLatin1String("MIDI") || ext == QLatin1String("RMI"))
        return QStringLiteral("sequencer");
    return QStringLiteral("mpegvideo");
}

// Gives 0 when the command fails or the reply is no number, so callers cannot tell that from a
// real 0.
long zahlAus(const QString& befehl) {
    QString antwort;
    if (mci::mciSendString(befehl, &antwort) != 0) return 0;
    bool ok = false;
    const long n = antwort.trimmed().toLong(&ok);
    return ok ? n : 0;
}

}  // namespace

// The flag is cleared first, so that a failed open does not leave the previous medium's value.
// Path, type and alias go in by a single arg call, so a "%2" inside the path is not taken for a
// placeholder.
void MMOpen(const QString& datei, QWidget* fenster) {
    globMMVideo = false;
    // The element is quoted: blanks in the path must not end it.
    if (mci::mciSendString(QStringLiteral("open \"%1\" type %2 alias %3").arg(datei, geraetetyp(datei), kAlias)) != 0)
        return;
    // MMPlay's start and the values of MMGetPosition and MMGetLength are in milliseconds because
    // of this setting.
    mci::mciSendString(QStringLiteral("set %1 time format milliseconds").arg(kAlias));
    if (fenster) mci::mciSendString(QStringLiteral("window %1 handle %2").arg(kAlias).arg(mci::fensterHandle(fenster)));
    globMMVideo = mci::mciVideoFenster() != nullptr;
}

void MMPlay(long abMs) {
    mci::mciSendString(QStringLiteral("play %1 from %2").arg(kAlias).arg(abMs));
    mci::mciSendString(QStringLiteral("put %1 destination").arg(kAlias));
}

void MMPause() { mci::mciSendString(QStringLiteral("pause %1").arg(kAlias)); }

void MMResume() {
    mci::mciSendString(QStringLiteral("resume %1").arg(kAlias));
    mci::mciSendString(QStringLiteral("put %1 destination").arg(kAlias));
}

void MMStop() { mci::mciSendString(QStringLiteral("stop %1").arg(kAlias)); }

void MMClose() { mci::mciSendString(QStringLiteral("close %1").arg(kAlias)); }

void MMMute(bool aus) {
    mci::mciSendString(QStringLiteral("set %1 audio all %2").arg(kAlias, aus ? QStringLiteral("off") : QStringLiteral("on")));
}

long MMGetPosition() { return zahlAus(QStringLiteral("status %1 position").arg(kAlias)); }

long MMGetLength() { return zahlAus(QStringLiteral("status %1 length").arg(kAlias)); }

void MMSetDestination(int x, int y, int breite, int hoehe) {
    mci::mciSendString(QStringLiteral("put %1 destination at %2 %3 %4 %5").arg(kAlias).arg(x).arg(y).arg(breite).arg(hoehe));
}

// Negative times count as 0 and part seconds are cut off: 3725999 ms is 3725 s and gives "62:05".
QString MMTimeText(long ms) {
    const long s = ms < 0 ? 0 : ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace viewer
