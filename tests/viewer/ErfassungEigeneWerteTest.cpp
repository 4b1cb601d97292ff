// The capture form files the inbox document it shows, whatever record the
// hit list made current and whichever viewer was activated meanwhile: its
// type, its page count and the recognition of all its pages are its own.
#include <QFont>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>

#include "archives/DBAuswahl.h"
#include "capture/Bildanzeige.h"
#include "capture/Erfassung.h"
#include "capture/Fensteranmeldung.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "platform/grid/DataGrid.h"
#include "platform/imaging/Bilddatei.h"
#include "search/Treffer.h"
#include "support/Textseite.h"
#include "viewer/ViewerFixture.h"

using namespace viewertest;
using viewer::BildViewer;

namespace {

// A page with one word of its own, as a scanner gives it at 300 dpi.
QImage seiteMitWort(int n, const QString& wort) {
    return testhilfe::seiteMitText(QStringLiteral("Seite %1: %2").arg(n).arg(wort));
}

// A PDF with a text layer, one word a page.
void textPdf(const QString& pfad, const QStringList& woerter) {
    QPdfWriter w(pfad);
    QPainter p(&w);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    for (int i = 0; i < woerter.size(); ++i) {
        if (i > 0) w.newPage();
        p.drawText(QPointF(500, 1000), woerter[i]);
    }
}

class ErfassungEigeneWerte : public Archiv {
protected:
    void SetUp() override {
        Archiv::SetUp();
        anlegen(false);
        core::globRechtErfassen = core::globRechtSuchen = true;
        core::globBenutzerDBs = ort.dbName + QStringLiteral("\r\n");
        core::globBenutzerID = QStringLiteral("Tester");
        core::globVolltexterkennung = 1;
        postkorbAnlegen();
        capture::Fenster_anmelden();
        mainwindow::frmMDI_instanz()->show();
    }
    void TearDown() override {
        core::globVolltexterkennung = 0;
        Archiv::TearDown();
        core::globProgrammende.globUebergabeNr = 9;
        mainwindow::frmMDI_entladen();
        core::globProgrammende.globUebergabeNr = 0;
    }
    // The stored record's values as the hit list's row holds them.
    QVariantMap zeile(long docId) const {
        platform::dao::Database db = platform::dao::openDatabase(ort.dbDatei, testarchiv::kKennwort);
        platform::dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten WHERE DocID = ?"),
                                                       platform::dao::dbOpenSnapshot, {static_cast<qlonglong>(docId)});
        QVariantMap z;
        if (!rs.eof())
            for (const QString& n : rs.fields().names()) z.insert(n, rs.value(n));
        return z;
    }
    QVariantMap gefiltert(const QString& firma) const {
        platform::dao::Database db = platform::dao::openDatabase(ort.dbDatei, testarchiv::kKennwort);
        platform::dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT DocID FROM Archivdaten WHERE Firma = ?"),
                                                       platform::dao::dbOpenSnapshot, {firma});
        return rs.eof() ? QVariantMap{} : zeile(long(rs.value(0).toLongLong()));
    }
};

}  // namespace

TEST_F(ErfassungEigeneWerte, AndereFensterAendernNichtWasGespeichertWird) {
    // Two stored records, looked at while the capture form is open.
    QByteArray pdf;
    {
        const QString p = inst.datei(QStringLiteral("satz.pdf"));
        textPdf(p, {QStringLiteral("Gespeichert")});
        pdf = testhilfe::lies(p);
    }
    const long pdfSatz = speichern(QStringLiteral("PDF"), {pdf}, 1);
    const long jpgSatz = speichern(QStringLiteral("JPG"), {pngBytes(musterbild(40, 30))}, 1);
    // The inbox: a TIFF of three pages, then a PDF of two.
    const QStringList tiffWoerter = {QStringLiteral("Apfelbaum"), QStringLiteral("Birnenkorb"),
                                     QStringLiteral("Kirschkern")};
    for (int i = 0; i < 3; ++i)
        platform::imaging::speichern(seiteMitWort(i + 1, tiffWoerter[i]), postkorb + QStringLiteral("/a_drei.tif"),
                                     platform::imaging::code::TiffLzw, 8, 0, 1);
    const QStringList pdfWoerter = {QStringLiteral("Rechnung"), QStringLiteral("Lieferschein")};
    textPdf(postkorb + QStringLiteral("/b_zwei.pdf"), pdfWoerter);

    testhilfe::UiScript ui;
    ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) {
        auto* grid = testhilfe::finde<platform::grid::DataGrid>(&d, QStringLiteral("Grid1"));
        ASSERT_GE(grid->Rows(), 1);
        grid->setRow(1);
        testhilfe::klicke(&d, QStringLiteral("xpButton2"));
    });
    testhilfe::klicke(mainwindow::frmMDI_instanz(), QStringLiteral("xpButton3"));
    capture::Bildanzeige* form = capture::Bildanzeige::instanz();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(capture::globPostkorbdatei, postkorb + QStringLiteral("/a_drei.tif"));
    auto* erfassung = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    QMdiArea* bereich = mainwindow::frmMDI_instanz()->mdiArea();

    // A JPEG record in a viewer; then the hit list makes the PDF record
    // current, and the viewer is clicked into again.
    BildViewer* v = oeffnen(jpgSatz, 1, QStringLiteral("JPG"));
    ASSERT_NE(v, nullptr);
    auto* viewerFenster = qobject_cast<QMdiSubWindow*>(v->parentWidget());
    search::Aktuellen_satz_setzen(zeile(pdfSatz));
    EXPECT_EQ(core::globDocTyp, QStringLiteral("PDF"));
    // Back in the capture form the shared values are the form's again.
    bereich->setActiveSubWindow(erfassung);
    EXPECT_EQ(core::globDocTyp, QStringLiteral("TIF"));
    EXPECT_EQ(core::globBlattzahl, 3);
    search::Aktuellen_satz_setzen(zeile(pdfSatz));
    bereich->setActiveSubWindow(viewerFenster);
    bereich->setActiveSubWindow(nullptr);
    search::Aktuellen_satz_setzen(zeile(pdfSatz));
    ASSERT_EQ(core::globBlattzahl, 1);

    testhilfe::tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Drei Seiten"));
    testhilfe::klicke(form, QStringLiteral("xpButton2"));
    ASSERT_EQ(capture::globPostkorbdatei, postkorb + QStringLiteral("/b_zwei.pdf"));

    // The PDF after the JPEG record: its viewer clicked into, its row current.
    bereich->setActiveSubWindow(viewerFenster);
    bereich->setActiveSubWindow(nullptr);
    search::Aktuellen_satz_setzen(zeile(jpgSatz));
    ASSERT_EQ(core::globDocTyp, QStringLiteral("JPG"));
    testhilfe::tippe(form, QStringLiteral("Text1(1)"), QStringLiteral("Zwei Seiten"));
    ui.meldung(QStringLiteral("Es ist kein weiteres Dokument im Postkorb.\rSoll die Erfassung beendet werden?"),
               platform::ui::vbNo, QStringLiteral("Erfassung beenden?"));
    testhilfe::klicke(form, QStringLiteral("xpButton2"));
    EXPECT_FALSE(ui.offen());

    const struct {
        QString firma, typ;
        int blattzahl;
        QStringList woerter;
    } faelle[] = {{QStringLiteral("Drei Seiten"), QStringLiteral("TIF"), 3, tiffWoerter},
                  {QStringLiteral("Zwei Seiten"), QStringLiteral("PDF"), 2, pdfWoerter}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.firma.toStdString());
        const QVariantMap z = gefiltert(f.firma);
        ASSERT_FALSE(z.isEmpty());
        EXPECT_EQ(z.value(QStringLiteral("DocTyp")).toString(), f.typ);
        EXPECT_EQ(z.value(QStringLiteral("Blattzahl")).toInt(), f.blattzahl);
        const QString text = z.value(QStringLiteral("Volltext")).toString();
        for (const QString& wort : f.woerter)
            EXPECT_TRUE(text.contains(wort)) << qPrintable(wort) << "\n" << qPrintable(text);
    }
}
