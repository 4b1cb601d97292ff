// belegarium-setup <program folder>: prepares the folder for a first start.
// A folder that is already prepared is left as it is.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Einrichtung.h"
#include "core/Installation.h"
#include "mainwindow/Handbuch.h"
#include "mainwindow/Werkzeugbilder.h"
#include "platform/text/Error.h"

namespace {

// The shipped format lists and tip file, where the folder has none of that
// name yet: a file the user edited is never replaced.
bool formatlistenKopieren(const QString& ordner) {
    for (const char* name : {"Formate.txt", "MMFormate.txt", "FremdFormate.txt", "tips.tip"}) {
        const QString ziel = ordner + QLatin1Char('/') + QLatin1String(name);
        if (QFile::exists(ziel)) continue;
        if (!QFile::copy(QStringLiteral(":/belegarium/formate/") + QLatin1String(name), ziel)) return false;
        QFile::setPermissions(ziel, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

// The program's own files: the manual, replaced when the program brings
// another, and the inbox's desktop picture.
bool programmdateienSchreiben(const QString& ordner) {
    const QString handbuch = ordner + QLatin1Char('/') + mainwindow::kHandbuchdatei;
    QFile quelle(QStringLiteral(":/belegarium/programm/") + mainwindow::kHandbuchdatei);
    if (!quelle.open(QIODevice::ReadOnly)) return false;
    const QByteArray inhalt = quelle.readAll();
    QFile alt(handbuch);
    if (!alt.open(QIODevice::ReadOnly) || alt.readAll() != inhalt) {
        alt.close();
        QSaveFile neu(handbuch);
        if (!neu.open(QIODevice::WriteOnly) || neu.write(inhalt) != inhalt.size() || !neu.commit()) return false;
    }
    QFile::setPermissions(handbuch, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString symbol = ordner + QStringLiteral("/Postkorb.ico");
    if (!QFile::exists(symbol) && !mainwindow::Postkorbsymbol().save(symbol, "ICO")) return false;
    // The pictures of the desktop's menu entries (scripts/menue), as the
    // programs' windows show them.
    for (const char* name : {"/Belegarium.png", "/Flinkor.png"})
        if (!mainwindow::Programmsymbol(128).save(ordner + QLatin1String(name), "PNG")) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The demo archive's pages are drawn with fonts; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "Aufruf: belegarium-setup <Programmordner>\n");
        return 2;
    }
    const QString ordner = QDir(args[1]).absolutePath();
    core::Einrichtung e = core::Programmordner_einrichten(ordner);
    if (e.ergebnis != core::Einrichtungsergebnis::Fehler && !formatlistenKopieren(ordner)) {
        e.ergebnis = core::Einrichtungsergebnis::Fehler;
        e.meldung = QStringLiteral("Die Formatlisten konnten nicht angelegt werden.");
    }
    if (e.ergebnis != core::Einrichtungsergebnis::Fehler && !programmdateienSchreiben(ordner)) {
        e.ergebnis = core::Einrichtungsergebnis::Fehler;
        e.meldung = QStringLiteral("Das Handbuch und die Programmbilder konnten nicht angelegt werden.");
    }
    if (e.ergebnis == core::Einrichtungsergebnis::Eingerichtet) {
        // The inbox the first start sets: it must be there to be found.
        if (!QDir().mkpath(ordner + QStringLiteral("/Postkorb"))) {
            e.ergebnis = core::Einrichtungsergebnis::Fehler;
            e.meldung = QStringLiteral("Der Postkorb konnte nicht angelegt werden.");
        }
    }
    if (e.ergebnis == core::Einrichtungsergebnis::Eingerichtet) {
        const QString demo = ordner + QStringLiteral("/Demo-Archiv");
        if (!QDir(demo).exists()) {
            try {
                const QString kennwort =
                    core::ladeInstallation(ordner + QStringLiteral("/Installation.ini")).archivkennwort;
                archives::Demoarchiv_anlegen(demo, kennwort);
                // Registered now, not at the main program's first start:
                // Flinkor, started first, lists it too.
                archives::Demoarchiv_eintragen(ordner, ordner + QStringLiteral("/Verwaltung.mdb"), kennwort);
            } catch (const platform::Error& err) {
                e.ergebnis = core::Einrichtungsergebnis::Fehler;
                e.meldung = QStringLiteral("Das Demoarchiv konnte nicht angelegt werden: ") + err.description();
            }
        }
    }
    const QByteArray text = e.meldung.toLocal8Bit();
    if (e.ergebnis == core::Einrichtungsergebnis::Fehler) {
        std::fprintf(stderr, "%s\n", text.constData());
        return 1;
    }
    std::printf("%s\n", text.constData());
    return 0;
}
