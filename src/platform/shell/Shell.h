#pragma once
// What the program asks of the desktop shell: file operations, the trash,
// special folders, opening a document with its application, starting a
// program, desktop links and the recent-documents list. Programs are always
// started with an argument vector, never through a shell command line.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace platform::shell {

// Windows finds "MAILDB.TXT" as "MailDB.TXT": the entry of `ordner` whose
// name equals `name` without regard to case (an exact match first), or an
// empty text when there is none.
// A Windows file pattern (only * and ? are wildcards) matched without regard
// to case; a trailing ".*" also matches names without an extension.
QRegularExpression dateimuster(const QString& name);

QString findeOhneGross(const QString& ordner, const QString& name);
// The existing entry as above, else ordner + "/" + name (the spelling to create).
QString pfadOhneGross(const QString& ordner, const QString& name);

// Sources may name files or folders and may hold * and ? in their last part.
// Several sources, a pattern or an existing folder as target: the target is a
// folder (created when missing). An existing target file is never replaced.
bool kopieren(const QStringList& quellen, const QString& ziel);
bool verschieben(const QStringList& quellen, const QString& ziel);
bool umbenennen(const QString& quelle, const QString& ziel);
bool loeschen(const QStringList& dateien);      // for good
bool inPapierkorb(const QStringList& dateien);  // freedesktop trash
// One file into the trash, its name taken as it stands (a "*" in it is no
// pattern). A folder is refused.
bool dateiInPapierkorb(const QString& datei);
// Empties the trash that holds files of `laufwerk` (empty: the user's own).
bool papierkorbLeeren(const QString& laufwerk);

// A shell folder by the value names Windows keeps under "Shell Folders"
// ("Desktop", "Personal", "AppData", "My Pictures" …); empty when unknown
// or when Linux has no such folder.
QString shellOrdner(const QString& wertname);
// A special folder by its Windows identifier (0 desktop, 5 documents …).
QString csidlOrdner(int csidl);

// A program file, a script or a desktop entry: never opened as a document.
bool istAusfuehrbar(const QString& datei);
// A type (extension, any case) that is never opened, whatever the file holds:
// programs, scripts, packages, launchers and links of Windows and the desktop.
bool istNieZuOeffnen(const QString& typ);
// Opens a document (or folder) with the application the desktop associates
// with it. Executable files are refused.
bool oeffnen(const QString& datei);
// Shows a folder in the file manager.
bool ordnerZeigen(const QString& ordner);
// Lets the user choose the application for a document.
bool oeffnenMitAuswahl(const QString& datei);
// The file manager's property window of a file.
bool eigenschaftenZeigen(const QString& datei);
bool programmStarten(const QString& programm, const QStringList& argumente = {}, const QString& arbeitsordner = {});

// Adds a file to the desktop's recently used documents.
bool zuletztVerwendet(const QString& datei, const QString& anwendung = QStringLiteral("Belegarium"));

struct DesktopEintrag {
    QString ziel;       // folder, document or program
    QString symbol;     // icon file
    QString argumente;  // for a program, as typed
    QString beschreibung;
    QString arbeitsordner;
};
// Writes a freedesktop link file; a name ending in ".lnk" becomes ".desktop".
// Returns the path written; throws platform::Error when it can't be written.
QString desktopEintragSchreiben(const QString& datei, const DesktopEintrag& e);

// "file://" with every character outside [A-Za-z0-9-._~/] percent-encoded,
// safe to pass in any argument.
QString dateiUri(const QString& pfad);

// Tests replace the desktop's opener and the program starter; nullptr
// restores the real ones.
using Oeffner = std::function<bool(const QUrl&)>;
using Starter =
    std::function<bool(const QString& programm, const QStringList& argumente, const QString& arbeitsordner)>;
void setzeOeffner(Oeffner o);
void setzeStarter(Starter s);

}  // namespace platform::shell
