#pragma once
// " Feldreihenfolge ändern": gives a user field of a registered archive
// another position among the user fields, or deletes it with its values.
// Controls: Combo1 (the archives), ListView1 (the fields), Text1 (chosen
// field), Text3 (its position), Text4 (the new position), xpButton5 "OK",
// xpButton1 "Feld löschen", Check1 "Notfalloption", xpButton2 "Fertig".
#include <QDialog>
#include <QList>
#include <QString>

#include "archives/Struktur.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace archives {

class frmDBChange2 : public QDialog {
    Q_OBJECT
public:
    explicit frmDBChange2(QWidget* owner = nullptr);
    ~frmDBChange2() override;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void archivLaden(int index);
    void listeFuellen(const QList<Feldzeile>& felder);
    void feldGewaehlt(QTreeWidgetItem* item);
    void verschieben();
    void loeschen();
    void comboZurueck();
    bool feldGewaehltPruefen();

    QList<Registereintrag> archive_;
    QString letzterName_;
    QString dbDatei_;  // the archive loaded here; empty before

    QComboBox* Combo1;
    QTreeWidget* ListView1;
    QLineEdit* Text1;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QPushButton* xpButton5;
    QPushButton* xpButton1;
    QCheckBox* Check1;
    QPushButton* xpButton2;
};

}  // namespace archives
