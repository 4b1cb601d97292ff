// A Flinkor process for the crash test: it picks the archive named first on
// its command line, types the second argument into the first box and files.
// Between the commit and deleting the prepared document it writes
// "abgelegt" and waits there for its test to kill it. Message boxes go to
// stderr and are answered with their default button.
#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <unistd.h>

#include "platform/ui/Ui.h"
#include "quickarchive/Flinkor.h"
#include "quickarchive/Schnellablage.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    platform::ui::Protokoll meldungen(platform::ui::backend(), STDERR_FILENO);
    platform::ui::setBackend(&meldungen);
    quickarchive::globNachDerAblage = [] {
        std::fputs("abgelegt\n", stdout);
        std::fflush(stdout);
        for (;;) ::pause();
    };
    quickarchive::Flinkor f;
    f.show();
    const int k = static_cast<int>(f.dbNamen.indexOf(QString::fromLocal8Bit(argv[1])));
    if (k < 0) return 3;
    f.Combo1_Click(k);
    auto* box = f.findChild<QLineEdit*>(QStringLiteral("Text1(1)"));
    if (!box) return 4;
    box->setText(QString::fromLocal8Bit(argv[2]));
    f.xpButton4_Click();
    return 1;  // the filing ended without reaching the commit
}
