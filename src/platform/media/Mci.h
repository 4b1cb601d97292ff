#pragma once
// Media playback through MCI command strings, the way the program sends
// them ("open <file> type <device> alias TempMCI", "play TempMCI from 0",
// "status TempMCI position" ...). One device for the whole program; Qt
// Multimedia plays it. Every call answers 0 or an MCI error number; status
// queries put their answer text into `antwort` (empty on failure).
//
// Commands: open (type, alias), close, play [from n] [fullscreen|window],
// pause, resume, stop, status position|length|mode, set time format
// milliseconds, set audio all on|off, window handle n, put destination
// [at x y w h].
#include <QString>

class QWidget;

namespace platform::media {

namespace mcierr {
constexpr long UnbekannterBefehl = 261;   // MCIERR_UNRECOGNIZED_COMMAND
constexpr long UngueltigesGeraet = 263;   // MCIERR_INVALID_DEVICE_NAME
constexpr long FehlenderParameter = 273;  // MCIERR_MISSING_PARAMETER
constexpr long NichtUnterstuetzt = 274;   // MCIERR_UNSUPPORTED_FUNCTION
constexpr long DateiFehlt = 275;          // MCIERR_FILE_NOT_FOUND
constexpr long Bereich = 282;             // MCIERR_OUTOFRANGE
constexpr long AliasVergeben = 289;       // MCIERR_DUPLICATE_ALIAS
constexpr long Zeitformat = 293;          // MCIERR_BAD_TIME_FORMAT
constexpr long UngueltigeDatei = 296;     // MCIERR_INVALID_FILE
constexpr long KeinFenster = 346;         // MCIERR_NO_WINDOW
}  // namespace mcierr

long mciSendString(const QString& befehl, QString* antwort = nullptr);
QString mciFehlerText(long fehler);

// The number to send with "window <alias> handle": video then plays inside
// that widget. The same widget always gets the same number.
long fensterHandle(QWidget* fenster);

// Observable state for the program and its tests.
bool mciTonAus();
bool mciHatBild();           // the open medium holds a picture stream (by its content)
QWidget* mciVideoFenster();  // the video's picture in its window, null without picture

// Number of sound mixer devices (ALSA control devices in `geraeteOrdner`);
// 0 means there is none to open.
int mixerAnzahl(const QString& geraeteOrdner = QStringLiteral("/dev/snd"));

}  // namespace platform::media
