/*
 * Registers callbacks under text keys with core, so that windows can be opened and the current hit
 * row fetched by key. Each callback looks up its window when it is called, not at registration,
 * and so copes with one that is not open.
 */
#include "search/Fensteranmeldung.h"

#include "archives/DBAuswahl.h"
#include "core/Fenster.h"
#include "platform/grid/DataGrid.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "search/frmVolltext.h"
#include "search/frmWiedervorlage.h"

namespace search {

void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("Suchen"), [] { return Suchen_oeffnen(); });
    core::Fenster_registrieren(QStringLiteral("frmVolltext"), [] { return frmVolltext_oeffnen(); });
    core::Fenster_registrieren(QStringLiteral("frmWiedervorlage"), [] { return frmWiedervorlage_zeigen(); });
    // "Trefferliste immer angedockt" ticked: an open list moves into the
    // panel, unless it is changing records.
    core::Fenster_registrieren(QStringLiteral("Trefferliste_andocken"), [] {
        Trefferliste* t = Trefferliste_offen();
        // False means nothing was docked.
        if (!t || archives::globAenderungsmodus) return false;
        t->Andocken();
        return true;
    });
    // The empty key stands for the separate list window, "MDI" for the panel inside Picture2();
    // without an open list the row is an empty map.
    core::Trefferzeile_registrieren(QString(), []() -> QVariantMap {
        Trefferliste* t = Trefferliste_offen();
        return t ? Aktuelle_zeile(*t->grid()) : QVariantMap();
    });
    core::Trefferzeile_registrieren(QStringLiteral("MDI"), []() -> QVariantMap {
        QWidget* box = Picture2();
        // The empty name matches any object name, but only direct children of the box count.
        auto* p = box ? box->findChild<Trefferpanel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return p ? Aktuelle_zeile(*p->grid()) : QVariantMap();
    });
}

}  // namespace search
