#pragma once
// A guard for work that must not wait for good: ends the test program with
// a message when the guarded work has not ended within `sekunden` (a bound
// far above what the work takes, so that only a hang reaches it), instead of
// letting the whole run stand still.
#include <QDir>
#include <QFile>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace testhilfe {

class Wachhund {
public:
    Wachhund(std::string was, int sekunden)
        : was_(std::move(was)), faden_([this, sekunden] {
              std::unique_lock l(m_);
              if (!cv_.wait_for(l, std::chrono::seconds(sekunden), [this] { return fertig_; })) {
                  std::fprintf(stderr, "Wachhund: %s hängt nach %d s\n", was_.c_str(), sekunden);
                  std::_Exit(1);
              }
          }) {}
    ~Wachhund() {
        {
            std::lock_guard l(m_);
            fertig_ = true;
        }
        cv_.notify_all();
        faden_.join();
    }
    Wachhund(const Wachhund&) = delete;
    Wachhund& operator=(const Wachhund&) = delete;

private:
    std::string was_;
    std::mutex m_;
    std::condition_variable cv_;
    bool fertig_ = false;
    std::thread faden_;
};

// What another member of a shared folder's group can put beside the
// database `datei` under the engine's names: a FIFO named like a
// super-journal, and a super-journal that names a FIFO beside it.
inline void fifosAlsSuperjournaleLegen(const QString& datei) {
    const QString fifo = datei + QStringLiteral("-journal-fifo");
    ::mkfifo(QFile::encodeName(datei + QStringLiteral("-mj0F1F0F1F")).constData(), 0666);
    ::mkfifo(QFile::encodeName(fifo).constData(), 0666);
    QFile f(datei + QStringLiteral("-mj2A2A2A2A"));
    if (f.open(QIODevice::WriteOnly)) f.write(QFile::encodeName(fifo) + '\0');
}

}  // namespace testhilfe
