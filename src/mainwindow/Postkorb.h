#pragma once
// The inbox folder chooser "Postkorb auswählen": a folder tree; OK makes the
// selected folder the inbox (globPostkorb, Archiv.ini, status panel 2, the
// desktop link "Postkorb.lnk"). Controls: ExplorerTreeView1, xpButton3 "OK",
// xpButton1 "Neuer Postkorb", xpButton2 "Abbruch".
#include <QDialog>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace mainwindow {

// True when the folder exists; a path that cannot be checked (no permission,
// a dead mount, a symlink loop) counts as missing.
bool Postkorb_vorhanden(const QString& pfad);

class Postkorb : public QDialog {
    Q_OBJECT
public:
    // `panel2` is the main window's inbox panel (may be null).
    explicit Postkorb(QWidget* owner = nullptr, QLabel* panel2 = nullptr);

    QString selectedPath() const;
    void setSelectedPath(const QString& pfad);

private:
    void ok();
    void neuerPostkorb();

    QTreeView* ExplorerTreeView1;
    QFileSystemModel* modell_;
    QLabel* panel2_;
};

}  // namespace mainwindow
