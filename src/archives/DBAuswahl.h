#pragma once
// The archive chooser: a grid of the registered archives (table Datenbanken
// of Verwaltung.mdb). OK makes the chosen row the Current archive; the same
// dialog registers existing archive files and removes registrations.
// Controls: Grid1, Check1 "Suchpfade anzeigen", xpButton5 "Entfernen",
// xpButton3 "Vellura DB registrieren", xpButton1 "Abbruch", xpButton2 "OK".
#include <QDialog>
#include <QString>

#include <functional>

#include "platform/dao/Dao.h"

class QCheckBox;
class QPushButton;

namespace platform::grid {
class DataGrid;
}

namespace archives {

// The hit list's record-change mode; a failed choice clears it.
inline bool globAenderungsmodus = false;

// The values of the Current archive for one registry row.
struct Archivwahl {
    bool gefunden = false;  // the database file exists
    QString datenbanktyp;
    QString dbDatei;
    bool schreibgeschuetzt = false;
    QString dbName;
    QString tabelle;
    QString ablageLaufwerk;  // empty for kinds without an external store
};

// Reads what the choice of this row means. A missing database file gives
// gefunden false; a missing marker file of an external kind throws
// platform::Error 53 (76 for a missing folder, 52 for a medium that fails).
Archivwahl Archivwahl_ermitteln(const QString& suchpfad, const QString& datenbankname, const QString& typ);
// Writes all values of the Current archive at once.
void Archivwahl_uebernehmen(const Archivwahl& w);

// Reads the first line of a marker file (throws platform::Error). Tests
// replace it to stand for a drive without a medium; nullptr restores it.
using MarkerLeser = std::function<QString(const QString& datei)>;
void setzeMarkerLeser(MarkerLeser leser);
// The first line of a marker file through that reader: 53 for a missing
// file, 76 for a missing folder, 52 for a medium that fails.
QString Marker_lesen(const QString& datei);

class DBAuswahl : public QDialog {
    Q_OBJECT
public:
    enum class Zweck {
        Auswahl,       // search, capture, export …: as designed
        Registrieren,  // OK hidden
        Brennen,       // "Vellura DB registrieren" and "Entfernen" hidden
    };
    explicit DBAuswahl(QWidget* hauptfenster = nullptr, Zweck zweck = Zweck::Auswahl);
    ~DBAuswahl() override;

    // Esc and closing the window are "Abbruch".
    void reject() override;

private:
    void ok();
    void abbruch();
    void registrieren();
    void entfernen();
    void layoutSpeichern();
    void letzteWaehlen();
    // Widens a column (1-based) to show its texts whole.
    void ganzZeigen(int spalte);

    platform::dao::Database verwaltung_;
    platform::grid::DataGrid* Grid1;
    QCheckBox* Check1;
    QPushButton* xpButton5;
    QPushButton* xpButton3;
    QPushButton* xpButton1;
    QPushButton* xpButton2;
};

}  // namespace archives
