#pragma once
// A folder tree that must open at the proposed folder, the program folder
// (BELEGARIUM_HOME), with a hundred folders before it in its parent that the
// tree's model reads on its own thread.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "core/Programmordner.h"
#include "support/TestSupport.h"

namespace testhilfe {

class Vorschlagsordner {
public:
    Vorschlagsordner() = default;
    Vorschlagsordner(const Vorschlagsordner&) = delete;
    Vorschlagsordner& operator=(const Vorschlagsordner&) = delete;
    // BELEGARIUM_HOME is as before once this goes.
    ~Vorschlagsordner() {
        if (gesetzt_) qputenv("BELEGARIUM_HOME", heimVorher_);
    }

    // The folders, and the proposed one as the program folder. Call it in
    // ASSERT_NO_FATAL_FAILURE.
    void anlegen() {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(QDir(eltern.path()).mkdir(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'))));
        vorschlag = eltern.filePath(QStringLiteral("zz_programm"));
        ASSERT_TRUE(QDir().mkpath(vorschlag));
        heimVorher_ = qgetenv("BELEGARIUM_HOME");
        gesetzt_ = true;
        qputenv("BELEGARIUM_HOME", QFile::encodeName(vorschlag));
        ASSERT_EQ(core::programmordner(), vorschlag);
    }

    // The shown tree `baum` of `dialog` at the proposed folder: its branch
    // unfolded, the folder chosen and in view (row 101 of its folder), and
    // the dialog's box Text2 naming it. Call it in ASSERT_NO_FATAL_FAILURE.
    void pruefen(QWidget* dialog, const QString& baum) const {
        auto* tree = finde<QTreeView>(dialog, baum);
        ASSERT_TRUE(tree->isVisible());
        auto* m = static_cast<QFileSystemModel*>(tree->model());
        // The folders beside the proposed one are read on the model's own thread.
        const QModelIndex ordner = m->index(eltern.path());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(ordner) == 101; }));
        const QModelIndex i = tree->currentIndex();
        EXPECT_EQ(m->filePath(i), vorschlag);
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
            EXPECT_TRUE(tree->isExpanded(p)) << m->filePath(p).toStdString();
        // Row 101 of its folder: in view only when the tree was brought there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tree->viewport()->rect().contains(tree->visualRect(i)); }));
        EXPECT_EQ(finde<QPlainTextEdit>(dialog, QStringLiteral("Text2"))->toPlainText(), vorschlag);
    }

    QTemporaryDir eltern;
    QString vorschlag;

private:
    QByteArray heimVorher_;
    bool gesetzt_ = false;
};

}  // namespace testhilfe
