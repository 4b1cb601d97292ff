#pragma once
// The program's manual: an HTML handbook in the program folder, which
// belegarium-setup puts there. Every "Hilfe" of the program opens it.
#include <QString>

class QWidget;

namespace mainwindow {

inline const QString kHandbuchdatei = QStringLiteral("handbuch_Vellura.html");

// The desktop's browser shows the manual; where the desktop has none, a
// window of the program does. A missing manual is reported with its path.
void Handbuch_oeffnen(QWidget* besitzer);

}  // namespace mainwindow
