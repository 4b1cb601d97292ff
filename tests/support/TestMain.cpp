// Shared main of every test executable: a QApplication on the offscreen
// platform (unless the caller chose one), then GoogleTest.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "platform/ui/Ui.h"

int main(int argc, char** argv) {
    // The suite runs in the locale the environment names (German, as the
    // users'); one that is not installed would pass off the C locale for it.
    if (!std::setlocale(LC_ALL, "")) {
        std::fprintf(stderr, "The locale of the environment (LC_ALL=%s, LANG=%s) is not installed.\n",
                     qgetenv("LC_ALL").constData(), qgetenv("LANG").constData());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // A private runtime folder keeps Qt quiet and tests apart.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    // As the programs start: Qt's system locale is German.
    platform::ui::Systemsprache_deutsch();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
