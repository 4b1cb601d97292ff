/*
 * Lets the user pick a row of the registry and turns it into the Current archive. ok() hands the
 * row's folder, name and type to Archivwahl_ermitteln, which reads the disk into an Archivwahl;
 * after that has succeeded, Archivwahl_uebernehmen copies the result into the core globals. Marker
 * files go through a replaceable reader, and the error number it throws decides what ok() asks
 * next. registrieren() and entfernen() change the table through the grid's own recordset and
 * refresh the grid afterwards. The registry connection is opened in the constructor and kept until
 * the dialog is destroyed.
 */
#include "archives/DBAuswahl.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cerrno>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Einstellungen.h"
#include "core/Fensterplatz.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Satzmeldung.h"
#include "platform/grid/DataGrid.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace archives {

namespace dao = platform::dao;
using namespace platform::ui;
using platform::Error;
using platform::text::UCase;
using platform::text::vbCrLf;

namespace {

// These three texts address the stored grid layout. LoadLayout in the constructor and SaveLayout
// in layoutSpeichern must use the same ones, or saved column widths are not found again.
const QString kApp = QStringLiteral("Belegarium");
const QString kSection = QStringLiteral("DataGrid");
const QString kKey = QStringLiteral("GridWidth");

// Turns each kind of failure into the error number that DBAuswahl::ok branches on. The folder is
// tested before the file, because a missing folder makes the file missing too and would otherwise
// be reported as 53 instead of 76.
QString markerLesen(const QString& datei) {
    if (!QFileInfo(QFileInfo(datei).path()).isDir()) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    QFile f(datei);
    if (!f.exists()) throw Error(53, QStringLiteral("Datei nicht gefunden"));
    // Opening is a probe for the reason of a failure; the text itself is read by ersteZeile below.
    // errno has to be looked at right after the failed open, before another call can overwrite it.
    if (!f.open(QIODevice::ReadOnly)) {
        // A drive that lost its medium answers with an I/O error.
        if (errno == EIO || errno == ENOMEDIUM || errno == ENXIO || errno == ENODEV)
            throw Error(52, QStringLiteral("Dateiname oder -nummer falsch"));
        throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    }
    f.close();
    return ersteZeile(datei);
}

// Holds the replacement reader in a function-local static, so it exists from the first call on,
// whichever code asks first. It starts out empty, which means the built-in markerLesen is used.
MarkerLeser& leser() {
    static MarkerLeser l;
    return l;
}

}  // namespace

void setzeMarkerLeser(MarkerLeser l) { leser() = std::move(l); }

// An empty std::function tests as false, so setting nullptr leads back to markerLesen.
QString Marker_lesen(const QString& datei) { return leser() ? leser()(datei) : markerLesen(datei); }

// Changes no global: an exception from Marker_lesen, or a missing database file, leaves the
// Current archive as it was. With the name "ABLAGE" the file looked for is "ABLAGE.mdb" in the
// registered folder.
Archivwahl Archivwahl_ermitteln(const QString& suchpfad, const QString& datenbankname, const QString& typ) {
    Archivwahl w;
    w.datenbanktyp = typ;
    w.dbDatei = imOrdner(suchpfad, datenbankname + QStringLiteral(".mdb"));
    // On this early return just the type and the path looked for are filled in, so callers have to
    // test gefunden before using the rest.
    if (!QFileInfo(w.dbDatei).isFile()) return w;
    w.gefunden = true;
    w.schreibgeschuetzt = fSchreibgeschuetzt(w.dbDatei);
    w.dbName = datenbankname;
    w.tabelle = QStringLiteral("Archivdaten");
    QString marker;
    if (typ == QLatin1String("Extern"))
        marker = QStringLiteral("Extern.TXT");
    else if (typ == QLatin1String("MailExtern"))
        marker = QStringLiteral("MailDB.TXT");
    // Types other than the two above have no marker file, so nothing is read for them and
    // ablageLaufwerk stays empty.
    if (!marker.isEmpty()) {
        const QString datei = imOrdner(suchpfad, marker);
        w.ablageLaufwerk = Marker_lesen(datei);
    }
    return w;
}

// Does not look at gefunden; the caller must have checked it. The globals describe one archive
// together, so they are replaced in one go and not while the values are still being read.
void Archivwahl_uebernehmen(const Archivwahl& w) {
    core::globDatenbanktyp = w.datenbanktyp;
    core::globDBDatei = w.dbDatei;
    core::globSchreibgeschuetzt = w.schreibgeschuetzt;
    core::globDBName = w.dbName;
    core::globTabelle = w.tabelle;
    core::globAblageLaufwerk = w.ablageLaufwerk;
}

// Owned by the main window, also where the caller names none: it stays above
// it and goes with it.
DBAuswahl::DBAuswahl(QWidget* hauptfenster, Zweck zweck)
    : QDialog(hauptfenster ? hauptfenster : core::fHauptfenster()) {
    setObjectName(QStringLiteral("DBAuswahl"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    platform::ui::ohneMinimierenMaximieren(*this, false);
    setWindowTitle(QStringLiteral("Registrierte Datenbank auswählen..."));

    Grid1 = new platform::grid::DataGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setCaption(QStringLiteral("Datenbankauswahl"));
    Check1 = new QCheckBox(QStringLiteral("Suchpfade anzeigen"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    auto mache = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // In a QDialog an auto-default button takes over the Enter key when it gets the focus.
        // Switching that off keeps Enter with xpButton2.
        b->setAutoDefault(false);
        return b;
    };
    xpButton5 = mache("xpButton5", QStringLiteral("Entfernen"));
    xpButton3 = mache("xpButton3", QStringLiteral("Vellura DB registrieren"));
    xpButton1 = mache("xpButton1", QStringLiteral("Abbruch"));
    xpButton2 = mache("xpButton2", QStringLiteral("OK"));
    xpButton2->setDefault(true);

    auto* l = new QVBoxLayout(this);
    l->addWidget(Grid1, 1);
    l->addWidget(Check1, 0, Qt::AlignLeft);
    auto* knoepfe = new QHBoxLayout;
    for (QPushButton* b : {xpButton5, xpButton3, xpButton1, xpButton2}) knoepfe->addWidget(b);
    l->addLayout(knoepfe);

    // Hiding "OK" also switches off the double click on a row, since that handler asks whether
    // xpButton2 is hidden.
    switch (zweck) {
    case Zweck::Auswahl: break;
    case Zweck::Registrieren:
        setWindowTitle(QStringLiteral("Zu registrierende Datenbank auswählen..."));
        xpButton2->setVisible(false);
        break;
    case Zweck::Brennen:
        setWindowTitle(QStringLiteral("Zu brennende Datenbank auswählen..."));
        xpButton3->setVisible(false);
        xpButton5->setVisible(false);
        break;
    }

    // Load.
    core::globAuswahlAbgebrochen = false;
    setFixedSize(twipsZuPixel(8175), twipsZuPixel(5475));
    // Centred on the main window.
    core::Fenster_platzieren(*this, parentWidget());
    try {
        verwaltung_ = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        Grid1->setRecordset(verwaltung_.openRecordset(QStringLiteral("SELECT * from Datenbanken"), dao::dbOpenDynaset));
    } catch (const Error& e) {
        // Without the registry the dialog still opens; only "Abbruch" helps then.
        Fehlermeldung(e.number(), platform::fehlerText(e), vbExclamation, QStringLiteral("Fehler"));
    }
    Grid1->SetRedraw(true);
    Grid1->LoadLayout(kApp, kSection, kKey);
    // Column 1 is the search path. It stays hidden until Check1 is ticked.
    Grid1->setColumnVisible(1, false);
    Grid1->SetRedraw(false);
    Grid1->Refresh();
    ganzZeigen(2);
    ganzZeigen(3);
    letzteWaehlen();

    // Connected after the stored layout was loaded and the columns were widened, so those steps do
    // not overwrite the stored layout by themselves.
    connect(Grid1, &platform::grid::DataGrid::ColumnResized, this, [this] { layoutSpeichern(); });
    connect(Grid1, &platform::grid::DataGrid::ColumnMoved, this, [this] { layoutSpeichern(); });
    connect(Grid1, &platform::grid::DataGrid::HeaderClick, this, [this](int c) { Grid1->SortByColumn(c); });
    connect(Grid1, &platform::grid::DataGrid::DblClick, this, [this] {
        // isHidden() tells whether the button itself was hidden, whereas isVisible() would also
        // depend on the dialog being shown.
        if (!xpButton2->isHidden()) {
            sanduhr(true);
            ok();
        }
    });
    connect(Check1, &QCheckBox::toggled, this, [this](bool an) {
        Grid1->setColumnVisible(1, an);
        Grid1->setAutoWidth(an);
        if (an) ganzZeigen(1);
    });
    connect(xpButton2, &QPushButton::clicked, this, [this] { ok(); });
    connect(xpButton1, &QPushButton::clicked, this, [this] { abbruch(); });
    platform::ui::abbruchknopfAktivieren(*this, *xpButton1);
    connect(xpButton3, &QPushButton::clicked, this, [this] { registrieren(); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { entfernen(); });
}

// Runs before QWidget deletes the child widgets, so the registry is closed while Grid1 still
// exists.
DBAuswahl::~DBAuswahl() { verwaltung_.close(); }

// Compares paths as text. A last archive "/archiv/ABLAGE/ablage.mdb" matches a row with the folder
// "/archiv/ABLAGE/" and the name "ABLAGE": cleanPath drops the trailing slash, and the file names
// are compared without regard to case. Without a match the grid's row is left alone.
void DBAuswahl::letzteWaehlen() {
    // The archive worked in last, as the quick-archive tool preselects it.
    const QString letzte = QDir::cleanPath(core::LetzteDB_lesen());
    if (letzte.isEmpty() || letzte == QLatin1String(".")) return;
    const QFileInfo gesucht(letzte);
    for (long r = 1; r <= Grid1->Rows(); ++r) {
        // The folder as registered, the file name in any letter case (as
        // the choice finds it); nothing on the disk is asked.
        const QString ordner = QDir::cleanPath(Grid1->text(r, 1));
        if (ordner == gesucht.path() &&
            gesucht.fileName().compare(Grid1->text(r, 2) + QStringLiteral(".mdb"), Qt::CaseInsensitive) == 0) {
            Grid1->setRow(r);
            return;
        }
    }
}

void DBAuswahl::layoutSpeichern() { Grid1->SaveLayout(kApp, kSection, kKey); }

// The old width is read first because resizeColumnToContents overwrites it. In a dialog 545 pixels
// wide the limit is 485: a text needing 600 gets 485, one needing 200 in a column of 120 gets 200,
// and a column already 500 wide keeps its 500.
void DBAuswahl::ganzZeigen(int spalte) {
    // Whole names and paths, within the grid's width; a narrower stored
    // width is widened, a wider one stays.
    QTableView* v = Grid1->view();
    QHeaderView* kopf = v->horizontalHeader();
    const int c = spalte - 1;
    const int vorher = kopf->sectionSize(c);
    v->resizeColumnToContents(c);
    const int noetig = std::min(kopf->sectionSize(c), std::max(60, width() - 60));
    kopf->resizeSection(c, std::max(vorher, noetig));
}

// Repeats the whole attempt as long as the user asks for a retry, reading the row and the disk
// afresh each time. The other ways out of the loop return, and accept() is reached only after all
// values were read and taken over.
void DBAuswahl::ok() {
    if (Grid1->Row() < 1) {
        mauszeigerZuruecksetzen();
        return;
    }
    dao::Recordset rs = Grid1->Recordset();
    for (;;) {
        try {
            const QString typ = rs.value(QStringLiteral("Datenbanktyp")).toString();
            sanduhr(true);
            const Archivwahl w = Archivwahl_ermitteln(rs.value(QStringLiteral("Suchpfad")).toString(),
                                                      rs.value(QStringLiteral("Datenbankname")).toString(), typ);
            if (!w.gefunden) {
                MsgBox(QStringLiteral("Die Datenbankdatei wurde nicht gefunden.") + vbCrLf +
                           QStringLiteral("Sie können die Datenbank suchen und neu registrieren oder eine neue "
                                          "Datenbank anlegen."),
                       vbCritical, QStringLiteral("Datenbank nicht gefunden!"));
                return;
            }
            Archivwahl_uebernehmen(w);
            // The caller resets the hourglass.
            accept();
            return;
        } catch (const Error& e) {
            mauszeigerZuruecksetzen();
            globAenderungsmodus = false;
            // 52 means the medium did not answer. "Retry" goes round the loop again, so a disc
            // inserted meanwhile is found.
            if (e.number() == 52) {
                if (MsgBox(QStringLiteral("Bitte legen Sie die richtige CD/DVD ein."), vbRetryCancel | vbCritical,
                           QStringLiteral("Datenträger nicht gefunden!")) == vbRetry)
                    continue;
                return;
            }
            // The database file was there, but its marker file or folder was not. Registering does
            // not choose the archive: the dialog stays open and the user picks a row again.
            if (e.number() == 53 || e.number() == 76) {
                if (MsgBox(QStringLiteral("Die Datenbank wurde nicht gefunden!") + vbCrLf +
                               QStringLiteral("Wollen Sie danach suchen und die Datenbank neu registrieren?"),
                           vbYesNo | vbCritical, QStringLiteral("Datenbank nicht gefunden!")) == vbYes)
                    registrieren();
            }
            return;
        }
    }
}

void DBAuswahl::abbruch() { reject(); }

// "Abbruch" ends here as well, through abbruch(). The flag tells the caller that no archive was
// chosen; the constructor clears it, so a value from an earlier dialog does not linger.
void DBAuswahl::reject() {
    core::globAuswahlAbgebrochen = true;
    QDialog::reject();
}

namespace {

// Whether a registry row names the archive file `datei`. A row whose file
// is missing names another archive: a moved archive is registered anew from
// its new folder.
bool nenntDatei(const QString& suchpfad, const QString& name, const QString& datei) {
    const QString vorhanden = imOrdner(suchpfad, name + QStringLiteral(".mdb"));
    return QFileInfo(vorhanden).isFile() && core::dieselbeDatei(vorhanden, datei);
}

// Walks a snapshot of its own, so the record the grid stands on does not move during the search.
// The indexes 0 and 1 follow the order of the fields in the SELECT.
bool registriert(const dao::Database& verwaltung, const QString& datei) {
    dao::Recordset rs = verwaltung.openRecordset(QStringLiteral("SELECT Suchpfad, Datenbankname FROM Datenbanken"),
                                                 dao::dbOpenSnapshot);
    for (; !rs.eof(); rs.moveNext())
        if (nenntDatei(rs.value(0).toString(), rs.value(1).toString(), datei)) return true;
    return false;
}

}  // namespace

// Checks the picked file before it touches the table: it must be an archive that opens with the
// archive password, and no row may name it yet. The new row is written through the grid's
// recordset, and a failure on the way leaves no half-entered row behind.
void DBAuswahl::registrieren() {
    DateiDialog d;
    d.art = DateiDialogArt::Oeffnen;
    d.verzeichnis = core::programmordner();
    d.filter = {QStringLiteral("Datenbanken (*.mdb *.MDB)")};
    const DateiDialogErgebnis r = zeigeDateiDialog(d);
    if (!r.ok || r.dateien.isEmpty() || r.dateien.first().isEmpty()) return;
    const QString datei = r.dateien.first();
    try {
        const Dateiteile t = Pfad_zerlegen(datei);
        if (!istArchivdatenbank(datei, core::archivkennwort())) {
            MsgBox(QStringLiteral("Bei der ausgewählten Datenbank handelt es sich nicht um ein Vellura - Archiv.") +
                       vbCrLf + QStringLiteral("Die Datei oder Datenbank kann nicht registriert werden."),
                   vbExclamation, QStringLiteral("Falsches Datenformat"));
            return;
        }
        dao::Recordset rs = Grid1->Recordset();
        // The grid has no open recordset when the registry could not be opened in the constructor.
        if (!rs.isOpen()) return;
        // A second row of the same archive would only show it twice.
        if (registriert(verwaltung_, datei)) {
            MsgBox(QStringLiteral("Die Datenbank %1 ist bereits registriert.").arg(UCase(t.name)) + vbCrLf +
                       QStringLiteral("Sie wird nicht noch einmal eingetragen."),
                   vbInformation, QStringLiteral("Bereits registriert"));
            // Its row becomes the chosen one.
            Grid1->Refresh();
            const int pfad = 1, name = 2;  // the registry's first fields
            // The search is repeated over the grid because setRow needs the grid's row number,
            // which the snapshot in registriert does not give. Grid columns count from 1 and the
            // value list from 0, hence the "- 1".
            for (long r = 1; r <= Grid1->Rows(); ++r) {
                const QList<QVariant> w = Grid1->rowValues(r);
                if (nenntDatei(w.value(pfad - 1).toString(), w.value(name - 1).toString(), datei)) {
                    Grid1->setRow(r);
                    break;
                }
            }
            return;
        }
        rs.addNew();
        rs.setValue(QStringLiteral("Suchpfad"), t.ordner);
        rs.setValue(QStringLiteral("Datenbankname"), UCase(t.name));
        // The archive type is worked out from the folder, not asked from the user. ok() later uses
        // it to decide which marker file to read.
        rs.setValue(QStringLiteral("Datenbanktyp"), Archivart_ermitteln(t.ordner));
        rs.update();
        Grid1->Refresh();
    } catch (const Error&) {
        // Not an archive database, another password, a locked file: nothing registered.
        dao::Recordset rs = Grid1->Recordset();
        // An error between addNew and update leaves the recordset in edit mode. Cancelling drops
        // the begun row, so the grid's recordset can be used again.
        if (rs.isOpen() && rs.editMode() != dao::dbEditNone) rs.cancelUpdate();
    }
}

// Removes the registry row and touches no archive file. Deleting is allowed in the grid just for
// the length of this call, so both the normal path and the catch block switch it off again.
void DBAuswahl::entfernen() {
    Grid1->setAllowDelete(true);
    try {
        // "No" is the preselected button, so a hasty Enter removes nothing. The row is tested
        // after the question; with no row chosen, a "Yes" has no effect.
        if (MsgBox(QStringLiteral("Soll die markierte Datenbank aus der Registrierung entfernt werden?"),
                   vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Wichtige Frage")) == vbYes &&
            Grid1->Row() > 0) {
            dao::Recordset rs = Grid1->Recordset();
            rs.deleteCurrent();
        }
        Grid1->setAllowDelete(false);
        Grid1->Refresh();
    } catch (const Error&) {
        Grid1->setAllowDelete(false);
    }
}

}  // namespace archives
