/*
 * Checks a mail store that reads Maildir folders and vCard contacts, by writing exact bytes into a
 * temporary directory and comparing what the reader makes of them. The fixture lays down the same
 * eight files before each test; a test then opens MailStore, takes a MailFolder from it and reads
 * MailItem objects by an index that starts at 1. Two tests add further mails and take most
 * expected values from a Python script that parses the same files. Mails added by a test have
 * later delivery times than the fixture's, so they stand at the end of the inbox and are found by
 * counting back from Count().
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "platform/mailstore/MailStore.h"
#include "platform/text/Error.h"
#include "support/Geduld.h"
#include "support/TestSupport.h"

using platform::Error;
using namespace platform::mailstore;

namespace {

using testhilfe::alleBytes;

// Splits the base64 text into lines of at most 76 letters, the last one also ended by CR LF; empty
// input gives no line. The result already has mail line ends, so it is joined to a mail outside
// crlf(), which would turn each CR LF into CR CR LF.
QByteArray base64Zeilen(const QByteArray& daten) {
    const QByteArray b = daten.toBase64();
    QByteArray aus;
    for (qsizetype i = 0; i < b.size(); i += 76) aus += b.mid(i, 76) + "\r\n";
    return aus;
}

// Mails as a mail server leaves them: written byte by byte, CR LF line ends.
QByteArray crlf(QByteArray s) { return s.replace("\n", "\r\n"); }

// Two Received headers and a Date header with three different times: the topmost Received is the
// one expected as ReceivedTime, the Date as SentOn. The body holds raw ISO-8859-1 bytes. The
// literal is cut after \xDF because the following e is a hex digit and would be read as part of
// the escape.
const QByteArray mailLatin1 = crlf(
    "Received: from mx.example.org by mail.example.net; Tue, 14 Nov 2023 23:15:30 +0100\n"
    "Received: from client by mx.example.org; Tue, 14 Nov 2023 23:15:10 +0100\n"
    "From: Anna O'Brien <anna@example.org>\n"
    "To: =?ISO-8859-1?Q?J=FCrgen_K=F6hler?= <jk@example.net>, bernd@example.net\n"
    "Cc: \"Meier, Carla\" <carla@example.net>\n"
    "Date: Tue, 14 Nov 2023 23:14:05 +0100\n"
    "Subject: =?ISO-8859-1?Q?Rechnung_f=FCr_M=E4rz?=\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=ISO-8859-1\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Gr\xFC\xDF"
    "e aus K\xF6ln\n");

// A multipart/alternative inside a multipart/mixed, followed by four attachments that each name
// their file differently: plain, split over two filename* pieces in percent coding, as an encoded
// word, and with path parts. The folded subject is two encoded words; the blank between them is
// dropped, so the visible blank in "Grüße zum Prüfbericht" comes from the underscore that starts
// the second word.
const QByteArray mailMultipart =
    crlf(
        "From: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <jm@example.org>\n"
        "To: anna@example.org\n"
        "Reply-To: Buchhaltung <buha@example.org>\n"
        "Date: Wed, 15 Nov 2023 08:00:00 +0000\n"
        "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_zum?=\n"
        " =?UTF-8?Q?_Pr=C3=BCfbericht?=\n"
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"aussen\"\n"
        "\n"
        "--aussen\n"
        "Content-Type: multipart/alternative; boundary=\"innen\"\n"
        "\n"
        "--innen\n"
        "Content-Type: text/plain; charset=UTF-8\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "\n"
        "Sch=C3=B6ne Gr=C3=BC=C3=9Fe\n"
        "--innen\n"
        "Content-Type: text/html; charset=UTF-8\n"
        "Content-Transfer-Encoding: 8bit\n"
        "\n"
        "<html><body><p>Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F"
        "e</p></body></html>\n"
        "--innen--\n"
        "\n"
        "--aussen\n"
        "Content-Type: application/octet-stream; name=\"daten.bin\"\n"
        "Content-Disposition: attachment; filename=\"daten.bin\"\n"
        "Content-Transfer-Encoding: base64\n"
        "\n") +
    base64Zeilen(alleBytes()) +
    crlf(
        "--aussen\n"
        "Content-Type: text/plain; charset=UTF-8\n"
        "Content-Disposition: attachment;\n"
        " filename*0*=UTF-8''Pr%C3%BCfbericht;\n"
        " filename*1*=%20%C3%84.txt\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "\n"
        "Pr=C3=BCfung bestanden=0D=0A\n"
        "--aussen\n"
        "Content-Type: application/pdf; name=\"=?ISO-8859-1?Q?Rechnung_M=E4rz.pdf?=\"\n"
        "Content-Disposition: attachment; filename=\"=?ISO-8859-1?Q?Rechnung_M=E4rz.pdf?=\"\n"
        "Content-Transfer-Encoding: base64\n"
        "\n"
        "JVBERi0xLjQK\n"
        "--aussen\n"
        "Content-Type: text/x-sh\n"
        "Content-Disposition: attachment; filename=\"../../x.sh\"\n"
        "\n"
        "echo boom\n"
        "--aussen--\n");

// No Date and no Received header, so SentOn must stay invalid and ReceivedTime can only come from
// the file name. The subject is raw UTF-8 instead of an encoded word, and there is no plain text
// part.
const QByteArray mailNurHtml = crlf(
    "From: bernd@example.net\n"
    "To: Anna <anna@example.org>\n"
    "Subject: \xC3\x9C"
    "bergabe ohne Datum\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/html; charset=UTF-8\n"
    "\n"
    "<p>Nur HTML</p>\n");

// The text part names no charset and its byte DF is not valid UTF-8 there, yet "Straße" is
// expected. The attachment has no file name and must be given one, and the only recipient stands
// in Bcc.
const QByteArray mailOhneZeichensatz = crlf(
    "From: \"Carla\" <carla@example.net>\n"
    "Bcc: geheim@example.org\n"
    "Date: Thu, 16 Nov 2023 12:00:00 +0100\n"
    "Subject: Bild\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=b\n"
    "\n"
    "--b\n"
    "Content-Type: text/plain\n"
    "\n"
    "Stra\xDF"
    "e\n"
    "--b\n"
    "Content-Type: image/png\n"
    "Content-Disposition: attachment\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "iVBORw0KGgo=\n"
    "--b--\n");

const QByteArray mailGesendet = crlf(
    "From: Ich <ich@example.org>\n"
    "To: Anna <anna@example.org>\n"
    "Date: Fri, 17 Nov 2023 09:30:00 +0100\n"
    "Subject: Antwort\n"
    "\n"
    "Danke.\n");

// A fixture file with its path below the Maildir root. In a mail's name the digits before the
// first dot are the delivery time in seconds, and the letters after ":2," are the flags, S for
// seen. The list below copies the mail constants, so these must stay above it: constants of one
// source file are set up from top to bottom.
struct Datei {
    const char* pfad;
    QByteArray inhalt;
};

// Inbox order by delivery time: latin1, multipart, empty file, html, no charset.
const std::vector<Datei> fixture = {
    {"cur/1700000100.M1P1.host:2,S", mailLatin1},
    {"cur/1700000200.M2P1.host:2,RS", mailMultipart},
    {"cur/1700000250.M9P1.host:2,S", QByteArray()},
    {"new/1700000300.M3P1.host", mailNurHtml},
    {"cur/1700000400.M4P1.host:2,F", mailOhneZeichensatz},
    {"cur/.dovecot-keep", "kein Mail"},
    {"tmp/1700000600.M6P1.host", mailLatin1},
    {".Sent/cur/1700000500.M5P1.host:2,S", mailGesendet},
};

// Snapshot of a directory tree as relative path and content, so that a renamed file and a changed
// one both show up in a comparison. Hidden entries must be included, or .Sent and .dovecot-keep
// would be missed. Empty folders leave no trace in it.
QMap<QString, QByteArray> bestand(const QString& wurzel) {
    QMap<QString, QByteArray> m;
    // The loop has no step of its own: it.next() in the body moves the iterator on, and must be
    // called once per round.
    for (QDirIterator it(wurzel, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        m.insert(QDir(wurzel).relativeFilePath(f.fileName()), f.readAll());
    }
    return m;
}

// Runs f and gives the number of the Error it throws, or 0 when it returns normally, so an
// expected error that does not come fails as a mismatch with 0. Exceptions of other types pass
// through to the test framework.
long fehlernummer(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

// A point in time in November 2023, the month of the dated fixture mails. A header time has to be
// converted by hand: 23:14:05 +0100 on the 14th becomes utc(14, 22, 14, 5).
QDateTime utc(int tag, int h, int m, int s) { return QDateTime(QDate(2023, 11, tag), QTime(h, m, s), Qt::UTC); }

}  // namespace

// Each test gets its own object and with it a fresh directory, which is removed at the end, so
// tests may rename and delete files freely. The Maildir is a subfolder, which leaves room beside
// it for saved attachments and the contacts folder without touching the store.
class MailStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        wurzel = dir.filePath(QStringLiteral("Maildir"));
        for (const Datei& d : fixture) schreiben(QString::fromUtf8(d.pfad), d.inhalt);
    }
    // Creates missing folders on the way, so cur, new, tmp and .Sent exist only because a file was
    // written into them. A failed ASSERT leaves just this function: called from SetUp it keeps the
    // test body from running, called from a test the test goes on with the failure noted. The file
    // is closed on return and can be read at once.
    void schreiben(const QString& relativ, const QByteArray& inhalt) {
        const QString pfad = wurzel + QLatin1Char('/') + relativ;
        QDir().mkpath(QFileInfo(pfad).path());
        QFile f(pfad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }
    QTemporaryDir dir;
    QString wurzel;
};

// Compares every header value of the readable inbox mails, then looks briefly at the sent folder.
TEST_F(MailStoreTest, KopfwerteDerMails) {
    const MailFolder inbox = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    // Four mails in cur and one in new. The hidden .dovecot-keep, the file in tmp and the mail
    // below .Sent do not count; the empty file does, although reading it fails.
    ASSERT_EQ(inbox.Count(), 5);

    struct Fall {
        int index;
        QString entryID, subject, senderName, senderAdresse, to, cc;
        QStringList recipients;
        QString reply;
        QDateTime sentOn, receivedTime;
        bool unread;
    };
    const QString anna = QStringLiteral("anna@example.org");
    // Index 3 is left out because it is the empty file. To and CC show names and fall back to the
    // address, joined by "; ", while recipients lists bare addresses from To, Cc and Bcc. The
    // reply address is the sender's unless Reply-To is given. Mail 1 shows that the Received
    // header wins over the file name: 22:15:30 UTC is 1700000130, the name says 1700000100. Mail 5
    // has only the flag F and so is still unread.
    const Fall faelle[] = {
        {1,
         QStringLiteral("INBOX/1700000100.M1P1.host"),
         QStringLiteral("Rechnung für März"),
         QStringLiteral("Anna O'Brien"),
         anna,
         QStringLiteral("Jürgen Köhler; bernd@example.net"),
         QStringLiteral("Meier, Carla"),
         {QStringLiteral("jk@example.net"), QStringLiteral("bernd@example.net"), QStringLiteral("carla@example.net")},
         anna,
         utc(14, 22, 14, 5),
         utc(14, 22, 15, 30),
         false},
        {2,
         QStringLiteral("INBOX/1700000200.M2P1.host"),
         QStringLiteral("Grüße zum Prüfbericht"),
         QStringLiteral("Jürgen Müller"),
         QStringLiteral("jm@example.org"),
         anna,
         QString(),
         {anna},
         QStringLiteral("buha@example.org"),
         utc(15, 8, 0, 0),
         QDateTime::fromSecsSinceEpoch(1700000200),
         false},
        {4,
         QStringLiteral("INBOX/1700000300.M3P1.host"),
         QStringLiteral("Übergabe ohne Datum"),
         QStringLiteral("bernd@example.net"),
         QStringLiteral("bernd@example.net"),
         QStringLiteral("Anna"),
         QString(),
         {anna},
         QStringLiteral("bernd@example.net"),
         QDateTime(),
         QDateTime::fromSecsSinceEpoch(1700000300),
         true},
        {5,
         QStringLiteral("INBOX/1700000400.M4P1.host"),
         QStringLiteral("Bild"),
         QStringLiteral("Carla"),
         QStringLiteral("carla@example.net"),
         QString(),
         QString(),
         {QStringLiteral("geheim@example.org")},
         QStringLiteral("carla@example.net"),
         utc(16, 11, 0, 0),
         QDateTime::fromSecsSinceEpoch(1700000400),
         true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.index);
        // Item parses the file at each call, so the mail is kept in a local for all comparisons of
        // the case.
        const MailItem m = inbox.Item(f.index);
        EXPECT_EQ(m.EntryID, f.entryID);
        EXPECT_EQ(m.Subject, f.subject);
        EXPECT_EQ(m.SenderName, f.senderName);
        EXPECT_EQ(m.SenderEmailAddress, f.senderAdresse);
        EXPECT_EQ(m.To, f.to);
        EXPECT_EQ(m.CC, f.cc);
        EXPECT_EQ(m.Recipients, f.recipients);
        EXPECT_EQ(m.ReplyAddress, f.reply);
        EXPECT_EQ(m.SentOn, f.sentOn);
        EXPECT_EQ(m.SentOn.isValid(), f.sentOn.isValid());
        // QDateTime compares points in time, whatever zone each side is given in, so an expected
        // UTC value equals a local one. That is why the time spec needs a check of its own.
        EXPECT_EQ(m.ReceivedTime, f.receivedTime);
        // Local time, as the program turns it into German date text.
        EXPECT_EQ(m.ReceivedTime.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(m.UnRead, f.unread);
        // Size is the byte count of the file as stored, before any decoding. The lookup works only
        // while the first five fixture entries stand in inbox order: index 4 is fixture[3], the
        // HTML mail.
        EXPECT_EQ(m.Size, fixture[static_cast<size_t>(f.index - 1)].inhalt.size());
    }

    const MailFolder sent = MailStore(wurzel).GetDefaultFolder(olFolderSentMail);
    ASSERT_EQ(sent.Count(), 1);
    EXPECT_EQ(sent.Item(1).Subject, QStringLiteral("Antwort"));
    // The id is the folder name and the file name without its flags, so it stays the same when a
    // mail is marked as read or moved from new to cur.
    EXPECT_EQ(sent.Item(1).EntryID, QStringLiteral(".Sent/1700000500.M5P1.host"));
}

TEST_F(MailStoreTest, TexteUndAnhaenge) {
    const MailFolder inbox = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    struct Fall {
        int index;
        QString body, html;
        QStringList namen;
    };
    // Mail 1 keeps the line end that closes its body, while the text of mail 2 has none, since the
    // CR LF before a boundary belongs to the boundary. A mail with only HTML leaves Body empty;
    // nothing is converted. File names are given as the mail has them, path parts included, and a
    // nameless image/png is called Anhang1.png.
    const Fall faelle[] = {
        {1, QStringLiteral("Grüße aus Köln\r\n"), QString(), {}},
        {2,
         QStringLiteral("Schöne Grüße"),
         QStringLiteral("<html><body><p>Schöne Grüße</p></body></html>"),
         {QStringLiteral("daten.bin"), QStringLiteral("Prüfbericht Ä.txt"), QStringLiteral("Rechnung März.pdf"),
          QStringLiteral("../../x.sh")}},
        {4, QString(), QStringLiteral("<p>Nur HTML</p>\r\n"), {}},
        {5, QStringLiteral("Straße"), QString(), {QStringLiteral("Anhang1.png")}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.index);
        const MailItem m = inbox.Item(f.index);
        EXPECT_EQ(m.Body, f.body);
        EXPECT_EQ(m.HTMLBody, f.html);
        QStringList namen;
        for (const Attachment& a : m.Attachments) namen << a.FileName;
        EXPECT_EQ(namen, f.namen);
    }

    const MailItem m = inbox.Item(2);
    ASSERT_EQ(m.Attachments.size(), 4);
    // The second attachment ends in one line break, the coded =0D=0A; the real one after it
    // belongs to the boundary. For the same reason "echo boom" has none. The literal is cut before
    // "fung" because f is a hex digit and would extend the escape \xBC.
    const QByteArray erwartet[] = {alleBytes(),
                                   QByteArray("Pr\xC3\xBC"
                                              "fung bestanden\r\n"),
                                   QByteArray("%PDF-1.4\n"), QByteArray("echo boom")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.Attachments[i].Inhalt, erwartet[i]) << i;
        // The target name is built from the number and not from FileName, so the attachment called
        // "../../x.sh" is also written inside the temporary directory.
        const QString ziel = dir.filePath(QStringLiteral("anhang%1").arg(i));
        m.Attachments[i].SaveAsFile(ziel);
        QFile f(ziel);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), erwartet[i]) << i;
    }
    // An existing file is replaced as a whole.
    const QString ziel = dir.filePath(QStringLiteral("anhang0"));
    m.Attachments[3].SaveAsFile(ziel);
    QFile f(ziel);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), erwartet[3]);
    // value(0) gives an empty attachment if the list has none, so a missing one fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(inbox.Item(5).Attachments.value(0).Inhalt, QByteArray("\x89PNG\r\n\x1A\n"));
}

// Reads everything the store offers and compares snapshots from before and after. Moving a mail
// from new to cur or adding a flag would change a path and be noticed.
TEST_F(MailStoreTest, LesenLaesstDenSpeicherUnveraendert) {
    const auto vorher = bestand(wurzel);
    const MailStore store(wurzel);
    for (int nummer : {olFolderInbox, olFolderSentMail}) {
        const MailFolder f = store.GetDefaultFolder(nummer);
        for (int i = 1; i <= f.Count(); ++i) {
            // Item throws for the empty file in the inbox. The error is swallowed here so that the
            // mails after it are read as well.
            try {
                f.Item(i);
            } catch (const Error&) {}
        }
    }
    store.Kontakte();
    EXPECT_EQ(bestand(wurzel), vorher);
}

TEST_F(MailStoreTest, AlsGelesenMarkieren) {
    // Not const, unlike in the other tests, because marking a mail changes the folder. The same
    // object is used after its files were renamed, so the indexes have to stay valid: 4 is still
    // the mail that was in new.
    MailFolder inbox = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    const QString id4 = inbox.Item(4).EntryID;
    inbox.alsGelesenMarkieren(4);  // from new/
    inbox.alsGelesenMarkieren(5);  // in cur/ with another flag
    inbox.alsGelesenMarkieren(1);  // already read: stays as it is
    EXPECT_FALSE(inbox.Item(4).UnRead);
    EXPECT_EQ(inbox.Item(4).EntryID, id4);
    EXPECT_FALSE(inbox.Item(5).UnRead);

    // The names on disk show what marking does: a mail from new moves to cur and gains ":2,S", and
    // an existing flag is kept with S added in alphabetical order, so F becomes FS. The mail
    // already read keeps its single S.
    QStringList namen = bestand(wurzel).keys();
    EXPECT_TRUE(namen.contains(QStringLiteral("cur/1700000300.M3P1.host:2,S")));
    EXPECT_TRUE(namen.contains(QStringLiteral("cur/1700000400.M4P1.host:2,FS")));
    EXPECT_TRUE(namen.contains(QStringLiteral("cur/1700000100.M1P1.host:2,S")));
    EXPECT_FALSE(namen.contains(QStringLiteral("new/1700000300.M3P1.host")));
    // A fresh listing keeps the order.
    const MailFolder neu = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    EXPECT_EQ(neu.Item(4).EntryID, id4);
    EXPECT_EQ(neu.Item(5).Subject, QStringLiteral("Bild"));
}

TEST_F(MailStoreTest, VonAnderenVerschobeneMailsWerdenGefunden) {
    // The listing is taken before the renames, so the paths it was made from are stale. What the
    // old and new names share is the part before ":2,", and Item has to find the files by that.
    const MailFolder inbox = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    // Another client reads the new mail and flags a read one.
    ASSERT_TRUE(QFile::rename(wurzel + QStringLiteral("/new/1700000300.M3P1.host"),
                              wurzel + QStringLiteral("/cur/1700000300.M3P1.host:2,S")));
    ASSERT_TRUE(QFile::rename(wurzel + QStringLiteral("/cur/1700000100.M1P1.host:2,S"),
                              wurzel + QStringLiteral("/cur/1700000100.M1P1.host:2,ST")));
    EXPECT_EQ(inbox.Item(4).Subject, QStringLiteral("Übergabe ohne Datum"));
    // The flags are those of the file as it is now: the mail was unread when the listing was made
    // and counts as read after the other client's rename.
    EXPECT_FALSE(inbox.Item(4).UnRead);
    EXPECT_EQ(inbox.Item(1).Subject, QStringLiteral("Rechnung für März"));
}

// Pins the error number for each kind of failure, since callers can tell them apart only by that.
TEST_F(MailStoreTest, Fehler) {
    const MailStore store(wurzel);
    const MailFolder inbox = store.GetDefaultFolder(olFolderInbox);
    const Attachment a{QStringLiteral("a.txt"), "a"};
    struct Fall {
        const char* was;
        std::function<void()> tun;
        long nummer;
    };
    // 76 stands for a folder that is not there or is no folder, 75 for something that exists but
    // cannot be used as asked, 9 for an index outside 1 to Count(), here 5, and 5 for a folder
    // number GetDefaultFolder does not serve. The lambdas hold references to store, inbox and a,
    // which must outlive the table.
    const Fall faelle[] = {
        {"kein Speicher", [&] { MailStore(dir.filePath(QStringLiteral("nix"))); }, 76},
        {"Datei statt Ordner", [&] { MailStore(wurzel + QStringLiteral("/cur/1700000100.M1P1.host:2,S")); }, 76},
        {"Kontakte als Ordner", [&] { store.GetDefaultFolder(10); }, 5},
        {"Index 0", [&] { inbox.Item(0); }, 9},
        {"Index zu gross", [&] { inbox.Item(6); }, 9},
        {"leere Datei", [&] { inbox.Item(3); }, 75},
        {"Ordner fehlt", [&] { a.SaveAsFile(dir.filePath(QStringLiteral("nix/a.txt"))); }, 76},
        {"Ziel ist ein Ordner", [&] { a.SaveAsFile(wurzel + QStringLiteral("/cur")); }, 75},
    };
    for (const Fall& f : faelle) EXPECT_EQ(fehlernummer(f.tun), f.nummer) << f.was;

    // A mail deleted after the listing fails alone; its neighbours still read.
    QFile::remove(wurzel + QStringLiteral("/cur/1700000200.M2P1.host:2,RS"));
    // 53 and not 75: the name is in the listing, but no file for it is left. The index stays
    // taken, so the mails after it do not move up.
    EXPECT_EQ(fehlernummer([&] { inbox.Item(2); }), 53);
    EXPECT_EQ(inbox.Item(1).Subject, QStringLiteral("Rechnung für März"));

    EXPECT_TRUE(MailStore::vorhanden(wurzel));
    EXPECT_FALSE(MailStore::vorhanden(dir.filePath(QStringLiteral("nix"))));
    EXPECT_FALSE(MailStore::vorhanden(QString()));
    // A sent folder that is not there is not read as empty; another name
    // below the root can stand for it.
    ASSERT_TRUE(QDir(wurzel).rename(QStringLiteral(".Sent"), QStringLiteral("Gesendet")));
    // The store was opened while .Sent still existed, so the folder must be looked for at the call
    // and not remembered from the constructor.
    EXPECT_EQ(fehlernummer([&] { store.GetDefaultFolder(olFolderSentMail); }), 76);
    MailStore eigener(wurzel);
    // The name is taken relative to the Maildir root and needs no leading dot. It is set on a
    // second store, so the first one keeps its default.
    eigener.setGesendetOrdner(QStringLiteral("Gesendet"));
    EXPECT_GT(eigener.GetDefaultFolder(olFolderSentMail).Count(), 0);
}

TEST_F(MailStoreTest, KontakteAusVCards) {
    const QString ordner = dir.filePath(QStringLiteral("Kontakte"));
    // The default contacts folder is a sibling of the Maildir, not a folder inside it: for
    // .../Maildir it is .../Kontakte.
    EXPECT_EQ(MailStore::standardKontakteOrdner(wurzel), ordner);
    // A missing contacts folder simply means no contacts, whereas a missing sent folder is an
    // error.
    EXPECT_TRUE(MailStore(wurzel).Kontakte().isEmpty());  // no folder yet

    QDir().mkpath(ordner);
    const auto schreibe = [&](const char* name, const QByteArray& inhalt) {
        QFile f(ordner + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    };
    schreibe("a.vcf", crlf("BEGIN:VCARD\nVERSION:3.0\nN:Zander;Paul;;;\nFN:Paul Zander\n"
                           "EMAIL;TYPE=INTERNET:paul@example.org\nEMAIL;TYPE=INTERNET,PREF:p.zander@example.org\n"
                           "END:VCARD\n"
                           "BEGIN:VCARD\nVERSION:3.0\nN:\xC3\x84rger;Anna\\;Maria;;;\nEMAIL:anna@exa\n mple.org\n"
                           "END:VCARD\n"));
    // The older 2.1 syntax: the name is quoted-printable in ISO-8859-1 and its value goes on after
    // a trailing "=", so "J=" and "=FCrgen" join to Jürgen. The group prefix "item1." and the bare
    // type INTERNET must not hide the address.
    schreibe("b.vcf", crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=\n"
                           "=FCrgen\nitem1.EMAIL;INTERNET:jm@example.org\nEND:VCARD\n"));
    // Plain LF line ends and no N line: the full name FN then serves as last name, and the first
    // name stays empty.
    schreibe("c.vcf", "BEGIN:VCARD\nVERSION:4.0\nFN:Adler\nEND:VCARD\n");
    // A byte-order mark before the first card; a file in UTF-16 with one,
    // as address books export, and one without.
    schreibe("d.vcf", "\xEF\xBB\xBF" + crlf("BEGIN:VCARD\nVERSION:3.0\nN:Bauer;Bea\nEMAIL:bea@example.org\nEND:VCARD\n"
                                            "BEGIN:VCARD\nVERSION:3.0\nN:Clau\xC3\x9F;Carl\nEND:VCARD\n"));
    // The first card claims Windows-1252 although the file is UTF-16. Once the text has been
    // decoded that parameter must have no effect, or the umlaut would be decoded twice. The
    // letters of the second card do not all exist in Windows-1252.
    const QString utf16 = QStringLiteral(
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=Windows-1252:Dr\u00E4ger;Dora\r\n"
        "EMAIL;PREF;INTERNET:dora@example.org\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\u0141\u00F3d\u017A;Ewa\r\nEND:VCARD\r\n");
    // Byte-order mark for little endian, followed by the low byte of each character before the
    // high one.
    QByteArray le("\xFF\xFE", 2);
    for (QChar c : utf16) le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    schreibe("e.vcf", le);
    // Big endian without a mark, high byte first. The letters are plain ASCII, so every other byte
    // is zero, which is all the reader has to recognise the encoding by.
    QByteArray be;
    for (QChar c : QStringLiteral("BEGIN:VCARD\nN:Fink;Fritz\nEND:VCARD\n"))
        be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    schreibe("f.vcf", be);
    // A valid card under another extension: "Falsch" is missing from the expected list, so only
    // the .vcf files count.
    schreibe("notiz.txt", "BEGIN:VCARD\nN:Falsch;;;;\nEND:VCARD\n");

    const QList<ContactItem> k = MailStore(wurzel).Kontakte();
    struct Erwartet {
        QString last, first, mail;
    };
    // Sorted by last name across all files, with accented letters beside their base letters. By
    // code point Ärger and Łódź would come after Zander; by file Zander, from a.vcf, would come
    // first.
    const Erwartet erwartet[] = {
        {QStringLiteral("Adler"), QString(), QString()},
        {QStringLiteral("Ärger"), QStringLiteral("Anna;Maria"), QStringLiteral("anna@example.org")},
        {QStringLiteral("Bauer"), QStringLiteral("Bea"), QStringLiteral("bea@example.org")},
        {QStringLiteral("Clauß"), QStringLiteral("Carl"), QString()},
        {QStringLiteral("Dräger"), QStringLiteral("Dora"), QStringLiteral("dora@example.org")},
        {QStringLiteral("Fink"), QStringLiteral("Fritz"), QString()},
        {QStringLiteral("Łódź"), QStringLiteral("Ewa"), QString()},
        {QStringLiteral("Müller"), QStringLiteral("Jürgen"), QStringLiteral("jm@example.org")},
        {QStringLiteral("Zander"), QStringLiteral("Paul"), QStringLiteral("p.zander@example.org")},
    };
    // Must stop the test on a mismatch, as the loop below indexes k by the length of the expected
    // list.
    ASSERT_EQ(k.size(), std::size(erwartet));
    for (size_t i = 0; i < std::size(erwartet); ++i) {
        EXPECT_EQ(k[i].LastName, erwartet[i].last) << i;
        EXPECT_EQ(k[i].FirstName, erwartet[i].first) << i;
        EXPECT_EQ(k[i].Email1Address, erwartet[i].mail) << i;
    }
}

// Real-world header and body shapes, each read by our reader and by
// Python's email package (policy default) from the same file: what a mail
// program shows must be what we store. Where our rule differs from Python's,
// the case states it.
namespace {

// One mail as the Python script reports it, in the form our reader uses, so that both can be
// compared field by field. An invalid datum means the script found no date it could read.
struct Gelesen {
    QString betreff, name, adresse, an, cc, text, html;
    QDateTime datum;
    QList<QPair<QString, QByteArray>> anhaenge;
};

// Starts Python once for all files and turns its JSON array into one entry per file, in the order
// of the arguments. The checks in here do not stop the test: if the script fails, the list comes
// back empty or short, so callers must compare its size before they index it.
QList<Gelesen> mitPythonLesen(const QStringList& dateien) {
    QProcess p;
    // The support folder is a macro that has to expand to a string literal, since it is joined to
    // the script's name at compile time.
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(BELEGARIUM_TEST_SUPPORT "/mail_zerlegen.py")} + dateien);
    EXPECT_TRUE(p.waitForFinished(testhilfe::kLangeWarten));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<Gelesen> r;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        const QJsonObject o = v.toObject();
        Gelesen g;
        g.betreff = o.value("betreff").toString();
        g.an = o.value("an").toString();
        g.cc = o.value("cc").toString();
        g.adresse = o.value("von_adresse").toString();
        // Ours shows the address where the mail gives no name.
        g.name = o.value("von_name").toString().isEmpty() ? g.adresse : o.value("von_name").toString();
        g.text = o.value("text").toString();
        g.html = o.value("html").toString();
        if (!o.value("datum").isNull()) g.datum = QDateTime::fromString(o.value("datum").toString(), Qt::ISODate);
        // The script sends contents as base64, because JSON strings cannot carry arbitrary bytes.
        for (const QJsonValue& a : o.value("anhaenge").toArray())
            g.anhaenge.append({a.toObject().value("name").toString(),
                               QByteArray::fromBase64(a.toObject().value("inhalt").toString().toLatin1())});
        r << g;
    }
    return r;
}

// A complete mail to be embedded in another as message/rfc822. It already has CR LF line ends and
// is therefore appended outside crlf().
const QByteArray kInnen = crlf("From: b@example.net\nSubject: Innen\n\nInnerer Text\n");

}  // namespace

TEST_F(MailStoreTest, KoepfeUndTeileWieEinMailprogrammSieLiest) {
    struct Fall {
        const char* was;
        QByteArray roh;
        // Set where our rule differs from Python's reading.
        std::optional<QString> name, adresse;
        // An empty optional takes Python's date, while one that holds an invalid QDateTime demands
        // that no date is found. The case without a usable date needs that difference.
        std::optional<QDateTime> datum;
    };
    const QDateTime ohne;
    const Fall faelle[] = {
        // Many short base64 words, some padded, the last empty: the whole
        // subject and name. Python keeps blanks between the words of the
        // name, which RFC 2047 drops.
        {"geteilte Wörter",
         crlf("From: =?UTF-8?B?QW5u?= =?UTF-8?B?YSBN?= =?UTF-8?B?w7w=?= =?UTF-8?B?bGxlcg==?=\n"
              " =?UTF-8?B?\x3F= <anna@example.org>\n"
              "Date: Tue, 14 Nov 2023 23:14:05 +0100\n"
              "Subject: =?UTF-8?B?UmVjaG4=?=\n =?UTF-8?B?dW5n?= =?UTF-8?B?IGbDvA==?=\n =?UTF-8?B?ciBN?=\n"
              " =?UTF-8?B?w6Q=?= =?UTF-8?B?cnog?= =?UTF-8?B?MjAyNA==?=\n =?UTF-8?B?"
              "?=\n\nText\n"),
         QStringLiteral("Anna Müller"), std::nullopt, std::nullopt},
        // Name and address without angle brackets: Python makes one odd
        // address of both; ours parses them apart.
        {"ohne Klammern",
         crlf("From: =?ISO-8859-1?Q?J=FCrgen_K=F6hler?= jk@example.net\nDate: Wed, 15 Nov 2023 08:00:00 +0000\n"
              "Subject: Ohne Klammern\n\nText\n"),
         QStringLiteral("Jürgen Köhler"), QStringLiteral("jk@example.net"), std::nullopt},
        // The obsolete date syntax (comment, blanks in the time), which
        // Python does not read: ours reads the real time.
        {"altes Datum",
         crlf("From: a@example.org\nDate: Tue, 14 Nov 2023 23 : 14 : 05 (CET) +0100\nSubject: Alt\n\nText\n"),
         std::nullopt, std::nullopt, QDateTime(QDate(2023, 11, 14), QTime(22, 14, 5), Qt::UTC)},
        {"kein Datum", crlf("From: a@example.org\nDate: irgendwann\nSubject: Kein Datum\n\nText\n"), std::nullopt,
         std::nullopt, ohne},
        {"benannte Weiterleitung",
         crlf("From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Weiter\nMIME-Version: 1.0\n"
              "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nSiehe unten\n"
              "--b\nContent-Type: message/rfc822; name=\"Weitergeleitet.eml\"\n\n") +
             kInnen + crlf("--b--\n"),
         std::nullopt, std::nullopt, std::nullopt},
        // CR LF throughout but the boundary lines end in a bare LF.
        {"LF an der Grenze",
         crlf("From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Grenze\nMIME-Version: 1.0\n"
              "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nText\n") +
             "--b\n" +
             crlf("Content-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\nZeile 1\nZeile 2\n") +
             "--b--\n",
         std::nullopt, std::nullopt, std::nullopt},
        {"zwei Betreffe",
         crlf(
             "From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Erster\nSubject: Zweiter\n\nText\n"),
         std::nullopt, std::nullopt, std::nullopt},
        // The last group without its padding: its bytes are kept.
        {"base64 ohne Auffüllung",
         crlf("From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Auffüllung\nMIME-Version: 1.0\n"
              "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nText\n"
              "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=null.bin\n"
              "Content-Transfer-Encoding: base64\n\nAAAAAA\n"
              "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=hallo.txt\n"
              "Content-Transfer-Encoding: base64\n\nSGVs\nbG8\n--b--\n"),
         std::nullopt, std::nullopt, std::nullopt},
        // Headers that run straight into the body: the body starts at the
        // first line that is no header, in a part as in the mail itself.
        {"Teilkopf ohne Leerzeile",
         crlf("From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Ohne Leerzeile\nMIME-Version: 1.0\n"
              "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\nGleich der Text.\n"
              "--b\nContent-Type: application/zip; name=\"Attachment.zip\"\n"
              "Content-Disposition: attachment; filename=\"Attachment.zip\"\nContent-Transfer-Encoding: base64\n") +
             base64Zeilen(alleBytes()) +
             crlf("--b\nContent-Type: application/zip\nContent-Disposition: attachment; filename=\"a.zip\"\n"
                  "Content-Transfer-Encoding: base64\nUEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==\n"
                  "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=c.txt\n\nDanach\n--b--\n"),
         std::nullopt, std::nullopt, std::nullopt},
        {"Mailkopf ohne Leerzeile",
         crlf("From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Kopf\nDer Text beginnt sofort.\n"
              "Zweite Zeile: mit Doppelpunkt\n"),
         std::nullopt, std::nullopt, std::nullopt},
        // Bytes of 8 bits inside an encoded word are in its charset, in the
        // addresses as in the subject.
        {"8 Bit im kodierten Wort",
         "From: =?iso-8859-1?Q?J\xFCrgen_K\xF6hler?= <jk@example.net>\r\n"
         "To: Heinz =?iso-8859-1?Q?M\xFCller?= <h@example.org>, =?iso-8859-1?q?J=FCrgen_M\xFCller?= <j@example.org>\r\n"
         "Cc: =?utf-8?Q?Gr\xC3\xBC\xC3\x9F"
         "e?= <g@example.org>, c@example.org\r\n"
         "Date: Wed, 15 Nov 2023 08:00:00 +0000\r\nSubject: Heinz =?iso-8859-1?Q?M\xFCller?=\r\n\r\nText\r\n",
         std::nullopt, std::nullopt, std::nullopt},
        // Zone names whatever their case.
        {"Zone cst", crlf("From: a@example.org\nDate: Tue, 28 May 1996 12:24:23 cst\nSubject: cst\n\nText\n"),
         std::nullopt, std::nullopt, std::nullopt},
        {"Zone est", crlf("From: a@example.org\nDate: Tue, 28 May 1996 12:24:23 est\nSubject: est\n\nText\n"),
         std::nullopt, std::nullopt, std::nullopt},
        {"Zone Pdt", crlf("From: a@example.org\nDate: Tue, 28 May 1996 12:24:23 Pdt\nSubject: pdt\n\nText\n"),
         std::nullopt, std::nullopt, std::nullopt},
        // A Content-Type without its subtype still names the attachment.
        {"Typ ohne Untertyp",
         crlf("From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Gzip\nMIME-Version: 1.0\n"
              "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nText\n"
              "--b\nContent-Type: application-x-gzip; name=\"document.xml.gz\"\nContent-Transfer-Encoding: base64\n\n"
              "H4sIAAAAAAAAAwMAAAAAAAAAAAA=\n--b--\n"),
         std::nullopt, std::nullopt, std::nullopt},
    };
    QStringList dateien;
    for (size_t i = 0; i < std::size(faelle); ++i) {
        // Both %1 are replaced by i. From i = 10 on the time has eleven digits, so the inbox keeps
        // the order of the cases only if times are compared as numbers: as text, 18000000010 would
        // come before 1800000002.
        schreiben(QStringLiteral("new/180000000%1.M%1P1.host").arg(i), faelle[i].roh);
        dateien << wurzel + QStringLiteral("/new/180000000%1.M%1P1.host").arg(i);
    }
    const QList<Gelesen> python = mitPythonLesen(dateien);
    ASSERT_EQ(python.size(), static_cast<qsizetype>(std::size(faelle)));
    const MailFolder inbox = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        const Gelesen& py = python[static_cast<qsizetype>(i)];
        SCOPED_TRACE(f.was);
        // The added mails are the last ones of the inbox. With 5 fixture mails and 15 cases
        // Count() is 20, so i = 0 gives 20 - 15 + 0 + 1 = 6, the first index after the fixture.
        const MailItem m = inbox.Item(inbox.Count() - static_cast<int>(std::size(faelle)) + static_cast<int>(i) + 1);
        EXPECT_EQ(m.Subject, py.betreff);
        EXPECT_EQ(m.SenderName, f.name.value_or(py.name));
        EXPECT_EQ(m.SenderEmailAddress, f.adresse.value_or(py.adresse));
        EXPECT_EQ(m.To, py.an);
        EXPECT_EQ(m.CC, py.cc);
        // Validity is compared first and the value only when there is one, so a mail without a
        // date passes if both sides have none.
        const QDateTime datum = f.datum.value_or(py.datum);
        EXPECT_EQ(m.SentOn.isValid(), datum.isValid());
        if (datum.isValid()) {
            EXPECT_EQ(m.SentOn, datum);
        }
        EXPECT_EQ(m.Body, py.text);
        EXPECT_EQ(m.HTMLBody, py.html);
        // Ends the test on a mismatch, because the loop reads our list by the length of Python's.
        ASSERT_EQ(m.Attachments.size(), py.anhaenge.size());
        for (qsizetype k = 0; k < py.anhaenge.size(); ++k) {
            EXPECT_EQ(m.Attachments[k].FileName, py.anhaenge[k].first);
            EXPECT_EQ(m.Attachments[k].Inhalt, py.anhaenge[k].second) << m.Attachments[k].Inhalt.toStdString();
        }
    }
    // Subject, date and name as the rules above give them, not only as Python does.
    EXPECT_EQ(python[0].betreff, QStringLiteral("Rechnung für März 2024"));
    EXPECT_EQ(python[4].anhaenge.value(0).first, QStringLiteral("Weitergeleitet.eml"));
    // The line break between the two lines stays, the one before the boundary goes, even where the
    // boundary line itself ends in a bare LF.
    EXPECT_EQ(python[5].anhaenge.value(0).second, QByteArray("Zeile 1\r\nZeile 2"));
    EXPECT_EQ(python[6].betreff, QStringLiteral("Erster"));
    // Six letters carry 36 bits: the first four give 3 bytes, the remaining two one more, 4 in
    // all. The constructor with a count is needed because a literal would end at its first zero
    // byte.
    EXPECT_EQ(python[7].anhaenge.value(0).second, QByteArray(4, '\0'));
    // The text is spread over two lines: "SGVs" gives "Hel", and the unpadded "bG8" gives "lo".
    EXPECT_EQ(python[7].anhaenge.value(1).second, QByteArray("Hello"));
    EXPECT_EQ(python[8].anhaenge.value(0).second, alleBytes());
    EXPECT_EQ(python[8].text, QStringLiteral("Gleich der Text."));
    EXPECT_EQ(python[10].an, QStringLiteral("Heinz Müller; Jürgen Müller"));
    // The lower-case cst is six hours behind UTC, so 12:24:23 becomes 18:24:23.
    EXPECT_EQ(python[11].datum, QDateTime(QDate(1996, 5, 28), QTime(18, 24, 23), Qt::UTC));
    EXPECT_EQ(python[14].anhaenge.value(0).first, QStringLiteral("document.xml.gz"));

    // An empty file is no mail: the message names it.
    try {
        inbox.Item(3);
        // Without this the test would pass if Item returned normally. The index is still 3 because
        // the added mails all sort behind the fixture.
        ADD_FAILURE() << "eine leere Datei ist keine Mail";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().contains(QStringLiteral("1700000250.M9P1.host"))) << e.description().toStdString();
    }
}

// Attachments whose headers run straight into their body, in the shapes mail
// programs write them: each kept whole, as Python's email package reads it
// (the body starts at the first line that is no header), whatever follows
// the body before the next boundary.
TEST_F(MailStoreTest, AnlagenOhneLeerzeileNachDemKopf) {
    // The base64 lines of `daten`, 76 letters each.
    const auto base64 = [](const QByteArray& daten) {
        const QByteArray b = daten.toBase64();
        QByteArray aus;
        // Ends lines in a bare LF, unlike base64Zeilen, because each case decides later whether
        // the whole mail is converted to CR LF.
        for (qsizetype i = 0; i < b.size(); i += 76) aus += b.mid(i, 76) + "\n";
        return aus;
    };
    // One attachment whose body follows the last header line directly, with no blank line between
    // them. What stands in danach comes after the body, mostly blank lines: a reader that searches
    // for the first blank line as the end of the headers would find it there, behind the data.
    const auto anlage = [](const char* name, const char* kodierung, const QByteArray& koerper, const char* danach) {
        return QByteArray("--b\nContent-Type: application/octet-stream; name=\"") + name +
               "\"\nContent-Disposition: attachment; filename=\"" + name +
               "\"\nContent-Transfer-Encoding: " + kodierung + "\n" + koerper + danach;
    };
    // Wraps the parts in a complete mail with a well-formed text part in front and the closing
    // boundary behind.
    const auto mail = [](const QByteArray& teile) {
        return QByteArray(
                   "From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Anlagen\n"
                   "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                   "--b\nContent-Type: text/plain\n\nDer Text.\n") +
               teile + "--b--\n";
    };
    // Two soft line breaks, "=" at the end of a line, that must vanish on decoding, a real line
    // break between them, and a coded one at the end directly before a real one.
    const QByteArray qp = "Hall=C3=B6 =\nWelt, eine Zeile\nund noch eine=\n mit Umbruch=0D=0A\n";
    const QByteArray eineZeile = "SGVsbG8gV2VsdA==\n";
    // An attachment with its blank line in place, put after a malformed one to show that the
    // reader finds the next part again.
    const QByteArray regulaer =
        "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"c.txt\"\n\n"
        "Danach\n";
    struct Fall {
        const char* was;
        QByteArray roh;  // LF line ends
        bool crlf;
    };
    const Fall faelle[] = {
        {"base64, eine Leerzeile", mail(anlage("a.bin", "base64", base64(alleBytes()), "\n")), true},
        {"base64, eine Leerzeile, LF", mail(anlage("a.bin", "base64", base64(alleBytes()), "\n")), false},
        {"base64, mehrere Leerzeilen", mail(anlage("a.bin", "base64", base64(alleBytes()), "\n\n\n")), true},
        {"base64, mehrere Leerzeilen, LF", mail(anlage("a.bin", "base64", base64(alleBytes()), "\n\n\n")), false},
        {"base64, eine Zeile, Leerzeile", mail(anlage("h.bin", "base64", eineZeile, "\n")), true},
        {"base64, danach eine Anlage", mail(anlage("a.bin", "base64", base64(alleBytes()), "\n") + regulaer), true},
        {"base64, danach eine Anlage, LF",
         mail(anlage("a.bin", "base64", base64(alleBytes()), "\n") + anlage("h.bin", "base64", eineZeile, "\n\n")),
         false},
        {"quoted-printable, eine Leerzeile", mail(anlage("q.txt", "quoted-printable", qp, "\n")), true},
        {"quoted-printable, mehrere Leerzeilen, LF", mail(anlage("q.txt", "quoted-printable", qp, "\n\n\n")), false},
        {"quoted-printable, danach eine Anlage", mail(anlage("q.txt", "quoted-printable", qp, "\n") + regulaer), true},
        {"Mailkopf ohne Leerzeile, dann eine",
         "From: a@example.org\nDate: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Kopf\nDer Text beginnt sofort.\n\n"
         "Nach der Leerzeile.\n",
         true},
    };
    QStringList dateien;
    for (size_t i = 0; i < std::size(faelle); ++i) {
        // Padding i to four digits keeps each time at ten digits, from 1900000000 to 1900000010,
        // so the mails follow the order of the cases.
        const QString name = QStringLiteral("new/190000%1.M%1P2.host").arg(i, 4, 10, QLatin1Char('0'));
        schreiben(name, faelle[i].crlf ? crlf(faelle[i].roh) : faelle[i].roh);
        dateien << wurzel + QLatin1Char('/') + name;
    }
    const QList<Gelesen> python = mitPythonLesen(dateien);
    ASSERT_EQ(python.size(), static_cast<qsizetype>(std::size(faelle)));
    const MailFolder inbox = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    for (size_t i = 0; i < std::size(faelle); ++i) {
        SCOPED_TRACE(faelle[i].was);
        const Gelesen& py = python[static_cast<qsizetype>(i)];
        const MailItem m = inbox.Item(inbox.Count() - static_cast<int>(std::size(faelle)) + static_cast<int>(i) + 1);
        EXPECT_EQ(m.Body, py.text);
        ASSERT_EQ(m.Attachments.size(), py.anhaenge.size());
        for (qsizetype k = 0; k < py.anhaenge.size(); ++k) {
            EXPECT_EQ(m.Attachments[k].FileName, py.anhaenge[k].first);
            EXPECT_EQ(m.Attachments[k].Inhalt, py.anhaenge[k].second) << m.Attachments[k].Inhalt.toStdString();
        }
        // Complete contents are not enough: the reader must not list an attachment of these mails
        // as incomplete either.
        EXPECT_TRUE(m.UnvollstaendigeAnlagen.isEmpty()) << m.UnvollstaendigeAnlagen.join(u',').toStdString();
    }
    // The reference itself reads them whole.
    EXPECT_EQ(python[0].anhaenge.value(0).second, alleBytes());
    // The second attachment of the LF mail with two, so the first one's missing blank line did not
    // swallow it.
    EXPECT_EQ(python[6].anhaenge.value(1).second, QByteArray("Hello Welt"));
    // Of the line ends after "Umbruch" the first is the coded =0D=0A and the second the real end
    // of that line. The blank line that follows supplies only the line end belonging to the
    // boundary.
    EXPECT_EQ(python[7].anhaenge.value(0).second,
              QByteArray("Hall\xC3\xB6 Welt, eine Zeile\r\nund noch eine mit Umbruch\r\n\r\n"));
}

// Boundaries and lines beginning with "--" cost the reader time linear in
// their number: twice the parts take about twice the CPU time, not four
// times (the reader compared each such line with every boundary of the mail,
// copying both for each comparison). Thread CPU time, the least of five
// readings by turns, so that the machine's load hardly meets it.
TEST_F(MailStoreTest, VieleGrenzenInLinearerZeit) {
    // Builds a mail with the given number of inner multiparts, each with its own boundary and 50
    // text lines that begin with "--". Both the number of boundaries and the number of lines to
    // check against them grow with teile, so comparing all with all would take four times as long
    // for twice the parts.
    const auto mail = [](int teile) {
        QByteArray roh =
            "From: a@example.org\r\nSubject: Viele Grenzen\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=aussen\r\n\r\n";
        for (int i = 0; i < teile; ++i) {
            roh += "--aussen\r\nContent-Type: multipart/alternative; boundary=g" + QByteArray::number(i) +
                   "\r\n\r\n--g" + QByteArray::number(i) + "\r\nContent-Type: text/plain\r\n\r\n";
            for (int k = 0; k < 50; ++k)
                roh += "-- " + QByteArray::number(k) + " Zeile eines Teils, wie Text sie hat\r\n";
            roh += "--g" + QByteArray::number(i) + "--\r\n";
        }
        return roh + "--aussen--\r\n";
    };
    // Sizes past the processor's caches, where the time per byte settles.
    schreiben(QStringLiteral("new/1960000000.M1P4.host"), mail(4000));
    schreiben(QStringLiteral("new/1960000001.M2P4.host"), mail(8000));
    const MailFolder inbox = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    // Gives a callable that reads one mail, to be timed. It refers to the folder and copies the
    // index, so inbox must live until the measurement is over; the check on Body makes sure the
    // mail was really parsed.
    const auto lesen = [&](qsizetype index) {
        return [&inbox, index] {
            const MailItem m = inbox.Item(index);
            EXPECT_FALSE(m.Body.isEmpty());
        };
    };
    const auto [klein, gross] = testhilfe::kuerzesteCpuZeiten(5, lesen(inbox.Count() - 1), lesen(inbox.Count()));
    // The bound of 3 lies between the factor 2 of linear cost and the 4 of quadratic cost, with
    // room for noise on both sides.
    EXPECT_LE(gross, 3 * klein) << gross / 1000000 << " ms für 8.000 Teile gegen " << klein / 1000000
                                << " ms für 4.000";
    const MailItem m = inbox.Item(inbox.Count() - 1);
    EXPECT_EQ(m.Subject, QStringLiteral("Viele Grenzen"));
    // Shows that the time was spent on correct work: the lines beginning with "-- " are text of
    // the part and were not taken for boundaries.
    EXPECT_TRUE(m.Body.startsWith(QStringLiteral("-- 0 Zeile eines Teils, wie Text sie hat\r\n-- 1 ")))
        << m.Body.left(80).toStdString();
}

// Parts nested deeper than the reader follows: the mail is no readable mail
// (error 75 naming why), not a mail with its inner parts missing.
TEST_F(MailStoreTest, ZuTiefVerschachtelteTeile) {
    QByteArray roh = "From: a@example.org\r\nSubject: Tief\r\nMIME-Version: 1.0\r\n";
    // Each round opens one level: a multipart header followed at once by its first boundary line,
    // so that the next round's Content-Type is the header of the part inside. The first round
    // completes the header of the mail itself.
    for (int i = 0; i < 2000; ++i)
        roh += "Content-Type: multipart/mixed; boundary=g" + QByteArray::number(i) + "\r\n\r\n--g" +
               QByteArray::number(i) + "\r\n";
    roh += "Content-Type: text/plain\r\n\r\nInnen\r\n";
    // Closes the levels from the innermost outwards. The mail is well formed throughout, so its
    // depth is the only reason to refuse it.
    for (int i = 1999; i >= 0; --i) roh += "--g" + QByteArray::number(i) + "--\r\n";
    schreiben(QStringLiteral("new/1970000000.M1P5.host"), roh);
    const MailFolder inbox = MailStore(wurzel).GetDefaultFolder(olFolderInbox);
    try {
        // The added mail has the latest delivery time and is therefore the last one. Building the
        // listing succeeds; the error comes only when the mail is read.
        inbox.Item(inbox.Count());
        ADD_FAILURE() << "zu tief verschachtelt";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().contains(QStringLiteral("zu tief verschachtelte Teile")))
            << e.description().toStdString();
    }
}
