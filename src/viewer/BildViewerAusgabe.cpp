// What the viewer hands on: the printed pages, the mail, the document's
// own application, the inbox copy and the note.
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include "archives/Notiz.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/documents/Dokumentdruck.h"
#include "platform/imaging/BildControl.h"
#include "platform/log/Protokoll.h"
#include "platform/print/Drucker.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"
#include "viewer/BildViewerIntern.h"
#include "viewer/Haftnotiz.h"

namespace viewer {

namespace ui = platform::ui;
using platform::Error;
using platform::imaging::BildControl;
using namespace intern;

// Page by page through the print dialog, each page fitted into the page box
// with its own proportions; every copy of every page is a document of its own.
void BildViewer::drucken() {
    namespace pr = platform::print;
    if (!core::globRechtDrucken) {
        ui::MsgBox(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."),
                   ui::vbInformation, QStringLiteral("User-Status"));
        return;
    }
    if (!IstBildModus) {
        browserDrucken();
        return;
    }
    ui::Druckerwahl dlg;
    if (!platform::documents::Seitendruck_waehlen(dlg, DokBlattzahl)) return;
    pr::Drucker& drucker = pr::aktuellerDrucker();
    // Copies are made here, one document each.
    drucker.Copies = 1;

    repaint();
    ui::sanduhr(true);
    const int von = std::max(1, dlg.FromPage);
    const int bis = std::min<int>(dlg.ToPage, DokBlattzahl);
    if (von > bis) return;
    pr::Druckausgabe ausgabe(drucker);
    const QSize zoll = seitenbox(drucker.Orientation, drucker.PaperSize);
    // The box never reaches beyond the printable area (1/600 in, from 1,1).
    const QSizeF bereich = ausgabe.druckbereichMm() * (600.0 / 25.4);
    const QSize box(std::min(600 * zoll.width(), int(bereich.width()) - 1),
                    std::min(600 * zoll.height(), int(bereich.height()) - 1));
    const double skala = ausgabe.punkteProMm() * 25.4 / 600.0;
    for (int p = von; p <= bis; ++p) {
        // A page that does not load leaves nothing behind to print in its place.
        LEAD1_->FreeBitmap();
        try {
            druckseiteZeigen(p, p == von);
        } catch (const std::exception&) {
            LEAD1_->FreeBitmap();
        }
        const QImage seite = LEAD1_->bild();
        if (seite.isNull()) throw Error(481, QStringLiteral("Die Seite %1 kann nicht geladen werden.").arg(p));
        const QSize groesse = druckgroesse(seite.size(), box);
        for (int k = 0; k < std::max(1, dlg.Copies); ++k) {
            QPainter& maler = ausgabe.neueSeite();
            maler.scale(skala, skala);
            maler.setRenderHint(QPainter::SmoothPixmapTransform);
            maler.drawImage(QRect(QPoint(1, 1), groesse), seite);
            ausgabe.dokumentEnde();
        }
    }
    ausgabe.abschliessen();
}

// A browsed document through the print dialog, then the print preview.
void BildViewer::browserDrucken() { platform::documents::Dokument_drucken(*WebBrowser1_, this); }

// Shows a page to print as the paging does: inside a multi-page file, or by
// moving the page rows (first to the top, then forward).
void BildViewer::druckseiteZeigen(int seite, bool erste) {
    if (DateiMehrseitig) {
        DateiSeite = seite;
        ladeDateiseite();
        return;
    }
    if (erste) {
        Data2_bewegen(MoveFirst);
        for (int i = 1; i < seite; ++i) Data2_bewegen(MoveNext);
    } else {
        Data2_bewegen(MoveNext);
    }
}

void BildViewer::mailen() {
    core::globBlattzahl = DokBlattzahl;
    core::globDocTyp = DokTyp;
    core::globIstMultimedia = IstMedienModus;
    const QString temp = core::fTempordner();
    if (!QFileInfo(temp).isDir() && !QDir().mkpath(temp))
        throw Error(platform::err::PathNotFound, QStringLiteral("Pfad nicht gefunden"));
    QString anlage;
    if (IstBildModus) {
        // The page as it is shown, with the changes made here.
        anlage = temp + QStringLiteral("/Anhang.jpg");
        LEAD1_->Save(anlage, platform::imaging::code::Jpeg, 24, 70, 0);
    } else {
        // Any other document goes as it is stored, never an older page image.
        const QString quelle = IstMedienModus ? mediendatei_ : uebergabeDatei_;
        if (quelle.isEmpty() || !QFileInfo(quelle).isFile())
            throw Error(platform::err::FileNotFound, QStringLiteral("Datei nicht gefunden"));
        anlage = temp + QStringLiteral("/Anhang.") + DokTyp;
        QFile::remove(anlage);
        if (!QFile::copy(quelle, anlage)) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    }
    core::globMailAnlage = anlage;
    core::Fenster_oeffnen(QStringLiteral("Mailversand"));
}

void BildViewer::anApplikation() {
    const QString datei = uebergabeDatei_;
    if (platform::shell::istNieZuOeffnen(DokTyp) || platform::shell::istAusfuehrbar(datei)) {
        ui::MsgBox(QStringLiteral("Dokumente dieses Typs werden aus Sicherheitsgründen nicht geöffnet."),
                   ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Hinweis"));
        return;
    }
    if (!QFileInfo(datei).isFile()) throw Error(platform::err::FileNotFound, QStringLiteral("Datei nicht gefunden"));
    if (DokTyp == QLatin1String("XLS")) {
        // The copy outlives the window that made it.
        eigeneDateien_.removeAll(datei);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    }
    platform::shell::oeffnen(datei);
}

void BildViewer::inPostkorb() {
    const QString quelle = IstBildModus ? DokDatei : IstMedienModus ? mediendatei_ : uebergabeDatei_;
    if (quelle.isEmpty() || !QFileInfo(quelle).isFile())
        throw Error(platform::err::FileNotFound, QStringLiteral("Datei nicht gefunden"));
    QString typ = DokTyp;
    // A page of a record filed from a container is a single image: it goes
    // in under its own type, or the inbox would read it as a container.
    if (IstBildModus && typ == QLatin1String("STP")) {
        const QString echt = bildtypVon(quelle);
        if (!echt.isEmpty()) typ = echt;
    }
    inPostkorbKopieren(quelle, core::globPostkorb, postkorbName(QDateTime::currentDateTime(), typ));
    ui::MsgBox(QStringLiteral("Die Datei wurde im aktuellen Postkorb gespeichert. "), ui::vbInformation,
               QStringLiteral("Hinweis"));
}

void BildViewer::notizZeigen() {
    ui::sanduhr(true);
    // The stored note, which another window may have changed since this one loaded.
    try {
        DokNotizen = archives::Notiz_lesen(ort_, kennwort_, DokID);
    } catch (const Error&) {
        platform::log::verschluckt("Gespeicherte Notiz lesen");
    }
    if (Haftnotiz* n = Haftnotiz_zeigen(DokNotizen, Notizziel{ort_, kennwort_, DokID})) {
        disconnect(n, &Haftnotiz::gespeichert, this, nullptr);
        connect(n, &Haftnotiz::gespeichert, this, [this](const QString& datei, long id, const QString& text) {
            if (datei != ort_.dbDatei || id != DokID) return;
            DokNotizen = text;
            knopf(15)->setVisible(!text.isEmpty());
        });
    }
    ui::mauszeigerZuruecksetzen();
}

}  // namespace viewer
