#pragma once
// "Neue Mail-Datenbank erstellen": name, place, size limit and an optional
// store root for the attachments; creates and registers a mail archive.
#include <QDialog>

#include "platform/ui/Verwerfen.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace mail {

// The size limit in kB: 640000, 700000, 1000000 for the three fixed
// options (1, 2, 3), else Int(Val(text)) * 1000 for the free one (0).
long Groesse_berechnen(int option, const QString& text);

class MailDB : public QDialog {
    Q_OBJECT
public:
    explicit MailDB(QWidget* owner = nullptr);

    QLabel* Label2;
    QLineEdit* Text1;
    QPlainTextEdit* Text2;
    QTreeView* ExplorerTreeView1;
    QPushButton* xpButton2;
    QRadioButton* Option5;
    QRadioButton* Option6;
    QRadioButton* Option7;
    QRadioButton* Option1;
    QLineEdit* Text3;
    QCheckBox* Check1;
    QComboBox* Drive1;
    QPushButton* xpButton1;
    QPushButton* xpButton3;

    // The tree's SelectedPath: shows and selects the folder.
    void setSelectedPath(const QString& pfad);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void ordnerGewaehlt();
    void neuesVerzeichnis();
    void anlegen();
    QString speicherwurzel() const;
    static QString standardwurzel();

    QFileSystemModel* modell_;
    platform::ui::Eingabestand eingaben_;
};

}  // namespace mail
