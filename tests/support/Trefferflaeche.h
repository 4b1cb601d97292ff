#pragma once
// The work area where a viewer opened from the floating hit list is placed,
// and what of the list a user reads and clicks there, which the viewer
// must leave free.
#include <QHeaderView>
#include <QList>
#include <QMdiArea>
#include <QPushButton>
#include <QRect>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "search/Trefferliste.h"
#include "search/Trefferpanel.h"

namespace testhilfe {

// The main window with room for a cascade, whatever an earlier test left:
// normal, 1200 x 900, the docked hit-list panel hidden, shown and active.
// Call it in ASSERT_NO_FATAL_FAILURE.
inline void arbeitsflaecheBereiten(mainwindow::frmMDI* mdi) {
    mdi->showNormal();
    mdi->resize(1200, 900);
    if (QWidget* angedockt = search::Picture2()) angedockt->hide();
    mdi->show();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
}

// What a user reads of the list, in `flaeche`'s coordinates: its captions,
// then each cell of its rows that is in view.
inline QList<QRect> gelesenAufDerListe(search::Trefferliste* t, QWidget* flaeche) {
    QTableView* v = t->grid()->view();
    QList<QRect> r;
    // The captions in view: columns wider than the list scroll under it.
    const QHeaderView* kopf = v->horizontalHeader();
    r << QRect(kopf->mapTo(flaeche, QPoint(0, 0)), QSize(std::min(kopf->length(), kopf->width()), kopf->height()));
    const QAbstractItemModel* m = v->model();
    for (int z = 0; z < m->rowCount(); ++z)
        for (int c = 0; c < m->columnCount(); ++c) {
            if (v->isColumnHidden(c)) continue;
            const QRect zelle = v->visualRect(m->index(z, c)) & v->viewport()->rect();
            if (!zelle.isEmpty()) r << QRect(v->viewport()->mapTo(flaeche, zelle.topLeft()), zelle.size());
        }
    return r;
}

// The list's buttons a user clicks, in `flaeche`'s coordinates.
inline QList<QRect> knoepfeDerListe(search::Trefferliste* t, QWidget* flaeche) {
    QList<QRect> r;
    for (const QPushButton* k : t->findChildren<QPushButton*>())
        if (k->isVisibleTo(t)) r << QRect(k->mapTo(flaeche, QPoint(0, 0)), k->size());
    return r;
}

// The list window's frame in `flaeche`'s coordinates, each side by itself:
// the title bar with its buttons, the left, the right and the bottom edge.
inline QList<QRect> rahmenDerListe(search::Trefferliste* t, QWidget* flaeche) {
    QWidget* fenster = t->parentWidget();
    const QRect aussen(fenster->mapTo(flaeche, QPoint(0, 0)), fenster->size());
    const QRect innen(t->mapTo(flaeche, QPoint(0, 0)), t->size());
    return {QRect(aussen.topLeft(), QPoint(aussen.right(), innen.top() - 1)),
            QRect(QPoint(aussen.left(), innen.top()), QPoint(innen.left() - 1, aussen.bottom())),
            QRect(QPoint(innen.right() + 1, innen.top()), aussen.bottomRight()),
            QRect(QPoint(innen.left(), innen.bottom() + 1), QPoint(innen.right(), aussen.bottom()))};
}

// Where `r` covers one of `frei`, as text for a failure; empty when nowhere.
inline std::string ueberdeckt(const QRect& r, const QList<QRect>& frei) {
    std::string s;
    for (const QRect& f : frei)
        if (r.intersects(f) && !f.isEmpty())
            s += " [" + std::to_string(f.x()) + "," + std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" +
                 std::to_string(f.height()) + "]";
    if (!s.empty())
        s = "Fenster " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
            std::to_string(r.height()) + " über" + s;
    return s;
}

}  // namespace testhilfe
