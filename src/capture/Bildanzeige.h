#pragma once
// The capture form "Daten erfassen...": shows the inbox documents one after
// another beside one entry box per field of the current archive and files
// each as a record. A child window of the main window; there is one.
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "core/MMedia.h"
#include "core/Prozeduren.h"
#include "platform/dao/Dao.h"
#include "platform/imaging/Seitenansicht.h"

class QCalendarWidget;
class QDate;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiSubWindow;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;

namespace platform::imaging {
class BildControl;
}
namespace platform::documents {
class Dokumentansicht;
}

namespace capture {

struct Erkennungsseite;

// Tests: called inside the save's transaction after the record row (1) and
// after the page rows (2).
inline std::function<void(int)> globSpeicherpruefpunkt;
// Tests: called as the form starts to read the first inbox file.
inline std::function<void()> globVorDerErstenSeite;
// Tests: deletes the filed inbox file in place of core::fDateiLoeschenWennGleich.
inline std::function<core::Loeschergebnis(const QString&, const core::Dateikennung&)> globPostkorbLoeschen;

class Bildanzeige : public QWidget {
    Q_OBJECT
public:
    explicit Bildanzeige(QWidget* parent = nullptr);
    ~Bildanzeige() override;

    // The open form, or null.
    static Bildanzeige* instanz();

    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    // Lays the form out with the splitter at x (twips); x is left clamped.
    void SizeControls(double& x);

    void Archivierte_entfernen();
    void Postkorbdatei_anzeigen();
    void Erfassungsfelder_aufbauen(const QString& dbPfad, const QString& tabelle);

    // Save, skip, reset, reset after a paste, end.
    void xpButton2_Click();
    void xpButton3_Click();
    void xpButton8_Click();
    void xpButton9_Click();
    void xpButton7_Click();
    // Paging and the jump frame.
    void xpButton4_Click();
    void xpButton5_Click();
    void Text4_Click();
    void xpButton10_Click();
    void xpButton12_Click();
    // The key map; true when the key was acted on.
    bool Form_KeyDown(int taste);

    // Lets go of what holds the current document (browser element, medium).
    void Dateien_schliessen();
    // "Drucken" on the tool bar: the shown inbox document.
    void Drucken();

    // The image tool bar and the mouse and slider work on the shown page.
    void Toolbar1_ButtonClick(int index);
    void Slider1_Click();
    void Slider2_Click();
    void Slider3_Click();
    void sevCheck1_Click();
    void Timer1_Timer();
    void LEAD1_MouseDown(int button, int shift, double x, double y);
    void LEAD1_MouseMove(int button, int shift, double x, double y);
    void LEAD1_MouseUp(int button, int shift, double x, double y);
    void LEAD1_RubberBandDone();
    void LEAD1_PanWindowEvent(int code);
    // Regions on the shown page (zone recognition).
    void SetRegionTool(int nNewRegionTool);
    void SaveBackground();
    void CancelRegion();
    void LEAD1_RegionDone();
    // After the inbox changed outside: lists it again and shows the file
    // `zeigen` (the first file when it is not listed).
    void Postkorb_neu_lesen(const QString& zeigen = {});

private:
    // The page view: the picture control, its commands and their state.
    platform::imaging::Seitenansicht* seitenansichtAnlegen();
    platform::imaging::Seitenansicht* const seitenansicht_ = seitenansichtAnlegen();

public:
    // The magnifier of the form's page runs; kept by the page view.
    bool& bMagnifierOn = seitenansicht_->lupeAn;
    bool bMediaPaused = false;
    bool bMediaMuted = false;

    // Text recognition (Texterkennung.cpp): the page shown into Text3, the
    // zone in LEAD2 into the box of globFokusFeld.
    void Volltext_erkennen();
    void Zonentext_erkennen();
    // The pages of the document shown, in page order.
    QList<Erkennungsseite> Erkennungsseiten();

    // Entry aids and the key filter of the entry boxes (Eingabehilfen.cpp).
    void Eingabehilfen_verbinden();
    void Eingabefelder_verbinden();
    bool Eingabehilfen_Ereignis(QObject* o, QEvent* e);
    // True when the key reaches the box; `k` the typed character's code.
    bool Text1_KeyPress(int index, int k);
    // A paste into box `index` by key, menu, drop or middle button; true
    // when the event was one and is done.
    bool Text1_Einfuegeereignis(int index, QEvent* e);
    // `text` into the box where the box's type takes it, else its message.
    void Text1_Einfuegen(int index, const QString& text);
    void Text1_Change(int index);
    void Text1_DblClick(int index);
    void Text1_LostFocus(int index);
    void Text2_Change();
    void Text2_DblClick();
    void Text8_DblClick();
    void Kalender_DateClick(const QDate& tag);
    void Kalender2_DateClick(const QDate& tag);
    void sevCheck5_Click();
    void xpButton11_Click();
    void Optionen_Click(QCheckBox* box);
    // Before a save: false while "Wiedervorlage" is ticked without a date;
    // the follow-up panel then asks for it.
    bool Wiedervorlage_bereit();
    // The archive list (Archivwechsel.cpp).
    void Combo1_Click();
    // F2: the archive chooser, its choice taken over as the list's would be.
    void Datenbank_wechseln();
    // Completion only while the last key was no Backspace.
    bool zeichenOK = true;

    int nSeite = 1;
    bool bZonenModus = false;
    int nRegionTool = 0;
    bool bSplitterZiehen = false;
    QStringList DBNamen;
    QStringList DBPfade;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void aufbauen();
    // The form's parts (BildanzeigeAufbau.cpp).
    void leisteAufbauen();
    void linkeLeisteAufbauen();
    void dokumentflaecheAufbauen();
    void splitterAufbauen();
    void eingabeseiteAufbauen();
    void knopfleisteAufbauen();
    void rahmenAufbauen();
    void Bildleiste_verbinden();
    // One tool-bar command; false when it ends without the Pan step.
    bool Leistenbefehl(int index);
    // The page commands on the page shown.
    // The media buttons 18 to 21.
    core::Medienknoepfe medienknoepfe();
    void Leistenbild_setzen(int knopf, int bild);
    void Slider1_Maus(bool gedrueckt);
    // false: destroyed without a close, the main window may be going too.
    void Form_Unload(bool geschlossen);
    void File1_lesen();
    int anzahlFelder() const { return int(text1_.size()) - 1; }
    void fokusErstesFeld();
    void bildEinpassen();
    void dokumentFreigeben();
    void browserEntladen();
    platform::documents::Dokumentansicht* browser() const;
    platform::documents::Dokumentansicht* browserLaden();
    void knoepfe(int von, int bis, bool sichtbar);
    void Stapelseite_zeigen(int n);
    void Bild_blaettern(int seite);
    void blaettern(platform::imaging::Seitenzug zug);
    void browserDrucken();
    void erfassungBeenden();
    // The archive switch of the list and of F2.
    void Archiv_wechseln(const QString& name, const QString& ordner);
    // Before Escape ends the capture: true when no box holds input not yet
    // filed, or when the user lets it go; "Nein" keeps the form as it is.
    bool endeBestaetigt();
    void splitterMaus(QEvent* e);
    void splitterMalen();
    QString aktuelleDatei() const;
    QString stapelPfad() const;
    bool speichern();
    // Shows the file at globDokumentIndex; the name of the file when it
    // could not be shown (its error reported), else empty.
    QString Postkorbdatei_laden();
    // Remembers the file as passed over for the session.
    void statuszeileSetzen(const QString& name);
    void uebergehen(const QString& name, bool unlesbar);
    // The skip's question at the end of what can be filed; Yes ends the capture.
    void erfassungBeendenFragen();
    // A box whose text the save cannot take (core::Feldumwandlung::Fehler):
    // its message, and the focus into it.
    void Feld_ablehnen(QLineEdit* box, int fehler);
    // After a file that could not be shown: says which, and offers to skip
    // it while other files wait; true when it is to be skipped.
    bool unlesbareDatei(const QString& name);

    // The shown inbox document's kind, type, page count and page as the form
    // read them. The shared current-record values with those names are the
    // last window's: the hit list and the viewers set them for their records
    // while the form is open, so everything here reads its own.
    struct Dokumentwerte {
        QString docTyp;
        long blattzahl = 0;
        long seite = 1;
        bool istBild = true;
        bool istFremdformat = false;
        bool istMultimedia = false;
    };
    Dokumentwerte dok_;
    // While the display step runs (a medium opening may run events): the
    // shared values are being set for the form then.
    bool laedt_ = false;
    // The shared values as the display step left them, into dok_; and back.
    void eigeneWerteMerken();
    void eigeneWerteSetzen() const;
    void seiteSetzen(long n);

    // Whether the current inbox file is on display; a file that could not be
    // read is never filed. unlesbar_ names the file that failed.
    bool angezeigt_ = false;
    QString unlesbar_;

    QWidget* toolbar1_;
    QList<QToolButton*> buttons_;  // 1-based: buttons_[0] is null
    QComboBox* combo1_;
    QCheckBox* sevCheck1_;
    QCheckBox* sevCheck2_;
    QCheckBox* sevCheck3_;
    QCheckBox* sevCheck4_;
    QCheckBox* sevCheck5_;
    QFrame* frame3_;
    QWidget* picture4_;
    QLineEdit* text4_;
    QLineEdit* text5_;
    QLineEdit* text6_;
    QSlider* slider1_;
    platform::imaging::BildControl* lead1_;
    platform::imaging::BildControl* lead2_;
    QGroupBox* frame2_;
    QWidget* mmBox_;
    QLabel* label5_;
    platform::documents::Dokumentansicht* webBrowser0_;
    QWidget* imgSplitter_;
    QWidget* picSplitter_;
    QScrollArea* scroller1_;
    QWidget* inhalt_;
    QFrame* shape1_;
    QLabel* label4_;
    QList<QLineEdit*> text1_;
    QList<QLabel*> label1_;
    QPlainTextEdit* text2_;
    QLabel* label13_;
    QPlainTextEdit* text3_;
    QPushButton* xpButton1_;
    QCalendarWidget* kalender_;
    QWidget* picture6_;
    QLineEdit* text8_;
    QCalendarWidget* kalender2_;
    QWidget* picture3_;
    QPushButton* xpButton2_;
    QPushButton* xpButton7_;
    QPushButton* xpButton9_;
    QGroupBox* frame1_;
    QProgressBar* progressBar1_;
    QGroupBox* frame5_;
    QGroupBox* frame4_;
    QLineEdit* text7_;
    QListWidget* file1_;
    QTimer* timer1_;
    QObject* eingabehilfen_ = nullptr;
    QPoint ziehStart_;

    platform::dao::Database Db;
    platform::dao::Recordset RS;
    bool entladen_ = false;
    bool ocrLaeuft_ = false;
    // The archive the boxes were built for, with its limit: another window
    // may choose another current archive while the form is open.
    archives::Archivort archiv_;
    // Where the splitter should stand (twips) whatever the width allows now;
    // while it is the default it follows three quarters of the width.
    double splitterSoll_ = 0;
    // Inbox files filed whose deletion failed: left out of the list.
    QStringList nichtGeloescht_;
    // Inbox files passed over in this session, as they were then: left out
    // of the list while unchanged. A reset brings back those passed over by
    // choice, never those that could not be shown.
    struct Uebersprungen {
        core::Dateikennung kennung;
        bool unlesbar = false;
    };
    QHash<QString, Uebersprungen> uebersprungen_;
    // Files the last listing left out for that.
    int ausgelassen_ = 0;
    bool splitterVorgabe_ = false;
    long archivMaximalSize_ = 0;
    // The connection every save of this form goes through.
    archives::Archivverbindung verbindung_{this};
};

// Creates, loads and shows the form in the main window; false when it did
// not open.
bool Bildanzeige_oeffnen();

}  // namespace capture
