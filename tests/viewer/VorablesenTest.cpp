// A multi-page TIFF record's first page is shown from the first part of its
// stored file, a JPEG's as its stored file is read, the rest read afterwards: every page and every command that
// takes the record sees the whole file, the same one, also when another
// program stores the record anew meanwhile.
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <tiffio.h>

#include "ViewerFixture.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "platform/imaging/BildControl.h"
#include "platform/ui/Ui.h"
#include "support/Archivkind.h"
#include "support/JpegVarianten.h"
#include "support/TestSupport.h"
#include "support/TiffAbgebrochen.h"
#include "viewer/Vorablesen.h"
#include "viewer/frmVorschau.h"

using namespace viewertest;
using platform::imaging::BildControl;
using viewer::BildViewer;

namespace {

// Pages larger than what is read ahead at once (uncompressed, about 440 KB
// each), so that the first is shown from the file's first part; each page
// has its own size and colours.
struct Tiff {
    QList<QImage> seiten;
    QByteArray bytes;
};
Tiff dreiSeiten(const QString& pfad, int saat) {
    Tiff t;
    QFile::remove(pfad);
    for (int i = 0; i < 3; ++i) {
        t.seiten << musterbild(420 + 10 * i, 350, saat + i);
        platform::imaging::speichern(t.seiten.back(), pfad, platform::imaging::code::Tiff, 24, 0, 1);
    }
    t.bytes = testhilfe::lies(pfad);
    return t;
}

class ViewerVorab : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        archivMitPostkorb();
        core::globRechtMail = true;
        core::Fenster_registrieren(QStringLiteral("Mailversand"), [] { return true; });
    }
    void TearDown() override {
        viewer::detail::setSatzleserPruefpunkt(nullptr);
        viewer::frmVorschau_entladen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::globRechtMail = false;
        Archiv::TearDown();
    }
    static BildControl* lead(BildViewer* v) { return testhilfe::finde<BildControl>(v, QStringLiteral("LEAD1")); }

    // The inbox copy of the record as the viewer makes it.
    QByteArray inboxKopie(BildViewer* v) {
        for (const QString& n : QDir(postkorb).entryList(QDir::Files)) QFile::remove(postkorb + QLatin1Char('/') + n);
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Die Datei wurde im aktuellen Postkorb gespeichert. "));
        v->knopf(32)->trigger();
        const QStringList da = QDir(postkorb).entryList(QDir::Files);
        return da.size() == 1 ? testhilfe::lies(postkorb + QLatin1Char('/') + da[0]) : QByteArray();
    }

    // The preview of the record, as the hit list's current row shows it.
    viewer::frmVorschau* vorschau(long id, const QString& typ) {
        core::globVorschau = 1;
        core::globDocID = id;
        core::globDocTyp = typ;
        core::Fremdformat_pruefen();
        core::Bildformat_pruefen();
        viewer::Vorschau_anzeigen();
        return viewer::frmVorschau_offen();
    }
};

}  // namespace

TEST_F(ViewerVorab, JedeSeiteUndJederBefehlSehenDieGanzeDatei) {
    const Tiff t = dreiSeiten(inst.datei(QStringLiteral("drei.tif")), 10);
    QByteArray jpg;
    {
        QBuffer b(&jpg);
        b.open(QIODevice::WriteOnly);
        musterbild(300, 200, 3).save(&b, "JPEG", 90);
    }
    const QByteArray cmyk = testhilfe::jpegVariante({"cmyk", JCS_CMYK}, 320, 240);
    ASSERT_FALSE(cmyk.isEmpty());
    const struct Fall {
        QString typ;
        QByteArray bytes;
        QList<QImage> seiten;
        bool schreibgeschuetzt = false;  // an archive on read-only media
    } faelle[] = {
        {QStringLiteral("TIF"), t.bytes, t.seiten},
        {QStringLiteral("TIF"), t.bytes, t.seiten, true},
        {QStringLiteral("PNG"), pngBytes(musterbild(300, 200, 5)), {musterbild(300, 200, 5)}},
        {QStringLiteral("JPG"), jpg, {QImage::fromData(jpg).convertToFormat(QImage::Format_RGB32)}},
        // Shown once its whole file is there, as Qt's reader turns its inks into colours.
        {QStringLiteral("JPG"), cmyk, {QImage::fromData(cmyk).convertToFormat(QImage::Format_RGB32)}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.typ.toStdString() + (f.schreibgeschuetzt ? " schreibgeschützt" : ""));
        const long id = speichern(f.typ, {f.bytes}, 1);
        core::globSchreibgeschuetzt = f.schreibgeschuetzt;
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(id, 1, f.typ);
        ASSERT_NE(v, nullptr);
        // The first command comes before the rest of the file was waited for.
        const QString anhang = core::fTempordner() + QStringLiteral("/Anhang.jpg");
        v->knopf(17)->trigger();
        EXPECT_EQ(QImageReader(anhang).size(), f.seiten[0].size());
        EXPECT_TRUE(gleich(lead(v)->bild(), f.seiten[0]));
        EXPECT_EQ(panel(v, 4), QString::number(f.seiten.size()));
        if (f.seiten.size() > 1) {
            v->xpButton7_Click();
            EXPECT_EQ(panel(v, 2), QStringLiteral("2"));
            EXPECT_TRUE(gleich(lead(v)->bild(), f.seiten[1]));
            v->xpButton8_Click();
            EXPECT_TRUE(gleich(lead(v)->bild(), f.seiten.back()));
            v->xpButton5_Click();
            EXPECT_TRUE(gleich(lead(v)->bild(), f.seiten[0]));
        }
        EXPECT_EQ(inboxKopie(v), f.bytes);
        EXPECT_EQ(v->DokInhalt, f.bytes);

        // The preview shows the first page at its own size, and then the
        // file's pixels, from its whole file.
        viewer::frmVorschau* p = vorschau(id, f.typ);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(gleich(p->LEAD1()->bild(), f.seiten[0]));
        p->satzAbwarten();
        EXPECT_EQ(testhilfe::lies(p->datei()), f.bytes);
        schliessen(v);
        viewer::frmVorschau_entladen();
        core::globSchreibgeschuetzt = false;
    }
}

// A stored file that is cut short or damaged is told as the file itself is
// when it is read whole: a first page cut off or a broken header by the same
// message, a file cut short shows what the file shows. The preview shows
// nothing of a page it cannot read. (A JPEG cut short: see
// BeschaedigtesJpegGezeigtUndGenannt.)
TEST_F(ViewerVorab, BeschaedigteDateiWieDieDateiSelbst) {
    const Tiff t = dreiSeiten(inst.datei(QStringLiteral("drei.tif")), 20);
    QByteArray kopf("II*\0", 4);
    kopf.append("\x00\x00\x10\x00", 4);  // a first directory far beyond the end
    kopf.append(QByteArray(600 * 1024, '\x01'));
    QByteArray jpg;
    {
        QBuffer b(&jpg);
        b.open(QIODevice::WriteOnly);
        musterbild(300, 200, 3).save(&b, "JPEG", 90);
    }
    // A JPEG whose frame header claims a precision of 3 bits.
    QByteArray jpgKopf = jpg;
    const qsizetype sof = jpgKopf.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    jpgKopf[sof + 4] = 3;
    // Scans whose writer stopped after a third of their rows: their later
    // strips hold no bytes.
    QByteArray abgebrochen[2];
    for (int i = 0; i < 2; ++i) {
        const QString pfad = inst.datei(QStringLiteral("ab%1.tif").arg(i));
        ASSERT_TRUE(testhilfe::tiffAbgebrochen(pfad, i ? 400 : 40, i ? 300 : 30, i ? 100 : 10, COMPRESSION_NONE));
        abgebrochen[i] = testhilfe::lies(pfad);
    }
    const struct {
        QString typ;
        QByteArray bytes;
        bool lesbar;  // as a file
    } faelle[] = {{QStringLiteral("TIF"), abgebrochen[0], false},
                  {QStringLiteral("TIF"), abgebrochen[1], false},
                  {QStringLiteral("TIF"), t.bytes.left(t.bytes.size() / 10), false},
                  {QStringLiteral("TIF"), kopf, false},
                  {QStringLiteral("TIF"), t.bytes.left(t.bytes.size() / 2), true},
                  {QStringLiteral("TIF"), t.bytes.left(300), false},
                  {QStringLiteral("JPG"), jpgKopf, false},
                  {QStringLiteral("JPG"), jpg.left(100), false}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.typ.toStdString() + " " + std::to_string(f.bytes.size()));
        const long id = speichern(f.typ, {f.bytes}, 1);
        // What the file itself gets, under the viewer's name for it.
        const QString probe = inst.datei(QStringLiteral("Bild%1.%2").arg(mainwindow::globViewerNummer + 1).arg(f.typ));
        testhilfe::schreibe(probe, f.bytes);
        // Named as the record, never as the window's copy of it.
        const QString satz = QStringLiteral("des Datensatzes %1 (Muster GmbH)").arg(id);
        QString erwartet, beschreibung;
        QImage seite;
        try {
            seite = platform::imaging::ladeSeite(probe);
        } catch (const platform::Error& e) {
            beschreibung = QString(e.description()).replace(QFileInfo(probe).fileName(), satz);
            erwartet = QStringLiteral("Es ist der Fehler Nr. %1 - %2 aufgetreten.").arg(e.number()).arg(beschreibung);
        }
        ASSERT_EQ(erwartet.isEmpty(), f.lesbar);
        testhilfe::UiScript ui;
        if (!f.lesbar) ui.meldung(erwartet, 0, QStringLiteral("Fehler"));
        BildViewer* v = oeffnen(id, 1, f.typ);
        ASSERT_NE(v, nullptr);
        v->satzAbwarten();
        if (!f.lesbar) {
            ASSERT_EQ(ui.meldungen().size(), 1u);
            EXPECT_EQ(ui.meldungen()[0].text, erwartet);
            EXPECT_FALSE(lead(v)->hatBitmap());
        } else {
            EXPECT_TRUE(ui.meldungen().empty());
            EXPECT_TRUE(gleich(lead(v)->bild(), seite));
            EXPECT_EQ(inboxKopie(v), f.bytes);
        }
        viewer::frmVorschau* p = vorschau(id, f.typ);
        ASSERT_NE(p, nullptr);
        p->satzAbwarten();
        EXPECT_EQ(p->LEAD1()->hatBitmap(), f.lesbar);
        if (f.lesbar) {
            EXPECT_TRUE(gleich(p->LEAD1()->bild(), seite));
        } else {
            // Why, in the words the capture form uses for such a file
            // (named as the record).
            EXPECT_TRUE(p->Hinweis()->isVisible());
            EXPECT_EQ(p->Hinweis()->text(), beschreibung);
        }
        schliessen(v);
    }
}

// A stored JPEG whose data is cut short or corrupt is shown as far as it
// reads, its whole page's size, and said to be damaged: the viewer in a
// message, the preview over the page; never silently grey. A stored TIFF
// page whose rows per strip claim more rows than its strip holds (beyond
// its height) is refused with the capture form's words, as the file itself
// is, whoever stored it.
TEST_F(ViewerVorab, BeschaedigtesJpegGezeigtUndGenannt) {
    const QString tiffPfad = inst.datei(QStringLiteral("streifen.tif"));
    ASSERT_NO_FATAL_FAILURE(
        testhilfe::tiffKurzerStreifen(tiffPfad, 400, 300, 40, 90, QByteArray(400 * 3 * 300, '\x5A')));
    QString tiffText;
    try {
        platform::imaging::ladeSeite(tiffPfad);
    } catch (const platform::Error& e) {
        tiffText = e.description();
    }
    ASSERT_FALSE(tiffText.isEmpty());
    struct Fall {
        std::string name;
        QString typ;
        QByteArray bytes;
    };
    std::vector<Fall> faelle;
    for (const bool progressiv : {false, true})
        for (const auto& [name, bytes] :
             testhilfe::beschaedigteJpegs(testhilfe::jpegVariante({"farbe", JCS_RGB, progressiv}, 480, 360)))
            faelle.push_back({std::string(progressiv ? "progressiv " : "") + name, QStringLiteral("JPG"), bytes});
    faelle.push_back({"TIFF", QStringLiteral("TIF"), testhilfe::lies(tiffPfad)});
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const bool tiff = f.typ == QLatin1String("TIF");
        const long id = speichern(f.typ, {f.bytes}, 1);
        const QString name = QStringLiteral("des Datensatzes %1 (Muster GmbH)").arg(id);
        // The capture form's words for the file, or the damaged page's,
        // naming the record, never a window's copy of it.
        const auto hinweis = [&](const QString& datei) {
            return tiff ? QString(tiffText).replace(QStringLiteral("streifen.tif"), datei)
                        : QStringLiteral("Das Bild %1 ist beschädigt: es wird gezeigt, so weit es gelesen werden kann.")
                              .arg(datei);
        };
        testhilfe::UiScript ui;
        if (tiff)
            ui.meldung(hinweis(name), 0, QStringLiteral("Fehler"), platform::ui::vbCritical);
        else
            ui.meldung(hinweis(name), 0, QStringLiteral("Hinweis"), platform::ui::vbExclamation);
        BildViewer* v = oeffnen(id, 1, f.typ);
        ASSERT_NE(v, nullptr);
        v->satzAbwarten();
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(lead(v)->hatBitmap(), !tiff);
        if (!tiff) {
            EXPECT_EQ(lead(v)->BitmapWidth(), 480);
            EXPECT_EQ(lead(v)->BitmapHeight(), 360);
        }
        viewer::frmVorschau* p = vorschau(id, f.typ);
        ASSERT_NE(p, nullptr);
        p->satzAbwarten();
        EXPECT_EQ(p->LEAD1()->hatBitmap(), !tiff);
        EXPECT_TRUE(p->Hinweis()->isVisible());
        EXPECT_EQ(p->Hinweis()->text(), hinweis(name));
        schliessen(v);
    }
    // A sound page after a damaged one: nothing over it.
    const long heil = speichern(QStringLiteral("JPG"), {testhilfe::jpegVariante({"farbe"}, 480, 360)}, 1);
    viewer::frmVorschau* p = vorschau(heil, QStringLiteral("JPG"));
    ASSERT_NE(p, nullptr);
    p->satzAbwarten();
    EXPECT_TRUE(p->LEAD1()->hatBitmap());
    EXPECT_FALSE(p->Hinweis()->isVisible());
}

// A stored PDF that shows nothing (a web page stored as PDF, a PDF cut
// short) says so in the viewer and over the preview, naming the record.
TEST_F(ViewerVorab, PdfOhneInhaltGenannt) {
    QByteArray pdf;
    {
        const QString p = inst.datei(QStringLiteral("echt.pdf"));
        QPdfWriter w(p);
        QPainter maler(&w);
        maler.drawText(100, 100, QStringLiteral("Rechnung"));
        maler.end();
        pdf = testhilfe::lies(p);
    }
    for (const QByteArray& bytes : {QByteArray("<html><body>Ihre Rechnung</body></html>"), pdf.left(60)}) {
        SCOPED_TRACE(bytes.left(10).toStdString());
        const long id = speichern(QStringLiteral("PDF"), {bytes}, 1);
        const QString grund = QStringLiteral(
                                  "Die PDF-Datei des Datensatzes %1 (Muster GmbH) ist beschädigt und kann "
                                  "nicht gelesen werden.")
                                  .arg(id);
        testhilfe::UiScript ui;
        ui.meldung(QStringLiteral("Es ist der Fehler Nr. 20009 - %1 aufgetreten.").arg(grund), 0,
                   QStringLiteral("Fehler"), platform::ui::vbCritical);
        BildViewer* v = oeffnen(id, 1, QStringLiteral("PDF"));
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(ui.offen());
        viewer::frmVorschau* p = vorschau(id, QStringLiteral("PDF"));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Hinweis()->isVisible());
        EXPECT_EQ(p->Hinweis()->text(), grund);
        schliessen(v);
    }
}

// Another program (a real child process) stores the record anew: before
// the rest of the file was read, the window shows the new file on every
// page; after it, the window keeps the file it read, on every page.
TEST_F(ViewerVorab, NeuGespeicherterSatzZeigtKeineGemischtenSeiten) {
    const Tiff alt = dreiSeiten(inst.datei(QStringLiteral("alt.tif")), 30);
    const Tiff neu = dreiSeiten(inst.datei(QStringLiteral("neu.tif")), 130);
    const QString neuDatei = inst.datei(QStringLiteral("neu.tif"));
    for (const bool vorDemRest : {true, false}) {
        SCOPED_TRACE(vorDemRest ? "before the rest" : "after the rest");
        const long id = speichern(QStringLiteral("TIF"), {alt.bytes}, 1);
        const auto neuSpeichern = [&] {
            testhilfe::Archivkind kind({QStringLiteral("ersetzen"), ort.dbDatei, QString::number(id), neuDatei},
                                       testarchiv::kKennwort);
            EXPECT_EQ(kind.ende(), 0);
        };
        if (vorDemRest) viewer::detail::setSatzleserPruefpunkt(neuSpeichern);
        testhilfe::UiScript ui;
        BildViewer* v = oeffnen(id, 1, QStringLiteral("TIF"));
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(gleich(lead(v)->bild(), alt.seiten[0]));  // shown from the first part before it changed
        v->satzAbwarten();
        viewer::detail::setSatzleserPruefpunkt(nullptr);
        if (!vorDemRest) neuSpeichern();
        const Tiff& gezeigt = vorDemRest ? neu : alt;
        EXPECT_TRUE(gleich(lead(v)->bild(), gezeigt.seiten[0]));
        v->xpButton7_Click();
        EXPECT_TRUE(gleich(lead(v)->bild(), gezeigt.seiten[1]));
        v->xpButton8_Click();
        EXPECT_TRUE(gleich(lead(v)->bild(), gezeigt.seiten[2]));
        EXPECT_EQ(inboxKopie(v), gezeigt.bytes);
        schliessen(v);
    }
    // The preview likewise.
    const long id = speichern(QStringLiteral("TIF"), {alt.bytes}, 1);
    viewer::detail::setSatzleserPruefpunkt([&] {
        testhilfe::Archivkind kind({QStringLiteral("ersetzen"), ort.dbDatei, QString::number(id), neuDatei},
                                   testarchiv::kKennwort);
        EXPECT_EQ(kind.ende(), 0);
    });
    viewer::frmVorschau* p = vorschau(id, QStringLiteral("TIF"));
    ASSERT_NE(p, nullptr);
    p->satzAbwarten();
    viewer::detail::setSatzleserPruefpunkt(nullptr);
    EXPECT_TRUE(gleich(p->LEAD1()->bild(), neu.seiten[0]));
    EXPECT_EQ(testhilfe::lies(p->datei()), neu.bytes);
}
