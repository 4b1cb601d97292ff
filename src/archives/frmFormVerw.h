#pragma once
// "Formatverwaltung": the administrators edit the three format lists. The
// files change only on "Alles speichern"; the lists in memory stay as read at
// start until the next start.
#include <QDialog>

#include "platform/ui/Verwerfen.h"

class QFrame;
class QLineEdit;
class QListWidget;

namespace archives {

class frmFormVerw : public QDialog {
    Q_OBJECT
public:
    explicit frmFormVerw(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Form_Load();
    void hinzufuegen(int gruppe);
    void loeschen(int gruppe);
    void speichern();
    void hilfeZeigen();

    QListWidget* liste_[3] = {};
    QLineEdit* eingabe_[3] = {};
    QFrame* hilfe_ = nullptr;
    // The lists and boxes as last read or saved.
    platform::ui::Eingabestand stand_;
};

}  // namespace archives
