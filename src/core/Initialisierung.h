#pragma once
// The wait window shown between a successful login and the main window.
#include <QDialog>

class QLabel;

namespace core {

class Initialisierung : public QDialog {
    Q_OBJECT
public:
    explicit Initialisierung(QWidget* parent = nullptr);

private:
    QLabel* label1_;
    QLabel* label2_;
};

// One shared instance: loaded (not shown) at start-up, shown by the login,
// unloaded by the main window's Load or, at a user change, by the login.
Initialisierung* Initialisierung_laden();
void Initialisierung_zeigen();
void Initialisierung_entladen();
// nullptr while unloaded.
Initialisierung* Initialisierung_instanz();

}  // namespace core
