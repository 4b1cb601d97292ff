#pragma once
// The audio mixer window `FrmMxr` with the module `ModMain` behind it: the
// speakers output and up to ten of its source lines, each with volume,
// balance, mute and a level meter. Its texts are English, as designed.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QSlider;
class QTimer;

namespace platform::media {
class Mixer;
}

namespace core {

// One entry of the line table (entry 0 the speakers, then the source lines).
struct Mixerlinie {
    int32_t kanaele = 0;
    int32_t links = 0;
    int32_t rechts = 0;
    int32_t schieber = 0;  // slider position: 65535 minus the volume
    bool lautstaerke = false;
    int32_t stumm = 0;
    bool hatStumm = false;
    bool hatPegel = false;
};

// The left and right values for a volume and a balance from -100 to 100,
// rounded half to even.
void Balance_berechnen(int32_t volumen, int balance, int32_t& links, int32_t& rechts);
// The height of the unlit part of the LED column for a peak reading:
// 69 for none, 0 for all ten LEDs.
int Pegelhoehe(int32_t spitze);

class FrmMxr : public QWidget {
    Q_OBJECT
public:
    FrmMxr(std::unique_ptr<platform::media::Mixer> mixer, const QString& produkt, int anzahl);
    ~FrmMxr() override;

    const std::vector<Mixerlinie>& linien() const { return linien_; }
    // The meter list (line index of each meter) and whether its loop runs.
    const std::vector<int>& meter() const { return meter_; }
    bool meterLaufen() const;
    // The unlit height the meter of line j shows (69: none lit).
    int pegelhoehe(int j) const;
    void Form_Activate();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend bool StartMixer();
    void ReadMixerLines();
    void SetLineVolume(int j);
    void ChkMute_Click(int j);
    void RunLevelMeters();
    void ServerPruefen();

    std::unique_ptr<platform::media::Mixer> mixer_;
    QString produkt_;
    bool verloren_ = false;
    int n_ = 0;
    std::vector<Mixerlinie> linien_;
    std::vector<int> meter_;
    QTimer* meterTakt_;
    QFrame* Fra_[11] = {};
    QLabel* LblName_[11] = {};
    QSlider* SldrPan_[11] = {};
    QSlider* SldrVol_[11] = {};
    QWidget* PicLed_[11] = {};
    QCheckBox* ChkMute_[11] = {};
};

// Opens the sound server's default output and shows the window (not modal).
// Without a server or output: the message, no window; the program goes on.
bool StartMixer();
FrmMxr* FrmMxr_instanz();
// The mixer's message box (critical icon, title "Audio Mixer - Error").
void Mixerfehler(const QString& text);
// How long the mixer waits on the sound server for each answer (ms; 0: the
// sound layer's own limit).
inline int globMixerWartezeitMs = 0;

}  // namespace core
