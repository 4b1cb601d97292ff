#pragma once
// Thumbnails of the files of a folder, delivered one by one like the original
// thumbnail browser: a blocking run whose decoding is done on a worker, so
// the user interface keeps answering while it waits.
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace platform::imaging {

// The first page scaled to fit `groesse`, keeping its aspect ratio. Throws
// platform::Error like ladeSeite.
QImage miniatur(const QString& pfad, QSize groesse);

// Called once per file, on the calling thread (full path, thumbnail, status:
// 0 ready, otherwise the error number of that file). Returning false cancels
// the run.
using MiniaturBereit = std::function<bool(const QString& pfad, const QImage& bild, long status)>;

// Walks the files of `ordner` matching `maske` ("*.*" means every file, as on
// Windows) in name order. Returns 0 after the last file, 20100 when the
// callback cancelled, 20010 when the folder is missing.
long miniaturenDurchsuchen(const QString& ordner, const QString& maske, QSize groesse, const MiniaturBereit& bereit);

}  // namespace platform::imaging
