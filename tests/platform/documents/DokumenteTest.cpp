/*
 * Tests making PDFs from pictures, reading them back, and showing documents and HTML mail in a
 * view. Each test builds its files in a temporary directory, runs them through the platform code
 * and judges the result by rendered pages, extracted text or error numbers. The numbers follow one
 * pattern throughout: 53 for a file that is missing, 20009 for content that cannot be read, 5 for
 * a page or page count that does not exist. The helpers at the top produce the inputs and measure
 * the rendered pages.
 */
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/documents/Dokumentansicht.h"
#include "platform/documents/HtmlAnsicht.h"
#include "platform/documents/Pdf.h"
#include "platform/text/Ansi.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

using namespace platform::documents;

namespace {

QString bildDatei(const QTemporaryDir& dir, const QString& name, QColor farbe, QSize groesse) {
    QImage b(groesse, QImage::Format_RGB32);
    b.fill(farbe);
    const QString pfad = dir.filePath(name);
    b.save(pfad);
    return pfad;
}

// Two pages of text, as a scanned-and-converted invoice would have.
QString textPdf(const QTemporaryDir& dir, const QString& name) {
    // The painter is declared after the writer and so destroyed before it. That ends the painting
    // and completes the file before the path is returned.
    const QString pfad = dir.filePath(name);
    QPdfWriter w(pfad);
    QPainter p(&w);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p.drawText(QPointF(500, 1000), QStringLiteral("Rechnung Nr. 4711"));
    w.newPage();
    p.drawText(QPointF(500, 1000), QStringLiteral("Lieferschein"));
    return pfad;
}

using testhilfe::fehlerVon;

// Page pictures pass through compression: a few steps off are the same colour.
bool aehnlich(QColor a, QColor b) {
    // Compares each channel on its own: 248 against 255 passes, 246 is 9 steps off and fails.
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

// Bounding box of everything that is not white.
QRect inhalt(const QImage& seite) {
    // Starts as a null rectangle, which takes over the first pixel united with it; a white page
    // therefore gives an empty result. The limit of 250 leaves out near-white compression noise,
    // while the test colours lie far below it: red gives a grey of 87, green 127, blue 39.
    QRect r;
    for (int y = 0; y < seite.height(); ++y)
        for (int x = 0; x < seite.width(); ++x)
            if (qGray(seite.pixel(x, y)) < 250) r |= QRect(x, y, 1, 1);
    return r;
}

}  // namespace

TEST(Pdf, JedeSeitePasstMitIhremSeitenverhaeltnisAufsBlatt) {
    QTemporaryDir dir;
    struct Seite {
        QColor farbe;
        QSize groesse;
        bool quer;
    };
    // One upright, one wide and one square picture. The sheet is expected to turn only for the
    // wide one; the square one stays on an upright sheet.
    const std::vector<Seite> seiten = {
        {Qt::red, {100, 200}, false}, {Qt::green, {300, 100}, true}, {Qt::blue, {50, 50}, false}};
    QStringList dateien;
    for (size_t i = 0; i < seiten.size(); ++i)
        dateien << bildDatei(dir, QStringLiteral("%1.png").arg(i), seiten[i].farbe, seiten[i].groesse);
    const QString ziel = dir.filePath("stapel.pdf");
    pdfAusBildern(dateien, ziel);
    ASSERT_EQ(pdfSeitenzahl(ziel), 3);
    // Readable for others, whatever the umask (the temporary file it is
    // written as is the user's alone).
    EXPECT_EQ(QFileInfo(ziel).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                                 QFile::ReadGroup | QFile::ReadOther);
    for (int i = 0; i < 3; ++i) {
        const Seite& s = seiten[size_t(i)];
        // Pages are counted from 1, the list from 0.
        const QImage blatt = pdfSeite(ziel, i + 1, 20);
        EXPECT_EQ(blatt.width() > blatt.height(), s.quer) << i;
        const QRect r = inhalt(blatt);
        EXPECT_TRUE(aehnlich(blatt.pixelColor(r.center()), s.farbe)) << i;
        // For the 300 by 100 picture the ratio is 3, and 2.95 to 3.05 is accepted, which leaves
        // room for rounding to whole pixels.
        EXPECT_NEAR(double(r.width()) / r.height(), double(s.groesse.width()) / s.groesse.height(), 0.05) << i;
        // Fitted: it fills the page along its limiting side, centred on the other.
        const bool fuelltBreite = r.width() >= blatt.width() - 2;
        // The two pixels of slack absorb rounding at the edges. Only one side has to fill: a
        // square on an upright sheet reaches the full width but not the full height.
        const bool fuelltHoehe = r.height() >= blatt.height() - 2;
        EXPECT_TRUE(fuelltBreite || fuelltHoehe) << i;
        // QRect::center() rounds down, so a span of 100 pixels from 0 has its centre at 49 and not
        // at 50; the tolerance covers this.
        EXPECT_NEAR(r.center().x(), blatt.width() / 2.0, 2) << i;
        EXPECT_NEAR(r.center().y(), blatt.height() / 2.0, 2) << i;
    }
}

TEST(Pdf, StapellisteUndFehlerHinterlassenKeinHalbesPdf) {
    QTemporaryDir dir;
    // The umlaut in the folder name makes the test fail unless the paths in the list are decoded
    // from ANSI.
    QDir(dir.path()).mkdir(QStringLiteral("Prüfung"));
    QByteArray liste;
    const QList<QColor> farben = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i)
        liste +=
            platform::text::toAnsi(bildDatei(dir, QStringLiteral("Prüfung/%1.jpg").arg(i + 1), farben[i], {40, 60})) +
            "\r\n";
    const QString listenDatei = dir.filePath("Stapel.txt");
    testhilfe::schreibe(listenDatei, liste);
    const QString ziel = dir.filePath("ok.PDF");
    // The last argument is the number of pages wanted. The colours checked below prove that the
    // pages keep the order of the list.
    pdfAusStapelliste(listenDatei, ziel, 3);
    ASSERT_EQ(pdfSeitenzahl(ziel), 3);
    for (int i = 0; i < 3; ++i) {
        const QImage blatt = pdfSeite(ziel, i + 1, 20);
        EXPECT_TRUE(aehnlich(blatt.pixelColor(blatt.width() / 2, blatt.height() / 2), farben[i])) << i;
    }
    // Fewer pages than the list has are allowed, more are not: 4 out of 3 is the first failure
    // case below.
    pdfAusStapelliste(listenDatei, dir.filePath("zwei.pdf"), 2);
    EXPECT_EQ(pdfSeitenzahl(dir.filePath("zwei.pdf")), 2);

    testhilfe::schreibe(dir.filePath("kaputt.jpg"), "kein Bild");
    struct Fall {
        const char* was;
        std::function<void(const QString&)> aufruf;
        long nummer;
    };
    const std::vector<Fall> faelle = {
        {"mehr Seiten als die Liste", [&](const QString& z) { pdfAusStapelliste(listenDatei, z, 4); }, 5},
        {"Liste fehlt", [&](const QString& z) { pdfAusStapelliste(dir.filePath("fehlt.txt"), z, 1); }, 53},
        {"Bild fehlt",
         [&](const QString& z) {
             // The first picture exists and only the second is missing, so a good page ahead of
             // the failure must not leave a file either.
             pdfAusBildern({dir.filePath("Prüfung/1.jpg"), dir.filePath("x.jpg")}, z);
         },
         53},
        {"kein Bild", [&](const QString& z) { pdfAusBildern({dir.filePath("kaputt.jpg")}, z); }, 20009},
        {"keine Seiten", [&](const QString& z) { pdfAusBildern({}, z); }, 5},
    };
    for (const Fall& f : faelle) {
        // All cases share one target name, so a file left by one of them would also show in those
        // after it.
        const QString z = dir.filePath("neu.pdf");
        EXPECT_EQ(fehlerVon([&] { f.aufruf(z); }), f.nummer) << f.was;
        EXPECT_FALSE(QFileInfo::exists(z)) << f.was;
    }
    EXPECT_NE(fehlerVon([&] { pdfAusBildern({dir.filePath("Prüfung/1.jpg")}, dir.filePath("fehlt/neu.pdf")); }), 0);
    // QDir::Hidden is needed to find temporary files whose names begin with a dot.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Pdf, TextUndSeitenLesen) {
    QTemporaryDir dir;
    const QString pdf = textPdf(dir, "text.pdf");
    EXPECT_EQ(pdfSeitenzahl(pdf), 2);
    EXPECT_TRUE(pdfText(pdf, 1).contains("Rechnung Nr. 4711"));
    EXPECT_FALSE(pdfText(pdf, 1).contains("Lieferschein"));
    const QString alles = pdfText(pdf);
    // The second page begins on a new line after the first. If the second text or its line break
    // were missing, indexOf() would return -1 and the comparison would fail.
    EXPECT_LT(alles.indexOf("4711"), alles.indexOf("\r\nLieferschein"));
    EXPECT_EQ(fehlerVon([&] { pdfSeite(pdf, 3); }), 5);
    EXPECT_EQ(fehlerVon([&] { pdfSeitenzahl(dir.filePath("fehlt.pdf")); }), 53);
    testhilfe::schreibe(dir.filePath("kein.pdf"), "%PDF-1.4 und dann nichts");
    // The file exists and starts like a PDF, so it counts as unreadable and not as missing.
    EXPECT_EQ(fehlerVon([&] { pdfSeitenzahl(dir.filePath("kein.pdf")); }), 20009);
}

TEST(Dokumentansicht, ZeigtJedeArtOderKeine) {
    QTemporaryDir dir;
    const QString pdf = textPdf(dir, "a.pdf");
    // A PDF under a foreign extension, which must still be recognised by its content.
    QFile::copy(pdf, dir.filePath("e.dat"));
    testhilfe::schreibe(dir.filePath("c.txt"), platform::text::toAnsi(QStringLiteral("Grüße aus Köln")));
    // UTF-8 here and ANSI in c.txt: both must come out with their umlauts, though nothing but the
    // bytes tells them apart.
    testhilfe::schreibe(dir.filePath("u.TXT"), QStringLiteral("Maß und Zahl").toUtf8());
    testhilfe::schreibe(dir.filePath("d.doc"), "\xD0\xCF\x11\xE0 Word");
    testhilfe::schreibe(dir.filePath("h.HTM"), "<html><body><p>Hallo Welt</p></body></html>");
    // Without an extension: the type the caller found in the content.
    testhilfe::schreibe(dir.filePath("lieferschein"), "Lieferschein 4711");
    using Art = Dokumentansicht::Art;
    struct Fall {
        const char* name;
        Art art;
        int seiten;
        QString text;
        QString typ = {};
    };
    // A given type overrides the extension: c.txt named as "DOC" is not shown, while
    // "lieferschein" without an extension is shown once it is named as "TXT".
    const std::vector<Fall> faelle = {
        {"a.pdf", Art::Pdf, 2, "Rechnung Nr. 4711"}, {"e.dat", Art::Pdf, 2, "Lieferschein"},
        {"c.txt", Art::Text, 1, "Grüße aus Köln"},   {"u.TXT", Art::Text, 1, "Maß und Zahl"},
        {"h.HTM", Art::Html, 1, "Hallo Welt"},       {"d.doc", Art::Keine, 0, ""},
        {"lieferschein", Art::Keine, 0, ""},         {"lieferschein", Art::Text, 1, "Lieferschein 4711", "TXT"},
        {"c.txt", Art::Keine, 0, "", "DOC"},
    };
    // One view serves all cases, so a file that cannot be shown must also clear the pages and text
    // of the one before, as d.doc after h.HTM.
    Dokumentansicht v;
    for (const Fall& f : faelle) {
        EXPECT_EQ(v.Navigate(dir.filePath(f.name), f.typ), f.art) << f.name;
        EXPECT_EQ(v.seitenzahl(), f.seiten) << f.name;
        // Every string contains the empty one, so contains() would prove nothing here.
        if (f.text.isEmpty()) {
            EXPECT_TRUE(v.text().isEmpty()) << f.name;
        } else {
            EXPECT_TRUE(v.text().contains(f.text)) << f.name << " " << v.text().toStdString();
        }
    }
    v.Navigate(pdf);
    v.Unload();
    EXPECT_EQ(v.art(), Art::Keine);
    EXPECT_EQ(v.seitenzahl(), 0);
    EXPECT_TRUE(v.datei().isEmpty());
    // A missing file is an error, unlike an unsupported one, which merely gives Art::Keine.
    EXPECT_EQ(fehlerVon([&] { v.Navigate(dir.filePath("fehlt.htm")); }), 53);
}

// A file the view would show as an empty area is refused, named as the
// caller names it: whatever is called PDF and holds none, a PDF whose header
// is broken or that holds no page.
TEST(Dokumentansicht, PdfDasNichtsZeigtIstBeschaedigt) {
    QTemporaryDir dir;
    QByteArray echt = testhilfe::lies(textPdf(dir, "echt.pdf"));
    QByteArray kopf = echt;
    // Only the header is changed; the rest of the file remains a complete PDF of two pages.
    kopf.replace(0, 5, "%PFD-");
    QImage bild(8, 8, QImage::Format_RGB32);
    bild.fill(Qt::red);
    ASSERT_TRUE(bild.save(dir.filePath("bild.jpg"), "JPEG"));
    struct Fall {
        const char* name;
        QByteArray inhalt;
    };
    // In turn: HTML and a JPEG under a PDF name, the broken header, the first 40 bytes of a real
    // PDF, and a header with an end mark but no page between them.
    const Fall faelle[] = {
        {"rechnung.pdf", "<html><body><p>Ihre Rechnung</p></body></html>"},
        {"foto.pdf", testhilfe::lies(dir.filePath("bild.jpg"))},
        {"kopf.pdf", kopf},
        {"rest.pdf", echt.left(40)},
        {"leer.pdf", "%PDF-1.4\n%%EOF\n"},
    };
    Dokumentansicht v;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        testhilfe::schreibe(dir.filePath(f.name), f.inhalt);
        // With an empty name the message falls back to the file name, otherwise it uses the
        // caller's.
        for (const QString& genannt : {QString(), QStringLiteral("Datensatz 12")}) {
            try {
                v.Navigate(dir.filePath(f.name), {}, genannt);
                ADD_FAILURE() << "gezeigt";
            } catch (const platform::Error& e) {
                EXPECT_EQ(e.number(), 20009);
                EXPECT_EQ(e.description(),
                          QStringLiteral("Die PDF-Datei %1 ist beschädigt und kann nicht gelesen werden.")
                              .arg(genannt.isEmpty() ? QString::fromLatin1(f.name) : genannt));
            }
            // A refused file must leave the view empty and usable, as the same view goes on to the
            // next case.
            EXPECT_EQ(v.art(), Dokumentansicht::Art::Keine);
            EXPECT_EQ(v.seitenzahl(), 0);
        }
    }
    // The sound one still shows, at its own page count, and goes to a page.
    ASSERT_EQ(v.Navigate(dir.filePath("echt.pdf")), Dokumentansicht::Art::Pdf);
    EXPECT_EQ(v.seitenzahl(), 2);
}

TEST(HtmlAnsicht, KeineSkripteUndNichtsAusDemNetz) {
    QTemporaryDir dir;
    QImage punkt(4, 4, QImage::Format_RGB32);
    punkt.fill(Qt::red);
    punkt.save(dir.filePath("logo.png"));
    // Scripts appear in three forms, as an element, as an event attribute and in capitals with an
    // attribute. The stylesheet, a picture and the frame point to the network, and only logo.png
    // lies beside the document.
    const QString html = QStringLiteral(
        "<html><head><script>document.write('boese')</script>"
        "<link rel=\"stylesheet\" href=\"http://127.0.0.1:9/s.css\"></head>"
        "<body onload=\"alert('x')\"><p>Sehr geehrte Damen</p>"
        "<img src=\"http://127.0.0.1:9/zaehlpixel.gif\"><img src=\"logo.png\">"
        "<iframe src=\"http://127.0.0.1:9/\">Rahmen</iframe><SCRIPT type=x>alert('y')</SCRIPT></body></html>");
    HtmlAnsicht v;
    v.resize(300, 200);
    v.zeigeHtml(html, QUrl::fromLocalFile(dir.filePath("mail.html")));
    // Asking for the size forces the layout, and the grab paints the view. Both happen before
    // abgelehnt() is checked, since resources are requested only when they are needed.
    v.document()->documentLayout()->documentSize();
    v.grab();
    const QString text = v.toPlainText();
    EXPECT_TRUE(text.contains("Sehr geehrte Damen"));
    EXPECT_FALSE(text.contains("boese"));
    EXPECT_FALSE(text.contains("alert"));
    EXPECT_FALSE(text.contains("Rahmen"));
    ASSERT_FALSE(v.abgelehnt().isEmpty());
    // Only network addresses may be listed; the local logo.png must not have been refused.
    for (const QUrl& u : v.abgelehnt()) EXPECT_EQ(u.scheme(), "http") << u.toString().toStdString();
    EXPECT_TRUE(v.abgelehnt().contains(QUrl("http://127.0.0.1:9/zaehlpixel.gif")));
    // The picture beside the document is shown.
    EXPECT_FALSE(v.loadResource(QTextDocument::ImageResource, QUrl("logo.png")).isNull());
    // A local picture that does not exist gives nothing, so the check above really depends on the
    // file.
    EXPECT_TRUE(v.loadResource(QTextDocument::ImageResource, QUrl("fehlt.png")).isNull());
}
