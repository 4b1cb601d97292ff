/*
 * Installs one callback that the database layer runs when a read or a save has to wait for another
 * desk. The callback receives the wait as a function and runs it in one of three ways, depending
 * on the thread and on whether long work is already under way: plainly, under the running work's
 * dialog or under a dialog of its own.
 */
#include "archives/Speicherwartedialog.h"

#include <QApplication>
#include <QThread>

#include "platform/dao/Warteschlange.h"
#include "platform/ui/LangeArbeit.h"

namespace archives {

namespace dao = platform::dao;

void Speicherwartedialog_einrichten() {
    dao::setWartebegleiter([](const dao::Warten& warten, dao::Wartegrund grund) {
        const bool lesen = grund == dao::Wartegrund::Lesen;
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // The cast also gives null where no QApplication exists. A dialog may be opened only in
        // the application's thread, so others must not reach the code below.
        if (!app || QThread::currentThread() != app->thread()) {
            // Inside long work on its worker (a mail take-over, say): the
            // work's dialog says why it stands, and its "Abbrechen" ends the
            // wait too. Other threads wait up to the queue's bounds.
            platform::ui::Fortschritt* f = platform::ui::laufendeArbeit();
            if (!f) {
                // No work is running here whose cancel could be asked, so the wait gets an empty
                // function.
                warten({});
                return;
            }
            f->hinweis(lesen ? QStringLiteral("An einem anderen Arbeitsplatz wird gerade in das Archiv gespeichert; "
                                              "es wird gelesen, sobald dieses Speichern fertig ist …")
                             : QStringLiteral("An anderen Arbeitsplätzen wird gerade in das Archiv gespeichert; es "
                                              "geht weiter, sobald dieser Arbeitsplatz an der Reihe ist …"));
            // Clears the hint when the block is left, also when the wait ends in an exception.
            struct Zurueck {
                platform::ui::Fortschritt* f;
                ~Zurueck() { f->hinweis({}); }
            } zurueck{f};
            warten([f] { return f->abgebrochen(); });
            return;
        }
        platform::ui::LangeArbeitOptionen o;
        o.eltern = QApplication::activeWindow();
        o.titel = lesen ? QStringLiteral("Archiv lesen") : QStringLiteral("Speichern");
        o.text = lesen ? QStringLiteral(
                             "An einem anderen Arbeitsplatz wird gerade in dieses Archiv gespeichert. Das Archiv "
                             "wird gelesen, sobald dieses Speichern fertig ist …")
                       : QStringLiteral(
                             "An anderen Arbeitsplätzen wird gerade in dieses Archiv gespeichert. Das Speichern "
                             "folgt, sobald es an der Reihe ist …");
        o.verzoegerungMs = 1000;
        // The wait itself is the long work of this dialog, which passes its cancel state on to it.
        platform::ui::langeArbeit(o, [&](platform::ui::Fortschritt& f) { warten([&f] { return f.abgebrochen(); }); });
    });
}

}  // namespace archives
