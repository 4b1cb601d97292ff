#include "platform/log/Protokoll.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>
#include <variant>

#include "platform/text/Error.h"

Q_LOGGING_CATEGORY(belegariumLog, "belegarium", QtInfoMsg)

namespace platform::log {

namespace {

std::mutex sperre;
int datei = -1;
QByteArray pfad;
QtMessageHandler vorher = nullptr;
bool eingerichtet = false;
QStringList geheimnisse;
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
        ::rename((pfad + '.' + QByteArray::number(i)).constData(), (pfad + '.' + QByteArray::number(i + 1)).constData());
    ::rename(pfad.constData(), (pfad + ".1").constData());
}

void rotierenWennVoll() {
    struct stat st {};
    if (datei < 0 || ::fstat(datei, &st) != 0 || st.st_size < kGrenze) return;
    // Another process of the program may have rotated it already: only the
    // file still at the path is moved.
    struct stat amOrt {};
    if (::stat(pfad.constData(), &amOrt) == 0 && amOrt.st_ino == st.st_ino && amOrt.st_dev == st.st_dev) rotieren();
    const int neu = oeffnen(pfad);
    if (neu < 0) return;
    ::close(datei);
    datei = neu;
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

// One entry, one line: line breaks and other control characters of
// outside texts are written as escapes.
QString einzeilig(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\n') r += QStringLiteral("\\n");
        else if (u == u'\r') r += QStringLiteral("\\r");
        else if (u == u'\t') r += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7F) r += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else r += c;
    }
    return r;
}

QString geschwaerzt(QString s) {
    static const QRegularExpression pwd(QStringLiteral("(pwd\\s*=)[^;\\s]*"), QRegularExpression::CaseInsensitiveOption);
    s.replace(pwd, QStringLiteral("\\1***"));
    for (const QString& g : std::as_const(geheimnisse)) s.replace(g, QStringLiteral("***"));
    return s;
}

void schreiben(QtMsgType typ, const QMessageLogContext& kontext, const QString& text) {
    const QString zeile = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) +
                          QLatin1String(stufe(typ)) + QStringLiteral(" [%1:%2] ").arg(::getpid()).arg(::syscall(SYS_gettid)) +
                          QLatin1String(kontext.category ? kontext.category : "default") + QStringLiteral(": ") +
                          einzeilig(geschwaerzt(text)) + QLatin1Char('\n');
    const QByteArray b = zeile.toUtf8();
    const char* p = b.constData();
    qsizetype rest = b.size();
    while (rest > 0) {
        const ssize_t n = ::write(datei, p, static_cast<size_t>(rest));
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a full disk: the program goes on without its log
        }
        p += n;
        rest -= n;
    }
    rotierenWennVoll();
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

QString beschreibung(const std::exception& e) {
    if (const auto* f = dynamic_cast<const platform::Error*>(&e))
        return QStringLiteral("Fehler %1: %2").arg(f->number()).arg(f->description());
    return QString::fromLocal8Bit(e.what());
}

// The text of the exception being handled, and whether it was to be expected.
std::pair<QString, bool> aktuelleAusnahme() {
    const std::exception_ptr p = std::current_exception();
    if (!p) return {QStringLiteral("(keine Ausnahme)"), false};
    try {
        std::rethrow_exception(p);
    } catch (const platform::Error& e) {
        return {beschreibung(e), true};
    } catch (const std::bad_alloc& e) {
        return {QStringLiteral("Speicher erschöpft (%1)").arg(QString::fromLocal8Bit(e.what())), false};
    } catch (const std::logic_error& e) {
        return {QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(e.what()), QLatin1String(typeid(e).name())),
                false};
    } catch (const std::bad_cast& e) {
        return {QString::fromLocal8Bit(e.what()), false};
    } catch (const std::bad_function_call& e) {
        return {QString::fromLocal8Bit(e.what()), false};
    } catch (const std::bad_optional_access& e) {
        return {QString::fromLocal8Bit(e.what()), false};
    } catch (const std::bad_variant_access& e) {
        return {QString::fromLocal8Bit(e.what()), false};
    } catch (const std::exception& e) {
        return {QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(e.what()), QLatin1String(typeid(e).name())),
                true};
    } catch (...) {
        return {QStringLiteral("unbekannte Ausnahme"), false};
    }
}

void melden(const QString& was, bool leise, const std::source_location& wo) {
    const auto [grund, erwartet] = aktuelleAusnahme();
    const QString ort = QStringLiteral("[%1:%2]").arg(QFileInfo(QString::fromUtf8(wo.file_name())).fileName()).arg(wo.line());
    if (!erwartet) qCWarning(belegariumLog).noquote() << was << "fehlgeschlagen:" << grund << ort;
    else if (leise) qCDebug(belegariumLog).noquote() << was << "fehlgeschlagen:" << grund << ort;
    else qCInfo(belegariumLog).noquote() << was << "fehlgeschlagen:" << grund << ort;
}

}  // namespace

QString protokollOrdner() {
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    const QString basis = !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(basis + QStringLiteral("/Belegarium"));
}

QString protokollEinrichten(const QString& programm) {
    std::lock_guard<std::mutex> l(sperre);
    if (datei >= 0) ::close(datei);
    datei = -1;
    const QString ordner = protokollOrdner();
    if (!ordnerAnlegen(ordner)) return {};
    pfad = QFile::encodeName(ordner + QLatin1Char('/') + programm + QStringLiteral(".log"));
    datei = oeffnen(pfad);
    if (datei < 0) return {};
    rotierenWennVoll();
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
}

void geheimnisMelden(const QString& geheimnis) {
    if (geheimnis.size() < 4) return;
    std::lock_guard<std::mutex> l(sperre);
    if (!geheimnisse.contains(geheimnis)) geheimnisse << geheimnis;
}

void verschluckt(const QString& was, std::source_location wo) { melden(was, false, wo); }
void verschluckt(const char* was, std::source_location wo) { melden(QString::fromUtf8(was), false, wo); }
void verschlucktLeise(const char* was, std::source_location wo) { melden(QString::fromUtf8(was), true, wo); }

}  // namespace platform::log
