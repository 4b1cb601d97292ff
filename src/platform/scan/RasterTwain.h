#pragma once
// The scanner object the scan form and the main window drive, over SANE.
// Its members keep the names the program's logic uses (Initialize,
// IsAvailable, StartSession, SelectSource, Acquire, EndSession and the page
// event). Failures come back as numbers, never as exceptions.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace platform::scan {

enum : int {
    kScanOk = 0,
    kKeinScanner = 20569,      // no device at all, or no session
    kScanAbgebrochen = 20570,  // the user cancelled (dialog or during the run)
    kScanFehler = 20571,       // the device failed (open, start, transfer, jam …)
    kEinzugLeer = 20572,       // the feeder held no sheet
    kScanLaeuft = 20573,       // called again while a scan runs
};

class RasterTwain : public QObject {
    Q_OBJECT
public:
    explicit RasterTwain(QObject* parent = nullptr);
    ~RasterTwain() override;

    int Initialize(int modus);
    // True when SANE can be started on this machine (no device is probed).
    bool IsAvailable(QWidget* fenster);
    // 0 when the session runs; dialogs of the object are owned by `fenster`.
    int StartSession(QWidget* fenster);
    // The device list; the choice is remembered for the whole program and,
    // with setQuellenDatei, across runs. 0, kScanAbgebrochen or kKeinScanner.
    int SelectSource();
    // zeigeDialog 1: our options dialog (mode, resolution, source, pages;
    // offering the last choices) and a progress window with "Abbrechen";
    // 0: the device as it is set, one sheet or the whole feeder, no windows.
    // Every page is raised as AcquirePageEvent on the UI thread before this
    // returns; the window keeps painting while the device reads.
    int Acquire(int zeigeDialog = 1);
    // Ends the session; during a scan, after it has stopped.
    void EndSession();

    bool SitzungAktiv() const { return sitzung_; }
    bool ScanLaeuft() const { return lauf_ != nullptr; }

public slots:
    // Stops the running scan once the current page has been delivered.
    void Abbrechen();

signals:
    void AcquirePageEvent(const QImage& pBitmap);

private:
    struct Lauf;
    int scanne(const QString& geraet, int zeigeDialog);
    void sitzungBeenden();

    bool sitzung_ = false;
    bool endeNachScan_ = false;
    QPointer<QWidget> fenster_;
    std::shared_ptr<Lauf> lauf_;
};

// The kit object beside the scanner object; nothing to do over SANE.
class TwainHilfsobjekt {
public:
    void StartUp(int) {}
    void ShutDown() {}
};

// The INI file in which the chosen source is kept ([Scanner] Quelle); empty
// keeps it for this run only.
void setQuellenDatei(const QString& iniDatei);
// The remembered source's SANE device name, or empty.
QString gewaehlteQuelle();

}  // namespace platform::scan
