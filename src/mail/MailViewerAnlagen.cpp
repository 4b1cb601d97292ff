// The mail viewer's attachment panel: the list of a "Mail" archive's
// attachments or the zip file of a "MailExtern" one, and their commands.
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QSaveFile>

#include <cerrno>

#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Tempdatei.h"
#include "core/clsFileOperations.h"
#include "mail/MailViewer.h"
#include "mail/Mailarchiv.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/shell/Shell.h"
#include "platform/text/Ansi.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Ui.h"
#include "platform/zip/Zip.h"

namespace mail {

namespace dao = platform::dao;
using namespace platform::ui;
using platform::Error;
using platform::text::vbCrLf;

namespace {

using platform::log::still;

// A null or invalid value gives no bytes and a binary value passes unchanged. Everything else is
// read as text and turned into ANSI bytes, because AInhalt is created as a memo field and an
// attachment can therefore arrive as a string.
QByteArray alsBytes(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<QByteArray>()) return v.toByteArray();
    return platform::text::toAnsi(v.toString());
}

}  // namespace

// --- attachments ----------------------------------------------------------

void MailViewer::panelZeigen(bool an) {
    Picture1->setVisible(an);
    Picture3->setVisible(an);
    // Called after both visibilities are set, so that the layout works from the new state.
    Form_Resize();
}

// Fills the panel by the kind of archive: "MailExtern" lists the entries of the mail's zip file,
// any other kind binds the mail's Anhang rows to the grid. An Error from either branch ends in the
// message below.
void MailViewer::xpButton2_Click() {
    try {
        if (datenbanktyp_ == QLatin1String("MailExtern")) {
            Grid1->setVisible(false);
            sevFrame1->setVisible(false);
            panelZeigen(true);
            int vorhanden = 0;
            core::Datei_vorhanden(zipDatei(), vorhanden);
            if (vorhanden != 1) {
                MsgBox(QStringLiteral("Die extern gespeicherten Anlagen wurden nicht gefunden!") + vbCrLf +
                           QStringLiteral("Bitte legen Sie den richtigen Datenträger ein."),
                       vbExclamation, QStringLiteral("Anlagen nicht gefunden"));
                // The panel was shown before the zip file was looked for, so it has to be hidden
                // again before leaving.
                xpButton5_Click();
                return;
            }
            // Emptied first, otherwise a second click would append the same entries again.
            lstZip->clear();
            lstZip->addItems(platform::zip::zipEintraege(zipDatei()));
            // zipEintragLesen works on the current item, so the first entry is chosen here. An
            // empty zip file leaves no current item, and the open and save commands then do
            // nothing.
            if (lstZip->count() > 0) lstZip->setCurrentRow(0);
            WebBrowser2->setVisible(true);
            Form_Resize();
            return;
        }
        // Unbound before the query, so that a mail without attachments, or an error below, does
        // not leave the rows of an earlier look in the grid.
        Grid1->setRecordset(dao::Recordset());
        // Opened on the first look at the attachments, kept while the window lives.
        if (!anhangDb_.isOpen()) {
            dao::OpenOptions o;
            o.exclusive = schreibgeschuetzt_;
            o.readOnly = schreibgeschuetzt_;
            // If opening throws, the assignment does not happen: anhangDb_ stays closed and the
            // next click tries again.
            anhangDb_ = dao::openDatabase(anhangdatei(dbDatei_), core::archivkennwort(), o);
        }
        // AID holds the ID of the mail a row belongs to; it is bound as a parameter, not written
        // into the SQL text.
        dao::Recordset rs = anhangDb_.openRecordset(QStringLiteral("SELECT * FROM Anhang WHERE AID = ?"),
                                                    dao::dbOpenSnapshot, {static_cast<qlonglong>(MailID)});
        if (rs.eof()) {
            MsgBox(QStringLiteral("Zu dieser Mail sind keine Anlagen vorhanden.  "), vbInformation,
                   QStringLiteral("Information"));
            return;
        }
        Grid1->setRecordset(rs);
        // SELECT * gives the columns AID, AName and AInhalt, counted from 1 here. Hiding 1 and 3
        // leaves the name and keeps the ID and the raw content out of sight. Another column order
        // in the table would hide the wrong ones.
        Grid1->setColumnVisible(1, false);
        Grid1->setColumnVisible(3, false);
        panelZeigen(true);
        // Row 1 exists because the empty result has returned above. Setting it gives the open and
        // save commands a chosen row at once.
        Grid1->setRow(1);
    } catch (const Error& e) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(e.number(),
                      QStringLiteral(" Es ist ein Fehler aufgetreten:") + vbCrLf + QString::number(e.number()) +
                          QLatin1Char(' ') + e.description(),
                      vbOKOnly);
    }
}

// Hides the panel without unbinding the grid or closing anhangDb_, so showing it again needs no
// new opening of the database.
void MailViewer::xpButton5_Click() { panelZeigen(false); }

// Common end of both ways to open an attachment, from the grid and from the zip list: writes a
// copy, refuses programs and scripts, and otherwise hands the copy to the desktop.
void MailViewer::anzeigen(const QString& name, const QByteArray& inhalt) {
    try {
        // The copies of this window lie in a folder of its own, under the
        // attachment's safe name, so the application sees the right type.
        const QString ordner = anlagenOrdner();
        if (!core::Tempordner_sichern(ordner)) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
        const QString kopie = ordner + QLatin1Char('/') + Anlagenname(name);
        // The copy must exist before the next checks, since both the test for a program and the
        // opening take its path and not its bytes.
        core::Tempdatei_anlegen(kopie, inhalt);
        Anlagenkopie = kopie;
        if (platform::shell::istAusfuehrbar(kopie)) {
            // A refused program does not stay behind in the folder; the user can still get it
            // through the save command.
            QFile::remove(kopie);
            MsgBox(QStringLiteral("Die Anlage ") + Anlagenname(name) +
                       QStringLiteral(" ist ein Programm oder Skript und wird nicht geöffnet.") + vbCrLf +
                       QStringLiteral("Sie können sie speichern und prüfen."),
                   vbExclamation, QStringLiteral("Hinweis"));
            return;
        }
        if (platform::shell::oeffnen(kopie)) return;
        // No program of the desktop takes its type: said, and saving offered.
        if (MsgBox(QStringLiteral("Es ist kein Programm eingerichtet, das die Anlage ") + Anlagenname(name) +
                       QStringLiteral(" öffnen kann.") + vbCrLf + QStringLiteral("Wollen Sie die Anlage speichern?"),
                   vbYesNo | vbExclamation, QStringLiteral("Hinweis")) == vbYes)
            speichernUnter(name, inhalt);
    } catch (const Error& e) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(e.number(),
                      QStringLiteral("Es ist folgender Fehler aufgetreten: ") + QString::number(e.number()) +
                          QStringLiteral(" - ") + e.description(),
                      vbExclamation, QStringLiteral("Fehler"));
    }
}

// True once the file is committed. A cancelled dialog gives false without a message, a failed
// write gives false after its message.
bool MailViewer::speichernUnter(const QString& name, const QByteArray& inhalt) {
    const QString pfad = core::clsFileOperations().ShowSave(this, Anlagenname(name), QString(), QString(), false, true);
    if (pfad.isEmpty()) return false;
    try {
        // The dialog has asked before a file there is replaced: the
        // attachment goes to exactly that path, the old file replaced only
        // once the new one is whole.
        errno = 0;
        // errno is cleared beforehand so that a value left by an earlier call is not reported as
        // this failure's cause; if it is still 0 afterwards, EIO stands in.
        QSaveFile f(pfad);
        // The chain stops at the first failure. After a short write commit() is not reached, and
        // the QSaveFile drops its temporary file and leaves the old one in place.
        if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size() || !f.commit())
            throw platform::dateifehler(errno != 0 ? errno : EIO);
    } catch (const Error& e) {
        Fehlermeldung(e.number(),
                      QStringLiteral("Es ist folgender Fehler aufgetreten: ") + QString::number(e.number()) +
                          QStringLiteral(" - ") + e.description(),
                      vbExclamation, QStringLiteral("Fehler"));
        return false;
    }
    MsgBox(QStringLiteral("Die Anlage wurde unter ") + pfad + QStringLiteral(" gespeichert.  "), vbInformation,
           QStringLiteral("Hinweis"));
    return true;
}

// The chosen attachment row's name and bytes; false when there is none.
bool MailViewer::anlageLesen(QString& name, QByteArray& inhalt) {
    dao::Recordset rs = Grid1->Recordset();
    // Rows count from 1, so a value below that means none is chosen.
    if (!rs.isOpen() || Grid1->Row() < 1) return false;
    still([&] {
        name = rs.value(QStringLiteral("AName")).toString();
        inhalt = alsBytes(rs.value(QStringLiteral("AInhalt")));
    });
    return true;
}

void MailViewer::xpButton3_Click() {
    QString name;
    QByteArray inhalt;
    if (anlageLesen(name, inhalt)) anzeigen(name, inhalt);
}

void MailViewer::xpButton4_Click() {
    QString name;
    QByteArray inhalt;
    if (anlageLesen(name, inhalt)) speichernUnter(name, inhalt);
}

// Saves the attachments of the whole grid into one chosen folder. A cancelled choice ends it
// silently.
void MailViewer::xpButton6_Click() {
    dao::Recordset rs = Grid1->Recordset();
    if (!rs.isOpen()) return;
    const QString ordner = core::clsFileOperations().SelectFolder(
        this, core::programmordner(), QStringLiteral("Verzeichnis zur Speicherung auswählen"));
    if (ordner.isEmpty()) return;
    try {
        for (long r = 1; r <= Grid1->Rows(); ++r) {
            // rs is read right after the row is set: the loop relies on the grid moving the record
            // behind it. Without this line each pass would save the same attachment. The grid is
            // left on its last row.
            Grid1->setRow(r);
            // Neither a file in the folder nor an earlier attachment of the same name is replaced.
            core::fDateiNeuSchreiben(
                ordner + QLatin1Char('/') + Anlagenname(rs.value(QStringLiteral("AName")).toString()),
                alsBytes(rs.value(QStringLiteral("AInhalt"))));
        }
    } catch (const Error& e) {
        // Files written before the failure stay in the folder, and the closing message is not
        // shown.
        Fehlermeldung(e.number(),
                      QStringLiteral("Es ist folgender Fehler aufgetreten: ") + QString::number(e.number()) +
                          QStringLiteral(" - ") + e.description(),
                      vbExclamation, QStringLiteral("Fehler"));
        return;
    }
    MsgBox(QStringLiteral("Alle Anlagen wurden im Verzeichnis ") + ordner + QStringLiteral(" gespeichert.  "),
           vbInformation, QStringLiteral("Hinweis"));
}

// The bytes of the chosen zip entry; false (after its message) when none
// is chosen or it cannot be read.
bool MailViewer::zipEintragLesen(QString& name, QByteArray& inhalt) {
    const QListWidgetItem* i = lstZip->currentItem();
    if (!i) return false;
    try {
        // Read from the zip file on each call, so a medium removed since the list was filled shows
        // up here as an Error.
        inhalt = platform::zip::zipLesen(zipDatei(), i->text());
    } catch (const Error& e) {
        Fehlermeldung(e.number(),
                      QStringLiteral("Es ist folgender Fehler aufgetreten: ") + QString::number(e.number()) +
                          QStringLiteral(" - ") + e.description(),
                      vbExclamation, QStringLiteral("Fehler"));
        return false;
    }
    // Set after the read has succeeded, so a failure leaves the caller's name untouched.
    name = i->text();
    return true;
}

void MailViewer::zipOeffnen() {
    QString name;
    QByteArray inhalt;
    if (zipEintragLesen(name, inhalt)) anzeigen(name, inhalt);
}

void MailViewer::zipSpeichern() {
    QString name;
    QByteArray inhalt;
    if (zipEintragLesen(name, inhalt)) speichernUnter(name, inhalt);
}

}  // namespace mail
