#pragma once
// The two mailing dialogs: `Mailversand` sends the document a viewer hands
// over (one shared, modeless instance), `Mailversand2` forwards a stored
// mail with its body and attachments (modal). Both sign on to the sending
// layer once per opening and widen to pick a recipient from the contacts.
#include <QDialog>

#include "platform/dao/Dao.h"
#include "platform/mailsend/Mapi.h"
#include "platform/ui/Verwerfen.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform::grid {
class DataGrid;
}
namespace platform {
class Error;
}

namespace mail {

class Mailversandbasis : public QDialog {
public:
    QLabel* Picture1;
    QLineEdit* Text2;  // recipient
    QLineEdit* Text3;  // subject
    QCheckBox* Check1;
    QPushButton* xpButton8;  // "Abbrechen"
    QPushButton* xpButton6;  // "Mail versenden"
    QPushButton* xpButton1;  // ">>"
    QPushButton* xpButton2;  // "<<"
    platform::grid::DataGrid* kontakte() const { return kontakte_; }

    platform::mailsend::MAPISession MAPISession1;
    platform::mailsend::MAPIMessages MAPIMessages1;
    bool Angemeldet = false;

    void xpButton1_Click();  // show the contacts
    void xpButton2_Click();  // hide them
    void Kontakt_DblClick();
    void Text3_DblClick();

    int schmal() const { return schmal_; }
    int breit() const { return breit_; }

protected:
    // The narrow and wide width and the height, in twips.
    Mailversandbasis(QWidget* parent, int schmal, int breit, int hoehe);
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The layout of the contacts grid changed (Mailversand saves it).
    virtual void kontakteGeaendert() {}
    void zentrieren();
    // Sign-on (first click of an opening), then the three input checks.
    bool anmeldenUndPruefen();
    // The trap of the send click: true when the dialog is to unload.
    bool fehlerMelden(const platform::Error& e);
    void erfolgMelden();

    platform::grid::DataGrid* kontakte_ = nullptr;
    QLabel* Label4;
    QLabel* Label5;
    // The boxes as the window first showed them: Escape asks before a typed
    // recipient, subject or message goes.
    platform::ui::Eingabestand eingaben_;
    bool eingabenGemerkt_ = false;

private:
    int schmal_, breit_;
};

class Mailversand : public Mailversandbasis {
public:
    // Takes the file the viewer's mail command handed over
    // (core::globMailAnlage) as its own copy: a later mail command of any
    // viewer opens a window of its own and never changes this one's.
    explicit Mailversand(QWidget* parent = nullptr);
    ~Mailversand() override;

    // The file this window sends; empty when the command handed none.
    QString Anlage() const { return anlage_; }

    QLabel* Label6;
    QPlainTextEdit* Text6;  // message
    platform::grid::DataGrid* Grid1;

    void xpButton6_Click();
    void xpButton8_Click();
    void Text6_DblClick();

protected:
    void kontakteGeaendert() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QString anlage_;
    QString eigenerOrdner_;
};

class Mailversand2 : public Mailversandbasis {
public:
    // Takes the hand-over of the mail viewer (ID, HTML or text, its number,
    // its archive) and lists the attachments.
    explicit Mailversand2(QWidget* parent = nullptr);

    QLabel* Label6;
    platform::grid::DataGrid* Grid1;  // attachments
    platform::grid::DataGrid* Grid2;  // contacts

    void Anlagen_auslesen();
    void xpButton6_Click();
    void xpButton8_Click();

private:
    QString bodyDatei();
    long id_ = 0;
    bool html_ = false;
    long nummer_ = 0;
    QString dbDatei_, dbName_, datenbanktyp_, ablageLaufwerk_;
    bool schreibgeschuetzt_ = false;
    platform::dao::Database anhangDb_;
};

// Opens a Mailversand for the file just handed over.
Mailversand* Mailversand_zeigen();
// The one opened last, while it is open.
Mailversand* Mailversand_instanz();
// Opens Mailversand2 modally for the mail handed over.
void Mailversand2_zeigen();

}  // namespace mail
