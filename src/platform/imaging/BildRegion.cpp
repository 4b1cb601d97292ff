// Regions on the picture: marking with the mouse or by code, the outline,
// the floater, and writing one picture into another (Combine).
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/text/Error.h"

namespace platform::imaging {

namespace {

// The picture as 32-bit pixels for the arithmetic, and back to its depth.
QImage alsArgb(const QImage& b) { return b.convertToFormat(QImage::Format_ARGB32); }

// Combines target pixel z with source pixel q, one colour channel at a time; alpha stays that of
// the target. Sums and differences are clamped, so 200 + 100 gives 255 and 60 - 100 gives 0.
// CombineKopie and unlisted values take the source channel.
QRgb verbinden(QRgb z, QRgb q, int art) {
    auto kanal = [art](int a, int b) {
        switch (art) {
        case BildControl::CombineUnd: return a & b;
        case BildControl::CombineOder: return a | b;
        case BildControl::CombineXor: return a ^ b;
        case BildControl::CombineAddieren: return std::min(255, a + b);
        case BildControl::CombineAbziehen: return std::max(0, a - b);
        default: return b;
        }
    };
    return qRgba(kanal(qRed(z), qRed(q)), kanal(qGreen(z), qGreen(q)), kanal(qBlue(z), qBlue(q)), qAlpha(z));
}

}  // namespace

// Undoes the shift and scale that zeichneRegion sets on its painter. With the origin at (10, 10)
// and 200 percent zoom, client (110, 60) becomes picture (50, 25). The result is not clamped, so a
// drag may run past the picture's edge.
QPointF BildControl::imBild(const QPointF& client) const {
    const QPointF o = ursprung();
    return (client - o) / faktor();
}

QRectF BildControl::regionRechteck() const {
    if (region_.isEmpty()) return {};
    // Whole pixels that the region touches, inside the picture.
    const QRectF r = region_.boundingRect();
    // Rounds outward, so a region from 10.2 to 20.7 covers 10 to 21. region_ itself stays as
    // marked; only this rectangle is cut to the picture.
    const QRectF ganz(QPointF(std::floor(r.left()), std::floor(r.top())),
                      QPointF(std::ceil(r.right()), std::ceil(r.bottom())));
    return ganz.intersected(QRectF(QPointF(0, 0), bildGroesse()));
}

void BildControl::setRegionMarkingMode(int modus) { markierModus_ = (modus >= 1 && modus <= 4) ? modus : 0; }

void BildControl::setRegionFrameType(int typ) {
    rahmenTyp_ = typ;
    // Created on the first non-zero type and then kept: type 0 only stops it, so a later call
    // starts it again without a second connection.
    if (typ != 0 && !ameisenUhr_) {
        ameisenUhr_ = new QTimer(this);
        ameisenUhr_->setInterval(120);
        connect(ameisenUhr_, &QTimer::timeout, this, [this] {
            ameisen_ = (ameisen_ + 1) % 8;
            if (HasRegion()) viewport()->update();
        });
    }
    if (ameisenUhr_) {
        if (typ != 0)
            ameisenUhr_->start();
        else
            ameisenUhr_->stop();
    }
    viewport()->update();
}

void BildControl::SetRgnRect(double links, double oben, double breite, double hoehe) {
    if (!hatBitmap()) throw Error(err::KeinBild, QStringLiteral("Es ist kein Bild geladen."));
    region_ = QPainterPath();
    // A zero or negative size adds nothing, so such a call just clears the old region.
    if (breite > 0 && hoehe > 0)
        region_.addRect(QRectF(inPixel(links), inPixel(oben), inPixel(breite), inPixel(hoehe)));
    viewport()->update();
}

void BildControl::FreeRegion() {
    // Also ends a drag in progress: markierenZiehen ignores further moves once this is false.
    markieren_ = false;
    markPunkte_.clear();
    if (region_.isEmpty()) return;
    region_ = QPainterPath();
    viewport()->update();
}

void BildControl::setFloaterVisible(bool an) {
    // Stays off while there is no floater, so the floater has to be set before it is switched on.
    floaterSichtbar_ = an && hatFloater();
    viewport()->update();
}

void BildControl::setFloaterBitmap(const QImage& b) {
    floater_ = b;
    if (b.isNull()) floaterSichtbar_ = false;
    viewport()->update();
}

void BildControl::RegionToFloater() {
    if (!HasRegion()) throw Error(err::Parameter, QStringLiteral("Es ist kein Bereich markiert."));
    const QRect r = regionRechteck().toRect();
    // The region is in pixels of the file's page, so the cut is made from the full picture and not
    // from a reduced copy.
    QImage teil = alsArgb(vollesBild().copy(r));
    // Outside the region the floater is clear.
    QImage maske(teil.size(), QImage::Format_ARGB32);
    maske.fill(Qt::transparent);
    QPainter p(&maske);
    // Without smoothing each mask pixel is either clear or opaque, so the alpha test below has no
    // half-covered edge to decide on.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-r.topLeft());
    p.fillPath(region_, Qt::black);
    p.end();
    for (int y = 0; y < teil.height(); ++y) {
        auto* z = reinterpret_cast<QRgb*>(teil.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(maske.constScanLine(y));
        for (int x = 0; x < teil.width(); ++x)
            if (qAlpha(m[x]) == 0) z[x] = qRgba(0, 0, 0, 0);
    }
    setFloaterBitmap(teil);
}

void BildControl::CreateBitmap(double breite, double hoehe, int bits) {
    const int w = qRound(inPixel(breite)), h = qRound(inPixel(hoehe));
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535)
        throw Error(err::Parameter, QStringLiteral("Ungültige Bildgröße %1 x %2.").arg(w).arg(h));
    QImage b(w, h, QImage::Format_RGB32);
    if (b.isNull()) throw Error(err::KeinSpeicher, QStringLiteral("Nicht genügend Speicher für das Bild."));
    b.fill(Qt::white);
    // mitTiefe knows three results, so 4 bits asked for gives 8-bit grey and 16 gives RGB32.
    setBild(mitTiefe(b, bits));
}

void BildControl::ConvertColors(int bits) {
    if (!hatBitmap()) throw Error(err::KeinBild, QStringLiteral("Es ist kein Bild geladen."));
    setBild(mitTiefe(bild(), bits));
}

void BildControl::Combine(double dx, double dy, double breite, double hoehe, const QImage& quelle, double sx, double sy,
                          int kombination) {
    if (!hatBitmap() || quelle.isNull()) throw Error(err::KeinBild, QStringLiteral("Es ist kein Bild geladen."));
    const int x0 = qRound(inPixel(dx)), y0 = qRound(inPixel(dy));
    const int qx = qRound(inPixel(sx)), qy = qRound(inPixel(sy));
    int w = qRound(inPixel(breite)), h = qRound(inPixel(hoehe));
    if (w <= 0 || h <= 0) return;
    // Remembered because the arithmetic runs on 32-bit pixels; the result goes back to this depth
    // at the end.
    const int tiefe = bitsProPixel(bild());
    QImage ziel = alsArgb(bild());
    const QImage q = alsArgb(quelle);
    const int art = kombination & 0xF0;
    const bool invers = kombination & CombineQuelleInvers;
    for (int y = 0; y < h; ++y) {
        const int zy = y0 + y, sy2 = qy + y;
        // Rows, and columns below, outside either picture are skipped, so offsets may be negative:
        // dx = -5 with width 20 and sx = 0 fills target columns 0 to 14 from source columns 5 to
        // 19.
        if (zy < 0 || zy >= ziel.height() || sy2 < 0 || sy2 >= q.height()) continue;
        auto* z = reinterpret_cast<QRgb*>(ziel.scanLine(zy));
        const auto* s = reinterpret_cast<const QRgb*>(q.constScanLine(sy2));
        for (int x = 0; x < w; ++x) {
            const int zx = x0 + x, sx2 = qx + x;
            if (zx < 0 || zx >= ziel.width() || sx2 < 0 || sx2 >= q.width()) continue;
            QRgb v = s[sx2];
            if (invers) v = qRgba(255 - qRed(v), 255 - qGreen(v), 255 - qBlue(v), qAlpha(v));
            z[zx] = verbinden(z[zx], v, art);
        }
    }
    // setBild frees the region, but the picture keeps its size here, so the old outline still fits
    // and is put back.
    const QPainterPath behalten = region_;
    setBild(mitTiefe(ziel, tiefe));
    region_ = behalten;
}

void BildControl::markierenBeginnen(const QPointF& client) {
    markieren_ = true;
    // Kept in picture coordinates, so the start stays on the same spot of the picture if the view
    // scrolls or zooms during the drag.
    markStart_ = imBild(client);
    markPunkte_ = QPolygonF() << markStart_;
    region_ = QPainterPath();
    viewport()->update();
}

void BildControl::markierenZiehen(const QPointF& client) {
    if (!markieren_) return;
    const QPointF p = imBild(client);
    // Normalized so that dragging up or left works: from (50, 40) to (10, 20) gives a rectangle at
    // (10, 20), 40 wide and 20 high.
    const QRectF r = QRectF(markStart_, p).normalized();
    region_ = QPainterPath();
    switch (markierModus_) {
    case 2: region_.addRoundedRect(r, r.width() / 5, r.height() / 5); break;
    case 3: region_.addEllipse(r); break;
    case 4:
        markPunkte_ << p;
        // The points gather over the whole drag, while the path is rebuilt from them and closed
        // back to the start on each move.
        region_.addPolygon(markPunkte_);
        region_.closeSubpath();
        break;
    default: region_.addRect(r); break;
    }
    viewport()->update();
}

bool BildControl::markierenBeenden() {
    markieren_ = false;
    markPunkte_.clear();
    // A press without a drag marks nothing.
    const QRectF r = region_.boundingRect();
    // The limit is one client pixel, not one picture pixel: at 50 percent a region 1.5 pixels wide
    // shows as 0.75 and is dropped. Since markierenBeginnen has already cleared the old region, a
    // plain click removes it.
    if (region_.isEmpty() || r.width() * faktor() < 1 || r.height() * faktor() < 1) {
        FreeRegion();
        return false;
    }
    return true;
}

void BildControl::zeichneRegion(QPainter& p) const {
    if (region_.isEmpty()) return;
    p.save();
    p.translate(ursprung());
    p.scale(faktor(), faktor());
    if (floaterSichtbar_) p.drawImage(regionRechteck().topLeft(), floater_);
    // During a drag the outline is drawn even with frame type 0, so the user sees what is being
    // marked.
    if (rahmenTyp_ != 0 || markieren_) {
        QPen schwarz(Qt::black, 0, Qt::DashLine);
        // A cosmetic pen ignores the painter's scale, so the line stays equally thin at every
        // zoom.
        schwarz.setCosmetic(true);
        schwarz.setDashOffset(ameisen_);
        QPen weiss(Qt::white, 0, Qt::SolidLine);
        weiss.setCosmetic(true);
        p.setBrush(Qt::NoBrush);
        // Solid white goes under the black dashes, which keeps the outline visible on dark and
        // light ground alike.
        p.setPen(weiss);
        p.drawPath(region_);
        p.setPen(schwarz);
        p.drawPath(region_);
    }
    p.restore();
}

}  // namespace platform::imaging
