#pragma once
// "Benutzerverwaltung": administrators list, add, change and delete the
// login accounts of table User with their six rights and the archives each
// user may open. Passwords are stored only as their digest.
#include <QDialog>
#include <QString>
#include <QStringList>

#include "core/Md5.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Verwerfen.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform::grid {
class DataGrid;
}

namespace core {

// What the password box holds while the stored password is kept.
inline const QString kKennwortBehalten = QStringLiteral("-verschlüsselt-");

// The DBs value of a list of archive names: each followed by CR LF, the
// zero-length string for none.
QString DBs_zusammensetzen(const QStringList& eintraege);
// The names of a DBs value, in order, up to the first empty part.
QStringList DBs_zerlegen(const QString& dbs);

// Reads the six rights and the allowed archives of the logged-in user
// (globBenutzerID) again from table User; the user ID stays. When the row is
// gone, every right and archive is withdrawn. False when the database could
// not be read: the Session then stays as it was.
bool Sitzung_auffrischen();

class User : public QDialog {
    Q_OBJECT
public:
    explicit User(QWidget* parent = nullptr);
    ~User() override;

    bool hinzufuegemodus() const { return hinzufuegen_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void zeileGewaehlt();          // row change of Grid1
    void administratorGeklickt();  // sevCheck1
    void archivGewaehlt(int index);
    void eintragEntfernen();     // xpButton5
    void benutzerHinzufuegen();  // xpButton4
    void benutzerSpeichern();    // xpButton3
    void benutzerLoeschen();     // xpButton1
    void ok();                   // xpButton2
    void felderLeeren();
    // Moves the recordset back to the row the list shows as chosen.
    void zeileAnsteuern();
    // Redraws the list and leaves it without a current row.
    void listeNeu();
    QList<QCheckBox*> rechte() const;

    MD5 md5_;
    bool hinzufuegen_ = false;
    bool imAufbau_ = false;
    QString gespeicherterDigest_;  // of the row chosen last
    platform::dao::Database db_;

    platform::grid::DataGrid* Grid1;
    QFrame* Frame3;
    QWidget* eingaben_;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QCheckBox* sevCheck[6];
    QComboBox* Combo1;
    QListWidget* List1;
    QPushButton* xpButton1;
    QPushButton* xpButton2;
    QPushButton* xpButton3;
    QPushButton* xpButton4;
    QPushButton* xpButton5;
    // The boxes as the last row choice or "Benutzer hinzufügen " filled them.
    platform::ui::Eingabestand stand_;
};

// Shows the user administration modally.
void User_zeigen();

}  // namespace core
