#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "Erfassungsumgebung.h"
#include "capture/Heften.h"
#include "capture/Texterkennung.h"
#include "core/Programmordner.h"
#include "platform/documents/Pdf.h"
#include "platform/imaging/BildControl.h"
#include "platform/ocr/Texterkennung.h"
#include "platform/ui/LangeArbeit.h"
#include "search/Suchabfrage.h"
#include "support/Textseite.h"

using namespace erfassungstest;
using platform::imaging::BildControl;
using platform::ui::vbExclamation;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

const QStringList kZeilen = {
    QStringLiteral("Sehr geehrte Damen und Herren,"),
    QStringLiteral("für die Lieferung der Büromöbel nach Köln"),
    QStringLiteral("berechnen wir Ihnen 1.234,56 Euro."),
    QStringLiteral("Die Größe der Schränke ist maßgeblich."),
    QStringLiteral("Zahlbar innerhalb von 14 Tagen ohne Abzug."),
    QStringLiteral("Mit freundlichen Grüßen"),
};
constexpr int kZeilenhoehe = 80;
const QString kEndeFrage = QStringLiteral("Soll die Erfassung beendet werden?");

// A letter as a scanner at 300 dpi gives it: black type on white, 12 point.
QImage seite() {
    QImage bild(2000, 120 + kZeilenhoehe * int(kZeilen.size()), QImage::Format_RGB32);
    bild.setDotsPerMeterX(11811);
    bild.setDotsPerMeterY(11811);
    bild.fill(Qt::white);
    QPainter p(&bild);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(48);
    p.setFont(f);
    p.setPen(Qt::black);
    for (int i = 0; i < kZeilen.size(); ++i) p.drawText(100, 120 + i * kZeilenhoehe, kZeilen[i]);
    p.end();
    return bild;
}

QString eingeebnet(const QString& t) { return t.simplified(); }

// A click as the window system delivers it: a window that a modal dialog
// blocks does not get it.
void fensterklick(QWidget* w) {
    QWidget* fenster = w->window();
    QTest::mouseClick(fenster->windowHandle(), Qt::LeftButton, {}, w->mapTo(fenster, w->rect().center()));
}

// Share of the expected characters the text gets right, by edit distance.
double trefferquote(const QString& soll, const QString& ist) {
    const QString a = eingeebnet(soll), b = eingeebnet(ist);
    std::vector<int> zeile(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j) zeile[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = zeile[0];
        zeile[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int oben = zeile[j];
            zeile[j] = std::min({oben + 1, zeile[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = oben;
        }
    }
    return 1.0 - double(zeile[b.size()]) / double(a.size());
}

class Texterkennung : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        core::globVolltexterkennung = 1;
        capture::globOcrSprache = QStringLiteral("deu");
        capture::globFokusFeld = 0;
        platform::imaging::speichern(seite(), imPostkorb("brief.tif"), platform::imaging::code::TiffLzw, 8, 0, 0);
    }
    void TearDown() override {
        capture::globOcrSprache = QStringLiteral("deu");
        capture::globFokusFeld = 0;
        Umgebung::TearDown();
    }
    QVariant volltext(long docId) const {
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        dao::Recordset rs = db.openRecordset("SELECT Volltext FROM Archivdaten WHERE DocID = ?", dao::dbOpenSnapshot,
                                             {static_cast<qlonglong>(docId)});
        return rs.eof() ? QVariant() : rs.value(0);
    }
    QStringList gefunden(const QString& begriff) {
        search::Suchauftrag_setzen(search::Volltextabfrage(begriff));
        QStringList namen;
        {
            dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
            dao::Recordset rs =
                search::Suche_oeffnen(db, search::globSuchSQL, core::globDBDatei, core::archivkennwort());
            for (; !rs.eof(); rs.moveNext()) namen << rs.value("Name").toString();
        }
        return namen;
    }
};

TEST_F(Texterkennung, SeiteWirdBeimSpeichernVolltextUndGefunden) {
    testhilfe::UiScript ui;
    QApplication::clipboard()->setText(QStringLiteral("vorher kopiert"));
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(finde<QPlainTextEdit>(form, "Text3")->isHidden());
    tippe(form, "Text1(1)", "Hausrat");
    ui.meldung(kEndeFrage, platform::ui::vbNo);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(ui.meldungen().size(), 1u);
    EXPECT_TRUE(finde<QGroupBox>(form, "Frame5")->isHidden());

    const QString text = volltext(static_cast<long>(core::globDocID)).toString();
    EXPECT_GE(trefferquote(kZeilen.join('\n'), text), 0.98) << text.toStdString();
    EXPECT_EQ(gefunden(QStringLiteral("Büromöbel")), QStringList{"Hausrat"});
    EXPECT_EQ(gefunden(QStringLiteral("Größe der Schränke")), QStringList{"Hausrat"});
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    // The work file, the page in the clear, is gone once it is read; it is
    // the page as one bit, readable by the owner only.
    EXPECT_FALSE(QFile::exists(QDir(core::tempOrdner()).filePath("konvert.tif")));
    const QString arbeit = QDir(inst.pfad()).filePath("arbeit.tif");
    ASSERT_TRUE(capture::Bild_erkennen(nullptr, seite(), arbeit).has_value());
    EXPECT_EQ(platform::imaging::bitsProPixel(platform::imaging::ladeSeite(arbeit)), 1);
    EXPECT_EQ(QFile::permissions(arbeit) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// A page with one word of its own, as a scanner gives it.
QImage seiteMitWort(int n, const QString& wort) {
    return testhilfe::seiteMitText(QStringLiteral("Seite %1 von 3: %2").arg(n).arg(wort));
}

// Every page of a document goes into its full text, in page order: the
// pages of a TIFF file and the sheets stapled into one document.
TEST_F(Texterkennung, JedeSeiteKommtInDenVolltext) {
    QFile::remove(imPostkorb("brief.tif"));
    const QStringList blattWoerter = {"Tannenzapfen", "Wiesenblume", "Sonnenuhr"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(seiteMitWort(i + 1, blattWoerter[i]).save(imPostkorb(QString("blatt%1.png").arg(i + 1)), "PNG"));

    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // The sheets stapled as the user staples them: all marked, "Blätter heften".
    klicke(form, "Buttons(14)");
    auto* heften = capture::BrowseForm::instanz();
    ASSERT_NE(heften, nullptr);
    auto* liste = finde<QListWidget>(heften, "LEADImgList1");
    ASSERT_EQ(liste->count(), 3);
    for (int i = 0; i < 3; ++i) liste->item(i)->setSelected(true);
    ui.meldung("Die Blätter wurden erfolgreich zum Dokument geheftet.");
    klicke(heften, "xpButton2");
    ASSERT_TRUE(capture::globPostkorbdatei.startsWith('@'));
    // The TIFF comes after the stapling, so it is no sheet to staple.
    const QStringList tiffWoerter = {"Apfelbaum", "Birnenkorb", "Kirschkern"};
    for (int i = 0; i < 3; ++i)
        platform::imaging::speichern(seiteMitWort(i + 1, tiffWoerter[i]), imPostkorb("drei.tif"),
                                     platform::imaging::code::TiffLzw, 8, 0, 1);

    // The stapled document first, then the TIFF; page 2 is the one shown.
    const struct {
        const char* name;
        QStringList woerter;
    } faelle[] = {{"Geheftet", blattWoerter}, {"Tiff", tiffWoerter}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(finde<QLineEdit>(form, "Text5")->text(), "3");
        klicke(form, "xpButton5");
        ASSERT_EQ(finde<QLineEdit>(form, "Text4")->text(), "2");
        tippe(form, "Text1(1)", f.name);
        if (QString(f.name) == "Tiff") ui.meldung(kEndeFrage, platform::ui::vbNo);
        klicke(form, "xpButton2");
        const QString text = volltext(static_cast<long>(core::globDocID)).toString();
        int vorher = -1;
        for (const QString& wort : f.woerter) {
            EXPECT_EQ(gefunden(wort).join(","), f.name) << wort.toStdString() << "\n" << text.toStdString();
            const int stelle = text.indexOf(wort);
            EXPECT_GT(stelle, vorher) << wort.toStdString() << "\n" << text.toStdString();
            vorher = stelle;
        }
    }
    EXPECT_FALSE(ui.offen());
}

// A PDF as scanners and copiers write it, pictures without a text layer:
// each page is read as a picture and its words go into the full text, in
// page order, beside the text of a page that has a text layer.
TEST_F(Texterkennung, GescanntePdfSeitenWerdenGelesen) {
    QFile::remove(imPostkorb("brief.tif"));
    const QStringList woerter = {"Tannenzapfen", "Wiesenblume", "Sonnenuhr"};
    {
        QPdfWriter w(imPostkorb("scan.pdf"));
        w.setResolution(300);
        QPainter p(&w);
        for (int i = 0; i < 3; ++i) {
            if (i > 0) w.newPage();
            p.drawImage(QPoint(0, 0), seiteMitWort(i + 1, woerter[i]));
        }
        // A typed line on the last page: its text layer is taken as it is.
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        p.drawText(QPoint(100, 600), QStringLiteral("Eingangsstempel"));
    }
    ASSERT_TRUE(platform::documents::pdfText(imPostkorb("scan.pdf"), 1).trimmed().isEmpty());
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    tippe(form, "Text1(1)", "Gescannt");
    ui.meldung(kEndeFrage, platform::ui::vbNo);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    const QString text = volltext(static_cast<long>(core::globDocID)).toString();
    int vorher = -1;
    for (const QString& wort : woerter.mid(0, 2)) {
        const int stelle = text.indexOf(wort);
        EXPECT_GT(stelle, vorher) << wort.toStdString() << "\n" << text.toStdString();
        vorher = stelle;
    }
    EXPECT_TRUE(text.contains("Eingangsstempel")) << text.toStdString();
    EXPECT_EQ(gefunden("Wiesenblume"), QStringList{"Gescannt"});
}

// Failures are reported and never stop the save; without an engine the box
// keeps its text, after a later failure it is empty.
TEST_F(Texterkennung, FehlerMeldenUndDatensatzTrotzdemSpeichern) {
    struct Fall {
        const char* was;
        QString sprache;
        bool arbeitsdateiVersperrt;
        QString titelTeil;
        QString volltext;
    } faelle[] = {
        {"ohne Sprachdaten", "xyz", false, "Sprachdaten", "schon da"},
        {"Arbeitsdatei nicht schreibbar", "deu", true, "konvert.tif", ""},
    };
    platform::imaging::speichern(seite(), imPostkorb("brief2.tif"), platform::imaging::code::TiffLzw, 8, 0, 0);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    const QString arbeit = QDir(core::tempOrdner()).filePath("konvert.tif");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        capture::globOcrSprache = f.sprache;
        QFile::remove(arbeit);
        if (f.arbeitsdateiVersperrt) {
            ASSERT_TRUE(QDir().mkpath(arbeit + "/belegt"));
        }
        const QString datei = capture::globPostkorbdatei;
        tippe(form, "Text1(1)", f.was);
        finde<QPlainTextEdit>(form, "Text3")->setPlainText("schon da");
        const size_t vorher = ui.meldungen().size();
        ui.meldung(capture::kTexterkennungFehler, 0, std::nullopt, vbExclamation);
        if (f.arbeitsdateiVersperrt) ui.meldung(kEndeFrage, platform::ui::vbNo);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        ASSERT_GT(ui.meldungen().size(), vorher);
        EXPECT_TRUE(ui.meldungen()[vorher].titel.contains(f.titelTeil)) << ui.meldungen()[vorher].titel.toStdString();
        EXPECT_EQ(volltext(static_cast<long>(core::globDocID)).toString(), f.volltext);
        EXPECT_FALSE(QFile::exists(datei));
        QDir(arbeit).removeRecursively();
    }
    EXPECT_EQ(datensaetze(), 2);
}

// Stopped while it reads: no message, the record is filed with an empty
// full text, and a second save asked for meanwhile does not slip through.
TEST_F(Texterkennung, AbbrechenSpeichertOhneVolltext) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    tippe(form, "Text1(1)", "Abbruch");
    bool allein = false, modal = false;
    QTimer takt;
    QObject::connect(&takt, &QTimer::timeout, form, [&] {
        QWidget* dialog = platform::ui::langeArbeitDialog();
        if (!dialog) return;
        takt.stop();
        // The dialog alone shows the reading: no wait frame beside it.
        allein = !finde<QGroupBox>(form, "Frame5")->isVisible();
        modal = QApplication::activeModalWidget() == dialog;
        fensterklick(finde<QPushButton>(form, "xpButton2"));
        fensterklick(finde<QPushButton>(dialog, "Abbrechen"));
    });
    takt.start(20);
    ui.meldung(kEndeFrage, platform::ui::vbNo);
    klicke(form, "xpButton2");
    EXPECT_TRUE(allein);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 1);
    EXPECT_EQ(volltext(static_cast<long>(core::globDocID)).toString(), "");
}

// A 600 dpi colour page saved with recognition shows one progress display:
// the progress dialog, no second bar or wait frame beside it.
TEST_F(Texterkennung, EineFortschrittsanzeigeBeimSpeichern) {
    QFile::remove(imPostkorb("brief.tif"));
    {
        const QImage brief = seite();
        QImage farbig(brief.width() * 2, brief.height() * 2, QImage::Format_RGB32);
        farbig.setDotsPerMeterX(23622);  // 600 dpi
        farbig.setDotsPerMeterY(23622);
        farbig.fill(QColor(0xFF, 0xF4, 0xD6));
        QPainter p(&farbig);
        p.fillRect(0, 0, farbig.width(), 60, QColor(0x2F, 0x6D, 0xC0));
        p.drawImage(farbig.rect(), brief);
        p.end();
        platform::imaging::speichern(farbig, imPostkorb("farbe600.tif"), platform::imaging::code::TiffLzw, 24, 0, 0);
    }
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    tippe(form, "Text1(1)", "Farbseite");
    QStringList anzeigen;
    bool gesehen = false;
    QTimer takt;
    QObject::connect(&takt, &QTimer::timeout, form, [&] {
        QWidget* dialog = platform::ui::langeArbeitDialog();
        // Once the dialog has become visible.
        if (!dialog || !dialog->isVisible() || dialog->windowOpacity() < 1.0) return;
        takt.stop();
        gesehen = true;
        for (QWidget* w : QApplication::allWidgets()) {
            if (!w->isVisible() || w->window()->windowOpacity() <= 0.0) continue;
            const bool balken = qobject_cast<QProgressBar*>(w) != nullptr;
            const bool rahmen =
                w->objectName() == QLatin1String("Frame5") || w->objectName() == QLatin1String("Frame1");
            if (balken || rahmen) anzeigen << w->window()->objectName() + QLatin1Char('/') + w->objectName();
        }
    });
    takt.start(20);
    ui.meldung(kEndeFrage, platform::ui::vbNo);
    klicke(form, "xpButton2");
    EXPECT_TRUE(gesehen);
    EXPECT_EQ(anzeigen, QStringList{QStringLiteral("LangeArbeit/Fortschritt")});
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 1);
}

// A message box that a timer opens while the page is read (the main
// window's inbox check does) takes its answer by a click, and the
// recognition still ends with its text.
TEST_F(Texterkennung, MeldungWaehrendDerErkennungLaesstSichBeantworten) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    bool beantwortet = false;
    QTimer takt;
    QObject::connect(&takt, &QTimer::timeout, form, [&] {
        // While the progress dialog is up, the page is being read.
        if (!platform::ui::langeArbeitDialog()) return;
        takt.stop();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Hinweis"), QStringLiteral("Der Postkorb fehlt."),
                        QMessageBox::Ok, form);
        QTimer::singleShot(200, &box, [&box] { fensterklick(box.button(QMessageBox::Ok)); });
        // Unanswered, it is closed here and the test fails.
        QTimer::singleShot(5000, &box, [&box] { box.done(-1); });
        beantwortet = box.exec() == QMessageBox::Ok;
    });
    takt.start(20);
    klicke(form, "xpButton1");
    EXPECT_TRUE(beantwortet);
    const QString text = finde<QPlainTextEdit>(form, "Text3")->toPlainText();
    EXPECT_GE(trefferquote(kZeilen.join('\n'), text), 0.98) << text.toStdString();
    EXPECT_FALSE(platform::ui::langeArbeitLaeuft());
    EXPECT_TRUE(ui.meldungen().empty());
}

TEST_F(Texterkennung, ZoneGehtInDasZuletztBenutzteFeld) {
    // The closing line only, as a marked zone gives it.
    const int letzte = int(kZeilen.size()) - 1;
    const QImage zone = seite().copy(0, 120 + letzte * kZeilenhoehe - 60, 2000, kZeilenhoehe);
    struct Fall {
        int fokus;
        QString feld;     // the box that receives it, empty: none
        bool zeilenende;  // the text keeps the engine's line end
    } faelle[] = {
        {1, "Text1(1)", false},
        {98, "Text2", true},
        {99, "Text3", true},
        {0, "", false},
    };
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.fokus);
        tippe(form, "Text1(1)", "alt");
        finde<QPlainTextEdit>(form, "Text2")->setPlainText("alte Notiz");
        finde<QPlainTextEdit>(form, "Text3")->setPlainText("alter Volltext");
        core::globUebergabe = "Rest";
        capture::globFokusFeld = f.fokus;
        finde<BildControl>(form, "LEAD2")->setBild(zone);
        form->Zonentext_erkennen();

        const QString text1 = finde<QLineEdit>(form, "Text1(1)")->text();
        const QString text2 = finde<QPlainTextEdit>(form, "Text2")->toPlainText();
        const QString text3 = finde<QPlainTextEdit>(form, "Text3")->toPlainText();
        const QString erhalten = f.feld == "Text1(1)" ? text1 : f.feld == "Text2" ? text2 : text3;
        if (f.feld.isEmpty()) {
            EXPECT_EQ(text1, "alt");
            EXPECT_EQ(text2, "alte Notiz");
            EXPECT_EQ(text3, "");
        } else {
            EXPECT_EQ(eingeebnet(erhalten), kZeilen[letzte]) << erhalten.toStdString();
            EXPECT_EQ(erhalten.endsWith('\n'), f.zeilenende);
            if (f.feld != "Text3") {
                EXPECT_EQ(text3, "");
            }
            if (f.feld != "Text1(1)") {
                EXPECT_EQ(text1, "alt");
            }
        }
        if (f.fokus == 1) {
            EXPECT_EQ(finde<QLineEdit>(form, "Text1(1)")->cursorPosition(), text1.size());
        }
        EXPECT_TRUE(core::globUebergabe.isEmpty());
    }
    // No zone picture: nothing but the full-text box changes.
    capture::globFokusFeld = 1;
    finde<BildControl>(form, "LEAD2")->FreeBitmap();
    form->Zonentext_erkennen();
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(1)")->text(), "");
    EXPECT_TRUE(ui.meldungen().empty());
}

// A document in the browser element gives its own text; a sound file none.
TEST_F(Texterkennung, BrowserdokumentUndTonGebenIhrenText) {
    pdfSchreiben(imPostkorb("a.pdf"));
    wavSchreiben(imPostkorb("b.wav"), 300);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* text3 = finde<QPlainTextEdit>(form, "Text3");
    ASSERT_EQ(capture::globPostkorbdatei, imPostkorb("a.pdf"));
    QApplication::clipboard()->setText(QStringLiteral("vorher kopiert"));
    text3->setPlainText("alt");
    klicke(form, "xpButton1");
    EXPECT_EQ(text3->toPlainText().simplified(), "Rechnung");
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());

    klicke(form, "xpButton3");
    ASSERT_EQ(capture::globPostkorbdatei, imPostkorb("b.wav"));
    text3->setPlainText("alt");
    klicke(form, "xpButton1");
    EXPECT_EQ(text3->toPlainText(), "");
    EXPECT_TRUE(ui.meldungen().empty());
}

// A region marked on the page is read into the focused box and removed.
TEST_F(Texterkennung, MarkierteRegionWirdGelesenUndEntfernt) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* lead1 = finde<BildControl>(form, "LEAD1");
    const int letzte = int(kZeilen.size()) - 1;
    lead1->setScaleMode(BildControl::Pixel);
    lead1->SetRgnRect(40, 120 + letzte * kZeilenhoehe - 60, 1200, kZeilenhoehe);
    ASSERT_TRUE(lead1->HasRegion());
    capture::globFokusFeld = 6;
    form->LEAD1_RegionDone();
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(6)")->text(), kZeilen[letzte]);
    EXPECT_FALSE(lead1->HasRegion());
    EXPECT_TRUE(ui.meldungen().empty());
}

TEST(Zonentext, NurEinZeilenendeFaellt) {
    struct Fall {
        QString roh, erwartet;
    } faelle[] = {
        {"Köln\r\n", "Köln"},
        {"Köln\r\n\r\n", "Köln\r\n"},
        {"Köln\n", "Köln"},
        {"Köln\n\n", "Köln\n"},
        {"Köln", "Köln"},
        {"\r", ""},
        {"", ""},
    };
    for (const Fall& f : faelle) EXPECT_EQ(capture::ohneZeilenende(f.roh), f.erwartet) << f.roh.toStdString();
}

}  // namespace
