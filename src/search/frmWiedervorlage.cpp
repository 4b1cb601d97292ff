/*
 * Lists the entries of the follow-up database in a grid and lets the user open, delete, re-date or
 * re-word the chosen one. frmWiedervorlage_zeigen builds the window, Form_Load asks listeLaden for
 * the due entries, and binden hands one recordset to both the grid and rs_. The commands bring rs_
 * to the grid's row with aufAktuelleZeile and write through it. While the calendar or the keyword
 * panel is up, sperren locks the list so that the user stays on the row being edited. Opening a
 * document looks its archive up in the registry and passes the record on through the core globals.
 */
#include "search/frmWiedervorlage.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "core/Texterfassung.h"
#include "core/Wiedervorlage.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Errors.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"
#include "search/Treffer.h"

namespace search {

namespace dao = platform::dao;
namespace ui = platform::ui;
using platform::Error;

namespace {

int px(int twips) { return ui::twipsZuPixel(twips); }

// The day set through Wiedervorlage_heuteSetzen, kept for the whole process. It starts as an
// invalid QDate, which means that the system date applies; setting an invalid date returns to that
// state.
QDate& heuteGesetzt() {
    static QDate d;
    return d;
}

// The QPointer turns null when Qt deletes the subwindow after closing, so nobody has to reset it
// and the next call builds a new window.
QPointer<QMdiSubWindow>& instanz() {
    static QPointer<QMdiSubWindow> s;
    return s;
}

// Position and size are in twips. The colour shows because the Window role of the palette is set
// and autoFillBackground makes the frame paint it.
QFrame* farbfeld(QWidget* eltern, const char* name, const QColor& farbe, int x, int y, int b, int h) {
    auto* f = new QFrame(eltern);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, farbe);
    f->setPalette(p);
    f->setGeometry(px(x), px(y), px(b), px(h));
    return f;
}

// Both mail types open in the mail viewer; the other types go to the image viewer.
bool istMailEintrag(const QString& typ) { return typ == QLatin1String("Mail") || typ == QLatin1String("MailExtern"); }

// The registry row of an archive name: the database file it names and the
// folder it lies in. An entry names its archive by path and name, and the
// follow-up file has no password: the path is taken from the registry, so an
// entry cannot lead to a file the user may not open under another name.
struct Registriert {
    bool gefunden = false;
    QString dbDatei;
    QString ordner;
};

// Brings two spellings of a path to one form. canonicalFilePath resolves links and ".." but
// returns an empty string for a file that does not exist; then the absolute path is compared
// instead.
QString vergleichbar(const QString& pfad) {
    const QFileInfo i(pfad);
    const QString c = i.canonicalFilePath();
    return c.isEmpty() ? QFileInfo(i.absoluteFilePath()).filePath() : c;
}

// Finds the registry row for an entry. Several rows may carry the same name: the first exact one
// is kept as a fallback, and a row whose file is the one named in the entry replaces it and ends
// the search. With Rechnung registered in folders A and B and an entry pointing to B, r holds A
// first and then B. If no row has the name, gefunden stays false. Failures to open or read are
// left to the caller.
Registriert registriertesArchiv(const QString& name, const QString& eintragDatei) {
    Registriert r;
    dao::Database db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Datenbanken WHERE Datenbankname = ?"),
                                         dao::dbOpenSnapshot, {name});
    const QString gesucht = vergleichbar(eintragDatei);
    for (; !rs.eof(); rs.moveNext()) {
        // Names compare without regard to case in the engine; the access list exactly.
        if (rs.value(QStringLiteral("Datenbankname")).toString() != name) continue;
        const QString ordner = rs.value(QStringLiteral("Suchpfad")).toString();
        // The file name is built from the registered folder and the archive name; eintragDatei
        // serves for the comparison alone and is not returned.
        const QString datei = archives::imOrdner(ordner, name + QStringLiteral(".mdb"));
        const bool passt = vergleichbar(datei) == gesucht;
        if (passt || !r.gefunden) r = {true, datei, ordner};
        if (passt) break;
    }
    rs.close();
    db.close();
    return r;
}

}  // namespace

QDate Wiedervorlage_heute() { return heuteGesetzt().isValid() ? heuteGesetzt() : QDate::currentDate(); }

void Wiedervorlage_heuteSetzen(const QDate& tag) { heuteGesetzt() = tag; }

// Gives the background for an entry by its due date, or an invalid colour if the date is missing
// or not yet past. The time of day is dropped before comparing. With today the 10th, the limit is
// the 7th: the 6th and earlier turn red, the 7th to the 9th orange, and the 10th gets no colour.
QColor Wiedervorlage_farbe(const QVariant& vorlage, const QDate& heute) {
    if (!vorlage.isValid() || vorlage.isNull()) return {};
    const QDate v = vorlage.toDateTime().date();
    if (!v.isValid()) return {};
    if (v < heute.addDays(-3)) return QColor(0xFF, 0x80, 0x80);  // &H8080FF
    if (v < heute) return QColor(0xFF, 0xC0, 0x80);              // &H80C0FF
    return {};
}

// Builds the window on its twips layout. The order matters in places: the final width is fixed
// before the legend and the calendar are laid out from width(), and the grid exists before the
// filters that eventFilter compares with its viewport.
frmWiedervorlage::frmWiedervorlage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmWiedervorlage"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette hg = palette();
    hg.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(hg);

    Grid1 = new platform::grid::DataGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setCaption(QStringLiteral("Wiedervorlage Dokumente"));
    Grid1->setGeometry(px(75), px(90), px(7995), px(5565));
    if (auto* titel = Grid1->findChild<QLabel*>(QStringLiteral("Caption"))) {
        QFont f = titel->font();
        f.setPointSize(12);
        f.setBold(true);
        titel->setFont(f);
        titel->setContentsMargins(6, 3, 6, 3);
        titel->setStyleSheet(
            QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #A5C4F1, stop:1 white);"));
    }
    {
        // Rows alternate the two greys of the first legend line.
        QPalette p = Grid1->view()->palette();
        p.setColor(QPalette::Base, QColor(0xF4, 0xF4, 0xF4));
        p.setColor(QPalette::AlternateBase, QColor(0xDA, 0xDA, 0xDA));
        Grid1->view()->setPalette(p);
        Grid1->view()->setAlternatingRowColors(true);
        QFont kopf = Grid1->view()->font();
        kopf.setBold(true);
        Grid1->view()->horizontalHeader()->setFont(kopf);
    }
    // The first value of a row is taken as its due date. The day is asked for at each painting, so
    // a changed Wiedervorlage_heute takes effect on the next repaint without loading the list
    // again. An empty row yields a null value and so no colour.
    Grid1->setRowPaint(
        [](const QList<QVariant>& werte) { return Wiedervorlage_farbe(werte.value(0), Wiedervorlage_heute()); });

    const auto knopf = [this](const char* name, const QString& text, int x, int y, int b, int h) {
        auto* k = new QPushButton(text, this);
        k->setObjectName(QLatin1String(name));
        k->setAutoDefault(false);
        k->setGeometry(px(x), px(y), px(b), px(h));
        return k;
    };
    xpButton4 = knopf("xpButton4", QStringLiteral("Alles anzeigen"), 8160, 90, 1875, 375);
    xpButton9 = knopf("xpButton9", QStringLiteral("Überfällige anzeigen"), 8160, 480, 1875, 375);
    xpButton3 = knopf("xpButton3", QStringLiteral("Eintrag löschen"), 8160, 870, 1875, 375);
    xpButton5 = knopf("xpButton5", QStringLiteral("Vorlagedatum ändern"), 8160, 1260, 1875, 375);
    xpButton6 = knopf("xpButton6", QStringLiteral("Stichwort ändern"), 8160, 1650, 1875, 375);
    xpButton2 = knopf("xpButton2", QStringLiteral("Anzeigen"), 8190, 4320, 1830, 645);
    xpButton2->setDefault(true);
    xpButton1 = knopf("xpButton1", QStringLiteral("Fertig"), 8190, 5025, 1815, 645);
    // The column of buttons is as wide as its longest caption needs; the
    // window grows by what it needs more than its design width.
    int breitester = 0;
    for (QPushButton* k : {xpButton4, xpButton9, xpButton3, xpButton5, xpButton6})
        breitester = std::max(breitester, k->sizeHint().width());
    // At 15 twips a pixel the design width of a button is 125. If the longest caption needs 140,
    // mehr is 15: the window grows from 676 to 691 and the seven buttons get 15 more each. A
    // caption that fits gives 0, so nothing shrinks.
    const int mehr = std::max(0, breitester - px(1875));
    setFixedSize(px(10140) + mehr, px(5775));
    for (QPushButton* k : {xpButton4, xpButton9, xpButton3, xpButton5, xpButton6, xpButton2, xpButton1})
        k->resize(k->width() + mehr, k->height());

    // Legend.
    farbfeld(this, "Picture6", QColor(0xF4, 0xF4, 0xF4), 8175, 2145, 158, 315);
    farbfeld(this, "Picture5", QColor(0xDA, 0xDA, 0xDA), 8325, 2145, 158, 315);
    farbfeld(this, "Picture3", QColor(0xFF, 0xC0, 0x80), 8175, 2610, 316, 315);
    farbfeld(this, "Picture4", QColor(0xFF, 0x80, 0x80), 8175, 3075, 316, 315);
    const auto legende = [this](const char* name, const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setGeometry(px(8580), px(y) - 4, width() - px(8580) - 4, px(460));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    };
    legende("Label4", QStringLiteral("Heute oder in der Zukunft fällig"), 2145);
    legende("Label2", QStringLiteral("überfällig"), 2610);
    legende("Label3", QStringLiteral("3 Tage und mehr überfällig"), 3075);

    Kalender = new QCalendarWidget(this);
    Kalender->setObjectName(QStringLiteral("Kalender"));
    Kalender->setGridVisible(true);
    Kalender->setLocale(QLocale(QLocale::German, QLocale::Germany));
    {
        // Its place lies over "Stichwort ändern", inside the window.
        const QSize g(std::max(px(2595), Kalender->sizeHint().width()),
                      std::max(px(2370), Kalender->sizeHint().height()));
        // The calendar keeps its design position unless it would stick out on the right, in which
        // case it moves left to end 4 pixels inside the window. In a window 676 wide with a
        // calendar of 200, the left edge is the smaller of 496 and 472.
        Kalender->setGeometry(std::min(px(7440), width() - g.width() - 4), px(1635), g.width(), g.height());
    }
    Kalender->hide();

    // Keyword panel.
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::Box);
    Picture1->setAutoFillBackground(true);
    {
        QPalette p = Picture1->palette();
        p.setColor(QPalette::Window, QColor(0xBF, 0xDA, 0xEA));  // &HEADABF
        Picture1->setPalette(p);
    }
    Picture1->setGeometry(px(870), px(2235), px(8745), px(975));
    Picture2 = new QLabel(QStringLiteral("✥"), Picture1);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setAlignment(Qt::AlignCenter);
    Picture2->setCursor(Qt::SizeAllCursor);
    Picture2->setGeometry(px(75), px(435), px(480), px(480));
    Picture2->setMouseTracking(true);
    Picture2->installEventFilter(this);
    auto* label1 = new QLabel(QStringLiteral("Neues Stichwort"), Picture1);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(px(105), px(150), px(1515), px(240));
    Text1 = new QLineEdit(Picture1);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Longer text is cut by the line edit, also when it is set from the stored keyword.
    Text1->setMaxLength(100);
    Text1->setGeometry(px(1635), px(75), px(5835), px(360));
    Text1->installEventFilter(this);
    sevCheck6 = new QCheckBox(QStringLiteral("Stichwort-Feld leeren"), Picture1);
    sevCheck6->setObjectName(QStringLiteral("sevCheck6"));
    sevCheck6->setToolTip(QStringLiteral("Stichwortfeld immer leer anzeigen"));
    sevCheck6->setGeometry(px(1635), px(585), std::max(px(1920), sevCheck6->sizeHint().width()), px(345));
    xpButton10 = new QPushButton(QStringLiteral("Feld sofort leeren"), Picture1);
    xpButton10->setObjectName(QStringLiteral("xpButton10"));
    xpButton10->setAutoDefault(false);
    xpButton10->setGeometry(px(4950), px(540), std::max(px(1440), xpButton10->sizeHint().width()), px(345));
    xpButton7 = new QPushButton(QStringLiteral("OK"), Picture1);
    xpButton7->setObjectName(QStringLiteral("xpButton7"));
    xpButton7->setDefault(true);
    xpButton7->setGeometry(px(7575), px(60), px(1005), px(375));
    xpButton8 = new QPushButton(QStringLiteral("Abbruch"), Picture1);
    xpButton8->setObjectName(QStringLiteral("xpButton8"));
    xpButton8->setAutoDefault(false);
    xpButton8->setGeometry(px(7575), px(510), px(1005), px(375));
    Picture1->hide();

    // Over the empty list: that nothing is due, and when the next entry is.
    Hinweis = new QLabel(Grid1->view()->viewport());
    Hinweis->setObjectName(QStringLiteral("Hinweis"));
    // The filter is installed after Hinweis has been created, because eventFilter resizes that
    // label whenever the viewport changes its size.
    Grid1->view()->viewport()->installEventFilter(this);
    Hinweis->setAlignment(Qt::AlignCenter);
    Hinweis->setWordWrap(true);
    // Clicks pass through the note to the viewport beneath it.
    Hinweis->setAttribute(Qt::WA_TransparentForMouseEvents);
    Hinweis->hide();

    // The context menu of the list.
    menupopup1 = new QMenu(this);
    menupopup1->setObjectName(QStringLiteral("menupopup1"));
    // Texts and commands are matched by index, so both arrays must be changed together. The "-"
    // becomes a separator and has nullptr as its command, which the loop leaves unconnected. The
    // actions are named popup(1) to popup(7).
    const char* eintraege[7] = {
        "Alles Anzeigen", "Überfällige anzeigen", "Eintrag löschen", "Vorlagedatum ändern", "Stichwort ändern", "-",
        "Anzeigen"};
    void (frmWiedervorlage::*befehle[7])() = {&frmWiedervorlage::xpButton4_Click, &frmWiedervorlage::xpButton9_Click,
                                              &frmWiedervorlage::xpButton3_Click, &frmWiedervorlage::xpButton5_Click,
                                              &frmWiedervorlage::xpButton6_Click, nullptr,
                                              &frmWiedervorlage::xpButton2_Click};
    for (int i = 0; i < 7; ++i) {
        QAction* a = QLatin1String(eintraege[i]) == QLatin1String("-")
                         ? menupopup1->addSeparator()
                         : menupopup1->addAction(QString::fromUtf8(eintraege[i]));
        a->setObjectName(QStringLiteral("popup(%1)").arg(i + 1));
        if (befehle[i]) connect(a, &QAction::triggered, this, befehle[i]);
    }

    connect(xpButton4, &QPushButton::clicked, this, &frmWiedervorlage::xpButton4_Click);
    connect(xpButton9, &QPushButton::clicked, this, &frmWiedervorlage::xpButton9_Click);
    connect(xpButton2, &QPushButton::clicked, this, &frmWiedervorlage::xpButton2_Click);
    connect(xpButton3, &QPushButton::clicked, this, &frmWiedervorlage::xpButton3_Click);
    connect(xpButton5, &QPushButton::clicked, this, &frmWiedervorlage::xpButton5_Click);
    connect(xpButton6, &QPushButton::clicked, this, &frmWiedervorlage::xpButton6_Click);
    connect(xpButton7, &QPushButton::clicked, this, &frmWiedervorlage::xpButton7_Click);
    connect(xpButton8, &QPushButton::clicked, this, &frmWiedervorlage::xpButton8_Click);
    // Escape in the keyword panel is its "Abbruch"; in the window "Fertig",
    // after an open calendar has gone first.
    ui::abbruchknopfAktivieren(*Picture1, *xpButton8);
    // A keyword typed and not yet taken over is asked for first.
    ui::verwerfenFragen(*Picture1, [this] { return Picture1->isVisible() && Text1->text() != stichwortVorher_; });
    ui::abbruchknopfAktivieren(*this, *xpButton1);
    // Qt runs the filter installed last first. Coming after the line above, this one sees Escape
    // early enough to close an open calendar instead of the window.
    installEventFilter(this);
    connect(xpButton10, &QPushButton::clicked, this, &frmWiedervorlage::xpButton10_Click);
    connect(xpButton1, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    // "Anzeigen", and "OK" while the keyword panel is up, take Enter.
    ui::standardknopfAktivieren(*this);
    // A click on "Alles anzeigen" leaves the keyboard on the rows: Enter opens one.
    ui::knoepfeOhneKlickfokus(*this);
    // Installed after the Enter handling, so they see the key first.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(xpButton2), Grid1->view()->viewport()})
        Ausloeser_beobachten(w);
    connect(Kalender, &QCalendarWidget::clicked, this, &frmWiedervorlage::Kalender_DateClick);
    connect(Grid1, &platform::grid::DataGrid::DblClick, this, &frmWiedervorlage::xpButton2_Click);
    connect(Grid1, &platform::grid::DataGrid::HeaderClick, this, [this](int spalte) { Grid1->SortByColumn(spalte); });
    connect(Grid1, &platform::grid::DataGrid::MouseDown, this, [this](int knopf) {
        // The press moves the current row first; the menu comes after it.
        if (knopf == 2) QTimer::singleShot(0, this, &frmWiedervorlage::kontextmenueZeigen);
    });
}

frmWiedervorlage::~frmWiedervorlage() = default;

// This runs one pass of the event loop after the mouse press, so the state of the grid is checked
// here: a list locked by the calendar or the keyword panel gets no menu.
void frmWiedervorlage::kontextmenueZeigen() {
    if (Grid1->isEnabled()) menupopup1->popup(QCursor::pos());
}

// Puts the working day into the calendar and the title, centres the form and loads the due
// entries. A failure in centring is logged and does not stop the loading.
void frmWiedervorlage::Form_Load() {
    Kalender->setSelectedDate(Wiedervorlage_heute());
    setWindowTitle(QStringLiteral("Wiedervorlage - ") + platform::text::datumText(Wiedervorlage_heute()));
    try {
        if (QWidget* h = core::fHauptfenster()) core::Form_zentrieren(*h, *this);
    } catch (const std::exception&) {
        platform::log::verschluckt("Wiedervorlage zentrieren");
    }
    listeLaden(Liste::Faellig);
}

// Binds a new recordset; the list shown before stays when this fails.
void frmWiedervorlage::binden(dao::Database& db, const QString& sql, const QVariantList& werte, int versteckteBis) {
    // The keys of the entries only; an entry is read when it is drawn.
    dao::NurSchluessel nurSchluessel;
    // This is the step that may throw on a bad query or connection, and it comes before the grid,
    // rs_ or sql_ is touched. Dates are passed as parameters in werte, not written into the SQL
    // text.
    dao::Recordset rs = db.openRecordset(sql, dao::dbOpenDefault, werte);
    Grid1->setRecordset(rs);
    // The grid already holds the new recordset here, so closing the old one does not take the rows
    // from under it.
    if (rs_.isOpen()) rs_.close();
    rs_ = rs;
    sql_ = sql;
    Grid1->SetRedraw(true);
    Grid1->setColumnWidth(1, 1700);
    Grid1->setColumnWidth(2, 6500);
    // Columns 1 and 2 stay visible and those from 3 to versteckteBis are hidden. With 8 the
    // columns from 9 on are shown, with 10 those from 11 on.
    for (int c = 1; c <= Grid1->Cols(); ++c) Grid1->setColumnVisible(c, c < 3 || c > versteckteBis);
    Grid1->SetRedraw(false);
    Grid1->setRow(0);
    Grid1->RefreshRows();
    Grid1->setRow(0);
}

// Explains an empty list by counting the entries that the list left out. ab must be the same day
// that limited the list: the list takes dates before ab, this query those from ab on, so no dated
// entry is counted in both. The query runs on db_, which has to be the new connection by then. If
// counting fails, the list simply stays without a note.
void frmWiedervorlage::hinweisSetzen(const QDate& ab, bool faellig) {
    Hinweis->hide();
    if (Grid1->Rows() > 0) return;
    long spaeter = 0;
    QDate naechster;
    try {
        dao::Recordset rs = db_.openRecordset(
            QStringLiteral("SELECT Vorlagedatum from Wiedervorlage where Vorlagedatum >= ? Order by Vorlagedatum"),
            dao::dbOpenSnapshot, {ab});
        for (; !rs.eof(); rs.moveNext()) {
            // The rows come sorted by date, so the first one holds the next due day; the rest are
            // merely counted.
            if (!naechster.isValid()) naechster = rs.value(0).toDateTime().date();
            ++spaeter;
        }
        rs.close();
    } catch (const Error&) {
        platform::log::verschluckt("Spätere Einträge der Wiedervorlage zählen");
        return;
    }
    // With nothing later on file there is nothing to point to, and the label remains hidden.
    if (spaeter == 0) return;
    const QString tag = platform::text::datumText(naechster);
    QString text = faellig ? QStringLiteral("Heute ist nichts fällig.") : QStringLiteral("Nichts ist überfällig.");
    text += QLatin1Char('\n');
    if (faellig)
        text += spaeter == 1
                    ? QStringLiteral("Ein Eintrag ist später fällig, am %1.").arg(tag)
                    : QStringLiteral("%1 Einträge sind später fällig, der nächste am %2.").arg(spaeter).arg(tag);
    else
        text +=
            spaeter == 1
                ? QStringLiteral("Ein Eintrag ist heute oder später fällig, am %1.").arg(tag)
                : QStringLiteral("%1 Einträge sind heute oder später fällig, der nächste am %2.").arg(spaeter).arg(tag);
    text += QStringLiteral("\n„Alles anzeigen“ zeigt %1.")
                .arg(spaeter == 1 ? QStringLiteral("ihn") : QStringLiteral("sie"));
    Hinweis->setText(text);
    Hinweis->setGeometry(Grid1->view()->viewport()->rect().adjusted(12, 12, -12, -12));
    Hinweis->show();
}

// Loads one of three lists. Alle reuses the open connection db_; the two others open a new one and
// replace db_ after binding has worked. Due means before tomorrow, overdue means before today: on
// 14 May the parameter is 15 May for Faellig, which takes in today's entries whatever their time
// of day, and 14 May for Ueberfaellig. Errors of the two dated lists are shown to the user, those
// of Alle go to the log.
void frmWiedervorlage::listeLaden(Liste liste) {
    const QDate heute = Wiedervorlage_heute();
    // Whole dates as parameters: a two-digit year would turn 2030 into 1930.
    const QString faellig = QStringLiteral("SELECT * from Wiedervorlage where Vorlagedatum < ? Order by Vorlagedatum");
    if (liste == Liste::Alle) {
        setWindowTitle(QStringLiteral("Wiedervorlage - Alle Einträge"));
        Hinweis->hide();
        try {
            // Without a connection, for example after the first load failed, there is nothing to
            // read from.
            if (!db_.isOpen()) return;
            binden(db_, QStringLiteral("SELECT * from Wiedervorlage Order by Vorlagedatum"), {}, 8);
        } catch (const std::exception&) {
            platform::log::verschluckt("Alle Einträge der Wiedervorlage lesen");
        }
        return;
    }
    if (liste == Liste::Ueberfaellig) {
        setWindowTitle(QStringLiteral("Wiedervorlage - Überfällige Einträge"));
        Kalender->setSelectedDate(heute);
        try {
            if (QWidget* h = core::fHauptfenster()) core::Form_zentrieren(*h, *this);
        } catch (const std::exception&) {
            platform::log::verschluckt("Wiedervorlage zentrieren");
        }
    }
    try {
        // Opened anew: the old connection goes only once the new list stands.
        dao::Database db = core::Wiedervorlage_oeffnen();
        try {
            binden(db, faellig, {liste == Liste::Faellig ? heute.addDays(1) : heute}, 10);
        } catch (...) {
            // The new connection is not yet held by db_, so it is closed here before the error
            // goes on to the outer handler.
            db.close();
            throw;
        }
        // binden has already closed the recordset that belonged to the old connection, so the
        // connection can follow. db_ must be replaced before hinweisSetzen, which queries it.
        if (db_.isOpen()) db_.close();
        db_ = db;
        hinweisSetzen(liste == Liste::Faellig ? heute.addDays(1) : heute, liste == Liste::Faellig);
    } catch (const Error& e) {
        ui::mauszeigerZuruecksetzen();
        // A missing file is a normal state before the first document is put on follow-up, hence an
        // information box in place of an error report.
        if (e.number() == dao::err::FileNotFound) {
            ui::MsgBox(QStringLiteral("Es existiert noch keine Wiedervorlage Datenbank.\r\n"
                                      "Diese wird erstellt, sobald Dokumente auf Wiedervorlage gesetzt werden."),
                       ui::vbInformation, QStringLiteral("Fehler"));
        } else {
            ui::Fehlermeldung(
                e.number(),
                platform::Meldetext("Beschreibung: %1 %2").arg(e.meldetext()).arg(platform::Zahl{e.number()}),
                ui::vbCritical, "Fehler");
        }
    }
}

// The keyboard on the rows after a list is loaded: the arrow keys choose
// an entry, Enter opens it.
void frmWiedervorlage::xpButton4_Click() {
    listeLaden(Liste::Alle);
    Grid1->view()->setFocus(Qt::OtherFocusReason);
}

void frmWiedervorlage::xpButton9_Click() {
    listeLaden(Liste::Ueberfaellig);
    Grid1->view()->setFocus(Qt::OtherFocusReason);
}

// Has to succeed before rs_ is edited or deleted from. Rows count from 1, so 0 means that none is
// chosen. Setting the row to its own number looks idle but moves the recordset to it; without
// that, a change could hit another entry.
bool frmWiedervorlage::aufAktuelleZeile() {
    const long r = Grid1->Row();
    if (r < 1 || !rs_.isOpen()) return false;
    // The recordset follows the grid's current row.
    Grid1->setRow(r);
    return true;
}

// Opens the document of the current entry. The steps narrow down: read the row, check the right to
// the archive by name, find its file in the registry, then fill the globals and open the viewer.
// The hourglass is set early, so the exits after it put the pointer back before they return or
// show a message.
void frmWiedervorlage::xpButton2_Click() {
    if (Grid1->Rows() == 0 || Grid1->Row() == 0) return;
    const QVariantMap z = Aktuelle_zeile(*Grid1);
    if (z.isEmpty()) return;
    ui::sanduhr(true);
    const auto text = [&](const char* feld) { return z.value(QLatin1String(feld)).toString(); };
    const QString name = text("DBName");
    if (!core::fZugriffErlaubt(name)) {
        ui::mauszeigerZuruecksetzen();
        ui::MsgBox(QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank."), ui::vbExclamation,
                   QStringLiteral("Zugriff verweigert"));
        return;
    }
    // Used in two cases: the archive name has no registry row, or the registered file is not on
    // disk.
    const auto nichtGefunden = [] {
        ui::mauszeigerZuruecksetzen();
        ui::MsgBox(QStringLiteral("Die Datenbankdatei wurde nicht gefunden."), ui::vbCritical,
                   QStringLiteral("Fehler!"));
    };
    try {
        const Registriert reg = registriertesArchiv(name, text("DBDatei"));
        if (!reg.gefunden) {
            nichtGefunden();
            return;
        }
        // The key joins file and DocID, so record 12 of one archive differs from record 12 of
        // another. The globals are set inside the callback and stay untouched if it is not called.
        const QString satz = reg.dbDatei + QLatin1Char('|') + z.value(QStringLiteral("DocID")).toString();
        Viewer_einmal_oeffnen(satz, [&] {
            const QString typ = text("Datenbanktyp");
            const bool mail = istMailEintrag(typ);
            core::globDatenbanktyp = typ;
            // The path comes from the registry row, not from the entry, and the later checks and
            // the opening work on this global.
            core::globDBDatei = reg.dbDatei;
            core::globDBName = name;
            core::globDocID = z.value(QStringLiteral("DocID")).toDouble();
            core::globAblageLaufwerk = core::ablagelaufwerkAusEintrag(text("Ablagelaufwerk"));
            const bool extern_ = typ == QLatin1String("Extern");
            if (core::globAblageLaufwerk.isEmpty() && (extern_ || typ == QLatin1String("MailExtern"))) {
                // An entry written without its root: the archive's marker has it.
                core::globAblageLaufwerk = archives::ersteZeile(archives::imOrdner(
                    reg.ordner, extern_ ? QStringLiteral("Extern.TXT") : QStringLiteral("MAILDB.TXT")));
            }
            // Mails need just the marker for where they were called from. For other documents the
            // notes, sheet count and type come from the entry, and the page starts at 1. The two
            // format checks take no arguments, so they stay behind these assignments.
            if (mail) {
                core::globUebergabe = QStringLiteral("Wiedervorlage");
            } else {
                core::globNotizen = text("Notizen");
                core::globBlattzahl = z.value(QStringLiteral("Blattzahl")).toInt();
                core::globDocTyp = text("Erweiterung");
                core::globSeite = 1;
                core::Fremdformat_pruefen();
                core::Bildformat_pruefen();
            }
            int da = 0;
            core::Datei_vorhanden(core::globDBDatei, da);
            if (da != 1) {
                nichtGefunden();
                return false;
            }
            // The protection state is worked out anew for this archive, since the global may still
            // describe the one used before.
            core::globSchreibgeschuetzt = archives::fSchreibgeschuetzt(core::globDBDatei);
            {
                // Only proves that the archive opens before a viewer is made.
                dao::OpenOptions o;
                // A write-protected archive is opened exclusively and read-only, another one
                // shared and writable. The probe must be closed again before Fenster_oeffnen,
                // because an exclusive connection would lock the viewer out. If the open or the
                // read throws, the viewer is not reached.
                o.exclusive = o.readOnly = core::globSchreibgeschuetzt;
                dao::Database probe = dao::openDatabase(core::globDBDatei, core::archivkennwort(), o);
                probe.tableDefs().count();
                probe.close();
            }
            return core::Fenster_oeffnen(mail ? QStringLiteral("MailViewer") : QStringLiteral("BildViewer"));
        });
    } catch (const std::exception&) {
        platform::log::verschluckt("Dokument der Wiedervorlage öffnen");
    }
    ui::mauszeigerZuruecksetzen();
}

// Deletes the current entry after a question whose preselected answer is No, so a quick Enter
// removes nothing. The row is looked up again after the question. Deleting is allowed in the grid
// for the length of this method, and a failed delete is reported but still reaches the lines that
// switch it off and redraw the rows.
void frmWiedervorlage::xpButton3_Click() {
    if (Grid1->Row() <= 0) return;
    Grid1->setAllowDelete(true);
    const int antwort =
        ui::MsgBox(QStringLiteral("Soll der markierte Eintrag gelöscht werden?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QStringLiteral("Wichtige Frage"));
    if (antwort == ui::vbYes && aufAktuelleZeile()) {
        try {
            rs_.deleteCurrent();
        } catch (const Error& e) {
            ui::Fehlermeldung(e.number(), platform::Meldetext("Beschreibung: %1").arg(e.meldetext()), ui::vbCritical,
                              "Fehler");
        }
    }
    Grid1->setAllowDelete(false);
    Grid1->RefreshRows();
}

// Locks or frees the list and the commands that would change the row or the list under an open
// editor. "Vorlagedatum ändern" is locked just for the keyword panel; with the calendar it stays
// usable, as a second click on it closes the calendar. Unlocking enables it in both cases.
void frmWiedervorlage::sperren(bool gesperrt, bool datumKnopfAuch) {
    Grid1->setEnabled(!gesperrt);
    for (QPushButton* k : {xpButton2, xpButton3, xpButton4, xpButton9}) k->setEnabled(!gesperrt);
    xpButton5->setEnabled(!(gesperrt && datumKnopfAuch));
}

// Works as a switch: the first click locks the list and shows the calendar, the next one hides it
// and frees the list without changing the date. eventFilter calls it for Escape too.
void frmWiedervorlage::xpButton5_Click() {
    if (Grid1->Row() < 1) return;
    if (!Kalender->isVisible()) {
        sperren(true, false);
        Kalender->show();
        Kalender->raise();
    } else {
        Kalender->hide();
        sperren(false, false);
    }
}

// Writes the clicked day into the current entry. If that fails, the message is shown and the
// method returns early, so the calendar stays open, the list stays locked, and another day can be
// tried or the calendar closed.
void frmWiedervorlage::Kalender_DateClick(const QDate& tag) {
    try {
        if (!aufAktuelleZeile()) throw Error(dao::err::NoCurrent, dao::beschreibung(dao::err::NoCurrent));
        rs_.edit();
        try {
            rs_.setValue(QStringLiteral("Vorlagedatum"), tag);
            rs_.update();
        } catch (...) {
            // Drops the edit begun above before passing the error on; otherwise the recordset
            // would stay in edit mode.
            rs_.cancelUpdate();
            throw;
        }
    } catch (const Error& e) {
        ui::Fehlermeldung(e.number(), platform::Meldetext("Beschreibung: %1").arg(e.meldetext()), ui::vbCritical,
                          "Fehler");
        return;
    }
    Grid1->RefreshRows();
    Kalender->hide();
    sperren(false, false);
}

// Opens the keyword panel for the current entry, filled with its stored keyword, or empty if the
// checkbox asks for that.
void frmWiedervorlage::xpButton6_Click() {
    if (Grid1->Row() <= 0) return;
    sperren(true, true);
    Picture1->show();
    Picture1->raise();
    if (sevCheck6->isChecked()) {
        Text1->clear();
    } else {
        Text1->setText(Aktuelle_zeile(*Grid1).value(QStringLiteral("Stichwort")).toString());
    }
    // The comparison value for the question about unsaved text. It is read back from the field, so
    // a stored keyword cut to 100 characters, or a field emptied by the checkbox, does not count
    // as typed. After "OK" it still holds the old text; the question is then skipped because the
    // panel is hidden.
    stichwortVorher_ = Text1->text();
    Text1->setFocus();
}

// Follows the same pattern as Kalender_DateClick: on an error the panel stays open with the typed
// text, so nothing has to be entered twice. On success the rows are redrawn and the list is freed.
void frmWiedervorlage::xpButton7_Click() {
    try {
        if (!aufAktuelleZeile()) throw Error(dao::err::NoCurrent, dao::beschreibung(dao::err::NoCurrent));
        rs_.edit();
        try {
            rs_.setValue(QStringLiteral("Stichwort"), Text1->text());
            rs_.update();
        } catch (...) {
            rs_.cancelUpdate();
            throw;
        }
    } catch (const Error& e) {
        ui::Fehlermeldung(e.number(), platform::Meldetext("Beschreibung: %1").arg(e.meldetext()), ui::vbCritical,
                          "Fehler");
        return;
    }
    Grid1->RefreshRows();
    Picture1->hide();
    sperren(false, true);
}

// The typed text is left in the field; the next xpButton6_Click overwrites it before the panel is
// used again.
void frmWiedervorlage::xpButton8_Click() {
    Picture1->hide();
    sperren(false, true);
}

void frmWiedervorlage::xpButton10_Click() {
    Text1->clear();
    Text1->setFocus();
}

// An empty result leaves the keyword as it was, so this way cannot clear the field; xpButton10
// does that.
void frmWiedervorlage::Text1_DblClick() {
    const QString t = core::Texterfassung_zeigen(QString(), this);
    if (!t.isEmpty()) Text1->setText(t);
}

// Serves four sources: the window itself, the grid's viewport, the drag handle Picture2 and the
// keyword field. Returning true swallows the event, which happens for Escape with an open calendar
// and for the double click in Text1. The rest goes on to its normal handling.
bool frmWiedervorlage::eventFilter(QObject* o, QEvent* e) {
    if (o == this) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            Kalender->isVisible()) {
            xpButton5_Click();
            return true;
        }
        return QWidget::eventFilter(o, e);
    }
    // The note over the empty rows fills them.
    if (o == Grid1->view()->viewport() && e->type() == QEvent::Resize)
        Hinweis->setGeometry(Grid1->view()->viewport()->rect().adjusted(12, 12, -12, -12));
    // Mouse tracking is on for the handle, so moves arrive with no button pressed as well. They
    // are passed on with 0 instead of 1, which tells a drag from a mere hover.
    if (o == Picture2 && e->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(e);
        core::Objekt_verschieben(*Picture1, (m->buttons() & Qt::LeftButton) ? 1 : 0, 0, m->position().x(),
                                 m->position().y());
    } else if (o == Text1 && e->type() == QEvent::MouseButtonDblClick) {
        Text1_DblClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// Releases from the outside in: first the grid lets go of its rows, then the recordset is closed,
// then the connection. This order keeps the grid from reading a closed recordset.
void frmWiedervorlage::closeEvent(QCloseEvent* e) {
    Grid1->setRecordset(dao::Recordset());
    if (rs_.isOpen()) rs_.close();
    if (db_.isOpen()) db_.close();
    e->accept();
}

// Returns null when no window is open, so callers have to check the result.
frmWiedervorlage* frmWiedervorlage_offen() {
    QMdiSubWindow* s = instanz();
    return s ? qobject_cast<frmWiedervorlage*>(s->widget()) : nullptr;
}

// Brings the open window forward with the list it is showing, or builds a new one that starts with
// the due entries. Both ways return true.
bool frmWiedervorlage_zeigen() {
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    if (QMdiSubWindow* s = instanz()) {
        s->showNormal();
        s->raise();
        mdi->mdiArea()->setActiveSubWindow(s);
        return true;
    }
    auto* f = new frmWiedervorlage;
    QMdiSubWindow* sub = mdi->mdiArea()->addSubWindow(f, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->adjustSize();
    // Stored before Form_Load, so the window can already be found while its list is loading or a
    // message from the loading is on screen.
    instanz() = sub;
    // The list is loaded before the window is shown. A database error is reported in listeLaden
    // and the window still opens, with an empty grid.
    f->Form_Load();
    sub->show();
    mdi->mdiArea()->setActiveSubWindow(sub);
    f->grid()->view()->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace search
