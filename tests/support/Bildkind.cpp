// A page read in a process of its own, for the tests of the memory bound:
// the peak resident memory (VmHWM) of a process that only reads the page
// says what that read took. It prints, each line flushed:
//   "ok <w> <h>"       the picture made, with its size
//   "schaden"          the page was read as far as it goes (damaged)
//   "fehler <n> <t>"   the reader refused it with error n and text t
//   "gezeigt <MB>"     (zoom) the peak once the page was shown fitted
//   "spitze <MB>"      the process's peak at the end
//
//   bildkind zeigen DATEI B H [soweit]    the page for showing in B x H
//                                         within the viewers' bound, and
//                                         its larger copy
//   bildkind miniatur DATEI B H           a thumbnail of B x H
//   bildkind ausschnitt DATEI X Y B H [soweit]
//   bildkind seite DATEI [soweit]          the whole page
//   bildkind zoom DATEI B H               a picture control of B x H shows
//                                         the page fitted, then at 100 and
//                                         400 percent
// "soweit": a damaged page is read as far as it goes.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <cstdio>
#include <functional>

#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Miniaturen.h"
#include "platform/text/Error.h"

namespace {

void sage(const QString& zeile) {
    std::fputs(zeile.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

long spitzeMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith("VmHWM:")) return z.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

void bild(const QImage& b, bool schaden) {
    sage(QStringLiteral("ok %1 %2").arg(b.width()).arg(b.height()));
    if (schaden) sage(QStringLiteral("schaden"));
}

// Events until `fertig`, at most 120 s of them.
void warten(const std::function<bool()>& fertig) {
    QElapsedTimer t;
    t.start();
    while (!fertig() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace platform::imaging;
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) return 2;
    const QString art = a[1], pfad = a[2];
    const auto zahl = [&](int i) { return a.value(i).toInt(); };
    const bool soweit = a.last() == QLatin1String("soweit");
    bool schaden = false;
    try {
        if (art == QLatin1String("zeigen")) {
            Anzeigeseite s =
                ladeZumZeigen(pfad, 1, 0, QSize(zahl(3), zahl(4)), BildControl::anzeigegrenzeVorgabe(), soweit);
            bild(s.bild, s.beschaedigt);
            if (s.groesser) {
                std::atomic<bool> abbruch{false};
                bild(s.groesser(abbruch), false);
            }
        } else if (art == QLatin1String("miniatur")) {
            bild(miniatur(pfad, QSize(zahl(3), zahl(4))), false);
        } else if (art == QLatin1String("ausschnitt")) {
            bild(ladeAusschnitt(pfad, 1, 0, QRect(zahl(3), zahl(4), zahl(5), zahl(6)), nullptr,
                                soweit ? &schaden : nullptr),
                 schaden);
        } else if (art == QLatin1String("seite")) {
            bild(ladeSeite(pfad, 1, 0, soweit ? &schaden : nullptr), schaden);
        } else if (art == QLatin1String("zoom")) {
            BildControl c;
            c.setAnzeigegrenze(BildControl::anzeigegrenzeVorgabe());
            c.setFitMode(BildControl::FitSeite);
            c.resize(zahl(3), zahl(4));
            c.show();
            QCoreApplication::processEvents();
            c.Load(pfad, 0, 0, 1);
            c.viewport()->repaint();
            warten([&] { return !c.kopieAusstehend(); });
            sage(QStringLiteral("gezeigt %1").arg(spitzeMB()));
            c.setFitMode(BildControl::FitZoom);
            for (const double zoom : {100.0, 400.0}) {
                c.setZoomFactor(zoom);
                c.zentriereAuf(QPointF(c.BitmapWidth() / 2.0, c.BitmapHeight() / 2.0));
                c.viewport()->repaint();
                warten([&] { return !c.ausschnittAusstehend(); });
                c.viewport()->repaint();
                sage(QStringLiteral("zoom %1 %2").arg(zoom).arg(c.ausschnittAusstehend() ? 0 : 1));
            }
            bild(c.bild(), false);
        } else {
            return 2;
        }
    } catch (const platform::Error& e) {
        sage(QStringLiteral("fehler %1 %2").arg(e.number()).arg(e.description()));
    }
    sage(QStringLiteral("spitze %1").arg(spitzeMB()));
    return 0;
}
