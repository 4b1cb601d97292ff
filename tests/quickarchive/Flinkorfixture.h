/*
 * Gives each window test its own installation directory, a fixed clock and a prepared document,
 * and offers helpers that build archives and read them back. SetUp points the Flinkor/Archivdatei
 * setting at a file below inst_ and then creates that file, so a test can construct a Flinkor
 * straight away. Archives come from anlegen, which uses the regular archive creation, or from
 * archivMitFeldern, which builds the tables field by field. Stored records are read back by zeilen
 * through the dao layer and by spalten through the external sqlcipher program. Clock and
 * XDG_DATA_HOME are process-wide, so TearDown resets them.
 */
#pragma once
// The quick-archive window, driven through its controls offscreen: the
// fixture with its archive, document and settings.
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "archives/Testarchiv.h"
#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Info.h"
#include "core/Installation.h"
#include "core/Programmstart.h"
#include "core/Tempdatei.h"
#include "core/Verwaltung.h"
#include "platform/dao/Dao.h"
#include "platform/dao/detail/Impl.h"
#include "platform/profile/Profile.h"
#include "platform/text/Datum.h"
#include "platform/ui/Ui.h"
#include "quickarchive/Flinkor.h"
#include "quickarchive/Schnellablage.h"
#include "support/Betragstexte.h"
#include "support/Datumstexte.h"
#include "support/Geduld.h"
#include "support/Wachhund.h"

namespace flinkortest {

namespace dao = platform::dao;
namespace ui = platform::ui;
using namespace archives;
using quickarchive::Flinkor;
using testarchiv::kKennwort;
using testhilfe::finde;

// GoogleTest constructs a new fixture object per test. inst_ therefore exists before SetUp runs
// and outlives TearDown, and the paths taken from it are valid in both.
class FlinkorTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::text::setzeUhr([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12)); });
        // Without this entry archivDokument() falls back to temp/Archivdatei.doc below
        // QDir::homePath().
        ASSERT_TRUE(platform::profile::WritePrivateProfileString(
            QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"), dokument(), core::archivIni()));
        // The desktop's trash of this test, not the user's.
        if (qEnvironmentVariableIsSet("XDG_DATA_HOME")) datenVorher_ = qgetenv("XDG_DATA_HOME");
        // The old value has to be saved before this line replaces it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(papierkorbBasis()));
        // A start without the prepared document says so at once.
        dokumentAnlegen();
    }
    void TearDown() override {
        platform::text::setzeUhr(nullptr);
        if (datenVorher_)
            qputenv("XDG_DATA_HOME", *datenVorher_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // By the freedesktop rules the home trash is the folder Trash below this directory.
    QString papierkorbBasis() const { return inst_.datei(QStringLiteral("heim/.local/share")); }

    QString dokument() const { return inst_.datei(QStringLiteral("temp/Archivdatei.doc")); }
    QString keinDokument() const {
        return QStringLiteral("Es liegt kein vorbereitetes Dokument vor: Die Datei ") + dokument() +
               QStringLiteral(" wurde nicht gefunden.\r\nEs kann nichts archiviert werden.");
    }
    // The explicit length 12 is needed because the content holds a zero byte: DOC, \0, \xff, a
    // blank and the six letters of "inhalt". Without it QByteArray would stop after DOC.
    void dokumentAnlegen(const QByteArray& inhalt = QByteArray("DOC\0\xff inhalt", 12)) {
        QDir().mkpath(inst_.datei(QStringLiteral("temp")));
        testhilfe::schreibe(dokument(), inhalt);
    }

    // Registers an archive with Text(30), Zahl, Datum, Währung.
    Archivort anlegen(const QString& name, bool extern_ = false, bool mail = false) {
        Archivanlage a;
        a.ort = inst_.datei(QStringLiteral("Archive"));
        QDir().mkpath(a.ort);
        a.name = name;
        a.felder = {{QStringLiteral("Kunde"), QStringLiteral("Text"), 30},
                    {QStringLiteral("Menge"), QStringLiteral("Zahl"), 0},
                    {QStringLiteral("Belegdatum"), QStringLiteral("Datum"), 0},
                    {QStringLiteral("Betrag"), QStringLiteral("Währung"), 0}};
        a.externerSpeicher = extern_;
        a.laufwerk = extern_ ? speicher() : QStringLiteral("/");
        Archiv_anlegen(a, kKennwort, core::verwaltungMdb());
        const QString ordner = archivOrdner(a.ort, name);
        // The mail flag only adds this file to the archive's folder; the returned Archivort is the
        // same with or without it.
        if (mail) testhilfe::schreibe(ordner + QStringLiteral("/MAILDB.TXT"), "x\r\n");
        // The result is composed here and not read from the register. For "Rechnung" without
        // external storage it holds the name RECHNUNG, the kind Normal and an empty storage path.
        return {archivDatei(ordner, name), name.toUpper(),
                extern_ ? QStringLiteral("Extern") : QStringLiteral("Normal"), extern_ ? speicher() : QString(), false};
    }
    QString speicher() const { return inst_.datei(QStringLiteral("Speicher")) + QLatin1Char('/'); }

    // A missing entry and a stored "Nix" give the same result, so a test compares with "Nix" to
    // see that no archive is remembered.
    static QString lastDB() {
        return platform::profile::GetPrivateProfileString(QStringLiteral("Datenbank"), QStringLiteral("LastDB"),
                                                          QStringLiteral("Nix"), core::archivIni());
    }
    // Gives one string per record with eight columns and a bar between them. The column list is
    // fixed, so the archive needs the four fields that anlegen creates. A value without content
    // leaves an empty piece, which keeps the later columns in place.
    static QStringList zeilen(const Archivort& ort) {
        dao::Database db = dao::openDatabase(ort.dbDatei, kKennwort);
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"), dao::dbOpenSnapshot);
        QStringList r;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList z;
            for (const char* f :
                 {"Kunde", "Menge", "Belegdatum", "Betrag", "Notizen", "DocTyp", "Zeitstempel", "DocID"}) {
                const QVariant v = rs.value(QString::fromLatin1(f));
                // Only the date part is shown; a time of day in the value is dropped. Currency is
                // no built-in Qt type and has no constant for typeId(), hence the comparison by
                // QMetaType below.
                if (v.typeId() == QMetaType::QDateTime)
                    z << platform::text::datumText(v.toDate());
                else if (v.metaType() == QMetaType::fromType<platform::text::Currency>())
                    z << platform::text::waehrungText(v.value<platform::text::Currency>());
                else
                    z << v.toString();
            }
            r << z.join(QLatin1Char('|'));
        }
        return r;
    }
    static void waehle(Flinkor& f, const QString& name) {
        auto* c = finde<QComboBox>(&f, QStringLiteral("Combo1"));
        // findText returns -1 for an unknown name. The assertion then leaves this helper only; the
        // calling test runs on unless it checks for fatal failures.
        const int k = c->findText(name);
        ASSERT_GE(k, 0);
        c->setCurrentIndex(k);
        // Qt sends activated only for a choice by the user, not for setCurrentIndex, so the signal
        // is sent by hand to act like a real selection.
        emit c->activated(k);
    }
    struct Feld {
        QString name;
        int typ;
        long size = 0;
    };
    // An archive laid out as the archive creation lays it out, with any field types.
    QString archivMitFeldern(const QString& name, const QList<Feld>& felder,
                             const QString& ort = QStringLiteral("Archive")) {
        // Unlike anlegen, this helper makes no entry in the administration database; it only
        // creates the folder and its two database files.
        const QString ordner = inst_.datei(ort + QLatin1Char('/') + name);
        EXPECT_TRUE(QDir().mkpath(ordner));
        const QString datei = archivDatei(ordner, name);
        {
            // The block ends the life of db and td before the second database is created.
            dao::Database db = dao::createDatabase(datei, kKennwort);
            dao::TableDef td = db.createTableDef(QStringLiteral("Archivdaten"));
            auto feld = [&td](const QString& n, int t, long s = 0, long attr = 0) {
                td.fields().append(Feld_anlegen(td, n, t, s, t == dao::dbText || t == dao::dbMemo, attr));
            };
            // The caller's fields come first and the fixed columns follow, so a field's position
            // in the list is also its position in the table.
            for (const Feld& f : felder) feld(f.name, f.typ, f.size);
            feld(QStringLiteral("Notizen"), dao::dbMemo);
            feld(QStringLiteral("DocID"), dao::dbLong, 0, dao::dbAutoIncrField);
            feld(QStringLiteral("Blattzahl"), dao::dbInteger);
            feld(QStringLiteral("DocTyp"), dao::dbText, 10);
            feld(QStringLiteral("Zeitstempel"), dao::dbText, 20);
            feld(QStringLiteral("Benutzer"), dao::dbText, 50);
            feld(QStringLiteral("Volltext"), dao::dbMemo);
            db.tableDefs().append(td);
        }
        dao::Database d = dao::createDatabase(ordner + QStringLiteral("/DATEN.DAT"), kKennwort);
        dao::TableDef td = d.createTableDef(QStringLiteral("Dokumente"));
        td.fields().append(Feld_anlegen(td, QStringLiteral("SuchID"), dao::dbLong));
        td.fields().append(Feld_anlegen(td, QStringLiteral("Bilder"), dao::dbMemo, 0, true));
        td.fields().append(Feld_anlegen(td, QStringLiteral("Dateiname"), dao::dbText, 200, true));
        d.tableDefs().append(td);
        return datei;
    }
    // The columns of every record as the sqlcipher shell prints them (quote()).
    static QStringList spalten(const QString& datei, const QStringList& namen) {
        QStringList q;
        // quote() prints SQL literals, which keeps storage types apart: the text 5 appears as '5',
        // the number as 5 and a missing value as NULL. The brackets allow column names with
        // blanks.
        for (const QString& n : namen) q << QStringLiteral("quote([%1])").arg(n);
        QString kennwort = kKennwort;
        // The password goes into an SQL literal, where a single quote has to be doubled.
        kennwort.replace(QLatin1Char('\''), QStringLiteral("''"));
        QProcess p;
        p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), QStringLiteral("-noheader"),
                                              QStringLiteral("-separator"), QStringLiteral("|"), datei});
        // ASSERT macros need a void function, so a failed start is only recorded here.
        EXPECT_TRUE(p.waitForStarted());
        // SQLCipher needs the key before the first access to the data, and the page size must
        // match the one the file was written with; otherwise the SELECT cannot read it.
        p.write((QStringLiteral("PRAGMA key = '") + kennwort +
                 QStringLiteral("';\nPRAGMA cipher_page_size = 16384;\n") + QStringLiteral("SELECT ") +
                 q.join(QStringLiteral(", ")) + QStringLiteral(" FROM Archivdaten;\n"))
                    .toUtf8());
        // The end of input makes the shell quit; without it waitForFinished would run into its
        // time limit.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(testhilfe::kLangeWarten));
        QStringList r = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.removeAll(QStringLiteral("ok"));
        return r;
    }
    // The field boxes count from 1: with Kunde and Menge as the first fields, Text1(1) belongs to
    // Kunde and Text1(2) to Menge.
    static QLineEdit* box(Flinkor& f, int i) { return finde<QLineEdit>(&f, QStringLiteral("Text1(%1)").arg(i)); }
    static QString comboText(Flinkor& f) { return finde<QComboBox>(&f, QStringLiteral("Combo1"))->currentText(); }

    testarchiv::Installation inst_;
    // No value means the variable was not set before the test, which differs from set but empty:
    // TearDown removes it in the first case and restores the empty value in the second.
    std::optional<QByteArray> datenVorher_;
};

}  // namespace flinkortest
