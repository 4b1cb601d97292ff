#pragma once
// What the capture form's sources share: the designed sizes in twips, how
// its controls are made and how a command's failure is told.
#include <QFileInfo>
#include <QString>
#include <QWidget>

#include <cmath>
#include <exception>

#include "mainwindow/frmMDI.h"
#include "platform/imaging/BildControl.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture::intern {

constexpr int kTB = 600;            // tool bar height, twips
constexpr int kTT = 0;              // tool bar top
constexpr int kF3 = 1005;           // width of the left panel
constexpr int kSplitterMin = 2500;  // twips from either edge

inline int px(double twips) { return static_cast<int>(std::lround(twips / 15.0)); }
inline double tw(int pixel) { return pixel * 15.0; }

template <typename T>
T* neu(QWidget* eltern, const QString& name) {
    auto* w = new T(eltern);
    w->setObjectName(name);
    return w;
}

inline mainwindow::frmMDI* hauptfenster() { return mainwindow::frmMDI_instanz(); }

// A container's page shown from its copy in TEMP: a failure names the
// container and the page, never the copy.
inline void stapelseiteLaden(platform::imaging::BildControl& bild, const QString& kopie, const QString& stapel,
                             int seite) {
    try {
        bild.Load(kopie, 0, 0, 1);
    } catch (const platform::Error& e) {
        throw platform::Error(e.number(), QString(e.description())
                                              .replace(QFileInfo(kopie).fileName(),
                                                       QStringLiteral("%1 (Seite %2)").arg(stapel).arg(seite)));
    }
}

// The failure of a command in its box.
inline void fehlerMelden(int icon) {
    platform::ui::mauszeigerZuruecksetzen();
    try {
        throw;
    } catch (const platform::Error& e) {
        platform::ui::Fehlermeldung(e.number(), platform::fehlerText(e), icon, QStringLiteral("Fehler"));
    } catch (const std::exception& e) {
        platform::ui::Fehlermeldung(5, platform::fehlerText(5, QString::fromLocal8Bit(e.what())), icon,
                                    QStringLiteral("Fehler"));
    }
}

}  // namespace capture::intern
