/*
 * Puts the open archive on a CD, or into an ISO image when no optical drive is found.
 * Brennen_ausfuehren copies the folder of the open database into a subfolder of the staging area
 * through Archiv_kopieren, and cSimpleCDBurner::Burn then writes the staging area as a whole. The
 * top-level databases are held under one Alleinzugriff during the copy and released before the
 * writing starts. Error 18 stands for a cancel in both long jobs: it is caught here and ends the
 * run without a message. After a successful write the whole staging area is emptied, otherwise
 * only the subfolder of this run is removed.
 */
#include "mainwindow/Brennen.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "archives/Archivformat.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/clsFileOperations.h"
#include "platform/dao/Dao.h"
#include "platform/shell/CdBrennen.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

using namespace platform::ui;
using platform::text::vbCrLf;

namespace {

// The hint window is set to delete itself on close. The QPointer turns null then, so
// Brennhinweis_entladen can run at any time and more than once.
QPointer<Brennhinweis> hinweis;

// The label belongs to `eltern`, which deletes it. Word wrap needs a bounded width to get its
// height; the constructor below fixes that width once all labels exist.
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
    // Hidden and system entries are listed too, as they would otherwise stay and go onto the next
    // CD. NoDotAndDotDot keeps the removal from climbing into the parent folder.
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // isDir() follows links. A link to a folder is therefore removed as a file, so that the
        // content of its target is not deleted.
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(fi.absoluteFilePath());
    }
}

}  // namespace

// CustomizeWindowHint with only the title hint gives a title bar without a close button: the
// window is meant to be taken down by Brennhinweis_entladen.
Brennhinweis::Brennhinweis(QWidget* besitzer)
    : QDialog(besitzer, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Brennhinweis"));
    setWindowTitle(QStringLiteral("  Brennen wird vorbereitet"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Background and text colour are set together; with only one of them a dark desktop theme
    // could give white text on white.
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* haupt = new QHBoxLayout(this);
    // Ties the dialog to the layout's size hint, so it grows with the wrapped labels and cannot be
    // resized by hand.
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
    // findChildren also returns the picture label, which keeps its 64 pixels. The text labels get
    // 7200 twips, that is 7200 / 1440 = 5 inches. This must come after the last label has been
    // created.
    for (QLabel* l : findChildren<QLabel*>()) l->setFixedWidth(l == bild ? 64 : twipsZuPixel(7200));
    // The final size has to be known before the window is centred: rect().center() is half of it
    // and is subtracted from the middle of the screen area.
    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// Called before anything is staged: without an xorriso program the run ends here and no archive is
// copied in vain. The owner kept here is the parent of the dialogs in Burn, so Burn needs this
// call first.
void cSimpleCDBurner::Initialise(QWidget* hWndOwner) {
    if (platform::shell::xorrisoProgramm().isEmpty())
        throw platform::Error(47601, QStringLiteral("Failed to instantiate CDBurn implementation"));
    owner_ = hWndOwner;
}

QString cSimpleCDBurner::BurnStagingAreaFolder() const { return platform::shell::brennbereich(); }

// Returns true only when the CD or the image was written. False means that the user cancelled or
// chose an image path inside the staging area; other failures leave as exceptions. The caller
// decides from this what to remove from the staging area.
bool cSimpleCDBurner::Burn() {
    const QString bereich = BurnStagingAreaFolder();
    const QString volumen = platform::shell::volumenname(core::globDBName);
    const QStringList laufwerke = platform::shell::optischeLaufwerke();
    QString abbild;
    if (laufwerke.isEmpty()) {
        QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents folder can be unset or not exist on disk; the home folder takes its place
        // as the start of the save dialog.
        if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
        abbild = core::clsFileOperations().ShowSave(owner_, core::globDBName + QStringLiteral(".iso"),
                                                    QStringLiteral("CD-Abbild (*.iso)|*.iso"), start, true, true);
        if (abbild.isEmpty()) return false;
        // The image would take part of itself along and go with the staging folder.
        const QString ort = QFileInfo(abbild).absoluteFilePath();
        // The slash at the end makes this a test for the folder and not for a name prefix: with a
        // staging area /x/brennen, /x/brennen/a.iso is refused and /x/brennen2/a.iso is allowed.
        if (ort.startsWith(QFileInfo(bereich).absoluteFilePath() + QLatin1Char('/'))) {
            MsgBox(QStringLiteral("Das CD-Abbild kann nicht im Brennbereich abgelegt werden:\r\n") + bereich,
                   vbExclamation, QStringLiteral("Datenbank auf CD brennen"));
            return false;
        }
    }

    try {
        langeArbeit({owner_, QStringLiteral("Datenbank auf CD brennen"),
                     laufwerke.isEmpty() ? QStringLiteral("Das CD-Abbild wird geschrieben...")
                                         : QStringLiteral("Die CD wird geschrieben...")},
                    [&](Fortschritt& f) {
                        // The writers expect the opposite sense of abgebrochen(): true means go
                        // on.
                        const auto weiter = [&f] { return !f.abgebrochen(); };
                        if (laufwerke.isEmpty())
                            platform::shell::abbildSchreiben(bereich, abbild, volumen, weiter);
                        else
                            platform::shell::laufwerkBeschreiben(bereich, laufwerke.first(), volumen, weiter);
                    });
    } catch (const platform::Error& e) {
        // A cancel is an ordinary outcome for the caller and becomes false; each other error
        // number is passed on unchanged.
        if (e.number() == 18) return false;
        throw;
    }
    if (laufwerke.isEmpty())
        MsgBox(QStringLiteral("Das CD-Abbild wurde geschrieben:") + QStringLiteral("\r\n") + abbild +
                   QStringLiteral("\r\n\r\nEs kann mit jedem Brennprogramm auf eine CD geschrieben werden."),
               vbInformation, QStringLiteral("Datenbank auf CD brennen"));
    else
        MsgBox(QStringLiteral("Die CD im Laufwerk %1 wurde geschrieben.").arg(laufwerke.first()), vbInformation,
               QStringLiteral("Datenbank auf CD brennen"));
    return true;
}

namespace {

// Files of the engine's own beside a database, and what a killed compaction
// or save left: never part of a copy.
bool nebendatei(const QString& name) {
    // The comparison is case-sensitive. "-mj" is searched anywhere in the name because more
    // characters may follow it, while the other marks have to stand at the end.
    return name.endsWith(QLatin1String("-sperre")) || name.endsWith(QLatin1String("-journal")) ||
           name.contains(QLatin1String("-mj")) || name.endsWith(QLatin1String(".$$$")) ||
           name.endsWith(QLatin1String(".kompakt"));
}

bool datenbankdatei(const QFileInfo& fi) {
    // suffix() is the part after the last dot, so POST.MDB counts as a database, whereas
    // post.mdb-journal has the suffix "mdb-journal" and does not.
    const QString s = fi.suffix().toLower();
    return fi.isFile() && (s == QLatin1String("mdb") || s == QLatin1String("dat"));
}

}  // namespace

// Looks at the top level of the folder only, and returns absolute paths in name order.
// Brennen_ausfuehren locks this list and Archiv_kopieren builds it again to pick the files for
// compactDatabase, so both must use this function: otherwise a database could be copied without
// being locked.
QStringList Archivdatenbanken(const QString& ordner) {
    QStringList r;
    for (const QFileInfo& fi : QDir(ordner).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (datenbankdatei(fi) && !nebendatei(fi.fileName())) r << fi.absoluteFilePath();
    return r;
}

// Copies the tree below `quelle` into `ziel`. `allein` must already cover the databases of
// `quelle`, and `f` may be null. Each failure and a cancel (error 18) throw and leave the partial
// copy in place; removing it is up to the caller.
void Archiv_kopieren(const QString& quelle, const QString& ziel, const QString& kennwort,
                     const platform::dao::Alleinzugriff& allein, platform::ui::Fortschritt* f) {
    const QDir von(quelle);
    if (!von.exists()) throw platform::Error(76, QStringLiteral("Pfad nicht gefunden: %1").arg(quelle));
    const QStringList datenbanken = Archivdatenbanken(quelle);
    qint64 gesamt = 0, fertig = 0;
    QList<QFileInfo> alle;
    QDirIterator it(quelle, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The tree is listed completely before the first copy, since the progress needs the total size
    // from the start. Links to folders are listed but not entered, as FollowSymlinks is not set.
    while (it.hasNext()) {
        it.next();
        alle << it.fileInfo();
        if (it.fileInfo().isFile()) gesamt += it.fileInfo().size();
    }
    const auto abgebrochen = [f] { return f && f->abgebrochen(); };
    for (const QFileInfo& fi : alle) {
        if (abgebrochen()) throw platform::Error(18, QStringLiteral("Das Kopieren wurde abgebrochen."));
        // The path relative to the source is kept: `quelle`/Bilder/1.tif becomes
        // `ziel`/Bilder/1.tif.
        const QString wohin = ziel + QLatin1Char('/') + von.relativeFilePath(fi.filePath());
        if (fi.isDir() && !fi.isSymLink()) {
            if (!QDir().mkpath(wohin))
                throw platform::Error(75, QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(wohin));
            continue;
        }
        if (fi.isSymLink() && fi.isDir()) continue;  // a link could lead back into the copy
        if (nebendatei(fi.fileName())) continue;
        // Both sides are absoluteFilePath() of the same folder, so a plain text comparison finds
        // the match. A .dat file in a subfolder is not in the list and is copied as an ordinary
        // file.
        if (datenbanken.contains(fi.absoluteFilePath())) {
            // The database as it stands between two saves: a copy of the
            // live file could take half a save along.
            platform::dao::Kopieroptionen wie;
            wie.unter = &allein;
            wie.abgebrochen = abgebrochen;
            // The engine reports progress for the current database only; the bytes of the finished
            // files are added. With 300 done and 50 reported, the bar shows 350 of the total.
            if (f) wie.fortschritt = [&](qint64 g, qint64) { f->melde(fertig + g, gesamt); };
            try {
                platform::dao::compactDatabase(fi.absoluteFilePath(), wohin, kennwort, wie);
            } catch (const platform::Error& e) {
                // The engine has its own number for a cancel. It is mapped to 18 so that callers
                // need to test one number only.
                if (e.number() == platform::dao::err::Cancelled)
                    throw platform::Error(18, QStringLiteral("Das Kopieren wurde abgebrochen."));
                throw;
            }
        } else {
            if (QFileInfo::exists(wohin) && !QFile::remove(wohin))
                throw platform::Error(70, QStringLiteral("Zugriff verweigert: %1").arg(wohin));
            // Not through a handle closed beside the databases' (a second name
            // of one of them would lose their locks).
            if (!platform::dao::dateiKopieren(fi.filePath(), wohin))
                throw platform::Error(70,
                                      QStringLiteral("Die Datei %1 konnte nicht kopiert werden.").arg(fi.filePath()));
        }
        // Adds the size of the source file and not that of the compacted copy, because the total
        // was summed from source sizes.
        fertig += fi.size();
        if (f) f->melde(fertig, gesamt);
    }
}

// Runs the whole burn: checks, hint window, staging, writing, clearing up. The early returns above
// the hint window need no clearing up; the later ones have to take down both the window and the
// wait cursor.
void Brennen_ausfuehren(QWidget* hauptfenster) {
    core::Warten(0);
    if (core::globAuswahlAbgebrochen) return;
    if (!core::Zugriff_pruefen(core::globDBName, vbExclamation)) return;

    hinweis = new Brennhinweis(hauptfenster);
    hinweis->setAttribute(Qt::WA_DeleteOnClose);
    hinweis->show();
    // Paints at once, because the code below runs on without returning to the event loop, and the
    // window could stay blank.
    hinweis->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);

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
    if (QFileInfo::exists(ziel)) {
        // What waits there is left from a burn that never ended (this
        // program takes back what it staged when nothing was written).
        mauszeigerZuruecksetzen();
        if (MsgBox(QStringLiteral("Die Daten sind bereits zum Brennen vorgemerkt.") + vbCrLf + vbCrLf +
                       QStringLiteral("Im Brennbereich liegt noch eine Kopie dieses Archivs von einem früheren "
                                      "Brennen, das nicht zu Ende kam:") +
                       vbCrLf + ziel + vbCrLf + vbCrLf +
                       QStringLiteral("Soll sie verworfen und das Archiv neu kopiert werden?"),
                   vbYesNo | vbQuestion, QStringLiteral("Datenbank auf CD brennen")) != vbYes) {
            Brennhinweis_entladen();
            return;
        }
        // The wait cursor was taken off for the question and is needed again for the removal and
        // the copy.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!QDir(ziel).removeRecursively())
            throw platform::Error(
                70, QStringLiteral("Die alte Kopie im Brennbereich kann nicht entfernt werden: %1").arg(ziel));
    }
    // mkdir creates exactly one level and fails if the folder exists. Past this point the folder
    // is therefore this run's own and may be removed on failure.
    if (!QDir().mkdir(ziel))
        throw platform::Error(76, QStringLiteral("Der Ordner %1 kann im Brennbereich nicht angelegt werden: %2")
                                      .arg(ziel, QString::fromLocal8Bit(std::strerror(errno))));
    // Only what this run staged is taken back when nothing was written:
    // nothing else on this desktop would ever write what waits there.
    bool geschrieben = false;
    try {
        const QString quelle = QFileInfo(core::globDBDatei).absolutePath();
        // The archive is the copy's own until it is staged: no save of
        // another desk lands half in it.
        platform::dao::Alleinzugriff allein(Archivdatenbanken(quelle));
        langeArbeit({hauptfenster, QStringLiteral("Datenbank auf CD brennen"),
                     QStringLiteral("Die erforderlichen Dateien und Verzeichnisse werden in den Brennbereich "
                                    "kopiert....")},
                    [&](Fortschritt& f) { Archiv_kopieren(quelle, ziel, core::archivkennwort(), allein, &f); });
    } catch (const platform::Error& e) {
        // Done before the error number is looked at, so that a cancel and a failure both leave no
        // partial copy behind.
        QDir(ziel).removeRecursively();
        if (e.number() == 18) {
            Brennhinweis_entladen();
            mauszeigerZuruecksetzen();
            return;
        }
        throw;
    } catch (...) {
        QDir(ziel).removeRecursively();
        throw;
    }
    try {
        // Cursor and hint window go before Burn, which opens a save dialog, a progress window and
        // messages of its own.
        mauszeigerZuruecksetzen();
        Brennhinweis_entladen();
        geschrieben = brenner.Burn();
    } catch (...) {
        QDir(ziel).removeRecursively();
        throw;
    }
    // Burn wrote everything in the staging area, so all of it can go. Without a write, the other
    // content of the area stays for whoever put it there.
    if (geschrieben)
        bereichLeeren(bereich);
    else
        QDir(ziel).removeRecursively();
}

void Brennhinweis_entladen() {
    // Deleting the dialog also clears the QPointer, so a second call finds null and does nothing.
    if (hinweis) delete hinweis.data();
}

// Makes both functions reachable by name through the window registry. The true returned says only
// that the function ran through; it is also returned when the user cancelled the burn.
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
