// A mail read in a process of its own, for the tests of the memory bound:
// the peak resident memory (VmHWM) of a process that only reads the mail
// says what that read took. It reads the last mail of the inbox of the
// mail store at WURZEL and prints, each line flushed:
//   "ok <Betrefflänge> <Anlagen>"   the mail read
//   "fehler <n> <Text>"             the reader refused it with error n
//   "spitze <MB>"                   the process's peak at the end
//
//   mailkind WURZEL
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "platform/mailstore/MailStore.h"
#include "platform/text/Error.h"

namespace {

void sage(const QString& zeile) {
    std::fputs(zeile.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

long spitzeMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith("VmHWM:")) return z.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 2) return 2;
    try {
        const platform::mailstore::MailStore store(a[1]);
        const platform::mailstore::MailFolder inbox = store.GetDefaultFolder(platform::mailstore::olFolderInbox);
        const platform::mailstore::MailItem m = inbox.Item(inbox.Count());
        sage(QStringLiteral("ok %1 %2").arg(m.Subject.size()).arg(m.Attachments.size()));
    } catch (const platform::Error& e) {
        sage(QStringLiteral("fehler %1 %2").arg(e.number()).arg(e.description()));
    }
    sage(QStringLiteral("spitze %1").arg(spitzeMB()));
    return 0;
}
