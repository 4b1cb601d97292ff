#include "capture/Bildanzeige.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "archives/Archivformat.h"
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

namespace dao = platform::dao;
using platform::Error;
using platform::imaging::BildControl;
using namespace platform::ui;
using namespace intern;

namespace {

QPointer<Bildanzeige> g_instanz;

// The stored splitter position is a 16-bit whole number: a wide screen must
// not wrap it round to a negative position.
int16_t splitterWert(double twips) { return static_cast<int16_t>(std::clamp(std::lround(twips), 0L, 32767L)); }

// The splitter without a stored position: three quarters of the width, but
// never less than half, and the entry side keeps room for its captions and
// boxes (6000 twips) where the width allows.
double splitterVorgabe(double breite) {
    return std::round(std::max(breite / 2, std::min(breite * 0.75, breite - 6000)));
}

void setzeLinks(QWidget* w, double t) { w->move(px(t), w->y()); }
void setzeOben(QWidget* w, double t) { w->move(w->x(), px(t)); }
void setzeBreite(QWidget* w, double t) { w->resize(std::max(0, px(t)), w->height()); }
void setzeHoehe(QWidget* w, double t) { w->resize(w->width(), std::max(0, px(t))); }

// Every step of a layout passes over its own failure.
using platform::log::still;

// The eight top menus that capture hides, by the names the main window gives them.
const QStringList& obermenues() {
    static const QStringList n = {QStringLiteral("mnuFileTop"),    QStringLiteral("mnuEditTop"),
                                  QStringLiteral("mnuAnsicht"),    QStringLiteral("mnuAdministration|mnuAdmin"),
                                  QStringLiteral("mnuMailarchiv"), QStringLiteral("mnuHilfsmittel"),
                                  QStringLiteral("mnuHelpTop"),    QStringLiteral("mnuFensterliste|mnuFenster")};
    return n;
}

QMenu* obermenue(QWidget* hf, const QString& namen) {
    for (const QString& n : namen.split(QLatin1Char('|')))
        if (auto* m = hf->findChild<QMenu*>(n)) return m;
    return nullptr;
}

QWidget* leisteVon(QWidget* picture1) { return picture1 ? qobject_cast<QToolBar*>(picture1->parentWidget()) : nullptr; }

}  // namespace

Bildanzeige::Bildanzeige(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Bildanzeige"));
    core::Fensterart_anmelden(*this, core::Fensterart::Erfassung);
    setWindowTitle(QStringLiteral("Daten erfassen..."));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    resize(px(15555), px(10185));
    aufbauen();
    g_instanz = this;
    // Key preview: the form sees every key before its controls.
    qApp->installEventFilter(this);
}

Bildanzeige::~Bildanzeige() {
    qApp->removeEventFilter(this);
    if (!entladen_) {
        still([&] { Form_Unload(false); });
    }
    // The entry aids' filter calls back into the form: it goes before
    // ~QWidget deletes the boxes it watches (their last events would reach
    // a half-destroyed form).
    delete eingabehilfen_;
    eingabehilfen_ = nullptr;
}

Bildanzeige* Bildanzeige::instanz() { return g_instanz.data(); }

// --- Load, activation, layout, unload ---------------------------------------

void Bildanzeige::Form_Load() {
    still([] { globErfassungOffen = true; });
    still([&] { timer1_->setInterval(100); });
    still([&] {
        globDokumentIndex = 0;
        core::globBlattzahl = 0;
        nSeite = 1;
        core::globSeite = 1;
        dok_ = {};
        dok_.seite = 1;
    });
    still([&] {
        kalender_->setSelectedDate(platform::text::heute());
        kalender2_->setSelectedDate(platform::text::heute());
    });
    still([&] {
        if (!isMaximized()) resize(px(17900), px(12600));
    });
    still([&] {
        nRegionTool = 1;
        lead1_->setAutoPan(false);
        bZonenModus = true;
        lead1_->setRubberBandEnabled(true);
    });
    still([&] {
        dao::OpenOptions o;
        o.owner = this;
        Db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort(), o);
        RS = Db.openRecordset(QStringLiteral("Texterfassung"), dao::dbOpenDynaset, {}, this);
    });
    still([&] {
        sevCheck2_->setChecked(core::globZonaleOCR == 1);
        sevCheck3_->setChecked(core::globAutoText == 1);
        sevCheck4_->setChecked(core::globNotizAutoText == 1);
    });
    still([&] {
        // The zone mode follows its box from the start: ticked by the
        // settings, a drag marks a zone instead of zooming.
        bZonenModus = sevCheck2_->isChecked();
        lead1_->setRubberBandEnabled(!bZonenModus);
    });
    still([&] {
        // Without a stored position the splitter stands at three quarters of
        // the width the form ends up with, not of its size while it opens.
        // The default is the form's own and never stored: a pass through a
        // narrow size while the window opens, written by the next save of the
        // settings, would stand for good. A drag never stores less than 2500.
        splitterVorgabe_ = core::globErfassSplitter < kSplitterMin;
        splitterSoll_ = splitterVorgabe_ ? splitterVorgabe(tw(width())) : core::globErfassSplitter;
        setzeLinks(imgSplitter_, splitterSoll_);
    });
    still([&] {
        if (core::globVolltexterkennung == 1) {
            text3_->show();
            label13_->show();
            xpButton1_->show();
        }
    });
    still([&] {
        DBNamen.clear();
        DBPfade.clear();
        combo1_->clear();
        // The form's own connection serves: every open of a keyed file costs the key derivation.
        dao::Database v = Db;
        if (!v.isOpen()) {
            dao::OpenOptions o;
            o.owner = this;
            v = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort(), o);
        }
        dao::Recordset rs = v.openRecordset(QStringLiteral("Datenbanken"), dao::dbOpenTable, {}, this);
        for (int i = 0; !rs.eof() && i < 100; ++i, rs.moveNext()) {
            DBNamen.append(rs.value(QStringLiteral("Datenbankname")).toString());
            DBPfade.append(rs.value(QStringLiteral("Suchpfad")).toString());
            combo1_->addItem(DBNamen.last());
        }
        rs.close();
        if (!Db.isOpen()) v.close();
        combo1_->setCurrentIndex(combo1_->findText(core::globDBName));
    });
    try {
        seitenansicht_->navigatorEinrichten(x() + 100, y() + 300, windowIcon());
        File1_lesen();
        label4_->setText(core::globDBName);
        Erfassungsfelder_aufbauen(core::globDBDatei, core::globTabelle);
        fokusErstesFeld();
        // The first page is shown fitted to the width: it is decoded for that.
        lead1_->setFitMode(BildControl::FitBreite);
        if (globVorDerErstenSeite) globVorDerErstenSeite();
        Postkorbdatei_anzeigen();
        if (dok_.istBild && lead1_->hatBitmap()) bildEinpassen();
        mauszeigerZuruecksetzen();
    } catch (...) {
        fehlerMelden(vbCritical);
    }
}

void Bildanzeige::Form_Activate() {
    // What another window set for its record while this one was behind: the
    // shown inbox document's values again.
    if (!entladen_ && !laedt_) eigeneWerteSetzen();
    still([] {
        for (QWidget* w : core::Fenster_der_Art(core::Fensterart::Vorschau))
            if (w->isWindow()) w->close();
    });
    auto* hf = hauptfenster();
    auto* p1 = hf->findChild<QWidget*>(QStringLiteral("Picture1"));
    QWidget* leiste = leisteVon(p1);
    if (p1 && !p1->isHidden() && !(leiste && leiste->isHidden())) {
        p1->hide();
        if (leiste) leiste->hide();
        for (const QString& n : obermenues())
            if (QMenu* m = obermenue(hf, n)) m->menuAction()->setVisible(false);
    }
    Form_Resize();
}

void Bildanzeige::Form_Resize() {
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    still([&] {
        if (sub && sub->isMinimized()) sub->showNormal();
    });
    still([&] {
        if (tw(width()) < 3000) resize(px(3000), height());
    });
    const double H = tw(height());
    toolbar1_->setGeometry(0, px(kTT), width(), px(kTB));
    still([&] {
        setzeOben(frame3_, kTB - 50);
        setzeHoehe(frame3_, H - kTB);
    });
    still([&] { picture3_->hide(); });
    still([&] { setzeHoehe(scroller1_, H - (kTB + 1600)); });
    still([&] { setzeHoehe(slider1_, H - (tw(slider1_->y()) + kTB + 1000)); });
    still([&] { setzeOben(text6_, tw(slider1_->height()) + tw(mmBox_->y()) + 1900); });
    still([&] {
        for (QWidget* w : {imgSplitter_, picSplitter_}) {
            setzeOben(w, kTB);
            setzeHoehe(w, H);
        }
    });
    still([&] {
        // The wanted position, clamped for this width only: a pass through a
        // narrow size while the window opens must not move it for good.
        if (splitterVorgabe_) splitterSoll_ = splitterVorgabe(tw(width()));
        double x = splitterSoll_;
        SizeControls(x);
    });
    still([&] {
        const double sh = tw(scroller1_->height());
        setzeOben(xpButton1_, sh - (tw(xpButton1_->height()) + 100));
        setzeOben(sevCheck5_, sh - (tw(sevCheck5_->height()) + 450));
    });
}

void Bildanzeige::SizeControls(double& x) {
    const double W = tw(width());
    const double scaleH = tw(height());
    still([&] {
        if (x < kSplitterMin) x = kSplitterMin;
        if (x > W - kSplitterMin) x = W - kSplitterMin;
    });
    still([&] {
        setzeLinks(imgSplitter_, x);
        // Over the entry side's frame: the whole bar shows.
        imgSplitter_->raise();
    });
    still([&] { setzeLinks(scroller1_, x + 40); });
    const double hoehe = scaleH - (kTB + kTT) - 50;
    for (QWidget* w :
         {static_cast<QWidget*>(mmBox_), static_cast<QWidget*>(lead1_), static_cast<QWidget*>(browser())}) {
        if (!w) continue;
        still([&] {
            w->setGeometry(px(kF3 + 20), px(kTB + 50), std::max(0, px(x - (kF3 + 50))), std::max(0, px(hoehe)));
        });
    }
    still([&] { setzeOben(scroller1_, kTB + 50); });
    still([&] { setzeBreite(scroller1_, W - x - 150); });
    const double sw = tw(scroller1_->width());
    // What the entry side shows beside its scroll bar; a box ends inside it.
    const int sichtbar =
        scroller1_->width() - 2 * scroller1_->frameWidth() - scroller1_->verticalScrollBar()->sizeHint().width();
    auto boxBreite = [&](QWidget* box) {
        box->resize(std::max(0, std::min(px(sw - 2600), sichtbar - box->x() - 4)), box->height());
    };
    still([&] {
        for (int i = 1; i < text1_.size(); ++i) boxBreite(text1_[i]);
        boxBreite(text2_);
    });
    still([&] {
        if (!text3_->isHidden()) {
            setzeOben(text3_, tw(text2_->y()) + tw(text2_->height()) + 100);
            boxBreite(text3_);
            // Below the notes' option box, which stands level with the notes' lower edge.
            setzeOben(label13_, std::max(tw(text3_->y()) + 50, tw(sevCheck4_->y() + sevCheck4_->height()) + 60));
        }
    });
    still([&] { setzeBreite(shape1_, sw); });
    still([&] {
        // The boxes end inside the visible part of the entry side.
        // At least as high as the visible part: the follow-up box stands at its foot.
        inhalt_->resize(std::max(1, std::max(px(sw - 300), sichtbar)),
                        std::max({inhalt_->height(), px(9000), scroller1_->viewport()->height()}));
        picture3_->move(scroller1_->x(), px(tw(scroller1_->height()) + 700));
        setzeBreite(picture3_, sw - 130);
        picture3_->show();
        picture3_->raise();
    });
}

void Bildanzeige::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void Bildanzeige::closeEvent(QCloseEvent* e) {
    if (!entladen_) Form_Unload(true);
    e->accept();
}

void Bildanzeige::Form_Unload(bool geschlossen) {
    entladen_ = true;
    still([&] {
        if (dok_.istMultimedia) {
            core::MMStop();
            core::MMClose();
        }
    });
    if (!geschlossen) {
        // Destroyed without being closed (with the main window, say): the
        // main window is no longer there to restore.
        still([&] { dao::closeAll(this); });
        globErfassungOffen = false;
        return;
    }
    auto* hf = hauptfenster();
    still([&] {
        hf->panel(5)->hide();
        hf->panel(6)->hide();
    });
    still([&] {
        // The shipped database holds the row; without it nothing is stored.
        dao::Database v = Db;
        if (!v.isOpen()) {
            dao::OpenOptions o;
            o.owner = this;
            v = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort(), o);
        }
        dao::Recordset rs = v.openRecordset(QStringLiteral("Bildanzeige"), dao::dbOpenTable, {}, this);
        if (!rs.eof()) {
            rs.edit();
            rs.setValue(QStringLiteral("SplitterPos"), static_cast<double>(tw(imgSplitter_->x())));
            rs.update();
        }
        rs.close();
        v.close();
    });
    // Only this form's own database objects: other windows keep theirs.
    still([&] { dao::closeAll(this); });
    still([&] { browserEntladen(); });
    still([&] { core::Fenster_ueberlappen(*hf); });
    still([&] {
        auto* leiste1 = hf->findChild<QAction*>(QStringLiteral("Leiste(1)"));
        if (leiste1 && leiste1->isChecked()) {
            auto* p1 = hf->findChild<QWidget*>(QStringLiteral("Picture1"));
            if (QWidget* l = leisteVon(p1)) l->show();
            if (p1) {
                p1->show();
                p1->update();
            }
        }
    });
    for (const QString& n : obermenues())
        still([&] {
            if (QMenu* m = obermenue(hf, n)) m->menuAction()->setVisible(true);
        });
    globErfassungOffen = false;
}

// --- Showing the current inbox document -------------------------------------

void Bildanzeige::File1_lesen() {
    file1_->clear();
    ausgelassen_ = 0;
    const QString& pk = core::globPostkorb;
    if (pk.isEmpty() || !QDir(pk).exists()) return;
    QHash<QString, Uebersprungen> geblieben;
    for (const QString& n : QDir(pk).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        if (nichtGeloescht_.contains(n)) continue;
        // Passed over while it is the file it was then; changed, it comes back.
        const auto u = uebersprungen_.constFind(n);
        if (u != uebersprungen_.cend() && u->kennung.gleich(core::fDateikennung(pk + QLatin1Char('/') + n))) {
            geblieben.insert(n, *u);
            ++ausgelassen_;
            continue;
        }
        file1_->addItem(n);
    }
    uebersprungen_ = geblieben;
}

platform::documents::Dokumentansicht* Bildanzeige::browser() const {
    return findChild<platform::documents::Dokumentansicht*>(QStringLiteral("WebBrowser1(1)"),
                                                            Qt::FindDirectChildrenOnly);
}

platform::documents::Dokumentansicht* Bildanzeige::browserLaden() {
    if (auto* b = browser()) return b;
    auto* b = neu<platform::documents::Dokumentansicht>(this, QStringLiteral("WebBrowser1(1)"));
    b->setGeometry(webBrowser0_->geometry());
    b->hide();
    return b;
}

void Bildanzeige::browserEntladen() {
    if (auto* b = browser()) {
        b->Unload();
        delete b;
    }
}

void Bildanzeige::knoepfe(int von, int bis, bool sichtbar) {
    for (int i = von; i <= bis; ++i) buttons_[i]->setVisible(sichtbar);
}

// A file whose record the archive already holds (the program ended between
// the commit and the delete) is removed from the inbox with a note instead
// of being offered again.
void Bildanzeige::Archivierte_entfernen() {
    while (file1_->count() > globDokumentIndex && !archiv_.dbDatei.isEmpty()) {
        const QString name = aktuelleDatei();
        const QString pfad = core::globPostkorb + QLatin1Char('/') + name;
        const long docId = archives::Archivierte_Datei_entfernen(verbindung_, archiv_, core::archivkennwort(), pfad);
        if (docId == 0) return;
        File1_lesen();
        mauszeigerZuruecksetzen();
        still([&] { statuszeileSetzen(name); });
        MsgBox(QStringLiteral("Die Datei %1 ist bereits als Datensatz %2 archiviert und wurde aus dem Postkorb "
                              "entfernt.")
                   .arg(name)
                   .arg(docId),
               vbInformation, QStringLiteral("Hinweis"));
    }
}

void Bildanzeige::Postkorbdatei_anzeigen() {
    // A file that cannot be shown is passed over when the user says so, for
    // the rest of the session, and the next one is shown.
    for (;;) {
        const QString name = Postkorbdatei_laden();
        if (name.isEmpty() || !unlesbareDatei(name)) return;
        uebergehen(name, true);
        ++globDokumentIndex;
        nSeite = 1;
        seiteSetzen(1);
        text4_->setText(QStringLiteral("1"));
        still([&] { dokumentFreigeben(); });
    }
}

void Bildanzeige::eigeneWerteMerken() {
    dok_.docTyp = core::globDocTyp;
    dok_.blattzahl = core::globBlattzahl;
    dok_.seite = core::globSeite;
    dok_.istBild = core::globIstBild;
    dok_.istFremdformat = core::globIstFremdformat;
    dok_.istMultimedia = core::globIstMultimedia;
}

void Bildanzeige::eigeneWerteSetzen() const {
    core::globDocTyp = dok_.docTyp;
    core::globBlattzahl = dok_.blattzahl;
    core::globSeite = dok_.seite;
    core::globIstBild = dok_.istBild;
    core::globIstFremdformat = dok_.istFremdformat;
    core::globIstMultimedia = dok_.istMultimedia;
}

void Bildanzeige::seiteSetzen(long n) {
    dok_.seite = n;
    core::globSeite = n;
}

QString Bildanzeige::Postkorbdatei_laden() {
    using core::globDocTyp;
    angezeigt_ = false;
    unlesbar_.clear();
    QString name;
    // The step works on the shared values, as every caller expects them
    // after it; the form keeps what it left, whichever way it ends.
    struct Merken {
        Bildanzeige* f;
        explicit Merken(Bildanzeige* form) : f(form) { f->laedt_ = true; }
        ~Merken() {
            f->laedt_ = false;
            f->eigeneWerteMerken();
        }
    } merken(this);
    core::globSeite = dok_.seite;
    // Every way out resets the pointer; until then the page is read and painted under it.
    sanduhr(true);
    try {
        Archivierte_entfernen();
        sevCheck1_->setChecked(false);
        sevCheck1_->hide();
        sevCheck2_->hide();
        buttons_[24]->hide();
        timer1_->stop();
        text6_->hide();
        picture4_->show();
        slider1_->setTickInterval(20);
        core::globIstBild = true;
        globDocTyp.clear();
        core::globIstMultimedia = false;
        globMehrseitig = false;
        core::globIstFremdformat = false;

        if (file1_->count() == 0) {
            mainwindow::globDokumentGeladen = false;
            mauszeigerZuruecksetzen();
            return {};
        }
        name = aktuelleDatei();
        const QString pfad = core::globPostkorb + QLatin1Char('/') + name;
        // Named before it is read: a message about it comes with its name
        // in the status bar, not the previous file's.
        statuszeileSetzen(name);
        if (name.startsWith(QLatin1Char('@'))) {
            knoepfe(1, 16, true);
            knoepfe(17, 23, false);
            slider1_->setRange(5, 800);
            slider1_->show();
            picture4_->show();
            sevCheck1_->show();
            sevCheck2_->show();
            browserEntladen();
            mmBox_->hide();
            lead1_->show();
            // The whole container is checked before a page is shown.
            const QList<intake::StapelSeite> seiten = intake::Stapeldatei_Seiten(pfad);
            globSeitenPosition = static_cast<int32_t>(seiten.first().anfang + 1);
            core::globBlattzahl = seiten.size();
            text5_->setText(QString::number(seiten.size()));
            const QString dummy = intake::Stapeldatei_Seite_ausgeben(pfad, 1);
            stapelseiteLaden(*lead1_, dummy, name, 1);
            mainwindow::globDokumentGeladen = true;
            globPostkorbdatei = name;
        } else {
            core::globBlattzahl = 1;
            text4_->setText(QStringLiteral("1"));
            text5_->setText(QStringLiteral("1"));
            globPostkorbdatei = pfad;
            globDocTyp = Dokumenttyp(pfad);
            core::Fremdformat_pruefen();
            if (core::globIstFremdformat) {
                core::globIstBild = false;
                // The placeholder must not lie under the previous document's browser.
                browserEntladen();
                mmBox_->hide();
                lead1_->show();
                const QString platzhalter = core::imProgrammordner(QStringLiteral("Fremd.jpg"));
                if (QFileInfo(platzhalter).isFile()) {
                    lead1_->Load(platzhalter, 0, 0, 1);
                } else {
                    // Without the placeholder file a drawn one says the same.
                    QImage bild(600, 400, QImage::Format_RGB32);
                    bild.fill(Qt::white);
                    QPainter p(&bild);
                    p.drawText(
                        bild.rect(), Qt::AlignCenter,
                        QStringLiteral("Fremdformat: %1\nwird mit der eigenen Anwendung geöffnet").arg(globDocTyp));
                    p.end();
                    lead1_->setBild(bild);
                }
                mainwindow::globDokumentGeladen = true;
            } else {
                core::Bildformat_pruefen();
                for (int i = 0; i < core::globAnzahlMMFormate && i < core::globMMFormate.size(); ++i)
                    if (core::globMMFormate[i] == globDocTyp) {
                        core::globIstMultimedia = true;
                        core::globIstBild = false;
                        break;
                    }
                if (core::globIstBild) {
                    slider1_->setRange(5, 800);
                    sevCheck1_->show();
                    sevCheck2_->show();
                    knoepfe(1, 16, true);
                    knoepfe(17, 23, false);
                    slider1_->setTickPosition(QSlider::TicksBothSides);
                    slider1_->show();
                    browserEntladen();
                    mmBox_->hide();
                    lead1_->show();
                    lead1_->GetFileInfo(pfad, 0, 1);
                    core::globBlattzahl = lead1_->FilePageCount();
                    if (core::globBlattzahl > 1) globMehrseitig = true;
                    text5_->setText(QString::number(core::globBlattzahl));
                    lead1_->Load(pfad, 0, 0, 1);
                    lead1_->Repaint();
                    mainwindow::globDokumentGeladen = true;
                } else if (core::globIstMultimedia) {
                    browserEntladen();
                    knoepfe(1, 16, false);
                    knoepfe(18, 22, true);
                    buttons_[13]->show();
                    buttons_[23]->hide();
                    buttons_[24]->show();
                    picture4_->hide();
                    text6_->show();
                    mainwindow::globDokumentGeladen = true;
                    core::globBlattzahl = 1;
                    lead1_->hide();
                    mmBox_->show();
                    core::MMOpen(pfad, mmBox_);
                    label5_->setVisible(!core::globMMVideo);
                    buttons_[22]->setVisible(core::globMMVideo);
                    timer1_->start();
                    const int32_t laenge = core::MMGetLength();
                    slider1_->setMaximum(laenge);
                    slider1_->setMinimum(0);
                    slider1_->setTickInterval(static_cast<int>(std::nearbyint(laenge / 33.0)));
                    slider1_->show();
                    core::MMPlay(0);
                } else {
                    const bool pdf = globDocTyp == QLatin1String("PDF");
                    if (!pdf) {
                        knoepfe(1, 11, false);
                        knoepfe(15, 23, false);
                    } else {
                        knoepfe(1, 12, false);
                        knoepfe(15, 16, false);
                    }
                    picture4_->hide();
                    slider1_->hide();
                    lead1_->hide();
                    mmBox_->hide();
                    auto* b = browserLaden();
                    double x = tw(imgSplitter_->x());
                    SizeControls(x);
                    // The type the name or the content gave: the name may have none.
                    const auto art = b->Navigate(pfad, globDocTyp);
                    // A PDF counts its own pages.
                    if (art == platform::documents::Dokumentansicht::Art::Pdf) {
                        core::globBlattzahl = b->seitenzahl();
                        text5_->setText(QString::number(core::globBlattzahl));
                    }
                    mainwindow::globDokumentGeladen = true;
                    b->show();
                    b->raise();
                }
            }
        }
        angezeigt_ = true;
        // The page on the screen before the pointer goes back, not only with the next paint.
        if (core::globIstBild && isVisible() && !lead1_->isHidden()) lead1_->repaint();
        mauszeigerZuruecksetzen();
    } catch (...) {
        fehlerMelden(vbCritical);
        return name;
    }
    return {};
}

bool Bildanzeige::unlesbareDatei(const QString& name) {
    unlesbar_ = name;
    still([&] { statuszeileSetzen(name); });
    const long weitere = file1_->count() - globDokumentIndex - 1;
    if (weitere < 1) {
        // Nothing left to file: the callers' end question comes.
        mainwindow::globDokumentGeladen = false;
        return false;
    }
    mauszeigerZuruecksetzen();
    return MsgBox(QStringLiteral("Die Datei \"%1\" kann nicht angezeigt werden und wird nicht archiviert.\r\n"
                                 "Im Postkorb %2.\r\nSoll sie übersprungen werden?")
                      .arg(name, weitere == 1 ? QStringLiteral("wartet noch ein weiteres Dokument")
                                              : QStringLiteral("warten noch %1 weitere Dokumente").arg(weitere)),
                  vbYesNo | vbQuestion, QStringLiteral("Datei nicht lesbar")) == vbYes;
}

// The inbox file `name` in the main window's "Aktuelle Datei" panels: a
// container by its bare name, any other file by its full path.
void Bildanzeige::statuszeileSetzen(const QString& name) {
    auto* hf = hauptfenster();
    hf->panel(5)->show();
    hf->panel(6)->show();
    hf->panel(6)->setText((name.startsWith(QLatin1Char('@')) ? name : core::globPostkorb + QLatin1Char('/') + name) +
                          QStringLiteral("  "));
}

void Bildanzeige::uebergehen(const QString& name, bool unlesbar) {
    uebersprungen_.insert(name, {core::fDateikennung(core::globPostkorb + QLatin1Char('/') + name), unlesbar});
}

// --- Entry fields -----------------------------------------------------------

void Bildanzeige::Erfassungsfelder_aufbauen(const QString& dbPfad, const QString& tabelle) {
    archives::Archivort ort;
    ort.dbDatei = dbPfad;
    ort.dbName = core::globDBName;
    ort.datenbanktyp = core::globDatenbanktyp;
    ort.ablageLaufwerk = core::globAblageLaufwerk;
    ort.schreibgeschuetzt = core::globSchreibgeschuetzt;
    const Archivfelder a = Erfassungsfelder_lesen(verbindung_, ort, tabelle, core::archivkennwort());
    core::globMaximalSize = a.maximalSize;
    archiv_ = ort;
    archivMaximalSize_ = a.maximalSize;
    if (core::globFeldtypen.isEmpty()) core::globFeldtypen.append(QString());
    int i = 0;
    for (const Eingabefeld& f : a.felder) {
        ++i;
        QLineEdit* vorige = text1_.last();
        const int oben = vorige->y() + vorige->height();
        auto* label = neu<QLabel>(inhalt_, QStringLiteral("Label1(%1)").arg(i));
        label->setGeometry(label1_[0]->geometry());
        label->setFont(label1_[0]->font());
        label->move(label1_[0]->x(), oben + px(150));
        label->setText(f.name);
        label->show();
        label1_.append(label);
        if (f.notizen()) {
            text2_->move(text2_->x(), oben + px(105));
            text2_->show();
            sevCheck4_->move(sevCheck4_->x(), label->y() + px(2400));
            continue;
        }
        while (core::globFeldtypen.size() <= i) core::globFeldtypen.append(QString());
        core::globFeldtypen[i] = f.typname;
        auto* box = neu<QLineEdit>(inhalt_, QStringLiteral("Text1(%1)").arg(i));
        box->setGeometry(text1_[0]->geometry());
        box->setFont(text1_[0]->font());
        box->move(text1_[0]->x(), oben + px(105));
        box->setMaxLength(f.maxLaenge);
        box->setToolTip(f.tooltip);
        box->setProperty("feldtyp", f.typname);
        box->setProperty("feldname", f.name);
        box->setProperty("position", f.position);
        box->show();
        text1_.append(box);
    }
    inhalt_->resize(inhalt_->width(), std::max(inhalt_->height(), sevCheck4_->y() + px(3500)));
    Eingabefelder_verbinden();
}

void Bildanzeige::fokusErstesFeld() {
    if (anzahlFelder() >= 1) text1_[1]->setFocus();
}

void Bildanzeige::bildEinpassen() {
    lead1_->setFitMode(BildControl::FitBreite);
    lead1_->Repaint();
    slider1_->setValue(static_cast<int>(std::lround(lead1_->ZoomFactor())));
}

void Bildanzeige::dokumentFreigeben() {
    browserEntladen();
    if (dok_.istMultimedia) {
        core::MMStop();
        core::MMClose();
    }
}

void Bildanzeige::Dateien_schliessen() {
    still([&] {
        core::MMStop();
        core::MMClose();
    });
    still([&] { browserEntladen(); });
}

// --- Keys and the splitter ------------------------------------------------

bool Bildanzeige::eventFilter(QObject* o, QEvent* e) {
    if (o == imgSplitter_) {
        if (e->type() == QEvent::Paint) {
            splitterMalen();
            return true;
        }
        splitterMaus(e);
        return QWidget::eventFilter(o, e);
    }
    if (o == text4_ && e->type() == QEvent::MouseButtonRelease) {
        Text4_Click();
        return false;
    }
    if (e->type() == QEvent::KeyPress && o->isWidgetType() && !entladen_) {
        auto* w = static_cast<QWidget*>(o);
        if (w == this || isAncestorOf(w)) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool strg = k->modifiers() & Qt::ControlModifier;
            if (strg && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                xpButton2_Click();
                return true;
            }
            // A key the form acts on does not reach the control as well.
            if (!k->isAutoRepeat() || k->key() != Qt::Key_Escape) {
                QPointer<Bildanzeige> selbst(this);
                const bool erledigt = Form_KeyDown(k->key());
                if (erledigt || !selbst) return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// A raised bar with a grip in its middle, so that it is seen as a handle.
void Bildanzeige::splitterMalen() {
    QPainter p(imgSplitter_);
    const QRect r = imgSplitter_->rect();
    const QPalette& pal = imgSplitter_->palette();
    p.fillRect(r, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topRight(), r.bottomRight());
    const int mitte = r.height() / 2;
    for (int i = -3; i <= 3; ++i) p.fillRect(r.width() / 2 - 1, mitte + i * 6 - 1, 2, 3, pal.color(QPalette::Shadow));
}

void Bildanzeige::splitterMaus(QEvent* e) {
    const double W = tw(width());
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        picSplitter_->setGeometry(imgSplitter_->x(), imgSplitter_->y(), std::max(1, imgSplitter_->width() - 2),
                                  std::max(1, imgSplitter_->height() - 2));
        picSplitter_->show();
        picSplitter_->raise();
        bSplitterZiehen = true;
        break;
    case QEvent::MouseMove:
        if (bSplitterZiehen) {
            const double p = tw(imgSplitter_->x()) + tw(static_cast<QMouseEvent*>(e)->position().toPoint().x());
            setzeLinks(picSplitter_, p < 500 ? 500 : (p > W - 500 ? W - 500 : p));
        }
        break;
    case QEvent::MouseButtonRelease:
        if (bSplitterZiehen) {
            double x = tw(picSplitter_->x());
            SizeControls(x);
            picSplitter_->hide();
            bSplitterZiehen = false;
            splitterVorgabe_ = false;
            splitterSoll_ = tw(imgSplitter_->x());
            core::globErfassSplitter = splitterWert(tw(imgSplitter_->x()));
            still([] { core::Einstellungen_speichern(*hauptfenster()); });
        }
        break;
    default: break;
    }
}

// --- Opening ----------------------------------------------------------------

bool Bildanzeige_oeffnen() {
    if (Bildanzeige* offen = Bildanzeige::instanz()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(offen->parentWidget())) sub->mdiArea()->setActiveSubWindow(sub);
        offen->Form_Activate();
        return true;
    }
    auto* hf = mainwindow::frmMDI_instanz();
    auto* form = new Bildanzeige;
    QMdiSubWindow* sub = hf->mdiArea()->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    QObject::connect(hf->mdiArea(), &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* w) {
        if (w == sub) form->Form_Activate();
    });
    {
        // The chooser gone from the screen and the wait pointer shown before
        // the first page is read: a large scan takes a moment.
        Sanduhr warten;
        hf->repaint();
        form->Form_Load();
    }
    if (!Bildanzeige::instanz()) return false;
    {
        // The wait pointer stays until the page is on the screen: the first
        // paint at the window's own size draws it there.
        Sanduhr warten;
        sub->showMaximized();
        form->Form_Activate();
        form->repaint();
    }
    return true;
}

}  // namespace capture
