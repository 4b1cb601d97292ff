// The time from starting Belegarium until its login window is drawn, on a
// program folder fresh from belegarium-setup, against a bare Qt program
// showing a dialog of the same kind (bench_leerdialog). Both are started as
// a desktop starts them (no OMP_THREAD_LIMIT); the platform is the caller's
// QT_QPA_PLATFORM (offscreen when unset). The two are started in turn, run
// by run (which goes first alternates), after one start each to warm up;
// prints each run, both medians, the ratio of each run, their median and
// range; the program should stay within 2 times. BENCH_STARTS=n for another
// number of runs (default 9).
//
// Then the program's end on an idle desk (the tip of the day turned off):
// each run starts Belegarium, logs in with the installation's default
// account through its login window, waits a second once the start is over
// and chooses "Programm beenden" (its question answered "Ja"); timed from that choice until the
// process has ended, against the program's own start in the same run (from
// the process's start until the main window is drawn). Prints each run, the
// end's median and range in seconds (it should stay within 0.5 s) and the
// ratio's median and range.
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
    if (!u.contains(QStringLiteral("QT_QPA_PLATFORM")))
        u.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    u.insert(QStringLiteral("BELEGARIUM_HOME"), programmordner());
    u.insert(QStringLiteral("XDG_RUNTIME_DIR"), laufzeitordner());
    u.insert(QStringLiteral("BELEGARIUM_STARTMESSUNG"), QStringLiteral("1"));
    return u;
}

// A key of the program folder's Installation.ini, as it stands there.
QString installation(const QString& schluessel) {
    QFile f(QDir(programmordner()).filePath(QStringLiteral("Installation.ini")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (QByteArray z : f.readAll().split('\n')) {
        z = z.trimmed();
        const qsizetype gleich = z.indexOf('=');
        if (gleich > 0 && QString::fromLatin1(z.left(gleich)).trimmed().compare(schluessel, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(z.mid(gleich + 1));
    }
    return {};
}

struct Ende {
    double start = -1;  // process start until the main window is drawn
    double ende = -1;   // "Programm beenden" until the process has ended
};

Ende programmende(const QString& programm, QProcessEnvironment umgebung) {
    umgebung.remove(QStringLiteral("BELEGARIUM_STARTMESSUNG"));
    umgebung.insert(QStringLiteral("BELEGARIUM_ENDMESSUNG"), QStringLiteral("1"));
    // Message boxes are answered with their default button ("Ja" to the end's question).
    umgebung.insert(QStringLiteral("BELEGARIUM_MELDUNGSPROTOKOLL"), ordner().filePath(QStringLiteral("meldungen.txt")));
    QProcess p;
    p.setProcessEnvironment(umgebung);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    Ende e;
    QElapsedTimer uhr;
    uhr.start();
    p.start(programm, {});
    if (!p.waitForStarted(30000)) return e;
    p.write((installation(QStringLiteral("Standardbenutzer")) + QLatin1Char('\n') +
             installation(QStringLiteral("Startkennwort")) + QLatin1Char('\n'))
                .toUtf8());
    QByteArray ausgabe;
    while (!ausgabe.contains("bereit") && p.waitForReadyRead(60000)) ausgabe += p.readAllStandardOutput();
    if (!ausgabe.contains("bereit")) {
        p.kill();
        p.waitForFinished(5000);
        return e;
    }
    // The start until the program's own event loop runs, the main window shown.
    e.start = static_cast<double>(uhr.nsecsElapsed()) / 1e9;
    // An idle desk: what the start set going has settled.
    p.waitForFinished(1000);
    if (p.state() != QProcess::Running) return e;
    QElapsedTimer ende;
    ende.start();
    p.write("beenden\n");
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return e;
    }
    e.ende = static_cast<double>(ende.nsecsElapsed()) / 1e9;
    return e;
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

    // An idle desk: the tip of the day, which a fresh folder shows at the
    // start, turned off as a user does it.
    {
        QFile ini(QDir(programmordner()).filePath(QStringLiteral("Archiv.ini")));
        if (ini.open(QIODevice::ReadWrite)) {
            QByteArray inhalt = ini.readAll();
            if (inhalt.contains("ShowAtStartup=1"))
                inhalt.replace("ShowAtStartup=1", "ShowAtStartup=0");
            else if (const qsizetype t = inhalt.indexOf("[Tipps]\r\n"); t >= 0)
                inhalt.insert(t + 9, "ShowAtStartup=0\r\n");
            else
                inhalt += "\r\n[Tipps]\r\nShowAtStartup=0\r\n";
            ini.resize(0);
            ini.write(inhalt);
        }
    }
    if (installation(QStringLiteral("Startkennwort")).isEmpty()) {
        std::fprintf(stderr, "kein Startkennwort in Installation.ini\n");
        return 1;
    }
    if (programmende(programm, u).ende < 0) {
        std::fprintf(stderr, "Programmende nicht gemessen\n");
        return 1;
    }
    std::printf("\n%-6s %14s %14s %8s\n", "Lauf", "Ende s", "Start s", "Faktor");
    bench::Vergleich ende;
    for (int lauf = 1; lauf <= starts(); ++lauf) {
        const Ende e = programmende(programm, u);
        if (e.ende < 0) {
            std::fprintf(stderr, "Programmende nicht gemessen\n");
            return 1;
        }
        std::printf("%-6d %14.3f %14.3f %8.2f\n", lauf, e.ende, e.start, e.ende / e.start);
        ende.lauf(e.ende, e.start);
    }
    std::printf(
        "%-40s Ende %8.3f s (Bereich %.3f - %.3f s)   eigener Start %8.3f s   Faktor Median %.2f, "
        "Bereich %.2f - %.2f\n",
        "von \"Programm beenden\" bis zum Prozessende (Median)", bench::median(ende.programm),
        *std::min_element(ende.programm.begin(), ende.programm.end()),
        *std::max_element(ende.programm.begin(), ende.programm.end()), bench::median(ende.boden), ende.faktor(),
        ende.kleinster(), ende.groesster());
    return 0;
}
