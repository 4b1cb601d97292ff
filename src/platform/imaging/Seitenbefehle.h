#pragma once
// The commands on a shown page and its view, one set for every window that
// shows pages in a BildControl (the document viewer, the capture form): the
// zoom steps, fitting, turning, mirroring, inverting, the magnifier, the pan
// pointer, the navigator and the moves between the pages of a file. The
// windows keep their wiring: which button or key runs what, the wait
// pointer, their zoom slider and their page counters.
#include <QIcon>
#include <QString>

#include <limits>
#include <optional>

namespace platform::imaging {

class BildControl;

// The buttons both image tool bars number alike.
enum Seitenbefehl {
    ZoomGroesser = 1,
    ZoomKleiner = 2,
    Lupe = 3,
    DrehenLinks = 4,
    DrehenRechts = 5,
    Drehen180 = 6,
    Spiegeln = 7,
    GanzeSeite = 8,
    GanzeBreite = 9,
    Invertieren = 10,
};
// The commands of `ausfuehren`: every numbered one but the magnifier, whose
// mode each window keeps.
constexpr bool istSeitenbefehl(int nummer) { return nummer >= ZoomGroesser && nummer <= Invertieren && nummer != Lupe; }
// Those of them that change the page or the fit; the pan window is hidden
// before they run.
constexpr bool aendertAnsicht(int nummer) { return nummer >= DrehenLinks && nummer <= Invertieren; }

// How far a zoom step of 5 percent goes: closer only while below `oben`,
// farther only while above 5. With `kappen` a step closer is always taken
// and ends at `oben` at the most, a step farther ends at 5 at the least.
struct Zoomgrenze {
    double oben = std::numeric_limits<double>::infinity();
    bool kappen = false;
};

// The zoom one step gives from `zoom`; none where it stays.
std::optional<double> Zoomschritt(double zoom, bool hinein, Zoomgrenze grenze = {});

enum class Seitenzug { Erste, Vorige, Naechste, Letzte };
// The page a move reaches from `seite` of `blattzahl` pages; `seite` itself
// where the move cannot go on.
int Zielseite(Seitenzug zug, int seite, int blattzahl);
// A jump to page `seite` of a document of `blattzahl` pages that has none:
// the message that says so (the jump frame stays for another number).
void Seite_fehlt(int seite, int blattzahl);

class Seitenbefehle {
public:
    explicit Seitenbefehle(BildControl& bild) : bild_(bild) {}

    // Runs a command for which istSeitenbefehl holds; the zoom now shown
    // when the command set one (zoom steps without a limit, fitting).
    std::optional<double> ausfuehren(int nummer);

    // One zoom step in zoom mode; the new zoom, none when it stayed.
    std::optional<double> zoomen(bool hinein, Zoomgrenze grenze = {});
    // Fits the page (BildControl::FitSeite or FitBreite); the zoom it gives.
    double einpassen(int fitMode);
    // A quarter or half turn: -90, 90 or 180 degrees.
    void drehen(int grad);
    // Left and right exchanged.
    void spiegeln();
    // Top and bottom exchanged.
    void kippen();
    void invertieren();

    // The magnifier with the look the settings give it.
    void lupeStarten(int breite, int hoehe, int zoom, bool ellipse, int fadenkreuz);
    // The pan pointer and the navigator on or off.
    void verschieben(bool an);
    // The navigator opens at (links, oben) with the window's icon and draws
    // the page as the main image does.
    void navigatorEinrichten(int links, int oben, const QIcon& icon);
    // Page `seite` (1-based) of a file of several pages.
    void seiteLaden(const QString& datei, int seite);

private:
    BildControl& bild_;
};

}  // namespace platform::imaging
