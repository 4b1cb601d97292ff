/*
 * Reads a record's first file in pieces, so that decoding can begin before all of it has arrived,
 * and fetches the complete rows on another thread. Vorabstart opens a Vorablesung in the
 * background and nehmen hands it over if the record still matches. Its lesen serves the decoder
 * from a buffer that a reading thread fills or, for a TIFF, lesen itself. Satzleser then reads the
 * whole record, checks it against the beginning it was given and writes the temporary file.
 */
#include "viewer/Vorablesen.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Tempdatei.h"
#include "platform/text/Error.h"

namespace viewer {

namespace {

// The part is read on in steps of this much (libtiff reads a little here
// and there), so that the database reads each page once.
constexpr qint64 kSchritt = 64 * 1024;

// Guards pruefpunkt, which is set by one thread and fetched by a Satzleser's worker.
std::mutex pruefpunktSperre;
std::function<void()> pruefpunkt;

}  // namespace

namespace detail {
void setSatzleserPruefpunkt(std::function<void()> p) {
    std::lock_guard<std::mutex> l(pruefpunktSperre);
    pruefpunkt = std::move(p);
}
}  // namespace detail

// Null covers every case for the whole read: a failed open, fewer than 8 bytes, or a header that
// does not allow reading in pieces.
std::unique_ptr<Vorablesung> Vorablesung::oeffnen(const archives::Archivort& ort, const QString& kennwort, long docId,
                                                  const QString& name, platform::dao::Database* db) {
    std::unique_ptr<Vorablesung> v(new Vorablesung);
    platform::imaging::Dateiformat format = platform::imaging::Dateiformat::Unbekannt;
    try {
        v->blob_ = archives::Erste_Datei_oeffnen(ort, kennwort, docId, db);
        const qint64 groesse = v->blob_.size();
        if (groesse < 8) return nullptr;
        // Its header tells; any other file is read whole at once.
        // Pages are touched only as they are read.
        v->puffer_ = std::make_unique_for_overwrite<char[]>(size_t(groesse));
        v->groesse_ = groesse;
        const qint64 kopf = std::min<qint64>(groesse, platform::imaging::kKopfFuerStueckweise);
        v->blob_.read(0, v->puffer_.get(), kopf);
        v->gelesen_ = kopf;
        // fromRawData makes no copy, so this array is valid only while puffer_ lives.
        const QByteArray anfang = QByteArray::fromRawData(v->puffer_.get(), qsizetype(kopf));
        if (!platform::imaging::stueckweiseLesbar(anfang)) return nullptr;
        format = platform::imaging::formatErkennen(anfang);
    } catch (const std::exception&) {
        return nullptr;
    }
    // The source and the thread keep this raw pointer. The object stays at its address while the
    // unique_ptr is moved, but quelle_.lesen must not be called after its end. The thread starts
    // last, when the fields it reads are set.
    Vorablesung* self = v.get();
    v->quelle_.name = name;
    v->quelle_.groesse = v->groesse_;
    v->quelle_.lesen = [self](qint64 pos, char* ziel, qint64 n) { self->lesen(pos, ziel, n); };
    // A JPEG and a PNG are decoded from their first byte to their last,
    // while they are read.
    if (format != platform::imaging::Dateiformat::Tiff) v->voraus_ = std::thread([self] { self->vorauslesen(); });
    return v;
}

void Vorablesung::vorauslesen() {
    // With 4096 of 150000 bytes read, the steps end at 69632, 135168 and 150000.
    for (qint64 von = gelesen_; von < groesse_;) {
        const qint64 bis = std::min(groesse_, von + kSchritt);
        try {
            // Only this thread writes, and only beyond what was read.
            blob_.read(von, puffer_.get() + von, bis - von);
        } catch (...) {
            // An exception must not leave the thread function, so it is kept for lesen, which
            // rethrows it if the bytes asked for never came.
            std::lock_guard<std::mutex> l(sperre_);
            fehler_ = std::current_exception();
            weiter_.notify_all();
            return;
        }
        std::lock_guard<std::mutex> l(sperre_);
        // Raised only after the bytes are in the buffer, and under the lock: whatever lies below
        // gelesen_ is complete and not written again.
        gelesen_ = von = bis;
        // The reader is woken once what it waits for is there.
        if (wartetBis_ > 0 && gelesen_ >= wartetBis_) weiter_.notify_all();
        // Checked after each step, so schliessen waits for one read of at most 64 KB.
        if (halt_) return;
    }
}

void Vorablesung::lesen(qint64 pos, char* ziel, qint64 n) {
    if (n <= 0) return;
    const qint64 ende = pos + n;
    if (pos < 0 || ende > groesse_)
        throw platform::Error(platform::dao::err::InvalidArgument,
                              platform::dao::beschreibung(platform::dao::err::InvalidArgument));
    // Joinable means a reading thread was started. Without one, gelesen_ is changed below without
    // the lock, so calls must not overlap.
    if (!voraus_.joinable()) {
        // Read here, on in steps, as far as asked for: a TIFF's first page
        // needs its directory, which a file written page by page has after
        // the page's strips.
        if (ende > gelesen_) {
            // With 4096 bytes read, a request ending at 5000 reads on to 69632, one ending at
            // 200000 reads exactly to there; the file's size limits both.
            const qint64 bis = std::min(groesse_, std::max(ende, gelesen_ + kSchritt));
            blob_.read(gelesen_, puffer_.get() + gelesen_, bis - gelesen_);
            gelesen_ = bis;
        }
    } else {
        std::unique_lock<std::mutex> l(sperre_);
        // There is one field for the awaited end, so only one reader may wait at a time.
        wartetBis_ = ende;
        weiter_.wait(l, [&] { return gelesen_ >= ende || fehler_ || halt_; });
        wartetBis_ = 0;
        // Bytes that did arrive are served even after an error or a halt.
        if (gelesen_ < ende) {
            if (fehler_) std::rethrow_exception(fehler_);
            throw platform::Error(platform::dao::err::ObjectInvalid,
                                  platform::dao::beschreibung(platform::dao::err::ObjectInvalid));
        }
    }
    // The copy needs no lock, since the reading thread writes only beyond gelesen_.
    std::memcpy(ziel, puffer_.get() + pos, size_t(n));
}

QByteArray Vorablesung::anfang() const {
    std::lock_guard<std::mutex> l(sperre_);
    return QByteArray(puffer_.get(), qsizetype(gelesen_));
}

// The halt is set under the lock so that a waiting lesen cannot miss it. The join comes before the
// close because the thread reads from blob_, and a std::thread destroyed while joinable would end
// the program.
void Vorablesung::schliessen() {
    {
        std::lock_guard<std::mutex> l(sperre_);
        halt_ = true;
        weiter_.notify_all();
    }
    if (voraus_.joinable()) voraus_.join();
    blob_.close();
}

Vorablesung::~Vorablesung() { schliessen(); }

Vorabstart::Vorabstart(const archives::Archivort& ort, const QString& kennwort, long docId)
    : ort_(ort), kennwort_(kennwort), docId_(docId) {
    // The task holds copies and does not touch this object. A future from std::async waits in its
    // destructor, so dropping an unused Vorabstart blocks until the opening is done.
    ergebnis_ = std::async(std::launch::async,
                           [ort, kennwort, docId] { return Vorablesung::oeffnen(ort, kennwort, docId, QString()); });
}

// nullopt means there is no result for this record; a null pointer inside the optional means
// opening was tried and gave nothing. get() waits for the opening and empties the future, so a
// second call gets nullopt.
std::optional<std::unique_ptr<Vorablesung>> Vorabstart::nehmen(const archives::Archivort& ort, const QString& kennwort,
                                                               long docId, const QString& name) {
    if (!ergebnis_.valid()) return std::nullopt;
    // Opening catches its failures: the whole read tells them.
    std::unique_ptr<Vorablesung> v = ergebnis_.get();
    if (docId != docId_ || kennwort != kennwort_ || ort.dbDatei != ort_.dbDatei || ort.dbName != ort_.dbName ||
        ort.datenbanktyp != ort_.datenbanktyp || ort.schreibgeschuetzt != ort_.schreibgeschuetzt)
        return std::nullopt;
    if (v) v->benennen(name);
    return v;
}

Satzleser::Satzleser(archives::Archivort ort, QString kennwort, long docId, QString datei, QString kopie,
                     std::function<void()> angekommen)
    : ort_(std::move(ort)),
      kennwort_(std::move(kennwort)),
      datei_(std::move(datei)),
      kopie_(std::move(kopie)),
      docId_(docId),
      angekommen_(std::move(angekommen)),
      bereit_(dateiDa_.get_future().share()) {}

// Runs at most once: faden_ stays joinable after abholen has emptied ergebnis_. The worker answers
// twice, through dateiDa_ when the file is ready and through ergebnis_ with the rows.
void Satzleser::starten() {
    if (!vorgemerkt_ || faden_.joinable() || ergebnis_.valid()) return;
    std::packaged_task<Satzrest()> arbeit([this, anfang = anfang_]() {
        bool gesetzt = false;
        try {
            {
                std::function<void()> p;
                {
                    std::lock_guard<std::mutex> l(pruefpunktSperre);
                    p = pruefpunkt;
                }
                // Called outside the lock, so a hook that blocks does not hold up
                // setSatzleserPruefpunkt.
                if (p) p();
            }
            Satzrest r;
            r.zeilen = archives::Dokumente_lesen(ort_, kennwort_, docId_);
            if (r.zeilen.isEmpty())
                throw platform::Error(platform::dao::err::NoCurrent,
                                      platform::dao::beschreibung(platform::dao::err::NoCurrent));
            const QByteArray& ganz = r.zeilen[0].bilder;
            // An empty beginning matches any file and so never counts as changed.
            r.geaendert = !ganz.startsWith(anfang);
            core::Tempdatei_anlegen(datei_, ganz);
            try {
                r.seiten = platform::imaging::seitenzahl(datei_);
            } catch (const std::exception&) {
                r.seiten = 1;  // a damaged file: its page says so when it is shown
            }
            if (r.seiten > 1 && !kopie_.isEmpty()) core::Tempkopie_anlegen(datei_, kopie_);
            // A changed file fails only the wait for dateiDa_; the rows still come through
            // ergebnis_ with geaendert set. The promise is settled after file, page count and
            // copy, so whoever waits finds them done.
            if (r.geaendert)
                dateiDa_.set_exception(std::make_exception_ptr(platform::Error(
                    platform::dao::err::DataChanged, platform::dao::beschreibung(platform::dao::err::DataChanged))));
            else
                dateiDa_.set_value();
            gesetzt = true;
            return r;
        } catch (...) {
            // Setting a promise twice would throw, hence gesetzt. The rethrow ends up in
            // ergebnis_, where abholen meets it.
            if (!gesetzt) dateiDa_.set_exception(std::current_exception());
            throw;
        }
    });
    ergebnis_ = arbeit.get_future();
    // The callback runs on this worker thread, after the result is set and also after a failure,
    // since the packaged task catches it.
    faden_ = std::thread([this, arbeit = std::move(arbeit)]() mutable {
        arbeit();
        if (angekommen_) angekommen_();
    });
}

Satzleser::~Satzleser() {
    // The worker uses this object's members, so it must end before they do.
    if (faden_.joinable()) faden_.join();
}

// Starts the reading if need be, blocks until it is done and rethrows its failure. An invalid
// future means nothing was marked for reading or the result was already fetched.
Satzrest Satzleser::abholen() {
    starten();
    if (!ergebnis_.valid())
        throw platform::Error(platform::dao::err::NoCurrent,
                              platform::dao::beschreibung(platform::dao::err::NoCurrent));
    return ergebnis_.get();
}

}  // namespace viewer
