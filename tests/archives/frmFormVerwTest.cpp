/*
 * Exercises the dialog that maintains three lists of file extensions, each kept in a text file of
 * its own. The fixture writes two of these files before a test builds the dialog, which loads its
 * lists from them. The tests then type, click and press keys, and compare the lists with the files
 * read back as raw bytes. Message boxes are answered by a UiScript, so an expected message has to
 * be queued before the action that raises it.
 */
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

#include "archives/frmFormVerw.h"
#include "support/TestSupport.h"

using archives::frmFormVerw;
using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::lies;
using testhilfe::schreibe;
using testhilfe::tippe;
using testhilfe::UiScript;

namespace {

class FormVerwTest : public ::testing::Test {
protected:
    // Formate.txt gets the 60 lines T0 to T59, MMFormate.txt the single line avi. FremdFormate.txt
    // is left out, so List3 starts empty and the file's existence later shows that a save got as
    // far as the third list.
    void SetUp() override {
        for (int i = 0; i < 60; ++i) formate += "T" + QByteArray::number(i) + "\r\n";
        schreibe(ordner.datei("Formate.txt"), formate);
        schreibe(ordner.datei("MMFormate.txt"), "avi\r\n");
    }
    // Returns the entries in display order. A list widget that is not found gives the same empty
    // result as one without entries.
    QStringList eintraege(QWidget& w, const char* liste) {
        QStringList r;
        auto* l = finde<QListWidget>(&w, liste);
        for (int i = 0; l && i < l->count(); ++i) r << l->item(i)->text();
        return r;
    }
    const QString gespeichert = "Alle Dateien wurden ordnungsgemäß gespeichert.";

    testhilfe::Programmordner ordner;
    // The exact bytes of Formate.txt, CRLF line ends included, kept to prove later that a save or
    // a cancel left the content unchanged.
    QByteArray formate;
};

}  // namespace

TEST_F(FormVerwTest, ZeigtDieDateienWieSieSind) {
    frmFormVerw f;
    EXPECT_EQ(f.objectName(), "frmFormVerw");
    EXPECT_EQ(f.windowTitle(), "Formatverwaltung");
    // The mask joins both hints, so a single one of the two buttons is enough to fail this.
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(eintraege(f, "List1").size(), 60);
    EXPECT_EQ(eintraege(f, "List2"), QStringList{"avi"});
    EXPECT_TRUE(eintraege(f, "List3").isEmpty());
    const struct {
        const char* name;
        const char* titel;
        const char* tipp;
    } gruppen[] = {
        {"1", "Formate.txt", "Hier alle Formate eintragen, die keine Pixel-Grafik sind"},
        {"2", "MMFormate.txt", "Hier alle Multi-Media Formate eintragen (z.B. Sound und Videoclips)"},
        {"3", "FremdFormate.txt",
         "Hier alle Formate eintragen, die nicht angezeigt werden können. Es wird dann die Original-Anwendung "
         "gestartet (z.B. Corel Draw)."},
    };
    // The number in each row completes the widget names: "1" leads to Frame1, List1, cmdLoeschen1
    // and cmdHinzufuegen1.
    for (const auto& g : gruppen) {
        EXPECT_EQ(finde<QGroupBox>(&f, QString("Frame") + g.name)->title(), g.titel);
        EXPECT_EQ(finde<QListWidget>(&f, QString("List") + g.name)->toolTip(), QString::fromUtf8(g.tipp));
        EXPECT_EQ(finde<QPushButton>(&f, QString("cmdLoeschen") + g.name)->text(), "Eintrag löschen");
        EXPECT_EQ(finde<QPushButton>(&f, QString("cmdHinzufuegen") + g.name)->text(), "Eintrag hinzufügen");
    }
    // Being the default button is what lets Return in a text box trigger the save.
    EXPECT_TRUE(finde<QPushButton>(&f, "cmdSpeichern")->isDefault());
}

TEST_F(FormVerwTest, PunktHinzufuegenUndLoeschen) {
    frmFormVerw f;
    f.show();
    UiScript script;
    // Two messages in the order they are raised: the first by the typed dot, the second by
    // deleting without a marked entry.
    script.meldung("Bitte die Erweiterung ohne Punkt eingeben!", 0, "Fehler", vbInformation)
        .meldung("Bitte erst einen Eintrag markieren.", 0, "Fehler", vbInformation);
    // The dot is refused with the first message while the letters after it are accepted, so ".pdf"
    // leaves "pdf" in the box.
    tippe(&f, "Text1", ".pdf");
    EXPECT_EQ(finde<QLineEdit>(&f, "Text1")->text(), "pdf");
    klicke(&f, "cmdHinzufuegen1");
    klicke(&f, "cmdHinzufuegen1");
    // mid(60) skips the entries loaded from the file. What was typed is added in capitals, and
    // adding it twice gives two entries because duplicates are not filtered. The box keeps its
    // text as typed.
    EXPECT_EQ(eintraege(f, "List1").mid(60), (QStringList{"PDF", "PDF"}));
    EXPECT_EQ(finde<QLineEdit>(&f, "Text1")->text(), "pdf");
    klicke(&f, "cmdHinzufuegen3");  // empty box
    EXPECT_TRUE(eintraege(f, "List3").isEmpty());

    klicke(&f, "cmdLoeschen2");  // nothing marked
    finde<QListWidget>(&f, "List2")->setCurrentRow(0);
    klicke(&f, "cmdLoeschen2");
    EXPECT_TRUE(eintraege(f, "List2").isEmpty());
}

TEST_F(FormVerwTest, SpeichernMitEnterUndDasFensterBleibtOffen) {
    frmFormVerw f;
    f.show();
    UiScript script;
    script.meldung(gespeichert, 0, "Änderungen gespeichert", vbInformation);
    tippe(&f, "Text3", "cdr");
    klicke(&f, "cmdHinzufuegen3");
    finde<QListWidget>(&f, "List2")->setCurrentRow(0);
    klicke(&f, "cmdLoeschen2");
    // Return goes to the text box, not to a button. The dialog passes it on to its default button,
    // which saves.
    QTest::keyClick(finde<QLineEdit>(&f, "Text3"), Qt::Key_Return);
    // An untouched list is written back byte for byte, an emptied one leaves no content, and the
    // third file is created by this save.
    EXPECT_EQ(lies(ordner.datei("Formate.txt")), formate);
    EXPECT_EQ(lies(ordner.datei("MMFormate.txt")), "");
    EXPECT_EQ(lies(ordner.datei("FremdFormate.txt")), "CDR\r\n");
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FormVerwTest, AbbruchSpeichertNichts) {
    frmFormVerw f;
    UiScript script;
    // Showing the dialog modally blocks until it closes, so the steps to run inside it are
    // registered beforehand.
    script.dialog("frmFormVerw", [](QDialog& d) {
        tippe(&d, "Text1", "neu");
        klicke(&d, "cmdHinzufuegen1");
        klicke(&d, "cmdAbbruch");
    });
    EXPECT_EQ(zeigeModal(f), QDialog::Rejected);
    EXPECT_EQ(lies(ordner.datei("Formate.txt")), formate);
    EXPECT_EQ(lies(ordner.datei("MMFormate.txt")), "avi\r\n");
    EXPECT_FALSE(QFileInfo::exists(ordner.datei("FremdFormate.txt")));
}

// Escape asks while entries added or removed, or an extension typed, are
// not saved; "Nein" keeps the window with its lists, "Ja" closes it and
// writes nothing. As opened, or right after "Alles speichern", it closes
// without a question.
TEST_F(FormVerwTest, EscapeFragtVorUngespeichertenAenderungen) {
    const QString frage = QStringLiteral("Wollen Sie die Eingaben verwerfen?");
    const struct {
        const char* fall;
        std::function<void(QWidget&)> aendern;
        // Whether Escape has to ask after the change was made.
        bool fragt;
    } faelle[] = {
        {"geöffnet", [](QWidget&) {}, false},
        {"hinzugefügt",
         [](QWidget& f) {
             tippe(&f, "Text3", "cdr");
             klicke(&f, "cmdHinzufuegen3");
         },
         true},
        {"gelöscht",
         [](QWidget& f) {
             finde<QListWidget>(&f, "List2")->setCurrentRow(0);
             klicke(&f, "cmdLoeschen2");
         },
         true},
        {"nur getippt", [](QWidget& f) { tippe(&f, "Text1", "odt"); }, true},
        {"gespeichert",
         [this](QWidget& f) {
             // A script of its own for the save message. It ends with the lambda, before the
             // script for the Escape question is created.
             UiScript s;
             s.meldung(gespeichert, 0, "Änderungen gespeichert", vbInformation);
             tippe(&f, "Text2", "mkv");
             klicke(&f, "cmdHinzufuegen2");
             klicke(&f, "cmdSpeichern");
         },
         false},
    };
    // The cases share one folder, and only "gespeichert" writes to it. It has to stay last,
    // because the asking cases expect the fixture's original contents and no FremdFormate.txt.
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.fall);
        frmFormVerw f;
        f.show();
        fall.aendern(f);
        // Taken after the change, so that answering "Nein" can be shown to keep the edited lists
        // and not the loaded ones.
        const QStringList vorher[] = {eintraege(f, "List1"), eintraege(f, "List2"), eintraege(f, "List3")};
        UiScript script;
        if (fall.fragt) {
            script.meldung(frage, vbNo, "Wichtige Frage", vbQuestion);
            // The key goes to the widget with the focus, as a real key press would, and to the
            // dialog itself if none has it.
            QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_Escape);
            EXPECT_FALSE(script.offen());
            ASSERT_TRUE(f.isVisible());
            EXPECT_EQ(eintraege(f, "List1"), vorher[0]);
            EXPECT_EQ(eintraege(f, "List2"), vorher[1]);
            EXPECT_EQ(eintraege(f, "List3"), vorher[2]);
            // Queued for the second Escape below. Cases that do not ask reach that Escape with an
            // empty script and must close at once.
            script.meldung(frage, vbYes);
        }
        QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_Escape);
        EXPECT_FALSE(script.offen());
        EXPECT_FALSE(f.isVisible());
        if (fall.fragt) {
            EXPECT_EQ(lies(ordner.datei("Formate.txt")), formate);
            EXPECT_EQ(lies(ordner.datei("MMFormate.txt")), "avi\r\n");
            EXPECT_FALSE(QFileInfo::exists(ordner.datei("FremdFormate.txt")));
        }
    }
}

TEST_F(FormVerwTest, FehlerBeimSpeichernHaeltAn) {
    frmFormVerw f;
    f.show();
    QFile::remove(ordner.datei("MMFormate.txt"));
    // A directory now has the file's name, so opening it for writing fails. The dialog was built
    // before this and has already read "avi".
    QDir().mkpath(ordner.datei("MMFormate.txt"));
    UiScript script;
    // This is just the beginning of the expected message; the text after it is checked further
    // down.
    script.meldung("Es ist folgender Feher aufgetreten: ", 0, "Fehler", vbExclamation);
    tippe(&f, "Text1", "xyz");
    klicke(&f, "cmdHinzufuegen1");
    klicke(&f, "cmdSpeichern");
    // A single message means that saving stopped at the error and did not go on to report success.
    ASSERT_EQ(script.meldungen().size(), 1u);
    EXPECT_TRUE(script.meldungen()[0].text.startsWith("Es ist folgender Feher aufgetreten: Fehler beim Zugriff"));
    EXPECT_EQ(lies(ordner.datei("Formate.txt")), formate + "XYZ\r\n");  // written before the failure
    EXPECT_FALSE(QFileInfo::exists(ordner.datei("FremdFormate.txt")));  // not reached
    EXPECT_EQ(eintraege(f, "List2"), QStringList{"avi"});
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FormVerwTest, Hilfe) {
    frmFormVerw f;
    f.show();
    auto* hilfe = finde<QWidget>(&f, "picHilfe");
    EXPECT_FALSE(hilfe->isVisible());
    klicke(&f, "cmdHilfe");
    EXPECT_TRUE(hilfe->isVisible());
    // At 15 twips to the pixel, 50 twips are 3.33 pixels, cut to 3.
    EXPECT_EQ(hilfe->pos(), QPoint(3, 3));  // 50 twips
    QStringList texte;
    for (auto* l : hilfe->findChildren<QLabel*>()) texte << l->text();
    EXPECT_TRUE(
        texte.contains("Standardmäßig geht Vellura davon aus, dass es sich bei dem anzuzeigenden Format um "
                       "eine Pixelgrafik (z.B. TIF oder JPG) handelt. Sollte das nicht der Fall sein, muss "
                       "dies Vellura erst mitgeteilt werden. Hierzu gibt es drei Dateien, mit denen die "
                       "'Nicht-Pixel-Formate' definiert werden:"));
    EXPECT_TRUE(
        texte.contains("In dieser Datei werden alle Formate eingetragen, bei denen es sich um "
                       "Multimedia-Formate handelt  (z.B. MP3-Dateien oder Video-Clips."));
    // Counts labels whose whole text is the file name; sentences that merely contain it do not
    // match.
    EXPECT_EQ(texte.count("FremdFormate.txt"), 1);
    klicke(hilfe, "cmdAusblenden");
    EXPECT_FALSE(hilfe->isVisible());
}
