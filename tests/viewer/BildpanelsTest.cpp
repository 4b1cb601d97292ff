// The viewer's image-settings panel (brightness and contrast of the page
// shown) and its follow-up panel, which writes the record's entry into
// Wiedervorlage.mdb.
#include <QCalendarWidget>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QtTest/QTest>

#include "core/Installation.h"
#include "core/Texterfassung.h"
#include "core/Wiedervorlage.h"
#include "platform/dao/Dao.h"
#include "platform/imaging/BildControl.h"
#include "support/Geduld.h"
#include "viewer/ViewerFixture.h"

using namespace viewertest;
using platform::imaging::BildControl;
using viewer::BildViewer;
using namespace platform::ui;
namespace dao = platform::dao;

namespace {

class ViewerPanels : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        mainwindow::frmMDI_instanz()->show();
    }
    static BildControl* lead(BildViewer* v) { return testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1")); }
    static QStringList zeilen() {
        QStringList r;
        dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), core::archivkennwort());
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Wiedervorlage"), dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList f{platform::text::datumText(rs.value(QStringLiteral("Vorlagedatum")).toDateTime().date())};
            for (const char* n : {"Stichwort", "DBDatei", "DBName", "DocID", "Notizen", "Blattzahl", "Erweiterung",
                                  "Datenbanktyp", "Ablagelaufwerk"})
                f << rs.value(QLatin1String(n)).toString();
            r << f.join(QLatin1Char('|'));
        }
        db.close();
        return r;
    }
    // Pointer moves over a grip with the buttons held, in the grip's coordinates.
    static void ziehen(QWidget* griff, Qt::MouseButtons knoepfe, QPoint von, QPoint nach) {
        for (const QPoint& p : {von, nach}) {
            QMouseEvent e(QEvent::MouseMove, p, griff->mapToGlobal(p), Qt::NoButton, knoepfe, Qt::NoModifier);
            QCoreApplication::sendEvent(griff, &e);
        }
    }
};

TEST_F(ViewerPanels, HelligkeitUndKontrastAendernDieGezeigteSeite) {
    anlegen(false);
    testhilfe::UiScript ui;
    QImage grau(4, 2, QImage::Format_RGB32);
    grau.fill(QColor(100, 100, 100));
    QImage zweite(4, 2, QImage::Format_RGB32);
    zweite.fill(QColor(60, 60, 60));
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(grau), pngBytes(zweite)}, 2);
    BildViewer* v = oeffnen(id, 2, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);

    auto* frame1 = testhilfe::finde<QWidget>(v, "Frame1");
    EXPECT_FALSE(frame1->isVisible());
    v->knopf(11)->trigger();
    EXPECT_TRUE(frame1->isVisible());
    // 10 twips beside the side panel and below the tool bar.
    EXPECT_EQ(frame1->pos(), QPoint(testhilfe::finde<QWidget>(v, "Frame2")->width() + 1,
                                    testhilfe::finde<QToolBar>(v, "Toolbar1")->height() + 1));

    auto* hell = testhilfe::finde<QSlider>(v, "Slider2");
    auto* kontrast = testhilfe::finde<QSlider>(v, "Slider3");
    EXPECT_EQ(hell->minimum(), -100);
    EXPECT_EQ(hell->maximum(), 100);
    const auto wert = [&] { return lead(v)->bild().pixelColor(1, 1).red(); };
    // Two moves to +20 are two steps of 20 % (51 each); the slider rests at 0.
    hell->setValue(20);
    EXPECT_EQ(wert(), 151);
    EXPECT_EQ(hell->value(), 0);
    hell->setValue(20);
    EXPECT_EQ(wert(), 202);
    EXPECT_EQ(hell->value(), 0);
    // Contrast -50 halves the distance from the middle grey.
    kontrast->setValue(-50);
    EXPECT_EQ(kontrast->value(), 0);
    EXPECT_NEAR(wert(), (202 - 127.5) * 0.5 + 127.5, 1);

    // Another page shows without the changes, and so does the first again.
    testhilfe::klicke(v, "xpButton7");
    EXPECT_EQ(wert(), 60);
    testhilfe::klicke(v, "xpButton6");
    EXPECT_EQ(wert(), 100);

    // The grip drags the panel with the left button only.
    auto* griff = testhilfe::finde<QWidget>(frame1, "Picture2");
    const QPoint vorher = frame1->pos();
    ziehen(griff, Qt::RightButton, {5, 5}, {25, 15});
    EXPECT_EQ(frame1->pos(), vorher);
    ziehen(griff, Qt::NoButton, {5, 5}, {5, 5});
    ziehen(griff, Qt::LeftButton, {5, 5}, {25, 15});
    EXPECT_EQ(frame1->pos(), vorher + QPoint(20, 10));

    testhilfe::klicke(frame1, "xpButton1");
    EXPECT_FALSE(frame1->isVisible());
    EXPECT_FALSE(ui.offen());
}

TEST_F(ViewerPanels, WiedervorlageAusDemViewerMitDemEigenenArchiv) {
    struct Fall {
        bool extern_;
        QString art;
    };
    for (const Fall& fall : {Fall{false, "Normal"}, Fall{true, "Extern"}}) {
        SCOPED_TRACE(fall.art.toStdString());
        QFile::remove(core::wiedervorlageMdb());
        anlegen(fall.extern_, fall.extern_ ? QStringLiteral("Extern") : QStringLiteral("Belege"));
        testhilfe::UiScript ui;
        const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1, QStringLiteral("Notiz A"));
        BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"), QStringLiteral("Notiz A"));
        ASSERT_NE(v, nullptr);
        // Another archive is chosen while the viewer stays open.
        const QString eigeneDatei = core::globDBDatei;
        core::globDBDatei = inst.datei("Anders/ANDERS.mdb");
        core::globDBName = "ANDERS";
        core::globDatenbanktyp = "Normal";
        core::globAblageLaufwerk.clear();

        // The panel is made when it is first shown.
        EXPECT_EQ(v->findChild<QWidget*>("Picture1"), nullptr);
        v->knopf(33)->trigger();
        auto* panel = testhilfe::finde<QWidget>(v, "Picture1");
        auto* text1 = testhilfe::finde<QLineEdit>(v, "Text1");
        auto* kalender = testhilfe::finde<QCalendarWidget>(v, "Kalender");
        EXPECT_EQ(kalender->selectedDate(), QDate::currentDate());
        EXPECT_EQ(text1->maxLength(), 100);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(v->focusWidget(), text1);
        text1->setText("Rückfrage");
        ASSERT_FALSE(QFile::exists(core::wiedervorlageMdb()));
        emit kalender->clicked(QDate(2001, 2, 3));  // a day in the past is taken as it is
        EXPECT_FALSE(panel->isVisible());
        v->knopf(33)->trigger();
        EXPECT_EQ(text1->text(), "Rückfrage");  // kept for the next entry
        text1->clear();
        emit kalender->clicked(QDate(2031, 5, 6));

        const QString rest = QStringLiteral("|%1|%2|%3|Notiz A|1|PNG|%4|%5")
                                 .arg(eigeneDatei, ort.dbName)
                                 .arg(id)
                                 .arg(fall.art, fall.extern_ ? ablage : QStringLiteral(" "));
        EXPECT_EQ(zeilen(), (QStringList{"03.02.2001|Rückfrage" + rest, "06.05.2031|" + rest}));
        EXPECT_TRUE(core::globAblageLaufwerk.isEmpty());
        EXPECT_FALSE(ui.offen());
        schliessen(v);
    }
}

TEST_F(ViewerPanels, WiedervorlagepanelSchnelltextSchliessenUndFehler) {
    anlegen(false);
    testhilfe::UiScript ui;
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    v->knopf(33)->trigger();
    auto* panel = testhilfe::finde<QWidget>(v, "Picture1");
    auto* text1 = testhilfe::finde<QLineEdit>(v, "Text1");
    EXPECT_TRUE(panel->isVisible());
    v->knopf(33)->trigger();
    EXPECT_FALSE(panel->isVisible());
    v->knopf(33)->trigger();
    testhilfe::klicke(panel, "xpButton4");
    EXPECT_FALSE(panel->isVisible());

    // The quick-text dialog starts with the box's text; a chosen text replaces it.
    v->knopf(33)->trigger();
    text1->setText("Anfang");
    ui.dialog("Texterfassung", [](QDialog& d) {
        EXPECT_EQ(testhilfe::finde<QLineEdit>(&d, "Text1")->text(), "Anfang");
        core::globSchnelltext = "Angebot prüfen";
        d.done(1);
    });
    QTest::mouseDClick(text1, Qt::LeftButton);
    EXPECT_EQ(text1->text(), "Angebot prüfen");
    ui.dialog("Texterfassung", [](QDialog& d) {
        core::globSchnelltext.clear();
        d.done(0);
    });
    QTest::mouseDClick(text1, Qt::LeftButton);
    EXPECT_EQ(text1->text(), "Angebot prüfen");

    // A folder where the database should be: the message, the panel stays.
    ASSERT_TRUE(QDir().mkpath(core::wiedervorlageMdb()));
    ui.meldung("Beschreibung: ", 0, QStringLiteral("Fehler"), vbCritical);
    emit testhilfe::finde<QCalendarWidget>(v, "Kalender")->clicked(QDate(2030, 1, 1));
    EXPECT_TRUE(panel->isVisible());

    // The grip drags the panel.
    auto* griff = testhilfe::finde<QWidget>(panel, "Picture3");
    const QPoint vorher = panel->pos();
    ziehen(griff, Qt::NoButton, {4, 4}, {4, 4});
    ziehen(griff, Qt::LeftButton, {4, 4}, {14, 24});
    EXPECT_EQ(panel->pos(), vorher + QPoint(10, 20));
    EXPECT_FALSE(ui.offen());
}

// Escape closes the viewer (also from the follow-up panel); a keyword typed
// and not yet given its day is asked for first, and "Nein" keeps the viewer,
// the panel and the keyword. The keyword kept from the last entry is not.
TEST_F(ViewerPanels, EscapeMitGetipptemStichwortFragt) {
    anlegen(false);
    testhilfe::UiScript ui;
    const long id = speichern(QStringLiteral("PNG"), {pngBytes(musterbild(3, 2))}, 1);
    BildViewer* v = oeffnen(id, 1, QStringLiteral("PNG"));
    ASSERT_NE(v, nullptr);
    QPointer<BildViewer> offen(v);
    v->knopf(33)->trigger();
    auto* panel = testhilfe::finde<QWidget>(v, "Picture1");
    auto* text1 = testhilfe::finde<QLineEdit>(v, "Text1");
    QTest::keyClicks(text1, QStringLiteral("Anruf"));
    const QString frage = QStringLiteral("Wollen Sie die Eingaben verwerfen?");
    ui.meldung(frage, vbNo, QStringLiteral("Wichtige Frage"), vbQuestion);
    QTest::keyClick(text1, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(offen);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(text1->text(), QStringLiteral("Anruf"));
    EXPECT_FALSE(ui.offen());

    emit testhilfe::finde<QCalendarWidget>(v, "Kalender")->clicked(QDate(2031, 5, 6));
    EXPECT_FALSE(panel->isVisible());
    v->knopf(33)->trigger();
    ASSERT_EQ(text1->text(), QStringLiteral("Anruf"));
    QTest::keyClick(text1, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return offen.isNull(); }, testhilfe::kLangeWarten));
    EXPECT_EQ(zeilen().size(), 1);
    EXPECT_FALSE(ui.offen());
}

}  // namespace
