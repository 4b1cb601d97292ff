// Showing an A4 page scanned at 600 dpi (4960 x 7016): opening a filed
// record in the viewer (and its next page), showing the current inbox
// document in the capture form, and the preview of a hit, each timed to the
// first paint of the page, for PNG (RGB and RGBA), JPEG and a 3-page LZW
// TIFF. The floor beside each, measured right after each showing under the
// same conditions: the fastest plain decode of the page at the size the
// window shows it, straight through the format's library: libjpeg's scaled
// decode at the nearest of its scales, libpng's rows with the same area
// reduction, libtiff's strips with it, reduced on a second thread as the
// program does. Qt's scaled reading of PNG and JPEG
// is timed beside it and printed, but is no floor (it takes longer).
// Five runs after one to warm up, showing and floor interleaved run by run.
// Prints the medians of both, the median of each run's ratio and its range
// (at most 1.5), when the larger copy for zoom and the magnifier was in,
// and the peak memory a showing took (until its larger copy was in) beside
// the pictures it then holds: the one shown and that copy. Beyond the
// decode a showing pays for reading the record's bytes and writing the page
// files the windows keep (in the viewer two for a multi-page file), which
// grows with the file. Run it on two cores: taskset -c 2,3 ./bench/bench_anzeige
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <png.h>
#include <tiffio.h>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "Vergleich.h"
#include "archives/Archivformat.h"
#include "capture/Bildanzeige.h"
#include "capture/Fensteranmeldung.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "core/Verwaltung.h"
#include "mainwindow/frmMDI.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Lesen.h"
#include "viewer/BildViewer.h"
#include "viewer/Fensteranmeldung.h"
#include "viewer/frmVorschau.h"

using platform::imaging::BildControl;

namespace {

constexpr int kBreite = 4960, kHoehe = 7016;  // A4 at 600 dpi
constexpr int kLaeufe = 6;                    // the first warms up

// A mostly white page, as a letter scans: a coloured letterhead, an
// address, some lines of text in 11 points, a stamp.
QImage seite(int nummer, bool alpha) {
    QImage b(kBreite, kHoehe, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    b.fill(alpha ? QColor(Qt::transparent) : QColor(Qt::white));
    b.setDotsPerMeterX(23622);
    b.setDotsPerMeterY(23622);
    QPainter p(&b);
    p.fillRect(3300, 300, 1300, 380, QColor(30, 80, 160));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(92);
    p.setFont(f);
    p.setPen(Qt::black);
    for (int z = 0; z < 4; ++z)
        p.drawText(600, 1300 + z * 130, QStringLiteral("Muster GmbH, Hauptstraße %1").arg(z + 1));
    for (int z = 0; z < 16; ++z)
        p.drawText(600, 2400 + z * 140,
                   QStringLiteral("Seite %1, Zeile %2: Rechnung über 1.234,56 EUR").arg(nummer).arg(z + 1));
    p.setPen(QPen(QColor(200, 20, 20), 12));
    p.drawEllipse(3400, 5800, 900, 500);
    return b;
}

struct Datei {
    const char* name;
    QString typ;
    QString pfad;
    int seiten = 1;
    bool jpeg = false, tiff = false;
};

// The first paint of a page in a picture control after `beginn`.
class Malwaechter : public QObject {
public:
    BildControl* gemalt = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !gemalt && o->parent()) {
            auto* c = qobject_cast<BildControl*>(o->parent());
            if (c && c->viewport() == o && c->hatBitmap()) gemalt = c;
        }
        return false;
    }
};

Malwaechter* waechter = nullptr;

// The process's resident memory now and its peak since the last reset, in KB.
long speicherKb(const char* feld) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith(feld)) return z.mid(int(qstrlen(feld))).trimmed().split(' ').value(0).toLong();
    return -1;
}
void spitzeZuruecksetzen() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct Zeigen {
    double zeit = 0, kopie = 0;  // s to the first paint, to the larger copy
    QSize gezeigt;               // device pixels the page is drawn in
    double spitzeMB = 0;         // memory taken above what was in use before
    double bilderMB = 0;         // the pictures then held: shown and larger copy
};

// From `tun` to the first paint of a page (the larger copy's arrival is
// waited for afterwards, so runs do not overlap).
Zeigen bisGemalt(const std::function<void()>& tun) {
    Zeigen z;
    waechter->gemalt = nullptr;
    spitzeZuruecksetzen();
    const long vorher = speicherKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    tun();
    // One pass of the event loop at a time, so that the time is taken once
    // the pass that painted the page returns, not after what the window
    // does next (processEvents with a time goes on for that long).
    QTimer wecker;
    wecker.start(5);
    while (!waechter->gemalt && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    z.zeit = t.nsecsElapsed() / 1e9;
    if (BildControl* c = waechter->gemalt) {
        z.gezeigt = (c->bildRechteck().size() * c->devicePixelRatioF()).toSize();
        if (c->kopieAusstehend()) {
            QSignalSpy da(c, &BildControl::KopieDa);
            da.wait(30000);
        }
        z.kopie = t.nsecsElapsed() / 1e9;
        // The copy at the size shown is kept beside the larger one.
        const bool zwei = c->verkleinert() && c->bild().width() > z.gezeigt.width() * 1.1;
        z.bilderMB =
            (c->bild().sizeInBytes() + (zwei ? qint64(z.gezeigt.width()) * z.gezeigt.height() * 4 : 0)) / 1048576.0;
    }
    z.spitzeMB = (speicherKb("VmHWM:") - vorher) / 1024.0;
    return z;
}

// The floors: the page decoded at the size shown straight through its
// library, nothing else. libjpeg at the smallest of its scales that holds
// it; libpng's and libtiff's rows reduced to it by area as they come.
struct JpegFehler {
    jpeg_error_mgr mgr;
    std::jmp_buf sprung;
};
void jpegAbbruch(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegFehler*>(c->err)->sprung, 1); }
bool jpegRoh(jpeg_decompress_struct& d, JpegFehler& f, FILE* datei, const QSize& gezeigt, QImage& bild) {
    if (setjmp(f.sprung)) return false;
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, datei);
    jpeg_read_header(&d, TRUE);
    unsigned achtel = 8;
    for (unsigned n = 1; n < 8; ++n)
        if ((d.image_width * n + 7) / 8 >= unsigned(gezeigt.width()) &&
            (d.image_height * n + 7) / 8 >= unsigned(gezeigt.height())) {
            achtel = n;
            break;
        }
    d.scale_num = achtel;
    d.scale_denom = 8;
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    bild = QImage(int(d.output_width), int(d.output_height), QImage::Format_RGB32);
    while (d.output_scanline < d.output_height) {
        JSAMPROW z = bild.scanLine(int(d.output_scanline));
        jpeg_read_scanlines(&d, &z, 1);
    }
    jpeg_finish_decompress(&d);
    return true;
}
QImage jpegBoden(const QString& pfad, const QSize& gezeigt) {
    FILE* datei = std::fopen(QFile::encodeName(pfad).constData(), "rb");
    if (!datei) return {};
    jpeg_decompress_struct d{};
    JpegFehler f{};
    d.err = jpeg_std_error(&f.mgr);
    f.mgr.error_exit = jpegAbbruch;
    QImage bild;
    const bool gut = jpegRoh(d, f, datei, gezeigt, bild);
    jpeg_destroy_decompress(&d);
    std::fclose(datei);
    return gut ? bild : QImage();
}
bool pngRoh(png_structp png, png_infop info, FILE* datei, const QSize& gezeigt, QImage& bild) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, datei);
    png_read_info(png, info);
    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Alpha goes with the rows; the floor reduces the colour samples only.
    if (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    png_read_update_info(png, info);
    const size_t zeilenBytes = png_get_rowbytes(png, info);
    platform::imaging::intern::Verkleinerer v(int(w), int(h), QSize(w, h).scaled(gezeigt, Qt::KeepAspectRatio), 3);
    // The reduction on a second thread, as the program has it: libpng
    // decodes into the pieces it takes.
    {
        platform::imaging::intern::Zeilenfaden faden(zeilenBytes, [&v](const uint8_t* q, unsigned) { v.zeile(q); });
        for (uint32_t y = 0; y < h; ++y) {
            png_read_row(png, faden.platz(1), nullptr);
            faden.geschrieben(1);
        }
        faden.ende();
    }
    bild = v.ergebnis();
    return true;
}
QImage pngBoden(const QString& pfad, const QSize& gezeigt) {
    FILE* datei = std::fopen(QFile::encodeName(pfad).constData(), "rb");
    if (!datei) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QImage bild;
    const bool gut = pngRoh(png, info, datei, gezeigt, bild);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(datei);
    return gut ? bild : QImage();
}
QImage tiffBoden(const QString& pfad, int seite, const QSize& gezeigt) {
    TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!t) return {};
    QImage bild;
    if (TIFFSetDirectory(t, tdir_t(seite - 1))) {
        uint32_t w = 0, h = 0, rps = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
        rps = std::min(rps, h);
        const tmsize_t zeile = TIFFScanlineSize(t);
        platform::imaging::intern::Verkleinerer v(int(w), int(h), QSize(w, h).scaled(gezeigt, Qt::KeepAspectRatio), 3);
        // The reduction on a second thread, as the program has it; strips
        // that fit a piece are decoded into it, larger ones beside it.
        platform::imaging::intern::Zeilenfaden faden(size_t(zeile), [&v](const uint8_t* q, unsigned) { v.zeile(q); });
        const bool inStuecke = rps <= platform::imaging::intern::Zeilenfaden::zeilenJeStueck(size_t(zeile));
        std::vector<uint8_t> streifen(inStuecke ? 0 : size_t(TIFFStripSize(t)));
        for (uint32_t y0 = 0; y0 < h; y0 += rps) {
            const unsigned zeilen = std::min(h - y0, rps);
            const tstrip_t s = TIFFComputeStrip(t, y0, 0);
            if (inStuecke) {
                if (TIFFReadEncodedStrip(t, s, faden.platz(zeilen), zeile * tmsize_t(zeilen)) < 0) break;
                faden.geschrieben(zeilen);
                continue;
            }
            if (TIFFReadEncodedStrip(t, s, streifen.data(), tmsize_t(streifen.size())) < 0) break;
            for (unsigned y = 0; y < zeilen; ++y) {
                std::memcpy(faden.platz(1), streifen.data() + size_t(y) * size_t(zeile), size_t(zeile));
                faden.geschrieben(1);
            }
        }
        faden.ende();
        bild = v.ergebnis();
    }
    TIFFClose(t);
    return bild;
}

double sekunden(const std::function<QImage()>& lesen, const char* name) {
    QElapsedTimer t;
    t.start();
    if (lesen().isNull()) std::printf("floor: %s not read\n", name);
    return t.nsecsElapsed() / 1e9;
}

// The floor: the plain decode at the size shown. `qt`: Qt's scaled reading
// of the same page beside it (none for TIFF).
double boden(const Datei& d, int seite, const QSize& gezeigt, double* qt) {
    *qt = 0;
    if (d.tiff) return sekunden([&] { return tiffBoden(d.pfad, seite, gezeigt); }, d.name);
    *qt = sekunden(
        [&] {
            QImageReader leser(d.pfad);
            leser.setScaledSize(QSize(kBreite, kHoehe).scaled(gezeigt, Qt::KeepAspectRatio));
            return leser.read();
        },
        d.name);
    return d.jpeg ? sekunden([&] { return jpegBoden(d.pfad, gezeigt); }, d.name)
                  : sekunden([&] { return pngBoden(d.pfad, gezeigt); }, d.name);
}

// The runs of one row: each showing followed by its floor, under the same
// conditions; the first run of each only warms up.
struct Reihe {
    bench::Vergleich v;
    std::vector<double> kopie, qt;
    double spitze = 0, bilder = 0;
    void messen(const Datei& d, int seite, const std::function<void()>& tun, int lauf) {
        const Zeigen z = bisGemalt(tun);
        double q = 0;
        const double b = boden(d, seite, z.gezeigt, &q);
        if (lauf == 0) return;
        v.lauf(z.zeit, b);
        if (q > 0) qt.push_back(q);
        kopie.push_back(z.kopie);
        spitze = std::max(spitze, z.spitzeMB);
        bilder = std::max(bilder, z.bilderMB);
    }
    void drucken(const char* fenster, const Datei& d) const {
        const double f = v.faktor();
        std::printf("%-16s %-20s %7.0f %7.0f %7.0f %6.2f %s %4.2f-%4.2f %9.0f %8.0f %8.0f\n", fenster, d.name,
                    bench::median(v.programm) * 1000, bench::median(v.boden) * 1000, bench::median(qt) * 1000, f,
                    f <= 1.5 ? " " : "!", v.kleinster(), v.groesster(), bench::median(kopie) * 1000, spitze, bilder);
    }
};

void schliessen() {
    for (QMdiSubWindow* s : mainwindow::frmMDI_instanz()->mdiArea()->subWindowList()) s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir ordner;
    qputenv("BELEGARIUM_HOME", ordner.path().toUtf8());
    core::Installation inst;
    inst.archivkennwort = core::zufallsKennwort(16);
    inst.standardbenutzer = QStringLiteral("ADMIN");
    inst.startkennwort = QStringLiteral("start");
    core::schreibeInstallation(inst);
    core::Verwaltung_erstellen(core::verwaltungMdb(), inst);
    const QString kennwort = core::archivkennwort();

    archives::Archivanlage a;
    a.ort = ordner.path();
    a.name = QStringLiteral("Belege");
    a.felder = {{QStringLiteral("Name"), QStringLiteral("Text"), 60}};
    archives::Archiv_anlegen(a, kennwort, core::verwaltungMdb());
    archives::Archivort ort;
    ort.dbDatei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
    ort.dbName = a.name.toUpper();
    ort.datenbanktyp = QStringLiteral("Normal");
    core::globDBDatei = ort.dbDatei;
    core::globDBName = ort.dbName;
    core::globDatenbanktyp = ort.datenbanktyp;
    core::globTabelle = QStringLiteral("Archivdaten");
    core::globSchreibgeschuetzt = false;
    core::globFormate = {QStringLiteral("PDF"), QStringLiteral("TXT")};
    core::globAnzahlFormate = 2;
    core::globMMFormate.clear();
    core::globAnzahlMMFormate = 0;
    core::globFremdformate.clear();
    core::globAnzahlFremdformate = 0;
    core::globBenutzerID = QStringLiteral("ADMIN");
    const QString postkorb = ordner.filePath(QStringLiteral("Postkorb"));
    QDir().mkpath(postkorb);
    core::globPostkorb = postkorb;
    viewer::Fenster_anmelden();
    capture::Fenster_anmelden();
    auto* mdi = mainwindow::frmMDI_instanz();
    mdi->resize(1200, 900);
    mdi->show();
    QCoreApplication::processEvents();

    std::printf("Pages of 4960 x 7016 written ...\n");
    const QString quellen = ordner.filePath(QStringLiteral("Quellen"));
    QDir().mkpath(quellen);
    std::vector<Datei> dateien = {
        {"PNG RGB", QStringLiteral("PNG"), quellen + QStringLiteral("/rgb.png")},
        {"PNG RGBA", QStringLiteral("PNG"), quellen + QStringLiteral("/rgba.png")},
        {"JPEG Qualität 90", QStringLiteral("JPG"), quellen + QStringLiteral("/seite.jpg"), 1, true},
        {"TIFF LZW, 3 Seiten", QStringLiteral("TIF"), quellen + QStringLiteral("/seiten.tif"), 3, false, true},
    };
    seite(1, false).save(dateien[0].pfad, "PNG");
    seite(1, true).save(dateien[1].pfad, "PNG");
    seite(1, false).save(dateien[2].pfad, "JPEG", 90);
    for (int i = 1; i <= 3; ++i)
        platform::imaging::speichern(seite(i, false), dateien[3].pfad, platform::imaging::code::TiffLzw, 24, 0, 1);
    // BENCH_NUR=TIFF (or PNG, JPEG): only the files whose name holds it.
    if (const QString nur = qEnvironmentVariable("BENCH_NUR"); !nur.isEmpty())
        dateien.erase(std::remove_if(dateien.begin(), dateien.end(),
                                     [&](const Datei& d) { return !QString::fromUtf8(d.name).contains(nur); }),
                      dateien.end());
    for (const Datei& d : dateien)
        std::printf("  %-22s %8lld KB\n", d.name, static_cast<long long>(QFileInfo(d.pfad).size() / 1024));
    std::vector<long> ids;
    for (const Datei& d : dateien) {
        archives::Datensatz s;
        s.werte = {QStringLiteral("Muster GmbH")};
        s.docTyp = d.typ;
        s.blattzahl = 1;
        ids.push_back(archives::Datensatz_speichern(ort, kennwort, s, {d.pfad}));
    }

    Malwaechter w;
    waechter = &w;
    app.installEventFilter(&w);
    std::printf("\n%-16s %-20s %7s %7s %7s %6s   %9s %9s %8s %8s\n", "Fenster", "Datei", "ms", "Boden", "Qt", "Faktor",
                "Bereich", "Kopie ms", "Spitze", "Bilder");

    // The viewer: "Anzeigen" of the hit list, and the next page of the TIFF.
    for (size_t i = 0; i < dateien.size(); ++i) {
        const Datei& d = dateien[i];
        const auto oeffnen = [&] {
            core::globDocID = ids[i];
            core::globBlattzahl = 1;
            core::globNotizen.clear();
            core::globDocTyp = d.typ;
            core::Fremdformat_pruefen();
            core::Bildformat_pruefen();
            core::globSeite = 1;
            core::Fenster_oeffnen(QStringLiteral("BildViewer"));
        };
        Reihe erste, zweite;
        for (int lauf = 0; lauf < kLaeufe; ++lauf) {
            erste.messen(d, 1, oeffnen, lauf);
            if (d.seiten > 1) {
                auto* v = mdi->findChild<viewer::BildViewer*>();
                zweite.messen(
                    d, 2, [v] { v->xpButton7_Click(); }, lauf);
            }
            schliessen();
        }
        erste.drucken("Viewer", d);
        if (d.seiten > 1) zweite.drucken("Viewer Seite 2", d);
    }

    // The capture form: the current inbox document shown (as after filing
    // the one before); the form itself is open already.
    {
        // Listed before the page (the inbox is in name order), so that the
        // document shown before is the small placeholder, not the page
        // itself with its larger copy still being made.
        const QString platzhalter = postkorb + QStringLiteral("/0_platzhalter.png");
        const QString weg = quellen + QStringLiteral("/0_platzhalter.png");
        QImage(20, 20, QImage::Format_RGB32).save(platzhalter, "PNG");
        core::Fenster_oeffnen(QStringLiteral("Bildanzeige"));
        capture::Bildanzeige* form = capture::Bildanzeige::instanz();
        QCoreApplication::processEvents();
        for (const Datei& d : dateien) {
            const QString imPostkorb = postkorb + QStringLiteral("/a_") + QFileInfo(d.pfad).fileName();
            QFile::copy(d.pfad, imPostkorb);
            Reihe r;
            for (int lauf = 0; lauf < kLaeufe; ++lauf) {
                form->Postkorb_neu_lesen();  // the placeholder
                QCoreApplication::processEvents();
                QFile::rename(platzhalter, weg);
                r.messen(
                    d, 1, [form] { form->Postkorb_neu_lesen(); }, lauf);
                QFile::rename(weg, platzhalter);
            }
            QFile::remove(imPostkorb);
            r.drucken("Erfassung", d);
        }
        schliessen();
    }

    // The preview of the current hit.
    core::globVorschau = 1;
    viewer::frmVorschau* vorschau = viewer::frmVorschau_zeigen();
    vorschau->resize(330, 420);
    QCoreApplication::processEvents();
    for (size_t i = 0; i < dateien.size(); ++i) {
        const Datei& d = dateien[i];
        Reihe r;
        for (int lauf = 0; lauf < kLaeufe; ++lauf) {
            vorschau->LEAD1()->FreeBitmap();
            r.messen(
                d, 1,
                [&] {
                    core::globDocID = ids[i];
                    core::globDocTyp = d.typ;
                    core::Fremdformat_pruefen();
                    core::Bildformat_pruefen();
                    viewer::Vorschau_anzeigen();
                },
                lauf);
        }
        r.drucken("Vorschau", d);
    }
    viewer::frmVorschau_entladen();
    std::printf(
        "(ms to the first paint, medians of 5 runs; Boden: the plain decode at the size shown through the "
        "format's library (libjpeg's scale, libpng's and libtiff's rows reduced), Qt: Qt's scaled reading beside "
        "it, no floor; Faktor: median of the runs' ratios to the floor, at most 1.5, \"!\" marks one above, "
        "Bereich their range; Spitze: MB the showing took "
        "at its peak until its larger copy was in, Bilder: MB of the pictures it then holds, shown and "
        "larger copy)\n");
    app.removeEventFilter(&w);
    core::globProgrammende.globUebergabeNr = 9;
    mainwindow::frmMDI_entladen();
    return 0;
}
