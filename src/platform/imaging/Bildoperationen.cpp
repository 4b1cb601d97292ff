/*
 * Turns, mirrors, inverts and re-tones page images in memory, working on copies so that the
 * caller's image stays as it was. Turns note the depth through bitsProPixel and bring the result
 * back to it through mitTiefe, since the drawing itself is done in grey or RGB. Brightness and
 * contrast each fill a 256-entry table, which kanalTabelle applies to the pixels. The functions
 * share no state and need no order of calls.
 */
#include "platform/imaging/Bildoperationen.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

#include "platform/imaging/Bilddatei.h"

namespace platform::imaging {

namespace {

// Per-channel lookup on grey or colour images; bilevel pages become grey so
// that a change can show at all.
QImage kanalTabelle(const QImage& bild, const uchar (&tabelle)[256]) {
    if (bild.isNull()) return bild;
    if (bild.depth() == 1 || bild.format() == QImage::Format_Grayscale8) {
        QImage grau = bild.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < grau.height(); ++y) {
            uchar* z = grau.scanLine(y);
            for (int x = 0; x < grau.width(); ++x) z[x] = tabelle[z[x]];
        }
        return grau;
    }
    QImage farbe = bild.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < farbe.height(); ++y) {
        auto* z = reinterpret_cast<QRgb*>(farbe.scanLine(y));
        for (int x = 0; x < farbe.width(); ++x)
            z[x] = qRgb(tabelle[qRed(z[x])], tabelle[qGreen(z[x])], tabelle[qBlue(z[x])]);
    }
    return farbe;
}

uchar begrenzt(double v) { return uchar(qBound(0.0, std::round(v), 255.0)); }

}  // namespace

QImage drehen(const QImage& bild, int hundertstel, bool vergroessern, const QColor& fuell) {
    if (bild.isNull()) return bild;
    const int tiefe = bitsProPixel(bild);
    // Brings the angle into 0 .. 35999: -9000 becomes 27000, 45000 becomes 9000.
    int rest = hundertstel % 36000;
    if (rest < 0) rest += 36000;
    if (rest == 0) return bild;
    // A quarter turn that must keep the image size cannot swap width and height, so it is drawn by
    // the painter below.
    if (rest % 9000 == 0 && (vergroessern || rest == 18000)) {
        // Quarter turns move pixels exactly; 1-bit pages go through grey.
        const QImage quelle = tiefe == 1 ? bild.convertToFormat(QImage::Format_Grayscale8) : bild;
        QImage gedreht = quelle.transformed(QTransform().rotate(rest / 100));
        // After 90 or 270 degrees rows have become columns, so the two resolutions change places.
        gedreht.setDotsPerMeterX(rest == 18000 ? bild.dotsPerMeterX() : bild.dotsPerMeterY());
        gedreht.setDotsPerMeterY(rest == 18000 ? bild.dotsPerMeterY() : bild.dotsPerMeterX());
        return mitTiefe(gedreht, tiefe);
    }
    const double grad = rest / 100.0;
    QTransform t;
    t.rotate(grad);
    const QRectF huelle = t.mapRect(QRectF(QPointF(0, 0), QSizeF(bild.size())));
    // The small deduction keeps rounding noise from adding a pixel: a hull 100.0000001 wide gives
    // 100, not 101.
    const QSize groesse =
        vergroessern ? QSize(qCeil(huelle.width() - 1e-6), qCeil(huelle.height() - 1e-6)) : bild.size();
    QImage ziel(groesse, QImage::Format_RGB32);
    ziel.fill(fuell.rgb());
    ziel.setDotsPerMeterX(bild.dotsPerMeterX());
    ziel.setDotsPerMeterY(bild.dotsPerMeterY());
    QPainter p(&ziel);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // These steps act on the picture in reverse: centred on the origin, turned there, then moved
    // to the middle of the target.
    p.translate(groesse.width() / 2.0, groesse.height() / 2.0);
    p.rotate(grad);
    p.drawImage(QPointF(-bild.width() / 2.0, -bild.height() / 2.0), bild);
    p.end();
    // A coloured fill needs colour; grey and bilevel pages stay what they were
    // when the fill is grey.
    const bool grauFuell = fuell.red() == fuell.green() && fuell.green() == fuell.blue();
    return grauFuell ? mitTiefe(ziel, tiefe) : ziel;
}

QImage kippen(const QImage& bild) { return bild.mirrored(false, true); }

QImage spiegeln(const QImage& bild) { return bild.mirrored(true, false); }

QImage invertieren(const QImage& bild) {
    if (bild.isNull()) return bild;
    // A 1-bit pixel is only an index into the colour table, so the inversion is done on grey
    // values.
    if (bild.format() == QImage::Format_Mono) {
        QImage b = mitTiefe(bild, 8);
        b.invertPixels();
        return mitTiefe(b, 1);
    }
    QImage b = bild;
    b.invertPixels();
    return b;
}

QImage helligkeit(const QImage& bild, int betrag) {
    betrag = qBound(-100, betrag, 100);
    if (betrag == 0) return bild;
    uchar t[256];
    // An amount of 20 adds 51: 100 becomes 151, while 220 stops at 255, so clipped tones do not
    // come back with -20.
    for (int i = 0; i < 256; ++i) t[i] = begrenzt(i + betrag * 255.0 / 100.0);
    return kanalTabelle(bild, t);
}

QImage kontrast(const QImage& bild, int betrag) {
    betrag = qBound(-100, betrag, 100);
    if (betrag == 0) return bild;
    // -50 gives 0.5, 50 gives 2 and 100 gives 100, the lower bound of 1 preventing a division by
    // zero. Values spread around 127.5, so factor 2 turns 100 into 73.
    const double faktor = betrag < 0 ? (100.0 + betrag) / 100.0 : 100.0 / qMax(1.0, 100.0 - betrag);
    uchar t[256];
    for (int i = 0; i < 256; ++i) t[i] = begrenzt((i - 127.5) * faktor + 127.5);
    return kanalTabelle(bild, t);
}

QColor farbeAusBgr(long bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

}  // namespace platform::imaging
