// Every way text is pasted into an entry box reaches the box's own filter,
// and the box itself takes nothing; other events pass to the box.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/Einfuegewege.h"

namespace {

// A box whose pastes go to `eingefuegt` instead of into the box.
class Filterbox : public QObject {
public:
    Filterbox() {
        box.installEventFilter(this);
        box.setText(QStringLiteral("ab"));
        box.setCursorPosition(1);
        box.show();
    }
    QLineEdit box;
    QStringList eingefuegt;
    bool genommen = false;  // the last event ended in the filter

    // The application hands a drop only to the target of a running drag:
    // one made up here goes to the filter straight.
    void fallenLassen(QDropEvent& d) {
        if (!eventFilter(&box, &d)) QApplication::sendEvent(&box, &d);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != &box) return false;
        genommen = core::Einfuegeereignis(box, e, [this](const QString& t) { eingefuegt << t; });
        return genommen;
    }
};

TEST(Einfuegewege, JederWegGehtDurchDenFilter) {
    struct Fall {
        const char* name;
        std::function<void(Filterbox&)> senden;
        QStringList eingefuegt;  // what the filter was handed
        bool genommen;
        QString text;  // the box afterwards
    };
    auto mime = [](const QString& text) {
        auto* m = new QMimeData;
        if (!text.isEmpty()) m->setText(text);
        return m;
    };
    const Fall faelle[] = {
        {"Strg+V",
         [](Filterbox& f) {
             QKeyEvent k(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
             QApplication::sendEvent(&f.box, &k);
         },
         {QStringLiteral("Ablage")},
         true,
         QStringLiteral("ab")},
        {"Umschalt+Einfg",
         [](Filterbox& f) {
             QKeyEvent k(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier);
             QApplication::sendEvent(&f.box, &k);
         },
         {QStringLiteral("Ablage")},
         true,
         QStringLiteral("ab")},
        {"Einfügen im Kontextmenü",
         [](Filterbox& f) {
             // The menu is modal: its paste is chosen once it shows.
             QTimer::singleShot(0, [] {
                 auto* menue = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 ASSERT_NE(menue, nullptr);
                 // Chosen as a user chooses it: the menu's entry of that name.
                 const QString einfuegen = QCoreApplication::translate("QLineEdit", "&Paste");
                 for (QAction* a : menue->actions())
                     if (a->text().section(QLatin1Char('\t'), 0, 0) == einfuegen) a->trigger();
                 menue->close();
             });
             QContextMenuEvent m(QContextMenuEvent::Mouse, QPoint(2, 2), f.box.mapToGlobal(QPoint(2, 2)));
             QApplication::sendEvent(&f.box, &m);
         },
         {QStringLiteral("Ablage")},
         true,
         QStringLiteral("ab")},
        {"Text fallen gelassen",
         [mime](Filterbox& f) {
             std::unique_ptr<QMimeData> m(mime(QStringLiteral("gezogen")));
             QDropEvent d(QPointF(1, 1), Qt::CopyAction, m.get(), Qt::LeftButton, Qt::NoModifier);
             f.fallenLassen(d);
             EXPECT_TRUE(d.isAccepted());
         },
         {QStringLiteral("gezogen")},
         true,
         QStringLiteral("ab")},
        // What pastes nothing reaches the box as ever.
        {"Strg+A",
         [](Filterbox& f) {
             QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
             QApplication::sendEvent(&f.box, &k);
         },
         {},
         false,
         QStringLiteral("ab")},
        {"Taste 7",
         [](Filterbox& f) {
             QKeyEvent k(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
             QApplication::sendEvent(&f.box, &k);
         },
         {},
         false,
         QStringLiteral("a7b")},
        {"fallen gelassen ohne Text",
         [mime](Filterbox& f) {
             std::unique_ptr<QMimeData> m(mime(QString()));
             QDropEvent d(QPointF(1, 1), Qt::CopyAction, m.get(), Qt::LeftButton, Qt::NoModifier);
             f.fallenLassen(d);
         },
         {},
         false,
         QStringLiteral("ab")},
        {"linke Maustaste losgelassen",
         [](Filterbox& f) {
             QMouseEvent m(QEvent::MouseButtonRelease, QPointF(2, 2), f.box.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(&f.box, &m);
         },
         {},
         false,
         QStringLiteral("ab")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        QApplication::clipboard()->setText(QStringLiteral("Ablage"));
        Filterbox f;
        fall.senden(f);
        EXPECT_EQ(f.eingefuegt, fall.eingefuegt);
        EXPECT_EQ(f.genommen, fall.genommen);
        EXPECT_EQ(f.box.text(), fall.text);
    }
}

}  // namespace
