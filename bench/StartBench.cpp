// The time from starting Belegarium until its login window is drawn, on a
// program folder fresh from belegarium-setup, against a bare Qt program
// showing a dialog of the same kind (bench_leerdialog). Both are started as
// a desktop starts them (no OMP_THREAD_LIMIT); the platform is the caller's
// QT_QPA_PLATFORM (offscreen when unset). Prints the medians and their
// ratio; the program should stay within 2 times. BENCH_STARTS=n for another
// number of starts each (default 9).
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

QTemporaryDir& ordner() {
    static QTemporaryDir d;
    return d;
}
QString programmordner() { return ordner().filePath(QStringLiteral("prog")); }
QString laufzeitordner() { return ordner().filePath(QStringLiteral("laufzeit")); }

std::map<std::string, std::vector<double>>& zeiten() {
    static std::map<std::string, std::vector<double>> z;
    return z;
}

// Seconds until the program writes "angezeigt"; negative when it did not.
double bisAngezeigt(const QString& programm, const QProcessEnvironment& umgebung) {
    QProcess p;
    p.setProcessEnvironment(umgebung);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer uhr;
    uhr.start();
    p.start(programm, {});
    QByteArray ausgabe;
    while (!ausgabe.contains("angezeigt") && p.waitForReadyRead(30000)) ausgabe += p.readAllStandardOutput();
    const double s = static_cast<double>(uhr.nsecsElapsed()) / 1e9;
    if (!p.waitForFinished(5000)) p.kill();
    return ausgabe.contains("angezeigt") ? s : -1;
}

QProcessEnvironment umgebung() {
    QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
    u.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    if (!u.contains(QStringLiteral("QT_QPA_PLATFORM"))) u.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    u.insert(QStringLiteral("BELEGARIUM_HOME"), programmordner());
    u.insert(QStringLiteral("XDG_RUNTIME_DIR"), laufzeitordner());
    u.insert(QStringLiteral("BELEGARIUM_STARTMESSUNG"), QStringLiteral("1"));
    return u;
}

void starten(benchmark::State& state, const char* name, const QString& programm) {
    const QProcessEnvironment u = umgebung();
    for (auto _ : state) {
        const double s = bisAngezeigt(programm, u);
        if (s < 0) {
            state.SkipWithError("kein Fenster angezeigt");
            return;
        }
        state.SetIterationTime(s);
        zeiten()[name].push_back(s);
    }
}

void Programm(benchmark::State& state) { starten(state, "programm", QStringLiteral(BELEGARIUM_EXE)); }
void Leerdialog(benchmark::State& state) { starten(state, "leer", QStringLiteral(LEERDIALOG_EXE)); }

int starts() {
    const int n = qEnvironmentVariableIntValue("BENCH_STARTS");
    return n > 0 ? n : 9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QDir().mkpath(laufzeitordner());
    QFile::setPermissions(laufzeitordner(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess setup;
    setup.start(QStringLiteral(BELEGARIUM_SETUP_EXE), {programmordner()});
    if (!setup.waitForFinished(120000) || setup.exitCode() != 0) {
        std::fprintf(stderr, "belegarium-setup: %s\n", setup.readAllStandardError().constData());
        return 1;
    }
    benchmark::RegisterBenchmark("Leerdialog", Leerdialog)->Iterations(starts())->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Programm", Programm)->Iterations(starts())->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& z = zeiten();
    if (!z.count("programm") || !z.count("leer")) return 1;
    const double p = median(z.at("programm")), l = median(z.at("leer"));
    std::printf("%-40s Belegarium %8.3f s   leerer Qt-Dialog %8.3f s   ratio %.2f\n",
                "bis zum gezeigten Anmeldefenster (Median)", p, l, l > 0 ? p / l : 0);
    return 0;
}
