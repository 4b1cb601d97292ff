#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>

#include "Uebernahmehilfe.h"
#include "core/Programmordner.h"
#include "mail/StartBrevio.h"
#include "mail/Uebernahme.h"
#include "platform/mailstore/MailStore.h"
#include "platform/profile/Profile.h"
#include "platform/text/Datum.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/zip/Zip.h"

namespace dao = platform::dao;
using namespace platform::ui;
using testhilfe::alleBytes;
using testhilfe::finde;
using testhilfe::klicke;
using namespace uebernahmetest;

namespace {

// Holds the take-over's first mail read until the window's thread calls
// `freigeben` (or 60 s, a bound far above a tick's wait: reached only when
// the window's thread is the one reading).
class ErsteLesungHalten {
public:
    ErsteLesungHalten() {
        mail::detail::setLesepruefpunkt([this] {
            std::unique_lock l(m_);
            if (!erstes_) return;
            erstes_ = false;
            liest_ = true;
            warFrei_ = cv_.wait_for(l, std::chrono::seconds(60), [this] { return frei_; });
        });
    }
    ~ErsteLesungHalten() { mail::detail::setLesepruefpunkt({}); }
    ErsteLesungHalten(const ErsteLesungHalten&) = delete;
    ErsteLesungHalten& operator=(const ErsteLesungHalten&) = delete;
    bool liest() {
        std::lock_guard l(m_);
        return liest_;
    }
    void freigeben() {
        std::lock_guard l(m_);
        frei_ = true;
        cv_.notify_all();
    }
    // Whether the read went on because of `freigeben`.
    bool warFreigegeben() {
        std::lock_guard l(m_);
        return warFrei_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool liest_ = false, frei_ = false, erstes_ = true, warFrei_ = false;
};

// Starts "Alle Mails" on `d` and, once the first read is held, as soon as
// `bereit` says so, does `tun` on the window's thread (a timer of it ticks
// while the mail is read) and lets the read go on; whether `tun` ran.
bool waehrendDerLesung(mail::StartBrevio& d, ErsteLesungHalten& halt, const std::function<bool()>& bereit,
                       const std::function<void()>& tun) {
    QTimer uhr;
    bool getan = false;
    QObject::connect(&uhr, &QTimer::timeout, &d, [&] {
        if (!halt.liest() || !bereit()) return;
        uhr.stop();
        getan = true;
        tun();
        halt.freigeben();
    });
    uhr.start(0);
    klicke(&d, QStringLiteral("xpButton2"));
    return getan;
}

}  // namespace

class MailUebernahmeTest : public ::testing::TestWithParam<bool> {};

// Both kinds: every mail once with its values and attachments, a second run
// finds them all archived, and the store is left as it was.
TEST_P(MailUebernahmeTest, AlleMailsZweimal) {
    const bool extern_ = GetParam();
    mailtest::Umgebung u;
    u.archiv(extern_);
    // A file of another window in TEMP with the name of an attachment.
    testhilfe::schreibe(core::tempOrdner() + QStringLiteral("/daten.bin"), "fremd");
    EXPECT_EQ(alleMails(), protokoll(4, 4));
    EXPECT_EQ(alleMails(kNichtsNeues), protokoll(4, 0));
    const QList<QVariantMap> rows = u.mails();
    ASSERT_EQ(rows.size(), 4);

    // From the last item to the first.
    QStringList betreffe;
    for (const QVariantMap& m : rows) betreffe << m.value(QStringLiteral("Betreff")).toString();
    EXPECT_EQ(betreffe, (QStringList{QStringLiteral("Ohne Datum"), QStringLiteral("Unterlagen"),
                                     QStringLiteral("Grüße zum Prüfbericht"), QStringLiteral("Rechnung für März")}));

    const QVariantMap a = u.mailMitBetreff(QStringLiteral("Rechnung für März"));
    EXPECT_EQ(a.value(QStringLiteral("Absender")).toString(), QStringLiteral("Anna O'Brien"));
    EXPECT_EQ(a.value(QStringLiteral("AbsenderAdresse")).toString(), QStringLiteral("anna@example.org"));
    EXPECT_EQ(a.value(QStringLiteral("Empfänger")).toString(), QStringLiteral("Bernd"));
    EXPECT_EQ(a.value(QStringLiteral("EmpfängerAdresse")).toString(), QStringLiteral("bernd@example.net"));
    EXPECT_EQ(a.value(QStringLiteral("CC")).toString(), QStringLiteral("carla@example.net"));
    const QString empfangen = ortszeit(2004, 12, 24, 12, 30, 0);
    EXPECT_EQ(platform::text::datumText(a.value(QStringLiteral("Datum")).toDateTime().date()), empfangen.left(10));
    EXPECT_EQ(a.value(QStringLiteral("Uhrzeit")).toString(), empfangen.right(8));
    EXPECT_EQ(a.value(QStringLiteral("Gesendet")).toString(), ortszeit(2004, 12, 23, 12, 0, 0));
    EXPECT_EQ(a.value(QStringLiteral("MailTyp")).toString(), QStringLiteral("TEXT"));
    EXPECT_EQ(a.value(QStringLiteral("InOut")).toString(), QStringLiteral("In"));
    EXPECT_EQ(a.value(QStringLiteral("Mailinhalt")).toString().trimmed(), QStringLiteral("Grüße aus Köln"));
    EXPECT_EQ(a.value(QStringLiteral("Anlagen")).toLongLong(), 0);

    const QVariantMap h = u.mailMitBetreff(QStringLiteral("Grüße zum Prüfbericht"));
    EXPECT_EQ(h.value(QStringLiteral("Absender")).toString(), QStringLiteral("Jürgen Müller"));
    EXPECT_EQ(h.value(QStringLiteral("AbsenderAdresse")).toString(), QStringLiteral("buha@example.org"));
    EXPECT_EQ(h.value(QStringLiteral("MailTyp")).toString(), QStringLiteral("HTML"));
    EXPECT_TRUE(h.value(QStringLiteral("Mailinhalt")).toString().contains(QStringLiteral("<p>Schöne Grüße</p>")));
    // No Received header: the delivery time of the Maildir name.
    EXPECT_EQ(h.value(QStringLiteral("Uhrzeit")).toString(), ortszeit(2004, 12, 24, 12, 1, 40).right(8));

    const QVariantMap o = u.mailMitBetreff(QStringLiteral("Ohne Datum"));
    EXPECT_EQ(o.value(QStringLiteral("Gesendet")).toString(), QString());
    EXPECT_EQ(o.value(QStringLiteral("Absender")).toString(), QStringLiteral("Anna O'Brien"));

    const QVariantMap m = u.mailMitBetreff(QStringLiteral("Unterlagen"));
    EXPECT_EQ(m.value(QStringLiteral("Empfänger")).toString(), QStringLiteral("Anna; bernd@example.net"));
    EXPECT_EQ(m.value(QStringLiteral("MailTyp")).toString(), QStringLiteral("HTML"));
    EXPECT_EQ(m.value(QStringLiteral("Anlagen")).toLongLong(), 6);
    const long id = static_cast<long>(m.value(QStringLiteral("ID")).toLongLong());
    EXPECT_EQ(id, 2);
    EXPECT_EQ(anhaenge(static_cast<long>(o.value(QStringLiteral("ID")).toLongLong())), QStringList{});

    const QList<QPair<QString, QByteArray>> inhalte = {
        {QStringLiteral("daten.bin"), alleBytes()},
        {QStringLiteral("Prüfbericht Ä.txt"), QByteArray("Pr\xC3\xBC"
                                                         "fung bestanden\r\n")},
        {QStringLiteral("rechnung.pdf"), QByteArray("%PDF-1.4 erste")},
        {QStringLiteral("rechnung.pdf"), QByteArray("%PDF-1.4 zweite")},
        {QStringLiteral("../../x.sh"), QByteArray("#!/bin/sh\necho boom\n")},
        {QStringLiteral("C:\\Windows\\a.dll"), QByteArray("MZ\x90\x00", 4)},
    };
    if (!extern_) {
        const QList<mail::Anlage> an = mail::Anlagen_lesen(core::globDBDatei, testarchiv::kKennwort, id, false);
        ASSERT_EQ(an.size(), 6);
        // The last attachment first.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(an[k].name, inhalte[5 - k].first);
            EXPECT_EQ(an[k].inhalt, inhalte[5 - k].second) << k;
        }
        EXPECT_FALSE(QFileInfo::exists(u.datei(QStringLiteral("Ablage"))));
    } else {
        const QString zip = u.datei(QStringLiteral("Ablage/POST/1/2.zip"));
        const QStringList namen = {QStringLiteral("a.dll"),
                                   QStringLiteral("x.sh"),
                                   QStringLiteral("rechnung.pdf"),
                                   QStringLiteral("rechnung (2).pdf"),
                                   QStringLiteral("Prüfbericht Ä.txt"),
                                   QStringLiteral("daten.bin")};
        EXPECT_EQ(platform::zip::zipEintraege(zip), namen);
        EXPECT_EQ(anhaenge(id), namen);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(platform::zip::zipLesen(zip, namen[k]), inhalte[5 - k].second) << k;
        // Mails without attachments get their folder but no zip file.
        EXPECT_EQ(QDir(u.datei(QStringLiteral("Ablage/POST/1"))).entryList(QDir::Files), QStringList{"2.zip"});
        // The copies went through a folder of their own inside TEMP and are
        // gone once zipped: a file of another window there keeps its bytes,
        // and nothing lies above TEMP.
        const QString temp = core::tempOrdner();
        EXPECT_EQ(testhilfe::lies(temp + QStringLiteral("/daten.bin")), QByteArray("fremd"));
        EXPECT_EQ(mailtest::bestand(temp), (QMap<QString, QByteArray>{{QStringLiteral("daten.bin"), "fremd"}}));
        EXPECT_FALSE(QFileInfo::exists(u.datei(QStringLiteral("x.sh"))));
        EXPECT_FALSE(QFileInfo::exists(u.datei(QStringLiteral("a.dll"))));
    }
    EXPECT_EQ(mailtest::bestand(u.wurzel), u.vorher);
}

// The mail shapes that lost text or values, or were taken for one another:
// two runs store each exactly once, with all of its text and attachments.
TEST_P(MailUebernahmeTest, JedeMailformEinmalUndVollstaendig) {
    const bool extern_ = GetParam();
    mailtest::Umgebung u;
    u.archiv(extern_);
    const QString formen = u.datei(QStringLiteral("Formen"));
    mailtest::formenSchreiben(formen);
    core::Mailspeicher_speichern(formen);
    const QString erster = alleMails();
    EXPECT_EQ(alleMails(kNichtsNeues), protokoll(11, 0));
    const QList<QVariantMap> rows = u.mails();
    ASSERT_EQ(rows.size(), 11);
    const auto inhalt = [&](const QString& betreff) {
        return u.mailMitBetreff(betreff).value(QStringLiteral("Mailinhalt")).toString();
    };
    const auto anlagen = [&](const QString& betreff) {
        return gespeicherteAnlagen(u.mailMitBetreff(betreff), extern_);
    };

    // Every text part is in the body, or else an attachment.
    struct Text {
        QString betreff;
        QStringList teile;
    };
    const Text texte[] = {
        {QStringLiteral("Text nach Bild"), {QStringLiteral("Vor dem Bild."), QStringLiteral("Nach dem Bild.")}},
        {QStringLiteral("HTML nach Bild"),
         {QStringLiteral("<p>Oben im Text.</p>"), QStringLiteral("<p>Unten im Text.</p>")}},
        {QStringLiteral("Einladung"), {QStringLiteral("<p>Einladung zur Besprechung.</p>")}},
        {QStringLiteral("Text und HTML"), {QStringLiteral("Klartext-Teil."), QStringLiteral("<p>HTML-Teil.</p>")}},
    };
    for (const Text& t : texte)
        for (const QString& teil : t.teile) EXPECT_TRUE(inhalt(t.betreff).contains(teil)) << teil.toStdString();
    EXPECT_EQ(anlagen(QStringLiteral("Text nach Bild")).value(0).first, QStringLiteral("bild.png"));
    EXPECT_EQ(anlagen(QStringLiteral("HTML nach Bild")).value(0).first, QStringLiteral("foto.png"));
    const auto kalender = anlagen(QStringLiteral("Einladung"));
    ASSERT_EQ(kalender.size(), 1);
    EXPECT_EQ(kalender[0].first, QStringLiteral("Anhang1.ics"));
    EXPECT_TRUE(kalender[0].second.contains("SUMMARY:Besprechung im Werk"));

    // Values longer than their fields: cut to the field, not left out.
    const QString name = QStringLiteral("Müller-Lüdenscheidt ").repeated(15);
    const QVariantMap lang = u.mailMitBetreff(QStringLiteral("Langer Absender"));
    EXPECT_EQ(lang.value(QStringLiteral("Absender")).toString(), name.left(255));
    const QString betreff = QStringLiteral("Betreff mit Überlänge ").repeated(14).left(255);
    const QVariantMap viele = u.mailMitBetreff(betreff);
    ASSERT_FALSE(viele.isEmpty());
    QStringList an, kopie;
    for (int i = 1; i <= 30; ++i) {
        an << QStringLiteral("Empfänger %1").arg(i, 2, 10, QLatin1Char('0'));
        kopie << QStringLiteral("Kopie %1").arg(i, 2, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(viele.value(QStringLiteral("Empfänger")).toString(), an.join(QStringLiteral("; ")).left(255));
    EXPECT_EQ(viele.value(QStringLiteral("CC")).toString(), kopie.join(QStringLiteral("; ")).left(255));

    // Two names of 150 characters: shortened, the extension kept, apart.
    const auto lange = anlagen(QStringLiteral("Lange Anlagennamen"));
    ASSERT_EQ(lange.size(), 2);
    EXPECT_NE(lange[0].first, lange[1].first);
    for (const auto& a : lange) {
        EXPECT_LE(a.first.size(), 100) << a.first.toStdString();
        EXPECT_TRUE(a.first.startsWith(QStringLiteral("Sehr ausführlicher Bericht"))) << a.first.toStdString();
        EXPECT_TRUE(a.first.endsWith(QStringLiteral(".pdf"))) << a.first.toStdString();
    }
    // The last attachment first.
    EXPECT_EQ(lange[0].second, QByteArray("%PDF-1.4 zweite"));
    EXPECT_EQ(lange[1].second, QByteArray("%PDF-1.4 erste"));
    // The protocol names each cut name with the full one.
    const auto voll = [](const QString& fassung) {
        return (QStringLiteral("Sehr ausführlicher Bericht über die Prüfung ").repeated(2) +
                QStringLiteral("Fassung ") + fassung + QLatin1Char(' '))
                   .leftJustified(146, QLatin1Char('x')) +
               QStringLiteral(".pdf");
    };
    EXPECT_EQ(erster.toStdString(),
              (protokoll(11, 11) +
               QStringLiteral("\nDiese Anlagennamen waren zu lang für das Archiv und wurden gekürzt gespeichert:") +
               QStringLiteral("\nMail „Lange Anlagennamen“: „%1“ als „%2“")
                   .arg(voll(QStringLiteral("zweite")), lange[0].first) +
               QStringLiteral("\nMail „Lange Anlagennamen“: „%1“ als „%2“")
                   .arg(voll(QStringLiteral("erste")), lange[1].first))
                  .toStdString());

    // One sender, one second, one subject: both scans, by their size; two
    // undated mails of one sender, by their subject.
    QList<qsizetype> scans;
    QStringList undatiert;
    for (const QVariantMap& m : rows) {
        const QString b = m.value(QStringLiteral("Betreff")).toString();
        if (b == QLatin1String("Scan")) scans << gespeicherteAnlagen(m, extern_).value(0).second.size();
        if (b.startsWith(QLatin1String("Undatiert"))) undatiert << b;
    }
    EXPECT_EQ(scans, (QList<qsizetype>{209, 109}));
    EXPECT_EQ(undatiert, (QStringList{QStringLiteral("Undatiert B"), QStringLiteral("Undatiert A")}));
}

INSTANTIATE_TEST_SUITE_P(MailArten, MailUebernahmeTest, ::testing::Values(false, true));

TEST(MailUebernahmeTest2, AbDatumUndGesendeteObjekte) {
    mailtest::Umgebung u;
    u.archiv(false);
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Die Mails wurden erfolgreich archiviert."));
        mail::StartBrevio d;
        d.show();
        klicke(&d, QStringLiteral("sevOption2"));
        finde<QLineEdit>(&d, QStringLiteral("Text2"))->setText(QStringLiteral("24.12.2004"));
        klicke(&d, QStringLiteral("xpButton2"));
        EXPECT_EQ(text1(d), protokoll(4, 3));
    }
    // Sent the day before the from-date, received on it: skipped.
    EXPECT_TRUE(u.mailMitBetreff(QStringLiteral("Rechnung für März")).isEmpty());
    EXPECT_FALSE(u.mailMitBetreff(QStringLiteral("Grüße zum Prüfbericht")).isEmpty());
    EXPECT_FALSE(u.mailMitBetreff(QStringLiteral("Ohne Datum")).isEmpty());

    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Die Mails wurden erfolgreich archiviert."));
    mail::StartBrevio d;
    d.show();
    // The from-date choice was kept; all mails again.
    EXPECT_TRUE(finde<QRadioButton>(&d, QStringLiteral("sevOption2"))->isChecked());
    klicke(&d, QStringLiteral("sevOption1"));
    auto* combo = finde<QComboBox>(&d, QStringLiteral("xpCombo1"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("Gesendete Objekte")));
    emit combo->textActivated(combo->currentText());
    EXPECT_FALSE(finde<QPushButton>(&d, QStringLiteral("xpButton3"))->isVisible());
    EXPECT_EQ(finde<QPushButton>(&d, QStringLiteral("xpButton2"))->text(),
              QStringLiteral("Alle Mails im Ordner Gesendete Objekte jetzt archivieren"));
    klicke(&d, QStringLiteral("xpButton2"));
    EXPECT_EQ(text1(d), protokoll(1, 1, QStringLiteral("Gesendete Objekte")));
    const QVariantMap s = u.mailMitBetreff(QStringLiteral("Antwort"));
    EXPECT_EQ(s.value(QStringLiteral("InOut")).toString(), QStringLiteral("Out"));
    const QString gesendet = ortszeit(2005, 2, 1, 14, 45, 10);
    EXPECT_EQ(s.value(QStringLiteral("Gesendet")).toString(), gesendet);
    EXPECT_EQ(s.value(QStringLiteral("Uhrzeit")).toString(), gesendet.right(8));
    EXPECT_EQ(platform::text::datumText(s.value(QStringLiteral("Datum")).toDateTime().date()), gesendet.left(10));
}

TEST(MailUebernahmeTest2, ErstArchivierungOhneDuplikatpruefung) {
    mailtest::Umgebung u;
    u.archiv(false);
    alleMails();
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Die Mails wurden erfolgreich archiviert."));
    mail::StartBrevio d;
    d.show();
    klicke(&d, QStringLiteral("Check1"));
    EXPECT_FALSE(finde<QWidget>(&d, QStringLiteral("Label3"))->isVisible());
    EXPECT_FALSE(finde<QWidget>(&d, QStringLiteral("sevOption2"))->isVisible());
    klicke(&d, QStringLiteral("xpButton2"));
    EXPECT_EQ(text1(d), protokoll(4, 4));
    EXPECT_EQ(u.mails().size(), 8);
    // Cleared again: all five come back, the date box too, whatever option is chosen.
    ASSERT_TRUE(finde<QRadioButton>(&d, QStringLiteral("sevOption1"))->isChecked());
    klicke(&d, QStringLiteral("Check1"));
    for (const char* n : {"Label3", "sevOption1", "sevOption2", "Text2", "xpButton5"})
        EXPECT_TRUE(finde<QWidget>(&d, QLatin1String(n))->isVisible()) << n;
}

TEST(MailUebernahmeTest2, UngeleseneBleibenUngelesen) {
    mailtest::Umgebung u;
    u.archiv(true);
    auto ungelesen = [](bool erst, const QString& meldung = kNichtsNeues) {
        testhilfe::UiScript ui;
        ui.meldung(meldung, 0, QStringLiteral("Fertig"));
        mail::StartBrevio d;
        d.show();
        // The first-archiving box does not switch the duplicate test off here.
        if (erst) klicke(&d, QStringLiteral("Check1"));
        klicke(&d, QStringLiteral("xpButton3"));
        EXPECT_EQ(finde<QProgressBar>(&d, QStringLiteral("ProgressBar1"))->value(), 4);
        return text1(d);
    };
    EXPECT_EQ(ungelesen(false, kFertig), protokollUngelesen(4, 2, 2));
    QStringList betreffe;
    for (const QVariantMap& m : u.mails()) betreffe << m.value(QStringLiteral("Betreff")).toString();
    EXPECT_EQ(betreffe, (QStringList{QStringLiteral("Ohne Datum"), QStringLiteral("Grüße zum Prüfbericht")}));
    EXPECT_EQ(ungelesen(true), protokollUngelesen(4, 2, 0));
    // After an all-run the unread run finds them archived: same sender, date and time.
    EXPECT_EQ(alleMails(), protokoll(4, 2));
    EXPECT_EQ(ungelesen(false), protokollUngelesen(4, 2, 0));
    EXPECT_EQ(u.mails().size(), 4);
    EXPECT_EQ(mailtest::bestand(u.wurzel), u.vorher);
}

TEST(MailUebernahmeTest2, GrenzenUndRundung) {
    struct Fall {
        long summe, max;
        double zehntel;
        bool stop;
    };
    const Fall faelle[] = {{951, 1000, 9.5, true},  {950, 1000, 9.5, false}, {801, 1000, 8.0, true},
                           {800, 1000, 8.0, false}, {5000, 0, 9.5, false},   {1, 1, 9.5, true}};
    for (const Fall& f : faelle)
        EXPECT_EQ(mail::fGrenzeUeberschritten(f.summe, f.max, f.zehntel), f.stop) << f.summe << "/" << f.max;
    struct Rund {
        qint64 bytes;
        long kb;
    };
    const Rund runde[] = {{0, 0},    {499, 0},      {500, 0},      {501, 1},      {1500, 2},
                          {2500, 2}, {950499, 950}, {950500, 950}, {951500, 952}, {-1, 0}};
    for (const Rund& r : runde) EXPECT_EQ(mail::kiloByte(r.bytes), r.kb) << r.bytes;
}

TEST(MailUebernahmeTest2, GroessenstoppNachDerMail) {
    for (const bool ungelesen : {false, true}) {
        mailtest::Umgebung u;
        u.archiv(false, 10);
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Die eingestellte Maximalgröße der Datenbank ist erreicht. Die Funktion wird "
                                  "beendet. "),
                   0, QStringLiteral("Maximalgröße erreicht"), vbExclamation);
        // Above the limit itself: only the unread run still reports its end.
        if (ungelesen) ui.meldung(QStringLiteral("Die Mails wurden erfolgreich archiviert."));
        mail::StartBrevio d;
        d.show();
        EXPECT_EQ(d.MaxGesamtSize, 10);
        klicke(&d, ungelesen ? QStringLiteral("xpButton3") : QStringLiteral("xpButton2"));
        EXPECT_EQ(text1(d), ungelesen ? protokollUngelesen(4, 1, 1) : protokoll(4, 1));
        EXPECT_EQ(u.mails().size(), 1);
        EXPECT_TRUE(finde<QPushButton>(&d, QStringLiteral("xpButton2"))->isEnabled());
    }
}

// "Vorgang abbrechen", clicked or as Escape, ends the run after the mail it
// is taking over; the dialog stays with its protocol.
TEST(MailUebernahmeTest2, AbbrechenBeendetNachDerLaufendenMail) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Klick");
        mailtest::Umgebung u;
        u.archiv(false);
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Die Mails wurden erfolgreich archiviert."));
        mail::StartBrevio d;
        d.show();
        auto* abbrechen = finde<QPushButton>(&d, QStringLiteral("xpButton4"));
        bool warSichtbar = false;
        // Reaches the run when it lets the dialog's events through.
        QMetaObject::invokeMethod(
            abbrechen,
            [&] {
                warSichtbar = abbrechen->isVisible();
                EXPECT_FALSE(finde<QPushButton>(&d, QStringLiteral("xpButton1"))->isEnabled());
                if (escape)
                    QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
                else
                    abbrechen->click();
            },
            Qt::QueuedConnection);
        d.xpButton2_Click();
        EXPECT_TRUE(warSichtbar);
        EXPECT_EQ(text1(d), protokoll(4, 1));
        EXPECT_EQ(u.mails().size(), 1);
        EXPECT_FALSE(abbrechen->isVisible());
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(finde<QPushButton>(&d, QStringLiteral("xpButton1"))->isEnabled());
    }
}

TEST(MailUebernahmeTest2, OhneMailspeicherEinFehler) {
    mailtest::Umgebung u;
    u.archiv(false);
    core::Mailspeicher_speichern(u.datei(QStringLiteral("gibtsnicht")));
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Bei der Archivierung ist ein Fehler aufgetreten.\r\n76 "), 0, QStringLiteral("Fehler"),
               vbCritical);
    mail::StartBrevio d;
    d.show();
    finde<QPlainTextEdit>(&d, QStringLiteral("Text1"))->setPlainText(QStringLiteral("alt"));
    klicke(&d, QStringLiteral("xpButton2"));
    EXPECT_EQ(text1(d), QStringLiteral("alt"));
    EXPECT_TRUE(finde<QPushButton>(&d, QStringLiteral("xpButton2"))->isEnabled());
    EXPECT_TRUE(u.mails().isEmpty());
}

TEST(MailUebernahmeTest2, DatumswahlBleibtGespeichert) {
    mailtest::Umgebung u;
    u.archiv(false);
    mail::globMaildatum = QDate();
    mail::globBeachten = 0;
    {
        mail::StartBrevio d;
        d.show();
        EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text2"))->text(),
                  platform::text::datumText(platform::text::heute()));
        EXPECT_TRUE(finde<QRadioButton>(&d, QStringLiteral("sevOption1"))->isChecked());
        EXPECT_FALSE(finde<QWidget>(&d, QStringLiteral("Text2"))->isVisible());
        EXPECT_FALSE(finde<QWidget>(&d, QStringLiteral("xpButton5"))->isVisible());
        EXPECT_TRUE(finde<QWidget>(&d, QStringLiteral("xpButton3"))->isVisible());
        klicke(&d, QStringLiteral("sevOption2"));
        klicke(&d, QStringLiteral("xpButton5"));
        auto* kal = finde<QCalendarWidget>(&d, QStringLiteral("MonthView1"));
        EXPECT_TRUE(kal->isVisible());
        EXPECT_EQ(kal->selectedDate(), platform::text::heute());
        emit kal->clicked(QDate(2005, 3, 15));
        EXPECT_FALSE(kal->isVisible());
        EXPECT_EQ(finde<QPushButton>(&d, QStringLiteral("xpButton5"))->text(), QStringLiteral("Datum ändern"));
    }
    const QString ini = core::archivIni();
    EXPECT_EQ(
        platform::profile::GetPrivateProfileString(QStringLiteral("StartBrevio"), QStringLiteral("Maildatum"), {}, ini),
        QStringLiteral("15.03.2005"));
    EXPECT_EQ(
        platform::profile::GetPrivateProfileString(QStringLiteral("StartBrevio"), QStringLiteral("Beachten"), {}, ini)
            .trimmed(),
        QStringLiteral("1"));
    mail::globMaildatum = QDate();
    mail::globBeachten = 0;
    mail::StartBrevio d;
    d.show();
    EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text2"))->text(), QStringLiteral("15.03.2005"));
    EXPECT_TRUE(finde<QRadioButton>(&d, QStringLiteral("sevOption2"))->isChecked());
    EXPECT_TRUE(finde<QWidget>(&d, QStringLiteral("Text2"))->isVisible());
}

TEST(MailUebernahmeTest2, LadefehlerBeiFehlendemArchiv) {
    mailtest::Umgebung u;
    u.waehlen(false);
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es ist ein Fehler aufgetreten.\r\n3024 "), 0, kStandardTitel);
    mail::StartBrevio d;
    EXPECT_EQ(finde<QComboBox>(&d, QStringLiteral("xpCombo1"))->count(), 0);
    EXPECT_EQ(ui.meldungen().back().buttons, vbOKOnly);
}

// A store root that is not there (the medium is out) ends the run before the
// first mail: nothing is written and no folder is made in its place.
TEST(MailUebernahmeTest2, OhneSpeicherwurzelEinFehler) {
    mailtest::Umgebung u;
    u.archiv(true);
    ASSERT_TRUE(QDir(u.datei(QStringLiteral("Ablage"))).removeRecursively());
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Bei der Archivierung ist ein Fehler aufgetreten.\r\n76 Pfad nicht gefunden"), 0,
               QStringLiteral("Fehler"), vbCritical);
    mail::StartBrevio d;
    d.show();
    klicke(&d, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(u.mails().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(u.datei(QStringLiteral("Ablage"))));
    EXPECT_TRUE(finde<QPushButton>(&d, QStringLiteral("xpButton2"))->isEnabled());
}

// An empty folder: nothing is read, the protocol says 0 and 0, the run ends
// as usual. A sent folder that is not there is no empty folder: the run
// says so. Its name below the store root is a setting.
TEST(MailUebernahmeTest2, LeererUndFehlenderOrdner) {
    mailtest::Umgebung u;
    u.archiv(false);
    const QString gesendet = u.wurzel + QStringLiteral("/.Sent");
    const QString mail = QStringLiteral("/cur/1107269110.M5P1.fixture:2,S");
    const auto lauf = [&](const QString& meldung, const QString& titel, const QString& protokollText) {
        testhilfe::UiScript ui;
        ui.meldung(meldung, 0, titel);
        mail::StartBrevio d;
        d.show();
        finde<QPlainTextEdit>(&d, QStringLiteral("Text1"))->setPlainText(QStringLiteral("alt"));
        auto* combo = finde<QComboBox>(&d, QStringLiteral("xpCombo1"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("Gesendete Objekte")));
        emit combo->textActivated(combo->currentText());
        klicke(&d, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(text1(d), protokollText);
        EXPECT_TRUE(finde<QPushButton>(&d, QStringLiteral("xpButton1"))->isEnabled());
    };
    const QString fertig = QStringLiteral("Die Mails wurden erfolgreich archiviert.");
    const QString fehlt = QStringLiteral(
        "Bei der Archivierung ist ein Fehler aufgetreten.\r\n76 Der Ordner der "
        "gesendeten Mails wurde nicht gefunden");

    ASSERT_TRUE(QFile::rename(gesendet + mail, u.datei(QStringLiteral("Antwort.eml"))));
    lauf(kNichtsNeues, QStringLiteral("Fertig"), protokoll(0, 0, QStringLiteral("Gesendete Objekte")));
    ASSERT_TRUE(QDir(gesendet).removeRecursively());
    lauf(fehlt, QStringLiteral("Fehler"), QStringLiteral("alt"));
    EXPECT_TRUE(u.mails().isEmpty());

    // The mail program keeps its sent mails in "Gesendet".
    const QString eigener = u.wurzel + QStringLiteral("/Gesendet");
    ASSERT_TRUE(QDir().mkpath(eigener + QStringLiteral("/cur")));
    ASSERT_TRUE(QFile::rename(u.datei(QStringLiteral("Antwort.eml")), eigener + mail));
    core::Mailspeicher_Gesendet_speichern(QStringLiteral("Gesendet"));
    lauf(fertig, QStringLiteral("Fertig"), protokoll(1, 1, QStringLiteral("Gesendete Objekte")));
    EXPECT_EQ(u.mails().value(0).value(QStringLiteral("Betreff")).toString(), QStringLiteral("Antwort"));
}

// The load reports a missing attachment database and a hand-edited
// setting, and opens as far as it got.
TEST(MailUebernahmeTest2, LadefehlerDerAnhangdateiUndDerEinstellungen) {
    struct Fall {
        const char* was;
        QString maildatum, beachten;
        bool ohneDat;
        QString meldung;
        int ordner;  // entries in the folder list
    };
    const Fall faelle[] = {
        {"ohne NAME.DAT", {}, {}, true, QStringLiteral("Es ist ein Fehler aufgetreten.\r\n3024 "), 0},
        {"Maildatum kein Datum", QStringLiteral("Weihnachten"), QStringLiteral("1"), false,
         QStringLiteral("Es ist ein Fehler aufgetreten.\r\n13 "), 2},
        {"Beachten zu groß", QStringLiteral("15.03.2005"), QStringLiteral("300"), false,
         QStringLiteral("Es ist ein Fehler aufgetreten.\r\n6 "), 2},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        mailtest::Umgebung u;
        u.archiv(false);
        if (f.ohneDat) {
            ASSERT_TRUE(QFile::remove(mail::anhangdatei(core::globDBDatei)));
        }
        const QString ini = core::archivIni();
        if (!f.maildatum.isEmpty())
            platform::profile::WritePrivateProfileString(QStringLiteral("StartBrevio"), QStringLiteral("Maildatum"),
                                                         f.maildatum, ini);
        if (!f.beachten.isEmpty())
            platform::profile::WritePrivateProfileString(QStringLiteral("StartBrevio"), QStringLiteral("Beachten"),
                                                         f.beachten, ini);
        mail::globMaildatum = QDate();
        mail::globBeachten = 0;
        testhilfe::UiScript ui;
        ui.meldung(f.meldung, 0, kStandardTitel);
        mail::StartBrevio d;
        d.show();
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(finde<QComboBox>(&d, QStringLiteral("xpCombo1"))->count(), f.ordner);
        EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text2"))->text(), QString());
        EXPECT_TRUE(finde<QRadioButton>(&d, QStringLiteral("sevOption1"))->isChecked());
    }
}

// More mails than a 16-bit count holds are taken over, to the first.
TEST(MailUebernahmeTest2, OrdnerUeber32767Mails) {
    mailtest::Umgebung u;
    u.archiv(false);
    const QString cur = u.wurzel + QStringLiteral("/cur/");
    const QByteArray alt = "From: a@example.org\r\nDate: Mon, 01 Mar 2004 10:00:00 +0000\r\nSubject: alt\r\n\r\nx\r\n";
    for (int i = 0; i < 32768; ++i)
        testhilfe::schreibe(cur + QStringLiteral("1000%1.M%1.x:2,S").arg(i, 6, 10, QLatin1Char('0')), alt);
    // The first of the folder, read last.
    testhilfe::schreibe(cur + QStringLiteral("0999.M1.x:2,S"),
                        "From: a@example.org\r\nDate: Mon, 01 Mar 2010 10:00:00 +0000\r\nSubject: Erste\r\n\r\nx\r\n");
    testhilfe::UiScript ui;
    ui.meldung(kFertig, 0, QStringLiteral("Fertig"));
    mail::StartBrevio d;
    d.show();
    klicke(&d, QStringLiteral("sevOption2"));
    finde<QLineEdit>(&d, QStringLiteral("Text2"))->setText(QStringLiteral("01.01.2010"));
    klicke(&d, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());
    // Four mails of the store beside them, one of them without a date (taken whatever the from-date).
    EXPECT_EQ(text1(d), protokoll(32768 + 1 + 4, 2));
    EXPECT_FALSE(u.mailMitBetreff(QStringLiteral("Erste")).isEmpty());
}

// While a mail is read the window answers: a timer of the window's thread
// runs while the reading is held, and "Vorgang abbrechen" clicked then ends
// the run after that mail.
TEST(MailUebernahmeTest2, FensterAntwortetWaehrendEineMailGelesenWird) {
    mailtest::Umgebung u;
    u.archiv(false);
    ErsteLesungHalten halt;
    testhilfe::UiScript ui;
    ui.meldung(kFertig, 0, QStringLiteral("Fertig"));
    mail::StartBrevio d;
    d.show();
    waehrendDerLesung(
        d, halt, [] { return true; }, [&] { klicke(&d, QStringLiteral("xpButton4")); });
    EXPECT_TRUE(halt.warFreigegeben());
    EXPECT_EQ(text1(d), protokoll(4, 1));
    EXPECT_EQ(u.mails().size(), 1);
}

// The run goes on behind the long-work dialog: its "Abbrechen", clicked
// while a mail is read, ends the run after that mail, and the window's
// progress shows the mails done.
TEST(MailUebernahmeTest2, AbbrechenDesWartedialogsErreichtDenLauf) {
    mailtest::Umgebung u;
    u.archiv(false);
    ErsteLesungHalten halt;
    testhilfe::UiScript ui;
    ui.meldung(kFertig, 0, QStringLiteral("Fertig"));
    mail::StartBrevio d;
    d.show();
    const bool dialogDa = waehrendDerLesung(
        d, halt, [] { return platform::ui::langeArbeitDialog() != nullptr; },
        [] { klicke(platform::ui::langeArbeitDialog(), QStringLiteral("Abbrechen")); });
    EXPECT_TRUE(dialogDa);
    EXPECT_TRUE(halt.warFreigegeben());
    EXPECT_EQ(text1(d), protokoll(4, 1));
    EXPECT_EQ(u.mails().size(), 1);
    EXPECT_EQ(finde<QProgressBar>(&d, QStringLiteral("ProgressBar1"))->value(), 1);
    EXPECT_EQ(platform::ui::langeArbeitDialog(), nullptr);
}

// Behind the wait dialog the window's own "Vorgang abbrechen" is a button the
// user can click: a click through the window system (which modal windows
// block) while a mail is read ends the run after that mail.
TEST(MailUebernahmeTest2, VorgangAbbrechenBleibtNebenDemWartedialogBedienbar) {
    mailtest::Umgebung u;
    u.archiv(false);
    ErsteLesungHalten halt;
    testhilfe::UiScript ui;
    ui.meldung(kFertig, 0, QStringLiteral("Fertig"));
    mail::StartBrevio d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* abbrechen = finde<QPushButton>(&d, QStringLiteral("xpButton4"));
    const bool dialogDa = waehrendDerLesung(
        d, halt, [&] { return platform::ui::langeArbeitDialog() && abbrechen->isVisible(); },
        [&] {
            QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, abbrechen->mapTo(&d, abbrechen->rect().center()));
        });
    EXPECT_TRUE(dialogDa);
    EXPECT_TRUE(halt.warFreigegeben());
    EXPECT_EQ(text1(d), protokoll(4, 1));
    EXPECT_EQ(u.mails().size(), 1);
}

namespace {
constexpr const char* kKindArchiv = "MAILKIND_ARCHIV";
constexpr const char* kKindSpeicher = "MAILKIND_SPEICHER";
constexpr const char* kKindStart = "MAILKIND_START";
}  // namespace

// Two desks take the same mail folder over into one archive at the same
// time (real processes, as two workstations would): each mail is archived
// once, whichever desk gets it first, since the duplicate test and the
// write are one transaction.
TEST(MailUebernahmeMehrplatz, ZweiArbeitsplaetzeArchivierenJedeMailEinmal) {
    mailtest::Umgebung u;
    u.archiv(false);
    constexpr int kMails = 150;
    const QString cur = u.wurzel + QStringLiteral("/cur/");
    for (int i = 0; i < kMails; ++i)
        testhilfe::schreibe(cur + QStringLiteral("2000%1.M%1.zwei:2,S").arg(i, 4, 10, QLatin1Char('0')),
                            "From: Kunde <kunde@example.org>\r\nDate: Mon, 01 Mar 2004 10:00:00 +0000\r\n"
                            "Subject: Auftrag " +
                                QByteArray::number(i) +
                                "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=g\r\n\r\n"
                                "--g\r\nContent-Type: text/plain\r\n\r\nText\r\n--g\r\n"
                                "Content-Type: application/octet-stream\r\n"
                                "Content-Disposition: attachment; filename=a.bin\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\nQUJDRA==\r\n--g--\r\n");
    const QString start = u.datei(QStringLiteral("los"));
    std::vector<std::unique_ptr<QProcess>> kinder;
    for (int k = 0; k < 2; ++k) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKindArchiv), core::globDBDatei);
        env.insert(QString::fromLatin1(kKindSpeicher), u.wurzel);
        env.insert(QString::fromLatin1(kKindStart), start);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=MailUebernahmeMehrplatz.Arbeitsplatz")});
        ASSERT_TRUE(p->waitForStarted(-1));
        kinder.push_back(std::move(p));
    }
    testhilfe::schreibe(start, "los");
    int archiviert = 0;
    for (auto& p : kinder) {
        // As long as the machine takes: the test's own time-out ends a hang.
        p->waitForFinished(-1);
        const QString ausgabe = QString::fromLocal8Bit(p->readAll());
        EXPECT_EQ(p->exitCode(), 0) << qPrintable(ausgabe);
        EXPECT_TRUE(ausgabe.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(ausgabe);
        const qsizetype i = ausgabe.indexOf(QLatin1String("archiviert "));
        ASSERT_GE(i, 0) << qPrintable(ausgabe);
        archiviert += ausgabe.mid(i + 11).section(QLatin1Char('\n'), 0, 0).toInt();
    }
    QMap<QString, int> jeBetreff;
    for (const QVariantMap& m : u.mails()) ++jeBetreff[m.value(QStringLiteral("Betreff")).toString()];
    for (int i = 0; i < kMails; ++i)
        EXPECT_EQ(jeBetreff.value(QStringLiteral("Auftrag %1").arg(i)), 1) << "Auftrag " << i;
    EXPECT_EQ(archiviert, u.mails().size());
    // What a desk takes over later finds every one of them.
    u.posteingangUebernehmen();
    EXPECT_EQ(archiviert, u.mails().size());
}

// One desk of the test above, in a process of its own.
TEST(MailUebernahmeMehrplatz, Arbeitsplatz) {
    const QString datei = qEnvironmentVariable(kKindArchiv);
    if (datei.isEmpty()) GTEST_SKIP() << "läuft nur als Kind von ZweiArbeitsplaetzeArchivierenJedeMailEinmal";
    testarchiv::Installation inst;
    // Both desks begin together: the file is the latch.
    while (!QFileInfo::exists(qEnvironmentVariable(kKindStart))) QThread::msleep(1);
    const platform::mailstore::MailStore store(qEnvironmentVariable(kKindSpeicher));
    mail::Uebernahmeauftrag a;
    a.tempOrdner = core::tempOrdner();
    const mail::Uebernahmeergebnis e =
        mail::Mails_uebernehmen(store.GetDefaultFolder(platform::mailstore::olFolderInbox),
                                {datei, QStringLiteral("POST"), QStringLiteral("Mail"), {}}, a, testarchiv::kKennwort);
    EXPECT_EQ(e.fehlgeschlagen, 0);
    std::printf("archiviert %d\n", int(e.archiviert));
    std::fflush(stdout);
}
