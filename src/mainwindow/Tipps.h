#pragma once
// The tips of the day: a plain text file of tips, one per line, shown one at
// a time in a small dialog. The control keeps its own show-at-start choice
// and the next tip in Archiv.ini, section [Tipps].
#include <QString>
#include <QStringList>

class QWidget;

namespace mainwindow {

class Tipps {
public:
    QString TipFile;

    // The tips of TipFile (Windows-1252 or UTF-8); empty and ';' lines are
    // skipped. A missing file has none.
    QStringList tipps() const;

    bool ShowAtStartup() const;
    void setShowAtStartup(bool an);

    // Shows the dialog `frmTipps` modally from the next tip on; nothing when
    // the file has no tips.
    void ShowTips(QWidget* owner);
};

}  // namespace mainwindow
