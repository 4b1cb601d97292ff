// The capture form's "Postkorb Inhalt zeigen": the inbox browser opens
// modally, and capture starts over with what the inbox then holds.
#include <QTreeWidget>

#include "Erfassungsumgebung.h"
#include "intake/BrowsePostkorb.h"
#include "platform/documents/Dokumentansicht.h"

using namespace erfassungstest;
using platform::documents::Dokumentansicht;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

// Sends the home trash into the test installation by redirecting HOME and XDG_DATA_HOME, since a
// file deleted in the browser lands in Trash/files below the latter. Without this a run would fill
// the tester's own trash.
class ErfassungPostkorb : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        // The old values are saved before the first qputenv. The base set-up has to run earlier,
        // because the new values are built from inst.pfad().
        for (const char* v : {"HOME", "XDG_DATA_HOME"}) vorher.emplace_back(v, qgetenv(v));
        qputenv("HOME", QFile::encodeName(inst.pfad()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(inst.pfad() + "/share"));
    }
    void TearDown() override {
        for (const auto& [n, w] : vorher) {
            // qgetenv returns a null array for an unset variable and an empty one for a variable
            // set to nothing, so isNull restores both states exactly.
            if (w.isNull())
                qunsetenv(n);
            else
                qputenv(n, w);
        }
        Umgebung::TearDown();
    }
    std::vector<std::pair<const char*, QByteArray>> vorher;
};

TEST_F(ErfassungPostkorb, BrowserModalDannVonVorn) {
    pdfSchreiben(imPostkorb("a_beleg.pdf"));
    jpegSchreiben(imPostkorb("b_bild.jpg"), 64, 48);
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(capture::globPostkorbdatei, imPostkorb("a_beleg.pdf"));
    ASSERT_NE(form->findChild<Dokumentansicht*>("WebBrowser1(1)"), nullptr);

    // The PDF the form shows is deleted in the browser: the form lets go of it first.
    testhilfe::UiScript ui;
    // The steps are scripted before the click on Buttons(13), because a modal dialog keeps that
    // click from returning until the browser is closed again.
    ui.dialog("BrowsePostkorb", [&](QDialog& d) {
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(d.parentWidget(), nullptr);
        auto& b = static_cast<intake::BrowsePostkorb&>(d);
        b.setSelectedPath(imPostkorb("a_beleg.pdf"));
        klicke(&d, "xpButton2");
        // Checked while the browser is still open: the viewer must be gone by the time of the
        // deletion, not just after capture has started over.
        EXPECT_EQ(form->findChild<Dokumentansicht*>("WebBrowser1(1)"), nullptr);
        klicke(&d, "xpButton1");
    });
    ui.meldung("Wollen Sie die markierte Datei aus dem Postkorb löschen?", platform::ui::vbYes);
    klicke(form, "Buttons(13)");
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(QFile::exists(imPostkorb("a_beleg.pdf")));
    EXPECT_TRUE(QFile::exists(inst.pfad() + "/share/Trash/files/a_beleg.pdf"));
    // With a_beleg.pdf gone, starting over finds b_bild.jpg as the first file.
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("b_bild.jpg"));

    // The last file goes too: capture asks whether to end; No keeps the form.
    ui.dialog("BrowsePostkorb", [&](QDialog& d) {
        static_cast<intake::BrowsePostkorb&>(d).setSelectedPath(imPostkorb("b_bild.jpg"));
        klicke(&d, "xpButton2");
        klicke(&d, "xpButton1");
    });
    // Two messages from one click: the browser's confirmation comes first, the question about
    // ending follows once the browser is closed and the inbox turns out empty.
    ui.meldung("Wollen Sie die markierte Datei aus dem Postkorb löschen?", platform::ui::vbYes)
        .meldung("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?", platform::ui::vbNo,
                 QString("Erfassung beenden?"), platform::ui::vbExclamation);
    klicke(form, "Buttons(13)");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(capture::Bildanzeige::instanz(), form);
    EXPECT_FALSE(mainwindow::globDokumentGeladen);
}

}  // namespace
