/*
 * Keeps the docked hit list, a grid with its command block inside the box Picture2, and the
 * archive connection that it shares with the floating list. A search or Andocken() gets that
 * connection from archiv(), opens a result and passes it to binden(); platzieren() then chooses
 * the side and einblenden() shows the box. An event filter follows the main window's size and the
 * box's visibility, so the MDI area leaves the box its room. The connection outlives single
 * results: it is closed by an idle timer, and only while neither the panel nor a floating list
 * uses it. Trefferpanel_instanz() creates the panel on first use.
 */
#include "search/Trefferpanel.h"

#include <QEvent>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Prozeduren.h"
#include "core/Satzmeldung.h"
#include "core/Tempdatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Ui.h"
#include "search/Suchabfrage.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "search/Trefferbefehle.h"
#include "search/Trefferexport.h"
#include "search/Trefferliste.h"

namespace search {

namespace dao = platform::dao;
namespace ui = platform::ui;
using ui::pixelZuTwips;
using ui::twipsZuPixel;

namespace {

// In twips: the width counts when the box stands left or right, the height when it lies at the
// bottom.
constexpr int kPanelBreite = 4875, kPanelHoehe = 2700;

// Red is in the low byte: 0x00F1C4A5 becomes red 0xA5, green 0xC4 and blue 0xF1.
void farbe(QWidget* w, unsigned bgr) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    w->setPalette(p);
}

// The commands whose state follows the rows and the archive kind.
const char* const kSechs[] = {"xpButton10", "xpButton11", "xpButton13", "xpButton14", "xpButton15", "xpButton18"};

}  // namespace

// A write-protected archive is opened exclusively as well as read-only, since both options follow
// the one flag. The owner given here is the one whose dao::closeAll() call later closes the
// database.
dao::Database Archiv_oeffnen(dao::Owner owner) {
    dao::OpenOptions o;
    o.exclusive = o.readOnly = core::globSchreibgeschuetzt;
    o.owner = owner;
    dao::Database db = dao::openDatabase(core::globDBDatei, core::archivkennwort(), o);
    archives::Archiv_aktualisieren(db);
    return db;
}

// Grid and command block are children of the box, not of this widget, which gets an empty geometry
// and serves only as the object behind them. Searching this widget for the buttons would therefore
// find nothing; use picture6_.
Trefferpanel::Trefferpanel(QWidget* picture2) : QWidget(picture2) {
    setObjectName(QStringLiteral("Trefferpanel"));
    farbe(picture2, 0x00F1C4A5);
    grid1_ = new platform::grid::DataGrid(picture2);
    grid1_->setObjectName(QStringLiteral("Grid1"));
    grid1_->setCaption(QStringLiteral("Trefferliste"));
    {
        // "MS Sans Serif" 8.25 pt; back colour 14737632, rows 12648447 (even) and 16380635 (odd).
        QFont schrift(QStringLiteral("MS Sans Serif"));
        schrift.setPointSizeF(8.25);
        grid1_->setDarstellung(schrift, QColor(0xE0, 0xE0, 0xE0), QColor(0xFF, 0xFF, 0xC0), QColor(0xDB, 0xF3, 0xF9));
    }
    grid1_->setGeometry(twipsZuPixel(60), 0, twipsZuPixel(4710), twipsZuPixel(5865));
    // Fires once per start. If rows are still shown at that moment nothing is closed, and the next
    // chance comes with the next verbindungSpaeterLoslassen().
    leerlauf_ = new QTimer(this);
    leerlauf_->setSingleShot(true);
    connect(leerlauf_, &QTimer::timeout, this, [this] {
        // Rows shown here or in a floating list keep it.
        if (!rs_.isOpen() && !Trefferliste_offen()) verbindung_.schliessen();
    });
    // No cut cells while the list has room: the columns as wide as they need.
    grid1_->setSpaltenEinpassen(true);
    picture6_ = new QWidget(picture2);
    picture6_->setObjectName(QStringLiteral("Picture6"));
    farbe(picture6_, 0x00F1C4A5);
    picture6_->setGeometry(0, twipsZuPixel(5925), twipsZuPixel(4815), twipsZuPixel(2700));
    knopf("xpButton10", QStringLiteral("Alles anzeigen"), 75, 0, 1530, 360)
        ->setToolTip(QStringLiteral("Alle Daten der Tabelle anzeigen"));
    knopf("xpButton13", QStringLiteral("Einstellungen"), 1650, 0, 1530, 360);
    auto* anzeigen = knopf("xpButton15", QStringLiteral("Anzeigen"), 3225, 0, 1545, 360);
    knopf("xpButton11", QStringLiteral("Web-Report"), 75, 390, 1530, 360);
    knopf("xpButton14", QStringLiteral("Excel Export"), 1650, 390, 1545, 360);
    knopf("xpButton18", QStringLiteral("ASCII Export"), 3225, 390, 1545, 360);
    knopf("xpButton20", QStringLiteral("Zeitstempel"), 60, 780, 1545, 360);
    knopf("xpButton19", QStringLiteral("Drucken"), 1635, 780, 1545, 360)
        ->setToolTip(QStringLiteral("Indexdaten und Notiz drucken"));
    knopf("xpButton9", QStringLiteral("Notiz"), 3225, 780, 1545, 360);
    auto* l = knopf("xpButton22", QStringLiteral("L"), 75, 1335, 255, 435);
    auto* r = knopf("xpButton23", QStringLiteral("R"), 360, 1335, 240, 435);
    auto* u = knopf("xpButton24", QStringLiteral("U"), 75, 1800, 525, 270);
    auto* aus = knopf("xpButton7", QStringLiteral("Ausblenden"), 660, 1320, 1740, 750);
    auto* neu = knopf("xpButton8", QStringLiteral("Neu suchen..."), 2445, 1320, 2325, 750);
    setGeometry(0, 0, 0, 0);

    // Positions are 1 for left, 2 for right and 3 for the bottom. The choice is also kept in
    // globAndockPosition, which Andocken() of the floating list uses.
    const auto position = [this](int p) {
        platzieren(p);
        core::globAndockPosition = static_cast<int16_t>(p);
    };
    connect(l, &QPushButton::clicked, this, [position] { position(1); });
    connect(r, &QPushButton::clicked, this, [position] { position(2); });
    connect(u, &QPushButton::clicked, this, [position] { position(3); });
    connect(aus, &QPushButton::clicked, this, [this] { Ausblenden(); });
    connect(neu, &QPushButton::clicked, this, [] { Suchen_oeffnen(); });
    connect(anzeigen, &QPushButton::clicked, this, [this] { Treffer_anzeigen(*grid1_, true, ort_); });
    for (QWidget* w : {static_cast<QWidget*>(anzeigen), grid1_->view()->viewport()}) Ausloeser_beobachten(w);

    using platform::grid::DataGrid;
    connect(grid1_, &DataGrid::HeaderClick, grid1_, &DataGrid::SortByColumn);
    // Stored for each archive under "DataGrid3", apart from the floating list's "DataGrid2", so
    // the narrow panel and the wide window do not overwrite each other's columns.
    const auto layoutSpeichern = [this] {
        grid1_->SaveLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid3") + ort_.dbName,
                           QStringLiteral("GridWidth"));
    };
    connect(grid1_, &DataGrid::ColumnResized, this, layoutSpeichern);
    connect(grid1_, &DataGrid::ColumnMoved, this, layoutSpeichern);
    connect(grid1_, &DataGrid::RowChange, this, [this] { zeileGewechselt(); });
    // Key action 4 (copy) gives the whole hit with its captions, not one cell.
    connect(grid1_, &DataGrid::KeyAction, this, [this](int aktion, bool* abbrechen) {
        if (aktion != DataGrid::AktionZelleKopieren) return;
        *abbrechen = true;
        grid1_->PerformAction(grid1_->ActionArgument, true);
    });
    connect(&core::Satzmeldungen::instanz(), &core::Satzmeldungen::notizGeaendert, this,
            [this](const QString& datei, long) { notizAuffrischen(datei); });
    // A click on the row that is already current causes no row change, so the mouse needs its own
    // way to the preview.
    connect(grid1_, &DataGrid::MouseDown, this, [this] { mausKnopf(); });
    // Opens the hit only with the preview switched off; otherwise a click already shows it.
    connect(grid1_, &DataGrid::DblClick, this, [this] {
        if (core::globVorschau == 0) Treffer_anzeigen(*grid1_, true, ort_);
    });
    // Aligned panels follow the main window's size.
    if (QWidget* mdi = picture2->parentWidget()) mdi->installEventFilter(this);
    // Shown or hidden by anyone, the box takes its room from the MDI area.
    picture2->installEventFilter(this);
    // Gets the address of ort_, so it sees the archive that binden() enters later.
    new Trefferexport(Trefferhost::Panel, picture2, picture6_, grid1_, &ort_);
    Trefferbefehle_verbinden(*this);
    // No result is bound yet, so the commands that need rows start out disabled.
    knoepfeSetzen(false, false);
}

Trefferpanel::~Trefferpanel() {
    rs_ = {};
    dao::closeAll(this);
}

QPushButton* Trefferpanel::knopf(const char* name, const QString& text, int l, int t, int b, int h) {
    auto* k = new QPushButton(text, picture6_);
    k->setObjectName(QLatin1String(name));
    k->setGeometry(twipsZuPixel(l), twipsZuPixel(t), twipsZuPixel(b), twipsZuPixel(h));
    return k;
}

// Shows an opened result; `regel` says where it comes from and with that which columns and buttons
// are set. `lese` is kept beside the record set and closed again by freigeben().
void Trefferpanel::binden(const archives::Archivort& ort, const dao::Database& lese, const dao::Recordset& rs,
                          Spaltenregel regel) {
    // Set first, because the layout key and the handlers of the grid's signals read the archive
    // from this member.
    ort_ = ort;
    grid1_->SetRedraw(true);
    grid1_->setKopftexte(Spaltentitel(ort.datenbanktyp));
    grid1_->setRecordset(rs);
    rs_ = rs;
    lese_ = lese;
    grid1_->LoadLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid3") + ort_.dbName,
                       QStringLiteral("GridWidth"));
    const bool mail = istMailarchiv(ort_.datenbanktyp);
    // A result bound with Spaltenregel::Volltext takes the other branch even if it comes from a
    // mail archive.
    if (mail && regel != Spaltenregel::Volltext) {
        Spalte_zeigen(*grid1_, QStringLiteral("Mailinhalt"), false);
        Spalte_zeigen(*grid1_, QStringLiteral("MailTyp"), true);
        Spalte_zeigen(*grid1_, QStringLiteral("Anlagen"), true);
        // Only docking forces date and time to be visible; after a search the stored layout
        // decides about them.
        if (regel == Spaltenregel::Andocken) {
            Spalte_zeigen(*grid1_, QStringLiteral("Datum"), true);
            Spalte_zeigen(*grid1_, QStringLiteral("Uhrzeit"), true);
        }
        notizKnopf(false);
        druckKnoepfe(false);
    } else {
        for (const char* f : {"Notizen", "DocID", "Blattzahl", "DocTyp", "Zeitstempel", "Volltext"})
            Spalte_zeigen(*grid1_, QLatin1String(f), false);
        Spalte_zeigen(*grid1_, QStringLiteral("Benutzer"), regel == Spaltenregel::Volltext);
        // When docking, the buttons are left alone here, because Andocken() sets them itself
        // through knoepfeSetzen() once the rows are known.
        if (regel != Spaltenregel::Andocken) {
            notizKnopf(true);
            druckKnoepfe(true);
        }
    }
    // A fill by a search makes the commands usable again after an empty
    // list was docked (or before anything was shown).
    if (regel != Spaltenregel::Andocken) {
        const bool zeilen = grid1_->hatZeilen();
        for (const char* n : kSechs) picture6_->findChild<QPushButton*>(QLatin1String(n))->setEnabled(zeilen);
    }
    grid1_->SetRedraw(false);
}

// Grid and member both hold the record set, so both let go of it before lese_ is closed. The kept
// connection in verbindung_ stays open.
void Trefferpanel::freigeben() {
    grid1_->setRecordset(dao::Recordset());
    rs_ = {};
    lese_.close();
}

// Thirty seconds. It is read at each start of the timer, so a changed value counts from the next
// start on.
int globVerbindungLeerlaufMs = 30000;

// Stops the timer first, so the connection cannot run out between this call and the binding of a
// result. A caller that ends up showing no rows should have the countdown started again by
// verbindungSpaeterLoslassen().
dao::Database Trefferpanel::archiv(const archives::Archivort& ort) {
    leerlauf_->stop();
    return verbindung_.datenbank(ort, core::archivkennwort());
}

// Starting a running timer begins the waiting time anew.
void Trefferpanel::verbindungSpaeterLoslassen() { leerlauf_->start(globVerbindungLeerlaufMs); }

void Trefferpanel::notizKnopf(bool an) {
    picture6_->findChild<QPushButton*>(QStringLiteral("xpButton9"))->setEnabled(an);
}

void Trefferpanel::druckKnoepfe(bool an) {
    for (const char* n : {"xpButton19", "xpButton20"})
        picture6_->findChild<QPushButton*>(QLatin1String(n))->setEnabled(an);
}

// The note, time stamp and print buttons need rows and also an archive that is not a mail archive;
// the six others need only rows.
void Trefferpanel::knoepfeSetzen(bool zeilen, bool mail) {
    for (const char* n : kSechs) picture6_->findChild<QPushButton*>(QLatin1String(n))->setEnabled(zeilen);
    notizKnopf(zeilen && !mail);
    druckKnoepfe(zeilen && !mail);
}

void Trefferpanel::platzieren(int position) {
    // Any other number is ignored and the present placement stays.
    if (position < 1 || position > 3) return;
    ausrichtung_ = position;
    if (position == 3) {
        // At the bottom the commands go to the right of the grid. With a main window of 15000
        // twips and a block of 4815, the block starts at 9985 and the grid runs from 60 to 9945,
        // which leaves a small gap.
        const int W = pixelZuTwips(window()->frameGeometry().width());
        const int block = pixelZuTwips(picture6_->width());
        picture6_->move(twipsZuPixel(W - block - 200), twipsZuPixel(50));
        grid1_->setGeometry(twipsZuPixel(60), twipsZuPixel(50), std::max(1, twipsZuPixel(W - block - 300)),
                            twipsZuPixel(kPanelHoehe - 100));
    } else {
        // Puts back the upright arrangement of the constructor, with the commands below the grid,
        // which is needed after the box was at the bottom.
        picture6_->move(0, twipsZuPixel(5925));
        grid1_->setGeometry(twipsZuPixel(60), 0, twipsZuPixel(4710), twipsZuPixel(5865));
    }
    ausrichten();
}

// The box's place in the main window by its alignment; the grid and the
// command block stay where the placement put them.
void Trefferpanel::ausrichten() {
    QWidget* box = picture2();
    auto* mdi = mainwindow::frmMDI_instanz();
    const QRect flaeche = mdi->mdiArea()->geometry();
    switch (ausrichtung_) {
    case 2:
        // QRect::right() is the last column inside, one less than left plus width, hence the + 1:
        // an area from 0 with width 1000 has right() 999 and ends at 1000. The same holds for
        // bottom() below.
        box->setGeometry(flaeche.right() + 1 - twipsZuPixel(kPanelBreite), flaeche.top(), twipsZuPixel(kPanelBreite),
                         flaeche.height());
        break;
    case 3:
        box->setGeometry(flaeche.left(), flaeche.bottom() + 1 - twipsZuPixel(kPanelHoehe), flaeche.width(),
                         twipsZuPixel(kPanelHoehe));
        break;
    // Left is also the fallback for an alignment that is neither 2 nor 3.
    default: box->setGeometry(flaeche.left(), flaeche.top(), twipsZuPixel(kPanelBreite), flaeche.height()); break;
    }
    box->raise();
    randSetzen();
}

// The child windows keep clear of the shown box: the MDI area leaves its
// side free.
void Trefferpanel::randSetzen() {
    QWidget* box = picture2();
    auto* mdi = mainwindow::frmMDI_instanz();
    // isHidden() asks about the box itself, not about the main window, so the room is reserved
    // even before the main window appears. The margins are in the order left, top, right, bottom.
    if (box->isHidden())
        mdi->Bereich_freihalten({});
    else if (ausrichtung_ == 2)
        mdi->Bereich_freihalten({0, 0, box->width(), 0});
    else if (ausrichtung_ == 3)
        mdi->Bereich_freihalten({0, 0, 0, box->height()});
    else
        mdi->Bereich_freihalten({box->width(), 0, 0, 0});
}

bool Trefferpanel::eventFilter(QObject* o, QEvent* e) {
    // Watches two objects: the box's parent for its size, the box for being shown or hidden. The
    // events are only observed and passed on to the base class.
    if (e->type() == QEvent::Resize && o == picture2()->parentWidget())
        ausrichten();
    else if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) && o == picture2())
        randSetzen();
    return QWidget::eventFilter(o, e);
}

// Places the box before it is seen. Showing it reaches eventFilter(), which then reserves its side
// of the MDI area.
void Trefferpanel::einblenden() {
    ausrichten();
    picture2()->show();
    picture2()->raise();
}

// Hiding gives the room back through eventFilter(). The rows stay bound, so the idle timer does
// not close the connection behind them.
void Trefferpanel::Ausblenden() {
    picture2()->hide();
    if (!core::Fenster_oeffnen(QStringLiteral("Haftnotiz_entladen"))) core::Haftnotiz_entladen();
    core::globNotizOffen = false;
    core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
}

void Trefferpanel::vorschau() { Treffer_vorschauen(*grid1_, ort_); }

// Mail archives are left out, as their hits go to the MailViewer when the row changes.
void Trefferpanel::mausKnopf() {
    if (core::globVorschau == 1 && !istMailarchiv(ort_.datenbanktyp)) vorschau();
}

// A note written elsewhere: the rows are read again, the current one stays.
void Trefferpanel::notizAuffrischen(const QString& datei) {
    if (!core::dieselbeDatei(datei, ort_.dbDatei) || !grid1_->hatZeilen()) return;
    // Keeps the rereading from calling up the preview for each row change it raises; the call at
    // the end does so once.
    auffrischen_ = true;
    grid1_->RefreshRows();
    auffrischen_ = false;
    zeileGewechselt();
}

// Follows the current row. With the preview on, a mail hit is opened in the MailViewer and the
// method ends there, since the note button has no use for mail archives.
void Trefferpanel::zeileGewechselt() {
    const bool mail = istMailarchiv(ort_.datenbanktyp);
    if (core::globVorschau == 1 && !auffrischen_) {
        if (mail) {
            core::globUebergabe = QStringLiteral("MDI");
            // Lives until the end of the block and so covers the opening of the viewer; as an
            // unnamed temporary it would be gone before that call.
            Archiv_leihen leihe(ort_);
            core::Fenster_oeffnen(QStringLiteral("MailViewer"));
            return;
        }
        vorschau();
    }
    if (!mail) {
        bool lesbar = false;
        const bool notiz = Notiz_vorhanden(*grid1_, &lesbar);
        // If the note cannot be read, the button keeps its state, whereas the floating list
        // enables it in that case.
        if (lesbar) notizKnopf(notiz);
    }
}

// ---------------------------------------------------------------------------

QWidget* Picture2() { return mainwindow::frmMDI_instanz()->findChild<QWidget*>(QStringLiteral("Picture2")); }

// Returns null as long as the main window has no Picture2, so callers have to test the result. The
// panel becomes a direct child of the box, is found there by the next call and is deleted together
// with it.
Trefferpanel* Trefferpanel_instanz() {
    QWidget* box = Picture2();
    if (!box) return nullptr;
    if (auto* p = box->findChild<Trefferpanel*>(QString(), Qt::FindDirectChildrenOnly)) return p;
    return new Trefferpanel(box);
}

// Tells whether the box is set to be shown, regardless of whether the main window is on screen.
bool Trefferpanel_sichtbar() {
    QWidget* box = Picture2();
    return box && !box->isHidden();
}

}  // namespace search
