// The desktop's menu: scripts/menue, on a program folder fresh from
// belegarium-setup, gives Belegarium and Flinkor an entry each that the
// desktop's own checker passes, with their pictures in the user's icon theme,
// started on that folder as scripts/run starts them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString ausfuehren(const QString& programm, const QStringList& args, const QProcessEnvironment& umgebung,
                   int* rc = nullptr) {
    QProcess p;
    p.setProcessEnvironment(umgebung);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << programm.toStdString();
    if (rc) *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The value of a key of the [Desktop Entry] group, read as the bytes stand.
QString schluessel(const QByteArray& datei, const char* key) {
    for (const QByteArray& zeile : datei.split('\n'))
        if (zeile.startsWith(QByteArray(key) + '=')) return QString::fromUtf8(zeile.mid(qstrlen(key) + 1));
    return {};
}

TEST(Menueeintrag, BeideProgrammeImMenueDesBenutzers) {
    const QString pruefer = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(pruefer.isEmpty()) << "desktop-file-validate fehlt (scripts/setup installiert desktop-file-utils)";
    // A program folder and a user data folder whose paths hold a blank.
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("mein programm"));
    const QString daten = tmp.filePath(QStringLiteral("daten home"));
    ASSERT_TRUE(QDir().mkpath(ordner));
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("XDG_DATA_HOME"), daten);
    int rc = -1;
    const QString setup = ausfuehren(QStringLiteral(BELEGARIUM_SETUP_EXE), {ordner}, umgebung, &rc);
    ASSERT_EQ(rc, 0) << setup.toStdString();
    const QString build =
        QFileInfo(QStringLiteral(BELEGARIUM_EXE)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
    const QString menue = ausfuehren(
        QStringLiteral("bash"), {QStringLiteral(BELEGARIUM_QUELLEN "/scripts/menue"), ordner, build}, umgebung, &rc);
    ASSERT_EQ(rc, 0) << menue.toStdString();

    const struct {
        const char* datei;
        const char* name;
        QString programm;
    } faelle[] = {{"belegarium.desktop", "Belegarium", QStringLiteral(BELEGARIUM_EXE)},
                  {"flinkor.desktop", "Flinkor", QStringLiteral(FLINKOR_EXE)}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei);
        const QString pfad = daten + QStringLiteral("/applications/") + QLatin1String(f.datei);
        const QString befund = ausfuehren(pruefer, {pfad}, umgebung, &rc);
        EXPECT_EQ(rc, 0) << befund.toStdString();
        EXPECT_EQ(befund.trimmed(), QString());
        QFile d(pfad);
        ASSERT_TRUE(d.open(QIODevice::ReadOnly));
        const QByteArray inhalt = d.readAll();
        EXPECT_EQ(schluessel(inhalt, "Name"), QLatin1String(f.name));
        EXPECT_EQ(schluessel(inhalt, "Type"), QStringLiteral("Application"));
        // The program with the program folder, each a quoted argument.
        const QString programm = QFileInfo(f.programm).canonicalFilePath();
        EXPECT_EQ(schluessel(inhalt, "Exec"), QStringLiteral("env \"BELEGARIUM_HOME=") +
                                                  QFileInfo(ordner).canonicalFilePath() + QStringLiteral("\" \"") +
                                                  programm + QLatin1Char('"'));
        EXPECT_EQ(schluessel(inhalt, "TryExec"), programm);
        EXPECT_TRUE(QFileInfo(programm).isExecutable());
        // Its picture in the user's hicolor theme, a real PNG of 128 pixels.
        const QString symbol = schluessel(inhalt, "Icon");
        const QString bild = daten + QStringLiteral("/icons/hicolor/128x128/apps/") + symbol + QStringLiteral(".png");
        const QImage b(bild, "PNG");
        ASSERT_FALSE(b.isNull()) << bild.toStdString();
        EXPECT_EQ(b.size(), QSize(128, 128));
        EXPECT_GT(b.pixelColor(64, 64).alpha(), 0);
    }
    // Nothing written outside the user's data folder and the program folder.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"daten home", "mein programm"}));
}

}  // namespace
