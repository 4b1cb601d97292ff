/*
 * Does the work on a hit list's current row for both hosts: it finds columns by caption, reads the
 * row into a map, makes it the current record and opens the viewer or the preview. Windows take
 * their archive from globals in core, so Archiv_leihen lends them the host's archive for the time
 * of the open. To keep a waiting second command from opening a record twice, Ausloeser notes the
 * last input in g_eingabe, and Viewer_einmal_oeffnen compares it with the finished opens in
 * g_oeffnungen.
 */
#include "search/Treffer.h"

#include <QElapsedTimer>
#include <QInputEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Prozeduren.h"
#include "core/Tempdatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Ui.h"
#include "search/Suchabfrage.h"

namespace search {

namespace ui = platform::ui;

namespace {

// One clock for the whole program, started on first use, so that values taken in different places
// can be subtracted. It has another zero point than the time stamps of the input events, which is
// why Eingabe carries both times.
QElapsedTimer& uhr() {
    static QElapsedTimer u = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return u;
}

// The last input on a watched widget: its own time stamp (the window
// system's milliseconds) and when it was delivered here (milliseconds of uhr()).
struct Eingabe {
    // Below zero means that no input is known; such an entry matches no earlier open and is not
    // recorded for a new one.
    qint64 zeit = -1;
    qint64 empfangen = 0;
};
Eingabe g_eingabe;

class Ausloeser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            // The cast holds because the cases above let only mouse and key events through. The
            // event itself is passed on unchanged.
            g_eingabe = {static_cast<qint64>(static_cast<QInputEvent*>(e)->timestamp()), uhr().elapsed()};
            break;
        default: break;
        }
        return QObject::eventFilter(o, e);
    }
};

// A viewer opened by "Anzeigen": its record, the input that started it and
// when the open ended.
struct Oeffnung {
    QString satz;
    // Turns null when the window is destroyed, which marks the entry for removal at the next
    // lookup.
    QPointer<QMdiSubWindow> fenster;
    Eingabe ausloeser;
    qint64 ende = 0;
};
QList<Oeffnung> g_oeffnungen;

// The viewer already opened for this record when `e` was given while it
// opened: its time stamp lies within the open (counted from the input that
// started it) and it was delivered after the open ended. The time stamps
// decide; the delivery only has to come soon after, with room for a busy
// desk that holds the queued input back for seconds.
QMdiSubWindow* schonGeoeffnet(const QString& satz, const Eingabe& e) {
    g_oeffnungen.removeIf([](const Oeffnung& o) { return !o.fenster; });
    if (e.zeit < 0) return nullptr;
    for (const Oeffnung& o : std::as_const(g_oeffnungen)) {
        if (o.satz != satz) continue;
        // Example: the first input is stamped 5000 and delivered at 100, and the open ends at
        // 3100, so dauer is 3000. A second input stamped 6500 and delivered at 3150 lies within
        // 5000 to 8000 and gets the existing window. One stamped 8200 was given after the open and
        // gets a new viewer.
        const qint64 dauer = o.ende - o.ausloeser.empfangen;
        const bool waehrendDesOeffnens = e.zeit >= o.ausloeser.zeit && e.zeit <= o.ausloeser.zeit + dauer;
        if (waehrendDesOeffnens && e.empfangen >= o.ende && e.empfangen - o.ende < 10000) return o.fenster;
    }
    return nullptr;
}

}  // namespace

// The filter is a child of the widget and goes with it.
void Ausloeser_beobachten(QWidget* w) { w->installEventFilter(new Ausloeser(w)); }

bool Viewer_einmal_oeffnen(const QString& satz, const std::function<bool()>& oeffnen) {
    // This command's own input, taken so that nothing later reuses it.
    const Eingabe eingabe = uhr().elapsed() - g_eingabe.empfangen < 2000 ? g_eingabe : Eingabe{};
    g_eingabe = {};
    QMdiArea* bereich = mainwindow::frmMDI_instanz()->mdiArea();
    if (QMdiSubWindow* da = schonGeoeffnet(satz, eingabe)) {
        bereich->setActiveSubWindow(da);
        da->raise();
        ui::mauszeigerZuruecksetzen();
        return true;
    }
    // The callback reports only success, so the new window is found by comparing the lists before
    // and after. If no window was added, nothing is recorded. The end time is read after the
    // callback has returned and so includes the whole blocking load.
    const QList<QMdiSubWindow*> vorher = bereich->subWindowList();
    if (!oeffnen()) return false;
    if (eingabe.zeit >= 0)
        for (QMdiSubWindow* s : bereich->subWindowList())
            if (!vorher.contains(s)) g_oeffnungen.append({satz, s, eingabe, uhr().elapsed()});
    return true;
}

int Spalte(const platform::grid::DataGrid& grid, const QString& feld) {
    for (int c = 1; c <= grid.Cols(); ++c)
        if (grid.columnCaption(c).compare(feld, Qt::CaseInsensitive) == 0) return c;
    return 0;
}

QHash<QString, QString> Spaltentitel(const QString& datenbanktyp) {
    if (istMailarchiv(datenbanktyp))
        return {{QStringLiteral("AbsenderAdresse"), QStringLiteral("Absenderadresse")},
                {QStringLiteral("EmpfängerAdresse"), QStringLiteral("Empfängeradresse")},
                {QStringLiteral("CC"), QStringLiteral("Kopie an")},
                {QStringLiteral("MailTyp"), QStringLiteral("Format")},
                {QStringLiteral("InOut"), QStringLiteral("Ein/Aus")},
                {QStringLiteral("ID"), QStringLiteral("Nr.")}};
    // A document archive's own columns; its index fields are named by the user.
    return {{QStringLiteral("DocID"), QStringLiteral("Dokument-Nr.")},
            {QStringLiteral("DocTyp"), QStringLiteral("Dokumenttyp")}};
}

void Spalte_zeigen(platform::grid::DataGrid& grid, const QString& feld, bool sichtbar) {
    // A missing column gives 0 and is passed over, so callers may name fields that an archive does
    // not have.
    if (const int c = Spalte(grid, feld)) grid.setColumnVisible(c, sichtbar);
}

// The keys are the captions as spelled in the grid, and lookups in the map are case-sensitive,
// unlike Spalte. If two columns share a caption, the later one wins.
QVariantMap Aktuelle_zeile(const platform::grid::DataGrid& grid) {
    QVariantMap m;
    const long r = grid.Row();
    if (r < 1) return m;
    const QList<QVariant> werte = grid.rowValues(r);
    for (int c = 1; c <= grid.Cols() && c <= werte.size(); ++c) {
        // Columns count from 1, the values from 0: column 3 is werte[2].
        const QVariant& v = werte[c - 1];
        m.insert(grid.columnCaption(c), v.isNull() ? QVariant() : v);
    }
    return m;
}

bool Notiz_vorhanden(const platform::grid::DataGrid& grid, bool* lesbar) {
    const QVariantMap z = Aktuelle_zeile(grid);
    // False also when there is a current row but no column Notizen, so a caller can tell an empty
    // note from an unreadable one.
    if (lesbar) *lesbar = z.contains(QStringLiteral("Notizen"));
    return !z.value(QStringLiteral("Notizen")).toString().isEmpty();
}

// The five globals are saved before they are overwritten. A field added here must be restored in
// the destructor too. Nested loans work, since they end in reverse order.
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
    // A mail archive is done in this branch: the row is not read here, and neither the sticky note
    // nor the current record is touched.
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
    // The map is empty without a current row. Without a DocID there is no key for the record, so
    // the viewer is not opened.
    if (z.isEmpty() || !z.contains(QStringLiteral("DocID"))) {
        ui::mauszeigerZuruecksetzen();
        return;
    }
    // The archive file is part of the key because two archives can hold the same DocID: file A.mdb
    // and record 12 give "A.mdb|12".
    const QString satz = ort.dbDatei + QLatin1Char('|') + z.value(QStringLiteral("DocID")).toString();
    // The callback runs only if no viewer just opened can be brought forward; otherwise the
    // current record stays as it was. The loan ends as soon as Fenster_oeffnen returns.
    const bool offen = Viewer_einmal_oeffnen(satz, [&] {
        Aktuellen_satz_setzen(z);
        Archiv_leihen leihe(ort);
        return core::Fenster_oeffnen(QStringLiteral("BildViewer"));
    });
    if (!offen) ui::mauszeigerZuruecksetzen();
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
        // After the preview has opened, so that the arrow keys go on moving through the hits.
        grid.setFocus();
    }
    ui::mauszeigerZuruecksetzen();
}

void Aktuellen_satz_setzen(const QVariantMap& z) {
    // A Null field counts as empty.
    core::globDocID = z.value(QStringLiteral("DocID")).toDouble();
    // A key missing from the row gives an invalid QVariant, hence 0 or an empty text, so no value
    // of the previous record survives.
    core::globBlattzahl = z.value(QStringLiteral("Blattzahl")).toInt();
    core::globNotizen = z.value(QStringLiteral("Notizen")).toString();
    core::globDocTyp = z.value(QStringLiteral("DocTyp")).toString();
    core::globSeite = 1;
    // Both tests come last, after globDocTyp has been given the type of this row.
    core::Fremdformat_pruefen();
    core::Bildformat_pruefen();
}

}  // namespace search
