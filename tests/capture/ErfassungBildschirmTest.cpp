// The capture form as a user sees it with a page: grabbed offscreen.
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "Erfassungsumgebung.h"
#include "mainwindow/Einstellungsdialog.h"
#include "platform/imaging/BildControl.h"
#include "platform/profile/Profile.h"

using namespace erfassungstest;
using platform::imaging::BildControl;
using testhilfe::finde;

namespace {

// An A4 page with a title and lines of text.
void seiteSchreiben(const QString& pfad) {
    QImage bild(827, 1169, QImage::Format_RGB32);
    bild.fill(Qt::white);
    QPainter p(&bild);
    QFont f = p.font();
    f.setPixelSize(48);
    p.setFont(f);
    p.drawText(80, 140, QStringLiteral("Rechnung 4711"));
    for (int y = 240; y < 1000; y += 40) p.fillRect(80, y, 660, 14, QColor(0x40, 0x40, 0x40));
    p.end();
    ASSERT_TRUE(bild.save(pfad, "PNG"));
}

// Dark pixels of a region: the drawn page's text lines.
int dunklePixel(const QImage& bild, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(bild.pixel(x, y)) < 100) ++n;
    return n;
}

class ErfassungBildschirm : public Umgebung {
protected:
    // The form in the maximised main window of a first start, and its grab.
    QImage grab(capture::Bildanzeige* form, const char* datei) {
        QCoreApplication::processEvents();
        const QImage bild = form->grab().toImage();
        bild.save(QString::fromLatin1(datei));
        return bild;
    }
};

// Without a stored position the page takes most of the form, at least half;
// a stored position in twips is where the splitter stands.
TEST_F(ErfassungBildschirm, SeiteNimmtDenGespeichertenAnteil) {
    seiteSchreiben(imPostkorb("seite.png"));
    struct Fall {
        const char* was;
        int16_t gespeichert;  // twips, 0: none
        const char* datei;
    };
    // A position below 2500 twips no drag can store: left by an earlier
    // version, it counts as none.
    const Fall faelle[] = {{"erster Start", 0, "/tmp/belegarium-erfassung.png"},
                           {"gespeichert", 9000, "/tmp/belegarium-erfassung-9000.png"},
                           {"zu schmal gespeichert", 1500, "/tmp/belegarium-erfassung-1500.png"}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        core::globErfassSplitter = f.gespeichert;
        testhilfe::UiScript ui;
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        const QImage bild = grab(form, f.datei);
        auto* lead = finde<BildControl>(form, "LEAD1");
        auto* splitter = finde<QWidget>(form, "imgSplitter");
        ASSERT_TRUE(lead->isVisible());
        if (f.gespeichert < 2500) {
            // Three quarters, less where the entry side would get too narrow, never less than half.
            EXPECT_LE(splitter->x(), form->width() * 3 / 4 + 1);
            EXPECT_GE(lead->width(), form->width() / 2);
        } else {
            EXPECT_NEAR(splitter->x(), f.gespeichert / 15, 1);
        }
        // The page pane is wider than any caption of the entry side, and
        // the page is drawn across it, not in a strip.
        for (int i = 1; i < 10; ++i) {
            if (auto* l = form->findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(i))) {
                EXPECT_GT(lead->width(), l->width()) << i;
            }
        }
        const QRect pane(lead->mapTo(form, QPoint(0, 0)), lead->size());
        const QRect linkeHaelfte(pane.x(), pane.y(), pane.width() / 2, pane.height());
        const QRect rechteHaelfte(pane.x() + pane.width() / 2, pane.y(), pane.width() / 2, pane.height());
        EXPECT_GT(dunklePixel(bild, linkeHaelfte), 1000);
        EXPECT_GT(dunklePixel(bild, rechteHaelfte), 1000);
        // Every tool-bar button on show has a picture.
        for (int i = 1; i <= 24; ++i) {
            auto* b = finde<QToolButton>(form, QStringLiteral("Buttons(%1)").arg(i));
            if (b->isVisible()) {
                EXPECT_FALSE(b->icon().isNull()) << i;
            }
        }
        // The entry boxes have room beside it.
        EXPECT_GE(finde<QLineEdit>(form, "Text1(1)")->width(), 100);
        // The splitter is seen: a bar with a grip, over the whole height.
        const QRect griff(splitter->mapTo(form, QPoint(0, 0)), splitter->size());
        EXPECT_GE(griff.width(), 5);
        EXPECT_GE(griff.bottom(), pane.bottom());
        EXPECT_GT(dunklePixel(bild, griff), 20);
        EXPECT_EQ(core::globErfassSplitter, f.gespeichert);
        QWidget* sub = form->parentWidget();
        sub->close();
        delete sub;
        QCoreApplication::processEvents();
    }
}

// The default position is the form's own: passing through narrow sizes (a
// window manager placing the window) and a later "Einstellungen übernehmen"
// store nothing, and the next session opens with the page at its default.
TEST_F(ErfassungBildschirm, EinstellungenSpeichernDieVorgabeNicht) {
    seiteSchreiben(imPostkorb("seite.png"));
    for (int sitzung = 0; sitzung < 2; ++sitzung) {
        SCOPED_TRACE(sitzung);
        testhilfe::UiScript ui;
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        QWidget* sub = form->parentWidget();
        sub->showNormal();
        sub->resize(160, 300);
        QCoreApplication::processEvents();
        sub->showMaximized();
        QCoreApplication::processEvents();
        auto* splitter = finde<QWidget>(form, "imgSplitter");
        EXPECT_GE(finde<BildControl>(form, "LEAD1")->width(), form->width() / 2);
        ui.dialog("Einstellungen", [](QDialog& d) { testhilfe::klicke(&d, "xpButton1"); });
        mainwindow::Einstellungen_zeigen(mainwindow::frmMDI_instanz());
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(platform::profile::GetPrivateProfileString("frmMDI", "ErfassSplitter", "Nix", core::archivIni()),
                  "0");
        EXPECT_GT(splitter->x(), form->width() / 2 - 1);
        sub->close();
        delete sub;
        QCoreApplication::processEvents();
        // What the next start reads.
        core::Einstellungen_laden(*mainwindow::frmMDI_instanz());
        EXPECT_EQ(core::globErfassSplitter, 0);
    }
}

}  // namespace
