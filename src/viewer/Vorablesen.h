#pragma once
// A record's first page shown before its whole file is read. A multi-page
// TIFF holds its first page in its first part: that part is read straight
// from DATEN.DAT as far as the page needs, the page is shown, and the whole
// file is read and written into TEMP on a thread of its own. A JPEG and a
// PNG are decoded straight from DATEN.DAT in the same way, piece by piece,
// so that writing their file waits until they are on the screen. Nothing holds the
// database across the user's time: the piecewise read is closed before the
// window waits for input.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "archives/Archivformat.h"
#include "platform/dao/Dao.h"
#include "platform/imaging/Bilddatei.h"

namespace viewer {

class Vorablesung {
public:
    // Types whose file may be a TIFF (a scan filed as a container too), a
    // JPEG or a PNG; any other (a GIF, say) is read whole at once, with no
    // first look at its header.
    static bool infrage(const QString& dokTyp) {
        static const QStringList typen{QStringLiteral("TIF"), QStringLiteral("TIFF"), QStringLiteral("STP"),
                                       QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("JPE"),
                                       QStringLiteral("PNG")};
        return typen.contains(dokTyp, Qt::CaseInsensitive);
    }
    // The record's first stored file when it is a TIFF, a JPEG or a PNG
    // that is not interlaced (named `name` in messages); null when it is
    // none or cannot be read this way (the whole read then tells why). On
    // `db` when it is open.
    static std::unique_ptr<Vorablesung> oeffnen(const archives::Archivort& ort, const QString& kennwort, long docId,
                                                const QString& name, platform::dao::Database* db = nullptr);
    // Reads through the file's first part, which it keeps. A JPEG and a
    // PNG are read on a thread of their own ahead of the reads, so that
    // reading and decoding go on side by side; a TIFF's first page is read
    // as asked for.
    const platform::imaging::Bytequelle& quelle() const { return quelle_; }
    // The bytes read so far.
    QByteArray anfang() const;
    // The name the file goes by in messages.
    void benennen(const QString& name) { quelle_.name = name; }
    // Stops the reading ahead and closes the stored file.
    void schliessen();
    ~Vorablesung();

private:
    Vorablesung() = default;
    void vorauslesen();
    void lesen(qint64 pos, char* ziel, qint64 n);

    platform::dao::Blob blob_;
    platform::imaging::Bytequelle quelle_;
    std::unique_ptr<char[]> puffer_;  // the file's size, filled from its beginning
    qint64 groesse_ = 0;
    mutable std::mutex sperre_;
    std::condition_variable weiter_;
    qint64 gelesen_ = 0, wartetBis_ = 0;
    bool halt_ = false;
    std::exception_ptr fehler_;
    std::thread voraus_;
};

// The record's first file opened (a JPEG or PNG also read ahead) on a thread of
// its own while its window is being built, so that the two go on side by
// side; the window's load takes it when it shows that record.
class Vorabstart {
public:
    Vorabstart() = default;
    Vorabstart(const archives::Archivort& ort, const QString& kennwort, long docId);
    // What Vorablesung::oeffnen gave for the record (null: read whole);
    // nothing when it was started for another record or not at all.
    std::optional<std::unique_ptr<Vorablesung>> nehmen(const archives::Archivort& ort, const QString& kennwort,
                                                       long docId, const QString& name);

private:
    archives::Archivort ort_;
    QString kennwort_;
    long docId_ = 0;
    std::future<std::unique_ptr<Vorablesung>> ergebnis_;
};

// The record read whole on a connection of its own; what it found.
struct Satzrest {
    QList<archives::Dokumentzeile> zeilen;
    int seiten = 1;          // pages of the first row's file
    bool geaendert = false;  // the file no longer begins as the page shown was read
};

class Satzleser {
public:
    // A window that is not drawn (hidden, minimised) starts it after this.
    static constexpr int kSpaetestensMs = 100;
    // Once started, reads the record's rows, writes the first row's file to `datei` and,
    // when it holds several pages, to `kopie` as well (empty: none). Once
    // `datei` is complete `bereit()` is set, or carries 3197 when the file
    // no longer begins with `anfang` (another program stored the record
    // anew meanwhile) or the read's failure. `angekommen` is called on the
    // reading thread at the end.
    Satzleser(archives::Archivort ort, QString kennwort, long docId, QString datei, QString kopie,
              std::function<void()> angekommen);
    // What the page shown was read from; then the reading may start (on the
    // UI thread; once the page is on the screen, or when something waits).
    void vormerken(QByteArray anfang) {
        anfang_ = std::move(anfang);
        vorgemerkt_ = true;
    }
    void starten();
    ~Satzleser();  // waits for the end
    Satzleser(const Satzleser&) = delete;
    Satzleser& operator=(const Satzleser&) = delete;
    std::shared_future<void> bereit() const { return bereit_; }
    // Starts it if need be and waits for the end; the result, or the read's
    // failure thrown.
    Satzrest abholen();

private:
    archives::Archivort ort_;
    QString kennwort_, datei_, kopie_;
    long docId_;
    std::function<void()> angekommen_;
    QByteArray anfang_;
    bool vorgemerkt_ = false;
    std::promise<void> dateiDa_;
    std::shared_future<void> bereit_;
    std::future<Satzrest> ergebnis_;
    std::thread faden_;
};

// What a window hands its reader: when the reader is done, the window's
// satzAbwarten() on the UI thread, if the window is still there.
template <class Fenster>
std::function<void()> satzAbwartenMelden(Fenster* fenster) {
    return [ziel = QPointer<Fenster>(fenster)] {
        QMetaObject::invokeMethod(
            qApp,
            [ziel] {
                if (ziel) ziel->satzAbwarten();
            },
            Qt::QueuedConnection);
    };
}

// For the picture control: starts the reader once its page is on the
// screen, unless the window has dropped it meanwhile.
inline std::function<void()> satzleserStarten(const std::shared_ptr<Satzleser>& leser) {
    return [schwach = std::weak_ptr<Satzleser>(leser)] {
        if (const auto l = schwach.lock()) l->starten();
    };
}

namespace detail {
// Tests: called on the reading thread before the record is read whole.
void setSatzleserPruefpunkt(std::function<void()> p);
}  // namespace detail

}  // namespace viewer
