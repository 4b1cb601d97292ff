// The copy that burning stages while another program (a real child process)
// files one record after the other into the archive: the image holds an
// archive that passes the engine's check, with every record committed
// before the copy and no half of a later one.
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "archives/Archivformat.h"
#include "core/Einrichtung.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "mainwindow/Brennen.h"
#include "platform/dao/Dao.h"
#include "platform/shell/CdBrennen.h"
#include "platform/text/Error.h"
#include "support/Archivkind.h"
#include "support/TestSupport.h"

namespace dao = platform::dao;

namespace {

TEST(BrennenMehrplatz, DieKopieNebenEinemSchreiberIstGanzUndVollstaendig) {
    testhilfe::Programmordner ordner;
    ASSERT_EQ(core::Programmordner_einrichten(ordner.pfad()).ergebnis, core::Einrichtungsergebnis::Eingerichtet);
    const QString kennwort = core::archivkennwort();
    archives::Archivanlage a;
    a.ort = ordner.datei(QStringLiteral("Archive"));
    a.name = QStringLiteral("Laufend");
    a.felder = {{QStringLiteral("Betreff"), QStringLiteral("Text"), 60}};
    ASSERT_TRUE(QDir().mkpath(a.ort));
    archives::Archiv_anlegen(a, kennwort, core::verwaltungMdb());
    const QString quelle = archives::archivOrdner(a.ort, a.name);
    const QString datei = archives::archivDatei(quelle, a.name);

    testhilfe::Archivkind k({QStringLiteral("einzeln"), datei, QStringLiteral("100000")}, kennwort);
    ASSERT_FALSE(k.warteAuf(QStringLiteral("ok ")).isEmpty());
    const QString ziel = ordner.datei(QStringLiteral("Brennbereich/LAUFEND"));
    ASSERT_TRUE(QDir().mkpath(ziel));
    QList<long> vorDerKopie;
    bool kopiert = false;
    // However long a busy machine takes to leave a gap between two filings.
    while (!kopiert) {
        try {
            dao::Alleinzugriff allein(mainwindow::Archivdatenbanken(quelle));
            vorDerKopie = k.ids();  // all of them committed: nobody writes now
            mainwindow::Archiv_kopieren(quelle, ziel, kennwort, allein);
            kopiert = true;
        } catch (const platform::Error& e) {
            ASSERT_EQ(e.number(), dao::err::FileInUse) << qPrintable(e.description());
        }
    }
    k.toeten();
    const QList<long> alle = k.ids();
    const QString abbild = ordner.datei(QStringLiteral("laufend.iso"));
    platform::shell::abbildSchreiben(ordner.datei(QStringLiteral("Brennbereich")), abbild, QStringLiteral("LAUFEND"));
    const QString zurueck = ordner.datei(QStringLiteral("zurueck"));
    QProcess x;
    x.start(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                                        abbild, QStringLiteral("-extract"), QStringLiteral("/"), zurueck});
    ASSERT_TRUE(x.waitForFinished(60000));
    ASSERT_EQ(x.exitCode(), 0);

    const QString kopie = zurueck + QStringLiteral("/LAUFEND");
    EXPECT_TRUE(QDir(kopie)
                    .entryList({QStringLiteral("*-journal"), QStringLiteral("*-mj*"), QStringLiteral(".*-sperre")},
                               QDir::Files | QDir::Hidden)
                    .isEmpty());
    // Read from the disc as it is: no journal, nothing written beside it.
    dao::OpenOptions o;
    o.readOnly = true;
    dao::Database db = dao::openDatabase(kopie + QStringLiteral("/LAUFEND.mdb"), kennwort, o);
    db.attach(kopie + QStringLiteral("/DATEN.DAT"), QStringLiteral("daten"));
    for (const QString& s : {QStringLiteral("main"), QStringLiteral("daten")}) {
        dao::Recordset c = db.openRecordset(QStringLiteral("PRAGMA %1.integrity_check").arg(s), dao::dbOpenSnapshot);
        EXPECT_EQ(c.value(0).toString(), QStringLiteral("ok")) << qPrintable(s);
    }
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT a.DocID, (SELECT Count(*) FROM daten.Dokumente AS d WHERE d.SuchID = a.DocID) "
                       "FROM Archivdaten AS a ORDER BY a.DocID"),
        dao::dbOpenSnapshot);
    QList<long> da;
    for (; !rs.eof(); rs.moveNext()) {
        da << static_cast<long>(rs.value(0).toLongLong());
        EXPECT_EQ(rs.value(1).toInt(), 2) << da.last();
    }
    for (long id : vorDerKopie) EXPECT_TRUE(da.contains(id)) << id;
    // Exactly what was committed up to the copy: every save the writer
    // reported up to the copy's last record, and nothing it did not report.
    ASSERT_FALSE(da.isEmpty());
    QList<long> bisDahin;
    for (long id : alle)
        if (id <= da.last()) bisDahin << id;
    EXPECT_EQ(da, bisDahin);
}

}  // namespace
