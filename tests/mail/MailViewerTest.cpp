/*
 * Drives the mail viewer window through its real widgets and checks what it shows, saves, opens
 * and remembers. Nearly every test builds a Viewerumgebung first: it fills an archive, registers
 * the windows and shows the MDI frame, then its oeffnen() hands over a hit row and opens a viewer
 * on it. Process-wide globals carry the archive, the handed-over host and the mail number, so the
 * order of setting them and opening matters. Expected dialogs are queued in a UiScript before the
 * click that raises them, and windows are closed and their deferred deletions run before the test
 * looks at what is left.
 */
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Mailtesthilfe.h"
#include "archives/DBAuswahl.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "core/Wiedervorlage.h"
#include "mail/Fensteranmeldung.h"
#include "mail/MailViewer.h"
#include "mail/Uebernahme.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/detail/Impl.h"
#include "platform/documents/HtmlAnsicht.h"
#include "platform/grid/DataGrid.h"
#include "platform/mailstore/MailStore.h"
#include "platform/profile/Profile.h"
#include "platform/shell/Shell.h"
#include "platform/text/Ansi.h"
#include "platform/text/Datum.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchabfrage.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"
#include "support/Trefferflaeche.h"

namespace dao = platform::dao;
using namespace platform::ui;
using testhilfe::alleBytes;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::lies;

namespace {

// An archive with the inbox taken over, the viewer windows registered and
// the desktop's opener recorded.
class Viewerumgebung : public mailtest::Umgebung {
public:
    // The order matters: the inbox is taken over into the archive made just before, and the
    // windows must be registered before oeffnen() can open one by name. extern_ chooses where the
    // mails' attachments are kept, in the attachment database or in zip files under the store
    // root.
    explicit Viewerumgebung(bool extern_) {
        archiv(extern_);
        posteingangUebernehmen();
        mail::Fenster_anmelden();
        // The counter is process-wide and would carry on from an earlier test. Starting at 0 makes
        // the first viewer "Mail-Viewer - 1", which the title and temporary file checks rely on.
        mainwindow::globViewerNummer = 0;
        // Shown without its start-up, as a frame for the viewers.
        mainwindow::frmMDI_instanz()->show();
        // Nothing is launched: the path is noted in geoeffnet and true reports success to the
        // viewer. The lambda captures this, so it must not outlive the environment.
        platform::shell::setzeOeffner([this](const QUrl& u) {
            geoeffnet << u.toLocalFile();
            return true;
        });
    }
    // The opener goes first because it points into this object. The viewers are deleted while the
    // frame still exists; subWindowList() returns a list of its own, so deleting windows does not
    // disturb the loop. Registrations and frame follow last.
    ~Viewerumgebung() {
        platform::shell::setzeOeffner(nullptr);
        for (QMdiSubWindow* w : mainwindow::frmMDI_instanz()->mdiArea()->subWindowList()) delete w;
        core::Fenster_abmelden();
        mainwindow::frmMDI_entladen();
    }
    QVariantMap zeile(const QString& betreff) const { return mailMitBetreff(betreff); }

    // Opens a viewer the way a hit list does.
    mail::MailViewer* oeffnen(const QString& host, const QVariantMap& z) {
        // The row is captured by value, so the provider stays usable after this call returns and
        // after the caller changes its map. The host is the key under which the viewer finds the
        // row, and globUebergabe tells it which host to ask.
        core::Trefferzeile_registrieren(host, [z] { return z; });
        core::globUebergabe = host;
        EXPECT_TRUE(core::Fenster_oeffnen(QStringLiteral("MailViewer")));
        // subWindowList() sorts by creation by default, so the last entry is the window just
        // opened, whichever one is active. The cast gives null if that window holds something
        // other than a mail viewer.
        QMdiSubWindow* w = mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().last();
        return qobject_cast<mail::MailViewer*>(w->widget());
    }

    QStringList geoeffnet;
};

QString inhalt(QPlainTextEdit* t) { return t->toPlainText(); }

// Gives the 1-based grid row whose column 2 holds exactly this name, the form setRow() takes. With
// two attachments of one name the first row wins; 0 means no such row.
long zeileMit(platform::grid::DataGrid* g, const QString& name) {
    for (long r = 1; r <= g->Rows(); ++r)
        if (g->text(r, 2) == name) return r;
    return 0;
}

}  // namespace

// Opens five viewers in one environment. Their running number shows up in the titles and in the
// names of the temporary HTML files, so adding or moving an oeffnen() call shifts the later
// expectations.
TEST(MailViewerTest, KopfStatusUndTextAusBeidenTrefferlisten) {
    Viewerumgebung u(false);
    const QVariantMap text = u.zeile(QStringLiteral("Rechnung für März"));
    const QVariantMap html = u.zeile(QStringLiteral("Grüße zum Prüfbericht"));
    // Both hosts hold a row; each viewer shows its own host's.
    core::Trefferzeile_registrieren(QString(), [html] { return html; });
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), text);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Mail-Viewer - 1"));
    EXPECT_EQ(inhalt(v->Text1), QStringLiteral("Anna O'Brien"));
    EXPECT_EQ(inhalt(v->Text2), QStringLiteral("anna@example.org"));
    EXPECT_EQ(inhalt(v->Text6), QStringLiteral("Bernd"));
    EXPECT_EQ(inhalt(v->Text7), QStringLiteral("bernd@example.net"));
    EXPECT_EQ(inhalt(v->Text3), QStringLiteral("carla@example.net"));
    EXPECT_EQ(inhalt(v->Text4), QStringLiteral("Rechnung für März"));
    EXPECT_EQ(v->Label9->text(), text.value(QStringLiteral("Gesendet")).toString());
    EXPECT_EQ(v->panel(1)->text(), QStringLiteral(" Mail empfangen am"));
    EXPECT_EQ(v->panel(2)->text(), platform::text::datumText(text.value(QStringLiteral("Datum")).toDateTime().date()));
    EXPECT_EQ(v->panel(3)->text(), QStringLiteral("um"));
    EXPECT_EQ(v->panel(4)->text(), text.value(QStringLiteral("Uhrzeit")).toString());
    EXPECT_FALSE(v->HTMLModus);
    EXPECT_TRUE(v->Text5->isVisible());
    EXPECT_FALSE(v->WebBrowser1->isVisible());
    EXPECT_EQ(inhalt(v->Text5).trimmed(), QStringLiteral("Grüße aus Köln"));
    EXPECT_FALSE(v->xpButton2->isVisible());
    // A text mail goes straight into Text5, so viewer 1 leaves no HTML file behind. Viewer 2 below
    // shows an HTML mail and does write one, Mail2.HTML.
    EXPECT_FALSE(QFileInfo::exists(core::tempOrdner() + QStringLiteral("/Mail1.HTML")));

    mail::MailViewer* w = u.oeffnen(QString(), html);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mail-Viewer - 2"));
    EXPECT_EQ(inhalt(w->Text1), QStringLiteral("Jürgen Müller"));
    EXPECT_TRUE(w->HTMLModus);
    EXPECT_TRUE(w->WebBrowser1->isVisible());
    EXPECT_FALSE(w->Text5->isVisible());
    EXPECT_TRUE(w->WebBrowser1->toPlainText().contains(QStringLiteral("Schöne Grüße")));
    // UTF-8, declared where a browser looks for it (this mail has no head).
    EXPECT_EQ(lies(core::tempOrdner() + QStringLiteral("/Mail2.HTML")),
              "<meta charset=\"utf-8\">" +
                  (html.value(QStringLiteral("Mailinhalt")).toString() + QStringLiteral("\r\n")).toUtf8());
    // The first viewer still shows its mail.
    EXPECT_EQ(inhalt(v->Text4), QStringLiteral("Rechnung für März"));

    // Copies of the same row with only the direction changed: "Out" gives the wording for sent
    // mail, a null value a neutral caption without the leading blank. These two are viewers 3 and
    // 4, which is why the next one is titled 5.
    QVariantMap gesendet = text;
    gesendet[QStringLiteral("InOut")] = QStringLiteral("Out");
    EXPECT_EQ(u.oeffnen(QStringLiteral("MDI"), gesendet)->panel(1)->text(), QStringLiteral(" Mail gesendet am"));
    QVariantMap ohne = text;
    ohne[QStringLiteral("InOut")] = QVariant();
    EXPECT_EQ(u.oeffnen(QStringLiteral("MDI"), ohne)->panel(1)->text(), QStringLiteral("Mail empfangen"));

    // From the follow-up list: read from the archive by the mail's ID.
    core::globUebergabe = QStringLiteral("Wiedervorlage");
    // No row is handed over on this path: the host name "Wiedervorlage" makes the viewer look up
    // the mail by globDocID, so both globals have to be set before the window opens.
    core::globDocID = u.zeile(QStringLiteral("Unterlagen")).value(QStringLiteral("ID")).toDouble();
    ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("MailViewer")));
    auto* f =
        qobject_cast<mail::MailViewer*>(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().last()->widget());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Mail-Viewer - 5"));
    EXPECT_EQ(inhalt(f->Text4), QStringLiteral("Unterlagen"));
    EXPECT_EQ(inhalt(f->Text6), QStringLiteral("Anna; bernd@example.net"));
    EXPECT_TRUE(f->xpButton2->isVisible());
    EXPECT_EQ(f->MailID, 2);
    EXPECT_TRUE(f->WebBrowser1->toPlainText().contains(QStringLiteral("Anbei die Unterlagen")));
}

namespace {

// A local HTTP server whose request log the test reads.
class Webserver {
public:
    explicit Webserver(const QString& ordner) {
        // Port 0 lets the system pick a free port, so parallel runs do not collide. Without -u
        // Python would buffer the start line when writing to a pipe, and the port could not be
        // read.
        p_.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), ordner});
        // As long as the server takes to start on a busy machine.
        while (port_ == 0 && p_.state() != QProcess::NotRunning) {
            p_.waitForReadyRead(100);
            aus_ += p_.readAllStandardOutput();
            const int i = aus_.indexOf(" port ");
            // The marker " port " is six characters long, so the number starts at i + 6 and ends
            // at the next blank: "... port 8123 (http..." gives 8123. If the digits have not
            // arrived yet, toInt() gives 0 and the loop reads on.
            if (i >= 0) port_ = aus_.mid(i + 6).split(' ').value(0).toInt();
        }
    }
    ~Webserver() {
        p_.kill();
        p_.waitForFinished(2000);
    }
    int port() const { return port_; }
    // The request lines logged so far.
    QString log() {
        // http.server logs its requests on standard error. The wait lets QProcess collect what has
        // arrived, and err_ keeps adding up, so a call returns the log since the start and not
        // only the new lines.
        p_.waitForReadyRead(50);
        err_ += p_.readAllStandardError();
        return QString::fromUtf8(err_);
    }
    // Sends a bare HTTP/1.0 request over a plain socket. The result says that the server was
    // reached and the request went out whole; the status code is not looked at, so a path that
    // does not exist still counts as fetched.
    bool holen(const QByteArray& pfad) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        const QByteArray req = "GET " + pfad + " HTTP/1.0\r\n\r\n";
        ok = ok && ::send(s, req.constData(), static_cast<size_t>(req.size()), 0) == req.size();
        char puffer[256];
        // With HTTP/1.0 the server closes the connection after its answer, so recv() returning 0
        // marks the end. Reading up to there means the request has been dealt with before holen()
        // returns.
        while (ok && ::recv(s, puffer, sizeof puffer, 0) > 0) {}
        ::close(s);
        return ok;
    }

private:
    QProcess p_;
    QByteArray aus_, err_;
    int port_ = 0;
};

}  // namespace

TEST(MailViewerTest, HtmlOhneSkriptUndOhneFernladen) {
    Viewerumgebung u(false);
    Webserver web(u.pfad());
    ASSERT_GT(web.port(), 0);
    // The server answers and logs: a request would be seen.
    ASSERT_TRUE(web.holen("/kontrolle"));
    // The log line can arrive later than the answer. Waiting for it here means the control request
    // is already in the log when the GET lines are counted at the end.
    while (!web.log().contains(QStringLiteral("/kontrolle"))) {}
    QElapsedTimer t;

    const QString basis = QStringLiteral("http://127.0.0.1:%1/").arg(web.port());
    QVariantMap z = u.zeile(QStringLiteral("Grüße zum Prüfbericht"));
    // The body tries five ways to reach the server: style sheet, script, onload, image and frame.
    // They all use %1, and one arg() call replaces every occurrence, so each address leads to the
    // local server and a fetch would be logged there.
    z[QStringLiteral("Mailinhalt")] =
        QStringLiteral(
            "<html><head><link rel=\"stylesheet\" href=\"%1stil.css\">"
            "<script>document.write('Skript lief'); new Image().src='%1skript';</script></head>"
            "<body onload=\"location='%1onload'\"><p>Sichtbarer Text</p>"
            "<img src=\"%1bild.png\"><iframe src=\"%1rahmen\"></iframe></body></html>")
            .arg(basis);
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), z);
    ASSERT_NE(v, nullptr);
    // Loading and scripts would run from the event loop, after the window has opened. Letting it
    // turn for 600 ms gives a request the time to happen, so that its absence means something.
    t.restart();
    while (t.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString gezeigt = v->WebBrowser1->toPlainText();
    EXPECT_TRUE(gezeigt.contains(QStringLiteral("Sichtbarer Text")));
    EXPECT_FALSE(gezeigt.contains(QStringLiteral("Skript lief")));
    EXPECT_TRUE(v->WebBrowser1->abgelehnt().contains(QUrl(basis + QStringLiteral("bild.png"))));
    const QString log = web.log();
    // The single GET is the control request sent by the test itself. Anything above 1 came from
    // showing the mail, and the log is printed to show which address it was.
    EXPECT_EQ(log.count(QStringLiteral("GET ")), 1) << log.toStdString();
}

// Each header button carries a picture above its caption: the upper part of
// its grab holds the outlines and colours of a drawing, not only the
// button's own grey face.
TEST(MailViewerTest, KopfknoepfeZeigenBilder) {
    Viewerumgebung u(false);
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    ASSERT_NE(v, nullptr);
    // The saved picture is for looking at by eye; the checks below grab each button anew.
    const QImage fenster = v->grab().toImage();
    fenster.save(QStringLiteral("/tmp/mailviewer-knoepfe.png"));
    for (const char* name : {"xpButton1", "xpButton9", "xpButton10", "xpButton2"}) {
        SCOPED_TRACE(name);
        auto* b = finde<QPushButton>(v, QLatin1String(name));
        ASSERT_TRUE(b->isVisible());
        const QImage bild = b->grab().toImage();
        int gezeichnet = 0;
        // Looks at the upper 60 percent only, because the caption stands below, and leaves out a
        // margin of 4 pixels so that the button's border does not count. For a button 50 pixels
        // high these are the rows 4 to 29.
        for (int y = 4; y < bild.height() * 6 / 10; ++y)
            for (int x = 4; x < bild.width() - 4; ++x) {
                const QColor c = bild.pixelColor(x, y);
                // Counts dark pixels, which are outlines, and clearly coloured ones that are not
                // nearly black. A grey face of 192 has lightness 192 and saturation 0 and counts
                // for neither; pure blue has lightness 127 but saturation 255 and counts as
                // colour.
                if (c.lightness() < 90 || (c.hsvSaturation() > 80 && c.value() > 60)) ++gezeichnet;
            }
        EXPECT_GT(gezeichnet, 40);
    }
    // The one-line header boxes show their text, no scroll bar over it.
    for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Text6", "Text7"})
        EXPECT_FALSE(finde<QPlainTextEdit>(v, QLatin1String(name))->horizontalScrollBar()->isVisible()) << name;
    // Every caption of the window whole, in the window's own type.
    EXPECT_EQ(testhilfe::abgeschnitteneTexte(v).join(QLatin1Char('\n')).toStdString(), "");
}

// The parameter is extern_: false for attachments held in the archive's attachment database, true
// for those kept in a zip file beside it.
class MailViewerAnlagenTest : public ::testing::TestWithParam<bool> {};

// Takes one mail with six attachments through showing, opening, saving one, saving all and
// closing. The two kinds use different widgets, Grid1 with the xpButtons or lstZip with the cmdZip
// buttons, hence the two branches; opening and closing the panel is common to both.
TEST_P(MailViewerAnlagenTest, AnzeigenUndSpeichern) {
    const bool extern_ = GetParam();
    Viewerumgebung u(extern_);
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->xpButton2->isVisible());
    const QString ziel = u.datei(QStringLiteral("Ziel"));
    ASSERT_TRUE(QDir().mkpath(ziel));

    testhilfe::UiScript ui;
    klicke(v, QStringLiteral("xpButton2"));
    EXPECT_TRUE(v->Picture1->isVisible());
    EXPECT_TRUE(v->Picture3->isVisible());
    // The body gives way to the panel.
    EXPECT_LE(v->WebBrowser1->geometry().right(), v->Picture3->x());

    if (!extern_) {
        EXPECT_TRUE(v->Grid1->isVisible());
        EXPECT_FALSE(v->WebBrowser2->isVisible());
        ASSERT_EQ(v->Grid1->Rows(), 6);
        EXPECT_EQ(v->Grid1->Row(), 1);
        EXPECT_FALSE(v->Grid1->columnVisible(1));
        EXPECT_FALSE(v->Grid1->columnVisible(3));
        // The names alone, without a header naming the table's field.
        EXPECT_FALSE(v->Grid1->view()->horizontalHeader()->isVisible());
        EXPECT_EQ(v->Grid1->text(1, 2), QStringLiteral("C:\\Windows\\a.dll"));
        // Shown again, the attachments come from the connection the window holds.
        const long geoeffnet = dao::detail::opensOf(mail::anhangdatei(core::globDBDatei));
        klicke(v, QStringLiteral("xpButton2"));
        ASSERT_EQ(v->Grid1->Rows(), 6);
        EXPECT_EQ(dao::detail::opensOf(mail::anhangdatei(core::globDBDatei)), geoeffnet);

        v->Grid1->setRow(zeileMit(v->Grid1, QStringLiteral("daten.bin")));
        // Shown twice, the attachment reaches the opener twice, while Anlagenkopie still names the
        // path of the first call.
        klicke(v, QStringLiteral("xpButton3"));
        klicke(v, QStringLiteral("xpButton3"));
        ASSERT_EQ(u.geoeffnet.size(), 2);
        EXPECT_EQ(QFileInfo(u.geoeffnet[0]).fileName(), QStringLiteral("daten.bin"));
        EXPECT_EQ(lies(u.geoeffnet[0]), alleBytes());
        EXPECT_EQ(v->Anlagenkopie, u.geoeffnet[0]);
        EXPECT_TRUE(u.geoeffnet[0].startsWith(core::tempOrdner() + QLatin1Char('/')));
        // Octal modes: the copy can be read and written by its owner alone, and its folder entered
        // by its owner alone, since the temporary folder may be shared with other users.
        EXPECT_EQ(testhilfe::modus(u.geoeffnet[0]), 0600);
        EXPECT_EQ(testhilfe::modus(QFileInfo(u.geoeffnet[0]).path()), 0700);

        // A script is not handed to the desktop.
        v->Grid1->setRow(zeileMit(v->Grid1, QStringLiteral("../../x.sh")));
        ui.meldung(QStringLiteral("ist ein Programm oder Skript und wird nicht geöffnet"), 0,
                   QStringLiteral("Hinweis"));
        klicke(v, QStringLiteral("xpButton3"));
        // Still the two calls from before: the script produced the message and no third entry in
        // geoeffnet.
        EXPECT_EQ(u.geoeffnet.size(), 2);

        // A file the user chose in the save dialog, which asked before it is
        // replaced, is replaced: the attachment goes under exactly that name.
        const QString eine = ziel + QStringLiteral("/eine.bin");
        testhilfe::schreibe(eine, "meins");
        v->Grid1->setRow(zeileMit(v->Grid1, QStringLiteral("daten.bin")));
        ui.datei({eine});
        ui.meldung(QStringLiteral("Die Anlage wurde unter ") + ziel + QStringLiteral("/eine.bin gespeichert.  "), 0,
                   QStringLiteral("Hinweis"), vbInformation);
        klicke(v, QStringLiteral("xpButton4"));
        EXPECT_EQ(lies(eine), alleBytes());
        EXPECT_FALSE(QFileInfo::exists(ziel + QStringLiteral("/eine-1.bin")));
        // The dialog is offered the attachment's own name, although the user then picked another.
        EXPECT_EQ(ui.dateiDialoge().back().dateiname, QStringLiteral("daten.bin"));

        const QString alle = ziel + QStringLiteral("/alle");
        ASSERT_TRUE(QDir().mkpath(alle));
        // Here the user chose only a folder and was not asked about this file, so it must survive.
        // The attachment of the same name has to step aside to daten-1.bin.
        testhilfe::schreibe(alle + QStringLiteral("/daten.bin"), "meins");
        ui.datei({alle});
        ui.meldung(QStringLiteral("Alle Anlagen wurden im Verzeichnis ") + alle + QStringLiteral(" gespeichert.  "), 0,
                   QStringLiteral("Hinweis"), vbInformation);
        klicke(v, QStringLiteral("xpButton6"));
        EXPECT_EQ(ui.dateiDialoge().back().titel, QStringLiteral("Verzeichnis zur Speicherung auswählen"));
        QStringList namen = QDir(alle).entryList(QDir::Files);
        // entryList() orders names by its own rules; sort() compares character codes. So the
        // capital P stands before the small letters, and "daten-1.bin" before "daten.bin", since
        // '-' has a lower code than '.'.
        namen.sort();
        // Seven files come from six attachments and the one that was there before. Of a stored
        // name only the last part is used: "C:\Windows\a.dll" arrives as a.dll and "../../x.sh" as
        // x.sh.
        EXPECT_EQ(namen, (QStringList{QStringLiteral("Prüfbericht Ä.txt"), "a.dll", "daten-1.bin", "daten.bin",
                                      "rechnung-1.pdf", "rechnung.pdf", "x.sh"}));
        EXPECT_EQ(lies(alle + QStringLiteral("/daten.bin")), QByteArray("meins"));
        EXPECT_EQ(lies(alle + QStringLiteral("/daten-1.bin")), alleBytes());
        // Two attachments of one name both arrive whole: the rows stand last attachment first.
        EXPECT_EQ(lies(alle + QStringLiteral("/rechnung.pdf")), QByteArray("%PDF-1.4 zweite"));
        EXPECT_EQ(lies(alle + QStringLiteral("/rechnung-1.pdf")), QByteArray("%PDF-1.4 erste"));
        EXPECT_EQ(lies(alle + QStringLiteral("/x.sh")), QByteArray("#!/bin/sh\necho boom\n"));
        // Joined unchanged to Ziel/alle, the stored name "../../x.sh" would lead two folders up,
        // to exactly this place.
        EXPECT_FALSE(QFileInfo::exists(u.datei(QStringLiteral("x.sh"))));
    } else {
        EXPECT_FALSE(v->Grid1->isVisible());
        EXPECT_FALSE(v->sevFrame1->isVisible());
        EXPECT_TRUE(v->WebBrowser2->isVisible());
        ASSERT_EQ(v->lstZip->count(), 6);
        // QListWidget counts its rows from 0, unlike the grid, so row 5 is the last of the six
        // entries.
        v->lstZip->setCurrentRow(5);
        EXPECT_EQ(v->lstZip->currentItem()->text(), QStringLiteral("daten.bin"));
        klicke(v, QStringLiteral("cmdZipOeffnen"));
        ASSERT_EQ(u.geoeffnet.size(), 1);
        EXPECT_EQ(lies(u.geoeffnet[0]), alleBytes());
        const QString eine = ziel + QStringLiteral("/aus-zip.bin");
        testhilfe::schreibe(eine, "meins");
        ui.datei({eine});
        ui.meldung(QStringLiteral("Die Anlage wurde unter ") + eine + QStringLiteral(" gespeichert.  "));
        klicke(v, QStringLiteral("cmdZipSpeichern"));
        EXPECT_EQ(lies(eine), alleBytes());
        EXPECT_FALSE(QFileInfo::exists(ziel + QStringLiteral("/aus-zip-1.bin")));
        // Two attachments of this mail share the name rechnung.pdf and differ in content. The
        // chosen row has to decide which one is written, and row 3 is the one holding "erste".
        v->lstZip->setCurrentRow(3);
        const QString zweite = ziel + QStringLiteral("/zweite.pdf");
        ui.datei({zweite});
        ui.meldung(QStringLiteral("gespeichert"));
        klicke(v, QStringLiteral("cmdZipSpeichern"));
        EXPECT_EQ(lies(zweite), QByteArray("%PDF-1.4 erste"));

        // The medium is gone.
        ASSERT_TRUE(QFile::remove(u.datei(QStringLiteral("Ablage/POST/1/2.zip"))));
        ui.meldung(QStringLiteral("Die extern gespeicherten Anlagen wurden nicht gefunden!\r\nBitte legen Sie den "
                                  "richtigen Datenträger ein."),
                   0, QStringLiteral("Anlagen nicht gefunden"), vbExclamation);
        // The panel is open at this point. Failing to find the zip must also take it away, so that
        // no list stays on show whose files can no longer be read.
        klicke(v, QStringLiteral("xpButton2"));
        EXPECT_FALSE(v->Picture1->isVisible());
        EXPECT_FALSE(v->Picture3->isVisible());
    }
    klicke(v, QStringLiteral("xpButton5"));
    EXPECT_FALSE(v->Picture1->isVisible());
    // Read before closing, because the viewer and its members may be gone afterwards. The
    // emptiness check keeps the later "does not exist" from passing on an empty path.
    const QString kopie = v->Anlagenkopie;
    ASSERT_FALSE(kopie.isEmpty());
    v->parentWidget()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(kopie));
    // Every display copy of the window goes with it, not only the last one.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(kopie).path()));
    // Closing clears the window's own display copies only; what the user saved to a folder of his
    // choice stays.
    EXPECT_EQ(lies(ziel + (extern_ ? QStringLiteral("/aus-zip.bin") : QStringLiteral("/eine.bin"))), alleBytes());
}

INSTANTIATE_TEST_SUITE_P(MailArten, MailViewerAnlagenTest, ::testing::Values(false, true));

TEST(MailViewerTest, OhneAnlagenzeilenEineMeldung) {
    Viewerumgebung u(false);
    QVariantMap z = u.zeile(QStringLiteral("Rechnung für März"));
    // The row claims three attachments while the archive holds none for this mail. The button
    // follows the count in the row, so it appears; the message comes once the attachments
    // themselves are looked for.
    z[QStringLiteral("Anlagen")] = 3;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), z);
    EXPECT_TRUE(v->xpButton2->isVisible());
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Zu dieser Mail sind keine Anlagen vorhanden.  "), 0, QStringLiteral("Information"),
               vbInformation);
    klicke(v, QStringLiteral("xpButton2"));
    EXPECT_FALSE(v->Picture1->isVisible());
}

// The parameter is extern_ again. It decides the database type and the store root that a follow-up
// entry has to carry.
class MailViewerWiedervorlageTest : public ::testing::TestWithParam<bool> {};

// The window keeps its archive: choosing another one changes nothing it
// reads or writes.
TEST_P(MailViewerWiedervorlageTest, EigenesArchivUndEintrag) {
    const bool extern_ = GetParam();
    Viewerumgebung u(extern_);
    const QString dbDatei = core::globDBDatei;
    const QString wurzel = core::globAblageLaufwerk;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    // From here the globals describe another archive that does not exist, and document 77. If the
    // viewer read one of them after opening, the attachments would not show or the stored entry
    // would differ from the expected one.
    core::globDBDatei = u.datei(QStringLiteral("Anders/ANDERS.mdb"));
    core::globDBName = QStringLiteral("ANDERS");
    core::globDatenbanktyp = QStringLiteral("Normal");
    core::globAblageLaufwerk = QStringLiteral("/nirgends/");
    core::globDocID = 77;

    testhilfe::UiScript ui;
    klicke(v, QStringLiteral("xpButton2"));
    EXPECT_TRUE(v->Picture1->isVisible());

    klicke(v, QStringLiteral("xpButton10"));
    EXPECT_TRUE(v->Picture4->isVisible());
    v->Text8->setText(QStringLiteral("Rückruf"));
    // Picking a day is what stores the entry and closes the panel; there is no separate save step.
    // The first day lies in the past and the second entry has no keyword, and both are accepted.
    emit v->Kalender->clicked(QDate(2004, 1, 2));
    EXPECT_FALSE(v->Picture4->isVisible());
    klicke(v, QStringLiteral("xpButton10"));
    v->Text8->clear();
    emit v->Kalender->clicked(QDate(2031, 5, 6));

    dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), core::archivkennwort());
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Wiedervorlage"), dao::dbOpenSnapshot);
    // Each record is flattened to one string, so a single comparison covers date, fields and
    // number of entries. For an internal archive the first reads "02.01.2004|Rückruf|", the
    // database path, then "|POST|2||1|MAIL|Mail| ": empty notes leave the double bar, and the
    // store root is one blank.
    QStringList zeilen;
    while (!rs.eof()) {
        QStringList f;
        for (const char* n : {"Stichwort", "DBDatei", "DBName", "DocID", "Notizen", "Blattzahl", "Erweiterung",
                              "Datenbanktyp", "Ablagelaufwerk"})
            f << rs.value(QLatin1String(n)).toString();
        zeilen << platform::text::datumText(rs.value(QStringLiteral("Vorlagedatum")).toDateTime().date()) +
                      QLatin1Char('|') + f.join(QLatin1Char('|'));
        rs.moveNext();
    }
    // The store root is a folder here, and stored whole.
    if (extern_) {
        // Makes sure the root is long enough for a shortened copy in the database to be noticed in
        // the comparison below.
        ASSERT_GT(wurzel.size(), 5);
    }
    const QString rest = QLatin1Char('|') + dbDatei + QStringLiteral("|POST|2||1|MAIL|") +
                         (extern_ ? QStringLiteral("MailExtern|") + wurzel : QStringLiteral("Mail| "));
    EXPECT_EQ(zeilen, (QStringList{QStringLiteral("02.01.2004|Rückruf") + rest, QStringLiteral("06.05.2031|") + rest}));
    // The process-wide root stays as the chooser left it.
    EXPECT_EQ(core::globAblageLaufwerk, QStringLiteral("/nirgends/"));

    // The follow-up list opens the entry again with the stored root.
    core::globUebergabe = QStringLiteral("Wiedervorlage");
    // Sets the globals from the stored values, as the follow-up list would, before opening. The
    // root passes through ablagelaufwerkAusEintrag(), which gets the single blank for an archive
    // without an external store.
    core::globDBDatei = dbDatei;
    core::globDBName = QStringLiteral("POST");
    core::globDatenbanktyp = extern_ ? QStringLiteral("MailExtern") : QStringLiteral("Mail");
    core::globAblageLaufwerk = core::ablagelaufwerkAusEintrag(extern_ ? wurzel : QStringLiteral(" "));
    core::globDocID = 2;
    ASSERT_TRUE(core::Fenster_oeffnen(QStringLiteral("MailViewer")));
    auto* w =
        qobject_cast<mail::MailViewer*>(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().last()->widget());
    klicke(w, QStringLiteral("xpButton2"));
    EXPECT_TRUE(w->Picture1->isVisible());
    EXPECT_EQ(extern_ ? w->lstZip->count() : static_cast<int>(w->Grid1->Rows()), 6);
}

INSTANTIATE_TEST_SUITE_P(MailArten, MailViewerWiedervorlageTest, ::testing::Values(false, true));

TEST(MailViewerTest, WiedervorlagefehlerWirdGemeldet) {
    Viewerumgebung u(false);
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    // A folder where the database should be.
    ASSERT_TRUE(QDir().mkpath(core::wiedervorlageMdb()));
    testhilfe::UiScript ui;
    // A folder cannot be opened as a database, so storing the entry fails. The error has to be
    // shown, and the panel stays open afterwards so that the input is not lost.
    ui.meldung(QStringLiteral("Beschreibung: "), 0, QStringLiteral("Fehler"), vbCritical);
    klicke(v, QStringLiteral("xpButton10"));
    emit v->Kalender->clicked(QDate(2030, 1, 1));
    EXPECT_TRUE(v->Picture4->isVisible());
}

TEST(MailViewerTest, TrennerAlsEinzigerWert) {
    Viewerumgebung u(false);
    const QString ini = core::archivIni();
    // Not set, 0, or a value that fits no 32-bit number: three quarters of the width.
    for (const QString& wert : {QString(), QStringLiteral(" 0"), QStringLiteral(" 99999999999")}) {
        // Starts each round without an entry, because closing the viewer of the round before
        // writes its divider position into this section.
        platform::profile::DeleteProfileSection(QStringLiteral("frmMDI"), ini);
        // A null QString stands for "not set" and leaves the key out altogether, which is a
        // different case from a written 0.
        if (!wert.isNull())
            platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("MailTrenner"), wert,
                                                         ini);
        // Clears the position remembered in the process, so that the next viewer has to go by the
        // ini file.
        core::globMailTrenner = 0;
        mail::MailViewer* n = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
        const int aussen = pixelZuTwips(n->parentWidget()->width());
        // The position is worked out in twips and only then turned into pixels, so the test
        // follows the same steps to get the same rounding. An outer width of 16000 twips, for
        // example, puts the divider at 12000.
        EXPECT_EQ(n->Picture3->x(), twipsZuPixel(static_cast<int>(std::lround(aussen / 100.0 * 75.0))))
            << wert.toStdString();
        n->parentWidget()->close();
        QCoreApplication::processEvents();
    }
    platform::profile::DeleteProfileSection(QStringLiteral("frmMDI"), ini);
    core::globMailTrenner = 0;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));

    // Dragged with the mouse: origin without a button, then with the left one.
    auto ziehen = [&](Qt::MouseButtons knoepfe, int x) {
        // A move event names no button as its cause; the buttons held down travel separately in
        // knoepfe. sendEvent() delivers at once, so the divider has moved when the call returns.
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), v->Picture3->mapToGlobal(QPointF(x, 5)), Qt::NoButton, knoepfe,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(v->Picture3, &e);
    };
    const int vorher = v->Picture3->x();
    const int oben = v->Picture3->y();
    ziehen(Qt::NoButton, 3);
    // The move without a button set the origin at x = 3. Now x is 3 - 200 = -197, a distance of
    // -200, and the divider follows by just that much, sideways only.
    ziehen(Qt::LeftButton, 3 - 200);
    EXPECT_EQ(v->Picture3->x(), vorher - 200);
    EXPECT_EQ(v->Picture3->y(), oben);
    // Taken before closing, since the viewer does not outlive it. The same number must turn up in
    // the ini file and place the divider of the next viewer.
    const int twips = v->trennerTwips();
    v->parentWidget()->move(40, 30);
    v->parentWidget()->close();
    QCoreApplication::processEvents();
    // MailTrenner has to be the one key in the section: closing the viewer must not leave other
    // values there.
    EXPECT_EQ(platform::profile::ProfileKeyNames(QStringLiteral("frmMDI"), ini), QStringList{"MailTrenner"});
    EXPECT_EQ(
        platform::profile::GetPrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("MailTrenner"), {}, ini),
        QString::number(twips));
    // With the remembered value cleared, the next viewer can get its divider only from the ini
    // file, so this checks the way through the file.
    core::globMailTrenner = 0;
    mail::MailViewer* w = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    EXPECT_EQ(w->Picture3->x(), twipsZuPixel(twips));
    // The placement of [MailViewer] comes back with it.
    EXPECT_EQ(w->parentWidget()->pos(), QPoint(40, 30));
}

TEST(MailViewerTest, WeiterleitenNurMitRecht) {
    Viewerumgebung u(false);
    long nr = 0;
    bool html = false;
    QString betreff;
    int geoeffnet = 0;
    // Stands in for the window that writes mails. It copies the handed-over values at the moment
    // of opening, and geoeffnet tells whether it was opened at all.
    core::Fenster_registrieren(QStringLiteral("Mailversand2"), [&] {
        ++geoeffnet;
        nr = mail::globWeiterleitung.globUebergabeNr;
        html = mail::globWeiterleitung.globMailIstHTML;
        betreff = mail::globWeiterleitung.betreff;
        return true;
    });
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    core::globRechtMail = false;
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."), 0,
                   QStringLiteral("User-Status"), vbInformation);
        klicke(v, QStringLiteral("xpButton9"));
    }
    EXPECT_EQ(geoeffnet, 0);
    core::globRechtMail = true;
    klicke(v, QStringLiteral("xpButton9"));
    // The right is process-wide and is taken back before the checks, so a failing one does not
    // leave it set for later tests.
    core::globRechtMail = false;
    EXPECT_EQ(geoeffnet, 1);
    EXPECT_EQ(nr, 2);
    EXPECT_TRUE(html);
    EXPECT_EQ(betreff, QStringLiteral("WG: Unterlagen"));
    // The hand-over also names the viewer it came from, by the number in its title.
    EXPECT_EQ(mail::globWeiterleitung.viewerNummer, v->nummer());
}

TEST(MailViewerTest, StichwortAusSchnelltexten) {
    Viewerumgebung u(false);
    {
        // The inner block closes this connection before the dialog reads the quick texts from the
        // same database.
        dao::Database db = dao::openDatabase(core::verwaltungMdb(), testarchiv::kKennwort);
        db.execute(QStringLiteral("INSERT INTO Texterfassung (Texteintrag, Favorit) VALUES (?, ?)"),
                   {QStringLiteral("Rückruf Kunde"), QStringLiteral("0")});
    }
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    klicke(v, QStringLiteral("xpButton10"));
    v->Text8->setText(QStringLiteral("alt"));
    testhilfe::UiScript ui;
    // The handler runs while the double click is still in progress, because the dialog is modal.
    // First it is left by xpButton3, which keeps the old keyword; the second time xpButton2 takes
    // over the selected row.
    ui.dialog(QStringLiteral("Texterfassung"), [](QDialog& d) {
        EXPECT_EQ(finde<QLineEdit>(&d, QStringLiteral("Text1"))->text(), QStringLiteral("alt"));
        klicke(&d, QStringLiteral("xpButton3"));
    });
    QTest::mouseDClick(v->Text8, Qt::LeftButton);
    EXPECT_EQ(v->Text8->text(), QStringLiteral("alt"));
    ui.dialog(QStringLiteral("Texterfassung"), [](QDialog& d) {
        finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"))->setRow(1);
        klicke(&d, QStringLiteral("xpButton2"));
    });
    QTest::mouseDClick(v->Text8, Qt::LeftButton);
    EXPECT_EQ(v->Text8->text(), QStringLiteral("Rückruf Kunde"));
}

TEST(MailViewerTest, AnlagenAufSchreibgeschuetztemArchiv) {
    Viewerumgebung u(false);
    const QString dat = mail::anhangdatei(core::globDBDatei);
    const QByteArray vorher = lies(dat);
    core::globSchreibgeschuetzt = true;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    // The flag is set only while the window opens. The viewer has to keep that state for itself,
    // since its attachment file is first opened by the click that follows.
    core::globSchreibgeschuetzt = false;
    klicke(v, QStringLiteral("xpButton2"));
    ASSERT_EQ(v->Grid1->Rows(), 6);
    v->Grid1->setRow(zeileMit(v->Grid1, QStringLiteral("daten.bin")));
    klicke(v, QStringLiteral("xpButton3"));
    ASSERT_EQ(u.geoeffnet.size(), 1);
    EXPECT_EQ(lies(u.geoeffnet[0]), alleBytes());
    EXPECT_EQ(lies(dat), vorher);
    // Held open read-only, it keeps no lock that would stop a desk that may
    // write: that desk's save goes through beside it.
    dao::setBusyTimeout(50);
    // With the short timeout a lock still held by the viewer shows up as an error quickly. The
    // database object lives inside the lambda, so it is closed again before the file is read for
    // comparison.
    EXPECT_EQ(testhilfe::fehlerVon([&] {
                  dao::Database db = dao::openDatabase(dat, testarchiv::kKennwort);
                  db.execute(QStringLiteral("INSERT INTO Anhang (AID) VALUES (1)"));
              }),
              0);
    dao::setBusyTimeout(3000);
    // Taken after the other desk's insert: closing the viewer must leave that change as it is and
    // add nothing to it.
    const QByteArray daneben = lies(dat);
    v->parentWidget()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(lies(dat), daneben);
}

namespace {

// The parent of a viewer inside the MDI area is its frame window. The QPointer becomes null when
// that window is deleted, so a test can ask about it after closing.
QPointer<QMdiSubWindow> rahmenVon(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

}  // namespace

// Escape closes the viewer from whichever box has the focus: the body (text
// or HTML) and each header box; in the follow-up panel it closes the panel.
TEST(MailViewerTest, EscapeSchliesstAusJedemFeld) {
    Viewerumgebung u(false);
    // Pairs a box with a mail that makes it visible: Text5 needs a text mail and WebBrowser1 an
    // HTML mail, since the viewer shows just one of the two.
    struct Fall {
        const char* feld;
        const char* betreff;
    } faelle[] = {
        {"Text5", "Rechnung für März"}, {"WebBrowser1", "Grüße zum Prüfbericht"}, {"Text1", "Rechnung für März"},
        {"Text2", "Rechnung für März"}, {"Text4", "Grüße zum Prüfbericht"},       {"Text3", "Rechnung für März"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.feld);
        mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QString::fromUtf8(f.betreff)));
        ASSERT_NE(v, nullptr);
        QPointer<QMdiSubWindow> sub = rahmenVon(v);
        ASSERT_TRUE(sub);
        auto* feld = finde<QWidget>(v, QString::fromLatin1(f.feld));
        ASSERT_TRUE(feld->isVisible());
        feld->setFocus();
        QTest::keyClick(feld, Qt::Key_Escape);
        // No event loop runs inside the test, so a pending deleteLater() has to be carried out
        // here; processEvents() alone would not do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(sub && sub->isVisible());
    }
    EXPECT_TRUE(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().isEmpty());

    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    ASSERT_NE(v, nullptr);
    // Shown directly and without a keyword, so there is nothing to lose: Escape closes the panel
    // with no question, and the viewer stays.
    v->Picture4->setVisible(true);
    QTest::keyClick(v->Text8, Qt::Key_Escape);
    EXPECT_FALSE(v->Picture4->isVisible());
    EXPECT_TRUE(v->isVisible());

    // A follow-up keyword typed and not yet given its day: Escape asks, in
    // the panel and outside it; "Nein" keeps the panel with the keyword.
    const QString frage = QStringLiteral("Wollen Sie die Eingaben verwerfen?");
    klicke(v, QStringLiteral("xpButton10"));
    ASSERT_TRUE(v->Picture4->isVisible());
    QTest::keyClicks(v->Text8, QStringLiteral("Anruf"));
    // Both boxes lead to the same question, Text8 inside the panel and Text4 in the header. The
    // answer is "Nein" each time, so the second round starts from the same state as the first.
    for (QWidget* w : std::initializer_list<QWidget*>{v->Text8, v->Text4}) {
        SCOPED_TRACE(w->objectName().toStdString());
        testhilfe::UiScript ui;
        ui.meldung(frage, vbNo, QStringLiteral("Wichtige Frage"), vbQuestion);
        QTest::keyClick(w, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ui.offen());
        ASSERT_FALSE(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(v->Picture4->isVisible());
        EXPECT_EQ(v->Text8->text(), QStringLiteral("Anruf"));
    }
    {
        testhilfe::UiScript ui;
        ui.meldung(frage, vbYes);
        // Pressed in a header box and answered with "Ja", Escape closes the whole viewer and not
        // just the panel.
        QTest::keyClick(v->Text4, Qt::Key_Escape);
        EXPECT_FALSE(ui.offen());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().isEmpty());
    // No day was picked, so no entry was stored and not even the follow-up database has been
    // created.
    EXPECT_FALSE(QFile::exists(core::wiedervorlageMdb()));
}

// A mail viewer opened from the floating hit list opens beside what a user
// reads and clicks there (its captions, rows and buttons), inside the work
// area, as the document viewer does; not over the list's columns at the
// work area's top left. Run under a window manager as well.
TEST(FenstermanagerMailPlatz, ViewerNebenDenTrefferzeilenUndKnoepfen) {
    Viewerumgebung u(false);
    search::Fenster_anmelden();
    // These settings are process-wide and influence the hit list, so they are given fixed values
    // here and do not depend on which tests ran before.
    core::globVorschau = 0;
    core::globMaxTreffer = 0;
    archives::globAenderungsmodus = false;
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    ASSERT_NO_FATAL_FAILURE(testhilfe::arbeitsflaecheBereiten(mdi));
    const QString sql = QStringLiteral("SELECT * FROM Archivdaten ORDER BY ID");
    search::Suchauftrag_setzen({sql, sql, {}, false});
    search::Trefferliste* t = search::Trefferliste_laden();
    ASSERT_NE(t, nullptr);
    search::Trefferliste_zeigen(*t);
    QCoreApplication::processEvents();
    ASSERT_EQ(t->grid()->Rows(), 4);

    QWidget* flaeche = mdi->mdiArea()->viewport();
    // The areas are measured before the viewer opens and in the coordinates of the MDI viewport,
    // the same ones sub->geometry() uses, so the rectangles can be compared directly.
    QList<QRect> frei = testhilfe::gelesenAufDerListe(t, flaeche);
    const QList<QRect> knoepfe = testhilfe::knoepfeDerListe(t, flaeche);
    frei << knoepfe;
    // With no buttons found the overlap check would have nothing to compare and would pass for
    // nothing.
    ASSERT_GE(knoepfe.size(), 3);

    t->grid()->setRow(1);
    klicke(t, QStringLiteral("xpButton2"));
    QCoreApplication::processEvents();
    QMdiSubWindow* sub = nullptr;
    // Searches by widget type instead of taking the last window, because the MDI area can hold
    // other windows besides the viewer.
    for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
        if (qobject_cast<mail::MailViewer*>(s->widget())) sub = s;
    ASSERT_NE(sub, nullptr);
    const QRect r = sub->geometry();
    // Both conditions are needed: a viewer pushed out of the work area would overlap nothing and
    // still be of no use.
    EXPECT_TRUE(flaeche->rect().contains(r));
    for (const QRect& f : frei)
        EXPECT_FALSE(r.intersects(f)) << "frei " << f.x() << "," << f.y() << " " << f.width() << "x" << f.height()
                                      << ", Viewer " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    // At least half its designed size.
    auto* v = qobject_cast<mail::MailViewer*>(sub->widget());
    EXPECT_GE(v->width(), v->minimumSizeHint().width() / 2);
    mdi->grab().save(QStringLiteral("/tmp/platz_mailviewer.png"));
    search::Trefferliste_schliessen();
}

// A text mail of a million lines: the window answers while its text fills
// (a timer of the window's thread ticks and finds the text not yet all
// there), the text is whole at the end, and Escape closes the window in
// the middle of it.
TEST(MailViewerTest, LangerTextFuelltBeiAntwortendemFenster) {
    Viewerumgebung u(false);
    QString text;
    // The longest line, "Zeile 999999" with its line break, has 13 characters, so 14 for each of
    // the million lines is enough to build the text without reallocating.
    text.reserve(14 * 1000000);
    for (int i = 0; i < 1000000; ++i) text += QStringLiteral("Zeile %1\n").arg(i);
    QVariantMap z = u.zeile(QStringLiteral("Rechnung für März"));
    z[QStringLiteral("Mailinhalt")] = text;
    z[QStringLiteral("MailTyp")] = QStringLiteral("TEXT");

    QPointer<mail::MailViewer> v;
    int waehrendDesFuellens = 0;
    QTimer uhr;
    QObject::connect(&uhr, &QTimer::timeout, [&] {
        // v is still null while oeffnen() runs, so ticks during that time do not count. What
        // counts is a tick after opening with the text still incomplete.
        if (v && !v->textGefuellt()) ++waehrendDesFuellens;
    });
    // An interval of 0 fires whenever the event loop gets its turn. If the text were filled in one
    // go, the loop would not turn until the end and the counter would stay at 0.
    uhr.start(0);
    v = u.oeffnen(QStringLiteral("MDI"), z);
    ASSERT_TRUE(v);
    // The full text can be had from Textinhalt() at once, whether or not the text box has caught
    // up.
    EXPECT_EQ(v->Textinhalt(), text);
    // As long as the machine takes; the test's own time-out ends a hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->textGefuellt(); }, 600000));
    EXPECT_GT(waehrendDesFuellens, 0);
    // Every line break starts a new block, so a million lines ending in a break make a million
    // blocks and one empty block after the last.
    EXPECT_EQ(v->Text5->blockCount(), 1000001);
    EXPECT_EQ(v->Text5->toPlainText(), text);
    v->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    v = u.oeffnen(QStringLiteral("MDI"), z);
    ASSERT_TRUE(v);
    QPointer<QMdiSubWindow> sub = rahmenVon(v);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waehrendDesFuellens > 1; }, 600000));
    // Escape must arrive while text is still missing; with the filling already done the rest would
    // not test the interruption.
    ASSERT_FALSE(v->textGefuellt());
    v->Text5->setFocus();
    QTest::keyClick(v->Text5, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sub);
    EXPECT_FALSE(v);
    // What was still to fill goes with the window.
    QCoreApplication::processEvents();
}

// At the viewer's given size of 1082 x 420 and maximised, the attachment
// panel's commands and the follow-up panel with its whole calendar lie
// inside the window above its status line; the calendar is as tall as
// designed again once there is room.
TEST(MailViewerTest, PanelsPassenInDasFenster) {
    Viewerumgebung u(false);
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    ASSERT_NE(v, nullptr);
    QMdiSubWindow* sub = rahmenVon(v);
    // The calendar's height as designed, taken before any resizing; in the maximised window it has
    // to be back at this value.
    const int voll = v->Kalender->height();
    // Maps the widget into the viewer's coordinates, as it may sit inside a panel. QRect::right()
    // and bottom() name the last pixel inside: a widget 100 wide at x = 0 has right() 99, hence
    // the - 1 on the limits.
    const auto innen = [&](QWidget* w) {
        const QRect r(w->mapTo(v, QPoint(0, 0)), w->size());
        EXPECT_TRUE(w->isVisible()) << qPrintable(w->objectName());
        EXPECT_GE(r.top(), 0) << qPrintable(w->objectName());
        EXPECT_GE(r.left(), 0) << qPrintable(w->objectName());
        EXPECT_LE(r.right(), v->width() - 1) << qPrintable(w->objectName());
        EXPECT_LE(r.bottom(), v->StatusBar1->y() - 1) << qPrintable(w->objectName()) << " " << r.bottom();
    };
    for (const bool gross : {false, true}) {
        SCOPED_TRACE(gross ? "maximiert" : "1082 x 420");
        if (gross) {
            // A maximised subwindow fills the MDI area and no more, so the frame has to grow first
            // to give the calendar its room.
            mainwindow::frmMDI_instanz()->resize(1600, 1000);
            sub->showMaximized();
        } else {
            sub->resize(1082, 420);
        }
        QCoreApplication::processEvents();
        // Opened at the small size, the panel stays open while the window is maximised.
        if (!gross) klicke(v, QStringLiteral("xpButton2"));
        ASSERT_TRUE(v->Picture1->isVisible());
        // The body gives way to it.
        const QWidget* body = v->HTMLModus ? static_cast<QWidget*>(v->WebBrowser1) : v->Text5;
        EXPECT_LE(body->geometry().right(), v->Picture3->x());
        for (QWidget* w :
             {static_cast<QWidget*>(v->Grid1), static_cast<QWidget*>(v->xpButton3), static_cast<QWidget*>(v->xpButton4),
              static_cast<QWidget*>(v->xpButton6), static_cast<QWidget*>(v->xpButton5)})
            innen(w);
        // The list shows at least a row.
        EXPECT_GE(v->Grid1->height(), v->Grid1->view()->verticalHeader()->defaultSectionSize());
        klicke(v, QStringLiteral("xpButton10"));
        innen(v->Picture4);
        EXPECT_LE(v->Kalender->geometry().bottom(), v->Picture4->height() - 1);
        if (gross) {
            EXPECT_EQ(v->Kalender->height(), voll);
        }
        // Its last row of days takes a click.
        const QPoint letzte = v->Kalender->mapTo(v, QPoint(v->Kalender->width() / 2, v->Kalender->height() - 4));
        // Asks which widget lies 4 pixels above the calendar's lower edge, at half its width. It
        // must belong to the calendar; if the edge were cut off or covered, there would be no
        // widget or a foreign one.
        EXPECT_EQ(v->childAt(letzte) ? v->childAt(letzte)->window() : nullptr, v->window());
        EXPECT_TRUE(v->Kalender->isAncestorOf(v->childAt(letzte)));
        // The button toggles the panel. Closing it here lets the click in the next round open it
        // again.
        klicke(v, QStringLiteral("xpButton10"));
    }
}

// An attachment of a type no program of the desktop opens, double-clicked
// in the list or shown by its button: the viewer says so and offers to save
// it; saved, it is written as stored.
TEST(MailViewerTest, AnlageOhneProgrammWirdZumSpeichernAngeboten) {
    Viewerumgebung u(false);
    // Replaces the recording opener of the environment; false tells the viewer that no program
    // took the file. The environment's destructor removes this one too.
    platform::shell::setzeOeffner([](const QUrl&) { return false; });
    mail::MailViewer* v = u.oeffnen(QStringLiteral("MDI"), u.zeile(QStringLiteral("Unterlagen")));
    ASSERT_NE(v, nullptr);
    klicke(v, QStringLiteral("xpButton2"));
    QTableView* liste = v->Grid1->view();
    // Grid rows and columns count from 1, those of the Qt model from 0: column 2 with the names
    // becomes 1, and a grid row 6 would become 5.
    const QModelIndex daten =
        liste->model()->index(static_cast<int>(zeileMit(v->Grid1, QStringLiteral("daten.bin"))) - 1, 1);
    // visualRect() gives a place in the viewport only for a row that is scrolled into view, and
    // the clicks below need a point that can be hit.
    liste->scrollTo(daten);
    const QRect zelle = liste->visualRect(daten);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, zelle.center());
    const QString ziel = u.datei(QStringLiteral("daten.bin"));
    testhilfe::UiScript ui;
    // Three dialogs follow from one double click: the offer to save, the file dialog and the
    // confirmation. They are queued in this order beforehand, because the click returns only after
    // the last one.
    ui.meldung(QStringLiteral("Es ist kein Programm eingerichtet, das die Anlage daten.bin öffnen kann.\r\n"
                              "Wollen Sie die Anlage speichern?"),
               vbYes, QStringLiteral("Hinweis"), vbExclamation);
    ui.datei({ziel});
    ui.meldung(QStringLiteral("Die Anlage wurde unter ") + ziel + QStringLiteral(" gespeichert.  "));
    QTest::mouseDClick(liste->viewport(), Qt::LeftButton, {}, zelle.center());
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(lies(ziel), alleBytes());
    // Declined, nothing more is asked.
    ui.meldung(QStringLiteral("Es ist kein Programm eingerichtet"), vbNo);
    klicke(v, QStringLiteral("xpButton3"));
    EXPECT_FALSE(ui.offen());
}
