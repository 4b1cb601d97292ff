#include "mainwindow/Brennen.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include "archives/Archivformat.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/clsFileOperations.h"
#include "platform/shell/CdBrennen.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

using namespace platform::ui;

namespace {

QPointer<Brennhinweis> hinweis;

QLabel* text(QWidget* eltern, const QString& name, const QString& inhalt, int punkte, bool fett) {
    auto* l = new QLabel(inhalt, eltern);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(punkte);
    f.setBold(fett);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

// What a successful write leaves: an empty staging folder, as after the
// shell's own burn.
void bereichLeeren(const QString& bereich) {
    const QDir d(bereich);
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (fi.isDir() && !fi.isSymLink()) QDir(fi.absoluteFilePath()).removeRecursively();
        else QFile::remove(fi.absoluteFilePath());
    }
}

}  // namespace

Brennhinweis::Brennhinweis(QWidget* besitzer)
    : QDialog(besitzer, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Brennhinweis"));
    setWindowTitle(QStringLiteral("  Brennen wird vorbereitet"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* haupt = new QHBoxLayout(this);
    haupt->setSizeConstraint(QLayout::SetFixedSize);
    auto* bild = new QLabel(this);
    bild->setObjectName(QStringLiteral("Image1"));
    bild->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(64, 64));
    bild->setAlignment(Qt::AlignTop);
    haupt->addWidget(bild);
    auto* spalte = new QVBoxLayout;
    spalte->addWidget(text(this, QStringLiteral("Label1"),
                           QStringLiteral("Die erforderlichen Dateien und Verzeichnisse werden in den Brennbereich "
                                          "kopiert...."),
                           18, true));
    spalte->addWidget(text(this, QStringLiteral("Label2"), QStringLiteral("...Bitte warten..."), 18, true));
    spalte->addSpacing(twipsZuPixel(240));
    spalte->addWidget(text(this, QStringLiteral("Label3"), QStringLiteral("Hinweis:"), 9, true));
    QLabel* unten = text(this, QStringLiteral("Label4"),
                         QStringLiteral(" Um die Brennfunktion nutzen zu können, muß die Autostart-Option für "
                                        "CD-Laufwerke aktiviert sein!"),
                         9, false);
    unten->setAlignment(Qt::AlignHCenter);
    spalte->addWidget(unten);
    haupt->addLayout(spalte);
    for (QLabel* l : findChildren<QLabel*>()) l->setFixedWidth(l == bild ? 64 : twipsZuPixel(7200));
    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void cSimpleCDBurner::Initialise(QWidget* hWndOwner) {
    if (platform::shell::xorrisoProgramm().isEmpty())
        throw platform::Error(47601, QStringLiteral("Failed to instantiate CDBurn implementation"));
    owner_ = hWndOwner;
}

QString cSimpleCDBurner::BurnStagingAreaFolder() const { return platform::shell::brennbereich(); }

bool cSimpleCDBurner::Burn() {
    const QString bereich = BurnStagingAreaFolder();
    const QString volumen = platform::shell::volumenname(core::globDBName);
    const QStringList laufwerke = platform::shell::optischeLaufwerke();
    QString abbild;
    if (laufwerke.isEmpty()) {
        QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
        abbild = core::clsFileOperations().ShowSave(owner_, core::globDBName + QStringLiteral(".iso"),
                                                   QStringLiteral("CD-Abbild (*.iso)|*.iso"), start, true, true);
        if (abbild.isEmpty()) return false;
        // The image would take part of itself along and go with the staging folder.
        const QString ort = QFileInfo(abbild).absoluteFilePath();
        if (ort.startsWith(QFileInfo(bereich).absoluteFilePath() + QLatin1Char('/'))) {
            MsgBox(QStringLiteral("Das CD-Abbild kann nicht im Brennbereich abgelegt werden:\r\n") + bereich,
                   vbExclamation, QStringLiteral("Datenbank auf CD brennen"));
            return false;
        }
    }

    QProgressDialog fortschritt(laufwerke.isEmpty() ? QStringLiteral("Das CD-Abbild wird geschrieben...")
                                                    : QStringLiteral("Die CD wird geschrieben..."),
                                QStringLiteral("Abbrechen"), 0, 0, owner_);
    fortschritt.setObjectName(QStringLiteral("Brennfortschritt"));
    fortschritt.setWindowTitle(QStringLiteral("Datenbank auf CD brennen"));
    fortschritt.setWindowModality(Qt::ApplicationModal);
    fortschritt.setMinimumDuration(1000);
    auto weiter = [&fortschritt] {
        QCoreApplication::processEvents();
        return !fortschritt.wasCanceled();
    };
    try {
        if (laufwerke.isEmpty()) platform::shell::abbildSchreiben(bereich, abbild, volumen, weiter);
        else platform::shell::laufwerkBeschreiben(bereich, laufwerke.first(), volumen, weiter);
    } catch (const platform::Error& e) {
        fortschritt.reset();
        if (e.number() == 18) return false;
        throw;
    }
    fortschritt.reset();
    if (laufwerke.isEmpty())
        MsgBox(QStringLiteral("Das CD-Abbild wurde geschrieben:") + QStringLiteral("\r\n") + abbild +
                   QStringLiteral("\r\n\r\nEs kann mit jedem Brennprogramm auf eine CD geschrieben werden."),
               vbInformation, QStringLiteral("Datenbank auf CD brennen"));
    else
        MsgBox(QStringLiteral("Die CD im Laufwerk %1 wurde geschrieben.").arg(laufwerke.first()), vbInformation,
               QStringLiteral("Datenbank auf CD brennen"));
    return true;
}

void Ordner_kopieren(const QString& quelle, const QString& ziel) {
    const QDir von(quelle);
    if (!von.exists()) throw platform::Error(76, QStringLiteral("Pfad nicht gefunden: %1").arg(quelle));
    QDirIterator it(quelle, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString wohin = ziel + QLatin1Char('/') + von.relativeFilePath(fi.filePath());
        if (fi.isDir() && !fi.isSymLink()) {
            if (!QDir().mkpath(wohin)) throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
            continue;
        }
        if (fi.isSymLink() && fi.isDir()) continue;  // a link could lead back into the copy
        if (QFileInfo::exists(wohin) && !QFile::remove(wohin))
            throw platform::Error(70, QStringLiteral("Zugriff verweigert: %1").arg(wohin));
        if (!QFile::copy(fi.filePath(), wohin))
            throw platform::Error(70, QStringLiteral("Die Datei %1 konnte nicht kopiert werden.").arg(fi.filePath()));
    }
}

void Brennen_ausfuehren(QWidget* hauptfenster) {
    core::Warten(0);
    if (core::globAuswahlAbgebrochen) return;
    if (!core::Zugriff_pruefen(core::globDBName, vbExclamation)) return;

    hinweis = new Brennhinweis(hauptfenster);
    hinweis->setAttribute(Qt::WA_DeleteOnClose);
    hinweis->show();
    hinweis->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();

    cSimpleCDBurner brenner;
    brenner.Initialise(hauptfenster);
    const QString bereich = brenner.BurnStagingAreaFolder();
    if (bereich.isEmpty()) {
        Brennhinweis_entladen();
        mauszeigerZuruecksetzen();
        MsgBox(QStringLiteral("Es steht kein Brennbereich zur Verfügung. Es wurde nichts kopiert."), vbExclamation,
               QStringLiteral("Fehler"));
        return;
    }
    // The archive's name becomes a folder name inside the staging folder.
    if (!archives::fNameSicher(core::globDBName))
        throw platform::Error(52, QStringLiteral("Der Datenbankname taugt nicht als Ordnername."));
    const QString ziel = bereich + QLatin1Char('/') + core::globDBName;
    if (QFileInfo::exists(ziel)) throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    if (!QDir().mkdir(ziel)) throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    // Only what this run staged is taken back when nothing was written:
    // nothing else on this desktop would ever write what waits there.
    bool geschrieben = false;
    try {
        Ordner_kopieren(QFileInfo(core::globDBDatei).absolutePath(), ziel);
        mauszeigerZuruecksetzen();
        Brennhinweis_entladen();
        geschrieben = brenner.Burn();
    } catch (...) {
        QDir(ziel).removeRecursively();
        throw;
    }
    if (geschrieben) bereichLeeren(bereich);
    else QDir(ziel).removeRecursively();
}

void Brennhinweis_entladen() {
    if (hinweis) delete hinweis.data();
}

void Brennen_anmelden() {
    core::Fenster_registrieren(QStringLiteral("Brennen"), [] {
        Brennen_ausfuehren(core::fHauptfenster());
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("Brennhinweis_entladen"), [] {
        Brennhinweis_entladen();
        return true;
    });
}

}  // namespace mainwindow
