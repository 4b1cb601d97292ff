#pragma once
// The sound mixer on the desktop's sound server (PulseAudio's API, which
// PipeWire desktops serve too): the default output stands where the
// speakers line stood, the streams playing into it are its source lines.
// Volumes are 0..65535 per channel, peaks 0..32767, as the mixer window
// reckons them.
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace platform::media {

struct Mixerzeile {
    QString name;
    int kanaele = 0;
    QList<uint32_t> lautstaerke;  // one value per channel; empty: no volume control
    bool hatStumm = false;
    bool stumm = false;
    bool hatPegel = false;
};

class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // The three opening steps: the server answers; it has a default output;
    // that output's description (the "product name") can be read.
    bool verbinden();
    bool ausgangOeffnen();
    bool faehigkeitenLesen(QString& produktname);

    // The output (entry 0) and at most `hoechstens` of its streams; starts
    // a peak monitor for each line that has one.
    QList<Mixerzeile> zeilenLesen(int hoechstens);

    // `werte`: one value for all channels, or one per channel (left first).
    // False when the server did not take it.
    bool lautstaerkeSetzen(int zeile, const QList<uint32_t>& werte);
    bool stummSetzen(int zeile, bool stumm);
    // The latest peak of the line, 0..32767; 0 without a monitor.
    int pegel(int zeile) const;

    // Every wait on the server ends after this long; a server that let one
    // run out counts as gone (antwortet() false) and is not waited on again.
    static constexpr int kWartezeitMs = 2000;
    void setWartezeit(int ms);
    bool antwortet() const;

    void schliessen();

private:
    struct Intern;
    std::unique_ptr<Intern> d_;
};

}  // namespace platform::media
