// The capture form's way through the inbox: the shown document filed as a
// record, skipped, the inbox read again, the capture ended.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "archives/Archivformat.h"
#include "capture/Bildanzeige.h"
#include "capture/BildanzeigeIntern.h"
#include "capture/Eingabefilter.h"
#include "capture/Erfassung.h"
#include "capture/Externablage.h"
#include "capture/Leistenbilder.h"
#include "capture/Texterkennung.h"
#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/MMedia.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "core/Wiedervorlage.h"
#include "intake/BrowsePostkorb.h"
#include "intake/Stapeldatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Seitenbefehle.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture {

namespace dao = platform::dao;
using platform::Error;
using namespace platform::ui;
using namespace intern;

// --- Saving -----------------------------------------------------------------

namespace {

// The copies in TEMP of the document done with (a container's page, the
// pages read for its full text): the document in the clear.
void Tempkopien_entfernen() {
    // QFile::remove just returns false when there is no such file, and the result is not used, so
    // this may also be called for a document that left no copy.
    QFile::remove(QDir(core::tempOrdner()).filePath(QStringLiteral("dummy.pic")));
    Erkennungsdateien_entfernen();
}

}  // namespace

// Files the document, then moves on, in two separate try blocks. When speichern returns false,
// nothing moves on and the typed fields stay for correction.
void Bildanzeige::xpButton2_Click() {
    try {
        if (!speichern()) return;
    } catch (...) {
        // speichern shows the progress frame for a container; after an exception it would
        // otherwise stay on the form.
        frame1_->hide();
        fehlerMelden(vbExclamation);
        return;
    }
    // Next document, or the question at the end of the inbox.
    try {
        // speichern has read the list again and set the index to 0, so this shows the first file
        // still offered.
        Postkorbdatei_anzeigen();
        fokusErstesFeld();
        // The splitter's place is in pixels, SizeControls gets twips: 300 pixels become 4500.
        double x = tw(imgSplitter_->x());
        SizeControls(x);
        if (!mainwindow::globDokumentGeladen) {
            mauszeigerZuruecksetzen();
            if (MsgBox(QStringLiteral("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?"),
                       vbYesNo | vbExclamation, QStringLiteral("Erfassung beenden?")) == vbYes) {
                Dateien_schliessen();
                hauptfenster()->Erfassen_einfaerben();
                erfassungBeenden();
                return;
            }
        }
        mauszeigerZuruecksetzen();
        // The index fields are emptied only here, after the next document has been shown; notes
        // and full text were already cleared in speichern.
        for (int i = 1; i < text1_.size(); ++i) text1_[i]->clear();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

// Returns false if the document is refused before a record is written, and true once the record
// stands, even if the inbox file could not be deleted. Other failures leave as exceptions for
// xpButton2_Click. The order matters: checks and field conversion first, then reading the file,
// writing the record, deleting the inbox file, and last resetting the form.
bool Bildanzeige::speichern() {
    nSeite = 1;
    if (!unlesbar_.isEmpty()) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden und wird nicht archiviert.\r\n"
                              "Bitte überspringen Sie sie.")
                   .arg(unlesbar_),
               vbExclamation, QStringLiteral("Fehler"));
        return false;
    }
    if (!angezeigt_) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Es ist kein Dokument für die Archivierung vorhanden!"), vbExclamation,
               QStringLiteral("Fehler"));
        return false;
    }
    // blattzahl is set to 0 after a document has been filed, so a second call before another one
    // is shown is turned away here at the latest.
    if (dok_.blattzahl <= 0) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Es ist kein Dokument für die Archivierung vorhanden!"), vbExclamation,
               QStringLiteral("Fehler"));
        return false;
    }
    QString alle;
    // One character in one field is enough, and a blank counts too, since nothing is trimmed. The
    // notes in text2_ are left out, as the message says.
    for (int i = 1; i < text1_.size(); ++i) alle += text1_[i]->text();
    if (alle.isEmpty()) {
        MsgBox(QStringLiteral("Leere Datensätze können nicht gespeichert werden. \r\n"
                              "Es muss außer dem Notizfeld mindestens ein weiteres Feld ausgefüllt sein. "),
               vbExclamation, QStringLiteral("Fehler"));
        return false;
    }
    if (!Wiedervorlage_bereit()) return false;
    Sanduhr sanduhr;
    const QString datenDat = archives::datenDatZu(archiv_.dbDatei);
    // A limit of 0 or less switches the check off. It comes before the text recognition and the
    // reading of the pages, so that work is not done for a full store.
    if (archivMaximalSize_ > 0 && fSpeicherendeErreicht(datenDat, archivMaximalSize_)) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Die Maximalgröße des eingestellten Plattenplatzes ist erreicht.\r"
                              "Es kann keine Dokument mehr gespreichert werden.\r"
                              "Bitte legen Sie eine neue Datenbank an."),
               vbCritical, QStringLiteral("Speicherende erreicht"));
        return false;
    }

    // Reports its own failures; the record is filed with what Text3 holds.
    if (core::globVolltexterkennung == 1) Volltext_erkennen();

    archives::Datensatz d;
    const bool extern_ = archiv_.datenbanktyp == QLatin1String("Extern");
    for (int p = 0; p < anzahlFelder(); ++p) {
        // Field p sits in box p + 1, because the boxes count from 1.
        QLineEdit* box = text1_[p + 1];
        // The box's own type: another window may have rebuilt globFeldtypen for its archive.
        const QString typ = box->property("feldtyp").toString();
        // The external store's save takes no empty date for today.
        const core::Feldumwandlung u = core::Feld_umwandeln(typ, box->text(), !extern_);
        // The first value that cannot be converted ends the saving with the focus in its box;
        // nothing has been written to the archive yet.
        if (u.fehler != core::Feldumwandlung::Keiner) {
            Feld_ablehnen(box, u.fehler);
            return false;
        }
        // The converted form is written back so the user sees what is filed; plain text stays as
        // it was typed.
        if (typ != QLatin1String("Text")) box->setText(u.text);
        // Each box goes into its own column; fields without a box stay Null.
        const int pos = box->property("position").toInt();
        while (d.werte.size() <= pos) d.werte.append(QVariant());
        // The list has been grown to reach this column. With an empty list and position 4, five
        // Nulls are appended and the last is replaced, so columns 0 to 3 stay Null until a box
        // fills them.
        d.werte[pos] = u.wert;
    }
    // The form's own type and count: another window may have set the shared ones for its record.
    d.docTyp = dok_.docTyp.isEmpty() ? QStringLiteral("STP") : dok_.docTyp;
    d.notizen = text2_->toPlainText();
    d.blattzahl = dok_.blattzahl;
    d.zeitstempel = platform::text::datumZeitText(platform::text::jetzt());
    d.benutzer = core::globBenutzerID;
    if (core::globVolltexterkennung == 1) d.volltext = text3_->toPlainText();

    // Name and path are fixed now: further down the list is read again and the index set to 0,
    // after which aktuelleDatei would name another file.
    const QString name = aktuelleDatei();
    const QString pfad = core::globPostkorb + QLatin1Char('/') + name;
    // A leading @ marks a container whose pages are filed one by one.
    const bool stapel = name.startsWith(QLatin1Char('@'));
    // The file as it is read: only this one is deleted after the commit, and
    // the record remembers it, so that after a crash before the delete it is
    // not filed a second time.
    const core::Dateikennung kennung = core::fDateikennung(pfad);
    std::optional<archives::Postkorbherkunft> herkunft = archives::Postkorbherkunft_von(pfad);
    // A negative size means the origin could not be taken from the file; the record is then filed
    // without one.
    if (herkunft->groesse < 0) herkunft.reset();
    QList<QByteArray> seiten;
    if (stapel) {
        // Centred in the form: at a form width of 1000 and a frame width of 400 the frame starts
        // at 300.
        frame1_->move((width() - frame1_->width()) / 2, (height() - frame1_->height()) / 2);
        progressBar1_->setMaximum(int(dok_.blattzahl));
        progressBar1_->setValue(0);
        frame1_->show();
        frame1_->raise();
        // Drawn at once, because the reading that follows runs in this thread and lets no queued
        // paint event through.
        repaint();
        seiten = Dokumentinhalt(pfad, true);
        const QList<intake::StapelSeite> lage = intake::Stapeldatei_Seiten(pfad);
        // The position of the last page, counted from 1: a start of 8192 gives 8193. An empty list
        // leaves the old value.
        if (!lage.isEmpty()) globSeitenPosition = static_cast<int32_t>(lage.last().anfang + 1);
    } else {
        // The player lets go of the file before it is read or copied, and so also before it is
        // deleted below.
        if (dok_.istMultimedia) {
            core::MMStop();
            core::MMClose();
        }
        // The external store copies the file itself.
        if (!extern_) seiten = Dokumentinhalt(globPostkorbdatei, false);
    }

    // The shared values are set before the follow-up entry is built, because
    // Wiedervorlage_ausGlobals takes its content from them. The archive's own details are then put
    // in from archiv_.
    core::globNotizen = d.notizen;
    core::globStichwort = text8_->text();
    core::globDocTyp = d.docTyp;
    core::globBlattzahl = d.blattzahl;
    std::optional<core::Wiedervorlageeintrag> wv;
    // Without the tick wv stays empty, and the record is filed without a follow-up entry.
    if (sevCheck5_->isChecked()) {
        wv = core::Wiedervorlage_ausGlobals();
        wv->dbDatei = archiv_.dbDatei;
        wv->dbName = archiv_.dbName;
        wv->datenbanktyp = archiv_.datenbanktyp;
        wv->ablagelaufwerk = core::ablagelaufwerkFuerEintrag(archiv_.ablageLaufwerk);
    }

    archives::Speicherzusatz zusatz = Speicherzusatz_fuer(wv, globSpeicherpruefpunkt, herkunft);
    if (stapel) {
        // The bar follows the pages as they are written; the work runs here,
        // so the bar is painted at once.
        zusatz.seiteGeschrieben = [this](int n) {
            progressBar1_->setValue(n);
            progressBar1_->repaint();
        };
    }
    // The external store gets the file's path, and pages only for a container; the other archive
    // gets the pages in both cases. If either call throws, the delete below is not reached and the
    // document stays in the inbox.
    const long docId =
        extern_ ? Extern_speichern(verbindung_, archiv_, core::archivkennwort(), d, globPostkorbdatei,
                                   stapel ? seiten : QList<QByteArray>{}, zusatz)
                : archives::Datensatz_speichern(verbindung_, archiv_, core::archivkennwort(), d, seiten, zusatz);
    frame1_->hide();
    Tempkopien_entfernen();

    // Committed: only now the inbox file goes.
    if (!stapel && !dok_.istBild && !dok_.istFremdformat && !dok_.istMultimedia) browserEntladen();
    // A delete function set in globPostkorbLoeschen takes the place of the usual one. Both get the
    // identity read before the pages were, so a file put there since under the same name is not
    // taken for the filed one.
    const core::Loeschergebnis loeschung =
        globPostkorbLoeschen ? globPostkorbLoeschen(pfad, kennung) : core::fDateiLoeschenWennGleich(pfad, kennung);
    // A replaced file counts as dealt with here: it is a new document and must not land in
    // nichtGeloescht_, which would keep it from being offered.
    const bool geloescht = loeschung != core::Loeschergebnis::Fehlgeschlagen;
    // Filed but left in the inbox: never offered again while the form is open.
    if (!geloescht) nichtGeloescht_ << name;

    core::globDocID = docId;
    // The tick holds for one document and is not carried over to the next.
    if (wv) sevCheck5_->setChecked(false);
    text2_->clear();
    text3_->clear();
    core::LetzteDB_speichern(archiv_.dbDatei);
    dok_.blattzahl = 0;
    core::globBlattzahl = 0;
    // From here the form is put back to the start of the inbox; the caller shows the next
    // document.
    globDokumentIndex = 0;
    seiteSetzen(1);
    File1_lesen();
    text4_->setText(QStringLiteral("1"));
    text5_->setText(QStringLiteral("1"));
    lead1_->FreeBitmap();
    lead1_->Repaint();
    // Both notices come after the form has been reset. The record is already filed, so neither
    // changes the result.
    if (loeschung == core::Loeschergebnis::Ersetzt) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Der Datensatz wurde gespeichert. Die Datei %1 wurde während der Archivierung ersetzt "
                              "und bleibt im Postkorb.")
                   .arg(name),
               vbInformation, QStringLiteral("Hinweis"));
    }
    // The record stands: say so, and go on with the next document.
    if (!geloescht) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(
            75,
            platform::fehlerText(Error(75, QStringLiteral("Der Datensatz wurde gespeichert, die Datei %1 kann aber "
                                                          "nicht aus dem Postkorb gelöscht werden.")
                                               .arg(name))),
            vbExclamation, QStringLiteral("Fehler"));
    }
    return true;
}

// Shows the message that fits the kind of failure and then puts the cursor into the refused box.
// Only the range message needs the field's name and type, which the box carries as properties.
void Bildanzeige::Feld_ablehnen(QLineEdit* box, int fehler) {
    mauszeigerZuruecksetzen();
    switch (fehler) {
    case core::Feldumwandlung::Datum: core::Datum_ablehnen(); break;
    case core::Feldumwandlung::Betrag: core::Betragsform_ablehnen(); break;
    case core::Feldumwandlung::Ueberlauf:
        core::Bereich_ablehnen(box->property("feldname").toString(), box->property("feldtyp").toString());
        break;
    default: {
        // What the key filter would have refused: its message.
        const Tastenentscheid t = Typmeldung(box->property("feldtyp").toString());
        MsgBox(t.meldung, vbInformation, t.titel);
        break;
    }
    }
    box->setFocus();
}

// --- Skip, reset, end -------------------------------------------------------

void Bildanzeige::xpButton3_Click() {
    // Passes the current file over and shows the next one. Past the end of the list it resets the
    // inbox instead, which brings back the files passed over by choice.
    try {
        sanduhr(true);
        if (!text3_->isHidden()) text3_->clear();
        nSeite = 1;
        text4_->setText(QStringLiteral("1"));
        // With an empty list there is nothing to pass over, and aktuelleDatei would throw.
        if (globDokumentIndex < file1_->count()) {
            const QString name = aktuelleDatei();
            // The flag keeps a file that could not be read apart from one skipped by choice;
            // xpButton8_Click drops only the latter from the passed-over entries.
            uebergehen(name, name == unlesbar_);
            ++globDokumentIndex;
        }
        seiteSetzen(1);
        text4_->setText(QStringLiteral("1"));
        core::MMStop();
        core::MMClose();
        // The index has already moved on: with three files, skipping the last takes it from 2 to
        // 3, which is greater than 2. An empty list arrives here as well, with 0 greater than -1.
        if (globDokumentIndex > file1_->count() - 1) {
            mauszeigerZuruecksetzen();
            MsgBox(QStringLiteral("Es befindet sich kein weiteres Dokument im Postkorb.\r\n"
                                  "Der Postkorb-Reset erfolgt jetzt automatisch."),
                   vbInformation, QStringLiteral("Kein weiteres Dokument"));
            // The index is still 0 only if the list was empty, and then there is nothing to go
            // back to.
            if (globDokumentIndex > 0)
                xpButton8_Click();
            else
                mainwindow::globDokumentGeladen = false;
            // Only files that cannot be shown are left.
            if (!mainwindow::globDokumentGeladen && ausgelassen_ > 0) erfassungBeendenFragen();
            return;
        }
        // The old document is released before its copies are removed and the next one is shown.
        browserEntladen();
        Tempkopien_entfernen();
        Postkorbdatei_anzeigen();
        double x = tw(imgSplitter_->x());
        SizeControls(x);
        // Fitted after SizeControls, because the zoom depends on the size the picture area has
        // just been given.
        if (dok_.istBild && lead1_->hatBitmap()) bildEinpassen();
        mauszeigerZuruecksetzen();
        fokusErstesFeld();
        if (!mainwindow::globDokumentGeladen) erfassungBeendenFragen();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

// Answering No leaves the form open as it is.
void Bildanzeige::erfassungBeendenFragen() {
    mauszeigerZuruecksetzen();
    if (MsgBox(QStringLiteral("Es befindet sich kein weiteres Dokument im Postkorb.\r"
                              "Soll die Erfassung beendet werden?"),
               vbYesNo | vbExclamation, QStringLiteral("Erfassung beenden?")) == vbYes) {
        // The open files are closed before the form itself goes.
        Dateien_schliessen();
        erfassungBeenden();
    }
}

// Starts the inbox again from its first file. It is also called at the end of the list and after
// the tool bar's browse and save commands. Failures are reported here and not passed on, so those
// callers carry on after it.
void Bildanzeige::xpButton8_Click() {
    try {
        sanduhr(true);
        if (!text3_->isHidden()) text3_->clear();
        nSeite = 1;
        text4_->setText(QStringLiteral("1"));
        // The document is let go first, then its copies in TEMP are removed.
        dokumentFreigeben();
        Tempkopien_entfernen();
        // From the first file again: what was passed over by choice comes
        // back, what could not be shown stays passed over.
        uebersprungen_.removeIf([](const auto& e) { return !e.value().unlesbar; });
        // Read after the passed-over entries have been thinned out, so that the files released
        // there can be listed again.
        File1_lesen();
        globDokumentIndex = 0;
        seiteSetzen(1);
        text4_->setText(QStringLiteral("1"));
        lead1_->FreeBitmap();
        Postkorbdatei_anzeigen();
        double x = tw(imgSplitter_->x());
        SizeControls(x);
        if (dok_.istBild && lead1_->hatBitmap()) {
            bildEinpassen();
            fokusErstesFeld();
        }
        mauszeigerZuruecksetzen();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

// Ends the state that the paste command in Leistenbefehl sets up: the inbox is read again, the
// save button returns in place of this one, and the first file is shown.
void Bildanzeige::xpButton9_Click() {
    try {
        File1_lesen();
        xpButton2_->show();
        xpButton9_->hide();
        globDokumentIndex = 0;
        Postkorbdatei_anzeigen();
        if (lead1_->hatBitmap()) bildEinpassen();
    } catch (...) {
        fehlerMelden(vbExclamation);
    }
}

void Bildanzeige::xpButton7_Click() {
    // The form closes only if the main window could colour its capture command; otherwise the
    // message appears and the form stays open.
    if (!hauptfenster()->Erfassen_einfaerben()) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Es ist ein Problem mit dem Postkorb-Pfad aufgetreten. Bitte Postkorb neu anlegen."),
               vbCritical, QStringLiteral("Fehler"));
        return;
    }
    erfassungBeenden();
}

void Bildanzeige::erfassungBeenden() {
    // As an MDI child the form has the sub window as its parent, and that is what gets closed.
    // qobject_cast gives null for another parent or none, and then the form closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

}  // namespace capture
