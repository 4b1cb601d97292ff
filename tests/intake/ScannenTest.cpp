/*
 * Runs the scan form against SANE's test device and checks settings, scanning, saving and paging.
 * The fixture supplies a private program folder and inbox, a fixed clock that makes file names
 * predictable, and a reset of the form's static counters. A scan needs its options dialog scripted
 * before the button is clicked, and messages are queued in the same way. Saved files are read back
 * by page count, compression and depth, so the tests see what reached the disk and not only what
 * the form reports.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionGroupBox>

#include <tiffio.h>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "intake/Fensteranmeldung.h"
#include "intake/Scanformate.h"
#include "intake/Stapeldatei.h"
#include "intake/frmTwainScan.h"
#include "platform/documents/Pdf.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/profile/Profile.h"
#include "platform/scan/RasterTwain.h"
#include "platform/text/Datum.h"
#include "support/TestSupport.h"

using namespace intake;
using platform::imaging::BildControl;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::UiScript;
namespace ui = platform::ui;

namespace {

const QString kEinzug = QStringLiteral("Automatischer Einzug");
const QString kGespeichert = QStringLiteral("Die gescannten Bilder wurden im aktuellen Postkorb gespeichert. ");
const QString kAlsDokument =
    QStringLiteral("Die gescannten Bilder wurden als Dokument im aktuellen Postkorb gespeichert. ");
const QString kAbgebrochen = QStringLiteral("Der Vorgang wurde abgebrochen. ");
// Day, month, year, hour, minute and second of the clock set in SetUp: 13.12.2026, 22:30:05. The
// two must be changed together.
const QString kStempel = QStringLiteral("13122026223005");

// SANE reads its configuration folder once per process: one private folder
// for all tests, never the system's (its backends probe the machine).
void konfiguriere(bool mitTestgeraet) {
    // Static, so the folder outlives the single test and stays in place for as long as SANE may
    // read it.
    static QTemporaryDir ordner;
    // The initialiser of a static runs once, so the variable is set at the first call only. The
    // files below are rewritten at every call.
    static const bool gesetzt = [] {
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(ordner.path()));
        return true;
    }();
    (void)gesetzt;
    // dll.conf lists the backends to load, one to a line. With "test" only the test device exists;
    // an empty file leaves no scanner at all.
    testhilfe::schreibe(ordner.filePath("dll.conf"), mitTestgeraet ? "test\n" : "");
    testhilfe::schreibe(ordner.filePath("test.conf"), testhilfe::lies("/etc/sane.d/test.conf"));
}

// Answers our scanner options dialog: grey, 50 dpi, from the feeder.
std::function<void(QDialog&)> optionen(int seiten) {
    // The page count is captured by value, because the function runs later, when the dialog opens,
    // and optionen() has long returned.
    return [seiten](QDialog& d) {
        auto waehle = [&](const char* name, const QString& text) {
            auto* c = finde<QComboBox>(&d, name);
            ASSERT_TRUE(c);
            // findText gives -1 for a text the box does not offer, which would clear the choice,
            // so the texts have to match the dialog exactly.
            c->setCurrentIndex(c->findText(text));
        };
        waehle("cboModus", QStringLiteral("Graustufen"));
        waehle("cboAufloesung", QStringLiteral("50"));
        waehle("cboQuelle", kEinzug);
        finde<QSpinBox>(&d, "txtSeiten")->setValue(seiten);
        klicke(&d, "cmdOK");
    };
}

// Hidden files are listed too, so a leftover temporary file would show. The sort goes by character
// code: "-" comes before ".", which puts "1-…-1.JPG" ahead of "1-….JPG".
QStringList postkorbDateien(const QString& postkorb) {
    QStringList l = QDir(postkorb).entryList(QDir::Files | QDir::Hidden);
    std::sort(l.begin(), l.end());
    return l;
}

// Zero pages mean that the file could not be opened; a compression of 0 means that its pages
// disagree.
struct Tiff {
    int seiten = 0;
    uint16_t kompression = 0, bps = 0, spp = 0;
};

Tiff tiffLesen(const QString& pfad) {
    Tiff t;
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif) return t;
    t.seiten = TIFFNumberOfDirectories(tif);
    // Every directory must agree with the first.
    for (int i = 0; i < t.seiten; ++i) {
        TIFFSetDirectory(tif, tdir_t(i));
        uint16_t k = 0, b = 0, s = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &k);
        // The Defaulted form supplies the standard's value of 1 when the tag is absent, as it may
        // be in a 1-bit file.
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &b);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &s);
        if (i == 0) {
            t.kompression = k;
            t.bps = b;
            t.spp = s;
        } else if (k != t.kompression || b != t.bps || s != t.spp) {
            // 0 is no TIFF compression, so no expected value can match it. Later pages differ from
            // it as well and keep it at 0.
            t.kompression = 0;
        }
    }
    TIFFClose(tif);
    return t;
}

// Asks whether the widget itself was hidden. isVisible() would be false for everything in a form
// not yet shown, and some tests never show theirs. A null pointer counts as not visible.
bool sichtbar(QWidget* w) { return w && !w->isHidden(); }

// Sets up device, inbox and clock before a test creates its form, and offers helpers for the ini
// file, a scan and the settings panel.
class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Repeated for each test, since one of them switches the device off.
        konfiguriere(true);
        postkorb = ordner.datei("Postkorb");
        QDir().mkpath(postkorb);
        core::globPostkorb = postkorb;
        platform::text::setzeUhr([] { return QDateTime(QDate(2026, 12, 13), QTime(22, 30, 5)); });
        // Static members outlive the form, so page count and saved flag would carry over from the
        // previous test.
        frmTwainScan::Bildanzahl = 0;
        frmTwainScan::BilderGespeichert = false;
    }
    void TearDown() override {
        // The clock is shared by the whole process; without this a later test would still see the
        // fixed date.
        platform::text::setzeUhr(nullptr);
        core::globPostkorb.clear();
    }

    void ini(const char* key, const QString& wert) {
        platform::profile::WritePrivateProfileString(QStringLiteral("frmMDI"), QString::fromUtf8(key), wert,
                                                     ordner.datei("Archiv.ini"));
    }
    // "Nix" is the default for a missing key, which tells a value never written from an empty one.
    QString iniWert(const char* key) {
        return platform::profile::GetPrivateProfileString(QStringLiteral("frmMDI"), QString::fromUtf8(key),
                                                          QStringLiteral("Nix"), ordner.datei("Archiv.ini"));
    }

    // Scans `seiten` pages with "Scannen" (or another scan button).
    void scanne(UiScript& skript, QDialog& d, int seiten, const char* knopf = "xpButton18") {
        // The answer has to be queued first: the options dialog opens inside the click. If pages
        // are still unsaved, the caller queues the reply to that warning before calling this.
        skript.dialog("frmScanOptionen", optionen(seiten));
        klicke(&d, knopf);
    }

    // Opens the settings panel, picks the option and a depth, and presses OK.
    void einstellen(QDialog& d, const char* option, int tiefe) {
        klicke(&d, "xpButton8");
        klicke(&d, option);
        auto* c = finde<QComboBox>(&d, "xpCombo1");
        const int i = c->findText(QString::number(tiefe));
        // An absent depth would give index -1 and leave the box empty, so the helper stops here
        // with the option's name.
        ASSERT_GE(i, 0) << option << " bietet nicht " << tiefe;
        c->setCurrentIndex(i);
        // Setting the index from code does not emit activated, which Qt sends only for a choice by
        // the user, so it is emitted by hand.
        emit c->activated(i);
        klicke(&d, "xpButton6");
        // A hidden panel shows that OK was accepted; a refused OK leaves it open.
        EXPECT_TRUE(finde(&d, "Picture3")->isHidden());
    }

    testhilfe::Programmordner ordner;
    QString postkorb;
};

// The four suites add nothing to the fixture and serve to group and filter the tests.
class ScannenFormate : public ScanTest {};
class ScannenEinstellungen : public ScanTest {};
class ScannenSpeichern : public ScanTest {};
class ScannenFormular : public ScanTest {};

TEST_F(ScannenFormate, ElevenOptionsSetCodeExtensionDepthsAndButtons) {
    // Options come in pairs that share code, extension and depths and differ only in the pages per
    // file: Option6 and Option13 with 11, Option9 and Option14 with 17, Option10 and Option15 with
    // 3.
    const struct {
        const char* option;
        int code;
        const char* endung;
        QStringList tiefen;
        bool qualitaet, mehrseitig;
    } faelle[] = {
        {"Option5", 10, "JPG", {"8", "12", "16", "24"}, true, false},
        {"Option6", 11, "TIF", {"8", "12", "16", "24"}, true, false},
        {"Option7", 29, "TIF", {"1"}, false, false},
        {"Option8", 87, "TIF", {"1", "2", "3", "4", "5", "6", "7", "8", "16", "24", "32"}, false, false},
        {"Option9", 17, "TIF", {"1", "2", "3", "4", "5", "6", "7", "8", "16", "24", "32", "48", "64"}, false, false},
        {"Option10", 3, "TIF", {"1", "2", "3", "4", "5", "6", "7", "8", "24", "32", "48", "64"}, false, false},
        {"Option11", 85, "TIF", {"24", "32"}, false, false},
        {"Option12", 6, "BMP", {"1", "4", "8", "16", "24", "32"}, false, false},
        {"Option13", 11, "TIF", {"8", "12", "16", "24"}, true, true},
        {"Option14", 17, "TIF", {"1", "2", "3", "4", "5", "6", "7", "8", "16", "24", "32", "48", "64"}, false, true},
        {"Option15", 3, "TIF", {"1", "2", "3", "4", "5", "6", "7", "8", "24", "32", "48", "64"}, false, true},
    };
    frmTwainScan d;
    d.show();
    klicke(&d, "xpButton8");
    ASSERT_TRUE(sichtbar(finde(&d, "Picture3")));
    auto* combo = finde<QComboBox>(&d, "xpCombo1");
    // A start value other than 1, so that the change made by Option7 can be seen.
    core::globFarbtiefe = 8;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.option);
        klicke(&d, f.option);
        EXPECT_EQ(globSpeicherformat, f.code);
        EXPECT_EQ(globDateiendung, f.endung);
        QStringList angeboten;
        for (int i = 0; i < combo->count(); ++i) angeboten << combo->itemText(i);
        EXPECT_EQ(angeboten, f.tiefen);
        // The quality frame belongs to the JPEG-compressed formats, whether they are saved as JPG
        // or TIF.
        EXPECT_EQ(sichtbar(finde(&d, "sevFrame6")), f.qualitaet);
        // Single-page formats offer the buttons for sheets and for a document. Multi-page formats
        // replace both with xpButton7.
        EXPECT_EQ(sichtbar(finde(&d, "xpButton25")), !f.mehrseitig);
        EXPECT_EQ(sichtbar(finde(&d, "xpButton26")), !f.mehrseitig);
        EXPECT_EQ(sichtbar(finde(&d, "xpButton7")), f.mehrseitig);
        // Only G4 sets a depth; the others leave it until one is picked.
        if (f.tiefen == QStringList{"1"}) {
            EXPECT_EQ(core::globFarbtiefe, 1);
            EXPECT_EQ(combo->currentText(), "1");
        } else {
            // The list is refilled without a choice, so a depth still in force does not appear in
            // the box.
            EXPECT_EQ(combo->currentIndex(), -1);
        }
    }
    EXPECT_EQ(core::globBildformat, 0) << "only OK stores the option";
}

// The settings panel over the form shows its captions whole: the frame
// "JPEG Kompressionsstufe" and the two labels beside the scroll bar, at the
// form's fixed size and in the fonts they are drawn in.
TEST_F(ScannenEinstellungen, PanelZeigtSeineTexteGanz) {
    frmTwainScan d;
    d.show();
    klicke(&d, "xpButton8");
    klicke(&d, "Option5");  // JPEG: the compression frame shows
    ASSERT_TRUE(sichtbar(finde(&d, "sevFrame6")));
    // Lets the layout settle, as the measurements below read final sizes.
    QCoreApplication::processEvents();
    // Joined to one string, so that a failure prints the texts that are cut off.
    EXPECT_EQ(testhilfe::abgeschnitteneTexte(&d).join(QLatin1Char('\n')).toStdString(), "");
    // Frame titles are no part of that measure.
    for (auto* rahmen : finde(&d, "Picture3")->findChildren<QGroupBox*>()) {
        // The size of a hidden frame says nothing about what the user sees.
        if (!rahmen->isVisible()) continue;
        // The style needs an option that describes the frame, and QGroupBox::initStyleOption is
        // protected, so the fields used for the title are filled in here.
        const QStyleOptionGroupBox opt = [&] {
            QStyleOptionGroupBox o;
            o.initFrom(rahmen);
            o.text = rahmen->title();
            o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            return o;
        }();
        const QRect titel =
            rahmen->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, rahmen);
        // The title must have the room its own font needs, and its right edge must lie within the
        // frame.
        EXPECT_GE(titel.width(), rahmen->fontMetrics().horizontalAdvance(rahmen->title()))
            << rahmen->title().toStdString();
        EXPECT_LE(titel.right(), rahmen->rect().right()) << rahmen->title().toStdString();
    }
    // It still covers the scan and save buttons.
    auto* panel = finde(&d, "Picture3");
    for (const char* knopf : {"xpButton18", "xpButton25", "xpButton8", "xpButton2"}) {
        QWidget* k = finde(&d, knopf);
        // Buttons can sit in other containers, so their corners are mapped to the form before they
        // are compared with the panel.
        EXPECT_TRUE(panel->geometry().contains(QRect(k->mapTo(&d, QPoint()), k->size()))) << knopf;
    }
}

// Text box, scroll bar and global hold the same number, and each step checks that a change in one
// reaches the others.
TEST_F(ScannenEinstellungen, QualityBoxClampsAndRefusesOtherKeys) {
    frmTwainScan d;
    d.show();
    klicke(&d, "xpButton8");
    auto* text = finde<QLineEdit>(&d, "Text1");
    auto* balken = finde<QScrollBar>(&d, "FlatScrollBar1");
    EXPECT_EQ(text->text(), "50");
    // The range is 2 to 255. "300" ends at 255, while an empty box, "0" and "1" all become 2.
    const struct {
        const char* getippt;
        const char* zeigt;
        int wert;
    } faelle[] = {{"300", "255", 255}, {"", "2", 2}, {"1", "2", 2}, {"77", "77", 77}, {"0", "2", 2}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.getippt);
        // With everything selected, the first key replaces the old text. The empty row has no key
        // to type and deletes the selection instead.
        text->selectAll();
        if (*f.getippt)
            QTest::keyClicks(text, QString::fromLatin1(f.getippt));
        else
            QTest::keyClick(text, Qt::Key_Backspace);
        EXPECT_EQ(text->text(), f.zeigt);
        EXPECT_EQ(core::globQualitaetsfaktor, f.wert);
        EXPECT_EQ(balken->value(), f.wert);
    }
    // The other direction: moving the bar updates the text and the global.
    balken->setValue(120);
    EXPECT_EQ(text->text(), "120");
    EXPECT_EQ(core::globQualitaetsfaktor, 120);
    // A pasted text counts by its leading digits.
    text->setText(QStringLiteral("64x"));
    EXPECT_EQ(core::globQualitaetsfaktor, 64);

    UiScript skript;
    skript.meldung("Bitte nur Ziffern eingeben!  ", 0, QStringLiteral(" Numerisches Feld! "), ui::vbInformation);
    text->setText(QStringLiteral("12"));
    // The colon follows "9" directly in the character table, so it checks the upper edge of the
    // digit filter.
    QTest::keyClick(text, ':');
    EXPECT_EQ(text->text(), "12");
    EXPECT_FALSE(skript.offen());
}

// A depth can be in force although the box shows none. OK goes by the box: it refuses while that
// is empty and writes nothing to the ini file.
TEST_F(ScannenEinstellungen, OkWithoutDepthIsRefusedThenStoresTheBlock) {
    frmTwainScan d;
    d.show();
    klicke(&d, "xpButton8");
    klicke(&d, "Option7");  // G4: depth 1
    klicke(&d, "Option9");  // LZW: the depth 1 stays in force, the box is empty
    EXPECT_EQ(core::globFarbtiefe, 1);
    {
        UiScript skript;
        skript.meldung("Bitte geben Sie die Farbtiefe an.", 0, QStringLiteral("Eingabe fehlt"), ui::vbExclamation);
        klicke(&d, "xpButton6");
        EXPECT_FALSE(skript.offen());
    }
    EXPECT_TRUE(sichtbar(finde(&d, "Picture3")));
    // Still the default, so the refused OK stored nothing.
    EXPECT_EQ(iniWert("Bildformat"), "Nix");

    finde<QLineEdit>(&d, "Text1")->setText(QStringLiteral("90"));
    einstellen(d, "Option9", 16);
    // The stored number is the option's place in the list, not its format code: Option5 is 1, so
    // Option9 is 5, while its code is 17.
    EXPECT_EQ(iniWert("Bildformat"), "5");
    EXPECT_EQ(iniWert("Farbtiefe"), "16");
    EXPECT_EQ(iniWert("Qualitätsfaktor"), "90");
    EXPECT_EQ(iniWert("PDFScannen"), "0");
}

TEST_F(ScannenEinstellungen, PdfSwitchForcesJpegAndComesBackOff) {
    frmTwainScan d;
    d.show();
    klicke(&d, "xpButton8");
    // Starts from a multi-page format, so that the forced change to Option5 is visible.
    klicke(&d, "Option14");
    klicke(&d, "Check1");
    EXPECT_TRUE(finde<QRadioButton>(&d, "Option5")->isChecked());
    EXPECT_FALSE(finde(&d, "sevFrame4")->isEnabled());
    EXPECT_EQ(globSpeicherformat, 10);
    EXPECT_EQ(core::globFarbtiefe, 24);
    EXPECT_EQ(core::globPDFScannen, 1);
    EXPECT_FALSE(sichtbar(finde(&d, "xpButton25")));
    EXPECT_EQ(finde<QPushButton>(&d, "xpButton26")->text(), "Als PDF-Dokument");
    // Switching PDF off frees the format frame again but does not bring Option14 back: JPEG with
    // depth 24 stays.
    klicke(&d, "Check1");
    EXPECT_TRUE(finde<QRadioButton>(&d, "Option5")->isChecked());
    EXPECT_TRUE(finde(&d, "sevFrame4")->isEnabled());
    EXPECT_TRUE(sichtbar(finde(&d, "xpButton25")));
    EXPECT_EQ(finde<QPushButton>(&d, "xpButton26")->text(), "Als Dokument");
    EXPECT_EQ(core::globFarbtiefe, 24);
    EXPECT_EQ(core::globPDFScannen, 0);
}

TEST_F(ScannenEinstellungen, StoredSettingsAreAppliedAtEveryOpening) {
    // A depth the format does not offer gives way to 24, as in JPEG with depth 1; LZW offers 1 and
    // keeps it. With PDF on, the stored multi-page format loses to Option5 with depth 24. In the
    // last row, format 14 lies beyond the eleven options and falls back to Option5, depth 12 is
    // one that JPEG offers and stays, and quality 300 is cut to 255.
    const struct {
        const char* name;
        QString format, tiefe, qualitaet, pdf;
        const char* option;
        int tiefeDanach;
        const char* knopf26;  // nullptr: hidden
        bool einzel, mehr;
        int qualitaetDanach;
    } faelle[] = {
        {"first opening", "", "", "", "", "Option5", 24, "Als Dokument", true, false, 50},
        {"JPEG with depth 1", "1", "1", "", "", "Option5", 24, "Als Dokument", true, false, 50},
        {"G4 keeps 1", "3", "1", "", "", "Option7", 1, "Als Dokument", true, false, 50},
        {"LZW keeps its 1", "5", "1", "", "", "Option9", 1, "Als Dokument", true, false, 50},
        {"multi-page", "10", "8", "30", "0", "Option14", 8, nullptr, false, true, 30},
        {"multi-page with PDF", "10", "8", "", "1", "Option5", 24, "Als PDF-Dokument", false, false, 50},
        {"hand-edited values", "14", "12", "300", "", "Option5", 12, "Als Dokument", true, false, 255},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each row starts without an ini file, so no key is left over from the row before.
        QFile::remove(ordner.datei("Archiv.ini"));
        const std::pair<const char*, QString> werte[] = {
            {"Bildformat", f.format}, {"Farbtiefe", f.tiefe}, {"Qualitätsfaktor", f.qualitaet}, {"PDFScannen", f.pdf}};
        // Empty entries are not written, so the form finds the key missing and not blank.
        for (const auto& [key, wert] : werte)
            if (!wert.isEmpty()) ini(key, wert);
        // The constructor alone has to apply the settings; the form is never shown here.
        frmTwainScan d;
        EXPECT_TRUE(finde<QRadioButton>(&d, f.option)->isChecked());
        EXPECT_EQ(core::globFarbtiefe, f.tiefeDanach);
        EXPECT_EQ(core::globQualitaetsfaktor, f.qualitaetDanach);
        EXPECT_EQ(finde<QLineEdit>(&d, "Text1")->text(), QString::number(f.qualitaetDanach));
        EXPECT_EQ(sichtbar(finde(&d, "xpButton25")), f.einzel);
        EXPECT_EQ(sichtbar(finde(&d, "xpButton7")), f.mehr);
        auto* dokument = finde<QPushButton>(&d, "xpButton26");
        EXPECT_EQ(sichtbar(dokument), f.knopf26 != nullptr);
        if (f.knopf26) {
            EXPECT_EQ(dokument->text(), f.knopf26);
        }
    }
}

// Three pages from the test device, saved in each of the four ways.
TEST_F(ScannenSpeichern, ThreePagesReachTheInboxInEveryWay) {
    intake::Fenster_anmelden();
    // A sheet of the same name already waits in the inbox: it stays untouched.
    testhilfe::schreibe(QDir(postkorb).filePath("1-" + kStempel + ".JPG"), "alt");
    UiScript skript;
    // The steps are queued as the answer to the form itself and run once Fenster_oeffnen below has
    // opened it. Local variables can be captured by reference, since the test function is still
    // waiting in that call.
    skript.dialog("frmTwainScan", [&](QDialog& d) {
        auto* text2 = finde<QLineEdit>(&d, "Text2");
        auto* lead = finde<BildControl>(&d, "LEAD1");

        scanne(skript, d, 3);
        EXPECT_EQ(text2->text(), "3");
        EXPECT_EQ(lead->BitmapListCount(), 3);
        // The index counts from 0, so 2 is the third page, the last one scanned.
        EXPECT_EQ(lead->BitmapListIndex(), 2);
        skript.meldung(kGespeichert, 0, QStringLiteral("Hinweis"), ui::vbInformation);
        klicke(&d, "xpButton25");
        // Only the name already taken gets a suffix: the new first sheet becomes "-1", sheets 2
        // and 3 keep their plain names.
        EXPECT_EQ(postkorbDateien(postkorb), QStringList({"1-" + kStempel + "-1.JPG", "1-" + kStempel + ".JPG",
                                                          "2-" + kStempel + ".JPG", "3-" + kStempel + ".JPG"}));
        EXPECT_EQ(testhilfe::lies(QDir(postkorb).filePath("1-" + kStempel + ".JPG")), "alt");
        // Judges the file by its content, not by its extension.
        EXPECT_EQ(platform::imaging::formatErkennen(QDir(postkorb).filePath("3-" + kStempel + ".JPG")),
                  platform::imaging::Dateiformat::Jpeg);
        // A successful save empties the list, which is why the next scan brings no warning about
        // unsaved pages.
        EXPECT_EQ(lead->BitmapListCount(), 0);
        EXPECT_EQ(text2->text(), "0");

        // The multi-page options: compression and bits per sample follow format and depth.
        const struct {
            const char* option;
            int tiefe;
            uint16_t kompression, bps, spp;
            QString name;
        } mehrseitig[] = {
            {"Option14", 4, COMPRESSION_LZW, 4, 1, kStempel + ".TIF"},
            {"Option13", 8, COMPRESSION_JPEG, 8, 1, kStempel + "-1.TIF"},
            {"Option15", 48, COMPRESSION_NONE, 16, 3, kStempel + "-2.TIF"},
        };
        // The clock stands still, so all three files want the same name and are told apart by "-1"
        // and "-2". The depth is bits times samples: 48 is 16 x 3, while 4 and 8 have a single
        // sample.
        for (const auto& m : mehrseitig) {
            SCOPED_TRACE(m.option);
            einstellen(d, m.option, m.tiefe);
            scanne(skript, d, 3);
            skript.meldung(kGespeichert, 0, QStringLiteral("Hinweis"), ui::vbInformation);
            klicke(&d, "xpButton7");
            const Tiff t = tiffLesen(QDir(postkorb).filePath(m.name));
            EXPECT_EQ(t.seiten, 3);
            EXPECT_EQ(t.kompression, m.kompression);
            EXPECT_EQ(t.bps, m.bps);
            EXPECT_EQ(t.spp, m.spp);
        }

        einstellen(d, "Option8", 1);  // PackBits, 1 bit
        scanne(skript, d, 3);
        skript.meldung(kAlsDokument, 0, QStringLiteral("Hinweis"), ui::vbInformation);
        klicke(&d, "xpButton26");
        const QString stapel = QDir(postkorb).filePath("@" + kStempel + ".STP");
        // An ASSERT, as the next step takes page 2 out of this file.
        ASSERT_EQ(Stapeldatei_Seitenzahl(stapel), 3);
        // The page is written beside the inbox and not into it, so the final count of files is not
        // disturbed.
        const QString seite = Stapeldatei_Seite_ausgeben(stapel, 2, ordner.datei("seite2.tif"));
        EXPECT_EQ(tiffLesen(seite).kompression, COMPRESSION_PACKBITS);
        EXPECT_EQ(tiffLesen(seite).bps, 1);

        klicke(&d, "xpButton8");
        klicke(&d, "Check1");
        klicke(&d, "xpButton6");
        scanne(skript, d, 3);
        skript.meldung(kAlsDokument, 0, QStringLiteral("Hinweis"), ui::vbInformation);
        klicke(&d, "xpButton26");
        // No suffix here: the stamp has not yet been used with the extension PDF.
        EXPECT_EQ(platform::documents::pdfSeitenzahl(QDir(postkorb).filePath(kStempel + ".PDF")), 3);

        klicke(&d, "xpButton2");  // everything saved: no question
    });
    EXPECT_TRUE(core::Fenster_oeffnen(QStringLiteral("frmTwainScan")));
    EXPECT_FALSE(skript.offen());
    // Nothing half-written or temporary is left in the inbox.
    for (const QString& n : postkorbDateien(postkorb)) {
        EXPECT_FALSE(n.startsWith('.')) << n.toStdString();
        EXPECT_FALSE(n.startsWith("1@@@")) << n.toStdString();
    }
    // Four JPG files including the old one, three TIF files, one STP and one PDF.
    EXPECT_EQ(postkorbDateien(postkorb).size(), 4 + 3 + 1 + 1);
    core::Fenster_abmelden();
}

// The document saves count on from the last save; the PDF's page files show it.
TEST_F(ScannenSpeichern, PdfPageFilesContinueTheSaveCounter) {
    UiScript skript;
    frmTwainScan d;
    d.show();
    // Two sheets saved one by one bring the counter to 2, so the three PDF pages that follow are
    // numbered 3, 4 and 5.
    scanne(skript, d, 2);
    skript.meldung(kGespeichert);
    klicke(&d, "xpButton25");
    klicke(&d, "xpButton8");
    klicke(&d, "Check1");
    klicke(&d, "xpButton6");
    scanne(skript, d, 3);
    skript.meldung(kAlsDokument);
    klicke(&d, "xpButton26");
    EXPECT_FALSE(skript.offen());
    const QString temp = ordner.datei("TEMP");
    QStringList erwartet;
    for (int n : {3, 4, 5}) erwartet << QDir::toNativeSeparators(QDir(temp).filePath(QString::number(n) + ".jpg"));
    // One native path to a line, each ended by CR LF, the last one too.
    EXPECT_EQ(testhilfe::lies(QDir(temp).filePath("Stapel.txt")), (erwartet.join("\r\n") + "\r\n").toUtf8());
}

// Each round scans five pages, cancels while they are being saved and checks what remains on disk,
// in memory and on the form.
TEST_F(ScannenSpeichern, CancelAfterTwoOfFivePages) {
    const struct {
        const char* einstellung;  // nullptr: JPEG as opened
        const char* knopf;
        QStringList dateien;
        bool escape = false;  // Escape instead of a click on "Abbrechen"
    } faelle[] = {
        {nullptr, "xpButton25", {"1-" + kStempel + ".JPG", "2-" + kStempel + ".JPG"}},
        {nullptr, "xpButton25", {"1-" + kStempel + ".JPG", "2-" + kStempel + ".JPG"}, true},
        {nullptr, "xpButton26", {}},
        {"Option14", "xpButton7", {kStempel + ".TIF"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.knopf) + (f.escape ? " Escape" : ""));
        // With the clock standing still every round uses the same names; files left from the last
        // round would force suffixes.
        for (const QString& n : postkorbDateien(postkorb)) QFile::remove(QDir(postkorb).filePath(n));
        UiScript skript;
        frmTwainScan d;
        d.show();
        if (f.einstellung) einstellen(d, f.einstellung, 8);
        scanne(skript, d, 5);
        auto* fortschritt = finde<QProgressBar>(&d, "ProgressBar1");
        // The save runs inside the click further down, so its progress signal is the test's way to
        // act in the middle. The value counts the pages done: at 1 closing is tried, at 2 the save
        // is cancelled.
        auto verbindung = QObject::connect(fortschritt, &QProgressBar::valueChanged, [&](int wert) {
            // Closing waits for the save; only "Abbrechen" stops it.
            if (wert == 1) {
                d.close();
                EXPECT_TRUE(d.isVisible());
                EXPECT_FALSE(finde(&d, "xpButton18")->isEnabled());
            }
            // A key goes to the widget with the focus, or to the form if none has it.
            if (wert == 2 && f.escape)
                QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
            else if (wert == 2)
                klicke(&d, "xpButton3");
        });
        skript.meldung(kAbgebrochen, 0, QStringLiteral("Vorgang abgebrochen"), ui::vbInformation);
        klicke(&d, f.knopf);
        // The slot refers to variables of this round and must not react to later changes of the
        // bar.
        QObject::disconnect(verbindung);
        // Sheets already written stay, and so does the multi-page TIFF with its two pages. The
        // unfinished document leaves nothing behind.
        EXPECT_EQ(postkorbDateien(postkorb), f.dateien);
        if (f.einstellung) {
            EXPECT_EQ(tiffLesen(QDir(postkorb).filePath(kStempel + ".TIF")).seiten, 2);
        }
        // Cancelling drops no page: all five stay in memory and can be saved again.
        EXPECT_EQ(finde<BildControl>(&d, "LEAD1")->BitmapListCount(), 5);
        EXPECT_EQ(finde<QLineEdit>(&d, "Text2")->text(), "5");
        EXPECT_FALSE(sichtbar(finde(&d, "xpButton3")));
        EXPECT_TRUE(sichtbar(fortschritt));

        // The pages are still unsaved: closing asks, No keeps the form open.
        skript.meldung("Wollen Sie abbrechen, ohne die gescannten Bilder zu speichern? ", ui::vbNo,
                       QStringLiteral("Achtung"), ui::vbExclamation);
        klicke(&d, "xpButton2");
        EXPECT_TRUE(d.isVisible());
        skript.meldung("Wollen Sie abbrechen", ui::vbYes);
        d.close();
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(skript.offen());
    }
}

TEST_F(ScannenSpeichern, FailureKeepsThePagesAndSaysWhy) {
    UiScript skript;
    frmTwainScan d;
    d.show();
    scanne(skript, d, 2);
    // Changed only after the scan, so that the save is the step that fails.
    core::globPostkorb = ordner.datei("fehlt");
    skript.meldung("Es ist ein Fehler aufgetreten. \r\nPfad nicht gefunden: " + ordner.datei("fehlt") + "  76", 0,
                   QStringLiteral("Fehler"), ui::vbCritical);
    klicke(&d, "xpButton25");
    EXPECT_EQ(finde<BildControl>(&d, "LEAD1")->BitmapListCount(), 2);
    EXPECT_EQ(finde<QLineEdit>(&d, "Text2")->text(), "2");
    // Saved after all, in the right inbox.
    core::globPostkorb = postkorb;
    skript.meldung(kGespeichert);
    klicke(&d, "xpButton25");
    // Exactly the two sheets, so the failed attempt left no file in the inbox.
    EXPECT_EQ(postkorbDateien(postkorb).size(), 2);
    EXPECT_FALSE(skript.offen());
}

TEST_F(ScannenFormular, WithoutDeviceTheFormSaysNoScanner) {
    // Takes back the device SetUp has just configured; the SetUp of the next test restores it.
    konfiguriere(false);
    UiScript skript;
    {
        frmTwainScan d;
        d.show();
        skript.meldung(" Es wurde kein Scanner gefunden. \r\nDer Vorgang wurde abgebrochen. ", 0,
                       QStringLiteral("Fehler"), ui::vbInformation);
        // A plain click, as no options dialog is to appear: an answer queued by scanne() would
        // stay unused and fail the last check.
        klicke(&d, "xpButton18");
        EXPECT_EQ(finde<QLineEdit>(&d, "Text2")->text(), "0");
        // An empty page list: saving does nothing and closing asks nothing.
        klicke(&d, "xpButton25");
        klicke(&d, "xpButton26");
        d.close();
    }
    EXPECT_FALSE(skript.offen());
}

TEST_F(ScannenFormular, ScanAgainContinueAndTheViewButtons) {
    UiScript skript;
    frmTwainScan d;
    d.show();
    auto* lead = finde<BildControl>(&d, "LEAD1");
    auto* text2 = finde<QLineEdit>(&d, "Text2");
    EXPECT_FALSE(finde(&d, "xpButton20")->isEnabled());
    scanne(skript, d, 3);
    EXPECT_TRUE(finde(&d, "xpButton20")->isEnabled());

    // "Scannen" with pages in memory: No keeps them.
    skript.meldung(
        "Es befinden sich noch Bilder im Speicher!\r\nWenn Sie jetzt Scannen, gehen diese Bilder verloren.\r\n"
        "Sie sollten diese Bilder erst speichern. \r\n\r\nWollen Sie wirklich mit dem Scannen fortfahren? ",
        ui::vbNo, QStringLiteral("Achtung"), ui::vbExclamation);
    // Clicked directly and not through scanne(), because after No the options dialog does not
    // open.
    klicke(&d, "xpButton18");
    EXPECT_EQ(lead->BitmapListCount(), 3);
    EXPECT_EQ(text2->text(), "3");

    // Paged back to the first page, then continued: the view stands on the
    // newest page, whatever page it stood on before.
    klicke(&d, "xpButton19");
    klicke(&d, "xpButton19");
    // Two steps back from index 2. The continued scan must start from here, or the jump to the
    // newest page would prove nothing.
    ASSERT_EQ(lead->BitmapListIndex(), 0);
    scanne(skript, d, 2, "xpButton21");
    EXPECT_EQ(text2->text(), "5");
    EXPECT_EQ(lead->BitmapListCount(), 5);
    EXPECT_EQ(lead->BitmapListIndex(), 4);
    klicke(&d, "xpButton20");  // "Vor" on the last page
    EXPECT_EQ(lead->BitmapListIndex(), 4);
    // Four clicks lead from index 4 to 0; the fifth checks that paging stops there.
    for (int i = 0; i < 5; ++i) klicke(&d, "xpButton19");
    EXPECT_EQ(lead->BitmapListIndex(), 0);

    // Zoom in steps of 5 that stop only past their limits.
    const struct {
        double von;
        const char* knopf;
        double nachEinem, nachZwei;
    } zoom[] = {{7, "xpButton23", 2, 2}, {798, "xpButton24", 803, 803}, {50, "xpButton23", 45, 40}};
    // From 7 one step leads to 2 and a second changes nothing; from 798 one step leads to 803,
    // where it stays. Only 50 has room for both steps, 45 and 40.
    for (const auto& z : zoom) {
        lead->setFitMode(BildControl::FitZoom);
        lead->setZoomFactor(z.von);
        klicke(&d, z.knopf);
        EXPECT_DOUBLE_EQ(lead->ZoomFactor(), z.nachEinem) << z.von;
        klicke(&d, z.knopf);
        EXPECT_DOUBLE_EQ(lead->ZoomFactor(), z.nachZwei) << z.von;
    }

    // Yes discards them and starts afresh.
    skript.meldung("Es befinden sich noch Bilder im Speicher!", ui::vbYes);
    // The reply to the warning was queued before the options dialog, the order in which the form
    // shows them.
    scanne(skript, d, 1);
    EXPECT_EQ(lead->BitmapListCount(), 1);
    EXPECT_EQ(text2->text(), "1");
    skript.meldung("Wollen Sie abbrechen", ui::vbYes);
    d.close();
    EXPECT_FALSE(skript.offen());
}

TEST_F(ScannenFormular, HiddenTestFunctionsInsertTenCopies) {
    // Lies beside the inbox, so it is not counted among the scanned files.
    const QString bild = ordner.datei("probe.JPG");
    QImage probe(400, 300, QImage::Format_RGB32);
    probe.fill(Qt::red);
    platform::imaging::speichern(probe, bild, platform::imaging::code::Jpeg, 24, 50, 0);
    UiScript skript;
    frmTwainScan d;
    d.show();
    EXPECT_FALSE(sichtbar(finde(&d, "xpButton4")));
    klicke(&d, "xpButton5");  // hidden: does nothing
    EXPECT_EQ(finde<BildControl>(&d, "LEAD1")->BitmapListCount(), 0);
    // A click on Picture2 brings out the hidden controls, after which xpButton5 can respond.
    QTest::mouseClick(finde(&d, "Picture2"), Qt::LeftButton);
    ASSERT_TRUE(sichtbar(finde(&d, "xpButton4")));
    EXPECT_TRUE(sichtbar(finde(&d, "LEAD2")));
    klicke(&d, "xpButton5");  // no picture yet
    EXPECT_EQ(finde<BildControl>(&d, "LEAD1")->BitmapListCount(), 0);
    skript.datei({bild});
    klicke(&d, "xpButton4");
    // Must hold before the first entry is read.
    ASSERT_EQ(skript.dateiDialoge().size(), 1u);
    EXPECT_EQ(skript.dateiDialoge()[0].filter, QStringList{"Bilder (*.JPG)"});
    klicke(&d, "xpButton5");
    EXPECT_EQ(finde<BildControl>(&d, "LEAD1")->BitmapListCount(), 10);
    EXPECT_TRUE(finde(&d, "xpButton20")->isEnabled());

    // Dragging on the page zooms to the band; a click alone leaves the zoom.
    auto* lead = finde<BildControl>(&d, "LEAD1");
    EXPECT_EQ(lead->FitMode(), BildControl::FitSeite);
    // Leaves the fit to the page, so that 100 is a known start for the zoom checks.
    lead->setFitMode(BildControl::FitZoom);
    lead->setZoomFactor(100);
    QWidget* flaeche = lead->viewport();
    // Press and release at one point span no band; only the pointer changes while the button is
    // down.
    QTest::mousePress(flaeche, Qt::LeftButton, {}, {70, 70});
    EXPECT_EQ(lead->MousePointer(), BildControl::ZeigerKreuz);
    QTest::mouseRelease(flaeche, Qt::LeftButton, {}, {70, 70});
    EXPECT_DOUBLE_EQ(lead->ZoomFactor(), 100);
    // The band is 100 x 50 pixels. The resulting zoom depends on the size of the view, so only a
    // lower bound is checked.
    QTest::mousePress(flaeche, Qt::LeftButton, {}, {50, 50});
    QTest::mouseMove(flaeche, {150, 100});
    QTest::mouseRelease(flaeche, Qt::LeftButton, {}, {150, 100});
    EXPECT_GT(lead->ZoomFactor(), 150);
    EXPECT_EQ(lead->MousePointer(), BildControl::ZeigerStandard);

    skript.meldung("Wollen Sie abbrechen", ui::vbYes);
    d.close();
    EXPECT_FALSE(skript.offen());
}

TEST_F(ScannenFormular, ChosenSourceIsScannedFrom) {
    UiScript skript;
    frmTwainScan d;
    d.show();
    skript.dialog("frmQuelleWaehlen", [](QDialog& q) {
        auto* liste = finde<QListWidget>(&q, "lstQuellen");
        ASSERT_TRUE(liste);
        // Two sources have to be listed, or row 1 would not be the second device.
        ASSERT_EQ(liste->count(), 2);
        liste->setCurrentRow(1);
        klicke(&q, "cmdOK");
    });
    klicke(&d, "xpButton1");
    QString titel;
    // Wraps the usual answer to note the window title first, since the dialog is gone once OK has
    // been clicked.
    skript.dialog("frmScanOptionen", [&](QDialog& o) {
        titel = o.windowTitle();
        optionen(1)(o);
    });
    klicke(&d, "xpButton18");
    EXPECT_TRUE(titel.endsWith("test:1")) << titel.toStdString();
    EXPECT_EQ(finde<QLineEdit>(&d, "Text2")->text(), "1");
    // The choice is kept outside the form and would otherwise carry over to later tests.
    platform::scan::setQuellenDatei(QString());  // back to the first device
    skript.meldung("Wollen Sie abbrechen", ui::vbYes);
    d.close();
    EXPECT_FALSE(skript.offen());
}

// Plain functions of page number, time and extension, so neither fixture nor scanner is needed.
// Single digits of the date are padded, 2 January giving "0201", but the page number is not.
TEST(ScannenNamen, SheetAndMultiPageNames) {
    const QDateTime t(QDate(2026, 12, 13), QTime(22, 30, 5));
    EXPECT_EQ(Einzelblatt_Name(1, t, "JPG"), "1-13122026223005.JPG");
    EXPECT_EQ(Einzelblatt_Name(12, t.addSecs(1), "TIF"), "12-13122026223006.TIF");
    EXPECT_EQ(Mehrseiten_Name(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "TIF"), "02012026030405.TIF");
}

// The quality box filters characters only: editing and focus keys pass
// without the digits message.
TEST_F(ScannenEinstellungen, QualitaetsfeldLaesstBearbeitungstastenDurch) {
    frmTwainScan d;
    d.show();
    klicke(&d, "xpButton8");
    auto* text = finde<QLineEdit>(&d, "Text1");
    UiScript skript;  // no message expected
    text->setFocus();
    text->setText(QStringLiteral("123"));
    // Delete then takes the "1" and leaves "23", a value within the range, so the box does not
    // correct it.
    text->setCursorPosition(0);
    QTest::keyClick(text, Qt::Key_Delete);
    EXPECT_EQ(text->text(), "23");
    for (Qt::Key k : {Qt::Key_End, Qt::Key_Left, Qt::Key_Home}) QTest::keyClick(text, k);
    // Tab has to reach the focus handling and leave the field; a filter that swallowed it would
    // hold the user there.
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_FALSE(text->hasFocus());
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Backtab);
    EXPECT_FALSE(text->hasFocus());
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_TRUE(skript.meldungen().empty());
}

}  // namespace
