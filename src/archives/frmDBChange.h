#pragma once
// "Datenbankaufbau ändern": adds a user field to a registered archive (it
// joins the end of the user fields) and changes the size of a text field.
// Controls: Combo1 (the archives), ListView1 (the user fields), xpButton4
// "Feld hinzufügen", Text3 (name), Option1..Option4 (type), Text4 and
// HScroll1 (length), xpButton5 "OK", xpButton2 "Fertig".
#include <QDialog>
#include <QList>
#include <QString>

#include "archives/Struktur.h"
#include "platform/ui/Verwerfen.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace archives {

class frmDBChange : public QDialog {
    Q_OBJECT
public:
    explicit frmDBChange(QWidget* owner = nullptr);
    ~frmDBChange() override;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    enum class Modus { NeuesFeld, Laenge };

    void archivLaden(int index);
    void listeFuellen(const QList<Feldzeile>& felder);
    bool listeNeuLaden();
    void eingabeZuruecksetzen();
    void eingabeOeffnen();
    void feldGewaehlt(QTreeWidgetItem* item);
    void typGewaehlt(int typ);
    void laengeGeaendert(const QString& text);
    void ok();
    void fehlerMelden(const platform::Error& e);
    void comboZurueck();
    QString typName() const;

    QList<Registereintrag> archive_;
    QString letzterName_;
    QString dbDatei_;  // the archive loaded here; empty before
    bool datum_ = false;
    Modus modus_ = Modus::NeuesFeld;
    QString gewaehltesFeld_;

    QComboBox* Combo1;
    QTreeWidget* ListView1;
    QPushButton* xpButton4;
    QLabel* Label1;
    QLineEdit* Text3;
    QLabel* Label2;
    QRadioButton* Option[4];
    QLabel* Label3;
    QLineEdit* Text4;
    QScrollBar* HScroll1;
    QPushButton* xpButton5;
    QPushButton* xpButton2;
    platform::ui::Eingabestand eingabe_;
};

}  // namespace archives
