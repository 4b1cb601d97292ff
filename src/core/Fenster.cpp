/*
 * Holds process-wide registries that let code open windows, read a hit list's current row and find
 * windows by kind without knowing their classes. Openers and row sources are stored under a name
 * and called on request; a name that is absent gives false or an empty map. Window kinds are kept
 * apart from these, as weak pointers.
 */
#include "core/Fenster.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace core {
namespace {
// Created on first use, so registering works even during static initialisation.
QHash<QString, Fensteroeffner>& oeffner() {
    static QHash<QString, Fensteroeffner> h;
    return h;
}
QHash<QString, Fensteroeffner_mit_Wert>& oeffnerMitWert() {
    static QHash<QString, Fensteroeffner_mit_Wert> h;
    return h;
}
QHash<QString, Zeilenquelle>& quellen() {
    static QHash<QString, Zeilenquelle> h;
    return h;
}
// Weak: a destroyed window drops out by itself.
std::vector<std::pair<QPointer<QWidget>, Fensterart>>& arten() {
    // Purged on every access, so callers see no entries of destroyed windows.
    static std::vector<std::pair<QPointer<QWidget>, Fensterart>> v;
    std::erase_if(v, [](const auto& e) { return e.first.isNull(); });
    return v;
}
}  // namespace

// A second registration under the same name replaces the first.
void Fenster_registrieren(const QString& name, Fensteroeffner f) { oeffner().insert(name, std::move(f)); }

bool Fenster_registriert(const QString& name) { return oeffner().contains(name); }

bool Fenster_oeffnen(const QString& name) {
    auto it = oeffner().constFind(name);
    // An empty std::function counts as not registered; calling it would throw.
    if (it == oeffner().constEnd() || !*it) return false;
    // A copy: the opener may register or drop others while it runs.
    Fensteroeffner f = *it;
    return f();
}

void Fenster_registrieren_mit_Wert(const QString& name, Fensteroeffner_mit_Wert f) {
    oeffnerMitWert().insert(name, std::move(f));
}

// Looks only among the openers that take a value; a name registered without one is not found here.
bool Fenster_oeffnen(const QString& name, const QVariant& wert) {
    auto it = oeffnerMitWert().constFind(name);
    if (it == oeffnerMitWert().constEnd() || !*it) return false;
    Fensteroeffner_mit_Wert f = *it;
    return f(wert);
}

void Trefferzeile_registrieren(const QString& host, Zeilenquelle q) { quellen().insert(host, std::move(q)); }

QVariantMap Trefferzeile(const QString& host) {
    auto it = quellen().constFind(host);
    if (it == quellen().constEnd() || !*it) return {};
    // Runs in place, not as a copy, so a source must not change the row source registrations
    // meanwhile.
    return (*it)();
}

// The announced window kinds stay.
void Fenster_abmelden() {
    oeffner().clear();
    oeffnerMitWert().clear();
    quellen().clear();
}

// Announcing the same kind twice adds nothing, but one window may hold several kinds.
void Fensterart_anmelden(QWidget& fenster, Fensterart art) {
    if (!Fenster_ist(&fenster, art)) arten().emplace_back(&fenster, art);
}

bool Fenster_ist(const QObject* fenster, Fensterart art) {
    if (!fenster) return false;
    for (const auto& [w, a] : arten())
        if (a == art && w.data() == fenster) return true;
    return false;
}

QList<QWidget*> Fenster_der_Art(Fensterart art) {
    QList<QWidget*> r;
    for (const auto& [w, a] : arten())
        if (a == art) r << w.data();
    return r;
}

}  // namespace core
