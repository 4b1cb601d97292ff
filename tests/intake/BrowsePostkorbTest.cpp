/*
 * Opens the inbox browser on a throwaway inbox and checks both what the window shows and what
 * happens to the files. The fixture writes pictures, documents, media and unreadable files, sets
 * the program's globals to match and moves the home folder, so that deleted files land in a
 * private trash. Each test then selects paths, clicks buttons by object name and compares widgets,
 * playback mode and disk contents. Answers to message boxes and input dialogs are queued in a
 * UiScript before the click that raises them, since the box opens inside that click.
 */
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <cmath>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/MMedia.h"
#include "core/Programmordner.h"
#include "core/Tempdatei.h"
#include "intake/BrowsePostkorb.h"
#include "intake/Fensteranmeldung.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/media/Mci.h"
#include "platform/profile/Profile.h"
#include "support/Seitenkopie.h"
#include "support/TestSupport.h"
#include "support/Ton.h"

using intake::BrowsePostkorb;
using platform::documents::Dokumentansicht;
using platform::imaging::BildControl;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::UiScript;
using testhilfe::wavSchreiben;
namespace ui = platform::ui;

namespace {

const QString kFrage = QStringLiteral("Wollen Sie die markierte Datei aus dem Postkorb löschen?");

// An uncompressed AVI: `bilder` frames of 32 x 24 pixels at 10 per second.
void aviSchreiben(const QString& pfad, int bilder) {
    // 32 x 24 x 3 gives 2304 bytes a frame. A row takes 96 bytes, already a multiple of four, so
    // the bitmap rows need no padding.
    const quint32 b = 32, h = 24, bildBytes = b * h * 3;
    // Builds one RIFF chunk: a four-letter id, the little-endian length, the data and, after an
    // odd length, one zero byte. The length leaves the zero byte out: three bytes of data give a
    // length of 3 and a chunk of 12 bytes.
    auto chunk = [](const char* id, const QByteArray& daten) {
        QByteArray c(id, 4);
        QDataStream s(&c, QIODevice::Append);
        s.setByteOrder(QDataStream::LittleEndian);
        s << quint32(daten.size());
        // Appended directly, because streaming a QByteArray would put a second length in front of
        // the data. The stream is not used again after this point.
        c += daten;
        if (daten.size() % 2) c += '\0';
        return c;
    };
    // The list type is part of the payload, so the length of a LIST chunk counts these four
    // letters too.
    auto liste = [&](const char* art, const QByteArray& inhalt) { return chunk("LIST", QByteArray(art, 4) + inhalt); };
    auto werte = [](std::initializer_list<quint32> w) {
        QByteArray a;
        QDataStream s(&a, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        for (quint32 v : w) s << v;
        return a;
    };
    // 100000 microseconds a frame are 10 frames per second, and 2304 x 10 bytes the data rate. The
    // flag 0x10 announces the idx1 index written at the end. The fourteen values make the 56 bytes
    // the main header must have.
    const QByteArray avih =
        werte({100000, bildBytes * 10, 0, 0x10, quint32(bilder), 0, 1, bildBytes, b, h, 0, 0, 0, 0});
    // Rate 10 over scale 1 repeats the 10 frames per second of the main header; the two must
    // agree. The last value packs two 16-bit numbers: (24 << 16) | 32 is stored as 32, then 24,
    // the right and bottom edge of the frame.
    QByteArray strh = QByteArray("vidsDIB ", 8) +
                      werte({0, 0, 0, 1, 10, 0, quint32(bilder), bildBytes, 0xFFFFFFFF, 0}) + werte({0, (h << 16) | b});
    // A 40-byte bitmap header. The four raw bytes are two 16-bit fields, one plane and 24 bits per
    // pixel, which werte() could not write singly because it emits 32-bit values.
    const QByteArray strf = werte({40, b, h}) + QByteArray("\x01\x00\x18\x00", 4) + werte({0, bildBytes, 0, 0, 0, 0});
    const QByteArray hdrl =
        liste("hdrl", chunk("avih", avih) + liste("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi, idx;
    for (int i = 0; i < bilder; ++i) {
        // Every frame is one even grey. The value wraps at 256, so frame 7 gets 280 - 256 = 24,
        // and neighbouring frames still differ.
        const QByteArray bild(int(bildBytes), char(40 * i));
        // The index entry must be made before the frame is appended, since it takes its offset
        // from the current length of movi. Offsets count from the letters "movi": frame 0 lies at
        // 4, frame 1 at 4 + 8 + 2304 = 2316. The flag 0x10 marks a key frame.
        idx += QByteArray("00db", 4) + werte({0x10, quint32(4 + movi.size()), bildBytes});
        movi += chunk("00db", bild);
    }
    const QByteArray inhalt = QByteArray("AVI ", 4) + hdrl + liste("movi", movi) + chunk("idx1", idx);
    testhilfe::schreibe(pfad, chunk("RIFF", inhalt));
}

// The return code is ignored; only the answer counts. The tests take an empty answer as the sign
// that no playback is open.
QString mciModus() {
    QString antwort;
    platform::media::mciSendString(QStringLiteral("status TempMCI mode"), &antwort);
    return antwort;
}

// As long as a busy machine needs (the test's time-out ends a wait that never ends).
bool warteBis(const std::function<bool()>& bedingung) {
    while (!bedingung()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Reached only once the condition held, so a failed wait never shows as false. A condition
    // that is already true costs no round of events.
    return true;
}

// Gives every test its own home, inbox and format lists. The files here are what the expected tree
// and the preview table are written against, so a file added to the inbox has to be added to the
// expected list as well.
class Postkorbbrowser : public ::testing::Test {
protected:
    void SetUp() override {
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing. TearDown relies on that difference.
        for (const char* v : {"HOME", "XDG_DATA_HOME"}) vorher.emplace_back(v, qgetenv(v));
        // Home, trash and inbox on one file system: the trash is the user's own.
        qputenv("HOME", QFile::encodeName(ordner.datei("heim")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(ordner.datei("heim/.local/share")));
        ASSERT_TRUE(QDir().mkpath(ordner.datei("heim")));

        pk = ordner.datei("Postkorb");
        core::globPostkorb = pk;
        // Creates the inbox and its subfolder in one call. The dot in the folder name matters: a
        // search for the last dot in the whole path of Ordner.x/ohnepunkt would find "x/ohnepunkt"
        // as the extension.
        ASSERT_TRUE(QDir().mkpath(pk + "/Ordner.x"));
        QImage bild(40, 30, QImage::Format_RGB32);
        bild.fill(Qt::red);
        ASSERT_TRUE(bild.save(pk + "/bild.png"));
        // Two pages of different shapes: the preview shows the first.
        BildControl tiff;
        // The sizes alone tell which page is on view: 50 x 20 is the first, 20 x 50 the second.
        QImage s1(50, 20, QImage::Format_RGB32), s2(20, 50, QImage::Format_RGB32);
        s1.fill(Qt::white);
        s2.fill(Qt::black);
        tiff.setBild(s1);
        tiff.Save(pk + "/mehrseitig.tif", 17, 24, 0, 1);
        tiff.setBild(s2);
        tiff.Save(pk + "/mehrseitig.tif", 17, 24, 0, 1);
        {
            // Painter and writer live only in this block. They are destroyed at its end, painter
            // first, which finishes the PDF on disk before a test opens it.
            QPdfWriter pdf(pk + "/dokument.pdf");
            QPainter p(&pdf);
            QFont f = p.font();
            f.setPointSize(24);
            p.setFont(f);
            p.drawText(QPointF(500, 1000), QStringLiteral("Rechnung 4711"));
        }
        testhilfe::schreibe(pk + "/notiz.txt", "Hallo Postkorb");
        wavSchreiben(pk + "/ton.wav", 4000);
        // 30 frames at 10 per second run for three seconds, the span in which a test can find the
        // film playing.
        aviSchreiben(pk + "/film.avi", 30);
        // The length is 3 control bytes plus the 10 characters of " kein Bild".
        testhilfe::schreibe(pk + "/unbekannt.xyz", QByteArray("\x01\x02\x03 kein Bild", 13));
        testhilfe::schreibe(pk + "/klein.pdx", "%PDF-1.4 kaputt");
        // Without an extension: known by their content, as the capture form knows them.
        testhilfe::schreibe(pk + "/Ordner.x/ohnepunkt", "Notiz ohne Endung");
        // QImage takes the format from the file extension; without one it has to be named.
        ASSERT_TRUE(bild.save(pk + "/Ordner.x/bildohne", "PNG"));
        // The explicit length keeps the final zero byte, which would otherwise end the string.
        testhilfe::schreibe(pk + "/Ordner.x/rauschen", QByteArray("\x01\x02\x03\x00", 4));

        // Types of the document view, exactly as listed; media in any case.
        core::globFormate = {"PDF", "TXT", "WAV", "AVI", "pdx", "OHNEPUNKT"};
        // The count is a separate global and must follow the list. "OHNEPUNKT" is the upper-case
        // name of a file without an extension, there to show that a whole file name is not taken
        // for a type.
        core::globAnzahlFormate = int16_t(core::globFormate.size());
        core::globMMFormate = {"wav", "Avi"};
        core::globAnzahlMMFormate = int16_t(core::globMMFormate.size());
    }
    void TearDown() override {
        // Playback lives outside the window, so a test that stops early at an ASSERT would hand it
        // on to the next test.
        core::MMStop();
        core::MMClose();
        for (const auto& [n, w] : vorher) {
            // A variable that was unset is removed again and not left behind as an empty one.
            if (w.isNull())
                qunsetenv(n);
            else
                qputenv(n, w);
        }
    }

    // The window is shown without its own event loop, so the call returns at once and the test
    // works on it. The caller owns it, and it goes with the caller's scope.
    std::unique_ptr<BrowsePostkorb> oeffnen() {
        auto b = std::make_unique<BrowsePostkorb>();
        b->show();
        return b;
    }
    // Names the entries directly below the first root item, one level deep, so files inside
    // Ordner.x do not appear. Without a root item the list is empty.
    QStringList baum(BrowsePostkorb& b) {
        QStringList l;
        auto* t = finde<QTreeWidget>(&b, "File1");
        QTreeWidgetItem* wurzel = t->topLevelItem(0);
        for (int i = 0; wurzel && i < wurzel->childCount(); ++i) l << wurzel->child(i)->text(0);
        return l;
    }
    // Follows the desktop trash layout below XDG_DATA_HOME: files/ holds the deleted file, info/ a
    // .trashinfo record of the same name.
    QString trash(const QString& rest) const { return ordner.datei("heim/.local/share/Trash/" + rest); }

    testhilfe::Programmordner ordner;
    QString pk;
    // The names are string literals, so the stored pointers stay valid until TearDown.
    std::vector<std::pair<const char*, QByteArray>> vorher;
};

// One window goes through all the files in turn, so each row also checks that the preview of the
// row before it is gone. That is why ton.wav stands both before and after the film.
TEST_F(Postkorbbrowser, ZeigtJedeArtImRichtigenTeil) {
    UiScript ui;  // no message for any kind, also for the unreadable ones
    auto b = oeffnen();
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Postkorb-Inhalt"));
    EXPECT_EQ(b->RootPath(), pk);
    // The folder comes first, then the files by name.
    EXPECT_EQ(baum(*b), QStringList({"Ordner.x", "bild.png", "dokument.pdf", "film.avi", "klein.pdx", "mehrseitig.tif",
                                     "notiz.txt", "ton.wav", "unbekannt.xyz"}));
    auto* lead = finde<BildControl>(b.get(), "LEAD1");
    auto* label4 = finde<QLabel>(b.get(), "Label4");
    QWidget* picture2 = finde<QWidget>(b.get(), "Picture2");
    // Looks the view up anew at every call, since it exists only while a document is shown; a
    // pointer kept from an earlier row could be stale.
    auto browser = [&] { return picture2->findChild<Dokumentansicht*>("WebBrowser1(1)", Qt::FindDirectChildrenOnly); };
    // Leer is a file that takes the picture path but cannot be read as a picture: privGrafik is
    // true and the image control stays hidden.
    enum Teil { Bild, Dokument, Ton, Video, Leer };
    struct Fall {
        const char* datei;
        Teil teil;
        const char* typ;
        QSize bildgroesse;  // Bild: the page shown
        Dokumentansicht::Art art;
        const char* text;
    };
    const Fall faelle[] = {
        {"bild.png", Bild, "PNG", {40, 30}, {}, ""},
        {"mehrseitig.tif", Bild, "TIF", {50, 20}, {}, ""},
        {"dokument.pdf", Dokument, "PDF", {}, Dokumentansicht::Art::Pdf, "Rechnung 4711"},
        {"notiz.txt", Dokument, "TXT", {}, Dokumentansicht::Art::Text, "Hallo Postkorb"},
        {"ton.wav", Ton, "WAV", {}, {}, ""},
        {"film.avi", Video, "AVI", {}, {}, ""},
        {"ton.wav", Ton, "WAV", {}, {}, ""},
        // Not readable as a picture: the pane stays empty.
        {"unbekannt.xyz", Leer, "XYZ", {}, {}, ""},
        // Formate.txt lists "pdx" in lower case: not recognised, so the image control.
        {"klein.pdx", Leer, "PDX", {}, {}, ""},
        // The folder's dot is no extension, nor is the whole name a type,
        // even one the lists name: the content tells text and pictures.
        {"Ordner.x/ohnepunkt", Dokument, "TXT", {}, Dokumentansicht::Art::Text, "Notiz ohne Endung"},
        {"Ordner.x/bildohne", Bild, "PNG", {40, 30}, {}, ""},
        {"Ordner.x/rauschen", Leer, "RAUSCHEN", {}, {}, ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        b->setSelectedPath(pk + "/" + f.datei);
        // An ASSERT, because every check below would otherwise judge the preview of the previous
        // file.
        ASSERT_EQ(b->Dateiname, pk + "/" + f.datei);
        // The type is in upper case: "png" gives "PNG". Without an extension the content decides,
        // so ohnepunkt becomes "TXT", and content that is not recognised leaves the file name,
        // "RAUSCHEN".
        EXPECT_EQ(b->privErweiterung, QString::fromLatin1(f.typ));
        EXPECT_EQ(b->privGrafik, f.teil == Bild || f.teil == Leer);
        EXPECT_EQ(b->privMMDatei, f.teil == Ton || f.teil == Video);
        EXPECT_EQ(lead->isVisible(), f.teil == Bild);
        if (f.teil == Bild) {
            EXPECT_EQ(lead->bild().size(), f.bildgroesse);
        }
        // Must stop the test on failure, as the next lines dereference the view.
        ASSERT_EQ(browser() != nullptr, f.teil == Dokument);
        if (f.teil == Dokument) {
            EXPECT_TRUE(browser()->isVisible());
            EXPECT_EQ(browser()->art(), f.art);
            EXPECT_TRUE(browser()->text().contains(QString::fromUtf8(f.text)));
        }
        // "Soundfile - Kein Bild" exactly while a sound plays.
        EXPECT_EQ(label4->isVisible(), f.teil == Ton);
        // Playback may need a moment to start, hence the wait. Its end is checked without one:
        // when setSelectedPath returns for a file that is no medium, the old playback must already
        // be closed.
        if (f.teil == Ton || f.teil == Video) {
            EXPECT_TRUE(warteBis([] { return mciModus() == "playing"; }));
        } else {
            EXPECT_EQ(mciModus(), QString());
        }
        if (f.teil == Video) {
            // The picture plays inside the preview pane.
            ASSERT_NE(platform::media::mciVideoFenster(), nullptr);
            EXPECT_TRUE(picture2->isAncestorOf(platform::media::mciVideoFenster()));
        }
    }

    // A folder after a picture: the picture stays, playback ends.
    b->setSelectedPath(pk + "/bild.png");
    b->setSelectedPath(pk + "/ton.wav");
    ASSERT_TRUE(warteBis([] { return mciModus() == "playing"; }));
    b->setSelectedPath(pk + "/Ordner.x");
    EXPECT_EQ(mciModus(), QString());
    EXPECT_FALSE(label4->isVisible());
    // Selecting a folder leaves Dateiname on the last file chosen.
    EXPECT_EQ(b->Dateiname, pk + "/ton.wav");
    b->setSelectedPath(pk + "/bild.png");
    b->setSelectedPath(pk + "/Ordner.x");
    EXPECT_TRUE(lead->isVisible());
    EXPECT_EQ(lead->bild().size(), QSize(40, 30));

    // Closing ends playback.
    b->setSelectedPath(pk + "/ton.wav");
    ASSERT_TRUE(warteBis([] { return mciModus() == "playing"; }));
    // The button closes the window, but the unique_ptr still holds the object, so it can be
    // queried afterwards.
    klicke(b.get(), "xpButton1");
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(mciModus(), QString());
}

// A large scan is decoded at the size of the pane, the larger copy for a
// zoom following; the page is the file's.
TEST_F(Postkorbbrowser, GrosserScanInDerGroesseDesFensters) {
    QImage seite(1600, 2200, QImage::Format_RGB32);
    // Neighbouring pixels differ, so a scaled copy cannot pass for the page. Pixel (10, 20) gets
    // red (370 + 20) % 256 = 134, green 260 % 256 = 4 and blue 10.
    for (int y = 0; y < seite.height(); ++y)
        for (int x = 0; x < seite.width(); ++x) seite.setPixel(x, y, qRgb((x * 37 + y) % 256, (y * 13) % 256, x % 256));
    ASSERT_TRUE(seite.save(pk + "/scan.png"));
    UiScript ui;
    auto b = oeffnen();
    b->setSelectedPath(pk + "/scan.png");
    auto* lead = finde<BildControl>(b.get(), "LEAD1");
    ASSERT_TRUE(lead->isVisible());
    // Checked before any wait: the full copy is still to come, yet BitmapWidth() already has to
    // report the 1600 pixels of the file.
    EXPECT_TRUE(lead->kopieAusstehend());
    EXPECT_EQ(lead->BitmapWidth(), 1600);
    ASSERT_TRUE(testhilfe::warteAufKopie(*lead));
    EXPECT_EQ(lead->bild(), seite);
}

// The steps share one inbox and use up its files, so their order counts: bild.png has to survive
// until the last step.
TEST_F(Postkorbbrowser, LoeschenInDenPapierkorb) {
    // The variable has the name of the namespace alias. Before "::" the compiler looks only for
    // namespaces, types and templates, so ui::vbYes still means the alias.
    UiScript ui;
    auto b = oeffnen();
    // The inbox itself selected: no question, nothing happens.
    b->setSelectedPath(pk);
    klicke(b.get(), "xpButton2");
    EXPECT_TRUE(ui.meldungen().empty());

    // No is the default: Enter keeps the file.
    b->setSelectedPath(pk + "/notiz.txt");
    ui.meldung(kFrage, 0, QStringLiteral("Datei löschen"), ui::vbQuestion);
    klicke(b.get(), "xpButton2");
    // All scripted boxes must have appeared, or back() below would read from an empty list.
    ASSERT_FALSE(ui.offen());
    EXPECT_EQ(ui.meldungen().back().buttons, ui::vbYesNo);
    EXPECT_TRUE(QFile::exists(pk + "/notiz.txt"));

    // A folder: the preview is cleared, nothing deleted.
    b->setSelectedPath(pk + "/bild.png");
    // Dateiname still names bild.png here, so the checks below show that neither the folder nor
    // the picture last previewed is deleted.
    b->setSelectedPath(pk + "/Ordner.x");
    ui.meldung(kFrage, ui::vbYes);
    klicke(b.get(), "xpButton2");
    EXPECT_FALSE(finde<BildControl>(b.get(), "LEAD1")->isVisible());
    EXPECT_TRUE(QFile::exists(pk + "/Ordner.x/ohnepunkt"));
    EXPECT_TRUE(QFile::exists(pk + "/bild.png"));

    // Yes: into the trash, with its record of where it came from.
    b->setSelectedPath(pk + "/notiz.txt");
    ui.meldung(kFrage, ui::vbYes);
    klicke(b.get(), "xpButton2");
    EXPECT_FALSE(QFile::exists(pk + "/notiz.txt"));
    EXPECT_EQ(testhilfe::lies(trash("files/notiz.txt")), "Hallo Postkorb");
    EXPECT_TRUE(
        testhilfe::lies(trash("info/notiz.txt.trashinfo")).contains("Path=" + QFile::encodeName(pk) + "/notiz.txt"));
    EXPECT_FALSE(baum(*b).contains("notiz.txt"));
    // The selection falls back to the inbox, where another click on delete asks nothing, as the
    // first step showed.
    EXPECT_EQ(b->SelectedPath(), pk);

    // The capture form shows the same PDF: its document view lets go first.
    QWidget erfassung;
    // A plain widget plays the capture form. It is recognised by its registration as
    // Fensterart::Erfassung and by the object names it and its view carry.
    erfassung.setObjectName("Bildanzeige");
    core::Fensterart_anmelden(erfassung, core::Fensterart::Erfassung);
    auto* ansicht = new Dokumentansicht(&erfassung);
    ansicht->setObjectName("WebBrowser1(1)");
    ASSERT_EQ(ansicht->Navigate(pk + "/dokument.pdf"), Dokumentansicht::Art::Pdf);
    erfassung.show();
    b->setSelectedPath(pk + "/dokument.pdf");
    ui.meldung(kFrage, ui::vbYes);
    klicke(b.get(), "xpButton2");
    // Asked by name, since the view behind `ansicht` should be gone by now and the pointer must
    // not be used.
    EXPECT_EQ(erfassung.findChild<Dokumentansicht*>("WebBrowser1(1)"), nullptr);
    EXPECT_EQ(finde<QWidget>(b.get(), "Picture2")->findChild<Dokumentansicht*>("WebBrowser1(1)"), nullptr);
    EXPECT_FALSE(QFile::exists(pk + "/dokument.pdf"));
    EXPECT_TRUE(QFile::exists(trash("files/dokument.pdf")));

    // A sound that plays is stopped before it goes.
    b->setSelectedPath(pk + "/ton.wav");
    ASSERT_TRUE(warteBis([] { return mciModus() == "playing"; }));
    ui.meldung(kFrage, ui::vbYes);
    klicke(b.get(), "xpButton2");
    EXPECT_EQ(mciModus(), QString());
    EXPECT_FALSE(finde<QLabel>(b.get(), "Label4")->isVisible());
    EXPECT_TRUE(QFile::exists(trash("files/ton.wav")));

    // A trash that cannot be made: the file stays and the user is told.
    testhilfe::schreibe(ordner.datei("keinOrdner"), "x");
    // The variable now names a plain file, so no trash folder can be made below it. Later
    // deletions would fail as well, which makes this the last step; TearDown restores the
    // variable.
    qputenv("XDG_DATA_HOME", QFile::encodeName(ordner.datei("keinOrdner")));
    b->setSelectedPath(pk + "/bild.png");
    ui.meldung(kFrage, ui::vbYes)
        .meldung(QStringLiteral("Die Datei konnte nicht in den Papierkorb verschoben werden:\r\n") + pk + "/bild.png",
                 0, QStringLiteral("Datei löschen"), ui::vbExclamation);
    klicke(b.get(), "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_TRUE(QFile::exists(pk + "/bild.png"));
}

// Works through refused names first and a free one last, because the successful rename takes
// bild.png away.
TEST_F(Postkorbbrowser, UmbenennenErsetztNichts) {
    UiScript ui;
    auto b = oeffnen();
    const QByteArray png = testhilfe::lies(pk + "/bild.png");
    const QByteArray pdf = testhilfe::lies(pk + "/dokument.pdf");
    const QString titel = QStringLiteral("Datei umbenennen");
    b->setSelectedPath(pk + "/bild.png");
    // An input of nullopt is a cancelled dialog, unlike a name that is only blanks.
    struct Fall {
        std::optional<QString> eingabe;
        QString meldung;  // empty: none
    };
    // The message names the entry as it is spelled on disk: "DOKUMENT.PDF" is refused with
    // "dokument.pdf". The file's own name and blanks end silently.
    const Fall abgelehnt[] = {
        {std::nullopt, {}},
        {QStringLiteral("bild.png"), {}},
        {QStringLiteral("  "), {}},
        // Another file's name, also in other letter case.
        {QStringLiteral("dokument.pdf"),
         QStringLiteral("Der Name \"dokument.pdf\" ist in diesem Ordner bereits vergeben.")},
        {QStringLiteral("DOKUMENT.PDF"),
         QStringLiteral("Der Name \"dokument.pdf\" ist in diesem Ordner bereits vergeben.")},
        {QStringLiteral("ordner.X"), QStringLiteral("Der Name \"Ordner.x\" ist in diesem Ordner bereits vergeben.")},
        // Names that would leave the folder.
        {QStringLiteral("../weg.png"), QStringLiteral("\"../weg.png\" ist kein gültiger Dateiname.")},
        {QStringLiteral("Ordner.x/b.png"), QStringLiteral("\"Ordner.x/b.png\" ist kein gültiger Dateiname.")},
        {QStringLiteral(".."), QStringLiteral("\"..\" ist kein gültiger Dateiname.")},
    };
    for (const Fall& f : abgelehnt) {
        SCOPED_TRACE(f.eingabe.value_or("(Abbruch)").toStdString());
        ui.eingabe(f.eingabe);
        if (!f.meldung.isEmpty()) ui.meldung(f.meldung, 0, titel, ui::vbExclamation);
        klicke(b.get(), "xpButton3");
        EXPECT_FALSE(ui.offen());
        // Both files are compared byte by byte, the one to be renamed and the one a careless
        // rename would overwrite.
        EXPECT_EQ(testhilfe::lies(pk + "/bild.png"), png);
        EXPECT_EQ(testhilfe::lies(pk + "/dokument.pdf"), pdf);
    }
    // "../weg.png" would have landed here, one level above the inbox.
    EXPECT_FALSE(QFile::exists(ordner.datei("weg.png")));

    // A free name: the file and its preview move to it.
    ui.eingabe(QStringLiteral("Rechnung März.png"));
    klicke(b.get(), "xpButton3");
    EXPECT_FALSE(QFile::exists(pk + "/bild.png"));
    EXPECT_EQ(testhilfe::lies(pk + "/Rechnung März.png"), png);
    EXPECT_EQ(b->SelectedPath(), pk + "/Rechnung März.png");
    EXPECT_TRUE(finde<BildControl>(b.get(), "LEAD1")->isVisible());
    EXPECT_TRUE(baum(*b).contains("Rechnung März.png"));

    // Only a file is renamed: with a folder or the inbox selected nothing is asked.
    b->setSelectedPath(pk + "/Ordner.x");
    klicke(b.get(), "xpButton3");
    b->setSelectedPath(pk);
    klicke(b.get(), "xpButton3");
    EXPECT_FALSE(ui.offen());
}

TEST_F(Postkorbbrowser, GroesseLageUndAnordnung) {
    const int minB = ui::twipsZuPixel(5900), minH = ui::twipsZuPixel(4000);
    QSize aussen;
    {
        // First opening: room for the files' names (more than the smallest
        // size, within the screen), centred on the screen.
        auto b = oeffnen();
        // Nine tenths of the free screen limit each side separately: on a free area of 800 x 600
        // the limit is 720 x 540, and only a side that exceeds it is cut.
        const QSize frei = b->screen()->availableGeometry().size() * 9 / 10;
        EXPECT_EQ(b->size(), QSize(ui::twipsZuPixel(12000), ui::twipsZuPixel(8000)).boundedTo(frei));
        EXPECT_GT(b->width(), minB);
        EXPECT_GT(b->height(), minH);
        const QRect s = b->screen()->geometry();
        EXPECT_NEAR(b->frameGeometry().center().x(), s.center().x(), 2);
        EXPECT_NEAR(b->frameGeometry().center().y(), s.center().y(), 2);
        // Far below the minimum, so the window must stop at its smallest size.
        b->resize(100, 100);
        EXPECT_EQ(b->size(), QSize(minB, minH));

        b->resize(900, 600);
        // Lets pending resize and layout events run before the geometry is read.
        QCoreApplication::processEvents();
        auto geo = [&](const char* n) { return finde<QWidget>(b.get(), n)->geometry(); };
        // With a width of 900 the tree spans 6 to 450. The preview starts at 456 and is 900 - 470
        // = 430 wide, so it ends at 886.
        const int p1h = 600 - ui::twipsZuPixel(1000);
        EXPECT_EQ(geo("Picture1"), QRect(0, 0, 900, p1h));
        EXPECT_EQ(geo("File1"), QRect(6, 6, 450 - 6, p1h - 20));
        EXPECT_EQ(geo("Picture2"), QRect(450 + 6, 6, 900 - (450 + 20), p1h - 20));
        const QRect abbruch = geo("xpButton1");
        EXPECT_EQ(abbruch.x(), 900 - (abbruch.width() + 20));
        EXPECT_EQ(abbruch.y(), 600 - ui::twipsZuPixel(800));
        EXPECT_EQ(geo("xpButton2").topLeft(), QPoint(ui::twipsZuPixel(135), 600 - ui::twipsZuPixel(800)));
        b->setSelectedPath(pk + "/notiz.txt");
        const QRect p2 = geo("Picture2");
        EXPECT_EQ(finde<QWidget>(b.get(), "WebBrowser1(1)")->geometry(), QRect(0, 0, p2.width() - 2, p2.height() - 2));
        // Taken before the click, because closing stores the placement.
        aussen = b->frameGeometry().size();
        klicke(b.get(), "xpButton1");
    }
    // The placement is kept under [BrowsePostkorb] (outer size); a later
    // opening takes that size, give or take the frame.
    EXPECT_EQ(platform::profile::GetPrivateProfileString("BrowsePostkorb", "Width", "", core::archivIni()),
              QString::number(aussen.width() * 15));
    // The first window is destroyed by now, so a size near 900 x 600 has to come from the profile.
    auto b = oeffnen();
    EXPECT_NEAR(b->width(), 900, 8);
    EXPECT_NEAR(b->height(), 600, 8);
}

// The main window's menu opens one browser, owned by the main window.
TEST_F(Postkorbbrowser, AusDemHauptfensterOhneBesitzerwechsel) {
    // Makes the window known by name, so that Fenster_oeffnen can create it; Fenster_abmelden at
    // the end undoes the registration.
    intake::Fenster_anmelden();
    QWidget hauptfenster;
    hauptfenster.setObjectName("frmMDI");
    core::Fensterart_anmelden(hauptfenster, core::Fensterart::Hauptfenster);
    hauptfenster.show();
    ASSERT_TRUE(core::Fenster_oeffnen("BrowsePostkorb"));
    // A QPointer turns null when the window is destroyed, which is what the last check looks at.
    QPointer<BrowsePostkorb> b = intake::BrowsePostkorb_offen();
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->isModal());
    EXPECT_EQ(b->parentWidget(), &hauptfenster);
    ASSERT_TRUE(core::Fenster_oeffnen("BrowsePostkorb"));
    EXPECT_EQ(intake::BrowsePostkorb_offen(), b.data());
    EXPECT_EQ(hauptfenster.findChildren<BrowsePostkorb*>().size(), 1);
    b->close();
    // Closing only schedules the deletion. It is carried out here, while the main window still
    // exists, so the browser cannot merely have gone with its parent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(b);
    core::Fenster_abmelden();
}

}  // namespace
