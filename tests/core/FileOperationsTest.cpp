/*
 * Runs clsFileOperations against a temporary directory that also serves as the user's home, so
 * trash, special folders and the list of recent files land inside it. The dialog tests queue
 * answers in a UiScript before the call, then read back from it what each dialog or question was
 * given. Answers are used up in order, so the queue has to follow the order of the calls. Opening
 * and starting through the shell is caught by two callbacks, set in the one test that needs them
 * and cleared after each test.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/clsFileOperations.h"
#include "platform/shell/Shell.h"
#include "support/TestSupport.h"

using core::clsFileOperations;
using namespace platform::ui;
using testhilfe::lies;
using testhilfe::schreibe;
using testhilfe::UiScript;

namespace {

class FileOperationsTest : public ::testing::Test {
protected:
    // Each old value is saved before it is replaced, as TearDown has nothing else to restore from.
    // XDG_CONFIG_HOME moves too, because a user-dirs.dirs in the real one could place Desktop or
    // Documents elsewhere.
    void SetUp() override {
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) alt.push_back({v, qgetenv(v)});
        qputenv("HOME", QFile::encodeName(p("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(p("home/.local/share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(p("home/.config")));
        QDir().mkpath(p("home/.local/share"));
    }
    // qgetenv returns an empty array for an unset variable, so an empty saved value is restored by
    // unsetting the name, not by setting it to nothing.
    void TearDown() override {
        for (auto& [name, wert] : alt) {
            if (wert.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, wert);
        }
        // The callbacks of OeffnenUndStartenUeberDieShell capture locals of that test by
        // reference. Those are gone by now, so a callback left in place would write to dead
        // objects in a later test.
        platform::shell::setzeOeffner(nullptr);
        platform::shell::setzeStarter(nullptr);
    }
    QString p(const QString& name) const { return dir.path() + "/" + name; }

    // New for each test, since googletest builds a fresh fixture every time; its destructor
    // removes the folder with everything the test wrote.
    QTemporaryDir dir;
    clsFileOperations fo;
    std::vector<std::pair<const char*, QByteArray>> alt;
};

}  // namespace

// A filter is a row of text and pattern pairs separated by |. Patterns are joined with blanks and
// put in brackets after the text, replacing brackets that already name them: "Text (*.txt;*.log)"
// becomes "Text (*.txt *.log)" and is not doubled. A closing | adds no entry, a text without a
// pattern gets *, and an empty filter still yields one entry.
TEST(FileOperations, FilterFuerDenDialog) {
    const struct {
        const char* filter;
        QStringList dialog;
    } faelle[] = {
        {"", {"All files (*.*)"}},
        {"*.*", {"*.* (*)"}},
        {"Bilder (*.JPG)|*.JPG", {"Bilder (*.JPG)"}},
        {"All Files (*.*)|*.*|", {"All Files (*.*)"}},
        {"Texte|*.txt;*.log|Alle|*.*", {"Texte (*.txt *.log)", "Alle (*.*)"}},
        {"Text (*.txt;*.log)|*.txt;*.log", {"Text (*.txt *.log)"}},
        {"Bilder|*.tif|Ohne", {"Bilder (*.tif)", "Ohne (*)"}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(clsFileOperations::dialogFilter(clsFileOperations::filterEintraege(f.filter)), f.dialog) << f.filter;
}

TEST_F(FileOperationsTest, ShowOpenUndMehrfachauswahl) {
    UiScript script;
    // Two answers for the ShowOpen calls, then two for ShowOpenMultipleFiles; each pair is a
    // choice followed by a cancel.
    script.datei({p("a.txt")}).dateiAbbrechen().datei({p("a"), p("b"), p("c")}).dateiAbbrechen();
    EXPECT_EQ(fo.ShowOpen(nullptr, "*.*", "", "SchnellTexte.txt"), p("a.txt"));
    EXPECT_EQ(fo.ShowOpen(nullptr, "Programme (*.EXE)|*.EXE", dir.path(), ""), QString());
    const auto& d = script.dateiDialoge();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].art, DateiDialogArt::Oeffnen);
    // No folder proposed: the user's documents, not the working folder.
    EXPECT_EQ(d[0].verzeichnis, testhilfe::dokumentordner());
    EXPECT_EQ(d[0].dateiname, "SchnellTexte.txt");
    EXPECT_EQ(d[0].filter, QStringList{"*.* (*)"});
    EXPECT_EQ(d[1].verzeichnis, dir.path());

    QStringList dateien;
    EXPECT_TRUE(fo.ShowOpenMultipleFiles(nullptr, dateien, "", dir.path()));
    EXPECT_EQ(dateien, (QStringList{p("a"), p("b"), p("c")}));
    EXPECT_TRUE(script.dateiDialoge()[2].mehrfach);
    EXPECT_FALSE(fo.ShowOpenMultipleFiles(nullptr, dateien, "", dir.path()));
    // Cancelling overwrites the three earlier names with a single empty string. The list is not
    // left empty, so callers must go by the return value and not by its size.
    EXPECT_EQ(dateien, QStringList{QString()});
}

// The proposed name picks the zero-based filter. "bild.jpg" finds *.JPG, so case does not count,
// and "x.tar.gz" finds the two-part pattern *.tar.gz. Without an ending, or with autoSelect off,
// the first filter stays.
TEST_F(FileOperationsTest, ShowSaveWaehltDenFilterNachDerEndung) {
    const struct {
        const char* name;
        const char* filter;
        bool autoSelect;
        int index;
    } faelle[] = {{"SchnellTexte.txt", "All Files (*.*)|*.*|", true, 0},
                  {"bild.jpg", "Texte|*.txt|Bilder|*.JPG", true, 1},
                  {"bild.jpg", "Texte|*.txt|Bilder|*.JPG", false, 0},
                  {"ohne", "Texte|*.txt|Bilder|*.JPG", true, 0},
                  {"x.tar.gz", "Texte|*.txt|Archive|*.tar.gz", true, 1}};
    for (const auto& f : faelle) {
        // A new script for each case, so that entry 0 is the dialog of this case and the count of
        // one holds.
        UiScript script;
        script.dateiAbbrechen();
        EXPECT_EQ(fo.ShowSave(nullptr, f.name, f.filter, dir.path(), false, f.autoSelect), QString());
        ASSERT_EQ(script.dateiDialoge().size(), 1u);
        EXPECT_EQ(script.dateiDialoge()[0].filterIndex, f.index) << f.name << " " << f.filter;
        EXPECT_EQ(script.dateiDialoge()[0].art, DateiDialogArt::Speichern);
        EXPECT_EQ(script.dateiDialoge()[0].dateiname, f.name);
    }
}

// The filter left selected in the dialog decides the ending. An ending that fits one of its
// patterns stays, in either case; otherwise the first pattern's is added, so "report.doc" under
// *.txt;*.log becomes "report.doc.txt". The dot in the folder "x.y" does not pass for an ending,
// and *.* adds nothing.
TEST_F(FileOperationsTest, ShowSaveHaengtDieEndungAn) {
    const QString filter = "Texte|*.txt;*.log|Alle|*.*";
    QDir().mkpath(p("x.y"));
    const struct {
        QString antwort;
        int index;
        bool autoAdd;
        QString ergebnis;
    } faelle[] = {{p("report.log"), 0, true, p("report.log")},
                  {p("report.LOG"), 0, true, p("report.LOG")},
                  {p("report"), 0, true, p("report.txt")},
                  {p("x.y/report"), 0, true, p("x.y/report.txt")},
                  {p("bericht.2024.txt"), 0, true, p("bericht.2024.txt")},
                  {p("report.doc"), 0, true, p("report.doc.txt")},
                  {p("report"), 1, true, p("report")},
                  {p("report"), 0, false, p("report")}};
    for (const auto& f : faelle) {
        UiScript script;
        script.datei({f.antwort}, f.index);
        EXPECT_EQ(fo.ShowSave(nullptr, "", filter, dir.path(), f.autoAdd, true), f.ergebnis)
            << f.antwort.toStdString() << " " << f.index;
    }
    UiScript script;
    script.datei({p("egal")});
    EXPECT_EQ(fo.ShowSave(nullptr, "", "", "", true, true), p("egal"));  // default filter *.*
}

// The check for an existing file comes after the ending is added: the user types "report", and the
// question is about report.txt. Checked the other way round, the existing file would be missed.
TEST_F(FileOperationsTest, ShowSaveFragtVorDemUeberschreiben) {
    schreibe(p("report.txt"), "alt");
    const QString frage = "report.txt does allready exist.\r\nDo you want to overwrite it?";
    {
        UiScript script;
        script.datei({p("report")}).meldung(frage, vbYes, "Belegarium", vbExclamation);
        EXPECT_EQ(fo.ShowSave(nullptr, "SchnellTexte.txt", "Texte|*.txt", dir.path(), true, true), p("report.txt"));
        ASSERT_EQ(script.meldungen().size(), 1u);
        EXPECT_EQ(script.meldungen()[0].text, frage);
        EXPECT_EQ(script.meldungen()[0].buttons, vbYesNo);
        // No is the preset answer, so confirming without reading does not overwrite.
        EXPECT_EQ(script.meldungen()[0].standardAntwort(), vbNo);
    }
    {
        UiScript script;
        // Answering No leads back to the dialog instead of ending the call. The second choice,
        // "anders", becomes anders.txt, which does not exist, so no further question is queued.
        script.datei({p("report")}, 1).meldung(frage, vbNo).datei({p("anders")}, 1);
        EXPECT_EQ(fo.ShowSave(nullptr, "a.log", "Logs|*.log|Texte|*.txt", dir.path(), true, true), p("anders.txt"));
        const auto& d = script.dateiDialoge();
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].filterIndex, 0);
        EXPECT_EQ(d[1].dateiname, p("report.txt"));  // proposed again, with its extension
        EXPECT_EQ(d[1].filterIndex, 1);              // chosen again from that name
        EXPECT_EQ(d[1].verzeichnis, dir.path());
    }
    // Even after the Yes above the content is the old one: ShowSave only settles on a name, and
    // writing is left to the caller.
    EXPECT_EQ(lies(p("report.txt")), "alt");
}

// Folder choices go through the same queue and record as file dialogs, told apart by their art. An
// empty start folder falls back to the documents folder, and cancelling gives an empty string.
TEST_F(FileOperationsTest, SelectFolder) {
    UiScript script;
    script.datei({p("ziel")}).dateiAbbrechen();
    EXPECT_EQ(fo.SelectFolder(nullptr, dir.path(), "Verzeichnis auswählen"), p("ziel"));
    EXPECT_EQ(fo.SelectFolder(nullptr, "", ""), QString());
    const auto& d = script.dateiDialoge();
    EXPECT_EQ(d[0].art, DateiDialogArt::Ordner);
    EXPECT_EQ(d[0].titel, "Verzeichnis auswählen");
    EXPECT_EQ(d[0].verzeichnis, dir.path());
    EXPECT_EQ(d[1].verzeichnis, testhilfe::dokumentordner());
}

TEST_F(FileOperationsTest, DateioperationenUndPapierkorb) {
    schreibe(p("a.txt"), "A");
    schreibe(p("b.txt"), "B");
    // Several sources are passed as one string separated by |. The target folder does not exist
    // beforehand; the copy creates it.
    EXPECT_TRUE(fo.CopyFiles(nullptr, p("a.txt") + "|" + p("b.txt"), p("kopie")));
    EXPECT_EQ(lies(p("kopie/b.txt")), "B");
    // With a single source and a target that does not exist, the target is taken as the new file
    // name, not as a folder to move into.
    EXPECT_TRUE(fo.MoveFiles(nullptr, p("kopie/a.txt"), p("verschoben.txt")));
    EXPECT_TRUE(fo.RenameFile(nullptr, p("verschoben.txt"), p("umbenannt.txt")));
    EXPECT_EQ(lies(p("umbenannt.txt")), "A");

    UiScript script;
    // Three questions for five calls: deleting to the trash and emptying it with the last argument
    // true ask nothing. The second question counts 2 elements although the list ends in |, so the
    // empty last part is not counted.
    script.meldung("wirklich endgültig löschen", vbNo, "Datei löschen")
        .meldung("Möchten Sie diese 2 Elemente wirklich endgültig löschen?", vbYes)
        .meldung("Papierkorb", vbNo);
    EXPECT_FALSE(fo.DeleteFiles(nullptr, p("a.txt"), false));
    EXPECT_TRUE(QFileInfo::exists(p("a.txt")));
    EXPECT_TRUE(fo.DeleteFiles(nullptr, p("a.txt") + "|" + p("umbenannt.txt") + "|", false));
    EXPECT_FALSE(QFileInfo::exists(p("a.txt")));
    EXPECT_TRUE(fo.DeleteFiles(nullptr, p("b.txt"), true));
    EXPECT_EQ(lies(p("home/.local/share/Trash/files/b.txt")), "B");
    EXPECT_FALSE(fo.EmptyBin(nullptr, "", false));
    EXPECT_TRUE(QFileInfo::exists(p("home/.local/share/Trash/files/b.txt")));
    EXPECT_TRUE(fo.EmptyBin(nullptr, "", true));
    EXPECT_FALSE(QFileInfo::exists(p("home/.local/share/Trash/files/b.txt")));
}

// A trailing slash makes no difference to ExistFolder, and a plain file of that name is not a
// folder. For special folders, 99 together with "My Pictures" gives home/Pictures, while a number
// with no folder gives an empty string instead of some default.
TEST_F(FileOperationsTest, OrdnerUndSpezialordner) {
    QDir().mkpath(p("da"));
    schreibe(p("datei"), "x");
    EXPECT_TRUE(fo.ExistFolder(p("da/")));
    EXPECT_TRUE(fo.ExistFolder(p("da")));
    EXPECT_FALSE(fo.ExistFolder(p("datei")));
    EXPECT_FALSE(fo.ExistFolder(p("fehlt")));
    EXPECT_EQ(fo.GetSpecialFolder(1), p("home/Desktop"));
    EXPECT_EQ(fo.GetSpecialFolder(3), p("home/Documents"));
    EXPECT_EQ(fo.GetSpecialFolder(14), p("home/.local/share"));
    EXPECT_EQ(fo.GetSpecialFolder(99, "My Pictures"), p("home/Pictures"));
    EXPECT_EQ(fo.GetSpecialFolder(7), QString());  // SendTo: none on Linux
    EXPECT_EQ(fo.GetSpecialFolder(17), QString());
}

TEST_F(FileOperationsTest, OeffnenUndStartenUeberDieShell) {
    QStringList geoeffnet, gestartet;
    platform::shell::setzeOeffner([&](const QUrl& u) {
        geoeffnet << u.toLocalFile();
        return true;
    });
    platform::shell::setzeStarter([&](const QString& prog, const QStringList& args, const QString&) {
        gestartet << (QStringList{prog} + args).join(" ");
        return true;
    });
    schreibe(p("brief.pdf"), "%PDF");
    schreibe(p("werkzeug"), "#!/bin/sh\n");
    // The execute permission is what sends "open" to the starter; brief.pdf, without it, goes to
    // the opener.
    QFile::setPermissions(p("werkzeug"), QFile::permissions(p("werkzeug")) | QFile::ExeOwner);
    EXPECT_TRUE(fo.OpenWithLinkedApp(nullptr, p("brief.pdf"), "open"));
    EXPECT_TRUE(fo.OpenWithLinkedApp(nullptr, dir.path(), "explore"));
    EXPECT_TRUE(fo.OpenWithLinkedApp(nullptr, p("werkzeug"), "open"));
    // "print" fails without reaching either callback, as the exact lists below show.
    EXPECT_FALSE(fo.OpenWithLinkedApp(nullptr, p("brief.pdf"), "print"));
    EXPECT_TRUE(fo.ShowFindDialog(nullptr, dir.path()));
    EXPECT_TRUE(fo.ShowProperties(nullptr, p("brief.pdf")));
    fo.ShowOpenWithDialog(p("brief.pdf"));
    fo.AddToRecent(p("brief.pdf"));
    EXPECT_EQ(geoeffnet, (QStringList{p("brief.pdf"), dir.path(), dir.path()}));
    ASSERT_EQ(gestartet.size(), 3);
    EXPECT_EQ(gestartet[0], p("werkzeug"));
    EXPECT_TRUE(gestartet[1].startsWith("dbus-send "));
    EXPECT_TRUE(gestartet[2].startsWith("gdbus "));
    EXPECT_TRUE(lies(p("home/.local/share/recently-used.xbel")).contains("brief.pdf"));
}
