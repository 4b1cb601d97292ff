// The mail take-over: what is not archived (and why), and the duplicate
// test that tells mails archived before from new ones.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include "Uebernahmehilfe.h"
#include "core/Programmordner.h"
#include "mail/Uebernahme.h"
#include "platform/mailstore/MailStore.h"

using namespace uebernahmetest;
using testhilfe::alleBytes;

class MailUebernahmeDuplikatTest : public ::testing::TestWithParam<bool> {};

namespace {

// An invoice as one system sends them, one in a second: alike but for the
// attachment's name and bytes.
QByteArray rechnungsmail(const QByteArray& name, const QByteArray& daten) {
    return "From: Faktura <rechnung@example.org>\r\nDate: Mon, 04 Mar 2024 10:00:00 +0000\r\n"
           "Subject: Ihre Rechnung\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=g\r\n\r\n"
           "--g\r\nContent-Type: text/plain\r\n\r\nAnbei Ihre Rechnung.\r\n--g\r\n"
           "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=" +
           name + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + daten.toBase64() + "\r\n--g--\r\n";
}

}  // namespace

// A value longer than its field is cut to it, the rest of the mail is kept;
// a file that is no mail is passed over, named and not counted.
TEST(MailUebernahmeTest2, ZuLangeWerteUndKaputteDateien) {
    mailtest::Umgebung u;
    u.archiv(false);
    const QString sent = u.wurzel + QStringLiteral("/.Sent/cur/");
    testhilfe::schreibe(sent + QStringLiteral("1107269200.M6P1.fixture:2,S"),
                        "From: Ich <ich@example.org>\r\nTo: a@example.org\r\nSubject: " + QByteArray(300, 'x') +
                            "\r\nDate: Tue, 01 Feb 2005 15:00:00 +0000\r\n\r\nLang.\r\n");
    testhilfe::schreibe(sent + QStringLiteral("1107269300.M7P1.fixture:2,S"), QByteArray());
    const platform::mailstore::MailStore store(u.wurzel);
    mail::Uebernahmeauftrag a;
    a.ordner = platform::mailstore::olFolderSentMail;
    a.tempOrdner = core::tempOrdner();
    int nach = 0;
    mail::Uebernahmeschritte s;
    s.nachMail = [&] { ++nach; };
    const mail::Uebernahmeergebnis e =
        mail::Mails_uebernehmen(store.GetDefaultFolder(platform::mailstore::olFolderSentMail),
                                {core::globDBDatei, core::globDBName, core::globDatenbanktyp, core::globAblageLaufwerk},
                                a, testarchiv::kKennwort, s);
    EXPECT_EQ(e.gesamt, 3);
    EXPECT_EQ(e.archiviert, 2);
    EXPECT_EQ(e.fehlgeschlagen, 0);
    ASSERT_EQ(e.unlesbar.size(), 1);
    EXPECT_EQ(e.unlesbar[0].datei, sent + QStringLiteral("1107269300.M7P1.fixture:2,S"));
    EXPECT_EQ(e.unlesbar[0].grund, QStringLiteral("leere Datei"));
    EXPECT_EQ(nach, 3);
    const QList<QVariantMap> rows = u.mails();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("Betreff")).toString(), QString(255, QLatin1Char('x')));
    EXPECT_EQ(rows[0].value(QStringLiteral("Absender")).toString(), QStringLiteral("Ich"));
    EXPECT_EQ(rows[0].value(QStringLiteral("Mailinhalt")).toString().trimmed(), QStringLiteral("Lang."));
    EXPECT_EQ(rows[1].value(QStringLiteral("Betreff")).toString(), QStringLiteral("Antwort"));
}

// A mail whose attachments cannot be stored leaves neither its row nor its
// attachment rows, and is not counted; the run goes on.
TEST(MailUebernahmeTest2, FehlgeschlageneMailHinterlaesstNichts) {
    mailtest::Umgebung u;
    u.archiv(true);
    // Where the second mail's zip file would go, a folder is in the way.
    ASSERT_TRUE(QDir().mkpath(u.datei(QStringLiteral("Ablage/POST/1/2.zip"))));
    {
        // Not reported as a success: the protocol and the closing message name it.
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("1 Mails konnten nicht archiviert werden.\r\nEin neuer Lauf versucht sie noch "
                                  "einmal."),
                   0, QStringLiteral("Fertig"), vbExclamation);
        mail::StartBrevio d;
        d.show();
        klicke(&d, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
        // Named with its error.
        EXPECT_EQ(text1(d),
                  protokoll(4, 3) + QStringLiteral("\n1 Mails konnten nicht archiviert werden.\n") + u.wurzel +
                      QStringLiteral("/cur/1105344000.M3P1.fixture:2,RS: Fehler beim Zugriff auf Pfad/Datei"));
    }
    QStringList betreffe;
    for (const QVariantMap& m : u.mails())
        betreffe << m.value(QStringLiteral("ID")).toString() + QLatin1Char(' ') +
                        m.value(QStringLiteral("Betreff")).toString();
    EXPECT_EQ(betreffe, (QStringList{QStringLiteral("1 Ohne Datum"), QStringLiteral("2 Grüße zum Prüfbericht"),
                                     QStringLiteral("3 Rechnung für März")}));
    dao::Database db = dao::openDatabase(mail::anhangdatei(core::globDBDatei), testarchiv::kKennwort);
    EXPECT_TRUE(db.openRecordset(QStringLiteral("SELECT * FROM Anhang"), dao::dbOpenSnapshot).eof());
    EXPECT_TRUE(QFileInfo(u.datei(QStringLiteral("Ablage/POST/1/2.zip"))).isDir());
}

// The duplicate test looks at the whole archive: a mail archived from the
// inbox is not taken again from the sent folder.
TEST(MailUebernahmeTest2, DuplikatAusDemAnderenOrdner) {
    mailtest::Umgebung u;
    u.archiv(false);
    ASSERT_TRUE(QFile::copy(u.wurzel + QStringLiteral("/.Sent/cur/1107269110.M5P1.fixture:2,S"),
                            u.wurzel + QStringLiteral("/cur/1107269111.M8P1.fixture:2,S")));
    const platform::mailstore::MailStore store(u.wurzel);
    const mail::Uebernahmeziel ziel{core::globDBDatei, core::globDBName, core::globDatenbanktyp, {}};
    mail::Uebernahmeauftrag a;
    a.tempOrdner = core::tempOrdner();
    struct Lauf {
        int ordner, gesamt, archiviert;
    };
    const Lauf laeufe[] = {{platform::mailstore::olFolderInbox, 5, 5}, {platform::mailstore::olFolderSentMail, 1, 0}};
    for (const Lauf& l : laeufe) {
        a.ordner = l.ordner;
        const mail::Uebernahmeergebnis e =
            mail::Mails_uebernehmen(store.GetDefaultFolder(l.ordner), ziel, a, testarchiv::kKennwort);
        EXPECT_EQ(e.gesamt, l.gesamt) << l.ordner;
        EXPECT_EQ(e.archiviert, l.archiviert) << l.ordner;
    }
    EXPECT_EQ(u.mails().size(), 5);
}

// A file of the store that holds no readable mail (empty, larger than the
// reader takes, headers past their bounds, parts nested too deep) is named
// with its reason in the message and the protocol once; later runs pass it
// over while it stays as it is, and take it when it has become a mail.
TEST(MailUebernahmeTest2, UnlesbareDateiWirdMitGrundEinmalGenannt) {
    QByteArray tief = "From: a@example.org\r\nSubject: Tief\r\nMIME-Version: 1.0\r\n";
    for (int i = 0; i < 2000; ++i)
        tief += "Content-Type: multipart/mixed; boundary=g" + QByteArray::number(i) + "\r\n\r\n--g" +
                QByteArray::number(i) + "\r\n";
    tief += "Content-Type: text/plain\r\n\r\nInnen\r\n";
    const struct {
        const char* was;
        std::function<void(const QString&)> schreiben;
        QString grund;
    } faelle[] = {
        {"leer", [](const QString& d) { testhilfe::schreibe(d, QByteArray()); }, QStringLiteral("leere Datei")},
        {"zu groß",
         [](const QString& d) {
             // Sparse: the size alone refuses it, before a byte is read.
             QFile f(d);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(platform::mailstore::kGroessteMail + 1));
         },
         QStringLiteral("größer als 256 MB")},
        {"Betreff über der Grenze",
         [](const QString& d) {
             testhilfe::schreibe(d, "From: a@example.org\r\nSubject: " + QByteArray(2 << 20, 'x') + "\r\n\r\nText\r\n");
         },
         QStringLiteral("eine Kopfzeile länger als 1 MB")},
        {"zu tief verschachtelt", [&](const QString& d) { testhilfe::schreibe(d, tief); },
         QStringLiteral("zu tief verschachtelte Teile")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        mailtest::Umgebung u;
        u.archiv(false);
        const QString datei = u.wurzel + QStringLiteral("/cur/1107269400.M8P1.fixture:2,S");
        f.schreiben(datei);
        const auto lauf = [&](const QString& meldung) {
            testhilfe::UiScript ui;
            if (!meldung.isEmpty()) ui.meldung(meldung, 0, QStringLiteral("Mails nicht lesbar"), vbExclamation);
            ui.meldung(QString(), 0, QStringLiteral("Fertig"));
            mail::StartBrevio d;
            d.show();
            klicke(&d, QStringLiteral("xpButton2"));
            EXPECT_FALSE(ui.offen());
            return text1(d);
        };
        const QString kopf = QStringLiteral(
            "Diese Dateien des Mailspeichers enthalten keine lesbare Mail und wurden nicht "
            "archiviert:");
        const QString zeile = datei + QStringLiteral(" (") + f.grund + QLatin1Char(')');
        EXPECT_EQ(lauf(kopf + QStringLiteral("\r\n") + zeile),
                  protokoll(5, 4) + QLatin1Char('\n') + kopf + QLatin1Char('\n') + zeile);
        EXPECT_EQ(lauf(QString()),
                  protokoll(5, 0) + QStringLiteral("\n1 schon gemeldete Dateien ohne lesbare Mail wurden übergangen."));
        QFile::remove(datei);
        testhilfe::schreibe(datei, "From: spaet@example.org\r\nSubject: Nachgereicht\r\n\r\nText\r\n");
        EXPECT_EQ(lauf(QString()), protokoll(5, 1));
        EXPECT_FALSE(u.mailMitBetreff(QStringLiteral("Nachgereicht")).isEmpty());
    }
}

// A mail that broke off inside an attachment is archived with its text and
// the attachments that are whole; the protocol and a message name the mail
// and the attachment it cut off, once. A last attachment that only lacks
// the closing boundary is archived with it, without a word.
TEST(MailUebernahmeTest2, AbgebrocheneAnlageWirdGenanntDieMailArchiviert) {
    mailtest::Umgebung u;
    u.archiv(false);
    const QByteArray anfang =
        "From: a@example.org\r\nDate: Wed, 15 Nov 2023 08:00:00 +0000\r\nSubject: Abgebrochen\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
        "Content-Type: text/plain\r\n\r\nText\r\n--b\r\nContent-Type: text/plain\r\n"
        "Content-Disposition: attachment; filename=ganz.txt\r\n\r\nGanz\r\n--b\r\nContent-Type: application/pdf\r\n"
        "Content-Disposition: attachment; filename=Rechnung.pdf\r\nContent-Transfer-Encoding: base64\r\n"
        "\r\nJVBERi0xLjQKJVBERi0xLjQK\r\nJVBE";
    const QString datei = u.wurzel + QStringLiteral("/cur/1107269400.M8P1.fixture:2,S");
    testhilfe::schreibe(datei, anfang);
    QByteArray ohneGrenze = anfang + "Ri0xLjQK\r\n";
    ohneGrenze.replace("Subject: Abgebrochen", "Subject: Ohne Schlussgrenze");
    testhilfe::schreibe(u.wurzel + QStringLiteral("/cur/1107269500.M9P1.fixture:2,S"), ohneGrenze);
    const QString kopf =
        QStringLiteral("Diese Mails wurden ohne Anlagen archiviert, die in der Mail nicht vollständig enthalten sind:");
    const QString zeile =
        QStringLiteral("Mail „Abgebrochen“ (%1): Anlage „Rechnung.pdf“").arg(QDir::toNativeSeparators(datei));
    const auto lauf = [&](bool meldung) {
        testhilfe::UiScript ui;
        if (meldung)
            ui.meldung(kopf + QStringLiteral("\r\n") + zeile, 0, QStringLiteral("Anlagen unvollständig"),
                       vbExclamation);
        ui.meldung(QString(), 0, QStringLiteral("Fertig"));
        mail::StartBrevio d;
        d.show();
        klicke(&d, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
        return text1(d);
    };
    EXPECT_EQ(lauf(true), protokoll(6, 6) + QLatin1Char('\n') + kopf + QLatin1Char('\n') + zeile);
    const QVariantMap abgebrochen = u.mailMitBetreff(QStringLiteral("Abgebrochen"));
    EXPECT_EQ(abgebrochen.value(QStringLiteral("Mailinhalt")).toString().trimmed(), QStringLiteral("Text"));
    EXPECT_EQ(abgebrochen.value(QStringLiteral("Anlagen")).toLongLong(), 1);
    EXPECT_EQ(gespeicherteAnlagen(abgebrochen, false),
              (QList<QPair<QString, QByteArray>>{{QStringLiteral("ganz.txt"), QByteArray("Ganz")}}));
    EXPECT_EQ(gespeicherteAnlagen(u.mailMitBetreff(QStringLiteral("Ohne Schlussgrenze")), false),
              (QList<QPair<QString, QByteArray>>{{QStringLiteral("Rechnung.pdf"), "%PDF-1.4\n%PDF-1.4\n%PDF-1.4\n"},
                                                 {QStringLiteral("ganz.txt"), QByteArray("Ganz")}}));
    EXPECT_EQ(lauf(false), protokoll(6, 0));
    EXPECT_EQ(u.mails().size(), 6);
}

// Two mails of one system in one second, alike in sender, subject and text,
// each with an attachment of the same size: that they differ in the
// attachment's name and bytes, in its bytes alone or in its name alone
// keeps both; a second run finds both archived, by the checksums of their
// files and by the duplicate test alike.
TEST_P(MailUebernahmeDuplikatTest, MailsUnterscheidenSichNurInEinerAnlage) {
    const bool extern_ = GetParam();
    const auto mail = rechnungsmail;
    const QByteArray a = "%PDF-1.4 Rechnung 4711", b = "%PDF-1.4 Rechnung 4712";
    const struct {
        const char* was;
        QByteArray erste, zweite;
        QList<QPair<QString, QByteArray>> anlagen;  // sorted
    } faelle[] = {
        {"Name und Bytes",
         mail("Rechnung_4711.pdf", a),
         mail("Rechnung_4712.pdf", b),
         {{QStringLiteral("Rechnung_4711.pdf"), a}, {QStringLiteral("Rechnung_4712.pdf"), b}}},
        {"nur die Bytes",
         mail("Rechnung.pdf", a),
         mail("Rechnung.pdf", b),
         {{QStringLiteral("Rechnung.pdf"), a}, {QStringLiteral("Rechnung.pdf"), b}}},
        {"nur der Name",
         mail("Rechnung_4711.pdf", a),
         mail("Rechnung_4712.pdf", a),
         {{QStringLiteral("Rechnung_4711.pdf"), a}, {QStringLiteral("Rechnung_4712.pdf"), a}}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        mailtest::Umgebung u;
        u.archiv(extern_);
        const QString zwei = u.datei(QStringLiteral("Zwei"));
        ASSERT_TRUE(QDir().mkpath(zwei + QStringLiteral("/cur")));
        testhilfe::schreibe(zwei + QStringLiteral("/cur/1709546400.M1P1.x:2,S"), f.erste);
        testhilfe::schreibe(zwei + QStringLiteral("/cur/1709546400.M2P1.x:2,S"), f.zweite);
        core::Mailspeicher_speichern(zwei);
        EXPECT_EQ(alleMails(), protokoll(2, 2));
        QList<QPair<QString, QByteArray>> anlagen;
        for (const QVariantMap& m : u.mails()) anlagen += gespeicherteAnlagen(m, extern_);
        std::sort(anlagen.begin(), anlagen.end());
        EXPECT_EQ(anlagen, f.anlagen);
        EXPECT_EQ(alleMails(kNichtsNeues), protokoll(2, 0));
        // The duplicate test itself, without the checksums of the files.
        {
            dao::Database db = dao::openDatabase(core::globDBDatei, testarchiv::kKennwort);
            db.execute(QStringLiteral("DELETE FROM Mailkennung"));
        }
        EXPECT_EQ(alleMails(kNichtsNeues), protokoll(2, 0));
        EXPECT_EQ(u.mails().size(), 2);
    }
}

// The duplicate test finds a mail and its attachments through indexes, not
// by reading every row: in a new archive, and in one made before the
// indexes, which gets them at the take-over's open. The format version
// stays, so older programs open the files as before.
TEST(MailUebernahmeTest2, DuplikatpruefungUeberIndizes) {
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "Archiv ohne Indizes" : "neues Archiv");
        mailtest::Umgebung u;
        u.archiv(false);
        const auto plaene = [&] {
            dao::Database db = dao::openDatabase(core::globDBDatei, testarchiv::kKennwort);
            db.attach(mail::anhangdatei(core::globDBDatei), QStringLiteral("anhang"));
            QStringList r;
            for (const QString& sql : mail::detail::duplikatabfragen()) {
                dao::Recordset rs = db.openRecordset(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, dao::dbOpenSnapshot,
                                                     QVariantList(sql.count(QLatin1Char('?'))));
                QStringList plan;
                for (; !rs.eof(); rs.moveNext()) plan << rs.value(QStringLiteral("detail")).toString();
                r << plan.join(QStringLiteral("; "));
            }
            return r;
        };
        if (alt) {
            for (const auto& [datei, index] : {std::pair{core::globDBDatei, "Archivdaten#AbsenderGesendet"},
                                               std::pair{core::globDBDatei, "Archivdaten#AbsenderDatum"},
                                               std::pair{core::globDBDatei, "Mailkennung#Pruefsumme"},
                                               std::pair{mail::anhangdatei(core::globDBDatei), "Anhang#AID"}}) {
                dao::Database db = dao::openDatabase(datei, testarchiv::kKennwort);
                db.execute(QStringLiteral("DROP INDEX [%1]").arg(QLatin1String(index)));
            }
            for (const QString& p : plaene()) EXPECT_TRUE(p.contains(QStringLiteral("SCAN"))) << p.toStdString();
        }
        u.posteingangUebernehmen();
        for (const QString& p : plaene()) {
            EXPECT_TRUE(p.contains(QStringLiteral("USING INDEX"))) << p.toStdString();
            EXPECT_FALSE(p.contains(QStringLiteral("SCAN"))) << p.toStdString();
        }
        for (const QString& datei : {core::globDBDatei, mail::anhangdatei(core::globDBDatei)}) {
            dao::Database db = dao::openDatabase(datei, testarchiv::kKennwort);
            EXPECT_EQ(dao::formatVersion(db), 1);
        }
    }
}

// A re-run knows a mail again by the checksum of its file only while the row
// made of it is as it was written; a row changed, gone or without its
// attachments is taken for missing, as the full test takes it. An archive
// made before the checksums gets them on its next run.
TEST(MailUebernahmeTest2, BekannteMailsNurMitUnveraenderterZeile) {
    struct Fall {
        const char* name;
        const char* sql;  // {id}: a mail with attachments; {db}: which file
        bool anhangdatei;
        int danach;                  // rows after the re-run
        const char* zone = nullptr;  // the re-run's time zone
    };
    const Fall faelle[] = {
        {"unverändert", nullptr, false, 4},
        {"Betreff geändert", "UPDATE Archivdaten SET Betreff = 'anders' WHERE ID = {id}", false, 5},
        {"Inhalt geändert", "UPDATE Archivdaten SET Mailinhalt = 'anders' WHERE ID = {id}", false, 5},
        {"Zeile gelöscht", "DELETE FROM Archivdaten WHERE ID = {id}", false, 4},
        {"Anlage gelöscht", "DELETE FROM Anhang WHERE AID = {id}", true, 5},
        {"Archiv ohne Prüfsummen", "DROP TABLE Mailkennung", false, 4},
        // The sent times the full test looks up by are local ones: in
        // another zone none would match, and every dated mail came twice.
        {"andere Zeitzone", nullptr, false, 4, "Asia/Tokyo"},
    };
    for (const bool extern_ : {false, true}) {
        for (const Fall& f : faelle) {
            if (extern_ && f.anhangdatei) continue;  // their bytes are in the zip
            SCOPED_TRACE(std::string(f.name) + (extern_ ? " (extern)" : ""));
            mailtest::Umgebung u;
            u.archiv(extern_);
            u.posteingangUebernehmen();
            ASSERT_EQ(u.mails().size(), 4);
            const auto kennungen = [&] {
                dao::Database db = dao::openDatabase(core::globDBDatei, testarchiv::kKennwort);
                return db.tableDefs()[QStringLiteral("Mailkennung")].recordCount();
            };
            EXPECT_EQ(kennungen(), 4);
            qlonglong id = 0;
            for (const QVariantMap& m : u.mails())
                if (m.value(QStringLiteral("Anlagen")).toLongLong() > 0)
                    id = m.value(QStringLiteral("ID")).toLongLong();
            ASSERT_GT(id, 0);
            if (f.sql) {
                dao::Database db = dao::openDatabase(
                    f.anhangdatei ? mail::anhangdatei(core::globDBDatei) : core::globDBDatei, testarchiv::kKennwort);
                db.execute(QString::fromUtf8(f.sql).replace(QStringLiteral("{id}"), QString::number(id)));
            }
            // tzset: the C library reads the zone again only when told.
            const QByteArray zone = qgetenv("TZ");
            const auto zoneSetzen = [](const QByteArray& z) {
                z.isNull() ? qunsetenv("TZ") : qputenv("TZ", z);
                tzset();
            };
            if (f.zone) zoneSetzen(f.zone);
            u.posteingangUebernehmen();
            if (f.zone) zoneSetzen(zone);
            EXPECT_EQ(u.mails().size(), f.danach);
            // Every mail kept is known by its checksum now; a third run adds nothing.
            EXPECT_GE(kennungen(), 4);
            u.posteingangUebernehmen();
            EXPECT_EQ(u.mails().size(), f.danach);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MailArten, MailUebernahmeDuplikatTest, ::testing::Values(false, true));

// The list of files found to be no mail was kept by an earlier reader,
// which refused mails this one reads (a last attachment without its
// closing boundary among them): its entries, as it wrote them (path, size,
// time), are read again; a mail now read is archived, a file still no mail
// is named once more and then passed over.
TEST(MailUebernahmeTest2, GemeldeteDateienEinesFrueherenLesersWerdenNeuGelesen) {
    mailtest::Umgebung u;
    u.archiv(false);
    const QString mail = u.wurzel + QStringLiteral("/cur/1107269400.M8P1.fixture:2,S");
    const QString leer = u.wurzel + QStringLiteral("/cur/1107269500.M9P1.fixture:2,S");
    testhilfe::schreibe(
        mail,
        "From: a@example.org\r\nDate: Wed, 15 Nov 2023 08:00:00 +0000\r\nSubject: Ohne Schlussgrenze\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
        "Content-Type: text/plain\r\n\r\nText\r\n--b\r\nContent-Type: application/pdf\r\n"
        "Content-Disposition: attachment; filename=Rechnung.pdf\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n");
    testhilfe::schreibe(leer, QByteArray());
    QByteArray alt;
    for (const QString& d : {mail, leer}) {
        const QFileInfo f(d);
        alt += (f.absoluteFilePath() + QLatin1Char('\t') + QString::number(f.size()) + QLatin1Char('\t') +
                QString::number(f.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n'))
                   .toUtf8();
    }
    testhilfe::schreibe(core::imProgrammordner(QStringLiteral("Mailfehler.txt")), alt);
    const QString kopf =
        QStringLiteral("Diese Dateien des Mailspeichers enthalten keine lesbare Mail und wurden nicht archiviert:");
    const QString zeile = QDir::toNativeSeparators(leer) + QStringLiteral(" (leere Datei)");
    {
        testhilfe::UiScript ui;
        ui.meldung(kopf + QStringLiteral("\r\n") + zeile, 0, QStringLiteral("Mails nicht lesbar"), vbExclamation);
        ui.meldung(QString(), 0, QStringLiteral("Fertig"));
        mail::StartBrevio d;
        d.show();
        klicke(&d, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(text1(d), protokoll(6, 5) + QLatin1Char('\n') + kopf + QLatin1Char('\n') + zeile);
    }
    EXPECT_EQ(gespeicherteAnlagen(u.mailMitBetreff(QStringLiteral("Ohne Schlussgrenze")), false),
              (QList<QPair<QString, QByteArray>>{{QStringLiteral("Rechnung.pdf"), "%PDF-1.4\n"}}));
    EXPECT_EQ(alleMails(kNichtsNeues),
              protokoll(6, 0) + QStringLiteral("\n1 schon gemeldete Dateien ohne lesbare Mail wurden übergangen."));
}

// An archive whose earlier duplicate test took the second of two invoices
// for the first (the attachments' count and size alike) and noted the
// checksum of its file under the first's row: the second is archived on
// the next run, its file read again.
TEST(MailUebernahmeTest2, FruehererDuplikattestVerdecktKeineMail) {
    mailtest::Umgebung u;
    u.archiv(false);
    const QByteArray a = "%PDF-1.4 Rechnung 4711", b = "%PDF-1.4 Rechnung 4712";
    const QString zwei = u.datei(QStringLiteral("Zwei"));
    ASSERT_TRUE(QDir().mkpath(zwei + QStringLiteral("/cur")));
    testhilfe::schreibe(zwei + QStringLiteral("/cur/1709546400.M1P1.x:2,S"), rechnungsmail("Rechnung_4711.pdf", a));
    core::Mailspeicher_speichern(zwei);
    EXPECT_EQ(alleMails(), protokoll(1, 1));
    const QByteArray zweite = rechnungsmail("Rechnung_4712.pdf", b);
    testhilfe::schreibe(zwei + QStringLiteral("/cur/1709546400.M2P1.x:2,S"), zweite);
    {
        dao::Database db = dao::openDatabase(core::globDBDatei, testarchiv::kKennwort);
        dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT ID, Zeilenwert FROM Mailkennung"), dao::dbOpenSnapshot);
        ASSERT_FALSE(rs.eof());
        db.execute(QStringLiteral("INSERT INTO Mailkennung (Pruefsumme, ID, Zeilenwert) VALUES (?, ?, ?)"),
                   {QString::fromLatin1(QCryptographicHash::hash(zweite, QCryptographicHash::Sha256).toHex()),
                    rs.value(0), rs.value(1)});
    }
    EXPECT_EQ(alleMails(), protokoll(2, 1));
    QList<QPair<QString, QByteArray>> anlagen;
    for (const QVariantMap& m : u.mails()) anlagen += gespeicherteAnlagen(m, false);
    std::sort(anlagen.begin(), anlagen.end());
    EXPECT_EQ(anlagen, (QList<QPair<QString, QByteArray>>{{QStringLiteral("Rechnung_4711.pdf"), a},
                                                          {QStringLiteral("Rechnung_4712.pdf"), b}}));
    EXPECT_EQ(alleMails(kNichtsNeues), protokoll(2, 0));
}
