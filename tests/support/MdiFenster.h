#pragma once
// The child windows of a work area, by their kind.
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace testhilfe {

// The windows of `flaeche` that are a T, in the work area's order.
template <class T>
QList<T*> fensterIn(const QMdiArea* flaeche) {
    QList<T*> r;
    for (QMdiSubWindow* s : flaeche->subWindowList())
        if (auto* w = qobject_cast<T*>(s->widget())) r << w;
    return r;
}

}  // namespace testhilfe
