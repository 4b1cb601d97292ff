#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "archives/DBAuswahl.h"
#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "mainwindow/Brennen.h"
#include "mainwindow/Menuebilder.h"
#include "mainwindow/Postkorb.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/profile/Profile.h"
#include "platform/scan/RasterTwain.h"
#include "platform/shell/Shell.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Ui.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using mainwindow::Archivbefehl;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

const QString kKeinPostkorb = QStringLiteral("Es wurde kein Postkorb gefunden!");
const QString kBeenden = QStringLiteral("Wollen Sie das Programm beenden?");

QString ini(const QString& sektion, const QString& schluessel) {
    return platform::profile::GetPrivateProfileString(sektion, schluessel, QStringLiteral("?"), core::archivIni());
}

class Hauptfensterstart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        core::globLupenbreite = core::globLupenhoehe = core::globZoomFaktor = core::globQualitaetsfaktor = 0;
        core::globVorschau = 0;
        core::globPostkorb.clear();
        core::globProgrammende.globUebergabeNr = 0;
        core::globBenutzerID = QStringLiteral("Admin");
        mainwindow::globTrefferAngedockt = false;
    }
    void TearDown() override {
        core::globProgrammende.globUebergabeNr = 9;  // no question when the window goes
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
    }
    mainwindow::frmMDI* laden() {
        auto* mdi = mainwindow::frmMDI_instanz();
        mdi->zeigen();
        return mdi;
    }
    QString pfad(const QString& name) const { return QDir::toNativeSeparators(ordner.datei(name)); }
    long demoZeilen() {
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        auto rs = db.openRecordset(QStringLiteral("SELECT * FROM Datenbanken WHERE Datenbankname = 'DEMO-ARCHIV'"));
        long n = 0;
        for (; !rs.eof(); rs.moveNext()) ++n;
        return n;
    }
    unsigned farbe(mainwindow::frmMDI* mdi) {
        return finde<QToolButton>(mdi, QStringLiteral("xpButton3"))->property("backcolor").toUInt();
    }

    testhilfe::Programmordner ordner;
};

TEST_F(Hauptfensterstart, ErsterStartUndFolgestart) {
    const long vorher = demoZeilen();
    testhilfe::UiScript ui;
    // The first start's inbox folder does not exist yet: the question comes, No.
    ui.meldung(kKeinPostkorb, vbNo, QStringLiteral("Kein Postkorb"), vbExclamation);
    auto* mdi = laden();
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(testhilfe::lies(ordner.datei(QStringLiteral("Firsttime.txt"))), QByteArray("1\r\n"));
    EXPECT_EQ(core::globPostkorb, pfad(QStringLiteral("Postkorb")));
    EXPECT_EQ(ini(QStringLiteral("Postkorb"), QStringLiteral("Postkorb")), pfad(QStringLiteral("Postkorb")));
    EXPECT_EQ(demoZeilen(), vorher + 1);
    EXPECT_EQ(mdi->panel(2)->text(), pfad(QStringLiteral("Postkorb")) + QStringLiteral("   "));
    EXPECT_EQ(mdi->panel(4)->text(), QStringLiteral("Admin"));
    EXPECT_FALSE(mdi->panel(5)->isVisible());
    EXPECT_TRUE(mdi->timer1()->isActive());
    EXPECT_EQ(mdi->timer1()->interval(), 10000);
    EXPECT_EQ(mdi->windowTitle(), QStringLiteral("Vellura - Ordivento - Version 1.0.0"));

    // Captions from the string table, the untouched ones as designed.
    const std::pair<const char*, const char*> knoepfe[] = {{"xpButton1", "Neue DB"},   {"xpButton17", "Neue DB"},
                                                           {"xpButton3", "Erfassen"},  {"xpButton16", "Hilfe"},
                                                           {"xpButton21", "Volltext"}, {"xpButton26", "Wiedervorlage"}};
    for (const auto& [name, text] : knoepfe)
        EXPECT_EQ(finde<QToolButton>(mdi, QLatin1String(name))->text(), QString::fromUtf8(text)) << name;
    QStringList datei;
    for (QAction* a : finde<QMenu>(mdi, QStringLiteral("mnuFileTop"))->actions())
        datei << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(datei, QStringList({QStringLiteral("&Neue Datenbank erstellen"), QStringLiteral("&Suchen in Datenbank"),
                                  QStringLiteral("-"), QStringLiteral("&Daten erfassen"), QStringLiteral("-"),
                                  QStringLiteral("Programm be&enden")}));
    EXPECT_EQ(finde<QMenu>(mdi, QStringLiteral("mnuFileTop"))->title(), QStringLiteral("Datei"));
    EXPECT_EQ(finde<QMenu>(mdi, QStringLiteral("mnuEditTop"))->title(), QStringLiteral("S&cannen"));
    EXPECT_EQ(finde<QAction>(mdi, QStringLiteral("Brevio(1)"))->text(),
              QStringLiteral("Neue Mail Datenbank erstellen"));
    EXPECT_EQ(finde<QAction>(mdi, QStringLiteral("statistik(2)"))->text(), QStringLiteral("Datenbankeinträge ändern"));
    // Mails come from the local mail store, and its item says so.
    EXPECT_EQ(finde<QAction>(mdi, QStringLiteral("Brevio(2)"))->text(),
              QStringLiteral("&Mails aus dem Mailspeicher archivieren"));
    // Defaults of a settings file without [frmMDI].
    EXPECT_EQ(core::globLupenbreite, 200);
    EXPECT_EQ(core::globZoomFaktor, 400);
    EXPECT_EQ(core::globQualitaetsfaktor, 50);
    EXPECT_EQ(core::fensterHintergrund(*mdi), 12632256u);

    // Second start: the inbox comes from the settings, no second demo row,
    // settings read with the magnifier defaulted as a whole.
    core::globProgrammende.globUebergabeNr = 9;
    mainwindow::frmMDI_entladen();
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Anderer"))));
    core::Postkorb_speichern(pfad(QStringLiteral("Anderer")));
    const QString datei_ini = core::archivIni();
    platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("Lupenbreite"),
                                                 QStringLiteral("0"), datei_ini);
    platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("ZoomFaktor"),
                                                 QStringLiteral("250"), datei_ini);
    platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("Vorschau"),
                                                 QStringLiteral("2"), datei_ini);
    core::globPostkorb.clear();
    core::globProgrammende.globUebergabeNr = 0;
    mdi = laden();
    EXPECT_EQ(core::globPostkorb, pfad(QStringLiteral("Anderer")));
    EXPECT_EQ(demoZeilen(), vorher + 1);
    EXPECT_EQ(core::globZoomFaktor, 400);
    EXPECT_FALSE(finde<QAction>(mdi, QStringLiteral("Leiste(4)"))->isChecked());
}

TEST_F(Hauptfensterstart, InfoBeimStartUndAusDemMenue) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    struct Fall {
        const char* schalter;  // SplashScreen in the settings; nullptr: missing
        bool info;
    };
    const Fall faelle[] = {{nullptr, false}, {"0", false}, {"1", true}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.schalter ? f.schalter : "fehlt");
        if (f.schalter)
            platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("SplashScreen"),
                                                         QString::fromUtf8(f.schalter), core::archivIni());
        testhilfe::UiScript ui;
        bool gezeigt = false;
        if (f.info) {
            ui.dialog(QStringLiteral("Info"), [&](QDialog& d) {
                gezeigt = true;
                // The wait window has gone; the main window is up behind it.
                EXPECT_EQ(d.parentWidget(), mainwindow::frmMDI_instanz());
                EXPECT_EQ(finde<QLabel>(&d, QStringLiteral("Label10"))->text(), QStringLiteral("1.0.0"));
                klicke(&d, QStringLiteral("xpButton1"));
            });
        }
        auto* mdi = laden();
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(gezeigt, f.info);
        EXPECT_EQ(finde<QAction>(mdi, QStringLiteral("Leiste(3)"))->isChecked(), f.info);
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
    }

    // "Programm Info" opens it without waiting, owned by the main window.
    platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("SplashScreen"),
                                                 QStringLiteral("0"), core::archivIni());
    testhilfe::UiScript ui;
    auto* mdi = laden();
    finde<QAction>(mdi, QStringLiteral("mnuHelp(1)"))->trigger();
    QWidget* info = mdi->findChild<QDialog*>(QStringLiteral("Info"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    klicke(info, QStringLiteral("xpButton1"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mdi->findChild<QDialog*>(QStringLiteral("Info")), nullptr);
}

// Points the user's desktop into the test folder while it lives.
struct Schreibtisch {
    explicit Schreibtisch(const QString& home) : heim(qgetenv("HOME")), xdg(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        QDir().mkpath(home + QStringLiteral("/Desktop"));
    }
    ~Schreibtisch() {
        qputenv("HOME", heim);
        if (xdg.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg);
    }
    QByteArray heim, xdg;
};

TEST_F(Hauptfensterstart, PostkorbWaehlenBeimStart) {
    Schreibtisch schreibtisch(ordner.datei(QStringLiteral("heim")));
    const QString neu = ordner.datei(QStringLiteral("Eingang"));
    ASSERT_TRUE(QDir().mkpath(neu));
    const QString weg = ordner.datei(QStringLiteral("Weg"));
    ASSERT_TRUE(QDir().mkpath(weg));
    testhilfe::UiScript ui;
    ui.meldung(kKeinPostkorb, vbYes);
    ui.dialog(QStringLiteral("Postkorb"), [&](QDialog& d) {
        auto& p = static_cast<mainwindow::Postkorb&>(d);
        // It opens at the program folder, the stored inbox being missing.
        EXPECT_EQ(p.selectedPath(), QDir::toNativeSeparators(ordner.pfad()));
        // A folder gone before OK is refused and the window stays.
        p.setSelectedPath(weg);
        ASSERT_TRUE(QDir(weg).removeRecursively());
        klicke(&d, QStringLiteral("xpButton3"));
        EXPECT_TRUE(d.isVisible());
        p.setSelectedPath(neu);
        klicke(&d, QStringLiteral("xpButton3"));
    });
    ui.meldung(QStringLiteral("< ist kein gültiges Verzeichnis!\r\nEs handelt sich eventuell nur um eine Verknüpfung"),
               0, QStringLiteral("Ungültiger Postkorb"), vbExclamation);
    auto* mdi = laden();
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(core::globPostkorb, QDir::toNativeSeparators(neu));
    EXPECT_EQ(ini(QStringLiteral("Postkorb"), QStringLiteral("Postkorb")), QDir::toNativeSeparators(neu));
    EXPECT_EQ(mdi->panel(2)->text(), QDir::toNativeSeparators(neu) + QStringLiteral("   "));
    EXPECT_TRUE(QFile::exists(ordner.datei(QStringLiteral("heim/Desktop/Postkorb.desktop"))));

    // "Postkorb" from the tool bar, cancelled: everything stays.
    ui.dialog(QStringLiteral("Postkorb"), [&](QDialog& d) {
        EXPECT_EQ(static_cast<mainwindow::Postkorb&>(d).selectedPath(), QDir::toNativeSeparators(neu));
        static_cast<mainwindow::Postkorb&>(d).setSelectedPath(ordner.pfad());
        klicke(&d, QStringLiteral("xpButton2"));
    });
    klicke(mdi, QStringLiteral("xpButton4"));
    EXPECT_EQ(core::globPostkorb, QDir::toNativeSeparators(neu));
    EXPECT_EQ(mdi->panel(2)->text(), QDir::toNativeSeparators(neu) + QStringLiteral("   "));
}

TEST_F(Hauptfensterstart, PostkorbAbfrageFaerbtErfassen) {
    const QString pk = ordner.datei(QStringLiteral("Postkorb"));
    ASSERT_TRUE(QDir().mkpath(pk));
    auto* mdi = laden();
    struct Fall {
        const char* was;
        std::function<void()> vorbereiten;
        unsigned erwartet;
    };
    const Fall faelle[] = {
        {"leer", [] {}, mainwindow::kLeistenfarbe},
        {"nur Unterordner", [&] { QDir(pk).mkdir(QStringLiteral("sub")); }, mainwindow::kLeistenfarbe},
        {"nur versteckt", [&] { testhilfe::schreibe(pk + QStringLiteral("/.versteckt"), "x"); },
         mainwindow::kLeistenfarbe},
        {"eine Datei", [&] { testhilfe::schreibe(pk + QStringLiteral("/a.tif"), "x"); }, mainwindow::kPostkorbVoll},
        {"wieder leer", [&] { QFile::remove(pk + QStringLiteral("/a.tif")); }, mainwindow::kLeistenfarbe},
    };
    for (const Fall& f : faelle) {
        f.vorbereiten();
        mdi->Timer1_Timer();
        EXPECT_EQ(farbe(mdi), f.erwartet) << f.was;
    }

    // A missing or unreadable inbox is reported once while the fault lasts,
    // and again when it comes back after the inbox was fine; the colour stays.
    const QString text =
        QStringLiteral("Es ist ein Problem mit dem Postkorb-Pfad aufgetreten. Bitte Postkorb neu anlegen.");
    struct Fehler {
        const char* was;
        std::function<void()> an, aus;
    };
    const Fehler fehler[] = {
        {"fehlt", [&] { ASSERT_TRUE(QDir(pk).removeRecursively()); }, [&] { ASSERT_TRUE(QDir().mkpath(pk)); }},
        // Root reads every folder: the check runs with the rights of a plain user.
        {"nicht lesbar",
         [&] {
             ASSERT_TRUE(QFile::setPermissions(ordner.pfad(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                  QFile::ExeGroup | QFile::ExeOther));
             ASSERT_TRUE(QFile::setPermissions(pk, {}));
             if (::geteuid() == 0) ::setfsuid(65534);
         },
         [&] {
             if (::geteuid() == 0) ::setfsuid(0);
             ASSERT_TRUE(QFile::setPermissions(pk, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
         }},
    };
    for (const Fehler& f : fehler) {
        SCOPED_TRACE(f.was);
        testhilfe::schreibe(pk + QStringLiteral("/b.tif"), "x");
        mdi->Timer1_Timer();
        ASSERT_EQ(farbe(mdi), mainwindow::kPostkorbVoll);
        testhilfe::UiScript ui;
        f.an();
        ui.meldung(text, 0, QStringLiteral("Fehler"), vbCritical);
        for (int i = 0; i < 3; ++i) mdi->Timer1_Timer();
        EXPECT_EQ(farbe(mdi), mainwindow::kPostkorbVoll);
        f.aus();
        QFile::remove(pk + QStringLiteral("/b.tif"));
        mdi->Timer1_Timer();
        EXPECT_EQ(farbe(mdi), mainwindow::kLeistenfarbe);
        f.an();
        ui.meldung(text, 0, QStringLiteral("Fehler"), vbCritical);
        mdi->Timer1_Timer();
        mdi->Timer1_Timer();
        f.aus();
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(ui.meldungen().size(), 2u);
    }
}

// While a long work's dialog is up the poll opens no box: the ticks pass
// quietly and the problem comes once, right after the work has ended.
struct MeldungsZeitpunkt : testhilfe::UiScript {
    bool waehrendArbeit = false;
    int messageBox(const platform::ui::Meldung& m) override {
        if (platform::ui::langeArbeitLaeuft()) waehrendArbeit = true;
        return testhilfe::UiScript::messageBox(m);
    }
};

TEST_F(Hauptfensterstart, PostkorbAbfrageWartetAufLangeArbeit) {
    const QString pk = ordner.datei(QStringLiteral("Postkorb"));
    ASSERT_TRUE(QDir().mkpath(pk));
    auto* mdi = laden();
    ASSERT_TRUE(QDir(pk).removeRecursively());
    MeldungsZeitpunkt ui;
    ui.meldung(QStringLiteral("Problem mit dem Postkorb-Pfad"), 0, QStringLiteral("Fehler"));
    std::atomic<int> ticks{0};
    QObject::connect(mdi->timer1(), &QTimer::timeout, mdi, [&] { ++ticks; });
    mdi->timer1()->start(20);
    platform::ui::LangeArbeitOptionen o;
    o.eltern = mdi;
    platform::ui::langeArbeit(o, [&](platform::ui::Fortschritt&) {
        while (ticks < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    mdi->timer1()->stop();
    EXPECT_TRUE(ui.meldungen().empty());
    // The next tick shows it, however late a busy machine lets it come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.meldungen().empty(); }, 120000));
    EXPECT_FALSE(ui.waehrendArbeit);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(ui.meldungen().size(), 1u);
}

// A tick while the poll's own box is open does not stack a second box.
struct TickImDialog : testhilfe::UiScript {
    mainwindow::frmMDI* mdi = nullptr;
    int messageBox(const platform::ui::Meldung& m) override {
        if (mdi) std::exchange(mdi, nullptr)->Timer1_Timer();
        return testhilfe::UiScript::messageBox(m);
    }
};

TEST_F(Hauptfensterstart, PostkorbAbfrageEineMeldungZurZeit) {
    const QString pk = ordner.datei(QStringLiteral("Postkorb"));
    ASSERT_TRUE(QDir().mkpath(pk));
    auto* mdi = laden();
    ASSERT_TRUE(QDir(pk).removeRecursively());
    TickImDialog ui;
    ui.mdi = mdi;
    ui.meldung(QStringLiteral("Problem mit dem Postkorb-Pfad"), 0, QStringLiteral("Fehler"));
    mdi->Timer1_Timer();
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(ui.meldungen().size(), 1u);
}

// What a crashed run left in TEMP (pages, a mail viewer's copies) is gone
// once the main window has started, unless another program of the
// installation that is running (Flinkor, whose prepared document may lie
// there) holds TEMP.
TEST_F(Hauptfensterstart, StartRaeumtResteImTempAuf) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    const QString temp = ordner.datei(QStringLiteral("TEMP"));
    for (const bool daneben : {true, false}) {
        SCOPED_TRACE(daneben ? "neben einem Programm, das TEMP benutzt" : "allein");
        int zu[2] = {-1, -1}, von[2] = {-1, -1};
        pid_t anderes = -1;
        if (daneben) {
            ASSERT_EQ(::pipe(zu), 0);
            ASSERT_EQ(::pipe(von), 0);
            anderes = ::fork();
            if (anderes == 0) {
                // It starts as Flinkor does, and runs until told to end.
                core::Tempreste_entfernen();
                (void)!::write(von[1], "l", 1);
                char c;
                (void)!::read(zu[0], &c, 1);
                std::_Exit(0);
            }
            char c = 0;
            ASSERT_EQ(::read(von[0], &c, 1), 1);
        }
        // Files of the other program there, or a killed run's.
        ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("/Mail2-Anlagen")));
        testhilfe::schreibe(temp + QStringLiteral("/Bild1.JPG"), "seite");
        testhilfe::schreibe(temp + QStringLiteral("/Mail2-Anlagen/vertrag.pdf"), "%PDF");
        laden();
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(), !daneben);
        EXPECT_EQ(testhilfe::modus(temp), 0700);
        if (daneben) {
            (void)!::write(zu[1], "e", 1);
            int status = 0;
            EXPECT_EQ(::waitpid(anderes, &status, 0), anderes);
            for (int f : {zu[0], zu[1], von[0], von[1]}) ::close(f);
            core::globProgrammende.globUebergabeNr = 9;
            mainwindow::frmMDI_entladen();
            core::globProgrammende.globUebergabeNr = 0;
        }
    }
}

TEST_F(Hauptfensterstart, Programmende) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    auto* mdi = laden();
    const QString temp = core::tempOrdner();
    testhilfe::schreibe(temp + QStringLiteral("/eins.tif"), "1");
    testhilfe::schreibe(temp + QStringLiteral("/zwei.pdf"), "2");
    ASSERT_TRUE(QDir(temp).mkpath(QStringLiteral("sub")));
    core::globLupenbreite = 321;
    mainwindow::globTrefferAngedockt = true;

    const char* const optionen[] = {"Lupenbreite",       "Lupenhöhe",      "ZoomFaktor",       "Lupenstil",
                                    "Lupenform",         "SQLWildcards",   "Hintergrundfarbe", "Maximaltreffer",
                                    "Qualitätsfaktor",   "Bildformat",     "Farbtiefe",        "MailTrenner",
                                    "Volltexterkennung", "ErfassSplitter", "ZonaleOCR",        "Ausrichtung",
                                    "Vorschau",          "AutoText",       "NotizAutotext",    "PDFScannen"};
    auto geschrieben = [&] {
        QStringList l;
        for (const char* o : optionen)
            if (ini(QStringLiteral("frmMDI"), QString::fromUtf8(o)) != QLatin1String("?")) l << QString::fromUtf8(o);
        return l;
    };

    testhilfe::UiScript ui;
    // No: the window stays, nothing is written.
    ui.meldung(kBeenden, vbNo, QStringLiteral("Programmende"), vbExclamation);
    EXPECT_FALSE(mdi->close());
    EXPECT_TRUE(mdi->isVisible());
    EXPECT_EQ(geschrieben(), QStringList());
    EXPECT_EQ(QDir(temp).entryList(QDir::Files).size(), 2);
    {
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        auto rs = db.openRecordset(QStringLiteral("Bildanzeige"));
        EXPECT_FALSE(rs.recordCount() > 0 && rs.value(QStringLiteral("Trefferdocking")).toBool());
        db.close();
    }

    ui.meldung(kBeenden, vbYes);
    EXPECT_TRUE(mdi->close());
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(geschrieben().size(), 20) << geschrieben().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ini(QStringLiteral("frmMDI"), QStringLiteral("Lupenbreite")), QStringLiteral("321"));
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(temp + QStringLiteral("/sub")).exists());
    auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
    EXPECT_TRUE(db.openRecordset(QStringLiteral("Bildanzeige")).value(QStringLiteral("Trefferdocking")).toBool());
    db.close();

    // Hand-over 9 closes without asking; a missing central database does
    // not keep the work folder full.
    mainwindow::frmMDI_entladen();
    mainwindow::globTrefferAngedockt = false;
    mdi = laden();
    EXPECT_TRUE(finde<QAction>(mdi, QStringLiteral("Leiste(2)"))->isChecked());
    testhilfe::schreibe(temp + QStringLiteral("/drei.tif"), "3");
    ASSERT_TRUE(QFile::remove(core::verwaltungMdb()));
    core::globProgrammende.globUebergabeNr = 9;
    EXPECT_TRUE(mdi->close());
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
}

TEST_F(Hauptfensterstart, ZusatzmenueUndHilfeknopf) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    auto* mdi = laden();
    auto eintraege = [&] {
        QStringList l;
        for (QAction* a : finde<QMenu>(mdi, QStringLiteral("Zusatz_Main(0)"))->actions())
            l << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return l;
    };
    // No add-on rows: neither separator nor items.
    EXPECT_EQ(eintraege(), QStringList{QStringLiteral("Zusatzprogramme einbinden")});

    {
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        for (const char* n : {"Rechner", "Notizen", "Karten"})
            db.execute(QStringLiteral("INSERT INTO Zusatzmodule (Bezeichnung, Programm) VALUES (?, ?)"),
                       {QString::fromUtf8(n), QStringLiteral("/opt/") + QString::fromUtf8(n)});
        db.close();
    }
    core::globProgrammende.globUebergabeNr = 9;
    mainwindow::frmMDI_entladen();
    core::globProgrammende.globUebergabeNr = 0;
    mdi = laden();
    EXPECT_EQ(eintraege(),
              QStringList({QStringLiteral("Zusatzprogramme einbinden"), QStringLiteral("-"), QStringLiteral("Rechner"),
                           QStringLiteral("Notizen"), QStringLiteral("Karten")}));
    EXPECT_EQ(finde<QAction>(mdi, QStringLiteral("Zusatz(4)"))->text(), QStringLiteral("Notizen"));
    EXPECT_EQ(
        mainwindow::globZusatzprogramme,
        QStringList({QStringLiteral("/opt/Rechner"), QStringLiteral("/opt/Notizen"), QStringLiteral("/opt/Karten")}));

    // "Hilfe" keeps to the right edge: width - width of "Scannen" (825 twips
    // unless its caption needs more) - 150 twips.
    mdi->showNormal();
    mdi->resize(twipsZuPixel(15000), 400);
    QCoreApplication::processEvents();
    ASSERT_EQ(mdi->width(), twipsZuPixel(15000));
    const int scannen = finde<QToolButton>(mdi, QStringLiteral("xpButton6"))->width();
    EXPECT_GE(scannen, twipsZuPixel(825));
    EXPECT_EQ(finde<QToolButton>(mdi, QStringLiteral("xpButton16"))->x(),
              twipsZuPixel(15000) - scannen - twipsZuPixel(150));

    // "Twain": the source list comes up; whatever the machine offers, no box
    // comes from the availability test.
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("frmQuelleWaehlen"), [](QDialog& d) { d.reject(); });
    klicke(mdi, QStringLiteral("xpButton5"));
    EXPECT_EQ(mdi->TwainSitzungAktiv, mdi->RasterTwain && mdi->RasterTwain->SitzungAktiv());
}

// Menu pictures are found by the captions the numbered texts set; add-on
// items take their program's icon.
TEST_F(Hauptfensterstart, MenuebilderUndZusatzsymbole) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    const QString bild = ordner.datei(QStringLiteral("rechner.png"));
    QImage symbol(32, 32, QImage::Format_ARGB32);
    symbol.fill(Qt::red);
    ASSERT_TRUE(symbol.save(bild));
    {
        auto db = platform::dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        db.execute(QStringLiteral("INSERT INTO Zusatzmodule (Bezeichnung, Programm) VALUES (?, ?)"),
                   {QStringLiteral("Rechner"), bild});
        db.execute(QStringLiteral("INSERT INTO Zusatzmodule (Bezeichnung, Programm) VALUES (?, ?)"),
                   {QStringLiteral("Ohne"), QStringLiteral("/opt/ohne-symbol")});
        db.close();
    }
    auto* mdi = laden();
    const std::pair<const char*, int> tabelle[] = {
        {"mnuHelp(0)", 18},   {"mnuHelp(1)", 9},   {"mnuFile(0)", 1},     {"mnuFile(1)", 2},     {"mnuFile(3)", 3},
        {"mnuFile(5)", 4},    {"mnuEdit(0)", 6},   {"mnuEdit(2)", 5},     {"mnuEdit(3)", 10},    {"mnuEdit(5)", 7},
        {"admin(0)", 8},      {"mnuHelp(3)", 19},  {"statistik(1)", 12},  {"uberlappen(1)", 13}, {"hoizon(2)", 14},
        {"vertikal(3)", 15},  {"anordnen(4)", 17}, {"schliessen(5)", 16}, {"statistik(2)", 3},   {"statistik(5)", 20},
        {"statistik(3)", 21}, {"admin(1)", 22},    {"admin(3)", 23},      {"Brevio(1)", 40},     {"Zusatz(1)", 29},
        {"admin(7)", 30},     {"admin(5)", 31},    {"admin(6)", 32},      {"Brevio(2)", 39},     {"admin(8)", 38},
        {"mnuHelp(5)", 37},   {"admin(9)", 45},    {"admin(10)", 41},
    };
    for (const auto& [name, nummer] : tabelle) {
        SCOPED_TRACE(name);
        QAction* a = finde<QAction>(mdi, QString::fromLatin1(name));
        EXPECT_EQ(a->property("Bildnummer").toInt(), nummer);
        EXPECT_FALSE(a->icon().isNull());
    }
    const QImage gezeigt = finde<QAction>(mdi, QStringLiteral("Zusatz(3)"))->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(gezeigt.isNull());
    EXPECT_EQ(gezeigt.convertToFormat(QImage::Format_ARGB32).pixel(8, 8), QColor(Qt::red).rgba());
    EXPECT_TRUE(finde<QAction>(mdi, QStringLiteral("Zusatz(4)"))->icon().isNull());
}

// Run under a window manager as well (Fenstermanager* in tests/CMakeLists.txt).
class FenstermanagerHauptfenster : public Hauptfensterstart {};

// The tip of the day at the start stands in the middle of the main window,
// which opens maximised (a window manager maximises it only after it shows).
TEST_F(FenstermanagerHauptfenster, TippDesTagesInDerMitte) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    testhilfe::schreibe(ordner.datei(QStringLiteral("tips.tip")), QByteArray("Erster Tipp.\r\n"));
    QPoint mitte, soll;
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("frmTipps"), [&](QDialog& d) {
        mitte = d.frameGeometry().center();
        soll = d.screen()->availableGeometry().center();
        klicke(&d, QStringLiteral("cmdOK"));
    });
    laden();
    EXPECT_FALSE(ui.offen());
    EXPECT_LE((mitte - soll).manhattanLength(), 40)
        << mitte.x() << "," << mitte.y() << " statt " << soll.x() << "," << soll.y();
}

// The archive chooser belongs to the main window and stands in its middle
// (not above it); the inbox chooser as well. Both keep their size.
TEST_F(FenstermanagerHauptfenster, AuswahlfensterInDerMitteDesHauptfensters) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    auto* mdi = laden();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Framed and maximised by the window manager, as a user finds it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return mdi->frameGeometry() != mdi->geometry() &&
                       mdi->frameGeometry().width() >= mdi->screen()->availableGeometry().width();
            },
            testhilfe::kLangeWarten));
    }
    // Windows earlier tests left open would move a new one on by a step.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != mdi && w->isVisible()) w->hide();
    core::globRechtSuchen = true;
    struct Fall {
        const char* knopf;
        const char* fenster;
        const char* abbruch;
    } faelle[] = {{"xpButton2", "DBAuswahl", "xpButton1"}, {"xpButton4", "Postkorb", "xpButton2"}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.fenster);
        QWidget* eltern = nullptr;
        QRect rahmen;
        QSize kleinst, groesst;
        testhilfe::UiScript ui;
        ui.dialog(QString::fromLatin1(f.fenster), [&](QDialog& d) {
            eltern = d.parentWidget();
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return d.frameGeometry() != d.geometry(); }, testhilfe::kLangeWarten));
            }
            rahmen = d.frameGeometry();
            kleinst = d.minimumSize();
            groesst = d.maximumSize();
            klicke(&d, QString::fromLatin1(f.abbruch));
        });
        klicke(mdi, QString::fromLatin1(f.knopf));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(eltern, mdi);
        const QPoint mitte = rahmen.center(), soll = mdi->frameGeometry().center();
        EXPECT_LE((mitte - soll).manhattanLength(), 8)
            << mitte.x() << "," << mitte.y() << " statt " << soll.x() << "," << soll.y();
        EXPECT_EQ(kleinst, groesst);
    }
}

// Tips of the day: shown at start from the tip file, one after the other;
// the start-up choice and the next tip are kept.
TEST_F(Hauptfensterstart, TippsDesTages) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    // An old tip file in Windows-1252, with a comment and a blank line.
    testhilfe::schreibe(ordner.datei(QStringLiteral("tips.tip")), QByteArray("; Tipps\r\nErster Tipp: F\xfc"
                                                                             "nf Seiten.\r\n\r\nZweiter Tipp.\r\n"));
    QStringList gezeigt;
    auto tipp = [&](bool weiter, bool beimStart) {
        return [&gezeigt, weiter, beimStart](QDialog& d) {
            gezeigt << finde<QLabel>(&d, QStringLiteral("lblTipp"))->text();
            if (weiter) {
                klicke(&d, QStringLiteral("cmdNextTip"));
                gezeigt << finde<QLabel>(&d, QStringLiteral("lblTipp"))->text();
            }
            finde<QCheckBox>(&d, QStringLiteral("chkLoadTipsAtStartup"))->setChecked(beimStart);
            klicke(&d, QStringLiteral("cmdOK"));
        };
    };
    auto neuLaden = [&] {
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
        return laden();
    };
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("frmTipps"), tipp(true, true));
        laden();
        EXPECT_FALSE(ui.offen());
    }
    EXPECT_EQ(gezeigt, QStringList({QStringLiteral("Erster Tipp: Fünf Seiten."), QStringLiteral("Zweiter Tipp.")}));
    gezeigt.clear();
    {
        // The next start goes on after the last tip shown, round to the first.
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("frmTipps"), tipp(false, false));
        neuLaden();
        EXPECT_FALSE(ui.offen());
    }
    EXPECT_EQ(gezeigt, QStringList{QStringLiteral("Erster Tipp: Fünf Seiten.")});
    gezeigt.clear();
    // Switched off: the start shows none (an unexpected dialog would fail);
    // the help menu still does.
    auto* mdi = neuLaden();
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("frmTipps"), tipp(false, false));
    finde<QAction>(mdi, QStringLiteral("mnuHelp(3)"))->trigger();
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(gezeigt, QStringList{QStringLiteral("Zweiter Tipp.")});
}

// The guard of the archive commands: the chooser is answered by a script
// that stands in for the user's choice (or cancel).
class Hauptfensterbefehle : public Hauptfensterstart {
protected:
    void SetUp() override {
        Hauptfensterstart::SetUp();
        ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
        mdi = laden();
        core::globRechtSuchen = core::globRechtErfassen = core::globRechtAdministrator = true;
        core::globBenutzerDBs = QStringLiteral("ARCHIV2\r\nPOST\r\n");
        archivdatei = ordner.datei(QStringLiteral("post.mdb"));
        testhilfe::schreibe(archivdatei, "x");
        mainwindow::globOutlookVorhanden = true;
    }
    void TearDown() override {
        mainwindow::globOutlookVorhanden = false;
        core::Fenster_abmelden();
        Hauptfensterstart::TearDown();
    }
    // The chooser confirms the archive that is current.
    static testhilfe::UiScript& bestaetigen(testhilfe::UiScript& ui) {
        return ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) {
            core::globAuswahlAbgebrochen = false;
            d.accept();
        });
    }
    mainwindow::frmMDI* mdi = nullptr;
    QString archivdatei;
};

TEST_F(Hauptfensterbefehle, Pruefreihenfolge) {
    const QString kZugriff = QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank.");
    const QString kDatei = QStringLiteral("Die Datenbankdatei wurde nicht gefunden.");
    const QString kMailErf = QStringLiteral("Bei Mailarchiven können keine Daten erfasst werden.");
    const QString kVolltext = QStringLiteral("Volltextsuche ist bei Mail-Archiven nicht erforderlich.\r\n");
    const QString kSchutz = QStringLiteral("Es können keine Daten hinzugefügt werden.");
    struct Fall {
        const char* was;
        Archivbefehl befehl;
        bool abbrechen;
        const char* name;
        const char* typ;
        bool schreibgeschuetzt;
        bool dateiDa;
        QString meldung;  // empty: none
        QString titel;
        bool erlaubt;
    };
    const Fall faelle[] = {
        {"Suchen ok", Archivbefehl::Suchen, false, "POST", "Normal", false, true, {}, {}, true},
        {"Suchen Teilname", Archivbefehl::Suchen, false, "ARCHIV", "Normal", false, true, kZugriff,
         QStringLiteral("Zugriff verweigert"), false},
        {"Suchen Datei fehlt", Archivbefehl::Suchen, false, "POST", "Normal", false, false, kDatei,
         QStringLiteral("Datei nicht gefunden!"), false},
        {"Suchen Abbruch vor Liste", Archivbefehl::Suchen, true, "ARCHIV", "Normal", false, true, {}, {}, false},
        // A cancelled chooser ends every command before any other check.
        {"Volltext Abbruch", Archivbefehl::Volltext, true, "ARCHIV", "Normal", false, true, {}, {}, false},
        {"Ändern Abbruch", Archivbefehl::Aendern, true, "ARCHIV", "Mail", true, false, {}, {}, false},
        {"Export Abbruch", Archivbefehl::Export, true, "ARCHIV", "Normal", false, false, {}, {}, false},
        {"Outlook Abbruch", Archivbefehl::Outlook, true, "ARCHIV", "Normal", false, true, {}, {}, false},
        {"Volltext Extern", Archivbefehl::Volltext, false, "POST", "Extern", false, true, {}, {}, true},
        {"Volltext Mail", Archivbefehl::Volltext, false, "POST", "MailExtern", false, true, kVolltext,
         QStringLiteral("Volltextsuche nicht möglich"), false},
        {"Erfassen Mail Abbruch", Archivbefehl::Erfassen, true, "POST", "Mail", false, true, {}, {}, false},
        {"Erfassen Mail", Archivbefehl::Erfassen, false, "POST", "Mail", false, true, kMailErf,
         QStringLiteral("Hinweis"), false},
        {"Erfassen Abbruch", Archivbefehl::Erfassen, true, "POST", "Normal", false, true, {}, {}, false},
        {"Erfassen schreibgeschützt", Archivbefehl::Erfassen, false, "POST", "Normal", true, true, kSchutz,
         QStringLiteral("Datenbank schreibgeschützt"), false},
        {"Erfassen ok", Archivbefehl::Erfassen, false, "POST", "Extern", false, true, {}, {}, true},
        {"Ändern Mail", Archivbefehl::Aendern, false, "POST", "Mail", false, true,
         QStringLiteral("Mailarchive können nicht mehr geändert werden. "), QStringLiteral("Abbruch"), false},
        {"Ändern schreibgeschützt", Archivbefehl::Aendern, false, "POST", "Normal", true, true,
         QStringLiteral("können Datensätze nicht geändert werden. "), QStringLiteral("Abbruch"), false},
        {"Export Datei fehlt", Archivbefehl::Export, false, "POST", "Normal", false, false, kDatei,
         QStringLiteral("Datei nicht gefunden!"), false},
        {"Outlook Normal", Archivbefehl::Outlook, false, "POST", "Normal", false, true,
         QStringLiteral("Mails können nur in Mailarchiven archiviert werden."), QStringLiteral("Fehler"), false},
        {"Outlook Mail", Archivbefehl::Outlook, false, "POST", "Mail", false, true, {}, {}, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // The archive current before the chooser opens.
        core::globDBName = QString::fromUtf8(f.name);
        core::globDatenbanktyp = QString::fromUtf8(f.typ);
        core::globSchreibgeschuetzt = f.schreibgeschuetzt;
        core::globDBDatei = f.dateiDa ? archivdatei : ordner.datei(QStringLiteral("fehlt.mdb"));
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("DBAuswahl"), [&](QDialog& d) {
            if (f.abbrechen) {
                klicke(&d, QStringLiteral("xpButton1"));
            } else {
                // Stands for a confirmed row of the same archive.
                core::globAuswahlAbgebrochen = false;
                d.accept();
            }
        });
        if (!f.meldung.isEmpty()) ui.meldung(f.meldung, 0, f.titel, vbExclamation);
        EXPECT_EQ(mdi->Archivbefehl_pruefen(f.befehl), f.erlaubt);
        EXPECT_FALSE(ui.offen());
    }
}

// Each command as the user starts it, from its tool-bar button or menu item.
TEST_F(Hauptfensterbefehle, WerkzeugleisteUndMenue) {
    const QString kRecht = QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion.");
    const QString kZugriff = QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank.");
    const QString kDatei =
        QStringLiteral("Die Datenbankdatei wurde nicht gefunden. Bitte neu suchen und registrieren.");
    const QString kMailErf = QStringLiteral(
        "Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.\r\n"
        "Bei Mailarchiven können keine Daten erfasst werden.");
    const QString kVolltext = QStringLiteral(
        "Volltextsuche ist bei Mail-Archiven nicht erforderlich.\r\n"
        "Sie können bei Mails über den gesamten Text mit\r\n"
        "der normalen Suchfunktion suchen.");
    const QString kSchutz = QStringLiteral(
        "Die ausgewählte Datenbank ist schreibgeschützt.\r\n"
        "Sie befindet sich möglicherweise auf CD-ROM oder DVD.\r\n"
        "Es können keine Daten hinzugefügt werden.");
    const QString kAendernSchutz =
        QStringLiteral("Bei schreibgeschützten Archiven (CD/DVD) können Datensätze nicht geändert werden. ");
    const QString kMailSchutz =
        QStringLiteral("Bei schreibgeschützten Mailarchiven (CD/DVD) können keine Daten hinzugefügt werden. ");
    const QString kKeinMail = QStringLiteral(
        "Mails können nur in Mailarchiven archiviert werden.\r\n"
        "Bitte wählen Sie ein anderes Archiv aus.");
    const QString kUser = QStringLiteral("User-Status"), kVerweigert = QStringLiteral("Zugriff verweigert"),
                  kNichtGefunden = QStringLiteral("Datei nicht gefunden!"), kAbbruch = QStringLiteral("Abbruch");
    struct Fall {
        const char* steuerung;  // button or menu item
        bool recht;
        bool abbrechen;
        const char* name;
        const char* typ;
        bool schreibgeschuetzt;
        bool dateiDa;
        QString meldung;  // empty: none
        QString titel;
        int icon;
    };
    const int kAus = vbExclamation, kInfo = vbInformation;
    // The export runs its guard once its window is there.
    core::Fenster_registrieren(QStringLiteral("frmExport"), [] { return true; });
    const Fall faelle[] = {
        {"xpButton2", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"xpButton2", true, false, "POST", "Normal", true, true, {}, {}, 0},
        {"xpButton2", true, false, "ARCHIV", "Normal", false, false, kZugriff, kVerweigert, kAus},
        {"xpButton2", true, false, "POST", "Mail", false, false, kDatei, kNichtGefunden, kAus},
        {"xpButton21", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"xpButton21", true, false, "POST", "Mail", false, false, kDatei, kNichtGefunden, kAus},
        {"xpButton21", true, false, "POST", "Mail", true, true, kVolltext,
         QStringLiteral("Volltextsuche nicht möglich"), kAus},
        {"xpButton21", true, true, "POST", "Mail", false, true, {}, {}, 0},
        {"xpButton3", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"xpButton3", true, false, "ARCHIV", "Mail", true, false, kZugriff, kVerweigert, kAus},
        {"xpButton3", true, false, "POST", "Mail", true, false, kMailErf, QStringLiteral("Hinweis"), kAus},
        {"xpButton3", true, false, "POST", "Normal", true, false, kDatei, kNichtGefunden, kAus},
        {"xpButton3", true, false, "POST", "Normal", true, true, kSchutz, QStringLiteral("Datenbank schreibgeschützt"),
         kAus},
        {"mnuFile(3)", true, false, "POST", "Normal", false, true, {}, {}, 0},
        {"statistik(2)", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"statistik(2)", true, true, "POST", "Mail", true, true, {}, {}, 0},
        {"statistik(2)", true, false, "POST", "Normal", true, false, kDatei, kNichtGefunden, kAus},
        {"statistik(2)", true, false, "POST", "Mail", true, true, kAendernSchutz, kAbbruch, kAus},
        {"admin(8)", false, false, "POST", "Normal", false, true, kRecht, kUser, kInfo},
        {"admin(8)", true, false, "POST", "Mail", true, true, {}, {}, 0},
        {"admin(8)", true, true, "ARCHIV", "Normal", false, true, {}, {}, 0},  // cancel comes first
        {"Brevio(2)", true, true, "POST", "Normal", false, true, {}, {}, 0},
        {"Brevio(2)", true, false, "ARCHIV", "Mail", false, true, kZugriff, kVerweigert, kAus},
        {"Brevio(2)", true, false, "POST", "Normal", true, false, kKeinMail, QStringLiteral("Fehler"), kAus},
        {"Brevio(2)", true, false, "POST", "MailExtern", true, false, kMailSchutz, kAbbruch, kAus},
        {"Brevio(2)", true, false, "POST", "Mail", false, false, {}, {}, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.steuerung << " recht=" << f.recht << " abbrechen=" << f.abbrechen << " "
                                        << f.name << " " << f.typ << " ro=" << f.schreibgeschuetzt
                                        << " datei=" << f.dateiDa);
        core::globRechtSuchen = core::globRechtErfassen = core::globRechtAdministrator = f.recht;
        core::globDBName = QString::fromUtf8(f.name);
        core::globDatenbanktyp = QString::fromUtf8(f.typ);
        core::globSchreibgeschuetzt = f.schreibgeschuetzt;
        core::globDBDatei = f.dateiDa ? archivdatei : ordner.datei(QStringLiteral("fehlt.mdb"));
        testhilfe::UiScript ui;
        // Without the right the chooser never opens (an unexpected dialog fails).
        if (f.recht) {
            ui.dialog(QStringLiteral("DBAuswahl"), [&](QDialog& d) {
                if (f.abbrechen) {
                    klicke(&d, QStringLiteral("xpButton1"));
                } else {
                    core::globAuswahlAbgebrochen = false;
                    d.accept();
                }
            });
        }
        if (!f.meldung.isEmpty()) ui.meldung(f.meldung, 0, f.titel, f.icon);
        const QString name = QString::fromUtf8(f.steuerung);
        if (name.startsWith(QLatin1String("xpButton")))
            klicke(mdi, name);
        else
            finde<QAction>(mdi, name)->trigger();
        EXPECT_FALSE(ui.offen());
        // The refusal is the whole text, not only a part of it.
        QStringList texte;
        for (const auto& m : ui.meldungen()) texte << m.text;
        EXPECT_EQ(texte, f.meldung.isEmpty() ? QStringList() : QStringList{f.meldung});
    }
}

TEST_F(Hauptfensterbefehle, OhneRechtOderOutlookKeineAuswahl) {
    const QString kRecht = QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion.");
    core::globRechtSuchen = false;
    core::globRechtErstellen = false;
    mainwindow::globOutlookVorhanden = false;
    testhilfe::UiScript ui;
    ui.meldung(kRecht, 0, QStringLiteral("User-Status"), vbInformation)
        .meldung(kRecht, 0, QStringLiteral("User-Status"), vbInformation)
        .meldung(kRecht, 0, QStringLiteral("User-Status"), vbInformation);
    klicke(mdi, QStringLiteral("xpButton2"));
    klicke(mdi, QStringLiteral("xpButton21"));
    klicke(mdi, QStringLiteral("xpButton17"));
    EXPECT_FALSE(ui.offen());

    core::globRechtErstellen = true;
    const QString kOutlook =
        QStringLiteral("Der Mailspeicher wurde nicht gefunden. Mailarchivierung ist nicht möglich!");
    ui.meldung(kOutlook, 0, QStringLiteral("Abbruch"), vbExclamation)
        .meldung(kOutlook, 0, QStringLiteral("Abbruch"), vbExclamation);
    klicke(mdi, QStringLiteral("xpButton17"));
    EXPECT_FALSE(mdi->Archivbefehl_pruefen(Archivbefehl::Outlook));
    EXPECT_FALSE(ui.offen());
}

// After its guard each command opens the window its subsystem registered.
TEST_F(Hauptfensterbefehle, OeffnetRegistrierteFenster) {
    QStringList geoeffnet;
    for (const char* n : {"Suchen", "frmVolltext", "frmTwainScan", "frmWiedervorlage", "MailDB", "StartBrevio",
                          "frmExport", "Dateien_schliessen"})
        core::Fenster_registrieren(QString::fromLatin1(n), [&geoeffnet, n] {
            geoeffnet << QString::fromLatin1(n);
            return true;
        });
    core::globRechtErstellen = true;
    core::globDBName = QStringLiteral("POST");
    core::globDBDatei = archivdatei;
    core::globSchreibgeschuetzt = false;
    struct Fall {
        const char* steuerung;
        const char* typ;
        QStringList erwartet;
    };
    const Fall faelle[] = {
        {"xpButton2", "Normal", {QStringLiteral("Suchen")}},
        {"statistik(2)", "Normal", {QStringLiteral("Suchen")}},
        {"xpButton21", "Extern", {QStringLiteral("frmVolltext")}},
        {"admin(8)", "Normal", {QStringLiteral("frmExport")}},
        {"Brevio(2)", "Mail", {QStringLiteral("StartBrevio")}},
        {"xpButton17", "Normal", {QStringLiteral("MailDB")}},
        {"xpButton6", "Normal", {QStringLiteral("frmTwainScan")}},
        {"mnuEdit(0)", "Normal", {QStringLiteral("frmTwainScan")}},
        {"xpButton26", "Normal", {QStringLiteral("frmWiedervorlage")}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.steuerung);
        geoeffnet.clear();
        core::globDatenbanktyp = QString::fromUtf8(f.typ);
        testhilfe::UiScript ui;
        const QString name = QString::fromUtf8(f.steuerung);
        // The commands without an archive open no chooser.
        if (!QStringList{QStringLiteral("xpButton17"), QStringLiteral("xpButton6"), QStringLiteral("mnuEdit(0)"),
                         QStringLiteral("xpButton26")}
                 .contains(name))
            bestaetigen(ui);
        if (name.startsWith(QLatin1String("xpButton")))
            klicke(mdi, name);
        else
            finde<QAction>(mdi, name)->trigger();
        EXPECT_EQ(geoeffnet, f.erwartet);
    }
    // Not registered: the command ends quietly after its guard.
    core::Fenster_abmelden();
    testhilfe::UiScript ui;
    bestaetigen(ui);
    klicke(mdi, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());
}

// "Erfassen" with an empty inbox asks whether to end; Yes closes the form.
TEST_F(Hauptfensterbefehle, ErfassenMitLeeremPostkorb) {
    const QString kFrage = QStringLiteral(
        "Es befindet sich kein weiteres Dokument im Postkorb.\rSoll die Erfassung "
        "beendet werden?");
    bool dateienGeschlossen = false;
    core::Fenster_registrieren(QStringLiteral("Dateien_schliessen"), [&] {
        dateienGeschlossen = true;
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("Bildanzeige"), [this] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("Bildanzeige"));
        core::Fensterart_anmelden(*w, core::Fensterart::Erfassung);
        mdi->mdiArea()->addSubWindow(w)->show();
        return true;
    });
    core::globDBName = QStringLiteral("POST");
    core::globDBDatei = archivdatei;
    core::globDatenbanktyp = QStringLiteral("Normal");
    core::globSchreibgeschuetzt = false;
    auto formOffen = [this] {
        for (QMdiSubWindow* w : mdi->mdiArea()->subWindowList())
            if (w->widget() && w->widget()->objectName() == QLatin1String("Bildanzeige")) return true;
        return false;
    };
    for (const bool ja : {false, true}) {
        SCOPED_TRACE(ja);
        dateienGeschlossen = false;
        mainwindow::globDokumentGeladen = false;
        testhilfe::UiScript ui;
        bestaetigen(ui).meldung(kFrage, ja ? vbYes : vbNo, QStringLiteral("Erfassung beenden?"), vbExclamation);
        klicke(mdi, QStringLiteral("xpButton3"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(formOffen(), !ja);
        EXPECT_EQ(dateienGeschlossen, ja);
    }
    // A document on show: no question.
    mainwindow::globDokumentGeladen = true;
    testhilfe::UiScript ui;
    bestaetigen(ui);
    klicke(mdi, QStringLiteral("xpButton3"));
    EXPECT_FALSE(ui.offen());
    mainwindow::globDokumentGeladen = false;
}

// The "Ansicht" items as a user clicks them: the tool bar goes and comes
// back, docking flips and moves an open list at once, the start window and
// the preview are written; docking and the start window survive a restart,
// and the about box shown then has a readable OK.
TEST_F(Hauptfensterstart, AnsichtMenueWirktUndBleibt) {
    ASSERT_TRUE(QDir().mkpath(ordner.datei(QStringLiteral("Postkorb"))));
    auto* mdi = laden();
    int angedockt = 0;
    core::Fenster_registrieren(QStringLiteral("Trefferliste_andocken"), [&] { return ++angedockt > 0; });
    auto* leiste = finde<QAction>(mdi, QStringLiteral("Leiste(1)"));
    auto* picture1 = finde<QWidget>(mdi, QStringLiteral("Picture1"));
    ASSERT_TRUE(picture1->isVisible());
    for (const bool sichtbar : {false, true}) {
        leiste->trigger();
        EXPECT_EQ(picture1->isVisible(), sichtbar);
        EXPECT_EQ(leiste->isChecked(), sichtbar);
    }
    finde<QAction>(mdi, QStringLiteral("Leiste(2)"))->trigger();
    EXPECT_TRUE(mainwindow::globTrefferAngedockt);
    EXPECT_EQ(angedockt, 1);
    auto* start = finde<QAction>(mdi, QStringLiteral("Leiste(3)"));
    ASSERT_FALSE(start->isChecked());
    start->trigger();
    EXPECT_EQ(ini(QStringLiteral("frmMDI"), QStringLiteral("SplashScreen")), QStringLiteral("1"));
    finde<QAction>(mdi, QStringLiteral("Leiste(4)"))->trigger();
    EXPECT_EQ(core::globVorschau, 1);
    EXPECT_EQ(ini(QStringLiteral("frmMDI"), QStringLiteral("Vorschau")), QStringLiteral("1"));

    core::globProgrammende.globUebergabeNr = 9;
    EXPECT_TRUE(mdi->close());
    mainwindow::frmMDI_entladen();
    core::Fenster_abmelden();
    core::globProgrammende.globUebergabeNr = 0;
    mainwindow::globTrefferAngedockt = false;
    testhilfe::UiScript ui;
    bool info = false;
    ui.dialog(QStringLiteral("Info"), [&](QDialog& d) {
        info = true;
        auto* ok = finde<QPushButton>(&d, QStringLiteral("xpButton1"));
        EXPECT_NE(ok->palette().color(QPalette::ButtonText), ok->palette().color(QPalette::Button));
        klicke(&d, QStringLiteral("xpButton1"));
    });
    mdi = laden();
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(info);
    EXPECT_TRUE(finde<QAction>(mdi, QStringLiteral("Leiste(2)"))->isChecked());
    EXPECT_TRUE(finde<QAction>(mdi, QStringLiteral("Leiste(3)"))->isChecked());
}

// The "Fenster" menu lists the open child windows; choosing one activates
// it. (Every menu item is walked with the program's windows in tests/app.)
TEST_F(Hauptfensterbefehle, FenstermenueListetDieKinder) {
    QMdiArea* bereich = mdi->mdiArea();
    auto zweiFenster = [&] {
        QList<QMdiSubWindow*> l;
        for (int i = 0; i < 2; ++i) {
            auto* w = new QWidget;
            QMdiSubWindow* sub = bereich->addSubWindow(w);
            sub->setWindowTitle(QStringLiteral("Kind %1").arg(i));
            sub->show();
            l << sub;
        }
        QCoreApplication::processEvents();
        return l;
    };
    const auto l = zweiFenster();
    bereich->setActiveSubWindow(l[0]);
    QMenu* fenster = finde<QMenu>(mdi, QStringLiteral("mnuFensterliste"));
    emit fenster->aboutToShow();
    QStringList liste;
    for (QAction* a : fenster->actions())
        if (a->property("fensterliste").toBool() && !a->isSeparator()) liste << a->text();
    EXPECT_EQ(liste, QStringList({QStringLiteral("&1 Kind 0"), QStringLiteral("&2 Kind 1")}));
    for (QAction* a : fenster->actions())
        if (a->text() == QLatin1String("&2 Kind 1")) a->trigger();
    EXPECT_EQ(bereich->activeSubWindow(), l[1]);
}

}  // namespace
