#pragma once
// The add-on programs of the main window's menu "Zusatzprogramme": table
// Zusatzmodule of Verwaltung.mdb, the window that edits it, and how an
// entry's program text becomes a program with its arguments.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/dao/Dao.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::grid {
class DataGrid;
}

namespace archives {

struct Zusatzprogramm {
    QString bezeichnung;
    QString programm;
};

// Every row of the recordset from its first, in table order.
QList<Zusatzprogramm> Zusatzprogramme_lesen(platform::dao::Recordset& rs);

// A program text names the program, optionally followed by its arguments
// ("/usr/bin/werkzeug --neu 'mit Blank'"), or a desktop entry (*.desktop),
// whose Exec line then gives program and arguments and whose Icon line the
// icon. A text that names an existing file as a whole is that file alone,
// so a path with blanks needs no quotes. Never handed to a shell.
struct Programmaufruf {
    QString programm;
    QStringList argumente;
};
Programmaufruf Zusatzprogramm_aufruf(const QString& text);
// The file the text names (the program or the desktop entry).
QString Zusatzprogramm_datei(const QString& text);
// The Exec line of a desktop entry as an argument vector: quoting and
// escapes as the freedesktop rules write them, field codes (%f, %U …) left
// out. Empty when the file has none.
QStringList Desktop_Exec(const QString& datei);
// Starts the entry's program with its arguments; the outcome is not looked at.
void Zusatzprogramm_starten(const QString& text);
// The caption "Suchen" proposes: the file name without its extension.
QString Zusatzprogramm_bezeichnung(const QString& pfad);

class Zusatzmodule : public QDialog {
    Q_OBJECT
public:
    // Rebuilds the menu from the list's rows when the window is left with OK.
    using Menueaufbau = std::function<void(const QList<Zusatzprogramm>&)>;
    explicit Zusatzmodule(QWidget* parent = nullptr, Menueaufbau aufbau = {});
    ~Zusatzmodule() override;

    // Rows the list held when the window was loaded.
    long alteZahl = 0;

    // Closed only through "OK".
    void reject() override;

private:
    void zeileGewaehlt();
    void suchen();
    void hinzufuegen();
    void aendern();
    void loeschen();
    void ok();
    bool eingabenVollstaendig() const;
    bool programmVorhanden() const;
    void listeNeu();
    void fehlerMelden(const platform::Error& e);

    Menueaufbau aufbau_;
    platform::dao::Database db_;
    platform::grid::DataGrid* Grid1;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLabel* Picture1;
    QLabel* Picture2;
    QPushButton* xpButton1;
    QPushButton* xpButton2;
    QPushButton* xpButton3;
    QPushButton* xpButton4;
    QPushButton* xpButton5;
    long zeile_ = 0;  // the row last picked in the list
};

}  // namespace archives
