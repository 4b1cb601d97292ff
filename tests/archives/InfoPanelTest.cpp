/*
 * Checks an expandable info panel attached to a dialog, and the counting and drawing of a file's
 * icons. The panel gives its heights in units of 15 to the pixel while Qt reports pixels, so the
 * tests convert between the two. A panel gets its texts and extra height first and is then bound
 * to its dialog by InitInfo; expanding and collapsing resize that dialog.
 */
#include <QDialog>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include "archives/IconExtract.h"
#include "archives/clsDlgInfo.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

using namespace archives;

namespace {

// Builds a fresh dialog per call, because a dialog accepts only one InitInfo. spaeterAdd is set
// after InitInfo, so a result that ignores it shows the height was fixed there.
long ausgeklappt(const QString& body, long expandAdd, long spaeterAdd = 0) {
    QDialog d;
    d.setFixedSize(400, 120);
    clsDlgInfo info;
    info.setHeadLine(QStringLiteral("Kopf"));
    info.setNewsBody(body);
    info.setExpandAdd(expandAdd);
    info.InitInfo(&d);
    info.setExpandAdd(spaeterAdd);
    return info.ausgeklappteHoehe();
}

TEST(clsDlgInfo, HoehenFolgenDemTextUndExpandAdd) {
    const long einzeilig = ausgeklappt(QStringLiteral("eine Zeile"), 0);
    const long dreizeilig = ausgeklappt(QStringLiteral("eins\r\nzwei\r\ndrei"), 0);
    EXPECT_GT(einzeilig, 120 * 15);
    EXPECT_GT(dreizeilig, einzeilig);
    EXPECT_EQ(ausgeklappt(QStringLiteral("eine Zeile"), 300), einzeilig + 300);
    EXPECT_EQ(ausgeklappt(QStringLiteral("eine Zeile"), 0, 900), einzeilig);
}

TEST(clsDlgInfo, AufZuUmschaltenUndKeinZweitesInit) {
    QDialog d;
    d.setFixedSize(400, 120);
    d.show();
    clsDlgInfo info;
    info.setNewsBody(QStringLiteral("Text"));
    info.InitInfo(&d);
    const int aussen = d.frameGeometry().height();  // shown: with its frame
    EXPECT_EQ(info.eingeklappteHoehe(), aussen * 15);
    info.InfoExpand();
    info.InfoExpand();
    // The panel's height need not be a whole number of pixels, so it is rounded down first: 2710 /
    // 15 * 15 gives 2700. Two expands in a row must not add the height twice.
    EXPECT_EQ(d.frameGeometry().height() * 15, info.ausgeklappteHoehe() / 15 * 15);
    EXPECT_TRUE(info.InfoVisible());
    info.InfoCollapse();
    info.InfoCollapse();
    EXPECT_EQ(d.height(), 120);
    info.InfoToggle();
    info.InfoToggle();
    EXPECT_EQ(d.height(), 120);
    EXPECT_FALSE(info.InfoVisible());
    clsDlgInfo zweites;
    try {
        // Collapsing does not release the dialog: it still belongs to the first panel, hence error
        // 360.
        zweites.InitInfo(&d);
        ADD_FAILURE() << "zweimal eingerichtet";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 360);
    }
    clsDlgInfo ohne;
    ohne.InitInfo(nullptr);
    EXPECT_EQ(ohne.ausgeklappteHoehe(), 0);
}

TEST(IconZeichnen, ZeichntInZweiGroessenOderLaesstDieBoxenStehen) {
    testhilfe::Programmordner p;
    QImage rot(48, 48, QImage::Format_ARGB32);
    rot.fill(Qt::red);
    const QString png = p.datei(QStringLiteral("prog.png"));
    ASSERT_TRUE(rot.save(png));
    testhilfe::schreibe(p.datei(QStringLiteral("prog.desktop")),
                        "[Desktop Entry]\nType=Application\nName=Prog\nIcon=" + png.toUtf8() + "\nExec=prog\n");
    testhilfe::schreibe(p.datei(QStringLiteral("ohne.desktop")), "[Desktop Entry]\nType=Application\nExec=x\n");
    testhilfe::schreibe(p.datei(QStringLiteral("prog.sh")), "#!/bin/sh\n");

    const std::pair<const char*, int> anzahl[] = {
        {"prog.png", 1}, {"prog.desktop", 1}, {"ohne.desktop", 0}, {"prog.sh", 0}, {"fehlt.exe", 0}};
    // A launcher without an Icon key and a missing file both count 0 instead of raising an error.
    for (const auto& [datei, n] : anzahl) EXPECT_EQ(fIconAnzahl(p.datei(QLatin1String(datei))), n) << datei;

    QLabel klein, gross;
    QPixmap vorher(5, 5);
    vorher.fill(Qt::blue);
    klein.setPixmap(vorher);
    gross.setPixmap(vorher);
    Icon_zeichnen(p.datei(QStringLiteral("prog.sh")), 0, &klein, &gross);
    EXPECT_EQ(klein.pixmap().size(), QSize(5, 5));
    EXPECT_EQ(gross.pixmap().size(), QSize(5, 5));

    Icon_zeichnen(p.datei(QStringLiteral("prog.desktop")), 0, &klein, &gross);
    EXPECT_EQ(gross.size(), QSize(32, 32));
    EXPECT_EQ(klein.size(), QSize(16, 16));
    EXPECT_EQ(gross.pixmap().size(), QSize(32, 32));
    // The 48 pixel source is scaled to 16, so (8, 8) samples the middle, away from blended edges.
    EXPECT_EQ(klein.pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));

    Icon_zeichnen(png, 5, &klein, &gross);  // beyond its icons: sized and cleared
    EXPECT_TRUE(gross.pixmap().isNull());
    EXPECT_EQ(gross.size(), QSize(32, 32));
}

}  // namespace
