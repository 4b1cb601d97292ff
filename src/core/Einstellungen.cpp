/*
 * Keeps the program's settings and window placements in the file named by archivIni(). Reads go
 * through `lesen` and writes through `schreiben`, which leave the path in globINIDatei; reads also
 * replace globINIPuffer and globINILaenge. Window-bound values are filed in a section named after
 * the window's objectName, so renaming a window loses its stored values. The option block is
 * driven by the table kOptionen, which saving and loading both walk in the same order.
 * Einstellungen_laden turns missing values into 0, and Einstellungen_Vorgaben must run after it to
 * replace some of those zeros with defaults.
 */
#include "core/Einstellungen.h"

#include <QDir>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/Fensterplatz.h"
#include "core/Pfadzeichen.h"
#include "core/Programmordner.h"
#include "platform/log/Protokoll.h"
#include "platform/profile/Profile.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Ui.h"

namespace core {
namespace {

using platform::profile::GetPrivateProfileString;
using platform::profile::WritePrivateProfileString;
using platform::text::Str;

const QString kNix = QStringLiteral("Nix");

// The reading rule: "Nix" (also when really stored) means missing.
std::optional<QString> lesen(const QString& section, const QString& key) {
    // The globals describe only the latest access; the next read or write replaces them. A key
    // that is present but empty comes back as an empty text, not as nullopt, so callers that treat
    // both alike must test for both.
    globINIDatei = archivIni();
    globINIPuffer = GetPrivateProfileString(section, key, kNix, globINIDatei);
    globINILaenge = static_cast<int>(globINIPuffer.size());
    if (globINIPuffer == kNix) return std::nullopt;
    return globINIPuffer;
}

// False when the file cannot take the value (a folder or file the user may
// not write, a full disk, a character outside Windows-1252): logged, since
// nothing else tells.
bool schreiben(const QString& section, const QString& key, const QString& wert) {
    globINIDatei = archivIni();
    if (WritePrivateProfileString(section, key, wert, globINIDatei)) return true;
    qCWarning(belegariumLog).noquote() << "Einstellung" << QStringLiteral("[%1] %2").arg(section, key)
                                       << "kann nicht in" << globINIDatei << "geschrieben werden";
    return false;
}

// A number as the locale conversion reads it; missing or not a number gives 0,
// so one bad value never spoils the others.
double zahl(const QString& section, const QString& key) {
    const auto text = lesen(section, key);
    if (!text || !platform::text::IsNumeric(*text)) return 0;
    QString t = platform::text::Trim(*text);
    // Points are taken as group separators and the comma as the decimal sign: "1.234,5" becomes
    // "1234.5".
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Single precision holds whole numbers exactly only up to 16777216: a stored 16777217 is read
    // as 16777216.
    const double v = static_cast<float>(t.toDouble());  // read as single precision
    return std::isfinite(v) ? v : 0;
}

// A value that does not fit its variable counts as 0 as well.
int16_t alsInt(double v) {
    try {
        return platform::text::CInt(v);
    } catch (const platform::Error&) {
        return 0;
    }
}

int32_t alsLong(double v) {
    try {
        return platform::text::CLng(v);
    } catch (const platform::Error&) {
        return 0;
    }
}

uint8_t alsByte(double v) {
    // Halves round to the even neighbour, so 2.5 gives 2, while 255.5 becomes 256, is out of range
    // and counts as 0.
    const double r = std::nearbyint(v);
    return r >= 0 && r <= 255 ? static_cast<uint8_t>(r) : 0;
}

// Tells which type stands behind Option::ziel: Int is int16_t, Long int32_t, Byte uint8_t, Zahl
// double and Form bool. Farbe has no variable, its value lives in the window. The pointer is cast
// without a check, so an entry with the wrong kind would read and write the wrong number of bytes.
enum class Art { Int, Long, Byte, Zahl, Form, Farbe };

struct Option {
    const char* key;      // as written
    const char* leseKey;  // as read (the file's keys ignore case)
    Art art;
    void* ziel;
};

// The block in its fixed order.
const Option kOptionen[] = {
    {"Lupenbreite", "Lupenbreite", Art::Int, &globLupenbreite},
    {"Lupenh\u00f6he", "Lupenh\u00f6he", Art::Int, &globLupenhoehe},
    {"ZoomFaktor", "ZoomFaktor", Art::Int, &globZoomFaktor},
    {"Lupenstil", "Lupenstil", Art::Zahl, &globLupenstil},
    {"Lupenform", "Lupenform", Art::Form, &globLupenform},
    {"SQLWildcards", "SQLWildcards", Art::Int, &globSQLWildcards},
    {"Hintergrundfarbe", "Hintergrundfarbe", Art::Farbe, nullptr},
    {"Maximaltreffer", "Maximaltreffer", Art::Int, &globMaxTreffer},
    {"Qualit\u00e4tsfaktor", "Qualit\u00e4tsfaktor", Art::Int, &globQualitaetsfaktor},
    {"Bildformat", "Bildformat", Art::Int, &globBildformat},
    {"Farbtiefe", "Farbtiefe", Art::Int, &globFarbtiefe},
    {"MailTrenner", "MailTrenner", Art::Long, &globMailTrenner},
    {"Volltexterkennung", "Volltexterkennung", Art::Int, &globVolltexterkennung},
    {"ErfassSplitter", "ErfassSplitter", Art::Int, &globErfassSplitter},
    {"ZonaleOCR", "ZonaleOCR", Art::Byte, &globZonaleOCR},
    {"Ausrichtung", "Ausrichtung", Art::Int, &globAndockPosition},
    {"Vorschau", "Vorschau", Art::Byte, &globVorschau},
    {"AutoText", "AutoText", Art::Byte, &globAutoText},
    {"NotizAutoText", "NotizAutotext", Art::Byte, &globNotizAutoText},
    {"PDFScannen", "PDFScannen", Art::Byte, &globPDFScannen},
};

// The window that is placed: an MDI child is placed through its frame.
const QWidget& platzierung(const QWidget& w) {
    // A child inside an MDI area has the QMdiSubWindow as its parent widget. Moving or resizing
    // the child itself would only shift it within that frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget())) return *sub;
    return w;
}

QWidget& platzierung(QWidget& w) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget())) return *sub;
    return w;
}

int twips(int pixel) { return platform::ui::pixelZuTwips(pixel); }

// The least inner size a stored placement may give a window without a
// minimum of its own.
const QSize kMindestInnen(160, 100);
// Rounds to the nearest pixel instead of cutting off, so a position converted to twips and back
// does not creep towards zero.
int pixel(double twips) { return static_cast<int>(std::lround(twips / platform::ui::kTwipsProPixel)); }

// A top-level window learns its frame from the platform or the window
// manager only once it is shown, but the stored size counts the frame: the
// window placed at the outer size gives the frame back as soon as it is
// known, once, or it would grow by its frame each time it is reopened.
const QString kRahmenAbziehen = QStringLiteral("RahmenAbziehen");
class RahmenAbziehen : public QObject {
public:
    // Being a child of the window, the object goes with it. The object name lets
    // Fensterposition_laden find and delete one that is still waiting.
    RahmenAbziehen(QWidget& w, QSize aussen) : QObject(&w), w_(w), aussen_(aussen) {
        setObjectName(kRahmenAbziehen);
        w.installEventFilter(this);
    }

    // Returns false throughout: the filter only watches, and the window still handles its events
    // itself. Hiding the window ends the wait, even if the frame was never learnt.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != &w_) return false;
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize: pruefen(); break;
        case QEvent::Hide: beenden(); break;
        default: break;
        }
        return false;
    }

private:
    void pruefen() {
        if (fertig_ || !w_.isVisible()) return;
        // A frame of zero means not reported yet, so the filter stays installed and the next show,
        // move or resize asks again.
        const QSize rahmen = w_.frameGeometry().size() - w_.size();
        if (rahmen.width() <= 0 && rahmen.height() <= 0) return;  // not known yet
        // Maximised, or resized by the program or the user meanwhile: that size stays.
        const bool unveraendert = w_.size() == aussen_ && !(w_.windowState() & ~Qt::WindowActive);
        // Must come before the resize, which can send a Resize event straight back into this
        // filter. With an outer size of 800 x 600 and a frame of 10 x 40 the window ends at 790 x
        // 560.
        beenden();
        if (unveraendert)
            w_.resize(std::max(1, aussen_.width() - rahmen.width()), std::max(1, aussen_.height() - rahmen.height()));
    }
    void beenden() {
        if (fertig_) return;
        fertig_ = true;
        w_.removeEventFilter(this);
        // Runs from within the object's own eventFilter, so it may not be deleted at once.
        // `fertig_` covers the time until the event loop deletes it.
        deleteLater();
    }

    QWidget& w_;
    const QSize aussen_;
    bool fertig_ = false;
};

}  // namespace

uint32_t fensterHintergrund(const QWidget& fenster) {
    const QVariant v = fenster.property("BackColor");
    // A "BackColor" property takes precedence over the palette, here and in
    // setzeFensterHintergrund, so both work on the same colour.
    if (v.isValid()) return v.toUInt();
    const QColor c = fenster.palette().color(QPalette::Window);
    // Red sits in the lowest byte, unlike in QRgb: pure red is 255, pure blue 16711680.
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

void setzeFensterHintergrund(QWidget& fenster, uint32_t farbe) {
    if (fenster.property("BackColor").isValid()) {
        fenster.setProperty("BackColor", farbe);
        return;
    }
    QPalette pal = fenster.palette();
    pal.setColor(QPalette::Window, QColor(static_cast<int>(farbe & 0xFF), static_cast<int>(farbe >> 8 & 0xFF),
                                          static_cast<int>(farbe >> 16 & 0xFF)));
    fenster.setPalette(pal);
    // Without this a child widget would not paint the new palette colour as its background.
    fenster.setAutoFillBackground(true);
}

void Fensterposition_speichern(const QWidget& fenster) {
    const QString s = fenster.objectName();
    const QWidget& w = platzierung(fenster);
    if (w.isMinimized()) return;  // the previous placement stays
    if (w.isMaximized()) {
        // Only the state is written; position and size from the last normal placement stay in the
        // file, though loading does not use them while WS is not 0.
        schreiben(s, QStringLiteral("WS"), Str(2LL));
        return;
    }
    // Position and size both include the frame. Fensterposition_laden relies on this when it takes
    // the frame off again.
    const QRect r = w.frameGeometry();
    schreiben(s, QStringLiteral("WS"), Str(0LL));
    schreiben(s, QStringLiteral("Left"), Str(static_cast<long long>(twips(r.x()))));
    schreiben(s, QStringLiteral("Top"), Str(static_cast<long long>(twips(r.y()))));
    schreiben(s, QStringLiteral("Width"), Str(static_cast<long long>(twips(r.width()))));
    schreiben(s, QStringLiteral("Height"), Str(static_cast<long long>(twips(r.height()))));
}

void Fensterposition_laden(QWidget& fenster) {
    const QString s = fenster.objectName();
    const double ws = zahl(s, QStringLiteral("WS"));
    const double left = zahl(s, QStringLiteral("Left"));
    const double top = zahl(s, QStringLiteral("Top"));
    const double width = zahl(s, QStringLiteral("Width"));
    const double height = zahl(s, QStringLiteral("Height"));
    QWidget& w = platzierung(fenster);
    if (ws != 0) {
        // Besides 2 for maximised, 1 is understood as minimised, although saving does not write
        // it. Another value that is not 0 changes nothing, and the stored position and size are
        // then ignored too.
        const int16_t zustand = alsInt(ws);
        if (zustand == 2)
            w.setWindowState((w.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        else if (zustand == 1)
            w.setWindowState(w.windowState() | Qt::WindowMinimized);
        return;
    }
    // Without a stored size a window keeps its designed place; a window of
    // its own without one opens over its owner, not where the window
    // manager would drop it (over the main window's menu bar).
    if (!(width > 0 && height > 0)) {
        if (w.isWindow() && !w.testAttribute(Qt::WA_Moved)) Fenster_platzieren(w);
        return;
    }
    const QSize rahmen = w.frameGeometry().size() - w.size();
    // An MDI child stored below its minimum (saved as a bare title bar, say)
    // would open unusable: its designed size stays.
    if (&w != &fenster) {
        // The largest of three minimums, taken separately for width and height: the frame's own,
        // the content's plus the frame's borders, and the fixed least size. A content minimum of
        // 300 x 200 with borders of 8 x 30 asks for 308 x 230, so a stored 400 x 30 is refused,
        // and its position with it.
        const QSize mindest = w.minimumSize()
                                  .expandedTo(fenster.minimumSize() + (w.size() - w.contentsRect().size()))
                                  .expandedTo(kMindestInnen + rahmen);
        if (pixel(width) < mindest.width() || pixel(height) < mindest.height()) return;
    }
    // For a top-level window move() counts the frame and resize() does not, so the frame is taken
    // off the size alone.
    w.move(pixel(left), pixel(top));
    w.resize(std::max(1, pixel(width) - rahmen.width()), std::max(1, pixel(height) - rahmen.height()));
    if (w.isWindow() && rahmen.width() <= 0 && rahmen.height() <= 0) {
        // A load repeated before the window is shown would otherwise leave two filters waiting for
        // the same frame.
        for (QObject* alt : w.findChildren<QObject*>(kRahmenAbziehen, Qt::FindDirectChildrenOnly)) delete alt;
        // Takes w.size() and not the stored size, because the window's minimum or maximum may have
        // altered it. The filter compares with this size to see whether anyone has resized the
        // window since.
        new RahmenAbziehen(w, w.size());
    }
}

bool Fensterposition_gespeichert(const QWidget& fenster) {
    const QString s = fenster.objectName();
    // The same conditions under which Fensterposition_laden uses the stored values. An MDI child
    // may still keep its designed size there if the stored one is too small.
    return zahl(s, QStringLiteral("WS")) != 0 ||
           (zahl(s, QStringLiteral("Width")) > 0 && zahl(s, QStringLiteral("Height")) > 0);
}

void Startfenster_speichern(const QWidget& fenster) {
    schreiben(fenster.objectName(), QStringLiteral("SplashScreen"),
              globStartfenster ? QStringLiteral("1") : QStringLiteral("0"));
}

void Startfenster_laden(const QWidget& fenster) {
    // A missing or unreadable entry counts as 0 and switches the start window off.
    globStartfenster = zahl(fenster.objectName(), QStringLiteral("SplashScreen")) != 0;
}

void Einstellungen_speichern(const QWidget& fenster) {
    const QString s = fenster.objectName();
    // All values become text first, then each key is written by itself.
    QStringList werte;
    for (const Option& o : kOptionen) {
        switch (o.art) {
        case Art::Int: werte << Str(static_cast<long long>(*static_cast<int16_t*>(o.ziel))); break;
        case Art::Long: werte << Str(static_cast<long long>(*static_cast<int32_t*>(o.ziel))); break;
        case Art::Byte: werte << Str(static_cast<long long>(*static_cast<uint8_t*>(o.ziel))); break;
        case Art::Zahl: werte << Str(*static_cast<double*>(o.ziel)); break;
        case Art::Form: werte << Str(*static_cast<bool*>(o.ziel) ? 1LL : 0LL); break;
        // Goes through int32_t because alsLong reads the value back as a signed 32-bit number; a
        // colour with its top bit set is therefore written as a negative one.
        case Art::Farbe: werte << Str(static_cast<long long>(static_cast<int32_t>(fensterHintergrund(fenster)))); break;
        }
    }
    qsizetype i = 0;
    // Depends on the first loop having added exactly one text per entry. A new Art without a case
    // there would shift the values that follow to the wrong keys.
    for (const Option& o : kOptionen) schreiben(s, QString::fromUtf8(o.key), werte[i++]);
}

void Einstellungen_laden(QWidget& fenster) {
    const QString s = fenster.objectName();
    double gelesen[std::size(kOptionen)];
    size_t i = 0;
    // Everything is read before anything is assigned, so an exception while reading leaves the
    // option variables as they were.
    for (const Option& o : kOptionen) gelesen[i++] = zahl(s, QString::fromUtf8(o.leseKey));
    i = 0;
    for (const Option& o : kOptionen) {
        const double v = gelesen[i++];
        switch (o.art) {
        case Art::Int: *static_cast<int16_t*>(o.ziel) = alsInt(v); break;
        case Art::Long: *static_cast<int32_t*>(o.ziel) = alsLong(v); break;
        case Art::Byte: *static_cast<uint8_t*>(o.ziel) = alsByte(v); break;
        case Art::Zahl: *static_cast<double*>(o.ziel) = v; break;
        // Exactly 1 means true; any other number, and a missing key, gives false.
        case Art::Form: *static_cast<bool*>(o.ziel) = v == 1; break;
        case Art::Farbe: setzeFensterHintergrund(fenster, static_cast<uint32_t>(alsLong(v))); break;
        }
    }
}

void Einstellungen_Vorgaben(QWidget& hauptfenster) {
    // The width stands for the whole group: if it is 0, all five magnifier values are replaced,
    // even a stored height. With a stored width the others stay, including those that are 0.
    if (globLupenbreite == 0) {
        globLupenbreite = 200;
        globLupenhoehe = 150;
        globZoomFaktor = 400;
        globLupenstil = 0;
        globLupenform = false;
    }
    if (globQualitaetsfaktor == 0) globQualitaetsfaktor = 50;
    // 0 counts as not set, so a stored black is replaced as well. 12632256 is 192 in each of the
    // three colour bytes, a light grey.
    if (fensterHintergrund(hauptfenster) == 0) setzeFensterHintergrund(hauptfenster, 12632256);
}

bool Postkorb_speichern(const QString& pfad) {
    if (!Pfad_speicherbar(pfad)) return false;
    try {
        // False covers three cases: a path refused beforehand, a failed write and an exception.
        // Nothing is thrown to the caller.
        return schreiben(QStringLiteral("Postkorb"), QStringLiteral("Postkorb"), pfad);
    } catch (...) {
        platform::log::verschluckt("Postkorb in Archiv.ini schreiben");
    }
    return false;
}

void Postkorb_laden(QString& pfad) {
    try {
        // A missing entry empties `pfad` and globPostkorb. If reading throws, both keep their
        // earlier values.
        pfad = lesen(QStringLiteral("Postkorb"), QStringLiteral("Postkorb")).value_or(QString());
        globPostkorb = pfad;
    } catch (...) {
        platform::log::verschluckt("Postkorb aus Archiv.ini lesen");
    }
}

void Proxyeinstellungen_speichern(const QString& proxyname, const QString& port) {
    try {
        schreiben(QStringLiteral("Proxy-Einstellungen"), QStringLiteral("Proxyname"), proxyname);
        // The port is filed under the key "IPAdresse". Proxyeinstellungen_laden reads it from
        // there, so the two must change together. The results are dropped here; a failed write
        // shows up only in the log.
        schreiben(QStringLiteral("Proxy-Einstellungen"), QStringLiteral("IPAdresse"), port);
    } catch (...) {
        platform::log::verschluckt("Proxy-Einstellungen in Archiv.ini schreiben");
    }
}

void Proxyeinstellungen_laden(QString& proxyname, QString& port) {
    try {
        proxyname = lesen(QStringLiteral("Proxy-Einstellungen"), QStringLiteral("Proxyname")).value_or(QString());
        port = lesen(QStringLiteral("Proxy-Einstellungen"), QStringLiteral("IPAdresse")).value_or(QString());
    } catch (...) {
        platform::log::verschluckt("Proxy-Einstellungen aus Archiv.ini lesen");
    }
}

bool LetzteDB_speichern(const QString& pfad) {
    // No archive: the key goes, so that nothing is restored from "LastDB=".
    if (pfad.isEmpty()) {
        try {
            if (platform::profile::DeleteProfileKey(QStringLiteral("Datenbank"), QStringLiteral("LastDB"), archivIni()))
                return true;
            qCWarning(belegariumLog).noquote()
                << "Einstellung [Datenbank] LastDB kann nicht aus" << archivIni() << "entfernt werden";
        } catch (...) {
            platform::log::verschluckt("Letzte Datenbank aus Archiv.ini entfernen");
        }
        return false;
    }
    // Tested only now, because an empty path is a valid request to remove the key and must not be
    // refused.
    if (!Pfad_speicherbar(pfad)) return false;
    try {
        return schreiben(QStringLiteral("Datenbank"), QStringLiteral("LastDB"), pfad);
    } catch (...) {
        platform::log::verschluckt("Letzte Datenbank in Archiv.ini schreiben");
    }
    return false;
}

QString LetzteDB_lesen() {
    try {
        return lesen(QStringLiteral("Datenbank"), QStringLiteral("LastDB")).value_or(QString());
    } catch (...) {
        platform::log::verschluckt("Letzte Datenbank aus Archiv.ini lesen");
    }
    return {};
}

void Maileinstellungen_speichern(const QDate& maildatum, bool beachten) {
    schreiben(QStringLiteral("StartBrevio"), QStringLiteral("Maildatum"), platform::text::datumText(maildatum));
    schreiben(QStringLiteral("StartBrevio"), QStringLiteral("Beachten"), Str(beachten ? 1LL : 0LL));
}

// Unlike the other loaders this one throws platform::Error, so the caller has to catch it: 13 for
// a text that is no date, 6 for a number outside 0 to 255.
void Maileinstellungen_laden(QDate& maildatum, bool& beachten) {
    // A hand-edited value is not passed over: the dialog reports it.
    if (const auto text = lesen(QStringLiteral("StartBrevio"), QStringLiteral("Maildatum"))) {
        const QString t = text->trimmed();
        // The zero date is written as nothing or as midnight alone.
        if (t.isEmpty() || t == QLatin1String("00:00:00")) {
            maildatum = QDate();
        } else {
            const auto d = platform::text::datumAusText(t);
            if (!d) throw platform::Error(13, QStringLiteral("Typen unverträglich"));
            maildatum = *d;
        }
    } else {
        maildatum = QDate();
    }
    const double b = zahl(QStringLiteral("StartBrevio"), QStringLiteral("Beachten"));
    // Checked after rounding: 255.4 passes as 255, 255.5 becomes 256 and throws. By then
    // `maildatum` is already set, while `beachten` is unchanged. A text that is no number does not
    // throw, it counts as 0.
    if (std::nearbyint(b) < 0 || std::nearbyint(b) > 255) throw platform::Error(6, QStringLiteral("Überlauf"));
    beachten = std::nearbyint(b) != 0;
}

qint64 Bildspeichergrenze_laden() {
    const double mb = zahl(QStringLiteral("Bilder"), QStringLiteral("Speichergrenze"));
    // The bounds are tested before the cast, so the number fits qint64. Decimals are cut off,
    // 512.7 gives 512, and 0 tells the caller that no usable limit is stored.
    return mb >= 1 && mb < 1e7 ? qint64(mb) : 0;
}

QString Mailspeicher_laden() {
    const auto text = lesen(QStringLiteral("Mailspeicher"), QStringLiteral("Pfad"));
    // An entry of blanks counts as missing, so clearing the value in the file brings back the
    // default folder in the user's home.
    if (!text || text->trimmed().isEmpty()) return QDir::home().filePath(QStringLiteral("Maildir"));
    return text->trimmed();
}

bool Mailspeicher_speichern(const QString& wurzel) {
    if (!Pfad_speicherbar(wurzel)) return false;
    // Filed as given; blanks around the path are dropped only when Mailspeicher_laden reads it.
    return schreiben(QStringLiteral("Mailspeicher"), QStringLiteral("Pfad"), wurzel);
}

QString Mailspeicher_Gesendet_laden() {
    const auto text = lesen(QStringLiteral("Mailspeicher"), QStringLiteral("Gesendet"));
    // The default is a bare folder name, not a path, in contrast to Mailspeicher_laden.
    if (!text || text->trimmed().isEmpty()) return QStringLiteral(".Sent");
    return text->trimmed();
}

bool Mailspeicher_Gesendet_speichern(const QString& ordner) {
    if (!Pfad_speicherbar(ordner)) return false;
    return schreiben(QStringLiteral("Mailspeicher"), QStringLiteral("Gesendet"), ordner);
}

}  // namespace core
