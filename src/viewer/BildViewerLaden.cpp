// The viewer's load: the record becomes the window's own and is shown in
// the mode its type asks for, step by step.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>
#include <future>
#include <optional>

#include "archives/Notiz.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/MMedia.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Errors.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/log/Protokoll.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "viewer/Annotation.h"
#include "viewer/BildViewer.h"
#include "viewer/BildViewerIntern.h"
#include "viewer/Vorablesen.h"

namespace viewer {

namespace ui = platform::ui;
using platform::Error;
using platform::imaging::BildControl;
using namespace intern;

QString BildViewer::schreibeTemp(const QString& name, const QByteArray& inhalt) {
    const QString ordner = core::fTempordner();
    if (!core::Tempordner_sichern(ordner))
        throw Error(platform::err::PathNotFound, QStringLiteral("Pfad nicht gefunden"));
    const QString pfad = ordner + QLatin1Char('/') + name;
    core::Tempdatei_anlegen(pfad, inhalt);
    if (!eigeneDateien_.contains(pfad)) eigeneDateien_.append(pfad);
    return pfad;
}

QString BildViewer::seitenquelle(int zeile) {
    if (zeile < 0 || zeile >= zeilen_.size())
        throw Error(platform::dao::err::NoCurrent, platform::dao::beschreibung(platform::dao::err::NoCurrent));
    const archives::Dokumentzeile& z = zeilen_[zeile];
    if (ort_.datenbanktyp == QLatin1String("Extern")) {
        // The row's name becomes part of a path.
        if (!archives::fNameSicher(z.dateiname))
            throw Error(platform::err::BadFileNameOrNumber, QStringLiteral("Dateiname oder -nummer falsch"));
        DokPfad = archives::ablageOrdner(ort_.ablageLaufwerk, ort_.dbName, DokID) + QLatin1Char('/') + z.dateiname;
        return DokPfad;
    }
    DokInhalt = z.bilder;
    return schreibeTemp(QStringLiteral("Bild%1.%2").arg(nummer_).arg(DokTyp), DokInhalt);
}

bool BildViewer::laden() {
    // Dropped at the end, whatever ends the load.
    const std::unique_ptr<Vorabstart> frueh = std::move(vorabstart_);
    ui::sanduhr(true);
    satzUebernehmen();
    fensterVorbereiten();
    try {
        platzUndNavigatorSetzen();
        // A type that is no plain name never becomes part of a file name.
        if (!core::fDokumenttypZulaessig(DokTyp))
            throw Error(platform::err::BadFileNameOrNumber, QStringLiteral("Dateiname oder -nummer falsch"));

        // 9. - 10. The record's rows; the first becomes current and its page is loaded.
        kennwort_ = core::archivkennwort();
        const bool extern_ = ort_.datenbanktyp == QLatin1String("Extern");
        modus_ =
            anzeigemodus(IstFremdformat, IstBildModus, DokTyp, core::globMMFormate.mid(0, core::globAnzahlMMFormate));
        std::unique_ptr<Vorablesung> vorab = ersteSeiteVorablesen(extern_, frueh.get());
        pos_ = 0;
        if (!vorab) zeilenLesen(extern_);
        if (extern_ && !externeDateiDa()) return false;

        // 12. The display mode.
        switch (modus_) {
        case Anzeigemodus::Fremd: fremdOeffnen(extern_); return false;
        case Anzeigemodus::Bild: bildmodusZeigen(extern_, vorab); break;
        case Anzeigemodus::Medien: medienmodusZeigen(extern_); break;
        case Anzeigemodus::Browser:
        case Anzeigemodus::BrowserPdf: browsermodusZeigen(extern_); break;
        }
        ui::mauszeigerZuruecksetzen();
        // An annotation of this record that could not be written last time.
        Zurueckgestellte_Annotationen_anbieten(Annotationsziel{ort_, kennwort_, DokID});
    } catch (const Error& e) {
        fehlerMelden(e.number(), e.description());
    } catch (const std::exception& e) {
        fehlerMelden(platform::err::InvalidProcedureCall, QString::fromLocal8Bit(e.what()));
    }
    return true;
}

// 1. The record, and the archive it lies in, become this window's own.
void BildViewer::satzUebernehmen() {
    IstBildModus = core::globIstBild;
    IstFremdformat = core::globIstFremdformat;
    DokNotizen = core::globNotizen;
    DokBlattzahl = static_cast<int16_t>(core::globBlattzahl);
    DokID = static_cast<int32_t>(std::llround(core::globDocID));
    DokTyp = core::globDocTyp;
    if (DokTyp.isEmpty()) {
        DokTyp = QStringLiteral("STP");
        core::globIstBild = true;
        IstBildModus = true;
    }
    ort_ = ortDesSatzes();
}

// 2. - 6. The window's number, title and counters.
void BildViewer::fensterVorbereiten() {
    if (Kalender_) Kalender_->setSelectedDate(QDate::currentDate());
    nummer_ = static_cast<int>(++mainwindow::globViewerNummer);
    DokSeite = 1;
    SprungAktiv = Stumm = Pausiert = false;
    panels_[1]->setText(QStringLiteral("1"));
    panels_[3]->setText(QString::number(DokBlattzahl));
    setWindowState(Qt::WindowNoState);
    setWindowTitle(QStringLiteral("Bildanzeige - ") + str(nummer_));
}

// 7. - 8. The stored placement, and the navigator beside the window.
void BildViewer::platzUndNavigatorSetzen() {
    platzLaden();
    const QWidget* rahmen = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    const int linksTwips = tw(rahmen->x());
    seitenansicht_->navigatorEinrichten(linksTwips / kTwips + 100, linksTwips / kTwips + 300, windowIcon());
}

// A TIFF page is shown from the file's first part, read as far as the page
// needs; the rows follow from a thread of their own. None where the page is
// read whole. `frueh`: the part opened while the window was built.
std::unique_ptr<Vorablesung> BildViewer::ersteSeiteVorablesen(bool extern_, Vorabstart* frueh) {
    if (!vorablesbar(extern_, modus_, DokTyp) || !core::Tempordner_sichern(core::fTempordner())) return nullptr;
    const QString name = QStringLiteral("Bild%1.%2").arg(nummer_).arg(DokTyp);
    if (frueh)
        if (std::optional<std::unique_ptr<Vorablesung>> v = frueh->nehmen(ort_, kennwort_, DokID, name))
            return std::move(*v);
    return Vorablesung::oeffnen(ort_, kennwort_, DokID, name);
}

bool BildViewer::vorablesbar(bool extern_, Anzeigemodus modus, const QString& typ) {
    return !extern_ && modus == Anzeigemodus::Bild && Vorablesung::infrage(typ) && core::fDokumenttypZulaessig(typ);
}

archives::Archivort BildViewer::ortDesSatzes() {
    archives::Archivort ort;
    ort.dbDatei = core::globDBDatei;
    ort.dbName = core::globDBName;
    ort.datenbanktyp = core::globDatenbanktyp;
    ort.ablageLaufwerk = core::globAblageLaufwerk;
    ort.schreibgeschuetzt = core::globSchreibgeschuetzt;
    return ort;
}

// The record's values as satzUebernehmen() takes them.
std::unique_ptr<Vorabstart> BildViewer::vorabStarten() {
    const bool ohneTyp = core::globDocTyp.isEmpty();
    const QString typ = ohneTyp ? QStringLiteral("STP") : core::globDocTyp;
    const Anzeigemodus modus = anzeigemodus(core::globIstFremdformat, ohneTyp || core::globIstBild, typ,
                                            core::globMMFormate.mid(0, core::globAnzahlMMFormate));
    const archives::Archivort ort = ortDesSatzes();
    if (!vorablesbar(ort.datenbanktyp == QLatin1String("Extern"), modus, typ)) return nullptr;
    return std::make_unique<Vorabstart>(ort, core::archivkennwort(),
                                        static_cast<int32_t>(std::llround(core::globDocID)));
}

void BildViewer::vorabUebernehmen(std::unique_ptr<Vorabstart> frueh) { vorabstart_ = std::move(frueh); }

// The record's page rows, the first current.
void BildViewer::zeilenLesen(bool extern_) {
    zeilen_ = archives::Dokumente_lesen(ort_, kennwort_, DokID);
    pos_ = 0;
    // The page file is written here; image mode decodes it, once.
    erstesLaden_ = true;
    Data2_Reposition();
    erstesLaden_ = false;
    // 11. The first page's source.
    if (Data2_EOF())
        throw Error(platform::dao::err::NoCurrent, platform::dao::beschreibung(platform::dao::err::NoCurrent));
    if (!extern_) DokInhalt = zeilen_[0].bilder;
}

// An externally stored document must be at hand; the window unloads
// itself when it is not.
bool BildViewer::externeDateiDa() {
    const QString pfad = seitenquelle(0);
    int da = 0;
    core::Datei_vorhanden(pfad, da);
    if (da != 0) return true;
    ui::mauszeigerZuruecksetzen();
    ui::MsgBox(QStringLiteral("Das extern gespeicherte Dokument wurde nicht gefunden!\r\n"
                              "Bitte legen Sie den richtigen Datenträger ein."),
               ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Dokument nicht gefunden"));
    Form_Unload();
    return false;
}

// A foreign format goes to its own application; the window unloads itself.
void BildViewer::fremdOeffnen(bool extern_) {
    hide();
    WebBrowser1_->hide();
    LEAD1_->hide();
    MMFenster_->hide();
    fremdDatei_ = extern_ ? DokPfad : schreibeTemp(QStringLiteral("Bild%1.%2").arg(nummer_).arg(DokTyp), DokInhalt);
    // The application keeps reading the file after this window is gone.
    if (!extern_) eigeneDateien_.removeAll(fremdDatei_);
    ui::mauszeigerZuruecksetzen();
    if (platform::shell::istNieZuOeffnen(DokTyp) || platform::shell::istAusfuehrbar(fremdDatei_)) {
        ui::MsgBox(QStringLiteral("Dokumente dieses Typs werden aus Sicherheitsgründen nicht geöffnet."),
                   ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Hinweis"));
    } else {
        platform::shell::oeffnen(fremdDatei_);
    }
    Form_Unload();
}

// Image mode: the page tools, then the first page.
void BildViewer::bildmodusZeigen(bool extern_, std::unique_ptr<Vorablesung>& vorab) {
    sevCheck1_->show();
    Frame2_->show();
    const bool mehrere = DokBlattzahl > 1;
    FlatScrollbar1_->move(FlatScrollbar1_->x(), px(mehrere ? 1750 : 550));
    sevCheck1_->move(sevCheck1_->x(), px(mehrere ? 1470 : 275));
    for (QPushButton* b : xpButton_) b->setVisible(mehrere);
    ausblenden(5, false);
    ausblenden(6, false);
    FlatScrollbar1_->show();
    WebBrowser1_->hide();
    MMFenster_->hide();
    for (int i = 1; i <= 17; ++i) knopf(i)->setVisible(true);
    if (DokNotizen.isEmpty()) knopf(15)->setVisible(false);
    knopf(18)->setVisible(false);
    knopf(19)->setVisible(false);
    Form_Resize();
    LEAD1_->setFitMode(BildControl::FitBreite);
    DokDatei = extern_ ? DokPfad : core::fTempordner() + QStringLiteral("/Bild%1.%2").arg(nummer_).arg(DokTyp);
    if (vorab) {
        if (vorabZeigen(*vorab)) return;
        // Read whole, as any other page: its failure is told from there.
        satzleser_.reset();
        vorab.reset();
        zeilenLesen(extern_);
    }
    ersteSeiteZeigen(extern_);
}

// The first page from the file's first part, the rest read after it is on
// the screen; false when that could not start.
bool BildViewer::vorabZeigen(Vorablesung& vorab) {
    const QString kopie = core::fTempordner() + QStringLiteral("/V%1Datei.%2").arg(nummer_).arg(DokTyp);
    try {
        satzleser_ = std::make_shared<Satzleser>(ort_, kennwort_, DokID, DokDatei, kopie, satzAbwartenMelden(this));
        // The whole file is read once the page is on the screen, so
        // as not to compete with its first paint.
        LEAD1_->LoadVorab(vorab.quelle(), DokDatei, satzleser_->bereit(), satzleserStarten(satzleser_));
        vorab.schliessen();
        schadenMelden();
        for (const QString& d : {DokDatei, kopie})
            if (!eigeneDateien_.contains(d)) eigeneDateien_.append(d);
        satzleser_->vormerken(vorab.anfang());
        QTimer::singleShot(Satzleser::kSpaetestensMs, this, satzleserStarten(satzleser_));
        kopie_ = kopie;
        FlatScrollbar1_->setValue(gerundet(LEAD1_->ZoomFactor()));
        LEAD1_->setFitMode(BildControl::FitBreite);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The first page of the page file written whole.
void BildViewer::ersteSeiteZeigen(bool extern_) {
    LEAD1_->GetFileInfo(DokDatei, 0, 1);
    // The first page is decoded from the page file while its copy
    // for paging is written beside it from the bytes in memory.
    QString ersteSeite = DokDatei;
    std::future<void> kopieGeschrieben;
    if (LEAD1_->FilePageCount() > 1) {
        DokBlattzahl = static_cast<int16_t>(LEAD1_->FilePageCount());
        // The counter shows the pages that can be reached.
        panels_[3]->setText(QString::number(DokBlattzahl));
        DateiMehrseitig = true;
        DateiSeite = 1;
        const QString kopie = core::fTempordner() + QStringLiteral("/V%1Datei.%2").arg(nummer_).arg(DokTyp);
        if (extern_) {
            core::Tempkopie_anlegen(DokDatei, kopie);
            ersteSeite = kopie;
        } else {
            kopieGeschrieben =
                std::async(std::launch::async, [kopie, inhalt = DokInhalt] { core::Tempdatei_anlegen(kopie, inhalt); });
        }
        eigeneDateien_.append(kopie);
        DokDatei = kopie;
    }
    LEAD1_->Load(ersteSeite, 0, 0, 1);
    if (kopieGeschrieben.valid()) kopieGeschrieben.get();
    schadenMelden();
    // A fitted zoom outside the bar's range leaves the bar at its end.
    FlatScrollbar1_->setValue(gerundet(LEAD1_->ZoomFactor()));
    LEAD1_->setFitMode(BildControl::FitBreite);
}

// Media mode: the media buttons, and the medium plays.
void BildViewer::medienmodusZeigen(bool extern_) {
    IstMedienModus = true;
    Frame2_->show();
    FlatScrollbar1_->move(FlatScrollbar1_->x(), px(450));
    for (QPushButton* b : xpButton_) b->hide();
    for (int i = 1; i <= 14; ++i) knopf(i)->setVisible(false);
    for (int i = 18; i <= 20; ++i) knopf(i)->setVisible(false);
    for (int i = 20; i <= 26; ++i) knopf(i)->setVisible(true);
    ausblenden(5, false);
    ausblenden(6, false);
    knopf(31)->setVisible(true);
    if (DokNotizen.isEmpty()) knopf(15)->setVisible(false);
    panels_[0]->setText(QStringLiteral("Dauer"));
    panels_[2]->setText(QString());
    Form_Resize();
    QString medium = DokPfad;
    if (!extern_) {
        ++core::globDateiZaehler;
        medium = schreibeTemp(QStringLiteral("%1Datei.%2").arg(core::globDateiZaehler).arg(DokTyp), DokInhalt);
    }
    mediendatei_ = medium;
    DokDatei.clear();
    WebBrowser1_->hide();
    LEAD1_->hide();
    MMFenster_->show();
    // The program's one device: whatever played before is taken over.
    core::MMStop();
    core::MMClose();
    core::MMOpen(medium, MMFenster_);
    Label4_->setVisible(!core::globMMVideo);
    knopf(25)->setVisible(core::globMMVideo);
    const long laenge = core::MMGetLength();
    panels_[1]->setText(core::MMTimeText(laenge));
    FlatScrollbar1_->setRange(0, static_cast<int>(laenge));
    FlatScrollbar1_->setTickInterval(gerundet(laenge / 30.0));
    core::MMPlay(0);
    Timer1_->start(100);
}

// Browser mode: the document in the browser, with a hand-over copy for
// its application.
void BildViewer::browsermodusZeigen(bool extern_) {
    const bool pdf = modus_ == Anzeigemodus::BrowserPdf;
    Frame2_->hide();
    for (int i = 1; i <= 6; ++i) ausblenden(i, false);
    for (int i = 1; i <= (pdf ? 14 : 11); ++i) knopf(i)->setVisible(false);
    if (!pdf) {
        knopf(13)->setVisible(false);
        knopf(14)->setVisible(false);
    }
    knopf(18)->setVisible(false);
    knopf(20)->setVisible(false);
    if (DokNotizen.isEmpty()) knopf(15)->setVisible(false);
    LEAD1_->hide();
    MMFenster_->hide();
    if (pdf) WebBrowser1_->show();
    if (extern_) {
        DokDatei = DokPfad;
    } else {
        ++core::globDateiZaehler;
        DokDatei = schreibeTemp(QStringLiteral("%1Datei.%2").arg(core::globDateiZaehler).arg(DokTyp), DokInhalt);
    }
    const QString kopie = core::fTempordner() + QStringLiteral("/%1Datei2.%2").arg(nummer_).arg(DokTyp);
    core::Tempkopie_anlegen(DokDatei, kopie);
    eigeneDateien_.append(kopie);
    uebergabeDatei_ = kopie;
    Form_Resize();
    WebBrowser1_->Navigate(DokDatei);
    if (!pdf) WebBrowser1_->show();
}

void BildViewer::satzAbwarten() {
    if (!satzleser_) return;
    const std::shared_ptr<Satzleser> leser = std::move(satzleser_);
    try {
        Satzrest r = leser->abholen();
        zeilen_ = std::move(r.zeilen);
        pos_ = 0;
        DokInhalt = zeilen_[0].bilder;
        const QString bild = DokDatei;
        if (r.seiten > 1) {
            DokBlattzahl = static_cast<int16_t>(r.seiten);
            // The counter shows the pages that can be reached.
            panels_[3]->setText(QString::number(DokBlattzahl));
            DateiMehrseitig = true;
            DateiSeite = 1;
            DokDatei = kopie_;
        }
        // Stored anew by another program since its first part was read:
        // the page shown is the new file's, as the others will be.
        if (r.geaendert) {
            LEAD1_->Load(bild, 0, 0, 1);
            schadenMelden();
            FlatScrollbar1_->setValue(gerundet(LEAD1_->ZoomFactor()));
            LEAD1_->setFitMode(BildControl::FitBreite);
        }
    } catch (const Error& e) {
        fehlerMelden(e.number(), e.description());
    } catch (const std::exception& e) {
        fehlerMelden(platform::err::InvalidProcedureCall, QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace viewer
