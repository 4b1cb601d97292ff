/*
 * Shows the figures of a registered archive and of the current inbox. The constructor builds the
 * window and binds the grid to the registry; a click on a row runs berechnen, which collects the
 * figures with Archivstatistik_ermitteln and Postkorbstatistik_ermitteln and puts them into the
 * fields and the bar chart. Those two functions know nothing of the window and report problems as
 * exceptions, which berechnen turns into messages. The registry database stays open as long as the
 * window lives, because the grid works on its recordset.
 */
#include "archives/StatistikForm.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "archives/Archivformat.h"
#include "archives/DBAuswahl.h"
#include "archives/Registrierung.h"
#include "core/Einstellungen.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace archives {

namespace dao = platform::dao;
using namespace platform::ui;
using platform::Error;
using platform::text::UCase;
using platform::text::vbCrLf;

namespace {

// QPointer turns null by itself when the window is destroyed, so instanz() never returns a
// dangling pointer.
QPointer<StatistikForm> g_offen;

// Sizes in kB of 1000 bytes, taken down: -1 byte gives -1.
long kbAbgerundet(qint64 bytes) { return static_cast<long>(std::floor(static_cast<double>(bytes) / 1000.0)); }

// Both mail kinds count here, whereas an external store is looked up for MailExtern and Extern
// only.
bool istMail(const QString& typ) { return typ == QLatin1String("Mail") || typ == QLatin1String("MailExtern"); }

// The chart: base line 3060 twips below the frame's top; bars grow upwards.
constexpr int kGrundlinie = 3060;
// In twips. The three bars start at 250, 950 and 1650, and the chart is 3 * 450 + 4 * 250 = 2350
// wide.
constexpr int kBalkenBreite = 450;
constexpr int kBalkenAbstand = 250;

}  // namespace

// Height in twips for a size in kB: 500000 kB gives 2000. From 765000 kB on a bar reaches 3060,
// the whole height above the base line; balkenSetzen deals with anything taller.
int Balkenhoehe(long kb) { return static_cast<int>(std::lround(static_cast<double>(kb) * 0.004)); }

Archivstatistik Archivstatistik_ermitteln(const QString& suchpfad, const QString& datenbankname,
                                          const QString& datenbanktyp, dao::Owner owner) {
    // Either all figures are returned or an exception leaves the function; the caller never sees a
    // half-filled result.
    Archivstatistik s;
    s.suchpfad = suchpfad;
    s.datenbankname = datenbankname;
    s.datenbanktyp = datenbanktyp;
    // Stays empty for kinds without an external store; externerSpeicher is then empty too, and
    // anzeigen takes that as the sign to leave out the external lines.
    QString marker;
    if (datenbanktyp == QLatin1String("MailExtern"))
        marker = QStringLiteral("MailDB.TXT");
    else if (datenbanktyp == QLatin1String("Extern"))
        marker = QStringLiteral("Extern.TXT");
    if (!marker.isEmpty()) {
        QString wurzel = UCase(Marker_lesen(imOrdner(suchpfad, marker)));
        // Either kind of slash is accepted as an ending, and a missing one is added. A marker that
        // reads e:\store gives E:\STORE/, then the archive name and a closing slash.
        if (!wurzel.endsWith(QLatin1Char('/')) && !wurzel.endsWith(QLatin1Char('\\'))) wurzel += QLatin1Char('/');
        s.externerSpeicher = wurzel + datenbankname + QLatin1Char('/');
    }
    const QString datei = imOrdner(suchpfad, datenbankname + QStringLiteral(".mdb"));
    s.schreibgeschuetzt = fSchreibgeschuetzt(datei);
    dao::OpenOptions o;
    // One flag sets both options, so a protected archive is opened read-only and exclusively.
    o.exclusive = o.readOnly = s.schreibgeschuetzt;
    o.owner = owner;
    dao::Database db = dao::openDatabase(datei, core::archivkennwort(), o);
    s.datensaetze = db.tableDefs()[QStringLiteral("Archivdaten")].recordCount();
    // The file whose size counts as used space: the database itself for mail archives, DATEN.DAT
    // for the others (set below).
    QString datenDatei = datei;
    if (istMail(datenbanktyp)) {
        // Mail archives show dashes in place of a number, which is why letzteDocId is text.
        s.letzteDocId = QStringLiteral("------------");
    } else {
        // Record numbers count up in the order records are added: the last
        // record holds the highest.
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT Max(DocID) FROM Archivdaten"), dao::dbOpenSnapshot);
        // Max() over an empty table still returns one row, holding Null; the next line shows that
        // as 0.
        const QVariant v = rs.eof() ? QVariant() : rs.value(0);
        s.letzteDocId = v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong());
        datenDatei = imOrdner(suchpfad, QStringLiteral("DATEN.DAT"));
    }
    dao::Recordset v = db.openRecordset(QStringLiteral("SELECT * from Verwaltung"), dao::dbOpenSnapshot);
    // The maximum size comes from the first row of Verwaltung, so a table without rows is an error
    // and not a maximum of 0.
    if (v.eof()) dao::fehler(dao::err::NoCurrent);
    s.maximalSize = static_cast<long>(v.value(QStringLiteral("MaximalSize")).toLongLong());
    v.close();
    db.close();
    // A missing document store is no size of -1 bytes: the archive is incomplete.
    if (!QFileInfo(datenDatei).isFile()) throw Error(53, QStringLiteral("Datei nicht gefunden"));
    // Whole kB, rounded down: 1999 bytes count as 1.
    s.belegt = kbAbgerundet(core::fDateiGroesse(datenDatei));
    // An archive that has outgrown its maximum shows 0 left: with 650000 allowed and 700000 used,
    // not -50000.
    s.verbleibend = std::max(0L, s.maximalSize - s.belegt);
    return s;
}

Postkorbstatistik Postkorbstatistik_ermitteln(const QString& ordner) {
    const QFileInfo fi(ordner);
    // entryInfoList would simply be empty for a missing folder, which would look like an empty
    // inbox; hence the error.
    if (!fi.isDir()) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    Postkorbstatistik p;
    qint64 summe = 0;
    // Takes the files directly in the folder; subfolders are not entered, and hidden files are
    // left out because the filter does not ask for them.
    for (const QFileInfo& f : QDir(ordner).entryInfoList(QDir::Files, QDir::Name)) {
        ++p.dateien;
        // Bytes are summed first and rounded once at the end: three files of 400 bytes make 1 kB,
        // while rounding each one would make 0.
        summe += core::fDateiGroesse(f.absoluteFilePath());
    }
    // A sum below zero, such as -1 byte, would round down to -1 kB; the lower bound keeps the
    // display at 0.
    p.belegt = std::max(0L, kbAbgerundet(summe));
    return p;
}

// Null while no such window exists.
StatistikForm* StatistikForm::instanz() { return g_offen.data(); }

StatistikForm::StatistikForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatistikForm"));
    setWindowTitle(QStringLiteral("Statistik"));
    // Closing the window also deletes it, which runs the destructor and resets g_offen.
    setAttribute(Qt::WA_DeleteOnClose);
    g_offen = this;

    Grid1 = new platform::grid::DataGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setCaption(QStringLiteral("Datenbankauswahl"));

    auto box = [this](int i, QWidget* eltern) {
        auto* t = new QLineEdit(eltern);
        t->setObjectName(QStringLiteral("Text%1").arg(i));
        t->setReadOnly(true);
        // A long path shows its end; the whole of it on hovering.
        QObject::connect(t, &QLineEdit::textChanged, t, &QLineEdit::setToolTip);
        // The index is the field's identity throughout the class. The calls below fill 1 to 13 and
        // leave 0 unset, so a loop over the array has to test for null.
        Text[i] = t;
        return t;
    };
    auto zahl = [&](int i, QWidget* eltern) {
        QLineEdit* t = box(i, eltern);
        t->setAlignment(Qt::AlignRight);
        t->setFixedWidth(twipsZuPixel(900));
        return t;
    };

    auto beschriftung = [](const QString& text, QWidget* eltern) {
        auto* l = new QLabel(text, eltern);
        l->setWordWrap(true);
        return l;
    };

    // Paths get the frame's width, with a caption above them.
    auto* allgemein = new QGroupBox(QStringLiteral(" Allgemeine Informationen "), this);
    allgemein->setObjectName(QStringLiteral("Frame1"));
    auto* a = new QGridLayout(allgemein);
    a->addWidget(beschriftung(QStringLiteral("Suchpfad der Datenbank/Daten"), allgemein), 0, 0, 1, 4);
    a->addWidget(box(1, allgemein), 1, 0, 1, 4);
    a->addWidget(beschriftung(QStringLiteral("Datenbank-Dateiname"), allgemein), 2, 0, 1, 4);
    a->addWidget(box(2, allgemein), 3, 0, 1, 4);
    a->addWidget(beschriftung(QStringLiteral("Schreibgeschützt"), allgemein), 4, 0);
    a->addWidget(box(7, allgemein), 4, 1);
    a->addWidget(beschriftung(QStringLiteral("Datenbank-Typ"), allgemein), 4, 2, Qt::AlignRight);
    a->addWidget(box(13, allgemein), 4, 3);
    Text[7]->setFixedWidth(twipsZuPixel(800));
    Text[13]->setFixedWidth(twipsZuPixel(1300));
    a->setRowStretch(5, 1);

    auto* einzelheiten = new QGroupBox(QStringLiteral(" Weitere Einzelheiten "), this);
    einzelheiten->setObjectName(QStringLiteral("Frame2"));
    Label16 = new QLabel(einzelheiten);
    Label16->setObjectName(QStringLiteral("Label16"));
    QFont gross = Label16->font();
    gross.setPointSizeF(gross.pointSizeF() * 1.5);
    gross.setBold(true);
    Label16->setFont(gross);
    auto* e = new QFormLayout;
    e->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    e->addRow(QStringLiteral("Anzahl der vorhandenen Datensätze"), zahl(3, einzelheiten));
    e->addRow(QStringLiteral("Belegter Speicherplatz der Daten in KB"), zahl(8, einzelheiten));
    e->addRow(QStringLiteral("Letzte DocID"), zahl(5, einzelheiten));
    e->addRow(QStringLiteral("Maximaler Speicherbedarf der Daten in KB"), zahl(6, einzelheiten));
    e->addRow(QStringLiteral("Verbleibender Speicherplatz in KB"), zahl(9, einzelheiten));
    Label4 = new QLabel(einzelheiten);
    Label4->setObjectName(QStringLiteral("Label4"));
    box(4, einzelheiten);
    auto* links = new QVBoxLayout;
    links->addWidget(Label16);
    links->addLayout(e);
    links->addWidget(Label4);
    links->addWidget(Text[4]);
    links->addStretch(1);

    diagramm_ = new QWidget(einzelheiten);
    diagramm_->setObjectName(QStringLiteral("Diagramm"));
    // The 400 twips below the base line hold the captions, which start 60 below it and are 300
    // high.
    diagramm_->setFixedSize(twipsZuPixel(3 * kBalkenBreite + 4 * kBalkenAbstand), twipsZuPixel(kGrundlinie + 400));
    const char* farben[3] = {"#0000ff", "#ff0000", "#ffff00"};
    const char* texte[3] = {"Gesamt", "Belegt", "Frei"};
    for (int i = 0; i < 3; ++i) {
        // Bars, captions and base line are all children of diagramm_, so that findChildren can
        // show or hide the chart as a whole. A new widget put in here joins in without further
        // code.
        Shape[i] = new QFrame(diagramm_);
        Shape[i]->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        Shape[i]->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid black;").arg(QLatin1String(farben[i])));
        beschriftung_[i] = new QLabel(QString::fromUtf8(texte[i]), diagramm_);
        beschriftung_[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        const int x = twipsZuPixel(kBalkenAbstand + i * (kBalkenBreite + kBalkenAbstand));
        // The caption begins half a gap left of its bar and is one gap wider, so its centred text
        // stands under the middle of the bar.
        beschriftung_[i]->setGeometry(x - twipsZuPixel(kBalkenAbstand / 2) - 2, twipsZuPixel(kGrundlinie + 60),
                                      twipsZuPixel(kBalkenBreite + kBalkenAbstand) + 4, twipsZuPixel(300));
    }
    // Created after the bars, so it lies above them where they meet at the base line.
    Line2 = new QFrame(diagramm_);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->setFrameShape(QFrame::HLine);
    Line2->setGeometry(0, twipsZuPixel(kGrundlinie), diagramm_->width(), 2);
    // The chart stays hidden until balkenSetzen has real heights for it.
    for (QWidget* w : diagramm_->findChildren<QWidget*>()) w->setVisible(false);
    auto* eLayout = new QHBoxLayout(einzelheiten);
    eLayout->addLayout(links, 1);
    eLayout->addWidget(diagramm_, 0, Qt::AlignBottom);

    auto* postkorb = new QGroupBox(QStringLiteral(" Postkorb "), this);
    postkorb->setObjectName(QStringLiteral("Frame3"));
    auto* p = new QVBoxLayout(postkorb);
    p->addWidget(beschriftung(QStringLiteral("Aktueller Postkorb"), postkorb));
    p->addWidget(box(10, postkorb));
    p->addWidget(beschriftung(QStringLiteral("Anzahl der Dateien im Postkorb"), postkorb));
    p->addWidget(zahl(11, postkorb), 0, Qt::AlignLeft);
    p->addWidget(beschriftung(QStringLiteral("Belegter Speicherplatz im Postkorb in KB"), postkorb));
    p->addWidget(zahl(12, postkorb), 0, Qt::AlignLeft);
    p->addStretch(1);

    xpButton1 = new QPushButton(QStringLiteral("OK"), this);
    xpButton1->setObjectName(QStringLiteral("xpButton1"));
    xpButton1->setDefault(true);
    xpButton1->setFixedWidth(twipsZuPixel(1500));
    platform::ui::standardknopfAktivieren(*this);
    // Escape is its "OK": the window shows figures only, nothing to lose.
    platform::ui::abbruchknopfAktivieren(*this, *xpButton1);

    // Top: the registry and where its files lie; bottom: the figures with
    // the chart, beside them the inbox and OK.
    auto* oben = new QHBoxLayout;
    oben->addWidget(Grid1, 4);
    oben->addWidget(allgemein, 5);
    // The chart below needs its height.
    Grid1->setMaximumHeight(twipsZuPixel(2600));
    allgemein->setMaximumHeight(twipsZuPixel(2600));
    auto* rechts = new QVBoxLayout;
    rechts->addWidget(postkorb, 1);
    rechts->addWidget(xpButton1, 0, Qt::AlignRight);
    auto* unten = new QHBoxLayout;
    unten->addWidget(einzelheiten, 1);
    unten->addLayout(rechts);
    postkorb->setFixedWidth(twipsZuPixel(3000));
    auto* g = new QVBoxLayout(this);
    g->addLayout(oben);
    g->addLayout(unten, 1);

    // Load: sized and centred, the registry bound, no figures yet.
    setFixedSize(twipsZuPixel(11055), twipsZuPixel(7215));
    // These three belong to external archives only; anzeigen brings them back when there is a
    // store to name.
    Label16->setVisible(false);
    Label4->setVisible(false);
    Text[4]->setVisible(false);
    // A registry that cannot be opened is reported, but the window still appears, with an empty
    // grid.
    try {
        verwaltung_ = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        Grid1->setRecordset(verwaltung_.openRecordset(QStringLiteral("SELECT * from Datenbanken"), dao::dbOpenDynaset));
    } catch (const Error& e) {
        Fehlermeldung(e.number(), platform::fehlerText(e), vbExclamation, QStringLiteral("Fehler"));
    }
    Grid1->SetRedraw(true);
    Grid1->SetRedraw(false);
    // Column numbers here lie one above the indexes of rowValues: column 1 is the path, which
    // berechnen reads at index 0, and column 2 the name at index 1. The path is hidden but still
    // needed in the row.
    Grid1->setColumnVisible(1, false);
    // The name column as wide as the grid.
    layout()->activate();
    // Needs the layout activated just before, since the grid has no final width until then. The
    // width is worked out in pixels, less the row header and a small margin, and converted to the
    // twips the grid expects.
    Grid1->setColumnWidth(2,
                          (Grid1->width() - Grid1->view()->verticalHeader()->sizeHint().width() - 4) * kTwipsProPixel);
    Grid1->Refresh();
    // No figures shown yet: no row is the shown one.
    Grid1->setRow(0);

    connect(Grid1, &platform::grid::DataGrid::HeaderClick, this, [this](int c) { Grid1->SortByColumn(c); });
    // After the click has made its row the current one.
    connect(
        Grid1, &platform::grid::DataGrid::MouseDown, this, [this] { berechnen(); }, Qt::QueuedConnection);
    // Inside an MDI area the parent is the subwindow, and closing that one takes the frame away
    // together with the form. Standing alone, the form closes itself.
    connect(xpButton1, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
}

StatistikForm::~StatistikForm() {
    // The order matters: the grid lets go of its recordset before the database under it closes.
    // Last come the databases opened with this window as owner, as berechnen does for each
    // archive.
    Grid1->setRecordset({});
    verwaltung_.close();
    dao::closeAll(this);
}

// Fills the window for the current grid row. Rights are checked first, then the old figures are
// cleared, and the new ones are read in a loop that runs again only when the user asks for a
// retry.
void StatistikForm::berechnen() {
    Label16->setVisible(false);
    Label4->setVisible(false);
    Text[4]->setVisible(false);
    const long zeile = Grid1->Row();
    // Row 0 means that no archive is selected; the constructor sets it, and a click that selects
    // no row ends here as well.
    if (zeile < 1) return;
    // Every return below has to be preceded by mauszeigerZuruecksetzen, and a message box must
    // come after it, or the user would face the box with the hourglass.
    sanduhr(true);
    // value() returns an empty QVariant for a missing index, so a short row gives empty texts and
    // does not fail.
    const QList<QVariant> r = Grid1->rowValues(zeile);
    const QString suchpfad = r.value(0).toString();
    const QString name = r.value(1).toString();
    const QString typ = r.value(2).toString();
    // Asked before the fields are cleared: on a refusal the figures in them remain and the
    // selection goes back to the row they belong to.
    if (!core::fZugriffErlaubt(name)) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank."), vbExclamation,
               QStringLiteral("Zugriff verweigert"));
        Grid1->setRow(letzteZeile_);
        return;
    }
    // Nothing of the archive shown before stays beside the new one's figures.
    for (QLineEdit* t : Text)
        if (t) t->clear();
    for (QWidget* w : diagramm_->findChildren<QWidget*>()) w->setVisible(false);
    Text[1]->setText(suchpfad + QLatin1Char('/'));
    Text[13]->setText(typ);
    Text[2]->setText(name + QStringLiteral(".mdb"));
    for (;;) {
        try {
            // Tested before opening, so that a medium which is not inserted gets its own advice
            // and not a general database error.
            if (!QFileInfo(imOrdner(suchpfad, name + QStringLiteral(".mdb"))).isFile()) {
                mauszeigerZuruecksetzen();
                MsgBox(QStringLiteral("Die Datenbank ist nicht im System vorhanden.") + vbCrLf +
                           QStringLiteral("Bitte den entsprechenden Datenträger einlegen") + vbCrLf +
                           QStringLiteral("oder die Datenbank neu registrieren"),
                       vbExclamation, QStringLiteral("Datenbank nicht gefunden!"));
                return;
            }
            const Archivstatistik s = Archivstatistik_ermitteln(suchpfad, name, typ, this);
            // The archive's figures are displayed before the inbox is read, so an error there
            // leaves them standing.
            anzeigen(s);
            Text[10]->setText(core::globPostkorb + QLatin1Char('/'));
            const Postkorbstatistik p = Postkorbstatistik_ermitteln(core::globPostkorb);
            Text[11]->setText(QString::number(p.dateien));
            Text[12]->setText(QString::number(p.belegt));
            // Reached only when both archive and inbox could be read; this is the row a later
            // refusal returns to.
            letzteZeile_ = zeile;
            mauszeigerZuruecksetzen();
            return;
        } catch (const Error& e) {
            mauszeigerZuruecksetzen();
            // Only this error offers another try. Retry brings the hourglass back and repeats the
            // loop from the file test on; Cancel falls through to the return.
            if (e.number() == 52) {
                if (MsgBox(QStringLiteral("Bitte legen Sie die richtige CD/DVD ein."), vbRetryCancel | vbCritical,
                           QStringLiteral("Datenträger nicht gefunden!")) == vbRetry) {
                    sanduhr(true);
                    continue;
                }
            } else if (e.number() == 53 || e.number() == 76) {
                MsgBox(QStringLiteral("Die Datenbank wurde nicht gefunden!"), vbYesNo | vbCritical,
                       QStringLiteral("Datenbank nicht gefunden!"));
            }
            return;
        }
    }
}

void StatistikForm::anzeigen(const Archivstatistik& s) {
    // There is no else branch, because berechnen has already hidden the three widgets before each
    // run.
    if (!s.externerSpeicher.isEmpty()) {
        const bool mail = s.datenbanktyp == QLatin1String("MailExtern");
        Label16->setText(mail ? QStringLiteral("Externes Mail-Archiv") : QStringLiteral("Externes Archiv"));
        Label4->setText(mail ? QStringLiteral("Externer Speicherort für Mail-Anlagen:")
                             : QStringLiteral("Externer Speicherort für Dokumente:"));
        Text[4]->setText(s.externerSpeicher);
        Label16->setVisible(true);
        Label4->setVisible(true);
        Text[4]->setVisible(true);
    }
    Text[7]->setText(s.schreibgeschuetzt ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    Text[3]->setText(QString::number(s.datensaetze));
    Text[5]->setText(s.letzteDocId);
    Text[6]->setText(QString::number(s.maximalSize));
    Text[8]->setText(QString::number(s.belegt));
    Text[9]->setText(QString::number(s.verbleibend));
    balkenSetzen(s.maximalSize, s.belegt, s.verbleibend);
}

void StatistikForm::balkenSetzen(long gesamt, long belegt, long frei) {
    // The used size is rounded down and can be negative, so it is raised to 0 here; the free size
    // arrives already limited by Archivstatistik_ermitteln.
    int hoehe[3] = {Balkenhoehe(gesamt), Balkenhoehe(std::max(0L, belegt)), Balkenhoehe(frei)};
    // Bars that would leave the frame are drawn to scale with each other.
    const int hoechste = *std::max_element(std::begin(hoehe), std::end(hoehe));
    // Example: 1000000, 400000 and 600000 kB give 4000, 1600 and 2400 twips. The highest exceeds
    // 3060, so they become 3060, 1224 and 1836. The product is formed in 64 bits because it could
    // exceed an int, and the condition rules out a division by zero.
    if (hoechste > kGrundlinie)
        for (int& h : hoehe) h = static_cast<int>(static_cast<qint64>(h) * kGrundlinie / hoechste);
    // In pixels from the base line, so that every bar stands on it.
    const int grund = twipsZuPixel(kGrundlinie);
    for (int i = 0; i < 3; ++i) {
        const int x = kBalkenAbstand + i * (kBalkenBreite + kBalkenAbstand);
        // At least one pixel, so that a value of 0 still shows as a thin line.
        const int h = std::max(1, static_cast<int>(std::lround(hoehe[i] / static_cast<double>(kTwipsProPixel))));
        // Screen coordinates grow downwards, so the top edge is the base line less the height.
        Shape[i]->setGeometry(twipsZuPixel(x), grund - h, twipsZuPixel(kBalkenBreite), h);
    }
    // Shows captions and base line along with the bars, since berechnen had hidden them all.
    for (QWidget* w : diagramm_->findChildren<QWidget*>()) w->setVisible(true);
}

}  // namespace archives
