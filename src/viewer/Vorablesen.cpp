#include "viewer/Vorablesen.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Tempdatei.h"
#include "platform/text/Error.h"

namespace viewer {

namespace {

// libtiff reads a little here and there; the part is read on in steps of
// this much, so that the database reads each page once.
constexpr qint64 kSchritt = 64 * 1024;

std::mutex pruefpunktSperre;
std::function<void()> pruefpunkt;

}  // namespace

namespace detail {
void setSatzleserPruefpunkt(std::function<void()> p) {
    std::lock_guard<std::mutex> l(pruefpunktSperre);
    pruefpunkt = std::move(p);
}
}  // namespace detail

std::unique_ptr<Vorablesung> Vorablesung::oeffnen(const archives::Archivort& ort, const QString& kennwort, long docId,
                                                  const QString& name, platform::dao::Database* db) {
    std::unique_ptr<Vorablesung> v(new Vorablesung);
    try {
        v->blob_ = archives::Erste_Datei_oeffnen(ort, kennwort, docId, db);
        const qint64 groesse = v->blob_.size();
        if (groesse < 8) return nullptr;
        // Its header tells; any other file is read whole at once.
        v->anfang_.resize(8);
        v->blob_.read(0, v->anfang_.data(), v->anfang_.size());
        if (platform::imaging::formatErkennen(v->anfang_) != platform::imaging::Dateiformat::Tiff) return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    Vorablesung* self = v.get();
    v->quelle_.name = name;
    v->quelle_.groesse = v->blob_.size();
    v->quelle_.lesen = [self](qint64 pos, char* ziel, qint64 n) {
        QByteArray& a = self->anfang_;
        const qint64 ende = pos + n;
        if (ende > a.size()) {
            const qint64 bis = std::min(self->quelle_.groesse, std::max(ende, qint64(a.size()) + kSchritt));
            const qint64 von = a.size();
            a.resize(bis);
            try {
                self->blob_.read(von, a.data() + von, bis - von);
            } catch (...) {
                a.resize(von);
                throw;
            }
        }
        std::memcpy(ziel, a.constData() + pos, size_t(n));
    };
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
                if (p) p();
            }
            Satzrest r;
            r.zeilen = archives::Dokumente_lesen(ort_, kennwort_, docId_);
            if (r.zeilen.isEmpty())
                throw platform::Error(platform::dao::err::NoCurrent,
                                      platform::dao::beschreibung(platform::dao::err::NoCurrent));
            const QByteArray& ganz = r.zeilen[0].bilder;
            r.geaendert = !ganz.startsWith(anfang);
            core::Tempdatei_anlegen(datei_, ganz);
            try {
                r.seiten = platform::imaging::seitenzahl(datei_);
            } catch (const std::exception&) {
                r.seiten = 1;  // a damaged file: its page says so when it is shown
            }
            if (r.seiten > 1 && !kopie_.isEmpty()) core::Tempkopie_anlegen(datei_, kopie_);
            if (r.geaendert)
                dateiDa_.set_exception(std::make_exception_ptr(platform::Error(
                    platform::dao::err::DataChanged, platform::dao::beschreibung(platform::dao::err::DataChanged))));
            else
                dateiDa_.set_value();
            gesetzt = true;
            return r;
        } catch (...) {
            if (!gesetzt) dateiDa_.set_exception(std::current_exception());
            throw;
        }
    });
    ergebnis_ = arbeit.get_future();
    faden_ = std::thread([this, arbeit = std::move(arbeit)]() mutable {
        arbeit();
        if (angekommen_) angekommen_();
    });
}

Satzleser::~Satzleser() {
    if (faden_.joinable()) faden_.join();
}

Satzrest Satzleser::abholen() {
    starten();
    if (!ergebnis_.valid())
        throw platform::Error(platform::dao::err::NoCurrent, platform::dao::beschreibung(platform::dao::err::NoCurrent));
    return ergebnis_.get();
}

}  // namespace viewer
