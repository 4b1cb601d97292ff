/*
 * Reads mail stores written by a foreign program through MailStore and compares each field and
 * attachment with values spelled out by hand. The first test walks a table of five mails in two
 * folders and then proves that reading left the store's files as they were. The second writes
 * another store with unusual part layouts and checks where each text ends up: in the plain body,
 * in the HTML body or among the attachments. Both tests take their temporary program folder from
 * mailtest::Umgebung, whose constructor has to run the Python script before a store can be opened.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include "Mailtesthilfe.h"
#include "platform/mailstore/MailStore.h"

namespace ms = platform::mailstore;
using testhilfe::alleBytes;

namespace {

// Expected times are built in UTC, so the results do not depend on the time zone of the machine
// running the tests.
QDateTime utc(int j, int m, int t, int h, int mi, int s) {
    return QDateTime(QDate(j, m, t), QTime(h, mi, s), QTimeZone::utc());
}

// One mail as it must come back. Folder and index say where to fetch it; the remaining fields are
// compared one by one.
struct Erwartet {
    // The index counts from 1, as Item expects it, and follows the order of the mails within the
    // folder.
    int ordner, index;
    QString betreff, name, adresse, an, cc, antwort;
    QStringList empfaenger;
    // An invalid gesendet means that the mail has no sent date; the arrival time is expected in
    // each case, even for the mail without a date.
    QDateTime gesendet, empfangen;
    QString text, html;
    bool ungelesen;
    // Names and bytes in the order of the parts. A list rather than a map, because one mail
    // carries two different files both named "rechnung.pdf".
    QList<QPair<QString, QByteArray>> anlagen;
};

}  // namespace

// The mails written by Python's email package (CR LF line ends, but for the
// compat32 one) come back exactly: decoded
// headers (RFC 2047 in UTF-8 and ISO-8859-1), both bodies as they are,
// RFC 2231 file names, the unread mark and every attachment's bytes.
TEST(MailSpeicherTest, LiestDieFremdGeschriebenenMailsGenau) {
    // No archive is created here: the test reads the mail store directly and needs nothing but the
    // folder written by the script.
    mailtest::Umgebung u(false);
    const Erwartet faelle[] = {
        {ms::olFolderInbox,
         1,
         QStringLiteral("Rechnung für März"),
         QStringLiteral("Anna O'Brien"),
         "anna@example.org",
         "Bernd",
         "carla@example.net",
         "anna@example.org",
         {"bernd@example.net", "carla@example.net"},
         utc(2004, 12, 23, 12, 0, 0),
         utc(2004, 12, 24, 12, 30, 0),
         QStringLiteral("Grüße aus Köln\n"),
         {},
         false,
         {}},
        {ms::olFolderInbox,
         2,
         QStringLiteral("Grüße zum Prüfbericht"),
         QStringLiteral("Jürgen Müller"),
         "jm@example.org",
         "anna@example.org",
         {},
         "buha@example.org",
         {"anna@example.org"},
         utc(2004, 12, 24, 9, 15, 30),
         QDateTime::fromSecsSinceEpoch(1103889700),
         {},
         QStringLiteral("<html><body><p>Schöne Grüße</p></body></html>\r\n"),
         true,
         {}},
        {ms::olFolderInbox,
         3,
         "Unterlagen",
         "Carla Meier",
         "carla@example.net",
         "Anna; bernd@example.net",
         {},
         "carla@example.net",
         {"anna@example.org", "bernd@example.net"},
         utc(2005, 1, 10, 8, 0, 0),
         QDateTime::fromSecsSinceEpoch(1105344000),
         "Anbei die Unterlagen.\r\n",
         "<p>Anbei die <b>Unterlagen</b>.</p>\r\n",
         false,
         {{"daten.bin", alleBytes()},
          {QStringLiteral("Prüfbericht Ä.txt"), QByteArray("Pr\xC3\xBC"
                                                           "fung bestanden\r\n")},
          {"rechnung.pdf", "%PDF-1.4 erste"},
          {"rechnung.pdf", "%PDF-1.4 zweite"},
          {"../../x.sh", "#!/bin/sh\necho boom\n"},
          {"C:\\Windows\\a.dll", QByteArray("MZ\x90\x00", 4)}}},
        {ms::olFolderInbox,
         4,
         "Ohne Datum",
         QStringLiteral("Anna O'Brien"),
         "anna@example.org",
         "Bernd",
         {},
         "anna@example.org",
         {"bernd@example.net"},
         {},
         QDateTime::fromSecsSinceEpoch(1105344100),
         "Kein Datum.\r\n",
         {},
         true,
         {}},
        {ms::olFolderSentMail,
         1,
         "Antwort",
         "Ich",
         "ich@example.org",
         "Anna",
         {},
         "ich@example.org",
         {"anna@example.org"},
         utc(2005, 2, 1, 14, 45, 10),
         QDateTime::fromSecsSinceEpoch(1107269110),
         "Danke.\r\n",
         {},
         false,
         {}},
    };
    const ms::MailStore store(u.wurzel);
    // Both counts together make the five files that the environment's constructor expects, so no
    // file of the store goes unnoticed.
    EXPECT_EQ(store.GetDefaultFolder(ms::olFolderInbox).Count(), 4);
    EXPECT_EQ(store.GetDefaultFolder(ms::olFolderSentMail).Count(), 1);
    for (const Erwartet& f : faelle) {
        SCOPED_TRACE(f.betreff.toStdString());
        const ms::MailItem m = store.GetDefaultFolder(f.ordner).Item(f.index);
        EXPECT_EQ(m.Subject, f.betreff);
        EXPECT_EQ(m.SenderName, f.name);
        EXPECT_EQ(m.SenderEmailAddress, f.adresse);
        EXPECT_EQ(m.To, f.an);
        EXPECT_EQ(m.CC, f.cc);
        EXPECT_EQ(m.ReplyAddress, f.antwort);
        EXPECT_EQ(m.Recipients, f.empfaenger);
        // Validity is compared first. For the mail without a date both sides must be invalid, and
        // the value check below is then skipped.
        EXPECT_EQ(m.SentOn.isValid(), f.gesendet.isValid());
        if (f.gesendet.isValid()) {
            // The sender's date may carry another offset, so the moment is compared in UTC and not
            // the local reading of the clock.
            EXPECT_EQ(m.SentOn.toUTC(), f.gesendet);
        }
        // The arrival time is a source of its own beside the sent date. For the first mail they
        // differ by half an hour, 12:00 sent and 12:30 received; for "Unterlagen" 1105344000 is
        // 08:00:00 UTC, the same moment as sent.
        EXPECT_EQ(m.ReceivedTime.toUTC(), f.empfangen.toUTC());
        EXPECT_EQ(m.Body, f.text);
        EXPECT_EQ(m.HTMLBody, f.html);
        EXPECT_EQ(m.UnRead, f.ungelesen);
        // Stops the test on a different count, because the loop below indexes both lists with the
        // same k.
        ASSERT_EQ(m.Attachments.size(), f.anlagen.size());
        for (qsizetype k = 0; k < f.anlagen.size(); ++k) {
            EXPECT_EQ(m.Attachments[k].FileName, f.anlagen[k].first) << k;
            EXPECT_EQ(m.Attachments[k].Inhalt, f.anlagen[k].second) << k;
        }
    }
    // Reading must not rename, mark, add or remove anything: paths and bytes of the store's files
    // match the snapshot taken right after the script wrote them.
    EXPECT_EQ(mailtest::bestand(u.wurzel), u.vorher);
}

// Every text part of a mail comes back, as its body or as an attachment:
// a text after a picture, the HTML halves around one, a calendar without a
// name, and plain text beside HTML in a mixed mail.
TEST(MailSpeicherTest, BehaeltJedenTextteil) {
    mailtest::Umgebung u(false);
    // A second store beside the first, so the one written by the constructor keeps its known
    // contents.
    const QString wurzel = u.datei(QStringLiteral("Formen"));
    mailtest::formenSchreiben(wurzel);
    const ms::MailFolder ordner = ms::MailStore(wurzel).GetDefaultFolder(ms::olFolderInbox);
    // The script writes eleven mails and the table looks at the first four. A wrong count stops
    // the test, since the indexes would then point at other mails.
    ASSERT_EQ(ordner.Count(), 11);
    struct Fall {
        int index;
        // In mail 1 the texts before and after the picture are joined into a single body.
        QString text;         // the plain body
        // An empty list means that the mail must have no HTML body at all, not that it goes
        // unchecked.
        QStringList imHtml;   // pieces of the HTML body, in this order
        QStringList anlagen;  // attachment names
    };
    const Fall faelle[] = {
        {1, "Vor dem Bild.\nNach dem Bild.\n", {}, {"bild.png"}},
        {2, "Oben im Text.\n\nUnten im Text.\n", {"<p>Oben im Text.</p>", "<p>Unten im Text.</p>"}, {"foto.png"}},
        {3, "Einladung zur Besprechung.\n", {"<p>Einladung zur Besprechung.</p>"}, {"Anhang1.ics"}},
        {4,
         "Klartext-Teil.\n",
         {"<div style=\"white-space: pre-wrap\">Klartext-Teil.\n</div>", "<p>HTML-Teil.</p>"},
         {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.index);
        const ms::MailItem m = ordner.Item(f.index);
        EXPECT_EQ(m.Body, f.text);
        // The search for the next piece starts behind the previous one, so pieces in the wrong
        // order are not found.
        qsizetype ab = 0;
        for (const QString& teil : f.imHtml) {
            const qsizetype bei = m.HTMLBody.indexOf(teil, ab);
            EXPECT_GE(bei, 0) << teil.toStdString();
            // A piece that is not found gives -1; raised to 0, it lets the loop go on and report
            // the pieces after it.
            ab = std::max<qsizetype>(bei, 0) + teil.size();
        }
        if (f.imHtml.isEmpty()) {
            EXPECT_EQ(m.HTMLBody, QString());
        }
        QStringList namen;
        for (const ms::Attachment& a : m.Attachments) namen << a.FileName;
        EXPECT_EQ(namen, f.anlagen);
    }
    const ms::MailItem einladung = ordner.Item(3);
    ASSERT_EQ(einladung.Attachments.size(), 1);
    // The calendar part had no name and got one, "Anhang1.ics"; its bytes must still begin as in
    // the mail, CR LF line ends included.
    EXPECT_TRUE(einladung.Attachments[0].Inhalt.startsWith("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\n"));
}
