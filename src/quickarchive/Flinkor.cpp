#include "quickarchive/Flinkor.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <utility>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Einfuegewege.h"
#include "core/Eingaberegeln.h"
#include "core/Einstellungen.h"
#include "core/Feldtyp.h"
#include "core/Info.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Texterfassung.h"
#include "mainwindow/Werkzeugbilder.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/shell/Shell.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "quickarchive/Schnellablage.h"

namespace quickarchive {

namespace dao = platform::dao;
namespace ui = platform::ui;
using platform::Error;

namespace {

constexpr int kVorlageTop = -350;  // templates out of sight, twips
const QString kCrLf = QStringLiteral("\r\n");
const QString kAuswahlText = QStringLiteral("Bitte Datenbank auswählen");

int px(int twips) { return qRound(twips / 15.0); }
int tw(int pixel) { return pixel * 15; }

// Placement in twips, kept beside each control so the next box is placed
// from the exact design values.
void setzeTwips(QWidget* w, int left, int top, int width, int height) {
    w->setProperty("topTwips", top);
    w->setProperty("heightTwips", height);
    w->setGeometry(px(left), px(top), px(width), px(height));
}
int topTwips(const QWidget* w) { return w->property("topTwips").toInt(); }
int heightTwips(const QWidget* w) { return w->property("heightTwips").toInt(); }
void setzeTop(QWidget* w, int top) {
    w->setProperty("topTwips", top);
    w->move(w->x(), px(top));
}

QString markerDatei(const QString& ordner, const QString& name) { return archives::imOrdner(ordner, name); }

bool dateiDa(const QString& pfad) {
    int r = 0;
    core::Datei_vorhanden(pfad, r);
    return r == 1;
}

// A key that does not open a file is said; every other failure of the
// start and of a choice passes silently, as the window's description wants.
void kennwortfehlerMelden(const Error& e, const QString& datei) {
    if (e.number() != dao::err::NotValidPassword) return;
    ui::Fehlermeldung(
        e.number(),
        platform::Meldetext("Die Datei %1 kann mit dem Archivkennwort dieser Installation nicht geöffnet werden.")
            .arg(QDir::toNativeSeparators(datei)),
        ui::vbExclamation, "Fehler");
}

// The archive's file is named with the engine's reason.
void archivfehlerMelden(const Error& e, const QString& datei, bool zuletzt) {
    const bool schluessel = e.number() == dao::err::NotValidPassword;
    if (schluessel && !zuletzt) {
        kennwortfehlerMelden(e, datei);
        return;
    }
    // A damaged file and one of another key look the same to the engine.
    platform::Meldetext text =
        (zuletzt ? platform::Meldetext("Die zuletzt verwendete Datenbank %1 kann nicht geöffnet werden.\r\n")
                 : platform::Meldetext("Die Datenbank %1 kann nicht geöffnet werden.\r\n"))
            .arg(QDir::toNativeSeparators(datei)) +
        (schluessel ? platform::Meldetext("Sie ist beschädigt oder mit einem anderen Archivkennwort verschlüsselt.")
                    : platform::Meldetext("Fehler %1 - %2").arg(platform::Zahl{e.number()}).arg(e.meldetext()));
    if (zuletzt) text = text + "\r\nBitte wählen Sie eine Datenbank aus.";
    ui::Fehlermeldung(e.number(), text, ui::vbExclamation,
                      zuletzt ? platform::Meldetext("Hinweis") : platform::Meldetext("Fehler"));
}

bool gleicheDatei(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

bool istMailarchiv(const QString& ordner) { return dateiDa(markerDatei(ordner, QStringLiteral("MAILDB.TXT"))); }

// A box's refusal of what does not belong there, typed, pasted or left
// for the save; text boxes refuse nothing. Flinkor's hints end at the
// exclamation mark.
void typmeldungZeigen(core::Feldart art) {
    switch (art) {
    case core::Feldart::Zahl:
        ui::MsgBox(core::Zahlenhinweis().trimmed(), ui::vbInformation, core::Zahlenhinweis_titel());
        break;
    case core::Feldart::Betrag:
        ui::MsgBox(core::Betragshinweis().trimmed(), ui::vbInformation, core::Betragshinweis_titel());
        break;
    case core::Feldart::Datum:
        ui::MsgBox(core::Datumshinweis().trimmed(), ui::vbInformation, core::Datumshinweis_titel());
        break;
    case core::Feldart::Text: break;
    }
}

// A box the save refuses with the filter's message (or, for a date, the
// capture form's date message), after the hourglass.
struct Typabgelehnt {
    core::Feldart art;
};
// A number or amount beyond its field's range, named with the range.
struct Bereichabgelehnt {
    QString feldname, typname;
};

void mailarchivMelden() {
    ui::MsgBox(QStringLiteral("Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.") + kCrLf +
                   QStringLiteral("Bei Mailarchiven können keine Daten erfasst werden."),
               ui::vbExclamation, QStringLiteral("Hinweis"));
}

// An archive this user may not write (a read-only medium, files or folder
// of another account) is refused before its boxes are there, as the capture
// form refuses it: else a whole record would be typed for a save that fails.
bool schreibgeschuetztMelden(const QString& datei) {
    if (!archives::fSchreibgeschuetzt(datei)) return false;
    ui::MsgBox(
        archives::mitSchreibschutzgrund(QStringLiteral("Die ausgewählte Datenbank ist schreibgeschützt.\r\n"
                                                       "Sie befindet sich möglicherweise auf CD-ROM oder DVD.\r\n"
                                                       "Es können keine Daten hinzugefügt werden."),
                                        datei),
        ui::vbExclamation, QStringLiteral("Datenbank schreibgeschützt"));
    return true;
}

}  // namespace

Flinkor::Flinkor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Flinkor"));
    setWindowTitle(QStringLiteral("Schnellarchivierung"));
    // Its boxes and dialogs carry it too.
    setWindowIcon(mainwindow::Programmbild());
    setStyleSheet(QStringLiteral("#Flinkor { background-color: #E0E0E0; }"));
    setAttribute(Qt::WA_StyledBackground);
    resize(px(8490), px(6780));

    label2_ = new QLabel(QStringLiteral("Datenbank:"), this);
    label2_->setObjectName(QStringLiteral("Label2"));
    QFont fett = label2_->font();
    fett.setBold(true);
    label2_->setFont(fett);
    setzeTwips(label2_, 120, 165, 1320, 300);

    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(true);
    combo1_->lineEdit()->setReadOnly(true);
    combo1_->setInsertPolicy(QComboBox::NoInsert);
    // Nobody types into the list: leaving it must not pick the entry its
    // text names (another archive of the same name, say).
    disconnect(combo1_->lineEdit(), SIGNAL(editingFinished()), combo1_, nullptr);
    setzeTwips(combo1_, 1425, 120, 2820, 360);

    scroller1_ = new QScrollArea(this);
    scroller1_->setObjectName(QStringLiteral("Scroller1"));
    scroller1_->setFrameShape(QFrame::NoFrame);
    scroller1_->setFocusPolicy(Qt::NoFocus);
    setzeTwips(scroller1_, 0, 585, 8535, 5040);
    inhalt_ = new QWidget;
    inhalt_->setObjectName(QStringLiteral("Scroller1Inhalt"));
    scroller1_->setWidget(inhalt_);
    scroller1_->setWidgetResizable(false);

    auto* t0 = new QLineEdit(inhalt_);
    t0->setObjectName(QStringLiteral("Text1(0)"));
    t0->setToolTip(QStringLiteral("Test"));
    setzeTwips(t0, 3480, 0, 4830, 330);
    t0->hide();
    text1_.append(t0);
    auto* l0 = new QLabel(inhalt_);
    l0->setObjectName(QStringLiteral("Label1(0)"));
    setzeTwips(l0, 120, 0, 1755, 240);
    l0->hide();
    label1_.append(l0);

    text2_ = new QPlainTextEdit(inhalt_);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // As in any form: Tab leaves the note for the next control.
    text2_->setTabChangesFocus(true);
    setzeTwips(text2_, 3480, 0, 4815, 1770);
    text2_->hide();
    text2_->viewport()->installEventFilter(this);

    kalender_ = new QCalendarWidget(inhalt_);
    kalender_->setObjectName(QStringLiteral("Kalender"));
    setzeTwips(kalender_, 1395, 2310, 2490, 2370);
    kalender_->hide();

    xpButton3_ = new QPushButton(QStringLiteral("Abbruch"), this);
    xpButton3_->setObjectName(QStringLiteral("xpButton3"));
    setzeTwips(xpButton3_, 1080, 6195, 2055, 480);
    xpButton4_ = new QPushButton(QStringLiteral("Archivieren"), this);
    xpButton4_->setObjectName(QStringLiteral("xpButton4"));
    setzeTwips(xpButton4_, 5760, 6195, 2055, 480);

    connect(combo1_, qOverload<int>(&QComboBox::activated), this, &Flinkor::Combo1_Click);
    connect(xpButton3_, &QPushButton::clicked, this, &Flinkor::xpButton3_Click);
    connect(xpButton4_, &QPushButton::clicked, this, &Flinkor::xpButton4_Click);
    connect(kalender_, &QCalendarWidget::clicked, this, &Flinkor::Kalender_DateClick);

    Form_Load();
}

void Flinkor::Form_Load() {
    setWindowTitle(QStringLiteral("Schnellarchivierung V. %1.%2.%3")
                       .arg(core::kVersionHaupt)
                       .arg(core::kVersionNeben)
                       .arg(core::kVersionRevision));
    Fensterposition_laden();
    globArchivDoc = archivDokument();
    dbAuswahl = false;
    setzeTop(text1_[0], kVorlageTop);
    setzeTop(label1_[0], kVorlageTop);
    combo1_->setEditText(kAuswahlText);
    globDBName.clear();
    globAblageLaufwerk.clear();

    // Any failure ends the start where it happens; the window opens as far as it got.
    try {
        dao::Database db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        dao::Recordset rs = db.openRecordset(QStringLiteral("Datenbanken"), dao::dbOpenTable);
        while (!rs.eof() && dbNamen.size() < 100) {
            dbNamen.append(rs.value(QStringLiteral("Datenbankname")).toString());
            dbPfade.append(rs.value(QStringLiteral("Suchpfad")).toString());
            combo1_->addItem(dbNamen.last());
            rs.moveNext();
        }
        combo1_->setCurrentIndex(-1);
        combo1_->setEditText(kAuswahlText);

        dbFilename.clear();
        LetzteDB_laden(dbFilename);
        dbTable = QStringLiteral("Archivdaten");
        // The main program may have left a mail archive there: it is refused
        // as a chosen one is, and nothing is restored.
        if (!dbFilename.isEmpty() && istMailarchiv(QFileInfo(dbFilename).absolutePath())) {
            dbFilename.clear();
            mailarchivMelden();
        }
        if (!dbFilename.isEmpty() && schreibgeschuetztMelden(dbFilename)) dbFilename.clear();
        if (!dbFilename.isEmpty()) letzteWiederherstellen();
    } catch (const Error& e) {
        kennwortfehlerMelden(e, core::verwaltungMdb());
    } catch (...) {
        platform::log::verschluckt("Letztes Archiv beim Start öffnen");
    }
    globDBName = dbName;
    // Said before anything is typed; then there is nothing to file: the
    // boxes stay empty and out of reach, and only "Abbruch" is left.
    if (QFileInfo(globArchivDoc).isAbsolute() && !QFileInfo(globArchivDoc).isFile()) {
        ui::MsgBox(QStringLiteral("Es liegt kein vorbereitetes Dokument vor: Die Datei ") +
                       QDir::toNativeSeparators(globArchivDoc) +
                       QStringLiteral(" wurde nicht gefunden.\r\nEs kann nichts archiviert werden."),
                   ui::vbExclamation, QStringLiteral("Kein Dokument"));
        combo1_->setEnabled(false);
        inhalt_->setEnabled(false);
        kalender_->hide();
        xpButton4_->setEnabled(false);
        xpButton3_->setDefault(true);
    }
    if (dbAuswahl) Archivierte_entfernen();
}

// A last archive that does not open is named, and the start goes on without it.
void Flinkor::letzteWiederherstellen() {
    dbName = QFileInfo(dbFilename).fileName();
    dbName.chop(4);
    try {
        felderAufbauen();
    } catch (const Error& e) {
        felderEntfernen();
        text2_->hide();
        archivfehlerMelden(e, dbFilename, true);
        dbFilename.clear();
        dbName.clear();
        return;
    }
    dbAuswahl = true;
    combo1_->setEditText(dbName);
    altText = dbName;
    const QString ordner = QFileInfo(dbFilename).absolutePath();
    const QString extern_ = markerDatei(ordner, QStringLiteral("Extern.txt"));
    if (dateiDa(extern_)) globAblageLaufwerk = archives::ersteZeile(extern_);
}

// The stored placement, never larger than the screen nor off it, so that a
// hand-edited size cannot make a window of gigabytes; the first start (no
// stored size) opens at the design size, placed as every window without a
// stored place.
void Flinkor::Fensterposition_laden() {
    try {
        core::Fensterposition_laden(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz von Flinkor laden");
    }
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) return;
    QScreen* schirm = QGuiApplication::screenAt(pos());
    if (!schirm) schirm = QGuiApplication::primaryScreen();
    if (schirm) {
        const QRect frei = schirm->availableGeometry();
        const QSize groesse = size().boundedTo(frei.size());
        if (groesse != size()) resize(groesse);
        move(std::clamp(x(), frei.left(), frei.right() + 1 - groesse.width()),
             std::clamp(y(), frei.top(), frei.bottom() + 1 - groesse.height()));
    }
    // Width and Height are the outer size; the frame is taken off once shown.
    aussenGroesse_ = size();
}

void Flinkor::felderEntfernen() {
    while (text1_.size() > 1) delete text1_.takeLast();
    while (label1_.size() > 1) delete label1_.takeLast();
    felder_.resize(1);
    text2_->clear();
}

void Flinkor::felderAufbauen() {
    Erfassungsfelder_aufbauen(dbFilename, dbTable, *this);
    text2_->show();
    bereichAnpassen();
    // Tab goes through the boxes in field order, the note, the buttons and
    // back to the list.
    QWidget* vorher = combo1_;
    for (int i = 1; i < text1_.size(); ++i) setTabOrder(std::exchange(vorher, text1_[i]), text1_[i]);
    for (QWidget* w : std::initializer_list<QWidget*>{text2_, xpButton4_, xpButton3_})
        setTabOrder(std::exchange(vorher, w), w);
}

void Flinkor::bereichAnpassen() {
    int unten = 0;
    for (QWidget* w : inhalt_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(inhalt_)) unten = std::max(unten, w->geometry().bottom());
    inhalt_->resize(std::max(1, scroller1_->viewport()->width()), unten + px(200));
}

archives::Archivort Flinkor::archivort(const QString& dbPfad) const {
    archives::Archivort ort;
    ort.dbDatei = dbPfad;
    ort.dbName = dbName;
    ort.datenbanktyp = globAblageLaufwerk.isEmpty() ? QStringLiteral("Normal") : QStringLiteral("Extern");
    ort.ablageLaufwerk = globAblageLaufwerk;
    return ort;
}

void Erfassungsfelder_aufbauen(const QString& dbPfad, const QString& tabelle, Flinkor& f) {
    const QList<Erfassungsfeld> felder =
        Erfassungsfelder_lesen(f.verbindung_.datenbank(f.archivort(dbPfad), core::archivkennwort()), tabelle);
    QLineEdit* vorlage = f.text1_[0];
    QLabel* lvorlage = f.label1_[0];
    for (const Erfassungsfeld& feld : felder) {
        const int i = static_cast<int>(f.label1_.size());
        QWidget* vorher = f.text1_.value(i - 1);
        if (!vorher) throw Error(360, QStringLiteral("Objekt bereits geladen"));
        const int top = topTwips(vorher) + heightTwips(vorher);
        auto* l = new QLabel(feld.name, f.inhalt_);
        l->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        setzeTwips(l, tw(lvorlage->x()), top + 150, tw(lvorlage->width()), heightTwips(lvorlage));
        if (feld.typname.isEmpty()) {
            setzeTop(f.text2_, top + 105);
            f.text2_->show();
            f.label1_.append(l);
            l->show();
            continue;
        }
        if (i > 50) {
            delete l;
            throw Error(9, QStringLiteral("Index außerhalb des gültigen Bereichs"));
        }
        globFeldtypen[static_cast<size_t>(i)] = feld.typname;
        auto* t = new QLineEdit(f.inhalt_);
        t->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        t->setFont(vorlage->font());
        t->setToolTip(vorlage->toolTip());
        if (feld.maxLaenge > 0) t->setMaxLength(feld.maxLaenge);
        setzeTwips(t, tw(vorlage->x()), top + 105, tw(vorlage->width()), heightTwips(vorlage));
        t->installEventFilter(&f);
        f.text1_.append(t);
        f.felder_.append(feld);
        f.label1_.append(l);
        t->show();
        l->show();
    }
}

void Flinkor::Combo1_Click(int k) {
    if (k < 0 || k >= dbNamen.size()) return;
    // Picked again, or the list left with Tab: the boxes and what is typed stay.
    if (dbAuswahl && gleicheDatei(archives::archivDatei(dbPfade[k], dbNamen[k]), dbFilename)) {
        combo1_->setEditText(altText);
        return;
    }
    QString ablage;
    try {
        // A name from the registry becomes part of a path.
        if (!archives::fNameSicher(dbNamen[k])) return;
        if (istMailarchiv(dbPfade[k])) {
            mailarchivMelden();
            combo1_->setEditText(altText);
            return;
        }
        if (schreibgeschuetztMelden(archives::archivDatei(dbPfade[k], dbNamen[k]))) {
            combo1_->setEditText(altText);
            return;
        }
        const QString extern_ = markerDatei(dbPfade[k], QStringLiteral("Extern.TXT"));
        ablage = dateiDa(extern_) ? archives::ersteZeile(extern_) : QString();
    } catch (...) {
        combo1_->setEditText(altText);
        return;
    }
    if (werteEingegeben() &&
        ui::MsgBox(QStringLiteral("Die eingegebenen Werte gehen beim Wechsel der Datenbank verloren.") + kCrLf +
                       QStringLiteral("Möchten Sie die Datenbank trotzdem wechseln?"),
                   ui::vbYesNo + ui::vbQuestion + ui::vbDefaultButton2,
                   QStringLiteral("Wichtige Frage")) != ui::vbYes) {
        combo1_->setEditText(altText);
        return;
    }
    globAblageLaufwerk = ablage;
    altText = combo1_->itemText(k);
    combo1_->setEditText(altText);
    felderEntfernen();
    dbFilename = archives::archivDatei(dbPfade[k], dbNamen[k]);
    globDBName = dbNamen[k];
    dbTable = QStringLiteral("Archivdaten");
    dbName = dbNamen[k];
    try {
        felderAufbauen();
        dbAuswahl = true;
        // On with typing: the first box, as when the window opens.
        if (isActiveWindow()) Form_Activate();
    } catch (const Error& e) {
        // Nothing half built stays to be typed into.
        felderEntfernen();
        text2_->hide();
        dbAuswahl = false;
        altText.clear();
        combo1_->setEditText(kAuswahlText);
        archivfehlerMelden(e, dbFilename, false);
    } catch (...) {
        platform::log::verschluckt("Felder des gewählten Archivs aufbauen");
    }
}

bool Flinkor::werteEingegeben() const {
    for (int i = 1; i < text1_.size(); ++i)
        if (!text1_[i]->text().isEmpty()) return true;
    return !text2_->toPlainText().isEmpty();
}

// The prepared document whose record the archive already holds (Flinkor
// ended between the commit and the delete) is removed instead of being
// filed again.
bool Flinkor::Archivierte_entfernen() {
    if (!QFileInfo(globArchivDoc).isAbsolute() || !core::fEigeneDatei(core::fDateikennung(globArchivDoc))) return false;
    long docId = 0;
    try {
        docId = archives::Archivierte_Datei_entfernen(verbindung_, archivort(dbFilename), core::archivkennwort(),
                                                      globArchivDoc);
    } catch (const Error&) {
        return false;
    }
    if (docId == 0) return false;
    ui::MsgBox(QStringLiteral("Die Datei %1 ist bereits als Datensatz %2 archiviert und wurde entfernt.")
                   .arg(QDir::toNativeSeparators(globArchivDoc))
                   .arg(docId),
               ui::vbInformation, QStringLiteral("Hinweis"));
    return true;
}

// Only a full path names the prepared document: a relative one would
// depend on the folder Flinkor happens to be started in.
bool Flinkor::dokumentpfadPruefen() {
    if (QFileInfo(globArchivDoc).isAbsolute()) return true;
    ui::MsgBox(QStringLiteral("Der Pfad des vorbereiteten Dokuments \"") + globArchivDoc +
                   QStringLiteral("\" ist kein vollständiger Pfad.") + kCrLf +
                   QStringLiteral("Bitte tragen Sie in Archiv.ini unter [Flinkor] bei Archivdatei einen Pfad ab "
                                  "\"/\" ein."),
               ui::vbCritical, QStringLiteral("Fehler"));
    return false;
}

void Flinkor::rahmenAbziehen() {
    if (!aussenGroesse_.isValid() || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    const QSize rahmen = frameGeometry().size() - size();
    if (rahmen.width() <= 0 && rahmen.height() <= 0) return;
    const QSize innen = aussenGroesse_ - rahmen;
    aussenGroesse_ = QSize();
    resize(innen);
}

void Flinkor::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    rahmenAbziehen();
}

void Flinkor::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    rahmenAbziehen();
    const int breite = tw(width());
    const int hoehe = tw(height());
    if (hoehe < 2550) {
        resize(width(), px(2550));
        return;
    }
    if (breite < 6000) {
        resize(px(6000), height());
        return;
    }
    scroller1_->resize(px(breite - 130), px(hoehe - 1800));
    const int sb = tw(scroller1_->width());
    for (QLineEdit* t : text1_) t->resize(px(sb - (tw(t->x()) + 400)), t->height());
    text2_->resize(px(sb - (tw(text2_->x()) + 400)), text2_->height());
    combo1_->resize(px(breite - tw(combo1_->x()) - 200), combo1_->height());
    const int top = hoehe - tw(scroller1_->y()) + 50;
    xpButton3_->move(xpButton3_->x(), px(top));
    xpButton4_->move(px(breite - tw(xpButton4_->width()) - 1200), px(top));
    bereichAnpassen();
}

void Flinkor::xpButton3_Click() {
    // Into the desktop's trash, never deleted for good: nothing is left to be
    // filed by mistake, and the user can still take it back. Only the user's
    // own regular file, never what a link points at.
    if (QFileInfo(globArchivDoc).isAbsolute()) {
        if (!core::fEigeneDatei(core::fDateikennung(globArchivDoc))) {
            // No document of the user's: nothing was discarded, nothing to say.
        } else if (platform::shell::dateiInPapierkorb(globArchivDoc)) {
            ui::MsgBox(QStringLiteral("Das vorbereitete Dokument ") + QDir::toNativeSeparators(globArchivDoc) +
                           QStringLiteral(" wurde nicht archiviert und liegt jetzt im Papierkorb."),
                       ui::vbInformation, QStringLiteral("Abbruch"));
        } else {
            ui::MsgBox(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(globArchivDoc) +
                           QStringLiteral(" konnte nicht in den Papierkorb verschoben werden und bleibt erhalten."),
                       ui::vbExclamation, QStringLiteral("Hinweis"));
        }
    } else {
        dokumentpfadPruefen();
    }
    close();
}

void Flinkor::closeEvent(QCloseEvent* e) {
    if (!beendet_) {
        try {
            core::Fensterposition_speichern(*this);
        } catch (...) {
            platform::log::verschluckt("Fensterplatz von Flinkor speichern");
        }
        LetzteDB_speichern(dbFilename);
    }
    e->accept();
}

// After the filing: placement and LastDB saved, and the program ends.
void Flinkor::beenden() {
    try {
        core::Fensterposition_speichern(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz von Flinkor speichern");
    }
    LetzteDB_speichern(dbFilename);
    beendet_ = true;
    close();
    QCoreApplication::quit();
}

void Flinkor::xpButton4_Click() {
    if (!dbAuswahl) {
        ui::MsgBox(QStringLiteral("Bitte erst eine Datenbank auswählen und Indexbegriffe eingeben!"), ui::vbExclamation,
                   QStringLiteral("Fehler"));
        return;
    }
    if (!dokumentpfadPruefen()) return;
    // The setting may name any path: only a regular file of the user who
    // runs Flinkor is filed and deleted, not a link, a device or another's file.
    const core::Dateikennung kennung = core::fDateikennung(globArchivDoc);
    if (kennung.gueltig() && !core::fEigeneDatei(kennung)) {
        ui::MsgBox(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(globArchivDoc) +
                       QStringLiteral(" ist keine gewöhnliche Datei des angemeldeten Benutzers.") + kCrLf +
                       QStringLiteral("Das Dokument wird weder archiviert noch gelöscht."),
                   ui::vbCritical, QStringLiteral("Fehler"));
        return;
    }
    // The values as they stand now, whatever has the focus.
    bool leer = true;
    for (int i = 1; i < text1_.size(); ++i) leer = leer && text1_[i]->text().isEmpty();
    if (leer) {
        ui::MsgBox(QStringLiteral("Leere Datensätze können nicht gespeichert werden. \r\n"
                                  "Es muss außer dem Notizfeld mindestens ein weiteres Feld ausgefüllt sein. "),
                   ui::vbExclamation, QStringLiteral("Fehler"));
        return;
    }
    try {
        // Filed before into this archive: it goes now, and is not filed twice.
        if (Archivierte_entfernen()) {
            beenden();
            return;
        }
        {
            ui::Sanduhr sanduhr;
            const QString kennwort = core::archivkennwort();
            const archives::Archivort ort = archivort(dbFilename);
            // One transaction; a missing document is refused before anything
            // is written, and before a box is changed (an empty date box
            // would show today, an empty number 0).
            if (!QFileInfo(globArchivDoc).isFile())
                throw Error(53, QStringLiteral("Die vorbereitete Datei ") + globArchivDoc +
                                    QStringLiteral(" wurde nicht gefunden."));
            // Each box goes into the column it was built for; the table is
            // read again in case it changed since.
            const QList<Erfassungsfeld> felder = Erfassungsfelder_lesen(verbindung_.datenbank(ort, kennwort), dbTable);
            archives::Datensatz d;
            for (int i = 1; i < text1_.size(); ++i) {
                const Erfassungsfeld& feld = felder_.value(i);
                if (!felder.contains(feld))
                    throw Error(3265, QStringLiteral("Element in dieser Auflistung nicht gefunden."));
                QLineEdit* b = text1_[i];
                // The rules the boxes' filter lets text in by: what it takes
                // the save can read.
                const core::Feldumwandlung u = core::Feld_umwandeln(feld.typname, b->text());
                const QString name = i < label1_.size() ? label1_[i]->text() : QString::number(i);
                switch (u.fehler) {
                case core::Feldumwandlung::Keiner: break;
                case core::Feldumwandlung::Ueberlauf: b->setFocus(); throw Bereichabgelehnt{name, feld.typname};
                case core::Feldumwandlung::Datum:
                case core::Feldumwandlung::Zahl:
                case core::Feldumwandlung::Betrag:
                    // An amount that leaves open what was meant ("12.5") or
                    // no date is refused before anything is written.
                    b->setFocus();
                    throw Typabgelehnt{core::Feldart_von(feld.typname)};
                }
                if (core::Feldart_von(feld.typname) != core::Feldart::Text) b->setText(u.text);
                while (d.werte.size() <= feld.position) d.werte.append(QVariant());
                d.werte[feld.position] = u.wert;
            }
            d.notizen = text2_->toPlainText();
            d.docTyp = QStringLiteral("DOC");
            d.blattzahl = 1;
            d.dateinameIntern = true;
            const QDateTime jetzt = platform::text::jetzt();
            d.zeitstempel =
                platform::text::datumText(jetzt.date()) + QLatin1Char(' ') + platform::text::zeitText(jetzt.time());
            // The record remembers the document it was filed from, in the same
            // transaction, and LastDB names the archive before the commit: a
            // start after a crash before the delete finds it there.
            archives::Speicherzusatz zusatz;
            zusatz.herkunft = archives::Postkorbherkunft_von(globArchivDoc);
            if (zusatz.herkunft->groesse < 0) zusatz.herkunft.reset();
            LetzteDB_speichern(dbFilename);
            archives::Dateien_speichern(verbindung_, ort, kennwort, d, {globArchivDoc}, zusatz);
        }
        if (globNachDerAblage) globNachDerAblage();
        // Committed: the prepared document goes before anything is shown, so
        // that it is never filed twice.
        const core::Loeschergebnis loeschen = core::fDateiLoeschenWennGleich(globArchivDoc, kennung);
        ui::MsgBox(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), ui::vbInformation,
                   QStringLiteral("Erfolgsmeldung"));
        switch (loeschen) {
        case core::Loeschergebnis::Geloescht: break;
        case core::Loeschergebnis::Ersetzt:
            ui::MsgBox(QStringLiteral("Die Datei ") + globArchivDoc +
                           QStringLiteral(" wurde während der Archivierung ersetzt und bleibt erhalten."),
                       ui::vbInformation, QStringLiteral("Hinweis"));
            break;
        case core::Loeschergebnis::Fehlgeschlagen:
            ui::MsgBox(QStringLiteral("Die Datei ") + globArchivDoc +
                           QStringLiteral(" konnte nicht gelöscht werden. Bitte nicht erneut archivieren."),
                       ui::vbExclamation, QStringLiteral("Hinweis"));
            break;
        }
        beenden();
    } catch (const Typabgelehnt& a) {
        if (a.art == core::Feldart::Datum)
            core::Datum_ablehnen();
        else if (a.art == core::Feldart::Betrag)
            core::Betragsform_ablehnen();
        else
            typmeldungZeigen(a.art);
    } catch (const Bereichabgelehnt& a) {
        core::Bereich_ablehnen(a.feldname, a.typname);
    } catch (const Error& e) {
        ui::Fehlermeldung(e.number(),
                          platform::Meldetext("Es ist ein Fehler mit der Nummer %1 aufgetreten.\r\n%2\r\nDas Dokument "
                                              "konnte nicht archiviert werden.")
                              .arg(platform::Zahl{e.number()})
                              .arg(e.meldetext()),
                          ui::vbCritical, "Fehler");
    } catch (const std::exception& e) {
        ui::Fehlermeldung(
            0,
            platform::Meldetext(
                "Es ist ein Fehler mit der Nummer 0 aufgetreten.\r\n%1\r\nDas Dokument konnte nicht archiviert werden.")
                .arg(QString::fromLocal8Bit(e.what())),
            ui::vbCritical, "Fehler");
    }
}

// Entry field handling.

void Flinkor::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    rahmenAbziehen();
    Form_Activate();
}

void Flinkor::Form_Activate() {
    if (!inhalt_->isEnabled())
        xpButton3_->setFocus();
    else if (text1_.size() > 1)
        text1_[1]->setFocus();
}

int Flinkor::indexVon(QObject* o) const {
    for (int i = 1; i < text1_.size(); ++i)
        if (text1_[i] == o) return i;
    return -1;
}

bool Flinkor::eventFilter(QObject* o, QEvent* e) {
    if (o == text2_->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        Text2_DblClick();
        return true;
    }
    const int i = indexVon(o);
    if (i < 0) return QWidget::eventFilter(o, e);
    if (e->type() == QEvent::MouseButtonDblClick && globFeldtypen[static_cast<size_t>(i)] == QLatin1String("Text")) {
        Text1_DblClick(i);
        return true;
    }
    // A paste (keys, the box's menu, a drop, the middle button) is filtered like typing.
    if (core::Feldart_von(globFeldtypen[static_cast<size_t>(i)]) != core::Feldart::Text &&
        core::Einfuegeereignis(*text1_[i], e, [this, i](const QString& t) { Text1_Einfuegen(i, t); }))
        return true;
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        QChar c;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            c = QChar(13);
        else if (k->key() == Qt::Key_Backspace)
            c = QChar(8);
        // The editing keys (Ctrl+A, C, V, X, Z ...) type no character and
        // reach every box; Ctrl with Alt may be AltGr typing one.
        else if ((k->modifiers() & Qt::ControlModifier) && !(k->modifiers() & Qt::AltModifier))
            return false;
        else if (const auto a = ui::KeyAscii(*k))
            c = *a;
        else
            return false;  // no character: Tab, Delete, cursor keys and the like
        return !Text1_KeyPress(i, c);
    }
    // A message box, a menu or another application takes the focus only for
    // a while: the box is left when the focus moves to another control.
    if (e->type() == QEvent::FocusOut) {
        const Qt::FocusReason grund = static_cast<QFocusEvent*>(e)->reason();
        if (grund != Qt::ActiveWindowFocusReason && grund != Qt::PopupFocusReason) Text1_LostFocus(i);
    }
    return QWidget::eventFilter(o, e);
}

// Flinkor hands the dialog no pre-fill. Failures end it silently.
void Flinkor::Text1_DblClick(int index) {
    try {
        const QString s = core::Texterfassung_zeigen(QString(), this);
        if (s.isEmpty()) return;
        QLineEdit* box = text1_[index];
        box->setText(s.left(box->maxLength()));
        if (index < text1_.size() - 1)
            text1_[index + 1]->setFocus(Qt::TabFocusReason);
        else
            text2_->setFocus(Qt::TabFocusReason);
    } catch (...) {
        platform::log::verschluckt("Text aus der Texterfassung übernehmen");
    }
}

void Flinkor::Text2_DblClick() {
    const QString s = core::Texterfassung_zeigen(QString(), this);
    if (s.isEmpty()) return;
    text2_->setPlainText(s);
    text2_->moveCursor(QTextCursor::End);
}

// True when the key reaches the box.
bool Flinkor::Text1_KeyPress(int index, QChar zeichen) {
    const ushort code = zeichen.unicode();
    if (code == 13) {
        if (index < text1_.size() - 1)
            text1_[index + 1]->setFocus(Qt::TabFocusReason);
        else
            text2_->setFocus(Qt::TabFocusReason);
        return false;
    }
    const core::Feldart art = core::Feldart_von(globFeldtypen[static_cast<size_t>(index)]);
    if (art == core::Feldart::Datum) {
        if (code == 'x') {
            text1_[index]->setText(platform::text::datumText(platform::text::heute()));
            return false;
        }
        if (code == 'y') {
            QLineEdit* b = text1_[index];
            kalender_->move(b->x(), px(topTwips(b) + 450));
            globKalenderziel.globUebergabeNr = static_cast<int16_t>(index);
            kalender_->show();
            kalender_->raise();
            return false;
        }
    }
    if (code == 8 ||
        core::Feldtyp_von(globFeldtypen[static_cast<size_t>(index)]).zeichenErlaubt(zeichen, core::Programm::Flinkor))
        return true;
    typmeldungZeigen(art);
    return false;
}

// A paste into a number, amount or date box, filtered as typing is.
void Flinkor::Text1_Einfuegen(int index, const QString& text) {
    const core::Feldart art = core::Feldart_von(globFeldtypen[static_cast<size_t>(index)]);
    const std::optional<QString> t =
        core::Feldtyp_von(globFeldtypen[static_cast<size_t>(index)]).einfuegetext(text, core::Programm::Flinkor);
    if (!t) {
        typmeldungZeigen(art);
        return;
    }
    text1_[index]->insert(*t);
}

void Flinkor::Kalender_DateClick(const QDate& datum) {
    globKalenderDatum = datum;
    kalender_->hide();
    // The remembered box may be gone after another archive was chosen.
    const int16_t i = globKalenderziel.globUebergabeNr;
    if (i < 1 || i >= text1_.size()) return;
    QLineEdit* b = text1_[i];
    b->setText(platform::text::datumText(datum));
    b->setFocus();
}

void Flinkor::Text1_LostFocus(int index) {
    QLineEdit* b = text1_[index];
    // Read as the save reads it: what is shown is what is filed.
    const QString t = core::Feldtyp_von(globFeldtypen[static_cast<size_t>(index)]).beimVerlassen(b->text());
    if (t != b->text()) b->setText(t);
}

}  // namespace quickarchive
