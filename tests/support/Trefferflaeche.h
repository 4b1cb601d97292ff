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
    r << QRect(v->horizontalHeader()->mapTo(flaeche, QPoint(0, 0)),
               QSize(v->horizontalHeader()->length(), v->horizontalHeader()->height()));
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

}  // namespace testhilfe
