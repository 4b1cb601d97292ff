/*
 * Checks that the installation data survives writing and reading in a file open to its owner
 * alone, that generated passwords keep to their alphabet, and that the process can be barred from
 * dumping core. The file test needs its Programmordner alive throughout, as the path of the ini
 * file lies inside it.
 */
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>

#include "core/Installation.h"
#include "support/TestSupport.h"

namespace {
// Returns the nine permission bits. A failed stat gives 0xFFFF, which lies above 0777 and so
// matches no real mode.
unsigned modus(const QString& pfad) {
    struct stat st {};
    if (::stat(QFile::encodeName(pfad).constData(), &st) != 0) return 0xFFFF;
    return st.st_mode & 0777;
}
}  // namespace

TEST(Installation, SchreibenLesenNurFuerBesitzer) {
    testhilfe::Programmordner ordner;
    const QString ini = core::installationIni();
    EXPECT_EQ(ini, ordner.datei(QStringLiteral("Installation.ini")));

    // Missing file: nothing, not the profile layer's default text.
    const core::Installation leer = core::ladeInstallation();
    EXPECT_TRUE(leer.archivkennwort.isEmpty());
    EXPECT_TRUE(leer.standardbenutzer.isEmpty());

    // The umlauts would come back changed if writing and reading used different encodings.
    const core::Installation inst{QStringLiteral("k3yäÖ"), QStringLiteral("Admin"), QStringLiteral("Start 1")};
    ASSERT_TRUE(core::schreibeInstallation(inst));
    EXPECT_EQ(modus(ini), 0600u);
    const core::Installation gelesen = core::ladeInstallation();
    EXPECT_EQ(gelesen.archivkennwort, inst.archivkennwort);
    EXPECT_EQ(gelesen.standardbenutzer, inst.standardbenutzer);
    EXPECT_EQ(gelesen.startkennwort, inst.startkennwort);
    EXPECT_EQ(core::archivkennwort(), inst.archivkennwort);
    EXPECT_TRUE(testhilfe::lies(ini).contains("[Installation]"));

    // Rewriting a file someone loosened tightens it again.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_TRUE(core::schreibeInstallation(inst));
    EXPECT_EQ(modus(ini), 0600u);
}

TEST(Installation, ZufallsKennwort) {
    // Leaves out I, O, l, 0 and 1, which are easily mistaken for one another.
    const QRegularExpression erlaubt(QStringLiteral("^[A-HJ-NP-Za-km-z2-9]+$"));
    const QString a = core::zufallsKennwort(32), b = core::zufallsKennwort(32);
    EXPECT_EQ(a.size(), 32);
    EXPECT_TRUE(erlaubt.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(core::zufallsKennwort(12).size(), 12);
}

// A core file of the program would hold the archive key in the clear.
TEST(Installation, ProzessOhneSpeicherabbild) {
    // Set to 1 first, so the 0 read back can only come from the call.
    ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
    core::Speicherabbild_verhindern();
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}
