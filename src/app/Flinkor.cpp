// Flinkor: files one prepared document into an archive, without a login.
#include <QApplication>

#include "quickarchive/Flinkor.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flinkor"));
    QApplication::setApplicationVersion(QStringLiteral(BELEGARIUM_VERSION));
    quickarchive::Flinkor fenster;
    fenster.show();
    return app.exec();
}
