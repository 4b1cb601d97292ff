/*
 * Runs the stored search against the current archive and shows the hits in a floating MDI window,
 * where a hit can be opened, changed cell by cell or passed with the others to the docked panel.
 * Trefferliste_laden() takes or builds a window, enters it in g_liste and calls laden(), which
 * fills ort_, db_, abfrage_ and rs_; Trefferliste_zeigen() is a separate step after that. The
 * grid's signals, the cell check and Andocken() then work from those members rather than from the
 * globals. Closing ends in closeEvent(), which resets the shared flags once and plans a spare
 * window for the next search.
 */
#include "search/Trefferliste.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include "archives/DBAuswahl.h"
#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Feldtyp.h"
#include "core/Fenster.h"
#include "core/Fensterplatz.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/MinMax.h"
#include "core/Prozeduren.h"
#include "core/Satzmeldung.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "search/Suchabfrage.h"
#include "search/Treffer.h"
#include "search/Trefferbefehle.h"
#include "search/Trefferexport.h"
#include "search/Trefferpanel.h"

namespace search {

namespace dao = platform::dao;
namespace ui = platform::ui;
using ui::twipsZuPixel;

namespace {

// A guarded pointer: it turns null by itself when the window is destroyed. The closing code still
// clears it earlier, because a closed window lives on until its deferred deletion.
QPointer<Trefferliste> g_liste;
void vorrat_planen();

void fehlerMelden(const platform::Error& e) {
    ui::Fehlermeldung(e.number(), platform::fehlerMeldung(e), ui::vbExclamation, "Fehler");
}

// What a user reads and clicks in the list, in `bezug`'s coordinates: the
// column headers with the rows it shows as far as they reach, its scroll
// bar, each of its buttons, and its frame. Nothing while it shows no result.
QList<QRect> belegt(const QWidget& liste, const QTableView& tabelle, const QWidget& bezug) {
    const QAbstractItemModel* m = tabelle.model();
    if (!m) return {};
    const QRect sichtbar = tabelle.viewport()->rect();
    QRect zellen;
    // Rows scrolled off the top lie outside the viewport, so their intersection with `sichtbar` is
    // empty and adds nothing to `zellen`.
    for (int z = 0; z < m->rowCount(); ++z) {
        if (tabelle.isRowHidden(z)) continue;
        // Positions grow with the row number, so nothing after this row can be visible; without
        // the break a long result would be walked to its end.
        if (tabelle.rowViewportPosition(z) > sichtbar.bottom()) break;
        for (int c = 0; c < m->columnCount(); ++c)
            if (!tabelle.isColumnHidden(c)) zellen |= tabelle.visualRect(m->index(z, c)) & sichtbar;
    }
    const QHeaderView* kopfleiste = tabelle.horizontalHeader();
    // length() is the sum of the column widths, not the width of the header widget, so the space
    // to the right of the last column is not claimed. Columns reaching past the edge are cut off
    // by the next line.
    QRect r(kopfleiste->mapTo(&tabelle, QPoint(0, 0)), QSize(kopfleiste->length(), kopfleiste->height()));
    r &= tabelle.rect();
    // `zellen` is in viewport coordinates and `r` in those of the table, so the corner is mapped
    // before the two are joined.
    if (!zellen.isEmpty()) r |= QRect(tabelle.viewport()->mapTo(&tabelle, zellen.topLeft()), zellen.size());
    QList<QRect> frei{QRect(tabelle.mapTo(&bezug, r.topLeft()), r.size())};
    // isVisibleTo() asks whether the bar would show together with the table, which gives the right
    // answer even while the window itself is not on screen yet.
    if (const QScrollBar* leiste = tabelle.verticalScrollBar(); leiste && leiste->isVisibleTo(&tabelle))
        frei << QRect(leiste->mapTo(&bezug, QPoint(0, 0)), leiste->size());
    for (const QPushButton* k : liste.findChildren<QPushButton*>())
        if (k->isVisibleTo(&liste)) frei << QRect(k->mapTo(&bezug, QPoint(0, 0)), k->size());
    return frei << core::Rahmen_flaechen(liste, bezug);
}

const char* const kListenknoepfe[] = {"xpButton3", "xpButton4",  "xpButton5",  "xpButton6",
                                      "xpButton8", "xpButton11", "xpButton12", "xpButton13"};

}  // namespace

// Builds the controls without needing an archive, so a window can be made ahead of the search that
// uses it. The connected lambdas read ort_ and db_ only when they run, after laden() has filled
// them. Positions and sizes are in twips, 1440 to the inch.
Trefferliste::Trefferliste(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Trefferliste"));
    // Closing schedules the deletion in the event loop instead of deleting at once; code that
    // needs the window gone immediately has to delete it itself.
    setAttribute(Qt::WA_DeleteOnClose);
    // The widget is still hidden, so Qt holds back the resize event until it is shown. By then the
    // buttons and the grid that resizeEvent() works on exist.
    resize(twipsZuPixel(12240), twipsZuPixel(9420));
    knopf("xpButton4", QStringLiteral("Alles"), QStringLiteral("Alle Datensätze anzeigen"), 0, 0, 1350, 345);
    knopf("xpButton5", QStringLiteral("Notiz"), QStringLiteral("Notiz ein-/ausschalten"), 1350, 0, 1350, 345);
    knopf("xpButton11", QStringLiteral("Einstellungen"), QStringLiteral("Einstellungen"), 2700, 0, 1350, 345);
    knopf("xpButton3", QStringLiteral("WEB-Report"), QStringLiteral("Ausgabe im Web-Browser"), 4050, 0, 1350, 345);
    knopf("xpButton8", QStringLiteral("Excel Export"), QStringLiteral("Ausgabe nach Excel"), 5400, 0, 1350, 345);
    knopf("xpButton12", QStringLiteral("ASCII Export"), QStringLiteral("Ausgabe in ASCII-Datei"), 6750, 0, 1350, 345);
    knopf("xpButton6", QStringLiteral("Zeitstempel"), QStringLiteral("Archivierungszeitpunkt"), 8100, 0, 1350, 345);
    knopf("xpButton13", QStringLiteral("Drucken"), QStringLiteral("Indexdaten und Notizen drucken"), 9450, 0, 1350,
          345);
    label3_ = new QLabel(QStringLiteral("Änderungsmodus ist aktiv - ändern mit Doppelklick..."), this);
    label3_->setObjectName(QStringLiteral("Label3"));
    QFont f = label3_->font();
    f.setBold(true);
    f.setPointSizeF(13.5);
    label3_->setFont(f);
    label3_->move(twipsZuPixel(240), twipsZuPixel(60));
    label3_->adjustSize();
    label3_->hide();
    grid1_ = new platform::grid::DataGrid(this);
    grid1_->setObjectName(QStringLiteral("Grid1"));
    grid1_->setCaption(QStringLiteral("Trefferliste"));
    {
        // "MS Sans Serif" 9.75 pt; back colour 12632256, rows 12648447 (even) and 16380635 (odd).
        QFont schrift(QStringLiteral("MS Sans Serif"));
        schrift.setPointSizeF(9.75);
        // The decimal colours carry blue in the high byte and red in the low one: 12648447 is
        // 0xC0FFFF, which gives red 0xFF, green 0xFF and blue 0xC0 here.
        grid1_->setDarstellung(schrift, QColor(0xC0, 0xC0, 0xC0), QColor(0xFF, 0xFF, 0xC0), QColor(0xDB, 0xF3, 0xF9));
    }
    grid1_->setGeometry(twipsZuPixel(240), twipsZuPixel(465), twipsZuPixel(11640), twipsZuPixel(7860));
    // No cut cells while the list has room: the columns as wide as they need.
    grid1_->setSpaltenEinpassen(true);
    // A viewer opened beside the list leaves that free.
    core::Platzbedarf_anmelden(*this,
                               {false, [this](const QWidget& bezug) { return belegt(*this, *grid1_->view(), bezug); }});
    auto* abbruch = knopf("xpButton1", QStringLiteral("Abbruch"), {}, 255, 8520, 1815, 645);
    // Sits on the same spot as "Abbruch". Only one of the two is shown:
    // aenderungsmodusEinschalten() hides the one and shows the other.
    auto* fertig = knopf("xpButton15", QStringLiteral("Fertig"), {}, 255, 8520, 1830, 645);
    knopf("xpButton14", QStringLiteral("! Satz löschen !"), {}, 2250, 8520, 1920, 645)->hide();
    fertig->hide();
    auto* andocken = knopf("xpButton7", QStringLiteral("Andocken"), {}, 5085, 8550, 1815, 645);
    auto* anzeigen = knopf("xpButton2", QStringLiteral("Anzeigen"), {}, 10035, 8565, 1830, 645);
    anzeigen->setDefault(true);
    ui::standardknopfAktivieren(*this);
    // Installed after the Enter handling, so it sees the key first.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(anzeigen)}) Ausloeser_beobachten(w);

    // A connection shared with the panel must stay open for it, so only one of this window's own
    // is closed here.
    connect(abbruch, &QPushButton::clicked, this, [this] {
        archives::globAenderungsmodus = false;
        if (!geteilt_) db_.close();
        entladen();
    });
    connect(fertig, &QPushButton::clicked, this, [this] { entladen(); });
    ui::abbruchknopfAktivieren(*this, *abbruch);
    connect(andocken, &QPushButton::clicked, this, [this] { Andocken(); });
    connect(anzeigen, &QPushButton::clicked, this, [this] { Treffer_anzeigen(*grid1_, false, ort_); });

    using platform::grid::DataGrid;
    connect(grid1_, &DataGrid::HeaderClick, grid1_, &DataGrid::SortByColumn);
    // The key contains the archive's name, so each archive keeps its own column layout. It has to
    // match the key that laden() reads; the docked panel stores under "DataGrid3" and so keeps a
    // separate layout.
    const auto layoutSpeichern = [this] {
        grid1_->SaveLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid2") + ort_.dbName,
                           QStringLiteral("GridWidth"));
    };
    connect(grid1_, &DataGrid::ColumnResized, this, layoutSpeichern);
    connect(grid1_, &DataGrid::ColumnMoved, this, layoutSpeichern);
    connect(grid1_, &DataGrid::RowChange, this, [this] { zeileGewechselt(); });
    // Only the search's own result comes with its first rows only.
    connect(grid1_, &DataGrid::AlleZeilenGelesen, this,
            [this] { setWindowTitle(Trefferlistentitel(ort_.dbName, grid1_->Rows(), core::globMaxTreffer, false)); });
    // Key action 4 (copy) gives the whole hit with its captions, not one cell.
    connect(grid1_, &DataGrid::KeyAction, this, [this](int aktion, bool* abbrechen) {
        if (aktion != DataGrid::AktionZelleKopieren) return;
        *abbrechen = true;
        grid1_->PerformAction(grid1_->ActionArgument, true);
    });
    connect(&core::Satzmeldungen::instanz(), &core::Satzmeldungen::notizGeaendert, this,
            [this](const QString& datei, long) { notizAuffrischen(datei); });
    // In change mode a double click belongs to the cell editor, so it must not open the viewer as
    // well.
    connect(grid1_, &DataGrid::DblClick, this, [this] {
        if (!aenderung_) Treffer_anzeigen(*grid1_, false, ort_);
    });
    // The grid hands over the typed text before it is stored; false from zelleSpeichern() means
    // that nothing was written.
    grid1_->setEditor([this](long row, int col, const QString& text) { return zelleSpeichern(row, col, text); });
    Ausloeser_beobachten(grid1_->view()->viewport());
    // Receives the address of ort_, not its present content, which laden() fills only later. The
    // member must therefore keep its place for as long as the window lives.
    new Trefferexport(Trefferhost::Liste, this, this, grid1_, &ort_);
    Trefferbefehle_verbinden(*this);
    // A click on "Alles" leaves the keyboard on the rows: Enter opens one.
    ui::knoepfeOhneKlickfokus(*this);
}

// The record set is let go before the databases opened with this window as owner are closed under
// it.
Trefferliste::~Trefferliste() {
    rs_ = {};
    dao::closeAll(this);
}

// The object name is more than a label: the other methods find the buttons by it, so renaming one
// here means changing each lookup too. `b` is the width and `h` the height, both in twips.
QPushButton* Trefferliste::knopf(const char* name, const QString& text, const QString& tip, int l, int t, int b,
                                 int h) {
    auto* k = new QPushButton(text, this);
    k->setObjectName(QLatin1String(name));
    k->setToolTip(tip);
    k->setGeometry(twipsZuPixel(l), twipsZuPixel(t), twipsZuPixel(b), twipsZuPixel(h));
    return k;
}

// Title and placement come before the query, so they are already done if opening it throws. The
// change mode is copied into aenderung_ here, and later changes of the global do not reach this
// window.
void Trefferliste::laden() {
    core::globNotizOffen = false;
    aenderung_ = archives::globAenderungsmodus;
    setWindowTitle(Trefferlistentitel(core::globDBName, -1, core::globMaxTreffer, false));
    core::Fensterposition_laden(*this);
    {
        int maxB = 0, maxH = 0;
        core::Bildschirm_in_Twips(*this, maxB, maxH);
        core::MinMax_setzen(*this, 410, 240, maxB, maxH, false, false, false, false);
    }
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    // A window that comes up maximised is not centred. Failing to centre is only logged, since the
    // list is usable at any position.
    if (!(windowState() & Qt::WindowMaximized)) {
        try {
            core::Form_zentrieren(*mdi, *this);
        } catch (const std::exception&) {
            platform::log::verschluckt("Trefferliste zentrieren");
        }
    }
    // A snapshot of the globals: another archive may become current while this list is open, and
    // its viewer, notes, layout and docking must stay with the archive it was loaded from.
    ort_ = {core::globDBDatei, core::globDBName, core::globDatenbanktyp, core::globAblageLaufwerk,
            core::globSchreibgeschuetzt};
    // The hit lists' kept connection, the docked one's too: the next
    // search finds the archive open, its schema read and the index's
    // pages in the cache.
    if (Trefferpanel* panel = Trefferpanel_instanz()) {
        db_ = panel->archiv(ort_);
        // From here on db_ is borrowed: "Abbruch" and Andocken() leave it open, and closeEvent()
        // starts the panel's idle timer instead.
        geteilt_ = true;
    } else {
        db_ = Archiv_oeffnen(this);
    }
    if (istMailarchiv(core::globDatenbanktyp)) Mailordnung_anhaengen();
    // A copy, because Andocken() runs the same query again, perhaps after globSuchSQL has been set
    // for another search. It is taken after the mail archive's step above, which comes first for
    // that reason.
    abfrage_ = globSuchSQL;
    {
        // The first page's rows first: the others once it is drawn.
        const dao::ErsteZeilen erste(grid1_->zeilenJeSeite());
        // The enclosing braces limit `erste` to this one call, so the first-page rule does not
        // reach queries opened later.
        rs_ = Suche_oeffnen(db_, abfrage_, core::globDBDatei, core::archivkennwort(), &lese_);
    }
    // This call and SetRedraw(false) further down bracket the filling: headings, rows, stored
    // layout and column rules all go in between.
    grid1_->SetRedraw(true);
    grid1_->setKopftexte(Spaltentitel(ort_.datenbanktyp));
    grid1_->setRecordset(rs_);
    grid1_->LoadLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid2") + core::globDBName,
                       QStringLiteral("GridWidth"));
    // Has to follow LoadLayout(), so that these rules win over whatever visibility the stored
    // layout brought back.
    spaltenregeln();
    grid1_->SetRedraw(false);
    // The number of hits once all are read.
    if (grid1_->alleZeilenBekannt())
        setWindowTitle(Trefferlistentitel(ort_.dbName, grid1_->Rows(), core::globMaxTreffer, false));
    // Without hits the toolbar commands are disabled, while "Abbruch", "Andocken" and "Anzeigen"
    // stay as they are. With hits the first row is made current; rows count from 1.
    if (!grid1_->hatZeilen()) {
        for (const char* n : kListenknoepfe) findChild<QPushButton*>(QLatin1String(n))->setEnabled(false);
    } else {
        grid1_->setRow(1);
    }
    // Comes last because it hides buttons and shows the notes column on top of what the steps
    // above have set.
    if (aenderung_) aenderungsmodusEinschalten();
}

// The order of the tests decides the wording. With a maximum of 500, 499 rows give "499 Treffer"
// and 500 give "die ersten 500 Treffer", even if there were exactly 500 hits. A maximum of 0 or
// less counts as no limit, and `alles` is tested before zero, so an empty archive reads "alle 0
// Datensätze".
QString Trefferlistentitel(const QString& dbName, long zeilen, int maxTreffer, bool alles) {
    QString was;
    if (zeilen < 0)
        was = QString();
    else if (alles)
        was = QStringLiteral("alle %1 Datensätze").arg(zeilen);
    else if (zeilen == 0)
        was = QStringLiteral("keine Treffer");
    else if (maxTreffer > 0 && zeilen >= maxTreffer)
        was = QStringLiteral("die ersten %1 Treffer").arg(zeilen);
    else
        was = QStringLiteral("%1 Treffer").arg(zeilen);
    return QStringLiteral("Trefferliste - ") + dbName +
           (was.isEmpty() ? QString() : QStringLiteral("  (") + was + u')');
}

void Trefferliste::spaltenregeln() {
    const int n = grid1_->Cols();
    // The last six columns are left out and decided by name below: of 10 columns, 1 to 4 are made
    // visible here. With six or fewer the loop does nothing.
    for (int c = 1; c <= n - 6; ++c) grid1_->setColumnVisible(c, true);
    if (!istMailarchiv(ort_.datenbanktyp)) {
        Spalte_zeigen(*grid1_, QStringLiteral("Notizen"), aenderung_);
        // Hidden columns remain part of the result: zelleSpeichern() still takes the DocID of a
        // row from here.
        for (const char* f : {"DocID", "Blattzahl", "DocTyp", "Zeitstempel", "Benutzer", "Volltext"})
            Spalte_zeigen(*grid1_, QLatin1String(f), false);
        return;
    }
    Spalte_zeigen(*grid1_, QStringLiteral("Mailinhalt"), false);
    for (const char* f : {"MailTyp", "Anlagen", "Datum", "Uhrzeit"}) Spalte_zeigen(*grid1_, QLatin1String(f), true);
    // Note, time stamp and print commands are not offered for mail archives. zeileGewechselt()
    // returns early for them, so it does not enable the note button again.
    for (const char* k : {"xpButton5", "xpButton6", "xpButton13"})
        findChild<QPushButton*>(QLatin1String(k))->setEnabled(false);
}

// Leaves only "! Satz löschen !" and "Fertig" as buttons. The label lies across the toolbar's
// place, which is why those buttons have to go when it is shown.
void Trefferliste::aenderungsmodusEinschalten() {
    grid1_->setAllowEdit(true);
    grid1_->setEditOption(0);
    for (const char* n : {"xpButton2", "xpButton3", "xpButton4", "xpButton5", "xpButton6", "xpButton7", "xpButton8",
                          "xpButton11", "xpButton12", "xpButton13", "xpButton1"})
        findChild<QPushButton*>(QLatin1String(n))->hide();
    findChild<QPushButton*>(QStringLiteral("xpButton14"))->show();
    findChild<QPushButton*>(QStringLiteral("xpButton15"))->show();
    label3_->show();
    Spalte_zeigen(*grid1_, QStringLiteral("Notizen"), true);
}

// A note written elsewhere: the rows are read again, the current one stays.
void Trefferliste::notizAuffrischen(const QString& datei) {
    // The message reaches the list for whichever archive the note was written to, so other files
    // are sorted out first.
    if (!core::dieselbeDatei(datei, ort_.dbDatei) || !grid1_->hatZeilen()) return;
    // While the flag is set, row changes raised by the rereading do not call up the preview. The
    // one call after it is cleared brings the preview and the note button up to date once.
    auffrischen_ = true;
    grid1_->RefreshRows();
    auffrischen_ = false;
    zeileGewechselt();
}

// Runs on each change of the current row. The preview is skipped in change mode, where the user
// edits cells, and during a refresh.
void Trefferliste::zeileGewechselt() {
    if (istMailarchiv(ort_.datenbanktyp)) return;
    // The preview follows this list's current hit as well as the docked one's.
    if (core::globVorschau == 1 && !aenderung_ && !auffrischen_) Treffer_vorschauen(*grid1_, ort_);
    bool lesbar = false;
    const bool notiz = Notiz_vorhanden(*grid1_, &lesbar);
    // The button is disabled only when the note could be looked up and there is none. If it could
    // not be read, the command stays available.
    findChild<QPushButton*>(QStringLiteral("xpButton5"))->setEnabled(!lesbar || notiz);
}

// Turns typed text into the value to store, or into a refusal with message and title; `ok` is set
// only at the very end. Empty input for a number, an amount or a date leaves `wert` null, which is
// stored as NULL unless the field is required.
Zellwert Zellwert_pruefen(const dao::Field& feld, const QString& text) {
    Zellwert z;
    const QString t = text.trimmed();
    // Fills the message and returns the result in one go, so a refusal can be written as a single
    // return statement.
    auto ablehnen = [&](const QString& m, const QString& titel) {
        z.meldung = m;
        z.titel = titel;
        return z;
    };
    if (feld.attributes() & dao::dbAutoIncrField) return ablehnen("Dieses Feld kann nicht geändert werden.", "Hinweis");
    // Read as the capture form reads its boxes.
    const core::Feldtyp& typ = core::Feldtyp_von(feld.type());
    if (!typ.zelle) return ablehnen("Dieses Feld kann nicht geändert werden.", "Hinweis");
    switch (typ.art) {
    case core::Feldart::Zahl: {
        // Leaves the switch, not the function, so the check for required fields at the end still
        // applies to the empty value.
        if (t.isEmpty()) break;
        const core::Zahlwert v = core::Zahl_lesen(typ, t);
        if (v.fehler == core::Zahlwert::KeineZahl) return ablehnen(typ.hinweis, typ.hinweistitel);
        // Digits the field cannot hold: which field, and what it holds.
        if (v.fehler == core::Zahlwert::Ueberlauf) {
            z.meldung =
                core::Bereichsmeldung(feld.name(), typ.typname.isEmpty() ? QStringLiteral("Byte") : typ.typname);
            z.titel = QStringLiteral("Bereich überschritten");
            return z;
        }
        z.wert = v.wert;
        break;
    }
    case core::Feldart::Betrag: {
        if (t.isEmpty()) break;
        // Read as the capture form reads it.
        bool zuGross = false;
        // An empty result has two causes: `zuGross` separates an amount out of range from text
        // that is no amount at all, and each gets its own message.
        const auto c = core::Betrag_lesen(t, &zuGross);
        if (!c && zuGross) {
            z.meldung = core::Bereichsmeldung(feld.name(), typ.typname);
            z.titel = QStringLiteral("Bereich überschritten");
            return z;
        }
        if (!c) {
            z.meldung = core::Betragsformhinweis();
            z.titel = core::Betragshinweis_titel();
            return z;
        }
        z.wert = QVariant::fromValue(*c);
        break;
    }
    case core::Feldart::Datum: {
        if (t.isEmpty()) break;
        const auto d = core::Datum_lesen(t);
        if (!d) return ablehnen(typ.hinweis, typ.hinweistitel);
        // The field takes a date with a time, so a plain date is stored as midnight of that day.
        z.wert = QDateTime(*d, QTime(0, 0));
        break;
    }
    // Works on `text`, not on the trimmed `t`: blanks at either end are kept and count towards the
    // length. Ten letters and a trailing blank are refused by a field of size 10.
    case core::Feldart::Text:
        // The notes field has no size of its own.
        if (feld.type() == dao::dbText && text.size() > feld.size()) {
            z.meldung = QStringLiteral("Der Text ist zu lang: höchstens %1 Zeichen.").arg(feld.size());
            z.titel = QStringLiteral("Hinweis");
            return z;
        }
        // Empty text is stored as such only where the field permits a zero length; otherwise the
        // value stays null.
        if (!text.isEmpty() || feld.allowZeroLength()) z.wert = text;
        break;
    }
    // One check for all the types above, since each of them can arrive here with a null value.
    if (z.wert.isNull() && feld.required()) return ablehnen("Dieses Feld muss einen Wert enthalten.", "Hinweis");
    z.ok = true;
    return z;
}

// A changed cell goes to the record of the row's DocID, by the field's name
// from the archive's own list.
bool Trefferliste::zelleSpeichern(long row, int col, const QString& text) {
    // There are two ways to store: through the bound record set if it can be updated, else by an
    // UPDATE statement on db_. False means that the cell was not changed, whether refused, not
    // found or failed.
    try {
        const int docSpalte = Spalte(*grid1_, QStringLiteral("DocID"));
        const QList<QVariant> werte = grid1_->rowValues(row);
        // Column numbers count from 1 and the list of values from 0, hence the minus one. Without
        // a DocID there is no record to address.
        if (docSpalte < 1 || werte.size() < docSpalte || werte[docSpalte - 1].isNull()) return false;
        const QString name = grid1_->columnCaption(col);
        // A column name cannot be passed as a parameter, so the caption must first be found among
        // the table's fields, and the field's own name is then used. Captions that match no field
        // are not editable.
        const dao::Fields felder = db_.tableDefs()[QStringLiteral("Archivdaten")].fields();
        if (!felder.contains(name)) return false;
        const Zellwert z = Zellwert_pruefen(felder[name], text);
        if (!z.ok) {
            ui::MsgBox(z.meldung, ui::vbInformation, z.titel);
            return false;
        }
        const QVariant docId = werte[docSpalte - 1];
        dao::Recordset rs = grid1_->Recordset();
        // Moving the grid to the row also moves the record set. The comparison of the DocID that
        // follows keeps an edit from landing in a different record if the two do not agree.
        if (rs.updatable()) {
            // The bound record, once it is sure to be the one of this DocID.
            grid1_->setRow(row);
            if (rs.value(QStringLiteral("DocID")) != docId) return false;
            rs.edit();
            rs.setValue(felder[name].name(), z.wert);
            rs.update();
            return true;
        }
        // Value and DocID are bound as parameters, only the checked field name is part of the
        // text. The refresh afterwards waits for the event loop, so the grid is not reloaded while
        // its editor call is still running.
        db_.execute(QStringLiteral("UPDATE Archivdaten SET [%1] = ? WHERE DocID = ?").arg(felder[name].name()),
                    {z.wert, docId});
        // Zero means that the record no longer exists under this DocID, so the change is reported
        // as not stored.
        if (db_.recordsAffected() != 1) return false;
        // A read-only result shows the change only when read again.
        QTimer::singleShot(0, grid1_, [g = grid1_] { g->Refresh(); });
        return true;
    } catch (const platform::Error& e) {
        fehlerMelden(e);
        return false;
    }
}

// Calculates in twips. A window 12240 wide and 9420 high gives W = 12360 and H = 9820: the button
// row goes to 8420 and the grid becomes 11760 by 7720, apart from rounding to pixels.
void Trefferliste::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A minimised window has only a tiny size; laying out for that would squeeze the controls for
    // nothing.
    if (windowState() & Qt::WindowMinimized) return;
    const int H = ui::pixelZuTwips(height()) + 400, W = ui::pixelZuTwips(width()) + 120;
    for (const char* n : {"xpButton1", "xpButton15", "xpButton2", "xpButton14", "xpButton7"}) {
        auto* k = findChild<QPushButton*>(QLatin1String(n));
        k->move(k->x(), twipsZuPixel(H - 1400));
    }
    auto* anzeigen = findChild<QPushButton*>(QStringLiteral("xpButton2"));
    // Keeps "Anzeigen" at the right edge: with W = 12360 and a width of 1830 it starts at 10180.
    // "Andocken" is centred in the same way below.
    anzeigen->move(twipsZuPixel(W - ui::pixelZuTwips(anzeigen->width()) - 350), anzeigen->y());
    auto* andocken = findChild<QPushButton*>(QStringLiteral("xpButton7"));
    andocken->move(twipsZuPixel(W / 2 - ui::pixelZuTwips(andocken->width()) / 2 - 50), andocken->y());
    // In a very small window the differences turn negative, so one pixel is the lower limit.
    grid1_->resize(std::max(1, twipsZuPixel(W - 600)), std::max(1, twipsZuPixel(H - 2100)));
    // The chosen hit stays chosen: a viewer that closes or maximises resizes
    // this window, and "Anzeigen" must still open the row the user chose.
    if (grid1_->hatZeilen() && grid1_->Row() < 1) grid1_->setRow(1);
}

// Closing the frame closes the list inside it as well, so closeEvent() runs on either path.
void Trefferliste::entladen() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void Trefferliste::closeEvent(QCloseEvent* e) {
    // A window can be closed more than once before it is deleted. The flag keeps a late second
    // close from resetting globals that already belong to the next list.
    if (!geschlossen_) {
        geschlossen_ = true;
        if (g_liste == this) g_liste = nullptr;
        // The call by name is tried first; the direct one runs only if that returns false.
        if (!core::Fenster_oeffnen(QStringLiteral("Haftnotiz_entladen"))) core::Haftnotiz_entladen();
        core::globNotizOffen = false;
        archives::globAenderungsmodus = false;
        core::Fensterposition_speichern(*this);
        core::MinMax_freigeben(*this);
        // The panel's connection is not closed here but left to its idle timer, so a search soon
        // after finds it still open.
        if (geteilt_)
            if (Trefferpanel* panel = Trefferpanel_instanz()) panel->verbindungSpaeterLoslassen();
        vorrat_planen();
    }
    e->accept();
}

// The rows themselves are not moved: the query runs again on the panel's connection and the panel
// is bound to the new result. The window closes only when all of that has worked.
void Trefferliste::Andocken() {
    try {
        Trefferpanel* panel = Trefferpanel_instanz();
        if (!panel) return;
        // Asked before the record set and the connection behind the grid are let go.
        const bool zeilen = grid1_->Rows() > 0;
        // A connection of this window's own goes first (an exclusive archive
        // opens once); the panel's outlives the window.
        rs_ = {};
        lese_.close();
        if (!geteilt_) db_.close();
        db_ = {};
        // The panel drops its earlier result first, as that may come from a different archive than
        // the one requested next.
        panel->freigeben();
        // The rows stay those of this list's archive.
        dao::Database db = panel->archiv(ort_);
        dao::Database lese;
        dao::Recordset rs = Suche_oeffnen(db, abfrage_, ort_.dbDatei, core::archivkennwort(), &lese);
        panel->binden(ort_, lese, rs, Spaltenregel::Andocken);
        const bool mail = istMailarchiv(ort_.datenbanktyp);
        if (zeilen) panel->grid()->setRow(1);
        panel->knoepfeSetzen(zeilen, mail);
        panel->platzieren(core::globAndockPosition);
        panel->einblenden();
        // The preview is opened only if its menu entry is checked, and not for mail archives.
        const auto* vorschau = mainwindow::frmMDI_instanz()->findChild<QAction*>(QStringLiteral("Leiste(4)"));
        if (vorschau && vorschau->isChecked() && !mail) core::Fenster_oeffnen(QStringLiteral("frmVorschau"));
        // If the connection was shared, closing starts the panel's idle timer. Its timeout then
        // finds the panel's new record set open and keeps the connection.
        entladen();
    } catch (const std::exception&) {
        // The list stays open.
        platform::log::verschluckt("Trefferliste andocken");
    }
}

// ---------------------------------------------------------------------------

Trefferliste* Trefferliste_offen() { return g_liste.data(); }

namespace {

// The next search's window, built while the program waits after a list
// closed: building a list and its frame takes about as long as reading the
// first page of a large archive's hits.
QPointer<QMdiSubWindow> g_vorrat;

// The frame owns the list, so deleting the frame is enough. Neither is part of the MDI area yet.
QMdiSubWindow* listenfenster_bauen() {
    auto* sub = new QMdiSubWindow;
    sub->setWidget(new Trefferliste);
    return sub;
}

// The conditions are tested now and again when the timer fires, because a search may have begun in
// between. When one list replaces another, the timer finds the new one in g_liste and builds
// nothing.
void vorrat_planen() {
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    if (!mdi || g_vorrat) return;
    QTimer::singleShot(0, mdi, [mdi] {
        // Not while a list is open: its first page comes first.
        if (g_vorrat || g_liste) return;
        // If the main window goes first, the handler below deletes the spare still waiting at that
        // time. A window already handed out is no longer in g_vorrat, and deleting null does
        // nothing.
        g_vorrat = listenfenster_bauen();
        // It belongs to the main window's time, not the process's.
        QObject::connect(mdi, &QObject::destroyed, g_vorrat.data(), [] { delete g_vorrat.data(); });
    });
}

}  // namespace

// The earlier list is closed first, so there is one at a time. The window returned is loaded but
// still hidden.
Trefferliste* Trefferliste_laden() {
    Trefferliste_schliessen();
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    QMdiSubWindow* neu = g_vorrat.data();
    // Emptied at once, so the same window cannot be handed out twice and a new spare can be
    // planned later.
    g_vorrat = nullptr;
    if (!neu) neu = listenfenster_bauen();
    // The cast holds because listenfenster_bauen(), the one source of these frames, puts nothing
    // but a Trefferliste into them.
    auto* t = static_cast<Trefferliste*>(neu->widget());
    QMdiSubWindow* sub = mdi->mdiArea()->addSubWindow(neu);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // The designed outer size, until a stored placement says otherwise.
    sub->resize(twipsZuPixel(12240), twipsZuPixel(9420));
    // Entered before loading, so that the list already counts as open for the panel's idle timer
    // and the building of a spare.
    g_liste = t;
    try {
        t->laden();
    } catch (...) {
        // Cleared before closing, so nobody picks up the failed window. entladen() runs the
        // clean-up of closeEvent(), the frame is then deleted without waiting for the event loop,
        // and the caller gets the original exception.
        g_liste = nullptr;
        t->entladen();
        delete sub;
        throw;
    }
    return t;
}

void Trefferliste_zeigen(Trefferliste& t) {
    QWidget* w = t.parentWidget() ? t.parentWidget() : &t;
    w->show();
    t.show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) mainwindow::frmMDI_instanz()->mdiArea()->setActiveSubWindow(sub);
    // The keyboard on the rows, the first one current: Enter is "Anzeigen"
    // of that hit, Escape "Abbruch", also for a list without hits.
    t.grid()->view()->setFocus(Qt::OtherFocusReason);
}

// Deletes directly instead of leaving it to the deferred deletion: the destructor closes the
// window's own databases, and the next list may need the same archive right away.
void Trefferliste_schliessen() {
    if (Trefferliste* t = g_liste.data()) {
        g_liste = nullptr;
        // Fetched before closing, since the frame is what has to be deleted; the list goes with it
        // as its child.
        QWidget* sub = t->parentWidget();
        t->entladen();
        if (sub)
            delete sub;
        else
            delete t;
    }
}

}  // namespace search
