#pragma once
// The quick-text dialog: stock texts of table Texterfassung in Verwaltung.mdb,
// favourites, import and export of SchnellTexte.txt. The chosen text is left
// in globSchnelltext (empty: nothing chosen).
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include "platform/dao/Dao.h"

class QCheckBox;
class QLineEdit;
class QTabBar;

namespace platform::grid {
class DataGrid;
}

namespace core {

// Items of the exchange file read with list-input rules: comma or line end
// ends an item, a quoted item runs to its closing quote (a doubled quote in
// it is one quote), leading blanks are skipped, trailing blanks of unquoted
// items dropped, a blank line is an empty item.
QStringList Schnelltexte_lesen(const QByteArray& inhalt);
// One item as the export writes it (Windows-1252): as it stands, or quoted
// with its quotes doubled where the reader would not give it back whole.
QByteArray Schnelltext_feld(const QString& wert);

class Texterfassung : public QDialog {
    Q_OBJECT
public:
    explicit Texterfassung(const QString& vorgabe, QWidget* parent = nullptr);
    ~Texterfassung() override;

    // Tab 0 "Alles", 1..26 the letters, 27 "Favoriten".
    static constexpr int TabAlles = 0;
    static constexpr int TabFavoriten = 27;

public slots:
    void reject() override {}  // closes only through its buttons

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void listeLaden();
    void tabWaehlen(int tab);
    void zeileGewechselt();
    void favoritGeklickt(bool an);
    void speichern();
    void loeschen();
    void allesLoeschen();
    void exportieren();
    void importieren(bool paare);
    void uebernehmen();
    void zeileDoppelklick();
    void abbrechen();
    bool listeLeer() const;
    void neuLesen();

    QTabBar* tab_;
    platform::grid::DataGrid* grid_;
    QCheckBox* check1_;
    QLineEdit* text1_;
    platform::dao::Database db_;
    platform::dao::Recordset rs_;
    bool laedt_ = false;
    // What the entry box held when it was last nobody's typing.
    QString ungespeichertAb_;
};

// Shows the dialog modally with the pre-fill text; returns globSchnelltext.
QString Texterfassung_zeigen(const QString& vorgabe, QWidget* parent = nullptr);

}  // namespace core
