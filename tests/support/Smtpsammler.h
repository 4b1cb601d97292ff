#pragma once
// A real SMTP server for the tests (aiosmtpd, tests/support/smtp_sammler.py)
// that keeps every message it takes in a folder, and a reader that parses a
// received message with Python's email package.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "support/Geduld.h"

namespace testhilfe {

inline QString supportDatei(const QString& name) { return QStringLiteral(BELEGARIUM_TEST_SUPPORT "/") + name; }

// A self-signed certificate for 127.0.0.1 in `ordner`: cert.pem, key.pem.
inline void zertifikatAnlegen(const QString& ordner) {
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), ordner + QStringLiteral("/key.pem"),
             QStringLiteral("-out"), ordner + QStringLiteral("/cert.pem"), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
    ASSERT_TRUE(p.waitForFinished(testhilfe::kLangeWarten));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

class Smtpsammler {
public:
    struct Optionen {
        QString starttls;  // folder with cert.pem and key.pem
        QString smtps;
        QString auth;  // "user:password"
    };

    explicit Smtpsammler(const Optionen& o = {}) {
        QStringList args{supportDatei(QStringLiteral("smtp_sammler.py")), ordner_.path()};
        if (!o.starttls.isEmpty())
            args << QStringLiteral("--starttls") << o.starttls + QStringLiteral("/cert.pem")
                 << o.starttls + QStringLiteral("/key.pem");
        if (!o.smtps.isEmpty())
            args << QStringLiteral("--smtps") << o.smtps + QStringLiteral("/cert.pem")
                 << o.smtps + QStringLiteral("/key.pem");
        if (!o.auth.isEmpty()) args << QStringLiteral("--auth") << o.auth;
        proc_.start(QStringLiteral("/usr/bin/python3"), args);
        EXPECT_TRUE(proc_.waitForStarted(testhilfe::kLangeWarten));
        // As long as the server takes to start on a busy machine.
        while (!proc_.canReadLine() && proc_.state() == QProcess::Running) proc_.waitForReadyRead(200);
        const QByteArray zeile = proc_.readLine().trimmed();
        EXPECT_TRUE(zeile.startsWith("PORT ")) << zeile.toStdString() << proc_.readAllStandardError().toStdString();
        port_ = zeile.mid(5).toInt();
    }
    ~Smtpsammler() {
        proc_.kill();
        proc_.waitForFinished(testhilfe::kLangeWarten);
    }
    Smtpsammler(const Smtpsammler&) = delete;
    Smtpsammler& operator=(const Smtpsammler&) = delete;

    int port() const { return port_; }
    QString ordner() const { return ordner_.path(); }
    int anzahl() const {
        return static_cast<int>(QDir(ordner_.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
    }
    // Waits until `n` messages are there (the server writes them after its
    // 250): as long as that takes, or at most `ms` to show that none comes.
    bool warten(int n, int ms = -1) const {
        QElapsedTimer t;
        t.start();
        while (anzahl() < n && (ms < 0 || t.elapsed() < ms)) QThread::msleep(20);
        return anzahl() >= n;
    }
    // Message i (from 1) as the email package reads it, with the envelope
    // under "envelope".
    QJsonObject mail(int i) const {
        const QString stamm = ordner_.filePath(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {supportDatei(QStringLiteral("mail_lesen.py")), stamm + QStringLiteral(".eml")});
        EXPECT_TRUE(p.waitForFinished(testhilfe::kLangeWarten));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QFile env(stamm + QStringLiteral(".json"));
        if (env.open(QIODevice::ReadOnly))
            o.insert(QStringLiteral("envelope"), QJsonDocument::fromJson(env.readAll()).object());
        return o;
    }

private:
    QTemporaryDir ordner_;
    QProcess proc_;
    int port_ = 0;
};

// name -> bytes of the attachments of a parsed message, in order.
inline QList<QPair<QString, QByteArray>> anhaenge(const QJsonObject& mail) {
    QList<QPair<QString, QByteArray>> r;
    for (const QJsonValue& v : mail.value(QStringLiteral("anhaenge")).toArray()) {
        const QJsonObject a = v.toObject();
        r.append({a.value(QStringLiteral("name")).toString(),
                  QByteArray::fromBase64(a.value(QStringLiteral("inhalt")).toString().toLatin1())});
    }
    return r;
}

}  // namespace testhilfe
