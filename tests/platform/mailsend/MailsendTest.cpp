/*
 * Drives the mail sending layer from the caller's side and checks what reaches an SMTP collector
 * on the local host, what the user sees in the dialogs, and which error a failure raises. Most
 * tests build settings with ausgang, hand them to a Versand and call senden, which signs on,
 * composes one mail and sends it. The collector then reports the mail as JSON, numbered from 1 in
 * order of arrival, so a test has to wait for a mail before it reads it. Failures come back as
 * exceptions, whose number and German text are compared. Address checking, loading of settings and
 * message building are also tested directly, without a server.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "platform/mailsend/Mapi.h"
#include "platform/profile/Profile.h"
#include "platform/text/Error.h"
#include "platform/ui/LangeArbeit.h"
#include "support/Smtpsammler.h"
#include "support/StummerServer.h"
#include "support/TestSupport.h"

namespace ms = platform::mailsend;
using testhilfe::anhaenge;
using testhilfe::finde;
using testhilfe::Smtpsammler;

namespace {

ms::Postausgang ausgang(int port, ms::Verschluesselung v = ms::Verschluesselung::Keine) {
    ms::Postausgang p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = port;
    p.verschluesselung = v;
    p.absender = QStringLiteral("archiv@example.org");
    return p;
}

// A port nothing listens on.
int freierPort() {
    // Port 0 lets the system choose a free port. The listener is closed when s goes out of scope
    // on return, so a later connection to that number finds nobody listening.
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    return s.serverPort();
}

// A missing key or a value that is not a string gives an empty string, so a wrong report fails the
// comparison instead of stopping the test.
QString s(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }

// The text as shown: a line end after the last line or not.
QString text(const QJsonObject& o) {
    // All line ends at the end are cut, not just one, so an expected text compared with this must
    // not end in a line break itself.
    QString t = s(o, "text");
    while (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    return t;
}

// Signs on with the given server and sends through the layer's calls.
struct Versand {
    // Both objects stay alive across calls to senden, so a second mail runs on the state the first
    // one left. Some tests also use them directly, past senden.
    ms::MAPISession session;
    ms::MAPIMessages nachricht;
    explicit Versand(const ms::Postausgang& p) {
        // The settings are captured by value: callers pass a temporary or a local, and the session
        // asks for them only later, at sign-on. A change to p after construction therefore has no
        // effect here.
        session.Profilquelle = [p] { return p; };
    }
    // An error from any step leaves through here unhandled, so the tests can compare its number
    // and text.
    void senden(const QString& an, const QString& betreff, const QString& text,
                const QList<QPair<QString, QString>>& anlagen = {}, bool dialog = false) {
        // Signing on comes first because the message needs the number of an open session; Send
        // without one fails with err::Sitzung.
        session.SignOn();
        nachricht.SessionID = session.SessionID();
        // Has to come before the fields are filled. It also has to drop the previous mail's
        // attachments: after a mail with three of them, a test expects the next one to be plain
        // text/plain.
        nachricht.Compose();
        nachricht.RecipientAddress = an;
        nachricht.Subject = betreff;
        nachricht.NoteText = text;
        for (int i = 0; i < anlagen.size(); ++i) {
            // The index selects the attachment that the two setters below write to, so it must be
            // set before them in each round.
            nachricht.setAttachmentIndex(i);
            // The name may be empty; the mail is then expected to show the file name from the
            // path, such as a.bin.
            nachricht.setAttachmentName(anlagen[i].first);
            nachricht.setAttachmentPathName(anlagen[i].second);
        }
        nachricht.ResolveName();
        // With dialog set, the user sees the mail first and may change or cancel it, so what is
        // sent can differ from the fields set above.
        nachricht.Send(dialog);
    }
};

}  // namespace

// An address ends up inside an SMTP command line and a header, so line breaks, blanks and angle
// brackets are refused: the row with "\r\nRCPT TO:" would otherwise add a second command. The
// other rows fix the form: one @, a dot in the domain, no empty piece between dots, no underscore
// or leading hyphen in a domain label, ASCII only.
TEST(MailsendTest, AdressenOhneWasEineBefehlszeileBeendet) {
    struct Fall {
        const char* adresse;
        bool gut;
    } faelle[] = {
        {"anna@example.org", true},
        {"Anna.O'Brien+rechnung@Mail.Example.ORG", true},
        {"a-b_c@sub-domain.example.de", true},
        {"", false},
        {"anna", false},
        {"anna@localhost", false},
        {"anna@@example.org", false},
        {"an@na@example.org", false},
        {"anna@example..org", false},
        {".anna@example.org", false},
        {"anna.@example.org", false},
        {"an..na@example.org", false},
        {"anna @example.org", false},
        {"<anna@example.org>", false},
        {"anna@example.org>", false},
        {"anna@example.org\r\nRCPT TO:<x@example.net>", false},
        {"anna@example.org\n", false},
        {"anna@-example.org", false},
        {"anna@exa_mple.org", false},
        {"\"anna\"@example.org", false},
        {"jürgen@example.org", false},
    };
    // The table holds UTF-8, which matters for the row with the umlaut: it has to reach the check
    // as one letter.
    for (const Fall& f : faelle) EXPECT_EQ(ms::adresseGueltig(QString::fromUtf8(f.adresse)), f.gut) << f.adresse;
    // Semicolon and comma both separate, blanks around an address go, and empty pieces are
    // dropped: the ",," and the final ";" add nothing, which leaves three entries.
    EXPECT_EQ(ms::adressenVon(QStringLiteral(" a@b.de; c@d.de ,, e@f.de;")),
              (QStringList{"a@b.de", "c@d.de", "e@f.de"}));
}

// Server, sender, user and certificate come from the first file, the password from the second
// alone. The rows further down check how encryption and port are chosen when a key is missing or
// cannot be used.
TEST(MailsendTest, ServerAusArchivIniKennwortNurAusDerInstallation) {
    QTemporaryDir d;
    const QString ini = d.filePath(QStringLiteral("Archiv.ini"));
    const QString geheim = d.filePath(QStringLiteral("Installation.ini"));
    namespace pr = platform::profile;
    pr::WritePrivateProfileString("SMTP", "Server", "mail.example.org", ini);
    pr::WritePrivateProfileString("SMTP", "Absender", "archiv@example.org", ini);
    pr::WritePrivateProfileString("SMTP", "Benutzer", "archiv", ini);
    pr::WritePrivateProfileString("SMTP", "Zertifikat", "/etc/ca.pem", ini);
    // A password in the open settings file is not taken.
    pr::WritePrivateProfileString("SMTP", "SMTPKennwort", "offen", ini);
    // The second file has not been written yet. Loading must cope with that and leave the password
    // empty, although the first file has an entry of the same name.
    ms::Postausgang p = ms::Postausgang_laden(ini, geheim);
    EXPECT_EQ(p.server, QStringLiteral("mail.example.org"));
    EXPECT_EQ(p.absender, QStringLiteral("archiv@example.org"));
    EXPECT_EQ(p.benutzer, QStringLiteral("archiv"));
    EXPECT_EQ(p.zertifikat, QStringLiteral("/etc/ca.pem"));
    EXPECT_EQ(p.kennwort, QString());
    // The password sits in another section here, [Installation] instead of [SMTP], and keeps the
    // blank inside it.
    pr::WritePrivateProfileString("Installation", "SMTPKennwort", "geheim 1", geheim);
    EXPECT_EQ(ms::Postausgang_laden(ini, geheim).kennwort, QStringLiteral("geheim 1"));

    // A nullptr stands for a key that is not in the file. Without any key the result is STARTTLS
    // on 587; a port that is no number, or one above 65535 such as 70000, falls back to the
    // standard port of the chosen encryption.
    struct Fall {
        const char* verschluesselung;
        const char* port;
        ms::Verschluesselung art;
        int erwartet;
    } faelle[] = {
        {nullptr, nullptr, ms::Verschluesselung::StartTls, 587},
        {"starttls", nullptr, ms::Verschluesselung::StartTls, 587},
        {"TLS", nullptr, ms::Verschluesselung::Tls, 465},
        {"Keine", nullptr, ms::Verschluesselung::Keine, 25},
        {"TLS", "2465", ms::Verschluesselung::Tls, 2465},
        {"Keine", "kein Port", ms::Verschluesselung::Keine, 25},
        {"Keine", "70000", ms::Verschluesselung::Keine, 25},
    };
    for (const Fall& f : faelle) {
        // All rows share one file, so both keys are removed first; a nullptr row then finds the
        // key missing whatever ran before it.
        pr::DeleteProfileKey("SMTP", "Verschluesselung", ini);
        pr::DeleteProfileKey("SMTP", "Port", ini);
        if (f.verschluesselung) pr::WritePrivateProfileString("SMTP", "Verschluesselung", f.verschluesselung, ini);
        if (f.port) pr::WritePrivateProfileString("SMTP", "Port", f.port, ini);
        p = ms::Postausgang_laden(ini, geheim);
        EXPECT_EQ(p.verschluesselung, f.art) << (f.verschluesselung ? f.verschluesselung : "-");
        // The port is asked for through portOderStandard because the fallback depends on the
        // encryption: "Keine" with "kein Port" gives 25, while TLS without a port gives 465.
        EXPECT_EQ(p.portOderStandard(), f.erwartet) << (f.port ? f.port : "-");
    }
}

// Two mails go through the same Versand: first one with three awkward attachments and text outside
// ASCII, then a plain one for two recipients.
TEST(MailsendTest, NachrichtKommtMitTextUndAnlagenGenauAn) {
    Smtpsammler server;
    QTemporaryDir d;
    const QString bin = d.filePath(QStringLiteral("a.bin"));
    const QString txt = d.filePath(QStringLiteral("b"));
    const QString lang = d.filePath(QStringLiteral("c.pdf"));
    testhilfe::schreibe(bin, testhilfe::alleBytes());
    // A line holding a single dot ends the data in SMTP, and this file also lacks a final line
    // end. Both must come back byte for byte.
    testhilfe::schreibe(txt, QByteArray("Zeile 1\r\n.\r\nZeile 3 ohne Ende"));
    // One line of 300000 bytes is far beyond the 998 characters SMTP allows, and the zero bytes at
    // the end would cut a text handled as a C string.
    testhilfe::schreibe(lang, QByteArray(300000, 'x') + "\r\n.\r\n" + QByteArray(100, '\0'));
    const QString langerName =
        QStringLiteral("Übersicht der Überweisungen für das Geschäftsjahr zweitausendvierundzwanzig – Teil Ä.pdf");
    Versand v(ausgang(server.port()));
    const QString text = QStringLiteral("Grüße aus Köln,\nanbei die Unterlagen.\n.\n.schluss\nß€");
    // The first attachment has no name of its own and takes it from the path. The second is stored
    // as "b" but must arrive under the name given here.
    v.senden(QStringLiteral("Anna.Mueller@Example.org"),
             QStringLiteral("Rechnung für März – Prüfung ✓ und ein sehr langer Betreff, der umbrochen werden muss"),
             text, {{QString(), bin}, {QStringLiteral("Prüfbericht Ä.txt"), txt}, {langerName, lang}});
    ASSERT_TRUE(server.warten(1));
    const QJsonObject m = server.mail(1);
    // Envelope and header are checked separately, since SMTP carries them independently: one
    // decides the delivery, the other is what the reader sees. The capitals of the address survive
    // in both.
    EXPECT_EQ(m.value("envelope").toObject().value("from").toString(), QStringLiteral("archiv@example.org"));
    EXPECT_EQ(m.value("envelope").toObject().value("rcpt").toArray().toVariantList(),
              QVariantList{QStringLiteral("Anna.Mueller@Example.org")});
    EXPECT_EQ(s(m, "to"), QStringLiteral("Anna.Mueller@Example.org"));
    EXPECT_EQ(s(m, "from"), QStringLiteral("archiv@example.org"));
    EXPECT_EQ(s(m, "subject"),
              QStringLiteral("Rechnung für März – Prüfung ✓ und ein sehr langer Betreff, der umbrochen werden muss"));
    // The decoded subject would also match if raw UTF-8 had been sent, so the undecoded header
    // must show the start of an encoded word.
    EXPECT_TRUE(s(m, "subject_roh").contains(QLatin1String("=?"))) << s(m, "subject_roh").toStdString();
    // The local variable text hides the helper of the same name, hence the leading colons.
    EXPECT_EQ(::text(m), text);
    EXPECT_EQ(s(m, "typ"), QStringLiteral("multipart/mixed"));
    const auto a = anhaenge(m);
    // Stops the test here if the count is wrong, because the lines below index the list directly.
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0].first, QStringLiteral("a.bin"));
    EXPECT_EQ(a[0].second, testhilfe::alleBytes());
    EXPECT_EQ(a[1].first, QStringLiteral("Prüfbericht Ä.txt"));
    EXPECT_EQ(a[1].second, testhilfe::lies(txt));
    EXPECT_EQ(a[2].first, langerName);
    EXPECT_EQ(a[2].second, testhilfe::lies(lang));
    EXPECT_EQ(m.value("anhaenge").toArray()[2].toObject().value("typ").toString(), QStringLiteral("application/pdf"));
    EXPECT_TRUE(m.value("defekte").toArray().isEmpty())
        << QJsonDocument(m.value("defekte").toArray()).toJson().toStdString();
    EXPECT_TRUE(m.value("nur_crlf").toBool());
    EXPECT_TRUE(m.value("ascii").toBool());

    // Without attachments the text is the whole message. Plain ASCII goes as
    // it is: a line of a single dot must not end the data.
    v.senden(QStringLiteral("b@example.net; c@example.net"), QStringLiteral("Kurz"),
             QStringLiteral("Erste Zeile\n.\n..zwei Punkte\nLetzte Zeile"));
    ASSERT_TRUE(server.warten(2));
    // The collector keeps counting over the whole test, so the second mail is number 2 for both
    // warten and mail.
    const QJsonObject k = server.mail(2);
    EXPECT_EQ(s(k, "typ"), QStringLiteral("text/plain"));
    // With 7bit the lines travel as typed, so this body relies on the sender doubling leading
    // dots: otherwise "." would end the data and "..zwei Punkte" would arrive with one dot.
    EXPECT_EQ(s(k, "text_kodierung"), QStringLiteral("7bit"));
    EXPECT_EQ(::text(k), QStringLiteral("Erste Zeile\n.\n..zwei Punkte\nLetzte Zeile"));
    EXPECT_EQ(k.value("envelope").toObject().value("rcpt").toArray().size(), 2);
}

// Each text arrives as it was typed when read by its own charset label,
// whatever characters it holds: ASCII, Latin-1 only, beyond Latin-1, beyond
// the Basic Multilingual Plane.
TEST(MailsendTest, TextKommtSoAnWieSeinZeichensatzSagt) {
    Smtpsammler server;
    const QString faelle[] = {
        QStringLiteral("Sehr geehrte Frau Mueller,\nviele Gruesse"),
        QStringLiteral("Sehr geehrte Frau Müller,\nGrüße aus Köln"),
        QStringLiteral("Rechnung über 12,50 €"),
        QStringLiteral("Grüße aus Łódź und Kraków 😀"),
    };
    Versand v(ausgang(server.port()));
    // The bound is the number of entries in faelle, so a new case needs it raised as well.
    for (int i = 0; i < 4; ++i) {
        // The same string serves as subject and body, which tests header encoding and body charset
        // with identical characters.
        v.senden(QStringLiteral("a@example.org"), faelle[i], faelle[i]);
        ASSERT_TRUE(server.warten(i + 1));
        const QJsonObject m = server.mail(i + 1);
        EXPECT_EQ(::text(m), faelle[i]) << i;
        // A subject is one line: its line break goes as a blank.
        EXPECT_EQ(s(m, "subject"), QString(faelle[i]).replace(QLatin1Char('\n'), QLatin1Char(' '))) << i;
        EXPECT_TRUE(m.value("defekte").toArray().isEmpty()) << i;
    }
}

// What goes into a header arrives as one value of that header: a subject or
// an attachment name never ends its line, whatever it holds, and reads back
// as typed where it can be written so.
TEST(MailsendTest, BetreffUndAnlagennameBleibenEinKopfwert) {
    Smtpsammler server;
    QTemporaryDir d;
    const QString datei = d.filePath(QStringLiteral("a.pdf"));
    testhilfe::schreibe(datei, QByteArray("%PDF"));
    // The first two strings go in, the last two are what the reader must get back. A run of
    // control characters becomes a single blank: "\r\n\r\n" before "b.pdf" shrinks to one, and the
    // NUL and DEL in "Grüße\x00\x7F.pdf" give "Grüße .pdf". Typed text that looks like an encoded
    // word must itself be encoded, or the reader would turn "M=FCller" into "Müller".
    struct Fall {
        QString betreff, name;
        QString betreffGelesen, nameGelesen;
    } faelle[] = {
        {QStringLiteral("Rechnung\r\nX-Eingeschleust: 1"), QStringLiteral("a\r\nContent-Type: text/html\r\n\r\nb.pdf"),
         QStringLiteral("Rechnung X-Eingeschleust: 1"), QStringLiteral("a Content-Type: text/html b.pdf")},
        {QStringLiteral("Zeile\nZwei\tSpalte\x01"
                        "Ende"),
         QStringLiteral("Grüße\x00\x7F.pdf"), QStringLiteral("Zeile Zwei Spalte Ende"), QStringLiteral("Grüße .pdf")},
        // C1 controls, NEL, the Unicode line breaks and the bidi controls as the C0 ones.
        {QStringLiteral("Rechnung\u2028X-Eingeschleust: 1\u2029Ende\u0085neu\u0080\u009Fzu"),
         QStringLiteral("Beleg\u202Efdp.exe\u202C\u2066x\u2069\u202A\u202B\u202D.pdf"),
         QStringLiteral("Rechnung X-Eingeschleust: 1 Ende neu zu"), QStringLiteral("Beleg fdp.exe x .pdf")},
        // Typed text of the form of encoded words is no encoded word.
        {QStringLiteral("Preis =?utf-8?q?x?= und 12 €"), QStringLiteral("a.pdf"),
         QStringLiteral("Preis =?utf-8?q?x?= und 12 €"), QStringLiteral("a.pdf")},
        {QStringLiteral("=?iso-8859-1?q?M=FCller?="), QStringLiteral("b.pdf"),
         QStringLiteral("=?iso-8859-1?q?M=FCller?="), QStringLiteral("b.pdf")},
        {QStringLiteral("Angebot =?UTF-8?B?w7w=?= zur Überweisung 😀 ").repeated(4), QStringLiteral("c.pdf"),
         QStringLiteral("Angebot =?UTF-8?B?w7w=?= zur Überweisung 😀 ").repeated(4), QStringLiteral("c.pdf")},
        {QStringLiteral("Anlage"), QStringLiteral("Preis =?utf-8?q?x?= und 12 EUR.pdf"), QStringLiteral("Anlage"),
         QStringLiteral("Preis =?utf-8?q?x?= und 12 EUR.pdf")},
        {QStringLiteral("Anlage"),
         QStringLiteral("=?iso-8859-1?q?M=FCller?= Ueberweisungsbeleg fuer das Geschaeftsjahr; Teil 2.pdf"),
         QStringLiteral("Anlage"),
         QStringLiteral("=?iso-8859-1?q?M=FCller?= Ueberweisungsbeleg fuer das Geschaeftsjahr; Teil 2.pdf")},
    };
    Versand v(ausgang(server.port()));
    int n = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.betreffGelesen.toStdString());
        v.senden(QStringLiteral("a@example.org"), f.betreff, QStringLiteral("Text"), {{f.name, datei}});
        // Each case sends one mail, so the running count is also the number of the mail to read.
        ASSERT_TRUE(server.warten(++n));
        const QJsonObject m = server.mail(n);
        // A line that broke out of its header would show up here as a second Content-Type or as a
        // header X-Eingeschleust in one of the parts.
        for (const QJsonValue& t : m.value("teile").toArray()) {
            const QStringList koepfe = t.toObject().value("koepfe").toVariant().toStringList();
            EXPECT_EQ(koepfe.filter(QStringLiteral("Content-Type"), Qt::CaseInsensitive).size(), 1)
                << koepfe.join(", ").toStdString();
            EXPECT_TRUE(koepfe.filter(QStringLiteral("X-Eingeschleust"), Qt::CaseInsensitive).isEmpty())
                << koepfe.join(", ").toStdString();
        }
        EXPECT_EQ(s(m, "subject"), f.betreffGelesen);
        ASSERT_EQ(anhaenge(m).size(), 1);
        EXPECT_EQ(anhaenge(m)[0].first, f.nameGelesen);
        EXPECT_EQ(anhaenge(m)[0].second, QByteArray("%PDF"));
        EXPECT_TRUE(m.value("defekte").toArray().isEmpty());
    }
}

// Covers the errors that must be raised before a mail is delivered: unusable settings at sign-on,
// a message without a session, bad recipients and unreadable attachments.
TEST(MailsendTest, FehlerVorDemServerUndOhneSitzung) {
    Smtpsammler server;
    QTemporaryDir d;
    {
        // No server set: sign-on says so and names where it is set.
        ms::MAPISession leer;
        // Settings as constructed, with nothing filled in, so the server is missing.
        leer.Profilquelle = [] { return ms::Postausgang{}; };
        try {
            leer.SignOn();
            ADD_FAILURE() << "ohne Server angemeldet";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), ms::err::Anmeldung);
            EXPECT_TRUE(e.description().contains(QLatin1String("[SMTP]"))) << e.description().toStdString();
        }
        ms::Postausgang ohneAbsender = ausgang(server.port());
        // The sender goes into a command line too; this one would close its bracket and add a DATA
        // command. Sign-on already refuses it.
        ohneAbsender.absender = QStringLiteral("archiv@example.org>\r\nDATA");
        leer.Profilquelle = [ohneAbsender] { return ohneAbsender; };
        EXPECT_EQ(testhilfe::fehlerVon([&] { leer.SignOn(); }), ms::err::Anmeldung);
        // 0 means not signed on, and neither of the two failed attempts may leave a session
        // behind.
        EXPECT_EQ(leer.SessionID(), 0);
    }
    ms::MAPIMessages ohne;
    // The recipient is valid, so the missing session is left as the reason for the error.
    ohne.RecipientAddress = QStringLiteral("a@example.org");
    EXPECT_EQ(testhilfe::fehlerVon([&] { ohne.Send(); }), ms::err::Sitzung);

    Versand v(ausgang(server.port()));
    // One bad address refuses the whole mail even beside a good one. An attachment path that names
    // a folder, as in the last row, counts as missing just like a file that does not exist.
    struct Fall {
        QString an;
        QList<QPair<QString, QString>> anlagen;
        long nummer;
    } faelle[] = {
        {QStringLiteral("a@example.org\r\nRCPT TO:<b@example.org>"), {}, ms::err::Empfaenger},
        {QStringLiteral("a@example.org; kaputt"), {}, ms::err::Empfaenger},
        {QString(), {}, ms::err::Empfaenger},
        {QStringLiteral("a@example.org"), {{QString(), d.filePath(QStringLiteral("fehlt.jpg"))}}, ms::err::AnlageFehlt},
        {QStringLiteral("a@example.org"), {{QString(), d.path()}}, ms::err::AnlageFehlt},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(testhilfe::fehlerVon([&] { v.senden(f.an, QStringLiteral("x"), QStringLiteral("y"), f.anlagen); }),
                  f.nummer)
            << f.an.toStdString();
    // The collector was reachable all along, so a count of 0 shows that no mail got through.
    EXPECT_EQ(server.anzahl(), 0);
}

// One row meets a closed port, the other a server that answers 550 to the recipient. Both raise
// the same number, so only the text tells the user which it was.
TEST(MailsendTest, NichtZugestelltSagtWelcherServerUndWarum) {
    Smtpsammler server;
    const int frei = freierPort();
    struct Fall {
        int port;
        const char* an;
        QString meldung;  // German only; the dialog adds ":  " and the number
    } faelle[] = {
        {frei, "a@example.org", QStringLiteral("Der Postausgangsserver 127.0.0.1:%1 ist nicht erreichbar").arg(frei)},
        {server.port(), "abgelehnt@example.org",
         QStringLiteral("Der Postausgangsserver 127.0.0.1:%1 hat die Mail nicht angenommen (Antwort 550)")
             .arg(server.port())},
    };
    for (const Fall& f : faelle) {
        Versand v(ausgang(f.port));
        try {
            v.senden(QString::fromUtf8(f.an), QStringLiteral("x"), QStringLiteral("y"));
            ADD_FAILURE() << "zugestellt an " << f.an;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), ms::err::Fehlschlag);
            // Compared in full rather than by a part, so that nothing else, such as an English
            // library text, can slip into the message.
            EXPECT_EQ(e.description(), f.meldung);
        }
    }
    EXPECT_EQ(server.anzahl(), 0);
}

TEST(MailsendTest, VerschluesselungUndAnmeldungWieEingestellt) {
    QTemporaryDir zert;
    testhilfe::zertifikatAnlegen(zert.path());
    // The client is told to trust the certificate from the same folder the server is started with.
    const QString ca = zert.filePath(QStringLiteral("cert.pem"));
    struct Fall {
        const char* name;
        bool starttls;
        bool smtps;
        ms::Verschluesselung art;
        const char* kennwort;
        long nummer;  // 0: delivered
    } faelle[] = {
        {"STARTTLS", true, false, ms::Verschluesselung::StartTls, "richtig", 0},
        {"TLS", false, true, ms::Verschluesselung::Tls, "richtig", 0},
        {"falsches Kennwort", true, false, ms::Verschluesselung::StartTls, "falsch", ms::err::Anmeldung},
        // STARTTLS asked of a server that offers none: nothing goes out in the clear.
        {"kein STARTTLS", false, false, ms::Verschluesselung::StartTls, "richtig", ms::err::Fehlschlag},
    };
    for (const Fall& f : faelle) {
        Smtpsammler::Optionen o;
        // An option left unset means the server does not offer that kind of encryption, which is
        // what the last row needs.
        if (f.starttls) o.starttls = zert.path();
        if (f.smtps) o.smtps = zert.path();
        o.auth = QStringLiteral("archiv:richtig");
        Smtpsammler server(o);
        ms::Postausgang p = ausgang(server.port(), f.art);
        p.benutzer = QStringLiteral("archiv");
        p.kennwort = QString::fromUtf8(f.kennwort);
        // Set in each row, so that a failure comes from the password or the missing STARTTLS and
        // not from an unknown certificate.
        p.zertifikat = ca;
        Versand v(p);
        // Stays 0 when nothing is thrown, which matches the 0 that stands for delivered in the
        // table.
        long nummer = 0;
        QString text;
        try {
            v.senden(QStringLiteral("a@example.org"), QStringLiteral("Geheim"), QStringLiteral("Text"));
        } catch (const platform::Error& e) {
            nummer = e.number();
            text = e.description();
        }
        EXPECT_EQ(nummer, f.nummer) << f.name << ": " << text.toStdString();
        // A send that succeeded left its mail, however late the server writes it.
        EXPECT_EQ(server.warten(nummer == 0 ? 1 : 0) && server.anzahl() == (f.nummer == 0 ? 1 : 0), true) << f.name;
    }
    // The certificate is checked: without the CA the server is not trusted.
    Smtpsammler::Optionen o;
    o.starttls = zert.path();
    Smtpsammler server(o);
    // Neither side has a login here and the settings name no certificate, which leaves trust as
    // the one thing that can fail.
    Versand v(ausgang(server.port(), ms::Verschluesselung::StartTls));
    try {
        v.senden(QStringLiteral("a@example.org"), QStringLiteral("x"), QStringLiteral("y"));
        ADD_FAILURE() << "einem fremden Zertifikat vertraut";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), ms::err::Fehlschlag);
        EXPECT_EQ(e.description(),
                  QStringLiteral("Das Zertifikat des Postausgangsservers 127.0.0.1:%1 ist nicht vertrauenswürdig")
                      .arg(server.port()));
    }
    EXPECT_EQ(server.anzahl(), 0);
}

// With a user but no password in the settings, sign-on asks for the password. The first attempt is
// cancelled, the second answered, and a further mail must go out without another question.
TEST(MailsendTest, FehlendesKennwortFragtDerAnmeldedialog) {
    QTemporaryDir zert;
    testhilfe::zertifikatAnlegen(zert.path());
    Smtpsammler::Optionen o;
    o.starttls = zert.path();
    o.auth = QStringLiteral("archiv:Kenn Wort");
    Smtpsammler server(o);
    ms::Postausgang p = ausgang(server.port(), ms::Verschluesselung::StartTls);
    p.zertifikat = zert.filePath(QStringLiteral("cert.pem"));
    p.benutzer = QStringLiteral("archiv");
    Versand v(p);
    {
        testhilfe::UiScript ui;
        // The answer is registered before the call, because SignOn does not return until the
        // dialog has been closed.
        ui.dialog(QStringLiteral("MAPILogon"), [](QDialog& d) {
            EXPECT_EQ(finde<QLabel>(&d, QStringLiteral("Label1"))->text(),
                      QStringLiteral("Kennwort für archiv auf 127.0.0.1:"));
            EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text1"))->echoMode(), QLineEdit::Password);
            testhilfe::klicke(&d, QStringLiteral("cmdAbbrechen"));
        });
        EXPECT_EQ(testhilfe::fehlerVon([&] { v.session.SignOn(); }), ms::err::Abbruch);
        // A cancelled dialog leaves the session closed, so the next sign-on asks again.
        EXPECT_EQ(v.session.SessionID(), 0);
    }
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("MAPILogon"), [](QDialog& d) {
        testhilfe::tippe(&d, QStringLiteral("Text1"), QStringLiteral("Kenn Wort"));
        testhilfe::klicke(&d, QStringLiteral("cmdOK"));
    });
    v.senden(QStringLiteral("a@example.org"), QStringLiteral("x"), QStringLiteral("y"));
    ASSERT_TRUE(server.warten(1));
    // The typed password lasts for the session: the next mail asks nothing.
    v.nachricht.Compose();
    // The fields are set directly instead of through senden, which would sign on again and so not
    // show that the open session still knows the password.
    v.nachricht.RecipientAddress = QStringLiteral("b@example.org");
    v.nachricht.Send();
    EXPECT_TRUE(server.warten(2));
}

// Without encryption a login is refused before anything is asked or
// sent: the password would cross the network in the clear.
TEST(MailsendTest, KeineVerschluesselungMitBenutzerSchicktNichts) {
    // A bare listener instead of the collector: even a connection attempt would count, not only a
    // mail.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    for (const char* kennwort : {"geheim", ""}) {
        SCOPED_TRACE(kennwort);
        ms::Postausgang p = ausgang(server.serverPort());
        p.benutzer = QStringLiteral("archiv");
        p.kennwort = QString::fromUtf8(kennwort);
        // No logon dialog is expected: an empty password is not asked for.
        testhilfe::UiScript ui;
        Versand v(p);
        try {
            v.senden(QStringLiteral("a@example.org"), QStringLiteral("x"), QStringLiteral("y"));
            ADD_FAILURE() << "ohne Verschlüsselung angemeldet";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), ms::err::Anmeldung);
            EXPECT_TRUE(e.description().contains(QStringLiteral("ohne Verschlüsselung")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("STARTTLS")));
        }
        // The lowest call is tried by itself as well, so the refusal must not rest on the check at
        // sign-on alone.
        EXPECT_EQ(testhilfe::fehlerVon([&] { ms::smtpSenden(p, {QStringLiteral("a@example.org")}, "x"); }),
                  ms::err::Anmeldung);
    }
    // The listener stays open through both rounds, so this single wait covers all four attempts:
    // one through senden and one through smtpSenden for each password.
    EXPECT_FALSE(server.waitForNewConnection(200));
}

// A server that takes the connection and never greets: the program stays
// alive while the send waits on it (its timer ticks meanwhile), and
// "Abbrechen" ends the send with 32001, which nothing else could end before
// the server's own time-out.
TEST(MailsendTest, StummerServerLaesstSichAbbrechen) {
    testhilfe::StummerServer stumm;
    Versand v(ausgang(stumm.port()));
    // Armed before the send, since senden does not return until something ends it.
    stumm.abbrechenNach(8);
    try {
        v.senden(QStringLiteral("a@example.org"), QStringLiteral("x"), QStringLiteral("y"));
        ADD_FAILURE() << "an einen stummen Server zugestellt";
    } catch (const ms::Uebertragungsabbruch& e) {
        // Only the abort's own type is caught, so a time-out raised as a different error would
        // fail the test instead of passing for a cancel.
        EXPECT_EQ(e.number(), ms::err::Abbruch);
    }
    EXPECT_TRUE(stumm.geklickt());
    // Exactly one connection: the abort must not be followed by another try.
    EXPECT_EQ(stumm.verbindungen(), 1);
    // The send left through an exception, and the marker for long work must be cleared on that
    // path too.
    EXPECT_FALSE(platform::ui::langeArbeitLaeuft());
}

TEST(MailsendTest, MitDialogSiehtUndAendertDerBenutzerDieMail) {
    Smtpsammler server;
    QTemporaryDir d;
    const QString bild = d.filePath(QStringLiteral("Anhang.jpg"));
    // The length is given explicitly: three bytes plus the five characters of " bild" make 8. The
    // blank is needed, as "b" is a hex digit and would otherwise be read as part of the escape
    // before it.
    testhilfe::schreibe(bild, QByteArray("\xFF\xD8\xFF bild", 8));
    Versand v(ausgang(server.port()));
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("frmNachricht"), [](QDialog& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Nachricht senden"));
            EXPECT_EQ(finde<QLineEdit>(&dlg, QStringLiteral("txtAn"))->text(), QStringLiteral("a@example.org"));
            EXPECT_EQ(finde<QLineEdit>(&dlg, QStringLiteral("txtBetreff"))->text(), QStringLiteral("Betreff"));
            EXPECT_EQ(finde<QPlainTextEdit>(&dlg, QStringLiteral("txtText"))->toPlainText(), QStringLiteral("Text"));
            // The attachment was passed without a name, so the list shows the file name taken from
            // the path.
            EXPECT_EQ(finde<QListWidget>(&dlg, QStringLiteral("lstAnlagen"))->item(0)->text(),
                      QStringLiteral("Anhang.jpg"));
            testhilfe::klicke(&dlg, QStringLiteral("cmdAbbrechen"));
        });
        EXPECT_EQ(testhilfe::fehlerVon([&] {
                      v.senden(QStringLiteral("a@example.org"), QStringLiteral("Betreff"), QStringLiteral("Text"),
                               {{QString(), bild}}, true);
                  }),
                  ms::err::Abbruch);
    }
    // Gives a mail sent in spite of the cancel some time to arrive before its absence counts.
    EXPECT_FALSE(server.warten(1, 500));
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("frmNachricht"), [&ui](QDialog& dlg) {
        finde<QLineEdit>(&dlg, QStringLiteral("txtAn"))->setText(QStringLiteral("kein Empfänger"));
        // The expected message box must be registered before the click, because the click does not
        // return while the box is open. This is why the lambda captures ui.
        ui.meldung(QStringLiteral("Bitte eine gültige Mailadresse als Empfänger eintragen."));
        testhilfe::klicke(&dlg, QStringLiteral("cmdSenden"));
        // After the refusal the dialog stays open, so the user can correct the address without
        // losing the rest.
        EXPECT_TRUE(dlg.isVisible());
        testhilfe::tippe(&dlg, QStringLiteral("txtAn"), QStringLiteral("b@example.org"));
        finde<QLineEdit>(&dlg, QStringLiteral("txtBetreff"))->setText(QStringLiteral("Geändert"));
        testhilfe::klicke(&dlg, QStringLiteral("cmdSenden"));
    });
    v.senden(QStringLiteral("a@example.org"), QStringLiteral("Betreff"), QStringLiteral("Text"), {{QString(), bild}},
             true);
    ASSERT_TRUE(server.warten(1));
    const QJsonObject m = server.mail(1);
    // What arrives is the address and subject typed in the dialog, not those passed to senden; the
    // attachment is unchanged.
    EXPECT_EQ(s(m, "to"), QStringLiteral("b@example.org"));
    EXPECT_EQ(s(m, "subject"), QStringLiteral("Geändert"));
    // value(0) yields an empty pair if there is no attachment, so the comparison fails instead of
    // reading past the list.
    EXPECT_EQ(anhaenge(m).value(0).second, testhilfe::lies(bild));
}

// A subject outside ASCII goes out as encoded words of at most 75
// characters (RFC 2047), on lines of at most 78, that decode to the subject
// as typed: each word read back here from its base64, not by another
// library's reading.
TEST(MailsendTest, KodierteWoerterHoechstens75Zeichen) {
    const QString faelle[] = {
        QStringLiteral(
            "WG: "
            "請求書のお知らせ：二〇二四年三月分の請求書を添付いたしますのでご確認ください。よろしくお願いいたします"),
        QStringLiteral("Rechnung für März – Prüfung der Überweisungen des Geschäftsjahres zweitausendvierundzwanzig"),
        QStringLiteral("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀 Ende"),
        QStringLiteral("Grüße"),
    };
    // The groups are charset, encoding letter and payload. "=?UTF-8?B?" and "?=" take 12 of the 75
    // characters; of the remaining 63, whole base64 groups fill 60, which is 45 bytes or 11 emoji
    // of four bytes each.
    static const QRegularExpression wort(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    for (const QString& betreff : faelle) {
        SCOPED_TRACE(betreff.toStdString());
        ms::Entwurf e;
        e.absender = QStringLiteral("archiv@example.org");
        e.empfaenger = {QStringLiteral("a@example.org")};
        e.betreff = betreff;
        e.text = QStringLiteral("Text");
        const QByteArray roh = ms::nachrichtBauen(e);
        // The header ends at the first empty line. Splitting at the line feed leaves a carriage
        // return on the lines, which is trimmed before their length is measured.
        const QByteArrayList zeilen = roh.left(roh.indexOf("\r\n\r\n")).split('\n');
        qsizetype i = 0;
        while (i < zeilen.size() && !zeilen[i].startsWith("Subject:")) ++i;
        ASSERT_LT(i, zeilen.size());
        // Skips the eight characters of "Subject:"; the loop below appends the continuation lines,
        // which start with a blank or a tab.
        QByteArray wert = zeilen[i].mid(8);
        for (const QByteArray& z : zeilen) EXPECT_LE(z.trimmed().size(), 78) << z.toStdString();
        while (++i < zeilen.size() && (zeilen[i].startsWith(' ') || zeilen[i].startsWith('\t'))) wert += zeilen[i];
        QByteArray utf8;
        int woerter = 0;
        for (auto it = wort.globalMatch(QString::fromLatin1(wert)); it.hasNext(); ++woerter) {
            const QRegularExpressionMatch m = it.next();
            EXPECT_LE(m.capturedLength(), 75) << m.captured().toStdString();
            EXPECT_EQ(m.captured(1).toUpper(), QStringLiteral("UTF-8"));
            // The payload is decoded as base64 next, so a word in the other encoding has to stop
            // the test here.
            ASSERT_EQ(m.captured(2).toUpper(), QStringLiteral("B"));
            // The bytes of all words are joined before they are read as UTF-8, and the folding
            // blanks between words are left out, as a mail reader does.
            utf8 += QByteArray::fromBase64(m.captured(3).toLatin1());
        }
        EXPECT_GT(woerter, 0) << wert.toStdString();
        // Only the content of the words was collected, so plain parts of a subject, such as the
        // leading "WG: ", must be inside a word for this to match.
        EXPECT_EQ(QString::fromUtf8(utf8), betreff);
    }
}
