/*
 * Fetches one web address into one local file without blocking. DoDownload checks its input,
 * resets the result fields and sends the request; from then on the reply's signals drive datenDa,
 * which appends body data to the target, and fertig, which settles the result and raises Finished.
 * A non-null reply_ means a transfer is running. Slots called from an event may end it, so the
 * handlers test reply_ before using it.
 */
#include "platform/net/Download.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <limits>

namespace platform::net {

namespace {

// Caps instead of wrapping: 3000000000 bytes are reported as 2147483647.
qint32 zahl32(qint64 v) { return static_cast<qint32>(std::min<qint64>(v, std::numeric_limits<qint32>::max())); }

// A German word for what went wrong on the way.
QString transporttext(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("Die Verbindung wurde abgelehnt.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Der Server hat die Verbindung vorzeitig beendet.");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("Der Server wurde nicht gefunden.");
    case QNetworkReply::TimeoutError:
    // The transfer timeout set in DoDownload ends a reply with this code. AbortDownload
    // disconnects first, so its own cancellation does not arrive here.
    case QNetworkReply::OperationCanceledError: return QStringLiteral("Der Server antwortet nicht.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return QStringLiteral("Der Proxy-Server ist nicht erreichbar.");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Der Proxy-Server verlangt eine Anmeldung.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral(
            "Die verschlüsselte Verbindung ist fehlgeschlagen: das Zertifikat des Servers ist nicht "
            "vertrauenswürdig.");
    default: return QStringLiteral("Die Übertragung ist fehlgeschlagen (Netzwerkfehler %1).").arg(int(e));
    }
}

}  // namespace

clsDownload::clsDownload(QObject* parent) : QObject(parent), netz_(new QNetworkAccessManager(this)) {}

clsDownload::~clsDownload() { AbortDownload(); }

// A transfer still running is stopped without an event. The old target is removed only after the
// address and certificate file have passed, so a refusal for either leaves it in place. When this
// returns false, no Finished follows.
bool clsDownload::DoDownload(const QString& url, const QString& lokaleDatei, const std::optional<Proxy>& proxy) {
    AbortDownload();
    fehlerNummer_ = 0;
    fehlerText_.clear();
    // A URL without a scheme is a host on the web; one without a path asks for "/".
    QUrl u = QUrl::fromUserInput(url);
    if (u.path().isEmpty()) u.setPath(QStringLiteral("/"));
    const QString schema = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (schema != QLatin1String("http") && schema != QLatin1String("https"))) {
        fehlerNummer_ = 5;
        fehlerText_ = QStringLiteral("Ungültige Adresse: ") + url;
        return false;
    }
    QList<QSslCertificate> eigene;
    if (schema == QLatin1String("https") && !zertifikat_.isEmpty()) {
        eigene = QSslCertificate::fromPath(zertifikat_, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (eigene.isEmpty()) {
            fehlerNummer_ = 53;
            fehlerText_ = QStringLiteral("Die Zertifikatsdatei %1 kann nicht gelesen werden.").arg(zertifikat_);
            return false;
        }
    }
    // datenDa appends, so a leftover file would end up in front of the new data. The target is
    // created with the first block; an empty body leaves no file.
    if (QFile::exists(lokaleDatei) && !QFile::remove(lokaleDatei)) {
        fehlerNummer_ = 75;
        fehlerText_ = QStringLiteral("Die Datei %1 kann nicht ersetzt werden.").arg(lokaleDatei);
        return false;
    }
    datei_ = lokaleDatei;
    gestartet_ = beendet_ = schreibfehler_ = false;
    status_ = 0;
    angekuendigt_ = -1;
    geladen_ = 0;
    transportfehler_.clear();

    // Without a proxy argument the connection is direct; proxy settings of the system or the
    // application are not consulted.
    netz_->setProxy(proxy ? QNetworkProxy(QNetworkProxy::HttpProxy, proxy->host, proxy->port)
                          : QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest req(u);
    req.setRawHeader("Accept", "*/*");
    req.setRawHeader("Connection", "close");
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setTransferTimeout(kZeitlimit * 1000);
    if (schema == QLatin1String("https")) {
        // The system's authorities, and the installation's own where named.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!eigene.isEmpty()) tls.addCaCertificates(eigene);
        req.setSslConfiguration(tls);
    }
    reply_ = netz_->get(req);
    connect(reply_, &QNetworkReply::requestSent, this, [this] {
        if (gestartet_) return;
        gestartet_ = true;
        emit Start();
    });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        status_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant laenge = reply_->header(QNetworkRequest::ContentLengthHeader);
        angekuendigt_ = laenge.isValid() ? laenge.toLongLong() : -1;
        if (hoechst_ > 0 && angekuendigt_ > hoechst_) zuGross();
    });
    connect(reply_, &QNetworkReply::readyRead, this, &clsDownload::datenDa);
    connect(reply_, &QNetworkReply::finished, this, &clsDownload::fertig);
    return true;
}

void clsDownload::datenDa() {
    if (!reply_) return;
    // Never more than the bound is taken from the reply, let alone written.
    const qint64 rest = hoechst_ > 0 ? hoechst_ - geladen_ : std::numeric_limits<qint64>::max();
    const QByteArray block = reply_->read(std::min<qint64>(std::max<qint64>(rest, 0) + 1, reply_->bytesAvailable()));
    if (block.isEmpty()) return;
    // With a bound of 100 and 90 bytes loaded, `rest` is 10 and up to 11 bytes are read. The
    // eleventh serves only to show that the body is too long; the block is then dropped unwritten.
    if (block.size() > rest) return zuGross();
    // Opened, appended to and closed for every block.
    QFile f(datei_);
    // A failed write does not stop the transfer; fertig turns the flag into transportfehler_.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(block) != block.size()) schreibfehler_ = true;
    f.close();
    geladen_ += block.size();
    emit Progress(zahl32(geladen_), zahl32(std::max<qint64>(angekuendigt_, 0)));
}

void clsDownload::fertig() {
    if (!reply_ || beendet_) return;
    // Takes what is left in the reply before it is let go. This can reach zuGross, which has then
    // already raised Finished, or a Progress slot can abort.
    datenDa();
    if (!reply_) return;  // refused meanwhile
    status_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 404 arrives with status 404 and ContentNotFoundError, so transportfehler_ stays empty; a
    // refused connection has status 0 and gets its text.
    const QNetworkReply::NetworkError e = reply_->error();
    // An HTTP error status is no transport failure: the status tells it.
    if (e != QNetworkReply::NoError &&
        !(status_ != 0 && e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownServerError))
        transportfehler_ = transporttext(e);
    if (schreibfehler_) transportfehler_ = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(datei_);
    beendet_ = true;
    // Deleted later because this runs inside the reply's own signal. All fields are settled before
    // Finished, so a slot may read them or start the next download.
    reply_->deleteLater();
    reply_ = nullptr;
    emit Finished();
}

// AbortDownload cuts the reply's signals, so fertig will not run and Finished has to be raised
// here. Blocks within the bound may already be on disk, hence the removal.
void clsDownload::zuGross() {
    AbortDownload();
    QFile::remove(datei_);
    transportfehler_ =
        QStringLiteral("Die Antwort des Servers ist größer als erlaubt (höchstens %1 Bytes).").arg(hoechst_);
    beendet_ = true;
    emit Finished();
}

void clsDownload::AbortDownload() {
    if (!reply_) return;
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    // abort() emits finished at once; without disconnecting first, a stopped transfer would still
    // reach fertig.
    r->disconnect(this);
    r->abort();
    r->deleteLater();
}

}  // namespace platform::net
