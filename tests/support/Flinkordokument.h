#pragma once
// The prepared document Flinkor files, beside the program folder's
// Archiv.ini: without it Flinkor says at its start that there is none.
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "core/Programmordner.h"
#include "platform/profile/Profile.h"
#include "support/TestSupport.h"

namespace testhilfe {

inline void flinkorDokumentAnlegen() {
    const QString dokument = QFileInfo(core::archivIni()).absolutePath() + QStringLiteral("/temp/Archivdatei.doc");
    QDir().mkpath(QFileInfo(dokument).path());
    schreibe(dokument, "DOC");
    ASSERT_TRUE(platform::profile::WritePrivateProfileString(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"),
                                                             dokument, core::archivIni()));
}

}  // namespace testhilfe
