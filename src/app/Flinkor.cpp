// Flinkor: files one prepared document into an archive, without a login.
#include "quickarchive/Flinkor.h"

#include <QApplication>

#include "archives/Speicherwartedialog.h"
#include "core/Info.h"
#include "core/Installation.h"
#include "core/Programmstart.h"
#include "core/Sprache.h"
#include "mainwindow/Werkzeugbilder.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"
#include "quickarchive/Schnellablage.h"

int main(int argc, char* argv[]) {
    // Sizes and dates in Qt's file dialog in German too.
    platform::ui::Systemsprache_deutsch();
    QApplication app(argc, argv);
    // No core file of this process holds the archive key.
    core::Speicherabbild_verhindern();
    QApplication::setApplicationName(QStringLiteral("Flinkor"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(core::kVersionHaupt).arg(core::kVersionNeben).arg(core::kVersionRevision));
    core::Deutsch_einrichten();
    platform::log::protokollEinrichten(QStringLiteral("Flinkor"));
    // Its own prepared document may wait in TEMP.
    core::Tempreste_entfernen({quickarchive::archivDokument()});
    core::Wiedervorlage_beimStart();
    // A filing that waits for other desks shows why.
    archives::Speicherwartedialog_einrichten();
    // The program's own picture also on boxes that have no window above them.
    QApplication::setWindowIcon(mainwindow::Programmbild());
    quickarchive::Flinkor fenster;
    fenster.show();
    return app.exec();
}
