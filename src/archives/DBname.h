#pragma once
// The first step of creating an archive: asks for its name and opens the
// wizard or the one-page dialog. Controls: Label1 "Datenbankname", Text1 name
// box, Check1 "Erstellen mit Hilfe", xpButton1 "OK", xpButton2 "Abbruch",
// xpButton3 "Info >>" with the info panel below.
#include <QDialog>
#include <QString>

#include <memory>

#include "archives/clsDlgInfo.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace archives {

// The typed name, handed to the creation windows.
inline QString globNeuerDBName;

class DBname : public QDialog {
    Q_OBJECT
public:
    // `hauptfenster` is the main window: owner of this and of the creation window.
    explicit DBname(QWidget* hauptfenster = nullptr);
    const clsDlgInfo& info() const { return *info_; }

private:
    void ok();
    void infoUmschalten();

    QWidget* hauptfenster_;
    QLineEdit* Text1;
    QCheckBox* Check1;
    QPushButton* xpButton1;
    QPushButton* xpButton2;
    QPushButton* xpButton3;
    std::unique_ptr<clsDlgInfo> info_;
};

}  // namespace archives
