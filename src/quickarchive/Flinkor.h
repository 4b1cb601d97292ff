#pragma once
// The quick-archive window: the archive list, one entry box per index field
// of the chosen archive, the notes box, "Abbruch" and "Archivieren".
#include <QStringList>
#include <QWidget>

#include "archives/Archivverbindung.h"
#include "quickarchive/Schnellablage.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace quickarchive {

class Flinkor : public QWidget {
    Q_OBJECT
public:
    explicit Flinkor(QWidget* parent = nullptr);

    QString dbFilename;
    QString dbTable;
    QString dbName;
    QString globArchivDoc;
    bool dbAuswahl = false;
    QString altText;
    QStringList dbNamen;
    QStringList dbPfade;

    // Number of loaded Text1 elements, the template included.
    int anzahlText1() const { return static_cast<int>(text1_.size()); }
    QLineEdit* Text1(int i) const { return text1_.value(i); }

    void Combo1_Click(int k);
    void xpButton3_Click();
    void xpButton4_Click();
    void Kalender_DateClick(const QDate& datum);

    // Builds the boxes of the archive's record table (Erfassungsfelder_aufbauen).
    friend void Erfassungsfelder_aufbauen(const QString& dbPfad, const QString& tabelle, Flinkor& fenster);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Load();
    void Fensterposition_laden();
    void letzteWiederherstellen();
    bool Archivierte_entfernen();
    bool dokumentpfadPruefen();
    bool werteEingegeben() const;
    void beenden();
    void Form_Activate();
    void felderEntfernen();
    void felderAufbauen();
    void bereichAnpassen();
    bool Text1_KeyPress(int index, QChar zeichen);
    void Text1_Einfuegen(int index, const QString& text);
    void Text1_LostFocus(int index);
    void Text1_DblClick(int index);
    void Text2_DblClick();
    int indexVon(QObject* o) const;
    void rahmenAbziehen();

    QLabel* label2_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QScrollArea* scroller1_ = nullptr;
    QWidget* inhalt_ = nullptr;
    QList<QLineEdit*> text1_;
    QList<QLabel*> label1_;
    // The field each box was built for, by box index (0: the template).
    QList<Erfassungsfeld> felder_{Erfassungsfeld{}};
    QPlainTextEdit* text2_ = nullptr;
    QCalendarWidget* kalender_ = nullptr;
    QPushButton* xpButton3_ = nullptr;
    QPushButton* xpButton4_ = nullptr;
    bool beendet_ = false;
    // The stored outer size, until the window's frame is known.
    QSize aussenGroesse_;
    // The chosen archive, opened once for the boxes and the filing.
    archives::Archivverbindung verbindung_{this};
    archives::Archivort archivort(const QString& dbPfad) const;
};

void Erfassungsfelder_aufbauen(const QString& dbPfad, const QString& tabelle, Flinkor& fenster);

}  // namespace quickarchive
