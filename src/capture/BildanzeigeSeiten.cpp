// The capture form's paging through the shown document and its keys.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "archives/Archivformat.h"
#include "capture/Bildanzeige.h"
#include "capture/BildanzeigeIntern.h"
#include "capture/Eingabefilter.h"
#include "capture/Erfassung.h"
#include "capture/Externablage.h"
#include "capture/Leistenbilder.h"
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
#include "platform/imaging/Seitenansicht.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture {

using platform::Error;
using platform::imaging::BildControl;
using namespace platform::ui;
using namespace intern;

// --- Paging -----------------------------------------------------------------

QString Bildanzeige::aktuelleDatei() const {
    // QListWidget::item gives null for an index outside the list, so a globDokumentIndex past the
    // last file ends in error 52 here and callers need no null check of their own.
    QListWidgetItem* eintrag = file1_->item(int(globDokumentIndex));
    if (!eintrag) throw Error(52, QStringLiteral("Dateiname oder -nummer falsch"));
    return eintrag->text();
}

// Built anew from globDokumentIndex at each call, so it follows the list's current file and throws
// as aktuelleDatei does when there is none.
QString Bildanzeige::stapelPfad() const { return core::globPostkorb + QLatin1Char('/') + aktuelleDatei(); }

// Takes the page as given, without a range check: blaettern passes what Zielseite worked out, and
// xpButton10_Click has already refused numbers above blattzahl.
void Bildanzeige::Bild_blaettern(int seite) {
    nSeite = seite;
    seitenansicht_->seiteLaden(globPostkorbdatei, nSeite);
    text4_->setText(QString::number(nSeite));
}

void Bildanzeige::Stapelseite_zeigen(int n) {
    // Panning is switched off while the picture is exchanged and set again from the check box in
    // the last line.
    if (sevCheck1_->isChecked()) seitenansicht_->verschieben(false);
    seiteSetzen(n);
    const QString pfad = stapelPfad();
    // The page list is read from the container itself at each call, so n is checked against what
    // the file holds, not against dok_.blattzahl.
    const QList<intake::StapelSeite> seiten = intake::Stapeldatei_Seiten(pfad);
    if (n < 1 || n > seiten.size())
        throw Error(platform::err::InvalidProcedureCall, QStringLiteral("Seite %1 gibt es nicht.").arg(n));
    // Pages count from 1, the list from 0, and the stored position from 1 again: n = 3 takes
    // seiten[2], and a start of 4096 is kept as 4097.
    globSeitenPosition = static_cast<int32_t>(seiten[n - 1].anfang + 1);
    // The page is first written out as a copy and that copy is loaded; the container's name and n
    // go along for the error text.
    stapelseiteLaden(*lead1_, intake::Stapeldatei_Seite_ausgeben(pfad, n), aktuelleDatei(), n);
    text4_->setText(QString::number(dok_.seite));
    seitenansicht_->verschieben(sevCheck1_->isChecked());
}

// One page on through the file's pages, or else the batch's.
void Bildanzeige::blaettern(platform::imaging::Seitenzug zug) {
    try {
        Sanduhr sanduhr;
        // Three ways to page, tried in this order: a multi-page file through Bild_blaettern, a PDF
        // in the view by scrolling, and what remains as a container page.
        if (globMehrseitig) {
            const int ziel = platform::imaging::Zielseite(zug, nSeite, dok_.blattzahl);
            if (ziel != nSeite) Bild_blaettern(ziel);
            return;
        }
        if (dok_.docTyp == QLatin1String("PDF") && !dok_.istBild) {
            // The view holds every page: it is scrolled there.
            if (auto* b = browser()) {
                // The view is asked for its page, because the user may have scrolled since the
                // last command.
                const int seite = b->aktuelleSeite();
                const int ziel = platform::imaging::Zielseite(zug, seite, dok_.blattzahl);
                b->seiteZeigen(ziel);
                text4_->setText(QString::number(ziel));
            }
            return;
        }
        const int seite = int(dok_.seite);
        const int ziel = platform::imaging::Zielseite(zug, seite, dok_.blattzahl);
        // When the target is the page already shown, nothing is read or loaded again.
        if (ziel != seite) Stapelseite_zeigen(ziel);
        fokusErstesFeld();
    } catch (...) {
        // fehlerMelden rethrows the exception in flight to find its type, so it may only be called
        // from inside a handler.
        fehlerMelden(vbExclamation);
    }
}

void Bildanzeige::xpButton4_Click() { blaettern(platform::imaging::Seitenzug::Vorige); }

void Bildanzeige::xpButton5_Click() { blaettern(platform::imaging::Seitenzug::Naechste); }

void Bildanzeige::Text4_Click() {
    // toInt gives 0 for text that is no number, so an empty page count opens the entry frame only
    // for a PDF.
    if (text5_->text().toInt() > 1 || dok_.docTyp == QLatin1String("PDF")) {
        // Placed right of the left panel and just under the tool bar: px(600) is 40 pixels.
        frame4_->move(frame3_->width(), px(kTB));
        frame4_->show();
        frame4_->raise();
        text7_->clear();
        text7_->setFocus();
    }
}

void Bildanzeige::xpButton10_Click() {
    if (sevCheck1_->isChecked()) lead1_->ShowPanWindow(false);
    const int p = text7_->text().toInt();
    // Text that is no number also reads as 0, so "abc", "0" and an empty box leave the page and
    // the frame as they are.
    if (text7_->text().isEmpty() || p == 0) return;
    // The last page is still allowed: of 12 pages, 12 is shown and 13 is refused.
    if (p > dok_.blattzahl) {
        // Said, and the frame stays for another number.
        platform::imaging::Seite_fehlt(p, int(dok_.blattzahl));
        text7_->selectAll();
        text7_->setFocus();
        return;
    }
    try {
        if (dok_.docTyp == QLatin1String("PDF") && !dok_.istBild) {
            if (auto* b = browser()) b->seiteZeigen(p);
            text4_->setText(QString::number(p));
        } else if (globMehrseitig) {
            Sanduhr sanduhr;
            Bild_blaettern(p);
        } else {
            Sanduhr sanduhr;
            Stapelseite_zeigen(p);
        }
    } catch (...) {
        fehlerMelden(vbExclamation);
        // Leaves before the frame is hidden, so that another number can be tried after a failure.
        return;
    }
    frame4_->hide();
    if (sevCheck1_->isChecked()) lead1_->ShowPanWindow(true);
    fokusErstesFeld();
}

void Bildanzeige::xpButton12_Click() {
    mauszeigerZuruecksetzen();
    frame4_->hide();
    fokusErstesFeld();
}

// --- Keys -------------------------------------------------------------------

bool Bildanzeige::endeBestaetigt() {
    // The full text counts only while its box has not been hidden. isHidden is asked rather than
    // isVisible, which would also be false when merely a parent is not shown.
    bool getippt = !text2_->toPlainText().isEmpty() || (!text3_->isHidden() && !text3_->toPlainText().isEmpty());
    // Field boxes start at index 1, as in speichern; the loop stops at the first one with text.
    for (int i = 1; i < text1_.size() && !getippt; ++i) getippt = !text1_[i]->text().isEmpty();
    if (!getippt) return true;
    mauszeigerZuruecksetzen();
    // The second button, No, is the default, so a hasty Enter keeps the input.
    return MsgBox(QStringLiteral("Die Eingaben zu diesem Dokument sind noch nicht gespeichert.\r\n"
                                 "Soll die Erfassung trotzdem beendet werden?"),
                  vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Erfassung beenden?")) == vbYes;
}

// Returns true for a key dealt with here and false for one left alone. The picture keys depend on
// bild, which needs both an image document and a loaded bitmap.
bool Bildanzeige::Form_KeyDown(int taste) {
    const bool bild = dok_.istBild && lead1_->hatBitmap();
    switch (taste) {
    // A key hit on the way: typed input is not dropped without a question.
    case Qt::Key_Escape:
        // The key counts as dealt with even when the user answers No and the capture goes on.
        if (endeBestaetigt()) xpButton7_Click();
        return true;
    case Qt::Key_F1: core::Fenster_oeffnen(QStringLiteral("Funktionstasten")); return true;
    // As the function-key window and the manual say.
    case Qt::Key_F2: Datenbank_wechseln(); return true;
    case Qt::Key_F3: xpButton3_Click(); return true;
    case Qt::Key_F4: xpButton8_Click(); return true;
    case Qt::Key_F5: xpButton5_Click(); return true;
    case Qt::Key_F6: xpButton4_Click(); return true;
    case Qt::Key_F7:
        if (!bild) return false;
        // einpassen returns the zoom it reached, and the slider is set to it rounded: 87.6 shows
        // as 88.
        slider1_->setValue(static_cast<int>(std::lround(seitenansicht_->einpassen(BildControl::FitSeite))));
        return true;
    case Qt::Key_F8:
        if (!bild) return false;
        {
            Sanduhr sanduhr;
            seitenansicht_->drehen(90);
        }
        return true;
    case Qt::Key_F9:
        if (bild) seitenansicht_->kippen();
        return true;
    case Qt::Key_F10: xpButton2_Click(); return true;
    case Qt::Key_F11:
    case Qt::Key_F12:
        // F11 passes false and F12 true to zoomen. The slider moves only if that reports success,
        // and then to the zoom the picture really has.
        if (!bild) return false;
        // The keys keep to the slider's range, which is the zoom's range.
        if (seitenansicht_->zoomen(taste == Qt::Key_F12, {.oben = 800, .kappen = true}))
            slider1_->setValue(static_cast<int>(std::lround(lead1_->ZoomFactor())));
        return true;
    default: return false;
    }
}

}  // namespace capture
