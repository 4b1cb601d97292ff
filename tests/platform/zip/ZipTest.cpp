/*
 * These tests drive the zip functions of the platform layer with real files in a temporary folder
 * and check both what the functions return and what ends up on disk. A test adds files or byte
 * arrays to a zip, then lists, reads or unpacks it and compares the bytes with the originals.
 * Where the functions' own view isn't enough, the test goes around them: it reads the header bytes
 * directly, builds a zip with libzip, or damages a stored byte. Failures are compared by the
 * number the thrown Error carries.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include "platform/text/Error.h"
#include "platform/zip/Zip.h"
#include "support/TestSupport.h"

using platform::Error;
using namespace platform::zip;

namespace {

using testhilfe::alleBytes;

// A failed ASSERT leaves just this helper, and the calling test runs on. The file is flushed and
// closed when f goes out of scope, so the data is on disk once the call returns.
void schreiben(const QString& pfad, const QByteArray& daten) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(daten);
}

// A file that can't be opened gives an empty array, just as an empty file does.
QByteArray lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives 0 when f throws nothing. Exceptions of other types pass through to the test framework.
long fehlernummer(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

// The general-purpose flags and the method of each central directory entry.
struct Kopf {
    quint16 flags, methode;
};
// Searches the raw bytes for the signature that starts a central directory entry, so the result
// follows the order of that directory. Data that happened to contain the same four bytes would be
// counted as well.
std::vector<Kopf> zentraleKoepfe(const QByteArray& zip) {
    std::vector<Kopf> k;
    for (qsizetype i = zip.indexOf("PK\x01\x02"); i >= 0; i = zip.indexOf("PK\x01\x02", i + 4)) {
        const auto u16 = [&](qsizetype o) {
            // Little-endian: the bytes 00 08 give 0x0800. Without the casts to uchar, a byte from
            // 0x80 up could be negative as a char and spoil the high byte.
            return static_cast<quint16>(static_cast<uchar>(zip[i + o]) | static_cast<uchar>(zip[i + o + 1]) << 8);
        };
        k.push_back({u16(8), u16(10)});
    }
    return k;
}

}  // namespace

// The framework builds a new fixture object per test, so tests share no files; the folder is
// removed along with the object.
class ZipTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString pfad(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ZipTest, DateienKommenByteGenauZurueck) {
    struct Fall {
        QString name;
        QByteArray daten;
    };
    // The second case is 12 bytes in UTF-8 repeated 500 times, 6000 bytes that compress well,
    // under a name that plain ASCII can't hold. The header checks below depend on both properties.
    const Fall faelle[] = {
        {QStringLiteral("bytes.bin"), alleBytes()},
        {QStringLiteral("Prüfbericht Ä.txt"), QByteArray("Größe: 3\r\n").repeated(500)},
        {QStringLiteral("leer.dat"), QByteArray()},
    };
    QStringList quellen;
    for (const Fall& f : faelle) {
        quellen << pfad(f.name);
        schreiben(quellen.back(), f.daten);
    }
    const QString zip = pfad(QStringLiteral("1/1.zip"));
    // The folder has to be there before the first add, as a missing one is an error (76 in
    // FehlerTragenIhreNummer).
    QDir(dir.path()).mkdir(QStringLiteral("1"));
    // This call creates the zip and the next one extends it, so the order of the entries also
    // shows that the second call kept the first entry.
    ASSERT_EQ(ZipFile(zip, quellen[0]), faelle[0].name);
    ASSERT_EQ(zipDateien(zip, quellen.mid(1)), (QStringList{faelle[1].name, faelle[2].name}));

    EXPECT_EQ(zipEintraege(zip), (QStringList{faelle[0].name, faelle[1].name, faelle[2].name}));
    for (const Fall& f : faelle) EXPECT_EQ(zipLesen(zip, f.name), f.daten) << f.name.toStdString();

    // Stored as UTF-8 (flag bit 11 where the name needs it) and deflated where it pays.
    const auto koepfe = zentraleKoepfe(lesen(zip));
    ASSERT_EQ(koepfe.size(), 3u);
    EXPECT_TRUE(koepfe[1].flags & 0x0800);
    // Method 8 is deflate in the zip format. Index 1 is the long repetitive text, the case where
    // compression pays.
    EXPECT_EQ(koepfe[1].methode, 8);

    const QString aus = pfad(QStringLiteral("aus"));
    QDir(dir.path()).mkdir(QStringLiteral("aus"));
    const QStringList geschrieben = zipEntpacken(zip, aus);
    ASSERT_EQ(geschrieben.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(geschrieben[i], QDir(aus).filePath(faelle[i].name));
        EXPECT_EQ(lesen(geschrieben[i]), faelle[i].daten);
    }
}

// Names are compared without regard to case. The third add becomes number 3, since "RECHNUNG
// (2).PDF" would differ from the second entry in case alone.
TEST_F(ZipTest, GleicheNamenBehaltenIhreEigenenBytes) {
    const QString zip = pfad(QStringLiteral("m.zip"));
    EXPECT_EQ(zipDaten(zip, QStringLiteral("rechnung.pdf"), "erste"), QStringLiteral("rechnung.pdf"));
    EXPECT_EQ(zipDaten(zip, QStringLiteral("rechnung.pdf"), "zweite"), QStringLiteral("rechnung (2).pdf"));
    EXPECT_EQ(zipDaten(zip, QStringLiteral("RECHNUNG.PDF"), "dritte"), QStringLiteral("RECHNUNG (3).PDF"));
    EXPECT_EQ(zipEintraege(zip), (QStringList{QStringLiteral("rechnung.pdf"), QStringLiteral("rechnung (2).pdf"),
                                              QStringLiteral("RECHNUNG (3).PDF")}));
    EXPECT_EQ(zipLesen(zip, QStringLiteral("rechnung.pdf")), "erste");
    EXPECT_EQ(zipLesen(zip, QStringLiteral("rechnung (2).pdf")), "zweite");
    EXPECT_EQ(zipLesen(zip, QStringLiteral("RECHNUNG (3).PDF")), "dritte");
}

TEST_F(ZipTest, FremdeNamenBleibenImZielordner) {
    // Written as names, never as paths.
    const QString zip = pfad(QStringLiteral("m.zip"));
    EXPECT_EQ(zipDaten(zip, QStringLiteral("../../x.sh"), "a"), QStringLiteral("x.sh"));
    EXPECT_EQ(zipDaten(zip, QStringLiteral("C:\\Windows\\a.dll"), "b"), QStringLiteral("a.dll"));
    EXPECT_EQ(zipDaten(zip, QString(), "c"), QStringLiteral("Anhang"));
    EXPECT_EQ(zipEintraege(zip),
              (QStringList{QStringLiteral("x.sh"), QStringLiteral("a.dll"), QStringLiteral("Anhang")}));

    // A zip from elsewhere with such names unpacks inside the target only.
    const QString fremd = pfad(QStringLiteral("fremd.zip"));
    int code = 0;
    // Built with libzip directly, because zipDaten would cut these names down before storing them.
    zip_t* za = zip_open(QFile::encodeName(fremd).constData(), ZIP_CREATE, &code);
    ASSERT_NE(za, nullptr);
    const char* namen[] = {"../../evil.txt", "/abs.txt", "sub/dir/evil.txt", "ordner/"};
    for (const char* n : namen) {
        if (QByteArray(n).endsWith('/')) {
            zip_dir_add(za, n, ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The content of an entry is its own name, which later tells which entry a file came from.
        // The 0 leaves the buffer with the caller, and libzip reads it as late as zip_close;
        // string literals live long enough.
        zip_source_t* s = zip_source_buffer(za, n, strlen(n), 0);
        ASSERT_GE(zip_file_add(za, n, s, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(za), 0);

    // The target lies three levels down on purpose: "../../evil.txt" followed from a/b/ziel would
    // land in a/evil.txt, still inside the temporary folder, where the listing below would show
    // it.
    QDir(dir.path()).mkpath(QStringLiteral("a/b/ziel"));
    const QString ziel = pfad(QStringLiteral("a/b/ziel"));
    // Four entries give three files: "ordner/" is a folder and yields none. Both evil.txt entries
    // lose their folders and then collide, so the later one gets the number.
    const QStringList geschrieben = zipEntpacken(fremd, ziel);
    EXPECT_EQ(geschrieben, (QStringList{ziel + QStringLiteral("/evil.txt"), ziel + QStringLiteral("/abs.txt"),
                                        ziel + QStringLiteral("/evil (2).txt")}));
    EXPECT_EQ(lesen(ziel + QStringLiteral("/evil (2).txt")), "sub/dir/evil.txt");
    QStringList alle;
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        alle << QDir(dir.path()).relativeFilePath(it.next());
    alle.sort();
    EXPECT_EQ(alle,
              (QStringList{QStringLiteral("a/b/ziel/abs.txt"), QStringLiteral("a/b/ziel/evil (2).txt"),
                           QStringLiteral("a/b/ziel/evil.txt"), QStringLiteral("fremd.zip"), QStringLiteral("m.zip")}));
    // Stored names stay readable as they are.
    EXPECT_EQ(zipLesen(fremd, QStringLiteral("../../evil.txt")), "../../evil.txt");
}

TEST_F(ZipTest, FehlerTragenIhreNummer) {
    const QString zip = pfad(QStringLiteral("m.zip"));
    zipDaten(zip, QStringLiteral("a.txt"), "a");
    const QString kaputt = pfad(QStringLiteral("kaputt.zip"));
    schreiben(kaputt, "das ist kein zip");
    QByteArray beschaedigt = lesen(zip);
    // A local header has 30 fixed bytes followed by the name, here the five of "a.txt", so offset
    // 35 is the data. XOR with a non-zero value is certain to change the byte.
    beschaedigt[beschaedigt.indexOf("PK\x03\x04") + 30 + 5] ^= 0x55;  // first byte of the deflated data
    const QString schlecht = pfad(QStringLiteral("schlecht.zip"));
    schreiben(schlecht, beschaedigt);

    struct Fall {
        const char* was;
        std::function<void()> tun;
        long nummer;
    };
    // As the cases show, 53 goes with a missing zip, entry or source file, 76 with a missing
    // folder, and 75 with a zip that can't be read or whose data is damaged. The lambdas hold
    // references to the locals above and run in the loop below.
    const Fall faelle[] = {
        {"zip fehlt", [&] { zipEintraege(pfad(QStringLiteral("nix.zip"))); }, 53},
        {"zip fehlt beim Lesen", [&] { zipLesen(pfad(QStringLiteral("nix.zip")), QStringLiteral("a.txt")); }, 53},
        {"Eintrag fehlt", [&] { zipLesen(zip, QStringLiteral("b.txt")); }, 53},
        {"Quelle fehlt", [&] { ZipFile(zip, pfad(QStringLiteral("nix.txt"))); }, 53},
        {"Ordner fehlt", [&] { zipDaten(pfad(QStringLiteral("nix/1.zip")), QStringLiteral("a"), "a"); }, 76},
        {"Ziel fehlt", [&] { zipEntpacken(zip, pfad(QStringLiteral("nix"))); }, 76},
        {"kein zip", [&] { zipEintraege(kaputt); }, 75},
        {"kein zip beim Anfuegen", [&] { zipDaten(kaputt, QStringLiteral("a"), "a"); }, 75},
        {"Pruefsumme", [&] { zipLesen(schlecht, QStringLiteral("a.txt")); }, 75},
    };
    for (const Fall& f : faelle) EXPECT_EQ(fehlernummer(f.tun), f.nummer) << f.was;
    // A failed add leaves the zip as it was.
    EXPECT_EQ(zipEintraege(zip), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(lesen(kaputt), "das ist kein zip");
    // Asking a missing zip for its entries must not create it.
    EXPECT_FALSE(QFile::exists(pfad(QStringLiteral("nix.zip"))));
}
