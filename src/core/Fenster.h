#pragma once
// Windows of later subsystems, opened by name: the main window and the hit
// lists come before capture, viewers and mail in the build order and must
// not link them. Each subsystem registers its openers once at start-up.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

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

}  // namespace core
