/*
 * Carries out the buttons of the hit lists: all records, note, time stamp, printing and, in the
 * floating list, deleting. Trefferbefehle_verbinden finds the buttons by object name and ties each
 * click to its host; the commands work on the host's own Archivort and not on the current archive.
 * The order of steps matters most in Datensatz_loeschen, which keeps the archive, the follow-up
 * database and the stored files in step: everything stays reversible until the archive has
 * committed, and only then are the files removed and the follow-up entries committed.
 */
#include "search/Trefferbefehle.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Session.h"
#include "core/Wiedervorlage.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/ui/Ui.h"
#include "search/Suchabfrage.h"
#include "search/Treffer.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "search/Zeitstempel.h"

namespace search {

namespace dao = platform::dao;
namespace ui = platform::ui;
using platform::Error;
using platform::grid::DataGrid;

namespace {

void fehlerMelden(const Error& e) {
    ui::Fehlermeldung(e.number(), platform::fehlerMeldung(e), ui::vbExclamation, "Fehler");
}

// The name must exist below wurzel; a debug build stops at the assertion when a button was renamed
// in the form only.
QPushButton* knopf(QWidget& wurzel, const char* name) {
    auto* k = wurzel.findChild<QPushButton*>(QLatin1String(name));
    Q_ASSERT(k);
    return k;
}

// The system columns of a document archive, shown by "Alles" only while
// the host's "Versteckte Felder mit ausgeben" is ticked.
void allesSpalten(DataGrid& grid, Trefferhost host, bool versteckte, const QString& datenbanktyp) {
    if (!istMailarchiv(datenbanktyp)) {
        for (const QString& f : archives::systemfelder()) Spalte_zeigen(grid, f, versteckte);
        return;
    }
    // Both callers come here after LoadLayout, so these settings override the visibility a stored
    // layout brings. The mail body is hidden in either host; the list adds Gesendet, the panel
    // MailTyp.
    Spalte_zeigen(grid, QStringLiteral("Mailinhalt"), false);
    const QStringList sichtbar = host == Trefferhost::Liste ? QStringList{"Datum", "Uhrzeit", "Gesendet"}
                                                            : QStringList{"MailTyp", "Datum", "Uhrzeit"};
    for (const QString& f : sichtbar) Spalte_zeigen(grid, f, true);
}

// Only direct children are searched, so the caller must pass the widget that holds the export
// block itself. Without one the hidden fields stay hidden.
bool versteckteFelder(QObject& wurzel) {
    const auto* e = wurzel.findChild<Trefferexport*>(QString(), Qt::FindDirectChildrenOnly);
    return e && e->versteckteFelder();
}

}  // namespace

// Mails come newest first, by date and then by time; a document archive gets no order of its own.
QString Allesabfrage(const QString& datenbanktyp) {
    return istMailarchiv(datenbanktyp) ? QStringLiteral("SELECT * from Archivdaten Order by Datum DESC, Uhrzeit DESC")
                                       : QStringLiteral("SELECT * from Archivdaten");
}

// ---------------------------------------------------------------------------
// All records

void Trefferliste::Alles() {
    try {
        const QString sql = Allesabfrage(ort_.datenbanktyp);
        abfrage_ = sql;
        // A text of the program's own: it runs on this list's connection.
        Suchauftrag_setzen({sql, sql, {}, false});
        // The old recordset is let go before the connection it may read through is closed;
        // Suche_oeffnen then gets the same lese_ for the new query.
        rs_ = {};
        lese_.close();
        rs_ = Suche_oeffnen(db_, globSuchSQL, ort_.dbDatei, core::archivkennwort(), &lese_);
        grid1_->setRecordset({});
        // This call and SetRedraw(false) bracket the change of rows, layout and columns. The catch
        // block makes the closing call as well, so a failure does not leave the bracket open.
        grid1_->SetRedraw(true);
        grid1_->setRecordset(rs_);
        // The layout is stored per host and archive: for dbName "Rechnungen" the list uses
        // "DataGrid2Rechnungen" and the panel "DataGrid3Rechnungen".
        grid1_->LoadLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid2") + ort_.dbName,
                           QStringLiteral("GridWidth"));
        allesSpalten(*grid1_, Trefferhost::Liste, versteckteFelder(*this), ort_.datenbanktyp);
        grid1_->SetRedraw(false);
        grid1_->Refresh();
        setWindowTitle(Trefferlistentitel(ort_.dbName, grid1_->Rows(), 0, true));
        // Rows count from 1; an empty list is left without a current row.
        if (grid1_->Rows() > 0) grid1_->setRow(1);
    } catch (const std::exception&) {
        // The grid may be left empty.
        grid1_->SetRedraw(false);
    }
}

void Trefferpanel::Alles_anzeigen() {
    try {
        const QString sql = Allesabfrage(ort_.datenbanktyp);
        Suchauftrag_setzen({sql, sql, {}, false});
        // The old rows are released before archiv is asked for the connection, the same order as
        // when a search fills the panel.
        freigeben();
        // The panel's own connection, kept while the archive stays the same.
        dao::Database db = archiv(ort_);
        rs_ = Suche_oeffnen(db, globSuchSQL, ort_.dbDatei, core::archivkennwort(), &lese_);
        grid1_->SetRedraw(true);
        grid1_->setRecordset(rs_);
        grid1_->LoadLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid3") + ort_.dbName,
                           QStringLiteral("GridWidth"));
        // The panel's export block hangs on picture2, not on the panel, so the search for it
        // starts there.
        allesSpalten(*grid1_, Trefferhost::Panel, versteckteFelder(*picture2()), ort_.datenbanktyp);
        grid1_->SetRedraw(false);
        grid1_->Refresh();
    } catch (const std::exception&) {
        grid1_->SetRedraw(false);
    }
}

// ---------------------------------------------------------------------------
// Note and time stamp

void Notiz_zeigen(const DataGrid& grid, const archives::Archivort& ort) {
    if (istMailarchiv(ort.datenbanktyp)) {
        ui::MsgBox(QStringLiteral("Bei Mail-Archiven gibt es keine Notizen."), ui::vbInformation,
                   QStringLiteral("Hinweis"));
        return;
    }
    ui::Sanduhr sanduhr;
    const QVariantMap z = Aktuelle_zeile(grid);
    // No current row: there is no note to show.
    if (z.isEmpty()) return;
    // The record the note belongs to, so the window can write it back.
    QVariantMap notiz{{QStringLiteral("Notizen"), z.value(QStringLiteral("Notizen")).toString()}};
    // Without a DocID only the text is handed over, and the window learns nothing of the record it
    // came from.
    if (z.contains(QStringLiteral("DocID"))) {
        notiz.insert(QStringLiteral("DocID"), z.value(QStringLiteral("DocID")));
        notiz.insert(QStringLiteral("DBDatei"), ort.dbDatei);
        notiz.insert(QStringLiteral("DBName"), ort.dbName);
        notiz.insert(QStringLiteral("Datenbanktyp"), ort.datenbanktyp);
        notiz.insert(QStringLiteral("AblageLaufwerk"), ort.ablageLaufwerk);
        notiz.insert(QStringLiteral("Schreibgeschuetzt"), ort.schreibgeschuetzt);
    }
    core::Fenster_oeffnen(QStringLiteral("Haftnotiz"), notiz);
}

// Only the floating list turns mail archives away with a message. In the panel, as with a missing
// row or field, the dialog opens with empty texts.
void Zeitstempel_zeigen(const DataGrid& grid, Trefferhost host, const archives::Archivort& ort) {
    if (host == Trefferhost::Liste && istMailarchiv(ort.datenbanktyp)) {
        ui::MsgBox(QStringLiteral("Bei Mail-Archiven gibt es keinen Zeitstempel."), ui::vbInformation,
                   QStringLiteral("Hinweis"));
        return;
    }
    const QVariantMap z = Aktuelle_zeile(grid);
    Zeitstempel d(host == Trefferhost::Liste ? QStringLiteral("Zeitstempel") : QStringLiteral("Zeitstempel2"),
                  z.value(QStringLiteral("Zeitstempel")).toString(), z.value(QStringLiteral("Benutzer")).toString(),
                  grid.window());
    ui::zeigeModal(d);
}

// ---------------------------------------------------------------------------
// Deleting a record

void Datensatz_loeschen(dao::Database& db, const archives::Archivort& ort, long docId,
                        const QString& wiedervorlageMdb) {
    // Checked first, before a file is attached, opened or moved.
    if (ort.schreibgeschuetzt) throw Error(dao::err::ReadOnly, dao::beschreibung(dao::err::ReadOnly));
    const QString alias = QStringLiteral("loeschdaten");
    // With the data file attached, one transaction on db covers both Archivdaten and the table
    // Dokumente in the other file.
    db.attach(archives::datenDatZu(ort.dbDatei), alias);
    // Detaches on each way out from here on, after rolling back a transaction that is still open.
    // Errors are logged and not passed on, because an exception leaving a destructor during
    // another one would end the program.
    struct Abhaengen {
        dao::Database& db;
        QString alias;
        ~Abhaengen() {
            try {
                if (db.transactionLevel() > 0) db.rollback();
                db.detach(alias);
            } catch (const std::exception&) {
                platform::log::verschluckt("Angehängtes Archiv lösen");
            }
        }
    } abhaengen{db, alias};
    const qlonglong id = docId;

    // The record's files in the external store.
    QStringList dateien;
    // Only this type has files to move; for the others the list stays empty and the file steps
    // below do nothing. The recordset lives inside this block, so it is gone before the attached
    // file is released.
    if (ort.datenbanktyp == QLatin1String("Extern")) {
        dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT Dateiname FROM %1.Dokumente WHERE SuchID = ?").arg(alias),
                             dao::dbOpenSnapshot, {id});
        for (; !rs.eof(); rs.moveNext()) {
            const QString name = rs.value(0).toString();
            // An empty name would make the path end at the folder, and the folder itself would be
            // moved aside.
            if (name.isEmpty()) continue;
            // The name comes from the database and becomes part of a path. A refused name ends the
            // deletion here, before anything has been changed.
            if (!archives::fNameSicher(name)) throw Error(52, QStringLiteral("Dateiname oder -nummer falsch"));
            dateien << archives::ablageOrdner(ort.ablageLaufwerk, ort.dbName, docId) + QLatin1Char('/') + name;
        }
    }

    // Follow-up entries: deleted now, committed only after the archive's commit.
    dao::Database wv;
    // Without a follow-up file wv stays closed, and each later step asks isOpen first.
    if (QFileInfo::exists(wiedervorlageMdb)) {
        dao::OpenOptions o;
        o.owner = db.owner();
        wv = dao::openDatabase(wiedervorlageMdb, core::archivkennwort(), o);
        core::Wiedervorlage_indexSichern(wv);
        // Opened outside the try block: if it fails, neither a row nor a file has been touched.
        wv.beginTrans();
    }
    QStringList beiseite;
    // Undoes what lies outside the archive's transaction: the files go back to their old names and
    // the follow-up entries return. Only of use until the archive has committed.
    const auto zurueck = [&] {
        for (const QString& d : beiseite) QFile::rename(d + QStringLiteral(".geloescht"), d);
        if (wv.isOpen() && wv.transactionLevel() > 0) wv.rollback();
    };
    try {
        // The archive file is part of the condition, so an entry for the same DocID in another
        // archive stays.
        if (wv.isOpen())
            wv.execute(QStringLiteral("DELETE FROM Wiedervorlage WHERE DocID = ? AND DBDatei = ?"), {id, ort.dbDatei});
        // Files are only moved aside until the rows are gone for good.
        for (const QString& d : dateien) {
            // A file that is already gone does not keep its record from being deleted.
            if (!QFileInfo::exists(d)) continue;
            const QString neben = d + QStringLiteral(".geloescht");
            // QFile::rename does not overwrite, so a file left under this name by an earlier run
            // would make the move fail.
            QFile::remove(neben);
            if (!QFile::rename(d, neben)) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
            // Noted only after the move has succeeded, so that zurueck renames exactly the files
            // that were moved.
            beiseite << d;
        }
        db.beginTrans();
        db.execute(QStringLiteral("DELETE FROM Archivdaten WHERE DocID = ?"), {id});
        db.execute(QStringLiteral("DELETE FROM %1.Dokumente WHERE SuchID = ?").arg(alias), {id});
        archives::Satzzubehoer_loeschen(db, docId);
        db.commitTrans();
    } catch (...) {
        // The rows come back first, then the files and the follow-up entries; the caller gets the
        // original error.
        if (db.transactionLevel() > 0) db.rollback();
        zurueck();
        throw;
    }
    // The archive has committed and there is no way back, so the files set aside can go.
    for (const QString& d : beiseite) QFile::remove(d + QStringLiteral(".geloescht"));
    if (wv.isOpen()) {
        try {
            wv.commitTrans();
        } catch (const Error& e) {
            // The record is gone at this point and cannot be restored, so the message says which
            // half succeeded. The other order would risk a living record that has lost its
            // follow-up entries.
            throw Error(
                e.number(),
                QStringLiteral("Der Datensatz wurde gelöscht, seine Wiedervorlage-Einträge nicht: ") + e.description());
        }
    }
}

void Trefferliste::Satz_loeschen() {
    grid1_->setAllowDelete(true);
    // "No" is the default button, so a hasty Enter deletes nothing.
    if (ui::MsgBox(QStringLiteral("Soll der markierte Datensatz wirklich unwideruflich gelöscht werden? "),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QStringLiteral("Warnung")) == ui::vbYes) {
        const QVariant docId = Aktuelle_zeile(*grid1_).value(QStringLiteral("DocID"));
        // Without a current row or a DocID nothing is deleted, and the grid is only refreshed.
        if (!docId.isNull()) {
            try {
                Datensatz_loeschen(db_, ort_, static_cast<long>(docId.toLongLong()), core::wiedervorlageMdb());
            } catch (const Error& e) {
                // Whatever failed, the list says so: a record that stays would look deleted otherwise.
                fehlerMelden(e);
            }
        }
    }
    grid1_->setAllowDelete(false);
    grid1_->Refresh();
    if (grid1_->Rows() > 0) grid1_->setRow(1);
}

// ---------------------------------------------------------------------------
// Printing

QStringList Druckzeilen(const QString& dbName, const QDate& heute, const QStringList& felder,
                        const QList<QVariant>& werte) {
    QStringList z{
        QString(),
        QStringLiteral("Archivausdruck: ") + dbName + QStringLiteral("  vom ") + platform::text::datumText(heute),
        QString(), QString(), QStringLiteral("Indexdaten:")};
    int notiz = -1;
    for (int i = 0; i < felder.size(); ++i)
        if (felder[i].compare(QStringLiteral("Notizen"), Qt::CaseInsensitive) == 0) {
            notiz = i;
            break;
        }
    // Only the columns before Notizen are listed as index data. With the fields Kunde, Notizen,
    // DocID, notiz is 1 and so is anzahl: Kunde is printed as a pair, the note follows in its own
    // part, and DocID is left out. Without a column Notizen all fields are listed and the note
    // stays empty.
    const int anzahl = notiz < 0 ? static_cast<int>(felder.size()) : notiz;
    // Each value beside its own field's name, wherever its column was moved.
    for (int i = 0; i < anzahl; ++i)
        z << felder[i] + QStringLiteral(": ") + platform::grid::anzeigetext(werte.value(i));
    z << QString() << QStringLiteral("Notiz:");
    const QString text = notiz < 0 ? QString() : werte.value(notiz).toString();
    // The pair \r\n stands first, so that a Windows line end counts as one break and not as two.
    // An empty note still yields one empty line.
    static const QRegularExpression umbruch(QStringLiteral("\r\n|\r|\n"));
    z << text.split(umbruch);
    return z;
}

// The first value before Notizen that is not blank names the print job: with "Rechnungen" and the
// values "" and "Muster 12" it is "Archivausdruck Rechnungen - Muster 12". Line breaks inside the
// value become single spaces. If all values are blank, the name ends after the archive's.
QString Druckname(const QString& dbName, const QStringList& felder, const QList<QVariant>& werte) {
    QString wert;
    for (int i = 0; i < felder.size() && wert.isEmpty(); ++i) {
        if (felder[i].compare(QStringLiteral("Notizen"), Qt::CaseInsensitive) == 0) break;
        wert = platform::grid::anzeigetext(werte.value(i)).simplified();
    }
    // A long value would make an unwieldy file name.
    if (wert.size() > 60) wert = wert.left(60).trimmed();
    return QStringLiteral("Archivausdruck ") + dbName + (wert.isEmpty() ? QString() : QStringLiteral(" - ") + wert);
}

// True only if the painter started, each new page came and the job could be ended.
bool Zeilen_drucken(QPrinter& drucker, const QStringList& zeilen) {
    QPainter p;
    if (!p.begin(&drucker)) return false;
    const QFont schrift(QStringLiteral("Arial"), 12);
    p.setFont(schrift);
    // Measured for the printer and not the screen, so that the line heights are in the same pixels
    // as hoehe and y.
    const QFontMetrics fm(schrift, &drucker);
    const int hoehe = drucker.pageLayout().paintRectPixels(drucker.resolution()).height();
    int y = 0;
    for (const QString& zeile : zeilen) {
        // Example: with hoehe 1000 and both height and spacing 60, the line at y 900 still fits
        // (960), the next one at 960 would reach 1020 and starts a new page. The test for y > 0
        // keeps a line taller than the page from being pushed on for ever.
        if (y > 0 && y + fm.height() > hoehe) {
            if (!drucker.newPage()) return false;
            y = 0;
        }
        // Long lines are not broken: the page cuts them off.
        p.drawText(0, y + fm.ascent(), zeile);
        // y is the top of a line; drawText wants the baseline, hence the ascent added above.
        y += fm.lineSpacing();
    }
    return p.end();
}

void Treffer_drucken(const DataGrid& grid, const archives::Archivort& ort) {
    if (!core::globRechtDrucken) {
        ui::MsgBox(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."),
                   ui::vbInformation, QStringLiteral("User-Status"));
        return;
    }
    if (istMailarchiv(ort.datenbanktyp)) {
        ui::MsgBox(QStringLiteral("Bei Mail-Archiven gibt es keine Notizen, die gedruckt werden können."),
                   ui::vbInformation, QStringLiteral("Hinweis"));
        return;
    }
    const long r = grid.Row();
    // Without a current record nothing is printed.
    if (r < 1) return;
    QStringList felder;
    // Captions and values are both taken in column order, so the same index means the same field
    // in Druckname and Druckzeilen.
    for (int c = 1; c <= grid.Cols(); ++c) felder << grid.columnCaption(c);
    const QList<QVariant> werte = grid.rowValues(r);
    QPrinter drucker(QPrinter::HighResolution);
    ui::DruckDialog d;
    d.alsStandard = true;
    d.dokument = Druckname(ort.dbName, felder, werte);
    // Cancelling the dialog ends the command before a page is begun.
    if (!ui::zeigeDruckDialog(drucker, d)) return;
    Zeilen_drucken(drucker, Druckzeilen(ort.dbName, platform::text::heute(), felder, werte));
}

// ---------------------------------------------------------------------------

void Trefferbefehle_verbinden(Trefferliste& liste) {
    DataGrid* g = liste.grid();
    // The host is the context object of each connection, so the connections end with it and the
    // captured reference is not used afterwards. The archive is asked for at the click, not here,
    // so a list refilled from another archive works on the right one.
    QObject::connect(knopf(liste, "xpButton4"), &QPushButton::clicked, &liste, [&liste] { liste.Alles(); });
    QObject::connect(knopf(liste, "xpButton5"), &QPushButton::clicked, &liste,
                     [g, &liste] { Notiz_zeigen(*g, liste.archivort()); });
    QObject::connect(knopf(liste, "xpButton6"), &QPushButton::clicked, &liste,
                     [g, &liste] { Zeitstempel_zeigen(*g, Trefferhost::Liste, liste.archivort()); });
    QObject::connect(knopf(liste, "xpButton13"), &QPushButton::clicked, &liste,
                     [g, &liste] { Treffer_drucken(*g, liste.archivort()); });
    QObject::connect(knopf(liste, "xpButton14"), &QPushButton::clicked, &liste, [&liste] { liste.Satz_loeschen(); });
}

void Trefferbefehle_verbinden(Trefferpanel& panel) {
    DataGrid* g = panel.grid();
    // The panel's buttons are looked up below this block only. Deleting is not offered here.
    QWidget& block = *panel.picture6();
    QObject::connect(knopf(block, "xpButton10"), &QPushButton::clicked, &panel, [&panel] { panel.Alles_anzeigen(); });
    QObject::connect(knopf(block, "xpButton9"), &QPushButton::clicked, &panel,
                     [g, &panel] { Notiz_zeigen(*g, panel.archivort()); });
    QObject::connect(knopf(block, "xpButton20"), &QPushButton::clicked, &panel,
                     [g, &panel] { Zeitstempel_zeigen(*g, Trefferhost::Panel, panel.archivort()); });
    QObject::connect(knopf(block, "xpButton19"), &QPushButton::clicked, &panel,
                     [g, &panel] { Treffer_drucken(*g, panel.archivort()); });
}

}  // namespace search
