// What a user reads in Qt's own parts of the interface.
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/Sprache.h"
#include "platform/ui/Ui.h"

namespace {

using namespace platform::ui;

TEST(Sprache, StandardknoepfeUndKalenderSprechenDeutsch) {
    core::Deutsch_einrichten();
    // A real message box of the program, read while it is open.
    QStringList knoepfe;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) knoepfe << b->text().remove(QLatin1Char('&'));
        box->reject();
    });
    MsgBox(QStringLiteral("Frage?"), vbYesNoCancel | vbQuestion, QStringLiteral("Titel"));
    knoepfe.sort();
    EXPECT_EQ(knoepfe, QStringList({QStringLiteral("Abbrechen"), QStringLiteral("Ja"), QStringLiteral("Nein")}));

    EXPECT_EQ(QLocale().monthName(3), QStringLiteral("März"));
    QCalendarWidget kalender;
    EXPECT_EQ(kalender.locale().dayName(1), QStringLiteral("Montag"));
    EXPECT_EQ(kalender.firstDayOfWeek(), Qt::Monday);
}

}  // namespace
