// The document type of an inbox file: from its name, never its folder, or
// from its content; a file of no kind the form shows is refused with why.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Erfassungsumgebung.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "support/JpegVarianten.h"

using namespace erfassungstest;
using platform::documents::Dokumentansicht;
using platform::imaging::BildControl;
using platform::ui::vbCritical;
using platform::ui::vbNo;
using platform::ui::vbQuestion;
using platform::ui::vbYes;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// Encodes a 16 x 12 picture straight into memory through a QBuffer over the returned array, so the
// same sound JPEG can be put under a fitting name, a wrong one, or one with no extension.
QByteArray jpegBytes() {
    QImage bild(16, 12, QImage::Format_RGB32);
    bild.fill(Qt::darkGreen);
    QByteArray b;
    QBuffer puffer(&b);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "JPEG");
    return b;
}

// The page is written to a file and read back because the helper only takes a path. The copy is
// removed again, so callers can reuse one path, as long as it lies outside the inbox folder.
QByteArray tiffBytes(const QString& temp) {
    tiffSchreiben(temp, 2);
    QByteArray b = testhilfe::lies(temp);
    QFile::remove(temp);
    return b;
}

// Same round trip as for the TIFF. The table below calls it twice with the same t.pdf, which works
// because the file is gone after each call.
QByteArray pdfBytes(const QString& temp) {
    pdfSchreiben(temp);
    QByteArray b = testhilfe::lies(temp);
    QFile::remove(temp);
    return b;
}

class ErfassungDateityp : public Umgebung {
protected:
    void SetUp() override {
        // The base set-up comes first, so that the inbox path assigned below is the one that stays
        // in force.
        Umgebung::SetUp();
        // An inbox folder with a dot in its name: the type never comes from it.
        postkorb = inst.pfad() + "/a.b";
        ASSERT_TRUE(QDir().mkpath(postkorb));
        // The fixture's path and the program's global must name the same folder, or the form would
        // look in a different place from the one the tests write to.
        core::globPostkorb = postkorb;
    }
    // Counts the filed records of one type through a connection of its own. COUNT(*) yields a row
    // even when nothing matches, so eof() need not be asked and no match reads as 0.
    long docTypZeilen(const QString& typ) const {
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        dao::Recordset rs =
            db.openRecordset("SELECT COUNT(*) FROM Archivdaten WHERE DocTyp = ?", dao::dbOpenSnapshot, {typ});
        return rs.value(0).toLongLong();
    }
};

// All files lie in the inbox before the form opens, and filing one brings up the next. The leading
// letters keep the table in the order the form walks the inbox, so a new row needs a name that
// sorts where it stands.
TEST_F(ErfassungDateityp, JedeDateiMitIhremTypOderIhrGrund) {
    // An empty docTyp is also the switch for the whole test: such a row is never filed, only its
    // messages are scripted and its bytes compared at the end.
    struct Fall {
        QString datei;
        QByteArray inhalt;
        QString docTyp;  // empty: refused with `grund`
        QString grund = {};
    };
    // Shared tail of the reasons for "d", "g" and "g2". The empty file "i" has a reason of its
    // own, since there is no content to judge.
    const QString keinInhalt = "ihr Inhalt ist weder ein Bild noch ein PDF-Dokument noch Text.";
    // Binary contents are given with an explicit length because they hold zero bytes. Without the
    // 14, "d" would end at its first byte, be an empty file and get the message of "i" instead.
    const QList<Fall> faelle = {
        {"a.jpg", jpegBytes(), "JPG"},
        {"b", jpegBytes(), "JPG"},
        {"c", pdfBytes(inst.pfad() + "/t.pdf"), "PDF"},
        {"d", QByteArray("\x00\x01\x02\x03 kein Bild", 14), "",
         "Die Art der Datei \"d\" ist nicht zu erkennen. Sie hat keine Dateiendung, und " + keinInhalt},
        {"e", "Lieferschein Nr. 5\r\nMüller\r\n", "TXT"},
        {"f.abcdefghijk", pngBytes(9, 7), "PNG"},
        {"g.abcdefghijk", QByteArray("\x7f\x00\x00", 3), "",
         "Die Art der Datei \"g.abcdefghijk\" ist nicht zu erkennen. Ihre Endung \"abcdefghijk\" ist kein "
         "Dokumenttyp (höchstens 10 Buchstaben oder Ziffern), und " +
             keinInhalt},
        {"g2.2024", QByteArray("\x7f\x00\x00", 3), "",
         "Die Art der Datei \"g2.2024\" ist nicht zu erkennen. Ihre Endung \"2024\" ist kein Dokumenttyp (nur "
         "Ziffern), und " +
             keinInhalt},
        {"h.jp\u00e9", jpegBytes(), "JPG"},
        {"i", QByteArray(), "", "Die Art der Datei \"i\" ist nicht zu erkennen. Die Datei ist leer."},
        {"j.Tif", tiffBytes(inst.pfad() + "/t.tif"), "TIF"},
        // Digits after the last dot are part of a date or a number, no type.
        {"k Rechnung 12.03.2024", pdfBytes(inst.pfad() + "/t.pdf"), "PDF"},
        {"l Scan vom 01.02.2025", jpegBytes(), "JPG"},
        {"m Notiz 3.1", "Rückruf bei Müller\r\n", "TXT"},
    };
    for (const Fall& f : faelle) testhilfe::schreibe(imPostkorb(f.datei), f.inhalt);
    testhilfe::UiScript ui;
    // Each refused file is said once with its reason, then skipped for good.
    const auto abgelehnt = [&](qsizetype ab) {
        // Scripts two dialogs for each refused row from `ab` on and stops at the first accepted
        // one. After "f" (index 5) the call with 6 covers both "g.abcdefghijk" and "g2.2024" and
        // stops at "h"; after "a" the call with 1 scripts nothing.
        for (qsizetype i = ab; i < faelle.size() && faelle[i].docTyp.isEmpty(); ++i)
            ui.meldung("Es ist folgender Fehler aufgetreten: 20009 - " + faelle[i].grund, 0, QString("Fehler"),
                       vbCritical)
                .meldung("Die Datei \"" + faelle[i].datei + "\" kann nicht angezeigt werden", vbYes,
                         QString("Datei nicht lesbar"), vbQuestion);
    };
    // Nothing is scripted before opening because the first row is accepted. A refused row at the
    // top would need abgelehnt(0) here.
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    for (qsizetype i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        if (f.docTyp.isEmpty()) continue;
        SCOPED_TRACE(f.datei.toStdString());
        // Stops the test if the form stands at another file, since every later check of this round
        // would then judge the wrong one.
        ASSERT_EQ(capture::globPostkorbdatei, imPostkorb(f.datei));
        EXPECT_EQ(core::globDocTyp, f.docTyp);
        // Shown as what it was taken for, whatever its name says.
        auto* browser = form->findChild<Dokumentansicht*>("WebBrowser1(1)");
        if (f.docTyp == "PDF" || f.docTyp == "TXT") {
            ASSERT_NE(browser, nullptr);
            EXPECT_TRUE(browser->isVisible());
            EXPECT_EQ(browser->art(), f.docTyp == "PDF" ? Dokumentansicht::Art::Pdf : Dokumentansicht::Art::Text);
            if (f.docTyp == "TXT") {
                EXPECT_TRUE(browser->text().contains("Müller")) << browser->text().toStdString();
            }
        } else {
            // For a picture the document view may be absent or merely hidden, for instance after a
            // PDF or text shown earlier; both count as not shown.
            EXPECT_TRUE(browser == nullptr || browser->isHidden());
            auto* lead1 = finde<BildControl>(form, "LEAD1");
            EXPECT_TRUE(lead1->isVisible());
            EXPECT_TRUE(lead1->hatBitmap());
        }
        finde<QLineEdit>(form, "Text1(1)")->setText(f.datei);
        // Must come before the click: filing moves on to the next file within that click, and the
        // refusals of the rows in between appear there.
        abgelehnt(i + 1);
        // With the inbox used up the form asks its closing question; No keeps it open for the
        // checks that follow. This is only reached if the last row is an accepted one.
        if (i == faelle.size() - 1) ui.meldung(kEnde, vbNo);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        // globDocID holds the number of the record just filed, so the name entered above and the
        // type are checked on exactly that row.
        dao::Recordset rs = db.openRecordset("SELECT Name, DocTyp FROM Archivdaten WHERE DocID = ?",
                                             dao::dbOpenSnapshot, {static_cast<qlonglong>(core::globDocID)});
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.value(0).toString(), f.datei);
        EXPECT_EQ(rs.value(1).toString(), f.docTyp);
        EXPECT_FALSE(QFile::exists(imPostkorb(f.datei)));
    }
    // 14 rows less the 4 refused ones (d, g2, g and i).
    EXPECT_EQ(datensaetze(), 10);
    // What was refused stays in the inbox as it was.
    for (const Fall& f : faelle) {
        if (f.docTyp.isEmpty()) {
            EXPECT_EQ(testhilfe::lies(imPostkorb(f.datei)), f.inhalt) << f.datei.toStdString();
        }
    }
}

// Inbox files that show nothing are refused with the message of a file
// that cannot be read and stay as they are: a web page named PDF, a PDF
// with a broken header, a picture named PDF. Sound JPEGs with bytes beside
// the picture are shown and filed unchanged; a PDF is filed with its own
// page count.
TEST_F(ErfassungDateityp, WasNichtsZeigtWirdAbgelehnt) {
    QByteArray pdf;
    {
        const QString p = inst.pfad() + "/zwei.pdf";
        QPdfWriter w(p);
        QPainter maler(&w);
        // The painter has to be ended before the file is read back, because only then is the PDF
        // written to its end. newPage() between the two texts gives the page count of 2 expected
        // below.
        maler.drawText(100, 100, "Seite eins");
        w.newPage();
        maler.drawText(100, 100, "Seite zwei");
        maler.end();
        pdf = testhilfe::lies(p);
    }
    QByteArray kopf = pdf;
    // Five bytes replace five, so every offset inside the PDF stays right and the signature at the
    // start is the only thing broken.
    kopf.replace(0, 5, "%PFD-");
    const QByteArray heil = testhilfe::jpegVariante({"farbe"}, 64, 48);
    const auto beiwerk = testhilfe::heileJpegsMitBeiwerk(heil);
    // Guards the indexing into the list in the table below.
    ASSERT_EQ(beiwerk.size(), 3u);
    struct Fall {
        QString datei;
        QByteArray inhalt;
        QString docTyp;  // empty: refused
        int blattzahl = 1;
    };
    // The refused rows come first. "c_foto.pdf" holds a sound JPEG and is refused all the same: a
    // usable extension decides the type, and content is only consulted where the name gives none,
    // as in the test above.
    const QList<Fall> faelle = {
        {"a_rechnung.pdf", "<html><body><p>Ihre Rechnung</p></body></html>", ""},
        {"b_kopf.pdf", kopf, ""},
        {"c_foto.pdf", jpegBytes(), ""},
        {"d_beiwerk.jpg", beiwerk[0].second, "JPG"},
        {"e_adobe.jpg", beiwerk[1].second, "JPG"},
        {"f_zwei.pdf", pdf, "PDF", 2},
    };
    for (const Fall& f : faelle) testhilfe::schreibe(imPostkorb(f.datei), f.inhalt);
    testhilfe::UiScript ui;
    // The form passes all three refused files while it opens, so their six dialogs are scripted
    // beforehand, in file order. Opening must use them all up and end at "d_beiwerk.jpg".
    for (const Fall& f : faelle) {
        if (!f.docTyp.isEmpty()) continue;
        ui.meldung("Es ist folgender Fehler aufgetreten: 20009 - Die PDF-Datei " + f.datei +
                       " ist beschädigt und kann nicht gelesen werden.",
                   0, QString("Fehler"), vbCritical)
            .meldung("Die Datei \"" + f.datei + "\" kann nicht angezeigt werden", vbYes, QString("Datei nicht lesbar"),
                     vbQuestion);
    }
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(ui.offen());
    for (const Fall& f : faelle) {
        if (f.docTyp.isEmpty()) continue;
        SCOPED_TRACE(f.datei.toStdString());
        ASSERT_EQ(capture::globPostkorbdatei, imPostkorb(f.datei));
        EXPECT_EQ(finde<QLineEdit>(form, "Text5")->text(), QString::number(f.blattzahl));
        if (f.docTyp == "JPG") {
            EXPECT_TRUE(finde<BildControl>(form, "LEAD1")->hatBitmap());
        } else {
            // F5 and F6 page through its own pages, and no further.
            auto* view = form->findChild<platform::documents::Dokumentansicht*>("WebBrowser1(1)");
            ASSERT_NE(view, nullptr);
            auto* box = finde<QLineEdit>(form, "Text1(1)");
            // On the two-page PDF the second press of each key is the edge case: F5 goes 1 to 2
            // and stays at 2, F6 goes back to 1 and stays at 1. The keys go to the entry box,
            // where the user's cursor is.
            for (const auto& [taste, seite] :
                 {std::pair{Qt::Key_F5, 2}, {Qt::Key_F5, 2}, {Qt::Key_F6, 1}, {Qt::Key_F6, 1}}) {
                QTest::keyClick(box, taste);
                EXPECT_EQ(view->aktuelleSeite(), seite);
            }
        }
        tippe(form, "Text1(1)", f.datei);
        if (f.datei == faelle.last().datei) ui.meldung(kEnde, vbNo);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        dao::Recordset rs = db.openRecordset("SELECT Name, DocTyp, Blattzahl FROM Archivdaten WHERE DocID = ?",
                                             dao::dbOpenSnapshot, {static_cast<qlonglong>(core::globDocID)});
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.value(0).toString(), f.datei);
        EXPECT_EQ(rs.value(1).toString(), f.docTyp);
        EXPECT_EQ(rs.value(2).toInt(), f.blattzahl);
        archives::Archivort ort;
        ort.dbDatei = core::globDBDatei;
        ort.dbName = core::globDBName;
        ort.datenbanktyp = "Normal";
        const auto seiten = archives::Dokumente_lesen(ort, kKennwort, long(core::globDocID));
        // A PDF is stored as one document whatever its page count: "f_zwei.pdf" has Blattzahl 2
        // but a single entry holding the unchanged file.
        ASSERT_EQ(seiten.size(), 1);
        EXPECT_EQ(seiten[0].bilder, f.inhalt);
    }
    EXPECT_EQ(datensaetze(), 3);
    for (const Fall& f : faelle)
        if (f.docTyp.isEmpty()) {
            EXPECT_EQ(testhilfe::lies(imPostkorb(f.datei)), f.inhalt) << f.datei.toStdString();
        }
}

// A container page that cannot be shown is named by the container and the
// page in the message, not by the copy in TEMP it is read from.
TEST_F(ErfassungDateityp, StapelseiteMitNamenUndSeite) {
    const QString stapel = "@01012026101010.STP";
    // The first page is sound so that the container opens without a message; the failure only
    // comes when F5 turns to the second.
    testhilfe::schreibe(imPostkorb(stapel), container({pngBytes(10, 8), QByteArray("kein Bild")}));
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // For a container the global holds the bare name, not the full path as for single files.
    ASSERT_EQ(capture::globPostkorbdatei, stapel);
    // Unlike a refused single file, the page brings one message and no question whether to skip,
    // hence the count of one below.
    ui.meldung("Es ist folgender Fehler aufgetreten: 20009 - Die Datei " + stapel +
                   " (Seite 2) hat einen unbekannten Dateityp",
               0, QString("Fehler"), platform::ui::vbExclamation);
    QTest::keyClick(finde<QLineEdit>(form, "Text1(1)"), Qt::Key_F5);
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(ui.meldungen().size(), 1u);
    EXPECT_FALSE(ui.meldungen()[0].text.contains("dummy.pic")) << ui.meldungen()[0].text.toStdString();
}

// A pasted picture saved into the inbox under the name the dialog proposes
// (a time stamp) gets the extension of what is written, and is filed as such.
TEST_F(ErfassungDateityp, EingefuegtesBildBekommtSeineEndung) {
    // Gives the form a file to open with. Its name sorts after the digits of the pasted picture's
    // name, which the file list and the next steps rely on.
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(imPostkorb("z_seite.png")));
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // The odd size of 7 x 9 tells the pasted picture from the 40 x 30 page when the saved file is
    // read back.
    QImage bild(7, 9, QImage::Format_RGB32);
    bild.fill(Qt::blue);
    QApplication::clipboard()->setImage(bild);
    ui.meldung("Sie haben ein Bild aus der Zwischenablage eingefügt.");
    klicke(form, "Buttons(15)");
    const QString vorschlag = "13122026223835";
    // The dialog answers with the proposed name as it is, without an extension, so the ".JPG"
    // found afterwards was added by the program.
    ui.datei({imPostkorb(vorschlag)});
    klicke(form, "Buttons(16)");
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(ui.dateiDialoge().size(), 1u);
    EXPECT_EQ(ui.dateiDialoge().front().dateiname, vorschlag);
    EXPECT_EQ(QDir(postkorb).entryList(QDir::Files), (QStringList{vorschlag + ".JPG", "z_seite.png"}));
    EXPECT_EQ(QImage(imPostkorb(vorschlag + ".JPG"), "JPEG").size(), QSize(7, 9));

    klicke(form, "xpButton9");
    ASSERT_EQ(capture::globPostkorbdatei, imPostkorb(vorschlag + ".JPG"));
    tippe(form, "Text1(1)", "eingefuegt");
    // No closing question is scripted here, because "z_seite.png" still waits in the inbox. It is
    // not filed, so the count of JPG records is 1.
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(docTypZeilen("JPG"), 1);
    EXPECT_FALSE(QFile::exists(imPostkorb(vorschlag + ".JPG")));
}

}  // namespace
