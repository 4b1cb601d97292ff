/*
 * Checks the way of the program's options between the global variables, the settings dialog and
 * Archiv.ini. The tests open the real dialog through the main window's menu action, act in it from
 * a script, and then look at the globals, at the window and at the raw text of the file. A restart
 * is played by unloading the main window, zeroing the globals and loading it again, so a value
 * that is there afterwards must have come from the file. The order matters: values set by a test
 * go in after the window has loaded, because loading sets the options itself.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

#include "core/Einrichtung.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "mainwindow/Einstellungsdialog.h"
#include "mainwindow/frmMDI.h"
#include "platform/profile/Profile.h"
#include "platform/text/Vb.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;

namespace {

// A key that is absent comes back as "?", which tells "never written" apart from an empty or zero
// value.
QString ini(const QString& schluessel) {
    return platform::profile::GetPrivateProfileString(QStringLiteral("frmMDI"), schluessel, QStringLiteral("?"),
                                                      core::archivIni());
}

// The value exactly as it stands in the file (the reader trims blanks).
QString roh(const QString& schluessel) {
    // The file is decoded as Latin-1 so that keys with umlauts match. The line "Lupenbreite= 450"
    // gives " 450" with its blank, where ini would give the number without it. The first line with
    // the key counts, whatever its section.
    const QString text = QString::fromLatin1(testhilfe::lies(core::archivIni()));
    for (const QString& zeile : text.split(QStringLiteral("\r\n")))
        if (zeile.startsWith(schluessel + QLatin1Char('='))) return zeile.mid(schluessel.size() + 1);
    // Same mark for an absent key as in ini.
    return QStringLiteral("?");
}

// Zeroes nineteen of the twenty options the first test goes through. The twentieth, the background
// colour, belongs to the main window and goes when that is unloaded. An option added to the
// program belongs here too, or a value left in memory could pass for one read from the file.
void alleOptionenNull() {
    core::globLupenbreite = core::globLupenhoehe = core::globZoomFaktor = 0;
    core::globLupenstil = 0;
    core::globLupenform = false;
    core::globSQLWildcards = core::globMaxTreffer = core::globQualitaetsfaktor = 0;
    core::globBildformat = core::globFarbtiefe = core::globVolltexterkennung = core::globErfassSplitter = 0;
    core::globMailTrenner = 0;
    core::globAndockPosition = 0;
    core::globZonaleOCR = core::globVorschau = core::globAutoText = core::globNotizAutoText = core::globPDFScannen = 0;
}

// Every test gets its own program folder and with it its own Archiv.ini. The main window is not
// loaded by SetUp: a test calls laden itself, and TearDown unloads it without loading it again.
class Einstellungsdialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
        ASSERT_TRUE(QDir(ordner.pfad()).mkdir(QStringLiteral("Postkorb")));
        alleOptionenNull();
        core::globProgrammende.globUebergabeNr = 0;
        core::globBenutzerID = QStringLiteral("Admin");
    }
    void TearDown() override { neustart(false); }
    // Loading the window also fills the option globals, so anything a test put into them before
    // this call is overwritten.
    mainwindow::frmMDI* laden() {
        auto* mdi = mainwindow::frmMDI_instanz();
        mdi->zeigen();
        return mdi;
    }
    // Drops the window without its shutdown, so nothing is written on the way.
    void neustart(bool wieder = true) {
        // The order is fixed: unload first, then zero, then load. Zeroing after the load would
        // wipe the values just read, and without zeroing the old values would still be in memory.
        mainwindow::frmMDI_entladen();
        alleOptionenNull();
        if (wieder) laden();
    }
    void oeffnen(mainwindow::frmMDI* mdi) { finde<QAction>(mdi, QStringLiteral("statistik(5)"))->trigger(); }

    testhilfe::Programmordner ordner;
};

// Every one of the twenty options: the dialog changes the eight it shows,
// keeps the others at their current values, and the next start reads each
// back from Archiv.ini.
TEST_F(Einstellungsdialog, JedeOptionUeberlebtDenNeustart) {
    // An empty vorher or im means that the row has no such step. All values are compared as
    // double, so that one table can hold flags, counts, factors and a colour; the whole numbers
    // used here fit exactly.
    struct Fall {
        const char* schluessel;
        std::function<void()> vorher;      // a value the program set meanwhile
        std::function<void(QDialog&)> im;  // what the user does in the dialog
        std::function<double()> wert;      // after the next start
        double erwartet;
        const char* text;  // as written to Archiv.ini
    };
    // The returned function runs later, inside the dialog, so it copies name and v instead of
    // referring to parameters that are gone by then.
    auto schieber = [](const char* name, int v) {
        return [=](QDialog& d) { finde<QSlider>(&d, QLatin1String(name))->setValue(v); };
    };
    // click toggles the box. It yields 1 only because the options behind these boxes are off when
    // the dialog opens.
    auto kasten = [](const char* name) {
        return [=](QDialog& d) { finde<QCheckBox>(&d, QLatin1String(name))->click(); };
    };
    // Nine rows act in the dialog and eleven set a global beforehand; no row does both. The second
    // group shows that OK also writes options the user did not touch there. Each expected value
    // differs from the zero that neustart leaves, so a key that is not read back shows up.
    const Fall faelle[] = {
        {"Lupenbreite", {}, schieber("Slider1", 450), [] { return double(core::globLupenbreite); }, 450, " 450"},
        {"Lupenh\u00f6he", {}, schieber("Slider2", 300), [] { return double(core::globLupenhoehe); }, 300, " 300"},
        {"ZoomFaktor", {}, schieber("Slider3", 650), [] { return double(core::globZoomFaktor); }, 650, " 650"},
        {"Lupenstil", {}, kasten("Check1"), [] { return core::globLupenstil; }, 1, " 1"},
        {"Lupenform",
         {},
         [](QDialog& d) { finde<QRadioButton>(&d, QStringLiteral("Option2"))->click(); },
         [] { return double(core::globLupenform); },
         1,
         " 1"},
        {"SQLWildcards", {}, kasten("Check2"), [] { return double(core::globSQLWildcards); }, 1, " 1"},
        {"Hintergrundfarbe",
         {},
         [](QDialog& d) { klicke(&d, QStringLiteral("xpButton2")); },
         [] { return double(core::fensterHintergrund(*mainwindow::frmMDI_instanz())); },
         0x563412,
         " 5649426"},
        {"Maximaltreffer",
         {},
         [](QDialog& d) {
             // findText looks for the exact entry. "500" stands in the list without a blank, while
             // the two-digit entries have one in front, as in " 50".
             auto* c = finde<QComboBox>(&d, QStringLiteral("Combo1"));
             c->setCurrentIndex(c->findText(QStringLiteral("500")));
         },
         [] { return double(core::globMaxTreffer); },
         500,
         " 500"},
        {"Qualit\u00e4tsfaktor",
         [] { core::globQualitaetsfaktor = 77; },
         {},
         [] { return double(core::globQualitaetsfaktor); },
         77,
         " 77"},
        {"Bildformat", [] { core::globBildformat = 5; }, {}, [] { return double(core::globBildformat); }, 5, " 5"},
        {"Farbtiefe", [] { core::globFarbtiefe = 8; }, {}, [] { return double(core::globFarbtiefe); }, 8, " 8"},
        {"MailTrenner",
         [] { core::globMailTrenner = 70000; },
         {},
         [] { return double(core::globMailTrenner); },
         70000,
         " 70000"},
        {"Volltexterkennung", {}, kasten("Check3"), [] { return double(core::globVolltexterkennung); }, 1, " 1"},
        {"ErfassSplitter",
         [] { core::globErfassSplitter = 4321; },
         {},
         [] { return double(core::globErfassSplitter); },
         4321,
         " 4321"},
        {"ZonaleOCR", [] { core::globZonaleOCR = 1; }, {}, [] { return double(core::globZonaleOCR); }, 1, " 1"},
        {"Ausrichtung",
         [] { core::globAndockPosition = 3; },
         {},
         [] { return double(core::globAndockPosition); },
         3,
         " 3"},
        {"Vorschau", [] { core::globVorschau = 1; }, {}, [] { return double(core::globVorschau); }, 1, " 1"},
        {"AutoText", [] { core::globAutoText = 1; }, {}, [] { return double(core::globAutoText); }, 1, " 1"},
        {"NotizAutoText",
         [] { core::globNotizAutoText = 1; },
         {},
         [] { return double(core::globNotizAutoText); },
         1,
         " 1"},
        {"PDFScannen", [] { core::globPDFScannen = 1; }, {}, [] { return double(core::globPDFScannen); }, 1, " 1"},
    };
    // Guards the table itself: a row lost in editing would otherwise just mean one option less
    // tested.
    ASSERT_EQ(std::size(faelle), 20u);

    // The window is loaded before the vorher steps, since loading would replace the values they
    // set.
    auto* mdi = laden();
    for (const Fall& f : faelle)
        if (f.vorher) f.vorher();
    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("Einstellungen"), [&](QDialog& d) {
        for (const Fall& f : faelle)
            if (f.im) f.im(d);
        klicke(&d, QStringLiteral("xpButton1"));
    });
    // The answer of the colour dialog has to be scripted before the settings open. Red is the
    // lowest byte of the stored number, so 12, 34, 56 becomes 0x563412, which is 5649426 in
    // decimal.
    ui.farbe(QColor(0x12, 0x34, 0x56));
    oeffnen(mdi);
    EXPECT_FALSE(ui.offen());
    // The desktop takes the colour at once, before any restart.
    EXPECT_EQ(mdi->BackColor(), 0x563412u);
    EXPECT_EQ(mdi->mdiArea()->background().color(), QColor(0x12, 0x34, 0x56));
    // Checked before the restart, so that the text is what OK wrote. The blank before each number
    // is part of the stored text, which is why roh does the reading.
    for (const Fall& f : faelle) EXPECT_EQ(roh(QString::fromUtf8(f.schluessel)), QLatin1String(f.text)) << f.schluessel;

    neustart();
    // The globals went through zero in neustart, and the colour is asked of the newly loaded
    // window.
    for (const Fall& f : faelle) EXPECT_EQ(f.wert(), f.erwartet) << f.schluessel;
}

// How the dialog fills itself from the current values and what OK stores
// when nothing is touched.
TEST_F(Einstellungsdialog, FuellenUndUnveraendertUebernehmen) {
    struct Fall {
        int16_t maxTreffer;
        const char* comboText;
        int16_t volltext;
        bool check3;
        int16_t volltextDanach;
    };
    // 0 is shown as "Alle". Other values are shown as a number with a blank in front, even 100,
    // whose list entry has none, and 37, which is not in the list. Only 1 ticks Check3; 2 and -1
    // leave it empty, and OK then stores 0 for them.
    const Fall faelle[] = {
        {0, "Alle", 1, true, 1},
        {50, " 50", 0, false, 0},
        {100, " 100", 2, false, 0},
        {37, " 37", -1, false, 0},
    };
    auto* mdi = laden();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.comboText);
        core::globMaxTreffer = f.maxTreffer;
        core::globVolltexterkennung = f.volltext;
        // Slider and radio button get values other than zero and false, so the checks below can
        // tell a filled dialog from an untouched one.
        core::globLupenbreite = 350;
        core::globLupenform = true;
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("Einstellungen"), [&](QDialog& d) {
            auto* tab = finde<QTabWidget>(&d, QStringLiteral("SSTab1"));
            EXPECT_EQ(tab->currentIndex(), 0);
            EXPECT_EQ(tab->tabText(0), QStringLiteral("Lupen Einstellungen"));
            EXPECT_EQ(tab->tabText(1), QStringLiteral("Weitere Einstellungen"));
            tab->setCurrentIndex(1);
            auto* combo = finde<QComboBox>(&d, QStringLiteral("Combo1"));
            EXPECT_EQ(combo->currentText(), QLatin1String(f.comboText));
            QStringList liste;
            for (int i = 0; i < combo->count(); ++i) liste << combo->itemText(i);
            // The list is the same for every row: a current value such as 37 appears as the text
            // of the box without becoming an entry.
            EXPECT_EQ(liste, QStringList({" 20", " 50", "100", "150", "200", "500", "Alle"}));
            EXPECT_EQ(finde<QCheckBox>(&d, QStringLiteral("Check3"))->isChecked(), f.check3);
            EXPECT_EQ(finde<QSlider>(&d, QStringLiteral("Slider1"))->value(), 350);
            EXPECT_TRUE(finde<QRadioButton>(&d, QStringLiteral("Option2"))->isChecked());
            klicke(&d, QStringLiteral("xpButton1"));
        });
        oeffnen(mdi);
        EXPECT_FALSE(ui.offen());
        // The shown text has to turn back into the number it came from: "Alle" into 0, " 37" into
        // 37.
        EXPECT_EQ(core::globMaxTreffer, f.maxTreffer);
        EXPECT_EQ(core::globVolltexterkennung, f.volltextDanach);
        EXPECT_EQ(roh(QStringLiteral("Maximaltreffer")), platform::text::Str(static_cast<long long>(f.maxTreffer)));
    }
}

// The colour: a cancelled colour dialog keeps the swatch; "Abbruch" and the
// close box change nothing, not even a colour picked before.
TEST_F(Einstellungsdialog, FarbeUndAbbruch) {
    auto* mdi = laden();
    const uint vorher = mdi->BackColor();
    // 12632256 is 0xC0C0C0, a grey with three equal bytes. It is the starting point every later
    // comparison relies on.
    ASSERT_EQ(vorher, 12632256u);
    // Both ways out run on the same window without a restart, so the second round also starts from
    // whatever the first left behind.
    for (const char* wie : {"xpButton3", "Schliessfeld"}) {
        SCOPED_TRACE(wie);
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("Einstellungen"), [&](QDialog& d) {
            // The cast holds because the script hands over the dialog named Einstellungen, which
            // is of this class; swatchfarbe is not reachable through QDialog.
            auto* dlg = static_cast<mainwindow::Einstellungen*>(&d);
            EXPECT_EQ(dlg->swatchfarbe(), vorher);
            klicke(&d, QStringLiteral("xpButton2"));  // cancelled
            EXPECT_EQ(dlg->swatchfarbe(), vorher);
            // The second click takes the second scripted answer, red. As red is the lowest byte,
            // the swatch reports 0x0000FF.
            klicke(&d, QStringLiteral("xpButton2"));
            EXPECT_EQ(dlg->swatchfarbe(), 0x0000FFu);
            EXPECT_EQ(finde<QLabel>(&d, QStringLiteral("Picture1"))->palette().color(QPalette::Window), Qt::red);
            // Not yet on the desktop.
            EXPECT_EQ(mdi->BackColor(), vorher);
            // A second change besides the colour, so that the way out has a slider value to
            // discard as well.
            finde<QSlider>(&d, QStringLiteral("Slider3"))->setValue(150);
            if (QLatin1String(wie) == QLatin1String("xpButton3"))
                klicke(&d, QLatin1String(wie));
            else
                d.close();
        });
        // Answers are used up in order: first an empty one, which is a cancelled colour dialog,
        // then red.
        ui.farbe(std::nullopt).farbe(QColor(Qt::red));
        oeffnen(mdi);
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(mdi->BackColor(), vorher);
        // 400 is what loading the window set, as the global was zeroed before. A leaked slider
        // would give 150, and the "?" below shows that no key was written either.
        EXPECT_EQ(core::globZoomFaktor, 400);
        EXPECT_EQ(ini(QStringLiteral("ZoomFaktor")), QStringLiteral("?"));
    }
}

}  // namespace
