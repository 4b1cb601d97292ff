/*
 * Runs the shell functions against real files in a temporary folder and checks what is left on
 * disk. The fixture points HOME and the XDG variables into that folder before each test and puts
 * them back afterwards, so trash, desktop and recent files land there. Opening documents and
 * starting helper programs is caught by callbacks set through setzeOeffner and setzeStarter, which
 * record the call instead of reaching the desktop. One test does start a real script, to see its
 * arguments arrive.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/shell/Shell.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

using namespace platform::shell;
using testhilfe::lies;
using testhilfe::schreibe;

namespace {

// A private home: the desktop, documents and trash folders all live in it.
class ShellTest : public ::testing::Test {
protected:
    // The old values are saved before the first qputenv, otherwise TearDown would restore the
    // temporary paths.
    void SetUp() override {
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            alt.push_back({v, qgetenv(v)});
        qputenv("HOME", QFile::encodeName(heim()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(heim() + "/.local/share"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(heim() + "/.config"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(heim() + "/.cache"));
        // Creates the home folder along the way, as a parent of the data folder.
        QDir().mkpath(heim() + "/.local/share");
    }
    void TearDown() override {
        for (auto& [name, wert] : alt) {
            // qgetenv gives an empty array for an unset variable too, so empty means unset here.
            // Writing it back as an empty string would leave a variable that did not exist before.
            if (wert.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, wert);
        }
        // The callbacks hold references to local variables of the test body, which are gone by
        // now. They must not stay set for the next test.
        setzeOeffner(nullptr);
        setzeStarter(nullptr);
    }
    // Lies below the temporary folder, so files made through p() are neighbours of the home folder
    // and not inside it.
    QString heim() const { return dir.path() + "/home"; }
    QString p(const QString& name) const { return dir.path() + "/" + name; }
    void datei(const QString& name, const QByteArray& inhalt = "x") {
        // Opening a file for writing does not create its folders, so they are made first.
        QDir().mkpath(QFileInfo(p(name)).absolutePath());
        schreibe(p(name), inhalt);
    }

    // Removes the whole tree when the fixture is destroyed, which happens after TearDown.
    QTemporaryDir dir;
    // Holds name and old value. The bare pointers are fine because they point to string literals.
    std::vector<std::pair<const char*, QByteArray>> alt;
};

}  // namespace

// An exact match goes before one that differs in case: with x.txt and X.TXT side by side, each
// name finds its own file. This needs a file system that tells the two apart.
TEST_F(ShellTest, FindetNamenOhneRuecksichtAufGrossschreibung) {
    datei("a/MailDB.TXT");
    datei("a/x.txt");
    datei("a/X.TXT");
    QDir().mkpath(p("a/Temp"));
    struct Fall {
        const char* name;
        const char* erwartet;  // "" = none
    };
    const Fall faelle[] = {{"MAILDB.TXT", "a/MailDB.TXT"}, {"maildb.txt", "a/MailDB.TXT"}, {"TEMP", "a/Temp"},
                           {"X.TXT", "a/X.TXT"},           {"x.txt", "a/x.txt"},           {"Extern.TXT", ""}};
    for (const Fall& f : faelle) {
        // Tests the first character, so "" becomes a null QString, which compares equal to the
        // empty result for no match.
        const QString erwartet = *f.erwartet ? p(f.erwartet) : QString();
        EXPECT_EQ(findeOhneGross(p("a"), f.name), erwartet) << f.name;
    }
    // Without a match the name is joined to the folder as given, so the result can serve as the
    // path of a new file; with a match the spelling on disk wins.
    EXPECT_EQ(pfadOhneGross(p("a"), "Extern.TXT"), p("a/Extern.TXT"));
    EXPECT_EQ(pfadOhneGross(p("a"), "temp"), p("a/Temp"));
}

// The steps build on each other: the folder "bilder" made by the second copy is the target of the
// later move, and q/c.txt has to survive the copies to be renamed at the end.
TEST_F(ShellTest, KopierenUndVerschiebenNachDenRegelnDerShell) {
    datei("q/a.TIF", "A");
    datei("q/b.tif", "B");
    datei("q/c.txt", "C");
    datei("q/sub/d.txt", "D");
    datei("vorhanden.txt", "alt");

    // One plain source and a target that does not exist: the target is the new file's name, and
    // its missing folder is created.
    EXPECT_TRUE(kopieren({p("q/c.txt")}, p("neu/c2.txt")));
    EXPECT_EQ(lies(p("neu/c2.txt")), "C");
    // A pattern makes the target a folder. It matches without regard to case, so *.tif finds a.TIF
    // as well.
    EXPECT_TRUE(kopieren({p("q/*.tif")}, p("bilder")));
    EXPECT_EQ(QDir(p("bilder")).entryList(QDir::Files), (QStringList{"a.TIF", "b.tif"}));
    // Several sources also make the target a folder, and a source folder is copied with its
    // contents.
    EXPECT_TRUE(kopieren({p("q/c.txt"), p("q/sub")}, p("beide")));
    EXPECT_EQ(lies(p("beide/sub/d.txt")), "D");
    EXPECT_EQ(lies(p("beide/c.txt")), "C");

    // An existing file is not overwritten: the call fails and the old content stays.
    EXPECT_FALSE(kopieren({p("q/c.txt")}, p("vorhanden.txt")));
    EXPECT_EQ(lies(p("vorhanden.txt")), "alt");
    EXPECT_FALSE(kopieren({p("q/fehlt.txt")}, p("x")));
    EXPECT_FALSE(kopieren({p("q")}, p("q/sub")));  // a folder into itself

    // The target folder exists already, so the source lands inside it under its own name.
    EXPECT_TRUE(verschieben({p("q/sub")}, p("bilder")));
    EXPECT_FALSE(QFileInfo::exists(p("q/sub")));
    EXPECT_EQ(lies(p("bilder/sub/d.txt")), "D");

    // A bare new name is taken relative to the folder of the source; the call below gives a full
    // path instead.
    EXPECT_TRUE(umbenennen(p("q/c.txt"), "e.txt"));
    EXPECT_EQ(lies(p("q/e.txt")), "C");
    EXPECT_FALSE(umbenennen(p("q/e.txt"), p("vorhanden.txt")));
    EXPECT_EQ(lies(p("vorhanden.txt")), "alt");
}

TEST_F(ShellTest, LoeschenPapierkorbUndLeeren) {
    datei("weg.txt");
    datei("ordner/drin.txt");
    datei("korb.txt", "K");
    EXPECT_TRUE(loeschen({p("weg.txt"), p("ordner")}));
    EXPECT_FALSE(QFileInfo::exists(p("weg.txt")));
    EXPECT_FALSE(QFileInfo::exists(p("ordner")));
    // The file went in the first call, so a missing source counts as failure.
    EXPECT_FALSE(loeschen({p("weg.txt")}));

    EXPECT_TRUE(inPapierkorb({p("korb.txt")}));
    EXPECT_FALSE(QFileInfo::exists(p("korb.txt")));
    // Layout of the desktop trash: files/ holds the content, info/ a .trashinfo file for each
    // entry. Emptying has to clear both.
    const QString files = heim() + "/.local/share/Trash/files";
    EXPECT_EQ(lies(files + "/korb.txt"), "K");
    EXPECT_TRUE(papierkorbLeeren({}));
    EXPECT_TRUE(QDir(files).isEmpty());
    EXPECT_TRUE(QDir(heim() + "/.local/share/Trash/info").isEmpty());

    // One file by its literal name: "*" in it matches nothing else, a folder stays.
    datei("a*.txt", "Stern");
    // Bait: it would vanish as well if "a*.txt" were expanded as a pattern.
    datei("ab.txt", "B");
    datei("bleibt/x.txt");
    EXPECT_TRUE(dateiInPapierkorb(p("a*.txt")));
    EXPECT_EQ(lies(files + "/a*.txt"), "Stern");
    EXPECT_TRUE(QFileInfo::exists(heim() + "/.local/share/Trash/info/a*.txt.trashinfo"));
    EXPECT_EQ(lies(p("ab.txt")), "B");
    EXPECT_FALSE(dateiInPapierkorb(p("bleibt")));
    EXPECT_FALSE(dateiInPapierkorb(p("fehlt.txt")));
    EXPECT_TRUE(QFileInfo::exists(p("bleibt/x.txt")));

    // No trash can be made: the file stays where it is, and nothing lands in
    // the working folder.
    datei("keinOrdner");
    // A plain file stands where the data folder should be, so no Trash folder can be created below
    // it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(p("keinOrdner")));
    datei("bleib.txt", "da");
    EXPECT_FALSE(dateiInPapierkorb(p("bleib.txt")));
    EXPECT_FALSE(inPapierkorb({p("bleib.txt")}));
    EXPECT_EQ(lies(p("bleib.txt")), "da");
    // A trash path that came out empty would turn into the relative path "files/", hence the look
    // into the current folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("files/bleib.txt")));
}

// The registry-style name and the CSIDL number must lead to the same folder. SendTo has no
// counterpart and yields an empty path.
TEST_F(ShellTest, Spezialordner) {
    const struct {
        const char* wertname;
        int csidl;
        QString erwartet;
    } faelle[] = {{"Desktop", 0, heim() + "/Desktop"},
                  {"Personal", 5, heim() + "/Documents"},
                  {"AppData", 0x1A, heim() + "/.local/share"},
                  {"StartUp", 7, heim() + "/.config/autostart"},
                  {"SendTo", 9, QString()}};
    for (const auto& f : faelle) {
        EXPECT_EQ(shellOrdner(f.wertname), f.erwartet) << f.wertname;
        EXPECT_EQ(csidlOrdner(f.csidl), f.erwartet) << f.csidl;
    }
    // The name is matched without regard to case.
    EXPECT_EQ(shellOrdner("personal"), heim() + "/Documents");
}

TEST_F(ShellTest, DesktopEintraege) {
    QDir().mkpath(p("Post korb"));
    // The ending .lnk is replaced by .desktop, and the entry's name comes from the file name. A
    // folder as target gives Type=Link with a percent-encoded URL, in which the slashes stay.
    const QString link = desktopEintragSchreiben(p("Postkorb.lnk"), {p("Post korb"), "/opt/Postkorb.ico", {}, {}, {}});
    EXPECT_EQ(link, p("Postkorb.desktop"));
    EXPECT_EQ(lies(link), "[Desktop Entry]\nVersion=1.0\nType=Link\nURL=file://" +
                              QUrl::toPercentEncoding(p("Post korb"), "/") +
                              "\nName=Postkorb\nIcon=/opt/Postkorb.ico\n");
    EXPECT_TRUE(QFileInfo(link).isExecutable());

    datei("prog", "#!/bin/sh\n");
    QFile::setPermissions(p("prog"), QFile::permissions(p("prog")) | QFile::ExeOwner);
    // Three kinds of escaping meet here. "a b" stays one quoted argument; $HOME gets quotes and
    // two backslashes in the file, one for the string level and one for the quoting level; % is
    // doubled because a single one starts a field code.
    const QString start =
        desktopEintragSchreiben(p("Start"), {p("prog"), {}, "\"a b\" $HOME 50%", "Zeile1\nZeile2", p("")});
    const QByteArray text = lies(start);
    EXPECT_TRUE(text.contains("Type=Application\nExec=" + p("prog").toUtf8() + " \"a b\" \"\\\\$HOME\" 50%%\n"))
        << text.toStdString();
    // The line break is written as backslash and n, since a real one would end the key's value.
    EXPECT_TRUE(text.contains("Comment=Zeile1\\nZeile2\n"));

    // Failure is reported by an exception. Here neither the entry's folder nor the target exists.
    EXPECT_THROW(desktopEintragSchreiben(p("fehlt/ordner/x.lnk"), {p("q"), {}, {}, {}, {}}), platform::Error);
}

TEST_F(ShellTest, OeffnenNurFuerDokumente) {
    std::vector<QUrl> geoeffnet;
    setzeOeffner([&](const QUrl& u) {
        geoeffnet.push_back(u);
        return true;
    });
    datei("brief.pdf", "%PDF-1.4");
    datei("vom-stick.pdf", "%PDF-1.4");
    datei("skript", "#!/bin/sh\necho x\n");
    // The length is given because the data contains zero bytes, and the literal is split so that
    // the E is not read as part of the hex escape.
    datei("programm", QByteArray("\x7f"
                                 "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0",
                                 18));
    datei("start.desktop", "[Desktop Entry]\n");
    datei("setup.EXE", "MZ");
    for (const char* name : {"vom-stick.pdf", "skript", "programm"})
        QFile::setPermissions(p(name), QFile::permissions(p(name)) | QFile::ExeOwner);
    EXPECT_TRUE(oeffnen(p("brief.pdf")));
    EXPECT_TRUE(oeffnen(p("vom-stick.pdf")));  // the execute bit alone does not make a program
    // Showing a folder goes through the same opener, so it counts as the third recorded call.
    EXPECT_TRUE(ordnerZeigen(dir.path()));
    for (const char* name : {"skript", "programm", "start.desktop", "setup.EXE", "fehlt.pdf"})
        EXPECT_FALSE(oeffnen(p(name))) << name;
    // Three accepted calls and nothing from the refused ones. ASSERT, because the next line reads
    // an element.
    ASSERT_EQ(geoeffnet.size(), 3u);
    EXPECT_EQ(geoeffnet[0], QUrl::fromLocalFile(p("brief.pdf")));
}

// The desktop's launchers and packages count as programs whatever their
// bytes say: a harmless-looking file of such a type is never handed over.
TEST_F(ShellTest, StarterUndPaketeWerdenNieGeoeffnet) {
    std::vector<QUrl> geoeffnet;
    setzeOeffner([&](const QUrl& u) {
        geoeffnet.push_back(u);
        return true;
    });
    for (const char* endung :
         {"jnlp", "deb", "rpm", "url", "desktop", "php", "pyc", "jar", "AppImage", "sh", "py", "vbs", "PS1", "exe"}) {
        const QString name = QStringLiteral("harmlos.") + QLatin1String(endung);
        // Plain text without the execute bit, so only the ending can cause the refusal.
        datei(name, "nur Text\n");
        EXPECT_TRUE(istAusfuehrbar(p(name))) << endung;
        // Takes the ending without its dot and in any case.
        EXPECT_TRUE(istNieZuOeffnen(QString::fromLatin1(endung).toUpper())) << endung;
        EXPECT_FALSE(oeffnen(p(name))) << endung;
    }
    EXPECT_TRUE(geoeffnet.empty());
    for (const char* endung : {"PDF", "TXT", "JPG", "DOC"}) EXPECT_FALSE(istNieZuOeffnen(endung)) << endung;
}

TEST_F(ShellTest, AufrufeMitArgumentvektor) {
    std::vector<QStringList> aufrufe;
    setzeStarter([&](const QString& prog, const QStringList& args, const QString&) {
        // The program goes in front, so index 0 is the program and index 6 below is its sixth
        // argument.
        aufrufe.push_back(QStringList{prog} + args);
        return true;
    });
    datei("a, b'c.pdf");
    EXPECT_TRUE(eigenschaftenZeigen(p("a, b'c.pdf")));
    EXPECT_TRUE(oeffnenMitAuswahl(p("a, b'c.pdf")));
    EXPECT_FALSE(eigenschaftenZeigen(p("fehlt.pdf")));
    ASSERT_EQ(aufrufe.size(), 2u);
    // Comma and apostrophe must be encoded: a comma separates the array items of dbus-send, and an
    // apostrophe would end the quoted string handed to gdbus.
    const QString uri = "file://" + QUrl::toPercentEncoding(p(""), "/") + "a%2C%20b%27c.pdf";
    EXPECT_EQ(aufrufe[0].first(), "dbus-send");
    EXPECT_EQ(aufrufe[0][6], "array:string:" + uri);
    EXPECT_EQ(aufrufe[1].first(), "gdbus");
    EXPECT_EQ(aufrufe[1][10], "'" + uri + "'");
}

TEST_F(ShellTest, ProgrammBekommtArgumenteUnveraendert) {
    // Writes to aus.tmp and renames it at the end, so that aus.txt is complete as soon as the
    // waiting loop below sees it.
    datei("zeige.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > aus.tmp\nmv aus.tmp aus.txt\n");
    QFile::setPermissions(p("zeige.sh"), QFile::permissions(p("zeige.sh")) | QFile::ExeOwner);
    ASSERT_TRUE(programmStarten(p("zeige.sh"), {"a b", "$(touch boese)", "c;d"}, dir.path()));
    while (!QFileInfo::exists(p("aus.txt"))) QThread::msleep(20);
    EXPECT_EQ(lies(p("aus.txt")), "a b\n$(touch boese)\nc;d\n");
    // Would exist in the working folder if a shell had expanded the second argument.
    EXPECT_FALSE(QFileInfo::exists(p("boese")));
    EXPECT_FALSE(programmStarten(QString()));
}

TEST_F(ShellTest, ZuletztVerwendet) {
    datei("bericht.txt");
    EXPECT_TRUE(zuletztVerwendet(p("bericht.txt")));
    EXPECT_TRUE(zuletztVerwendet(p("bericht.txt")));
    EXPECT_FALSE(zuletztVerwendet(p("fehlt.txt")));
    const QString xbel = QString::fromUtf8(lies(heim() + "/.local/share/recently-used.xbel"));
    // Recording the same file twice leaves one bookmark, and the closing tag checked below must
    // still come last.
    EXPECT_EQ(xbel.count("<bookmark href=\"" + dateiUri(p("bericht.txt")) + "\""), 1);
    EXPECT_TRUE(xbel.trimmed().endsWith("</xbel>"));
}
