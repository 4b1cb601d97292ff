/*
 * Turns the files of a folder into thumbnails, one decode at a time. A step function starts the
 * worker for one file; its completion hands the result to the callback and then calls the step
 * again. A local event loop holds the caller until the list is used up or the callback declines or
 * throws.
 */
#include "platform/imaging/Miniaturen.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <exception>
#include <utility>

#include "platform/imaging/Bilddatei.h"
#include "platform/text/Error.h"
#include "platform/ui/LangeArbeit.h"

namespace platform::imaging {

QImage miniatur(const QString& pfad, QSize groesse) {
    // Decoded reduced: a scan never takes its whole size in memory for this.
    const QImage seite = ladeSeiteVerkleinert(pfad, 1, 0, groesse);
    // Reaching one side is enough to fill the box; only smaller pages are enlarged: 50x100 in a
    // 200x200 box becomes 100x200.
    if (seite.width() >= groesse.width() || seite.height() >= groesse.height()) return seite;
    const QImage gross = seite.scaled(groesse, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return gross.isNull() ? seite : gross;
}

namespace {

using Ergebnis = std::pair<QImage, long>;

Ergebnis miniaturOderFehler(const QString& pfad, QSize groesse) {
    try {
        return {miniatur(pfad, groesse), 0};
    } catch (const Error& e) {
        // Becomes this file's status, so one unreadable file does not end the run.
        return {QImage(), e.number()};
    } catch (const std::bad_alloc&) {
        return {QImage(), err::KeinSpeicher};
    }
}

}  // namespace

long miniaturenDurchsuchen(const QString& ordner, const QString& maske, QSize groesse, const MiniaturBereit& bereit) {
    QDir dir(ordner);
    if (!dir.exists()) return err::DateiFehlt;
    const QString filter = (maske.isEmpty() || maske == QLatin1String("*.*")) ? QStringLiteral("*") : maske;
    const QStringList namen =
        dir.entryList({filter}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Must return before the loop: with no names the first weiter() would call quit() before
    // exec(), which has no effect, and exec() would wait forever.
    if (namen.isEmpty()) return 0;

    // Each file is decoded on a worker; the window takes its thumbnail here,
    // on its own thread, and stays answering in between.
    QObject lauf;
    QEventLoop warten;
    long code = 0;
    std::exception_ptr fehler;
    qsizetype naechster = 0;
    std::function<void()> weiter = [&] {
        if (naechster >= namen.size()) return warten.quit();
        const QString pfad = dir.filePath(namen[naechster++]);
        ui::imHintergrund(
            &lauf, [pfad, groesse](ui::Fortschritt&) { return miniaturOderFehler(pfad, groesse); },
            [&, pfad](std::optional<Ergebnis> e, std::exception_ptr) {
                try {
                    const Ergebnis r = e ? std::move(*e) : Ergebnis{QImage(), err::KeinBild};
                    if (!bereit(pfad, r.first, r.second)) {
                        code = err::Abgebrochen;
                        return warten.quit();
                    }
                } catch (...) {
                    // Held until exec() has returned, so it does not pass through Qt's event
                    // handling.
                    fehler = std::current_exception();
                    return warten.quit();
                }
                weiter();
            });
    };
    weiter();
    warten.exec();
    if (fehler) std::rethrow_exception(fehler);
    return code;
}

}  // namespace platform::imaging
