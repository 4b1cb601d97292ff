// One transaction over the archive database and its attached document store.
#include <gtest/gtest.h>

#include "DaoFixture.h"

using namespace platform::dao;
using daotest::kKennwort;

namespace {

// Gives each test an archive with one record and a store file with an empty page table, both under
// the same password and both closed again before the test body runs.
class DaoAttachedStore : public ::testing::Test {
protected:
    void SetUp() override {
        archiv_ = dir_.filePath(QStringLiteral("ARCHIV.mdb"));
        daten_ = dir_.filePath(QStringLiteral("DATEN.DAT"));
        {
            Database db = createDatabase(archiv_, kKennwort);
            daotest::tabelleMitNamen(db, QStringLiteral("Archivdaten"), {QStringLiteral("alt")});
        }
        Database d = createDatabase(daten_, kKennwort);
        TableDef td = d.createTableDef(QStringLiteral("Dokumente"));
        td.fields().append(td.createField(QStringLiteral("SuchID"), dbLong));
        // Eight characters is the limit the failure test relies on: "1.TIF" has 5 and fits, "viel
        // zu lang.TIF" has 16 and does not.
        td.fields().append(td.createField(QStringLiteral("Dateiname"), dbText, 8));
        d.tableDefs().append(td);
    }
    // Writes a record and two page rows; the second page fails when its
    // name is too long.
    static void save(Database& db, const QString& secondName) {
        Recordset rec = db.openRecordset(QStringLiteral("Archivdaten"));
        rec.addNew();
        rec.setValue(QStringLiteral("Name"), QStringLiteral("neu"));
        rec.update();
        // The new record's number links the pages to it. The fixture's "alt" is record 1, so "neu"
        // becomes 2, the number the commit test searches for.
        const int docId = static_cast<int>(rec.lastModified());
        // The prefix is the name given to attach(), so callers must have attached the store as
        // "daten" first.
        Recordset pages = db.openRecordset(QStringLiteral("daten.Dokumente"));
        for (const QString& name : {QStringLiteral("1.TIF"), secondName}) {
            pages.addNew();
            pages.setValue(QStringLiteral("SuchID"), docId);
            pages.setValue(QStringLiteral("Dateiname"), name);
            pages.update();
        }
    }
    QTemporaryDir dir_;
    QString archiv_, daten_;
};

// The save fails at the second page, when the archive record and the first page are already
// written within the transaction. The rollback has to take back both, in two files.
TEST_F(DaoAttachedStore, FailureHalfWayLeavesBothFilesAsTheyWere) {
    const QByteArray a = daotest::hashOf(archiv_), d = daotest::hashOf(daten_);
    {
        Database db = openDatabase(archiv_, kKennwort);
        db.attach(daten_, QStringLiteral("daten"));
        db.beginTrans();
        EXPECT_EQ(daotest::fehlerNummer([&] { save(db, QStringLiteral("viel zu lang.TIF")); }), err::FieldTooSmall);
        db.rollback();
    }
    // Compared only after the block has closed the database, so that nothing pending can hide a
    // difference.
    EXPECT_EQ(daotest::hashOf(archiv_), a);
    EXPECT_EQ(daotest::hashOf(daten_), d);
    // No journal or other side file may stay behind either.
    EXPECT_EQ(daotest::entries(dir_.path()), (QStringList{QStringLiteral("ARCHIV.mdb"), QStringLiteral("DATEN.DAT")}));
}

TEST_F(DaoAttachedStore, CommitWritesBothFiles) {
    {
        Database db = openDatabase(archiv_, kKennwort, {.owner = this});
        db.attach(daten_, QStringLiteral("daten"));
        EXPECT_TRUE(isOpenElsewhere(daten_, nullptr));  // held through the attachment
        // The owner given for the archive also counts for the attached file, so its own hold is
        // not reported as foreign.
        EXPECT_FALSE(isOpenElsewhere(daten_, this));
        db.beginTrans();
        save(db, QStringLiteral("2.TIF"));
        db.commitTrans();
    }
    // The store is opened on its own here, which shows that the pages really lie in that file and
    // not in the archive.
    Database d = openDatabase(daten_, kKennwort);
    EXPECT_EQ(daotest::column(d.openRecordset(QStringLiteral("SELECT * FROM Dokumente WHERE SuchID = 2")),
                              QStringLiteral("Dateiname")),
              (QStringList{QStringLiteral("1.TIF"), QStringLiteral("2.TIF")}));
    // "alt" from the fixture and "neu" from save().
    EXPECT_EQ(openDatabase(archiv_, kKennwort).tableDefs()[QStringLiteral("Archivdaten")].recordCount(), 2);
}

TEST_F(DaoAttachedStore, AttachingNeedsTheSameKey) {
    const QString fremd = dir_.filePath(QStringLiteral("FREMD.DAT"));
    createDatabase(fremd, QStringLiteral("anderes"));
    Database db = openDatabase(archiv_, kKennwort);
    // attach() takes no password of its own, so a file created with a different one is refused.
    EXPECT_EQ(daotest::fehlerNummer([&] { db.attach(fremd, QStringLiteral("fremd")); }), err::NotValidPassword);
    EXPECT_EQ(
        daotest::fehlerNummer([&] { db.attach(dir_.filePath(QStringLiteral("fehlt.dat")), QStringLiteral("x")); }),
        err::FileNotFound);
}

}  // namespace
