/*
 * Builds throwaway picture, PDF-free sound and archive material for viewer tests and drives the
 * viewer through the same process-wide values the program uses. A test creates an archive with
 * anlegen, stores a record with speichern, and passes the returned id to oeffnen. Storing goes
 * through the member ort, while opening goes through the core globals that aktuellesArchiv fills
 * from ort, so the two must agree unless a test separates them on purpose. SetUp resets the shared
 * format lists and window registrations before each test, and TearDown closes the remaining
 * windows while the installation folder still exists.
 */
#pragma once
// A program folder with one document archive (kind "Normal" or "Extern"),
// the format lists, and the hit list's way of opening a record.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "archives/Archivformat.h"
#include "archives/Testarchiv.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Prozeduren.h"
#include "core/Tempdatei.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/imaging/Bilddatei.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"

namespace viewertest {

// A small picture whose pixels all differ: (x, y) -> rgb(40x + 1, 50y + 2, seed).
inline QImage musterbild(int breite, int hoehe, int seed = 7) {
    // qRgb keeps the low eight bits of a channel, so red repeats after 32 columns and green after
    // 128 rows. At x = 7 red is 281, stored as 25.
    QImage b(breite, hoehe, QImage::Format_RGB32);
    for (int y = 0; y < hoehe; ++y)
        for (int x = 0; x < breite; ++x) b.setPixel(x, y, qRgb(40 * x + 1, 50 * y + 2, seed));
    return b;
}

// PNG is lossless, so a stored picture can be compared pixel by pixel after loading. The format is
// named because a buffer has no file suffix to derive it from.
inline QByteArray pngBytes(const QImage& b) {
    QByteArray out;
    QBuffer puffer(&out);
    puffer.open(QIODevice::WriteOnly);
    b.save(&puffer, "PNG");
    return out;
}

// The size test also keeps pixel() within b. Pixels are compared as QRgb values, so two images of
// different storage formats can be equal.
inline bool gleich(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// Silence as an 8 kHz mono 8-bit WAV file (0.5 s unless said otherwise).
inline QByteArray wavBytes(quint32 daten = 4000) {
    QByteArray w;
    // Writes the low byte first, as RIFF requires: 4000 (0x0FA0) becomes A0 0F 00 00.
    auto u32 = [&w](quint32 v) {
        for (int i = 0; i < 4; ++i) w.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&w](quint16 v) {
        w.append(char(v & 0xFF));
        w.append(char(v >> 8));
    };
    w.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, so 4000 samples give 4036.
    u32(36 + daten);
    w.append("WAVE");
    w.append("fmt ");
    u32(16);
    u16(1);
    u16(1);
    // Sample rate, then bytes per second. With one byte per sample both are 8000, so 4000 bytes
    // last 0.5 s and 9600 bytes 1.2 s.
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    w.append("data");
    u32(daten);
    // Eight-bit WAV samples are unsigned, so silence is the midpoint 0x80, not zero.
    w.append(QByteArray(int(daten), char(0x80)));
    return w;
}

class Archiv : public ::testing::Test {
protected:
    testarchiv::Installation inst;
    archives::Archivort ort;
    QString ablage;
    QString postkorb;

    // A second call replaces ort, ablage and the current archive, so later calls of speichern and
    // oeffnen work on the newer one.
    void anlegen(bool extern_, const QString& name = QStringLiteral("Belege")) {
        archives::Archivanlage a;
        a.ort = inst.datei(QStringLiteral("Archive"));
        QDir().mkpath(a.ort);
        a.name = name;
        a.felder = {{QStringLiteral("Firma"), QStringLiteral("Text"), 50}};
        a.externerSpeicher = extern_;
        ablage = inst.datei(QStringLiteral("Ablage")) + QLatin1Char('/');
        QDir().mkpath(ablage);
        a.laufwerk = ablage;
        archives::Archiv_anlegen(a, testarchiv::kKennwort, core::verwaltungMdb());
        // Must be derived from the same folder and name that were just passed to Archiv_anlegen,
        // because speichern finds the archive through ort alone.
        ort.dbDatei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
        ort.dbName = name.toUpper();
        ort.datenbanktyp = extern_ ? QStringLiteral("Extern") : QStringLiteral("Normal");
        ort.ablageLaufwerk = extern_ ? ablage : QString();
        aktuellesArchiv();
    }

    // The program folder's inbox, made and current for the commands that
    // write into it.
    void postkorbAnlegen() {
        postkorb = inst.datei(QStringLiteral("Postkorb"));
        QDir().mkpath(postkorb);
        core::globPostkorb = postkorb;
    }

    // The main window shown, a record archive of kind "Normal" current, and the inbox.
    void archivMitPostkorb() {
        mainwindow::frmMDI_instanz()->show();
        anlegen(false);
        postkorbAnlegen();
    }

    // What the archive chooser leaves behind.
    void aktuellesArchiv() const {
        core::globDBDatei = ort.dbDatei;
        core::globDBName = ort.dbName;
        core::globDatenbanktyp = ort.datenbanktyp;
        core::globAblageLaufwerk = ort.ablageLaufwerk;
        core::globSchreibgeschuetzt = false;
    }

    void SetUp() override {
        core::Fenster_abmelden();
        viewer::Fenster_anmelden();
        core::globFormate = {QStringLiteral("PDF"), QStringLiteral("TXT"), QStringLiteral("HTM"),
                             QStringLiteral("WAV")};
        // The counts are kept apart from the lists, so whoever extends a list must set its count
        // too.
        core::globAnzahlFormate = static_cast<int16_t>(core::globFormate.size());
        core::globMMFormate = {QStringLiteral("WAV"), QStringLiteral("MP3")};
        core::globAnzahlMMFormate = 2;
        core::globFremdformate = {QStringLiteral("ODT"), QStringLiteral("SH")};
        core::globAnzahlFremdformate = 2;
        viewer::globLupeAktiv = 0;
        mainwindow::frmMDI_instanz()->resize(1200, 900);
    }

    void TearDown() override {
        for (QMdiSubWindow* s : mainwindow::frmMDI_instanz()->mdiArea()->subWindowList()) s->close();
        core::Haftnotiz_entladen();
        // Tests run without an event loop of their own, so deferred deletions are delivered here
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::Fenster_abmelden();
    }

    // A record written as the capture form writes it; returns its DocID.
    long speichern(const QString& typ, const QList<QByteArray>& dateien, int blattzahl,
                   const QString& notizen = QString()) {
        // The list order becomes the page order. blattzahl is passed on unchecked, so a test can
        // claim more sheets than it supplies files.
        QStringList pfade;
        for (int i = 0; i < dateien.size(); ++i) {
            const QString p = inst.datei(QStringLiteral("quelle%1.%2").arg(i).arg(typ));
            testhilfe::schreibe(p, dateien[i]);
            pfade << p;
        }
        archives::Datensatz d;
        d.werte = {QStringLiteral("Muster GmbH")};
        d.docTyp = typ;
        d.notizen = notizen;
        d.blattzahl = blattzahl;
        return archives::Datensatz_speichern(ort, testarchiv::kKennwort, d, pfade);
    }

    // The hit list's "Anzeigen": the current-record values, the format tests,
    // then the opener. Returns the new viewer, or null when none is open.
    viewer::BildViewer* oeffnen(long docId, int blattzahl, const QString& typ, const QString& notizen = QString()) {
        // The two format checks take no arguments, so the type must be in the globals before they
        // run.
        core::globDocID = docId;
        core::globBlattzahl = blattzahl;
        core::globNotizen = notizen;
        core::globDocTyp = typ;
        core::Fremdformat_pruefen();
        core::Bildformat_pruefen();
        core::globSeite = 1;
        const auto vorher = mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().size();
        const bool offen = core::Fenster_oeffnen(QStringLiteral("BildViewer"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto liste = mainwindow::frmMDI_instanz()->mdiArea()->subWindowList();
        if (!offen) {
            EXPECT_EQ(liste.size(), vorher);
            return nullptr;
        }
        EXPECT_EQ(liste.size(), vorher + 1);
        // subWindowList is in creation order by default, so the last entry is the window just
        // opened.
        return qobject_cast<viewer::BildViewer*>(liste.last()->widget());
    }

    // Treat v as gone after this call, since pending deletions are carried out at once.
    static void schliessen(viewer::BildViewer* v) {
        qobject_cast<QMdiSubWindow*>(v->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Visible tool-bar buttons by number.
    static QList<int> knoepfe(viewer::BildViewer* v) {
        QList<int> r;
        for (int i = 1; i <= 33; ++i)
            if (v->knopf(i)->isVisible()) r << i;
        return r;
    }

    static QString panel(viewer::BildViewer* v, int i) {
        return testhilfe::finde<QLabel>(v, QStringLiteral("StatusBar1(%1)").arg(i))->text();
    }
};

}  // namespace viewertest
