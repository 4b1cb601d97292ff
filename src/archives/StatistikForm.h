#pragma once
// "Statistik": for one registered archive at a time where its files lie,
// whether it is read-only, its kind, records, last DocID, used and
// remaining space with a bar chart, and the state of the inbox folder.
// A child window of the main window. Controls: Grid1 (the registry),
// Text1..Text13, Label4 and Label16 (external store), Shape1..Shape3 and
// Line2 (the chart), xpButton1 "OK".
#include <QString>
#include <QWidget>

#include "platform/dao/Dao.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::grid {
class DataGrid;
}

namespace archives {

// The figures of one archive, as the window shows them.
struct Archivstatistik {
    QString suchpfad, datenbankname, datenbanktyp;
    bool schreibgeschuetzt = false;
    long datensaetze = 0;
    QString letzteDocId;       // "0" when empty, "------------" for mail archives
    long maximalSize = 0;      // kB as stored, 0 = unlimited
    long belegt = 0;           // kB, taken down
    long verbleibend = 0;      // kB, never below 0
    QString externerSpeicher;  // kinds "Extern" and "MailExtern": store root & name & "/"
};
// Reads them from the archive's files. Throws platform::Error: 53 or 76 for
// a missing marker file, folder or document store, 52 for a medium that
// fails, the engine's numbers otherwise. `owner` tags the archive's
// connection while it is read.
Archivstatistik Archivstatistik_ermitteln(const QString& suchpfad, const QString& datenbankname,
                                          const QString& datenbanktyp, platform::dao::Owner owner = nullptr);

struct Postkorbstatistik {
    long dateien = 0;
    long belegt = 0;  // kB, taken down
};
// Ordinary files of the folder (no hidden ones, no folders). 76 when the
// folder does not exist.
Postkorbstatistik Postkorbstatistik_ermitteln(const QString& ordner);

// The height of a chart bar in twips: 0.004 twips per kB.
int Balkenhoehe(long kb);

class StatistikForm : public QWidget {
    Q_OBJECT
public:
    explicit StatistikForm(QWidget* parent = nullptr);
    ~StatistikForm() override;

    // The open window, if any.
    static StatistikForm* instanz();

private:
    void berechnen();
    void anzeigen(const Archivstatistik& s);
    void balkenSetzen(long gesamt, long belegt, long frei);

    platform::dao::Database verwaltung_;
    long letzteZeile_ = 0;

    platform::grid::DataGrid* Grid1;
    QLineEdit* Text[14] = {};
    QLabel* Label4;
    QLabel* Label16;
    QWidget* diagramm_;
    QFrame* Shape[3] = {};
    QLabel* beschriftung_[3] = {};
    QFrame* Line2;
    QPushButton* xpButton1;
};

}  // namespace archives
