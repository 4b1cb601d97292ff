// The main window's menus: built with their design captions (Lade_Texte
// replaces most of them), the administration items and the "Fenster"
// menu's commands and list of open windows.
#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <tuple>

#include "archives/DBAuswahl.h"
#include "archives/frmFormVerw.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Info.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Texterfassung.h"
#include "core/User.h"
#include "core/frmLogin.h"
#include "mainwindow/Einstellungsdialog.h"
#include "mainwindow/Tipps.h"
#include "mainwindow/frmMDI.h"
#include "mainwindow/frmUpdater.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

using namespace platform::ui;

namespace {

using platform::log::still;

// A window that a later part of the program registers: until it is there,
// the command says so instead of doing nothing.
bool verfuegbar(const QString& name) {
    if (core::Fenster_registriert(name)) return true;
    MsgBox(QStringLiteral("Diese Funktion steht in dieser Version noch nicht zur Verfügung."), vbInformation,
           QStringLiteral("Hinweis"));
    return false;
}

// Shows nothing further when the name is not registered, because verfuegbar has already told the
// user.
void spaeteresFenster(const QString& name) {
    if (verfuegbar(name)) core::Fenster_oeffnen(name);
}

}  // namespace

// Adds the top menus in the order in which they appear in the bar. The object names are the fixed
// handle on menus and items, since the captions get replaced; findChild below looks the actions up
// by these names and therefore has to come after their creation.
void frmMDI::Menues_aufbauen() {
    // Menus with their design captions; Lade_Texte replaces most of them.
    QMenuBar* mb = menuBar();
    auto top = [mb](const QString& name, const QString& text) {
        QMenu* m = mb->addMenu(text);
        m->setObjectName(name);
        return m;
    };
    QMenu* datei = top(QStringLiteral("mnuFileTop"), QStringLiteral("&Datei"));
    connect(aktion(datei, QStringLiteral("mnuFile(0)"), QStringLiteral("&Neue Datenbank erstellen")),
            &QAction::triggered, this, [this] { neueDB_Click(); });
    connect(aktion(datei, QStringLiteral("mnuFile(1)"), QStringLiteral("&Suchen in Datenbank"), Qt::CTRL | Qt::Key_S),
            &QAction::triggered, this, [this] { Archivbefehl_ausfuehren(Archivbefehl::Suchen); });
    // Separators take a number in the series too, so the capture command after this one is
    // mnuFile(3).
    trenner(datei, QStringLiteral("mnuFile(2)"));
    connect(aktion(datei, QStringLiteral("mnuFile(3)"), QStringLiteral("Daten &erfassen"), Qt::CTRL | Qt::Key_E),
            &QAction::triggered, this, [this] { Archivbefehl_ausfuehren(Archivbefehl::Erfassen); });
    trenner(datei, QStringLiteral("mnuFile(4)"));
    // Goes through close(), so leaving by the menu takes the same path as closing the window by
    // its title bar.
    connect(aktion(datei, QStringLiteral("mnuFile(5)"), QStringLiteral("Programm &beenden")), &QAction::triggered, this,
            [this] { close(); });

    QMenu* scan = top(QStringLiteral("mnuEditTop"), QStringLiteral("&Scannen"));
    connect(aktion(scan, QStringLiteral("mnuEdit(0)"), QStringLiteral("&Dokumente Scannen"), Qt::CTRL | Qt::Key_Z),
            &QAction::triggered, this, [] { core::Fenster_oeffnen(QStringLiteral("frmTwainScan")); });
    trenner(scan, QStringLiteral("mnuEdit(1)"));
    connect(aktion(scan, QStringLiteral("mnuEdit(2)"), QStringLiteral("Postkorb wählen")), &QAction::triggered, this,
            [this] { postkorb_Click(); });
    connect(aktion(scan, QStringLiteral("mnuEdit(3)"), QStringLiteral("Postkorb Inhalt zeigen")), &QAction::triggered,
            this, [] { spaeteresFenster(QStringLiteral("BrowsePostkorb")); });
    trenner(scan, QStringLiteral("mnuEdit(4)"));
    connect(aktion(scan, QStringLiteral("mnuEdit(5)"), QStringLiteral("Twain-Quelle auswählen"), Qt::CTRL | Qt::Key_X),
            &QAction::triggered, this, [this] { twain_Click(); });

    QMenu* mail = top(QStringLiteral("mnuMailarchiv"), QStringLiteral("Mail-Archivierung"));
    connect(aktion(mail, QStringLiteral("Brevio(1)"), QStringLiteral("Neue Mail-Datenbank erstellen")),
            &QAction::triggered, this, [this] { neueMailDB_Click(); });
    connect(aktion(mail, QStringLiteral("Brevio(2)"), QStringLiteral("Mails aus dem Mailspeicher archivieren")),
            &QAction::triggered, this, [this] { Archivbefehl_ausfuehren(Archivbefehl::Outlook); });

    QMenu* ansicht = top(QStringLiteral("mnuAnsicht"), QStringLiteral("&Ansicht"));
    // Only the first entry spells out std::pair: the element type is deduced from it, and the
    // other braces are converted to that type. The lists further down rely on the same rule.
    for (const auto& [i, text] : {std::pair{1, "Funktionsleiste eingeschaltet"},
                                  {2, "Trefferliste immer angedockt"},
                                  {3, "Startfenster anzeigen"},
                                  {4, "Vorschau"}})
        aktion(ansicht, QStringLiteral("Leiste(%1)").arg(i), QString::fromUtf8(text))->setCheckable(true);
    // The preview item gets two handlers, this one and Leiste_Click(4) from the loop below. Qt
    // calls them in the order of connection, so the option is already set and saved when
    // Leiste_Click runs.
    connect(findChild<QAction*>(QStringLiteral("Leiste(4)")), &QAction::triggered, this, [this](bool an) {
        // Has to come before the save and before VorschauPruefer, neither of which is handed the
        // new state. A failed save is passed over, and the preview is still updated.
        core::globVorschau = an ? 1 : 0;
        still([&] { core::Einstellungen_speichern(*this); });
        VorschauPruefer();
    });
    // "Funktionsleiste eingeschaltet" is ticked at design: the tool bar is on.
    findChild<QAction*>(QStringLiteral("Leiste(1)"))->setChecked(true);
    // `triggered` comes from the user's choice and not from setChecked, so ticks set by code do
    // not run Leiste_Click.
    for (int i = 1; i <= 4; ++i)
        connect(findChild<QAction*>(QStringLiteral("Leiste(%1)").arg(i)), &QAction::triggered, this,
                [this, i] { Leiste_Click(i); });

    QMenu* administration = top(QStringLiteral("mnuAdministration"), QStringLiteral("Administration"));
    // The numbers are what admin_Click switches on, so a new item needs a case there. They also
    // form the object names; 2 belongs to the separator and 4 is not used.
    for (const auto& [i, text] : {std::pair{0, "Benutzer verwalten"},
                                  {1, "Benutzerwechsel"},
                                  {3, "Datenbank Wartungs-Assistent"},
                                  {5, "Datenbankaufbau ändern"},
                                  {6, "Vellura Datenbank registrieren"},
                                  {7, "Datenbank auf CD brennen"},
                                  {8, "Datenbank exportieren"},
                                  {9, "Feldreihenfolge ändern"},
                                  {10, "Dateiformate (Endungen) verwalten"}}) {
        if (i == 3) trenner(administration, QStringLiteral("admin(2)"));
        // The capture `i = i` makes a copy of its own, because a structured binding cannot be
        // captured by name before C++20.
        connect(aktion(administration, QStringLiteral("admin(%1)").arg(i), QString::fromUtf8(text)),
                &QAction::triggered, this, [this, i = i] { admin_Click(i); });
    }

    QMenu* hilfsmittel = top(QStringLiteral("mnuHilfsmittel"), QStringLiteral("Hilfsmittel"));
    connect(aktion(hilfsmittel, QStringLiteral("statistik(1)"), QStringLiteral("Statistik")), &QAction::triggered, this,
            [] { spaeteresFenster(QStringLiteral("StatistikForm")); });
    connect(aktion(hilfsmittel, QStringLiteral("statistik(2)"), QStringLiteral("Datenbank Einträge ändern")),
            &QAction::triggered, this, [this] { Archivbefehl_ausfuehren(Archivbefehl::Aendern); });
    connect(aktion(hilfsmittel, QStringLiteral("statistik(3)"), QStringLiteral("Text Schnellerfassung")),
            &QAction::triggered, this, [this] {
                // Emptied first, so that nothing from an earlier hand-over is still in it when the
                // text window opens.
                core::globUebergabe.clear();
                core::Texterfassung_zeigen(QString(), this);
            });
    trenner(hilfsmittel, QStringLiteral("statistik(4)"));
    connect(aktion(hilfsmittel, QStringLiteral("statistik(5)"), QStringLiteral("Einstellungen")), &QAction::triggered,
            this, [this] { Einstellungen_zeigen(this); });

    zusatz_ = top(QStringLiteral("Zusatz_Main(0)"), QStringLiteral("Zusatzprogramme"));
    connect(aktion(zusatz_, QStringLiteral("Zusatz(1)"), QStringLiteral("Zusatzprogramme einbinden")),
            &QAction::triggered, this, [this] {
                // The right is tested on each click and not while the menu is built, since the
                // user can be changed while the program runs.
                if (core::Recht_pruefen(core::globRechtAdministrator)) Zusatzmodule_zeigen();
            });

    QMenu* fenster = top(QStringLiteral("mnuFensterliste"), QStringLiteral("Fenster"));
    // The object names follow no common pattern, so they are listed here instead of being put
    // together from the number. The number itself is the `art` that Fenster_anordnen expects.
    for (const auto& [i, name, text] : {std::tuple{1, "uberlappen(1)", "Fenster überlappen"},
                                        {2, "hoizon(2)", "Fenster untereinander anordnen"},
                                        {3, "vertikal(3)", "Fenster nebeneinander anordnen"},
                                        {4, "anordnen(4)", "Minimierte Fenster anordnen"},
                                        {5, "schliessen(5)", "Alle Sub-Fenster schließen"}}) {
        if (i == 5) trenner(fenster, QStringLiteral("leer1"));
        connect(aktion(fenster, QLatin1String(name), QString::fromUtf8(text)), &QAction::triggered, this,
                [this, i = i] { Fenster_anordnen(i); });
    }
    // Below the commands: one item per open child window.
    connect(fenster, &QMenu::aboutToShow, this, [this, fenster] { Fensterliste_fuellen(fenster); });

    QMenu* hilfe = top(QStringLiteral("mnuHelpTop"), QStringLiteral("&Hilfe"));
    // F1 is this item's shortcut, so the key and the menu click make the same choice between the
    // key list and the general help.
    connect(aktion(hilfe, QStringLiteral("mnuHelp(0)"), QStringLiteral("&Hilfe"), Qt::Key_F1), &QAction::triggered,
            this, [this] {
                // While the capture form is open its keys are the help.
                for (QMdiSubWindow* w : mdi_->subWindowList())
                    if (core::Fenster_ist(w->widget(), core::Fensterart::Erfassung)) {
                        core::Fenster_oeffnen(QStringLiteral("Funktionstasten"));
                        return;
                    }
                hilfe_Click();
            });
    connect(aktion(hilfe, QStringLiteral("mnuHelp(1)"), QStringLiteral("&Programm Info")), &QAction::triggered, this,
            [this] { core::Info_zeigen(this, false); });
    trenner(hilfe, QStringLiteral("mnuHelp(2)"));
    connect(aktion(hilfe, QStringLiteral("mnuHelp(3)"), QStringLiteral("Tipps anzeigen")), &QAction::triggered, this,
            [this] {
                Tipps t;
                // Set before ShowTips is called, and resolved against the program folder so that
                // the current directory does not matter.
                t.TipFile = QDir(core::programmordner()).filePath(QStringLiteral("tips.tip"));
                t.ShowTips(this);
            });
    trenner(hilfe, QStringLiteral("mnuHelp(4)"));
    connect(aktion(hilfe, QStringLiteral("mnuHelp(5)"), QStringLiteral("Im Internet nach neuer Version suchen")),
            &QAction::triggered, this, [this] { Updater_zeigen(this); });
}

// The menu owns the action, and the caller only uses the returned pointer to connect it or make it
// checkable. An empty `kurz` means no shortcut.
QAction* frmMDI::aktion(QMenu* menu, const QString& name, const QString& text, const QKeySequence& kurz) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    // A hidden top menu (capture hides eight) takes its items' keys along.
    a->setShortcut(kurz);
    return a;
}

void frmMDI::trenner(QMenu* menu, const QString& name) { menu->addSeparator()->setObjectName(name); }

// `art` is the number of the menu command, 1 to 5; any other value does nothing. Tiling covers
// visible, unminimised windows only, and the row along the bottom edge minimised ones only, so the
// two do not move each other's windows.
void frmMDI::Fenster_anordnen(int art) {
    switch (art) {
    case 1: mdi_->cascadeSubWindows(); return;
    case 2:
    case 3: {
        // Full width one below the other, or full height side by side.
        QList<QMdiSubWindow*> offen;
        for (QMdiSubWindow* w : mdi_->subWindowList())
            if (w->isVisible() && !w->isMinimized()) offen << w;
        // Also protects the divisions by `n` below from a zero.
        if (offen.isEmpty()) return;
        const QRect r = mdi_->viewport()->rect();
        const int n = static_cast<int>(offen.size());
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow* w = offen.at(i);
            // A maximised window fills the whole area, so it has to return to its normal state
            // before it can take its strip.
            if (w->isMaximized()) w->showNormal();
            if (art == 2) {
                // The last window takes the rounding remainder so that no gap stays at the bottom:
                // 700 pixels for three windows give strips of 233, 233 and 234.
                const int h = r.height() / n;
                w->setGeometry(0, i * h, r.width(), i == n - 1 ? r.height() - i * h : h);
            } else {
                // The same split across the width: 1000 pixels for three windows give 333, 333 and
                // 334.
                const int b = r.width() / n;
                w->setGeometry(i * b, 0, i == n - 1 ? r.width() - i * b : b, r.height());
            }
        }
        return;
    }
    case 4: {
        // The minimised windows in a row along the bottom edge, from the left.
        const QRect r = mdi_->viewport()->rect();
        // `y` is the lower edge of the current row. QRect::bottom() names the last pixel inside,
        // so the + 1 makes a window moved to y - height end flush with the area.
        int x = 0, y = r.bottom() + 1;
        for (QMdiSubWindow* w : mdi_->subWindowList()) {
            if (!w->isMinimized()) continue;
            // Starts a new row above when the window would stick out on the right. With 500 pixels
            // and windows 160 wide, three stand at 0, 160 and 320, and the fourth would reach 640
            // and wraps. The test x > 0 lets a window wider than the area stay in a row that is
            // still empty.
            if (x > 0 && x + w->width() > r.width()) {
                x = 0;
                y -= w->height();
            }
            w->move(x, y - w->height());
            x += w->width();
        }
        return;
    }
    case 5: core::fAlleFensterSchliessen(); return;
    default: return;
    }
}

// Runs each time the menu is about to open and builds the list afresh, so closed windows disappear
// and titles are current. The property "fensterliste" marks the entries made here and keeps the
// fixed commands above them from being removed.
void frmMDI::Fensterliste_fuellen(QMenu* menu) {
    // actions() returns a list of its own, so deleting entries during the loop is fine; a deleted
    // action also leaves the menu.
    for (QAction* a : menu->actions())
        if (a->property("fensterliste").toBool()) delete a;
    const QList<QMdiSubWindow*> liste = mdi_->subWindowList();
    // Returns before the separator is added, so with no window open the menu ends at its last
    // command.
    if (liste.isEmpty()) return;
    QAction* trenner = menu->addSeparator();
    trenner->setProperty("fensterliste", true);
    int nr = 0;
    for (QMdiSubWindow* w : liste) {
        // The running number doubles as the access key: a third window titled "Suchen" becomes "&3
        // Suchen". The title is filled in last, so a "%1" within it is not taken for a
        // placeholder.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++nr).arg(w->windowTitle()));
        a->setProperty("fensterliste", true);
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        // The window can be gone by the time its entry is chosen; the pointer is null then and the
        // handler does nothing. Otherwise a minimised window is restored before it is activated.
        QPointer<QMdiSubWindow> p(w);
        connect(a, &QAction::triggered, this, [this, p] {
            if (!p) return;
            if (p->isMinimized()) p->showNormal();
            mdi_->setActiveSubWindow(p);
        });
    }
}

// `index` is the number in the item's object name. A platform::Error from any of the commands ends
// in the one handler at the bottom, so the cases need no error handling of their own.
void frmMDI::admin_Click(int index) {
    try {
        // Every item but the user change is the administrators'.
        if (index != 1 && !core::Recht_pruefen(core::globRechtAdministrator)) return;
        switch (index) {
        case 0: core::User_zeigen(); break;
        case 1: core::frmLogin_zeigen(this); break;
        case 3: spaeteresFenster(QStringLiteral("Wartung")); break;
        case 5: spaeteresFenster(QStringLiteral("frmDBChange")); break;
        case 6: {
            // Only for registering and removing: the user leaves with "Abbruch".
            archives::DBAuswahl dlg(this, archives::DBAuswahl::Zweck::Registrieren);
            zeigeModal(dlg);
            mauszeigerZuruecksetzen();
            break;
        }
        case 7: {
            // The burn sequence tests the chooser's cancel flag itself.
            if (!verfuegbar(QStringLiteral("Brennen"))) break;
            {
                // The inner block destroys the chooser before the burn sequence starts. No result
                // is read here, so the sequence is started after a cancelled choice as well.
                archives::DBAuswahl dlg(this, archives::DBAuswahl::Zweck::Brennen);
                zeigeModal(dlg);
            }
            // A failure while copying or writing arrives here as a platform::Error and goes on to
            // the handler below.
            core::Fenster_oeffnen(QStringLiteral("Brennen"));
            break;
        }
        case 8:
            // Availability is tested first, so the archive command does not even start while the
            // export window is not registered.
            if (verfuegbar(QStringLiteral("frmExport"))) Archivbefehl_ausfuehren(Archivbefehl::Export);
            break;
        case 9: spaeteresFenster(QStringLiteral("frmDBChange2")); break;
        case 10: {
            archives::frmFormVerw dlg;
            zeigeModal(dlg);
            break;
        }
        default: break;
        }
    } catch (const platform::Error& e) {
        // A burn that failed during the copy may have left its notice window open, so it is closed
        // before the message appears. The handler serves the other commands too; for them this
        // does nothing, as the notice is closed only when it is open.
        core::Fenster_oeffnen(QStringLiteral("Brennhinweis_entladen"));
        mauszeigerZuruecksetzen();
        // A copy already waiting in the staging folder is the burn's own
        // question: a 75 here is a folder that could not be made.
        Fehlermeldung(e.number(),
                      platform::Meldetext("Es ist folgender Fehler aufgetreten: \r\n%1  %2")
                          .arg(platform::Zahl{e.number()})
                          .arg(e.meldetext()),
                      vbExclamation, "Fehler");
    }
}

}  // namespace mainwindow
