#pragma once
// "Volltextsuche": a term searched in the full text of the current archive.
#include <QWidget>

class QLabel;
class QLineEdit;

namespace search {

class frmVolltext : public QWidget {
    Q_OBJECT
public:
    explicit frmVolltext(QWidget* parent = nullptr);
    QLineEdit* Text1() const { return text1_; }
    // Shows, below the term box, that full texts come from the recognition
    // while capturing, and where that is switched on.
    void Hinweis_zeigen();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* text1_;
    QLabel* label2_;
};

bool frmVolltext_oeffnen();

}  // namespace search
