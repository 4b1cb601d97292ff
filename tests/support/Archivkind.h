#pragma once
// Starting the helper program archivkind (Archivkind.cpp) as a real child
// process and reading what it says, line by line.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/Geduld.h"

namespace testhilfe {

class Archivkind {
public:
    // `umgebung`: further variables, "NAME=wert" (see Archivkind.cpp).
    Archivkind(const QStringList& argumente, const QString& kennwort, const QStringList& umgebung = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ARCHIVKIND_KENNWORT"), kennwort);
        for (const QString& u : umgebung) env.insert(u.section(u'=', 0, 0), u.section(u'=', 1));
        p_.setProcessEnvironment(env);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(QStringLiteral(BELEGARIUM_ARCHIVKIND), argumente);
        EXPECT_TRUE(p_.waitForStarted(testhilfe::kLangeWarten)) << qPrintable(argumente.join(u' '));
    }
    ~Archivkind() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(testhilfe::kLangeWarten);
        }
    }
    Archivkind(const Archivkind&) = delete;
    Archivkind& operator=(const Archivkind&) = delete;

    // The first line said from now on that starts with `anfang`; empty after
    // `ms` or when the child ended without it. Without `ms` it waits as long
    // as the child lives, however slow a busy machine makes it (the test's
    // time-out ends a child that hangs).
    QString warteAuf(const QString& anfang, int ms = -1) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (gelesen_ < zeilen_.size()) {
                const QString z = zeilen_[gelesen_++];
                if (z.startsWith(anfang)) return z;
            }
            if (ms >= 0 && t.elapsed() > ms) return {};
            if (!lesen(ms < 0 ? 1000 : static_cast<int>(std::max<qint64>(1, ms - t.elapsed())))) {
                if (p_.state() == QProcess::NotRunning) {
                    lesen(0);
                    if (gelesen_ >= zeilen_.size()) return {};
                }
            }
        }
    }
    void schreibe(const QString& zeile) {
        p_.write((zeile + QLatin1Char('\n')).toUtf8());
        p_.waitForBytesWritten(testhilfe::kLangeWarten);
    }
    // Waits for the end (without `ms` as long as it takes); the exit code,
    // -1 after a crash or time-out.
    int ende(int ms = -1) {
        if (p_.state() != QProcess::NotRunning && !p_.waitForFinished(ms)) return -1;
        lesen(0);
        return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -1;
    }
    void toeten() {
        p_.kill();
        p_.waitForFinished(testhilfe::kLangeWarten);
    }
    // Everything said so far (with what is waiting in the pipe).
    QStringList zeilen() {
        lesen(0);
        return zeilen_;
    }
    // The DocIDs of the committed saves.
    QList<long> ids() {
        QList<long> r;
        for (const QString& z : zeilen())
            if (z.startsWith(QLatin1String("ok "))) r << z.mid(3).toLong();
        return r;
    }
    QStringList fehler() {
        QStringList r;
        for (const QString& z : zeilen())
            if (z.startsWith(QLatin1String("fehler "))) r << z;
        return r;
    }
    QProcess& prozess() { return p_; }

private:
    bool lesen(int ms) {
        bool neu = false;
        if (ms > 0 && p_.bytesAvailable() == 0 && p_.state() != QProcess::NotRunning) p_.waitForReadyRead(ms);
        rest_ += p_.readAllStandardOutput();
        for (qsizetype i; (i = rest_.indexOf('\n')) >= 0;) {
            zeilen_ << QString::fromUtf8(rest_.left(i));
            rest_.remove(0, i + 1);
            neu = true;
        }
        return neu;
    }

    QProcess p_;
    QByteArray rest_;
    QStringList zeilen_;
    qsizetype gelesen_ = 0;
};

}  // namespace testhilfe
