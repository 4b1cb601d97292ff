// Text recognition of one German letter page at 300 dpi (six lines, umlauts
// and sharp s): through the recognition layer, one engine per run as the
// capture form makes it, against the `tesseract` command on the same one-bit
// work file. Both do the same work: the layer reads a page as one block of
// text (the engine's own default), so the command is asked for that page
// mode too (--psm 6; its default, automatic layout analysis, is other work).
// Both run with OMP_THREAD_LIMIT=1. Prints both times and their ratio; the
// layer should stay within 1.1 times of the command.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/imaging/Bilddatei.h"
#include "platform/ocr/Texterkennung.h"

namespace {

QString& arbeitsdatei() {
    static QString pfad;
    return pfad;
}

std::map<std::string, double>& sekunden() {
    static std::map<std::string, double> s;
    return s;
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

template <typename F>
void gemessen(benchmark::State& state, const char* name, F arbeit) {
    double summe = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        arbeit();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(d.count());
        summe += d.count();
    }
    sekunden()[name] = summe / static_cast<double>(state.iterations());
}

void Schicht(benchmark::State& state) {
    gemessen(state, "schicht", [] {
        platform::ocr::Engine engine;
        const std::optional<QString> text = engine.erkennen(arbeitsdatei());
        if (!text || !text->contains(QStringLiteral("Büromöbel"))) std::fprintf(stderr, "Schicht liest falsch\n");
        benchmark::DoNotOptimize(text);
    });
}

void Befehl(benchmark::State& state) {
    gemessen(state, "befehl", [] {
        QProcess p;
        p.start(QStringLiteral("tesseract"), {arbeitsdatei(), QStringLiteral("stdout"), QStringLiteral("-l"),
                                              QStringLiteral("deu"), QStringLiteral("--psm"), QStringLiteral("6")});
        p.waitForFinished(-1);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitCode() != 0 || !text.contains(QStringLiteral("Büromöbel")))
            std::fprintf(stderr, "tesseract liest falsch\n");
        benchmark::DoNotOptimize(text);
    });
}

BENCHMARK(Schicht)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Befehl)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The same limit for the layer and the command it starts.
    platform::ocr::threadgrenzeSichern(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir ordner;
    arbeitsdatei() = ordner.filePath(QStringLiteral("konvert.tif"));
    seiteSchreiben(arbeitsdatei());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& s = sekunden();
    if (s.count("schicht") && s.count("befehl"))
        std::printf("Eine Seite: Schicht %8.4f s   tesseract-Befehl %8.4f s   Verhaeltnis %.2f\n", s["schicht"],
                    s["befehl"], s["schicht"] / s["befehl"]);
    return 0;
}
