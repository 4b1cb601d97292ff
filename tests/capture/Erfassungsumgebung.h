/*
 * Builds a complete working environment for each test: an archive database with its separate page
 * store, an inbox folder, the global settings and a visible main window. SetUp creates the files
 * first, then points the globals at them, and only then registers and shows windows. The free
 * functions write sample documents for the inbox, and the counting helpers read the databases
 * afterwards. The globals outlive a test, so a derived fixture must call the base SetUp before its
 * own steps and the base TearDown after them.
 */
#pragma once
// A program folder with one archive of every field type, an inbox and the
// main window, for the capture form's tests.
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cmath>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "archives/Testarchiv.h"
#include "capture/Bildanzeige.h"
#include "capture/Erfassung.h"
#include "capture/Fensteranmeldung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/MMedia.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/text/Datum.h"
#include "support/TestSupport.h"
#include "support/Ton.h"

namespace erfassungstest {

// The question the form asks when the inbox holds nothing more to file.
inline const QString kEnde =
    QStringLiteral("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?");

namespace dao = platform::dao;
using testarchiv::kKennwort;
using testhilfe::wavSchreiben;

// typ takes one of the dao type constants; size stays 0 where no length is given.
struct Feld {
    QString name;
    int typ;
    long size = 0;
};

// An archive laid out as the archive creation lays it out, with any field types.
inline void archivBauen(const QString& ordner, const QString& name, const QList<Feld>& felder, long maximalSize) {
    ASSERT_TRUE(QDir().mkpath(ordner));
    {
        dao::Database db = dao::createDatabase(ordner + "/" + name + ".mdb", kKennwort);
        dao::TableDef td = db.createTableDef("Archivdaten");
        auto feld = [&td](const QString& n, int t, long s = 0, bool leer = false, long attr = 0) {
            td.fields().append(archives::Feld_anlegen(td, n, t, s, leer, attr));
        };
        // The archive's own fields come before the fixed ones; of these, only text fields accept
        // an empty string.
        for (const Feld& f : felder) feld(f.name, f.typ, f.size, f.typ == dao::dbText);
        feld("Notizen", dao::dbMemo, 0, true);
        feld("DocID", dao::dbLong, 0, false, dao::dbAutoIncrField);
        feld("Blattzahl", dao::dbInteger);
        feld("DocTyp", dao::dbText, 0, true);
        feld("Zeitstempel", dao::dbText, 20, true);
        feld("Benutzer", dao::dbText, 50, true);
        feld("Volltext", dao::dbMemo, 0, true);
        // The lambda fills td by reference, so all fields must be in place before the table is
        // appended.
        db.tableDefs().append(td);
        dao::TableDef v = db.createTableDef("Verwaltung");
        v.fields().append(v.createField("MaximalSize", dao::dbLong));
        db.tableDefs().append(v);
        dao::Recordset rs = db.openRecordset("Verwaltung", dao::dbOpenTable);
        rs.addNew();
        rs.setValue("MaximalSize", static_cast<qlonglong>(maximalSize));
        rs.update();
        rs.close();
        db.close();
    }
    dao::Database d = dao::createDatabase(ordner + "/DATEN.DAT", kKennwort);
    dao::TableDef td = d.createTableDef("Dokumente");
    td.fields().append(td.createField("SuchID", dao::dbLong));
    dao::Field b = td.createField("Bilder", dao::dbMemo);
    b.setAllowZeroLength(true);
    td.fields().append(b);
    dao::Field n = td.createField("Dateiname", dao::dbText, 200);
    n.setAllowZeroLength(true);
    td.fields().append(n);
    d.tableDefs().append(td);
    d.close();
}

inline QByteArray pngBytes(int breite, int hoehe, QColor farbe = Qt::darkBlue) {
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    bild.fill(farbe);
    QByteArray b;
    QBuffer puffer(&b);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return b;
}

// Each page follows its byte count, so it may hold any bytes, line ends included. The pages AB and
// C give 2, 2, AB, 1, C, each followed by CR LF; an empty list gives just 0 and CR LF.
inline QByteArray container(const QList<QByteArray>& seiten) {
    QByteArray c = QByteArray::number(seiten.size()) + "\r\n";
    for (const QByteArray& s : seiten) c += QByteArray::number(s.size()) + "\r\n" + s + "\r\n";
    return c;
}

inline void jpegSchreiben(const QString& pfad, int breite, int hoehe) {
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    bild.fill(Qt::darkGreen);
    ASSERT_TRUE(bild.save(pfad, "JPEG"));
}

// Repeated saves to one path add up to a multi-page file. Each page is 10 pixels wider than the
// last, so three pages measure 40, 50 and 60 by 30 and can be told apart.
inline void tiffSchreiben(const QString& pfad, int seiten) {
    for (int i = 0; i < seiten; ++i) {
        QImage bild(40 + 10 * i, 30, QImage::Format_RGB32);
        bild.fill(Qt::red);
        platform::imaging::speichern(bild, pfad, platform::imaging::code::TiffLzw, 24, 0, 1);
    }
}

inline void pdfSchreiben(const QString& pfad) {
    QPdfWriter w(pfad);
    QPainter p(&w);
    // Drawn as text, not as a picture, so the word can be read back from the page.
    p.drawText(100, 100, "Rechnung");
    p.end();
}

class Umgebung : public ::testing::Test {
protected:
    void SetUp() override {
        ordner = inst.pfad() + "/TESTARCHIV";
        postkorb = inst.pfad() + "/Postkorb";
        ASSERT_TRUE(QDir().mkpath(postkorb));
        archivBauen(ordner, "TESTARCHIV", felder(), 700000);
        archives::Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, ordner, "TESTARCHIV", "Normal");
        core::globDBDatei = ordner + "/TESTARCHIV.mdb";
        core::globDBName = "TESTARCHIV";
        core::globTabelle = "Archivdaten";
        core::globDatenbanktyp = "Normal";
        core::globSchreibgeschuetzt = false;
        core::globAblageLaufwerk.clear();
        core::globFeldtypen.clear();
        core::globPostkorb = postkorb;
        core::globBenutzerID = "Tester";
        core::globVolltexterkennung = 0;
        core::globErfassSplitter = 0;
        core::globDocID = 0;
        core::globVorlagedatum = QDate(2027, 1, 15);
        core::globStichwort.clear();
        core::globFormate = {"PDF", "HTM", "HTML", "TXT", "MP3", "WAV", "DOC"};
        // Each count must match the length of the list set just above it, here seven entries.
        core::globAnzahlFormate = 7;
        core::globMMFormate = {"MP3", "WAV"};
        core::globAnzahlMMFormate = 2;
        core::globFremdformate = {"DOC"};
        core::globAnzahlFremdformate = 1;
        // A fixed clock makes every time stamp taken from it predictable; TearDown takes it away
        // again.
        platform::text::setzeUhr([] { return QDateTime(QDate(2026, 12, 13), QTime(22, 38, 35)); });
        capture::Fenster_anmelden();
        mainwindow::frmMDI_instanz()->resize(1200, 900);
        mainwindow::frmMDI_instanz()->show();
    }
    void TearDown() override {
        // The form's window goes before the main window that contains it. Deleting it at once,
        // after closing, leaves no form for the next test; a test that never opened one skips
        // this.
        if (auto* b = capture::Bildanzeige::instanz()) {
            QWidget* sub = b->parentWidget();
            sub->close();
            delete sub;
        }
        mainwindow::frmMDI_entladen();
        core::Fenster_abmelden();
        core::MMClose();
        // Clears a hook a test may have set, so it does not run in the next one.
        capture::globSpeicherpruefpunkt = {};
        platform::text::setzeUhr(nullptr);
    }
    // A derived fixture can override this to get another archive layout, since SetUp calls it.
    // Order matters: tests type the name into Text1(1), so Name must stay first.
    virtual QList<Feld> felder() const {
        return {{"Name", dao::dbText, 40},    {"Anzahl", dao::dbInteger}, {"Nummer", dao::dbLong},
                {"Betrag", dao::dbCurrency},  {"Datum", dao::dbDate},     {"Bild", dao::dbText, 20},
                {"Erledigt", dao::dbBoolean}, {"Gewicht", dao::dbDouble}, {"Bemerkung", dao::dbText, 30}};
    }
    // May return null when opening fails, because EXPECT_TRUE does not stop the test; callers
    // check the pointer.
    capture::Bildanzeige* oeffnen() {
        EXPECT_TRUE(core::Fenster_oeffnen("Bildanzeige"));
        return capture::Bildanzeige::instanz();
    }
    QString imPostkorb(const QString& name) const { return postkorb + "/" + name; }
    // Expects a query with a number in its first column and gives 0 for an empty result. It opens
    // the database afresh on each call.
    long zeilen(const QString& datei, const QString& sql) const {
        dao::Database db = dao::openDatabase(datei, kKennwort);
        dao::Recordset rs = db.openRecordset(sql, dao::dbOpenSnapshot);
        return rs.eof() ? 0 : rs.value(0).toLongLong();
    }
    // Follows the global path, whereas seitenzeilen stays with the archive in ordner.
    long datensaetze() const { return zeilen(core::globDBDatei, "SELECT COUNT(*) FROM Archivdaten"); }
    long seitenzeilen() const { return zeilen(ordner + "/DATEN.DAT", "SELECT COUNT(*) FROM Dokumente"); }

    testarchiv::Installation inst;
    QString ordner;
    QString postkorb;
};

}  // namespace erfassungstest
