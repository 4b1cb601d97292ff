/*
 * Draws lines of German text into TIFF files and has the engine read them back, so the expected
 * text is known exactly. One engine is used for several pages in a row, also after errors and
 * after a stopped run, to show that no state is carried over. The progress and the wish to stop
 * travel through a separate run object that the caller owns.
 */
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/imaging/Bilddatei.h"
#include "platform/ocr/Texterkennung.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

namespace {

using platform::ocr::Engine;

QString zeileSchreiben(const QTemporaryDir& ordner, const QString& text) {
    QImage bild(1400, 120, QImage::Format_RGB32);
    // 11811 dots per metre are 300 dpi: 11811 * 0.0254 = 299.9994.
    bild.setDotsPerMeterX(11811);
    bild.setDotsPerMeterY(11811);
    bild.fill(Qt::white);
    QPainter p(&bild);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(48);
    p.setFont(f);
    p.drawText(60, 80, text);
    // Painting must be finished before the image is saved.
    p.end();
    // The name is fixed, so each call replaces the page written before in the same folder.
    const QString pfad = ordner.filePath(QStringLiteral("zeile.tif"));
    platform::imaging::speichern(bild, pfad, platform::imaging::code::TiffPackBits, 1, 254, 0);
    return pfad;
}

TEST(Ocr, EineEngineLiestMehrereSeitenNacheinander) {
    QTemporaryDir ordner;
    Engine engine;
    for (const QString& zeile : {QStringLiteral("Straße in Köln"), QStringLiteral("Füße und Öfen")}) {
        platform::ocr::Lauf lauf;
        const std::optional<QString> text = engine.erkennen(zeileSchreiben(ordner, zeile), &lauf);
        ASSERT_TRUE(text);
        // simplified() removes line ends and extra blanks around the recognised text, which are
        // not part of what was drawn.
        EXPECT_EQ(text->simplified(), zeile);
        EXPECT_EQ(lauf.fortschritt.load(), 100);
    }
}

TEST(Ocr, FehlerUndAbbruch) {
    QTemporaryDir ordner;
    // Missing language data is reported by the constructor, before there is an engine to use.
    EXPECT_EQ(testhilfe::fehlerVon([] { Engine e(QStringLiteral("xyz")); }), platform::ocr::err::KeineSprachdaten);
    Engine engine;
    testhilfe::schreibe(ordner.filePath("kaputt.tif"), "kein Bild");
    EXPECT_EQ(testhilfe::fehlerVon([&] { engine.erkennen(ordner.filePath("kaputt.tif")); }),
              platform::ocr::err::Lesefehler);
    EXPECT_EQ(testhilfe::fehlerVon([&] { engine.erkennen(ordner.filePath("fehlt.tif")); }),
              platform::ocr::err::Lesefehler);
    // Asked to stop before the first word: no text, and the engine stays usable.
    platform::ocr::Lauf lauf;
    // Set before the call, so the run meets the wish at its very start. The result is then an
    // empty optional, not an error.
    lauf.abbrechen = true;
    const QString zeile = zeileSchreiben(ordner, QStringLiteral("Maßband"));
    EXPECT_FALSE(engine.erkennen(zeile, &lauf).has_value());
    EXPECT_EQ(engine.erkennen(zeile).value_or(QString()).simplified(), QStringLiteral("Maßband"));
}

}  // namespace
