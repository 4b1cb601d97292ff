/*
 * Lets the user archive a folder of the mail store and reports the outcome. Form_Load fixes the
 * target archive and restores the saved date choice; the click handlers save changes to that
 * choice at once. Both start buttons lead to lauf, which turns the state of the controls into an
 * order, has Mails_uebernehmen carry it out on a worker thread and builds the log and the messages
 * from its result. While laeuft_ is set the dialog refuses to close, and bAbort carries the wish
 * to stop from the button to the run.
 */
#include "mail/StartBrevio.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "mail/Mailarchiv.h"
#include "mail/Uebernahme.h"
#include "platform/mailstore/MailStore.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace mail {

using namespace platform::ui;
using platform::text::vbCrLf;
namespace ms = platform::mailstore;

namespace {

// These texts are the entries of the folder box and also what lauf and ordnerGewaehlt compare
// with, so each has to stay one constant for both uses.
const QString kGesendet = QStringLiteral("Gesendete Objekte");
const QString kPosteingang = QStringLiteral("Posteingang");

QFrame* linie(QWidget* eltern) {
    auto* l = new QFrame(eltern);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

}  // namespace

StartBrevio::StartBrevio(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("StartBrevio"));
    setWindowTitle(QStringLiteral("Mail-Archivierung"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto knopf = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default, so Enter would press the one with the focus
        // and could start a run. With this off, Enter stays with xpButton1, made the default
        // below.
        b->setAutoDefault(false);
        return b;
    };
    auto fett = [](QWidget* w) {
        QFont f = w->font();
        f.setBold(true);
        f.setPointSize(12);
        w->setFont(f);
    };

    xpCombo1 = new QComboBox(this);
    xpCombo1->setObjectName(QStringLiteral("xpCombo1"));
    QFont cf = xpCombo1->font();
    cf.setPointSize(12);
    xpCombo1->setFont(cf);
    xpButton2 = knopf("xpButton2", QStringLiteral("Alle Mails im Ordner Posteingang jetzt archivieren"));
    Check1 =
        new QCheckBox(QStringLiteral("Erst-Archivierung: Alles ohne Prüfung auf doppelte Einträge archivieren"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    sevOption1 = new QRadioButton(QStringLiteral("Alle vorhandenen Mails archivieren"), this);
    sevOption1->setObjectName(QStringLiteral("sevOption1"));
    sevOption2 = new QRadioButton(QStringLiteral("Mails ab Datum archivieren"), this);
    sevOption2->setObjectName(QStringLiteral("sevOption2"));
    sevOption1->setChecked(true);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    // The date comes from Form_Load or the calendar, both in the form of datumText, so lauf can
    // read it back from the text.
    Text2->setReadOnly(true);
    Text2->setVisible(false);
    xpButton5 = knopf("xpButton5", QStringLiteral("Datum ändern"));
    xpButton5->setVisible(false);
    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setVisible(false);
    xpButton3 = knopf("xpButton3", QStringLiteral("Nur ungelesene Mails im Ordner Posteingang jetzt archivieren"));
    Label3 = new QLabel(QStringLiteral("Es wird geprüft, ob die Mails bereits archiviert wurden.  Eine doppelte "
                                       "Archivierung erfolgt nicht."),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    fett(Label3);
    Label2 = new QLabel(QStringLiteral("Fortschritt"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setVisible(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    xpButton4 = knopf("xpButton4", QStringLiteral("Vorgang abbrechen"));
    xpButton4->setCursor(Qt::ArrowCursor);
    xpButton4->setVisible(false);
    Label1 = new QLabel(QStringLiteral("Protokoll"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    txtStatus = new QLineEdit(this);
    txtStatus->setObjectName(QStringLiteral("txtStatus"));
    txtStatus->setVisible(false);
    xpButton1 = knopf("xpButton1", QStringLiteral("     OK"));
    xpButton1->setDefault(true);

    auto* l = new QGridLayout(this);
    // z is the next free row. Where two widgets share a row, the first one uses z without raising
    // it: sevOption2 and Text2 both land in row 5, and xpButton5 follows in row 6.
    int z = 0;
    l->addWidget(xpCombo1, z++, 0, 1, 2);
    l->addWidget(xpButton2, z++, 0, 1, 2);
    l->addWidget(Check1, z++, 0, 1, 2);
    l->addWidget(linie(this), z++, 0, 1, 2);
    l->addWidget(sevOption1, z++, 0, 1, 2);
    l->addWidget(sevOption2, z, 0);
    l->addWidget(Text2, z++, 1);
    l->addWidget(xpButton5, z++, 1);
    l->addWidget(MonthView1, z++, 0, 1, 2);
    l->addWidget(linie(this), z++, 0, 1, 2);
    l->addWidget(xpButton3, z++, 0, 1, 2);
    l->addWidget(Label3, z++, 0, 1, 2);
    l->addWidget(linie(this), z++, 0, 1, 2);
    l->addWidget(Label2, z, 0);
    l->addWidget(ProgressBar1, z++, 1);
    l->addWidget(xpButton4, z++, 1);
    l->addWidget(linie(this), z++, 0, 1, 2);
    l->addWidget(Label1, z++, 0, 1, 2);
    l->addWidget(Text1, z++, 0, 1, 2);
    l->addWidget(txtStatus, z++, 0, 1, 2);
    l->addWidget(xpButton1, z++, 1, Qt::AlignRight);

    // This signal comes from a choice by the user, not from setCurrentText in Form_Load. The
    // captions set above therefore already name the folder that Form_Load selects.
    connect(xpCombo1, &QComboBox::textActivated, this, [this] { ordnerGewaehlt(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { check1Geklickt(); });
    // clicked, unlike toggled, is not sent when Form_Load sets the options, so loading the
    // settings does not write them back.
    connect(sevOption1, &QRadioButton::clicked, this, [this] { option1Geklickt(); });
    connect(sevOption2, &QRadioButton::clicked, this, [this] { option2Geklickt(); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { kalenderUmschalten(); });
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](const QDate& d) { datumGeklickt(d); });
    // Just sets the flag; the run asks for it through its abbrechen step and comes to its own end,
    // so no mail is cut off halfway.
    connect(xpButton4, &QPushButton::clicked, this, [this] { bAbort = true; });
    // While a run goes, Escape is its "Vorgang abbrechen".
    platform::ui::abbruchknopfAktivieren(*this, *xpButton4);
    connect(xpButton1, &QPushButton::clicked, this, [this] { reject(); });
    connect(xpButton2, &QPushButton::clicked, this, [this] { xpButton2_Click(); });
    connect(xpButton3, &QPushButton::clicked, this, [this] { xpButton3_Click(); });

    // Centred on the screen.
    adjustSize();
    // The size must be settled by adjustSize first, since the position is worked out from it.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    Form_Load();
}

// An error ends the loading early: the message appears, and the dialog opens with the state that
// the constructor gave the options.
void StartBrevio::Form_Load() {
    // The dialog works on the archive chosen before it opened, whatever is
    // chosen later.
    dbDatei_ = core::globDBDatei;
    dbName_ = core::globDBName;
    datenbanktyp_ = core::globDatenbanktyp;
    ablageLaufwerk_ = core::globAblageLaufwerk;
    bool beachten = false;
    try {
        MaxGesamtSize = MaximalSize_lesen(dbDatei_, core::archivkennwort(), false);
        Anhangdatei_pruefen(dbDatei_, core::archivkennwort(), false);
        xpCombo1->addItem(kGesendet);
        xpCombo1->addItem(kPosteingang);
        xpCombo1->setCurrentText(kPosteingang);
        core::Maileinstellungen_laden(globMaildatum, beachten);
    } catch (const platform::Error& e) {
        Fehlermeldung(e.number(),
                      platform::Meldetext("Es ist ein Fehler aufgetreten.\r\n%1 %2")
                          .arg(platform::Zahl{e.number()})
                          .arg(e.meldetext()),
                      vbOKOnly);
        return;
    }
    globBeachten = beachten ? 1 : 0;
    // Without a stored date the box shows today, while globMaildatum itself stays invalid. A run
    // takes its date from the box, so today is then what counts.
    Text2->setText(platform::text::datumText(globMaildatum.isValid() ? globMaildatum : platform::text::heute()));
    if (globBeachten != 0)
        sevOption2->setChecked(true);
    else
        sevOption1->setChecked(true);
    // What the option's own click would show.
    Text2->setVisible(globBeachten != 0);
    xpButton5->setVisible(globBeachten != 0);
}

// xpButton4 is left out on purpose, as it has to stay usable to stop the run.
void StartBrevio::Knopf_aus() {
    for (QWidget* w : std::initializer_list<QWidget*>{xpButton1, xpButton2, xpButton3, xpButton5, Check1, sevOption1,
                                                      sevOption2, Text2})
        w->setEnabled(false);
}

// The list must match the one in Knopf_aus; a widget named there alone would stay disabled after
// the first run.
void StartBrevio::Knopf_an() {
    for (QWidget* w : std::initializer_list<QWidget*>{xpButton1, xpButton2, xpButton3, xpButton5, Check1, sevOption1,
                                                      sevOption2, Text2})
        w->setEnabled(true);
}

void StartBrevio::ordnerGewaehlt() {
    const QString t = xpCombo1->currentText();
    xpButton2->setText(QStringLiteral("Alle Mails im Ordner ") + t + QStringLiteral(" jetzt archivieren"));
    xpButton3->setText(QStringLiteral("Nur ungelesene Mails im Ordner ") + t + QStringLiteral(" jetzt archivieren"));
    // Sent mails are offered without the choice of unread ones, so the button goes for that folder
    // and comes back for the other.
    xpButton3->setVisible(t != kGesendet);
}

// A first archiving skips the test for duplicates, so Label3, which promises that test, disappears
// together with the date choice. Hiding does not change any of the values.
void StartBrevio::check1Geklickt() {
    const bool zeigen = !Check1->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, sevOption1, sevOption2, Text2, xpButton5})
        w->setVisible(zeigen);
}

void StartBrevio::option1Geklickt() {
    Text2->setVisible(false);
    xpButton5->setVisible(false);
    globBeachten = 0;
    // Saved at the click, so the choice lasts even if no run follows. The date is passed along
    // although it is switched off, so it is still there when the user turns it on again.
    core::Maileinstellungen_speichern(globMaildatum, false);
}

void StartBrevio::option2Geklickt() {
    Text2->setVisible(true);
    xpButton5->setVisible(true);
    globBeachten = 1;
    core::Maileinstellungen_speichern(globMaildatum, true);
}

void StartBrevio::kalenderUmschalten() {
    // isHidden tells the calendar's own state and does not depend on whether the dialog itself is
    // visible.
    if (MonthView1->isHidden()) {
        // The calendar opens on today, not on the date in the box; that one changes when a day is
        // clicked.
        MonthView1->setSelectedDate(platform::text::heute());
        MonthView1->setVisible(true);
        xpButton5->setText(QStringLiteral("Kalender ausblenden"));
    } else {
        MonthView1->setVisible(false);
        xpButton5->setText(QStringLiteral("Datum ändern"));
    }
}

void StartBrevio::datumGeklickt(const QDate& d) {
    MonthView1->setVisible(false);
    xpButton5->setText(QStringLiteral("Datum ändern"));
    Text2->setText(platform::text::datumText(d));
    // The date is read back from the text just shown, so the stored value and the box cannot
    // differ.
    globMaildatum = platform::text::datumAusText(Text2->text()).value_or(QDate());
    core::Maileinstellungen_speichern(globMaildatum, globBeachten == 1);
}

// The OK button ends here as well, so neither it nor a key can close the dialog during a run.
void StartBrevio::reject() {
    // A run uses the dialog to its end.
    if (laeuft_) return;
    QDialog::reject();
}

void StartBrevio::closeEvent(QCloseEvent* e) {
    // The close button in the title bar arrives as this event, so it needs the same check as
    // reject.
    if (laeuft_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void StartBrevio::xpButton2_Click() { lauf(false); }
void StartBrevio::xpButton3_Click() { lauf(true); }

// Runs from locking the controls to the final message on the window's thread; just the taking over
// itself is handed to a worker. nurUngelesen is set by the second start button and limits the run
// to unread mails.
void StartBrevio::lauf(bool nurUngelesen) {
    laeuft_ = true;
    Knopf_aus();
    // Reset at each start, or a cancel of the previous run would stop this one too.
    bAbort = false;
    Label2->setVisible(true);
    // A range from 0 to 0 makes Qt show a moving bar without a percentage, which suits the time
    // until the number of mails is known.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    xpButton4->setVisible(true);
    // Undoes the locking above and has to be called on both ways out, after an error as after a
    // report. laeuft_ falls last, when the controls are back.
    auto ende = [this] {
        Label2->setVisible(false);
        ProgressBar1->setVisible(false);
        xpButton4->setVisible(false);
        Knopf_an();
        laeuft_ = false;
    };

    // Declared outside the try block because the whole report below is built from it.
    Uebernahmeergebnis e;
    try {
        ms::MailStore store(core::Mailspeicher_laden());
        store.setGesendetOrdner(core::Mailspeicher_Gesendet_laden());
        int nummer = 0;
        if (xpCombo1->currentText() == kGesendet)
            nummer = ms::olFolderSentMail;
        else if (xpCombo1->currentText() == kPosteingang)
            nummer = ms::olFolderInbox;
        const ms::MailFolder ordner = store.GetDefaultFolder(nummer);
        Text1->clear();
        // A folder of any size is taken over.
        ProgressBar1->setRange(0, static_cast<int>(std::clamp<qint64>(ordner.Count(), 1, INT_MAX)));
        ProgressBar1->setValue(0);

        // Filled from the members that Form_Load took, so a change of archive since then has no
        // effect here.
        Uebernahmeziel ziel{dbDatei_, dbName_, datenbanktyp_, ablageLaufwerk_};
        Uebernahmeauftrag a;
        a.ordner = nummer;
        a.nurUngelesen = nurUngelesen;
        // Just the run over all mails can be a first archiving; with unread mails the check box is
        // ignored.
        a.erstArchivierung = !nurUngelesen && Check1->isChecked();
        const auto datum = platform::text::datumAusText(Text2->text());
        // The date limit applies when its option is chosen and the box holds a readable date.
        // Otherwise datum may be filled or invalid, and abDatum tells that it does not count.
        a.abDatum = sevOption2->isChecked() && datum.has_value();
        a.datum = datum.value_or(QDate());
        a.maxGesamtSize = MaxGesamtSize;
        // Not TEMP itself: an attachment's name must not meet a file of another window there.
        a.tempOrdner = core::tempOrdner() + QStringLiteral("/Mailuebernahme");
        a.gemeldetDatei = core::imProgrammordner(QStringLiteral("Mailfehler.txt"));
        const QString kennwort = core::archivkennwort();
        const qint64 gesamt = ordner.Count();
        platform::ui::LangeArbeitOptionen o;
        o.eltern = this;
        o.titel = windowTitle();
        o.text = QStringLiteral("Die Mails werden archiviert …");
        // The run goes off the window's thread; the window answers meanwhile,
        // also while a large mail is read, and "Abbrechen" here or "Vorgang
        // abbrechen" ends it after the mail it is taking over: the dialog
        // leaves this window's button usable.
        o.fensterBedienbar = true;
        qint64 fertig = 0;  // the worker's until it is joined
        // The lambda takes the local variables by reference. That holds because langeArbeit
        // returns the finished result, so none of them goes out of scope while the worker still
        // uses them.
        e = platform::ui::langeArbeit(o, [&](platform::ui::Fortschritt& f) {
            // The window's progress bar is set in batches, a tenth of a
            // second apart: a hand-over to the window's thread per mail costs
            // more than a known mail. The first mail taken over shows at
            // once, however fast the run. A cancel is read after every mail.
            QElapsedTimer seit;
            qint64 gezeigt = 0;
            const auto stand = [&](qint64 n) {
                // seit is not valid until its first start, so the first new count passes at once.
                // If 1 is shown and 2 follows 20 ms later, 2 is held back; a 7 arriving 110 ms
                // after the 1 is shown. A count already on the bar is skipped.
                if (n == gezeigt || (seit.isValid() && seit.elapsed() < 100)) return;
                seit.start();
                gezeigt = n;
                // Widgets may be touched on the window's thread alone, hence the hand-over. n is
                // copied into the lambda, as stand may have returned by the time it runs.
                f.imUiFaden([this, n] { ProgressBar1->setValue(static_cast<int>(std::min<qint64>(n, INT_MAX))); });
            };
            Uebernahmeschritte s;
            // Shows a count that was held back, before a mail that may take long to read;
            // otherwise the bar could lag behind for all that time.
            s.vorMail = [&] { stand(fertig); };
            s.nachMail = [&] {
                // The count goes up first, so that the bar gets the new value. The progress window
                // is told of each mail, while stand thins out the updates of the bar.
                f.melde(++fertig, gesamt);
                stand(fertig);
            };
            // Either button stops the run: the one in this dialog through bAbort, the one in the
            // progress window through f.
            s.abbrechen = [&] { return bAbort || f.abgebrochen(); };
            return Mails_uebernehmen(ordner, ziel, a, kennwort, s);
        });
        // The last counts may have fallen into the tenth of a second in which nothing is shown, so
        // the bar is brought to the true number here.
        ProgressBar1->setValue(static_cast<int>(std::min<qint64>(fertig, INT_MAX)));
    } catch (const platform::Error& f) {
        // After an error there is no result to report: the message is shown, the controls come
        // back, and the log stays as it is.
        mauszeigerZuruecksetzen();
        Fehlermeldung(f.number(),
                      platform::Meldetext("Bei der Archivierung ist ein Fehler aufgetreten.\r\n%1 %2")
                          .arg(platform::Zahl{f.number()})
                          .arg(f.meldetext()),
                      vbCritical, "Fehler");
        ende();
        return;
    }

    // The report goes on after this message, because the mails archived before the limit still
    // belong in the log.
    if (e.grenzeErreicht)
        MsgBox(QStringLiteral("Die eingestellte Maximalgröße der Datenbank ist erreicht. Die Funktion wird beendet. "),
               vbExclamation, QStringLiteral("Maximalgröße erreicht"));
    QString protokoll = QString::number(e.gesamt) + QStringLiteral(" Mails insgesamt im Ordner ") +
                        xpCombo1->currentText() + QStringLiteral(".") + vbCrLf;
    if (nurUngelesen)
        protokoll += QString::number(e.ungelesen) + QStringLiteral(" Ungelesene Mails im Postkorb gefunden.") + vbCrLf;
    protokoll += QString::number(e.archiviert) + QStringLiteral(" Mails erfolgreich archiviert.");
    // Mails that failed are not reported as archived: the user must not
    // take the run for complete and delete them in the mail program. Each
    // is named with its error.
    const QString fehlzeile =
        QString::number(e.fehlgeschlagen) + QStringLiteral(" Mails konnten nicht archiviert werden.");
    // Turns each entry into one line. An entry without a file name gives its reason alone; with
    // the form "%1: %2", a file a.eml and the reason "leer" become "a.eml: leer". Both values are
    // filled in by one call to arg, so a "%2" inside a file name is left as it is.
    const auto mitGrund = [](const QList<Nichtarchiviert>& liste, const QString& form) {
        QStringList z;
        for (const Nichtarchiviert& n : liste) z << (n.datei.isEmpty() ? n.grund : form.arg(n.datei, n.grund));
        return z;
    };
    if (e.fehlgeschlagen > 0) {
        protokoll += vbCrLf + fehlzeile;
        for (const QString& z : mitGrund(e.fehler, QStringLiteral("%1: %2"))) protokoll += vbCrLf + z;
    }
    // Files that hold no readable mail are named, once, with the reason;
    // later runs pass them over while they stay as they are.
    const QString unlesbar = QStringLiteral(
        "Diese Dateien des Mailspeichers enthalten keine lesbare Mail und wurden "
        "nicht archiviert:");
    // Kept as a list, as it is used twice: in full for the log and shortened for the message box.
    const QStringList unlesbarZeilen = mitGrund(e.unlesbar, QStringLiteral("%1 (%2)"));
    if (!unlesbarZeilen.isEmpty()) protokoll += vbCrLf + unlesbar + vbCrLf + unlesbarZeilen.join(vbCrLf);
    // A mail that broke off inside an attachment is archived with what is
    // whole, and named with the attachments it cut off: its original holds
    // no more of them either.
    const QString unvollstaendig = QStringLiteral(
        "Diese Mails wurden ohne Anlagen archiviert, die in der Mail nicht vollständig "
        "enthalten sind:");
    // One line for each mail, with the names of its missing attachments joined by commas. An empty
    // list later means neither a heading in the log nor a message box.
    QStringList unvollstaendigZeilen;
    for (const Unvollstaendig& u : std::as_const(e.unvollstaendig)) {
        QStringList namen;
        for (const QString& n : u.anlagen) namen << QStringLiteral("„%1“").arg(n);
        unvollstaendigZeilen
            << QStringLiteral("Mail „%1“ (%2): Anlage %3").arg(u.betreff, u.datei, namen.join(QStringLiteral(", ")));
    }
    if (!unvollstaendigZeilen.isEmpty())
        protokoll += vbCrLf + unvollstaendig + vbCrLf + unvollstaendigZeilen.join(vbCrLf);
    if (e.gemeldet > 0)
        protokoll += vbCrLf + QString::number(e.gemeldet) +
                     QStringLiteral(" schon gemeldete Dateien ohne lesbare Mail wurden übergangen.");
    // A name cut to fit the archive is named with the full one, so that the
    // user can still tell which file it was.
    if (!e.gekuerzt.isEmpty()) {
        protokoll +=
            vbCrLf + QStringLiteral("Diese Anlagennamen waren zu lang für das Archiv und wurden gekürzt gespeichert:");
        for (const Namenskuerzung& k : std::as_const(e.gekuerzt))
            protokoll += vbCrLf + QStringLiteral("Mail „%1“: „%2“ als „%3“").arg(k.betreff, k.name, k.gespeichert);
    }
    // The log has to be in place before the boxes below, because their shortened lists refer to
    // it.
    Text1->setPlainText(protokoll);
    if (!unlesbarZeilen.isEmpty()) {
        // Limits the box to a height that fits the screen better: of 13 files it names 10 and adds
        // "und 3 weitere"; exactly 10 appear without that extra line.
        constexpr qsizetype kZeilen = 10;
        QString liste = unlesbarZeilen.mid(0, kZeilen).join(vbCrLf);
        if (unlesbarZeilen.size() > kZeilen)
            liste += vbCrLf + QStringLiteral("und %1 weitere (siehe Protokoll)").arg(unlesbarZeilen.size() - kZeilen);
        MsgBox(unlesbar + vbCrLf + liste, vbExclamation, QStringLiteral("Mails nicht lesbar"));
    }
    if (!unvollstaendigZeilen.isEmpty()) {
        // The same limit as for the unreadable files, counted in mails here and not in
        // attachments.
        constexpr qsizetype kZeilen = 10;
        QString liste = unvollstaendigZeilen.mid(0, kZeilen).join(vbCrLf);
        if (unvollstaendigZeilen.size() > kZeilen)
            liste +=
                vbCrLf + QStringLiteral("und %1 weitere (siehe Protokoll)").arg(unvollstaendigZeilen.size() - kZeilen);
        MsgBox(unvollstaendig + vbCrLf + liste, vbExclamation, QStringLiteral("Anlagen unvollständig"));
    }
    // Without a limit nothing is measured: the run still reports its end.
    if (nurUngelesen || MaxGesamtSize <= 0 || e.groessensumme < MaxGesamtSize) {
        // Failures come first, even when other mails were archived, so that a partly failed run is
        // not announced as a success.
        if (e.fehlgeschlagen > 0)
            MsgBox(fehlzeile + vbCrLf + QStringLiteral("Ein neuer Lauf versucht sie noch einmal."), vbExclamation,
                   QStringLiteral("Fertig"));
        else if (e.archiviert == 0)
            MsgBox(QStringLiteral("Es wurden keine neuen Mails archiviert."), vbInformation, QStringLiteral("Fertig"));
        else
            MsgBox(QStringLiteral("Die Mails wurden erfolgreich archiviert."), vbInformation, QStringLiteral("Fertig"));
    }
    // Comes after the last box, so the dialog stays locked until the user has answered all of
    // them.
    ende();
}

}  // namespace mail
