// The sheet stapler: thumbnails of the inbox's pictures, a preview with
// zoom, and stapling marked sheets into one inbox container.
#include "capture/Heften.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <cmath>

#include "capture/Bildanzeige.h"
#include "capture/Erfassung.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Tempdatei.h"
#include "intake/Stapeldatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Miniaturen.h"
#include "platform/imaging/Seitenbefehle.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace capture {

using platform::Error;
using platform::imaging::BildControl;
using namespace platform::ui;

namespace {

// The window deletes itself when closed; the QPointer then becomes null by itself, so instanz()
// never returns a dangling pointer.
QPointer<BrowseForm> g_form;

constexpr QSize kMiniatur(96, 96);

// Sizes are given in twips at 15 to the pixel, rounded to the nearest: px(4200) is 280, px(5200)
// is 347.
int px(double twips) { return static_cast<int>(std::lround(twips / 15.0)); }

QPushButton* knopf(QWidget* eltern, const char* name, const QString& text) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QString::fromLatin1(name));
    // Keeps the buttons from becoming the default on their own; the constructor gives that role to
    // the staple button alone.
    b->setAutoDefault(false);
    return b;
}

// Call it only from inside a catch block: it rethrows the current exception to find its type, and
// without one `throw;` ends the program. An Error keeps its own number, other standard exceptions
// are reported as number 5, and anything else passes on to the caller.
void fehlerMelden(const platform::Meldetext& titel = "Fehler") {
    mauszeigerZuruecksetzen();
    try {
        throw;
    } catch (const Error& e) {
        Fehlermeldung(e.number(), platform::fehlerMeldung(e), vbExclamation, titel);
    } catch (const std::exception& e) {
        Fehlermeldung(5, platform::fehlerMeldung(5, QString::fromLocal8Bit(e.what())), vbExclamation, titel);
    }
}

// Only sheets that capture shows as pictures: documents of the format
// lists (PDF, media, foreign types) would not read as pages of a container.
// The type is the one capture files the sheet with (a file without an
// extension by its content).
bool istBild(const QString& pfad) {
    QString typ;
    try {
        typ = Dokumenttyp(pfad);
    } catch (const Error&) {
        platform::log::verschluckt("Dokumenttyp des Blattes bestimmen");
    }
    // Both the counter and the length of the list limit the loop, so a counter larger than the
    // list cannot read past its end.
    for (int i = 0; i < core::globAnzahlFormate && i < core::globFormate.size(); ++i)
        if (core::globFormate[i] == typ) return false;
    for (int i = 0; i < core::globAnzahlFremdformate && i < core::globFremdformate.size(); ++i)
        if (core::globFremdformate[i] == typ) return false;
    return true;
}

}  // namespace

// Reads the inbox list again and shows the file named `zeigen` from its first page. The list has
// to be refreshed first, since the name is looked up in it and a container just written would be
// missing otherwise.
void Bildanzeige::Postkorb_neu_lesen(const QString& zeigen) {
    File1_lesen();
    const QList<QListWidgetItem*> treffer =
        zeigen.isEmpty() ? QList<QListWidgetItem*>{} : file1_->findItems(zeigen, Qt::MatchExactly);
    // An empty name, or one the list does not hold, falls back to the first entry.
    globDokumentIndex = treffer.isEmpty() ? 0 : file1_->row(treffer.first());
    nSeite = 1;
    seiteSetzen(1);
    text4_->setText(QStringLiteral("1"));
    Postkorbdatei_anzeigen();
    if (dok_.istBild && lead1_->hatBitmap()) bildEinpassen();
    // The page painted now, not only once the window in front lets go; the
    // rest of the form follows with the next paint.
    if (dok_.istBild && !lead1_->isHidden())
        lead1_->repaint();
    else
        repaint();
}

// Owned by the main window, as a modeless dialog is: it stays in front of
// it instead of falling behind the maximised main window at the next click.
BrowseForm::BrowseForm(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("BrowseForm"));
    setWindowTitle(QStringLiteral("XXXXX"));
    // close() therefore ends the object's life as well; code that can outlast a close needs a
    // QPointer, as Miniaturen_durchsuchen uses.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(9000), px(7000));

    toolbar1_ = new QWidget(this);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    auto* picture1 = new QWidget(toolbar1_);
    picture1->setObjectName(QStringLiteral("Picture1"));
    auto* zeile = new QHBoxLayout(toolbar1_);
    zeile->setContentsMargins(6, 4, 6, 4);
    zeile->addWidget(picture1);
    auto* label1 =
        new QLabel(QStringLiteral("Eventuell vorhandene Dokumente werden übersprungen und nicht angezeigt"), picture1);
    label1->setObjectName(QStringLiteral("Label1"));
    (new QHBoxLayout(picture1))->addWidget(label1);
    picture1->layout()->setContentsMargins(0, 0, 0, 0);
    toolbar1_->setFixedHeight(label1->sizeHint().height() + 10);

    liste_ = new QListWidget(this);
    liste_->setObjectName(QStringLiteral("LEADImgList1"));
    liste_->setViewMode(QListView::IconMode);
    liste_->setIconSize(kMiniatur);
    liste_->setGridSize(kMiniatur + QSize(40, 36));
    liste_->setResizeMode(QListView::Adjust);
    liste_->setMovement(QListView::Static);
    liste_->setWordWrap(true);
    // In this mode a plain click marks or unmarks a sheet without the Ctrl key; the marks are what
    // xpButton2_Click collects.
    liste_->setSelectionMode(QAbstractItemView::MultiSelection);
    hiddenList_ = new QListWidget(this);
    hiddenList_->setObjectName(QStringLiteral("HiddenList"));
    hiddenList_->hide();

    lead1_ = new BildControl(this);
    lead1_->setObjectName(QStringLiteral("LEAD1"));
    lead1_->setAnzeigegrenze(BildControl::anzeigegrenzeVorgabe());
    lead1_->resize(px(4200), px(4000));
    lead1_->hide();

    sevFrame1_ = new QWidget(this);
    sevFrame1_->setObjectName(QStringLiteral("sevFrame1"));
    auto* raster = new QGridLayout(sevFrame1_);
    raster->setContentsMargins(4, 4, 4, 4);
    auto* vollbildKnopf = knopf(sevFrame1_, "xpButton5", QStringLiteral("Vollbild"));
    auto* breiteKnopf = knopf(sevFrame1_, "xpButton6", QStringLiteral("Volle Breite"));
    auto* minus = knopf(sevFrame1_, "xpButton3", QStringLiteral("-"));
    auto* plus = knopf(sevFrame1_, "xpButton4", QStringLiteral("+"));
    auto* heften = knopf(sevFrame1_, "xpButton2", QStringLiteral("Blätter heften"));
    heften->setDefault(true);
    auto* abbruch = knopf(sevFrame1_, "xpButton1", QStringLiteral("Abbruch"));
    raster->addWidget(vollbildKnopf, 0, 0);
    raster->addWidget(breiteKnopf, 0, 1);
    raster->addWidget(minus, 1, 0);
    raster->addWidget(plus, 1, 1);
    raster->addWidget(heften, 2, 0);
    raster->addWidget(abbruch, 2, 1);
    sevFrame1_->resize(std::max(px(4200), sevFrame1_->sizeHint().width()), sevFrame1_->sizeHint().height());

    // The signal comes with every click on an entry, so unmarking a sheet shows its preview too.
    connect(liste_, &QListWidget::itemClicked, this, [this](QListWidgetItem* e) { Vorschau(liste_->row(e)); });
    connect(minus, &QPushButton::clicked, this, [this] { zoomKleiner(); });
    connect(plus, &QPushButton::clicked, this, [this] { zoomGroesser(); });
    connect(vollbildKnopf, &QPushButton::clicked, this, [this] { vollbild(); });
    connect(breiteKnopf, &QPushButton::clicked, this, [this] { volleBreite(); });
    connect(heften, &QPushButton::clicked, this, [this] { xpButton2_Click(); });
    connect(abbruch, &QPushButton::clicked, this, [this] {
        // During a run the run ends first; the window goes once it has.
        if (gbBrowsing) {
            // Miniatur_bereit returns false at the next thumbnail because of the first flag; the
            // second makes Miniaturen_durchsuchen close the window after the run has returned.
            abbrechen_ = true;
            schliessen_ = true;
        } else {
            close();
        }
    });
    platform::ui::abbruchknopfAktivieren(*this, *abbruch);
    connect(lead1_, &BildControl::MouseDown, this, [this] {
        lead1_->setRubberBandEnabled(true);
        lead1_->setMousePointer(BildControl::ZeigerKreuz);
    });
    connect(lead1_, &BildControl::MouseUp, this, [this] { lead1_->setMousePointer(BildControl::ZeigerStandard); });
    connect(lead1_, &BildControl::RubberBandDone, this, [this] { Gummiband_fertig(); });

    // Load: fit the next preview to the width; the last placement.
    try {
        // While this flag is set, Vorschau fits each sheet it loads to the width; stepping the
        // zoom or dragging a section clears it, so the next sheet is not refitted.
        bEinpassen = true;
        core::Fensterposition_laden(*this);
    } catch (...) {
        fehlerMelden();
    }
    // Runs after the stored placement is loaded, so that a size below the minimum is corrected and
    // the children are laid out even if loading failed.
    Form_Resize();
    g_form = this;
}

BrowseForm::~BrowseForm() = default;

BrowseForm* BrowseForm::instanz() { return g_form.data(); }

QString BrowseForm::GetFileTitle(const QString& pfad) {
    // Takes whichever separator comes last, so both kinds of path work. Without a separator the
    // index is -1 and mid(0) returns the whole name.
    const int i = std::max(pfad.lastIndexOf(QLatin1Char('/')), pfad.lastIndexOf(QLatin1Char('\\')));
    return pfad.mid(i + 1);
}

void BrowseForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void BrowseForm::closeEvent(QCloseEvent* e) {
    // Closing the window also stops a thumbnail run still in progress, at its next callback.
    abbrechen_ = true;
    try {
        // A placement that cannot be stored is only logged: it must not keep the window from
        // closing.
        core::Fensterposition_speichern(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz des Heftfensters speichern");
    }
    e->accept();
}

void BrowseForm::Form_Resize() {
    // The smallest size that shows everything.
    if (width() < px(5200) || height() < px(5800)) {
        // Raises only the side that is too small, to 347 x 387 pixels at least. The resize event
        // this causes calls Form_Resize again, and that call does the layout, hence the return.
        resize(std::max(width(), px(5200)), std::max(height(), px(5800)));
        return;
    }
    const int W = width(), H = height();
    const int oben = toolbar1_->height();
    toolbar1_->setGeometry(0, 0, W, oben);
    const int rechts = std::max(lead1_->width(), sevFrame1_->width());
    // The list takes what the right-hand column leaves. Example: at a width of 600 and a column of
    // 280, the list is 600 - 280 - 7 = 313 wide and the preview starts at 317. The lower bound of
    // 50 keeps the width from going negative.
    liste_->setGeometry(0, oben, std::max(50, W - rechts - px(100)), H - oben);
    lead1_->setGeometry(W - rechts - px(50), oben + px(50), rechts,
                        std::max(50, H - sevFrame1_->height() - px(200) - oben));
    sevFrame1_->move(W - sevFrame1_->width() - px(50), H - sevFrame1_->height() - px(50));
}

// Fills the list with thumbnails of the inbox and returns the result of the run. The lists and
// globThumbZaehler must be reset beforehand, as BrowseForm_starten does.
long BrowseForm::Miniaturen_durchsuchen() {
    show();
    raise();
    activateWindow();
    sanduhr(true);
    setWindowTitle(core::globPostkorb);
    gbBrowsing = true;
    abbrechen_ = false;
    // Events are handled during the run, so the user can close the window and have it deleted
    // meanwhile. The callback tests this pointer before it touches a member, and so does the code
    // after the run.
    QPointer<BrowseForm> selbst(this);
    const long r =
        platform::imaging::miniaturenDurchsuchen(core::globPostkorb, QStringLiteral("*.*"), kMiniatur,
                                                 [this, selbst](const QString& pfad, const QImage& bild, long status) {
                                                     return selbst && Miniatur_bereit(pfad, bild, status);
                                                 });
    // From here on no member may be used if the window is gone; the result is a local and can
    // still be returned.
    if (!selbst) return r;
    gbBrowsing = false;
    mauszeigerZuruecksetzen();
    // A run the user stopped is no error and brings no message; any other non-zero result is
    // reported and the window hidden.
    if (r != 0 && r != platform::imaging::err::Abgebrochen) {
        Fehlermeldung(r, platform::Meldetext("Es ist ein Fehler aufgetreten, Fehler: %1").arg(platform::Zahl{r}));
        hide();
    }
    if (schliessen_) {
        // Carries out the close that the cancel button put off while the run was busy.
        schliessen_ = false;
        close();
    }
    return r;
}

// Called for each file of the run. The return value steers it: true asks for the next file, false
// stops it. Status 0 can add an entry, status 2 neither adds nor counts, and every other status
// only counts.
bool BrowseForm::Miniatur_bereit(const QString& pfad, const QImage& bild, long status) {
    sanduhr(true);
    const QString titel = GetFileTitle(pfad);
    if (status != 2) {
        // Containers and what is no picture get no thumbnail, but count.
        if (status == 0 && !titel.startsWith(QLatin1Char('@')) && istBild(pfad)) {
            // Holds the full path, while the visible list holds just the file name, from which
            // Vorschau and xpButton2_Click build the path again.
            hiddenList_->addItem(pfad);
            auto* e = new QListWidgetItem(QIcon(QPixmap::fromImage(bild)), titel);
            e->setToolTip(titel);
            // The counter includes skipped files, so it can run ahead of the list: after one
            // container and two pictures it is 3 with 2 entries, and the minimum puts the new
            // sheet at position 2, the end.
            liste_->insertItem(std::min<long>(globThumbZaehler, liste_->count()), e);
            liste_->scrollToItem(liste_->item(liste_->count() - 1));
            sanduhr(false);
        }
        ++globThumbZaehler;
    }
    // The run waits for the next thumbnail in an event loop: the window answers meanwhile.
    return !abbrechen_;
}

void BrowseForm::Vorschau(int position) {
    // A row outside the list gives null, and the current preview stays as it is.
    QListWidgetItem* e = liste_->item(position);
    if (!e) return;
    try {
        // Fitted before it loads, so it is decoded at the size it is shown.
        if (bEinpassen) lead1_->setFitMode(BildControl::FitBreite);
        lead1_->Load(core::globPostkorb + QLatin1Char('/') + e->text(), 0, 0, 1);
        if (bEinpassen) lead1_->setFitMode(BildControl::FitBreite);
        lead1_->show();
    } catch (...) {
        fehlerMelden();
    }
}

// Without a loaded image nothing changes, not even the fit flag. Otherwise the control is switched
// to free zoom first, and the factor moves only if Zoomschritt offers a further step within its
// limits.
void BrowseForm::zoomen(bool hinein) {
    if (!lead1_->hatBitmap()) return;
    lead1_->setAutoRepaint(true);
    lead1_->setFitMode(BildControl::FitZoom);
    // The image windows' step, between 10 and 800 percent.
    if (const auto z = platform::imaging::Zoomschritt(lead1_->ZoomFactor(), hinein, {.oben = 800, .unten = 10})) {
        lead1_->setZoomFactor(*z);
        lead1_->Repaint();
    }
    bEinpassen = false;
}

void BrowseForm::zoomKleiner() { zoomen(false); }

void BrowseForm::zoomGroesser() { zoomen(true); }

void BrowseForm::vollbild() {
    bEinpassen = true;
    lead1_->setFitMode(BildControl::FitSeite);
    lead1_->Repaint();
}

void BrowseForm::volleBreite() {
    bEinpassen = false;
    lead1_->setFitMode(BildControl::FitBreite);
    lead1_->Repaint();
}

void BrowseForm::Gummiband_fertig() {
    try {
        lead1_->setMousePointer(BildControl::ZeigerStandard);
        // The clamp comes before the cast, since converting a double outside the range of int16_t
        // is undefined: 40000 becomes 32767. Halves round to even, so 12.5 becomes 12.
        auto wort = [](double v) { return static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0)); };
        const int16_t l = wort(lead1_->RubberBandLeft()), t = wort(lead1_->RubberBandTop());
        const int16_t w = wort(lead1_->RubberBandWidth()), h = wort(lead1_->RubberBandHeight());
        // A click without dragging leaves a rectangle with no area; it must neither zoom nor clear
        // the fit flag.
        if (w > 0 && h > 0) {
            lead1_->ZoomToRect(l, t, w, h);
            lead1_->Repaint();
            bEinpassen = false;
        }
    } catch (...) {
        platform::log::verschluckt("Auf den gezogenen Ausschnitt zoomen");
    }
    lead1_->setMousePointer(BildControl::ZeigerStandard);
}

// Joins the marked sheets into a new container, deletes them, shows the result in the capture form
// and closes. The order protects the sheets: none is removed before the container is complete.
void BrowseForm::xpButton2_Click() {
    try {
        QStringList blaetter;
        // The pages follow the order of the list, not the order in which the sheets were clicked.
        for (int i = 0; i < liste_->count(); ++i) {
            QListWidgetItem* e = liste_->item(i);
            if (e->isSelected() && !e->text().startsWith(QLatin1Char('@'))) blaetter << e->text();
        }
        // Stapling needs at least two sheets; with fewer the click has no effect and the window
        // stays open.
        if (blaetter.size() < 2) return;
        Sanduhr sanduhr;
        QStringList pfade;
        for (const QString& b : blaetter) pfade << core::globPostkorb + QLatin1Char('/') + b;
        QString neu;
        {
            // Written under a hidden name and named only when every page is
            // in; a failure on the way deletes it and leaves the sheets.
            intake::Stapeldatei_Schreiber stapel(core::globPostkorb, int(pfade.size()), platform::text::jetzt());
            for (const QString& p : pfade) stapel.seiteAusDatei(p);
            // The hook runs with all pages written but the container not yet finished, so an
            // exception from it takes the failure path with every sheet still in place.
            if (globHeftpruefpunkt) globHeftpruefpunkt();
            // The name is kept outside the block, because the writer is gone before the sheets are
            // deleted and the capture form still needs to find the new file.
            neu = GetFileTitle(stapel.abschliessen());
        }
        // Now that the container holds them, the sheets go.
        QStringList geblieben;
        // A sheet counts as left behind only if it still exists after the failed removal; one that
        // has already vanished is not reported.
        for (const QString& p : pfade)
            if (!QFile::remove(p) && QFile::exists(p)) geblieben << GetFileTitle(p);
        globDokumentIndex = 0;
        // The preview may show one of the sheets just deleted, so its image is dropped and the
        // control hidden.
        lead1_->FreeBitmap();
        lead1_->hide();
        // The capture form behind shows the new document at once.
        if (Bildanzeige* form = Bildanzeige::instanz()) form->Postkorb_neu_lesen(neu);
        // The normal pointer has to be back before the message boxes below wait for the user.
        mauszeigerZuruecksetzen();
        if (!geblieben.isEmpty())
            MsgBox(QStringLiteral("Die Blätter wurden geheftet, folgende Dateien konnten aber nicht aus dem Postkorb "
                                  "gelöscht werden:\r\n") +
                       geblieben.join(QStringLiteral("\r\n")),
                   vbExclamation, QStringLiteral("Fehler"));
        MsgBox(QStringLiteral("Die Blätter wurden erfolgreich zum Dokument geheftet."), vbInformation,
               QStringLiteral("Dokument erstellt"));
        // Done: the capture form shows the new document; an open, empty
        // stapler would only stand in front of it.
        close();
    } catch (...) {
        // The window stays open after an exception, because the close above is not reached.
        fehlerMelden();
    }
}

void BrowseForm_starten() {
    BrowseForm* f = BrowseForm::instanz();
    // An open window is reused, so there is one stapler at a time; a new one belongs to the main
    // window.
    if (!f) f = new BrowseForm(mainwindow::frmMDI_instanz());
    // Both lists and the counter start empty together, because Miniatur_bereit derives the insert
    // position from the counter.
    f->findChild<QListWidget*>(QStringLiteral("LEADImgList1"))->clear();
    f->findChild<QListWidget*>(QStringLiteral("HiddenList"))->clear();
    globThumbZaehler = 0;
    // The window may have been closed and deleted during this call, so `f` must not be used after
    // it.
    f->Miniaturen_durchsuchen();
}

}  // namespace capture
