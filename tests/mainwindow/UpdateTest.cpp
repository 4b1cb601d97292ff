/*
 * Tests the updater from the comparison of versions to the start of the installer. Local servers
 * publish a version file, its signature and the program, while a shell script in the installer's
 * place records the arguments it gets. The window tests write server address, public key and
 * certificate into the installation settings before they build the window, and queue the expected
 * messages before the click that starts the search. What happened is then read from Update.exe,
 * the recorded arguments, the server's request list and globUebergabeNr.
 */
#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <openssl/evp.h>

#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "mainwindow/frmMDI.h"
#include "mainwindow/frmUpdater.h"
#include "platform/profile/Profile.h"
#include "support/Geduld.h"
#include "support/Smtpsammler.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

// --- Versions -----------------------------------------------------------------

TEST(Versionstest, TeilFuerTeil) {
    // datei is the raw text of a version file, so it may hold more than the version. Only what
    // stands before the first comma or line end counts: "2.1.7,2.1.9" is not newer than 2.1.7.
    struct Fall {
        const char* datei;
        QStringList installiert;
        bool neuer;
    };
    const QStringList v217{"2", "1", "7"};
    const Fall faelle[] = {
        {"2.1.8", v217, true},
        {"2.2.0\r\nHinweise", v217, true},
        // Part by part: 2.10 is the tenth minor version, newer than 2.1.7.
        {"2.10", v217, true},
        {"218", v217, true},
        {"2.1.7", v217, false},
        {"2.1.7,2.1.9", v217, false},
        {"2.1", v217, false},
        {"2.1.7.1", v217, true},
        {"1.9.99", v217, false},
        {"x1", {"0", "0", "1"}, false},
        {"1.0.1b", {"1", "0", "0"}, true},
        {"70000.0", v217, true},
        {"2.01.8", v217, true},
        // Parts of any length keep their value: nothing wraps.
        {"2.1.4294967296", v217, true},
        {"2.1.9999999999", {"2", "1", "9999999998"}, true},
        {"2.1.9999999998", {"2", "1", "9999999999"}, false},
        {"99999999999999999999999", {"99999999999999999999998"}, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        const auto teile = mainwindow::Versionsteile(QByteArray(f.datei));
        // The optional is dereferenced next, so a case without a version has to end the test here.
        ASSERT_TRUE(teile.has_value());
        EXPECT_EQ(mainwindow::fNeuereVersion(*teile, f.installiert), f.neuer);
    }
    // Blank text before the first comma or line end gives no version at all, not version 0; in "
    // ,2.0" the 2.0 behind the comma is not taken instead.
    for (const char* leer : {"", "\r\n", "  ,2.0"}) EXPECT_FALSE(mainwindow::Versionsteile(QByteArray(leer))) << leer;

    // The program file's checksum: a line of its own, 64 hex digits.
    const QByteArray summe = QCryptographicHash::hash("x", QCryptographicHash::Sha256);
    const QByteArray hex = summe.toHex();
    struct Summe {
        QByteArray datei;
        QByteArray erwartet;
    };
    // Name and digits may be in either case, blanks around the equals sign are allowed, and the
    // last line needs no line end. With 63 digits, or with the sum on the version's own line, the
    // result is empty, just as without a sum.
    for (const Summe& f :
         {Summe{"1.0.1\r\nSHA256=" + hex + "\r\n", summe}, Summe{"1.0.1\nsha256 = " + hex.toUpper(), summe},
          Summe{"1.0.1\r\nSHA256=" + hex.left(63) + "\r\n", {}}, Summe{"1.0.1 SHA256=" + hex, {}}, Summe{"1.0.1", {}}})
        EXPECT_EQ(mainwindow::Pruefsumme(f.datei), f.erwartet) << f.datei.toStdString();
}

// The bar: clamped value, rounded percentage, 100 % without a maximum.
TEST(Versionstest, Fortschrittsbalken) {
    mainwindow::Fortschrittsbalken b;
    struct Fall {
        qint64 wert, max;
        int prozent;
    };
    // Halves round up: 1 of 200 is 0.5 % and shows 1, 101 of 200 is 50.5 % and shows 51. 500
    // counts as 200 and -5 as 0.
    for (const Fall& f : {Fall{0, 200, 0}, Fall{1, 200, 1}, Fall{101, 200, 51}, Fall{500, 200, 100}, Fall{-5, 200, 0},
                          Fall{17, 0, 100}}) {
        b.zeichnen(f.wert, 0, f.max, true);
        EXPECT_EQ(b.prozent(), f.prozent) << f.wert << "/" << f.max;
    }
}

// --- Servers --------------------------------------------------------------------

// A small HTTP server in the test's own event loop: answers by request
// target and records every request it gets. It also serves as the proxy,
// where the target is the whole URL.
class Kleinserver : public QTcpServer {
public:
    // The defaults let {200, m} stand for an ordinary answer whose announced length fits its body.
    // A laenge of its own announces a size that is never sent.
    struct Antwort {
        int status = 200;
        QByteArray body;
        qint64 laenge = -1;  // announced length; -1: the body's, kOhneLaenge: none, the end closes
    };
    // Has to differ from -1, which stands for the body's real size.
    static constexpr qint64 kOhneLaenge = -2;
    // Every connection carries one request: the header is collected up to its blank line,
    // recorded, answered from antworten, and the connection is closed. All of this runs on
    // signals, so a test gets answers only while it lets the event loop run.
    Kleinserver() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // TCP may deliver a header in pieces; they are gathered per socket until the
                    // blank line has come.
                    puffer_[s] += s->readAll();
                    const qsizetype ende = puffer_[s].indexOf("\r\n\r\n");
                    if (ende < 0) return;
                    // Taken out: a later socket may get this one's address.
                    const QByteArray kopf = puffer_.take(s).left(ende);
                    // Recorded before the answer is looked up, so requests that end in a 404 are
                    // in the list too.
                    anfragen << QString::fromLatin1(kopf);
                    // The second word of the request line: "GET /software/version.txt HTTP/1.1"
                    // gives "/software/version.txt".
                    const QByteArray ziel = kopf.split(' ').value(1);
                    // A direct request names the path, one through a proxy the whole URL.
                    QString schluessel = QString::fromLatin1(ziel);
                    if (schluessel.startsWith(QLatin1Char('/'))) schluessel.prepend(basis());
                    // An unknown target answers 404, so a test makes a file missing by removing
                    // its entry.
                    const Antwort a = antworten.value(schluessel, Antwort{404, "fehlt", -1});
                    QByteArray r = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
                    // With -2 the header line is left out, with -1 it gives the size of the body,
                    // and any value from 0 up is announced as it stands, even if fewer bytes
                    // follow.
                    if (a.laenge != kOhneLaenge)
                        r += "Content-Length: " + QByteArray::number(a.laenge >= 0 ? a.laenge : a.body.size()) + "\r\n";
                    // Where no length was announced, the closing of the connection is what marks
                    // the end of the body.
                    r += "Connection: close\r\n\r\n" + a.body;
                    s->write(r);
                    // Closes only after the bytes still waiting have been written.
                    s->disconnectFromHost();
                });
                // Drops the rest of a header that never became complete. The socket is the sender
                // of this signal, so it may only be deleted later.
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    puffer_.remove(s);
                    s->deleteLater();
                });
            }
        });
        // Port 0 lets the system pick a free port, so several servers never compete for one.
        listen(QHostAddress::LocalHost, 0);
    }
    QString basis() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    // Filled after construction, because the keys contain the port that listen() picked.
    QHash<QString, Antwort> antworten;
    // The full header of each request, in order of arrival.
    QStringList anfragen;

private:
    QHash<QTcpSocket*, QByteArray> puffer_;
};

// Python's own server over a folder, for the road as it runs against a
// real web server.
class Pythonserver {
public:
    // With `zertifikat` (a folder holding cert.pem and key.pem) it speaks https.
    explicit Pythonserver(const QString& ordner, const QString& zertifikat = {}) {
        p_.setProgram(QStringLiteral("/usr/bin/python3"));
        if (zertifikat.isEmpty()) {
            // "-u" switches off Python's output buffering; the port announced at the start would
            // otherwise stay in the buffer. Port 0 again means any free one.
            p_.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                             QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--directory"), ordner});
        } else {
            https_ = true;
            // The script prints its port in the same "port N" form as http.server, so one
            // expression reads both.
            p_.setArguments({QStringLiteral("-u"), QStringLiteral("-c"), QStringLiteral(R"(
import functools, http.server, ssl, sys
ordner, zert = sys.argv[1:3]
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
    functools.partial(http.server.SimpleHTTPRequestHandler, directory=ordner))
k = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
k.load_cert_chain(zert + "/cert.pem", zert + "/key.pem")
s.socket = k.wrap_socket(s.socket, server_side=True)
print("Serving HTTPS on port", s.server_address[1], flush=True)
s.serve_forever()
)"),
                             ordner, zertifikat});
        }
        // With both channels merged, one read finds the announcement wherever it is printed.
        p_.setProcessChannelMode(QProcess::MergedChannels);
        p_.start();
        QByteArray aus;
        const QRegularExpression re(QStringLiteral("port (\\d+)"));
        (void)QTest::qWaitFor(
            [&] {
                // A short wait per round returns control to qWaitFor, which keeps the overall time
                // limit.
                p_.waitForReadyRead(50);
                // Output is gathered over the rounds, because the announcement may arrive in
                // pieces.
                aus += p_.readAll();
                const auto m = re.match(QString::fromLatin1(aus));
                // port_ stays 0 if the server never announces itself; the tests check for that
                // before they go on.
                if (m.hasMatch()) port_ = m.captured(1).toInt();
                return port_ != 0;
            },
            testhilfe::kLangeWarten);
    }
    ~Pythonserver() {
        // The server runs until it is killed. Waiting for its end keeps the QProcess from being
        // destroyed with a live process, and the web folder, declared earlier in the tests, goes
        // only afterwards.
        p_.kill();
        p_.waitForFinished();
    }
    QString basis() const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(https_ ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(port_);
    }
    int port() const { return port_; }

private:
    QProcess p_;
    int port_ = 0;
    bool https_ = false;
};

// --- Keys -----------------------------------------------------------------------

struct Schluessel {
    // Each object makes a fresh Ed25519 pair, so a signature by one does not verify with the
    // public key of another.
    Schluessel() : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
    QByteArray oeffentlich() const {
        // A raw Ed25519 public key has 32 bytes. n goes in as the size of the buffer and comes
        // back as the length written.
        unsigned char b[32];
        size_t n = sizeof b;
        EVP_PKEY_get_raw_public_key(key.get(), b, &n);
        return QByteArray(reinterpret_cast<char*>(b), static_cast<qsizetype>(n));
    }
    QByteArray signieren(const QByteArray& daten) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // The digest has to stay null: Ed25519 does its own hashing and accepts no other.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        unsigned char sig[64];
        size_t n = sizeof sig;
        // Ed25519 signs in a single call over the whole data, without update steps; the signature
        // has 64 bytes.
        EVP_DigestSign(ctx.get(), sig, &n, reinterpret_cast<const unsigned char*>(daten.constData()),
                       static_cast<size_t>(daten.size()));
        return QByteArray(reinterpret_cast<char*>(sig), static_cast<qsizetype>(n));
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
};

// --- The window -----------------------------------------------------------------

const QString kNeuer = QStringLiteral("Eine neuere Version von Vellura ist vorhanden.");
const QString kNichtInstalliert = QStringLiteral("Das Update wurde nicht installiert.");
// 28 bytes times 2000 make 56000 bytes. The old program used below has the same size, so a length
// check alone cannot tell the two apart.
const QByteArray kProgramm = QByteArray("Neue Version von Belegarium\n").repeated(2000);

// Gives each test a program folder, a key pair and a recording installer. It opens no window,
// because a test first has to write its settings with einrichten().
class Update : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        core::globProgrammende.globUebergabeNr = 0;
        // The installer records its arguments.
        const QString skript = ordner.datei(QStringLiteral("Installer.exe"));
        // Writes one argument per line into a temporary file and then renames it, so the record
        // appears only when it is complete and a test may simply wait for it to exist. arg()
        // replaces each %1 and leaves the %s of printf alone.
        testhilfe::schreibe(skript, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                                        .arg(protokoll())
                                        .toUtf8());
        // A freshly written file is not executable; without this bit the script could not be
        // started.
        QFile::setPermissions(skript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override { core::globProgrammende.globUebergabeNr = 0; }
    QString protokoll() const { return ordner.datei(QStringLiteral("installer-argumente.txt")); }
    // Stores the key as Base64 of its raw bytes. All three values are written on each call, so a
    // second call in the same test replaces the first one completely.
    void einrichten(const QString& server, const QByteArray& oeffentlich, const QString& zertifikat = {}) {
        using platform::profile::WritePrivateProfileString;
        WritePrivateProfileString(QStringLiteral("Installation"), QStringLiteral("Updateserver"), server,
                                  core::installationIni());
        WritePrivateProfileString(QStringLiteral("Installation"), QStringLiteral("Updateschluessel"),
                                  QString::fromLatin1(oeffentlich.toBase64()), core::installationIni());
        WritePrivateProfileString(QStringLiteral("Installation"), QStringLiteral("Updatezertifikat"), zertifikat,
                                  core::installationIni());
    }
    // The version file as the vendor publishes it: the version and the
    // program file's checksum.
    static QByteArray manifest(const QByteArray& version, const QByteArray& programm) {
        // For version "1.2" this gives "1.2", a line end, "SHA256=" with 64 hex digits, and a line
        // end. The signature over this text thereby covers the program as well.
        return version + "\r\nSHA256=" + QCryptographicHash::hash(programm, QCryptographicHash::Sha256).toHex() +
               "\r\n";
    }
    // The three files of a published version on a web folder.
    void veroeffentlichen(const QString& web, const QByteArray& version, const QByteArray& programm) {
        ASSERT_TRUE(QDir().mkpath(web + QStringLiteral("/software")));
        // Built once, because the signature has to cover exactly the bytes that are published.
        const QByteArray m = manifest(version, programm);
        testhilfe::schreibe(web + QStringLiteral("/software/version.txt"), m);
        testhilfe::schreibe(web + QStringLiteral("/software/version.txt.sig"), schluessel.signieren(m));
        testhilfe::schreibe(web + QStringLiteral("/software/Belegarium.exe"), programm);
    }
    // Clicks "Neue Version suchen" and lets the downloads run until the
    // window rests again.
    void suchen(mainwindow::frmUpdater& u, testhilfe::UiScript& ui) {
        klicke(&u, QStringLiteral("cmdStart"));
        // Waits for the download to end and for the script to run out of expected messages, so
        // these have to be queued before the call. A message that never comes shows as a failure
        // after 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !u.laeuft() && !ui.offen(); }, 20000));
    }
    // The signed version file of `version` for `programm`, and that program.
    QHash<QString, Kleinserver::Antwort> dateien(const QString& basis, const QByteArray& version,
                                                 const QByteArray& programm) {
        // basis is a parameter so that the same set can also be published under a host name that
        // only a proxy answers for.
        const QByteArray m = manifest(version, programm);
        return {{basis + QStringLiteral("/software/version.txt"), {200, m}},
                {basis + QStringLiteral("/software/version.txt.sig"), {200, schluessel.signieren(m)}},
                {basis + QStringLiteral("/software/Belegarium.exe"), {200, programm}}};
    }
    static bool programmGefragt(const QStringList& anfragen) {
        // Searches the whole recorded header, which finds the path in a direct request as well as
        // in a proxied URL.
        for (const QString& a : anfragen)
            if (a.contains(QStringLiteral("/software/Belegarium.exe"))) return true;
        return false;
    }

    testhilfe::Programmordner ordner;
    // The pair whose public half most tests store in the settings.
    Schluessel schluessel;
};

// The whole road against a real web server: a newer version, found, loaded,
// its signature checked, handed to the installer; the main window goes
// without its question.
TEST_F(Update, NeuereVersionErreichtDenInstaller) {
    // Declared before the server, so the folder is deleted only after the server has stopped.
    QTemporaryDir web;
    // The ",Neu" is not part of the version: the message below names 1.0.1 alone, newer than the
    // installed 1.0.0.
    veroeffentlichen(web.path(), "1.0.1,Neu", kProgramm);
    Pythonserver server(web.path());
    ASSERT_NE(server.port(), 0);
    einrichten(server.basis(), schluessel.oeffentlich());

    // With an inbox in place the start of the main window has nothing to ask; the script that
    // could answer comes later.
    ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
    core::globBenutzerID = QStringLiteral("Admin");
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->zeigen();
    testhilfe::UiScript ui;
    // The handler runs while the updater is open. The two messages are queued after it but before
    // the trigger, and they appear while it waits for the window to close.
    ui.dialog(QStringLiteral("frmUpdater"), [&](QDialog& d) {
        auto& u = static_cast<mainwindow::frmUpdater&>(d);
        // The address shown is the server from the settings with the fixed program path appended.
        EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("txtURL"))->text(),
                  server.basis() + QStringLiteral("/software/Belegarium.exe"));
        EXPECT_FALSE(finde<QLineEdit>(&d, QStringLiteral("txtProxy"))->isVisible());
        klicke(&d, QStringLiteral("cmdStart"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !u.isVisible(); }, 20000));
    });
    ui.meldung(QStringLiteral("Neue Version:         1.0.1\r\n"), vbYes, QStringLiteral("Neue Version gefunden"),
               vbQuestion);
    ui.meldung(QStringLiteral("Um die neue Version zu installieren, muss Vellura nun beendet werden."), 0,
               QStringLiteral("Update installieren..."), vbInformation);
    finde<QAction>(mdi, QStringLiteral("mnuHelp(5)"))->trigger();
    // Nothing is left in the script, so the dialog and both messages did appear.
    EXPECT_FALSE(ui.offen());
    // The script was given only a part of the text; the full wording is compared here.
    EXPECT_EQ(ui.meldungen().front().text,
              QStringLiteral("Eine neuere Version von Vellura ist vorhanden.\r\nInstallierte Version: 1.0.0\r\n"
                             "Neue Version:         1.0.1\r\n"
                             "Soll die neue Version heruntergeladen und installiert werden? "));
    // The number that lets the main window go without asking.
    EXPECT_EQ(core::globProgrammende.globUebergabeNr, 9);
    EXPECT_FALSE(mdi->isVisible());
    EXPECT_EQ(testhilfe::lies(ordner.datei(QStringLiteral("Update.exe"))), kProgramm);
    // The installer is a process of its own and may finish after the window has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(protokoll()); }, 10000));
    // One line means one argument: the full path of the downloaded file.
    EXPECT_EQ(testhilfe::lies(protokoll()), (ordner.datei(QStringLiteral("Update.exe")) + QLatin1Char('\n')).toUtf8());
    // Done here while globUebergabeNr is still 9; TearDown sets it to 0, with which the window
    // would ask before closing.
    mainwindow::frmMDI_entladen();
}

// Every way the program file can be wrong, an older program behind the
// signed version file of a newer one included: it is deleted, the
// installer does not run, the program goes on.
TEST_F(Update, FehlerhafterDownloadWirdVerworfen) {
    // verderben gets a complete, valid set of answers and the server's address, and spoils one
    // answer. An empty grund leaves the reason open.
    struct Fall {
        const char* name;
        std::function<void(QHash<QString, Kleinserver::Antwort>&, const QString&)> verderben;
        const char* grund;
    };
    const QString exe = QStringLiteral("/software/Belegarium.exe");
    const Fall faelle[] = {
        {"älteres Programm",
         [&](auto& a, const QString& b) {
             // As long as the real program, so only the checksum in the signed version file gives
             // it away.
             a[b + exe].body = QByteArray("Alte Version von Belegarium\n").repeated(2000);
         },
         "Die heruntergeladene Datei ist nicht die signierte neue Version."},
        {"ein Byte mehr", [&](auto& a, const QString& b) { a[b + exe].body = kProgramm + "x"; },
         "Die heruntergeladene Datei ist nicht die signierte neue Version."},
        {"abgeschnitten", [&](auto& a, const QString& b) { a[b + exe].laenge = kProgramm.size() + 100; }, ""},
        {"HTTP-Fehler", [&](auto& a, const QString& b) { a[b + exe].status = 500; },
         "Der Server antwortete mit dem Status 500."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Kleinserver server;
        // 1.2 is newer than the installed 1.0.0, so every case gets as far as the question and the
        // download.
        server.antworten = dateien(server.basis(), "1.2", kProgramm);
        f.verderben(server.antworten, server.basis());
        einrichten(server.basis(), schluessel.oeffentlich());
        testhilfe::UiScript ui;
        mainwindow::frmUpdater u;
        u.show();
        ui.meldung(kNeuer, vbYes);
        // In the truncated case grund is empty, so only the first line of the message is expected.
        ui.meldung(kNichtInstalliert + QStringLiteral("\r\n") + QString::fromUtf8(f.grund), 0,
                   QStringLiteral("Update nicht installiert"), vbExclamation);
        suchen(u, ui);
        EXPECT_FALSE(QFile::exists(ordner.datei(QStringLiteral("Update.exe"))));
        EXPECT_EQ(core::globProgrammende.globUebergabeNr, 0);
        EXPECT_TRUE(finde<QPushButton>(&u, QStringLiteral("cmdStart"))->isVisible());
        EXPECT_TRUE(u.isVisible());
    }
    // An installer started by mistake would run beside the test, so it gets time to leave its
    // record before the absence is checked, once for all cases.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(protokoll()));
}

// A server that sends more than a version file, its signature or a program
// may be, announced or not, is refused with a message; nothing of it stays
// (nothing past the bound was written), nothing more is asked for.
TEST_F(Update, ZuGrosseAntwortWirdAbgewiesen) {
    const QString txt = QStringLiteral("/software/version.txt");
    const QString sig = QStringLiteral("/software/version.txt.sig");
    const QString exe = QStringLiteral("/software/Belegarium.exe");
    const QString zuGross = QStringLiteral("Die Antwort des Servers ist größer als erlaubt (höchstens %1 Bytes).");
    // The same bound holds for the version file and for its signature.
    const QString versionZuGross = zuGross.arg(mainwindow::frmUpdater::kHoechstVersionsdatei);
    // A version file that is valid in its first line, padded far past the bound.
    const QByteArray riesig =
        manifest("1.2", kProgramm) + QByteArray(2 * mainwindow::frmUpdater::kHoechstVersionsdatei, ' ');
    // ziel is the file that the refused answer would have filled. programmGefragt is true only
    // where version file and signature were accepted first.
    struct Fall {
        const char* name;
        std::function<void(QHash<QString, Kleinserver::Antwort>&, const QString&)> verderben;
        QString ziel;  // where the answer is written
        QString meldung;
        bool programmGefragt = false;
    };
    const QString version = QDir(core::tempOrdner()).filePath(QStringLiteral("version.txt"));
    const QString signatur = version + QStringLiteral(".sig");
    const Fall faelle[] = {
        {"Versionsdatei, angekündigt",
         [&](auto& a, const QString& b) {
             // The oversized text carries a valid signature, so its size is the only reason to
             // refuse it.
             a[b + txt] = {200, riesig};
             a[b + sig] = {200, schluessel.signieren(riesig)};
         },
         version,
         QStringLiteral("Der Update-Server konnte nicht nach einer neuen Version gefragt werden.\r\n") +
             versionZuGross},
        {"Versionsdatei, ohne Länge",
         [&](auto& a, const QString& b) {
             // Without an announced length the excess shows only while the data arrives, so this
             // case tests the bound during the transfer.
             a[b + txt] = {200, riesig, Kleinserver::kOhneLaenge};
             a[b + sig] = {200, schluessel.signieren(riesig)};
         },
         version,
         QStringLiteral("Der Update-Server konnte nicht nach einer neuen Version gefragt werden.\r\n") +
             versionZuGross},
        {"Signatur, ohne Länge",
         [&](auto& a, const QString& b) {
             // 100 * 1024 makes 102400 bytes where a signature needs 64.
             a[b + sig] = {200, QByteArray(100 * 1024, 'S'), Kleinserver::kOhneLaenge};
         },
         signatur,
         QStringLiteral(
             "Die Versionsangabe des Update-Servers ist nicht gültig signiert und wird nicht beachtet.\r\n") +
             versionZuGross},
        {"Programm, angekündigt",
         [&](auto& a, const QString& b) { a[b + exe].laenge = 2 * mainwindow::frmUpdater::kHoechstProgramm; },
         ordner.datei(QStringLiteral("Update.exe")),
         kNichtInstalliert + QStringLiteral("\r\n") + zuGross.arg(mainwindow::frmUpdater::kHoechstProgramm), true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Kleinserver server;
        server.antworten = dateien(server.basis(), "1.2", kProgramm);
        // The program case changes only the announced length to twice the bound. Its body stays at
        // 56000 bytes, so the announcement alone has to lead to the refusal.
        f.verderben(server.antworten, server.basis());
        einrichten(server.basis(), schluessel.oeffentlich());
        testhilfe::UiScript ui;
        mainwindow::frmUpdater u;
        u.show();
        // The question comes only after version file and signature have passed, so it is expected
        // in the program case alone.
        if (f.programmGefragt) ui.meldung(kNeuer, vbYes);
        ui.meldung(f.meldung, 0, {}, vbExclamation);
        suchen(u, ui);
        EXPECT_EQ(programmGefragt(server.anfragen), f.programmGefragt);
        // What the oversized answer would have gone into: no trace of it.
        EXPECT_FALSE(QFile::exists(f.ziel)) << f.ziel.toStdString();
        EXPECT_FALSE(QFile::exists(ordner.datei(QStringLiteral("Update.exe"))));
        EXPECT_FALSE(QFile::exists(protokoll()));
        EXPECT_EQ(core::globProgrammende.globUebergabeNr, 0);
    }
}

// A version file is believed only with its signature: one that is changed,
// signed with another key or unsigned (an older installer offered as a
// newer version, say) ends before any question, and nothing more is loaded.
TEST_F(Update, VersionsangabeNurMitGueltigerSignatur) {
    // A second pair whose public half is never stored in the settings.
    Schluessel fremd;
    const QString sig = QStringLiteral("/software/version.txt.sig");
    const QString txt = QStringLiteral("/software/version.txt");
    struct Fall {
        const char* name;
        std::function<void(QHash<QString, Kleinserver::Antwort>&, const QString&)> verderben;
        const char* grund;  // after the message's first line
    };
    const QByteArray alt = QByteArray("Alte Version von Belegarium\n").repeated(2000);
    const Fall faelle[] = {
        {"als neuer ausgegeben",
         [&](auto& a, const QString& b) {
             // The signed file of the old version, its number raised.
             a[b + sig].body = schluessel.signieren(manifest("0.9.0", alt));
             // 9.9.9 would count as newer than 1.0.0, but the signature belongs to the text with
             // 0.9.0. So the signature has to be checked before the version is believed.
             a[b + txt].body = manifest("9.9.9", alt);
         },
         ""},
        {"anderer Schlüssel", [&](auto& a, const QString& b) { a[b + sig].body = fremd.signieren(a[b + txt].body); },
         ""},
        {"ohne Signatur", [&](auto& a, const QString& b) { a.remove(b + sig); },
         "\r\nDer Server antwortete mit dem Status 404."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Kleinserver server;
        server.antworten = dateien(server.basis(), "1.2", kProgramm);
        f.verderben(server.antworten, server.basis());
        einrichten(server.basis(), schluessel.oeffentlich());
        testhilfe::UiScript ui;
        mainwindow::frmUpdater u;
        u.show();
        const QString meldung =
            QStringLiteral("Die Versionsangabe des Update-Servers ist nicht gültig signiert und wird nicht beachtet.") +
            QString::fromUtf8(f.grund);
        ui.meldung(meldung, 0, QStringLiteral("Kein Update verfügbar"), vbExclamation);
        suchen(u, ui);
        // Exactly one message: the question about a newer version never came up.
        ASSERT_EQ(ui.meldungen().size(), 1u);
        // The whole text is compared, so a case with an empty grund also shows that no reason was
        // appended.
        EXPECT_EQ(ui.meldungen().at(0).text, meldung);
        EXPECT_FALSE(programmGefragt(server.anfragen));
        EXPECT_FALSE(QFile::exists(ordner.datei(QStringLiteral("Update.exe"))));
    }
}

// Without a key nothing can be trusted: no question, no request at all.
TEST_F(Update, OhneSchluesselKeineFrageUndKeinDownload) {
    // "kurz" is stored as valid Base64 but decodes to 4 bytes, while an Ed25519 public key has 32.
    for (const QByteArray& schluesselText : {QByteArray(), QByteArray("kurz")}) {
        SCOPED_TRACE(schluesselText.toStdString());
        Kleinserver server;
        server.antworten = dateien(server.basis(), "1.2", kProgramm);
        einrichten(server.basis(), schluesselText);
        testhilfe::UiScript ui;
        mainwindow::frmUpdater u;
        u.show();
        ui.meldung(QStringLiteral("Es ist kein Schlüssel zur Prüfung von Updates eingerichtet"), 0,
                   QStringLiteral("Kein Update verfügbar"), vbExclamation);
        // Clicked directly instead of through suchen(), because the message has to come before the
        // click returns, with no download started.
        klicke(&u, QStringLiteral("cmdStart"));
        EXPECT_FALSE(ui.offen());
        EXPECT_FALSE(u.laeuft());
        // The server records only while events run; without this pause an empty list would prove
        // nothing.
        QTest::qWait(200);
        EXPECT_TRUE(server.anfragen.isEmpty()) << server.anfragen.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(finde<QPushButton>(&u, QStringLiteral("cmdStart"))->isVisible());
    }
}

// An https update server with a certificate of its own, named in the
// settings, delivers; without the certificate it is not trusted.
TEST_F(Update, HttpsServerMitEigenemZertifikat) {
    QTemporaryDir zert, web;
    // Creates the cert.pem and key.pem that the server loads, so it has to come first.
    testhilfe::zertifikatAnlegen(zert.path());
    veroeffentlichen(web.path(), "1.0.1", kProgramm);
    Pythonserver server(web.path(), zert.path());
    ASSERT_NE(server.port(), 0);
    // Makes sure that the test does not pass over plain http.
    ASSERT_TRUE(server.basis().startsWith(QStringLiteral("https://")));
    {
        // First without a certificate in the settings. The block closes this window before the
        // settings change.
        einrichten(server.basis(), schluessel.oeffentlich());
        testhilfe::UiScript ui;
        mainwindow::frmUpdater u;
        u.show();
        ui.meldung(QStringLiteral("nicht vertrauenswürdig"), 0, QStringLiteral("Kein Update verfügbar"));
        suchen(u, ui);
    }
    // Server and files stay the same; only the named certificate differs from the refused attempt.
    einrichten(server.basis(), schluessel.oeffentlich(), zert.filePath(QStringLiteral("cert.pem")));
    testhilfe::UiScript ui;
    mainwindow::frmUpdater u;
    u.show();
    ui.meldung(kNeuer, vbYes);
    ui.meldung(QStringLiteral("Um die neue Version zu installieren"), 0, QStringLiteral("Update installieren..."));
    suchen(u, ui);
    EXPECT_EQ(testhilfe::lies(ordner.datei(QStringLiteral("Update.exe"))), kProgramm);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(protokoll()); }, 10000));
}

// A click on "Neue Version suchen" during the pause after the download
// (the button is hidden, a stray click still arrives) starts nothing: the
// one search goes on to the installer.
TEST_F(Update, EinDownloadZurZeit) {
    Kleinserver server;
    server.antworten = dateien(server.basis(), "1.2", kProgramm);
    einrichten(server.basis(), schluessel.oeffentlich());
    testhilfe::UiScript ui;
    mainwindow::frmUpdater u;
    u.show();
    int klicks = 0;
    QTimer takt;
    // Looks at the status label every 20 ms to catch the pause. The timer stops before the click,
    // so there is exactly one.
    QObject::connect(&takt, &QTimer::timeout, [&] {
        if (finde<QLabel>(&u, QStringLiteral("lblStatus"))->text() != QStringLiteral("Download beendet.")) return;
        takt.stop();
        ++klicks;
        // click() acts on the button object itself and so works although the button is hidden.
        finde<QPushButton>(&u, QStringLiteral("cmdStart"))->click();
    });
    takt.start(20);
    ui.meldung(kNeuer, vbYes);
    ui.meldung(QStringLiteral("Um die neue Version zu installieren"), 0, QStringLiteral("Update installieren..."));
    suchen(u, ui);
    // Shows that the pause was really met; with 0 the test would have checked nothing.
    EXPECT_EQ(klicks, 1);
    QStringList ziele;
    for (const QString& a : server.anfragen) ziele << a.section(QLatin1Char(' '), 1, 1);
    // A second search would have asked for version.txt again, so the exact list proves that only
    // one ran.
    EXPECT_EQ(ziele, (QStringList{"/software/version.txt", "/software/version.txt.sig", "/software/Belegarium.exe"}));
    EXPECT_EQ(testhilfe::lies(ordner.datei(QStringLiteral("Update.exe"))), kProgramm);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(protokoll()); }, 10000));
}

// An older or equal version, and a version file the server does not have,
// end with a message; nothing further is asked of the server.
TEST_F(Update, KeineNeuereVersion) {
    struct Fall {
        int status;
        QByteArray version;
        const char* text;
        const char* titel;
    };
    const Fall faelle[] = {
        // The signed file of an older version, offered again.
        {200, "0.9.9", "Es ist keine neuere Version verfügbar. \r\nDie Software ist auf dem aktuellen Stand.",
         "Kein Update verfügbar"},
        {200, "1.0.0", "Es ist keine neuere Version verfügbar. ", "Kein Update verfügbar"},
        {404, "1.9", "Der Server antwortete mit dem Status 404.", "Kein Update verfügbar"},
        {200, "", "keine Versionsangabe", "Kein Update verfügbar"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        Kleinserver server;
        server.antworten = dateien(server.basis(), f.version, kProgramm);
        // dateien() would still put a checksum line behind an empty version, so the body is
        // replaced. It is signed again, so that the missing version and not the signature is the
        // reason for the message.
        if (f.version.isEmpty()) {
            // Empty, and signed as such.
            server.antworten[server.basis() + QStringLiteral("/software/version.txt")].body = "";
            server.antworten[server.basis() + QStringLiteral("/software/version.txt.sig")].body =
                schluessel.signieren("");
        }
        // In the 404 case the body still offers 1.9, which is newer than 1.0.0, so the status has
        // to count before the content.
        server.antworten[server.basis() + QStringLiteral("/software/version.txt")].status = f.status;
        einrichten(server.basis(), schluessel.oeffentlich());
        testhilfe::UiScript ui;
        mainwindow::frmUpdater u;
        u.show();
        ui.meldung(QString::fromUtf8(f.text), 0, QString::fromUtf8(f.titel));
        suchen(u, ui);
        // Guards the access to the first entry below.
        ASSERT_FALSE(server.anfragen.isEmpty());
        EXPECT_TRUE(server.anfragen[0].startsWith(QStringLiteral("GET /software/version.txt HTTP/1.1\r\n")))
            << server.anfragen[0].toStdString();
        EXPECT_FALSE(programmGefragt(server.anfragen));
        EXPECT_FALSE(QFile::exists(ordner.datei(QStringLiteral("Update.exe"))));
        EXPECT_TRUE(u.isVisible());
    }
}

// A ticked proxy carries every request: the update server's name need not
// resolve, the proxy sees the whole URL and the server's host. The proxy
// settings are stored; leaving the window keeps them for the next opening.
TEST_F(Update, UeberDenProxy) {
    Kleinserver proxy;
    // Names under .invalid are reserved and never resolve, so a request can succeed only through
    // the proxy.
    const QString server = QStringLiteral("http://aktualisierung.invalid");
    // The keys carry the foreign host name and match the full URL of a proxied request directly.
    proxy.antworten = dateien(server, "1.0.1", kProgramm);
    einrichten(server, schluessel.oeffentlich());
    testhilfe::UiScript ui;
    {
        mainwindow::frmUpdater u;
        u.show();
        EXPECT_EQ(finde<QLineEdit>(&u, QStringLiteral("txtPort"))->text(), QStringLiteral("80"));
        // The proxy field becomes visible with the tick, and only then can the test type into it.
        finde<QCheckBox>(&u, QStringLiteral("Check1"))->click();
        EXPECT_TRUE(finde<QLineEdit>(&u, QStringLiteral("txtProxy"))->isVisible());
        testhilfe::tippe(&u, QStringLiteral("txtProxy"), QStringLiteral("127.0.0.1"));
        testhilfe::tippe(&u, QStringLiteral("txtPort"), QString::number(proxy.serverPort()));
        // Declined: only the version file and its signature went through the proxy.
        ui.meldung(kNeuer, vbNo);
        suchen(u, ui);
        // The number is checked first because the entries are read next. The program would have
        // been a third request.
        ASSERT_EQ(proxy.anfragen.size(), 2);
        EXPECT_TRUE(proxy.anfragen[0].startsWith(
            QStringLiteral("GET http://aktualisierung.invalid/software/version.txt HTTP/1.1\r\n")))
            << proxy.anfragen[0].toStdString();
        EXPECT_TRUE(proxy.anfragen[0].contains(QStringLiteral("\r\nHost: aktualisierung.invalid")));
        QString host, port;
        // The settings are already stored here, after the search and before the window is left.
        core::Proxyeinstellungen_laden(host, port);
        EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(port, QString::number(proxy.serverPort()));

        // An unusable port is refused before anything is sent.
        testhilfe::tippe(&u, QStringLiteral("txtPort"), QStringLiteral("acht"));
        ui.meldung(QStringLiteral("einen Port von 1 bis 65535"));
        suchen(u, ui);
        // Still 2, so the refused port led to no further request.
        EXPECT_EQ(proxy.anfragen.size(), 2);
        klicke(&u, QStringLiteral("xpButton1"));
        EXPECT_FALSE(u.isVisible());
    }
    // Stored as typed, shown as 80 next time.
    mainwindow::frmUpdater wieder;
    EXPECT_EQ(finde<QLineEdit>(&wieder, QStringLiteral("txtProxy"))->text(), QStringLiteral("127.0.0.1"));
    // The port typed last was "acht", which is no number, so the field falls back to 80.
    EXPECT_EQ(finde<QLineEdit>(&wieder, QStringLiteral("txtPort"))->text(), QStringLiteral("80"));
    // Host and port are kept but the tick is not: each opening starts without the proxy until the
    // user ticks it again.
    EXPECT_FALSE(finde<QCheckBox>(&wieder, QStringLiteral("Check1"))->isChecked());
}

}  // namespace
