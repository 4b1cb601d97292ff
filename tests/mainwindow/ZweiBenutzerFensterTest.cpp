// A desk whose user may only read an archive of a shared group folder (its
// files 0644 of another account) is refused by every window that would
// write it, before the window works on the archive: the user never types
// into a window whose save then fails. The desk is a real child process of
// its own user (this test program started again under that user's ID; the
// test runs as root and is skipped otherwise).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archives/DBAuswahl.h"
#include "archives/Erstellen.h"
#include "archives/Fensteranmeldung.h"
#include "archives/Registrierung.h"
#include "archives/Testarchiv.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Ui.h"
#include "quickarchive/Flinkor.h"
#include "quickarchive/Schnellablage.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testarchiv::kKennwort;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

constexpr uid_t kEigner = 61244, kLeser = 61245;
constexpr gid_t kGruppe = 61246;
// Set for the child: the archive's database file.
constexpr const char* kKindArchiv = "ZWEIBENUTZERFENSTER_ARCHIV";

void rechteSetzen(const QString& pfad, uid_t u, gid_t g, mode_t m) {
    const QByteArray n = QFile::encodeName(pfad);
    ASSERT_EQ(::chown(n.constData(), u, g), 0) << qPrintable(pfad);
    ASSERT_EQ(::chmod(n.constData(), m), 0) << qPrintable(pfad);
}

// The owner made the archive; its files are the owner's, 0644, in a folder
// the group may write.
TEST(ZweiBenutzerFenster, NurLesenderWirdVorJedemSchreibendenFensterAbgewiesen) {
    if (::geteuid() != 0) GTEST_SKIP() << "nur als root: das Kind läuft unter einem eigenen Benutzer";
    if (::getpwuid(kEigner) || ::getpwuid(kLeser) || ::getgrgid(kGruppe))
        GTEST_SKIP() << "die Benutzer- und Gruppennummern der Prüfung sind vergeben";
    QTemporaryDir basis;
    ASSERT_TRUE(basis.isValid());
    rechteSetzen(basis.path(), 0, 0, 0755);
    const QString gemeinsam = basis.filePath(QStringLiteral("gemeinsam"));
    const QString heim = basis.filePath(QStringLiteral("leser"));
    ASSERT_TRUE(QDir().mkdir(gemeinsam) && QDir().mkdir(heim));
    rechteSetzen(heim, kLeser, kGruppe, 0700);
    QString datei;
    {
        testarchiv::Installation eigner;
        archives::Archivanlage a;
        a.ort = gemeinsam;
        a.name = QStringLiteral("Gruppe");
        a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 30}};
        archives::Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        const QString ordner = archives::archivOrdner(gemeinsam, a.name);
        datei = archives::archivDatei(ordner, a.name);
        rechteSetzen(gemeinsam, 0, kGruppe, 02775);
        rechteSetzen(ordner, kEigner, kGruppe, 02775);
        for (const QFileInfo& f : QDir(ordner).entryInfoList(QDir::Files | QDir::Hidden))
            rechteSetzen(f.absoluteFilePath(), kEigner, kGruppe, 0644);
    }
    const QString ordner = QFileInfo(datei).absolutePath();
    const QStringList vorher = QDir(ordner).entryList(QDir::Files | QDir::Hidden);
    const QByteArray mdb = testhilfe::lies(datei);

    QProcess kind;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kKindArchiv), datei);
    env.insert(QStringLiteral("HOME"), heim);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), heim);
    kind.setProcessEnvironment(env);
    kind.setProcessChannelMode(QProcess::MergedChannels);
    kind.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=ZweiBenutzerFenster.AlsLeser")});
    ASSERT_TRUE(kind.waitForStarted(-1));
    // As long as the machine takes: the test's own time-out ends a hang.
    kind.waitForFinished(-1);
    const QString ausgabe = QString::fromLocal8Bit(kind.readAll());
    EXPECT_EQ(kind.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kind.exitCode(), 0) << qPrintable(ausgabe);
    EXPECT_TRUE(ausgabe.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(ausgabe);
    EXPECT_FALSE(ausgabe.contains(QLatin1String("SKIPPED"))) << qPrintable(ausgabe);
    // The desk that may only read changed nothing and made no side file.
    EXPECT_EQ(QDir(ordner).entryList(QDir::Files | QDir::Hidden), vorher);
    EXPECT_EQ(testhilfe::lies(datei), mdb);
}

// The child's part, as the reader: each window is opened the user's way.
TEST(ZweiBenutzerFenster, AlsLeser) {
    const QString datei = qEnvironmentVariable(kKindArchiv);
    if (datei.isEmpty()) GTEST_SKIP() << "läuft nur als Kind von NurLesenderWirdVorJedemSchreibendenFensterAbgewiesen";
    const gid_t gruppen[] = {kGruppe};
    ASSERT_EQ(::setgroups(1, gruppen), 0);
    ASSERT_EQ(::setgid(kGruppe), 0);
    ASSERT_EQ(::setuid(kLeser), 0);
    ASSERT_TRUE(archives::fSchreibgeschuetzt(datei));
    const QString grund = QStringLiteral("\r\nIhnen fehlt die Schreibberechtigung für die Datei '%1'.").arg(datei);

    testarchiv::Installation inst;
    ASSERT_TRUE(QDir().mkpath(inst.datei(QStringLiteral("Postkorb"))));
    // Flinkor's prepared document, where it looks by default.
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + QStringLiteral("/temp")));
    testhilfe::schreibe(QDir::homePath() + QStringLiteral("/temp/Archivdatei.doc"), "Dokument");
    archives::Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, QFileInfo(datei).absolutePath(),
                                     QStringLiteral("GRUPPE"), QStringLiteral("Normal"));
    archives::Fenster_anmelden();
    // The windows of the capture and of the hit list: opened only past the refusal.
    QStringList geoeffnet;
    for (const char* n : {"Bildanzeige", "Suchen"})
        core::Fenster_registrieren(QString::fromLatin1(n), [&geoeffnet, n] {
            geoeffnet << QString::fromLatin1(n);
            return true;
        });
    core::globProgrammende.globUebergabeNr = 0;
    core::globBenutzerID = QStringLiteral("Admin");
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->zeigen();
    core::globRechtSuchen = core::globRechtErfassen = core::globRechtAdministrator = true;
    core::globBenutzerDBs = QStringLiteral("GRUPPE\r\n");

    const auto zeileWaehlen = [](QDialog& d, const char* grid, int spalte) {
        auto* g = finde<platform::grid::DataGrid>(&d, QString::fromLatin1(grid));
        for (long r = 1; r <= g->Rows(); ++r)
            if (g->text(r, spalte) == QLatin1String("GRUPPE")) g->setRow(r);
        EXPECT_EQ(g->text(g->Row(), spalte), QStringLiteral("GRUPPE"));
    };
    // How each window is opened: `fenster` queues the steps in its form (a
    // modal one), `ausloesen` starts it the user's way and says whether the
    // window got to work on the archive.
    struct Fenster {
        const char* was;
        std::function<void(testhilfe::UiScript&, bool& arbeitet)> fenster;
        std::function<bool()> ausloesen;
        QString meldung, titel;
    };
    // A command of the main window whose archive the chooser asks for.
    const auto auswahl = [&](testhilfe::UiScript& ui, bool&) {
        ui.dialog(QStringLiteral("DBAuswahl"), [&](QDialog& d) {
            zeileWaehlen(d, "Grid1", 2);
            klicke(&d, QStringLiteral("xpButton2"));
        });
    };
    const auto befehl = [&](const char* steuerung) {
        return [&, steuerung] {
            finde<QAction>(mdi, QString::fromLatin1(steuerung))->trigger();
            return !geoeffnet.isEmpty() || archives::globAenderungsmodus;
        };
    };
    // A structure editor of the administration menu, the archive picked in its list.
    const auto editor = [&](const char* name) {
        return [&, name](testhilfe::UiScript& ui, bool& arbeitet) {
            ui.dialog(QString::fromLatin1(name), [&](QDialog& d) {
                auto* c = finde<QComboBox>(&d, QStringLiteral("Combo1"));
                const int i = c->findText(QStringLiteral("GRUPPE"));
                EXPECT_GE(i, 0);
                c->setCurrentIndex(i);
                emit c->activated(i);
                arbeitet = finde<QTreeWidget>(&d, QStringLiteral("ListView1"))->topLevelItemCount() > 0;
                d.reject();
            });
        };
    };
    bool arbeitet = false;
    const auto menue = [&](const char* eintrag) {
        return [&, eintrag] {
            finde<QAction>(mdi, QString::fromLatin1(eintrag))->trigger();
            return arbeitet;
        };
    };
    const QString kErfassen = QStringLiteral(
        "Die ausgewählte Datenbank ist schreibgeschützt.\r\nSie befindet sich "
        "möglicherweise auf CD-ROM oder DVD.\r\nEs können keine Daten "
        "hinzugefügt werden.");
    const QString kAufbau = QStringLiteral("Die Datenbank ist schreibgeschützt und kann nicht verändert werden.");
    const Fenster fenster[] = {
        {"Daten erfassen", auswahl, befehl("mnuFile(3)"), kErfassen, QStringLiteral("Datenbank schreibgeschützt")},
        {"Datenbank Einträge ändern", auswahl, befehl("statistik(2)"),
         QStringLiteral("Bei schreibgeschützten Archiven (CD/DVD) können Datensätze nicht geändert werden. "),
         QStringLiteral("Abbruch")},
        {"Feldreihenfolge ändern", editor("frmDBChange2"), menue("admin(9)"), kAufbau,
         QStringLiteral("Schreibgeschützte Datenbank")},
        {"Datenbankaufbau ändern", editor("frmDBChange"), menue("admin(5)"), kAufbau,
         QStringLiteral("Schreibgeschützte Datenbank")},
        {"Fehleranalyse des Wartungs-Assistenten",
         [&](testhilfe::UiScript& ui, bool& arbeitet) {
             ui.dialog(QStringLiteral("Wartung"), [&](QDialog& d) {
                 zeileWaehlen(d, "Grid1", 2);
                 klicke(&d, QStringLiteral("xpButton2"));
                 arbeitet = !finde<QPlainTextEdit>(&d, QStringLiteral("Text1"))->toPlainText().isEmpty();
                 klicke(&d, QStringLiteral("xpButton1"));
             });
         },
         menue("admin(3)"), QStringLiteral("Bei schreibgeschützten Archiven (CD/DVD) ist eine Wartung nicht möglich. "),
         QStringLiteral("Abbruch")},
        {"Flinkor",
         {},
         [] {
             quickarchive::Flinkor f;
             f.show();
             const int k = static_cast<int>(f.dbNamen.indexOf(QStringLiteral("GRUPPE")));
             EXPECT_GE(k, 0);
             f.Combo1_Click(k);
             return f.findChild<QLineEdit*>(QStringLiteral("Text1(1)")) != nullptr;
         },
         kErfassen,
         QStringLiteral("Datenbank schreibgeschützt")},
        {"Flinkor mit dem zuletzt verwendeten Archiv",
         {},
         [&] {
             quickarchive::LetzteDB_speichern(datei);
             quickarchive::Flinkor f;
             f.show();
             quickarchive::LetzteDB_speichern(QString());
             return f.findChild<QLineEdit*>(QStringLiteral("Text1(1)")) != nullptr || f.dbAuswahl;
         },
         kErfassen,
         QStringLiteral("Datenbank schreibgeschützt")},
    };
    for (const Fenster& f : fenster) {
        SCOPED_TRACE(f.was);
        geoeffnet.clear();
        arbeitet = archives::globAenderungsmodus = false;
        testhilfe::UiScript ui;
        if (f.fenster) f.fenster(ui, arbeitet);
        ui.meldung(f.meldung, 0, f.titel, vbExclamation);
        EXPECT_FALSE(f.ausloesen());
        EXPECT_FALSE(ui.offen());
        QStringList texte;
        for (const auto& m : ui.meldungen()) texte << m.text;
        EXPECT_EQ(texte, QStringList{f.meldung + grund});
    }
    core::globProgrammende.globUebergabeNr = 9;  // no question when the window goes
    mainwindow::frmMDI_entladen();
    core::Fenster_abmelden();
}

}  // namespace
