// profile_writer <file> <section> <prefix> <count>: writes <prefix>1..<count>.
#include <QCoreApplication>
#include <QString>

#include "platform/profile/Profile.h"

// The exit code tells the calling test what happened: 0 when all writes succeeded, 1 at the first
// that failed, 2 for a wrong number of arguments.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString section = QString::fromLocal8Bit(argv[2]);
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = QString::fromLocal8Bit(argv[4]).toInt();
    // Each key is a write of its own, so another process can get in between.
    for (int i = 1; i <= count; ++i)
        if (!platform::profile::WritePrivateProfileString(section, prefix + QString::number(i), QString::number(i),
                                                          file))
            return 1;
    return 0;
}
