/*
 * Builds the program's main window, fills it at its first showing, watches the inbox while it runs
 * and puts things away at the end. The constructor makes the widgets; zeigen() then starts
 * Form_Load, which reads texts, settings and the central database and starts the timer. Archive
 * commands go through Archivbefehl_ausfuehren, which lets Archivbefehl_pruefen choose and test the
 * archive before a window opens. Widgets are found again by objectName, so names given during
 * construction must match those looked up later. Closing passes through closeEvent to
 * MDIForm_Unload, whose steps depend on their order.
 */
#include "mainwindow/frmMDI.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstring>
#include <dirent.h>

#include "archives/DBAuswahl.h"
#include "archives/DBname.h"
#include "archives/Formate.h"
#include "archives/IconExtract.h"
#include "archives/Registrierung.h"
#include "archives/Zusatzmodule.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Info.h"
#include "core/Initialisierung.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "core/User.h"
#include "core/Verwaltung.h"
#include "mainwindow/Einstellungsdialog.h"
#include "mainwindow/Handbuch.h"
#include "mainwindow/Menuebilder.h"
#include "mainwindow/Postkorb.h"
#include "mainwindow/Tipps.h"
#include "mainwindow/Werkzeugbilder.h"
#include "platform/dao/Dao.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/log/Protokoll.h"
#include "platform/mailstore/MailStore.h"
#include "platform/scan/RasterTwain.h"
#include "platform/shell/Shell.h"
#include "platform/text/Texte.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

using namespace platform::ui;

namespace {

// Falls back to null by itself when the window is destroyed, so frmMDI_instanz() can tell that a
// new one has to be made.
QPointer<frmMDI> instanz;

// Gives the core a way to reach this window through its own interface. Both calls go through
// frmMDI_instanz(), so either of them creates the window if there is none yet.
class MdiHauptfenster final : public core::Hauptfenster {
public:
    void zeigen() override { frmMDI_instanz()->zeigen(); }
    void setzeBenutzerAnzeige(const QString& benutzer) override { frmMDI_instanz()->panel(4)->setText(benutzer); }
};
MdiHauptfenster adapter;

// The MDI area whose child windows can be kept clear of a docked panel.
class MdiBereich : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    using QMdiArea::setViewportMargins;
    using QMdiArea::viewportMargins;
};

// Resolves the name against the program folder, so the result does not depend on the working
// directory at start.
QString programmDatei(const QString& name) { return QDir(core::programmordner()).filePath(name); }

// Every step of the start-up passes over its own failure.
using platform::log::still;

// Two archive types count as mail: capture, full text and change mode refuse them, while the mail
// archiving command accepts nothing else.
bool istMail(const QString& typ) { return typ == QLatin1String("Mail") || typ == QLatin1String("MailExtern"); }

// Called ahead of message boxes in the command checks, so that they do not appear under a wait
// pointer.
void zeigerNormal() { mauszeigerZuruecksetzen(); }

}  // namespace

// Makes the widgets without reading settings or the database; that waits for Form_Load. The MDI
// area has to come first, because setBackColor() paints it, and the tool bar and menus must be
// there before Lade_Texte looks them up by name.
frmMDI::frmMDI(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMDI"));
    core::Fensterart_anmelden(*this, core::Fensterart::Hauptfenster);
    setWindowTitle(QStringLiteral("Vellura"));
    // The windows inside and the dialogs above it carry it too.
    setWindowIcon(Programmbild());
    mdi_ = new MdiBereich(this);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    // The capture form and the viewer answer F1 with their own key window.
    mdi_->installEventFilter(this);
    setCentralWidget(mdi_);
    // Written as one number with red in the lowest byte: 12632256 is 0xC0C0C0, which
    // setBackColor() splits into 192, 192, 192, a light grey.
    setBackColor(12632256);

    Werkzeugleiste_aufbauen();

    // The docked hit list's panel.
    auto* picture2 = new QWidget(this);
    // VorschauPruefer and Archivbefehl_pruefen find the panel by this name, and the former looks
    // among direct children only, so it must stay a child of the window itself.
    picture2->setObjectName(QStringLiteral("Picture2"));
    picture2->hide();

    Menues_aufbauen();
    Statusleiste_aufbauen();

    // The inbox poll runs from the moment the window is loaded.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // Ten seconds between looks at the inbox. The timer is only prepared here; Form_Load starts it
    // once the inbox path is known.
    timer1_->setInterval(10000);
    connect(timer1_, &QTimer::timeout, this, &frmMDI::Timer1_Timer);
}

// Places the buttons without a layout: knopf() creates them, Leiste_anordnen() sets widths and
// positions. The objectName ties a button to its picture, its place in the row, its caption and
// its click handler, so a renamed button must be renamed in those places too.
void frmMDI::Werkzeugleiste_aufbauen() {
    auto* leiste = new QToolBar(this);
    leiste->setMovable(false);
    leiste->setFloatable(false);
    picture1_ = new QWidget(leiste);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setFixedHeight(twipsZuPixel(840));
    picture1_->setAutoFillBackground(true);
    picture1_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette pal = picture1_->palette();
    pal.setColor(QPalette::Window, QColor(0xA5, 0xC4, 0xF1));
    picture1_->setPalette(pal);
    leiste->addWidget(picture1_);
    // The tool bar gives its widgets the button role: the bar keeps its own colour.
    picture1_->setBackgroundRole(QPalette::Window);
    addToolBar(Qt::TopToolBarArea, leiste);
    knopf(QStringLiteral("xpButton1"), QStringLiteral("Neue DB"), QStringLiteral("Neue Datenbank erstellen"));
    knopf(QStringLiteral("xpButton17"), QStringLiteral("Neue DB"), QStringLiteral("Neue Mail-Datenbank erstellen"));
    knopf(QStringLiteral("xpButton2"), QStringLiteral("Suchen"), QStringLiteral("Daten suchen"));
    knopf(QStringLiteral("xpButton21"), QStringLiteral("Volltext"), QStringLiteral("Daten suchen"));
    knopf(QStringLiteral("xpButton3"), QStringLiteral("Erfassen"), QStringLiteral("Daten erfassen"));
    knopf(QStringLiteral("xpButton4"), QStringLiteral("Postkorb"), QStringLiteral("Postkorb auswählen"));
    knopf(QStringLiteral("xpButton5"), QStringLiteral("Twain"), QStringLiteral("Twain Quelle auswählen"));
    knopf(QStringLiteral("xpButton6"), QStringLiteral("Scannen"), QStringLiteral("Scannen"));
    knopf(QStringLiteral("xpButton26"), QStringLiteral("Wiedervorlage"), QStringLiteral("Wiedervorlage aufrufen"));
    knopf(QStringLiteral("xpButton16"), QStringLiteral("Hilfe"), QStringLiteral("Hilfe aufrufen"));
    // Four lines for the four "|" marks in Leiste_anordnen(), which looks them up as Line1 to
    // Line4. Another mark there needs another line here.
    for (int i = 1; i <= 4; ++i) {
        auto* linie = new QFrame(picture1_);
        linie->setObjectName(QStringLiteral("Line%1").arg(i));
        linie->setFrameShape(QFrame::VLine);
        linie->setFrameShadow(QFrame::Sunken);
        // Eight pixels shorter than the buttons; as the lines are moved to y = 4, that leaves four
        // pixels free above and below.
        linie->setFixedSize(2, twipsZuPixel(780) - 8);
    }
    // Has to follow the creation of buttons and lines, since it uses the widgets it finds by name
    // straight away.
    Leiste_anordnen();
    auto* erfassen = picture1_->findChild<QToolButton*>(QStringLiteral("xpButton3"));
    // Starts with the colour of an empty inbox; Erfassen_einfaerben() later replaces both this
    // number and the painted colour.
    erfassen->setProperty("backcolor", kLeistenfarbe);
    // Connects by objectName, with the window as context object, so the connections end when the
    // window goes.
    auto klick = [this](const char* n, auto f) {
        connect(picture1_->findChild<QToolButton*>(QLatin1String(n)), &QToolButton::clicked, this, f);
    };
    klick("xpButton1", [this] { neueDB_Click(); });
    klick("xpButton17", [this] { neueMailDB_Click(); });
    // Commands that need an archive go through the common check, while scanning and resubmission
    // below open their windows directly.
    klick("xpButton2", [this] { Archivbefehl_ausfuehren(Archivbefehl::Suchen); });
    klick("xpButton21", [this] { Archivbefehl_ausfuehren(Archivbefehl::Volltext); });
    klick("xpButton3", [this] { Archivbefehl_ausfuehren(Archivbefehl::Erfassen); });
    klick("xpButton6", [] { core::Fenster_oeffnen(QStringLiteral("frmTwainScan")); });
    klick("xpButton26", [] { core::Fenster_oeffnen(QStringLiteral("frmWiedervorlage")); });
    klick("xpButton4", [this] { postkorb_Click(); });
    klick("xpButton5", [this] { twain_Click(); });
    klick("xpButton16", [this] { hilfe_Click(); });
}

// Status bar: labels in 1, 3, 5; inbox, user and current file in 2, 4, 6.
void frmMDI::Statusleiste_aufbauen() {
    stat_ = new QStatusBar(this);
    stat_->setObjectName(QStringLiteral("stat"));
    setStatusBar(stat_);
    static const char* const kEntwurf[6] = {"Aktueller Postkorb", "", "Benutzer", "Benutzer", "Aktuelle Datei", ""};
    // The array counts from 0 and the names from 1: panels_[3] is "Panels(4)", the same number
    // that panel() takes.
    for (int i = 0; i < 6; ++i) {
        panels_[i] = new QLabel(QString::fromUtf8(kEntwurf[i]), stat_);
        panels_[i]->setObjectName(QStringLiteral("Panels(%1)").arg(i + 1));
        // Stretch goes to the inbox path alone, so it takes up the spare width while the other
        // panels keep to their text.
        stat_->addPermanentWidget(panels_[i], i == 1 ? 1 : 0);
    }
}

frmMDI::~frmMDI() = default;

// Qt sends ShortcutOverride before it looks for a matching shortcut, and the event climbs from the
// focus widget to the MDI area if nobody has taken it. That is the moment to keep plain F1 away
// from the help menu; with Shift, Ctrl or Alt held the key takes its usual way.
bool frmMDI::eventFilter(QObject* o, QEvent* e) {
    if (o == mdi_ && e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        // F1 is the help menu's key, unless the child window with the focus
        // has keys of its own: then the key goes to that window.
        const QMdiSubWindow* aktiv = mdi_->activeSubWindow();
        const QWidget* kind = aktiv ? aktiv->widget() : nullptr;
        if (core::Fenster_ist(kind, core::Fensterart::Erfassung) ||
            core::Fenster_ist(kind, core::Fensterart::Dokumentviewer)) {
            // Accepting tells Qt to deliver F1 as an ordinary key press instead of a shortcut, and
            // returning true ends the handling of this event here.
            e->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

// Takes a colour with red in the lowest byte, then green, then blue, and ignores the bits above
// 24. So 0x0000FF is pure red, whereas QColor's own number form would read it as blue.
void frmMDI::setBackColor(uint farbe) {
    backColor_ = farbe;
    mdi_->setBackground(QColor(static_cast<int>(farbe & 0xFF), static_cast<int>(farbe >> 8 & 0xFF),
                               static_cast<int>(farbe >> 16 & 0xFF)));
}

// The cast holds because the constructor makes mdi_ as an MdiBereich; that class exists to open up
// margin methods which QMdiArea keeps protected.
void frmMDI::Bereich_freihalten(const QMargins& rand) { static_cast<MdiBereich*>(mdi_)->setViewportMargins(rand); }

QMargins frmMDI::Bereich_rand() const { return static_cast<const MdiBereich*>(mdi_)->viewportMargins(); }

// Creates a button with picture, colour and height but no width or position, as both depend on the
// caption, which Lade_Texte may still change.
QToolButton* frmMDI::knopf(const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(picture1_);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setIcon(Werkzeugbild(name));
    b->setIconSize(QSize(28, 28));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // An auto-raised button draws no face of its own at rest; filling the background is what makes
    // the palette colour below visible, including the one Erfassen_einfaerben() sets.
    b->setAutoFillBackground(true);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button,
                 QColor(kLeistenfarbe & 0xFF, (kLeistenfarbe >> 8) & 0xFF, (kLeistenfarbe >> 16) & 0xFF));
    b->setPalette(pal);
    b->setFixedHeight(twipsZuPixel(780));
    return b;
}

// Sets the row out from left to right, with x as the next free pixel. It runs once during
// construction and again from Lade_Texte, because new captions can change the widths.
void frmMDI::Leiste_anordnen() {
    // Design widths; a caption wider than its button widens the button.
    auto breiteFuer = [this](const char* n, int twips) {
        auto* b = picture1_->findChild<QToolButton*>(QLatin1String(n));
        // Ten pixels are left around the caption. If 825 twips come to 55 pixels, a caption of 40
        // keeps the button at 55, while one of 60 widens it to 70.
        b->setFixedWidth(std::max(twipsZuPixel(twips), b->fontMetrics().horizontalAdvance(b->text()) + 10));
        return b;
    };
    int x = 2;
    int linie = 0;
    for (const char* n : {"xpButton1", "xpButton17", "|", "xpButton2", "xpButton21", "xpButton3", "|", "xpButton4", "|",
                          "xpButton5", "xpButton6", "|", "xpButton26"}) {
        if (n[0] == '|') {
            // Counted up before use, so the first mark takes Line1.
            auto* l = picture1_->findChild<QFrame*>(QStringLiteral("Line%1").arg(++linie));
            l->move(x + 2, 4);
            // Two pixels of gap, two of line and two of gap: with x = 100 the line covers 102 and
            // 103, and the next button starts at 106.
            x += 6;
            continue;
        }
        // The resubmission button has the longer caption and so the wider design width.
        auto* b = breiteFuer(n, std::strcmp(n, "xpButton26") == 0 ? 1155 : 825);
        b->move(x, 0);
        x += b->width();
    }
    breiteFuer("xpButton16", 825);
    auto* hilfe = picture1_->findChild<QToolButton*>(QStringLiteral("xpButton16"));
    auto* scannen = picture1_->findChild<QToolButton*>(QStringLiteral("xpButton6"));
    // Help stands apart near the window's right edge. In a narrow window it stays six pixels
    // behind the last button of the row instead of covering it.
    hilfe->move(std::max(x + 6, width() - scannen->width() - twipsZuPixel(150)), 0);
}

// Counts from 1, as the panel names do; a number outside 1 to 6 gives null, which the caller has
// to expect.
QLabel* frmMDI::panel(int i) const { return i >= 1 && i <= 6 ? panels_[i - 1] : nullptr; }

// The first call loads the window, and Form_Load shows it maximised itself. Later calls only bring
// it back, from the task bar if it was minimised.
void frmMDI::zeigen() {
    if (!geladen_) {
        Form_Load();
    } else {
        if (isMinimized())
            showNormal();
        else
            show();
    }
    raise();
    activateWindow();
}

// Puts the captions from the text resources over those given at construction. Volltext, Twain and
// Wiedervorlage are not in the list and keep their first captions. The names must belong to
// existing widgets, so this can run only after the constructor.
void frmMDI::Lade_Texte() {
    using platform::text::LoadResString;
    auto knopfText = [this](const char* n, int id) {
        picture1_->findChild<QToolButton*>(QLatin1String(n))->setText(LoadResString(id));
    };
    auto menuText = [this](const char* n, int id) { findChild<QMenu*>(QLatin1String(n))->setTitle(LoadResString(id)); };
    auto eintrag = [this](const char* n, int id) { findChild<QAction*>(QLatin1String(n))->setText(LoadResString(id)); };
    knopfText("xpButton1", 101);
    knopfText("xpButton17", 101);
    knopfText("xpButton2", 102);
    knopfText("xpButton3", 103);
    knopfText("xpButton4", 104);
    knopfText("xpButton6", 105);
    menuText("mnuFileTop", 113);
    eintrag("mnuFile(0)", 114);
    eintrag("mnuFile(1)", 115);
    eintrag("mnuFile(3)", 116);
    eintrag("mnuFile(5)", 117);
    menuText("mnuEditTop", 118);
    eintrag("mnuEdit(0)", 119);
    eintrag("mnuEdit(2)", 120);
    eintrag("mnuEdit(3)", 121);
    eintrag("mnuEdit(5)", 122);
    menuText("mnuMailarchiv", 123);
    eintrag("Brevio(1)", 124);
    eintrag("Brevio(2)", 125);
    menuText("mnuAnsicht", 126);
    eintrag("Leiste(1)", 127);
    eintrag("Leiste(2)", 128);
    eintrag("Leiste(3)", 129);
    eintrag("admin(0)", 130);
    eintrag("admin(1)", 131);
    eintrag("admin(3)", 132);
    eintrag("admin(5)", 133);
    menuText("mnuHilfsmittel", 134);
    eintrag("statistik(1)", 135);
    eintrag("statistik(2)", 136);
    eintrag("statistik(3)", 137);
    eintrag("uberlappen(1)", 144);
    eintrag("hoizon(2)", 145);
    eintrag("vertikal(3)", 146);
    eintrag("anordnen(4)", 147);
    eintrag("schliessen(5)", 148);
    knopfText("xpButton16", 139);
    // The captions may have become longer or shorter, so widths and positions are worked out anew.
    Leiste_anordnen();
}

// Brings the window to life once. The order matters: settings before the menu ticks that show
// them, the inbox path before the timer and the status bar, and the window on screen before the
// dialogs that may come up over it.
void frmMDI::Form_Load() {
    // Set before anything else: the dialogs further down run an event loop, and a zeigen()
    // arriving meanwhile must not load a second time.
    geladen_ = true;
    // From here on a login is a user change.
    core::globHauptfensterGeladen = true;

    still([&] { Lade_Texte(); });
    globViewerNummer = 0;
    WebReportImBrowser = true;
    TwainSitzungAktiv = false;
    still([&] { core::Einstellungen_laden(*this); });
    // The shift multiplies the stored value by 1,048,576, which turns megabytes into bytes: 64
    // becomes 67,108,864.
    still([] { platform::imaging::setzeSpeichergrenze(core::Bildspeichergrenze_laden() << 20); });
    still([&] { core::Einstellungen_Vorgaben(*this); });
    findChild<QAction*>(QStringLiteral("Leiste(4)"))->setChecked(core::globVorschau == 1);
    setWindowTitle(QStringLiteral("Vellura - Ordivento - Version %1.%2.%3")
                       .arg(core::kVersionHaupt)
                       .arg(core::kVersionNeben)
                       .arg(core::kVersionRevision));
    still([&] { Menuebilder_setzen(*this); });
    // The local mail store stands where Outlook stood: present when its root can be read.
    globOutlookVorhanden = false;
    still([] { globOutlookVorhanden = platform::mailstore::MailStore::vorhanden(core::Mailspeicher_laden()); });

    // First start: no marker file yet.
    int vorhanden = 0;
    still([&] { core::Datei_vorhanden(programmDatei(QStringLiteral("Firsttime.txt")), vorhanden); });
    if (vorhanden != 1) {
        // The first start makes the folder "Postkorb" beside the program the inbox and stores that
        // choice. Later starts take the stored path instead.
        core::globPostkorb = QDir::toNativeSeparators(programmDatei(QStringLiteral("Postkorb")));
        core::Postkorb_speichern(core::globPostkorb);
        still([&] {
            QFile f(programmDatei(QStringLiteral("Firsttime.txt")));
            // The content does not matter, as the check above asks only whether the file exists.
            // If it cannot be written, the next start is treated as the first one again.
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write("1\r\n");
        });
        still([] { archives::Demoarchiv_registrieren(); });
    } else {
        still([] { core::Postkorb_laden(core::globPostkorb); });
    }

    // Docking flag and the add-on menu from the central database.
    globTrefferAngedockt = false;
    // The outer guard covers opening the database, the inner ones its single tasks: a missing
    // table "Bildanzeige" does not keep the add-on menu from being built, and close() is still
    // reached.
    still([&] {
        platform::dao::Database db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        // A file from an older setup: its quick-text table takes every pair.
        still([&] { core::Verwaltung_aktualisieren(db); });
        still([&] {
            platform::dao::Recordset rs = db.openRecordset(QStringLiteral("Bildanzeige"));
            if (rs.recordCount() > 0) globTrefferAngedockt = rs.value(QStringLiteral("Trefferdocking")).toBool();
        });
        still([&] {
            platform::dao::Recordset rs = db.openRecordset(QStringLiteral("Zusatzmodule"));
            Zusatzmenue_aufbauen(archives::Zusatzprogramme_lesen(rs));
        });
        db.close();
    });
    findChild<QAction*>(QStringLiteral("Leiste(2)"))->setChecked(globTrefferAngedockt);

    still([] { archives::Formatlisten_laden(); });

    showMaximized();
    // From now on Timer1_Timer runs every ten seconds, also while one of the dialogs below is
    // open.
    timer1_->start();
    panels_[1]->setText(core::globPostkorb + QStringLiteral("   "));
    panels_[3]->setText(core::globBenutzerID);
    // The label and name of the current file stay out of sight at the start, when no document is
    // open.
    panels_[4]->hide();
    panels_[5]->hide();
    // What a run that did not end cleanly left in TEMP goes first: under
    // the instance lock, and not while another program (Flinkor with its
    // prepared document) uses TEMP.
    still([] {
        core::Tempreste_entfernen();
        core::tempOrdner();
    });

    // Answering No leaves the path as it is; if the folder still cannot be read, Timer1_Timer
    // reports it.
    if (!Postkorb_vorhanden(core::globPostkorb)) {
        if (MsgBox(QStringLiteral("Es wurde kein Postkorb gefunden!\rSoll ein Postkorb ausgewählt werden?"),
                   vbExclamation | vbYesNo, QStringLiteral("Kein Postkorb")) == vbYes) {
            Postkorb dlg(this, panels_[1]);
            zeigeModal(dlg);
        }
    }
    core::Initialisierung_entladen();
    // Colours the button at once instead of leaving it until the first tick.
    Erfassen_einfaerben();

    still([&] { core::Startfenster_laden(*this); });
    findChild<QAction*>(QStringLiteral("Leiste(3)"))->setChecked(core::globStartfenster);
    if (core::globStartfenster) core::Info_zeigen(this, true);

    Tipps tipps;
    tipps.TipFile = programmDatei(QStringLiteral("tips.tip"));
    if (tipps.ShowAtStartup()) tipps.ShowTips(this);
}

// Brings the preview into line with its setting while the docked hit list is shown. With the
// setting off the preview is unloaded; with it on it opens, except for mail archives, where
// nothing happens. isHidden() asks about the panel's own state, so a minimised main window does
// not count as a hidden panel.
void frmMDI::VorschauPruefer() {
    still([&] {
        const auto* box = findChild<QWidget*>(QStringLiteral("Picture2"), Qt::FindDirectChildrenOnly);
        if (!box || box->isHidden()) return;
        if (core::globVorschau != 1)
            core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
        else if (!istMail(core::globDatenbanktyp))
            core::Fenster_oeffnen(QStringLiteral("frmVorschau"));
    });
}

// Colours the capture button by whether files wait in the inbox. The result says whether the inbox
// could be read, not whether it is full: an empty folder gives true, and false leaves the old
// colour standing.
bool frmMDI::Erfassen_einfaerben() {
    const QString& pfad = core::globPostkorb;
    // QDir takes an empty path for the working directory, so without the first test an unset inbox
    // would show the files lying there.
    if (pfad.isEmpty() || !QDir(pfad).exists()) return false;
    // A folder that cannot be listed is no empty inbox.
    DIR* ordner = ::opendir(QFile::encodeName(pfad).constData());
    if (!ordner) return false;
    ::closedir(ordner);
    // Hidden files and sub-folders are not listed.
    const bool voll = !QDir(pfad).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
    const unsigned farbe = voll ? kPostkorbVoll : kLeistenfarbe;
    auto* b = picture1_->findChild<QToolButton*>(QStringLiteral("xpButton3"));
    // The property holds the plain number, the palette paints it; both are set together so that
    // they agree.
    b->setProperty("backcolor", farbe);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, QColor(farbe & 0xFF, (farbe >> 8) & 0xFF, (farbe >> 16) & 0xFF));
    b->setPalette(pal);
    return true;
}

void frmMDI::Timer1_Timer() {
    // No box over a long work's dialog: the check runs again once it has ended.
    if (platform::ui::langeArbeitLaeuft()) {
        // Ticks go on during long work, so the flag keeps it to one connection per dialog: work of
        // 35 seconds sees three or four ticks but leads to a single new check. Without a dialog
        // the flag stays unset and the next tick tries again.
        if (!nachLangerArbeit_)
            if (QWidget* dialog = platform::ui::langeArbeitDialog()) {
                nachLangerArbeit_ = true;
                connect(dialog, &QObject::destroyed, this, [this] {
                    nachLangerArbeit_ = false;
                    // Put off to the event loop, because the dialog is still being destroyed at
                    // this point and the check may open a message box.
                    QTimer::singleShot(0, this, &frmMDI::Timer1_Timer);
                });
            }
        return;
    }
    if (Erfassen_einfaerben()) {
        // A readable inbox arms the message again, so a later fault is reported anew.
        pollFehlerGemeldet_ = false;
        return;
    }
    // A lasting fault is reported once, not at every tick, until the inbox
    // could be read again or another one was chosen.
    if (pollFehlerGemeldet_) return;
    // Set before the box opens: its event loop lets the timer run on, and the next tick would
    // otherwise put a second box on top.
    pollFehlerGemeldet_ = true;
    MsgBox(QStringLiteral("Es ist ein Problem mit dem Postkorb-Pfad aufgetreten. Bitte Postkorb neu anlegen."),
           vbCritical, QStringLiteral("Fehler"));
}

// Entries 1 and 2 turn round the state held by the program and set the tick to match. Entries 3
// and 4 work the other way and take over the tick that the entry already shows.
void frmMDI::Leiste_Click(int i) {
    auto* item = findChild<QAction*>(QStringLiteral("Leiste(%1)").arg(i));
    still([&] {
        switch (i) {
        case 1: {
            auto* leiste = qobject_cast<QToolBar*>(picture1_->parentWidget());
            // Counts as visible only if neither the bar nor the strip inside it is hidden. If the
            // bar alone was hidden, the next click therefore shows both, and afterwards they agree
            // again.
            const bool sichtbar = !picture1_->isHidden() && !(leiste && leiste->isHidden());
            if (leiste) leiste->setVisible(!sichtbar);
            picture1_->setVisible(!sichtbar);
            item->setChecked(!sichtbar);
            break;
        }
        case 2:
            // Changed in memory only; MDIForm_Unload writes it to the database at the end. The two
            // settings below are saved at once.
            globTrefferAngedockt = !globTrefferAngedockt;
            item->setChecked(globTrefferAngedockt);
            // An open floating list moves into the panel at once.
            if (globTrefferAngedockt) core::Fenster_oeffnen(QStringLiteral("Trefferliste_andocken"));
            break;
        case 3:
            core::globStartfenster = item->isChecked();
            core::Startfenster_speichern(*this);
            break;
        case 4:
            core::globVorschau = item->isChecked() ? 1 : 0;
            core::Einstellungen_speichern(*this);
            // Switching the preview off removes an open one immediately; switching it on opens
            // nothing here and leaves that to VorschauPruefer.
            if (core::globVorschau == 0) core::Fenster_oeffnen(QStringLiteral("frmVorschau_entladen"));
            break;
        }
    });
}

void frmMDI::postkorb_Click() {
    Postkorb dlg(this, panels_[1]);
    zeigeModal(dlg);
    // The inbox chosen now is reported afresh when it fails.
    pollFehlerGemeldet_ = false;
    // Shows the state of the chosen inbox without waiting for the timer. The result is not needed:
    // a failure is reported at the next tick, since the flag has just been cleared.
    Erfassen_einfaerben();
}

void frmMDI::twain_Click() {
    // Cleared first, so that a failure before a session starts leaves nothing for MDIForm_Unload
    // to end.
    TwainSitzungAktiv = false;
    still([&] {
        RasterTwain = std::make_unique<platform::scan::RasterTwain>();
        TwainHilfsobjekt1 = std::make_unique<platform::scan::TwainHilfsobjekt>();
        TwainHilfsobjekt1->StartUp(1);
        RasterTwain->Initialize(0);
        if (RasterTwain->IsAvailable(this)) {
            if (RasterTwain->StartSession(this) != 0) MsgBox(QStringLiteral("Error Initializing Twain"), vbExclamation);
            TwainSitzungAktiv = true;
        }
        RasterTwain->SelectSource();
    });
    // Choosing the source can take the focus elsewhere, so the window fetches it back, also after
    // a failed attempt.
    activateWindow();
}

void frmMDI::hilfe_Click() { Handbuch_oeffnen(this); }

void frmMDI::neueDB_Click() {
    if (!core::Recht_pruefen(core::globRechtErstellen)) return;
    archives::DBname dlg(this);
    zeigeModal(dlg);
}

namespace {

// The mail store may be made or mounted after the start: one not found then
// is looked for again whenever a mail command starts.
void mailspeicherSuchen() {
    // A store once found is not looked for again during this run.
    if (globOutlookVorhanden) return;
    still([] { globOutlookVorhanden = platform::mailstore::MailStore::vorhanden(core::Mailspeicher_laden()); });
}

}  // namespace

// The right is checked before the store is looked for, so a user without it gets no message about
// a missing mail store.
void frmMDI::neueMailDB_Click() {
    if (!core::Recht_pruefen(core::globRechtErstellen)) return;
    mailspeicherSuchen();
    if (!globOutlookVorhanden) {
        MsgBox(QStringLiteral("Der Mailspeicher wurde nicht gefunden. Mailarchivierung ist nicht möglich!"),
               vbExclamation, QStringLiteral("Abbruch"));
        return;
    }
    core::Fenster_oeffnen(QStringLiteral("MailDB"));
}

// Nothing opens until the check has passed; by then the archive is chosen and the core's globals
// describe it. Search and change open the same form and differ only in globAenderungsmodus, which
// the check has set.
void frmMDI::Archivbefehl_ausfuehren(Archivbefehl befehl) {
    if (!Archivbefehl_pruefen(befehl)) return;
    switch (befehl) {
    case Archivbefehl::Suchen:
    case Archivbefehl::Aendern: core::Fenster_oeffnen(QStringLiteral("Suchen")); return;
    case Archivbefehl::Volltext: core::Fenster_oeffnen(QStringLiteral("frmVolltext")); return;
    case Archivbefehl::Export: core::Fenster_oeffnen(QStringLiteral("frmExport")); return;
    case Archivbefehl::Outlook: core::Fenster_oeffnen(QStringLiteral("StartBrevio")); return;
    case Archivbefehl::Erfassen:
        if (!core::Fenster_oeffnen(QStringLiteral("Bildanzeige"))) return;
        // With a document on show the capture goes on; the rest deals with a form that opened
        // without one.
        if (globDokumentGeladen) return;
        // A file that could not be shown is no empty inbox: the form has said so.
        if (!core::globPostkorb.isEmpty() &&
            !QDir(core::globPostkorb).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty())
            return;
        zeigerNormal();
        if (MsgBox(QStringLiteral("Es befindet sich kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet "
                                  "werden?"),
                   vbYesNo | vbExclamation, QStringLiteral("Erfassung beenden?")) == vbYes) {
            core::Fenster_oeffnen(QStringLiteral("Dateien_schliessen"));
            // subWindowList() returns a copy, so closing windows does not disturb the loop. Only
            // capture forms are closed; other child windows stay.
            for (QMdiSubWindow* w : mdi_->subWindowList())
                if (core::Fenster_ist(w->widget(), core::Fensterart::Erfassung)) w->close();
        }
        return;
    }
}

// Returns true when the command may open its window. The small helpers below return true to go on
// and are joined with ||, so the first refusal ends the chain. Choosing comes before the access
// and file tests, because these look at the archive just chosen. For full text on a mail archive,
// the right, choice, access and file all pass, then the type test shows its message and returns
// false.
bool frmMDI::Archivbefehl_pruefen(Archivbefehl befehl) {
    // A cancelled chooser ends the command silently, before any other check.
    auto waehlen = [this] {
        archives::DBAuswahl dlg(this);
        zeigeModal(dlg);
        return !core::globAuswahlAbgebrochen;
    };
    auto liste = [] {
        zeigerNormal();
        return core::Zugriff_pruefen(core::globDBName);
    };
    auto datei = [] {
        // Only a 1 from the test counts as found; the starting 0 means missing.
        int r = 0;
        core::Datei_vorhanden(core::globDBDatei, r);
        if (r == 1) return true;
        zeigerNormal();
        MsgBox(QStringLiteral("Die Datenbankdatei wurde nicht gefunden. Bitte neu suchen und registrieren."),
               vbExclamation, QStringLiteral("Datei nicht gefunden!"));
        return false;
    };
    // Runs before the chooser, so open search forms are gone even if the user then cancels.
    auto suchenSchliessen = [this] {
        for (QMdiSubWindow* w : mdi_->subWindowList())
            if (core::Fenster_ist(w->widget(), core::Fensterart::Suchmaske)) w->close();
    };
    auto trefferlisteVerbergen = [this] {
        if (auto* p = findChild<QWidget*>(QStringLiteral("Picture2"))) p->hide();
    };
    // Returns false so that a refusal can be shown and passed on in one return statement.
    auto melden = [](const QString& text, const QString& titel) {
        zeigerNormal();
        MsgBox(text, vbExclamation, titel);
        return false;
    };

    switch (befehl) {
    case Archivbefehl::Suchen:
        if (!core::Recht_pruefen(core::globRechtSuchen)) return false;
        // Search shares its form with the change command, so the mode must be off before that form
        // opens.
        archives::globAenderungsmodus = false;
        suchenSchliessen();
        if (!waehlen() || !liste() || !datei()) return false;
        showMaximized();
        return true;
    case Archivbefehl::Volltext:
        if (!core::Recht_pruefen(core::globRechtSuchen)) return false;
        suchenSchliessen();
        if (!waehlen() || !liste() || !datei()) return false;
        zeigerNormal();
        if (istMail(core::globDatenbanktyp))
            return melden(QStringLiteral("Volltextsuche ist bei Mail-Archiven nicht erforderlich.\r\n"
                                         "Sie können bei Mails über den gesamten Text mit\r\n"
                                         "der normalen Suchfunktion suchen."),
                          QStringLiteral("Volltextsuche nicht möglich"));
        return true;
    case Archivbefehl::Erfassen:
        if (!core::Recht_pruefen(core::globRechtErfassen)) return false;
        if (!waehlen() || !liste()) return false;
        // Tested before the file, so a mail archive is refused for its type even if its file is
        // missing.
        if (istMail(core::globDatenbanktyp))
            return melden(QStringLiteral("Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.\r\n"
                                         "Bei Mailarchiven können keine Daten erfasst werden."),
                          QStringLiteral("Hinweis"));
        if (!datei()) return false;
        trefferlisteVerbergen();
        if (core::globSchreibgeschuetzt)
            return melden(archives::mitSchreibschutzgrund(
                              QStringLiteral("Die ausgewählte Datenbank ist schreibgeschützt.\r\n"
                                             "Sie befindet sich möglicherweise auf CD-ROM oder DVD.\r\n"
                                             "Es können keine Daten hinzugefügt werden."),
                              core::globDBDatei),
                          QStringLiteral("Datenbank schreibgeschützt"));
        showMaximized();
        // Comes after the last check: a refused capture leaves the open windows alone.
        core::fAlleFensterSchliessen();
        return true;
    case Archivbefehl::Aendern: {
        if (!core::Recht_pruefen(core::globRechtAdministrator)) return false;
        // Change mode lasts only for the window it opens: a cancel or a
        // refusal leaves the next hit list an ordinary one.
        archives::globAenderungsmodus = true;
        // Wrapped in a lambda so that the early returns meet again at the line below it, where the
        // mode is taken back. A cancelled chooser, for example, gives offen = false, and the mode
        // is off again before this method returns.
        const bool offen = [&] {
            suchenSchliessen();
            if (!waehlen() || !liste()) return false;
            trefferlisteVerbergen();
            if (!datei()) return false;
            if (archives::globAenderungsmodus && core::globSchreibgeschuetzt)
                return melden(archives::mitSchreibschutzgrund(
                                  QStringLiteral("Bei schreibgeschützten Archiven (CD/DVD) können Datensätze nicht "
                                                 "geändert werden. "),
                                  core::globDBDatei),
                              QStringLiteral("Abbruch"));
            if (istMail(core::globDatenbanktyp))
                return melden(QStringLiteral("Mailarchive können nicht mehr geändert werden. "),
                              QStringLiteral("Abbruch"));
            return true;
        }();
        if (!offen) archives::globAenderungsmodus = false;
        return offen;
    }
    case Archivbefehl::Export:
        if (!core::Recht_pruefen(core::globRechtAdministrator)) return false;
        // Export makes no difference between mail and other archives, and a write-protected one is
        // accepted too.
        if (!waehlen() || !liste() || !datei()) return false;
        zeigerNormal();
        return true;
    case Archivbefehl::Outlook:
        mailspeicherSuchen();
        // Asked before the chooser, so the user does not pick an archive for nothing.
        if (!globOutlookVorhanden)
            return melden(QStringLiteral("Der Mailspeicher wurde nicht gefunden. Mailarchivierung ist nicht möglich!"),
                          QStringLiteral("Abbruch"));
        if (!waehlen()) return false;
        zeigerNormal();
        if (!liste()) return false;
        // The reverse of the test in the capture branch: here the two mail types are the ones that
        // pass.
        if (!istMail(core::globDatenbanktyp))
            return melden(QStringLiteral("Mails können nur in Mailarchiven archiviert werden.\r\n"
                                         "Bitte wählen Sie ein anderes Archiv aus."),
                          QStringLiteral("Fehler"));
        if (core::globSchreibgeschuetzt)
            return melden(archives::mitSchreibschutzgrund(
                              QStringLiteral("Bei schreibgeschützten Mailarchiven (CD/DVD) können keine Daten "
                                             "hinzugefügt werden. "),
                              core::globDBDatei),
                          QStringLiteral("Abbruch"));
        return true;
    }
    return false;
}

// A window that was never loaded has nothing to save and closes without a question. Otherwise
// MDIForm_Unload decides, and ignoring the event keeps the window open.
void frmMDI::closeEvent(QCloseEvent* e) {
    if (!geladen_ || MDIForm_Unload()) {
        e->accept();
    } else {
        e->ignore();
    }
}

// Asks first and clears up after that; false means that nothing has been touched and the program
// goes on. The question is left out when the program end was requested with ohneFrage.
bool frmMDI::MDIForm_Unload() {
    if (core::globProgrammende.globUebergabeNr != core::Programmende::ohneFrage &&
        MsgBox(QStringLiteral("Wollen Sie das Programm beenden?"), vbExclamation | vbYesNo | vbDefaultButton1,
               QStringLiteral("Programmende")) != vbYes)
        return false;
    // From here there is no way back. The timer stops first, so that no inbox message comes up
    // while windows and connections are being closed.
    timer1_->stop();
    // Work that runs beside its window (a docked hit list's export) stops
    // before the windows and connections it reads go; nothing half is kept.
    platform::ui::langeArbeitenBeenden();
    // Each step runs by itself: a missing database must not keep TEMP full.
    still([&] { core::Einstellungen_speichern(*this); });
    still([] {
        platform::dao::Database db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        platform::dao::Recordset rs = db.openRecordset(QStringLiteral("Bildanzeige"));
        rs.moveFirst();
        rs.edit();
        // Goes into the same table and field that Form_Load reads at the next start.
        rs.setValue(QStringLiteral("Trefferdocking"), globTrefferAngedockt);
        rs.update();
        rs.close();
        db.close();
    });
    // The windows first: a viewer closing waits for its reader, which reads
    // on a connection of its own; only then what is left open goes.
    still([&] { Alle_Formulare_entladen(); });
    still([&] { Datenbankobjekte_schliessen(); });
    still([&] {
        // The flag alone is not enough, since the object must also exist before it can be told to
        // end its session.
        if (TwainSitzungAktiv && RasterTwain) RasterTwain->EndSession();
    });
    // Comes last, when the windows and connections that might still use these files are closed.
    // Hidden and system files go too, sub-folders stay.
    still([] {
        QDir temp(core::tempOrdner());
        for (const QString& f : temp.entryList(QDir::Files | QDir::Hidden | QDir::System)) temp.remove(f);
    });
    return true;
}

void frmMDI::Datenbankobjekte_schliessen() { platform::dao::closeAll(nullptr); }

// Closes the child windows first, then the other visible top-level windows. This window is left
// out because it is already being closed; closing it from here would lead back into closeEvent.
void frmMDI::Alle_Formulare_entladen() {
    mdi_->closeAllSubWindows();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
}

// Help keeps its distance from the right edge as the window changes size; the other buttons keep
// their places.
void frmMDI::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    auto* hilfe = picture1_->findChild<QToolButton*>(QStringLiteral("xpButton16"));
    auto* scannen = picture1_->findChild<QToolButton*>(QStringLiteral("xpButton6"));
    if (!hilfe || !scannen) return;
    hilfe->move(std::max(0, width() - scannen->width() - twipsZuPixel(150)), 0);
}

// Creates the window at the first request and again after frmMDI_entladen(). The new window stays
// unloaded until zeigen() is called.
frmMDI* frmMDI_instanz() {
    if (!instanz) instanz = new frmMDI();
    return instanz;
}

// Destroys the window without passing through frmMDI::closeEvent, so neither the question nor the
// clearing up of MDIForm_Unload runs here. Deleting is harmless if there is no window.
void frmMDI_entladen() {
    delete instanz.data();
    instanz = nullptr;
    // Takes back what Form_Load set, so a login after this point is no longer treated as a change
    // of user.
    core::globHauptfensterGeladen = false;
}

// Hands over the address of an object that lives as long as the program. No window is made yet;
// that happens when the core first uses the adapter.
void Hauptfenster_anmelden() { core::setzeHauptfenster(&adapter); }

}  // namespace mainwindow
