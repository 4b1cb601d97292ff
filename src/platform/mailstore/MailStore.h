#pragma once
// The local mail store that stands where the program drove Outlook: a Maildir
// (the inbox in the root's cur/ and new/, sent items in a folder below it,
// ".Sent" in the layout of Dovecot, Courier and mutt) and a folder of vCard
// files for the contacts.
// Reading never moves, renames or flags a file; only alsGelesenMarkieren does.
// Failures throw platform::Error: 76 store or folder missing, 5 an unknown
// folder number, 9 an index out of range, 53 a mail file gone, 75 a mail
// that cannot be read (also one past kGroessteMail) or an attachment that
// cannot be written.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {
class Error;
}

namespace platform::mailstore {

// The largest mail file that is read: its bytes are held several times
// over while it is taken apart.
constexpr qint64 kGroessteMail = 256LL * 1024 * 1024;

// The reader's stand, raised whenever it reads mails it refused before: a
// file a reader of another stand found to be no mail is read again.
constexpr int kLeserstand = 2;

// Outlook's numbers of its default folders.
constexpr int olFolderSentMail = 5;
constexpr int olFolderInbox = 6;

struct Attachment {
    // As the mail names it (RFC 2231/2047 decoded). Display only: it comes
    // from outside; text::sichererDateiname makes a path part of it.
    QString FileName;
    QByteArray Inhalt;  // the decoded bytes
    qint64 Size() const { return Inhalt.size(); }
    // Writes the bytes to exactly this path (replacing a file there).
    void SaveAsFile(const QString& pfad) const;
};

struct MailItem {
    QString EntryID;         // stable while the mail stays in its folder, also across flag changes
    QDateTime SentOn;        // the Date header; invalid when missing or unreadable
    QDateTime ReceivedTime;  // topmost Received header, else the delivery time of the Maildir name
    QString SenderName;      // display name of From, its address when it has none
    QString SenderEmailAddress;
    QString To;  // display names (address when none), "; " between
    QString CC;
    QStringList Recipients;  // addresses of To, then CC, then BCC
    QString ReplyAddress;    // the first Reply-To address, else the From address
    QString Subject;
    QString HTMLBody;     // the text/html body as it is; empty when there is none
    QString Body;         // the text/plain body; empty when there is none
    bool UnRead = false;  // in new/, or in cur/ without the flag S
    qint64 Size = 0;      // bytes of the mail file
    QList<Attachment> Attachments;
    // Names of the attachments whose bytes are not all there (the mail
    // broke off inside them); they are not among Attachments. An attachment
    // the mail ends in that decodes whole (only the closing boundary is
    // missing) is kept.
    QStringList UnvollstaendigeAnlagen;
};

// Why a mail could not be read, from the error 75 that MailFolder threw
// ("größer als 256 MB", "leere Datei", "zu tief verschachtelte Teile",
// "eine Kopfzeile länger als 1 MB", "Datei nicht lesbar" …); empty for
// another error.
QString lesegrund(const Error& e);

// A mail file as it lies in its folder, before it is taken apart.
struct Rohmail {
    QString datei;        // where it lies now
    QByteArray bytes;     // the whole file (at most kGroessteMail)
    bool UnRead = false;  // as MailItem::UnRead
};

struct ContactItem {
    QString LastName;
    QString FirstName;
    QString Email1Address;
};

// One folder as it was when GetDefaultFolder listed it: a fixed order,
// ascending by delivery time (the number that starts a Maildir name), then
// by name.
class MailFolder {
public:
    QString Name() const { return name_; }
    qsizetype Count() const { return static_cast<qsizetype>(eintraege_.size()); }
    // 1-based, as Outlook's Items. Parses the file on each call.
    MailItem Item(qsizetype index) const;
    // The same in two steps: the file's bytes, and then the mail in them.
    Rohmail Roh(qsizetype index) const;
    MailItem Item(qsizetype index, const Rohmail& roh) const;
    // The file of item `index` where it lies now (empty when it is gone).
    QString Datei(qsizetype index) const;
    // Moves a mail of new/ to cur/ and gives it the flag S.
    void alsGelesenMarkieren(qsizetype index);

private:
    friend class MailStore;
    struct Eintrag {
        QString unter;      // "new" or "cur"
        QString datei;      // file name with its flags
        QString eindeutig;  // the part before ":2,"
        qint64 zeit = 0;
    };
    QString pfadVon(const Eintrag& e) const;
    const Eintrag& eintrag(qsizetype index) const;
    QString finde(const Eintrag& e) const;

    QString name_;
    QString ordner_;
    std::vector<Eintrag> eintraege_;
};

class MailStore {
public:
    // The user's ~/Maildir.
    static QString standardWurzel();
    // The folder "Kontakte" beside the store root.
    static QString standardKontakteOrdner(const QString& wurzel);
    // The store is there when its root is a readable folder.
    static bool vorhanden(const QString& wurzel);

    // Throws 76 when the root is not there.
    explicit MailStore(const QString& wurzel, QString kontakteOrdner = {});

    // The sent folder below the root (a path relative to it, or absolute);
    // ".Sent" unless set.
    void setGesendetOrdner(const QString& name);
    static QString standardGesendetOrdner() { return QStringLiteral(".Sent"); }

    // olFolderInbox or olFolderSentMail. A sent folder that is not there
    // throws 76: it is not read as empty.
    MailFolder GetDefaultFolder(int nummer) const;
    // Every vCard of the contacts folder, by last name (German order, case
    // ignored); no folder: none.
    QList<ContactItem> Kontakte() const;

private:
    QString wurzel_;
    QString kontakte_;
    QString gesendet_ = standardGesendetOrdner();
};

}  // namespace platform::mailstore
