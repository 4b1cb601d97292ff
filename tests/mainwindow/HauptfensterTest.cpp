// The main window's start, its inbox check, its end and its menus.
#include "Hauptfensterfixture.h"

using namespace hauptfenstertest;

namespace {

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

}  // namespace
