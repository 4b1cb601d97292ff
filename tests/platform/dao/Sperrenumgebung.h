// Child processes and the fixture for the tests of locks across processes
// and of the files beside a database.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "DaoFixture.h"
#include "support/TestSupport.h"

namespace sperrtest {

using namespace platform::dao;
using daotest::fehlerNummer;
using daotest::kKennwort;

// A child process that runs `arbeit` and talks with the test line by line.
class Kind {
public:
    // The constructor forks at once, so `arbeit` runs in the child with a copy of the test's
    // memory. Each side closes the pipe ends it does not use; if the test kept the writing end of
    // `von_` open, naechste() would never see the child's end as end of file.
    explicit Kind(const std::function<int(Kind&)>& arbeit) {
        EXPECT_EQ(::pipe(zu_), 0);
        EXPECT_EQ(::pipe(von_), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(zu_[1]);
            ::close(von_[0]);
            // Stays 3 when `arbeit` throws, so an escaped exception shows in ende() as an exit
            // code.
            int rc = 3;
            try {
                rc = arbeit(*this);
            } catch (const platform::Error& e) {
                // The error travels as an ordinary line, so a test waiting in naechste() gets its
                // number and text instead of just a closed pipe.
                sage("fehler " + std::to_string(e.number()) + " " + e.description().toStdString());
            } catch (...) {}
            // Leaves without running the exit handlers, static destructors and stdio buffers
            // inherited from the test process. The locals of `arbeit` are already destroyed by
            // then, the destructor of this object does not run.
            std::_Exit(rc);
        }
        ::close(zu_[0]);
        ::close(von_[1]);
    }
    ~Kind() {
        // The check for a positive pid matters: after a failed fork `pid_` is -1, and kill() would
        // then signal every process the user may reach. A child already reaped by ende() is
        // skipped, as its pid may belong to another process.
        if (pid_ > 0 && !beendet_) {
            ::kill(pid_, SIGKILL);
            ende();
        }
        ::close(zu_[1]);
        ::close(von_[0]);
    }
    Kind(const Kind&) = delete;
    Kind& operator=(const Kind&) = delete;

    // In the child.
    void sage(const std::string& zeile) {
        const std::string z = zeile + "\n";
        (void)!::write(von_[1], z.data(), z.size());
    }
    std::string hoere() { return zeileVon(zu_[0], -1); }
    int eingang() const { return zu_[0]; }
    pid_t pid() const { return pid_; }

    // In the test: the next line, empty after `ms` or at the child's end.
    std::string naechste(int ms = 30000) { return zeileVon(von_[0], ms); }
    void schreibe(const std::string& zeile) {
        const std::string z = zeile + "\n";
        (void)!::write(zu_[1], z.data(), z.size());
    }
    // Blocks until the child ends, without a time limit. A child killed by a signal gives -1, and
    // so does a second call, since there is nothing left to wait for.
    int ende() {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        beendet_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Takes one line from `rest_` and reads more only when no full line is there. A read may bring
    // "a\nb": "a" is returned and "b" waits for the next call. After a timeout a partial line also
    // stays in `rest_`. The limit `ms` starts again with each read.
    std::string zeileVon(int fd, int ms) {
        for (;;) {
            const auto i = rest_.find('\n');
            if (i != std::string::npos) {
                std::string z = rest_.substr(0, i);
                rest_.erase(0, i + 1);
                return z;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) return {};
            char b[256];
            const ssize_t n = ::read(fd, b, sizeof b);
            if (n <= 0) return {};
            rest_.append(b, size_t(n));
        }
    }

    int zu_[2]{-1, -1}, von_[2]{-1, -1};
    pid_t pid_ = -1;
    bool beendet_ = false;
    std::string rest_;
};

// Without QDir::Hidden, names with a leading dot are not counted, and so neither is seitendatei().
inline int eintraegeIn(const char* ordner) {
    return static_cast<int>(
        QDir(QString::fromLatin1(ordner)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Uses lstat, so a symbolic link is judged itself and not its target. The mask drops the file
// type: 0100640 becomes 0640.
inline mode_t modusVon(const QString& pfad) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(pfad).constData(), &st), 0) << qPrintable(pfad);
    return st.st_mode & 07777;
}

class DaoSperren : public ::testing::Test {
protected:
    void SetUp() override {
        datei_ = dir_.filePath(QStringLiteral("ARCHIV.mdb"));
        Database db = createDatabase(datei_, kKennwort);
        daotest::tabelleMitNamen(db, QStringLiteral("Archivdaten"), {QStringLiteral("erster")});
    }
    // These settings and hooks outlive the fixture, so they are put back here for the next test in
    // the same process.
    void TearDown() override {
        setBusyTimeout(3000);
        setWarteschlangenzeit(30000);
        setWartehoechstzeit(300000);
        detail::setKompaktierpruefpunkt({});
        detail::setAnstellpruefpunkt({});
    }
    QString seitendatei() const { return dir_.filePath(QStringLiteral(".ARCHIV.mdb-sperre")); }
    // A writer that holds its turn until told to go on; with `nochmal` it
    // writes again at once after its commit, as a desk filing one document
    // after the other does.
    std::unique_ptr<Kind> halter(bool nochmal = false) {
        const QString datei = datei_;
        auto k = std::make_unique<Kind>([datei, nochmal](Kind& ich) {
            Database db = openDatabase(datei, kKennwort);
            db.beginTrans();
            db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('halter')"));
            ich.sage("mitten");
            ich.hoere();
            db.commitTrans();
            if (nochmal) {
                db.beginTrans();
                db.execute(QStringLiteral("INSERT INTO Archivdaten (Name) VALUES ('nochmal')"));
                db.commitTrans();
            }
            return 0;
        });
        // Returns only once the insert is done and the transaction is open, so the caller can
        // count on the lock being held. Any line through schreibe() lets the child go on to its
        // commit.
        EXPECT_EQ(k->naechste(), "mitten");
        return k;
    }
    QStringList namen() const {
        return daotest::column(openDatabase(datei_, kKennwort).openRecordset(QStringLiteral("Archivdaten")),
                               QStringLiteral("Name"));
    }

    QTemporaryDir dir_;
    QString datei_;
};

}  // namespace sperrtest
