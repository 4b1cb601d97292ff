/*
 * Carries out desktop requests with Qt's file classes, freedesktop conventions and small helper
 * programs on the session bus. Operations on lists of files first resolve their sources through
 * expandiere, and copy and move then run through the same uebertrage. Opening a document or
 * starting a program passes through oeffneUrl or starte, which use the replacement functions held
 * at file scope when these are set. Results come back as bool, with an empty path for an unknown
 * folder, while desktopEintragSchreiben throws. Steps that act on several entries are not undone
 * when a later one fails.
 */
#include "platform/shell/Shell.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <unistd.h>

#include "platform/text/Error.h"

namespace platform::shell {
namespace {

// Both are empty in normal running, which selects the real desktop. They are read at each call, so
// a replacement takes effect from the next open or start.
Oeffner oeffner;
Starter starter;

// True means the desktop accepted the request; the application may still fail to show the
// document.
bool oeffneUrl(const QUrl& url) { return oeffner ? oeffner(url) : QDesktopServices::openUrl(url); }

// The program runs detached, so true only says that it started; its exit code is never seen here.
bool starte(const QString& programm, const QStringList& argumente, const QString& ordner) {
    if (starter) return starter(programm, argumente, ordner);
    return QProcess::startDetached(programm, argumente, ordner);
}

bool hatMuster(const QString& name) { return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')); }

// The entries a source names: itself, or what its pattern matches.
QStringList expandiere(const QString& quelle, bool& warMuster) {
    // warMuster is only ever set to true, never reset, so callers start it at false and one
    // pattern among several sources marks the whole list. Wildcards count in the last path part
    // alone; the folders before it are taken literally.
    const QFileInfo fi(quelle);
    if (!hatMuster(fi.fileName())) return QFileInfo::exists(quelle) ? QStringList{quelle} : QStringList{};
    warMuster = true;
    const QRegularExpression re = dateimuster(fi.fileName());
    QStringList treffer;
    const QDir dir = fi.dir();
    // System also lists broken links and special files, which Qt would otherwise leave out.
    // Sorting by name keeps the order of work the same from run to run.
    for (const QFileInfo& e :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (re.match(e.fileName()).hasMatch()) treffer << e.filePath();
    return treffer;
}

// Copies a file, or a folder with everything below it by calling itself for each entry. It stops
// at the first failure and leaves what was copied so far. isDir follows links, so a link to a
// folder is copied as a real folder with that content.
bool kopiereEintrag(const QString& von, const QString& nach) {
    const QFileInfo fi(von);
    if (!fi.isDir()) return QFile::copy(von, nach);
    if (!QDir().mkpath(nach)) return false;
    const QDir dir(von);
    for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!kopiereEintrag(e.filePath(), nach + QLatin1Char('/') + e.fileName())) return false;
    return true;
}

// A folder can be renamed only within one file system; across two it is copied and then removed.
// The && keeps the source whole unless the copy was complete.
bool verschiebeEintrag(const QString& von, const QString& nach) {
    if (!QFileInfo(von).isDir()) return QFile::rename(von, nach);  // falls back to copy + remove
    if (QDir().rename(von, nach)) return true;
    return kopiereEintrag(von, nach) && QDir(von).removeRecursively();
}

// Compares absolute paths as text, without resolving links. The slash added to the folder keeps
// siblings apart: for "/a/b", "/a/b/c" lies inside but "/a/bc" does not.
bool innerhalb(const QString& pfad, const QString& ordner) {
    const QString a = QFileInfo(pfad).absoluteFilePath();
    const QString o = QFileInfo(ordner).absoluteFilePath();
    return a == o || a.startsWith(o + QLatin1Char('/'));
}

// Copy and move share the target rule of the Windows shell.
bool uebertrage(const QStringList& quellen, const QString& ziel, bool verschieben) {
    // Resolves all sources before touching the target, so a missing source fails while nothing has
    // been written. After that it works entry by entry, and entries already transferred stay there
    // when a later one is refused.
    if (quellen.isEmpty() || ziel.isEmpty()) return false;
    bool warMuster = false;
    QStringList alle;
    for (const QString& q : quellen) {
        const QStringList e = expandiere(q, warMuster);
        // A plain name that does not exist fails the whole call; a pattern without a match is
        // passed over as long as another source yields something.
        if (e.isEmpty() && !hatMuster(QFileInfo(q).fileName())) return false;
        alle << e;
    }
    if (alle.isEmpty()) return false;
    // A pattern makes the target a folder even when it matches one file: "a*.txt" to a missing "b"
    // gives "b/a1.txt", while plain "a1.txt" to "b" gives a file named "b".
    const bool inOrdner = warMuster || alle.size() > 1 || QFileInfo(ziel).isDir();
    if (!QDir().mkpath(inOrdner ? ziel : QFileInfo(ziel).absolutePath())) return false;
    for (const QString& von : alle) {
        const QString nach = inOrdner ? ziel + QLatin1Char('/') + QFileInfo(von).fileName() : ziel;
        // exists follows links and is false for a broken one, so the link itself is asked for
        // separately; otherwise its name would pass as free.
        if (QFileInfo::exists(nach) || QFileInfo(nach).isSymLink()) return false;
        // Copying "/a" into "/a/b" would make "/a/b/a", and the walk through "/a" could then run
        // into its own copy.
        if (QFileInfo(von).isDir() && innerhalb(nach, von)) return false;
        if (!(verschieben ? verschiebeEintrag(von, nach) : kopiereEintrag(von, nach))) return false;
    }
    return true;
}

// Without a known data folder this yields exactly "/Trash", the value heimPapierkorbBereit tests
// for.
QString heimPapierkorb() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// Qt falls back to the working folder ("files/", "info/" there) when it
// can make no trash at all: the user's own trash must stand before a move.
bool heimPapierkorbBereit() {
    const QString korb = heimPapierkorb();
    if (korb == QLatin1String("/Trash")) return false;  // no data folder known
    // Trashing a file takes two entries, the content under files and a record of its origin under
    // info, so both folders must exist and be writable.
    for (const char* teil : {"/files", "/info"}) {
        const QString ordner = korb + QLatin1String(teil);
        if (QFileInfo(ordner).isDir()) continue;
        if (!QDir().mkpath(ordner)) return false;
        // mkpath has created the trash folder itself by now if it was missing, so its rights can
        // be limited to the owner. A trash that already had both folders keeps its rights.
        QFile::setPermissions(korb, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QFileInfo(korb + QStringLiteral("/files")).isWritable() &&
           QFileInfo(korb + QStringLiteral("/info")).isWritable();
}

// The trash folders that may hold files of a volume (freedesktop trash).
QStringList papierkoerbe(const QString& laufwerk) {
    const QString heim = heimPapierkorb();
    if (laufwerk.isEmpty()) return {heim};
    const QString wurzel = QStorageInfo(laufwerk).rootPath();
    // The home trash may not exist yet, and a missing path has no volume to ask for. The loop
    // climbs to the nearest existing parent, for example from "/home/u/.local/share/Trash" to
    // "/home/u/.local/share".
    QString heimBasis = heim;
    while (!QFileInfo::exists(heimBasis) && heimBasis.contains(QLatin1Char('/')))
        heimBasis = QFileInfo(heimBasis).absolutePath();
    // Files on the same volume as the home trash go there, so no trash at the volume's root is
    // looked for.
    if (!wurzel.isEmpty() && QStorageInfo(heimBasis).rootPath() == wurzel) return {heim};
    const QString uid = QString::number(::getuid());
    QString basis = wurzel.isEmpty() ? laufwerk : wurzel;
    // For the root volume "/" this leaves an empty base, so the path becomes "/.Trash/1000" and
    // not "//.Trash/1000".
    if (basis.endsWith(QLatin1Char('/'))) basis.chop(1);
    // The freedesktop rules allow two places on a volume: a shared .Trash with one folder per
    // user, and a folder of the user's own. For user 1000 on "/media/usb" these are
    // "/media/usb/.Trash/1000" and "/media/usb/.Trash-1000".
    return {basis + QStringLiteral("/.Trash/") + uid, basis + QStringLiteral("/.Trash-") + uid};
}

// Removes the content and keeps the folder itself. The removal stands left of && ok, so it still
// runs after an earlier failure and one stubborn entry does not protect the rest.
bool leereOrdner(const QString& ordner) {
    bool ok = true;
    const QDir dir(ordner);
    for (const QFileInfo& e :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link to a folder is removed as a link; what it points to keeps its content.
        if (e.isDir() && !e.isSymLink())
            ok = QDir(e.filePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(e.filePath()) && ok;
    }
    return ok;
}

// Escapes <, >, & and the double quote but not the apostrophe, so attribute values built from it
// must stand in double quotes.
QString xmlText(const QString& s) { return s.toHtmlEscaped(); }

// Values of a desktop entry: the freedesktop string escapes.
QString eintragsText(const QString& s) {
    // A raw line break would end the value and begin a new line of the entry. Working in one pass
    // keeps the backslashes added here from being escaped again.
    QString r;
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            r += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            r += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            r += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            r += QStringLiteral("\\t");
        else
            r += c;
    }
    return r;
}

// One argument of an Exec line, quoted where freedesktop asks for it.
QString execArgument(const QString& a) {
    // The four characters that get a backslash below are all in this set, so a text with added
    // backslashes is always returned in quotes, where they are valid.
    static const QString reserviert = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString r;
    bool quoten = a.isEmpty();
    for (QChar c : a) {
        if (reserviert.contains(c)) quoten = true;
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        // Exec reads % as the start of a field code such as %u, so a literal one is doubled: 50%
        // off becomes "50%% off", in quotes because of the space.
        if (c == QLatin1Char('%')) r += QLatin1Char('%');
        r += c;
    }
    if (quoten) return QLatin1Char('"') + r + QLatin1Char('"');
    return QString(a).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

}  // namespace

// Only * and ? are wildcards, as for the Windows shell; case does not count.
QRegularExpression dateimuster(const QString& name) {
    // Translates the pattern character by character and escapes the rest, so a dot matches just a
    // dot. "brief.*" becomes brief(\..*)? and takes "brief" and "Brief.txt" but not "briefe.txt".
    QString re;
    // A pattern ending in ".*" also takes names without an extension ("*.*"
    // is every file), as the Windows file search does.
    const bool endungFrei = name.endsWith(QLatin1String(".*"));
    for (QChar c : endungFrei ? name.chopped(2) : name) {
        if (c == QLatin1Char('*'))
            re += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    if (endungFrei) re += QStringLiteral("(\\..*)?");
    // Anchoring makes the pattern cover the whole name; without it "a?" would also match inside
    // "xaby".
    return QRegularExpression(QRegularExpression::anchoredPattern(re), QRegularExpression::CaseInsensitiveOption);
}

QString findeOhneGross(const QString& ordner, const QString& name) {
    // An empty name would otherwise turn into the folder's own path and be reported as found.
    if (name.isEmpty()) return {};
    const QString genau = ordner + QLatin1Char('/') + name;
    if (QFileInfo::exists(genau)) return genau;
    const QDir dir(ordner);
    // When several names differ only in case and none is exact, the first in name order wins.
    for (const QString& e :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return ordner + QLatin1Char('/') + e;
    return {};
}

QString pfadOhneGross(const QString& ordner, const QString& name) {
    const QString p = findeOhneGross(ordner, name);
    return p.isEmpty() ? ordner + QLatin1Char('/') + name : p;
}

bool kopieren(const QStringList& quellen, const QString& ziel) { return uebertrage(quellen, ziel, false); }
bool verschieben(const QStringList& quellen, const QString& ziel) { return uebertrage(quellen, ziel, true); }

// Both names are taken literally, so * and ? are not wildcards here. An existing target is
// refused.
bool umbenennen(const QString& quelle, const QString& ziel) {
    if (!QFileInfo::exists(quelle) || ziel.isEmpty()) return false;
    // A bare name stays in the source's folder.
    const QString nach =
        ziel.contains(QLatin1Char('/')) ? ziel : QFileInfo(quelle).absolutePath() + QLatin1Char('/') + ziel;
    if (QFileInfo::exists(nach)) return false;
    // QFile::rename falls back to copy and remove when a plain rename fails, but QDir::rename has
    // no such fallback, so a folder can be renamed only within its file system.
    return QFileInfo(quelle).isDir() ? QDir().rename(quelle, nach) : QFile::rename(quelle, nach);
}

// Names and patterns that find nothing are skipped; the call fails for them only when nothing at
// all was found. Each entry found is tried even after a failure, and one failure makes the result
// false.
bool loeschen(const QStringList& dateien) {
    bool warMuster = false;
    QStringList alle;
    for (const QString& d : dateien) alle << expandiere(d, warMuster);
    if (alle.isEmpty()) return false;
    bool ok = true;
    for (const QString& d : alle) {
        const QFileInfo fi(d);
        // A link to a folder goes through QFile::remove, which deletes the link and leaves the
        // folder behind it alone.
        ok = (fi.isDir() && !fi.isSymLink() ? QDir(d).removeRecursively() : QFile::remove(d)) && ok;
    }
    return ok;
}

bool inPapierkorb(const QStringList& dateien) {
    bool warMuster = false;
    QStringList alle;
    for (const QString& d : dateien) alle << expandiere(d, warMuster);
    // The trash is checked after the sources are resolved, so its folders are not created for an
    // empty list.
    if (alle.isEmpty() || !heimPapierkorbBereit()) return false;
    bool ok = true;
    for (const QString& d : alle) ok = QFile::moveToTrash(d) && ok;
    return ok;
}

bool dateiInPapierkorb(const QString& datei) {
    const QFileInfo fi(datei);
    // A broken link does not count as existing but can still be put into the trash as a link.
    if (!fi.exists() && !fi.isSymLink()) return false;
    // Refuses real folders, while a link to a folder is treated like a file.
    if (fi.isDir() && !fi.isSymLink()) return false;
    return heimPapierkorbBereit() && QFile::moveToTrash(datei);
}

// A trash folder that does not exist counts as empty and not as a failure. Content and records are
// emptied together, since a record left over would name a file that is gone.
bool papierkorbLeeren(const QString& laufwerk) {
    bool ok = true;
    for (const QString& korb : papierkoerbe(laufwerk)) {
        if (!QFileInfo(korb).isDir()) continue;
        ok = leereOrdner(korb + QStringLiteral("/files")) && ok;
        ok = leereOrdner(korb + QStringLiteral("/info")) && ok;
    }
    return ok;
}

// Looks the name up without regard to case and returns the path without creating it. Some names
// share one folder: "Programs" and "Start Menu", and also "AppData" and "Local AppData".
QString shellOrdner(const QString& wertname) {
    using SP = QStandardPaths;
    struct Eintrag {
        const char* name;
        SP::StandardLocation ort;
        // Appended to the location as it stands, so a value needs its own leading slash.
        const char* unterordner;
    };
    // Folders Linux has no counterpart for (SendTo, NetHood …) are missing here.
    static const Eintrag tabelle[] = {
        {"Desktop", SP::DesktopLocation, ""},           {"Programs", SP::ApplicationsLocation, ""},
        {"Start Menu", SP::ApplicationsLocation, ""},   {"Personal", SP::DocumentsLocation, ""},
        {"My Pictures", SP::PicturesLocation, ""},      {"My Music", SP::MusicLocation, ""},
        {"My Video", SP::MoviesLocation, ""},           {"StartUp", SP::GenericConfigLocation, "/autostart"},
        {"Templates", SP::TemplatesLocation, ""},       {"Fonts", SP::FontsLocation, ""},
        {"Cache", SP::GenericCacheLocation, ""},        {"AppData", SP::GenericDataLocation, ""},
        {"Local AppData", SP::GenericDataLocation, ""},
    };
    for (const Eintrag& e : tabelle)
        if (wertname.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            const QString p = SP::writableLocation(e.ort);
            // An unknown location stays empty; with the subfolder appended, "StartUp" would
            // wrongly become "/autostart" at the root.
            return p.isEmpty() ? p : p + QLatin1String(e.unterordner);
        }
    return {};
}

// Goes through the value names so that both lookups give the same folder. The home folder has no
// name in that table and is asked for directly.
QString csidlOrdner(int csidl) {
    switch (csidl) {
    case 0x00:  // desktop
    case 0x10:  // desktop folder
        return shellOrdner(QStringLiteral("Desktop"));
    case 0x02: return shellOrdner(QStringLiteral("Programs"));
    case 0x05: return shellOrdner(QStringLiteral("Personal"));
    case 0x07: return shellOrdner(QStringLiteral("StartUp"));
    case 0x0B: return shellOrdner(QStringLiteral("Start Menu"));
    case 0x0D: return shellOrdner(QStringLiteral("My Music"));
    case 0x0E: return shellOrdner(QStringLiteral("My Video"));
    case 0x14: return shellOrdner(QStringLiteral("Fonts"));
    case 0x15: return shellOrdner(QStringLiteral("Templates"));
    case 0x1A: return shellOrdner(QStringLiteral("AppData"));
    case 0x1C: return shellOrdner(QStringLiteral("Local AppData"));
    case 0x20: return shellOrdner(QStringLiteral("Cache"));
    case 0x27: return shellOrdner(QStringLiteral("My Pictures"));
    case 0x28: return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    default: return {};
    }
}

// Judges by the recognised type first, then by the execute bit, then by the extension; any one is
// enough. Folders and missing files give false, so callers test for existence themselves.
bool istAusfuehrbar(const QString& datei) {
    const QFileInfo fi(datei);
    if (!fi.isFile()) return false;
    static const char* const typen[] = {"application/x-executable",
                                        "application/x-sharedlib",
                                        "application/x-shellscript",
                                        "application/x-desktop",
                                        "application/x-ms-dos-executable",
                                        "application/x-msi",
                                        "application/x-perl",
                                        "application/x-python",
                                        "application/javascript",
                                        "application/x-bat"};
    // The execute bit alone does not count: removable media set it on every file.
    const QMimeType mt = QMimeDatabase().mimeTypeForFile(fi);
    for (const char* t : typen)
        if (mt.inherits(QLatin1String(t))) return true;
    // octet-stream is the type given to content nobody recognises; here the execute bit does tip
    // the balance.
    if (fi.isExecutable() && mt.name() == QLatin1String("application/octet-stream")) return true;
    // Takes the last extension, so "rechnung.pdf.js" is judged as "js".
    return istNieZuOeffnen(fi.suffix());
}

bool istNieZuOeffnen(const QString& typ) {
    // Windows programs, scripts and links, then what the desktop runs or
    // installs when it is opened.
    static const QStringList typen = {
        QStringLiteral("EXE"),     QStringLiteral("COM"),  QStringLiteral("BAT"),  QStringLiteral("CMD"),
        QStringLiteral("PIF"),     QStringLiteral("SCR"),  QStringLiteral("MSI"),  QStringLiteral("MSP"),
        QStringLiteral("VBS"),     QStringLiteral("VBE"),  QStringLiteral("VB"),   QStringLiteral("JS"),
        QStringLiteral("JSE"),     QStringLiteral("WSF"),  QStringLiteral("WSH"),  QStringLiteral("HTA"),
        QStringLiteral("PS1"),     QStringLiteral("PSM1"), QStringLiteral("CPL"),  QStringLiteral("LNK"),
        QStringLiteral("REG"),     QStringLiteral("INF"),  QStringLiteral("SCF"),  QStringLiteral("URL"),
        QStringLiteral("GADGET"),  QStringLiteral("JAR"),  QStringLiteral("JNLP"), QStringLiteral("SH"),
        QStringLiteral("BASH"),    QStringLiteral("CSH"),  QStringLiteral("KSH"),  QStringLiteral("ZSH"),
        QStringLiteral("PY"),      QStringLiteral("PYW"),  QStringLiteral("PYC"),  QStringLiteral("PYO"),
        QStringLiteral("PL"),      QStringLiteral("RB"),   QStringLiteral("PHP"),  QStringLiteral("RUN"),
        QStringLiteral("ELF"),     QStringLiteral("OUT"),  QStringLiteral("APP"),  QStringLiteral("APPIMAGE"),
        QStringLiteral("DESKTOP"), QStringLiteral("DEB"),  QStringLiteral("RPM")};
    // The list is in upper case and has no dots, so the type must come without its dot: "js" is
    // found, ".js" is not.
    return typen.contains(typ.toUpper());
}

// Folders pass, because istAusfuehrbar is false for them. The path is made absolute so that the
// URL does not depend on the working folder.
bool oeffnen(const QString& datei) {
    const QFileInfo fi(datei);
    if (!fi.exists() || istAusfuehrbar(datei)) return false;
    return oeffneUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

bool ordnerZeigen(const QString& ordner) {
    if (!QFileInfo(ordner).isDir()) return false;
    return oeffneUrl(QUrl::fromLocalFile(QFileInfo(ordner).absoluteFilePath()));
}

// gdbus parses its arguments as GVariant text, which is why the URI stands in single quotes.
// dateiUri turns an apostrophe in a file name into %27, so it cannot end the quoted text early.
// True only says that gdbus started, not that a choice was made.
bool oeffnenMitAuswahl(const QString& datei) {
    if (!QFileInfo(datei).isFile() || istAusfuehrbar(datei)) return false;
    // The desktop portal asks for the application when "ask" is set.
    return starte(QStringLiteral("gdbus"),
                  {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                   QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("--object-path"),
                   QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("--method"),
                   QStringLiteral("org.freedesktop.portal.OpenURI.OpenURI"), QStringLiteral("''"),
                   QLatin1Char('\'') + dateiUri(datei) + QLatin1Char('\''), QStringLiteral("{'ask': <true>}")},
                  {});
}

// dbus-send splits array values at commas; dateiUri writes a comma as %2C, so one file stays one
// element.
bool eigenschaftenZeigen(const QString& datei) {
    if (!QFileInfo::exists(datei)) return false;
    return starte(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.FileManager1"),
                   QStringLiteral("--type=method_call"), QStringLiteral("/org/freedesktop/FileManager1"),
                   QStringLiteral("org.freedesktop.FileManager1.ShowItemProperties"),
                   QStringLiteral("array:string:") + dateiUri(datei), QStringLiteral("string:")},
                  {});
}

// Does not ask istAusfuehrbar, and an empty working folder means the one of this process.
bool programmStarten(const QString& programm, const QStringList& argumente, const QString& arbeitsordner) {
    if (programm.isEmpty()) return false;
    return starte(programm, argumente, arbeitsordner);
}

// Inserts one bookmark into the text of the shared list and leaves the other entries as they are.
bool zuletztVerwendet(const QString& datei, const QString& anwendung) {
    const QFileInfo fi(datei);
    if (!fi.isFile()) return false;
    const QString xbel =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/recently-used.xbel");
    const QString href = dateiUri(fi.absoluteFilePath());
    QByteArray alt;
    {
        QFile f(xbel);
        if (f.open(QIODevice::ReadOnly)) alt = f.readAll();
    }
    // A missing or empty list starts from a bare skeleton, which already holds the closing tag
    // searched for below.
    QString text = alt.isEmpty()
                       ? QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<xbel version=\"1.0\"\n"
                             "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                             "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "</xbel>\n")
                       : QString::fromUtf8(alt);
    // A file already listed counts as done, and its times and count stay unchanged. The search
    // uses the same escaping as the insertion, otherwise the two would not match.
    if (text.contains(QStringLiteral("href=\"") + xmlText(href) + QLatin1Char('"'))) return true;
    // New entries go directly before the closing tag; a text without one is left untouched.
    const qsizetype ende = text.lastIndexOf(QStringLiteral("</xbel>"));
    if (ende < 0) return false;
    const QString jetzt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString mime = QMimeDatabase().mimeTypeForFile(fi).name();
    // All values go into one arg call, which fills the places in a single pass. With chained
    // calls, the %20 of a space in the href would be taken for place %2 followed by a 0.
    const QString eintrag =
        QStringLiteral(
            "  <bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n"
            "    <info>\n"
            "      <metadata owner=\"http://freedesktop.org\">\n"
            "        <mime:mime-type type=\"%3\"/>\n"
            "        <bookmark:applications>\n"
            "          <bookmark:application name=\"%4\" exec=\"&apos;%5 %u&apos;\" modified=\"%2\" count=\"1\"/>\n"
            "        </bookmark:applications>\n"
            "      </metadata>\n"
            "    </info>\n"
            "  </bookmark>\n")
            .arg(xmlText(href), jetzt, xmlText(mime), xmlText(anwendung), xmlText(anwendung.toLower()));
    text.insert(ende, eintrag);
    QDir().mkpath(QFileInfo(xbel).absolutePath());
    // The list is replaced only at commit, so other programs never read half of it; commit also
    // reports an earlier write error.
    QSaveFile f(xbel);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(text.toUtf8());
    return f.commit();
}

QString desktopEintragSchreiben(const QString& datei, const DesktopEintrag& e) {
    QString pfad = datei;
    // "Brief.LNK" and "Brief" both become "Brief.desktop"; a name that already ends so is kept.
    if (pfad.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive)) pfad.chop(4);
    if (!pfad.endsWith(QStringLiteral(".desktop"))) pfad += QStringLiteral(".desktop");
    const QFileInfo ziel(e.ziel);
    QString text = QStringLiteral("[Desktop Entry]\nVersion=1.0\n");
    // Folders usually carry the execute bit too, so isFile is needed to keep them links. A missing
    // target also becomes a link.
    if (ziel.isFile() && ziel.isExecutable()) {
        QStringList exec{execArgument(ziel.absoluteFilePath())};
        // Splits the typed text at spaces outside double quotes, then quotes each part anew: -a "b
        // c" gives the two arguments -a and b c.
        for (const QString& a : QProcess::splitCommand(e.argumente)) exec << execArgument(a);
        // Two layers of escaping apply, first for the Exec argument and then for the entry value.
        // A $ becomes \$ and is written as \\$.
        text +=
            QStringLiteral("Type=Application\nExec=") + eintragsText(exec.join(QLatin1Char(' '))) + QLatin1Char('\n');
        if (!e.arbeitsordner.isEmpty())
            text += QStringLiteral("Path=") + eintragsText(e.arbeitsordner) + QLatin1Char('\n');
    } else {
        text += QStringLiteral("Type=Link\nURL=") + dateiUri(ziel.absoluteFilePath()) + QLatin1Char('\n');
    }
    // The visible name follows the file actually written and loses just the last extension: "Liste
    // 1.2.desktop" shows as "Liste 1.2".
    text += QStringLiteral("Name=") + eintragsText(QFileInfo(pfad).completeBaseName()) + QLatin1Char('\n');
    if (!e.beschreibung.isEmpty())
        text += QStringLiteral("Comment=") + eintragsText(e.beschreibung) + QLatin1Char('\n');
    if (!e.symbol.isEmpty()) text += QStringLiteral("Icon=") + eintragsText(e.symbol) + QLatin1Char('\n');
    // The file is replaced only when opening, writing and commit all succeed; otherwise an earlier
    // file of that name stays.
    QSaveFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw Error(err::PathNotFound, QStringLiteral("Pfad nicht gefunden"));
    // Desktops start a link only when it is marked executable.
    QFile::setPermissions(pfad, QFile::permissions(pfad) | QFile::ExeOwner | QFile::ExeUser);
    return pfad;
}

QString dateiUri(const QString& pfad) {
    return QStringLiteral("file://") +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(pfad).absoluteFilePath(), "/"));
}

void setzeOeffner(Oeffner o) { oeffner = std::move(o); }
void setzeStarter(Starter s) { starter = std::move(s); }

}  // namespace platform::shell
