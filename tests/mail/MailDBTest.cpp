/*
 * Tests the dialog that creates a mail archive, and the functions for its size limit and paths.
 * Most tests build a fresh Installation, fill in the dialog by object name, script the message
 * they expect and click; then they look at what is left on disk, in the tables and in the
 * registry. The failure cases matter as much as the success: a refused or cancelled attempt must
 * leave no folder and no registration. Where no folder is selected, the archive goes into the
 * program folder, which is why those tests look for "Post" directly in the installation.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "../archives/Testarchiv.h"
#include "archives/Registrierung.h"
#include "core/Programmordner.h"
#include "core/Session.h"
#include "core/Verwaltung.h"
#include "mail/MailDB.h"
#include "mail/Mailarchiv.h"
#include "platform/dao/Dao.h"
#include "platform/ui/Ui.h"
#include "support/Vorschlagsordner.h"

namespace dao = platform::dao;
using namespace platform::ui;
using testarchiv::kKennwort;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::lies;
using testhilfe::tippe;

namespace {

// Callers pass the name in capitals, as the dialog reports it even when it was typed as "Post".
QString erfolg(const QString& name) {
    return QStringLiteral("Die Datenbank > ") + name +
           QStringLiteral(" < wurde erfolgreich angelegt und im System registriert.");
}

// Turns a table's structure into comparable text, one entry per field in table order: name and
// type, then the size for text fields only, then "auto" for a counter. A text field of 255
// characters reads "Absender:10:255", the counter "ID:4:auto". Comparing the lists therefore also
// catches a field that was moved, added or dropped.
QStringList felder(const QString& datei, const QString& tabelle) {
    dao::Database db = dao::openDatabase(datei, kKennwort);
    const dao::Fields fs = db.tableDefs()[tabelle].fields();
    QStringList r;
    for (int i = 0; i < fs.count(); ++i) {
        const dao::Field f = fs[i];
        QString s = f.name() + QLatin1Char(':') + QString::number(f.type());
        if (f.type() == dao::dbText) s += QLatin1Char(':') + QString::number(f.size());
        // The attributes are a bit mask, so the counter bit is tested on its own and others may be
        // set beside it.
        if (f.attributes() & dao::dbAutoIncrField) s += QStringLiteral(":auto");
        r << s;
    }
    return r;
}

}  // namespace

TEST(MailDBTest, GroesseNachOption) {
    struct Fall {
        int option;
        QString text;
        long erwartet;
    };
    // Options 2 and 3 stand for fixed sizes and ignore the text: "5" with option 2 still gives
    // 700000. Option 0 takes the whole number at the start of the text times 1000, so "12abc"
    // gives 12000, "7.9" gives 7000 and an empty text 0.
    const Fall faelle[] = {{1, QStringLiteral("640"), 640000},
                           {2, QStringLiteral("5"), 700000},
                           {3, QString(), 1000000},
                           {0, QStringLiteral("1500"), 1500000},
                           {0, QString(), 0},
                           {0, QStringLiteral("12abc"), 12000},
                           {0, QStringLiteral("7.9"), 7000}};
    for (const Fall& f : faelle)
        EXPECT_EQ(mail::Groesse_berechnen(f.option, f.text), f.erwartet) << f.option << " " << f.text.toStdString();
}

// Through the dialog, with and without an external store: files, tables,
// marker, registration, and what the chooser's registration reads back.
TEST(MailDBTest, LegtArchivAnUndRegistriertEs) {
    // A new installation for each pass keeps the registry at exactly one entry, which the
    // comparison further down relies on.
    for (const bool extern_ : {false, true}) {
        testarchiv::Installation inst;
        const QString ort = inst.datei(QStringLiteral("Archive"));
        const QString ablage = inst.datei(QStringLiteral("Speicher"));
        ASSERT_TRUE(QDir().mkpath(ort));
        ASSERT_TRUE(QDir().mkpath(ablage));
        testhilfe::UiScript ui;
        ui.meldung(erfolg(QStringLiteral("POST")), 0, QStringLiteral("Erfolgsmeldung"), vbInformation);

        mail::MailDB dlg;
        dlg.show();
        // What the dialog proposes before anything is touched: the program folder as the place,
        // Option6 for the size and no external store, whose field stays hidden until Check1 is
        // ticked.
        EXPECT_EQ(finde<QPlainTextEdit>(&dlg, QStringLiteral("Text2"))->toPlainText(), core::programmordner());
        EXPECT_TRUE(finde<QRadioButton>(&dlg, QStringLiteral("Option6"))->isChecked());
        EXPECT_FALSE(finde<QComboBox>(&dlg, QStringLiteral("Drive1"))->isVisible());
        tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Post"));
        dlg.setSelectedPath(ort);
        if (extern_) {
            // Option1 makes the typed size count: 1500 becomes 1500000. The pass without an
            // external store leaves Option6 alone and has to end up with 700000.
            klicke(&dlg, QStringLiteral("Option1"));
            tippe(&dlg, QStringLiteral("Text3"), QStringLiteral("1500"));
            klicke(&dlg, QStringLiteral("Check1"));
            auto* d = finde<QComboBox>(&dlg, QStringLiteral("Drive1"));
            EXPECT_TRUE(d->isVisible());
            d->setEditText(ablage);
        }
        klicke(&dlg, QStringLiteral("xpButton1"));
        EXPECT_EQ(dlg.result(), QDialog::Accepted);

        // The folder keeps the spelling that was typed, while the two database files in it are
        // named in capitals.
        const QString ordner = ort + QStringLiteral("/Post");
        EXPECT_TRUE(QFileInfo(ordner + QStringLiteral("/POST.mdb")).isFile());
        EXPECT_TRUE(QFileInfo(ordner + QStringLiteral("/POST.DAT")).isFile());
        // Compared as bytes, because the file holds the umlaut as the single byte F6 and not as
        // UTF-8. The escape ends before the "s" only because that is no hex digit; a letter from a
        // to f in that place would be read as part of it.
        QByteArray marker = "Diese Datenbank ist ein Mailarchiv.\r\nDiese Textdatei darf nicht gel\xF6scht werden!\r\n";
        // With an external store its root comes first, on a line of its own and with a slash at
        // the end that was not typed.
        if (extern_) marker.prepend((ablage + QStringLiteral("/\r\n")).toUtf8());
        EXPECT_EQ(lies(ordner + QStringLiteral("/MAILDB.TXT")), marker);
        const QString typ = extern_ ? QStringLiteral("MailExtern") : QStringLiteral("Mail");
        // An entry consists of folder, name and type, separated by bars.
        EXPECT_EQ(testarchiv::registry(), QStringList{ordner + QStringLiteral("|POST|") + typ});
        EXPECT_EQ(archives::Archivart_ermitteln(ordner), typ);
        EXPECT_TRUE(archives::istArchivdatenbank(ordner + QStringLiteral("/POST.mdb"), kKennwort));

        EXPECT_EQ(felder(ordner + QStringLiteral("/POST.mdb"), QStringLiteral("Archivdaten")),
                  (QStringList{"Absender:10:255", "AbsenderAdresse:10:255", QStringLiteral("Empfänger:10:255"),
                               QStringLiteral("EmpfängerAdresse:10:255"), "CC:10:255", "Datum:8", "Uhrzeit:10:10",
                               "Gesendet:10:20", "Betreff:10:255", "MailTyp:10:20", "InOut:10:10", "ID:4:auto",
                               "Anlagen:4", "Mailinhalt:12"}));
        // Attachments have their own table in the second database file, which opens with the same
        // password.
        EXPECT_EQ(felder(ordner + QStringLiteral("/POST.DAT"), QStringLiteral("Anhang")),
                  (QStringList{"AID:4", "AName:10:100", "AInhalt:12"}));
        dao::Database db = dao::openDatabase(ordner + QStringLiteral("/POST.mdb"), kKennwort);
        EXPECT_FALSE(db.tableDefs().contains(QStringLiteral("Annotationen")));
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Verwaltung"), dao::dbOpenSnapshot);
        // The limit and the current size live in a single row, and a new archive starts with a
        // current size of 0.
        ASSERT_EQ(rs.recordCount(), 1);
        EXPECT_EQ(rs.value(QStringLiteral("MaximalSize")).toLongLong(), extern_ ? 1500000 : 700000);
        EXPECT_EQ(rs.value(QStringLiteral("ActualSize")).toLongLong(), 0);
        EXPECT_EQ(rs.fields().count(), 2);
    }
}

// Refusals and failures leave nothing behind and register nothing.
TEST(MailDBTest, FehlerHinterlassenNichts) {
    // All cases share one installation, and the folders are looked at after the last of them, so
    // anything left behind by any case shows up.
    testarchiv::Installation inst;
    const QString ort = inst.datei(QStringLiteral("Archive"));
    ASSERT_TRUE(QDir().mkpath(ort + QStringLiteral("/Belegt")));
    // A file that is not the archive's, in a folder with the name asked for. It has to survive:
    // cleaning up after the failure must not reach into a folder that was there before.
    testhilfe::schreibe(ort + QStringLiteral("/Belegt/fremd.txt"), "fremd");
    struct Fall {
        QString name;
        QString meldung;
        QString titel;
    };
    const Fall faelle[] = {
        {QString(), QStringLiteral("Bitte einen Datenbanknamen eingeben."), QStringLiteral("Fehler")},
        {QStringLiteral("../Post"), QStringLiteral("Steuerzeichen"), QStringLiteral("Fehler")},
        {QStringLiteral("Belegt"),
         QStringLiteral("Beim Anlegen der Datenbank ist ein Fehler aufgetreten.\r\nBitte "
                        "legen Sie die Datenbank erneut an."),
         QStringLiteral("Fehler: Fehler beim Zugriff auf Pfad/Datei")},
    };
    for (const Fall& f : faelle) {
        testhilfe::UiScript ui;
        ui.meldung(f.meldung, 0, f.titel);
        mail::MailDB dlg;
        dlg.show();
        tippe(&dlg, QStringLiteral("Text1"), f.name);
        dlg.setSelectedPath(ort);
        klicke(&dlg, QStringLiteral("xpButton1"));
        // After a refusal the dialog stays open, so the entry can be corrected and tried again.
        EXPECT_TRUE(dlg.isVisible()) << f.name.toStdString();
    }
    EXPECT_EQ(QDir(ort).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Belegt"});
    EXPECT_EQ(QDir(ort + QStringLiteral("/Belegt")).entryList(QDir::Files), QStringList{"fremd.txt"});
    // From the chosen folder "Archive", the name "../Post" would lead to a "Post" beside it, so
    // that place is checked separately.
    EXPECT_EQ(QDir(inst.pfad()).entryList({QStringLiteral("Post")}, QDir::Dirs), QStringList{});
    EXPECT_TRUE(testarchiv::registry().isEmpty());
}

TEST(MailDBTest, OhneVerwaltungBleibtKeinOrdner) {
    // Built with false, the installation lacks the administration database in which a new archive
    // is registered. Creation cannot be completed, and the folder must not remain.
    testarchiv::Installation inst(false);
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Beim Anlegen der Datenbank ist ein Fehler aufgetreten."), 0, std::nullopt, vbCritical);
    mail::MailDB dlg;
    dlg.show();
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Post"));
    klicke(&dlg, QStringLiteral("xpButton1"));
    EXPECT_FALSE(QFileInfo::exists(inst.datei(QStringLiteral("Post"))));
}

TEST(MailDBTest, GroessenfeldNimmtNurZiffern) {
    testarchiv::Installation inst;
    mail::MailDB dlg;
    dlg.show();
    auto* t3 = finde<QLineEdit>(&dlg, QStringLiteral("Text3"));
    t3->clear();
    // Letters, signs and blanks are dropped one by one while the digits around them are kept.
    QTest::keyClicks(t3, QStringLiteral("1a2-,3 x4"));
    EXPECT_EQ(t3->text(), QStringLiteral("1234"));
    // The filter must let editing keys through as well, not just digits.
    QTest::keyClick(t3, Qt::Key_Backspace);
    EXPECT_EQ(t3->text(), QStringLiteral("123"));
    // The field holds six digits: after "123" the keys 4, 5 and 6 still fit and 7 is dropped. The
    // largest size that can be typed is thus 999999, which makes 999999000 after the factor of
    // 1000 and still fits a 32-bit long.
    QTest::keyClicks(t3, QStringLiteral("4567"));
    EXPECT_EQ(t3->text(), QStringLiteral("123456"));
}

// The name is filled in first, so that leaving by the cancel button is the only reason why nothing
// is created.
TEST(MailDBTest, AbbruchLegtNichtsAn) {
    testarchiv::Installation inst;
    mail::MailDB dlg;
    dlg.show();
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Post"));
    klicke(&dlg, QStringLiteral("xpButton3"));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(QFileInfo::exists(inst.datei(QStringLiteral("Post"))));
    EXPECT_TRUE(testarchiv::registry().isEmpty());
}

// The folder tree opens at the proposed folder (the program folder) as the
// document archive's does: its branch unfolded and the folder chosen in
// view, also once the folders beside it have been read (a hundred before
// it), not at the root.
TEST(MailDBTest, OrdnerbaumOeffnetAmVorgeschlagenenOrdner) {
    testarchiv::Installation inst;
    testhilfe::Vorschlagsordner o;
    // The folders have to exist before the dialog is built. The macro is needed because a failed
    // ASSERT inside the helper ends only the helper, not this test.
    ASSERT_NO_FATAL_FAILURE(o.anlegen());
    {
        mail::MailDB dlg;
        dlg.show();
        ASSERT_NO_FATAL_FAILURE(o.pruefen(&dlg, QStringLiteral("ExplorerTreeView1")));
        // The picture is for looking at by eye; no check depends on it.
        dlg.grab().save(QStringLiteral("/tmp/maildb_baum.png"));
    }
}

TEST(MailDBTest, OrdnerAusDemOrdnerdialog) {
    testarchiv::Installation inst;
    const QString neu = inst.datei(QStringLiteral("Neu"));
    ASSERT_TRUE(QDir().mkpath(neu));
    mail::MailDB dlg;
    dlg.show();
    auto* text2 = finde<QPlainTextEdit>(&dlg, QStringLiteral("Text2"));
    testhilfe::UiScript ui;
    // The first folder dialog is cancelled, which must leave the path as it was; the second one
    // returns the new folder. Each is scripted just before the click that opens it.
    ui.dateiAbbrechen();
    klicke(&dlg, QStringLiteral("xpButton2"));
    EXPECT_EQ(text2->toPlainText(), core::programmordner());
    ui.datei({neu});
    klicke(&dlg, QStringLiteral("xpButton2"));
    EXPECT_EQ(text2->toPlainText(), neu);
    EXPECT_EQ(ui.dateiDialoge().back().art, DateiDialogArt::Ordner);
    EXPECT_EQ(ui.dateiDialoge().back().titel, QStringLiteral("Verzeichnis auswählen"));
    // Not the program folder with its own files: the user's documents.
    EXPECT_EQ(ui.dateiDialoge().back().verzeichnis, testhilfe::dokumentordner());
}

TEST(MailDBTest, PfadeDesArchivs) {
    struct Fall {
        long id;
        QString zip;
    };
    // Mails are spread over numbered subfolders by ID / 1000 + 1 in whole numbers, so no folder
    // takes more than a thousand: 999 still goes to 1, 1000 starts folder 2, and 40000 lands in
    // 41.
    const Fall faelle[] = {{1, QStringLiteral("/e/POST/1/1.zip")},
                           {999, QStringLiteral("/e/POST/1/999.zip")},
                           {1000, QStringLiteral("/e/POST/2/1000.zip")},
                           {1500, QStringLiteral("/e/POST/2/1500.zip")},
                           {40000, QStringLiteral("/e/POST/41/40000.zip")}};
    for (const Fall& f : faelle) {
        EXPECT_EQ(mail::zipPfad(QStringLiteral("/e/"), QStringLiteral("POST"), f.id), f.zip);
        // A root without a slash at the end must give the same path as one with it.
        EXPECT_EQ(mail::zipPfad(QStringLiteral("/e"), QStringLiteral("POST"), f.id), f.zip);
    }
    // The folder name is taken over as given, the file name is put in capitals; the attachment
    // file sits beside it and differs only in its extension.
    EXPECT_EQ(mail::maildatenbank(QStringLiteral("/p"), QStringLiteral("post")), QStringLiteral("/p/post/POST.mdb"));
    EXPECT_EQ(mail::anhangdatei(QStringLiteral("/p/post/POST.mdb")), QStringLiteral("/p/post/POST.DAT"));
}

// An external store root that is not there, cannot be written, or that
// MAILDB.TXT could not give back the same, is refused: nothing created,
// nothing registered.
TEST(MailDBTest, SpeicherwurzelMussDaSein) {
    testarchiv::Installation inst;
    // The folder exists and differs from a usable one only in its name. The marker file keeps one
    // byte per character, as its umlaut shows, and has no place for these characters, so the root
    // could not be read back from it.
    const QString fremd = inst.datei(QStringLiteral("Ablage \u65E5\u672C"));
    ASSERT_TRUE(QDir().mkpath(fremd));
    struct Fall {
        QString wurzel, titel;
    };
    const Fall faelle[] = {
        {inst.datei(QStringLiteral("fehlt")), QStringLiteral("Fehler: Pfad nicht gefunden")},
        {fremd, QStringLiteral("Fehler: Der Speicherort kann nicht im Mailarchiv vermerkt werden")},
        // A folder that takes no file, whoever runs the program.
        {QStringLiteral("/proc"), QStringLiteral("Fehler: Der Speicherort ist nicht beschreibbar")},
    };
    for (const Fall& f : faelle) {
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Beim Anlegen der Datenbank ist ein Fehler aufgetreten."), 0, f.titel, vbCritical);
        mail::MailDB dlg;
        dlg.show();
        tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Post"));
        klicke(&dlg, QStringLiteral("Check1"));
        finde<QComboBox>(&dlg, QStringLiteral("Drive1"))->setEditText(f.wurzel);
        klicke(&dlg, QStringLiteral("xpButton1"));
        // The scripted message has to have been used up; the titles tell the three refusals apart,
        // since the text is the same for all.
        EXPECT_FALSE(ui.offen()) << f.wurzel.toStdString();
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_FALSE(QFileInfo::exists(inst.datei(QStringLiteral("Post"))));
    // Refusing a missing root must not create it on the way, unlike the root the dialog proposes
    // itself.
    EXPECT_FALSE(QFileInfo::exists(inst.datei(QStringLiteral("fehlt"))));
    EXPECT_TRUE(testarchiv::registry().isEmpty());
}

// The proposed store root is a folder of the program folder, made when the
// archive is created with it.
TEST(MailDBTest, VorgeschlageneSpeicherwurzel) {
    testarchiv::Installation inst;
    const QString wurzel = core::programmordner() + QStringLiteral("/Mailablage/");
    testhilfe::UiScript ui;
    ui.meldung(erfolg(QStringLiteral("POST")), 0, QStringLiteral("Erfolgsmeldung"));
    mail::MailDB dlg;
    dlg.show();
    // The proposal is already in the field while it is hidden, so ticking Check1 is enough to use
    // it.
    EXPECT_EQ(finde<QComboBox>(&dlg, QStringLiteral("Drive1"))->currentText(), wurzel);
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Post"));
    klicke(&dlg, QStringLiteral("Check1"));
    klicke(&dlg, QStringLiteral("xpButton1"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(wurzel).isDir());
    EXPECT_TRUE(
        lies(inst.datei(QStringLiteral("Post/MAILDB.TXT"))).startsWith((wurzel + QStringLiteral("\r\n")).toUtf8()));
    EXPECT_EQ(testarchiv::registry(),
              QStringList{inst.datei(QStringLiteral("Post")) + QStringLiteral("|POST|MailExtern")});
}

// A name the registry holds is refused before anything is written; the
// creator may open the new mail archive at once.
TEST(MailDBTest, RegistrierterNameUndZugriffDesErstellers) {
    testarchiv::Installation inst;
    const QString ort = inst.datei(QStringLiteral("Archive"));
    ASSERT_TRUE(QDir().mkpath(ort));
    // Only the registry knows this archive; no folder is made for it and its path is a different
    // one. The refusal can therefore come only from the registered name, and "post" has to match
    // "POST" regardless of case.
    archives::Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, inst.datei(QStringLiteral("alt/Post")),
                                     QStringLiteral("POST"), QStringLiteral("Normal"));
    core::globBenutzerID = QStringLiteral("Admin");
    core::globBenutzerDBs.clear();
    mail::MailDB dlg;
    dlg.show();
    dlg.setSelectedPath(ort);
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Eine Datenbank mit diesem Namen ist bereits vorhanden."), 0,
               QStringLiteral("Datenbankname bereits vorhanden"), vbExclamation);
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("post"));
    klicke(&dlg, QStringLiteral("xpButton1"));
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(QFileInfo::exists(ort + QStringLiteral("/post")));
    EXPECT_EQ(testarchiv::registry().size(), 1);

    // The same dialog is used again, which shows that a refusal leaves it ready for another name.
    ui.meldung(erfolg(QStringLiteral("EINGANG")), 0, QStringLiteral("Erfolgsmeldung"));
    tippe(&dlg, QStringLiteral("Text1"), QStringLiteral("Eingang"));
    klicke(&dlg, QStringLiteral("xpButton1"));
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(testarchiv::registry().size(), 2);
    EXPECT_TRUE(core::fZugriffErlaubt(QStringLiteral("EINGANG")));
    // The new archive is appended to the user's stored list, each name closed by a line break, and
    // the entries already there are kept. The user is found as "ADMIN" although the session says
    // "Admin".
    EXPECT_EQ(core::VerwaltungDB::oeffnen()->benutzer(QStringLiteral("ADMIN"))->dbs,
              QStringLiteral("DEMO-ARCHIV\r\nEINGANG\r\n"));
    // The session values are global and would otherwise reach the tests that run after this one.
    core::globBenutzerID.clear();
    core::globBenutzerDBs.clear();
}
