/*
 * Shows the current record in one small tool window, as a picture, a playing medium or a document
 * view. anzeigen() takes the record from the core globals, ends what was shown before and picks
 * the element to use. A picture is first tried through vorabZeigen(), which shows the page from
 * the stored file's first part while a Satzleser writes the whole file to TEMP; satzAbwarten()
 * collects that result on the UI thread. Whatever cannot go that way gets a complete file from
 * ersteSeite(). eigeneDatei_ names the TEMP file the window must delete, whereas datei_ may also
 * point into the external store.
 */
#include "viewer/frmVorschau.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <memory>

#include "archives/Archivformat.h"
#include "archives/Notiz.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/MMedia.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Tempdatei.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bildoperationen.h"
#include "platform/log/Protokoll.h"
#include "platform/profile/Profile.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"
#include "viewer/Bildmaus.h"
#include "viewer/Vorablesen.h"

namespace viewer {

using platform::imaging::BildControl;

namespace {

constexpr int kTwips = platform::ui::kTwipsProPixel;
constexpr int kMinBreite = 1800;  // twips
constexpr int kMinHoehe = 2500;

// The one window; cleared when it closes (its deletion follows later).
QPointer<frmVorschau> instanz;

}  // namespace

// The picture, document and media elements are siblings that share one rectangle, so showing one
// means hiding the others. At the start only the empty picture element is visible.
frmVorschau::frmVorschau(QWidget* besitzer) : QWidget(besitzer, Qt::Tool) {
    setObjectName(QStringLiteral("frmVorschau"));
    core::Fensterart_anmelden(*this, core::Fensterart::Vorschau);
    setWindowTitle(QStringLiteral("Vorschau"));
    setAttribute(Qt::WA_DeleteOnClose);
    // An open preview does not keep the application running once its last ordinary window has
    // closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    core::setzeFensterHintergrund(*this, 0x00E0E0E0u);
    resize(4890 / kTwips, 6240 / kTwips);

    LEAD1_ = new BildControl(this);
    LEAD1_->setObjectName(QStringLiteral("LEAD1"));
    // A page is decoded at the preview's own size, not whole at every row change.
    LEAD1_->setAnzeigegrenze(BildControl::anzeigegrenzeVorgabe());
    WebBrowser1_ = new platform::documents::Dokumentansicht(this);
    WebBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
    // Empty until the first preview: the image element shows nothing.
    WebBrowser1_->hide();
    MMFenster_ = new QWidget(this);
    MMFenster_->setObjectName(QStringLiteral("MMFenster"));
    MMFenster_->hide();
    // A stored page is shown as far as it reads, and said to be damaged.
    LEAD1_->setBeschaedigtZeigen(true);
    Hinweis_ = new QLabel(this);
    Hinweis_->setObjectName(QStringLiteral("Hinweis"));
    Hinweis_->setWordWrap(true);
    Hinweis_->setMargin(4);
    Hinweis_->setAutoFillBackground(true);
    Hinweis_->hide();

    // The viewer's mouse tools; no magnifier is ever started here and no slider follows.
    connect(LEAD1_, &BildControl::MouseDown, this,
            [this](int b, int, double x, double y) { Maus_druecken(*LEAD1_, b, x, y); });
    connect(LEAD1_, &BildControl::MouseMove, this,
            [this](int b, int, double x, double y) { Maus_ziehen(*LEAD1_, b, x, y); });
    connect(LEAD1_, &BildControl::MouseUp, this, [this](int b, int, double, double) { Maus_loslassen(*LEAD1_, b); });
    connect(LEAD1_, &BildControl::RubberBandDone, this, [this] { Gummiband_zoomen(*LEAD1_); });
}

frmVorschau::~frmVorschau() = default;

// Must run after show(), because the sizes below use frameGeometry(). A failure to load the stored
// place is only logged, and the minimum size is still enforced afterwards.
void frmVorschau::Form_Load() {
    try {
        // Never placed before: the window starts at its smallest size.
        if (platform::profile::GetPrivateProfileString(objectName(), QStringLiteral("Width"), QStringLiteral("Nix"),
                                                       core::archivIni()) == QLatin1String("Nix"))
            resize(1, 1);
        core::Fensterposition_laden(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz der Vorschau laden");
    }
    // The minimum applies to the window with its frame, but resize() sets the inner size, so the
    // frame's share is taken off.
    const QSize rahmen = frameGeometry().size() - size();
    // Whole pixels, never below the minimum.
    constexpr int minB = (kMinBreite + kTwips - 1) / kTwips, minH = (kMinHoehe + kTwips - 1) / kTwips;
    if ((frameGeometry().width()) * kTwips < kMinBreite) resize(minB - rahmen.width(), height());
    if ((frameGeometry().height()) * kTwips < kMinHoehe) resize(width(), minH - rahmen.height());
    Form_Resize();
}

// Works in twips from the outer frame size and turns to pixels only when setting the geometry. The
// three elements get the same rectangle, hidden ones too, so that switching between them needs no
// new layout. The hint keeps its own height, which depends on how its text wraps at the new width.
void frmVorschau::Form_Resize() {
    const int breite = frameGeometry().width() * kTwips - 110;
    const int hoehe = frameGeometry().height() * kTwips - 430;
    // A window too small for the elements leaves them as they were.
    if (breite <= 0 || hoehe <= 0) return;
    for (QWidget* w : {static_cast<QWidget*>(LEAD1_), static_cast<QWidget*>(WebBrowser1_), MMFenster_})
        w->setGeometry(0, 0, breite / kTwips, hoehe / kTwips);
    Hinweis_->setGeometry(0, 0, breite / kTwips, Hinweis_->heightForWidth(breite / kTwips));
}

// An empty text hides the hint. Otherwise the label is raised, because it lies over the top of the
// element being shown and could be covered by it.
void frmVorschau::hinweisen(const QString& text) {
    Hinweis_->setText(text);
    Hinweis_->setVisible(!text.isEmpty());
    if (text.isEmpty()) return;
    Hinweis_->setGeometry(0, 0, LEAD1_->width(), Hinweis_->heightForWidth(LEAD1_->width()));
    Hinweis_->raise();
}

// The record's name is looked up only when a message needs it and is then kept until anzeigen()
// clears it. ort_ and docId_ must already belong to the record the message is about.
QString frmVorschau::gesagt(const QString& text) {
    if (satzname_.isEmpty()) satzname_ = archives::Satzname(ort_, core::archivkennwort(), docId_);
    return mitSatzname(text, {datei_, eigeneDatei_}, satzname_);
}

// Leaves one of three states: the page, with a hint if it is damaged; no page and the reason, for
// a platform::Error; or no page and no hint, for any other standard exception. An error therefore
// never leaves the previous picture standing.
void frmVorschau::bildLaden(const QString& datei) {
    try {
        LEAD1_->Load(datei, 0, 0, 1);
        hinweisen(LEAD1_->beschaedigt() ? gesagt(Schadenshinweis(datei)) : QString());
    } catch (const platform::Error& e) {
        LEAD1_->FreeBitmap();
        hinweisen(gesagt(e.description()));
    } catch (const std::exception&) {
        LEAD1_->FreeBitmap();
        hinweisen(QString());
    }
}

void frmVorschau::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

// The order matters. The reader is let go before the TEMP file is removed, since its destructor
// waits for the thread that may still be writing that file. instanz is cleared here, not in the
// destructor, so that a request arriving before the deferred deletion opens a new window instead
// of reusing this one.
void frmVorschau::closeEvent(QCloseEvent* e) {
    try {
        core::Fensterposition_speichern(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz der Vorschau speichern");
    }
    LEAD1_->ShowPanWindow(false);
    medienBeenden();
    WebBrowser1_->Unload();
    satzleser_.reset();
    if (!eigeneDatei_.isEmpty()) QFile::remove(eigeneDatei_);
    eigeneDatei_.clear();
    daten_.close();
    if (instanz == this) instanz = nullptr;
    e->accept();
}

// Does nothing unless this window started a medium, and clears medium_ first so that a second call
// has no effect. A viewer may be a top-level window itself or sit inside one, hence the two
// lookups; if one in media mode is found, stopping here would cut off its playback.
void frmVorschau::medienBeenden() {
    if (!medium_) return;
    medium_ = false;
    // A viewer that plays a medium of its own took the one device over.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const auto* v = qobject_cast<const BildViewer*>(w);
        if (!v) v = w->findChild<const BildViewer*>();
        if (v && v->IstMedienModus) return;
    }
    core::MMStop();
    core::MMClose();
}

// Returns to the empty state: no hint, no picture, no document, and the picture element visible.
// eigeneDatei_ is kept, so that the TEMP file is still removed by the next record or on closing.
void frmVorschau::leeren() {
    hinweisen(QString());
    LEAD1_->FreeBitmap();
    WebBrowser1_->Unload();
    WebBrowser1_->hide();
    MMFenster_->hide();
    LEAD1_->show();
    datei_.clear();
}

// The first row's file: in the external store as it lies, else its bytes
// written into TEMP. Throws when there is none.
namespace {

// Gathers the globals that describe the current archive. anzeigen() keeps the result in ort_ for
// the messages about the shown record.
archives::Archivort aktuellesArchiv() {
    return {core::globDBDatei, core::globDBName, core::globDatenbanktyp, core::globAblageLaufwerk,
            core::globSchreibgeschuetzt};
}

}  // namespace

// Keeps one connection across records, so that moving through a list does not reopen the database
// each time. It is reopened when the path or the write protection differs. Both are noted only
// after a successful open; after a failed one daten_ is closed, and the next call tries again.
void frmVorschau::datenOeffnen(const archives::Archivort& ort) {
    const QString pfad = archives::datenDatZu(ort.dbDatei);
    if (!daten_.isOpen() || pfad != datenPfad_ || ort.schreibgeschuetzt != datenNurLesen_) {
        daten_.close();
        platform::dao::OpenOptions o;
        o.exclusive = o.readOnly = ort.schreibgeschuetzt;
        o.owner = this;
        daten_ = platform::dao::openDatabase(pfad, core::archivkennwort(), o);
        datenPfad_ = pfad;
        datenNurLesen_ = ort.schreibgeschuetzt;
    }
}

// True means that the page is on display and a reader is in place for the whole file. False means
// that the caller must read the file whole; this covers unsuitable types as well as failures,
// which are not reported from here.
bool frmVorschau::vorabZeigen(long docId) {
    const archives::Archivort ort = aktuellesArchiv();
    // A file in the external store already lies on disk and gains nothing from this. The TEMP
    // folder must be usable because the reader will write the complete file there.
    if (ort.datenbanktyp == QLatin1String("Extern") || !Vorablesung::infrage(core::globDocTyp) ||
        !core::Tempordner_sichern(core::fTempordner()))
        return false;
    std::unique_ptr<Vorablesung> vorab;
    try {
        datenOeffnen(ort);
        vorab = Vorablesung::oeffnen(ort, core::archivkennwort(), docId,
                                     core::fTempdateiName(QStringLiteral("Vorschau")), &daten_);
    } catch (const std::exception&) {
        platform::log::verschluckt("Ersten Teil des Dokuments für die Vorschau lesen");
    }
    if (!vorab) return false;
    const QString pfad = core::fTempordner() + QLatin1Char('/') + vorab->quelle().name;
    // An earlier TEMP file under another name is deleted here, as eigeneDatei_ can remember only
    // one. One with the same name is left for the reader to write over.
    if (!eigeneDatei_.isEmpty() && eigeneDatei_ != pfad) QFile::remove(eigeneDatei_);
    eigeneDatei_ = pfad;
    // The reader must exist before LoadVorab(), which takes its future and a function to start it.
    // The empty fourth path means that no second copy is written.
    satzleser_ =
        std::make_shared<Satzleser>(ort, core::archivkennwort(), docId, pfad, QString(), satzAbwartenMelden(this));
    // Read once the page is on the screen (see the viewer).
    try {
        LEAD1_->LoadVorab(vorab->quelle(), pfad, satzleser_->bereit(), satzleserStarten(satzleser_));
        hinweisen(LEAD1_->beschaedigt() ? gesagt(Schadenshinweis(pfad)) : QString());
    } catch (const std::exception&) {
        // Read whole, as any other page: its failure is told from there.
        satzleser_.reset();
        return false;
    }
    // Closed before control returns to the event loop, so the stored file is not held while the
    // user works. anfang() is taken after that, when reading ahead has stopped; the reader
    // compares the whole file with these bytes to notice a record stored anew.
    vorab->schliessen();
    satzleser_->vormerken(vorab->anfang());
    // A minimised window may never paint its page, so the timer starts the reader in any case. The
    // function holds only a weak pointer and does nothing if the reader has been dropped by then.
    QTimer::singleShot(Satzleser::kSpaetestensMs, this, satzleserStarten(satzleser_));
    datei_ = pfad;
    return true;
}

// Runs on the UI thread when the reader reports its end. satzleser_ is moved out first, so a
// further call finds nothing to do and the reader is destroyed on leaving. If the read failed, the
// page already shown is taken away again, because the file behind it is not complete.
void frmVorschau::satzAbwarten() {
    if (!satzleser_) return;
    const std::shared_ptr<Satzleser> leser = std::move(satzleser_);
    try {
        // Stored anew by another program since its first part was read.
        if (leser->abholen().geaendert) bildLaden(datei_);
    } catch (const platform::Error& e) {
        LEAD1_->FreeBitmap();
        hinweisen(gesagt(e.description()));
    } catch (const std::exception&) {
        LEAD1_->FreeBitmap();
    }
    LEAD1_->setFitMode(BildControl::FitBreite);
}

// Gives the path of the record's first file, or throws when there is no row, no content or no
// usable file. A file in the external store is returned as it lies and never entered in
// eigeneDatei_, because whatever stands there gets deleted later.
QString frmVorschau::ersteSeite(long docId) {
    const archives::Archivort ort = aktuellesArchiv();
    datenOeffnen(ort);
    // Only the first row is read: a long list is followed quickly.
    platform::dao::NurSchluessel nurSchluessel;
    platform::dao::Recordset rs = daten_.openRecordset(QStringLiteral("SELECT * FROM Dokumente WHERE SuchID = ?"),
                                                       platform::dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
    if (rs.eof())
        throw platform::Error(platform::dao::err::NoCurrent,
                              platform::dao::beschreibung(platform::dao::err::NoCurrent));
    const QVariant name = rs.value(QStringLiteral("Dateiname"));
    if (ort.datenbanktyp == QLatin1String("Extern")) {
        const QString n = name.isNull() ? QString() : name.toString();
        // The name comes from the database and becomes part of a path, so it is checked before it
        // is joined to the folder. A null name goes through the same check as an empty string.
        if (!archives::fNameSicher(n)) throw platform::Error(52, QStringLiteral("Dateiname oder -nummer falsch"));
        const QString datei = archives::ablageOrdner(ort.ablageLaufwerk, ort.dbName, docId) + QLatin1Char('/') + n;
        if (!QFileInfo(datei).isFile()) throw platform::Error(53, QStringLiteral("Datei nicht gefunden"));
        return datei;
    }
    const QVariant bilder = rs.value(QStringLiteral("Bilder"));
    // The column may arrive as bytes or as text. Text is turned back with Latin-1, which maps each
    // character up to 255 to exactly one byte; a UTF-8 conversion would lengthen the bytes above
    // 127 and spoil the file.
    const QByteArray bytes =
        bilder.metaType().id() == QMetaType::QByteArray ? bilder.toByteArray() : bilder.toString().toLatin1();
    if (bytes.isEmpty())
        throw platform::Error(platform::dao::err::NoCurrent, QStringLiteral("Kein Dokument gespeichert"));
    if (!eigeneDatei_.isEmpty()) QFile::remove(eigeneDatei_);
    eigeneDatei_ = core::Tempdatei_schreiben(bytes, QStringLiteral("Vorschau"));
    return eigeneDatei_;
}

// Called for every change of record. It stops the old medium and clears the old hint first, so
// neither outlasts its record, even on the paths that return early.
void frmVorschau::anzeigen() {
    medienBeenden();
    hinweisen(QString());
    // A record without a type is treated as a picture. This writes the globals themselves, so
    // other code sees the type and the picture flag from then on as well.
    if (core::globDocTyp.isEmpty()) {
        core::globDocTyp = QStringLiteral("STP");
        core::globIstBild = true;
    }
    const QString typ = core::globDocTyp;
    // Only the first globAnzahlMMFormate entries of the format list are handed over as valid.
    const Anzeigemodus modus = anzeigemodus(core::globIstFremdformat, core::globIstBild, typ,
                                            core::globMMFormate.mid(0, core::globAnzahlMMFormate));
    // A document for its own application is not shown here.
    if (modus == Anzeigemodus::Fremd || platform::shell::istNieZuOeffnen(typ) || !core::fDokumenttypZulaessig(typ)) {
        leeren();
        return;
    }
    // The one before is written whole before its file is replaced.
    satzleser_.reset();
    const long docId = static_cast<long>(std::llround(core::globDocID));
    // Place, number and the cleared name change together, so that gesagt() cannot put the previous
    // record's name into a message about this one.
    ort_ = aktuellesArchiv();
    docId_ = docId;
    satzname_.clear();
    if (modus == Anzeigemodus::Bild) {
        WebBrowser1_->Unload();
        WebBrowser1_->hide();
        MMFenster_->hide();
        LEAD1_->show();
        LEAD1_->setFitMode(BildControl::FitBreite);
        // The picture element is made ready before this attempt. If it fails, the code goes on to
        // the whole read, and the picture case below sets up the same state again.
        if (vorabZeigen(docId)) {
            LEAD1_->setFitMode(BildControl::FitBreite);
            return;
        }
    }
    QString datei;
    try {
        datei = ersteSeite(docId);
    } catch (const std::exception&) {
        leeren();
        return;
    }
    datei_ = datei;
    switch (modus) {
    case Anzeigemodus::Bild:
        WebBrowser1_->Unload();
        WebBrowser1_->hide();
        MMFenster_->hide();
        LEAD1_->show();
        LEAD1_->setFitMode(BildControl::FitBreite);
        bildLaden(datei);
        LEAD1_->setFitMode(BildControl::FitBreite);
        break;
    case Anzeigemodus::Medien:
        WebBrowser1_->Unload();
        WebBrowser1_->hide();
        LEAD1_->FreeBitmap();
        LEAD1_->hide();
        // The window is shown before it is handed to MMOpen() as the place to play in. medium_ is
        // set last and tells medienBeenden() that there is something to stop.
        MMFenster_->show();
        core::MMOpen(datei, MMFenster_);
        core::MMPlay(0);
        medium_ = true;
        break;
    // Takes every remaining mode; those meant for another application have already returned above.
    default:
        LEAD1_->FreeBitmap();
        LEAD1_->hide();
        MMFenster_->hide();
        WebBrowser1_->show();
        try {
            WebBrowser1_->Navigate(datei);
        } catch (const platform::Error& e) {
            // Said over the empty view, as a page that cannot be read is.
            WebBrowser1_->Unload();
            hinweisen(gesagt(e.description()));
        } catch (const std::exception&) {
            WebBrowser1_->Unload();
        }
        break;
    }
}

// With globVorschau at 1 the window is opened if need be; with any other value only one that is
// already open is refreshed. False means that there was no window to show the record in.
bool Vorschau_anzeigen() {
    frmVorschau* v = core::globVorschau == 1 ? frmVorschau_zeigen() : frmVorschau_offen();
    if (!v) return false;
    v->anzeigen();
    return true;
}

frmVorschau* frmVorschau_offen() { return instanz.data(); }

// A window that is already open is only shown, without Form_Load(), so it keeps the place and size
// the user gave it.
frmVorschau* frmVorschau_zeigen() {
    frmVorschau* v = frmVorschau_offen();
    if (v) {
        v->show();
        return v;
    }
    instanz = v = new frmVorschau(core::fHauptfenster());
    // Placed once shown, when the frame's size is known.
    v->show();
    v->Form_Load();
    return v;
}

// Goes through close() and not delete, so that closeEvent() stores the position, waits for the
// reader and removes the TEMP file. WA_DeleteOnClose then disposes of the window.
void frmVorschau_entladen() {
    if (frmVorschau* v = frmVorschau_offen()) {
        v->close();
    }
}

}  // namespace viewer
