#pragma once
// One HTTP download of one URL into one local file, reported through the
// events Start, Progress and Finished, as the update window expects of it.
// Qt Network does the protocol; a proxy, when given, is an HTTP proxy.
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QNetworkAccessManager;

namespace platform::net {

struct Proxy {
    QString host;
    quint16 port = 80;
};

class clsDownload : public QObject {
    Q_OBJECT
public:
    explicit clsDownload(QObject* parent = nullptr);
    ~clsDownload() override;

    // Deletes the target, then starts the request (http or https); the
    // transfer runs through the event loop. False when it could not start:
    // fehlerNummer() and fehlerText() say why.
    bool DoDownload(const QString& url, const QString& lokaleDatei, const std::optional<Proxy>& proxy = {});
    // A PEM file of authorities an https server may be certified by, besides
    // the system's (a server with a certificate of its own). Read by DoDownload.
    void setZertifikat(const QString& pemDatei) { zertifikat_ = pemDatei; }
    // At most this many bytes of body (0: no bound, the default). A server
    // that announces more, or sends more, is refused: the transfer stops,
    // the target file is removed, and Finished comes with transportfehler()
    // saying so. Nothing past the bound is ever written.
    void setHoechstgroesse(qint64 bytes) { hoechst_ = bytes; }
    // Stops the transfer; no further event is raised.
    void AbortDownload();

    bool laeuft() const { return reply_ != nullptr; }
    // After Finished: the HTTP status (0 when no answer came), the length the
    // server announced (-1 when it announced none), the body bytes written,
    // and a transport failure (empty when the transfer itself went through).
    int status() const { return status_; }
    qint64 angekuendigt() const { return angekuendigt_; }
    qint64 geladen() const { return geladen_; }
    QString transportfehler() const { return transportfehler_; }
    long fehlerNummer() const { return fehlerNummer_; }
    QString fehlerText() const { return fehlerText_; }

    // Seconds without data after which a transfer gives up.
    static constexpr int kZeitlimit = 30;

signals:
    void Start();
    void Progress(qint32 BytesLoaded, qint32 FileSize);
    void Finished();

private:
    void datenDa();
    void fertig();
    // Past the bound: ends the transfer as refused.
    void zuGross();

    QNetworkAccessManager* netz_;
    QPointer<QNetworkReply> reply_;
    QString datei_;
    QString zertifikat_;
    bool gestartet_ = false;
    bool beendet_ = false;
    int status_ = 0;
    qint64 angekuendigt_ = -1;
    qint64 geladen_ = 0;
    QString transportfehler_;
    long fehlerNummer_ = 0;
    QString fehlerText_;
    bool schreibfehler_ = false;
    qint64 hoechst_ = 0;
};

}  // namespace platform::net
