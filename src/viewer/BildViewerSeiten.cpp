// The viewer's paging: the record's page rows, the pages of a multi-page
// file and the jump frame.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "core/MMedia.h"
#include "platform/dao/Errors.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Seitenansicht.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"
#include "viewer/BildViewerIntern.h"
#include "viewer/Vorablesen.h"

namespace viewer {

namespace ui = platform::ui;
using platform::Error;
using platform::imaging::BildControl;
using namespace intern;

// ---------------------------------------------------------------------------
// Page rows, moved like a bound data control.

void BildViewer::Data2_bewegen(int aktion, int anzahl) {
    // The rows may still be with the reading thread. Without this wait zeilen_ could be empty and
    // the move would fail for want of a record.
    satzAbwarten();
    const int n = static_cast<int>(zeilen_.size());
    const auto keinDatensatz = [] {
        return Error(platform::dao::err::NoCurrent, platform::dao::beschreibung(platform::dao::err::NoCurrent));
    };
    if (n == 0) throw keinDatensatz();
    // A step further out from beyond the same end throws here, before the page counter or pos_ has
    // changed.
    if ((aktion == MoveNext && Data2_EOF()) || (aktion == MovePrevious && Data2_BOF())) throw keinDatensatz();
    // The page number is counted before pos_ moves, and the page is loaded after it.
    Data2_Validate(aktion);
    switch (aktion) {
    case MoveFirst: pos_ = 0; break;
    case MovePrevious: --pos_; break;
    case MoveNext: ++pos_; break;
    case MoveLast: pos_ = n - 1; break;
    // A relative move is held between -1 and n, one place outside the rows at either end. With n =
    // 4 and pos_ = 0, a move by 2 gives row 2 and a move by 9 gives 4, which is no row.
    default: pos_ = qBound(-1, pos_ + anzahl, n); break;
    }
    Data2_Reposition();
}

void BildViewer::Data2_Validate(int aktion) {
    bool geaendert = false;
    DokSeite = neueSeite(aktion, DokSeite, DokBlattzahl, geaendert);
    if (geaendert) panels_[1]->setText(QString::number(DokSeite));
}

// Loads the page of row pos_. For a position outside the rows, such as -1 after a step back from
// row 0, seitenquelle() throws before the control is touched. The error is logged and kept from
// the caller, so the page last shown stays on the screen.
void BildViewer::Data2_Reposition() {
    if (SprungAktiv || !IstBildModus) return;
    // While the window loads, the page file is written here and the image
    // mode decodes it, once; the load's wait pointer stays.
    if (erstesLaden_) {
        try {
            DokDatei = seitenquelle(pos_);
        } catch (const std::exception&) {
            platform::log::verschluckt("Seitendatei beim Laden schreiben");
        }
        return;
    }
    ui::sanduhr(true);
    try {
        // Pages held in the database are all written to the same path, so the file's content
        // changes while its name stays. Externally stored rows each name their own file.
        const QString pfad = seitenquelle(pos_);
        DokDatei = pfad;
        LEAD1_->Load(DokDatei, 0, 0, 1);
        schadenMelden();
        // The page comes from its file unturned, so the current angle is applied again after each
        // load.
        if (Drehwinkel > 0) {
            seitenansicht_->drehen(Drehwinkel);
        }
    } catch (const std::exception&) {
        platform::log::verschluckt("Seite laden");
    }
    ui::mauszeigerZuruecksetzen();
}

// ---------------------------------------------------------------------------
// Paging and the jump frame.

core::Medienknoepfe BildViewer::medienknoepfe() {
    // The callback captures this window, so the returned object must not outlive it. Button k is
    // drawn on number 21 + k: k = 2 changes button 23. The 100 is also the interval
    // medienmodusZeigen() starts the timer with.
    return core::Medienknoepfe(Pausiert, Stumm, *Timer1_, 100,
                               [this](core::Medienknoepfe::Knopf k, int bild) { knopfbildSetzen(21 + k, bild); });
}

void BildViewer::panAus(bool& warAn) {
    warAn = sevCheck1_->isChecked();
    if (warAn) LEAD1_->ShowPanWindow(false);
}

// The check box is asked again, so the pan window does not come back if it was switched off in the
// meantime.
void BildViewer::panWieder(bool warAn) {
    if (warAn && sevCheck1_->isChecked()) LEAD1_->ShowPanWindow(true);
}

// The counter is written last, so it does not name a page whose load threw.
void BildViewer::ladeDateiseite() {
    seitenansicht_->seiteLaden(DokDatei, DateiSeite);
    panels_[1]->setText(QString::number(DateiSeite));
}

// One move through the file's pages, or else the record's page rows.
void BildViewer::blaettern(platform::imaging::Seitenzug zug) {
    using platform::imaging::Seitenzug;
    // This must come before the branch below: it may set DateiMehrseitig, the page count and the
    // path of the copy used for paging.
    satzAbwarten();
    bool pan = false;
    panAus(pan);
    try {
        if (DateiMehrseitig) {
            const int ziel = platform::imaging::Zielseite(zug, DateiSeite, DokBlattzahl);
            // The first and the last page are loaded again when they are shown.
            if (ziel != DateiSeite || zug == Seitenzug::Erste || zug == Seitenzug::Letzte) {
                ui::sanduhr(true);
                DateiSeite = ziel;
                ladeDateiseite();
            }
        } else {
            switch (zug) {
            case Seitenzug::Erste: Data2_bewegen(MoveFirst); break;
            case Seitenzug::Vorige:
                // After a step past the last row its page is still on the screen. With three rows
                // pos_ is 3, so the move goes to row 2 first and then to row 1, the page before
                // the one shown.
                if (Data2_EOF()) Data2_bewegen(MoveLast);
                if (!Data2_BOF()) Data2_bewegen(MovePrevious);
                break;
            case Seitenzug::Naechste:
                // The mirror case: from -1 the move passes through row 0, whose page is still
                // shown, to row 1.
                if (Data2_BOF()) Data2_bewegen(MoveFirst);
                if (!Data2_EOF()) Data2_bewegen(MoveNext);
                break;
            case Seitenzug::Letzte: Data2_bewegen(MoveLast); break;
            }
            panWieder(pan);
        }
    } catch (const std::exception&) {
        // The texts are indexed by the value of zug, so they must keep the order of Seitenzug, and
        // a new value there needs a text here.
        static const char* const was[] = {"Erste Seite zeigen", "Vorige Seite zeigen", "Nächste Seite zeigen",
                                          "Letzte Seite zeigen"};
        platform::log::verschluckt(was[static_cast<int>(zug)]);
    }
    ui::mauszeigerZuruecksetzen();
}

void BildViewer::xpButton5_Click() { blaettern(platform::imaging::Seitenzug::Erste); }
void BildViewer::xpButton6_Click() { blaettern(platform::imaging::Seitenzug::Vorige); }
void BildViewer::xpButton7_Click() { blaettern(platform::imaging::Seitenzug::Naechste); }
void BildViewer::xpButton8_Click() { blaettern(platform::imaging::Seitenzug::Letzte); }

void BildViewer::StatusBar1_PanelClick() {
    // The page count tested next may still be raised by the record being read.
    satzAbwarten();
    if (DokBlattzahl < 2 || !IstBildModus) return;
    Frame4_->move(px(650), StatusBar1_->y() - Frame4_->height());
    Frame4_->show();
    Frame4_->raise();
    xpButton9_->setDefault(true);
    Text7_->clear();
    Text7_->setFocus();
}

void BildViewer::xpButton9_Click() {
    satzAbwarten();
    const QString t = Text7_->text();
    if (t.isEmpty()) return;
    // toInt() gives 0 for text that is no number or does not fit an int, so such input ends at the
    // next test like a typed 0.
    const int wert = t.toInt();
    if (wert < 1) return;
    if (sevCheck1_->isChecked()) LEAD1_->ShowPanWindow(false);
    try {
        // Past the last page: said, and the frame stays for another number.
        if (wert > DokBlattzahl) {
            platform::imaging::Seite_fehlt(wert, DokBlattzahl);
            Text7_->selectAll();
            Text7_->setFocus();
            return;
        }
        if (DateiMehrseitig) {
            ui::sanduhr(true);
            DateiSeite = wert;
            ladeDateiseite();
            ui::mauszeigerZuruecksetzen();
            Frame4_->hide();
            return;
        }
        ui::sanduhr(true);
        // While this is set, Data2_Reposition() returns at once, so the two moves below write and
        // decode no pages on the way.
        SprungAktiv = true;
        Data2_bewegen(MoveFirst);
        // The move counts from row 0: for page 5 it is 4 rows on, to pos_ = 4. If the record has
        // fewer rows than pages counted, seitenquelle() below throws and the jump ends in the
        // handler.
        Data2_bewegen(MoveAndere, wert - 1);
        // Set outright, replacing what Data2_Validate() counted during the two moves.
        DokSeite = static_cast<int16_t>(wert);
        panels_[1]->setText(QString::number(DokSeite));
        DokDatei = seitenquelle(pos_);
        LEAD1_->Load(DokDatei, 0, 0, 1);
        schadenMelden();
        ui::mauszeigerZuruecksetzen();
        Frame4_->hide();
        SprungAktiv = false;
        if (sevCheck1_->isChecked()) LEAD1_->ShowPanWindow(true);
    } catch (const std::exception&) {
        // The frame stays open and the page shown stays; paging goes on
        // loading pages rather than waiting for "X".
        SprungAktiv = false;
        ui::mauszeigerZuruecksetzen();
    }
}

void BildViewer::xpButton3_Click() {
    ui::mauszeigerZuruecksetzen();
    Frame4_->hide();
    // Left set, the flag would keep Data2_Reposition() from loading any page.
    SprungAktiv = false;
}

}  // namespace viewer
