#pragma once
// The online update `frmUpdater`: asks the update server for its version
// file, trusts it only when its Ed25519 signature verifies against the
// installation's key, downloads the newer program file on request, and hands
// it to the installer only after its status, length and the SHA-256 that
// the signed version file names have been checked.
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
// its parts, each the digits it begins with (any number of them, without
// leading zeros); an item without a leading number counts as 0. Nothing
// when the file holds no item at all.
std::optional<QStringList> Versionsteile(const QByteArray& versionsdatei);
// Part by part as whole numbers of any length, a missing part counting as 0.
bool fNeuereVersion(const QStringList& verfuegbar, const QStringList& installiert);
// The SHA-256 of the program file that the version file names on a line
// "SHA256=" and 64 hex digits; empty when it names none.
QByteArray Pruefsumme(const QByteArray& versionsdatei);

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

    // The version file, its signature, the program file.
    enum class Phase { Version, Versionssignatur, Programm };
    // What a server may send: a version file or its signature, a program
    // file. More is refused, and nothing past it is written.
    static constexpr qint64 kHoechstVersionsdatei = 64 * 1024;
    static constexpr qint64 kHoechstProgramm = 1024LL * 1024 * 1024;
    // From "Neue Version suchen" until the search has ended (a message, a
    // declined question, the installer): one search and download at a time.
    bool laeuft() const { return beschaeftigt_; }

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
    void Versionstest(const QByteArray& geprueft);
    void Programm_pruefen(const QString& fehler, qint64 geladen, qint64 angekuendigt);
    void Update_verwerfen(const QString& grund);
    // Back to rest: "Neue Version suchen" shows again.
    void fertig();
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
    bool beschaeftigt_ = false;
    int suche_ = 0;  // counts the searches, so a late step of an ended one is dropped
    QString server_;
    QByteArray schluessel_;  // the installation's public key, 32 bytes
    QString zertifikat_;
    QByteArray sollPruefsumme_;  // from the signed version file
};

// Shows the update window modally.
void Updater_zeigen(QWidget* besitzer);

}  // namespace mainwindow
