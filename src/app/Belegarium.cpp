// Belegarium: start-up, login, then the main window's event loop.
#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "archives/Fensteranmeldung.h"
#include "core/Installation.h"
#include "core/Programmstart.h"
#include "core/Sprache.h"
#include "mainwindow/Funktionstasten.h"
#include "mainwindow/Werkzeugbilder.h"
#include "mainwindow/frmMDI.h"
#include "platform/ocr/Texterkennung.h"
#include "platform/ui/Ui.h"

// Each later subsystem registers its windows with core/Fenster.h.
#if __has_include("intake/Fensteranmeldung.h")
#include "intake/Fensteranmeldung.h"
#define HAT_INTAKE 1
#endif
#if __has_include("capture/Fensteranmeldung.h")
#include "capture/Fensteranmeldung.h"
#define HAT_CAPTURE 1
#endif
#if __has_include("search/Fensteranmeldung.h")
#include "search/Fensteranmeldung.h"
#define HAT_SEARCH 1
#endif
#if __has_include("viewer/Fensteranmeldung.h")
#include "viewer/Fensteranmeldung.h"
#define HAT_VIEWER 1
#endif
#if __has_include("mail/Fensteranmeldung.h")
#include "mail/Fensteranmeldung.h"
#define HAT_MAIL 1
#endif

namespace {

// Text recognition runs with one OpenMP thread, and the OpenMP runtime reads
// its limit once, while the libraries load. A program's pre-init functions
// run before any library initialises: the limit set here is in force
// without the program starting itself a second time (which cost a tenth
// of a second before the login window showed).
void ompGrenzeSetzen(int, char**, char**) { ::setenv("OMP_THREAD_LIMIT", "1", 0); }
__attribute__((section(".preinit_array"), used)) void (*const ompGrenzeVorab)(int, char**, char**) = &ompGrenzeSetzen;

// BELEGARIUM_STARTMESSUNG=1: the first time the login window is drawn, the
// program writes "angezeigt" and ends (bench/StartBench.cpp times it).
class Startmessung final : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && o->objectName() == QLatin1String("frmLogin")) {
            std::fputs("angezeigt\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The C library gives main the environment it started with again.
    ompGrenzeSetzen(argc, argv, nullptr);
    platform::ocr::threadgrenzeSichern(argv);
    platform::ui::Systemsprache_deutsch();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Belegarium"));
    core::Deutsch_einrichten();
    // The program's own picture in the caption bars, not the toolkit's.
    QApplication::setWindowIcon(mainwindow::Werkzeugbild(QStringLiteral("xpButton2")));
    // The login hides itself before the main window appears: do not quit in between.
    QApplication::setQuitOnLastWindowClosed(false);

    // No core file of this process holds a key or a decrypted page.
    core::Speicherabbild_verhindern();

    // BELEGARIUM_MELDUNGSPROTOKOLL=<file>: message boxes are not shown but
    // appended to the file and answered with their default button.
    std::unique_ptr<platform::ui::Protokoll> protokoll;
    const QByteArray protokollDatei = qgetenv("BELEGARIUM_MELDUNGSPROTOKOLL");
    if (!protokollDatei.isEmpty()) {
        const int fd = ::open(protokollDatei.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            protokoll = std::make_unique<platform::ui::Protokoll>(platform::ui::backend(), fd);
            platform::ui::setBackend(protokoll.get());
        }
    }

    Startmessung startmessung;
    if (qEnvironmentVariableIsSet("BELEGARIUM_STARTMESSUNG")) app.installEventFilter(&startmessung);

    mainwindow::Hauptfenster_anmelden();
    archives::Fenster_anmelden();
    mainwindow::Fenster_anmelden();
#ifdef HAT_INTAKE
    intake::Fenster_anmelden();
#endif
#ifdef HAT_CAPTURE
    capture::Fenster_anmelden();
#endif
#ifdef HAT_SEARCH
    search::Fenster_anmelden();
#endif
#ifdef HAT_VIEWER
    viewer::Fenster_anmelden();
#endif
#ifdef HAT_MAIL
    mail::Fenster_anmelden();
#endif
    if (!core::Programmstart()) return 0;
    QApplication::setQuitOnLastWindowClosed(true);
    const int ergebnis = QApplication::exec();
    core::Instanz_freigeben();
    return ergebnis;
}
