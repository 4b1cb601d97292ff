// Structure changes of Archivdaten on an encrypted archive with records and
// pages: after each one the file is sound by the sqlcipher shell's own
// check, and every record keeps its DocID, its values and its pages.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include "Testarchiv.h"
#include "archives/Archivformat.h"
#include "archives/Struktur.h"
#include "platform/dao/detail/Impl.h"
#include "platform/text/Error.h"

namespace dao = platform::dao;
using namespace archives;
using testarchiv::kKennwort;
using testhilfe::fehlerVon;

namespace {

// PRAGMA integrity_check through the sqlcipher shell, keyed with the
// archive password: its last line.
QString integritaet(const QString& datei) {
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), datei});
    // The text returned here can't equal "ok", so a missing shell fails the caller's comparison
    // and names its cause.
    if (!p.waitForStarted()) return QStringLiteral("sqlcipher fehlt");
    QString schluessel = kKennwort;
    // The password stands inside a quoted SQL literal, so a single quote in it has to be doubled
    // or it would end the literal early.
    schluessel.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The order is binding: the key comes first, then the page size the file was written with, and
    // both before the first read. Otherwise the shell could not decrypt the pages it is to check.
    p.write((QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 16384;\nPRAGMA integrity_check;\n")
                 .arg(schluessel))
                .toUtf8());
    // End of input makes the shell quit; without it waitForFinished() would wait until its
    // timeout.
    p.closeWriteChannel();
    p.waitForFinished();
    const QStringList zeilen =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The last line is the result of integrity_check, as the earlier statements may print lines of
    // their own. Without any output, the error text is returned so that it shows up in the failed
    // comparison.
    return zeilen.isEmpty() ? QString::fromUtf8(p.readAllStandardError()) : zeilen.last();
}

// A record as it is stored: every column by name, and its pages.
struct Satz {
    // Keyed by column name, so moving a column does not change the record and the same expected
    // value holds before and after.
    QMap<QString, QVariant> werte;
    QList<QByteArray> seiten;
    bool operator==(const Satz&) const = default;
};

// Provides an archive with records 1 and 3 and their pages, and reads it back completely through
// bestand(), so that a test can compare the whole content before and after a structure change.
class StrukturTest : public ::testing::Test {
protected:
    void SetUp() override {
        Archivanlage a;
        a.ort = inst_.datei(QStringLiteral("Archive"));
        a.name = QStringLiteral("Ablage");
        a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 30},
                    {QStringLiteral("Nummer"), QStringLiteral("Zahl"), 0},
                    {QStringLiteral("Belegdatum"), QStringLiteral("Datum"), 0}};
        ASSERT_TRUE(QDir().mkpath(a.ort));
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        ort_.dbDatei = archivDatei(archivOrdner(a.ort, a.name), a.name);
        ort_.dbName = QStringLiteral("ABLAGE");
        ort_.datenbanktyp = QStringLiteral("Normal");
        // A two-page container, a file of every byte value, and a record
        // deleted between them so that the numbers have a gap.
        speichern({QStringLiteral("Rechnung Müller"), 17, QDate(2024, 3, 5)}, {"Seite 1", "Seite 2"});
        speichern({QStringLiteral("weg"), 1, QDate(2024, 1, 1)}, {"x"});
        // This text has 12 characters and "Rechnung Müller" has 15; the length tests use these
        // numbers. The record also carries a negative number and an empty date through the
        // rebuilds.
        speichern({QStringLiteral("123456789012"), -4, QVariant()}, {testhilfe::alleBytes()});
        dao::Database db = oeffnen();
        db.execute(QStringLiteral("DELETE FROM Archivdaten WHERE DocID = 2"));
    }
    // The checkpoint is set outside the fixture, so it is cleared here; one left behind would
    // throw in the next test's rebuild.
    void TearDown() override { dao::detail::setUmbaupruefpunkt({}); }

    // Derives the remaining columns from the arguments: more than one page makes the type STP, a
    // single one PDF, and the page count is the length of the list.
    void speichern(const QList<QVariant>& werte, const QList<QByteArray>& seiten) {
        Datensatz d;
        d.werte = werte;
        d.notizen = QStringLiteral("Notiz ") + werte.value(0).toString();
        d.docTyp = seiten.size() > 1 ? QStringLiteral("STP") : QStringLiteral("PDF");
        d.blattzahl = static_cast<int>(seiten.size());
        d.volltext = QStringLiteral("Volltext");
        Datensatz_speichern(ort_, kKennwort, d, seiten, {});
    }
    dao::Database oeffnen() const { return dao::openDatabase(ort_.dbDatei, kKennwort); }

    // Reads the records with their pages over a new connection and keys them by DocID. A lost
    // record, an altered value or a page attached to another number each makes the map differ.
    QMap<long, Satz> bestand() const {
        QMap<long, Satz> r;
        dao::Database db = oeffnen();
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"), dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.moveNext()) {
            Satz s;
            const dao::Fields fs = rs.fields();
            for (int i = 0; i < fs.count(); ++i) s.werte.insert(fs[i].name(), rs.value(i));
            const long id = s.werte.value(QStringLiteral("DocID")).toInt();
            for (const Dokumentzeile& z : Dokumente_lesen(ort_, kKennwort, id)) s.seiten << Seite_lesen(ort_, z, id);
            r.insert(id, s);
        }
        return r;
    }
    QStringList felder() const { return oeffnen().tableDefs()[QStringLiteral("Archivdaten")].fields().names(); }
    long groesse(const QString& feld) const {
        return oeffnen().tableDefs()[QStringLiteral("Archivdaten")].fields()[feld].size();
    }

    testarchiv::Installation inst_;
    Archivort ort_;
};

const QStringList kSystem = {"Notizen", "DocID", "Blattzahl", "DocTyp", "Zeitstempel", "Benutzer", "Volltext"};

// Runs the changes one after another on the same archive, so each works on the result of the one
// before. erwartet is adjusted only where a change is meant to alter the records, that is, when a
// column comes or goes.
TEST_F(StrukturTest, JederSchrittHaeltDatensaetzeUndSeiten) {
    QMap<long, Satz> erwartet = bestand();
    ASSERT_EQ(erwartet.keys(), (QList<long>{1, 3}));
    ASSERT_EQ(erwartet[1].seiten, (QList<QByteArray>{"Seite 1", "Seite 2"}));
    ASSERT_EQ(integritaet(ort_.dbDatei), QStringLiteral("ok"));

    // Captures by reference and so sees the later adjustments of erwartet. It is called after the
    // block holding db has ended.
    auto pruefen = [&](const char* schritt, const QStringList& reihenfolge) {
        SCOPED_TRACE(schritt);
        EXPECT_EQ(integritaet(ort_.dbDatei), QStringLiteral("ok"));
        EXPECT_EQ(felder(), reihenfolge + kSystem);
        EXPECT_EQ(bestand(), erwartet);
    };

    {
        dao::Database db = oeffnen();
        Feld_einfuegen(db, QStringLiteral("Kunde"), QStringLiteral("Text"), 40);
    }
    // Existing records get the new column without a value, which reads back as an invalid
    // QVariant.
    for (Satz& s : erwartet) s.werte.insert(QStringLiteral("Kunde"), QVariant());
    pruefen("Feld angefügt", {"Betreff", "Nummer", "Belegdatum", "Kunde"});
    EXPECT_EQ(groesse(QStringLiteral("Kunde")), 40);

    {
        dao::Database db = oeffnen();
        Feldgroesse_aendern(db, QStringLiteral("Archivdaten"), QStringLiteral("Betreff"), 80);
    }
    pruefen("verlängert", {"Betreff", "Nummer", "Belegdatum", "Kunde"});
    EXPECT_EQ(groesse(QStringLiteral("Betreff")), 80);

    {
        dao::Database db = oeffnen();
        // 15 is the length of "Rechnung Müller", so this is the shortest size that still holds
        // every value.
        Feldgroesse_aendern(db, QStringLiteral("Archivdaten"), QStringLiteral("Betreff"), 15);
        // 12 characters stand in record 3: nothing is cut.
        const platform::Error e = [&] {
            try {
                Feldgroesse_aendern(db, QStringLiteral("Archivdaten"), QStringLiteral("Betreff"), 11);
            } catch (const platform::Error& f) {
                return f;
            }
            // Reached if nothing was thrown; the number 0 then fails the comparison with
            // FieldTooSmall.
            return platform::Error(0, {});
        }();
        EXPECT_EQ(e.number(), dao::err::FieldTooSmall);
        // Both records are too long for 11, with 15 and 12 characters, hence the count of 2 in the
        // message.
        EXPECT_TRUE(e.description().contains(QStringLiteral("2 Datensätze enthalten mehr als 11 Zeichen")))
            << e.description().toStdString();
    }
    pruefen("gekürzt", {"Betreff", "Nummer", "Belegdatum", "Kunde"});
    EXPECT_EQ(groesse(QStringLiteral("Betreff")), 15);

    {
        dao::Database db = oeffnen();
        // The target counts from 0 here, unlike the position typed in the window: Kunde goes from
        // index 3 to the front.
        Feld_verschieben(db, QStringLiteral("Kunde"), 0);
    }
    pruefen("verschoben", {"Kunde", "Betreff", "Nummer", "Belegdatum"});

    {
        dao::Database db = oeffnen();
        // The lower-case spelling must find Nummer, as field names are matched without regard to
        // case.
        Feld_loeschen(db, QStringLiteral("nummer"));
    }
    for (Satz& s : erwartet) s.werte.remove(QStringLiteral("Nummer"));
    pruefen("gelöscht", {"Kunde", "Betreff", "Belegdatum"});

    // The counter goes on behind the highest number ever given.
    Datensatz d;
    // The values follow the present order of the user fields, Kunde, Betreff, Belegdatum, and no
    // longer the order in which the archive was created.
    d.werte = {QStringLiteral("K"), QStringLiteral("neu"), QDate(2025, 1, 2)};
    // The highest number was 3, so the new record gets 4. The gap at 2 is not filled, and the
    // rebuilds have not set the counter back.
    EXPECT_EQ(Datensatz_speichern(ort_, kKennwort, d, QList<QByteArray>{"neu"}, {}), 4);
}

// A fault at any step of a rebuild leaves the archive as it was.
TEST_F(StrukturTest, FehlerMittenImUmbauLaesstDasArchivWieEsWar) {
    const QMap<long, Satz> vorher = bestand();
    const QStringList felderVorher = felder();
    struct Fall {
        const char* name;
        std::function<void(dao::Database&)> aenderung;
    };
    const std::vector<Fall> faelle = {
        {"anfügen", [](dao::Database& db) { Feld_einfuegen(db, QStringLiteral("Kunde"), QStringLiteral("Zahl"), 0); }},
        {"Länge",
         [](dao::Database& db) {
             Feldgroesse_aendern(db, QStringLiteral("Archivdaten"), QStringLiteral("Betreff"), 90);
         }},
        {"verschieben", [](dao::Database& db) { Feld_verschieben(db, QStringLiteral("Belegdatum"), 0); }},
        {"löschen", [](dao::Database& db) { Feld_loeschen(db, QStringLiteral("Betreff")); }},
    };
    for (const Fall& f : faelle) {
        // Four changes with a fault at each of four steps make 16 runs on one archive, so anything
        // left by a failed run would disturb those after it.
        for (int schritt = 1; schritt <= 4; ++schritt) {
            SCOPED_TRACE(std::string(f.name) + " bei Schritt " + std::to_string(schritt));
            // The rebuild calls this function with the number of its step. Since DiskFull is
            // expected each time, a step that was not reached would also fail the test.
            dao::detail::setUmbaupruefpunkt([schritt](int s) {
                if (s == schritt) throw platform::Error(dao::err::DiskFull, QStringLiteral("Datenträger voll"));
            });
            {
                dao::Database db = oeffnen();
                EXPECT_EQ(fehlerVon([&] { f.aenderung(db); }), dao::err::DiskFull);
            }
            dao::detail::setUmbaupruefpunkt({});
            EXPECT_EQ(felder(), felderVorher);
            // felder() compares names alone, so the length is checked separately; without this a
            // half-applied change to 90 could go unnoticed.
            EXPECT_EQ(groesse(QStringLiteral("Betreff")), 30);
            EXPECT_EQ(bestand(), vorher);
            EXPECT_EQ(integritaet(ort_.dbDatei), QStringLiteral("ok"));
        }
    }
}

// A column left behind the system fields (an old failed length change)
// may come forward, but only up to directly in front of Notizen; a field
// added meanwhile still goes in front of Notizen.
TEST_F(StrukturTest, SpalteHinterDenSystemfeldernKommtNurVorNotizen) {
    {
        dao::Database db = oeffnen();
        dao::TableDef td = db.tableDefs()[QStringLiteral("Archivdaten")];
        td.fields().append(td.createField(QStringLiteral("Betreff_tmp"), dao::dbText, 10));
        Feld_einfuegen(db, QStringLiteral("Kunde"), QStringLiteral("Währung"), 0);
        // These highest positions count from 1. Betreff may go up to 4, the number of user fields;
        // Betreff_tmp would join them as a fifth, so its limit is 5, which is index 4 in the move
        // below.
        EXPECT_EQ(Hoechste_Feldposition(db, QStringLiteral("Betreff")), 4);
        EXPECT_EQ(Hoechste_Feldposition(db, QStringLiteral("Betreff_tmp")), 5);
        Feld_verschieben(db, QStringLiteral("Betreff_tmp"), 4);
    }
    EXPECT_EQ(felder(), QStringList({"Betreff", "Nummer", "Belegdatum", "Kunde", "Betreff_tmp"}) + kSystem);
    dao::Database db = oeffnen();
    EXPECT_EQ(Felder_lesen(db, false).size(), 5);
    // The five fields in front of Notizen and the seven system fields make 12.
    EXPECT_EQ(Felder_lesen(db, true).size(), 12);
    EXPECT_EQ(Felder_lesen(db, false)[3].typname, QStringLiteral("Währung"));
}

// Another window of this program with the archive open: refused before
// anything changes, and the message says where it is open.
TEST_F(StrukturTest, AenderungNurOhneAndereOffeneVerbindung) {
    // Only the addresses of these two variables matter: they stand for two different owners of a
    // connection.
    int andere = 0, eigener = 0;
    dao::OpenOptions o;
    o.owner = &andere;
    dao::Database fremd = dao::openDatabase(ort_.dbDatei, kKennwort, o);
    // The same change is tried twice, first with the other connection open and then after it is
    // closed, so that connection is the only difference between refusal and success.
    const auto anfuegen = [&] {
        Struktur_aendern(ort_.dbDatei, kKennwort, &eigener, [](dao::Database& db) {
            Feld_einfuegen(db, QStringLiteral("Kunde"), QStringLiteral("Zahl"), 0);
        });
    };
    try {
        anfuegen();
        ADD_FAILURE() << "nicht abgewiesen";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), dao::err::FileInUse);
        EXPECT_TRUE(e.description().contains(QStringLiteral("anderen Fenster dieses Programms")));
    }
    // Checked while the other connection is still open, before the second attempt adds the field.
    EXPECT_FALSE(felder().contains(QStringLiteral("Kunde")));
    fremd.close();
    EXPECT_EQ(fehlerVon(anfuegen), 0);
    EXPECT_TRUE(felder().contains(QStringLiteral("Kunde")));
}

}  // namespace
