/*
 * While a local helper object supplies the program folder, its cleaned path must lead to
 * Archiv.ini and the temp folder must exist.
 */
#include <QDir>

#include <gtest/gtest.h>

#include "core/Programmordner.h"
#include "support/TestSupport.h"

TEST(Programmordner, FolgtBelegariumHome) {
    testhilfe::Programmordner ordner;
    EXPECT_EQ(core::programmordner(), QDir::cleanPath(ordner.pfad()));
    EXPECT_EQ(core::archivIni(), QDir::cleanPath(ordner.pfad()) + QStringLiteral("/Archiv.ini"));
    EXPECT_TRUE(QDir(core::tempOrdner()).exists());
}
