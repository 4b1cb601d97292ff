#pragma once
// Sending mail where the program used Simple MAPI: a session signs on to the
// outgoing server of the installation (SMTP, STARTTLS or TLS), a message is
// composed with recipient, subject, text and attachments, built as MIME and
// delivered over SMTP; Send with the dialog shows our own compose window.
// Failures throw platform::Error with the numbers of the MAPI controls:
// 32001 cancelled by the user, 32002 not delivered (server unreachable or
// refusing), 32003 sign-on failed (no server set, bad sender, login
// refused), 32011 attachment missing, 32012 attachment unreadable,
// 32014 recipient not a valid address, 32019 no signed-on session.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/text/Error.h"

class QWidget;

namespace platform::ui {
class Fortschritt;
}

namespace platform::mailsend {

namespace err {
constexpr long Abbruch = 32001;
constexpr long Fehlschlag = 32002;
constexpr long Anmeldung = 32003;
constexpr long AnlageFehlt = 32011;
constexpr long AnlageUnlesbar = 32012;
constexpr long Empfaenger = 32014;
constexpr long Sitzung = 32019;
}  // namespace err

enum class Verschluesselung { Keine, StartTls, Tls };

// The outgoing server of the installation.
struct Postausgang {
    QString server;
    int port = 0;  // 0: the usual port of the kind (587, 465, 25)
    Verschluesselung verschluesselung = Verschluesselung::StartTls;
    QString absender;    // the sender's address (MAIL FROM and From)
    QString benutzer;    // empty: the server takes mail without login
    QString kennwort;    // never shown or logged
    QString zertifikat;  // CA file for a server with its own certificate; empty: the system's
    int portOderStandard() const;
};

// [SMTP] of `iniDatei`: Server, Port, Verschluesselung ("STARTTLS", "TLS",
// "Keine"), Absender, Benutzer, Zertifikat; the password is the key
// SMTPKennwort of [Installation] in `geheimDatei`.
Postausgang Postausgang_laden(const QString& iniDatei, const QString& geheimDatei);

// One plain address "name@example.org": nothing that could end a command
// line or a header (no blanks, controls, "<", ">", ",", ";", quotes), one "@",
// a domain of at least two labels of letters, digits and "-".
bool adresseGueltig(const QString& adresse);
// The addresses of a recipient text, separated by ";" or ",".
QStringList adressenVon(const QString& text);

class MAPISession {
public:
    MAPISession();
    ~MAPISession();
    MAPISession(const MAPISession&) = delete;
    MAPISession& operator=(const MAPISession&) = delete;

    // Where SignOn finds the outgoing server (the installation's settings).
    std::function<Postausgang()> Profilquelle;
    // Owner of the logon dialog.
    QWidget* Besitzer = nullptr;

    // Reads the server; asks the password with its logon dialog when a user
    // is set and none is stored. Contacts no server.
    void SignOn();
    void SignOff();
    long SessionID() const { return id_; }

private:
    long id_ = 0;
};

class MAPIMessages {
public:
    long SessionID = 0;
    QString RecipientAddress;
    QString Subject;
    QString NoteText;
    QWidget* Besitzer = nullptr;  // owner of the compose window

    // Starts a new message: recipient, subject, text and attachments emptied.
    void Compose();
    // Selects attachment i (from 0), adding empty ones up to it.
    void setAttachmentIndex(int i);
    int AttachmentIndex() const { return index_; }
    int AttachmentCount() const { return static_cast<int>(anlagen_.size()); }
    void setAttachmentPosition(int position);
    void setAttachmentName(const QString& name);  // empty: the file's own name
    void setAttachmentPathName(const QString& pfad);
    QString AttachmentName() const;
    QString AttachmentPathName() const;

    // Checks every recipient address.
    void ResolveName();
    // Delivers the message; with the dialog the user sees it first in the
    // compose window and may change recipient, subject and text.
    void Send(bool mitDialog = false);

private:
    struct Anlage {
        QString name;
        QString pfad;
        int position = 0;
    };
    Anlage& aktuelle();
    const Anlage* aktuelleOderNull() const;
    QList<Anlage> anlagen_;
    int index_ = 0;
};

// --- the parts, usable on their own --------------------------------------

struct Entwurf {
    QString absender;
    QStringList empfaenger;
    QString betreff;
    QString text;
    struct Anlage {
        QString name;  // as the recipient sees it
        QString pfad;
    };
    QList<Anlage> anlagen;
};
// A value fit for a header line: each run of control characters (CR, LF,
// NUL, TAB, the rest below 0x20, DEL and the C1 controls 0x80-0x9F with
// NEL), of line and paragraph separators (U+2028, U+2029) and of bidi
// controls (U+202A-U+202E, U+2066-U+2069) becomes one blank, so that no value
// ends its line, starts a header of its own or reads in another order.
QString kopfwert(const QString& wert);
// The message as MIME, lines ending in CR LF: every header value through
// kopfwert, the subject and names encoded for any character (RFC 2047,
// RFC 2231), the text as UTF-8 and the attachments in base64 after it. Throws 32011/32012 for an attachment file.
QByteArray nachrichtBauen(const Entwurf& e);

// Hands the message to the server: MAIL FROM the sender, RCPT TO each
// recipient (both checked), then the data. The transfer runs on a worker
// thread while `eltern` waits behind the long-work dialog; its "Abbrechen"
// ends the send with 32001. Throws 32001/32002/32003.
void smtpSenden(const Postausgang& p, const QStringList& empfaenger, const QByteArray& nachricht,
                QWidget* eltern = nullptr);
// The transfer itself, on the calling thread; `f` (may be null) is asked
// for a stop and told the bytes sent.
void smtpUebertragen(const Postausgang& p, const QStringList& empfaenger, const QByteArray& nachricht,
                     ui::Fortschritt* f);
// A login is refused where the password would go in the clear (32003).
void anmeldungPruefen(const Postausgang& p);

// What smtpSenden throws when the user stopped the transfer in its waiting
// dialog (32001): nothing went out, so a window may keep what was typed.
class Uebertragungsabbruch : public Error {
public:
    Uebertragungsabbruch();
};

}  // namespace platform::mailsend
