/*
 * Makes German the default locale on each call and sets up Qt's German translator at most once.
 */
#include "core/Sprache.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace core {

void Deutsch_einrichten() {
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    QLocale::setDefault(deutsch);
    static QTranslator* qt = nullptr;
    // Without an application object only the locale is set, and a later call can still load the
    // translator.
    if (qt || !QCoreApplication::instance()) return;
    qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(deutsch, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

}  // namespace core
