// A Flinkor process for the crash test: it picks the archive named first on
// its command line, types the second argument into the first box and files.
// Between the commit and deleting the prepared document it writes
// "abgelegt" and waits there for its test to kill it. Message boxes go to
// stderr and are answered with their default button. With FLINKOR_KIND_WARTEN
// set it starts as Flinkor does (what a killed run left in TEMP goes, its
// prepared document stays, and it holds TEMP while it runs), says "bereit"
// once its window is up, files after a line on stdin and ends with 0.
#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

#include "core/Programmstart.h"
#include "platform/ui/Ui.h"
#include "quickarchive/Flinkor.h"
#include "quickarchive/Schnellablage.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    platform::ui::Protokoll meldungen(platform::ui::backend(), STDERR_FILENO);
    platform::ui::setBackend(&meldungen);
    const bool warten = !qEnvironmentVariableIsEmpty("FLINKOR_KIND_WARTEN");
    if (warten)
        core::Tempreste_entfernen({quickarchive::archivDokument()});
    else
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
    if (warten) {
        std::fputs("bereit\n", stdout);
        std::fflush(stdout);
        std::string zeile;
        std::getline(std::cin, zeile);
        f.xpButton4_Click();
        return 0;
    }
    f.xpButton4_Click();
    return 1;  // the filing ended without reaching the commit
}
