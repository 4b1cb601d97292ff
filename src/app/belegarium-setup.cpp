// belegarium-setup <program folder>: prepares the folder for a first start.
// A folder that is already prepared is left as it is.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "core/Einrichtung.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "Aufruf: belegarium-setup <Programmordner>\n");
        return 2;
    }
    const core::Einrichtung e = core::Programmordner_einrichten(QDir(args[1]).absolutePath());
    const QByteArray text = e.meldung.toLocal8Bit();
    if (e.ergebnis == core::Einrichtungsergebnis::Fehler) {
        std::fprintf(stderr, "%s\n", text.constData());
        return 1;
    }
    std::printf("%s\n", text.constData());
    return 0;
}
