// A process of the program writing its log beside others: protokollkind
// <programm> <lines> <tag> <rotation size> <start file> [<ready file>]. It
// waits until the start file exists (so that all begin together), sets the
// log up and writes the lines "Zeile <tag> <i> xxx...". With a ready file it
// sets the log up first, makes the ready file, and then waits for the start.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "platform/log/Protokoll.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 6 && a.size() != 7) return 2;
    platform::log::rotationsgrenzeSetzen(a[4].toLongLong());
    const bool vorher = a.size() == 7;
    if (vorher) {
        if (platform::log::protokollEinrichten(a[1]).isEmpty()) return 3;
        QFile bereit(a[6]);
        if (!bereit.open(QIODevice::WriteOnly)) return 4;
    }
    while (!QFileInfo::exists(a[5])) QThread::usleep(200);
    if (!vorher && platform::log::protokollEinrichten(a[1]).isEmpty()) return 3;
    const int n = a[2].toInt();
    const QString fuellung(100, QLatin1Char('x'));
    for (int i = 0; i < n; ++i) qCInfo(belegariumLog).noquote() << "Zeile" << a[3] << i << fuellung;
    platform::log::protokollBeenden();
    return 0;
}
