/*
 * Checks the two windows that list the function keys, and where help leads from each place in the
 * program. The fixture registers the program's real windows and replaces the opener for files by
 * one that only notes the path, so the tests see which manual would be shown without starting a
 * browser. One test compares the key texts with the manual that the build names; the others use a
 * tiny page or no page at all in a temporary program folder. Tests that load the main window must
 * unload it again themselves, as the fixture does not. The last test needs real keyboard focus and
 * waits for it.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "core/Einrichtung.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "mainwindow/Funktionstasten.h"
#include "mainwindow/frmMDI.h"
#include "platform/shell/Shell.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"

using testhilfe::finde;
using testhilfe::klicke;

namespace {

// The labels of one frame, top to bottom, with the row each stands in.
QStringList zeilen(QDialog& d, const QString& rahmen) {
    // The row of a label is its distance from the topmost label divided by the label height, and
    // skipped rows become empty strings. With F1 and F3 in rows 0 and 1 and ESC five heights below
    // F1, the loop stands at row 2 when it reaches ESC, adds three empty strings and then the
    // text.
    auto* f = finde<QGroupBox>(&d, rahmen);
    // Only the frame's own labels count, since y is compared and must refer to the same parent.
    QList<QLabel*> labels = f->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList l;
    int zeile = 0;
    // first must not be called on an empty list; a frame without labels gives an empty result.
    const int hoehe = labels.isEmpty() ? 1 : labels.first()->height();
    const int oben = labels.isEmpty() ? 0 : labels.first()->y();
    for (QLabel* x : labels) {
        for (; zeile < (x->y() - oben) / hoehe; ++zeile) l << QString();
        l << x->text();
        ++zeile;
    }
    return l;
}

// Connects the real key windows with an opener under the test's control. The opener's result comes
// from browser at the moment of the call, so a test can take the browser away halfway through.
class Funktionstastenfenster : public ::testing::Test {
protected:
    void SetUp() override {
        // Registrations are global, so those of an earlier test are cleared before the real
        // windows are registered.
        core::Fenster_abmelden();
        mainwindow::Fenster_anmelden();
        platform::shell::setzeOeffner([this](const QUrl& u) {
            geoeffnet << u.toLocalFile();
            return browser;
        });
    }
    // Not part of SetUp, because one test first needs a program folder without the manual.
    void handbuch() { testhilfe::schreibe(ordner.datei(QStringLiteral("handbuch_Vellura.html")), kSeite); }
    static constexpr const char* kSeite = "<html><body><h1>Handbuch</h1><p>Erfassung</p></body></html>";
    void TearDown() override {
        // The opener holds this and must be removed before the fixture is destroyed.
        platform::shell::setzeOeffner(nullptr);
        core::Fenster_abmelden();
    }
    testhilfe::Programmordner ordner;
    QStringList geoeffnet;
    bool browser = true;  // the desktop has a browser for the manual
};

TEST_F(Funktionstastenfenster, TastenBeiderFensterUndIhreKnoepfe) {
    struct Fall {
        const char* name;
        QStringList links, rechts;
    };
    // The texts are compared whole, with their dots. An empty string is a row without a label, as
    // zeilen reports it.
    const Fall faelle[] = {
        {"Funktionstasten",
         {"F1............Hilfe", "F2............Datenbank wechseln", "F3............Überspringen",
          "F4............Zurücksetzen", "F5............Seite vor", "F6............Seite zurück", "ESC........Ende"},
         {"F7............Vollbild anzeigen", "F8............Bild drehen", "F9............Bild kippen",
          "F11.........Bild verkleinern", "F12.........Bild vergrößern"}},
        // The viewer's ESC stands in the sixth row, below a gap.
        {"Funktionstasten2",
         {"F1............Hilfe", "F3............Notizen anzeigen", "", "", "", "ESC........Ende"},
         {"F2............Bild invertieren", "F7............Vollbild anzeigen", "F8............Bild drehen",
          "F9............Bild kippen", "F11..........Bild verkleinern", "F12..........Bild vergrößern"}},
    };
    handbuch();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        geoeffnet.clear();
        testhilfe::UiScript ui;
        ui.dialog(QLatin1String(f.name), [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral(" Funktionstasten"));
            // At least the design's size, and every key text whole in 12 point.
            EXPECT_GE(d.width(), 7845 / 15);
            // The divisions give 523 by 349 as the smallest size allowed. The window may be
            // larger, for instance when the font needs more room.
            EXPECT_GE(d.height(), 5235 / 15);
            for (QLabel* l : d.findChildren<QLabel*>()) {
                EXPECT_EQ(l->font().pointSize(), 12) << l->text().toStdString();
                // Measured with the font the label really has, so the check also holds where
                // another font is substituted. A text wider than its label would be cut off.
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
                EXPECT_LE(l->fontMetrics().height(), l->height()) << l->text().toStdString();
                // A label's geometry is given in its parent's coordinates, hence the parent's rect
                // and not the dialog's.
                EXPECT_TRUE(l->parentWidget()->rect().contains(l->geometry())) << l->text().toStdString();
            }
            for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(d.rect().contains(w->geometry())) << w->objectName().toStdString();
            EXPECT_EQ(finde<QGroupBox>(&d, QStringLiteral("Frame1"))->title(), QStringLiteral("Hauptfunktionen"));
            EXPECT_EQ(finde<QGroupBox>(&d, QStringLiteral("Frame2"))->title(), QStringLiteral("Bildanzeige"));
            EXPECT_EQ(zeilen(d, QStringLiteral("Frame1")), f.links);
            EXPECT_EQ(zeilen(d, QStringLiteral("Frame2")), f.rechts);
            EXPECT_EQ(finde<QPushButton>(&d, QStringLiteral("xpButton16"))->toolTip(),
                      QStringLiteral("Hilfe aufrufen"));
            // "Hilfe" opens the manual and leaves the window open.
            klicke(&d, QStringLiteral("xpButton16"));
            EXPECT_TRUE(d.isVisible());
            // Comparing the whole list also shows that one click opens the manual just once.
            EXPECT_EQ(geoeffnet, QStringList{ordner.datei(QStringLiteral("handbuch_Vellura.html"))});
            // Enter presses "OK", which closes it.
            QTest::keyClick(&d, Qt::Key_Return);
            EXPECT_FALSE(d.isVisible());
        });
        // Opened by name through the registration made in SetUp, the same way the program does it,
        // and not by building the dialog here.
        EXPECT_TRUE(core::Fenster_oeffnen(QLatin1String(f.name)));
        EXPECT_FALSE(ui.offen());
    }
}

// The manual's key tables say of each function key what the key windows
// say (F1 and Esc aside, which the manual names by their effect there).
TEST_F(Funktionstastenfenster, HandbuchNenntDieTastenWieDieFenster) {
    // This is the manual whose path the build passes in, not the short page in kSeite. The local
    // name hides the fixture's method handbuch.
    const QString handbuch = QString::fromUtf8(testhilfe::lies(QStringLiteral(BELEGARIUM_HANDBUCH)));
    ASSERT_FALSE(handbuch.isEmpty());
    struct Fall {
        const char* fenster;
        const char* abschnitt;
    } faelle[] = {{"Funktionstasten", "erfassung"}, {"Funktionstasten2", "anzeige"}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.fenster);
        // The section's table: "F8 / F9" with "Bild drehen / kippen" is two keys.
        const int anfang = handbuch.indexOf(QStringLiteral("<h2 id=\"%1\">").arg(QLatin1String(f.abschnitt)));
        ASSERT_GE(anfang, 0);
        // The search starts one character further on, or it would find the heading of this very
        // section again.
        const int ende = handbuch.indexOf(QStringLiteral("<h2 "), anfang + 1);
        const QString teil = handbuch.mid(anfang, ende - anfang);
        QMap<QString, QString> handbuchSagt;
        // Captures one key or two, and the text of the next cell. Rows whose first cell holds
        // something other than an F key, such as Esc, do not match and are left out.
        static const QRegularExpression zelle(
            QStringLiteral("<td><kbd>(F\\d+)</kbd>(?: / <kbd>(F\\d+)</kbd>)?</td><td>([^<]*)</td>"));
        for (auto m = zelle.globalMatch(teil); m.hasNext();) {
            const auto t = m.next();
            const QStringList wirkung = t.captured(3).split(QStringLiteral(" / "));
            // The first key takes the first part as it stands: F8 gets "Bild drehen".
            handbuchSagt[t.captured(1)] = wirkung.first();
            if (!t.captured(2).isEmpty()) {
                // Two keys need exactly two effects; otherwise the assignment below would give one
                // of them the wrong text.
                ASSERT_EQ(wirkung.size(), 2) << t.captured(0).toStdString();
                QStringList woerter = wirkung.first().split(u' ');
                // The second part names only the word that differs. "Bild drehen" is split, its
                // last word replaced by "kippen", and F9 gets "Bild kippen".
                woerter.last() = wirkung.last();
                handbuchSagt[t.captured(2)] = woerter.join(u' ');
            }
        }
        QMap<QString, QString> fensterSagt;
        // The window is only built, not shown: its labels exist after the constructor. The first
        // argument selects the viewer's set of keys.
        mainwindow::Funktionstasten d(QString(f.fenster) == "Funktionstasten2", nullptr);
        for (QLabel* l : d.findChildren<QLabel*>()) {
            const QString text = l->text();
            if (!text.startsWith(u'F')) continue;
            // The key ends at the first pair of dots and the effect begins after the last dot, so
            // the number of dots does not matter: "F11.........Bild verkleinern" gives F11 and
            // "Bild verkleinern". An effect must not contain a dot itself.
            fensterSagt[text.left(text.indexOf(QStringLiteral("..")))] = text.mid(text.lastIndexOf(u'.') + 1);
        }
        // F1 is taken out on both sides; Esc was never collected on either.
        fensterSagt.remove(QStringLiteral("F1"));
        handbuchSagt.remove(QStringLiteral("F1"));
        // Without a lower bound, two empty maps would count as agreement if the labels or the
        // table changed their form.
        EXPECT_GE(fensterSagt.size(), 6);
        // QMap runs in key order, so equal maps give equal texts, and a failure prints both lists
        // in full instead of just "not equal".
        const auto text = [](const QMap<QString, QString>& m) {
            QStringList l;
            for (auto i = m.begin(); i != m.end(); ++i) l << i.key() + u'=' + i.value();
            return l.join(QStringLiteral(", ")).toStdString();
        };
        EXPECT_EQ(text(handbuchSagt), text(fensterSagt));
    }
}

// Every "Hilfe" of the main window and of both key windows opens the
// manual of the program folder; without it, each says which file it misses.
TEST_F(Funktionstastenfenster, JedeHilfeOeffnetDasHandbuch) {
    ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
    ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
    core::globBenutzerID = QStringLiteral("Admin");
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->zeigen();
    mdi->activateWindow();
    // The way by F1 below needs an active main window, so the test stops here if there is none.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    const QString datei = ordner.datei(QStringLiteral("handbuch_Vellura.html"));

    // The key windows come up first; their "Hilfe" then says what is missing.
    auto schluesselfenster = [](testhilfe::UiScript& ui, const char* name) {
        // The script presses "Hilfe" while the key window is open and then "OK", so that the call
        // which opened the window can return.
        ui.dialog(QLatin1String(name), [](QDialog& d) {
            klicke(&d, QStringLiteral("xpButton16"));
            klicke(&d, QStringLiteral("xpButton1"));
        });
    };
    // vorher is empty by default; only the ways through a key window have a dialog to script
    // first.
    struct Weg {
        const char* name;
        std::function<void(testhilfe::UiScript&)> hilfe;
        std::function<void(testhilfe::UiScript&)> vorher = {};
    };
    const Weg wege[] = {
        {"Hilfe-Knopf", [&](testhilfe::UiScript&) { klicke(mdi, QStringLiteral("xpButton16")); }},
        {"Menü Hilfe", [&](testhilfe::UiScript&) { finde<QAction>(mdi, QStringLiteral("mnuHelp(0)"))->trigger(); }},
        {"F1 in der Leiste",
         [&](testhilfe::UiScript&) {
             mdi->activateWindow();
             // Focus takes effect only in an active window, and the steps before may have moved
             // the activation. A failing ASSERT leaves just this lambda; the checks after it in
             // the loop still run.
             ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
             auto* knopf = finde<QWidget>(mdi, QStringLiteral("xpButton2"));
             knopf->setFocus();
             QTest::keyClick(knopf, Qt::Key_F1);
         }},
        {"Funktionstasten", [&](testhilfe::UiScript&) { core::Fenster_oeffnen(QStringLiteral("Funktionstasten")); },
         [&](testhilfe::UiScript& ui) { schluesselfenster(ui, "Funktionstasten"); }},
        {"Funktionstasten2", [&](testhilfe::UiScript&) { core::Fenster_oeffnen(QStringLiteral("Funktionstasten2")); },
         [&](testhilfe::UiScript& ui) { schluesselfenster(ui, "Funktionstasten2"); }},
    };
    // Without the manual comes first: once handbuch has written the file, it stays for the rest of
    // the test.
    for (const bool vorhanden : {false, true}) {
        if (vorhanden) handbuch();
        for (const Weg& w : wege) {
            SCOPED_TRACE(testing::Message() << w.name << " " << vorhanden);
            geoeffnet.clear();
            testhilfe::UiScript ui;
            // The key window is scripted before the message because it appears first; the message
            // only follows from the click inside it.
            if (w.vorher) w.vorher(ui);
            if (!vorhanden)
                ui.meldung(QStringLiteral("Das Handbuch wurde nicht gefunden:\r\n") + datei, 0,
                           QStringLiteral("Hilfe"));
            w.hilfe(ui);
            EXPECT_FALSE(ui.offen());
            // Without the file the opener must not even be asked; with it, it is asked exactly
            // once.
            EXPECT_EQ(geoeffnet, vorhanden ? QStringList{datei} : QStringList{});
        }
    }

    // A desktop without a browser: the program shows the manual itself.
    browser = false;
    testhilfe::UiScript ui;
    klicke(mdi, QStringLiteral("xpButton16"));
    // Looks at visible windows only, so one that is closed but not yet deleted does not count. The
    // result is null when there is none.
    const auto handbuchfenster = [] {
        QWidget* fenster = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Handbuch") && w->isVisible()) fenster = w;
        return fenster;
    };
    QWidget* fenster = handbuchfenster();
    ASSERT_NE(fenster, nullptr);
    EXPECT_TRUE(
        finde<QTextBrowser>(fenster, QStringLiteral("Text1"))->toPlainText().contains(QStringLiteral("Erfassung")));
    // Escape closes it as "Schließen" does, and the next "Hilfe" shows it again.
    QTest::keyClick(finde<QTextBrowser>(fenster, QStringLiteral("Text1")), Qt::Key_Escape);
    // Deferred deletions normally wait for an event loop. They are carried out here so that the
    // next look and the next "Hilfe" meet the state after them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(handbuchfenster(), nullptr);
    klicke(mdi, QStringLiteral("xpButton16"));
    fenster = handbuchfenster();
    ASSERT_NE(fenster, nullptr);
    fenster->close();

    // While the capture form is open, the menu's "Hilfe" is its key window.
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("Bildanzeige"));
    core::Fensterart_anmelden(*form, core::Fensterart::Erfassung);
    QMdiSubWindow* sub = mdi->mdiArea()->addSubWindow(form);
    sub->show();
    geoeffnet.clear();
    ui.dialog(QStringLiteral("Funktionstasten"), [](QDialog& d) { klicke(&d, QStringLiteral("xpButton1")); });
    finde<QAction>(mdi, QStringLiteral("mnuHelp(0)"))->trigger();
    EXPECT_FALSE(ui.offen());
    // The opener was not asked, so the key window came instead of the manual and not in addition
    // to it.
    EXPECT_TRUE(geoeffnet.isEmpty());

    // Done here because the fixture does not unload the main window. The number is global and goes
    // back to 0 for the next test.
    core::globProgrammende.globUebergabeNr = 9;
    mainwindow::frmMDI_entladen();
    core::globProgrammende.globUebergabeNr = 0;
}

// F1 in the document viewer is the viewer's own key (its key window), not
// the main window's manual; elsewhere in the main window it opens the manual.
TEST_F(Funktionstastenfenster, F1ImViewerGehoertDemViewer) {
    ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
    ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
    core::globBenutzerID = QStringLiteral("Admin");
    handbuch();
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->zeigen();
    // Notes the keys that reach the widget. The event is not passed on to the base class and stays
    // accepted, so it does not travel on to the parents.
    struct Tasten : QWidget {
        QList<int> gedrueckt;
        void keyPressEvent(QKeyEvent* e) override { gedrueckt << e->key(); }
    };
    // The two runs differ in name and registered kind only; "Suchen" is the counter-example that
    // shows F1 still works for the rest of the main window.
    for (const char* name : {"BildViewer", "Suchen"}) {
        SCOPED_TRACE(name);
        const bool eigene = QLatin1String(name) == QLatin1String("BildViewer");
        auto* kind = new Tasten;
        kind->setObjectName(QLatin1String(name));
        core::Fensterart_anmelden(*kind, eigene ? core::Fensterart::Dokumentviewer : core::Fensterart::Suchmaske);
        kind->setFocusPolicy(Qt::StrongFocus);
        QMdiSubWindow* sub = mdi->mdiArea()->addSubWindow(kind);
        sub->show();
        // From the outside in: the main window, then the sub window, then the widget. Focus set
        // earlier could be moved again by the activation.
        mdi->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
        mdi->mdiArea()->setActiveSubWindow(sub);
        kind->setFocus();
        geoeffnet.clear();
        testhilfe::UiScript ui;
        QTest::keyClick(kind, Qt::Key_F1);
        // Exactly one side may get the key. For the viewer the widget notes F1 and nothing is
        // opened; for the search form the widget sees nothing and the manual is opened once.
        EXPECT_EQ(kind->gedrueckt, eigene ? QList<int>{Qt::Key_F1} : QList<int>{});
        EXPECT_EQ(geoeffnet.size(), eigene ? 0 : 1);
        sub->close();
        QCoreApplication::processEvents();
    }
    core::globProgrammende.globUebergabeNr = 9;
    mainwindow::frmMDI_entladen();
    core::globProgrammende.globUebergabeNr = 0;
}

// Run under a window manager as well (Fenstermanager* in tests/CMakeLists.txt).
class FenstermanagerFunktionstasten : public Funktionstastenfenster {};

// Both key windows open in front of the main window with the keyboard, so
// that Enter, as a user presses it, closes them.
TEST_F(FenstermanagerFunktionstasten, AktivUndEnterSchliesst) {
    QWidget haupt;
    haupt.resize(640, 480);
    haupt.show();
    // A window manager decides when a window becomes active, so the longer waiting time is used.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&haupt, testhilfe::kLangeWarten));
    for (bool viewer : {false, true}) {
        SCOPED_TRACE(viewer ? "Funktionstasten2" : "Funktionstasten");
        mainwindow::Funktionstasten d(viewer, &haupt);
        bool aktiv = false, geschlossen = false;
        // exec blocks, so the check is queued beforehand and runs inside the dialog's own event
        // loop. The captured variables live until exec has returned.
        QTimer::singleShot(0, &d, [&] {
            // Compares with the window that has the focus according to the window system, which is
            // more than the dialog merely being visible.
            aktiv = QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == d.windowHandle(); },
                                    testhilfe::kLangeWarten);
            // The key is sent to whatever widget has the focus, not straight to the dialog, so a
            // dialog that opened without the keyboard fails.
            if (aktiv && QApplication::focusWidget()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            geschlossen = !d.isVisible();
            // If Enter did not close the dialog, it is closed here. Otherwise exec would not
            // return and the test would hang instead of failing.
            if (!geschlossen) d.reject();
        });
        d.exec();
        EXPECT_TRUE(aktiv);
        EXPECT_TRUE(geschlossen);
    }
}

}  // namespace
