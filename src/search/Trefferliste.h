#pragma once
// The floating hit list: one window at a time, which runs globSuchSQL on
// its own connection to the current archive when it loads.
#include <QWidget>

#include "archives/Archivformat.h"
#include "platform/dao/Dao.h"

class QLabel;
class QPushButton;

namespace platform::grid {
class DataGrid;
}

namespace search {

class Trefferliste : public QWidget {
    Q_OBJECT
public:
    explicit Trefferliste(QWidget* parent = nullptr);
    ~Trefferliste() override;

    // The load steps; throws platform::Error when the query cannot be
    // opened (the window keeps what was set up before).
    void laden();
    // Closes the window (its MDI frame too).
    void entladen();

    platform::grid::DataGrid* grid() const { return grid1_; }
    bool aenderungsmodus() const { return aenderung_; }
    platform::dao::Database datenbank() const { return db_; }
    const archives::Archivort& archivort() const { return ort_; }

    // "Andocken": moves the result into the main window's panel.
    void Andocken();
    // "Alles" and, in change mode, "! Satz löschen !".
    void Alles();
    void Satz_loeschen();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void spaltenregeln();
    void aenderungsmodusEinschalten();
    bool zelleSpeichern(long row, int col, const QString& text);
    void zeileGewechselt();
    void notizAuffrischen(const QString& datei);
    QPushButton* knopf(const char* name, const QString& text, const QString& tip, int l, int t, int b, int h);

    platform::grid::DataGrid* grid1_;
    QLabel* label3_;
    platform::dao::Database db_;
    platform::dao::Database lese_;
    platform::dao::Recordset rs_;
    QString abfrage_;
    archives::Archivort ort_;  // the archive the list was loaded from
    bool aenderung_ = false;
    bool geschlossen_ = false;
    bool auffrischen_ = false;
    bool geteilt_ = false;  // db_ is the docked panel's kept connection
};

// The caption: the archive and what the list shows - the number of hits,
// "die ersten" when the maximum cut the list, or all records of the archive
// (`alles`); `zeilen` below 0 (not yet read) gives the archive alone.
QString Trefferlistentitel(const QString& dbName, long zeilen, int maxTreffer, bool alles);

// The loaded list, if any.
Trefferliste* Trefferliste_offen();
// Creates and loads it (not yet shown); throws like laden(), and then the
// window is gone again.
Trefferliste* Trefferliste_laden();
void Trefferliste_zeigen(Trefferliste& t);
void Trefferliste_schliessen();

// Text given to a changed cell, checked against the field's type; the
// value to store or the message that refuses it.
struct Zellwert {
    bool ok = false;
    QVariant wert;
    QString meldung, titel;
};
Zellwert Zellwert_pruefen(const platform::dao::Field& feld, const QString& text);

}  // namespace search
