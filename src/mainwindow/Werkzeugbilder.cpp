/*
 * Paints the toolbar and program icons in code instead of loading image files. zeichnung maps a
 * button name to a drawing function put together from small helpers such as datenbank, blatt and
 * lupe; malen runs it on a transparent pixmap scaled from the common grid to the wanted size.
 * Werkzeugbild collects several sizes into one icon, while Programmsymbol and Postkorbsymbol give
 * a single image. The helpers share the painter's pen and brush, and later shapes cover earlier
 * ones, so the order of calls shapes the picture.
 */
#include "mainwindow/Werkzeugbilder.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace mainwindow {
namespace {

// Every picture is drawn on a 32 × 32 grid.
using Zeichnung = std::function<void(QPainter&)>;

const QColor kUmriss(0x30, 0x3A, 0x48);

// The width is in grid units and scales with the picture: 1.2 becomes 2.4 pixels in a 64-pixel
// icon and 0.6 in a 16-pixel one. The brush is left as it was.
void stift(QPainter& p, const QColor& c, qreal breite = 1.2) {
    p.setPen(QPen(c, breite, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Dark at both edges and lightest just left of the middle, which makes a flat shape look round.
// The positions are absolute, so x0 and x1 must be the left and right edges of the shape to be
// filled.
QLinearGradient verlauf(qreal x0, qreal x1, const QColor& hell, const QColor& dunkel) {
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0, dunkel);
    g.setColorAt(0.45, hell);
    g.setColorAt(1, dunkel);
    return g;
}

// An archive: a stack of three discs.
void datenbank(QPainter& p, qreal x, qreal y, qreal b, qreal h) {
    const QColor hell(0x8F, 0xC3, 0xF2), dunkel(0x2A, 0x6C, 0xB5);
    const qreal e = b * 0.32;  // height of the top ellipse
    QPainterPath koerper;
    // The outline runs down the left side, along the lower half of the bottom ellipse, up the
    // right side and back along the lower half of the top ellipse. Qt counts angles
    // counter-clockwise, so 180 plus 180 passes through the bottom, as does 0 minus 180.
    koerper.moveTo(x, y + e / 2);
    koerper.lineTo(x, y + h - e / 2);
    koerper.arcTo(x, y + h - e, b, e, 180, 180);
    koerper.lineTo(x + b, y + e / 2);
    koerper.arcTo(x, y, b, e, 0, -180);
    stift(p, kUmriss);
    p.setBrush(verlauf(x, x + b, hell, dunkel));
    p.drawPath(koerper);
    for (int i = 1; i <= 2; ++i) {
        // Divides the body into three discs. With y 2, b 22 and h 27, e is 7.04 and the seams lie
        // at about 8.65 and 15.31. drawArc takes sixteenths of a degree, hence the factor 16.
        const qreal yy = y + (h - e) * i / 3;
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(x, yy, b, e), 180 * 16, 180 * 16);
    }
    // The lid is painted last, a full ellipse that closes the open top of the body.
    p.setBrush(QColor(0xC9, 0xE3, 0xFA));
    p.drawEllipse(QRectF(x, y, b, e));
}

// A sheet of paper with a folded corner and optional lines of text.
void blatt(QPainter& p, qreal x, qreal y, qreal b, qreal h, bool zeilen) {
    // The fold takes 30 percent of the width: on a sheet 20 wide the outline cuts off a corner of
    // 6 by 6, and the grey triangle below is the turned-down paper.
    const qreal k = b * 0.3;
    QPainterPath seite;
    seite.moveTo(x, y);
    seite.lineTo(x + b - k, y);
    seite.lineTo(x + b, y + k);
    seite.lineTo(x + b, y + h);
    seite.lineTo(x, y + h);
    seite.closeSubpath();
    stift(p, kUmriss);
    p.setBrush(Qt::white);
    p.drawPath(seite);
    p.setBrush(QColor(0xD8, 0xDE, 0xE6));
    p.drawPolygon(QPolygonF({QPointF(x + b - k, y), QPointF(x + b - k, y + k), QPointF(x + b, y + k)}));
    if (!zeilen) return;
    stift(p, QColor(0x6C, 0x7A, 0x8C), 1.1);
    // Lines begin below the fold and stop short of the lower edge. A sheet at y 2 with b 20 and h
    // 27 gets six, from 10 to 26 in steps of 3.2.
    for (qreal yy = y + k + 2; yy < y + h - 2; yy += 3.2) p.drawLine(QPointF(x + 2.5, yy), QPointF(x + b - 3, yy));
}

void lupe(QPainter& p, qreal cx, qreal cy, qreal r) {
    stift(p, QColor(0x5A, 0x3A, 0x1E), 3.2);
    // The handle goes first so that the glass covers its inner end. It starts almost on the rim
    // and reaches 1.75 r both ways: centre 19, 17 with r 7 ends at 31.25, 29.25, close to the edge
    // of the grid.
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.75, cy + r * 1.75));
    stift(p, kUmriss, 2.0);
    QRadialGradient glas(cx - r / 3, cy - r / 3, r * 1.4);
    glas.setColorAt(0, QColor(0xF4, 0xFB, 0xFF));
    glas.setColorAt(1, QColor(0x9C, 0xD2, 0xF0));
    p.setBrush(glas);
    p.drawEllipse(QPointF(cx, cy), r, r);
}

// A round badge in a corner: a green plus.
void plus(QPainter& p, qreal cx, qreal cy) {
    stift(p, QColor(0x1E, 0x6B, 0x22));
    p.setBrush(QColor(0x4C, 0xB8, 0x4F));
    p.drawEllipse(QPointF(cx, cy), 6.5, 6.5);
    stift(p, Qt::white, 2.4);
    p.drawLine(QPointF(cx - 3.5, cy), QPointF(cx + 3.5, cy));
    p.drawLine(QPointF(cx, cy - 3.5), QPointF(cx, cy + 3.5));
}

void umschlag(QPainter& p, qreal x, qreal y, qreal b, qreal h) {
    stift(p, QColor(0x8A, 0x55, 0x10));
    p.setBrush(QColor(0xFF, 0xD8, 0x6A));
    p.drawRect(QRectF(x, y, b, h));
    // The flap is an open line from corner to corner, with its tip at 60 percent of the height.
    p.drawPolyline(QPolygonF({QPointF(x, y), QPointF(x + b / 2, y + h * 0.6), QPointF(x + b, y)}));
}

void stiftBild(QPainter& p) {
    // The pencil is drawn upright in its own coordinates, then moved and turned. The point at 0,
    // 22 lands near 8.4, 23.6, at the lower left. restore undoes the transformation, without which
    // later shapes would be tilted too, and brings back pen and brush.
    p.save();
    p.translate(24, 8);
    p.rotate(45);
    stift(p, kUmriss);
    p.setBrush(QColor(0xF2, 0xB1, 0x34));
    p.drawRect(QRectF(-2.6, 0, 5.2, 17));
    p.setBrush(QColor(0xE8, 0x5A, 0x7A));
    p.drawRect(QRectF(-2.6, -3.5, 5.2, 3.5));
    p.setBrush(QColor(0xF5, 0xDE, 0xB3));
    p.drawPolygon(QPolygonF({QPointF(-2.6, 17), QPointF(2.6, 17), QPointF(0, 22)}));
    p.restore();
}

// A flat-bed scanner with its lid.
void scanner(QPainter& p, bool licht) {
    stift(p, kUmriss);
    p.setBrush(QColor(0xB9, 0xC2, 0xCE));
    p.drawRoundedRect(QRectF(2, 17, 28, 10), 2, 2);
    p.setBrush(QColor(0x7D, 0x88, 0x96));
    p.drawPolygon(QPolygonF({QPointF(3, 17), QPointF(8, 11), QPointF(30, 11), QPointF(29, 17)}));
    p.setBrush(licht ? QColor(0x5C, 0xE0, 0x6A) : QColor(0x4A, 0x55, 0x62));
    // The painter is left without a pen, so a caller that draws lines afterwards must call stift
    // again, as the xpButton5 picture does.
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(5, 21, 22, 2.2));
    p.setBrush(QColor(0xF2, 0x5B, 0x4B));
    p.drawEllipse(QPointF(26.5, 25), 1.3, 1.3);
}

// Names are compared exactly, and an unknown one gives an empty function. Calling that would
// throw, so callers must test the result or pass a name that has a case here.
Zeichnung zeichnung(const QString& knopf) {
    if (knopf == QLatin1String("xpButton1"))
        return [](QPainter& p) {
            datenbank(p, 3, 2, 22, 27);
            plus(p, 24, 24);
        };
    if (knopf == QLatin1String("xpButton17"))
        return [](QPainter& p) {
            datenbank(p, 3, 2, 22, 27);
            umschlag(p, 14, 17, 17, 12);
        };
    if (knopf == QLatin1String("xpButton2"))
        return [](QPainter& p) {
            datenbank(p, 2, 3, 18, 24);
            lupe(p, 19, 17, 7);
        };
    if (knopf == QLatin1String("xpButton21"))
        return [](QPainter& p) {
            blatt(p, 3, 2, 20, 27, true);
            lupe(p, 20, 18, 6.5);
        };
    if (knopf == QLatin1String("xpButton3"))
        return [](QPainter& p) {
            blatt(p, 3, 2, 20, 27, true);
            stiftBild(p);
        };
    if (knopf == QLatin1String("xpButton4"))
        return [](QPainter& p) {
            // The sheet reaches down to 21 and the tray starts at 16, so painting the tray second
            // makes the paper stand in it.
            blatt(p, 8, 3, 16, 18, true);
            stift(p, QColor(0x6B, 0x3E, 0x12));
            p.setBrush(QColor(0xD9, 0x8C, 0x3F));
            p.drawPolygon(QPolygonF({QPointF(2, 16), QPointF(30, 16), QPointF(28, 29), QPointF(4, 29)}));
            p.setBrush(QColor(0xB8, 0x6C, 0x28));
            p.drawRect(QRectF(10, 16, 12, 4));
        };
    if (knopf == QLatin1String("xpButton5"))
        return [](QPainter& p) {
            scanner(p, false);
            stift(p, QColor(0x1E, 0x5C, 0xA8), 2.2);
            p.setBrush(Qt::NoBrush);
            // Each arc covers 30 to 150 degrees, the upper part of its ellipse, so the two curves
            // lie nested above the scanner.
            p.drawArc(QRectF(6, 1, 14, 12), 30 * 16, 120 * 16);
            p.drawArc(QRectF(9, 4, 8, 6), 30 * 16, 120 * 16);
        };
    if (knopf == QLatin1String("xpButton6"))
        return [](QPainter& p) {
            // Painted before the scanner, whose lid begins at 11 and hides the sheet's lower end
            // at 15.
            blatt(p, 10, 1, 14, 14, true);
            scanner(p, true);
        };
    if (knopf == QLatin1String("xpButton26"))
        return [](QPainter& p) {
            stift(p, kUmriss);
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(3, 5, 26, 24), 2, 2);
            p.setBrush(QColor(0xD9, 0x3B, 0x30));
            p.drawRect(QRectF(3, 5, 26, 7));
            stift(p, kUmriss, 2);
            p.drawLine(QPointF(9, 2), QPointF(9, 8));
            p.drawLine(QPointF(23, 2), QPointF(23, 8));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x8A, 0x96, 0xA6));
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 4; ++s) p.drawRect(QRectF(6 + s * 5.5, 15 + r * 4.5, 3.5, 3));
            p.setBrush(QColor(0xD9, 0x3B, 0x30));
            // Paints over the grey cell in the third column of the second row, at 17, 19.5, to
            // mark one day.
            p.drawRect(QRectF(6 + 2 * 5.5, 15 + 4.5, 3.5, 3));
        };
    if (knopf == QLatin1String("xpButton16"))
        return [](QPainter& p) {
            stift(p, QColor(0x15, 0x45, 0x8A));
            QRadialGradient g(12, 10, 20);
            g.setColorAt(0, QColor(0x6F, 0xB2, 0xF5));
            g.setColorAt(1, QColor(0x1F, 0x62, 0xC2));
            p.setBrush(g);
            p.drawEllipse(QRectF(2, 2, 28, 28));
            QFont f = p.font();
            // Pixel size is subject to the painter's scale as well, so 21 fills the same share of
            // the disc at each icon size.
            f.setPixelSize(21);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
        };
    return {};
}

QPixmap malen(const Zeichnung& z, int groesse) {
    QPixmap pm(groesse, groesse);
    // A new pixmap has undefined content; without this fill the area around the drawing could show
    // rubbish.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Maps the grid to the pixmap: at 48 pixels one unit is 1.5 pixels wide.
    p.scale(groesse / 32.0, groesse / 32.0);
    z(p);
    return pm;
}

}  // namespace

QIcon Werkzeugbild(const QString& knopf) {
    const Zeichnung z = zeichnung(knopf);
    // An unknown button gets a null icon, and malen is not called with an empty function.
    if (!z) return {};
    QIcon icon;
    // Each size is drawn anew rather than shrunk from a large one, which keeps edges clean; Qt
    // picks the fitting pixmap when it shows the icon.
    for (int groesse : {16, 24, 32, 48, 64}) icon.addPixmap(malen(z, groesse));
    return icon;
}

QIcon Programmbild() { return Werkzeugbild(QStringLiteral("xpButton2")); }

// The function is passed on untested, so this name must keep its case in zeichnung. The same holds
// for xpButton4 in Postkorbsymbol.
QImage Programmsymbol(int groesse) { return malen(zeichnung(QStringLiteral("xpButton2")), groesse).toImage(); }

QImage Postkorbsymbol(int groesse) { return malen(zeichnung(QStringLiteral("xpButton4")), groesse).toImage(); }

}  // namespace mainwindow
