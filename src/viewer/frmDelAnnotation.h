#pragma once
// The annotation deletion dialog: shows one record's annotations one at a
// time through a data bar and deletes the shown one after a question.
#include <QDialog>
#include <QList>

#include "archives/Annotationen.h"
#include "viewer/Haftnotiz.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace viewer {

class frmDelAnnotation : public QDialog {
    Q_OBJECT
public:
    // For the record of `ziel` (its own archive, never the current one).
    explicit frmDelAnnotation(const Notizziel& ziel, QWidget* parent = nullptr);

    // The data bar: first, back, forward, last.
    void Data1_bewegen(int aktion);
    int position() const { return pos_; }
    void xpButton2_Click();

private:
    void Form_Load();
    void zeigen();

    Notizziel ziel_;
    QList<archives::Annotation> zeilen_;
    int pos_ = -1;
    QPlainTextEdit* Text1_ = nullptr;
    QLabel* Data1_ = nullptr;
    QToolButton* pfeile_[4] = {};
    QPushButton* xpButton1_ = nullptr;
    QPushButton* xpButton2_ = nullptr;
};

}  // namespace viewer
