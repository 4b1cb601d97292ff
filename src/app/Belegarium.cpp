// Belegarium: start-up, login, then the main window's event loop.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "core/Installation.h"
#include "core/Programmstart.h"
#include "core/Sprache.h"
#include "mainwindow/Werkzeugbilder.h"
#include "platform/log/Protokoll.h"
#include "platform/ui/Ui.h"

namespace {

// Text recognition runs with one OpenMP thread, and the OpenMP runtime reads
// its limit once, when it loads (with Qt's libraries, at start). A program's
// pre-init functions run before any library initialises: the limit set here
// is in force without the program starting itself a second time (which cost
// a tenth of a second before the login window showed).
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

// BELEGARIUM_ENDMESSUNG=1 (bench/StartBench.cpp times the program's end):
// at the login window's first picture the user ID and the password are read
// as two lines from standard input, typed into its boxes and "OK" clicked;
// once the start is over and the program's own event loop runs with the main
// window shown, it writes "bereit", and a line "beenden" on standard input
// then chooses "Programm beenden" in its menu, as a user does. The password
// is checked as any typed one.
class Endmessung final : public QObject {
    // One line of standard input, byte by byte: nothing after it is taken.
    static QString zeileLesen() {
        QByteArray z;
        char c = 0;
        while (z.size() < 256 && ::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') z += c;
        return QString::fromUtf8(z);
    }

public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!angemeldet_ && w->objectName() == QLatin1String("frmLogin")) {
            angemeldet_ = true;
            QPointer<QWidget> login(w);
            QTimer::singleShot(0, this, [login] {
                if (!login) return;
                const QString benutzer = zeileLesen(), kennwort = zeileLesen();
                if (auto* t = login->findChild<QLineEdit*>(QStringLiteral("Text1"))) t->setText(benutzer);
                if (auto* t = login->findChild<QLineEdit*>(QStringLiteral("Text2"))) t->setText(kennwort);
                if (auto* k = login->findChild<QPushButton*>(QStringLiteral("xpButton2"))) k->click();
            });
        }
        return false;
    }

    // Called once the program's own event loop runs, the start behind it.
    void bereit() {
        QWidget* haupt = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String("frmMDI") && t->isVisible()) haupt = t;
        if (!haupt) return;
        std::fputs("bereit\n", stdout);
        std::fflush(stdout);
        auto* melder = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(melder, &QSocketNotifier::activated, this, [melder, haupt = QPointer<QWidget>(haupt)] {
            char zeile[64] = {};
            const ssize_t n = ::read(STDIN_FILENO, zeile, sizeof zeile - 1);
            if (n <= 0 || !QByteArray(zeile, static_cast<int>(n)).startsWith("beenden")) return;
            melder->setEnabled(false);
            if (!haupt) return;
            if (auto* a = haupt->findChild<QAction*>(QStringLiteral("mnuFile(5)"))) a->trigger();
        });
    }

private:
    bool angemeldet_ = false;
};

// The windows after the login, with the libraries of OCR, scanning, mail,
// media and PDF, are a module beside the program: loading it costs as long
// as the rest of the start. It loads right after the login window is first
// drawn, while the user types; a login that is quicker waits for it.
class Fensterlader final : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && o->objectName() == QLatin1String("frmLogin")) {
            qApp->removeEventFilter(this);
            // Queued: the window's first picture reaches the screen first.
            QTimer::singleShot(0, this, &Fensterlader::laden);
        }
        return false;
    }

    // Once; a module that cannot be loaded ends the program with a message.
    void laden() {
        if (geladen_) return;
        geladen_ = true;
        const QString datei = QCoreApplication::applicationDirPath() + QStringLiteral("/" BELEGARIUM_FENSTERMODUL);
        ::dlerror();
        void* modul = ::dlopen(QFile::encodeName(datei).constData(), RTLD_NOW | RTLD_LOCAL);
        using Anmelden = void (*)();
        const auto anmelden =
            modul ? reinterpret_cast<Anmelden>(::dlsym(modul, "belegarium_fenster_anmelden")) : nullptr;
        if (!anmelden) {
            const char* grund = ::dlerror();
            platform::ui::MsgBox(
                QStringLiteral("Die Programmdatei %1 kann nicht geladen werden:\r\n%2\r\n\r\n"
                               "Vellura wird beendet. Bitte installieren Sie das Programm neu.")
                    .arg(datei, grund ? QString::fromLocal8Bit(grund) : QStringLiteral("unbekannter Fehler")),
                platform::ui::vbCritical, QStringLiteral("Fehler"));
            core::Instanz_freigeben();
            std::fflush(nullptr);
            std::_Exit(1);
        }
        anmelden();
    }

private:
    bool geladen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // The C library gives main the environment it started with again.
    ompGrenzeSetzen(argc, argv, nullptr);
    platform::ui::Systemsprache_deutsch();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Belegarium"));
    core::Deutsch_einrichten();
    platform::log::protokollEinrichten(QStringLiteral("Belegarium"));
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

    Endmessung endmessung;
    if (qEnvironmentVariableIsSet("BELEGARIUM_ENDMESSUNG")) app.installEventFilter(&endmessung);

    Fensterlader fensterlader;
    app.installEventFilter(&fensterlader);
    core::setzeFensterLader([&fensterlader] { fensterlader.laden(); });
    if (!core::Programmstart()) return 0;
    QApplication::setQuitOnLastWindowClosed(true);
    if (qEnvironmentVariableIsSet("BELEGARIUM_ENDMESSUNG")) QTimer::singleShot(0, &endmessung, &Endmessung::bereit);
    const int ergebnis = QApplication::exec();
    core::Instanz_freigeben();
    return ergebnis;
}
