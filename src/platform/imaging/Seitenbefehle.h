#pragma once
// The page commands by their tool-bar numbers, the zoom step every image
// window takes and the moves between the pages of a file. The commands
// themselves are run by the page view (Seitenansicht.h).
#include <QString>

#include <limits>
#include <optional>

namespace platform::imaging {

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
// The numbers the page view has an action for.
constexpr bool istSeitenbefehl(int nummer) { return nummer >= ZoomGroesser && nummer <= Invertieren; }
// Those of them that change the page or the fit; the pan window is hidden
// before they run.
constexpr bool aendertAnsicht(int nummer) { return nummer >= DrehenLinks && nummer <= Invertieren; }

// How far a zoom step of 5 percent goes: closer only while below `oben`,
// farther only while above `unten`. With `kappen` a step closer is always
// taken and ends at `oben` at the most, a step farther ends at `unten` at
// the least.
struct Zoomgrenze {
    double oben = std::numeric_limits<double>::infinity();
    double unten = 5;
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

}  // namespace platform::imaging
