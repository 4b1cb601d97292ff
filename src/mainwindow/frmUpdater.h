#pragma once
// The online update `frmUpdater`: asks the update server for its version,
// downloads the newer program file on request, and hands it to the
// installer only after its status, length and signature have been checked.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <optional>

#include "platform/net/Download.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;


namespace mainwindow {

// The first item of a version file (up to the first comma or line end) in
// its parts; an item without a leading number counts as 0. Nothing when
// the file holds no item at all.
std::optional<QList<int>> Versionsteile(const QByteArray& versionsdatei);
// Part by part, a missing part counting as 0.
bool fNeuereVersion(const QList<int>& verfuegbar, const QList<int>& installiert);

// The progress bar `picProgress`: a filled part and the percentage.
class Fortschrittsbalken : public QWidget {
public:
    using QWidget::QWidget;
    // Fortschrittsbalken_zeichnen: value clamped to min..max.
    void zeichnen(qint64 wert, qint64 minimum, qint64 maximum, bool prozentZeigen);
    int prozent() const { return prozent_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qint64 wert_ = 0;
    int prozent_ = 0;
    bool zeigen_ = false;
};

class frmUpdater : public QDialog {
    Q_OBJECT
public:
    explicit frmUpdater(QWidget* besitzer = nullptr);
    ~frmUpdater() override;

    enum class Phase { Version, Programm, Signatur };
    bool laeuft() const { return FileDownload != nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Form_Load();
    void Check1_Click();
    void cmdStart_Click();
    void cmdAbort_Click();
    void xpButton1_Click();
    void FileDownload_Start();
    void FileDownload_Progress(qint32 geladen, qint32 groesse);
    void FileDownload_Finished();
    void Versionstest();
    void Programm_pruefen();
    void Signatur_pruefen();
    void Update_verwerfen(const QString& grund);
    // Starts a download in the given phase; false after a reported error.
    bool laden(Phase phase, const QString& url, const QString& ziel);

    QCheckBox* Check1_;
    QLabel* Label2_;
    QLineEdit* txtProxy_;
    QLabel* Label4_;
    QLineEdit* txtPort_;
    QPushButton* cmdStart_;
    QPushButton* cmdAbort_;
    QLabel* lblStatus_;
    Fortschrittsbalken* picProgress_;
    QLineEdit* txtURL_;
    QLineEdit* txtProxyUrl_;

    QPointer<platform::net::clsDownload> FileDownload;
    Phase phase_ = Phase::Version;
    bool privVersionsabfrage = true;
    bool verlassen_ = false;
    QString server_;
};

// Shows the update window modally.
void Updater_zeigen(QWidget* besitzer);

}  // namespace mainwindow
