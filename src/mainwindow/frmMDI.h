#pragma once
// The MDI main window: frame of every child window, tool bar `Picture1`,
// the menus, status bar `stat`, the inbox poll and the program's start-up
// and shutdown.
#include <QKeySequence>
#include <QMainWindow>
#include <QMargins>
#include <QStringList>

#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QStatusBar;
class QTimer;
class QToolButton;

namespace platform::scan {
class RasterTwain;
class TwainHilfsobjekt;
}  // namespace platform::scan

namespace archives {
struct Zusatzprogramm;
}

namespace mainwindow {

// Set by the start-up, read by the hit list, the viewers and the mail commands.
inline bool globTrefferAngedockt = false;
inline bool globOutlookVorhanden = false;
inline long globViewerNummer = 0;
inline QStringList globZusatzprogramme;
// Set by the capture form when it shows an inbox document.
inline bool globDokumentGeladen = false;

// Back colours of "Erfassen": the tool bar's own and the one for waiting files.
constexpr unsigned kLeistenfarbe = 0x00F1C4A5u;
constexpr unsigned kPostkorbVoll = 0x0080C0FFu;

// The commands that pick an archive before their window opens.
enum class Archivbefehl { Suchen, Volltext, Erfassen, Aendern, Export, Outlook };

class frmMDI : public QMainWindow {
    Q_OBJECT
    // The desktop colour behind the child windows (0x00BBGGRR).
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)
public:
    explicit frmMDI(QWidget* parent = nullptr);
    ~frmMDI() override;

    // Show: the first time runs Form_Load, later only brings it to the front.
    void zeigen();
    bool geladen() const { return geladen_; }
    uint BackColor() const { return backColor_; }
    void setBackColor(uint farbe);

    QMdiArea* mdiArea() const { return mdi_; }
    // Keeps the child windows clear of a docked panel along the area's edges.
    void Bereich_freihalten(const QMargins& rand);
    QMargins Bereich_rand() const;
    QStatusBar* stat() const { return stat_; }
    // Panel i (1-based, 1 to 6) of the status bar.
    QLabel* panel(int i) const;
    QTimer* timer1() const { return timer1_; }

    // One tick of the inbox poll.
    void Timer1_Timer();
    // Points the file list at the inbox and colours "Erfassen"; false when
    // the folder cannot be listed (the colour stays).
    bool Erfassen_einfaerben();

    // After the preview option changed: shows or closes the preview window
    // while the docked hit list is shown.
    void VorschauPruefer();

    // The guard of an archive command; true when its window may open.
    bool Archivbefehl_pruefen(Archivbefehl befehl);
    // The guard, then the command's window (registered by its subsystem
    // under the window's name, see core/Fenster.h).
    void Archivbefehl_ausfuehren(Archivbefehl befehl);

    // The add-on entries below "Zusatzprogramme einbinden", in the given order.
    void Zusatzmenue_aufbauen(const QList<archives::Zusatzprogramm>& programme);
    // The add-on window; OK rebuilds the entries.
    void Zusatzmodule_zeigen();

    // The scanner objects of "Twain-Quelle auswählen"; the shutdown ends their session.
    std::unique_ptr<platform::scan::RasterTwain> RasterTwain;
    std::unique_ptr<platform::scan::TwainHilfsobjekt> TwainHilfsobjekt1;
    bool TwainSitzungAktiv = false;
    bool WebReportImBrowser = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The constructor's parts: tool bar `Picture1` with its buttons, the
    // menus (Hauptmenue.cpp), the status bar's six panels.
    void Werkzeugleiste_aufbauen();
    void Menues_aufbauen();
    void Statusleiste_aufbauen();
    void Lade_Texte();
    // Places the tool-bar buttons and separators; captions that grew widen their buttons.
    void Leiste_anordnen();
    // The four items of the "Ansicht" menu.
    void Leiste_Click(int i);
    void Form_Load();
    bool MDIForm_Unload();
    void Datenbankobjekte_schliessen();
    void Alle_Formulare_entladen();
    void admin_Click(int index);
    // The five commands of the "Fenster" menu, by their index.
    void Fenster_anordnen(int art);
    void Fensterliste_fuellen(QMenu* menu);
    void neueDB_Click();
    void neueMailDB_Click();
    void postkorb_Click();
    void twain_Click();
    void hilfe_Click();
    QAction* aktion(QMenu* menu, const QString& name, const QString& text, const QKeySequence& kurz = {});
    // A separator named as the menu's design names it.
    void trenner(QMenu* menu, const QString& name);
    QToolButton* knopf(const QString& name, const QString& text, const QString& tip);

    QMdiArea* mdi_;
    QStatusBar* stat_;
    QLabel* panels_[6] = {};
    QTimer* timer1_;
    QWidget* picture1_;
    QMenu* zusatz_ = nullptr;
    bool geladen_ = false;
    bool pollFehlerGemeldet_ = false;
    bool nachLangerArbeit_ = false;
    uint backColor_ = 0;
};

// The one instance for the whole run, created on first use.
frmMDI* frmMDI_instanz();
// Deletes the instance (tests).
void frmMDI_entladen();
// Registers the main window with the login.
void Hauptfenster_anmelden();

}  // namespace mainwindow
