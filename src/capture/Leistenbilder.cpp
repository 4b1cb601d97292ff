/*
 * Draws the tool-bar pictures as vector shapes. Leistenbild checks the number, then paints the
 * picture anew at four pixel sizes on a transparent pixmap, with the painter scaled so that
 * zeichnen can work in grid units whatever the size. zeichnen picks the shapes for a number and
 * builds them from the helpers above it. Pen and brush are state shared through the painter:
 * helpers leave theirs set, so a shape sets what it needs before drawing, and later shapes cover
 * earlier ones.
 */
#include "capture/Leistenbilder.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace capture {
namespace {

// Every picture is drawn on a 24 × 24 grid.
const QColor kTinte(0x2E, 0x38, 0x46);
const QColor kBlau(0x2A, 0x6C, 0xB5);
const QColor kRot(0xD0, 0x3A, 0x2F);

// Sets the pen only; the brush stays as the last shape left it. The width is in grid units and
// grows with the icon: 1.6 becomes 3.2 pixels at size 48.
void stift(QPainter& p, const QColor& c, qreal b = 1.6) {
    p.setPen(QPen(c, b, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Leaves a thin grey pen and a white brush behind, so a caller that draws on must choose its own
// pen first.
void seite(QPainter& p, const QRectF& r) {
    stift(p, kTinte, 1.2);
    p.setBrush(Qt::white);
    p.drawRect(r);
    stift(p, QColor(0x7A, 0x86, 0x96), 1.0);
    // Text lines start 3 below the top edge and stop short of the bottom. A sheet from 2 to 11
    // gets two, at 5 and 7.6, as 10.2 is past the limit of 9.5.
    for (qreal y = r.top() + 3; y < r.bottom() - 1.5; y += 2.6)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// The handle comes first so that the filled lens covers its inner end, which starts just inside
// the rim.
void lupe(QPainter& p, qreal cx, qreal cy, qreal r) {
    stift(p, QColor(0x5A, 0x3A, 0x1E), 2.6);
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.7, cy + r * 1.7));
    stift(p, kTinte, 1.6);
    p.setBrush(QColor(0xD6, 0xEE, 0xFB));
    p.drawEllipse(QPointF(cx, cy), r, r);
}

// A round arrow from `start` degrees over `spanne` degrees, with its head.
void bogenpfeil(QPainter& p, qreal spanne) {
    const QRectF kreis(4, 4, 16, 16);
    stift(p, kBlau, 2.2);
    p.setBrush(Qt::NoBrush);
    // Both turns end at the top of the circle: 200 + 250 = 450 degrees and -20 - 250 = -270
    // degrees are both the 90 degree point.
    const qreal start = spanne > 0 ? 200 : -20;
    // Qt counts arc angles in sixteenths of a degree, positive ones counter-clockwise.
    p.drawArc(kreis, int(start * 16), int(spanne * 16));
    const qreal ende = (start + spanne) * M_PI / 180;
    // The sine is subtracted because y grows downwards; at 90 degrees this gives (12, 4).
    const QPointF spitze(12 + 8 * std::cos(ende), 12 - 8 * std::sin(ende));
    // The tangent at the arc's end, a quarter turn on in the direction of travel: the head points
    // left for a positive span and right for a negative one.
    const qreal richtung = ende + (spanne > 0 ? M_PI / 2 : -M_PI / 2);
    const QPointF d(std::cos(richtung), -std::sin(richtung));
    const QPointF n(-d.y(), d.x());
    p.setPen(Qt::NoPen);
    p.setBrush(kBlau);
    p.drawPolygon(QPolygonF({spitze + d * 4, spitze + n * 3.2, spitze - n * 3.2}));
}

void dreieck(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& farbe) {
    stift(p, kTinte, 1.0);
    p.setBrush(farbe);
    p.drawPolygon(QPolygonF({a, b, c}));
}

// A number without a case draws nothing.
void zeichnen(QPainter& p, int i) {
    switch (i) {
    case 1:
    case 2:
        lupe(p, 10, 10, 6.5);
        stift(p, kTinte, 2);
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (i == 1) p.drawLine(QPointF(10, 7), QPointF(10, 13));
        break;
    case 3:
        stift(p, kTinte, 1.2);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 2, 20, 20));
        lupe(p, 10, 10, 5.5);
        break;
    case 4: bogenpfeil(p, -250); break;
    case 5: bogenpfeil(p, 250); break;
    case 6:
        dreieck(p, {5, 10}, {19, 10}, {12, 3}, QColor(0x9C, 0xD2, 0xF0));
        dreieck(p, {5, 14}, {19, 14}, {12, 21}, kBlau);
        break;
    case 7:
        dreieck(p, {10, 5}, {10, 19}, {3, 12}, QColor(0x9C, 0xD2, 0xF0));
        dreieck(p, {14, 5}, {14, 19}, {21, 12}, kBlau);
        break;
    case 8:
        stift(p, kBlau, 1.4);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 1.5, 20, 21));
        seite(p, QRectF(6, 4, 12, 16));
        break;
    case 9:
        seite(p, QRectF(3, 5, 18, 16));
        stift(p, kBlau, 1.8);
        p.drawLine(QPointF(3, 2.5), QPointF(21, 2.5));
        p.drawLine(QPointF(3, 2.5), QPointF(6, 0.5));
        p.drawLine(QPointF(21, 2.5), QPointF(18, 0.5));
        break;
    case 10:
        stift(p, kTinte, 1.4);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.setBrush(kTinte);
        // From the top counter-clockwise through 180 degrees, which fills the left half.
        p.drawPie(QRectF(3, 3, 18, 18), 90 * 16, 180 * 16);
        break;
    case 11:
        stift(p, QColor(0xC8, 0x8A, 0x10), 1.6);
        for (int k = 0; k < 8; ++k) {
            const qreal w = k * M_PI / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(w), 12 + 7 * std::sin(w)),
                       QPointF(12 + 10 * std::cos(w), 12 + 10 * std::sin(w)));
        }
        p.setBrush(QColor(0xF5, 0xC2, 0x2E));
        p.drawEllipse(QPointF(12, 12), 5, 5);
        break;
    case 12:
        seite(p, QRectF(7, 2, 10, 9));
        stift(p, kTinte, 1.2);
        p.setBrush(QColor(0xB9, 0xC2, 0xCE));
        p.drawRoundedRect(QRectF(2, 10, 20, 8), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 16, 12, 6));
        break;
    case 13:
        seite(p, QRectF(7, 3, 10, 10));
        stift(p, QColor(0x6B, 0x3E, 0x12), 1.2);
        p.setBrush(QColor(0xD9, 0x8C, 0x3F));
        p.drawPolygon(QPolygonF({QPointF(1.5, 12), QPointF(22.5, 12), QPointF(21, 21), QPointF(3, 21)}));
        break;
    case 14:
        seite(p, QRectF(6, 6, 13, 16));
        // Drawn second, so its white fill hides the overlapped part of the sheet behind.
        seite(p, QRectF(3, 2, 13, 16));
        stift(p, QColor(0x80, 0x88, 0x90), 2);
        p.drawLine(QPointF(5, 4), QPointF(11, 4));
        break;
    case 15:
        stift(p, QColor(0x6B, 0x3E, 0x12), 1.2);
        p.setBrush(QColor(0xC9, 0x8E, 0x52));
        p.drawRoundedRect(QRectF(3, 3, 18, 20), 2, 2);
        seite(p, QRectF(6, 7, 12, 13));
        stift(p, kTinte, 1.2);
        p.setBrush(QColor(0xB9, 0xC2, 0xCE));
        p.drawRoundedRect(QRectF(8, 1, 8, 4), 1, 1);
        break;
    case 16:
        stift(p, kTinte, 1.2);
        p.setBrush(kBlau);
        p.drawRect(QRectF(3, 3, 18, 18));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 3, 12, 7));
        p.setBrush(QColor(0xB9, 0xC2, 0xCE));
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case 18:
        p.setPen(Qt::NoPen);
        p.setBrush(kTinte);
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case 19: dreieck(p, {7, 4}, {7, 20}, {20, 12}, QColor(0x3C, 0xA8, 0x48)); break;
    case 20:
        p.setPen(Qt::NoPen);
        p.setBrush(kTinte);
        p.drawRect(QRectF(6, 5, 4.5, 14));
        p.drawRect(QRectF(13.5, 5, 4.5, 14));
        break;
    case 21:
        stift(p, kTinte, 1.0);
        p.setBrush(kTinte);
        p.drawPolygon(
            QPolygonF({QPointF(3, 9), QPointF(8, 9), QPointF(13, 4), QPointF(13, 20), QPointF(8, 15), QPointF(3, 15)}));
        stift(p, kRot, 2);
        p.drawLine(QPointF(16, 9), QPointF(22, 15));
        p.drawLine(QPointF(22, 9), QPointF(16, 15));
        break;
    case 22:
        stift(p, kBlau, 2);
        for (QPointF e : {QPointF(3, 3), QPointF(21, 3), QPointF(3, 21), QPointF(21, 21)}) {
            // Six units from the corner towards the middle: (3, 3) gives (9, 9). The shaft runs
            // there, and the two arms along the edges form the arrowhead at the corner.
            const QPointF innen(e.x() < 12 ? e.x() + 6 : e.x() - 6, e.y() < 12 ? e.y() + 6 : e.y() - 6);
            p.drawLine(e, innen);
            p.drawLine(e, QPointF(innen.x(), e.y()));
            p.drawLine(e, QPointF(e.x(), innen.y()));
        }
        break;
    // The braces keep the QFont local; without them the jump to the default label would cross its
    // initialisation and not compile.
    case 23: {
        seite(p, QRectF(4, 1.5, 16, 21));
        p.setPen(Qt::NoPen);
        p.setBrush(kRot);
        p.drawRect(QRectF(2, 12, 20, 8));
        QFont f = p.font();
        // The size is in grid units too and is scaled with the painter: 14 pixels high at icon
        // size 48.
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 12, 20, 8), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case 24:
        stift(p, kTinte, 1.6);
        for (int k = 0; k < 3; ++k) p.drawLine(QPointF(6 + k * 6, 3), QPointF(6 + k * 6, 21));
        p.setBrush(kBlau);
        for (const auto& [x, y] : {std::pair{6.0, 14.0}, {12.0, 7.0}, {18.0, 17.0}})
            p.drawRoundedRect(QRectF(x - 3, y - 2, 6, 4), 1, 1);
        break;
    default: break;
    }
}

}  // namespace

QIcon Leistenbild(int i) {
    // Without this check such a number would yield an icon of blank pixmaps, which is not null.
    if (i < 1 || i > 24 || i == 17) return {};
    QIcon icon;
    for (int groesse : {16, 24, 32, 48}) {
        QPixmap pm(groesse, groesse);
        // A new pixmap's content is undefined until it is filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(groesse / 24.0, groesse / 24.0);
        zeichnen(p, i);
        // Painting has to end before the pixmap is handed to the icon, as a pixmap should not be
        // copied while a painter is active on it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace capture
