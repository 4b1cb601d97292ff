// Escape in the capture form keeps what was typed unless the user lets it
// go, and F2 switches the archive through the archive chooser, as the
// form's function-key window says.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "Erfassungsumgebung.h"
#include "archives/DBAuswahl.h"
#include "mainwindow/Funktionstasten.h"
#include "platform/grid/DataGrid.h"

using namespace erfassungstest;
using platform::ui::vbExclamation;
using platform::ui::vbNo;
using platform::ui::vbYes;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

const QString kVerwerfen = QStringLiteral(
    "Die Eingaben zu diesem Dokument sind noch nicht gespeichert.\r\n"
    "Soll die Erfassung trotzdem beendet werden?");

// The registered archive of this name chosen in the chooser, then "OK".
void archivWaehlen(QDialog& d, const QString& name) {
    auto* g = finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
    long zeile = 0;
    for (long r = 1; r <= g->Rows() && !zeile; ++r)
        for (int c = 1; c <= g->Cols(); ++c)
            if (g->text(r, c) == name) zeile = r;
    ASSERT_GT(zeile, 0) << name.toStdString();
    g->setRow(zeile);
    klicke(&d, QStringLiteral("xpButton2"));
}

class ErfassungVerlassen : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        jpegSchreiben(imPostkorb("a.jpg"), 64, 48);
        zweites = inst.pfad() + "/ZWEITES";
        archivBauen(zweites, "ZWEITES", {{"Kunde", dao::dbText, 30}, {"Jahr", dao::dbInteger}}, 0);
        archives::Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, zweites, "ZWEITES", "Normal");
        const QString gesperrt = inst.pfad() + "/GESPERRT";
        archivBauen(gesperrt, "GESPERRT", {{"Titel", dao::dbText, 30}}, 0);
        archives::Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, gesperrt, "GESPERRT", "Normal");
        core::globBenutzerDBs = "TESTARCHIV\r\nZWEITES\r\n";
        core::globAutoText = 0;
        core::globNotizAutoText = 0;
    }
    void TearDown() override {
        Umgebung::TearDown();
        core::globBenutzerDBs.clear();
    }
    static QLineEdit* box(capture::Bildanzeige* f, int i) {
        return finde<QLineEdit>(f, QStringLiteral("Text1(%1)").arg(i));
    }

    QString zweites;
};

// Escape with typed boxes asks first; "Nein" keeps every value and the
// form, "Ja" ends the capture. Without typing nothing is asked.
TEST_F(ErfassungVerlassen, EscapeMitEingabenFragtUndNeinBehaeltAlles) {
    for (const bool notiz : {false, true}) {
        SCOPED_TRACE(notiz ? "Notiz" : "Felder");
        testhilfe::UiScript ui;
        capture::Bildanzeige* form = oeffnen();
        ASSERT_NE(form, nullptr);
        auto* notizfeld = finde<QPlainTextEdit>(form, "Text2");
        if (notiz) {
            QTest::keyClicks(notizfeld, "Rueckruf erbeten");
        } else {
            tippe(form, "Text1(1)", "Mueller");
            tippe(form, "Text1(3)", "4711");
        }
        const auto ende = [&] {
            QTest::keyClick(notiz ? static_cast<QWidget*>(notizfeld) : box(form, 3), Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        ui.meldung(kVerwerfen, vbNo, QStringLiteral("Erfassung beenden?"), vbExclamation);
        ende();
        EXPECT_FALSE(ui.offen());
        ASSERT_EQ(capture::Bildanzeige::instanz(), form);
        EXPECT_EQ(ui.meldungen().back().standardKnopf, 1) << "Enter sagt Nein";
        if (notiz) {
            EXPECT_EQ(notizfeld->toPlainText(), "Rueckruf erbeten");
        } else {
            EXPECT_EQ(box(form, 1)->text(), "Mueller");
            EXPECT_EQ(box(form, 3)->text(), "4711");
        }
        EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a.jpg"));

        ui.meldung(kVerwerfen, vbYes);
        ende();
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
        EXPECT_TRUE(QFile::exists(imPostkorb("a.jpg")));
    }
    // Nothing typed: Escape ends at once.
    testhilfe::UiScript ui;
    capture::Bildanzeige* form = oeffnen();
    ASSERT_NE(form, nullptr);
    QTest::keyClick(box(form, 1), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    EXPECT_TRUE(ui.meldungen().empty());
}

// F2 is "Datenbank wechseln" in the form's function-key window, and F2 opens
// the archive chooser: a chosen archive is taken over as the form's own list
// would take it; a cancelled or refused choice leaves the form and the
// current archive as they were.
TEST_F(ErfassungVerlassen, F2WechseltDieDatenbankUeberDieArchivwahl) {
    mainwindow::Fenster_anmelden();
    testhilfe::UiScript ui;
    capture::Bildanzeige* form = oeffnen();
    ASSERT_NE(form, nullptr);
    QString sagt;
    ui.dialog("Funktionstasten", [&](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text().startsWith("F2.")) sagt = l->text().mid(l->text().lastIndexOf('.') + 1);
        QTest::keyClick(&d, Qt::Key_Return);
    });
    QTest::keyClick(box(form, 1), Qt::Key_F1);
    EXPECT_EQ(sagt, "Datenbank wechseln");

    tippe(form, "Text1(1)", "bleibt");
    // Cancelled: nothing changes.
    ui.dialog("DBAuswahl", [](QDialog& d) { klicke(&d, QStringLiteral("xpButton1")); });
    QTest::keyClick(box(form, 1), Qt::Key_F2);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(box(form, 1)->text(), "bleibt");
    EXPECT_EQ(core::globDBName, "TESTARCHIV");

    // Refused by the user's list: the chooser's row does not stay current.
    ui.dialog("DBAuswahl", [](QDialog& d) { archivWaehlen(d, "GESPERRT"); })
        .meldung("Sie haben keine Rechte für den Zugriff auf diese Datenbank.", 0, QString("Zugriff verweigert"),
                 vbExclamation);
    QTest::keyClick(box(form, 1), Qt::Key_F2);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(core::globDBName, "TESTARCHIV");
    EXPECT_EQ(core::globDBDatei, ordner + "/TESTARCHIV.mdb");
    EXPECT_EQ(finde<QLabel>(form, "Label4")->text(), "TESTARCHIV");
    EXPECT_EQ(box(form, 1)->text(), "bleibt");

    // Chosen: the form files into that archive with its fields from now on.
    ui.dialog("DBAuswahl", [](QDialog& d) { archivWaehlen(d, "ZWEITES"); });
    QTest::keyClick(box(form, 1), Qt::Key_F2);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(finde<QLabel>(form, "Label4")->text(), "ZWEITES");
    EXPECT_EQ(finde<QComboBox>(form, "Combo1")->currentText(), "ZWEITES");
    EXPECT_EQ(finde<QLabel>(form, "Label1(1)")->text(), "Kunde");
    EXPECT_EQ(form->findChild<QLineEdit*>("Text1(3)"), nullptr);
    EXPECT_EQ(core::globDBName, "ZWEITES");
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a.jpg"));
    tippe(form, "Text1(1)", "Schulze");
    ui.meldung(kEnde, vbNo);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    dao::Database db = dao::openDatabase(zweites + "/ZWEITES.mdb", kKennwort);
    dao::Recordset rs = db.openRecordset("SELECT Kunde FROM Archivdaten", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(0).toString(), "Schulze");
}

}  // namespace
