#include "search/Fensteranmeldung.h"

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
    core::Trefferzeile_registrieren(QString(), []() -> QVariantMap {
        Trefferliste* t = Trefferliste_offen();
        return t ? Aktuelle_zeile(*t->grid()) : QVariantMap();
    });
    core::Trefferzeile_registrieren(QStringLiteral("MDI"), []() -> QVariantMap {
        QWidget* box = Picture2();
        auto* p = box ? box->findChild<Trefferpanel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return p ? Aktuelle_zeile(*p->grid()) : QVariantMap();
    });
}

}  // namespace search
