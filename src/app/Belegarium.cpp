// Belegarium: start-up, login, then the main window's event loop.
#include <QApplication>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include "core/Programmstart.h"
#include "mainwindow/frmMDI.h"
#include "platform/ui/Ui.h"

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
    if (!core::Programmstart()) return 0;
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}
