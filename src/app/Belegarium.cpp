// Belegarium: start-up, login, then the main window's event loop.
#include <QApplication>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include "core/Programmstart.h"
#include "core/Sprache.h"
#include "mainwindow/frmMDI.h"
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

// BELEGARIUM_MELDUNGSPROTOKOLL=<file>: message boxes are not shown but
// appended to the file (title, TAB, text) and answered with their default
// button, so a start can be checked without anyone at the screen. Dialogs
// are shown as usual.
class Meldungsprotokoll final : public platform::ui::Backend {
public:
    Meldungsprotokoll(platform::ui::Backend& qt, int fd) : qt_(qt), fd_(fd) {}
    int messageBox(const platform::ui::Meldung& m) override {
        const QByteArray zeile = (m.titel + QLatin1Char('\t') + m.text).toUtf8()
                                     .replace("\r\n", "\\r\\n") + '\n';
        if (::write(fd_, zeile.constData(), static_cast<size_t>(zeile.size())) < 0) {
            // Nothing to do: the answer is the default either way.
        }
        return m.standardAntwort();
    }
    std::optional<QString> inputBox(const QString& p, const QString& t, const QString& v) override {
        return qt_.inputBox(p, t, v);
    }
    platform::ui::DateiDialogErgebnis dateiDialog(const platform::ui::DateiDialog& d) override {
        return qt_.dateiDialog(d);
    }
    std::optional<QColor> farbDialog(const QColor& s) override { return qt_.farbDialog(s); }
    int showModal(QDialog& d) override { return qt_.showModal(d); }

private:
    platform::ui::Backend& qt_;
    int fd_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Belegarium"));
    core::Deutsch_einrichten();
    // The login hides itself before the main window appears: do not quit in between.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<Meldungsprotokoll> protokoll;
    const QByteArray protokollDatei = qgetenv("BELEGARIUM_MELDUNGSPROTOKOLL");
    if (!protokollDatei.isEmpty()) {
        const int fd = ::open(protokollDatei.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            protokoll = std::make_unique<Meldungsprotokoll>(platform::ui::backend(), fd);
            platform::ui::setBackend(protokoll.get());
        }
    }

    mainwindow::Hauptfenster_anmelden();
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
    return QApplication::exec();
}
