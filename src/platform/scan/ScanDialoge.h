#pragma once
// The scanner's own windows: source list, scan options, progress.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace platform::scan {

struct Quelle {
    QString name;          // SANE device name ("test:0")
    QString beschreibung;  // vendor and model
};

// Shows the device list (form "frmQuelleWaehlen"); the chosen device name.
std::optional<QString> frageQuelle(QWidget* eltern, const QList<Quelle>& quellen, const QString& vorgabe);

struct ScanAngebot {
    QString geraet;
    QStringList modi;         // as the device names them
    QList<int> aufloesungen;  // dpi
    QStringList quellen;      // flatbed, feeder …; empty when the device has no choice
};

struct ScanWahl {
    QString modus;
    int dpi = 0;
    QString quelle;
    int seiten = 0;  // 0: all the feeder holds, one from a flatbed
};

// Shows the options (form "frmScanOptionen"); the choice, or nothing on cancel.
std::optional<ScanWahl> frageOptionen(QWidget* eltern, const ScanAngebot& angebot, const ScanWahl& vorgabe);

// Non-blocking progress window (form "frmScanFortschritt") whose "Abbrechen"
// asks the scan to stop after the current page.
class ScanFortschritt : public QDialog {
    Q_OBJECT
public:
    ScanFortschritt(QWidget* eltern, std::function<void()> abbrechen);
    void seite(int nr);
    // Escape and the close box cancel too; the owner closes the window.
    void reject() override;

private:
    QLabel* text_;
    QPushButton* abbrechen_;
};

}  // namespace platform::scan
