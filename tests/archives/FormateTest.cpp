/*
 * Tests reading and writing the plain text lists of document types, loading them into the global
 * lists of core, and choosing from those lists how a document is displayed. The file tests work in
 * a temporary program folder, while the display test fills the globals directly. The last test
 * applies the same reader to the lists delivered with the program.
 */
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "archives/Formate.h"
#include "core/Programmordner.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

using namespace archives;
using testhilfe::lies;
using testhilfe::schreibe;

namespace {

// Builds n numbered lines, so the entries that survive a limit can be told by name: zeilen(60)
// runs from T0 to T59.
QByteArray zeilen(int n, const char* vorsilbe = "T") {
    QByteArray r;
    for (int i = 0; i < n; ++i) r += vorsilbe + QByteArray::number(i) + "\r\n";
    return r;
}

}  // namespace

TEST(Formate, DateiLesen) {
    testhilfe::Programmordner ordner;
    const QString datei = ordner.datei("Formate.txt");
    // Commas and line ends both separate entries, blanks around an entry and its quotes are
    // dropped, and a comma inside quotes belongs to the entry. An empty line counts as an empty
    // entry, and the byte C4 is read as Ä.
    const struct {
        QByteArray inhalt;
        QStringList eintraege;
    } faelle[] = {
        {"PDF\r\nHTM\r\n", {"PDF", "HTM"}},
        {"PDF,HTM\r\n", {"PDF", "HTM"}},
        {"  PDF  \r\n\"MP3\"\r\n", {"PDF", "MP3"}},
        {"\"A,B\" \r\nC\r\n", {"A,B", "C"}},
        {"avi\r\n", {"avi"}},
        {"", {}},
        {"PDF", {"PDF"}},
        {"PDF\r\n\r\nHTM\r\n", {"PDF", "", "HTM"}},
        {"A\nB\n", {"A", "B"}},
        {"\xC4X\r\n", {"\u00C4X"}},
    };
    for (const auto& f : faelle) {
        schreibe(datei, f.inhalt);
        EXPECT_EQ(Formatdatei_lesen(datei), f.eintraege) << f.inhalt.constData();
    }
    EXPECT_EQ(Formatdatei_lesen(ordner.datei("fehlt.txt")), QStringList());

    schreibe(datei, zeilen(60));
    EXPECT_EQ(Formatdatei_lesen(datei).size(), 60);
    // The list and the counter start with foreign values to show that loading replaces both. The
    // reader returns all 60 lines, but the loader stops at 49, so T48 is the last.
    QStringList liste{"ALT"};
    int16_t anzahl = 7;
    Formatliste_laden(datei, liste, anzahl);
    EXPECT_EQ(anzahl, 49);
    ASSERT_EQ(liste.size(), 49);
    EXPECT_EQ(liste.first(), "T0");
    EXPECT_EQ(liste.last(), "T48");
}

TEST(Formate, DieDreiListenBeimStart) {
    testhilfe::Programmordner ordner;
    schreibe(ordner.datei("Fremdformate.txt"), "CDR\r\nDWG\r\n");  // as Windows would find it
    schreibe(ordner.datei("Formate.txt"), zeilen(55));
    schreibe(ordner.datei("MMFormate.txt"), "MP3,AVI\r\nWAV\r\n");
    Formatlisten_laden();
    EXPECT_EQ(core::globFremdformate, (QStringList{"CDR", "DWG"}));
    EXPECT_EQ(core::globAnzahlFremdformate, 2);
    EXPECT_EQ(core::globAnzahlFormate, 49);
    EXPECT_EQ(core::globMMFormate, (QStringList{"MP3", "AVI", "WAV"}));
    EXPECT_EQ(core::globAnzahlMMFormate, 3);

    // A missing file must empty the list from the previous load, not leave it standing.
    QFile::remove(ordner.datei("MMFormate.txt"));
    Formatlisten_laden();
    EXPECT_EQ(core::globAnzahlMMFormate, 0);
    EXPECT_TRUE(core::globMMFormate.isEmpty());
}

TEST(Formate, DateiSchreiben) {
    testhilfe::Programmordner ordner;
    const QString datei = ordner.datei("FremdFormate.txt");
    schreibe(datei, "ALT\r\n");
    Formatdatei_schreiben(datei, {"PDF", "\u00C4X", "PDF"});
    EXPECT_EQ(lies(datei), "PDF\r\n\xC4X\r\nPDF\r\n");
    // An empty list leaves an empty file behind, not a missing one.
    Formatdatei_schreiben(datei, {});
    EXPECT_EQ(lies(datei), "");
    EXPECT_TRUE(QFileInfo::exists(datei));

    QDir().mkpath(ordner.datei("MMFormate.txt"));  // cannot be replaced by a file
    EXPECT_THROW(Formatdatei_schreiben(ordner.datei("MMFormate.txt"), {"AVI"}), platform::Error);
    EXPECT_TRUE(QFileInfo(ordner.datei("MMFormate.txt")).isDir());
}

TEST(Formate, Anzeigeart) {
    core::globFremdformate = {"CDR"};
    core::globAnzahlFremdformate = 1;
    core::globFormate = {"PDF", "MP3", "HTM", "CDR"};
    core::globAnzahlFormate = 4;
    core::globMMFormate = {"MP3", "AVI", "wav"};
    core::globAnzahlMMFormate = 3;
    using A = Anzeigeart;
    using R = Anzeigeregel;
    // The external list is consulted before the others, except under Postkorb, where CDR goes to
    // the browser. Comparison is exact, so "pdf" falls through to the pixel image; Postkorb alone
    // finds WAV by the entry "wav". AVI is missing from globFormate, which makes it a pixel image
    // under Dokumentanzeige although it is a media type.
    const struct {
        const char* typ;
        R regel;
        A erwartet;
    } faelle[] = {
        {"CDR", R::Dokumentanzeige, A::Fremdformat},
        {"CDR", R::Erfassung, A::Fremdformat},
        {"CDR", R::Postkorb, A::Browser},
        {"TIF", R::Dokumentanzeige, A::Pixelbild},
        {"PDF", R::Dokumentanzeige, A::Browser},
        {"pdf", R::Dokumentanzeige, A::Pixelbild},
        {"MP3", R::Dokumentanzeige, A::Medien},
        {"AVI", R::Dokumentanzeige, A::Pixelbild},
        {"AVI", R::Erfassung, A::Medien},
        {"AVI", R::Postkorb, A::Medien},
        {"WAV", R::Erfassung, A::Pixelbild},
        {"WAV", R::Postkorb, A::Medien},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(fAnzeigeart(f.typ, f.regel), f.erwartet) << f.typ << " " << static_cast<int>(f.regel);
}

// The lists that come with the installation: readable, within the limit, and
// every media type also among the non-pixel types.
TEST(Formate, MitgelieferteListen) {
    const QString ordner = QDir::cleanPath(BELEGARIUM_TEST_DATA "/../../resources/formate") + "/";
    const QStringList formate = Formatdatei_lesen(ordner + "Formate.txt");
    const QStringList mm = Formatdatei_lesen(ordner + "MMFormate.txt");
    const QStringList fremd = Formatdatei_lesen(ordner + "FremdFormate.txt");
    for (const QStringList* l : {&formate, &mm, &fremd}) {
        EXPECT_FALSE(l->isEmpty());
        EXPECT_LE(l->size(), kMaxFormate);
        // Capitals are required because the lookup mostly compares exactly.
        for (const QString& e : *l) EXPECT_TRUE(core::fDokumenttypZulaessig(e) && e == e.toUpper()) << e.toStdString();
    }
    // A media type missing from Formate.txt would be shown as a pixel image in the document view,
    // as AVI is in the table above.
    for (const QString& e : mm + fremd) EXPECT_TRUE(formate.contains(e)) << e.toStdString();
}
