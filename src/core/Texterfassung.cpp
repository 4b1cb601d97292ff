/*
 * A modal dialog for choosing and maintaining short texts, together with the reader and writer of
 * their exchange format. The selected tab decides the query, listeLaden opens it as rs_ and hands
 * it to the grid, and zeileGewechselt makes the favourite box follow the current row; adding,
 * changing, deleting and importing all work on that same rs_. The chosen text leaves through the
 * global globSchnelltext, which the constructor clears and OK or a double click fills. Grid row 0
 * stands for no selection, so handlers test for a row of at least 1.
 */
#include "core/Texterfassung.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTableView>

#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/clsFileOperations.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Ansi.h"
#include "platform/text/Error.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace core {

namespace dao = platform::dao;
using namespace platform::ui;

namespace {

const QString kDatei = QStringLiteral("SchnellTexte.txt");
// Grid columns count from 1; listeLaden hides column 1 and the favourite column, which leaves the
// text.
constexpr int kSpalteText = 2;
constexpr int kSpalteFavorit = 3;

// VB's "Input past end of file" and "Path/File access error".
constexpr long kDateiende = 62;
constexpr long kDateizugriff = 75;

bool zeilenende(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

}  // namespace

// Turns one value into an item that Schnelltexte_lesen gives back unchanged. The text Hallo,
// "Welt" becomes "Hallo, ""Welt""", while a plain Hallo is written without quotes. An empty value
// gives no bytes, and its line end alone makes the reader return an empty item.
QByteArray Schnelltext_feld(const QString& wert) {
    // What the reader would change: a comma or line end would end the item,
    // a leading quote open a quoted one, blanks around it would go.
    static const QRegularExpression quoten(QStringLiteral("[,\"\r\n]|^[ \t]|[ \t]$"));
    if (!quoten.match(wert).hasMatch()) return platform::text::toAnsi(wert);
    return platform::text::toAnsi(QLatin1Char('"') + QString(wert).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                                  QLatin1Char('"'));
}

// Splits the file into items at commas and line ends alike, so lines have no meaning of their own.
// The line a, "b, ""c""" followed by a line d gives three items: a, then b, "c" and then d. Two
// separators in a row give an empty item between them, but a separator at the very end adds none.
QStringList Schnelltexte_lesen(const QByteArray& inhalt) {
    const QString s = platform::text::fromAnsi(inhalt);
    QStringList items;
    const int n = static_cast<int>(s.size());
    int i = 0;
    // Consumes the separator at i: a comma, CR LF, CR or LF.
    auto trenner = [&] {
        if (i >= n) return;
        if (s[i] == QLatin1Char(',')) {
            ++i;
            return;
        }
        // CR LF must go as one separator, or every Windows line end would add an empty item.
        if (s[i] == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n')) {
            i += 2;
            return;
        }
        ++i;
    };
    while (i < n) {
        while (i < n && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t'))) ++i;
        // Blanks after the last separator are not an item.
        if (i >= n) break;
        QString item;
        if (s[i] == QLatin1Char('"')) {
            // To the closing quote; a doubled quote inside is one quote
            // (the export writes a text's quotes so).
            ++i;
            for (;;) {
                const int ende = static_cast<int>(s.indexOf(QLatin1Char('"'), i));
                // Without a closing quote the item takes the whole rest of the file, line ends
                // included.
                if (ende < 0) {
                    item += s.mid(i);
                    i = n;
                    break;
                }
                item += s.mid(i, ende - i);
                i = ende + 1;
                if (i < n && s[i] == QLatin1Char('"')) {
                    item += QLatin1Char('"');
                    ++i;
                    continue;
                }
                // Whatever stands between the closing quote and the next separator is skipped
                // below and does not join the item.
                break;
            }
            while (i < n && s[i] != QLatin1Char(',') && !zeilenende(s[i])) ++i;
        } else {
            const int start = i;
            while (i < n && s[i] != QLatin1Char(',') && !zeilenende(s[i])) ++i;
            item = s.mid(start, i - start);
            // Only unquoted items lose their outer blanks, which is why Schnelltext_feld quotes a
            // value that begins or ends with one.
            while (!item.isEmpty() && (item.back() == QLatin1Char(' ') || item.back() == QLatin1Char('\t')))
                item.chop(1);
        }
        trenner();
        items << item;
    }
    return items;
}

Texterfassung::Texterfassung(const QString& vorgabe, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Texterfassung"));
    setWindowTitle(QStringLiteral("Text-Schnellerfassung"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    platform::ui::ohneMinimierenMaximieren(*this, false);
    setModal(true);

    auto* lay = new QGridLayout(this);
    tab_ = new QTabBar(this);
    tab_->setObjectName(QStringLiteral("TabStrip1"));
    tab_->addTab(QStringLiteral("Alles"));
    for (char c = 'A'; c <= 'Z'; ++c) tab_->addTab(QString(QLatin1Char(c)));
    tab_->addTab(QStringLiteral("Favoriten"));
    tab_->setExpanding(false);
    tab_->setUsesScrollButtons(true);
    lay->addWidget(tab_, 0, 0, 1, 4);

    grid_ = new platform::grid::DataGrid(this);
    grid_->setObjectName(QStringLiteral("Grid1"));
    grid_->setMinimumSize(420, 220);
    // The one shown column, Texteintrag, as wide as the list.
    grid_->setAutoWidth(true);
    lay->addWidget(grid_, 1, 0, 1, 3);

    auto* rahmen = new QGroupBox(QStringLiteral(" Favorit "), this);
    rahmen->setObjectName(QStringLiteral("Frame1"));
    auto* rl = new QVBoxLayout(rahmen);
    check1_ = new QCheckBox(QStringLiteral("Ja"), rahmen);
    check1_->setObjectName(QStringLiteral("Check1"));
    rl->addWidget(check1_);
    lay->addWidget(rahmen, 1, 3, Qt::AlignTop);

    auto* label2 = new QLabel(QStringLiteral("Neuer Texteintrag"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    lay->addWidget(label2, 2, 0, 1, 4);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setMaxLength(100);
    lay->addWidget(text1_, 3, 0, 1, 4);
    auto* label1 = new QLabel(
        QStringLiteral("Texteinträge max. 100 Stellen lang  (wird bei Übertragung ggf. abgeschnitten)"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    lay->addWidget(label1, 4, 0, 1, 4);

    auto knopf = [&](const char* name, const QString& text, int zeile, int spalte) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default; without this, Enter would press whichever of
        // them has the focus instead of OK.
        b->setAutoDefault(false);
        lay->addWidget(b, zeile, spalte);
        return b;
    };
    auto* b1 = knopf("xpButton1", QStringLiteral("Neuen Eintrag speichern"), 5, 0);
    auto* b4 = knopf("xpButton4", QStringLiteral("Eintrag löschen"), 5, 1);
    auto* b7 = knopf("xpButton7", QStringLiteral("Alles löschen"), 5, 2);
    b7->setStyleSheet(QStringLiteral("background-color: #FF8000;"));  // colour value 33023
    auto* b5 = knopf("xpButton5", QStringLiteral("Import"), 6, 0);
    auto* b8 = knopf("xpButton8", QStringLiteral("Import Vellura"), 6, 1);
    auto* b6 = knopf("xpButton6", QStringLiteral("Export"), 6, 2);
    auto* b2 = knopf("xpButton2", QStringLiteral("OK"), 5, 3);
    b2->setDefault(true);
    auto* b3 = knopf("xpButton3", QStringLiteral("Abbruch"), 6, 3);

    // laedt_ is set while tabWaehlen switches the tab itself, so the list is not loaded twice.
    connect(tab_, &QTabBar::currentChanged, this, [this](int) {
        if (!laedt_) listeLaden();
    });
    connect(grid_, &platform::grid::DataGrid::RowChange, this, &Texterfassung::zeileGewechselt);
    connect(grid_, &platform::grid::DataGrid::DblClick, this, &Texterfassung::zeileDoppelklick);
    connect(grid_, &platform::grid::DataGrid::HeaderClick, grid_, &platform::grid::DataGrid::SortByColumn);
    // It has to be clicked and not toggled: zeileGewechselt sets the box by code, which emits
    // toggled but not clicked, so merely moving to a row never writes to its record.
    connect(check1_, &QCheckBox::clicked, this, &Texterfassung::favoritGeklickt);
    connect(b1, &QPushButton::clicked, this, &Texterfassung::speichern);
    connect(b2, &QPushButton::clicked, this, &Texterfassung::uebernehmen);
    connect(b3, &QPushButton::clicked, this, &Texterfassung::abbrechen);
    platform::ui::abbruchknopfAktivieren(*this, *b3);
    // A new text typed and not yet saved as an entry; the pre-fill is the
    // caller's and stays in its box.
    platform::ui::verwerfenFragen(*this,
                                  [this] { return !text1_->text().isEmpty() && text1_->text() != ungespeichertAb_; });
    connect(b4, &QPushButton::clicked, this, &Texterfassung::loeschen);
    connect(b7, &QPushButton::clicked, this, &Texterfassung::allesLoeschen);
    connect(b5, &QPushButton::clicked, this, [this] { importieren(false); });
    connect(b8, &QPushButton::clicked, this, [this] { importieren(true); });
    connect(b6, &QPushButton::clicked, this, &Texterfassung::exportieren);

    // Cleared before anything can fail, so a text from an earlier call is not returned as this
    // one's choice.
    globSchnelltext.clear();
    try {
        // When opening fails the dialog still appears, but listeLaden returns at once and rs_
        // stays closed, which the handlers that write test for.
        db_ = dao::openDatabase(verwaltungMdb(), archivkennwort());
    } catch (const platform::Error& e) {
        Fehlermeldung(e.number(), platform::fehlerText(e), vbExclamation);
    }
    // Favourites are offered first; when there are none, the full list is shown.
    tabWaehlen(TabFavoriten);
    if (listeLeer()) tabWaehlen(TabAlles);
    if (!vorgabe.isEmpty()) text1_->setText(vorgabe);
    // Read back from the box and not taken from vorgabe: the box cuts a longer text to 100
    // characters, and comparing with the uncut one would make an untouched pre-fill look like
    // unsaved input.
    ungespeichertAb_ = text1_->text();

    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen* sc = QGuiApplication::primaryScreen()) move(sc->availableGeometry().center() - rect().center());
}

Texterfassung::~Texterfassung() {
    // The order matters: the grid lets go of the recordset, then the member does, and only then is
    // the database closed beneath them.
    grid_->setRecordset(dao::Recordset());
    rs_ = dao::Recordset();
    if (db_.isOpen()) db_.close();
}

// A close request is refused. OK, double click and Abbruch end the dialog through done(), which
// sets its result.
void Texterfassung::closeEvent(QCloseEvent* e) { e->ignore(); }

bool Texterfassung::listeLeer() const { return grid_->Rows() == 0; }

// The grid would make its first row current; a list without one stays so.
void Texterfassung::neuLesen() {
    const bool keine = grid_->Row() < 1;
    grid_->Refresh();
    if (keine) grid_->setRow(0);
    // Called directly, since after a deletion the same row number can stand for another record.
    zeileGewechselt();
}

// Loads the list exactly once, even when the tab is already current and currentChanged would not
// be emitted.
void Texterfassung::tabWaehlen(int tab) {
    laedt_ = true;
    tab_->setCurrentIndex(tab);
    laedt_ = false;
    listeLaden();
}

void Texterfassung::listeLaden() {
    if (!db_.isOpen()) return;
    const int tab = tab_->currentIndex();
    QString sql;
    if (tab == TabFavoriten)
        sql = QStringLiteral("SELECT * from Texterfassung where Favorit='1' order by Texteintrag");
    else if (tab == TabAlles)
        sql = QStringLiteral("SELECT * from Texterfassung order by Texteintrag");
    else  // the letter is the tab's fixed caption, never typed text
        sql = QStringLiteral("SELECT * from Texterfassung where Texteintrag like '") + tab_->tabText(tab) +
              QStringLiteral("*' order by Texteintrag");
    try {
        // The grid gives up the old recordset before rs_ is replaced, in the same order as in the
        // destructor.
        grid_->setRecordset(dao::Recordset());
        rs_ = db_.openRecordset(sql, dao::dbOpenDynaset);
        grid_->setRecordset(rs_);
        grid_->setColumnVisible(1, false);
        grid_->setColumnVisible(kSpalteFavorit, false);
        // No row is selected after loading, so OK without a choice hands over no text.
        grid_->setRow(0);
    } catch (const platform::Error& e) {
        Fehlermeldung(e.number(), platform::fehlerText(e), vbExclamation);
    }
    zeileGewechselt();
}

void Texterfassung::zeileGewechselt() {
    // The flag is read from the record: a toggled row shows its new value.
    bool favorit = false;
    // Row 0 shows an empty box whatever record rs_ stands on.
    if (grid_->Row() > 0 && rs_.isOpen()) {
        try {
            favorit = rs_.value(QStringLiteral("Favorit")).toString() == QLatin1String("1");
        } catch (const platform::Error&) {
            platform::log::verschluckt("Favorit der gewählten Zeile lesen");
        }
    }
    check1_->setChecked(favorit);
}

void Texterfassung::favoritGeklickt(bool an) {
    if (grid_->Row() < 1 || !rs_.isOpen()) return;
    try {
        // edit() changes the current record of rs_, so the selected row is set once more right
        // before it.
        grid_->setRow(grid_->Row());
        rs_.edit();
        rs_.setValue(QStringLiteral("Favorit"), an ? QStringLiteral("1") : QStringLiteral("0"));
        rs_.update();
    } catch (const platform::Error& e) {
        // Drops the begun edit, so that rs_ is not left in the middle of a change.
        rs_.cancelUpdate();
        Fehlermeldung(e.number(), platform::fehlerText(e), vbExclamation);
    }
    // The row stays on show until the list is loaded again.
    grid_->view()->viewport()->update();
}

void Texterfassung::speichern() {
    const QString text = text1_->text();
    if (text.isEmpty() || !rs_.isOpen()) return;
    try {
        rs_.addNew();
        rs_.setValue(QStringLiteral("Texteintrag"), text);
        // New entries start as non-favourites, so one saved while the favourites tab is open does
        // not match that tab's query.
        rs_.setValue(QStringLiteral("Favorit"), QStringLiteral("0"));
        rs_.update();
    } catch (const platform::Error& e) {
        rs_.cancelUpdate();
        Fehlermeldung(e.number(), platform::fehlerText(e), vbExclamation);
        // The text stays in its box after a failure and can be saved again.
        return;
    }
    // Reading the list again puts the new row in its place by text.
    grid_->Refresh();
    text1_->clear();
    // With the mark empty, anything typed from now on counts as unsaved, even the former pre-fill
    // typed anew.
    ungespeichertAb_.clear();
    grid_->setRow(0);
    zeileGewechselt();
}

void Texterfassung::loeschen() {
    if (listeLeer()) return;
    // Deleting is allowed only for the length of this command; the catch below lets a database
    // error reach the line that takes it back.
    grid_->setAllowDelete(true);
    try {
        // The second button is the default, so Enter answers No. The row is tested after the
        // question, and with none selected a Yes deletes nothing.
        if (MsgBox(QStringLiteral("Soll der markierte Eintrag entfernt werden?"),
                   vbYesNo + vbQuestion + vbDefaultButton2, QStringLiteral("Frage")) == vbYes &&
            grid_->Row() > 0) {
            grid_->setRow(grid_->Row());
            rs_.deleteCurrent();
        }
    } catch (const platform::Error&) {
        // ends silently; what was deleted stays deleted
        platform::log::verschluckt("Eintrag der Texterfassung entfernen");
    }
    grid_->setAllowDelete(false);
    neuLesen();
}

void Texterfassung::allesLoeschen() {
    // The tab is switched first so that the question and the deletion cover the whole table and
    // not just a letter or the favourites. It stays on this tab after a No.
    tabWaehlen(TabAlles);
    if (listeLeer()) return;
    grid_->setAllowDelete(true);
    try {
        if (MsgBox(QStringLiteral("Sollen wirklich alle Einträge entfernt werden?"),
                   vbYesNo + vbQuestion + vbDefaultButton2, QStringLiteral("Frage")) == vbYes) {
            // The count is taken before the loop, because the grid's row number may change while
            // records go. With 3 rows there are 3 rounds, each deleting the record that is first
            // at that moment.
            const long runden = grid_->Rows();
            for (long i = 0; i < runden; ++i) {
                rs_.moveFirst();
                rs_.deleteCurrent();
            }
        }
    } catch (const platform::Error&) {
        platform::log::verschluckt("Alle Einträge der Texterfassung entfernen");
    }
    grid_->setAllowDelete(false);
    neuLesen();
}

void Texterfassung::exportieren() {
    if (listeLeer()) return;
    tabWaehlen(TabAlles);
    clsFileOperations fo;
    const QString ziel =
        fo.ShowSave(this, kDatei, QStringLiteral("All Files (*.*)|*.*|"), programmordner(), false, true);
    // Loaded again after the dialog, so the file follows the table as it is now, ordered by text
    // whatever the sorting on show was.
    listeLaden();
    if (ziel.isEmpty()) return;
    QFile f(ziel);
    try {
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw platform::Error(kDateizugriff, f.errorString());
        for (long r = 1; r <= grid_->Rows(); ++r) {
            const QByteArray zeilen = Schnelltext_feld(grid_->text(r, kSpalteText)) + "\r\n" +
                                      Schnelltext_feld(grid_->text(r, kSpalteFavorit)) + "\r\n";
            if (f.write(zeilen) != zeilen.size()) throw platform::Error(kDateizugriff, f.errorString());
        }
        f.close();
    } catch (const platform::Error& e) {
        f.close();
        Fehlermeldung(e.number(), QStringLiteral("Beim Export ist ein Fehler aufgetreten"), vbExclamation,
                      QString::number(e.number()));
    }
}

// With paare set, items are taken two at a time as text and flag; otherwise each item is a text of
// its own and no favourite. The items A, 1, B, 0 thus give two entries in the first case and four
// in the second.
void Texterfassung::importieren(bool paare) {
    clsFileOperations fo;
    const QString quelle = fo.ShowOpen(this, QStringLiteral("*.*"), programmordner(), kDatei);
    if (quelle.isEmpty() || !rs_.isOpen()) return;
    try {
        QFile f(quelle);
        if (!f.open(QIODevice::ReadOnly)) throw platform::Error(f.exists() ? kDateizugriff : 53, f.errorString());
        const QStringList items = Schnelltexte_lesen(f.readAll());
        f.close();
        for (qsizetype i = 0; i < items.size(); i += paare ? 2 : 1) {
            QString text = items[i];
            QString favorit = QStringLiteral("0");
            if (paare) {
                // With an odd number of items the last text has no flag and ends the import with
                // error 62; the pairs before it are already saved and stay.
                if (i + 1 >= items.size()) throw platform::Error(kDateiende, QStringLiteral("Input past end of file"));
                favorit = items[i + 1];
            } else if (text.isEmpty()) {
                // An empty item still makes an entry here, stored as a single blank; in a paired
                // import an empty text is passed on as it is.
                text = QStringLiteral(" ");
            }
            try {
                rs_.addNew();
                rs_.setValue(QStringLiteral("Texteintrag"), text);
                rs_.setValue(QStringLiteral("Favorit"), favorit);
                rs_.update();
            } catch (...) {
                // The begun record is dropped for any kind of exception before it passes on; the
                // outer handler then reports database and file errors.
                rs_.cancelUpdate();
                throw;
            }
        }
    } catch (const platform::Error& e) {
        // The list is read before the message appears, so it already shows what was imported up to
        // the failure.
        neuLesen();
        Fehlermeldung(e.number(), QStringLiteral("Beim Import ist ein Fehler aufgetreten"), vbExclamation,
                      QString::number(e.number()));
        return;
    }
    neuLesen();
}

void Texterfassung::uebernehmen() {
    // Only the selected list entry is handed over, not what stands in Text1. Without a selection
    // globSchnelltext keeps the empty value from the constructor.
    if (grid_->Row() > 0) globSchnelltext = grid_->text(grid_->Row(), kSpalteText);
    done(QDialog::Accepted);
}

void Texterfassung::zeileDoppelklick() {
    // With no current row the dialog stays open, unlike OK, which closes it in any case.
    if (grid_->Row() < 1) return;
    globSchnelltext = grid_->text(grid_->Row(), kSpalteText);
    done(QDialog::Accepted);
}

void Texterfassung::abbrechen() {
    globSchnelltext.clear();
    done(QDialog::Rejected);
}

QString Texterfassung_zeigen(const QString& vorgabe, QWidget* parent) {
    Texterfassung dlg(vorgabe, parent);
    zeigeModal(dlg);
    // An empty result means that no text was chosen; the caller cannot tell Abbruch from OK
    // without a selection.
    return globSchnelltext;
}

}  // namespace core
