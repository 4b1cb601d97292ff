#include "viewer/Annotation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QTextCursor>

#include <sys/stat.h>

#include "archives/Annotationen.h"
#include "archives/Registrierung.h"
#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/Tempdatei.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "viewer/Haftnotiz.h"
#include "viewer/frmDelAnnotation.h"

namespace viewer {

namespace ui = platform::ui;

namespace {
using ui::pixelZuTwips;
using ui::twipsZuPixel;

const QColor kGruen(0xC0, 0xFF, 0xC0);
constexpr int kLinks = 195, kOben = 15;  // Text1's place in the window, twips
constexpr int kRandBreite = 140;         // what the window keeps beside and below it
constexpr int kRandHoehe = 450;
constexpr int kRahmenBreite = 120, kRahmenHoehe = 400;  // a tool window's frame, twips

QList<Annotation*> offeneAnnotationen() {
    QList<Annotation*> liste;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<Annotation*>(w)) liste.append(a);
    return liste;
}

QWidget* besitzer() { return core::fHauptfenster(); }

QString warteordner() { return core::imProgrammordner(QStringLiteral("Annotationen")); }

// The waiting files of a record: its archive file by a digest, its DocID.
QString wartepraefix(const Annotationsziel& z) {
    const QFileInfo i(z.ort.dbDatei);
    const QString pfad = i.canonicalFilePath().isEmpty() ? i.absoluteFilePath() : i.canonicalFilePath();
    return QString::fromLatin1(QCryptographicHash::hash(pfad.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)) +
           QLatin1Char('-') + QString::number(z.docId) + QLatin1Char('-');
}

// The text is a record's: it waits keyed with the archive's key, in a file
// of its own that only the user may read (0600), made under another name and
// put in place whole.
bool warteSchreiben(const QString& datei, const QString& kennwort, const QString& text) {
    namespace dao = platform::dao;
    const QString neu = datei + QStringLiteral(".neu");
    QFile::remove(neu);
    try {
        dao::Database db = dao::createDatabase(neu, kennwort);
        try {
            (void)dao::dateimodusSetzen(db, 0600);
            dao::TableDef td = db.createTableDef(QStringLiteral("Wartend"));
            dao::Field f = td.createField(QStringLiteral("Text"), dao::dbMemo);
            f.setAllowZeroLength(true);
            td.fields().append(f);
            db.tableDefs().append(td);
            db.execute(QStringLiteral("INSERT INTO Wartend (Text) VALUES (?)"), {text});
            db.close();
        } catch (...) {
            db.close();
            throw;
        }
    } catch (const platform::Error&) {
        platform::log::verschluckt("Annotation zurückstellen");
        QFile::remove(neu);
        return false;
    }
    if (::rename(QFile::encodeName(neu).constData(), QFile::encodeName(datei).constData()) == 0) return true;
    QFile::remove(neu);
    return false;
}

// A waiting text; ".txt" is the plain file of an older version.
std::optional<QString> warteLesen(const QString& datei, const QString& kennwort) {
    namespace dao = platform::dao;
    if (datei.endsWith(QLatin1String(".txt"))) {
        QFile f(datei);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return QString::fromUtf8(f.readAll());
    }
    try {
        dao::Database db = dao::openDatabase(datei, kennwort);
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT Text FROM Wartend"), dao::dbOpenSnapshot);
        const QString text = rs.eof() ? QString() : rs.value(0).toString();
        rs.close();
        db.close();
        return text;
    } catch (const platform::Error&) {
        platform::log::verschluckt("Zurückgestellte Annotation lesen");
        return std::nullopt;
    }
}

void warteEntfernen(const QString& datei) {
    QFile::remove(datei);
    QFile::remove(datei + QStringLiteral("-journal"));
}
}  // namespace

QStringList Zurueckgestellte_Annotationen(const Annotationsziel& ziel) {
    QStringList r;
    const QDir d(warteordner());
    const QString p = wartepraefix(ziel);
    for (const QString& n :
         d.entryList({p + QStringLiteral("*.mdb"), p + QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        r << d.filePath(n);
    return r;
}

void Zurueckgestellte_Annotationen_anbieten(const Annotationsziel& ziel) {
    for (const QString& datei : Zurueckgestellte_Annotationen(ziel)) {
        const std::optional<QString> gelesen = warteLesen(datei, ziel.kennwort);
        if (!gelesen) continue;
        const QString text = *gelesen;
        const QString auszug = text.size() > 300 ? text.left(300) + QStringLiteral(" …") : text;
        ui::mauszeigerZuruecksetzen();
        if (ui::MsgBox(
                QStringLiteral("Eine Annotation zu diesem Dokument konnte zuletzt nicht gespeichert werden:"
                               "\r\n\r\n") +
                    auszug +
                    QStringLiteral("\r\n\r\nSoll sie jetzt gespeichert werden? Mit \"Nein\" wird sie verworfen."),
                ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton1,
                QStringLiteral("Annotation speichern")) != ui::vbYes) {
            warteEntfernen(datei);
            continue;
        }
        try {
            archives::Annotation_anfuegen(ziel.ort, ziel.kennwort, ziel.docId, text);
            warteEntfernen(datei);
        } catch (const platform::Error& e) {
            ui::Fehlermeldung(
                e.number(),
                platform::Meldetext("Die Annotation konnte nicht gespeichert werden.\r\n\r\n%1\r\n\r\nSie "
                                    "wird beim nächsten Öffnen des Dokuments wieder angeboten.")
                    .arg(e.meldetext()),
                ui::vbExclamation, "Annotation speichern");
        }
    }
}

// The text kept where it survives the window and the program.
void Annotation::zurueckstellen() {
    if (!ziel_) return;
    if (wartet_.isEmpty()) {
        // A folder only the user may enter (0700), one an older version left open included.
        if (!core::Tempordner_sichern(warteordner())) return;
        const QString basis = warteordner() + QLatin1Char('/') + wartepraefix(*ziel_) +
                              QString::number(QDateTime::currentMSecsSinceEpoch());
        wartet_ = basis + QStringLiteral(".mdb");
        for (int n = 2; QFileInfo::exists(wartet_); ++n) wartet_ = basis + QStringLiteral("-%1.mdb").arg(n);
    }
    if (!warteSchreiben(wartet_, ziel_->kennwort, Text1_->toPlainText())) wartet_.clear();
}

void Annotation::zurueckgestelltLoeschen() {
    if (!wartet_.isEmpty()) warteEntfernen(wartet_);
    wartet_.clear();
}

Annotation::Annotation(bool geteilt, QWidget* parent) : QWidget(parent), geteilt_(geteilt) {
    setObjectName(QStringLiteral("Annotation"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" Annotation"));
    QPalette p = palette();
    p.setColor(QPalette::Window, kGruen);
    p.setColor(QPalette::Base, kGruen);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);

    Text1_ = new QPlainTextEdit(this);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setFrameShape(QFrame::NoFrame);
    Text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1_->setReadOnly(true);
    Text1_->setPalette(p);
    QFont f = Text1_->font();
    f.setPointSize(12);
    Text1_->setFont(f);
    Text1_->setGeometry(twipsZuPixel(kLinks), twipsZuPixel(kOben), twipsZuPixel(3870), twipsZuPixel(3810));
    Text1_->installEventFilter(this);

    resize(twipsZuPixel(4080), twipsZuPixel(4305));
    // Placement and transparency are niceties: a failure leaves the window as designed.
    try {
        core::Fensterposition_laden(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz der Annotation laden");
    }
    lwa_FadeIn(1);
}

void Annotation::lwa_FadeIn2(int) { setWindowOpacity(1.0); }
void Annotation::lwa_FadeIn(int) { setWindowOpacity(120.0 / 255.0); }

bool Annotation::eventFilter(QObject* o, QEvent* e) {
    if (o == Text1_) {
        // Escape closes the window; a new annotation is offered for saving first.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (e->type() == QEvent::FocusIn)
            lwa_FadeIn2(1);
        else if (e->type() == QEvent::FocusOut)
            lwa_FadeIn(1);
    }
    return QWidget::eventFilter(o, e);
}

void Annotation::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The margins count the window with its frame, as the stored size does.
    const int breite = pixelZuTwips(width()) + kRahmenBreite - (kLinks + kRandBreite);
    const int hoehe = pixelZuTwips(height()) + kRahmenHoehe - (kOben + kRandHoehe);
    if (breite < 0 || hoehe < 0) return;  // too small: the text box stays as it was
    Text1_->resize(std::max(1, twipsZuPixel(breite)), std::max(1, twipsZuPixel(hoehe)));
}

// Offers a new annotation for saving. False when it should have been stored
// and could not: the user has been told and the text stays in the window.
bool Annotation::neueSpeichern() {
    if (!geteilt_ || !globNeueAnnotation || Text1_->toPlainText().isEmpty() || !ziel_) return true;
    ui::mauszeigerZuruecksetzen();
    if (ui::MsgBox(QStringLiteral("Wollen Sie die neue Annotation speichern?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton1,
                   QStringLiteral("Annotation speichern")) != ui::vbYes) {
        zurueckgestelltLoeschen();
        return true;
    }
    try {
        archives::Annotation_anfuegen(ziel_->ort, ziel_->kennwort, ziel_->docId, Text1_->toPlainText());
    } catch (const platform::Error& e) {
        // The window may not outlive this (the program ends): the text waits in a file.
        zurueckstellen();
        ui::mauszeigerZuruecksetzen();
        ui::Fehlermeldung(e.number(),
                          platform::Meldetext("Die Annotation konnte nicht gespeichert werden.\r\n\r\n%1\r\n\r\nDer "
                                              "Text bleibt im Annotationsfenster stehen. Endet das Programm vorher, "
                                              "wird er beim nächsten Öffnen des Dokuments wieder angeboten.")
                              .arg(e.meldetext()),
                          ui::vbExclamation, "Annotation speichern");
        return false;
    }
    zurueckgestelltLoeschen();
    return true;
}

void Annotation::closeEvent(QCloseEvent* e) {
    if (!neueSpeichern()) {
        e->ignore();
        return;
    }
    if (geteilt_) globNeueAnnotation = false;
    try {
        core::Fensterposition_speichern(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz der Annotation speichern");
    }
    // The shared window goes with its close: the next command builds it anew.
    geschlossen_ = true;
    e->accept();
}

Annotation* geteilteAnnotation() {
    for (Annotation* a : offeneAnnotationen())
        if (a->geteilt() && !a->geschlossen()) return a;
    return nullptr;
}

namespace {
// The shared window, loaded when missing (hidden until shown).
Annotation* geteiltLaden() {
    if (Annotation* a = geteilteAnnotation()) return a;
    return new Annotation(true, besitzer());
}

// The shared window beside an open sticky note, not over it: the two are
// read side by side (at its right, else at its left, else below it).
void nebenDieNotiz(Annotation& a) {
    const Haftnotiz* n = Haftnotiz_offen();
    if (!n || !a.screen()) return;
    const QRect notiz = n->frameGeometry();
    const QSize rahmen = n->frameGeometry().size() - n->size();
    const QRect eigen(a.pos(), a.size() + rahmen);
    if (!eigen.intersects(notiz)) return;
    const QRect frei = a.screen()->availableGeometry();
    constexpr int luecke = 8;
    for (const QPoint p :
         {QPoint(notiz.right() + 1 + luecke, notiz.top()), QPoint(notiz.left() - luecke - eigen.width(), notiz.top()),
          QPoint(notiz.left(), notiz.bottom() + 1 + luecke)}) {
        if (frei.contains(QRect(p, eigen.size()))) {
            a.move(p);
            return;
        }
    }
}

void zeigen(Annotation* a) {
    if (a->geteilt() && !a->isVisible()) nebenDieNotiz(*a);
    a->show();
    a->raise();
}
}  // namespace

Annotation* Annotation_anzeigen() {
    auto* a = new Annotation(false, besitzer());
    const int n = globAnnotationNummer;
    a->move(twipsZuPixel(5500 + n * 400), twipsZuPixel(4500 + n * 100));
    a->text()->setPlainText(globUebergabe);
    a->setWindowTitle(QStringLiteral(" Annotation - ") + QString::number(n));
    zeigen(a);
    return a;
}

void Letzte_Annotation_anzeigen(const Annotationsziel& ziel) {
    ui::Sanduhr sanduhr;
    // A new annotation being written is offered for saving before a stored
    // one takes its place.
    if (Annotation* a = geteilteAnnotation(); a && globNeueAnnotation) {
        if (!a->close()) return;
    }
    Annotation* a = geteiltLaden();
    const QList<archives::Annotation> liste = archives::Annotationen_lesen(ziel.ort, ziel.kennwort, ziel.docId);
    if (liste.isEmpty()) return;
    a->text()->setPlainText(liste.last().text);
    zeigen(a);
}

void Alle_Annotationen_anzeigen(const Annotationsziel& ziel) {
    ui::Sanduhr sanduhr;
    const QList<archives::Annotation> liste = archives::Annotationen_lesen(ziel.ort, ziel.kennwort, ziel.docId);
    if (liste.isEmpty()) return;
    globAnnotationNummer = 1;
    for (const archives::Annotation& z : liste) {
        globUebergabe = z.text;
        Annotation* a = Annotation_anzeigen();
        a->setZiel(ziel);
        ++globAnnotationNummer;
    }
}

void Alle_Annotationen_schliessen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().contains(QLatin1String("Annotation"))) w->close();
}

void Neue_Annotation_erstellen(const Annotationsziel& ziel) {
    // Said before anything is typed: its save would fail, and the text wait
    // for a save that never comes.
    if (ziel.ort.schreibgeschuetzt || archives::fSchreibgeschuetzt(ziel.ort.dbDatei)) {
        ui::mauszeigerZuruecksetzen();
        ui::MsgBox(archives::mitSchreibschutzgrund(QStringLiteral("Die ausgewählte Datenbank ist schreibgeschützt.\r\n"
                                                                  "Es können keine Annotationen hinzugefügt werden."),
                                                   ziel.ort.dbDatei),
                   ui::vbExclamation, QStringLiteral("Datenbank schreibgeschützt"));
        return;
    }
    ui::Sanduhr sanduhr;
    Annotation* a = geteiltLaden();
    // A stored annotation shown there is no start for a new one.
    if (!globNeueAnnotation) a->text()->clear();
    a->setZiel(ziel);
    zeigen(a);
    a->text()->setReadOnly(false);
    // Typing goes on after a text already written there.
    a->text()->moveCursor(QTextCursor::End);
    globNeueAnnotation = true;
    a->activateWindow();
    a->text()->setFocus();
}

void Annotation_loeschen(const Annotationsziel& ziel) {
    if (archives::Annotationen_lesen(ziel.ort, ziel.kennwort, ziel.docId).isEmpty()) return;
    frmDelAnnotation dlg(ziel, besitzer());
    ui::zeigeModal(dlg);
}

void Annotation_Menue(const QString& eintrag, const Annotationsziel& ziel) {
    // A failing menu command ends without a message.
    try {
        if (eintrag == QStringLiteral("Alle Annotationen anzeigen"))
            Alle_Annotationen_anzeigen(ziel);
        else if (eintrag == QStringLiteral("Alle Annotationen schließen"))
            Alle_Annotationen_schliessen();
        else if (eintrag == QStringLiteral("Neue Annotation erstellen"))
            Neue_Annotation_erstellen(ziel);
        else if (eintrag == QStringLiteral("Annotation löschen"))
            Annotation_loeschen(ziel);
    } catch (const std::exception&) {
        platform::log::verschluckt("Befehl des Annotationsmenüs ausführen");
    }
    ui::mauszeigerZuruecksetzen();
}

}  // namespace viewer
