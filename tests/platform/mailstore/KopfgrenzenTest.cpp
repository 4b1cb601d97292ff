// Hostile headers: bounded in memory and read in time linear in their size.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

#include "platform/mailstore/MailStore.h"
#include "platform/text/Error.h"

using namespace platform::mailstore;

namespace {

// Under AddressSanitizer the peak counts its shadow memory too, and the
// time of growing buffers its own allocator's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOhneAsan = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOhneAsan = false;
#else
constexpr bool kOhneAsan = true;
#endif
#else
constexpr bool kOhneAsan = true;
#endif

QString mailSchreiben(const QTemporaryDir& dir, const QString& name, const QByteArray& roh) {
    const QString wurzel = dir.filePath(name);
    QDir().mkpath(wurzel + QStringLiteral("/cur"));
    QFile f(wurzel + QStringLiteral("/cur/1800000000.M1P1.host:2,S"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(roh);
    return wurzel;
}

struct Kind {
    QStringList zeilen;
    long spitze = -1;
    QString zeile(const QString& anfang) const {
        for (const QString& z : zeilen)
            if (z.startsWith(anfang)) return z;
        return {};
    }
};

// The mail read in a process of its own (tests/support/Mailkind.cpp).
Kind imKind(const QString& wurzel) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(BELEGARIUM_MAILKIND), {wurzel});
    Kind k;
    if (!p.waitForFinished(240000)) {
        ADD_FAILURE() << "Kind hängt";
        p.kill();
        p.waitForFinished();
        return k;
    }
    k.zeilen = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString s = k.zeile(QStringLiteral("spitze "));
    if (!s.isEmpty()) k.spitze = s.mid(7).toLong();
    return k;
}

const QByteArray kAnfang = "From: a@example.org\r\nDate: Wed, 15 Nov 2023 08:00:00 +0000\r\n";

double cpuSekunden() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

// A subject of 50 MB, a million header lines in the mail's header or in a
// part's, one header folded over a million lines, and more headers than the
// bound spread over many parts: each mail is refused, naming the bound it
// passed, and the process that read it stayed under three times the mail's
// size at its peak.
TEST(Kopfgrenzen, FeindlicheKoepfeInnerhalbDerSpeichergrenze) {
    if (!kOhneAsan) GTEST_SKIP() << "Unter AddressSanitizer zählt der Spitzenspeicher dessen Schattenspeicher mit.";
    QTemporaryDir dir;
    QByteArray zeilen;
    zeilen.reserve(15 << 20);
    for (int i = 0; i < 1000000; ++i) zeilen += "X-Zeile: " + QByteArray::number(i % 10000) + "\r\n";
    QByteArray gefaltet = "Subject: Anfang\r\n";
    for (int i = 0; i < 1000000; ++i) gefaltet += " weiter\r\n";
    QByteArray vieleTeile = kAnfang + "Subject: Teile\r\nContent-Type: multipart/mixed; boundary=g\r\n\r\n";
    const QByteArray lang(400, 'x');
    for (int t = 0; t < 25; ++t) {
        vieleTeile += "--g\r\nContent-Type: text/plain\r\n";
        for (int i = 0; i < 900; ++i) vieleTeile += "X-Wert-" + QByteArray::number(i) + ": " + lang + "\r\n";
        vieleTeile += "\r\nText\r\n";
    }
    vieleTeile += "--g--\r\n";
    const struct {
        const char* was;
        QByteArray roh;
        QString grund;
    } faelle[] = {
        {"50 MB Betreff", kAnfang + "Subject: " + QByteArray(50 << 20, 'R') + "\r\n\r\nText\r\n",
         QStringLiteral("eine Kopfzeile länger als 1 MB")},
        {"eine Million Kopfzeilen", kAnfang + zeilen + "Subject: Viele\r\n\r\nText\r\n",
         QStringLiteral("mehr als 1000 Kopfzeilen in einem Kopf")},
        {"eine Million Kopfzeilen im Teil",
         kAnfang + "Subject: Teil\r\nContent-Type: multipart/mixed; boundary=g\r\n\r\n--g\r\n" + zeilen +
             "\r\nText\r\n--g--\r\n",
         QStringLiteral("mehr als 1000 Kopfzeilen in einem Kopf")},
        {"ein Kopf über eine Million Zeilen", kAnfang + gefaltet + "\r\nText\r\n",
         QStringLiteral("eine Kopfzeile länger als 1 MB")},
        {"zu viele Köpfe in vielen Teilen", vieleTeile, QStringLiteral("mehr als 20000 Kopfzeilen")},
    };
    int nr = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        const QString wurzel = mailSchreiben(dir, QStringLiteral("M%1").arg(++nr), f.roh);
        const Kind k = imKind(wurzel);
        EXPECT_TRUE(k.zeile(QStringLiteral("fehler 75 ")).contains(QStringLiteral("(%1)").arg(f.grund)))
            << qPrintable(k.zeilen.join(u'\n'));
        ASSERT_GT(k.spitze, 0) << qPrintable(k.zeilen.join(u'\n'));
        EXPECT_LT(k.spitze, std::max<qsizetype>(3 * (f.roh.size() >> 20), 40)) << f.roh.size() / 1000000 << " MB";
        QDir(wurzel).removeRecursively();
    }
}

// Headers within the bounds are read whole in time linear in their
// length: a subject of many encoded words, and a block of as many headers
// as the bound allows, at two sizes in CPU time.
TEST(Kopfgrenzen, LangeKoepfeInLinearerZeit) {
    QTemporaryDir dir;
    const auto mitWoertern = [](int n) {
        QByteArray s = "Subject:";
        for (int i = 0; i < n; ++i) s += " =?UTF-8?B?w6TDtsO8?=\r\n";
        return kAnfang + s + "To: b@example.org\r\n\r\nText\r\n";
    };
    const auto mitKoepfen = [](int n) {
        QByteArray s;
        for (int i = 0; i < n; ++i) s += "X-Wert-" + QByteArray::number(i) + ": " + QByteArray(200, 'y') + "\r\n";
        return kAnfang + s + "Subject: Koepfe\r\n\r\nText\r\n";
    };
    const struct {
        const char* was;
        std::function<QByteArray(int)> mail;
        int klein, gross;
    } faelle[] = {{"kodierte Wörter", mitWoertern, 10000, 40000}, {"viele Köpfe", mitKoepfen, 240, 960}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        const QString klein = mailSchreiben(dir, QStringLiteral("%1-klein").arg(f.klein), f.mail(f.klein));
        const QString gross = mailSchreiben(dir, QStringLiteral("%1-gross").arg(f.gross), f.mail(f.gross));
        const MailFolder k = MailStore(klein).GetDefaultFolder(olFolderInbox);
        const MailFolder g = MailStore(gross).GetDefaultFolder(olFolderInbox);
        const Rohmail rk = k.Roh(1), rg = g.Roh(1);
        const auto dauer = [](const MailFolder& ordner, const Rohmail& roh) {
            const double t = cpuSekunden();
            const MailItem m = ordner.Item(1, roh);
            EXPECT_FALSE(m.Subject.isEmpty());
            return cpuSekunden() - t;
        };
        // By turns, the least of five: a run the kernel charged with page
        // reclaim on a loaded machine does not count.
        double tk = std::numeric_limits<double>::max(), tg = tk;
        for (int lauf = 0; lauf < 5; ++lauf) {
            tk = std::min(tk, dauer(k, rk));
            tg = std::min(tg, dauer(g, rg));
        }
        // Four times the size: linear is four times the time. Not under
        // AddressSanitizer: its realloc always copies, and GMime grows a
        // folded header's buffer by each line, which the C library's
        // realloc extends in place.
        if (kOhneAsan) {
            EXPECT_LT(tg, 8 * tk + 0.005) << tk * 1000 << " ms gegen " << tg * 1000 << " ms";
        }
        if (f.klein == 10000) {
            QString erwartet;
            for (int i = 0; i < f.gross; ++i) erwartet += QStringLiteral("äöü");
            EXPECT_EQ(g.Item(1, rg).Subject, erwartet);
        }
    }
}
