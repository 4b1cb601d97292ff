// A process of the program writing its log beside others: protokollkind
// <programm> <lines> <tag> <rotation size> <start file>. It waits until the
// start file exists (so that all begin together), sets the log up and
// writes the lines "Zeile <tag> <i> xxx...".
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include "platform/log/Protokoll.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 6) return 2;
    platform::log::rotationsgrenzeSetzen(a[4].toLongLong());
    while (!QFileInfo::exists(a[5])) QThread::usleep(200);
    if (platform::log::protokollEinrichten(a[1]).isEmpty()) return 3;
    const int n = a[2].toInt();
    const QString fuellung(100, QLatin1Char('x'));
    for (int i = 0; i < n; ++i) qCInfo(belegariumLog).noquote() << "Zeile" << a[3] << i << fuellung;
    platform::log::protokollBeenden();
    return 0;
}
