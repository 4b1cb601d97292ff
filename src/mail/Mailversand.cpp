/*
 * Collects recipient, subject and files in a dialog and hands them to the session and message
 * objects held by the base class. Both dialogs share the base's sign-on, input checks, contacts
 * grid and error handling; the derived constructors place the widgets and must set kontakte_,
 * through which the base reaches the grid. A send click runs anmeldenUndPruefen, Compose, the
 * fields and attachments, ResolveName and Send in that order. It ends in erfolgMelden, or in
 * fehlerMelden, whose result decides whether the window closes. The file or stored mail comes from
 * globals read in the constructors, so these must be filled first.
 */
#include "mail/Mailversand.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextCursor>

#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Texterfassung.h"
#include "mail/Mailarchiv.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "platform/mailstore/MailStore.h"
#include "platform/text/Ansi.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/zip/Zip.h"

namespace mail {

namespace dao = platform::dao;
namespace ms = platform::mailsend;
using namespace platform::ui;
using platform::Error;
using platform::text::vbCrLf;

namespace {

int px(int twips) { return twipsZuPixel(twips); }

// Takes twips. A size counts when both width and height are above 0; otherwise the widget is moved
// and keeps the size it has, which is how the labels are placed.
void setzen(QWidget* w, int links, int oben, int breite = 0, int hoehe = 0) {
    if (breite > 0 && hoehe > 0)
        w->setGeometry(px(links), px(oben), px(breite), px(hoehe));
    else
        w->move(px(links), px(oben));
}

// The strip at the left edge: a blue band with a letter.
QPixmap streifen(int breite, int hoehe) {
    QPixmap p(breite, hoehe);
    QPainter m(&p);
    m.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, hoehe);
    g.setColorAt(0, QColor(0x2F, 0x5D, 0x9E));
    g.setColorAt(1, QColor(0xA5, 0xC4, 0xF1));
    m.fillRect(p.rect(), g);
    // The letter's width and height both follow the strip's width, so its shape stays the same
    // however tall the strip is. A strip of 100 by 300 pixels gets a letter at (18, 48), 64 wide
    // and 44 high, and the tip of the flap lies at 48 + 44 * 0.55 = 72.2.
    const QRectF brief(breite * 0.18, hoehe * 0.16, breite * 0.64, breite * 0.44);
    m.setPen(QPen(QColor(0x2F, 0x5D, 0x9E), 2));
    m.setBrush(QColor(0xFA, 0xFA, 0xF5));
    m.drawRect(brief);
    QPainterPath klappe;
    klappe.moveTo(brief.topLeft());
    klappe.lineTo(brief.center().x(), brief.top() + brief.height() * 0.55);
    klappe.lineTo(brief.topRight());
    // The paper colour is still the brush here; with it drawPath would fill the flap and paint
    // over part of the top border.
    m.setBrush(Qt::NoBrush);
    m.drawPath(klappe);
    return p;
}

QPushButton* knopf(QWidget* eltern, const char* name, const QString& text) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The label gets its size from its text here, because setzen is called for labels without a size
// and would leave it at Qt's default.
QLabel* beschriftung(QWidget* eltern, const char* name, const QString& text) {
    auto* l = new QLabel(text, eltern);
    l->setObjectName(QLatin1String(name));
    l->adjustSize();
    return l;
}

// Both callers take an empty result as nothing chosen and leave their box as it was.
QString schnelltext(QWidget* besitzer) { return core::Texterfassung_zeigen(QString(), besitzer); }

// The profile of the installation's outgoing server.
ms::Postausgang postausgang() { return ms::Postausgang_laden(core::archivIni(), core::installationIni()); }

// The window opened last. It deletes itself on closing, and the QPointer then turns null by
// itself; it does so even if an older window is still open.
QPointer<Mailversand> gInstanz;

}  // namespace

// --- shared ---------------------------------------------------------------

Mailversandbasis::Mailversandbasis(QWidget* parent, int schmal, int breit, int hoehe)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      schmal_(schmal),
      breit_(breit) {
    setWindowTitle(QStringLiteral("Mail-Versand"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    // The window starts narrow. Showing the contacts changes the width alone, so the height set
    // here stays.
    setFixedSize(px(schmal), px(hoehe));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Label4 = beschriftung(this, "Label4", QStringLiteral("Empfänger"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Label5 = beschriftung(this, "Label5", QStringLiteral("Betreff"));
    Text3 = new QLineEdit(this);
    Text3->setObjectName(QStringLiteral("Text3"));
    // QLineEdit has no signal for a double click, so the event is caught in eventFilter.
    Text3->installEventFilter(this);
    Check1 = new QCheckBox(QStringLiteral("Maildialog anzeigen"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    xpButton8 = knopf(this, "xpButton8", QStringLiteral("Abbrechen"));
    // Escape is "Abbrechen" in both mailing windows, not Qt's reject.
    platform::ui::abbruchknopfAktivieren(*this, *xpButton8);
    // The comparison is with the state that showEvent stores, not with empty boxes.
    platform::ui::verwerfenFragen(*this, [this] { return eingaben_.geaendert(*this); });
    xpButton6 = knopf(this, "xpButton6", QStringLiteral("Mail versenden"));
    xpButton6->setDefault(true);
    xpButton1 = knopf(this, "xpButton1", QStringLiteral(">>"));
    xpButton1->setToolTip(QStringLiteral("Kontakte anzeigen"));
    xpButton2 = knopf(this, "xpButton2", QStringLiteral("<<"));
    xpButton2->setToolTip(QStringLiteral("Kontakte zuklappen"));
    xpButton2->hide();

    // The session gets the function and not a loaded profile, so that a later sign-on can read the
    // settings again.
    MAPISession1.Profilquelle = postausgang;
    MAPISession1.Besitzer = this;
    MAPIMessages1.Besitzer = this;

    connect(xpButton1, &QPushButton::clicked, this, [this] { xpButton1_Click(); });
    connect(xpButton2, &QPushButton::clicked, this, [this] { xpButton2_Click(); });
}

// The state is taken at the first show and not in the constructor, because Mailversand2_zeigen
// fills in the subject after construction. A later show must not take it again, or typed text
// would count as unchanged.
void Mailversandbasis::showEvent(QShowEvent* e) {
    // What the opener wrote in (the forwarded mail's subject) is nobody's typing.
    if (!eingabenGemerkt_) {
        eingaben_.merken(*this);
        eingabenGemerkt_ = true;
    }
    QDialog::showEvent(e);
}

// Centres the window with its frame on the whole screen, not on the area free of the taskbar. It
// has to run after each change of width, as the position depends on it: on a screen 1920 wide, a
// frame of 600 starts at 960 - 300 = 660.
void Mailversandbasis::zentrieren() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect g = s->geometry();
    move(g.x() + g.width() / 2 - frameGeometry().width() / 2, g.y() + g.height() / 2 - frameGeometry().height() / 2);
}

// Returning true swallows the double click, so the line edit does not also select a word.
// Mailversand's own filter passes on here what it does not handle.
bool Mailversandbasis::eventFilter(QObject* o, QEvent* e) {
    if (o == Text3 && e->type() == QEvent::MouseButtonDblClick) {
        Text3_DblClick();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void Mailversandbasis::Text3_DblClick() {
    const QString t = schnelltext(this);
    if (t.isEmpty()) return;
    // The chosen text replaces the whole subject; it is not inserted at the caret.
    Text3->setText(t);
    // {Tab}: the focus moves on.
    focusNextChild();
}

// Widens the window, sets up the grid's columns and then fills it from the mail store. The window
// is changed first, so the user sees the grid while the contacts are still being read.
void Mailversandbasis::xpButton1_Click() {
    if (!mainwindow::globOutlookVorhanden) {
        MsgBox(QStringLiteral("Der Mailspeicher wurde nicht gefunden. Zugriff auf Kontakte ist nicht möglich!"),
               vbExclamation, QStringLiteral("Problem"));
        return;
    }
    try {
        setFixedWidth(px(breit_));
        zentrieren();
        xpButton2->show();
        kontakte_->show();
        // Paints at once. An ordinary update would wait for the event loop, which does not run
        // while the store is read below.
        repaint();
        kontakte_->Clear(true);
        kontakte_->SetRedraw(true);
        // The same three keys are used by Mailversand::kontakteGeaendert for saving, so both
        // dialogs start with the column layout last stored there.
        kontakte_->LoadLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid5"), QStringLiteral("GridWidth"));
        kontakte_->AddColumn(QStringLiteral("fName"), QStringLiteral("Name"), 2500);
        kontakte_->AddColumn(QStringLiteral("fMail"), QStringLiteral("eMail Adresse"), 3500);
        kontakte_->SetRedraw(false);
        kontakte_->Refresh();
        kontakte_->setRow(1);
        sanduhr(true);
        // The store is opened anew on each click, so contacts added since the last time appear.
        const platform::mailstore::MailStore store(core::Mailspeicher_laden());
        // Name and address each in its cell, whatever they hold: a ";" in a
        // name (vCard "N:Semi\;kolon;Carl") is part of the name, and the
        // second cell is always the address a double click takes.
        for (const platform::mailstore::ContactItem& k : store.Kontakte())
            kontakte_->AddRow(QStringList{k.LastName + QStringLiteral(", ") + k.FirstName, k.Email1Address});
        mauszeigerZuruecksetzen();
    } catch (const Error& e) {
        // The hourglass may already be on when the store throws, so it is taken back before the
        // message.
        mauszeigerZuruecksetzen();
        Fehlermeldung(
            e.number(),
            platform::Meldetext("Beim Zugriff auf die Kontakte ist der Fehler %1 aufgetreten.").arg(e.meldetext()),
            vbExclamation);
    }
}

// Undoes xpButton1_Click. The grid is emptied as well, since showing it again fills it from the
// start.
void Mailversandbasis::xpButton2_Click() {
    kontakte_->Clear(true);
    setFixedWidth(px(schmal_));
    zentrieren();
    xpButton2->hide();
    kontakte_->hide();
}

// Grid rows count from 1, so a smaller number means that no contact row was hit. Column 2 holds
// the address, as xpButton1_Click fills it, and it replaces whatever stood in the recipient box.
void Mailversandbasis::Kontakt_DblClick() {
    const long r = kontakte_->Row();
    if (r >= 1) Text2->setText(kontakte_->text(r, 2));
}

// A false result means that the user has already been told what is missing, so the callers just
// return and the window stays open. A failing sign-on throws instead and ends in the callers'
// catch.
bool Mailversandbasis::anmeldenUndPruefen() {
    if (!Angemeldet) {
        MAPISession1.SignOn();
        MAPIMessages1.SessionID = MAPISession1.SessionID();
        // Set last, so a sign-on that throws leaves it false and the next click tries again. If
        // just an input check fails, the session stays and the next click goes straight to the
        // checks.
        Angemeldet = true;
    }
    // Returns false so that each check can report and leave in a single statement.
    const auto melden = [](const QString& t) {
        mauszeigerZuruecksetzen();
        MsgBox(t);
        return false;
    };
    if (Text2->text().isEmpty()) return melden(QStringLiteral("Bitte eine Mailadresse als Empfänger eintragen."));
    if (Text3->text().isEmpty()) return melden(QStringLiteral("Bitte einen Betreff eintragen."));
    // The check works on a copy, so nothing it does to its argument can reach the recipient box.
    QString kopie = Text2->text();
    if (!core::fMailadressePruefen(kopie))
        return melden(QStringLiteral("Bitte eine gültige Mailadresse als Empfänger eintragen."));
    return true;
}

// Tells three cases apart. A cancel outside the transfer returns true and the window closes; a
// cancel during the transfer and any other error sign off and return false, so the window stays
// with its input.
bool Mailversandbasis::fehlerMelden(const Error& e) {
    mauszeigerZuruecksetzen();
    if (e.number() == ms::err::Abbruch) {
        MsgBox(QStringLiteral("Mailversand wurde abgebrochen."), vbInformation, QStringLiteral("Abbruch"));
        // Both kinds of cancel carry the same number, so the type has to decide between them.
        if (!dynamic_cast<const ms::Uebertragungsabbruch*>(&e)) return true;
        // A transfer stopped while it waited sent nothing: what was typed
        // stays, and the next try signs on anew, as after a failure.
        Angemeldet = false;
        MAPISession1.SignOff();
        return false;
    }
    // What was typed stays; the next click signs on again and reads the
    // settings anew, so a mended server is used.
    Angemeldet = false;
    MAPISession1.SignOff();
    Fehlermeldung(
        e.number(),
        platform::Meldetext("Es ist ein Fehler aufgetreten. Die Mail konnte nicht versendet werden.\r\n%1:  %2")
            .arg(e.meldetext())
            .arg(platform::Zahl{e.number()}),
        vbCritical, "Fehler");
    return false;
}

// Hides the window but does not close it, so that the message stands alone on the screen. The
// caller still has to call close or accept afterwards.
void Mailversandbasis::erfolgMelden() {
    mauszeigerZuruecksetzen();
    hide();
    // Sent over SMTP: there is no outbox of a mail program it was put into.
    MsgBox(QStringLiteral("Die Nachricht wurde gesendet."), vbInformation, QStringLiteral("Mail-Versand"));
}

// --- Mailversand ----------------------------------------------------------

Mailversand::Mailversand(QWidget* parent) : Mailversandbasis(parent, 8805, 14535, 5640) {
    setObjectName(QStringLiteral("Mailversand"));
    // Closing deletes the window. That runs the destructor, which removes the private copy of the
    // file, and sets gInstanz to null if it points here.
    setAttribute(Qt::WA_DeleteOnClose);
    setzen(Picture1, 0, 0, 1935, 5655);
    Picture1->setPixmap(streifen(px(1935), px(5655)));
    setzen(Label4, 2145, 195);
    setzen(Text2, 3420, 135, 4845, 360);
    setzen(Label5, 2145, 690);
    setzen(Text3, 3420, 615, 4845, 360);
    Label6 = beschriftung(this, "Label6", QStringLiteral("Nachricht"));
    setzen(Label6, 2145, 1170);
    Text6 = new QPlainTextEdit(this);
    Text6->setObjectName(QStringLiteral("Text6"));
    Text6->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Mouse events of a scrolling text box arrive at its viewport, so a filter on Text6 itself
    // would miss the double click.
    Text6->viewport()->installEventFilter(this);
    // The check box sits above the buttons, where its caption has room.
    setzen(Text6, 3420, 1110, 4845, 3330);
    setzen(Check1, 3420, 4500);
    setzen(xpButton8, 3420, 4920, 2115, 555);
    setzen(xpButton6, 6135, 4920, 2115, 555);
    setzen(xpButton1, 8340, 150, 315, 330);
    setzen(xpButton2, 8340, 540, 315, 330);
    Grid1 = new platform::grid::DataGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    // The grid ends at 8730 + 5505 = 14235 twips, inside the wide width of 14535 passed to the
    // base. Whoever moves it has to keep the two in step.
    setzen(Grid1, 8730, 150, 5505, 5325);
    // Beyond the narrow window until the contacts are shown.
    Grid1->hide();
    kontakte_ = Grid1;
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Text6);
    setTabOrder(Text6, xpButton6);

    connect(xpButton6, &QPushButton::clicked, this, [this] { xpButton6_Click(); });
    connect(xpButton8, &QPushButton::clicked, this, [this] { xpButton8_Click(); });
    connect(Grid1, &platform::grid::DataGrid::DblClick, this, [this] { Kontakt_DblClick(); });
    // A changed column width or order is stored at once. Mailversand2 does not connect these
    // signals, so changes made there are not kept.
    connect(Grid1, &platform::grid::DataGrid::ColumnResized, this, [this] { kontakteGeaendert(); });
    connect(Grid1, &platform::grid::DataGrid::ColumnMoved, this, [this] { kontakteGeaendert(); });
    zentrieren();

    // The file as it is now: the viewers write their page to one shared
    // name, which the next mail command overwrites.
    anlage_ = core::globMailAnlage;
    // If there is no such file, or the copy fails, anlage_ keeps the path handed over. The send
    // click checks the path again and reports a missing file then.
    if (!anlage_.isEmpty() && QFileInfo(anlage_).isFile()) {
        // Counts the windows of this program run, so that two open ones do not share a folder:
        // Mailversand1, Mailversand2 and so on.
        static long zaehler = 0;
        eigenerOrdner_ = core::tempOrdner() + QStringLiteral("/Mailversand") + QString::number(++zaehler);
        const QString kopie = eigenerOrdner_ + QLatin1Char('/') + QFileInfo(anlage_).fileName();
        // The count starts at 1 again in the next program run, so a folder of an earlier run may
        // still be there. QFile::copy does not overwrite and would fail on an old file of the same
        // name.
        QDir(eigenerOrdner_).removeRecursively();
        if (QDir().mkpath(eigenerOrdner_) && QFile::copy(anlage_, kopie)) anlage_ = kopie;
    }
}

Mailversand::~Mailversand() {
    // The check is essential: QDir takes an empty path as the current directory, and without it a
    // window that made no folder would delete that one with its contents.
    if (!eigenerOrdner_.isEmpty()) QDir(eigenerOrdner_).removeRecursively();
}

void Mailversand::kontakteGeaendert() {
    Grid1->SaveLayout(QStringLiteral("Belegarium"), QStringLiteral("DataGrid5"), QStringLiteral("GridWidth"));
}

void Mailversand::Text6_DblClick() {
    const QString t = schnelltext(this);
    if (t.isEmpty()) return;
    Text6->setPlainText(t);
    // {End}: the caret goes to the end.
    Text6->moveCursor(QTextCursor::End);
}

bool Mailversand::eventFilter(QObject* o, QEvent* e) {
    if (o == Text6->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        Text6_DblClick();
        return true;
    }
    return Mailversandbasis::eventFilter(o, e);
}

void Mailversand::xpButton8_Click() { close(); }

// Every early return leaves the window open and signed on, so the user can correct the input and
// click again.
void Mailversand::xpButton6_Click() {
    try {
        if (!anmeldenUndPruefen()) return;
        sanduhr(true);
        MAPIMessages1.Compose();
        MAPIMessages1.RecipientAddress = Text2->text();
        MAPIMessages1.Subject = Text3->text();
        // An empty message goes out as a single blank, which then also stands in the box.
        if (Text6->toPlainText().isEmpty()) Text6->setPlainText(QStringLiteral(" "));
        MAPIMessages1.NoteText = Text6->toPlainText();
        // The file this window was opened with.
        const QString pfad = anlage_;
        if (!pfad.isEmpty()) {
            MAPIMessages1.setAttachmentIndex(0);
            // The call sets da; 0 means that the file is not there. It may have gone since the
            // window was opened.
            int da = 0;
            core::Datei_vorhanden(pfad, da);
            if (da == 0) {
                mauszeigerZuruecksetzen();
                // The file name alone tells a picture from a document here, which is one reason
                // why the copy in the constructor keeps the name.
                MsgBox(QFileInfo(pfad).fileName() == QLatin1String("Anhang.jpg")
                           ? QStringLiteral("Bild-Datei wurde nicht gefunden.")
                           : QStringLiteral("Die Datei des Dokuments wurde nicht gefunden."),
                       vbExclamation, QStringLiteral("Fehler"));
                return;
            }
            MAPIMessages1.setAttachmentPathName(pfad);
        }
        MAPIMessages1.ResolveName();
        MAPIMessages1.Send(Check1->isChecked());
        erfolgMelden();
        // Qt defers the deletion that closing brings until control is back in the event loop, so
        // this method still ends on a live object.
        close();
    } catch (const Error& e) {
        if (fehlerMelden(e)) close();
    }
}

// --- Mailversand2 ---------------------------------------------------------

Mailversand2::Mailversand2(QWidget* parent) : Mailversandbasis(parent, 8895, 14415, 5460) {
    setObjectName(QStringLiteral("Mailversand2"));
    // The values are copied into members here and later steps use those, so another hand-over does
    // not change what this window sends.
    const Weiterleitung& w = globWeiterleitung;
    id_ = w.globUebergabeNr;
    html_ = w.globMailIstHTML;
    nummer_ = w.viewerNummer;
    dbDatei_ = w.ort.dbDatei;
    dbName_ = w.ort.dbName;
    datenbanktyp_ = w.ort.datenbanktyp;
    ablageLaufwerk_ = w.ort.ablageLaufwerk;
    schreibgeschuetzt_ = w.ort.schreibgeschuetzt;

    setzen(Picture1, 0, 0, 1935, 5475);
    Picture1->setPixmap(streifen(px(1935), px(5475)));
    setzen(Label4, 2055, 195);
    setzen(Text2, 3330, 135, 4845, 360);
    setzen(Label5, 2055, 690);
    setzen(Text3, 3330, 615, 4845, 360);
    Label6 = beschriftung(this, "Label6", QStringLiteral("Anlagen"));
    setzen(Label6, 2055, 1170);
    Grid1 = new platform::grid::DataGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    setzen(Grid1, 3330, 1155, 5235, 3135);
    // The names only: the list needs no column header.
    Grid1->view()->horizontalHeader()->hide();
    setzen(Check1, 3330, 4380);
    setzen(xpButton8, 3330, 4755, 2115, 555);
    setzen(xpButton6, 6450, 4755, 2115, 555);
    setzen(xpButton1, 8250, 150, 315, 330);
    setzen(xpButton2, 8250, 540, 315, 330);
    Grid2 = new platform::grid::DataGrid(this);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    setzen(Grid2, 8640, 150, 5505, 5175);
    Grid2->hide();
    // The contacts are in Grid2 here and Grid1 holds the attachments, whereas in Mailversand Grid1
    // is the contacts grid.
    kontakte_ = Grid2;

    connect(xpButton6, &QPushButton::clicked, this, [this] { xpButton6_Click(); });
    connect(xpButton8, &QPushButton::clicked, this, [this] { xpButton8_Click(); });
    connect(Grid2, &platform::grid::DataGrid::DblClick, this, [this] { Kontakt_DblClick(); });
    zentrieren();
    // Has to come after the members above are filled and Grid1 exists, as it uses both.
    Anlagen_auslesen();
}

// Leaves the recordset in Grid1, from which the send click later reads names and contents. An
// error is shown but not passed on, so the dialog still opens, with no usable list.
void Mailversand2::Anlagen_auslesen() {
    try {
        dao::OpenOptions o;
        o.exclusive = schreibgeschuetzt_;
        o.readOnly = schreibgeschuetzt_;
        // Kept in a member, so the database object lives on after this method, as the recordset in
        // the grid does.
        anhangDb_ = dao::openDatabase(anhangdatei(dbDatei_), core::archivkennwort(), o);
        dao::Recordset rs = anhangDb_.openRecordset(QStringLiteral("SELECT * FROM Anhang WHERE AID = ?"),
                                                    dao::dbOpenSnapshot, {static_cast<qlonglong>(id_)});
        // A mail without attachments leaves the grid without a recordset. The send loop tests for
        // an open one and then adds just the mail itself.
        if (rs.eof()) return;
        Grid1->setRecordset(rs);
        Grid1->SetRedraw(true);
        Grid1->setColumnVisible(1, false);
        Grid1->setColumnVisible(3, false);
        Grid1->setColumnWidth(2, 5500);
        Grid1->SetRedraw(false);
        Grid1->Refresh();
        Grid1->setRow(1);
    } catch (const Error& e) {
        mauszeigerZuruecksetzen();
        Fehlermeldung(e.number(), platform::Meldetext(" Es ist ein Fehler aufgetreten:\r\n%1 %2")
                                      .arg(platform::Zahl{e.number()})
                                      .arg(e.meldetext()));
    }
}

void Mailversand2::xpButton8_Click() { reject(); }

// Returns the file that goes out as OriginalMail.html. For an HTML mail, such as Mail3.HTML for
// number 3, the file must already exist, as nothing is written here; for a text mail it is built
// from the archive.
QString Mailversand2::bodyDatei() {
    const QString temp = core::tempOrdner();
    if (html_) return temp + QStringLiteral("/Mail") + QString::number(nummer_) + QStringLiteral(".HTML");
    // A text mail has no display copy: its text goes out as a page of its own.
    const QString pfad = temp + QStringLiteral("/Mail") + QString::number(nummer_) + QStringLiteral(".TXT");
    const QVariantMap z = Mail_lesen(dbDatei_, core::archivkennwort(), id_, schreibgeschuetzt_);
    const QString text = z.value(QStringLiteral("Mailinhalt")).toString();
    // Subject and text are escaped, so a "<" in them shows as typed instead of starting a tag. The
    // pre element keeps the line breaks, and the charset named must match the toUtf8 calls.
    const QByteArray seite = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>" +
                             z.value(QStringLiteral("Betreff")).toString().toHtmlEscaped().toUtf8() +
                             "</title></head>\r\n<body><pre>" + text.toHtmlEscaped().toUtf8() +
                             "</pre></body></html>\r\n";
    QFile f(pfad);
    // A short write counts as a failure too, and flush brings out an error that would otherwise
    // stay in the buffer until the file closes, when nobody looks at it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(seite) != seite.size() || !f.flush())
        throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    return pfad;
}

// Sends the original mail as attachment 0 and the stored ones as 1 and up. They are first written
// to files, which must stay until Send has returned and are then removed, on success as on error.
// With number 3, the second attachment lies in Weiterleitung3/2.
void Mailversand2::xpButton6_Click() {
    // Each attachment in a folder of its own, so two of one name keep their own bytes.
    const QString ordner = core::tempOrdner() + QStringLiteral("/Weiterleitung") + QString::number(nummer_);
    try {
        if (!anmeldenUndPruefen()) return;
        sanduhr(true);
        MAPIMessages1.Compose();
        MAPIMessages1.RecipientAddress = Text2->text();
        MAPIMessages1.Subject = Text3->text();
        MAPIMessages1.NoteText = QStringLiteral("Die original Mail befindet sich im Anhang (OriginalMail.html).");
        MAPIMessages1.setAttachmentIndex(0);
        MAPIMessages1.setAttachmentPosition(0);
        MAPIMessages1.setAttachmentName(QStringLiteral("OriginalMail.html"));
        MAPIMessages1.setAttachmentPathName(bodyDatei());
        dao::Recordset rs = Grid1->Recordset();
        // Clears what an earlier run may have left under the same number.
        QDir(ordner).removeRecursively();
        for (long i = 1; rs.isOpen() && i <= Grid1->Rows(); ++i) {
            // rs has no move of its own in this loop: it reads the record that setRow makes
            // current, so this call has to come before the values are read.
            Grid1->setRow(i);
            const QString aname = rs.value(QStringLiteral("AName")).toString();
            QByteArray inhalt;
            if (datenbanktyp_ == QLatin1String("MailExtern")) {
                // The contents lie in the mail's zip file, under the stored name.
                inhalt = platform::zip::zipLesen(zipPfad(ablageLaufwerk_, dbName_, id_), aname);
            } else {
                const QVariant v = rs.value(QStringLiteral("AInhalt"));
                // Contents stored as bytes go out unchanged; any other type is taken as text and
                // turned into bytes by toAnsi.
                inhalt = v.metaType() == QMetaType::fromType<QByteArray>() ? v.toByteArray()
                                                                           : platform::text::toAnsi(v.toString());
            }
            const QString unter = ordner + QLatin1Char('/') + QString::number(i);
            if (!QDir().mkpath(unter)) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
            const QString datei = unter + QLatin1Char('/') + Anlagenname(aname);
            QFile f(datei);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(inhalt) != inhalt.size() || !f.flush())
                throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
            f.close();
            MAPIMessages1.setAttachmentIndex(static_cast<int>(i));
            MAPIMessages1.setAttachmentPosition(static_cast<int>(i));
            // The mail carries the stored name, while the file on disk has the one that
            // Anlagenname made of it.
            MAPIMessages1.setAttachmentName(aname);
            MAPIMessages1.setAttachmentPathName(datei);
        }
        MAPIMessages1.ResolveName();
        MAPIMessages1.Send(Check1->isChecked());
        QDir(ordner).removeRecursively();
        Angemeldet = false;
        erfolgMelden();
        accept();
    } catch (const Error& e) {
        // Removed before the message appears, so the files do not lie there while it waits. When
        // an input check fails, the method returns before any of them is written.
        QDir(ordner).removeRecursively();
        if (fehlerMelden(e)) reject();
    }
}

// --- opening --------------------------------------------------------------

Mailversand* Mailversand_instanz() { return gInstanz.data(); }

// Makes a new window on each call and leaves an open one alone. The new one is centred by its
// constructor and then shifted if the previous one is visible: with that at (400, 200) it opens at
// (430, 230).
Mailversand* Mailversand_zeigen() {
    const QPointer<Mailversand> vorige = gInstanz;
    gInstanz = new Mailversand(mainwindow::frmMDI_instanz());
    // Beside the one still open, so that both are seen.
    if (vorige && vorige->isVisible()) gInstanz->move(vorige->pos() + QPoint(30, 30));
    gInstanz->show();
    gInstanz->raise();
    gInstanz->activateWindow();
    return gInstanz.data();
}

void Mailversand2_zeigen() {
    Mailversand2 dlg(mainwindow::frmMDI_instanz());
    // Set before the window is shown, so showEvent counts the subject as given and Escape does not
    // ask about it. The dialog lives on the stack, so Mailversand2 must not get WA_DeleteOnClose
    // as Mailversand does.
    dlg.Text3->setText(globWeiterleitung.betreff);
    zeigeModal(dlg);
}

}  // namespace mail
