#pragma once
// The document viewer: one window per opened record. Its load takes the
// current record and archive into the window (later choices never redirect
// it), fetches the stored pages and shows them as a page image, a medium, a
// browsed document, or hands them to their own application. The window's
// temporary files carry its number and are removed when it closes.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "archives/Archivformat.h"
#include "core/Einstellungen.h"
#include "core/MMedia.h"
#include "platform/imaging/Seitenansicht.h"

class QAction;
class QCalendarWidget;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;
class QToolBar;

namespace platform::imaging {
class BildControl;
}
namespace platform::documents {
class Dokumentansicht;
}

namespace viewer {

class Vorablesung;
class Vorabstart;

// What a window that shows a stored page says of one that is damaged (a
// JPEG cut short or with corrupt data), shown as far as it reads; `name`
// names the record (archives::Satzname).
QString Schadenshinweis(const QString& name);
// A message about a stored document with the window's own temporary copies
// (`dateien`, by full path or by name) named as the record `satz`.
QString mitSatzname(QString text, const QStringList& dateien, const QString& satz);

// Magnifier mode and pointer state, one for every image window (the capture
// form's too).
using core::globCursorGesteuert;
using core::globLupeAktiv;

// The move actions of the page source, as its validate event reports them.
enum Bewegung { MoveFirst = 1, MovePrevious = 2, MoveNext = 3, MoveLast = 4, MoveAndere = 0 };

// The page counter after a move; `geaendert` tells whether it took a new value.
int16_t neueSeite(int aktion, int16_t seite, int16_t blattzahl, bool& geaendert);

// One zoom step of 5 percent: up while below 500, down while above 5.
double zoomSchritt(double zoom, bool hinein);
// The slider follows a zoom only strictly inside 5 to 500.
bool balkenFolgt(double zoom);

enum class Anzeigemodus { Fremd, Bild, Medien, Browser, BrowserPdf };
// The first test that holds: foreign list, image, media list (exact), PDF.
Anzeigemodus anzeigemodus(bool fremdformat, bool bild, const QString& typ, const QStringList& mmFormate);

// Rounding to the nearest whole number, halves to the even neighbour.
int gerundet(double wert);

// The page box of a printed page in inches: 8 x 10 in portrait, 10 x 8
// otherwise; legal paper makes the long side 14.
QSize seitenbox(int orientation, int paperSize);
// A page's print size in 1/600 inch: the bitmap fitted into the box with its
// own aspect ratio, the computed side rounded halves to even.
QSize druckgroesse(QSize bitmap, QSize box);

// The inbox copy's name: "ddmmyyyyhhnnss." & type.
QString postkorbName(const QDateTime& zeit, const QString& typ);
// Copies the file into the inbox under a hidden temporary name and renames
// it when complete; an existing file is never replaced (a counter is added).
// Returns the path written; throws platform::Error.
QString inPostkorbKopieren(const QString& quelle, const QString& postkorb, const QString& name);
// The type of an image file by its bytes ("TIF", "JPG", "PNG" …), empty
// when it is no image.
QString bildtypVon(const QString& datei);

class BildViewer : public QWidget {
    Q_OBJECT
public:
    explicit BildViewer(QWidget* parent = nullptr);
    ~BildViewer() override;

    // Reads the current record and archive and prepares the window for its
    // mode. False when the window unloaded itself (foreign application,
    // missing external file); the caller then shows nothing.
    bool laden();
    // The record's first part, opened for the current record before the
    // window was built (null where it is read whole); the next laden()
    // takes it when it loads that record.
    static std::unique_ptr<Vorabstart> vorabStarten();
    void vorabUebernehmen(std::unique_ptr<Vorabstart> frueh);

    // The window became the active one: an image viewer points the shared
    // type values at its own document.
    void Form_Activate();
    // The keyboard on the document shown (the page, the browsed document,
    // the media window), so that the window's keys reach it.
    void tastaturNehmen();

    // The tool bar, by button number 1 to 33.
    void Toolbar1_ButtonClick(int index);
    QAction* knopf(int index) const;

    // The record's page rows, moved like a data control: each move first
    // runs the page counter, then loads the row's page.
    void Data2_bewegen(int aktion, int anzahl = 0);
    bool Data2_BOF() const { return pos_ < 0; }
    bool Data2_EOF() const { return pos_ >= zeilen_.size(); }

    // A multi-page TIFF's first page is shown before the record's whole
    // file is read; this waits until it is in (every command waits for it).
    void satzAbwarten();

    // Paging buttons and the jump frame.
    void xpButton5_Click();
    void xpButton6_Click();
    void xpButton7_Click();
    void xpButton8_Click();
    void StatusBar1_PanelClick();
    void xpButton9_Click();
    void xpButton3_Click();

    // Moves the glass (twips of LEAD1's client area); the control's code.
    int16_t Lupe_bewegen(float& x, float& y);

    // The follow-up panel's calendar: writes the record's entry with this
    // due date and the keyword, then hides the panel.
    void Kalender_DateClick(const QDate& tag);
    void Text1_DblClick();
    // Image settings: one brightness or contrast step of the page shown.
    void Slider2_Change();
    void Slider3_Click();

    // Files this window wrote into TEMP.
    const QStringList& eigeneDateien() const { return eigeneDateien_; }
    int nummer() const { return nummer_; }
    const archives::Archivort& archiv() const { return ort_; }

    // Per-window state.
    int32_t DokID = 0;
    int16_t DokBlattzahl = 0;
    int16_t DokSeite = 0;
    QString DokTyp;
    QString DokNotizen;
    QByteArray DokInhalt;  // bytes of the current row (other kinds)
    QString DokPfad;       // the current page's external file (kind "Extern")
    QString DokDatei;
    bool IstBildModus = false;
    bool IstMedienModus = false;
    bool IstFremdformat = false;
    bool DateiMehrseitig = false;
    int DateiSeite = 0;

private:
    // The page view: the picture control, its commands and their state.
    platform::imaging::Seitenansicht* seitenansichtAnlegen();
    platform::imaging::Seitenansicht* const seitenansicht_ = seitenansichtAnlegen();

public:
    // The angle buttons 4 and 5 gave; kept by the page view.
    int16_t& Drehwinkel = seitenansicht_->drehwinkel;
    bool SprungAktiv = false;
    bool Pausiert = false;
    bool Stumm = false;
    Anzeigemodus modus() const { return modus_; }
    // The browser document's hand-over copy and the medium played, as the load wrote them.
    const QString& uebergabeDatei() const { return uebergabeDatei_; }
    const QString& mediendatei() const { return mediendatei_; }
    // The picture a tool-bar button shows (its number in the image list).
    int knopfbild(int index) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void aufbauen();
    // The load's steps (BildViewerLaden.cpp).
    void satzUebernehmen();
    void fensterVorbereiten();
    void platzUndNavigatorSetzen();
    std::unique_ptr<Vorablesung> ersteSeiteVorablesen(bool extern_, Vorabstart* frueh);
    static bool vorablesbar(bool extern_, Anzeigemodus modus, const QString& typ);
    static archives::Archivort ortDesSatzes();
    void zeilenLesen(bool extern_);
    bool externeDateiDa();
    void fremdOeffnen(bool extern_);
    void bildmodusZeigen(bool extern_, std::unique_ptr<Vorablesung>& vorab);
    bool vorabZeigen(Vorablesung& vorab);
    void ersteSeiteZeigen(bool extern_);
    void medienmodusZeigen(bool extern_);
    void browsermodusZeigen(bool extern_);
    // The stored place (Viewerplatz.cpp).
    void platzLaden();
    void platzSpeichern();
    void panelsAufbauen();
    QFrame* wiedervorlagepanel();
    bool panelEreignis(QObject* o, QEvent* e);
    void Form_Resize();
    void Form_Unload();
    void eigenesFreigeben();
    bool tasteGedrueckt(int code);
    void zoomen(bool hinein);
    void Data2_Validate(int aktion);
    void Data2_Reposition();
    QString seitenquelle(int zeile);  // writes the row's page file, returns its path
    QString schreibeTemp(const QString& name, const QByteArray& inhalt);
    void ladeDateiseite();
    void blaettern(platform::imaging::Seitenzug zug);
    void panAus(bool& warAn);
    void panWieder(bool warAn);
    void fehlerMelden(long nummer, const QString& text);
    // Says so when the page just shown is damaged.
    void schadenMelden();
    void notizZeigen();
    void Lupe_druecken(int knopf, double x, double y);
    void Lupe_ziehen(int knopf, double x, double y);
    void Lupe_loslassen(int knopf, double x, double y);
    void Gummiband_fertig();
    void Pan_umschalten();
    void Balken_druecken();
    void Balken_loslassen();
    void Balken_ziehen(int wert);
    void Balken_klick(int wert);
    void Timer1_Timer();
    void ausblenden(int panel, bool sichtbar);
    void knopfbildSetzen(int index, int bild);
    // Stop, Start, Pause and Mute: the buttons 21 to 24.
    core::Medienknoepfe medienknoepfe();
    void mailen();
    void drucken();
    void browserDrucken();
    void druckseiteZeigen(int seite, bool erste);
    void anApplikation();
    void inPostkorb();
    int fensterHoeheTwips() const;
    int fensterBreiteTwips() const;

    archives::Archivort ort_;
    QString kennwort_;
    QList<archives::Dokumentzeile> zeilen_;
    std::unique_ptr<Vorabstart> vorabstart_;
    std::shared_ptr<class Satzleser> satzleser_;  // while the record is read whole
    QString kopie_;                               // the paging copy it writes
    int pos_ = 0;
    int nummer_ = 0;
    Anzeigemodus modus_ = Anzeigemodus::Bild;
    QStringList eigeneDateien_;
    QString fremdDatei_;
    QString uebergabeDatei_;
    QString mediendatei_;
    // The record as messages name it, read when one needs it.
    QString satzname();
    QString satzname_;
    bool entladen_ = false;
    bool erstesLaden_ = false;  // the load writes the first page's file; its image mode shows it

    QToolBar* Toolbar1_ = nullptr;
    QList<QAction*> knoepfe_;
    QStatusBar* StatusBar1_ = nullptr;
    QLabel* panels_[6] = {};
    QFrame* Frame2_ = nullptr;
    QCheckBox* sevCheck1_ = nullptr;
    QPushButton* xpButton_[4] = {};
    QSlider* FlatScrollbar1_ = nullptr;
    platform::imaging::BildControl* LEAD1_ = nullptr;
    platform::documents::Dokumentansicht* WebBrowser1_ = nullptr;
    QWidget* MMFenster_ = nullptr;
    QLabel* Label4_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QFrame* Picture1_ = nullptr;
    QCalendarWidget* Kalender_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    // The follow-up keyword as the panel showed it (see the mail viewer).
    QString stichwortGezeigt_;
    QFrame* Frame1_ = nullptr;
    QSlider* Slider2_ = nullptr;
    QSlider* Slider3_ = nullptr;
    QLabel* Picture2_ = nullptr;  // grip of Frame1
    QLabel* Picture3_ = nullptr;  // grip of Picture1
    QFrame* Frame4_ = nullptr;
    QLineEdit* Text7_ = nullptr;
    QPushButton* xpButton9_ = nullptr;
    QPushButton* xpButton3_ = nullptr;
};

// Creates a viewer as an MDI child of the main window, loads it from the
// current record and shows it. False when it closed itself while loading.
bool BildViewer_oeffnen();

}  // namespace viewer
