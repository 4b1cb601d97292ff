// Annotations as a user meets them in the viewer: written in the shared
// window, found again by a fresh viewer, shown all at once, deleted through
// the dialog; a write that fails loses nothing.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "ViewerFixture.h"
#include "core/Programmordner.h"
#include "support/TestSupport.h"
#include "viewer/Annotation.h"
#include "viewer/Haftnotiz.h"
#include "viewer/frmDelAnnotation.h"

using namespace viewertest;
using viewer::Annotation;
using viewer::BildViewer;
namespace ui = platform::ui;

namespace {

class Annotationen : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        anlegen(false);
        viewer::globNeueAnnotation = false;
    }
    void TearDown() override {
        // Whatever a test left open goes without being asked about.
        viewer::globNeueAnnotation = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Annotation*>(w)) w->close();
        Archiv::TearDown();
    }

    long dreiseitig() {
        return speichern(QStringLiteral("STP"),
                         {pngBytes(musterbild(3, 2, 1)), pngBytes(musterbild(4, 3, 2)), pngBytes(musterbild(2, 5, 3))},
                         3);
    }

    // The record's annotations as the archive holds them, read past the program.
    QStringList gespeichert(long docId) const {
        platform::dao::Database db = platform::dao::openDatabase(ort.dbDatei, testarchiv::kKennwort);
        platform::dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT NoteTxT FROM Annotationen WHERE NoteID = ? ORDER BY ID"),
                             platform::dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
        QStringList t;
        for (; !rs.eof(); rs.moveNext()) t << rs.value(0).toString();
        return t;
    }
    void einfuegen(long docId, const QStringList& texte) const {
        platform::dao::Database db = platform::dao::openDatabase(ort.dbDatei, testarchiv::kKennwort);
        for (const QString& t : texte)
            db.execute(QStringLiteral("INSERT INTO Annotationen (NoteID, NoteTxT) VALUES (?, ?)"),
                       {static_cast<qlonglong>(docId), t});
    }

    static void menue(BildViewer* v, const QString& eintrag) {
        QMenu* m = v->knopf(16)->menu();
        ASSERT_NE(m, nullptr);
        for (QAction* a : m->actions())
            if (a->text() == eintrag) {
                a->trigger();
                return;
            }
        FAIL() << "kein Eintrag " << eintrag.toStdString();
    }
    // The windows shown, the numbered ones by caption.
    static QList<Annotation*> fenster() {
        QList<Annotation*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<Annotation*>(w); a && a->isVisible()) r << a;
        std::sort(r.begin(), r.end(), [](Annotation* a, Annotation* b) { return a->windowTitle() < b->windowTitle(); });
        return r;
    }
    static QPlainTextEdit* text1(QWidget* w) { return testhilfe::finde<QPlainTextEdit>(w, QStringLiteral("Text1")); }
    // Typed; umlauts come as an input method writes them.
    static void tippen(QWidget* w, const QString& t) {
        for (const QChar c : t) {
            if (c.unicode() < 128)
                QTest::keyClicks(text1(w), QString(c));
            else
                text1(w)->insertPlainText(QString(c));
        }
    }

    // "Neue Annotation erstellen", the text typed, the window closed; the
    // question answered with `antwort` when one is expected.
    static void neu(BildViewer* v, testhilfe::UiScript& ui, const QString& text, std::optional<int> antwort) {
        menue(v, QStringLiteral("Neue Annotation erstellen"));
        Annotation* a = viewer::geteilteAnnotation();
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isVisible());
        EXPECT_EQ(a->windowTitle(), QStringLiteral(" Annotation"));
        EXPECT_TRUE(viewer::globNeueAnnotation);
        tippen(a, text);
        if (antwort)
            ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), *antwort,
                       QStringLiteral("Annotation speichern"), ui::vbQuestion);
        a->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ui.offen());
    }
};

// Written in one viewer, closed, found by a fresh viewer of the record and by
// a second one that was open all along: the latest on the button, all of them
// in numbered windows at their places, in the order they were written.
TEST_F(Annotationen, GeschriebenGeschlossenWiedergefunden) {
    const long id = dreiseitig();
    const long anderer = dreiseitig();
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    BildViewer* zweiter = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(zweiter, nullptr);
    const QStringList texte{QStringLiteral("Rückfrage bei Müller"), QStringLiteral("Seite 2 fehlt"),
                            QStringLiteral("geprüft")};
    for (const QString& t : texte) neu(v, ui, t, ui::vbYes);
    EXPECT_FALSE(viewer::globNeueAnnotation);
    schliessen(v);
    EXPECT_EQ(gespeichert(id), texte);
    EXPECT_TRUE(gespeichert(anderer).isEmpty());

    for (BildViewer* w : {oeffnen(id, 3, QStringLiteral("STP")), zweiter}) {
        ASSERT_NE(w, nullptr);
        w->knopf(16)->trigger();
        Annotation* letzte = viewer::geteilteAnnotation();
        ASSERT_NE(letzte, nullptr);
        EXPECT_TRUE(letzte->isVisible());
        EXPECT_EQ(text1(letzte)->toPlainText(), texte.last());
        EXPECT_TRUE(text1(letzte)->isReadOnly());
        letzte->close();  // not new: nothing is asked

        menue(w, QStringLiteral("Alle Annotationen anzeigen"));
        const QList<Annotation*> alle = fenster();
        ASSERT_EQ(alle.size(), 3);
        for (int n = 1; n <= 3; ++n) {
            Annotation* a = alle[n - 1];
            EXPECT_EQ(a->windowTitle(), QStringLiteral(" Annotation - %1").arg(n));
            EXPECT_EQ(text1(a)->toPlainText(), texte[n - 1]);
            EXPECT_TRUE(text1(a)->isReadOnly());
            EXPECT_EQ(a->pos(), QPoint(ui::twipsZuPixel(5500 + 400 * n), ui::twipsZuPixel(4500 + 100 * n)));
            EXPECT_EQ(a->parentWidget(), core::fHauptfenster());
        }
        // Closing all leaves the viewer and the sticky note open.
        QTest::keyClick(testhilfe::finde<QWidget>(w, QStringLiteral("LEAD1")), Qt::Key_F3);
        ASSERT_NE(viewer::Haftnotiz_offen(), nullptr);
        menue(w, QStringLiteral("Alle Annotationen schließen"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(fenster().isEmpty());
        EXPECT_NE(viewer::Haftnotiz_offen(), nullptr);
        EXPECT_FALSE(w->isHidden());
        EXPECT_FALSE(w->parentWidget()->isHidden());
        schliessen(w);
    }

    // A record without annotations shows nothing, and its delete opens no dialog.
    BildViewer* leer = oeffnen(anderer, 3, QStringLiteral("STP"));
    ASSERT_NE(leer, nullptr);
    leer->knopf(16)->trigger();
    menue(leer, QStringLiteral("Alle Annotationen anzeigen"));
    menue(leer, QStringLiteral("Annotation löschen"));
    EXPECT_TRUE(fenster().isEmpty());
    schliessen(leer);
    EXPECT_EQ(ui.meldungen().size(), 3u);  // the three questions to save
}

// A new text belongs to the record it was begun for, even when another
// record's viewer opens meanwhile or its own viewer closes first; an empty
// text or a "Nein" stores nothing.
TEST_F(Annotationen, NeueGehoertIhremSatz) {
    const long id = dreiseitig();
    const long b = dreiseitig();
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    neu(v, ui, QString(), std::nullopt);
    neu(v, ui, QStringLiteral("verworfen"), ui::vbNo);
    EXPECT_TRUE(gespeichert(id).isEmpty());

    menue(v, QStringLiteral("Neue Annotation erstellen"));
    Annotation* a = viewer::geteilteAnnotation();
    ASSERT_NE(a, nullptr);
    tippen(a, QStringLiteral("für den ersten"));
    BildViewer* w = oeffnen(b, 3, QStringLiteral("STP"));
    ASSERT_NE(w, nullptr);
    // Closing another viewer closes every annotation window: the question comes.
    ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), ui::vbYes);
    schliessen(w);
    EXPECT_EQ(gespeichert(id), QStringList{QStringLiteral("für den ersten")});
    EXPECT_TRUE(gespeichert(b).isEmpty());

    // The viewer is gone before its new annotation is closed.
    menue(v, QStringLiteral("Neue Annotation erstellen"));
    a = viewer::geteilteAnnotation();
    tippen(a, QStringLiteral("nach dem Viewer"));
    ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), ui::vbYes);
    schliessen(v);
    EXPECT_EQ(gespeichert(id), (QStringList{QStringLiteral("für den ersten"), QStringLiteral("nach dem Viewer")}));
    EXPECT_FALSE(ui.offen());
}

// A write that fails is reported, the window stays open with its text and
// no row is stored; a later "Nein" lets it go.
// A record of an archive this desk may not write: a new annotation is
// refused before its window opens, so that nothing is typed for a save that
// must fail; the stored ones are still shown.
TEST_F(Annotationen, SchreibgeschuetztesArchivNimmtKeineNeueAn) {
    const long id = dreiseitig();
    einfuegen(id, {QStringLiteral("alt")});
    core::globSchreibgeschuetzt = true;
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    core::globSchreibgeschuetzt = false;
    ui.meldung(QStringLiteral("Die ausgewählte Datenbank ist schreibgeschützt.\r\nEs können keine Annotationen "
                              "hinzugefügt werden."),
               0, QStringLiteral("Datenbank schreibgeschützt"), ui::vbExclamation);
    menue(v, QStringLiteral("Neue Annotation erstellen"));
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(viewer::globNeueAnnotation);
    EXPECT_TRUE(fenster().isEmpty());
    menue(v, QStringLiteral("Alle Annotationen anzeigen"));
    ASSERT_EQ(fenster().size(), 1);
    EXPECT_EQ(text1(fenster()[0])->toPlainText(), QStringLiteral("alt"));
    schliessen(v);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(gespeichert(id), QStringList{QStringLiteral("alt")});
}

TEST_F(Annotationen, FehlgeschlagenesSchreibenWirdGemeldet) {
    // A write that fails after the text was typed: the archive's table is gone.
    const long id = dreiseitig();
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    menue(v, QStringLiteral("Neue Annotation erstellen"));
    Annotation* a = viewer::geteilteAnnotation();
    ASSERT_NE(a, nullptr);
    tippen(a, QStringLiteral("wichtig"));
    platform::dao::openDatabase(ort.dbDatei, testarchiv::kKennwort).execute(QStringLiteral("DROP TABLE Annotationen"));
    ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), ui::vbYes)
        .meldung(QStringLiteral("Die Annotation konnte nicht gespeichert werden."), 0,
                 QStringLiteral("Annotation speichern"), ui::vbExclamation);
    a->close();
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(viewer::geteilteAnnotation(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(text1(a)->toPlainText(), QStringLiteral("wichtig"));
    EXPECT_TRUE(viewer::globNeueAnnotation);

    ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), ui::vbNo);
    schliessen(v);
    EXPECT_EQ(viewer::geteilteAnnotation(), nullptr);
    EXPECT_FALSE(ui.offen());
}

// A text whose write failed survives the end of the program: the next open
// of its record offers it, "Ja" stores it, "Nein" lets it go.
TEST_F(Annotationen, NichtGespeicherteWirdBeimNaechstenOeffnenAngeboten) {
    // Where the text waits: keyed like its archive, for the user's eyes
    // only, also in a folder an older version made for everyone to read.
    const QString warteordner = core::imProgrammordner(QStringLiteral("Annotationen"));
    ASSERT_TRUE(QDir().mkpath(warteordner));
    ASSERT_TRUE(QFile::setPermissions(warteordner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                       QFile::ExeOther));
    for (int antwort : {int(ui::vbYes), int(ui::vbNo)}) {
        SCOPED_TRACE(antwort);
        const long id = dreiseitig();
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
        ASSERT_NE(v, nullptr);
        menue(v, QStringLiteral("Neue Annotation erstellen"));
        Annotation* a = viewer::geteilteAnnotation();
        ASSERT_NE(a, nullptr);
        tippen(a, QStringLiteral("nicht verlieren"));
        // The archive refuses the write (write-protected since the window opened).
        viewer::Annotationsziel schreibgeschuetzt = *a->ziel();
        schreibgeschuetzt.ort.schreibgeschuetzt = true;
        a->setZiel(schreibgeschuetzt);
        ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), ui::vbYes)
            .meldung(QStringLiteral("Die Annotation konnte nicht gespeichert werden."));
        a->close();
        ASSERT_TRUE(a->isVisible());
        // The program ends: the window goes without being asked again.
        viewer::globNeueAnnotation = false;
        delete a;
        schliessen(v);
        const QStringList wartet = viewer::Zurueckgestellte_Annotationen({ort, testarchiv::kKennwort, id});
        ASSERT_EQ(wartet.size(), 1);
        EXPECT_EQ(testhilfe::modus(wartet[0]), 0600);
        EXPECT_EQ(testhilfe::modus(warteordner), 0700);
        EXPECT_FALSE(testhilfe::lies(wartet[0]).contains("nicht verlieren"));
        EXPECT_FALSE(testhilfe::lies(wartet[0]).contains("SQLite format"));

        ui.meldung(QStringLiteral("Eine Annotation zu diesem Dokument konnte zuletzt nicht gespeichert werden:\r\n\r\n"
                                  "nicht verlieren"),
                   antwort, QStringLiteral("Annotation speichern"), ui::vbQuestion);
        v = oeffnen(id, 3, QStringLiteral("STP"));
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(gespeichert(id),
                  antwort == ui::vbYes ? QStringList{QStringLiteral("nicht verlieren")} : QStringList{});
        EXPECT_TRUE(viewer::Zurueckgestellte_Annotationen({ort, testarchiv::kKennwort, id}).isEmpty());
        // Offered once only.
        schliessen(v);
        v = oeffnen(id, 3, QStringLiteral("STP"));
        schliessen(v);
    }
}

// A text that an older version left waiting in the clear is still offered
// at the next open of its record, and goes once it is stored.
TEST_F(Annotationen, WartenderKlartextEinerAelterenVersionWirdAngeboten) {
    const long id = dreiseitig();
    const QString warteordner = core::imProgrammordner(QStringLiteral("Annotationen"));
    ASSERT_TRUE(QDir().mkpath(warteordner));
    // The older version's name: its archive file by a digest, its DocID, a time.
    const QString praefix =
        QString::fromLatin1(
            QCryptographicHash::hash(QFileInfo(ort.dbDatei).canonicalFilePath().toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .left(16)) +
        QStringLiteral("-%1-").arg(id);
    const QString alt = warteordner + QLatin1Char('/') + praefix + QStringLiteral("1700000000000.txt");
    testhilfe::schreibe(alt, "aus alter Zeit");
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Eine Annotation zu diesem Dokument konnte zuletzt nicht gespeichert werden:\r\n\r\n"
                              "aus alter Zeit"),
               ui::vbYes, QStringLiteral("Annotation speichern"), ui::vbQuestion);
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(gespeichert(id), QStringList{QStringLiteral("aus alter Zeit")});
    EXPECT_FALSE(QFile::exists(alt));
    schliessen(v);
}

// The dialog steps through the record's annotations, deletes exactly the
// shown one after the question, then shows the first that is left;
// another record's annotation is neither shown nor deleted.
TEST_F(Annotationen, LoeschdialogLoeschtDieGezeigte) {
    const long id = dreiseitig();
    const long anderer = dreiseitig();
    einfuegen(id, {QStringLiteral("eins"), QStringLiteral("zwei")});
    einfuegen(anderer, {QStringLiteral("fremd")});
    einfuegen(id, {QStringLiteral("drei")});
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    ui.dialog(QStringLiteral("frmDelAnnotation"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Annotation löschen"));
        EXPECT_EQ(testhilfe::finde<QGroupBox>(&d, QStringLiteral("Frame1"))->title(), QStringLiteral(" Annotationen "));
        QPlainTextEdit* t = text1(&d);
        auto knopf = [&](const char* n) { return testhilfe::finde<QAbstractButton>(&d, QString::fromLatin1(n)); };
        EXPECT_TRUE(t->isReadOnly());
        EXPECT_EQ(t->toPlainText(), QStringLiteral("eins"));
        knopf("Data1_MoveLast")->click();
        EXPECT_EQ(t->toPlainText(), QStringLiteral("drei"));
        knopf("Data1_MovePrevious")->click();
        EXPECT_EQ(t->toPlainText(), QStringLiteral("zwei"));
        d.grab().save(QStringLiteral("/tmp/annot_loeschdialog.png"));

        ui.meldung(QStringLiteral("Wollen Sie die Annotation löschen?"), ui::vbNo, QStringLiteral("Annotation löschen"),
                   ui::vbQuestion);
        knopf("xpButton2")->click();
        EXPECT_EQ(t->toPlainText(), QStringLiteral("zwei"));
        EXPECT_EQ(gespeichert(id).size(), 3);

        ui.meldung(QStringLiteral("Wollen Sie die Annotation löschen?"), 0);  // Yes is the default
        knopf("xpButton2")->click();
        EXPECT_EQ(gespeichert(id), (QStringList{QStringLiteral("eins"), QStringLiteral("drei")}));
        EXPECT_EQ(t->toPlainText(), QStringLiteral("eins"));

        ui.meldung(QStringLiteral("Wollen Sie die Annotation löschen?"), ui::vbYes)
            .meldung(QStringLiteral("Wollen Sie die Annotation löschen?"), ui::vbYes);
        knopf("xpButton2")->click();
        knopf("xpButton2")->click();
        EXPECT_TRUE(t->toPlainText().isEmpty());
        knopf("xpButton2")->click();  // nothing left: nothing asked
        EXPECT_FALSE(ui.offen());
        knopf("xpButton1")->click();
    });
    menue(v, QStringLiteral("Annotation löschen"));
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(gespeichert(id).isEmpty());
    EXPECT_EQ(gespeichert(anderer), QStringList{QStringLiteral("fremd")});
    schliessen(v);
}

// Semi-transparent, opaque while its text has the focus; the text box
// follows the window's size and stays as it is when the window gets too small.
TEST_F(Annotationen, FensterUndDeckkraft) {
    const long id = dreiseitig();
    einfuegen(id, {QStringLiteral("Eine Annotation mit etwas mehr Text, damit man sieht, wie sie umbricht.")});
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    v->knopf(16)->trigger();
    Annotation* a = viewer::geteilteAnnotation();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->windowFlags() & Qt::Tool);
    EXPECT_FALSE(a->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(text1(a)->palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xC0));
    EXPECT_NEAR(a->windowOpacity(), 120.0 / 255.0, 0.01);
    QFocusEvent rein(QEvent::FocusIn), raus(QEvent::FocusOut);
    QCoreApplication::sendEvent(text1(a), &rein);
    EXPECT_DOUBLE_EQ(a->windowOpacity(), 1.0);
    QCoreApplication::sendEvent(text1(a), &raus);
    EXPECT_NEAR(a->windowOpacity(), 120.0 / 255.0, 0.01);
    a->resize(400, 300);
    EXPECT_GT(text1(a)->width(), 350);
    EXPECT_GT(text1(a)->height(), 250);
    a->grab().save(QStringLiteral("/tmp/annot_fenster.png"));
    const QSize vorher = text1(a)->size();
    a->resize(5, 5);
    EXPECT_EQ(text1(a)->size(), vorher);

    // The placement is kept for the next window; numbered windows take its
    // size and their own place.
    a->setGeometry(QRect(QPoint(140, 90), QSize(330, 250)));
    const QRect platz = a->geometry();
    a->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    v->knopf(16)->trigger();
    a = viewer::geteilteAnnotation();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->geometry(), platz);
    menue(v, QStringLiteral("Alle Annotationen anzeigen"));
    Annotation* erste = nullptr;
    for (Annotation* f : fenster())
        if (!f->geteilt()) erste = f;
    ASSERT_NE(erste, nullptr);
    EXPECT_EQ(erste->size(), platz.size());
    EXPECT_EQ(erste->pos(), QPoint(ui::twipsZuPixel(5900), ui::twipsZuPixel(4600)));
    schliessen(v);
    EXPECT_TRUE(fenster().isEmpty());
}

// Run under a window manager as well (Fenstermanager* in tests/CMakeLists.txt).
class FenstermanagerAnnotation : public Annotationen {};

// "Neue Annotation erstellen", then typing: the window has the keyboard and
// what is typed is in it; saved on closing.
TEST_F(FenstermanagerAnnotation, NeueNimmtDieTastatur) {
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->show();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    const long id = dreiseitig();
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    menue(v, QStringLiteral("Neue Annotation erstellen"));
    Annotation* a = viewer::geteilteAnnotation();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([a] { return QGuiApplication::focusWindow() == a->windowHandle(); }));
    ASSERT_EQ(QApplication::focusWidget(), text1(a));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bitte zurueckrufen"));
    EXPECT_EQ(text1(a)->toPlainText(), QStringLiteral("Bitte zurueckrufen"));
    // Escape closes it, as a user closes it: after the question.
    ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), ui::vbYes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewer::geteilteAnnotation(), nullptr);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(gespeichert(id), QStringList{QStringLiteral("Bitte zurueckrufen")});
    schliessen(v);
}

// Escape closes every annotation window; only a new text is asked about,
// and "Nein" stores nothing.
TEST_F(Annotationen, EscapeSchliesstUndFragtNurNachNeuemText) {
    const long id = dreiseitig();
    einfuegen(id, {QStringLiteral("erste"), QStringLiteral("zweite")});
    testhilfe::UiScript ui;
    BildViewer* v = oeffnen(id, 3, QStringLiteral("STP"));
    ASSERT_NE(v, nullptr);
    struct Fall {
        const char* befehl;
        const char* getippt;
        std::optional<int> antwort;  // the question's answer; none: no question
        QStringList danach;
    };
    const Fall faelle[] = {
        {"Neue Annotation erstellen", "verworfen", ui::vbNo, {"erste", "zweite"}},
        {"Neue Annotation erstellen", "behalten", ui::vbYes, {"erste", "zweite", "behalten"}},
        {"Letzte Annotation anzeigen", "", std::nullopt, {"erste", "zweite", "behalten"}},
        {"Alle Annotationen anzeigen", "", std::nullopt, {"erste", "zweite", "behalten"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.befehl) + " " + f.getippt);
        // The button itself shows the latest one; the others are in its menu.
        if (QLatin1String(f.befehl) == QLatin1String("Letzte Annotation anzeigen"))
            v->knopf(16)->trigger();
        else
            menue(v, QString::fromUtf8(f.befehl));
        const QList<Annotation*> offen = fenster();
        ASSERT_FALSE(offen.isEmpty());
        if (*f.getippt) QTest::keyClicks(text1(offen.last()), QString::fromUtf8(f.getippt));
        if (f.antwort)
            ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), *f.antwort,
                       QStringLiteral("Annotation speichern"), ui::vbQuestion);
        for (Annotation* a : offen) QTest::keyClick(text1(a), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(fenster().isEmpty());
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(gespeichert(id), f.danach);
    }
    EXPECT_FALSE(viewer::globNeueAnnotation);
    schliessen(v);
}

}  // namespace
