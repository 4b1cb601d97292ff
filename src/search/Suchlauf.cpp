/*
 * Turns the contents of the search mask, or a full-text term, into one query and sends its hits to
 * the floating list or the docked panel. A search builds its Abfrage first, hands it to
 * Suchauftrag_setzen and then calls routen, which picks the host; the panel is filled from
 * globSuchSQL, so the order matters. The window that started the search closes only after the hits
 * are shown, so a failed search leaves the input standing for another try.
 */
#include "search/Suchlauf.h"

#include <QMdiSubWindow>
#include <QTableView>
#include <QWidget>

#include "archives/DBAuswahl.h"
#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"
#include "search/Suchabfrage.h"
#include "search/Suchen.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"

namespace search {

namespace dao = platform::dao;
namespace ui = platform::ui;

namespace {

void fehlerMelden(const platform::Error& e) {
    ui::Fehlermeldung(e.number(), platform::fehlerMeldung(e), ui::vbExclamation, "Fehler");
}

// A mask goes through its own entladen, which takes the MDI frame along. For another window the
// frame around it is closed if there is one, otherwise the window itself.
void fensterSchliessen(QWidget& w) {
    if (auto* s = qobject_cast<Suchen*>(&w)) {
        s->entladen();
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget()))
        sub->close();
    else
        w.close();
}

// Fills the docked panel from globSuchSQL.
void panelFuellen(Spaltenregel regel) {
    Trefferpanel* panel = Trefferpanel_instanz();
    panel->freigeben();
    // A search runs over the current archive.
    const archives::Archivort ort{core::globDBDatei, core::globDBName, core::globDatenbanktyp, core::globAblageLaufwerk,
                                  core::globSchreibgeschuetzt};
    dao::Database db = panel->archiv(ort);
    dao::Database lese;
    dao::Recordset rs;
    {
        // The first page's rows first, as in the floating list.
        const dao::ErsteZeilen erste(panel->grid()->zeilenJeSeite());
        // The guard ends with this block, so it covers the opening of the query but not the
        // binding below.
        rs = Suche_oeffnen(db, globSuchSQL, ort.dbDatei, core::archivkennwort(), &lese);
    }
    panel->binden(ort, lese, rs, regel);
}

// Where the hits of a search go: the floating list, or the panel when it
// is to be docked or already shown. Throws when the query cannot be run.
void routen(bool aenderung, bool volltext) {
    Trefferliste* liste = nullptr;
    // Taken before einblenden can change it, so that a failure hides only a panel this search
    // brought up.
    const bool panelWarSichtbar = Trefferpanel_sichtbar();
    if (volltext) {
        if (mainwindow::globTrefferAngedockt)
            Trefferpanel_instanz()->einblenden();
        else
            liste = Trefferliste_laden();
    } else if (aenderung || !mainwindow::globTrefferAngedockt) {
        // Set before the list is loaded, so that the list comes up under the mode of this search.
        archives::globAenderungsmodus = aenderung;
        liste = Trefferliste_laden();
    } else {
        Trefferpanel* panel = Trefferpanel_instanz();
        panel->platzieren(core::globAndockPosition);
        panel->einblenden();
    }
    // A visible panel wins. With globTrefferAngedockt false and the panel already on screen, the
    // list loaded above is closed again and the hits go to the panel.
    if (Trefferpanel_sichtbar()) {
        if (liste) Trefferliste_schliessen();
        try {
            panelFuellen(volltext ? Spaltenregel::Volltext : Spaltenregel::Feldsuche);
            Trefferpanel_instanz()->grid()->view()->setFocus(Qt::OtherFocusReason);
        } catch (...) {
            // A panel shown only for this search would look like "no hits".
            if (!panelWarSichtbar) Picture2()->hide();
            throw;
        }
    } else if (liste) {
        Trefferliste_zeigen(*liste);
    }
}

}  // namespace

void Suchen_Click(Suchen& maske, bool getippt) {
    const QString begriff = maske.volltextbegriff();
    // A full-text term takes precedence over the rows and the typed query; the text
    // kOhneSuchbegriff counts as no term.
    if (!begriff.isEmpty() && begriff != kOhneSuchbegriff) {
        Volltextsuche(begriff, maske);
        return;
    }
    ui::sanduhr(true);
    // Kept across Trefferliste_schliessen and written back after it, so the search keeps its mode
    // whatever closing the old list does to the flag.
    const bool aenderung = archives::globAenderungsmodus;
    Trefferliste_schliessen();
    archives::globAenderungsmodus = aenderung;
    Abfrage a;
    try {
        a = getippt ? Getippte_abfrage(maske.getippteAbfrage()) : Feldabfrage(maske.eingabe());
    } catch (const Betragabgelehnt&) {
        ui::mauszeigerZuruecksetzen();
        core::Betragsform_ablehnen();
        return;
    } catch (const platform::Error& e) {
        ui::mauszeigerZuruecksetzen();
        // An amount beyond its field's range says so; what is left the mask
        // cannot read is a date.
        if (e.number() == 6)
            ui::MsgBox(e.description(), ui::vbExclamation, QStringLiteral("Bereich überschritten"));
        else
            core::Datumseingabe_ablehnen();
        return;
    }
    Suchauftrag_setzen(a);
    try {
        routen(aenderung, false);
    } catch (const platform::Error& e) {
        ui::mauszeigerZuruecksetzen();
        // routen may have changed the flag; a second try from the mask, which is still open, must
        // start from the same mode.
        archives::globAenderungsmodus = aenderung;
        // Stopped by the user with "Abbruch": nothing to report.
        if (e.number() == dao::err::Cancelled) return;
        if (getippt)
            ui::MsgBox(kSqlFehler, ui::vbExclamation, QStringLiteral("Fehler"));
        else
            fehlerMelden(e);
        return;
    }
    maske.entladen();
    ui::mauszeigerZuruecksetzen();
}

void SQL_Click(Suchen& maske) {
    maske.zeigeSqlPanel();
    try {
        const QString text = Vorschauabfrage(maske.eingabe());
        maske.setzeGetippteAbfrage(text);
        // The box and globSuchSQL get the same text. If building it fails, both keep what they
        // held, and the panel shown above stays open.
        globSuchSQL = text;
    } catch (const platform::Error&) {
        platform::log::verschluckt("Abfrage für das SQL-Feld bilden");
    }
}

void Volltextsuche(const QString& begriff, QWidget& suchfenster) {
    ui::sanduhr(true);
    Suchauftrag_setzen(Volltextabfrage(begriff));
    Trefferliste_schliessen();
    try {
        // With volltext true, routen never looks at its first argument.
        routen(false, true);
    } catch (const platform::Error& e) {
        ui::mauszeigerZuruecksetzen();
        fehlerMelden(e);
        return;
    }
    fensterSchliessen(suchfenster);
    ui::mauszeigerZuruecksetzen();
}

}  // namespace search
