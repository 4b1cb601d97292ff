#pragma once
// Putting an archive on a CD: the chosen archive's folder is copied into the
// user's staging folder (under the archive's name) while the notice window
// `Brennhinweis` shows, then the staging folder is written to the first
// optical drive, or, without one, into an ISO 9660 image file the user names.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace platform::dao {
class Alleinzugriff;
}
namespace platform::ui {
class Fortschritt;
}

namespace mainwindow {

// The notice window shown during the copy; no buttons, no behaviour.
class Brennhinweis : public QDialog {
    Q_OBJECT
public:
    explicit Brennhinweis(QWidget* besitzer = nullptr);
};

// The platform's CD writer behind the three operations the sequence needs.
class cSimpleCDBurner {
public:
    // 47601 "Failed to instantiate CDBurn implementation" when the system
    // cannot write discs (xorriso missing).
    void Initialise(QWidget* hWndOwner);
    // The staging folder; empty when there is none.
    QString BurnStagingAreaFolder() const;
    // Writes the staging folder; false when the user cancelled the choice of
    // the image file or the writing. Throws platform::Error when it fails.
    bool Burn();

private:
    QWidget* owner_ = nullptr;
};

// The database files of an archive folder (its .mdb and .DAT files).
QStringList Archivdatenbanken(const QString& ordner);
// The copy of the archive's folder to burn: every file and subfolder of
// `quelle` into `ziel` (created beforehand), the database files as
// consistent copies through the database layer under `allein` (the folder's
// databases held to the copy), the engine's side files and leftovers of
// killed work left out. `f` (may be null) is told the progress and can
// cancel (18). Throws platform::Error on the first failure.
void Archiv_kopieren(const QString& quelle, const QString& ziel, const QString& kennwort,
                     const platform::dao::Alleinzugriff& allein, platform::ui::Fortschritt* f = nullptr);

// The sequence after the archive chooser has closed. Failures go to the
// caller as platform::Error (75: the archive already waits in the staging
// folder).
void Brennen_ausfuehren(QWidget* hauptfenster);
// Closes the notice window when it is open.
void Brennhinweis_entladen();
// Registers "Brennen" and "Brennhinweis_entladen" for the Administration menu.
void Brennen_anmelden();

}  // namespace mainwindow
