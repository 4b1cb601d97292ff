#pragma once
// The exports of a hit-list host: the settings panel with its two options,
// the progress display, and the text, spreadsheet and web-report commands.
// Both hosts run the same commands; what differs between the floating list
// and the docked panel is decided by the host kind.
#include <QObject>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "archives/Archivformat.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace platform::grid {
class DataGrid;
}

namespace search {

enum class Trefferhost { Liste, Panel };
enum class Exportart { Text, Tabelle, Report };

// The system columns an export makes visible while "Versteckte Felder mit
// ausgeben" is ticked, by host, export and archive kind.
QStringList Exportspalten(Trefferhost host, Exportart art, bool mail);

class Trefferexport : public QObject {
    Q_OBJECT
public:
    // `fenster` holds the settings panel (the floating list, or the main
    // window's `Picture2`); `block` holds the export buttons and, docked,
    // the progress bar (the floating list itself, or `Picture6`). `ort` is
    // the host's own record of the archive its rows came from.
    Trefferexport(Trefferhost host, QWidget* fenster, QWidget* block, platform::grid::DataGrid* grid,
                  const archives::Archivort* ort);
    ~Trefferexport() override;

    // "Versteckte Felder mit ausgeben".
    bool versteckteFelder() const;
    QWidget* einstellungen() const { return panel_; }

    bool bReportInBrowser = true;
    bool bExportAbort = false;

    void ASCII_Export();
    void Excel_Export();
    void WEB_Report();
    void Einstellungen_zeigen();
    void Abbruch();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void einstellungenBauen();
    void fortschrittBauen();
    void fortschrittZeigen(const QString& text);
    void fortschrittAus();
    void spaltenZeigen(Exportart art, bool sichtbar);
    void bereich();
    void fortschreiten(long wert, bool* abbrechen);
    // Runs one of the grid's exports behind the long-work helper: `schreiben`
    // gets the way to the UI thread that the grid reads its rows through.
    // The window stays usable meanwhile: when it goes, or its rows are read
    // anew (a new search, "Alles", a sort, a note written elsewhere), the
    // export stops at its next step and leaves the target as it was.
    using UiSchritt = std::function<bool(const std::function<void()>&)>;
    enum class Ende { Geschrieben, Nicht, ZeilenNeu, FensterWeg };
    Ende exportieren(const std::function<bool(const UiSchritt&)>& schreiben);
    // Tells that the rows went from under the export (nothing was written).
    void zeilenNeuMelden(Ende e, const QString& ziel);
    // Every caption and every value an export would write, with the column's
    // caption and the row (0 for the captions).
    void werteDurchgehen(const std::function<void(const QString& feld, const QString& wert, long zeile)>& f) const;
    bool tabelleMoeglich() const;

    Trefferhost host_;
    QWidget* fenster_;
    QWidget* block_;
    platform::grid::DataGrid* grid_;
    const archives::Archivort* ort_;
    QWidget* panel_ = nullptr;
    QWidget* griff_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QWidget* scroller_ = nullptr;  // floating list only
    QLabel* label1_ = nullptr;
    QProgressBar* balken_ = nullptr;
    bool laeuft_ = false;
    // What the running export and this window share; the worker may outlive
    // the window by a step.
    struct Lauf {
        bool gueltig = true;  // the window and the rows it started with are there
        bool zeilenNeu = false;
        // "Exportvorgang abbrechen?" is open: the export waits for the answer.
        bool frageOffen = false;
        std::mutex sperre;
        std::condition_variable frageZu;
    };
    std::shared_ptr<Lauf> lauf_;
};

}  // namespace search
