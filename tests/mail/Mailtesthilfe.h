/*
 * Builds the surroundings that the mail tests share: a temporary installation, a mail store in it
 * written by an external script, and on request an archive filled from that store. The constructor
 * writes the store, registers it with the program and takes a snapshot of its files. After that
 * archiv creates an archive and points the program's globals at it, and posteingangUebernehmen and
 * mails work on whatever those globals name, so archiv or waehlen has to come first.
 */
#pragma once
// A program folder with a mail store written by Python's email package and
// a mail archive "Post" in it, chosen as the current archive.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include "../archives/Testarchiv.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Programmordner.h"
#include "mail/Mailarchiv.h"
#include "mail/Uebernahme.h"
#include "platform/dao/Dao.h"
#include "platform/mailstore/MailStore.h"
#include "support/Geduld.h"

namespace mailtest {

// Maps each file's path relative to the root to its contents, so two snapshots are equal only if
// names and bytes agree. Hidden files count too; empty folders do not show up.
inline QMap<QString, QByteArray> bestand(const QString& wurzel) {
    QMap<QString, QByteArray> m;
    for (QDirIterator it(wurzel, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString p = it.next();
        m.insert(QDir(wurzel).relativeFilePath(p), testhilfe::lies(p));
    }
    return m;
}

// Writes the store of mail shapes ("formen" of the fixture script) at `wurzel`.
inline void formenSchreiben(const QString& wurzel) {
    QProcess py;
    // MAIL_FIXTURE is a macro from the build that holds the script's path. The third argument
    // selects the other set of mails; the constructor below leaves it out.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MAIL_FIXTURE), wurzel, QStringLiteral("formen")});
    EXPECT_TRUE(py.waitForFinished(testhilfe::kLangeWarten));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
}

// Members are public because tests and derived environments read paths and the snapshot directly.
class Umgebung : public testarchiv::Installation {
public:
    explicit Umgebung(bool mitVerwaltung = true) : testarchiv::Installation(mitVerwaltung) {
        wurzel = datei(QStringLiteral("Maildir"));
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MAIL_FIXTURE), wurzel});
        // Failures here are recorded and the constructor goes on, since gtest's ASSERT macros
        // return from the function and cannot be used in a constructor.
        EXPECT_TRUE(py.waitForFinished(testhilfe::kLangeWarten));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        // Makes this store the one the program itself finds, as the contacts picker needs it.
        core::Mailspeicher_speichern(wurzel);
        // Taken after the script has ended; it is the reference for tests proving that reading
        // leaves the store alone.
        vorher = bestand(wurzel);
        EXPECT_EQ(vorher.size(), 5);
    }

    // Creates the archive Post and makes it the current archive.
    void archiv(bool extern_, long maximalSize = 0) {
        mail::Mailanlage a;
        a.ort = pfad();
        a.name = QStringLiteral("Post");
        a.maximalSize = maximalSize;
        a.externerSpeicher = extern_;
        if (extern_) {
            // The external storage folder is made before the archive that refers to it, and its
            // path is handed over with a closing slash.
            QDir().mkpath(datei(QStringLiteral("Ablage")));
            a.laufwerk = datei(QStringLiteral("Ablage")) + QLatin1Char('/');
        }
        mail::Mailarchiv_anlegen(a, testarchiv::kKennwort, core::verwaltungMdb());
        waehlen(extern_);
    }
    // Sets the globals as if the user had chosen the archive; nothing is created or opened. With
    // external storage the type becomes "MailExtern" and the storage path is set, otherwise the
    // path is emptied so that none is left from before.
    void waehlen(bool extern_) {
        core::globDBDatei = datei(QStringLiteral("Post/POST.mdb"));
        core::globDBName = QStringLiteral("POST");
        core::globDatenbanktyp = extern_ ? QStringLiteral("MailExtern") : QStringLiteral("Mail");
        core::globAblageLaufwerk = extern_ ? datei(QStringLiteral("Ablage")) + QLatin1Char('/') : QString();
        core::globSchreibgeschuetzt = false;
    }

    // The store's inbox into the current archive; mails taken over before
    // are passed over.
    void posteingangUebernehmen() {
        const platform::mailstore::MailStore store(wurzel);
        mail::Uebernahmeauftrag a;
        a.tempOrdner = core::tempOrdner();
        // The target comes from the globals, so a test that switches the archive before this call
        // fills the other one.
        mail::Mails_uebernehmen(store.GetDefaultFolder(platform::mailstore::olFolderInbox),
                                {core::globDBDatei, core::globDBName, core::globDatenbanktyp, core::globAblageLaufwerk},
                                a, testarchiv::kKennwort);
    }

    // Archivdaten rows in stored order.
    QList<QVariantMap> mails() const {
        namespace dao = platform::dao;
        dao::Database db = dao::openDatabase(core::globDBDatei, testarchiv::kKennwort);
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"), dao::dbOpenSnapshot);
        QList<QVariantMap> r;
        while (!rs.eof()) {
            QVariantMap m;
            // Rows are keyed by field name, the shape in which the viewers' row sources hand them
            // on.
            for (int i = 0; i < rs.fields().count(); ++i) m.insert(rs.fields()[i].name(), rs.value(i));
            r << m;
            rs.moveNext();
        }
        return r;
    }
    QVariantMap mailMitBetreff(const QString& betreff) const {
        // The first mail with exactly this subject wins; if there is none, the result is an empty
        // map, whose ID reads as 0.
        for (const QVariantMap& m : mails())
            if (m.value(QStringLiteral("Betreff")).toString() == betreff) return m;
        return {};
    }

    QString wurzel;
    QMap<QString, QByteArray> vorher;
};

}  // namespace mailtest
