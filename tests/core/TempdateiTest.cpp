/*
 * Exercises how documents are written to the TEMP directory of the program folder: type checks,
 * file names, folder creation, permissions and clearing. The decision travels through globals: the
 * checks read globDocTyp and the format lists and set globIstFremdformat and globIstBild, and
 * Tempdatei_schreiben picks the name from them. schreibe() runs these steps in order; tests that
 * call Tempdatei_schreiben directly set the globals themselves.
 */
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/Programmordner.h"
#include "core/Tempdatei.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

using namespace core;
using testhilfe::lies;

namespace {

class TempdateiTest : public ::testing::Test {
protected:
    // The lists, counts, file counter and flags are globals shared by the whole test program, so
    // they are reset here; the expected names "1Datei" to "3Datei" depend on the counter starting
    // at 0.
    void SetUp() override {
        globFormate = {"PDF", "HTM", "MP3"};
        globAnzahlFormate = 3;
        globFremdformate = {"CDR", "DOC"};
        globAnzahlFremdformate = 2;
        globDateiZaehler = 0;
        globDocTyp.clear();
        globIstBild = globIstFremdformat = false;
    }
    // The callers' order: type, both tests, then the file.
    QString schreibe(const QString& typ, const QByteArray& inhalt) {
        globDocTyp = typ;
        Fremdformat_pruefen();
        Bildformat_pruefen();
        return Tempdatei_schreiben(inhalt);
    }
    QString temp(const QString& name) const { return ordner.pfad() + "/TEMP/" + name; }
    testhilfe::Programmordner ordner;
};

}  // namespace

TEST_F(TempdateiTest, TypenGegenDieListen) {
    // What is not in globFormate counts as an image, even an empty type. The comparison is exact
    // in letter case, so "pdf" misses "PDF" and becomes an image. Foreign formats are images as
    // well.
    const struct {
        const char* typ;
        bool bild;
        bool fremd;
    } faelle[] = {{"PDF", false, false}, {"MP3", false, false}, {"TIF", true, false}, {"pdf", true, false},
                  {"DOC", true, true},   {"CDR", true, true},   {"", true, false},    {"ZZZ", true, false}};
    for (const auto& f : faelle) {
        globDocTyp = f.typ;
        Fremdformat_pruefen();
        Bildformat_pruefen();
        EXPECT_EQ(globIstBild, f.bild) << f.typ;
        EXPECT_EQ(globIstFremdformat, f.fremd) << f.typ;
    }
    // Only the first `count` entries count.
    globAnzahlFormate = 1;
    globDocTyp = "HTM";
    Bildformat_pruefen();
    EXPECT_TRUE(globIstBild);
    // With both counts at 0 the lists are still filled but not consulted: "PDF" turns into an
    // image and "DOC" is no longer foreign.
    globAnzahlFormate = globAnzahlFremdformate = 0;
    globDocTyp = "PDF";
    Bildformat_pruefen();
    EXPECT_TRUE(globIstBild);
    globDocTyp = "DOC";
    Fremdformat_pruefen();
    EXPECT_FALSE(globIstFremdformat);
}

TEST_F(TempdateiTest, NamenUndInhalte) {
    QByteArray roh;
    // All 256 byte values, then CR LF and a NUL, show that content is stored without text
    // conversion. The explicit length 3 keeps the NUL.
    for (int i = 0; i < 256; ++i) roh += static_cast<char>(i);
    roh += QByteArray("\r\n\0", 3);

    // An empty type is replaced by "STP", also in globDocTyp, so later users of the global see the
    // type that was written.
    EXPECT_EQ(schreibe("", "leer-typ"), temp("Bild.STP"));
    EXPECT_EQ(globDocTyp, "STP");
    EXPECT_TRUE(globIstBild);

    EXPECT_EQ(schreibe("JPG", "erstes"), temp("Bild.JPG"));
    EXPECT_EQ(schreibe("JPG", "zweites"), temp("Bild.JPG"));
    EXPECT_EQ(lies(temp("Bild.JPG")), "zweites");

    // Images share one name per type and overwrite each other, without touching the counter. Other
    // types get the next number, so the first is 1 in spite of the three images before.
    EXPECT_EQ(schreibe("PDF", roh), temp("1Datei.PDF"));
    EXPECT_EQ(fTempdateiPfad(), temp("1Datei.PDF"));
    EXPECT_EQ(schreibe("HTM", "b"), temp("2Datei.HTM"));
    EXPECT_EQ(schreibe("PDF", roh), temp("3Datei.PDF"));  // the same document gets a fresh name
    EXPECT_EQ(lies(temp("1Datei.PDF")), roh);
    EXPECT_EQ(lies(temp("3Datei.PDF")), roh);
    EXPECT_EQ(globDateiZaehler, 3);

    // A window of its own keeps its image apart.
    globDocTyp = "TIF";
    globIstBild = true;
    EXPECT_EQ(Tempdatei_schreiben("v2", "Viewer2"), temp("BildViewer2.TIF"));
    EXPECT_EQ(lies(temp("Bild.JPG")), "zweites");
}

TEST_F(TempdateiTest, TempOrdnerWirdNeuAngelegtOderSoGenommenWieEsHeisst) {
    EXPECT_EQ(schreibe("TIF", "a"), temp("Bild.TIF"));
    ASSERT_TRUE(QDir(ordner.pfad() + "/TEMP").removeRecursively());
    EXPECT_EQ(schreibe("TIF", "b"), temp("Bild.TIF"));
    EXPECT_EQ(lies(temp("Bild.TIF")), "b");

    ASSERT_TRUE(QDir(ordner.pfad() + "/TEMP").removeRecursively());
    // The folder name is matched without regard to case: an existing "Temp" is used and no second
    // "TEMP" appears beside it.
    QDir().mkpath(ordner.pfad() + "/Temp");
    EXPECT_EQ(schreibe("TIF", "c"), ordner.pfad() + "/Temp/Bild.TIF");
    EXPECT_FALSE(QFileInfo::exists(ordner.pfad() + "/TEMP"));
}

TEST_F(TempdateiTest, TypenDieKeinDateinameSindWerdenAbgewiesen) {
    // Path separators, a blank, a dot, a letter outside ASCII and a length of eleven are each
    // refused.
    for (const char* typ : {"../X", "A/B", "PD F", "P.DF", "\xC3\x84PFEL", "ABCDEFGHIJK"}) {
        globDocTyp = QString::fromUtf8(typ);
        globIstBild = false;
        try {
            Tempdatei_schreiben("x");
            ADD_FAILURE() << typ;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), 52) << typ;
        }
    }
    // The refusal comes before a number is used up.
    EXPECT_EQ(globDateiZaehler, 0);
    globDocTyp = "TIF";
    globIstBild = true;
    // The type is valid here; the window name is what gets refused, as it becomes part of the file
    // name too.
    EXPECT_THROW(Tempdatei_schreiben("x", "../a"), platform::Error);
    EXPECT_TRUE(QDir(ordner.pfad()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// Decrypted documents lie here: nobody but the user reads the folder or its
// files, whatever the umask and however an earlier run left the folder.
TEST_F(TempdateiTest, OrdnerNurFuerDenBenutzer) {
    // Under this umask new files would get 0644 and new folders 0755, so the modes expected below
    // must be set explicitly.
    const mode_t vorher = ::umask(022);
    const QString ordnerTemp = ordner.pfad() + "/TEMP";
    ASSERT_TRUE(QDir().mkpath(ordnerTemp));
    ASSERT_EQ(::chmod(QFile::encodeName(ordnerTemp).constData(), 0755), 0);
    testhilfe::schreibe(temp("Bild.JPG"), "alt");
    ASSERT_EQ(testhilfe::modus(temp("Bild.JPG")), 0644);

    // The file exists with 0644; overwriting its content alone would leave that mode in place.
    EXPECT_EQ(testhilfe::modus(schreibe("JPG", "neu")), 0600);
    EXPECT_EQ(testhilfe::modus(ordnerTemp), 0700);
    EXPECT_EQ(testhilfe::modus(schreibe("PDF", "x")), 0600);
    // A copy of a stored file that others may read where it lies.
    const QString quelle = ordner.pfad() + "/quelle.pdf";
    testhilfe::schreibe(quelle, "%PDF");
    Tempkopie_anlegen(quelle, temp("kopie.pdf"));
    EXPECT_EQ(testhilfe::modus(temp("kopie.pdf")), 0600);
    EXPECT_EQ(lies(temp("kopie.pdf")), "%PDF");
    // A window's own folder beneath it.
    ASSERT_TRUE(Tempordner_sichern(temp("Mail1-Anlagen")));
    EXPECT_EQ(testhilfe::modus(temp("Mail1-Anlagen")), 0700);
    ::umask(vorher);
}

TEST_F(TempdateiTest, ResteEinesAbgebrochenenLaufsGehen) {
    const QString ordnerTemp = ordner.pfad() + "/TEMP";
    ASSERT_TRUE(QDir().mkpath(ordnerTemp + "/Mail3-Anlagen"));
    testhilfe::schreibe(temp("Bild7.JPG"), "seite");
    // A hidden file is skipped by a plain directory listing, so the clearing and the final check
    // must both ask for it.
    testhilfe::schreibe(temp(".versteckt"), "x");
    testhilfe::schreibe(temp("Mail3-Anlagen/rechnung.pdf"), "%PDF");
    Tempordner_leeren();
    // The folder itself stays; its files and subfolders go.
    EXPECT_TRUE(QFileInfo(ordnerTemp).isDir());
    EXPECT_TRUE(QDir(ordnerTemp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
