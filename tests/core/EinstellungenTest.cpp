/*
 * Checks how settings and window placements travel between the program's global variables, its
 * windows and Archiv.ini. Most tests set values, let the core functions store them, compare the
 * file byte for byte, then clear the variables and load them back. The fixture supplies a program
 * folder for the file and a main window whose BackColor property carries one of the options.
 * Because the variables belong to the whole process, they are cleared before each test and again
 * before a load that has to prove itself. Later tests cover refused writes, paths the file's
 * encoding cannot hold, and windows that must come back at the same place and size.
 */
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <sys/fsuid.h>
#include <unistd.h>

#include "core/Einstellungen.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/log/Protokoll.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Ui.h"
#include "support/TestSupport.h"

using namespace core;
using platform::profile::WritePrivateProfileString;
using testhilfe::lies;
using testhilfe::schreibe;

namespace {

// One stored setting with the means to set and read it, so that a single loop can drive options of
// different types.
struct Option {
    QByteArray zeile;              // as the file holds it (Windows-1252)
    std::function<void()> setzen;  // puts the value into the variable
    // Gives a double for every option, so that flags, numbers and the colour can be compared in
    // one way.
    std::function<double()> lesen;
    double erwartet;
};

// Every option with a value of its own; MailTrenner negative (no blank).
std::vector<Option> optionen(QWidget& mdi) {
    // The rows stand in the order in which the options are written, since the expected file is
    // joined from them. No expected value is 0, so an option that was not loaded shows up after
    // alleNull. The colour row holds a reference to mdi, which must outlive the returned list.
    return {
        {"Lupenbreite= 250", [] { globLupenbreite = 250; }, [] { return globLupenbreite; }, 250},
        {"Lupenh\xF6he= 120", [] { globLupenhoehe = 120; }, [] { return globLupenhoehe; }, 120},
        {"ZoomFaktor= 300", [] { globZoomFaktor = 300; }, [] { return globZoomFaktor; }, 300},
        {"Lupenstil= 1", [] { globLupenstil = 1; }, [] { return globLupenstil; }, 1},
        {"Lupenform= 1", [] { globLupenform = true; }, [] { return globLupenform ? 1.0 : 0.0; }, 1},
        {"SQLWildcards= 1", [] { globSQLWildcards = 1; }, [] { return globSQLWildcards; }, 1},
        {"Hintergrundfarbe= 12632256", [&mdi] { mdi.setProperty("BackColor", 12632256u); },
         [&mdi] { return fensterHintergrund(mdi); }, 12632256},
        {"Maximaltreffer= 100", [] { globMaxTreffer = 100; }, [] { return globMaxTreffer; }, 100},
        {"Qualit\xE4tsfaktor= 75", [] { globQualitaetsfaktor = 75; }, [] { return globQualitaetsfaktor; }, 75},
        {"Bildformat= 9", [] { globBildformat = 9; }, [] { return globBildformat; }, 9},
        {"Farbtiefe= 24", [] { globFarbtiefe = 24; }, [] { return globFarbtiefe; }, 24},
        {"MailTrenner=-1", [] { globMailTrenner = -1; }, [] { return globMailTrenner; }, -1},
        {"Volltexterkennung= 1", [] { globVolltexterkennung = 1; }, [] { return globVolltexterkennung; }, 1},
        {"ErfassSplitter= 4000", [] { globErfassSplitter = 4000; }, [] { return globErfassSplitter; }, 4000},
        {"ZonaleOCR= 1", [] { globZonaleOCR = 1; }, [] { return globZonaleOCR; }, 1},
        {"Ausrichtung= 3", [] { globAndockPosition = 3; }, [] { return globAndockPosition; }, 3},
        {"Vorschau= 1", [] { globVorschau = 1; }, [] { return globVorschau; }, 1},
        {"AutoText= 1", [] { globAutoText = 1; }, [] { return globAutoText; }, 1},
        {"NotizAutoText= 1", [] { globNotizAutoText = 1; }, [] { return globNotizAutoText; }, 1},
        {"PDFScannen= 255", [] { globPDFScannen = 255; }, [] { return globPDFScannen; }, 255},
    };
}

// Clears whatever optionen can set. An option added there needs its zero here too, or a load that
// misses it would still find the old value and pass.
void alleNull(QWidget& mdi) {
    globLupenbreite = globLupenhoehe = globZoomFaktor = 0;
    globLupenstil = 0;
    globLupenform = false;
    globSQLWildcards = globMaxTreffer = globQualitaetsfaktor = globBildformat = globFarbtiefe = 0;
    globMailTrenner = 0;
    globVolltexterkennung = globErfassSplitter = globAndockPosition = 0;
    globZonaleOCR = globVorschau = globAutoText = globNotizAutoText = globPDFScannen = 0;
    mdi.setProperty("BackColor", 0u);
}

class EinstellungenTest : public ::testing::Test {
protected:
    // The globals survive from one test to the next within the process, so each test starts by
    // clearing them.
    void SetUp() override {
        mdi.setObjectName("frmMDI");
        alleNull(mdi);
    }
    // Gives the raw bytes, so comparisons also cover line ends, the order of keys, the blank
    // before a number and the encoding of umlauts.
    QByteArray ini() const { return lies(archivIni()); }

    testhilfe::Programmordner ordner;
    QWidget mdi;
};

}  // namespace

TEST_F(EinstellungenTest, AlleZwanzigOptionenSchreibenUndLesen) {
    const auto alle = optionen(mdi);
    QByteArray erwartet = "[frmMDI]\r\n";
    for (const Option& o : alle) {
        // Sets the variable and adds its line in the same pass, so the file expected below matches
        // the state being saved.
        o.setzen();
        erwartet += o.zeile + "\r\n";
    }
    Einstellungen_speichern(mdi);
    EXPECT_EQ(ini(), erwartet);

    // Without this the load could do nothing and the old values would still match.
    alleNull(mdi);
    Einstellungen_laden(mdi);
    for (const Option& o : alle) EXPECT_EQ(o.lesen(), o.erwartet) << o.zeile.constData();

    // Written a second time, every line is replaced in place.
    Einstellungen_speichern(mdi);
    // The same bytes again show that no key was added a second time.
    EXPECT_EQ(ini(), erwartet);
}

// Each round spoils one key and expects 0 for it and the stored value for the others. The spoiled
// values are no numbers at all or lie out of range: 40000 is above 32767, the top of a 16-bit
// number, while 300, 256 and -1 lie outside 0 to 255.
TEST_F(EinstellungenTest, EinFalscherWertLaesstDieAnderen) {
    const struct {
        const char* key;
        const char* wert;
    } faelle[] = {{"ZoomFaktor", "abc"}, {"Lupenbreite", ""}, {"Maximaltreffer", " 40000"},
                  {"Vorschau", " 300"},  {"ZonaleOCR", "-1"}, {"Hintergrundfarbe", "Nix"},
                  {"PDFScannen", " 256"}};
    const auto alle = optionen(mdi);
    for (const auto& f : faelle) {
        for (const Option& o : alle) o.setzen();
        Einstellungen_speichern(mdi);
        // Overwrites one key of a completely saved file, so whatever else goes missing is the
        // fault of this one value.
        WritePrivateProfileString("frmMDI", QString::fromUtf8(f.key), QString::fromUtf8(f.wert), archivIni());
        alleNull(mdi);
        Einstellungen_laden(mdi);
        for (const Option& o : alle) {
            // The equals sign makes the whole key count, not just the beginning of a longer one.
            const bool betroffen = o.zeile.startsWith(QByteArray(f.key) + "=");
            EXPECT_EQ(o.lesen(), betroffen ? 0 : o.erwartet) << f.key << ": " << o.zeile.constData();
        }
    }
}

// The number must be 1, not merely other than zero: -1 and 2 give false, and "1,0" counts because
// it is read with a decimal comma. The variable is not cleared between rounds, so " 0" after "1,0"
// also shows that loading sets it back to false.
TEST_F(EinstellungenTest, LupenformNurBeiGenauEins) {
    const struct {
        const char* wert;
        bool erwartet;
    } faelle[] = {{" 1", true}, {"1,0", true}, {" 0", false}, {"-1", false}, {" 2", false}, {"x", false}};
    for (const auto& f : faelle) {
        WritePrivateProfileString("frmMDI", "Lupenform", f.wert, archivIni());
        Einstellungen_laden(mdi);
        EXPECT_EQ(globLupenform, f.erwartet) << f.wert;
    }
}

TEST_F(EinstellungenTest, FehlenderBlockGibtNullenUndDieVorgabenDesHauptfensters) {
    // Nothing has been saved in this test, so there is no [frmMDI] block. The load must write
    // zeros over these values instead of leaving them.
    for (const Option& o : optionen(mdi)) o.setzen();
    Einstellungen_laden(mdi);
    for (const Option& o : optionen(mdi)) EXPECT_EQ(o.lesen(), 0) << o.zeile.constData();

    globMaxTreffer = 20;
    // The load above left the width at 0, and in that state the defaults are filled in. The hit
    // limit of 20, set just before, has to come through untouched.
    Einstellungen_Vorgaben(mdi);
    EXPECT_EQ(globLupenbreite, 200);
    EXPECT_EQ(globLupenhoehe, 150);
    EXPECT_EQ(globZoomFaktor, 400);
    EXPECT_EQ(globLupenstil, 0);
    EXPECT_FALSE(globLupenform);
    EXPECT_EQ(globQualitaetsfaktor, 50);
    EXPECT_EQ(fensterHintergrund(mdi), 12632256u);
    EXPECT_EQ(globMaxTreffer, 20);

    // With a width stored, the other magnifier values stay as read.
    globLupenbreite = 300;
    globLupenhoehe = 0;
    globQualitaetsfaktor = 90;
    Einstellungen_Vorgaben(mdi);
    EXPECT_EQ(globLupenhoehe, 0);
    EXPECT_EQ(globQualitaetsfaktor, 90);
}

TEST_F(EinstellungenTest, HintergrundOhneEigenschaftUeberDiePalette) {
    QWidget w;
    // Red sits in the lowest byte, the reverse of the usual RRGGBB notation. Reading 0x336699 that
    // way would swap red and blue, which the different bytes make visible.
    setzeFensterHintergrund(w, 0x00336699);  // red 0x99, green 0x66, blue 0x33
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(fensterHintergrund(w), 0x00336699u);
}

// Placements are stored at 15 units to the pixel: 100, 50, 400 and 300 become 1500, 750, 6000 and
// 4500. The section takes the window's object name, so windows of the same name share one
// placement.
TEST_F(EinstellungenTest, Fensterposition) {
    QWidget viewer;
    viewer.setObjectName("BildViewer");
    viewer.setGeometry(100, 50, 400, 300);
    Fensterposition_speichern(viewer);
    const QByteArray normal = "[BildViewer]\r\nWS= 0\r\nLeft= 1500\r\nTop= 750\r\nWidth= 6000\r\nHeight= 4500\r\n";
    EXPECT_EQ(ini(), normal);

    // A minimized window stores nothing. The odd geometry set next would otherwise end up in the
    // file.
    viewer.setWindowState(Qt::WindowMinimized);
    viewer.setGeometry(0, 0, 10, 10);
    Fensterposition_speichern(viewer);
    EXPECT_EQ(ini(), normal);

    viewer.setWindowState(Qt::WindowMaximized);
    Fensterposition_speichern(viewer);
    QByteArray maximiert = normal;
    // Saving a maximized window changes only WS; the stored place and size remain those of the
    // normal window, to be used when it is no longer maximized.
    maximiert.replace("WS= 0", "WS= 2");
    EXPECT_EQ(ini(), maximiert);

    QWidget zweiter;
    zweiter.setObjectName("BildViewer");
    zweiter.setGeometry(7, 7, 70, 70);
    Fensterposition_laden(zweiter);
    // With WS at 2 the load maximizes the window and leaves its own geometry as it was.
    EXPECT_TRUE(zweiter.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(zweiter.geometry(), QRect(7, 7, 70, 70));

    // Back at WS 0 the numbers kept through the maximized save apply again: 1500 / 15 = 100 and so
    // on.
    WritePrivateProfileString("BildViewer", "WS", " 0", archivIni());
    QWidget dritter;
    dritter.setObjectName("BildViewer");
    Fensterposition_laden(dritter);
    EXPECT_FALSE(dritter.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(dritter.geometry(), QRect(100, 50, 400, 300));

    // Without a stored size a window keeps its designed place.
    for (const char* stand : {"", "[Suchen]\r\nWS= 0\r\nLeft= 1500\r\nTop= 750\r\nWidth= 0\r\nHeight= 4500\r\n"}) {
        schreibe(archivIni(), stand);
        QWidget suchen;
        suchen.setObjectName("Suchen");
        suchen.setGeometry(20, 30, 200, 100);
        Fensterposition_laden(suchen);
        EXPECT_EQ(suchen.geometry(), QRect(20, 30, 200, 100)) << stand;
    }
}

TEST_F(EinstellungenTest, Startfenster) {
    Startfenster_laden(mdi);
    EXPECT_FALSE(globStartfenster);
    globStartfenster = true;
    Startfenster_speichern(mdi);
    EXPECT_EQ(ini(), "[frmMDI]\r\nSplashScreen=1\r\n");
    // The variable is turned round after saving, so the true expected below can only come from the
    // file.
    globStartfenster = false;
    Startfenster_laden(mdi);
    EXPECT_TRUE(globStartfenster);
    globStartfenster = false;
    Startfenster_speichern(mdi);
    EXPECT_EQ(ini(), "[frmMDI]\r\nSplashScreen=0\r\n");
    Startfenster_laden(mdi);
    EXPECT_FALSE(globStartfenster);
}

TEST_F(EinstellungenTest, PostkorbProxyLetzteDBUndMail) {
    // Starts with a text so that loading from a file without the key must be seen to empty it.
    QString pfad = "alt";
    Postkorb_laden(pfad);
    EXPECT_EQ(pfad, QString());
    Postkorb_speichern("/srv/Postkorb");
    Postkorb_laden(pfad);
    EXPECT_EQ(pfad, "/srv/Postkorb");
    EXPECT_EQ(globPostkorb, "/srv/Postkorb");
    // A stored "Nix" reads as no path, and a path of 300 characters comes back cut to its first
    // 254.
    for (const auto& [gespeichert, gelesen] :
         {std::pair<QString, QString>{"Nix", ""}, {QString(300, 'p'), QString(254, 'p')}}) {
        Postkorb_speichern(gespeichert);
        Postkorb_laden(pfad);
        EXPECT_EQ(pfad, gelesen);
    }

    // Replaces the whole file, which also removes the [Postkorb] block from above. The missing
    // port key must empty the variable rather than leave "y" in it.
    schreibe(archivIni(), "[Proxy-Einstellungen]\r\nProxyname=proxy.intern\r\n");
    QString name = "x", port = "y";
    Proxyeinstellungen_laden(name, port);
    EXPECT_EQ(name, "proxy.intern");
    EXPECT_EQ(port, QString());
    Proxyeinstellungen_speichern("p2", "8080");
    LetzteDB_speichern("/archiv/ABLAGE.mdb");
    // Storing the same path twice must leave a single LastDB line, as the expected file below
    // shows.
    LetzteDB_speichern("/archiv/ABLAGE.mdb");
    Maileinstellungen_speichern(QDate(2024, 3, 5), true);
    EXPECT_EQ(ini(),
              "[Proxy-Einstellungen]\r\nProxyname=p2\r\nIPAdresse=8080\r\n"
              "[Datenbank]\r\nLastDB=/archiv/ABLAGE.mdb\r\n"
              "[StartBrevio]\r\nMaildatum=05.03.2024\r\nBeachten= 1\r\n");
    QDate datum;
    bool beachten = false;
    Maileinstellungen_laden(datum, beachten);
    EXPECT_EQ(datum, QDate(2024, 3, 5));
    EXPECT_TRUE(beachten);
}

// An empty path takes LastDB out of Archiv.ini, so that the next start of
// the quick-archive tool restores nothing; the rest of the file stays.
TEST_F(EinstellungenTest, LeereLetzteDBEntferntDenSchluessel) {
    struct Fall {
        const char* name;
        QByteArray vorher;
        QString pfad;
        QByteArray nachher;
    };
    // Taking out a key that is not there counts as success and leaves the bytes alone; in an empty
    // file not even a section heading may appear. The second row shows that neighbouring keys and
    // sections stay.
    const Fall faelle[] = {
        {"Pfad", "", "/archiv/ABLAGE.mdb", "[Datenbank]\r\nLastDB=/archiv/ABLAGE.mdb\r\n"},
        {"leer nach einem Pfad",
         "[Datenbank]\r\nLastDB=/archiv/ABLAGE.mdb\r\nAnders=1\r\n[Postkorb]\r\nPostkorb=/p\r\n", "",
         "[Datenbank]\r\nAnders=1\r\n[Postkorb]\r\nPostkorb=/p\r\n"},
        {"leer ohne Schlüssel", "[Postkorb]\r\nPostkorb=/p\r\n", "", "[Postkorb]\r\nPostkorb=/p\r\n"},
        {"leer in leerer Datei", "", "", ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        schreibe(archivIni(), f.vorher);
        EXPECT_TRUE(LetzteDB_speichern(f.pfad));
        EXPECT_EQ(ini(), f.nachher);
    }
}

// Archiv.ini in a folder the user may not write: the writers that report
// success say false, the file stays as it was, and the log names every
// setting that was not written.
TEST_F(EinstellungenTest, NichtSchreibbareEinstellungMeldetSich) {
    QTemporaryDir zustand;
    const QByteArray alterZustand = qgetenv("XDG_STATE_HOME");
    // Has to be set before the log is opened, so that the log is made in the temporary folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(zustand.path()));
    const QString log = platform::log::protokollEinrichten(QStringLiteral("Einstellungen"));
    ASSERT_FALSE(log.isEmpty());
    const QByteArray vorher = "[Datenbank]\r\nLastDB=/archiv/ALT.mdb\r\n";
    schreibe(archivIni(), vorher);
    // Sets folder and file together, because a write-protected file can still be replaced by
    // anyone who may write to its folder. The folder also gets the execute right, without which
    // the file in it could not be reached.
    const auto rechte = [&](QFile::Permissions r) {
        ASSERT_TRUE(QFile::setPermissions(ordner.pfad(), r | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        ASSERT_TRUE(QFile::setPermissions(archivIni(), r));
    };
    rechte(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Root writes everywhere: the writers run with the rights of a plain user.
    if (::geteuid() == 0) ::setfsuid(65534);
    struct Fall {
        const char* schluessel;
        // The writer without a result is called directly in the loop and is judged by its line in
        // the log alone.
        std::function<bool()> speichern;  // empty: a writer without a result
    };
    const Fall faelle[] = {
        {"[Postkorb] Postkorb", [] { return Postkorb_speichern("/srv/Postkorb"); }},
        {"[Datenbank] LastDB", [] { return LetzteDB_speichern("/archiv/NEU.mdb"); }},
        {"[Mailspeicher] Pfad", [] { return Mailspeicher_speichern("/srv/Maildir"); }},
        {"[Mailspeicher] Gesendet", [] { return Mailspeicher_Gesendet_speichern(".Gesendet"); }},
        {"[StartBrevio] Maildatum", {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.schluessel);
        if (f.speichern)
            EXPECT_FALSE(f.speichern());
        else
            Maileinstellungen_speichern(QDate(2024, 3, 5), true);
    }
    // Taking the key out fails the same way.
    EXPECT_FALSE(LetzteDB_speichern(QString()));
    // The user is switched back first, since only the owner of a file or root may change its
    // permissions.
    if (::geteuid() == 0) ::setfsuid(0);
    // Gives the owner write access again, so that the folder can be cleared away after the test.
    rechte(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ini(), vorher);
    // The log is ended before it is read below.
    platform::log::protokollBeenden();
    // If the variable was not set before, this leaves it empty, which the XDG rules treat like an
    // unset one.
    qputenv("XDG_STATE_HOME", alterZustand);
    const QString text = QString::fromUtf8(lies(log));
    for (const Fall& f : faelle)
        EXPECT_TRUE(text.contains(QStringLiteral("Einstellung %1 kann nicht in %2 geschrieben werden")
                                      .arg(QString::fromUtf8(f.schluessel), archivIni())))
            << f.schluessel << "\n"
            << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Datenbank] LastDB kann nicht aus %1 entfernt werden").arg(archivIni())))
        << text.toStdString();
}

// Paths go into Archiv.ini in Windows-1252: one that it cannot hold is refused
// with a message naming the characters, and the stored path stays.
TEST_F(EinstellungenTest, PfadeNurInWindows1252) {
    // Pairs each writer with a way to read back what it stored, so the same paths run through all
    // four settings.
    struct Speicher {
        const char* name;
        std::function<bool(const QString&)> speichern;
        std::function<QString()> laden;
    };
    const Speicher speicher[] = {
        {"Postkorb", Postkorb_speichern,
         [] {
             QString p;
             Postkorb_laden(p);
             return p;
         }},
        {"LetzteDB", LetzteDB_speichern,
         [] { return platform::profile::GetPrivateProfileString("Datenbank", "LastDB", {}, archivIni()); }},
        {"Mailspeicher", Mailspeicher_speichern, Mailspeicher_laden},
        {"Gesendet", Mailspeicher_Gesendet_speichern, Mailspeicher_Gesendet_laden},
    };
    struct Fall {
        QString pfad;
        QString fremd;  // the characters the message names; empty: stored
    };
    // The euro sign is stored because Windows-1252 has it, though Latin-1 does not. A character
    // that occurs twice is named once, as „日“ in the fifth row, and the last row's sign is named
    // whole although it takes two UTF-16 units.
    const Fall faelle[] = {
        {"/srv/Ablage", {}},
        {"/srv/Grüße/Maß", {}},
        {"/srv/Kasse €", {}},
        {"/srv/Łódź", "„Ł“, „ź“"},
        {"/srv/日本/日記", "„日“, „本“, „記“"},
        {"/srv/Belege \U0001F4C4", "„\U0001F4C4“"},
    };
    for (const Speicher& s : speicher) {
        // Remembers the last path that was accepted. After the first three rows that is
        // "/srv/Kasse €", and each refused path must leave it in the file.
        QString erwartet;
        for (const Fall& f : faelle) {
            SCOPED_TRACE(std::string(s.name) + " " + f.pfad.toStdString());
            // A new script for each path: the message is announced for refused paths only, and
            // nothing announced may be left open at the end.
            testhilfe::UiScript ui;
            if (!f.fremd.isEmpty())
                ui.meldung("Der Pfad >" + f.pfad + "< enthält Zeichen, die nicht gespeichert werden können: " +
                               f.fremd + "\r\nBitte wählen Sie einen Pfad ohne diese Zeichen.",
                           0, QStringLiteral("Ungültiger Pfad"), platform::ui::vbExclamation);
            EXPECT_EQ(s.speichern(f.pfad), f.fremd.isEmpty());
            EXPECT_FALSE(ui.offen());
            if (f.fremd.isEmpty()) erwartet = f.pfad;
            EXPECT_EQ(s.laden(), erwartet);
        }
    }
    EXPECT_FALSE(ini().contains('?'));
}

TEST_F(EinstellungenTest, FensterpositionMitRahmenUndImMdiBereich) {
    // A shown window is placed by its outer frame and comes back the same.
    QWidget erster;
    erster.setObjectName("Trefferliste");
    erster.setGeometry(60, 80, 320, 240);
    erster.show();
    // Taken only after show(), because a window may not know its frame before then.
    const QRect rahmen = erster.frameGeometry();
    Fensterposition_speichern(erster);
    QWidget zweiter;
    zweiter.setObjectName("Trefferliste");
    zweiter.show();
    Fensterposition_laden(zweiter);
    EXPECT_EQ(zweiter.frameGeometry(), rahmen);
    EXPECT_EQ(zweiter.geometry(), erster.geometry());

    // An MDI child is placed through its sub-window, inside the area.
    QMdiArea bereich;
    bereich.resize(800, 600);
    // The area takes over the sub-window and the widget inside it, so neither is deleted here.
    auto* suchen = new QWidget;
    suchen->setObjectName("Suchen");
    QMdiSubWindow* sub = bereich.addSubWindow(suchen);
    sub->setGeometry(30, 40, 300, 200);
    Fensterposition_speichern(*suchen);
    // Place and size are those of the sub-window within the area, times 15: 30 becomes 450 and 200
    // becomes 3000. The file also holds the block of the first window, hence the search for a part
    // of it.
    EXPECT_TRUE(ini().contains("[Suchen]\r\nWS= 0\r\nLeft= 450\r\nTop= 600\r\nWidth= 4500\r\nHeight= 3000\r\n"));
    auto* neu = new QWidget;
    neu->setObjectName("Suchen");
    QMdiSubWindow* sub2 = bereich.addSubWindow(neu);
    // Called with the inner widget, but it is the surrounding sub-window that has to move.
    Fensterposition_laden(*neu);
    EXPECT_EQ(sub2->geometry(), QRect(30, 40, 300, 200));
}

// A stored placement below the window's minimum (its own, or the least
// usable size for a window without one) is passed over: the window keeps
// its designed size. One at or above it is taken.
TEST_F(EinstellungenTest, ZuKleinePlatzierungWirdUebergangen) {
    struct Fall {
        const char* was;
        QSize minimum;      // of the inner window
        int breite, hoehe;  // stored, in pixels
        bool genommen;
    };
    // The stored size is the outer one, frame included, while the minimum belongs to the inner
    // window. 320 x 180 fails because 180 is already below 200; 340 x 260 leaves 40 and 60 pixels
    // for the frame around 300 x 200. Without a minimum of its own, a window 30 high or 40 wide is
    // still refused.
    const Fall faelle[] = {
        {"brauchbar", {}, 450, 300, true},
        {"nur Titelleiste", {}, 450, 30, false},
        {"schmaler Streifen", {}, 40, 300, false},
        {"unter dem eigenen Minimum", {300, 200}, 320, 180, false},
        {"am eigenen Minimum", {300, 200}, 340, 260, true},
    };
    QMdiArea bereich;
    bereich.resize(900, 700);
    bereich.show();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        schreibe(archivIni(),
                 QStringLiteral("[BildViewer]\r\nWS= 0\r\nLeft= 150\r\nTop= 150\r\nWidth= %1\r\nHeight= %2\r\n")
                     .arg(f.breite * 15)
                     .arg(f.hoehe * 15)
                     .toLatin1());
        auto* viewer = new QWidget;
        viewer->setObjectName("BildViewer");
        viewer->setMinimumSize(f.minimum);
        QMdiSubWindow* sub = bereich.addSubWindow(viewer);
        // The designed place, which must remain when the stored one is refused.
        sub->setGeometry(30, 40, 500, 400);
        sub->show();
        Fensterposition_laden(*viewer);
        // Left and Top of 150 are 10 pixels each. A refused size also discards the stored
        // position, so the whole rectangle stays as designed.
        EXPECT_EQ(sub->geometry(), f.genommen ? QRect(10, 10, f.breite, f.hoehe) : QRect(30, 40, 500, 400));
        // Takes the viewer with it, so the next row starts with an empty area.
        delete sub;
    }
}

// The sticky note opened, closed and opened again keeps its place and size:
// the stored placement counts the frame, whether the new window knows its
// frame when it is placed or gets it only once shown.
TEST_F(EinstellungenTest, HaftnotizBehaeltBeimWiederoeffnenIhreGroesse) {
    for (const bool vorherErzeugt : {false, true}) {
        SCOPED_TRACE(vorherErzeugt ? "native window made before placing" : "frame known only when shown");
        schreibe(archivIni(), "");
        QRect rahmen, innen;
        // The first round has nothing stored and supplies the measure; the three after it must
        // match. If the frame were counted wrongly, the note would grow or shrink a little with
        // each opening.
        for (int runde = 0; runde < 4; ++runde) {
            SCOPED_TRACE(runde);
            // The QPointer turns null when the note is destroyed, which is how the end of the
            // round can tell.
            QPointer<Haftnotiz> n = new Haftnotiz;
            n->setGeometry(120, 90, 273, 287);
            // Asking for the id forces the native window into being before the placement is
            // loaded.
            if (vorherErzeugt) n->winId();
            Fensterposition_laden(*n);
            n->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(n));
            // Lets events that arrive with showing be handled before frame and geometry are
            // measured.
            QCoreApplication::processEvents();
            // Without a frame, inner and outer size would be equal and a mix-up of the two could
            // not be noticed.
            ASSERT_GT(n->frameGeometry().width(), n->width()) << "the platform gives top-level windows no frame";
            if (runde == 0) {
                rahmen = n->frameGeometry();
                innen = n->geometry();
                EXPECT_EQ(innen.size(), QSize(273, 287));
            } else {
                EXPECT_EQ(n->frameGeometry(), rahmen);
                EXPECT_EQ(n->geometry(), innen);
            }
            n->close();
            // A deferred deletion waits for an event loop, and none runs here, so it is delivered
            // by hand. The note must be gone before the next round opens a new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(n.isNull());
        }
    }
}
