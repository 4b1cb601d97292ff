// The time from starting Belegarium until its login window is drawn, on a
// program folder fresh from belegarium-setup, against a bare Qt program
// showing a dialog of the same kind (bench_leerdialog). Both are started as
// a desktop starts them (no OMP_THREAD_LIMIT); the platform is the caller's
// QT_QPA_PLATFORM (offscreen when unset). The two are started in turn, run
// by run (which goes first alternates), after one start each to warm up;
// prints each run, both medians, the ratio of each run, their median and
// range; the program should stay within 2 times. BENCH_STARTS=n for another
// number of runs (default 9).
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Vergleich.h"

namespace {

QTemporaryDir& ordner() {
    static QTemporaryDir d;
    return d;
}
QString programmordner() { return ordner().filePath(QStringLiteral("prog")); }
QString laufzeitordner() { return ordner().filePath(QStringLiteral("laufzeit")); }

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

int starts() {
    const int n = qEnvironmentVariableIntValue("BENCH_STARTS");
    return n > 0 ? n : 9;
}

}  // namespace

int main() {
    QDir().mkpath(laufzeitordner());
    QFile::setPermissions(laufzeitordner(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess setup;
    setup.start(QStringLiteral(BELEGARIUM_SETUP_EXE), {programmordner()});
    if (!setup.waitForFinished(120000) || setup.exitCode() != 0) {
        std::fprintf(stderr, "belegarium-setup: %s\n", setup.readAllStandardError().constData());
        return 1;
    }
    const QProcessEnvironment u = umgebung();
    const QString programm = QStringLiteral(BELEGARIUM_EXE), leer = QStringLiteral(LEERDIALOG_EXE);
    if (bisAngezeigt(programm, u) < 0 || bisAngezeigt(leer, u) < 0) {
        std::fprintf(stderr, "kein Fenster angezeigt\n");
        return 1;
    }
    std::printf("%-6s %14s %14s %8s\n", "Lauf", "Belegarium s", "Qt-Dialog s", "Faktor");
    bench::Vergleich v;
    for (int lauf = 1; lauf <= starts(); ++lauf) {
        double p = 0, l = 0;
        if (lauf % 2) {
            p = bisAngezeigt(programm, u);
            l = bisAngezeigt(leer, u);
        } else {
            l = bisAngezeigt(leer, u);
            p = bisAngezeigt(programm, u);
        }
        if (p < 0 || l < 0) {
            std::fprintf(stderr, "kein Fenster angezeigt\n");
            return 1;
        }
        std::printf("%-6d %14.3f %14.3f %8.2f\n", lauf, p, l, p / l);
        v.lauf(p, l);
    }
    std::printf("%-40s Belegarium %8.3f s   leerer Qt-Dialog %8.3f s   Faktor Median %.2f, Bereich %.2f - %.2f\n",
                "bis zum gezeigten Anmeldefenster (Median)", bench::median(v.programm), bench::median(v.boden),
                v.faktor(), v.kleinster(), v.groesster());
    return 0;
}
