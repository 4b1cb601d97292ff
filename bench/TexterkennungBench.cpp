// Text recognition of one German letter page at 300 dpi (six lines, umlauts
// and sharp s): through the recognition layer, one engine per run as the
// capture form makes it, against the `tesseract` command on the same one-bit
// work file. Both do the same work: the layer reads a page as one block of
// text (the engine's own default), so the command is asked for that page
// mode too (--psm 6; its default, automatic layout analysis, is other work).
// Both run with OMP_THREAD_LIMIT=1, by turns, run by run (which goes first
// alternates). Prints both medians and the median of the runs' ratios with
// its range; the layer should stay within 1.1 times of the command.
//   ./bench/bench_texterkennung      (BENCH_LAEUFE=9 for more runs)
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "Vergleich.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/ocr/Texterkennung.h"

namespace {

double sekunden(const std::function<void()>& arbeit) {
    const auto t0 = std::chrono::steady_clock::now();
    arbeit();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void seiteSchreiben(const QString& pfad) {
    const QStringList zeilen = {
        QStringLiteral("Sehr geehrte Damen und Herren,"),
        QStringLiteral("für die Lieferung der Büromöbel nach Köln"),
        QStringLiteral("berechnen wir Ihnen 1.234,56 Euro."),
        QStringLiteral("Die Größe der Schränke ist maßgeblich."),
        QStringLiteral("Zahlbar innerhalb von 14 Tagen ohne Abzug."),
        QStringLiteral("Mit freundlichen Grüßen"),
    };
    QImage bild(2000, 120 + 80 * int(zeilen.size()), QImage::Format_RGB32);
    bild.setDotsPerMeterX(11811);
    bild.setDotsPerMeterY(11811);
    bild.fill(Qt::white);
    QPainter p(&bild);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(48);
    p.setFont(f);
    p.setPen(Qt::black);
    for (int i = 0; i < zeilen.size(); ++i) p.drawText(100, 120 + i * 80, zeilen[i]);
    p.end();
    platform::imaging::speichern(bild, pfad, platform::imaging::code::TiffPackBits, 1, 254, 0);
}

void schicht(const QString& datei) {
    platform::ocr::Engine engine;
    const std::optional<QString> text = engine.erkennen(datei);
    if (!text || !text->contains(QStringLiteral("Büromöbel"))) std::fprintf(stderr, "Schicht liest falsch\n");
}

void befehl(const QString& datei) {
    QProcess p;
    p.start(QStringLiteral("tesseract"), {datei, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("deu"),
                                          QStringLiteral("--psm"), QStringLiteral("6")});
    p.waitForFinished(-1);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0 || !text.contains(QStringLiteral("Büromöbel")))
        std::fprintf(stderr, "tesseract liest falsch\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The same limit for the layer and the command it starts.
    platform::ocr::threadgrenzeSichern(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("konvert.tif"));
    seiteSchreiben(datei);
    const int laeufe = bench::zahl("BENCH_LAEUFE", 5);
    bench::Vergleich v;
    // The first run of each only warms up (language data, caches).
    for (int i = 0; i <= laeufe; ++i) {
        double s = 0, b = 0;
        if (i % 2 == 0) {
            s = sekunden([&] { schicht(datei); });
            b = sekunden([&] { befehl(datei); });
        } else {
            b = sekunden([&] { befehl(datei); });
            s = sekunden([&] { schicht(datei); });
        }
        if (i > 0) v.lauf(s, b);
    }
    bench::kopf("Schicht ms", "Befehl ms");
    v.zeile("Eine Seite, 300 dpi, sechs Zeilen", 1.1);
    return 0;
}
