#pragma once
// The hit-list panel docked in the main window: it lives in the main
// window's box `Picture2`, with the grid `Grid1` and the command block
// `Picture6`.
#include <QWidget>

#include "archives/Archivverbindung.h"
#include "platform/dao/Dao.h"

class QPushButton;
class QTimer;

namespace platform::grid {
class DataGrid;
}

namespace search {

enum class Spaltenregel { Feldsuche, Volltext, Andocken };

class Trefferpanel : public QWidget {
    Q_OBJECT
public:
    explicit Trefferpanel(QWidget* picture2);
    ~Trefferpanel() override;

    platform::grid::DataGrid* grid() const { return grid1_; }
    QWidget* picture2() const { return parentWidget(); }
    QWidget* picture6() const { return picture6_; }

    // Binds a result of archive `ort` opened on archiv(ort) (and on `lese`,
    // the read-only connection of a typed query, which the panel keeps with
    // it). The panel's commands act on `ort` from then on.
    void binden(const archives::Archivort& ort, const platform::dao::Database& lese, const platform::dao::Recordset& rs,
                Spaltenregel regel);
    // Lets go of the shown result; the grid is left empty. The connection
    // to the archive stays for the next search.
    void freigeben();
    // The archive on the panel's own connection, opened once and kept
    // across searches while the archive stays the same.
    platform::dao::Database archiv(const archives::Archivort& ort);
    // The floating list, which searches on the same connection, has closed:
    // the connection stays for the next search, and is let go once no list
    // has used it for globVerbindungLeerlaufMs (other desks' work on the
    // whole file waits for no connection of this program longer).
    void verbindungSpaeterLoslassen();
    // The archive the shown rows came from.
    const archives::Archivort& archivort() const { return ort_; }
    // "Notiz", "Drucken", "Zeitstempel" and the six other commands.
    void knoepfeSetzen(bool zeilen, bool mail);
    void notizKnopf(bool an);
    void druckKnoepfe(bool an);
    // 1 left, 2 right, 3 bottom; anything else leaves it.
    void platzieren(int position);
    void einblenden();
    void Ausblenden();
    // "Alles anzeigen".
    void Alles_anzeigen();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void zeileGewechselt();
    void notizAuffrischen(const QString& datei);
    void mausKnopf();
    void vorschau();
    QPushButton* knopf(const char* name, const QString& text, int l, int t, int b, int h);
    void ausrichten();
    void randSetzen();

    platform::grid::DataGrid* grid1_;
    QWidget* picture6_;
    archives::Archivverbindung verbindung_{this, true};
    QTimer* leerlauf_;
    archives::Archivort ort_;
    platform::dao::Database lese_;
    platform::dao::Recordset rs_;
    int ausrichtung_ = 1;  // 1 left, 2 right, 3 bottom, as placed last
    bool auffrischen_ = false;
};

// How long the hit lists' connection stays open after the floating list
// closed (the panel's own rows keep it as long as they are shown).
extern int globVerbindungLeerlaufMs;

// The main window's `Picture2`, and the panel in it (made on first use).
QWidget* Picture2();
Trefferpanel* Trefferpanel_instanz();
// Whether Picture2 is set visible.
bool Trefferpanel_sichtbar();

// Opens the current archive as the hit lists do: exclusive and read-only
// for a read-only archive, else shared and writable.
platform::dao::Database Archiv_oeffnen(platform::dao::Owner owner);

}  // namespace search
