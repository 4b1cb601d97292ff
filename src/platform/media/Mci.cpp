/*
 * Carries out MCI-style command strings on a single, process-wide player built on Qt Multimedia. A
 * command is split into words, its verb and alias are checked, and the device object then acts and
 * hands back 0 or an mcierr code; only a status query also returns text. An open command takes its
 * own path, because its file name may hold blanks and no alias exists yet. Windows enter the
 * commands as numbers, which must first be drawn from the table here and which stop resolving once
 * their widget is gone. The device, its picture and the window table are shared without a lock.
 */
#include "platform/media/Mci.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include <memory>

namespace platform::media {

namespace {

// Kept beside the player's own state, because a paused player can mean either a pause or an MCI
// stop.
enum class Modus { Gestoppt, Spielt, Pausiert };

// The picture of a video: the frames the player hands its sink, drawn into
// the caller's window with their own proportions (also where no native
// video surface exists, as on the offscreen platform).
class Videobild : public QWidget {
public:
    explicit Videobild(QWidget* eltern) : QWidget(eltern), sink_(new QVideoSink(this)) {
        setObjectName(QStringLiteral("Videobild"));
        // Qt no longer clears the background with this set, so paintEvent has to fill the whole
        // rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        QObject::connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
            bild_ = f.toImage();
            update();
        });
    }
    QVideoSink* sink() const { return sink_; }
    void vollbild(bool an) {
        // A repeated request must end here: a second switch to full screen would store the
        // screen's geometry over the embedded one.
        if (an == (windowState() & Qt::WindowFullScreen).testFlag(Qt::WindowFullScreen)) return;
        if (an) {
            eingebettet_ = geometry();
            // As a window of its own the child can cover the screen while its parent still owns
            // it. Changing the flags hides the widget, so both branches have to show it again.
            setWindowFlags(windowFlags() | Qt::Window);
            showFullScreen();
        } else {
            setWindowFlags(windowFlags() & ~Qt::Window);
            setGeometry(eingebettet_);
            show();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (bild_.isNull()) return;
        // The largest size with the frame's proportions that fits, centred on the black ground: a
        // 1920x1080 frame in a 400x400 widget becomes 400x225 and starts at y = (400 - 225) / 2 =
        // 87.
        const QSize ziel = bild_.size().scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint((width() - ziel.width()) / 2, (height() - ziel.height()) / 2), ziel), bild_);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Esc leaves the full screen, as a player's window does.
        if (e->key() == Qt::Key_Escape && isFullScreen())
            vollbild(false);
        else
            QWidget::keyPressEvent(e);
    }

private:
    QVideoSink* sink_;
    QImage bild_;
    QRect eingebettet_;
};

// Numbers standing in for window handles. They start at 1 because 0 means no window, and a
// destroyed widget turns its entry null, so a stale number is not found.
struct Fenster {
    QHash<long, QPointer<QWidget>> nachNummer;
    long naechste = 1;
};

Fenster& fenster() {
    static Fenster f;
    return f;
}

// The one device. Qt's stop() rewinds, MCI's stop holds the position, so
// stop pauses and remembers that it was a stop.
class Geraet : public QObject {
public:
    QString alias;
    std::unique_ptr<QMediaPlayer> spieler;
    std::unique_ptr<QAudioOutput> ton;
    // The caller's window, not owned. It may be destroyed at any time and takes the picture, its
    // child, along; both pointers then read as null.
    QPointer<QWidget> gastgeber;
    QPointer<Videobild> video;
    Modus modus = Modus::Gestoppt;
    // Set when the media runs out. Until a new start position or another open, position() reports
    // the full length and a play without "from" does nothing.
    bool amEnde = false;
    // The last mute setting; closing leaves it, the next open resets it.
    bool stumm = false;

    bool offen() const { return spieler != nullptr; }

    // Returns only when the file is loaded or has failed. Events run while it waits, and `spieler`
    // is already set then, so a nested open gets AliasVergeben; `alias` is still empty, so any
    // other command is refused as well.
    long oeffnen(const QString& pfad, const QString& name) {
        if (offen()) return mcierr::AliasVergeben;
        if (!QFileInfo(pfad).isFile()) return mcierr::DateiFehlt;
        spieler = std::make_unique<QMediaPlayer>();
        ton = std::make_unique<QAudioOutput>();
        stumm = false;
        spieler->setAudioOutput(ton.get());
        QObject::connect(spieler.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia) {
                amEnde = true;
                modus = Modus::Gestoppt;
            }
        });
        spieler->setSource(QUrl::fromLocalFile(QFileInfo(pfad).absoluteFilePath()));
        // Length and picture must be known when open returns. On a busy
        // machine the decoder takes its time to know them; the bound only
        // ends a decoder that never answers.
        QElapsedTimer uhr;
        uhr.start();
        while (uhr.elapsed() < 60000) {
            const auto s = spieler->mediaStatus();
            if (s == QMediaPlayer::InvalidMedia || spieler->error() != QMediaPlayer::NoError) break;
            // Loaded alone is not enough, since the length may arrive later. A loaded file whose
            // length stays 0 waits out the bound and is still accepted below.
            if ((s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) && spieler->duration() > 0) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        const auto s = spieler->mediaStatus();
        if (spieler->error() != QMediaPlayer::NoError || s == QMediaPlayer::InvalidMedia ||
            s == QMediaPlayer::NoMedia || s == QMediaPlayer::LoadingMedia) {
            // Still loading after the bound counts as a failure. Without this cleanup the device
            // would stay open without an alias, and no later command could reach it.
            schliessen();
            return mcierr::UngueltigeDatei;
        }
        alias = name;
        modus = Modus::Gestoppt;
        amEnde = false;
        return 0;
    }

    // Also runs on a half-opened or closed device. The player goes before the audio output, whose
    // bare pointer it holds.
    void schliessen() {
        if (video) video->deleteLater();
        video = nullptr;
        gastgeber = nullptr;
        if (spieler) spieler->stop();
        spieler.reset();
        ton.reset();
        alias.clear();
        modus = Modus::Gestoppt;
        amEnde = false;
    }

    qint64 position() const {
        if (!offen()) return 0;
        if (amEnde) return spieler->duration();
        return spieler->position();
    }

    // A negative `ab` means from the current position. At the end of the media that leaves nothing
    // to play, so the mode stays stopped.
    void spielen(qint64 ab) {
        if (ab >= 0) {
            amEnde = false;
            spieler->setPosition(ab);
        } else if (amEnde) {
            return;
        }
        amEnde = false;
        spieler->play();
        modus = Modus::Spielt;
    }

    // Number 0 is never handed out, so it finds no widget and takes the picture away. An unknown
    // number fails before anything changes. For a file without video the host is remembered, but
    // no picture is made.
    long fensterSetzen(long nummer) {
        auto& f = fenster();
        QWidget* w = f.nachNummer.value(nummer);
        if (nummer != 0 && !w) return mcierr::KeinFenster;
        if (video) video->deleteLater();
        video = nullptr;
        gastgeber = w;
        if (!w || !spieler->hasVideo()) return 0;
        video = new Videobild(w);
        video->setGeometry(w->rect());
        video->show();
        spieler->setVideoOutput(video->sink());
        return 0;
    }

    // Takes the words of the whole command: in "put film destination at 10 20 320 240" word 3 is
    // "at" and words 4 to 7 give the rectangle, hence at least eight. Without "at" the picture
    // fills its host.
    long ziel(const QStringList& t) {
        QRect r;
        if (t.size() > 3) {
            if (t.size() < 8 || t.at(3).compare(QLatin1String("at"), Qt::CaseInsensitive) != 0)
                return mcierr::FehlenderParameter;
            bool ok[4];
            r = QRect(t.at(4).toInt(&ok[0]), t.at(5).toInt(&ok[1]), t.at(6).toInt(&ok[2]), t.at(7).toInt(&ok[3]));
            if (!ok[0] || !ok[1] || !ok[2] || !ok[3]) return mcierr::FehlenderParameter;
        }
        // Without a picture there is nothing to place.
        if (!video || !gastgeber) return 0;
        // A full-screen picture keeps its geometry, and the command still succeeds. A rectangle of
        // width and height 0 counts as none given.
        if (!video->isFullScreen()) video->setGeometry(r.isNull() ? gastgeber->rect() : r);
        return 0;
    }
};

Geraet& geraet() {
    // Built on first use and never deleted. The application object must exist by then, or the
    // connection that closes the player at its end cannot be made.
    static Geraet* g = [] {
        auto* neu = new Geraet;
        // Gone with the application, before Qt Multimedia shuts down.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, neu,
                         [neu] { neu->schliessen(); });
        return neu;
    }();
    return *g;
}

// open <element> [type <device>] alias <name>; the element may hold blanks
// or stand in double quotes.
long oeffnenBefehl(const QString& befehl) {
    QString rest = befehl.mid(4).trimmed();
    const QString klein = rest.toLower();
    // The last " alias " counts, so a path may contain that word. `open "ein film.avi" type
    // mpegvideo alias film` gives the name film, and the rest is cut again at its last " type ".
    const int aliasPos = klein.lastIndexOf(QLatin1String(" alias "));
    if (aliasPos < 0) return mcierr::FehlenderParameter;
    const QString name = rest.mid(aliasPos + 7).trimmed().section(QLatin1Char(' '), 0, 0);
    rest = rest.left(aliasPos);
    const int typPos = rest.toLower().lastIndexOf(QLatin1String(" type "));
    QString pfad = rest;
    if (typPos >= 0) {
        // The device type must be there but selects nothing; the same player opens every file.
        const QString typ = rest.mid(typPos + 6).trimmed();
        if (typ.isEmpty()) return mcierr::UngueltigesGeraet;
        pfad = rest.left(typPos);
    } else if (rest.endsWith(QLatin1String(" type"), Qt::CaseInsensitive)) {
        // With "type" directly before "alias" the cut leaves no blank after it, so the search
        // above misses it.
        return mcierr::UngueltigesGeraet;
    }
    pfad = pfad.trimmed();
    if (pfad.size() >= 2 && pfad.startsWith(QLatin1Char('"')) && pfad.endsWith(QLatin1Char('"')))
        pfad = pfad.mid(1, pfad.size() - 2);
    if (name.isEmpty() || pfad.isEmpty()) return mcierr::FehlenderParameter;
    return geraet().oeffnen(pfad, name);
}

}  // namespace

// `antwort` may be null; otherwise it is emptied first, so a failed command leaves no old text in
// it.
long mciSendString(const QString& befehl, QString* antwort) {
    if (antwort) antwort->clear();
    const QString b = befehl.trimmed();
    const QStringList t = b.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (t.isEmpty()) return mcierr::UnbekannterBefehl;
    const QString verb = t.at(0).toLower();
    if (verb == QLatin1String("open")) return oeffnenBefehl(b);

    static const QStringList verben = {QStringLiteral("close"),  QStringLiteral("play"),   QStringLiteral("pause"),
                                       QStringLiteral("resume"), QStringLiteral("stop"),   QStringLiteral("status"),
                                       QStringLiteral("set"),    QStringLiteral("window"), QStringLiteral("put")};
    // Checked before the device, so a misspelt verb is reported as such even when nothing is open.
    if (!verben.contains(verb)) return mcierr::UnbekannterBefehl;
    Geraet& g = geraet();
    if (t.size() < 2 || !g.offen() || t.at(1).compare(g.alias, Qt::CaseInsensitive) != 0)
        return mcierr::UngueltigesGeraet;
    // Past the end this yields an empty word, so a command cut short falls into the error returns
    // below.
    auto wort = [&](int i) { return i < t.size() ? t.at(i).toLower() : QString(); };

    if (verb == QLatin1String("close")) {
        g.schliessen();
        return 0;
    }
    if (verb == QLatin1String("play")) {
        qint64 ab = -1;
        bool vollbild = false, fenster = false;
        // All words are read before anything acts, so a bad one leaves playback as it was. "wait"
        // and "notify" are accepted without effect: the call returns at once.
        for (int i = 2; i < t.size(); ++i) {
            const QString w = wort(i);
            if (w == QLatin1String("from")) {
                bool ok = false;
                // A missing number reads as an empty string, fails to convert and is reported like
                // a malformed one.
                ab = t.value(i + 1).toLongLong(&ok);
                if (!ok || ab < 0) return mcierr::FehlenderParameter;
                if (ab > g.spieler->duration()) return mcierr::Bereich;
                ++i;
            } else if (w == QLatin1String("fullscreen")) {
                vollbild = true;
            } else if (w == QLatin1String("window")) {
                fenster = true;
            } else if (w != QLatin1String("wait") && w != QLatin1String("notify")) {
                return mcierr::NichtUnterstuetzt;
            }
        }
        // With both words given, full screen wins; with neither, the picture stays as it is.
        if (g.video && (vollbild || fenster)) g.video->vollbild(vollbild);
        g.spielen(ab);
        return 0;
    }
    if (verb == QLatin1String("pause")) {
        if (g.modus == Modus::Spielt) {
            g.spieler->pause();
            g.modus = Modus::Pausiert;
        }
        return 0;
    }
    if (verb == QLatin1String("resume")) {
        // A stopped device starts again here too, from the position that stop held.
        if (g.modus != Modus::Spielt) g.spielen(-1);
        return 0;
    }
    if (verb == QLatin1String("stop")) {
        if (g.modus == Modus::Spielt) g.spieler->pause();
        g.modus = Modus::Gestoppt;
        return 0;
    }
    if (verb == QLatin1String("status")) {
        const QString was = wort(2);
        QString text;
        if (was == QLatin1String("position"))
            text = QString::number(g.position());
        else if (was == QLatin1String("length"))
            text = QString::number(g.spieler->duration());
        else if (was == QLatin1String("mode"))
            text = g.modus == Modus::Spielt     ? QStringLiteral("playing")
                   : g.modus == Modus::Pausiert ? QStringLiteral("paused")
                                                : QStringLiteral("stopped");
        else
            return mcierr::NichtUnterstuetzt;
        if (antwort) *antwort = text;
        return 0;
    }
    if (verb == QLatin1String("set")) {
        if (wort(2) == QLatin1String("time") && wort(3) == QLatin1String("format")) {
            const QString f = wort(4);
            // Qt counts position and length in milliseconds, so this is the one format accepted
            // and there is nothing to switch.
            return (f == QLatin1String("milliseconds") || f == QLatin1String("ms")) ? 0 : mcierr::Zeitformat;
        }
        if (wort(2) == QLatin1String("audio")) {
            // The last word decides, so "set film audio off" and "set film audio all off" do the
            // same.
            const QString an = wort(int(t.size()) - 1);
            if (an != QLatin1String("on") && an != QLatin1String("off")) return mcierr::FehlenderParameter;
            g.stumm = an == QLatin1String("off");
            g.ton->setMuted(g.stumm);
            return 0;
        }
        return mcierr::NichtUnterstuetzt;
    }
    if (verb == QLatin1String("window")) {
        if (wort(2) != QLatin1String("handle")) return mcierr::NichtUnterstuetzt;
        if (wort(3) == QLatin1String("default")) return g.fensterSetzen(0);
        bool ok = false;
        const long nummer = t.value(3).toLong(&ok);
        if (!ok) return mcierr::FehlenderParameter;
        return g.fensterSetzen(nummer);
    }
    // put <alias> destination [at x y w h]
    if (wort(2) != QLatin1String("destination")) return mcierr::NichtUnterstuetzt;
    return g.ziel(t);
}

QString mciFehlerText(long fehler) {
    switch (fehler) {
    case 0: return {};
    case mcierr::UnbekannterBefehl: return QStringLiteral("Unbekannter Befehl.");
    case mcierr::UngueltigesGeraet: return QStringLiteral("Das Gerät ist nicht geöffnet oder unbekannt.");
    case mcierr::FehlenderParameter: return QStringLiteral("Dem Befehl fehlt ein Parameter.");
    case mcierr::NichtUnterstuetzt: return QStringLiteral("Das Gerät kann diesen Befehl nicht ausführen.");
    case mcierr::DateiFehlt: return QStringLiteral("Die Datei wurde nicht gefunden.");
    case mcierr::Bereich: return QStringLiteral("Der Wert liegt außerhalb des Bereichs.");
    case mcierr::AliasVergeben: return QStringLiteral("Der Alias ist bereits vergeben.");
    case mcierr::Zeitformat: return QStringLiteral("Ungültiges Zeitformat.");
    case mcierr::UngueltigeDatei: return QStringLiteral("Die Datei kann nicht abgespielt werden.");
    case mcierr::KeinFenster: return QStringLiteral("Es gibt kein Fenster mit dieser Nummer.");
    default: return QStringLiteral("MCI-Fehler %1.").arg(fehler);
    }
}

// A widget keeps one number for its lifetime. Dead entries met on the way to it are removed, and
// numbers are not reused, so an old one cannot come to mean another window.
long fensterHandle(QWidget* w) {
    if (!w) return 0;
    auto& f = fenster();
    for (auto it = f.nachNummer.begin(); it != f.nachNummer.end();) {
        if (!it.value())
            it = f.nachNummer.erase(it);
        else if (it.value() == w)
            return it.key();
        else
            ++it;
    }
    const long nummer = f.naechste++;
    f.nachNummer.insert(nummer, w);
    return nummer;
}

bool mciTonAus() { return geraet().stumm; }

bool mciHatBild() {
    const Geraet& g = geraet();
    return g.offen() && g.spieler->hasVideo();
}

// Null while there is no picture: before a window is set, for sound alone, and after closing.
QWidget* mciVideoFenster() { return geraet().video.data(); }

int mixerAnzahl(const QString& ordner) {
    // ALSA names one control node per sound card, so controlC0 and controlC1 give 2. These are
    // device nodes, which QDir lists only with the System filter; Files admits plain files too.
    return int(QDir(ordner).entryList({QStringLiteral("controlC*")}, QDir::System | QDir::Files).size());
}

}  // namespace platform::media
