/*
 * Tests the archive format on real files: creating an archive, filing records with their pages,
 * and reading them back. The fixture creates an archive through Archiv_anlegen and describes it by
 * an Archivort, which the tests hand to Datensatz_speichern, Dokumente_lesen and Seite_lesen; the
 * outcome is then checked in the databases, the store folders and the registry. An archive is a
 * pair of files, the database with the record data and DATEN.DAT with the document rows; an
 * external archive keeps the page bytes as files in a store folder instead. Much of the code
 * forces failures, such as a full disk, an unusable document file or a blocked file name, and
 * checks that no half-written record or archive remains.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <sys/mount.h>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "archives/Registrierung.h"
#include "archives/Volltextindex.h"
#include "platform/text/Error.h"

namespace dao = platform::dao;
using namespace archives;
using testarchiv::kKennwort;

namespace {

// One field of each kind, so a new archive shows how each is mapped: Text, Zahl, Datum and Währung
// become dbText, dbLong, dbDate and dbCurrency. The length counts for Text alone.
QList<Felddefinition> vierFelder() {
    return {{QStringLiteral("Kunde"), QStringLiteral("Text"), 40},
            {QStringLiteral("Menge"), QStringLiteral("Zahl"), 0},
            {QStringLiteral("Belegdatum"), QStringLiteral("Datum"), 0},
            {QStringLiteral("Betrag"), QStringLiteral("Währung"), 0}};
}

// What a column of a created table must look like. A size of 0 leaves the length of a text column
// unchecked, as for DocTyp, which gets a minimum check of its own.
struct Spalte {
    const char* name;
    int typ;
    long size;  // Text only
    bool leer;  // AllowZeroLength
    long attribute;
};

// Compares by position, so the order of the columns is part of what is checked. The ASSERT on the
// count leaves only this helper; the calling test goes on.
void pruefeSpalten(const dao::TableDef& td, const std::vector<Spalte>& erwartet) {
    const dao::Fields f = td.fields();
    ASSERT_EQ(f.count(), static_cast<int>(erwartet.size())) << td.name().toStdString();
    for (int i = 0; i < f.count(); ++i) {
        const Spalte& e = erwartet[static_cast<size_t>(i)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(f[i].name(), QString::fromUtf8(e.name));
        EXPECT_EQ(f[i].type(), e.typ);
        if (e.typ == dao::dbText && e.size > 0) {
            EXPECT_EQ(f[i].size(), e.size);
        }
        if (e.typ == dao::dbText || e.typ == dao::dbMemo) {
            EXPECT_EQ(f[i].allowZeroLength(), e.leer);
        }
        // The other attribute bits are masked out, so the table states only whether a column
        // numbers itself.
        EXPECT_EQ(f[i].attributes() & dao::dbAutoIncrField, e.attribute);
    }
}

class ArchivformatTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(ort())); }
    QString ort() const { return inst_.datei(QStringLiteral("Archive")); }
    // Ends in a slash because the path is put directly in front of the archive's folder name.
    QString speicher() const { return inst_.datei(QStringLiteral("Speicher")) + QLatin1Char('/'); }

    Archivanlage anlage(const QString& name, bool extern_ = false) const {
        Archivanlage a;
        a.ort = ort();
        a.name = name;
        a.felder = vierFelder();
        a.maximalSize = 650000;
        a.externerSpeicher = extern_;
        a.laufwerk = extern_ ? speicher() : QStringLiteral("/");
        return a;
    }

    // Creates the archive and returns the Archivort for it. The database name is the archive name
    // in capitals, while the folder keeps the spelling it was given.
    Archivort anlegen(const QString& name, bool extern_ = false) {
        Archiv_anlegen(anlage(name, extern_), kKennwort, core::verwaltungMdb());
        const QString ordner = archivOrdner(ort(), name);
        return {archivDatei(ordner, name), name.toUpper(),
                extern_ ? QStringLiteral("Extern") : QStringLiteral("Normal"), extern_ ? speicher() : QString(), false};
    }

    QString datei(const QString& name, const QByteArray& inhalt) {
        const QString p = inst_.datei(name);
        testhilfe::schreibe(p, inhalt);
        return p;
    }

    testarchiv::Installation inst_;
};

TEST_F(ArchivformatTest, NeuesArchivHatOrdnerDateienTabellenUndRegistrierung) {
    anlegen(QStringLiteral("Ablage-2006"));
    const QString ordner = ort() + QStringLiteral("/Ablage-2006");
    // The exact list also rules out leftovers such as temporary files beside the two databases.
    EXPECT_EQ(QDir(ordner).entryList(QDir::Files, QDir::Name), QStringList({"ABLAGE-2006.mdb", "DATEN.DAT"}));

    dao::Database db = dao::openDatabase(ordner + QStringLiteral("/ABLAGE-2006.mdb"), kKennwort);
    pruefeSpalten(db.tableDefs()[QStringLiteral("Archivdaten")],
                  {{"Kunde", dao::dbText, 40, true, 0},
                   {"Menge", dao::dbLong, 0, false, 0},
                   {"Belegdatum", dao::dbDate, 0, false, 0},
                   {"Betrag", dao::dbCurrency, 0, false, 0},
                   {"Notizen", dao::dbMemo, 0, true, 0},
                   {"DocID", dao::dbLong, 0, false, dao::dbAutoIncrField},
                   {"Blattzahl", dao::dbInteger, 0, false, 0},
                   {"DocTyp", dao::dbText, 0, true, 0},
                   {"Zeitstempel", dao::dbText, 20, true, 0},
                   {"Benutzer", dao::dbText, 50, true, 0},
                   {"Volltext", dao::dbMemo, 0, true, 0}});
    // The table above skips the length of DocTyp; at least ten characters must fit.
    EXPECT_GE(db.tableDefs()[QStringLiteral("Archivdaten")].fields()[QStringLiteral("DocTyp")].size(), 10);
    // Searched through its full-text index from the first record on.
    EXPECT_TRUE(Volltextindex_bereit(db));
    pruefeSpalten(db.tableDefs()[QStringLiteral("Verwaltung")], {{"MaximalSize", dao::dbLong, 0, false, 0},
                                                                 {"ActualSize", dao::dbLong, 0, false, 0},
                                                                 {"Laufwerk", dao::dbText, 255, true, 0},
                                                                 {"Archivart", dao::dbText, 30, true, 0}});
    pruefeSpalten(db.tableDefs()[QStringLiteral("Annotationen")], {{"ID", dao::dbLong, 0, false, dao::dbAutoIncrField},
                                                                   {"NoteID", dao::dbLong, 0, false, 0},
                                                                   {"NoteTxT", dao::dbMemo, 0, true, 0}});
    dao::Recordset v = db.openRecordset(QStringLiteral("Verwaltung"));
    ASSERT_EQ(v.recordCount(), 1);
    EXPECT_EQ(v.value(QStringLiteral("MaximalSize")).toLongLong(), 650000);
    EXPECT_EQ(v.value(QStringLiteral("ActualSize")).toLongLong(), 0);
    EXPECT_EQ(v.value(QStringLiteral("Laufwerk")).toString(), QStringLiteral("/"));
    EXPECT_EQ(v.value(QStringLiteral("Archivart")).toString(), QStringLiteral("Normal"));

    dao::Database daten = dao::openDatabase(ordner + QStringLiteral("/DATEN.DAT"), kKennwort);
    pruefeSpalten(daten.tableDefs()[QStringLiteral("Dokumente")], {{"SuchID", dao::dbLong, 0, false, 0},
                                                                   {"Bilder", dao::dbMemo, 0, true, 0},
                                                                   {"Laufwerk", dao::dbText, 5, true, 0},
                                                                   {"Pfad", dao::dbText, 200, true, 0},
                                                                   {"Dateiname", dao::dbText, 200, true, 0},
                                                                   {"VolID", dao::dbText, 30, true, 0}});
    // A wrong password must be refused, which shows that the document file is keyed like the
    // archive database and not just placed beside it.
    EXPECT_THROW(dao::openDatabase(ordner + QStringLiteral("/DATEN.DAT"), QStringLiteral("falsch")), platform::Error);

    // A registry entry is folder, database name and kind, joined by vertical bars. There is
    // exactly one after one creation.
    EXPECT_EQ(testarchiv::registry(), QStringList({ordner + QStringLiteral("|ABLAGE-2006|Normal")}));
}

TEST_F(ArchivformatTest, SeitenKommenBytegenauUndInSeitenfolgeZurueck) {
    const Archivort a = anlegen(QStringLiteral("Belege"));
    QByteArray alle;
    // Every byte value once, zero included, so a text conversion or a stop at a zero byte on the
    // way would show up.
    for (int b = 0; b < 256; ++b) alle.append(static_cast<char>(b));

    Datensatz einzel;
    // Values are matched to the fields by position, and a record may give fewer than there are
    // fields.
    einzel.werte = {QStringLiteral("Krämer"), 12};
    einzel.docTyp = QStringLiteral("PDF");
    const long erster = Datensatz_speichern(a, kKennwort, einzel, {datei(QStringLiteral("a.pdf"), alle)});
    Datensatz mappe;
    mappe.werte = {QStringLiteral("Weber"), 3, QDateTime(QDate(2006, 3, 14), QTime()), dao::currencyValue(123450)};
    mappe.blattzahl = 3;
    const long zweiter = Datensatz_speichern(
        a, kKennwort, mappe,
        {datei(QStringLiteral("s1"), "S1"), datei(QStringLiteral("s2"), "S2"), datei(QStringLiteral("s3"), "S3")});
    EXPECT_EQ(erster, 1);
    EXPECT_EQ(zweiter, 2);

    const QList<Dokumentzeile> eins = Dokumente_lesen(a, kKennwort, erster);
    ASSERT_EQ(eins.size(), 1);
    EXPECT_EQ(Seite_lesen(a, eins[0], erster), alle);
    QByteArrayList seiten;
    // The rows must arrive in page order, since nothing here sorts them; S1, S2, S3 is the order
    // they were filed in.
    for (const Dokumentzeile& z : Dokumente_lesen(a, kKennwort, zweiter)) seiten << Seite_lesen(a, z, zweiter);
    EXPECT_EQ(seiten, QByteArrayList({"S1", "S2", "S3"}));

    dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten WHERE DocID = ?"),
                                         dao::dbOpenSnapshot, {static_cast<qlonglong>(zweiter)});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(QStringLiteral("Kunde")).toString(), QStringLiteral("Weber"));
    EXPECT_EQ(rs.value(QStringLiteral("Menge")).toInt(), 3);
    EXPECT_EQ(rs.value(QStringLiteral("Belegdatum")).toDateTime().date(), QDate(2006, 3, 14));
    // Currency is compared as its whole number of ten-thousandths, 123450 for 12.345, so no
    // rounding can hide a difference.
    EXPECT_EQ(rs.value(QStringLiteral("Betrag")).value<dao::Currency>().zehntausendstel, 123450);
    // The record was filed without a type, and STP is what is stored for it.
    EXPECT_EQ(rs.value(QStringLiteral("DocTyp")).toString(), QStringLiteral("STP"));
    EXPECT_EQ(rs.value(QStringLiteral("Blattzahl")).toInt(), 3);
    EXPECT_TRUE(rs.value(QStringLiteral("Volltext")).isNull());
}

TEST_F(ArchivformatTest, DateinameImNormalenArchivNurAufWunsch) {
    const Archivort a = anlegen(QStringLiteral("Belege"));
    struct Fall {
        bool dateinameIntern;
        QString dateiname;
    } faelle[] = {{false, QString()}, {true, QStringLiteral("2.DOC")}};
    // The first record gets DocID 1 and no stored name. The second asks for one and gets 2.DOC,
    // built from its DocID and type and not from the source file b.doc. The page can be read
    // either way.
    for (const Fall& f : faelle) {
        Datensatz d;
        d.werte = {QStringLiteral("Krämer")};
        d.docTyp = QStringLiteral("DOC");
        d.dateinameIntern = f.dateinameIntern;
        const long id = Datensatz_speichern(a, kKennwort, d, {datei(QStringLiteral("b.doc"), "DOC")});
        const QList<Dokumentzeile> z = Dokumente_lesen(a, kKennwort, id);
        ASSERT_EQ(z.size(), 1);
        EXPECT_EQ(z[0].dateiname, f.dateiname);
        EXPECT_EQ(Seite_lesen(a, z[0], id), QByteArray("DOC"));
    }
}

TEST_F(ArchivformatTest, ExternesArchivLegtDateienJeTausendDatensaetzeAb) {
    const Archivort a = anlegen(QStringLiteral("Ablage-X"), true);
    const QString ordner = ort() + QStringLiteral("/Ablage-X");
    // The first line of Extern.TXT is the root of the store, which ersteZeile() reads back below.
    // The file is Latin-1, so the ö takes a single byte.
    EXPECT_EQ(testhilfe::lies(ordner + QStringLiteral("/Extern.TXT")),
              (speicher() + QStringLiteral("\r\nDiese Datenbank ist ein externes Archiv.\r\n"
                                           "Diese Textdatei darf nicht gelöscht werden!\r\n"))
                  .toLatin1());
    EXPECT_EQ(Archivart_ermitteln(ordner), QStringLiteral("Extern"));
    EXPECT_EQ(ersteZeile(ordner + QStringLiteral("/Extern.TXT")), speicher());
    EXPECT_EQ(testarchiv::registry().value(0), ordner + QStringLiteral("|ABLAGE-X|Extern"));
    {
        // Records up to 998 exist already.
        dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
        // The numbering goes on from the highest DocID, so the next two records get 999 and 1000
        // and fall on either side of the folder change.
        db.execute(QStringLiteral("INSERT INTO Archivdaten (DocID, Blattzahl) VALUES (998, 1)"));
    }
    Datensatz pdf;
    pdf.docTyp = QStringLiteral("PDF");
    EXPECT_EQ(Datensatz_speichern(a, kKennwort, pdf, {datei(QStringLiteral("x.pdf"), "%PDF")}), 999);
    Datensatz mappe;
    mappe.blattzahl = 2;
    EXPECT_EQ(Datensatz_speichern(a, kKennwort, mappe,
                                  {datei(QStringLiteral("p1"), "P1"), datei(QStringLiteral("p2"), "P2")}),
              1000);
    const QString wurzel = speicher() + QStringLiteral("ABLAGE-X");
    // The folder number is DocID / 1000 + 1 in whole numbers: 999 goes to folder 1 and 1000 to
    // folder 2. A single page has no page number in its name, while several pages are counted from
    // 1.
    EXPECT_EQ(testhilfe::lies(wurzel + QStringLiteral("/1/999.PDF")), QByteArray("%PDF"));
    EXPECT_EQ(testhilfe::lies(wurzel + QStringLiteral("/2/1000-1.STP")), QByteArray("P1"));
    EXPECT_EQ(testhilfe::lies(wurzel + QStringLiteral("/2/1000-2.STP")), QByteArray("P2"));

    const QList<Dokumentzeile> z = Dokumente_lesen(a, kKennwort, 1000);
    ASSERT_EQ(z.size(), 2);
    EXPECT_EQ(z[0].dateiname, QStringLiteral("1000-1.STP"));
    // The row of an external document holds no bytes, just the name; Seite_lesen() finds the file
    // from the archive's store path and the DocID.
    EXPECT_TRUE(z[1].bilder.isEmpty());
    EXPECT_EQ(Seite_lesen(a, z[1], 1000), QByteArray("P2"));
}

TEST_F(ArchivformatTest, GescheiterteAblageHinterlaesstWederZeilenNochDateien) {
    const Archivort a = anlegen(QStringLiteral("Ablage-Y"), true);
    const QString fach = speicher() + QStringLiteral("ABLAGE-Y/1");
    // A folder under the second page's name: its copy fails.
    ASSERT_TRUE(QDir().mkpath(fach + QStringLiteral("/1-2.STP")));
    Datensatz mappe;
    mappe.blattzahl = 2;
    const QStringList seiten = {datei(QStringLiteral("p1"), "P1"), datei(QStringLiteral("p2"), "P2")};
    EXPECT_THROW(Datensatz_speichern(a, kKennwort, mappe, seiten), platform::Error);
    // Page 1 can be copied before page 2 fails, so its copy has to be removed again. The
    // obstructing folder was not made by the save and must still be there.
    EXPECT_EQ(QDir(fach).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(QFileInfo(fach + QStringLiteral("/1-2.STP")).isDir());
    {
        dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
        // Both databases are checked because a save writes to the two of them, and a row left in
        // just one would be a record without document or the reverse.
        EXPECT_EQ(db.tableDefs()[QStringLiteral("Archivdaten")].recordCount(), 0);
        dao::Database daten = dao::openDatabase(datenDatZu(a.dbDatei), kKennwort);
        EXPECT_EQ(daten.tableDefs()[QStringLiteral("Dokumente")].recordCount(), 0);
    }
    ASSERT_TRUE(QDir(fach).rmdir(QStringLiteral("1-2.STP")));
    // A file left over at a new record's name belongs to no record: it is replaced.
    testhilfe::schreibe(fach + QStringLiteral("/1-1.STP"), "alt");
    const long id = Datensatz_speichern(a, kKennwort, mappe, seiten);
    // The failed save must not have used up a DocID; the file names 1-1.STP and 1-2.STP depend on
    // it.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(testhilfe::lies(fach + QStringLiteral("/1-1.STP")), QByteArray("P1"));
    EXPECT_EQ(Dokumente_lesen(a, kKennwort, id).size(), 2);
}

// A full disk during a save, on a small file system of its own: the save
// fails by its cause (not by a rollback that cannot be done), leaves neither
// rows nor store files, and once space is freed the next save succeeds.
TEST_F(ArchivformatTest, VollerDatentraegerBeimSpeichern) {
    const QString voll = inst_.datei(QStringLiteral("Voll"));
    ASSERT_TRUE(QDir().mkpath(voll));
    // Mounting needs rights that a test run often lacks, so the test is skipped then and does not
    // fail.
    if (::mount("tmpfs", QFile::encodeName(voll).constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "Hier kann kein Dateisystem eingehängt werden.";
    // Unmounts on every way out of the test, a failed ASSERT included. MNT_DETACH works even while
    // a file on it is still open, and as a local object this is destroyed before the fixture's
    // installation.
    struct Aushaengen {
        QString p;
        ~Aushaengen() { ::umount2(QFile::encodeName(p).constData(), MNT_DETACH); }
    } aushaengen{voll};
    struct Fall {
        const char* name;
        bool extern_;
        long nummer;
    };
    // In the first case the databases lie on the full file system and the database reports the
    // error. In the second only the store lies there, so the copy of the page fails, with a number
    // of its own.
    const Fall faelle[] = {{"Archiv auf dem vollen Datenträger", false, dao::err::DiskFull},
                           {"Ablage auf dem vollen Datenträger", true, 61}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Archivanlage an = anlage(f.extern_ ? QStringLiteral("Ablage-V") : QStringLiteral("Voll-N"), f.extern_);
        if (f.extern_)
            an.laufwerk = voll + QLatin1Char('/');
        else
            an.ort = voll;
        Archiv_anlegen(an, kKennwort, core::verwaltungMdb());
        const Archivort a{archivDatei(archivOrdner(an.ort, an.name), an.name), an.name.toUpper(),
                          f.extern_ ? QStringLiteral("Extern") : QStringLiteral("Normal"),
                          f.extern_ ? an.laufwerk : QString(), false};
        // The rest of the file system taken by a filler.
        const QString fueller = voll + QStringLiteral("/fueller");
        {
            QFile fu(fueller);
            ASSERT_TRUE(fu.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // The flush matters: write() alone may just fill the buffer of QFile and succeed
            // although the disk has no room left.
            while (fu.write(block) == block.size() && fu.flush()) {}
        }
        Datensatz d;
        d.docTyp = QStringLiteral("PDF");
        // 300004 bytes with the four of the header, far more than the filler leaves free, yet
        // small enough to fit once it is removed.
        const QString seite = datei(QStringLiteral("seite.pdf"), "%PDF" + QByteArray(300000, 'p'));
        try {
            Datensatz_speichern(a, kKennwort, d, {seite});
            ADD_FAILURE() << "gespeichert";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), f.nummer) << e.description().toStdString();
        }
        {
            // Opened while the disk is still full: reading the archive must not need any space.
            dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
            EXPECT_EQ(db.tableDefs()[QStringLiteral("Archivdaten")].recordCount(), 0);
            dao::Database daten = dao::openDatabase(datenDatZu(a.dbDatei), kKennwort);
            EXPECT_EQ(daten.tableDefs()[QStringLiteral("Dokumente")].recordCount(), 0);
        }
        if (f.extern_) {
            EXPECT_EQ(QDir(an.laufwerk + a.dbName + QStringLiteral("/1")).entryList(QDir::Files), QStringList());
        }
        ASSERT_TRUE(QFile::remove(fueller));
        // The same record is filed again and gets DocID 1, so the failed attempt left neither a
        // used number nor a lock behind.
        EXPECT_EQ(Datensatz_speichern(a, kKennwort, d, {seite}), 1);
        EXPECT_EQ(Seite_lesen(a, Dokumente_lesen(a, kKennwort, 1).value(0), 1).size(), 300004);
        // Makes room for the next case, as both share the one small file system.
        QDir(archivOrdner(an.ort, an.name)).removeRecursively();
        if (f.extern_) QDir(an.laufwerk + a.dbName).removeRecursively();
    }
}

TEST_F(ArchivformatTest, GescheiterteAnlageRaeumtAufUndDerNameBleibtFrei) {
    // Each case changes a valid request in one place, or takes away the management database, so
    // that the creation fails at a different point.
    struct Fall {
        const char* was;
        std::function<void(Archivanlage&)> aendern;
        bool ohneVerwaltung;
    };
    const Fall faelle[] = {
        {"Feldname wie ein Systemfeld",
         [](Archivanlage& a) {
             // Differs from the system field Notizen only in case; field names are compared
             // without regard to it.
             a.felder.append({QStringLiteral("notizen"), QStringLiteral("Text"), 10});
         },
         false},
        {"Feld doppelt",
         [](Archivanlage& a) {
             // The same rule between two user fields: KUNDE collides with Kunde from vierFelder().
             a.felder.append({QStringLiteral("KUNDE"), QStringLiteral("Zahl"), 0});
         },
         false},
        {"Verwaltung fehlt", [](Archivanlage&) {}, true},
    };
    // Kept as bytes because one case deletes this file. It is put back within the loop, as the
    // final creation needs it.
    const QByteArray verwaltung = testhilfe::lies(core::verwaltungMdb());
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        Archivanlage a = anlage(QStringLiteral("Neu"));
        f.aendern(a);
        if (f.ohneVerwaltung) QFile::remove(core::verwaltungMdb());
        EXPECT_THROW(Archiv_anlegen(a, kKennwort, core::verwaltungMdb()), platform::Error);
        // No folder may remain, or the name would be taken for the next attempt, which the last
        // lines of this test make.
        EXPECT_FALSE(QFileInfo::exists(ort() + QStringLiteral("/Neu")));
        if (f.ohneVerwaltung) testhilfe::schreibe(core::verwaltungMdb(), verwaltung);
        EXPECT_TRUE(testarchiv::registry().isEmpty());
    }
    Archiv_anlegen(anlage(QStringLiteral("Neu")), kKennwort, core::verwaltungMdb());
    EXPECT_EQ(testarchiv::registry().size(), 1);
}

// Turned down are empty names, "." and "..", names with a slash, a backslash or two dots in a row,
// and names with control characters such as CR LF or a tab. Single dots, blanks and umlauts are
// allowed.
TEST(Archivnamen, DieEinenPfadVeraendernWerdenAbgelehnt) {
    const std::pair<const char*, bool> faelle[] = {
        {"Ablage-2006", true}, {"Ablage 2006", true}, {"Größe.Zwei", true}, {"a.b", true},
        {"", false},           {".", false},          {"..", false},        {"../x", false},
        {"a/b", false},        {"a\\b", false},       {"x..y", false},      {"Zeile\r\nZwei", false},
        {"Tab\t", false},
    };
    for (const auto& [name, ok] : faelle) EXPECT_EQ(fNameSicher(QString::fromUtf8(name)), ok) << name;
    Archivanlage a;
    a.ort = QDir::tempPath();
    a.name = QStringLiteral("../entwischt");
    a.felder = vierFelder();
    EXPECT_THROW(Archiv_anlegen(a, kKennwort, QStringLiteral("/nirgends.mdb")), platform::Error);
    // The name would lead one level above the given place, so that is where no folder may have
    // appeared.
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/../entwischt")));
}

TEST(Ablage, OrdnerDateinamenTypenUndSpeichergrenze) {
    // The store folder changes at each full thousand: 1 and 999 lie in 1, 1000 in 2 and 2000 in 3.
    // The store path may come with or without its closing slash.
    EXPECT_EQ(ablageOrdner(QStringLiteral("/s/"), QStringLiteral("A"), 1), QStringLiteral("/s/A/1"));
    EXPECT_EQ(ablageOrdner(QStringLiteral("/s/"), QStringLiteral("A"), 999), QStringLiteral("/s/A/1"));
    EXPECT_EQ(ablageOrdner(QStringLiteral("/s"), QStringLiteral("A"), 1000), QStringLiteral("/s/A/2"));
    EXPECT_EQ(ablageOrdner(QStringLiteral("/s/"), QStringLiteral("A"), 2000), QStringLiteral("/s/A/3"));
    EXPECT_EQ(ablageDateiname(1234, QStringLiteral("PDF")), QStringLiteral("1234.PDF"));
    EXPECT_EQ(ablageDateiname(1000, QStringLiteral("STP"), 2), QStringLiteral("1000-2.STP"));
    EXPECT_EQ(docTypOderStp(QString()), QStringLiteral("STP"));
    EXPECT_EQ(docTypOderStp(QVariant()), QStringLiteral("STP"));
    EXPECT_EQ(docTypOderStp(QStringLiteral("TIF")), QStringLiteral("TIF"));
    for (const char* t : {"../x", "a/b", "P DF", ""}) EXPECT_FALSE(fDocTypSicher(QString::fromUtf8(t))) << t;

    // Bytes in the store, the configured maximum and whether the store counts as full. At 1000
    // bytes a unit, 665000000 of 700000 and 608000000 of 640000 are both 95 percent, and both
    // count as full. 664999600 is just short of that and still counts, while 664499000 does not. A
    // maximum of 0 means no limit, however large the store.
    const std::tuple<qint64, long, bool> grenzen[] = {
        {665000000, 700000, true},  {664999600, 700000, true},   {664000000, 700000, false},
        {664499000, 700000, false}, {1000000000000LL, 0, false}, {608000000, 640000, true},
    };
    for (const auto& [bytes, max, voll] : grenzen)
        EXPECT_EQ(fSpeichergrenzeErreicht(bytes, max), voll) << bytes << " / " << max;
}

TEST_F(ArchivformatTest, SchreibgeschuetztesArchivWirdGelesenAberNichtGeaendert) {
    Archivort a = anlegen(QStringLiteral("CD"));
    EXPECT_FALSE(fSchreibgeschuetzt(a.dbDatei));
    ASSERT_TRUE(QFile::setPermissions(a.dbDatei, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_TRUE(fSchreibgeschuetzt(a.dbDatei));
    // The caller puts the result of the check into the Archivort. Reading goes on as before, while
    // a save is refused with ReadOnly.
    a.schreibgeschuetzt = true;
    EXPECT_EQ(Benutzerfelder_lesen(a, kKennwort).size(), 4);
    EXPECT_EQ(MaximalSize_lesen(a, kKennwort), 650000);
    Datensatz d;
    try {
        Datensatz_speichern(a, kKennwort, d, {datei(QStringLiteral("x"), "x")});
        ADD_FAILURE() << "geschrieben";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), dao::err::ReadOnly);
    }
}

// A document store as earlier versions (or another program) wrote it: the
// table without index, one row for `docId`; no password makes a plain file.
void dokumentspeicherErsetzen(const QString& datenDat, const QString& kennwort, long docId, const QByteArray& bilder) {
    // The new file is built beside the old one and then takes its place. The inner block closes
    // the database first, so that the finished file is what gets moved.
    const QString neu = datenDat + QStringLiteral(".neu");
    {
        dao::Database db = dao::createDatabase(neu, kennwort);
        dao::TableDef td = db.createTableDef(QStringLiteral("Dokumente"));
        td.fields().append(Feld_anlegen(td, QStringLiteral("SuchID"), dao::dbLong));
        td.fields().append(Feld_anlegen(td, QStringLiteral("Bilder"), dao::dbMemo, 0, true));
        td.fields().append(Feld_anlegen(td, QStringLiteral("Dateiname"), dao::dbText, 200, true));
        db.tableDefs().append(td);
        db.execute(QStringLiteral("INSERT INTO Dokumente (SuchID, Bilder) VALUES (?, ?)"),
                   {static_cast<qlonglong>(docId), bilder});
    }
    // QFile::rename does not replace an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(datenDat));
    ASSERT_TRUE(QFile::rename(neu, datenDat));
}

bool suchIdIndiziert(const QString& datenDat) {
    dao::Database db = dao::openDatabase(datenDat, kKennwort);
    // Only an index on SuchID alone counts; one that covers further fields is not accepted here.
    for (const dao::IndexDef& i : db.tableDefs()[QStringLiteral("Dokumente")].indexes())
        if (i.fields == QStringList{QStringLiteral("SuchID")}) return true;
    return false;
}

// Opening a record must not read the whole document store: a new archive
// has an index on SuchID, an older one gets it the first time its
// documents are read (not on a write-protected medium).
TEST_F(ArchivformatTest, DokumenteSindNachSuchIDIndiziert) {
    EXPECT_TRUE(suchIdIndiziert(datenDatZu(anlegen(QStringLiteral("Neu")).dbDatei)));

    Archivort alt = anlegen(QStringLiteral("Alt"));
    const QString datenDat = datenDatZu(alt.dbDatei);
    dokumentspeicherErsetzen(datenDat, kKennwort, 7, "%PDF sieben");
    // Makes sure the replaced file really starts without the index; otherwise the last check would
    // prove nothing.
    ASSERT_FALSE(suchIdIndiziert(datenDat));
    // With the flag set, the read must succeed and leave the file without an index. Once it is
    // cleared, the same call adds the index as a side effect and returns the same document.
    alt.schreibgeschuetzt = true;
    ASSERT_EQ(Dokumente_lesen(alt, kKennwort, 7).size(), 1);
    EXPECT_FALSE(suchIdIndiziert(datenDat));
    alt.schreibgeschuetzt = false;
    const QList<Dokumentzeile> z = Dokumente_lesen(alt, kKennwort, 7);
    ASSERT_EQ(z.size(), 1);
    EXPECT_EQ(z[0].bilder, QByteArray("%PDF sieben"));
    EXPECT_TRUE(suchIdIndiziert(datenDat));
}

// A DATEN.DAT that opens without a key beside a keyed archive database was
// replaced or tampered with: it is neither read nor written to.
TEST_F(ArchivformatTest, UnverschluesselteDokumentdateiNebenVerschluesseltemArchiv) {
    const Archivort a = anlegen(QStringLiteral("Getauscht"));
    Datensatz d;
    d.werte = {QStringLiteral("Kunde A")};
    d.docTyp = QStringLiteral("PDF");
    const long id = Datensatz_speichern(a, kKennwort, d, {datei(QStringLiteral("echt.pdf"), "%PDF echt")});
    const QString datenDat = datenDatZu(a.dbDatei);
    // The row carries the DocID of the real record, so a read that accepted the file would find a
    // document and return it. The empty password is what makes the file a plain one.
    dokumentspeicherErsetzen(datenDat, QString(), id, "%PDF untergeschoben");
    // Compared after both attempts, to show that neither the read nor the save changed a byte of
    // the file.
    const QByteArray vorher = testhilfe::lies(datenDat);

    try {
        Dokumente_lesen(a, kKennwort, id);
        ADD_FAILURE() << "gelesen";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), dao::err::UnrecognizedFormat);
        EXPECT_TRUE(e.description().contains(QStringLiteral("nicht verschlüsselt"))) << e.description().toStdString();
    }
    EXPECT_EQ(testhilfe::fehlerVon(
                  [&] { Datensatz_speichern(a, kKennwort, d, {datei(QStringLiteral("zwei.pdf"), "%PDF zwei")}); }),
              dao::err::UnrecognizedFormat);
    EXPECT_EQ(testhilfe::lies(datenDat), vorher);
    dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
    // The refused save must not leave a record in the archive database either; just the first one
    // is there.
    EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"), dao::dbOpenSnapshot).recordCount(), 1);
}

// A document store that a save cannot use (marked by a newer program, or
// damaged) refuses the save before anything is written: the archive
// database keeps its bytes.
TEST_F(ArchivformatTest, UnbrauchbareDokumentdateiLaesstDasArchivUnveraendert) {
    // Each case spoils a working DATEN.DAT in its own way and names the error number the save must
    // report for it.
    struct Fall {
        const char* was;
        std::function<void(const QString&)> verderben;
        long nummer;
    };
    const std::vector<Fall> faelle = {
        {"neueres Format",
         [](const QString& d) {
             dao::Database db = dao::openDatabase(d, kKennwort);
             // One above the version this program writes, the smallest step that has to be
             // refused.
             dao::setFormatVersion(db, dao::kFormatversion + 1);
         },
         dao::err::UnrecognizedFormat},
        {"beschädigt",
         [](const QString& d) {
             QFile f(d);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Every page behind the first: the table's pages among them.
             ASSERT_TRUE(f.seek(16384));
             // Overwrites in place and keeps the length, so the file still looks complete and
             // begins with its genuine first page.
             f.write(QByteArray(int(f.size() - 16384), '\x5a'));
         },
         dao::err::Corrupt},
    };
    int n = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const Archivort a = anlegen(QStringLiteral("Kaputt%1").arg(++n));
        Datensatz d;
        d.werte = {QStringLiteral("Kunde A")};
        d.docTyp = QStringLiteral("PDF");
        // Filed before the damage, so that the archive holds one record whose survival can be
        // checked, and DATEN.DAT has more than its first page to spoil.
        Datensatz_speichern(a, kKennwort, d, {datei(QStringLiteral("echt.pdf"), QByteArray(100000, 'p'))});
        f.verderben(datenDatZu(a.dbDatei));
        // Taken after the document file was spoilt and before the refused save, so any difference
        // later comes from that save.
        const QByteArray vorher = testhilfe::lies(a.dbDatei);
        // On a kept connection, as the capture form files: nothing of the
        // failed save stays pending on it either.
        Archivverbindung v;
        long nummer = 0;
        try {
            Datensatz_speichern(v, a, kKennwort, d, {datei(QStringLiteral("zwei.pdf"), QByteArray(100000, 'q'))});
        } catch (const platform::Error& e) {
            nummer = e.number();
            // The message must name the document file, because the archive database opened beside
            // it is in order.
            EXPECT_TRUE(e.description().contains(datenDatZu(a.dbDatei))) << e.description().toStdString();
        }
        // The number is still 0 if nothing was thrown, so a save that wrongly succeeds fails here
        // as well.
        EXPECT_EQ(nummer, f.nummer);
        EXPECT_EQ(testhilfe::lies(a.dbDatei), vorher);
        {  // Another connection writes at once.
            // Short, so that a lock left by the failed save shows as an error soon and does not
            // hold up the test. The longer wait is set again afterwards.
            dao::setBusyTimeout(200);
            dao::Database andere = dao::openDatabase(a.dbDatei, kKennwort);
            EXPECT_EQ(testhilfe::fehlerVon([&] {
                          andere.beginTrans();
                          andere.execute(QStringLiteral("UPDATE Verwaltung SET ActualSize = 0"));
                          // Rolled back, since the bytes of the file are compared once more below.
                          // Getting the write lock is all this needs to show.
                          andere.rollback();
                      }),
                      0);
            dao::setBusyTimeout(3000);
        }
        v.schliessen();
        // Closing must not write anything either, as it could if a transaction of the failed save
        // were still open on the connection.
        EXPECT_EQ(testhilfe::lies(a.dbDatei), vorher);
        dao::Database db = dao::openDatabase(a.dbDatei, kKennwort);
        EXPECT_EQ(db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"), dao::dbOpenSnapshot).recordCount(), 1);
    }
}

TEST(Demoarchiv, HatFelderUndDatensaetzeMitSeiten) {
    testarchiv::Installation inst(false);
    const QString ordner = inst.datei(QStringLiteral("Demo-Archiv"));
    Demoarchiv_anlegen(ordner, kKennwort);
    const Archivort a{ordner + QStringLiteral("/DEMO-ARCHIV.mdb"), QStringLiteral("DEMO-ARCHIV"),
                      QStringLiteral("Normal"), QString(), false};
    // The demo archive is read through the same functions as any other, so it must have the same
    // structure and open with the same password.
    EXPECT_EQ(Benutzerfelder_lesen(a, kKennwort).size(), 5);
    for (long id = 1; id <= 3; ++id) {
        const QList<Dokumentzeile> z = Dokumente_lesen(a, kKennwort, id);
        ASSERT_EQ(z.size(), 1) << id;
        // Decoding the page as JPEG shows that the stored bytes are a whole picture and not just
        // present.
        EXPECT_FALSE(QImage::fromData(z[0].bilder, "JPG").isNull()) << id;
    }
    // The folder exists by now; a second creation must fail and not overwrite the archive.
    EXPECT_THROW(Demoarchiv_anlegen(ordner, kKennwort), platform::Error);
}

}  // namespace

// The origin of an inbox file is what a record keeps to know the file again:
// its bytes' SHA-256 must stay the standard one, whatever the file's size
// against the reading steps, or files filed before are no longer known.
TEST_F(ArchivformatTest, PostkorbherkunftHatDieSha256DerGanzenDatei) {
    // An empty file, a tiny one, exactly 65536 bytes, and 1048583 bytes, which is seven more than
    // a power of two and so leaves a short rest at the end of the reading.
    for (const qsizetype groesse : {qsizetype(0), qsizetype(3), qsizetype(1) << 16, (qsizetype(1) << 20) + 7}) {
        SCOPED_TRACE(groesse);
        QByteArray inhalt(groesse, '\0');
        // The bytes vary with their position, beginning 0, 16, 32, so the hash is not taken over a
        // file of equal bytes.
        for (qsizetype i = 0; i < groesse; ++i) inhalt[i] = char((i * 131) >> 3);
        const QString pfad = datei(QStringLiteral("eingang%1.pdf").arg(groesse), inhalt);
        const Postkorbherkunft h = Postkorbherkunft_von(pfad);
        EXPECT_EQ(h.dateiname, QFileInfo(pfad).fileName());
        EXPECT_EQ(h.groesse, groesse);
        // The time of change is kept in milliseconds since 1970, so it can be compared without
        // regard to time zones.
        EXPECT_EQ(h.geaendertMs, QFileInfo(pfad).lastModified().toMSecsSinceEpoch());
        EXPECT_EQ(h.hash.toHex(), QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256).toHex());
    }
    // A size of -1 marks a file that could not be taken, which keeps it apart from an empty file
    // with its size of 0.
    EXPECT_EQ(Postkorbherkunft_von(inst_.datei(QStringLiteral("fehlt.pdf"))).groesse, -1);
    EXPECT_EQ(Postkorbherkunft_von(inst_.datei(QString())).groesse, -1);  // the folder
}
