#pragma once
// The search mask "Daten suchen...": one row per searchable field of the
// current archive, a date range in place of the date field, the notes or
// mail body, the SQL panel and the full-text box.
#include <QList>
#include <QWidget>

#include "search/Suchabfrage.h"

class QCalendarWidget;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace search {

// The range box the calendar fills: 1 for Text3, 2 for Text4.
struct Kalenderziel {
    long globUebergabeNr = 0;
};
inline Kalenderziel globKalenderziel;

class Suchen : public QWidget {
    Q_OBJECT
public:
    explicit Suchen(QWidget* parent = nullptr);
    ~Suchen() override;

    // The load: placement, caption, rows; failures end it silently.
    void laden();
    // Closes the mask (its MDI frame too).
    void entladen();

    // Rows built so far: single-line rows 1..n (0 is the template).
    int zeilenzahl() const { return static_cast<int>(text1_.size()) - 1; }
    QLineEdit* Text1(int i) const { return text1_.value(i); }
    QLabel* Label1(int i) const { return label1_.value(i); }
    // Used by the field builder.
    QLineEdit* zeileAnlegen(const QString& feld, int maxLaenge, const QString& tip);
    void memoAnlegen(const QString& feld);

    // What the rows, boxes and options hold now.
    Sucheingabe eingabe() const;
    QString volltextbegriff() const;
    QString getippteAbfrage() const;
    void setzeGetippteAbfrage(const QString& text);
    void zeigeSqlPanel();
    // The focus to the first row's box (the "von" box for a date row).
    void aktivieren();
    // Without a size of the user's: as high as the rows and the notes box
    // need, as far as the work area allows, so that nothing is cut at the
    // field area's foot.
    void hoeheEinpassen();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void anordnen();
    bool zeilentaste(int i, QKeyEvent* k);
    bool datumstaste(QLineEdit* box, QKeyEvent* k);
    void zeileDoppelklick(int i);
    void memoDoppelklick();
    void kalenderGeklickt();
    QWidget* naechstesFeld(QWidget* von) const;

    QWidget* shape1_;
    QLabel* label3_;
    QCheckBox* check1_;
    QPushButton* xpButton5_;
    QScrollArea* scroller1_;
    QWidget* feld_;
    QList<QLabel*> label1_;
    QList<QLineEdit*> text1_;
    QList<int> obenTwips_;  // top of each row's box
    QPlainTextEdit* text2_;
    QLineEdit* text3_;
    QLineEdit* text4_;
    QLabel* label4_;
    QLabel* label5_;
    QCalendarWidget* kalender_;
    QGroupBox* frame1_;
    QPlainTextEdit* text5_;
    QWidget* picture2_;
    QWidget* picture1_;
    QLineEdit* text6_;
    QPushButton* xpButton3_;
    QPushButton* xpButton4_;
    int datumszeile_ = 0;
    int feldhoehe_ = 0;  // the field area's height before the SQL panel was shown
    bool kalenderGezogen_ = false;
    // The query the mask last wrote into the SQL box itself.
    QString abfrageGeschrieben_;
    // Something typed into a row, the notes, the range, the full-text box
    // or the SQL box: Escape asks before it goes.
    bool eingabenGetippt() const;
};

// Builds the rows of `form` from the archive's record table; failures go
// to the caller.
void Suchfelder_aufbauen(const QString& dbDatei, const QString& tabelle, Suchen& form);

// The open mask, if any.
Suchen* Suchen_offen();
// Creates, loads and shows the mask as an MDI child in the normal state.
bool Suchen_oeffnen();

}  // namespace search
