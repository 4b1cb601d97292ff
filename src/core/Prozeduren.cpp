/*
 * Gathers the helpers that windows share: looking for, reading, writing and deleting files,
 * placing, counting and closing windows, and small checks on text and database objects. The file
 * helpers mostly use POSIX calls, because errno tells a missing file from a failed look. The
 * window helpers get the main window from Fenster_der_Art and the MDI area from below it, and must
 * cope with either being absent. Dragging a control is the one job that keeps state here between
 * calls.
 */
#include "core/Prozeduren.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Fensterplatz.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"
#include "platform/text/Vb.h"
#include "platform/ui/Ui.h"

namespace core {
namespace {

using platform::Error;

// stat() that tells "not there" (false) from a failure (nullopt).
std::optional<bool> istDatei(const QString& pfad, bool& istOrdner) {
    struct stat st {};
    if (::stat(QFile::encodeName(pfad).constData(), &st) != 0) {
        // ENOTDIR means that a part of the path is a plain file, so nothing can lie below it. Any
        // other error, such as a denied access, leaves the question open.
        if (errno == ENOENT || errno == ENOTDIR) return false;
        return std::nullopt;
    }
    istOrdner = S_ISDIR(st.st_mode);
    return true;
}

bool versteckt(const QString& name) { return name.startsWith(QLatin1Char('.')); }

// The path as it stands on disk, each part found without regard to case
// (an exact match first); empty when a part is missing.
QString ohneGross(const QString& pfad) {
    const QFileInfo fi(pfad);
    // A link whose target is missing fails exists() but is still an entry with exactly this name.
    if (fi.exists() || fi.isSymLink()) return pfad;
    const QString eltern = fi.path();
    // Ends the recursion: the root is its own parent, and a path with a trailing slash has no file
    // name to look for.
    if (eltern == pfad || fi.fileName().isEmpty()) return {};
    // The parent is put right first. For "/A/b/C.TXT" the calls climb to "/", which exists, and on
    // the way back "A", "b" and "C.TXT" are each looked up in the folder just found.
    const QString e = ohneGross(eltern);
    return e.isEmpty() ? QString() : platform::shell::findeOhneGross(e, fi.fileName());
}

// fMailadressePruefen accepts only these endings, compared in lower case. The literals are joined
// into one, so each line but the last must end with a comma, or two endings would merge.
const char* const kDomains =
    "com,net,edu,arpa,org,gov,museum,biz,info,pro,name,aero,coop,mil,ac,ad,ae,af,ag,ai,al,am,an,ao,aq,"
    "ar,as,at,au,aw,az,ba,bb,bd,be,bf,bg,bh,bi,bj,bm,bn,bo,br,bs,bt,bv,bw,by,bz,ca,cc,cd,cf,cg,ch,ci,ck,"
    "cl,cm,cn,co,cr,cu,cv,cx,cy,cz,de,dj,dk,dm,do,dz,ec,ee,eg,eh,er,es,et,fi,fj,fk,fm,fo,fr,ga,gd,ge,gf,"
    "gg,gh,gi,gl,gm,gn,gp,gq,gr,gs,gt,gu,gw,gy,hk,hm,hn,hr,ht,hu,id,ie,il,im,in,io,iq,ir,is,it,je,jm,jo,"
    "jp,ke,kg,kh,ki,km,kn,kp,kr,kw,ky,kz,la,lb,lc,li,lk,lr,ls,lt,lu,lv,ly,ma,mc,md,mg,mh,mk,ml,mm,mn,mo,"
    "mp,mq,mr,ms,mt,mu,mv,mw,mx,my,mz,na,nc,ne,nf,ng,ni,nl,no,np,nr,nu,nz,om,pa,pe,pf,pg,ph,pk,pl,pm,pn,"
    "pr,ps,pt,pw,py,qa,re,ro,ru,rw,sa,sb,sc,sd,se,sg,sh,si,sj,sk,sl,sm,sn,so,sr,st,sv,sy,sz,tc,td,tf,tg,"
    "th,tj,tk,tm,tn,to,tp,tr,tt,tv,tw,tz,ua,ug,uk,um,us,uy,uz,va,vc,ve,vg,vi,vn,vu,wf,ws,ye,yt,yu,za,zm,"
    "zr,zw";

// The pointer position that Objekt_verschieben noted last without a drag; the distance of a drag
// is measured from it.
double dragX = 0;
double dragY = 0;

}  // namespace

// Sets ergebnis to 1 or 0 only when the question could be answered. On a failure the caller's
// value stays as it was and nothing is thrown, so the caller must preset it. A name with * or ? is
// matched against the entries of its folder, any other name is looked up directly. Folders and
// names with a leading dot do not count as files.
void Datei_vorhanden(const QString& pfad, int& ergebnis) {
    try {
        const QFileInfo fi(pfad);
        const QString name = fi.fileName();
        if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
            bool ordner = false;
            auto da = istDatei(pfad, ordner);
            if (!da) return;  // e.g. a medium that is not ready
            if (!*da) {
                // Windows finds a file whatever the case of its name.
                const QString echt = ohneGross(pfad);
                if (!echt.isEmpty()) da = istDatei(echt, ordner);
                if (!da) return;
            }
            ergebnis = *da && !ordner && !versteckt(name) ? 1 : 0;
            return;
        }
        QString ordnerPfad = fi.path();
        DIR* d = ::opendir(QFile::encodeName(ordnerPfad).constData());
        if (!d && errno == ENOENT) {
            const QString echt = ohneGross(ordnerPfad);
            if (!echt.isEmpty()) {
                ordnerPfad = echt;
                d = ::opendir(QFile::encodeName(ordnerPfad).constData());
            } else {
                // ohneGross has made system calls of its own, which may have changed errno; the
                // test below needs the reason why opendir failed.
                errno = ENOENT;
            }
        }
        if (!d) {
            if (errno == ENOENT || errno == ENOTDIR) ergebnis = 0;
            return;
        }
        const QRegularExpression re = platform::shell::dateimuster(name);
        int gefunden = 0;
        while (dirent* e = ::readdir(d)) {
            const QString eintrag = QFile::decodeName(e->d_name);
            if (versteckt(eintrag) || !re.match(eintrag).hasMatch()) continue;
            bool ordner = false;
            const auto da = istDatei(ordnerPfad + QLatin1Char('/') + eintrag, ordner);
            // An entry that vanished since readdir, cannot be examined or is a link without a
            // target is passed over, and the search goes on.
            if (da && *da && !ordner) {
                gefunden = 1;
                break;
            }
        }
        ::closedir(d);
        ergebnis = gefunden;
    } catch (...) {
        platform::log::verschluckt("Prüfen, ob die Datei da ist");
    }
}

bool fVerzeichnisVorhanden(const QString& pfad) {
    if (pfad.isEmpty()) return false;
    bool ordner = false;
    const auto da = istDatei(pfad, ordner);
    // Unlike Datei_vorhanden, a failed look is thrown here; a missing path is simply false.
    if (!da) throw Error(platform::err::BadFileNameOrNumber, QStringLiteral("Dateiname oder -nummer falsch"));
    return *da;
}

// Both are asked of archive files too (DATEN.DAT for the storage limit):
// a handle of their own, closed again, would drop the locks of a save of
// this program on the file (see platform::dao::Lesedatei).
qint64 fDateiGroesse(const QString& pfad) {
    const platform::dao::Lesedatei f(pfad);
    // -1 marks a file that could not be opened, as 0 is the size of an empty one.
    return f.offen() ? f.groesse() : -1;
}

QByteArray fDateiLesen(const QString& pfad) {
    const QFileInfo fi(pfad);
    if (!fi.exists()) throw Error(platform::err::FileNotFound, QStringLiteral("Datei nicht gefunden"));
    const platform::dao::Lesedatei f(pfad);
    const qint64 groesse = f.groesse();
    if (fi.isDir() || !f.offen() || groesse < 0) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    // The buffer starts with arbitrary bytes. It is cut to the number really read below, so a file
    // that shrank since its size was taken comes back shorter and without that filling.
    QByteArray inhalt(groesse, Qt::Uninitialized);
    const qint64 n = f.lesen(inhalt.data(), groesse, 0);
    if (n < 0) throw Error(57, QStringLiteral("Fehler beim Lesen der Datei"));
    inhalt.resize(n);
    return inhalt;
}

// Uses lstat, so a link is described itself and not its target. When nothing can be read, the
// default value is returned, and callers find that out through gueltig().
Dateikennung fDateikennung(const QString& pfad) {
    struct stat st {};
    Dateikennung k;
    if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0) return k;
    k.geraet = static_cast<quint64>(st.st_dev);
    k.knoten = static_cast<quint64>(st.st_ino);
    k.groesse = static_cast<qint64>(st.st_size);
    // Seconds and nanoseconds become one number: 5 s and 20 ns give 5000000020. Two changes within
    // the same second can thus still be told apart.
    k.geaendertNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    k.regulaer = S_ISREG(st.st_mode);
    k.besitzer = static_cast<uint>(st.st_uid);
    return k;
}

// Since the data come from lstat, a link to a file of this user does not pass as regular.
bool fEigeneDatei(const Dateikennung& k) { return k.gueltig() && k.regulaer && k.besitzer == ::geteuid(); }

// Deletes the file only when the path still shows the one that k was taken from. Another file at
// that place stays and is reported as Ersetzt. A file that is gone already, or goes before unlink
// reaches it, counts as Geloescht.
Loeschergebnis fDateiLoeschenWennGleich(const QString& pfad, const Dateikennung& k) {
    const Dateikennung jetzt = fDateikennung(pfad);
    if (!jetzt.gueltig()) return Loeschergebnis::Geloescht;
    if (!jetzt.gleich(k)) return Loeschergebnis::Ersetzt;
    if (::unlink(QFile::encodeName(pfad).constData()) == 0 || errno == ENOENT) return Loeschergebnis::Geloescht;
    return Loeschergebnis::Fehlgeschlagen;
}

// Never overwrites: a taken "Brief.pdf" leads to "Brief-1.pdf", then "Brief-2.pdf". Only the last
// suffix is split off, so "a.tar.gz" becomes "a.tar-1.gz". The caller must go on with the returned
// name, which is ziel as given or a numbered one with its absolute path.
QString fDateiNeuSchreiben(const QString& ziel, const QByteArray& inhalt) {
    const QFileInfo i(ziel);
    const QString stamm = i.absolutePath() + QLatin1Char('/') + i.completeBaseName();
    const QString endung = i.suffix().isEmpty() ? QString() : QLatin1Char('.') + i.suffix();
    for (int n = 0; n < 100000; ++n) {
        const QString name = n == 0 ? ziel : stamm + QLatin1Char('-') + QString::number(n) + endung;
        const QByteArray pfad = QFile::encodeName(name);
        // O_EXCL: a file that appears meanwhile is never opened either.
        const int fd = ::open(pfad.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name is worth another number; other errors are reported at once.
            if (errno == EEXIST) continue;
            throw platform::dateifehler(errno);
        }
        const char* p = inhalt.constData();
        qsizetype rest = inhalt.size();
        int fehler = 0;
        // write may take fewer bytes than offered or be interrupted by a signal, so p and rest
        // move on until nothing is left. The n in here counts bytes and hides the file number
        // outside.
        while (rest > 0) {
            const ssize_t n = ::write(fd, p, static_cast<size_t>(rest));
            if (n < 0) {
                if (errno == EINTR) continue;
                fehler = errno;
                break;
            }
            p += n;
            rest -= n;
        }
        // Some file systems report a failed write only on closing. An earlier error is kept, as it
        // is the cause.
        if (::close(fd) != 0 && fehler == 0) fehler = errno;
        // The incomplete file is removed, so that nobody takes it for a whole one. The error code
        // was saved before, because unlink may change errno.
        if (fehler != 0) {
            ::unlink(pfad.constData());
            throw platform::dateifehler(fehler);
        }
        return name;
    }
    // Reached only when ziel and the numbers 1 to 99999 are all taken.
    throw platform::dateifehler(EEXIST);
}

// Centres kind across the width that a visible Picture2 leaves free, and puts it 950 twips above
// the middle. With a parent 1000 pixels wide, a child of 400 and a panel of 100, the left edge is
// (1000 - 400 - 100) / 2 = 250.
void Form_zentrieren(QWidget& eltern, QWidget& kind) {
    using platform::ui::kTwipsProPixel;
    double panel = 0;
    // isVisibleTo also holds while the parent itself is not shown yet, so the panel counts then
    // too.
    if (auto* p = eltern.findChild<QWidget*>(QStringLiteral("Picture2")); p && p->isVisibleTo(&eltern))
        panel = p->width() * kTwipsProPixel;
    QWidget* ziel = &kind;
    // An MDI child must be moved by its frame; moving the inner widget would only shift it inside
    // that frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(kind.parentWidget())) ziel = sub;
    const QRect e = eltern.frameGeometry();
    const QRect k = ziel->frameGeometry();
    const double links = (e.width() * kTwipsProPixel - k.width() * kTwipsProPixel - panel) / 2;
    const double oben = (e.height() * kTwipsProPixel - k.height() * kTwipsProPixel) / 2 - 950;
    QPoint pos(static_cast<int>(std::lround(links / kTwipsProPixel)),
               static_cast<int>(std::lround(oben / kTwipsProPixel)));
    // A top-level dialog is placed over the main window wherever that stands,
    // inside the screen and below the main window's menu bar.
    if (ziel->isWindow()) {
        // pos is relative to the parent, while a top-level window needs screen coordinates.
        Fenster_platzieren(*ziel, &eltern, pos + e.topLeft());
        return;
    }
    ziel->move(pos);
}

QWidget* fHauptfenster() {
    const QList<QWidget*> h = Fenster_der_Art(Fensterart::Hauptfenster);
    return h.isEmpty() ? nullptr : h.first();
}

// Null without a main window or without an MDI area in it; the functions below treat both as no
// open windows.
QMdiArea* fMdiBereich() {
    QWidget* h = fHauptfenster();
    return h ? h->findChild<QMdiArea*>() : nullptr;
}

// True when no MDI window is left. One that refuses to close does not keep the others from being
// asked. The sticky note is a top-level window, so it is closed separately and does not count in
// the result.
bool fAlleFensterSchliessen() {
    if (QMdiArea* bereich = fMdiBereich()) {
        for (QMdiSubWindow* sub : bereich->subWindowList()) {
            // Closing may destroy the window; the QPointer is null then.
            QPointer<QMdiSubWindow> p(sub);
            if (!sub->close()) continue;  // the window refused
            if (p) {
                // deleteLater acts only when control is back in an event loop. Without removal,
                // the closed window would still be in the list that fAnzahlFenster counts at the
                // end.
                if (bereich->subWindowList().contains(p)) bereich->removeSubWindow(p);
                p->deleteLater();
            }
        }
    }
    Haftnotiz_entladen();
    return fAnzahlFenster() == 0;
}

int16_t fAnzahlFenster() {
    QMdiArea* bereich = fMdiBereich();
    return bereich ? static_cast<int16_t>(bereich->subWindowList().size()) : 0;
}

void Fenster_ueberlappen(QWidget& hauptfenster) {
    if (auto* bereich = hauptfenster.findChild<QMdiArea*>()) bereich->cascadeSubWindows();
}

// Without button 1 alone the call only notes the pointer; with it, the control moves by the
// distance from that point. Noted at x = 10 and now at 14, it goes 4 pixels right. x and y must be
// relative to the control: after the move the pointer is over the noted point again, which is why
// that point is not updated.
void Objekt_verschieben(QWidget& steuerelement, int knopf, int, double x, double y) {
    if (knopf != 1) {
        dragX = x;
        dragY = y;
        return;
    }
    steuerelement.move(steuerelement.x() + static_cast<int>(std::lround(x - dragX)),
                       steuerelement.y() + static_cast<int>(std::lround(y - dragY)));
    steuerelement.raise();
}

bool fMailadressePruefen(QString& adresse) {
    adresse = platform::text::LCase(adresse);
    const QStringList teile = adresse.split(QLatin1Char('@'));
    if (teile.size() != 2) return false;
    const QStringList labels = teile[1].split(QLatin1Char('.'));
    if (labels.size() < 2) return false;
    static const QStringList domains = QString::fromLatin1(kDomains).split(QLatin1Char(','));
    if (!domains.contains(labels.last())) return false;
    static const QString erlaubt = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789.-_@");
    for (QChar c : adresse)
        if (!erlaubt.contains(c)) return false;
    return true;
}

// Searches the children at any depth; a null form gives false.
bool fObjektGeladen(const QObject* formular, const QString& name) {
    return formular && formular->findChild<QObject*>(name) != nullptr;
}

// Events are handled during the wait, so user actions and timers can run other code before this
// returns, and callers must expect changed state. With 0 or less only the pending events are
// handled. Without an application object the thread just sleeps.
void Warten(int32_t sekunden) {
    if (!QCoreApplication::instance()) {
        if (sekunden > 0) QThread::sleep(static_cast<unsigned long>(sekunden));
        return;
    }
    QCoreApplication::processEvents();
    if (sekunden <= 0) return;
    // A monotonic clock, and an event loop that sleeps until the next event.
    QElapsedTimer uhr;
    uhr.start();
    const qint64 ende = static_cast<qint64>(sekunden) * 1000;
    // The clock decides, not the timer: if the inner loop ends early, say at 1990 of 2000 ms,
    // another round waits for the remaining 10.
    while (uhr.elapsed() < ende) {
        QEventLoop schleife;
        QTimer::singleShot(static_cast<int>(ende - uhr.elapsed()), Qt::PreciseTimer, &schleife, &QEventLoop::quit);
        schleife.exec();
    }
}

void Verknuepfung_erstellen(const QString& ziel, const QString& symbol, const QString& linkdatei,
                            const QString& argumente, const QString& beschreibung, const QString& arbeitsordner) {
    platform::shell::desktopEintragSchreiben(linkdatei, {ziel, symbol, argumente, beschreibung, arbeitsordner});
}

QString fSpezialordner(int32_t csidl) { return platform::shell::csidlOrdner(csidl); }

bool fDatensatzVorhanden(platform::dao::Recordset& rs) {
    // The value does not matter, only whether reading it fails. No current record or a deleted one
    // means false; other errors go on to the caller.
    try {
        rs.value(0);
        return true;
    } catch (const platform::Error& e) {
        if (e.number() == platform::dao::err::NoCurrent || e.number() == platform::dao::err::RecordDeleted)
            return false;
        throw;
    }
}

bool fTabelleVorhanden(platform::dao::Database& db, const QString& tabelle) {
    // Both sides are compared in upper case, so the spelling of the table name does not matter.
    const QString gesucht = platform::text::UCase(tabelle);
    const platform::dao::TableDefs defs = db.tableDefs();
    for (int i = 0; i < defs.count(); ++i)
        if (platform::text::UCase(defs[i].name()) == gesucht) return true;
    return false;
}

// Must be called from within a catch block: the bare throw raises the exception in hand again to
// sort it by type, and with none in hand it would end the program. A cancelled dialog stays
// silent.
void Befehlsfehler_melden() {
    // The errors a cancelled dialog raises.
    constexpr long kDialogAbgebrochen = 32755;
    constexpr long kAbgebrochenCom = -2147221248L;
    try {
        throw;
    } catch (const Error& e) {
        if (e.number() == kDialogAbgebrochen || e.number() == kAbgebrochenCom) return;
        platform::ui::Fehlermeldung(e.number(), platform::fehlerMeldung(e), platform::ui::vbCritical, "Fehler");
    } catch (const std::exception& e) {
        // Other standard exceptions carry no error number, so they are shown under
        // InvalidProcedureCall with their own text.
        platform::ui::Fehlermeldung(
            platform::err::InvalidProcedureCall,
            platform::fehlerMeldung(platform::err::InvalidProcedureCall, QString::fromLocal8Bit(e.what())),
            platform::ui::vbCritical, "Fehler");
    }
}

// Lets a text stand inside an SQL literal in single quotes: "geht's" becomes "geht''s". The caller
// adds the outer quotes and must apply this only once, as a second call doubles them again.
QString fApostrophVerdoppeln(const QString& text) {
    QString r = text;
    return r.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// The note deletes itself once it is closed, so a plain pointer to it must not be used afterwards.
Haftnotiz::Haftnotiz(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("Haftnotiz"));
    setAttribute(Qt::WA_DeleteOnClose);
}

void Haftnotiz::closeEvent(QCloseEvent* e) {
    // Cleared before the position is saved, so the flag is right even when saving fails. Such a
    // failure is only logged, and the note closes all the same.
    globNotizOffen = false;
    try {
        Fensterposition_speichern(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz der Haftnotiz speichern");
    }
    e->accept();
}

// Finds notes by their type among the top-level windows, so no caller has to keep a pointer to
// one.
void Haftnotiz_entladen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Haftnotiz*>(w)) {
            QPointer<QWidget> p(w);
            if (w->close() && p) p->deleteLater();
        }
}

}  // namespace core
