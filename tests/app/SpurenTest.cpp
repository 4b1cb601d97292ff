// Nothing of a record is written outside the encrypted files and the
// private TEMP: after a user files a document, searches for it, puts it on
// follow-up, writes its note and an annotation, and takes over a mail and
// puts it on follow-up, and Flinkor files a document (a marker word in
// every field, note, keyword, name, subject and sender), no file of the program folder (TEMP aside) nor of
// the user's folders (home, configuration, data, cache, state, temporary
// folder) holds the marker, as bytes in UTF-8 or UTF-16LE, in either case.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include "app/Hauptfensterumgebung.h"
#include "archives/DBAuswahl.h"
#include "core/Einstellungen.h"
#include "core/Installation.h"
#include "core/Tempdatei.h"
#include "mail/Fensteranmeldung.h"
#include "mail/MailViewer.h"
#include "mail/Mailarchiv.h"
#include "mail/StartBrevio.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/profile/Profile.h"
#include "quickarchive/Flinkor.h"
#include "search/Suchen.h"
#include "search/Trefferliste.h"
#include "support/MdiFenster.h"
#include "viewer/Annotation.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"
#include "viewer/Haftnotiz.h"

namespace {

using namespace erfassungstest;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;
using namespace platform::ui;

const QString kMarke = QStringLiteral("Qzxmarke");

// The user's folders, each a fresh one for the test, set before anything
// is written there; the values before come back at the end.
class Benutzerordner {
public:
    Benutzerordner() {
        for (const char* n : kNamen) {
            vorher_.append({n, qgetenv(n), qEnvironmentVariableIsSet(n)});
            const QString o = wurzel_.filePath(QString::fromLatin1(n));
            QDir().mkpath(o);
            QFile::setPermissions(o, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(n, QFile::encodeName(o));
        }
    }
    ~Benutzerordner() {
        for (const auto& [n, wert, gesetzt] : vorher_)
            if (gesetzt)
                qputenv(n, wert);
            else
                qunsetenv(n);
    }
    QString pfad() const { return wurzel_.path(); }

private:
    static constexpr const char* kNamen[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                             "XDG_CACHE_HOME", "XDG_STATE_HOME",  "TMPDIR"};
    QTemporaryDir wurzel_;
    struct Wert {
        const char* name;
        QByteArray wert;
        bool gesetzt;
    };
    QList<Wert> vorher_;
};

// The files under `wurzel` (not under `ausser`) whose bytes hold the text.
QStringList mitMarke(const QString& wurzel, const QString& ausser = {}) {
    QList<QByteArray> formen;
    for (const QString& t : {kMarke, kMarke.toUpper(), kMarke.toLower()}) {
        formen << t.toUtf8() << QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    }
    QStringList r;
    QDirIterator it(wurzel, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString d = it.next();
        if (!ausser.isEmpty() && (d + QLatin1Char('/')).startsWith(ausser + QLatin1Char('/'))) continue;
        const QByteArray b = testhilfe::lies(d);
        for (const QByteArray& f : formen)
            if (b.contains(f)) {
                r << d;
                break;
            }
    }
    return r;
}

// One mail with the marker in its sender, subject, text and attachment name.
void mailSchreiben(const QString& wurzel) {
    for (const char* u : {"cur", "new", "tmp"}) QDir().mkpath(wurzel + QLatin1Char('/') + QLatin1String(u));
    const QByteArray m = "From: \"Absender " + kMarke.toUtf8() +
                         "\" <absender@example.org>\r\n"
                         "To: ich@example.org\r\n"
                         "Subject: Betreff " +
                         kMarke.toUtf8() +
                         "\r\n"
                         "Date: Mon, 04 Jan 2027 09:15:00 +0100\r\n"
                         "Message-ID: <spuren-1@example.org>\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"grenze\"\r\n\r\n"
                         "--grenze\r\n"
                         "Content-Type: text/plain; charset=utf-8\r\n\r\n"
                         "Text " +
                         kMarke.toUtf8() +
                         "\r\n"
                         "--grenze\r\n"
                         "Content-Type: application/pdf; name=\"Anlage-" +
                         kMarke.toUtf8() +
                         ".pdf\"\r\n"
                         "Content-Disposition: attachment; filename=\"Anlage-" +
                         kMarke.toUtf8() +
                         ".pdf\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\n" +
                         QByteArray("%PDF-1.4 Anlage").toBase64() +
                         "\r\n"
                         "--grenze--\r\n";
    testhilfe::schreibe(wurzel + QStringLiteral("/cur/1799999999.M1P1.spuren:2,S"), m);
}

class Spuren : public hauptfenstertest::Hauptfenster {
protected:
    void SetUp() override {
        Hauptfenster::SetUp();
        viewer::Fenster_anmelden();
        mail::Fenster_anmelden();
        archives::globAenderungsmodus = false;
        core::globSQLWildcards = 1;
        core::globBenutzerDBs = QStringLiteral("TESTARCHIV\r\nPOST\r\n");
        {
            // The annotations' table, as a new archive has it.
            dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
            dao::TableDef a = db.createTableDef(QStringLiteral("Annotationen"));
            dao::Field id = a.createField(QStringLiteral("ID"), dao::dbLong);
            id.setAttributes(dao::dbAutoIncrField);
            a.fields().append(id);
            a.fields().append(a.createField(QStringLiteral("NoteID"), dao::dbLong));
            dao::Field text = a.createField(QStringLiteral("NoteTxT"), dao::dbMemo);
            text.setAllowZeroLength(true);
            a.fields().append(text);
            db.tableDefs().append(a);
            db.close();
        }
        // The log at its most talkative, where the program writes it.
        QLoggingCategory::setFilterRules(QStringLiteral("belegarium*.debug=true"));
        ASSERT_FALSE(platform::log::protokollEinrichten(QStringLiteral("Belegarium")).isEmpty());
    }
    void TearDown() override {
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
            if (!qobject_cast<capture::Bildanzeige*>(s->widget())) s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::log::protokollBeenden();
        QLoggingCategory::setFilterRules(QString());
        core::globUebergabe.clear();
        viewer::globNeueAnnotation = false;
        Hauptfenster::TearDown();
    }
    template <class T>
    QList<T*> fenster() const {
        return testhilfe::fensterIn<T>(mdi->mdiArea());
    }
    static void menue(viewer::BildViewer* v, const QString& eintrag) {
        QMenu* m = v->knopf(16)->menu();
        ASSERT_NE(m, nullptr);
        for (QAction* a : m->actions())
            if (a->text() == eintrag) return a->trigger();
        FAIL() << "kein Eintrag " << eintrag.toStdString();
    }

    // The user's mail store holds the mail as it came: outside the walk.
    QTemporaryDir speicher;
    Benutzerordner benutzer;
};

TEST_F(Spuren, NichtsVomSatzAusserhalbDerVerschluesselung) {
    const QString m = QLatin1Char(' ') + kMarke;
    // 1. Filed from the inbox with the marker in its file name, its fields,
    // its note and its follow-up keyword.
    testhilfe::schreibe(imPostkorb(kMarke + QStringLiteral("-Brief.png")), pngBytes(12, 9, Qt::red));
    {
        testhilfe::UiScript ui;
        auswahl(ui);
        ui.meldung(kEnde, vbYes);
        werkzeug("xpButton3");
        auto* form = capture::Bildanzeige::instanz();
        ASSERT_NE(form, nullptr);
        tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Weber") + m);
        tippe(form, QStringLiteral("Text1(6)"), QStringLiteral("B") + m);
        finde<QPlainTextEdit>(form, QStringLiteral("Text2"))->setPlainText(QStringLiteral("Notiz") + m);
        finde<QCheckBox>(form, QStringLiteral("sevCheck5"))->setChecked(true);
        finde<QLineEdit>(form, QStringLiteral("Text8"))->setText(QStringLiteral("Erfasst") + m);
        klicke(form, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(datensaetze(), 1);

    // 2. Searched by the marker, opened from the hit list.
    {
        testhilfe::UiScript ui;
        auswahl(ui);
        werkzeug("xpButton2");
        EXPECT_FALSE(ui.offen());
    }
    search::Suchen* s = search::Suchen_offen();
    ASSERT_NE(s, nullptr);
    QTest::keyClicks(s->Text1(1), kMarke);
    klicke(s, QStringLiteral("xpButton4"));
    search::Trefferliste* liste = search::Trefferliste_offen();
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->grid()->Recordset().recordCount(), 1);
    klicke(liste, QStringLiteral("xpButton2"));
    ASSERT_EQ(fenster<viewer::BildViewer>().size(), 1);
    viewer::BildViewer* v = fenster<viewer::BildViewer>().first();

    // 3. A follow-up from the viewer (it takes the record's note with it).
    {
        testhilfe::UiScript ui;
        v->knopf(33)->trigger();
        finde<QLineEdit>(v, QStringLiteral("Text1"))->setText(QStringLiteral("Viewer") + m);
        emit finde<QCalendarWidget>(v, QStringLiteral("Kalender"))->clicked(QDate(2027, 1, 10));
        EXPECT_FALSE(ui.offen());
    }
    // 4. The note, written in its window.
    {
        testhilfe::UiScript ui;
        QTest::keyClick(finde<QWidget>(v, QStringLiteral("LEAD1")), Qt::Key_F3);
        viewer::Haftnotiz* n = viewer::Haftnotiz_offen();
        ASSERT_NE(n, nullptr);
        auto* text = finde<QPlainTextEdit>(n, QStringLiteral("Text1"));
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral(" Zusatz") + m);
        n->close();
        EXPECT_FALSE(ui.offen());
    }
    // 5. An annotation.
    {
        testhilfe::UiScript ui;
        menue(v, QStringLiteral("Neue Annotation erstellen"));
        viewer::Annotation* a = viewer::geteilteAnnotation();
        ASSERT_NE(a, nullptr);
        QTest::keyClicks(finde<QPlainTextEdit>(a, QStringLiteral("Text1")), QStringLiteral("Anno") + m);
        ui.meldung(QStringLiteral("Wollen Sie die neue Annotation speichern?"), vbYes);
        a->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ui.offen());
    }
    qobject_cast<QMdiSubWindow*>(v->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // 6. Flinkor files its prepared document with the marker in a field and the notes.
    {
        const QString dokument = inst.datei(QStringLiteral("temp/Archivdatei.doc"));
        QDir().mkpath(inst.datei(QStringLiteral("temp")));
        testhilfe::schreibe(dokument, QByteArray("DOC\0 Angebot", 12));
        using platform::profile::WritePrivateProfileString;
        ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"), dokument,
                                              core::archivIni()));
        core::LetzteDB_speichern(core::globDBDatei);
        quickarchive::Flinkor f;
        f.show();
        finde<QLineEdit>(&f, QStringLiteral("Text1(1)"))->setText(QStringLiteral("Kaiser") + m);
        finde<QPlainTextEdit>(&f, QStringLiteral("Text2"))->setPlainText(QStringLiteral("Flinkor") + m);
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0, QStringLiteral("Erfolgsmeldung"),
                   vbInformation);
        klicke(&f, QStringLiteral("xpButton4"));
        EXPECT_FALSE(ui.offen());
        EXPECT_FALSE(QFile::exists(dokument));
    }
    ASSERT_EQ(datensaetze(), 2);

    // 7. A mail taken over from the user's mail store, then put on follow-up
    // in the mail viewer.
    mailSchreiben(speicher.path());
    core::Mailspeicher_speichern(speicher.path());
    mail::Mailanlage post;
    post.ort = inst.pfad();
    post.name = QStringLiteral("Post");
    mail::Mailarchiv_anlegen(post, kKennwort, core::verwaltungMdb());
    core::globDBDatei = mail::maildatenbank(post.ort, post.name);
    core::globDBName = QStringLiteral("POST");
    core::globDatenbanktyp = QStringLiteral("Mail");
    core::globAblageLaufwerk.clear();
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Die Mails wurden erfolgreich archiviert."), 0, QStringLiteral("Fertig"),
                   vbInformation);
        mail::StartBrevio d;
        d.show();
        klicke(&d, QStringLiteral("xpButton2"));
        EXPECT_FALSE(ui.offen());
    }
    {
        testhilfe::UiScript ui;
        core::globUebergabe = QStringLiteral("Wiedervorlage");
        core::globDocID = 1;
        ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("MailViewer")));
        mail::MailViewer* mv = fenster<mail::MailViewer>().last();
        ASSERT_EQ(mv->Text4->toPlainText(), QStringLiteral("Betreff") + m);
        klicke(mv, QStringLiteral("xpButton10"));
        mv->Text8->setText(QStringLiteral("Mail") + m);
        emit mv->Kalender->clicked(QDate(2027, 1, 20));
        qobject_cast<QMdiSubWindow*>(mv->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ui.offen());
    }
    platform::log::protokollBeenden();

    // The walk finds what is there: the mail in the user's store.
    EXPECT_EQ(mitMarke(speicher.path()).size(), 1);
    const QString temp = QDir(core::fTempordner()).absolutePath();
    EXPECT_EQ(mitMarke(inst.pfad(), temp).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(mitMarke(benutzer.pfad()).join(QLatin1Char('\n')).toStdString(), "");
    for (const auto ort : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                           QStandardPaths::GenericCacheLocation, QStandardPaths::TempLocation})
        EXPECT_TRUE(QStandardPaths::writableLocation(ort).startsWith(benutzer.pfad()))
            << QStandardPaths::writableLocation(ort).toStdString();
}

}  // namespace
