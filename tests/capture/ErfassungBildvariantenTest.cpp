// Less common but valid pictures in the inbox are shown with the colours
// their samples mean and filed as they are, byte for byte; a large page is
// decoded first at the size the form shows it.
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>

#include "Erfassungsumgebung.h"
#include "platform/imaging/BildControl.h"
#include "support/Bildvarianten.h"
#include "support/Seitenkopie.h"

using namespace erfassungstest;
using platform::imaging::BildControl;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

class ErfassungBildvarianten : public Umgebung {
protected:
    // The stored pages of a record.
    QList<QByteArray> seitenVon(long docId) const {
        archives::Archivort ort;
        ort.dbDatei = core::globDBDatei;
        ort.dbName = core::globDBName;
        ort.datenbanktyp = "Normal";
        QList<QByteArray> s;
        for (const auto& d : archives::Dokumente_lesen(ort, kKennwort, docId)) s.append(d.bilder);
        return s;
    }
    QString docTyp(long docId) const {
        dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
        dao::Recordset rs = db.openRecordset("SELECT DocTyp FROM Archivdaten WHERE DocID = ?", dao::dbOpenSnapshot,
                                             {static_cast<qlonglong>(docId)});
        return rs.eof() ? QString() : rs.value(0).toString();
    }
};

}  // namespace

// 12-bit JPEG files cannot be made here: the JPEG library writes 8 bits a sample.
TEST_F(ErfassungBildvarianten, GezeigtUndByteFuerByteAbgelegt) {
    constexpr int w = 40, h = 30;
    const testhilfe::TiffArt grau12{"grau12", 12};
    const testhilfe::TiffArt grau16{"grau16", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW};
    const testhilfe::TiffArt cmyk16{"cmyk16", 16, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW};
    const testhilfe::BmpArt v5{"v5", 124, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000, 0}};
    const testhilfe::BmpArt vonOben{"von oben", 40, 24, 0, {}, true};
    struct Fall {
        QString datei, typ;
        std::function<QColor(int, int)> farbe;
    };
    const QList<Fall> faelle = {
        {"a_grau12.tif", "TIF", [&](int x, int y) { return testhilfe::tiffFarbe(grau12, x, y); }},
        {"b_grau16.tif", "TIF", [&](int x, int y) { return testhilfe::tiffFarbe(grau16, x, y); }},
        {"c_cmyk16.tif", "TIF", [&](int x, int y) { return testhilfe::tiffFarbe(cmyk16, x, y); }},
        {"d_v5.bmp", "BMP", [&](int x, int y) { return testhilfe::bmpFarbe(v5, x, y); }},
        {"e_oben.bmp", "BMP", [&](int x, int y) { return testhilfe::bmpFarbe(vonOben, x, y); }},
    };
    ASSERT_TRUE(testhilfe::tiffVariante(imPostkorb("a_grau12.tif"), grau12, w, h));
    ASSERT_TRUE(testhilfe::tiffVariante(imPostkorb("b_grau16.tif"), grau16, w, h));
    ASSERT_TRUE(testhilfe::tiffVariante(imPostkorb("c_cmyk16.tif"), cmyk16, w, h));
    testhilfe::schreibe(imPostkorb("d_v5.bmp"), testhilfe::bmpVariante(v5, w, h));
    testhilfe::schreibe(imPostkorb("e_oben.bmp"), testhilfe::bmpVariante(vonOben, w, h));
    QMap<QString, QByteArray> vorher;
    for (const Fall& f : faelle) vorher[f.datei] = testhilfe::lies(imPostkorb(f.datei));

    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* lead = finde<BildControl>(form, "LEAD1");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei.toStdString());
        ASSERT_EQ(capture::globPostkorbdatei, imPostkorb(f.datei));
        EXPECT_TRUE(ui.meldungen().empty());
        const QImage b = lead->bild();
        ASSERT_EQ(b.size(), QSize(w, h));
        int falsch = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QColor ist = b.pixelColor(x, y), soll = f.farbe(x, y);
                falsch += std::abs(ist.red() - soll.red()) > 2 || std::abs(ist.green() - soll.green()) > 2 ||
                          std::abs(ist.blue() - soll.blue()) > 2;
            }
        EXPECT_EQ(falsch, 0);
        tippe(form, "Text1(1)", f.datei);
        if (&f == &faelle.last()) ui.meldung(kEnde, platform::ui::vbYes, QString("Erfassung beenden?"));
        klicke(form, "xpButton2");
        const long id = static_cast<long>(core::globDocID);
        EXPECT_EQ(seitenVon(id), QList<QByteArray>{vorher[f.datei]});
        EXPECT_EQ(docTyp(id), f.typ);
        EXPECT_FALSE(QFile::exists(imPostkorb(f.datei)));
    }
    EXPECT_FALSE(ui.offen());
}

// A page much larger than the form shows it is decoded at the size shown
// first; once the larger copy is in, a zoom to 100 % shows the file's
// pixels 1:1, and the page is filed as it lies in the inbox.
TEST_F(ErfassungBildvarianten, GrosseSeiteErstInFormulargroesse) {
    QImage seite(1600, 2200, QImage::Format_RGB32);
    for (int y = 0; y < seite.height(); ++y)
        for (int x = 0; x < seite.width(); ++x)
            seite.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 13) % 256, y % 256));
    ASSERT_TRUE(seite.save(imPostkorb("scan.png"), "PNG"));
    const QByteArray datei = testhilfe::lies(imPostkorb("scan.png"));
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* lead = finde<BildControl>(form, "LEAD1");
    EXPECT_TRUE(lead->kopieAusstehend());
    EXPECT_EQ(lead->BitmapWidth(), 1600);
    ASSERT_TRUE(testhilfe::warteAufKopie(*lead));
    lead->setFitMode(BildControl::FitZoom);
    lead->setZoomFactor(100);
    const QImage gezeigt = lead->viewport()->grab().toImage();
    EXPECT_EQ(testhilfe::fremdePixel(gezeigt, 0, 20, seite, 0, 20, 300), 0);
    tippe(form, "Text1(1)", "Scan");
    ui.meldung(kEnde, platform::ui::vbYes, QString("Erfassung beenden?"));
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(seitenVon(static_cast<long>(core::globDocID)), QList<QByteArray>{datei});
}

// An A4 page scanned at 600 dpi is drawn at the size the form shows it from
// its first paint: the form is maximised after the page was read, and the
// page is read again for that size rather than scaled up until the larger
// copy arrives. The first paint is made here (a grab), before any event
// could bring that copy in.
TEST_F(ErfassungBildvarianten, ErstesBildNichtHochskaliert) {
    QImage seite(4960, 7016, QImage::Format_RGB32);
    seite.fill(Qt::white);
    {
        QPainter p(&seite);
        p.setPen(QPen(Qt::black, 3));
        for (int y = 200; y < seite.height(); y += 37) p.drawLine(300, y, 4600, y);
    }
    for (const char* format : {"JPEG", "PNG"}) {
        SCOPED_TRACE(format);
        const QString datei = imPostkorb(QStringLiteral("scan.") + QString::fromLatin1(format).toLower());
        ASSERT_TRUE(seite.save(datei, format));
        testhilfe::UiScript ui;
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        auto* lead = finde<BildControl>(form, "LEAD1");
        form->window()->grab();
        EXPECT_TRUE(ui.meldungen().empty());
        ASSERT_TRUE(lead->kopieAusstehend());
        const QSizeF gezeigt = lead->bildRechteck().size() * lead->devicePixelRatioF();
        const QSize gezeichnet = lead->gezeichneteGroesse();
        EXPECT_GE(gezeichnet.width() + 1, gezeigt.width()) << gezeichnet.width() << " < " << gezeigt.width();
        EXPECT_GE(gezeichnet.height() + 1, gezeigt.height()) << gezeichnet.height() << " < " << gezeigt.height();
        QWidget* sub = form->parentWidget();
        sub->close();
        delete sub;
        QFile::remove(datei);
    }
}
