/*
 * Plays complete logins against a freshly set up program folder and its user database. The fixture
 * loads the installation, puts a fake main window and a counter in place of the real window and of
 * program termination, and clears the session globals; a test then scripts the windows and
 * messages it expects and calls core::frmLogin_zeigen() or core::Programmstart(). The shared
 * switch is core::globHauptfensterGeladen: false means the first login, where cancelling ends the
 * program, and true means a change of user, where cancelling keeps the running session. Outcomes
 * are read from the return value, the globals, the fake window and the stored digest.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/Einrichtung.h"
#include "core/Initialisierung.h"
#include "core/Installation.h"
#include "core/Md5.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "core/Verwaltung.h"
#include "core/frmLogin.h"
#include "platform/log/Protokoll.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// An unknown ID and a wrong password give this same text, so the user is not told which of the two
// was wrong.
const QString kFehlschlag =
    QStringLiteral("Der Benutzer ist nicht im System registriert.\r\nDie Anmeldung ist nicht möglich.");
const QString kFehlschlagTitel = QStringLiteral("Anmeldung fehlgeschlagen");

// Stands in for the main window: its first showing closes the wait window.
struct Haupt : core::Hauptfenster {
    int gezeigt = 0;
    // Sampled before zeigen() unloads the wait window, so it records whether that window was still
    // up when the main window appeared.
    bool warteFensterSichtbar = false;
    // Stays nullopt until the login writes the user display, which tells "not written" from
    // "written as empty".
    std::optional<QString> panel4;
    void zeigen() override {
        ++gezeigt;
        auto* w = core::Initialisierung_instanz();
        // The instance pointer is null once the wait window has been unloaded; the flag is then
        // false.
        warteFensterSichtbar = w && w->isVisible();
        // From the first showing on, a further login in the same test counts as a change of user.
        if (!core::globHauptfensterGeladen) {
            core::globHauptfensterGeladen = true;
            core::Initialisierung_entladen();
        }
    }
    void setzeBenutzerAnzeige(const QString& b) override { panel4 = b; }
};

// Text1 takes the user ID and Text2 the password. Nothing is submitted until the caller clicks
// xpButton2, so a test can still tick Check1 or cancel with xpButton1.
void eingeben(QDialog& d, const QString& id, const QString& kennwort) {
    tippe(&d, QStringLiteral("Text1"), id);
    tippe(&d, QStringLiteral("Text2"), kennwort);
}

// The same letters with their case swapped (the random password has letters).
QString andereSchreibung(const QString& s) {
    QString r;
    // Characters without case pass through unchanged: "Ab7" becomes "aB7".
    for (QChar c : s) r += c.isUpper() ? c.toLower() : c.toUpper();
    return r;
}

QString text(QDialog& d, const char* name) { return finde<QLineEdit>(&d, QString::fromLatin1(name))->text(); }

// GoogleTest builds a new fixture object for each test, and with it a new program folder, so a
// password changed or a database deleted by one test does not reach the next. The hooks and
// session globals belong to the whole process, which is why SetUp() and TearDown() reset them by
// hand.
class Login : public ::testing::Test {
protected:
    void SetUp() override {
        const core::Einrichtung e = core::Programmordner_einrichten(ordner.pfad());
        // The rest of SetUp() reads the installation created here. A failure stops the test at
        // this point and prints the setup's own message.
        ASSERT_EQ(e.ergebnis, core::Einrichtungsergebnis::Eingerichtet) << e.meldung.toStdString();
        inst = core::ladeInstallation();
        // The tests log in with this initial password, and an empty one would blur the difference
        // between a right and an empty entry.
        ASSERT_FALSE(inst.startkennwort.isEmpty());
        // Counting the request keeps the test process alive. Control returns to the login code
        // after the call, so a test can check both the count and what the login does next.
        core::setzeSofortBeenden([this] { ++beendet; });
        // The registered pointer refers to a member of this fixture and must be withdrawn before
        // the fixture is destroyed.
        core::setzeHauptfenster(&haupt);
        core::globBenutzerID.clear();
        core::globBenutzerDBs.clear();
        core::globRechtAdministrator = core::globRechtErstellen = core::globRechtSuchen = false;
        core::globRechtErfassen = core::globRechtDrucken = core::globRechtMail = false;
        core::globHauptfensterGeladen = false;
    }
    void TearDown() override {
        // The registered callbacks capture this fixture or locals of a test body and would dangle
        // if they stayed in place for the next test.
        core::setzeSofortBeenden(nullptr);
        core::setzeFensterLader(nullptr);
        core::setzeHauptfenster(nullptr);
        // A test that does not get as far as Haupt::zeigen() has not unloaded the wait window, so
        // one that is left over goes here.
        core::Initialisierung_entladen();
        core::globHauptfensterGeladen = false;
    }

    // The login window first, then what it is expected to show, in order.
    bool login(testhilfe::UiScript& ui, std::function<void(QDialog&)> handler, std::function<void()> danach = {}) {
        ui.dialog(QStringLiteral("frmLogin"), std::move(handler));
        if (danach) danach();
        return core::frmLogin_zeigen();
    }
    // Opens the database anew on each call, so the answer is what is stored now. An unknown ID
    // gives an empty string. Callers pass the ID in upper case, the way accounts are stored.
    QString gespeicherterDigest(const QString& id) {
        auto konto = core::VerwaltungDB::oeffnen()->benutzer(id);
        return konto ? konto->passwort : QString();
    }

    testhilfe::Programmordner ordner;
    core::Installation inst;
    Haupt haupt;
    // Requests to end the program since the last reset; tests that open several login windows set
    // it back to 0 in between.
    int beendet = 0;
};

// Logs in twice. The first login is the one at program start, by a user with few rights; the
// second is the default account and counts as a change of user, because the fake main window has
// set globHauptfensterGeladen by then.
TEST_F(Login, KleingeschriebeneKennungMeldetAnUndFuelltSession) {
    core::Benutzerkonto leser;
    // Stored as "LESER" and typed below as "Leser": the ID is matched without regard to case, but
    // the session keeps the spelling the user typed.
    leser.userId = QStringLiteral("LESER");
    leser.userName = QStringLiteral("Lea Leser");
    // The account holds the digest, so the login has to digest the typed password before it can
    // compare.
    leser.passwort = core::kennwortDigest(QStringLiteral("Lesen!"));
    // Two rights of six are granted, and not neighbouring ones, so a right copied into the wrong
    // global shows up in the checks below.
    leser.suchen = leser.drucken = true;
    leser.dbs = QStringLiteral("ABLAGE\r\nDEMO-ARCHIV\r\n");
    core::VerwaltungDB::oeffnen()->benutzerHinzufuegen(leser);

    testhilfe::UiScript ui;
    EXPECT_TRUE(login(ui, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Vellura - Anmeldung"));
        EXPECT_EQ(finde<QLabel>(&d, QStringLiteral("lblLabels(0)"))->text(), QStringLiteral("Benutzername"));
        EXPECT_EQ(finde<QLabel>(&d, QStringLiteral("lblLabels(1)"))->text(), QStringLiteral("Kennwort"));
        EXPECT_EQ(finde<QCheckBox>(&d, QStringLiteral("Check1"))->text(), QStringLiteral("Kennwort ändern"));
        EXPECT_EQ(finde<QPushButton>(&d, QStringLiteral("xpButton1"))->text(), QStringLiteral("Abbruch"));
        eingeben(d, QStringLiteral("Leser"), QStringLiteral("Lesen!"));
        klicke(&d, QStringLiteral("xpButton2"));
    }));
    EXPECT_EQ(core::globBenutzerID, QStringLiteral("Leser"));
    EXPECT_EQ(core::globBenutzerDBs, leser.dbs);
    EXPECT_FALSE(core::globRechtAdministrator);
    EXPECT_FALSE(core::globRechtErstellen);
    EXPECT_TRUE(core::globRechtSuchen);
    EXPECT_FALSE(core::globRechtErfassen);
    EXPECT_TRUE(core::globRechtDrucken);
    EXPECT_FALSE(core::globRechtMail);
    EXPECT_EQ(haupt.gezeigt, 1);
    EXPECT_TRUE(haupt.warteFensterSichtbar);
    EXPECT_FALSE(haupt.panel4.has_value());  // the main window's Load writes it at the first login
    EXPECT_EQ(core::Initialisierung_instanz(), nullptr);

    // The default account: stored upper case, typed lower case.
    EXPECT_TRUE(login(ui, [&](QDialog& d) {
        eingeben(d, inst.standardbenutzer.toLower(), inst.startkennwort);
        klicke(&d, QStringLiteral("xpButton2"));
    }));
    EXPECT_EQ(core::globBenutzerID, inst.standardbenutzer.toLower());
    EXPECT_TRUE(core::globRechtAdministrator);
    // The main window is already loaded at the second login, so the login itself has to write the
    // new user into its display.
    EXPECT_EQ(haupt.panel4, std::optional<QString>(inst.standardbenutzer.toLower()));
    EXPECT_EQ(core::Initialisierung_instanz(), nullptr) << "Wartefenster nach Benutzerwechsel offen";
    EXPECT_EQ(beendet, 0);
}

// Each refusal must look the same to the user: one message, the window still open, both boxes
// emptied and the focus back on the ID. Apostrophes count as ordinary characters, so an entry such
// as ' OR ''=' is just an ID that does not exist.
TEST_F(Login, FehlversucheMeldenUndLeeren) {
    struct Fall {
        const char* name;
        QString id, kennwort;
    };
    const std::vector<Fall> faelle = {
        {"falsches Kennwort", inst.standardbenutzer, inst.startkennwort + QStringLiteral("x")},
        {"Kennwort in anderer Schreibung", inst.standardbenutzer, andereSchreibung(inst.startkennwort)},
        {"unbekannte Kennung", QStringLiteral("niemand"), inst.startkennwort},
        {"Apostroph in der Kennung", QStringLiteral("O'Brien"), inst.startkennwort},
        {"Apostroph im Kennwort", inst.standardbenutzer, QStringLiteral("x' OR '1'='1")},
        {"Apostroph als Kennung", QStringLiteral("' OR ''='"), QStringLiteral("' OR ''='")},
        {"beides leer", QString(), QString()},
    };
    core::globHauptfensterGeladen = true;  // a user change: Abbruch only closes
    for (const Fall& f : faelle) {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("frmLogin"), [&](QDialog& d) {
            eingeben(d, f.id, f.kennwort);
            // The refusal is dealt with entirely within this click, message included, so the next
            // lines already see the emptied boxes.
            klicke(&d, QStringLiteral("xpButton2"));
            EXPECT_TRUE(d.isVisible()) << f.name;
            EXPECT_EQ(text(d, "Text1"), QString()) << f.name;
            EXPECT_EQ(text(d, "Text2"), QString()) << f.name;
            EXPECT_EQ(d.focusWidget(), finde<QLineEdit>(&d, QStringLiteral("Text1"))) << f.name;
            klicke(&d, QStringLiteral("xpButton1"));
        });
        // Registered before the window opens, because the message comes up while the window's
        // handler is still running.
        ui.meldung(kFehlschlag, 0, kFehlschlagTitel, vbCritical);
        EXPECT_FALSE(core::frmLogin_zeigen()) << f.name;
        // Stops the test before the first element of an empty list is read.
        ASSERT_EQ(ui.meldungen().size(), 1u) << f.name;
        EXPECT_EQ(ui.meldungen()[0].text, kFehlschlag) << f.name;
    }
    EXPECT_EQ(haupt.gezeigt, 0);
    EXPECT_EQ(beendet, 0);
}

// Three refusals in one window end the program, at the first login and at a change of user alike.
TEST_F(Login, DritterFehlversuchBeendetDasProgramm) {
    for (bool benutzerwechsel : {false, true}) {
        beendet = 0;
        core::globHauptfensterGeladen = benutzerwechsel;
        testhilfe::UiScript ui;
        EXPECT_FALSE(login(
            ui,
            [&](QDialog& d) {
                for (int versuch = 1; versuch <= 3; ++versuch) {
                    // Two refusals are still tolerated: the count is 0 before attempts 1, 2 and 3
                    // and becomes 1 through the third refusal.
                    EXPECT_EQ(beendet, 0) << "vor Versuch " << versuch;
                    eingeben(d, inst.standardbenutzer, QStringLiteral("falsch"));
                    klicke(&d, QStringLiteral("xpButton2"));
                }
                EXPECT_EQ(beendet, 1);
            },
            [&] {
                // The third refusal shows the message as well, so three are expected, not two.
                for (int i = 0; i < 3; ++i) ui.meldung(kFehlschlag, 0, kFehlschlagTitel, vbCritical);
            }));
        EXPECT_EQ(haupt.gezeigt, 0);
    }
    // A new window counts from 0 again: two failures and a success do not end it.
    beendet = 0;
    testhilfe::UiScript ui;
    // globHauptfensterGeladen is still true from the loop's last pass, so this is a change of
    // user. Had the failures of the earlier windows been carried over, the first wrong entry here
    // would already end the program.
    EXPECT_TRUE(login(
        ui,
        [&](QDialog& d) {
            eingeben(d, inst.standardbenutzer, QStringLiteral("falsch"));
            klicke(&d, QStringLiteral("xpButton2"));
            eingeben(d, inst.standardbenutzer, QStringLiteral("falsch"));
            klicke(&d, QStringLiteral("xpButton2"));
            eingeben(d, inst.standardbenutzer, inst.startkennwort);
            klicke(&d, QStringLiteral("xpButton2"));
        },
        [&] { ui.meldung(kFehlschlag).meldung(kFehlschlag); }));
    EXPECT_EQ(beendet, 0);
}

// The log tells who was refused and who logged in, never a password or
// its digest, nor the installation's secrets.
TEST_F(Login, ProtokollOhneKennwort) {
    QTemporaryDir zustand;
    const QByteArray vorher = qgetenv("XDG_STATE_HOME");
    // Must be set before protokollEinrichten(), which derives the log's path from this variable;
    // the ASSERT below confirms that the log landed in the temporary folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(zustand.path()));
    const QString datei = platform::log::protokollEinrichten(QStringLiteral("Belegarium"));
    ASSERT_EQ(datei, zustand.filePath(QStringLiteral("Belegarium/Belegarium.log")));
    // Distinctive texts, so that finding one in the log is no chance match.
    const QString falsch = QStringLiteral("Sesam-oeffne-dich-7");
    const QString neu = QStringLiteral("Neues-Kennwort-42");
    testhilfe::UiScript ui;
    EXPECT_TRUE(login(
        ui,
        [&](QDialog& d) {
            eingeben(d, QStringLiteral("niemand"), falsch);
            klicke(&d, QStringLiteral("xpButton2"));
            eingeben(d, inst.standardbenutzer, falsch);
            klicke(&d, QStringLiteral("xpButton2"));
            // With Check1 ticked the accepted login goes on to the password window, so the change
            // of password is covered by the log check as well.
            finde<QCheckBox>(&d, QStringLiteral("Check1"))->setChecked(true);
            eingeben(d, inst.standardbenutzer, inst.startkennwort);
            klicke(&d, QStringLiteral("xpButton2"));
        },
        [&] {
            ui.meldung(kFehlschlag).meldung(kFehlschlag);
            ui.dialog(QStringLiteral("Kennwort"), [&](QDialog& k) {
                tippe(&k, QStringLiteral("Text1"), neu);
                tippe(&k, QStringLiteral("Text2"), neu);
                klicke(&k, QStringLiteral("xpButton2"));
            });
        }));
    // Logging ends before the file is read, so nothing can be added to it after the checks.
    platform::log::protokollBeenden();
    qputenv("XDG_STATE_HOME", vorher);
    const QString text = QString::fromUtf8(testhilfe::lies(datei));
    // The attempts and the login, not the IDs: one typed may be a password.
    const QString p = platform::Meldetext::kPlatzhalter;
    // Attempts are numbered per window, whatever the reason for the refusal: the unknown ID is
    // number 1 and the wrong password for a known ID is number 2.
    EXPECT_TRUE(text.contains("Anmeldung abgelehnt: Benutzer " + p + " (Versuch 1)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Anmeldung abgelehnt: Benutzer " + p + " (Versuch 2)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Benutzer " + p + " angemeldet")) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("NIEMAND"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains(inst.standardbenutzer, Qt::CaseInsensitive)) << text.toStdString();
    // kennwortDigest() gives lower-case hex and the MD5 class upper case; ignoring case finds a
    // digest in either form.
    for (const QString& geheim : {falsch, neu, inst.startkennwort, inst.archivkennwort, core::kennwortDigest(falsch),
                                  core::kennwortDigest(neu), core::kennwortDigest(inst.startkennwort)})
        EXPECT_FALSE(text.contains(geheim, Qt::CaseInsensitive)) << geheim.toStdString();
}

// Check1 makes an accepted login open the password window before it completes. A confirmed,
// non-empty entry replaces the stored digest, and in each outcome tried here the login itself
// still returns true.
TEST_F(Login, KennwortAendern) {
    // Despite its name, id holds the digest of the initial password. The user ID as stored in the
    // database is in gross.
    const QString id = core::kennwortDigest(inst.startkennwort);
    const QString gross = inst.standardbenutzer.toUpper();
    ASSERT_EQ(gespeicherterDigest(gross), id);

    // Both empty, Abbruch, close box: the stored digest stays, the login completes.
    const std::vector<std::function<void(QDialog&)>> behalten = {
        [](QDialog& k) { klicke(&k, QStringLiteral("xpButton2")); },
        [](QDialog& k) { klicke(&k, QStringLiteral("xpButton1")); },
        [](QDialog& k) { k.close(); },
    };
    for (const auto& kennwortFenster : behalten) {
        testhilfe::UiScript ui;
        EXPECT_TRUE(login(
            ui,
            [&](QDialog& d) {
                eingeben(d, inst.standardbenutzer, inst.startkennwort);
                // The box is read when OK is clicked, so it must be ticked before that click.
                finde<QCheckBox>(&d, QStringLiteral("Check1"))->setChecked(true);
                klicke(&d, QStringLiteral("xpButton2"));
            },
            [&] { ui.dialog(QStringLiteral("Kennwort"), kennwortFenster); }));
        // Confirming two empty boxes hands the login an empty string, not nullopt. The login has
        // to treat it like a cancel, or the account would end up with the digest of an empty
        // password.
        EXPECT_EQ(gespeicherterDigest(gross), id);
    }

    // Mismatch first, then a new password with an apostrophe.
    const QString neu = QStringLiteral("Neu'es-1x");
    testhilfe::UiScript ui;
    EXPECT_TRUE(login(
        ui,
        [&](QDialog& d) {
            eingeben(d, inst.standardbenutzer, inst.startkennwort);
            finde<QCheckBox>(&d, QStringLiteral("Check1"))->setChecked(true);
            klicke(&d, QStringLiteral("xpButton2"));
        },
        [&] {
            ui.dialog(QStringLiteral("Kennwort"), [&](QDialog& k) {
                tippe(&k, QStringLiteral("Text1"), neu);
                tippe(&k, QStringLiteral("Text2"), QStringLiteral("anders"));
                klicke(&k, QStringLiteral("xpButton2"));
                // Text1 still holds the new password after the mismatch, so correcting Text2 is
                // enough.
                tippe(&k, QStringLiteral("Text2"), neu);
                klicke(&k, QStringLiteral("xpButton2"));
            });
            // Gives just the first sentence of the message; the Kennwort tests carry the full
            // wording.
            ui.meldung(QStringLiteral("Die beiden Kennwörter stimmen nicht überein."), 0, QStringLiteral("Fehler"));
        }));
    EXPECT_EQ(gespeicherterDigest(gross), core::kennwortDigest(neu));

    // The old password no longer opens the account, the new one does.
    EXPECT_TRUE(login(
        ui,
        [&](QDialog& d) {
            // One refusal stays below the limit of three, so the same window can go on to try the
            // new password.
            eingeben(d, inst.standardbenutzer, inst.startkennwort);
            klicke(&d, QStringLiteral("xpButton2"));
            eingeben(d, inst.standardbenutzer, neu);
            klicke(&d, QStringLiteral("xpButton2"));
        },
        [&] { ui.meldung(kFehlschlag); }));
}

// The help for the first access opens with F1 from either box or with xpButton16. It names the
// initial password while the account still has it; afterwards the line stays, but with nothing
// after its label.
TEST_F(Login, HilfeZeigtStartkennwortNurSolangeEsGilt) {
    const QString crlf = QStringLiteral("\r\n");
    // Builds the expected text for both phases; an empty kennwort gives the form used once the
    // password has been replaced.
    auto hilfeText = [&](const QString& kennwort) {
        return QStringLiteral("Benutzername:   ") + inst.standardbenutzer + crlf +
               QStringLiteral("Kennwort       :   ") + kennwort + crlf + crlf +
               QStringLiteral("Die Kennwortänderung wird nun automatisch aktiviert.  ") + crlf +
               QStringLiteral("Vergessen Sie nicht, das Kennwort zu ändern!");
    };
    core::globHauptfensterGeladen = true;
    {
        testhilfe::UiScript ui;
        EXPECT_FALSE(login(
            ui,
            [&](QDialog& d) {
                auto* check = finde<QCheckBox>(&d, QStringLiteral("Check1"));
                EXPECT_FALSE(check->isChecked());
                // Opening the help also ticks Check1, so that the next accepted login leads
                // straight to the choice of a new password, as the help text announces.
                QTest::keyClick(finde<QLineEdit>(&d, QStringLiteral("Text2")), Qt::Key_F1);
                EXPECT_TRUE(check->isChecked());
                // Cleared so that the button has to tick it by itself; otherwise the result of F1
                // would hide a button that leaves the box alone.
                check->setChecked(false);
                klicke(&d, QStringLiteral("xpButton16"));
                EXPECT_TRUE(check->isChecked());
                EXPECT_EQ(d.focusWidget(), finde<QLineEdit>(&d, QStringLiteral("Text1")));
                klicke(&d, QStringLiteral("xpButton1"));
            },
            [&] {
                // One message for F1 and one for the button, with the same text.
                for (int i = 0; i < 2; ++i)
                    ui.meldung(hilfeText(inst.startkennwort), 0, QStringLiteral("Hilfe für den Erstzugang"),
                               vbInformation);
            }));
        for (const auto& m : ui.meldungen()) {
            EXPECT_EQ(m.text, hilfeText(inst.startkennwort));
            // Shown, but marked so that no message log receives it.
            EXPECT_EQ(m.geheim, QStringList{inst.startkennwort});
        }
    }
    // Once the initial password is replaced it is no longer shown.
    core::VerwaltungDB::oeffnen()->kennwortSetzen(inst.standardbenutzer.toUpper(),
                                                  core::kennwortDigest(QStringLiteral("geändert")));
    testhilfe::UiScript ui;
    EXPECT_FALSE(login(
        ui,
        [&](QDialog& d) {
            QTest::keyClick(finde<QLineEdit>(&d, QStringLiteral("Text1")), Qt::Key_F1);
            klicke(&d, QStringLiteral("xpButton1"));
        },
        [&] { ui.meldung(hilfeText(QString()), 0, QStringLiteral("Hilfe für den Erstzugang")); }));
    ASSERT_EQ(ui.meldungen().size(), 1u);
    EXPECT_EQ(ui.meldungen()[0].text, hilfeText(QString()));
    EXPECT_FALSE(ui.meldungen()[0].text.contains(inst.startkennwort));
}

TEST_F(Login, EingabenHoechstens20Zeichen) {
    core::globHauptfensterGeladen = true;
    testhilfe::UiScript ui;
    EXPECT_FALSE(login(ui, [&](QDialog& d) {
        // One character too many for each box: the first 20 stay and the last is dropped, without
        // a message.
        eingeben(d, QStringLiteral("a").repeated(21), QStringLiteral("b").repeated(21));
        EXPECT_EQ(text(d, "Text1"), QStringLiteral("a").repeated(20));
        EXPECT_EQ(text(d, "Text2"), QStringLiteral("b").repeated(20));
        // The password shows as "*", one per character.
        EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text2"))->displayText(), QStringLiteral("*").repeated(20));
        klicke(&d, QStringLiteral("xpButton1"));
    }));
}

// Escape and the caption bar's close box end the login as "Abbruch" does:
// the first login ends the program, a user change leaves the session.
TEST_F(Login, EscUndSchliessfeldWieAbbruch) {
    struct Fall {
        const char* was;
        // Goes into globHauptfensterGeladen before the window opens and also decides the expected
        // count: true gives 0 requests to end the program, false gives 1.
        bool wechsel;
        std::function<void(QDialog&)> ende;
    } faelle[] = {
        {"Esc, erster Login", false,
         [](QDialog& d) { QTest::keyClick(finde<QLineEdit>(&d, QStringLiteral("Text2")), Qt::Key_Escape); }},
        {"Schließfeld, erster Login", false, [](QDialog& d) { d.close(); }},
        {"Esc, Benutzerwechsel", true,
         [](QDialog& d) { QTest::keyClick(finde<QLineEdit>(&d, QStringLiteral("Text1")), Qt::Key_Escape); }},
        {"Schließfeld, Benutzerwechsel", true, [](QDialog& d) { d.close(); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        beendet = 0;
        core::globHauptfensterGeladen = f.wechsel;
        // Marks the running session, so that a login that went through by mistake would show as a
        // changed ID.
        core::globBenutzerID = QStringLiteral("vorher");
        testhilfe::UiScript ui;
        // Starts as true, so the check after the login also fails if the handler did not run at
        // all.
        bool offenNachher = true;
        EXPECT_FALSE(login(ui, [&](QDialog& d) {
            // Valid entries on purpose: if Escape or the close box acted like OK, the login would
            // succeed and be noticed.
            eingeben(d, inst.standardbenutzer, inst.startkennwort);
            f.ende(d);
            offenNachher = d.isVisible();
        }));
        EXPECT_FALSE(offenNachher);
        EXPECT_EQ(beendet, f.wechsel ? 0 : 1);
        EXPECT_EQ(core::globBenutzerID, QStringLiteral("vorher"));
        EXPECT_EQ(haupt.gezeigt, 0);
        // Leaving the window is no failed attempt, so no refusal message may appear.
        EXPECT_TRUE(ui.meldungen().empty());
    }
}

// Uses the same button in both situations. At the first login there is no session to return to and
// the program ends; at a change of user the previous session must come through untouched, with its
// databases and rights.
TEST_F(Login, AbbruchBeimErstenLoginBeendetBeimWechselNicht) {
    {
        testhilfe::UiScript ui;
        EXPECT_FALSE(login(ui, [&](QDialog& d) { klicke(&d, QStringLiteral("xpButton1")); }));
        EXPECT_EQ(beendet, 1);
    }
    beendet = 0;
    core::globHauptfensterGeladen = true;
    // These values differ from what the default account would bring, above all in the
    // administrator right, so even a partly applied login shows in the checks below.
    core::globBenutzerID = QStringLiteral("vorher");
    core::globBenutzerDBs = QStringLiteral("ALT\r\n");
    core::globRechtSuchen = true;
    testhilfe::UiScript ui;
    EXPECT_FALSE(login(ui, [&](QDialog& d) {
        eingeben(d, inst.standardbenutzer, inst.startkennwort);
        klicke(&d, QStringLiteral("xpButton1"));
    }));
    EXPECT_EQ(beendet, 0);
    EXPECT_EQ(core::globBenutzerID, QStringLiteral("vorher"));
    EXPECT_EQ(core::globBenutzerDBs, QStringLiteral("ALT\r\n"));
    EXPECT_TRUE(core::globRechtSuchen);
    EXPECT_FALSE(core::globRechtAdministrator);
    EXPECT_FALSE(haupt.panel4.has_value());
    EXPECT_EQ(haupt.gezeigt, 0);
}

// A database that cannot be opened is reported as an error, not as a refused user. The window
// stays open afterwards, and the login returns false once the user cancels.
TEST_F(Login, OhneVerwaltungMeldetDerVersuchDenFehler) {
    // SetUp() has already read the installation, so the file is missing for the login attempt
    // alone.
    ASSERT_TRUE(QFile::remove(ordner.datei(QStringLiteral("Verwaltung.mdb"))));
    core::globHauptfensterGeladen = true;
    testhilfe::UiScript ui;
    EXPECT_FALSE(login(
        ui,
        [&](QDialog& d) {
            eingeben(d, inst.standardbenutzer, inst.startkennwort);
            klicke(&d, QStringLiteral("xpButton2"));
            EXPECT_TRUE(d.isVisible());
            klicke(&d, QStringLiteral("xpButton1"));
        },
        [&] {
            // Given up to the error number; the text after it is left open.
            ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: 3024 - "), 0, QStringLiteral("Fehler"));
        }));
    EXPECT_EQ(beendet, 0);
    EXPECT_TRUE(core::globBenutzerID.isEmpty());
}

// The program registers its main window from a module that may still be
// loading when the user clicks OK: the login waits for it.
TEST_F(Login, WartetAufDieNachgeladenenFensterBevorEsDasHauptfensterZeigt) {
    // Takes out the window registered by SetUp(), so the loader is the sole source for it.
    core::setzeHauptfenster(nullptr);
    int geladen = 0;
    core::setzeFensterLader([&] {
        ++geladen;
        core::setzeHauptfenster(&haupt);
    });
    testhilfe::UiScript ui;
    EXPECT_TRUE(login(ui, [&](QDialog& d) {
        eingeben(d, inst.standardbenutzer, inst.startkennwort);
        klicke(&d, QStringLiteral("xpButton2"));
    }));
    // One call is enough, and the wait window must still be visible while the loader works and
    // until the main window appears.
    EXPECT_EQ(geladen, 1);
    EXPECT_EQ(haupt.gezeigt, 1);
    EXPECT_TRUE(haupt.warteFensterSichtbar);
}

// Starts the program twice: once while the lock is held elsewhere, which must end before a login
// window opens, and once with the lock free, which runs through to the main window.
TEST_F(Login, ProgrammstartZweiteInstanzUndErsterLogin) {
    QTemporaryDir laufzeit;
    // The XDG rules want a runtime directory that its owner alone can access.
    QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray vorher = qgetenv("XDG_RUNTIME_DIR");
    // Set before the first use of the lock, since the lock file's path is built from this folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(laufzeit.path()));
    // Gives up an instance lock this process may already hold, so that Programmstart() has to take
    // it anew in the temporary folder.
    core::Instanz_freigeben();
    EXPECT_EQ(core::laufzeitOrdner(), laufzeit.path());

    // Another process's lock: an own open file description holds it here.
    const QByteArray sperre = QFile::encodeName(laufzeit.path() + QStringLiteral("/Belegarium.lock"));
    const int fd = ::open(sperre.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // flock() ties a lock to the open file description, so a second open() of the same file
    // conflicts even inside one process. LOCK_NB makes a conflict fail at once where the call
    // would otherwise wait.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Die Anwendung kann nur einmal gestartet werden."), 0,
                   QStringLiteral("Anwendung läuft bereits"), vbExclamation);
        EXPECT_FALSE(core::Programmstart());
        EXPECT_EQ(core::Initialisierung_instanz(), nullptr);
    }
    ::close(fd);

    // Closing the sole descriptor has released the lock, so the next start can take it.
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("frmLogin"), [&](QDialog& d) {
        auto* warten = core::Initialisierung_instanz();
        // ASSERT_NE leaves this handler, not the whole test, and keeps the lines below from using
        // a null pointer.
        ASSERT_NE(warten, nullptr);
        // The wait window exists during the login but stays hidden, so it does not cover the login
        // window; it is shown after the user has been accepted.
        EXPECT_FALSE(warten->isVisible());
        EXPECT_EQ(finde<QLabel>(warten, QStringLiteral("Label2"))->text(),
                  QStringLiteral("Die Anwendung wird initialisiert..."));
        EXPECT_EQ(finde<QLabel>(warten, QStringLiteral("Label1"))->text(),
                  QStringLiteral("...dauert nur einen Moment..."));
        eingeben(d, inst.standardbenutzer, inst.startkennwort);
        klicke(&d, QStringLiteral("xpButton2"));
    });
    EXPECT_TRUE(core::Programmstart());
    EXPECT_EQ(haupt.gezeigt, 1);
    // Haupt::zeigen() unloaded it at its first showing.
    EXPECT_EQ(core::Initialisierung_instanz(), nullptr);
    // The lock is held now: another process would be refused.
    const int fd2 = ::open(sperre.constData(), O_RDWR);
    EXPECT_NE(::flock(fd2, LOCK_EX | LOCK_NB), 0);
    ::close(fd2);
    // Releases the lock while the variable still points to the temporary folder, before both go
    // away.
    core::Instanz_freigeben();
    // qgetenv() gives an empty result for an unset variable too. Removing it then avoids leaving
    // an empty path behind for later tests.
    if (vorher.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", vorher);
}

}  // namespace
