#pragma once
// The sheet stapler `BrowseForm`: a thumbnail of every picture in the inbox
// folder, a preview with zoom, and stapling two or more marked sheets in
// list order into one inbox container. The sheets leave the inbox only once
// the container holding all their bytes is in place.
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace platform::imaging {
class BildControl;
}

namespace capture {

// Files delivered in the current thumbnail run, also the insertion position.
inline long globThumbZaehler = 0;

// Tests: called after the last page is written, before the container gets its name.
inline std::function<void()> globHeftpruefpunkt;

class BrowseForm : public QWidget {
    Q_OBJECT
public:
    explicit BrowseForm(QWidget* owner);
    ~BrowseForm() override;

    // The open window, or null.
    static BrowseForm* instanz();

    // The part of the path behind its last separator.
    static QString GetFileTitle(const QString& pfad);

    // One thumbnail run over the inbox folder (shows the window first);
    // returns the run's code: 0 through, 20100 cancelled, else an error.
    long Miniaturen_durchsuchen();
    void xpButton2_Click();  // "Blätter heften"
    void Vorschau(int position);
    void zoomKleiner();
    void zoomGroesser();
    void zoomen(bool hinein);
    void vollbild();
    void volleBreite();

    bool gbBrowsing = false;
    bool bEinpassen = true;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Resize();
    bool Miniatur_bereit(const QString& pfad, const QImage& bild, long status);
    void Gummiband_fertig();

    QWidget* toolbar1_;
    QListWidget* liste_;
    QListWidget* hiddenList_;
    platform::imaging::BildControl* lead1_;
    QWidget* sevFrame1_;
    bool abbrechen_ = false;
    bool schliessen_ = false;
};

// The tool bar's "Blätter zum Dokument heften": empties the lists, shows the
// window beside the main window and runs the first thumbnail run.
void BrowseForm_starten();

}  // namespace capture
