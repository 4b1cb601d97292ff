/*
 * Shows the audio mixer window and carries each control movement to the mixer object behind it.
 * StartMixer connects the mixer, builds the window, has ReadMixerLines fill the line table and
 * Form_Activate copy that table into the controls. From then on slider and mute signals update the
 * table entry first and the mixer second, followed by a check that the server still answers, while
 * a timer polls the level meters. One index j ties everything together: it names the table entry,
 * the control in each array and the mixer's line, with 0 for the master output.
 */
#include "core/FrmMxr.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <cmath>

#include "platform/media/Mixer.h"
#include "platform/ui/Ui.h"

namespace core {

namespace {

using platform::ui::twipsZuPixel;

// The window deletes itself on closing; the QPointer then turns null by itself, so the next
// StartMixer builds a new window instead of touching a dead one.
QPointer<FrmMxr> g_instanz;

// The LED column: ten LEDs of 6 pixels with 1-pixel gaps, from the top two
// red, two yellow, two bright green and four dark green.
QImage ledSpalte() {
    // The height 69 is ten LEDs at a pitch of 7 pixels less the gap after the last one: LED 9
    // starts at row 63 and ends at row 68.
    QImage bild(11, 69, QImage::Format_RGB32);
    bild.fill(Qt::black);
    static const QColor farben[10] = {QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 255, 0), QColor(255, 255, 0),
                                      QColor(0, 255, 0), QColor(0, 255, 0), QColor(0, 128, 0),   QColor(0, 128, 0),
                                      QColor(0, 128, 0), QColor(0, 128, 0)};
    QPainter p(&bild);
    for (int i = 0; i < 10; ++i) p.fillRect(0, i * 7, 11, 6, farben[i]);
    return bild;
}

// The level meter `PicLed`: the lit part of the column below the height.
class Pegelanzeige : public QWidget {
public:
    explicit Pegelanzeige(QWidget* eltern) : QWidget(eltern) { setFixedSize(15, 76); }
    void setzen(int hoehe) {
        if (hoehe == hoehe_) return;
        hoehe_ = hoehe;
        update();
    }
    int hoehe() const { return hoehe_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor flaeche = palette().color(QPalette::Button);
        p.fillRect(1, 1, 13, 74, flaeche);
        // The whole column is drawn and its top `hoehe_` rows are then painted over in the
        // background colour, so a smaller height leaves more LEDs lit. At 69 nothing would remain,
        // and the drawing is skipped.
        if (hoehe_ < 69) {
            static const QImage spalte = ledSpalte();
            p.drawImage(2, 3, spalte);
            p.fillRect(2, 3, 11, hoehe_, flaeche);
        }
        // A thin sunken edge.
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, 14, 0);
        p.drawLine(0, 0, 0, 75);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(14, 1, 14, 75);
        p.drawLine(1, 75, 14, 75);
    }

private:
    // Starts dark until the first timer tick delivers a reading.
    int hoehe_ = 69;
};

}  // namespace

// The side the balance points to keeps the full volume and the other one is reduced by the balance
// in percent. With v = 40000 and p = 25 the right stays at 40000 and the left becomes 30000; p =
// -100 gives left 40000 and right 0.
void Balance_berechnen(int32_t v, int p, int32_t& links, int32_t& rechts) {
    if (p >= 0) {
        rechts = v;
        links = static_cast<int32_t>(std::nearbyint(v - v * static_cast<double>(p) / 100));
    } else {
        links = v;
        rechts = static_cast<int32_t>(std::nearbyint(v + v * static_cast<double>(p) / 100));
    }
}

int Pegelhoehe(int32_t spitze) {
    // Widened to 64 bits before `abs`, because the magnitude of the smallest 32-bit value does not
    // fit into 32 bits.
    const int64_t a = std::abs(static_cast<int64_t>(spitze));
    if (a == 0) return 69;
    // Upper bounds in ascending order; the first one that is not below the reading decides, so the
    // order matters. A peak of 10000 is above 9768 but within 13029 and gives 47. Neighbouring
    // heights differ by 7, the pitch of one LED.
    static const struct {
        int64_t bis;
        int h;
    } tabelle[] = {{6445, 61},  {9768, 54},  {13029, 47}, {16143, 40}, {19494, 33},
                   {22677, 26}, {25978, 19}, {29435, 12}, {30260, 5}};
    for (const auto& t : tabelle)
        if (a <= t.bis) return t.h;
    // Above the table every LED is lit.
    return 0;
}

// Creates the controls for all eleven possible lines up front and leaves their frames hidden;
// Form_Activate shows those that have a table entry. The window must live on the heap, since it
// deletes itself when closed.
FrmMxr::FrmMxr(std::unique_ptr<platform::media::Mixer> mixer, const QString& produkt, int anzahl)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mixer_(std::move(mixer)),
      produkt_(produkt),
      n_(anzahl) {
    setObjectName(QStringLiteral("FrmMxr"));
    setAttribute(Qt::WA_DeleteOnClose);
    meterTakt_ = new QTimer(this);
    meterTakt_->setInterval(40);
    connect(meterTakt_, &QTimer::timeout, this, &FrmMxr::RunLevelMeters);
    for (int j = 0; j <= 10; ++j) {
        const bool haupt = j == 0;
        auto* f = new QFrame(this);
        f->setObjectName(QStringLiteral("Fra(%1)").arg(j));
        f->setFrameShape(QFrame::StyledPanel);
        const int breite = haupt ? 120 : 88;
        // The master frame spans 6 to 126; the others are 88 wide at a pitch of 92, so frame 3
        // starts at 130 + 2 * 92 = 314. The window width in Form_Activate relies on these numbers.
        f->setGeometry(haupt ? 6 : 130 + 92 * (j - 1), 4, breite, twipsZuPixel(4302) - 38);
        f->hide();
        Fra_[j] = f;
        auto* name = new QLabel(f);
        name->setObjectName(QStringLiteral("LblName(%1)").arg(j));
        name->setGeometry(4, 4, breite - 8, 16);
        LblName_[j] = name;
        auto* pan = new QLabel(QStringLiteral("Balance:"), f);
        pan->setObjectName(QStringLiteral("LblPan(%1)").arg(j));
        pan->setGeometry(4, 22, breite - 8, 14);
        auto* l = new QLabel(QStringLiteral("L"), f);
        l->setGeometry(4, 38, 8, 18);
        auto* r = new QLabel(QStringLiteral("R"), f);
        r->setGeometry(breite - 12, 38, 8, 18);
        auto* sp = new QSlider(Qt::Horizontal, f);
        sp->setObjectName(QStringLiteral("SldrPan(%1)").arg(j));
        sp->setRange(-100, 100);
        sp->setGeometry(14, 38, breite - 28, 18);
        SldrPan_[j] = sp;
        auto* vol = new QLabel(QStringLiteral("Volume:"), f);
        vol->setObjectName(QStringLiteral("LblVol(%1)").arg(j));
        vol->setGeometry(4, 60, breite - 8, 14);
        auto* sv = new QSlider(Qt::Vertical, f);
        sv->setObjectName(QStringLiteral("SldrVol(%1)").arg(j));
        sv->setRange(0, 65535);
        // Top = loudest: the position counts down from the top.
        sv->setInvertedAppearance(true);
        sv->setInvertedControls(true);
        // About a tenth of the range for a page step and a hundredth for a single step.
        sv->setPageStep(6554);
        sv->setSingleStep(655);
        sv->setGeometry(twipsZuPixel(165), 78, 24, 150);
        SldrVol_[j] = sv;
        auto* led = new Pegelanzeige(f);
        led->setObjectName(QStringLiteral("PicLed(%1)").arg(j));
        led->move(haupt ? 70 : 50, 78);
        led->hide();
        PicLed_[j] = led;
        auto* mute = new QCheckBox(haupt ? QStringLiteral("Mute All") : QStringLiteral("Mute"), f);
        mute->setObjectName(QStringLiteral("ChkMute(%1)").arg(j));
        mute->setGeometry(4, 234, breite - 8, 20);
        ChkMute_[j] = mute;
        // `valueChanged` also fires when the program sets a value, which is why Form_Activate
        // blocks the sliders' signals. The check box uses `clicked`, which `setChecked` does not
        // emit.
        connect(sv, &QSlider::valueChanged, this, [this, j] { SetLineVolume(j); });
        connect(sp, &QSlider::valueChanged, this, [this, j] { SetLineVolume(j); });
        connect(mute, &QCheckBox::clicked, this, [this, j] { ChkMute_Click(j); });
    }
}

// Covers a window that is deleted without a close event, as StartMixer does when the server falls
// silent; after a normal close the mixer has already been closed in closeEvent.
FrmMxr::~FrmMxr() {
    meterTakt_->stop();
    if (mixer_) mixer_->schliessen();
}

// Fills the line table and disables controls a line has no use for. The control arrays hold eleven
// entries, so the reading must not return more than the master and ten sources.
void FrmMxr::ReadMixerLines() {
    const QList<platform::media::Mixerzeile> zeilen = mixer_->zeilenLesen(10);
    // Counts the source lines without the master: four entries give 3, an empty reading gives 0.
    n_ = std::max<int>(0, static_cast<int>(zeilen.size()) - 1);
    linien_.assign(zeilen.size(), Mixerlinie{});
    for (qsizetype j = 0; j < zeilen.size(); ++j) {
        const auto& z = zeilen[j];
        Mixerlinie& e = linien_[static_cast<size_t>(j)];
        e.kanaele = z.kanaele;
        LblName_[j]->setText(z.name);
        LblName_[j]->setToolTip(z.name);
        e.lautstaerke = !z.lautstaerke.isEmpty();
        // The first channel's volume alone sets the slider, mirrored because position 0 is the
        // loudest: 50000 becomes 15535.
        if (e.lautstaerke)
            e.schieber = 65535 - static_cast<int32_t>(z.lautstaerke.first());
        else
            SldrVol_[j]->setEnabled(false);
        e.hatStumm = z.hatStumm;
        if (e.hatStumm)
            e.stumm = z.stumm ? 1 : 0;
        else
            ChkMute_[j]->setEnabled(false);
        e.hatPegel = z.hatPegel;
    }
}

// Runs once before the window shows and again on each activation, so it has to be repeatable: the
// meter list is rebuilt from empty, and the values come from the table, which the handlers keep
// current.
void FrmMxr::Form_Activate() {
    meter_.clear();
    for (int j = 0; j < static_cast<int>(linien_.size()); ++j) {
        const Mixerlinie& e = linien_[static_cast<size_t>(j)];
        // Filling the controls is no move by the user.
        const QSignalBlocker b1(SldrVol_[j]), b2(SldrPan_[j]);
        if (e.kanaele < 2) SldrPan_[j]->setEnabled(false);
        SldrVol_[j]->setValue(e.schieber);
        ChkMute_[j]->setChecked(e.stumm == 1);
        if (e.hatPegel) {
            PicLed_[j]->show();
            meter_.push_back(j);
        } else {
            // Without a meter beside it the slider moves further right. The x position is
            // absolute, so repeated calls do not shift it again.
            SldrVol_[j]->move(twipsZuPixel(390), SldrVol_[j]->y());
        }
        Fra_[j]->show();
    }
    setWindowTitle(QStringLiteral("Audio Mixer - (") + produkt_ + QLatin1Char(')'));
    // Fits the frames in use: with three sources the width is 410, and the last frame ends at 314
    // + 88 = 402.
    setFixedSize(92 * n_ + 134, twipsZuPixel(4302));
    if (const QScreen* s = screen()) {
        const QRect g = s->availableGeometry();
        // Centred across, but with only a third of the spare height above the window.
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 3);
    }
    // `start` on a running timer would begin its interval anew, hence the check on repeated
    // activation.
    if (!meter_.empty() && !meterTakt_->isActive()) meterTakt_->start();
}

bool FrmMxr::meterLaufen() const { return meterTakt_->isActive(); }

// The cast holds because the constructor puts nothing but Pegelanzeige objects into `PicLed_`. An
// index outside the array reads as a dark meter.
int FrmMxr::pegelhoehe(int j) const {
    return j >= 0 && j <= 10 ? static_cast<const Pegelanzeige*>(PicLed_[j])->hoehe() : 69;
}

bool FrmMxr::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return QWidget::event(e);
}

// Serves both sliders of a line, since volume and balance together determine the channel values.
// The position is stored even when nothing is sent, so that the next activation does not reset the
// slider.
void FrmMxr::SetLineVolume(int j) {
    if (j < 0 || static_cast<size_t>(j) >= linien_.size()) return;
    Mixerlinie& e = linien_[static_cast<size_t>(j)];
    e.schieber = SldrVol_[j]->value();
    const int32_t v = 65535 - e.schieber;
    // The balance slider of a line without volume can still be enabled, so this point can be
    // reached with nothing to send.
    if (!e.lautstaerke) return;
    if (e.kanaele == 2) {
        Balance_berechnen(v, SldrPan_[j]->value(), e.links, e.rechts);
        mixer_->lautstaerkeSetzen(j, {static_cast<uint32_t>(e.links), static_cast<uint32_t>(e.rechts)});
    } else {
        mixer_->lautstaerkeSetzen(j, {static_cast<uint32_t>(v)});
    }
    ServerPruefen();
}

void FrmMxr::ServerPruefen() {
    // A refused value is not reported; a server that stopped answering is:
    // the window goes, the program stays.
    if (!mixer_ || mixer_->antwortet() || verloren_) return;
    // Set before the message, so that a call arriving while it is open returns at the check above
    // and shows no second one.
    verloren_ = true;
    meterTakt_->stop();
    Mixerfehler(QStringLiteral("Unable to detect a mixer."));
    // Goes through closeEvent; Qt deletes the window only after control is back in the event loop,
    // so the calling handler can still return.
    close();
}

void FrmMxr::ChkMute_Click(int j) {
    if (j < 0 || static_cast<size_t>(j) >= linien_.size()) return;
    Mixerlinie& e = linien_[static_cast<size_t>(j)];
    e.stumm = ChkMute_[j]->isChecked() ? 1 : 0;
    if (e.hatStumm) mixer_->stummSetzen(j, e.stumm == 1);
    ServerPruefen();
}

void FrmMxr::RunLevelMeters() {
    // One reading per meter and tick; the timer keeps the window responsive.
    for (int j : meter_) static_cast<Pegelanzeige*>(PicLed_[j])->setzen(Pegelhoehe(mixer_->pegel(j)));
}

void FrmMxr::closeEvent(QCloseEvent* e) {
    // Activation restarts the timer, so it is stopped here even if ServerPruefen did so before. It
    // must stand still before the mixer is closed, as each tick reads from it.
    meterTakt_->stop();
    if (mixer_) mixer_->schliessen();
    e->accept();
}

FrmMxr* FrmMxr_instanz() { return g_instanz.data(); }

void Mixerfehler(const QString& text) {
    platform::ui::mauszeigerZuruecksetzen();
    platform::ui::MsgBox(text, platform::ui::vbCritical, QStringLiteral("Audio Mixer - Error"));
}

// Each step needs the one before it. Up to the capabilities a failure happens before any window
// exists, and the mixer goes with its unique_ptr.
bool StartMixer() {
    // A second call brings the open window to the front.
    if (g_instanz) {
        g_instanz->show();
        g_instanz->raise();
        g_instanz->activateWindow();
        return true;
    }
    auto fehler = [](const char* text) {
        Mixerfehler(QString::fromLatin1(text));
        return false;
    };
    auto mixer = std::make_unique<platform::media::Mixer>();
    if (globMixerWartezeitMs > 0) mixer->setWartezeit(globMixerWartezeitMs);
    if (!mixer->verbinden()) return fehler("Unable to detect a mixer.");
    if (!mixer->ausgangOeffnen()) return fehler("Unable to open mixer.");
    QString produkt;
    if (!mixer->faehigkeitenLesen(produkt)) return fehler("Unable to aquire mixer capabilities.");
    auto* w = new FrmMxr(std::move(mixer), produkt, 0);
    w->ReadMixerLines();
    if (!w->mixer_->antwortet()) {
        // The server stopped answering while its lines were read.
        delete w;
        return fehler("Unable to detect a mixer.");
    }
    // Registered only after the server check, so a window that failed while loading never counts
    // as the open one.
    g_instanz = w;
    // Called before `show`, so that the window appears with its final size, place and contents.
    w->Form_Activate();
    w->show();
    w->activateWindow();
    return true;
}

}  // namespace core
