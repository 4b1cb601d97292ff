/*
 * Writes the rows of a hit list to a text file, a spreadsheet or a web report, for a floating
 * window and a docked panel alike. Each command asks for a target, optionally switches extra
 * columns on, writes through `exportieren`, then switches the columns off again and reports the
 * result. The writing runs on a worker thread, while each access to the grid is handed back to the
 * UI thread as a step, so the window keeps handling events in between. A cancel travels as a flag
 * that the grid picks up at its next progress signal. A running flag keeps a second export from
 * starting during those events.
 */
#include "search/Trefferexport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>

#include "core/Globals.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/grid/DataGrid.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Ansiwarnung.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Ui.h"
#include "search/Suchabfrage.h"
#include "search/Treffer.h"

namespace search {

namespace ui = platform::ui;
using platform::grid::DataGrid;
using ui::twipsZuPixel;

namespace {

const QString kCheck1 = QStringLiteral("WEB-Report im Standard-Browser (z.B. Internet Explorer) darstellen");
const QString kCheck2 = QStringLiteral("Versteckte Felder mit ausgeben");

// The colour numbers carry red in the lowest byte and blue in the third, the reverse of the usual
// web order. 0x00F1C4A5 thus gives red 0xA5 (165), green 0xC4 (196) and blue 0xF1 (241), a light
// blue; read the other way round it would be orange.
QColor bgr(unsigned farbe) { return QColor(farbe & 0xFF, (farbe >> 8) & 0xFF, (farbe >> 16) & 0xFF); }

void einfaerben(QWidget* w, const QColor& c) {
    // A child widget does not fill its own background by default, so the palette colour alone
    // would stay invisible.
    w->setAutoFillBackground(true);
    // `palette()` hands out a constant reference, so the change is made on a copy and set back.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

}  // namespace

// `spaltenZeigen` asks for this list both when it shows and when it hides, so the answer must
// depend on the arguments alone. Otherwise a column could be switched on and never off again.
QStringList Exportspalten(Trefferhost host, Exportart art, bool mail) {
    QStringList sechs{"Notizen", "DocID", "Blattzahl", "DocTyp", "Zeitstempel", "Benutzer"};
    if (host == Trefferhost::Liste) {
        // In the floating list a mail archive adds one column whatever the export. Other archives
        // get seven there, the six common ones and `Volltext`.
        if (mail) return {QStringLiteral("Mailinhalt")};
        sechs << QStringLiteral("Volltext");
        return sechs;
    }
    // Docked, a mail archive adds its column to the text export only. For the spreadsheet and the
    // report the list is empty, and ticking the option then changes no column.
    if (mail) return art == Exportart::Text ? QStringList{QStringLiteral("Mailinhalt")} : QStringList();
    return sechs;
}

Trefferexport::Trefferexport(Trefferhost host, QWidget* fenster, QWidget* block, DataGrid* grid,
                             const archives::Archivort* ort)
    : QObject(fenster), host_(host), fenster_(fenster), block_(block), grid_(grid), ort_(ort) {
    // The window is this object's parent, so Qt destroys both together and callers need not delete
    // it. Grid and archive record are only borrowed and must stay valid as long as this object is
    // used.
    setObjectName(QStringLiteral("Trefferexport"));
    einstellungenBauen();
    fortschrittBauen();
    const bool liste = host_ == Trefferhost::Liste;
    // The buttons are looked up by object name, so the host must have created and named them
    // before it constructs this object. The assertion checks that in debug builds only.
    const auto knopf = [this](const char* name) {
        auto* k = block_->findChild<QPushButton*>(QLatin1String(name));
        Q_ASSERT(k);
        return k;
    };
    // The same name means different commands in the two hosts: `xpButton11` opens the settings in
    // the floating list but starts the web report in the docked panel. Renaming a button in one
    // host therefore needs a look at both halves of these pairs.
    connect(knopf(liste ? "xpButton11" : "xpButton13"), &QPushButton::clicked, this,
            [this] { Einstellungen_zeigen(); });
    connect(knopf(liste ? "xpButton12" : "xpButton18"), &QPushButton::clicked, this, [this] { ASCII_Export(); });
    connect(knopf(liste ? "xpButton8" : "xpButton14"), &QPushButton::clicked, this, [this] { Excel_Export(); });
    connect(knopf(liste ? "xpButton3" : "xpButton11"), &QPushButton::clicked, this, [this] { WEB_Report(); });

    // `fortschreiten` answers through the signal's bool pointer. That works only with direct
    // delivery, which Qt chooses when the signal is emitted in the thread this object lives in; a
    // queued call would come too late for the answer.
    connect(grid_, &DataGrid::ExportProgress, this, &Trefferexport::fortschreiten);
    connect(grid_, &DataGrid::ReportProgress, this, &Trefferexport::fortschreiten);
    connect(grid_, &DataGrid::ExportError, this, [](long row, int col, const QString& text) {
        ui::MsgBox(
            QStringLiteral("Fehler beim Exportieren der Daten!\r\nRow=%1\r\n%2, %3").arg(row).arg(col).arg(text));
    });
    connect(grid_, &DataGrid::ReportError, this,
            [](long code) { ui::MsgBox(QStringLiteral("Fehler beim Erstellen des WEB-Reports!\r\n%1").arg(code)); });
}

// Builds the settings panel once and leaves it hidden; `Einstellungen_zeigen` places and shows it.
// The object names differ between the hosts, and those of the buttons must not clash with the
// names the constructor looks up afterwards, since the panel can lie inside the widget it
// searches.
void Trefferexport::einstellungenBauen() {
    const bool liste = host_ == Trefferhost::Liste;
    auto* panel = new QFrame(fenster_);
    panel_ = panel;
    panel->setObjectName(liste ? QStringLiteral("Picture2") : QStringLiteral("Picture3"));
    panel->setFrameShape(QFrame::Box);
    einfaerben(panel, bgr(liste ? 0x00E0E0E0 : 0x00F1C4A5));
    // The docked panel is as narrow as the main window's box.
    const int breite = liste ? 470 : twipsZuPixel(4650);
    // The size has to be fixed before the children are placed, because the hide button and the
    // grip are positioned from the right and bottom edges.
    panel->resize(breite, liste ? 118 : 132);
    auto* kopf =
        new QLabel(liste ? QStringLiteral("Einstellungen") : QStringLiteral("Einstellungen vornehmen "), panel);
    kopf->setObjectName(liste ? QStringLiteral("Label4") : QStringLiteral("Label2"));
    QFont f = kopf->font();
    f.setBold(true);
    kopf->setFont(f);
    kopf->move(8, 6);
    kopf->adjustSize();
    // A check box wraps a caption too long for its panel, as the original did.
    check1_ = new QCheckBox(
        liste ? kCheck1 : QStringLiteral("WEB-Report im Standard-Browser\n(z.B. Internet Explorer) darstellen"), panel);
    check1_->setObjectName(QStringLiteral("Check1"));
    // Matches the initial value of `bReportInBrowser`. The connection below listens to `clicked`,
    // which a change by code does not emit, so anyone setting the box by code must set the flag
    // too.
    check1_->setChecked(true);
    check1_->move(8, 28);
    check1_->adjustSize();
    check2_ = new QCheckBox(kCheck2, panel);
    check2_->setObjectName(QStringLiteral("Check2"));
    // Placed from the real lower edge of the first box, which therefore needs its `adjustSize`
    // first. The docked caption has two lines and pushes this box further down.
    check2_->move(8, check1_->geometry().bottom() + 6);
    check2_->adjustSize();
    auto* aus = new QPushButton(liste ? QStringLiteral("Ausblenden  ") : QStringLiteral("Ausblenden"), panel);
    aus->setObjectName(liste ? QStringLiteral("xpButton10") : QStringLiteral("xpButton12"));
    aus->resize(100, 26);
    // Keeps 8 pixels to the right and lower edges: in the floating list x = 470 - 100 - 8 = 362
    // and y = 118 - 26 - 8 = 84.
    aus->move(panel->width() - aus->width() - 8, panel->height() - aus->height() - 8);
    auto* griff = new QLabel(panel);
    griff_ = griff;
    griff->setObjectName(liste ? QStringLiteral("Picture3") : QStringLiteral("Picture4"));
    griff->setPixmap(panel->style()->standardIcon(QStyle::SP_TitleBarNormalButton).pixmap(16, 16));
    griff->setCursor(Qt::SizeAllCursor);
    griff->setToolTip(QStringLiteral("Verschieben"));
    griff->setGeometry(panel->width() - 24, 6, 16, 16);
    // A plain label does nothing with a drag, so its mouse events are taken in `eventFilter`,
    // which moves the whole panel.
    griff->installEventFilter(this);
    // Without an explicit hide, the panel would appear together with its parent when that is first
    // shown.
    panel->hide();

    connect(check1_, &QCheckBox::clicked, this, [this] { bReportInBrowser = check1_->isChecked(); });
    connect(aus, &QPushButton::clicked, panel, &QWidget::hide);
}

// Docked, there is just a bar inside the button block, and `scroller_` and `label1_` stay null.
// The floating list gets a framed box with text, bar and cancel button. `fortschrittZeigen` and
// `fortschrittAus` tell the two apart by `scroller_`, so it must stay null in the docked case.
void Trefferexport::fortschrittBauen() {
    if (host_ == Trefferhost::Panel) {
        balken_ = new QProgressBar(block_);
        balken_->setObjectName(QStringLiteral("ProgressBar1"));
        balken_->setGeometry(twipsZuPixel(75), twipsZuPixel(2160), twipsZuPixel(4695), twipsZuPixel(255));
        balken_->setTextVisible(false);
        balken_->hide();
        return;
    }
    auto* s = new QFrame(fenster_);
    scroller_ = s;
    s->setObjectName(QStringLiteral("Scroller1"));
    s->setFrameShape(QFrame::Box);
    einfaerben(s, bgr(0x00C0C0FF));
    s->resize(360, 110);
    label1_ = new QLabel(QStringLiteral("WEB - Report wird erstellt..."), s);
    label1_->setObjectName(QStringLiteral("Label1"));
    QFont f = label1_->font();
    f.setBold(true);
    label1_->setFont(f);
    label1_->setGeometry(12, 10, 336, 22);
    balken_ = new QProgressBar(s);
    balken_->setObjectName(QStringLiteral("ProgressBar1"));
    balken_->setGeometry(12, 38, 336, 20);
    balken_->setTextVisible(false);
    auto* abbruch = new QPushButton(QStringLiteral("Abbruch"), s);
    abbruch->setObjectName(QStringLiteral("xpButton9"));
    abbruch->setGeometry(130, 70, 100, 28);
    connect(abbruch, &QPushButton::clicked, this, [this] { Abbruch(); });
    s->hide();
}

bool Trefferexport::versteckteFelder() const { return check2_->isChecked(); }

void Trefferexport::Einstellungen_zeigen() {
    if (host_ == Trefferhost::Liste)
        panel_->move(twipsZuPixel(500), twipsZuPixel(500));
    else
        panel_->move(twipsZuPixel(100), twipsZuPixel(680));
    panel_->show();
    // The panel shares its parent with other widgets and would be covered by those above it in the
    // stacking order.
    panel_->raise();
}

bool Trefferexport::eventFilter(QObject* o, QEvent* e) {
    if (o == griff_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove)) {
        const auto* m = static_cast<QMouseEvent*>(e);
        // For a move Qt reports the held buttons in `buttons()`, while `button()` is empty. The
        // value is 1 only for a move with the left button down; a press, or a drag with another
        // button, passes 0.
        const int knopf = e->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton) ? 1 : 0;
        const QPointF p = m->position();
        core::Objekt_verschieben(*panel_, knopf, 0, p.x(), p.y());
    }
    // The event is not swallowed, so the label still gets it.
    return QObject::eventFilter(o, e);
}

void Trefferexport::fortschrittZeigen(const QString& text) {
    if (scroller_) {
        label1_->setText(text);
        const QWidget* g = grid_;
        // Centres the box over the grid: with the grid at x = 10 and 800 wide, the 360 wide box
        // goes to 10 + 440 / 2 = 230. The sum holds because both positions are measured in the
        // same parent.
        scroller_->move(g->x() + (g->width() - scroller_->width()) / 2,
                        g->y() + (g->height() - scroller_->height()) / 2);
        scroller_->show();
        scroller_->raise();
    } else {
        balken_->show();
    }
}

void Trefferexport::fortschrittAus() {
    if (scroller_)
        scroller_->hide();
    else
        balken_->hide();
}

void Trefferexport::bereich() {
    // A range from 0 to 0 would turn the bar into Qt's endless busy display, so an empty list
    // counts as one row.
    balken_->setRange(0, static_cast<int>(std::max<long>(grid_->Rows(), 1)));
    balken_->setValue(0);
}

void Trefferexport::fortschreiten(long wert, bool* abbrechen) {
    // `QProgressBar` ignores a value above its maximum, so a larger one is cut to it and the bar
    // ends up full instead of standing still.
    balken_->setValue(static_cast<int>(std::min<long>(wert, balken_->maximum())));
    // The grid's variable is only ever set to true here, so another receiver's wish to stop is not
    // overwritten.
    if (bExportAbort) *abbrechen = true;
}

// The file is written on a worker; the rows, the progress bar and "Abbruch"
// stay with this window, whose events run between the grid's steps.
bool Trefferexport::exportieren(const std::function<bool(const UiSchritt&)>& schreiben) {
    ui::LangeArbeitOptionen o;
    o.eltern = fenster_;
    // The progress display is the one built in this class, so the helper is told that its caller
    // brings its own.
    o.eigeneAnzeige = true;
    return ui::langeArbeit(o, [&](ui::Fortschritt& f) {
        return schreiben([&](const std::function<void()>& schritt) {
            // Repeats one step until it has really run. A step turned away by an open question
            // must not count as done, or the grid would go on with rows it never read.
            for (;;) {
                // A step that comes while the question is open waits for its answer.
                bool gelaufen = false;
                // False from the helper means the step could not be carried out on the UI thread;
                // this is passed on so that the writing ends.
                if (!f.imUiFaden([&] {
                        // Needs no lock: this runs on the UI thread, the same thread on which
                        // `Abbruch` changes the flag.
                        if (frageOffen_) return;
                        schritt();
                        gelaufen = true;
                    }))
                    return false;
                if (gelaufen) return true;
                std::unique_lock<std::mutex> l(frageSperre_);
                // The worker sleeps here, not the UI thread, which has to stay free for the
                // answer. The condition is tested under the lock before sleeping, so an answer
                // given between the refused step and this line is not missed. Afterwards the loop
                // tries again, since the next question may already be open.
                frageZu_.wait(l, [this] { return !frageOffen_; });
            }
        });
    });
}

// Holds the export while the user decides. The message box runs its own event loop, in which the
// worker's steps still arrive; the flag makes them return without doing anything. The lock is
// released before the box opens, because the worker needs it to start waiting.
void Trefferexport::Abbruch() {
    {
        std::lock_guard<std::mutex> l(frageSperre_);
        frageOffen_ = true;
    }
    const int antwort = ui::MsgBox(QStringLiteral("Exportvorgang abbrechen?"), ui::vbYesNo);
    {
        std::lock_guard<std::mutex> l(frageSperre_);
        frageOffen_ = false;
    }
    frageZu_.notify_all();
    // Setting this after the wake-up is early enough: the worker's next step needs the UI thread,
    // which is still busy here. After a no the export simply carries on.
    if (antwort == ui::vbYes) bExportAbort = true;
}

// Shows or hides the system columns for an export, then refreshes; the
// floating list makes its first row current.
void Trefferexport::spaltenZeigen(Exportart art, bool sichtbar) {
    // The archive kind is read anew at each call, so showing and hiding match only while the
    // archive record stays the same.
    for (const QString& feld : Exportspalten(host_, art, istMailarchiv(ort_->datenbanktyp)))
        Spalte_zeigen(*grid_, feld, sichtbar);
    grid_->Refresh();
    // One case leaves the floating list's current row alone: showing the columns for a text
    // export. Hiding them, and both directions for spreadsheet and report, go to row 1.
    const bool ersteZeile = host_ == Trefferhost::Liste && (!sichtbar || art != Exportart::Text);
    if (ersteZeile && grid_->Rows() > 0) grid_->setRow(1);
}

namespace {

// The folder of the last export in this run, else the user's documents.
QString& letzterOrdner() {
    // Returned by reference, so that `ordnerMerken` can assign to it. It starts empty and lasts
    // until the program ends.
    static QString o;
    return o;
}

QString exportordner() {
    // The remembered folder may be gone by now, for example on a removed drive, so it is checked
    // at each use. After it come the documents folder and, where the system names none, the home
    // folder.
    if (!letzterOrdner().isEmpty() && QFileInfo(letzterOrdner()).isDir()) return letzterOrdner();
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return d.isEmpty() ? QDir::homePath() : d;
}

// The save dialog of an export, in the export folder; empty when cancelled.
QString speicherziel(const QString& titel, const QString& name, const QStringList& filter, int index) {
    ui::DateiDialog d;
    d.art = ui::DateiDialogArt::Speichern;
    d.titel = titel;
    d.verzeichnis = exportordner();
    d.dateiname = name;
    d.filter = filter;
    d.filterIndex = index;
    const ui::DateiDialogErgebnis r = ui::zeigeDateiDialog(d);
    // Cancelling, an empty selection and an empty name all give the same empty result, so callers
    // have one case to test.
    if (!r.ok || r.dateien.isEmpty() || r.dateien.first().isEmpty()) return {};
    return r.dateien.first();
}

// Called only after a successful export, so a cancelled or failed one leaves the proposed folder
// unchanged.
void ordnerMerken(const QString& datei) { letzterOrdner() = QFileInfo(datei).absolutePath(); }

// Asks before a file of this name is replaced.
bool ersetzenErlaubt(const QString& ziel) {
    // A new name passes without a question. For an existing file the second button, no, is the
    // default, so a hasty Enter keeps the file.
    return !QFileInfo::exists(ziel) ||
           ui::MsgBox(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(ziel) +
                          QStringLiteral(" ist bereits vorhanden.\r\nSoll sie ersetzt werden?"),
                      ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                      QStringLiteral("Datei vorhanden")) == ui::vbYes;
}

// Where the file went, and whether a program showed it.
void geschrieben(const QString& was, const QString& ziel, bool gezeigt) {
    QString text =
        was + QStringLiteral(" wurde in die Datei ") + QDir::toNativeSeparators(ziel) + QStringLiteral(" geschrieben.");
    if (!gezeigt) text += QStringLiteral("\r\nEs ist kein Programm eingerichtet, das diese Datei öffnen kann.");
    ui::MsgBox(text, gezeigt ? ui::vbInformation : ui::vbExclamation, QStringLiteral("Export"));
}

}  // namespace

// The values of the rows as an export writes them, each with its column's caption.
void Trefferexport::werteDurchgehen(const std::function<void(const QString&, const QString&, long)>& f) const {
    // Column numbers from the grid start at 0, as do the positions in a row's values, but
    // `columnCaption` counts from 1, hence `s + 1`. Rows count from 1 as well.
    const QList<int> spalten = grid_->exportSpalten();
    // The captions go through the check as values too, because they are written to the file. Two
    // columns and three rows give 2 + 6 = 8 calls.
    for (int s : spalten) f(grid_->columnCaption(s + 1), grid_->columnCaption(s + 1), 0);
    for (long r = 1, n = grid_->Rows(); r <= n; ++r) {
        const QList<QVariant> werte = grid_->rowValues(r);
        for (int s : spalten) f(grid_->columnCaption(s + 1), platform::grid::anzeigetext(werte.value(s)), r);
    }
}

void Trefferexport::ASCII_Export() {
    // Events are handled while an export runs, so any export button can be clicked again. The flag
    // is set only after the dialogs, which lets the early returns below leave without resetting
    // it.
    if (laeuft_) return;
    const bool liste = host_ == Trefferhost::Liste;
    // The docked host does nothing without rows; the floating list goes on even when it is empty.
    if (!liste && grid_->Rows() < 1) return;
    const QString gewaehlt =
        speicherziel(QStringLiteral("ASCII Export"), QString(),
                     {QStringLiteral("Alle Dateien (*.*)"), QStringLiteral(" Textdateien (*.txt)")}, 1);
    if (gewaehlt.isEmpty()) return;
    // The extension goes on where the chosen name lacks it ("x" becomes
    // "x.txt", "x.TXT" stays).
    const QString ziel =
        gewaehlt.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? gewaehlt : gewaehlt + QStringLiteral(".txt");
    // The dialog asked about the name chosen, perhaps not about this one.
    if (!ersetzenErlaubt(ziel)) return;
    laeuft_ = true;
    // Read once and kept, because the box can be clicked while the export runs. Asking again at
    // the end could leave columns shown, or hide ones that were not switched on.
    const bool spalten = versteckteFelder();
    if (spalten) spaltenZeigen(Exportart::Text, true);
    // The file is Windows-1252: what it cannot hold is told before it is written.
    ui::Ansibefund befund;
    // Comes after the columns are switched on, so the check sees the same columns as the export.
    werteDurchgehen([&befund](const QString& feld, const QString& wert, long) { befund.pruefen(feld, wert); });
    bool ok = false;
    // When the user declines, `ok` stays false and nothing is written, but the code below still
    // puts columns and running flag back.
    if (ui::ansiVerlustBestaetigt(befund)) {
        fortschrittZeigen(QStringLiteral("ASCII-Export wird erstellt..."));
        if (liste) bExportAbort = false;
        bereich();
        ok = exportieren([&](const UiSchritt& imUi) {
            return grid_->ExportToFile(ziel, DataGrid::ExportText, QStringLiteral("|"), imUi);
        });
        fortschrittAus();
    }
    if (spalten) spaltenZeigen(Exportart::Text, false);
    laeuft_ = false;
    if (ok) {
        ordnerMerken(ziel);
        ui::MsgBox(QStringLiteral("Der Export wurden in die Datei ") + QDir::toNativeSeparators(ziel) +
                       QStringLiteral(" geschrieben."),
                   ui::vbInformation, QStringLiteral("Export"));
    }
}

// What a sheet cannot hold, told before anything is written: more rows than
// it has (nothing is written), or texts longer than a cell (written cut
// when the user says so).
bool Trefferexport::tabelleMoeglich() const {
    const QLocale de(QLocale::German);
    // Tested before the values are walked through, since a list that is too long is refused
    // whatever its texts contain.
    if (grid_->Rows() > DataGrid::kTabelleZeilen) {
        ui::MsgBox(QStringLiteral("Die Trefferliste hat %1 Zeilen. Ein Tabellenblatt nimmt höchstens %2 Zeilen auf; "
                                  "es wurde nichts exportiert.\r\n\r\nBitte grenzen Sie die Suche ein oder "
                                  "verwenden Sie den ASCII Export.")
                       .arg(de.toString(static_cast<qlonglong>(grid_->Rows())),
                            de.toString(static_cast<qlonglong>(DataGrid::kTabelleZeilen))),
                   ui::vbExclamation, QStringLiteral("Excel Export"));
        return false;
    }
    int lang = 0;
    QStringList felder;
    long ersteZeile = 0;
    werteDurchgehen([&](const QString& feld, const QString& wert, long zeile) {
        // `size()` counts UTF-16 units, in which a character such as an emoji takes two, while the
        // limit is compared with whole characters. With a limit of 10, six emoji are 12 units but
        // 6 characters and pass. The cheap test comes first and spares most texts the conversion,
        // as the character count is never larger than the unit count.
        if (wert.size() <= DataGrid::kZelleZeichen || wert.toUcs4().size() <= DataGrid::kZelleZeichen) return;
        // Only the first hit sets the row; 0 would mean that a caption is too long.
        if (lang++ == 0) ersteZeile = zeile;
        if (!felder.contains(feld)) felder << feld;
    });
    if (lang == 0) return true;
    // Three long texts in the field `Notizen`, the first in row 7, give "3 Texte im Feld Notizen
    // (zuerst in Zeile 7) sind länger ...". Each `arg` belongs to its own piece of text, so a
    // percent sign in a field name is not taken for a placeholder.
    const QString text = (lang == 1 ? QStringLiteral("Ein Text") : QStringLiteral("%1 Texte").arg(lang)) +
                         (felder.size() == 1 ? QStringLiteral(" im Feld ") : QStringLiteral(" in den Feldern ")) +
                         felder.join(QStringLiteral(", ")) + QStringLiteral(" (zuerst in Zeile %1)").arg(ersteZeile) +
                         (lang == 1 ? QStringLiteral(" ist") : QStringLiteral(" sind")) +
                         QStringLiteral(
                             " länger, als eine Zelle der Tabelle aufnehmen kann (%1 Zeichen).\r\n\r\n"
                             "Sollen diese Texte gekürzt exportiert werden?")
                             .arg(de.toString(static_cast<qlonglong>(DataGrid::kZelleZeichen)));
    return ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QStringLiteral("Excel Export")) ==
           ui::vbYes;
}

void Trefferexport::Excel_Export() {
    if (laeuft_) return;
    const bool liste = host_ == Trefferhost::Liste;
    if (!liste && grid_->Rows() < 1) return;
    const QString ziel =
        speicherziel(QStringLiteral("Excel Export"), QStringLiteral("Daten.xls"),
                     {QStringLiteral("Excel-Dateien (*.xls *.xlsx)"), QStringLiteral("Alle Dateien (*.*)")}, 0);
    // The chosen name is used as it stands, without adding an extension, so the question concerns
    // exactly the file that will be written.
    if (ziel.isEmpty() || !ersetzenErlaubt(ziel)) return;
    laeuft_ = true;
    const bool spalten = versteckteFelder();
    if (spalten) spaltenZeigen(Exportart::Tabelle, true);
    bool ok = false;
    // Has to follow the switching of the columns, because the added ones can hold the texts that
    // are too long. A refusal skips the writing but not the restoring below.
    if (tabelleMoeglich()) {
        fortschrittZeigen(QStringLiteral("Excel - Export wird erstellt..."));
        bereich();
        // A yes to an earlier cancel question stays in the flag and would stop this export at its
        // first progress signal.
        bExportAbort = false;
        ok = exportieren([&](const UiSchritt& imUi) {
            return grid_->ExportToFile(ziel, DataGrid::ExportTabelle, QStringLiteral("|"), imUi);
        });
        fortschrittAus();
    }
    if (spalten) spaltenZeigen(Exportart::Tabelle, false);
    laeuft_ = false;
    if (ok) {
        ordnerMerken(ziel);
        // The file is opened first, as its result decides whether the message adds that no program
        // is set up for it.
        geschrieben(QStringLiteral("Die Tabelle"), ziel, platform::shell::oeffnen(ziel));
    }
}

void Trefferexport::WEB_Report() {
    if (laeuft_) return;
    const bool liste = host_ == Trefferhost::Liste;
    if (!liste && grid_->Rows() < 1) return;
    const QString ziel =
        speicherziel(QStringLiteral("WEB-Report"), QStringLiteral("report.htm"),
                     {QStringLiteral("HTML-Dateien (*.htm *.html)"), QStringLiteral("Alle Dateien (*.*)")}, 0);
    if (ziel.isEmpty() || !ersetzenErlaubt(ziel)) return;
    laeuft_ = true;
    fortschrittZeigen(QStringLiteral("WEB - Report wird erstellt..."));
    const bool spalten = versteckteFelder();
    if (spalten) spaltenZeigen(Exportart::Report, true);
    // Paints at once instead of waiting for the event loop, so the progress box is visible before
    // the report begins.
    if (liste) fenster_->repaint();
    grid_->ReportTitle = QStringLiteral("Belegarium WebReport");
    // Title, subtitle and switches are kept in the grid and not passed as arguments, so they must
    // be set before `CreateReport` is called.
    grid_->ReportSubtitle = ort_->dbName;
    if (!check1_->isChecked()) grid_->ReportViewValue = 150;
    grid_->ReportSwitch2 = false;
    grid_->ReportSwitch1 = true;
    bereich();
    if (liste) bExportAbort = false;
    const bool ok = exportieren([&](const UiSchritt& imUi) { return grid_->CreateReport(ziel, imUi); });
    fortschrittAus();
    if (spalten) spaltenZeigen(Exportart::Report, false);
    laeuft_ = false;
    // Tested only after progress display, columns and running flag are restored, so a failed or
    // cancelled report leaves the window usable.
    if (!ok) return;
    ordnerMerken(ziel);
    // With the browser option on, the report is shown and a message names the file; otherwise
    // `ShowReport` is called with its defaults and no message follows.
    if (bReportInBrowser)
        geschrieben(QStringLiteral("Der WEB-Report"), ziel, grid_->ShowReport(1, true));
    else
        grid_->ShowReport();
}

}  // namespace search
