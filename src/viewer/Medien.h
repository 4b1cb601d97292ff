#pragma once
// The program's one medium under the MCI alias "TempMCI": open, play, pause,
// position and length, as the viewer and the capture form use them. Every
// call ignores the device's answer codes.
#include <QString>
class QWidget;

namespace viewer {

// The medium opened last has a picture.
inline bool globMMVideo = false;

void MMOpen(const QString& datei, QWidget* fenster);
void MMPlay(long abMs);
void MMPause();
void MMResume();
void MMStop();
void MMClose();
void MMMute(bool aus);
long MMGetPosition();
long MMGetLength();
void MMSetDestination(int x, int y, int breite, int hoehe);
// Two-digit minutes, ":", two-digit seconds (minutes not limited to 59).
QString MMTimeText(long ms);

}  // namespace viewer
