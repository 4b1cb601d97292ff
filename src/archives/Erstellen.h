#pragma once
// The two windows that create a document archive: the one-page dialog
// `Erstellen` and (ErstellenWIZ.h) the six-page wizard. Both share the
// controls and the logic below; they differ only in how they lay them out.
//
// Controls (objectName):
//   Text1 name box, Text2 place box (read-only), Dir1 folder tree,
//   xpButton6 "Neues Verzeichnis erstellen",
//   ListView1 field list (Feldname, Feldtyp, Länge), xpButton3 "Feld hinzufügen",
//   xpButton4 "Alles neu", Label3/Text3 field name, Label4 "Feldtyp",
//   Option1(0..3) Text/Zahl/Datum/Währung, Label5/Text4/Slider1 length, xpButton5 "OK",
//   Option2(0..3) 640 MB / 700 MB / 1 GB / free size, Text5 free size in MB, Label6,
//   Check1 "Externen Speicher verwenden", Drive1 store root,
//   xpButton1 "Abbruch", xpButton2 "Datenbank speichern".
#include <QDialog>
#include <QString>

#include "archives/Archivformat.h"
#include "platform/ui/Verwerfen.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace archives {

// The logged-in user who created an archive may open it at once: its name
// joins that user's allowed archives, in table User and in the Session.
// A failure says so; the archive stays.
void Ersteller_freigeben(const QString& datenbankname);

class ErstellenBasis : public QDialog {
    Q_OBJECT
public:
    // The entered archive, as the save would build it.
    Archivanlage anlage() const;

protected:
    explicit ErstellenBasis(QWidget* owner);
    // Set up after the subclass has placed the controls (Load).
    void laden();
    bool eventFilter(QObject* obj, QEvent* ev) override;
    // The button Enter presses.
    void setzeStandard(QPushButton* knopf);

    // Texts that differ between the two windows.
    QString maximalFelderText_ = QStringLiteral("Es können maximal 50 Felder angelegt werden!");
    QString maximalFelderTitel_ = QStringLiteral("Fehler");

    QGroupBox* Frame1;  // name
    QGroupBox* Frame2;  // place
    QGroupBox* Frame3;  // fields
    QGroupBox* Frame4;  // size
    QGroupBox* Frame5;  // external store
    QLineEdit* Text1;
    QPlainTextEdit* Text2;
    QTreeView* Dir1;
    QFileSystemModel* dirModell_;
    QPushButton* xpButton6;
    QTreeWidget* ListView1;
    QPushButton* xpButton3;
    QPushButton* xpButton4;
    QLabel* Label3;
    QLineEdit* Text3;
    QLabel* Label4;
    QRadioButton* Option1[4];
    QButtonGroup* typGruppe_;
    QLabel* Label5;
    QLineEdit* Text4;
    QSlider* Slider1;
    QPushButton* xpButton5;
    QRadioButton* Option2[4];
    QLineEdit* Text5;
    QLabel* Label6;
    QCheckBox* Check1;
    QComboBox* Drive1;
    QPushButton* xpButton1;
    QPushButton* xpButton2;

private:
    void ordnerGewaehlt();
    void neuesVerzeichnis();
    void feldHinzufuegen();
    void typGewaehlt(int typ);
    void zeigeLaenge(bool an);
    void laengeGeaendert(const QString& text);
    // An emptied length box gets "1" when the user leaves it or confirms.
    void laengeAbschliessen();
    void eintragGewaehlt(QTreeWidgetItem* item);
    void editorOk();
    void editorSchliessen();
    void allesNeu();
    void speichern();
    QString typName() const;
    QString speicherwurzel() const;

    bool editModus_ = false;
    int editPos_ = 0;
    int gemerkteLaenge_ = 30;
    platform::ui::Eingabestand eingaben_;
};

class Erstellen : public ErstellenBasis {
    Q_OBJECT
public:
    explicit Erstellen(QWidget* owner = nullptr);
};

}  // namespace archives
