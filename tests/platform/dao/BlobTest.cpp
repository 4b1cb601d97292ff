// Long values: recordsets that keep only keys read no values with them, and
// a value read piece by piece reads only the part asked for.
#include <gtest/gtest.h>

#include "DaoFixture.h"

using namespace platform::dao;
using daotest::fehlerNummer;

namespace {

constexpr int kSeite = 16384;  // the cipher page size of keyed files

// Bytes that differ from offset to offset, so a piece read from the wrong
// place shows.
QByteArray muster(qsizetype n, int saat) {
    QByteArray b(n, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(saat);
    for (qsizetype i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

class DaoBlobs : public ::testing::Test {
protected:
    static constexpr qsizetype kGross = 3 * 1024 * 1024;
    void SetUp() override {
        pfad_ = dir_.filePath(QStringLiteral("daten.dat"));
        Database db = createDatabase(pfad_, daotest::kKennwort);
        TableDef td = db.createTableDef(QStringLiteral("Dokumente"));
        daotest::feld(td, "SuchID", dbLong);
        daotest::feld(td, "Bilder", dbLongBinary);
        daotest::feld(td, "Dateiname", dbText, 255, true);
        db.tableDefs().append(td);
        // The name stands behind the long value in the row, as in the archive.
        const struct {
            int id;
            const char* name;
            qsizetype groesse;
        } zeilen[] = {{5, "b", kGross}, {7, "c", 100}, {6, "a", kGross}};
        for (const auto& z : zeilen) {
            inhalt_ << muster(z.groesse, z.id * 10 + z.name[0]);
            db.execute(QStringLiteral("INSERT INTO Dokumente (SuchID, Bilder, Dateiname) VALUES (?, ?, ?)"),
                       {z.id, inhalt_.back(), QString::fromLatin1(z.name)});
        }
    }
    Database frisch() const { return openDatabase(pfad_, daotest::kKennwort); }
    QTemporaryDir dir_;
    QString pfad_;
    QList<QByteArray> inhalt_;
};

TEST_F(DaoBlobs, KeysOnlyRecordsetsReadNoValuesAtOpenAndEachRowOnceWhenAsked) {
    const qsizetype grossSeiten = kGross / kSeite;
    const struct {
        const char* sql;
        QVariantList params;
        QStringList namen;
    } faelle[] = {
        {"SELECT * FROM Dokumente WHERE SuchID < ?", {7}, {"b", "a"}},
        {"SELECT Bilder, Dateiname FROM Dokumente ORDER BY SuchID DESC", {}, {"c", "a", "b"}},
        {"SELECT SuchID AS S, Bilder, Dateiname FROM Dokumente ORDER BY S", {}, {"b", "a", "c"}},
        {"SELECT D.* FROM Dokumente AS D WHERE D.SuchID > ? ORDER BY D.SuchID DESC", {5}, {"c", "a"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.sql);
        Database db = frisch();
        NurSchluessel nurSchluessel;
        Recordset rs = db.openRecordset(QString::fromLatin1(f.sql), dbOpenSnapshot, f.params);
        EXPECT_LT(detail::seitenGelesen(db), 8);
        QStringList namen;
        for (; !rs.eof(); rs.moveNext()) {
            const QByteArray bytes = rs.value(QStringLiteral("Bilder")).toByteArray();
            const QString name = rs.value(QStringLiteral("Dateiname")).toString();
            namen << name;
            const int i = name == QLatin1String("a") ? 2 : name == QLatin1String("b") ? 0 : 1;
            EXPECT_EQ(bytes, inhalt_[i]) << qPrintable(name);
        }
        EXPECT_EQ(namen, f.namen);
        // Each long value once (and the few pages of the table and its index).
        EXPECT_LT(detail::seitenGelesen(db), 2 * grossSeiten + grossSeiten / 2);
    }
}

TEST_F(DaoBlobs, ABlobReadsOnlyThePartAskedForUntilItsRowChanges) {
    Database db = frisch();
    NurSchluessel nurSchluessel;
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Dokumente WHERE SuchID = ?"), dbOpenSnapshot, {6});
    Blob b = rs.openBlob(QStringLiteral("Bilder"));
    ASSERT_EQ(b.size(), kGross);
    const QByteArray& ganz = inhalt_[2];  // "a"
    const struct { qint64 von, n; } stuecke[] = {{0, 8}, {kSeite - 3, 7}, {40000, 24000}, {kGross - 5, 5}};
    for (const auto& s : stuecke) {
        QByteArray teil(s.n, '\0');
        b.read(s.von, teil.data(), s.n);
        EXPECT_EQ(teil, ganz.mid(s.von, s.n)) << s.von;
    }
    QByteArray eins(1, '\0');
    EXPECT_EQ(fehlerNummer([&] { b.read(kGross, eins.data(), 1); }), err::InvalidArgument);
    // The first pieces took a few pages, not the value's 192.
    Database zweite = frisch();
    {
        NurSchluessel k;
        Recordset r2 = zweite.openRecordset(QStringLiteral("SELECT * FROM Dokumente WHERE SuchID = 5"));
        Blob b2 = r2.openBlob(QStringLiteral("Bilder"));
        QByteArray teil(64 * 1024, '\0');
        b2.read(0, teil.data(), teil.size());
        EXPECT_EQ(teil, inhalt_[0].left(teil.size()));
        EXPECT_LT(detail::seitenGelesen(zweite), 12);
    }
    zweite.close();
    // A change of the row ends the piecewise read; a fresh whole read sees it.
    db.execute(QStringLiteral("UPDATE Dokumente SET Bilder = ? WHERE Dateiname = 'a'"), {QByteArray("neu")});
    EXPECT_EQ(fehlerNummer([&] { b.read(0, eins.data(), 1); }), err::DataChanged);
    b.close();
    EXPECT_FALSE(b.isOpen());
    rs.requery();
    EXPECT_EQ(rs.value(QStringLiteral("Bilder")).toByteArray(), QByteArray("neu"));
    // Only a value of the recordset's own table, on a current row.
    Recordset ausdruck = db.openRecordset(QStringLiteral("SELECT Bilder || '' AS x FROM Dokumente"));
    EXPECT_EQ(fehlerNummer([&] { ausdruck.openBlob(QStringLiteral("x")); }), err::InvalidOperation);
    rs.moveLast();
    rs.moveNext();
    EXPECT_EQ(fehlerNummer([&] { rs.openBlob(QStringLiteral("Bilder")); }), err::NoCurrent);
}

}  // namespace
