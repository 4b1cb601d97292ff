/*
 * Talks to the desktop's PulseAudio server through a loop thread and turns its asynchronous
 * answers into blocking calls. A query takes the loop lock, starts an operation and sleeps in
 * wartenBis until a callback signals or time runs out. verbinden comes first, then ausgangOeffnen,
 * then zeilenLesen, which builds the row table that lautstaerkeSetzen, stummSetzen and pegel
 * address by position. Peak streams keep writing into that table until the rows are read again or
 * schliessen tears everything down.
 */
#include "platform/media/Mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <pulse/pulseaudio.h>
#include <vector>

namespace platform::media {

namespace {

// PA_VOLUME_NORM (65536) is 100 %, so 32768 gives 32767.5 and rounds to 32768. Volumes amplified
// beyond 100 % are reported as 65535.
uint32_t alsWert(pa_volume_t v) {
    const double w = std::round(static_cast<double>(v) * 65535.0 / PA_VOLUME_NORM);
    return static_cast<uint32_t>(std::clamp(w, 0.0, 65535.0));
}

// The inverse of alsWert, rounded so that values survive the trip: 32768 becomes 32769 here and
// reads back as 32768. Anything above 65535 is cut to 100 %.
pa_volume_t alsVolume(uint32_t w) {
    return static_cast<pa_volume_t>(
        std::lround(static_cast<double>(std::min<uint32_t>(w, 65535)) * PA_VOLUME_NORM / 65535.0));
}

}  // namespace

struct Mixer::Intern {
    int wartezeitMs = Mixer::kWartezeitMs;
    pa_threaded_mainloop* schleife = nullptr;
    pa_context* ctx = nullptr;
    std::string ausgang;  // name of the default sink
    uint32_t ausgangIndex = PA_INVALID_INDEX;
    std::string monitor;  // its monitor source
    QString beschreibung;

    // Held by unique_ptr because the read callback keeps its address: growing the vector must not
    // move a row. `index` is a sink's when istAusgang is set and a sink input's otherwise, two
    // separate number ranges in PulseAudio.
    struct Zeile {
        bool istAusgang = false;
        uint32_t index = PA_INVALID_INDEX;
        pa_channel_map karte{};
        pa_stream* pegelstrom = nullptr;
        std::atomic<int> pegel{0};
    };
    std::vector<std::unique_ptr<Zeile>> zeilen;

    // Set once the server let a wait run out: every later call gives up at
    // once instead of waiting again.
    bool stumm = false;

    // Waits with the loop locked until `fertig` holds, the context fails or
    // the time limit is reached; a server that keeps its socket but stops
    // answering must not hold the window. True when `fertig` held.
    template <class F>
    bool wartenBis(F fertig) {
        if (stumm) return false;
        struct Frist {
            Intern* d;
            bool abgelaufen = false;
        } frist{this};
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(schleife);
        timeval bis;
        pa_timeval_add(pa_gettimeofday(&bis), static_cast<pa_usec_t>(wartezeitMs) * PA_USEC_PER_MSEC);
        pa_time_event* wecker = api->time_new(
            api, &bis,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* u) {
                auto* f = static_cast<Frist*>(u);
                f->abgelaufen = true;
                pa_threaded_mainloop_signal(f->d->schleife, 0);
            },
            &frist);
        bool ok;
        // Waiting releases the loop lock so callbacks can run, and takes it again on waking.
        // Several callbacks signal the same loop, so a wake-up does not tell which one came and
        // `fertig` is tested again each time. A failed or closed context ends the wait early.
        while (!(ok = fertig()) && !frist.abgelaufen && (!ctx || PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx))))
            pa_threaded_mainloop_wait(schleife);
        // The timer points at `frist` on this stack frame, so it must be gone before the return.
        api->time_free(wecker);
        if (!ok && frist.abgelaufen) stumm = true;
        return ok;
    }

    // Runs one operation to its end with the loop locked; false when it
    // could not be started or did not end in time.
    bool warten(pa_operation* op) {
        if (!op) return false;
        const bool ok = wartenBis([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        // Cancelling keeps the callback from running later, when the locals it was handed, such as
        // `s` in zeilenLesen, no longer exist.
        if (!ok) pa_operation_cancel(op);
        pa_operation_unref(op);
        return ok;
    }
    static void signal(pa_context*, int, void* u) { pa_threaded_mainloop_signal(static_cast<Intern*>(u)->schleife, 0); }

    // Opens a record stream on the sink's monitor that delivers peaks instead of sound: mono
    // floats at 25 Hz, one every 40 ms. Call with the loop locked. If the stream cannot be created
    // or connected, pegelstrom stays null and the row's peak stays 0.
    void pegelStarten(Zeile& z) {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 25, 1};
        pa_stream* s = pa_stream_new(ctx, "Pegel", &spec, nullptr);
        if (!s) return;
        // Narrows the monitor to this one sink input; without it a source line would show the
        // level of the whole mix.
        if (!z.istAusgang) pa_stream_set_monitor_stream(s, z.index);
        pa_stream_set_read_callback(
            s,
            [](pa_stream* st, size_t, void* u) {
                auto* zeile = static_cast<Zeile*>(u);
                const void* daten = nullptr;
                size_t n = 0;
                while (pa_stream_readable_size(st) > 0 && pa_stream_peek(st, &daten, &n) == 0 && n > 0) {
                    float spitze = 0;
                    // A null pointer with n > 0 is a hole in the stream: it counts as silence, but
                    // must still be dropped below to get past it.
                    if (daten)
                        for (size_t i = 0; i + sizeof(float) <= n; i += sizeof(float))
                            spitze = std::max(spitze, std::fabs(static_cast<const float*>(daten)[i / sizeof(float)]));
                    // Full scale 1.0 becomes 32767, 0.5 becomes 16383, and peaks beyond full scale
                    // are capped. With several fragments queued, the last one read wins.
                    zeile->pegel = static_cast<int>(std::min(1.0f, spitze) * 32767);
                    pa_stream_drop(st);
                }
            },
            &z);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = sizeof(float);
        if (pa_stream_connect_record(s, monitor.c_str(), &attr,
                                     static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT |
                                                                    PA_STREAM_ADJUST_LATENCY)) < 0) {
            pa_stream_unref(s);
            return;
        }
        z.pegelstrom = s;
    }

    // Needs the loop lock while the loop runs. The callbacks are taken off before the rows go,
    // because they write to them.
    void zeilenLoeschen() {
        for (auto& z : zeilen)
            if (z->pegelstrom) {
                pa_stream_set_read_callback(z->pegelstrom, nullptr, nullptr);
                pa_stream_disconnect(z->pegelstrom);
                pa_stream_unref(z->pegelstrom);
            }
        zeilen.clear();
    }
};

Mixer::Mixer() : d_(std::make_unique<Intern>()) {}

Mixer::~Mixer() { schliessen(); }

// Drops any earlier connection first. After a failure the partly built objects stay in d_ until
// the next schliessen releases them.
bool Mixer::verbinden() {
    schliessen();
    d_->schleife = pa_threaded_mainloop_new();
    if (!d_->schleife) return false;
    d_->ctx = pa_context_new(pa_threaded_mainloop_get_api(d_->schleife), "Belegarium");
    if (!d_->ctx) return false;
    pa_context_set_state_callback(
        d_->ctx, [](pa_context*, void* u) { pa_threaded_mainloop_signal(static_cast<Intern*>(u)->schleife, 0); },
        d_.get());
    // Never start a sound server of our own: the desktop's is used or none.
    if (pa_context_connect(d_->ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    // Locked before the thread starts, so no state change can slip by before wartenBis looks; the
    // thread gets on once the wait releases the lock.
    pa_threaded_mainloop_lock(d_->schleife);
    if (pa_threaded_mainloop_start(d_->schleife) < 0) {
        pa_threaded_mainloop_unlock(d_->schleife);
        return false;
    }
    const bool bereit = d_->wartenBis([this] { return pa_context_get_state(d_->ctx) == PA_CONTEXT_READY; });
    pa_threaded_mainloop_unlock(d_->schleife);
    return bereit;
}

// Two queries in turn: the server names its default sink, then that sink yields index, monitor and
// description. Success is judged by ausgangIndex, which is reset in between, so a failure of
// either query ends in false.
bool Mixer::ausgangOeffnen() {
    if (!d_->ctx) return false;
    pa_threaded_mainloop_lock(d_->schleife);
    d_->ausgang.clear();
    d_->warten(pa_context_get_server_info(
        d_->ctx,
        [](pa_context*, const pa_server_info* i, void* u) {
            auto* d = static_cast<Intern*>(u);
            if (i && i->default_sink_name) d->ausgang = i->default_sink_name;
            pa_threaded_mainloop_signal(d->schleife, 0);
        },
        d_.get()));
    d_->ausgangIndex = PA_INVALID_INDEX;
    if (!d_->ausgang.empty())
        d_->warten(pa_context_get_sink_info_by_name(
            d_->ctx, d_->ausgang.c_str(),
            [](pa_context*, const pa_sink_info* i, int eol, void* u) {
                auto* d = static_cast<Intern*>(u);
                if (i && !eol) {
                    d->ausgangIndex = i->index;
                    d->monitor = i->monitor_source_name ? i->monitor_source_name : "";
                    d->beschreibung = QString::fromUtf8(i->description ? i->description : i->name);
                }
                pa_threaded_mainloop_signal(d->schleife, 0);
            },
            d_.get()));
    pa_threaded_mainloop_unlock(d_->schleife);
    return d_->ausgangIndex != PA_INVALID_INDEX;
}

bool Mixer::faehigkeitenLesen(QString& produktname) {
    if (d_->ausgangIndex == PA_INVALID_INDEX) return false;
    produktname = d_->beschreibung;
    return true;
}

// Rebuilds the rows from scratch, so row numbers from an earlier call no longer hold. The
// callbacks append to `ergebnis` and `zeilen` together, which keeps position j the same line in
// both. The list stays empty without an opened output.
QList<Mixerzeile> Mixer::zeilenLesen(int hoechstens) {
    QList<Mixerzeile> ergebnis;
    if (!d_->ctx || d_->ausgangIndex == PA_INVALID_INDEX) return ergebnis;
    struct Sammlung {
        Intern* d;
        QList<Mixerzeile>* liste;
        int hoechstens;
    } s{d_.get(), &ergebnis, hoechstens};
    pa_threaded_mainloop_lock(d_->schleife);
    d_->zeilenLoeschen();
    d_->warten(pa_context_get_sink_info_by_index(
        d_->ctx, d_->ausgangIndex,
        [](pa_context*, const pa_sink_info* i, int eol, void* u) {
            auto* s = static_cast<Sammlung*>(u);
            if (i && !eol) {
                // The output line; its volume and mute are the sink's.
                Mixerzeile m;
                m.name = QString::fromUtf8(i->description ? i->description : i->name);
                m.kanaele = i->volume.channels;
                for (int c = 0; c < i->volume.channels; ++c) m.lautstaerke << alsWert(i->volume.values[c]);
                m.hatStumm = true;
                m.stumm = i->mute != 0;
                m.hatPegel = !s->d->monitor.empty();
                s->liste->append(m);
                auto z = std::make_unique<Intern::Zeile>();
                z->istAusgang = true;
                z->index = i->index;
                z->karte = i->channel_map;
                s->d->zeilen.push_back(std::move(z));
            }
            pa_threaded_mainloop_signal(s->d->schleife, 0);
        },
        &s));
    // Without the output line a stream would land at position 0, so streams are asked for only
    // once it is there.
    if (!ergebnis.isEmpty())
        d_->warten(pa_context_get_sink_input_info_list(
            d_->ctx,
            [](pa_context*, const pa_sink_input_info* i, int eol, void* u) {
                auto* s = static_cast<Sammlung*>(u);
                // The list already holds the output, hence `<=`: with hoechstens 2, streams are
                // added at sizes 1 and 2 and refused at 3.
                if (i && !eol && i->sink == s->d->ausgangIndex && s->liste->size() <= s->hoechstens) {
                    Mixerzeile m;
                    const char* app = pa_proplist_gets(i->proplist, PA_PROP_APPLICATION_NAME);
                    m.name = QString::fromUtf8(app ? app : i->name ? i->name : "");
                    m.kanaele = i->volume.channels;
                    if (i->has_volume)
                        for (int c = 0; c < i->volume.channels; ++c) m.lautstaerke << alsWert(i->volume.values[c]);
                    m.hatStumm = true;
                    m.stumm = i->mute != 0;
                    m.hatPegel = !s->d->monitor.empty();
                    s->liste->append(m);
                    auto z = std::make_unique<Intern::Zeile>();
                    z->index = i->index;
                    z->karte = i->channel_map;
                    s->d->zeilen.push_back(std::move(z));
                }
                pa_threaded_mainloop_signal(s->d->schleife, 0);
            },
            &s));
    for (qsizetype j = 0; j < ergebnis.size(); ++j)
        if (ergebnis[j].hatPegel) d_->pegelStarten(*d_->zeilen[static_cast<size_t>(j)]);
    pa_threaded_mainloop_unlock(d_->schleife);
    return ergebnis;
}

// A single value goes to every channel. A list that is too short repeats its last value: 100, 200
// on four channels gives 100, 200, 200, 200; surplus values are ignored. An empty list or unknown
// row is refused before the server is asked.
bool Mixer::lautstaerkeSetzen(int zeile, const QList<uint32_t>& werte) {
    if (!d_->ctx || zeile < 0 || static_cast<size_t>(zeile) >= d_->zeilen.size() || werte.isEmpty()) return false;
    Intern::Zeile& z = *d_->zeilen[static_cast<size_t>(zeile)];
    pa_cvolume v;
    pa_cvolume_init(&v);
    v.channels = z.karte.channels;
    for (int c = 0; c < v.channels; ++c)
        v.values[c] = alsVolume(werte.size() == 1 ? werte[0] : werte.value(c, werte.last()));
    if (!pa_cvolume_valid(&v)) return false;
    pa_threaded_mainloop_lock(d_->schleife);
    const bool ok =
        d_->warten(z.istAusgang ? pa_context_set_sink_volume_by_index(d_->ctx, z.index, &v, &Intern::signal, d_.get())
                                : pa_context_set_sink_input_volume(d_->ctx, z.index, &v, &Intern::signal, d_.get()));
    pa_threaded_mainloop_unlock(d_->schleife);
    return ok;
}

bool Mixer::stummSetzen(int zeile, bool stumm) {
    if (!d_->ctx || zeile < 0 || static_cast<size_t>(zeile) >= d_->zeilen.size()) return false;
    Intern::Zeile& z = *d_->zeilen[static_cast<size_t>(zeile)];
    pa_threaded_mainloop_lock(d_->schleife);
    const bool ok =
        d_->warten(z.istAusgang ? pa_context_set_sink_mute_by_index(d_->ctx, z.index, stumm, &Intern::signal, d_.get())
                                : pa_context_set_sink_input_mute(d_->ctx, z.index, stumm, &Intern::signal, d_.get()));
    pa_threaded_mainloop_unlock(d_->schleife);
    return ok;
}

bool Mixer::antwortet() const { return d_->ctx && !d_->stumm; }

void Mixer::setWartezeit(int ms) { d_->wartezeitMs = std::max(1, ms); }

// Takes no loop lock: the peak is atomic, but the row table is not, so call it from the thread
// that calls zeilenLesen and schliessen.
int Mixer::pegel(int zeile) const {
    if (zeile < 0 || static_cast<size_t>(zeile) >= d_->zeilen.size()) return 0;
    return d_->zeilen[static_cast<size_t>(zeile)]->pegel.load();
}

void Mixer::schliessen() {
    if (d_->schleife) {
        pa_threaded_mainloop_lock(d_->schleife);
        d_->zeilenLoeschen();
        if (d_->ctx) {
            pa_context_set_state_callback(d_->ctx, nullptr, nullptr);
            pa_context_disconnect(d_->ctx);
            pa_context_unref(d_->ctx);
            d_->ctx = nullptr;
        }
        // Stopping joins the loop thread, which may need the lock to finish; still holding it here
        // would deadlock.
        pa_threaded_mainloop_unlock(d_->schleife);
        pa_threaded_mainloop_stop(d_->schleife);
        pa_threaded_mainloop_free(d_->schleife);
        d_->schleife = nullptr;
    } else if (d_->ctx) {
        pa_context_unref(d_->ctx);
        d_->ctx = nullptr;
    }
    d_->ausgang.clear();
    d_->ausgangIndex = PA_INVALID_INDEX;
    d_->stumm = false;
}

}  // namespace platform::media
