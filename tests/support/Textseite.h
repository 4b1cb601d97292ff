#pragma once
// A page with one line of text as a scanner gives it at 300 dpi, for the
// text recognition to read.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace testhilfe {

inline QImage seiteMitText(const QString& text) {
    QImage bild(1400, 260, QImage::Format_RGB32);
    bild.setDotsPerMeterX(11811);
    bild.setDotsPerMeterY(11811);
    bild.fill(Qt::white);
    QPainter p(&bild);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(48);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(100, 150, text);
    p.end();
    return bild;
}

}  // namespace testhilfe
