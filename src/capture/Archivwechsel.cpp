// The capture form's archive list: another archive for the next record,
// without leaving the form.
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "archives/Archivformat.h"
#include "archives/DBAuswahl.h"
#include "archives/Registrierung.h"
#include "capture/Bildanzeige.h"
#include "capture/BildanzeigeIntern.h"
#include "capture/Erfassung.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture {

namespace dao = platform::dao;
using namespace platform::ui;

void Bildanzeige::Combo1_Click() {
    const int k = combo1_->currentIndex();
    if (k < 0 || k >= DBNamen.size() || k >= DBPfade.size()) return;
    Archiv_wechseln(DBNamen[k], DBPfade[k]);
}

void Bildanzeige::Datenbank_wechseln() {
    // The chooser makes its row the current archive; the form takes it over
    // only through the checks of its own list, so a refused or cancelled
    // choice leaves the current archive as it was.
    const archives::Archivwahl vorher{true,
                                      core::globDatenbanktyp,
                                      core::globDBDatei,
                                      core::globSchreibgeschuetzt,
                                      core::globDBName,
                                      core::globTabelle,
                                      core::globAblageLaufwerk};
    archives::DBAuswahl dlg(intern::hauptfenster());
    const bool gewaehlt = zeigeModal(dlg) == QDialog::Accepted && !core::globAuswahlAbgebrochen;
    mauszeigerZuruecksetzen();
    if (!gewaehlt) return;
    const QString name = core::globDBName;
    const QString ordner = QFileInfo(core::globDBDatei).absolutePath();
    archives::Archivwahl_uebernehmen(vorher);
    Archiv_wechseln(name, ordner);
}

void Bildanzeige::Archiv_wechseln(const QString& name, const QString& ordner) {
    // The list shows the archive the boxes are built for.
    auto zurueck = [this] { combo1_->setCurrentIndex(combo1_->findText(label4_->text())); };

    if (!core::fZugriffErlaubt(name)) {
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank."), vbExclamation,
               QStringLiteral("Zugriff verweigert"));
        zurueck();
        return;
    }
    archives::Archivwahl wahl;
    Archivfelder felder;
    try {
        const QString art = archives::Archivart_ermitteln(ordner);
        if (art.startsWith(QLatin1String("Mail"))) {
            mauszeigerZuruecksetzen();
            MsgBox(QStringLiteral("Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.\r\n"
                                  "Bei Mailarchiven können keine Daten erfasst werden."),
                   vbExclamation, QStringLiteral("Hinweis"));
            zurueck();
            return;
        }
        // The name becomes part of the path.
        if (!archives::fNameSicher(name)) throw platform::Error(52, QStringLiteral("Dateiname oder -nummer falsch"));
        wahl = archives::Archivwahl_ermitteln(ordner, name, art);
        if (!wahl.gefunden) throw platform::Error(3024, QStringLiteral("Datei '%1' nicht gefunden.").arg(wahl.dbDatei));
        // The new archive is read before the old boxes go: a failure keeps
        // the form filing into the archive it was built for.
        archives::Archivort ort;
        ort.dbDatei = wahl.dbDatei;
        ort.dbName = wahl.dbName;
        ort.datenbanktyp = wahl.datenbanktyp;
        ort.ablageLaufwerk = wahl.ablageLaufwerk;
        ort.schreibgeschuetzt = wahl.schreibgeschuetzt;
        felder = Erfassungsfelder_lesen(verbindung_, ort, QStringLiteral("Archivdaten"), core::archivkennwort());
    } catch (const platform::Error& e) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(
            e.number(),
            QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden.\r\n%2").arg(name, platform::fehlerText(e)),
            vbExclamation, QStringLiteral("Fehler"));
        zurueck();
        return;
    }

    Sanduhr sanduhr;
    // The boxes of the old archive go, and the notes with them.
    if (text1_.size() > 1) {
        for (int i = int(text1_.size()) - 1; i >= 1; --i) delete text1_.takeAt(i);
        for (int i = int(label1_.size()) - 1; i >= 1; --i) delete label1_.takeAt(i);
        text2_->clear();
        text2_->hide();
    }
    while (core::globFeldtypen.size() > 1) core::globFeldtypen.removeLast();
    archives::Archivwahl_uebernehmen(wahl);
    text1_[0]->resize(std::max(0, scroller1_->width() - (text1_[0]->x() + 80)), text1_[0]->height());
    try {
        Erfassungsfelder_aufbauen(wahl.dbDatei, wahl.tabelle);
    } catch (const platform::Error& e) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(
            e.number(),
            QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden.\r\n%2").arg(name, platform::fehlerText(e)),
            vbExclamation, QStringLiteral("Fehler"));
    }
    label4_->setText(name);
    zurueck();
    text2_->show();
    // The quick texts anew, as they stand now.
    try {
        if (RS.isOpen()) RS.close();
        if (!Db.isOpen()) {
            dao::OpenOptions o;
            o.owner = this;
            Db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort(), o);
        }
        RS = Db.openRecordset(QStringLiteral("Texterfassung"), dao::dbOpenDynaset, {}, this);
    } catch (...) {
        platform::log::verschluckt("Texterfassung für den Archivwechsel öffnen");
    }
    double x = imgSplitter_->x() * 15.0;
    SizeControls(x);
    if (text1_.size() > 1) text1_[1]->setFocus();
}

}  // namespace capture
