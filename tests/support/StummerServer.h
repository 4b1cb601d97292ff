#pragma once
// A server that takes the connection and never says a word, with a watch on
// the long-work dialog of the send: once the work holds the connection, the
// UI's timer has to tick a number of times before "Abbrechen" is clicked.
// The ticks come only while the UI answers, and the work cannot end before
// the click (the server never lets it), so neither depends on the machine's
// speed.
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/ui/LangeArbeit.h"

namespace testhilfe {

class StummerServer {
public:
    StummerServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        // Taken and kept open: the peer waits for a greeting that never comes.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (server_.nextPendingConnection()) ++verbindungen_;
        });
        QObject::connect(&uhr_, &QTimer::timeout, [this] { takt(); });
    }
    StummerServer(const StummerServer&) = delete;
    StummerServer& operator=(const StummerServer&) = delete;

    int port() const { return server_.serverPort(); }
    int verbindungen() const { return verbindungen_; }

    // From now on: once a long work runs and the connection is held, `takte`
    // ticks of the UI, then a click on the dialog's "Abbrechen".
    void abbrechenNach(int takte) {
        soll_ = takte;
        takte_ = 0;
        geklickt_ = false;
        uhr_.start(20);
    }
    // Ticks counted while the work held the connection.
    int takte() const { return takte_; }
    bool geklickt() const { return geklickt_; }

private:
    void takt() {
        if (!platform::ui::langeArbeitLaeuft() || verbindungen_ == 0) return;
        if (++takte_ < soll_) return;
        uhr_.stop();
        QWidget* d = platform::ui::langeArbeitDialog();
        auto* knopf = d ? d->findChild<QPushButton*>(QStringLiteral("Abbrechen")) : nullptr;
        if (!knopf) {
            ADD_FAILURE() << "kein Dialog mit Abbrechen, während die Arbeit läuft";
            return;
        }
        geklickt_ = true;
        knopf->click();
    }

    QTcpServer server_;
    QTimer uhr_;
    int verbindungen_ = 0;
    int soll_ = 0;
    int takte_ = 0;
    bool geklickt_ = false;
};

}  // namespace testhilfe
