#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

namespace {

Q_LOGGING_CATEGORY(fremdLog, "fremd.bibliothek")

int modus(const QString& pfad) {
    struct stat st {};
    return ::stat(QFile::encodeName(pfad).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A state folder of its own; the log set up in it for the test's length.
class Protokoll : public ::testing::Test {
protected:
    void SetUp() override {
        alterHome_ = qgetenv("HOME");
        alterState_ = qgetenv("XDG_STATE_HOME");
        hatteState_ = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(ordner.filePath(QStringLiteral("state"))));
    }
    void TearDown() override {
        platform::log::protokollBeenden();
        qputenv("HOME", alterHome_);
        if (hatteState_)
            qputenv("XDG_STATE_HOME", alterState_);
        else
            qunsetenv("XDG_STATE_HOME");
    }
    QString inhalt(const QString& datei) const { return QString::fromUtf8(testhilfe::lies(datei)); }

    QTemporaryDir ordner;
    QByteArray alterHome_, alterState_;
    bool hatteState_ = false;
};

}  // namespace

// Where the file lies: the state folder, or ~/.local/state without one (or
// with a relative one, which XDG says to ignore); readable by the user only.
TEST_F(Protokoll, DateiImZustandsordnerNurFuerDenBenutzer) {
    const QString home = ordner.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    const struct Fall {
        std::optional<QByteArray> state;
        QString erwartet;
    } faelle[] = {
        {QFile::encodeName(ordner.filePath(QStringLiteral("state"))),
         ordner.filePath(QStringLiteral("state/Belegarium"))},
        {std::nullopt, home + QStringLiteral("/.local/state/Belegarium")},
        {QByteArray("relativ/state"), home + QStringLiteral("/.local/state/Belegarium")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.erwartet.toStdString());
        if (f.state)
            qputenv("XDG_STATE_HOME", *f.state);
        else
            qunsetenv("XDG_STATE_HOME");
        EXPECT_EQ(platform::log::protokollOrdner(), f.erwartet);
        const QString datei = platform::log::protokollEinrichten(QStringLiteral("Testprogramm"));
        ASSERT_EQ(datei, f.erwartet + QStringLiteral("/Testprogramm.log"));
        qCInfo(belegariumLog) << "Archiv geöffnet";
        qCDebug(belegariumLog) << "nur mit Regel";
        qCWarning(fremdLog) << "Warnung einer Bibliothek";
        qCInfo(fremdLog) << "Auskunft einer Bibliothek";
        platform::log::protokollBeenden();
        const QString text = inhalt(datei);
        EXPECT_TRUE(text.contains(QStringLiteral(" info [")) &&
                    text.contains(QStringLiteral("belegarium: Archiv geöffnet\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(" warnung [")) &&
                    text.contains(QStringLiteral("fremd.bibliothek: Warnung einer Bibliothek\n")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("nur mit Regel")));
        EXPECT_FALSE(text.contains(QStringLiteral("Auskunft einer Bibliothek")));
        EXPECT_EQ(modus(datei), 0600);
        EXPECT_EQ(modus(f.erwartet), 0700);
    }
}

// Past its bound the file moves to .1 (and .1 to .2 ...); the oldest goes.
TEST_F(Protokoll, WirdRotiert) {
    const QString datei = platform::log::protokollEinrichten(QStringLiteral("Rund"));
    ASSERT_FALSE(datei.isEmpty());
    const QString zeile(200, QLatin1Char('x'));
    const qint64 proDatei = platform::log::kGrenze / 200 + 1;
    for (int runde = 1; runde <= platform::log::kAlteDateien + 2; ++runde)
        for (qint64 i = 0; i < proDatei; ++i) qCInfo(belegariumLog).noquote() << "Runde" << runde << zeile;
    qCInfo(belegariumLog) << "zuletzt";
    platform::log::protokollBeenden();
    EXPECT_LT(QFileInfo(datei).size(), platform::log::kGrenze);
    EXPECT_TRUE(inhalt(datei).contains(QStringLiteral("zuletzt")));
    for (int i = 1; i <= platform::log::kAlteDateien; ++i) {
        const QString alt = datei + QLatin1Char('.') + QString::number(i);
        EXPECT_GE(QFileInfo(alt).size(), platform::log::kGrenze) << i;
        EXPECT_LT(QFileInfo(alt).size(), platform::log::kGrenze + 1000) << i;
        EXPECT_EQ(modus(alt), 0600);
    }
    EXPECT_FALSE(QFileInfo::exists(datei + QLatin1Char('.') + QString::number(platform::log::kAlteDateien + 1)));
    // The newest old file holds the last full round.
    EXPECT_TRUE(inhalt(datei + QStringLiteral(".1"))
                    .contains(QStringLiteral("Runde %1 ").arg(platform::log::kAlteDateien + 2)));

    // A file over its bound from before is rotated when the program starts.
    testhilfe::schreibe(datei, QByteArray(platform::log::kGrenze + 1, 'a'));
    platform::log::protokollEinrichten(QStringLiteral("Rund"));
    qCInfo(belegariumLog) << "neu";
    platform::log::protokollBeenden();
    EXPECT_LT(QFileInfo(datei).size(), 1000);
    EXPECT_EQ(QFileInfo(datei + QStringLiteral(".1")).size(), platform::log::kGrenze + 1);
}

// A secret named to the log, and a connect string's password, never reach
// the file; outside text with line breaks stays one line.
TEST_F(Protokoll, KeinGeheimnisUndEineZeileJeEintrag) {
    const QString datei = platform::log::protokollEinrichten(QStringLiteral("Geheim"));
    platform::log::geheimnisMelden(QStringLiteral("Tr0ub4dor&3"));
    platform::log::geheimnisMelden(QStringLiteral("ab"));  // too short to blank
    qCInfo(belegariumLog).noquote() << "Schlüssel Tr0ub4dor&3 abgelehnt";
    qCWarning(fremdLog).noquote() << "Verbindung ;PWD=streng-geheim;Ziel=x";
    qCInfo(belegariumLog).noquote() << "Betreff: Hallo\r\nX-Eingeschleust: 1";
    platform::log::protokollBeenden();
    const QString text = inhalt(datei);
    EXPECT_FALSE(text.contains(QStringLiteral("Tr0ub4dor"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("streng-geheim"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Schlüssel *** abgelehnt"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(";PWD=***;Ziel=x"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Betreff: Hallo\\r\\nX-Eingeschleust: 1\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\nX-Eingeschleust")));
    EXPECT_EQ(text.count(QLatin1Char('\n')), 3);
}

// A passed-over failure says what failed and why; an unexpected one is a warning.
TEST_F(Protokoll, VerschluckteFehlerMitGrundUndStufe) {
    const QString datei = platform::log::protokollEinrichten(QStringLiteral("Fehler"));
    const struct Fall {
        const char* was;
        std::function<void()> werfen;
        bool leise;
        QString erwartet;  // empty: not in the file
    } faelle[] = {
        {"Fensterplatz lesen", [] { throw platform::Error(3024, "Datei nicht gefunden"); }, false,
         QStringLiteral(" info [")},
        {"Seite lesen",
         [] {
             throw platform::Error(3024,
                                   platform::Meldetext("Datei '%1' nicht gefunden").arg(QStringLiteral("Qzx 1.tif")));
         },
         false, QStringLiteral(" info [")},
        {"Vorschau zeichnen", [] { throw std::bad_alloc(); }, false, QStringLiteral(" warnung [")},
        {"Liste lesen", [] { (void)std::string().at(3); }, false, QStringLiteral(" warnung [")},
        {"Rechnen", [] { throw 42; }, false, QStringLiteral(" warnung [")},
        {"Datei lesen", [] { throw std::runtime_error("kaputt"); }, false, QStringLiteral(" info [")},
        {"Zeile lesen", [] { throw platform::Error(13, QStringLiteral("Typen unverträglich")); }, true, QString()},
        {"Zeile zeichnen", [] { throw std::bad_alloc(); }, true, QStringLiteral(" warnung [")},
    };
    int zeile = 0;
    for (const Fall& f : faelle) {
        try {
            f.werfen();
        } catch (...) {
            // (Where it was passed over is named with it.)
            if (f.leise)
                platform::log::verschlucktLeise(f.was);
            else {
                zeile = __LINE__ + 1;  // the line of the call below
                platform::log::verschluckt(f.was);
            }
        }
    }
    platform::log::protokollBeenden();
    const QStringList zeilen = inhalt(datei).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const QString* z = nullptr;
        for (const QString& l : zeilen)
            if (l.contains(QStringLiteral("belegarium: %1 fehlgeschlagen: ").arg(QString::fromUtf8(f.was)))) z = &l;
        if (f.erwartet.isEmpty()) {
            EXPECT_EQ(z, nullptr);
            continue;
        }
        ASSERT_NE(z, nullptr) << zeilen.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(z->contains(f.erwartet)) << z->toStdString();
    }
    const QString alles = zeilen.join(QLatin1Char('\n'));
    EXPECT_TRUE(alles.contains(QStringLiteral("Fensterplatz lesen fehlgeschlagen: Fehler 3024: Datei nicht gefunden")));
    // Another exception's own text may quote a path or a value: its type only.
    EXPECT_TRUE(alles.contains(QStringLiteral("Datei lesen fehlgeschlagen: std::runtime_error [")));
    EXPECT_TRUE(alles.contains(QStringLiteral("Liste lesen fehlgeschlagen: std::out_of_range [")));
    EXPECT_FALSE(alles.contains(QStringLiteral("kaputt"))) << alles.toStdString();
    // The program's own error: its wording, not the value put into it.
    EXPECT_TRUE(alles.contains(QStringLiteral("Seite lesen fehlgeschlagen: Fehler 3024: Datei '") +
                               platform::Meldetext::kPlatzhalter + QStringLiteral("' nicht gefunden [")))
        << alles.toStdString();
    EXPECT_FALSE(alles.contains(QStringLiteral("Qzx"))) << alles.toStdString();
    EXPECT_TRUE(
        alles.contains(QStringLiteral("Rechnen fehlgeschlagen: unbekannte Ausnahme [ProtokollTest.cpp:%1]").arg(zeile)))
        << alles.toStdString();
}

// A secret with quotes, a backslash, a percent sign (and one with a tab and a
// line separator) never stands in the file, however a line streams it.
TEST_F(Protokoll, GeheimnisInJederSchreibweiseGeschwaerzt) {
    const QString datei = platform::log::protokollEinrichten(QStringLiteral("Geheim"));
    const QStringList geheim{QStringLiteral("Kenn\"wort\\1%ab"), QStringLiteral("Zwei\tTeile\u2028danach")};
    for (const QString& g : geheim) platform::log::geheimnisMelden(g);
    int wege = 0;
    for (const QString& g : geheim) {
        const auto weg = [&wege] { return QStringLiteral("Weg%1:").arg(++wege); };
        qCInfo(belegariumLog).noquote() << weg() << g;
        qCInfo(belegariumLog).noquote() << weg() << g.toUtf8();
        qCInfo(belegariumLog) << weg() << g;
        qCInfo(belegariumLog) << weg() << g.toUtf8();
        qCInfo(belegariumLog) << weg() << QStringList{QStringLiteral("vorn"), g};
        qCInfo(belegariumLog) << weg() << QVariant(g);
        qCInfo(belegariumLog) << weg() << std::make_pair(QStringLiteral("Benutzer"), g);
        qCInfo(belegariumLog).noquote() << weg() << QUrl::toPercentEncoding(g);
        qCInfo(belegariumLog) << weg() << QUrl::toPercentEncoding(g);
        qCInfo(belegariumLog).noquote() << QStringLiteral("%1 Kennwort %2 abgelehnt").arg(weg(), g);
        qCInfo(belegariumLog, "%s Kennwort %s abgelehnt", qUtf8Printable(weg()), qUtf8Printable(g));
        qCWarning(fremdLog) << weg() << "Verbindung mit" << g;
    }
    platform::log::protokollBeenden();
    const QString text = inhalt(datei);
    const QStringList zeilen = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(zeilen.size(), wege) << text.toStdString();
    for (int i = 1; i <= wege; ++i) {
        SCOPED_TRACE(i);
        const QString marke = QStringLiteral("Weg%1:").arg(i);
        const auto z = std::find_if(zeilen.begin(), zeilen.end(), [&](const QString& l) { return l.contains(marke); });
        ASSERT_NE(z, zeilen.end());
        EXPECT_TRUE(z->contains(QStringLiteral("***"))) << z->toStdString();
    }
    // Each secret also in the parts a reader would recognise.
    for (const QString& teil : {QStringLiteral("Kenn\""), QStringLiteral("Kenn\\\""), QStringLiteral("Kenn%22"),
                                QStringLiteral("wort\\1"), QStringLiteral("wort\\\\1"), QStringLiteral("wort%5C1"),
                                QStringLiteral("Zwei"), QStringLiteral("Teile"), QStringLiteral("danach")})
        EXPECT_FALSE(text.contains(teil)) << teil.toStdString() << "\n" << text.toStdString();
}

// Names from outside with any character that breaks a line for some reader
// (C0, DEL, C1, NEL, the Unicode line and paragraph separators) or turns the
// text (the bidirectional controls) stay one entry on one line, quoted or not.
TEST_F(Protokoll, ZeilenbrechendeZeichenMaskiert) {
    const QString datei = platform::log::protokollEinrichten(QStringLiteral("Einzeilig"));
    QList<char16_t> zeichen;
    for (char16_t c = 0; c < 0x20; ++c) zeichen << c;
    for (char16_t c = 0x7F; c <= 0x9F; ++c) zeichen << c;
    for (char16_t c = 0x2028; c <= 0x202E; ++c) zeichen << c;
    for (char16_t c = 0x2066; c <= 0x2069; ++c) zeichen << c;
    zeichen << 0x200E << 0x200F << 0x061C;
    int eintraege = 0;
    for (const char16_t c : zeichen) {
        const QString name =
            QStringLiteral("Rechnung") + QChar(c) + QStringLiteral("2026 info belegarium: Eingeschleust.pdf");
        qCInfo(belegariumLog).noquote() << "Datei" << name << QStringLiteral("abgelegt %1").arg(int(c));
        qCInfo(belegariumLog) << "Datei" << name << QStringLiteral("abgelegt %1").arg(int(c));
        qCWarning(fremdLog).noquote() << "Anhang" << name << QStringLiteral("abgelegt %1").arg(int(c));
        eintraege += 3;
    }
    platform::log::protokollBeenden();
    const QString text = inhalt(datei);
    for (const char16_t c : zeichen)
        if (c != u'\n') {
            EXPECT_FALSE(text.contains(QChar(c))) << int(c);
        }
    const QStringList zeilen = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(zeilen.size(), eintraege) << text.toStdString();
    // Every line is one whole entry: its own head, the name and its end.
    static const QRegularExpression kopf(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \w+ \[\d+:\d+\] )"));
    for (const QString& z : zeilen) {
        EXPECT_TRUE(kopf.match(z).hasMatch()) << z.toStdString();
        EXPECT_TRUE(z.contains(QStringLiteral("Eingeschleust.pdf"))) << z.toStdString();
        EXPECT_TRUE(z.contains(QStringLiteral("abgelegt "))) << z.toStdString();
    }
}

// A backslash in a name is written doubled: a name holding "\\n" and a
// forged entry after it reads apart from one with a real line break.
TEST_F(Protokoll, BackslashWirdVerdoppelt) {
    const QString datei = platform::log::protokollEinrichten(QStringLiteral("Einzeilig"));
    const QString falsch = QStringLiteral("a\\n2026-01-01 00:00:00.000 info [1:1] belegarium: Eingeschleust");
    const QString echt = QStringLiteral("a\n2026-01-01 00:00:00.000 info [1:1] belegarium: Eingeschleust");
    for (const QString& name : {falsch, echt, QStringLiteral("C:\\Temp\\x\\")})
        qCInfo(belegariumLog).noquote() << "Datei" << name << "Ende";
    platform::log::protokollBeenden();
    const QStringList zeilen = inhalt(datei).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(zeilen.size(), 3) << inhalt(datei).toStdString();
    EXPECT_TRUE(
        zeilen[0].endsWith(QStringLiteral(": Datei a\\\\n2026-01-01 00:00:00.000 info [1:1] belegarium: "
                                          "Eingeschleust Ende")))
        << zeilen[0].toStdString();
    EXPECT_TRUE(zeilen[1].endsWith(
        QStringLiteral(": Datei a\\n2026-01-01 00:00:00.000 info [1:1] belegarium: Eingeschleust Ende")))
        << zeilen[1].toStdString();
    EXPECT_TRUE(zeilen[2].endsWith(QStringLiteral(": Datei C:\\\\Temp\\\\x\\\\ Ende"))) << zeilen[2].toStdString();
}

namespace {

std::unique_ptr<QProcess> kindStarten(const QStringList& argumente) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QStringLiteral(PROTOKOLLKIND), argumente);
    return p;
}

// Every line "Zeile K<k> <i>" of `prozesse` processes with `zeilen` lines each
// in the log "Viele" and its old files, once: the lines missing and doubled.
std::pair<int, int> fehlendUndDoppelt(int prozesse, int zeilen) {
    const QString datei = platform::log::protokollOrdner() + QStringLiteral("/Viele.log");
    QSet<QString> gefunden;
    int doppelt = 0;
    static const QRegularExpression zeile(QStringLiteral(R"( belegarium: Zeile (K\d+ \d+) x{100}$)"));
    for (int i = 0; i <= platform::log::kAlteDateien; ++i) {
        const QString f = i == 0 ? datei : datei + QLatin1Char('.') + QString::number(i);
        for (const QString& l : QString::fromUtf8(testhilfe::lies(f)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto m = zeile.match(l);
            EXPECT_TRUE(m.hasMatch()) << l.toStdString();
            if (gefunden.contains(m.captured(1))) ++doppelt;
            gefunden.insert(m.captured(1));
        }
    }
    int fehlt = 0;
    for (int k = 0; k < prozesse; ++k)
        for (int i = 0; i < zeilen; ++i)
            if (!gefunden.contains(QStringLiteral("K%1 %2").arg(k).arg(i))) ++fehlt;
    return {fehlt, doppelt};
}

// `prozesse` processes of the program "Viele" set up the log at one moment and
// write `zeilen` lines each.
void gleichzeitig(int prozesse, int zeilen, qint64 grenze) {
    const QString los = QDir::cleanPath(platform::log::protokollOrdner() + QStringLiteral("/../los"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(los).path()));
    QFile::remove(los);
    std::vector<std::unique_ptr<QProcess>> kinder;
    for (int k = 0; k < prozesse; ++k) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(PROTOKOLLKIND), {QStringLiteral("Viele"), QString::number(zeilen),
                                                 QStringLiteral("K%1").arg(k), QString::number(grenze), los});
        ASSERT_TRUE(p->waitForStarted(-1));
        kinder.push_back(std::move(p));
    }
    testhilfe::schreibe(los, "los");
    for (auto& p : kinder) {
        ASSERT_TRUE(p->waitForFinished(-1));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
}

}  // namespace

// Six programs that start at one moment beside a log left full rotate it
// once: the old lines are all in .1, nothing is pushed further.
TEST_F(Protokoll, VollesProtokollBeimStartEinmalRotiert) {
    const qint64 grenze = 64 * 1024;
    ASSERT_TRUE(QDir().mkpath(platform::log::protokollOrdner()));
    const QString datei = platform::log::protokollOrdner() + QStringLiteral("/Viele.log");
    QByteArray alt;
    for (int i = 0; alt.size() < grenze; ++i) alt += "alte Zeile " + QByteArray::number(i) + '\n';
    for (int runde = 0; runde < 5; ++runde) {
        SCOPED_TRACE(runde);
        for (int i = 1; i <= platform::log::kAlteDateien; ++i)
            QFile::remove(datei + QLatin1Char('.') + QString::number(i));
        testhilfe::schreibe(datei, alt);
        ASSERT_NO_FATAL_FAILURE(gleichzeitig(6, 1, grenze));
        EXPECT_EQ(testhilfe::lies(datei + QStringLiteral(".1")), alt);
        EXPECT_FALSE(QFileInfo::exists(datei + QStringLiteral(".2")));
        EXPECT_EQ(testhilfe::lies(datei).count('\n'), 6);
    }
}

// Six processes of a program write one log at once across several rotations:
// every line of every one of them is in the file and its three old ones.
TEST_F(Protokoll, MehrereProzesseVerlierenKeineZeile) {
    const int prozesse = 6;
    const int zeilen = 3000;
    // About 165 to 175 bytes a line, 3 MB in all: three rotations, no fourth.
    const qint64 grenze = 900 * 1024;
    ASSERT_NO_FATAL_FAILURE(gleichzeitig(prozesse, zeilen, grenze));
    const QString datei = platform::log::protokollOrdner() + QStringLiteral("/Viele.log");
    QSet<QString> gefunden;
    int doppelt = 0;
    static const QRegularExpression zeile(QStringLiteral(R"( belegarium: Zeile (K\d+ \d+) x{100}$)"));
    for (int i = 0; i <= platform::log::kAlteDateien; ++i) {
        const QString f = i == 0 ? datei : datei + QLatin1Char('.') + QString::number(i);
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        for (const QString& l : inhalt(f).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto m = zeile.match(l);
            ASSERT_TRUE(m.hasMatch()) << l.toStdString();
            if (gefunden.contains(m.captured(1))) ++doppelt;
            gefunden.insert(m.captured(1));
        }
        if (i > 0) {
            EXPECT_GE(QFileInfo(f).size(), grenze) << i;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(datei + QLatin1Char('.') + QString::number(platform::log::kAlteDateien + 1)));
    EXPECT_EQ(doppelt, 0);
    int fehlt = 0;
    for (int k = 0; k < prozesse; ++k)
        for (int i = 0; i < zeilen; ++i)
            if (!gefunden.contains(QStringLiteral("K%1 %2").arg(k).arg(i))) ++fehlt;
    EXPECT_EQ(fehlt, 0) << "von " << prozesse * zeilen;
}

// The lock file removed while a program has the log open (a clean-up of the
// state folder), and a second one started afterwards makes a new one: both
// take turns on that one, so no full file is rotated twice and no line is
// lost, in any of several rounds.
TEST_F(Protokoll, EntfernteSperrdateiVerliertKeineZeile) {
    const int zeilen = 1500;
    // About 170 bytes a line, 510 kB a round: three rotations, no fourth.
    const qint64 grenze = 160 * 1024;
    const QString ordner = platform::log::protokollOrdner();
    ASSERT_TRUE(QDir().mkpath(ordner));
    const QString datei = ordner + QStringLiteral("/Viele.log");
    const QString los = QDir::cleanPath(ordner + QStringLiteral("/../los"));
    for (int runde = 0; runde < 8; ++runde) {
        SCOPED_TRACE(runde);
        for (int i = 0; i <= platform::log::kAlteDateien; ++i)
            QFile::remove(i == 0 ? datei : datei + QLatin1Char('.') + QString::number(i));
        QFile::remove(los);
        std::vector<std::unique_ptr<QProcess>> kinder;
        for (int k = 0; k < 2; ++k) {
            const QString bereit = ordner + QStringLiteral("/../bereit%1").arg(k);
            QFile::remove(bereit);
            kinder.push_back(kindStarten({QStringLiteral("Viele"), QString::number(zeilen),
                                          QStringLiteral("K%1").arg(k), QString::number(grenze), los, bereit}));
            ASSERT_TRUE(kinder.back()->waitForStarted(-1));
            // Its log set up (the first one's lock file made) before the next step.
            while (!QFileInfo::exists(bereit) && kinder.back()->state() == QProcess::Running)
                kinder.back()->waitForFinished(10);
            ASSERT_TRUE(QFileInfo::exists(bereit));
            if (k == 0) {
                ASSERT_TRUE(QFileInfo::exists(datei + QStringLiteral(".lock")));
                ASSERT_TRUE(QFile::remove(datei + QStringLiteral(".lock")));
            }
        }
        testhilfe::schreibe(los, "los");
        for (auto& p : kinder) {
            ASSERT_TRUE(p->waitForFinished(-1));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
        }
        const auto [fehlt, doppelt] = fehlendUndDoppelt(2, zeilen);
        EXPECT_EQ(fehlt, 0) << "von " << 2 * zeilen;
        EXPECT_EQ(doppelt, 0);
        // A file rotated twice would leave an old one short.
        for (int i = 1; i <= platform::log::kAlteDateien; ++i)
            EXPECT_GE(QFileInfo(datei + QLatin1Char('.') + QString::number(i)).size(), grenze) << i;
    }
}
