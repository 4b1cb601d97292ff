#pragma once
// Playback of sound and video documents: the procedures over the program's
// single MCI device "TempMCI", so one medium plays at a time. None of them
// reports a failure; status queries give 0 when nothing can be read.
#include <QString>

#include <cstdint>
#include <functional>

class QTimer;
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

// The media buttons of an image window's tool bar over the device: stop,
// start, pause and sound, with the window's paused and muted state, its
// position timer and the buttons' pictures (20 stopped, 21 playing, 22
// pause, 23 paused, 24 sound, 25 muted).
class Medienknoepfe {
public:
    enum Knopf { Stop, Start, Pause, Ton };
    Medienknoepfe(bool& pausiert, bool& stumm, QTimer& timer, int intervall, std::function<void(Knopf, int)> bild)
        : pausiert_(pausiert), stumm_(stumm), timer_(timer), intervall_(intervall), bild_(std::move(bild)) {}

    void stoppen();
    // Plays on from a pause, else from the start.
    void starten();
    // Pauses, or plays on from a pause.
    void pausieren();
    void tonUmschalten();

private:
    bool& pausiert_;
    bool& stumm_;
    QTimer& timer_;
    int intervall_;
    std::function<void(Knopf, int)> bild_;
};

}  // namespace core
