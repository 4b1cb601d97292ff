// Passing over inbox files: what was skipped stays skipped for the session
// while it is unchanged; a file that cannot be shown is asked about once.
#include <QFile>
#include <QLineEdit>
#include <QListWidget>

#include "Erfassungsumgebung.h"
#include "support/TiffAbgebrochen.h"

using namespace erfassungstest;
using platform::ui::vbCritical;
using platform::ui::vbInformation;
using platform::ui::vbNo;
using platform::ui::vbQuestion;
using platform::ui::vbYes;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

const QString kFrage = QStringLiteral("\" kann nicht angezeigt werden und wird nicht archiviert.");

class ErfassungUeberspringen : public Umgebung {
protected:
    QString datei(int i, bool kaputt) const {
        return QString("%1_%2.jpg").arg(i, 2, 10, QChar('0')).arg(kaputt ? "kaputt" : "gut");
    }
};

// An inbox laid out as the text says (O readable, D damaged), filed by
// saving whatever is shown: every readable file becomes a record, every
// damaged one is reported once and offered to be skipped while another file
// waits, and the end question comes once when only damaged files are left.
TEST_F(ErfassungUeberspringen, BeschaedigteDateienWerdenEinmalGefragt) {
    struct Fall {
        const char* postkorb;
        size_t meldungen;
    };
    const Fall faelle[] = {
        {"ODOOD", 4},
        {"DOO", 3},
        {"OODD", 4},
        // 44 files, 8 of them damaged; it took 382 message boxes.
        {"ODOOOODDOOOOODOOOOODOOOOOOODOOOOOOODOOOOOOOD", 16},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.postkorb);
        const QString layout = QString::fromLatin1(f.postkorb);
        QStringList gut, kaputt;
        for (int i = 0; i < layout.size(); ++i) {
            const bool d = layout[i] == 'D';
            const QString name = datei(i, d);
            if (d) {
                testhilfe::schreibe(imPostkorb(name), "kein JPEG");
                kaputt << name;
            } else {
                jpegSchreiben(imPostkorb(name), 8, 8);
                gut << name;
            }
        }
        testhilfe::UiScript ui;
        for (int i = 0; i < layout.size(); ++i) {
            if (layout[i] != 'D') continue;
            ui.meldung("Es ist folgender Fehler aufgetreten: ", 0, QString("Fehler"), vbCritical);
            // Offered to be skipped while another file waits behind it.
            if (i < layout.size() - 1)
                ui.meldung("Die Datei \"" + datei(i, true) + kFrage, vbYes, QString("Datei nicht lesbar"), vbQuestion);
        }
        ui.meldung(kEnde, vbYes, QString("Erfassung beenden?"));
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        const long vorher = datensaetze();
        for (const QString& g : gut) {
            ASSERT_EQ(capture::globPostkorbdatei, imPostkorb(g));
            tippe(form, "Text1(1)", g);
            klicke(form, "xpButton2");
        }
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(ui.meldungen().size(), f.meldungen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
        EXPECT_EQ(datensaetze() - vorher, gut.size());
        EXPECT_EQ(QDir(postkorb).entryList(QDir::Files), kaputt);
        for (const QString& k : kaputt) QFile::remove(imPostkorb(k));
    }
}

TEST_F(ErfassungUeberspringen, UebersprungeneKommenErstNachDemZuruecksetzen) {
    jpegSchreiben(imPostkorb("a.jpg"), 8, 8);
    jpegSchreiben(imPostkorb("b.jpg"), 8, 8);
    jpegSchreiben(imPostkorb("c.jpg"), 8, 8);
    testhilfe::schreibe(imPostkorb("d.jpg"), "kein JPEG");
    jpegSchreiben(imPostkorb("e.jpg"), 8, 8);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    const auto gezeigt = [] { return QFileInfo(capture::globPostkorbdatei).fileName(); };
    ASSERT_EQ(gezeigt(), "a.jpg");

    // Skipped a and b; filing c does not bring them back, nor the damaged d.
    klicke(form, "xpButton3");
    klicke(form, "xpButton3");
    ASSERT_EQ(gezeigt(), "c.jpg");
    tippe(form, "Text1(1)", "c");
    ui.meldung("Es ist folgender Fehler aufgetreten: ", 0, QString("Fehler"), vbCritical)
        .meldung("Die Datei \"d.jpg" + kFrage, vbYes, QString("Datei nicht lesbar"), vbQuestion);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(gezeigt(), "e.jpg");

    // A skipped file that changes meanwhile is offered again.
    jpegSchreiben(imPostkorb("b.jpg"), 9, 9);
    tippe(form, "Text1(1)", "e");
    klicke(form, "xpButton2");
    ASSERT_EQ(gezeigt(), "b.jpg");
    EXPECT_EQ(finde<QListWidget>(form, "File1")->count(), 1);

    // Filing b leaves only what was skipped: the end question.
    tippe(form, "Text1(1)", "b");
    ui.meldung(kEnde, vbNo, QString("Erfassung beenden?"));
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_FALSE(mainwindow::globDokumentGeladen);

    // The reset starts again with what was passed over by choice; the
    // damaged file stays passed over.
    klicke(form, "xpButton8");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(gezeigt(), "a.jpg");
    EXPECT_EQ(finde<QListWidget>(form, "File1")->count(), 1);
    EXPECT_EQ(datensaetze(), 3);

    // Skipping past the last file wraps round to the first one; with only
    // the damaged file left the skip asks whether to end.
    ui.meldung("Es befindet sich kein weiteres Dokument im Postkorb.\r\nDer Postkorb-Reset erfolgt jetzt automatisch.",
               0, QString("Kein weiteres Dokument"), vbInformation);
    klicke(form, "xpButton3");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(gezeigt(), "a.jpg");
    tippe(form, "Text1(1)", "a");
    ui.meldung(kEnde, vbNo);
    klicke(form, "xpButton2");
    ui.meldung("Es befindet sich kein weiteres Dokument im Postkorb.\r\nDer Postkorb-Reset erfolgt jetzt automatisch.")
        .meldung("Es befindet sich kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?", vbYes,
                 QString("Erfassung beenden?"));
    klicke(form, "xpButton3");
    EXPECT_FALSE(ui.offen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    EXPECT_EQ(QDir(postkorb).entryList(QDir::Files), QStringList{"d.jpg"});
}

// A container whose pages do not match its header is refused where it is
// shown, asked about once and kept as it is: filing it would lose a page or
// store a broken one. So is a scan whose writer stopped early (its later
// strips hold no bytes), with the reader's words the viewer gives too.
TEST_F(ErfassungUeberspringen, StapelNichtWieImKopfBleibtImPostkorb) {
    const QList<QByteArray> seiten = {pngBytes(10, 8), pngBytes(12, 8), pngBytes(14, 8)};
    struct Fall {
        QString datei;
        QByteArray inhalt;
        QString meldung;
    };
    QByteArray mehr = container(seiten);
    mehr.replace(0, 1, "2");
    QByteArray weniger = container(seiten.mid(0, 2));
    weniger.replace(0, 1, "3");
    const QString ab = imPostkorb("ab.tif");
    ASSERT_TRUE(testhilfe::tiffAbgebrochen(ab, 40, 30, 10, COMPRESSION_NONE));
    const QList<Fall> faelle = {
        {"@01012026101010.STP", mehr,
         "321 - Die Stapeldatei @01012026101010.STP ist beschädigt (hinter den angegebenen 2 Seiten folgen weitere "
         "Daten)."},
        {"@01012026101011.STP", weniger,
         "321 - Die Stapeldatei @01012026101011.STP ist beschädigt (Länge der Seite 3 fehlt)."},
        {"ab.tif", testhilfe::lies(ab),
         "20007 - Die TIFF-Datei ab.tif ist beschädigt: eine Seite kann nicht gelesen werden."},
    };
    for (const Fall& f : faelle) testhilfe::schreibe(imPostkorb(f.datei), f.inhalt);
    jpegSchreiben(imPostkorb("z.jpg"), 8, 8);
    testhilfe::UiScript ui;
    for (const Fall& f : faelle)
        ui.meldung("Es ist folgender Fehler aufgetreten: " + f.meldung, 0, QString("Fehler"), vbCritical)
            .meldung("Die Datei \"" + f.datei + kFrage, vbYes, QString("Datei nicht lesbar"), vbQuestion);
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(capture::globPostkorbdatei, imPostkorb("z.jpg"));
    tippe(form, "Text1(1)", "z");
    ui.meldung(kEnde, vbYes, QString("Erfassung beenden?"));
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 1);
    EXPECT_EQ(seitenzeilen(), 1);
    for (const Fall& f : faelle) EXPECT_EQ(testhilfe::lies(imPostkorb(f.datei)), f.inhalt) << f.datei.toStdString();
}

}  // namespace
