#pragma once
// The login window: user ID and password against table User, three
// attempts, an optional password change; fills the Session.
#include <QDialog>

#include <future>
#include <memory>

#include "core/Md5.h"

class QCheckBox;
class QLineEdit;

namespace core {

class VerwaltungDB;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    int fehlversuche() const { return fehlversuche_; }
    // Esc and the close box: "Abbruch".
    void reject() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void anmelden();   // xpButton2
    void abbrechen();  // xpButton1
    void hilfe();      // xpButton16 and F1
    bool verbindungOeffnen();
    void fehlschlag();

    QLineEdit* text1_;
    QLineEdit* text2_;
    QCheckBox* check1_;
    MD5 md5_;
    int fehlversuche_ = 0;
    std::unique_ptr<VerwaltungDB> db_;
    // The connection being opened while the window shows.
    std::future<std::unique_ptr<VerwaltungDB>> vorbereitung_;
};

// Shows a new login window modally. True after a successful login.
bool frmLogin_zeigen(QWidget* parent = nullptr);

}  // namespace core
