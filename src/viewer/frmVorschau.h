#pragma once
// The preview window of the docked hit list: one for the program, with one
// display element per kind of document. The hit list's preview fills the
// elements (found by their names) and chooses which one is visible.
#include <QWidget>

namespace platform::imaging {
class BildControl;
}
namespace platform::documents {
class Dokumentansicht;
}

namespace viewer {

class frmVorschau : public QWidget {
    Q_OBJECT
public:
    explicit frmVorschau(QWidget* besitzer = nullptr);

    platform::imaging::BildControl* LEAD1() const { return LEAD1_; }
    platform::documents::Dokumentansicht* WebBrowser1() const { return WebBrowser1_; }
    QWidget* MMFenster() const { return MMFenster_; }

    // Stored placement, raised to at least 1800 x 2500 twips.
    void Form_Load();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Resize();

    platform::imaging::BildControl* LEAD1_;
    platform::documents::Dokumentansicht* WebBrowser1_;
    QWidget* MMFenster_;
};

// The open preview window, or null.
frmVorschau* frmVorschau_offen();
// Shows the preview window modeless, owned by the main window (loaded on first use).
frmVorschau* frmVorschau_zeigen();
// Unloads it; nothing happens when it is not loaded.
void frmVorschau_entladen();

}  // namespace viewer
