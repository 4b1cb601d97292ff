#include "core/Einfuegewege.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>

namespace core {

bool Einfuegeereignis(QLineEdit& box, QEvent* e, const std::function<void(const QString&)>& einfuegen) {
    switch (e->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) return false;
        einfuegen(QApplication::clipboard()->text());
        return true;
    case QEvent::ContextMenu: {
        // The box's own menu, its paste through the filter.
        std::unique_ptr<QMenu> menue(box.createStandardContextMenu());
        // Qt 6.4 names none of the menu's actions: its paste is known by its
        // caption (as translated, the shortcut after a tab left aside).
        const QString beschriftung = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* a : menue->actions()) {
            if (a->objectName() != QLatin1String("edit-paste") &&
                a->text().section(QLatin1Char('\t'), 0, 0) != beschriftung)
                continue;
            a->disconnect();
            QObject::connect(a, &QAction::triggered, &box,
                             [einfuegen] { einfuegen(QApplication::clipboard()->text()); });
        }
        menue->exec(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        if (!d->mimeData()->hasText()) return false;
        box.setCursorPosition(box.cursorPositionAt(d->position().toPoint()));
        einfuegen(d->mimeData()->text());
        d->setDropAction(Qt::CopyAction);
        d->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // The selection pasted with the middle button.
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::MiddleButton || !QApplication::clipboard()->supportsSelection()) return false;
        box.deselect();
        einfuegen(QApplication::clipboard()->text(QClipboard::Selection));
        return true;
    }
    default: return false;
    }
}

}  // namespace core
