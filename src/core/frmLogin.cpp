/*
 * Checks a user ID and password against the administration database and, on success, fills the
 * global session with the account's rights and brings up the main window. The constructor starts
 * opening the database on a second thread; verbindungOeffnen collects that connection, or opens
 * one itself, when a login or the help first needs it. Rejected credentials go through fehlschlag,
 * which counts them and finally ends the program, while database errors are reported without being
 * counted. Button, Esc and close box meet in abbrechen, which ends the program unless a main
 * window is already loaded.
 */
#include "core/frmLogin.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "core/Initialisierung.h"
#include "core/Installation.h"
#include "core/Kennwort.h"
#include "core/Programmordner.h"
#include "core/Programmstart.h"
#include "core/Session.h"
#include "core/Verwaltung.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/text/Texte.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ui.h"

namespace core {

using namespace platform::ui;
using platform::text::LoadResString;

namespace {

// Centres the window on the free area of the primary screen, leaving its frame out of the sum. It
// uses the current size, so that has to be final before the call. On a free area of 1920 x 1080 at
// the origin, whose centre is 959,539, a window of 400 x 200 goes to 759,439. Without a screen it
// stays where it is.
void bildschirmMitte(QWidget* w) {
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}

void fehlerMelden(long nummer, const QString& beschreibung) {
    Fehlermeldung(nummer, platform::fehlerText(nummer, beschreibung), vbExclamation, QStringLiteral("Fehler"));
}

}  // namespace

frmLogin::frmLogin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmLogin"));
    platform::ui::ohneMinimierenMaximieren(*this, false);

    auto* bild = new QLabel(this);
    bild->setObjectName(QStringLiteral("Picture1"));
    bild->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    auto* lbl0 = new QLabel(this);
    lbl0->setObjectName(QStringLiteral("lblLabels(0)"));
    auto* lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lblLabels(1)"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setMaxLength(20);
    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setMaxLength(20);
    Kennwortfeld(*text2_);
    check1_ = new QCheckBox(this);
    check1_->setObjectName(QStringLiteral("Check1"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("xpButton2"));
    // Enter logs in even while another button has the focus: the other two have autoDefault off
    // and so do not take over the default role.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* abbruch = new QPushButton(this);
    abbruch->setObjectName(QStringLiteral("xpButton1"));
    abbruch->setAutoDefault(false);
    auto* hilfeKnopf = new QPushButton(QStringLiteral("?"), this);
    hilfeKnopf->setObjectName(QStringLiteral("xpButton16"));
    hilfeKnopf->setToolTip(QStringLiteral("Hilfe aufrufen"));
    hilfeKnopf->setAutoDefault(false);

    auto* raster = new QGridLayout(this);
    raster->addWidget(bild, 0, 0, 3, 1, Qt::AlignTop);
    raster->addWidget(lbl0, 0, 1);
    raster->addWidget(text1_, 0, 2);
    raster->addWidget(lbl1, 1, 1);
    raster->addWidget(text2_, 1, 2);
    raster->addWidget(check1_, 2, 2);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(hilfeKnopf);
    knoepfe->addStretch();
    knoepfe->addWidget(ok);
    knoepfe->addWidget(abbruch);
    raster->addLayout(knoepfe, 3, 0, 1, 3);

    connect(ok, &QPushButton::clicked, this, &frmLogin::anmelden);
    connect(abbruch, &QPushButton::clicked, this, &frmLogin::abbrechen);
    connect(hilfeKnopf, &QPushButton::clicked, this, &frmLogin::hilfe);
    // KeyPreview: F1 reaches the window whichever control has the focus.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // Form_Load
    setWindowTitle(QStringLiteral("Vellura - ") + LoadResString(106));
    fehlversuche_ = 0;
    lbl0->setText(LoadResString(107));
    lbl1->setText(LoadResString(108));
    check1_->setText(LoadResString(109));
    abbruch->setText(LoadResString(110));
    // Fixed only after the texts are in, since sizeHint() follows the length of the labels and
    // captions; centring in turn needs the final size.
    setFixedSize(sizeHint());
    bildschirmMitte(this);
    // The key of Verwaltung.mdb takes a moment to derive: that happens
    // while the window shows and the user types, not before it shows.
    // Failures end silently here; an attempt reports them.
    vorbereitung_ = std::async(std::launch::async, [datei = verwaltungMdb(), kennwort = archivkennwort()] {
        // Both arguments were evaluated on the window's own thread and captured by value, so this
        // thread touches no member of the dialog. An exception is kept in the future until
        // verbindungOeffnen fetches the result.
        return VerwaltungDB::oeffnen(datei, kennwort);
    });
}

// Defined here because the header only forward-declares VerwaltungDB, and unique_ptr needs the
// complete type to delete it. A future from std::async waits for its thread when destroyed, so a
// window cancelled early may linger until the database has been opened.
frmLogin::~frmLogin() = default;

// Fills db_ if it is empty. The first call takes the connection from the background thread and
// waits if that is still busy. get() leaves the future invalid even when it throws, so later calls
// skip that branch and reuse db_ or open anew. An error from the second opening goes to the
// caller.
bool frmLogin::verbindungOeffnen() {
    if (!db_ && vorbereitung_.valid()) {
        try {
            db_ = vorbereitung_.get();
        } catch (...) {
            // Opened again below, so that the attempt reports what failed.
            platform::log::verschluckt("Verwaltung.mdb im Hintergrund öffnen");
        }
    }
    if (!db_) db_ = VerwaltungDB::oeffnen();
    return db_ != nullptr;
}

bool frmLogin::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        hilfe();
        // Swallows the key, so F1 does not travel on to keyPressEvent and open the help twice.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void frmLogin::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        hilfe();
        return;
    }
    // Esc reaches reject(), which is "Abbruch".
    QDialog::keyPressEvent(e);
}

// The caption bar's close box, which a window manager shows all the same,
// is "Abbruch" too.
void frmLogin::closeEvent(QCloseEvent* e) {
    // The event itself must not close the window; abbrechen decides whether the program or only
    // the dialog ends.
    e->ignore();
    abbrechen();
}

void frmLogin::reject() { abbrechen(); }

void frmLogin::fehlschlag() {
    sanduhr(false);
    MsgBox(QStringLiteral("Der Benutzer ist nicht im System registriert.\r\nDie Anmeldung ist nicht möglich."),
           vbCritical, QStringLiteral("Anmeldung fehlgeschlagen"));
    text1_->clear();
    text2_->clear();
    text1_->setFocus();
    // Incremented before the comparison: two refusals leave the window open with cleared fields,
    // the third makes the counter 3.
    if (++fehlversuche_ >= 3) {
        sofortBeenden();
        QDialog::reject();  // only reached where the ending is replaced (tests)
    }
}

void frmLogin::anmelden() {
    mauszeigerZuruecksetzen();
    sanduhr(true);
    // Lower-case hex is the form used for the lookup here and for storing a new password below;
    // both places have to keep to the same one.
    const QString digest = md5_.DigestStrToHexStr(text2_->text()).toLower();
    // The ID is looked up in capitals, so "abc" and "ABC" mean the same account.
    const QString userIdGross = platform::text::UCase(text1_->text());
    std::optional<Benutzerkonto> konto;
    try {
        verbindungOeffnen();
        konto = db_->anmelden(userIdGross, digest);
    } catch (const platform::Error& e) {
        // Nobody logs in without the administration database.
        qCWarning(belegariumLog).noquote() << "Anmeldung nicht möglich: Fehler" << e.number() << e.description();
        mauszeigerZuruecksetzen();
        fehlerMelden(e.number(), e.description());
        return;
    }
    if (!konto) {
        // The ID as typed, never the password nor its digest.
        qCInfo(belegariumLog).noquote() << "Anmeldung abgelehnt: Benutzer" << userIdGross
                                        << QStringLiteral("(Versuch %1)").arg(fehlversuche_ + 1);
        fehlschlag();
        return;
    }

    if (check1_->isChecked()) {
        const std::optional<QString> neu = Kennwort_abfragen(this);
        // A cancelled or empty answer leaves the password as it is, and the login goes on.
        if (neu && !neu->isEmpty()) {
            try {
                db_->kennwortSetzen(konto->userId, md5_.DigestStrToHexStr(*neu).toLower());
            } catch (const platform::Error& e) {
                // The old password stays in force; say so instead of pretending.
                qCWarning(belegariumLog).noquote()
                    << "Kennwort von" << konto->userId << "nicht geändert: Fehler" << e.number() << e.description();
                mauszeigerZuruecksetzen();
                fehlerMelden(e.number(), e.description());
                // The login is not completed either: the session is untouched, the entries stay in
                // the fields and db_ is kept for the next attempt.
                return;
            }
        }
    }

    // Written only after the steps above have succeeded, so a failed attempt during a change of
    // user leaves the current user's rights in force.
    globRechtAdministrator = konto->administrator;
    globRechtErstellen = konto->erstellen;
    globRechtSuchen = konto->suchen;
    globRechtErfassen = konto->erfassen;
    globRechtDrucken = konto->drucken;
    globRechtMail = konto->mail;
    globBenutzerID = text1_->text();
    globBenutzerDBs = konto->dbs;
    qCInfo(belegariumLog).noquote() << "Benutzer" << konto->userId << "angemeldet";

    Fenster_nachladen();
    // Noted before hauptfenster() is called; the display of the new user and the unloading below
    // both go by this one answer.
    const bool benutzerwechsel = globHauptfensterGeladen;
    Hauptfenster* haupt = hauptfenster();
    if (benutzerwechsel && haupt) haupt->setzeBenutzerAnzeige(globBenutzerID);

    mauszeigerZuruecksetzen();
    hide();
    Initialisierung_zeigen();
    if (haupt) haupt->zeigen();
    if (benutzerwechsel) Initialisierung_entladen();
    // The connection is given up before the dialog ends. accept() comes last and sets the result
    // that frmLogin_zeigen turns into true.
    db_.reset();
    accept();
}

void frmLogin::abbrechen() {
    if (!globHauptfensterGeladen) {
        sofortBeenden();
    }
    // Qualified with the base class, because the window's own reject() calls abbrechen and would
    // recurse without end.
    QDialog::reject();
}

void frmLogin::hilfe() {
    const Installation inst = ladeInstallation();
    // The initial password is shown only while it still opens the default account.
    QString kennwort;
    try {
        verbindungOeffnen();
        const auto konto = db_->benutzer(platform::text::UCase(inst.standardbenutzer));
        // The account must exist, a start password must be configured and its digest must equal
        // the stored one. Otherwise, or after a database error, kennwort stays empty and the
        // message appears without it.
        if (konto && !inst.startkennwort.isEmpty() && konto->passwort == kennwortDigest(inst.startkennwort))
            kennwort = inst.startkennwort;
    } catch (const platform::Error&) {
        platform::log::verschluckt("Startkennwort für die Hilfe prüfen");
    }
    const QString crlf = QStringLiteral("\r\n");
    MsgBox(QStringLiteral("Benutzername:   ") + inst.standardbenutzer + crlf + QStringLiteral("Kennwort       :   ") +
               kennwort + crlf + crlf + QStringLiteral("Die Kennwortänderung wird nun automatisch aktiviert.  ") +
               crlf + QStringLiteral("Vergessen Sie nicht, das Kennwort zu ändern!"),
           vbInformation, QStringLiteral("Hilfe für den Erstzugang"), {kennwort});
    // With the box ticked, the next accepted login asks for a new password, as the message
    // announces.
    check1_->setChecked(true);
    text1_->setFocus();
}

bool frmLogin_zeigen(QWidget* parent) {
    frmLogin dlg(parent);
    return zeigeModal(dlg) == QDialog::Accepted;
}

}  // namespace core
