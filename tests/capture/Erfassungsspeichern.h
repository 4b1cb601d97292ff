/*
 * Adds a three-page container and a JPEG to the inbox of the shared environment, and reads a saved
 * record back together with its pages. The page bytes stay in seiten in their written order, so a
 * test can compare them with what datensatz returns. Both database helpers open the archive
 * through the global path that the base SetUp sets, so they work only after it has run.
 */
#pragma once
// The capture form saving what the inbox holds: a container, a picture and
// a JPEG in the inbox, and the records read back.
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>

#include <cstdio>

#include "Erfassungsumgebung.h"
#include "core/Eingaberegeln.h"
#include "core/Programmordner.h"
#include "core/Wiedervorlage.h"
#include "mainwindow/Funktionstasten.h"
#include "platform/dao/detail/Impl.h"
#include "platform/imaging/BildControl.h"
#include "platform/profile/Profile.h"
#include "platform/text/Error.h"
#include "support/Betragstexte.h"
#include "support/Datumstexte.h"
#include "support/Wachhund.h"

namespace erfassungstest {

inline const QString kStapel = QStringLiteral("@13122026223005.STP");
inline const QString kLeer = QStringLiteral("Leere Datensätze können nicht gespeichert werden.");

// A page whose upper half differs from its lower half, so turns show.
inline QByteArray zweifarbig(int breite, int hoehe) {
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    bild.fill(Qt::white);
    QPainter p(&bild);
    p.fillRect(0, 0, breite, hoehe / 2, Qt::black);
    p.end();
    QByteArray b;
    QBuffer puffer(&b);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return b;
}

class ErfassungSpeichern : public Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        // The middle page ends in two line ends of its own, so splitting the container at line
        // ends instead of counting bytes would cut it wrongly.
        seiten = {zweifarbig(10, 8), testhilfe::alleBytes() + "\r\n\r\n", zweifarbig(30, 8)};
        testhilfe::schreibe(imPostkorb(kStapel), container(seiten));
        jpegSchreiben(imPostkorb("a_bild.jpg"), 64, 48);
    }
    struct Zeile {
        QVariantMap felder;
        QList<QByteArray> seiten;
    };
    Zeile datensatz(long docId) const {
        Zeile z;
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        dao::Recordset rs = db.openRecordset("SELECT * FROM Archivdaten WHERE DocID = ?", dao::dbOpenSnapshot,
                                             {static_cast<qlonglong>(docId)});
        // An unknown DocID gives no fields and no pages.
        if (rs.eof()) return z;
        for (const QString& n : rs.fields().names()) z.felder.insert(n, rs.value(n));
        archives::Archivort ort;
        ort.dbDatei = core::globDBDatei;
        ort.dbName = core::globDBName;
        ort.datenbanktyp = "Normal";
        for (const auto& d : archives::Dokumente_lesen(ort, kKennwort, docId)) z.seiten.append(d.bilder);
        return z;
    }
    void maximalSize(long kb) {
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        // Needs no WHERE clause, as archivBauen writes a single row; SetUp starts it at 700000.
        db.execute("UPDATE Verwaltung SET MaximalSize = ?", {static_cast<qlonglong>(kb)});
    }
    QList<QByteArray> seiten;
};

}  // namespace erfassungstest
