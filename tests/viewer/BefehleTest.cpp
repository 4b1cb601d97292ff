// The viewer's commands that move the document out of the window or play
// it: clipboard, mail hand-over, its own application, the inbox copy and
// the media buttons.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSlider>
#include <QTimer>
#include <QUrl>

#include "core/Einstellungen.h"
#include "core/MMedia.h"
#include "core/Session.h"
#include "platform/documents/Pdf.h"
#include "platform/imaging/BildControl.h"
#include "platform/shell/Shell.h"
#include "viewer/ViewerFixture.h"

using namespace viewertest;
using platform::imaging::BildControl;
using viewer::BildViewer;
using namespace platform::ui;

namespace {

// Most tests here store a document, open it in a viewer and trigger tool bar actions by number
// through `knopf(n)->trigger()`, then check what left the window: the clipboard, the mail globals,
// a file in the inbox or a call to the opener. The fixture swaps the shell's opener for a lambda
// that records path and content, so no application has to start. A message is queued in a
// `UiScript` before the click that raises it. `ViewerPostkorb` needs no viewer and calls the
// naming and copying functions directly.
class ViewerBefehle : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        archivMitPostkorb();
        // Stands in for the system's opener. It reads the file during the call, so a test can
        // still tell what was handed over if the file changes or goes later. Returning true
        // reports the opening as successful.
        platform::shell::setzeOeffner([this](const QUrl& u) {
            geoeffnet << u.toLocalFile();
            inhaltBeimOeffnen << testhilfe::lies(u.toLocalFile());
            return true;
        });
    }
    void TearDown() override {
        // The lambda holds `this`, so it must go before the fixture does. The mail right is a
        // global, and a test that grants it would otherwise pass it on to the next one.
        platform::shell::setzeOeffner(nullptr);
        core::globRechtMail = false;
        Archiv::TearDown();
    }

    // `blattzahl` goes to both the stored record and the viewer, so the two agree; the content is
    // one part whatever its value. The result can be null, which callers check before using it.
    BildViewer* zeige(const QString& typ, const QByteArray& inhalt, int blattzahl = 1) {
        return oeffnen(speichern(typ, {inhalt}, blattzahl), blattzahl, typ);
    }
    static BildControl* lead(BildViewer* v) { return testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1")); }
    // Hidden files count too, so a leftover under a dot name shows up in the size checks.
    QStringList imPostkorb() const { return QDir(postkorb).entryList(QDir::Files | QDir::Hidden); }

    QStringList geoeffnet;
    // Runs parallel to `geoeffnet`: entry i is the content the file at path i had when it was
    // opened.
    QList<QByteArray> inhaltBeimOeffnen;
};

}  // namespace

TEST_F(ViewerBefehle, ZwischenablageKopiertDasGezeigteUndFuegtNurBilderEin) {
    BildViewer* v = zeige(QStringLiteral("PNG"), pngBytes(musterbild(4, 3)));
    ASSERT_NE(v, nullptr);
    v->knopf(5)->trigger();  // turned right
    v->knopf(13)->trigger();
    const QImage kopie = QApplication::clipboard()->image();
    // A quarter turn swaps the sides, 4 x 3 to 3 x 4. Copying the stored image instead of the
    // shown one would fail here.
    ASSERT_EQ(kopie.size(), QSize(3, 4));
    // `QImage` compares unequal when the formats differ, so both sides are brought to one format
    // and only the pixels decide.
    EXPECT_EQ(kopie.convertToFormat(QImage::Format_RGB32), lead(v)->bild().convertToFormat(QImage::Format_RGB32));

    const QImage vorher = lead(v)->bild();
    // Setting text replaces the image just copied, so the paste button finds nothing it can show
    // and must leave the picture alone.
    QApplication::clipboard()->setText(QStringLiteral("nur Text"));
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Datenimport aus Zwischenablage ist nicht möglich!"), 0, kStandardTitel, 0);
        v->knopf(14)->trigger();
        EXPECT_EQ(ui.meldungen().at(0).buttons, vbOKOnly);
    }
    EXPECT_EQ(lead(v)->bild(), vorher);

    // 7 x 2 matches neither the stored 4 x 3 nor the turned 3 x 4, so the size alone proves that
    // the paste arrived.
    const QImage fremd = musterbild(7, 2, 99);
    QApplication::clipboard()->setImage(fremd);
    v->knopf(14)->trigger();
    EXPECT_EQ(lead(v)->bild().size(), QSize(7, 2));
    // The stored document stays as it was.
    EXPECT_EQ(testhilfe::lies(v->DokDatei), pngBytes(musterbild(4, 3)));
}

TEST_F(ViewerBefehle, MailUebergibtDasGezeigteBildOderDasDokumentSelbst) {
    int geoeffnetMail = 0;
    // Takes the place of the mail window: each opening raises the counter, and the result is
    // always true, as for a window that did open.
    core::Fenster_registrieren(QStringLiteral("Mailversand"), [&] { return ++geoeffnetMail > 0; });
    BildViewer* bild = zeige(QStringLiteral("PNG"), pngBytes(musterbild(4, 3)), 1);
    ASSERT_NE(bild, nullptr);
    // Without the right, the click must end at the message: no mail window, and no attachment file
    // written beforehand.
    core::globRechtMail = false;
    {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."), 0,
                   QStringLiteral("User-Status"), vbInformation);
        bild->knopf(17)->trigger();
    }
    const QString jpg = core::fTempordner() + QStringLiteral("/Anhang.jpg");
    EXPECT_EQ(geoeffnetMail, 0);
    EXPECT_FALSE(QFileInfo::exists(jpg));

    core::globRechtMail = true;
    bild->knopf(4)->trigger();  // turned left: the attachment shows it so
    bild->knopf(17)->trigger();
    EXPECT_EQ(geoeffnetMail, 1);
    EXPECT_EQ(core::globMailAnlage, jpg);
    EXPECT_EQ(core::globBlattzahl, 1);
    EXPECT_EQ(core::globDocTyp, QStringLiteral("PNG"));
    EXPECT_FALSE(core::globIstMultimedia);
    EXPECT_EQ(QImageReader(jpg).format(), QByteArray("jpeg"));
    EXPECT_EQ(QImage(jpg).size(), QSize(3, 4));
    // Kept to compare after each later mail. Those attachments have names of their own, so this
    // file must keep its bytes.
    const QByteArray bildJpg = testhilfe::lies(jpg);

    // A PDF mailed after the image window: it goes itself, the page image stays untouched.
    const QString png = inst.datei(QStringLiteral("s.png"));
    // `pdfAusBildern` is given file paths, so the page image has to be on disk first.
    musterbild(20, 30).save(png);
    const QString pdf = inst.datei(QStringLiteral("s.pdf"));
    platform::documents::pdfAusBildern({png}, pdf);
    struct Fall {
        QString typ;
        QByteArray inhalt;
        bool medien;
    } faelle[] = {{QStringLiteral("PDF"), testhilfe::lies(pdf), false}, {QStringLiteral("WAV"), wavBytes(), true}};
    for (const Fall& f : faelle) {
        BildViewer* v = zeige(f.typ, f.inhalt);
        ASSERT_NE(v, nullptr);
        v->knopf(17)->trigger();
        // The extension is the document type as stored, capitals included: `Anhang.PDF`, then
        // `Anhang.WAV`.
        EXPECT_EQ(core::globMailAnlage, core::fTempordner() + QStringLiteral("/Anhang.") + f.typ);
        EXPECT_EQ(testhilfe::lies(core::globMailAnlage), f.inhalt) << f.typ.toStdString();
        EXPECT_EQ(core::globIstMultimedia, f.medien);
        EXPECT_EQ(core::globDocTyp, f.typ);
        EXPECT_EQ(testhilfe::lies(jpg), bildJpg);
        schliessen(v);
    }
    // One image, one PDF and one sound make three; the refused first click did not count.
    EXPECT_EQ(geoeffnetMail, 3);
}

TEST_F(ViewerBefehle, AnApplikationOeffnetDieEigeneKopieEinmal) {
    core::globFormate << QStringLiteral("XLS") << QStringLiteral("JS");
    // The count is a variable of its own beside the list, so it is set again after the two types
    // are added.
    core::globAnzahlFormate = static_cast<int16_t>(core::globFormate.size());
    BildViewer* alt = zeige(QStringLiteral("TXT"), QByteArray("altes Dokument"));
    BildViewer* neu = zeige(QStringLiteral("TXT"), QByteArray("neues Dokument"));
    ASSERT_TRUE(alt && neu);
    // The older viewer is used while a newer one of the same type is open. If both shared one
    // hand-over file, the newer text would be opened here.
    alt->knopf(19)->trigger();
    ASSERT_EQ(geoeffnet.size(), 1);
    EXPECT_EQ(geoeffnet[0], alt->uebergabeDatei());
    EXPECT_EQ(inhaltBeimOeffnen[0], QByteArray("altes Dokument"));

    // A spreadsheet: the window closes first, the copy outlives it and opens once.
    BildViewer* xls = zeige(QStringLiteral("XLS"), QByteArray("Tabelle"));
    ASSERT_NE(xls, nullptr);
    // Taken with the spreadsheet's window already open, so its closing alone must bring the number
    // down by one.
    const auto vorher = mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().size();
    xls->knopf(19)->trigger();
    // Runs the deletions queued by `deleteLater`, so that a window waiting for one has left the
    // list before it is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().size(), vorher - 1);
    ASSERT_EQ(geoeffnet.size(), 2);
    EXPECT_EQ(inhaltBeimOeffnen[1], QByteArray("Tabelle"));
    EXPECT_TRUE(QFileInfo::exists(geoeffnet[1]));

    // A script shown as text is never handed to an application.
    BildViewer* js = zeige(QStringLiteral("JS"), QByteArray("alert(1)"));
    ASSERT_NE(js, nullptr);
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("aus Sicherheitsgründen nicht geöffnet"), 0, QStringLiteral("Hinweis"));
    js->knopf(19)->trigger();
    // Still the text and the spreadsheet: the script's click brought the message and no third
    // call.
    EXPECT_EQ(geoeffnet.size(), 2);
}

TEST(ViewerPostkorb, NameUndKopieOhneUeberschreiben) {
    // Day, month, year, hour, minute and second, each padded with zeros: 3 February 2024, 09:05:07
    // gives 03022024090507.
    EXPECT_EQ(viewer::postkorbName(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)), QStringLiteral("TIF")),
              QStringLiteral("03022024090507.TIF"));
    EXPECT_EQ(viewer::postkorbName(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), QStringLiteral("PDF")),
              QStringLiteral("31122023235959.PDF"));
    QTemporaryDir d;
    const QString quelle1 = d.filePath(QStringLiteral("q1")), quelle2 = d.filePath(QStringLiteral("q2"));
    testhilfe::schreibe(quelle1, QByteArray("erste"));
    testhilfe::schreibe(quelle2, QByteArray("zweite"));
    const QString korb = d.filePath(QStringLiteral("korb"));
    // The target folder has to exist: without it the copy fails with error 76. `mkpath` then
    // creates it for the copies below.
    EXPECT_EQ(testhilfe::fehlerVon([&] { viewer::inPostkorbKopieren(quelle1, korb, QStringLiteral("x.TIF")); }), 76);
    QDir().mkpath(korb);
    const QString a = viewer::inPostkorbKopieren(quelle1, korb, QStringLiteral("03022024090507.TIF"));
    // A second copy in the same second leaves the first as it is.
    const QString b = viewer::inPostkorbKopieren(quelle2, korb, QStringLiteral("03022024090507.TIF"));
    EXPECT_EQ(QFileInfo(a).fileName(), QStringLiteral("03022024090507.TIF"));
    // The number goes between the base name and the extension, so the copy keeps its type.
    EXPECT_EQ(QFileInfo(b).fileName(), QStringLiteral("03022024090507-1.TIF"));
    EXPECT_EQ(testhilfe::lies(a), QByteArray("erste"));
    EXPECT_EQ(testhilfe::lies(b), QByteArray("zweite"));
    EXPECT_EQ(QDir(korb).entryList(QDir::Files | QDir::Hidden).size(), 2) << "keine halbe Datei bleibt";
}

TEST_F(ViewerBefehle, PostkorbKopieJeModusUnterNeuemNamen) {
    const QByteArray seite = pngBytes(musterbild(5, 4));
    struct Fall {
        QString typ;
        QByteArray inhalt;
        QString endung;  // of the copy
    } faelle[] = {
        {QStringLiteral("PNG"), seite, QStringLiteral("PNG")},
        // A container's page is a single image: it goes in under its own type.
        {QStringLiteral("STP"), seite, QStringLiteral("PNG")},
        {QStringLiteral("TXT"), QByteArray("Text"), QStringLiteral("TXT")},
        {QStringLiteral("WAV"), wavBytes(), QStringLiteral("WAV")},
    };
    for (const Fall& f : faelle) {
        // Emptied before each case, so the single file found afterwards is the one this case
        // copied.
        for (const QString& n : imPostkorb()) QFile::remove(postkorb + QLatin1Char('/') + n);
        BildViewer* v = zeige(f.typ, f.inhalt);
        ASSERT_NE(v, nullptr);
        // The file name holds whole seconds only. A copy made at 10:00:05.700 reads back as
        // 10:00:05.000, which is before a clock read at 10:00:05.600; the second taken off allows
        // for that.
        const QDateTime vorher = QDateTime::currentDateTime().addSecs(-1);
        {
            testhilfe::UiScript ui;
            ui.meldung(QStringLiteral("Die Datei wurde im aktuellen Postkorb gespeichert. "), 0,
                       QStringLiteral("Hinweis"), vbInformation);
            v->knopf(32)->trigger();
            EXPECT_EQ(ui.meldungen().at(0).text, QStringLiteral("Die Datei wurde im aktuellen Postkorb gespeichert. "));
        }
        const QStringList da = imPostkorb();
        ASSERT_EQ(da.size(), 1) << f.typ.toStdString();
        const QFileInfo i(da[0]);
        EXPECT_EQ(i.suffix(), f.endung);
        // The whole base name must parse as a time, so a name with a counter such as "-1" would
        // fail here too.
        const QDateTime zeit = QDateTime::fromString(i.completeBaseName(), QStringLiteral("ddMMyyyyHHmmss"));
        EXPECT_TRUE(zeit.isValid() && zeit >= vorher && zeit <= QDateTime::currentDateTime()) << da[0].toStdString();
        EXPECT_EQ(testhilfe::lies(postkorb + QLatin1Char('/') + da[0]), f.inhalt) << f.typ.toStdString();
        schliessen(v);
    }
    // An inbox that is gone: the tool bar's error, no success message.
    BildViewer* v = zeige(QStringLiteral("PNG"), seite);
    // Changed only after the viewer is open, so the click itself has to meet the missing folder.
    core::globPostkorb = inst.datei(QStringLiteral("weg"));
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Es ist folgender Fehler aufgetreten: 76 - "), 0, QStringLiteral("Fehler"), vbCritical);
    v->knopf(32)->trigger();
}

TEST_F(ViewerBefehle, PostkorbKopieAusDerExternenAblage) {
    anlegen(true, QStringLiteral("Extern"));
    const QByteArray seite = pngBytes(musterbild(3, 3, 5));
    BildViewer* v = zeige(QStringLiteral("PNG"), seite);
    ASSERT_NE(v, nullptr);
    // Makes sure the document really lies in the external store; otherwise the copy below would
    // prove nothing about that case.
    EXPECT_TRUE(v->DokDatei.startsWith(ablage));
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Die Datei wurde im aktuellen Postkorb gespeichert. "));
    v->knopf(32)->trigger();
    ASSERT_EQ(imPostkorb().size(), 1);
    EXPECT_EQ(testhilfe::lies(postkorb + QLatin1Char('/') + imPostkorb()[0]), seite);
}

TEST_F(ViewerBefehle, MedienknoepfeFuehrenIhrenZustand) {
    BildViewer* v = zeige(QStringLiteral("WAV"), wavBytes(80000));
    ASSERT_NE(v, nullptr);
    auto* timer = v->findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* balken = testhilfe::finde<QSlider>(v, QStringLiteral("FlatScrollbar1"));
    // The steps run on one viewer and each starts from the state the last one left, so their order
    // matters. Picture 22 is 21 while playing and 20 otherwise, picture 23 is 23 while paused and
    // 22 otherwise, picture 24 is 25 while muted and 24 otherwise. Muting outlasts stop and
    // restart: after 24, then 21, then 22, the sound plays again but stays mute until 24 is
    // pressed once more.
    struct Schritt {
        int knopf;  // 0: as loaded
        bool pausiert, stumm, laeuft;
        int start, pause, ton;  // pictures of buttons 22, 23, 24
    } schritte[] = {
        {0, false, false, true, 21, 22, 24},  {23, true, false, false, 20, 23, 24},
        {23, false, false, true, 21, 22, 24}, {23, true, false, false, 20, 23, 24},
        {22, false, false, true, 21, 22, 24},  // resumes
        {24, false, true, true, 21, 22, 25},  {21, false, true, false, 20, 22, 25},
        {22, false, true, true, 21, 22, 25},  {24, false, false, true, 21, 22, 24},
    };
    for (const Schritt& s : schritte) {
        if (s.knopf) v->knopf(s.knopf)->trigger();
        EXPECT_EQ(v->Pausiert, s.pausiert) << s.knopf;
        EXPECT_EQ(v->Stumm, s.stumm) << s.knopf;
        EXPECT_EQ(timer->isActive(), s.laeuft) << s.knopf;
        EXPECT_EQ(v->knopfbild(22), s.start) << s.knopf;
        EXPECT_EQ(v->knopfbild(23), s.pause) << s.knopf;
        EXPECT_EQ(v->knopfbild(24), s.ton) << s.knopf;
        // Button 21 also goes back to the start, so the slider and the time shown must be at zero.
        if (s.knopf == 21) {
            EXPECT_EQ(balken->value(), 0);
            EXPECT_EQ(testhilfe::finde<QLabel>(v, QStringLiteral("StatusBar1(4)"))->text(), QStringLiteral("00:00"));
        }
    }
    // Full screen only for a medium with a picture; a sound stays as it is.
    EXPECT_FALSE(v->knopf(25)->isVisible());
    schliessen(v);
}
