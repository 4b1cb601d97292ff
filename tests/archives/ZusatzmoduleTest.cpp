/*
 * Drives the dialog for add-on programs through its named text boxes, buttons and grid, and checks
 * what ends up in the table "Zusatzmodule". The fixture sets up a program folder with one existing
 * program; the tests then press the buttons, answer message boxes and file dialogs through a
 * UiScript, and read the table back from the database instead of relying on the grid. Rows a test
 * needs beforehand are inserted before the dialog is constructed, because it loads them then. The
 * last test needs no dialog: it checks how a stored command text is split into program, arguments
 * and the file it names.
 */
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "archives/Zusatzmodule.h"
#include "core/Einrichtung.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "support/TestSupport.h"

using archives::Zusatzmodule;
using archives::Zusatzprogramm;
using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;
using testhilfe::UiScript;

namespace {

const QString kNichtGefunden = QStringLiteral("Das angegebene Programm wurde nicht gefunden.");

class ZusatzmoduleTest : public ::testing::Test {
protected:
    // The program file has to exist because adding and changing check for it. If the setup
    // assertion fails, GoogleTest skips the test body, so no test runs on a half-made folder.
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        programm = ordner.datei(QStringLiteral("werkzeug"));
        testhilfe::schreibe(programm, "#!/bin/sh\n");
    }
    // The table as stored, in table order.
    QList<std::pair<QString, QString>> zeilen() {
        // Opens the database anew on each call, so the result is what the dialog has really
        // stored, even while the dialog is still open.
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        auto rs = db.openRecordset(QStringLiteral("Zusatzmodule"));
        QList<std::pair<QString, QString>> l;
        for (const Zusatzprogramm& p : archives::Zusatzprogramme_lesen(rs)) l.append({p.bezeichnung, p.programm});
        db.close();
        return l;
    }
    // Writes past the dialog and its checks. Call it before constructing the dialog, otherwise the
    // row is not among those loaded.
    void einfuegen(const QString& bezeichnung, const QString& pfad) {
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        db.execute(QStringLiteral("INSERT INTO Zusatzmodule (Bezeichnung, Programm) VALUES (?, ?)"),
                   {bezeichnung, pfad});
        db.close();
    }
    QString text(Zusatzmodule& f, const char* name) { return finde<QLineEdit>(&f, QLatin1String(name))->text(); }

    testhilfe::Programmordner ordner;
    QString programm;
};

}  // namespace

TEST_F(ZusatzmoduleTest, HinzufuegenPrueftErst) {
    struct Fall {
        const char* was;
        QString bezeichnung, pfad;
        // When set, exactly this message is scripted for the click; when empty, nothing is
        // scripted and the entry must be refused or stored silently.
        QString meldung;  // empty: none
        bool gespeichert;
    };
    const Fall faelle[] = {
        {"ohne Bezeichnung", {}, programm, {}, false},
        {"ohne Pfad", QStringLiteral("Werkzeug"), {}, {}, false},
        {"Programm fehlt", QStringLiteral("Werkzeug"), ordner.datei(QStringLiteral("fehlt")), kNichtGefunden, false},
        {"Argument zum fehlenden Programm", QStringLiteral("Werkzeug"), ordner.datei(QStringLiteral("fehlt")) + " -a",
         kNichtGefunden, false},
        {"vorhanden", QStringLiteral("Werkzeug"), programm, {}, true},
        {"mit Argument", QStringLiteral("Mit Argument"), programm + QStringLiteral(" --neu"), {}, true},
    };
    // One dialog serves all cases, so each case also shows that a refusal or a stored entry before
    // it does not disturb the next.
    Zusatzmodule f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Zusatzprogramme einbinden"));
    // The mask joins both hints, so the check fails if either button is present.
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
    // Grows only with the stored cases; comparing the whole table after each click also catches a
    // refused entry that was written anyway.
    QList<std::pair<QString, QString>> erwartet;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        UiScript ui;
        if (!fall.meldung.isEmpty()) ui.meldung(fall.meldung, 0, QStringLiteral("Fehler"), vbExclamation);
        finde<QLineEdit>(&f, "Text1")->setText(fall.bezeichnung);
        finde<QLineEdit>(&f, "Text2")->setText(fall.pfad);
        klicke(&f, QStringLiteral("xpButton3"));
        EXPECT_FALSE(ui.offen());
        if (fall.gespeichert) erwartet.append({fall.bezeichnung, fall.pfad});
        EXPECT_EQ(zeilen(), erwartet);
        // Stored: both boxes empty for the next entry; refused: kept for a correction.
        EXPECT_EQ(text(f, "Text1").isEmpty() && text(f, "Text2").isEmpty(),
                  fall.gespeichert || (fall.bezeichnung.isEmpty() && fall.pfad.isEmpty()));
    }
    // Two of the six cases are stored, and the grid counts just those two rows.
    EXPECT_EQ(finde<platform::grid::DataGrid>(&f, "Grid1")->Rows(), 2);
    // Esc does not close it; only OK does.
    f.show();
    f.reject();
    EXPECT_TRUE(f.isVisible());
}

TEST_F(ZusatzmoduleTest, HoechstensZwanzig) {
    // Leaves room for exactly one more: the first click below stores Neu0 as number 20, the second
    // meets the limit.
    for (int i = 0; i < 19; ++i) einfuegen(QStringLiteral("P%1").arg(i), programm);
    Zusatzmodule f;
    EXPECT_EQ(f.alteZahl, 19);
    UiScript ui;
    // Scripted once for two clicks, as only the second may bring the message.
    ui.meldung(QStringLiteral("Es können maximal 20 Programme eingebunden werden."), 0,
               QStringLiteral("Maximalzahl erreicht"), vbInformation);
    for (int i = 0; i < 2; ++i) {
        tippe(&f, QStringLiteral("Text1"), QStringLiteral("Neu%1").arg(i));
        tippe(&f, QStringLiteral("Text2"), programm);
        klicke(&f, QStringLiteral("xpButton3"));
    }
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(zeilen().size(), 20);
    // The differing names show which entry got in: Neu0 must be last, not Neu1.
    EXPECT_EQ(zeilen().last().first, QStringLiteral("Neu0"));
}

TEST_F(ZusatzmoduleTest, SuchenSchlaegtDieBezeichnungVor) {
    Zusatzmodule f;
    // Only the last suffix is dropped, so "org.gnome.Calculator.desktop" keeps its inner dots; a
    // name without a suffix, even one of two letters, stays whole.
    const std::pair<const char*, const char*> faelle[] = {
        {"/opt/Werkzeuge/Scan.exe", "Scan"},
        {"/usr/bin/gimp", "gimp"},
        {"/usr/share/applications/org.gnome.Calculator.desktop", "org.gnome.Calculator"},
        {"/x/ab", "ab"},
    };
    for (const auto& [pfad, bezeichnung] : faelle) {
        SCOPED_TRACE(pfad);
        UiScript ui;
        ui.datei({QString::fromUtf8(pfad)});
        klicke(&f, QStringLiteral("xpButton1"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(text(f, "Text1"), QString::fromUtf8(bezeichnung));
        EXPECT_EQ(text(f, "Text2"), QString::fromUtf8(pfad));
    }
    // A cancelled choice changes nothing.
    UiScript ui;
    ui.dateiAbbrechen();
    klicke(&f, QStringLiteral("xpButton1"));
    // "ab" is left from the last round of the loop above.
    EXPECT_EQ(text(f, "Text1"), QStringLiteral("ab"));
    ASSERT_EQ(ui.dateiDialoge().size(), 1u);
    EXPECT_EQ(ui.dateiDialoge()[0].art, DateiDialogArt::Oeffnen);
    // Choosing a file only fills the boxes; nothing is stored without the add button.
    EXPECT_TRUE(zeilen().isEmpty());
}

// Changing and deleting work on the row last picked; OK hands the rows in
// table order to the menu.
TEST_F(ZusatzmoduleTest, AendernLoeschenUndOk) {
    // Must exist on disk, or the change to this path would be refused like the missing one.
    const QString zweites = ordner.datei(QStringLiteral("zweites"));
    testhilfe::schreibe(zweites, "#!/bin/sh\n");
    for (const char* n : {"Eins", "Zwei", "Drei"}) einfuegen(QString::fromLatin1(n), programm);
    QList<Zusatzprogramm> menue;
    // Tells a callback that never ran from one that handed over an empty list.
    bool aufgebaut = false;
    Zusatzmodule f(nullptr, [&](const QList<Zusatzprogramm>& p) {
        menue = p;
        aufgebaut = true;
    });
    auto* grid = finde<platform::grid::DataGrid>(&f, "Grid1");
    EXPECT_EQ(f.alteZahl, 3);
    // Row 1 is current after the load.
    EXPECT_EQ(text(f, "Text1"), QStringLiteral("Eins"));

    // Moving the current row is enough to fill the boxes from it.
    grid->setRow(2);
    EXPECT_EQ(text(f, "Text1"), QStringLiteral("Zwei"));
    {
        // The refused change must leave row 2 picked, since the valid change after this block does
        // not pick it again.
        UiScript ui;
        ui.meldung(kNichtGefunden, 0, QStringLiteral("Fehler"));
        tippe(&f, QStringLiteral("Text2"), ordner.datei(QStringLiteral("fehlt")));
        klicke(&f, QStringLiteral("xpButton5"));
        EXPECT_FALSE(ui.offen());
    }
    tippe(&f, QStringLiteral("Text1"), QStringLiteral("Zwo"));
    tippe(&f, QStringLiteral("Text2"), zweites);
    klicke(&f, QStringLiteral("xpButton5"));
    using Z = std::pair<QString, QString>;
    EXPECT_EQ(zeilen(), (QList<Z>{{"Eins", programm}, {"Zwo", zweites}, {"Drei", programm}}));
    EXPECT_TRUE(text(f, "Text1").isEmpty());

    // No keeps the row; Yes deletes the one picked.
    grid->setRow(1);
    // No has to come first: after Yes the row would be gone and nothing left to refuse.
    for (const int antwort : {int(vbNo), int(vbYes)}) {
        UiScript ui;
        ui.meldung(QStringLiteral("Soll der markierte Eintrag gelöscht und aus dem Menü entfernt werden?"), antwort,
                   QStringLiteral("Wichtige Frage"), vbQuestion);
        klicke(&f, QStringLiteral("xpButton4"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(ui.meldungen().back().standardKnopf, 1);
    }
    EXPECT_EQ(zeilen(), (QList<Z>{{"Zwo", zweites}, {"Drei", programm}}));

    // The change and the deletion are already in the table, yet the menu is told only on OK.
    EXPECT_FALSE(aufgebaut);
    klicke(&f, QStringLiteral("xpButton2"));
    EXPECT_TRUE(aufgebaut);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(menue.size(), 2);
    EXPECT_EQ(menue[0].bezeichnung, QStringLiteral("Zwo"));
    EXPECT_EQ(menue[1].programm, programm);
}

TEST(Zusatzprogrammaufruf, ProgrammUndArgumente) {
    testhilfe::Programmordner ordner;
    // The blank in the name is the point: an existing file is taken whole even without quotes.
    const QString mitBlank = ordner.datei(QStringLiteral("mein werkzeug"));
    testhilfe::schreibe(mitBlank, "#!/bin/sh\n");
    const QString eintrag = ordner.datei(QStringLiteral("rechner.desktop"));
    // Exec is unescaped twice: the file holds \\" inside the quotes, the first pass makes it \",
    // the second a plain quote, giving a "b". %U disappears as a word, %f leaves "--datei=", %%
    // becomes %. The Exec of the later action group must not win.
    testhilfe::schreibe(eintrag,
                        "[Desktop Entry]\nType=Application\nName=Rechner\n"
                        "Exec=\"/opt/mein rechner\" --modus \"a \\\\\"b\\\\\"\" %U --datei=%f 100%%\n"
                        "[Desktop Action neu]\nExec=/falsch\n");
    const QString ohneExec = ordner.datei(QStringLiteral("leer.desktop"));
    testhilfe::schreibe(ohneExec, "[Desktop Entry]\nName=Leer\n");
    struct Fall {
        QString text;
        QString programm;
        QStringList argumente;
        QString datei;
    };
    // In the "rm" case no shell is involved: the semicolon stays part of the program name and ~ is
    // passed on unexpanded.
    const Fall faelle[] = {
        {mitBlank, mitBlank, {}, mitBlank},
        {QStringLiteral("  ") + mitBlank + QStringLiteral(" "), mitBlank, {}, mitBlank},
        {QStringLiteral("\"") + mitBlank + QStringLiteral("\" --neu \"zwei Worte\""),
         mitBlank,
         {QStringLiteral("--neu"), QStringLiteral("zwei Worte")},
         mitBlank},
        {QStringLiteral("/opt/fehlt; rm -rf ~"),
         QStringLiteral("/opt/fehlt;"),
         {QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("~")},
         QStringLiteral("/opt/fehlt;")},
        {eintrag,
         QStringLiteral("/opt/mein rechner"),
         {QStringLiteral("--modus"), QStringLiteral("a \"b\""), QStringLiteral("--datei="), QStringLiteral("100%")},
         eintrag},
        {ohneExec, {}, {}, ohneExec},
        {{}, {}, {}, {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text.toStdString());
        const archives::Programmaufruf a = archives::Zusatzprogramm_aufruf(f.text);
        EXPECT_EQ(a.programm, f.programm);
        EXPECT_EQ(a.argumente, f.argumente);
        // For a desktop entry this is the entry itself, not the program its Exec names, and it is
        // still given when Exec is lacking.
        EXPECT_EQ(archives::Zusatzprogramm_datei(f.text), f.datei);
    }
}
