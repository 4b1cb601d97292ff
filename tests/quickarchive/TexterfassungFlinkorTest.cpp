// Stock texts from the quick-text dialog in the quick-archive window.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "archives/Archivformat.h"
#include "archives/Testarchiv.h"
#include "core/Einstellungen.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "platform/dao/Dao.h"
#include "platform/grid/DataGrid.h"
#include "quickarchive/Flinkor.h"
#include "support/Flinkordokument.h"
#include "support/TestSupport.h"

namespace {

namespace dao = platform::dao;
using namespace archives;
using quickarchive::Flinkor;
using testhilfe::finde;
using testhilfe::klicke;

// At 44 characters this is longer than the 30 that the field Kunde holds, so the test can tell a
// shortened text from a full one.
const QString kLang = QStringLiteral("Musterkunde GmbH & Co. KG Niederlassung Nord");

// Prepares one archive with a text field and a number field, a stock text in the administration
// database and the document that the window archives.
class TexterfassungFlinkor : public ::testing::Test {
protected:
    void SetUp() override {
        Archivanlage a;
        a.ort = inst_.datei(QStringLiteral("Archive"));
        QDir().mkpath(a.ort);
        a.name = QStringLiteral("Rechnung");
        a.felder = {{QStringLiteral("Kunde"), QStringLiteral("Text"), 30},
                    {QStringLiteral("Menge"), QStringLiteral("Zahl"), 0}};
        a.laufwerk = QStringLiteral("/");
        Archiv_anlegen(a, testarchiv::kKennwort, core::verwaltungMdb());
        // Stored before the window is constructed, so that it opens with this archive; the test
        // never selects one in the list.
        core::LetzteDB_speichern(archivDatei(archivOrdner(a.ort, a.name), a.name));
        dao::Database db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        // The text is passed as a parameter and needs no quoting inside the SQL statement.
        db.execute(QStringLiteral("INSERT INTO Texterfassung (Texteintrag, Favorit) VALUES (?, '1')"), {kLang});
        testhilfe::flinkorDokumentAnlegen();
    }

    // Expects the dialog without pre-fill; takes the first entry, or cancels.
    static void antworte(testhilfe::UiScript& ui, bool nehmen) {
        ui.dialog(QStringLiteral("Texterfassung"), [nehmen](QDialog& d) {
            EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text1"))->text(), QString());
            if (nehmen) finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"))->setRow(1);
            klicke(&d, nehmen ? QStringLiteral("xpButton2") : QStringLiteral("xpButton3"));
        });
    }

    testarchiv::Installation inst_;
};

TEST_F(TexterfassungFlinkor, DoubleClickOnTextBoxesAndNote) {
    Flinkor f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    auto* kunde = finde<QLineEdit>(&f, QStringLiteral("Text1(1)"));
    auto* menge = finde<QLineEdit>(&f, QStringLiteral("Text1(2)"));
    auto* notiz = finde<QPlainTextEdit>(&f, QStringLiteral("Text2"));
    ASSERT_TRUE(kunde && menge && notiz);

    testhilfe::UiScript ui;
    kunde->setText(QStringLiteral("bleibt"));
    // Cancelling must leave the typed text as it was.
    antworte(ui, false);
    QTest::mouseDClick(kunde, Qt::LeftButton);
    EXPECT_EQ(kunde->text(), QStringLiteral("bleibt"));

    antworte(ui, true);
    QTest::mouseDClick(kunde, Qt::LeftButton);
    // The stock text is cut to the field size: 30 of 44 characters remain, ending in "Nied". The
    // old content is replaced, and the focus moves on to the next box.
    EXPECT_EQ(kunde->text(), kLang.left(30));
    EXPECT_EQ(f.focusWidget(), menge);

    QTest::mouseDClick(menge, Qt::LeftButton);  // a number box offers no stock text
    EXPECT_EQ(menge->text(), QString());

    notiz->setPlainText(QStringLiteral("alt"));
    antworte(ui, false);
    // The text area of a QPlainTextEdit is its viewport, which is where mouse events have to be
    // sent.
    QTest::mouseDClick(notiz->viewport(), Qt::LeftButton);
    EXPECT_EQ(notiz->toPlainText(), QStringLiteral("alt"));
    antworte(ui, true);
    QTest::mouseDClick(notiz->viewport(), Qt::LeftButton);
    // The note has no such limit and takes all 44 characters in place of "alt"; the cursor then
    // stands behind the last one.
    EXPECT_EQ(notiz->toPlainText(), kLang);
    EXPECT_EQ(notiz->textCursor().position(), kLang.size());
    // Four double clicks had an answer prepared, two on Kunde and two on the note; the one on
    // Menge had none.
    EXPECT_FALSE(ui.offen());
}

}  // namespace
