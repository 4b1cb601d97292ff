#pragma once
// The MDI main window: frame of every child window, status bar `stat`, the
// menu "Administration" with "Benutzerwechsel".
#include <QMainWindow>

class QAction;
class QLabel;
class QMdiArea;
class QStatusBar;

namespace mainwindow {

class frmMDI : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMDI(QWidget* parent = nullptr);
    ~frmMDI() override;

    // Show: the first time runs Form_Load, later only brings it to the front.
    void zeigen();
    bool geladen() const { return geladen_; }

    QMdiArea* mdiArea() const { return mdi_; }
    QStatusBar* stat() const { return stat_; }
    // Panel i (1-based) of the status bar.
    QLabel* panel(int i) const;

private:
    void Form_Load();
    void admin_Click(int index);

    QMdiArea* mdi_;
    QStatusBar* stat_;
    QLabel* panels_[4] = {};
    bool geladen_ = false;
};

// The one instance for the whole run, created on first use.
frmMDI* frmMDI_instanz();
// Deletes the instance (tests).
void frmMDI_entladen();
// Registers the main window with the login.
void Hauptfenster_anmelden();

}  // namespace mainwindow
