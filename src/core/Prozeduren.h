#pragma once
// Small procedures nearly every window calls: files and folders, centring,
// the main window's child windows, dragging panels, mail addresses, control
// arrays, records and tables, waiting, desktop links, special folders and
// SQL literals.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>

class QMdiArea;

namespace platform::dao {
class Database;
class Recordset;
}  // namespace platform::dao

namespace core {

// Result 1 when the path names at least one file that is neither hidden nor a
// folder, else 0. Only a last part with * or ? is a pattern; any other path is
// tested as it is. On a failure `ergebnis` keeps its value.
void Datei_vorhanden(const QString& pfad, int& ergebnis);
// True when anything exists there, a file as well as a folder.
bool fVerzeichnisVorhanden(const QString& pfad);
// Length in bytes; -1 when it can't be had.
qint64 fDateiGroesse(const QString& pfad);
// The whole file, byte for byte. A missing file is an error (53) to the
// caller and nothing is created.
QByteArray fDateiLesen(const QString& pfad);
// What tells one file from another at a path: device, inode, size and
// modification time, taken without following a link; also whether it is a
// regular file and who owns it. Not gueltig() when nothing is there.
struct Dateikennung {
    quint64 geraet = 0, knoten = 0;
    qint64 groesse = -1, geaendertNs = 0;
    bool regulaer = false;
    uint besitzer = 0;
    bool gueltig() const { return groesse >= 0; }
    bool gleich(const Dateikennung& a) const {
        return gueltig() && geraet == a.geraet && knoten == a.knoten && groesse == a.groesse &&
               geaendertNs == a.geaendertNs;
    }
};
Dateikennung fDateikennung(const QString& pfad);
// A regular file (not a link, device or folder) of the user who runs the program.
bool fEigeneDatei(const Dateikennung& k);
enum class Loeschergebnis { Geloescht, Ersetzt, Fehlgeschlagen };
// Deletes the file at `pfad` only while it is still the file `k` describes,
// taken when it was read: a file that came under that name meanwhile stays
// (Ersetzt). A file already gone counts as deleted.
Loeschergebnis fDateiLoeschenWennGleich(const QString& pfad, const Dateikennung& k);

// Writes `inhalt` into a new file: `ziel`, or when that name is taken the
// name with "-1", "-2" ... before its extension, as files arrive in the
// inbox. An existing file is never replaced or written into. Returns the
// path written; a failure (by its cause: 61 disk full, 70 no permission ...)
// leaves no part of the file behind.
QString fDateiNeuSchreiben(const QString& ziel, const QByteArray& inhalt);

// Centres `kind` over `eltern` (the main window), leaving room for its docked
// hit list `Picture2` when that is visible, and 950 twips above the middle.
void Form_zentrieren(QWidget& eltern, QWidget& kind);

// The main window "frmMDI" and its MDI area, when they exist.
QWidget* fHauptfenster();
QMdiArea* fMdiBereich();
// Closes every child window of the main window, then the sticky note; true
// when no child window is left (one may refuse to close).
bool fAlleFensterSchliessen();
int16_t fAnzahlFenster();
void Fenster_ueberlappen(QWidget& hauptfenster);

// Button other than 1 (left): remembers (x, y) as the drag origin; button 1:
// moves the control by its distance from the origin and raises it. x, y are
// in the control's own coordinates.
void Objekt_verschieben(QWidget& steuerelement, int knopf, int shift, double x, double y);

// Turns the address to lower case in place; true for a well-formed address
// with a listed top-level domain.
bool fMailadressePruefen(QString& adresse);

// Whether a control (an element of a control array: "Text1(3)") is loaded.
bool fObjektGeladen(const QObject* formular, const QString& name);

// False when the recordset has no current record (3021) or it was deleted
// (3167); any other failure goes to the caller.
bool fDatensatzVorhanden(platform::dao::Recordset& rs);
// Whether the database has a table of that name, regardless of case.
bool fTabelleVorhanden(platform::dao::Database& db, const QString& tabelle);

// Waits the given seconds while window events are processed (other handlers
// may run meanwhile); events are processed at least once.
void Warten(int32_t sekunden);

// A desktop link to `ziel`; the arguments, description and working folder
// only when not empty. Failures go to the caller.
void Verknuepfung_erstellen(const QString& ziel, const QString& symbol, const QString& linkdatei,
                            const QString& argumente, const QString& beschreibung, const QString& arbeitsordner);
// A special folder by its Windows identifier (0 the desktop); empty when none.
QString fSpezialordner(int32_t csidl);

// Every apostrophe doubled, for a text literal in SQL.
QString fApostrophVerdoppeln(const QString& text);

// Called from a catch block of a tool-bar command: a cancelled dialog ends the
// command quietly, any other failure is shown. Other exception types pass on.
void Befehlsfehler_melden();

// The sticky note: a top-level tool window of which there is one. Closing it
// clears `globNotizOffen` and keeps its placement.
inline bool globNotizOffen = false;
class Haftnotiz : public QWidget {
    Q_OBJECT
public:
    explicit Haftnotiz(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* e) override;
};
// Closes the open sticky note; nothing happens when none is open.
void Haftnotiz_entladen();

}  // namespace core
