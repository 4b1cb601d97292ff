#pragma once
// The settings dialog `Einstellungen`: the magnifier, the SQL wildcards,
// the desktop colour, the hit limit and automatic full-text recognition.
// It edits the process-wide options and, on OK, writes all twenty.
#include <QDialog>

#include <cstdint>

#include "platform/ui/Verwerfen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace mainwindow {

class Einstellungen : public QDialog {
    Q_OBJECT
public:
    // `hauptfenster` is the window whose background is the desktop colour
    // and whose section the options are written to.
    explicit Einstellungen(QWidget* hauptfenster);

    // The swatch's colour (a Windows colour value 0x00BBGGRR).
    uint32_t swatchfarbe() const { return farbe_; }

private:
    void Form_Load();
    void xpButton1_Click();  // "Einstellungen übernehmen  "
    void xpButton2_Click();  // "Farbe auswählen"
    void swatchMalen();

    QWidget* hauptfenster_;
    QTabWidget* SSTab1_;
    QSlider* Slider1_;
    QSlider* Slider2_;
    QSlider* Slider3_;
    QCheckBox* Check1_;
    QRadioButton* Option1_;
    QRadioButton* Option2_;
    QCheckBox* Check2_;
    QLabel* Picture1_;
    QComboBox* Combo1_;
    QCheckBox* Check3_;
    uint32_t farbe_ = 0;
    // What the dialog showed when it opened, for Escape's question.
    platform::ui::Eingabestand eingaben_;
    uint32_t geladeneFarbe_ = 0;
};

// Opens the dialog modally over the main window.
void Einstellungen_zeigen(QWidget* hauptfenster);

}  // namespace mainwindow
