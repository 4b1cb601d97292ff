// Mailing from the windows: a viewer's page through Mailversand, a stored
// mail through Mailversand2, the contacts picker of both; every mail goes to
// a local SMTP server and is read back with Python's email package.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QTableView>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "Mailtesthilfe.h"
#include "core/Fenster.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "mail/Fensteranmeldung.h"
#include "mail/MailViewer.h"
#include "mail/Mailversand.h"
#include "mail/Uebernahme.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/mailstore/MailStore.h"
#include "platform/profile/Profile.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/zip/Zip.h"
#include "support/Smtpsammler.h"
#include "support/StummerServer.h"
#include "viewer/ViewerFixture.h"

namespace dao = platform::dao;
namespace pr = platform::profile;
using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::Smtpsammler;

namespace {

// Sent over SMTP, not put into another program's outbox.
const QString kErfolg = QStringLiteral("Die Nachricht wurde gesendet.");

// Archiv.ini [SMTP] for a local server without encryption.
void smtpEinstellen(int port) {
    // Writes to the program's own ini file. The tests call this again while a window is open, and
    // the next click on send already uses the new port.
    const QString ini = core::archivIni();
    pr::WritePrivateProfileString(QStringLiteral("SMTP"), QStringLiteral("Server"), QStringLiteral("127.0.0.1"), ini);
    pr::WritePrivateProfileString(QStringLiteral("SMTP"), QStringLiteral("Port"), QString::number(port), ini);
    pr::WritePrivateProfileString(QStringLiteral("SMTP"), QStringLiteral("Verschluesselung"), QStringLiteral("Keine"),
                                  ini);
    pr::WritePrivateProfileString(QStringLiteral("SMTP"), QStringLiteral("Absender"),
                                  QStringLiteral("archiv@example.org"), ini);
}

int freierPort() {
    // Port 0 lets the system pick a free one. The listener ends with this function, so nothing
    // answers on the returned port and a connection to it fails at once.
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    return s.serverPort();
}

QString text(const QJsonObject& o) {
    // Line ends at the close of a body come from the transport and are taken off; blanks stay,
    // since a message of a single blank is one of the results checked.
    QString t = o.value(QStringLiteral("text")).toString();
    while (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    return t;
}

// Reads one column from top to bottom. Rows and columns of the grid count from 1.
QStringList spalte(platform::grid::DataGrid* g, int c) {
    QStringList r;
    for (long i = 1; i <= g->Rows(); ++i) r << g->text(i, c);
    return r;
}

void doppelklick(platform::grid::DataGrid* g, long zeile) {
    QTableView* v = g->view();
    // The grid counts rows from 1, the Qt model behind it from 0, hence the minus 1.
    const QRect z = v->visualRect(v->model()->index(static_cast<int>(zeile) - 1, 0));
    // Mouse events of a table go to its viewport, not to the view. The single click comes first,
    // as with a real mouse, and puts the current row where the double click follows.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, z.center());
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, z.center());
}

// Creates the folder if needed and writes one contact file; a file may hold several cards.
void vcard(const QString& ordner, const QString& name, const QByteArray& inhalt) {
    QDir().mkpath(ordner);
    testhilfe::schreibe(ordner + QLatin1Char('/') + name, inhalt);
}

// --- a viewer's page ------------------------------------------------------

class MailversandBild : public viewertest::Archiv {
protected:
    // The base class has to come first, as it provides the installation whose paths are used here.
    // Right, SMTP settings and mail store must be in place before a viewer's mail command is
    // triggered.
    void SetUp() override {
        Archiv::SetUp();
        mail::Fenster_anmelden();
        mainwindow::frmMDI_instanz()->show();
        anlegen(false);
        core::globRechtMail = true;
        smtpEinstellen(server.port());
        // A mail store beside the program folder's contacts.
        const QString wurzel = inst.datei(QStringLiteral("Maildir"));
        // These three folders are what makes a directory a Maildir; left empty, they give the
        // program a store without mails.
        for (const char* u : {"cur", "new", "tmp"}) QDir().mkpath(wurzel + QLatin1Char('/') + QLatin1String(u));
        core::Mailspeicher_speichern(wurzel);
        kontakte = inst.datei(QStringLiteral("Kontakte"));
        // The contacts button asks this flag first; the contacts test below switches it off to get
        // the message.
        mainwindow::globOutlookVorhanden = true;
        // Sends the user's ini settings into the test's folder, so a run neither reads nor changes
        // those of the person running it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, inst.datei(QStringLiteral("einst")));
    }
    void TearDown() override {
        // Mailing windows are top-level and not children of the main window, so those left open by
        // a test are deleted here, before the base class clears away what they use.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = dynamic_cast<mail::Mailversand*>(w)) delete m;
        core::globRechtMail = false;
        mainwindow::globOutlookVorhanden = false;
        Archiv::TearDown();
    }

    // A viewer with one page, and its mail command.
    mail::Mailversand* mailen(const QImage& seite = viewertest::musterbild(4, 3)) {
        // Stores the page as a PNG document and opens its first page; each call makes a document
        // and a viewer of its own.
        viewer::BildViewer* v =
            oeffnen(speichern(QStringLiteral("PNG"), {viewertest::pngBytes(seite)}, 1), 1, QStringLiteral("PNG"));
        EXPECT_NE(v, nullptr);
        if (!v) return nullptr;
        // The trigger returns once the mailing window is open, because that window is not modal.
        // The instance read afterwards is the one just opened, even while an older one is still
        // there.
        v->knopf(17)->trigger();
        return mail::Mailversand_instanz();
    }
    // Overwrites the three inputs; leaving out the text empties the message box.
    static void ausfuellen(mail::Mailversand* m, const QString& an, const QString& betreff, const QString& text = {}) {
        m->Text2->setText(an);
        m->Text3->setText(betreff);
        m->Text6->setPlainText(text);
    }
    // A window that closes itself is deleted later, from the event queue. The tests call this
    // before they ask whether the window is gone, as no event loop is running there to do it.
    static void gone() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Receives the mails on a local port. It lives as long as the fixture, so mails sent within
    // one test are counted from 1.
    Smtpsammler server;
    QString kontakte;
};

}  // namespace

TEST_F(MailversandBild, DieSeiteGehtAlsJpegAnDenEmpfaenger) {
    viewer::BildViewer* v =
        oeffnen(speichern(QStringLiteral("PNG"), {viewertest::pngBytes(viewertest::musterbild(4, 3))}, 1), 1,
                QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    v->knopf(5)->trigger();  // turned right: the mail shows it so
    v->knopf(17)->trigger();
    // Fetched right after the command; the pointer is valid until the window has sent and deleted
    // itself.
    mail::Mailversand* m = mail::Mailversand_instanz();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Mail-Versand"));
    // The narrow width, without the contacts list; opening the list widens the window to 14535
    // twips.
    EXPECT_EQ(m->width(), twipsZuPixel(8805));
    EXPECT_FALSE(m->Check1->isChecked());
    // The typed spelling goes out; the check only looks at a lower-case copy.
    ausfuellen(m, QStringLiteral("Anna.Mueller@Example.org"), QStringLiteral("Seite eins für Sie"));
    {
        testhilfe::UiScript ui;
        ui.meldung(kErfolg, 0, QStringLiteral("Mail-Versand"), vbInformation);
        // The click runs the whole send, message box included, so the answer to that box has to be
        // scripted before it.
        klicke(m, QStringLiteral("xpButton6"));
    }
    // After a successful send the window closes itself; the deferred deletion has to run before
    // the instance can read as null.
    gone();
    EXPECT_EQ(mail::Mailversand_instanz(), nullptr);
    ASSERT_TRUE(server.warten(1));
    const QJsonObject mail = server.mail(1);
    EXPECT_EQ(mail.value("to").toString(), QStringLiteral("Anna.Mueller@Example.org"));
    EXPECT_EQ(mail.value("subject").toString(), QStringLiteral("Seite eins für Sie"));
    // An empty message goes as a single blank.
    EXPECT_EQ(text(mail), QStringLiteral(" "));
    const auto a = testhilfe::anhaenge(mail);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].first, QStringLiteral("Anhang.jpg"));
    // The mailed bytes are those of the copy in the temp folder, so the page is encoded once and
    // not again while sending.
    EXPECT_EQ(a[0].second, testhilfe::lies(core::tempOrdner() + QStringLiteral("/Anhang.jpg")));
    // The page was 4 by 3 and was turned by a quarter, so the picture arrives 3 by 4.
    EXPECT_EQ(QImage::fromData(a[0].second).size(), QSize(3, 4));
}

// One window takes all the wrong inputs in turn. It has to stay open with its text after each
// message, or the next case would have nothing to type into.
TEST_F(MailversandBild, EingabenWerdenGeprueftUndBleibenStehen) {
    mail::Mailversand* m = mailen();
    ASSERT_NE(m, nullptr);
    // The accepted form is narrow: one "@", a domain with a known ending, no blank and no plus
    // sign. The last case carries a line break, which in the SMTP dialogue would end the command
    // and start another recipient.
    struct Fall {
        const char* an;
        const char* betreff;
        const char* meldung;
    } faelle[] = {
        {"", "x", "Bitte eine Mailadresse als Empfänger eintragen."},
        {"a@example.org", "", "Bitte einen Betreff eintragen."},
        {"a@@example.org", "x", "Bitte eine gültige Mailadresse als Empfänger eintragen."},
        {"a@example", "x", "Bitte eine gültige Mailadresse als Empfänger eintragen."},
        {"a@example.zz", "x", "Bitte eine gültige Mailadresse als Empfänger eintragen."},
        {"a b@example.org", "x", "Bitte eine gültige Mailadresse als Empfänger eintragen."},
        {"a+b@example.org", "x", "Bitte eine gültige Mailadresse als Empfänger eintragen."},
        {"a@example.org\r\nRCPT TO:<b@example.org>", "x", "Bitte eine gültige Mailadresse als Empfänger eintragen."},
    };
    for (const Fall& f : faelle) {
        ausfuellen(m, QString::fromUtf8(f.an), QString::fromUtf8(f.betreff), QStringLiteral("Text"));
        testhilfe::UiScript ui;
        // One message per click: an input that fails stops the send, and no second message may
        // follow.
        ui.meldung(QString::fromUtf8(f.meldung), 0, kStandardTitel, 0);
        klicke(m, QStringLiteral("xpButton6"));
        // The first click signed on before it looked at the inputs.
        EXPECT_TRUE(m->Angemeldet);
        EXPECT_TRUE(m->isVisible());
        // The refused address stays as typed, not trimmed or corrected, so the user can mend it.
        EXPECT_EQ(m->Text2->text(), QString::fromUtf8(f.an));
        EXPECT_EQ(m->Text6->toPlainText(), QStringLiteral("Text"));
    }
    // The server is given a short while, because a mail wrongly sent could arrive after the last
    // click has returned.
    EXPECT_FALSE(server.warten(1, 300));
}

namespace {

const QString kVerwerfen = QStringLiteral("Wollen Sie die Eingaben verwerfen?");

// Sends the key to the widget with the focus, as the keyboard does, so the test also notices if an
// input box keeps Escape for itself. Without a focused widget the window gets it.
void escape(QWidget* fenster) {
    QTest::keyClick(fenster->focusWidget() ? fenster->focusWidget() : fenster, Qt::Key_Escape);
}

// Escape in a mailing dialog as it opened closes it; with a typed box it
// asks, "Nein" keeps the dialog and every box, "Ja" closes it. `boxen` are
// the boxes typed into, one after another, from the dialog as it opened.
void escapeFragtVorDemVerwerfen(mail::Mailversandbasis& m, const QList<QWidget*>& boxen) {
    // Each round leaves the dialog as it found it, so each box is tested as the only changed one.
    for (QWidget* box : boxen) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        // Just one of the two casts succeeds. The helper takes line edits and plain text edits;
        // for another kind of widget both pointers would be null and the next line would fail.
        auto* zeile = qobject_cast<QLineEdit*>(box);
        auto* text = qobject_cast<QPlainTextEdit*>(box);
        // The starting text is kept because it need not be empty: the subject of a forward opens
        // as "WG: ...".
        const QString vorher = zeile ? zeile->text() : text->toPlainText();
        QTest::keyClicks(box, QStringLiteral("Miete April"));
        // Snapshot of the dialog's inputs after typing; after "Nein" the same call must give the
        // same list, which covers the boxes not typed into as well.
        const QStringList stand = Eingabestand::lesen(m);
        testhilfe::UiScript ui;
        // The question opens inside the key press and blocks it, so the answer is laid down first.
        ui.meldung(kVerwerfen, vbNo, QStringLiteral("Wichtige Frage"), vbQuestion);
        escape(&m);
        EXPECT_FALSE(ui.offen());
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(Eingabestand::lesen(m), stand);
        // Back to the text from before typing. Without this the next round, and the final Escape,
        // would meet a changed dialog.
        if (zeile) zeile->setText(vorher);
        if (text) text->setPlainText(vorher);
    }
    // Typed and taken out again: nothing is lost, nothing asked.
    {
        testhilfe::UiScript ui;
        escape(&m);
        // No answer is scripted for this Escape: with the inputs restored the dialog has to close
        // without a question. Callers therefore find it closed on return.
        EXPECT_FALSE(m.isVisible());
    }
}

}  // namespace

// A message typed in the mailing dialog is not thrown away by a slip of
// Escape; the dialog as it opened closes at once. Typed again, "Ja" closes it.
TEST_F(MailversandBild, EscapeMitEingabenFragtUndNeinBehaeltAlles) {
    mail::Mailversand* m = mailen();
    ASSERT_NE(m, nullptr);
    // Recipient, subject and message are each tried alone; the helper ends with the dialog closed.
    escapeFragtVorDemVerwerfen(*m, {m->Text2, m->Text3, m->Text6});
    gone();
    EXPECT_EQ(mail::Mailversand_instanz(), nullptr);
    // The first window is gone, so the second half needs a new viewer and a new window.
    m = mailen();
    ASSERT_NE(m, nullptr);
    m->Text6->setFocus();
    QTest::keyClicks(m->Text6, QStringLiteral("Anbei"));
    testhilfe::UiScript ui;
    // Without title and icon the script checks the text and gives the answer; both were already
    // checked by the helper.
    ui.meldung(kVerwerfen, vbYes);
    escape(m);
    EXPECT_FALSE(ui.offen());
    gone();
    EXPECT_EQ(mail::Mailversand_instanz(), nullptr);
    EXPECT_FALSE(server.warten(1, 300));
}

TEST_F(MailversandBild, AbgebrochenerMaildialogSchicktNichts) {
    mail::Mailversand* m = mailen();
    ASSERT_NE(m, nullptr);
    ausfuellen(m, QStringLiteral("a@example.org"), QStringLiteral("Betreff"), QStringLiteral("Text"));
    // With the box ticked, sending goes through a message dialog first instead of straight to the
    // server.
    m->Check1->setChecked(true);
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("frmNachricht"), [](QDialog& d) {
        // Shows that the recipient typed in the window has reached the dialog before it is
        // cancelled.
        EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("txtAn"))->text(), QStringLiteral("a@example.org"));
        klicke(&d, QStringLiteral("cmdAbbrechen"));
    });
    ui.meldung(QStringLiteral("Mailversand wurde abgebrochen."), 0, QStringLiteral("Abbruch"), vbInformation);
    klicke(m, QStringLiteral("xpButton6"));
    gone();
    // Cancelling in this dialog closes the mailing window as well. Breaking off a running send,
    // tested further down, leaves it open.
    EXPECT_EQ(mail::Mailversand_instanz(), nullptr);
    EXPECT_FALSE(server.warten(1, 500));
}

TEST_F(MailversandBild, OhneServerOderUnerreichbarBleibtDasGetippte) {
    mail::Mailversand* m = mailen();
    ASSERT_NE(m, nullptr);
    ausfuellen(m, QStringLiteral("a@example.org"), QStringLiteral("Betreff"), QStringLiteral("Zeile 1\nZeile 2"));
    // Takes the server name out of the ini file while the window is open, which gives the state of
    // a program never set up for mailing.
    pr::DeleteProfileKey(QStringLiteral("SMTP"), QStringLiteral("Server"), core::archivIni());
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Es ist ein Fehler aufgetreten. Die Mail konnte nicht versendet werden.\r\n"
                                  "Es ist kein Postausgangsserver eingerichtet"),
                   0, QStringLiteral("Fehler"), vbCritical);
        klicke(m, QStringLiteral("xpButton6"));
        // The message ends with the error number and names the ini section, so the user can tell a
        // missing setting from the unreachable server below, which ends with 32002.
        EXPECT_TRUE(ui.meldungen().at(0).text.endsWith(QLatin1String(":  32003")));
        EXPECT_TRUE(ui.meldungen().at(0).text.contains(QLatin1String("[SMTP]")));
    }
    // Now there is a server name, but nothing listens on the port.
    smtpEinstellen(freierPort());
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Die Mail konnte nicht versendet werden."), 0, QStringLiteral("Fehler"), vbCritical);
        klicke(m, QStringLiteral("xpButton6"));
        EXPECT_TRUE(ui.meldungen().at(0).text.contains(QLatin1String("nicht erreichbar")));
        EXPECT_TRUE(ui.meldungen().at(0).text.endsWith(QLatin1String(":  32002")));
    }
    // The same window, not a new one with the inputs copied: two failed sends have not replaced
    // it.
    ASSERT_EQ(mail::Mailversand_instanz(), m);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->Text2->text(), QStringLiteral("a@example.org"));
    EXPECT_EQ(m->Text3->text(), QStringLiteral("Betreff"));
    EXPECT_EQ(m->Text6->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    // The server mended, the same inputs go out.
    smtpEinstellen(server.port());
    // No input is typed again before this click; that the mail arrives complete proves the boxes
    // still held it.
    testhilfe::UiScript ui;
    ui.meldung(kErfolg);
    klicke(m, QStringLiteral("xpButton6"));
    ASSERT_TRUE(server.warten(1));
    EXPECT_EQ(text(server.mail(1)), QStringLiteral("Zeile 1\nZeile 2"));
}

// A server that never greets: the program keeps running while the dialog
// waits on it, "Abbrechen" ends the send with its message (nothing else
// could before the server's time-out), and the window keeps what was typed
// for another try.
TEST_F(MailversandBild, StummerServerAbbrechenBehaeltDasGetippte) {
    mail::Mailversand* m = mailen();
    ASSERT_NE(m, nullptr);
    ausfuellen(m, QStringLiteral("a@example.org"), QStringLiteral("Betreff"), QStringLiteral("Zeile 1\nZeile 2"));
    testhilfe::StummerServer stumm;
    smtpEinstellen(stumm.port());
    // Has to be armed before the click, because the click does not return until the send has
    // ended; the "Abbrechen" is pressed from within that wait.
    stumm.abbrechenNach(8);
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Mailversand wurde abgebrochen."), 0, QStringLiteral("Abbruch"), vbInformation);
        klicke(m, QStringLiteral("xpButton6"));
        EXPECT_FALSE(ui.offen());
    }
    // Rules out that the send ended for another reason before the button was pressed.
    EXPECT_TRUE(stumm.geklickt());
    gone();
    // Asked after the deferred deletions have run, so a window merely hidden and waiting for its
    // end would be noticed.
    ASSERT_EQ(mail::Mailversand_instanz(), m);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->Text2->text(), QStringLiteral("a@example.org"));
    EXPECT_EQ(m->Text3->text(), QStringLiteral("Betreff"));
    EXPECT_EQ(m->Text6->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    // Another try once the server answers sends the same inputs.
    smtpEinstellen(server.port());
    // A new script for the second try, so the message of the first cannot stand in for the success
    // message.
    testhilfe::UiScript ui;
    ui.meldung(kErfolg);
    klicke(m, QStringLiteral("xpButton6"));
    ASSERT_TRUE(server.warten(1));
    EXPECT_EQ(text(server.mail(1)), QStringLiteral("Zeile 1\nZeile 2"));
}

TEST_F(MailversandBild, FehlendesBildMeldenUndNochEinmal) {
    mail::Mailversand* m = mailen(viewertest::musterbild(4, 3));
    ASSERT_NE(m, nullptr);
    ausfuellen(m, QStringLiteral("a@example.org"), QStringLiteral("Betreff"), QStringLiteral("Text"));
    // The bytes are kept to put the file back later; an empty read would make the final comparison
    // worthless, hence the check.
    const QByteArray bild = testhilfe::lies(m->Anlage());
    ASSERT_FALSE(bild.isEmpty());
    // Takes away the window's picture file behind its back; the window must notice when sending,
    // not earlier.
    QFile::remove(m->Anlage());
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Bild-Datei wurde nicht gefunden."), 0, QStringLiteral("Fehler"), vbExclamation);
        klicke(m, QStringLiteral("xpButton6"));
    }
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->Text3->text(), QStringLiteral("Betreff"));
    // Back under the same path. The window did not drop its attachment after the failure, so a
    // second click is enough.
    testhilfe::schreibe(m->Anlage(), bild);
    testhilfe::UiScript ui;
    ui.meldung(kErfolg);
    klicke(m, QStringLiteral("xpButton6"));
    ASSERT_TRUE(server.warten(1));
    // value(0) gives an empty pair if the mail has no attachment, so the comparison fails instead
    // of reading past the list.
    EXPECT_EQ(testhilfe::anhaenge(server.mail(1)).value(0).second, bild);
}

// A mail command of another viewer while a mailing window is open opens a
// window of its own: what the user typed keeps the page it was typed for.
TEST_F(MailversandBild, ZweiterMailbefehlTauschtDieAnlageNicht) {
    mail::Mailversand* erste = mailen(viewertest::musterbild(4, 3));
    ASSERT_NE(erste, nullptr);
    ausfuellen(erste, QStringLiteral("a@example.org"), QStringLiteral("Seite vier mal drei"));
    mail::Mailversand* zweite = mailen(viewertest::musterbild(6, 2));
    ASSERT_NE(zweite, nullptr);
    // The command has to open a second window; handing back the first with a new page would pair
    // the old text with the wrong picture.
    EXPECT_NE(zweite, erste);
    EXPECT_TRUE(erste->isVisible());
    EXPECT_EQ(erste->Text3->text(), QStringLiteral("Seite vier mal drei"));
    EXPECT_TRUE(zweite->Text3->text().isEmpty());
    ausfuellen(zweite, QStringLiteral("b@example.org"), QStringLiteral("Seite sechs mal zwei"));
    // Each send gets a script of its own, so one success message is expected per window.
    const auto senden = [&](mail::Mailversand* m) {
        testhilfe::UiScript ui;
        ui.meldung(kErfolg);
        klicke(m, QStringLiteral("xpButton6"));
    };
    senden(erste);
    senden(zweite);
    ASSERT_TRUE(server.warten(2));
    for (int i = 1; i <= 2; ++i) {
        const QJsonObject mail = server.mail(i);
        // The mails are told apart by subject and not by order: "vier" belongs to the 4 by 3 page,
        // the other subject to the 6 by 2 one.
        const QSize erwartet =
            mail.value("subject").toString().contains(QLatin1String("vier")) ? QSize(4, 3) : QSize(6, 2);
        EXPECT_EQ(QImage::fromData(testhilfe::anhaenge(mail).value(0).second).size(), erwartet) << i;
    }
    // The temp folders go when the windows are destroyed, so the deletions must run before the
    // folder is searched.
    gone();
    // Each window's copy goes with it.
    EXPECT_TRUE(QDir(core::tempOrdner()).entryList({QStringLiteral("Mailversand*")}, QDir::Dirs).isEmpty());
}

TEST_F(MailversandBild, SchnelltexteFuerBetreffUndNachricht) {
    {
        // The block closes the database before the window opens it again for its list of texts.
        dao::Database db = dao::openDatabase(core::verwaltungMdb(), testarchiv::kKennwort);
        db.execute(QStringLiteral("INSERT INTO Texterfassung (Texteintrag, Favorit) VALUES (?, ?)"),
                   {QStringLiteral("Mit freundlichen Grüßen"), QStringLiteral("0")});
    }
    mail::Mailversand* m = mailen();
    ASSERT_NE(m, nullptr);
    ausfuellen(m, QStringLiteral("a@example.org"), QStringLiteral("alt"), QStringLiteral("alter Text"));
    // Picks the first text of the list and confirms with xpButton2; xpButton3, further down,
    // leaves without a choice.
    const auto waehlen = [](QDialog& d) {
        finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"))->setRow(1);
        klicke(&d, QStringLiteral("xpButton2"));
    };
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("Texterfassung"), waehlen);
    // Gives the window and the box the focus, so the later check that the focus has left the box
    // means something.
    m->activateWindow();
    m->Text3->setFocus();
    // The double click opens the modal list and returns once it is closed, by which time the box
    // holds the new text.
    QTest::mouseDClick(m->Text3, Qt::LeftButton);
    EXPECT_EQ(m->Text3->text(), QStringLiteral("Mit freundlichen Grüßen"));
    EXPECT_FALSE(m->Text3->hasFocus());
    ui.dialog(QStringLiteral("Texterfassung"), waehlen);
    QTest::mouseDClick(m->Text6->viewport(), Qt::LeftButton);
    // The chosen text replaces "alter Text" entirely instead of being added to it.
    EXPECT_EQ(m->Text6->toPlainText(), QStringLiteral("Mit freundlichen Grüßen"));
    // The cursor stands behind the inserted text, so the user can type on from there.
    EXPECT_EQ(m->Text6->textCursor().position(), m->Text6->toPlainText().size());
    // Nothing chosen changes nothing.
    ui.dialog(QStringLiteral("Texterfassung"), [](QDialog& d) { klicke(&d, QStringLiteral("xpButton3")); });
    QTest::mouseDClick(m->Text3, Qt::LeftButton);
    EXPECT_EQ(m->Text3->text(), QStringLiteral("Mit freundlichen Grüßen"));
}

TEST_F(MailversandBild, KontakteNachNachnamenUndAdresseUebernehmen) {
    // Two files, three card versions or spellings, and a card without an address. The order in the
    // files is deliberately not the order expected in the list.
    vcard(kontakte, QStringLiteral("a.vcf"),
          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zimmermann;Eva\r\nEMAIL:eva@example.org\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:becker;Tom\r\nEMAIL;TYPE=INTERNET:tom@example.org\r\nEND:VCARD\r\n");
    vcard(kontakte, QStringLiteral("b.vcf"),
          "BEGIN:VCARD\r\nVERSION:4.0\r\nN:\xC3\x84rger;Ute\r\nEMAIL:ute@example.org\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ohne;Mail\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mei\\;er;Hans\r\nEMAIL:hans@example.org\r\nEND:VCARD\r\n");
    mail::Mailversand* m = mailen();
    ASSERT_NE(m, nullptr);
    // First without a store: there must be a message and the window must not widen.
    mainwindow::globOutlookVorhanden = false;
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Der Mailspeicher wurde nicht gefunden. Zugriff auf Kontakte ist nicht möglich!"), 0,
                   QStringLiteral("Problem"), vbExclamation);
        klicke(m, QStringLiteral("xpButton1"));
    }
    EXPECT_EQ(m->width(), twipsZuPixel(8805));
    mainwindow::globOutlookVorhanden = true;
    // The flag is asked at each click, so the same window can open the list now.
    klicke(m, QStringLiteral("xpButton1"));
    EXPECT_EQ(m->width(), twipsZuPixel(14535));
    EXPECT_TRUE(m->xpButton2->isVisible());
    platform::grid::DataGrid* g = m->Grid1;
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(g->columnCaption(1), QStringLiteral("Name"));
    EXPECT_EQ(g->columnCaption(2), QStringLiteral("eMail Adresse"));
    // A ";" in a name is part of the name: the address keeps its cell.
    EXPECT_EQ(spalte(g, 1),
              (QStringList{"Ärger, Ute", "becker, Tom", "Mei;er, Hans", "Ohne, Mail", "Zimmermann, Eva"}));
    EXPECT_EQ(spalte(g, 2),
              (QStringList{"ute@example.org", "tom@example.org", "hans@example.org", "", "eva@example.org"}));
    // Rows follow the sorted list, not the files: row 2 is "becker, Tom", sorted without regard to
    // case and after "Ärger", which counts as an A.
    doppelklick(g, 2);
    EXPECT_EQ(m->Text2->text(), QStringLiteral("tom@example.org"));
    doppelklick(g, 3);
    EXPECT_EQ(m->Text2->text(), QStringLiteral("hans@example.org"));
    doppelklick(g, 4);
    // Row 4 is the contact without an address: its empty cell replaces the address taken before,
    // so the old recipient does not stay next to the newly chosen name.
    EXPECT_EQ(m->Text2->text(), QString());

    // A user's column width is kept for the next listing.
    g->view()->horizontalHeader()->resizeSection(1, 300);
    klicke(m, QStringLiteral("xpButton2"));
    EXPECT_EQ(m->width(), twipsZuPixel(8805));
    // Closing the list empties it, so the next opening has to read the contacts again.
    EXPECT_EQ(g->Rows(), 0);
    EXPECT_FALSE(m->xpButton2->isVisible());
    vcard(kontakte, QStringLiteral("c.vcf"), "BEGIN:VCARD\r\nN:Neu;Nina\r\nEMAIL:nina@example.org\r\nEND:VCARD\r\n");
    klicke(m, QStringLiteral("xpButton1"));
    EXPECT_EQ(g->Rows(), 6);
    // The file added meanwhile is found and sorted in: "Neu" comes after "Mei;er" and before
    // "Ohne", which makes it row 4 of 6.
    EXPECT_EQ(g->text(4, 1), QStringLiteral("Neu, Nina"));
    EXPECT_EQ(g->view()->horizontalHeader()->sectionSize(1), 300);

    // A store that cannot be read: the message, the window stays wide.
    QDir(inst.datei(QStringLiteral("Maildir"))).removeRecursively();
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Beim Zugriff auf die Kontakte ist der Fehler "), 0, kStandardTitel, vbExclamation);
    klicke(m, QStringLiteral("xpButton1"));
    // The script was given the beginning of the message and this checks its end; the error text in
    // between depends on the failure.
    EXPECT_TRUE(ui.meldungen().at(0).text.endsWith(QLatin1String(" aufgetreten.")));
    EXPECT_EQ(m->width(), twipsZuPixel(14535));
}

// --- forwarding a stored mail ---------------------------------------------

namespace {

// Surroundings for forwarding: an archive filled from the inbox, registered windows, the mail
// right and a server to receive. Tests open viewers through oeffnen and send through weiterleiten.
class Weiterleitung : public mailtest::Umgebung {
public:
    explicit Weiterleitung(bool extern_ = false) {
        archiv(extern_);
        posteingangUebernehmen();
        // Registrations left by other tests are dropped first, so the windows are registered
        // exactly once.
        core::Fenster_abmelden();
        mail::Fenster_anmelden();
        // The viewer number is a global that outlives a test. Starting it at 0 keeps the numbering
        // independent of the tests run before.
        mainwindow::globViewerNummer = 0;
        mainwindow::frmMDI_instanz()->show();
        core::globRechtMail = true;
        smtpEinstellen(server.port());
        mainwindow::globOutlookVorhanden = true;
    }
    ~Weiterleitung() {
        core::globRechtMail = false;
        mainwindow::globOutlookVorhanden = false;
        // Viewers first, then the registrations, then the main window. The server is a member and
        // is destroyed after this body, so no viewer is left by then.
        for (QMdiSubWindow* w : mainwindow::frmMDI_instanz()->mdiArea()->subWindowList()) delete w;
        core::Fenster_abmelden();
        mainwindow::frmMDI_entladen();
    }
    mail::MailViewer* oeffnen(const QString& betreff) {
        // The row is read from the current archive, so a test must open the viewer before it
        // changes the globals.
        const QVariantMap z = mailMitBetreff(betreff);
        core::Trefferzeile_registrieren(QStringLiteral("MDI"), [z] { return z; });
        core::globUebergabe = QStringLiteral("MDI");
        EXPECT_TRUE(core::Fenster_oeffnen(QStringLiteral("MailViewer")));
        // The list ends with the window just opened; the cast gives null if it is of another kind,
        // which the tests check before using it.
        return qobject_cast<mail::MailViewer*>(
            mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().last()->widget());
    }
    // Forwards through the dialog to `an`.
    void weiterleiten(mail::MailViewer* v, const QString& an,
                      const std::function<void(mail::Mailversand2&)>& pruefen = {}) {
        testhilfe::UiScript ui;
        // The forward dialog is modal: the click on xpButton9 returns after it has closed, so
        // filling in, checking and sending all happen in this callback.
        ui.dialog(QStringLiteral("Mailversand2"), [&](QDialog& d) {
            auto& m = static_cast<mail::Mailversand2&>(d);
            // Runs before the recipient is set and so sees the dialog as it opened. What it leaves
            // in the recipient box is overwritten by the next line.
            if (pruefen) pruefen(m);
            m.Text2->setText(an);
            klicke(&m, QStringLiteral("xpButton6"));
        });
        ui.meldung(kErfolg, 0, QStringLiteral("Mail-Versand"), vbInformation);
        klicke(v, QStringLiteral("xpButton9"));
    }
    QList<QPair<QString, QByteArray>> gespeicherteAnlagen(long id) const {
        QList<QPair<QString, QByteArray>> r;
        // Reads the attachments from the archive itself, independently of the viewer and the mail.
        // It uses the current archive, so it gives the mail's own attachments only as long as the
        // globals still name that archive.
        for (const mail::Anlage& a : mail::Anlagen_lesen(core::globDBDatei, testarchiv::kKennwort, id, false))
            r.append({a.name, a.inhalt});
        return r;
    }

    Smtpsammler server;
};

// The body of a forwarded mail cannot be edited. The original goes along as a page of its own,
// which this sentence names.
const QString kFesterText = QStringLiteral("Die original Mail befindet sich im Anhang (OriginalMail.html).");

}  // namespace

TEST(MailversandWeiterleitung, KoerperUndAlleAnlagenInIhrerReihenfolge) {
    Weiterleitung u;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("Unterlagen"));
    ASSERT_NE(v, nullptr);
    // Noted before forwarding, to fetch the expected attachments from the archive afterwards.
    const long id = v->MailID;
    u.weiterleiten(v, QStringLiteral("Bernd@example.net"), [](mail::Mailversand2& m) {
        EXPECT_EQ(m.windowTitle(), QStringLiteral("Mail-Versand"));
        EXPECT_EQ(m.Text3->text(), QStringLiteral("WG: Unterlagen"));
        EXPECT_EQ(m.width(), twipsZuPixel(8895));
        EXPECT_EQ(m.Label6->text(), QStringLiteral("Anlagen"));
        // The six attachments of the stored mail. The page with the original body is not listed,
        // though it is sent too.
        EXPECT_EQ(m.Grid1->Rows(), 6);
        EXPECT_FALSE(m.Grid1->columnVisible(1));
        EXPECT_TRUE(m.Grid1->columnVisible(2));
        EXPECT_FALSE(m.Grid1->columnVisible(3));
        EXPECT_FALSE(m.Grid2->isVisible());
        // There must be no message box in the dialog at all, not just one that is switched off.
        EXPECT_EQ(m.findChild<QPlainTextEdit*>(), nullptr) << "der Text ist fest";
    });
    ASSERT_TRUE(u.server.warten(1));
    const QJsonObject mail = u.server.mail(1);
    EXPECT_EQ(mail.value("to").toString(), QStringLiteral("Bernd@example.net"));
    EXPECT_EQ(mail.value("subject").toString(), QStringLiteral("WG: Unterlagen"));
    EXPECT_EQ(text(mail), kFesterText);
    EXPECT_EQ(kFesterText.size(), 62);
    const auto a = testhilfe::anhaenge(mail);
    auto erwartet = u.gespeicherteAnlagen(id);
    // The original body goes first, then the attachments in stored order: 1 + 6 gives the seven
    // checked next.
    erwartet.prepend({QStringLiteral("OriginalMail.html"), testhilfe::lies(v->bodyDatei())});
    ASSERT_EQ(a.size(), 7);
    for (int i = 0; i < a.size(); ++i) {
        // Position by position, so a changed order fails even if names and contents are complete.
        EXPECT_EQ(a[i].first, erwartet[i].first) << i;
        EXPECT_EQ(a[i].second, erwartet[i].second) << erwartet[i].first.toStdString();
    }
    // The two "rechnung.pdf" keep their own bytes.
    QSet<QByteArray> rechnungen;
    for (const auto& x : a)
        if (x.first == QLatin1String("rechnung.pdf")) rechnungen.insert(x.second);
    // Equal names must not make one file overwrite the other on the way out; a set of two
    // different contents proves that both arrived.
    EXPECT_EQ(rechnungen, (QSet<QByteArray>{"%PDF-1.4 erste", "%PDF-1.4 zweite"}));
    // The copies made for sending are removed once the mail is out.
    EXPECT_FALSE(QFileInfo::exists(core::tempOrdner() + QStringLiteral("/Weiterleitung1")));
}

TEST(MailversandWeiterleitung, TextmailUndAelterenViewerMitEigenemArchiv) {
    Weiterleitung u;
    // Two viewers are open at once, and the older one is used first, so the dialog has to take its
    // mail from the viewer clicked.
    mail::MailViewer* text = u.oeffnen(QStringLiteral("Rechnung für März"));
    mail::MailViewer* html = u.oeffnen(QStringLiteral("Grüße zum Prüfbericht"));
    ASSERT_TRUE(text && html);
    // A text mail has no display copy; its text goes out as the page OriginalMail.html.
    u.weiterleiten(text, QStringLiteral("a@example.org"));
    ASSERT_TRUE(u.server.warten(1));
    auto a = testhilfe::anhaenge(u.server.mail(1));
    // This mail has no attachments, so the page is the sole one.
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].first, QStringLiteral("OriginalMail.html"));
    EXPECT_TRUE(QString::fromUtf8(a[0].second).contains(QStringLiteral("<pre>Grüße aus Köln")))
        << a[0].second.toStdString();

    // A newer viewer is open and the current archive changed meanwhile: the
    // older viewer forwards its own mail from its own archive.
    mail::MailViewer* neuer = u.oeffnen(QStringLiteral("Unterlagen"));
    // Points the globals at an archive that was never created; a forward that looked there instead
    // of in the viewer's own archive could not find the mail.
    core::globDBDatei = u.datei(QStringLiteral("anderes/ANDERES.mdb"));
    core::globDatenbanktyp = QStringLiteral("Normal");
    u.weiterleiten(html, QStringLiteral("a@example.org"));
    ASSERT_TRUE(u.server.warten(2));
    a = testhilfe::anhaenge(u.server.mail(2));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].second, testhilfe::lies(html->bodyDatei()));
    // Makes sure the check above can tell the two viewers apart: their pages really differ.
    EXPECT_NE(testhilfe::lies(html->bodyDatei()), testhilfe::lies(neuer->bodyDatei()));
}

TEST(MailversandWeiterleitung, ExternesArchivSchicktDenZipInhalt) {
    // With external storage the attachments lie in a zip file per mail instead of in the database.
    Weiterleitung u(true);
    mail::MailViewer* v = u.oeffnen(QStringLiteral("Unterlagen"));
    ASSERT_NE(v, nullptr);
    // The path is worked out from storage folder, archive name and mail ID, the same parts the
    // archive uses to file it.
    const QString zip = mail::zipPfad(core::globAblageLaufwerk, core::globDBName, v->MailID);
    u.weiterleiten(v, QStringLiteral("a@example.org"));
    ASSERT_TRUE(u.server.warten(1));
    const auto a = testhilfe::anhaenge(u.server.mail(1));
    ASSERT_EQ(a.size(), 7);
    // Starts at 1 because entry 0 is OriginalMail.html, which does not come from the zip.
    for (int i = 1; i < a.size(); ++i) {
        // An attachment that is empty on both sides would pass the comparison below, for instance
        // after a failed read, so emptiness is ruled out first.
        EXPECT_FALSE(a[i].second.isEmpty()) << a[i].first.toStdString();
        EXPECT_EQ(a[i].second, platform::zip::zipLesen(zip, a[i].first)) << a[i].first.toStdString();
    }
}

TEST(MailversandWeiterleitung, PruefmeldungAbbrechenUndNeuOeffnen) {
    Weiterleitung u;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("Unterlagen"));
    ASSERT_NE(v, nullptr);
    {
        testhilfe::UiScript ui;
        // The message appears while the dialog is open, so it is scripted from inside; the
        // callback therefore needs the script by reference.
        ui.dialog(QStringLiteral("Mailversand2"), [&ui](QDialog& d) {
            ui.meldung(QStringLiteral("Bitte eine Mailadresse als Empfänger eintragen."));
            klicke(&d, QStringLiteral("xpButton6"));
            // The message leaves the dialog open; only xpButton8 below ends it, without sending.
            EXPECT_TRUE(d.isVisible());
            klicke(&d, QStringLiteral("xpButton8"));
        });
        klicke(v, QStringLiteral("xpButton9"));
    }
    EXPECT_FALSE(u.server.warten(1, 300));
    // Written between the two openings of the dialog; the contacts are read when the picker opens.
    vcard(u.datei(QStringLiteral("Kontakte")), QStringLiteral("k.vcf"),
          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Semi\\;kolon;Carl\r\nEMAIL:carl@example.org\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Weber;Ida\r\nEMAIL:ida@example.org\r\nEND:VCARD\r\n");
    u.weiterleiten(v, QStringLiteral("a@example.org"), [](mail::Mailversand2& m) {
        // The click in the first dialog had signed on; a new dialog starts without that state and
        // without the old recipient.
        EXPECT_FALSE(m.Angemeldet);
        EXPECT_EQ(m.Text2->text(), QString());
        // The contacts picker of the forward: Grid2, hidden again by "<<". A
        // ";" in a name stays in the name; a double click takes the address.
        klicke(&m, QStringLiteral("xpButton1"));
        // This dialog has its own two widths: 8895 twips closed and 14415 with the list.
        EXPECT_EQ(m.width(), twipsZuPixel(14415));
        EXPECT_TRUE(m.Grid2->isVisible());
        EXPECT_EQ(spalte(m.Grid2, 1), (QStringList{"Semi;kolon, Carl", "Weber, Ida"}));
        EXPECT_EQ(spalte(m.Grid2, 2), (QStringList{"carl@example.org", "ida@example.org"}));
        doppelklick(m.Grid2, 1);
        EXPECT_EQ(m.Text2->text(), QStringLiteral("carl@example.org"));
        klicke(&m, QStringLiteral("xpButton2"));
        EXPECT_FALSE(m.Grid2->isVisible());
        EXPECT_EQ(m.width(), twipsZuPixel(8895));
    });
    // Sending still works after the picker was opened and closed again; the address taken from it
    // was replaced by the one passed to weiterleiten.
    EXPECT_TRUE(u.server.warten(1));
}

// The forward dialog: a typed recipient or subject is asked for too.
TEST(MailversandWeiterleitung, EscapeMitEingabenFragtUndNeinBehaeltAlles) {
    Weiterleitung u;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("Unterlagen"));
    ASSERT_NE(v, nullptr);
    // Two dialogs from the same viewer: in the first the questions are answered "Nein", in the
    // second "Ja".
    for (bool verwerfen : {false, true}) {
        SCOPED_TRACE(verwerfen ? "Ja" : "Nein");
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("Mailversand2"), [&](QDialog& d) {
            auto& m = static_cast<mail::Mailversand2&>(d);
            if (!verwerfen) {
                escapeFragtVorDemVerwerfen(m, {m.Text2, m.Text3});
                // The helper's last Escape has closed the dialog, so there is nothing left to type
                // into.
                return;
            }
            m.Text2->setFocus();
            QTest::keyClicks(m.Text2, QStringLiteral("a@example.org"));
            // Scripted inside the callback, just before the key press that brings up the question.
            ui.meldung(kVerwerfen, vbYes);
            escape(&m);
            EXPECT_FALSE(m.isVisible());
        });
        klicke(v, QStringLiteral("xpButton9"));
        EXPECT_FALSE(ui.offen());
    }
    // Neither way of leaving the dialog may send anything.
    EXPECT_FALSE(u.server.warten(1, 300));
}

// Forwarding to a server that never greets: the program keeps running while
// the dialog waits on it, "Abbrechen" ends the send, the forward dialog
// stays with its recipient and no attachment copies, and the next try sends.
TEST(MailversandWeiterleitung, StummerServerAbbrechenBehaeltDenEmpfaenger) {
    Weiterleitung u;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("Unterlagen"));
    ASSERT_NE(v, nullptr);
    testhilfe::StummerServer stumm;
    smtpEinstellen(stumm.port());
    testhilfe::UiScript ui;
    // Both tries run within one callback, because the dialog must stay open between them.
    ui.dialog(QStringLiteral("Mailversand2"), [&](QDialog& d) {
        auto& m = static_cast<mail::Mailversand2&>(d);
        m.Text2->setText(QStringLiteral("a@example.org"));
        // Armed right before the click, which blocks until the send has been broken off.
        stumm.abbrechenNach(8);
        ui.meldung(QStringLiteral("Mailversand wurde abgebrochen."), 0, QStringLiteral("Abbruch"), vbInformation);
        klicke(&m, QStringLiteral("xpButton6"));
        EXPECT_TRUE(stumm.geklickt());
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(m.Text2->text(), QStringLiteral("a@example.org"));
        EXPECT_EQ(m.Text3->text(), QStringLiteral("WG: Unterlagen"));
        // The copies of the attachments are cleared away after the break-off too, not only after
        // success; the second try has to make them anew.
        EXPECT_TRUE(QDir(core::tempOrdner()).entryList({QStringLiteral("Weiterleitung*")}).isEmpty());
        // Another try once the server answers sends the same inputs.
        smtpEinstellen(u.server.port());
        ui.meldung(kErfolg, 0, QStringLiteral("Mail-Versand"), vbInformation);
        klicke(&m, QStringLiteral("xpButton6"));
    });
    klicke(v, QStringLiteral("xpButton9"));
    EXPECT_FALSE(ui.offen());
    // The state of a long-running job must be cleared again, or the program would still count as
    // busy after the dialog has closed.
    EXPECT_FALSE(langeArbeitLaeuft());
    ASSERT_TRUE(u.server.warten(1));
    const QJsonObject mail = u.server.mail(1);
    EXPECT_EQ(mail.value("to").toString(), QStringLiteral("a@example.org"));
    EXPECT_EQ(mail.value("subject").toString(), QStringLiteral("WG: Unterlagen"));
    // The page and six attachments: the second try is complete although the first one's copies
    // were removed.
    EXPECT_EQ(testhilfe::anhaenge(mail).size(), 7);
}

// An attachment name chosen by an outside sender to end its header line
// (RFC 2231 lets it carry CR LF) goes out as a name, never as header lines of
// its own: as the takeover stores it now, and as an older version stored it.
TEST(MailversandWeiterleitung, AnlagennamenWerdenKeineKopfzeilen) {
    Weiterleitung u;
    // Goes into "new" as an unread mail. The file name of its attachment contains encoded line
    // breaks followed by text that looks like two header lines.
    testhilfe::schreibe(u.wurzel + QStringLiteral("/new/1900000000.M1P1.host"),
                        "From: Fremd <fremd@example.com>\r\n"
                        "To: anna@example.org\r\n"
                        "Subject: Eingeschleust\r\n"
                        "Date: Mon, 03 Jun 2024 10:00:00 +0000\r\n"
                        "MIME-Version: 1.0\r\n"
                        "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
                        "\r\n"
                        "--b\r\n"
                        "Content-Type: text/plain; charset=utf-8\r\n"
                        "\r\n"
                        "Siehe Anlage.\r\n"
                        "--b\r\n"
                        "Content-Type: application/pdf\r\n"
                        "Content-Disposition: attachment; filename*=UTF-8''a%0D%0AContent-Type%3A%20text%2Fhtml"
                        "%0D%0AX-Eingeschleust%3A%201.pdf\r\n"
                        "Content-Transfer-Encoding: base64\r\n"
                        "\r\n"
                        "JVBERi0xLjQK\r\n"
                        "--b--\r\n");
    // The second takeover adds just the new mail, since those already in the archive are passed
    // over.
    u.posteingangUebernehmen();
    const long id = u.mailMitBetreff(QStringLiteral("Eingeschleust")).value(QStringLiteral("ID")).toLongLong();
    // A mail that was not taken over gives an empty row and so the ID 0; the test stops before it
    // works with that.
    ASSERT_GT(id, 0);
    const auto gespeichert = u.gespeicherteAnlagen(id);
    ASSERT_EQ(gespeichert.size(), 1);
    // Each CR LF in the name has become a single blank, so the text survives but stays on one
    // line.
    EXPECT_EQ(gespeichert[0].first, QStringLiteral("a Content-Type: text/html X-Eingeschleust: 1.pdf"));
    EXPECT_EQ(gespeichert[0].second, QByteArray("%PDF-1.4\n"));
    {
        // Writes straight into the attachment table, past the takeover and its cleaning, to get a
        // name that still has its line breaks. The block closes the database before the viewer
        // reads it.
        dao::Database dat = dao::openDatabase(mail::anhangdatei(core::globDBDatei), testarchiv::kKennwort);
        dat.execute(QStringLiteral("INSERT INTO Anhang (AID, AName, AInhalt) VALUES (?, ?, ?)"),
                    {static_cast<qlonglong>(id), QStringLiteral("b\r\nX-Eingeschleust: 2\r\n\r\n\x01.pdf"),
                     QByteArray("zwei")});
    }
    mail::MailViewer* v = u.oeffnen(QStringLiteral("Eingeschleust"));
    ASSERT_NE(v, nullptr);
    u.weiterleiten(v, QStringLiteral("a@example.org"));
    ASSERT_TRUE(u.server.warten(1));
    const QJsonObject mail = u.server.mail(1);
    const QJsonArray teile = mail.value("teile").toArray();
    ASSERT_EQ(teile.size(), 5);  // mixed: text, OriginalMail.html, the two attachments
    for (const QJsonValue& t : teile) {
        const QStringList koepfe = t.toObject().value("koepfe").toVariant().toStringList();
        // Exactly one per part: a second would mean that the text from the name had become a
        // header, none that the part had lost its type.
        EXPECT_EQ(koepfe.filter(QStringLiteral("Content-Type"), Qt::CaseInsensitive).size(), 1)
            << koepfe.join(", ").toStdString();
        EXPECT_TRUE(koepfe.filter(QStringLiteral("X-Eingeschleust"), Qt::CaseInsensitive).isEmpty())
            << koepfe.join(", ").toStdString();
    }
    const auto a = testhilfe::anhaenge(mail);
    // OriginalMail.html, the attachment taken over and the one inserted by hand.
    ASSERT_EQ(a.size(), 3);
    // In the second name the run of two line breaks and a control character shrinks to one blank,
    // so "2" is followed by " .pdf". The contents come through unchanged.
    const QList<QPair<QString, QByteArray>> erwartet = {
        {QStringLiteral("a Content-Type: text/html X-Eingeschleust: 1.pdf"), QByteArray("%PDF-1.4\n")},
        {QStringLiteral("b X-Eingeschleust: 2 .pdf"), QByteArray("zwei")},
    };
    for (const auto& e : erwartet) EXPECT_TRUE(a.contains(e)) << e.first.toStdString();
    // Entry 1 follows the original page. Its type has to be that of a PDF and not the "text/html"
    // written into the name.
    EXPECT_EQ(mail.value("anhaenge").toArray()[1].toObject().value("typ").toString(),
              QStringLiteral("application/pdf"));
}

// The forwarded body, read as a browser reads it (by the charset its first
// 1024 bytes declare), holds the stored text whatever the mail declared.
TEST(MailversandWeiterleitung, OriginalMailSagtSeinenZeichensatzRichtig) {
    Weiterleitung u;
    // The declaration and the text are chosen to clash: the name "Łódź" and the smiley do not
    // exist in ISO-8859-1, the euro sign exists in windows-1252, and the first case declares
    // nothing at all.
    struct Fall {
        QString erklaerung, text;
    } faelle[] = {
        {QString(), QStringLiteral("Sehr geehrte Frau Mueller")},
        {QStringLiteral("<meta charset=\"utf-8\">"), QStringLiteral("Grüße aus Köln")},
        {QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"),
         QStringLiteral("Rechnung über 12,50 €")},
        {QStringLiteral("<META CHARSET=iso-8859-1>"), QStringLiteral("Grüße aus Łódź 😀")},
    };
    // Captures the name after "charset=", with or without quotes, so it finds both the short meta
    // form and the one inside a content attribute.
    static const QRegularExpression label(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_-]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Serves three purposes: it makes the IDs of the rows differ, tells how many mails to wait
    // for, and is the number of the mail to read.
    int n = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text.toStdString());
        const QString html = QStringLiteral("<html><head>") + f.erklaerung +
                             QStringLiteral("<title>t</title></head><body><p>") + f.text +
                             QStringLiteral("</p></body></html>");
        // The row is made up here and does not exist in the archive, so the mail has no
        // attachments and the page is the single one expected below.
        const QVariantMap z{{QStringLiteral("ID"), 9000 + n},
                            {QStringLiteral("MailTyp"), QStringLiteral("HTML")},
                            {QStringLiteral("Betreff"), f.text},
                            {QStringLiteral("Mailinhalt"), html}};
        core::Trefferzeile_registrieren(QStringLiteral("MDI"), [z] { return z; });
        core::globUebergabe = QStringLiteral("MDI");
        ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("MailViewer")));
        auto* v =
            qobject_cast<mail::MailViewer*>(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().last()->widget());
        ASSERT_NE(v, nullptr);
        u.weiterleiten(v, QStringLiteral("a@example.org"));
        // Counted up before the wait, so the first round waits for one mail and then reads mail 1.
        ASSERT_TRUE(u.server.warten(++n));
        const auto a = testhilfe::anhaenge(u.server.mail(n));
        ASSERT_EQ(a.size(), 1);
        EXPECT_EQ(a[0].first, QStringLiteral("OriginalMail.html"));
        // The bytes are read as Latin-1 for this search, as the charset is not known yet; the
        // declaration itself is plain ASCII and reads the same either way.
        const QRegularExpressionMatch m = label.match(QString::fromLatin1(a[0].second.left(1024)));
        ASSERT_TRUE(m.hasMatch()) << a[0].second.toStdString();
        QStringDecoder dec(m.captured(1).toLatin1().constData());
        ASSERT_TRUE(dec.isValid()) << m.captured(1).toStdString();
        // Decoded with the charset that the page itself names, not with an assumed one, so a wrong
        // declaration shows up as damaged text.
        const QString gelesen = dec.decode(a[0].second);
        EXPECT_TRUE(gelesen.contains(QStringLiteral("<p>") + f.text + QStringLiteral("</p>")))
            << a[0].second.toStdString();
        // The decoder puts this character where bytes do not fit the charset, so its absence shows
        // that the whole page matches the declaration.
        EXPECT_FALSE(gelesen.contains(QChar::ReplacementCharacter));
        // Exactly one declaration counts: none left that says otherwise.
        for (auto it = label.globalMatch(gelesen); it.hasNext();)
            EXPECT_EQ(it.next().captured(1).toLower(), QStringLiteral("utf-8"));
    }
}
