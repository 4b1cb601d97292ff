// The session and message of the sending layer, with its two windows: the
// logon dialog that asks the server's password and the compose window.
#include "platform/mailsend/Mapi.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace platform::mailsend {

namespace {

// The one table that links MAPISession and MAPIMessages: SignOn stores the server's settings, with
// any typed password, under a session number, and Send finds them again by that number alone. It
// is created at the first call and shared by the whole process; no lock guards it, so sign-on,
// sign-off and Send belong on one thread.
QHash<long, Postausgang>& sitzungen() {
    static QHash<long, Postausgang> s;
    return s;
}
// Counted up before use, so the first session is 1 and 0 stays free to mean "not signed on".
long naechsteSitzung = 0;

// The box owns the new button. Only its text is replaced; the role of the standard button stays,
// and that is what makes the box emit accepted() or rejected().
QPushButton* knopf(QDialogButtonBox* box, QDialogButtonBox::StandardButton b, const char* name, const QString& text) {
    QPushButton* k = box->addButton(b);
    k->setObjectName(QLatin1String(name));
    k->setText(text);
    return k;
}

// Asks the password of the server's user; empty optional when cancelled.
std::optional<QString> kennwortFragen(const Postausgang& p, QWidget* besitzer) {
    QDialog d(besitzer);
    d.setObjectName(QStringLiteral("MAPILogon"));
    d.setWindowTitle(QStringLiteral("Anmeldung am Postausgangsserver"));
    auto* l = new QVBoxLayout(&d);
    // Both values go into one arg() call, so a "%2" inside the user name is not taken for the
    // second placeholder.
    auto* frage = new QLabel(QStringLiteral("Kennwort für %1 auf %2:").arg(p.benutzer, p.server), &d);
    frage->setObjectName(QStringLiteral("Label1"));
    l->addWidget(frage);
    auto* text = new QLineEdit(&d);
    text->setObjectName(QStringLiteral("Text1"));
    platform::ui::Kennwortfeld(*text);
    text->setMinimumWidth(280);
    l->addWidget(text);
    auto* box = new QDialogButtonBox(&d);
    knopf(box, QDialogButtonBox::Ok, "cmdOK", QStringLiteral("OK"))->setDefault(true);
    knopf(box, QDialogButtonBox::Cancel, "cmdAbbrechen", QStringLiteral("Abbrechen"));
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    l->addWidget(box);
    // Cancelling gives nullopt, while OK on an empty field gives an empty string; SignOn ends only
    // on the first.
    if (ui::zeigeModal(d) != QDialog::Accepted) return std::nullopt;
    return text->text();
}

// What the compose window may change. Send fills it by position, so the order of the fields
// counts.
struct Ansicht {
    QString an, betreff, text;
};

// The compose window: the user sees the message and may change it.
bool entwurfZeigen(Ansicht& a, const QStringList& anlagen, QWidget* besitzer) {
    QDialog d(besitzer);
    d.setObjectName(QStringLiteral("frmNachricht"));
    d.setWindowTitle(QStringLiteral("Nachricht senden"));
    d.resize(560, 440);
    auto* l = new QVBoxLayout(&d);
    auto* form = new QFormLayout;
    auto* an = new QLineEdit(a.an, &d);
    an->setObjectName(QStringLiteral("txtAn"));
    auto* betreff = new QLineEdit(a.betreff, &d);
    betreff->setObjectName(QStringLiteral("txtBetreff"));
    auto* text = new QPlainTextEdit(a.text, &d);
    text->setObjectName(QStringLiteral("txtText"));
    auto* liste = new QListWidget(&d);
    liste->setObjectName(QStringLiteral("lstAnlagen"));
    liste->addItems(anlagen);
    liste->setMaximumHeight(90);
    form->addRow(QStringLiteral("An:"), an);
    form->addRow(QStringLiteral("Betreff:"), betreff);
    form->addRow(QStringLiteral("Nachricht:"), text);
    form->addRow(QStringLiteral("Anlagen:"), liste);
    l->addLayout(form);
    auto* box = new QDialogButtonBox(&d);
    QPushButton* senden = knopf(box, QDialogButtonBox::Ok, "cmdSenden", QStringLiteral("Senden"));
    senden->setDefault(true);
    knopf(box, QDialogButtonBox::Cancel, "cmdAbbrechen", QStringLiteral("Abbrechen"));
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Senden closes the window only through this check, so after a bad address it stays open with
    // everything typed. The lambda refers to locals of this function, which outlive the modal
    // dialog.
    QObject::connect(box, &QDialogButtonBox::accepted, &d, [&] {
        const QStringList adressen = adressenVon(an->text());
        // An empty list must be ruled out here, since the loop below would let it pass.
        bool gut = !adressen.isEmpty();
        for (const QString& x : adressen) gut = gut && adresseGueltig(x);
        if (!gut) {
            ui::MsgBox(QStringLiteral("Bitte eine gültige Mailadresse als Empfänger eintragen."), ui::vbExclamation,
                       QStringLiteral("Nachricht senden"));
            an->setFocus();
            return;
        }
        d.accept();
    });
    l->addWidget(box);
    if (ui::zeigeModal(d) != QDialog::Accepted) return false;
    // Written back only after Senden; a cancelled window leaves the caller's values as they were.
    a.an = an->text();
    a.betreff = betreff->text();
    a.text = text->toPlainText();
    return true;
}

}  // namespace

// --- session --------------------------------------------------------------

MAPISession::MAPISession() = default;

// Takes the settings and password out of the table; a message still carrying this session's number
// is then refused by Send.
MAPISession::~MAPISession() { SignOff(); }

// Every step that can fail comes before SignOff(), so a refused or cancelled sign-on leaves an
// earlier session usable.
void MAPISession::SignOn() {
    // Without a Profilquelle the empty default has no server and ends in the error below.
    Postausgang p = Profilquelle ? Profilquelle() : Postausgang{};
    if (p.server.isEmpty())
        throw Error(err::Anmeldung,
                    QStringLiteral("Es ist kein Postausgangsserver eingerichtet. Er wird in Archiv.ini im Abschnitt "
                                   "[SMTP] eingetragen (Server, Port, Absender)"));
    if (!adresseGueltig(p.absender))
        throw Error(err::Anmeldung, QStringLiteral("Die Absenderadresse „%1“ in Archiv.ini [SMTP] ist keine gültige "
                                                   "Mailadresse")
                                        .arg(p.absender));
    // Checked before the password is asked, so that nobody types one for a login that is refused
    // anyway.
    anmeldungPruefen(p);
    if (!p.benutzer.isEmpty() && p.kennwort.isEmpty()) {
        ui::mauszeigerZuruecksetzen();
        const std::optional<QString> k = kennwortFragen(p, Besitzer);
        if (!k) throw Error(err::Abbruch, QStringLiteral("Die Anmeldung wurde abgebrochen"));
        p.kennwort = *k;
    }
    // A repeated sign-on replaces the session under a new number, say 2 after 1; messages need the
    // new SessionID.
    SignOff();
    id_ = ++naechsteSitzung;
    sitzungen().insert(id_, p);
}

// May be called repeatedly: with id_ at 0 nothing is removed.
void MAPISession::SignOff() {
    if (id_ != 0) sitzungen().remove(id_);
    id_ = 0;
}

// --- message --------------------------------------------------------------

void MAPIMessages::Compose() {
    // SessionID and Besitzer are kept, so the next message goes through the same session.
    RecipientAddress.clear();
    Subject.clear();
    NoteText.clear();
    anlagen_.clear();
    index_ = 0;
}

// Fills the list up to index_: index 2 on an empty list makes three entries. The reference holds
// only until the list changes.
MAPIMessages::Anlage& MAPIMessages::aktuelle() {
    while (anlagen_.size() <= index_) anlagen_.append(Anlage{});
    return anlagen_[index_];
}

// Reading adds no entry: right after Compose() index_ is 0 but the list is empty, so this gives
// null.
const MAPIMessages::Anlage* MAPIMessages::aktuelleOderNull() const {
    return index_ < anlagen_.size() ? &anlagen_[index_] : nullptr;
}

void MAPIMessages::setAttachmentIndex(int i) {
    if (i < 0) throw Error(err::AnlageFehlt, QStringLiteral("Ungültige Nummer einer Anlage: %1").arg(i));
    index_ = i;
    // Creates the entry at once, so AttachmentCount() already includes it.
    aktuelle();
}

void MAPIMessages::setAttachmentPosition(int position) { aktuelle().position = position; }
void MAPIMessages::setAttachmentName(const QString& name) { aktuelle().name = name; }
void MAPIMessages::setAttachmentPathName(const QString& pfad) { aktuelle().pfad = pfad; }

// Empty also when the entry exists without a name; the file's own name is put in only by Send.
QString MAPIMessages::AttachmentName() const {
    const Anlage* a = aktuelleOderNull();
    return a ? a->name : QString();
}

QString MAPIMessages::AttachmentPathName() const {
    const Anlage* a = aktuelleOderNull();
    return a ? a->pfad : QString();
}

// Stops at the first bad address and names it; RecipientAddress itself is not changed.
void MAPIMessages::ResolveName() {
    const QStringList adressen = adressenVon(RecipientAddress);
    if (adressen.isEmpty()) throw Error(err::Empfaenger, QStringLiteral("Es ist kein Empfänger angegeben"));
    for (const QString& a : adressen)
        if (!adresseGueltig(a))
            throw Error(err::Empfaenger, QStringLiteral("Der Empfänger „%1“ ist keine gültige Mailadresse").arg(a));
}

void MAPIMessages::Send(bool mitDialog) {
    const auto it = sitzungen().constFind(SessionID);
    if (SessionID == 0 || it == sitzungen().constEnd())
        throw Error(err::Sitzung, QStringLiteral("Es besteht keine Sitzung mit dem Mailsystem"));
    // A copy, because the compose window runs an event loop in which a sign-on or sign-off could
    // change the table under the iterator.
    const Postausgang p = *it;
    Entwurf e;
    e.absender = p.absender;
    for (const Anlage& a : std::as_const(anlagen_)) {
        // Catches entries that were only filled in: setting index 2 and its path alone leaves 0
        // and 1 without a file, and the send fails.
        if (a.pfad.isEmpty()) throw Error(err::AnlageFehlt, QStringLiteral("Einer Anlage fehlt ihre Datei"));
        e.anlagen.append({a.name.isEmpty() ? QFileInfo(a.pfad).fileName() : a.name, a.pfad});
    }
    if (mitDialog) {
        Ansicht a{RecipientAddress, Subject, NoteText};
        QStringList namen;
        for (const Entwurf::Anlage& x : std::as_const(e.anlagen)) namen << x.name;
        ui::mauszeigerZuruecksetzen();
        if (!entwurfZeigen(a, namen, Besitzer))
            throw Error(err::Abbruch, QStringLiteral("Der Versand wurde abgebrochen"));
        // Stored in the message before the check and the transfer, so the user's changes survive a
        // failure there.
        RecipientAddress = a.an;
        Subject = a.betreff;
        NoteText = a.text;
        ui::sanduhr(true);
    }
    // Needed for the way without the dialog, where no address has been checked yet.
    ResolveName();
    e.empfaenger = adressenVon(RecipientAddress);
    e.betreff = Subject;
    e.text = NoteText;
    // The message is built completely before smtpSenden starts, so a missing or unreadable
    // attachment throws before the server is contacted.
    smtpSenden(p, e.empfaenger, nachrichtBauen(e), Besitzer);
}

}  // namespace platform::mailsend
