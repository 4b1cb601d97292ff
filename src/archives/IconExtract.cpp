/*
 * Finds the icon that belongs to a file and paints it into two labels. Both public functions go
 * through icons(), which reads the file anew at each call and returns either one icon or none. A
 * desktop entry leads to the icon it names, and other files are tried as images.
 */
#include "archives/IconExtract.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace archives {
namespace {

// The icon a desktop entry names, by absolute path or from the theme.
QIcon desktopIcon(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) return {};
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString zeile = QString::fromUtf8(f.readLine()).trimmed();
        if (zeile.startsWith(QLatin1Char('['))) {
            // Only the main group counts: an Icon= line in another group, such as a desktop
            // action, is passed over.
            inEntry = zeile == QLatin1String("[Desktop Entry]");
            continue;
        }
        // The equals sign is part of the test, so a translated key such as Icon[de]= does not
        // match.
        if (!inEntry || !zeile.startsWith(QLatin1String("Icon="))) continue;
        const QString name = zeile.mid(5).trimmed();
        if (name.isEmpty()) return {};
        if (QFileInfo(name).isAbsolute()) return QFileInfo::exists(name) ? QIcon(name) : QIcon();
        return QIcon::fromTheme(name);
    }
    return {};
}

// Every icon of the file, index 0 first.
QList<QIcon> icons(const QString& pfad) {
    const QFileInfo info(pfad);
    if (!info.isFile()) return {};
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        QIcon i = desktopIcon(pfad);
        if (i.isNull()) return {};
        return {i};
    }
    QImageReader leser(pfad);
    if (!leser.canRead()) return {};
    // An icon file is one icon in several sizes.
    QIcon i(pfad);
    // When QIcon reports no sizes, the image is decoded directly and wrapped as a pixmap.
    if (i.isNull() || i.availableSizes().isEmpty()) {
        QImage bild = leser.read();
        if (bild.isNull()) return {};
        i = QIcon(QPixmap::fromImage(bild));
    }
    return {i};
}

void zeichne(QLabel* box, const QIcon* icon, int kante) {
    if (!box) return;
    box->setFixedSize(kante, kante);
    box->clear();
    // QIcon::pixmap may return less than the requested size, so the result is scaled to fill the
    // box exactly. Without an icon the box stays cleared.
    if (icon)
        box->setPixmap(
            icon->pixmap(kante, kante).scaled(kante, kante, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    box->update();
}

}  // namespace

int16_t fIconAnzahl(const QString& pfad) { return static_cast<int16_t>(icons(pfad).size()); }

void Icon_zeichnen(const QString& pfad, long index, QLabel* klein, QLabel* gross) {
    const QList<QIcon> alle = icons(pfad);
    if (alle.isEmpty()) return;
    // An index out of range gives a null pointer: both boxes are then resized and emptied, unlike
    // the early return above, which leaves them untouched.
    const QIcon* icon = index >= 0 && index < alle.size() ? &alle[static_cast<int>(index)] : nullptr;
    zeichne(gross, icon, 32);
    zeichne(klein, icon, 16);
}

}  // namespace archives
