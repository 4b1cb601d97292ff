#pragma once
// The inbox browser "Postkorb-Inhalt": the inbox folder as a tree of folders
// and files, a preview of the selected file beside it (pixel image, document
// view or media), deleting into the desktop's trash after a question, and
// renaming without replacing another file. Controls: File1 (tree), Picture1
// (grey frame), Picture2 (black preview pane) with LEAD1, WebBrowser1(1) and
// Label4, xpButton2 "Datei löschen...", xpButton3 "Umbenennen...",
// xpButton1 "Abbruch".
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::imaging {
class BildControl;
}
namespace platform::documents {
class Dokumentansicht;
}

namespace intake {

class BrowsePostkorb : public QDialog {
    Q_OBJECT
public:
    explicit BrowsePostkorb(QWidget* owner = nullptr);
    ~BrowsePostkorb() override;

    // The file previewed last, its type (upper case, no dot) and how it is shown.
    QString Dateiname;
    QString privErweiterung;
    bool privGrafik = false;
    bool privMMDatei = false;

    // The tree: its root is the inbox folder; an empty selection is the root.
    QString RootPath() const { return root_; }
    QString SelectedPath() const;
    void setSelectedPath(const QString& pfad);
    // True when an entry below the inbox folder is selected (file or folder).
    bool eintragGewaehlt() const;
    void Refresh();

    void File1_SelectionChanged();
    void Vorschau_anzeigen();
    void xpButton2_Click();  // "Datei löschen..."
    void xpButton3_Click();  // "Umbenennen..."

    // Closing saves the placement and ends any playback.
    void done(int r) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Form_Load();
    void Form_Resize();
    void ordnerFuellen(QTreeWidgetItem* eltern, const QString& pfad);
    QTreeWidgetItem* eintragFuer(const QString& pfad, bool aufklappen);
    void browserEntladen();
    bool istDatei(const QString& pfad) const;

    QString root_;
    QTreeWidget* File1;
    QWidget* Picture1;
    QWidget* Picture2;
    platform::imaging::BildControl* LEAD1;
    QLabel* Label4;
    QPushButton* xpButton1;
    QPushButton* xpButton2;
    QPushButton* xpButton3;
    bool entladen_ = false;
};

// The open browser (the modeless one from the main window's menu), or null.
BrowsePostkorb* BrowsePostkorb_offen();
// Shows the browser: modeless and owned by `owner` (brought to the front
// when it is open already), or modal and waiting until it closes.
bool BrowsePostkorb_zeigen(QWidget* owner, bool modal);

}  // namespace intake
