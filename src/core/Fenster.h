#pragma once
// Windows of later subsystems, opened by name: the main window and the hit
// lists come before capture, viewers and mail in the build order and must
// not link them. Each subsystem registers its openers once at start-up.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QObject;
class QWidget;

namespace core {

// An opener shows its window; false when it did not open (or closed itself
// while loading).
using Fensteroeffner = std::function<bool()>;

void Fenster_registrieren(const QString& name, Fensteroeffner oeffner);
bool Fenster_registriert(const QString& name);
// False when nothing is registered under the name or the opener failed.
bool Fenster_oeffnen(const QString& name);
// Openers that take one value (the text a window shows, say).
using Fensteroeffner_mit_Wert = std::function<bool(const QVariant&)>;
void Fenster_registrieren_mit_Wert(const QString& name, Fensteroeffner_mit_Wert oeffner);
bool Fenster_oeffnen(const QString& name, const QVariant& wert);

// The current row of a hit-list host, field name to value (a Null field is
// an invalid QVariant). Hosts: "MDI" for the docked panel, "" for the
// floating list. Empty map when the host is closed or has no current row.
using Zeilenquelle = std::function<QVariantMap()>;
void Trefferzeile_registrieren(const QString& host, Zeilenquelle quelle);
QVariantMap Trefferzeile(const QString& host);

// Drops every registration (tests).
void Fenster_abmelden();

// What a window of a later folder is, for the folders before it that must
// find it (to close it, to let its keys through) without knowing its class
// or going by its name. A window says so once it is built; it holds until
// the window is destroyed.
enum class Fensterart { Hauptfenster, Erfassung, Suchmaske, Dokumentviewer, Vorschau };
void Fensterart_anmelden(QWidget& fenster, Fensterart art);
bool Fenster_ist(const QObject* fenster, Fensterart art);
// The living windows of that kind, in the order they said so.
QList<QWidget*> Fenster_der_Art(Fensterart art);

}  // namespace core
