// Mail shapes the reader must take apart as a mail program shows them,
// each checked against the bytes and texts the test put in (not against
// another reader, which can share a fault).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include "platform/mailstore/MailStore.h"
#include "platform/text/Error.h"

using namespace platform::mailstore;

namespace {

// Bytes that tell their own position, from a "%PDF-" start.
QByteArray pdf(int n, int saat) {
    QByteArray b("%PDF-1.4\n");
    for (int i = 0; b.size() < n; ++i) b += static_cast<char>((saat * 131 + i * 7) & 0xFF);
    return b.left(n);
}

QByteArray base64Zeilen(const QByteArray& daten) {
    const QByteArray b = daten.toBase64();
    QByteArray aus;
    for (qsizetype i = 0; i < b.size(); i += 76) aus += b.mid(i, 76) + "\n";
    return aus;
}

// A literal with its NUL bytes.
template <size_t N>
QByteArray mitNul(const char (&s)[N]) {
    return QByteArray(s, N - 1);
}

QByteArray crlf(QByteArray s) { return s.replace("\n", "\r\n"); }

struct Anlage {
    QString name;
    QByteArray bytes;
};

class Leser {
public:
    Leser() { QDir().mkpath(dir.filePath(QStringLiteral("Maildir/cur"))); }
    // The mail `roh` as the store's only mail, read.
    MailItem lies(const QByteArray& roh) {
        const QString datei = dir.filePath(QStringLiteral("Maildir/cur/1800000000.M%1P1.host:2,S").arg(++nr_));
        QFile f(datei);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(roh);
        f.close();
        const MailFolder inbox = MailStore(dir.filePath(QStringLiteral("Maildir"))).GetDefaultFolder(olFolderInbox);
        const MailItem m = inbox.Item(inbox.Count());
        QFile::remove(datei);
        return m;
    }
    QTemporaryDir dir;

private:
    int nr_ = 0;
};

const QByteArray kR = pdf(1040, 1);
const QByteArray kS = pdf(2000, 2);

// A mail of a text and the attachment parts `teile`, under `kopf`.
QByteArray mail(const QByteArray& kopf, const QByteArray& teile, const char* ende = "--b--\n") {
    return kopf +
           "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
           "Content-Type: text/plain; charset=UTF-8\n\nDer Text.\n" +
           teile + ende;
}

const QByteArray kKopf =
    "From: Anna Berg <anna@example.org>\nTo: Bea <bea@example.org>\nDate: Wed, 15 Nov 2023 08:00:00 +0000\n"
    "Subject: Rechnung\n";

QByteArray pdfTeil(const QByteArray& koepfe, const QByteArray& daten) {
    return "--b\n" + koepfe + "Content-Transfer-Encoding: base64\n\n" + base64Zeilen(daten);
}

}  // namespace

// Header blocks with lines that are no header: a fold that lost its blank,
// a stray word, blanks before the colon, a byte-order mark, NUL bytes, and
// headers that run straight into their body. Each mail keeps its sender,
// subject, text and every attachment with its name and bytes.
TEST(MimeFormen, KopfzeilenDieKeineSind) {
    struct Fall {
        const char* was;
        QByteArray roh;  // LF line ends
        QString absender = QStringLiteral("Anna Berg"), adresse = QStringLiteral("anna@example.org");
        QString an = QStringLiteral("Bea"), betreff = QStringLiteral("Rechnung");
        QString text = QStringLiteral("Der Text.");
        QString html;
        QList<Anlage> anlagen;
    };
    const Fall faelle[] = {
        {.was = "Parameter einer Faltung ohne Blank",
         .roh = mail(kKopf, pdfTeil("Content-Type: application/pdf;\nname=\"r.pdf\"\nContent-Disposition: attachment;\n"
                                    "filename=\"r.pdf\"\n",
                                    kR)),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "Parameter ohne Blank als letzte Kopfzeile",
         .roh = mail(kKopf,
                     "--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n"
                     "Content-Disposition: attachment;\nfilename=r.pdf\n\n" +
                         base64Zeilen(kR)),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "RFC-2231-Abschnitte ohne Blank",
         .roh = mail(kKopf, pdfTeil("Content-Type: application/pdf\nContent-Disposition: attachment;\n"
                                    "filename*0*=UTF-8''Pr%C3%BCf;\nfilename*1*=bericht.pdf\n",
                                    kR)),
         .anlagen = {{QStringLiteral("Prüfbericht.pdf"), kR}}},
        {.was = "fremdes Wort im Mailkopf",
         .roh = mail("From: Anna Berg <anna@example.org>\nWeitergeleitet\nTo: Bea <bea@example.org>\n"
                     "Date: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Rechnung\n",
                     pdfTeil("Content-Type: application/pdf; name=r.pdf\n", kR)),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "fremdes Wort im Teilkopf",
         .roh = mail(kKopf, pdfTeil("Content-Type: application/pdf\nscan0001\nContent-Disposition: attachment; "
                                    "filename=r.pdf\n",
                                    kR)),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "Blanks vor dem Doppelpunkt",
         .roh = mail("From  : Anna Berg <anna@example.org>\nTo    : Bea <bea@example.org>\n"
                     "Date: Wed, 15 Nov 2023 08:00:00 +0000\nSubject\t: Rechnung\n",
                     pdfTeil("Content-Type   : application/pdf; name=r.pdf\n", kR)),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "Byte-Order-Mark vor dem ersten Kopf",
         .roh = "\xEF\xBB\xBF" + mail(kKopf, pdfTeil("Content-Type: application/pdf; name=r.pdf\n", kR)),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "NUL in Absender, Betreff und Dateiname",
         .roh = mail(mitNul("From: Anna Berg\0 <anna@example.org>\nTo: Bea <bea@example.org>\n"
                            "Date: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Rech\0nung\n"),
                     pdfTeil(mitNul("Content-Type: application/pdf\nContent-Disposition: attachment; "
                                    "filename=\"nu\0ll.pdf\"\n"),
                             kR)),
         .betreff = QStringLiteral("Rech nung"),
         .anlagen = {{QStringLiteral("nu ll.pdf"), kR}}},
        {.was = "Adressliste ohne Blank fortgesetzt",
         .roh = mail("From: Anna Berg <anna@example.org>\nTo: Bea <bea@example.org>,\ncarl@example.org\n"
                     "Date: Wed, 15 Nov 2023 08:00:00 +0000\nSubject: Rechnung\n",
                     ""),
         .an = QStringLiteral("Bea; carl@example.org")},
        // The shapes whose body begins inside the header block: base64 or
        // text right after a part's headers, with or without empty lines
        // after it; the mail's own text right after its headers.
        {.was = "base64 gleich nach dem Teilkopf",
         .roh = mail(kKopf, "--b\nContent-Type: application/pdf; name=r.pdf\nContent-Transfer-Encoding: base64\n" +
                                base64Zeilen(kR) +
                                "--b\nContent-Type: application/pdf; name=s.pdf\n"
                                "Content-Transfer-Encoding: base64\n" +
                                base64Zeilen(kS) + "\n\n"),
         .anlagen = {{QStringLiteral("r.pdf"), kR}, {QStringLiteral("s.pdf"), kS}}},
        {.was = "Text gleich nach dem Teilkopf",
         .roh = kKopf +
                "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
                "Content-Type: text/plain\nGleich der Text.\nTermin: Montag\n" +
                pdfTeil("Content-Type: application/pdf; name=r.pdf\n", kR) + "--b--\n",
         .text = QStringLiteral("Gleich der Text.\nTermin: Montag"),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "Text gleich nach dem Mailkopf",
         .roh = kKopf + "Der Text beginnt sofort.\n\nNach der Leerzeile.\n",
         .text = QStringLiteral("Der Text beginnt sofort.\n\nNach der Leerzeile.\n")},
        // A stray word as the last line of the headers of a file, with the
        // empty line after it: the file's bytes begin after the empty line
        // (read as the body's start, the word would shift every byte of a
        // base64 file); what begins in the header block as lines of the
        // body's own form is still its start.
        {.was = "fremdes Wort vor base64 nach Leerzeile",
         .roh = mail(kKopf,
                     "--b\nContent-Type: application/pdf; name=r.pdf\nContent-Transfer-Encoding: base64\n"
                     "scan0001\n\n" +
                         base64Zeilen(kR)),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "fremdes Wort im Mailkopf einer base64-Datei",
         .roh = kKopf +
                "MIME-Version: 1.0\nContent-Type: application/pdf; name=r.pdf\n"
                "Content-Transfer-Encoding: base64\nWeitergeleitet\n\n" +
                base64Zeilen(kR),
         .text = QString(),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "fremdes Wort vor einer Binärdatei nach Leerzeile",
         .roh = mail(kKopf,
                     "--b\nContent-Type: application/octet-stream; name=r.bin\n"
                     "Content-Transfer-Encoding: binary\nscan0001\n\nBIN\x01\x02\xFF\n"),
         .anlagen = {{QStringLiteral("r.bin"), QByteArray("BIN\x01\x02\xFF")}}},
        {.was = "base64 im Teilkopf, durch eine Leerzeile geteilt",
         .roh = mail(kKopf, "--b\nContent-Type: application/pdf; name=r.pdf\nContent-Transfer-Encoding: base64\n" +
                                base64Zeilen(kR).left(77 * 3) + "\n" + base64Zeilen(kR).mid(77 * 3)),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        {.was = "base64 im Teilkopf, Text nach der Leerzeile",
         .roh = mail(kKopf, "--b\nContent-Type: application/pdf; name=r.pdf\nContent-Transfer-Encoding: base64\n" +
                                base64Zeilen(kR) + "\nNachsatz der Liste\n"),
         .anlagen = {{QStringLiteral("r.pdf"), kR}}},
        // A part GMime cannot type that names HTML is the mail's HTML text.
        {.was = "Teil vom Typ <html>",
         .roh = kKopf + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: <html>\n\n"
                        "<html><body>Hallo</body></html>\n--b--\n",
         .text = QString(),
         .html = QStringLiteral("<html><body>Hallo</body></html>")},
        // 8-bit bytes under "us-ascii" are the sender's UTF-8.
        {.was = "UTF-8 unter us-ascii",
         .roh = kKopf +
                "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 8bit\n\n"
                "Gr\xC3\xBC\xC3\x9F"
                "e\n",
         .text = QStringLiteral("Grüße\n")},
    };
    Leser l;
    for (const Fall& f : faelle) {
        for (const bool mitCr : {true, false}) {
            SCOPED_TRACE(std::string(f.was) + (mitCr ? " (CR LF)" : " (LF)"));
            const MailItem m = l.lies(mitCr ? crlf(f.roh) : f.roh);
            EXPECT_EQ(m.SenderName, f.absender);
            EXPECT_EQ(m.SenderEmailAddress, f.adresse);
            EXPECT_EQ(m.To, f.an);
            EXPECT_EQ(m.Subject, f.betreff);
            EXPECT_TRUE(m.SentOn.isValid());
            QString text = m.Body;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_EQ(text, f.text);
            ASSERT_EQ(m.Attachments.size(), f.anlagen.size());
            for (qsizetype k = 0; k < f.anlagen.size(); ++k) {
                EXPECT_EQ(m.Attachments[k].FileName, f.anlagen[k].name);
                EXPECT_EQ(m.Attachments[k].Inhalt, f.anlagen[k].bytes);
            }
            EXPECT_TRUE(m.UnvollstaendigeAnlagen.isEmpty()) << m.UnvollstaendigeAnlagen.join(u',').toStdString();
            EXPECT_EQ(m.HTMLBody.trimmed(), f.html);
        }
    }
}

// A mail that ends inside its last attachment: the attachment is kept when
// what it holds decodes whole (only the closing boundary is missing), and
// named as not whole, not kept, when the mail broke off inside it; the
// attachments before it are kept in either case.
TEST(MimeFormen, MailEndetInDerLetztenAnlage) {
    const QByteArray anfang = mail(kKopf,
                                   "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=ganz.txt\n"
                                   "\nGanz\n--b\nContent-Type: application/pdf\nContent-Disposition: attachment; "
                                   "filename=halb.pdf\nContent-Transfer-Encoding: base64\n\n"
                                   "JVBERi0xLjQKJVBERi0xLjQK\nJVBERi0x",
                                   "");
    const QByteArray pdf3 = "%PDF-1.4\n%PDF-1.4\n%PDF-1.4\n";
    const QByteArray textteil =
        mail(kKopf, "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=ganz.txt\n\nGanz\n", "");
    const struct {
        const char* was;
        QByteArray roh;   // LF line ends
        QByteArray halb;  // the bytes of the last attachment kept; null: named as not whole
        QString letzte = QStringLiteral("halb.pdf");
    } faelle[] = {
        {"ohne Schlussgrenze", anfang + "LjQK\n", pdf3},
        {"ohne Schlussgrenze, aufgefüllt, ohne Zeilenende", anfang + "LjQKSGk=", pdf3 + "Hi"},
        {"vollständig", anfang + "LjQK\n--b--\n", pdf3},
        {"mitten in einer Zeile abgebrochen", anfang, {}},
        {"mitten in einer Gruppe abgebrochen", anfang + "LjQ\n", {}},
        {"Text ohne Schlussgrenze",
         textteil + "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=halb.txt\n\nZeile\n",
         "Zeile\n", QStringLiteral("halb.txt")},
        {"Text mitten in einer Zeile abgebrochen",
         textteil + "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=halb.txt\n\nZei",
         {},
         QStringLiteral("halb.txt")},
        {"quoted-printable nach einem weichen Umbruch abgebrochen",
         textteil + "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=halb.txt\n"
                    "Content-Transfer-Encoding: quoted-printable\n\nZeile=\n",
         {},
         QStringLiteral("halb.txt")},
    };
    Leser l;
    for (const auto& f : faelle) {
        for (const bool mitCr : {true, false}) {
            SCOPED_TRACE(std::string(f.was) + (mitCr ? " (CR LF)" : " (LF)"));
            const MailItem m = l.lies(mitCr ? crlf(f.roh) : f.roh);
            EXPECT_EQ(m.Body.trimmed(), QStringLiteral("Der Text."));
            ASSERT_EQ(m.Attachments.size(), f.halb.isNull() ? 1 : 2);
            EXPECT_EQ(m.Attachments[0].FileName, QStringLiteral("ganz.txt"));
            EXPECT_EQ(m.Attachments[0].Inhalt, QByteArray("Ganz"));
            if (f.halb.isNull()) {
                EXPECT_EQ(m.UnvollstaendigeAnlagen, QStringList{f.letzte});
            } else {
                EXPECT_EQ(m.Attachments[1].FileName, f.letzte);
                const bool text = f.letzte.endsWith(QLatin1String(".txt"));
                EXPECT_EQ(m.Attachments[1].Inhalt, mitCr && text ? QByteArray(f.halb).replace("\n", "\r\n") : f.halb)
                    << m.Attachments[1].Inhalt.toStdString();
                EXPECT_TRUE(m.UnvollstaendigeAnlagen.isEmpty());
            }
        }
    }
}
