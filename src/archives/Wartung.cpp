#include "archives/Wartung.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "core/Wiedervorlage.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Ui.h"

namespace archives {

namespace dao = platform::dao;
using namespace platform::ui;
using platform::Error;
using platform::text::vbCrLf;

namespace {

const QString kApp = QStringLiteral("Belegarium");
const QString kSection = QStringLiteral("DataGrid");
const QString kKey = QStringLiteral("GridWidth");
const QString kFehlertext = QStringLiteral("Fehler - keine Bilddaten vorhanden");

bool istMail(const QString& typ) { return typ == QLatin1String("Mail") || typ == QLatin1String("MailExtern"); }

// ARCHIV.mdb -> ARCHIV.$$$ in the same folder.
QString temporaererName(const QString& pfad) {
    const int punkt = static_cast<int>(pfad.lastIndexOf(QLatin1Char('.')));
    const int trenner = static_cast<int>(pfad.lastIndexOf(QLatin1Char('/')));
    return (punkt > trenner ? pfad.left(punkt) : pfad) + QStringLiteral(".$$$");
}

// Compaction writes a copy beside the file and then the file itself: a
// write-protected file or folder refuses it, as the original's engine
// refuses to replace such a file, and so does a file of another desk that
// this user may not write (its folder being writable is not enough).
void ersetzbarPruefen(const QString& pfad) {
    const QFileInfo fi(pfad);
    const QFileInfo ordner(fi.absolutePath());
    if (fSchreibgeschuetzt(pfad))
        throw Error(dao::err::ReadOnly,
                    dao::beschreibung(dao::err::ReadOnly) + QLatin1Char(' ') + Schreibschutz_grund(pfad) +
                        QStringLiteral(" Die Datei '%1' kann so nicht komprimiert werden.").arg(pfad));
    const auto ohneRecht = [&](const QString& was) {
        return Error(dao::err::ReadOnly, dao::beschreibung(dao::err::ReadOnly) +
                                             QStringLiteral(" Ihnen fehlt die Schreibberechtigung für %1; ohne sie "
                                                            "kann die Datei '%2' nicht komprimiert werden.")
                                                 .arg(was, pfad));
    };
    if (!fi.isWritable()) throw ohneRecht(QStringLiteral("die Datei"));
    if (!ordner.isWritable()) throw ohneRecht(QStringLiteral("ihren Ordner '%1'").arg(ordner.absoluteFilePath()));
}

}  // namespace

QList<long> Datensaetze_ohne_Dokument(dao::Database& archiv, const QString& datenDat, const QString& kennwort,
                                      const std::function<void()>& fortschritt) {
    QSet<qlonglong> mitDokument;
    {
        dao::OpenOptions o;
        o.readOnly = true;
        dao::Database daten = dao::openDatabase(datenDat, kennwort, o);
        dao::Recordset rs =
            daten.openRecordset(QStringLiteral("SELECT DISTINCT SuchID FROM Dokumente"), dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.moveNext())
            if (!rs.value(0).isNull()) mitDokument.insert(rs.value(0).toLongLong());
    }
    QList<long> ohne;
    dao::Recordset rs = archiv.openRecordset(QStringLiteral("SELECT DocID FROM Archivdaten"), dao::dbOpenSnapshot);
    for (; !rs.eof(); rs.moveNext()) {
        const qlonglong id = rs.value(0).toLongLong();
        if (!mitDokument.contains(id)) ohne << static_cast<long>(id);
        if (fortschritt) fortschritt();
    }
    return ohne;
}

int Datensaetze_ohne_Dokument_loeschen(const QString& dbDatei, const QString& kennwort, const QList<long>& docIds,
                                       const QString& wiedervorlageMdb) {
    Archivort ort;
    ort.dbDatei = dbDatei;
    Dokumentspeicher_pruefen(ort, kennwort);
    dao::Database db = dao::openDatabase(dbDatei, kennwort);
    db.attach(datenDatZu(dbDatei), QStringLiteral("daten"));
    try {
        Zubehoerindizes_anlegen(db);
    } catch (const platform::Error&) {
        platform::log::verschluckt("Indizes der Annotationen und Postkorbherkunft anlegen");
    }
    QList<long> geloescht;
    db.beginTrans();
    try {
        for (long id : docIds) {
            const qlonglong i = id;
            // A page added since the analysis keeps its record.
            db.execute(QStringLiteral("DELETE FROM Archivdaten WHERE DocID = ? AND NOT EXISTS "
                                      "(SELECT 1 FROM daten.Dokumente WHERE SuchID = ?)"),
                       {i, i});
            if (db.recordsAffected() == 0) continue;
            geloescht << id;
            Satzzubehoer_loeschen(db, id);
        }
        db.commitTrans();
    } catch (...) {
        if (db.transactionLevel() > 0) db.rollback();
        throw;
    }
    db.close();
    // The follow-up entries of records that are gone point nowhere.
    if (!geloescht.isEmpty() && QFileInfo::exists(wiedervorlageMdb)) {
        dao::Database wv = dao::openDatabase(wiedervorlageMdb, core::archivkennwort());
        core::Wiedervorlage_indexSichern(wv);
        wv.beginTrans();
        for (long id : geloescht)
            wv.execute(QStringLiteral("DELETE FROM Wiedervorlage WHERE DocID = ? AND DBDatei = ?"),
                       {static_cast<qlonglong>(id), dbDatei});
        wv.commitTrans();
    }
    return static_cast<int>(geloescht.size());
}

void Archiv_komprimieren(const QString& pfad, const QString& kennwort, const dao::Kopieroptionen& wie) {
    if (!QFileInfo(pfad).isFile()) {
        // There but out of this user's reach is not missing.
        struct stat st {};
        if (::stat(QFile::encodeName(pfad).constData(), &st) != 0 && errno == EACCES)
            throw Error(dao::err::NoReadPermission,
                        dao::beschreibung(dao::err::NoReadPermission, pfad) +
                            QStringLiteral(" Ihnen fehlt das Recht, den Ordner '%1' zu lesen.")
                                .arg(QFileInfo(pfad).absolutePath()));
        dao::fehler(dao::err::FileNotFound, pfad);
    }
    // The archive's documents lie in its document store beside it: that is
    // where deleted records leave most of their space.
    QStringList dateien{pfad};
    const QString datenDat = datenDatZu(pfad);
    if (QFileInfo(datenDat).isFile()) {
        Archivort ort;
        ort.dbDatei = pfad;
        Dokumentspeicher_pruefen(ort, kennwort);
        dateien << datenDat;
    }
    for (const QString& d : dateien) ersetzbarPruefen(d);
    // One save writes both files: both stay the call's own until the last
    // rename, so that no save lands between the two.
    dao::Alleinzugriff allein(dateien);
    qint64 gesamt = 0, fertig = 0, groesste = 0;
    for (const QString& d : dateien) {
        gesamt += QFileInfo(d).size();
        groesste = std::max(groesste, QFileInfo(d).size());
    }
    for (const QString& d : dateien) {
        dao::Kopieroptionen mit = wie;
        mit.unter = &allein;
        // Room that runs out names the room for the whole work.
        mit.groessteDatei = groesste;
        if (wie.fortschritt)
            mit.fortschritt = [&](qint64 geschrieben, qint64) { wie.fortschritt(fertig + geschrieben, gesamt); };
        const qint64 groesse = QFileInfo(d).size();
        dao::compactInPlace(d, kennwort, temporaererName(d), mit);
        fertig += groesse;
    }
}

bool fDatenbankKomprimieren(const QString& pfad) {
    if (!QFileInfo(pfad).isFile()) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Datenbank ") + pfad + QStringLiteral(" nicht gefunden!"), vbCritical,
               QStringLiteral("Fehler"));
        return false;
    }
    try {
        langeArbeit({QApplication::activeWindow(), QStringLiteral("Datenbank komprimieren"),
                     QStringLiteral("Die Datenbank wird komprimiert …")},
                    [&](Fortschritt& f) {
                        dao::Kopieroptionen wie;
                        wie.abgebrochen = [&f] { return f.abgebrochen(); };
                        wie.fortschritt = [&f](qint64 g, qint64 t) { f.melde(g, t); };
                        Archiv_komprimieren(pfad, core::archivkennwort(), wie);
                    });
    } catch (const Error& e) {
        mauszeigerZuruecksetzen();
        if (e.number() == dao::err::Cancelled) {
            MsgBox(QStringLiteral("Die Komprimierung wurde abgebrochen. Die Datenbank ist unverändert."), vbInformation,
                   QStringLiteral("Information"));
            return false;
        }
        Fehlermeldung(e.number(), platform::Meldetext("%1 (%2)").arg(e.meldetext()).arg(platform::Zahl{e.number()}),
                      vbCritical, "Fehler");
        return false;
    }
    MsgBox(QStringLiteral("Komprimierung erfolgreich abgeschlossen!"), vbInformation, QStringLiteral("Information"));
    return true;
}

Wartung::Wartung(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Wartung"));
    setWindowTitle(QStringLiteral("Datenbank Wartungs-Assistent"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    platform::ui::ohneMinimierenMaximieren(*this, true);

    auto raster = [this](const char* name, const QString& titel) {
        auto* g = new platform::grid::DataGrid(this);
        g->setObjectName(QLatin1String(name));
        g->setCaption(titel);
        return g;
    };
    Grid1 = raster("Grid1", QStringLiteral("Datenbankauswahl"));
    Grid2 = raster("Grid2", QStringLiteral("Datensätze"));
    Grid3 = raster("Grid3", QStringLiteral("Fehlerbeschreibung"));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* protokollTitel = new QLabel(QStringLiteral("Fehlerprotokoll"), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);

    auto knopf = [this](const char* name, const QString& text, QWidget* eltern) {
        auto* b = new QPushButton(text, eltern);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };

    sevFrame3 = new QFrame(this);
    sevFrame3->setObjectName(QStringLiteral("sevFrame3"));
    sevFrame3->setFrameShape(QFrame::StyledPanel);
    sevFrame3->setAutoFillBackground(true);
    auto* rot = new QLabel(QStringLiteral("Es wurden ein oder mehrere Fehler gefunden!"), sevFrame3);
    QFont fett = rot->font();
    fett.setBold(true);
    rot->setFont(fett);
    QPalette p = rot->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    rot->setPalette(p);
    rot->setWordWrap(true);
    auto* empfehlung = new QLabel(QStringLiteral("Empfehlung:"), sevFrame3);
    empfehlung->setFont(fett);
    auto* erklaerung = new QLabel(QStringLiteral("Datensätze ohne Dokument können gelöscht werden."), sevFrame3);
    erklaerung->setWordWrap(true);
    xpButton4 = knopf("xpButton4", QStringLiteral("Fehler bereinigen"), sevFrame3);
    xpButton5 = knopf("xpButton5", QStringLiteral("Nichts machen"), sevFrame3);
    auto* f = new QVBoxLayout(sevFrame3);
    f->addWidget(rot);
    f->addSpacing(8);
    f->addWidget(empfehlung);
    f->addWidget(erklaerung);
    f->addStretch(1);
    auto* fk = new QHBoxLayout;
    fk->addWidget(xpButton4);
    fk->addWidget(xpButton5);
    f->addLayout(fk);
    sevFrame3->setVisible(false);

    xpButton2 = knopf("xpButton2", QStringLiteral("Fehleranalyse starten"), this);
    xpButton6 = knopf("xpButton6", QStringLiteral("Datenbank komprimieren"), this);
    xpButton3 = knopf("xpButton3", QStringLiteral("Protokoll löschen"), this);
    xpButton1 = knopf("xpButton1", QStringLiteral("Fertig"), this);
    xpButton1->setDefault(true);

    // Left: the registry (the error panel over it) and the records; right:
    // the findings and the log.
    auto* l = new QGridLayout(this);
    l->addWidget(Grid1, 0, 0);
    l->addWidget(sevFrame3, 0, 0);
    l->addWidget(Grid2, 1, 0);
    auto* rechts = new QVBoxLayout;
    rechts->addWidget(Grid3, 1);
    rechts->addWidget(protokollTitel);
    rechts->addWidget(Text1, 1);
    rechts->addWidget(ProgressBar1);
    l->addLayout(rechts, 0, 1, 2, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(xpButton2);
    knoepfe->addWidget(xpButton6);
    knoepfe->addStretch(1);
    knoepfe->addWidget(xpButton3);
    knoepfe->addWidget(xpButton1);
    l->addLayout(knoepfe, 2, 0, 1, 2);
    l->setColumnStretch(0, 1);
    l->setColumnStretch(1, 1);
    l->setRowStretch(0, 1);
    l->setRowStretch(1, 1);
    setFixedSize(twipsZuPixel(12600), twipsZuPixel(8400));

    // Load: the registry as the chooser's list shows it.
    try {
        verwaltung_ = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        Grid1->setRecordset(verwaltung_.openRecordset(QStringLiteral("SELECT * from Datenbanken"), dao::dbOpenDynaset));
        Grid1->LoadLayout(kApp, kSection, kKey);
        Grid1->setColumnVisible(1, false);
        Grid1->Refresh();
        // Names and kinds whole; a wider stored width stays.
        for (int c : {1, 2}) {
            QHeaderView* kopf = Grid1->view()->horizontalHeader();
            const int vorher = kopf->sectionSize(c);
            Grid1->view()->resizeColumnToContents(c);
            kopf->resizeSection(c, std::max(vorher, kopf->sectionSize(c)));
        }
        Grid1->setRow(1);
    } catch (const Error&) {
        platform::log::verschluckt("Datensätze des Archivs anzeigen");
    }

    connect(Grid1, &platform::grid::DataGrid::HeaderClick, this, [this](int c) { Grid1->SortByColumn(c); });
    connect(xpButton2, &QPushButton::clicked, this, [this] { analysieren(); });
    connect(xpButton6, &QPushButton::clicked, this, [this] { komprimieren(); });
    connect(xpButton3, &QPushButton::clicked, this, [this] { Text1->clear(); });
    connect(xpButton4, &QPushButton::clicked, this, [this] { bereinigen(); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { befundZeigen(false); });
    connect(xpButton1, &QPushButton::clicked, this, [this] { accept(); });
}

Wartung::~Wartung() {
    Grid1->setRecordset({});
    Grid2->setRecordset({});
    archiv_.close();
    verwaltung_.close();
    dao::closeAll(this);
}

Wartung::Zeile Wartung::aktuelleZeile() const {
    Zeile z;
    const long r = Grid1->Row();
    if (r < 1) return z;
    const QList<QVariant> w = Grid1->rowValues(r);
    if (w.size() < 3) return z;
    z.suchpfad = w[0].toString();
    z.name = w[1].toString();
    z.typ = w[2].toString();
    z.gueltig = true;
    return z;
}

void Wartung::protokoll(const QString& zeile, bool immerNeueZeile) {
    QString t = Text1->toPlainText();
    if (immerNeueZeile || !t.isEmpty()) t += QLatin1Char('\n');
    Text1->setPlainText(t + zeile);
}

void Wartung::befundZeigen(bool an) {
    sevFrame3->setVisible(an);
    if (an) sevFrame3->raise();
    xpButton2->setVisible(!an);
    xpButton6->setVisible(!an);
}

void Wartung::datensaetzeZeigen() {
    Grid2->setRecordset({});
    dao::Recordset rs;
    {
        // Rows are read as they are drawn: an archive of any size.
        dao::NurSchluessel nurSchluessel;
        rs = archiv_.openRecordset(QStringLiteral("SELECT * from Archivdaten"), dao::dbOpenSnapshot, {}, this);
    }
    Grid2->setRecordset(rs);
    Grid2->fitColumns(Grid2->width() / 2);
}

void Wartung::analysieren() {
    const Zeile z = aktuelleZeile();
    if (!z.gueltig) return;
    if (!core::fZugriffErlaubt(z.name)) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank."), vbExclamation,
               QStringLiteral("Zugriff verweigert"));
        Grid1->setRow(0);
        return;
    }
    if (istMail(z.typ)) {
        MsgBox(QStringLiteral("Mail-Archiv - Es ist keine Wartung erforderlich."), vbInformation,
               QStringLiteral("Abbruch"));
        return;
    }
    const QString datei = imOrdner(z.suchpfad, z.name + QStringLiteral(".mdb"));
    if (!QFileInfo(datei).isFile()) {
        ergebnisVerwerfen();
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Die Datenbankdatei wurde nicht gefunden.") + vbCrLf + QDir::toNativeSeparators(datei),
               vbCritical, QStringLiteral("Datenbank nicht gefunden!"));
        return;
    }
    if (fSchreibgeschuetzt(datei)) {
        MsgBox(mitSchreibschutzgrund(
                   QStringLiteral("Bei schreibgeschützten Archiven (CD/DVD) ist eine Wartung nicht möglich. "), datei),
               vbExclamation, QStringLiteral("Abbruch"));
        return;
    }
    try {
        Sanduhr s;
        name_ = z.name;
        datei_ = datei;
        Grid2->setRecordset({});
        archiv_.close();
        dao::OpenOptions o;
        o.owner = this;
        archiv_ = dao::openDatabase(datei, core::archivkennwort(), o);
        datensaetzeZeigen();
        QList<long> befund;
        if (z.typ != QLatin1String("Extern")) {
            ProgressBar1->setValue(0);
            ProgressBar1->setVisible(true);
            if (Grid2->Rows() > 1) ProgressBar1->setMaximum(static_cast<int>(Grid2->Rows()));
            Grid3->Clear(true);
            Grid3->AddColumn(QStringLiteral("FText"), QStringLiteral("Beschreibung"), 4000);
            Grid3->AddColumn(QStringLiteral("0"), QStringLiteral("Doc-ID"), 2200);
            Archivort ort;
            ort.dbDatei = datei;
            Dokumentspeicher_pruefen(ort, core::archivkennwort());
            befund = Datensaetze_ohne_Dokument(archiv_, datenDatZu(datei), core::archivkennwort(),
                                               [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); });
            for (long id : befund) Grid3->AddRow(kFehlertext + QLatin1Char('\t') + QString::number(id));
        }
        befund_ = befund;
        ProgressBar1->setVisible(false);
        if (befund.isEmpty())
            protokoll(QStringLiteral("Keine Fehler gefunden - ") + name_, false);
        else
            protokoll(QString::number(befund.size()) + QStringLiteral(" Fehler gefunden - ") + name_, false);
        if (!befund.isEmpty()) befundZeigen(true);
    } catch (const Error& e) {
        // A damaged file or a wrong key: nothing of a half analysis stays
        // for a cleaning to act on.
        ergebnisVerwerfen();
        mauszeigerZuruecksetzen();
        Fehlermeldung(e.number(), platform::fehlerMeldung(e), vbCritical, "Fehler");
    }
}

void Wartung::ergebnisVerwerfen() {
    Grid2->setRecordset({});
    archiv_.close();
    befund_.clear();
    name_.clear();
    datei_.clear();
    if (Grid3->Cols() > 0) Grid3->Clear(false);
    ProgressBar1->setVisible(false);
}

void Wartung::bereinigen() {
    if (datei_.isEmpty()) return;
    try {
        Sanduhr s;
        Grid2->setRecordset({});
        Datensaetze_ohne_Dokument_loeschen(datei_, core::archivkennwort(), befund_, core::wiedervorlageMdb());
        befund_.clear();
        Grid3->Clear(false);
        if (archiv_.isOpen()) datensaetzeZeigen();
        protokoll(QStringLiteral("Fehlerbereinigung durchgeführt - ") + name_, true);
        befundZeigen(false);
    } catch (const Error& e) {
        // It deletes records: a cleaning that did not happen must not look done.
        mauszeigerZuruecksetzen();
        Fehlermeldung(e.number(), platform::fehlerMeldung(e), vbCritical, "Fehler");
        try {
            if (archiv_.isOpen()) datensaetzeZeigen();
        } catch (const Error&) {
            platform::log::verschluckt("Datensätze nach der fehlgeschlagenen Bereinigung anzeigen");
        }
    }
}

void Wartung::komprimieren() {
    const Zeile z = aktuelleZeile();
    if (!z.gueltig) return;
    const QString datei = imOrdner(z.suchpfad, z.name + QStringLiteral(".mdb"));
    // The record list must let go of the file while it is replaced.
    const bool gezeigt =
        archiv_.isOpen() && QFileInfo(datei).canonicalFilePath() == QFileInfo(datei_).canonicalFilePath();
    if (gezeigt) {
        Grid2->setRecordset({});
        archiv_.close();
    }
    fDatenbankKomprimieren(datei);
    if (gezeigt) {
        try {
            dao::OpenOptions o;
            o.owner = this;
            archiv_ = dao::openDatabase(datei_, core::archivkennwort(), o);
            datensaetzeZeigen();
        } catch (const Error&) {
            platform::log::verschluckt("Archiv nach dem Komprimieren wieder öffnen");
        }
    }
}

}  // namespace archives
