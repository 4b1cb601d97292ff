#pragma once
// The follow-up list: the entries of Wiedervorlage.mdb that are due,
// overdue or all of them, coloured by their due date. An entry opens its
// record in a new viewer after making the entry's archive the current one;
// entries are deleted, given a new due date or a new keyword here.
#include <QDate>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include "platform/dao/Dao.h"

class QCalendarWidget;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace platform::grid {
class DataGrid;
}

namespace search {

// The day the lists count from; tests set another one (an invalid date
// goes back to the clock).
QDate Wiedervorlage_heute();
void Wiedervorlage_heuteSetzen(const QDate& tag);

// The back colour of an entry due on `vorlage`: red from four days
// overdue, orange from one to three, invalid (the grid's own) otherwise.
QColor Wiedervorlage_farbe(const QVariant& vorlage, const QDate& heute);

class frmWiedervorlage : public QWidget {
    Q_OBJECT
public:
    explicit frmWiedervorlage(QWidget* parent = nullptr);
    ~frmWiedervorlage() override;

    // Calendar to today, caption, placement, the database, the due list.
    void Form_Load();

    // The commands of the buttons, also called by the context menu.
    void xpButton4_Click();  // "Alles anzeigen"
    void xpButton9_Click();  // "Überfällige anzeigen"
    void xpButton2_Click();  // "Anzeigen"
    void xpButton3_Click();  // "Eintrag löschen"
    void xpButton5_Click();  // "Vorlagedatum ändern"
    void xpButton6_Click();  // "Stichwort ändern"
    void Kalender_DateClick(const QDate& tag);
    void xpButton7_Click();   // keyword "OK"
    void xpButton8_Click();   // keyword "Abbruch"
    void xpButton10_Click();  // "Feld sofort leeren"
    void Text1_DblClick();

    platform::grid::DataGrid* grid() const { return Grid1; }
    QMenu* kontextmenue() const { return menupopup1; }
    // The SQL text of the list shown, with its parameters.
    const QString& sql() const { return sql_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    enum class Liste { Faellig, Ueberfaellig, Alle };
    void listeLaden(Liste liste);
    // Over an empty due or overdue list: the entries due from `ab` on.
    void hinweisSetzen(const QDate& ab, bool faellig);
    void binden(platform::dao::Database& db, const QString& sql, const QVariantList& werte, int versteckteBis);
    void sperren(bool gesperrt, bool datumKnopfAuch);
    bool aufAktuelleZeile();
    void kontextmenueZeigen();

    platform::grid::DataGrid* Grid1;
    QPushButton* xpButton1;
    QPushButton* xpButton2;
    QPushButton* xpButton3;
    QPushButton* xpButton4;
    QPushButton* xpButton5;
    QPushButton* xpButton6;
    QPushButton* xpButton9;
    QCalendarWidget* Kalender;
    QFrame* Picture1;
    QLabel* Picture2;
    QLineEdit* Text1;
    QCheckBox* sevCheck6;
    QPushButton* xpButton7;
    QPushButton* xpButton8;
    QPushButton* xpButton10;
    QLabel* Hinweis;
    QMenu* menupopup1;

    platform::dao::Database db_;
    platform::dao::Recordset rs_;
    QString sql_;
    // The keyword panel's box as it opened.
    QString stichwortVorher_;
};

// Shows the one list window (non-modal); when it is open it comes to the
// front and keeps its list.
bool frmWiedervorlage_zeigen();
frmWiedervorlage* frmWiedervorlage_offen();

}  // namespace search
