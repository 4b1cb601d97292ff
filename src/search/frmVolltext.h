#pragma once
// "Volltextsuche": a term searched in the full text of the current archive.
#include <QWidget>

class QLineEdit;

namespace search {

class frmVolltext : public QWidget {
    Q_OBJECT
public:
    explicit frmVolltext(QWidget* parent = nullptr);
    QLineEdit* Text1() const { return text1_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* text1_;
};

bool frmVolltext_oeffnen();

}  // namespace search
