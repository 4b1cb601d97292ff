#pragma once
// A printed PDF read back page by page: what is drawn on each page, where it
// lies and in which colour, and the paper.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPdfDocument>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <gtest/gtest.h>

namespace testhilfe {

struct Gedruckt {
    QColor farbe;
    QRectF bildZoll;  // what is drawn, in inches from the paper's corner
    QSizeF papierZoll;
};

inline QList<Gedruckt> pdfLesen(const QString& pfad) {
    QList<Gedruckt> r;
    QPdfDocument doc;
    if (doc.load(pfad) != QPdfDocument::Error::None) {
        ADD_FAILURE() << "Kein lesbares PDF: " << pfad.toStdString();
        return r;
    }
    constexpr double dpi = 36;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QSizeF punkte = doc.pagePointSize(i);
        const QImage roh = doc.render(i, (punkte * dpi / 72).toSize());
        QImage b(roh.size(), QImage::Format_RGB32);
        b.fill(Qt::white);
        QPainter(&b).drawImage(0, 0, roh);
        QRect rand;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                if (QColor(b.pixel(x, y)).lightness() < 235) rand |= QRect(x, y, 1, 1);
        Gedruckt g;
        g.papierZoll = punkte / 72;
        g.bildZoll = QRectF(rand.x() / dpi, rand.y() / dpi, rand.width() / dpi, rand.height() / dpi);
        if (!rand.isEmpty()) g.farbe = b.pixelColor(rand.center());
        r << g;
    }
    return r;
}

}  // namespace testhilfe
