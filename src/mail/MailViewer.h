#pragma once
// The mail viewer: one MDI child per opened mail with its header, body
// (HTML without scripts and without remote loads, or plain text), status
// bar, attachment panel and follow-up panel. Each window keeps its own copy
// of the archive and the mail it shows.
#include <QDate>
#include <QWidget>

#include "platform/dao/Dao.h"

class QCalendarWidget;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace platform::documents {
class HtmlAnsicht;
}
namespace platform::grid {
class DataGrid;
}

namespace mail {

class MailViewer : public QWidget {
    Q_OBJECT
public:
    explicit MailViewer(QWidget* parent = nullptr);
    ~MailViewer() override;

    // Opening: number, caption, splitter, then the mail named by
    // core::globUebergabe ("MDI", "Wiedervorlage", else the floating list).
    void Form_Load();
    // The mail core::globDocID of the current archive.
    void Create_Mail();
    void Form_Resize();

    // Header.
    QFrame* Picture2;
    QPushButton* xpButton1;   // "Drucken"
    QPushButton* xpButton9;   // "Weiterleiten"
    QPushButton* xpButton10;  // "Wiedervorlage"
    QPushButton* xpButton2;   // "Anlagen"
    QLabel* Label15;
    QPlainTextEdit* Text1;
    QPlainTextEdit* Text2;
    QPlainTextEdit* Text3;
    QPlainTextEdit* Text4;
    QPlainTextEdit* Text6;
    QPlainTextEdit* Text7;
    QLabel* Label8;
    QLabel* Label9;
    // Body.
    platform::documents::HtmlAnsicht* WebBrowser1;
    QPlainTextEdit* Text5;
    QFrame* Picture3;  // splitter
    // Attachments.
    QFrame* Picture1;
    platform::grid::DataGrid* Grid1;
    QGroupBox* sevFrame1;
    QPushButton* xpButton3;  // "Anzeigen"
    QPushButton* xpButton4;  // "Anlage speichern "
    QPushButton* xpButton6;  // "Alle Anlagen speichern "
    QPushButton* xpButton5;  // "Ausblenden"
    QWidget* WebBrowser2;    // the zip file as a folder
    QListWidget* lstZip;
    QPushButton* cmdZipOeffnen;
    QPushButton* cmdZipSpeichern;
    // Follow-up.
    QFrame* Picture4;
    QLineEdit* Text8;
    QCalendarWidget* Kalender;
    QPushButton* xpButton8;
    QLabel* Picture5;
    QStatusBar* StatusBar1;
    // Status panel i (1 to 4).
    QLabel* panel(int i) const;

    bool HTMLModus = false;
    long MailID = 0;
    // The text of a text mail whole, also while Text5 still fills.
    const QString& Textinhalt() const { return textinhalt_; }
    // Whether Text5 holds all of it yet.
    bool textGefuellt() const { return textPos_ >= textinhalt_.size(); }
    QString Anlagenkopie;
    long nummer() const { return nummer_; }
    // The body file of an HTML mail: TEMP/Mail<n>.HTML.
    QString bodyDatei() const;
    // The splitter's left edge in twips.
    int trennerTwips() const;

    // "Drucken": a text mail on one page in a fixed layout, an HTML mail as shown.
    void xpButton1_Click();
    void xpButton9_Click();
    void xpButton2_Click();
    void xpButton3_Click();
    void xpButton4_Click();
    void xpButton6_Click();
    void xpButton5_Click();
    void xpButton10_Click();
    void Kalender_DateClick(const QDate& tag);
    void Text8_DblClick();
    bool anlageLesen(QString& name, QByteArray& inhalt);
    bool zipEintragLesen(QString& name, QByteArray& inhalt);
    void zipOeffnen();
    void zipSpeichern();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    // The constructor's parts, after the header's fields: the header's
    // buttons fitted to their captions, the attachment panel `Picture1`, the
    // follow-up panel `Picture4`, the status bar and the commands.
    void Kopfknoepfe_einpassen(const QFrame* linie);
    void Anlagenpanel_aufbauen(const QPalette& kopf);
    void Wiedervorlagepanel_aufbauen();
    void Statusleiste_aufbauen();
    void Befehle_verbinden();
    // Closes the window, its MDI frame with it.
    void schliessen();
    void fuellen(const QVariantMap& zeile);
    void htmlDrucken();
    void panelZeigen(bool an);
    void anzeigen(const QString& name, const QByteArray& inhalt);
    bool speichernUnter(const QString& name, const QByteArray& inhalt);
    QString zipDatei() const;
    // A long text goes into Text5 piece by piece, a few milliseconds a time,
    // so that the window answers while it fills.
    void textZeigen(const QString& text);
    void textWeiter();
    // The attachment panel's list and buttons within its height; the
    // follow-up panel within the window, its calendar as tall as fits.
    void anlagenpanelEinpassen();
    void wiedervorlageEinpassen();
    // TEMP/Mail<n>-Anlagen: this window's display copies.
    QString anlagenOrdner() const;

    long nummer_ = 0;
    QLabel* panels_[4] = {};
    // The archive as it was chosen when the window opened.
    QString dbDatei_, dbName_, datenbanktyp_, ablageLaufwerk_;
    bool schreibgeschuetzt_ = false;
    platform::dao::Database anhangDb_;
    QString textinhalt_;
    qsizetype textPos_ = 0;
    // Where the follow-up panel is wanted (its design place, or where it
    // was dragged), and its calendar's full height.
    QPoint wiedervorlageOrt_;
    int kalenderHoehe_ = 0;
    // The follow-up keyword as the panel showed it: a keyword typed since
    // is lost by Escape only after a question.
    QString stichwortGezeigt_;
    bool stichwortVerwerfen();
};

// Creates a viewer in the main window's MDI area, loads and shows it.
MailViewer* MailViewer_oeffnen();

}  // namespace mail
