#pragma once
// "Mail-Archivierung": takes the mails of the inbox or the sent
// folder of the mail store over into the current mail archive.
#include <QDialog>

#include <atomic>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace mail {

class StartBrevio : public QDialog {
    Q_OBJECT
public:
    explicit StartBrevio(QWidget* owner = nullptr);

    QComboBox* xpCombo1;
    QPushButton* xpButton2;
    QCheckBox* Check1;
    QRadioButton* sevOption1;
    QRadioButton* sevOption2;
    QLineEdit* Text2;
    QPushButton* xpButton5;
    QCalendarWidget* MonthView1;
    QPushButton* xpButton3;
    QLabel* Label3;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QPushButton* xpButton4;
    QLabel* Label1;
    QPlainTextEdit* Text1;
    QLineEdit* txtStatus;
    QPushButton* xpButton1;

    long MaxGesamtSize = 0;
    std::atomic<bool> bAbort{false};  // set by the window, read by the run

    void Knopf_aus();
    void Knopf_an();

    void xpButton2_Click();
    void xpButton3_Click();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void ordnerGewaehlt();
    void check1Geklickt();
    void option1Geklickt();
    void option2Geklickt();
    void kalenderUmschalten();
    void datumGeklickt(const QDate& d);
    void lauf(bool nurUngelesen);

    // The archive chosen when the dialog opened.
    QString dbDatei_, dbName_, datenbanktyp_, ablageLaufwerk_;
    bool laeuft_ = false;
};

}  // namespace mail
