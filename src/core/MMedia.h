#pragma once
// Playback of sound and video documents: the procedures over the program's
// single MCI device "TempMCI", so one medium plays at a time. None of them
// reports a failure; status queries give 0 when nothing can be read.
#include <QString>
#include <cstdint>

class QWidget;

namespace core {

// The medium opened last has a picture.
inline bool globMMVideo = false;

// Device type by the extension after the last "." (compared in lower case);
// `bild` tells whether the medium has a picture.
QString MMDeviceType(const QString& datei, bool& bild);
// Opens the file; with a picture (by the extension or, where that says
// none, by the opened content) and a window (handle not 0) the video plays
// inside that window.
void MMOpen(const QString& datei, long fensterHandle);
void MMOpen(const QString& datei, QWidget* fenster);
void MMPlay(int32_t start);
void MMPause();
void MMResume();
void MMStop();
void MMClose();
int32_t MMGetPosition();
int32_t MMGetLength();
void MMPlayFullscreen(bool vollbild);
void MMSetDestination(int32_t x, int32_t y, int32_t breite, int32_t hoehe);
void MMMute(bool stumm);
// Minutes and seconds, two digits each at least: 83500 -> "01:23".
QString MMTimeText(int32_t ms);

}  // namespace core
