/*
 * Exercises the batch files written to an inbox folder, and the PDF batches built from page
 * images, by comparing real files on disk byte for byte. Each test sets up its own inbox, writes
 * through a writer or plants raw bytes, then reads back and lists the folder. A writer gets its
 * page count up front, takes pages in order and must be finished before the batch shows up under
 * its final name. Expected failures are compared by error number.
 */
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include "intake/Stapeldatei.h"
#include "platform/documents/Pdf.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

using namespace intake;

namespace {

// Fixed so that file names are predictable: day, month, year, hour, minute and second run together
// as 13122026223005. The single-digit second shows that fields are zero-padded.
const QDateTime kZeit(QDate(2026, 12, 13), QTime(22, 30, 5));

// The inbox sits inside the program folder, so the order of the members matters: pfad is
// initialised from programm, and members initialise in declaration order. Paths under TEMP belong
// to programm, not to the inbox, which is why page files there never show up in alles().
struct Postkorb {
    testhilfe::Programmordner programm;
    QString pfad = programm.datei(QStringLiteral("Postkorb"));
    Postkorb() { QDir().mkpath(pfad); }
    // Everything in the inbox, hidden files too.
    QStringList alles() const { return QDir(pfad).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }
    QString datei(const QString& name) const { return QDir(pfad).filePath(name); }
};

// Uses EXPECT because ASSERT needs a void function. If the open fails, the test is marked failed
// but goes on with empty bytes.
QByteArray lesen(const QString& pfad) {
    QFile f(pfad);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << pfad.toStdString();
    return f.readAll();
}

// Must stay void for ASSERT_TRUE, which leaves only this helper and not the calling test. The
// QFile destructor flushes and closes, so the bytes are on disk when the function returns.
void schreiben(const QString& pfad, const QByteArray& b) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

QString stapelSchreiben(const Postkorb& pk, const QList<QByteArray>& seiten) {
    Stapeldatei_Schreiber w(pk.pfad, int(seiten.size()), kZeit);
    for (const QByteArray& s : seiten) w.seiteAnhaengen(s);
    return w.abschliessen();
}

// Turns a thrown platform::Error into its number, with 0 for a call that went through. Other
// exception types pass on to the test framework.
long fehlernummer(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(Stapeldatei, BeispielBytegenauInBeideRichtungen) {
    Postkorb pk;
    const QString pfad = stapelSchreiben(pk, {"abc", "vwxyz"});
    EXPECT_EQ(pfad, pk.datei("@13122026223005.STP"));
    EXPECT_EQ(pk.alles(), QStringList{"@13122026223005.STP"});
    EXPECT_EQ(lesen(pfad), QByteArray("2\r\n3\r\nabc\r\n5\r\nvwxyz\r\n"));

    const QList<StapelSeite> s = Stapeldatei_Seiten(pfad);
    ASSERT_EQ(s.size(), 2);
    // The data starts after two header lines: "2\r\n" and "3\r\n" take 3 bytes each, so page 1
    // begins at 6.
    EXPECT_EQ(s[0].anfang, 6);
    EXPECT_EQ(s[0].laenge, 3);
    // Past page 1 come its 3 bytes, the 2-byte separator and the 3-byte length line "5\r\n", which
    // gives 14.
    EXPECT_EQ(s[1].anfang, 6 + 3 + 2 + 3);
    EXPECT_EQ(s[1].laenge, 5);
    EXPECT_EQ(Stapeldatei_Seite(pfad, 1), QByteArray("abc"));
    EXPECT_EQ(Stapeldatei_Seite(pfad, 2), QByteArray("vwxyz"));
    // Page numbers start at 1, so 3 is the first one beyond this two-page batch.
    EXPECT_EQ(fehlernummer([&] { Stapeldatei_Seite(pfad, 3); }), platform::err::InvalidProcedureCall);
}

TEST(Stapeldatei, SeiteninhaltBleibtUnveraendert) {
    QByteArray alleBytes;
    for (int i = 0; i < 256; ++i) alleBytes.append(char(i));
    // Filled with carriage returns, so a reader that searched for line ends instead of using the
    // length would go astray.
    const QByteArray siebenstellig(1234567, '\r');
    const struct {
        const char* name;
        QList<QByteArray> seiten;
        QByteArray kopf;  // the file's first bytes
    } faelle[] = {
        {"eine Seite", {"JPEGDATEN"}, "1\r\n9\r\nJPEGDATEN\r\n"},
        {"alle 256 Bytewerte", {alleBytes, alleBytes}, "2\r\n256\r\n"},
        {"Zeilenenden in den Daten",
         {"\r\n\r\n", "a\r\n5\r\nb", "\n\r"},
         "3\r\n4\r\n\r\n\r\n\r\n7\r\na\r\n5\r\nb\r\n2\r\n\n\r\r\n"},
        {"leere Seite", {"", "x"}, "2\r\n0\r\n\r\n1\r\nx\r\n"},
        {"siebenstellige Länge", {siebenstellig}, "1\r\n1234567\r\n\r\r\r"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Postkorb pk;
        const QString pfad = stapelSchreiben(pk, f.seiten);
        const QByteArray inhalt = lesen(pfad);
        EXPECT_TRUE(inhalt.startsWith(f.kopf));
        // Adds up the whole file: count digits plus CRLF, then per page the length digits, two
        // CRLFs and the data. For the empty page and "x" that is 3 + 5 + 6 = 14. This also covers
        // the cases where kopf holds just the beginning of the file.
        qint64 groesse = QByteArray::number(f.seiten.size()).size() + 2;
        for (const QByteArray& s : f.seiten) groesse += QByteArray::number(s.size()).size() + 4 + s.size();
        EXPECT_EQ(inhalt.size(), groesse);
        ASSERT_EQ(Stapeldatei_Seitenzahl(pfad), f.seiten.size());
        for (int k = 1; k <= f.seiten.size(); ++k) EXPECT_EQ(Stapeldatei_Seite(pfad, k), f.seiten[k - 1]) << k;
        // The readers' shared page file holds the bytes and nothing else.
        const QString dummy = Stapeldatei_Seite_ausgeben(pfad, int(f.seiten.size()));
        EXPECT_EQ(dummy, pk.programm.datei("TEMP/dummy.pic"));
        EXPECT_EQ(lesen(dummy), f.seiten.last());
    }
}

TEST(Stapeldatei, BeschaedigterStapelIstFehler) {
    // Numbers must be plain digits ended by CRLF, and the pages must fill the file exactly. With
    // "falsche Länge", a length of 4 takes "abc\r" as data, so the separator check meets "\n5" and
    // fails. The two oversized numbers lie one above the largest signed 16-bit and 32-bit values.
    const struct {
        const char* name;
        QByteArray inhalt;
    } faelle[] = {
        {"leer", ""},
        {"keine Zahl", "x\r\n3\r\nabc\r\n"},
        {"Zahl ohne Zeilenende", "1"},
        {"nur LF", "1\n3\nabc\n"},
        {"Vorzeichen", "1\r\n-3\r\nabc\r\n"},
        {"Leerzeichen", "1\r\n3 \r\nabc\r\n"},
        {"null Seiten", "0\r\n"},
        {"Seitenzahl zu groß", "32768\r\n1\r\na\r\n"},
        {"Länge zu groß", "1\r\n2147483648\r\n"},
        {"Seitenzahl über die Datei hinaus", "2\r\n3\r\nabc\r\n"},
        {"Länge über die Datei hinaus", "1\r\n9\r\nabc\r\n"},
        {"Trenner fehlt", "1\r\n3\r\nabcXY"},
        {"abgeschnittener Trenner", "1\r\n3\r\nabc\r"},
        {"falsche Länge", "2\r\n4\r\nabc\r\n5\r\nvwxyz\r\n"},
        // More than the count says: a page would be lost in filing.
        {"eine Seite mehr", "1\r\n3\r\nabc\r\n5\r\nvwxyz\r\n"},
        {"Bytes hinter der letzten Seite", "1\r\n3\r\nabc\r\n\r\n"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Postkorb pk;
        const QString pfad = pk.datei("@01012026000000.STP");
        schreiben(pfad, f.inhalt);
        // Caught by hand instead of through fehlernummer, because the message is checked as well:
        // it has to name the file without its folder.
        try {
            Stapeldatei_Seiten(pfad);
            ADD_FAILURE() << "kein Fehler";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), kStapelBeschaedigt);
            EXPECT_TRUE(platform::fehlerText(e).contains("Die Stapeldatei @01012026000000.STP ist beschädigt"))
                << platform::fehlerText(e).toStdString();
        }
        // Asking for page 1 alone still checks the entire batch. In "eine Seite mehr" page 1 is
        // intact, yet nothing may be handed out.
        EXPECT_EQ(fehlernummer([&] { Stapeldatei_Seite_ausgeben(pfad, 1); }), kStapelBeschaedigt);
    }
    Postkorb pk;
    EXPECT_EQ(fehlernummer([&] { Stapeldatei_Seiten(pk.datei("@fehlt.STP")); }), platform::err::FileNotFound);
}

TEST(Stapeldatei, NameMarkiertDenStapel) {
    // Only the first character of the file name decides. The extension is irrelevant, and an @
    // later in the name or in a folder does not count.
    const struct {
        const char* pfad;
        bool stapel;
    } faelle[] = {
        {"/p/@13122026223005.STP", true}, {"/p/@beliebig.jpg", true}, {"@x", true},
        {"/p/13122026223005.STP", false}, {"/p/1@@@XYZT.JPG", false}, {"/@ordner/a.STP", false},
    };
    for (const auto& f : faelle) EXPECT_EQ(istStapeldatei(f.pfad), f.stapel) << f.pfad;
    EXPECT_EQ(Stapeldatei_Name(kZeit), "@13122026223005.STP");
}

TEST(Stapeldatei, UnfertigerStapelErscheintNichtImPostkorb) {
    Postkorb pk;
    {
        Stapeldatei_Schreiber w(pk.pfad, 2, kZeit);
        w.seiteAnhaengen("abc");
        // Inbox listings (no hidden files) see nothing while it is written.
        EXPECT_TRUE(QDir(pk.pfad).entryList(QDir::Files).isEmpty());
        // One of two announced pages is present, so finishing is refused. Leaving the scope then
        // has to remove the partial file, which the check below confirms with hidden files
        // included.
        EXPECT_EQ(fehlernummer([&] { w.abschliessen(); }), platform::err::InvalidProcedureCall);
    }
    EXPECT_TRUE(pk.alles().isEmpty());
    {
        Stapeldatei_Schreiber w(pk.pfad, 1, kZeit);
        w.seiteAnhaengen("abc");
        // The announced count is also an upper limit, since it already stands in the file's first
        // line.
        EXPECT_EQ(fehlernummer([&] { w.seiteAnhaengen("zuviel"); }), platform::err::InvalidProcedureCall);
        w.abbrechen();
    }
    EXPECT_TRUE(pk.alles().isEmpty());
    EXPECT_EQ(fehlernummer([&] { Stapeldatei_Schreiber(pk.pfad, 0, kZeit); }), platform::err::InvalidProcedureCall);
    EXPECT_EQ(fehlernummer([&] { Stapeldatei_Schreiber(pk.datei("fehlt"), 1, kZeit); }), platform::err::PathNotFound);
}

TEST(Stapeldatei, VorhandeneDateiWirdNieUeberschrieben) {
    Postkorb pk;
    // "alt" is not a valid batch, so its survival is checked as raw bytes. All writers here share
    // kZeit, which forces the name collision and the suffixes -1 and -2.
    schreiben(pk.datei("@13122026223005.STP"), "alt");
    EXPECT_EQ(stapelSchreiben(pk, {"neu"}), pk.datei("@13122026223005-1.STP"));
    EXPECT_EQ(stapelSchreiben(pk, {"neuer"}), pk.datei("@13122026223005-2.STP"));
    EXPECT_EQ(lesen(pk.datei("@13122026223005.STP")), QByteArray("alt"));
    EXPECT_EQ(Stapeldatei_Seite(pk.datei("@13122026223005-1.STP"), 1), QByteArray("neu"));
    EXPECT_EQ(Stapeldatei_Seite(pk.datei("@13122026223005-2.STP"), 1), QByteArray("neuer"));
    EXPECT_EQ(pk.alles().size(), 3);
}

TEST(Stapeldatei, SeitenUeberDieTemporaereSeitendatei) {
    Postkorb pk;
    QStringList genutzt;
    Stapeldatei_Schreiber w(pk.pfad, 2, kZeit);
    // The callback gets a path and saves the page there; seiteUeber then appends that file's bytes
    // as a page and deletes the file.
    w.seiteUeber("JPG", [&](const QString& d) {
        genutzt << d;
        schreiben(d, "seite\r\neins");
    });
    EXPECT_FALSE(QFileInfo::exists(pk.datei("1@@@XYZT.JPG")));
    // A failing save leaves no page file behind and reports the failure.
    EXPECT_EQ(fehlernummer([&] {
                  w.seiteUeber("JPG", [&](const QString& d) {
                      schreiben(d, "halb");
                      throw platform::Error(480, "Speichern fehlgeschlagen");
                  });
              }),
              480);
    EXPECT_FALSE(QFileInfo::exists(pk.datei("1@@@XYZT.JPG")));
    // The failed page does not count, so the writer still accepts the second page and can finish.
    EXPECT_EQ(w.geschrieben(), 1);
    w.seiteUeber("JPG", [&](const QString& d) { schreiben(d, "zwei"); });
    EXPECT_EQ(genutzt, QStringList{pk.datei("1@@@XYZT.JPG")});
    const QString pfad = w.abschliessen();
    // The first length is 11 because the CRLF inside the page counts as data: 5 + 2 + 4.
    EXPECT_EQ(lesen(pfad), QByteArray("2\r\n11\r\nseite\r\neins\r\n4\r\nzwei\r\n"));
    EXPECT_EQ(pk.alles(), QStringList{"@13122026223005.STP"});
}

namespace {

void jpeg(const QString& pfad, QColor farbe) {
    QImage b(40, 30, QImage::Format_RGB32);
    b.fill(farbe);
    ASSERT_TRUE(b.save(pfad, "JPG"));
}

}  // namespace

TEST(PdfStapel, SeitenZaehlenWeiterUndWerdenEinePdf) {
    Postkorb pk;
    int Speicherzaehler = 2;  // a single-sheet save of two pages came first
    PdfStapel stapel(pk.pfad, kZeit);
    QStringList seiten;
    for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        // The counter is passed by reference and raised before use, so 2 yields 3.jpg. The caller
        // writes the image itself and then registers the path.
        const QString s = stapel.naechsteSeite(Speicherzaehler);
        jpeg(s, c);
        stapel.seiteEintragen(s);
        seiten << s;
    }
    const QString t = pk.programm.datei("TEMP/");
    EXPECT_EQ(seiten, (QStringList{t + "3.jpg", t + "4.jpg", t + "5.jpg"}));
    // The argument says whether the batch was aborted; true yields an empty path and no PDF.
    const QString pdf = stapel.abschliessen(false);
    EXPECT_EQ(pdf, pk.datei("13122026223005.PDF"));
    EXPECT_EQ(lesen(t + "Stapel.txt"), (seiten.join("\r\n") + "\r\n").toUtf8());
    EXPECT_EQ(platform::documents::pdfSeitenzahl(pdf), 3);
    EXPECT_EQ(pk.alles(), QStringList{"13122026223005.PDF"});
    for (const QString& s : seiten) EXPECT_TRUE(QFileInfo::exists(s));

    // The next save of the same second keeps the first PDF.
    PdfStapel zweiter(pk.pfad, kZeit);
    const QString s = zweiter.naechsteSeite(Speicherzaehler);
    EXPECT_EQ(s, t + "6.jpg");
    jpeg(s, Qt::white);
    zweiter.seiteEintragen(s);
    EXPECT_EQ(zweiter.abschliessen(false), pk.datei("13122026223005-1.PDF"));
    EXPECT_EQ(platform::documents::pdfSeitenzahl(pdf), 3);
    // The list now names only the second batch's page, so it is rewritten per batch rather than
    // extended.
    EXPECT_EQ(lesen(t + "Stapel.txt"), (s + "\r\n").toUtf8());
}

TEST(PdfStapel, AbbruchUndFehlerGebenKeinePdf) {
    Postkorb pk;
    int Speicherzaehler = 0;
    {
        PdfStapel stapel(pk.pfad, kZeit);
        const QString s = stapel.naechsteSeite(Speicherzaehler);
        jpeg(s, Qt::red);
        stapel.seiteEintragen(s);
        EXPECT_EQ(stapel.abschliessen(true), QString());
        EXPECT_TRUE(QFileInfo::exists(s));
    }
    EXPECT_TRUE(pk.alles().isEmpty());
    {
        // A page that was never written: the conversion fails as a failure.
        PdfStapel stapel(pk.pfad, kZeit);
        const QString gut = stapel.naechsteSeite(Speicherzaehler);
        jpeg(gut, Qt::red);
        stapel.seiteEintragen(gut);
        // Registering accepts a path with no file behind it; the gap surfaces only on finishing.
        // The good first page must not end up in a partial PDF.
        stapel.seiteEintragen(stapel.naechsteSeite(Speicherzaehler));
        EXPECT_EQ(fehlernummer([&] { stapel.abschliessen(false); }), platform::err::FileNotFound);
    }
    {
        PdfStapel stapel(pk.pfad, kZeit);
        EXPECT_NE(fehlernummer([&] { stapel.abschliessen(false); }), 0);  // no pages
    }
    EXPECT_TRUE(pk.alles().isEmpty());
    EXPECT_EQ(fehlernummer([&] { PdfStapel(pk.datei("fehlt"), kZeit); }), platform::err::PathNotFound);
}
