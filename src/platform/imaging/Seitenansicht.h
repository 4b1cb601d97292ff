#pragma once
// The page view every window that shows pages in a BildControl shares (the
// capture form, the document viewer): it makes and holds the picture
// control, keeps the magnifier, pan and the angle of turns, and offers each
// page command as an action. The windows place the actions in their own
// tool bars, give them their pictures and tooltips, and show the zoom it
// reports on their own slider.
#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "platform/imaging/BildControl.h"
#include "platform/imaging/Seitenbefehle.h"

class QAction;
class QIcon;
class QWidget;

namespace platform::imaging {

// The magnifier's look as the settings give it.
struct Lupenbild {
    int breite = 0;
    int hoehe = 0;
    int zoom = 0;
    bool ellipse = false;
    int fadenkreuz = 0;
};

class Seitenansicht : public QObject {
    Q_OBJECT
public:
    // What the magnifier command goes by: the window's own glass (the
    // capture form), or the mode of all image windows (the viewer).
    enum class Lupenregel { EigenesGlas, Programmweit };

    struct Einrichtung {
        // The magnifier mode of all image windows of the program: 1 on, 0 off.
        int* lupeAktiv = nullptr;
        Lupenregel lupenregel = Lupenregel::Programmweit;
        std::function<Lupenbild()> lupenbild;
        // Runs before each command (the viewer waits for its record first).
        std::function<void()> vorher;
        // Says that a command failed, as the window's commands do.
        std::function<void()> fehler;
    };

    Seitenansicht(QObject* fenster, Einrichtung einrichtung);

    // Makes the picture control in `eltern` under `name`; the view keeps it.
    BildControl* bildAnlegen(QWidget* eltern, const QString& name);
    BildControl& bild() const;

    // The action of a page command (istSeitenbefehl); nullptr otherwise.
    QAction* aktion(int nummer) const;
    // The window's pan check box: read before each command, set again after.
    void panKnopfSetzen(QAbstractButton* knopf) { panKnopf_ = knopf; }
    // The pan pointer and the navigator as the pan check box says.
    void panUmschalten();

    // This window's glass runs (the capture form's bMagnifierOn).
    bool lupeAn = false;
    // The angle the turns to the left and right have given, 0 to 270; the
    // next page loaded comes up in it.
    int16_t drehwinkel = 0;

    // The magnifier command: on or off by the window's rule.
    void lupeUmschalten();
    // The one reconciliation: this window's glass runs while the mode of
    // all windows was switched off elsewhere, so it is stopped.
    void lupeAbgleichen();
    // A right press on a page: the mode ends for every window, and this
    // window's glass stops.
    void lupeBeenden();

    // The commands, also for the windows' keys.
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
    // The pan pointer and the navigator on or off.
    void verschieben(bool an);
    // The navigator opens at (links, oben) with the window's icon and draws
    // the page as the main image does.
    void navigatorEinrichten(int links, int oben, const QIcon& icon);
    // Page `seite` (1-based) of a file of several pages.
    void seiteLaden(const QString& datei, int seite);

signals:
    // A command of the tool bar set the zoom (a step that moved, a fit).
    void zoomGesetzt(double zoom, int nummer);

private:
    void befehl(int nummer);

    Einrichtung einrichtung_;
    QPointer<BildControl> bild_;
    QPointer<QAbstractButton> panKnopf_;
    QList<QAction*> aktionen_;
};

}  // namespace platform::imaging
