// The first minutes of a new user: a program folder fresh from
// belegarium-setup, the login with the first access, the main window.
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "archives/Registrierung.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/profile/Profile.h"
#include "quickarchive/Flinkor.h"
#include "support/TestSupport.h"

namespace {

using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

// The tool-bar buttons from left to right, "Hilfe" apart at the right edge.
const char* const kKnoepfe[] = {"xpButton1", "xpButton17", "xpButton2", "xpButton21", "xpButton3",
                                "xpButton4", "xpButton5",  "xpButton6", "xpButton26"};

QToolButton* knopf(QWidget* mdi, const char* name) { return finde<QToolButton>(mdi, QLatin1String(name)); }

// Pixels of a picture that are neither transparent nor of one colour: a drawn picture has many.
int farbigePixel(const QImage& bild) {
    int n = 0;
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            if (qAlpha(bild.pixel(x, y)) > 128 && bild.pixel(x, y) != bild.pixel(0, 0)) ++n;
    return n;
}

TEST(Erststart, FrischerOrdnerOhneMeldungBisZumTippDesTages) {
    QTemporaryDir tmp, laufzeit;
    const QString ordner = tmp.filePath(QStringLiteral("prog"));
    QProcess setup;
    setup.start(QStringLiteral(BELEGARIUM_SETUP_EXE), {ordner});
    ASSERT_TRUE(setup.waitForFinished(60000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(ordner + QStringLiteral("/Postkorb")).isDir());

    const QByteArray heimVorher = qgetenv("BELEGARIUM_HOME"), laufzeitVorher = qgetenv("XDG_RUNTIME_DIR");
    qputenv("BELEGARIUM_HOME", QFile::encodeName(ordner));
    QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(laufzeit.path()));
    const core::Installation inst = core::ladeInstallation(ordner + QStringLiteral("/Installation.ini"));
    mainwindow::Hauptfenster_anmelden();

    QImage bild;
    {
        testhilfe::UiScript ui;
        ui.dialog(QStringLiteral("frmLogin"), [&](QDialog& d) {
            tippe(&d, QStringLiteral("Text1"), inst.standardbenutzer);
            tippe(&d, QStringLiteral("Text2"), inst.startkennwort);
            klicke(&d, QStringLiteral("xpButton2"));
        });
        // The tip of the day is the first thing the new user is asked about.
        ui.dialog(QStringLiteral("frmTipps"), [&](QDialog& d) {
            EXPECT_TRUE(ui.meldungen().empty());
            auto* mdi = mainwindow::frmMDI_instanz();
            mdi->resize(1024, 700);
            bild = mdi->grab().toImage();
            bild.save(QStringLiteral("/tmp/belegarium-hauptfenster.png"));
            klicke(&d, QStringLiteral("cmdOK"));
        });
        ASSERT_TRUE(core::Programmstart());
        EXPECT_FALSE(ui.offen());
        EXPECT_TRUE(ui.meldungen().empty());
    }
    auto* mdi = mainwindow::frmMDI_instanz();
    EXPECT_EQ(core::globPostkorb, QDir::toNativeSeparators(ordner + QStringLiteral("/Postkorb")));

    // Every button shows a picture above a caption it has room for, and the
    // two "Neue DB" buttons have pictures of their own.
    ASSERT_FALSE(bild.isNull());
    QList<QImage> bilder;
    for (const char* n : kKnoepfe) {
        SCOPED_TRACE(n);
        QToolButton* b = knopf(mdi, n);
        ASSERT_FALSE(b->icon().isNull());
        const QImage ikone = b->icon().pixmap(b->iconSize()).toImage();
        EXPECT_GT(farbigePixel(ikone), 40);
        bilder << ikone;
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 4, b->width());
        // The grab shows the picture on the button too.
        const QRect r(b->mapTo(mdi, QPoint(0, 0)), b->size());
        EXPECT_GT(farbigePixel(bild.copy(r)), 40);
    }
    EXPECT_NE(bilder[0], bilder[1]);
    EXPECT_FALSE(knopf(mdi, "xpButton16")->icon().isNull());

    // Separators after the second "Neue DB", "Erfassen", "Postkorb" and "Scannen".
    QList<int> trenner;
    for (QFrame* f : mdi->findChildren<QFrame*>())
        if (f->frameShape() == QFrame::VLine && f->isVisibleTo(mdi)) trenner << f->x();
    std::sort(trenner.begin(), trenner.end());
    const QList<const char*> danach = {"xpButton17", "xpButton3", "xpButton4", "xpButton6"};
    ASSERT_EQ(trenner.size(), danach.size());
    for (int i = 0; i < danach.size(); ++i) {
        QToolButton* links = knopf(mdi, danach[i]);
        EXPECT_GE(trenner[i], links->x() + links->width() - 1) << danach[i];
        EXPECT_LT(trenner[i], links->x() + links->width() + 12) << danach[i];
    }
    // No button overlaps its neighbour.
    for (size_t i = 1; i < std::size(kKnoepfe); ++i)
        EXPECT_GE(knopf(mdi, kKnoepfe[i])->x(), knopf(mdi, kKnoepfe[i - 1])->x() + knopf(mdi, kKnoepfe[i - 1])->width())
            << kKnoepfe[i];

    core::globProgrammende.globUebergabeNr = 9;
    mainwindow::frmMDI_entladen();
    core::globProgrammende.globUebergabeNr = 0;
    core::Instanz_freigeben();
    qputenv("BELEGARIUM_HOME", heimVorher);
    qputenv("XDG_RUNTIME_DIR", laufzeitVorher);
}

// Flinkor may be the first program a new user starts: on a folder fresh
// from the setup it lists the demo archive and files into it, and the main
// program's first start does not register the demo archive a second time.
TEST(Erststart, FlinkorVorDemHauptprogramm) {
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("prog"));
    QProcess setup;
    setup.start(QStringLiteral(BELEGARIUM_SETUP_EXE), {ordner});
    ASSERT_TRUE(setup.waitForFinished(60000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();

    const QByteArray heimVorher = qgetenv("BELEGARIUM_HOME");
    qputenv("BELEGARIUM_HOME", QFile::encodeName(ordner));
    const core::Installation inst = core::ladeInstallation(ordner + QStringLiteral("/Installation.ini"));
    const auto zeilen = [&](const QString& sql) {
        auto db = platform::dao::openDatabase(sql.contains(QLatin1String("Archivdaten"))
                                                  ? ordner + QStringLiteral("/Demo-Archiv/DEMO-ARCHIV.mdb")
                                                  : ordner + QStringLiteral("/Verwaltung.mdb"),
                                              inst.archivkennwort);
        auto rs = db.openRecordset(sql, platform::dao::dbOpenSnapshot);
        long n = 0;
        for (; !rs.eof(); rs.moveNext()) ++n;
        return n;
    };
    const QString demo = QStringLiteral("SELECT * FROM Datenbanken WHERE Datenbankname = 'DEMO-ARCHIV'");
    const long belege = zeilen(QStringLiteral("SELECT * FROM Archivdaten"));
    const QString dokument = ordner + QStringLiteral("/Temp/Archivdatei.doc");
    QDir().mkpath(QFileInfo(dokument).path());
    testhilfe::schreibe(dokument, "DOC");
    ASSERT_TRUE(platform::profile::WritePrivateProfileString(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"),
                                                             dokument, ordner + QStringLiteral("/Archiv.ini")));
    {
        quickarchive::Flinkor f;
        f.show();
        auto* liste = finde<QComboBox>(&f, QStringLiteral("Combo1"));
        ASSERT_EQ(liste->count(), 1);
        EXPECT_EQ(liste->itemText(0), QStringLiteral("DEMO-ARCHIV"));
        liste->setCurrentIndex(0);
        emit liste->activated(0);
        ASSERT_EQ(f.anzahlText1(), 6);
        f.Text1(1)->setText(QStringLiteral("Flink GmbH"));
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0, QStringLiteral("Erfolgsmeldung"));
        klicke(&f, QStringLiteral("xpButton4"));
        EXPECT_FALSE(ui.offen());
    }
    EXPECT_EQ(zeilen(QStringLiteral("SELECT * FROM Archivdaten")), belege + 1);
    EXPECT_FALSE(QFileInfo::exists(dokument));

    // What the main program's first start does with the registry.
    archives::Demoarchiv_registrieren();
    EXPECT_EQ(zeilen(demo), 1);
    qputenv("BELEGARIUM_HOME", heimVorher);
}

}  // namespace
