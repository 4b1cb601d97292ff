/*
 * Checks reading and writing of INI files in the manner of the Windows profile functions, both
 * through the returned values and through the exact bytes left in the file. Most tests start from
 * the same handwritten content, change it through one or two calls and compare it with what should
 * have stayed untouched. Names are matched without regard to case, and text is stored as
 * Windows-1252. The last test lets two helper processes write to one file at once, to prove that
 * no update is lost.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/profile/Profile.h"
#include "support/TestSupport.h"

using namespace platform::profile;
using testhilfe::lies;
using testhilfe::schreibe;

namespace {

// Gives each test its own folder. `dir` must stay declared before `ini`, whose initial value is
// built from it.
class ProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Archiv.ini"));
};

// Written by hand: mixed case, comments, a blank line, a 300-character value,
// a value in quotes, one in 1252 bytes, and an LF-only line.
QByteArray handgeschrieben() {
    return QByteArray(
               "; Einstellungen\r\n"
               "[frmMDI]\r\n"
               "SplashScreen=1\r\n"
               "  Lupenbreite =  200 \r\n"
               "NotizAutoText=Gelesen\r\n"
               "Lang=") +
           QByteArray(300, 'x') +
           QByteArray(
               "\r\n"
               "Zitat=\"  mit Blanks  \"\r\n"
               "Lupenh\xF6he=150\r\n"
               "Leer=\r\n"
               "\r\n"
               "[Postkorb]\n"
               "Pfad=/srv/postkorb\r\n");
}

}  // namespace

TEST_F(ProfileTest, LiestWieWindows) {
    schreibe(ini, handgeschrieben());
    struct Fall {
        const char* section;
        const char* key;
        QString erwartet;
    };
    // A value is cut at 254 characters, so the 300 of "Lang" come back as 254. Blanks around key
    // and value are dropped, but those inside quotes stay while the quotes go. A key that is there
    // with nothing after the "=" gives an empty string; the default "Nix" is only for a key or
    // section that is missing.
    const Fall faelle[] = {
        {"frmMDI", "SplashScreen", QStringLiteral("1")},
        {"FRMMDI", "splashscreen", QStringLiteral("1")},
        {"frmMDI", "Lupenbreite", QStringLiteral("200")},
        {"frmMDI", "NotizAutotext", QStringLiteral("Gelesen")},
        {"frmMDI", "Lang", QString(254, QLatin1Char('x'))},
        {"frmMDI", "Zitat", QStringLiteral("  mit Blanks  ")},
        {"frmMDI", "Lupenhöhe", QStringLiteral("150")},
        {"frmMDI", "Leer", QString()},
        {"frmMDI", "Fehlt", QStringLiteral("Nix")},
        {"frmMDI", "Pfad", QStringLiteral("Nix")},  // other section
        {"Postkorb", "pfad", QStringLiteral("/srv/postkorb")},
        {"Fehlt", "SplashScreen", QStringLiteral("Nix")},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(
            GetPrivateProfileString(QString::fromUtf8(f.section), QString::fromUtf8(f.key), QStringLiteral("Nix"), ini),
            f.erwartet)
            << f.section << "/" << f.key;
    // A missing file counts like a missing key: the default comes back.
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Nix"),
                                      dir.filePath(QStringLiteral("gibtsnicht.ini"))),
              QStringLiteral("Nix"));
    EXPECT_EQ(GetPrivateProfileInt(QStringLiteral("frmMDI"), QStringLiteral("Lupenbreite"), 7, ini), 200);
    EXPECT_EQ(GetPrivateProfileInt(QStringLiteral("frmMDI"), QStringLiteral("Fehlt"), 7, ini), 7);
    // The key exists but is empty, so the result is 0 and not the default 7.
    EXPECT_EQ(GetPrivateProfileInt(QStringLiteral("frmMDI"), QStringLiteral("Leer"), 7, ini), 0);
}

TEST_F(ProfileTest, EinSchreibenAendertNurEineZeile) {
    const QByteArray vorher = handgeschrieben();
    schreibe(ini, vorher);
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("FRMMDI"), QStringLiteral("lupenbreite"),
                                          QStringLiteral(" 300"), ini));
    // The line is written anew with the caller's spelling and without the old blanks around the
    // key, but the blank at the start of the value is kept. All other bytes, among them the 1252
    // character and the line that ends in LF only, must be the same as before.
    QByteArray erwartet = vorher;
    erwartet.replace("  Lupenbreite =  200 \r\n", "lupenbreite= 300\r\n");
    EXPECT_EQ(lies(ini), erwartet);
    // Reading trims the value, so the blank in " 300" is in the file but not in the result.
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("Lupenbreite"), {}, ini),
              QStringLiteral("300"));
}

TEST_F(ProfileTest, NeueSchluesselUndAbschnitte) {
    schreibe(ini, handgeschrieben());
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("Neu"), QStringLiteral("ä"), ini));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Proxy-Einstellungen"), QStringLiteral("Port"),
                                          QStringLiteral("8080"), ini));
    const QByteArray inhalt = lies(ini);
    // The new key closes its section, before the blank line; the new section ends the file.
    EXPECT_TRUE(inhalt.contains("Leer=\r\nNeu=\xE4\r\n\r\n[Postkorb]")) << inhalt.toStdString();
    // The new section follows the last line directly, without a blank line between them.
    EXPECT_TRUE(inhalt.endsWith("Pfad=/srv/postkorb\r\n[Proxy-Einstellungen]\r\nPort=8080\r\n"));
    // The names come in the order of the file and in the spelling of their headers.
    EXPECT_EQ(ProfileSectionNames(ini), (QStringList{QStringLiteral("frmMDI"), QStringLiteral("Postkorb"),
                                                     QStringLiteral("Proxy-Einstellungen")}));

    // A file that does not exist yet.
    const QString neu = dir.filePath(QStringLiteral("neu.ini"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"), neu));
    EXPECT_EQ(lies(neu), QByteArray("[A]\r\nk=v\r\n"));
}

TEST_F(ProfileTest, LoeschenVonSchluesselUndAbschnitt) {
    schreibe(ini, handgeschrieben());
    ASSERT_TRUE(DeleteProfileKey(QStringLiteral("frmmdi"), QStringLiteral("LANG"), ini));
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("Lang"), QStringLiteral("Nix"), ini),
              QStringLiteral("Nix"));
    // The line after the deleted one is still there: its empty value comes back, not the default.
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("Leer"), QStringLiteral("Nix"), ini),
              QString());
    ASSERT_TRUE(DeleteProfileSection(QStringLiteral("FRMMDI"), ini));
    EXPECT_EQ(ProfileSectionNames(ini), QStringList{QStringLiteral("Postkorb")});
    // Deleting a section takes its header and everything up to the next header, including the
    // blank line. The comment above the first header belongs to no section and stays.
    EXPECT_TRUE(lies(ini).startsWith("; Einstellungen\r\n[Postkorb]"));
}

TEST_F(ProfileTest, UnbeschreibbarMeldetFalse) {
    // A folder where the file should be: no write can succeed, even as root.
    const QString ordner = dir.filePath(QStringLiteral("ordner.ini"));
    ASSERT_TRUE(QDir().mkpath(ordner));
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"), ordner));
    // The failed write must not have replaced the folder by a file.
    EXPECT_TRUE(QFileInfo(ordner).isDir());
}

// The file is Windows-1252: what it cannot hold is not written at all (never
// as "?"), what it can is written in its bytes and read back the same.
TEST_F(ProfileTest, NurWasWindows1252Fasst) {
    schreibe(ini, handgeschrieben());
    struct Fall {
        QString section, key, wert;
        QByteArray zeile;  // empty: refused
    };
    // Euro sign and umlauts exist in Windows-1252, "Ł", the page emoji and the Japanese characters
    // do not; one such character in the section, key or value refuses the whole write. The
    // expected line is split into two literals because the "e" would otherwise be read as a
    // further digit of the \xDF escape.
    const Fall faelle[] = {
        {QStringLiteral("Postkorb"), QStringLiteral("Pfad"), QStringLiteral("/srv/Grüße €"),
         "Pfad=/srv/Gr\xFC\xDF"
         "e \x80\r\n"},
        {QStringLiteral("Postkorb"), QStringLiteral("Pfad"), QStringLiteral("/srv/Łódź"), {}},
        {QStringLiteral("Postkorb"), QStringLiteral("Pfad"), QStringLiteral("/srv/\U0001F4C4"), {}},
        {QStringLiteral("Postkorb"), QStringLiteral("日本"), QStringLiteral("x"), {}},
        {QStringLiteral("日本"), QStringLiteral("Pfad"), QStringLiteral("x"), {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.wert.toStdString());
        // Taken anew for each case, since the first one changes the file and the refused ones must
        // leave it byte for byte as they found it.
        const QByteArray vorher = lies(ini);
        EXPECT_EQ(WritePrivateProfileString(f.section, f.key, f.wert, ini), !f.zeile.isEmpty());
        if (f.zeile.isEmpty()) {
            EXPECT_EQ(lies(ini), vorher);
        } else {
            EXPECT_TRUE(lies(ini).contains(f.zeile));
            EXPECT_EQ(GetPrivateProfileString(f.section, f.key, {}, ini), f.wert);
        }
    }
}

// Each write changes one line of a shared file, so it has to read the file and put it back. If two
// processes did this without taking turns, one could put back an old state and wipe out a key that
// the other had just added.
TEST_F(ProfileTest, ZweiProzesseVerlierenNichts) {
    schreibe(ini, handgeschrieben());
    const int n = 60;
    QProcess a, b;
    a.start(QStringLiteral(PROFILE_WRITER), {ini, QStringLiteral("frmMDI"), QStringLiteral("A"), QString::number(n)});
    // Started before the first is waited for, so that both write at the same time. This one also
    // has to create its section, which the file does not have yet.
    b.start(QStringLiteral(PROFILE_WRITER), {ini, QStringLiteral("Flinkor"), QStringLiteral("B"), QString::number(n)});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    // Every one of the 120 keys must be there with its number; a single lost write shows up as an
    // empty value.
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(GetPrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("A%1").arg(i), {}, ini),
                  QString::number(i));
        EXPECT_EQ(GetPrivateProfileString(QStringLiteral("Flinkor"), QStringLiteral("B%1").arg(i), {}, ini),
                  QString::number(i));
    }
    // A line that neither process touched has survived all the rewriting.
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("frmMDI"), QStringLiteral("NotizAutoText"), {}, ini),
              QStringLiteral("Gelesen"));
    // The side file of the lock does not stay behind.
    EXPECT_FALSE(QFileInfo::exists(ini + QStringLiteral(".lock")));
}
