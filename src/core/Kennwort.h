#pragma once
// "Kennwort ändern": asks for a new password twice; its result goes straight
// back to the login window.
#include <QDialog>

#include <optional>

class QLineEdit;

namespace core {

class Kennwort : public QDialog {
    Q_OBJECT
public:
    explicit Kennwort(QWidget* parent = nullptr);
    // The new password after OK (possibly empty); nothing after cancel or close.
    const std::optional<QString>& ergebnis() const { return ergebnis_; }

private:
    void ok();

    QLineEdit* text1_;
    QLineEdit* text2_;
    std::optional<QString> ergebnis_;
};

// Shows the window modally and returns its result.
std::optional<QString> Kennwort_abfragen(QWidget* parent = nullptr);

}  // namespace core
