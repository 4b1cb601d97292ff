#include "search/Treffer.h"

#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Prozeduren.h"
#include "core/Tempdatei.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Ui.h"
#include "search/Suchabfrage.h"

namespace search {

namespace ui = platform::ui;

int Spalte(const platform::grid::DataGrid& grid, const QString& feld) {
    for (int c = 1; c <= grid.Cols(); ++c)
        if (grid.columnCaption(c).compare(feld, Qt::CaseInsensitive) == 0) return c;
    return 0;
}

void Spalte_zeigen(platform::grid::DataGrid& grid, const QString& feld, bool sichtbar) {
    if (const int c = Spalte(grid, feld)) grid.setColumnVisible(c, sichtbar);
}

QVariantMap Aktuelle_zeile(const platform::grid::DataGrid& grid) {
    QVariantMap m;
    const long r = grid.Row();
    if (r < 1) return m;
    const QList<QVariant> werte = grid.rowValues(r);
    for (int c = 1; c <= grid.Cols() && c <= werte.size(); ++c) {
        const QVariant& v = werte[c - 1];
        m.insert(grid.columnCaption(c), v.isNull() ? QVariant() : v);
    }
    return m;
}

bool Notiz_vorhanden(const platform::grid::DataGrid& grid, bool* lesbar) {
    const QVariantMap z = Aktuelle_zeile(grid);
    if (lesbar) *lesbar = z.contains(QStringLiteral("Notizen"));
    return !z.value(QStringLiteral("Notizen")).toString().isEmpty();
}

Archiv_leihen::Archiv_leihen(const archives::Archivort& ort)
    : vorher_{core::globDBDatei, core::globDBName, core::globDatenbanktyp, core::globAblageLaufwerk,
              core::globSchreibgeschuetzt} {
    core::globDBDatei = ort.dbDatei;
    core::globDBName = ort.dbName;
    core::globDatenbanktyp = ort.datenbanktyp;
    core::globAblageLaufwerk = ort.ablageLaufwerk;
    core::globSchreibgeschuetzt = ort.schreibgeschuetzt;
}

Archiv_leihen::~Archiv_leihen() {
    core::globDBDatei = vorher_.dbDatei;
    core::globDBName = vorher_.dbName;
    core::globDatenbanktyp = vorher_.datenbanktyp;
    core::globAblageLaufwerk = vorher_.ablageLaufwerk;
    core::globSchreibgeschuetzt = vorher_.schreibgeschuetzt;
}

void Treffer_anzeigen(platform::grid::DataGrid& grid, bool angedockt, const archives::Archivort& ort) {
    if (angedockt) core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
    if (istMailarchiv(ort.datenbanktyp)) {
        core::globUebergabe = angedockt ? QStringLiteral("MDI") : QString();
        Archiv_leihen leihe(ort);
        core::Fenster_oeffnen(QStringLiteral("MailViewer"));
        return;
    }
    if (core::globNotizOffen) {
        if (!core::Fenster_oeffnen(QStringLiteral("Haftnotiz_entladen"))) core::Haftnotiz_entladen();
        core::globNotizOffen = false;
    }
    ui::sanduhr(true);
    const QVariantMap z = Aktuelle_zeile(grid);
    if (z.isEmpty() || !z.contains(QStringLiteral("DocID"))) {
        ui::mauszeigerZuruecksetzen();
        return;
    }
    Aktuellen_satz_setzen(z);
    Archiv_leihen leihe(ort);
    if (!core::Fenster_oeffnen(QStringLiteral("BildViewer"))) ui::mauszeigerZuruecksetzen();
}

void Treffer_vorschauen(platform::grid::DataGrid& grid, const archives::Archivort& ort) {
    if (core::globNotizOffen) {
        if (!core::Fenster_oeffnen(QStringLiteral("Haftnotiz_entladen"))) core::Haftnotiz_entladen();
        core::globNotizOffen = false;
    }
    ui::sanduhr(true);
    const QVariantMap z = Aktuelle_zeile(grid);
    if (!z.isEmpty()) {
        Aktuellen_satz_setzen(z);
        Archiv_leihen leihe(ort);
        core::Fenster_oeffnen(QStringLiteral("Vorschau_anzeigen"));
        grid.setFocus();
    }
    ui::mauszeigerZuruecksetzen();
}

void Aktuellen_satz_setzen(const QVariantMap& z) {
    // A Null field counts as empty.
    core::globDocID = z.value(QStringLiteral("DocID")).toDouble();
    core::globBlattzahl = z.value(QStringLiteral("Blattzahl")).toInt();
    core::globNotizen = z.value(QStringLiteral("Notizen")).toString();
    core::globDocTyp = z.value(QStringLiteral("DocTyp")).toString();
    core::globSeite = 1;
    core::Fremdformat_pruefen();
    core::Bildformat_pruefen();
}

}  // namespace search
