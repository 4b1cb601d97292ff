#include "archives/Speicherwartedialog.h"

#include <QApplication>
#include <QThread>

#include "platform/dao/Warteschlange.h"
#include "platform/ui/LangeArbeit.h"

namespace archives {

void Speicherwartedialog_einrichten() {
    platform::dao::setWartebegleiter([](const platform::dao::Warten& warten) {
        // Only a save of the window's own thread, and not inside another
        // long work, gets the dialog.
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app || QThread::currentThread() != app->thread() || platform::ui::langeArbeitLaeuft()) {
            warten({});
            return;
        }
        platform::ui::LangeArbeitOptionen o;
        o.eltern = QApplication::activeWindow();
        o.titel = QStringLiteral("Speichern");
        o.text = QStringLiteral(
            "An anderen Arbeitsplätzen wird gerade in dieses Archiv gespeichert. Das Speichern "
            "folgt, sobald es an der Reihe ist …");
        o.verzoegerungMs = 1000;
        platform::ui::langeArbeit(o, [&](platform::ui::Fortschritt& f) { warten([&f] { return f.abgebrochen(); }); });
    });
}

}  // namespace archives
