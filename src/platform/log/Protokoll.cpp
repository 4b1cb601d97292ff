#include "platform/log/Protokoll.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <typeinfo>
#include <unistd.h>
#include <variant>

#include "platform/text/Error.h"

namespace platform::log {

using platform::Meldetext;
using platform::Systemfehler;
using platform::Zahl;

namespace {

std::mutex sperre;
int datei = -1;
// <programm>.log.lock beside the file: every write holds it shared, the
// rotation alone, so that no process writes into a file while it is moved
// on and two processes never rotate one full file twice.
int sperrDatei = -1;
QByteArray pfad;
qint64 grenze = kGrenze;
QtMessageHandler vorher = nullptr;
bool eingerichtet = false;
QStringList geheimnisse;
// Every form in which a secret can stand in a finished line (as it is,
// quoted by QDebug, percent-encoded, and each of them escaped), longest first.
QStringList geheimFormen;
thread_local bool imHandler = false;

// mkdir -p, each folder made at 0700; an existing one is left as it is.
bool ordnerAnlegen(const QString& ordner) {
    const QString sauber = QDir::cleanPath(ordner);
    if (QFileInfo(sauber).isDir()) return true;
    const QString eltern = QFileInfo(sauber).path();
    if (eltern != sauber && !ordnerAnlegen(eltern)) return false;
    return ::mkdir(QFile::encodeName(sauber).constData(), 0700) == 0 || errno == EEXIST;
}

int oeffnen(const QByteArray& p) {
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::fchmod(fd, 0600);
    return fd;
}

// Belegarium.log -> .1 -> .2 -> .3; the oldest goes.
void rotieren() {
    for (int i = kAlteDateien - 1; i >= 1; --i)
        ::rename((pfad + '.' + QByteArray::number(i)).constData(),
                 (pfad + '.' + QByteArray::number(i + 1)).constData());
    ::rename(pfad.constData(), (pfad + ".1").constData());
}

// The lock file at the path, a regular file only; -1 when it cannot be had.
int sperrdateiOeffnen() {
    const int fd = ::open((pfad + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool dieselbe(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Held only on the lock file that stands at the path: one removed (a
// clean-up of the state folder) or replaced while this program runs is left
// for the one there now, which programs started since lock as well.
// Without a usable lock file, sperrDatei is -1 afterwards.
void sperren(int art) {
    while (sperrDatei >= 0) {
        while (::flock(sperrDatei, art) != 0 && errno == EINTR) {}
        struct stat offen {
        }, amOrt{};
        if (::fstat(sperrDatei, &offen) == 0 && ::stat((pfad + ".lock").constData(), &amOrt) == 0 &&
            dieselbe(offen, amOrt))
            return;
        ::flock(sperrDatei, LOCK_UN);
        ::close(sperrDatei);
        sperrDatei = sperrdateiOeffnen();
    }
}

void entsperren() {
    if (sperrDatei >= 0) ::flock(sperrDatei, LOCK_UN);
}

// The descriptor onto the file that stands at the path now (another process
// may have rotated it away).
void amOrtOeffnen() {
    struct stat offen {
    }, amOrt{};
    if (datei >= 0 && ::fstat(datei, &offen) == 0 && ::stat(pfad.constData(), &amOrt) == 0 && dieselbe(offen, amOrt))
        return;
    const int neu = oeffnen(pfad);
    if (neu < 0) return;
    if (datei >= 0) ::close(datei);
    datei = neu;
}

// Only under the lock, and only the file at the path if it still is full: a
// process that found it full at the same moment as another finds the new
// one and leaves it. Without a lock file the log is not rotated at all.
void rotierenWennVoll() {
    if (sperrDatei < 0) return;
    sperren(LOCK_EX);
    if (sperrDatei < 0) return;
    struct stat amOrt {};
    if (::stat(pfad.constData(), &amOrt) == 0 && amOrt.st_size >= grenze) rotieren();
    amOrtOeffnen();
    entsperren();
}

const char* stufe(QtMsgType t) {
    switch (t) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warnung";
    case QtCriticalMsg: return "fehler";
    case QtFatalMsg: return "abbruch";
    }
    return "?";
}

// Characters that end a line for some reader (C0, DEL, C1 with NEL, the
// Unicode line and paragraph separators) or turn the text around it (the
// bidirectional controls and marks), so that outside text could forge an
// entry or hide part of one.
bool zuMaskieren(char16_t u) {
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
           (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// One entry, one line: those characters are written as escapes, and a
// backslash is doubled, so that no text reads as an escape it is not.
QString einzeilig(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            r += QStringLiteral("\\\\");
        else if (!zuMaskieren(u))
            r += c;
        else if (u == u'\n')
            r += QStringLiteral("\\n");
        else if (u == u'\r')
            r += QStringLiteral("\\r");
        else if (u == u'\t')
            r += QStringLiteral("\\t");
        else if (u < 0x80)
            r += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            r += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return r;
}

// The inner part of what QDebug writes for `wert` in its quoted mode.
template <typename T>
QString zitiert(const T& wert) {
    QString s;
    {
        QDebug d(&s);
        d.nospace() << wert;
    }
    return s.size() >= 2 ? s.mid(1, s.size() - 2) : s;
}

void formenBilden() {
    QStringList f;
    for (const QString& g : std::as_const(geheimnisse)) {
        const QStringList roh{g, zitiert(g), zitiert(g.toUtf8()), QString::fromLatin1(QUrl::toPercentEncoding(g))};
        for (const QString& r : roh) f << r << einzeilig(r);
    }
    f.removeDuplicates();
    f.removeIf([](const QString& x) { return x.size() < 4; });
    std::stable_sort(f.begin(), f.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    geheimFormen = f;
}

// Blanks the finished line: what is written is what is checked.
QString geschwaerzt(QString s) {
    static const QRegularExpression pwd(QStringLiteral("(pwd\\s*=)[^;\\s]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QString& g : std::as_const(geheimFormen)) s.replace(g, QStringLiteral("***"));
    s.replace(pwd, QStringLiteral("\\1***"));
    return s;
}

void schreiben(QtMsgType typ, const QMessageLogContext& kontext, const QString& text) {
    const QString zeile = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) +
                          QLatin1String(stufe(typ)) +
                          QStringLiteral(" [%1:%2] ").arg(::getpid()).arg(::syscall(SYS_gettid)) +
                          QLatin1String(kontext.category ? kontext.category : "default") + QStringLiteral(": ") +
                          geschwaerzt(einzeilig(text)) + QLatin1Char('\n');
    const QByteArray b = zeile.toUtf8();
    if (sperrDatei >= 0) {
        sperren(LOCK_SH);
        amOrtOeffnen();
    }
    const char* p = b.constData();
    qsizetype rest = b.size();
    while (rest > 0) {
        const ssize_t n = ::write(datei, p, static_cast<size_t>(rest));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // a full disk: the program goes on without its log
        }
        p += n;
        rest -= n;
    }
    struct stat st {};
    const bool voll = ::fstat(datei, &st) == 0 && st.st_size >= grenze;
    entsperren();
    if (voll) rotierenWennVoll();
}

void behandeln(QtMsgType typ, const QMessageLogContext& kontext, const QString& text) {
    const bool eigene = kontext.category && qstrcmp(kontext.category, belegariumLog().categoryName()) == 0;
    if (!imHandler) {
        imHandler = true;
        // (QtInfoMsg counts above the others.)
        if (eigene || typ == QtWarningMsg || typ == QtCriticalMsg || typ == QtFatalMsg) {
            std::lock_guard<std::mutex> l(sperre);
            if (datei >= 0) schreiben(typ, kontext, text);
        }
        imHandler = false;
    }
    // The program's own lines are in the file; everything else goes on as before.
    if ((!eigene || typ == QtFatalMsg) && vorher) vorher(typ, kontext, text);
}

// An exception's type, as the compiler names it in source.
QString typname(const std::type_info& t) {
    int status = 0;
    char* klar = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    const QString r = QString::fromUtf8(status == 0 && klar ? klar : t.name());
    std::free(klar);
    return r;
}

// Why the exception being handled came, as the log may hold it, and whether
// it was to be expected. No exception's own text is written: the program's
// error gives its number and wording, a system error its code, any other
// its type.
std::pair<QString, bool> aktuelleAusnahme() {
    const std::exception_ptr p = std::current_exception();
    if (!p) return {QStringLiteral("(keine Ausnahme)"), false};
    try {
        std::rethrow_exception(p);
    } catch (const platform::Error& e) {
        return {Meldetext("Fehler %1: %2").arg(Zahl{e.number()}).arg(e.meldetext()).fuerProtokoll(), true};
    } catch (const std::bad_alloc& e) {
        return {QStringLiteral("Speicher erschöpft (%1)").arg(typname(typeid(e))), false};
    } catch (const std::system_error& e) {
        const bool errnoArt =
            e.code().category() == std::generic_category() || e.code().category() == std::system_category();
        const Meldetext m = errnoArt ? Meldetext("Systemfehler %1").arg(Systemfehler{e.code().value()})
                                     : Meldetext("Fehler %1").arg(Zahl{e.code().value()});
        return {QStringLiteral("%1 (%2)").arg(m.fuerProtokoll(), typname(typeid(e))), true};
    } catch (const std::logic_error& e) {
        return {typname(typeid(e)), false};
    } catch (const std::bad_cast& e) {
        return {typname(typeid(e)), false};
    } catch (const std::bad_function_call& e) {
        return {typname(typeid(e)), false};
    } catch (const std::bad_optional_access& e) {
        return {typname(typeid(e)), false};
    } catch (const std::bad_variant_access& e) {
        return {typname(typeid(e)), false};
    } catch (const std::exception& e) {
        return {typname(typeid(e)), true};
    } catch (...) {
        return {QStringLiteral("unbekannte Ausnahme"), false};
    }
}

void melden(const char* was, bool leise, const std::source_location& wo) {
    const auto [grund, erwartet] = aktuelleAusnahme();
    const QString ort =
        QStringLiteral("[%1:%2]").arg(QFileInfo(QString::fromUtf8(wo.file_name())).fileName()).arg(wo.line());
    const QString taetigkeit = QString::fromUtf8(was);
    if (!erwartet)
        qCWarning(belegariumLog).noquote() << taetigkeit << "fehlgeschlagen:" << grund << ort;
    else if (leise)
        qCDebug(belegariumLog).noquote() << taetigkeit << "fehlgeschlagen:" << grund << ort;
    else
        qCInfo(belegariumLog).noquote() << taetigkeit << "fehlgeschlagen:" << grund << ort;
}

}  // namespace

QString protokollOrdner() {
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    const QString basis =
        !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(basis + QStringLiteral("/Belegarium"));
}

QString protokollEinrichten(const QString& programm) {
    std::lock_guard<std::mutex> l(sperre);
    if (datei >= 0) ::close(datei);
    datei = -1;
    const QString ordner = protokollOrdner();
    if (!ordnerAnlegen(ordner)) return {};
    pfad = QFile::encodeName(ordner + QLatin1Char('/') + programm + QStringLiteral(".log"));
    if (sperrDatei >= 0) ::close(sperrDatei);
    sperrDatei = sperrdateiOeffnen();
    struct stat st {};
    datei = oeffnen(pfad);
    if (datei < 0) return {};
    // A file left full by the last run is moved on now, under the lock like
    // every rotation, so a second program starting beside this one loses nothing.
    if (::fstat(datei, &st) == 0 && st.st_size >= grenze) rotierenWennVoll();
    if (!eingerichtet) {
        vorher = qInstallMessageHandler(&behandeln);
        eingerichtet = true;
    }
    return QFile::decodeName(pfad);
}

void protokollBeenden() {
    std::lock_guard<std::mutex> l(sperre);
    if (eingerichtet) qInstallMessageHandler(vorher);
    eingerichtet = false;
    vorher = nullptr;
    if (datei >= 0) ::close(datei);
    datei = -1;
    if (sperrDatei >= 0) ::close(sperrDatei);
    sperrDatei = -1;
}

void rotationsgrenzeSetzen(qint64 bytes) {
    std::lock_guard<std::mutex> l(sperre);
    grenze = bytes > 0 ? bytes : kGrenze;
}

void geheimnisMelden(const QString& geheimnis) {
    if (geheimnis.size() < 4) return;
    std::lock_guard<std::mutex> l(sperre);
    if (geheimnisse.contains(geheimnis)) return;
    geheimnisse << geheimnis;
    formenBilden();
}

void info(const Meldetext& m) { qCInfo(belegariumLog).noquote() << m.fuerProtokoll(); }
void warnung(const Meldetext& m) { qCWarning(belegariumLog).noquote() << m.fuerProtokoll(); }
void debug(const Meldetext& m) { qCDebug(belegariumLog).noquote() << m.fuerProtokoll(); }

void verschluckt(const char* was, std::source_location wo) { melden(was, false, wo); }
void verschlucktLeise(const char* was, std::source_location wo) { melden(was, true, wo); }

}  // namespace platform::log
