#pragma once
// The scan form "Twain-Scannen": scans pages through the scanner object into
// the page list of LEAD1, shows them, and saves them into the inbox as
// single sheets, one multi-page TIFF, one inbox container or one PDF. The
// settings panel Picture3 chooses format, depth, quality and the PDF switch.
#include <QDialog>
#include <QList>

#include <memory>

#include "intake/Scanformate.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace platform::imaging {
class BildControl;
}
namespace platform::scan {
class RasterTwain;
class TwainHilfsobjekt;
}  // namespace platform::scan

namespace intake {

class frmTwainScan : public QDialog {
    Q_OBJECT
public:
    explicit frmTwainScan(QWidget* eltern = nullptr);
    ~frmTwainScan() override;

    // The form is one instance for the program run: these fields keep their
    // values from one opening to the next.
    static inline int Bildanzahl = 0;
    static inline bool BilderGespeichert = false;
    static inline int Speicherzaehler = 0;
    static inline bool AbbruchAngefordert = false;
    static inline bool QualitaetWirdGesetzt = false;

    bool TwainSitzungAktiv = false;

    // Closing asks about unsaved pages; during a save it waits for the save.
    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Load();
    void Quelle_waehlen();
    void Scannen();
    void Scannen_fortsetzen();
    void Erfassen();
    void Seite_empfangen(const QImage& pBitmap);
    void Zurueck();
    void Vor();
    void Zoom(int schritt);
    void Gummiband_fertig();
    void Ansicht_freigeben(bool an);
    void Testfunktionen_zeigen();
    void Bild_laden();
    void Uebertragen();

    void Speichern(Speicherart art);
    void Bedienung_sperren(bool gesperrt);

    // Settings panel.
    void Option_Click(int nummer);
    void Option_waehlen(int nummer);
    void Tiefe_zeigen(int tiefe);
    void Tiefe_gewaehlt(int index);
    void Qualitaet_Scroll(int wert);
    void Qualitaet_Change();
    void PDF_Schalter(bool an);
    void Einstellungen_OK();
    void Einstellungen_anwenden();
    QWidget& Einstellungsfenster();

    std::unique_ptr<platform::scan::RasterTwain> RasterTwain;
    std::unique_ptr<platform::scan::TwainHilfsobjekt> TwainHilfsobjekt1;
    std::unique_ptr<QWidget> einstellungsfenster_;
    bool speichertGerade_ = false;

    QFrame* Picture1;
    platform::imaging::BildControl* LEAD1;
    QPushButton* xpButton1;
    QGroupBox* sevFrame2;
    QPushButton* xpButton18;
    QPushButton* xpButton21;
    QLabel* Label2;
    QLineEdit* Text2;
    QGroupBox* sevFrame1;
    QPushButton* xpButton19;
    QPushButton* xpButton20;
    QPushButton* xpButton23;
    QPushButton* xpButton24;
    QGroupBox* sevFrame3;
    QPushButton* xpButton25;
    QPushButton* xpButton7;
    QPushButton* xpButton26;
    QPushButton* xpButton8;
    QPushButton* xpButton3;
    QProgressBar* ProgressBar1;
    QLabel* Label6;
    QPushButton* xpButton2;
    QWidget* Picture2;
    platform::imaging::BildControl* LEAD2;
    QPushButton* xpButton4;
    QPushButton* xpButton5;

    QFrame* Picture3;
    QGroupBox* sevFrame4;
    QList<QRadioButton*> Optionen;  // Option5 .. Option15, format 1 .. 11
    QGroupBox* sevFrame5;
    QComboBox* xpCombo1;
    QGroupBox* sevFrame6;
    QScrollBar* FlatScrollBar1;
    QLineEdit* Text1;
    QGroupBox* sevFrame7;
    QCheckBox* Check1;
    QPushButton* xpButton6;
};

// Opens the form modally (the main window's "Scannen"); true once shown.
bool frmTwainScan_zeigen();

}  // namespace intake
